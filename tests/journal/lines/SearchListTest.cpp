// "Procurar" beside Sub-conta when the search component cannot open its connection
// (nothing listens at the address its settings give, as with the server stopped): one box
// for the click, a line in the error log, no list offered to pick from as if it held no
// rows, and the sub-account left as it was; with the server there, the list read and the
// row picked, no box.
#include <QLineEdit>

#include "Shared_Modules/modControls.h"
#include "tests/journal/lines/LinesFixture.h"
#include "tests/support/LinkRelay.h"
#include "tests/support/SearchComponent.h"

namespace linestest {
namespace {

using journal::frmMainDetails;

class LinesSearchListTest : public LinesTest {};

TEST_P(LinesSearchListTest, ProcurarOffersNoListItCouldNotReadAndTellsItOnce) {
    lostlinks::ServerAway away;
    const struct {
        const char* name;
        bool stopped;
        QStringList boxes;
        int reports;
        QStringList offered;  // the rows of the list offered; empty: none offered
        const char* subAccount;  // the sub-account chosen, "description|id"
    } cases[] = {
        {"the search's server stopped", true, {testsupport::notReadBox()},
         1, {}, "|"},
        {"the search's server there", false, {}, 0, {"#10", "#11"}, "Banco Popular|11"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        testsupport::searchCase(database->program, k.stopped ? &away : nullptr);
        frmMainDetails* e = newEditor();
        int entry = 4;
        e->DoInsert(entry);
        int conta = 3;
        e->DoFillConta(conta);
        clearRecords();
        // The list offered, if any: its rows, and the second one picked.
        QStringList offered;
        testsupport::pickFromNext(offered, 1);
        e->DoProcurarSubconta();
        QCoreApplication::processEvents();  // the look above, when no list came
        EXPECT_EQ(offered, k.offered);
        EXPECT_EQ(testsupport::boxTexts(), k.boxes);
        EXPECT_EQ(reports().size(), k.reports) << reports().join('\n').toStdString();
        EXPECT_EQ(e->FXSubconta->text() + "|" + sm::Tag(e->FXSubconta), QString::fromUtf8(k.subAccount));
        delete e;
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, LinesSearchListTest, ::testing::Values(testdb::Engine::Server), testdb::engineName);

}  // namespace
}  // namespace linestest
