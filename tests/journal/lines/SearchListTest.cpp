// "Procurar" beside Sub-conta when the search component cannot open its connection
// (nothing listens at the address its settings give, as with the server stopped): one box
// for the click, a line in the error log, no list offered to pick from as if it held no
// rows, and the sub-account left as it was; with the server there, the list read and the
// row picked, no box.
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QTimer>
#include <QTreeWidget>

#include "Shared_Modules/modControls.h"
#include "Shared_Modules/modRegistry.h"
#include "Shared_Modules/modSession.h"
#include "platform/ui/Boxes.h"
#include "platform/ado/LostLinkLatch.h"
#include "tests/journal/lines/LinesFixture.h"
#include "tests/support/LinkRelay.h"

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
        {"the search's server stopped", true,
         {QStringLiteral("A leitura não foi feita: a ligação à base de dados perdeu-se. Nada foi alterado. Pode "
                         "pedi-la de novo.")},
         1, {}, "|"},
        {"the search's server there", false, {}, 0, {"#10", "#11"}, "Banco Popular|11"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        ado::forgetLostLinkTold();
        sm::DefinirValorString(sm::SettingsKey(QStringLiteral("ZUR")), QStringLiteral("dtDataSource"),
                               k.stopped ? away.dataSource() : database->program.dataSource);
        frmMainDetails* e = newEditor();
        int entry = 4;
        e->DoInsert(entry);
        int conta = 3;
        e->DoFillConta(conta);
        clearRecords();
        // The list offered, if any: its rows, and the second one picked.
        QStringList offered;
        QTimer::singleShot(0, [&offered] {
            auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!d) return;
            auto* l = d->findChild<QTreeWidget*>("ListView1");
            for (int i = 0; i < l->topLevelItemCount(); ++i) offered << l->topLevelItem(i)->data(0, Qt::UserRole).toString();
            if (l->topLevelItemCount() < 2) return d->reject();
            l->setCurrentItem(l->topLevelItem(1));
            d->accept();
        });
        e->DoProcurarSubconta();
        QCoreApplication::processEvents();  // the look above, when no list came
        EXPECT_EQ(offered, k.offered);
        QStringList shown;
        for (const ui::Shown& b : ui::script::shown()) shown << b.text;
        EXPECT_EQ(shown, k.boxes);
        EXPECT_EQ(reports().size(), k.reports) << reports().join('\n').toStdString();
        EXPECT_EQ(e->FXSubconta->text() + "|" + sm::Tag(e->FXSubconta), QString::fromUtf8(k.subAccount));
        delete e;
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, LinesSearchListTest, ::testing::Values(testdb::Engine::Server), testdb::engineName);

}  // namespace
}  // namespace linestest
