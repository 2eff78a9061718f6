// Placing rows by code, the two tree statements on both engines and the statement layout
// fill.
#include <gtest/gtest.h>

#include <QLabel>
#include <QProgressBar>

#include "Shared_Modules/modData.h"
#include "Shared_Modules/modKeyedTree.h"
#include "Shared_Modules/modSession.h"
#include "tests/Shared_Modules/data/ReportLog.h"
#include "tests/support/TestDatabase.h"

using sm::KeyedTree;
using sm::Placement;

namespace {

// One fixture row: the code to place, the placement PlaceByCode must report for it, and the key of
// the parent it must report.
struct Row {
    QVariant code;  // Null for a row without a code
    Placement where;
    const char* parent;  // key of the node it goes under; "" for none
};

// Places the codes in order and checks each answer.
void place(int step, const std::vector<Row>& rows, const char* fixture) {
    // A fresh tree for each fixture, so keys placed by one table never act as parents in another.
    KeyedTree t;
    int n = 0;
    for (const Row& r : rows) {
        // The node count before the call lets a LeftOut answer be checked to add nothing.
        const int before = t.count();
        // Each row is labelled "row 1", "row 2" and so on in fixture order; the step is the length
        // of one code level, as the tables show: with step 1 "11" goes under "1", and with step 2
        // "A101" goes under "A1".
        const sm::Placed p = sm::PlaceByCode(t, r.code, step, QStringLiteral("row %1").arg(++n), 2);
        // Failure label: the fixture's name plus the code; a Null code prints as nothing after the
        // colon.
        const std::string what = std::string(fixture) + ": " + r.code.toString().toStdString();
        // The placements are compared as ints, so a mismatch prints two numbers rather than an
        // unprintable enum.
        EXPECT_EQ(int(p.where), int(r.where)) << what;
        // A root and a left-out row both report no parent, which is compared as the empty text the
        // fixtures write as "".
        EXPECT_EQ(p.parent ? KeyedTree::key(p.parent) : QString(), QString::fromLatin1(r.parent)) << what;
        if (r.where == Placement::LeftOut) {
            EXPECT_EQ(p.node, nullptr) << what;
            EXPECT_EQ(t.count(), before) << what;
        } else {
            // ASSERT rather than EXPECT, because the next two lines dereference the node.
            ASSERT_NE(p.node, nullptr) << what;
            // Keys are "#" followed by the code, so a Null code and an empty code both get the key
            // "#".
            EXPECT_EQ(KeyedTree::key(p.node), "#" + r.code.toString()) << what;
            // The node really hangs under the reported parent; for a root both sides are null.
            EXPECT_EQ(p.node->parent(), p.parent) << what;
        }
    }
}

// As the tables show, a code hangs under the code one step shorter; when that is missing, it hangs
// under the code two steps shorter (FallbackParent); when both are missing it is left out and
// later rows still go in.
TEST(PlaceByCode, TableOfFixtures) {
    place(1, {{"1", Placement::Root, ""}, {"11", Placement::Parent, "#1"}, {"111", Placement::Parent, "#11"},
              {"12", Placement::Parent, "#1"}, {"2", Placement::Root, ""}},
          "account levels");
    // With step 1 the parent of 1234 is 123; since 123 is absent, the fallback drops one more step
    // to 12, which exists.
    place(1, {{"1", Placement::Root, ""}, {"12", Placement::Parent, "#1"}, {"1234", Placement::FallbackParent, "#12"}},
          "1234 under 12 without 123");
    place(1, {{"1", Placement::Root, ""}, {"1234", Placement::LeftOut, ""}, {"2", Placement::Root, ""}},
          "1234 without 123 and 12: left out, the rows after it placed");
    // A repeated code finds its key taken and is left out, while later codes still find the first
    // node as parent.
    place(1, {{"1", Placement::Root, ""}, {"11", Placement::Parent, "#1"}, {"11", Placement::LeftOut, ""},
              {"1", Placement::LeftOut, ""}, {"111", Placement::Parent, "#11"}},
          "repeated codes");
    // The Null code takes the key "#" first, so the empty code and a second Null collide with it
    // and are left out.
    place(1, {{QVariant(), Placement::Root, ""}, {"", Placement::LeftOut, ""}, {QVariant(), Placement::LeftOut, ""}},
          "a Null and an empty code share the key #");
    // For 12 the fallback is two steps shorter, the empty code, so the root with key "#" serves as
    // parent.
    place(1, {{"", Placement::Root, ""}, {"12", Placement::FallbackParent, "#"}},
          "a two-digit code without its class hangs under #");
    place(2, {{"A1", Placement::Root, ""}, {"A101", Placement::Parent, "#A1"}, {"A10101", Placement::Parent, "#A101"},
              {"A1010101", Placement::Parent, "#A10101"}},
          "layout levels");
    place(2, {{"A1", Placement::Root, ""}, {"A10101", Placement::FallbackParent, "#A1"},
              {"A1010101", Placement::Parent, "#A10101"}},
          "A10101 without A101");
    place(2, {{"A1", Placement::Root, ""}, {"A1010101", Placement::LeftOut, ""}, {"A102", Placement::Parent, "#A1"}},
          "A1010101 without A10101 and A101");
    // At step 2 the codes A and A1 are both no longer than a step, so both are roots; A1X minus
    // two characters is A; B2X has neither B nor a "#" root to fall back on.
    place(2, {{"A", Placement::Root, ""}, {"A1", Placement::Root, ""}, {"A1X", Placement::Parent, "#A"},
              {"B2X", Placement::LeftOut, ""}, {"A101", Placement::Parent, "#A1"}, {"A101", Placement::LeftOut, ""}},
          "odd lengths and repeats");
    // A101 minus two steps is the empty code, whose root "#" takes it in as FallbackParent.
    place(2, {{"", Placement::Root, ""}, {"A101", Placement::FallbackParent, "#"}},
          "a four-character code without its root hangs under #");
}

// The statements and the layout fill run on the library's shared connection.
class TreeStatements : public testdb::EngineTest {
protected:
    // When the engine is missing the test body skips itself, so no connection is touched;
    // otherwise the shared connection is reopened on the engine's database and the three tables
    // the statements read are emptied, so each test sees only its own rows.
    void SetUp() override {
        testdb::EngineTest::SetUp();
        if (!engineAvailable()) return;
        auto& c = sm::Module().SqlServer;
        if (c.isOpen()) c.close();
        c.open(testdb::shared(GetParam()).program);
        for (const char* t : {"tbZUR_Contas", "tbZUR_VuvUdedez", "tbZUR_Balanco_Lumet"})
            c.execute(QStringLiteral("DELETE FROM ") + QLatin1String(t));
        reportlog::clear();
    }
    void TearDown() override { sm::Module().SqlServer.close(); }

    // Renders a value as an SQL literal of text or number kind, for the statements built as
    // strings below.
    static QString lit(const QVariant& v) { return sm::SqlField(v, sm::SqlText); }
    static QString num(const QVariant& v) { return sm::SqlField(v, sm::SqlNumber); }

    // Unlike the chart fixture's account helper, this one takes the statement links before
    // atribuicao; tipo_id is always 0, and the new row's identity is returned as its conta_id.
    int account(const QVariant& code, const QVariant& descrit, const QVariant& activo = {},
                const QVariant& passivo = {}, const QVariant& atribuicao = {}) {
        auto& c = sm::Module().SqlServer;
        c.execute("INSERT INTO tbZUR_Contas (codigo, descrit, atribuicao, conta_activo, conta_passivo, tipo_id) VALUES (" +
                  lit(code) + ", " + lit(descrit) + ", " + num(atribuicao) + ", " + lit(activo) + ", " +
                  lit(passivo) + ", 0)");
        return c.lastIdentity().toInt();
    }
    // Writes n sub-accounts under one account, with subcodigo 0 to n-1.
    void subAccounts(int conta, int n) {
        for (int i = 0; i < n; ++i)
            sm::Module().SqlServer.execute(
                QStringLiteral("INSERT INTO tbZUR_VuvUdedez (conta_id, subcodigo, system, descrit) VALUES (%1, '%2', 0, 'x')")
                    .arg(conta)
                    .arg(i));
    }
    void line(const QVariant& code, const QVariant& descrit, int tipo, const QVariant& atribuicao,
              const QVariant& formula = {}) {
        sm::Module().SqlServer.execute(
            "INSERT INTO tbZUR_Balanco_Lumet (codigo, descrit, tipo_id, atribuicao, formula) VALUES (" + lit(code) +
            ", " + lit(descrit) + ", " + QString::number(tipo) + ", " + num(atribuicao) + ", " + lit(formula) + ")");
    }
    // column -> value, row by row, in the statement's order
    QStringList column(const QString& sql, const char* name) {
        QStringList out;
        ado::Recordset rs = sm::Module().SqlServer.openRecordset(sql);
        for (; !rs.eof(); rs.moveNext()) out << sm::ListField(rs, name, sm::ListText);
        return out;
    }
};

// Two of the six accounts have Null codes; those two rows come first, so mid(2) keeps the four
// coded rows in code order.
TEST_P(TreeStatements, TheAccountStatementGivesTheTextsOfEveryRowNullCodesFirst) {
    const int both = account("2111", "Clientes", "A10202", "P10304", 1);
    account("22", QVariant(), "A103");
    account(QVariant(), "Sem código", QVariant(), "P1");
    account("1", "Meios");
    const int three = account("11", "Caixa");
    account(QVariant(), QVariant());
    subAccounts(both, 1);
    subAccounts(three, 3);
    // Both forms of the statement are checked; only the one with counts has the vuvudedez column.
    for (bool counts : {false, true}) {
        const QString sql = sm::AccountTreeSql(counts);
        EXPECT_EQ(column(sql, "codigo").mid(2), QStringList({"1", "11", "2111", "22"}));
        // A Null code is listed as a single space.
        EXPECT_EQ(column(sql, "codigo").mid(0, 2), QStringList({" ", " "}));
        const QStringList texts = column(sql, "codigo_descrit").mid(2);
        EXPECT_EQ(texts, QStringList({"1 - Meios", "11 - Caixa", "2111 - Clientes", "22 - "}));
        EXPECT_EQ(column(sql, "associacao").mid(2), QStringList({"", "", " => A10202, P10304", " => A103"}));
        // The test does not fix the order of the two Null-code rows, so they are sorted before
        // they are compared.
        QStringList nulls = column(sql, "codigo_descrit").mid(0, 2);
        nulls.sort();
        EXPECT_EQ(nulls, QStringList({" ", " - Sem código"}));
        if (counts)
            EXPECT_EQ(column(sql, "vuvudedez").mid(2), QStringList({"", " (3 VUVUDEDEZ)", " (1 SUBCONTA)", ""}));
        else
            EXPECT_EQ(column(sql, "vuvudedez"), QStringList(6, " "));  // no such column
    }
}

// Only lines of the requested tipo_id are returned, the Null code first; a type with no lines
// gives no rows.
TEST_P(TreeStatements, TheLayoutStatementKeepsToItsType) {
    line("A1", "Activo", 1, 0);
    line("A101", QVariant(), 1, 1);
    line("P1", "Passivo", 2, 0);
    line(QVariant(), "Sem código", 1, 0);
    EXPECT_EQ(column(sm::LayoutTreeSql(1), "codigo_descrit"), QStringList({" - Sem código", "A1 - Activo", "A101 - "}));
    EXPECT_EQ(column(sm::LayoutTreeSql(2), "codigo_descrit"), QStringList({"P1 - Passivo"}));
    EXPECT_TRUE(column(sm::LayoutTreeSql(4), "codigo").isEmpty());
}

// A layout tree with its progress bar and label, as a window holds them.
struct LayoutWindow {
    // The window is declared first, so it already exists when the members below are created as its
    // children and later destroy them.
    QWidget window;
    KeyedTree* tree = new KeyedTree(&window);
    QProgressBar* bar = new QProgressBar(&window);
    QLabel* label = new QLabel(&window);
    LayoutWindow() {
        // The pictures are set before any fill, so the picture numbers the tests read come from
        // this set.
        tree->setPictures(sm::LayoutTreePictures());
        // Shown, so that isVisible on the tree, bar and label reflects what the fill did; children
        // of a hidden window never report visible.
        window.show();
    }
    // The three names are the report context; the failure test finds them at the start of the
    // logged report.
    bool fill(int tipo) {
        return sm::FillLayoutTree(tree, bar, label, tipo, {"Brevo Software", "Varnel", "frmTeste"});
    }
    // Packs bold, open state, picture number and whether a tag is set into one text, or "none"
    // when no node has the key.
    QString marks(const char* key) {
        QTreeWidgetItem* n = tree->node(key);
        if (!n) return "none";
        return QStringLiteral("%1%2 picture %3 tag %4")
            .arg(KeyedTree::bold(n) ? "bold " : "", n->isExpanded() ? "expanded" : "closed")
            .arg(KeyedTree::picture(n))
            .arg(KeyedTree::tag(n).isEmpty() ? "none" : "set");
    }
};

// As expected here, lines with children at the first two levels are bold and open, a line with a
// formula is open and gets picture 4, an atribuicao line gets 3, and a root with a formula gets 5.
TEST_P(TreeStatements, LayoutFillMarksTheFirstLevelsBoldAndOpenAndPicturesByType) {
    line("A1", "Activo", 1, 0);
    line("A101", "Não corrente", 1, 0);
    line("A10101", "Activos fixos", 1, 0, "A1010101");
    line("A1010101", "Tangíveis", 1, 1);
    line("A2", "Total", 1, 0, "A1");
    line("A3", "Sozinho", 1, 0);
    LayoutWindow w;
    EXPECT_TRUE(w.fill(1));
    EXPECT_EQ(w.marks("#A1"), "bold expanded picture 1 tag set");
    EXPECT_EQ(w.marks("#A101"), "bold expanded picture 2 tag set");
    EXPECT_EQ(w.marks("#A10101"), "expanded picture 4 tag set");
    EXPECT_EQ(w.marks("#A1010101"), "closed picture 3 tag set");
    EXPECT_EQ(w.marks("#A2"), "closed picture 5 tag set");
    EXPECT_EQ(w.marks("#A3"), "closed picture 1 tag set");  // a root without lines is not marked
    EXPECT_TRUE(w.tree->isVisible());
    EXPECT_FALSE(w.bar->isVisible());
    EXPECT_FALSE(w.label->isVisible());
    // The bar ends at one step per layout row read, here 6.
    EXPECT_EQ(w.bar->value(), 6);
    EXPECT_EQ(w.tree->node("#A1010101")->text(0), "A1010101 - Tangíveis");
    ado::Recordset rs = sm::Module().SqlServer.openRecordset("SELECT ref_id FROM tbZUR_Balanco_Lumet WHERE codigo = 'A101'");
    // A node's long tag holds its row's ref_id, read back from the table to compare.
    EXPECT_EQ(KeyedTree::tagLong(w.tree->node("#A101")), rs.value("ref_id").toInt());
    EXPECT_TRUE(w.tree->selectedItems().isEmpty());
}

// For type 3 no line is bold or open, and roots take the same pictures as other lines: 4 with a
// formula, 3 for atribuicao even with a formula, 2 otherwise.
TEST_P(TreeStatements, LayoutFillOfIncomeLinesDrawsRootsLikeAnyLine) {
    line("C1", "Com fórmula", 3, 0, "C2");
    line("C2", "Atribuível", 3, 1, "C1");
    line("C3", "Simples", 3, 0);
    LayoutWindow w;
    w.fill(3);
    EXPECT_EQ(w.marks("#C1"), "closed picture 4 tag set");
    EXPECT_EQ(w.marks("#C2"), "closed picture 3 tag set");
    EXPECT_EQ(w.marks("#C3"), "closed picture 2 tag set");
}

// Of the eight rows only A1, A10101 (falling back to A1), A3 and the first A301 are placed; the
// repeats, the orphan and A6X, which has no A6 and no "#" root, are left out without any report.
TEST_P(TreeStatements, LayoutFillLeavesOutOrphansAndRepeatsAndGoesOn) {
    line("A1", "Activo", 1, 0);
    line("A10101", "Sem pai", 1, 1);
    line("A3", "Raiz", 1, 0);
    line("A3", "Repetida", 1, 0);
    line("A301", "Filha", 1, 1);
    line("A301", "Repetida", 1, 1);
    line("A5010101", "Órfã", 1, 1);
    line("A6X", "Ímpar", 1, 1);
    LayoutWindow w;
    EXPECT_TRUE(w.fill(1));
    EXPECT_EQ(w.marks("#A10101"), "closed picture 3 tag set");
    EXPECT_EQ(w.tree->node("#A10101")->parent(), w.tree->node("#A1"));
    EXPECT_EQ(w.marks("#A1"), "bold expanded picture 1 tag set");
    EXPECT_EQ(w.tree->node("#A3")->childCount(), 1);
    EXPECT_EQ(w.marks("#A5010101"), "none");
    EXPECT_EQ(w.marks("#A6X"), "none");
    EXPECT_EQ(w.tree->count(), 4);
    // The bar counts rows read, not nodes placed: 8 rows against 4 nodes.
    EXPECT_EQ(w.bar->value(), 8);  // every row counted
    EXPECT_TRUE(reportlog::reports().isEmpty());
}

// A fill with no rows still clears the old node, returns true and leaves the tree shown with the
// bar and label hidden.
TEST_P(TreeStatements, AnEmptyTypeGivesAnEmptyTreeShown) {
    LayoutWindow w;
    w.tree->addRoot("#old", "de antes");
    EXPECT_TRUE(w.fill(2));
    EXPECT_EQ(w.tree->count(), 0);
    EXPECT_TRUE(w.tree->isVisible());
    EXPECT_FALSE(w.bar->isVisible());
    EXPECT_FALSE(w.label->isVisible());
}

// A database without tables makes the statement fail: the fill returns false, clears the old node,
// shows the tree, hides the bar and label, and logs one report naming the context and Fill_Tree.
TEST_P(TreeStatements, AFailedFillShowsTheTreeHidesTheBarAndReports) {
    auto empty = testdb::create(GetParam(), false);  // no tables
    auto& c = sm::Module().SqlServer;
    c.close();
    c.open(empty->program);
    LayoutWindow w;
    w.tree->addRoot("#old", "de antes");
    EXPECT_FALSE(w.fill(1));
    EXPECT_EQ(w.tree->count(), 0);
    EXPECT_TRUE(w.tree->isVisible());
    EXPECT_FALSE(w.bar->isVisible());
    EXPECT_FALSE(w.label->isVisible());
    const QStringList r = reportlog::reports();
    ASSERT_EQ(r.size(), 1);
    EXPECT_TRUE(r[0].startsWith("Brevo Software|Varnel|frmTeste|Fill_Tree|")) << r[0].toStdString();
    c.close();
}

// Runs every TreeStatements test once for each test engine.
INSTANTIATE_ENGINES(TreeStatements);

}  // namespace
