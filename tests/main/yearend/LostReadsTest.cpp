// The year end's windows when what they read as they open, or on a click, finds the server
// gone (its links cut and new ones never answered) or the link silent (met first by a
// timer's read): one box per click, in the window's own words, after at most one wait; no
// window shown with a year, a journal, a date or a list it did not read, and a receipt not
// read never taken for the one picked.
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
#include "tests/support/LinkLoss.h"
#include "tests/support/TopLevels.h"

namespace {

using namespace yearendfix;

const QString kLost = QStringLiteral(": a ligação à base de dados perdeu-se. Nada foi alterado.");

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
        toplevels::closeAll();
        if (db().isOpen()) db().close();
        ado::forgetLostLinkTold();
        YearEndTest::TearDown();
    }
    // Each window, opened (every other window closed first) or clicked, with the session's
    // link lost as `loss` loses it.
    void runLosses(lostlinks::Loss loss);
};

void YearEndLostReadsTest::runLosses(lostlinks::Loss loss) {
    yearend::frmAutomaticRepair* repair = nullptr;
    // Every other window closed first, so that the window opens (and reads) anew.
    const auto opening = [](void (*show)(QWidget*)) {
        return [show] {
            toplevels::closeAll();
            show(nullptr);
        };
    };
    const std::vector<lostlinks::LostCase> cases = {
        // Another receipt picked while the server is gone: the window stays on the one it
        // showed, its number and amount together.
        {"the repair tool's Recibo",
         [&] {
             toplevels::closeAll();
             hooks::ShowAutomaticRepair(nullptr);
             repair = static_cast<yearend::frmAutomaticRepair*>(toplevels::shown("frmAutomaticRepair"));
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
        {"Integração de Dados", {}, opening(hooks::ShowIntegracao),
         QStringLiteral("Integração de Dados|A lista de integrações não foi lida") + kLost,
         [] { EXPECT_EQ(toplevels::count("frmIntegracao"), 0); }},
        {"Integração, the program's one window", {},
         [] {
             toplevels::closeAll();
             hooks::ShowIntegracaoShared();
         },
         QStringLiteral("Integração de Dados|A lista de integrações não foi lida") + kLost,
         [] { EXPECT_EQ(toplevels::count("frmIntegracao"), 0); }},
        {"Encerramento do Exercício", {}, opening(hooks::ShowEncerramento),
         QStringLiteral("Encerramento do Exercício|O diário de encerramento não foi lido") + kLost,
         [] { EXPECT_EQ(toplevels::count("frmEncerramento"), 0); }},
        {"Abertura do Exercício", {}, opening(hooks::ShowAbertura),
         QStringLiteral("Abertura do Exercício|O diário de abertura não foi lido") + kLost,
         [] { EXPECT_EQ(toplevels::count("frmAbertura"), 0); }},
        {"Reparação de Revuzavovev Automáticos", {}, opening(hooks::ShowAutomaticRepair),
         QStringLiteral("Reparação de Revuzavovev Automáticos|A lista de tipos de movimento não foi lida") + kLost,
         [] { EXPECT_EQ(toplevels::count("frmAutomaticRepair"), 0); }},
    };
    lostlinks::runLost(loss, testdb::shared(GetParam()).program,
                       [](const ado::ConnectionValues& v) {
                           if (db().isOpen()) db().close();
                           db().open(v);
                       },
                       cases, lostlinks::SilenceMet::ByATimer);
    if (::testing::Test::HasFatalFailure()) return;

    // The server back: asked again, the list is read and shown.
    toplevels::closeAll();
    ado::forgetLostLinkTold();
    ui::script::clear();
    hooks::ShowIntegracao(nullptr);
    EXPECT_TRUE(boxes().isEmpty()) << boxes().join('\n').toStdString();
    QWidget* integracao = toplevels::shown("frmIntegracao");
    ASSERT_NE(integracao, nullptr);
    EXPECT_GT(integracao->findChild<QTreeWidget*>("ListView1")->topLevelItemCount(), 0);
}

TEST_P(YearEndLostReadsTest, EveryWindowThatReadsToldOncePerClickAndNeverShownWithWhatItDidNotRead) {
    runLosses(lostlinks::Loss::RelayHolding);
}

TEST_P(YearEndLostReadsTest, OnASilentLinkEveryWindowThatReadsToldOncePerClick) {
    const QString why = lostlinks::unavailable(lostlinks::Loss::Silent);
    if (!why.isEmpty()) GTEST_SKIP() << why.toStdString();
    runLosses(lostlinks::Loss::Silent);
}

INSTANTIATE_TEST_SUITE_P(Engines, YearEndLostReadsTest, ::testing::Values(testdb::Engine::Server),
                         testdb::engineName);

}  // namespace
