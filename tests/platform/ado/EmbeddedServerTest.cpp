// The embedded engine's logins, databases and kept roles.
#include <gtest/gtest.h>

#include <sodium.h>
#include <sqlite3.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QPasswordDigestor>

#include "platform/ado/Connection.h"
#include "platform/ado/EmbeddedServer.h"
#include "platform/error/Error.h"
#include "platform/paths/Paths.h"
#include "tests/support/TestDatabase.h"

namespace {

// Runs call and returns the number of the err::Error it throws, or 0 when it returns normally.
// Exceptions of any other type pass through.
long errorOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const err::Error& e) {
        return e.number();
    }
    return 0;
}

// A server object logged in with the suite's embedded administrator values.
ado::EmbeddedServer admin() {
    const ado::ConnectionValues a = testdb::embeddedAdmin();
    return ado::EmbeddedServer(a.user, a.password);
}

// The logins file as another process sees it.
class MasterFile {
public:
    // Opens the logins file read-write on a SQLite handle of its own, so its reads and writes come
    // from outside EmbeddedServer.
    MasterFile() {
        sqlite3_open_v2(QFile::encodeName(ado::EmbeddedServer::masterFile()).constData(), &db_,
                        SQLITE_OPEN_READWRITE, nullptr);
        // Another process waits for a reader of the file, such as a check started ahead on
        // its thread, as the program's own connections do, instead of failing at once.
        sqlite3_busy_timeout(db_, 15000);
    }
    ~MasterFile() { sqlite3_close(db_); }
    // On failure, ASSERT_EQ inside a void member returns only from this member, not from the test.
    void exec(const char* sql) { ASSERT_EQ(sqlite3_exec(db_, sql, nullptr, nullptr, nullptr), SQLITE_OK); }

    // One login's stored salt, hash and iteration count. An iterations value of -1 means no row
    // was found.
    struct Row {
        QByteArray salt;
        QByteArray hash;
        int iterations = -1;
    };
    // Looks the row up by the case-folded UTF-8 name, so callers may pass any casing.
    Row row(const QString& name) {
        Row r;
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db_, "SELECT salt, hash, iterations FROM logins WHERE name_key = ?", -1, &st, nullptr);
        const QByteArray key = name.toCaseFolded().toUtf8();
        sqlite3_bind_text(st, 1, key.constData(), int(key.size()), SQLITE_TRANSIENT);
        if (sqlite3_step(st) == SQLITE_ROW) {
            // The blobs are copied out before finalize, which frees the column memory.
            r.salt = QByteArray(static_cast<const char*>(sqlite3_column_blob(st, 0)), sqlite3_column_bytes(st, 0));
            r.hash = QByteArray(static_cast<const char*>(sqlite3_column_blob(st, 1)), sqlite3_column_bytes(st, 1));
            r.iterations = sqlite3_column_int(st, 2);
        }
        sqlite3_finalize(st);
        return r;
    }
    // Overwrites the salt, hash and iterations of an existing login. It expects exactly one row
    // changed, so a name missing from the file fails the test.
    void setRow(const QString& name, const Row& r) {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db_, "UPDATE logins SET salt = ?, hash = ?, iterations = ? WHERE name_key = ?", -1,
                           &st, nullptr);
        sqlite3_bind_blob(st, 1, r.salt.constData(), int(r.salt.size()), SQLITE_TRANSIENT);
        sqlite3_bind_blob(st, 2, r.hash.constData(), int(r.hash.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int(st, 3, r.iterations);
        const QByteArray key = name.toCaseFolded().toUtf8();
        sqlite3_bind_text(st, 4, key.constData(), int(key.size()), SQLITE_TRANSIENT);
        EXPECT_EQ(sqlite3_step(st), SQLITE_DONE);
        EXPECT_EQ(sqlite3_changes(db_), 1);
        sqlite3_finalize(st);
    }

private:
    sqlite3* db_ = nullptr;
};

// An Argon2id hash made outside the server, at the given cost.
QByteArray argon2id(const QByteArray& password, unsigned long long ops, size_t memory) {
    // sodium_init returns 0, or 1 when already initialised, and -1 only on failure, so repeated
    // calls pass.
    EXPECT_GE(sodium_init(), 0);
    // crypto_pwhash_str_alg writes a NUL-terminated encoded string, and QByteArray(out) copies it
    // up to the NUL.
    char out[crypto_pwhash_STRBYTES];
    EXPECT_EQ(crypto_pwhash_str_alg(out, password.constData(), size_t(password.size()), ops, memory,
                                    crypto_pwhash_ALG_ARGON2ID13),
              0);
    return QByteArray(out);
}

// The leading text of an Argon2id hash stored at the interactive limits. The tests check a stored
// hash's prefix against it to tell whether the hash was made at today's cost.
const QByteArray kInteractive = "$argon2id$v=19$m=65536,t=2,p=1$";

// Each administrative call is tried with a wrong administrator password and with an ordinary
// login, to tell a refused login from a refused operation.
TEST(EmbeddedServerTest, OnlyTheAdministratorAdministers) {
    ado::EmbeddedServer server = admin();
    ASSERT_TRUE(ado::EmbeddedServer::hasAdministrator());
    const ado::ConnectionValues a = testdb::embeddedAdmin();
    // Once an administrator exists, creating another one is refused.
    EXPECT_EQ(errorOf([&] { ado::EmbeddedServer::createAdministrator(QStringLiteral("outro"), QStringLiteral("pw")); }),
              err::SqlFailed);

    server.createLogin(QStringLiteral("comum"), QStringLiteral("segredo"));
    ado::EmbeddedServer ordinary(QStringLiteral("comum"), QStringLiteral("segredo"));
    ado::EmbeddedServer wrong(a.user, a.password + QStringLiteral("x"));
    // Even read-only checks such as loginExists and databaseExists are among the calls refused to
    // the ordinary login.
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
        // The wrong password fails at the login (LoginRefused), and the ordinary login fails at
        // the operation (SqlFailed).
        EXPECT_EQ(errorOf([&] { call(wrong); }), err::LoginRefused);
        EXPECT_EQ(errorOf([&] { call(ordinary); }), err::SqlFailed);
    }
    // None of the refused calls took effect: comum still exists and x1 was never created.
    EXPECT_TRUE(server.loginExists(QStringLiteral("comum")));
    EXPECT_FALSE(server.databaseExists(QStringLiteral("x1")));
    // The administrator cannot be dropped (nobody could administer any more).
    EXPECT_EQ(errorOf([&] { server.dropLogin(a.user); }), err::SqlFailed);
    server.dropLogin(QStringLiteral("comum"));
}

TEST(EmbeddedServerTest, LoginsIgnoreCaseAndNeedAPassword) {
    ado::EmbeddedServer server = admin();
    server.createLogin(QStringLiteral("Maria João"), QStringLiteral("Pa55 word"));
    // Names match across case, non-ASCII letters included, while passwords are compared with their
    // case.
    EXPECT_TRUE(server.loginExists(QStringLiteral("MARIA JOÃO")));
    EXPECT_TRUE(ado::EmbeddedServer::checkLogin(QStringLiteral("maria joão"), QStringLiteral("Pa55 word")));
    EXPECT_FALSE(ado::EmbeddedServer::checkLogin(QStringLiteral("maria joão"), QStringLiteral("pa55 word")));
    EXPECT_FALSE(ado::EmbeddedServer::checkLogin(QStringLiteral("maria joão"), QString()));
    // Creating the same name in another case counts as a duplicate.
    EXPECT_EQ(errorOf([&] { server.createLogin(QStringLiteral("MARIA JOÃO"), QStringLiteral("x")); }),
              err::SqlFailed);
    // An empty, blank or multi-line name is refused.
    for (const QString& name : {QString(), QStringLiteral("  "), QStringLiteral("a\nb")})
        EXPECT_EQ(errorOf([&] { server.createLogin(name, QStringLiteral("x")); }), err::SqlFailed);
    EXPECT_EQ(errorOf([&] { server.createLogin(QStringLiteral("semsenha"), QString()); }), err::SqlFailed);
    EXPECT_EQ(errorOf([&] { server.changePassword(QStringLiteral("Maria João"), QString()); }), err::SqlFailed);
    // The refused creation without a password left no login behind.
    EXPECT_FALSE(server.loginExists(QStringLiteral("semsenha")));

    server.changePassword(QStringLiteral("maria joão"), QStringLiteral("nova"));
    EXPECT_FALSE(ado::EmbeddedServer::checkLogin(QStringLiteral("Maria João"), QStringLiteral("Pa55 word")));
    EXPECT_TRUE(ado::EmbeddedServer::checkLogin(QStringLiteral("Maria João"), QStringLiteral("nova")));

    // Hashes only: the password is nowhere in the logins file.
    QFile master(ado::EmbeddedServer::masterFile());
    ASSERT_TRUE(master.open(QIODevice::ReadOnly));
    // Only checks that the bytes of the plain password appear nowhere in the file.
    EXPECT_FALSE(master.readAll().contains("nova"));

    server.dropLogin(QStringLiteral("MARIA JOÃO"));
    EXPECT_FALSE(ado::EmbeddedServer::checkLogin(QStringLiteral("Maria João"), QStringLiteral("nova")));
    // Dropping a login that is already gone is an error.
    EXPECT_EQ(errorOf([&] { server.dropLogin(QStringLiteral("Maria João")); }), err::SqlFailed);
}

TEST(EmbeddedServerTest, DatabasesAreFilesWithPlainNames) {
    ado::EmbeddedServer server = admin();
    server.createDatabase(QStringLiteral("Empresa_1"));
    EXPECT_TRUE(server.databaseExists(QStringLiteral("Empresa_1")));
    // Each database is a file named after it, with the .sqlite suffix, in paths::databaseFolder().
    EXPECT_TRUE(QFile::exists(paths::databaseFolder() + QStringLiteral("/Empresa_1.sqlite")));
    EXPECT_EQ(errorOf([&] { server.createDatabase(QStringLiteral("Empresa_1")); }), err::SqlFailed);

    // An empty database opens, for a login, and takes tables.
    server.createLogin(QStringLiteral("prog_db"), QStringLiteral("pw1"));
    ado::Connection c;
    // The login is given in upper case here but was created in lower case, and it still opens.
    c.open({QStringLiteral("(LOCAL)"), QStringLiteral("Empresa_1"), QStringLiteral("False"),
            QStringLiteral("PROG_DB"), QStringLiteral("pw1")});
    c.execute(QStringLiteral("CREATE TABLE t (n integer)"));
    c.close();

    // Listed before the bad names, so the comparison below proves that none of them created a
    // file.
    const QStringList before = QDir(paths::databaseFolder()).entryList(QDir::Files);
    // Path separators, a drive prefix, the logins file's name, an empty name and a control
    // character are all refused.
    for (const QString& bad : {QStringLiteral("../fora"), QStringLiteral("a/b"), QStringLiteral("a\\b"),
                               QStringLiteral("c:x"), QStringLiteral("master"), QString(),
                               QStringLiteral("t\tab")}) {
        EXPECT_EQ(errorOf([&] { server.createDatabase(bad); }), err::SqlFailed) << bad.toStdString();
        EXPECT_FALSE(server.databaseExists(bad));
    }
    EXPECT_EQ(QDir(paths::databaseFolder()).entryList(QDir::Files), before);
    // The parent-folder name wrote no file outside the folder either.
    EXPECT_FALSE(QFile::exists(paths::databaseFolder() + QStringLiteral("/../fora.sqlite")));

    server.addRole(QStringLiteral("Empresa_1"), QStringLiteral("nao_faz_nada"));
    server.addUser(QStringLiteral("Empresa_1"), QStringLiteral("prog_db"), QStringLiteral("leitor"),
                   QStringLiteral("db_denydatawriter"));
    // roleExists matches a role name across case.
    EXPECT_TRUE(server.roleExists(QStringLiteral("Empresa_1"), QStringLiteral("NAO_FAZ_NADA")));
    EXPECT_TRUE(server.userExists(QStringLiteral("Empresa_1"), QStringLiteral("leitor")));
    EXPECT_EQ(errorOf([&] { server.addRole(QStringLiteral("Empresa_1"), QStringLiteral("nao_faz_nada")); }),
              err::SqlFailed);
    // addUser is refused when the named login does not exist.
    EXPECT_EQ(errorOf([&] { server.addUser(QStringLiteral("Empresa_1"), QStringLiteral("ninguem"),
                                           QStringLiteral("x")); }),
              err::SqlFailed);
    // A role on a missing database is refused.
    EXPECT_EQ(errorOf([&] { server.addRole(QStringLiteral("Nenhuma"), QStringLiteral("r")); }), err::SqlFailed);

    server.dropDatabase(QStringLiteral("Empresa_1"));
    EXPECT_FALSE(server.databaseExists(QStringLiteral("Empresa_1")));
    // Dropping the database takes its roles with it.
    EXPECT_FALSE(server.roleExists(QStringLiteral("Empresa_1"), QStringLiteral("nao_faz_nada")));
    EXPECT_EQ(errorOf([&] { server.dropDatabase(QStringLiteral("Empresa_1")); }), err::SqlFailed);
    server.dropLogin(QStringLiteral("prog_db"));
}

TEST(EmbeddedServerTest, TheLoginsFileIsNoDatabase) {
    const ado::ConnectionValues a = testdb::embeddedAdmin();
    ado::Connection c;
    // Opening 'master' in either case, the logins file's own name, reports DatabaseMissing rather
    // than opening that file.
    for (const char* name : {"master", "MASTER"}) {
        try {
            c.open({QStringLiteral("(local)"), QString::fromLatin1(name), QString(), a.user, a.password});
            ADD_FAILURE() << "opened the logins file";
        } catch (const err::Error& e) {
            EXPECT_EQ(e.number(), err::DatabaseMissing);
        }
    }
}


TEST(EmbeddedServerTest, PasswordsAreHashedWithArgon2idAtItsInteractiveLimits) {
    ado::EmbeddedServer server = admin();
    server.createLogin(QStringLiteral("hash_um"), QStringLiteral("mesma senha"));
    server.createLogin(QStringLiteral("hash_dois"), QStringLiteral("mesma senha"));
    MasterFile master;
    const MasterFile::Row one = master.row(QStringLiteral("hash_um"));
    const MasterFile::Row two = master.row(QStringLiteral("hash_dois"));
    EXPECT_TRUE(one.hash.startsWith(kInteractive)) << one.hash.constData();
    EXPECT_NE(one.hash, two.hash);  // salted: one password, two hashes
    EXPECT_TRUE(ado::EmbeddedServer::checkLogin(QStringLiteral("hash_um"), QStringLiteral("mesma senha")));
    // A password with a single letter in another case fails.
    EXPECT_FALSE(ado::EmbeddedServer::checkLogin(QStringLiteral("hash_um"), QStringLiteral("mesma senhA")));

    server.changePassword(QStringLiteral("hash_dois"), QStringLiteral("outra"));
    // A changed password is stored at the interactive cost as well.
    EXPECT_TRUE(master.row(QStringLiteral("hash_dois")).hash.startsWith(kInteractive));
    EXPECT_TRUE(ado::EmbeddedServer::checkLogin(QStringLiteral("hash_dois"), QStringLiteral("outra")));
    server.dropLogin(QStringLiteral("hash_um"));
    server.dropLogin(QStringLiteral("hash_dois"));
}

// Each login keeps the hash it was given: an earlier PBKDF2 hash or an Argon2id hash of
// other parameters verifies by its own parameters, and the next right password hashes
// a weaker one again at today's cost; a wrong one leaves it as it was, and so does a
// right one when the hash is stronger than today's.
TEST(EmbeddedServerTest, OlderHashesVerifyAndAreHashedAgainAtTheNextLogin) {
    ado::EmbeddedServer server = admin();
    // A fixed salt, so that the PBKDF2 row can be built here without the server.
    const QByteArray salt = QByteArray::fromHex("00112233445566778899aabbccddeeff");
    const QString password = QStringLiteral("antiga senha");
    // Each case plants a hash made outside the server and states whether the next right password
    // replaces it. The PBKDF2 row keeps its salt and 20000 iterations in separate columns, while
    // each Argon2id row is the encoded string alone, with an empty salt and 0 iterations.
    const struct {
        const char* kind;
        MasterFile::Row row;
        bool hashedAgain;
    } cases[] = {
        {"pbkdf2-sha256",
         {salt,
          QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, password.toUtf8(), salt, 20000, 32),
          20000},
         true},
        {"argon2id of the lowest cost",
         {QByteArray(), argon2id(password.toUtf8(), crypto_pwhash_OPSLIMIT_MIN, crypto_pwhash_MEMLIMIT_MIN), 0},
         true},
        {"argon2id of a higher cost",
         {QByteArray(), argon2id(password.toUtf8(), crypto_pwhash_OPSLIMIT_INTERACTIVE + 1,
                                 crypto_pwhash_MEMLIMIT_INTERACTIVE), 0},
         false},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        const QString name = QStringLiteral("antigo_%1").arg(++n);
        // The login is created with another password and its row is then replaced, so only the
        // planted hash can verify.
        server.createLogin(name, QStringLiteral("qualquer"));
        MasterFile master;
        master.setRow(name, c.row);

        // Neither the creation password nor a wrong one verifies, and a failed check leaves the
        // planted row as it was.
        EXPECT_FALSE(ado::EmbeddedServer::checkLogin(name, QStringLiteral("qualquer")));
        EXPECT_FALSE(ado::EmbeddedServer::checkLogin(name, password + QStringLiteral("x")));
        EXPECT_EQ(master.row(name).hash, c.row.hash);

        EXPECT_TRUE(ado::EmbeddedServer::checkLogin(name, password));
        const MasterFile::Row now = master.row(name);
        // A rehash stores the Argon2id string alone, with no separate salt and 0 iterations.
        if (c.hashedAgain) {
            EXPECT_TRUE(now.hash.startsWith(kInteractive)) << now.hash.constData();
            EXPECT_EQ(now.iterations, 0);
            EXPECT_TRUE(now.salt.isEmpty());
        } else {
            EXPECT_EQ(now.hash, c.row.hash);
        }
        // A second right login still verifies and rewrites nothing more.
        EXPECT_TRUE(ado::EmbeddedServer::checkLogin(name, password));
        EXPECT_FALSE(ado::EmbeddedServer::checkLogin(name, QStringLiteral("qualquer")));
        EXPECT_EQ(master.row(name).hash, now.hash);
        server.dropLogin(name);
    }
}

// The process remembers a login it verified, bound to the stored hash: a password that
// another process changes is checked in full again, and a wrong password is never
// taken for a remembered one.
TEST(EmbeddedServerTest, ARememberedLoginHoldsOnlyWhileItsPasswordStands) {
    ado::EmbeddedServer server = admin();
    const QString name = QStringLiteral("lembrada");
    server.createLogin(name, QStringLiteral("primeira"));
    // The second check is served by the remembered login.
    EXPECT_TRUE(ado::EmbeddedServer::checkLogin(name, QStringLiteral("primeira")));
    EXPECT_TRUE(ado::EmbeddedServer::checkLogin(name, QStringLiteral("primeira")));
    // A remembered login still refuses the same password in another case.
    EXPECT_FALSE(ado::EmbeddedServer::checkLogin(name, QStringLiteral("Primeira")));

    MasterFile master;
    // Replaced from outside with a hash of 'segunda'. Because the stored hash changed, the
    // remembered 'primeira' no longer passes.
    master.setRow(name, {QByteArray(), argon2id("segunda", crypto_pwhash_OPSLIMIT_INTERACTIVE,
                                                crypto_pwhash_MEMLIMIT_INTERACTIVE), 0});
    EXPECT_FALSE(ado::EmbeddedServer::checkLogin(name, QStringLiteral("primeira")));
    EXPECT_TRUE(ado::EmbeddedServer::checkLogin(name, QStringLiteral("segunda")));

    server.dropLogin(name);
    // Once the login is dropped, even its last good password is refused.
    EXPECT_FALSE(ado::EmbeddedServer::checkLogin(name, QStringLiteral("segunda")));
}

// A check started ahead on a thread of its own is taken by the next check of the same
// login only for the same password against the same stored hash; anything else is
// checked in full, and a result not taken is dropped with its object.
TEST(EmbeddedServerTest, ACheckStartedAheadServesOnlyTheSamePasswordAndHash) {
    ado::EmbeddedServer server = admin();
    const QString name = QStringLiteral("adiantada");
    const QString password = QStringLiteral("certa");
    server.createLogin(name, password);
    // The database name plays no part here. The check ahead is about the login and its password.
    const ado::ConnectionValues values{QStringLiteral("(local)"), QStringLiteral("qualquer"), QString(), name,
                                       password};
    ado::ConnectionValues wrong = values;
    wrong.password = QStringLiteral("Certa");
    MasterFile master;
    const QByteArray salt = QByteArray::fromHex("00112233445566778899aabbccddeeff");
    const MasterFile::Row pbkdf2{
        salt, QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, password.toUtf8(), salt, 20000, 32),
        20000};
    const MasterFile::Row other{QByteArray(), argon2id("outra", crypto_pwhash_OPSLIMIT_INTERACTIVE,
                                                       crypto_pwhash_MEMLIMIT_INTERACTIVE), 0};
    const struct {
        const char* what;
        ado::ConnectionValues ahead;
        std::function<void()> first;      // before the start
        std::function<void()> meanwhile;  // between the start and the check
        QString checked;
        bool accepted;
        // The count comes from passwordChecks() before and after, so a remembered or taken result
        // adds nothing.
        int checks;  // passwords checked in full, the one ahead included
    } cases[] = {
        {"the same password", values, {}, {}, password, true, 1},
        {"a wrong password after the right one", values, {}, {}, wrong.password, false, 2},
        {"the right password after a wrong one", wrong, {}, {}, password, true, 2},
        {"the password changed meanwhile", values, {}, [&] { master.setRow(name, other); }, password, false, 2},
        {"an older hash, hashed again ahead", values, [&] { master.setRow(name, pbkdf2); }, {}, password, true, 1},
        {"the logout meanwhile", values, {}, [] { ado::EmbeddedServer::forgetVerifiedLogins(); }, password, true, 2},
        {"another engine's login", {QStringLiteral("127.0.0.1:1"), QString(), QString(), name, password}, {}, {},
         password, true, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts with the right password rehashed at today's cost and nothing
        // remembered, so no case depends on an earlier one.
        server.changePassword(name, password);
        ado::EmbeddedServer::forgetVerifiedLogins();
        if (c.first) c.first();
        const int before = ado::EmbeddedServer::passwordChecks();
        {
            // The check ahead starts at construction. Leaving the block destroys it, which drops
            // any result that checkLogin did not take.
            ado::LoginCheckAhead ahead(c.ahead);
            if (c.meanwhile) c.meanwhile();
            EXPECT_EQ(ado::EmbeddedServer::checkLogin(name, c.checked), c.accepted);
        }
        // For example, in "a wrong password after the right one" the check ahead of 'certa' counts
        // 1, and 'Certa' cannot use it, so it is checked in full for a total of 2. In "another
        // engine's login" the check ahead counts nothing here, so checkLogin's full check is the
        // only one.
        EXPECT_EQ(ado::EmbeddedServer::passwordChecks() - before, c.checks);
        // When the first step planted the PBKDF2 row, the check ahead has already stored an
        // interactive-cost hash.
        if (c.first) EXPECT_TRUE(master.row(name).hash.startsWith(kInteractive));
    }

    // Dropped before any check took it: nothing of it is remembered.
    server.changePassword(name, password);
    ado::EmbeddedServer::forgetVerifiedLogins();
    int before = ado::EmbeddedServer::passwordChecks();
    { ado::LoginCheckAhead ahead(values); }
    // Destroyed without being taken: its full check counted, but nothing was remembered.
    EXPECT_EQ(ado::EmbeddedServer::passwordChecks() - before, 1);
    EXPECT_TRUE(ado::EmbeddedServer::checkLogin(name, password));
    // So the next checkLogin checks in full again, for a total of 2.
    EXPECT_EQ(ado::EmbeddedServer::passwordChecks() - before, 2);

    // A check taken is remembered like any other, until the logout.
    before = ado::EmbeddedServer::passwordChecks();
    EXPECT_TRUE(ado::EmbeddedServer::checkLogin(name, password));
    // The check just made is remembered, so this one costs no full check.
    EXPECT_EQ(ado::EmbeddedServer::passwordChecks() - before, 0);
    ado::EmbeddedServer::forgetVerifiedLogins();
    EXPECT_TRUE(ado::EmbeddedServer::checkLogin(name, password));
    EXPECT_FALSE(ado::EmbeddedServer::checkLogin(name, wrong.password));
    // After the logout the right password needs one full check and the wrong one another, for a
    // total of 2.
    EXPECT_EQ(ado::EmbeddedServer::passwordChecks() - before, 2);
    server.dropLogin(name);
}

// Logins held locked by another process (a login being created there) are busy, not a
// refused password: the caller can tell the user to try again.
TEST(EmbeddedServerTest, LoginsHeldLockedAreBusyNotRefused) {
    ado::EmbeddedServer server = admin();
    server.createLogin(QStringLiteral("ocupada"), QStringLiteral("senha"));
    // A short busy wait, so the lock below makes the calls fail quickly instead of hanging the
    // test.
    const ado::BusyWait shortWait{200, {}};
    MasterFile master;
    // An exclusive transaction on another handle locks every reader out of the logins file.
    master.exec("BEGIN EXCLUSIVE");
    EXPECT_EQ(errorOf([&] { ado::EmbeddedServer::checkLogin(QStringLiteral("ocupada"), QStringLiteral("senha"), shortWait); }),
              err::DatabaseBusy);
    ado::Connection c;
    c.setBusyWait(shortWait);
    ado::ConnectionValues v{QStringLiteral("(local)"), QStringLiteral("qualquer"), QString(),
                            QStringLiteral("ocupada"), QStringLiteral("senha")};
    // Opening a connection checks the login too, and reports the same busy error.
    EXPECT_EQ(errorOf([&] { c.open(v); }), err::DatabaseBusy);
    master.exec("ROLLBACK");
    // Once the lock is released, the same login verifies.
    EXPECT_TRUE(ado::EmbeddedServer::checkLogin(QStringLiteral("ocupada"), QStringLiteral("senha"), shortWait));
    server.dropLogin(QStringLiteral("ocupada"));
}

}  // namespace
