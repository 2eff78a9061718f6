#include "platform/ado/PostgresEngine.h"

#include <libpq-fe.h>

#include <charconv>

#include <QSqlDriver>
#include <QSqlQuery>
#include <QSqlField>
#include <QSqlRecord>

#include "platform/ado/ConnectionNames.h"
#include "platform/ado/Dialect.h"
#include "platform/ado/Errors.h"

namespace ado {
namespace {

// "host" or "host:port"; false when the port is no port number.
bool splitAddress(const QString& dataSource, QString& host, int& port) {
    port = 5432;
    host = dataSource;
    const qsizetype colon = dataSource.lastIndexOf(QLatin1Char(':'));
    if (colon < 0 || dataSource.indexOf(QLatin1Char(':')) != colon) return !host.isEmpty();
    host = dataSource.left(colon);
    bool ok = false;
    port = dataSource.mid(colon + 1).toInt(&ok);
    return ok && port > 0 && port < 65536 && !host.isEmpty();
}

// The double nearest to a numeric's exact text. The digits are read in place; a text of
// another form (NaN, infinities, a very long one) goes through Qt's own reading, which
// gives the same nearest double.
double numericValue(const QVariant& v) {
    const QString text = v.toString();
    char buf[64];
    const qsizetype n = text.size();
    if (n > 0 && n < qsizetype(sizeof buf)) {
        const QChar* c = text.constData();
        bool plain = true;
        for (qsizetype i = 0; i < n && plain; ++i) {
            const char16_t u = c[i].unicode();
            plain = (u >= '0' && u <= '9') || u == '.' || u == '-';
            buf[i] = char(u);
        }
        double d = 0;
        if (plain) {
            const auto r = std::from_chars(buf, buf + n, d);
            if (r.ec == std::errc() && r.ptr == buf + n) return d;
        }
    }
    return text.toDouble();
}

QVariant plainValue(const QVariant& v) {
    if (v.isNull()) return QVariant();
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return v.toLongLong();
    case QMetaType::Bool:
        return qlonglong(v.toBool() ? 1 : 0);
    case QMetaType::QDate:
        return QDateTime(v.toDate(), QTime(0, 0));
    default:
        return v;
    }
}

}  // namespace

err::Error statementError(const QString& text, const QString& state) {
    // 55P03: lock_not_available (a lock_timeout ran out, or NOWAIT): another connection
    // holds what the statement waits for, and the same statement may go through later.
    if (state == QLatin1String("55P03")) return busyError(text);
    // 57014: query_canceled. This layer never cancels a statement itself: the server
    // stopped it, because it ran past the statement_timeout an administrator set (for the
    // database, the login or the server), waiting or working, or because an administrator
    // cancelled it. No lock wait: with nothing held elsewhere the same statement stops
    // again, so it is told apart from the busy error; the server's text says which.
    if (state == QLatin1String("57014")) return err::Error(err::StatementStopped, text);
    return sqlError(text);
}

err::Error openError(const QString& message, const ConnectionValues& values) {
    const QString m = message.toLower();
    if (m.contains(QLatin1String("authentication failed")) ||
        m.contains(QLatin1String("no pg_hba.conf entry")) ||
        (m.contains(QLatin1String("role \"")) && m.contains(QLatin1String("does not exist"))) ||
        m.contains(QLatin1String("password")))
        return loginError(values.user);
    if (m.contains(QLatin1String("database \"")) && m.contains(QLatin1String("does not exist")))
        return databaseMissingError(values.initialCatalog);
    return unreachableError(values.dataSource);
}

PostgresEngine::PostgresEngine(const ConnectionValues& v) : name_(uniqueConnectionName()) {
    QString host;
    int port = 0;
    if (!splitAddress(v.dataSource, host, port)) throw unreachableError(v.dataSource);
    // An empty login name would fall back to the operating-system user: refused here.
    if (v.user.isEmpty()) throw loginError(v.user);
    database_ = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name_);
    database_.setHostName(host);
    database_.setPort(port);
    database_.setDatabaseName(v.initialCatalog);
    database_.setUserName(v.user);
    database_.setPassword(v.password);
    if (v.timeoutSeconds > 0)
        database_.setConnectOptions(QStringLiteral("connect_timeout=%1").arg(qMax(2, v.timeoutSeconds)));
    database_.setNumericalPrecisionPolicy(QSql::HighPrecision);
    if (!database_.open()) {
        const QSqlError e = database_.lastError();
        close();
        throw openError(e.databaseText() + QLatin1Char(' ') + e.driverText(), v);
    }
    open_ = true;
    // Notices (a DROP ... IF EXISTS that found nothing) are no concern of the callers.
    // No statement is compiled to machine code (jit): the server decides it by the
    // statement's estimated cost, which for the sub-accounts' list of a firm with tens of
    // thousands of them passes its threshold, and the compiling then takes longer (over
    // half a second) than the whole reading; no statement of the system reads long
    // enough to win it back.
    QSqlQuery(database_).exec(QStringLiteral("SET client_min_messages TO warning; SET jit = off"));
    // Every text literal is written with its apostrophes doubled and nothing else: a
    // backslash is an ordinary character only while standard_conforming_strings is on,
    // which a server or database may have turned off. A server that does not keep it on
    // is refused.
    QSqlQuery scs(database_);
    if (!scs.exec(QStringLiteral("SET standard_conforming_strings = on")) ||
        !scs.exec(QStringLiteral("SHOW standard_conforming_strings")) || !scs.next() ||
        scs.value(0).toString() != QLatin1String("on")) {
        close();
        throw err::Error(err::ServerUnreachable,
                         QStringLiteral("The server at %1 does not keep standard_conforming_strings "
                                        "on; the connection is refused.")
                             .arg(v.dataSource));
    }
    // Every transaction of the session at read committed, whatever level the server, the
    // database or the login gives by default (an administrator may choose repeatable read
    // or serializable). The writes rely on it: a write that tests a closed period first
    // locks the closings (after its entry's header, or the year-end runs' turn) and must
    // then read the closings committed while it waited, and a counter advanced by another
    // workstation meanwhile is advanced again from what that one committed. At a higher
    // level every read sees the database as it stood at the transaction's first statement,
    // before the lock: a closing recorded meanwhile would go unseen, the runs' turns would
    // order nothing, and the counter's advance would fail on the other's update.
    if (!scs.exec(QStringLiteral("SET SESSION CHARACTERISTICS AS TRANSACTION ISOLATION LEVEL READ COMMITTED"))) {
        const QSqlError e = scs.lastError();
        close();
        throw statementError(e.databaseText().trimmed(), e.nativeErrorCode());
    }
}

PostgresEngine::~PostgresEngine() { close(); }

void PostgresEngine::close() {
    open_ = false;
    prepared_.clear();
    if (database_.isValid()) database_.close();
    database_ = QSqlDatabase();
    if (!name_.isEmpty()) QSqlDatabase::removeDatabase(name_);
    name_.clear();
}

// A failure that comes from a lost link rather than from the statement: the class of
// connection errors, a server shut down, or no state at all with the link found dead.
bool PostgresEngine::linkLost(const QSqlError& error) {
    const QString state = error.nativeErrorCode();
    if (state.startsWith(QLatin1String("08")) || state.startsWith(QLatin1String("57P0")))
        return true;
    if (!state.isEmpty()) return false;
    QSqlQuery probe(database_);
    if (probe.exec(QStringLiteral("SELECT 1"))) return false;
    const QString probeState = probe.lastError().nativeErrorCode();
    return probeState.isEmpty() || probeState.startsWith(QLatin1String("08"));
}

void PostgresEngine::fail(const QSqlError& error) {
    if (linkLost(error)) {
        close();
        throw closedError();
    }
    QString text = error.databaseText().trimmed();
    if (text.isEmpty()) text = error.text();
    throw statementError(text, error.nativeErrorCode());
}

pg_conn* PostgresEngine::handle() const {
    if (!open_) throw closedError();
    const QVariant h = database_.driver()->handle();
    if (!h.isValid() || (qstrcmp(h.typeName(), "PGconn*") != 0 && qstrcmp(h.typeName(), "pg_conn*") != 0) ||
        !*static_cast<PGconn* const*>(h.constData()))
        throw closedError();
    return *static_cast<PGconn* const*>(h.constData());
}

void PostgresEngine::failNative(const QString& text, const QString& state) {
    if (state.startsWith(QLatin1String("08")) || state.startsWith(QLatin1String("57P0")) ||
        PQstatus(handle()) != CONNECTION_OK) {
        close();
        throw closedError();
    }
    throw statementError(text.trimmed(), state);
}

namespace {
// A server result, freed when done with.
struct Result {
    PGresult* r;
    ~Result() { PQclear(r); }
    QString error() const { return QString::fromUtf8(PQresultErrorMessage(r)); }
    QString state() const { return QString::fromLatin1(PQresultErrorField(r, PG_DIAG_SQLSTATE)); }
};
}  // namespace

Recordset PostgresEngine::queryReadOnly(const QString& sql) {
    PGconn* conn = handle();
    run(QStringLiteral("BEGIN"));
    bool prepared = false;
    try {
        run(QStringLiteral("SET TRANSACTION READ ONLY"));
        // Prepared by the server itself, which refuses a text of more than one statement.
        const QByteArray text = sql.toUtf8();
        Result p{PQprepare(conn, "ado_read_only", text.constData(), 0, nullptr)};
        if (PQresultStatus(p.r) != PGRES_COMMAND_OK) failNative(p.error(), p.state());
        prepared = true;
        Recordset rows = query(QStringLiteral("EXECUTE ado_read_only"));
        run(QStringLiteral("COMMIT"));
        run(QStringLiteral("DEALLOCATE ado_read_only"));
        return rows;
    } catch (const err::Error& e) {
        if (e.number() == err::ConnectionClosed || !open_) throw;
        try {
            run(QStringLiteral("ROLLBACK"));
            if (prepared) run(QStringLiteral("DEALLOCATE ado_read_only"));
        } catch (const err::Error&) {
        }
        throw;
    }
}

bool PostgresEngine::tableExists(const QString& name) {
    PGconn* conn = handle();
    const QByteArray n = name.toUtf8();
    const char* values[] = {n.constData()};
    // The name travels apart from the statement; unquoted names are folded to lower
    // case, as the scripts create them.
    Result r{PQexecParams(conn,
                          "SELECT 1 FROM pg_catalog.pg_class c JOIN pg_catalog.pg_namespace n "
                          "ON n.oid = c.relnamespace WHERE c.relname = lower($1) "
                          "AND c.relkind IN ('r', 'v', 'm', 'p', 'f') "
                          "AND n.nspname = ANY (pg_catalog.current_schemas(false))",
                          1, nullptr, values, nullptr, nullptr, 0)};
    if (PQresultStatus(r.r) != PGRES_TUPLES_OK) failNative(r.error(), r.state());
    return PQntuples(r.r) > 0;
}

void PostgresEngine::setBusyWait(const BusyWait& wait) {
    if (wait.milliseconds > 0)
        run(QStringLiteral("SET lock_timeout = %1").arg(wait.milliseconds));
    else
        run(QStringLiteral("RESET lock_timeout"));
}

QSqlQuery PostgresEngine::run(const QString& sql) {
    if (!open_) throw closedError();
    QSqlQuery q(database_);
    q.setForwardOnly(true);
    q.setNumericalPrecisionPolicy(QSql::HighPrecision);
    if (!q.exec(sql)) fail(q.lastError());
    return q;
}

Recordset PostgresEngine::query(const QString& sql) {
    QSqlQuery q = run(sql);
    return read(q);
}

namespace {

// The statement with its "?" marks numbered as the server wants them ($1, $2 ...); a
// mark inside a quoted text or name or inside a comment is left alone.
QString numberedMarks(const QString& sql) {
    QString out;
    out.reserve(sql.size() + 16);
    int n = 0;
    for (qsizetype i = 0; i < sql.size(); ++i) {
        const QChar c = sql.at(i);
        const QChar next = i + 1 < sql.size() ? sql.at(i + 1) : QChar();
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            // To the closing quote; a doubled quote stands for itself.
            qsizetype j = i + 1;
            while (j < sql.size() && !(sql.at(j) == c && (j + 1 >= sql.size() || sql.at(j + 1) != c)))
                j += sql.at(j) == c ? 2 : 1;
            out += sql.mid(i, j - i + 1);
            i = j;
        } else if (c == QLatin1Char('-') && next == QLatin1Char('-')) {
            qsizetype j = sql.indexOf(QLatin1Char('\n'), i);
            if (j < 0) j = sql.size() - 1;
            out += sql.mid(i, j - i + 1);
            i = j;
        } else if (c == QLatin1Char('/') && next == QLatin1Char('*')) {
            qsizetype j = sql.indexOf(QLatin1String("*/"), i + 2);
            j = j < 0 ? sql.size() - 1 : j + 1;
            out += sql.mid(i, j - i + 1);
            i = j;
        } else if (c == QLatin1Char('?')) {
            out += QLatin1Char('$') + QString::number(++n);
        } else {
            out += c;
        }
    }
    return out;
}

// A value as an untyped literal: the server reads it as the type of the place it takes.
QString untypedLiteral(const QVariant& v) {
    if (!v.isValid() || v.isNull()) return QStringLiteral("NULL");
    QString text;
    switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        text = QString::number(v.toDouble(), 'g', 17);
        break;
    default:
        text = v.toString();
    }
    // standard_conforming_strings is on (checked at the open): doubled apostrophes only.
    return QLatin1Char('\'') + text.replace(QLatin1Char('\''), QLatin1String("''")) + QLatin1Char('\'');
}

}  // namespace

Recordset PostgresEngine::queryValues(const QString& sql, const QVariantList& values) {
    PGconn* conn = handle();
    // Up to this many statements stay prepared; one more lets them all go.
    constexpr size_t MaxPrepared = 64;
    auto it = prepared_.find(sql);
    if (it == prepared_.end()) {
        if (prepared_.size() >= MaxPrepared) {
            run(QStringLiteral("DEALLOCATE ALL"));
            prepared_.clear();
        }
        const QString name = QStringLiteral("ado_values_%1").arg(++lastPrepared_);
        // Prepared by the server itself, which refuses a text of more than one statement.
        const QByteArray text = numberedMarks(sql).toUtf8();
        Result p{PQprepare(conn, name.toUtf8().constData(), text.constData(), 0, nullptr)};
        if (PQresultStatus(p.r) != PGRES_COMMAND_OK) failNative(p.error(), p.state());
        it = prepared_.emplace(sql, name).first;
    }
    // The values go as literals of no type, which the server checks against the
    // statement's own count and types of values.
    QStringList literals;
    for (const QVariant& v : values) literals << untypedLiteral(v);
    return query(QStringLiteral("EXECUTE ") + it->second +
                 (literals.isEmpty() ? QString() : QStringLiteral(" (") + literals.join(QStringLiteral(", ")) +
                                                       QLatin1Char(')')));
}

Recordset PostgresEngine::procedure(const QString& name, const QVariantList& args) {
    if (!open_) throw closedError();
    QStringList marks;
    for (int i = 0; i < args.size(); ++i) marks << QStringLiteral("?");
    QSqlQuery q(database_);
    q.setForwardOnly(true);
    q.setNumericalPrecisionPolicy(QSql::HighPrecision);
    if (!q.prepare(QStringLiteral("SELECT * FROM %1(%2)").arg(name, marks.join(QStringLiteral(", ")))))
        fail(q.lastError());
    for (const QVariant& a : args) q.addBindValue(a);
    if (!q.exec()) fail(q.lastError());
    return read(q);
}

Recordset PostgresEngine::read(QSqlQuery& q) {
    if (!q.isSelect()) return Recordset();
    const QSqlRecord rec = q.record();
    const int cols = rec.count();
    QStringList names;
    QVector<bool> decimal(cols);
    for (int i = 0; i < cols; ++i) {
        names << rec.fieldName(i);
        decimal[i] = rec.field(i).metaType().id() == QMetaType::Double;
    }
    QVector<QVariant> cells;
    while (q.next()) {
        for (int i = 0; i < cols; ++i) {
            const QVariant v = q.value(i);
            // numeric comes as exact text; amounts are handed on as double.
            cells.push_back(decimal[i] && !v.isNull() ? QVariant(numericValue(v)) : plainValue(v));
        }
    }
    if (q.lastError().isValid()) fail(q.lastError());
    return Recordset::fromCells(names, std::move(cells));
}

long PostgresEngine::execute(const QString& sql) {
    QSqlQuery q = run(sql);
    return q.numRowsAffected();
}

void PostgresEngine::runBatch(const QString& sql) { run(sql); }

void PostgresEngine::executeAll(const QStringList& statements, bool) {
    // One query of several statements: the server runs them as one transaction of their
    // own, or inside the open one, and stops at the first that fails (rolling back an
    // implicit transaction).
    PGconn* conn = handle();
    const QByteArray text = statements.join(QStringLiteral(";\n")).toUtf8();
    if (!PQsendQuery(conn, text.constData())) failNative(QString::fromUtf8(PQerrorMessage(conn)), QString());
    bool failed = false;
    QString error, state;
    while (PGresult* r = PQgetResult(conn)) {
        const Result result{r};
        const ExecStatusType status = PQresultStatus(r);
        if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK && !failed) {
            failed = true;
            error = result.error();
            state = result.state();
        }
    }
    if (failed) failNative(error, state);
}

void PostgresEngine::begin(bool) { run(QStringLiteral("BEGIN")); }
void PostgresEngine::commit() { run(QStringLiteral("COMMIT")); }
void PostgresEngine::rollback() { run(QStringLiteral("ROLLBACK")); }

QVariant PostgresEngine::lastIdentity(bool inTransaction) {
    if (!inTransaction) {
        // lastval() fails before the first identity of the session: no identity.
        try {
            Recordset r = query(dialect().identityQuery());
            return r.recordCount() ? r.value(0) : QVariant();
        } catch (const err::Error& e) {
            if (e.number() == err::ConnectionClosed) throw;
            return QVariant();
        }
    }
    // Inside a transaction that failure must not abort the caller's work, hence the
    // savepoint; the savepoint, the read and the release travel in one round trip, and a
    // failed read stops the rest of them.
    PGconn* conn = handle();
    const QByteArray text = (QStringLiteral("SAVEPOINT ado_last_identity; ") + dialect().identityQuery() +
                             QStringLiteral("; RELEASE SAVEPOINT ado_last_identity"))
                                .toUtf8();
    if (!PQsendQuery(conn, text.constData())) failNative(QString::fromUtf8(PQerrorMessage(conn)), QString());
    QVariant id;
    bool failed = false;
    QString error, state;
    while (PGresult* r = PQgetResult(conn)) {
        const Result result{r};
        switch (PQresultStatus(r)) {
        case PGRES_TUPLES_OK:
            if (PQntuples(r) > 0 && PQnfields(r) > 0 && !PQgetisnull(r, 0, 0))
                id = QVariant(QByteArray(PQgetvalue(r, 0, 0)).toLongLong());
            break;
        case PGRES_COMMAND_OK:
            break;
        default:
            if (!failed) {
                failed = true;
                error = result.error();
                state = result.state();
            }
            break;
        }
    }
    if (!failed) return id;
    if (state.startsWith(QLatin1String("08")) || state.startsWith(QLatin1String("57P0")) ||
        PQstatus(conn) != CONNECTION_OK)
        failNative(error, state);
    run(QStringLiteral("ROLLBACK TO SAVEPOINT ado_last_identity"));
    return QVariant();
}

const Dialect& PostgresEngine::dialect() const { return Dialect::server(); }

}  // namespace ado
