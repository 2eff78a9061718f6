// The values the editor puts into its statements and the amounts it offers.
#include <gtest/gtest.h>

#include "journal/lines/modLines.h"
#include "platform/error/Error.h"

namespace {

using journal::AccountCodeLiteral;
using journal::AmountLiteral;
using journal::BalancingAmounts;
using journal::ContainsPattern;

TEST(AccountCodeLiteralTest, AWholeNumberIsItsDigitsAnythingElseNothing) {
    const struct {
        const char* typed;
        const char* literal;  // nullptr: no account can have it
    } cases[] = {
        {"11", "'11'"},    {"0011", "'11'"}, {" 12 ", "'12'"}, {"11,0", "'11'"}, {"11.00", "'11'"},
        {"0", "'0'"},      {"1,5", nullptr}, {"1.5", nullptr}, {"abc", nullptr}, {"", nullptr},
        {"1.234,5", nullptr}, {"12' OR '1'='1", nullptr},
    };
    for (const auto& c : cases) {
        const auto got = AccountCodeLiteral(QString::fromUtf8(c.typed));
        if (c.literal)
            EXPECT_EQ(got.value_or("(none)"), QString::fromUtf8(c.literal)) << c.typed;
        else
            EXPECT_FALSE(got.has_value()) << c.typed;
    }
}

TEST(ContainsPatternTest, TheTypedTextIsTakenLiterally) {
    const struct {
        const char* typed;
        const char* pattern;
    } cases[] = {
        {"VEN", R"('%VEN%' ESCAPE '\')"},
        {"O'B", R"('%O''B%' ESCAPE '\')"},
        {"10%", R"('%10\%%' ESCAPE '\')"},
        {"A_B", R"('%A\_B%' ESCAPE '\')"},
        {R"(a\b)", R"('%a\\b%' ESCAPE '\')"},
        {"' OR ''='", R"('%'' OR ''''=''%' ESCAPE '\')"},
    };
    for (const auto& c : cases) EXPECT_EQ(ContainsPattern(QString::fromUtf8(c.typed)), QString::fromUtf8(c.pattern));
}

// What a new line offers for the sums of the entry's lines.
TEST(BalancingAmountsTest, TheShortSideTakesTheDifferenceInWholeCents) {
    const struct {
        QVariant debitos, creditos;
        const char* debito;
        const char* credito;
    } cases[] = {
        {150.0, 100.0, "0", "50"},
        {100.0, 150.0, "50", "0"},
        {100.0, 100.0, "0", "0"},
        {QVariant(), QVariant(), "0", "0"},         // no lines
        {QVariant(), 40.0, "0", "0"},               // no line with a debit
        {40.0, QVariant(), "0", "40"},              // no line with a credit
        {30000000.5, 0.25, "0", "30000000,25"},     // beyond what 32 bits of cents hold
        {0.0, 30000000.0, "30000000", "0"},
        {10.005, 0.0, "0", "10"},                   // half a cent to the even cent
        {10.015, 0.0, "0", "10,02"},
        {0.0, 10.025, "10,02", "0"},
        {QStringLiteral("12,345"), QStringLiteral("0"), "0", "12,34"},
    };
    for (const auto& c : cases) {
        const journal::Proposal p = BalancingAmounts(c.debitos, c.creditos);
        EXPECT_EQ(p.debito.toString(), QString::fromUtf8(c.debito)) << c.debitos.toString().toStdString();
        EXPECT_EQ(p.credito.toString(), QString::fromUtf8(c.credito)) << c.debitos.toString().toStdString();
    }
}

TEST(AmountLiteralTest, RoundedToFourDecimalsWithAPoint) {
    EXPECT_EQ(AmountLiteral("12,5"), "12.5");
    EXPECT_EQ(AmountLiteral("12.5"), "12.5");
    EXPECT_EQ(AmountLiteral("0,123456"), "0.1235");
    EXPECT_EQ(AmountLiteral("0,00005"), "0");  // half to even
    EXPECT_EQ(AmountLiteral("-3"), "-3");
    EXPECT_EQ(AmountLiteral(""), "null");
    EXPECT_THROW(AmountLiteral("abc"), err::Error);
    EXPECT_THROW(AmountLiteral("1.234,5"), err::Error);
}

}  // namespace
