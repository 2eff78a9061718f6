// What the server engine makes of the values and statements it is given, where a slip
// would store something other than what was bound, stop a workstation for good, or tell a
// lost write as a lost read: each case as the engine must answer it.
#include <gtest/gtest.h>

#include <QByteArray>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <limits>
#include <mutex>
#include <thread>
#include <unistd.h>

#include "platform/ado/Connection.h"
#include "platform/ado/Errors.h"
#include "platform/ado/Statements.h"
#include "platform/error/Error.h"
#include "tests/support/LinkRelay.h"
#include "tests/support/LostLinks.h"
#include "tests/support/Failures.h"
#include "tests/support/TestDatabase.h"

using lostlinks::How;
using lostlinks::LoseLink;
using failures::failureOf;
using testdb::Engine;

namespace {

// Which statements may change data, and so go as a numbered transaction of their own.
TEST(StatementsTest, AStatementThatMayChangeDataIsToldFromARead) {
    struct Case {
        const char* sql;
        bool changes;
    };
    const Case cases[] = {
        {"SELECT * FROM t WHERE a = ';'", false},
        {"  -- a comment\n  select 1", false},
        {"(SELECT 1) UNION (SELECT 2)", false},
        {"VALUES (1)", false},
        {"SHOW lock_timeout", false},
        {"SET lock_timeout = 5", false},
        {"WITH x AS (SELECT 1) SELECT * FROM x", false},
        {"WITH x AS (SELECT 'insert') SELECT * FROM x", false},
        {"SELECT \"update\" FROM t", false},
        {"SELECT 1;", false},
        {"INSERT INTO t VALUES (1)", true},
        {"/* c */ update t SET a = 1", true},
        {"DELETE FROM t", true},
        {"WITH x AS (INSERT INTO t VALUES (1) RETURNING a) SELECT * FROM x", true},
        {"WITH x AS (SELECT 1) DELETE FROM t", true},
        {"MERGE INTO t USING s ON t.a = s.a WHEN MATCHED THEN DELETE", true},
        {"TRUNCATE t", true},
        {"CALL p()", true},
        {"COPY t FROM STDIN", true},
        {"DO $$BEGIN END$$", true},
        {"CREATE TABLE t (a int)", true},
        {"SELECT 1; SELECT 2", true},
        {"SELECT 1; DELETE FROM t", true},
        {"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(ado::changesData(QString::fromUtf8(c.sql)), c.changes) << c.sql;

    // What the server refuses inside a transaction block goes as it stands.
    for (const char* sql : {"CREATE DATABASE x", "drop database \"x\"", "VACUUM t", "ALTER SYSTEM SET a = 1",
                            "CREATE INDEX CONCURRENTLY i ON t (a)", "REINDEX DATABASE x"})
        EXPECT_FALSE(ado::runsInTransaction(QString::fromUtf8(sql))) << sql;
    for (const char* sql : {"CREATE TABLE t (a int)", "DROP TABLE t", "INSERT INTO t VALUES (1)", "REINDEX TABLE t"})
        EXPECT_TRUE(ado::runsInTransaction(QString::fromUtf8(sql))) << sql;

    // A COPY, wherever a statement of the text begins with one, the text read as the
    // server reads it: comments nest, and the "/" of "/*/" ends none; a backslash in an
    // E'' or e'' text takes the next character (in the parts it goes on in, line after
    // line, as well), "$" belongs to a name.
    for (const char* sql : {"COPY t TO STDOUT", "/* rows */ copy t FROM stdin", "SELECT 1; Copy (SELECT 1) TO STDOUT",
                            "  -- out\n  COPY t TO '/tmp/t'", "/* a /* b */ c */ COPY t TO STDOUT",
                            "/*/ x */ COPY t TO STDOUT", "SELECT E'\\''; COPY t TO STDOUT",
                            "SELECT e'\\''; COPY t TO STDOUT", "SELECT e'\\\\'; COPY t FROM STDIN",
                            "SELECT E'a' -- part\n  '\\''; COPY t TO STDOUT", "SELECT 'a\\'; COPY t TO STDOUT",
                            "SELECT 1 AS a$b$; COPY t TO STDOUT; SELECT 1 AS c$b$",
                            "SELECT 1 AS \u00e9$b$; COPY t TO STDOUT; SELECT 1 AS \u20ac$b$", "SELECT $1; COPY t TO STDOUT"})
        EXPECT_TRUE(ado::copiesData(QString::fromUtf8(sql))) << sql;
    for (const char* sql : {"SELECT copy FROM t", "SELECT 'COPY t TO STDOUT'", "UPDATE t SET \"copy\" = 1",
                            "INSERT INTO copy VALUES (1)", "SELECT 1 -- ; COPY t TO STDOUT", "SELECT $$;COPY$$", "",
                            "/* a /* b */ ; COPY t TO STDOUT */ SELECT 1", "/*/ COPY t TO STDOUT */ SELECT 1",
                            "SELECT E'\\'; COPY t TO STDOUT; --'", "SELECT e'\\'; COPY t TO STDOUT; --'",
                            "SELECT E'a'\n'\\'; COPY t TO STDOUT; --'", "SELECT $x$ a$b$; COPY t TO STDOUT $x$"})
        EXPECT_FALSE(ado::copiesData(QString::fromUtf8(sql))) << sql;
}

// The memory the test program holds, in bytes.
long long residentBytes() {
    std::ifstream statm("/proc/self/statm");
    long long pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * ::sysconf(_SC_PAGESIZE);
}

// Ends the test program with a failure, never leaving it hanging, when it is still alive
// `seconds` after it was made, or when it holds more than a quarter of a gigabyte more
// than then (a loop gathering answers).
class Watchdog {
public:
    Watchdog(int seconds, const char* what)
        : thread_([this, seconds, what, start = residentBytes()] {
              const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
              std::unique_lock<std::mutex> lock(mutex_);
              while (!ended_.wait_for(lock, std::chrono::milliseconds(50), [this] { return done_; })) {
                  const bool late = std::chrono::steady_clock::now() > until;
                  if (late) {
                      std::cerr << "Still running after " << seconds << " s: " << what << std::endl;
                      std::_Exit(1);
                  }
                  if (residentBytes() - start > (256ll << 20)) {
                      std::cerr << "Over 256 MiB more held than at the start: " << what << std::endl;
                      std::_Exit(1);
                  }
              }
          }) {}
    ~Watchdog() {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            done_ = true;
        }
        ended_.notify_all();
        thread_.join();
    }

private:
    std::mutex mutex_;
    std::condition_variable ended_;
    bool done_ = false;
    std::thread thread_;
};

class ServerValuesTest : public ::testing::Test {
protected:
    void SetUp() override {
        testdb::skipWithoutEngine(Engine::Server);
        if (IsSkipped() || HasFatalFailure()) return;
        db = &testdb::shared(Engine::Server);
        c.open(db->program);
        c.execute(QStringLiteral("DROP TABLE IF EXISTS tmp_values"));
        c.execute(QStringLiteral("CREATE TABLE tmp_values (id integer GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY, "
                                 "amount numeric(19,4), real8 float8, words text, bytes bytea)"));
    }
    void TearDown() override { ado::SetLinkHook({}); }
    int count(const QString& where = QStringLiteral("true")) {
        return c.openRecordset(QStringLiteral("SELECT count(*) FROM tmp_values WHERE ") + where).value(0).toInt();
    }
    int backend() { return c.openRecordset(QStringLiteral("SELECT pg_backend_pid()")).value(0).toInt(); }

    testdb::TestDatabase* db = nullptr;
    ado::Connection c;
};

// A number goes as the shortest text that reads back as itself; a number that is no
// number, and a text with a NUL, are refused rather than stored as something else; bytes
// go as bytes. A float8 infinity reads back as one.
TEST_F(ServerValuesTest, BoundValuesAreStoredAsTheyAreOrRefused) {
    const QString insertAmount = QStringLiteral("INSERT INTO tmp_values (amount) VALUES (?)");
    c.openRecordset(insertAmount, {0.1});
    c.openRecordset(insertAmount, {9876543210987.65});
    EXPECT_EQ(c.openRecordset(QStringLiteral("SELECT count(*) FROM tmp_values WHERE amount = ?"), {0.1})
                  .value(0).toInt(), 1);
    EXPECT_EQ(c.openRecordset(QStringLiteral("SELECT amount::text FROM tmp_values ORDER BY id")).value(0).toString(),
              QStringLiteral("0.1000"));
    ado::Recordset both = c.openRecordset(QStringLiteral("SELECT amount::text FROM tmp_values ORDER BY id"));
    both.moveNext();
    EXPECT_EQ(both.value(0).toString(), QStringLiteral("9876543210987.6500"));

    struct Refused {
        const char* name;
        QString sql;
        QVariant value;
    };
    const double inf = std::numeric_limits<double>::infinity();
    const Refused refused[] = {
        {"NaN into numeric", insertAmount, std::numeric_limits<double>::quiet_NaN()},
        {"+Infinity into numeric", insertAmount, inf},
        {"-Infinity into float8", QStringLiteral("INSERT INTO tmp_values (real8) VALUES (?)"), -inf},
        {"a NUL in a text", QStringLiteral("INSERT INTO tmp_values (words) VALUES (?)"),
         QString::fromUtf8("ab\0cd", 5)},
    };
    for (const Refused& r : refused) {
        SCOPED_TRACE(r.name);
        const auto e = failureOf([&] { c.openRecordset(r.sql, {r.value}); });
        ASSERT_TRUE(e.has_value());
        EXPECT_EQ(e->number(), err::SqlFailed);
        EXPECT_FALSE(e->description().isEmpty());
    }
    // Through a procedure as well: the NUL never cuts the text.
    c.execute(QStringLiteral("CREATE OR REPLACE FUNCTION tmp_echo(t text) RETURNS TABLE (said text) "
                             "LANGUAGE sql STABLE AS 'SELECT t'"));
    EXPECT_EQ(failureOf([&] { c.openProcedure(QStringLiteral("tmp_echo"), {QString::fromUtf8("ab\0cd", 5)}); })
                  ->number(),
              err::SqlFailed);
    EXPECT_EQ(c.openProcedure(QStringLiteral("tmp_echo"), {QStringLiteral("ab")}).value(0).toString(),
              QStringLiteral("ab"));
    EXPECT_EQ(count(), 2);

    const QByteArray raw("\x00\x01\xff'\\x", 6);
    c.openRecordset(QStringLiteral("INSERT INTO tmp_values (bytes) VALUES (?)"), {raw});
    EXPECT_EQ(c.openRecordset(QStringLiteral("SELECT bytes FROM tmp_values WHERE bytes IS NOT NULL")).value(0)
                  .toByteArray(),
              raw);
    EXPECT_EQ(c.openProcedure(QStringLiteral("tmp_echo"), {QStringLiteral("x")}).value(0).toString(),
              QStringLiteral("x"));

    ado::Recordset words = c.openRecordset(
        QStringLiteral("SELECT 'Infinity'::float8, '-Infinity'::float8, 'NaN'::float8, 'Infinity'::numeric"));
    EXPECT_EQ(words.value(0).toDouble(), inf);
    EXPECT_EQ(words.value(1).toDouble(), -inf);
    EXPECT_TRUE(std::isnan(words.value(2).toDouble()));
    EXPECT_EQ(words.value(3).toDouble(), inf);
}

// A bound text is stored as it is, whatever it holds, written alone (with its COMMIT in
// the same text) as inside a transaction, and finds itself again; none changes the
// statement it goes with.
TEST_F(ServerValuesTest, BoundTextsAreStoredAsTheyAreAloneAndInATransaction) {
    const QStringList texts = {
        QStringLiteral("O'Neil"),
        QStringLiteral("'); DROP TABLE tmp_values; --"),
        QStringLiteral("' OR '1'='1"),
        QStringLiteral("back\\slash\\"),
        QStringLiteral("\\'; SELECT 1; --"),
        QStringLiteral("E'\\x41'"),
        QStringLiteral("$1 $$ $tag$ ? :name"),
        QStringLiteral("/* a */ -- b"),
        QStringLiteral("duas\nlinhas\r\t"),
        QString::fromUtf8("ç á € ñ \xF0\x9F\x98\x80"),
        QStringLiteral(""),
    };
    const QString insert = QStringLiteral("INSERT INTO tmp_values (words, amount) VALUES (?, ?)");
    for (const QString& t : texts) c.openRecordset(insert, {t, 1});
    c.beginWriteTrans();
    for (const QString& t : texts) c.openRecordset(insert, {t, 2});
    c.commitTrans();
    EXPECT_EQ(count(), 2 * texts.size());
    for (const QString& t : texts) {
        SCOPED_TRACE(t.toStdString());
        ado::Recordset found = c.openRecordset(
            QStringLiteral("SELECT words, amount FROM tmp_values WHERE words = ? ORDER BY amount"), {t});
        ASSERT_EQ(found.recordCount(), 2);
        for (; !found.eof(); found.moveNext()) EXPECT_EQ(found.value(0).toString(), t);
    }
}

// A transaction the server refuses to number (here its function revoked, as a standby
// server or one protecting itself from running out of numbers refuses) is ended, and
// the connection then works; a transaction begun to read is never numbered.
TEST_F(ServerValuesTest, ARefusedNumberingEndsItsTransactionAndAReadIsNeverNumbered) {
    ado::Connection admin;
    ado::ConnectionValues adminValues = testdb::serverAdmin();
    adminValues.initialCatalog = db->name;
    admin.open(adminValues);
    admin.execute(QStringLiteral("REVOKE EXECUTE ON FUNCTION pg_current_xact_id() FROM PUBLIC"));
    struct Grant {
        ado::Connection& admin;
        ~Grant() { admin.execute(QStringLiteral("GRANT EXECUTE ON FUNCTION pg_current_xact_id() TO PUBLIC")); }
    } grantBack{admin};

    for (const bool alone : {true, false}) {
        SCOPED_TRACE(alone ? "a write alone" : "a write transaction");
        const auto e = failureOf([&] {
            if (alone) {
                c.execute(QStringLiteral("INSERT INTO tmp_values (amount) VALUES (1)"));
            } else {
                c.beginWriteTrans();
                c.execute(QStringLiteral("INSERT INTO tmp_values (amount) VALUES (1)"));
                c.commitTrans();
            }
        });
        ASSERT_TRUE(e.has_value());
        EXPECT_EQ(e->number(), err::SqlFailed);
        EXPECT_TRUE(e->description().contains(QStringLiteral("numerar")));
        EXPECT_EQ(c.transactionDepth(), 0);
        EXPECT_EQ(count(), 0);
    }
    // A read transaction needs no number, and the connection reads and writes on.
    c.beginTrans();
    EXPECT_EQ(count(), 0);
    EXPECT_TRUE(c.openRecordset(QStringLiteral("SELECT pg_current_xact_id_if_assigned()")).value(0).isNull());
    c.commitTrans();
    admin.execute(QStringLiteral("GRANT EXECUTE ON FUNCTION pg_current_xact_id() TO PUBLIC"));
    c.execute(QStringLiteral("INSERT INTO tmp_values (amount) VALUES (2)"));
    EXPECT_EQ(count(), 1);
}

// A statement kept prepared whose table changed on the server (a newer schema applied
// while the workstations run): outside a transaction it is prepared again and run once
// more; inside one the transaction fails, and the next use works.
TEST_F(ServerValuesTest, AKeptStatementWhoseTableChangedIsPreparedAgain) {
    const QString select = QStringLiteral("SELECT * FROM tmp_values WHERE id > ?");
    const QString insert = QStringLiteral("INSERT INTO tmp_values (amount) VALUES (?) RETURNING *");
    c.openRecordset(insert, {1});
    EXPECT_EQ(c.openRecordset(select, {0}).fieldCount(), 5);

    c.execute(QStringLiteral("ALTER TABLE tmp_values ADD COLUMN added integer"));
    EXPECT_EQ(c.openRecordset(select, {0}).fieldCount(), 6);
    EXPECT_EQ(c.openRecordset(insert, {2}).fieldCount(), 6);
    EXPECT_EQ(count(), 2);

    c.execute(QStringLiteral("ALTER TABLE tmp_values ALTER COLUMN words TYPE varchar(20)"));
    c.beginWriteTrans();
    EXPECT_TRUE(failureOf([&] { c.openRecordset(select, {0}); }).has_value());
    EXPECT_TRUE(failureOf([&] { c.commitTrans(); }).has_value());
    EXPECT_EQ(c.transactionDepth(), 0);
    EXPECT_EQ(c.openRecordset(select, {0}).recordCount(), 2);
}

// Any other refusal of the same SQLSTATE (feature_not_supported), here a database
// function's own after it did its work, fails once, the statement kept prepared or not:
// it is never sent again.
TEST_F(ServerValuesTest, AnotherUnsupportedFeatureFailsOnce) {
    c.execute(QStringLiteral("DROP SEQUENCE IF EXISTS tmp_calls"));
    c.execute(QStringLiteral("CREATE SEQUENCE tmp_calls"));
    c.execute(QStringLiteral("CREATE OR REPLACE FUNCTION tmp_unsupported(n integer) RETURNS integer LANGUAGE plpgsql "
                             "AS $$ BEGIN PERFORM nextval('tmp_calls'); RAISE EXCEPTION 'not here' USING ERRCODE = "
                             "'feature_not_supported'; END $$"));
    const auto calls = [&] {
        return c.openRecordset(QStringLiteral("SELECT CASE WHEN is_called THEN last_value ELSE 0 END FROM tmp_calls"))
            .value(0)
            .toInt();
    };
    for (int i = 1; i <= 3; ++i) {
        const auto refused = failureOf([&] { c.openRecordset(QStringLiteral("SELECT tmp_unsupported(?)"), {i}); });
        ASSERT_TRUE(refused.has_value());
        EXPECT_TRUE(refused->description().contains(QStringLiteral("not here")));
        EXPECT_EQ(calls(), i) << "call " << i;
    }
    c.execute(QStringLiteral("DROP FUNCTION tmp_unsupported(integer)"));
    c.execute(QStringLiteral("DROP SEQUENCE tmp_calls"));
}

// A COPY, whose rows would travel apart from the answers the engine reads, is refused
// at once by every way a statement goes, in Portuguese, with nothing sent to the server
// (the relay the connection goes through counts what passes), and the connection goes
// on; a watchdog fails the test rather than let it hang.
TEST_F(ServerValuesTest, ACopyIsRefusedAtOnce) {
    const Watchdog watchdog(60, "a COPY sent to the server");
    lostlinks::LinkRelay relay;
    c.open(lostlinks::through(db->program, relay));
    c.execute(QStringLiteral("INSERT INTO tmp_values (words) VALUES ('kept')"));
    const std::function<void()> ways[] = {
        [&] { c.execute(QStringLiteral("COPY tmp_values TO STDOUT")); },
        [&] { c.execute(QStringLiteral("copy tmp_values (words) FROM STDIN")); },
        [&] { c.execute(QStringLiteral("/* rows /* nested */ */ COPY tmp_values FROM STDIN")); },
        [&] { c.openRecordset(QStringLiteral("/* rows */ COPY (SELECT 1) TO STDOUT")); },
        [&] { c.openRecordset(QStringLiteral("SELECT E'\\''; COPY (SELECT 1) TO STDOUT")); },
        [&] { c.openRecordset(QStringLiteral("COPY (SELECT * FROM tmp_values WHERE id > ?) TO STDOUT"), {0}); },
        [&] { c.openReadOnlyQuery(QStringLiteral("COPY tmp_values TO STDOUT")); },
        [&] { c.runBatch(QStringLiteral("SELECT 1; COPY tmp_values FROM STDIN")); },
        [&] { c.executeWriteTrans({QStringLiteral("DELETE FROM tmp_values"), QStringLiteral("COPY tmp_values FROM STDIN")}); },
    };
    int way = 0;
    for (const auto& send : ways) {
        SCOPED_TRACE(++way);
        const long long sent = relay.sentToServer();
        const auto refused = failureOf(send);
        EXPECT_EQ(relay.sentToServer(), sent);
        ASSERT_TRUE(refused.has_value());
        EXPECT_EQ(refused->number(), err::SqlFailed);
        EXPECT_EQ(refused->description().toStdString(),
                  "A instrução COPY não é aceite na ligação à base de dados: não foi enviada ao servidor.");
        EXPECT_EQ(c.openRecordset(QStringLiteral("SELECT 1")).value(0).toInt(), 1);
    }
    EXPECT_EQ(count(QStringLiteral("words = 'kept'")), 1);
}

// A COPY that reaches the server all the same, where the look before sending reads the
// text otherwise than the server (here a session told to read a backslash in a plain
// text as an escape, which nothing of the system does), is ended whatever its way: its
// rows in are refused and none is stored, its rows out are let go and never handed on as
// rows; the statement fails in words that say that it reached the server, and the
// connection goes on. A COPY left open would hang the link: the watchdog ends the test.
TEST_F(ServerValuesTest, ACopyThatReachesTheServerIsEndedAndNothingOfItHandedOn) {
    const Watchdog watchdog(20, "a COPY that reached the server, not ended");
    c.execute(QStringLiteral("INSERT INTO tmp_values (words) VALUES ('kept')"));
    c.execute(QStringLiteral("SET standard_conforming_strings = off"));
    // "'a\''" is one text to the look; to the session, a text that ends before the COPY.
    const QString in = QStringLiteral("SELECT 'a\\''; COPY tmp_values (words) FROM STDIN; --'");
    const QString out = QStringLiteral("SELECT 'a\\''; COPY (SELECT 42) TO STDOUT; --'");
    ASSERT_FALSE(ado::copiesData(in));
    const std::function<void()> ways[] = {
        [&] { c.execute(in); },
        [&] { c.openRecordset(in); },
        [&] { c.runBatch(in); },
        [&] {
            c.beginWriteTrans();
            c.execute(QStringLiteral("INSERT INTO tmp_values (words) VALUES ('rolled back')"));
            const auto failed = failureOf([&] { c.execute(in); });
            EXPECT_TRUE(failureOf([&] { c.commitTrans(); }).has_value());
            if (failed) throw *failed;
        },
        [&] { c.execute(out); },
        [&] { c.openRecordset(out); },
    };
    int way = 0;
    for (const auto& send : ways) {
        SCOPED_TRACE(++way);
        const auto refused = failureOf(send);
        ASSERT_TRUE(refused.has_value());
        EXPECT_EQ(refused->number(), err::SqlFailed);
        EXPECT_EQ(refused->description().toStdString(),
                  "A instrução COPY não é aceite na ligação à base de dados: chegou ao servidor, foi recusada e a sua "
                  "resposta posta de parte; nenhuma linha foi copiada para a base de dados.");
        EXPECT_EQ(c.transactionDepth(), 0);
        EXPECT_EQ(c.openRecordset(QStringLiteral("SELECT 1")).value(0).toInt(), 1);
        EXPECT_EQ(count(), 1);
    }
}

// A write whose first word is not INSERT, UPDATE or DELETE is a write: lost once done,
// it is of unknown outcome and asked about, never told as not written.
TEST_F(ServerValuesTest, AWriteOfAnotherShapeWhoseAnswerIsLostIsAskedAbout) {
    QString id;
    std::optional<ado::LinkLost> lost;
    {
        LoseLink lose(How::DropAfterDone, lostlinks::holding(QStringLiteral("WITH")));
        lost = failureOf<ado::LinkLost>([&] {
            c.openRecordset(QStringLiteral("WITH made AS (INSERT INTO tmp_values (amount) VALUES (7) RETURNING id) "
                                           "SELECT id FROM made"));
        });
        EXPECT_TRUE(lose.happened());
    }
    ASSERT_TRUE(lost.has_value());
    EXPECT_FALSE(lost->isRead());
    EXPECT_EQ(lost->outcome(), ado::WriteOutcome::Unknown);
    EXPECT_EQ(c.transactionCommitted(lost->transactionId()), true);
    EXPECT_EQ(count(), 1);

    // And a read whose link is lost is told as a read.
    LoseLink lose(How::DropBeforeSending, lostlinks::holding(QStringLiteral("tmp_values")));
    const auto read = failureOf<ado::LinkLost>([&] { count(); });
    ASSERT_TRUE(read.has_value());
    EXPECT_TRUE(read->isRead());
}

// The identity of an insert belongs to its link: after the link is opened again, it is
// unknown, never empty and never another session's.
TEST_F(ServerValuesTest, AnIdentityAfterAReopenIsTheLostLink) {
    c.execute(QStringLiteral("INSERT INTO tmp_values (amount) VALUES (3)"));
    const qlonglong id = c.lastIdentity().toLongLong();
    EXPECT_GT(id, 0);
    lostlinks::endBackend(backend());
    EXPECT_EQ(count(), 1);  // opens the link again, quietly
    const auto lost = failureOf<ado::LinkLost>([&] { c.lastIdentity(); });
    ASSERT_TRUE(lost.has_value());
    EXPECT_EQ(lost->outcome(), ado::WriteOutcome::Unknown);
    c.execute(QStringLiteral("INSERT INTO tmp_values (amount) VALUES (4)"));
    EXPECT_GT(c.lastIdentity().toLongLong(), id);
}

}  // namespace
