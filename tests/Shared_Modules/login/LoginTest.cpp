/*
 * Tests the login path of the shared modules once per database engine. Each case writes the five
 * connection settings, calls Login by name through the object layer, and checks the module
 * session: LoggedIn, the session user, the stored password and the shared connection, plus that no
 * error report was recorded. SetUp removes the registry shadow file, resets the session, clears
 * reports and writes the default branch, so every case starts logged out. Later cases cover branch
 * choice, missing settings, a spoilt program password, unknown databases, the preparation hook,
 * the embedded engine's caching of checked passwords, and separate session state per library
 * loaded from class tables.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QTextStream>

#include "Shared_Modules/modEncriptSerial.h"
#include "Shared_Modules/modLogin.h"
#include "Shared_Modules/modRegistry.h"
#include "Shared_Modules/modSession.h"
#include "platform/ado/EmbeddedServer.h"
#include "platform/com/Com.h"
#include "platform/error/Error.h"
#include "platform/paths/Paths.h"
#include "tests/Shared_Modules/data/ReportLog.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/TestEnvironment.h"

namespace {

// Order matters: writeSettings pairs these names by index with its values list.
const QStringList kValueNames{"dtSecurityInfo", "dtUser", "dtPassword", "dtInitialCatalog",
                              "dtDataSource"};

// This test program's own General: the contract plus one gated member.
class General : public sm::ModuleGeneral {
    Q_OBJECT
public:
    // Gated on the module session of this test program, so it turns true only after a Login on
    // this program's own copy.
    Q_INVOKABLE bool Show() { return sm::IsLoggedIn(); }
};

// Ends a session without a logout call, used in SetUp, TearDown and within cases. The connection
// is closed as well as the flags cleared: the cases below show that Login returns at once while
// the connection is open, so a later Login would otherwise not run.
void resetModule() {
    sm::ModuleSession& m = sm::Module();
    m.SqlServer.close();
    m.LoggedIn = false;
    m.RegistryServer.clear();
    m.SessionUser.clear();
    m.SessionPassword.clear();
}

// The five connection values under a branch, all but `omit`.
void writeSettings(const QString& branch, const ado::ConnectionValues& program,
                   const QString& omit = QString()) {
    // An empty branch gives the key of the default branch, as the ZUR case spoils through
    // sm::SettingsKey(QString()).
    const QString key = sm::SettingsKey(branch);
    // Only the password is stored scrambled with EncriptSerial, the form Login reads back. The
    // order must match kValueNames.
    const QStringList values{program.securityInfo, program.user, sm::EncriptSerial(program.password),
                             program.initialCatalog, program.dataSource};
    // An ASSERT failure here returns only from this helper, so callers keep running after a failed
    // write.
    for (int i = 0; i < kValueNames.size(); ++i)
        if (kValueNames[i] != omit) ASSERT_TRUE(sm::DefinirValorString(key, kValueNames[i], values[i]));
}

class LoginTest : public testdb::EngineTest {
protected:
    // The base SetUp may skip an engine that is not available; in that case no database is bound
    // and nothing else is prepared.
    void SetUp() override {
        EngineTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        // The database is shared across cases of one engine and is selected by the test parameter.
        db = &testdb::shared(GetParam());
        // Clears any values the shadow file kept from an earlier case.
        QFile::remove(paths::commonDataFolder() + QStringLiteral("/Tovel Software/RegShadow.db"));
        resetModule();
        reportlog::clear();
        // Every case begins with the default branch holding the program account's values.
        writeSettings(QStringLiteral("Contabilidade"), db->program);
    }
    void TearDown() override { resetModule(); }

    // The person's account name, as opposed to db->program, which is the account the shared
    // connection is opened with.
    QString user() const { return db->user.user; }
    QString scrambled() const { return sm::EncriptSerial(db->user.password); }
    // Calls Login by name with two arguments, so the object layer's dispatch is exercised as well
    // as the login itself.
    bool login(QObject* general, const QString& user, const QString& scrambled) {
        return com::call(general, QStringLiteral("Login"), {user, scrambled}).toBool();
    }

    testdb::TestDatabase* db = nullptr;
    // A fresh General is built for each case; only its Show is gated.
    General general;
};

TEST_P(LoginTest, RightLoginOpensTheSharedConnectionWithTheProgramAccount) {
    const QString password = scrambled();
    EXPECT_TRUE(login(&general, user(), password));
    const sm::ModuleSession& m = sm::Module();
    EXPECT_TRUE(m.LoggedIn);
    EXPECT_TRUE(general.Show());
    EXPECT_EQ(m.SessionUser, user());
    EXPECT_EQ(m.SessionPassword, password);  // kept scrambled
    ASSERT_TRUE(m.SqlServer.isOpen());
    // The connection uses the program account from the settings, not the user who logged in.
    EXPECT_EQ(m.SqlServer.values().user, db->program.user);
    EXPECT_TRUE(reportlog::reports().isEmpty());
}

// Four refusals: a wrong password, an unknown user, no arguments, and both arguments passed
// explicitly as missing.
TEST_P(LoginTest, WrongPasswordGivesFalseAndMembersStayGated) {
    EXPECT_FALSE(login(&general, user(), sm::EncriptSerial(QStringLiteral("errada"))));
    EXPECT_FALSE(login(&general, QStringLiteral("ninguem"), scrambled()));
    EXPECT_FALSE(com::call(&general, QStringLiteral("Login")).toBool());  // both omitted: empty
    EXPECT_FALSE(com::call(&general, QStringLiteral("Login"), {com::missing(), com::missing()}).toBool());
    const sm::ModuleSession& m = sm::Module();
    EXPECT_FALSE(m.LoggedIn);
    EXPECT_FALSE(general.Show());
    EXPECT_TRUE(m.SessionUser.isEmpty());
    EXPECT_FALSE(m.SqlServer.isOpen());
    EXPECT_TRUE(reportlog::reports().isEmpty());
}

// The first Login must succeed, or the second one proves nothing.
TEST_P(LoginTest, SecondLoginWhileOpenReturnsAtOnce) {
    ASSERT_TRUE(login(&general, user(), scrambled()));
    // Other credentials, even wrong ones, are not looked at.
    EXPECT_TRUE(login(&general, db->program.user, sm::EncriptSerial(QStringLiteral("errada"))));
    // The second call leaves the first session's user in place.
    EXPECT_EQ(sm::Module().SessionUser, user());
}

// RegistryServer stays empty before Login; afterwards it reports the branch that was actually
// read.
TEST_P(LoginTest, EmptyBranchReadsContabilidade) {
    EXPECT_EQ(general.RegistryServer(), QString());
    EXPECT_TRUE(login(&general, user(), scrambled()));
    EXPECT_EQ(com::getProperty(&general, QStringLiteral("RegistryServer")).toString(),
              QStringLiteral("Contabilidade"));
}

// Both the branch settings and the property are set before Login, so only the property decides
// which branch is read.
TEST_P(LoginTest, ReadsTheBranchItIsGiven) {
    writeSettings(QStringLiteral("ZUR"), db->program);
    com::setProperty(&general, QStringLiteral("RegistryServer"), QStringLiteral("ZUR"));
    // Spoil the default branch: only "ZUR" may be read.
    ASSERT_TRUE(sm::DefinirValorString(sm::SettingsKey(QString()), "dtInitialCatalog", "nenhuma"));
    EXPECT_TRUE(login(&general, user(), scrambled()));
    EXPECT_EQ(general.RegistryServer(), QStringLiteral("ZUR"));
}

// Each pass leaves out one of the five values and expects a quiet refusal.
TEST_P(LoginTest, AnyMissingValueGivesFalseWithoutReport) {
    for (const QString& name : kValueNames) {
        SCOPED_TRACE(name.toStdString());
        // Removed on every pass so the value left out is absent for that pass.
        QFile::remove(paths::commonDataFolder() + QStringLiteral("/Tovel Software/RegShadow.db"));
        writeSettings(QStringLiteral("Contabilidade"), db->program, name);
        EXPECT_FALSE(login(&general, user(), scrambled()));
        EXPECT_FALSE(sm::Module().LoggedIn);
        EXPECT_FALSE(sm::Module().SqlServer.isOpen());
    }
    // On failure, prints every report that was collected.
    EXPECT_TRUE(reportlog::reports().isEmpty()) << reportlog::reports().join('\n').toStdString();
}

// The program account's password is wrong, so the connection cannot open, but the person's
// credentials were right.
TEST_P(LoginTest, WrongProgramPasswordStillLogsInWithAClosedConnection) {
    ado::ConnectionValues spoilt = db->program;
    spoilt.password = QStringLiteral("errada");
    writeSettings(QStringLiteral("Contabilidade"), spoilt);
    EXPECT_TRUE(login(&general, user(), scrambled()));
    EXPECT_TRUE(sm::Module().LoggedIn);
    EXPECT_FALSE(sm::Module().SqlServer.isOpen());
    EXPECT_TRUE(general.Show());
    EXPECT_TRUE(reportlog::reports().isEmpty());

    // With the connection closed, the next Login runs again and keeps the new user.
    writeSettings(QStringLiteral("Contabilidade"), db->program);
    // A wrong password is refused, and the earlier session user is kept.
    EXPECT_FALSE(login(&general, db->program.user, sm::EncriptSerial(QStringLiteral("errada"))));
    EXPECT_EQ(sm::Module().SessionUser, user());
    // Any account with the right password logs in, and it replaces the session user.
    EXPECT_TRUE(login(&general, db->program.user, sm::EncriptSerial(db->program.password)));
    EXPECT_EQ(sm::Module().SessionUser, db->program.user);
    EXPECT_TRUE(sm::Module().SqlServer.isOpen());
}

// Each setting points at a place that does not exist.
TEST_P(LoginTest, UnknownDatabaseOrServerGivesFalse) {
    ado::ConnectionValues elsewhere = db->program;
    elsewhere.initialCatalog = QStringLiteral("contab_nao_existe");
    writeSettings(QStringLiteral("Contabilidade"), elsewhere);
    EXPECT_FALSE(login(&general, user(), scrambled()));
    // Only the server engine is given the unreachable address as well.
    if (GetParam() == testdb::Engine::Server) {
        elsewhere = db->program;
        elsewhere.dataSource = QStringLiteral("127.0.0.1:1");  // nothing listens there
        writeSettings(QStringLiteral("Contabilidade"), elsewhere);
        EXPECT_FALSE(login(&general, user(), scrambled()));
    }
    EXPECT_FALSE(sm::Module().LoggedIn);
    EXPECT_TRUE(reportlog::reports().isEmpty());
}

// The hook throws, yet the login still succeeds. It runs once, only after the credentials are
// accepted, and before IsLoggedIn turns true.
TEST_P(LoginTest, PreparationRunsJustBeforeLoggedInAndOnlyOnSuccess) {
    int runs = 0;
    bool loggedInDuring = true;
    const auto prepare = [&] {
        ++runs;
        loggedInDuring = sm::IsLoggedIn();
        throw std::runtime_error("passed over");
    };
    // A refused password must never reach the hook.
    EXPECT_FALSE(sm::ModuleLogin(user(), sm::EncriptSerial(QStringLiteral("errada")), prepare));
    EXPECT_EQ(runs, 0);
    EXPECT_TRUE(sm::ModuleLogin(user(), scrambled(), prepare));
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(loggedInDuring);
    EXPECT_TRUE(sm::IsLoggedIn());
}

// On the embedded engine one login checks each password once: the logins of other
// libraries after it (each with its own copy of the database layer) take the verified
// result; any other password is still refused by every way in; and once the session
// ends every password is checked in full again.
TEST_P(LoginTest, OneLoginChecksEachPasswordOnceAndNoOtherPasswordPasses) {
    // The count of password checks belongs to the embedded engine only.
    if (GetParam() != testdb::Engine::Embedded) GTEST_SKIP() << "the server checks its own logins";
    // A class table line maps the name LoginTestC.General to library C, with a dash in the middle
    // field, so that library can be created by name.
    const QString table = testenv::root() + QStringLiteral("/login-classes-c.txt");
    QFile f(table);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Text));
    f.write(QByteArray("LoginTestC.General\t-\t") + LOGIN_LIBRARY_C + "\n");
    f.close();
    com::addClassTable(table);
    com::Object c = com::createObject(QStringLiteral("LoginTestC.General"));
    ASSERT_TRUE(c);
    // Library C has its own session, which starts logged out.
    ASSERT_FALSE(com::getProperty(c.get(), QStringLiteral("LoggedIn")).toBool());

    // Clears the cached verified logins so the count starts from fresh checks.
    ado::EmbeddedServer::forgetVerifiedLogins();
    const int before = ado::EmbeddedServer::passwordChecks();
    const auto checksSince = [&before] { return ado::EmbeddedServer::passwordChecks() - before; };
    ASSERT_TRUE(login(&general, user(), scrambled()));
    EXPECT_EQ(checksSince(), 2);  // the user's own login and the program's account
    // Library C's Login reuses the verified result, adding no checks.
    ASSERT_TRUE(login(c.get(), user(), scrambled()));
    EXPECT_TRUE(com::getProperty(c.get(), QStringLiteral("Connected")).toBool());
    // The session is reset and the user logs in again, then a plain connection opens with the
    // user's values. The count staying at 2 shows none of these checked again.
    resetModule();
    ASSERT_TRUE(login(&general, user(), scrambled()));
    {
        ado::Connection again;
        again.open(db->user);
    }
    EXPECT_EQ(checksSince(), 2);

    // A password that differs from the right one only by a trailing character.
    const QString wrong = db->user.password + QStringLiteral("x");
    ado::ConnectionValues wrongUser = db->user;
    wrongUser.password = wrong;
    ado::ConnectionValues wrongProgram = db->program;
    wrongProgram.password = wrong;
    // True only when opening throws LoginRefused and leaves the connection closed; opening without
    // an error counts as not refused.
    const auto refusedOpening = [](const ado::ConnectionValues& values) {
        ado::Connection conn;
        try {
            conn.open(values);
        } catch (const err::Error& e) {
            return e.number() == err::LoginRefused && !conn.isOpen();
        }
        return false;
    };
    const struct {
        const char* way;
        std::function<bool()> refused;
    } ways[] = {
        {"a connection", [&] { return refusedOpening(wrongUser); }},
        {"the program's account", [&] { return refusedOpening(wrongProgram); }},
        {"a library's Login",
         [&] {
             // Reset first so this Login runs in full instead of returning at once.
             resetModule();
             return !login(&general, user(), sm::EncriptSerial(wrong)) && !sm::IsLoggedIn();
         }},
        {"the right password checked ahead, a wrong one opened",
         [&] {
             // The right password is checked ahead, which must not let a wrong one through under
             // the same name.
             ado::LoginCheckAhead ahead(db->user);
             return !ado::EmbeddedServer::checkLogin(db->user.user, wrong);
         }},
        {"the login's name in other letters",
         [&] { return !ado::EmbeddedServer::checkLogin(db->user.user.toUpper(), wrong); }},
    };
    // Each failing way is labelled in the output.
    for (const auto& w : ways) EXPECT_TRUE(w.refused()) << w.way;

    // The session's end: the next check of the same password is made in full.
    const int beforeLogout = ado::EmbeddedServer::passwordChecks();
    // Forgetting verified logins stands for the session's end.
    ado::EmbeddedServer::forgetVerifiedLogins();
    EXPECT_TRUE(ado::EmbeddedServer::checkLogin(db->user.user, db->user.password));
    // Exactly one full check is expected for the same right password.
    EXPECT_EQ(ado::EmbeddedServer::passwordChecks() - beforeLogout, 1);
}

// Runs every LoginTest case once for each engine.
INSTANTIATE_ENGINES(LoginTest);

// Every library in one process keeps its own session: two libraries, each with its
// own copy of the shared modules, created through the object layer.
class LibraryStateTest : public LoginTest {
protected:
    // Registers one class table for the whole suite: General and GeneralDetails of both library A
    // and library B. An ASSERT failure here only ends this setup function.
    static void SetUpTestSuite() {
        const QString table = testenv::root() + QStringLiteral("/login-classes.txt");
        QFile f(table);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Text));
        QTextStream out(&f);
        for (const char* cls : {"General", "GeneralDetails"}) {
            out << "LoginTestA." << cls << "\t-\t" << LOGIN_LIBRARY_A << "\n";
            out << "LoginTestB." << cls << "\t-\t" << LOGIN_LIBRARY_B << "\n";
        }
        f.close();
        com::addClassTable(table);
    }
};

// Run once per engine: a library's state lasts for the process, so each engine's case
// uses its own pair of objects only to read state, and logs into library A alone.
TEST_P(LibraryStateTest, LoggingIntoOneLibraryLeavesAnotherLoggedOut) {
    com::Object a = com::createObject(QStringLiteral("LoginTestA.General"));
    com::Object aDetails = com::createObject(QStringLiteral("LoginTestA.GeneralDetails"));
    com::Object b = com::createObject(QStringLiteral("LoginTestB.General"));

    // RegistryServer is one value per library, whichever class sets it.
    writeSettings(QStringLiteral("ZUR"), db->program);
    // Set through GeneralDetails and read through General of the same library, which shows one
    // value per library.
    com::setProperty(aDetails.get(), QStringLiteral("RegistryServer"), QStringLiteral("ZUR"));
    EXPECT_EQ(com::getProperty(a.get(), QStringLiteral("RegistryServer")).toString(), QStringLiteral("ZUR"));
    EXPECT_EQ(com::getProperty(b.get(), QStringLiteral("RegistryServer")).toString(), QString());
    // Neither library B nor this program's own session sees library A's branch.
    EXPECT_EQ(sm::Module().RegistryServer, QString());

    // A library's state lasts for the process, so on the second engine's run library A may already
    // be logged in. Login then returns at once without updating SessionUser, which is why the user
    // is compared only on the first run.
    const bool first = !com::getProperty(a.get(), QStringLiteral("LoggedIn")).toBool();
    EXPECT_TRUE(login(a.get(), user(), scrambled()));
    EXPECT_TRUE(com::getProperty(aDetails.get(), QStringLiteral("LoggedIn")).toBool());
    EXPECT_TRUE(com::call(aDetails.get(), QStringLiteral("Show")).toBool());
    if (first) EXPECT_EQ(com::getProperty(aDetails.get(), QStringLiteral("SessionUser")).toString(), user());
    EXPECT_TRUE(com::getProperty(a.get(), QStringLiteral("Connected")).toBool());

    // Library B's session was never touched, so it stays logged out and unconnected.
    EXPECT_FALSE(com::getProperty(b.get(), QStringLiteral("LoggedIn")).toBool());
    EXPECT_FALSE(com::call(b.get(), QStringLiteral("Show")).toBool());
    EXPECT_FALSE(com::getProperty(b.get(), QStringLiteral("Connected")).toBool());
    EXPECT_FALSE(sm::IsLoggedIn());  // nor this program's own copy

    // Each copy's connection is its own: opening this program's leaves library A's open.
    EXPECT_TRUE(sm::ModuleLogin(user(), scrambled()));
    EXPECT_TRUE(sm::Module().SqlServer.isOpen());
    EXPECT_NO_THROW(sm::Module().SqlServer.openRecordset(QStringLiteral("SELECT 1 AS um")));
    EXPECT_TRUE(com::getProperty(a.get(), QStringLiteral("Connected")).toBool());
    // Library A's connection still answers after this program's own connection opened.
    EXPECT_TRUE(com::call(a.get(), QStringLiteral("Query")).toBool());
}

// Runs the library state case once per engine.
INSTANTIATE_ENGINES(LibraryStateTest);

}  // namespace

#include "LoginTest.moc"
