// A new line's proposal, the OK chain with the entry window, Cancelar, and the read-only
// line of a finalised entry.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QToolBar>
#include <QTreeWidget>

#include "Shared_Modules/modControls.h"
#include "Shared_Modules/modSession.h"
#include "journal/entries/frmMain.h"
#include "tests/journal/lines/LinesFixture.h"

namespace linestest {
namespace {

using journal::frmMain;
using journal::frmMainDetails;

class FlowTest : public LinesTest {
protected:
    frmMain* openEntry(int id) {
        auto* w = new frmMain;
        w->Load();
        int line = 0;
        w->DoOpen(id, line);
        return w;
    }
    // The line editors on screen.
    static QList<frmMainDetails*> editors() {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QList<frmMainDetails*> out;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* e = qobject_cast<frmMainDetails*>(w); e && e->isVisible()) out << e;
        return out;
    }
    void line(int entry, const char* debito, const char* credito) {
        exec(QStringLiteral("INSERT INTO tbZUR_Vazideviriv_Details (lancamento_id, conta_id, sub_conta_id, debito, "
                            "credito) VALUES (%1, 3, 10, %2, %3)")
                 .arg(entry)
                 .arg(QLatin1String(debito), QLatin1String(credito)));
    }
};

TEST_P(FlowTest, ANewLineOffersTheAmountThatBalancesTheEntry) {
    const struct {
        const char* name;
        std::vector<std::pair<const char*, const char*>> lines;  // debit, credit
        const char* debito;
        const char* credito;
    } cases[] = {
        {"debits ahead", {{"150", "0"}, {"0", "100"}}, "€ 0,00", "€ 50,00"},
        {"credits ahead", {{"100", "0"}, {"0", "150"}}, "€ 50,00", "€ 0,00"},
        {"balanced", {{"100", "0"}, {"0", "100"}}, "€ 0,00", "€ 0,00"},
        {"no lines", {}, "€ 0,00", "€ 0,00"},
        {"a credit sum that is Null", {{"40", "NULL"}}, "€ 0,00", "€ 40,00"},
        {"30,000,000 apart", {{"30000000.5", "0"}, {"0", "0.25"}}, "€ 0,00", "€ 30.000.000,25"},
        {"half a cent", {{"10.005", "0"}}, "€ 0,00", "€ 10,00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        exec("DELETE FROM tbZUR_Vazideviriv_Details WHERE lancamento_id = 4");
        for (const auto& l : c.lines) line(4, l.first, l.second);
        frmMainDetails* e = newEditor();
        int entry = 4;
        e->DoInsert(entry);
        EXPECT_TRUE(e->isVisible());
        EXPECT_TRUE(e->IsNew());
        EXPECT_EQ(e->FXDebito->text(), QString::fromUtf8(c.debito));
        EXPECT_EQ(e->FXCredito->text(), QString::fromUtf8(c.credito));
        EXPECT_EQ(e->FXData->text(), "04-03-2024");
        EXPECT_EQ(e->FXLancamento_No->text(), "D4");
        for (QLineEdit* empty : {e->FXConta_Codigo, e->FXSubconta_codigo, e->FXDescrit_ID, e->FXDescrit, e->FXRef})
            EXPECT_TRUE(empty->text().isEmpty()) << empty->objectName().toStdString();
        EXPECT_FALSE(e->FXIVA->isChecked());
        EXPECT_EQ(e->FXIVA_Tx_ID->currentIndex(), -1);
        EXPECT_FALSE(e->FXIVA_Tx_ID->isEnabled());
        delete e;
    }
    // No entry, or one that has gone: the editor closes without showing.
    for (int id : {0, 999}) {
        QPointer<frmMainDetails> e = newEditor();
        e->DoInsert(id);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(e.isNull()) << id;
    }
    EXPECT_TRUE(reports().isEmpty()) << reports().join("\n").toStdString();
}

// The amount limit holds at the save whatever put the amount into its field: a balancing
// amount proposed at or beyond it is refused by OK with the box of a typed one, nothing is
// written and the window stays with the focus on the amount; below it, it is saved.
TEST_P(FlowTest, ABalancingAmountBeyondTheLimitIsRefusedAtTheSave) {
    const struct {
        const char* name;
        std::vector<std::pair<const char*, const char*>> lines;
        const char* focus;  // the amount refused; nullptr: saved
    } cases[] = {
        {"a credit of 1.000.000.000.009,50", {{"999999999999.99", "0"}, {"9.51", "0"}}, "FXCredito"},
        {"a debit of 1.000.000.000.000,00", {{"0", "999999999999.99"}, {"0", "0.01"}}, "FXDebito"},
        {"a credit of 999.999.999.999,99", {{"999999999999.98", "0"}, {"0.01", "0"}}, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        exec("DELETE FROM tbZUR_Vazideviriv_Details WHERE lancamento_id = 4");
        for (const auto& l : c.lines) line(4, l.first, l.second);
        QPointer<frmMainDetails> e = newEditor();
        int entry = 4;
        e->DoInsert(entry);
        activate(e);
        int sub = 10;
        e->DoFillSubConta(sub);
        clearRecords();
        e->Command1->click();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        const QString saved = scalar("SELECT COUNT(*) FROM tbZUR_Vazideviriv_Details WHERE lancamento_id = 4").toString();
        if (!c.focus) {
            EXPECT_TRUE(boxes().isEmpty()) << boxes().join("\n").toStdString();
            EXPECT_EQ(saved, QString::number(int(c.lines.size()) + 1));
            continue;
        }
        ASSERT_FALSE(e.isNull());
        EXPECT_EQ(boxes(), QStringList{"Lançamento do Diário|O valor indicado é demasiado grande."});
        EXPECT_EQ(saved, QString::number(int(c.lines.size())));
        EXPECT_TRUE(e->isVisible());
        EXPECT_EQ(QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString(),
                  QLatin1String(c.focus));
        delete e;
    }
}

// OK saves, refreshes the entry window, and opens the next line while the entry does not
// balance; the line that balances it ends the chain.
TEST_P(FlowTest, OkChainsNewLinesUntilTheEntryBalances) {
    frmMain* entry = openEntry(4);
    ASSERT_EQ(entry->ListView1->property("BackColor").toLongLong(), journal::WindowColour);
    entry->DoInsertLancamento();
    QList<frmMainDetails*> open = editors();
    ASSERT_EQ(open.size(), 1);
    frmMainDetails* first = open[0];
    EXPECT_EQ(first->MainClass.data(), entry);
    int sub = 10;
    first->DoFillSubConta(sub);
    sm::SetTag(first->FXDebito, "250");
    first->Command1_Click();

    open = editors();
    ASSERT_EQ(open.size(), 1);
    frmMainDetails* second = open[0];
    EXPECT_NE(second, first);
    EXPECT_EQ(entry->ListView1->topLevelItemCount(), 1);
    EXPECT_EQ(entry->FXTotal_Debitos->text(), "€ 250,00");
    EXPECT_EQ(entry->FXTotal_Creditos->text(), "€ 0,00");
    EXPECT_EQ(second->FXDebito->text(), "€ 0,00");
    EXPECT_EQ(second->FXCredito->text(), "€ 250,00");

    // A credit of 100 leaves 150 to go; then 150 balances and nothing more opens.
    sub = 11;
    second->DoFillSubConta(sub);
    sm::SetTag(second->FXCredito, "100");
    second->Command1_Click();
    open = editors();
    ASSERT_EQ(open.size(), 1);
    EXPECT_EQ(open[0]->FXCredito->text(), "€ 150,00");
    open[0]->DoFillSubConta(sub);
    open[0]->Command1_Click();
    EXPECT_TRUE(editors().isEmpty());
    EXPECT_EQ(entry->ListView1->topLevelItemCount(), 3);
    EXPECT_EQ(entry->FXTotal_Creditos->text(), "€ 250,00");
    // The saved line is the one selected in the list.
    ASSERT_EQ(entry->ListView1->selectedItems().size(), 1);
    EXPECT_EQ(entry->ListView1->selectedItems()[0]->data(0, Qt::UserRole).toString(),
              "#" + scalar("SELECT MAX(diario_id) FROM tbZUR_Vazideviriv_Details").toString());
    EXPECT_EQ(linesOf(4), (QStringList{"3|10|null|null|null|250|0|0|null|null|null",
                                       "3|11|null|null|null|0|100|0|null|null|null",
                                       "3|11|null|null|null|0|150|0|null|null|null"}));
    EXPECT_TRUE(reports().isEmpty()) << reports().join("\n").toStdString();
}

TEST_P(FlowTest, OkOnAnOpenedLineOfAnUnbalancedEntryOffersTheRest) {
    frmMain* entry = openEntry(1);  // 150 against 100
    frmMainDetails* e = newEditor();
    e->MainClass = entry;
    int line = 2;
    e->DoOpen(line);
    sm::SetTag(e->FXCredito, "120");
    e->Command1_Click();
    const QList<frmMainDetails*> open = editors();
    ASSERT_EQ(open.size(), 1);
    EXPECT_NE(open[0], e);
    EXPECT_TRUE(open[0]->IsNew());
    EXPECT_EQ(open[0]->FXCredito->text(), "€ 30,00");
    EXPECT_EQ(entry->FXTotal_Creditos->text(), "€ 120,00");
}

TEST_P(FlowTest, WithoutAnEntryWindowOkSavesAndCloses) {
    QPointer<frmMainDetails> e = newEditor();
    {
        QPointer<frmMain> gone = openEntry(4);
        e->MainClass = gone;
        delete gone.data();  // the entry window closed meanwhile
    }
    int entry = 4;
    e->DoInsert(entry);
    int sub = 10;
    e->DoFillSubConta(sub);
    sm::SetTag(e->FXDebito, "5");
    e->Command1_Click();
    EXPECT_TRUE(editors().isEmpty());
    EXPECT_TRUE(e.isNull());
    EXPECT_EQ(linesOf(4).size(), 1);
    EXPECT_TRUE(reports().isEmpty()) << reports().join("\n").toStdString();
}

TEST_P(FlowTest, CancelarSavesNothing) {
    frmMain* entry = openEntry(4);
    entry->DoInsertLancamento();
    ASSERT_EQ(editors().size(), 1);
    frmMainDetails* e = editors()[0];
    int sub = 10;
    e->DoFillSubConta(sub);
    sm::SetTag(e->FXDebito, "5");
    e->Command2->click();
    EXPECT_TRUE(editors().isEmpty());
    EXPECT_TRUE(linesOf(4).isEmpty());

    // An opened line: nothing changes, and the close box asks nothing either.
    for (bool closeBox : {false, true}) {
        frmMainDetails* o = newEditor();
        int line = 1;
        o->DoOpen(line);
        o->FXRef->setText("mudada");
        if (closeBox) o->close();
        else o->Command2->click();
        EXPECT_TRUE(editors().isEmpty());
    }
    EXPECT_EQ(linesOf(1)[0], "3|10|DEP|Depósito|R1|150|0|1|1|121,95|1");
    EXPECT_TRUE(boxes().isEmpty());
}

TEST_P(FlowTest, AFinalisedEntrysLineOpensReadOnly) {
    for (int line : {3, 4}) {  // finalizado 1, and Null
        SCOPED_TRACE(line);
        frmMainDetails* e = newEditor();
        e->DoOpen(line);
        EXPECT_TRUE(e->isVisible());
        EXPECT_TRUE(e->IsFinalizado());
        for (QLineEdit* f : {e->FXConta_Codigo, e->FXSubconta_codigo, e->FXDescrit_ID, e->FXDescrit, e->FXRef,
                             e->FXDebito, e->FXCredito})
            EXPECT_TRUE(f->isReadOnly()) << f->objectName().toStdString();
        for (QToolBar* bar : {e->FXConta_Find, e->FXSubconta_Find, e->Toolbar1})
            EXPECT_FALSE(bar->actions()[0]->isEnabled());
        EXPECT_FALSE(e->FXIVA->isEnabled());
        EXPECT_FALSE(e->FXIVA_Tx_ID->isEnabled());
        EXPECT_TRUE(e->Command1->isHidden());
        EXPECT_EQ(e->Command2->text(), "&Fechar");
        // Ticking (as opening a line with VAT does) never unlocks it.
        e->FXIVA->click();
        e->DoPaint();
        EXPECT_TRUE(e->FXDebito->isReadOnly());
        EXPECT_FALSE(e->FXIVA_Tx_ID->isEnabled());
        e->Command2->click();
    }
    EXPECT_TRUE(editors().isEmpty());
}

// A draft stored inside a closed month, as the user meets it: its line opens editable and
// a new line is taken through the window's button; re-dated into an open month the entry
// is saved and finalised, its lines numbered and dated with it. A finalised entry in the
// closed month offers no new line and its line opens read-only.
TEST_P(FlowTest, ADraftInAClosedMonthTakesALineAndLeavesForAnOpenMonth) {
    exec(QStringLiteral("UPDATE tbZUR_Vazideviriv SET created_by = '%1'").arg(sm::Module().SessionUser));
    exec("INSERT INTO tbFechos (data, anulado) VALUES ('2024-03-31 00:00:00', 0)");
    frmMain* entry = openEntry(1);  // 150 against 100
    entry->ListView1->setCurrentItem(entry->ListView1->topLevelItem(1));
    entry->Toolbar2_ButtonClick("abrir");
    ASSERT_EQ(editors().size(), 1);
    EXPECT_FALSE(editors()[0]->Command1->isHidden());
    editors()[0]->Command2->click();

    entry->Toolbar2_ButtonClick("novo");
    ASSERT_EQ(editors().size(), 1);
    frmMainDetails* e = editors()[0];
    EXPECT_EQ(e->FXCredito->text(), "€ 50,00");
    int sub = 11;
    e->DoFillSubConta(sub);
    e->Command1_Click();
    EXPECT_TRUE(editors().isEmpty());  // balanced
    EXPECT_EQ(linesOf(1).size(), 3);

    entry->FXData->setDate(QDate(2024, 4, 2));
    EXPECT_TRUE(entry->DoFinalizar());
    EXPECT_TRUE(boxes().isEmpty()) << boxes().join("\n").toStdString();
    EXPECT_EQ(scalar("SELECT finalizado FROM tbZUR_Vazideviriv WHERE lancamento_id = 1").toInt(), 1);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM tbZUR_Vazideviriv_Details WHERE lancamento_id = 1 AND reg_no IS NOT NULL "
                     "AND data = '2024-04-02 00:00:00'")
                  .toInt(),
              3);

    frmMain* closed = openEntry(2);  // finalised on 2 March
    EXPECT_NE(closed->ListView1->property("BackColor").toLongLong(), journal::WindowColour);
    closed->DoInsertLancamento();
    EXPECT_TRUE(editors().isEmpty());
    closed->ListView1->setCurrentItem(closed->ListView1->topLevelItem(0));
    closed->Toolbar2_ButtonClick("abrir");
    ASSERT_EQ(editors().size(), 1);
    EXPECT_TRUE(editors()[0]->Command1->isHidden());
    EXPECT_TRUE(reports().isEmpty()) << reports().join("\n").toStdString();
}

INSTANTIATE_ENGINES(FlowTest);

}  // namespace
}  // namespace linestest
