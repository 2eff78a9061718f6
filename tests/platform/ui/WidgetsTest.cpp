// Busy pointer, window handles, field validation and twips.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <memory>

#include "platform/ui/BusyPointer.h"
#include "platform/ui/Twips.h"
#include "platform/ui/Validate.h"
#include "platform/ui/WindowHandles.h"

namespace {

// Pops every override cursor the application holds and returns how many there were, so a test can
// count the stack and also leave it empty for the next test.
int overrides() {
    int n = 0;
    while (QGuiApplication::overrideCursor()) {
        QGuiApplication::restoreOverrideCursor();
        ++n;
    }
    return n;
}

TEST(BusyPointer, DoesNotStack) {
    ui::ShowBusy();
    ui::ShowBusy();
    EXPECT_TRUE(ui::IsBusy());
    // Two ShowBusy calls push at most one override cursor, so a single RestorePointer clears the
    // busy state and leaves no override behind.
    ui::RestorePointer();
    EXPECT_FALSE(ui::IsBusy());
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    {
        // Nested scopes share that one cursor: once both end, overrides() finds nothing to pop.
        ui::BusyScope outer;
        ui::BusyScope inner;
        EXPECT_TRUE(ui::IsBusy());
    }
    EXPECT_EQ(overrides(), 0);
    ui::ShowBusy();
    ui::ShowBusy();
    // Expecting exactly 1 proves the second ShowBusy pushed nothing, and counting also pops it, so
    // no busy cursor outlives the test.
    EXPECT_EQ(overrides(), 1);
}

TEST(WindowHandles, AHandleNamesOneLiveWindowAndIsNeverReused) {
    auto a = std::make_unique<QWidget>();
    auto b = std::make_unique<QWidget>();
    const qlonglong ha = ui::handle(a.get());
    const qlonglong hb = ui::handle(b.get());
    EXPECT_NE(ha, 0);
    EXPECT_NE(ha, hb);
    // Asking again for the same widget returns the same handle rather than a new one.
    EXPECT_EQ(ui::handle(a.get()), ha);
    EXPECT_EQ(ui::widget(ha), a.get());
    EXPECT_EQ(ui::widget(hb), b.get());
    a.reset();
    // Destroying the widget makes its handle resolve to nothing instead of a dangling pointer.
    EXPECT_EQ(ui::widget(ha), nullptr);
    auto c = std::make_unique<QWidget>();
    // A widget created afterwards gets a new handle, never the one of the widget that died.
    EXPECT_NE(ui::handle(c.get()), ha);
    EXPECT_EQ(ui::widget(0), nullptr);
    EXPECT_EQ(ui::widget(123), nullptr);
    EXPECT_EQ(ui::handle(nullptr), 0);
}

// One shown window holding the validated field, a plain second field and a button opted out of
// validation. The widgets made with new in the member initialisers are owned by window once SetUp
// adds them to its layout.
class Validation : public testing::Test {
protected:
    void SetUp() override {
        auto* layout = new QVBoxLayout(&window);
        for (auto* w : {static_cast<QWidget*>(field), static_cast<QWidget*>(other),
                        static_cast<QWidget*>(cancel)})
            layout->addWidget(w);
        cancel->setProperty("CausesValidation", false);
        window.show();
        window.activateWindow();
        // Focus changes only take effect in an active window, so SetUp waits for activation and
        // then for the field to hold the focus, stopping the test early if either never comes.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        field->setFocus(Qt::OtherFocusReason);
        ASSERT_TRUE(QTest::qWaitFor([&] { return field->hasFocus(); }));
    }
    // Moves the focus as Tab would and lets pending events run, so the validator and any focus
    // given back by a refusal have happened before the test looks.
    void moveTo(QWidget* w) {
        w->setFocus(Qt::TabFocusReason);
        QTest::qWait(0);
        QCoreApplication::processEvents();
    }

    QWidget window;
    QLineEdit* field = new QLineEdit;
    QLineEdit* other = new QLineEdit;
    QPushButton* cancel = new QPushButton("Cancelar");
};

TEST_F(Validation, AFailedValidationKeepsTheFocusInTheField) {
    int calls = 0;
    bool valid = false;
    // The validator counts its calls and answers with valid, so one test checks both a refusal and
    // an acceptance.
    ui::OnValidate(field, [&] { ++calls; return valid; });
    moveTo(other);
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return field->hasFocus(); }));
    valid = true;
    moveTo(other);
    EXPECT_EQ(calls, 2);
    EXPECT_TRUE(other->hasFocus());
}

// A refusal gives the focus back with the field's whole text selected, as after Tab,
// however the focus had left (Tab, a click on another field) and also when it never left;
// the user, back from the box, clicks into the field and types: what is typed replaces the
// text. A second click places the caret as usual.
TEST_F(Validation, ARefusalGivesTheFocusBackWithTheWholeTextSelected) {
    bool valid = false;
    ui::OnValidate(field, [&] { return valid; });
    const char* ways[] = {"Tab", "a click on another field", "kept (a key refused)"};
    for (const char* how : ways) {
        SCOPED_TRACE(how);
        valid = false;
        field->setText(QStringLiteral("99999999999999"));
        // The caret sits mid-text with nothing selected, so any selection seen later comes from
        // the refusal.
        field->setCursorPosition(3);
        const std::string h = how;
        // The branch goes by the string: "Tab" presses Tab, any other name starting with 'a'
        // clicks the other field, and the rest calls FocusBack directly.
        if (h == "Tab") QTest::keyClick(field, Qt::Key_Tab);
        else if (h[0] == 'a') QTest::mouseClick(other, Qt::LeftButton, {}, QPoint(3, other->height() / 2));
        else ui::FocusBack(field);
        ASSERT_TRUE(QTest::qWaitFor([&] { return field->hasFocus(); }));
        QCoreApplication::processEvents();
        EXPECT_EQ(field->selectedText(), QStringLiteral("99999999999999"));
        valid = true;
        // The click lands mid-text yet the whole text stays selected, so the keys typed next
        // replace "99999999999999" with "0,005".
        QTest::mouseClick(field, Qt::LeftButton, {}, QPoint(field->width() / 2, field->height() / 2));
        EXPECT_EQ(field->selectedText(), QStringLiteral("99999999999999"));
        QTest::keyClicks(field, "0,005");
        EXPECT_EQ(field->text(), QStringLiteral("0,005"));
        QTest::mouseClick(field, Qt::LeftButton, {}, QPoint(1, field->height() / 2));
        EXPECT_FALSE(field->hasSelectedText());
    }
}

TEST_F(Validation, AControlThatCausesNoValidationTakesTheFocusFreely) {
    int calls = 0;
    ui::OnValidate(field, [&] { ++calls; return false; });
    // Moving to the opted-out button never calls the validator, even though it always refuses.
    moveTo(cancel);
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(cancel->hasFocus());
}

TEST(Twips, SizesAddUpExactlyInTwipsWhereAPixelCannotShowThem) {
    QWidget parent;
    auto* w = new QWidget(&parent);
    ui::SetTwipsGeometry(w, QRect(1000, 500, 1001, 2003));
    EXPECT_EQ(ui::TwipsGeometry(w), QRect(1000, 500, 1001, 2003));
    // The expected pixels fit 15 twips to a pixel rounded to nearest: 1000/15 ≈ 66.7 → 67, 500/15
    // ≈ 33.3 → 33, 2003/15 ≈ 133.5 → 134; the twips still read back exactly as set.
    EXPECT_EQ(w->geometry(), QRect(67, 33, 67, 134));
    // Moved by pixels: read as pixels.
    w->move(10, 10);
    // After a move by pixels the whole rect is read from pixels at 15 twips each: 10 → 150, 67 →
    // 1005, 134 → 2010, so the exact twips sizes are lost too.
    EXPECT_EQ(ui::TwipsGeometry(w), QRect(150, 150, 1005, 2010));
    // 7 twips is about 0.47 px and rounds to 0; 8 is about 0.53 and rounds to 1.
    EXPECT_EQ(ui::ToPixels(7), 0);
    EXPECT_EQ(ui::ToPixels(8), 1);
    QWidget window;
    ui::SetTwipsSize(&window, QSize(4000, 2000));
    EXPECT_EQ(ui::TwipsSize(&window), QSize(4000, 2000));
    // The window size follows the same rounding: 4000/15 ≈ 266.7 → 267 and 2000/15 ≈ 133.3 → 133.
    EXPECT_EQ(window.size(), QSize(267, 133));
}

}  // namespace
