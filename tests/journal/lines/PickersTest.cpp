// The account picker (modeless, answers through the editor's DoFillConta) and the
// picker of description codes (modal, read by the editor once it hides).
#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include "Shared_Modules/modControls.h"
#include "Shared_Modules/modKeyedTree.h"
#include "Shared_Modules/modSession.h"
#include "journal/lines/frmCodigosLancamento.h"
#include "journal/lines/frmFindConta.h"
#include "tests/journal/lines/LinesFixture.h"

namespace linestest {
namespace {

using journal::frmCodigosLancamento;
using journal::frmFindConta;
using journal::frmMainDetails;

// Fixture for the two pickers, run through TEST_P so each test repeats for every engine that
// INSTANTIATE_ENGINES sets up; it adds a dump of the account tree and a way to open and click the
// account picker.
class PickersTest : public LinesTest {
protected:
    // Every node as "parent key > key: text [picture]", in the order added.
    static QStringList nodes(sm::KeyedTree* tree) {
        // nodeAt is 1-based, so the loop runs from 1 to count() inclusive; a root's parent is
        // written as "-", giving lines such as "- > #1: 1 - Meios financeiros líquidos [1 bold
        // open]".
        QStringList out;
        for (int i = 1; i <= tree->count(); ++i) {
            QTreeWidgetItem* n = tree->nodeAt(i);
            out << (n->parent() ? sm::KeyedTree::key(n->parent()) : QString("-")) + " > " + sm::KeyedTree::key(n) +
                       ": " + n->text(0) + " [" + QString::number(sm::KeyedTree::picture(n)) +
                       (sm::KeyedTree::bold(n) ? " bold" : "") + (n->isExpanded() ? " open" : "") + "]";
        }
        return out;
    }
    // MainForm is set before DoOpen and may be null; the picker is not parented, and the tests
    // expect it to delete itself once it closes.
    frmFindConta* openPicker(frmMainDetails* editor) {
        auto* p = new frmFindConta;
        p->MainForm = editor;
        p->DoOpen();
        return p;
    }
    // The tree's NodeClick signal is emitted directly, so no mouse event or geometry is involved.
    static void click(frmFindConta* p, const QString& key) { emit p->TreeView1->NodeClick(p->TreeView1->node(key)); }
};

TEST_P(PickersTest, AccountTreeShowsTheChartWithSubAccountCounts) {
    exec("UPDATE tbZUR_Contas SET atribuicao = 1 WHERE conta_id = 5");
    // Account 221 has no parent 22 in the chart, yet the test expects it under class 2.
    exec("INSERT INTO tbZUR_Contas (conta_id, codigo, descrit) VALUES (30, '221', 'Fornecedores')");  // no 22
    exec("INSERT INTO tbZUR_Contas (conta_id, codigo, descrit) VALUES (31, '9999', 'Sem pai')");      // no 999, 99
    // A second account with code 12, so the fill meets a duplicate key.
    exec("INSERT INTO tbZUR_Contas (conta_id, codigo, descrit) VALUES (32, '12', 'Repetida')");
    // One more sub-account for account 3, which the expected label counts as "(3 VUVUDEDEZ)".
    exec("INSERT INTO tbZUR_VuvUdedez (sub_conta_id, conta_id, subcodigo, system) VALUES (20, 3, '0003', 0)");
    frmFindConta* p = openPicker(nullptr);
    EXPECT_EQ(p->windowTitle(), "Plano de Contas (Estrutura Contabilística)");
    EXPECT_TRUE(p->isVisible());
    EXPECT_TRUE(p->TreeView1->isVisible());
    EXPECT_FALSE(p->ProgressBar1->isVisible());
    const QStringList expected{
        "- > #1: 1 - Meios financeiros líquidos [1 bold open]",
        "#1 > #11: 11 - Caixa [2]",
        "- > #2: 2 - Contas a receber e a pagar [1 bold open]",
        "#2 > #21: 21 - Clientes [3]",
        "#21 > #211: 211 -  (1 SUBCONTA) [2]",
        "#2 > #221: 221 - Fornecedores [2]",  // under its class, one level up
    };
    const QStringList got = nodes(p->TreeView1);
    // Membership rather than order is checked, and a failure prints the whole tree.
    for (const QString& n : expected) EXPECT_TRUE(got.contains(n)) << n.toStdString() << "\n" << got.join("\n").toStdString();
    // 62 and 71 have no class in the chart: left out, like 9999. Of the two 12s one is
    // placed and the other left out, and the fill goes on past them.
    EXPECT_FALSE(got.join("\n").contains("#62"));
    EXPECT_FALSE(got.join("\n").contains("#71"));
    EXPECT_FALSE(got.join("\n").contains("Sem pai"));
    // Which of the two accounts coded 12 gets placed is not fixed, so either label is accepted.
    EXPECT_TRUE(got.contains("#1 > #12: 12 - Depósitos à ordem (3 VUVUDEDEZ) [2]") ||
                got.contains("#1 > #12: 12 - Repetida [2]"));
    // Seven nodes: 1, 11, 12, 2, 21, 211 and 221.
    EXPECT_EQ(p->TreeView1->count(), 7);
    EXPECT_TRUE(reports().isEmpty()) << reports().join("\n").toStdString();
}

TEST_P(PickersTest, AccountPickerHandsTheClickedAccountToTheEditor) {
    exec("INSERT INTO tbZUR_Contas (conta_id, codigo, descrit) VALUES (40, '7', 'Rendimentos')");
    frmMainDetails* e = newEditor();
    int entry = 4;
    e->DoInsert(entry);
    const struct {
        const char* name;
        const char* clicked;  // nullptr: no node clicked
        bool doubleClick;
        const char* account;
    } cases[] = {
        {"Selecionar", "#12", false, "12|Depósitos à ordem|3"},
        {"double click", "#71", true, "71|Vendas|17"},
        {"a class", "#7", false, "7|Rendimentos|40"},
        {"nothing clicked", nullptr, false, "||"},
    };
    // Each case opens a fresh picker; Selecionar (Command2) or a double click hands the clicked
    // node to the editor, and with nothing clicked the editor's three account fields end up empty.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QPointer<frmFindConta> p = openPicker(e);
        if (c.clicked) click(p, QString::fromUtf8(c.clicked));
        if (c.doubleClick) emit p->TreeView1->DblClick();
        else p->Command2->click();
        // deleteLater only takes effect when DeferredDelete events are processed, so without this
        // line the QPointer would still be set.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(p.isNull());
        EXPECT_EQ(e->FXConta_Codigo->text() + "|" + e->FXConta->text() + "|" + sm::Tag(e->FXConta),
                  QString::fromUtf8(c.account));
    }
    // Cancelar and the close box: no call-back.
    int conta = 5;
    // Account 5 is filled first so the checks below can show that Cancelar and the close box leave
    // its code "21" in place.
    e->DoFillConta(conta);
    for (bool closeBox : {false, true}) {
        QPointer<frmFindConta> p = openPicker(e);
        click(p, "#12");
        if (closeBox) p->close();
        else p->Command1->click();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(p.isNull());
        EXPECT_EQ(e->FXConta_Codigo->text(), "21");
    }
    // The editor gone before the choice: the picker just closes.
    QPointer<frmFindConta> p = openPicker(e);
    click(p, "#12");
    // The editor is deleted while the picker stays open; Selecionar must then only close the
    // picker, with no crash and no report.
    delete e;
    p->Command2->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(p.isNull());
    EXPECT_TRUE(reports().isEmpty()) << reports().join("\n").toStdString();
}

// With no accounts the tree stays visible with zero nodes.
TEST_P(PickersTest, AnEmptyChartGivesAnEmptyTree) {
    exec("DELETE FROM tbZUR_Contas");
    frmFindConta* p = openPicker(nullptr);
    EXPECT_EQ(p->TreeView1->count(), 0);
    EXPECT_TRUE(p->TreeView1->isVisible());
    // MainForm is null here, so Selecionar has nothing to call back.
    p->Command2->click();  // no editor: nothing to call
    EXPECT_TRUE(reports().isEmpty()) << reports().join("\n").toStdString();
}

// The codes' picker as the editor uses it: shown modally, then read and deleted.
TEST_P(PickersTest, CodesPickerRecordsHowItWasClosed) {
    const struct {
        const char* how;
        std::function<void(frmCodigosLancamento*)> act;
        bool cancelar;
    } cases[] = {
        {"OK", [](frmCodigosLancamento* p) { p->Command2->click(); }, false},
        {"Cancelar", [](frmCodigosLancamento* p) { p->Command1->click(); }, true},
        {"the close box", [](frmCodigosLancamento* p) { p->close(); }, false},
        {"Enter in the list", [](frmCodigosLancamento* p) { QTest::keyClick(p->ListView1, Qt::Key_Return); }, false},
        {"a double click",
         [](frmCodigosLancamento* p) { emit p->ListView1->itemDoubleClicked(p->ListView1->topLevelItem(1), 0); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        frmCodigosLancamento p;
        EXPECT_EQ(p.windowTitle(), "Códigos de Lançamento");
        // exec() blocks, so the actions are queued with a zero timer; they run once the dialog's
        // event loop has started.
        QTimer::singleShot(0, [&] {
            // Escape is no way out.
            QTest::keyClick(p.ListView1, Qt::Key_Escape);
            EXPECT_TRUE(p.isVisible());
            p.ListView1->setCurrentItem(p.ListView1->topLevelItem(1));
            c.act(&p);
        });
        p.exec();
        EXPECT_FALSE(p.isVisible());
        // Only Command1 sets Cancelar; the close box, Enter and a double click all leave it false.
        EXPECT_EQ(p.Cancelar, c.cancelar);
        EXPECT_EQ(p.ListView1->topLevelItemCount(), 8);
        // SelectedKey is the row's UserRole data without its first character, for example "#5"
        // gives "5".
        EXPECT_EQ(p.SelectedKey(), p.ListView1->topLevelItem(1)->data(0, Qt::UserRole).toString().mid(1));
    }
}

TEST_P(PickersTest, CodesPickerListsEveryCodeInCodeOrder) {
    frmCodigosLancamento p;
    QStringList rows;
    for (int i = 0; i < p.ListView1->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = p.ListView1->topLevelItem(i);
        rows << item->data(0, Qt::UserRole).toString() + " " + item->text(0) + " | " + item->text(1);
    }
    // A null code sorts first on both engines and shows as a blank.
    EXPECT_EQ(rows, (QStringList{"#8   |  ", "#5 10% | Desconto de 10%", "#6 A_B | Sublinhado", "#3 AVENC | Avença",
                                 "#7 AXB | Sem sublinhado", "#1 DEP | Depósito bancário",
                                 "#4 O'B | Com apóstrofo", "#2 VEN01 | Venda a dinheiro"}));
    // The first row is selected after loading, so the null code's key "8" is returned without any
    // click.
    EXPECT_EQ(p.SelectedKey(), "8");  // a row is selected whenever there are rows
    // The list's rows are not editable.
    EXPECT_EQ(p.ListView1->currentItem()->flags() & Qt::ItemIsEditable, 0);

    exec("DELETE FROM tbZUR_Vazideviriv_Codigos");
    frmCodigosLancamento empty;
    EXPECT_EQ(empty.ListView1->topLevelItemCount(), 0);
    // With no rows, SelectedKey gives an empty string.
    EXPECT_EQ(empty.SelectedKey(), "");
}

// Through the editor: a code chosen fills code and description; Cancelar, an empty list
// and a code deleted meanwhile as the Part says.
TEST_P(PickersTest, CodeChosenFillsTheLine) {
    frmMainDetails* e = newEditor();
    int entry = 4;
    e->DoInsert(entry);
    // The picker's actions are queued before DoProcurarCodigos, because that call blocks in the
    // modal picker; the optional statement runs after the row is chosen and before the dialog
    // closes.
    const auto pick = [&](const char* code, bool cancel, const char* deleteFirst = nullptr) {
        QTimer::singleShot(0, [=] {
            // The picker is found as the active modal widget, and its MainForm must point at the
            // editor.
            auto* p = qobject_cast<frmCodigosLancamento*>(QApplication::activeModalWidget());
            ASSERT_NE(p, nullptr);
            EXPECT_EQ(p->MainForm.data(), e);
            for (int i = 0; i < p->ListView1->topLevelItemCount(); ++i)
                if (p->ListView1->topLevelItem(i)->text(0) == QLatin1String(code))
                    p->ListView1->setCurrentItem(p->ListView1->topLevelItem(i));
            // Deleting here simulates another session removing the chosen code while the picker is
            // open.
            if (deleteFirst) sm::Module().SqlServer.execute(QString::fromUtf8(deleteFirst));
            (cancel ? p->Command1 : p->Command2)->click();
        });
        e->DoProcurarCodigos();
    };
    e->FXDescrit->setText("Antes");
    pick("AVENC", true);
    // Cancelar leaves the description typed before and the code empty.
    EXPECT_EQ(e->FXDescrit_ID->text() + "|" + e->FXDescrit->text(), "|Antes");
    pick("O'B", false);
    EXPECT_EQ(e->FXDescrit_ID->text() + "|" + e->FXDescrit->text(), "O'B|Com apóstrofo");
    pick("DEP", false, "DELETE FROM tbZUR_Vazideviriv_Codigos WHERE descrit_id = 1");
    // The chosen code was deleted meanwhile, so both code and description are cleared.
    EXPECT_EQ(e->FXDescrit_ID->text() + "|" + e->FXDescrit->text(), "|");
    e->FXDescrit->setText("Antes");
    pick("", false, "DELETE FROM tbZUR_Vazideviriv_Codigos");
    // Emptying the whole list meanwhile also clears both fields.
    EXPECT_EQ(e->FXDescrit_ID->text() + "|" + e->FXDescrit->text(), "|");
    exec("DELETE FROM tbZUR_Vazideviriv_Codigos");
    e->FXDescrit->setText("Antes");
    pick("", false);
    // A list already empty when the picker opens leaves the description untouched, unlike the case
    // above.
    EXPECT_EQ(e->FXDescrit->text(), "Antes");
    // No picker is left behind.
    for (QWidget* w : QApplication::topLevelWidgets()) EXPECT_EQ(qobject_cast<frmCodigosLancamento*>(w), nullptr);
    EXPECT_TRUE(reports().isEmpty()) << reports().join("\n").toStdString();
}

INSTANTIATE_ENGINES(PickersTest);

}  // namespace
}  // namespace linestest
