// Reconciliation ticks, the total of the selected lines and "&Conferir Registos", and the
// move of a sub-account to another account.
#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QToolBar>

#include "Shared_Modules/modControls.h"
#include "Shared_Modules/modKeyedTree.h"
#include "tests/subaccounts/SubaccountsFixture.h"
#include "tests/support/ClosingRace.h"
#include "tests/support/WhileBoxWaits.h"

namespace {

using namespace subfix;
using subaccounts::frmMain;

// Fixture for the tick, selection-total and "&Conferir Registos" tests. It builds sub-account 0007
// under account 2211 with four lines. One line falls in January and three in February, so the
// February card shows the three lines and a row keyed "#0" for the opening balance.
class ReconcileTest : public SubaccountsTest {
protected:
    void SetUp() override {
        SubaccountsTest::SetUp();
        // Nothing is written when engineAvailable() is false, so the ids below stay 0 for a run
        // without that engine.
        if (!engineAvailable()) return;
        conta = account(QStringLiteral("2211"), QStringLiteral("Clientes"), 1);
        sub = subAccount(conta, QStringLiteral("0007"), QStringLiteral("Cliente Ana"));
        // The opening line is dated 31 January, one day before the period card() shows, so it
        // reaches the card only through the "#0" row.
        const int e = entry(QStringLiteral("2023-01-31 00:00:00"));
        opening = line({e, sub, QStringLiteral("2023-01-31 00:00:00"), QStringLiteral("30")});
        const int e2 = entry(QStringLiteral("2023-02-10 00:00:00"));
        debit = line({e2, sub, QStringLiteral("2023-02-10 00:00:00"), QStringLiteral("100")});
        // The credit line passes null as its debit and 100 as its credit. With debit's 100 the two
        // net to zero, which the selection-total case "debit and credit of 100" relies on for "€
        // 0,00".
        credit = line({e2, sub, QStringLiteral("2023-02-11 00:00:00"), QStringLiteral("null"), QStringLiteral("100")});
        // big has a debit of 0 and a credit of 250.5. Alone, debit minus credit gives 0 − 250.5,
        // shown as "€ -250,50".
        big = line({e2, sub, QStringLiteral("2023-02-12 00:00:00"), QStringLiteral("0"), QStringLiteral("250.5")});
    }
    // Opens the card on sub and sets February 2023, which holds debit, credit and big. Every test
    // of this fixture works on the rows this fill produces.
    frmMain* card() {
        frmMain* c = open(sub);
        setPeriod(c, QDate(2023, 2, 1), QDate(2023, 2, 28));
        return c;
    }
    // Row keys are "#" followed by the line's id, so key(12) gives "#12". "#0" is the
    // opening-balance row, which stands for no line.
    static QString key(int id) { return QStringLiteral("#%1").arg(id); }
    // Reads conciliado straight from the table, so the assertions check what was written rather
    // than what the row displays.
    QVariant mark(int id) { return scalar(QStringLiteral("SELECT conciliado FROM tbZUR_Vazideviriv_Details WHERE diario_id = %1").arg(id)); }
    // While set, the database refuses every update of a line.
    void refuseLineUpdates(bool refuse) {
        // The trigger syntax depends on the engine. The embedded engine takes the RAISE body
        // inline. The other engine needs a plpgsql function first, and its DROP TRIGGER must name
        // the table.
        const bool embedded = GetParam() == testdb::Engine::Embedded;
        if (!refuse) {
            db().execute(embedded ? QStringLiteral("DROP TRIGGER trRecusa")
                                  : QStringLiteral("DROP TRIGGER trRecusa ON tbZUR_Vazideviriv_Details"));
        } else if (embedded) {
            db().execute(QStringLiteral("CREATE TRIGGER trRecusa BEFORE UPDATE ON tbZUR_Vazideviriv_Details "
                                        "BEGIN SELECT RAISE(ABORT, 'recusado'); END"));
        } else {
            // CREATE OR REPLACE lets a later call reuse the function. Only the trigger is dropped
            // when refusal ends.
            db().execute(QStringLiteral("CREATE OR REPLACE FUNCTION fnRecusa() RETURNS trigger AS $$ BEGIN "
                                        "RAISE EXCEPTION 'recusado'; END $$ LANGUAGE plpgsql"));
            db().execute(QStringLiteral("CREATE TRIGGER trRecusa BEFORE UPDATE ON tbZUR_Vazideviriv_Details "
                                        "FOR EACH ROW EXECUTE FUNCTION fnRecusa()"));
        }
    }
    // Clears the selection first so one case's rows do not carry into the next. Each key must name
    // a row that exists, since row() is dereferenced at once.
    static void select(frmMain* c, const QStringList& keys) {
        c->ListView1->clearSelection();
        for (const QString& k : keys) row(c, k)->setSelected(true);
    }

    // Filled by SetUp. They stay 0 when the engine is unavailable.
    int conta = 0, sub = 0, opening = 0, debit = 0, credit = 0, big = 0;
};

// Each change of check state writes the mark at once, with no save. The row's picture follows the
// mark: 2 when ticked, 1 when unticked.
TEST_P(ReconcileTest, TickingWritesTheMarkEveryTime) {
    frmMain* c = card();
    QTreeWidgetItem* r = row(c, key(debit));
    r->setCheckState(0, Qt::Checked);
    EXPECT_EQ(mark(debit).toInt(), 1);
    EXPECT_EQ(frmMain::Picture(r), 2);
    r->setCheckState(0, Qt::Unchecked);
    EXPECT_EQ(mark(debit).toInt(), 0);
    EXPECT_EQ(frmMain::Picture(r), 1);

    // Already reconciled elsewhere: ticking writes 1 again.
    db().execute(QStringLiteral("UPDATE tbZUR_Vazideviriv_Details SET conciliado = 1 WHERE diario_id = %1").arg(credit));
    // The card was filled before the UPDATE above. Ticking must still write 1, even though the
    // stored value already equals it.
    r = row(c, key(credit));
    r->setCheckState(0, Qt::Checked);
    EXPECT_EQ(mark(credit).toInt(), 1);

    // The opening balance stands for no line.
    QTreeWidgetItem* s = row(c, QStringLiteral("#0"));
    // ASSERT rather than EXPECT, so the checks below never dereference a missing row.
    ASSERT_NE(s, nullptr);
    s->setCheckState(0, Qt::Checked);
    // The tick on the opening-balance row is taken back: its state reads Unchecked, its picture
    // stays 1, and the opening line's mark stays 0.
    EXPECT_EQ(s->checkState(0), Qt::Unchecked);
    EXPECT_EQ(frmMain::Picture(s), 1);
    EXPECT_EQ(mark(opening).toInt(), 0);
    // No report may be logged. On failure, every report is printed, one per line.
    EXPECT_TRUE(reportlog::reports().isEmpty()) << reportlog::reports().join('\n').toStdString();
}

// A mark the database refuses is not stored: the row shows the stored mark again, and the
// error goes to the log.
TEST_P(ReconcileTest, ARefusedTickShowsTheStoredMark) {
    // Refusal is armed before the card opens, so the tick below runs against the trigger that
    // raises 'recusado'.
    refuseLineUpdates(true);
    frmMain* c = card();
    QTreeWidgetItem* r = row(c, key(debit));
    r->setCheckState(0, Qt::Checked);
    // Dropped before the checks, so the reads and the later tick are not refused.
    refuseLineUpdates(false);
    EXPECT_EQ(mark(debit).toInt(), 0);
    // The row is looked up again by key rather than through r. The check then holds whether the
    // card kept the item or replaced it.
    EXPECT_EQ(row(c, key(debit))->checkState(0), Qt::Unchecked);
    EXPECT_EQ(frmMain::Picture(row(c, key(debit))), 1);
    // Exactly one report and no message box: the refusal goes to the log only.
    EXPECT_EQ(reportlog::reports().size(), 1);
    EXPECT_TRUE(ui::script::shown().isEmpty());
    // And the next tick is written.
    row(c, key(debit))->setCheckState(0, Qt::Checked);
    EXPECT_EQ(mark(debit).toInt(), 1);
}

// Each case reselects rows. The toolbar, the total and its label show only when the selected
// amounts do not cancel. The total's text is written even while hidden, e.g. "€ 0,00" for debit
// plus credit (100 − 100).
TEST_P(ReconcileTest, TheSelectionTotalShowsWhenTheLinesDoNotBalance) {
    frmMain* c = card();
    const struct {
        const char* name;
        QStringList keys;
        bool shown;
        const char* total;
    } cases[] = {
        {"debit and credit of 100", {key(debit), key(credit)}, false, "€ 0,00"},
        {"a credit of 250,50", {key(big)}, true, "€ -250,50"},
        {"the opening balance", {QStringLiteral("#0")}, false, "€ 0,00"},
        {"three lines", {key(debit), key(credit), key(big)}, true, "€ -250,50"},
    };
    // "three lines" gives 100 − 100 − 250.5 = −250.5, the same total as big alone. The opening row
    // contributes nothing, so it reads "€ 0,00".
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        select(c, k.keys);
        // isVisibleTo(c) checks visibility relative to the card, so the result does not depend on
        // whether the card window itself is on screen.
        EXPECT_EQ(c->Toolbar2->isVisibleTo(c), k.shown);
        EXPECT_EQ(c->FXTotalSelecionado->isVisibleTo(c), k.shown);
        EXPECT_EQ(c->FXTotalSelecionado_Label->isVisibleTo(c), k.shown);
        EXPECT_EQ(c->FXTotalSelecionado->text(), QString::fromUtf8(k.total));
    }
}

// Toolbar2's first action is triggered as the reconcile command. Only the selected lines get a
// mark; the opening row is passed over and keeps both its state and its line's 0.
TEST_P(ReconcileTest, ConferirMarksTheSelectedLinesAndPassesOverTheOpeningBalance) {
    frmMain* c = card();
    // credit is left unselected on purpose: its mark must stay 0, proving that only the selection
    // is marked.
    select(c, {QStringLiteral("#0"), key(debit), key(big)});
    c->Toolbar2->actions().first()->trigger();
    EXPECT_EQ(mark(debit).toInt(), 1);
    EXPECT_EQ(mark(big).toInt(), 1);
    EXPECT_EQ(mark(credit).toInt(), 0);
    EXPECT_EQ(mark(opening).toInt(), 0);
    for (int id : {debit, big}) {
        EXPECT_EQ(row(c, key(id))->checkState(0), Qt::Checked);
        EXPECT_EQ(frmMain::Picture(row(c, key(id))), 2);
    }
    EXPECT_EQ(row(c, QStringLiteral("#0"))->checkState(0), Qt::Unchecked);
    // The marks are read back at the next fill.
    setPeriod(c, QDate(2023, 2, 1), QDate(2023, 2, 28));
    // After refilling the same period, big shows Checked only if its mark of 1 was stored.
    EXPECT_EQ(row(c, key(big))->checkState(0), Qt::Checked);
    EXPECT_TRUE(reportlog::reports().isEmpty()) << reportlog::reports().join('\n').toStdString();
}

// A mark changes no figure: the finalised lines of a closed month are ticked, unticked
// and marked by "&Conferir Registos" as any others, with no box.
TEST_P(ReconcileTest, MarksAreWrittenInAClosedPeriodToo) {
    // A closing dated 28 February, not annulled, puts every February line of the card inside a
    // closed period.
    db().execute(QStringLiteral("INSERT INTO tbFechos (data, anulado) VALUES ('2023-02-28 00:00:00', 0)"));
    frmMain* c = card();
    boxes();
    QTreeWidgetItem* r = row(c, key(debit));
    r->setCheckState(0, Qt::Checked);
    EXPECT_EQ(mark(debit).toInt(), 1);
    r->setCheckState(0, Qt::Unchecked);
    EXPECT_EQ(mark(debit).toInt(), 0);
    select(c, {key(credit), key(big)});
    c->Toolbar2->actions().first()->trigger();
    EXPECT_EQ(mark(credit).toInt(), 1);
    EXPECT_EQ(mark(big).toInt(), 1);
    EXPECT_TRUE(boxes().isEmpty()) << boxes().join('\n').toStdString();
    // Marking inside the closed period leaves no transaction open.
    EXPECT_EQ(db().transactionDepth(), 0);
    EXPECT_TRUE(reportlog::reports().isEmpty()) << reportlog::reports().join('\n').toStdString();
}

// --- the move --------------------------------------------------------------------------

class MoveTest : public ReconcileTest {
protected:
    // Adds accounts 2, 22 and 221, all with atribuicao 0, above the 2211 built by the base SetUp.
    void SetUp() override {
        ReconcileTest::SetUp();
        if (!engineAvailable()) return;
        // The accounts above 2211, so that the picker's tree places it and its neighbours.
        account(QStringLiteral("2"), QStringLiteral("Terceiros"), 0);
        account(QStringLiteral("22"), QStringLiteral("Clientes e fornecedores"), 0);
        account(QStringLiteral("221"), QStringLiteral("Clientes c/c"), 0);
    }
    // Reads one column of the sub-account's own row. The column name is spliced into the SQL, so
    // only literal names are passed.
    QVariant stored(const char* column) {
        return scalar(QStringLiteral("SELECT %1 FROM tbZUR_VuvUdedez WHERE sub_conta_id = %2").arg(QLatin1String(column)).arg(sub));
    }
    // Collects the text of every scripted box shown so far, in the order shown.
    static QStringList texts() {
        QStringList out;
        for (const ui::Shown& s : ui::script::shown()) out << s.text;
        return out;
    }
};

// A No at either question leaves conta_id and subcodigo untouched. Answers are queued in order:
// the first answers the first box.
TEST_P(MoveTest, NoAtEitherQuestionChangesNothing) {
    const int target = account(QStringLiteral("2212"), QStringLiteral("Outros clientes"), 1);
    (void)target;
    frmMain* c = card();
    ui::script::answer(ui::No);
    c->Toolbar3_ButtonClick();
    // With No at the first box, nothing further is asked.
    EXPECT_EQ(ui::script::shown().size(), 1);

    ui::script::clear();
    ui::script::answer(ui::Yes);
    ui::script::answer(ui::No);
    pickAccount(QStringLiteral("2212"));
    c->Toolbar3_ButtonClick();
    // Two boxes: the first question, then the confirmation naming the current and the chosen
    // account as "code - description".
    ASSERT_EQ(ui::script::shown().size(), 2);
    EXPECT_EQ(ui::script::shown()[1].text,
              QStringLiteral("Tem mesmo a certeza que deseja alterar a Conta Principal desta Subconta?\n\r\n\rActual:  "
                             "2211 - Clientes\n\r\n\rMudar para:  2212 - Outros clientes"));
    EXPECT_EQ(ui::script::shown()[1].title, QStringLiteral("Alterar Conta Principal"));
    EXPECT_EQ(stored("conta_id").toInt(), conta);
    EXPECT_EQ(stored("subcodigo").toString(), QStringLiteral("0007"));
    // The picker is closed on the way out.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (QWidget* w : QApplication::topLevelWidgets()) EXPECT_EQ(qobject_cast<subaccounts::frmFindConta*>(w), nullptr);

    // Cancelling the picker asks nothing more.
    ui::script::clear();
    ui::script::answer(ui::Yes);
    // Passing no code cancels the picker in these tests. Only the first box is then shown, and the
    // account is unchanged.
    pickAccount(QString());
    c->Toolbar3_ButtonClick();
    EXPECT_EQ(ui::script::shown().size(), 1);
    EXPECT_EQ(stored("conta_id").toInt(), conta);
}

// The code is written without leading zeros: 0007 becomes 7. A target holding "0007" does not
// block "7". With 7 and 8 taken in the target, 9 is written and a third box reports the new code.
TEST_P(MoveTest, TheCodeMovesAsANumberToTheNextFreeOne) {
    const struct {
        const char* name;
        QStringList targetCodes;
        const char* written;
        bool message;
    } cases[] = {
        {"0007 free as 7", {"0007"}, "7", false},
        {"7 and 8 taken", {"7", "8"}, "9", true},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        // Each case resets the sub-account to 2211 and 0007. It also removes every other
        // sub-account and account 2212, so both cases start from the same rows.
        db().execute(QStringLiteral("UPDATE tbZUR_VuvUdedez SET conta_id = %1, subcodigo = '0007' WHERE sub_conta_id = %2")
                         .arg(conta)
                         .arg(sub));
        db().execute(QStringLiteral("DELETE FROM tbZUR_VuvUdedez WHERE sub_conta_id <> %1").arg(sub));
        db().execute(QStringLiteral("DELETE FROM tbZUR_Contas WHERE codigo = '2212'"));
        const int target = account(QStringLiteral("2212"), QStringLiteral("Outros clientes"), 1);
        for (const QString& code : k.targetCodes) subAccount(target, code);
        frmMain* c = card();
        ui::script::clear();
        ui::script::answer(ui::Yes);
        ui::script::answer(ui::Yes);
        pickAccount(QStringLiteral("2212"));
        c->Toolbar3_ButtonClick();
        EXPECT_EQ(stored("conta_id").toInt(), target);
        EXPECT_EQ(stored("subcodigo").toString(), QLatin1String(k.written));
        // All four lines of the sub-account (opening, debit, credit and big) must carry the
        // target's id after the move.
        EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM tbZUR_Vazideviriv_Details WHERE conta_id = %1").arg(target)).toInt(), 4);
        const QStringList shown = texts();
        // The two questions make two boxes. The third box appears only when the code had to
        // change.
        EXPECT_EQ(shown.size(), k.message ? 3 : 2) << shown.join('\n').toStdString();
        if (k.message)
            EXPECT_EQ(shown.last(), QStringLiteral("Esta subconta de lançamento passou a ter o subcodigo nº: 9"));
        // The card follows its sub-account.
        EXPECT_EQ(c->FXConta->text(), QStringLiteral("2212 - Outros clientes"));
        EXPECT_EQ(c->Conta_ID(), target);
        EXPECT_EQ(sm::Tag(c->FXConta), QString::number(target));
        EXPECT_EQ(c->FXSubconta->text(), QLatin1String(k.written));
        // The caption joins the target's code with the new sub-code: "Nº 2212" + "7" gives "Nº
        // 22127".
        EXPECT_EQ(c->FXSubconta_Descrit->text(), "Nº 2212" + QLatin1String(k.written));
    }
}

// Only debit gets snapshot columns before the move. Afterwards its account columns name 2212,
// sub_conta holds the new code 7, and codigo_completo is "2212" + "7" = "22127". sub_conta_descrit
// keeps "Cliente Ana".
TEST_P(MoveTest, SnapshotsOfTheLinesFollowTheMove) {
    const int target = account(QStringLiteral("2212"), QStringLiteral("Outros clientes"), 1);
    db().execute(QStringLiteral("UPDATE tbZUR_Vazideviriv_Details SET conta = '2211', conta_descrit = 'Clientes', "
                                "sub_conta = '0007', sub_conta_descrit = 'Cliente Ana', codigo_completo = '22110007' "
                                "WHERE diario_id = %1").arg(debit));
    frmMain* c = card();
    ui::script::answer(ui::Yes);
    ui::script::answer(ui::Yes);
    pickAccount(QStringLiteral("2212"));
    c->Toolbar3_ButtonClick();
    ado::Recordset rs = db().openRecordset(QStringLiteral("SELECT conta_id, conta, conta_descrit, sub_conta, "
                                                          "sub_conta_descrit, codigo_completo FROM tbZUR_Vazideviriv_Details "
                                                          "WHERE diario_id IN (%1, %2) ORDER BY diario_id").arg(debit).arg(credit));
    ASSERT_EQ(rs.recordCount(), 2);
    EXPECT_EQ(rs.value(0).toInt(), target);
    EXPECT_EQ(rs.value(1).toString(), QStringLiteral("2212"));
    EXPECT_EQ(rs.value(2).toString(), QStringLiteral("Outros clientes"));
    EXPECT_EQ(rs.value(3).toString(), QStringLiteral("7"));
    EXPECT_EQ(rs.value(4).toString(), QStringLiteral("Cliente Ana"));
    EXPECT_EQ(rs.value(5).toString(), QStringLiteral("22127"));
    rs.moveNext();
    EXPECT_EQ(rs.value(0).toInt(), target);
    // credit had null snapshots and must still have them, while its conta_id still moves.
    for (int i = 1; i < 6; ++i) EXPECT_FALSE(rs.value(i).isValid()) << i;  // a line without snapshots keeps none
}

TEST_P(MoveTest, RefusedTargetsAndClosedPeriods) {
    // Account 3 has atribuicao 0 and no ancestor in the chart, so it is refused with the same box
    // a new card gets.
    account(QStringLiteral("3"), QStringLiteral("Inventários"), 0);
    frmMain* c = card();
    ui::script::answer(ui::Yes);
    ui::script::answer(ui::Yes);
    pickAccount(QStringLiteral("3"));
    c->Toolbar3_ButtonClick();
    EXPECT_EQ(boxes().last(), QStringLiteral("Descrição de Subconta|A conta selecionada não esta definida com atribuível a "
                                             "vuvudedez."));
    EXPECT_EQ(stored("conta_id").toInt(), conta);

    // A finalised line at or before the end of the closing day keeps the account.
    db().execute(QStringLiteral("INSERT INTO tbFechos (data, anulado) VALUES ('2023-01-31 00:00:00', 0)"));
    ui::script::clear();
    // No answers are queued: the refusal must come before any question.
    c->Toolbar3_ButtonClick();
    EXPECT_EQ(boxes(), QStringList({QStringLiteral("Alterar Conta Principal|Não é possível alterar a Conta Principal desta "
                                                   "Subconta porque a mesma tem lançamentos finalizados num período fechado.")}));
    // The refusal box is OK-only with the critical icon.
    EXPECT_EQ(ui::script::shown()[0].buttons, ui::OKOnly | ui::Critical);

    // An open entry's line in the closed period does not.
    db().execute(QStringLiteral("UPDATE tbZUR_Vazideviriv SET finalizado = 0 WHERE lancamento_id = (SELECT lancamento_id "
                                "FROM tbZUR_Vazideviriv_Details WHERE diario_id = %1)").arg(opening));
    ui::script::clear();
    ui::script::answer(ui::No);
    c->Toolbar3_ButtonClick();
    EXPECT_TRUE(ui::script::shown()[0].text.startsWith(QStringLiteral("Tem a certeza")));

    // A card never saved moves nothing and asks nothing.
    ui::script::clear();
    // A card that was inserted and given an account but never saved: clicking shows no box at all.
    auto* fresh = new frmMain;
    windows << fresh;
    fresh->Load();
    fresh->DoInsert();
    int id = conta;
    fresh->DoFill_Conta(id);
    ui::script::clear();
    fresh->Toolbar3_ButtonClick();
    EXPECT_TRUE(ui::script::shown().isEmpty());
}

// WhileBoxWaits inserts a closing while the confirmation waits. After the Yes, the move must still
// find the closing and refuse. Nothing is written, no transaction is left open, and the card keeps
// showing 2211.
TEST_P(MoveTest, AClosingRecordedWhileTheUserChoosesKeepsTheAccount) {
    const int target = account(QStringLiteral("2212"), QStringLiteral("Outros clientes"), 1);
    frmMain* c = card();
    ui::script::answer(ui::Yes);
    ui::script::answer(ui::Yes);
    pickAccount(QStringLiteral("2212"));
    // Another workstation records a closing while the last question waits.
    testsupport::WhileBoxWaits closing(QStringLiteral("Tem mesmo a certeza"), [&] {
        db().execute(QStringLiteral("INSERT INTO tbFechos (data, anulado) VALUES ('2023-01-31 00:00:00', 0)"));
    });
    c->Toolbar3_ButtonClick();
    // Makes sure the insert ran during the wait, so the refusal below comes from that closing.
    ASSERT_TRUE(closing.ran());
    EXPECT_EQ(boxes().last(), QStringLiteral("Alterar Conta Principal|Não é possível alterar a Conta Principal desta "
                                             "Subconta porque a mesma tem lançamentos finalizados num período fechado."));
    EXPECT_EQ(stored("conta_id").toInt(), conta);
    EXPECT_EQ(stored("subcodigo").toString(), QStringLiteral("0007"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM tbZUR_Vazideviriv_Details WHERE conta_id = %1").arg(target)).toInt(), 0);
    EXPECT_EQ(db().transactionDepth(), 0);
    EXPECT_EQ(c->FXConta->text(), QStringLiteral("2211 - Clientes"));
}

// The move holds the closings from its test inside its transaction to its commit: a
// closing tried meanwhile by another workstation waits and gives up, the move is made,
// and the same closing is recorded once the move has committed (and then refuses the
// next move).
TEST_P(MoveTest, TheMoveHoldsTheClosingsUntilItCommits) {
    const int target = account(QStringLiteral("2212"), QStringLiteral("Outros clientes"), 1);
    testsupport::ClosingRace race(db().values(), QStringLiteral("2023-01-31"));
    race.clear();
    frmMain* c = card();
    ui::script::answer(ui::Yes);
    ui::script::answer(ui::Yes);
    pickAccount(QStringLiteral("2212"));
    // The race is armed only for the click, so only the move's own check of the closings is
    // counted.
    race.arm();
    c->Toolbar3_ButtonClick();
    race.disarm();
    EXPECT_EQ(race.tests(), 1);
    // On failure, prints the first answer the race recorded, or −1 when there is none.
    EXPECT_TRUE(race.keptWaiting()) << (race.answers().isEmpty() ? -1 : race.answers()[0]);
    EXPECT_EQ(stored("conta_id").toInt(), target);
    // Per the comment above, the closing tried during the move is recorded only after the move
    // commits.
    EXPECT_EQ(race.insert(), 0);
    EXPECT_EQ(db().transactionDepth(), 0);
    ui::script::clear();
    // The closing recorded after the commit now refuses a second move of the same sub-account.
    c->Toolbar3_ButtonClick();
    EXPECT_EQ(boxes(), QStringList({QStringLiteral("Alterar Conta Principal|Não é possível alterar a Conta Principal desta "
                                                   "Subconta porque a mesma tem lançamentos finalizados num período fechado.")}));
}

// A closing that another workstation is recording when the move begins, committed while
// the move waits for the closings: the move counts it and is refused, whatever isolation
// level the database gives its sessions by default (the move reads the sub-account's first
// finalised line before it waits).
TEST_P(MoveTest, AClosingUnderwayWhenTheMoveBeginsRefusesIt) {
    const int target = account(QStringLiteral("2212"), QStringLiteral("Outros clientes"), 1);
    frmMain* c = card();
    ui::script::answer(ui::Yes);
    ui::script::answer(ui::Yes);
    pickAccount(QStringLiteral("2212"));
    {
        // The block ends the helper's lifetime before the checks below read the database.
        testsupport::ClosingUnderway closing(db().values(), QStringLiteral("2023-01-31"), db());
        c->Toolbar3_ButtonClick();
        // Prints the helper's failure text when the closing did not commit while the move waited.
        EXPECT_TRUE(closing.committedWhileTheWriteWaited()) << closing.failure().toStdString();
    }
    EXPECT_EQ(boxes().last(), QStringLiteral("Alterar Conta Principal|Não é possível alterar a Conta Principal desta "
                                             "Subconta porque a mesma tem lançamentos finalizados num período fechado."));
    EXPECT_EQ(stored("conta_id").toInt(), conta);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM tbZUR_Vazideviriv_Details WHERE conta_id = %1").arg(target)).toInt(), 0);
    EXPECT_EQ(db().transactionDepth(), 0);
}

// A move inside a transaction that its caller has open leaves that transaction open, with
// what the caller wrote in it, whether a closed period refuses the move or the move is
// made: the move commits or rolls back only a transaction it began itself. The caller's
// rollback then undoes the move with the rest.
TEST_P(MoveTest, TheCallersTransactionStaysOpen) {
    const int target = account(QStringLiteral("2212"), QStringLiteral("Outros clientes"), 1);
    const QString refusal = QStringLiteral("Alterar Conta Principal|Não é possível alterar a Conta Principal desta "
                                           "Subconta porque a mesma tem lançamentos finalizados num período fechado.");
    const struct {
        const char* name;
        bool closed;
        // The refused case expects the old account inside the transaction; the moved case expects
        // the target.
        int contaInside;  // the sub-account's account, read inside the caller's transaction
    } cases[] = {{"refused", true, conta}, {"moved", false, target}};
    frmMain* c = card();
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        // Each case clears tbFechos, so only the refused case runs with a closing on 31 January.
        db().execute(QStringLiteral("DELETE FROM tbFechos"));
        if (k.closed) db().execute(QStringLiteral("INSERT INTO tbFechos (data, anulado) VALUES ('2023-01-31 00:00:00', 0)"));
        // The caller's transaction and its own write come first. Both must survive the click.
        db().beginTrans();
        db().execute(QStringLiteral("UPDATE tbZUR_VuvUdedez SET descrit = 'Escrito antes' WHERE sub_conta_id = %1").arg(sub));
        ui::script::clear();
        // The refused case queues no answers, since the refusal comes before any question.
        if (!k.closed) {
            ui::script::answer(ui::Yes);
            ui::script::answer(ui::Yes);
            pickAccount(QStringLiteral("2212"));
        }
        c->Toolbar3_ButtonClick();
        EXPECT_EQ(boxes().contains(refusal), k.closed) << boxes().join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(reportlog::reports(), QStringList());
        // Depth stays 1: the move neither committed nor rolled back a transaction it did not
        // begin.
        EXPECT_EQ(db().transactionDepth(), 1);
        EXPECT_EQ(stored("descrit").toString(), QStringLiteral("Escrito antes"));
        EXPECT_EQ(stored("conta_id").toInt(), k.contaInside);
        // Guarded so that a failed depth check does not lead to a rollback with no transaction
        // open.
        if (db().transactionDepth() > 0) db().rollbackTrans();
        // After the caller's rollback, descrit and conta_id are back to the fixture's values in
        // both cases.
        EXPECT_EQ(stored("descrit").toString(), QStringLiteral("Cliente Ana"));
        EXPECT_EQ(stored("conta_id").toInt(), conta);
    }
}

TEST_P(MoveTest, AFailingSecondUpdateUndoesBoth) {
    const int target = account(QStringLiteral("2212"), QStringLiteral("Outros clientes"), 1);
    // The trigger refuses only line updates, so the sub-account's own update is not refused. The
    // lines' update fails, and the sub-account must keep 2211 and 0007 as well.
    refuseLineUpdates(true);
    frmMain* c = card();
    ui::script::answer(ui::Yes);
    ui::script::answer(ui::Yes);
    pickAccount(QStringLiteral("2212"));
    c->Toolbar3_ButtonClick();
    refuseLineUpdates(false);
    EXPECT_EQ(stored("conta_id").toInt(), conta);
    EXPECT_EQ(stored("subcodigo").toString(), QStringLiteral("0007"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM tbZUR_Vazideviriv_Details WHERE conta_id = %1").arg(target)).toInt(), 0);
    EXPECT_EQ(db().transactionDepth(), 0);
    // One report is logged, and the card still shows the old account.
    EXPECT_EQ(reportlog::reports().size(), 1);
    EXPECT_EQ(c->FXConta->text(), QStringLiteral("2211 - Clientes"));
}

// Instantiates the parameterised tests, so GetParam() yields the testdb::Engine that
// refuseLineUpdates branches on.
INSTANTIATE_ENGINES(ReconcileTest);
INSTANTIATE_ENGINES(MoveTest);

}  // namespace
