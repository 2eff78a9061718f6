#pragma once
// The named counters of tbZUR_Contadores that journal lines are stamped with:
//   'reg_no'  the next registration number to give; one sequence for every entry,
//             journal and year, never reset; whoever gives numbers advances it.
//   'ano'     the exercise year written on numbered lines; never advanced.
//
// Both routines run inside the caller's write transaction, on the connection that
// writes the lines, so the numbers, the counter's advance and the lines commit or roll
// back together:
//
//     cn.beginWriteTrans();                       // before the first counter read
//     const qint64 first = sm::TakeRegNumbers(cn, lines.size());
//     const int ano = sm::ExerciseYear(cn, year);
//     ... line i gets first + i and ano ...
//     cn.commitTrans();                           // or rollbackTrans() on any error
//
// The write transaction is what keeps two workstations apart: the embedded engine's
// is immediate (it holds the database from its first statement), and on the server the
// 'reg_no' row is locked by the update that advances it (read for update first when it
// is missing or holds no whole number), so a second workstation waits for the first to
// commit and then takes the advanced counter. A missing row is created without a
// conflict (a second workstation creating it at the same moment waits, then reads it).
// Take any other lock of the same transaction (an entry's header row) before these.
#include <QtGlobal>

namespace ado {
class Connection;
}

namespace sm {

// Takes `count` consecutive registration numbers (count >= 1) and returns the first;
// the counter then holds first + count. A missing 'reg_no' row counts as holding 1.
// Throws err::Error outside a transaction, for a counter that is Null or not a whole
// number, and for any failure of the database; the caller rolls back.
qint64 TakeRegNumbers(ado::Connection& connection, int count);

// The exercise year held in 'ano'; a missing row is created holding `yearIfMissing`
// (the server's year when an entry is finalised, the entry's year when it is posted).
// Throws as TakeRegNumbers does.
int ExerciseYear(ado::Connection& connection, int yearIfMissing);

// Both at once, in one statement when both counters hold whole numbers (the automatic
// posting, which takes them for every entry): what TakeRegNumbers and then
// ExerciseYear give, with their errors.
struct RegNumbers {
    qint64 first;
    int year;
};
RegNumbers TakeRegNumbersAndYear(ado::Connection& connection, int count, int yearIfMissing);

}  // namespace sm
