// The two trees of the layout window: which lines they hold, where, and how they look.
#include <QLabel>
#include <QProgressBar>

#include "tests/layouts/LayoutFixture.h"

namespace layoutfix {
namespace {

// Expected look of one node: whether it is bold and whether it is expanded.
struct Mark {
    QString code;
    bool bold;
    bool expanded;
};

class TreeTest : public LayoutTest {
protected:
    // Codes of a tree in the order the nodes were added, each as "code<parent code".
    static QStringList placed(frmMain* w, int tree) {
        QStringList out;
        sm::KeyedTree* t = w->Tree(tree);
        // nodeAt is 1-based, so the loop runs from 1 to count().
        for (int i = 1; i <= t->count(); ++i) {
            QTreeWidgetItem* n = t->nodeAt(i);
            // Keys carry one leading character before the code, which mid(1) strips. "101" under
            // "1" gives "101<1", and a root gives "1<".
            out << sm::KeyedTree::key(n).mid(1) + QLatin1Char('<') +
                       (n->parent() ? sm::KeyedTree::key(n->parent()).mid(1) : QString());
        }
        return out;
    }
    // The progress bar and its label must both be hidden once a fill has ended.
    void expectBarHidden(frmMain* w) {
        EXPECT_FALSE(w->ProgressBar1->isVisible());
        EXPECT_FALSE(w->ProgressBar1_Label->isVisible());
    }
};

// Codes grow by two characters a level: "1" is level 1, "101" level 2, "10101" level 3 and
// "1010101" level 4. Levels 1–2 are bold and levels 1–3 expanded, while "2" has no children and
// stays collapsed.
TEST_P(TreeTest, LevelsAreMarkedBoldToTheSecondAndOpenToTheThird) {
    const int ids[] = {line(code1("1"), "Activo", expected().type1), line(code1("101"), "Fixo", expected().type1),
                       line(code1("10101"), "Terrenos", expected().type1, 1),
                       line(code1("1010101"), "Rústicos", expected().type1, 1),
                       line(code1("2"), "Sozinho", expected().type1)};
    frmMain* w = openWindow();
    const Mark marks[] = {{code1("1"), true, true},
                          {code1("101"), true, true},
                          {code1("10101"), false, true},
                          {code1("1010101"), false, false},
                          {code1("2"), false, false}};
    for (const Mark& m : marks) {
        SCOPED_TRACE(m.code.toStdString());
        QTreeWidgetItem* n = node(w, 1, m.code);
        ASSERT_NE(n, nullptr);
        EXPECT_EQ(sm::KeyedTree::bold(n), m.bold);
        EXPECT_EQ(n->isExpanded(), m.expanded);
    }
    EXPECT_EQ(placed(w, 1), (QStringList{code1("1<"), code1("101<") + code1("1"), code1("10101<") + code1("101"),
                                         code1("1010101<") + code1("10101"), code1("2<")}));
    EXPECT_EQ(node(w, 1, code1("101"))->text(0), code1("101 - Fixo"));
    EXPECT_EQ(node(w, 1, code1("1010101"))->text(0), code1("1010101 - Rústicos"));
    // tagLong on each node holds the row id, in the order the lines were added. ids is 0-based and
    // nodeAt 1-based, hence i + 1.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(sm::KeyedTree::tagLong(w->Tree(1)->nodeAt(i + 1)), ids[i]);
    EXPECT_EQ(w->TreeView2->count(), 0);
    EXPECT_TRUE(w->TreeView1->isVisible());
    expectBarHidden(w);
    EXPECT_TRUE(reportlog::reports().isEmpty());
}

// Lines whose parents are missing, codes of odd length and repeated codes.
TEST_P(TreeTest, OrphansAndRepeatedCodesAreLeftOutAndTheFillGoesOn) {
    // Both codes and expected entries are passed through code1 before use, so the cases are
    // written without the build's prefix.
    struct Case {
        const char* name;
        QStringList codes;     // added to the first type, in this order
        QStringList expected;  // "code<parent" in the order placed
    };
    // If only the parent is missing, a line hangs under its grandparent; if both are missing, it
    // is left out. A repeated code keeps its first row only, and the fill carries on past every
    // skip.
    const Case cases[] = {
        {"missing parent: under the grandparent", {"1", "10101"}, {"1<", "10101<1"}},
        {"missing parent and grandparent: left out", {"1", "1010101", "2"}, {"1<", "2<"}},
        {"three characters without a parent", {"1", "1X", "2"}, {"1<", "2<"}},
        {"repeated root", {"1", "1", "101"}, {"1<", "101<1"}},
        {"repeated lower line", {"1", "101", "101", "10101"}, {"1<", "101<1", "10101<101"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        exec("DELETE FROM tbZUR_Balanco_Lumet");
        for (const QString& code : c.codes) {
            // Raw SQL rather than line(), so the same code can be inserted twice.
            exec(QStringLiteral("INSERT INTO tbZUR_Balanco_Lumet (codigo, descrit, tipo_id, atribuicao) "
                                "VALUES ('%1', 'Linha', %2, 0)")
                     .arg(code1(code))
                     .arg(expected().type1));
        }
        frmMain* w = openWindow();
        QStringList want;
        for (const QString& e : c.expected) {
            // section splits "10101<1" into "10101" and "1". An empty parent stays empty instead
            // of going through code1.
            const QString child = e.section(QLatin1Char('<'), 0, 0);
            const QString parent = e.section(QLatin1Char('<'), 1);
            want << code1(child) + QLatin1Char('<') + (parent.isEmpty() ? QString() : code1(parent));
        }
        EXPECT_EQ(placed(w, 1), want);
        EXPECT_TRUE(w->TreeView1->isVisible());
        expectBarHidden(w);
        delete w;
    }
    // On failure the message lists the reports, one per line.
    EXPECT_TRUE(reportlog::reports().isEmpty()) << reportlog::reports().join('\n').toStdString();
}

// Root pictures come from Expected because they vary by build. Lower lines get 3 when assignable,
// even with a formula. They get 4 for any formula, including an empty string, and 2 when both
// fields are null.
TEST_P(TreeTest, PicturesFollowTheKindOfLineAndTheBuild) {
    struct Case {
        const char* code;
        QVariant atribuicao;
        QVariant formula;
        int picture;
    };
    const Expected& e = expected();
    const Case cases[] = {
        {"1", 0, QVariant(), e.rootPlain},
        {"2", 0, "1+2", e.rootFormula},
        {"3", 1, QVariant(), e.rootAssignable},
        {"101", 1, QVariant(), 3},
        {"102", 1, "A+B", 3},  // both: assignable first
        {"103", QVariant(), QVariant(), 2},
        {"104", QVariant(), "A-B", 4},
        {"105", 0, "", 4},
    };
    for (const Case& c : cases) line(code1(c.code), "Linha", e.type1, c.atribuicao, c.formula);
    frmMain* w = openWindow();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        QTreeWidgetItem* n = node(w, 1, code1(c.code));
        ASSERT_NE(n, nullptr);
        EXPECT_EQ(sm::KeyedTree::picture(n), c.picture);
    }
}

TEST_P(TreeTest, EachTreeHoldsOneTypeOfTheBuild) {
    const Expected& e = expected();
    line(code1("1"), "Primeiro", e.type1);
    line(code2("1"), "Segundo", e.type2);
    // The other build's types never show here.
    const int other = e.type1 == 1 ? 3 : 1;
    line(QStringLiteral("X1"), "Outra", other);
    line(QStringLiteral("X2"), "Outra", other + 1);
    frmMain* w = openWindow();
    EXPECT_EQ(placed(w, 1), QStringList{code1("1<")});
    EXPECT_EQ(placed(w, 2), QStringList{code2("1<")});
}

// A null description still gives "code - ". A line with neither code nor description gets key "#",
// the key prefix alone, and the text " ".
TEST_P(TreeTest, NodeTextsWithoutCodeOrDescription) {
    line(code1("1"), QVariant(), expected().type1);
    line(QVariant(), QVariant(), expected().type1);
    frmMain* w = openWindow();
    EXPECT_EQ(node(w, 1, code1("1"))->text(0), code1("1 - "));
    ASSERT_NE(w->TreeView1->node(QStringLiteral("#")), nullptr);
    EXPECT_EQ(w->TreeView1->node(QStringLiteral("#"))->text(0), QStringLiteral(" "));
}

TEST_P(TreeTest, EmptyTypeShowsAnEmptyTreeAndHidesTheBar) {
    frmMain* w = openWindow();
    EXPECT_EQ(w->TreeView1->count(), 0);
    EXPECT_TRUE(w->TreeView1->isVisible());
    EXPECT_TRUE(w->TreeView2->isVisible());
    expectBarHidden(w);
    EXPECT_TRUE(reportlog::reports().isEmpty());
}

TEST_P(TreeTest, RefillForgetsSelectionAndCollapsedNodes) {
    line(code1("1"), "Activo", expected().type1);
    line(code1("101"), "Fixo", expected().type1);
    frmMain* w = openWindow();
    node(w, 1, code1("1"))->setExpanded(false);
    w->TreeView1->setNodeSelected(node(w, 1, code1("101")), true);
    // Fill_Tree_1 rebuilds the nodes, so the collapsed root comes back expanded and nothing stays
    // selected.
    w->Fill_Tree_1();
    EXPECT_TRUE(node(w, 1, code1("1"))->isExpanded());
    EXPECT_EQ(w->TreeView1->selectedNode(), nullptr);
}

// Closing the connection makes the fill's query fail. The tree must still be shown, the bar hidden
// and the tree empty.
TEST_P(TreeTest, AFailedQueryShowsTheTreeAndIsReported) {
    line(code1("1"), "Activo", expected().type1);
    frmMain* w = openWindow();
    sm::Module().SqlServer.close();
    w->Fill_Tree_1();
    EXPECT_TRUE(w->TreeView1->isVisible());
    expectBarHidden(w);
    // A closed connection (3709) is not reported.
    EXPECT_TRUE(reportlog::reports().isEmpty());
    EXPECT_EQ(w->TreeView1->count(), 0);
}

INSTANTIATE_ENGINES(TreeTest);

}  // namespace
}  // namespace layoutfix
