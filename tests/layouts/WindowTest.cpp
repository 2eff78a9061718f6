// The editor's class and its layout window: showing, the first fill, closing, resizing.
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>

#include "layouts/General.h"
#include "platform/ui/Timer.h"
#include "platform/ui/Twips.h"

#include "tests/layouts/LayoutFixture.h"

namespace layoutfix {
namespace {

using LAYOUTS_NS::General;

class WindowTest : public LayoutTest {
protected:
    // A manual clock: timers fire only on advance(), so the test decides when the window's fill
    // timer runs.
    ui::ManualClock clock;
};

// With LoggedIn false, Show creates no window and reports nothing.
TEST_P(WindowTest, NothingBeforeALogin) {
    sm::Module().LoggedIn = false;
    General g;
    g.Show();
    EXPECT_EQ(g.Window(), nullptr);
    EXPECT_TRUE(windows("frmMain").isEmpty());
    EXPECT_TRUE(reportlog::reports().isEmpty());
}

// The window is inset 1500 twips on each side of the primary screen, hence 3000 off each
// dimension.
TEST_P(WindowTest, ShowOpensTheBuildsWindowAndFillsItOnceDrawn) {
    const Expected& e = expected();
    line(code1("1"), "Raiz", e.type1);
    line(code2("1"), "Outra", e.type2);
    General g;
    g.Show();
    frmMain* w = g.Window();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->windowTitle(), e.caption);
    EXPECT_EQ(w->Label6->text(), e.header);
    EXPECT_EQ(w->Label1->text(), e.tree1);
    EXPECT_EQ(w->Label2->text(), e.tree2);
    const QSize screen = QGuiApplication::primaryScreen()->size() * ui::TwipsPerPixel;
    EXPECT_EQ(ui::TwipsGeometry(w), QRect(1500, 1500, screen.width() - 3000, screen.height() - 3000));
    // Drawn first, empty; the timer fills both trees.
    EXPECT_FALSE(w->TreeView1->isVisible());
    EXPECT_EQ(w->TreeView2->count(), 0);
    // One clock step fires Timer1, which fills both trees, shows the first and stops itself.
    clock.advance(1);
    EXPECT_TRUE(w->TreeView1->isVisible());
    EXPECT_NE(node(w, 1, code1("1")), nullptr);
    EXPECT_NE(node(w, 2, code2("1")), nullptr);
    EXPECT_FALSE(w->Timer1->isActive());

    // Shown again while open: the same window, not read again.
    line(code1("2"), "Nova", e.type1);
    // Advancing ten steps would run any new fill timer, yet "2" stays missing, so the second Show
    // neither reloads the window nor rereads the rows.
    g.Show();
    clock.advance(10);
    EXPECT_EQ(g.Window(), w);
    EXPECT_EQ(node(w, 1, code1("2")), nullptr);

    // Closed and shown again: loaded and read afresh.
    w->Command1->click();
    settle();
    EXPECT_EQ(g.Window(), nullptr);
    g.Show();
    ASSERT_NE(g.Window(), nullptr);
    clock.advance(1);
    EXPECT_NE(node(g.Window(), 1, code1("2")), nullptr);
    EXPECT_TRUE(reportlog::reports().isEmpty());
}

TEST_P(WindowTest, ResizeSharesTheWidthBetweenTheTreesAndKeepsAMinimum) {
    frmMain* w = openWindow();
    const auto twips = [](QWidget* c) { return ui::TwipsGeometry(c); };
    const QRect t1 = twips(w->TreeView1), t2 = twips(w->TreeView2), b2 = twips(w->TreeView2_Border);
    const QRect l2 = twips(w->Label2), c1 = twips(w->Command1), p1 = twips(w->ProgressBar1);
    const QSize before = ui::TwipsSize(w);
    // Growing by 45×30 twips: each tree gets half the extra width rounded down (22). The second
    // tree and Label2 shift right by 22, and the trees take the full 30 of height.
    ui::SetTwipsSize(w, before + QSize(45, 30));
    settle();
    EXPECT_EQ(twips(w->TreeView1), t1.adjusted(0, 0, 22, 30));
    EXPECT_EQ(twips(w->TreeView2), t2.adjusted(22, 0, 44, 30));
    EXPECT_EQ(twips(w->TreeView2_Border), b2.adjusted(22, 0, 44, 30));
    EXPECT_EQ(twips(w->Label2), l2.translated(22, 0));
    // Command1 follows the bottom-right corner and the progress bar the bottom edge.
    EXPECT_EQ(twips(w->Command1), c1.translated(45, 30));
    EXPECT_EQ(twips(w->ProgressBar1), p1.translated(0, 30));

    // A size below the minimum is raised to 4000×2000 twips, compared in pixels.
    ui::SetTwipsSize(w, QSize(3000, 1500));
    settle();
    EXPECT_EQ(w->size(), QSize(ui::ToPixels(4000), ui::ToPixels(2000)));
}

INSTANTIATE_ENGINES(WindowTest);

}  // namespace
}  // namespace layoutfix
