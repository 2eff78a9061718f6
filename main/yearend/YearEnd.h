#pragma once
// The two year-end runs behind "Encerramento do Exercício" and "Abertura do
// Exercício". Each run is one write transaction on the given connection, committed only
// when it ends well: a run that ends with a message, or with an error (thrown), leaves
// nothing behind. The windows show the messages, and say that a run ended by an error
// was not made, after the rollback. A run whose link to the server was lost throws its
// ado::LinkLost: not written, or of unknown outcome once its COMMIT had left, which the
// windows ask the server about (sm::TellLostWrite).
#include <QString>
#include <functional>

namespace ado {
class Connection;
}

namespace yearend {

// The key of the turn the runs take on the database before they read anything
// (Dialect::oneAtATime): "ZURYEAR" in ASCII, a number that nothing else taking such locks
// on the ledger's database would choose.
constexpr qint64 RunsTurnKey = 0x5A555259454152;

struct YearEndRequest {
    int year = 0;          // the year to close, or to open
    qint64 journal = 0;    // tipo_diario_id of the entry
    QString user;          // created_by of the header
    // The progress bar: rows of the current pass, and rows walked so far.
    std::function<void(int)> setMaximum;
    std::function<void(int)> setValue;
};

enum class YearEndStatus {
    Done,           // committed (possibly without any entry)
    HeaderLost,     // the new header's id could not be read (ERRO 013)
    NoTarget,       // no closing target for a sub-account (code: its full code)
    TargetMissing,  // the target names no sub-account (code: the target)
    Loop,           // the closing targets never leave the closed accounts (code: a full code)
    ClosedPeriod,   // the entry's date lies in a closed period (tested in the transaction)
};

struct YearEndResult {
    YearEndStatus status = YearEndStatus::Done;
    QString code;
    qint64 header = 0;  // the entry written, 0 for none
    int lines = 0;
};

// Results determination of `year`: the balances of the sub-accounts of classes 6 and 7,
// and of 8 outside 818 and 89, carried pass after pass into their closing targets, in
// one open entry dated 31 December.
YearEndResult CloseYear(ado::Connection& cn, const YearEndRequest& request);

// Reopening: the balances of the year before `year` on the sub-accounts of classes 1 to
// 5 and 81, one line each, in one open entry dated 1 January.
YearEndResult OpenYear(ado::Connection& cn, const YearEndRequest& request);

}  // namespace yearend
