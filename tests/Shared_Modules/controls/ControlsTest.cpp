/*
 * Tests the typed-field helpers of modControls. ControlSet writes a value into a control by field
 * kind and keeps the raw value in the control's Tag. ControlGotFocus swaps the display for an
 * editable form and selects it. ControlValidate and ControlLostFocus read what was typed back into
 * the Tag and the display. ControlSql turns a control's content into an SQL literal. The
 * expectations pin comma decimals, dot grouping, the € prefix and the scripted message boxes,
 * which each test clears before checking them.
 */
#include <gtest/gtest.h>

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>

#include "platform/dates/Dates.h"
#include "Shared_Modules/Formats.h"
#include "Shared_Modules/modControls.h"
#include "platform/error/Error.h"
#include "platform/ui/Boxes.h"

using namespace sm;

namespace {

// Shows Null for an invalid variant, so failure messages tell a Null value from an empty string.
QString show(const QVariant& v) { return v.isValid() ? v.toString() : QStringLiteral("Null"); }

// A date and time with seconds, used to see what each kind keeps of it.
const QDateTime kWhen = dates::At(QDate(2012, 10, 14), QTime(16, 4, 36));

// The value handed to ControlSet and its kind, then the text and Tag expected afterwards.
struct SetCase {
    QVariant value;
    int kind;
    const char* text;
    const char* tag;
};

// The field holds "antes" with the raw value "9" before each case.
TEST(ControlSet, TextBoxByKind) {
    // The auto kind shows a number with a comma and keeps it as the raw value, while text and
    // dates change only the text and leave the Tag at 9. Number kinds keep the number with a comma
    // as the Tag; FieldWhole shows halves rounded to even (2,5 gives 2, 3,5 gives 4). FieldEuro4
    // and the unknown kind 11 change nothing, and Null clears both text and Tag.
    const SetCase cases[] = {
        {12.5, FieldAuto, "12,5", "12,5"},
        {QString("12,5"), FieldAuto, "12,5", "12,5"},
        {QString("abc"), FieldAuto, "abc", "9"},
        {kWhen, FieldAuto, "14-10-2012 16:04:36", "9"},
        {QVariant(), FieldAuto, "", ""},
        {QVariant(), FieldEuro2, "", ""},
        {kWhen, FieldDate, "14-10-2012", ""},
        {1234.5, FieldNumber2, "1.234,50", "1234,5"},
        {-1234.5, FieldNumber2, "- 1.234,50", "-1234,5"},
        {QString("1234,5"), FieldEuro2, "€ 1.234,50", "1234,5"},
        {-1234.5, FieldEuro2, "€ -1.234,50", "-1234,5"},
        {QString("0,125"), FieldPercent, "12,50 %", "0,125"},
        {2.5, FieldWhole, "2", "2,5"},
        {3.5, FieldWhole, "4", "3,5"},
        {1234.5, FieldEuro3, "€ 1.234,500", "1234,5"},
        {-0.5, FieldNumber3, "- 0,500", "-0,5"},
        {QString(" texto "), FieldText, " texto ", ""},
        {kWhen, FieldDateTime, "14-10-2012 16:04:36", ""},
        {1234.5, FieldEuro4, "antes", "9"},
        {1234.5, 11, "antes", "9"},
        {QString(""), FieldNumber2, "antes", ""},  // an empty raw value draws nothing
    };
    for (const auto& c : cases) {
        // Set before each case so the case shows whether ControlSet replaces, clears or keeps each
        // of text and Tag.
        QLineEdit e("antes");
        SetTag(&e, "9");
        ControlSet(&e, c.value, c.kind);
        EXPECT_EQ(e.text(), QString::fromUtf8(c.text)) << show(c.value).toStdString() << " kind " << c.kind;
        EXPECT_EQ(Tag(&e), QString::fromUtf8(c.tag)) << show(c.value).toStdString() << " kind " << c.kind;
    }
    QLineEdit e;
    // Text that is no number in a whole-number kind throws instead of being shown.
    EXPECT_THROW(ControlSet(&e, QString("abc"), FieldWhole), err::Error);
}

TEST(ControlSet, LabelShowsTheCaption) {
    // A label takes the same values. An empty string is shown and kept as it is, and text in a
    // whole-number kind is shown and kept rather than thrown.
    const SetCase cases[] = {
        {12.5, FieldAuto, "12,5", "12,5"},
        {QString("abc"), FieldAuto, "abc", "9"},
        {QVariant(), FieldEuro2, "", ""},
        {-1234.5, FieldEuro2, "€ -1.234,50", "-1234,5"},
        {QString(""), FieldEuro2, "", ""},  // shown directly, even when empty
        {QString("abc"), FieldWhole, "abc", "abc"},
        {2.5, FieldWhole, "2", "2,5"},
        {kWhen, FieldDate, "14-10-2012", ""},
    };
    for (const auto& c : cases) {
        QLabel l("antes");
        SetTag(&l, "9");
        ControlSet(&l, c.value, c.kind);
        EXPECT_EQ(l.text(), QString::fromUtf8(c.text)) << show(c.value).toStdString() << " kind " << c.kind;
        EXPECT_EQ(Tag(&l), QString::fromUtf8(c.tag)) << show(c.value).toStdString() << " kind " << c.kind;
    }
}

// Three items with data 1, 2 and 3, the same as the list rows built in the next test.
void fill(QComboBox& c) {
    c.addItem("Alfa", 1);
    c.addItem("Beta", 2);
    c.addItem("Gama", 3);
}

TEST(ControlSet, DropDownListsAndListBoxesSelectByItemData) {
    // Selection goes by item data compared as a number, so "3", 2.0 and "1.0" all match. A number
    // with no match (9) keeps the selection, while Null or text that is no number clears it to -1.
    struct Case { QVariant value; int before; int after; } cases[] = {
        {2, 0, 1}, {QString("3"), 0, 2}, {2.0, 0, 1}, {9, 1, 1}, {QVariant(), 1, -1},
        {QString("abc"), 1, -1}, {QString("1.0"), 2, 0},
    };
    for (const auto& c : cases) {
        QComboBox combo;
        fill(combo);
        combo.setCurrentIndex(c.before);
        ControlSet(&combo, c.value, 0);
        EXPECT_EQ(combo.currentIndex(), c.after) << show(c.value).toStdString();

        QListWidget list;
        for (int i = 0; i < 3; ++i) {
            // The list mirrors the combo, with its data in Qt::UserRole.
            auto* item = new QListWidgetItem(combo.itemText(i), &list);
            item->setData(Qt::UserRole, i + 1);
        }
        list.setCurrentRow(c.before);
        ControlSet(&list, c.value, 0);
        EXPECT_EQ(list.currentRow(), c.after) << show(c.value).toStdString();
    }
}

TEST(ControlSet, EditableComboTakesTheTextAndSelectsAMatchingItem) {
    QComboBox combo;
    combo.setEditable(true);
    fill(combo);
    combo.setCurrentIndex(0);
    // An editable combo takes the text itself. "Beta" matches an item and selects it; "Zeta" only
    // sets the text and the old selection stays; Null empties the text.
    ControlSet(&combo, QString("Beta"), 0);
    EXPECT_EQ(combo.currentIndex(), 1);
    EXPECT_EQ(combo.currentText(), "Beta");
    ControlSet(&combo, QString("Zeta"), 0);
    EXPECT_EQ(combo.currentText(), "Zeta");
    EXPECT_EQ(combo.currentIndex(), 1);  // no such item: the selection stays
    ControlSet(&combo, QString("beta"), 0);
    EXPECT_EQ(combo.currentText(), "beta");
    ControlSet(&combo, QVariant(), 0);
    EXPECT_EQ(combo.currentText(), "");
}

TEST(ControlSet, DatePickerHoldsNoDateAsFirstOfJanuary1900) {
    QDateEdit picker;
    // The cases expect util::NoDate() to be held even with this minimum set on the picker.
    picker.setMinimumDate(QDate(2000, 1, 1));
    // Null, text that is no date and a day that does not exist all set util::NoDate(); a date and
    // time keeps its time of day.
    struct Case { QVariant value; QDateTime expected; } cases[] = {
        {QVariant(), util::NoDate()},
        {QString("31-12-2012"), dates::At(QDate(2012, 12, 31), QTime(0, 0))},
        {QString("31-02-2012"), util::NoDate()},
        {QString("abc"), util::NoDate()},
        {kWhen, kWhen},  // the time of day is kept with the date
    };
    for (const auto& c : cases) {
        ControlSet(&picker, c.value, 0);
        EXPECT_EQ(picker.dateTime(), c.expected) << show(c.value).toStdString();
    }
    ControlSet(&picker, QVariant(), 0);
    // A picker holding no date writes null, while a full date-time editor is quoted as yyyy-MM-dd
    // hh:mm:ss with its time.
    EXPECT_EQ(ControlSql(&picker, 0), "null");
    QDateTimeEdit full;
    ControlSet(&full, kWhen, 0);
    EXPECT_EQ(ControlSql(&full, 0), "'2012-10-14 16:04:36'");
    ControlSet(&full, QDateTime(QDate(1900, 1, 1), QTime(8, 0)), 0);
    EXPECT_EQ(ControlSql(&full, 0), "'1900-01-01 08:00:00'");
}

TEST(ControlSet, TimeFieldShowsHoursAndMinutes) {
    QLineEdit time;
    // The 99:99 mask is what makes a line edit a time field. It shows hours and minutes, and
    // ControlSql writes the time on the fixed base day the cases show, dropping the seconds and
    // kWhen's date.
    time.setInputMask("99:99;_");
    struct Case { QVariant value; const char* shown; const char* sql; } cases[] = {
        {QString("14:30:00"), "14:30", "'1899-12-30 14:30:00'"},
        {kWhen, "16:04", "'1899-12-30 16:04:00'"},
        {QString("abc"), "__:__", "null"},
        {QVariant(), "__:__", "null"},
    };
    for (const auto& c : cases) {
        ControlSet(&time, c.value, 0);
        EXPECT_EQ(time.displayText(), c.shown) << show(c.value).toStdString();
        EXPECT_EQ(ControlSql(&time, 0), c.sql) << show(c.value).toStdString();
    }
    // An hour past 23 and incomplete text are not times, so both write null.
    time.setText("25:00");
    EXPECT_EQ(ControlSql(&time, 0), "null");
    time.setText("1");
    EXPECT_EQ(ControlSql(&time, 0), "null");
    // Another mask is an ordinary text box.
    QLineEdit code;
    code.setInputMask("999");
    ControlSet(&code, 123, FieldAuto);
    EXPECT_EQ(ControlSql(&code, FieldAuto), "123");
}

TEST(ControlSet, CheckBoxesAndOptionButtonsTickForWholeNumbersOtherThanZero) {
    // A box is ticked when the value rounds to a whole number other than zero, halves to even: 0,6
    // ticks, while 0,5 and 0,4 do not. Text that is no number and Null untick it.
    struct Case { QVariant value; bool checked; } cases[] = {
        {1, true}, {-1, true}, {QString("2"), true}, {0.6, true}, {true, true},
        {0, false}, {0.4, false}, {0.5, false}, {QString("abc"), false}, {QVariant(), false},
    };
    for (const auto& c : cases) {
        QCheckBox box;
        // Each case starts from the opposite state, so ControlSet must emit clicked exactly once,
        // and setting the same value again must emit nothing.
        box.setChecked(!c.checked);
        QSignalSpy clicks(&box, &QCheckBox::clicked);
        ControlSet(&box, c.value, 0);
        EXPECT_EQ(box.isChecked(), c.checked) << show(c.value).toStdString();
        EXPECT_EQ(clicks.size(), 1) << "a changed value clicks";
        ControlSet(&box, c.value, 0);
        EXPECT_EQ(clicks.size(), 1) << "the same value does not";
        // The kind plays no part for boxes: the SQL is 1 or 0 by state.
        EXPECT_EQ(ControlSql(&box, 7), c.checked ? "1" : "0");
    }
    // The checked option button of a group can be cleared.
    QWidget parent;
    auto* a = new QRadioButton(&parent);
    auto* b = new QRadioButton(&parent);
    a->setChecked(true);
    ControlSet(a, 0, 0);
    EXPECT_FALSE(a->isChecked());
    EXPECT_EQ(ControlSql(a, 0), "0");
    ControlSet(b, 1, 0);
    EXPECT_TRUE(b->isChecked());
    EXPECT_TRUE(b->autoExclusive());
}

TEST(ControlSet, OtherControlsAreLeftAlone) {
    // A push button is no data control: ControlSet leaves its caption and ControlSql gives an
    // empty string.
    QPushButton button("OK");
    ControlSet(&button, QString("x"), 0);
    EXPECT_EQ(button.text(), "OK");
    EXPECT_EQ(ControlSql(&button, 0), "");
}

// ------------------------------------------------------------ focus

struct Field {
    // The edit and its kind, passed to each helper. type changes only the text, as typing would,
    // leaving the Tag to the focus calls.
    QLineEdit edit;
    int kind;
    explicit Field(int k) : kind(k) {}
    void set(const QVariant& v) { ControlSet(&edit, v, kind); }
    void enter() { ControlGotFocus(&edit, kind); }
    void type(const QString& t) { edit.setText(t); }
    void leave() { ControlLostFocus(&edit, kind); }
    QString sql() { return ControlSql(&edit, kind); }
    QString tag() { return Tag(&edit); }
    QString text() { return edit.text(); }
};

TEST(TypedField, EuroAmountEditedAndLeft) {
    Field f(FieldEuro2);
    f.set(QString("1234,5"));
    EXPECT_EQ(f.text(), "€ 1.234,50");
    // Entering shows the raw Tag value for editing, wholly selected.
    f.enter();
    EXPECT_EQ(f.text(), "1234,5");
    EXPECT_EQ(f.edit.selectedText(), "1234,5");
    // A dot is read as the decimal comma, so 99.9 is kept as 99,9, shown as € 99,90 and written to
    // SQL with a dot.
    f.type("99.9");
    f.leave();
    EXPECT_EQ(f.tag(), "99,9");
    EXPECT_EQ(f.text(), "€ 99,90");
    EXPECT_EQ(f.sql(), "99.9");
}

TEST(TypedField, LeavingWithTextThatIsNoNumberStoresZero) {
    // Fields are left without entering first, and text that is no number keeps 0. A percentage
    // typed as 12,5 is kept as the fraction 0,125. FieldWhole rounds halves to even, 3.5 to 4 and
    // 2,5 to 2. FieldEuro3 keeps 2.0005 as 2, while FieldEuro4 keeps four decimals but shows
    // three.
    struct Case { int kind; const char* typed; const char* tag; const char* text; } cases[] = {
        {FieldNumber2, "abc", "0", "0,00"},
        {FieldNumber2, "-1234.5", "-1234,5", "-1.234,50"},
        {FieldNumber3, "-1234.5", "-1234,5", "-1.234,500"},
        {FieldEuro3, "2.0005", "2", "€ 2,000"},
        {FieldEuro4, "2.0015", "2,0015", "€ 2,002"},
        {FieldPercent, "12,5", "0,125", "12,50 %"},
        {FieldPercent, "abc", "0", "0,00 %"},
        {FieldWhole, "3.5", "4", "4"},
        {FieldWhole, "2,5", "2", "2"},
    };
    for (const auto& c : cases) {
        Field f(c.kind);
        f.type(QString::fromUtf8(c.typed));
        f.leave();
        EXPECT_EQ(f.tag(), QString::fromUtf8(c.tag)) << c.typed << " kind " << c.kind;
        EXPECT_EQ(f.text(), QString::fromUtf8(c.text)) << c.typed << " kind " << c.kind;
    }
}

// Exactly the texts that count as numbers when a number field is left: digits 0-9, one
// decimal separator ("," or "." read as the comma), a leading sign, blanks around, and
// the "€" and the sign as the display patterns write them; the field then shows the number
// it keeps. Everything else but a grouped number (below) keeps 0 and shows it.
TEST(TypedField, TextsThatCountAsNumbers) {
    // Each text is typed over a field holding 50. A sign typed as "+4" stays in the Tag, while
    // display forms such as "- 3,00" or "€ -3,00" are read back to -3.
    struct Case { const char* typed; bool number; const char* tag; const char* text; } cases[] = {
        {"1234", true, "1234", "€ 1.234,00"},
        {"12,5", true, "12,5", "€ 12,50"},
        {"12.5", true, "12,5", "€ 12,50"},
        {",5", true, ",5", "€ 0,50"},
        {"7,", true, "7,", "€ 7,00"},
        {" -3 ", true, "-3", "€ -3,00"},
        {"- 3,00", true, "-3", "€ -3,00"},
        {"+4", true, "+4", "€ 4,00"},
        {"€ 12,50", true, "12,5", "€ 12,50"},
        {"€ -3,00", true, "-3", "€ -3,00"},
        {"€12", true, "12", "€ 12,00"},
        {"€ 0,00", true, "0", "€ 0,00"},
        {"abc", false, "0", "€ 0,00"},
        {"1.23,4", false, "0", "€ 0,00"},
        {"1.234.5", false, "0", "€ 0,00"},
        {"١٢٣", false, "0", "€ 0,00"},
        {"１２", false, "0", "€ 0,00"},
        {"1e3", false, "0", "€ 0,00"},
        {"12 €", false, "0", "€ 0,00"},
        {"-€ 3", false, "0", "€ 0,00"},
        {"--3", false, "0", "€ 0,00"},
        {"1 000", false, "0", "€ 0,00"},
        {"€", false, "0", "€ 0,00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        Field f(FieldEuro2);
        f.set(QString("50"));
        f.enter();
        f.type(QString::fromUtf8(c.typed));
        // Leaving never fails here: text that is no number becomes 0 without a box.
        EXPECT_TRUE(ControlLostFocus(&f.edit, FieldEuro2));
        EXPECT_EQ(f.tag(), QString::fromUtf8(c.tag));
        EXPECT_EQ(f.text(), QString::fromUtf8(c.text));
        // util::TypedNumberText must agree, text by text, with whether leaving kept a number.
        EXPECT_EQ(util::TypedNumberText(QString::fromUtf8(c.typed)).has_value(), c.number);
    }
}

// `typed` into a field of `kind` that held 50, then the field left: the box its validation
// shows ("title|text|buttons", empty for none, which lets the field be left), then the raw
// value and the text it keeps.
void expectLeft(QLineEdit* edit, int kind, const char* typed, const QString& box, const char* tag, const char* text) {
    // The field is set to 50 and entered first, so a refusal shows 50 back.
    ControlSet(edit, QString("50"), kind);
    ControlGotFocus(edit, kind);
    edit->setText(QString::fromUtf8(typed));
    // Cleared so that only the boxes of this validation are compared.
    ui::script::clear();
    EXPECT_EQ(ControlValidate(edit, kind), box.isEmpty());
    QStringList shown;
    // Each box is written as title|text|buttons; in these tests its title matches the window's
    // title.
    for (const ui::Shown& b : ui::script::shown()) shown << b.title + "|" + b.text + "|" + QString::number(b.buttons);
    EXPECT_EQ(shown, box.isEmpty() ? QStringList() : QStringList{box});
    // Leaving gives the same verdict as validation and, when refusing, restores the old Tag and
    // its display.
    EXPECT_EQ(ControlLostFocus(edit, kind), box.isEmpty());
    EXPECT_EQ(Tag(edit), QString::fromUtf8(tag));
    EXPECT_EQ(edit->text(), QString::fromUtf8(text));
}

// A number typed with digit grouping cannot be read as typed ("." is the decimal point):
// its field's validation refuses it with a box and leaving keeps the raw value the field
// had, shown, in every number kind. One mark alone is the decimal point, and marks that
// group no digits are no number (0).
TEST(TypedField, ANumberWithDigitGroupingIsRefused) {
    QWidget window;
    window.setWindowTitle(QStringLiteral("Lançamento do Diário"));
    auto* edit = new QLineEdit(&window);
    const QString grouped = QStringLiteral(
        "Lançamento do Diário|O valor indicado tem separadores de milhares. Indique-o sem eles, por exemplo 1234,50.|64");
    // A refused text leaves the Tag at 50, shown in its kind's format. "1.234" alone is a decimal
    // (kept as 1,23 in FieldEuro2), marks at uneven distances are no number and keep 0, and
    // FieldText takes the text as it is.
    struct Case { int kind; const char* typed; bool refused; const char* tag; const char* text; } cases[] = {
        {FieldEuro2, "1.234,50", true, "50", "€ 50,00"},
        {FieldEuro2, "1,234.50", true, "50", "€ 50,00"},
        {FieldEuro2, "1.234.567", true, "50", "€ 50,00"},
        {FieldEuro2, "1,234,567", true, "50", "€ 50,00"},
        {FieldEuro2, "12,345.67", true, "50", "€ 50,00"},
        {FieldEuro2, " -1.234,5 ", true, "50", "€ 50,00"},
        {FieldEuro2, "€ 1.234,50", true, "50", "€ 50,00"},
        {FieldEuro2, "€ -1.234.567,89", true, "50", "€ 50,00"},
        {FieldEuro2, "1.234,", true, "50", "€ 50,00"},
        {FieldNumber2, "1.234,50", true, "50", "50,00"},
        {FieldEuro3, "1.234,500", true, "50", "€ 50,000"},
        {FieldNumber3, "1.234,5", true, "50", "50,000"},
        {FieldEuro4, "1.234,5", true, "50", "€ 50,000"},
        {FieldWhole, "1.234.567", true, "50", "50"},
        // Not grouped: one mark is the decimal point; other texts are no number.
        {FieldEuro2, "1.234", false, "1,23", "€ 1,23"},
        {FieldNumber3, "1,234", false, "1,234", "1,234"},
        {FieldEuro2, "1234,50", false, "1234,50", "€ 1.234,50"},
        {FieldEuro2, "1.23,4", false, "0", "€ 0,00"},
        {FieldEuro2, "12.34.567", false, "0", "€ 0,00"},
        {FieldEuro2, "1.234.5", false, "0", "€ 0,00"},
        {FieldEuro2, "1234.567,8", false, "0", "€ 0,00"},
        {FieldEuro2, "1 234,50", false, "0", "€ 0,00"},
        {FieldText, "1.234,50", false, "", "1.234,50"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.typed) + " kind " + QString::number(c.kind).toStdString());
        expectLeft(edit, c.kind, c.typed, c.refused ? grouped : QString(), c.tag, c.text);
        // util::IsGroupedNumberText must agree with the refusals for every number kind.
        if (c.kind != FieldText) EXPECT_EQ(util::IsGroupedNumberText(QString::fromUtf8(c.typed)), c.refused);
    }
    // A percentage keeps its fraction.
    ControlSet(edit, QString("0,125"), FieldPercent);
    ControlGotFocus(edit, FieldPercent);
    edit->setText(QStringLiteral("1.234,5"));
    ui::script::clear();
    EXPECT_FALSE(ControlValidate(edit, FieldPercent));
    EXPECT_FALSE(ControlLostFocus(edit, FieldPercent));
    EXPECT_EQ(Tag(edit), "0,125");
    EXPECT_EQ(edit->text(), "12,50 %");
    ui::script::clear();
}

// An amount from 1.000.000.000.000,00 on, either way, cannot be kept to the cent: its
// field's validation refuses it with a box and leaving keeps the raw value it had, shown.
// A text of more digits than the amount type holds is left to the save to refuse; other
// kinds have no such bound.
TEST(TypedField, AmountsTooLargeToKeepToTheCentAreRefused) {
    QWidget window;
    window.setWindowTitle(QStringLiteral("Lançamento do Diário"));
    auto* edit = new QLineEdit(&window);
    // Kinds with cents (Euro2, Number2, Euro3) refuse amounts from 1.000.000.000.000 of either
    // sign, and anything below passes. A twenty-digit text still passes here, leaving it to the
    // save's check, and FieldWhole has no bound.
    struct Case { int kind; const char* typed; bool refused; const char* tag; const char* text; } cases[] = {
        {FieldEuro2, "999999999999,99", false, "999999999999,99", "€ 999.999.999.999,99"},
        {FieldEuro2, "-999999999999.99", false, "-999999999999,99", "€ -999.999.999.999,99"},
        {FieldEuro2, "1000000000000", true, "50", "€ 50,00"},
        {FieldEuro2, "-1000000000000,00", true, "50", "€ 50,00"},
        {FieldEuro2, "99999999999999,9999", true, "50", "€ 50,00"},
        {FieldEuro2, "€ 1000000000000", true, "50", "€ 50,00"},
        {FieldNumber2, "1000000000000", true, "50", "50,00"},
        {FieldEuro3, "1000000000000", true, "50", "€ 50,000"},
        {FieldEuro2, "12345678901234567890", false, "12345678901234567890", "€ 12.345.678.901.234.567.890,00"},
        {FieldWhole, "1000000000000", false, "1000000000000", "1000000000000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.typed) + " kind " + QString::number(c.kind).toStdString());
        expectLeft(edit, c.kind, c.typed,
                   c.refused ? QStringLiteral("Lançamento do Diário|O valor indicado é demasiado grande.|64") : QString(),
                   c.tag, c.text);
    }
    // A refused amount where the field held none shows none.
    SetTag(edit, QString());
    edit->setText(QStringLiteral("1000000000000"));
    EXPECT_FALSE(ControlLostFocus(edit, FieldEuro2));
    EXPECT_EQ(Tag(edit), "");
    EXPECT_EQ(edit->text(), "");
    ui::script::clear();
}

TEST(TypedField, EmptiedFieldKeepsItsRawValueButWritesNull) {
    // Emptying the text keeps the old raw value 5 in the Tag, yet ControlSql writes null because
    // the text is empty.
    Field f(FieldNumber2);
    f.set(5);
    f.enter();
    f.type("");
    f.leave();
    EXPECT_EQ(f.tag(), "5");
    EXPECT_EQ(f.text(), "");
    EXPECT_EQ(f.sql(), "null");
}

TEST(TypedField, EditingFormByKind) {
    // Entering shows the Tag in editing form. Percentages are multiplied by 100 and shown to at
    // most five decimals (0,123456789 gives 12,34568). FieldEuro3 and FieldNumber3 show three
    // decimals and FieldEuro4 four. FieldWhole is the only kind that also changes the Tag, to the
    // rounded value.
    struct Case { int kind; const char* tag; const char* text; const char* tagAfter; } cases[] = {
        {FieldNumber2, "", "", ""},
        {FieldNumber2, "-1234,5", "-1234,5", "-1234,5"},
        {FieldPercent, "0,125", "12,5", "0,125"},
        {FieldPercent, "0,123456789", "12,34568", "0,123456789"},
        {FieldWhole, "2,5", "2", "2"},
        {FieldEuro3, "1,23456", "1,235", "1,23456"},
        {FieldNumber3, "1,2345", "1,234", "1,2345"},
        {FieldEuro4, "1,23455", "1,2346", "1,23455"},
        {FieldEuro4, "", "", ""},
    };
    for (const auto& c : cases) {
        Field f(c.kind);
        f.type("mostrado");
        SetTag(&f.edit, QString::fromUtf8(c.tag));
        f.enter();
        EXPECT_EQ(f.text(), QString::fromUtf8(c.text)) << c.tag << " kind " << c.kind;
        EXPECT_EQ(f.tag(), QString::fromUtf8(c.tagAfter)) << c.tag << " kind " << c.kind;
        // Whatever the kind, the editing form is wholly selected, so typing replaces it.
        EXPECT_EQ(f.edit.selectedText(), f.text());
    }
    // A Tag that is no number throws on entering a percentage field.
    Field bad(FieldPercent);
    SetTag(&bad.edit, "abc");
    EXPECT_THROW(bad.enter(), err::Error);
}

// An amount keeps what its field shows: typed with more decimals than the kind has, it
// is rounded to them as it is left, halves to the even neighbour as the display rounds;
// within them it is kept as typed. The kind edited with four decimals keeps four.
TEST(TypedField, AnAmountLeftKeepsTheDecimalsItShows) {
    // Leaving rounds to the kind's decimals, halves to even: 0,015 and 0,025 both give 0,02, and
    // -0,005 gives 0 with no sign. Text already within the decimals is kept as typed, so 12.50
    // keeps its trailing zero. FieldEuro4 keeps four decimals and has no SQL form.
    struct Case { int kind; const char* typed; const char* tag; const char* text; const char* sql; } cases[] = {
        {FieldEuro2, "0,005", "0", "€ 0,00", "0"},
        {FieldEuro2, "0,015", "0,02", "€ 0,02", "0.02"},
        {FieldEuro2, "0,025", "0,02", "€ 0,02", "0.02"},
        {FieldEuro2, "-0,005", "0", "€ 0,00", "0"},
        {FieldEuro2, "1234,5678", "1234,57", "€ 1.234,57", "1234.57"},
        {FieldEuro2, "12.50", "12,50", "€ 12,50", "12.50"},
        {FieldEuro2, "999999999999,994", "999999999999,99", "€ 999.999.999.999,99", "999999999999.99"},
        {FieldNumber2, "2,675", "2,68", "2,68", "2.68"},
        {FieldEuro3, "0,0005", "0", "€ 0,000", "0"},
        {FieldNumber3, "1,23456", "1,235", "1,235", "1.235"},
        {FieldEuro4, "1,23455", "1,2346", "€ 1,235", ""},  // kind 10 has no SQL form
        {FieldEuro4, "1,2345", "1,2345", "€ 1,234", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.typed) + " kind " + QString::number(c.kind).toStdString());
        Field f(c.kind);
        f.type(QString::fromUtf8(c.typed));
        EXPECT_TRUE(ControlLostFocus(&f.edit, c.kind));
        EXPECT_EQ(f.tag(), QString::fromUtf8(c.tag));
        EXPECT_EQ(f.text(), QString::fromUtf8(c.text));
        EXPECT_EQ(f.sql(), QString::fromUtf8(c.sql));
    }
    // Rounded up to the limit, the amount is refused as one typed at it, with the box.
    Field f(FieldEuro2);
    f.set(QString("50"));
    f.type("999999999999,995");
    ui::script::clear();
    EXPECT_FALSE(ControlValidate(&f.edit, FieldEuro2));
    EXPECT_EQ(ui::script::shown().size(), 1);
    EXPECT_FALSE(ControlLostFocus(&f.edit, FieldEuro2));
    EXPECT_EQ(f.tag(), "50");
    ui::script::clear();
}

// The check of a save, on what the field holds however it came there: the limit, and
// numbers of more digits than an amount holds; anything else is the save's own concern.
TEST(TypedField, TheSavesCheckOfTheRawAmount) {
    // ControlValidateAmount checks only the Tag. Amounts at or past the bound and numbers with
    // more digits than an amount holds are refused with the box; empty text and text that is no
    // number pass.
    QWidget window;
    window.setWindowTitle(QStringLiteral("Lançamento do Diário"));
    auto* edit = new QLineEdit(&window);
    const struct { const char* raw; bool refused; } cases[] = {
        {"999999999999,99", false}, {"-999999999999,99", false}, {"0", false}, {"", false}, {"abc", false},
        {"1000000000000", true},    {"-1000000000000", true},    {"1000000000009,5", true},
        {"12345678901234567890", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.raw);
        SetTag(edit, QString::fromUtf8(c.raw));
        ui::script::clear();
        EXPECT_EQ(ControlValidateAmount(edit), !c.refused);
        QStringList shown;
        for (const ui::Shown& b : ui::script::shown()) shown << b.title + "|" + b.text + "|" + QString::number(b.buttons);
        EXPECT_EQ(shown, c.refused ? QStringList{"Lançamento do Diário|O valor indicado é demasiado grande.|64"}
                                   : QStringList());
    }
    ui::script::clear();
}

// A number field clicked with the mouse is typed over whole, as after Tab: its focus
// handling selects the whole text and the click keeps it so. Every kind that selects.
TEST(TypedField, ANumberFieldClickedIsTypedOverWhole) {
    // An event filter standing in for a window's focus handling. On focus-in it lets the edit
    // handle the event first and then calls ControlGotFocus; on focus-out it calls
    // ControlLostFocus.
    struct GotFocus : QObject {
        int kind = 0;
        bool eventFilter(QObject* o, QEvent* e) override {
            if (e->type() == QEvent::FocusOut) ControlLostFocus(static_cast<QWidget*>(o), kind);
            if (e->type() != QEvent::FocusIn) return false;
            o->event(e);  // the field's own handling first, as the windows do
            ControlGotFocus(static_cast<QWidget*>(o), kind);
            // Returning true stops the edit from handling the same focus-in a second time.
            return true;
        }
    };
    const struct { int kind; QVariant value; const char* typed; const char* tag; } cases[] = {
        {FieldNumber2, 0, "100", "100"},      {FieldEuro2, 0, "100", "100"},
        {FieldEuro2, 12.5, "7", "7"},         {FieldPercent, QString("0,125"), "20", "0,2"},
        {FieldWhole, 3, "45", "45"},          {FieldEuro3, 1.5, "2", "2"},
        {FieldNumber3, 1.5, "2", "2"},        {FieldEuro4, QString("1,5"), "2", "2"},
    };
    QWidget window;
    auto* other = new QLineEdit(&window);
    auto* edit = new QLineEdit(&window);
    edit->move(0, 40);
    edit->resize(200, 30);
    GotFocus handler;
    edit->installEventFilter(&handler);
    window.show();
    window.activateWindow();
    // Mouse clicks give focus only to an active window, so the test waits for activation.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    for (const auto& c : cases) {
        // Clicks near the start, middle and end of the edit must each leave the whole text
        // selected, so typing replaces it.
        for (int x : {2, 100, 195}) {
            SCOPED_TRACE(QString::number(c.kind).toStdString() + " at " + QString::number(x).toStdString());
            handler.kind = c.kind;
            ControlSet(edit, c.value, c.kind);
            // Focus is moved away and events are processed, so the next click is a fresh focus-in.
            other->setFocus();
            QCoreApplication::processEvents();
            QTest::mouseClick(edit, Qt::LeftButton, {}, QPoint(x, 15));
            EXPECT_EQ(edit->selectedText(), edit->text());
            QTest::keyClicks(edit, c.typed);
            EXPECT_EQ(edit->text(), QString::fromUtf8(c.typed));
            // Focus leaving runs ControlLostFocus, which stores what was typed; 20 in a percentage
            // field becomes 0,2.
            other->setFocus();
            EXPECT_EQ(Tag(edit), QString::fromUtf8(c.tag));
        }
    }
}

TEST(TypedField, PercentageRoundTrip) {
    // A percentage set, entered and left unchanged returns to the same Tag and display, and writes
    // the fraction with a dot.
    Field f(FieldPercent);
    f.set(QString("0,125"));
    EXPECT_EQ(f.text(), "12,50 %");
    f.enter();
    EXPECT_EQ(f.text(), "12,5");
    f.leave();
    EXPECT_EQ(f.tag(), "0,125");
    EXPECT_EQ(f.text(), "12,50 %");
    EXPECT_EQ(f.sql(), "0.125");
}

TEST(TypedField, FreeTextIsSelectedOnEntryAndLosesItsRawValueOnLeaving) {
    // For FieldText, leaving clears the Tag, and SQL trims the text and doubles the quote. A date
    // kind has no editing form, so entering and leaving leave its text and Tag alone.
    Field f(FieldText);
    f.type("O'Neil");
    SetTag(&f.edit, "x");
    f.enter();
    EXPECT_EQ(f.edit.selectedText(), "O'Neil");
    f.leave();
    EXPECT_EQ(f.tag(), "");
    EXPECT_EQ(f.text(), "O'Neil");
    EXPECT_EQ(f.sql(), "'O''Neil'");
    // Kinds without an editing form change nothing.
    Field d(FieldDate);
    d.type("abc");
    SetTag(&d.edit, "x");
    d.enter();
    d.leave();
    EXPECT_EQ(d.text(), "abc");
    EXPECT_EQ(d.tag(), "x");
}

// ------------------------------------------------------------ ControlSql

struct SqlCase {
    const char* text;
    const char* tag;
    int kind;
    const char* expected;
};

TEST(ControlSql, TextBoxByKind) {
    // The auto kind writes the Tag as a number when it is one (12,5 gives 12.5); otherwise it
    // quotes the text untrimmed, and empty text is null. Date kinds give a quoted yyyy-MM-dd
    // hh:mm:ss, or null for a day that does not exist. Number kinds read only a numeric Tag, so
    // any other Tag gives null. FieldEuro4 and kind 11 give an empty string.
    const SqlCase cases[] = {
        {"12,5", "12,5", FieldAuto, "12.5"},
        {"O'Neil", "", FieldAuto, "'O''Neil'"},
        {" x ", "abc", FieldAuto, "' x '"},  // not trimmed
        {"", "12", FieldAuto, "null"},
        {"14-10-2012", "", FieldDate, "'2012-10-14 00:00:00'"},
        {"14-10-2012 16:04:36", "", FieldDateTime, "'2012-10-14 16:04:36'"},
        {"31-02-2012", "", FieldDate, "null"},
        {"  a  ", "", FieldText, "'a'"},
        {"€ 1.234,50", "1234,5", FieldEuro2, "1234.5"},
        {"x", "1; DROP TABLE x", FieldNumber2, "null"},
        {"x", "", FieldWhole, "null"},
        {"x", "5", FieldEuro4, ""},
        {"x", "5", 11, ""},
    };
    for (const auto& c : cases) {
        QLineEdit e(QString::fromUtf8(c.text));
        SetTag(&e, QString::fromUtf8(c.tag));
        EXPECT_EQ(ControlSql(&e, c.kind), QString::fromUtf8(c.expected)) << c.text << " kind " << c.kind;
    }
}

TEST(ControlSql, LabelReadsTheRawValueOrElseTheCaption) {
    // A label with a numeric Tag writes that number, and any other Tag is quoted as a string
    // value. Without a Tag, the label reads its caption by kind.
    const SqlCase cases[] = {
        {"", "", FieldAuto, "null"},
        {"O'Neil", "", FieldAuto, "'O''Neil'"},
        {"x", "12,5", FieldAuto, "12.5"},
        {"x", "1; DROP TABLE x", FieldAuto, "'1; DROP TABLE x'"},  // stays a value
        {"12,5", "", FieldNumber2, "12.5"},
        {"€ 9,00", "9", FieldEuro2, "9"},
        {"14-10-2012", "", FieldDate, "'2012-10-14 00:00:00'"},
        {" a ", "", FieldText, "'a'"},
        {"x", "", FieldEuro4, ""},
    };
    for (const auto& c : cases) {
        QLabel l(QString::fromUtf8(c.text));
        SetTag(&l, QString::fromUtf8(c.tag));
        EXPECT_EQ(ControlSql(&l, c.kind), QString::fromUtf8(c.expected)) << c.text << " kind " << c.kind;
    }
}

// A list writes the selected item's data only when that data is a whole number. No selection,
// missing data or text data all give null.
TEST(ControlSql, ListsGiveTheSelectedItemDataAsAWholeNumber) {
    QComboBox combo;
    fill(combo);
    combo.addItem("sem dados");
    combo.setCurrentIndex(-1);
    EXPECT_EQ(ControlSql(&combo, 0), "null");
    combo.setCurrentIndex(2);
    EXPECT_EQ(ControlSql(&combo, 0), "3");
    combo.setCurrentIndex(3);
    EXPECT_EQ(ControlSql(&combo, 0), "null");
    combo.setItemData(3, QString("1 OR 1=1"));
    EXPECT_EQ(ControlSql(&combo, 0), "null");

    QListWidget list;
    (new QListWidgetItem("a", &list))->setData(Qt::UserRole, 7);
    new QListWidgetItem("b", &list);
    EXPECT_EQ(ControlSql(&list, 0), "null");
    list.setCurrentRow(0);
    EXPECT_EQ(ControlSql(&list, 0), "7");
    list.setCurrentRow(1);
    EXPECT_EQ(ControlSql(&list, 0), "null");

    // An editable combo writes its trimmed text quoted with the quote doubled, or null when the
    // text is empty.
    QComboBox editable;
    editable.setEditable(true);
    EXPECT_EQ(ControlSql(&editable, 0), "null");
    editable.setEditText("  O'Neil ");
    EXPECT_EQ(ControlSql(&editable, 0), "'O''Neil'");
}

// A one-character find is replaced case-sensitively. A longer find or an empty replacement gives
// an empty string, and Null throws.
TEST(CharReplace, OneCharacterForAnother) {
    EXPECT_EQ(CharReplace(QString("1,5"), ",", "."), "1.5");
    EXPECT_EQ(CharReplace(1234.5, ",", "."), "1234.5");
    EXPECT_EQ(CharReplace(QString("AaA"), "a", "x"), "AxA");
    EXPECT_EQ(CharReplace(QString("abc"), "ab", "x"), "");
    EXPECT_EQ(CharReplace(QString("abc"), "a", ""), "");
    EXPECT_EQ(CharReplace(QString(""), "a", "b"), "");
    EXPECT_THROW(CharReplace(QVariant(), "a", "b"), err::Error);
}

}  // namespace
