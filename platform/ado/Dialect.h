#pragma once
// The few questions whose answers differ between the two engines; every other SQL
// text is written once for both.
#include <QString>

namespace ado {

class Dialect {
public:
    virtual ~Dialect() = default;
    // "SQLite" or "PostgreSQL".
    virtual QString name() const = 0;
    virtual bool isEmbedded() const = 0;
    // Appended to a SELECT that reads rows about to be changed in the same transaction:
    // " FOR UPDATE" on the server; nothing in the embedded engine, whose write
    // transaction already holds the database.
    virtual QString forUpdate() const = 0;
    // Appended to a SELECT to keep its first n rows (in place of TOP n).
    virtual QString limit(int n) const = 0;
    // Reads the identity of the last row this connection inserted, as column "last".
    virtual QString identityQuery() const = 0;
    // Begins a transaction that writes (the embedded engine takes its lock at once).
    virtual QString beginWrite() const = 0;
    // Put before the column a large table's rows are grouped by, so that the embedded
    // engine reads the table in its own order and groups apart, rather than visiting the
    // rows one by one through that column's index ("+"); nothing on the server, whose
    // planner chooses by its statistics (and refuses the sign).
    virtual QString inTableOrder() const = 0;
    // Put before a date column compared with date texts, so that the embedded engine,
    // whose dates are texts in a column of numeric affinity, compares the texts as they
    // stand instead of trying the bounds as numbers on every row ("+"); nothing on the
    // server, whose dates are dates.
    virtual QString datesAsText() const = 0;

    static const Dialect& embedded();
    static const Dialect& server();
};

}  // namespace ado
