// The chart's tree on the server when the read the user asked for is cut while it waits
// (its server process ended, as a restart ends it): one box, the error log once, no empty
// tree shown as the chart and no account's fields left from before; asked again (a tick
// of "Ver Vuvudedez"), the tree is there.
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>

#include "tests/chart/ChartFixture.h"
#include "tests/support/LostReads.h"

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

INSTANTIATE_TEST_SUITE_P(Engines, ChartLostReadsTest, ::testing::Values(testdb::Engine::Server), testdb::engineName);

}  // namespace
