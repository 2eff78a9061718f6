/*
 * Checks util::Money, a fixed-point amount kept as a count of ten-thousandths (fromInteger(100)
 * equals a thousand tenths). The tests cover reading it from text, doubles and QVariant, rounding
 * half to even, arithmetic, and writing it back as text. All tests but the rounding one are
 * parameterised by testenv::UnderEachLocale, so parsing and formatting are shown not to depend on
 * the process locale.
 */
#include <gtest/gtest.h>

#include "Shared_Modules/Money.h"
#include "tests/support/Locales.h"

using util::Money;

namespace {

// Money to and from texts and doubles, under each locale of the table.
using MoneyTexts = testenv::UnderEachLocale<>;

// One parse expectation: ok says whether fromText must give a value, and units is the expected
// count of ten-thousandths, read only when ok is true.
struct TextCase {
    const char* text;
    bool ok;
    qint64 units;
};

TEST_P(MoneyTexts, ReadsPlainDecimalTextRoundingHalfToEvenAtFourDecimals) {
    // Comma or dot is taken as the decimal mark, but grouping is refused. Digits past the fourth
    // round half to even: 0,00015 is 1.5 units and becomes 2, and 0,00005 is 0.5 and becomes 0.
    const TextCase cases[] = {
        {"12,5", true, 125000},       {"12.5", true, 125000},     {"-0,0001", true, -1},
        {" 7 ", true, 70000},         {"+3", true, 30000},        {",5", true, 5000},
        {"0,00005", true, 0},         {"0,00015", true, 2},       {"0,000151", true, 2},
        {"-0,00025", true, -2},       {"1.234,5", false, 0},      {"12a", false, 0},
        {"", false, 0},               {"1e3", false, 0},          {"€ 5", false, 0},
        {"99999999999999999999", false, 0},
    };
    for (const auto& c : cases) {
        const auto m = Money::fromText(QString::fromUtf8(c.text));
        EXPECT_EQ(m.has_value(), c.ok) << c.text;
        // Reading units only when both sides agree keeps a mismatch, already reported above, from
        // dereferencing an empty optional.
        if (m && c.ok) EXPECT_EQ(m->units(), c.units) << c.text;
    }
}

TEST_P(MoneyTexts, DoublesAreTakenAsTheDecimalTheyStandFor) {
    EXPECT_EQ(Money::fromDouble(0.1)->units(), 1000);
    EXPECT_EQ(Money::fromDouble(0.125)->units(), 1250);
    EXPECT_EQ(Money::fromDouble(1234.56785)->units(), 12345678);  // tie to even
    // -2.00015 is -20001.5 units, a tie that goes to the even -20002.
    EXPECT_EQ(Money::fromDouble(-2.00015)->units(), -20002);
    EXPECT_FALSE(Money::fromDouble(std::numeric_limits<double>::quiet_NaN()));
    EXPECT_FALSE(Money::fromDouble(1e300));
    // Summing tenths never drifts.
    Money sum;
    // Each tenth converts to exactly 1000 units, so a thousand of them make 1,000,000 units, which
    // is fromInteger(100).
    for (int i = 0; i < 1000; ++i) sum += *Money::fromDouble(0.1);
    EXPECT_EQ(sum, Money::fromInteger(100));
    EXPECT_DOUBLE_EQ(Money::fromUnits(-12345).toDouble(), -1.2345);
}

TEST(Money, RoundsHalfToEvenToFewerDecimals) {
    // Rounding to d decimals works in steps of 10^(4-d) units. For example, 1250 to 2 decimals is
    // 12.5 steps of 100, a tie that goes to 12 (1200), while 1251 is past the tie and goes to 13.
    struct Case { qint64 units; int decimals; qint64 expected; } cases[] = {
        {1250, 2, 1200},   {1350, 2, 1400},   {1251, 2, 1300},   {-1250, 2, -1200},
        {-1350, 2, -1400}, {25000, 0, 20000}, {35000, 0, 40000}, {12345, 4, 12345},
        {12345, 3, 12340}, {-5000, 0, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Money::fromUnits(c.units).rounded(c.decimals).units(), c.expected)
            << c.units << " to " << c.decimals;
}

TEST_P(MoneyTexts, ArithmeticComparisonAndText) {
    const Money a = *Money::fromText("10,10");
    const Money b = *Money::fromText("0,20");
    // toString drops trailing zeros and writes a comma under every locale, so 10,10 + 0,20 prints
    // as 10,3. Another separator can be passed, as for -a.
    EXPECT_EQ((a + b).toString(), "10,3");
    EXPECT_EQ((b - a).toString(), "-9,9");
    EXPECT_EQ((a * 3).toString(), "30,3");
    EXPECT_EQ((-a).toString(QLatin1Char('.')), "-10.1");
    EXPECT_EQ(Money::fromInteger(10).dividedBy(3).toString(), "3,3333");
    EXPECT_EQ(Money::fromUnits(5).dividedBy(2).units(), 2);   // 2,5 ten-thousandths -> 2
    EXPECT_EQ(Money::fromUnits(-7).dividedBy(2).units(), -4); // -3,5 -> -4
    EXPECT_TRUE(b < a);
    EXPECT_TRUE(a >= a);
    EXPECT_EQ(Money().toString(), "0");
    EXPECT_EQ(a.abs(), (-a).abs());
}

// fromVariant accepts a Money variant, a double, text in either decimal form, and an integer
// counted in whole units. An invalid variant or unreadable text gives no value.
TEST_P(MoneyTexts, TravelsInVariants) {
    const Money m = *Money::fromText("-1234,5");
    EXPECT_EQ(Money::fromVariant(m.toVariant()), m);
    EXPECT_EQ(Money::fromVariant(QVariant(-1234.5)), m);
    EXPECT_EQ(Money::fromVariant(QVariant(QStringLiteral("-1234.5"))), m);
    EXPECT_EQ(Money::fromVariant(QVariant(qlonglong(7)))->units(), 70000);
    EXPECT_FALSE(Money::fromVariant(QVariant()));
    EXPECT_FALSE(Money::fromVariant(QVariant(QStringLiteral("abc"))));
}

INSTANTIATE_LOCALES(MoneyTexts);

}  // namespace
