// The server's side of a workstation's link: every session of the program bounds its own
// backend's socket, so that a session whose workstation went silent (a cable pulled) is
// ended by the server within about a minute, and the row locks it held with it, whether
// it sat idle in its transaction or waited on a lock of its own.
#include <gtest/gtest.h>
#include <libpq-fe.h>

#include <QElapsedTimer>
#include <QThread>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "platform/ado/Connection.h"
#include "platform/ado/Errors.h"
#include "platform/error/Error.h"
#include "tests/support/Failures.h"
#include "tests/support/LostLinks.h"
#include "tests/support/SilentNetwork.h"
#include "tests/support/TestDatabase.h"

using failures::failureOf;
using testdb::Engine;

namespace {

// The bounds a session's backend holds, as the server shows them (its own units: seconds
// for the keepalives, milliseconds for the rest).
std::map<std::string, int> boundsOf(ado::Connection& c) {
    std::map<std::string, int> out;
    ado::Recordset r = c.openRecordset(QStringLiteral(
        "SELECT name, setting FROM pg_settings WHERE name IN ('tcp_keepalives_idle', 'tcp_keepalives_interval', "
        "'tcp_keepalives_count', 'tcp_user_timeout', 'client_connection_check_interval')"));
    for (; !r.eof(); r.moveNext()) out[r.value(0).toString().toStdString()] = r.value(1).toString().toInt();
    return out;
}

void expectBounded(ado::Connection& c, int serverVersion) {
    auto bounds = boundsOf(c);
    const int idle = bounds["tcp_keepalives_idle"],
              interval = bounds["tcp_keepalives_interval"],
              count = bounds["tcp_keepalives_count"];
    EXPECT_GT(idle, 0);
    EXPECT_GT(interval, 0);
    EXPECT_GT(count, 0);
    EXPECT_LE(idle + interval * count, 60);
    EXPECT_GT(bounds["tcp_user_timeout"], 0);
    EXPECT_LE(bounds["tcp_user_timeout"], 60000);
    if (serverVersion >= 140000) {
        EXPECT_GT(bounds["client_connection_check_interval"], 0);
        EXPECT_LE(bounds["client_connection_check_interval"], 15000);
    }
}

// Every session over TCP, the first open's and a reopen's after its backend ended.
TEST(ServerSideBoundsTest, EverySessionBoundsItsOwnBackendsLink) {
    testdb::skipWithoutEngine(Engine::Server);
    if (::testing::Test::IsSkipped() || ::testing::Test::HasFatalFailure()) return;
    testdb::TestDatabase& db = testdb::shared(Engine::Server);
    ado::Connection c;
    c.open(db.program);
    ASSERT_FALSE(db.program.dataSource.startsWith(QLatin1Char('/'))) << "the tests' server is reached over TCP";
    const int version = c.openRecordset(QStringLiteral("SHOW server_version_num")).value(0).toInt();
    expectBounded(c, version);
    lostlinks::endBackend(c.openRecordset(QStringLiteral("SELECT pg_backend_pid()")).value(0).toInt());
    expectBounded(c, version);
}

// A connection of the test's own to the server inside, through its Unix socket.
class LocalLink {
public:
    explicit LocalLink(const QByteArray& conninfo) : c_(PQconnectdb(conninfo.constData())) {}
    ~LocalLink() { PQfinish(c_); }
    LocalLink(const LocalLink&) = delete;
    LocalLink& operator=(const LocalLink&) = delete;
    bool ok() const { return PQstatus(c_) == CONNECTION_OK; }
    std::string error() const { return PQerrorMessage(c_); }
    // The statement's first value, "ok" for a command; its error's text when it failed.
    std::string run(const char* sql) {
        PGresult* r = PQexec(c_, sql);
        const ExecStatusType s = PQresultStatus(r);
        const std::string out = s == PGRES_TUPLES_OK     ? std::string(PQntuples(r) ? PQgetvalue(r, 0, 0) : "")
                                : s == PGRES_COMMAND_OK ? std::string("ok")
                                                        : std::string("error: ") + PQresultErrorMessage(r);
        PQclear(r);
        return out;
    }

private:
    PGconn* c_;
};

// As root: the server runs inside a network of the test's own and two workstation
// sessions reach it over the link: one idle in its transaction holding row 1, one holding
// row 2 and waiting for row 3, which a healthy session holds. The server's side of the
// link is then set down and left silent. Another connection's updates of rows 1 and 2
// each go through within 75 s of the silence (without the bounds: about a quarter of an
// hour for row 1, and row 2 for as long as row 3 stays held).
TEST(ServerSideBoundsTest, ASilentSessionsLocksAreFreedWithinAMinute) {
    const QString why = lostlinks::SilentNetwork::unavailable();
    if (!why.isEmpty()) GTEST_SKIP() << "a server in a silent network of the test's own: " << why.toStdString();
    const QString noServer = lostlinks::ServerInside::unavailable();
    if (!noServer.isEmpty()) GTEST_SKIP() << noServer.toStdString();
    lostlinks::SilentNetwork net;
    lostlinks::ServerInside server(net);

    LocalLink admin(server.local());
    ASSERT_TRUE(admin.ok()) << admin.error();
    ASSERT_EQ(admin.run("CREATE TABLE held (id integer PRIMARY KEY, v integer)"), "ok");
    ASSERT_EQ(admin.run("INSERT INTO held VALUES (1, 0), (2, 0), (3, 0)"), "ok");
    const int version = std::stoi(admin.run("SHOW server_version_num"));

    ado::Connection idle, waiting;
    idle.open(server.overTheLink());
    waiting.open(server.overTheLink());
    expectBounded(idle, version);
    idle.beginWriteTrans();
    idle.execute(QStringLiteral("UPDATE held SET v = v + 1 WHERE id = 1"));
    waiting.beginWriteTrans();
    waiting.execute(QStringLiteral("UPDATE held SET v = v + 1 WHERE id = 2"));

    LocalLink holder(server.local());
    ASSERT_EQ(holder.run("BEGIN"), "ok");
    ASSERT_EQ(holder.run("UPDATE held SET v = v + 100 WHERE id = 3"), "ok");
    std::optional<err::Error> waitingEnded;
    std::thread waiter([&] {
        waitingEnded = failureOf([&] { waiting.execute(QStringLiteral("UPDATE held SET v = v + 1 WHERE id = 3")); });
    });
    // The statement is waiting on the server before the silence.
    QElapsedTimer clock;
    clock.start();
    while (admin.run("SELECT count(*) FROM pg_stat_activity WHERE wait_event_type = 'Lock'") != "1" &&
           clock.elapsed() < 10000)
        QThread::msleep(50);

    net.silence();
    clock.restart();
    LocalLink other(server.local());
    // A bound of its own, so that a lock never freed fails the test rather than hold it.
    ASSERT_EQ(other.run("SET lock_timeout = '150s'"), "ok");
    EXPECT_EQ(other.run("UPDATE held SET v = v + 10 WHERE id = 1"), "ok");
    const qint64 idleFreed = clock.elapsed();
    EXPECT_EQ(other.run("UPDATE held SET v = v + 10 WHERE id = 2"), "ok");
    const qint64 waitingFreed = clock.elapsed();
    holder.run("ROLLBACK");
    waiter.join();

    std::cout << "Rows freed after the silence: the idle session's in " << idleFreed << " ms, the waiting one's in "
              << waitingFreed << " ms.\n";
    EXPECT_LT(idleFreed, 75000) << "the session idle in its transaction";
    if (version >= 140000)
        EXPECT_LT(waitingFreed, 75000) << "the session waiting on a lock";
    else
        std::cout << "Server " << version << " keeps a session waiting on a lock until the lock is granted.\n";
    // Neither silent session's own change was kept.
    EXPECT_EQ(admin.run("SELECT string_agg(v::text, ',' ORDER BY id) FROM held"), "10,10,0");
    ASSERT_TRUE(waitingEnded.has_value());
    EXPECT_TRUE(failureOf([&] { idle.commitTrans(); }).has_value());
    waiting.rollbackTrans();
}

}  // namespace
