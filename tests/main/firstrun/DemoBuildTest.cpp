// The demonstration wizard: how it reads its scripts, its steps and buttons, and the
// build on the embedded engine end to end.
#include <gtest/gtest.h>

#include <QCloseEvent>
#include <QProgressBar>
#include <QTimer>

#include "main/session/frmInstallDemo.h"
#include "main/session/frmLogin.h"
#include "platform/ado/Connection.h"
#include "platform/ado/EmbeddedServer.h"
#include "tests/main/firstrun/FirstRunFixture.h"
#include "tests/support/TestDatabase.h"

namespace {
using namespace firstrun;

// Tests the demo installer at two levels. First, demo::Batches, demo::CleanLine and
// demo::ReadScriptLines are checked on their own, as pure rules on lines and bytes. Then
// DemoWizardTest writes four numbered scripts before each run and drives frmInstallDemo on the
// embedded engine: Command1 moves forward, Command3 goes back, and Command2 finishes, as the step
// checks show. The fixture's waits, messages() and ended record the requested waits, the texts
// shown and the program ends, so each test can assert on them after one click. HoldsDataTest runs
// once per engine and checks that a database locked by another connection is reported as busy, not
// as empty.
TEST(DemoScriptTest, LinesIntoBatches) {
    const struct {
        const char* what;
        QStringList lines;
        QStringList batches;
    } cases[] = {
        {"GO in any case, blanks around", {"A", "go", "B", " Go ", "C", "\tGO\t", "D"}, {"A", "B", "C", "D"}},
        {"not a GO line", {"A", "GO;", "GO 2", "-- GO", "GOTO"}, {"A\r\nGO;\r\nGO 2\r\n-- GO\r\nGOTO"}},
        {"two GO lines run nothing more", {"A", "GO", "GO", "B", "GO"}, {"A", "B"}},
        {"blank lines never join", {"", "A", "   ", "\t", "B", "", "GO"}, {"A\r\nB"}},
        {"tab and control characters become blanks", {"SELECT\t1,\x01'x'"}, {"SELECT 1, 'x'"}},
        {"the last batch runs without GO", {"A", "GO", "B", "C"}, {"A", "B\r\nC"}},
        {"nothing but GO and blanks", {"GO", "", "go"}, {}},
        {"comments alone are not sent", {"-- um", "  -- dois", "GO", "-- tres"}, {}},
        {"comments with a statement are", {"-- um", "A -- x", "GO"}, {"-- um\r\nA -- x"}},
    };
    // Traced from the cases: a line that is only GO, in any case and with blanks around it, ends a
    // batch. GO; and GO 2 stay in the text. Blank lines are dropped, lines are joined with CR LF,
    // and a batch holding only comments or nothing is not sent.
    for (const auto& c : cases) EXPECT_EQ(demo::Batches(c.lines), c.batches) << c.what;
    // Tab, 0xFE and 0xFF each become one space, which gives the two blanks before 'ç'. Accented
    // letters and '€' are kept.
    EXPECT_EQ(demo::CleanLine(QStringLiteral("a\tb") + QChar(0xFE) + QChar(0xFF) + QStringLiteral("çã€")),
              QStringLiteral("a b  çã€"));
}

// All three line endings split lines, and a final terminator adds no empty line. Bytes that are
// not valid UTF-8 are read as windows-1252, and a missing file returns false.
TEST(DemoScriptTest, LineEndsAndEncodings) {
    QTemporaryDir dir;
    const struct {
        const char* what;
        QByteArray bytes;
        QStringList lines;
    } cases[] = {
        {"CR LF", "A\r\nGO\r\nB\r\n", {"A", "GO", "B"}},
        {"lone CR", "A\rGO\rB", {"A", "GO", "B"}},
        {"lone LF", "A\nGO\nB\n", {"A", "GO", "B"}},
        {"UTF-8", "'Jo\xc3\xa3o'\n", {QStringLiteral("'João'")}},
        {"windows-1252", "'Jo\xe3o \x80'\r\n", {QStringLiteral("'João €'")}},
    };
    for (const auto& c : cases) {
        // Every case reuses the same path; Truncate discards the previous case's bytes.
        QFile f(dir.filePath(QStringLiteral("s.sql")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(c.bytes);
        f.close();
        QStringList lines;
        ASSERT_TRUE(demo::ReadScriptLines(f.fileName(), lines));
        EXPECT_EQ(lines, c.lines) << c.what;
    }
    QStringList none;
    EXPECT_FALSE(demo::ReadScriptLines(dir.filePath(QStringLiteral("missing.sql")), none));
}

// Each helper opens its own connection as the demo administrator, so checks work after the wizard
// has closed or deleted its window.
class DemoWizardTest : public FirstRunTest {
protected:
    // Scripts 1 and 2 use IF NOT EXISTS, so they also run on an existing database. Script 3 has
    // only a comment and sends no batch. Script 4 has five lines, which sets the progress bar's
    // maximum.
    void writeGoodScripts() {
        writeScript(1, "CREATE TABLE IF NOT EXISTS tbA (id INTEGER, nome TEXT)\nGO\n"
                       "CREATE TABLE IF NOT EXISTS tbUsers (user_id INTEGER, descrit TEXT, code TEXT)\n");
        writeScript(2, "CREATE VIEW IF NOT EXISTS vwA AS SELECT * FROM tbA\r\nGO\r\n");
        writeScript(3, "-- none\n");
        writeScript(4, "INSERT INTO tbA VALUES (1, 'um')\nGO\nINSERT INTO tbA VALUES (2, 'dois')\nGO\n"
                       "INSERT INTO tbA VALUES (3, 'três')\n");
    }
    // Scripts that can run again, as the project's are: the data script starts afresh and
    // writes the version row last.
    void writeReloadingScripts() {
        writeScript(1, "CREATE TABLE IF NOT EXISTS tbA (id INTEGER, nome TEXT)\nGO\n"
                       "CREATE TABLE IF NOT EXISTS tbVersao (versao INTEGER)\nGO\n");
        writeScript(2, "DROP VIEW IF EXISTS vwA\nGO\nCREATE VIEW vwA AS SELECT * FROM tbA\nGO\n");
        writeScript(3, "-- none\n");
        // The version row is inserted last, so a database without it is treated as an unfinished
        // load and loaded again.
        writeScript(4, "DELETE FROM tbA\nGO\nDELETE FROM tbVersao\nGO\n"
                       "INSERT INTO tbA VALUES (1, 'um'), (2, 'dois'), (3, 'tres')\nGO\n"
                       "INSERT INTO tbVersao VALUES (1)\nGO\n");
    }
    static ado::ConnectionValues demoDatabase() {
        return {QStringLiteral("(local)"), demo::Catalog(), QStringLiteral("False"), demo::AdminName(),
                demo::AdminPassword()};
    }
    ado::EmbeddedServer admin() const { return ado::EmbeddedServer(demo::AdminName(), demo::AdminPassword()); }
    // Returns the first column of the first row, for example 3 for a count over tbA after script
    // 4.
    long count(const QString& sql) {
        ado::ConnectionValues v;
        v.dataSource = QStringLiteral("(local)");
        v.initialCatalog = demo::Catalog();
        v.user = demo::AdminName();
        v.password = demo::AdminPassword();
        ado::Connection c;
        c.open(v);
        return c.openRecordset(sql).value(0).toLongLong();
    }
    frmInstallDemo* wizard() {
        auto* w = new frmInstallDemo;
        w->show();
        return w;
    }
};

TEST_F(DemoWizardTest, WindowAsItOpens) {
    frmInstallDemo* w = wizard();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Configurações Iniciais (versão de demonstração)"));
    // The wizard opens on step 1 with only Next enabled and the login 'sa' / 'kolp' filled in.
    EXPECT_EQ(w->currentStep(), 1);
    EXPECT_FALSE(w->previousButton()->isEnabled());
    EXPECT_TRUE(w->nextButton()->isEnabled());
    EXPECT_FALSE(w->finishButton()->isEnabled());
    EXPECT_EQ(field(w, "FXUtilizador")->text(), QStringLiteral("sa"));
    EXPECT_EQ(field(w, "FXPassword")->text(), QStringLiteral("kolp"));
    EXPECT_EQ(field(w, "FXPassword")->echoMode(), QLineEdit::Password);
    EXPECT_FALSE(w->InstallingDB);
}

TEST_F(DemoWizardTest, BuildsOnAFreshMachineAndFinishes) {
    writeGoodScripts();
    frmInstallDemo* w = wizard();
    // A single click runs from step 1 through the build to step 4 before returning.
    click(w, "Command1");

    EXPECT_EQ(w->currentStep(), 4);
    EXPECT_FALSE(w->previousButton()->isEnabled());
    EXPECT_FALSE(w->nextButton()->isEnabled());
    EXPECT_TRUE(w->finishButton()->isEnabled());
    EXPECT_FALSE(w->InstallingDB);
    // Connection test: database missing, 5 seconds and once more; then 1 second. The
    // build creates the database and waits 5 seconds before it connects.
    EXPECT_EQ(waits, (QVector<int>{5, 1, 5}));
    EXPECT_EQ(messages(), QStringList{QStringLiteral("Base de dados criada com sucesso!")});
    // Each of the four markers ends at 2 after a full build; a failure in script 2 leaves 1 on its
    // marker, as FailedBuildLeavesNoDatabaseAndTheNextRunWorks shows.
    for (int i = 1; i <= 4; ++i) EXPECT_EQ(w->markerImage(i), 2) << i;
    auto* bar = w->findChild<QProgressBar*>(QStringLiteral("ProgressBar1"));
    EXPECT_EQ(bar->value(), bar->maximum());
    EXPECT_EQ(bar->maximum(), 5);  // every line of script 4 counts

    // Script 4's three inserts are all present, and the view from script 2 sees the same three
    // rows.
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM tbA")), 3);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM vwA")), 3);
    // The roles and the read-only login, which has a password of its own.
    ado::EmbeddedServer server = admin();
    EXPECT_TRUE(server.roleExists(demo::Catalog(), QStringLiteral("nao_faz_nada")));
    EXPECT_TRUE(server.roleExists(demo::Catalog(), QStringLiteral("brevo_nothing")));
    EXPECT_TRUE(server.userExists(demo::Catalog(), QStringLiteral("datareader")));
    // datareader is refused with an empty password and accepted with demo::ReaderPassword().
    EXPECT_FALSE(ado::EmbeddedServer::checkLogin(QStringLiteral("datareader"), QString()));
    EXPECT_TRUE(ado::EmbeddedServer::checkLogin(QStringLiteral("datareader"), demo::ReaderPassword()));
    EXPECT_TRUE(setting(QStringLiteral("DemoReaderPassword")).isValid());
    // The reader password is stored, but not as plain text.
    EXPECT_NE(setting(QStringLiteral("DemoReaderPassword")).toString(), demo::ReaderPassword());

    // Only Finish writes the settings below, start.dat and the session values.
    click(w, "Command2");
    const struct {
        const char* name;
        bool upgrade;
        QString value;
    } expected[] = {
        {"dtDataSource", false, QStringLiteral("(Local)")},
        {"dtInitialCatalog", false, QStringLiteral("Seguros_brevo_Demo")},
        {"dtSecurityInfo", false, QStringLiteral("False")},
        {"dtUser", false, QStringLiteral("sa")},
        {"dtPassword", false, scrambled(QStringLiteral("kolp"))},
        {"Templates", false, QString()},
        {"Username", true, QStringLiteral("demonstracao")},
        {"Password", true, scrambled(QStringLiteral("5814"))},
    };
    for (const auto& e : expected)
        EXPECT_EQ(setting(QLatin1String(e.name), e.upgrade).toString(), e.value) << e.name;
    // No IsDemo setting is written.
    EXPECT_FALSE(setting(QStringLiteral("IsDemo")).isValid());
    EXPECT_EQ(session::Session().dtDataSource, QStringLiteral("(Local)"));
    EXPECT_EQ(session::Session().dtInitialCatalog, setting(QStringLiteral("dtInitialCatalog")).toString());
    EXPECT_EQ(session::Session().dtPassword, QStringLiteral("kolp"));
    EXPECT_TRUE(QFile::exists(programFolder + QStringLiteral("/start.dat")));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(session::WindowLoaded(QStringLiteral("frmInstallDemo")));
    // After Finish, the login window exists and is shown.
    ASSERT_NE(session::frmLogin::Existing(), nullptr);
    EXPECT_TRUE(session::frmLogin::Existing()->isVisible());
}

TEST_F(DemoWizardTest, RefusedLoginAsksForAnother) {
    writeGoodScripts();
    // sa is created with another password, so the pre-filled 'kolp' is refused.
    ado::EmbeddedServer::createAdministrator(QStringLiteral("sa"), QStringLiteral("outra"));
    frmInstallDemo* w = wizard();
    click(w, "Command1");  // the pre-filled login is refused: step 2, no message
    EXPECT_EQ(w->currentStep(), 2);
    EXPECT_TRUE(messages().isEmpty());
    EXPECT_TRUE(w->previousButton()->isEnabled());
    EXPECT_TRUE(w->nextButton()->isEnabled());
    EXPECT_FALSE(w->finishButton()->isEnabled());

    field(w, "FXPassword")->setText(QStringLiteral("errada"));
    click(w, "Command1");
    EXPECT_EQ(w->currentStep(), 2);
    // A wrong password keeps the wizard on step 2 and shows one critical message titled with the
    // window's title.
    EXPECT_EQ(messages(), QStringList{QStringLiteral("Palavra-passe ou utilizador inválidos.")});
    EXPECT_EQ(ui::script::shown()[0].buttons, int(ui::Critical));
    EXPECT_EQ(ui::script::shown()[0].title, w->windowTitle());

    click(w, "Command3");
    EXPECT_EQ(w->currentStep(), 1);
    EXPECT_FALSE(w->previousButton()->isEnabled());
    click(w, "Command1");
    EXPECT_EQ(w->currentStep(), 2);

    ui::script::clear();
    field(w, "FXPassword")->setText(QStringLiteral("outra"));
    click(w, "Command1");
    // With the right password the build runs, and Finish stores that password scrambled.
    EXPECT_EQ(w->currentStep(), 4);
    click(w, "Command2");
    EXPECT_EQ(setting(QStringLiteral("dtPassword")).toString(), scrambled(QStringLiteral("outra")));
}

TEST_F(DemoWizardTest, ExistingDatabaseIsBuiltAgainWithoutCreating) {
    writeGoodScripts();
    demo::EnsureAdministrator();
    // The database exists before the run and holds a table that no script creates.
    admin().createDatabase(demo::Catalog());
    {
        ado::ConnectionValues v{QStringLiteral("(local)"), demo::Catalog(), QStringLiteral("False"),
                                demo::AdminName(), demo::AdminPassword()};
        ado::Connection c;
        c.open(v);
        c.execute(QStringLiteral("CREATE TABLE tbMarca (x INTEGER)"));
    }
    frmInstallDemo* w = wizard();
    click(w, "Command1");
    EXPECT_EQ(w->currentStep(), 4);
    // Only the one-second wait occurs: the database already exists, so there is no creation and no
    // five-second wait.
    EXPECT_EQ(waits, QVector<int>{1});
    // tbMarca can still be counted, so the database was built on again and not dropped and
    // recreated.
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM tbMarca")), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM tbA")), 3);
}

TEST_F(DemoWizardTest, RunAgainKeepsTheDataOfABuiltDatabase) {
    writeReloadingScripts();
    auto runWizard = [this] {
        ui::script::clear();
        auto* w = wizard();
        click(w, "Command1");
        EXPECT_EQ(w->currentStep(), 4);
        for (int i = 1; i <= 4; ++i) EXPECT_EQ(w->markerImage(i), 2) << i;
        EXPECT_EQ(messages(), QStringList{QStringLiteral("Base de dados criada com sucesso!")});
        // Each run deletes its wizard, so the next run opens a fresh one.
        delete w;
    };
    runWizard();
    ASSERT_EQ(count(QStringLiteral("SELECT count(*) FROM tbA")), 3);
    auto execute = [](const QString& sql) {
        ado::Connection c;
        c.open(demoDatabase());
        c.execute(sql);
    };
    // The user works on the database; start.dat is lost and the wizard runs again.
    execute(QStringLiteral("INSERT INTO tbA VALUES (4, 'do utilizador')"));
    writeScript(2, "DROP VIEW IF EXISTS vwA\nGO\nCREATE VIEW vwA AS SELECT * FROM tbA\nGO\n"
                   "CREATE VIEW IF NOT EXISTS vwB AS SELECT nome FROM tbA\nGO\n");
    runWizard();
    // The user's row survives because tbVersao already holds a row, so the data script is skipped
    // while scripts 1 to 3 run.
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM tbA")), 4);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM vwB")), 4);  // scripts 1 to 3 ran
    EXPECT_TRUE(admin().userExists(demo::Catalog(), QStringLiteral("datareader")));

    // A load that never finished (no version row) is loaded afresh.
    execute(QStringLiteral("DELETE FROM tbVersao"));
    runWizard();
    // Without the version row the data script runs again and its DELETEs reset tbA to its three
    // rows.
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM tbA")), 3);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM tbVersao")), 1);

    // A failed run on a database it did not create leaves the database and its data.
    writeScript(2, "SELEKT coisa\nGO\n");
    ui::script::clear();
    auto* w = wizard();
    click(w, "Command1");
    // The run fails in script 2 and returns to step 1 with one message. This database was not
    // created by this run, so it and its data remain.
    EXPECT_EQ(w->currentStep(), 1);
    EXPECT_EQ(messages().size(), 1);
    EXPECT_TRUE(admin().databaseExists(demo::Catalog()));
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM tbA")), 3);
}

// Another process holds the loaded database (a workstation in the middle of a write):
// the wizard tells the user it cannot connect and touches nothing, whatever that
// process does afterwards; in particular it never takes the database for a missing one
// of its own to drop when the build fails.
TEST_F(DemoWizardTest, ADatabaseHeldByAnotherProcessKeepsItsData) {
    writeReloadingScripts();
    {
        frmInstallDemo* w = wizard();
        click(w, "Command1");
        ASSERT_EQ(w->currentStep(), 4);
        delete w;
    }
    ado::Connection holder;
    holder.open(demoDatabase());
    // The insert commits before BEGIN EXCLUSIVE, so the later ROLLBACK ends only the lock and the
    // row stays, which the count of 4 checks.
    holder.execute(QStringLiteral("INSERT INTO tbA VALUES (4, 'do utilizador')"));
    holder.execute(QStringLiteral("BEGIN EXCLUSIVE"));
    // The other process lets go while the wizard waits; the build would then fail.
    writeScript(2, "SELEKT coisa\nGO\n");
    waits.clear();
    // Replacing demo::Wait lets the holder release its lock at the wizard's second wait.
    demo::Wait = [&](int seconds) {
        waits << seconds;
        if (waits.size() == 2) holder.execute(QStringLiteral("ROLLBACK"));
    };
    ui::script::clear();
    frmInstallDemo* w = wizard();
    click(w, "Command1");
    EXPECT_EQ(messages(), QStringList{QStringLiteral("Não foi possível ligar ao servidor de dados.")});
    EXPECT_NE(w->currentStep(), 4);
    EXPECT_TRUE(w->nextButton()->isEnabled());
    // The lock is released here if the wizard waited fewer than two times, so the checks below can
    // read.
    if (waits.size() < 2) holder.execute(QStringLiteral("ROLLBACK"));
    EXPECT_TRUE(admin().databaseExists(demo::Catalog()));
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM tbA")), 4);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM tbVersao")), 1);
}

// Whether a database holds its data is read from the data, never from a failure: a
// database held locked by another process is neither empty nor missing.
class HoldsDataTest : public testdb::EngineTest {};

// An empty database and a schema without a version row both read as not loaded; only a version row
// makes HoldsData true.
TEST_P(HoldsDataTest, OnlyAMissingVersionTableMeansNothingLoaded) {
    std::unique_ptr<testdb::TestDatabase> empty = testdb::create(GetParam(), false);
    std::unique_ptr<testdb::TestDatabase> db = testdb::create(GetParam());
    ado::Connection c;
    c.open(empty->program);
    EXPECT_FALSE(demo::HoldsData(c));
    c.open(db->program);
    EXPECT_FALSE(demo::HoldsData(c));
    c.execute(QStringLiteral("INSERT INTO tbVersao (versao) VALUES (1)"));
    EXPECT_TRUE(demo::HoldsData(c));

    c.setBusyWait({200, {}});
    ado::Connection holder;
    holder.open(db->program);
    // The embedded engine locks the whole database; the other engines lock tbVersao inside an open
    // transaction.
    if (GetParam() == testdb::Engine::Embedded) {
        holder.execute(QStringLiteral("BEGIN EXCLUSIVE"));
    } else {
        holder.execute(QStringLiteral("BEGIN"));
        holder.execute(QStringLiteral("LOCK TABLE tbVersao"));
    }
    // HoldsData must throw DatabaseBusy rather than return either answer.
    try {
        demo::HoldsData(c);
        ADD_FAILURE() << "a locked database read as loaded or empty";
    } catch (const err::Error& e) {
        EXPECT_EQ(e.number(), err::DatabaseBusy) << e.description().toStdString();
    }
    holder.execute(QStringLiteral("ROLLBACK"));
}

// The test runs once for each engine parameter that GetParam() returns.
INSTANTIATE_ENGINES(HoldsDataTest);

TEST_F(DemoWizardTest, FailedBuildLeavesNoDatabaseAndTheNextRunWorks) {
    writeGoodScripts();
    // The view batch succeeds, then SELEKT fails, so script 2 fails partway after script 1 has
    // finished.
    writeScript(2, "CREATE VIEW vwA AS SELECT * FROM tbA\nGO\nSELEKT coisa\nGO\n");
    frmInstallDemo* w = wizard();
    click(w, "Command1");
    EXPECT_EQ(w->currentStep(), 1);
    EXPECT_TRUE(w->nextButton()->isEnabled());
    EXPECT_FALSE(w->previousButton()->isEnabled());
    EXPECT_FALSE(w->finishButton()->isEnabled());
    EXPECT_FALSE(w->InstallingDB);
    ASSERT_EQ(messages().size(), 1);
    const QString m = messages()[0];
    // The message starts with fixed text and \n\r\n\r and ends with the failing batch's text.
    EXPECT_TRUE(m.startsWith(QStringLiteral("Ocorreu um erro durante o processo de instalação da base de "
                                            "dados de demonstração.\n\r\n\r")));
    EXPECT_TRUE(m.endsWith(QStringLiteral("\n\r\n\rSELEKT coisa"))) << m.toStdString();
    EXPECT_EQ(ui::script::shown()[0].buttons, int(ui::Critical));
    EXPECT_EQ(w->markerImage(1), 2);
    EXPECT_EQ(w->markerImage(2), 1);
    // This run created the database, so the failure drops it again.
    EXPECT_FALSE(admin().databaseExists(demo::Catalog()));

    ui::script::clear();
    writeGoodScripts();
    // The same window builds successfully once the scripts are good.
    click(w, "Command1");
    EXPECT_EQ(w->currentStep(), 4);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM tbA")), 3);
}

TEST_F(DemoWizardTest, MissingScriptStopsTheBuild) {
    writeGoodScripts();
    QFile::remove(programFolder + QStringLiteral("/demos/sqlite/3.sql"));
    frmInstallDemo* w = wizard();
    click(w, "Command1");
    EXPECT_EQ(w->currentStep(), 1);
    ASSERT_EQ(messages().size(), 1);
    // The message names the missing file, and no database is left behind.
    EXPECT_TRUE(messages()[0].contains(QStringLiteral("3.sql")));
    EXPECT_FALSE(admin().databaseExists(demo::Catalog()));
}

TEST_F(DemoWizardTest, ClosingDuringTheBuild) {
    writeGoodScripts();
    // No: the question is asked and the build goes on.
    {
        frmInstallDemo* w = wizard();
        ui::script::answer(ui::No);
        // The zero-delay timer fires only when the event loop runs, which happens inside the build
        // started by the click, so the close arrives during the build.
        QTimer::singleShot(0, w, [w] { w->close(); });
        click(w, "Command1");
        EXPECT_EQ(w->currentStep(), 4);
        EXPECT_TRUE(w->isVisible());
        ASSERT_GE(messages().size(), 1);
        EXPECT_EQ(messages()[0], QStringLiteral("Neste momento está em curso a construção da base de dados "
                                                "de demonstração.\n\r\n\rDeseja abortar a instalação?"));
        EXPECT_EQ(ui::script::shown()[0].buttons, ui::YesNo | ui::Question);
        // Answering No ends nothing and the wizard still reaches step 4.
        EXPECT_EQ(ended, 0);
        delete w;
    }
    // Yes: the program ends, and the database this build created is dropped.
    admin().dropDatabase(demo::Catalog());
    ui::script::clear();
    // A QPointer is used because the window may already be deleted when the test checks it.
    QPointer<frmInstallDemo> w = wizard();
    ui::script::answer(ui::Yes);
    QTimer::singleShot(0, w, [w] { w->close(); });
    click(w.data(), "Command1");
    EXPECT_EQ(ended, 1);
    EXPECT_FALSE(admin().databaseExists(demo::Catalog()));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(w.isNull() || !w->isVisible());
}

TEST_F(DemoWizardTest, ClosingOnAnyOtherStepAsksNothing) {
    frmInstallDemo* w = wizard();
    w->close();
    EXPECT_TRUE(messages().isEmpty());
    EXPECT_EQ(ended, 0);
    // Closing on step 1 asks no question, ends nothing and writes no start.dat.
    EXPECT_FALSE(QFile::exists(programFolder + QStringLiteral("/start.dat")));
}

TEST_F(DemoWizardTest, BuiltInPasswordsAreSettings) {
    demo::SetSecretSetting(QStringLiteral("DemoPassword"), QStringLiteral("k2"));
    demo::SetSecretSetting(QStringLiteral("DemoUpgradePassword"), QStringLiteral("9999"));
    // SetSecretSetting stores the value in scrambled form, yet the wizard shows 'k2' unscrambled.
    EXPECT_NE(setting(QStringLiteral("DemoPassword")).toString(), QStringLiteral("k2"));  // kept scrambled
    writeGoodScripts();
    frmInstallDemo* w = wizard();
    EXPECT_EQ(field(w, "FXPassword")->text(), QStringLiteral("k2"));
    click(w, "Command1");
    ASSERT_EQ(w->currentStep(), 4);
    // The build creates sa with the configured password.
    EXPECT_TRUE(ado::EmbeddedServer::checkLogin(QStringLiteral("sa"), QStringLiteral("k2")));
    click(w, "Command2");
    // Finish stores DemoUpgradePassword, scrambled, as the upgrade password.
    EXPECT_EQ(setting(QStringLiteral("Password"), true).toString(), scrambled(QStringLiteral("9999")));
}

}  // namespace
