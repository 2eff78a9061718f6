// The line rules of the two statements over hand-made figure rows (no database): which
// rows count for a line, with which sign, and how the terms and the sums are rounded.
#include <gtest/gtest.h>

#include "reports/modStatements.h"

namespace {

using mapas::FigureRow;
using mapas::Statement;

// Builds a money value from decimal text; the text must be one Money::fromText accepts, since its
// result is dereferenced without a check.
QVariant n(const char* decimal) { return util::Money::fromText(QLatin1String(decimal))->toVariant(); }
// A line code as a text variant, the form both links of a row take.
QVariant code(const char* c) { return QString::fromLatin1(c); }
// An invalid variant standing for a Null column: a missing link, or a missing balance or term.
const QVariant null;

// A balance-sheet row: links, then saldo, saldo_ac, debit balances, credit balances.
FigureRow bs(QVariant activo, QVariant passivo, QVariant saldo, QVariant saldoAc, QVariant dev = null,
             QVariant devAc = null, QVariant cred = null, QVariant credAc = null) {
    // The braces follow FigureRow's column order, so the debit and credit balances, when left out,
    // come in as Null.
    return {activo, passivo, saldo, saldoAc, dev, devAc, cred, credAc};
}
// Income-statement rows leave all four debit and credit balance columns Null, so their cases rest
// on saldo and saldo_ac alone.
FigureRow is(QVariant activo, QVariant passivo, QVariant saldo, QVariant saldoAc) {
    return {activo, passivo, saldo, saldoAc, null, null, null, null};
}

TEST(StatementFigures, LineRulesOfBothStatements) {
    const struct Case {
        const char* what;
        Statement statement;
        mapas::StatementLine line;
        QVector<FigureRow> rows;
        const char* period;
        const char* previous;
    } cases[] = {
        {"both links: the debit balance to the asset line, unsigned", Statement::BalanceSheet, {"A10101", 1},
         {bs(code("A10101"), code("P20301"), n("60"), n("5"), n("100"), n("7"), n("40"), n("2"))}, "100", "7"},
        {"both links: the credit balance to the liability line, unsigned", Statement::BalanceSheet, {"P20301", 2},
         {bs(code("A10101"), code("P20301"), n("60"), n("5"), n("100"), n("7"), n("40"), n("2"))}, "40", "2"},
        {"both links naming the line: debit and credit balances", Statement::BalanceSheet, {"A10101", 1},
         {bs(code("A10101"), code("a10101"), n("60"), n("5"), n("100"), n("7"), n("40"), n("2"))}, "140", "9"},
        {"only the liability link: type 2 negates, each term to 3 decimals, the sum to 2",
         Statement::BalanceSheet, {"P20301", 2}, {bs(null, code("P20301"), n("-250.004"), n("-0.0049"))}, "250", "0"},
        {"only the asset link on a type 1 line: as it stands", Statement::BalanceSheet, {"A10101", 1},
         {bs(code("A10101"), null, n("-250.004"), n("1.0055"))}, "-250", "1.01"},
        {"halves to even: 0.0045 + 0.0045 is 0.004 + 0.004, then 0.01; 0.014 + 0.002 is 0.02", Statement::BalanceSheet, {"A1", 1},
         {bs(code("A1"), null, n("0.0045"), n("0.0135")), bs(code("A1"), null, n("0.0045"), n("0.0025"))}, "0.01",
         "0.02"},
        {"two rows add up; other lines, blank links and Null terms count nothing", Statement::BalanceSheet,
         {"A10101", 1},
         {bs(code("A10101"), null, n("10"), null), bs(code("A10101"), code(" "), n("5"), n("3")),
          bs(code("A10102"), null, n("99"), n("99")), bs(null, null, n("99"), n("99"))},
         "15", "3"},
        {"no row names the line: 0", Statement::BalanceSheet, {"A10199", 1},
         {bs(code("A10101"), null, n("10"), n("1"))}, "0", "0"},
        {"income statement: both links count for each line they name, type 3 adds",
         Statement::IncomeStatement, {"C101", 3}, {is(code("C101"), code("G201"), n("12.34567"), n("-1"))},
         "12.3457", "-1"},
        {"income statement: type 4 negates", Statement::IncomeStatement, {"G201", 4},
         {is(code("C101"), code("G201"), n("12.5"), n("-1"))}, "-12.5", "1"},
        {"income statement: a row whose two links name the line counts once", Statement::IncomeStatement,
         {"C101", 3}, {is(code("C101"), code("C101"), n("7"), n("8"))}, "7", "8"},
        {"income statement: Null balances are skipped", Statement::IncomeStatement, {"C101", 3},
         {is(code("C101"), null, null, n("8")), is(null, code("C101"), n("2"), null)}, "2", "8"},
    };
    // Each case is summed on its own, from its own rows, so no case depends on another's order or
    // result.
    for (const Case& c : cases) {
        // The period sum is built from the saldo column and the previous one from saldo_ac, by the
        // statement's rule for the line's type.
        const mapas::LineSums sums = mapas::SumLine(c.statement, c.line, c.rows);
        // With '.' as separator the expected text drops trailing zeros ("250", "1.01"); the case's
        // description is printed when a sum differs.
        EXPECT_EQ(sums.period.toString(QLatin1Char('.')), QLatin1String(c.period)) << c.what;
        EXPECT_EQ(sums.previous.toString(QLatin1Char('.')), QLatin1String(c.previous)) << c.what;
    }
}

}  // namespace
