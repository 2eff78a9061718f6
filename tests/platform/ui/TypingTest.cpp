// Typing as a user types: a field selected whole as it gets the focus keeps the selection
// through the mouse click that gave it the focus; date fields take a date typed whole.
// Keys and clicks are real events on a window on the (offscreen) screen; the test
// program installs the date rule as the program does.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDateEdit>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include "platform/ui/DateFields.h"
#include "platform/ui/FieldSelection.h"

namespace {

// A field that selects its whole text as it gets the focus, as the windows' number fields
// do.
class WholeField : public QLineEdit {
protected:
    void focusInEvent(QFocusEvent* e) override {
        QLineEdit::focusInEvent(e);
        ui::SelectWholeText(this);
    }
};

class Typing : public testing::Test {
protected:
    void SetUp() override {
        auto* layout = new QVBoxLayout(&window);
        for (QWidget* w : std::initializer_list<QWidget*>{other, field, date, dateTime}) layout->addWidget(w);
        for (QDateTimeEdit* d : {static_cast<QDateTimeEdit*>(date), dateTime}) {
            d->setDisplayFormat(QStringLiteral("dd-MM-yyyy"));
            d->setCalendarPopup(true);
            d->setMinimumDate(QDate(1900, 1, 1));
            d->setDate(QDate(2026, 3, 1));
        }
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        leave();
    }
    // The focus goes elsewhere, and the events of that run.
    void leave() {
        other->setFocus(Qt::OtherFocusReason);
        QCoreApplication::processEvents();
    }
    static void click(QWidget* w, int x) { QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(x, w->height() / 2)); }
    static QLineEdit* editOf(QDateTimeEdit* d) { return d->findChild<QLineEdit*>(); }

    QWidget window;
    QLineEdit* other = new QLineEdit;
    WholeField* field = new WholeField;
    QDateEdit* date = new QDateEdit;
    QDateTimeEdit* dateTime = new QDateTimeEdit;
};

// The click that gives the focus keeps the whole text selected, wherever it lands, so the
// typing replaces it; once the field has the focus a click places the caret as usual.
TEST_F(Typing, AClickThatGivesTheFocusKeepsTheWholeTextSelected) {
    for (int x : {2, 30, 200}) {
        SCOPED_TRACE(x);
        field->setText(QStringLiteral("0"));
        leave();
        click(field, std::min(x, field->width() - 2));
        EXPECT_EQ(field->selectedText(), QStringLiteral("0"));
        QTest::keyClicks(field, "100");
        EXPECT_EQ(field->text(), QStringLiteral("100"));
        // The field has the focus: the next click places the caret before the text.
        click(field, 1);
        EXPECT_FALSE(field->hasSelectedText());
        QTest::keyClicks(field, "9");
        EXPECT_EQ(field->text(), QStringLiteral("9100"));
    }
    // A hand that moves while it clicks selects no part of the text.
    field->setText(QStringLiteral("sa"));
    leave();
    QTest::mousePress(field, Qt::LeftButton, {}, QPoint(3, field->height() / 2));
    QMouseEvent move(QEvent::MouseMove, QPointF(6, field->height() / 2), field->mapToGlobal(QPointF(6, 5)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(field, &move);
    QTest::mouseRelease(field, Qt::LeftButton, {}, QPoint(6, field->height() / 2));
    EXPECT_EQ(field->selectedText(), QStringLiteral("sa"));
    // By the keyboard as before.
    leave();
    QTest::keyClick(other, Qt::Key_Tab);
    ASSERT_TRUE(field->hasFocus());
    EXPECT_EQ(field->selectedText(), QStringLiteral("sa"));
}

TEST(TypedDate, TheDayTheMonthAndTheYear) {
    const struct {
        const char* typed;
        QDate date;  // invalid: refused
    } cases[] = {
        {"15-03-2025", QDate(2025, 3, 15)},
        {"15032025", QDate(2025, 3, 15)},
        {"5-3-2025", QDate(2025, 3, 5)},
        {"05/3/2025", QDate(2025, 3, 5)},
        {"15.03.2025", QDate(2025, 3, 15)},
        {"29-02-2024", QDate(2024, 2, 29)},
        {"31-12-1900", QDate(1900, 12, 31)},
        // No real day.
        {"29-02-2025", QDate()},
        {"31-04-2025", QDate()},
        {"00-01-2025", QDate()},
        {"15-13-2025", QDate()},
        {"15-03-0000", QDate()},
        // Not a whole date.
        {"15-03", QDate()},
        {"15-03-25", QDate()},
        {"150325", QDate()},
        {"1532025", QDate()},
        {"15-03-20255", QDate()},
        {"15--03-2025", QDate()},
        {"15 03 2025", QDate()},
        {"", QDate()},
        {"١٥-٠٣-٢٠٢٥", QDate()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        const auto read = ui::ReadTypedDate(QString::fromUtf8(c.typed));
        EXPECT_EQ(read.has_value(), c.date.isValid());
        if (read) EXPECT_EQ(*read, c.date);
    }
}

// After a click anywhere on the date (also on a field that has the focus) or Tab, typing a
// date whole gives that date; a text that is no real day leaves the date the field held.
// Both kinds of date field.
TEST_F(Typing, ADateTypedAfterAClickOrTabIsTaken) {
    const struct {
        const char* typed;
        QDate expected;
    } cases[] = {
        {"15-03-2025", QDate(2025, 3, 15)}, {"15032025", QDate(2025, 3, 15)},
        {"5/3/2025", QDate(2025, 3, 5)},    {"29-02-2024", QDate(2024, 2, 29)},
        {"31-02-2025", QDate(2026, 3, 1)},  {"15-03-25", QDate(2026, 3, 1)},
        {"01-01-1899", QDate(2026, 3, 1)},
    };
    for (QDateTimeEdit* d : {static_cast<QDateTimeEdit*>(date), dateTime}) {
        QLineEdit* edit = editOf(d);
        ASSERT_NE(edit, nullptr);
        for (const auto& c : cases) {
            for (const char* how : {"click on the day", "click on the year", "Tab", "a click on the year of the field "
                                                                                       "that has the focus"}) {
                SCOPED_TRACE(std::string(d->metaObject()->className()) + " " + c.typed + " " + how);
                d->setDate(QDate(2026, 3, 1));
                // From the field before it.
                QWidget* before = d == date ? static_cast<QWidget*>(field) : date;
                before->setFocus(Qt::OtherFocusReason);
                QCoreApplication::processEvents();
                if (how[0] == 'T') {
                    QTest::keyClick(before, Qt::Key_Tab);
                } else if (how[0] == 'a') {
                    // The window came back with the focus in the field, its day chosen.
                    d->setFocus(Qt::ActiveWindowFocusReason);
                    d->setSelectedSection(QDateTimeEdit::DaySection);
                    QCoreApplication::processEvents();
                    click(edit, edit->width() - 8);
                } else {
                    click(edit, how[13] == 'd' ? 3 : edit->width() - 8);
                }
                ASSERT_TRUE(d->hasFocus());
                QTest::keyClicks(d, c.typed);
                // What is typed shows as typed until it is taken.
                EXPECT_EQ(edit->text(), QString::fromUtf8(c.typed));
                QTest::keyClick(d, Qt::Key_Tab);
                EXPECT_FALSE(d->hasFocus());
                EXPECT_EQ(d->date(), c.expected);
                EXPECT_EQ(edit->text(), c.expected.toString(QStringLiteral("dd-MM-yyyy")));
            }
        }
    }
}

// Enter takes the date at once; Backspace takes back a character; Escape gives up the
// typing; the field's change is heard only with the date taken.
TEST_F(Typing, EnterBackspaceAndEscapeWhileADateIsTyped) {
    QList<QDate> changes;
    QObject::connect(date, &QDateEdit::dateChanged, date, [&](QDate d) { changes.append(d); });
    click(editOf(date), 3);
    QTest::keyClicks(date, "16-03-20244");  // no more than a date's ten characters
    EXPECT_EQ(editOf(date)->text(), QStringLiteral("16-03-2024"));
    QTest::keyClick(date, Qt::Key_Backspace);
    QTest::keyClicks(date, "5");
    EXPECT_EQ(editOf(date)->text(), QStringLiteral("16-03-2025"));
    EXPECT_TRUE(changes.isEmpty());
    QTest::keyClick(date, Qt::Key_Return);
    EXPECT_TRUE(date->hasFocus());
    EXPECT_EQ(date->date(), QDate(2025, 3, 16));
    ASSERT_FALSE(changes.isEmpty());
    EXPECT_EQ(changes.last(), QDate(2025, 3, 16));
    const qsizetype heard = changes.size();

    leave();
    click(editOf(date), 3);
    QTest::keyClicks(date, "01-01-20");
    QTest::keyClick(date, Qt::Key_Escape);
    EXPECT_EQ(editOf(date)->text(), QStringLiteral("16-03-2025"));
    leave();
    EXPECT_EQ(date->date(), QDate(2025, 3, 16));
    EXPECT_EQ(changes.size(), heard);
}

// A part of the date chosen on its own is typed as the picker types it; so are the arrow
// keys.
TEST_F(Typing, ADateTypedIntoAFieldThatHasTheFocusAsItsWindowComesBack) {
    date->setFocus(Qt::ActiveWindowFocusReason);
    date->setSelectedSection(QDateTimeEdit::DaySection);
    QCoreApplication::processEvents();
    QTest::keyClicks(date, "15032025");
    QTest::keyClick(date, Qt::Key_Return);
    EXPECT_EQ(date->date(), QDate(2025, 3, 15));
    // Another date typed at once replaces it.
    QTest::keyClicks(date, "16-3-2025");
    QTest::keyClick(date, Qt::Key_Return);
    EXPECT_EQ(date->date(), QDate(2025, 3, 16));
}

TEST_F(Typing, APartChosenOnItsOwnIsThePickersOwn) {
    click(editOf(date), 3);
    // The day chosen by a double click: the day alone is typed over.
    QTest::mouseDClick(editOf(date), Qt::LeftButton, {}, QPoint(3, editOf(date)->height() / 2));
    QTest::keyClicks(date, "20");
    leave();
    EXPECT_EQ(date->date(), QDate(2026, 3, 20));
    // Tab in, the arrow up on the part the picker chose.
    QTest::keyClick(other, Qt::Key_Tab);
    QTest::keyClick(date, Qt::Key_Up);
    leave();
    EXPECT_NE(date->date(), QDate(2026, 3, 20));
}

}  // namespace
