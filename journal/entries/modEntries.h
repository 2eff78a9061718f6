#pragma once
// Small pieces the entry window's actions share.
#include <QDateTime>
#include <QString>
#include <QVariant>

namespace ado {
class Connection;
}

namespace journal {

// The SQL literal of a value bound for a whole-number column: "null" when SqlField's
// number kind gives null, else the number without its fraction ("12,5" is 12), so a
// whole-number column holds the same value on either engine.
QString WholeNumberLiteral(const QVariant& value);

// The box that refuses a locked entry: a closed period (owner null) or another user's
// entry (the owner named).
void ShowLockedMessage(const QString& owner);

// True when the picked date, or the date the entry's header row holds, lies in a closed
// period (tested on the module's connection). An invalid `picked` tests the stored date
// alone.
bool IsClosedEntry(const QDateTime& picked, int lancamentoId);

// The entry's header row as a write reads it: under the lock finalising takes (read for
// update), inside the caller's write transaction on `connection`, so that a closing or a
// removal made meanwhile by another workstation is seen by the write that follows.
struct LockedHeader {
    bool exists = false;
    QVariant finalizado;  // Null counts as finalised
    QVariant data;        // the stored date
};
LockedHeader LockHeader(ado::Connection& connection, int lancamentoId);

// Under that lock: whether the picked date (when valid) or the stored date lies in a
// closed period.
bool IsClosedEntryLocked(ado::Connection& connection, const QDateTime& picked, int lancamentoId);

// Rolls back the transaction a failed action began on the connection, when it is still
// open (`depth` is the depth before the action began; -1 when it began none).
void RollbackFrom(ado::Connection& connection, int depth);

}  // namespace journal
