// Removing an account, and the popup commands that make editors.
#include <QLineEdit>

#include "chart/modContas.h"
#include "tests/chart/ChartFixture.h"

using chart::frmItem;
using chart::frmMain;

namespace {
using namespace chartfix;

const QString kSub = QStringLiteral(
    "Descrição de Conta|Não é possível remover esta conta porque a mesma tem vuvudedez dependentes no plano de contas.");
const QString kLines = QStringLiteral(
    "Descrição de Conta|Não é possível remover esta conta porque a mesma tem vazideviriv do diário dependentes.");
const QString kBelow =
    QStringLiteral("Descrição de Conta|Não é possível remover esta conta porque a mesma outras contas dependentes.");

// Fixture for removals driven through frmItem::DoRemove directly, with or without a browser to
// update.
class Removal : public ChartTest {
protected:
    // A removal as the browser's "&Remover" runs it, answered `answer`.
    void remove(int id, frmMain* browser = nullptr, int answer = ui::Yes) {
        ui::script::answer(answer);
        // A fresh editor per removal, as the browser's command makes one; a null MainForm means
        // there is no tree or pane to update.
        auto* e = new frmItem;
        e->MainForm = browser;
        e->DoRemove(id);
        // Flushes deferred deletions so any editor that scheduled itself with deleteLater is
        // really gone before the test inspects state.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

// Answering No: exactly one box, the Yes/No question quoting code and description verbatim
// (apostrophe included), and the row, the tree node and the arrow cursor all stay as they were.
TEST_P(Removal, TheUserIsAskedFirstAndNoKeepsEverything) {
    account("2", "Terceiros");
    const int id = account("21", "Clientes d'Angola");
    frmMain* w = openBrowser();
    remove(id, w, ui::No);
    ASSERT_EQ(ui::script::shown().size(), 1);
    EXPECT_EQ(boxes(), QStringList("Remover Conta|Deseja mesmo remover a conta '21 - Clientes d'Angola'?"));
    EXPECT_EQ(ui::script::shown()[0].buttons, ui::YesNo | ui::Question);
    EXPECT_EQ(stored(id, "codigo").toString(), "21");
    EXPECT_NE(node(w, "21"), nullptr);
    EXPECT_EQ(w->cursor().shape(), Qt::ArrowCursor);
}

// The checks run in a fixed order (sub-accounts, journal lines, accounts below) and the first one
// present decides the refusal; e.g. {false, true, true} shows kLines although an account below
// also exists.
TEST_P(Removal, TheFirstDependantRefusesAfterTheQuestion) {
    struct Case {
        bool sub, lines, below;
        QString message;
    } cases[] = {
        {true, true, true, kSub},
        {false, true, true, kLines},
        {false, false, true, kBelow},
        {true, false, false, kSub},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message.toStdString());
        db().execute("DELETE FROM tbZUR_Contas");
        db().execute("DELETE FROM tbZUR_VuvUdedez");
        db().execute("DELETE FROM tbZUR_Vazideviriv_Details");
        ui::script::clear();
        // A null description makes the question read "'21 - '".
        const int id = account("21", QVariant());
        if (c.sub) subAccounts(id, 2);
        if (c.lines) journalLine(id);
        if (c.below) account("2111", "Dois níveis abaixo");  // no 211 between
        remove(id);
        // The question always comes first; the refusal is the second box, OK-only with the
        // information icon.
        EXPECT_EQ(boxes(), QStringList({"Remover Conta|Deseja mesmo remover a conta '21 - '?", c.message}));
        EXPECT_EQ(ui::script::shown().value(1).buttons, ui::OKOnly | ui::Information);
        EXPECT_EQ(stored(id, "codigo").toString(), "21");
    }
}

// 2 is shorter, and 22 and 221 do not begin with "21", so none of them keeps account 21 and it is
// deleted.
TEST_P(Removal, OnlyLongerCodesThatBeginWithTheAccountsKeepIt) {
    const int id = account("21", "Clientes");
    account("2", "Terceiros");
    account("22", "Fornecedores");
    account("221", "Fornecedores c/c");
    remove(id);
    EXPECT_EQ(stored(id, "codigo").toString(), "(gone)");
}

// A link to balance-sheet lines A10202/P10304 is no dependant: only the question box, then the row
// is gone.
TEST_P(Removal, AnAccountLinkedToTheStatementsIsRemovedLikeAnyOther) {
    line("A10202", "Clientes", 1, 1);
    const int id = account("2111", "Clientes", 1, "A10202", "P10304");
    remove(id);
    EXPECT_EQ(stored(id, "codigo").toString(), "(gone)");
    EXPECT_EQ(boxes().size(), 1);
}

// Checks that the delete re-tests dependants itself: DependantMessage is empty first, a dependant
// is added, then DeleteAccount returns 0 and keeps the row, or 1 when nothing was added.
TEST_P(Removal, TheDeleteItselfKeepsAnAccountThatGainedADependant) {
    // What another workstation adds between the tests and the delete.
    struct Case {
        const char* added;
        QString message;
    } cases[] = {{"sub-account", kSub}, {"journal line", kLines}, {"account below", kBelow}, {"nothing", ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.added);
        db().execute("DELETE FROM tbZUR_Contas");
        const int id = account("21", "Clientes");
        ASSERT_TRUE(chart::DependantMessage(id, "21").isEmpty());
        if (QString(c.added) == "sub-account") subAccounts(id, 1);
        if (QString(c.added) == "journal line") journalLine(id);
        if (QString(c.added) == "account below") account("21999", "Outro posto");
        EXPECT_EQ(chart::DeleteAccount(id, "21"), c.message.isEmpty() ? 1 : 0);
        // For "nothing" the message is empty, so section gives empty and DependantMessage must be
        // empty too.
        EXPECT_EQ(chart::DependantMessage(id, "21"), c.message.section('|', 1));
        // Only tbZUR_Contas is cleared at the top of the loop, so the dependant tables are emptied
        // here for the next case.
        db().execute("DELETE FROM tbZUR_VuvUdedez");
        db().execute("DELETE FROM tbZUR_Vazideviriv_Details");
    }
}

// After removing 12, its siblings 11 and 13 remain under 1, 13 becomes the selected node and the
// pane follows it.
TEST_P(Removal, TheNodeLeavesTheTreeAndThePaneShowsTheNodeSelectedInstead) {
    account("1", "Meios");
    account("11", "Caixa");
    const int depositos = account("12", "Depósitos");
    account("13", "Outros");
    frmMain* w = openBrowser();
    w->TreeView1->setNodeSelected(node(w, "12"), true);
    remove(depositos, w);
    EXPECT_EQ(node(w, "12"), nullptr);
    EXPECT_EQ(shape(w->TreeView1), QStringList({"#1", "#11<#1", "#13<#1"}));
    EXPECT_EQ(w->TreeView1->selectedNode(), node(w, "13"));
    EXPECT_EQ(w->FXDescrit->text(), "Outros");
    EXPECT_EQ(stored(depositos, "codigo").toString(), "(gone)");
    EXPECT_EQ(w->cursor().shape(), Qt::ArrowCursor);
}

// With the only account removed, the tree is empty and both pane fields are cleared.
TEST_P(Removal, RemovingTheLastNodeEmptiesThePane) {
    const int id = account("9", "Sozinha");
    frmMain* w = openBrowser();
    w->TreeView1->setNodeSelected(node(w, "9"), true);
    ASSERT_EQ(w->FXCodigo->text(), "9");
    remove(id, w);
    EXPECT_EQ(w->TreeView1->count(), 0);
    EXPECT_TRUE(w->FXCodigo->text().isEmpty());
    EXPECT_TRUE(w->FXDescrit->text().isEmpty());
}

// Without a browser the question, the dependant checks and the delete still run.
TEST_P(Removal, WithoutABrowserItStillAsksChecksAndDeletes) {
    const int id = account("21", "Clientes");
    remove(id);
    EXPECT_EQ(boxes().size(), 1);
    EXPECT_EQ(stored(id, "codigo").toString(), "(gone)");
    // An account that is gone is not asked about.
    ui::script::clear();
    remove(id);
    EXPECT_TRUE(boxes().isEmpty());
    ui::script::clear();  // the unused answer
    EXPECT_TRUE(reportlog::reports().isEmpty());
}

// Each command makes a new editor and leaves the earlier one open; with no selection, Abrir makes
// none and writes one error report.
TEST_P(Removal, EveryCommandMakesAFreshEditorOnTheSelectedAccount) {
    account("1", "Meios");
    const int caixa = account("11", "Caixa");
    frmMain* w = openBrowser();
    w->mnAbrir_Click();  // nothing selected yet
    EXPECT_EQ(w->ItemWindow(), nullptr);
    ASSERT_EQ(reportlog::reports().size(), 1);
    EXPECT_TRUE(reportlog::reports()[0].startsWith("Brevo Software|Varnel|frmMain|mnAbrir_Click|"));
    reportlog::clear();
    w->TreeView1->setNodeSelected(node(w, "11"), true);
    w->mnAbrir_Click();
    QPointer<frmItem> first = w->ItemWindow();
    w->mnAbrir_Click();
    ASSERT_NE(w->ItemWindow(), first);
    ASSERT_FALSE(first.isNull());
    EXPECT_TRUE(first->isVisible());
    EXPECT_TRUE(w->ItemWindow()->isVisible());
    EXPECT_EQ(w->ItemWindow()->Conta_ID, caixa);
    EXPECT_EQ(w->ItemWindow()->MainForm, w);

    w->mnNovo_Click();
    EXPECT_TRUE(w->ItemWindow()->IsNew());
    // For account 11, which has no sub-accounts, the new editor starts with the parent's code and
    // sub-number "1".
    EXPECT_EQ(w->ItemWindow()->FXCodigo->text(), "11");
    EXPECT_EQ(w->ItemWindow()->FXCodigo_Sub->text(), "1");

    // "Criar Nova Conta" on an account that is gone opens nothing.
    db().execute(QStringLiteral("DELETE FROM tbZUR_Contas WHERE conta_id = %1").arg(caixa));
    QPointer<frmItem> before = w->ItemWindow();
    w->mnNovo_Click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(w->ItemWindow() == nullptr);
    EXPECT_FALSE(before.isNull());
    EXPECT_TRUE(reportlog::reports().isEmpty());

    // A refused removal leaves its editor hidden until the next command.
    account("11", "Caixa outra vez");
    w->Fill_Tree();
    w->TreeView1->setNodeSelected(node(w, "1"), true);
    ui::script::answer(ui::Yes);
    w->mnRemover_Click();
    QPointer<frmItem> refused = w->ItemWindow();
    ASSERT_FALSE(refused.isNull());
    EXPECT_FALSE(refused->isVisible());
    EXPECT_EQ(boxes().last(), kBelow);
    // The next command replaces the hidden editor, which is deleted once deferred deletions run.
    w->mnAbrir_Click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(refused.isNull());

    // An empty tree: no editor at all.
    w->TreeView1->clear();
    before = w->ItemWindow();
    w->mnAbrir_Click();
    EXPECT_EQ(w->ItemWindow(), before);
}

INSTANTIATE_ENGINES(Removal);

}  // namespace
