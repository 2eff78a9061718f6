// Finalising an entry through its window and, for two workstations at once, through the
// routine that writes it: refusals that write nothing, numbers in line order from the
// counter, reopening, a failure that undoes everything, and no number given twice.
#include <QAction>
#include <QSet>
#include <atomic>
#include <thread>

#include "platform/dates/Dates.h"
#include "journal/entries/modFinalizar.h"
#include "platform/error/Error.h"
#include "tests/journal/entries/EntriesFixture.h"

namespace entries {
namespace {

// The common ending of the security refusal messages, appended both to the closed-period box and
// to the box for another user's entry.
const QString kLockedTail = QStringLiteral(
    "\n\r\n\rNão tem permissões para alterar registos dentro do periodo de fecho, contacte o administrador do sistema "
    "para que este lhe estabeleça as permissões necessárias.");

// Adds a check that an entry was left untouched, plus a trigger that makes one chosen line fail as
// it is numbered, written for each engine.
class FinaliseTest : public EntriesTest {
protected:
    // Every line still without a number, the counter and the header as they were.
    void expectNothingWritten(int id, qlonglong counterBefore) {
        // Each line, the reg_no counter, the header flag and the header valor must all match their
        // state before the call.
        for (const Line& l : lines(id)) EXPECT_FALSE(l.reg_no.isValid()) << l.diario_id;
        EXPECT_EQ(counter("reg_no").toLongLong(), counterBefore);
        EXPECT_EQ(scalar(QStringLiteral("SELECT finalizado FROM tbZUR_Vazideviriv WHERE lancamento_id = %1").arg(id)).toInt(), 0);
        EXPECT_EQ(scalar(QStringLiteral("SELECT valor FROM tbZUR_Vazideviriv WHERE lancamento_id = %1").arg(id)).toDouble(), 0.0);
    }
    // The trigger fires only on an UPDATE that gives that one line a non-null reg_no. Loading the
    // entry and numbering the earlier lines therefore succeed, and the failure comes partway
    // through. The embedded engine raises with RAISE(ABORT); the server engine needs a plpgsql
    // function plus a row trigger.
    void installFailingTrigger(int diarioId) {
        if (GetParam() == testdb::Engine::Embedded) {
            cn().execute(QStringLiteral("CREATE TRIGGER trg_falha_teste BEFORE UPDATE ON tbZUR_Vazideviriv_Details "
                                        "WHEN NEW.diario_id = %1 AND NEW.reg_no IS NOT NULL "
                                        "BEGIN SELECT RAISE(ABORT, 'falha de teste'); END")
                             .arg(diarioId));
        } else {
            cn().execute(QStringLiteral("CREATE OR REPLACE FUNCTION falha_teste() RETURNS trigger LANGUAGE plpgsql AS $$ "
                                        "BEGIN IF NEW.diario_id = %1 AND NEW.reg_no IS NOT NULL THEN "
                                        "RAISE EXCEPTION 'falha de teste'; END IF; RETURN NEW; END $$")
                             .arg(diarioId));
            cn().execute(QStringLiteral("CREATE TRIGGER trg_falha_teste BEFORE UPDATE ON tbZUR_Vazideviriv_Details "
                                        "FOR EACH ROW EXECUTE FUNCTION falha_teste()"));
        }
    }
    // Must run right after the call under test, or the trigger would also break the later
    // finalising in the same test. On the server engine the trigger is dropped before the function
    // it depends on.
    void dropFailingTrigger() {
        if (GetParam() == testdb::Engine::Embedded) {
            cn().execute(QStringLiteral("DROP TRIGGER IF EXISTS trg_falha_teste"));
        } else {
            cn().execute(QStringLiteral("DROP TRIGGER IF EXISTS trg_falha_teste ON tbZUR_Vazideviriv_Details"));
            cn().execute(QStringLiteral("DROP FUNCTION IF EXISTS falha_teste()"));
        }
    }
};

// One way finalising is refused. entry builds the data, change edits the window before the call,
// and box gives the single expected "title|text".
struct Refusal {
    const char* name;
    // Makes the entry (and the closing, the window's changes) and gives its id.
    std::function<int(FinaliseTest&)> entry;
    std::function<void(journal::frmMain*)> change;
    std::function<QString(FinaliseTest&)> box;
};

TEST_P(FinaliseTest, RefusalsShowTheirMessageAndWriteNothing) {
    const auto none = [](journal::frmMain*) {};
    const auto titled = [](const char* text) {
        return [text](FinaliseTest&) { return QStringLiteral("Lançamento no Diário|") + QString::fromUtf8(text); };
    };
    const auto closed = [](FinaliseTest&) {
        return QStringLiteral("Sistema de Segurança|Não é possivel realizar o comando! Este registo está bloqueado.") +
               kLockedTail;
    };
    // Each case breaks exactly one condition of an entry that could otherwise be finalised.
    const Refusal cases[] = {
        {"no journal",
         [](FinaliseTest& t) {
             // Passing an invalid QVariant as the journal writes a null tipo_diario_id.
             const int id = t.insertEntry(QString(), QStringLiteral("2024-03-15 00:00:00"), QVariant());
             t.insertLine(id, "10", "0", 1);
             t.insertLine(id, "0", "10", 2);
             return id;
         },
         none, titled("Tem de indicar o Diário para poder finalizar o lançamento.")},
        {"unbalanced",
         [](FinaliseTest& t) {
             const int id = t.insertEntry();
             t.insertLine(id, "10", "0", 1);
             // A credit of 9.99 against a debit of 10 differs by a whole cent, which is refused;
             // differences under a cent finalise, as the sub-cent test shows.
             t.insertLine(id, "0", "9.99", 2);
             return id;
         },
         none,
         titled("Não é possível finalizar este lançamento porque o total de débitos é diferente do total de créditos.")},
        {"no lines", [](FinaliseTest& t) { return t.insertEntry(); }, none,
         titled("Não é possível finalizar este lançamento porque não existem registos.")},
        {"another user's",
         [](FinaliseTest& t) { return t.balancedEntry(1, QStringLiteral("outro")); }, none,
         [](FinaliseTest&) {
             return QStringLiteral("Sistema de Segurança|Não é possivel realizar o comando! Este registo está bloqueado "
                                   "porque pertence ao user 'outro'.") +
                    kLockedTail;
         }},
        {"creator differing in letter case",
         [](FinaliseTest& t) { return t.balancedEntry(1, t.user().toUpper()); }, none,
         [](FinaliseTest& t) {
             return QStringLiteral("Sistema de Segurança|Não é possivel realizar o comando! Este registo está bloqueado "
                                   "porque pertence ao user '") +
                    t.user().toUpper() + QStringLiteral("'.") + kLockedTail;
         }},
        {"date in a closed period",
         [](FinaliseTest& t) {
             // A closing dated 2024-03-31 covers the entry's 2024-03-15 date.
             t.cn().execute(QStringLiteral("INSERT INTO tbFechos (data, anulado) VALUES ('2024-03-31 00:00:00', 0)"));
             return t.balancedEntry(1);
         },
         none, closed},
    };
    for (const Refusal& c : cases) {
        SCOPED_TRACE(c.name);
        // All cases share one database, so closings and the counter are reset each time; otherwise
        // the closed-period case would lock every case after it.
        cn().execute(QStringLiteral("DELETE FROM tbFechos"));
        setCounter(QStringLiteral("reg_no"), 50);
        const int id = c.entry(*this);
        journal::frmMain* w = open(id);
        c.change(w);
        // Discards the boxes shown while opening, so only the refusal's own box is compared.
        boxes();
        EXPECT_FALSE(w->DoFinalizar());
        EXPECT_EQ(boxes(), QStringList{c.box(*this)});
        expectNothingWritten(id, 50);
        // The header date is checked as well, because a refusal must not rewrite the entry's day.
        EXPECT_EQ(scalar(QStringLiteral("SELECT data FROM tbZUR_Vazideviriv WHERE lancamento_id = %1").arg(id)).toDateTime(),
                  dates::At(QDate(2024, 3, 15), QTime(0, 0)));
        EXPECT_FALSE(w->Finalizado());
        EXPECT_TRUE(w->Toolbar1Button("finalizar")->isEnabled());
        EXPECT_FALSE(ui::IsBusy());
    }
    EXPECT_TRUE(reportlog::reports().isEmpty()) << reportlog::reports().join('\n').toStdString();
}

TEST_P(FinaliseTest, NumbersLinesInLineOrderFromTheCounter) {
    // The counter holds the next number to give. Starting at 100, four lines take 100 to 103 and
    // the counter ends at 104. The year counter keeps 2023 even though the entry is dated 2024.
    setCounter(QStringLiteral("reg_no"), 100);
    setCounter(QStringLiteral("ano"), 2023);
    const int id = balancedEntry(2);
    journal::frmMain* w = open(id);
    EXPECT_TRUE(w->DoFinalizar());
    EXPECT_TRUE(boxes().isEmpty());

    const QList<Line> numbered = lines(id);
    ASSERT_EQ(numbered.size(), 4);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(numbered[i].reg_no.toInt(), 100 + i);
    EXPECT_EQ(counter("reg_no").toInt(), 104);
    EXPECT_EQ(counter("ano").toInt(), 2023);
    ado::Recordset rs = cn().openRecordset(
        QStringLiteral("SELECT ano, codigo_completo, conta, conta_descrit, sub_conta, sub_conta_descrit, data FROM "
                       "tbZUR_Vazideviriv_Details WHERE lancamento_id = %1 ORDER BY diario_id")
            .arg(id));
    // Finalising copies the year, the account and sub-account codes and their descriptions onto
    // each line. codigo_completo is the account code followed by the sub-account code: "11" then
    // "0001".
    EXPECT_EQ(rs.value("ano").toInt(), 2023);
    EXPECT_EQ(rs.value("codigo_completo").toString(), "110001");
    EXPECT_EQ(rs.value("conta").toString(), "11");
    EXPECT_EQ(rs.value("conta_descrit").toString(), "Caixa");
    EXPECT_EQ(rs.value("sub_conta").toString(), "0001");
    EXPECT_EQ(rs.value("sub_conta_descrit").toString(), "Caixa da sede");
    EXPECT_EQ(rs.value("data").toDateTime(), dates::At(QDate(2024, 3, 15), QTime(0, 0)));
    rs.moveNext();
    EXPECT_EQ(rs.value("sub_conta_descrit").toString(), "Cliente Ana");
    EXPECT_EQ(scalar(QStringLiteral("SELECT finalizado FROM tbZUR_Vazideviriv WHERE lancamento_id = %1").arg(id)).toInt(), 1);
    // valor becomes 20, the credit sum of the two credit lines of 10.
    EXPECT_EQ(scalar(QStringLiteral("SELECT valor FROM tbZUR_Vazideviriv WHERE lancamento_id = %1").arg(id)).toDouble(), 20.0);

    // The window shows the numbers and the finalised state.
    ASSERT_EQ(w->ListView1->topLevelItemCount(), 4);
    EXPECT_EQ(w->ListView1->topLevelItem(0)->text(0), "100");
    EXPECT_EQ(w->ListView1->topLevelItem(3)->text(0), "103");
    EXPECT_TRUE(w->Finalizado());
    // The trailing spaces are part of the caption and are compared exactly.
    EXPECT_EQ(w->Toolbar1Button("finalizar")->text(), QStringLiteral("&Reabrir               "));
    EXPECT_EQ(w->ListView1->property("BackColor").toLongLong(), journal::ButtonFace);
    EXPECT_FALSE(w->Toolbar1Button("gravar")->isEnabled());
    EXPECT_FALSE(w->FXData->isEnabled());
    EXPECT_FALSE(ui::IsBusy());
    EXPECT_TRUE(reportlog::reports().isEmpty());
}

// With no counter rows at all, numbering starts at 1 and the year counter is created from the
// server's date, not from the entry's 2024 date.
TEST_P(FinaliseTest, EmptyCountersAreCreatedWithTheServersYear) {
    const int id = balancedEntry(1);
    journal::frmMain* w = open(id);
    EXPECT_TRUE(w->DoFinalizar());
    const QList<Line> numbered = lines(id);
    EXPECT_EQ(numbered[0].reg_no.toInt(), 1);
    EXPECT_EQ(numbered[1].reg_no.toInt(), 2);
    EXPECT_EQ(counter("reg_no").toInt(), 3);
    const int year = cn().serverDate().date().year();
    EXPECT_EQ(counter("ano").toInt(), year);
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM tbZUR_Vazideviriv_Details WHERE ano = %1").arg(year)).toInt(), 2);
}

TEST_P(FinaliseTest, ReopenedAndFinalisedAgainNumbersOnlyTheNewLines) {
    setCounter(QStringLiteral("reg_no"), 7);
    const int id = balancedEntry(1);
    journal::frmMain* w = open(id);
    ASSERT_TRUE(w->DoFinalizar());

    // The same button asks to reopen; No keeps the entry finalised and still succeeds.
    ui::script::answer(ui::No);
    // Answering No to the reopen question still returns true and leaves the entry finalised.
    EXPECT_TRUE(w->DoFinalizar());
    EXPECT_EQ(boxes(), QStringList{"Lançamento no Diário|Deseja reabrir este lançamento?"});
    EXPECT_TRUE(w->Finalizado());
    ui::script::answer(ui::Yes);
    // The toolbar click reaches the same finalise-or-reopen step; answering Yes reopens and clears
    // the flag in the table.
    w->Toolbar1_ButtonClick("finalizar");
    EXPECT_FALSE(w->Finalizado());
    EXPECT_EQ(scalar(QStringLiteral("SELECT finalizado FROM tbZUR_Vazideviriv WHERE lancamento_id = %1").arg(id)).toInt(), 0);
    EXPECT_EQ(w->Toolbar1Button("finalizar")->text(), QStringLiteral("&Finalizar              "));
    EXPECT_TRUE(w->FXData->isEnabled());

    // Lines added after reopening have no number, and only they are numbered: 7 and 8 stay, the
    // new lines get 9 and 10, and the counter ends at 11. valor is 10 + 5 = 15.
    const int added1 = insertLine(id, "5", "0", 1);
    const int added2 = insertLine(id, "0", "5", 2);
    EXPECT_TRUE(w->DoFinalizar());
    const QList<Line> all = lines(id);
    ASSERT_EQ(all.size(), 4);
    EXPECT_EQ(all[0].reg_no.toInt(), 7);
    EXPECT_EQ(all[1].reg_no.toInt(), 8);
    EXPECT_EQ(all[2].diario_id, added1);
    EXPECT_EQ(all[2].reg_no.toInt(), 9);
    EXPECT_EQ(all[3].diario_id, added2);
    EXPECT_EQ(all[3].reg_no.toInt(), 10);
    EXPECT_EQ(counter("reg_no").toInt(), 11);
    EXPECT_EQ(scalar(QStringLiteral("SELECT valor FROM tbZUR_Vazideviriv WHERE lancamento_id = %1").arg(id)).toDouble(), 15.0);

    // A header whose flag is null counts as finalised.
    cn().execute(QStringLiteral("UPDATE tbZUR_Vazideviriv SET finalizado = null WHERE lancamento_id = %1").arg(id));
    // A null finalizado counts as finalised, so a freshly opened window asks to reopen instead of
    // numbering again.
    ui::script::answer(ui::No);
    EXPECT_TRUE(open(id)->DoFinalizar());
    EXPECT_EQ(boxes().value(0), "Lançamento no Diário|Deseja reabrir este lançamento?");
}

// Sums that differ by less than the cent shown finalise, the credit sum as the value.
TEST_P(FinaliseTest, SubCentDifferenceFinalisesWithTheRawCreditSum) {
    struct Case {
        const char* debit;
        const char* credit;
        double valor;
    };
    // In the first case the debit is 100.004 and the credit 100: the totals shown match at two
    // decimals, and valor is the raw credit, 100.0. In the second case the credit of 100.004 is
    // stored unrounded.
    for (const Case& c : {Case{"100.004", "100", 100.0}, Case{"100", "100.004", 100.004}}) {
        SCOPED_TRACE(c.debit);
        const int id = insertEntry();
        insertLine(id, c.debit, "0", 1);
        insertLine(id, "0", c.credit, 2);
        journal::frmMain* w = open(id);
        EXPECT_EQ(w->FXTotal_Debitos->text(), w->FXTotal_Creditos->text());
        EXPECT_TRUE(w->DoFinalizar());
        EXPECT_TRUE(w->Finalizado());
        EXPECT_NEAR(scalar(QStringLiteral("SELECT valor FROM tbZUR_Vazideviriv WHERE lancamento_id = %1").arg(id)).toDouble(),
                    c.valor, 1e-9);
    }
}

TEST_P(FinaliseTest, LockedSystemEntryIsNeitherFinalisedNorReopened) {
    // The entry is finalised (1) and a system entry (1), with its lines already numbered 5 and 6.
    // It is refused without any box, and its flag stays 1.
    const int id = insertEntry(QString(), QStringLiteral("2024-03-15 00:00:00"), 1, 1, 1);
    insertLine(id, "10", "0", 1, 5);
    insertLine(id, "0", "10", 2, 6);
    journal::frmMain* w = open(id);
    EXPECT_FALSE(w->DoFinalizar());
    EXPECT_TRUE(boxes().isEmpty());
    EXPECT_EQ(scalar(QStringLiteral("SELECT finalizado FROM tbZUR_Vazideviriv WHERE lancamento_id = %1").arg(id)).toInt(), 1);
}

// A failure while the third line is numbered undoes the counter, every line and the
// header, leaves the window as it was and is reported once.
TEST_P(FinaliseTest, FailureAtTheThirdLineUndoesEverything) {
    // The trigger sits on the third line (index 2), so numbers 40 and 41 are written before it
    // fails. All of that is undone: the counter is back at 40, no ano row is created and no conta
    // is copied.
    setCounter(QStringLiteral("reg_no"), 40);
    const int id = balancedEntry(2);
    const QList<Line> before = lines(id);
    installFailingTrigger(before[2].diario_id);
    journal::frmMain* w = open(id);
    // Captured so the test can show the window's list was not refreshed with numbers that were
    // rolled back.
    const QString listed = w->ListView1->topLevelItem(0)->text(0);
    const bool ok = w->DoFinalizar();
    dropFailingTrigger();

    EXPECT_FALSE(ok);
    expectNothingWritten(id, 40);
    EXPECT_FALSE(counter("ano").isValid());
    // Only finalising fills conta, so any non-null conta in the table would mean a partial write
    // had survived.
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM tbZUR_Vazideviriv_Details WHERE conta IS NOT NULL")).toInt(), 0);
    EXPECT_FALSE(w->Finalizado());
    EXPECT_EQ(w->ListView1->topLevelItem(0)->text(0), listed);
    EXPECT_TRUE(w->Toolbar1Button("finalizar")->isEnabled());
    EXPECT_EQ(w->Toolbar1Button("finalizar")->text(), QStringLiteral("&Finalizar              "));
    EXPECT_FALSE(ui::IsBusy());
    EXPECT_TRUE(boxes().isEmpty());
    // The failure is reported exactly once, naming the method and carrying the trigger's message,
    // and no box is shown.
    const QStringList reports = reportlog::reports();
    ASSERT_EQ(reports.size(), 1);
    EXPECT_TRUE(reports[0].startsWith("Brevo Software|Revuzavovev|frmMain|DoFinalizar|")) << reports[0].toStdString();
    EXPECT_TRUE(reports[0].contains("falha de teste")) << reports[0].toStdString();
    // A depth of 0 shows the transaction was closed, not left open on the module's connection.
    EXPECT_EQ(cn().transactionDepth(), 0);

    // The entry finalises once the fault is gone.
    EXPECT_TRUE(w->DoFinalizar());
    // With the trigger gone, four lines take 40 to 43 and the counter ends at 44.
    EXPECT_EQ(counter("reg_no").toInt(), 44);
}

// Two workstations finalise at the same moment, each on its own connection: with and
// without the counter row, no number is given twice and the run has no gap. One entry
// finalised by both at once is numbered once.
TEST_P(FinaliseTest, TwoConnectionsFinalisingAtOnce) {
    struct Case {
        const char* name;
        QVariant counterRow;
        bool sameEntry;
    };
    // An invalid counterRow means the counter row is missing. sameEntry has both threads finalise
    // one and the same entry.
    const Case cases[] = {{"counter row missing", QVariant(), false},
                          {"counter row present", 500, false},
                          {"one entry, both at once", 900, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setCounter(QStringLiteral("reg_no"), c.counterRow);
        setCounter(QStringLiteral("ano"), QVariant());
        // Ten pairs make 20 lines per entry.
        const int first = balancedEntry(10);
        const int second = c.sameEntry ? first : balancedEntry(10);
        // Each thread counts itself ready and then spins until both are, so the two FinaliseEntry
        // calls start as close together as possible.
        std::atomic<int> ready{0};
        journal::FinaliseResult results[2];
        QString failures[2];
        std::vector<std::thread> workers;
        for (int w = 0; w < 2; ++w) {
            workers.emplace_back([&, w] {
                try {
                    // Each thread opens its own connection with the program's values, as a
                    // separate workstation would.
                    ado::Connection own;
                    own.open(db->program);
                    journal::FinaliseInput in;
                    in.lancamentoId = w == 0 ? first : second;
                    in.day = QDate(2024, 3, 15);
                    // The ano counter was cleared just above, so it must be created from
                    // yearIfMissing, and the test expects 2024 afterwards.
                    in.yearIfMissing = 2024;
                    ++ready;
                    while (ready.load() < 2) std::this_thread::yield();
                    results[w] = journal::FinaliseEntry(own, in);
                } catch (const err::Error& e) {
                    failures[w] = e.description();
                }
            });
        }
        for (auto& t : workers) t.join();
        EXPECT_EQ(failures[0], QString());
        EXPECT_EQ(failures[1], QString());
        // A missing counter row starts numbering at 1. For example, a counter of 500 and two
        // entries give 500 to 539 and a counter of 540. One shared entry gives 900 to 919, and the
        // two results' numbered add up to 20.
        const qlonglong start = c.counterRow.isValid() ? c.counterRow.toLongLong() : 1;
        const int total = c.sameEntry ? 20 : 40;
        EXPECT_EQ(results[0].numbered + results[1].numbered, total);
        QSet<int> numbers;
        for (int id : {first, second}) {
            for (const Line& l : lines(id)) {
                ASSERT_TRUE(l.reg_no.isValid()) << l.diario_id;
                numbers.insert(l.reg_no.toInt());
            }
        }
        // A set exactly the size of the total means no number was given twice; together with the
        // range check that follows, it also means the run has no gap.
        EXPECT_EQ(numbers.size(), total);
        for (int n = int(start); n < int(start) + total; ++n) EXPECT_TRUE(numbers.contains(n)) << n;
        EXPECT_EQ(counter("reg_no").toLongLong(), start + total);
        EXPECT_EQ(counter("ano").toInt(), 2024);
    }
}

}  // namespace
}  // namespace entries

using entries::FinaliseTest;
INSTANTIATE_ENGINES(FinaliseTest);
