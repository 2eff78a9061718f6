// Typing as a user types: a field selected whole as it gets the focus keeps the selection
// through the mouse click that gave it the focus; date fields take a date typed whole.
// Keys and clicks are real events on a window on the (offscreen) screen; the test
// program installs the date rule as the program does.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDateEdit>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include "platform/ui/Boxes.h"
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
        window.setWindowTitle(QStringLiteral("Balanço"));
        auto* layout = new QVBoxLayout(&window);
        for (QWidget* w : std::initializer_list<QWidget*>{other, field, date, dateTime, button, tool})
            layout->addWidget(w);
        // A button that takes the focus when clicked and has its Alt shortcut, and one
        // that takes no focus, as a toolbar's buttons do.
        button->setText(QStringLiteral("&Construir"));
        tool->setText(QStringLiteral("Imprimir"));
        tool->setFocusPolicy(Qt::NoFocus);
        for (QAbstractButton* b : {static_cast<QAbstractButton*>(button), static_cast<QAbstractButton*>(tool)})
            QObject::connect(b, &QAbstractButton::clicked, b, [this, b] { clicked << b->text(); });
        ui::script::clear();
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
    QPushButton* button = new QPushButton;
    QToolButton* tool = new QToolButton;
    QStringList clicked;  // the buttons' texts, as they acted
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

// The date a typed text gives, and why a field between 01-01-1900 and 31-12-2099 refuses
// one it does not take.
TEST(TypedDate, TheDayTheMonthAndTheYear) {
    const QString notADate = QStringLiteral(
        "«%1» não é uma data. Indique o dia, o mês e o ano com quatro algarismos, por exemplo 15-03-2025.");
    const QString outOfRange = QStringLiteral("A data indicada tem de estar entre 01-01-1900 e 31-12-2099.");
    const struct {
        const char* typed;
        QDate date;           // invalid: no date
        const char* refusal;  // "": taken; "-": not a date; "range": out of the field's range
    } cases[] = {
        {"15-03-2025", QDate(2025, 3, 15), ""},
        {"15032025", QDate(2025, 3, 15), ""},
        {"5-3-2025", QDate(2025, 3, 5), ""},
        {"05/3/2025", QDate(2025, 3, 5), ""},
        {"15.03.2025", QDate(2025, 3, 15), ""},
        {"29-02-2024", QDate(2024, 2, 29), ""},
        {"31-12-1900", QDate(1900, 12, 31), ""},
        {"01-01-1899", QDate(1899, 1, 1), "range"},
        {"01-01-2100", QDate(2100, 1, 1), "range"},
        // No real day.
        {"29-02-2025", QDate(), "A data 29-02-2025 não existe."},
        {"31-04-2025", QDate(), "A data 31-04-2025 não existe."},
        {"31022025", QDate(), "A data 31-02-2025 não existe."},
        {"31/2/2025", QDate(), "A data 31-02-2025 não existe."},
        {"00-01-2025", QDate(), "A data 00-01-2025 não existe."},
        {"15-13-2025", QDate(), "A data 15-13-2025 não existe."},
        {"15-03-0000", QDate(), "A data 15-03-0 não existe."},
        // Not a whole date.
        {"15-03", QDate(), "-"},
        {"15-03-25", QDate(), "-"},
        {"150325", QDate(), "-"},
        {"1532025", QDate(), "-"},
        {"15-03-20255", QDate(), "-"},
        {"15--03-2025", QDate(), "-"},
        {"15 03 2025", QDate(), "-"},
        {"", QDate(), "-"},
        {"١٥-٠٣-٢٠٢٥", QDate(), "-"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        const QString typed = QString::fromUtf8(c.typed);
        const auto read = ui::ReadTypedDate(typed);
        EXPECT_EQ(read.has_value(), c.date.isValid());
        if (read) EXPECT_EQ(*read, c.date);
        const QString refusal = QString::fromUtf8(c.refusal);
        const QString expected = refusal == QLatin1String("-")       ? notADate.arg(typed)
                                 : refusal == QLatin1String("range") ? outOfRange
                                                                     : refusal;
        EXPECT_EQ(ui::TypedDateRefusal(typed, QDate(1900, 1, 1), QDate(2099, 12, 31)), expected);
    }
}

// After a click anywhere on the date (also on a field that has the focus) or Tab, typing a
// date whole gives that date. Both kinds of date field.
TEST_F(Typing, ADateTypedAfterAClickOrTabIsTaken) {
    const struct {
        const char* typed;
        QDate expected;
    } cases[] = {
        {"15-03-2025", QDate(2025, 3, 15)}, {"15032025", QDate(2025, 3, 15)},
        {"5/3/2025", QDate(2025, 3, 5)},    {"29-02-2024", QDate(2024, 2, 29)},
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

// A text that is no real day, no whole date or a date out of the field's range is refused
// with a box, however the typing ends: the field keeps its date and the focus, its whole
// date selected, and what ended the typing does nothing more (the button clicked, its
// shortcut, the toolbar's button, the key). The date typed again is taken.
TEST_F(Typing, ADateThatIsNoRealDayIsRefusedWithABoxAndTheFieldKeepsItsDate) {
    const struct {
        const char* typed;
        const char* box;
    } texts[] = {
        {"31-02-2025", "A data 31-02-2025 não existe."},
        {"31022025", "A data 31-02-2025 não existe."},
        {"15-03-25", "«15-03-25» não é uma data. Indique o dia, o mês e o ano com quatro algarismos, por exemplo "
                     "15-03-2025."},
        {"01-01-1899", "A data indicada tem de estar entre 01-01-1900 e 31-12-9999."},
    };
    const char* endings[] = {"Tab", "Backtab", "Enter", "click on another field", "click on a button",
                             "click on a button that takes no focus", "the button's shortcut",
                             "click on the other date"};
    for (QDateTimeEdit* d : {static_cast<QDateTimeEdit*>(date), dateTime}) {
        QDateTimeEdit* otherDate = d == date ? dateTime : static_cast<QDateTimeEdit*>(date);
        for (const auto& t : texts) {
            for (const char* how : endings) {
                SCOPED_TRACE(std::string(d->metaObject()->className()) + " " + t.typed + " " + how);
                d->setDate(QDate(2026, 3, 1));
                otherDate->setDate(QDate(2026, 3, 1));
                leave();
                ui::script::clear();
                clicked.clear();
                click(editOf(d), 3);
                QTest::keyClicks(d, t.typed);
                const std::string h = how;
                if (h == "Tab") QTest::keyClick(d, Qt::Key_Tab);
                else if (h == "Backtab") QTest::keyClick(d, Qt::Key_Backtab, Qt::ShiftModifier);
                else if (h == "Enter") QTest::keyClick(d, Qt::Key_Return);
                else if (h == "click on another field") click(field, 3);
                else if (h == "click on a button") QTest::mouseClick(button, Qt::LeftButton);
                else if (h == "click on a button that takes no focus") QTest::mouseClick(tool, Qt::LeftButton);
                else if (h == "the button's shortcut") QTest::keyClick(d, Qt::Key_C, Qt::AltModifier);
                else click(editOf(otherDate), 3);
                // The focus comes back once the focus change under way has ended.
                EXPECT_TRUE(QTest::qWaitFor([&] { return d->hasFocus(); }, 2000));
                QTest::qWait(150);  // a shortcut's button would act within 100 ms
                ASSERT_EQ(ui::script::shown().size(), 1);
                EXPECT_EQ(ui::script::shown()[0].text, QString::fromUtf8(t.box));
                EXPECT_EQ(ui::script::shown()[0].title, QStringLiteral("Balanço"));
                EXPECT_TRUE(clicked.isEmpty()) << clicked.join(',').toStdString();
                EXPECT_EQ(d->date(), QDate(2026, 3, 1));
                EXPECT_EQ(editOf(d)->text(), QStringLiteral("01-03-2026"));
                EXPECT_EQ(editOf(d)->selectedText(), QStringLiteral("01-03-2026"));
                EXPECT_EQ(otherDate->date(), QDate(2026, 3, 1));
                // Clicked into and typed again, the date is taken.
                click(editOf(d), editOf(d)->width() / 2);
                QTest::keyClicks(d, "28-02-2025");
                QTest::keyClick(d, Qt::Key_Tab);
                EXPECT_EQ(d->date(), QDate(2025, 2, 28));
                EXPECT_EQ(ui::script::shown().size(), 1);
            }
        }
    }
}

// Another window taking the focus ends no typing (no box over a window the user has left):
// back in the window, the date goes on being typed; a window put away gives it up.
TEST_F(Typing, ADateBeingTypedWaitsWhileAnotherWindowHasTheFocus) {
    click(editOf(date), 3);
    QTest::keyClicks(date, "31-02");
    QWidget elsewhere;
    elsewhere.show();
    elsewhere.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&elsewhere));
    EXPECT_TRUE(ui::script::shown().isEmpty());
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    ASSERT_TRUE(date->hasFocus());
    EXPECT_EQ(editOf(date)->text(), QStringLiteral("31-02"));
    QTest::keyClicks(date, "-2025");
    QTest::keyClick(date, Qt::Key_Return);
    ASSERT_EQ(ui::script::shown().size(), 1);
    EXPECT_EQ(ui::script::shown()[0].text, QStringLiteral("A data 31-02-2025 não existe."));
    EXPECT_EQ(date->date(), QDate(2026, 3, 1));
    // Hidden with a date half typed: shown again, the field shows its date and takes a new one.
    ui::script::clear();
    QTest::keyClicks(date, "15-03");
    window.hide();
    EXPECT_TRUE(ui::script::shown().isEmpty());
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    EXPECT_EQ(editOf(date)->text(), QStringLiteral("01-03-2026"));
    click(editOf(date), 3);
    QTest::keyClicks(date, "16-03-2025");
    QTest::keyClick(date, Qt::Key_Tab);
    EXPECT_EQ(date->date(), QDate(2025, 3, 16));
    EXPECT_TRUE(ui::script::shown().isEmpty());
}

// Typed and left with a click on a button that takes no focus (a toolbar's), the date is
// taken before the button acts.
TEST_F(Typing, ADateTypedIsTakenBeforeAButtonThatTakesNoFocusActs) {
    QDate seen;
    QObject::connect(tool, &QToolButton::clicked, tool, [&] { seen = date->date(); });
    click(editOf(date), 3);
    QTest::keyClicks(date, "30-06-2025");
    QTest::mouseClick(tool, Qt::LeftButton);
    EXPECT_EQ(seen, QDate(2025, 6, 30));
    EXPECT_TRUE(date->hasFocus());
    EXPECT_TRUE(ui::script::shown().isEmpty());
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
