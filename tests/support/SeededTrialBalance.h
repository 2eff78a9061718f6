#pragma once
// The trial balance of a generated ledger (benchmarks/ledger/LedgerGenerator.h) summed
// again line by line in plain C++, and a procedure's rows in the same text form, so that
// the two compare row by row: the procedure tests and the trial-balance benchmark's check
// before it times anything share them.
//
// A row reads "codigo|indented text|debits|credits|balance|acc. debits|acc. credits|acc.
// balance", the code marked "*" for a sub-account's row (one without a class), every
// amount exact to the ten-thousandth.
#include <QDate>
#include <QString>
#include <QStringList>

#include "benchmarks/ledger/LedgerGenerator.h"

namespace ado {
class Recordset;
}

namespace seeded {

struct TrialBalanceCall {
    QString procedure;  // spGET_BALANCETE_NORMAL, _REGULARIZACOES or _ENCERRAMENTO
    QDate from, to;
    int onlyValues = 1;
    int level = 4;
    int subAccounts = 1;
    QString first, last;
};

// The rows the procedure must return: an account's row sums the lines of its own code and
// of the codes that begin with it; a sub-account's row every line on that sub-account,
// whatever the line's account.
QStringList ExpectedRows(const ledger::Ledger& l, const TrialBalanceCall& call);

// The procedure's rows, read from first to last.
QStringList RowsOf(ado::Recordset r);

}  // namespace seeded
