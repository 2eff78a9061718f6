/*
 * Tests for the desk::Menu form, driven through GoogleTest with a fixture that opens an embedded
 * session, registers fake modules, swaps in a fake process table and a manual clock, then creates
 * and loads a fresh menu before each test. Tests run the form's procedures through run(), fire its
 * timers by advancing the clock, and read back the results: scripted message boxes from
 * ui::script, fake module calls from deskfix::calls(), the error-report log, and the notification
 * settings stored under the program's registry key. The notification tests write their intervals
 * before Form_Load, because the first ticks read them. The server tests route the session's
 * connection through a LinkRelay so the server can be made to stop answering. Free-standing tests
 * at the end cover the long date labels and the RTF and plain-text conversions.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <QLabel>
#include "platform/ado/Errors.h"
#include <QThread>
#include <QElapsedTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTcpServer>
#include <QTest>
#include <QTcpSocket>
#include <QTreeWidget>

#include "Shared_Modules/modRegistry.h"
#include "main/desk/DisplayModes.h"
#include "main/desk/Menu.h"
#include "main/session/modGeneral.h"
#include "tests/support/LinkRelay.h"
#include "platform/ado/EmbeddedServer.h"
#include "platform/ui/RtfText.h"
#include "platform/ui/Boxes.h"
#include "platform/ui/Timer.h"
#include "tests/support/TestEnvironment.h"
#include "tests/Shared_Modules/data/ReportLog.h"
#include "tests/main/desk/DeskFixture.h"

namespace {

// The cast through int turns the 32-bit pattern into a negative long, so it compares equal to
// failure codes that are held as signed 32-bit values.
constexpr long Disconnected = static_cast<long>(static_cast<int>(0x80010108u));

// Registry path for the notification timers' settings. SetUp and the notice tests write
// CountPendentesSeconds, LastKnownCom_ID_Interval and LastKnownCom_ID here before Form_Load, so
// the timers pick up each test's values.
QString notificationsKey() { return session::ProgramKey() + "\\Notifications"; }

// The visible notice windows, "title|text".
QStringList notices() {
    // Hidden notice windows are skipped, so a test can hide the current notices and then check
    // that nothing new appeared.
    QStringList out;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == "frmBrevoNotify" && w->isVisible())
            out << w->windowTitle() + "|" + w->findChild<QLabel*>("lblTexto")->text();
    return out;
}

// Returns the first visible top-level widget with that object name, or nullptr when there is none;
// tests use the null result to check that a window did not open.
QWidget* topLevel(const QString& objectName) {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == objectName && w->isVisible()) return w;
    return nullptr;
}

// The form under test: a Yes at the closing unloads (frees) it, which this follows.
struct MenuHolder {
    // The QPointer becomes null once the Menu is deleted by the form's own closing, so get() then
    // returns nullptr; the closing tests check exactly that.
    QPointer<desk::Menu> form;
    desk::Menu* operator->() const { return form.data(); }
    desk::Menu* get() const { return form.data(); }
    // The old form is deleted before the new one is stored. If the form has already freed itself,
    // form.data() is null and the delete does nothing.
    void reset(desk::Menu* m = nullptr) {
        delete form.data();
        form = m;
    }
    // The holder takes over ownership through release(), so only the holder deletes the form.
    // Reassigning in a test first deletes the form that SetUp created.
    MenuHolder& operator=(std::unique_ptr<desk::Menu> m) {
        reset(m.release());
        return *this;
    }
};

// An object of the login whose release is recorded, in order.
class Released : public QObject {
public:
    explicit Released(QString name) : name_(std::move(name)) {}
    // Each destructor appends "release <name>" to the shared call log, so the closing test can
    // compare the order of releases with the order it expects.
    ~Released() override { deskfix::calls() << "release " + name_; }

private:
    QString name_;
};

// Fixture shared by the form tests. The members are destroyed in reverse order, so the menu goes
// first, before the fake process table and the clock it may still use.
class MenuForm : public ::testing::Test {
protected:
    // Order matters here: fake modules and the session come first, then the session fields the
    // form reads. Module objects are emptied so nothing carries over from an earlier test. The
    // call and failure logs are cleared after the login setup, so they hold only what the test
    // itself triggers.
    void SetUp() override {
        deskfix::registerFakeModules();
        deskfix::openSession(testdb::Engine::Embedded);
        auto& s = session::Session();
        s.RegistryServer = "Contabilidade";
        s.LoginName = "ana";
        s.SessionUser = "ana";
        s.SessionPassword = "segredo";
        s.WindowToActivate.clear();
        s.NewVersionAnswered = true;  // the new-version check has its own test
        for (auto& m : s.ModuleObjects) m.reset();
        deskfix::loginSearchObjects(testdb::Engine::Embedded);
        deskfix::addUser(1, "ana", "U");
        deskfix::calls().clear();
        deskfix::failures().clear();
        // Process listing and self-termination are routed to the fake table and a counter, so
        // ending "this" process only increments selfEnded.
        process::setTable(&processes);
        process::setSelfEnder([this] { ++selfEnded; });
        // All three notification settings start at "0". The notice tests show that a zero poll
        // interval leaves the poll idle, so only tests that write their own values see notices.
        sm::DefinirValorString(notificationsKey(), "CountPendentesSeconds", "0");
        sm::DefinirValorString(notificationsKey(), "LastKnownCom_ID_Interval", "0");
        sm::DefinirValorString(notificationsKey(), "LastKnownCom_ID", "0");
        ui::script::clear();
        reportlog::clear();
        // The menu is created and loaded last, after every setting and table its Form_Load reads
        // is in place.
        menu = std::make_unique<desk::Menu>();
        menu->Form_Load();
    }
    void TearDown() override {
        // The form is deleted while the process hooks are still attached; only then are they
        // detached.
        menu.reset();
        process::setTable(nullptr);
        process::setSelfEnder(nullptr);
        ui::script::clear();
    }
    // Procedure_Library takes its argument by reference, so run() passes a copy and checks that it
    // comes back unchanged. It returns the caption the procedure left in WindowToActivate.
    QString run(const QString& name) {
        QString p = name;
        menu->Procedure_Library(p);
        EXPECT_EQ(p, name);
        return session::Session().WindowToActivate;
    }
    // The menu on the server, its session's connection through `relay`, with the notices
    // of pending issue 11 and of the new communications every second; the intervals read.
    ado::Connection& noticesThrough(const lostlinks::LinkRelay& relay) {
        // The session is reopened on the server engine, and its SqlServer connection is replaced
        // by one that goes through the relay. The poll starts from id 10 with one-second
        // intervals, so issue 11 counts as pending and as a new communication.
        deskfix::openSession(testdb::Engine::Server);
        deskfix::addUser(1, "ana", "U");
        auto& cn = session::Session().SqlServer;
        cn.close();
        cn.open(lostlinks::through(testdb::shared(testdb::Engine::Server).program, relay));
        sm::DefinirValorString(notificationsKey(), "CountPendentesSeconds", "1");
        sm::DefinirValorString(notificationsKey(), "LastKnownCom_ID_Interval", "1");
        sm::DefinirValorString(notificationsKey(), "LastKnownCom_ID", "10");
        deskfix::addIssue(11, 0, deskfix::serverNow().addDays(-1), "Assunto 11");
        // A new form is needed so that its Form_Load reads the one-second intervals just written.
        menu = std::make_unique<desk::Menu>();
        menu->Form_Load();
        // The first tick only reads the intervals, so the next advance is the first that queries
        // the server.
        clock.advance(1000);
        return cn;
    }
    // Advancing this clock fires the form's timers with no real waiting; tests step it in
    // milliseconds.
    ui::ManualClock clock;
    deskfix::FakeProcesses processes;
    // Counts how many times the code under test asked this process to end itself.
    int selfEnded = 0;
    MenuHolder menu;
};

TEST_F(MenuForm, ProcedureLibraryCallsTheModuleAndRecordsTheCaption) {
    // Each row gives a procedure name, the fake call it must record (or, for search lists, the
    // list window's title), and the caption it must leave for activation.
    const struct {
        const char* procedure;
        const char* call;  // the fake module's call, or the search list's title
        const char* caption;
    } rows[] = {
        {"Varnel", "Varnel.Show", "Plano de Contas (Estrutura Contabilística)"},
        {"Balanco", "Balanco.Show", "Balanço (Estrutura Contabilística)"},
        {"lumet", "ZUR_Lumet.Show", "Demonstração de Resultados (Estrutura Contabilística)"},
        {"LançamentoNovo", "ZUR_Vazideviriv.NovoRegisto( ,missing,0,none)", "Lançamento no Diário"},
        {"ShowBalancete", "ZUR_Mapas.ShowBalancete", "Balancete"},
        {"ShowBalanco", "ZUR_Mapas.ShowBalanco", "Balanço"},
        {"ShowLumet", "ZUR_Mapas.ShowLumet", "Demonstração de Resultados"},
        {"ShowDiario", "ZUR_Mapas.ShowDiario", "Diário"},
        {"Vuvudedez", "Pesquisa de Vuvudedez", "Pesquisa de Vuvudedez"},
        {"Revuzavovev Details", "Pesquisa de Revuzavovev", "Pesquisa de Revuzavovev"},
        {"Revuzavovev", "Pesquisa de Documentos", "Pesquisa de Documentos"},
        {"PesquisarAssPendentes", "Assuntos Pendentes", "Assuntos Pendentes"},
        {"PesquisarRecadosMensagens", "Assuntos Pendentes", "Assuntos Pendentes"},
    };
    // Calls are cleared per row so each row's check sees exactly one call. The Timer1 interval is
    // set to 0 first, so reading 1 afterwards shows that the procedure armed the activation timer.
    for (const auto& r : rows) {
        SCOPED_TRACE(r.procedure);
        deskfix::calls().clear();
        menu->Timer1->setInterval(0);
        EXPECT_EQ(run(QString::fromUtf8(r.procedure)), QString::fromUtf8(r.caption));
        EXPECT_EQ(menu->Timer1->interval(), 1);
        // No recorded call means the procedure opened a search list instead of calling a module,
        // so a frmPesquisa window with that title must exist.
        if (deskfix::calls().isEmpty()) {
            QWidget* list = nullptr;
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->objectName() == "frmPesquisa" && w->windowTitle() == QString::fromUtf8(r.call)) list = w;
            ASSERT_NE(list, nullptr);
        } else {
            EXPECT_EQ(deskfix::calls(), QStringList{QString::fromUtf8(r.call)});
        }
    }
    // None of the listed procedures shows a message or writes a report.
    EXPECT_TRUE(ui::script::shown().isEmpty());
    EXPECT_TRUE(reportlog::reports().isEmpty());

    // The pending-issues list: the fixed condition and the filter, nothing between them.
    run("PesquisarAssPendentes");
    // The COM01 list's filter is checked after each of the two procedures. PesquisarAssPendentes
    // adds the fixed state and date condition in front of the user filter, which is built from the
    // user added in SetUp. PesquisarRecadosMensagens reuses the same window and leaves only the
    // user filter.
    QWidget* com01 = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == "frmPesquisa" && w->property("CodigoPesquisa") == "COM01") com01 = w;
    ASSERT_NE(com01, nullptr);
    EXPECT_EQ(com01->property("ProgIDClasse").toString(), "Pelvin.General");
    EXPECT_EQ(com01->property("StrWhere").toString(),
              "estado_id <=1 AND datahora <= GETDATE() AND ( (user_code Like '%U1%' )  AND (user_code NOT LIKE '%U2%' ))");
    run("PesquisarRecadosMensagens");
    EXPECT_EQ(com01->property("StrWhere").toString(), "( (user_code Like '%U1%' )  AND (user_code NOT LIKE '%U2%' ))");
}

TEST_F(MenuForm, NamesOutsideTheTableDoNothingAndTesteOnlyTellsTheUser) {
    session::Session().WindowToActivate = "antes";
    // Names are matched exactly: "LUMET" differs from "lumet", " Sair" has a leading space, and
    // the empty name is not in the table, so none of these changes the caption or makes a call.
    for (const char* name : {"teste", "LUMET", " Sair", "", "PesquisarTransferRecebidasListar",
                             "PesquisarTransferEnviadasListar"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(run(QString::fromUtf8(name)), "antes");
    }
    EXPECT_TRUE(deskfix::calls().isEmpty());
    EXPECT_TRUE(ui::script::shown().isEmpty());

    // Called twice to show that the "not available" message appears on every call, not only the
    // first, and that it leaves the caption alone.
    run("Teste");
    run("Teste");
    const auto shown = ui::script::shown();
    ASSERT_EQ(shown.size(), 2);
    EXPECT_EQ(shown[0].text, "Módulo ou função não disponível. Contacte o Administrador de Sistema.");
    EXPECT_EQ(shown[0].title, "Brevo Software");
    EXPECT_EQ(shown[0].buttons, ui::OKOnly | ui::Information);
    EXPECT_EQ(session::Session().WindowToActivate, "antes");

    // PesquisarOutrosContactos arms the activation and keeps the caption.
    menu->Timer1->setInterval(0);
    EXPECT_EQ(run("PesquisarOutrosContactos"), "antes");
    EXPECT_EQ(menu->Timer1->interval(), 1);
}

TEST_F(MenuForm, ADisconnectedModuleIsOfferedThreeRetriesOtherErrorsAreReported) {
    const QString question = "Ocorreu um erro enquanto o programa executava uma função modular. "
                             "Deseja tentar carregar o módulo de novo?";
    // Four disconnection failures are queued with three Yes answers. Each failure asks whether to
    // retry; after the third answer the form shows the module-read message instead of a fourth
    // question, so three calls are recorded and the fourth failure is never reached.
    deskfix::failures() = {Disconnected, Disconnected, Disconnected, Disconnected};
    for (int i = 0; i < 3; ++i) ui::script::answer(ui::Yes);
    // Nothing succeeded, so the caption stays as SetUp emptied it.
    EXPECT_EQ(run("Varnel"), "");
    auto shown = ui::script::shown();
    ASSERT_EQ(shown.size(), 4);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(shown[i].text, question);
    EXPECT_EQ(shown[3].text, "Não é possível ler um ou mais módulos necessários a esta aplicação!");
    EXPECT_EQ(deskfix::calls().size(), 3);

    ui::script::clear();
    // A No to the single question ends it: one message and nothing reported.
    deskfix::failures() = {Disconnected};
    ui::script::answer(ui::No);
    run("Varnel");
    EXPECT_EQ(ui::script::shown().size(), 1);
    EXPECT_TRUE(reportlog::reports().isEmpty());

    // Any other failure: reported, caption and timer as they were.
    deskfix::failures() = {5};
    session::Session().WindowToActivate = "antes";
    menu->Timer1->setInterval(0);
    EXPECT_EQ(run("ShowDiario"), "antes");
    EXPECT_EQ(menu->Timer1->interval(), 0);
    EXPECT_EQ(reportlog::reports(), QStringList{"Brevo Software|Menu|Menu|Procedure_Library|falhou"});

    // A module that cannot be created at all: reported, never a crash.
    reportlog::clear();
    // Emptying the second search object makes the Vuvudedez list impossible to create; the test
    // expects exactly one report.
    session::Session().SearchObjects[1].reset();
    run("Vuvudedez");
    EXPECT_EQ(reportlog::reports().size(), 1);
}

TEST_F(MenuForm, Timer1ActivatesOnlyTheLastCaptionAndEmptiesIt) {
    // Two real windows carry the captions, so Timer1 has something to activate.
    QWidget balancete, diario;
    balancete.setWindowTitle("Balancete");
    diario.setWindowTitle("Diário");
    balancete.show();
    diario.show();
    run("ShowBalancete");
    // The second procedure overwrites the first caption, so only "Diário" is still pending.
    run("ShowDiario");
    EXPECT_EQ(session::Session().WindowToActivate, "Diário");
    // One millisecond fires Timer1 at its interval of 1. The tick empties the caption and sets the
    // interval back to 0, so it does not fire again.
    clock.advance(1);
    EXPECT_EQ(session::Session().WindowToActivate, "");
    EXPECT_EQ(menu->Timer1->interval(), 0);
    // A caption naming no window: nothing happens and it is emptied.
    session::Session().WindowToActivate = "Nenhuma";
    // The timer is re-armed by hand because nothing else set it after the previous tick stopped
    // it.
    menu->Timer1->setInterval(1);
    clock.advance(1);
    EXPECT_EQ(session::Session().WindowToActivate, "");
}

TEST_F(MenuForm, MenuPageShowsTheStartMenuAndRunsItsSlots) {
    EXPECT_TRUE(menu->windowTitle().startsWith("Menu Principal - "));
    // The start menu fills six of the eight slots; the first label is bold, which marks the
    // current slot.
    for (int n = 1; n <= 8; ++n) {
        auto* label = menu->findChild<QLabel*>(QString("Label%1").arg(n));
        auto* button = menu->findChild<QPushButton*>(QString("Command%1").arg(n));
        SCOPED_TRACE(n);
        EXPECT_EQ(label->isVisibleTo(menu.get()), n <= 6);
        EXPECT_EQ(button->isVisibleTo(menu.get()), n <= 6);
        EXPECT_EQ(label->font().bold(), n == 1);
    }
    EXPECT_EQ(menu->findChild<QLabel*>("Label1")->text(), "Diário");
    EXPECT_EQ(menu->findChild<QLabel*>("Label6")->text(), "Sair");
    // The tree holds one root item for the start menu, expanded, with one child per menu item.
    auto* tree = menu->findChild<QTreeWidget*>("TreeView1");
    ASSERT_EQ(tree->topLevelItemCount(), 1);
    EXPECT_EQ(tree->topLevelItem(0)->text(0), "Menu Principal");
    EXPECT_TRUE(tree->topLevelItem(0)->isExpanded());
    EXPECT_EQ(tree->topLevelItem(0)->childCount(), 6);

    // Slot 1 of the start menu leads to menu 2. The tree's current item is checked as the open
    // level, and the window title takes that menu's name.
    menu->RunCommand(1);  // "Diário" opens menu 2
    EXPECT_EQ(menu->CurrentMenu, 2);
    EXPECT_TRUE(menu->windowTitle().startsWith("Diário - "));
    EXPECT_EQ(menu->findChild<QLabel*>("Label3")->text(), "Pesquisar Documentos");
    EXPECT_FALSE(menu->findChild<QLabel*>("Label4")->isVisibleTo(menu.get()));
    EXPECT_EQ(tree->currentItem()->text(0), "Diário");
    EXPECT_EQ(tree->currentItem()->checkState(0), Qt::Checked);

    menu->RunCommand(2);  // runs "Revuzavovev Details"
    EXPECT_EQ(session::Session().WindowToActivate, "Pesquisa de Revuzavovev");
    // Slot 7 holds no item in menu 2, so the form shows the read error with its own window title.
    menu->RunCommand(7);
    const auto shown = ui::script::shown();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0].text, "Erro na leitura de items do menu.");
    EXPECT_EQ(shown[0].title, menu->windowTitle());

    // A menu without rows changes nothing but the slots after the first.
    menu->FillOptions(99);
    EXPECT_EQ(menu->CurrentMenu, 2);
    EXPECT_EQ(menu->findChild<QLabel*>("Label1")->text(), "Novo Lançamento");
    EXPECT_FALSE(menu->findChild<QLabel*>("Label2")->isVisibleTo(menu.get()));

    // Index 9 is outside the eight slots, and the test expects Label1 to become bold; index 0
    // clears bold from every label.
    menu->TurnToBold(9);
    EXPECT_TRUE(menu->findChild<QLabel*>("Label1")->font().bold());
    menu->TurnToBold(0);
    for (int n = 1; n <= 8; ++n) EXPECT_FALSE(menu->findChild<QLabel*>(QString("Label%1").arg(n))->font().bold());
    EXPECT_TRUE(reportlog::reports().isEmpty());
}

TEST_F(MenuForm, ClosingAsksOnceNoKeepsEverythingYesReleasesAndEndsInOrder) {
    // A No to the closing question sets ExitCanceled and keeps the form loaded and the connection
    // open.
    ui::script::answer(ui::No);
    run("Sair");
    EXPECT_TRUE(menu->ExitCanceled);
    EXPECT_FALSE(menu->Unloaded());
    EXPECT_TRUE(session::Session().SqlServer.isOpen());
    EXPECT_EQ(ui::script::shown()[0].text, "Deseja mesmo fechar a aplicação?");
    EXPECT_EQ(ui::script::shown()[0].title, "Brevo Software");
    // The session's logins stay checked while it goes on, and are checked in full again
    // once it has ended.
    const ado::ConnectionValues program = testdb::shared(testdb::Engine::Embedded).program;
    // Counts how many password checks the embedded server makes for one login. While the session
    // is open the count is 0; after closing, the test expects 1.
    const auto checksOfProgramLogin = [&program] {
        const int before = ado::EmbeddedServer::passwordChecks();
        EXPECT_TRUE(ado::EmbeddedServer::checkLogin(program.user, program.password));
        return ado::EmbeddedServer::passwordChecks() - before;
    };
    EXPECT_EQ(checksOfProgramLogin(), 0);

    // Process 100 stands for this process and user 1000 for this user. Only 200 has the same
    // program name, differing in case only, and the same user. 300 belongs to another user, and
    // 400 and 500 have different names.
    processes.processes = {{100, "Tarvel", 1000}, {200, "tarvel", 1000}, {300, "Tarvel", 1001},
                           {400, "xTarvel", 1000}, {500, "Tarvel.sh", 1000}};
    // The nine objects of the login, each recording its release.
    auto& s = session::Session();
    using session::Module;
    // Each session slot that holds a login object is paired with the name that its Released object
    // records.
    const std::pair<com::Object*, const char*> objects[] = {
        {&s.SearchObjects[0], "COM01"},
        {&s.ModuleObjects[int(Module::Varnel)], "Varnel"},
        {&s.ModuleObjects[int(Module::Balanco)], "Balanco"},
        {&s.ModuleObjects[int(Module::Lumet)], "ZUR_Lumet"},
        {&s.SearchObjects[1], "ZUR_VUVUDEDEZ"},
        {&s.SearchObjects[2], "ZUR_VAZIDEVIRIV"},
        {&s.ModuleObjects[int(Module::Vazideviriv)], "ZUR_Vazideviriv"},
        {&s.ModuleObjects[int(Module::Mapas)], "ZUR_Mapas"},
        {&s.SearchObjects[3], "ZUR_VAZIDEVIRIV_DETAILS"},
    };
    // Filled in another order than the login's, so that the order checked is the closing's.
    for (int i = 8; i >= 0; --i) *objects[i].first = std::make_shared<Released>(objects[i].second);
    // Cleared so the log holds only the release records written during the closing.
    deskfix::calls().clear();
    // The error reporter's log, longer than it keeps: CheckReports cuts it.
    {
        QDir().mkpath(QFileInfo(reportlog::file()).absolutePath());
        QFile log(reportlog::file());
        ASSERT_TRUE(log.open(QIODevice::WriteOnly));
        for (int i = 0; i < 1005; ++i) log.write("2024-01-01 00:00:00\tx\tx\tx\tx\tantigo\n");
    }
    ui::script::answer(ui::Yes);
    run("Sair");
    // A Yes unloads the form, closes the connection and releases the objects in the order of the
    // objects array, emptying every slot.
    EXPECT_TRUE(menu->Unloaded());
    EXPECT_FALSE(session::Session().SqlServer.isOpen());
    EXPECT_EQ(checksOfProgramLogin(), 1);
    QStringList order;
    for (const auto& o : objects) order << QString("release ") + o.second;
    EXPECT_EQ(deskfix::calls(), order);
    for (const auto& o : objects) EXPECT_EQ(*o.first, nullptr);
    EXPECT_EQ(reportlog::reports().size(), 1000);  // CheckReports ran
    // Only this user's processes of exactly that program; this one ends itself.
    EXPECT_EQ(processes.ended, QList<qint64>{200});
    EXPECT_EQ(selfEnded, 1);
    EXPECT_FALSE(menu->Timer3->isActive());

    // Unloaded, not hidden: once gone the form no longer counts as loaded.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(menu.get(), nullptr);
    EXPECT_FALSE(session::WindowLoaded("Menu"));
    reportlog::clear();
}

TEST_F(MenuForm, ClosingWithNoProcessEndedLeavesNoWindowAndALaterStartIsNoSecondInstance) {
    // An empty table means no process matches, so selfEnded stays 0.
    processes.processes = {};  // the program runs under another name: nothing is ended
    ui::script::answer(ui::Yes);
    run("Sair");
    EXPECT_EQ(selfEnded, 0);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(menu.get(), nullptr);
    EXPECT_FALSE(session::WindowLoaded("Menu"));
    EXPECT_EQ(desk::MenuForm(), nullptr);
    // A new start passes the single-instance test: no settings file here, so the
    // first-run wizard opens instead of the refusal.
    ui::script::clear();
    // With the form gone, MainStart must not show the single-instance refusal.
    session::MainStart();
    for (const ui::Shown& shown : ui::script::shown())
        EXPECT_NE(shown.text, "Não é possivel abrir o programa, porque já tem uma instância do mesmo aberta.");
    // Every window MainStart opened is hidden and deleted, so none of them leaks into later tests.
    for (QWidget* w : session::LoadedWindows()) {
        w->hide();
        w->deleteLater();
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(MenuForm, NoticesForPendingIssuesNewCommunicationsAndIssuesFallingDue) {
    sm::DefinirValorString(notificationsKey(), "CountPendentesSeconds", "1");
    sm::DefinirValorString(notificationsKey(), "LastKnownCom_ID_Interval", "1");
    sm::DefinirValorString(notificationsKey(), "LastKnownCom_ID", "10");
    // A new form, so that Form_Load reads the one-second intervals and the stored id 10.
    menu = std::make_unique<desk::Menu>();
    menu->Form_Load();
    const QDateTime past = deskfix::serverNow().addDays(-1);
    const QString long80 = QString(85, 'a');
    // Issues 11 to 16 are in the past for the session's user; 12 has no subject and 13 has an
    // 85-character subject.
    for (int id = 11; id <= 16; ++id)
        deskfix::addIssue(id, 0, past, id == 12 ? QVariant() : QVariant(id == 13 ? long80 : QString("Assunto %1").arg(id)));
    deskfix::addIssue(5, 0, past, "antigo");  // below the last announced id
    // The extra argument puts issue 20 under another user, so neither the count nor the poll sees
    // it.
    deskfix::addIssue(20, 0, past, "de outro", "Z1");

    clock.advance(1000);  // first ticks read the intervals
    EXPECT_TRUE(notices().isEmpty());
    // The poll takes four new ids per tick, 11 to 14, and stores 14; of the notices shown, only
    // the last one is still visible.
    clock.advance(1000);  // both checks run: count notice, then four new-communication notices
    EXPECT_EQ(sm::ObterValorString(notificationsKey(), "LastKnownCom_ID").toString(), "14");
    EXPECT_EQ(notices(), QStringList{"Novo Pendente:|Assunto 14..."});
    // The next tick takes the remaining 15 and 16.
    clock.advance(1000);
    EXPECT_EQ(sm::ObterValorString(notificationsKey(), "LastKnownCom_ID").toString(), "16");

    // The count, on its own.
    sm::DefinirValorString(notificationsKey(), "LastKnownCom_ID_Interval", "0");
    // With the poll interval at 0, only the count runs. It finds seven pending issues: 5 and 11 to
    // 16. Issue 20 is left out.
    menu = std::make_unique<desk::Menu>();
    menu->Form_Load();
    clock.advance(2000);
    EXPECT_EQ(notices(), QStringList{"Assuntos Pendentes|Tem 7 assuntos pendentes. Clique aqui para ver todos os "
                                     "seus assuntos pendentes."});
    EXPECT_FALSE(menu->Timer4->isActive());
    // Subjects up to 80 characters keep their full text plus "..."; longer ones are cut to 80
    // first, so 85 characters become 80 plus "...".
    EXPECT_EQ(desk::SubjectPreview(QString(79, 'x')), QString(79, 'x') + "...");
    EXPECT_EQ(desk::SubjectPreview(long80), QString(80, 'a') + "...");

    // Falling due this minute: announced, and LastKnownCom_ID never goes back.
    deskfix::addIssue(3, 1, deskfix::serverNow(), "agora");
    // The due-now check is called directly. It announces issue 3, whose state is 1 and whose time
    // is the server's current time.
    menu->Timer5_Timer();
    EXPECT_EQ(notices(), QStringList{"Notificação ...|agora..."});
    EXPECT_EQ(sm::ObterValorString(notificationsKey(), "LastKnownCom_ID").toString(), "16");
    EXPECT_TRUE(reportlog::reports().isEmpty());
}

TEST_F(MenuForm, ANegativeCountIntervalCountsOnceAndAPollWaitsForAStoredId) {
    // A negative count interval makes the count run once. The empty stored id keeps the poll from
    // querying until an id exists.
    sm::DefinirValorString(notificationsKey(), "CountPendentesSeconds", "-3");
    sm::DefinirValorString(notificationsKey(), "LastKnownCom_ID_Interval", "1");
    sm::DefinirValorString(notificationsKey(), "LastKnownCom_ID", "");  // nothing stored
    deskfix::addIssue(11, 0, deskfix::serverNow().addDays(-1), "Assunto 11");
    menu = std::make_unique<desk::Menu>();
    menu->Form_Load();
    // Hides every notice window, so notices() only reports windows shown after this point.
    const auto hideNotices = [] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == "frmBrevoNotify") w->hide();
    };

    clock.advance(2000);  // intervals read, then the one count
    EXPECT_EQ(notices(), QStringList{"Assuntos Pendentes|Tem 1 assuntos pendentes. Clique aqui para ver todos os "
                                     "seus assuntos pendentes."});
    hideNotices();
    // Ten more seconds bring neither a second count nor a poll while no id is stored.
    clock.advance(10000);  // no second count; the poll keeps waiting for an id
    EXPECT_TRUE(notices().isEmpty());

    // Once id 10 is stored, the next poll tick announces issue 11 and stores 11.
    sm::DefinirValorString(notificationsKey(), "LastKnownCom_ID", "10");
    clock.advance(1000);
    EXPECT_EQ(notices(), QStringList{"Novo Pendente:|Assunto 11..."});
    EXPECT_EQ(sm::ObterValorString(notificationsKey(), "LastKnownCom_ID").toString(), "11");
    EXPECT_TRUE(reportlog::reports().isEmpty());
}

// On the server, through a host that takes links and never answers: the timers' reads
// never open a link nor wait, and write nothing to the log; a use the user asks for waits
// one connection timeout; once the server answers and a user's use has opened the link,
// the next tick reads again.
TEST_F(MenuForm, TheTimersNeverWaitForAServerThatDoesNotAnswer) {
    // Skips when no server engine is available; a fatal failure in the skip helper also ends the
    // test.
    testdb::skipWithoutEngine(testdb::Engine::Server);
    if (IsSkipped() || HasFatalFailure()) return;
    lostlinks::LinkRelay relay;
    ado::Connection& cn = noticesThrough(relay);

    // The relay stops passing data and drops the current links, so the server looks like it
    // accepts connections but never answers.
    relay.setPassing(false);
    relay.cutAll();
    QElapsedTimer took;
    // Each timer tick, including a direct Timer5 call, must return within 500 ms, show nothing and
    // log nothing.
    for (int tick = 0; tick < 3; ++tick) {
        took.restart();
        clock.advance(1000);
        menu->Timer5_Timer();
        EXPECT_LT(took.elapsed(), 500) << "tick " << tick;
    }
    EXPECT_TRUE(notices().isEmpty());
    EXPECT_TRUE(reportlog::reports().isEmpty());

    took.restart();
    // A query asked for directly must fail with LinkLost, and within 4000 ms.
    EXPECT_THROW(cn.openRecordset(QStringLiteral("SELECT 1")), ado::LinkLost);
    EXPECT_LT(took.elapsed(), 4000);

    relay.setPassing(true);
    // Waits out the connection's reopen hold-off so that the next query may open a new link.
    QThread::msleep(ado::ReopenHoldOffMs);
    EXPECT_EQ(cn.openRecordset(QStringLiteral("SELECT 1")).value(0).toInt(), 1);
    // After the user's query has reopened the link, the next tick reads again: issue 11 is
    // announced and the stored id moves from 10 to 11.
    clock.advance(1000);
    EXPECT_FALSE(notices().isEmpty());
    EXPECT_EQ(sm::ObterValorString(notificationsKey(), "LastKnownCom_ID").toString(), "11");
    cn.close();
}

// After an outage found by a timer, the notices come back with the server once any other
// connection of the program (a report's, an entry's) has opened a link to it, with no
// click on the desk; until then the ticks open no link.
TEST_F(MenuForm, TheNoticesComeBackOnceAnotherConnectionHasOpenedALink) {
    testdb::skipWithoutEngine(testdb::Engine::Server);
    if (IsSkipped() || HasFatalFailure()) return;
    lostlinks::LinkRelay relay;
    // The links of this process through the relay.
    const auto links = [&relay] {
        int n = 0;
        for (const QFileInfo& fd : QDir(QStringLiteral("/proc/self/fd")).entryInfoList(QDir::System)) {
            sockaddr_in peer{};
            socklen_t len = sizeof peer;
            if (::getpeername(fd.fileName().toInt(), reinterpret_cast<sockaddr*>(&peer), &len) == 0 &&
                peer.sin_family == AF_INET && ntohs(peer.sin_port) == relay.port())
                ++n;
        }
        return n;
    };
    ado::Connection& cn = noticesThrough(relay);

    // The server restarted: the links are gone, and it answers again at once.
    relay.cutAll();
    for (int tick = 0; tick < 3; ++tick) {
        clock.advance(1000);
        menu->Timer5_Timer();
        EXPECT_EQ(links(), 0) << "tick " << tick;
    }
    EXPECT_TRUE(notices().isEmpty());

    // A separate connection, standing for a report or an entry, opens its own link through the
    // relay.
    ado::Connection report;
    report.open(lostlinks::through(testdb::shared(testdb::Engine::Server).program, relay));
    // The next ticks of the count and of the new communications' poll both read.
    clock.advance(2000);
    EXPECT_FALSE(notices().isEmpty());
    EXPECT_EQ(sm::ObterValorString(notificationsKey(), "LastKnownCom_ID").toString(), "11");
    EXPECT_EQ(links(), 2);
    EXPECT_TRUE(reportlog::reports().isEmpty());
    cn.close();
}

TEST_F(MenuForm, ANoticeClickOpensTheListOrTheCommunication) {
    deskfix::addIssue(7, 0, deskfix::serverNow().addDays(-1), "Ligar ao cliente");
    // The text after "#" is the communication number. Number 7 exists, so an object is created and
    // its record window opens with that number in its title.
    menu->RetornoBrevoNotify(0, "AbrirPendente#7");
    ASSERT_NE(menu->CommunicationsObject(), nullptr);
    QWidget* w = topLevel("frmComunicacao");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), "Comunicação nº 7");

    // Number 999 has no record; the previous record window must stay the only visible one.
    menu->RetornoBrevoNotify(0, "AbrirPendente#999");  // gone: an object, no window
    // The earlier record window outlives the object that opened it.
    EXPECT_EQ(topLevel("frmComunicacao"), w);
    int records = 0;
    for (QWidget* t : QApplication::topLevelWidgets())
        if (t->objectName() == "frmComunicacao" && t->isVisible()) ++records;
    EXPECT_EQ(records, 1);
    w->close();
    const auto before = menu->CommunicationsObject();
    // An empty number, a non-numeric number and the transfer notice leave the communications
    // object and the caption as they were.
    menu->RetornoBrevoNotify(0, "AbrirPendente#");
    menu->RetornoBrevoNotify(0, "AbrirPendente#x1");
    menu->RetornoBrevoNotify(0, "TransferRecebidas");
    EXPECT_EQ(menu->CommunicationsObject(), before);
    EXPECT_EQ(session::Session().WindowToActivate, "");
    // The pending-issues notice runs the pending list, as its caption shows.
    menu->RetornoBrevoNotify(0, "AssuntosPendentes");
    EXPECT_EQ(session::Session().WindowToActivate, "Assuntos Pendentes");
}

TEST_F(MenuForm, TheTreeOpensAMenuLevelOnAClickAndRunsAProcedureOnADoubleClick) {
    auto* tree = menu->findChild<QTreeWidget*>("TreeView1");
    // Finds the first tree item, in iteration order, whose text matches, or nullptr.
    const auto nodeText = [&](const QString& text) -> QTreeWidgetItem* {
        for (QTreeWidgetItemIterator it(tree); *it; ++it)
            if ((*it)->text(0) == text) return *it;
        return nullptr;
    };
    // Four pictures: the root, a submenu (another while selected), a procedure.
    const auto image = [](QTreeWidgetItem* n, QIcon::Mode mode) {
        return n->icon(0).pixmap(16, 16, mode).toImage();
    };
    QTreeWidgetItem* root = tree->topLevelItem(0);
    QTreeWidgetItem* submenu = nodeText("Mapas");
    QTreeWidgetItem* procedure = nodeText("Assuntos Pendentes");
    ASSERT_TRUE(root && submenu && procedure);
    for (QTreeWidgetItem* n : {root, submenu, procedure}) EXPECT_FALSE(n->icon(0).isNull()) << n->text(0).toStdString();
    // A submenu shows a different picture when selected; a procedure shows the same picture either
    // way, and the three kinds of item differ from one another.
    EXPECT_NE(image(submenu, QIcon::Normal), image(submenu, QIcon::Selected));
    EXPECT_EQ(image(procedure, QIcon::Normal), image(procedure, QIcon::Selected));
    EXPECT_NE(image(root, QIcon::Normal), image(submenu, QIcon::Normal));
    EXPECT_NE(image(submenu, QIcon::Normal), image(procedure, QIcon::Normal));
    EXPECT_NE(image(root, QIcon::Normal), image(procedure, QIcon::Normal));

    tree->setCurrentItem(nodeText("Mapas"));  // Command 0: menu 4
    // A click on a submenu item opens its menu level; a click on a procedure item changes neither
    // the menu nor the caption.
    menu->TreeView1_Click();
    EXPECT_EQ(menu->CurrentMenu, 4);
    tree->setCurrentItem(nodeText("Assuntos Pendentes"));  // Command 1
    menu->TreeView1_Click();
    EXPECT_EQ(session::Session().WindowToActivate, "");  // a click runs nothing
    EXPECT_EQ(menu->CurrentMenu, 4);
    // A double-click runs the selected procedure; on a submenu item it opens that level, here menu
    // 2.
    menu->TreeView1_DblClick();
    EXPECT_EQ(session::Session().WindowToActivate, "Assuntos Pendentes");
    tree->setCurrentItem(nodeText("Diário"));
    menu->TreeView1_DblClick();
    EXPECT_EQ(menu->CurrentMenu, 2);
    EXPECT_TRUE(ui::script::shown().isEmpty());
    EXPECT_TRUE(reportlog::reports().isEmpty());
}

TEST_F(MenuForm, F1WithAnyShiftStateOnTheFormsControlsOpensTheDocumentsComponent) {
    const QStringList controls{"TreeView1", "Command1", "Command3", "Command9", "Menu"};
    for (const QString& name : controls) {
        QWidget* w = name == "Menu" ? menu.get() : menu->findChild<QWidget*>(name);
        ASSERT_NE(w, nullptr) << name.toStdString();
        // F1 with no modifier, Shift or Ctrl must replace the documents object on each listed
        // control and on the form itself; F2 must leave it unchanged.
        for (const Qt::KeyboardModifiers mods : {Qt::KeyboardModifiers(Qt::NoModifier),
                                                 Qt::KeyboardModifiers(Qt::ShiftModifier),
                                                 Qt::KeyboardModifiers(Qt::ControlModifier)}) {
            const auto before = menu->DocumentsObject();
            QTest::keyClick(w, Qt::Key_F1, mods);
            EXPECT_NE(menu->DocumentsObject(), before) << name.toStdString() << " " << int(mods);
        }
        const auto before = menu->DocumentsObject();
        QTest::keyClick(w, Qt::Key_F2);
        EXPECT_EQ(menu->DocumentsObject(), before) << name.toStdString();
    }
    EXPECT_TRUE(reportlog::reports().isEmpty());
}

TEST_F(MenuForm, F1OpensANewDocumentsObjectEachTime) {
    // Each call creates a new documents object and shows its frmDocumentos window.
    menu->RunFactura();
    const auto first = menu->DocumentsObject();
    ASSERT_NE(first, nullptr);
    EXPECT_NE(topLevel("frmDocumentos"), nullptr);
    menu->RunFactura();
    EXPECT_NE(menu->DocumentsObject(), first);
    EXPECT_TRUE(reportlog::reports().isEmpty());
}

TEST_F(MenuForm, ModificarResolucaoAsksTheDisplayLayer) {
    QList<int> changes;
    int restarts = 0;
    int answer = desk::ChangeSuccessful;
    // Installs three callbacks: one reports the current mode, one records the flags of each change
    // request and returns the answer set by the test, one counts restarts.
    desk::SetDisplay({[] { return desk::DisplayMode{1024, 768, 32}; },
                      [&](const desk::DisplayMode&, int flags) {
                          changes << flags;
                          return answer;
                      },
                      [&] { ++restarts; }});
    // A successful change is requested twice: first to test the mode for this run, then to apply
    // and store it.
    menu->ModificarResolucao(1024, 768, 32);
    EXPECT_EQ(changes, (QList<int>{desk::ChangeForRun, desk::ChangeAndStore}));
    answer = desk::ChangeBadMode;
    // A bad mode shows the unsupported-mode message and asks for no restart.
    menu->ModificarResolucao(9999, 9999, 32);
    answer = desk::ChangeRestart;
    // A restart answer asks the user; only the Yes leads to a restart, so restarts ends at 1.
    // Three messages in all: the bad mode and the restart question twice.
    ui::script::answer(ui::No);
    menu->ModificarResolucao(800, 600, 16);
    ui::script::answer(ui::Yes);
    menu->ModificarResolucao(800, 600, 16);
    EXPECT_EQ(restarts, 1);
    const auto shown = ui::script::shown();
    ASSERT_EQ(shown.size(), 3);
    EXPECT_EQ(shown[0].text, "Modo gráfico não suportado");
    EXPECT_EQ(shown[1].text, "Tem que reiniciar o PC");
    changes.clear();
    // This depth is rejected before any change request, with one report.
    menu->ModificarResolucao(800, 600, 32768);
    EXPECT_TRUE(changes.isEmpty());
    EXPECT_EQ(reportlog::reports().size(), 1);
    // Removes the callbacks, which capture this test's local variables by reference.
    desk::SetDisplay({});
}

TEST(DateLabels, PortugueseDayAndMonthNamesWhateverTheMachine) {
    const struct {
        QDate date;
        const char* text;
    } cases[] = {
        {QDate(2006, 1, 2), "segunda-feira, 02 janeiro de 2006"},
        {QDate(2024, 3, 5), "terça-feira, 05 março de 2024"},
        {QDate(2026, 12, 13), "domingo, 13 dezembro de 2026"},
    };
    // Day and month names are Portuguese whatever the machine's locale, and the day is written
    // with two digits.
    for (const auto& c : cases) EXPECT_EQ(desk::LongDate(c.date), QString::fromUtf8(c.text));
}

TEST(MessageText, ATypedTextIsWrittenAsAMessageThatReadsBackTheSame) {
    const QString texts[] = {
        "Ligar ao cliente",
        "Renovação da apólice nº 12 — 1.250,00 €",
        "Linha um\nLinha dois\n\nLinha quatro",
        "Chaves {assim} e \\ barras",
        "Fora do código: ş → 中",
        "",
    };
    // Each text is written as RTF and read back. Ends are trimmed before comparing, and every RTF
    // character must be below 0x80, so any non-ASCII character has to be escaped. The empty text
    // is included.
    for (const QString& t : texts) {
        SCOPED_TRACE(t.toStdString());
        const QString rtf = ui::PlainTextToRtf(t);
        EXPECT_TRUE(rtf.startsWith("{\\rtf1"));
        EXPECT_EQ(ui::RtfToPlainText(rtf).trimmed(), t.trimmed());
        for (const QChar c : rtf) EXPECT_LT(c.unicode(), 0x80);  // plain ASCII, as the files keep it
    }
}

TEST(MessageText, ShowsTextAndSimpleFormattingOnly) {
    const struct {
        const char* rtf;
        const char* text;
    } cases[] = {
        {"texto simples", "texto simples"},
        {R"({\rtf1\ansi{\fonttbl{\f0 Arial;}}\f0 Ol\'e1 {\b mundo}\par segunda})", "Olá mundo\nsegunda"},
        {R"({\rtf1 a\u233?b})", "aéb"},
        {R"({\rtf1 antes{\*\generator Word;}{\object{\objdata 0102}}depois})", "antesdepois"},
        {R"({\rtf1 ver {\field{\*\fldinst HYPERLINK "http://x"}{\fldrslt aqui}} fim})", "ver aqui fim"},
        {R"({\rtf1 chave \{ \} e \\})", "chave { } e \\"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rtf);
        EXPECT_EQ(ui::RtfToPlainText(QString::fromUtf8(c.rtf)), QString::fromUtf8(c.text));
    }
    // The HTML form keeps bold and italic as tags, escapes angle brackets, and leaves out a
    // hyperlink's target.
    const QString html = ui::RtfToHtml(R"({\rtf1 {\b negrito} {\i it\'e1lico} <tag>})");
    EXPECT_TRUE(html.contains("<b>negrito</b>"));
    EXPECT_TRUE(html.contains("<i>itálico</i>"));
    EXPECT_TRUE(html.contains("&lt;tag&gt;"));
    EXPECT_FALSE(ui::RtfToHtml(R"({\rtf1 {\field{\*\fldinst HYPERLINK "http://x"}{\fldrslt y}}})").contains("http"));
}

// A program folder whose menu database has no start menu; the rest of the program
// folder (the class table and libraries) is linked in.
QString folderWithoutStartMenu() {
    // Every program file except Menu.db is linked in, and a new Menu.db is written with only the
    // root row for menu 1, so there are no items to fill the start menu.
    const QString dir = testenv::root() + "/no-start-menu";
    QDir().mkpath(dir);
    const QDir program(testenv::programDir());
    for (const QString& f : program.entryList(QDir::Files))
        if (f != "Menu.db") QFile::link(program.absoluteFilePath(f), dir + "/" + f);
    {
        // The named connection lives inside its own block so every QSqlDatabase and QSqlQuery is
        // gone before removeDatabase, as Qt requires.
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "no-start-menu");
        db.setDatabaseName(dir + "/Menu.db");
        EXPECT_TRUE(db.open());
        QSqlQuery q(db);
        q.exec("DROP TABLE IF EXISTS tbMenuItems");
        q.exec("CREATE TABLE tbMenuItems (ID INTEGER PRIMARY KEY, menu_id INTEGER, ItemNumber INTEGER, "
               "ItemText TEXT, Command INTEGER, Argument TEXT, depende INTEGER, swf TEXT)");
        q.exec("INSERT INTO tbMenuItems VALUES (1, 1, 0, 'Menu Principal', 0, NULL, NULL, NULL)");
        db.close();
    }
    QSqlDatabase::removeDatabase("no-start-menu");
    return dir;
}

TEST_F(MenuForm, WithoutAStartMenuTheUserIsToldAndAskedWhetherToClose) {
    // The program folder is taken from this variable, so it is saved now and restored after the
    // loop.
    const QByteArray before = qgetenv("CONTAB_PROGRAM_DIR");
    qputenv("CONTAB_PROGRAM_DIR", folderWithoutStartMenu().toUtf8());
    processes.processes = {{100, "Tarvel", 1000}};
    // Run once with No and once with Yes. Each run answers OK to the missing-menu message and then
    // gives the closing answer. Only Yes unloads the form and ends this process; the window title
    // stays as designed.
    for (const ui::Answer closing : {ui::No, ui::Yes}) {
        ui::script::clear();
        ui::script::answer(ui::OK);
        ui::script::answer(closing);
        menu = std::make_unique<desk::Menu>();
        menu->Form_Load();
        const auto shown = ui::script::shown();
        ASSERT_EQ(shown.size(), 2);
        EXPECT_EQ(shown[0].text, "Não foi indicado nenhum menu principal.");
        EXPECT_EQ(shown[0].title, "Brevo ZUR Software");
        EXPECT_EQ(shown[1].text, "Deseja mesmo fechar a aplicação?");
        EXPECT_EQ(menu->Unloaded(), closing == ui::Yes);
        EXPECT_EQ(menu->ExitCanceled, closing == ui::No);
        EXPECT_EQ(selfEnded, closing == ui::Yes ? 1 : 0);
        EXPECT_EQ(menu->windowTitle(), "Titulo");  // the page stays as designed
    }
    // qputenv with an empty value leaves the variable set but empty, so it is unset when it had no
    // value before.
    qputenv("CONTAB_PROGRAM_DIR", before);
    if (before.isEmpty()) qunsetenv("CONTAB_PROGRAM_DIR");
    EXPECT_TRUE(reportlog::reports().isEmpty());
}

TEST_F(MenuForm, TerminarAplicacaoEndsThisUsersProcessesOfThatProgramAndThisOneLast) {
    // Own process 100, user 1000.
    processes.processes = {{100, "Tarvel", 1000},  {101, "tarvel", 1000}, {102, "Tarvel", 1001},
                           {103, "XTarvel", 1000}, {104, "TARVEL.EXE", 1000}, {105, "Tarvel.exe.bak", 1000}};
    QString name = "Tarvel.exe";
    EXPECT_TRUE(menu->TerminarAplicacao(name));
    EXPECT_EQ(processes.ended, (QList<qint64>{101, 104}));  // never another user's, never a longer name
    EXPECT_EQ(selfEnded, 1);                                // and this one ends itself after them
    // TerminarAplicacao takes the name by reference; the test checks it comes back unchanged.
    EXPECT_EQ(name, "Tarvel.exe");

    processes.ended.clear();
    selfEnded = 0;
    QString other = "Upgrade.exe";
    // With no matching process the method returns false and ends nothing, not even this process.
    EXPECT_FALSE(menu->TerminarAplicacao(other));  // nothing matched
    EXPECT_TRUE(processes.ended.isEmpty());
    EXPECT_EQ(selfEnded, 0);
    EXPECT_TRUE(reportlog::reports().isEmpty());
}

// A one-page web server on the loopback address.
class OnePageServer : public QTcpServer {
public:
    // Answers only once the request headers have ended with a blank line. It sends the body with
    // its length and "Connection: close", then disconnects. It listens on the loopback address on
    // a port the system picks.
    explicit OnePageServer(QByteArray body) : body_(std::move(body)) {
        connect(this, &QTcpServer::newConnection, this, [this] {
            QTcpSocket* s = nextPendingConnection();
            connect(s, &QTcpSocket::readyRead, s, [this, s] {
                if (!s->readAll().contains("\r\n\r\n")) return;
                s->write("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nConnection: close\r\nContent-Length: " +
                         QByteArray::number(body_.size()) + "\r\n\r\n" + body_);
                s->disconnectFromHost();
            });
        });
        listen(QHostAddress::LocalHost);
    }

private:
    QByteArray body_;
};

TEST_F(MenuForm, VerHTMLReadsTheAddressOrGivesAnEmptyTextAndAReport) {
    QByteArray page = "<html>" + QByteArray(5000, 'a') + "</html>";  // more than one 2048-byte piece
    OnePageServer server(page);
    ASSERT_TRUE(server.isListening());
    QString url = QStringLiteral("http://127.0.0.1:%1/").arg(server.serverPort());
    // The body is read back whole and converted as Latin-1, which matches the plain ASCII page.
    EXPECT_EQ(menu->VerHTML(url), QString::fromLatin1(page));
    EXPECT_TRUE(reportlog::reports().isEmpty());

    // With the server closed the connection is refused, so VerHTML returns an empty string and
    // writes one report naming the form and VerHTML.
    server.close();  // nobody listens there any more
    EXPECT_EQ(menu->VerHTML(url), QString());
    ASSERT_EQ(reportlog::reports().size(), 1);
    EXPECT_TRUE(reportlog::reports()[0].startsWith("Brevo Software|Menu|Menu|VerHTML|"));
}

}  // namespace
