// The chart browser: Show and the window's life, the code tree, the account pane and the
// popup commands.
#include <QCheckBox>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include "chart/General.h"
#include "platform/com/Com.h"
#include "platform/ui/Twips.h"
#include "tests/chart/ChartFixture.h"
#include "tests/support/LayoutRoundTrip.h"

using chart::frmMain;
using sm::KeyedTree;

namespace {
using namespace chartfix;

// Inherits the chart fixture: a logged-in session, emptied tables and a manual clock for the
// window's timers.
class Browser : public ChartTest {};

// Without the library's login, Show creates no browser and logs nothing.
TEST_P(Browser, ShowDoesNothingBeforeTheLibrarysLogin) {
    sm::Module().LoggedIn = false;
    chart::General g;
    g.Show();
    EXPECT_EQ(g.Browser(), nullptr);
    EXPECT_TRUE(reportlog::reports().isEmpty());
}

// A second Show reuses the same window, so only one visible frmMain exists; the tree stays hidden
// and empty until the first clock tick fills it, then the pane shows the lowest code.
TEST_P(Browser, ShowOpensOneMaximisedWindowAndTheTreeAfterTheFirstTick) {
    account("1", "Meios financeiros líquidos");
    chart::General g;
    g.Show();
    frmMain* w = g.Browser();
    ASSERT_NE(w, nullptr);
    g.Show();
    EXPECT_EQ(g.Browser(), w);
    int shown = 0;
    for (QWidget* t : QApplication::topLevelWidgets()) shown += t->objectName() == "frmMain" && t->isVisible();
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(w->windowTitle(), "Plano de Contas (Estrutura Contabilística)");
    EXPECT_TRUE(w->isMaximized());
    EXPECT_FALSE(w->TreeView1->isVisible());
    EXPECT_EQ(w->TreeView1->count(), 0);
    clock.advance(1);
    EXPECT_TRUE(w->TreeView1->isVisible());
    EXPECT_EQ(w->TreeView1->count(), 1);
    EXPECT_FALSE(w->ProgressBar1->isVisible());
    EXPECT_FALSE(w->ProgressBar1_Label->isVisible());
    EXPECT_EQ(w->FXCodigo->text(), "1");
    w->showNormal();
    // The screen size in twips, to compare against the restored size.
    const QSize screen = QGuiApplication::primaryScreen()->size() * ui::TwipsPerPixel;
    // Restored, the window sits 1500 twips from the screen's top-left corner, with 3000 twips less
    // than the screen each way, so the margin is the same on every side; QTRY waits because
    // showNormal takes effect through the window system.
    QTRY_COMPARE(ui::TwipsGeometry(w).topLeft(), QPoint(1500, 1500));
    EXPECT_EQ(ui::TwipsSize(w), screen - QSize(3000, 3000));
}

// A change of 1000 by 600 twips is split between tree and pane: the tree widens by 500 and grows
// the full 600 in height, the pane moves and widens by 500, the close button follows the corner,
// and the top band takes the whole width change.
TEST_P(Browser, TheTreeHasHalfTheWidthChangeAndThePaneTheOtherHalf) {
    frmMain* w = openBrowser();
    w->showNormal();
    QTRY_VERIFY(!w->isMaximized());
    auto g = [](QWidget* c) { return ui::TwipsGeometry(c); };
    const QRect tree = g(w->TreeView1), pane = g(w->Frame3), close = g(w->Command1), box = g(w->FXVisualizar),
                descrit = g(w->FXDescrit), band = g(w->Frame1);
    ui::SetTwipsSize(w, ui::TwipsSize(w) + QSize(1000, 600));
    QTRY_COMPARE(g(w->TreeView1).width(), tree.width() + 500);
    EXPECT_EQ(g(w->TreeView1).height(), tree.height() + 600);
    EXPECT_EQ(g(w->Frame3).left(), pane.left() + 500);
    EXPECT_EQ(g(w->Frame3).width(), pane.width() + 500);
    EXPECT_EQ(g(w->Command1).topLeft(), close.topLeft() + QPoint(1000, 600));
    EXPECT_EQ(g(w->FXVisualizar).top(), box.top() + 600);
    EXPECT_EQ(g(w->FXDescrit).width(), descrit.width() + 500);
    EXPECT_EQ(g(w->Frame1).width(), band.width() + 1000);
    // Asked for 3000 by 1000, the window stops at its least size of 4000 by 2000.
    ui::SetTwipsSize(w, QSize(3000, 1000));
    QTRY_COMPARE(ui::TwipsSize(w), QSize(4000, 2000));
}

TEST_P(Browser, ShrunkToItsLeastSizeAndGrownBackEveryControlIsWhereItWas) {
    account("1", "Meios financeiros líquidos");
    frmMain* w = openBrowser();
    w->showNormal();
    QTRY_VERIFY(!w->isMaximized());
    testenv::expectLayoutRoundTrip(w);
}

// Command1 hides and unloads the window; the next Show reuses the object maximised, with both
// boxes cleared, and the next tick rebuilds the tree with the account added meanwhile.
TEST_P(Browser, ClosingAndShowingAgainRebuildsTheTreeWithBothBoxesClear) {
    account("1", "Meios");
    chart::General g;
    g.Show();
    clock.advance(1);
    frmMain* w = g.Browser();
    w->FXVuvudedez->click();
    w->FXVisualizar->click();
    w->Command1->click();
    EXPECT_FALSE(w->isVisible());
    EXPECT_FALSE(w->IsLoaded());
    account("2", "Terceiros");
    g.Show();
    EXPECT_EQ(g.Browser(), w);
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(w->isMaximized());
    EXPECT_FALSE(w->FXVuvudedez->isChecked());
    EXPECT_FALSE(w->FXVisualizar->isChecked());
    clock.advance(1);
    EXPECT_EQ(shape(w->TreeView1), QStringList({"#1", "#2"}));
    EXPECT_EQ(w->TreeView1->node("#1")->text(0), "1 - Meios");
}

struct Acc {
    QVariant code;
    QVariant atribuicao;
};
// One chart: accounts in insert order, the expected shape, the keys that are bold or open, the
// picture of each node, and the row count the tooltip reports.
struct FillCase {
    const char* name;
    std::vector<Acc> accounts;
    QStringList shape;     // in the order added
    QStringList bold;      // keys
    QStringList expanded;  // keys
    QStringList pictures;  // "key=n"
    int rows;
};

// The cases show classes (codes of one character or empty) drawn bold with picture 1, other codes
// with picture 3 when atribuicao is 1 and 2 otherwise, and a Null code drawn by its flag.
TEST_P(Browser, TheTreeOfEachChart) {
    const QVariant null;
    const FillCase cases[] = {
        {"classes and levels",
         {{"1", 0}, {"11", 0}, {"111", 1}, {"12", null}, {"2", 1}},
         {"#1", "#11<#1", "#111<#11", "#12<#1", "#2"},
         {"#1", "#2"},
         {"#1"},
         {"#1=1", "#11=2", "#111=3", "#12=2", "#2=1"},
         5},
        {"1234 without 123 under 12", {{"1", 0}, {"12", 0}, {"1234", 1}}, {"#1", "#12<#1", "#1234<#12"}, {"#1"},
         {"#1"}, {"#1=1", "#12=2", "#1234=3"}, 3},
        {"1234 without 123 and 12 left out",
         {{"1", 0}, {"1234", 0}, {"2", 0}},
         {"#1", "#2"},
         {"#1", "#2"},
         {},
         {"#1=1", "#2=1"},
         3},
        {"123 without 12 under its class, which opens", {{"1", 0}, {"123", 0}}, {"#1", "#123<#1"}, {"#1"}, {"#1"},
         {"#1=1", "#123=2"}, 2},
        {"repeated codes left out",
         {{"1", 0}, {"11", 0}, {"11", 0}, {"1", 0}},
         {"#1", "#11<#1"},
         {"#1"},
         {"#1"},
         {"#1=1", "#11=2"},
         4},
        {"a Null code is a root drawn by its flag; an empty one after it is left out",
         {{null, 1}, {"", 0}, {"12", 0}},
         {"#", "#12<#"},
         {"#"},
         {},
         {"#=3", "#12=2"},
         3},
        {"an empty code is a class", {{"", 1}}, {"#"}, {"#"}, {}, {"#=1"}, 1},
    };
    for (const FillCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The accounts of one case must not leak into the next.
        db().execute("DELETE FROM tbZUR_Contas");
        int n = 0;
        for (const Acc& a : c.accounts) account(a.code, QStringLiteral("Conta %1").arg(++n), a.atribuicao);
        frmMain* w = openBrowser();
        KeyedTree* t = w->TreeView1;
        EXPECT_EQ(shape(t), c.shape);
        QStringList bold, expanded, pictures;
        for (int i = 1; i <= t->count(); ++i) {
            QTreeWidgetItem* node = t->nodeAt(i);
            const QString key = KeyedTree::key(node);
            if (KeyedTree::bold(node)) bold << key;
            if (node->isExpanded()) expanded << key;
            pictures << key + "=" + QString::number(KeyedTree::picture(node));
            // Every node carries its account's conta_id, which is positive.
            EXPECT_GT(KeyedTree::tagLong(node), 0) << key.toStdString();
        }
        EXPECT_EQ(bold, c.bold);
        EXPECT_EQ(expanded, c.expanded);
        EXPECT_EQ(pictures, c.pictures);
        // The tooltip counts every row read, including left-out ones, so the third case reports 3
        // with two nodes.
        EXPECT_EQ(t->toolTip(), QStringLiteral("Total Records: %1\n\rTotal Listed: %1").arg(c.rows));
        // The pane shows the first node's account.
        EXPECT_EQ(w->FXDescrit->text(), t->firstNode()->text(0).section(" - ", 1));
        EXPECT_TRUE(t->selectedItems().isEmpty());
        EXPECT_TRUE(reportlog::reports().isEmpty()) << reportlog::reports().join('\n').toStdString();
        // The window is deleted so the next case opens a fresh one.
        delete w;
    }
}

// As expected here, the first box appends sub-account counts, the second appends " => " and the
// statement links after any count, and clearing the first drops the counts but keeps the links.
TEST_P(Browser, TheBoxesAddSubAccountCountsAndStatementLinks) {
    const int clientes = account("2111", "Clientes", 1, "A10202", "P10304");
    const int outros = account("2112", "Outros", 1, "A10203");
    account("22", "Fornecedores");
    account("23", QVariant(), 1, QVariant(), "P105");
    account("2", "Terceiros");
    account("21", "Clientes e outros");
    account("211", "Clientes c/c");
    subAccounts(clientes, 1);
    subAccounts(outros, 3);
    frmMain* w = openBrowser();
    // The texts of four accounts, or "none" for an account without a node.
    auto texts = [&] {
        QStringList out;
        for (const char* c : {"2111", "2112", "22", "23"}) out << (node(w, c) ? node(w, c)->text(0) : "none");
        return out;
    };
    EXPECT_EQ(texts(), QStringList({"2111 - Clientes", "2112 - Outros", "22 - Fornecedores", "23 - "}));
    w->FXVuvudedez->click();
    EXPECT_EQ(texts(), QStringList({"2111 - Clientes (1 SUBCONTA)", "2112 - Outros (3 VUVUDEDEZ)", "22 - Fornecedores",
                                    "23 - "}));
    w->FXVisualizar->click();
    EXPECT_EQ(texts(), QStringList({"2111 - Clientes (1 SUBCONTA) => A10202, P10304",
                                    "2112 - Outros (3 VUVUDEDEZ) => A10203", "22 - Fornecedores", "23 -  => P105"}));
    w->FXVuvudedez->click();
    EXPECT_EQ(texts(), QStringList({"2111 - Clientes => A10202, P10304", "2112 - Outros => A10203",
                                    "22 - Fornecedores", "23 -  => P105"}));
    // Each refill puts the pane back on the lowest code.
    EXPECT_EQ(w->FXCodigo->text(), "2");  // each fill shows the lowest code
}

// The pane shows each statement link as the matching layout line's code and description, or
// nothing when no line has that code; the box is ticked for any non-zero atribuicao and unticked
// for 0 or Null.
TEST_P(Browser, ThePaneShowsTheStatementLinesAsCodeAndDescription) {
    line("A101", QVariant(), 1, 1);
    line("A10202", "Clientes", 1, 1);
    line("P105", QVariant(), 2, 1);
    line("P10304", "Outras contas a pagar", 2, 1);
    struct Case {
        QVariant activo, passivo, atribuicao, apuramento;
        const char* shownActivo;
        const char* shownPassivo;
        bool ticked;
    } cases[] = {
        {"A10202", "P10304", 1, "8111", "A10202 - Clientes", "P10304 - Outras contas a pagar", true},
        {"A101", QVariant(), 1, QVariant(), "A101 - ", "", true},
        {QVariant(), "P105", 0, QVariant(), "", "P105 - ", false},
        {"A999", "P999", QVariant(), QVariant(), "", "", false},
        {QVariant(), QVariant(), 5, "81 1", "", "", true},
    };
    frmMain* w = openBrowser();
    for (const Case& c : cases) {
        // Each case adds a new account with the same code, so the pane must follow the id passed
        // to ShowConta.
        const int id = account("2111", "Clientes", c.atribuicao, c.activo, c.passivo, c.apuramento);
        w->ShowConta(id);
        SCOPED_TRACE(c.shownActivo);
        EXPECT_EQ(w->FXCodigo->text(), "2111");
        EXPECT_EQ(w->FXDescrit->text(), "Clientes");
        EXPECT_EQ(w->FXConta_Activo->text(), c.shownActivo);
        EXPECT_EQ(w->FXConta_Passivo->text(), c.shownPassivo);
        EXPECT_EQ(w->FXApuramento->text(), c.apuramento.toString());
        EXPECT_EQ(w->FXAtribuicao->isChecked(), c.ticked);
        // Clicking the box three times never changes it: it only reflects the stored value.
        for (int i = 0; i < 3; ++i) {
            w->FXAtribuicao->click();
            EXPECT_EQ(w->FXAtribuicao->isChecked(), c.ticked);
        }
    }
    // An id with no row clears every field and the box, and the code stays read-only.
    w->ShowConta(987654);  // gone
    for (QLineEdit* e : {w->FXCodigo, w->FXDescrit, w->FXConta_Activo, w->FXConta_Passivo, w->FXApuramento})
        EXPECT_TRUE(e->text().isEmpty());
    EXPECT_FALSE(w->FXAtribuicao->isChecked());
    EXPECT_TRUE(w->FXCodigo->isReadOnly());
}

// A node click records the account id at once but fills the pane only on the next tick; a node
// without a tag sets the id to 0, and that tick leaves the pane as it was.
TEST_P(Browser, ANodeClickFillsThePaneOnTheNextTickAndANodeWithoutAnIdChangesNothing) {
    account("1", "Meios");
    const int caixa = account("11", "Caixa");
    frmMain* w = openBrowser();
    w->TreeView1_NodeClick(node(w, "11"));
    EXPECT_EQ(w->CurrentConta_ID(), caixa);
    EXPECT_EQ(w->FXCodigo->text(), "1");  // not inside the click
    clock.advance(1);
    EXPECT_EQ(w->FXCodigo->text(), "11");
    KeyedTree::setTag(node(w, "1"), QString());
    w->TreeView1_NodeClick(node(w, "1"));
    EXPECT_EQ(w->CurrentConta_ID(), 0);
    clock.advance(1);
    EXPECT_EQ(w->FXCodigo->text(), "11");
}

// A real mouse click takes the same path and also leaves the node selected.
TEST_P(Browser, AClickOnANodeWithTheMouseShowsItsAccount) {
    account("1", "Meios");
    account("11", "Caixa");
    frmMain* w = openBrowser();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    KeyedTree* t = w->TreeView1;
    QTest::mouseClick(t->viewport(), Qt::LeftButton, {}, t->visualItemRect(node(w, "11")).center());
    clock.advance(1);
    EXPECT_EQ(w->FXDescrit->text(), "Caixa");
    EXPECT_EQ(t->selectedNode(), node(w, "11"));
}

// A right release enables the four account items only after a node click; that click counts for a
// single right release, and a left release in between cancels it.
TEST_P(Browser, ThePopupsAccountItemsFollowTheLastNodeClick) {
    account("1", "Meios");
    frmMain* w = openBrowser();
    auto enabled = [w] {
        return QString("%1%2%3%4 %5%6 %7")
            .arg(w->mnAbrir->isEnabled())
            .arg(w->mnNovo->isEnabled())
            .arg(w->mnRemover->isEnabled())
            .arg(w->mnVuvudedez->isEnabled())
            .arg(w->mnSaldos->isEnabled())
            .arg(w->mnExtrato->isEnabled())
            .arg(w->mnSair->isEnabled());
    };
    const QString on = "1111 00 1", off = "0000 00 1";
    struct Step {
        const char* events;  // n node click, r right release, l left release
        const char* after;   // enabled state at each right release, in order
    } steps[] = {{"r", "off"}, {"nr", "on"}, {"nrr", "on off"}, {"nlr", "off"}, {"lnr", "on"}, {"nrnr", "on on"}};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.events);
        // A left release first clears any node click left by the previous step.
        w->TreeView1_MouseUp(Qt::LeftButton);  // a clean mark
        QStringList states;
        for (const char* e = s.events; *e; ++e) {
            if (*e == 'n') w->TreeView1_NodeClick(node(w, "1"));
            if (*e == 'l') w->TreeView1_MouseUp(Qt::LeftButton);
            if (*e == 'r') {
                w->TreeView1_MouseUp(Qt::RightButton);
                // Any pattern other than the two known ones is kept as it is, so a failure shows
                // what was enabled.
                states << (enabled() == on ? "on" : enabled() == off ? "off" : enabled());
                EXPECT_TRUE(w->mnMenu->isVisible());
                w->mnMenu->close();
            }
        }
        EXPECT_EQ(states.join(' '), s.after);
        // Every step ends with a right release, which leaves no node click pending.
        EXPECT_FALSE(w->NodeClicked());
    }
}

// With real mouse events, a click then a right-click enables the account items, and a second
// right-click on its own disables them.
TEST_P(Browser, AClickThenARightClickOnTheTreeOffersTheAccountItems) {
    account("1", "Meios");
    frmMain* w = openBrowser();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    KeyedTree* t = w->TreeView1;
    const QPoint at = t->visualItemRect(node(w, "1")).center();
    QTest::mouseClick(t->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseClick(t->viewport(), Qt::RightButton, {}, at);
    EXPECT_TRUE(w->mnMenu->isVisible());
    EXPECT_TRUE(w->mnNovo->isEnabled());
    w->mnMenu->close();
    QTest::mouseClick(t->viewport(), Qt::RightButton, {}, at);
    EXPECT_FALSE(w->mnNovo->isEnabled());
    w->mnMenu->close();
}

TEST_P(Browser, SairClosesTheBrowser) {
    frmMain* w = openBrowser();
    w->mnSair->trigger();
    EXPECT_FALSE(w->isVisible());
    EXPECT_FALSE(w->IsLoaded());
}

// The search component as the browser sees it: every call recorded.
class RecordingSearch : public QObject {
    Q_OBJECT
public:
    // A function-local static, so the recorded calls outlive each search object the browser
    // creates; tests clear it themselves.
    static QStringList& calls() {
        static QStringList c;
        return c;
    }
    Q_INVOKABLE bool Login(const QString& User, const QString& Password) {
        calls() << "Login(" + User + "," + Password + ")";
        return false;  // not looked at
    }
    // Records the eleven arguments joined by "|", showing a4 as "missing" when it was not passed
    // and the caller only as present or absent.
    Q_INVOKABLE QVariant Pesquisar(const QVariant& a1, const QVariant& a2, const QVariant& a3, const QVariant& a4,
                                   const QVariant& a5, const QVariant& a6, const QVariant& a7, QObject* caller,
                                   const QVariant& a9, const QVariant& a10, const QVariant& a11) {
        QStringList args;
        for (const QVariant& v : {a1, a2, a3}) args << v.toString();
        args << (com::isMissing(a4) ? "missing" : a4.toString());
        for (const QVariant& v : {a5, a6, a7}) args << v.toString();
        args << (caller ? "caller" : "none");
        for (const QVariant& v : {a9, a10, a11}) args << v.toString();
        calls() << "Pesquisar(" + args.join('|') + ")";
        return {};
    }
};

// Registering the class name makes the browser's search object a RecordingSearch; the browser logs
// in with the session's user and password, then searches with a filter on the clicked account's
// conta_id.
TEST_P(Browser, VerVuvudedezListsTheClickedAccountsSubAccountsWithTheKeptLogin) {
    com::registerClass("Brevo_Search.General", "-", [] { return new RecordingSearch; });
    RecordingSearch::calls().clear();
    // The account is inserted with a fixed conta_id of 57, so the expected filter text is known.
    db().execute("INSERT INTO tbZUR_Contas (conta_id, codigo, descrit, atribuicao, tipo_id) VALUES (57, '2', 'Terceiros', 0, 0)");
    frmMain* w = openBrowser();
    w->TreeView1_NodeClick(node(w, "2"));
    w->mnVuvudedez_Click();
    EXPECT_EQ(RecordingSearch::calls(),
              QStringList({"Login(ana,#sEnHa#)",
                           "Pesquisar(ZUR_VUVUDEDEZ|true|ZUR_VuvUdedez.General|missing| (conta_id = 57) |false|true|"
                           "none|0|0|0)"}));
    const com::Object first = w->SearchObject();
    ASSERT_TRUE(first);
    w->mnVuvudedez_Click();
    // Each click creates a new search object; the cursor is back to the arrow afterwards.
    EXPECT_NE(w->SearchObject(), first);  // the next one replaces it
    EXPECT_EQ(w->cursor().shape(), Qt::ArrowCursor);
    w->close();
    // Closing the window does not release the search object.
    EXPECT_TRUE(w->SearchObject());  // closing keeps it
}

// Runs every Browser test once for each test engine.
INSTANTIATE_ENGINES(Browser);

}  // namespace

#include "BrowserTest.moc"
