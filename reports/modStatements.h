#pragma once
// The figures of the balance sheet and the income statement: the statement's assignable
// layout lines, the balances the database gives per sub-account (balance sheet) or per
// account (income statement) with the lines they point at, and the rules that sum them
// per line. The window writes the sums into its workbook.
#include <QDate>
#include <QString>
#include <QVariant>
#include <QVector>
#include <functional>

#include "Shared_Modules/Money.h"

namespace mapas {

enum class Statement { BalanceSheet, IncomeStatement };

// An assignable line of the layout (tbZUR_Balanco_Lumet).
struct StatementLine {
    QString codigo;
    int tipo_id = 0;
};

// One row of spGET_BALANCO or spGET_LUMET; Null values stay invalid QVariants (the
// income statement's rows have no debit and credit balances).
struct FigureRow {
    QVariant conta_activo, conta_passivo;
    QVariant saldo, saldo_ac;
    QVariant saldo_devedor, saldo_devedor_ac, saldo_credor, saldo_credor_ac;
};

struct LineSums {
    util::Money period;    // the period in analysis ("_1")
    util::Money previous;  // the previous period ("_2")
};

// The line's two sums over the rows by the statement's rules. Balance sheet: a row with
// both links gives its debit balances to the line of conta_activo and its credit
// balances to the line of conta_passivo, unsigned; a row with one link gives its
// balances to that line, negated on the equity-and-liabilities side (type 2); each
// term rounded to 3 decimals, Null terms skipped, the sums to 2 decimals. Income
// statement: a row counts once for each line either link names, negated on the income
// side (type 4); Null terms skipped; nothing rounded. A link
// that is Null or blank is unset; codes compare without regard to case.
LineSums SumLine(Statement statement, const StatementLine& line, const QVector<FigureRow>& rows);

// The four dates of a build.
struct StatementPeriods {
    QDate inicio, fim;        // the period in analysis
    QDate inicioAc, fimAc;    // the previous period
};

// Runs the statement's queries on this library's shared connection and writes, through
// `write`, the net-result cells and then the two cells of every assignable line, calling
// `step` once per line. Errors of the queries throw.
void WriteFigures(Statement statement, const StatementPeriods& periods,
                  const std::function<void(const QString& placeholder, const QVariant& value)>& write,
                  const std::function<void()>& step);

}  // namespace mapas
