#include "platform/ado/Connection.h"

#include <QFileInfo>
#include <QHash>
#include <chrono>

#include "platform/ado/Dialect.h"
#include "platform/ado/EmbeddedServer.h"
#include "platform/ado/Engine.h"
#include "platform/ado/Errors.h"
#include "platform/ado/PostgresEngine.h"
#include "platform/ado/ProcessMemory.h"
#include "platform/ado/SqliteEngine.h"
#include "platform/dates/Dates.h"

namespace ado {

bool isEmbedded(const QString& dataSource) {
    return dataSource.compare(QLatin1String("(local)"), Qt::CaseInsensitive) == 0;
}

namespace {

// The servers whose link could not be opened again lately: until when every connection
// of the program to them fails at once, on the steady clock, in ms. On the application's
// thread the times are shared by every copy of this layer in the process; elsewhere each
// copy keeps its own.
class ReopenHoldOff {
public:
    static qint64 now() {
        return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }
    static bool holds(const QString& server) { return until(server) > now(); }
    static void start(const QString& server) { set(server, now() + ReopenHoldOffMs); }

private:
    static QString key(const QString& server) { return QStringLiteral("until:") + server.toLower(); }
    static qint64 until(const QString& server) {
        if (QObject* shared = processMemory(QStringLiteral("ado-reopen-hold-off")))
            return shared->property(key(server).toUtf8().constData()).toLongLong();
        return local().value(key(server));
    }
    static void set(const QString& server, qint64 until) {
        if (QObject* shared = processMemory(QStringLiteral("ado-reopen-hold-off")))
            shared->setProperty(key(server).toUtf8().constData(), until);
        else
            local().insert(key(server), until);
    }
    static QHash<QString, qint64>& local() {
        static QHash<QString, qint64> times;
        return times;
    }
};

std::unique_ptr<Connection::Engine> openEngine(const ConnectionValues& values, const BusyWait& busyWait) {
    if (isEmbedded(values.dataSource)) {
        // As a server does: the login first, then the database.
        if (!EmbeddedServer::checkLogin(values.user, values.password, busyWait)) throw loginError(values.user);
        const QString file = EmbeddedServer::databaseFile(values.initialCatalog);
        if (file.isEmpty() || !QFileInfo(file).isFile()) throw databaseMissingError(values.initialCatalog);
        return std::make_unique<SqliteEngine>(file, values.initialCatalog, values.timeoutSeconds, busyWait);
    }
    auto engine = std::make_unique<PostgresEngine>(values);
    if (busyWait.milliseconds > 0) engine->setBusyWait(busyWait);
    return engine;
}

}  // namespace

Connection::Connection() = default;
Connection::~Connection() { close(); }

void Connection::open(const ConnectionValues& values) {
    close();
    values_ = values;
    try {
        engine_ = openEngine(values, busyWait_);
    } catch (const LinkLost&) {
        engine_.reset();
        throw closedError();
    }
    opened_ = true;
}

void Connection::setBusyWait(const BusyWait& wait) {
    busyWait_ = wait;
    if (!opened_ || !engine_ || !engine_->isOpen()) return;
    try {
        guard([&](Engine& e) { e.setBusyWait(wait); });
    } catch (const LinkLost&) {
        // The link opened again at the next use takes this wait.
    }
}

void Connection::close() {
    depth_ = 0;
    opened_ = linkFailed_ = statementFailed_ = false;
    engine_.reset();
}

bool Connection::linkReady() {
    if (!opened_ || !engine_) return false;
    if (depth_ > 0) return !linkFailed_ && engine_->isOpen();
    return engine_->linkAlive();
}

State Connection::state() const { return opened_ ? State::Open : State::Closed; }

const ConnectionValues& Connection::values() const { return values_; }

Connection::Engine& Connection::ready() {
    if (!opened_ || !engine_) throw closedError();
    if (depth_ > 0) {
        // The transaction has failed whole: nothing of it goes on a link opened again.
        if (linkFailed_ || !engine_->isOpen()) {
            linkFailed_ = true;
            throw notWrittenError();
        }
        return *engine_;
    }
    if (engine_->linkAlive()) return *engine_;
    if (isEmbedded(values_.dataSource)) {
        close();
        throw closedError();
    }
    reopen();
    return *engine_;
}

void Connection::reopen() {
    // The lost link's engine goes, with the statements it kept prepared; the new one
    // makes every setting of an open again.
    engine_->close();
    if (ReopenHoldOff::holds(values_.dataSource)) throw notWrittenError();
    try {
        engine_ = openEngine(values_, busyWait_);
    } catch (const err::Error&) {
        // Unreachable, refused or missing: nothing was sent, and for the next seconds no
        // connection of the program waits for that server again.
        ReopenHoldOff::start(values_.dataSource);
        throw notWrittenError();
    }
}

// Runs a call on the engine. Inside a transaction a lost link fails the transaction
// whole, and any failed statement keeps it from being committed.
template <class F>
auto Connection::guard(F&& call) -> decltype(call(std::declval<Engine&>())) {
    Engine& e = ready();
    try {
        return call(e);
    } catch (const LinkLost&) {
        if (depth_ > 0) {
            linkFailed_ = true;
            throw notWrittenError();
        }
        throw;
    } catch (const err::Error&) {
        if (depth_ > 0) statementFailed_ = true;
        throw;
    }
}

namespace {
// A procedure's name is a plain identifier, never a piece of SQL.
bool isProcedureName(const QString& name) {
    if (name.isEmpty() || name.at(0).isDigit()) return false;
    for (QChar c : name)
        if (!(c.isLetterOrNumber() && c.unicode() < 0x80) && c != QLatin1Char('_')) return false;
    return true;
}

// Dates travel as the zero-padded text of their fields (platform/dates): a date-time
// handed to the server driver would be sent as a moment in UTC and land on another day
// in another time zone. A date that is no day goes on as it is, for the engine to refuse.
QVariant argumentValue(const QVariant& v) {
    if (!v.isValid() || v.isNull()) return QVariant();
    switch (v.typeId()) {
    case QMetaType::QDateTime:
    case QMetaType::QDate: {
        const QDateTime day = dates::Of(v);
        return day.isValid() ? QVariant(dates::Text(day)) : v;
    }
    case QMetaType::Bool:
        return qlonglong(v.toBool() ? 1 : 0);
    default:
        return v;
    }
}
}  // namespace

Recordset Connection::openRecordset(const QString& sql) {
    return guard([&](Engine& e) { return e.query(sql); });
}

Recordset Connection::openRecordset(const QString& sql, const QVariantList& values) {
    QVariantList bound;
    bound.reserve(values.size());
    for (const QVariant& v : values) bound << argumentValue(v);
    return guard([&](Engine& e) { return e.queryValues(sql, bound); });
}

long Connection::execute(const QString& sql) {
    return guard([&](Engine& e) { return e.execute(sql); });
}

void Connection::executeWriteTrans(const QStringList& statements) {
    if (statements.isEmpty()) return;
    guard([&](Engine& e) { e.executeAll(statements, depth_ > 0); });
}

Recordset Connection::openProcedure(const QString& name, const QVariantList& args) {
    if (!isProcedureName(name))
        throw sqlError(QStringLiteral("Could not find stored procedure '%1'.").arg(name));
    QVariantList values;
    values.reserve(args.size());
    for (const QVariant& a : args) values << argumentValue(a);
    return guard([&](Engine& e) { return e.procedure(name, values); });
}

Recordset Connection::openReadOnlyQuery(const QString& sql) {
    if (opened_ && depth_ > 0) throw sqlError(QStringLiteral("A read-only query runs outside a transaction."));
    return guard([&](Engine& e) { return e.queryReadOnly(sql); });
}

bool Connection::tableExists(const QString& name) {
    return guard([&](Engine& e) { return e.tableExists(name); });
}

void Connection::runBatch(const QString& batch) {
    guard([&](Engine& e) { e.runBatch(batch); });
}

void Connection::begin(bool write) {
    if (depth_ > 0) {
        ready();  // a transaction that has failed takes nothing more
        ++depth_;
        return;
    }
    Engine& e = ready();
    try {
        e.begin(write);
    } catch (const LinkLost&) {
        // Only the BEGIN had left.
        throw notWrittenError();
    }
    depth_ = 1;
}

void Connection::beginTrans() { begin(false); }

void Connection::beginWriteTrans() { begin(true); }

void Connection::commitTrans() {
    if (!opened_) throw closedError();
    if (depth_ == 0) throw sqlError(QStringLiteral("No transaction is active."));
    if (depth_ > 1) {
        --depth_;
        return;
    }
    // The outermost commit ends the transaction, whatever comes of it.
    depth_ = 0;
    const bool linkFailed = std::exchange(linkFailed_, false);
    const bool statementFailed = std::exchange(statementFailed_, false);
    if (linkFailed || !engine_ || !engine_->isOpen()) throw notWrittenError();
    if (statementFailed) {
        try {
            engine_->rollback();
        } catch (const err::Error&) {
        }
        throw rolledBackError();
    }
    try {
        engine_->commit();
    } catch (const LinkLost&) {
        throw;
    } catch (const err::Error&) {
        // Refused (on the embedded engine a COMMIT that found the database busy leaves
        // the transaction open): nothing of it is kept.
        try {
            engine_->rollback();
        } catch (const err::Error&) {
        }
        throw;
    }
}

void Connection::rollbackTrans() {
    if (!opened_) throw closedError();
    if (depth_ == 0) throw sqlError(QStringLiteral("No transaction is active."));
    depth_ = 0;
    statementFailed_ = false;
    // A transaction whose link was lost was rolled back by the server with it.
    if (std::exchange(linkFailed_, false) || !engine_ || !engine_->isOpen()) return;
    try {
        engine_->rollback();
    } catch (const LinkLost&) {
    }
}

int Connection::transactionDepth() const { return opened_ ? depth_ : 0; }

QVariant Connection::lastIdentity() {
    if (!opened_ || !engine_) throw closedError();
    if (depth_ > 0) return guard([&](Engine& e) { return e.lastIdentity(true); });
    // Outside a transaction the identity belongs to the link of the insert: a link lost
    // since then leaves the row written and its identity unknown, and no other link's
    // session is asked.
    if (!engine_->linkAlive()) throw unknownOutcomeError();
    try {
        return engine_->lastIdentity(false);
    } catch (const LinkLost&) {
        throw unknownOutcomeError();
    }
}

std::optional<bool> Connection::transactionCommitted(const QString& id) {
    if (id.isEmpty() || dialect().isEmbedded()) return std::nullopt;
    try {
        const QVariant status =
            openRecordset(QStringLiteral("SELECT pg_xact_status(CAST(? AS xid8))"), {id}).value(0);
        if (status.toString() == QLatin1String("committed")) return true;
        if (status.toString() == QLatin1String("aborted")) return false;
    } catch (const err::Error&) {
    }
    // In progress (the old link's session not ended yet), too old, or no answer.
    return std::nullopt;
}

QDateTime Connection::serverDate() {
    Recordset r = openRecordset(QStringLiteral("SELECT GETDATE() AS DATE"));
    return dates::Of(r.value(QStringLiteral("date")));
}

const Dialect& Connection::dialect() const {
    if (engine_) return engine_->dialect();
    return isEmbedded(values_.dataSource) ? Dialect::embedded() : Dialect::server();
}

}  // namespace ado
