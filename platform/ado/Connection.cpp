#include "platform/ado/Connection.h"

#include <QCursor>
#include <QFileInfo>
#include <QGuiApplication>
#include <QThread>
#include <chrono>
#include <optional>
#include <type_traits>

#include "platform/ado/Dialect.h"
#include "platform/ado/EmbeddedServer.h"
#include "platform/ado/Engine.h"
#include "platform/ado/Errors.h"
#include "platform/ado/LostLinkLatch.h"
#include "platform/ado/PostgresEngine.h"
#include "platform/ado/ProcessMemory.h"
#include "platform/ado/SqliteEngine.h"
#include "platform/ado/Statements.h"
#include "platform/dates/Dates.h"

namespace ado {

bool isEmbedded(const QString& dataSource) {
    return dataSource.compare(QLatin1String("(local)"), Qt::CaseInsensitive) == 0;
}

namespace {

// What the program's connections know of each server, shared by every copy of this layer
// in the process on the application's thread (every library links its own copy, so it
// lives on a hidden object of the application); elsewhere each copy keeps its own.
// - until when every open of a link to it fails at once, on the steady clock, in ms (the
//   hold-off after it could not be reached, or had every connection in use), and which
//   of the two it was;
// - how many of its links were found lost: a connection whose link was opened under a
//   lower count opens it again before its next use outside a transaction;
// - that count at the last link to it that opened, and how many links opened: a timer's
//   read may open its own link again once a link to that server has opened since its last
//   loss (the server is back), once for each such open.
class ServerMemory {
public:
    static qint64 now() {
        return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }
    // The ms left of the hold-off; 0 when none.
    static qint64 holdOffLeft(const QString& server) { return qMax<qint64>(0, get(QStringLiteral("until:"), server) - now()); }
    // `full`: the server answered, with every connection in use.
    static void startHoldOff(const QString& server, bool full = false) {
        set(QStringLiteral("until:"), server, now() + ReopenHoldOffMs);
        set(QStringLiteral("full:"), server, full ? 1 : 0);
    }
    // Why the server is held off, when it did answer (serverFullReason()); empty when it
    // did not.
    static QString heldOffReason(const QString& server) {
        return get(QStringLiteral("full:"), server) ? serverFullReason() : QString();
    }
    static qint64 losses(const QString& server) { return get(QStringLiteral("losses:"), server); }
    static void countLoss(const QString& server) { set(QStringLiteral("losses:"), server, losses(server) + 1); }
    static void countOpen(const QString& server) {
        set(QStringLiteral("opened-at:"), server, losses(server) + 1);  // 0: none yet
        set(QStringLiteral("opens:"), server, opens(server) + 1);
    }
    static bool openedSinceLoss(const QString& server) {
        return get(QStringLiteral("opened-at:"), server) == losses(server) + 1;
    }
    static qint64 opens(const QString& server) { return get(QStringLiteral("opens:"), server); }

private:
    static QString key(const QString& what, const QString& server) {
        return QStringLiteral("server-") + what + server.toLower();
    }
    static qint64 get(const QString& what, const QString& server) { return processNumber(key(what, server)); }
    static void set(const QString& what, const QString& server, qint64 value) {
        setProcessNumber(key(what, server), value);
    }
};

// The hourglass while a use the user asked for waits for its link to open: the one
// override pointer of the process, as the windows' own busy pointer; one shown already
// stays, and only the one shown here is taken back.
class OpeningPointer {
public:
    OpeningPointer() {
        auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
        if (!app || QThread::currentThread() != app->thread()) return;
        const QCursor* shown = QGuiApplication::overrideCursor();
        if (shown && shown->shape() == Qt::WaitCursor) return;
        QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
        shown_ = true;
    }
    ~OpeningPointer() {
        if (shown_) QGuiApplication::restoreOverrideCursor();
    }
    OpeningPointer(const OpeningPointer&) = delete;
    OpeningPointer& operator=(const OpeningPointer&) = delete;

private:
    bool shown_ = false;
};

// The connection timeout of a link a read no user asked for opens: the least the client
// library takes, so that an idle program never waits long for a server that went away.
constexpr int BackgroundOpenSeconds = 2;

// A server that answered and had every connection in use (a refusal that holds it off).
bool refusedFull(const err::Error& e) {
    const auto* failure = dynamic_cast<const OpenFailure*>(&e);
    return failure && failure->holdsOff() && !failure->refusal().isEmpty();
}

// Whole seconds, rounded up, of `ms`.
int secondsOf(qint64 ms) { return int((ms + 999) / 1000); }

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

bool Connection::embedded() const { return isEmbedded(values_.dataSource); }

void Connection::open(const ConnectionValues& values) {
    close();
    values_ = values;
    if (!embedded()) {
        if (const qint64 left = ServerMemory::holdOffLeft(values.dataSource))
            throw heldOffRefusal(values.dataSource, secondsOf(left), ServerMemory::heldOffReason(values.dataSource));
    }
    try {
        // Inside a Background, with the short bounds of the reads no user asked for.
        ConnectionValues bounded = values;
        if (background_ && !embedded()) bounded.timeoutSeconds = BackgroundOpenSeconds;
        engine_ = openEngine(bounded, busyWait_);
    } catch (const LinkLost&) {
        engine_.reset();
        throw closedError();
    } catch (const err::Error& e) {
        // A server that could not be reached, or had every connection in use, is not
        // tried again for a few seconds; a refused login, a missing database or a
        // database's own connection limit is told as what it is, each time.
        if (!embedded() && holdsServerOff(e)) ServerMemory::startHoldOff(values.dataSource, refusedFull(e));
        throw;
    }
    engine_->setBackground(background_);
    losses_ = embedded() ? 0 : ServerMemory::losses(values.dataSource);
    if (!embedded()) ServerMemory::countOpen(values.dataSource);
    ++link_;
    opened_ = true;
}

void Connection::setBusyWait(const BusyWait& wait) {
    busyWait_ = wait;
    if (!opened_ || !engine_ || !engine_->isOpen()) return;
    try {
        guard(Use::Write, [&](Engine& e) { e.setBusyWait(wait); });
    } catch (const LinkLost&) {
        // The link opened again at the next use takes this wait.
    }
}

void Connection::close() {
    depth_ = 0;
    opened_ = linkFailed_ = statementFailed_ = readTransaction_ = false;
    insertLink_ = -1;
    engine_.reset();
}

bool Connection::linkReady() {
    if (!opened_ || !engine_) return false;
    if (depth_ > 0) return !linkFailed_ && engine_->isOpen();
    if (embedded()) return engine_->linkAlive();
    const QString& server = values_.dataSource;
    if (ServerMemory::holdOffLeft(server) > 0) return false;
    if (engine_->isOpen() && ServerMemory::losses(server) == losses_) {
        if (engine_->linkAlive()) return true;
        ServerMemory::countLoss(server);
    }
    // Lost or distrusted. A timer's read opens it again only once a link of the program to
    // that server has opened since its last loss (the server is back), once for each such
    // open, within the short bound.
    if (!background_ || !ServerMemory::openedSinceLoss(server) || triedOpens_ == ServerMemory::opens(server))
        return false;
    triedOpens_ = ServerMemory::opens(server);
    try {
        reopen(Use::Read, true);
    } catch (const err::Error&) {
        return false;
    }
    return true;
}

// How many Background scopes live in the process, shared by every copy of this layer.
bool inBackground() { return processNumber(QStringLiteral("background-scopes")) > 0; }

void Connection::backgroundScope(int delta) {
    setProcessNumber(QStringLiteral("background-scopes"), processNumber(QStringLiteral("background-scopes")) + delta);
}

void Connection::backgroundChanged() {
    if (engine_) engine_->setBackground(background_);
}

State Connection::state() const { return opened_ ? State::Open : State::Closed; }

const ConnectionValues& Connection::values() const { return values_; }

Connection::Use Connection::useOf(const QString& sql) { return changesData(sql) ? Use::Write : Use::Read; }

LinkLost Connection::transactionLost() const { return readTransaction_ ? notReadError() : notWrittenError(); }

Connection::Engine& Connection::ready(Use use) {
    if (!opened_ || !engine_) throw closedError();
    if (depth_ > 0) {
        // The transaction has failed whole: nothing of it goes on a link opened again.
        if (linkFailed_ || !engine_->isOpen()) {
            linkFailed_ = true;
            throw transactionLost();
        }
        return *engine_;
    }
    if (embedded()) {
        if (engine_->linkAlive()) return *engine_;
        close();
        throw closedError();
    }
    const QString& server = values_.dataSource;
    if (ServerMemory::losses(server) == losses_) {
        // Found lost now (the engine was open; one that lost its link in a statement was
        // counted then).
        const bool wasOpen = engine_->isOpen();
        if (engine_->linkAlive()) return *engine_;
        if (wasOpen) ServerMemory::countLoss(server);
    }
    reopen(use);
    return *engine_;
}

void Connection::reopen(Use use, bool quietly) {
    // The lost (or distrusted) link's engine goes, with the statements it kept prepared;
    // the new one makes every setting of an open again.
    engine_->close();
    if (background_ && !quietly) throw notReadError();
    // A lost link already told in this user action: the action ends without another wait.
    if (reopenHeld()) throw use == Use::Read ? notReadError() : notWrittenError();
    const QString& server = values_.dataSource;
    if (const qint64 left = ServerMemory::holdOffLeft(server))
        throw heldOffError(secondsOf(left), use == Use::Read, ServerMemory::heldOffReason(server));
    try {
        std::optional<OpeningPointer> pointer;
        ConnectionValues bounded = values_;
        if (background_)
            bounded.timeoutSeconds = BackgroundOpenSeconds;
        else
            pointer.emplace();
        engine_ = openEngine(bounded, busyWait_);
    } catch (const LinkLost&) {
        ServerMemory::startHoldOff(server);
        throw use == Use::Read ? notReadError() : notWrittenError();
    } catch (const err::Error& e) {
        // A refused login or a missing database (a password changed, a role that may no
        // longer log in, CONNECT taken away, the role's own limit, a database renamed):
        // a lost link marked refused, told in the user's words by whoever tells lost
        // links, and nothing held off, so the use after the administrator's mend opens.
        // Unreachable, or every connection of the server in use: nothing was sent, and
        // for the next seconds no connection of the program tries that server again. Too
        // many connections is told as refused, and a database's own limit holds nothing
        // off. Any other failure goes on as it is.
        if (e.number() != err::LoginRefused && e.number() != err::DatabaseMissing &&
            e.number() != err::ServerUnreachable)
            throw;
        if (holdsServerOff(e)) ServerMemory::startHoldOff(server, refusedFull(e));
        throw lostOpen(e, use == Use::Read);
    }
    engine_->setBackground(background_);
    losses_ = ServerMemory::losses(server);
    ServerMemory::countOpen(server);
    ++link_;
}

// Runs a call on the engine. Inside a transaction a lost link fails the transaction
// whole, and any failed statement keeps it from being committed.
template <class F>
auto Connection::guard(Use use, F&& call) -> decltype(call(std::declval<Engine&>())) {
    Engine& e = ready(use);
    if (depth_ > 0 && use == Use::Write) readTransaction_ = false;
    try {
        if constexpr (std::is_void_v<decltype(call(e))>) {
            call(e);
            if (use == Use::Write) insertLink_ = link_;
        } else {
            auto result = call(e);
            if (use == Use::Write) insertLink_ = link_;
            return result;
        }
    } catch (const LinkLost&) {
        if (!embedded()) ServerMemory::countLoss(values_.dataSource);
        if (depth_ > 0) {
            linkFailed_ = true;
            throw transactionLost();
        }
        if (use == Use::Read) throw notReadError();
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
    const Use use = useOf(sql);
    return guard(use, [&](Engine& e) { return e.query(sql, use == Use::Write); });
}

Recordset Connection::openRecordset(const QString& sql, const QVariantList& values) {
    QVariantList bound;
    bound.reserve(values.size());
    for (const QVariant& v : values) bound << argumentValue(v);
    const Use use = useOf(sql);
    return guard(use, [&](Engine& e) { return e.queryValues(sql, bound, use == Use::Write); });
}

long Connection::execute(const QString& sql) {
    const Use use = useOf(sql);
    return guard(use, [&](Engine& e) { return e.execute(sql, use == Use::Write); });
}

void Connection::executeWriteTrans(const QStringList& statements) {
    if (statements.isEmpty()) return;
    guard(Use::Write, [&](Engine& e) { e.executeAll(statements, depth_ > 0); });
}

Recordset Connection::openProcedure(const QString& name, const QVariantList& args) {
    if (!isProcedureName(name))
        throw sqlError(QStringLiteral("Could not find stored procedure '%1'.").arg(name));
    QVariantList values;
    values.reserve(args.size());
    for (const QVariant& a : args) values << argumentValue(a);
    // The schema's procedures only read (a test holds every one of them to it).
    return guard(Use::Read, [&](Engine& e) { return e.procedure(name, values); });
}

Recordset Connection::openReadOnlyQuery(const QString& sql) {
    if (opened_ && depth_ > 0) throw sqlError(QStringLiteral("A read-only query runs outside a transaction."));
    return guard(Use::Read, [&](Engine& e) { return e.queryReadOnly(sql); });
}

bool Connection::tableExists(const QString& name) {
    return guard(Use::Read, [&](Engine& e) { return e.tableExists(name); });
}

void Connection::runBatch(const QString& batch) {
    guard(Use::Write, [&](Engine& e) { e.runBatch(batch); });
}

void Connection::begin(bool write) {
    const Use use = write ? Use::Write : Use::Read;
    if (depth_ > 0) {
        ready(use);  // a transaction that has failed takes nothing more
        if (write) readTransaction_ = false;
        ++depth_;
        return;
    }
    Engine& e = ready(use);
    try {
        e.begin(write);
    } catch (const LinkLost&) {
        // Only the BEGIN had left.
        if (!embedded()) ServerMemory::countLoss(values_.dataSource);
        throw write ? notWrittenError() : notReadError();
    }
    readTransaction_ = !write;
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
    const bool read = std::exchange(readTransaction_, false);
    if (linkFailed || !engine_ || !engine_->isOpen()) throw read ? notReadError() : notWrittenError();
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
        if (!embedded()) ServerMemory::countLoss(values_.dataSource);
        // A transaction that only read has nothing whose fate is unknown.
        if (read) throw notReadError();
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
    statementFailed_ = readTransaction_ = false;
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
    if (depth_ > 0) return guard(Use::Read, [&](Engine& e) { return e.lastIdentity(true); });
    // Outside a transaction the identity belongs to the link of the insert: a link lost
    // (or opened again) since then leaves the row written and its identity unknown, and
    // no other link's session is asked.
    if (!engine_->linkAlive() || (insertLink_ >= 0 && insertLink_ != link_)) throw unknownOutcomeError();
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
