// The entry's header row: a new entry and its remembered defaults, saving (one
// transaction, whole numbers, the closed period), removal and the journal-day counter.
#include <QAction>
#include <QLineEdit>
#include <QTest>

#include "platform/dates/Dates.h"
#include "tests/journal/entries/EntriesFixture.h"

namespace entries {
namespace {

// Common ending of the security boxes. It is appended to kClosed here and to the other-owner box
// in Removal, so both expected texts must match it to the character, the blank lines included.
const QString kLockedTail = QStringLiteral(
    "\n\r\n\rNão tem permissões para alterar registos dentro do periodo de fecho, contacte o administrador do sistema "
    "para que este lhe estabeleça as permissões necessárias.");
// Written as boxes() reports a box, title and text joined by '|'. The closed period gives this
// exact box both when it refuses a save (SaveRefusals) and when it refuses a removal (Removal).
const QString kClosed = QStringLiteral("Sistema de Segurança|Não é possivel realizar o comando! Este registo está bloqueado.") +
                        kLockedTail;

using HeaderTest = EntriesTest;

// The settings key under which the window keeps LastData and LastDiario_ID. The tests write the
// remembered values and read them back through sm::DefinirValorString and sm::ObterValorString at
// this same key.
QString settingsKey() { return sm::SettingsKey(sm::Module().RegistryServer); }

TEST_P(HeaderTest, NewEntryWithoutRememberedValues) {
    // Taken before the entry exists, so EXPECT_GE below proves the stored date comes from the
    // server at creation time.
    const QDateTime before = cn().serverDate();
    journal::frmMain* w = newEntry();
    ASSERT_NE(w->Lancamento_ID, 0);
    EXPECT_TRUE(w->isVisible());
    ado::Recordset rs = cn().openRecordset(
        QStringLiteral("SELECT * FROM tbZUR_Vazideviriv WHERE lancamento_id = %1").arg(w->Lancamento_ID));
    ASSERT_FALSE(rs.eof());
    EXPECT_EQ(rs.value("created_by").toString(), user());
    EXPECT_EQ(rs.value("valor").toDouble(), 0.0);
    EXPECT_EQ(rs.value("finalizado").toInt(), 0);
    // No remembered journal means the column stays NULL, which reads back as an invalid QVariant.
    EXPECT_FALSE(rs.value("tipo_diario_id").isValid());
    EXPECT_GE(rs.value("data").toDateTime(), before);
    // The picker holds the creation's date and time; nothing counts as changed.
    EXPECT_EQ(w->FXData->dateTime(), rs.value("data").toDateTime());
    // Index -1 is the combo with nothing chosen, which matches the NULL column.
    EXPECT_EQ(w->FXTipo_Diario_ID->currentIndex(), -1);
    EXPECT_EQ(w->FXCreated_By->text(), user());
    // Nothing differs from the stored row, so there is nothing to save.
    EXPECT_FALSE(w->Toolbar1Button("gravar")->isEnabled());
    EXPECT_EQ(w->FXTotal_Debitos->text(), QStringLiteral("€ 0,00"));
    EXPECT_EQ(w->FXContador->text(), QStringLiteral("€ 0,00"));
    // The busy state set while creating must be released once the window is shown.
    EXPECT_FALSE(ui::IsBusy());

    // The window makes the next entry in place; the first row stays.
    const int first = w->Lancamento_ID;
    // DoInsert with nullptr creates the next entry in the same window. A total of 2 rows proves
    // the first one was not removed or reused.
    w->DoInsert(nullptr);
    EXPECT_NE(w->Lancamento_ID, first);
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM tbZUR_Vazideviriv")).toInt(), 2);
}

TEST_P(HeaderTest, NewEntryOffersTheRememberedDateAndJournal) {
    // The remembered date is text in dd-MM-yyyy form, the same form
    // SaveWritesTheHeaderAndItsLinesAndRemembers reads back after a save.
    ASSERT_TRUE(sm::DefinirValorString(settingsKey(), "LastData", "20-02-2024"));
    ASSERT_TRUE(sm::DefinirValorString(settingsKey(), "LastDiario_ID", "2"));
    journal::frmMain* w = newEntry();
    // The remembered day is offered at 0:00, not at the server's current time.
    EXPECT_EQ(w->FXData->dateTime(), dates::At(QDate(2024, 2, 20), QTime(0, 0)));
    // Journal id 2 is listed as "Caixa" in the fixture's data.
    EXPECT_EQ(w->FXTipo_Diario_ID->currentText(), QStringLiteral("Caixa"));
    // The offered values differ from the stored row, so the window counts them as changes and
    // enables "gravar".
    EXPECT_TRUE(w->Toolbar1Button("gravar")->isEnabled());
    // The row itself keeps the server's time and no journal until it is saved.
    EXPECT_FALSE(scalar(QStringLiteral("SELECT tipo_diario_id FROM tbZUR_Vazideviriv WHERE lancamento_id = %1")
                            .arg(w->Lancamento_ID))
                     .isValid());

    // A journal the list lacks leaves the list with nothing chosen.
    ASSERT_TRUE(sm::DefinirValorString(settingsKey(), "LastDiario_ID", "99"));
    // "nada" is not a date in that form, so the picker falls back to the server's day. Id 99 is
    // not in the list, so the combo stays at -1 rather than failing.
    ASSERT_TRUE(sm::DefinirValorString(settingsKey(), "LastData", "nada"));
    journal::frmMain* other = newEntry();
    EXPECT_EQ(other->FXTipo_Diario_ID->currentIndex(), -1);
    // Only the day is compared, because the server's time moves on between the two reads.
    EXPECT_EQ(other->FXData->date(), cn().serverDate().date());
}

// "Data:" takes a date typed after a click or Tab, with or without separators: it enables
// "gravar" and is the date saved. A text that is no real day leaves the date as it was.
TEST_P(HeaderTest, ADateTypedIntoDataIsTheDateSaved) {
    // An entry with no journal and a null creator, which the Removal cases treat as the user.
    const int id = insertEntry(QString(), QStringLiteral("2024-03-15 00:00:00"), QVariant());
    // A 10 debit line and a 10 credit line balance the entry, so the date is the only thing that
    // changes.
    insertLine(id, "10", "0", 1);
    insertLine(id, "0", "10", 2);
    // The cases run in order on one entry and each reads the date the one before stored. For
    // example, "30-02-2024" is no real day, so the field keeps 21-03-2024 from the Tab case and
    // the stored date is still that day.
    const struct {
        const char* typed;
        bool byTab;
        QDate date;  // the field's and the stored date after it
        bool taken;
    } cases[] = {
        {"20-03-2024", false, QDate(2024, 3, 20), true},
        {"21032024", true, QDate(2024, 3, 21), true},
        {"30-02-2024", false, QDate(2024, 3, 21), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        // Reopening the entry each time makes "gravar" start disabled, so its state after typing
        // is due to the typed date alone.
        journal::frmMain* w = open(id);
        w->show();
        w->activateWindow();
        // Simulated keys and clicks reach the picker only once its window is active.
        ASSERT_TRUE(QTest::qWaitForWindowActive(w));
        ASSERT_FALSE(w->Toolbar1Button("gravar")->isEnabled());
        // From the field before it in the tab order.
        QWidget* before = w->FXData->previousInFocusChain();
        while (!(before->focusPolicy() & Qt::TabFocus) || !before->isVisible() || before->focusProxy()) before = before->previousInFocusChain();
        before->setFocus(Qt::OtherFocusReason);
        // Lets the focus change be delivered before the click or Tab is sent.
        QCoreApplication::processEvents();
        // The picker's inner text field. The click lands 5 px inside its right edge, at half its
        // height.
        QLineEdit* edit = w->FXData->findChild<QLineEdit*>();
        if (c.byTab) QTest::keyClick(before, Qt::Key_Tab);
        else QTest::mouseClick(edit, Qt::LeftButton, {}, QPoint(edit->width() - 5, edit->height() / 2));
        // Both ways of entering the field must give the picker focus before anything is typed.
        ASSERT_TRUE(w->FXData->hasFocus());
        QTest::keyClicks(w->FXData, c.typed);
        // Leaving the field is the point at which the picker takes or rejects what was typed.
        before->setFocus(Qt::TabFocusReason);
        EXPECT_EQ(w->FXData->date(), c.date);
        // Only an accepted date enables "gravar" and is saved. For a rejected one, the stored-date
        // check below proves nothing was written.
        if (c.taken) {
            EXPECT_TRUE(w->Toolbar1Button("gravar")->isEnabled());
            EXPECT_TRUE(w->DoGravar());
        }
        // Only the day is compared here; the time the picker or the save attaches to it is not.
        EXPECT_EQ(scalar(QStringLiteral("SELECT data FROM tbZUR_Vazideviriv WHERE lancamento_id = %1").arg(id))
                      .toDateTime()
                      .date(),
                  c.date);
    }
}

// Writes a full header, then checks the row, each of its lines and the remembered settings,
// including the edge cases of serial numbers and an empty journal.
TEST_P(HeaderTest, SaveWritesTheHeaderAndItsLinesAndRemembers) {
    const int id = insertEntry(QString(), QStringLiteral("2024-03-15 10:20:30"), QVariant());
    insertLine(id, "10", "0", 1);
    insertLine(id, "0", "10", 2);
    journal::frmMain* w = open(id);
    // A time is given on purpose: the save keeps only the day and stores it at 0:00.
    w->FXData->setDateTime(QDateTime(QDate(2024, 3, 18), QTime(11, 12, 13)));
    // "Bancos" is stored as tipo_diario_id 3, and that id is what gets remembered.
    w->FXTipo_Diario_ID->setCurrentIndex(w->FXTipo_Diario_ID->findText("Bancos"));
    // Padding is trimmed on save, and the apostrophe must survive the SQL text as data.
    w->FXObs->setText(QStringLiteral("  Pagamento d'água  "));
    w->FXLancamento_No->setText(QStringLiteral("DI-7"));
    // An empty reference is stored as NULL rather than as an empty string.
    w->FXReferencia->setText(QString());
    // "Estorno" reaches every line as tipo_id 3.
    w->FXTipo->setCurrentIndex(w->FXTipo->findText("Estorno"));
    // The text uses a decimal comma. The lines take only the whole part, 12, as the check below
    // shows.
    w->FXRelated_ID->setText(QStringLiteral("12,5"));
    EXPECT_TRUE(w->Toolbar1Button("gravar")->isEnabled());
    EXPECT_TRUE(w->DoGravar());
    // A successful save leaves nothing unsaved, so "gravar" is disabled again.
    EXPECT_FALSE(w->Toolbar1Button("gravar")->isEnabled());
    EXPECT_TRUE(boxes().isEmpty());

    ado::Recordset h = cn().openRecordset(QStringLiteral("SELECT * FROM tbZUR_Vazideviriv WHERE lancamento_id = %1").arg(id));
    EXPECT_EQ(h.value("data").toDateTime(), dates::At(QDate(2024, 3, 18), QTime(0, 0)));  // the day, at 0:00:00
    EXPECT_EQ(h.value("tipo_diario_id").toInt(), 3);
    EXPECT_EQ(h.value("obs").toString(), QStringLiteral("Pagamento d'água"));
    EXPECT_EQ(h.value("lancamento_no").toString(), "DI-7");
    EXPECT_FALSE(h.value("referencia").isValid());
    ado::Recordset l = cn().openRecordset(
        QStringLiteral("SELECT data, related_id, tipo_id FROM tbZUR_Vazideviriv_Details WHERE lancamento_id = %1").arg(id));
    // Every line of the entry is checked, not only the first. Each one carries the header's day at
    // 0:00, the serial and the tipo_id.
    for (; !l.eof(); l.moveNext()) {
        EXPECT_EQ(l.value("data").toDateTime(), dates::At(QDate(2024, 3, 18), QTime(0, 0)));
        EXPECT_EQ(l.value("related_id").toLongLong(), 12);  // a whole-number column on both engines
        EXPECT_EQ(l.value("tipo_id").toInt(), 3);
    }
    // The remembered date uses the same dd-MM-yyyy form the new-entry test writes.
    EXPECT_EQ(sm::ObterValorString(settingsKey(), "LastData").toString(), "18-03-2024");
    EXPECT_EQ(sm::ObterValorString(settingsKey(), "LastDiario_ID").toString(), "3");

    // A negative serial keeps its whole part too.
    w->FXRelated_ID->setText(QStringLiteral("-12,5"));
    EXPECT_TRUE(w->DoGravar());
    EXPECT_TRUE(boxes().isEmpty());
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM tbZUR_Vazideviriv_Details WHERE lancamento_id = %1 AND "
                                    "related_id = -12").arg(id)).toInt(), 2);

    // No journal leaves the remembered one; a serial that is no number clears the lines'.
    w->FXTipo_Diario_ID->setCurrentIndex(-1);
    // "12a" is no number, so related_id is cleared on every line; max() over the whole table comes
    // back NULL.
    w->FXRelated_ID->setText(QStringLiteral("12a"));
    EXPECT_TRUE(w->DoGravar());
    EXPECT_EQ(sm::ObterValorString(settingsKey(), "LastDiario_ID").toString(), "3");
    EXPECT_FALSE(scalar(QStringLiteral("SELECT tipo_diario_id FROM tbZUR_Vazideviriv WHERE lancamento_id = %1").arg(id)).isValid());
    EXPECT_FALSE(scalar(QStringLiteral("SELECT max(related_id) FROM tbZUR_Vazideviriv_Details")).isValid());
}

// A finalised entry can still be saved, but only the fields it leaves editable, such as obs,
// change; its dates stay fixed.
TEST_P(HeaderTest, SavingAFinalisedEntryKeepsItsDates) {
    // The arguments give journal 1 and finalizado 1, going by how Removal and JournalDayCounter
    // call insertEntry.
    const int id = insertEntry(QString(), QStringLiteral("2024-03-15 10:20:30"), 1, 1);
    insertLine(id, "10", "0", 1, 3);
    journal::frmMain* w = open(id);
    // The date picker is disabled for a finalised entry, so no new date can be picked.
    ASSERT_FALSE(w->FXData->isEnabled());
    w->FXObs->setText(QStringLiteral("nota"));
    EXPECT_TRUE(w->DoGravar());
    EXPECT_EQ(scalar(QStringLiteral("SELECT obs FROM tbZUR_Vazideviriv WHERE lancamento_id = %1").arg(id)).toString(), "nota");
    // The header keeps its stored time of 10:20:30, and the line keeps its day at 0:00. The save
    // rewrote neither.
    EXPECT_EQ(scalar(QStringLiteral("SELECT data FROM tbZUR_Vazideviriv WHERE lancamento_id = %1").arg(id)).toDateTime(),
              dates::At(QDate(2024, 3, 15), QTime(10, 20, 30)));
    EXPECT_EQ(scalar(QStringLiteral("SELECT data FROM tbZUR_Vazideviriv_Details WHERE lancamento_id = %1").arg(id)).toDateTime(),
              dates::At(QDate(2024, 3, 15), QTime(0, 0)));
}

// A save that fails half-way changes neither the header nor the lines, and "gravar" stays
// available for the changes that were not stored.
TEST_P(HeaderTest, FailedSaveChangesNothing) {
    // A balanced entry dated 2024-03-15; the check on the lines' max(data) relies on that day.
    const int id = balancedEntry(1);
    // The same failing trigger is created with each engine's syntax: RAISE(ABORT) on the embedded
    // engine, a plpgsql function on the server. It fires on the update of the lines' related_id,
    // so the save fails part-way through.
    if (GetParam() == testdb::Engine::Embedded) {
        cn().execute(QStringLiteral("CREATE TRIGGER trg_falha_gravar BEFORE UPDATE OF related_id ON "
                                    "tbZUR_Vazideviriv_Details BEGIN SELECT RAISE(ABORT, 'falha ao gravar'); END"));
    } else {
        cn().execute(QStringLiteral("CREATE OR REPLACE FUNCTION falha_gravar() RETURNS trigger LANGUAGE plpgsql AS $$ "
                                    "BEGIN RAISE EXCEPTION 'falha ao gravar'; END $$"));
        cn().execute(QStringLiteral("CREATE TRIGGER trg_falha_gravar BEFORE UPDATE OF related_id ON "
                                    "tbZUR_Vazideviriv_Details FOR EACH ROW EXECUTE FUNCTION falha_gravar()"));
    }
    journal::frmMain* w = open(id);
    w->FXData->setDate(QDate(2024, 5, 2));
    w->FXObs->setText(QStringLiteral("não fica"));
    ASSERT_TRUE(w->Toolbar1Button("gravar")->isEnabled());
    // The result is kept aside so the trigger can be dropped before any ASSERT below. An ASSERT
    // that fails returns early and would otherwise leave the trigger in place for later tests.
    const bool saved = w->DoGravar();
    if (GetParam() == testdb::Engine::Embedded) {
        cn().execute(QStringLiteral("DROP TRIGGER trg_falha_gravar"));
    } else {
        cn().execute(QStringLiteral("DROP TRIGGER trg_falha_gravar ON tbZUR_Vazideviriv_Details"));
        cn().execute(QStringLiteral("DROP FUNCTION falha_gravar()"));
    }
    EXPECT_FALSE(saved);
    EXPECT_TRUE(w->Toolbar1Button("gravar")->isEnabled());
    const QStringList shown = boxes();
    ASSERT_EQ(shown.size(), 1);
    // Only the prefix is fixed; the rest is the engine's own error text, which differs between the
    // two engines.
    EXPECT_TRUE(shown[0].startsWith("ZUR - Revuzavovev|Erro: Não foi possível gravar as alterações. ")) << shown[0].toStdString();
    // obs stays NULL and the lines keep 15-03 even though a new date was picked. Together these
    // show the whole save was rolled back, header included.
    EXPECT_FALSE(scalar(QStringLiteral("SELECT obs FROM tbZUR_Vazideviriv WHERE lancamento_id = %1").arg(id)).isValid());
    EXPECT_EQ(scalar(QStringLiteral("SELECT max(data) FROM tbZUR_Vazideviriv_Details")).toDateTime().date(), QDate(2024, 3, 15));
    // The failure is logged exactly once, tagged with the form and the method that failed.
    EXPECT_EQ(reportlog::reports().size(), 1);
    EXPECT_TRUE(reportlog::reports().value(0).startsWith("Brevo Software|Revuzavovev|frmMain|DoGravar|"));
    // Depth 0 means the failed transaction was rolled back and not left open on the connection.
    EXPECT_EQ(cn().transactionDepth(), 0);
    EXPECT_FALSE(ui::IsBusy());
}

TEST_P(HeaderTest, SaveRefusals) {
    // The picked date in a closed period, or the stored one of a finalised entry (which is
    // not moved out of a closed period), refuses even an unlocked entry and leaves
    // "gravar" as it was. An entry not finalised may leave a closed period.
    cn().execute(QStringLiteral("INSERT INTO tbFechos (data, anulado) VALUES ('2024-02-29 23:00:00', 0), "
                                "('2024-12-31 00:00:00', 1)"));
    // The trailing underscore keeps this name apart from the fixture's open().
    const int open_ = insertEntry(QString(), QStringLiteral("2024-03-15 00:00:00"));
    const int finalised = insertEntry(QString(), QStringLiteral("2024-02-10 00:00:00"), 1, 1);
    const int draft = insertEntry(QString(), QStringLiteral("2024-02-10 00:00:00"));
    struct Case {
        const char* name;
        int id;
        QDate picked;
        QDate stored;  // after the save
    };
    // Against the closing at 29-02 23:00: picking 29-02 is closed; picking 20-03 is open, but the
    // finalised entry's stored 10-02 is closed, so it is refused. The draft also has a closed
    // stored date but is not finalised, so it saves with 20-03.
    for (const Case& c : {Case{"picked date closed", open_, QDate(2024, 2, 29), QDate(2024, 3, 15)},
                          Case{"stored date of a finalised entry closed", finalised, QDate(2024, 3, 20), QDate(2024, 2, 10)},
                          Case{"stored date of a draft closed", draft, QDate(2024, 3, 20), QDate(2024, 3, 20)}}) {
        SCOPED_TRACE(c.name);
        journal::frmMain* w = open(c.id);
        // The scripted answer is queued for the prompt Image1_DblClick raises. Unlocked() then
        // proves the refusal below is not caused by a lock.
        ui::script::answer("mirtolavequinor");
        w->Image1_DblClick();
        ASSERT_TRUE(w->Unlocked());
        // Drains the boxes the unlock showed, so only the save's boxes are compared.
        boxes();
        w->FXData->setDate(c.picked);
        ASSERT_TRUE(w->Toolbar1Button("gravar")->isEnabled());
        const bool refused = c.id != draft;
        EXPECT_EQ(w->DoGravar(), !refused);
        EXPECT_EQ(boxes(), refused ? QStringList{kClosed} : QStringList{});
        // A refused save leaves "gravar" enabled for the changes that were not stored; a
        // successful one disables it.
        EXPECT_EQ(w->Toolbar1Button("gravar")->isEnabled(), refused);
        EXPECT_EQ(scalar(QStringLiteral("SELECT data FROM tbZUR_Vazideviriv WHERE lancamento_id = %1").arg(c.id))
                      .toDateTime()
                      .date(),
                  c.stored);
    }

    // An entry that was not found is not saved, and nothing is remembered.
    const QVariant remembered = sm::ObterValorString(settingsKey(), "LastData");  // the draft's save
    // Id 0 matches no entry. Saving it gives a box with a different title and must not touch
    // LastData.
    journal::frmMain* none = open(0);
    EXPECT_FALSE(none->DoGravar());
    EXPECT_EQ(boxes(), QStringList{"Lançamento no Diário|Não foi possível gravar as alterações."});
    EXPECT_EQ(sm::ObterValorString(settingsKey(), "LastData"), remembered);
}

// The window is reused: "Novo Lançamento" makes the next entry in it, and the classes open
// another entry in it. Nothing the entry shown before had comes along, so its integration
// type and series number never reach the new entry's lines.
TEST_P(HeaderTest, AReusedWindowStartsEachEntryClean) {
    // An entry made so that the window shows an integration type, a kind and a serial, and reports
    // Sistema(). These are the values that must not carry over to the next entry.
    const int posted = insertEntry(QString(), QStringLiteral("2024-03-15 00:00:00"), 2, 1, 1);
    cn().execute(QStringLiteral("UPDATE tbZUR_Vazideviriv SET tipo_id = 1, obs = 'Recebido', referencia = 'R1', "
                                "lancamento_no = 'D1' WHERE lancamento_id = %1").arg(posted));
    insertLine(posted, "10", "0");
    cn().execute(QStringLiteral("UPDATE tbZUR_Vazideviriv_Details SET tipo_id = 3, related_id = 77 WHERE lancamento_id = %1")
                     .arg(posted));
    const int bare = insertEntry(QString(), QStringLiteral("2024-04-02 00:00:00"), 1);
    // Counts an entry's lines that have tipo_id or related_id set. After the next entry's first
    // save, 0 proves none of posted's values reached its lines.
    const auto written = [&](int id) {
        return scalar(QStringLiteral("SELECT count(*) FROM tbZUR_Vazideviriv_Details WHERE lancamento_id = %1 AND "
                                     "(tipo_id IS NOT NULL OR related_id IS NOT NULL)")
                          .arg(id))
            .toInt();
    };
    const struct {
        const char* name;
        std::function<int(journal::frmMain*)> next;  // the entry the window shows next
    } cases[] = {
        {"new entry",
         [](journal::frmMain* w) {
             w->DoInsert(nullptr);
             return w->Lancamento_ID;
         }},
        {"an entry without lines",
         [&](journal::frmMain* w) {
             int id = bare, line = 0;
             // DoOpen takes its arguments by non-const reference, hence the local variables.
             w->DoOpen(id, line);
             return bare;
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Opening posted again each time gives every case the same state to start from.
        journal::frmMain* w = open(posted);
        ASSERT_EQ(w->FXTipo_ID->text(), QStringLiteral("1 - Recibo de cliente"));
        ASSERT_EQ(w->FXTipo->currentText(), QStringLiteral("Estorno"));
        ASSERT_EQ(w->FXRelated_ID->text(), QStringLiteral("77"));
        ASSERT_TRUE(w->Sistema());
        const int id = c.next(w);
        EXPECT_TRUE(w->FXTipo_ID->text().isEmpty());
        EXPECT_EQ(w->FXTipo->currentIndex(), -1);
        EXPECT_TRUE(w->FXRelated_ID->text().isEmpty());
        EXPECT_FALSE(w->Sistema());
        EXPECT_FALSE(w->Finalizado());
        // Its first line, then its first save.
        insertLine(id, "5", "0");
        ASSERT_TRUE(w->DoGravar());
        EXPECT_EQ(written(id), 0);
    }

    // An entry that is not found shows an empty header, unlocked.
    journal::frmMain* w = open(posted);
    // An id the test data never reaches, so DoOpen finds no entry.
    int missing = 987654, line = 0;
    w->DoOpen(missing, line);
    for (QLineEdit* e : {w->FXCreated_By, w->FXObs, w->FXLancamento_No, w->FXReferencia, w->FXTipo_ID, w->FXRelated_ID})
        EXPECT_TRUE(e->text().isEmpty()) << e->objectName().toStdString();
    EXPECT_EQ(w->FXTipo_Diario_ID->currentIndex(), -1);
    EXPECT_EQ(w->FXTipo->currentIndex(), -1);
    EXPECT_FALSE(w->Sistema());
    EXPECT_FALSE(w->Finalizado());
    // posted's one line still has its tipo_id and related_id: showing a missing entry wrote
    // nothing to it.
    EXPECT_EQ(written(posted), 1);
}

struct RemovalCase {
    const char* name;
    // A null QString makes insertEntry use the current user; "outro" is the other owner named in
    // the box.
    QString createdBy;  // null: the user
    int finalizado;
    bool closedPeriod;
    // Unlocks through Image1_DblClick before removing.
    bool unlock;
    // An invalid QVariant means no confirmation is expected, so no answer is queued.
    QVariant answer;   // to "Deseja mesmo remover este lançamento ?"
    QStringList boxes;
    // Removed means header and line are gone, the window is unloaded and the caller is told
    // through RemoteKey.
    bool removed;
};

TEST_P(HeaderTest, Removal) {
    const QString ask = QStringLiteral("Remover lançamento|Deseja mesmo remover este lançamento ?");
    const QString owner = QStringLiteral("Sistema de Segurança|Não é possivel realizar o comando! Este registo está "
                                         "bloqueado porque pertence ao user 'outro'.") +
                          kLockedTail;
    const QString finalised = QStringLiteral("Remover lançamento|Não é possível remover um lançamento finalizado. "
                                             "Reabra-o antes de o remover.");
    // The unlock lifts the owner and closed-period refusals but never the finalised one, as the
    // last two cases show. The closing at 31-03 covers the entry's date of 15-03.
    const RemovalCase cases[] = {
        {"own open entry, yes", QString(), 0, false, false, ui::Yes, {ask}, true},
        {"own open entry, no", QString(), 0, false, false, ui::No, {ask}, false},
        {"another user's", "outro", 0, false, false, QVariant(), {owner}, false},
        {"another user's, unlocked", "outro", 0, false, true, ui::Yes, {ask}, true},
        {"closed period", QString(), 0, true, false, QVariant(), {kClosed}, false},
        {"closed period, unlocked", QString(), 0, true, true, ui::Yes, {ask}, true},
        {"finalised", QString(), 1, false, false, QVariant(), {finalised}, false},
        {"finalised, unlocked", QString(), 1, false, true, QVariant(), {finalised}, false},
    };
    for (const RemovalCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case clears the closings first, so the closing of one case does not leak into the
        // next.
        cn().execute(QStringLiteral("DELETE FROM tbFechos"));
        if (c.closedPeriod)
            cn().execute(QStringLiteral("INSERT INTO tbFechos (data, anulado) VALUES ('2024-03-31 00:00:00', 0)"));
        const int id = insertEntry(c.createdBy, QStringLiteral("2024-03-15 00:00:00"), 1, c.finalizado);
        insertLine(id, "10", "0", 1);
        // Records the callbacks the window makes, written as text such as "RemoteKey(id,9011)".
        RecordingCaller caller;
        journal::frmMain* w = open(id);
        w->CallbackClass = &caller;
        if (c.unlock) {
            ui::script::answer("mirtolavequinor");
            w->Image1_DblClick();
        }
        // Drains any box the unlock showed, so only the removal's boxes are compared.
        boxes();
        if (c.answer.isValid()) ui::script::answer(c.answer);
        w->Toolbar1_ButtonClick("apagar");
        EXPECT_EQ(boxes(), c.boxes);
        // A kept entry has one header row and one line, 2 in all; a removed one has 0.
        const int left = scalar(QStringLiteral("SELECT count(*) FROM tbZUR_Vazideviriv WHERE lancamento_id = %1").arg(id)).toInt() +
                         scalar(QStringLiteral("SELECT count(*) FROM tbZUR_Vazideviriv_Details WHERE lancamento_id = %1").arg(id)).toInt();
        EXPECT_EQ(left, c.removed ? 0 : 2);
        EXPECT_EQ(w->IsLoaded(), !c.removed);
        EXPECT_EQ(caller.calls, c.removed ? QStringList{QStringLiteral("RemoteKey(%1,9011)").arg(id)} : QStringList());
        EXPECT_FALSE(ui::IsBusy());
    }
}

TEST_P(HeaderTest, RemovalOfAnEntryRemovedElsewhereClosesWithoutAsking) {
    const int id = balancedEntry(1);
    journal::frmMain* w = open(id);
    // Only the header is deleted elsewhere; its two lines stay in the table.
    cn().execute(QStringLiteral("DELETE FROM tbZUR_Vazideviriv WHERE lancamento_id = %1").arg(id));
    // With the header gone, the window closes without asking, and the removal leaves the two
    // orphaned lines as they were.
    w->DoRemove(id);
    EXPECT_TRUE(boxes().isEmpty());
    EXPECT_FALSE(w->IsLoaded());
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM tbZUR_Vazideviriv_Details")).toInt(), 2);
}

// The counter adds up every entry of the chosen journal on the day shown, finalised or
// not, from 00:00:00 to 23:59:59 (text dates on the embedded engine included).
TEST_P(HeaderTest, JournalDayCounter) {
    // Journal 2 on 15-03 gives 100 + 0.5 + 0 = 100.50, the unfinalised row included. The 1000 on
    // 16-03 is another day and the 2000 is in journal 1, so neither counts.
    cn().execute(QStringLiteral("INSERT INTO tbZUR_Vazideviriv (data, tipo_diario_id, created_by, valor, finalizado) VALUES "
                                "('2024-03-15 00:00:00', 2, 'x', 100, 1), ('2024-03-15 23:59:59', 2, 'x', 0.5, 1), "
                                "('2024-03-15 12:00:00', 2, 'x', 0, 0), ('2024-03-16 00:00:00', 2, 'x', 1000, 1), "
                                "('2024-03-15 09:00:00', 1, 'x', 2000, 1)"));
    // The opened entry, in journal 2 on 15-03, is what picks the day and the journal the counter
    // adds up.
    journal::frmMain* w = open(insertEntry(QString(), QStringLiteral("2024-03-15 00:00:00"), 2));
    EXPECT_EQ(w->FXContador->text(), QStringLiteral("€ 100,50"));
    // With no journal chosen, the counter recomputed by DoFillContador shows zero.
    w->FXTipo_Diario_ID->setCurrentIndex(-1);
    w->DoFillContador();
    EXPECT_EQ(w->FXContador->text(), QStringLiteral("€ 0,00"));
}

}  // namespace
}  // namespace entries

using entries::HeaderTest;
// GetParam() yields a testdb::Engine, which lets tests such as FailedSaveChangesNothing use SQL
// for each engine.
INSTANTIATE_ENGINES(HeaderTest);
