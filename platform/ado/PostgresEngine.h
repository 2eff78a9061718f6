#pragma once
// The server engine: PostgreSQL through its own client library (libpq). Logins are the
// server's roles.
#include <QString>
#include <functional>
#include <map>
#include <vector>

#include "platform/ado/Engine.h"
#include "platform/ado/Errors.h"
#include "platform/error/Error.h"

struct pg_conn;
struct pg_result;

namespace ado {

class PostgresEngine : public Connection::Engine {
public:
    // Connects within the values' timeout; throws as openError() tells.
    explicit PostgresEngine(const ConnectionValues& values);
    ~PostgresEngine() override;

    bool isOpen() const override { return conn_ != nullptr; }
    void close() override;
    bool linkAlive() override;
    void setBackground(bool background) override;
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
    // The answers of one trip to the server, freed with it.
    class Replies {
    public:
        Replies() = default;
        Replies(Replies&& other) noexcept : all_(std::move(other.all_)) {}
        Replies(const Replies&) = delete;
        Replies& operator=(const Replies&) = delete;
        ~Replies();
        void add(pg_result* r) { all_.push_back(r); }
        // The first refusal; null when none.
        pg_result* firstFailure() const;
        // The first answer with rows; null when none has.
        pg_result* rows() const;
        // The same, handed over: the caller frees it (rowsOf() does).
        pg_result* takeRows();
        // The rows the last statement before `skipLast` answers touched.
        long touched(int skipLast = 0) const;
        pg_result* last() const { return all_.empty() ? nullptr : all_.back(); }

    private:
        std::vector<pg_result*> all_;
    };
    using Send = std::function<int(pg_conn*)>;

    // One trip: `send` hands the statement to the client library, then every answer is
    // read. A link lost before it leaves throws notWrittenError(); once it has left,
    // `ifLostAfter`, which the caller chooses by what the trip may have made permanent:
    // unknownOutcomeError() for a COMMIT, a write alone with its COMMIT, and statements
    // outside a transaction that each commit on their own (executeAll); notWrittenError()
    // for a statement inside a transaction (nothing of it is kept without its COMMIT) and
    // for a read. A statement refused by the server throws statementError() (its SQLSTATE
    // kept in refusedState_). A COPY that reached the server is ended, none left open, and
    // refused; none of its answers reaches the caller.
    Replies trip(const QString& statement, const Send& send, const LinkLost& ifLostAfter);
    // A text of one or more statements, shown to the link hook as `shownAs` when given.
    Replies trip(const QString& sql, const LinkLost& ifLostAfter, const QString& shownAs = QString());
    bool inTransaction() const;
    // A write outside a transaction, as a transaction of its own whose number the server
    // gives before the write leaves; its COMMIT travels with it.
    Replies writeAlone(const QString& sql, const QString& shownAs = QString());
    QString beginNumbered();
    // queryValues's statement, prepared once and kept, run with its values.
    Recordset runPrepared(const QString& sql, const QVariantList& values, bool changes);
    bool writesAlone(const QString& sql, bool changes) const;
    static bool answeredRollback(const Replies& replies);
    // Ends a transaction the server still holds after a refused statement.
    void rollbackQuietly();
    // Runs `body` in a transaction this engine began, rolled back when a statement of it
    // is refused.
    template <class F>
    auto endingOnRefusal(F&& body) -> decltype(body());
    void dropLink();
    static void receiveNotice(void* engine, const pg_result* notice);

    pg_conn* conn_ = nullptr;
    // The server said, while the link was idle, that it ends the session.
    bool ended_ = false;
    // The statements queryValues ran, prepared on the server: their names by their text.
    std::map<QString, QString> prepared_;
    quint64 lastPrepared_ = 0;
    // The server's number of the open transaction, from its BEGIN.
    QString transactionId_;
    // The SQLSTATE of the last statement the server refused in trip(), and the name of
    // the server's source file that refused it.
    QString refusedState_;
    QString refusedSource_;
};

// The error of a failed statement with the server's SQLSTATE: err::DatabaseBusy for a
// lock not granted in time (lock_timeout), err::StatementStopped for a statement the
// server stopped (its statement_timeout, or an administrator's cancel) with the server's
// text, else err::SqlFailed.
err::Error statementError(const QString& text, const QString& state);

// The error an open that failed with the client library's `message` (its verbose errors)
// stands for, told by the SQLSTATE the server sent, never by its words: a refused login
// (err::LoginRefused: a wrong password 28P01; no such role, NOLOGIN or no
// entry in the server's access rules 28000; CONNECT taken away 42501; the role's own
// connection limit, 53300 raised where the server checks the login; and
// `passwordMissing`, no password given where the server asks for one), a missing database
// (3D000, err::DatabaseMissing), too many connections (53300 raised elsewhere,
// err::ServerUnreachable with why in refusal(): the database's own limit, or a full
// server, held off), else a server that could not be reached (err::ServerUnreachable: no
// answer, a server starting, shutting down or in recovery 57P03).
OpenFailure openError(const QString& message, const ConnectionValues& values, bool passwordMissing = false);

}  // namespace ado
