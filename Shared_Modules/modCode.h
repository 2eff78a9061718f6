#pragma once
// Queries every record window shares, on this library's shared connection.
#include <QVariant>

namespace sm {

// The database server's current date and time; Null when the query fails (nothing
// is reported).
QVariant ServerDate();

// True when the shared connection is open and has a transaction open. A closed
// connection is no error (false).
bool InTransaction();

}  // namespace sm
