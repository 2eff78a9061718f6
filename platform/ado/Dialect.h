#pragma once
// The few questions whose answers differ between the two engines; every other SQL
// text is written once for both.
#include <QList>
#include <QPair>
#include <QString>
#include <QtGlobal>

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
    // Run inside a write transaction: keeps other connections from changing `table` until
    // the transaction ends, while they may still read it and hold it the same way. On the
    // server a share lock on the table, which their inserts, updates and deletes wait
    // for; nothing in the embedded engine, whose write transaction already keeps every
    // other connection's writes waiting until it ends.
    virtual QString holdAgainstWrites(const QString& table) const = 0;
    // Run first in a write transaction of a kind that must never run beside another of
    // its kind, `key` naming the kind: on the server a lock on that key for the database
    // (pg_advisory_xact_lock), which waits until another transaction holding it has ended
    // and is let go with this one; nothing on the embedded engine, whose write transaction
    // already waits for every other connection's.
    virtual QString oneAtATime(qint64 key) const = 0;
    // A query of the sums of `sums` (pairs of an expression and the name of its sum) per
    // whole-number `key` over `rows` (a table with its conditions: "t WHERE ..."), one
    // row per key, the key under its own name. On the server a GROUP BY, which its planner
    // hashes; on the embedded engine, which would sort every row to group them (or visit
    // them one by one through the key's index), the rows are read in table order and
    // summed as they are read (somas_agrupadas), each sum as SUM gives it.
    virtual QString sumsBy(const QString& key, const QList<QPair<QString, QString>>& sums,
                           const QString& rows) const = 0;
    // Put before a date column compared with date texts, so that the embedded engine,
    // whose dates are texts in a column of numeric affinity, compares the texts as they
    // stand instead of trying the bounds as numbers on every row ("+"); nothing on the
    // server, whose dates are dates.
    virtual QString datesAsText() const = 0;
    // A test that the whole-number `column` is one of the values `query` gives, for a
    // statement that reads a few rows of a large table by their ids: on the server
    // "column = ANY (ARRAY(query))", the list read once before the statement's rows, so
    // that the rows are looked up through the column's index whatever the planner makes
    // of the table's size (it would otherwise hash the whole table once the list is long);
    // "column IN (query)" on the embedded engine, which looks each row up by its id.
    virtual QString oneOf(const QString& column, const QString& query) const = 0;
    // Run first in a transaction whose statements pass over the ledger's lines (the journal
    // document, the year closing and opening), for that transaction alone: on the server
    // "SET LOCAL jit = off", since it would otherwise compile such a statement into machine
    // code first once its estimated cost passes jit_above_cost (a few million lines), a few
    // hundred milliseconds that the pass does not win back; the report procedures carry the
    // same setting in their own SET clause. Empty on the embedded engine.
    virtual QString ledgerPassSettings() const = 0;

    static const Dialect& embedded();
    static const Dialect& server();
};

}  // namespace ado
