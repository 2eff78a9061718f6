#include "subaccounts/frmFindConta.h"

#include <QCloseEvent>
#include <QLabel>
#include <QPushButton>

#include "Shared_Modules/modKeyedTree.h"
#include "Shared_Modules/modLayout.h"
#include "platform/error/Error.h"
#include "platform/ui/Timer.h"
#include "subaccounts/frmMain.h"
#include "subaccounts/modVuvUdedez.h"

namespace subaccounts {

frmFindConta::frmFindConta(QWidget* parent) : frmFind(subaccounts::Errors(QStringLiteral("frmFindConta")), parent) {
    setWindowTitle(QStringLiteral("Plano de Contas (Estrutura Contabilística)"));
    Label1 = sm::PlaceControl(new QLabel(QStringLiteral("Selecione um conta da Estrutura Contabilistica:"), Frame2),
                              "Label1", {360, 300, 4455, 255});
    QFont bold = Label1->font();
    bold.setBold(true);
    Label1->setFont(bold);
    sm::FitCaption(Label1);
    Label2 = sm::PlaceControl(new QLabel(QStringLiteral("Indique no quadro abaixo em que conta do plano de contas ficará "
                                                        "associado à subconta que pretende criar."),
                                         Frame2),
                              "Label2", {360, 540, 6435, 435});
    Label2->setWordWrap(true);
    TreeView1->setPictures(sm::AccountTreePictures());
}

void frmFindConta::Form_Load() {
    frmFind::Form_Load();
    // To pick, the tree is built before the window first shows.
    if (LastConta_ID != 0) DoOpen();
}

void frmFindConta::DoOpen() {
    sm::guarded(Errors(), QStringLiteral("DoOpen"), [&] {
        if (LastConta_ID == 0) show();
        Command1->setEnabled(false);
        Command2->setEnabled(false);
        Fill_Tree();
        Command1->setEnabled(true);
        Command2->setEnabled(true);
    });
    // A chart that was not read (its box told why) offers nothing to pick: a new card's
    // picker closes, and the card with it, as one closed without a choice; a pick's caller
    // asks LostLinkTold() and shows nothing.
    if (!sm::LostLinkTold() || LastConta_ID != 0) return;
    GoOK = true;
    hide();
    if (frmMain* card = MainForm.data()) card->Unload();
    Unload();
}

void frmFindConta::Fill_Tree() {
    filling_ = true;
    sm::FillAccountTree(TreeView1, ProgressBar1, ProgressBar1_Label, LastConta_ID, Errors());
    filling_ = false;
}

void frmFindConta::DoSair() {
    sm::guarded(Errors(), QStringLiteral("DoSair"), [&] {
        GoOK = true;
        if (LastConta_ID != 0) {
            QTreeWidgetItem* selected = TreeView1->selectedNode();
            if (!selected) {
                GoOK = false;
                throw err::objectNotSet();
            }
            LastConta_ID = sm::KeyedTree::tagLong(selected);
            hide();
            return;
        }
        hide();
        if (frmMain* card = MainForm.data()) {
            int chosen = ChosenId();
            card->DoFill_Conta(chosen);
            // A card that refused the account has closed itself and stays closed.
            if (card->IsLoaded()) card->show();
        }
        Unload();
    });
}

void frmFindConta::closeEvent(QCloseEvent* event) {
    // Closing while the tree is built would pull it from under the fill.
    if (filling_) {
        event->ignore();
        return;
    }
    if (GoOK) {
        event->accept();
        return;
    }
    if (!MainForm) {
        // Picking: only hidden, so the caller's modal show returns without a choice.
        event->ignore();
        hide();
        return;
    }
    // A new card without an account closes itself on its timer's next tick.
    MainForm->Timer1->setInterval(1);
    event->accept();
}

}  // namespace subaccounts
