#pragma once
// Numbers, dates and texts as the system shows and reads them: one formatter for the
// display patterns, one parser for typed numbers, one date reader. Portuguese
// separators ("," decimal, "." grouping) whatever the machine's locale.
#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QVariant>
#include <optional>

namespace util {

// An exact decimal number of any length, as read from text or from a value. Used
// where numbers are only read, rounded and shown; amounts are computed in Money.
class Decimal {
public:
    Decimal() = default;  // zero

    // Plain decimal text: optional blanks around, an optional sign, digits with at
    // most one separator, "," or "." (both mean the decimal point: "99.9" is 99,9).
    // Anything else is not a number: digit grouping ("1.234,5"), exponents, currency
    // signs, inner blanks.
    static std::optional<Decimal> parse(const QString& text);
    // The decimal the double stands for (its shortest exact form: 0.1 is 0,1).
    static std::optional<Decimal> fromDouble(double d);
    static Decimal fromInteger(qint64 v);
    // A number in a value: numbers of any type, Money, and texts that parse; true is 1.
    static std::optional<Decimal> fromVariant(const QVariant& v);

    bool isNegative() const { return negative_; }
    bool isZero() const { return int_ == QLatin1String("0") && frac_.isEmpty(); }
    int decimals() const { return frac_.size(); }

    // Halves to the even neighbour.
    Decimal rounded(int decimals) const;
    // rounded(decimals).isZero(), without making the rounded number.
    bool roundsToZero(int decimals) const;
    // Rounded to so many significant digits (the precision of a single float, 7).
    Decimal roundedSignificant(int digits) const;
    // Multiplied by 10^places (negative places divide).
    Decimal shifted(int places) const;
    Decimal abs() const;

    // Fits a 64-bit whole number (after rounding away any fraction: none here).
    std::optional<qint64> toInt64() const;
    double toDouble() const;
    // Plain text without grouping and without trailing zeros: "-1234,5".
    QString toPlain(QChar decimalSeparator = QLatin1Char(',')) const;
    // Integer digits grouped by three with "." and exactly `decimals` decimals
    // after ",", without sign ("1.234,50").
    QString toGrouped(int decimals, bool group) const;

    bool operator==(const Decimal& o) const;
    bool operator!=(const Decimal& o) const { return !(*this == o); }

private:
    void normalise();
    // The digits rounded to `decimals` (half to even) as one whole number of
    // 10^-decimals, when that has at most 18 digits: lists format many amounts, and a
    // whole number spares the texts that rounded() makes.
    std::optional<quint64> roundedUnits(int decimals) const;
    bool negative_ = false;
    QString int_ = QStringLiteral("0");  // digits, no leading zeros ("0" for none)
    QString frac_;                       // digits, no trailing zeros
};

// The text of a value by the default conversion under the Portuguese regional
// settings: numbers plain with "," ("12,5"), dates as
// "dd-mm-yyyy Hh:Nn:Ss" ("dd-mm-yyyy" at midnight, "Hh:Nn:Ss" on the zero date
// 30-12-1899), true/false as "1"/"0", Null as the empty text.
QString ValueText(const QVariant& v);

// Whether the value is a number (Decimal::fromVariant succeeds).
bool IsNumeric(const QVariant& v);

// The number typed into a number field, as its plain text: as typed for a plain number
// ("-1234.5", "12,5"), the number itself for a display form ("€ 12,50" gives "12,5");
// nothing when the text is no number. A number is what Decimal::parse reads (digits 0-9 with at
// most one decimal separator, "," or "." both read as the decimal comma, an optional
// leading sign, blanks around), optionally after "€" and blanks, with blanks allowed
// between the sign and the digits: so the display patterns' own texts read back ("€ 12,50",
// "€ -3,00", "- 3,00"). Digit grouping ("1.234,50", "12,345.67"), digits of other scripts
// ("١٢٣"), exponents, a "€" anywhere else and every other character are no number.
std::optional<QString> TypedNumberText(const QString& text);

// Whether a typed text is a number written with digit grouping: groups of three digits
// after the first one to three, all marked by the same one of "." and ",", and at least
// two marks in all ("1.234,50", "1.234.567", "12,345.67", "€ -1.234,50"). One mark alone
// is the decimal point ("1.234" is 1,234), so such a number cannot be read as typed.
bool IsGroupedNumberText(const QString& text);

// The date in a value: QDateTime, QDate, QTime (on the zero date 30-12-1899) or a
// text in the regional day-month-year order ("31-12-2012", "31/12/2012", with an
// optional time "10:00" or "10:00:00"), in ISO order ("2012-12-31 10:00:00",
// "2012-12-31T10:00:00") or a time of day alone. A day that does not exist
// ("31-02-2012") is no date.
std::optional<QDateTime> ReadDate(const QVariant& v);

// The zero date (30-12-1899), which a time of day alone carries in the stored data.
QDate ZeroDate();
// 1 January 1900 at 00:00: no date, throughout the system.
QDateTime NoDate();

// Portugal's Portuguese, whatever the machine's language: the day and month names of the
// patterns below and of the date pickers' calendars.
const QLocale& PortugueseLocale();

// Formats a value by one of the system's display patterns:
//   dates  "dd-mm-yyyy", "dd-mm-yyyy Hh:Nn:Ss", "yyyy-mm-dd Hh:Nn:Ss", "Hh:Nn", "dd mmmm",
//          "dddd" (day and month names in Portuguese: "segunda-feira", "janeiro")
//   numbers "#,##0.00;- #,##0.00", "#,##0.000;- #,##0.000", "#,##0.00", "#,##0.000",
//          "€ #,##0.00;€ -#,##0.00", "€ #,##0.000;€ -#,##0.000", "0.00 %", "#,##0"
// Decimals dropped are rounded half to even; a value that rounds to zero shows as
// positive. A value the pattern cannot read (a text that is no date or number) is
// shown as its own text, so the user sees what is stored; Null gives the empty text.
QString Format(const QVariant& value, const QString& pattern);
QString FormatNumber(const Decimal& value, const QString& pattern);
QString FormatDate(const QDateTime& value, const QString& pattern);

}  // namespace util
