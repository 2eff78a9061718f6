// The repair tool's receipt button (Command2) when the search component cannot open its
// connection (nothing listens at the address its settings give, as with the server
// stopped): the click says why, in one box with a line in the error log, offers no list
// to pick from and leaves the receipt shown as it was; with the server there, the list
// read and the receipt picked, no box.
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

#include "Shared_Modules/modEncriptSerial.h"
#include "main/MainHooks.h"
#include "main/yearend/frmAutomaticRepair.h"
#include "platform/ado/LostLinkLatch.h"
#include "tests/main/yearend/YearEndFixture.h"
#include "tests/support/LinkRelay.h"
#include "tests/support/SearchComponent.h"
#include "tests/support/TopLevels.h"

namespace {

using namespace yearendfix;

class RepairSearchListTest : public YearEndTest {
protected:
    void TearDown() override {
        toplevels::closeAll();
        ado::forgetLostLinkTold();
        YearEndTest::TearDown();
    }
};

TEST_P(RepairSearchListTest, TheReceiptButtonSaysWhyNoListCameAndOffersNone) {
    testsupport::useTheSearchComponent();
    const testdb::TestDatabase& shared = testdb::shared(GetParam());
    session::Session().SessionUser = shared.user.user;
    session::Session().SessionPassword = sm::EncriptSerial(shared.user.password);
    seedPosting();
    exec("INSERT INTO tbClientes_Recibos (recibo_id, contacto_id, seguradora_id, recibo_no, apolice_no, premio_total, "
         "created_date, data_pag_ult) VALUES (12, 11, 21, 'R1', 'AU-7', 95, '2024-05-01 10:00:00', "
         "'2024-05-20 00:00:00'), (13, 12, 22, 'R2', 'AU-8', 40, '2024-06-01 10:00:00', '2024-06-20 00:00:00')");

    lostlinks::ServerAway away;
    const struct {
        const char* name;
        bool stopped;
        QStringList boxes;
        int reports;
        QStringList offered;  // the rows of the list offered, the first one picked; empty: none offered
        int receipt;          // the receipt shown afterwards
    } cases[] = {
        {"the search's server stopped", true, {testsupport::notReadBox()},
         1, {}, 0},
        {"the search's server there", false, {}, 0, {"#13", "#12"}, 13},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        toplevels::closeAll();
        testsupport::searchCase(shared.program, k.stopped ? &away : nullptr);

        hooks::ShowAutomaticRepair(nullptr);
        auto* repair = static_cast<yearend::frmAutomaticRepair*>(toplevels::shown("frmAutomaticRepair"));
        ASSERT_NE(repair, nullptr);
        auto* tipo = repair->findChild<QComboBox*>("FXTipo_ID");
        tipo->setCurrentIndex(tipo->findData(1));
        ui::script::clear();
        reportlog::clear();
        QStringList offered;
        testsupport::pickFromNext(offered, 0);
        repair->Command2_Click();
        QCoreApplication::processEvents();  // the look above, when no list came
        EXPECT_EQ(offered, k.offered);
        EXPECT_EQ(testsupport::boxTexts(), k.boxes);
        EXPECT_EQ(reportlog::reports().size(), k.reports) << reportlog::reports().join('\n').toStdString();
        EXPECT_EQ(repair->Recibo_ID, k.receipt);
        EXPECT_EQ(repair->findChild<QLineEdit*>("FXValor")->text().isEmpty(), k.receipt == 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, RepairSearchListTest, ::testing::Values(testdb::Engine::Server), testdb::engineName);

}  // namespace
