// An entry inside a closed period, on both engines: its lines are neither added nor
// removed and open read-only, whatever the access code; and a closing that another
// workstation records while the window is open (a second connection, inserting the
// closing row as the programs that close periods do) refuses every write of the window,
// also one already past its question.
#include <QAction>

#include "journal/entries/modFinalizar.h"
#include "tests/journal/entries/EntriesFixture.h"
#include "tests/support/WhileBoxWaits.h"

namespace entries {
namespace {

const QString kClosed =
    QStringLiteral("Sistema de Segurança|Não é possivel realizar o comando! Este registo está bloqueado.\n\r\n\rNão tem "
                   "permissões para alterar registos dentro do periodo de fecho, contacte o administrador do sistema "
                   "para que este lhe estabeleça as permissões necessárias.");

class ClosedPeriodTest : public EntriesTest {
protected:
    void SetUp() override {
        EntriesTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        other.open(db->program);
    }
    void TearDown() override {
        other.close();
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
    ado::Connection other;
};

// The stored date decides: an open entry stored inside the closed period takes no line
// and gives none away, its lines open read-only; the date only picked does not count.
TEST_P(ClosedPeriodTest, LinesOfAnEntryStoredInAClosedPeriod) {
    cn().execute(QStringLiteral("INSERT INTO tbFechos (data, anulado) VALUES ('2024-03-31 00:00:00', 0)"));
    for (const bool unlocked : {false, true}) {
        SCOPED_TRACE(unlocked ? "unlocked" : "locked");
        const int id = balancedEntry(1);
        const QList<Line> ls = lines(id);
        journal::frmMain* w = open(id);
        if (unlocked) {
            ui::script::answer("mirtolavequinor");
            w->Image1_DblClick();
            ASSERT_TRUE(w->Unlocked());
        }
        w->ListView1->setCurrentItem(w->ListView1->topLevelItem(1));
        boxes();
        struct Case {
            const char* name;
            std::function<void()> act;
            QStringList calls;
            QStringList shown;
        };
        const Case cases[] = {
            {"novo", [&] { w->Toolbar2_ButtonClick("novo"); }, {}, {kClosed}},
            {"&Novo (F2)", [&] { w->mnNovo->trigger(); }, {}, {kClosed}},
            {"F2", [&] { w->KeyDown(w->ListView1, 113); }, {}, {kClosed}},
            {"DoInsertLancamento", [&] { w->DoInsertLancamento(); }, {}, {kClosed}},
            {"remover", [&] { w->Toolbar2_ButtonClick("remover"); }, {}, {kClosed}},
            {"abrir", [&] { w->Toolbar2_ButtonClick("abrir"); },
             {QStringLiteral("DoOpen %1 read-only").arg(ls[1].diario_id)}, {}},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            editorCalls().clear();
            c.act();
            EXPECT_EQ(editorCalls(), c.calls);
            EXPECT_EQ(boxes(), c.shown);
        }
        EXPECT_EQ(lineCount(id), 2);
        EXPECT_EQ(w->ListView1->topLevelItemCount(), 2);
    }

    // Stored after the closing, picked inside it: the lines are the entry's to change.
    const int open_ = insertEntry(QString(), QStringLiteral("2024-04-15 00:00:00"));
    insertLine(open_, "10", "0");
    journal::frmMain* w = open(open_);
    w->FXData->setDate(QDate(2024, 3, 10));
    w->ListView1->setCurrentItem(w->ListView1->topLevelItem(0));
    editorCalls().clear();
    w->Toolbar2_ButtonClick("novo");
    w->Toolbar2_ButtonClick("abrir");
    EXPECT_EQ(editorCalls(), (QStringList{QStringLiteral("DoInsert %1").arg(open_),
                                          QStringLiteral("DoOpen %1").arg(lines(open_)[0].diario_id)}));
    EXPECT_TRUE(boxes().isEmpty());
}

// A closing recorded after the window opened: saving, finalising, removing and giving a
// posted entry its serial number are refused, and nothing is written.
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
        const int id = insertEntry(QString(), QStringLiteral("2024-03-15 00:00:00"), 1, 1);
        insertLine(id, "10", "0", 1, 7);
        insertLine(id, "0", "10", 2, 8);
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

// A posted entry takes the serial number of its document only outside a closed period,
// also when the closing comes while the number is asked for.
TEST_P(ClosedPeriodTest, APostedEntryInAClosedPeriodKeepsItsSerialNumber) {
    const auto serials = [&](int id) {
        return scalar(QStringLiteral("SELECT count(related_id) FROM tbZUR_Vazideviriv_Details WHERE lancamento_id = %1")
                          .arg(id))
            .toInt();
    };
    const int id = insertEntry(QString(), QStringLiteral("2024-03-15 00:00:00"), 1, 1, 1);
    insertLine(id, "10", "0", 1, 7);
    journal::frmMain* w = open(id);
    boxes();
    {
        testsupport::WhileBoxWaits meanwhile(QStringLiteral("introduza o nº"), [&] { closeUpTo("2024-03-15"); });
        ui::script::answer(ui::Yes);
        ui::script::answer(QStringLiteral("4107"));
        w->FXRelated_ID_DblClick();
        EXPECT_TRUE(meanwhile.ran());
    }
    EXPECT_EQ(boxes(), (QStringList{"ZUR - Revuzavovev|Deseja introduzir um Nº Serie para este registo?",
                                    "ID de Registo|introduza o nº de sério relacionado:", kClosed}));
    EXPECT_EQ(serials(id), 0);
    EXPECT_TRUE(w->FXRelated_ID->text().isEmpty());
    // With the closing in force nothing is asked.
    w->FXRelated_ID_DblClick();
    EXPECT_EQ(boxes(), QStringList{kClosed});
    EXPECT_EQ(serials(id), 0);
    EXPECT_EQ(cn().transactionDepth(), 0);
}

}  // namespace
}  // namespace entries

using entries::ClosedPeriodTest;
INSTANTIATE_ENGINES(ClosedPeriodTest);
