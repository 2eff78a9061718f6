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
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "platform/ado/Connection.h"
#include "platform/ado/Errors.h"
#include "platform/error/Error.h"
#include "tests/support/Failures.h"
#include "tests/support/LostLinks.h"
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
// refusals are told as refusals, a server starting up or full as one that could not be
// reached, held off (the second open is not tried) where a refusal is tried again.
TEST(RefusingServerTest, AServerStartingOrFullIsHeldOffAndARefusalInAnotherLanguageIsNot) {
    const struct {
        const char* what;
        const char* state;
        const char* message;
        const char* file;
        const char* routine;
        long number;
    } cases[] = {
        {"starting up", "57P03", "das Datenbanksystem startet", "postmaster.c", "ProcessStartupPacket",
         err::ServerUnreachable},
        {"shutting down", "57P03", "das Datenbanksystem fährt herunter", "postmaster.c", "ProcessStartupPacket",
         err::ServerUnreachable},
        {"full", "53300", "tut mir leid, schon zu viele Verbindungen", "proc.c", "InitProcess", err::ServerUnreachable},
        {"a wrong password", "28P01", "Passwort-Authentifizierung für Benutzer »contab« fehlgeschlagen", "auth.c",
         "auth_failed", err::LoginRefused},
        {"the role's limit", "53300", "zu viele Verbindungen für Rolle »contab«", "miscinit.c",
         "InitializeSessionUserId", err::LoginRefused},
        {"no such database", "3D000", "Datenbank »contab« existiert nicht", "postinit.c", "InitPostgres",
         err::DatabaseMissing},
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
        EXPECT_EQ(first->refusal().isEmpty(), c.number == err::ServerUnreachable) << first->refusal().toStdString();
        EXPECT_EQ(server.logins(), 1);
        QElapsedTimer clock;
        clock.start();
        const auto second = failureOf([&] { ado::Connection().open(v); });
        EXPECT_LT(clock.elapsed(), 1000);
        ASSERT_TRUE(second.has_value());
        EXPECT_EQ(second->number(), c.number);
        const bool heldOff = c.number == err::ServerUnreachable;
        EXPECT_EQ(second->description().contains(QStringLiteral("segundos")), heldOff);
        EXPECT_EQ(server.logins(), heldOff ? 1 : 2);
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
// limit reached: an open is refused at once, every time, as refused and not as a server
// that could not be reached (nothing held off: the program's own account still opens);
// the quiet reopen of a lost link is a lost link marked refused, a read for a read and
// not written for a write; and right after the mend both open at once.
TEST_F(RefusedLoginTest, RefusalsOfALiveServerAreToldAsRefusedAndHoldNothingOff) {
    const QString role = db->user.user, database = db->name;
    const struct {
        const char* what;
        QString block;
        QString mend;
        QString why;
        bool occupied;  // another session of the role stays open
    } cases[] = {
        {"NOLOGIN", QStringLiteral("ALTER ROLE \"%1\" NOLOGIN").arg(role),
         QStringLiteral("ALTER ROLE \"%1\" LOGIN").arg(role), QString::fromUtf8("não é admitido"), false},
        {"CONNECT taken away",
         QStringLiteral("REVOKE CONNECT ON DATABASE \"%1\" FROM PUBLIC, \"%2\"").arg(database, role),
         QStringLiteral("GRANT CONNECT ON DATABASE \"%1\" TO PUBLIC").arg(database),
         QString::fromUtf8("não tem permissão de ligação à base de dados «%1»").arg(database), false},
        {"the role's connection limit", QStringLiteral("ALTER ROLE \"%1\" CONNECTION LIMIT 1").arg(role),
         QStringLiteral("ALTER ROLE \"%1\" CONNECTION LIMIT -1").arg(role),
         QString::fromUtf8("atingiu o seu limite de ligações simultâneas"), true},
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
            EXPECT_EQ(refused->number(), err::LoginRefused);
            EXPECT_TRUE(refused->refusal().contains(c.why)) << refused->refusal().toStdString();
        }
        ado::Connection program;
        program.open(db->program);
        program.close();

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
        QProcess start;
        start.start(QStringLiteral("bash"),
                    {QStringLiteral("-c"),
                     QStringLiteral("source \"$1/scripts/pg-server.sh\" >/dev/null && pg_start && printf '%s\\n%s\\n%s\\n' "
                                    "\"$PG_DIR\" \"$CONTAB_TEST_PG_PORT\" \"$CONTAB_TEST_PG_ADMIN_PASSWORD\""),
                     QStringLiteral("_"), QStringLiteral(SOURCE_DIR)});
        start.waitForFinished(120000);
        const QStringList out = QString::fromLocal8Bit(start.readAllStandardOutput()).split(QLatin1Char('\n'));
        if (start.exitCode() != 0 || out.size() < 3 || out[1].isEmpty())
            GTEST_SKIP() << "No private server could be started here: "
                         << start.readAllStandardError().toStdString();
        folder = out[0];
        admin.dataSource = QStringLiteral("127.0.0.1:") + out[1];
        admin.initialCatalog = admin.user = QStringLiteral("postgres");
        admin.password = out[2];
        ado::Connection a;
        a.open(admin);
        a.execute(QStringLiteral("ALTER SYSTEM SET lc_messages = 'de_DE.UTF-8'"));
        a.openRecordset(QStringLiteral("SELECT pg_reload_conf()"));
    }
    void TearDown() override {
        if (folder.isEmpty()) return;
        QProcess::execute(QStringLiteral("bash"),
                          {QStringLiteral("-c"),
                           QStringLiteral("source \"$1/scripts/pg-server.sh\"; PG_DIR=\"$2\"; PG_AS=(); "
                                          "[ \"$(id -u)\" -eq 0 ] && PG_AS=(runuser -u postgres --); pg_stop"),
                           QStringLiteral("_"), QStringLiteral(SOURCE_DIR), folder});
    }
    QString folder;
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
