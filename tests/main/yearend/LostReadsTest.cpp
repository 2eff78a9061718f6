// The year end's windows when what they read as they open, or on a click, finds the server
// gone (its links cut and new ones never answered): one box per click, in the window's
// own words, after at most one wait; no window shown with a year, a journal, a date or a
// list it did not read, and a receipt not read never taken for the one picked.
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QThread>
#include <QTreeWidget>
#include <functional>
#include <memory>

#include "main/MainHooks.h"
#include "main/yearend/frmAutomaticRepair.h"
#include "platform/ado/LostLinkLatch.h"
#include "tests/main/yearend/FakeSearch.h"
#include "tests/main/yearend/YearEndFixture.h"
#include "tests/support/LinkRelay.h"

namespace {

using namespace yearendfix;

const QString kLost = QStringLiteral(": a ligação à base de dados perdeu-se. Nada foi alterado.");

// The windows of the kind alive, shown or not.
int windowsNamed(const char* name) {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    int n = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String(name)) ++n;
    return n;
}

QWidget* shownWindow(const char* name) {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String(name) && w->isVisible()) return w;
    return nullptr;
}

void closeAll() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible()) w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

class YearEndLostReadsTest : public YearEndTest {
protected:
    void SetUp() override {
        YearEndTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        ado::forgetLostLinkTold();
        seedPosting();
        seedChart();
        exec("INSERT INTO tbClientes_Recibos (recibo_id, contacto_id, seguradora_id, recibo_no, apolice_no, "
             "premio_total, created_date, data_pag_ult) VALUES (12, 11, 21, 'R1', 'AU-7', 95, "
             "'2024-05-01 10:00:00', '2024-05-20 00:00:00'), (13, 12, 22, 'R2', 'AU-8', 40, "
             "'2024-06-01 10:00:00', '2024-06-20 00:00:00')");
        FakeSearch::install();
    }
    void TearDown() override {
        closeAll();
        if (db().isOpen()) db().close();
        relay.reset();
        ado::forgetLostLinkTold();
        YearEndTest::TearDown();
    }
    // The session's connection through a relay of its own (a server of its own to the
    // connection's memory, so no earlier case's hold-off is met).
    void throughNewRelay() {
        if (db().isOpen()) db().close();
        relay = std::make_unique<lostlinks::LinkRelay>();
        db().open(lostlinks::through(testdb::shared(GetParam()).program, *relay));
    }
    std::unique_ptr<lostlinks::LinkRelay> relay;
};

TEST_P(YearEndLostReadsTest, EveryWindowThatReadsToldOncePerClickAndNeverShownWithWhatItDidNotRead) {
    yearend::frmAutomaticRepair* repair = nullptr;
    const struct Case {
        const char* name;
        std::function<void()> before;  // with the link up
        std::function<void()> act;     // the click, the server gone
        QString box;                   // "title|text" to its "Nada foi alterado."
        std::function<void()> after;   // what shows after the box
    } cases[] = {
        {"Integração de Dados", [] {}, [] { hooks::ShowIntegracao(nullptr); },
         QStringLiteral("Integração de Dados|A lista de integrações não foi lida") + kLost,
         [] { EXPECT_EQ(windowsNamed("frmIntegracao"), 0); }},
        {"Integração, the program's one window", [] {}, [] { hooks::ShowIntegracaoShared(); },
         QStringLiteral("Integração de Dados|A lista de integrações não foi lida") + kLost,
         [] { EXPECT_EQ(windowsNamed("frmIntegracao"), 0); }},
        {"Encerramento do Exercício", [] {}, [] { hooks::ShowEncerramento(nullptr); },
         QStringLiteral("Encerramento do Exercício|O diário de encerramento não foi lido") + kLost,
         [] { EXPECT_EQ(windowsNamed("frmEncerramento"), 0); }},
        {"Abertura do Exercício", [] {}, [] { hooks::ShowAbertura(nullptr); },
         QStringLiteral("Abertura do Exercício|O diário de abertura não foi lido") + kLost,
         [] { EXPECT_EQ(windowsNamed("frmAbertura"), 0); }},
        {"Reparação de Revuzavovev Automáticos", [] {}, [] { hooks::ShowAutomaticRepair(nullptr); },
         QStringLiteral("Reparação de Revuzavovev Automáticos|A lista de tipos de movimento não foi lida") + kLost,
         [] { EXPECT_EQ(windowsNamed("frmAutomaticRepair"), 0); }},
        // Another receipt picked while the server is gone: the window stays on the one it
        // showed, its number and amount together.
        {"the repair tool's Recibo",
         [&] {
             hooks::ShowAutomaticRepair(nullptr);
             repair = static_cast<yearend::frmAutomaticRepair*>(shownWindow("frmAutomaticRepair"));
             ASSERT_NE(repair, nullptr);
             auto* tipo = repair->findChild<QComboBox*>("FXTipo_ID");
             tipo->setCurrentIndex(tipo->findData(1));
             FakeSearch::answer() = 12;
             repair->Command2_Click();
             ASSERT_EQ(repair->Recibo_ID, 12);
             ASSERT_EQ(repair->findChild<QLineEdit*>("FXValor")->text(), QStringLiteral("€ 95,00"));
             FakeSearch::answer() = 13;
         },
         [&] { repair->Command2_Click(); },
         QStringLiteral("Reparação de Revuzavovev Automáticos|O recibo não foi lido") + kLost,
         [&] {
             EXPECT_EQ(repair->Recibo_ID, 12);
             EXPECT_EQ(repair->findChild<QLabel*>("Recibo_Label")->text(), QStringLiteral("Recibo_ID = 12"));
             EXPECT_EQ(repair->findChild<QLineEdit*>("FXValor")->text(), QStringLiteral("€ 95,00"));
         }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        closeAll();
        ado::forgetLostLinkTold();
        throughNewRelay();
        k.before();
        if (HasFatalFailure()) return;
        ui::script::clear();
        reportlog::clear();
        relay->setPassing(false);
        relay->cutAll();
        QElapsedTimer took;
        took.start();
        k.act();
        // One wait at most: the connection timeout (2 s) once, never once per read.
        EXPECT_LT(took.elapsed(), 3500);
        const QStringList shown = boxes();
        ASSERT_EQ(shown.size(), 1) << shown.join('\n').toStdString();
        EXPECT_TRUE(shown[0].startsWith(k.box)) << shown[0].toStdString();
        const QStringList reports = reportlog::reports();
        ASSERT_EQ(reports.size(), 1) << reports.join('\n').toStdString();
        EXPECT_FALSE(reports[0].contains(QStringLiteral("gravado"))) << reports[0].toStdString();
        k.after();
    }

    // The server back: asked again, the list is read and shown.
    closeAll();
    relay->setPassing(true);
    QThread::msleep(ado::ReopenHoldOffMs);
    ado::forgetLostLinkTold();
    ui::script::clear();
    hooks::ShowIntegracao(nullptr);
    EXPECT_TRUE(boxes().isEmpty()) << boxes().join('\n').toStdString();
    QWidget* integracao = shownWindow("frmIntegracao");
    ASSERT_NE(integracao, nullptr);
    EXPECT_GT(integracao->findChild<QTreeWidget*>("ListView1")->topLevelItemCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(Engines, YearEndLostReadsTest, ::testing::Values(testdb::Engine::Server),
                         testdb::engineName);

}  // namespace
