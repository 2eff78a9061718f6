// The login procedure on both engines: every refusal with its message and nothing
// changed; a successful login with the session values, the settings left for the
// suite and the session's objects created and logged in in their order.
#include <sqlite3.h>

#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <chrono>
#include <thread>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QSet>

#include "Shared_Modules/modData.h"
#include "platform/ado/EmbeddedServer.h"
#include "platform/registry/Registry.h"
#include "main/session/modLoginObjects.h"
#include "tests/Shared_Modules/data/ReportLog.h"
#include "tests/main/session/SessionFixture.h"
#include "tests/support/TestDatabase.h"

namespace sessiontest {
namespace {

// Every call on a module or search object, in order: "create X", "X.RegistryServer=b",
// "X.Login(user,password)".
QStringList& calls() {
    // Shared log of every fake object's creation, RegistryServer assignment and Login call, in
    // call order; a function-local static so the factories registered once can reach it. It
    // outlives each test, so SetUp clears it before every case.
    static QStringList c;
    return c;
}
// Names whose factory answers nullptr, so a test can make a library look absent after registration
// has already happened; SetUp empties it for each case.
QSet<QString>& missingLibraries() {
    static QSet<QString> m;
    return m;
}

class FakeModule : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString RegistryServer READ registryServer WRITE setRegistryServer)
public:
    // Logging in the constructor lets the tests see the order of creation apart from the order of
    // login.
    explicit FakeModule(QString name) : name_(std::move(name)) { calls() << QStringLiteral("create ") + name_; }
    QString registryServer() const { return branch_; }
    // The branch is exposed as a Qt property, so the assignment reaches this setter through the
    // property system and is logged with the branch it received.
    void setRegistryServer(const QString& b) {
        branch_ = b;
        calls() << name_ + QStringLiteral(".RegistryServer=") + b;
    }
    // Q_INVOKABLE so it can be called by name; the entry records user and password exactly as
    // passed, which lets the tests see that the password arrives scrambled.
    Q_INVOKABLE bool Login(const QString& User, const QString& Password) {
        calls() << QStringLiteral("%1.Login(%2,%3)").arg(name_, User, Password);
        return true;
    }

private:
    QString name_;
    QString branch_;
};

// Registers each of the six names under a "Fake." prefix with its identifier string. The factory
// looks up missingLibraries() each time an object is created, not at registration, so registering
// once serves every test.
void registerFakes() {
    const QPair<const char*, const char*> classes[] = {
        {"Varnel", "{E91813F2-514C-4AC6-965F-FD2840A0C217}"},
        {"Balanco", "{D79A5FBB-6448-4D4F-A9BA-5B15C814E600}"},
        {"Lumet", "{51D7DE85-F9BE-43CC-A2E2-EE674873EEC2}"},
        {"Vazideviriv", "{1C5D204D-23DA-404B-8DE4-444D4CBDF633}"},
        {"Mapas", "{57FDC5DE-4545-475E-B2AB-86AED869B6B9}"},
        {"Search", "{0EF40DCD-A326-4089-BD73-DA59703AA12F}"}};
    // Each lambda captures its own copy of the name, so each factory creates and checks only its
    // own class.
    for (const auto& c : classes) {
        const QString name = QString::fromLatin1(c.first);
        com::registerClass(QStringLiteral("Fake.") + name, QString::fromLatin1(c.second),
                           [name]() -> QObject* {
                               if (missingLibraries().contains(name)) return nullptr;
                               return new FakeModule(name);
                           });
    }
}

// Runs every test once per engine; the parameter picks the shared test database and decides
// whether the server case runs at all.
class LoginProcedureTest : public SessionTest, public ::testing::WithParamInterface<testdb::Engine> {
public:
    void SetUp() override {
        SessionTest::SetUp();
        // Without a reachable server the server run is skipped, or failed when the environment
        // demands the server, before any fake or database state is touched.
        if (GetParam() == testdb::Engine::Server && !testenv::serverAvailable()) {
            if (testenv::serverRequired()) FAIL() << "The PostgreSQL test server is required.";
            GTEST_SKIP() << "No PostgreSQL test server (CONTAB_TEST_PG_HOST).";
        }
        // A function-local static is initialised only once per process, so the comma expression
        // registers the fakes on the first SetUp only, even though the table-driven tests call
        // SetUp again.
        static const bool once = (registerFakes(), true);
        (void)once;
        // Both lists are process-wide, so they are emptied here to keep one case's calls and
        // missing libraries out of the next.
        calls().clear();
        missingLibraries().clear();
        // The database is shared per engine, which is why its user table is rebuilt below instead
        // of relying on what an earlier test left.
        db = &testdb::shared(GetParam());
        ado::Connection c;
        c.open(db->program);
        // Leaves exactly one registered user, id 1, named as the test login, so the typed user
        // passes the registration check and a count of the table gives 1.
        c.execute(QStringLiteral("DELETE FROM tbUsers"));
        c.execute(QStringLiteral("INSERT INTO tbUsers (user_id, descrit, code) VALUES (1, ") +
                  sm::SqlField(db->user.user, sm::SqlText) + QStringLiteral(", 'A')"));
        // Writes the program account into the current branch's settings so a login with no further
        // preparation reaches the database.
        storeProgramAccount(key());
    }

    // With withCatalog false the branch gets no dtInitialCatalog, which is how the missing
    // database value refusal is produced.
    void storeProgramAccount(const QString& k, bool withCatalog = true) {
        set(QStringLiteral("dtDataSource"), db->program.dataSource, k);
        // The password is stored scrambled, the same form the tests expect the session and the
        // fakes to receive.
        if (withCatalog) set(QStringLiteral("dtInitialCatalog"), db->program.initialCatalog, k);
        set(QStringLiteral("dtSecurityInfo"), QStringLiteral("False"), k);
        set(QStringLiteral("dtUser"), db->program.user, k);
        set(QStringLiteral("dtPassword"), scrambled(db->program.password), k);
    }

    // Types user and password into the login window's two fields and returns the window so the
    // test can press its button or reach its panels.
    session::frmLogin* typeLogin(const QString& user, const QString& password) {
        session::frmLogin* w = session::frmLogin::Instance();
        w->Text1->setText(user);
        w->Text2->setText(password);
        return w;
    }

    // Nothing of a session was kept.
    void expectNothingChanged() {
        // A session that was not kept leaves no LastLogon, empty session names, no first search
        // object and no fake calls.
        EXPECT_FALSE(setting(QStringLiteral("LastLogon")).isValid());
        EXPECT_TRUE(session::Session().LoginName.isEmpty());
        EXPECT_TRUE(session::Session().SessionUser.isEmpty());
        EXPECT_FALSE(session::Session().SearchObjects[0]);
        EXPECT_TRUE(calls().isEmpty());
        // The window must survive a refusal, and its password field is expected to be cleared.
        ASSERT_TRUE(session::frmLogin::Existing());
        EXPECT_TRUE(session::frmLogin::Existing()->Text2->text().isEmpty());
    }

    testdb::TestDatabase* db = nullptr;
};

// Table of refusals, each with its own preparation, typed login and the single message expected.
TEST_P(LoginProcedureTest, RefusalsShowTheirMessageAndChangeNothing) {
    struct Case {
        const char* what;
        std::function<void(LoginProcedureTest*)> prepare;
        QString user;
        QString password;
        QString message;
    };
    const QString invalid = QStringLiteral(
        "O nome do utilizador ou a palavra passe são inválidos, tem de indicar um utilizador registado.");
    const QString access = QStringLiteral("Erro de acesso à base de dados.");
    // The first two are refused by the login check itself; the last two fail before it, on
    // reaching the database.
    const Case cases[] = {
        {"wrong password", {}, db->user.user, QStringLiteral("errada"), invalid},
        {"unknown user", {}, QStringLiteral("ninguem_aqui"), QStringLiteral("x"), invalid},
        {"unreachable server",
         [](LoginProcedureTest*) { set(QStringLiteral("dtDataSource"), QStringLiteral("127.0.0.1:1")); },
         db->user.user, db->user.password, access},
        {"missing database value",
         [](LoginProcedureTest* t) {
             // A branch whose settings lack the database: its session copy stays empty.
             session::Session().RegistryServer = QStringLiteral("Outro");
             // Settings without a catalog are written under the "Outro" key, the branch just made
             // current.
             t->storeProgramAccount(key(QStringLiteral("Outro")), false);
         },
         db->user.user, db->user.password, access},
    };
    // Each case starts from a fresh fixture: TearDown then SetUp undo the previous case, and on
    // the first pass replace the state the test framework set up.
    for (const Case& c : cases) {
        TearDown();
        SetUp();
        // An empty preparation is a default-constructed std::function, which tests false and is
        // skipped.
        if (c.prepare) c.prepare(this);
        session::frmLogin* w = typeLogin(c.user, c.password);
        // Every clock read is counted, so a count that grows during the click shows that the
        // procedure waited.
        const int readsBefore = clockReads;
        w->Command9_Click();
        // The case name is streamed with each expectation so a failure says which refusal broke.
        EXPECT_EQ(boxes(), QStringList{c.message}) << c.what;
        // Exactly one box is shown, titled Login.
        ASSERT_EQ(ui::script::shown().size(), 1);
        EXPECT_EQ(ui::script::shown()[0].title, QStringLiteral("Login"));
        EXPECT_FALSE(session::Session().SqlServer.isOpen()) << c.what;
        expectNothingChanged();
        // Every failure but a refused login is waited for, eight seconds, once.
        const bool waited = clockReads > readsBefore;
        // Only the two cases that fail on reaching the database are expected to read the clock;
        // the two refused logins must not wait.
        EXPECT_EQ(waited, std::string(c.what) == "unreachable server" ||
                              std::string(c.what) == "missing database value")
            << c.what;
    }
}

// A database the server does not have is told at once, by its name, with no second try:
// no wait brings it (the second try stays for a server that could not be reached).
TEST_P(LoginProcedureTest, ADatabaseThatIsNotThereIsToldAtOnce) {
    set(QStringLiteral("dtInitialCatalog"), QStringLiteral("ainda_nao_existe"));
    // Same setup as the refusals, but the catalog names a database the server does not have.
    session::frmLogin* w = typeLogin(db->user.user, db->user.password);
    const int readsBefore = clockReads;
    w->Command9_Click();
    EXPECT_EQ(boxes(), QStringList{QString::fromUtf8("A base de dados «ainda_nao_existe» não existe no servidor.")});
    ASSERT_EQ(ui::script::shown().size(), 1);
    EXPECT_EQ(ui::script::shown()[0].title, QStringLiteral("Login"));
    // An unchanged clock count proves the procedure did not wait before reporting the missing
    // database.
    EXPECT_EQ(clockReads, readsBefore);
    EXPECT_FALSE(session::Session().SqlServer.isOpen());
    EXPECT_TRUE(session::Session().LoginName.isEmpty());
    EXPECT_FALSE(setting(QStringLiteral("LastLogon")).isValid());
    EXPECT_TRUE(calls().isEmpty());
    ASSERT_TRUE(session::frmLogin::Existing());
}

// A profile is chosen whose server cannot be reached at first; during the wait the test makes the
// server answer but makes the profile file unreadable, so the second reading of the profile fails.
TEST_P(LoginProcedureTest, AProfileThatCannotBeReadAtItsSecondReadingEndsTheLoginWithAReport) {
    set(QStringLiteral("dtDataSource"), QStringLiteral("127.0.0.1:1"));
    // The profile's file name without extension, "Sede", is the name later picked in the server
    // list.
    const QString rom = programFolder + QStringLiteral("/Sede.rom");
    ASSERT_TRUE(files::writeAnsiLines(
        rom, {QStringLiteral("dtDataSource=127.0.0.1:1"),
              QStringLiteral("dtInitialCatalog=") + db->program.initialCatalog, QStringLiteral("dtSecurityInfo=False"),
              QStringLiteral("dtUser=") + db->program.user,
              QStringLiteral("dtPassword=") + scrambled(db->program.password)}));
    // During the first try's wait the profile becomes unreadable (a folder of that name).
    int reads = 0;
    // Only the steps of 500 ms matter; the starting time is arbitrary.
    QDateTime now(QDate(2024, 3, 1), QTime(9, 0));
    // The replacement clock is what the procedure reads while it waits; the first read changes the
    // world and every read moves time on by 500 ms, so the wait ends without real sleeping.
    session::SetClock([&] {
        if (reads++ == 0) {
            // The server answers by the second try.
            session::Session().dtDataSource = db->program.dataSource;
            // Replacing the file with a folder of the same path leaves the name in place but stops
            // it from being read as lines.
            QFile::remove(rom);
            QDir().mkpath(rom);
        }
        now = now.addMSecs(500);
        return now;
    });
    reportlog::clear();
    session::frmLogin* w = typeLogin(db->user.user, db->user.password);
    // Filling the server list and choosing "Sede" switches the login to profile mode, in which the
    // profile is read.
    w->FillServidores();
    w->FXServidor->setCurrentText(QStringLiteral("Sede"));
    w->Command9_Click();
    // At least one clock read shows the wait happened, so the profile really was read a second
    // time.
    ASSERT_GT(reads, 0);
    // Ended through the error report, on the progress panel; no session.
    const QStringList reports = reportlog::reports();
    // The joined reports are printed on failure, so any unexpected extra report can be seen.
    ASSERT_EQ(reports.size(), 1) << reports.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(reports[0].startsWith(QStringLiteral("Brevo Software|Menu|frmLogin|Command9_Click|")));
    ASSERT_TRUE(session::frmLogin::Existing());
    // The progress panel is still showing, the window was not unloaded and the main window never
    // opened.
    EXPECT_TRUE(w->Frame1->isVisibleTo(w));
    EXPECT_TRUE(session::Session().SessionUser.isEmpty());
    EXPECT_FALSE(session::WindowLoaded(QStringLiteral("Menu")));
    // The procedure stopped before it created any object.
    EXPECT_TRUE(calls().isEmpty());  // no object created
}

// A successful login on a store that has no Templates value must write one pointing at the program
// folder.
TEST_P(LoginProcedureTest, TemplatesMissingOrEmptyBecomeTheProgramFoldersTemplates) {
    // A store without Templates, as every first-run wizard leaves it.
    EXPECT_FALSE(setting(QStringLiteral("Templates")).isValid());
    session::frmLogin* w = typeLogin(db->user.user, db->user.password);
    w->Command9_Click();
    // The window unloads after a successful login, so its absence shows the login completed before
    // Templates is checked.
    ASSERT_FALSE(session::frmLogin::Existing());
    EXPECT_EQ(setting(QStringLiteral("Templates")).toString(), programFolder + QStringLiteral("/Templates"));
}

// The credentials are valid but the user table is empty, so only the registration check can
// refuse.
TEST_P(LoginProcedureTest, UserAbsentFromTbUsersIsRefusedWithTheConnectionOpen) {
    ado::Connection c;
    c.open(db->program);
    c.execute(QStringLiteral("DELETE FROM tbUsers"));
    session::frmLogin* w = typeLogin(db->user.user, db->user.password);
    w->Command9_Click();
    EXPECT_EQ(boxes(), QStringList{QStringLiteral("O nome do utilizador não está registado no sistema.")});
    // Unlike the other refusals, the session connection is still open after this one.
    EXPECT_TRUE(session::Session().SqlServer.isOpen());
    expectNothingChanged();
}

// The program account's stored password is wrong while the typed one is right.
TEST_P(LoginProcedureTest, ProgramAccountThatCannotConnectKeepsThePassword) {
    set(QStringLiteral("dtPassword"), scrambled(QStringLiteral("errada")));
    session::frmLogin* w = typeLogin(db->user.user, db->user.password);
    w->Command9_Click();
    EXPECT_EQ(boxes(), QStringList{QStringLiteral("Erro nas definições de acesso à base de dados.")});
    // The typed password stays in its field, unlike a refused login, which clears it.
    EXPECT_EQ(w->Text2->text(), db->user.password);
    EXPECT_FALSE(session::Session().SqlServer.isOpen());
}

// A separate fresh database without tbUsers makes the user check itself fail, not merely find no
// row.
TEST_P(LoginProcedureTest, FailingUserCheckRefusesToo) {
    auto fresh = testdb::create(GetParam());
    ado::Connection c;
    c.open(fresh->program);
    c.execute(QStringLiteral("DROP TABLE tbUsers"));
    // The setup connection is closed before the login so it does not hold the fresh database.
    c.close();
    set(QStringLiteral("dtInitialCatalog"), fresh->program.initialCatalog);
    set(QStringLiteral("dtUser"), fresh->program.user);
    set(QStringLiteral("dtPassword"), scrambled(fresh->program.password));
    session::frmLogin* w = typeLogin(fresh->user.user, fresh->user.password);
    w->Command9_Click();
    EXPECT_EQ(boxes(), QStringList{QStringLiteral("Erro de acesso à base de dados.")});
    expectNothingChanged();
    // The shared session connection is closed at the end so the session is not left connected to
    // the fresh database.
    session::Session().SqlServer.close();
}

// Another process holds the database at login (the embedded database locked whole, the
// server's tbUsers locked): the login's checks give up within a few seconds with the
// access error, the window's events running while they wait; the session's statements
// afterwards keep the usual, long wait.
TEST_P(LoginProcedureTest, ALockedDatabaseRefusesTheLoginWithinTheChecksWait) {
    // Each engine is locked its own way: the embedded file whole, or only tbUsers on the server
    // inside an open transaction.
    const bool embedded = GetParam() == testdb::Engine::Embedded;
    ado::Connection holder;
    holder.open(db->program);
    if (embedded) {
        holder.execute(QStringLiteral("BEGIN EXCLUSIVE"));
    } else {
        holder.execute(QStringLiteral("BEGIN"));
        holder.execute(QStringLiteral("LOCK TABLE tbUsers"));
    }
    // A 50 ms timer counts ticks; ticks that pile up during the click show the event loop kept
    // running while the login waited.
    int ticks = 0;
    QTimer ticker;
    ticker.setInterval(50);
    QObject::connect(&ticker, &QTimer::timeout, [&ticks] { ++ticks; });
    ticker.start();
    session::frmLogin* w = typeLogin(db->user.user, db->user.password);
    QElapsedTimer took;
    took.start();
    w->Command9_Click();
    // Elapsed time is measured around the click only, before the lock is released.
    const qint64 elapsed = took.elapsed();
    ticker.stop();
    // Rolling back releases the lock so the second login below can succeed.
    holder.execute(QStringLiteral("ROLLBACK"));
    EXPECT_EQ(boxes(), QStringList{QStringLiteral("Erro de acesso à base de dados.")});
    expectNothingChanged();
    // Under ten seconds means the shorter check wait gave up, not the statements' usual wait.
    EXPECT_LT(elapsed, 10000);  // the statements' usual wait is 15 seconds
    // Ticks are required only on the embedded engine.
    if (embedded) EXPECT_GT(ticks, 0);

    // Messages are cleared so the second login's check sees only its own.
    ui::script::clear();
    w = typeLogin(db->user.user, db->user.password);
    w->Command9_Click();
    ASSERT_TRUE(boxes().isEmpty()) << boxes().join(QLatin1Char('\n')).toStdString();
    ado::Connection& shared = session::Session().SqlServer;
    // The second login kept the shared connection open, and the tests below run on it.
    ASSERT_TRUE(shared.isOpen());
    if (!embedded) {
        // On the server, a lock_timeout of 0 means no limit, so the short check timeout was not
        // left on the session connection.
        EXPECT_EQ(shared.openRecordset(QStringLiteral("SHOW lock_timeout")).value(0).toString(), "0");
        return;
    }
    // A statement waits past the login's few seconds for a lock let go later.
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(ado::EmbeddedServer::databaseFile(db->program.initialCatalog)).constData(),
                           &other), SQLITE_OK);
    // The exclusive lock is taken before the query, so the query must wait for it.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    // The lock is released one second later than the login's check wait, so a query that still
    // used the check wait would time out first.
    std::thread release([other] {
        std::this_thread::sleep_for(std::chrono::milliseconds(ado::CheckWaitMilliseconds + 1000));
        sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    });
    long count = -1;
    // An error is recorded as a failure and not rethrown, so the thread is still joined and the
    // handle closed.
    try {
        count = shared.openRecordset(QStringLiteral("SELECT count(*) FROM tbUsers")).value(0).toLongLong();
    } catch (const err::Error& e) {
        ADD_FAILURE() << e.description().toStdString();
    }
    release.join();
    sqlite3_close(other);
    // One row is expected because SetUp left exactly one user.
    EXPECT_EQ(count, 1);
}

// Branch "ZUR" gets its own program account, and the login is traced through creation, branch
// assignment and login of every object, the progress bar and the settings left for the suite.
TEST_P(LoginProcedureTest, SuccessfulLoginKeepsTheSessionAndLogsTheObjectsInInOrder) {
    session::Session().RegistryServer = QStringLiteral("ZUR");
    storeProgramAccount(key(QStringLiteral("ZUR")));
    // An empty Templates in the registry (the shadow file cannot hold an empty text).
    ASSERT_TRUE(reg::createKey(reg::HKEY_LOCAL_MACHINE, QStringLiteral("SOFTWARE\\Quendra\\ZUR")));
    // The key is written directly in the registry because, as the existing note says, the shadow
    // store cannot hold an empty text.
    reg::Handle k = 0;
    ASSERT_EQ(reg::openKey(reg::HKEY_LOCAL_MACHINE, QStringLiteral("SOFTWARE\\Quendra\\ZUR"),
                           reg::Access::Write, k), reg::Success);
    reg::setString(k, QStringLiteral("Templates"), QString());
    reg::closeKey(k);
    session::frmLogin* w = typeLogin(db->user.user, db->user.password);
    // The bar is held in a QPointer because a successful login unloads the window that owns it.
    QPointer<QProgressBar> bar = w->ProgressBar1;
    int lastValue = 0;
    // The lambda keeps only the latest progress value.
    QObject::connect(bar, &QProgressBar::valueChanged, [&lastValue](int v) { lastValue = v; });
    w->Command9_Click();

    const QString pw = scrambled(db->user.password);
    const QString u = db->user.user;
    // All nine objects are created before any logs in; Search objects receive Login with no
    // RegistryServer, each module gets its branch just before its own Login, and the password they
    // receive is the scrambled one.
    const QStringList expected{
        "create Search", "create Varnel", "create Balanco", "create Lumet", "create Search",
        "create Search", "create Vazideviriv", "create Mapas", "create Search",
        QStringLiteral("Search.Login(%1,%2)").arg(u, pw),
        "Varnel.RegistryServer=ZUR", QStringLiteral("Varnel.Login(%1,%2)").arg(u, pw),
        "Balanco.RegistryServer=ZUR", QStringLiteral("Balanco.Login(%1,%2)").arg(u, pw),
        "Lumet.RegistryServer=ZUR", QStringLiteral("Lumet.Login(%1,%2)").arg(u, pw),
        QStringLiteral("Search.Login(%1,%2)").arg(u, pw), QStringLiteral("Search.Login(%1,%2)").arg(u, pw),
        "Vazideviriv.RegistryServer=ZUR", QStringLiteral("Vazideviriv.Login(%1,%2)").arg(u, pw),
        "Mapas.RegistryServer=ZUR", QStringLiteral("Mapas.Login(%1,%2)").arg(u, pw),
        QStringLiteral("Search.Login(%1,%2)").arg(u, pw)};
    // Only the first calls are compared, so calls made after this sequence do not affect the test.
    EXPECT_EQ(calls().mid(0, expected.size()), expected);
    // The last progress value reported is expected to be 12.
    EXPECT_EQ(lastValue, 12);

    // Session values taken after the login: user names, scrambled password and the open
    // connection.
    const session::SessionValues& s = session::Session();
    EXPECT_EQ(s.LoginName, u);
    EXPECT_EQ(s.SessionUser, u);
    EXPECT_EQ(s.SessionPassword, pw);  // scrambled, as every other holder keeps it
    EXPECT_TRUE(s.SqlServer.isOpen());
    const QString zur = key(QStringLiteral("ZUR"));
    // LastLogon and the other settings are read under the "ZUR" key, not the default branch.
    EXPECT_EQ(setting(QStringLiteral("LastLogon"), zur).toString(), u);
    EXPECT_TRUE(setting(QStringLiteral("dtFriendlyName"), zur).toString().isEmpty());
    EXPECT_EQ(setting(QStringLiteral("Templates"), zur).toString(), programFolder + QStringLiteral("/Templates"));
    EXPECT_FALSE(session::frmLogin::Existing());  // unloaded once the main window is up

    // The suite's components find the program's settings through references.
    const QString shared = key(QStringLiteral("Shared"));
    // Each of the three sub keys must name the current branch as its DataServer.
    for (const char* sub : {"\\OUT", "\\CLB", "\\ucPelvin"})
        EXPECT_EQ(setting(QStringLiteral("DataServer"), shared + QString::fromLatin1(sub)).toString(),
                  QStringLiteral("ZUR"));
    EXPECT_EQ(setting(QStringLiteral("DataServer"), shared + QStringLiteral("\\PEQ")).toString(),
              QStringLiteral("ZUR"));
    // References, which the store follows where the registry holds them.
    EXPECT_EQ(setting(QStringLiteral("dtPassword"), shared + QStringLiteral("\\PEQ\\COM01")).toString(),
              QStringLiteral("SREF=") + zur);
}

// On the embedded engine a login checks each password once, the program's account on
// a thread of its own while the typed login is checked: a login of the user's own checks
// two passwords, the program's account typed as the login one.
TEST_P(LoginProcedureTest, EachPasswordIsCheckedOncePerLogin) {
    // Only the embedded engine counts its password checks.
    if (GetParam() != testdb::Engine::Embedded) GTEST_SKIP() << "the server checks its own logins";
    const struct {
        const char* who;
        ado::ConnectionValues login;
        int checks;
    } cases[] = {
        {"the user's own login", db->user, 2},
        {"the program's account", db->program, 1},
    };
    // Each case gets a fresh fixture and its own expected number of checks.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.who);
        TearDown();
        SetUp();
        ado::Connection conn;
        conn.open(db->program);
        // The program account is also registered, as user 2, so it can be typed as a login.
        conn.execute(QStringLiteral("INSERT INTO tbUsers (user_id, descrit, code) VALUES (2, ") +
                     sm::SqlField(db->program.user, sm::SqlText) + QStringLiteral(", 'B')"));
        conn.close();
        // Verified logins are forgotten so that every check in this login is counted, none skipped
        // as already known.
        ado::EmbeddedServer::forgetVerifiedLogins();
        const int before = ado::EmbeddedServer::passwordChecks();
        typeLogin(c.login.user, c.login.password)->Command9_Click();
        EXPECT_TRUE(boxes().isEmpty());
        EXPECT_FALSE(session::frmLogin::Existing());
        EXPECT_EQ(session::Session().LoginName, c.login.user);
        // Two checks when the user and the program account differ; one when they are the same
        // login, since each password is checked once.
        EXPECT_EQ(ado::EmbeddedServer::passwordChecks() - before, c.checks);
    }
}

// A library missing in default mode drops its object while the login still completes.
TEST_P(LoginProcedureTest, MissingModuleLibraryIsLeftOutInDefaultMode) {
    missingLibraries() << QStringLiteral("Balanco");
    session::frmLogin* w = typeLogin(db->user.user, db->user.password);
    w->Command9_Click();
    // No call at all mentions the missing class, not even its creation.
    EXPECT_FALSE(calls().join(QLatin1Char(' ')).contains(QStringLiteral("Balanco")));
    // SetUp left no branch name, so the modules receive "Contabilidade".
    EXPECT_TRUE(calls().contains(QStringLiteral("Mapas.RegistryServer=Contabilidade")));
    EXPECT_FALSE(session::frmLogin::Existing());
    // The empty branch: references to "Contabilidade", the fixed "ZUR" elsewhere.
    const QString shared = key(QStringLiteral("Shared"));
    // The empty branch still leaves the suite's references: "ZUR" under OUT, a reference to the
    // default key under PEQ\OUT01, and "Contabilidade" as PEQ's DataServer.
    EXPECT_EQ(setting(QStringLiteral("DataServer"), shared + QStringLiteral("\\OUT")).toString(), QStringLiteral("ZUR"));
    EXPECT_EQ(setting(QStringLiteral("dtUser"), shared + QStringLiteral("\\PEQ\\OUT01")).toString(),
              QStringLiteral("SREF=") + key());
    EXPECT_EQ(setting(QStringLiteral("DataServer"), shared + QStringLiteral("\\PEQ")).toString(),
              QStringLiteral("Contabilidade"));
}

// The store's data source is unreachable while the profile holds the right account, so only
// reading the profile can make the login succeed.
TEST_P(LoginProcedureTest, ProfileModeTakesTheProfileAndMakesItCurrent) {
    // The store points nowhere; the profile holds the right account.
    set(QStringLiteral("dtDataSource"), QStringLiteral("127.0.0.1:1"));
    ASSERT_TRUE(files::writeAnsiLines(
        programFolder + QStringLiteral("/Sede.rom"),
        {QStringLiteral("dtDataSource=") + db->program.dataSource,
         QStringLiteral("dtInitialCatalog=") + db->program.initialCatalog, QStringLiteral("dtSecurityInfo=False"),
         QStringLiteral("dtUser=") + db->program.user, QStringLiteral("dtPassword=") + scrambled(db->program.password),
         QStringLiteral("dtFriendlyName=Sede"), QStringLiteral("Templates=/modelos")}));
    // Choosing the profile named like the file switches the login to profile mode.
    session::frmLogin* w = typeLogin(db->user.user, db->user.password);
    w->FillServidores();
    w->FXServidor->setCurrentText(QStringLiteral("Sede"));
    w->Command9_Click();
    EXPECT_TRUE(boxes().isEmpty());
    // The profile's values, its friendly name and Templates included, are copied into the current
    // settings.
    EXPECT_EQ(setting(QStringLiteral("dtDataSource")).toString(), db->program.dataSource);
    EXPECT_EQ(setting(QStringLiteral("dtFriendlyName")).toString(), QStringLiteral("Sede"));
    EXPECT_EQ(setting(QStringLiteral("Templates")).toString(), QStringLiteral("/modelos"));
    QStringList startDat;
    // start.dat is rewritten with the profile's data source on its first line.
    ASSERT_TRUE(files::readAnsiLines(programFolder + QStringLiteral("/start.dat"), startDat));
    EXPECT_EQ(startDat.value(0), db->program.dataSource);
    EXPECT_FALSE(session::frmLogin::Existing());
}

// A profile holding no account, together with a missing library, stops the login on the progress
// panel.
TEST_P(LoginProcedureTest, ProfileModeWithAMissingLibraryStopsOnTheProgressPanel) {
    missingLibraries() << QStringLiteral("Varnel");
    // The session copies of the connection settings are loaded as start-up would load them before
    // the window is used.
    session::ReadConnectionCopies(true);  // as start-up left them
    // The profile's single unrelated line gives no account, but the file makes "Vazio" a choosable
    // profile.
    ASSERT_TRUE(files::writeAnsiLines(programFolder + QStringLiteral("/Vazio.rom"), {QStringLiteral("x=1")}));
    session::frmLogin* w = typeLogin(db->user.user, db->user.password);
    w->FillServidores();
    w->FXServidor->setCurrentText(QStringLiteral("Vazio"));
    w->Command9_Click();
    ASSERT_TRUE(session::frmLogin::Existing());
    EXPECT_TRUE(w->Frame1->isVisibleTo(w));
    // The panel replaces the button, and the window stays with no session.
    EXPECT_FALSE(w->Command9->isVisibleTo(w));
    EXPECT_TRUE(session::Session().SessionUser.isEmpty());
    // The friendly name was still written, so the profile was taken before the stop.
    EXPECT_EQ(setting(QStringLiteral("dtFriendlyName")).toString(), QStringLiteral("Vazio"));
}

// MakeLogin waits on the shown window; the zero-delay click is queued and runs only once that wait
// processes events.
TEST_P(LoginProcedureTest, CredentialsOnlyModeHandsTheLoginBackAndKeepsNothing) {
    session::frmLogin* w = typeLogin(db->user.user, db->user.password);
    w->show();
    QTimer::singleShot(0, w, [w] { w->Command9_Click(); });
    session::General g;
    QString user, password;
    // The typed login comes back with the password scrambled, and no session, setting, object or
    // connection is left behind.
    EXPECT_TRUE(g.MakeLogin(user, password));
    EXPECT_EQ(user, db->user.user);
    EXPECT_EQ(password, scrambled(db->user.password));
    EXPECT_FALSE(session::frmLogin::Existing());
    EXPECT_FALSE(setting(QStringLiteral("LastLogon")).isValid());
    EXPECT_TRUE(calls().isEmpty());
    EXPECT_FALSE(session::Session().SqlServer.isOpen());
}

TEST_P(LoginProcedureTest, OutsideHostLoginIsTheTwinOfTheModuleLogin) {
    session::General g;
    // The outside login takes a scrambled password; a wrong one leaves LoggedIn false.
    EXPECT_FALSE(g.Login(db->user.user, scrambled(QStringLiteral("errada"))));
    EXPECT_FALSE(session::Session().LoggedIn);
    // While not logged in, ShowEncerramento opens no window.
    g.ShowEncerramento();  // not logged in: nothing
    EXPECT_TRUE(session::LoadedWindows().isEmpty());

    EXPECT_TRUE(g.Login(db->user.user, scrambled(db->user.password)));
    EXPECT_TRUE(session::Session().LoggedIn);
    EXPECT_EQ(session::Session().SessionPassword, scrambled(db->user.password));
    EXPECT_TRUE(session::Session().SqlServer.isOpen());
    // Once logged in, any later credentials answer true without replacing the session user.
    EXPECT_TRUE(g.Login(QStringLiteral("qualquer"), QStringLiteral("coisa")));  // already in
    EXPECT_EQ(session::Session().SessionUser, db->user.user);
    // The server's date is read through the open session connection.
    EXPECT_TRUE(session::GetServerDate().date().year() > 2000);
}

// A window login opens the connection but leaves LoggedIn false; only General.Login sets it.
TEST_P(LoginProcedureTest, WindowLoginLeavesTheHostLoginToTheClass) {
    session::frmLogin* w = typeLogin(db->user.user, db->user.password);
    w->Command9_Click();
    ASSERT_FALSE(session::frmLogin::Existing());
    ASSERT_TRUE(session::Session().SqlServer.isOpen());
    EXPECT_FALSE(session::Session().LoggedIn);
    session::General g;
    ui::script::clear();
    g.ShowEncerramento();  // only General.Login opens the year-end windows
    EXPECT_TRUE(boxes().isEmpty());
    EXPECT_FALSE(session::WindowLoaded(QStringLiteral("frmEncerramento")));

    // The given login is tested, not taken for granted.
    EXPECT_FALSE(g.Login(db->user.user, scrambled(QStringLiteral("errada"))));
    EXPECT_TRUE(g.Login(db->user.user, scrambled(db->user.password)));
    EXPECT_TRUE(session::Session().SqlServer.isOpen());
    EXPECT_TRUE(session::Session().LoggedIn);
    // After General.Login the year-end window opens without showing a message.
    g.ShowEncerramento();
    EXPECT_TRUE(session::WindowLoaded(QStringLiteral("frmEncerramento")));
    EXPECT_TRUE(boxes().isEmpty());
}

// The first click is refused for an unregistered user; after the row returns and the fields
// reopen, a second click logs in.
TEST_P(LoginProcedureTest, NotRegisteredThenRegisteredLogsInAtTheSecondOk) {
    ado::Connection c;
    c.open(db->program);
    c.execute(QStringLiteral("DELETE FROM tbUsers"));
    session::frmLogin* w = typeLogin(db->user.user, db->user.password);
    w->Command9_Click();
    // This message is the only one expected for the whole test.
    EXPECT_EQ(boxes(), QStringList{QStringLiteral("O nome do utilizador não está registado no sistema.")});
    c.execute(QStringLiteral("INSERT INTO tbUsers (user_id, descrit, code) VALUES (1, ") +
              sm::SqlField(db->user.user, sm::SqlText) + QStringLiteral(", 'A')"));
    // Moving the fixture's clock by 400 ms re-enables the button and fields after the refusal.
    clock_->advance(400);  // the fields open again
    ASSERT_TRUE(w->Command9->isEnabled());
    // The password is typed again because the refusal cleared it.
    w->Text2->setText(db->user.password);
    w->Command9_Click();
    // The only box is still the first refusal's, so the second login showed no message.
    EXPECT_EQ(boxes().size(), 1);
    EXPECT_FALSE(session::frmLogin::Existing());
    EXPECT_EQ(session::Session().LoginName, db->user.user);
}

TEST_P(LoginProcedureTest, OutsideHostLoginWithoutSettingsAnswersFalse) {
    // A branch with no stored settings gives the outside login no account to use.
    session::Session().RegistryServer = QStringLiteral("SemDefinicoes");
    session::General g;
    EXPECT_FALSE(g.Login(db->user.user, scrambled(db->user.password)));
    EXPECT_FALSE(session::Session().LoggedIn);
}

// With no version row, the upgrade notification shows an Upgrades message and the program goes on;
// with one, every window is unloaded and the program ends itself.
TEST_P(LoginProcedureTest, UpgradeClickNeedsTheDatabaseVersion) {
    session::ReadConnectionCopies(true);
    ado::Connection c;
    c.open(db->program);
    c.execute(QStringLiteral("DELETE FROM tbVersao"));
    session::General g;
    // A name differing only in case is ignored and shows nothing.
    g.RetornoBrevoNotify(0, QStringLiteral("segurosupgrade"));  // compared exactly
    EXPECT_TRUE(boxes().isEmpty());
    g.RetornoBrevoNotify(0, QStringLiteral("SegurosUpgrade"));
    ASSERT_EQ(ui::script::shown().size(), 1);
    EXPECT_EQ(ui::script::shown()[0].title, QStringLiteral("Upgrades"));
    EXPECT_EQ(selfEnded, 0);

    c.execute(QStringLiteral("INSERT INTO tbVersao (versao) VALUES (7)"));
    // A shown extra window shows that every window, not only the known ones, is unloaded.
    auto* other = new QWidget;
    other->setObjectName(QStringLiteral("frmOutra"));
    other->show();
    g.RetornoBrevoNotify(0, QStringLiteral("SegurosUpgrade"));
    EXPECT_FALSE(other->isVisible());  // every window unloaded
    EXPECT_EQ(selfEnded, 1);           // then the program ends itself
    // The inserted version row is removed again from the shared database.
    c.execute(QStringLiteral("DELETE FROM tbVersao"));
    delete other;
}

// Instantiates every test for both engines, named by engine for the test output.
INSTANTIATE_TEST_SUITE_P(Engines, LoginProcedureTest,
                         ::testing::Values(testdb::Engine::Embedded, testdb::Engine::Server),
                         testdb::engineName);

}  // namespace
}  // namespace sessiontest

#include "LoginProcedureTest.moc"
