/*
 * Tests the contacts desk window against rows written straight into the session's database: its
 * category tree with counts, its issue list with lateness, contact and date suffixes, and its
 * detail pane. It also covers record windows opened and created through the communications
 * component, which call the desk back, and Run's dispatch of function indexes to fake modules and
 * year-end windows. The remaining tests cover closing with its question, the profile name and
 * repair code, resizing in twips and the site link. The fixture opens the session on the embedded
 * engine, adds one user and six issues, and swaps in fake processes and a counting self-ender.
 * Each test then calls load, after those rows exist, because Form_Load reads them.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QCalendarWidget>
#include <QDateTimeEdit>
#include <QKeyEvent>
#include <QPointer>
#include <QPushButton>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextEdit>
#include <QTreeWidget>

#include "Shared_Modules/modEncriptSerial.h"
#include "Shared_Modules/modRegistry.h"
#include "main/desk/Menu.h"
#include "main/desk/frmMainContactos.h"
#include "platform/paths/Paths.h"
#include "platform/shell/Shell.h"
#include "platform/ui/Boxes.h"
#include "platform/ui/Timer.h"
#include "platform/ui/RtfText.h"
#include "platform/ui/Twips.h"
#include "tests/Shared_Modules/data/ReportLog.h"
#include "tests/main/desk/DeskFixture.h"
#include "tests/support/LostReads.h"
#include "tests/support/LayoutRoundTrip.h"

using desk::frmMainContactos;

namespace {

// Only top-level items, in list order; children are ignored, unlike nodeByText.
QStringList itemTexts(QTreeWidget* list) {
    QStringList out;
    for (int i = 0; i < list->topLevelItemCount(); ++i) out << list->topLevelItem(i)->text(0);
    return out;
}

// Returns the first item, depth first, whose text begins with the prefix, so "Assuntos
// Respondidos" matches whatever count follows it. Returns null when no item matches.
QTreeWidgetItem* nodeByText(QTreeWidget* tree, const QString& prefix) {
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        if ((*it)->text(0).startsWith(prefix)) return *it;
    return nullptr;
}

class MainWindow : public ::testing::Test {
protected:
    void SetUp() override {
        deskfix::registerFakeModules();
        deskfix::openSession(testdb::Engine::Embedded);
        auto& s = session::Session();
        s.RegistryServer = "Contabilidade";
        s.LoginName = "ana";
        s.SessionUser = "ana";
        s.NewVersionAnswered = true;
        // Module objects are dropped so that each test's Run creates fresh fake modules.
        for (auto& m : s.ModuleObjects) m.reset();
        deskfix::loginSearchObjects(testdb::Engine::Embedded);
        deskfix::addUser(1, "ana", "U");
        deskfix::calls().clear();
        deskfix::failures().clear();
        process::setTable(&processes);
        // Closing the desk ends the program through this hook; here it only counts, and the
        // closing test expects exactly one call.
        process::setSelfEnder([this] { ++selfEnded; });
        ui::script::clear();
        reportlog::clear();
        // A small desk: two pending and late (one of state 1), one answered, one
        // resolved without a contact, one scheduled, and one the user may not see.
        now = deskfix::serverNow();
        // Issue 1, at 36 hours, and issue 2, at 35 hours, sit on either side of the step from one
        // day late to two (see DaysLateAndOtherSuffixes).
        deskfix::addIssue(1, 0, now.addSecs(-36 * 3600), "Ligar", "U1", "", "{\\rtf1 {\\b Urgente}}");
        deskfix::addIssue(2, 1, now.addSecs(-35 * 3600), "Enviar");
        deskfix::addIssue(3, 2, now.addDays(-1), "Respondido");
        deskfix::addIssue(4, 3, now.addDays(-2), "Resolvido");
        deskfix::addIssue(5, 0, now.addDays(2), "Agendado");
        // Issue 6 carries the code Z1 rather than U1, so it appears in no list and in no count.
        deskfix::addIssue(6, 0, now.addDays(-1), "Alheio", "Z1");
    }
    void TearDown() override {
        // The window is destroyed while the fake process table and self-ender are still installed.
        window.reset();
        process::setTable(nullptr);
        process::setSelfEnder(nullptr);
    }
    void load() {
        window = std::make_unique<frmMainContactos>();
        window->Form_Load();
    }

    QDateTime now;
    ui::ManualClock clock;
    deskfix::FakeProcesses processes;
    int selfEnded = 0;
    std::unique_ptr<frmMainContactos> window;
};

TEST_F(MainWindow, LoadFillsTheDeskByStateWithCounts) {
    load();
    EXPECT_EQ(window->windowTitle(), "Brevo Contabilidade Software");
    EXPECT_FALSE(window->FXFriendlyName->isVisibleTo(window.get()));
    EXPECT_EQ(itemTexts(window->TreeView1).size(), 1);
    QTreeWidgetItem* root = window->TreeView1->topLevelItem(0);
    EXPECT_EQ(root->text(0), "Gestão de Pendentes");
    // Four categories under one root. Resolvidos shows no count although issue 4 is resolved.
    ASSERT_EQ(root->childCount(), 4);
    EXPECT_EQ(root->child(0)->text(0), "Assuntos por Resolver (2)");
    EXPECT_EQ(root->child(1)->text(0), "Assuntos Respondidos (1)");
    EXPECT_EQ(root->child(2)->text(0), "Assuntos Resolvidos");
    EXPECT_EQ(root->child(3)->text(0), "Assuntos Agendados (1)");
    EXPECT_EQ(window->ListView1->headerItem()->text(0), "Assuntos por Resolver (2)");
    // Only issues 1 and 2 are listed: issue 5 is due in the future and issue 6 belongs to another
    // user.
    EXPECT_EQ(itemTexts(window->ListView1),
              (QStringList{"Ligar   (2 dias de atraso)", "Enviar   (1 dia de atraso)"}));
    // Images by state, tooltip a blank without a contact, the first issue shown.
    EXPECT_EQ(window->ListView1->topLevelItem(0)->data(0, Qt::UserRole + 2).toInt(), 1);
    EXPECT_EQ(window->ListView1->topLevelItem(1)->data(0, Qt::UserRole + 2).toInt(), 2);
    // An issue without a contact gets a single space as its tooltip, never an empty one.
    EXPECT_EQ(window->ListView1->topLevelItem(0)->toolTip(0), " ");
    EXPECT_EQ(window->FXAssunto->text(), "Ligar");
    EXPECT_EQ(window->FXEstado->text(), "Por resolver");
    EXPECT_TRUE(window->Label_Estado->isVisibleTo(window.get()));
    // The stored RTF message is shown as its plain text, without its codes.
    EXPECT_EQ(window->FXDescrit->toPlainText(), "Urgente");

    // Each category by its node.
    const struct {
        const char* node;
        QStringList items;
    } categories[] = {
        {"Assuntos Respondidos", {"Respondido"}},
        {"Assuntos Resolvidos", {"Resolvido "}},
        {"Assuntos Agendados", {"Agendado   (" + now.addDays(2).toString("dd-MM-yyyy HH:mm") + ")"}},
        {"Gestão de Pendentes", {"Ligar   (2 dias de atraso)", "Enviar   (1 dia de atraso)"}},
    };
    // After each click the list's heading equals the clicked node's text, count included. Clicking
    // the root lists the same issues as Assuntos por Resolver.
    for (const auto& c : categories) {
        SCOPED_TRACE(c.node);
        QTreeWidgetItem* n = nodeByText(window->TreeView1, c.node);
        window->TreeView1->setCurrentItem(n);
        window->TreeView1_NodeClick(n);
        EXPECT_EQ(itemTexts(window->ListView1), c.items);
        EXPECT_EQ(window->ListView1->headerItem()->text(0), n->text(0));
    }
    // The root keeps its bare text after being clicked; no count is added to it.
    EXPECT_EQ(root->text(0), "Gestão de Pendentes");
    EXPECT_TRUE(reportlog::reports().isEmpty());
}

TEST_F(MainWindow, DaysLateAndOtherSuffixes) {
    // A fixed time, so the suffixes do not depend on the database or the clock.
    const QDateTime t(QDate(2024, 3, 5), QTime(12, 0));
    const struct {
        int hoursAgo;
        const char* suffix;
    } late[] = {{12, ""}, {35, "   (1 dia de atraso)"}, {36, "   (2 dias de atraso)"},
                {60, "   (2 dias de atraso)"}, {0, ""}, {-30, ""}};
    for (const auto& c : late) {
        SCOPED_TRACE(c.hoursAgo);
        EXPECT_EQ(desk::IssueSuffix(desk::category::PorResolver, t.addSecs(-3600 * c.hoursAgo), QVariant(), t),
                  QString::fromUtf8(c.suffix));
    }
    // The root category shows lateness as well.
    EXPECT_EQ(desk::IssueSuffix(desk::category::Root, t.addDays(-3), QVariant(), t), "   (3 dias de atraso)");
    // Resolvidos shows the contact in brackets, or a single space when there is none. Agendados
    // shows the due date as dd-MM-yyyy HH:mm. Respondidos shows nothing.
    EXPECT_EQ(desk::IssueSuffix(desk::category::Resolvidos, t, "Ana", t), "   (Ana)");
    EXPECT_EQ(desk::IssueSuffix(desk::category::Resolvidos, t, QVariant(), t), " ");
    EXPECT_EQ(desk::IssueSuffix(desk::category::Agendados, QDateTime(QDate(2024, 1, 2), QTime(9, 5)), QVariant(), t),
              "   (02-01-2024 09:05)");
    EXPECT_EQ(desk::IssueSuffix(desk::category::Respondidos, t, "Ana", t), "");
}

TEST_F(MainWindow, RefreshKeepsTheSelectionAndTheCallBackSelectsTheIssue) {
    load();
    window->ListView1->setCurrentItem(window->ListView1->topLevelItem(1));
    window->ListView1_ItemClick(window->ListView1->topLevelItem(1));
    EXPECT_EQ(window->FXAssunto->text(), "Enviar");
    // Issue 1 becomes answered behind the desk's back, so the refill drops it from the list and
    // Respondidos counts 2 instead of 1.
    session::Session().SqlServer.execute("UPDATE tbContactos_Comunicacoes SET estado_id = 2 WHERE comunicacao_id = 1");
    window->Fill_Pendentes();
    EXPECT_EQ(itemTexts(window->ListView1), QStringList{"Enviar   (1 dia de atraso)"});
    EXPECT_EQ(window->TreeView1->topLevelItem(0)->child(1)->text(0), "Assuntos Respondidos (2)");

    deskfix::addIssue(7, 0, now.addSecs(-60), "Novo");
    // The desk re-reads and selects issue 7. Being only a minute old, its item carries no lateness
    // suffix.
    window->RemoteKey(7, 0);
    EXPECT_EQ(window->ListView1->currentItem()->text(0), "Novo");
    EXPECT_EQ(window->FXAssunto->text(), "Novo");
    // Issue 3 is answered, not in the shown category, so the selection stays on issue 7.
    window->RemoteKey(3, 0);  // in another category: nothing more
    EXPECT_EQ(window->ListView1->currentItem()->text(0), "Novo");

    // An empty category clears the pane.
    QTreeWidgetItem* resolved = nodeByText(window->TreeView1, "Assuntos Resolvidos");
    // This removes issue 4, the only resolved row, so Assuntos Resolvidos reads as empty.
    session::Session().SqlServer.execute("DELETE FROM tbContactos_Comunicacoes WHERE estado_id > 2");
    window->TreeView1->setCurrentItem(resolved);
    window->TreeView1_NodeClick(resolved);
    EXPECT_EQ(window->ListView1->topLevelItemCount(), 0);
    EXPECT_EQ(window->FXAssunto->text(), "");
    EXPECT_FALSE(window->Label_Estado->isVisibleTo(window.get()));
    // With no item in the list, the double click creates no communications object.
    window->ListView1_DblClick();  // an empty list: nothing
    EXPECT_EQ(window->CommunicationsObject(), nullptr);
    EXPECT_TRUE(reportlog::reports().isEmpty());
}

// The visible record windows of the communications component, by title.
QStringList recordWindows() {
    // Sorted so that comparisons do not depend on the order in which windows were opened.
    QStringList out;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == "frmComunicacao" && w->isVisible()) out << w->windowTitle();
    out.sort();
    return out;
}

QWidget* recordWindow(const QString& title) {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == "frmComunicacao" && w->isVisible() && w->windowTitle() == title) return w;
    return nullptr;
}

TEST_F(MainWindow, OpeningAndCreatingGoThroughTheCommunicationsComponent) {
    load();
    // Opens the current item, issue 1, which is listed first.
    window->ListView1_DblClick();
    const auto first = window->CommunicationsObject();
    ASSERT_NE(first, nullptr);
    QWidget* record = recordWindow("Comunicação nº 1");
    ASSERT_NE(record, nullptr);
    // The message shows as its text, not its codes; an opened record is read only.
    auto* message = record->findChild<QPlainTextEdit*>("FXMensagem");
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->toPlainText().trimmed(), "Urgente");
    EXPECT_TRUE(message->isReadOnly());
    EXPECT_TRUE(record->findChild<QLineEdit*>("FXAssunto")->isReadOnly());
    // A record that is opened rather than new has no save button.
    EXPECT_EQ(record->findChild<QWidget*>("cmdGravar"), nullptr);
    // Its window closing calls the desk back.
    session::Session().SqlServer.execute("UPDATE tbContactos_Comunicacoes SET assunto = 'Ligar já' WHERE comunicacao_id = 1");
    record->close();
    EXPECT_EQ(window->ListView1->currentItem()->text(0), "Ligar já   (2 dias de atraso)");

    // Each creation goes through a new communications object.
    window->mnAssuntosPendentesCriar_Click();
    EXPECT_NE(window->CommunicationsObject(), first);
    recordWindow("Novo Assunto Pendente")->close();
    // An issue deleted after the fill opens nothing.
    session::Session().SqlServer.execute("DELETE FROM tbContactos_Comunicacoes WHERE comunicacao_id = 1");
    const auto created = window->CommunicationsObject();
    window->ListView1->setCurrentItem(window->ListView1->topLevelItem(0));
    window->ListView1_DblClick();
    EXPECT_EQ(window->CommunicationsObject(), created);
    EXPECT_TRUE(reportlog::reports().isEmpty());
}

TEST_F(MainWindow, RecordWindowsOutliveTheObjectThatOpenedThemAndAnEmptyAreaDoubleClickOpens) {
    load();
    window->show();
    QCoreApplication::processEvents();
    QWidget* viewport = window->ListView1->viewport();
    ASSERT_EQ(window->ListView1->topLevelItemCount(), 2);
    const QRect lastItem = window->ListView1->visualItemRect(window->ListView1->topLevelItem(1));
    // Leaves at least 20 pixels below the last item, so the point clicked later is empty list
    // area.
    ASSERT_LT(lastItem.bottom() + 20, viewport->height());

    // A double click on an item opens it; one on the empty area below opens the selected one.
    // (A double click begins with a click.)
    QTest::mouseClick(viewport, Qt::LeftButton, {}, lastItem.center());
    QTest::mouseDClick(viewport, Qt::LeftButton, {}, lastItem.center());
    EXPECT_EQ(recordWindows(), QStringList{"Comunicação nº 2"});
    window->ListView1->setCurrentItem(window->ListView1->topLevelItem(0));
    // Ten pixels above the viewport's bottom edge, below every item.
    const QPoint empty(10, viewport->height() - 10);
    QTest::mouseClick(viewport, Qt::LeftButton, {}, empty);
    QTest::mouseDClick(viewport, Qt::LeftButton, {}, empty);
    // The first record window stays open though the window's object was replaced.
    EXPECT_EQ(recordWindows(), (QStringList{"Comunicação nº 1", "Comunicação nº 2"}));
    window->mnAssuntosPendentesCriar_Click();
    EXPECT_EQ(recordWindows().size(), 3);

    // Closed, a record window frees itself and calls the desk back.
    QPointer<QWidget> closed = recordWindow("Comunicação nº 2");
    closed->close();
    // The closed window deletes itself later; flushing deferred deletes lets the QPointer turn
    // null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(closed.isNull());
    EXPECT_EQ(recordWindows().size(), 2);
    // Closed so that no record window is left over for later tests.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == "frmComunicacao") w->close();
    EXPECT_TRUE(reportlog::reports().isEmpty());
}

TEST_F(MainWindow, ANewIssueIsTypedSavedAndShownAtOnce) {
    // Where the communications component finds the program's database, as the login leaves it.
    const testdb::TestDatabase& db = testdb::shared(testdb::Engine::Embedded);
    // The component reads the database location from these settings, not from the session's
    // connection.
    const QString key = session::ProgramKey();
    sm::DefinirValorString("HKEY_LOCAL_MACHINE\\SOFTWARE\\Quendra\\Shared\\ucPelvin", "DataServer", "Contabilidade");
    sm::DefinirValorString(key, "dtDataSource", db.program.dataSource);
    sm::DefinirValorString(key, "dtInitialCatalog", db.program.initialCatalog);
    sm::DefinirValorString(key, "dtSecurityInfo", "False");
    sm::DefinirValorString(key, "dtUser", db.program.user);
    sm::DefinirValorString(key, "dtPassword", sm::EncriptSerial(db.program.password));
    sm::DefinirValorString(key, "LastLogon", "ana");
    load();

    window->mnAssuntosPendentesCriar_Click();
    QWidget* record = recordWindow("Novo Assunto Pendente");
    ASSERT_NE(record, nullptr);
    auto* assunto = record->findChild<QLineEdit*>("FXAssunto");
    auto* mensagem = record->findChild<QPlainTextEdit*>("FXMensagem");
    auto* dataHora = record->findChild<QDateTimeEdit*>("FXDataHora");
    ASSERT_TRUE(assunto && mensagem && dataHora);
    // Month 7 named in Portuguese shows that the calendar uses the Portuguese locale.
    EXPECT_EQ(dataHora->calendarWidget()->locale().monthName(7), QStringLiteral("julho"));  // Portuguese calendar
    EXPECT_FALSE(assunto->isReadOnly());
    EXPECT_FALSE(mensagem->isReadOnly());
    // The user's own code with the grant digit; due now, pending.
    EXPECT_EQ(record->findChild<QLineEdit*>("FXUserCode")->text(), "U1");
    EXPECT_EQ(record->findChild<QComboBox*>("FXEstado")->currentText(), "Por resolver");
    // Due time within two minutes of the server time taken in SetUp.
    EXPECT_LE(qAbs(dataHora->dateTime().secsTo(now)), 120);

    // Without a subject nothing is saved.
    auto* gravar = record->findChild<QPushButton*>("cmdGravar");
    ASSERT_NE(gravar, nullptr);
    // With the subject empty, one box is shown and the window stays open.
    gravar->click();
    EXPECT_EQ(ui::script::shown().size(), 1);
    EXPECT_TRUE(recordWindow("Novo Assunto Pendente"));

    QTest::keyClicks(assunto, "Renova");
    // insert puts in the accented text that keyClicks cannot type. The braces test that RTF
    // control characters in the subject survive saving.
    assunto->insert("ção da apólice {AU}");  // as typed: the test keyboard has no accents
    // The backslash, also an RTF control character, must come back unchanged after conversion to
    // and from RTF.
    QTest::keyClicks(mensagem, "Ligar ao cliente\\ antes das 10h");
    // An hour earlier, so the new issue is already late when the desk lists it.
    dataHora->setDateTime(dataHora->dateTime().addSecs(-3600));
    gravar->click();
    EXPECT_FALSE(recordWindow("Novo Assunto Pendente"));
    ado::Recordset rs = session::Session().SqlServer.openRecordset(
        "SELECT * FROM tbContactos_Comunicacoes WHERE assunto = 'Renovação da apólice {AU}'");
    ASSERT_FALSE(rs.eof());
    EXPECT_EQ(rs.value("estado_id").toInt(), 1);
    EXPECT_EQ(rs.value("user_code").toString(), "U1");
    EXPECT_EQ(rs.value("recebido_por").toString(), "ana");
    EXPECT_EQ(ui::RtfToPlainText(rs.value("mensagem").toString()).trimmed(), "Ligar ao cliente\\ antes das 10h");
    // The desk was called back: the new issue is listed, selected and shown.
    const QString id = rs.value("comunicacao_id").toString();
    ASSERT_NE(window->ListView1->currentItem(), nullptr);
    // The item keeps "#" followed by the issue's id in UserRole, and that is how the selection is
    // matched to the saved row.
    EXPECT_EQ(window->ListView1->currentItem()->data(0, Qt::UserRole).toString(), "#" + id);
    EXPECT_EQ(window->FXAssunto->text(), "Renovação da apólice {AU}");
    // The list's heading counts it, as the tree does.
    const QString heading = window->ListView1->headerItem()->text(0);
    EXPECT_EQ(heading, window->TreeView1->currentItem()->text(0));
    // The heading's count equals the number of listed items, so the callback refreshed the count
    // together with the list.
    EXPECT_EQ(heading, QString("Assuntos por Resolver (%1)").arg(window->ListView1->topLevelItemCount()));
    EXPECT_TRUE(reportlog::reports().isEmpty());
}

// On the server, a category whose read is cut while it waits (its server process ended,
// as a restart ends it) is told in one box, in the list's own words, never shown as an
// empty category; asked again, it is read.
TEST_F(MainWindow, ACategoryCutWhileItsReadWaitsIsToldNotShownEmpty) {
    testdb::skipWithoutEngine(testdb::Engine::Server);
    if (IsSkipped() || HasFatalFailure()) return;
    // openSession empties the tables, so this server database holds only user 1 and issue 3.
    deskfix::openSession(testdb::Engine::Server);
    deskfix::addUser(1, "ana", "U");
    deskfix::addIssue(3, 2, deskfix::serverNow().addDays(-1), "Respondido");
    load();
    QTreeWidgetItem* answered = nodeByText(window->TreeView1, "Assuntos Respondidos");
    ASSERT_NE(answered, nullptr);
    ui::script::clear();
    reportlog::clear();
    {
        // While this object lives, a read of the named table has its server process ended while it
        // waits.
        lostlinks::ReadCutWhileWaiting cut(testdb::shared(testdb::Engine::Server).program,
                                           {QStringLiteral("tbContactos_Comunicacoes")});
        window->TreeView1->setCurrentItem(answered);
        window->TreeView1_NodeClick(answered);
        // Exactly one server process was ended, so only one read was cut.
        EXPECT_EQ(cut.ended(), 1);
    }
    const auto shown = ui::script::shown();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0].text, QStringLiteral("A lista de assuntos não foi lida: a ligação à base de dados perdeu-se. "
                                            "Nada foi alterado. Pode pedi-la de novo."));
    const QStringList reports = reportlog::reports();
    ASSERT_EQ(reports.size(), 1);
    // The report must not say that anything was saved.
    EXPECT_FALSE(reports[0].contains(QStringLiteral("gravado"))) << reports[0].toStdString();

    // The cut has gone out of scope, so this same click reads normally.
    window->TreeView1_NodeClick(answered);
    EXPECT_EQ(itemTexts(window->ListView1), QStringList{"Respondido"});
    EXPECT_EQ(window->FXAssunto->text(), "Respondido");
}

TEST_F(MainWindow, ALongSubjectShowsFromItsStart) {
    deskfix::addIssue(8, 0, now.addSecs(-600),
                      "Renovação da apólice AU-10-051234 de Joaquim Manuel Ferreira, com pedido de novação da apólice");
    load();
    window->show();
    window->RemoteKey(8, 0);
    // Cursor at position 0 means the subject is shown from its start, not scrolled to its end.
    EXPECT_EQ(window->FXAssunto->cursorPosition(), 0);
    window->ListView1_DblClick();
    QWidget* record = recordWindow("Comunicação nº 8");
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->findChild<QLineEdit*>("FXAssunto")->cursorPosition(), 0);
    record->close();
}

TEST_F(MainWindow, RunDispatchesEveryIndex) {
    load();
    desk::LoadMenu();
    const struct {
        int index;
        const char* call;
        const char* caption;
    } rows[] = {
        {0, "ZUR_Vazideviriv.NovoRegisto( ,missing,0,none)", "Lançamento no Diário"},
        {1, "", ""},
        {2, "Varnel.Show", "Plano de Contas (Estrutura Contabilística)"},
        {3, "", "Pesquisa de Vuvudedez"},
        {4, "ZUR_Lumet.Show", "Demonstração de Resultados (Estrutura Contabilística)"},
        {5, "Balanco.Show", "Balanço (Estrutura Contabilística)"},
        {6, "ZUR_Mapas.ShowLumet", "Demonstração de Resultados"},
        {7, "ZUR_Mapas.ShowBalanco", "Balanço"},
        {8, "ZUR_Mapas.ShowBalancete", "Balancete"},
        {9, "", "Pesquisa de Revuzavovev"},
        {10, "ZUR_Mapas.ShowDiario", "Diário"},
        {11, "", ""},
        {13, "", "Pesquisa de Documentos"},
        {16, "", ""},
        {-1, "", ""},
    };
    int notices = 0;
    for (const auto& r : rows) {
        SCOPED_TRACE(r.index);
        deskfix::calls().clear();
        session::Session().WindowToActivate.clear();
        window->Run(r.index);
        EXPECT_EQ(deskfix::calls().join(';'), QString::fromUtf8(r.call));
        EXPECT_EQ(session::Session().WindowToActivate, QString::fromUtf8(r.caption));
        if (r.index == 1 || r.index == 11) ++notices;
    }
    const auto shown = ui::script::shown();
    ASSERT_EQ(shown.size(), notices);
    for (const auto& s : shown)
        EXPECT_EQ(s.text, "Módulo ou função não disponível. Contacte o Administrador de Sistema.");
    // 12, 14 and 15 open the year-end windows, without the procedure library: the
    // integration view's one instance, and a new closing or opening window each time.
    ui::script::clear();
    // 12 and 14 are run twice: the integration view keeps one instance while closing windows add
    // up, giving the counts 1, 2 and 1 below.
    for (int index : {12, 14, 15, 12, 14}) {
        session::Session().WindowToActivate.clear();
        window->Run(index);
        EXPECT_EQ(session::Session().WindowToActivate, "");
    }
    EXPECT_TRUE(deskfix::calls().isEmpty());
    EXPECT_TRUE(ui::script::shown().isEmpty());
    // The search lists the rows above opened stay open too; only the year-end windows count.
    QMap<QString, int> opened;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w != window.get() && w->objectName() != "frmPesquisa") ++opened[w->objectName()];
    EXPECT_EQ(opened, (QMap<QString, int>{{"frmIntegracao", 1}, {"frmEncerramento", 2}, {"frmAbertura", 1}}));
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w != window.get()) w->close();
    // F1 in the detail pane: a new journal entry.
    deskfix::calls().clear();
    // The key is sent with Shift held, to the subject field rather than to the window.
    QKeyEvent f1(QEvent::KeyPress, Qt::Key_F1, Qt::ShiftModifier);
    QApplication::sendEvent(window->FXAssunto, &f1);
    EXPECT_EQ(deskfix::calls(), QStringList{"ZUR_Vazideviriv.NovoRegisto( ,missing,0,none)"});
}

TEST_F(MainWindow, ClosingAsksAndNoKeepsTheWindowOpen) {
    load();
    QPointer<desk::Menu> menu = desk::LoadMenu();
    window->show();
    // A scripted No refuses the close, and the menu is neither cancelled nor unloaded.
    ui::script::answer(ui::No);
    EXPECT_FALSE(window->close());
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(menu->ExitCanceled);
    EXPECT_FALSE(menu->Unloaded());
    ui::script::answer(ui::No);
    EXPECT_FALSE(window->close());  // asked again
    // Each close attempt asks again, which gives two boxes.
    EXPECT_EQ(ui::script::shown().size(), 2);

    // The only listed process is the fixture's own pid and uid.
    processes.processes = {{100, "Tarvel", 1000}};
    ui::script::answer(ui::Yes);
    EXPECT_TRUE(window->close());
    EXPECT_TRUE(menu->Unloaded());
    // A confirmed close ends the program once through the self-ender and closes the session's
    // connection.
    EXPECT_EQ(selfEnded, 1);
    EXPECT_FALSE(session::Session().SqlServer.isOpen());
    // Flushing deferred deletes shows the menu was deleted, not merely hidden.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(menu.isNull());  // unloaded, not hidden
}

TEST_F(MainWindow, ProfileNameAndTheRepairCode) {
    // With a profile name set, the title gains " - " and the name, and the name label is shown.
    sm::DefinirValorString(session::ProgramKey(), "dtFriendlyName", "Servidor Lisboa");
    load();
    EXPECT_EQ(window->windowTitle(), "Brevo Contabilidade Software - Servidor Lisboa");
    EXPECT_TRUE(window->FXFriendlyName->isVisibleTo(window.get()));
    EXPECT_EQ(window->FXFriendlyName->text(), "Servidor Lisboa");

    // The access code is typed unseen; a wrong one opens nothing and says nothing.
    ui::script::answer(QString("MIRTOLAVEQUINOR"));
    window->FXFriendlyName_DblClick();
    auto shown = ui::script::shown();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0].kind, "InputBox");
    EXPECT_EQ(shown[0].title, "Alteração de Documento de Sistema");
    EXPECT_EQ(shown[0].text, "Digite a password:");
    ui::script::clear();
    ui::script::answer(QString("mirtolavequinor"));
    window->FXFriendlyName_DblClick();
    // The one box is the code prompt. No message follows; the repair window opens instead.
    EXPECT_EQ(ui::script::shown().size(), 1);  // the code; then the repair tool opens
    QWidget* repair = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->objectName() == "frmAutomaticRepair") repair = w;
    ASSERT_NE(repair, nullptr);
    EXPECT_EQ(repair->windowTitle(), "Reparação de Revuzavovev Automáticos");
    repair->close();
    // Cleared, since the setting persists into later tests.
    sm::DefinirValorString(session::ProgramKey(), "dtFriendlyName", "");
}

TEST_F(MainWindow, ResizeGivesAQuarterToTheListsAndTheRestToThePaneAndKeepsAMinimum) {
    load();
    window->show();
    QCoreApplication::processEvents();
    const auto g = [](QWidget* w) { return ui::TwipsGeometry(w); };
    const QRect list = g(window->ListView1), tree = g(window->TreeView1), assunto = g(window->FXAssunto),
                descrit = g(window->FXDescrit), site = g(window->FXSite), line2 = g(window->Line2);
    const QSize before = ui::TwipsSize(window.get());

    // Grows the window by 6000 by 3000 twips. The lists take a quarter of the added width (1500),
    // the pane takes three quarters (4500), and the site label moves right by the full 6000.
    ui::SetTwipsSize(window.get(), before + QSize(6000, 3000));
    QCoreApplication::processEvents();
    ASSERT_EQ(ui::TwipsSize(window.get()), before + QSize(6000, 3000));
    // Widths and places exactly; heights to the pixel, as sizes are kept in whole pixels.
    const auto sameBox = [&](QWidget* w, const QRect& before, int dx, int dw, int dh) {
        const QRect now = g(w);
        EXPECT_EQ(now.left(), before.left() + dx) << w->objectName().toStdString();
        EXPECT_EQ(now.top(), before.top()) << w->objectName().toStdString();
        EXPECT_EQ(now.width(), before.width() + dw) << w->objectName().toStdString();
        // Heights may differ by up to 15 twips, because sizes are kept in whole pixels.
        EXPECT_NEAR(now.height(), before.height() + dh, 15) << w->objectName().toStdString();
    };
    sameBox(window->ListView1, list, 0, 1500, 3000);
    sameBox(window->TreeView1, tree, 0, 1500, 0);
    sameBox(window->FXAssunto, assunto, 1500, 4500, 0);
    sameBox(window->FXDescrit, descrit, 1500, 4500, 3000);
    sameBox(window->FXSite, site, 6000, 0, 0);
    EXPECT_EQ(g(window->Label_Estado).left(), g(window->FXAssunto).left());
    EXPECT_EQ(g(window->Line3).left(), g(window->FXDescrit).left());
    EXPECT_EQ(g(window->Line3).width(), g(window->FXDescrit).width());
    EXPECT_EQ(g(window->Line2).width(), line2.width() + 6000);
    EXPECT_TRUE(reportlog::reports().isEmpty());

    // Too small: the window keeps 4000 by 2000 twips.
    ui::SetTwipsSize(window.get(), QSize(1500, 750));
    QCoreApplication::processEvents();
    // The limit is 4000 by 2000 twips; the checks allow 10 twips less for pixel rounding.
    EXPECT_GE(ui::TwipsSize(window.get()).width(), 3990);
    EXPECT_GE(ui::TwipsSize(window.get()).height(), 1990);
}

TEST_F(MainWindow, ShrunkToItsLeastSizeAndGrownBackEveryControlIsWhereItWas) {
    load();
    testenv::expectLayoutRoundTrip(window.get());
}

TEST_F(MainWindow, TheSiteLabelOpensTheMakersSiteByAssociation) {
    load();
    // While recording, shell requests are captured rather than carried out, so clicking the label
    // starts nothing.
    shell::StartRecording();
    QTest::mouseClick(window->FXSite, Qt::LeftButton);
    const QList<shell::Request> asked = shell::Recorded();
    shell::StopRecording();
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0].verb, "open");
    EXPECT_EQ(asked[0].target, frmMainContactos::SiteAddress());
    EXPECT_EQ(asked[0].workingDir, paths::programFolder());
    EXPECT_TRUE(ui::script::shown().isEmpty());
}

}  // namespace
