#pragma once
// The closed-period test, and the box that refuses a locked record.
#include <QString>
#include <QVariant>

namespace ado {
class Connection;
}

namespace sm {

// True when `date` is at or before 23:59:59 of the day of the latest closing in force
// (tbFechos rows not annulled). A Null date is not closed and reads nothing. Any
// failure counts the date as closed (true) and is reported.
bool IsClosedDate(const QVariant& date, ado::Connection& connection);

// The box that refuses to change a record inside a closed period (or another user's):
// `reason`, a blank line and the request to ask the administrator for the permission,
// titled "Sistema de Segurança", with the critical icon, system-modal.
void ShowLockedBox(const QString& reason);

}  // namespace sm
