#include "platform/ado/Connection.h"

#include <QFileInfo>

#include "platform/ado/Dialect.h"
#include "platform/ado/EmbeddedServer.h"
#include "platform/ado/Engine.h"
#include "platform/ado/Errors.h"
#include "platform/ado/PostgresEngine.h"
#include "platform/ado/SqliteEngine.h"

namespace ado {

bool isEmbedded(const QString& dataSource) {
    return dataSource.compare(QLatin1String("(local)"), Qt::CaseInsensitive) == 0;
}

Connection::Connection() = default;
Connection::~Connection() { close(); }

void Connection::open(const ConnectionValues& values) {
    close();
    values_ = values;
    if (isEmbedded(values.dataSource)) {
        // As a server does: the login first, then the database.
        if (!EmbeddedServer::checkLogin(values.user, values.password, busyWait_))
            throw loginError(values.user);
        const QString file = EmbeddedServer::databaseFile(values.initialCatalog);
        if (file.isEmpty() || !QFileInfo(file).isFile())
            throw databaseMissingError(values.initialCatalog);
        engine_ = std::make_unique<SqliteEngine>(file, values.initialCatalog, values.timeoutSeconds,
                                                 busyWait_);
    } else {
        engine_ = std::make_unique<PostgresEngine>(values);
        if (busyWait_.milliseconds > 0) guard([&](Engine& e) { e.setBusyWait(busyWait_); });
    }
}

void Connection::setBusyWait(const BusyWait& wait) {
    busyWait_ = wait;
    if (engine_ && engine_->isOpen()) guard([&](Engine& e) { e.setBusyWait(wait); });
}

void Connection::close() {
    depth_ = 0;
    engine_.reset();
}

State Connection::state() const {
    return engine_ && engine_->isOpen() ? State::Open : State::Closed;
}

const ConnectionValues& Connection::values() const { return values_; }

Connection::Engine& Connection::live() {
    if (!engine_ || !engine_->isOpen()) {
        depth_ = 0;
        throw closedError();
    }
    return *engine_;
}

// Runs a call on the engine; a lost link leaves the connection closed, no transaction.
template <class F>
auto Connection::guard(F&& call) -> decltype(call(std::declval<Engine&>())) {
    Engine& e = live();
    try {
        return call(e);
    } catch (const err::Error& error) {
        if (error.number() == err::ConnectionClosed || !e.isOpen()) {
            depth_ = 0;
            throw closedError();
        }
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

// Dates travel as zero-padded text: a date-time handed to the server driver would be
// sent as a moment in UTC and land on another day in another time zone.
QVariant argumentValue(const QVariant& v) {
    if (!v.isValid() || v.isNull()) return QVariant();
    switch (v.typeId()) {
    case QMetaType::QDateTime:
        return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    case QMetaType::QDate:
        return v.toDate().toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 00:00:00");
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
    return guard([&](Engine& e) {
        if (depth_ > 0) throw sqlError(QStringLiteral("A read-only query runs outside a transaction."));
        return e.queryReadOnly(sql);
    });
}

bool Connection::tableExists(const QString& name) {
    return guard([&](Engine& e) { return e.tableExists(name); });
}

void Connection::beginTrans() {
    guard([&](Engine& e) {
        if (depth_ == 0) e.begin(false);
        ++depth_;
    });
}

void Connection::beginWriteTrans() {
    guard([&](Engine& e) {
        if (depth_ == 0) e.begin(true);
        ++depth_;
    });
}

void Connection::commitTrans() {
    guard([&](Engine& e) {
        if (depth_ == 0) throw sqlError(QStringLiteral("No transaction is active."));
        if (depth_ == 1) e.commit();
        --depth_;
    });
}

void Connection::rollbackTrans() {
    guard([&](Engine& e) {
        if (depth_ == 0) throw sqlError(QStringLiteral("No transaction is active."));
        depth_ = 0;
        e.rollback();
    });
}

int Connection::transactionDepth() const { return state() == State::Open ? depth_ : 0; }

QVariant Connection::lastIdentity() {
    return guard([&](Engine& e) { return e.lastIdentity(depth_ > 0); });
}

QDateTime Connection::serverDate() {
    Recordset r = openRecordset(QStringLiteral("SELECT GETDATE() AS DATE"));
    return r.value(QStringLiteral("date")).toDateTime();
}

const Dialect& Connection::dialect() const {
    if (engine_) return engine_->dialect();
    return isEmbedded(values_.dataSource) ? Dialect::embedded() : Dialect::server();
}

Connection::Engine* Connection::engine() const {
    return engine_ && engine_->isOpen() ? engine_.get() : nullptr;
}

}  // namespace ado
