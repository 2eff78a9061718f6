#pragma once
// The server engine: PostgreSQL through QtSql. Logins are the server's roles.
#include <QSqlDatabase>
#include <QSqlError>

#include "platform/ado/Engine.h"
#include "platform/error/Error.h"

class QSqlQuery;

namespace ado {

class PostgresEngine : public Connection::Engine {
public:
    // Connects; throws LoginRefused, DatabaseMissing or ServerUnreachable.
    explicit PostgresEngine(const ConnectionValues& values);
    ~PostgresEngine() override;

    bool isOpen() const override { return open_; }
    void close() override;
    Recordset query(const QString& sql) override;
    long execute(const QString& sql) override;
    void runBatch(const QString& sql) override;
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
    bool linkLost(const QSqlError& error);

    QString name_;
    QSqlDatabase database_;
    bool open_ = false;
};

// The error an open that failed with the driver's `message` stands for.
err::Error openError(const QString& message, const ConnectionValues& values);

}  // namespace ado
