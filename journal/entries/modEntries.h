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

// The flag of a system-modal message box (recorded with the box; no effect here).
constexpr int SystemModal = 4096;

// The box that refuses a locked entry: a closed period (owner null) or another user's
// entry (the owner named).
void ShowLockedMessage(const QString& owner);

// True when the picked date, or the date the entry's header row holds, lies in a closed
// period (tested on the module's connection).
bool IsClosedEntry(const QDateTime& picked, int lancamentoId);

// Rolls back the transaction a failed action began on the connection, when it is still
// open (`depth` is the depth before the action began; -1 when it began none).
void RollbackFrom(ado::Connection& connection, int depth);

}  // namespace journal
