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

// finalizado of a header: 0 open; Null or any other value finalised.
bool IsFinalised(const QVariant& finalizado);

// The box that refuses a locked entry: a closed period (owner null) or another user's
// entry (the owner named).
void ShowLockedMessage(const QString& owner);

// Whether a write of the entry touches a closed period: the date picked in "Data:"
// (when valid) and, for a finalised entry, the date it is stored with, so that a
// finalised entry is never moved out of a closed period with its figures. An entry not
// finalised counts in no report: it may leave a closed period for an open date.
// Tested on the module's connection, for the refusals that come before a write's
// questions.
bool IsClosedEntry(const QDateTime& picked, int lancamentoId);

// The entry's header row as a write reads it: under the lock finalising takes (read for
// update), inside the caller's write transaction on `connection`, so that a closing or a
// removal made meanwhile by another workstation is seen by the write that follows.
struct LockedHeader {
    bool exists = false;
    QVariant finalizado;  // Null counts as finalised
    QVariant data;        // the stored date
    bool finalised() const { return IsFinalised(finalizado); }
};
LockedHeader LockHeader(ado::Connection& connection, int lancamentoId);

// The same test inside the write's transaction: the header locked first, then the
// closings held until the transaction ends (sm::IsClosedForWrite).
bool IsClosedEntryLocked(ado::Connection& connection, const QDateTime& picked, int lancamentoId);

// Rolls back the transaction a failed action began on the connection, when it is still
// open (`depth` is the depth before the action began; -1 when it began none).
void RollbackFrom(ado::Connection& connection, int depth);

}  // namespace journal
