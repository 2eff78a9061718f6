#pragma once
// The errors of the database layer, with the numbers and texts the error guards, the
// error log and the windows' messages know them by.
#include <QString>

#include "platform/error/Error.h"

namespace ado {

// Error 3709: the connection is closed or was lost.
err::Error closedError();

// What became of the work a statement carried when its link to the server was lost.
enum class WriteOutcome {
    // Nothing of it reached the database: the link was found dead before the statement (a
    // write alone, or the COMMIT) left, or the link of its transaction was lost before the
    // COMMIT, or the link could not be opened again. (A transaction in which a statement
    // failed is no lost link: its commitTrans() fails with err::SqlFailed.)
    NotWritten,
    // The statement left, and the link was lost before its answer came: the server may
    // have done it or not. transactionId() names the transaction when the server gave it
    // before (Connection::transactionCommitted asks what became of it).
    Unknown,
};

// A statement whose link to the server was lost: error 3709, as closedError(), with
// what became of its work. Only the server engine loses links.
class __attribute__((visibility("default"))) LinkLost : public err::Error {
public:
    LinkLost(WriteOutcome outcome, const QString& description, const QString& transactionId = QString())
        : err::Error(err::ConnectionClosed, description), outcome_(outcome), transactionId_(transactionId) {}
    WriteOutcome outcome() const { return outcome_; }
    const QString& transactionId() const { return transactionId_; }
    // The statement only read (outside a write transaction): nothing was to change, and
    // nothing changed. Its outcome is NotWritten.
    bool isRead() const { return read_; }
    // The server was not tried at all: it could not be reached a moment ago (or had every
    // connection in use: then refused() as well), and the program holds off from it for
    // this many more seconds (0: it was tried).
    int heldOffSeconds() const { return heldOffSeconds_; }
    // The link could not be opened again because the server refused the login (a changed
    // password, a role that may no longer log in, the database's CONNECT taken away, the
    // role's own connection limit) or took no more connections (the database's own limit,
    // every connection of the server in use; held off a moment after the latter, and
    // still refused() meanwhile): nothing was sent. refusal() is why, in Portuguese ("o
    // servidor da base de dados recusou a entrada: …"); empty when not refused.
    bool refused() const { return !refusal_.isEmpty(); }
    const QString& refusal() const { return refusal_; }

    LinkLost asRead() const {
        LinkLost l = *this;
        l.read_ = true;
        return l;
    }
    LinkLost heldOff(int seconds) const {
        LinkLost l = *this;
        l.heldOffSeconds_ = seconds;
        return l;
    }
    LinkLost refusedFor(const QString& refusal) const {
        LinkLost l = *this;
        l.refusal_ = refusal;
        return l;
    }

private:
    WriteOutcome outcome_;
    QString transactionId_;
    bool read_ = false;
    int heldOffSeconds_ = 0;
    QString refusal_;
};
// The link lost with nothing written, or after the statement (or the COMMIT of
// `transactionId`) left.
LinkLost notWrittenError();
LinkLost unknownOutcomeError(const QString& transactionId = QString());
// A read whose link was lost: nothing was read, nothing changed (isRead()).
LinkLost notReadError();
// Nothing was sent: the server could not be reached a moment ago, and is tried again in
// `seconds` (heldOffSeconds()); a read (`read`) or a write. With `why`, the server did
// answer, and refused the entry for that reason (refused()).
LinkLost heldOffError(int seconds, bool read, const QString& why = QString());
// A refused login name or password.
err::Error loginError(const QString& user);

// An open that failed: err::LoginRefused, err::DatabaseMissing or err::ServerUnreachable,
// with, for a login, a database or a connection the server refused, why in Portuguese
// (refusal(), for example "a palavra-passe do utilizador «contab» não foi aceite"); empty
// otherwise.
class __attribute__((visibility("default"))) OpenFailure : public err::Error {
public:
    explicit OpenFailure(const err::Error& e, const QString& refusal = QString(), bool holdsOff = false,
                         int heldOffSeconds = 0)
        : err::Error(e), refusal_(refusal), holdsOff_(holdsOff), heldOffSeconds_(heldOffSeconds) {}
    const QString& refusal() const { return refusal_; }
    // Every open of the program's connections to that server is held off for a moment
    // after it: the server could not be reached, or took no more connections at all.
    bool holdsOff() const { return holdsOff_; }
    // The server was not tried: it is held off for this many more seconds (0: it was
    // tried).
    int heldOffSeconds() const { return heldOffSeconds_; }

private:
    QString refusal_;
    bool holdsOff_;
    int heldOffSeconds_;
};
// Whether a failed open holds the server off (OpenFailure::holdsOff(); any other error
// when it is err::ServerUnreachable).
bool holdsServerOff(const err::Error& e);
// A login the server refused (err::LoginRefused, described as loginError()), and why.
OpenFailure loginRefusal(const QString& user, const QString& why);
// A database the server does not have (err::DatabaseMissing, as databaseMissingError()).
OpenFailure databaseMissingRefusal(const QString& catalog);
// Why a refused open (err::LoginRefused or err::DatabaseMissing) was refused, in
// Portuguese: the OpenFailure's own words, or the general ones of its number.
QString refusalOf(const err::Error& e);
// A server that answered and took no more connections: err::ServerUnreachable, as a
// server that cannot take the connection now (the callers try again later), described in
// Portuguese, with why in refusal(). The database `catalog`'s own connection limit is
// refused every time and holds nothing off, as a login's own limit; a server with every
// connection in use is held off, as one that could not be reached.
OpenFailure databaseLimitRefusal(const QString& dataSource, const QString& catalog);
OpenFailure serverFullRefusal(const QString& dataSource);
// An open within the hold-off (err::ServerUnreachable), tried again in `seconds`: the
// server could not be reached a moment ago, or, with `why` (refusal()), refused the entry.
OpenFailure heldOffRefusal(const QString& dataSource, int seconds, const QString& why);
// Why a server with every connection in use refuses one, in Portuguese.
QString serverFullReason();
// A lost link that could not be opened again because the server refused the login
// (refusal(): "o servidor da base de dados recusou a entrada: <why>"): nothing was sent;
// a read (`read`) or a write, not written.
LinkLost refusedError(const QString& why, bool read);
// An open that failed (err::LoginRefused, err::DatabaseMissing, err::ServerUnreachable,
// or a link that died while it opened), as the lost link of the read (`read`) or write
// that needed it, nothing sent: a server held off without being tried as heldOffError(),
// a refused login, a missing database or a connection the server refused in the
// refusal's words (refusedError()), any other the link lost (notReadError(),
// notWrittenError()). A reopen's failure, and a component's that opens its own link.
LinkLost lostOpen(const err::Error& e, bool read);
// The named database does not exist (or is no plain database name).
err::Error databaseMissingError(const QString& catalog);
// Another connection holds the database (or the table) locked longer than this one
// waits: the database is there and untouched, only busy now.
err::Error busyError(const QString& text);
// No server answers at that address.
err::Error unreachableError(const QString& dataSource);
// The statement itself failed.
err::Error sqlError(const QString& text);
// A transaction in which a statement failed, rolled back at its commit: nothing of it
// was written (err::SqlFailed).
err::Error rolledBackError();

// Recordset errors.
constexpr long ItemNotFound = 3265;
constexpr long NoCurrentRecord = 3021;
// No field (or item of a collection of rows) of that name or number.
err::Error itemNotFoundError();
// No current row: before the first, after the last, or removed.
err::Error noCurrentRecordError();

}  // namespace ado
