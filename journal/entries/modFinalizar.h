#pragma once
// What finalising writes, as one transaction over a connection: the entry's unnumbered
// lines take the next registration numbers and the exercise year, every line takes the
// current texts of its account and sub-account and the entry's date, and the header is
// marked finalised with its credit total.
//
// The header row is locked first (read for update), then the closings are held and the
// date the entry is finalised with is tested against them (sm::IsClosedForWrite), then
// the counter is taken; the totals and the lines are read again under that lock, so that
// two workstations finalising one entry number it once, and a line saved elsewhere
// meanwhile is either counted and numbered or makes the entry unbalanced. The line
// editor takes the same header lock before it writes a line.
#include <QDate>
#include <QDateTime>
#include <optional>

namespace ado {
class Connection;
}

namespace journal {

struct FinaliseInput {
    int lancamentoId = 0;
    // Each line's date when the header keeps its own (a date picker that is disabled).
    QDateTime lineDate;
    // The entry's day, written to the header and to every line (at 00:00:00).
    std::optional<QDate> day;
    // The year the 'ano' counter is created with when it has no row.
    int yearIfMissing = 0;
};

enum class FinaliseStatus {
    Finalised,
    HeaderGone,  // the header row no longer exists
    Unbalanced,  // the totals no longer show the same amount
    NoLines,     // the entry has no lines
    Closed,      // the entry's date lies in a closed period
};

struct FinaliseResult {
    FinaliseStatus status = FinaliseStatus::Finalised;
    int numbered = 0;          // lines that took a number now
    qint64 firstNumber = 0;    // the first of them
};

// Begins a write transaction (nested in one already open), writes, and commits; a
// refusal writes nothing and rolls its own transaction back. Any error rolls the whole
// transaction back and is rethrown.
FinaliseResult FinaliseEntry(ado::Connection& connection, const FinaliseInput& input);

}  // namespace journal
