// The card's writes when the link to the database server is lost while they are made: one
// box says what became of the write, the error log has it once, the card shows what is
// stored (an editor not saved keeps the typed values, "Gravar" on), and the same action
// then simply works, once.
#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QThread>
#include <QToolBar>
#include <functional>
#include <optional>

#include "Shared_Modules/modControls.h"
#include "platform/ado/Connection.h"
#include "platform/ado/LostLinkLatch.h"
#include "tests/subaccounts/SubaccountsFixture.h"
#include "tests/support/LinkRelay.h"
#include "tests/support/LostLinks.h"

namespace {

using namespace subfix;
using lostlinks::How;
using lostlinks::LoseLink;
using subaccounts::frmMain;

// Box shown when an insert or update of a sub-account is lost before it reaches the server; both
// save cases in the first test expect it, and only the description in the title differs from the
// other boxes.
const QString kNotSaved = QStringLiteral(
    "ZUR - VuvUdedez|A subconta não foi gravada: a ligação à base de dados perdeu-se. Pode fazê-lo de novo.");
// The question asked before a removal; it names spare's description from SetUp, so the removal
// cases must act on the card of spare.
const QString kAskRemove = QStringLiteral("Remover Subconta|Deseja mesmo remover a subconta 'Sem linhas'?");
// First of the two questions the move asks, in this order; move() scripts a Yes for each before it
// clicks.
const QString kAskMove = QStringLiteral("Alterar Conta Principal|Tem a certeza que deseja alterar a Conta Principal desta "
                                        "Subconta?\n\r\n\rNOTA: Esta operação poderá ter impacto nos Balancetes e "
                                        "restantes apuramentos da empresa.");
// The second question names the current account 2211 and the target 2212 made in SetUp, so it
// holds only for a card of sub moved to target.
const QString kAskMoveAgain = QStringLiteral("Alterar Conta Principal|Tem mesmo a certeza que deseja alterar a Conta "
                                             "Principal desta Subconta?\n\r\n\rActual:  2211 - Clientes\n\r\n\rMudar "
                                             "para:  2212 - Outros clientes");

// Runs each write of the sub-account card while a LoseLink cuts its connection, then checks the
// boxes, the error log, the open transactions, what the server holds and what the card shows; a
// Case table drives the first two tests through run().
class LostLinkTest : public SubaccountsTest {
protected:
    void SetUp() override {
        SubaccountsTest::SetUp();
        if (!engineAvailable()) return;
        // The group codes 2, 22 and 221 are made before 2211 and 2212, with 0 as the last argument
        // where the two leaf accounts get 1.
        for (const char* code : {"2", "22", "221"}) account(QLatin1String(code), QStringLiteral("Grupo"), 0);
        conta = account(QStringLiteral("2211"), QStringLiteral("Clientes"), 1);
        target = account(QStringLiteral("2212"), QStringLiteral("Outros clientes"), 1);
        // sub carries the three lines below; spare has none, matching its description and the
        // removal question.
        sub = subAccount(conta, QStringLiteral("0007"), QStringLiteral("Cliente Ana"));
        spare = subAccount(conta, QStringLiteral("0008"), QStringLiteral("Sem linhas"));
        const int e = entry(QStringLiteral("2023-02-10 00:00:00"));
        debit = line({e, sub, QStringLiteral("2023-02-10 00:00:00"), QStringLiteral("100")});
        credit = line({e, sub, QStringLiteral("2023-02-11 00:00:00"), QStringLiteral("null"), QStringLiteral("100")});
        // big's debit is 0 and its credit 250.5, so sub holds two credits and one debit across 10
        // to 12 February 2023.
        big = line({e, sub, QStringLiteral("2023-02-12 00:00:00"), QStringLiteral("0"), QStringLiteral("250.5")});
    }
    void TearDown() override {
        // The link hook is reset before the shared teardown, so the teardown's statements pass
        // through no hook.
        ado::SetLinkHook({});
        SubaccountsTest::TearDown();
    }

    // What another workstation reads.
    static QVariant stored(const QString& sql) {
        // A second connection, not db(), so the value read is what the server holds for any other
        // workstation, whatever state the card's own link is in.
        ado::Connection other;
        other.open(testdb::shared(testdb::Engine::Server).program);
        ado::Recordset rs = other.openRecordset(sql);
        // No row gives an invalid QVariant; the removal case relies on this with isValid() to tell
        // that the row is gone.
        return rs.eof() ? QVariant() : rs.value(0);
    }
    static QVariant storedOf(int subConta, const char* column) {
        return stored(QStringLiteral("SELECT %1 FROM tbZUR_VuvUdedez WHERE sub_conta_id = %2")
                          .arg(QLatin1String(column))
                          .arg(subConta));
    }
    static int storedMark(int line) {
        // A missing line reads as 0 here, because an invalid QVariant converts to 0.
        return stored(QStringLiteral("SELECT conciliado FROM tbZUR_Vazideviriv_Details WHERE diario_id = %1").arg(line))
            .toInt();
    }
    static QString key(int id) { return QStringLiteral("#%1").arg(id); }
    // The card's tick and picture of each line agree with the mark stored.
    void expectTicksStored(frmMain* c) {
        // Picture 2 goes with a stored mark and 1 without one, the same pairing the extract shows
        // for a ticked line.
        for (int id : {debit, credit, big}) {
            SCOPED_TRACE(id);
            const bool mark = storedMark(id) != 0;
            QTreeWidgetItem* r = row(c, key(id));
            ASSERT_NE(r, nullptr);
            EXPECT_EQ(r->checkState(0) == Qt::Checked, mark);
            EXPECT_EQ(frmMain::Picture(r), mark ? 2 : 1);
        }
    }

    frmMain* newCard() {
        auto* c = new frmMain;
        // windows keeps the card for the fixture, as cards from open() are kept.
        windows << c;
        c->Load();
        c->DoInsert();
        int id = conta;
        // DoFill_Conta gets a local copy, so whatever it does with its argument leaves the field
        // conta unchanged.
        c->DoFill_Conta(id);
        // The picker goes once it has handed its account over.
        delete c->Picker();
        // The new card's code is expected to come out as 0009, after 0007 and 0008 from SetUp.
        c->FXDescrit->setText(QStringLiteral("Cliente Novo"));
        return c;
    }
    frmMain* extractCard() {
        frmMain* c = open(sub);
        // February 2023 holds the dates of debit, credit and big, so all three rows are in the
        // extract.
        setPeriod(c, QDate(2023, 2, 1), QDate(2023, 2, 28));
        return c;
    }
    // The tests read an enabled "gravar" button as unsaved changes on the card.
    static bool gravar(frmMain* c) { return c->Toolbar1Button(QStringLiteral("gravar"))->isEnabled(); }
    static void move(frmMain* c) {
        // Two Yes answers, one for each move question; they and the account pick must be scripted
        // before the click that asks.
        ui::script::answer(ui::Yes);
        ui::script::answer(ui::Yes);
        pickAccount(QStringLiteral("2212"));
        c->Toolbar3_ButtonClick();
    }
    // The card shows the account and code stored.
    static void expectAccountStored(frmMain* c, int subConta) {
        // The stored account is read first and the card is compared with it, so the same check
        // serves a move that was stored and one that was not.
        const int account = storedOf(subConta, "conta_id").toInt();
        EXPECT_EQ(c->Conta_ID(), account);
        EXPECT_EQ(sm::Tag(c->FXConta), QString::number(account));
        EXPECT_EQ(c->FXConta->text(),
                  stored(QStringLiteral("SELECT codigo_descrit FROM vwZUR_Contas WHERE conta_id = %1").arg(account))
                      .toString());
        EXPECT_EQ(c->FXSubconta->text(), storedOf(subConta, "subcodigo").toString());
        // The lines moved with it, or none did.
        EXPECT_EQ(stored(QStringLiteral("SELECT COUNT(*) FROM tbZUR_Vazideviriv_Details WHERE sub_conta_id = %1 AND "
                                        "conta_id <> %2").arg(subConta).arg(account)).toInt(),
                  0);
    }

    // One write path: the card it acts on, the action (its questions answered), where
    // its link is lost, the boxes it then shows, and what the card must show; then, when
    // `again` is set, an action that then works, its boxes and what it leaves.
    struct Case {
        const char* name;
        std::function<frmMain*()> card;
        std::function<void(frmMain*)> act;
        // How the link goes (dropped before sending, after the server is done, or the backend
        // ended).
        How how;
        // Picks the statement or point at which the link is lost.
        LoseLink::Which which;
        // Expected boxes, in the order they appear.
        QStringList boxes;
        std::function<void(frmMain*)> shown;
        // Optional; when empty, run() stops after shown and againBoxes and afterAgain are never
        // read.
        std::function<void(frmMain*)> again;
        QStringList againBoxes;
        std::function<void(frmMain*)> afterAgain;
    };
    void run(const Case& k) {
        SCOPED_TRACE(k.name);
        ado::forgetLostLinkTold();  // a new action: the box of the last one is behind
        frmMain* c = k.card();
        // Script and log are cleared after the card is made, so only the action's own boxes and
        // reports are counted.
        ui::script::clear();
        reportlog::clear();
        {
            // The LoseLink lives only for the action; leaving the block ends it before the checks,
            // so their reads and the later action run on a working link.
            LoseLink lose(k.how, k.which);
            k.act(c);
            // Fails the case if the loss was never triggered, which would leave the rest testing
            // an ordinary write.
            EXPECT_TRUE(lose.happened());
        }
        EXPECT_EQ(boxes(), k.boxes);
        const QStringList reports = reportlog::reports();
        // The loss must be logged exactly once, not once per layer that saw it.
        EXPECT_EQ(reports.size(), 1) << reports.join('\n').toStdString();
        // No transaction may stay open on db() after the loss, or the next action would run inside
        // it.
        EXPECT_EQ(db().transactionDepth(), 0);
        k.shown(c);
        if (!k.again) return;
        ui::script::clear();
        reportlog::clear();
        ado::forgetLostLinkTold();  // the user's next action
        k.again(c);
        EXPECT_EQ(boxes(), k.againBoxes);
        // The repeated action must work without anything new in the error log.
        EXPECT_TRUE(reportlog::reports().isEmpty()) << reportlog::reports().join('\n').toStdString();
        k.afterAgain(c);
    }

    int conta = 0, target = 0, sub = 0, spare = 0, debit = 0, credit = 0, big = 0;
};

TEST_P(LostLinkTest, AWriteNotWrittenIsToldOnceShownUnsavedAndThenMadeOnce) {
    const auto save = [](frmMain* c) { c->DoGravar(); };
    // The Yes answers the removal question, which is scripted before the click that asks it.
    const auto removal = [](frmMain* c) {
        ui::script::answer(ui::Yes);
        c->Toolbar1_ButtonClick(QStringLiteral("apagar"));
    };
    const auto tick = [this](frmMain* c) { row(c, key(debit))->setCheckState(0, Qt::Checked); };
    const auto conferir = [this](frmMain* c) {
        c->ListView1->clearSelection();
        for (int id : {debit, credit, big}) row(c, key(id))->setSelected(true);
        // Conferir acts on the selected rows, so all three are selected first and the toolbar's
        // first action is triggered.
        c->Toolbar2->actions().first()->trigger();
    };
    // Counts rows with the new card's code: 0 after the lost insert, 1 after the retry, so a
    // second row would show a double write.
    const QString newCode = QStringLiteral("SELECT COUNT(*) FROM tbZUR_VuvUdedez WHERE subcodigo = '0009'");
    const Case cases[] = {
        {"a new sub-account", [this] { return newCard(); }, save, How::DropBeforeSending,
         lostlinks::holding(QStringLiteral("INSERT INTO tbZUR_VuvUdedez")), {kNotSaved},
         [&](frmMain* c) {
             EXPECT_EQ(stored(newCode).toInt(), 0);
             // The card stays a new record: no id, code still editable, typed description kept and
             // Gravar on, so the same save can be made again.
             EXPECT_TRUE(c->IsNewRecord());
             EXPECT_EQ(c->SubConta_ID, 0);
             EXPECT_EQ(c->FXSubconta->text(), QStringLiteral("0009"));
             EXPECT_FALSE(c->FXSubconta->isReadOnly());
             EXPECT_EQ(c->FXDescrit->text(), QStringLiteral("Cliente Novo"));
             EXPECT_TRUE(gravar(c));
         },
         save, {},
         [&](frmMain* c) {
             EXPECT_EQ(stored(newCode).toInt(), 1);
             EXPECT_FALSE(c->IsNewRecord());
             EXPECT_EQ(storedOf(c->SubConta_ID, "subcodigo").toString(), QStringLiteral("0009"));
             EXPECT_EQ(storedOf(c->SubConta_ID, "descrit").toString(), QStringLiteral("Cliente Novo"));
             EXPECT_TRUE(c->FXSubconta->isReadOnly());
             EXPECT_FALSE(gravar(c));
         }},
        {"a changed sub-account",
         [this] {
             frmMain* c = open(sub);
             c->FXDescrit->setText(QStringLiteral("Cliente Alterado"));
             return c;
         },
         save, How::DropBeforeSending, lostlinks::holding(QStringLiteral("UPDATE tbZUR_VuvUdedez")), {kNotSaved},
         [&](frmMain* c) {
             // The row of sub is still there, unchanged by the lost update.
             EXPECT_EQ(storedOf(sub, "sub_conta_id").toInt(), sub);
             EXPECT_EQ(c->FXDescrit->text(), QStringLiteral("Cliente Alterado"));
             EXPECT_TRUE(gravar(c));
         },
         save, {},
         [&](frmMain* c) {
             EXPECT_EQ(storedOf(sub, "descrit").toString(), QStringLiteral("Cliente Alterado"));
             EXPECT_FALSE(gravar(c));
         }},
        {"a removal", [this] { return open(spare); }, removal, How::DropBeforeSending,
         lostlinks::holding(QStringLiteral("DELETE FROM tbZUR_VuvUdedez")),
         {kAskRemove, QStringLiteral("Remover Subconta|A remoção da subconta não foi gravada: a ligação à base de dados "
                                     "perdeu-se. Pode fazê-lo de novo.")},
         [&](frmMain* c) {
             EXPECT_EQ(storedOf(spare, "descrit").toString(), QStringLiteral("Sem linhas"));
             // A failed removal leaves the card loaded and on screen; after the retry it is no
             // longer loaded.
             EXPECT_TRUE(c->IsLoaded());
             EXPECT_TRUE(c->isVisible());
         },
         removal, {kAskRemove},
         [&](frmMain* c) {
             // Invalid means no row: spare is removed, and the next check shows sub is untouched.
             EXPECT_FALSE(storedOf(spare, "descrit").isValid());
             EXPECT_EQ(storedOf(sub, "sub_conta_id").toInt(), sub);
             EXPECT_FALSE(c->IsLoaded());
         }},
        {"a tick", [this] { return extractCard(); }, tick, How::DropBeforeSending,
         lostlinks::holding(QStringLiteral("UPDATE tbZUR_Vazideviriv_Details")),
         {QStringLiteral("Descrição de Subconta|A marca de conferência da linha não foi gravada: a ligação à base de "
                         "dados perdeu-se. Pode fazê-lo de novo.")},
         [&](frmMain* c) {
             EXPECT_EQ(storedMark(debit), 0);
             expectTicksStored(c);
         },
         tick, {},
         [&](frmMain* c) {
             EXPECT_EQ(storedMark(debit), 1);
             expectTicksStored(c);
         }},
        // The second of three lines: the first stays marked, the other two are not.
        {"Conferir Registos",
         [this] {
             // All marks are cleared first so that what the loss leaves can be told line by line.
             db().execute(QStringLiteral("UPDATE tbZUR_Vazideviriv_Details SET conciliado = 0"));
             return extractCard();
         },
         conferir, How::DropBeforeSending,
         lostlinks::holding(QStringLiteral("WHERE diario_id = %1;").arg(credit)),
         {QStringLiteral("Descrição de Subconta|A conferência dos registos não foi gravada por inteiro: a ligação à base "
                         "de dados perdeu-se. As linhas que se mostram conferidas estão gravadas; pode conferir as "
                         "restantes de novo.")},
         [&](frmMain* c) {
             // Only debit is stored, so the lines are marked by separate statements in the order
             // debit, credit, big, and the loss at credit's statement stops the rest.
             EXPECT_EQ(storedMark(debit), 1);
             EXPECT_EQ(storedMark(credit), 0);
             EXPECT_EQ(storedMark(big), 0);
             expectTicksStored(c);
         },
         conferir, {},
         [&](frmMain* c) {
             for (int id : {debit, credit, big}) EXPECT_EQ(storedMark(id), 1);
             expectTicksStored(c);
         }},
        // The backend ended after the move's first statement in its transaction.
        {"the move", [this] { return extractCard(); }, move, How::EndBackend, lostlinks::firstInTransaction,
         {kAskMove, kAskMoveAgain,
          QStringLiteral("Alterar Conta Principal|A alteração da conta principal não foi gravada: a ligação à base de "
                         "dados perdeu-se. Pode fazê-lo de novo.")},
         [&](frmMain* c) {
             // Ending the backend inside the transaction leaves the account as it was, and the
             // card shows that stored account.
             EXPECT_EQ(storedOf(sub, "conta_id").toInt(), conta);
             expectAccountStored(c, sub);
         },
         move, {kAskMove, kAskMoveAgain},
         [&](frmMain* c) {
             EXPECT_EQ(storedOf(sub, "conta_id").toInt(), target);
             EXPECT_EQ(c->FXSubconta->text(), QStringLiteral("7"));
             expectAccountStored(c, sub);
         }},
    };
    for (const Case& k : cases) run(k);
}

// Lost once the server had done the write: asked on the link opened again, the write is
// found made, said so, and the card shows it stored and goes on from there.
TEST_P(LostLinkTest, AWriteWhoseAnswerWasLostIsFoundWrittenAndShownStored) {
    // Tail shared by each box of a write that was stored though its answer was lost.
    const QString written = QStringLiteral(", embora a ligação à base de dados se tenha perdido enquanto era gravada.");
    const auto rename = [](frmMain* c) {
        c->FXDescrit->setText(QStringLiteral("Cliente Renomeado"));
        c->DoGravar();
    };
    const Case cases[] = {
        {"a tick", [this] { return extractCard(); },
         [this](frmMain* c) { row(c, key(debit))->setCheckState(0, Qt::Checked); }, How::DropAfterDone,
         lostlinks::holding(QStringLiteral("UPDATE tbZUR_Vazideviriv_Details")),
         {QStringLiteral("Descrição de Subconta|A marca de conferência da linha foi gravada") + written},
         [&](frmMain* c) {
             // The mark is stored, and the card shows the tick to match it.
             EXPECT_EQ(storedMark(debit), 1);
             expectTicksStored(c);
         },
         [this](frmMain* c) { row(c, key(debit))->setCheckState(0, Qt::Unchecked); }, {},
         [&](frmMain* c) {
             EXPECT_EQ(storedMark(debit), 0);
             expectTicksStored(c);
         }},
        // Its key came back with the answer that was lost: the card finds its row, and a
        // later save changes that row.
        {"a new sub-account", [this] { return newCard(); }, [](frmMain* c) { c->DoGravar(); }, How::DropAfterDone,
         lostlinks::holding(QStringLiteral("INSERT INTO tbZUR_VuvUdedez")),
         {QStringLiteral("ZUR - VuvUdedez|A subconta foi gravada") + written},
         [&](frmMain* c) {
             EXPECT_FALSE(c->IsNewRecord());
             EXPECT_EQ(storedOf(c->SubConta_ID, "subcodigo").toString(), QStringLiteral("0009"));
             EXPECT_EQ(storedOf(c->SubConta_ID, "descrit").toString(), c->FXDescrit->text());
             EXPECT_TRUE(c->FXSubconta->isReadOnly());
             EXPECT_FALSE(gravar(c));
         },
         rename, {},
         [&](frmMain* c) {
             // Three rows: sub, spare and the one new row, so the rename changed the row found
             // rather than inserting another.
             EXPECT_EQ(stored(QStringLiteral("SELECT COUNT(*) FROM tbZUR_VuvUdedez")).toInt(), 3);
             EXPECT_EQ(storedOf(c->SubConta_ID, "descrit").toString(), QStringLiteral("Cliente Renomeado"));
             EXPECT_FALSE(gravar(c));
         }},
        {"the move", [this] { return extractCard(); }, move, How::DropAfterDone,
         lostlinks::holding(QStringLiteral("COMMIT")),
         {kAskMove, kAskMoveAgain, QStringLiteral("Alterar Conta Principal|A alteração da conta principal foi gravada") + written},
         [&](frmMain* c) {
             EXPECT_EQ(storedOf(sub, "conta_id").toInt(), target);
             EXPECT_EQ(c->FXSubconta->text(), QStringLiteral("7"));
             EXPECT_EQ(c->FXSubconta_Descrit->text(), QStringLiteral("Nº 22127"));
             expectAccountStored(c, sub);
         },
         {}, {}, {}},
    };
    for (const Case& k : cases) run(k);
}

// A mark lost after it left, while the server cannot be reached to ask about it: nobody
// knows, the box says so and where to look, and the tick shows what it showed before;
// once the server is back, the extract shows the mark stored.
TEST_P(LostLinkTest, AMarkOfUnknownOutcomeWhileTheServerIsAwayShowsTheTickBefore) {
    // The relay sits between db() and the server so the network can be cut while stored() still
    // reaches the server directly.
    lostlinks::LinkRelay relay;
    const ado::ConnectionValues through = lostlinks::through(testdb::shared(testdb::Engine::Server).program, relay);
    db().close();
    // db() is reopened through the relay so the card's writes go over it.
    db().open(through);
    frmMain* c = extractCard();
    ui::script::clear();
    {
        const LoseLink::Which update = lostlinks::holding(QStringLiteral("UPDATE tbZUR_Vazideviriv_Details"));
        // The network goes as the mark leaves.
        LoseLink lose(How::DropAfterDone, [&](const ado::LinkEvent& e) {
            // On the mark's statement the relay stops passing before the link is lost, so the
            // check on the reopened link cannot reach the server either.
            if (!update(e)) return false;
            relay.setPassing(false);
            return true;
        });
        row(c, key(debit))->setCheckState(0, Qt::Checked);
        EXPECT_TRUE(lose.happened());
    }
    EXPECT_EQ(boxes(), QStringList({QStringLiteral(
                           "Descrição de Subconta|Não se sabe se a marca de conferência da linha foi gravada: a ligação "
                           "à base de dados perdeu-se enquanto era gravada. Antes de o fazer de novo, procure a linha no "
                           "extracto da subconta.")}));
    const QStringList reports = reportlog::reports();
    ASSERT_EQ(reports.size(), 1) << reports.join('\n').toStdString();
    // The server holds the mark, yet the card keeps the unticked state and picture 1 it had
    // before, since the outcome could not be learned.
    EXPECT_EQ(storedMark(debit), 1);
    EXPECT_EQ(row(c, key(debit))->checkState(0), Qt::Unchecked);
    EXPECT_EQ(frmMain::Picture(row(c, key(debit))), 1);

    // The server answers again: after the hold-off the extract reads the mark stored.
    relay.setPassing(true);
    // The wait covers the reopen hold-off, so the refill below gets to open the link again.
    QThread::msleep(ado::ReopenHoldOffMs);
    setPeriod(c, QDate(2023, 2, 1), QDate(2023, 2, 28));
    expectTicksStored(c);
    // The refill adds no report; the one from the loss is still the only one.
    EXPECT_EQ(reportlog::reports().size(), 1);
}

// Only the server engine, as stored() and the relay read through its shared connection values.
INSTANTIATE_TEST_SUITE_P(Engines, LostLinkTest, ::testing::Values(testdb::Engine::Server), testdb::engineName);

}  // namespace
