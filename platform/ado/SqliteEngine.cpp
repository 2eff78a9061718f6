#include "platform/ado/SqliteEngine.h"

#include <sqlite3.h>

#include <QAtomicInteger>
#include <QHash>
#include <QSqlDriver>
#include <QThread>
#include <QUrl>
#include <limits>
#include <optional>

#include "platform/ado/ConnectionNames.h"
#include "platform/ado/Dialect.h"
#include "platform/ado/Errors.h"
#include "platform/ado/SqliteFunctions.h"
#include "platform/dates/Dates.h"
#include "platform/files/Modes.h"

namespace ado {

QString uniqueConnectionName() {
    // QtSql's connection names are process-wide, while every library has its own copy
    // of this counter: the counter's address tells the copies apart.
    static QAtomicInteger<quint64> counter;
    return QStringLiteral("ado-%1-%2")
        .arg(quintptr(&counter), 0, 16)
        .arg(counter.fetchAndAddRelaxed(1));
}

namespace {

// The library's own settings, made before it starts (it refuses them afterwards): at
// load time, before main and so before any connection of the process.
//
// Page caches grow a page at a time instead of starting with a bulk allocation. Every
// statement that keeps rows aside (RETURNING, a materialised subquery or IN list) opens
// a page cache of its own for them; a bulk of twenty pages allocated and touched for
// each, then handed back to the system when the statement ends, cost more than the
// statement itself (a posting spent most of its time there).
[[maybe_unused]] const int libraryConfigured = sqlite3_config(SQLITE_CONFIG_PAGECACHE, nullptr, 0, 0);

// How the values of a column are read, from its declared type.
enum class ColumnKind { Undeclared, Plain, Decimal, Date };

ColumnKind kindOf(const char* declared) {
    if (!declared) return ColumnKind::Undeclared;
    const QByteArray t = QByteArray(declared).toUpper();
    if (t.contains("DATE") || t.contains("TIME")) return ColumnKind::Date;
    if (t.contains("NUM") || t.contains("DEC") || t.contains("REAL") || t.contains("FLOA") ||
        t.contains("DOUB"))
        return ColumnKind::Decimal;
    return ColumnKind::Plain;
}

bool digits(const char* t, int from, int count, int& value) {
    value = 0;
    for (int i = from; i < from + count; ++i) {
        if (t[i] < '0' || t[i] > '9') return false;
        value = value * 10 + (t[i] - '0');
    }
    return true;
}

// Date texts already turned into QDateTime in this result: the same dates come back on
// many rows.
using DateCache = QHash<QByteArray, QDateTime>;

QVariant columnValue(sqlite3_stmt* st, int i, ColumnKind kind, DateCache& dates) {
    switch (sqlite3_column_type(st, i)) {
    case SQLITE_NULL:
        return QVariant();
    case SQLITE_INTEGER:
        if (kind == ColumnKind::Decimal) return double(sqlite3_column_int64(st, i));
        return qlonglong(sqlite3_column_int64(st, i));
    case SQLITE_FLOAT:
        return sqlite3_column_double(st, i);
    case SQLITE_BLOB: {
        const auto* b = static_cast<const char*>(sqlite3_column_blob(st, i));
        return QByteArray(b, sqlite3_column_bytes(st, i));
    }
    default: {
        const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(st, i));
        const int n = sqlite3_column_bytes(st, i);
        if (kind == ColumnKind::Date || (kind == ColumnKind::Undeclared && n == 19)) {
            const auto known = dates.constFind(QByteArray::fromRawData(t, n));
            if (known != dates.cend()) return *known;
            const QDateTime d = parseDateText(t, n, kind != ColumnKind::Date);
            if (d.isValid()) {
                if (dates.size() < 4096) dates.insert(QByteArray(t, n), d);
                return d;
            }
        }
        return QString::fromUtf8(t, n);
    }
    }
}

}  // namespace

SqliteEngine::Statement::~Statement() { sqlite3_finalize(st); }

QDateTime parseDateText(const char* t, int n, bool exact) {
    if (exact ? n != 19 : n < 10) return QDateTime();
    int y, mo, d, h = 0, mi = 0, s = 0;
    if (!digits(t, 0, 4, y) || t[4] != '-' || !digits(t, 5, 2, mo) || t[7] != '-' ||
        !digits(t, 8, 2, d))
        return QDateTime();
    if (n > 10) {
        if ((t[10] != ' ' && t[10] != 'T') || n < 16 || !digits(t, 11, 2, h) || t[13] != ':' ||
            !digits(t, 14, 2, mi))
            return QDateTime();
        if (n > 16 && (n < 19 || t[16] != ':' || !digits(t, 17, 2, s))) return QDateTime();
        if (n > 19 && (t[19] != '.' || exact)) return QDateTime();
    }
    const QDate date(y, mo, d);
    const QTime time(h, mi, s);
    if (!date.isValid() || !time.isValid()) return QDateTime();
    return dates::At(date, time);
}

namespace {

// Called by the engine each time a lock it needs is held: `count` is 0 at the first
// call of each wait.
int onBusy(void* state, int count) {
    auto* s = static_cast<BusyState*>(state);
    if (count == 0) s->waited.start();
    const int limit = s->wait.milliseconds > 0 ? s->wait.milliseconds : s->usualMs;
    const qint64 left = limit - s->waited.elapsed();
    if (left <= 0) return 0;
    if (s->wait.whileWaiting && !s->waiting) {
        s->waiting = true;
        try {
            s->wait.whileWaiting();
        } catch (...) {
        }
        s->waiting = false;
    }
    QThread::msleep(ulong(qBound(qint64(1), left, qint64(20))));
    return 1;
}

}  // namespace

void BusyState::install(sqlite3* db) { sqlite3_busy_handler(db, &onBusy, this); }

err::Error sqliteError(sqlite3* db) {
    const QString text = QString::fromUtf8(sqlite3_errmsg(db));
    const int code = sqlite3_errcode(db) & 0xff;
    if (code == SQLITE_BUSY || code == SQLITE_LOCKED) return busyError(text);
    return sqlError(text);
}

SqliteEngine::SqliteEngine(const QString& file, const QString& catalog, int timeoutSeconds,
                           const BusyWait& wait)
    : name_(uniqueConnectionName()), busy_(std::make_unique<BusyState>()) {
    // The ledger is this account's alone (or its group's, in a shared folder); the
    // engine's journals take the database's mode.
    for (const char* extra : {"", "-journal", "-wal", "-shm"}) files::tighten(file + QLatin1String(extra));
    database_ = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name_);
    // mode=rw: an existing file only; a missing one is never created here.
    QUrl uri = QUrl::fromLocalFile(file);
    uri.setQuery(QStringLiteral("mode=rw"));
    database_.setDatabaseName(uri.toString(QUrl::FullyEncoded));
    database_.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI"));
    if (database_.open()) {
        const QVariant h = database_.driver()->handle();
        if (h.isValid() && qstrcmp(h.typeName(), "sqlite3*") == 0)
            handle_ = *static_cast<sqlite3* const*>(h.constData());
    }
    if (!handle_ || !sqlite::registerFunctions(handle_)) {
        close();
        throw databaseMissingError(catalog);
    }
    busy_->usualMs = timeoutSeconds > 0 ? timeoutSeconds * 1000 : 60000;
    busy_->wait = wait;
    busy_->install(handle_);
    // A file that is no database is refused now, not at the first statement; one that
    // another connection holds locked is there all the same, only busy.
    try {
        exec("SELECT count(*) FROM sqlite_master");
    } catch (const err::Error& e) {
        close();
        if (e.number() == err::DatabaseBusy) throw;
        throw databaseMissingError(catalog);
    }
    // Reads copy each page into the connection's own cache rather than go through a memory
    // map of the file (whatever the library's own default): a map is made afresh by every
    // connection, and again after any write to the file, by this workstation or another,
    // and every page it reaches then costs a fault of the system's on its first touch. A
    // pass over the lines (the trial balance) took half as long again on a connection's
    // first call as on its later ones, and longer than copying the pages on every call.
    sqlite3_exec(handle_, "PRAGMA mmap_size = 0", nullptr, nullptr, nullptr);
    // A cache of up to 64 MiB of pages, taken only as pages are read (never more than the
    // database itself): a look-up per line spreads over the entries of a whole ledger, and
    // with the library's 2 MiB a sub-account's extract read its entries' pages again on every
    // refresh once the ledger passed a million lines, while on a small firm's books they
    // all stayed in the cache.
    sqlite3_exec(handle_, "PRAGMA cache_size = -65536", nullptr, nullptr, nullptr);
}

SqliteEngine::~SqliteEngine() { close(); }

void SqliteEngine::close() {
    dropKept();
    handle_ = nullptr;
    if (database_.isValid()) database_.close();
    database_ = QSqlDatabase();
    if (!name_.isEmpty()) QSqlDatabase::removeDatabase(name_);
    name_.clear();
}

sqlite3* SqliteEngine::db() const {
    if (!handle_) throw closedError();
    // Called again from what runs while this connection waits: it is still waiting.
    if (busy_->waiting) throw busyError(QStringLiteral("database is locked"));
    return handle_;
}

void SqliteEngine::fail() const { throw sqliteError(handle_); }

void SqliteEngine::exec(const char* sql) {
    if (sqlite3_exec(db(), sql, nullptr, nullptr, nullptr) != SQLITE_OK) fail();
}

namespace {

// Reads every row of a prepared statement into `cells` (its column names into `names`
// when asked). Returns the last step's result (SQLITE_DONE when all went well).
int readRows(sqlite3_stmt* st, bool keep, QStringList& names, QVector<QVariant>& cells, DateCache& dates) {
    const int cols = sqlite3_column_count(st);
    QVector<ColumnKind> kinds;
    if (keep) {
        for (int i = 0; i < cols; ++i) {
            names << QString::fromUtf8(sqlite3_column_name(st, i));
            kinds << kindOf(sqlite3_column_decltype(st, i));
        }
    }
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        if (!keep) continue;
        for (int i = 0; i < cols; ++i) cells.push_back(columnValue(st, i, kinds[i], dates));
    }
    return rc;
}

}  // namespace

Recordset SqliteEngine::query(const QString& sql, bool) { return read(sql, {}); }

Recordset SqliteEngine::read(const QString& sql, const QVariantList& arguments) {
    sqlite3* h = db();
    const QByteArray text = sqlite::quoteKeywordCalls(sql).toUtf8();
    const char* p = text.constData();
    const char* end = p + text.size();
    bool read = false;
    QStringList names;
    QVector<QVariant> cells;
    DateCache dates;
    while (p < end) {
        Statement s;
        const char* tail = nullptr;
        if (sqlite3_prepare_v2(h, p, int(end - p), &s.st, &tail) != SQLITE_OK) fail();
        p = tail;
        if (!s.st) continue;  // blanks or a comment
        bindArguments(s.st, arguments);
        const bool keep = !read && sqlite3_column_count(s.st) > 0;
        read = read || keep;
        if (readRows(s.st, keep, names, cells, dates) != SQLITE_DONE) fail();
    }
    return read ? Recordset::fromCells(names, std::move(cells)) : Recordset();
}

namespace {

// Binds one value: whole numbers as integers, other numbers as reals, Null as Null,
// a date as its stored text, anything else as its text. What the server would refuse
// to store is refused here too, never stored as something else: a date that is no day
// (it would be a blank text) and an unsigned number past the largest whole number a
// column holds (it would come back negative).
int bindValue(sqlite3_stmt* st, int index, const QVariant& v) {
    if (!v.isValid() || v.isNull()) return sqlite3_bind_null(st, index);
    switch (v.typeId()) {
    case QMetaType::ULongLong:
        if (v.toULongLong() > quint64(std::numeric_limits<qint64>::max()))
            throw sqlError(QStringLiteral("The value %1 is out of range for a whole number.").arg(v.toULongLong()));
        return sqlite3_bind_int64(st, index, v.toLongLong());
    case QMetaType::QDateTime: case QMetaType::QDate: {
        const QDateTime day = dates::Of(v);
        if (!day.isValid()) throw sqlError(QStringLiteral("A date that is no valid day cannot be stored."));
        const QByteArray text = dates::Text(day).toUtf8();
        return sqlite3_bind_text(st, index, text.constData(), int(text.size()), SQLITE_TRANSIENT);
    }
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong:
    case QMetaType::Short: case QMetaType::UShort:
        return sqlite3_bind_int64(st, index, v.toLongLong());
    case QMetaType::Double: case QMetaType::Float:
        return sqlite3_bind_double(st, index, v.toDouble());
    default: {
        const QByteArray text = v.toString().toUtf8();
        return sqlite3_bind_text(st, index, text.constData(), int(text.size()), SQLITE_TRANSIENT);
    }
    }
}

}  // namespace

// Arguments go by name: the procedure's table row lists its parameters in order, and
// the query names them ("@Data_Inicio").
void SqliteEngine::bindArguments(sqlite3_stmt* st, const QVariantList& arguments) const {
    for (int i = 0; i + 1 < arguments.size(); i += 2) {
        const int index = sqlite3_bind_parameter_index(st, arguments[i].toString().toUtf8().constData());
        if (index == 0) continue;  // a parameter this query does not use
        if (bindValue(st, index, arguments[i + 1]) != SQLITE_OK) fail();
    }
}

Recordset SqliteEngine::procedure(const QString& name, const QVariantList& args) {
    QString parameters, body;
    {
        Statement s;
        const char* find = "SELECT parameters, body FROM tbProcedures WHERE name = ?1";
        if (sqlite3_prepare_v2(db(), find, -1, &s.st, nullptr) == SQLITE_OK) {
            const QByteArray n = name.toUtf8();
            sqlite3_bind_text(s.st, 1, n.constData(), int(n.size()), SQLITE_TRANSIENT);
            if (sqlite3_step(s.st) == SQLITE_ROW) {
                parameters = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s.st, 0)));
                body = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s.st, 1)));
            }
        }
    }
    if (body.trimmed().isEmpty())
        throw sqlError(QStringLiteral("Could not find stored procedure '%1'.").arg(name));
    const QStringList names = parameters.split(QLatin1Char(','), Qt::SkipEmptyParts);
    if (args.size() > names.size())
        throw sqlError(QStringLiteral("Procedure or function %1 has too many arguments specified.").arg(name));
    QVariantList byName;
    for (int i = 0; i < args.size(); ++i) byName << names[i].trimmed() << args[i];
    return read(body, byName);
}

void SqliteEngine::prepareOne(const QString& sql, Statement& s) {
    sqlite3* h = db();
    const QByteArray text = sqlite::quoteKeywordCalls(sql).toUtf8();
    const char* end = text.constData() + text.size();
    const char* tail = nullptr;
    if (sqlite3_prepare_v2(h, text.constData(), int(text.size()), &s.st, &tail) != SQLITE_OK) fail();
    if (!s.st) throw sqlError(QStringLiteral("The query is empty."));
    // Anything but blanks and comments after the first statement is refused before
    // anything runs.
    for (const char* p = tail; p < end;) {
        Statement next;
        if (sqlite3_prepare_v2(h, p, int(end - p), &next.st, &p) != SQLITE_OK) fail();
        if (next.st) throw sqlError(QStringLiteral("Only one statement can be run here."));
    }
}

void SqliteEngine::dropKept() {
    for (auto& kept : kept_) sqlite3_finalize(kept.second);
    kept_.clear();
}

Recordset SqliteEngine::queryValues(const QString& sql, const QVariantList& values, bool) {
    // Up to this many statements stay prepared; one more lets them all go.
    constexpr size_t MaxKept = 64;
    auto it = kept_.find(sql);
    if (it == kept_.end()) {
        Statement s;
        prepareOne(sql, s);
        if (kept_.size() >= MaxKept) dropKept();
        it = kept_.emplace(sql, s.st).first;
        s.st = nullptr;
    }
    sqlite3_stmt* st = it->second;
    // Reset after every run, so that it holds no read of the database between runs.
    struct Reset {
        sqlite3_stmt* st;
        ~Reset() {
            sqlite3_reset(st);
            sqlite3_clear_bindings(st);
        }
    } reset{st};
    if (sqlite3_bind_parameter_count(st) != values.size())
        throw sqlError(QStringLiteral("The statement takes %1 values; %2 were given.")
                           .arg(sqlite3_bind_parameter_count(st))
                           .arg(values.size()));
    for (int i = 0; i < values.size(); ++i)
        if (bindValue(st, i + 1, values[i]) != SQLITE_OK) fail();
    QStringList names;
    QVector<QVariant> cells;
    DateCache dates;
    const bool rows = sqlite3_column_count(st) > 0;
    if (readRows(st, rows, names, cells, dates) != SQLITE_DONE) fail();
    return rows ? Recordset::fromCells(names, std::move(cells)) : Recordset();
}

Recordset SqliteEngine::queryReadOnly(const QString& sql) {
    sqlite3* h = db();
    Statement s;
    prepareOne(sql, s);
    exec("PRAGMA query_only = 1");
    QStringList names;
    QVector<QVariant> cells;
    DateCache dates;
    std::optional<err::Error> failed;
    if (readRows(s.st, true, names, cells, dates) != SQLITE_DONE) failed = sqliteError(h);
    sqlite3_reset(s.st);
    exec("PRAGMA query_only = 0");
    if (failed) throw *failed;
    return Recordset::fromCells(names, std::move(cells));
}

bool SqliteEngine::tableExists(const QString& name) {
    sqlite3* h = db();
    Statement s;
    if (sqlite3_prepare_v2(h, "SELECT 1 FROM sqlite_master WHERE type IN ('table', 'view') AND "
                              "name = ?1 COLLATE NOCASE",
                           -1, &s.st, nullptr) != SQLITE_OK)
        fail();
    const QByteArray n = name.toUtf8();
    sqlite3_bind_text(s.st, 1, n.constData(), int(n.size()), SQLITE_TRANSIENT);
    const int rc = sqlite3_step(s.st);
    if (rc == SQLITE_ROW) return true;
    if (rc != SQLITE_DONE) fail();
    return false;
}

void SqliteEngine::setBusyWait(const BusyWait& wait) {
    db();
    busy_->wait = wait;
}

long SqliteEngine::execute(const QString& sql, bool) {
    sqlite3* h = db();
    const sqlite3_int64 before = sqlite3_total_changes64(h);
    const QByteArray text = sqlite::quoteKeywordCalls(sql).toUtf8();
    const char* p = text.constData();
    const char* end = p + text.size();
    while (p < end) {
        Statement s;
        const char* tail = nullptr;
        if (sqlite3_prepare_v2(h, p, int(end - p), &s.st, &tail) != SQLITE_OK) fail();
        p = tail;
        if (!s.st) continue;
        int rc;
        while ((rc = sqlite3_step(s.st)) == SQLITE_ROW) {
        }
        if (rc != SQLITE_DONE) fail();
    }
    return long(sqlite3_total_changes64(h) - before);
}

void SqliteEngine::executeAll(const QStringList& statements, bool inTransaction) {
    if (inTransaction) {
        for (const QString& s : statements) execute(s, true);
        return;
    }
    begin(true);
    try {
        for (const QString& s : statements) execute(s, true);
        commit();
    } catch (...) {
        try {
            rollback();
        } catch (...) {
        }
        throw;
    }
}

void SqliteEngine::runBatch(const QString& sql) {
    exec(sqlite::quoteKeywordCalls(sql).toUtf8().constData());
}

void SqliteEngine::begin(bool takeWriteLock) {
    exec(takeWriteLock ? "BEGIN IMMEDIATE" : "BEGIN");
}

void SqliteEngine::commit() { exec("COMMIT"); }

void SqliteEngine::rollback() {
    // After some errors SQLite has already ended the transaction itself.
    if (!sqlite3_get_autocommit(db())) exec("ROLLBACK");
}

QVariant SqliteEngine::lastIdentity(bool) {
    const sqlite3_int64 id = sqlite3_last_insert_rowid(db());
    return id ? QVariant(qlonglong(id)) : QVariant();
}

const Dialect& SqliteEngine::dialect() const { return Dialect::embedded(); }

}  // namespace ado
