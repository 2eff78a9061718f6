// A login the server refuses is told as refused, by the server's code and never by its
// words, wherever it happens: on an open as the refusal it is, on the quiet reopen of a
// lost link as a lost link marked refused; a refusal holds nothing off, so the open right
// after the administrator's mend succeeds. A server starting up or full could not be
// reached: held off, as a server that does not answer.
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QProcess>
#include <QThread>
#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/ado/Connection.h"
#include "platform/ado/Errors.h"
#include "platform/error/Error.h"
#include "tests/support/Failures.h"
#include "tests/support/LostLinks.h"
#include "tests/support/PrivateServer.h"
#include "tests/support/TestDatabase.h"

using failures::failureOf;
using testdb::Engine;

namespace {

// A server on 127.0.0.1 that answers every login with one error, as a server sends it
// (its fields), in a thread of its own: a server starting up, a full one, or one whose
// messages are in another language.
class RefusingServer {
public:
    // `fields`: the error's fields by their one-letter codes (S, V, C, M, F, L, R).
    explicit RefusingServer(std::vector<std::pair<char, std::string>> fields) : fields_(std::move(fields)) {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        if (::bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(listener_, 8) != 0 ||
            ::getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &len) != 0)
            ADD_FAILURE() << "no listening socket";
        port_ = ntohs(a.sin_port);
        thread_ = std::thread([this] { run(); });
    }
    ~RefusingServer() {
        stop_ = true;
        thread_.join();
        ::close(listener_);
    }
    RefusingServer(const RefusingServer&) = delete;
    RefusingServer& operator=(const RefusingServer&) = delete;

    int port() const { return port_; }
    // How many logins it has refused.
    int logins() const { return logins_; }

private:
    void run() {
        while (!stop_) {
            pollfd p{listener_, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0) continue;
            const int client = ::accept(listener_, nullptr, nullptr);
            if (client < 0) continue;
            timeval wait{2, 0};
            ::setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
            answer(client);
            ::close(client);
        }
    }
    static bool readAll(int fd, char* into, size_t n) {
        for (size_t got = 0; got < n;) {
            const ssize_t r = ::recv(fd, into + got, n - got, 0);
            if (r <= 0) return false;
            got += size_t(r);
        }
        return true;
    }
    void answer(int client) {
        // Encryption requests are declined ('N'); the startup packet gets the error.
        for (int packets = 0; packets < 4; ++packets) {
            char head[4];
            if (!readAll(client, head, 4)) return;
            const uint32_t length = ntohl(*reinterpret_cast<uint32_t*>(head));
            if (length < 8 || length > 10000) return;
            std::string body(length - 4, '\0');
            if (!readAll(client, body.data(), body.size())) return;
            const uint32_t code = ntohl(*reinterpret_cast<const uint32_t*>(body.data()));
            if (length == 8 && (code == 80877103 || code == 80877104)) {
                ::send(client, "N", 1, MSG_NOSIGNAL);
                continue;
            }
            std::string fields;
            for (const auto& [key, value] : fields_) fields += key + value + '\0';
            fields += '\0';
            std::string message = "E";
            const uint32_t size = htonl(uint32_t(fields.size() + 4));
            message.append(reinterpret_cast<const char*>(&size), 4);
            message += fields;
            ++logins_;  // counted before the client can read the answer
            ::send(client, message.data(), message.size(), MSG_NOSIGNAL);
            return;
        }
    }

    std::vector<std::pair<char, std::string>> fields_;
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<int> logins_{0};
    std::thread thread_;
};

// Every server's answer in German, as a server set to that language sends it: the
// refusals are told as refusals, too many connections as too many connections, a server
// starting up as one that could not be reached. A server that could not be reached or
// whose every connection is in use is held off (the second open is not tried), in words
// that say which; a refusal of the login or of the database's own limit is tried again.
TEST(RefusingServerTest, AServerStartingOrFullIsHeldOffAndARefusalInAnotherLanguageIsNot) {
    const QString full = ado::serverFullReason();
    const struct {
        const char* what;
        const char* state;
        const char* message;
        const char* file;
        const char* routine;
        long number;
        QString why;  // in refusal(); empty: none
        bool heldOff;
    } cases[] = {
        {"starting up", "57P03", "das Datenbanksystem startet", "postmaster.c", "ProcessStartupPacket",
         err::ServerUnreachable, QString(), true},
        {"shutting down", "57P03", "das Datenbanksystem fährt herunter", "postmaster.c", "ProcessStartupPacket",
         err::ServerUnreachable, QString(), true},
        {"full", "53300", "tut mir leid, schon zu viele Verbindungen", "proc.c", "InitProcess", err::ServerUnreachable,
         full, true},
        {"full, as the postmaster sees it", "53300", "tut mir leid, schon zu viele Verbindungen", "postmaster.c",
         "BackendInitialize", err::ServerUnreachable, full, true},
        {"the slots kept for administrators", "53300",
         "verbleibende Verbindungsslots sind für Nicht-Replikations-Superuser-Verbindungen reserviert", "postinit.c",
         "InitPostgres", err::ServerUnreachable, full, true},
        {"the database's own limit", "53300", "zu viele Verbindungen für Datenbank »contab«", "postinit.c",
         "CheckMyDatabase", err::ServerUnreachable,
         QString::fromUtf8("a base de dados «contab» atingiu o seu limite de ligações simultâneas"), false},
        {"a wrong password", "28P01", "Passwort-Authentifizierung für Benutzer »contab« fehlgeschlagen", "auth.c",
         "auth_failed", err::LoginRefused, QString::fromUtf8("palavra-passe"), false},
        {"the role's limit", "53300", "zu viele Verbindungen für Rolle »contab«", "miscinit.c",
         "InitializeSessionUserId", err::LoginRefused, QString::fromUtf8("limite de ligações"), false},
        {"no such database", "3D000", "Datenbank »contab« existiert nicht", "postinit.c", "InitPostgres",
         err::DatabaseMissing, QString::fromUtf8("«contab» não existe"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RefusingServer server({{'S', "FATAL"}, {'V', "FATAL"}, {'C', c.state}, {'M', c.message}, {'F', c.file},
                               {'L', "100"}, {'R', c.routine}});
        ado::ConnectionValues v;
        v.dataSource = QStringLiteral("127.0.0.1:%1").arg(server.port());
        v.initialCatalog = v.user = QStringLiteral("contab");
        v.password = QStringLiteral("segredo");
        v.timeoutSeconds = 2;
        const auto first = failureOf<ado::OpenFailure>([&] { ado::Connection().open(v); });
        ASSERT_TRUE(first.has_value());
        EXPECT_EQ(first->number(), c.number);
        if (c.why.isEmpty())
            EXPECT_TRUE(first->refusal().isEmpty()) << first->refusal().toStdString();
        else
            EXPECT_TRUE(first->refusal().contains(c.why)) << first->refusal().toStdString();
        if (c.number == err::ServerUnreachable && !c.why.isEmpty())
            EXPECT_EQ(first->description().toStdString(),
                      QString::fromUtf8("O servidor da base de dados (%1) recusou a entrada: %2.")
                          .arg(v.dataSource, c.why)
                          .toStdString());
        EXPECT_EQ(server.logins(), 1);
        QElapsedTimer clock;
        clock.start();
        const auto second = failureOf<ado::OpenFailure>([&] { ado::Connection().open(v); });
        EXPECT_LT(clock.elapsed(), 1000);
        ASSERT_TRUE(second.has_value());
        EXPECT_EQ(second->number(), c.number);
        EXPECT_EQ(second->description().contains(QStringLiteral("segundos")), c.heldOff)
            << second->description().toStdString();
        // A server that answered is never told as one that did not.
        EXPECT_EQ(second->description().contains(QString::fromUtf8("não respondeu")), c.heldOff && c.why.isEmpty())
            << second->description().toStdString();
        if (!c.why.isEmpty()) EXPECT_TRUE(second->refusal().contains(c.why)) << second->refusal().toStdString();
        EXPECT_EQ(server.logins(), c.heldOff ? 1 : 2);
    }
}

class RefusedLoginTest : public ::testing::Test {
protected:
    void SetUp() override {
        testdb::skipWithoutEngine(Engine::Server);
        if (IsSkipped() || HasFatalFailure()) return;
        db = testdb::create(Engine::Server, false);
        admin.open(testdb::serverAdmin());
    }
    static int pid(ado::Connection& c) {
        return c.openRecordset(QStringLiteral("SELECT pg_backend_pid()")).value(0).toInt();
    }
    std::unique_ptr<testdb::TestDatabase> db;
    ado::Connection admin;
};

// A role set NOLOGIN, the database's CONNECT taken from it, the role's own connection
// limit reached, the database's own connection limit reached: an open is refused at once,
// every time, as refused (the database's limit as too many connections for it, with the
// number of a server that cannot take the connection now) and never as a server that did
// not answer (nothing held off: another login, or another database, still opens); the
// quiet reopen of a lost link is a lost link marked refused, a read for a read and not
// written for a write; and right after the mend both open at once.
TEST_F(RefusedLoginTest, RefusalsOfALiveServerAreToldAsRefusedAndHoldNothingOff) {
    const QString role = db->user.user, database = db->name;
    const ado::ConnectionValues otherDatabase = testdb::serverAdmin();
    const struct {
        const char* what;
        QString block;
        QString mend;
        QString why;
        bool occupied;  // another session of the role stays open
        long number;
        const ado::ConnectionValues& opensMeanwhile;
    } cases[] = {
        {"NOLOGIN", QStringLiteral("ALTER ROLE \"%1\" NOLOGIN").arg(role),
         QStringLiteral("ALTER ROLE \"%1\" LOGIN").arg(role), QString::fromUtf8("não é admitido"), false,
         err::LoginRefused, db->program},
        {"CONNECT taken away",
         QStringLiteral("REVOKE CONNECT ON DATABASE \"%1\" FROM PUBLIC, \"%2\"").arg(database, role),
         QStringLiteral("GRANT CONNECT ON DATABASE \"%1\" TO PUBLIC").arg(database),
         QString::fromUtf8("não tem permissão de ligação à base de dados «%1»").arg(database), false,
         err::LoginRefused, db->program},
        {"the role's connection limit", QStringLiteral("ALTER ROLE \"%1\" CONNECTION LIMIT 1").arg(role),
         QStringLiteral("ALTER ROLE \"%1\" CONNECTION LIMIT -1").arg(role),
         QString::fromUtf8("atingiu o seu limite de ligações simultâneas"), true, err::LoginRefused, db->program},
        {"the database's connection limit", QStringLiteral("ALTER DATABASE \"%1\" CONNECTION LIMIT 1").arg(database),
         QStringLiteral("ALTER DATABASE \"%1\" CONNECTION LIMIT -1").arg(database),
         QString::fromUtf8("a base de dados «%1» atingiu o seu limite de ligações simultâneas").arg(database), true,
         err::ServerUnreachable, otherDatabase},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ado::Connection held, occupant;
        held.open(db->user);
        if (c.occupied) occupant.open(db->user);
        admin.execute(c.block);

        for (int i = 0; i < 2; ++i) {
            QElapsedTimer clock;
            clock.start();
            const auto refused = failureOf<ado::OpenFailure>([&] { ado::Connection().open(db->user); });
            EXPECT_LT(clock.elapsed(), 2000);
            ASSERT_TRUE(refused.has_value());
            EXPECT_EQ(refused->number(), c.number);
            EXPECT_TRUE(refused->refusal().contains(c.why)) << refused->refusal().toStdString();
            EXPECT_FALSE(refused->description().contains(QString::fromUtf8("não respondeu")))
                << refused->description().toStdString();
        }
        ado::Connection meanwhile;
        meanwhile.open(c.opensMeanwhile);
        meanwhile.close();

        const int before = pid(held);
        lostlinks::endBackend(before);
        for (const bool read : {true, false}) {
            const auto lost = failureOf<ado::LinkLost>([&] {
                if (read)
                    held.openRecordset(QStringLiteral("SELECT 1"));
                else
                    held.execute(QStringLiteral("CREATE TEMPORARY TABLE refused_write (n integer)"));
            });
            ASSERT_TRUE(lost.has_value());
            EXPECT_TRUE(lost->refused());
            EXPECT_TRUE(lost->refusal().contains(c.why)) << lost->refusal().toStdString();
            EXPECT_EQ(lost->isRead(), read);
            EXPECT_EQ(lost->outcome(), ado::WriteOutcome::NotWritten);
            EXPECT_EQ(lost->heldOffSeconds(), 0);
        }

        admin.execute(c.mend);
        QElapsedTimer clock;
        clock.start();
        ado::Connection after;
        after.open(db->user);
        EXPECT_NE(pid(held), before);
        EXPECT_LT(clock.elapsed(), 2000);
    }
}

// A server whose every connection is in use (a private server of the test's own, with
// max_connections 5): the open that finds none free is told so, at once, never as a
// server that did not answer, for an ordinary login (the slots kept for administrators)
// as for an administrator (max_connections itself); for a moment after, every open and
// reopen of the program's connections to it fails at once in the same words, saying when
// it is tried again; and a lost link whose reopen finds none free is a lost link marked
// refused, then held off as well.
TEST(FullServerTest, AServerWithEveryConnectionInUseIsToldSoAndHeldOff) {
    testdb::skipWithoutEngine(Engine::Server);
    if (::testing::Test::IsSkipped() || ::testing::Test::HasFatalFailure()) return;
    testdb::PrivateServer server(QStringLiteral("-c max_connections=5"));
    if (!server.unavailable().isEmpty()) GTEST_SKIP() << server.unavailable().toStdString();
    const ado::ConnectionValues admin = server.admin();
    ado::ConnectionValues clerk = admin;
    clerk.user = QStringLiteral("contab_clerk");
    clerk.password = testdb::randomPassword();
    {
        ado::Connection a;
        a.open(admin);
        a.execute(QStringLiteral("CREATE ROLE contab_clerk LOGIN PASSWORD '%1'").arg(clerk.password));
    }
    const QString full = ado::serverFullReason();
    const QString refusedNow =
        QString::fromUtf8("O servidor da base de dados (%1) recusou a entrada: %2.").arg(admin.dataSource, full);
    // Opens connections with `v` into `into` until one is refused, at once and in the
    // words of a full server; then the next open is held off, at once, in the same words.
    const auto fill = [&](const ado::ConnectionValues& v, std::vector<std::unique_ptr<ado::Connection>>& into) {
        std::optional<ado::OpenFailure> refused;
        QElapsedTimer clock;
        for (int i = 0; i < 8 && !refused; ++i) {
            auto c = std::make_unique<ado::Connection>();
            clock.restart();
            refused = failureOf<ado::OpenFailure>([&] { c->open(v); });
            if (!refused) into.push_back(std::move(c));
        }
        ASSERT_TRUE(refused.has_value());
        EXPECT_LT(clock.elapsed(), 2000);
        EXPECT_FALSE(into.empty());
        EXPECT_EQ(refused->number(), err::ServerUnreachable);
        EXPECT_EQ(refused->refusal().toStdString(), full.toStdString());
        EXPECT_EQ(refused->description().toStdString(), refusedNow.toStdString());

        clock.restart();
        const auto heldOff = failureOf<ado::OpenFailure>([&] { ado::Connection().open(v); });
        EXPECT_LT(clock.elapsed(), 500);
        ASSERT_TRUE(heldOff.has_value());
        EXPECT_EQ(heldOff->number(), err::ServerUnreachable);
        EXPECT_EQ(heldOff->refusal().toStdString(), full.toStdString());
        EXPECT_TRUE(heldOff->description().startsWith(
            QString::fromUtf8("O servidor da base de dados (%1) recusou a entrada há instantes: %2. Tente de novo daqui a ")
                .arg(admin.dataSource, full)))
            << heldOff->description().toStdString();
    };
    std::vector<std::unique_ptr<ado::Connection>> clerks, admins;
    {
        SCOPED_TRACE("an ordinary login");
        fill(clerk, clerks);
    }
    QThread::msleep(ado::ReopenHoldOffMs);
    {
        SCOPED_TRACE("an administrator");
        fill(admin, admins);
    }
    ASSERT_FALSE(clerks.empty());
    ASSERT_FALSE(admins.empty());

    // A clerk's link lost while the administrators hold every other connection.
    QThread::msleep(ado::ReopenHoldOffMs);
    ado::Connection& lost = *clerks.front();
    const int pid = lost.openRecordset(QStringLiteral("SELECT pg_backend_pid()")).value(0).toInt();
    admins.front()->openRecordset(QStringLiteral("SELECT pg_terminate_backend(%1, 10000)").arg(pid));
    const auto refused = failureOf<ado::LinkLost>([&] { lost.openRecordset(QStringLiteral("SELECT 1")); });
    ASSERT_TRUE(refused.has_value());
    EXPECT_TRUE(refused->isRead());
    EXPECT_EQ(refused->refusal().toStdString(), "o servidor da base de dados recusou a entrada: " + full.toStdString());
    EXPECT_EQ(refused->heldOffSeconds(), 0);
    const auto heldOff = failureOf<ado::LinkLost>([&] { lost.execute(QStringLiteral("CREATE TEMPORARY TABLE t (n int)")); });
    ASSERT_TRUE(heldOff.has_value());
    EXPECT_FALSE(heldOff->isRead());
    EXPECT_EQ(heldOff->outcome(), ado::WriteOutcome::NotWritten);
    EXPECT_GT(heldOff->heldOffSeconds(), 0);
    EXPECT_EQ(heldOff->refusal().toStdString(), refused->refusal().toStdString());
    EXPECT_TRUE(heldOff->description().startsWith(
        QString::fromUtf8("O servidor da base de dados recusou a entrada há instantes: %1. Nada lhe foi pedido.").arg(full)))
        << heldOff->description().toStdString();
}

// A private server of the test's own whose messages are in German (its lc_messages), as
// an office's server set to its own language sends them: every refusal is told as with
// an English one. Skipped with a message where no such server can be made here.
class ServerInAnotherLanguage : public ::testing::Test {
protected:
    void SetUp() override {
        testdb::skipWithoutEngine(Engine::Server);
        if (IsSkipped() || HasFatalFailure()) return;
        QProcess locales;
        locales.start(QStringLiteral("locale"), {QStringLiteral("-a")});
        locales.waitForFinished();
        if (!QString::fromLocal8Bit(locales.readAllStandardOutput()).contains(QStringLiteral("de_DE.utf8")))
            GTEST_SKIP() << "No de_DE.UTF-8 locale for the server's messages.";
        server = std::make_unique<testdb::PrivateServer>();
        if (!server->unavailable().isEmpty()) GTEST_SKIP() << server->unavailable().toStdString();
        admin = server->admin();
        ado::Connection a;
        a.open(admin);
        a.execute(QStringLiteral("ALTER SYSTEM SET lc_messages = 'de_DE.UTF-8'"));
        a.openRecordset(QStringLiteral("SELECT pg_reload_conf()"));
    }
    std::unique_ptr<testdb::PrivateServer> server;
    ado::ConnectionValues admin;
};

TEST_F(ServerInAnotherLanguage, EveryRefusalIsToldAsWithAnEnglishServer) {
    ado::Connection a;
    a.open(admin);
    // The server speaks German now.
    const auto german = failureOf([&] { a.openRecordset(QStringLiteral("SELECT * FROM nao_existe")); });
    ASSERT_TRUE(german.has_value());
    if (!german->description().contains(QStringLiteral("existiert nicht")))
        GTEST_SKIP() << "The server has no German messages: " << german->description().toStdString();
    a.execute(QStringLiteral("CREATE ROLE contab_de LOGIN PASSWORD 'segredo'"));
    a.execute(QStringLiteral("CREATE DATABASE contab_de"));
    ado::ConnectionValues v = admin;
    v.user = QStringLiteral("contab_de");
    v.password = QStringLiteral("segredo");
    v.initialCatalog = QStringLiteral("contab_de");
    ado::Connection occupant;
    const struct {
        const char* what;
        std::function<void()> block;
        std::function<void()> mend;
        ado::ConnectionValues values;
        long number;
        QString why;
    } cases[] = {
        {"a wrong password", [] {}, [] {}, [&] { auto w = v; w.password += QStringLiteral("x"); return w; }(),
         err::LoginRefused, QString::fromUtf8("palavra-passe")},
        // A server that checks passwords does not say that the role does not exist.
        {"no such role", [] {}, [] {}, [&] { auto w = v; w.user = QStringLiteral("ninguem"); return w; }(),
         err::LoginRefused, QString::fromUtf8("palavra-passe")},
        {"no such database", [] {}, [] {}, [&] { auto w = v; w.initialCatalog = QStringLiteral("nada"); return w; }(),
         err::DatabaseMissing, QString::fromUtf8("«nada» não existe")},
        {"NOLOGIN", [&] { a.execute(QStringLiteral("ALTER ROLE contab_de NOLOGIN")); },
         [&] { a.execute(QStringLiteral("ALTER ROLE contab_de LOGIN")); }, v, err::LoginRefused,
         QString::fromUtf8("não é admitido")},
        {"CONNECT taken away", [&] { a.execute(QStringLiteral("REVOKE CONNECT ON DATABASE contab_de FROM PUBLIC")); },
         [&] { a.execute(QStringLiteral("GRANT CONNECT ON DATABASE contab_de TO PUBLIC")); }, v, err::LoginRefused,
         QString::fromUtf8("permissão de ligação")},
        {"the role's connection limit",
         [&] {
             occupant.open(v);
             a.execute(QStringLiteral("ALTER ROLE contab_de CONNECTION LIMIT 1"));
         },
         [&] { a.execute(QStringLiteral("ALTER ROLE contab_de CONNECTION LIMIT -1")); }, v, err::LoginRefused,
         QString::fromUtf8("limite de ligações")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.block();
        for (int i = 0; i < 2; ++i) {
            const auto refused = failureOf<ado::OpenFailure>([&] { ado::Connection().open(c.values); });
            ASSERT_TRUE(refused.has_value());
            EXPECT_EQ(refused->number(), c.number);
            EXPECT_TRUE(refused->refusal().contains(c.why)) << refused->refusal().toStdString();
        }
        c.mend();
        ado::Connection().open(v);
    }
}

}  // namespace
