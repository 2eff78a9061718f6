#pragma once
// The errors of the database layer, with the numbers and texts the error guards, the
// error log and the windows' messages know them by.
#include <QString>

#include "platform/error/Error.h"

namespace ado {

// Error 3709: the connection is closed or was lost.
err::Error closedError();
// A refused login name or password.
err::Error loginError(const QString& user);
// The named database does not exist (or is no plain database name).
err::Error databaseMissingError(const QString& catalog);
// Another connection holds the database (or the table) locked longer than this one
// waits: the database is there and untouched, only busy now.
err::Error busyError(const QString& text);
// No server answers at that address.
err::Error unreachableError(const QString& dataSource);
// The statement itself failed.
err::Error sqlError(const QString& text);

// Recordset errors.
constexpr long ItemNotFound = 3265;
constexpr long NoCurrentRecord = 3021;
// No field (or item of a collection of rows) of that name or number.
err::Error itemNotFoundError();
// No current row: before the first, after the last, or removed.
err::Error noCurrentRecordError();

}  // namespace ado
