// The embedded engine's logins, databases and kept roles.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "platform/ado/Connection.h"
#include "platform/ado/EmbeddedServer.h"
#include "platform/error/Error.h"
#include "platform/paths/Paths.h"
#include "tests/support/TestDatabase.h"

namespace {

long errorOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const err::Error& e) {
        return e.number();
    }
    return 0;
}

ado::EmbeddedServer admin() {
    const ado::ConnectionValues a = testdb::embeddedAdmin();
    return ado::EmbeddedServer(a.user, a.password);
}

TEST(EmbeddedServerTest, OnlyTheAdministratorAdministers) {
    ado::EmbeddedServer server = admin();
    ASSERT_TRUE(ado::EmbeddedServer::hasAdministrator());
    const ado::ConnectionValues a = testdb::embeddedAdmin();
    EXPECT_EQ(errorOf([&] { ado::EmbeddedServer::createAdministrator(QStringLiteral("outro"), QStringLiteral("pw")); }),
              err::SqlFailed);

    server.createLogin(QStringLiteral("comum"), QStringLiteral("segredo"));
    ado::EmbeddedServer ordinary(QStringLiteral("comum"), QStringLiteral("segredo"));
    ado::EmbeddedServer wrong(a.user, a.password + QStringLiteral("x"));
    const std::vector<std::function<void(ado::EmbeddedServer&)>> calls = {
        [](ado::EmbeddedServer& s) { s.createLogin(QStringLiteral("x1"), QStringLiteral("p")); },
        [](ado::EmbeddedServer& s) { s.dropLogin(QStringLiteral("comum")); },
        [](ado::EmbeddedServer& s) { s.changePassword(QStringLiteral("comum"), QStringLiteral("p")); },
        [](ado::EmbeddedServer& s) { s.loginExists(QStringLiteral("comum")); },
        [](ado::EmbeddedServer& s) { s.createDatabase(QStringLiteral("x1")); },
        [](ado::EmbeddedServer& s) { s.dropDatabase(QStringLiteral("x1")); },
        [](ado::EmbeddedServer& s) { s.databaseExists(QStringLiteral("x1")); },
        [](ado::EmbeddedServer& s) { s.addRole(QStringLiteral("x1"), QStringLiteral("r")); },
    };
    for (const auto& call : calls) {
        EXPECT_EQ(errorOf([&] { call(wrong); }), err::LoginRefused);
        EXPECT_EQ(errorOf([&] { call(ordinary); }), err::SqlFailed);
    }
    EXPECT_TRUE(server.loginExists(QStringLiteral("comum")));
    EXPECT_FALSE(server.databaseExists(QStringLiteral("x1")));
    // The administrator cannot be dropped (nobody could administer any more).
    EXPECT_EQ(errorOf([&] { server.dropLogin(a.user); }), err::SqlFailed);
    server.dropLogin(QStringLiteral("comum"));
}

TEST(EmbeddedServerTest, LoginsIgnoreCaseAndNeedAPassword) {
    ado::EmbeddedServer server = admin();
    server.createLogin(QStringLiteral("Maria João"), QStringLiteral("Pa55 word"));
    EXPECT_TRUE(server.loginExists(QStringLiteral("MARIA JOÃO")));
    EXPECT_TRUE(ado::EmbeddedServer::checkLogin(QStringLiteral("maria joão"), QStringLiteral("Pa55 word")));
    EXPECT_FALSE(ado::EmbeddedServer::checkLogin(QStringLiteral("maria joão"), QStringLiteral("pa55 word")));
    EXPECT_FALSE(ado::EmbeddedServer::checkLogin(QStringLiteral("maria joão"), QString()));
    EXPECT_EQ(errorOf([&] { server.createLogin(QStringLiteral("MARIA JOÃO"), QStringLiteral("x")); }),
              err::SqlFailed);
    for (const QString& name : {QString(), QStringLiteral("  "), QStringLiteral("a\nb")})
        EXPECT_EQ(errorOf([&] { server.createLogin(name, QStringLiteral("x")); }), err::SqlFailed);
    EXPECT_EQ(errorOf([&] { server.createLogin(QStringLiteral("semsenha"), QString()); }), err::SqlFailed);
    EXPECT_EQ(errorOf([&] { server.changePassword(QStringLiteral("Maria João"), QString()); }), err::SqlFailed);
    EXPECT_FALSE(server.loginExists(QStringLiteral("semsenha")));

    server.changePassword(QStringLiteral("maria joão"), QStringLiteral("nova"));
    EXPECT_FALSE(ado::EmbeddedServer::checkLogin(QStringLiteral("Maria João"), QStringLiteral("Pa55 word")));
    EXPECT_TRUE(ado::EmbeddedServer::checkLogin(QStringLiteral("Maria João"), QStringLiteral("nova")));

    // Hashes only: the password is nowhere in the logins file.
    QFile master(ado::EmbeddedServer::masterFile());
    ASSERT_TRUE(master.open(QIODevice::ReadOnly));
    EXPECT_FALSE(master.readAll().contains("nova"));

    server.dropLogin(QStringLiteral("MARIA JOÃO"));
    EXPECT_FALSE(ado::EmbeddedServer::checkLogin(QStringLiteral("Maria João"), QStringLiteral("nova")));
    EXPECT_EQ(errorOf([&] { server.dropLogin(QStringLiteral("Maria João")); }), err::SqlFailed);
}

TEST(EmbeddedServerTest, DatabasesAreFilesWithPlainNames) {
    ado::EmbeddedServer server = admin();
    server.createDatabase(QStringLiteral("Empresa_1"));
    EXPECT_TRUE(server.databaseExists(QStringLiteral("Empresa_1")));
    EXPECT_TRUE(QFile::exists(paths::databaseFolder() + QStringLiteral("/Empresa_1.sqlite")));
    EXPECT_EQ(errorOf([&] { server.createDatabase(QStringLiteral("Empresa_1")); }), err::SqlFailed);

    // An empty database opens, for a login, and takes tables.
    server.createLogin(QStringLiteral("prog_db"), QStringLiteral("pw1"));
    ado::Connection c;
    c.open({QStringLiteral("(LOCAL)"), QStringLiteral("Empresa_1"), QStringLiteral("False"),
            QStringLiteral("PROG_DB"), QStringLiteral("pw1")});
    c.execute(QStringLiteral("CREATE TABLE t (n integer)"));
    c.close();

    const QStringList before = QDir(paths::databaseFolder()).entryList(QDir::Files);
    for (const QString& bad : {QStringLiteral("../fora"), QStringLiteral("a/b"), QStringLiteral("a\\b"),
                               QStringLiteral("c:x"), QStringLiteral("master"), QString(),
                               QStringLiteral("t\tab")}) {
        EXPECT_EQ(errorOf([&] { server.createDatabase(bad); }), err::SqlFailed) << bad.toStdString();
        EXPECT_FALSE(server.databaseExists(bad));
    }
    EXPECT_EQ(QDir(paths::databaseFolder()).entryList(QDir::Files), before);
    EXPECT_FALSE(QFile::exists(paths::databaseFolder() + QStringLiteral("/../fora.sqlite")));

    server.addRole(QStringLiteral("Empresa_1"), QStringLiteral("nao_faz_nada"));
    server.addUser(QStringLiteral("Empresa_1"), QStringLiteral("prog_db"), QStringLiteral("leitor"),
                   QStringLiteral("db_denydatawriter"));
    EXPECT_TRUE(server.roleExists(QStringLiteral("Empresa_1"), QStringLiteral("NAO_FAZ_NADA")));
    EXPECT_TRUE(server.userExists(QStringLiteral("Empresa_1"), QStringLiteral("leitor")));
    EXPECT_EQ(errorOf([&] { server.addRole(QStringLiteral("Empresa_1"), QStringLiteral("nao_faz_nada")); }),
              err::SqlFailed);
    EXPECT_EQ(errorOf([&] { server.addUser(QStringLiteral("Empresa_1"), QStringLiteral("ninguem"),
                                           QStringLiteral("x")); }),
              err::SqlFailed);
    EXPECT_EQ(errorOf([&] { server.addRole(QStringLiteral("Nenhuma"), QStringLiteral("r")); }), err::SqlFailed);

    server.dropDatabase(QStringLiteral("Empresa_1"));
    EXPECT_FALSE(server.databaseExists(QStringLiteral("Empresa_1")));
    EXPECT_FALSE(server.roleExists(QStringLiteral("Empresa_1"), QStringLiteral("nao_faz_nada")));
    EXPECT_EQ(errorOf([&] { server.dropDatabase(QStringLiteral("Empresa_1")); }), err::SqlFailed);
    server.dropLogin(QStringLiteral("prog_db"));
}

TEST(EmbeddedServerTest, TheLoginsFileIsNoDatabase) {
    const ado::ConnectionValues a = testdb::embeddedAdmin();
    ado::Connection c;
    for (const char* name : {"master", "MASTER"}) {
        try {
            c.open({QStringLiteral("(local)"), QString::fromLatin1(name), QString(), a.user, a.password});
            ADD_FAILURE() << "opened the logins file";
        } catch (const err::Error& e) {
            EXPECT_EQ(e.number(), err::DatabaseMissing);
        }
    }
}

}  // namespace
