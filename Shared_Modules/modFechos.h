#pragma once
// The closed-period test.
#include <QVariant>

namespace ado {
class Connection;
}

namespace sm {

// True when `date` is at or before 23:59:59 of the day of the latest closing in force
// (tbFechos rows not annulled). A Null date is not closed and reads nothing. Any
// failure counts the date as closed (true) and is reported.
bool IsClosedDate(const QVariant& date, ado::Connection& connection);

}  // namespace sm
