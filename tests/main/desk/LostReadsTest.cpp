// The desk's reads when the server is gone (its links cut and new ones never answered) or
// its link silent (met first by a notices' timer's read): every click that reads gives one box in its own words after at most one
// wait, and what the desk shows after is never an empty list or a count as if it were the
// answer.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QThread>
#include <QTreeWidget>
#include <functional>
#include <memory>

#include "main/desk/Menu.h"
#include "main/desk/frmMainContactos.h"
#include "platform/ado/LostLinkLatch.h"
#include "platform/ui/Boxes.h"
#include "tests/Shared_Modules/data/ReportLog.h"
#include "tests/main/desk/DeskFixture.h"
#include "tests/support/LinkLoss.h"
#include "tests/support/TopLevels.h"

namespace {

using desk::frmMainContactos;

const QString kLost = QStringLiteral(": a ligação à base de dados perdeu-se. Nada foi alterado.");

QTreeWidgetItem* nodeByText(QTreeWidget* tree, const QString& prefix) {
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        if ((*it)->text(0).startsWith(prefix)) return *it;
    return nullptr;
}

QStringList nodeTexts(QTreeWidget* tree) {
    QStringList out;
    for (QTreeWidgetItemIterator it(tree); *it; ++it) out << (*it)->text(0);
    return out;
}

// A right click where the user sees the list, delivered as a real one (the window finds
// the widget under the pointer): whether the list's menu opened (it is closed again at
// once), and whether the not-read note over the list was given the click. The note lets
// every click through to the list itself, which a window may watch for its own reasons.
struct RightClick {
    bool menuOpened = false;
    bool noteGivenIt = false;
};
RightClick rightClickOverTheList(frmMainContactos& desk) {
    struct Watch : QObject {
        bool given = false;
        bool eventFilter(QObject*, QEvent* e) override {
            given = given || e->type() == QEvent::MouseButtonPress || e->type() == QEvent::MouseButtonRelease;
            return false;
        }
    } note;
    desk.ListView1_NotRead->installEventFilter(&note);
    const bool shown = desk.isVisible();
    desk.show();
    QWidget* viewport = desk.ListView1->viewport();
    const QPoint at = viewport->mapTo(&desk, viewport->rect().center());
    // Looked for from the menu's own loop, while it waits; when no menu opened, the click
    // has returned and the look ends with this function.
    QMenu* opened = nullptr;
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, [&] {
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            opened = menu;
            menu->close();
        }
    });
    look.start(10);
    QTest::mouseClick(desk.windowHandle(), Qt::RightButton, {}, at);
    if (!shown) desk.hide();
    desk.ListView1_NotRead->removeEventFilter(&note);
    return {opened == desk.mnAssuntosPendentes, note.given};
}

class DeskLostReads : public ::testing::Test {
protected:
    void SetUp() override {
        testdb::skipWithoutEngine(testdb::Engine::Server);
        if (IsSkipped() || HasFatalFailure()) return;
        ado::forgetLostLinkTold();
        deskfix::registerFakeModules();
        deskfix::openSession(testdb::Engine::Server);
        auto& s = session::Session();
        s.RegistryServer = "Contabilidade";
        s.LoginName = "ana";
        s.SessionUser = "ana";
        s.NewVersionAnswered = true;
        for (auto& m : s.ModuleObjects) m.reset();
        for (int i = 0; i < session::SearchCount; ++i) s.SearchObjects[i] = com::createObject("Brevo_Search.General");
        deskfix::addUser(1, "ana", "U");
        const QDateTime now = deskfix::serverNow();
        deskfix::addIssue(1, 0, now.addDays(-2), "Ligar", "U1", "", "{\\rtf1 Urgente}");
        deskfix::addIssue(2, 1, now.addDays(-1), "Enviar", "U1", "", "{\\rtf1 Hoje}");
        deskfix::addIssue(3, 2, now.addDays(-1), "Respondido");
        deskfix::addIssue(4, 2, now.addDays(-1), "Respondido também");
        process::setTable(&processes);
    }
    void TearDown() override {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && w != desk.get()) w->close();
        desk.reset();
        menu.reset();
        auto& s = session::Session();
        if (s.SqlServer.isOpen()) s.SqlServer.close();
        process::setTable(nullptr);
        ado::forgetLostLinkTold();
        ui::script::clear();
    }
    // The session's connection opened with `values`; through a loss, the desk loaded anew
    // on it (back on the server itself, the same desk kept).
    void route(const ado::ConnectionValues& values) {
        auto& cn = session::Session().SqlServer;
        if (cn.isOpen()) cn.close();
        cn.open(values);
        if (values.dataSource == testdb::shared(testdb::Engine::Server).program.dataSource) return;
        desk.reset();
        desk = std::make_unique<frmMainContactos>();
        desk->Form_Load();
        if (!menu) {
            menu = std::make_unique<desk::Menu>();
            menu->Form_Load();
        }
        session::Session().WindowToActivate.clear();
    }
    QStringList boxes() const {
        QStringList out;
        for (const auto& s : ui::script::shown()) out << s.title + QLatin1Char('|') + s.text;
        return out;
    }
    void runProcedure(const QString& name) {
        QString p = name;
        menu->Procedure_Library(p);
    }

    void runLosses(lostlinks::Loss loss);

    deskfix::FakeProcesses processes;
    std::unique_ptr<frmMainContactos> desk;
    std::unique_ptr<desk::Menu> menu;
};

void DeskLostReads::runLosses(lostlinks::Loss loss) {
    const QString title = QStringLiteral("Brevo Contabilidade Software");
    const QString notRead = QStringLiteral("Não foi lida: a ligação à base de dados perdeu-se.");
    const std::vector<lostlinks::LostCase> cases = {
        // The pane showed "Ligar"; the click on "Enviar" is not read: neither issue's
        // fields nor message stay under the one selected, and the pane says why it is
        // empty.
        {"an issue clicked in the list",
         [&] {
             ASSERT_EQ(desk->FXAssunto->text(), QStringLiteral("Ligar"));
             ASSERT_FALSE(desk->FXDescrit_NotRead->isVisibleTo(desk.get()));
         },
         [&] { desk->ListView1_ItemClick(desk->ListView1->topLevelItem(1)); },
         title + QStringLiteral("|O assunto não foi lido") + kLost,
         [&] {
             EXPECT_TRUE(desk->FXAssunto->text().isEmpty());
             EXPECT_TRUE(desk->FXDescrit->toPlainText().isEmpty());
             EXPECT_TRUE(desk->FXDescrit_NotRead->isVisibleTo(desk.get()));
             EXPECT_EQ(desk->FXDescrit_NotRead->text(), notRead);
         }},
        {"an issue opened by a double click", [] {}, [&] { desk->ListView1_DblClick(); },
         title + QStringLiteral("|O assunto não foi lido") + kLost,
         [&] { EXPECT_FALSE(desk->CommunicationsObject()); }},
        // The category's header counted two answered issues before; the list not read
        // counts nothing, and says so in its place.
        {"a category of Gestão de Pendentes",
         [&] { ASSERT_NE(nodeByText(desk->TreeView1, "Assuntos Respondidos (2)"), nullptr); },
         [&] {
             QTreeWidgetItem* answered = nodeByText(desk->TreeView1, "Assuntos Respondidos");
             desk->TreeView1->setCurrentItem(answered);
             desk->TreeView1_NodeClick(answered);
         },
         title + QStringLiteral("|A lista de assuntos não foi lida") + kLost,
         [&] {
             EXPECT_EQ(desk->ListView1->topLevelItemCount(), 0);
             EXPECT_EQ(desk->ListView1->headerItem()->text(0), QStringLiteral("Assuntos Respondidos"));
             EXPECT_TRUE(desk->ListView1_NotRead->isVisibleTo(desk.get()));
             EXPECT_EQ(desk->ListView1_NotRead->text(), notRead);
             // The note lets the clicks through to the list beneath it: its menu opens.
             const RightClick click = rightClickOverTheList(*desk);
             EXPECT_TRUE(click.menuOpened);
             EXPECT_FALSE(click.noteGivenIt);
             for (const QString& n : nodeTexts(desk->TreeView1)) EXPECT_FALSE(n.contains('(')) << n.toStdString();
             EXPECT_TRUE(desk->FXAssunto->text().isEmpty());
         }},
        // The lists read the user's permissions first: none read is never taken for none.
        {"Assuntos Pendentes", [] {}, [&] { runProcedure(QStringLiteral("PesquisarAssPendentes")); },
         QStringLiteral("Assuntos Pendentes|A lista de assuntos não foi lida") + kLost,
         [] { EXPECT_TRUE(session::Session().WindowToActivate.isEmpty()); }},
        {"Recados e Mensagens", [] {}, [&] { runProcedure(QStringLiteral("PesquisarRecadosMensagens")); },
         QStringLiteral("Assuntos Pendentes|A lista de assuntos não foi lida") + kLost,
         [] { EXPECT_TRUE(session::Session().WindowToActivate.isEmpty()); }},
        // A notice of a pending issue clicked: the issue not read opens nothing.
        {"a notice clicked", [] {},
         [&] { menu->RetornoBrevoNotify(QVariant(), QStringLiteral("AbrirPendente#1")); },
         QStringLiteral("Assuntos Pendentes|O assunto não foi lido") + kLost,
         [&] { EXPECT_FALSE(menu->CommunicationsObject()); }},
        // The function list's windows of this program: one box, the window's own.
        {"Integração", [] {}, [&] { desk->Run(12); },
         QStringLiteral("Integração de Dados|A lista de integrações não foi lida") + kLost,
         [] { EXPECT_EQ(toplevels::count("frmIntegracao"), 0); }},
        {"Encerramento", [] {}, [&] { desk->Run(14); },
         QStringLiteral("Encerramento do Exercício|O diário de encerramento não foi lido") + kLost,
         [] { EXPECT_EQ(toplevels::count("frmEncerramento"), 0); }},
    };
    lostlinks::runLost(loss, testdb::shared(testdb::Engine::Server).program,
                       [this](const ado::ConnectionValues& v) { route(v); }, cases,
                       lostlinks::SilenceMet::ByATimer);
    if (HasFatalFailure()) return;

    // The server back: the category is read again, its count and its issues together.
    ado::forgetLostLinkTold();
    ui::script::clear();
    QTreeWidgetItem* answered = nodeByText(desk->TreeView1, "Assuntos Respondidos");
    desk->TreeView1->setCurrentItem(answered);
    desk->TreeView1_NodeClick(answered);
    EXPECT_TRUE(boxes().isEmpty()) << boxes().join('\n').toStdString();
    EXPECT_EQ(desk->ListView1->topLevelItemCount(), 2);
    EXPECT_EQ(desk->ListView1->headerItem()->text(0), QStringLiteral("Assuntos Respondidos (2)"));
    EXPECT_FALSE(desk->ListView1_NotRead->isVisibleTo(desk.get()));
    // And an issue clicked fills the pane, which no longer says it was not read.
    desk->ListView1_ItemClick(desk->ListView1->topLevelItem(0));
    EXPECT_TRUE(boxes().isEmpty()) << boxes().join('\n').toStdString();
    EXPECT_FALSE(desk->FXAssunto->text().isEmpty());
    EXPECT_FALSE(desk->FXDescrit_NotRead->isVisibleTo(desk.get()));
}

TEST_F(DeskLostReads, EveryClickThatReadsIsToldOnceAndNothingIsShownAsIfRead) {
    if (IsSkipped() || HasFatalFailure()) return;
    runLosses(lostlinks::Loss::RelayHolding);
}

TEST_F(DeskLostReads, OnASilentLinkEveryClickThatReadsIsToldOnce) {
    if (IsSkipped() || HasFatalFailure()) return;
    const QString why = lostlinks::unavailable(lostlinks::Loss::Silent);
    if (!why.isEmpty()) GTEST_SKIP() << why.toStdString();
    runLosses(lostlinks::Loss::Silent);
}

}  // namespace
