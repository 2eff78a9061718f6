// A new line: the parents that may take one, the fixed part of its code and the
// proposed sub-code.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

#include "tests/layouts/LayoutFixture.h"

namespace layoutfix {
namespace {

class NewLineTest : public LayoutTest {};

// The box shown when the parent chosen for a new line may not take one.
const QString kRefused = QStringLiteral(
    "Descrição de Conta|Não é possível criar uma conta dependente de uma formula agregadora ou conta atribuível ao "
    "plano de contas.");

// Refusal follows the parent's stored flag and formula: a one-blank formula is refused while an
// empty one is not, and a null flag with a null formula is accepted.
TEST_P(NewLineTest, AssignableOrAggregateParentsAreRefused) {
    struct Case {
        const char* name;
        QVariant atribuicao;
        QVariant formula;
        bool refused;
    };
    const Case cases[] = {
        {"assignable", 1, QVariant(), true},
        {"formula of one blank", 0, " ", true},
        {"formula", QVariant(), "A+B", true},
        {"grouping", 0, QVariant(), false},
        {"null flag", QVariant(), QVariant(), false},
        {"empty formula", 0, "", false},
    };
    // One window for all cases; newItem gives it to each editor as MainForm.
    frmMain* w = openWindow();
    int n = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ui::script::clear();
        // Each case gets its own root code, code1("1"), code1("2"), ..., so the parents never
        // clash.
        const QString code = code1(QString::number(n++));
        const int parent = line(code, "Pai", expected().type1, c.atribuicao, c.formula);
        QPointer<frmItem> f = newItem(w, parent, expected().type1);
        if (c.refused) {
            EXPECT_EQ(boxes(), QStringList{kRefused});
            // newItem settles, so a refused editor that deleted itself leaves the QPointer null.
            EXPECT_TRUE(f.isNull());  // unloaded, never shown
        } else {
            EXPECT_TRUE(boxes().isEmpty());
            ASSERT_FALSE(f.isNull());
            EXPECT_TRUE(f->isVisible());
            EXPECT_EQ(f->FXCodigo->text(), code);
            // The parent has no children yet, so the first position, "01", is proposed.
            EXPECT_EQ(f->FXCodigo_Sub->text(), QStringLiteral("01"));
            delete f;
        }
        // The pointer is restored whether the parent was refused or taken.
        EXPECT_EQ(w->cursor().shape(), Qt::ArrowCursor);
    }
}

TEST_P(NewLineTest, ProposalIsTheFirstFreePositionAmongNumberedChildren) {
    struct Case {
        QStringList children;  // last two characters of the children of code1("1")
        QString proposal;
    };
    QStringList all;
    // "01" to "99", padded to two digits with '0'.
    for (int i = 1; i <= 99; ++i) all << QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0'));
    // The first free position in order: {"01","02","04"} gives "03", {"02","03"} gives "01"; "01"
    // to "09" gives "10", and all 99 taken gives "100", past two digits.
    const Case cases[] = {
        {{}, "01"},
        {{"01", "02", "04"}, "03"},
        {{"02", "03"}, "01"},
        {{"01", "02", "03"}, "04"},
        {all.mid(0, 9), "10"},
        {{"01", "XY"}, "03"},  // a child not numbered is counted, not tested
        {all, "100"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.children.join(',').toStdString());
        exec("DELETE FROM tbZUR_Balanco_Lumet");
        const int parent = line(code1("1"), "Pai", expected().type1);
        for (const QString& child : c.children) line(code1("1") + child, "Filho", expected().type1);
        // Deeper lines and other parents' children are not counted.
        line(code1("10101"), "Neto", expected().type1);
        line(code1("201"), "Outro", expected().type1);
        // No window is given: the proposal comes from the stored lines alone.
        QPointer<frmItem> f = newItem(nullptr, parent, expected().type1);
        ASSERT_FALSE(f.isNull());
        EXPECT_EQ(f->FXCodigo->text(), code1("1"));
        EXPECT_EQ(f->FXCodigo_Sub->text(), c.proposal);
        delete f;
    }
}

// A root line (parent 0) takes its type's prefix as the fixed code part; the build's segment is
// still proposed though a type-1 root with that segment already exists.
TEST_P(NewLineTest, RootLinesTakeThePrefixOfTheirTypeAndTheBuildsSegment) {
    const Expected& e = expected();
    line(code1(e.rootSegment), "Já existe", e.type1);
    for (int tree = 1; tree <= 2; ++tree) {
        SCOPED_TRACE(tree);
        QPointer<frmItem> f = newItem(nullptr, 0, tree == 1 ? e.type1 : e.type2);
        ASSERT_FALSE(f.isNull());
        EXPECT_TRUE(f->isVisible());
        EXPECT_EQ(f->FXCodigo->text(), tree == 1 ? e.prefix1 : e.prefix2);
        EXPECT_EQ(f->FXCodigo_Sub->text(), e.rootSegment);
        EXPECT_EQ(f->FXTipo_ID->currentData().toInt(), tree == 1 ? e.type1 : e.type2);
        EXPECT_EQ(f->FXTipo_ID->currentText(), tree == 1 ? e.tree1 : e.tree2);
        EXPECT_TRUE(f->FXCodigo_Sub->isVisible());
        EXPECT_TRUE(f->FXCodigo_Sub_Label->isVisible());
        // The code part and the type are fixed by the parent and type given, so neither can be
        // edited.
        EXPECT_TRUE(f->FXCodigo->isReadOnly());
        EXPECT_FALSE(f->FXTipo_ID->isEnabled());
        EXPECT_EQ(f->windowTitle(), QStringLiteral("Descrição de Conta"));
        EXPECT_TRUE(f->FXDescrit->text().isEmpty());
        EXPECT_FALSE(f->FXAtribuicao->isChecked());
        delete f;
    }
    EXPECT_TRUE(boxes().isEmpty());
}

TEST_P(NewLineTest, AParentRemovedMeanwhileClosesTheEditorSilently) {
    frmMain* w = openWindow();
    const int parent = line(code1("1"), "Pai", expected().type1);
    // The parent is gone before the editor reads it.
    exec("DELETE FROM tbZUR_Balanco_Lumet");
    QPointer<frmItem> f = newItem(w, parent, expected().type1);
    EXPECT_TRUE(f.isNull());
    EXPECT_TRUE(boxes().isEmpty());
    EXPECT_TRUE(windows("frmItem").isEmpty());
    EXPECT_EQ(w->cursor().shape(), Qt::ArrowCursor);
}

TEST_P(NewLineTest, AFailureIsReportedAndRestoresThePointer) {
    frmMain* w = openWindow();
    const int parent = line(code1("1"), "Pai", expected().type1);
    // The line table is missing for a moment: the parent cannot be read.
    exec("ALTER TABLE tbZUR_Balanco_Lumet RENAME TO tbZUR_Balanco_Lumet_Fora");
    QPointer<frmItem> f = newItem(w, parent, expected().type1);
    exec("ALTER TABLE tbZUR_Balanco_Lumet_Fora RENAME TO tbZUR_Balanco_Lumet");
    ASSERT_EQ(reportlog::reports().size(), 1);
    EXPECT_TRUE(reportlog::reports().first().startsWith(QStringLiteral("Brevo Software|Varnel|frmItem|DoInsert|")));
    EXPECT_EQ(w->cursor().shape(), Qt::ArrowCursor);
    ASSERT_FALSE(f.isNull());
    // The editor survives the failure but is never shown.
    EXPECT_FALSE(f->isVisible());
}

INSTANTIATE_ENGINES(NewLineTest);

}  // namespace
}  // namespace layoutfix
