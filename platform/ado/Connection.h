#pragma once
// One small connection API over both database engines: the embedded engine (SQLite,
// one file per database, its own logins) when the data source is "(local)", and
// PostgreSQL for any other data source ("host" or "host:port").
// Every failure is an err::Error: 3709 for a closed or broken connection (an
// ado::LinkLost when the server's link was lost, saying what became of the work),
// err::LoginRefused, err::ServerUnreachable, err::DatabaseMissing, err::DatabaseBusy (a
// wait for another connection's lock ran out), err::StatementStopped (on the server: a
// statement stopped by the statement_timeout or cancelled by an administrator),
// err::SqlFailed.
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "platform/ado/Recordset.h"

namespace ado {

class Dialect;
class LinkLost;

// True while a Connection::Background scope lives anywhere in the process (on the
// application's thread): an error guard that meets a lost link then stays quiet, since
// nobody asked for that read.
bool inBackground();

// The five connection values, each passed on its own; never pasted into a text.
struct ConnectionValues {
    QString dataSource;      // "(local)" (any case) = embedded engine; else host[:port]
    QString initialCatalog;  // database name
    QString securityInfo;    // kept, no meaning here
    QString user;
    QString password;        // plain
    int timeoutSeconds = 15;
};

bool isEmbedded(const QString& dataSource);

// How long an open or a statement waits for a database or table that another
// connection holds locked before it fails with err::DatabaseBusy.
struct BusyWait {
    int milliseconds = 0;  // 0: the usual wait (the embedded engine: the open's timeout)
    // Runs every few tens of milliseconds while the embedded engine waits (a window
    // repaints); it must not use the waiting connection.
    std::function<void()> whileWaiting;
};
// The short wait of a check that a user is waiting for (a login, a wizard's test).
constexpr int CheckWaitMilliseconds = 3000;

enum class State { Closed = 0, Open = 1 };

// A server's link that is lost is opened again by the Connection itself, at its next use
// outside a transaction: before it sends a BEGIN, a statement outside a transaction or a
// COMMIT, it reads what the server sent meanwhile, and a link that was closed or ended by
// the server (a restarted server, an administrator) is opened again with the same values
// and busy wait, quietly. A link that goes silent is given up by its socket within about
// half a minute (keepalive and a user timeout). Once one link to a server is found lost,
// every other connection of the program to that server opens its link again before its
// next use outside a transaction, rather than wait on a link that may be as silent.
// A link lost while a statement travels fails that statement (never sent twice), as an
// ado::LinkLost that says whether the work is not written or of unknown outcome, or that
// it only read (isRead()). A transaction whose link is lost has failed whole: it stays
// open at its depth, every later statement in it fails, rollbackTrans() ends it quietly
// and commitTrans() fails. When the server cannot be reached an open fails within the
// timeout, and for the next seconds (ReopenHoldOffMs) every open of the program's
// connections to that server fails at once instead of waiting again (heldOffSeconds()).
// A refused login or a missing database is told by the server's code (SQLSTATE), never by
// its words, as what it is, each time, and holds nothing off: on open() as the error it
// is, on a quiet reopen as a LinkLost marked refused (refused(), with why in Portuguese).
// Too many connections is told as such, the same ways (err::ServerUnreachable on an
// open): a database's own limit holds nothing off, a full server is held off in its own
// words. A server starting, shutting down or in recovery could not be reached. The
// embedded engine has no link to lose.
constexpr int ReopenHoldOffMs = 5000;

class Connection {
public:
    Connection();
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Opens with the given values; a refused login, a missing database or an
    // unreachable server throws and leaves the connection closed. Within the hold-off
    // after a server could not be reached, fails at once (err::ServerUnreachable, saying
    // when it is tried again).
    void open(const ConnectionValues& values);
    void close();
    // Open from a successful open() until close(), also while a lost server link waits to
    // be opened again at the next use.
    State state() const;
    bool isOpen() const { return state() == State::Open; }
    // For the reads that no user asked for (a timer's): true when the link is open and
    // found alive now, without waiting. A held-off link answers false; so does a lost or
    // distrusted one, and the read passes quietly, until a link of the program to that
    // server has opened since its last loss: then, inside a Background, the link is
    // opened again here, once for each such open, within the short bound of those reads
    // (2 s), and a link that does not open answers false.
    bool linkReady();
    // While one lives, this connection never opens its link again (nor waits for a server
    // held off) but through linkReady(): a use that would have to fails at once with
    // notReadError(). For the reads no user asked for, so that none of them ever waits for
    // a server that did not answer: a request the link does not carry is given up within a
    // few seconds; a statement already sent on a link that then goes silent waits for the
    // socket to give it up, once. An open() inside one takes the same short bounds.
    class Background {
    public:
        explicit Background(Connection& c) : c_(c), was_(std::exchange(c.background_, true)) {
            backgroundScope(+1);
            c_.backgroundChanged();
        }
        ~Background() {
            c_.background_ = was_;
            c_.backgroundChanged();
            backgroundScope(-1);
        }
        Background(const Background&) = delete;
        Background& operator=(const Background&) = delete;

    private:
        Connection& c_;
        bool was_;
    };
    // The values of the last open (password included: never log them).
    const ConnectionValues& values() const;
    // The wait for a locked database, for the opens and statements from now on (also
    // set before an open). On the server the short wait is the statement's lock_timeout.
    void setBusyWait(const BusyWait& wait);

    // Runs a query and reads every row. Throws 3709 when closed.
    Recordset openRecordset(const QString& sql);
    // Runs one statement whose values are bound in order to its "?" marks, never pasted
    // into the text, and reads the rows it gives (none for a statement without rows).
    // For a statement run many times with other values: the engine keeps it prepared,
    // with its plan, while the connection stays open (up to 64 such statements). Values
    // as openProcedure's.
    Recordset openRecordset(const QString& sql, const QVariantList& values);
    // Runs a statement; returns the rows it touched. On the server, a write outside a
    // transaction (a statement that may change data: changesData(), here or in
    // openRecordset) is sent as a transaction of its own whose number the server gives
    // before the write leaves (one round trip more), so that a write whose answer is lost
    // can be asked about (transactionCommitted).
    long execute(const QString& sql);
    // Runs the statements in order as one write transaction of their own (all of them or
    // none), or as part of the caller's transaction when one is open. The server gets
    // them in one round trip, so a lost answer outside a transaction is of unknown outcome
    // with no transaction number to ask about: the caller reads back what it wrote.
    void executeWriteTrans(const QStringList& statements);
    // Runs a stored procedure and reads its rows. The arguments are bound in order,
    // never pasted into the text; arguments left out are Null. Dates go as the text
    // 'yyyy-MM-dd HH:mm:ss' (the procedures turn it into their date type themselves).
    // An unknown procedure or too many arguments throw err::SqlFailed.
    Recordset openProcedure(const QString& name, const QVariantList& args);
    // Runs exactly one query, prepared (a second statement in the text is refused by the
    // engine) and read-only (a change to the data is refused); nothing is ever changed.
    // Outside a transaction only. Throws err::SqlFailed when refused.
    Recordset openReadOnlyQuery(const QString& sql);
    // True when the database has a table or view of that name (without regard to case).
    // A database that cannot be read throws (err::DatabaseBusy when it is held locked).
    bool tableExists(const QString& name);

    // Transactions nest by depth, as the server's transaction count does: only the
    // outermost begin and commit reach the engine; a rollback undoes everything.
    // beginTrans() begins a transaction for reading together (the server does not number
    // it: a lost COMMIT of one that wrote is of unknown outcome with nothing to ask
    // about); beginWriteTrans() one that writes.
    // A transaction in which a statement failed is never committed: commitTrans() rolls
    // it back and fails (err::SqlFailed), and so does a COMMIT the server refuses. A failed
    // outermost commitTrans() has ended the transaction (depth 0).
    void beginTrans();
    void commitTrans();
    void rollbackTrans();
    int transactionDepth() const;
    // Begins a transaction that writes: numbered by the server before anything of it is
    // written, so that its COMMIT whose answer is lost can be asked about; on the embedded
    // engine it takes the write lock at once (its immediate transaction).
    void beginWriteTrans();

    // The identity of the last row this connection inserted (the "@@Identity"), read on
    // the insert's own link: outside a transaction a link lost since the insert throws
    // LinkLost (unknown outcome: the row may be written, its id is not known), never an
    // identity of another session.
    QVariant lastIdentity();
    // What became of the server's transaction `id` (LinkLost::transactionId()), asked on
    // the link opened again: true committed, false rolled back or never committed,
    // nullopt when the server cannot be reached or cannot tell yet.
    std::optional<bool> transactionCommitted(const QString& id);
    // The server's current date and time, to the second.
    QDateTime serverDate();

    const Dialect& dialect() const;
    // Runs one batch of a script (ado::runBatch only).
    void runBatch(const QString& batch);
    class Engine;

private:
    // What a call does, for what a lost link makes of it.
    enum class Use { Read, Write };
    static Use useOf(const QString& sql);
    // The engine the next statement runs on: outside a transaction, the server's link
    // looked at and opened again when lost or distrusted.
    Engine& ready(Use use);
    // `quietly`: a timer's read may open it (linkReady()).
    void reopen(Use use, bool quietly = false);
    void backgroundChanged();
    static void backgroundScope(int delta);
    void begin(bool write);
    template <class F>
    auto guard(Use use, F&& call) -> decltype(call(std::declval<Engine&>()));
    // The error of a transaction whose link was lost.
    LinkLost transactionLost() const;
    bool embedded() const;

    std::unique_ptr<Engine> engine_;
    ConnectionValues values_;
    BusyWait busyWait_;
    int depth_ = 0;
    bool opened_ = false;           // open() succeeded, close() not called since
    bool linkFailed_ = false;       // the open transaction lost its link
    bool statementFailed_ = false;  // a statement of the open transaction failed
    bool readTransaction_ = false;  // the open transaction was begun to read, and wrote nothing
    qint64 losses_ = 0;             // the server's count of lost links when this link was opened
    int link_ = 0;                  // this link's number, one more at each open
    int insertLink_ = -1;           // the link of the last write
    bool background_ = false;       // a Background lives: the link is opened again only by linkReady()
    qint64 triedOpens_ = -1;        // the server's count of opens when linkReady() last opened this link
};

}  // namespace ado
