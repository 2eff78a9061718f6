// The picker skeleton driven through a small picker of its own: placement at load,
// layout on resize, the choice, the buttons, the close request and the modal show.
#include <gtest/gtest.h>

#include <QCloseEvent>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include "Shared_Modules/frmFind.h"
#include "Shared_Modules/modKeyedTree.h"
#include "platform/ui/Timer.h"
#include "platform/ui/Twips.h"
#include "tests/support/LayoutRoundTrip.h"

using sm::KeyedTree;

namespace {

// A picker whose fill and exit steps log what they do, so tests can check the order of steps and
// the chosen tag.
class Picker : public sm::frmFind {
public:
    explicit Picker(QStringList* log)
        : frmFind(sm::ErrorContext{"Brevo Software", "Varnel", "frmFindTeste"}), log_(log) {}

    bool HideOnClose = false;

    void DoOpen() override {
        show();
        Fill_Tree();
    }
    // Two nodes: root #1 tagged "7" with child #11 tagged "8". The choice the tests read is the
    // tag of the chosen node as a number.
    void Fill_Tree() override {
        *log_ << "Fill_Tree";
        TreeView1->clear();
        KeyedTree::setTag(TreeView1->addRoot("#1", "1 - Meios"), "7");
        KeyedTree::setTag(TreeView1->addChild("#1", "#11", "11 - Caixa"), "8");
        TreeView1->expandAll();
        TreeView1->show();
    }
    // Logs the choice before hiding and unloading. The tests see the unload as the QPointer
    // turning null.
    void DoSair() override {
        *log_ << QStringLiteral("DoSair %1").arg(ChosenId());
        hide();
        Unload();
    }

protected:
    // Leaving the event accepted lets the close go on. With HideOnClose it is refused and the
    // window only hides, so the picker stays loaded.
    void closeEvent(QCloseEvent* e) override {
        *log_ << "close";
        if (HideOnClose) {
            e->ignore();
            hide();
        }
    }

private:
    QStringList* log_;
};

class FindWindow : public ::testing::Test {
protected:
    void SetUp() override { picker = new Picker(&log); }
    // picker is null once unloaded, and deleting a null pointer does nothing.
    void TearDown() override { delete picker.data(); }

    void clickNode(const char* key) {
        KeyedTree* t = picker->TreeView1;
        QTest::mouseClick(t->viewport(), Qt::LeftButton, {}, t->visualItemRect(t->node(key)).center());
    }
    // The primary screen's pixel size converted to twips.
    static QSize screen() { return QGuiApplication::primaryScreen()->size() * ui::TwipsPerPixel; }

    QStringList log;
    QPointer<Picker> picker;
};

TEST_F(FindWindow, OpensAtFifteenHundredTwipsNarrowerAndLowerThanTheScreen) {
    picker->DoOpen();
    const QRect g = ui::TwipsGeometry(picker);
    EXPECT_EQ(g.topLeft(), QPoint(1500, 1500));
    // Never below the least size (an offscreen screen is small).
    EXPECT_NEAR(g.width(), std::max(screen().width() - 8400, 4000), ui::TwipsPerPixel);
    EXPECT_NEAR(g.height(), std::max(screen().height() - 3000, 2000), ui::TwipsPerPixel);
    EXPECT_EQ(picker->objectName(), "frmFindTeste");
    // The captions come from the skeleton, and neither button is a default button.
    EXPECT_EQ(picker->Command2->text(), "&Selecionar");
    EXPECT_EQ(picker->Command1->text(), "&Cancelar");
    EXPECT_FALSE(picker->TreeView1_Border->isEnabled());
    EXPECT_FALSE(picker->Command1->isDefault() || picker->Command2->isDefault());
}

// Growing the window by 1500 by 750 twips grows the tree and its frame by the same amount. It
// moves the Select button right and down by that amount and moves the progress bar only down.
TEST_F(FindWindow, ResizingMovesTheButtonsAndGrowsTheTreeAndNeverGoesBelowTheLeastSize) {
    picker->DoOpen();
    const QRect tree = ui::TwipsGeometry(picker->TreeView1);
    const QRect frame = ui::TwipsGeometry(picker->Frame2);
    const QRect ok = ui::TwipsGeometry(picker->Command2);
    const QRect bar = ui::TwipsGeometry(picker->ProgressBar1);
    ui::SetTwipsSize(picker, ui::TwipsSize(picker) + QSize(1500, 750));
    // QTRY_COMPARE waits, as the new layout may arrive through later events.
    QTRY_COMPARE(ui::TwipsGeometry(picker->TreeView1).size(), tree.size() + QSize(1500, 750));
    EXPECT_EQ(ui::TwipsGeometry(picker->Frame2).size(), frame.size() + QSize(1500, 750));
    EXPECT_EQ(ui::TwipsGeometry(picker->Command2).topLeft(), ok.topLeft() + QPoint(1500, 750));
    EXPECT_EQ(ui::TwipsGeometry(picker->ProgressBar1).topLeft(), bar.topLeft() + QPoint(0, 750));
    ui::SetTwipsSize(picker, QSize(3000, 1500));
    // A size below 4000 by 2000 twips is raised to that least size.
    QTRY_COMPARE(ui::TwipsSize(picker), QSize(4000, 2000));
}

TEST_F(FindWindow, ShrunkToItsLeastSizeAndGrownBackEveryControlIsWhereItWas) {
    picker->DoOpen();
    testenv::expectLayoutRoundTrip(picker);
}

TEST_F(FindWindow, TheChoiceIsTheTagOfTheNodeClickedLast) {
    picker->DoOpen();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(picker));
    // Before any click the choice is 0.
    EXPECT_EQ(picker->ChosenId(), 0);
    clickNode("#11");
    clickNode("#1");
    // The last click decides: #1, tagged 7, wins over #11, which was clicked first.
    EXPECT_EQ(picker->ChosenId(), 7);
    picker->Command2->click();
    // Select runs DoSair with the choice, and its Unload then closes the window.
    EXPECT_EQ(log, QStringList({"Fill_Tree", "DoSair 7", "close"}));
    QTRY_VERIFY(picker.isNull());  // unloaded
}

TEST_F(FindWindow, SelectingBeforeAnyClickHandsBackNothing) {
    picker->DoOpen();
    picker->Command2->click();
    // value(1) gives an empty string if the log is short, so a missing entry fails the check
    // instead of crashing.
    EXPECT_EQ(log.value(1), "DoSair 0");
}

TEST_F(FindWindow, ADoubleClickChoosesItsNode) {
    picker->DoOpen();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(picker));
    KeyedTree* t = picker->TreeView1;
    const QPoint at = t->visualItemRect(t->node("#11")).center();
    QTest::mouseClick(t->viewport(), Qt::LeftButton, {}, at);
    // The double click chooses like the Select button, handing back #11's tag 8.
    QTest::mouseDClick(t->viewport(), Qt::LeftButton, {}, at);
    EXPECT_EQ(log.value(1), "DoSair 8");
}

TEST_F(FindWindow, CancelAndTheCloseBoxUnloadWithoutAChoice) {
    picker->DoOpen();
    picker->Command1->click();
    // Cancel closes the window without running DoSair.
    EXPECT_EQ(log, QStringList({"Fill_Tree", "close"}));
    QTRY_VERIFY(picker.isNull());

    picker = new Picker(&log);
    picker->DoOpen();
    picker->close();
    QTRY_VERIFY(picker.isNull());
    // The close box also unloads without a choice.
    EXPECT_FALSE(log.join(',').contains("DoSair"));
}

TEST_F(FindWindow, ASubclassMayTurnTheCloseRequestIntoHiding) {
    picker->HideOnClose = true;
    picker->DoOpen();
    picker->Command1->click();
    // Lets queued events run before the checks.
    QCoreApplication::processEvents();
    ASSERT_FALSE(picker.isNull());
    EXPECT_FALSE(picker->isVisible());
}

TEST_F(FindWindow, AModalShowReturnsWhenThePickerHides) {
    picker->HideOnClose = true;
    // ShowModal blocks, so this timer runs inside its loop. It records that a modal window exists,
    // then cancels.
    QTimer::singleShot(0, picker, [this] {
        log << QStringLiteral("modal %1").arg(QGuiApplication::modalWindow() != nullptr);
        picker->Command1->click();
    });
    picker->ShowModal();
    ASSERT_FALSE(picker.isNull());
    EXPECT_TRUE(picker->IsLoaded());
    EXPECT_FALSE(picker->isVisible());
    EXPECT_EQ(log, QStringList({"modal 1", "close"}));
    // After the show returns, the modality is set back.
    EXPECT_EQ(picker->windowModality(), Qt::NonModal);
}

TEST_F(FindWindow, AModalShowReturnsWhenThePickerIsUnloaded) {
    // Selecting unloads the picker during the modal show, and the show still returns.
    QTimer::singleShot(0, picker, [this] { picker->Command2->click(); });
    picker->ShowModal();
    QTRY_VERIFY(picker.isNull());
    EXPECT_EQ(log, QStringList({"DoSair 0", "close"}));
}

TEST_F(FindWindow, TheTimerFillsTheTreeOnceWhenStarted) {
    ui::ManualClock clock;
    picker->show();
    // The interval is 0 at first: the timer is idle until given an interval.
    EXPECT_EQ(picker->Timer1->interval(), 0);
    picker->Timer1->setInterval(1);
    clock.advance(10);
    EXPECT_EQ(log, QStringList({"Fill_Tree"}));
    // After firing, the interval is back at 0, so advancing 10 past an interval of 1 fills the
    // tree only once.
    EXPECT_EQ(picker->Timer1->interval(), 0);
}

}  // namespace
