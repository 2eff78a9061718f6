// start.dat and the start-up: the single-instance test, the first run and the login
// window.
#include <QFile>

#include "tests/main/session/SessionFixture.h"

namespace sessiontest {
namespace {

// Start-up tests whose fixture builds the twelve lines of a complete start.dat, so each test
// starts from a known file or from none.
class StartUpTest : public SessionTest {
protected:
    // The twelve values of a complete start.dat.
    QStringList complete() const {
        // Only the two passwords go through scrambled(). A test below expects the session to hold
        // "segredo" unscrambled after MainStart, while the settings store keeps the scrambled
        // form.
        return {QStringLiteral("(local)"), QStringLiteral("contab"), QStringLiteral("False"),
                QStringLiteral("programa"), scrambled(QStringLiteral("segredo")),
                QStringLiteral("/modelos"), QStringLiteral("//srv/pacotes"), QStringLiteral("//srv/defs"),
                QStringLiteral("actualizador"), scrambled(QStringLiteral("pacote")),
                QStringLiteral("/os meus modelos"), QStringLiteral("/arquivo")};
    }
};

// With no start.dat in the program folder, GetTrueLoginValues reports failure and writes no
// setting, so dtDataSource stays invalid.
TEST_F(StartUpTest, NoFileChangesNothing) {
    EXPECT_FALSE(session::GetTrueLoginValues());
    EXPECT_FALSE(setting(QStringLiteral("dtDataSource")).isValid());
}

// The settings land under key("ZUR") because RegistryServer is set first. The seventh value,
// "//srv/pacotes", goes to Location under the Upgrade subkey.
TEST_F(StartUpTest, FileRoundTripsThroughTheStoreUnderTheBranch) {
    session::Session().RegistryServer = QStringLiteral("ZUR");
    writeStartDat(complete());
    ASSERT_TRUE(session::GetTrueLoginValues());
    const QString zur = key(QStringLiteral("ZUR"));
    EXPECT_EQ(setting(QStringLiteral("dtPassword"), zur).toString(), scrambled(QStringLiteral("segredo")));
    EXPECT_EQ(setting(QStringLiteral("Location"), zur + QStringLiteral("\\Upgrade")).toString(),
              QStringLiteral("//srv/pacotes"));
    EXPECT_EQ(setting(QStringLiteral("ArquivoDocumental"), zur).toString(), QStringLiteral("/arquivo"));

    // The file is deleted so SetTrueLoginValues must rebuild it from the store alone. The result
    // must match byte for byte: ANSI text, every line ended by CRLF, including the last.
    QFile::remove(programFolder + QStringLiteral("/start.dat"));
    session::SetTrueLoginValues();
    QFile f(programFolder + QStringLiteral("/start.dat"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), files::toAnsi(complete().join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")));
}

// A three-line file sets only its own three settings, so dtUser keeps its earlier "antigo". The
// empty second line is stored as an empty text.
TEST_F(StartUpTest, ShortFileSetsItsLinesOnlyAndAnEmptyLineIsAnEmptyText) {
    set(QStringLiteral("dtUser"), QStringLiteral("antigo"));
    writeStartDat({QStringLiteral("servidor:5432"), QString(), QStringLiteral("True")});
    ASSERT_TRUE(session::GetTrueLoginValues());
    EXPECT_EQ(setting(QStringLiteral("dtDataSource")).toString(), QStringLiteral("servidor:5432"));
    // The store reads an empty text back as a missing one.
    EXPECT_TRUE(setting(QStringLiteral("dtInitialCatalog")).toString().isEmpty());
    EXPECT_EQ(setting(QStringLiteral("dtUser")).toString(), QStringLiteral("antigo"));
}

// Only dtDataSource exists, yet all twelve lines are written, each missing one as the text "Null".
// Reading the file back turns "Null" into no setting at all, both under the branch and under its
// Upgrade subkey.
TEST_F(StartUpTest, MissingSettingTravelsAsNullAndNeverComesBackAsText) {
    set(QStringLiteral("dtDataSource"), QStringLiteral("(local)"));
    session::SetTrueLoginValues();  // everything else is missing: written as "Null"
    QStringList lines;
    ASSERT_TRUE(files::readAnsiLines(programFolder + QStringLiteral("/start.dat"), lines));
    ASSERT_EQ(lines.size(), 12);
    EXPECT_EQ(lines[1], QStringLiteral("Null"));

    ASSERT_TRUE(session::GetTrueLoginValues());
    EXPECT_FALSE(setting(QStringLiteral("dtInitialCatalog")).isValid());
    EXPECT_FALSE(setting(QStringLiteral("Username"), key() + QStringLiteral("\\Upgrade")).isValid());
}

// A complete file makes MainStart show the login window with no message box, and fills the session
// from the file.
TEST_F(StartUpTest, CompleteSettingsOpenTheLoginWindow) {
    writeStartDat(complete());
    session::MainStart();
    session::frmLogin* w = session::frmLogin::Existing();
    ASSERT_TRUE(w);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(session::Session().dtPassword, QStringLiteral("segredo"));  // plain in the session
    EXPECT_EQ(session::Session().dtDataSource, QStringLiteral("(local)"));
    EXPECT_EQ(session::Session().RegistryServer, QStringLiteral("Contabilidade"));
    EXPECT_TRUE(boxes().isEmpty());
}

// Replacing the fourth value (dtUser) with "Null" makes MainStart show the access-settings error
// and open no login window.
TEST_F(StartUpTest, MissingConnectionValueSaysSoInsteadOfStoppingSilently) {
    QStringList lines = complete();
    lines[3] = QStringLiteral("Null");  // dtUser
    writeStartDat(lines);
    session::MainStart();
    EXPECT_FALSE(session::frmLogin::Existing());
    EXPECT_EQ(boxes(), QStringList{QStringLiteral("Erro nas definições de acesso à base de dados.")});
    // The values before the missing one were taken already.
    EXPECT_EQ(session::Session().dtSecurityInfo, QStringLiteral("False"));
    EXPECT_TRUE(session::Session().dtInitialCatalog.isEmpty());
}

// A widget named "frmLogin" or "Menu" counts as a loaded window, and MainStart then refuses with
// exactly one box. ui::script::clear resets the recorded boxes for each name. Deleting the widget
// keeps it from counting in the next pass.
TEST_F(StartUpTest, SecondStartIsRefusedWhileTheLoginWindowOrTheMenuIsLoaded) {
    writeStartDat(complete());
    for (const QString& name : {QStringLiteral("frmLogin"), QStringLiteral("Menu")}) {
        ui::script::clear();
        auto* loaded = new QWidget;
        loaded->setObjectName(name);
        session::MainStart();
        EXPECT_EQ(boxes(), QStringList{QStringLiteral("Não é possivel abrir o programa, porque já tem "
                                                      "uma instância do mesmo aberta.")})
            << name.toStdString();
        ASSERT_EQ(ui::script::shown().size(), 1);
        EXPECT_EQ(ui::script::shown()[0].title, QStringLiteral("Brevo ZUR Software"));
        EXPECT_FALSE(session::frmLogin::Existing());
        delete loaded;
    }
}

TEST_F(StartUpTest, StartEndsTheUpdaterAndRefusesASecondInstance) {
    writeStartDat(complete());
    // Process 5, named "Upgrade", is registered in the fixture's process list, and Start must end
    // it before opening the login window.
    processes.add(5, QStringLiteral("Upgrade"));
    session::General g;
    g.Start();
    ASSERT_TRUE(session::frmLogin::Existing());
    EXPECT_EQ(processes.ended, QList<qint64>{5});
    // The second Start adds one refusal box and leaves the first login window visible.
    g.Start();
    EXPECT_EQ(boxes().size(), 1);
    EXPECT_TRUE(session::frmLogin::Existing()->isVisible());  // the running one carries on
}

// RunEntry leaves the name unchanged while no window waits. Once WindowToActivate is set, it
// writes that window's name into its argument.
TEST_F(StartUpTest, RunEntryAnswersWithTheWindowWaitingToBeActivated) {
    session::General g;
    QString name = QStringLiteral("ProcedimentoDesconhecido");
    g.RunEntry(name);
    EXPECT_EQ(name, QStringLiteral("ProcedimentoDesconhecido"));  // nothing opened
    session::Session().WindowToActivate = QStringLiteral("Balancete");
    g.RunEntry(name);
    EXPECT_EQ(name, QStringLiteral("Balancete"));
}

// With no login, RunEntry loads Menu hidden and opens no module window. That hidden Menu alone
// then makes Start refuse.
TEST_F(StartUpTest, RunEntryBeforeAnyLoginLoadsTheHiddenMenuSoALaterStartIsRefused) {
    writeStartDat(complete());
    session::General g;
    QString name = QStringLiteral("ShowBalancete");
    g.RunEntry(name);
    EXPECT_TRUE(session::WindowLoaded(QStringLiteral("Menu")));
    EXPECT_FALSE(session::WindowLoaded(QStringLiteral("frmBalancete")));  // no module logged in
    for (QWidget* w : session::LoadedWindows())
        if (w->objectName() == QLatin1String("Menu")) EXPECT_FALSE(w->isVisible());
    ui::script::clear();
    g.Start();
    EXPECT_EQ(boxes(), QStringList{QStringLiteral("Não é possivel abrir o programa, porque já tem "
                                                  "uma instância do mesmo aberta.")});
    EXPECT_FALSE(session::frmLogin::Existing());
}

TEST_F(StartUpTest, WithoutTheFileTheFirstRunWizardOpens) {
    struct Case {
        const char* isDemo;  // nullptr: not stored
        const char* window;
    };
    // IsDemo is matched as text, not as a number: "0" opens frmStartUP, but "00", "1" and an
    // absent value all open frmInstallDemo.
    const Case cases[] = {{"0", "frmStartUP"}, {"00", "frmInstallDemo"}, {"1", "frmInstallDemo"},
                          {nullptr, "frmInstallDemo"}};
    for (const Case& c : cases) {
        // TearDown followed by SetUp gives each case a fresh fixture, without start.dat and
        // without the previous case's IsDemo.
        TearDown();
        SetUp();
        if (c.isDemo) set(QStringLiteral("IsDemo"), QString::fromLatin1(c.isDemo));
        session::MainStart();
        EXPECT_FALSE(session::frmLogin::Existing());
        // The wizard itself, or where a build lacks it, a message that says so.
        const bool shown = session::WindowLoaded(QString::fromLatin1(c.window)) ||
                           (boxes().size() == 1 && boxes()[0].contains(QStringLiteral("não está disponível")));
        EXPECT_TRUE(shown) << (c.isDemo ? c.isDemo : "none");
    }
}

}  // namespace
}  // namespace sessiontest
