// The project's own demonstration scripts: built by the wizard on the embedded engine
// and logged into, and built on the PostgreSQL server and logged into.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>

#include "main/session/frmInstallDemo.h"
#include "main/session/frmLogin.h"
#include "platform/ado/Connection.h"
#include "tests/main/firstrun/FirstRunFixture.h"
#include "tests/support/TestDatabase.h"

namespace {
using namespace firstrun;

class DemoEndToEndTest : public FirstRunTest {};

// The wizard reads scripts 1 to 4 from the program folder, so all four are checked after the copy;
// a failure here is a missing script, not a wizard fault.
TEST_F(DemoEndToEndTest, DemonstrationDatabaseOnTheEmbeddedEngineThenLogin) {
    copyDemoScripts(QStringLiteral("sqlite"));
    for (int i = 1; i <= 4; ++i)
        ASSERT_TRUE(QFile::exists(demo::ScriptPath(QStringLiteral("sqlite"), i))) << i;
    // Never deleted here: FirstRunTest::TearDown hides every top-level widget and deletes it
    // through deleteLater.
    auto* w = new frmInstallDemo;
    w->show();
    click(w, "Command1");
    // Step 4 means the build finished; on any other step the messages the UI script recorded are
    // printed to show why.
    ASSERT_EQ(w->currentStep(), 4) << messages().join(QLatin1Char('\n')).toStdString();
    // Command2 closes the wizard and leaves the login window visible, which logIn requires.
    click(w, "Command2");
    // Drops the build's recorded messages so they do not mix with what the login shows.
    ui::script::clear();

    // The demonstration login is the administrative login the wizard used.
    logIn(QStringLiteral("sa"), QStringLiteral("kolp"));
    // After a login the session holds the name and an open connection, the main window is shown
    // and no login window remains.
    EXPECT_EQ(session::Session().LoginName, QStringLiteral("sa"));
    EXPECT_TRUE(session::Session().SqlServer.isOpen());
    EXPECT_NE(shownWindow("frmMainContactos"), nullptr);
    EXPECT_EQ(session::frmLogin::Existing(), nullptr);
    // The login must appear exactly once in tbUsers: a missing row or a duplicate both fail.
    ado::Recordset users = session::Session().SqlServer.openRecordset(
        QStringLiteral("SELECT count(*) FROM tbUsers WHERE descrit = 'sa'"));
    EXPECT_EQ(users.value(0).toInt(), 1);
}

// The wizard runs again on the demonstration database the user has worked on (start.dat
// was lost): the user's work stays, the data is not loaded over it.
TEST_F(DemoEndToEndTest, RunAgainOnTheBuiltDatabaseKeepsTheUsersWork) {
    copyDemoScripts(QStringLiteral("sqlite"));
    // Connects straight to the demonstration catalog as its administrator, without going through
    // the login window.
    ado::ConnectionValues v{QStringLiteral("(local)"), demo::Catalog(), QStringLiteral("False"),
                            demo::AdminName(), demo::AdminPassword()};
    // EXPECT rather than ASSERT, so a failed build still reaches the delete and the second build
    // gets a new window.
    auto build = [this] {
        auto* w = new frmInstallDemo;
        w->show();
        click(w, "Command1");
        EXPECT_EQ(w->currentStep(), 4) << messages().join(QLatin1Char('\n')).toStdString();
        delete w;
    };
    build();
    const QString entries = QStringLiteral("SELECT count(*) FROM tbZUR_Vazideviriv");
    long before = 0;
    {
        ado::Connection c;
        c.open(v);
        before = c.openRecordset(entries).value(0).toLongLong();
        c.execute(QStringLiteral("UPDATE tbZUR_Contas SET descrit = 'Caixa da sede' WHERE codigo = '11'"));
        c.execute(QStringLiteral("DELETE FROM tbZUR_Vazideviriv WHERE finalizado = 0"));
    }
    // Builds again on the catalog the user changed, as if start.dat had been lost.
    build();
    ado::Connection c;
    c.open(v);
    // The renamed account survives, so the scripts did not write over existing rows.
    EXPECT_EQ(c.openRecordset(QStringLiteral("SELECT descrit FROM tbZUR_Contas WHERE codigo = '11'"))
                  .value(0).toString(),
              QStringLiteral("Caixa da sede"));
    // If 10 rows were built and 3 had finalizado = 0, 7 remain; loading the data again would bring
    // the count back to 10 or more.
    EXPECT_LT(c.openRecordset(entries).value(0).toLongLong(), before);
}

TEST_F(DemoEndToEndTest, ServerScriptsBuildADatabaseThenLogin) {
    if (!testenv::serverAvailable()) {
        // When the environment requires the server, a missing server fails the test instead of
        // skipping it.
        if (testenv::serverRequired()) FAIL() << "The PostgreSQL test server is required.";
        GTEST_SKIP() << "No PostgreSQL test server (CONTAB_TEST_PG_HOST).";
    }
    copyDemoScripts(QStringLiteral("postgres"));
    auto db = testdb::create(testdb::Engine::Server, false);
    {
        ado::Connection c;
        c.open(db->program);
        // The scripts are run directly on the new database here; the wizard is not used.
        for (int i = 1; i <= 4; ++i)
            demo::RunScriptFile(c, demo::ScriptPath(QStringLiteral("postgres"), i));
        // The administrator registers the program's login as a user of the system.
        c.execute(QStringLiteral("INSERT INTO tbUsers (user_id, descrit, code) VALUES (900, '%1', 'U01')")
                      .arg(db->program.user));
    }
    // The login window reads these settings for its current-settings entry; the password is stored
    // scrambled, as the wizard stores it.
    const QString K = settingsKey();
    sm::DefinirValorString(K, QStringLiteral("dtDataSource"), db->program.dataSource);
    sm::DefinirValorString(K, QStringLiteral("dtInitialCatalog"), db->name);
    sm::DefinirValorString(K, QStringLiteral("dtSecurityInfo"), QStringLiteral("False"));
    sm::DefinirValorString(K, QStringLiteral("dtUser"), db->program.user);
    sm::DefinirValorString(K, QStringLiteral("dtPassword"), scrambled(db->program.password));
    session::frmLogin::Instance()->show();

    logIn(db->program.user, db->program.password);
    EXPECT_EQ(session::Session().LoginName, db->program.user);
    // ASSERT, so the queries below never run on a closed connection.
    ASSERT_TRUE(session::Session().SqlServer.isOpen());
    EXPECT_NE(shownWindow("frmMainContactos"), nullptr);
    ado::Recordset accounts = session::Session().SqlServer.openRecordset(
        QStringLiteral("SELECT count(*) FROM tbZUR_Contas"));
    EXPECT_GT(accounts.value(0).toInt(), 0);
    // Closed here, before the server database goes away; TearDown closes it again.
    session::Session().SqlServer.close();
}

}  // namespace
