/*
 * Checks how util::Format, util::ValueText, Decimal and util::ReadDate turn values into text and
 * text back into values, each test walking a table of cases. The TEST_P suites run once for each
 * locale in the table given to INSTANTIATE_LOCALES, and the plain TEST cases run only once. The
 * expected text always uses Portuguese separators and names, and halves round to even. Input a
 * pattern cannot read is shown unchanged.
 */
#include <gtest/gtest.h>

#include <QLocale>

#include "platform/dates/Dates.h"
#include "Shared_Modules/Formats.h"
#include "Shared_Modules/Money.h"
#include "tests/support/Locales.h"

using util::Decimal;
using util::Format;

namespace {

// The expected text is UTF-8 because some cases hold € or ç, so the loops decode it with
// QString::fromUtf8 before comparing.
struct FormatCase {
    QVariant value;
    const char* pattern;
    const char* expected;
};

// Used only in failure messages, so that a null value reads "Null" and cannot be confused with an
// empty string.
QString show(const QVariant& v) { return v.isValid() ? v.toString() : QStringLiteral("Null"); }

// The number formats and readers, under each locale of the table.
using NumberFormats = testenv::UnderEachLocale<>;

// After a ';', the pattern text is the negative section; without one, a plain minus is put in
// front, so -1234.5 with "#,##0.00" gives "-1.234,50". A value that rounds to zero loses its sign,
// so -0.004 gives "€ 0,00". Text beyond the range of a whole number is still rounded digit by
// digit, so 9999999999999999,995 carries to 10.000.000.000.000.000,00.
TEST_P(NumberFormats, NumberPatternsUsePortugueseSeparatorsAndHalfToEven) {
    const FormatCase cases[] = {
        {-1234.5, "#,##0.00;- #,##0.00", "- 1.234,50"},
        {1234.5, "#,##0.00;- #,##0.00", "1.234,50"},
        {1234567.891, "#,##0.000;- #,##0.000", "1.234.567,891"},
        {-0.5, "#,##0.000;- #,##0.000", "- 0,500"},
        {-1234.5, "#,##0.00", "-1.234,50"},
        {999.9995, "#,##0.000", "1.000,000"},
        {-1234.5, "€ #,##0.00;€ -#,##0.00", "€ -1.234,50"},
        {1234.5, "€ #,##0.00;€ -#,##0.00", "€ 1.234,50"},
        {0.0625, "€ #,##0.000;€ -#,##0.000", "€ 0,062"},
        {0.125, "0.00 %", "12,50 %"},
        {-0.0005, "0.00 %", "-0,05 %"},
        {2.5, "#,##0", "2"},
        {3.5, "#,##0", "4"},
        {-1234567, "#,##0", "-1.234.567"},
        {0.125, "#,##0.00", "0,12"},   // tie to even
        {0.135, "#,##0.00", "0,14"},
        {QString("1234,5"), "€ #,##0.00;€ -#,##0.00", "€ 1.234,50"},
        {QString("99.9"), "#,##0.00", "99,90"},
        {util::Money::fromUnits(-12345).toVariant(), "#,##0.00;- #,##0.00", "- 1,23"},
        // Zero shows positive, also when a small negative rounds to it.
        {0, "#,##0.00;- #,##0.00", "0,00"},
        {-0.001, "#,##0.00;- #,##0.00", "0,00"},
        {-0.004, "€ #,##0.00;€ -#,##0.00", "€ 0,00"},
        {-0.4, "#,##0", "0"},
        // Digits past what a whole number holds, and a carry into the nineteenth digit.
        {QString("1234567890123456789,125"), "#,##0.00", "1.234.567.890.123.456.789,12"},
        {QString("-1234567890123456789,135"), "#,##0.00;- #,##0.00", "- 1.234.567.890.123.456.789,14"},
        {QString("9999999999999999,995"), "#,##0.00", "10.000.000.000.000.000,00"},
        {QString("-0,0000000000000000000001"), "#,##0.00;- #,##0.00", "0,00"},
        // What a pattern cannot read is shown as it is.
        {QString("abc"), "#,##0.00", "abc"},
        {QString("1.234,5"), "#,##0.00", "1.234,5"},
    };
    // Each failure names the value and the pattern, since the table row number is not reported.
    for (const auto& c : cases)
        EXPECT_EQ(Format(c.value, c.pattern), QString::fromUtf8(c.expected))
            << show(c.value).toStdString() << " in " << c.pattern;
}

// In these patterns "mm" is the month and "Nn" the minutes. Year 812 is padded to four digits, and
// a bare QDate shows a midnight time. Date text is reformatted only when it names a real day.
TEST(Formats, DatePatterns) {
    const QDateTime dt(QDate(2012, 10, 4), QTime(6, 4, 36));
    const FormatCase cases[] = {
        {dt, "dd-mm-yyyy", "04-10-2012"},
        {dt, "dd-mm-yyyy Hh:Nn:Ss", "04-10-2012 06:04:36"},
        {dt, "yyyy-mm-dd Hh:Nn:Ss", "2012-10-04 06:04:36"},
        {dt, "Hh:Nn", "06:04"},
        {QDateTime(QDate(812, 1, 2), QTime(23, 0)), "yyyy-mm-dd Hh:Nn:Ss", "0812-01-02 23:00:00"},
        {QDate(2012, 12, 31), "dd-mm-yyyy Hh:Nn:Ss", "31-12-2012 00:00:00"},
        {QString("2012-12-31 10:00:00"), "dd-mm-yyyy", "31-12-2012"},
        {QString("31-02-2012"), "dd-mm-yyyy", "31-02-2012"},  // no date: shown as it is
        // Day and month names in Portuguese whatever the machine's language.
        {dt, "dd mmmm", "04 outubro"},
        {QDate(2024, 3, 5), "dd mmmm", "05 março"},
        {QDate(2006, 1, 2), "dddd, dd mmmm", "segunda-feira, 02 janeiro"},
        {dt, "yyyy", "2012"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Format(c.value, c.pattern), QString::fromUtf8(c.expected))
            << show(c.value).toStdString() << " in " << c.pattern;
    // A null value gives empty text here, not the "Null" that show prints.
    EXPECT_EQ(Format(QVariant(), "dd-mm-yyyy"), "");
}

// The default locale is copied before it is switched to US English and put back afterwards. EXPECT
// failures do not return early, so the restore still runs.
TEST(Formats, FormattingIgnoresTheMachineLocale) {
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(Format(-1234.5, "#,##0.00;- #,##0.00"), "- 1.234,50");
    EXPECT_EQ(util::ValueText(12.5), "12,5");
    EXPECT_EQ(Format(QDate(2024, 3, 5), "dd mmmm"), QString::fromUtf8("05 março"));
    QLocale::setDefault(saved);
}

// Either a point or a comma is taken as the single decimal mark, surrounding spaces and one
// leading sign are allowed, and leading zeros are dropped. Thousands marks, exponents, currency
// signs and empty text are refused. toPlain writes a comma and trims trailing zeros, so " -12,50 "
// becomes "-12,5".
TEST_P(NumberFormats, TypedNumbersAcceptOnlyPlainDecimals) {
    struct Case { const char* text; const char* plain; } cases[] = {
        {"99.9", "99,9"},   {"99,9", "99,9"},   {" -12,50 ", "-12,5"}, {"+0", "0"},
        {"-0", "0"},        {"007", "7"},       {".5", "0,5"},         {"5.", "5"},
        {"1.234,5", nullptr}, {"1,234.5", nullptr}, {"1 234", nullptr}, {"1e5", nullptr},
        {"", nullptr},      {" ", nullptr},     {",", nullptr},        {"--1", nullptr},
        {"12-", nullptr},   {"€ 5", nullptr},   {"0x10", nullptr},     {"1;DROP", nullptr},
    };
    for (const auto& c : cases) {
        const auto d = Decimal::parse(QString::fromUtf8(c.text));
        if (!c.plain) {
            EXPECT_FALSE(d) << c.text;
        } else {
            // ASSERT ends the test here, so an empty result is never dereferenced below.
            ASSERT_TRUE(d) << c.text;
            EXPECT_EQ(d->toPlain(), QString::fromUtf8(c.plain)) << c.text;
        }
    }
}

// A negative decimal count rounds to the left of the point: 1250 at -2 ties between 1200 and 1300
// and goes to 1200, since 12 is even.
TEST_P(NumberFormats, DecimalRounding) {
    struct Case { const char* in; int decimals; const char* out; } cases[] = {
        {"2,5", 0, "2"},      {"3,5", 0, "4"},      {"-2,5", 0, "-2"},   {"-3,5", 0, "-4"},
        {"2,51", 0, "3"},     {"9,995", 2, "10"},   {"0,125", 2, "0,12"}, {"1250", -2, "1200"},
        {"1,2345", 6, "1,2345"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Decimal::parse(c.in)->rounded(c.decimals).toPlain(), QString::fromUtf8(c.out))
            << c.in << " to " << c.decimals;
    // Significant digits are counted from the first nonzero digit. In 0,000123456789 the seven
    // kept digits are 1234568.
    EXPECT_EQ(Decimal::parse("12,3456789")->roundedSignificant(7).toPlain(), "12,34568");
    EXPECT_EQ(Decimal::parse("0,000123456789")->roundedSignificant(7).toPlain(), "0,0001234568");
    // shifted moves the decimal point by powers of ten, two places right and then two left.
    EXPECT_EQ(Decimal::parse("0,125")->shifted(2).toPlain(), "12,5");
    EXPECT_EQ(Decimal::parse("12,5")->shifted(-2).toPlain(), "0,125");
    // These results are the shortest decimal text, written out in full rather than with an
    // exponent.
    EXPECT_EQ(Decimal::fromDouble(0.1)->toPlain(), "0,1");
    EXPECT_EQ(Decimal::fromDouble(1e-7)->toPlain(), "0,0000001");
}

// Both day-month-year (with "-" or "/") and ISO year-first text are read. Fractional seconds are
// dropped. A time alone gets the date 1899-12-30. Impossible days, two-digit years, mixed
// separators, plain numbers and null give no date.
TEST(Formats, DateReader) {
    struct Case { QVariant value; QDateTime expected; } cases[] = {
        {QString("31-12-2012"), dates::At(QDate(2012, 12, 31), QTime(0, 0))},
        {QString("31/12/2012"), dates::At(QDate(2012, 12, 31), QTime(0, 0))},
        {QString("1-2-2012 8:05"), dates::At(QDate(2012, 2, 1), QTime(8, 5))},
        {QString(" 2012-12-31 10:00:00 "), dates::At(QDate(2012, 12, 31), QTime(10, 0))},
        {QString("2012-12-31T10:00:01.500"), dates::At(QDate(2012, 12, 31), QTime(10, 0, 1))},
        {QString("14:30"), dates::At(QDate(1899, 12, 30), QTime(14, 30))},
        {QDate(2012, 2, 29), dates::At(QDate(2012, 2, 29), QTime(0, 0))},
        {QTime(7, 0), dates::At(QDate(1899, 12, 30), QTime(7, 0))},
        {QString("31-02-2012"), QDateTime()},
        {QString("29-02-2011"), QDateTime()},
        {QString("12-31-2012"), QDateTime()},
        {QString("31-12-12"), QDateTime()},
        {QString("31-12/2012"), QDateTime()},
        {QString("25:00"), QDateTime()},
        {QString("- - -"), QDateTime()},
        {QString("abc"), QDateTime()},
        {41000, QDateTime()},
        {QVariant(), QDateTime()},
    };
    for (const auto& c : cases) {
        // An empty optional is compared as an invalid QDateTime, so rejected cases expect
        // QDateTime().
        const auto d = util::ReadDate(c.value);
        EXPECT_EQ(d.value_or(QDateTime()), c.expected) << show(c.value).toStdString();
    }
}

// A midnight datetime shows only the date. One on 1899-12-30 shows only the time, and true shows
// "1".
TEST_P(NumberFormats, ValueTextIsTheRegionalDefaultText) {
    const FormatCase cases[] = {
        {12.5, "", "12,5"},
        {-3, "", "-3"},
        {true, "", "1"},
        {QString(" a "), "", " a "},
        {QDateTime(QDate(2012, 10, 14), QTime(16, 4, 36)), "", "14-10-2012 16:04:36"},
        {QDateTime(QDate(2012, 10, 14), QTime(0, 0)), "", "14-10-2012"},
        {QDateTime(QDate(1899, 12, 30), QTime(9, 5)), "", "09:05:00"},
        {QVariant(), "", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(util::ValueText(c.value), c.expected);
}

// Creates the NumberFormats suites for each locale. The tests declared with TEST are not repeated
// per locale.
INSTANTIATE_LOCALES(NumberFormats);

}  // namespace
