// "Ver Vuvudedez" when the search component cannot open its connection (nothing listens
// at the address its settings give, as with the server stopped): one box for the click,
// whatever the browser does with the component's Login, a line in the error log, and no
// list window showing no rows as read; with the server there, the list read, no box.
#include <QTreeWidget>

#include "Shared_Modules/modEncriptSerial.h"
#include "tests/chart/ChartFixture.h"
#include "tests/support/LinkRelay.h"
#include "tests/support/SearchComponent.h"
#include "tests/support/TopLevels.h"

namespace {

using namespace chartfix;

class ChartSearchListTest : public ChartTest {};

TEST_P(ChartSearchListTest, VerVuvudedezShowsNoListItCouldNotReadAndTellsItOnce) {
    testsupport::useTheSearchComponent();
    const testdb::TestDatabase& shared = testdb::shared(GetParam());
    sm::Module().SessionUser = shared.user.user;
    sm::Module().SessionPassword = sm::EncriptSerial(shared.user.password);
    const int terceiros = account(QStringLiteral("2"), QStringLiteral("Terceiros"));
    subAccounts(terceiros, 2);

    lostlinks::ServerAway away;
    const struct {
        const char* name;
        bool stopped;
        QStringList boxes;
        int reports;
        int rows;  // -1: no list window
    } cases[] = {
        {"the search's server stopped", true, {testsupport::notReadBox()},
         1, -1},
        {"the search's server there", false, {}, 0, 2},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        toplevels::closeAll();
        testsupport::searchCase(shared.program, k.stopped ? &away : nullptr);

        chart::frmMain* w = openBrowser();
        w->TreeView1_NodeClick(node(w, QStringLiteral("2")));
        ui::script::clear();
        reportlog::clear();
        w->mnVuvudedez_Click();
        EXPECT_EQ(testsupport::boxTexts(), k.boxes);
        EXPECT_EQ(reportlog::reports().size(), k.reports) << reportlog::reports().join('\n').toStdString();
        QWidget* list = toplevels::shown("frmPesquisa");
        if (k.rows < 0) {
            EXPECT_EQ(list, nullptr);
        } else {
            ASSERT_NE(list, nullptr);
            EXPECT_EQ(list->findChild<QTreeWidget*>(QStringLiteral("ListView1"))->topLevelItemCount(), k.rows);
        }
        delete w;
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, ChartSearchListTest, ::testing::Values(testdb::Engine::Server), testdb::engineName);

}  // namespace
