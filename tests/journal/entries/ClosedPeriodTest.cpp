// Closed periods in the entry window, on both engines. A draft (an entry not finalised)
// counts in no report: whatever its date it takes, opens and gives lines, and it may
// leave a closed period for an open date; a finalised entry inside a closed period
// refuses every write that would change a figure. A closing that another workstation
// records (a second connection, inserting the closing row as the programs that close
// periods do) is ordered with every write: recorded first, it refuses the write; recorded
// while the write is inside its transaction, it waits until the write has committed.
#include <QAction>

#include "journal/entries/modFinalizar.h"
#include "tests/journal/entries/EntriesFixture.h"
#include "tests/support/ClosingRace.h"
#include "platform/ado/Errors.h"
#include "tests/support/LostLinks.h"
#include "tests/support/WhileBoxWaits.h"

namespace entries {
namespace {

const QString kClosed =
    QStringLiteral("Sistema de Segurança|Não é possivel realizar o comando! Este registo está bloqueado.\n\r\n\rNão tem "
                   "permissões para alterar registos dentro do periodo de fecho, contacte o administrador do sistema "
                   "para que este lhe estabeleça as permissões necessárias.");

// The writes of the window that test a closed period: each makes `entry()` and writes it
// through the window; `done` tells whether the write went through.
struct WindowWrite {
    const char* name;
    std::function<int()> entry;
    std::function<void(journal::frmMain*)> act;
    std::function<bool(int)> done;
};

class ClosedPeriodTest : public EntriesTest {
protected:
    void SetUp() override {
        EntriesTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        other.open(db->program);
    }
    void TearDown() override {
        other.close();
        RecordingEditor::removeAnswer() = true;
        EntriesTest::TearDown();
    }
    // The closing row as another workstation writes it.
    void closeUpTo(const char* day) {
        other.execute(QStringLiteral("INSERT INTO tbFechos (data, anulado) VALUES ('%1 00:00:00', 0)").arg(day));
    }
    QString header(int id) {
        return scalar(QStringLiteral("SELECT obs FROM tbZUR_Vazideviriv WHERE lancamento_id = %1").arg(id)).toString() +
               QLatin1Char('|') +
               scalar(QStringLiteral("SELECT finalizado FROM tbZUR_Vazideviriv WHERE lancamento_id = %1").arg(id))
                   .toString();
    }
    int lineCount(int id) {
        return scalar(QStringLiteral("SELECT count(*) FROM tbZUR_Vazideviriv_Details WHERE lancamento_id = %1").arg(id))
            .toInt();
    }
    // The entry's rows (header and lines) dated `day`.
    int rowsDated(int id, const char* day) {
        const QString when = QStringLiteral("data = '%1 00:00:00' AND lancamento_id = %2").arg(QLatin1String(day)).arg(id);
        return scalar(QStringLiteral("SELECT count(*) FROM tbZUR_Vazideviriv WHERE ") + when).toInt() +
               scalar(QStringLiteral("SELECT count(*) FROM tbZUR_Vazideviriv_Details WHERE ") + when).toInt();
    }
    // A finalised entry of two numbered lines.
    int finalisedEntry(int sistema = 0) {
        const int id = insertEntry(QString(), QStringLiteral("2024-03-15 00:00:00"), 1, 1, sistema);
        insertLine(id, "10", "0", 1, 7);
        insertLine(id, "0", "10", 2, 8);
        return id;
    }
    // Saving, finalising, reopening and removing an entry of 15 March 2024 from the window.
    std::vector<WindowWrite> windowWrites() {
        const auto finalizado = [this](int id) {
            return scalar(QStringLiteral("SELECT finalizado FROM tbZUR_Vazideviriv WHERE lancamento_id = %1").arg(id))
                .toInt();
        };
        return {
            {"saving", [this] { return balancedEntry(1); },
             [](journal::frmMain* w) {
                 w->FXObs->setText(QStringLiteral("guardado"));
                 w->DoGravar();
             },
             [this](int id) { return header(id) == "guardado|0"; }},
            {"finalising", [this] { return balancedEntry(1); }, [](journal::frmMain* w) { w->DoFinalizar(); },
             [finalizado](int id) { return finalizado(id) == 1; }},
            {"reopening", [this] { return finalisedEntry(); },
             [](journal::frmMain* w) {
                 ui::script::answer(ui::Yes);
                 w->DoFinalizar();
             },
             [finalizado](int id) { return finalizado(id) == 0; }},
            {"removal", [this] { return balancedEntry(1); },
             [](journal::frmMain* w) {
                 ui::script::answer(ui::Yes);
                 w->Toolbar1_ButtonClick("apagar");
             },
             [this](int id) { return lineCount(id) == 0 && header(id) == "|"; }},
        };
    }
    ado::Connection other;
};

// A draft stored inside a closed month: its lines are added, opened and removed as any
// draft's; saved with its date still in the closed month it is refused, re-dated into an
// open month it is saved (its lines' dates with it) and finalised.
TEST_P(ClosedPeriodTest, ADraftInAClosedMonthTakesLinesAndLeavesForAnOpenMonth) {
    closeUpTo("2024-03-31");
    const int id = balancedEntry(1);
    const QList<Line> ls = lines(id);
    journal::frmMain* w = open(id);
    EXPECT_TRUE(w->FXData->isEnabled());
    w->ListView1->setCurrentItem(w->ListView1->topLevelItem(1));
    RecordingEditor::removeAnswer() = false;  // the line stays, so that the entry balances
    boxes();
    struct Case {
        const char* name;
        std::function<void()> act;
        QString call;
    };
    const QString insert = QStringLiteral("DoInsert %1").arg(id);
    const Case cases[] = {
        {"novo", [&] { w->Toolbar2_ButtonClick("novo"); }, insert},
        {"&Novo (F2)", [&] { w->mnNovo->trigger(); }, insert},
        {"F2", [&] { w->KeyDown(w->ListView1, 113); }, insert},
        {"DoInsertLancamento", [&] { w->DoInsertLancamento(); }, insert},
        {"abrir", [&] { w->Toolbar2_ButtonClick("abrir"); }, QStringLiteral("DoOpen %1").arg(ls[1].diario_id)},
        {"remover", [&] { w->Toolbar2_ButtonClick("remover"); }, QStringLiteral("DoRemove %1").arg(ls[1].diario_id)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        editorCalls().clear();
        c.act();
        EXPECT_EQ(editorCalls(), QStringList{c.call});
        EXPECT_TRUE(boxes().isEmpty());
    }

    w->FXObs->setText(QStringLiteral("ainda em março"));
    EXPECT_FALSE(w->DoGravar());
    EXPECT_EQ(boxes(), QStringList{kClosed});
    EXPECT_EQ(header(id), "|0");

    w->FXData->setDate(QDate(2024, 4, 2));
    EXPECT_TRUE(w->DoGravar());
    EXPECT_EQ(rowsDated(id, "2024-04-02"), 3);  // the header and both lines
    EXPECT_TRUE(w->DoFinalizar());
    EXPECT_TRUE(boxes().isEmpty());
    EXPECT_EQ(header(id), "ainda em março|1");
    for (const Line& l : lines(id)) EXPECT_TRUE(l.reg_no.isValid());
    EXPECT_EQ(rowsDated(id, "2024-04-02"), 3);
    EXPECT_EQ(cn().transactionDepth(), 0);
}

// A finalised entry inside a closed month takes no line, and its save, its reopening and
// its removal are refused; the access code lifts none of the refusals of a save.
TEST_P(ClosedPeriodTest, AFinalisedEntryInAClosedMonthRefusesEveryWrite) {
    closeUpTo("2024-03-31");
    const int id = finalisedEntry();
    journal::frmMain* w = open(id);
    EXPECT_FALSE(w->FXData->isEnabled());  // it cannot be re-dated
    w->ListView1->setCurrentItem(w->ListView1->topLevelItem(1));
    boxes();
    editorCalls().clear();
    w->Toolbar2_ButtonClick("novo");
    w->KeyDown(w->ListView1, 113);
    w->DoInsertLancamento();
    EXPECT_TRUE(editorCalls().isEmpty());
    EXPECT_TRUE(boxes().isEmpty());

    w->FXObs->setText(QStringLiteral("alterado"));
    EXPECT_FALSE(w->DoGravar());
    EXPECT_EQ(boxes(), QStringList{kClosed});
    ui::script::answer(ui::Yes);
    EXPECT_FALSE(w->DoFinalizar());
    EXPECT_EQ(boxes(), QStringList{kClosed});
    ui::script::answer(ui::Yes);
    w->Toolbar1_ButtonClick("apagar");
    EXPECT_EQ(boxes(), QStringList{kClosed});

    ui::script::answer("mirtolavequinor");
    w->Image1_DblClick();
    ASSERT_TRUE(w->Unlocked());
    boxes();
    EXPECT_FALSE(w->DoGravar());
    EXPECT_EQ(boxes(), QStringList{kClosed});
    ui::script::answer(ui::Yes);
    EXPECT_FALSE(w->DoFinalizar());
    EXPECT_EQ(boxes(), (QStringList{kClosed, "Lançamento no Diário|Não foi possível finalizar este lançamento."}));

    EXPECT_EQ(header(id), "|1");
    EXPECT_EQ(lineCount(id), 2);
    EXPECT_EQ(rowsDated(id, "2024-03-15"), 3);
    EXPECT_TRUE(w->IsLoaded());
    EXPECT_EQ(cn().transactionDepth(), 0);
}

// Each write of the window holds the closings from its test to its commit: a closing
// tried meanwhile by another workstation waits and gives up, the write goes through, and
// the same closing is recorded once the write has committed. Recorded first, the closing
// refuses the write with the box.
TEST_P(ClosedPeriodTest, EveryWriteHoldsTheClosingsUntilItCommits) {
    testsupport::ClosingRace race(db->program, QStringLiteral("2024-03-31"));
    for (const WindowWrite& c : windowWrites()) {
        SCOPED_TRACE(c.name);
        race.clear();
        int id = c.entry();
        race.arm();
        c.act(open(id));
        race.disarm();
        EXPECT_GE(race.tests(), 1);
        EXPECT_TRUE(race.keptWaiting()) << race.answers().size() << " tries, first answer "
                                        << (race.answers().isEmpty() ? -1 : race.answers()[0]);
        EXPECT_TRUE(c.done(id));
        EXPECT_EQ(race.insert(), 0);  // once the write has committed
        EXPECT_EQ(cn().transactionDepth(), 0);

        // The closing recorded first.
        boxes();
        id = c.entry();
        c.act(open(id));
        EXPECT_EQ(boxes().filter(QStringLiteral("Sistema de Segurança")), QStringList{kClosed});
        EXPECT_FALSE(c.done(id));
        EXPECT_EQ(cn().transactionDepth(), 0);
    }
}

// A closing that another workstation is recording when a write begins, committed while
// the write waits for the closings: the write counts it and is refused with the box,
// whatever isolation level the database gives its sessions by default (finalising reads
// the entry's header before it waits).
TEST_P(ClosedPeriodTest, AClosingUnderwayWhenAWriteBeginsRefusesIt) {
    for (const WindowWrite& c : windowWrites()) {
        SCOPED_TRACE(c.name);
        cn().execute(QStringLiteral("DELETE FROM tbFechos"));
        const int id = c.entry();
        journal::frmMain* w = open(id);
        boxes();
        {
            testsupport::ClosingUnderway closing(db->program, QStringLiteral("2024-03-31"), cn());
            c.act(w);
            EXPECT_TRUE(closing.committedWhileTheWriteWaited()) << closing.failure().toStdString();
        }
        EXPECT_EQ(boxes().filter(QStringLiteral("Sistema de Segurança")), QStringList{kClosed});
        EXPECT_FALSE(c.done(id));
        EXPECT_EQ(cn().transactionDepth(), 0);
    }

    // Finalising an entry saved before: its header is read for update before the wait.
    SCOPED_TRACE("finalising a saved entry");
    cn().execute(QStringLiteral("DELETE FROM tbFechos"));
    const int id = balancedEntry(2);
    setCounter("reg_no", 40);
    journal::FinaliseInput in;
    in.lancamentoId = id;
    in.lineDate = QDateTime(QDate(2024, 3, 15), QTime(0, 0));
    in.yearIfMissing = 2024;
    {
        testsupport::ClosingUnderway closing(db->program, QStringLiteral("2024-03-31"), cn());
        EXPECT_EQ(journal::FinaliseEntry(cn(), in).status, journal::FinaliseStatus::Closed);
        EXPECT_TRUE(closing.committedWhileTheWriteWaited()) << closing.failure().toStdString();
    }
    EXPECT_EQ(counter("reg_no").toInt(), 40);
    EXPECT_EQ(header(id), "|0");
    for (const Line& l : lines(id)) EXPECT_FALSE(l.reg_no.isValid());
    EXPECT_EQ(cn().transactionDepth(), 0);
}

// A closing recorded after the window opened, covering the date in "Data:": saving and
// finalising are refused, and nothing is written.
TEST_P(ClosedPeriodTest, AClosingRecordedMeanwhileRefusesTheWindowsWrites) {
    const int id = balancedEntry(1);
    journal::frmMain* w = open(id);
    w->FXObs->setText(QStringLiteral("alterado"));
    ASSERT_TRUE(w->Toolbar1Button("gravar")->isEnabled());
    closeUpTo("2024-03-15");
    boxes();
    EXPECT_FALSE(w->DoGravar());
    EXPECT_FALSE(w->DoFinalizar());
    EXPECT_EQ(boxes(), (QStringList{kClosed, kClosed}));
    EXPECT_TRUE(w->Toolbar1Button("gravar")->isEnabled());
    EXPECT_EQ(header(id), "|0");
    EXPECT_EQ(lines(id)[0].reg_no, QVariant());
    EXPECT_EQ(cn().transactionDepth(), 0);
    EXPECT_FALSE(ui::IsBusy());
}

// Finalising tests the stored date once more under the header's lock: a closing that
// came after the save numbers nothing.
TEST_P(ClosedPeriodTest, FinalisingTestsTheStoredDateUnderTheLock) {
    const int id = balancedEntry(2);
    setCounter("reg_no", 40);
    closeUpTo("2024-03-20");
    journal::FinaliseInput in;
    in.lancamentoId = id;
    in.lineDate = QDateTime(QDate(2024, 3, 15), QTime(0, 0));
    in.yearIfMissing = 2024;
    EXPECT_EQ(journal::FinaliseEntry(cn(), in).status, journal::FinaliseStatus::Closed);
    EXPECT_EQ(counter("reg_no").toInt(), 40);
    EXPECT_EQ(header(id), "|0");
    for (const Line& l : lines(id)) EXPECT_FALSE(l.reg_no.isValid());
    EXPECT_EQ(cn().transactionDepth(), 0);
}

// A read of the closings that fails inside finalising counts as closed: the entry is
// refused as in a closed period, and the transaction, which can no longer commit, is
// rolled back; nothing is numbered, and the next attempt finalises. The read is refused
// on a table the program's account may lock but not read on the server, on a missing
// table on the embedded engine. A link lost at that read is no closed period: it goes on
// as the lost write it is, and nothing is numbered either.
TEST_P(ClosedPeriodTest, AFailedReadOfTheClosingsRefusesFinalisingAsClosed) {
    const bool server = GetParam() == testdb::Engine::Server;
    const int id = balancedEntry(2);
    setCounter("reg_no", 40);
    journal::FinaliseInput in;
    in.lancamentoId = id;
    in.lineDate = QDateTime(QDate(2024, 3, 15), QTime(0, 0));
    in.yearIfMissing = 2024;
    journal::FinaliseResult result;
    cn().execute(server ? QStringLiteral("REVOKE SELECT ON tbFechos FROM CURRENT_USER")
                        : QStringLiteral("ALTER TABLE tbFechos RENAME TO tbFechos_fora"));
    EXPECT_NO_THROW(result = journal::FinaliseEntry(cn(), in));
    cn().execute(server ? QStringLiteral("GRANT SELECT ON tbFechos TO CURRENT_USER")
                        : QStringLiteral("ALTER TABLE tbFechos_fora RENAME TO tbFechos"));
    EXPECT_EQ(result.status, journal::FinaliseStatus::Closed);
    EXPECT_EQ(cn().transactionDepth(), 0);
    EXPECT_EQ(counter("reg_no").toInt(), 40);
    EXPECT_EQ(header(id), "|0");
    for (const Line& l : lines(id)) EXPECT_FALSE(l.reg_no.isValid());
    if (server) {
        lostlinks::LoseLink lose(lostlinks::How::EndBackend, lostlinks::holding(QStringLiteral("LOCK TABLE")));
        EXPECT_THROW(journal::FinaliseEntry(cn(), in), ado::LinkLost);
        EXPECT_TRUE(lose.happened());
        EXPECT_EQ(cn().transactionDepth(), 0);
        EXPECT_EQ(counter("reg_no").toInt(), 40);
        EXPECT_EQ(header(id), "|0");
    }
    EXPECT_EQ(journal::FinaliseEntry(cn(), in).status, journal::FinaliseStatus::Finalised);
    EXPECT_EQ(header(id), "|1");
}

// The questions of removing and of reopening wait for the user; a closing recorded
// meanwhile refuses the answer Yes.
TEST_P(ClosedPeriodTest, AClosingRecordedWhileTheQuestionWaits) {
    {
        SCOPED_TRACE("removal");
        const int id = balancedEntry(1);
        journal::frmMain* w = open(id);
        boxes();
        testsupport::WhileBoxWaits meanwhile(QStringLiteral("Deseja mesmo remover"), [&] { closeUpTo("2024-03-31"); });
        ui::script::answer(ui::Yes);
        w->Toolbar1_ButtonClick("apagar");
        EXPECT_TRUE(meanwhile.ran());
        EXPECT_EQ(boxes(), (QStringList{"Remover lançamento|Deseja mesmo remover este lançamento ?", kClosed}));
        EXPECT_EQ(lineCount(id), 2);
        EXPECT_EQ(header(id), "|0");
        EXPECT_TRUE(w->IsLoaded());
    }
    cn().execute(QStringLiteral("DELETE FROM tbFechos"));
    {
        SCOPED_TRACE("reopening");
        const int id = finalisedEntry();
        journal::frmMain* w = open(id);
        boxes();
        testsupport::WhileBoxWaits meanwhile(QStringLiteral("Deseja reabrir"), [&] { closeUpTo("2024-03-31"); });
        ui::script::answer(ui::Yes);
        EXPECT_FALSE(w->DoFinalizar());
        EXPECT_TRUE(meanwhile.ran());
        EXPECT_EQ(boxes(), (QStringList{"Lançamento no Diário|Deseja reabrir este lançamento?", kClosed}));
        EXPECT_EQ(header(id), "|1");
        EXPECT_TRUE(w->Finalizado());
        EXPECT_TRUE(w->Toolbar1Button("finalizar")->isEnabled());
    }
    EXPECT_EQ(cn().transactionDepth(), 0);
    EXPECT_FALSE(ui::IsBusy());
}

// The related serial number of a posted entry changes no figure: a document that arrives
// after the closing is linked to its entry all the same.
TEST_P(ClosedPeriodTest, APostedEntryInAClosedPeriodTakesItsSerialNumber) {
    const int id = finalisedEntry(1);
    closeUpTo("2024-03-31");
    journal::frmMain* w = open(id);
    boxes();
    ui::script::answer(ui::Yes);
    ui::script::answer(QStringLiteral("4107"));
    w->FXRelated_ID_DblClick();
    EXPECT_EQ(boxes(), (QStringList{"ZUR - Revuzavovev|Deseja introduzir um Nº Serie para este registo?",
                                    "ID de Registo|introduza o nº de sério relacionado:"}));
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM tbZUR_Vazideviriv_Details WHERE related_id = 4107 AND "
                                    "lancamento_id = %1")
                         .arg(id))
                  .toInt(),
              2);
    EXPECT_EQ(w->FXRelated_ID->text(), "4107");
    EXPECT_EQ(cn().transactionDepth(), 0);
}

}  // namespace
}  // namespace entries

using entries::ClosedPeriodTest;
INSTANTIATE_ENGINES(ClosedPeriodTest);
