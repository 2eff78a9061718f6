// The line editor: loading a line, the assignable rule, the sub-code's rules and saving.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include "tests/layouts/LayoutFixture.h"

namespace layoutfix {
namespace {

// Tests the window that edits one layout line (frmItem): lines are stored in tbZUR_Balanco_Lumet,
// the editor is opened on a stored line or as a new line under a parent, its fields are changed,
// and OK (Command1) or Cancel (Command2) is pressed. Each test compares the message boxes shown,
// written as "title|text", with the rows stored and, when a layout window (frmMain) is open, with
// its trees. The constants here follow that "title|text" form, so a whole box can be compared at
// once. Type ids, tree captions, upper-casing and the root sub-code message differ per build and
// come from expected().
const QString kTitle = QStringLiteral("Descrição de Conta");
const QString kMsg1 = kTitle + QStringLiteral("|Tem de indicar uma descrição para a conta.");
const QString kMsg4 = kTitle + QStringLiteral(
                                   "|Não é possível classificar esta conta como atribuível, porque está configurada "
                                   "como fórmula agregadora.");
const QString kMsg6 = kTitle + QStringLiteral("|Tem de indicar pelo menos dois algarismos, ex: '02'");
const QString kMsg7 = kTitle + QStringLiteral("|Tem de indicar um valor numérico válido, ex: '02'");
const QString kGone = kTitle + QStringLiteral("|A conta já não existe na base de dados.");

// The refusal to make a line with lower lines assignable, naming its code; for example,
// SaveRefusals expects msg2(code1("1")) for the parent that has code1("101") below it.
QString msg2(const QString& code) {
    return kTitle + QStringLiteral("|A conta '%1' tem outras contas dependentes! Não pode definir esta conta como "
                                   "atribuível à estrutura do plano de contas.")
                        .arg(code);
}
// The duplicate-code refusal, naming the code in the form it would be stored: in SaveRefusals the
// typed "b" is shown as code1("B") when expected().upper holds, and it collides with the root of
// the other type.
QString msg3(const QString& code) {
    return kTitle +
           QStringLiteral("|O código '%1' já existe na base de dados! Tem de indicar um código de conta diferente.")
               .arg(code);
}

// The four line types come with every ledger; a test that takes one away puts it back.
class TypeRowsBack {
public:
    // Takes the fixture's exec as a callable, so the destructor can restore the four type rows
    // even when the test fails after it has deleted one.
    explicit TypeRowsBack(std::function<void(const char*)> exec) : exec_(std::move(exec)) {}
    ~TypeRowsBack() {
        // Deleting everything before the insert leaves exactly the four rows, whether the test
        // removed one type or none.
        exec_("DELETE FROM tbZUR_Balanco_Lumet_Tipos");
        exec_("INSERT INTO tbZUR_Balanco_Lumet_Tipos (tipo_id, descrit) VALUES (1, 'Activo'), "
              "(2, 'Passivo + Capital Próprio'), (3, 'Custos e Perdas'), (4, 'Proveitos e Ganhos - Resultados')");
    }

private:
    std::function<void(const char*)> exec_;
};

class EditorTest : public LayoutTest {};

TEST_P(EditorTest, OpensAStoredLineWithItsFieldsAndNoSubCode) {
    const Expected& e = expected();
    // The line is stored with 1 as its fourth argument and opens ticked as assignable, with an
    // empty, locked formula.
    const int id = line(code2("101"), "Capital", e.type2, 1);
    frmMain* w = openWindow();
    frmItem* f = openItem(w, id);
    EXPECT_EQ(f->FXCodigo->text(), code2("101"));
    EXPECT_EQ(f->FXDescrit->text(), QStringLiteral("Capital"));
    EXPECT_EQ(f->FXTipo_ID->currentText(), e.tree2);
    EXPECT_TRUE(f->FXAtribuicao->isChecked());
    EXPECT_TRUE(f->FXFormula->toPlainText().isEmpty());
    EXPECT_TRUE(f->FXFormula->isReadOnly());  // assignable, so no formula
    EXPECT_FALSE(f->FXCodigo_Sub->isVisible());
    EXPECT_FALSE(f->FXCodigo_Sub_Label->isVisible());
    EXPECT_EQ(f->Tipo_ID, e.type2);
    // All four types are listed in both builds.
    EXPECT_EQ(f->FXTipo_ID->count(), 4);
    EXPECT_TRUE(boxes().isEmpty());
}

TEST_P(EditorTest, ALineCannotBeAssignableAndAggregate) {
    // Each case types a formula and then clicks the assignable box once: blank formulas accept the
    // tick and lock the formula, while a real formula refuses the tick with kMsg4 and leaves it
    // editable.
    struct Case {
        const char* name;
        QString formula;
        bool ticked;  // after the tick
        bool locked;  // formula box
        QStringList shown;
    };
    const Case cases[] = {
        {"no formula", "", true, true, {}},
        {"blanks only", "   ", true, true, {}},
        {"a formula", "A10101+A10102", false, false, {kMsg4}},
    };
    const int id = line(code1("101"), "Linha", expected().type1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the boxes recorded so far, so each case sees only the boxes it caused itself.
        ui::script::clear();
        frmItem* f = openItem(nullptr, id);
        f->FXFormula->setPlainText(c.formula);
        f->FXAtribuicao->click();
        EXPECT_EQ(f->FXAtribuicao->isChecked(), c.ticked);
        EXPECT_EQ(f->FXFormula->isReadOnly(), c.locked);
        EXPECT_EQ(boxes(), c.shown);
        // This is reached only when the tick was accepted; the second click must unlock the
        // formula box again.
        if (c.ticked) {
            f->FXAtribuicao->click();  // unticking frees the formula again
            EXPECT_FALSE(f->FXFormula->isReadOnly());
        }
        delete f;
    }
}

// The stored row holds both the assignable flag and the formula "A+B". Loading it already shows
// kMsg4 and unticks the box, so saving writes 0 in the fourth field of the row
// "code|description|type|flag|formula".
TEST_P(EditorTest, AStoredLineWithBothIsUntickedAtOnceAndSavedNotAssignable) {
    const int id = line(code1("101"), "Ambas", expected().type1, 1, "A+B");
    frmItem* f = openItem(nullptr, id);
    EXPECT_EQ(boxes(), QStringList{kMsg4});
    EXPECT_FALSE(f->FXAtribuicao->isChecked());
    f->Command1_Click();
    EXPECT_EQ(lines(), QStringList{code1("101") + QString("|Ambas|%1|0|A+B").arg(expected().type1)});
}

TEST_P(EditorTest, SubCodeRulesWhenTheFocusLeaves) {
    const Expected& e = expected();
    struct Case {
        bool root;
        QString typed;
        QString shown;  // message, "" when the sub-code passes
    };
    const QString msg5 = kTitle + QLatin1Char('|') + e.message5;
    // A root sub-code passes with one character, digit or letter, and "" or "12" gives the build's
    // message5. A lower sub-code needs exactly two characters: "03", "-1", "1," and " 1" pass,
    // while "3", "" and "003" give kMsg6 and "AB" gives kMsg7. Validate returns true only when no
    // box is shown.
    const Case cases[] = {
        {true, "1", ""},      {true, "B", ""},     {true, "", msg5},     {true, "12", msg5},
        {false, "03", ""},    {false, "-1", ""},   {false, "1,", ""},    {false, " 1", ""},
        {false, "3", kMsg6},  {false, "", kMsg6},  {false, "003", kMsg6}, {false, "AB", kMsg7},
    };
    const int parent = line(code1("1"), "Pai", e.type1);
    for (const Case& c : cases) {
        SCOPED_TRACE((c.root ? "root " : "lower ") + c.typed.toStdString());
        ui::script::clear();
        // QPointer turns null if the window deletes itself, so the delete below does nothing for a
        // window that has already closed.
        QPointer<frmItem> f = newItem(nullptr, c.root ? 0 : parent, e.type1);
        ASSERT_FALSE(f.isNull());
        f->FXCodigo_Sub->setText(c.typed);
        EXPECT_EQ(f->FXCodigo_Sub_Validate(), c.shown.isEmpty());
        EXPECT_EQ(boxes(), c.shown.isEmpty() ? QStringList() : QStringList{c.shown});
        delete f;
    }
}

TEST_P(EditorTest, TheSubCodeIsUpperCasedOnlyInTheIncomeStatement) {
    QPointer<frmItem> f = newItem(nullptr, 0, expected().type1);
    f->FXCodigo_Sub->setText(QStringLiteral("b"));
    EXPECT_TRUE(f->FXCodigo_Sub_Validate());
    // In the build where expected().upper holds, "b" is already turned into "B" by validation,
    // before any save, and the stored code matches.
    EXPECT_EQ(f->FXCodigo_Sub->text(), expected().upper ? QStringLiteral("B") : QStringLiteral("b"));
    f->FXDescrit->setText(QStringLiteral("Raiz"));
    f->Command1_Click();
    settle();
    EXPECT_EQ(rows("SELECT codigo FROM tbZUR_Balanco_Lumet"),
              QStringList{expected().upper ? code1("B") : code1("b")});
}

TEST_P(EditorTest, ButtonsDoNotActWhileTheFocusedSubCodeIsRefused) {
    const int parent = line(code1("1"), "Pai", expected().type1);
    QPointer<frmItem> f = newItem(nullptr, parent, expected().type1);
    ASSERT_FALSE(f.isNull());
    // The window must be active for the mouse clicks below to take the focus away from the
    // sub-code, which is what triggers its check.
    f->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(f));
    f->FXDescrit->setText(QStringLiteral("Nova"));
    f->FXCodigo_Sub->setFocus();
    f->FXCodigo_Sub->setText(QStringLiteral("7"));
    // "7" is a single digit under a parent, so both OK and Cancel must be stopped by kMsg6: the
    // window stays open and the focus returns to the sub-code.
    for (QPushButton* b : {f->Command1, f->Command2}) {
        SCOPED_TRACE(b->objectName().toStdString());
        ui::script::clear();
        QTest::mouseClick(b, Qt::LeftButton);
        settle();
        ASSERT_FALSE(f.isNull());
        EXPECT_TRUE(f->isVisible());
        EXPECT_EQ(boxes(), QStringList{kMsg6});
        EXPECT_TRUE(f->FXCodigo_Sub->hasFocus());
    }
    // Only the parent row exists, so neither button has written anything.
    EXPECT_EQ(lines().size(), 1);
    // The close box still closes.
    f->close();
    settle();
    EXPECT_TRUE(f.isNull());
}

TEST_P(EditorTest, OkChecksTheSubCodeAgainBeforeInserting) {
    const int parent = line(code1("1"), "Pai", expected().type1);
    // The children take the codes "01" to "99" under the parent, which fills the two-digit range,
    // so the next proposed sub-code is "100".
    for (int i = 1; i <= 99; ++i)
        line(code1("1") + QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0')), "Filho", expected().type1);
    QPointer<frmItem> f = newItem(nullptr, parent, expected().type1);
    ASSERT_EQ(f->FXCodigo_Sub->text(), QStringLiteral("100"));
    f->FXDescrit->setText(QStringLiteral("Centésima"));
    // The proposed "100" is never passed through a focus change, so only the check that OK itself
    // makes can refuse it with kMsg6; the count below proves that code1("1100") was not inserted.
    f->Command1_Click();
    settle();
    EXPECT_EQ(boxes(), QStringList{kMsg6});
    ASSERT_FALSE(f.isNull());
    EXPECT_TRUE(f->isVisible());
    EXPECT_EQ(rows(QStringLiteral("SELECT COUNT(*) FROM tbZUR_Balanco_Lumet WHERE codigo = '%1'").arg(code1("1100"))),
              QStringList{"0"});
}

TEST_P(EditorTest, SaveRefusals) {
    const Expected& e = expected();
    // A line of the first tree with a lower line of the other type.
    const int parent = line(code1("1"), "Pai", e.type1);
    // The lower line has type2 under a type1 parent, which shows that the assignable refusal
    // counts lower lines of any type.
    line(code1("101"), "Filho de outro tipo", e.type2);
    line(code1("B"), "Raiz doutro tipo", e.type2);

    {
        SCOPED_TRACE("description empty or blank");
        for (const QString& d : {QString(), QStringLiteral("   ")}) {
            ui::script::clear();
            QPointer<frmItem> f = newItem(nullptr, parent, e.type1);
            f->FXDescrit->setText(d);
            f->Command1_Click();
            settle();
            EXPECT_EQ(boxes(), QStringList{kMsg1});
            ASSERT_FALSE(f.isNull());
            delete f;
        }
    }
    {
        SCOPED_TRACE("assignable with lower lines of any type");
        ui::script::clear();
        QPointer<frmItem> f = openItem(nullptr, parent);
        f->FXAtribuicao->click();
        f->Command1_Click();
        settle();
        EXPECT_EQ(boxes(), QStringList{msg2(code1("1"))});
        ASSERT_FALSE(f.isNull());
        delete f;
    }
    {
        SCOPED_TRACE("code taken by another type, in another case");
        ui::script::clear();
        QPointer<frmItem> f = newItem(nullptr, 0, e.type1);
        f->FXCodigo_Sub->setText(QStringLiteral("b"));
        f->FXDescrit->setText(QStringLiteral("Nova"));
        f->Command1_Click();
        settle();
        EXPECT_EQ(boxes(), QStringList{msg3(e.upper ? code1("B") : code1("b"))});
        ASSERT_FALSE(f.isNull());
        EXPECT_TRUE(f->isVisible());
        delete f;
    }
    // Each refusal left the three rows stored above untouched.
    EXPECT_EQ(lines().size(), 3);
}

TEST_P(EditorTest, InsertWritesTheLineAndSelectsItInItsRefilledTree) {
    const Expected& e = expected();
    const int parent = line(code2("1"), "Pai", e.type2);
    line(code2("101"), "Primeiro", e.type2, 1);
    frmMain* w = openWindow();
    // Written behind the window's back: only the saved line's tree is read again.
    line(code1("1"), "Fora", e.type1);
    QPointer<frmItem> f = newItem(w, parent, e.type2);
    // The blanks around the description are trimmed before it is written, and the new line takes
    // sub-code 102 after the existing 101; its empty formula is read back as "null".
    f->FXDescrit->setText(QStringLiteral("  Caixa d'el-rei "));
    f->FXAtribuicao->click();
    f->Command1_Click();
    settle();
    EXPECT_TRUE(f.isNull());
    EXPECT_TRUE(boxes().isEmpty());
    const int saved = id(code2("102"));
    EXPECT_EQ(rows(QStringLiteral("SELECT codigo, descrit, tipo_id, atribuicao, formula FROM tbZUR_Balanco_Lumet "
                                  "WHERE ref_id = %1")
                       .arg(saved)),
              QStringList{code2("102") + QStringLiteral("|Caixa d'el-rei|%1|1|null").arg(e.type2)});
    QTreeWidgetItem* n = node(w, 2, code2("102"));
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(w->TreeView2->selectedNode(), n);
    EXPECT_EQ(sm::KeyedTree::tagLong(n), saved);
    // The "Fora" line was written after the window opened and tree 1 was never read again, so tree
    // 1 is still empty.
    EXPECT_EQ(w->TreeView1->count(), 0);
    EXPECT_EQ(w->cursor().shape(), Qt::ArrowCursor);
}

TEST_P(EditorTest, UpdateWritesDescriptionFlagAndFormulaOnly) {
    const Expected& e = expected();
    const int id1 = line(code1("1"), "Raiz", e.type1);
    const int id2 = line(code1("101"), "Antiga", e.type1, 1);
    frmMain* w = openWindow();
    w->TreeView1->setNodeSelected(node(w, 1, code1("1")), true);
    node(w, 1, code1("1"))->setExpanded(false);
    QPointer<frmItem> f = openItem(w, id2);
    // The stored line was assignable, so this click unticks it, which also unlocks the formula
    // typed next.
    f->FXAtribuicao->click();  // untick
    f->FXDescrit->setText(QStringLiteral("Nova"));
    f->FXFormula->setPlainText(QStringLiteral(" A1+A2 "));
    f->Command1_Click();
    settle();
    EXPECT_TRUE(f.isNull());
    // The code and type stay as they were; the description, the cleared flag and the trimmed
    // formula " A1+A2 " are written.
    EXPECT_EQ(lines(), (QStringList{code1("1") + QStringLiteral("|Raiz|%1|0|null").arg(e.type1),
                                    code1("101") + QStringLiteral("|Nova|%1|0|A1+A2").arg(e.type1)}));
    EXPECT_EQ(w->TreeView1->selectedNode(), node(w, 1, code1("101")));
    // The parent was collapsed before the save, and it is expected expanded afterwards, showing
    // the reselected child.
    EXPECT_TRUE(node(w, 1, code1("1"))->isExpanded());
    EXPECT_EQ(sm::KeyedTree::picture(node(w, 1, code1("101"))), 4);
    EXPECT_NE(id1, 0);

    // A blank formula is stored as null.
    f = openItem(w, id2);
    f->FXFormula->setPlainText(QStringLiteral("  "));
    f->Command1_Click();
    EXPECT_EQ(rows(QStringLiteral("SELECT formula FROM tbZUR_Balanco_Lumet WHERE ref_id = %1").arg(id2)),
              QStringList{"null"});
}

TEST_P(EditorTest, ALineRemovedMeanwhileIsReportedAndTheTreeRefreshed) {
    const int id = line(code1("1"), "Raiz", expected().type1);
    frmMain* w = openWindow();
    QPointer<frmItem> f = openItem(w, id);
    // The row is deleted behind the editor's back, so the save must report kGone, close the editor
    // and leave the refreshed tree empty.
    exec("DELETE FROM tbZUR_Balanco_Lumet");
    f->FXDescrit->setText(QStringLiteral("Outra"));
    f->Command1_Click();
    settle();
    EXPECT_EQ(boxes(), QStringList{kGone});
    EXPECT_TRUE(f.isNull());
    EXPECT_EQ(w->TreeView1->count(), 0);
    EXPECT_TRUE(lines().isEmpty());
}

TEST_P(EditorTest, WithoutALayoutWindowTheSaveTouchesNoTree) {
    const int id = line(code1("1"), "Raiz", expected().type1);
    frmMain* w = openWindow();
    QPointer<frmItem> f = openItem(w, id);
    // With the layout window deleted, the save still writes the row and must not log a report
    // about a missing tree.
    delete w;  // closed meanwhile
    f->FXDescrit->setText(QStringLiteral("Depois"));
    f->Command1_Click();
    settle();
    EXPECT_TRUE(f.isNull());
    EXPECT_EQ(rows("SELECT descrit FROM tbZUR_Balanco_Lumet"), QStringList{"Depois"});
    EXPECT_TRUE(reportlog::reports().isEmpty());
}

TEST_P(EditorTest, ANewLineWithoutAListedTypeTakesTheEditorsType) {
    TypeRowsBack back([this](const char* sql) { exec(sql); });
    // Removing type1 from the type table leaves the combo with no current item (-1); the saved row
    // must still take the type the editor was opened with.
    exec(QStringLiteral("DELETE FROM tbZUR_Balanco_Lumet_Tipos WHERE tipo_id = %1").arg(expected().type1));
    QPointer<frmItem> f = newItem(nullptr, 0, expected().type1);
    EXPECT_EQ(f->FXTipo_ID->currentIndex(), -1);
    f->FXDescrit->setText(QStringLiteral("Raiz"));
    f->Command1_Click();
    EXPECT_EQ(rows("SELECT tipo_id FROM tbZUR_Balanco_Lumet"), QStringList{QString::number(expected().type1)});
}

TEST_P(EditorTest, CancelClosesWithoutWriting) {
    const int id = line(code1("1"), "Raiz", expected().type1);
    QPointer<frmItem> f = openItem(nullptr, id);
    f->FXDescrit->setText(QStringLiteral("Outra"));
    // Cancel discards the typed description, and the stored row keeps "Raiz".
    f->Command2_Click();
    settle();
    EXPECT_TRUE(f.isNull());
    EXPECT_EQ(rows("SELECT descrit FROM tbZUR_Balanco_Lumet"), QStringList{"Raiz"});
}

INSTANTIATE_ENGINES(EditorTest);

}  // namespace
}  // namespace layoutfix
