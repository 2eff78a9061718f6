/*
 * Checks FormLayout, which moves and stretches a window's controls by how much the window's size
 * in twips differs from SavedWidth and SavedHeight. Each Rpl_ routine takes order and taxa by
 * reference and resets both to zero. The change is split into taxa shares. An Expand routine grows
 * the control by one share, and with order above 1 shifts it by order minus one shares.
 * Form_Resize runs the routines given at construction and then saves the size it laid out for. The
 * tests fake a resize by shifting the saved size instead of resizing the window.
 */
#include <gtest/gtest.h>

#include <QTest>
#include <QWidget>

#include "Shared_Modules/modLayout.h"
#include "platform/ui/Twips.h"
#include "tests/Shared_Modules/data/ReportLog.h"

using sm::FormLayout;
using ui::TwipsGeometry;

namespace {

// A window of 6000 x 4500 twips with a list filling it and a button in its lower right
// corner, laid out as every resizable window is.
class Layout : public testing::Test {
protected:
    // 400 x 300 pixels is read as 6000 x 4500 twips, 15 twips to a pixel; the pixel sizes in the
    // tests below convert the same way.
    void SetUp() override {
        reportlog::clear();
        window.setObjectName("frmTeste");
        window.resize(400, 300);
        ui::SetTwipsGeometry(list, QRect(0, 0, 3000, 3000));
        ui::SetTwipsGeometry(button, QRect(4000, 3500, 1000, 500));
        // Order and taxa come back as zero, so each call is given them afresh; the _Along routines
        // follow the width change, the _Bottom ones the height change.
        layout = new FormLayout(&window, [this](FormLayout& l) {
            int order = 1, taxa = 1;
            l.Rpl_Expand_Along(list, order, taxa);
            order = 1; taxa = 1;
            l.Rpl_Expand_Bottom(list, order, taxa);
            order = 2; taxa = 1;
            l.Rpl_Move_Along(button, order, taxa);
            order = 2; taxa = 1;
            l.Rpl_Move_Bottom(button, order, taxa);
        }, errors());
    }
    static sm::ErrorContext errors() {
        return sm::ErrorContext{"Brevo Software", "Varnel", QString()};
    }
    void show() {
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    QWidget window;
    QWidget* list = new QWidget(&window);
    QWidget* button = new QWidget(&window);
    FormLayout* layout = nullptr;
};

TEST_F(Layout, WideningSpreadsTheChangeOverTheAnchoredControls) {
    EXPECT_EQ(layout->SavedWidth, 6000);
    EXPECT_EQ(layout->SavedHeight, 4500);
    layout->SavedWidth -= 1000;  // the window is 1000 twips wider than at the last layout
    layout->Form_Resize();
    EXPECT_EQ(TwipsGeometry(list), QRect(0, 0, 4000, 3000));
    EXPECT_EQ(TwipsGeometry(button), QRect(5000, 3500, 1000, 500));
    // The size it laid out for is saved, so the next Form_Resize finds no change.
    EXPECT_EQ(layout->SavedWidth, 6000);
    // A resize event without a change of size moves nothing.
    layout->Form_Resize();
    EXPECT_EQ(TwipsGeometry(list), QRect(0, 0, 4000, 3000));
    EXPECT_EQ(TwipsGeometry(button), QRect(5000, 3500, 1000, 500));
}

TEST_F(Layout, TheWindowsOwnResizeEventsLayItOut) {
    show();
    window.resize(467, 320);  // 1005 twips wider, 300 taller
    EXPECT_TRUE(QTest::qWaitFor([&] { return layout->SavedWidth == 7005; }));
    EXPECT_EQ(TwipsGeometry(list), QRect(0, 0, 4005, 3300));
    EXPECT_EQ(TwipsGeometry(button), QRect(5005, 3800, 1000, 500));
}

TEST_F(Layout, SharesAreRoundedHalfToEven) {
    // Shares are rounded half to even: 1001/2 = 500.5 gives 500, 1003/2 = 501.5 gives 502, and
    // 999/4 = 249.75 gives 250. The list moves by order minus one rounded shares, so order 3 with
    // 250 moves 500. Taxa 0 gives the whole change, and order 0 moves nothing.
    struct Case { int change; int order; int taxa; int grows; int moves; } cases[] = {
        {1001, 1, 2, 500, 0},  {1003, 1, 2, 502, 0},   {1001, 2, 2, 500, 500},
        {-1001, 1, 2, -500, 0}, {-1003, 3, 2, -502, -1004}, {1000, 0, 0, 1000, 0},
        {999, 3, 4, 250, 500}, {0, 2, 1, 0, 0},
    };
    for (const auto& c : cases) {
        // The list and the saved size are set again on each round so the cases don't add up.
        ui::SetTwipsGeometry(list, QRect(3000, 0, 3000, 3000));
        layout->SaveSize();
        layout->SavedWidth -= c.change;
        int order = c.order, taxa = c.taxa;
        layout->Rpl_Expand_Along(list, order, taxa);
        EXPECT_EQ(order, 0);
        EXPECT_EQ(taxa, 0);
        EXPECT_EQ(TwipsGeometry(list).width(), 3000 + c.grows) << c.change << "/" << c.taxa;
        EXPECT_EQ(TwipsGeometry(list).left(), 3000 + c.moves) << c.change << "/" << c.taxa;
    }
}

TEST_F(Layout, ExplicitChangesAndCallsThatAddUp) {
    int order = 2, taxa = 4;
    // An explicit change replaces the window's: 1000 in 4 shares is 250, so order 2 moves the list
    // to 250 and widens it to 3250. The next call adds 1000/2 = 500, giving 3750.
    layout->Rpl_Expand_Along(list, order, taxa, 1000, 0);
    order = 1; taxa = 2;
    layout->Rpl_Expand_Along(list, order, taxa, 1000, 0);
    EXPECT_EQ(TwipsGeometry(list), QRect(250, 0, 3750, 3000));
    // Height routines take the height change; Move with Order 1 moves nothing.
    order = 3; taxa = 2;
    // 600 in 2 shares is 300: order 3 moves the top down 2 x 300 to 4100, and the height grows by
    // 300 to 800.
    layout->Rpl_Expand_Bottom(button, order, taxa, 0, 600);
    EXPECT_EQ(TwipsGeometry(button), QRect(4000, 4100, 1000, 800));
    order = 1; taxa = 1;
    layout->Rpl_Move_Bottom(button, order, taxa, 0, 600);
    // Assignments passed inline still hand the variables themselves to the reference parameters.
    layout->Rpl_Move_Along(button, order = 1, taxa = 1, 600, 0);
    EXPECT_EQ(TwipsGeometry(button), QRect(4000, 4100, 1000, 800));
    order = 2; taxa = 3;
    // 600 in 3 shares is 200, and order 2 moves the button by one share, from 4000 to 4200.
    layout->Rpl_Move_Along(button, order, taxa, 600, 0);
    EXPECT_EQ(TwipsGeometry(button).left(), 4200);
}

TEST_F(Layout, ShrinkingBelowTheLeastSizeSnapsBackAndLaysOutForIt) {
    show();
    // The window snaps back to 4000 x 2000 twips, so the layout runs for changes of -2000 and
    // -2500. That leaves the list 1000 x 500 and puts the button at 2000, 1000.
    window.resize(200, 100);  // 3000 x 1500 twips
    EXPECT_TRUE(QTest::qWaitFor([&] { return layout->SavedWidth == 4000; }));
    EXPECT_EQ(ui::TwipsSize(&window), QSize(4000, 2000));
    EXPECT_EQ(layout->SavedHeight, 2000);
    EXPECT_EQ(TwipsGeometry(list), QRect(0, 0, 1000, 500));
    EXPECT_EQ(TwipsGeometry(button), QRect(2000, 1000, 1000, 500));
}

TEST_F(Layout, MinimisingAndRestoringLeavesTheControlsWhereTheyWere) {
    show();
    const QRect listBefore = TwipsGeometry(list), buttonBefore = TwipsGeometry(button);
    window.showMinimized();
    layout->SavedWidth -= 500;  // whatever size a minimised window reports
    layout->Form_Resize();
    EXPECT_EQ(TwipsGeometry(list), listBefore);
    // With the saved width put back, Form_Resize after the restore finds no change.
    layout->SavedWidth += 500;
    window.showNormal();
    QCoreApplication::processEvents();
    layout->Form_Resize();
    EXPECT_EQ(TwipsGeometry(list), listBefore);
    EXPECT_EQ(TwipsGeometry(button), buttonBefore);
}

TEST_F(Layout, AControlShrunkPastNothingShowsNoneAndGrowsBackToItsPlace) {
    layout->SavedWidth += 3500;  // 3500 twips narrower: the list would be -500 wide
    layout->SavedHeight -= 100;
    layout->Form_Resize();
    EXPECT_EQ(TwipsGeometry(list), QRect(0, 0, -500, 3100));  // kept below zero...
    EXPECT_EQ(list->width(), 0);                                // ...and shown as nothing
    EXPECT_EQ(TwipsGeometry(button), QRect(500, 3600, 1000, 500));
    // The window grown back: the list is where and as large as it was.
    layout->SavedWidth -= 3500;
    layout->SavedHeight += 100;
    layout->Form_Resize();
    EXPECT_EQ(TwipsGeometry(list), QRect(0, 0, 3000, 3000));
    // 3000 twips shown in pixels is 200.
    EXPECT_EQ(list->geometry(), QRect(0, 0, 200, 200));
    EXPECT_EQ(TwipsGeometry(button), QRect(4000, 3500, 1000, 500));
    EXPECT_TRUE(reportlog::reports().isEmpty()) << reportlog::reports().join("\n").toStdString();

    // A missing control is still reported, and the next one still laid out.
    int order = 1, taxa = 1;
    layout->Rpl_Move_Bottom(nullptr, order, taxa);
    EXPECT_EQ(order, 0);
    const QStringList r = reportlog::reports();
    ASSERT_EQ(r.size(), 1) << r.join("\n").toStdString();
    // The report starts with the fixture's two context names, the window's object name and the
    // routine's name. Order was reset even though the control was missing.
    EXPECT_TRUE(r[0].startsWith("Brevo Software|Varnel|frmTeste|Rpl_Move_Bottom|Error Number = 91"));
}

}  // namespace
