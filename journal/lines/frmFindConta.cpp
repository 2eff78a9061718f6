#include "journal/lines/frmFindConta.h"

#include <QLabel>
#include <QProgressBar>

#include "Shared_Modules/modData.h"
#include "Shared_Modules/modKeyedTree.h"
#include "Shared_Modules/modLayout.h"
#include "Shared_Modules/modLostWrites.h"
#include "Shared_Modules/modSession.h"
#include "journal/entries/modWindows.h"
#include "journal/lines/frmMainDetails.h"

namespace journal {

namespace {

sm::ErrorContext errors() {
    sm::ErrorContext ctx{QStringLiteral("Brevo Software"), QStringLiteral("Varnel"), QStringLiteral("frmFindConta")};
    ctx.numbered = false;
    return ctx;
}

}  // namespace

frmFindConta::frmFindConta(QWidget* parent) : frmFind(errors(), parent) {
    setWindowTitle(QStringLiteral("Plano de Contas (Estrutura Contabilística)"));
    // The places in twips are made for an 8-point font.
    QFont small = font();
    small.setPointSizeF(8);
    setFont(small);
    Label1 = sm::PlaceControl(new QLabel(QStringLiteral("Selecione um conta da Estrutura Contabilistica:"), Frame2), "Label1",
                   {360, 300, 4455, 255});
    SetBold(Label1);
    Label2 = sm::PlaceControl(new QLabel(QStringLiteral("Indique no quadro abaixo em que conta do plano de contas ficará associado "
                                             "à subconta que pretende criar."),
                              Frame2),
                   "Label2", {360, 540, 6435, 435});
    Label2->setWordWrap(true);
    sm::FitCaption(Label1);
    TreeView1->setPictures(sm::AccountTreePictures());
}

// A chart that could not be read is no choice to offer: the box told it, and the picker
// goes rather than stand open on an empty tree.
void frmFindConta::DoOpen() {
    sm::guarded(Errors(), QStringLiteral("DoOpen"), [&] {
        show();
        Fill_Tree();
        if (sm::LostLinkTold()) Unload();
    });
}

void frmFindConta::DoSair() {
    sm::guarded(Errors(), QStringLiteral("DoSair"), [&] {
        hide();
        if (MainForm) {
            int id = ChosenId();
            MainForm->DoFillConta(id);
        }
        Unload();
    });
}

// One statement reads the chart with each account's number of sub-accounts; the tree
// stays hidden while it is built. A code whose parent (one character shorter, else two)
// has no node, and a code that repeats, are left out and the fill goes on. A read cut by
// a lost link is told in the picker's words, and the tree is not shown as the chart.
void frmFindConta::Fill_Tree() {
    TreeView1->hide();
    ProgressBar1_Label->show();
    ProgressBar1->show();
    TreeView1->clear();
    bool lost = false;
    sm::guarded(Errors(), QStringLiteral("Fill_Tree"), [&] {
        ado::Recordset rs;
        try {
            rs = sm::Module().SqlServer.openRecordset(sm::AccountTreeSql(true));
        } catch (const std::exception& e) {
            lost = sm::TellLostRead(e, Errors(), QStringLiteral("Fill_Tree"),
                                    sm::ReadTextsOf(QStringLiteral("o plano de contas"), false, QString(), windowTitle()));
            if (!lost) throw;
            return;
        }
        ProgressBar1->setValue(0);
        ProgressBar1->setMaximum(rs.recordCount());
        for (rs.moveFirst(); !rs.eof(); rs.moveNext()) {
            const QVariant code = rs.value(QStringLiteral("codigo"));
            const QString text = sm::ListField(rs, QStringLiteral("codigo_descrit"), sm::ListText) +
                                 sm::ListField(rs, QStringLiteral("vuvudedez"), sm::ListText);
            const sm::Placed p = sm::PlaceByCode(*TreeView1, code, 1, text,
                                                 sm::AccountPicture(code, rs.value(QStringLiteral("atribuicao"))));
            if (p.node) {
                if (p.where == sm::Placement::Root) sm::KeyedTree::setBold(p.node, true);
                // A class opens on its accounts.
                if (p.where == sm::Placement::Parent && code.toString().size() == 2) p.parent->setExpanded(true);
                sm::KeyedTree::setTag(p.node, rs.value(QStringLiteral("conta_id")).toString());
            }
            if (ProgressBar1->value() < ProgressBar1->maximum()) ProgressBar1->setValue(ProgressBar1->value() + 1);
        }
    });
    ProgressBar1_Label->hide();
    ProgressBar1->hide();
    if (lost) return;
    TreeView1->show();
    if (QTreeWidgetItem* first = TreeView1->firstNode()) TreeView1->scrollToItem(first);
}

}  // namespace journal
