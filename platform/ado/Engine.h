#pragma once
// What a Connection asks of the engine below it (platform/ado only). Every call may
// throw err::Error; an engine that finds its link to the server lost closes it and
// throws LinkLost: NotWritten when the statement never left, Unknown once it had.
#include <QString>
#include <QVariant>

#include "platform/ado/Connection.h"
#include "platform/ado/Recordset.h"

namespace ado {

class Connection::Engine {
public:
    virtual ~Engine() = default;
    virtual bool isOpen() const = 0;
    virtual void close() = 0;
    // Reads what the server sent while the link was idle: false (and closed) when the
    // link is gone or the server ended the session.
    virtual bool linkAlive() { return isOpen(); }
    // For the reads no user asked for: a request the link does not carry is given up
    // within a few seconds instead of the user's bound (nothing to do without a link).
    virtual void setBackground(bool) {}
    // `changes`, in the three calls below: the statement may change data (ado::changesData,
    // told once by the connection), so that outside a transaction it is a write alone.
    // Runs the statements of `sql` in order; the rows of the first one that returns
    // columns are read whole.
    virtual Recordset query(const QString& sql, bool changes) = 0;
    // Runs one statement with its values bound in order (dates already text) and reads
    // its rows whole (Connection::openRecordset with values).
    virtual Recordset queryValues(const QString& sql, const QVariantList& values, bool changes) = 0;
    // Runs the statements of `sql`; returns the rows they touched.
    virtual long execute(const QString& sql, bool changes) = 0;
    // Runs one statement, prepared, read-only (Connection::openReadOnlyQuery).
    virtual Recordset queryReadOnly(const QString& sql) = 0;
    virtual bool tableExists(const QString& name) = 0;
    virtual void setBusyWait(const BusyWait& wait) = 0;
    // Runs a batch of several statements, as a script gives them.
    virtual void runBatch(const QString& sql) = 0;
    // Runs the statements as one write transaction (all or none), inside the caller's
    // when `inTransaction` (Connection::executeWriteTrans).
    virtual void executeAll(const QStringList& statements, bool inTransaction) = 0;
    // Runs a stored procedure with its arguments bound in order (dates already text)
    // and reads its rows whole.
    virtual Recordset procedure(const QString& name, const QVariantList& args) = 0;
    virtual void begin(bool takeWriteLock) = 0;
    // Commits; a transaction the database ended instead (a failed statement) is rolled
    // back and throws err::SqlFailed.
    virtual void commit() = 0;
    // Ends the open transaction, if the database still holds one.
    virtual void rollback() = 0;
    // Null when this connection has inserted no row with an identity.
    virtual QVariant lastIdentity(bool inTransaction) = 0;
    virtual const Dialect& dialect() const = 0;
};

}  // namespace ado
