// The chart's tree on the server when the read the user asked for is cut while it waits
// (its server process ended, as a restart ends it): one box, the error log once, no empty
// tree shown as the chart and no account's fields left from before; asked again (a tick
// of "Ver Vuvudedez"), the tree is there.
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>

#include <QPushButton>
#include <QTimer>
#include <QToolBar>
#include <functional>

#include "chart/frmFindBalanco.h"
#include "chart/frmItem.h"
#include "tests/chart/ChartFixture.h"
#include "tests/support/LinkLoss.h"
#include "tests/support/LostReads.h"
#include "tests/support/ReadCut.h"
#include "tests/support/TopLevels.h"

namespace {

using namespace chartfix;

class ChartLostReadsTest : public ChartTest {};

TEST_P(ChartLostReadsTest, TheTreeCutWhileItWaitsIsToldInOneBoxAndNotShownEmpty) {
    account(QStringLiteral("1"), QStringLiteral("Meios financeiros líquidos"));
    account(QStringLiteral("11"), QStringLiteral("Caixa"), 1);
    {
        lostlinks::ReadCutWhileWaiting cut(testdb::shared(GetParam()).program, {QStringLiteral("tbZUR_Contas")});
        chart::frmMain* w = openBrowser();
        EXPECT_EQ(cut.ended(), 1);
        EXPECT_EQ(boxes(), QStringList{QStringLiteral("Plano de Contas (Estrutura Contabilística)|O plano de contas não "
                                                      "foi lido: a ligação à base de dados perdeu-se. Nada foi alterado. "
                                                      "Pode pedi-lo de novo.")});
        const QStringList reports = reportlog::reports();
        ASSERT_EQ(reports.size(), 1) << reports.join('\n').toStdString();
        EXPECT_TRUE(reports[0].contains(QStringLiteral("O plano de contas não foi lido"))) << reports[0].toStdString();
        EXPECT_FALSE(w->TreeView1->isVisible());
        EXPECT_TRUE(w->ProgressBar1_Label->isVisible());
        EXPECT_EQ(w->ProgressBar1_Label->text(), QStringLiteral("O plano de contas não foi lido."));
        EXPECT_TRUE(w->FXCodigo->text().isEmpty());
    }
    ui::script::clear();
    chart::frmMain* w = qobject_cast<chart::frmMain*>(QApplication::activeWindow());
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* b = qobject_cast<chart::frmMain*>(top)) w = b;
    ASSERT_NE(w, nullptr);
    w->FXVuvudedez->click();
    EXPECT_TRUE(boxes().isEmpty()) << boxes().join('\n').toStdString();
    EXPECT_TRUE(w->TreeView1->isVisible());
    EXPECT_FALSE(w->ProgressBar1_Label->isVisible());
    EXPECT_EQ(w->TreeView1->count(), 2);
    EXPECT_EQ(w->FXCodigo->text(), QStringLiteral("1"));
}

// The windows the browser opens on a click, each with its read cut by a lost link: one
// box titled as the window, no other statement sent in that click (no second link opened,
// so no second wait), and no window opened on what it could not read.
TEST_P(ChartLostReadsTest, AWindowWhoseReadIsCutIsNotOpened) {
    const QString notRead = QStringLiteral(": a ligação à base de dados perdeu-se. Nada foi alterado.");
    account(QStringLiteral("2"), QStringLiteral("Contas a receber e a pagar"));
    const int clientes = account(QStringLiteral("21"), QStringLiteral("Clientes"));
    line("A1", "Activo", 1, 0);
    line("A10202", "Clientes", 1, 1);
    const struct Case {
        const char* name;
        const char* cut;
        std::function<void(chart::frmMain*)> act;
        QString box;
        const char* notOpened;  // the window's object name
    } cases[] = {
        {"\"Abrir\" on an account", "as conta_activo_descrit",
         [](chart::frmMain* w) { w->mnAbrir_Click(); },
         QStringLiteral("Descrição de Conta|A conta não foi lida") + notRead + QStringLiteral(" Pode pedi-la de novo."),
         "frmItem"},
        {"\"Nova conta\" under an account", "FROM tbZUR_Contas WHERE conta_id",
         [](chart::frmMain* w) { w->mnNovo_Click(); },
         QStringLiteral("Descrição de Conta|A conta não foi lida") + notRead + QStringLiteral(" Pode pedi-la de novo."),
         "frmItem"},
        {"\"Procurar\" of a statement line, from a new account", "as codigo_descrit",
         [clientes](chart::frmMain*) {
             auto* editor = new chart::frmItem;
             editor->DoInsert(clientes);
             editor->FXAtribuicao->click();
             ui::script::clear();
             reportlog::clear();
             QTimer::singleShot(0, [] {
                 for (QWidget* t : QApplication::topLevelWidgets())
                     if (auto* c = qobject_cast<chart::frmFindBalancoTipo*>(t); c && c->isVisible()) c->Command2->click();
             });
             editor->FXConta_Activo_Find->actions().first()->trigger();
         },
         QStringLiteral("Procurar (Estrutura Contabilística)|A estrutura do mapa não foi lida") + notRead +
             QStringLiteral(" Pode pedi-la de novo."),
         "frmFindBalanco"},
    };
    chart::frmMain* w = openBrowser();
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        w->TreeView1->setNodeSelected(node(w, QStringLiteral("21")), true);
        ui::script::clear();
        reportlog::clear();
        {
            lostlinks::ReadCut cut(lostlinks::holding(QLatin1String(k.cut)));
            k.act(w);
            EXPECT_TRUE(cut.happened());
            EXPECT_EQ(cut.sentAfter(), 0);
        }
        EXPECT_EQ(boxes(), QStringList{k.box});
        EXPECT_EQ(reportlog::reports().size(), 1) << reportlog::reports().join('\n').toStdString();
        EXPECT_EQ(toplevels::count(k.notOpened, true), 0);
        QCoreApplication::processEvents();  // the action is over
    }
}

// The browser's tree and the windows it opens on a click, with the link lost by the
// network (a relay that stopped answering, a silent link met first by a timer's read):
// one box after at most one wait, the tree that was not read saying so, and no window
// opened on what it could not read.
class ChartLostLinkTest : public ChartTest {
protected:
    void runLosses(lostlinks::Loss loss) {
        const QString notRead = QStringLiteral(": a ligação à base de dados perdeu-se. Nada foi alterado.");
        account(QStringLiteral("2"), QStringLiteral("Contas a receber e a pagar"));
        account(QStringLiteral("21"), QStringLiteral("Clientes"), 1);
        chart::frmMain* browser = nullptr;
        chart::frmMain* cut = nullptr;
        const auto onClientes = [this, &browser] {
            if (!browser) browser = openBrowser();
            browser->TreeView1->setNodeSelected(node(browser, QStringLiteral("21")), true);
        };
        const QString accountNotRead = QStringLiteral("Descrição de Conta|A conta não foi lida") + notRead;
        const std::vector<lostlinks::LostCase> cases = {
            {"the browser's tree", {}, [this, &cut] { cut = openBrowser(); },
             QStringLiteral("Plano de Contas (Estrutura Contabilística)|O plano de contas não foi lido") + notRead,
             [&cut] {
                 EXPECT_FALSE(cut->TreeView1->isVisible());
                 EXPECT_TRUE(cut->ProgressBar1_Label->isVisible());
                 EXPECT_EQ(cut->ProgressBar1_Label->text(), QStringLiteral("O plano de contas não foi lido."));
                 EXPECT_TRUE(cut->FXCodigo->text().isEmpty());
             }},
            // The pane showed the first account; the one clicked is not read: the pane keeps
            // neither account's fields and says why it is empty.
            {"an account clicked in the tree",
             [this, &browser] {
                 if (!browser) browser = openBrowser();
                 ASSERT_EQ(browser->FXCodigo->text(), QStringLiteral("2"));
                 ASSERT_FALSE(browser->Frame3_NotRead->isVisibleTo(browser));
             },
             [this, &browser] {
                 browser->TreeView1_NodeClick(node(browser, QStringLiteral("21")));
                 clock.advance(1);
             },
             QStringLiteral("Plano de Contas (Estrutura Contabilística)|A conta não foi lida") + notRead,
             [&browser] {
                 for (QLineEdit* e : {browser->FXCodigo, browser->FXDescrit, browser->FXConta_Activo,
                                      browser->FXConta_Passivo, browser->FXApuramento})
                     EXPECT_TRUE(e->text().isEmpty()) << e->objectName().toStdString();
                 EXPECT_TRUE(browser->Frame3_NotRead->isVisibleTo(browser));
                 EXPECT_EQ(browser->Frame3_NotRead->text(),
                           QStringLiteral("Não foi lida: a ligação à base de dados perdeu-se."));
                 // Over the emptied fields, so that none of them shows beside the note.
                 QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
                 for (QWidget* f : {static_cast<QWidget*>(browser->FXCodigo), static_cast<QWidget*>(browser->FXApuramento)})
                     EXPECT_TRUE(browser->Frame3_NotRead->geometry().contains(f->geometry())) << f->objectName().toStdString();
             }},
            {"\"Abrir\" on an account", onClientes, [&browser] { browser->mnAbrir_Click(); }, accountNotRead,
             [] { EXPECT_EQ(toplevels::count("frmItem", true), 0); }},
            {"\"Nova conta\" under an account", onClientes, [&browser] { browser->mnNovo_Click(); }, accountNotRead,
             [] { EXPECT_EQ(toplevels::count("frmItem", true), 0); }},
        };
        lostlinks::runLost(loss, testdb::shared(GetParam()).program,
                           lostlinks::routeModule,
                           cases, lostlinks::SilenceMet::ByATimer);
        if (HasFatalFailure() || !browser) return;

        // The server back: the account clicked fills the pane, which no longer says it
        // was not read.
        ado::forgetLostLinkTold();
        ui::script::clear();
        browser->TreeView1_NodeClick(node(browser, QStringLiteral("21")));
        clock.advance(1);
        EXPECT_TRUE(boxes().isEmpty()) << boxes().join('\n').toStdString();
        EXPECT_EQ(browser->FXCodigo->text(), QStringLiteral("21"));
        EXPECT_FALSE(browser->Frame3_NotRead->isVisibleTo(browser));
    }
};

TEST_P(ChartLostLinkTest, OnARelayThatStoppedAnsweringEachReadIsToldOnce) { runLosses(lostlinks::Loss::RelayHolding); }

TEST_P(ChartLostLinkTest, OnASilentLinkEachReadIsToldOnce) {
    const QString why = lostlinks::unavailable(lostlinks::Loss::Silent);
    if (!why.isEmpty()) GTEST_SKIP() << why.toStdString();
    runLosses(lostlinks::Loss::Silent);
}

INSTANTIATE_TEST_SUITE_P(Engines, ChartLostLinkTest, ::testing::Values(testdb::Engine::Server), testdb::engineName);

INSTANTIATE_TEST_SUITE_P(Engines, ChartLostReadsTest, ::testing::Values(testdb::Engine::Server), testdb::engineName);

}  // namespace
