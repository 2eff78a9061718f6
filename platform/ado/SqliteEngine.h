#pragma once
// The embedded engine: one SQLite file per database, opened through QtSql, with the
// statements run on SQLite's own handle (declared column types, exact typing of values).
#include <QSqlDatabase>

#include "platform/ado/Engine.h"

struct sqlite3;
struct sqlite3_stmt;

namespace ado {

class SqliteEngine : public Connection::Engine {
public:
    // Opens an existing database file; throws DatabaseMissing when it cannot.
    SqliteEngine(const QString& file, const QString& catalog, int timeoutSeconds);
    ~SqliteEngine() override;

    bool isOpen() const override { return handle_ != nullptr; }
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
    sqlite3* db() const;
    // Runs the statements of `sql`, each with the named arguments (name, value, name,
    // value ...) it uses; the rows of the first that returns columns are read whole.
    Recordset read(const QString& sql, const QVariantList& arguments);
    void bindArguments(sqlite3_stmt* st, const QVariantList& arguments) const;
    void exec(const char* sql);
    [[noreturn]] void fail() const;

    QString name_;
    QSqlDatabase database_;
    sqlite3* handle_ = nullptr;
};

// A date text of the embedded engine, 'YYYY-MM-DD HH:MM:SS'. With `exact` only that
// form; otherwise also the date alone, minutes without seconds and a fraction of a
// second. Returns an invalid QDateTime when the text is no such date.
QDateTime parseDateText(const char* text, int size, bool exact);

}  // namespace ado
