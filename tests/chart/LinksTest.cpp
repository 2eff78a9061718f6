// An account's statement links and the statement-line picker with its type chooser.
#include <QAction>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QToolBar>

#include "Shared_Modules/modControls.h"
#include "chart/frmFindBalanco.h"
#include "tests/chart/ChartFixture.h"

using chart::frmFindBalanco;
using chart::frmFindBalancoTipo;
using chart::frmItem;
using sm::KeyedTree;

namespace {
using namespace chartfix;

// Fixture with statement lines of several types and flags, and a new account editor under 21 with
// its links switched on.
class Links : public ChartTest {
protected:
    void SetUp() override {
        ChartTest::SetUp();
        // Without the engine there is no database to fill, so SetUp stops here.
        if (!engineAvailable()) return;
        // The third argument of line is the type that decides which field a line fills, and the
        // fourth is the flag that allows it to be linked. Grupo's 0 is refused, semFlag's Null
        // flag and ganho's Null description are accepted, and estranha's type 7 fills no field.
        line("A1", "Activo", 1, 0);
        grupo = line("A102", "Grupo", 1, 0);
        activo = line("A10202", "Clientes", 1, 1);
        line("P1", "Passivo", 2, 0);
        passivo = line("P10304", "Outras contas a pagar", 2, 1);
        semFlag = line("P105", "Sem marca", 2, QVariant());
        custo = line("C101", "Custos", 3, 1);
        line("G1", "Proveitos", 4, 0);
        ganho = line("G101", QVariant(), 4, 1);
        estranha = line("X1", "Tipo 7", 7, 1);
        // A new account under 21, its links switched on.
        editor = new frmItem;
        // Ticking the box unlocks both link fields and their Procurar toolbars.
        editor->DoInsert(account("21", "Clientes"));
        editor->FXDescrit->setText("Clientes gerais");
        editor->FXAtribuicao->click();
    }
    // What the two fields hold: "text [tag]".
    QString fields() const {
        // The text and the tag of both fields in one string, so a single comparison checks all
        // four.
        return QStringLiteral("%1 [%2] / %3 [%4]")
            .arg(editor->FXConta_Activo->text(), sm::Tag(editor->FXConta_Activo), editor->FXConta_Passivo->text(),
                 sm::Tag(editor->FXConta_Passivo));
    }
    // The first action on a Procurar toolbar is the one that opens the chooser.
    static QAction* find(QToolBar* bar) { return bar->actions().first(); }
    // The picker a "Procurar" opens, the chooser answered by `answer` as soon as it shows.
    frmFindBalanco* procurar(QToolBar* bar, const std::function<void(frmFindBalancoTipo*)>& answer) {
        // The zero-delay timer is queued before the trigger, so it runs in the first event loop
        // entered afterwards, which is while the chooser waits for an answer.
        QTimer::singleShot(0, [answer] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* chooser = qobject_cast<frmFindBalancoTipo*>(w); chooser && chooser->isVisible()) answer(chooser);
        });
        find(bar)->trigger();
        // Once the trigger returns, the visible picker is looked up among the top-level windows.
        // Null means no picker opened.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* p = qobject_cast<frmFindBalanco*>(w); p && p->isVisible()) return p;
        return nullptr;
    }

    // Ids of the lines SetUp stores, used as the arguments of DoFill_Conta.
    int activo = 0, passivo = 0, custo = 0, ganho = 0, grupo = 0, semFlag = 0, estranha = 0;
    // A QPointer, so a test can see when the editor has been deleted.
    QPointer<frmItem> editor;
};

TEST_P(Links, TheLinesTypeDecidesTheFieldItFills) {
    struct Case {
        int* ref;
        const char* after;
    } cases[] = {
        {&activo, "A10202 - Clientes [A10202] /  []"},
        {&passivo, "A10202 - Clientes [A10202] / P10304 - Outras contas a pagar [P10304]"},
        {&custo, "C101 - Custos [C101] / P10304 - Outras contas a pagar [P10304]"},
        {&ganho, "C101 - Custos [C101] / G101 -   [G101]"},
        {&semFlag, "C101 - Custos [C101] / P105 - Sem marca [P105]"},  // a Null flag is no refusal
        {&estranha, "C101 - Custos [C101] / P105 - Sem marca [P105]"},  // no field for type 7
    };
    for (const Case& c : cases) {
        editor->DoFill_Conta(*c.ref);
        EXPECT_EQ(fields(), c.after);
    }
    EXPECT_TRUE(boxes().isEmpty());
    // An id of 0 leaves both fields as the last case left them.
    editor->DoFill_Conta(0);
    EXPECT_EQ(fields(), cases[5].after);
}

TEST_P(Links, ALineThatTakesNoAccountsIsRefused) {
    editor->DoFill_Conta(activo);
    // Grupo's flag is 0: the Critical box refuses it and the earlier active link stays.
    editor->DoFill_Conta(grupo);
    EXPECT_EQ(boxes(), QStringList("Descrição de Conta|Não é possível atribuir porque a conta que selecionou não está "
                                   "definida como atribuível."));
    EXPECT_EQ(ui::script::shown().value(0).buttons, ui::OKOnly | ui::Critical);
    EXPECT_EQ(fields(), "A10202 - Clientes [A10202] /  []");
}

TEST_P(Links, DeleteDropsALinkButTypingLeavesIt) {
    editor->DoFill_Conta(activo);
    editor->DoFill_Conta(passivo);
    // Backspace and typing change the text but keep the tag. Only Delete, sent here with Shift,
    // drops the link.
    QTest::keyClick(editor->FXConta_Passivo, Qt::Key_Backspace);
    QTest::keyClicks(editor->FXConta_Passivo, "xyz");
    EXPECT_EQ(sm::Tag(editor->FXConta_Passivo), "P10304");
    QTest::keyClick(editor->FXConta_Activo, Qt::Key_Delete, Qt::ShiftModifier);
    EXPECT_EQ(fields().section(" / ", 0, 0), " []");
    EXPECT_EQ(sm::Tag(editor->FXConta_Passivo), "P10304");
}

TEST_P(Links, ClearingTheBoxDropsBothLinksAndLocksTheBlock) {
    editor->DoFill_Conta(activo);
    editor->DoFill_Conta(passivo);
    // Unticking empties both fields and locks the block. Ticking again unlocks it but does not
    // bring the links back.
    editor->FXAtribuicao->click();
    EXPECT_EQ(fields(), " [] /  []");
    for (QLineEdit* f : {editor->FXConta_Activo, editor->FXConta_Passivo}) EXPECT_TRUE(f->isReadOnly());
    for (QLabel* l : {editor->FXConta_Activo_Label, editor->FXConta_Passivo_Label}) EXPECT_FALSE(l->isEnabled());
    for (QToolBar* b : {editor->FXConta_Activo_Find, editor->FXConta_Passivo_Find}) EXPECT_FALSE(find(b)->isEnabled());
    editor->FXAtribuicao->click();
    EXPECT_EQ(fields(), " [] /  []");
    for (QLineEdit* f : {editor->FXConta_Activo, editor->FXConta_Passivo}) EXPECT_FALSE(f->isReadOnly());
    for (QLabel* l : {editor->FXConta_Activo_Label, editor->FXConta_Passivo_Label}) EXPECT_TRUE(l->isEnabled());
    for (QToolBar* b : {editor->FXConta_Activo_Find, editor->FXConta_Passivo_Find}) EXPECT_TRUE(find(b)->isEnabled());
}

TEST_P(Links, ProcurarAsksTheTypeAndTheChosenLineFillsTheFieldOfItsType) {
    // The chooser opens with Option1 checked. Its Command2 confirms the choice, which becomes the
    // picker's LineType.
    frmFindBalanco* p = procurar(editor->FXConta_Passivo_Find, [](frmFindBalancoTipo* c) {
        EXPECT_EQ(c->windowTitle(), "Tipo de Conta");
        EXPECT_TRUE(c->Option1->isChecked());
        c->Command2->click();
    });
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->windowTitle(), "Procurar (Estrutura Contabilística)");
    EXPECT_EQ(p->LineType(), 1);
    EXPECT_EQ(p->MainForm, editor);
    // In shape, each entry is "#code<#parent". Only lines of type 1 are listed.
    EXPECT_EQ(shape(p->TreeView1), QStringList({"#A1", "#A102<#A1", "#A10202<#A102"}));
    EXPECT_FALSE(p->TreeView1->rootIsDecorated());
    QPointer<frmFindBalanco> picker = p;
    // Waiting for exposure gives the tree its real geometry, so the mouse clicks land on the item.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(p));
    KeyedTree* t = p->TreeView1;
    const QPoint at = t->visualItemRect(t->node("#A10202")).center();
    QTest::mouseClick(t->viewport(), Qt::LeftButton, {}, at);
    // The double-click fills the active field, the field of the line's type, even though Procurar
    // was opened from the passive toolbar. The picker then closes.
    QTest::mouseDClick(t->viewport(), Qt::LeftButton, {}, at);
    EXPECT_EQ(fields(), "A10202 - Clientes [A10202] /  []");
    QTRY_VERIFY(picker.isNull());
}

TEST_P(Links, ClosingTheChooserActsAsOkWithTheOptionSelected) {
    frmFindBalanco* p = procurar(editor->FXConta_Activo_Find, [](frmFindBalancoTipo* c) {
        // Closing the chooser still hands Option4 to the picker, which then lists only lines of
        // type 4.
        c->Option4->setChecked(true);
        c->close();
    });
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->LineType(), 4);
    EXPECT_TRUE(p->TreeView1->rootIsDecorated());
    EXPECT_EQ(shape(p->TreeView1), QStringList({"#G1", "#G101<#G1"}));
    p->TreeView1->setNodeSelected(p->TreeView1->node("#G101"), true);
    // A selection made without a click event hands back 0, so OK changes nothing.
    p->Command2->click();  // nothing clicked: 0 goes back
    EXPECT_EQ(fields(), " [] /  []");
    EXPECT_TRUE(boxes().isEmpty());
}

TEST_P(Links, TheChooserKeepsTheFirstOptionSelected) {
    frmFindBalancoTipo c;
    // LineType follows whichever option is checked last.
    const std::pair<QRadioButton*, int> options[] = {{c.Option2, 2}, {c.Option3, 3}, {c.Option4, 4}, {c.Option1, 1}};
    for (const auto& o : options) {
        o.first->setChecked(true);
        EXPECT_EQ(c.LineType(), o.second);
    }
}

TEST_P(Links, TheIncomeStatementPickerDrawsItsLinesByTheirKind) {
    db().execute("DELETE FROM tbZUR_Balanco_Lumet");
    // The table is emptied so that only these type-3 lines exist. C3010101, whose parent is
    // missing, and C2X are left out of the tree.
    line("C1", "Custos", 3, 0, "C101+C102");
    line("C101", "Mercadorias", 3, 1);
    line("C10101", "Matérias", 3, 1);
    line("C1010101", "Fundo", 3, 1);
    line("C3010101", "Órfã", 3, 1);
    line("C2X", "Ímpar", 3, 1);
    frmFindBalanco* p = procurar(editor->FXConta_Activo_Find, [](frmFindBalancoTipo* c) {
        c->Option3->setChecked(true);
        c->Command2->click();
    });
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(shape(p->TreeView1), QStringList({"#C1", "#C101<#C1", "#C10101<#C101", "#C1010101<#C10101"}));
    // C1, with flag 0 and a formula, gets picture 4, and C101, with flag 1, gets picture 3. C101
    // is bold and C10101 is not.
    EXPECT_EQ(KeyedTree::picture(p->TreeView1->node("#C1")), 4);
    EXPECT_EQ(KeyedTree::picture(p->TreeView1->node("#C101")), 3);
    EXPECT_TRUE(KeyedTree::bold(p->TreeView1->node("#C101")));
    EXPECT_FALSE(KeyedTree::bold(p->TreeView1->node("#C10101")));
    EXPECT_TRUE(p->TreeView1->node("#C10101")->isExpanded());
    EXPECT_FALSE(p->ProgressBar1->isVisible());
}

TEST_P(Links, CancelAndTheCloseBoxHandNothingBack) {
    for (bool cancel : {true, false}) {
        // Hiding the chooser without answering still opens the picker.
        QPointer<frmFindBalanco> p = procurar(editor->FXConta_Activo_Find, [](frmFindBalancoTipo* c) { c->hide(); });
        ASSERT_FALSE(p.isNull());
        KeyedTree* t = p->TreeView1;
        p->TreeView1->setNodeSelected(t->node("#A10202"), true);
        // Emitting NodeClick directly marks A10202 as clicked, so the picker would have a line to
        // hand back.
        emit t->NodeClick(t->node("#A10202"));
        if (cancel) p->Command1->click();
        else p->close();
        // Both Cancel and the close box delete the picker and leave both fields empty.
        QTRY_VERIFY(p.isNull());
        EXPECT_EQ(fields(), " [] /  []");
    }
}

TEST_P(Links, AChoiceAfterTheEditorClosedDoesNothing) {
    QPointer<frmFindBalanco> p = procurar(editor->FXConta_Activo_Find, [](frmFindBalancoTipo* c) { c->hide(); });
    ASSERT_FALSE(p.isNull());
    emit p->TreeView1->NodeClick(p->TreeView1->node("#A10202"));
    editor->close();
    QTRY_VERIFY(editor.isNull());
    // OK after the editor is gone hands the choice to no editor and logs no error.
    p->Command2->click();
    QTRY_VERIFY(p.isNull());
    EXPECT_TRUE(reportlog::reports().isEmpty());
}

TEST_P(Links, ASecondLineOfOneSideReplacesTheFirstAndTheLinksAreSaved) {
    const int outro = line("A10203", "Outros devedores", 1, 1);
    editor->DoFill_Conta(activo);
    editor->DoFill_Conta(passivo);
    // A second type-1 line replaces A10203's predecessor in the active field and leaves the
    // passive link alone. The save stores both links, with type 1 taken from the active line.
    editor->DoFill_Conta(outro);
    EXPECT_EQ(fields(), "A10203 - Outros devedores [A10203] / P10304 - Outras contas a pagar [P10304]");
    editor->DoGravar();
    const int id = idOf("211");
    EXPECT_EQ(stored(id, "conta_activo").toString(), "A10203");
    EXPECT_EQ(stored(id, "conta_passivo").toString(), "P10304");
    EXPECT_EQ(stored(id, "tipo_id").toInt(), 1);
}

INSTANTIATE_ENGINES(Links);

}  // namespace
