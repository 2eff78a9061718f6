// Windows on the screen: the place that keeps a window's whole frame inside the screen's
// available area, and, with the placement installed, every window shown kept there and
// brought to the front with the focus.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QScreen>
#include <QTest>
#include <QWindow>
#include <memory>

#include "platform/ui/WindowPlacement.h"

namespace {

// The frame of the window manager the program is tried with: a 20-pixel title bar, a
// 1-pixel border and a 5-pixel bottom edge.
const QMargins kFrame(1, 20, 1, 5);
const QRect kScreen(0, 0, 1280, 1024);

TEST(FitFrame, TheWholeFrameLiesInsideTheAvailableArea) {
    const struct Case {
        const char* what;
        QRect wanted;  // the frame's top-left and the window's own size
        QMargins frame;
        QRect area;
        QSize least;
        QRect expected;
    } cases[] = {
        {"a window that fits stays", {100, 100, 400, 300}, kFrame, kScreen, {}, {100, 100, 400, 300}},
        {"near the bottom edge: up by what its frame hangs over", {0, 619, 781, 420}, kFrame, kScreen, {},
         {0, 579, 781, 420}},
        {"near the right edge: left by what its frame hangs over", {1000, 100, 400, 300}, kFrame, kScreen, {},
         {878, 100, 400, 300}},
        {"as large as the screen: smaller by its frame", {0, 0, 1280, 1024}, kFrame, kScreen, {},
         {0, 0, 1278, 999}},
        {"wider than the screen: narrower and at its left edge", {50, 100, 1280, 420}, kFrame, kScreen, {},
         {0, 100, 1278, 420}},
        {"above and left of the area: in", {-50, -10, 400, 300}, kFrame, kScreen, {}, {0, 0, 400, 300}},
        {"a panel above the area: below it", {10, 0, 400, 300}, kFrame, {0, 30, 1280, 994}, {}, {10, 30, 400, 300}},
        {"an area on a second screen", {1200, 900, 400, 300}, kFrame, {1280, 0, 1024, 768}, {},
         {1280, 443, 400, 300}},
        {"a window that cannot be made smaller keeps its title bar in the area", {500, 500, 1400, 1100}, kFrame,
         kScreen, {1400, 1100}, {0, 0, 1400, 1100}},
        {"smaller, down to its least size", {0, 0, 1400, 600}, kFrame, kScreen, {1300, 0}, {0, 0, 1300, 600}},
        {"a window without a frame goes to the very edge", {1000, 900, 400, 300}, QMargins(), kScreen, {},
         {880, 724, 400, 300}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QRect fit = ui::FitFrame(c.wanted, c.frame, c.area, c.least);
        EXPECT_EQ(fit, c.expected);
        // Whatever could be made to fit lies inside.
        const QRect frame = QRect(fit.topLeft(), fit.size().grownBy(c.frame));
        if (frame.width() <= c.area.width()) {
            EXPECT_GE(frame.left(), c.area.left());
            EXPECT_LE(frame.right(), c.area.right());
        }
        if (frame.height() <= c.area.height()) {
            EXPECT_GE(frame.top(), c.area.top());
            EXPECT_LE(frame.bottom(), c.area.bottom());
        }
    }
}

class Placement : public testing::Test {
protected:
    static void SetUpTestSuite() { ui::InstallWindowPlacement(); }

    static std::unique_ptr<QWidget> window(const char* title, Qt::WindowFlags flags = Qt::Window) {
        auto w = std::make_unique<QWidget>(nullptr, flags);
        w->setWindowTitle(QLatin1String(title));
        return w;
    }
    // Shown and appeared.
    static void show(QWidget* w) {
        w->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
        QApplication::processEvents();
    }
    static QRect area() { return QGuiApplication::primaryScreen()->availableGeometry(); }
    static QRect frameOf(const QWidget* w) {
        return QRect(w->pos(), w->size().grownBy(ui::FrameMargins(w)));
    }
};

TEST_F(Placement, EveryWindowShownLiesWithItsFrameOnTheScreen) {
    const QRect screen = area();
    const struct Case {
        const char* what;
        bool placed;  // the program gave it a place
        QPoint at;
        QSize size;
        Qt::WindowFlags flags;
    } cases[] = {
        {"placed near the bottom right corner", true, screen.bottomRight() - QPoint(100, 50), {300, 200}, Qt::Window},
        {"larger than the screen", true, screen.topLeft(), screen.size() + QSize(200, 100), Qt::Window},
        {"larger than the screen, placed by nobody", false, {}, screen.size() + QSize(50, 50), Qt::Window},
        {"a dialog placed past the right edge", true, {screen.right() + 40, 10}, {200, 100}, Qt::Dialog},
        {"a helper without a frame", true, screen.bottomRight(), {200, 80},
         Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto w = window(c.what, c.flags);
        w->resize(c.size);
        if (c.placed) w->move(c.at);
        show(w.get());
        EXPECT_TRUE(screen.contains(frameOf(w.get()))) << frameOf(w.get()).x() << "," << frameOf(w.get()).y() << " "
                                                        << frameOf(w.get()).width() << "x"
                                                        << frameOf(w.get()).height();
    }
    // A window with a frame is placed by its frame, not by its own area.
    auto framed = window("framed");
    framed->resize(200, 100);
    show(framed.get());
    EXPECT_FALSE(ui::FrameMargins(framed.get()).isNull());
}

// Another window taking the activation back just as a new one is activated, before the new
// one has appeared: what a window manager's focus fallback does when the window that
// opened the new one hides, and what a window that raises itself on activation then does.
class Snatcher : public QObject {
public:
    Snatcher(QWidget* from, QWidget* to) : to_(to) { from->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::WindowActivate && !done_) {
            done_ = true;
            to_->activateWindow();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QWidget* to_;
    bool done_ = false;
};

TEST_F(Placement, AWindowShownComesToTheFrontWithTheFocusButNeverOverABox) {
    auto entry = window("entry");
    show(entry.get());

    // The next window of the user's work ends in front with the focus.
    auto next = window("next");
    Snatcher back(next.get(), entry.get());
    show(next.get());
    EXPECT_EQ(QApplication::activeWindow(), next.get());

    // A helper that shows without the focus leaves it where it is.
    auto notice = window("notice", Qt::Tool | Qt::FramelessWindowHint);
    notice->setAttribute(Qt::WA_ShowWithoutActivating);
    Snatcher stay(notice.get(), next.get());
    show(notice.get());
    EXPECT_EQ(QApplication::activeWindow(), next.get());

    // A box waiting for an answer keeps the front.
    QDialog box(next.get());
    box.setWindowTitle(QStringLiteral("box"));
    box.setModal(true);
    show(&box);
    ASSERT_EQ(QApplication::activeModalWidget(), &box);
    ui::BringToFront(entry.get());
    QApplication::processEvents();
    EXPECT_EQ(QApplication::activeWindow(), &box);
    box.close();
    ui::BringToFront(entry.get());
    QApplication::processEvents();
    EXPECT_EQ(QApplication::activeWindow(), entry.get());
}

TEST(TitleWidth, TheTitleWholeAndTheBarsButtons) {
    QWidget w;
    w.setWindowTitle(QString::fromUtf8("Alteração de Documento de Sistema"));
    QFont bold = w.font();
    bold.setBold(true);
    const int text = QFontMetrics(bold).horizontalAdvance(w.windowTitle());
    EXPECT_GT(ui::TitleWidth(&w), text + 60);
    w.setWindowTitle(QStringLiteral("A"));
    EXPECT_LT(ui::TitleWidth(&w), text);
}

}  // namespace
