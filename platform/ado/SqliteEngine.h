#pragma once
// The embedded engine: one SQLite file per database, opened through QtSql, with the
// statements run on SQLite's own handle (declared column types, exact typing of values).
#include <QElapsedTimer>
#include <QSqlDatabase>
#include <map>
#include <memory>

#include "platform/ado/Engine.h"
#include "platform/error/Error.h"

struct sqlite3;
struct sqlite3_stmt;

namespace ado {

// How an embedded database file waits while another connection holds it locked: up to
// the wait given (or the usual wait), running its `whileWaiting` meanwhile. Lives as
// long as the handle it is installed on.
struct BusyState {
    BusyWait wait;
    int usualMs = 0;
    QElapsedTimer waited;
    bool waiting = false;  // inside the handler: the handle is not to be used
    void install(sqlite3* db);
};
// The error of a failed call on `db`: err::DatabaseBusy for a locked database, else
// err::SqlFailed with the engine's text.
err::Error sqliteError(sqlite3* db);

class SqliteEngine : public Connection::Engine {
public:
    // Opens an existing database file; throws DatabaseBusy when another connection holds
    // it locked past the wait, DatabaseMissing when it cannot be opened otherwise.
    SqliteEngine(const QString& file, const QString& catalog, int timeoutSeconds,
                 const BusyWait& wait = {});
    ~SqliteEngine() override;

    bool isOpen() const override { return handle_ != nullptr; }
    void close() override;
    Recordset query(const QString& sql, bool changes) override;
    Recordset queryValues(const QString& sql, const QVariantList& values, bool changes) override;
    long execute(const QString& sql, bool changes) override;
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
    // A prepared statement, finalised when done with.
    struct Statement {
        sqlite3_stmt* st = nullptr;
        ~Statement();
    };

    sqlite3* db() const;
    // Runs the statements of `sql`, each with the named arguments (name, value, name,
    // value ...) it uses; the rows of the first that returns columns are read whole.
    Recordset read(const QString& sql, const QVariantList& arguments);
    void bindArguments(sqlite3_stmt* st, const QVariantList& arguments) const;
    // Prepares the one statement of `sql` into `s`; a second statement is refused.
    void prepareOne(const QString& sql, Statement& s);
    // Finalises the statements queryValues keeps.
    void dropKept();
    void exec(const char* sql);
    [[noreturn]] void fail() const;

    QString name_;
    QSqlDatabase database_;
    sqlite3* handle_ = nullptr;
    // The statements queryValues ran, kept prepared by their text.
    std::map<QString, sqlite3_stmt*> kept_;
    std::unique_ptr<BusyState> busy_;
};

// A date text of the embedded engine, 'YYYY-MM-DD HH:MM:SS'. With `exact` only that
// form; otherwise also the date alone, minutes without seconds and a fraction of a
// second. Returns its fields as held (platform/dates), invalid when the text is no date.
QDateTime parseDateText(const char* text, int size, bool exact);

}  // namespace ado
