#pragma once
// The server engine: PostgreSQL through QtSql. Logins are the server's roles.
#include <QSqlDatabase>
#include <QSqlError>
#include <map>

#include "platform/ado/Engine.h"
#include "platform/error/Error.h"

class QSqlQuery;
struct pg_conn;

namespace ado {

class PostgresEngine : public Connection::Engine {
public:
    // Connects; throws LoginRefused, DatabaseMissing or ServerUnreachable.
    explicit PostgresEngine(const ConnectionValues& values);
    ~PostgresEngine() override;

    bool isOpen() const override { return open_; }
    void close() override;
    Recordset query(const QString& sql) override;
    Recordset queryValues(const QString& sql, const QVariantList& values) override;
    long execute(const QString& sql) override;
    Recordset queryReadOnly(const QString& sql) override;
    bool tableExists(const QString& name) override;
    void setBusyWait(const BusyWait& wait) override;
    void runBatch(const QString& sql) override;
    void executeAll(const QStringList& statements, bool inTransaction) override;
    Recordset procedure(const QString& name, const QVariantList& args) override;
    void begin(bool takeWriteLock) override;
    void commit() override;
    void rollback() override;
    QVariant lastIdentity(bool inTransaction) override;
    const Dialect& dialect() const override;

private:
    QSqlQuery run(const QString& sql);
    Recordset read(QSqlQuery& q);
    [[noreturn]] void fail(const QSqlError& error);
    // The driver's own handle, for what QtSql cannot do (a statement prepared by the
    // server, values sent apart from the text).
    pg_conn* handle() const;
    // A failure reported by the server through the handle.
    [[noreturn]] void failNative(const QString& text, const QString& state);
    bool linkLost(const QSqlError& error);

    QString name_;
    QSqlDatabase database_;
    bool open_ = false;
    // The statements queryValues ran, prepared on the server: their names by their text.
    std::map<QString, QString> prepared_;
    quint64 lastPrepared_ = 0;
};

// The error of a failed statement with the server's SQLSTATE: err::DatabaseBusy for a
// lock not granted in time (lock_timeout), err::StatementStopped for a statement the
// server stopped (its statement_timeout, or an administrator's cancel) with the server's
// text, else err::SqlFailed.
err::Error statementError(const QString& text, const QString& state);

// The error an open that failed with the driver's `message` stands for.
err::Error openError(const QString& message, const ConnectionValues& values);

}  // namespace ado
