// The server's link when the network is not kind: a link that goes silent (a cable
// pulled, the server's host switched off) is given up by its socket within a minute,
// whatever the machine's own TCP settings, and once one link is found lost no other
// connection of the program waits on its own; a server that takes links and never
// answers is waited for once, then held off; a refused login or a missing database is
// told at once as what it is, each time, and holds nothing off; a timer's read opens its
// link again only after another link to the server opened.
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <QElapsedTimer>
#include <algorithm>
#include <QThread>
#include <thread>

#include "platform/ado/Connection.h"
#include "platform/ado/Errors.h"
#include "platform/error/Error.h"
#include "tests/support/Failures.h"
#include "tests/support/LinkRelay.h"
#include "tests/support/LostLinks.h"
#include "tests/support/SilentNetwork.h"
#include "tests/support/TestDatabase.h"

using failures::failureOf;
using testdb::Engine;

namespace {

std::string pgHost() { return qEnvironmentVariable("CONTAB_TEST_PG_HOST").toStdString(); }
int pgPort() { return qEnvironmentVariableIntValue("CONTAB_TEST_PG_PORT"); }

// The TCP sockets of this process whose far end is `port`.
std::vector<int> socketsTo(int port) {
    std::vector<int> out;
    DIR* dir = ::opendir("/proc/self/fd");
    if (!dir) return out;
    while (dirent* e = ::readdir(dir)) {
        bool ok = false;
        const int fd = QByteArray(e->d_name).toInt(&ok);
        if (!ok) continue;
        sockaddr_in peer{};
        socklen_t len = sizeof peer;
        if (::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &len) == 0 && peer.sin_family == AF_INET &&
            ntohs(peer.sin_port) == port)
            out.push_back(fd);
    }
    ::closedir(dir);
    return out;
}

int option(int fd, int level, int name) {
    int v = -1;
    socklen_t len = sizeof v;
    return ::getsockopt(fd, level, name, &v, &len) == 0 ? v : -1;
}

// A timer's read on `c` fails quietly, as a read whose link was lost; `ready` is what
// its look before the read answers.
void timersReadFails(ado::Connection& c, bool ready) {
    const ado::Connection::Background quiet(c);
    EXPECT_EQ(c.linkReady(), ready);
    const auto lost = failureOf<ado::LinkLost>([&] { c.openRecordset(QStringLiteral("SELECT 1")); });
    ASSERT_TRUE(lost.has_value());
    EXPECT_TRUE(lost->isRead());
}

// While it lives, the client library finds no password of its own (PGPASSWORD, the
// password file) for a connection given none.
class NoPasswordElsewhere {
public:
    NoPasswordElsewhere() : password_(qgetenv("PGPASSWORD")), file_(qgetenv("PGPASSFILE")) {
        qunsetenv("PGPASSWORD");
        qputenv("PGPASSFILE", "/nonexistent/contab-pgpass");
    }
    ~NoPasswordElsewhere() {
        restore("PGPASSWORD", password_);
        restore("PGPASSFILE", file_);
    }
    NoPasswordElsewhere(const NoPasswordElsewhere&) = delete;
    NoPasswordElsewhere& operator=(const NoPasswordElsewhere&) = delete;

private:
    static void restore(const char* name, const QByteArray& value) {
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
    QByteArray password_, file_;
};

class ServerLinkTest : public ::testing::Test {
protected:
    void SetUp() override {
        testdb::skipWithoutEngine(Engine::Server);
        if (IsSkipped() || HasFatalFailure()) return;
        db = &testdb::shared(Engine::Server);
    }
    testdb::TestDatabase* db = nullptr;
};

// Every link to the server carries its own bounds: keepalive probes that give up an
// idle link within a minute, and a user timeout for data left unacknowledged.
TEST_F(ServerLinkTest, EveryLinkGivesUpASilenceWithinAMinute) {
    lostlinks::LinkRelay relay;
    const ado::ConnectionValues through = lostlinks::through(db->program, relay);
    ado::Connection c;
    c.open(through);
    const std::vector<int> sockets = socketsTo(relay.port());
    ASSERT_EQ(sockets.size(), 1u);
    const int fd = sockets.front();
    EXPECT_EQ(option(fd, SOL_SOCKET, SO_KEEPALIVE), 1);
    const int idle = option(fd, IPPROTO_TCP, TCP_KEEPIDLE), interval = option(fd, IPPROTO_TCP, TCP_KEEPINTVL),
              count = option(fd, IPPROTO_TCP, TCP_KEEPCNT);
    EXPECT_GT(idle, 0);
    EXPECT_GT(interval, 0);
    EXPECT_GT(count, 0);
    EXPECT_LE(idle + interval * count, 60);
    const int userTimeout = option(fd, IPPROTO_TCP, TCP_USER_TIMEOUT);
    EXPECT_GT(userTimeout, 0);
    EXPECT_LE(userTimeout, 60000);
    // A timer's read gives up a request the link does not carry within seconds; the
    // user's own uses keep the longer bound.
    {
        const ado::Connection::Background quiet(c);
        EXPECT_GT(option(fd, IPPROTO_TCP, TCP_USER_TIMEOUT), 0);
        EXPECT_LE(option(fd, IPPROTO_TCP, TCP_USER_TIMEOUT), 3000);
    }
    EXPECT_EQ(option(fd, IPPROTO_TCP, TCP_USER_TIMEOUT), userTimeout);

    // An open inside a Background takes its bound from the start.
    c.close();
    {
        const ado::Connection::Background quiet(c);
        c.open(through);
        const std::vector<int> opened = socketsTo(relay.port());
        ASSERT_EQ(opened.size(), 1u);
        EXPECT_GT(option(opened.front(), IPPROTO_TCP, TCP_USER_TIMEOUT), 0);
        EXPECT_LE(option(opened.front(), IPPROTO_TCP, TCP_USER_TIMEOUT), 3000);
    }
    EXPECT_EQ(option(socketsTo(relay.port()).front(), IPPROTO_TCP, TCP_USER_TIMEOUT), userTimeout);
}

// A server that takes links and never answers: a use the user asks for waits one
// connection timeout; within the hold-off every connection of the program fails at once,
// its error saying when the server is tried again, an open included; the reads no user
// asked for never open a link nor wait; once the server answers, the next use opens it.
TEST_F(ServerLinkTest, AnUnansweringServerHoldsOffOpensAndBackgroundReads) {
    lostlinks::LinkRelay relay;
    const ado::ConnectionValues through = lostlinks::through(db->program, relay);
    ado::Connection user, timer;
    user.open(through);
    timer.open(through);
    relay.setPassing(false);
    relay.cutAll();

    QElapsedTimer clock;
    // The background reads: none waits, none opens a link.
    const std::vector<int> before = socketsTo(relay.port());
    for (int tick = 0; tick < 3; ++tick) {
        clock.restart();
        timersReadFails(timer, false);
        EXPECT_LT(clock.elapsed(), 500);
    }
    for (const int fd : socketsTo(relay.port()))
        EXPECT_NE(std::find(before.begin(), before.end(), fd), before.end()) << "a link opened by a background read";

    clock.restart();
    const auto first = failureOf<ado::LinkLost>([&] { user.openRecordset(QStringLiteral("SELECT 1")); });
    ASSERT_TRUE(first.has_value());
    EXPECT_TRUE(first->isRead());
    EXPECT_EQ(first->heldOffSeconds(), 0);
    EXPECT_GE(clock.elapsed(), 1500);
    EXPECT_LT(clock.elapsed(), 4000);

    clock.restart();
    const auto again = failureOf<ado::LinkLost>([&] { user.execute(QStringLiteral("DELETE FROM tbFechos WHERE 1 = 0")); });
    ASSERT_TRUE(again.has_value());
    EXPECT_FALSE(again->isRead());
    EXPECT_EQ(again->outcome(), ado::WriteOutcome::NotWritten);
    EXPECT_GT(again->heldOffSeconds(), 0);
    EXPECT_LE(again->heldOffSeconds(), ado::ReopenHoldOffMs / 1000);
    ado::Connection another;
    const auto opened = failureOf([&] { another.open(through); });
    ASSERT_TRUE(opened.has_value());
    EXPECT_EQ(opened->number(), err::ServerUnreachable);
    EXPECT_TRUE(opened->description().contains(QStringLiteral("segundos")));
    EXPECT_LT(clock.elapsed(), 500);

    relay.setPassing(true);
    QThread::msleep(ado::ReopenHoldOffMs);
    {
        // Still nothing for a timer until a use the user asked for opens the link.
        const ado::Connection::Background quiet(timer);
        EXPECT_FALSE(timer.linkReady());
    }
    EXPECT_EQ(user.openRecordset(QStringLiteral("SELECT 1")).value(0).toInt(), 1);
    EXPECT_EQ(timer.openRecordset(QStringLiteral("SELECT 2")).value(0).toInt(), 2);
    const ado::Connection::Background quiet(timer);
    EXPECT_TRUE(timer.linkReady());
}

// A refused login or a missing database is told as what it is, at once, every time: on an
// open as the error it is, on the reopen of a lost link as a lost link marked refused, in
// Portuguese (a read for a read, not written for a write); nothing is held off after it,
// and the use after the mend opens.
TEST_F(ServerLinkTest, ARefusedLoginOrAMissingDatabaseIsToldAtOnceEveryTime) {
    ado::ConnectionValues wrongPassword = db->program;
    wrongPassword.password += QStringLiteral("x");
    ado::ConnectionValues noDatabase = db->program;
    noDatabase.initialCatalog = QStringLiteral("contab_no_such_database");
    // No password given, and none for the client library to find elsewhere.
    ado::ConnectionValues noPassword = db->program;
    noPassword.password.clear();
    const NoPasswordElsewhere none;
    // Two tries in a row, each failing at once with `error`, saying `why`.
    const auto toldAtOnceTwice = [](const ado::ConnectionValues& values, int error, const QString& why) {
        QElapsedTimer clock;
        for (int i = 0; i < 2; ++i) {
            clock.start();
            const auto e = failureOf<ado::OpenFailure>([&] { ado::Connection().open(values); });
            ASSERT_TRUE(e.has_value());
            EXPECT_EQ(e->number(), error);
            EXPECT_TRUE(e->refusal().contains(why)) << e->refusal().toStdString();
            EXPECT_LT(clock.elapsed(), 2000);
        }
    };
    toldAtOnceTwice(wrongPassword, err::LoginRefused, QString::fromUtf8("não foi aceite"));
    toldAtOnceTwice(noDatabase, err::DatabaseMissing, QString::fromUtf8("não existe"));
    toldAtOnceTwice(noPassword, err::LoginRefused,
                    QString::fromUtf8("falta a palavra-passe do utilizador «%1»").arg(noPassword.user));
    ado::Connection fine;
    fine.open(db->program);

    // On a reopen: the login's password changed meanwhile, and a database renamed away.
    ado::Connection admin;
    admin.open(testdb::serverAdmin());
    const auto role = db->program.user;
    const auto pid = [](ado::Connection& c) {
        return c.openRecordset(QStringLiteral("SELECT pg_backend_pid()")).value(0).toInt();
    };
    // A read and a write on the reopen, each told at once as refused, twice.
    const auto refusedTwice = [&](ado::Connection& c, const QString& why) {
        for (const bool read : {true, true, false, false}) {
            QElapsedTimer clock;
            clock.start();
            const auto lost = failureOf<ado::LinkLost>([&] {
                if (read)
                    c.openRecordset(QStringLiteral("SELECT 1"));
                else
                    c.execute(QStringLiteral("DELETE FROM tbFechos WHERE 1 = 0"));
            });
            EXPECT_LT(clock.elapsed(), 2000);
            ASSERT_TRUE(lost.has_value());
            EXPECT_EQ(lost->number(), err::ConnectionClosed);
            EXPECT_TRUE(lost->refused());
            EXPECT_EQ(lost->isRead(), read);
            EXPECT_EQ(lost->outcome(), ado::WriteOutcome::NotWritten);
            EXPECT_EQ(lost->heldOffSeconds(), 0);
            EXPECT_TRUE(lost->refusal().startsWith(QString::fromUtf8("o servidor da base de dados recusou a entrada: ")))
                << lost->refusal().toStdString();
            EXPECT_TRUE(lost->refusal().contains(why)) << lost->refusal().toStdString();
            EXPECT_TRUE(lost->description().startsWith(QString::fromUtf8("O servidor da base de dados recusou a entrada")))
                << lost->description().toStdString();
            EXPECT_TRUE(lost->description().contains(read ? QString::fromUtf8("leitura") : QString::fromUtf8("gravado")));
        }
    };
    admin.execute(QStringLiteral("ALTER ROLE \"%1\" PASSWORD '%2x'").arg(role, db->program.password));
    lostlinks::endBackend(pid(fine));
    refusedTwice(fine, QString::fromUtf8("palavra-passe"));
    admin.execute(QStringLiteral("ALTER ROLE \"%1\" PASSWORD '%2'").arg(role, db->program.password));
    EXPECT_EQ(fine.openRecordset(QStringLiteral("SELECT 1")).value(0).toInt(), 1);

    std::unique_ptr<testdb::TestDatabase> gone = testdb::create(Engine::Server, false);
    ado::Connection onGone;
    onGone.open(gone->program);
    lostlinks::endBackend(pid(onGone));
    admin.execute(QStringLiteral("ALTER DATABASE \"%1\" RENAME TO \"%1_away\"").arg(gone->name));
    refusedTwice(onGone, QString::fromUtf8("«%1» não existe").arg(gone->name));
    admin.execute(QStringLiteral("ALTER DATABASE \"%1_away\" RENAME TO \"%1\"").arg(gone->name));
    EXPECT_EQ(onGone.openRecordset(QStringLiteral("SELECT 1")).value(0).toInt(), 1);
    onGone.close();
}

// A setting the open makes on the server that the session can do without (no compiling
// to machine code, the server's side of the link's bounds, the look for a link given up)
// refused by what answers for the server (a pooler, an older server): the open goes on,
// the connection works, and the other settings are made all the same.
TEST_F(ServerLinkTest, ASettingTheServerRefusesLeavesTheOpenGoingOn) {
    const struct {
        const char* refused;
        const char* shown;  // a setting the refused statement makes
        const char* set;    // its value when made
    } cases[] = {
        {"SET jit", "jit", "off"},
        {"SET tcp_keepalives_idle", "tcp_keepalives_idle", "20"},
        {"SET client_connection_check_interval", "client_connection_check_interval", "5s"},
    };
    const auto shown = [](ado::Connection& c, const char* name) {
        return c.openRecordset(QStringLiteral("SHOW ") + QLatin1String(name)).value(0).toString();
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.refused);
        lostlinks::LinkRelay relay;
        relay.refuse(c.refused);
        ado::Connection refused;
        const auto failed = failureOf([&] { refused.open(lostlinks::through(db->program, relay)); });
        ASSERT_FALSE(failed.has_value()) << failed->description().toStdString();
        EXPECT_EQ(refused.openRecordset(QStringLiteral("SELECT 1")).value(0).toInt(), 1);
        for (const auto& other : cases) {
            if (&other == &c)
                EXPECT_NE(shown(refused, other.shown), QLatin1String(other.set));
            else
                EXPECT_EQ(shown(refused, other.shown), QLatin1String(other.set)) << other.shown;
        }
        EXPECT_EQ(shown(refused, "DateStyle"), QStringLiteral("ISO, MDY"));
        EXPECT_EQ(shown(refused, "transaction_isolation"), QStringLiteral("read committed"));
    }
}

// After an outage a timer's read opens its own link again once another link of the
// program to that server has opened since the loss, and only then: so the notices come
// back with the server, while a tick on a server nobody has reached opens nothing. It
// opens within its own short bound, whatever the connection's timeout (10 s here).
TEST_F(ServerLinkTest, ATimersReadOpensItsLinkOnlyAfterAnotherLinkOpened) {
    lostlinks::LinkRelay relay;
    const ado::ConnectionValues through = lostlinks::through(db->program, relay, 10);
    ado::Connection timer;
    timer.open(through);
    const auto tick = [&] {
        const ado::Connection::Background quiet(timer);
        if (!timer.linkReady()) return false;
        return timer.openRecordset(QStringLiteral("SELECT 7")).value(0).toInt() == 7;
    };
    EXPECT_TRUE(tick());
    // The server restarted: its links are gone, and it answers again at once.
    relay.cutAll();
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(tick()) << "tick " << i;
        EXPECT_TRUE(socketsTo(relay.port()).empty()) << "a link opened by a timer's read, tick " << i;
    }
    // Another connection of the program (a report's) opens its link.
    ado::Connection report;
    report.open(through);
    EXPECT_TRUE(tick());
    EXPECT_TRUE(tick());
    EXPECT_EQ(socketsTo(relay.port()).size(), 2u);


    // Once for each open elsewhere: lost again, and another link opens, but the server
    // then takes links and never answers; the timer's read waits its short bound once,
    // and not again at the ticks after the hold-off, until another link opens.
    relay.cutAll();
    EXPECT_FALSE(tick());
    ado::Connection other;
    other.open(through);
    relay.setPassing(false);
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(tick());
    EXPECT_GE(clock.elapsed(), 1500);
    EXPECT_LT(clock.elapsed(), 4000);
    QThread::msleep(ado::ReopenHoldOffMs);
    clock.restart();
    EXPECT_FALSE(tick());
    EXPECT_LT(clock.elapsed(), 500);
    relay.setPassing(true);
    ado::Connection more;
    more.open(through);
    EXPECT_TRUE(tick());
}

// A link gone silent, in a network of the test's own: found lost within the bound, idle,
// with a request sent into the silence, and with a statement waiting for its answer.
class SilentLinkTest : public ServerLinkTest {
protected:
    static constexpr qint64 BoundMs = 75000;
    void SetUp() override {
        ServerLinkTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        const QString why = lostlinks::SilentNetwork::unavailable();
        if (!why.isEmpty()) GTEST_SKIP() << why.toStdString();
        net = std::make_unique<lostlinks::SilentNetwork>(pgHost(), pgPort());
        values = db->program;
        values.dataSource = net->dataSource();
        values.timeoutSeconds = 3;
    }
    std::unique_ptr<lostlinks::SilentNetwork> net;
    ado::ConnectionValues values;
};

TEST_F(SilentLinkTest, AnIdleLinkIsFoundLost) {
    ado::Connection c;
    c.open(values);
    EXPECT_EQ(c.openRecordset(QStringLiteral("SELECT 1")).value(0).toInt(), 1);
    net->silence();
    QElapsedTimer clock;
    clock.start();
    while (c.linkReady() && clock.elapsed() < BoundMs + 15000) QThread::msleep(250);
    EXPECT_LT(clock.elapsed(), BoundMs);
    EXPECT_FALSE(c.linkReady());
}

// A timer's read sent a moment after the link went silent, while it still looks alive:
// given up within seconds, quietly as a read; the next use the user asks for waits no
// longer than its own connection timeout.
TEST_F(SilentLinkTest, ATimersReadSentIntoTheSilenceIsGivenUpWithinSeconds) {
    ado::Connection c;
    c.open(values);
    EXPECT_EQ(c.openRecordset(QStringLiteral("SELECT 1")).value(0).toInt(), 1);
    net->silence();
    QElapsedTimer clock;
    clock.start();
    timersReadFails(c, true);
    EXPECT_LT(clock.elapsed(), 5000);
    clock.restart();
    EXPECT_TRUE(failureOf<ado::LinkLost>([&] { c.openRecordset(QStringLiteral("SELECT 1")); }).has_value());
    EXPECT_LT(clock.elapsed(), (values.timeoutSeconds + 2) * 1000);
}

TEST_F(SilentLinkTest, ARequestSentIntoTheSilenceIsGivenUp) {
    ado::Connection c;
    c.open(values);
    c.execute(QStringLiteral("SET application_name = 'silent'"));
    net->silence();
    QElapsedTimer clock;
    clock.start();
    const auto lost = failureOf<ado::LinkLost>([&] { c.openRecordset(QStringLiteral("SELECT 1")); });
    EXPECT_LT(clock.elapsed(), BoundMs);
    ASSERT_TRUE(lost.has_value());
    EXPECT_TRUE(lost->isRead());
}

TEST_F(SilentLinkTest, AStatementWaitingForItsAnswerIsGivenUp) {
    ado::Connection c;
    c.open(values);
    std::thread silencer([&] {
        QThread::msleep(1000);
        net->silence();
    });
    QElapsedTimer clock;
    clock.start();
    const auto lost = failureOf<ado::LinkLost>([&] { c.openRecordset(QStringLiteral("SELECT pg_sleep(120)")); });
    silencer.join();
    EXPECT_LT(clock.elapsed(), BoundMs);
    ASSERT_TRUE(lost.has_value());
    EXPECT_TRUE(lost->isRead());
}

// Once one link is found lost, a second connection to the same server does not wait on
// its own silent link: it opens again, which waits one connection timeout at most, and the
// hold-off follows. The first loss is a timer's read given up within seconds, so the
// second link, used just before the silence, still looks alive and would take a
// statement into the silence for its whole user timeout; whatever ran before in the
// process.
TEST_F(SilentLinkTest, AfterOneLostLinkNoOtherSilentLinkIsWaitedOn) {
    ado::Connection first, second;
    first.open(values);
    second.open(values);
    EXPECT_EQ(first.openRecordset(QStringLiteral("SELECT 1")).value(0).toInt(), 1);
    EXPECT_EQ(second.openRecordset(QStringLiteral("SELECT 1")).value(0).toInt(), 1);
    net->silence();
    QElapsedTimer clock;
    clock.start();
    timersReadFails(first, true);
    ASSERT_LT(clock.elapsed(), values.timeoutSeconds * 1000);
    {
        // Its link is not opened again by the timer's next look.
        const ado::Connection::Background quiet(second);
        EXPECT_FALSE(second.linkReady());
    }
    clock.restart();
    const auto lost = failureOf<ado::LinkLost>([&] { second.openRecordset(QStringLiteral("SELECT 1")); });
    ASSERT_TRUE(lost.has_value());
    EXPECT_LT(clock.elapsed(), values.timeoutSeconds * 1000 + 1500);
    clock.restart();
    const auto held = failureOf<ado::LinkLost>([&] { first.openRecordset(QStringLiteral("SELECT 1")); });
    ASSERT_TRUE(held.has_value());
    EXPECT_GT(held->heldOffSeconds(), 0);
    EXPECT_LT(clock.elapsed(), 500);

    net->restore();
    QThread::msleep(ado::ReopenHoldOffMs);
    EXPECT_EQ(first.openRecordset(QStringLiteral("SELECT 1")).value(0).toInt(), 1);
    EXPECT_EQ(second.openRecordset(QStringLiteral("SELECT 2")).value(0).toInt(), 2);
}

}  // namespace
