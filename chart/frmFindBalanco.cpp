/*
 * Builds the line-type chooser and the statement-line picker, and runs them in order. DoOpen shows
 * the chooser modally and reads its type once it hides. It then destroys the chooser, shows the
 * picker and fills its tree with the layout lines of that type. DoSair hides the picker and passes
 * the chosen line to the account editor that opened it, if that editor still exists. It then
 * unloads the picker. Every step runs inside sm::guarded with the picker's error context.
 */
#include "chart/frmFindBalanco.h"

#include <QCloseEvent>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

#include "Shared_Modules/modKeyedTree.h"
#include "Shared_Modules/modLayout.h"
#include "chart/frmItem.h"
#include "chart/modContas.h"
#include "platform/ui/Twips.h"

namespace chart {

frmFindBalancoTipo::frmFindBalancoTipo(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("frmFindBalancoTipo"));
    setWindowTitle(QStringLiteral("Tipo de Conta"));
    // The sizes are in twips. The twips size is recorded, then the pixel size is fixed from the
    // same values, so the chooser cannot be resized.
    const QSize size(5520, 2880);
    ui::SetTwipsSize(this, size);
    setFixedSize(ui::ToPixels(size.width()), ui::ToPixels(size.height()));
    Label1 = sm::PlaceControl(new QLabel(QStringLiteral("Selecione o tipo de conta que pretende:"), this), "Label1",
                   {240, 180, 5040, 255});
    Option1 = sm::PlaceControl(new QRadioButton(QStringLiteral("Conta do Activo"), this), "Option1", {360, 540, 4920, 285});
    Option2 = sm::PlaceControl(new QRadioButton(QStringLiteral("Conta do Passivo"), this), "Option2", {360, 870, 4920, 285});
    Option3 = sm::PlaceControl(new QRadioButton(QStringLiteral("Demonstração de Resultados (Custos e Perdas)"), this), "Option3",
                    {360, 1200, 4920, 285});
    Option4 = sm::PlaceControl(new QRadioButton(QStringLiteral("Demonstração de Resultados (Ganhos e Proveitos)"), this),
                    "Option4", {360, 1530, 4920, 285});
    // Option1 starts checked, so a user who just confirms gets type 1.
    Option1->setChecked(true);
    Command2 = sm::PlaceControl(new QPushButton(QStringLiteral("&OK"), this), "Command2", {3825, 2280, 1455, 375});
    // Hiding the dialog ends its exec() in DoOpen while the object still lives, so LineType can
    // still be read afterwards.
    connect(Command2, &QPushButton::clicked, this, [this] { hide(); });
}

int frmFindBalancoTipo::LineType() const {
    if (Option1->isChecked()) return 1;
    if (Option2->isChecked()) return 2;
    if (Option3->isChecked()) return 3;
    if (Option4->isChecked()) return 4;
    // This is the fallback when no option is checked.
    return 1;
}

void frmFindBalancoTipo::closeEvent(QCloseEvent* event) {
    // The chooser offers no way to give up: its close box acts as "&OK".
    if (isVisible()) {
        event->ignore();
        hide();
        return;
    }
    // Once the chooser is hidden, a close is handled by QDialog as usual.
    QDialog::closeEvent(event);
}

frmFindBalanco::frmFindBalanco(QWidget* parent) : frmFind(chart::Errors(QStringLiteral("frmFindBalanco")), parent) {
    setWindowTitle(QStringLiteral("Procurar (Estrutura Contabilística)"));
    Label1 = sm::PlaceControl(new QLabel(QStringLiteral("Descrição das Contas"), Frame2), "Label1", {360, 300, 4455, 255});
    QFont bold = Label1->font();
    bold.setBold(true);
    Label1->setFont(bold);
    TreeView1->setPictures(sm::LayoutTreePictures());
}

void frmFindBalanco::DoOpen() {
    sm::guarded(Errors(), QStringLiteral("DoOpen"), [&] {
        {
            // The chooser lives only in this block, so it is destroyed as soon as its type has
            // been read.
            frmFindBalancoTipo chooser;
            chooser.exec();
            lineType_ = chooser.LineType();
        }
        show();
        Fill_Tree();
        // Lines that could not be read are no choice to offer: the box told it.
        if (sm::LostLinkTold()) Unload();
    });
}

void frmFindBalanco::Fill_Tree() {
    // Balance-sheet lines without lines joining the roots; income-statement lines with.
    TreeView1->setRootIsDecorated(lineType_ == 3 || lineType_ == 4);
    // The tree gets the layout lines of lineType_, with the fill's progress shown in ProgressBar1
    // and its label.
    sm::FillLayoutTree(TreeView1, ProgressBar1, ProgressBar1_Label, lineType_, Errors());
}

void frmFindBalanco::DoSair() {
    sm::guarded(Errors(), QStringLiteral("DoSair"), [&] {
        hide();
        // MainForm is a QPointer, so an editor that closed while the picker was open is skipped.
        if (MainForm) MainForm->DoFill_Conta(ChosenId());
        Unload();
    });
}

}  // namespace chart
