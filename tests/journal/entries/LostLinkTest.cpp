// Every write of the entry window and of the line editor whose link to the server is lost
// while it runs: one box says what became of it, the window shows what is stored (or
// keeps the user's unsaved work as unsaved), the error log has the write once, and the
// same action then succeeds once, on the link opened again.
#include <QAction>
#include <QTreeWidget>

#include "Shared_Modules/Formats.h"
#include "Shared_Modules/modControls.h"
#include "journal/entries/General.h"
#include "platform/com/Com.h"
#include "journal/lines/frmMainDetails.h"
#include "tests/journal/entries/EntriesFixture.h"
#include "tests/support/LinkRelay.h"
#include "tests/support/LostLinks.h"

namespace entries {
namespace {

using lostlinks::How;
using lostlinks::LoseLink;

// Titles of the entry window's boxes. kLine below differs only in "do" and marks the line editor's
// boxes.
const QString kEntry = QStringLiteral("Lançamento no Diário|");
const QString kLine = QStringLiteral("Lançamento do Diário|");
const QString kApplication = QStringLiteral("ZUR - Revuzavovev|");
// Ending of every "not written" box, after the name of the write that was lost.
const QString kLost = QStringLiteral(": a ligação à base de dados perdeu-se. Pode fazê-lo de novo.");
const QString kAskRemoveEntry = QStringLiteral("Remover lançamento|Deseja mesmo remover este lançamento ?");
const QString kAskRemoveLine = QStringLiteral("Remover Lançamento|Deseja mesmo remover esta linha do lançamento?");
// The two questions FXRelated_ID_DblClick asks, in order, before it writes the serial.
const QString kAskSerial = kApplication + QStringLiteral("Deseja introduzir um Nº Serie para este registo?");
const QString kPromptSerial = QStringLiteral("ID de Registo|introduza o nº de sério relacionado:");

bool isBegin(const ado::LinkEvent& e) {
    // The text is trimmed and compared without case, so leading spaces or a lowercase "begin"
    // still count.
    return e.statement.trimmed().startsWith(QLatin1String("BEGIN"), Qt::CaseInsensitive);
}

// The first statement for which `pick` holds inside the `n`-th transaction from now (a
// write's own BEGIN counts too): finalising and reopening save the entry first, in a
// transaction of its own.
LoseLink::Which inTransaction(int n, std::function<bool(const ado::LinkEvent&)> pick) {
    // The counter sits behind a shared_ptr so every copy of the returned std::function shares it,
    // and it persists across calls. Each call to inTransaction starts a fresh count from zero.
    auto begun = std::make_shared<int>(0);
    // For n = 2 while finalising: the save's BEGIN makes the count 1 and its statements are
    // skipped; the next BEGIN makes it 2, and the first statement inside that transaction for
    // which pick holds is chosen. A BEGIN itself is never chosen.
    return [=](const ado::LinkEvent& e) {
        if (isBegin(e)) {
            ++*begun;
            return false;
        }
        // Requiring inTransaction keeps statements sent after the n-th COMMIT, while the count is
        // still n, from being chosen.
        return *begun == n && e.inTransaction && pick(e);
    };
}
LoseLink::Which firstOfTransaction(int n) {
    return inTransaction(n, [](const ado::LinkEvent&) { return true; });
}
LoseLink::Which commitOfTransaction(int n) {
    // A separate counter from inTransaction, because COMMIT is what this selector picks, and only
    // the COMMIT of the n-th transaction.
    auto begun = std::make_shared<int>(0);
    return [=](const ado::LinkEvent& e) {
        if (isBegin(e)) ++*begun;
        // An exact match after trimming, so a statement that merely contains COMMIT is not taken.
        return *begun == n && e.statement.trimmed().compare(QLatin1String("COMMIT"), Qt::CaseInsensitive) == 0;
    };
}

class LostLinkTest : public EntriesTest {
protected:
    void SetUp() override {
        EntriesTest::SetUp();
        // The base SetUp may skip the test or fail fatally; nothing more is installed in either
        // case.
        if (IsSkipped() || HasFatalFailure()) return;
        // The real line editor, as the library makes it.
        journal::InstallLineEditorFactory(previousFactory);
        // A second connection to the same database. It reads only what was committed and is
        // untouched by the link the test breaks on cn().
        other.open(db->program);
    }
    void TearDown() override {
        // Removes any link hook still set, so it cannot act during teardown.
        ado::SetLinkHook({});
        other.close();
        EntriesTest::TearDown();
    }

public:
    // What another workstation reads.
    QVariant stored(const QString& sql) {
        ado::Recordset rs = other.openRecordset(sql);
        // An empty result reads as an invalid QVariant, the same as a NULL value.
        return rs.eof() ? QVariant() : rs.value(0);
    }
    int storedCount(const QString& table, int id) {
        return stored(QStringLiteral("SELECT count(*) FROM %1 WHERE lancamento_id = %2").arg(table).arg(id)).toInt();
    }
    QVariant storedHeader(const QString& field, int id) {
        return stored(QStringLiteral("SELECT %1 FROM tbZUR_Vazideviriv WHERE lancamento_id = %2").arg(field).arg(id));
    }
    // The entry's lines as "diario_id|reg_no|debito", stored and as the window lists them.
    QStringList storedLines(int id) {
        QStringList out;
        ado::Recordset rs = other.openRecordset(
            QStringLiteral("SELECT diario_id, reg_no, debito FROM tbZUR_Vazideviriv_Details WHERE lancamento_id = %1 "
                           "ORDER BY diario_id")
                .arg(id));
        for (; !rs.eof(); rs.moveNext()) {
            const QVariant regNo = rs.value(1);
            out << rs.value(0).toString() + QLatin1Char('|') +
                       (regNo.isNull() ? QString() : QString::number(regNo.toLongLong())) + QLatin1Char('|') +
                       util::Format(rs.value(2), QStringLiteral("€ #,##0.00;€ -#,##0.00"));
        }
        return out;
    }
    static QStringList shownLines(journal::frmMain* w) {
        // Builds the same three fields from the list. The journal id is the key in UserRole
        // without its first character, the number is column 0 and the debit is column 8. A blank
        // debit counts as "€ 0,00" so it matches the stored format.
        QStringList out;
        for (int i = 0; i < w->ListView1->topLevelItemCount(); ++i) {
            const QTreeWidgetItem* item = w->ListView1->topLevelItem(i);
            const QString debit = item->text(8).trimmed();
            out << item->data(0, Qt::UserRole).toString().mid(1) + QLatin1Char('|') + item->text(0).trimmed() +
                       QLatin1Char('|') + (debit.isEmpty() ? QStringLiteral("€ 0,00") : debit);
        }
        return out;
    }
    static journal::frmMainDetails* editorOf(journal::frmMain* w) {
        return qobject_cast<journal::frmMainDetails*>(w->DetailsForm());
    }
    // Puts the raw amount in the tag, which the checks read back with sm::Tag, and formats the
    // text as euros with two decimals.
    static void setAmount(QLineEdit* amount, const QString& raw) {
        sm::SetTag(amount, raw);
        sm::ControlFormat(amount, sm::FieldEuro2);
    }

    ado::Connection other;
};

// One run of a case: the entry, its window and the line editor the case opened.
struct Trial {
    LostLinkTest& t;
    int id = 0;
    journal::frmMain* w = nullptr;
    QPointer<journal::frmMainDetails> editor;
};

struct LostWrite {
    const char* name;
    // How the link is lost: before the statement is sent, after the server has run it, or by
    // ending the server backend.
    How how;
    // A factory, not a Which, so each run gets a new selector with its counters at zero.
    std::function<LoseLink::Which()> which;
    std::function<void(Trial&)> arrange;
    // The action as the user takes it, its questions answered.
    std::function<void(Trial&)> act;
    // The boxes of one action, the questions included; the box of the lost write last.
    QStringList questions;
    // Whether it contains " não foi " decides the ending expected in the error log.
    QString told;
    // What the window shows against what is stored, after the lost write and after the
    // action taken again (nullptr: not taken again).
    std::function<void(Trial&)> afterLoss;
    std::function<void(Trial&)> afterRetry;
};

TEST_P(LostLinkTest, AWriteLostWithItsLinkIsToldOnceAndTheWindowShowsWhatIsStored) {
    // Counts headers through the second connection, so it sees only what the server committed.
    const auto entries = [](Trial& r) {
        return r.t.stored(QStringLiteral("SELECT count(*) FROM tbZUR_Vazideviriv")).toInt();
    };
    const auto newWindow = [](Trial& r) {
        // A window not yet showing any entry, as the new-entry cases need.
        r.w = new journal::frmMain;
        r.t.windows << r.w;
    };
    const auto openEntry = [](Trial& r) { r.w = r.t.open(r.id); };
    // Opens an entry, starts a new line, picks sub-account 1 and types 10 as the debit, so that OK
    // is the only step left.
    const auto newLine = [openEntry](Trial& r) {
        r.id = r.t.insertEntry();
        openEntry(r);
        r.w->Toolbar2_ButtonClick("novo");
        r.editor = LostLinkTest::editorOf(r.w);
        ASSERT_TRUE(r.editor);
        int sub = 1;
        r.editor->DoFillSubConta(sub);
        LostLinkTest::setAmount(r.editor->FXDebito, "10");
    };
    const auto selectFirstLine = [](Trial& r) { r.w->ListView1->setCurrentItem(r.w->ListView1->topLevelItem(0)); };
    // The window's finalised flag and its line list, numbers included, must match what the server
    // stored.
    const auto finalised = [](Trial& r) {
        EXPECT_EQ(r.w->Finalizado(), r.t.storedHeader("finalizado", r.id).toInt() == 1);
        EXPECT_EQ(LostLinkTest::shownLines(r.w), r.t.storedLines(r.id));
    };

    const std::vector<LostWrite> cases = {
        {"a new entry", How::DropBeforeSending, [] { return lostlinks::holding("INSERT INTO tbZUR_Vazideviriv ("); },
         newWindow, [](Trial& r) { r.w->DoInsert(nullptr); }, {},
         kEntry + "O lançamento novo não foi gravado" + kLost,
         [entries](Trial& r) {
             EXPECT_EQ(entries(r), 0);
             EXPECT_FALSE(r.w->IsLoaded());
             EXPECT_FALSE(r.w->isVisible());
         },
         [entries](Trial& r) {
             EXPECT_EQ(entries(r), 1);
             EXPECT_EQ(r.w->Lancamento_ID, r.t.stored("SELECT max(lancamento_id) FROM tbZUR_Vazideviriv").toInt());
             EXPECT_TRUE(r.w->isVisible());
         }},
        // Its number came back with the row only: nothing is opened.
        {"a new entry found written", How::DropAfterDone,
         [] { return lostlinks::holding("INSERT INTO tbZUR_Vazideviriv ("); }, newWindow,
         [](Trial& r) { r.w->DoInsert(nullptr); }, {},
         kEntry + "O lançamento novo foi gravado, embora a ligação à base de dados se tenha perdido enquanto era "
                  "gravado. Não foi aberto: abra-o em Pesquisar Documentos (é um lançamento seu, vazio, com a data "
                  "de hoje).",
         [entries](Trial& r) {
             EXPECT_EQ(entries(r), 1);
             EXPECT_FALSE(r.w->IsLoaded());
             EXPECT_EQ(r.w->Lancamento_ID, 0);
         },
         nullptr},
        // The user's change stays, and so does "gravar".
        {"saving the header", How::EndBackend, [] { return firstOfTransaction(1); },
         [openEntry](Trial& r) {
             r.id = r.t.balancedEntry(1);
             openEntry(r);
             r.w->FXObs->setText("alterado");
             ASSERT_TRUE(r.w->Toolbar1Button("gravar")->isEnabled());
         },
         [](Trial& r) { r.w->Toolbar1_ButtonClick("gravar"); }, {}, kEntry + "O lançamento não foi gravado" + kLost,
         [](Trial& r) {
             EXPECT_FALSE(r.t.storedHeader("obs", r.id).isValid());
             EXPECT_EQ(r.w->FXObs->text(), "alterado");
             EXPECT_TRUE(r.w->Toolbar1Button("gravar")->isEnabled());
         },
         [](Trial& r) {
             EXPECT_EQ(r.t.storedHeader("obs", r.id).toString(), "alterado");
             EXPECT_FALSE(r.w->Toolbar1Button("gravar")->isEnabled());
         }},
        {"the related serial number", How::DropBeforeSending, [] { return lostlinks::holding("SET related_id = 55"); },
         [openEntry](Trial& r) {
             r.id = r.t.insertEntry(QString(), QStringLiteral("2024-03-15 00:00:00"), 1, 1, 1);
             r.t.insertLine(r.id, "10", "0", 1, 1);
             openEntry(r);
         },
         [](Trial& r) {
             // The answers are queued in the order of the questions: Yes to the first, then 55 for
             // the prompt.
             ui::script::answer(ui::Yes);
             ui::script::answer("55");
             r.w->FXRelated_ID_DblClick();
         },
         {kAskSerial, kPromptSerial}, kApplication + "O Nº de Série não foi gravado" + kLost,
         [](Trial& r) {
             EXPECT_EQ(r.t.storedCount("tbZUR_Vazideviriv_Details", r.id), 1);
             EXPECT_FALSE(r.t.stored(QStringLiteral("SELECT max(related_id) FROM tbZUR_Vazideviriv_Details")).isValid());
             // The window shows the stored serial, empty, and not the 55 that was typed.
             EXPECT_EQ(r.w->FXRelated_ID->text(), "");
         },
         [](Trial& r) {
             EXPECT_EQ(r.t.stored(QStringLiteral("SELECT max(related_id) FROM tbZUR_Vazideviriv_Details")).toInt(), 55);
             EXPECT_EQ(r.w->FXRelated_ID->text(), "55");
         }},
        {"removing the entry", How::EndBackend, [] { return firstOfTransaction(1); },
         [openEntry](Trial& r) {
             r.id = r.t.balancedEntry(1);
             openEntry(r);
         },
         [](Trial& r) {
             ui::script::answer(ui::Yes);
             r.w->Toolbar1_ButtonClick("apagar");
         },
         {kAskRemoveEntry}, "Remover lançamento|A remoção do lançamento não foi gravada" + kLost,
         [](Trial& r) {
             // The removal was rolled back, so the header and both lines remain and the window
             // stays open on the entry.
             EXPECT_EQ(r.t.storedCount("tbZUR_Vazideviriv", r.id), 1);
             EXPECT_EQ(r.t.storedCount("tbZUR_Vazideviriv_Details", r.id), 2);
             EXPECT_TRUE(r.w->IsLoaded());
             EXPECT_TRUE(r.w->isVisible());
         },
         [](Trial& r) {
             EXPECT_EQ(r.t.storedCount("tbZUR_Vazideviriv", r.id) + r.t.storedCount("tbZUR_Vazideviriv_Details", r.id), 0);
             EXPECT_FALSE(r.w->IsLoaded());
         }},
        // The editor stays open with what was typed, and OK inserts the line once.
        {"saving a new line", How::EndBackend, [] { return firstOfTransaction(1); }, newLine,
         [](Trial& r) { r.editor->Command1_Click(); }, {}, kLine + "A linha não foi gravada" + kLost,
         [](Trial& r) {
             EXPECT_EQ(r.t.storedCount("tbZUR_Vazideviriv_Details", r.id), 0);
             EXPECT_EQ(r.w->ListView1->topLevelItemCount(), 0);
             ASSERT_TRUE(r.editor);
             EXPECT_TRUE(r.editor->isVisible());
             EXPECT_TRUE(r.editor->IsNew());
             // What was typed stays in the editor, so OK can be pressed again without typing
             // anything.
             EXPECT_EQ(sm::Tag(r.editor->FXDebito), "10");
         },
         [](Trial& r) {
             EXPECT_EQ(r.t.storedCount("tbZUR_Vazideviriv_Details", r.id), 1);
             EXPECT_EQ(LostLinkTest::shownLines(r.w), r.t.storedLines(r.id));
         }},
        // Its answer lost once committed: saved, as the server says.
        {"saving a new line found written", How::DropAfterDone, [] { return commitOfTransaction(1); }, newLine,
         [](Trial& r) { r.editor->Command1_Click(); }, {},
         kLine + "A linha foi gravada, embora a ligação à base de dados se tenha perdido enquanto era gravada.",
         [](Trial& r) {
             EXPECT_EQ(r.t.storedCount("tbZUR_Vazideviriv_Details", r.id), 1);
             EXPECT_EQ(LostLinkTest::shownLines(r.w), r.t.storedLines(r.id));
             // Runs pending deleteLater calls so the closed editor is really deleted and the
             // QPointer becomes null.
             QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
             EXPECT_TRUE(r.editor.isNull());  // closed, as after a save
         },
         nullptr},
        {"changing a line", How::EndBackend, [] { return firstOfTransaction(1); },
         [openEntry, selectFirstLine](Trial& r) {
             r.id = r.t.balancedEntry(1);
             openEntry(r);
             selectFirstLine(r);
             r.w->Toolbar2_ButtonClick("abrir");
             r.editor = LostLinkTest::editorOf(r.w);
             ASSERT_TRUE(r.editor);
             LostLinkTest::setAmount(r.editor->FXDebito, "20");
         },
         [](Trial& r) { r.editor->Command1_Click(); }, {}, kLine + "A linha não foi gravada" + kLost,
         [](Trial& r) {
             // Field 2 is the debit, still the stored 10 after the lost change to 20.
             EXPECT_EQ(r.t.storedLines(r.id).value(0).section('|', 2), "€ 10,00");
             EXPECT_EQ(LostLinkTest::shownLines(r.w), r.t.storedLines(r.id));
             ASSERT_TRUE(r.editor);
             EXPECT_TRUE(r.editor->isVisible());
             EXPECT_EQ(sm::Tag(r.editor->FXDebito), "20");
         },
         [](Trial& r) {
             EXPECT_EQ(r.t.storedLines(r.id).value(0).section('|', 2), "€ 20,00");
             // Still 2 lines after the retry: the change updated the line and added none.
             EXPECT_EQ(r.t.storedCount("tbZUR_Vazideviriv_Details", r.id), 2);
             EXPECT_EQ(LostLinkTest::shownLines(r.w), r.t.storedLines(r.id));
         }},
        {"removing a line", How::EndBackend, [] { return firstOfTransaction(1); },
         [openEntry](Trial& r) {
             r.id = r.t.balancedEntry(1);
             openEntry(r);
         },
         [selectFirstLine](Trial& r) {
             selectFirstLine(r);
             ui::script::answer(ui::Yes);
             r.w->Toolbar2_ButtonClick("remover");
         },
         {kAskRemoveLine}, "Remover Lançamento|A remoção da linha não foi gravada" + kLost,
         [](Trial& r) {
             EXPECT_EQ(r.t.storedCount("tbZUR_Vazideviriv_Details", r.id), 2);
             EXPECT_EQ(LostLinkTest::shownLines(r.w), r.t.storedLines(r.id));
         },
         [](Trial& r) {
             EXPECT_EQ(r.t.storedCount("tbZUR_Vazideviriv_Details", r.id), 1);
             EXPECT_EQ(LostLinkTest::shownLines(r.w), r.t.storedLines(r.id));
         }},
        // Finalising saves the entry first: a save lost there is the one box.
        {"finalising, its save", How::EndBackend, [] { return firstOfTransaction(1); },
         [openEntry](Trial& r) {
             r.id = r.t.balancedEntry(1);
             openEntry(r);
         },
         [](Trial& r) { r.w->Toolbar1_ButtonClick("finalizar"); }, {}, kEntry + "O lançamento não foi gravado" + kLost,
         [finalised](Trial& r) {
             EXPECT_EQ(r.t.storedHeader("finalizado", r.id).toInt(), 0);
             finalised(r);
         },
         [finalised](Trial& r) {
             EXPECT_EQ(r.t.storedHeader("finalizado", r.id).toInt(), 1);
             finalised(r);
         }},
        // The restart key saves, finalises and opens the next entry: a lost save stops it.
        {"the restart key, its save", How::EndBackend, [] { return firstOfTransaction(1); },
         [openEntry](Trial& r) {
             r.id = r.t.balancedEntry(1);
             openEntry(r);
             r.w->FXTipo_Diario_ID->setCurrentIndex(r.w->FXTipo_Diario_ID->findText("Bancos"));
         },
         [](Trial& r) { r.w->KeyDown(r.w->FXObs, 114); }, {}, kEntry + "O lançamento não foi gravado" + kLost,
         [finalised](Trial& r) {
             // Still journal 1: the change to "Bancos" (id 3) was not stored.
             EXPECT_EQ(r.t.storedHeader("tipo_diario_id", r.id).toInt(), 1);
             EXPECT_EQ(r.t.storedHeader("finalizado", r.id).toInt(), 0);
             finalised(r);
             EXPECT_TRUE(r.w->IsLoaded());
             // The lost save stops the chain, so no next window was opened.
             EXPECT_EQ(r.w->NextForm(), nullptr);
             EXPECT_TRUE(r.w->Toolbar1Button("gravar")->isEnabled());
         },
         [](Trial& r) {
             EXPECT_EQ(r.t.storedHeader("tipo_diario_id", r.id).toInt(), 3);
             EXPECT_EQ(r.t.storedHeader("finalizado", r.id).toInt(), 1);
             EXPECT_FALSE(r.w->IsLoaded());
             ASSERT_NE(r.w->NextForm(), nullptr);
             EXPECT_TRUE(r.w->NextForm()->isVisible());
         }},
        {"finalising, its numbers", How::EndBackend, [] { return firstOfTransaction(2); },
         [openEntry](Trial& r) {
             r.id = r.t.balancedEntry(1);
             openEntry(r);
         },
         [](Trial& r) { r.w->Toolbar1_ButtonClick("finalizar"); }, {},
         kEntry + "A finalização do lançamento não foi gravada" + kLost,
         [finalised](Trial& r) {
             EXPECT_EQ(r.t.storedHeader("finalizado", r.id).toInt(), 0);
             finalised(r);
             EXPECT_TRUE(r.w->Toolbar1Button("finalizar")->isEnabled());
         },
         [finalised](Trial& r) {
             EXPECT_EQ(r.t.storedHeader("finalizado", r.id).toInt(), 1);
             // After the retry both lines carry a reg_no, the numbers finalising gives them.
             EXPECT_EQ(r.t.stored(QStringLiteral("SELECT count(*) FROM tbZUR_Vazideviriv_Details WHERE reg_no IS NOT "
                                                 "NULL AND lancamento_id = %1").arg(r.id)).toInt(), 2);
             finalised(r);
         }},
        // Its answer lost once committed: finalised, with the numbers its lines took.
        {"finalising found written", How::DropAfterDone, [] { return commitOfTransaction(2); },
         [openEntry](Trial& r) {
             r.id = r.t.balancedEntry(1);
             openEntry(r);
         },
         [](Trial& r) { r.w->Toolbar1_ButtonClick("finalizar"); }, {},
         kEntry + "A finalização do lançamento foi gravada, embora a ligação à base de dados se tenha perdido "
                  "enquanto era gravada.",
         [finalised](Trial& r) {
             EXPECT_EQ(r.t.storedHeader("finalizado", r.id).toInt(), 1);
             finalised(r);
             // Field 1 is the reg_no of the first listed line, which must not be empty.
             EXPECT_EQ(LostLinkTest::shownLines(r.w).value(0).section('|', 1, 1).isEmpty(), false);
             EXPECT_FALSE(r.w->Toolbar1Button("gravar")->isEnabled());
         },
         nullptr},
        {"reopening", How::EndBackend, [] { return firstOfTransaction(2); },
         [openEntry](Trial& r) {
             r.id = r.t.insertEntry(QString(), QStringLiteral("2024-03-15 00:00:00"), 1, 1);
             // A finalised entry whose line already has number 7.
             r.t.insertLine(r.id, "10", "0", 1, 7);
             openEntry(r);
         },
         [](Trial& r) {
             // "finalizar" on a finalised entry asks whether to reopen it; Yes is queued for that
             // question.
             ui::script::answer(ui::Yes);
             r.w->Toolbar1_ButtonClick("finalizar");
         },
         {kEntry + "Deseja reabrir este lançamento?"}, kEntry + "A reabertura do lançamento não foi gravada" + kLost,
         [finalised](Trial& r) {
             EXPECT_EQ(r.t.storedHeader("finalizado", r.id).toInt(), 1);
             finalised(r);
         },
         [finalised](Trial& r) {
             EXPECT_EQ(r.t.storedHeader("finalizado", r.id).toInt(), 0);
             finalised(r);
         }},
    };

    for (const LostWrite& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from empty tables, lines first, so counts such as entries() see only
        // its own rows.
        for (const char* table : {"tbZUR_Vazideviriv_Details", "tbZUR_Vazideviriv"})
            cn().execute(QStringLiteral("DELETE FROM ") + QLatin1String(table));
        Trial r{*this};
        c.arrange(r);
        // A failed ASSERT inside arrange returns only from the lambda; this stops the test
        // instead.
        if (HasFatalFailure()) return;
        // Drains the boxes and the log that arrange left, so only the action's are checked.
        boxes();
        reportlog::clear();
        {
            // The block limits LoseLink to the action itself, so the checks and the retry run on a
            // link that is no longer broken.
            LoseLink lose(c.how, c.which());
            c.act(r);
            EXPECT_TRUE(lose.happened());
        }
        EXPECT_EQ(boxes(), QStringList(c.questions) << c.told);
        // The write is in the error log once, with what became of it.
        const QStringList reports = reportlog::reports();
        EXPECT_EQ(reports.size(), 1) << reports.join('\n').toStdString();
        // The log's ending must agree with the box: "(não gravado)" when the box says the write
        // was not made, "(gravado)" otherwise.
        EXPECT_TRUE(reports.value(0).endsWith(c.told.contains(" não foi ") ? "(não gravado)" : "(gravado)"))
            << reports.value(0).toStdString();
        EXPECT_EQ(cn().transactionDepth(), 0);
        EXPECT_FALSE(ui::IsBusy());
        c.afterLoss(r);
        // Cases with no afterRetry end here, because the write was found done and doing it again
        // would repeat it.
        if (!c.afterRetry) continue;

        // Again, on the link opened again: done once, and nothing else is said.
        c.act(r);
        EXPECT_EQ(boxes(), c.questions);
        // The log was not cleared, so still 1 proves the retry logged nothing.
        EXPECT_TRUE(reportlog::reports().size() == 1);
        c.afterRetry(r);
    }
}

// A caller's new entry that is not written opens no window: the window that showed an
// entry closes, without the questions of closing, and one not yet shown stays unshown.
TEST_P(LostLinkTest, ACallersNewEntryThatIsNotWrittenOpensNoWindow) {
    journal::General g;
    // With the argument " ", the first ObjectNew creates an entry and shows it in the window that
    // g.ExistingWindow() returns.
    com::call(&g, "ObjectNew", {QStringLiteral(" ")});
    journal::frmMain* w = g.ExistingWindow();
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(w->isVisible());
    w->FXObs->setText("por gravar");
    // First round: the window shows an entry with unsaved text, so closing asks first. Second
    // round: the first failure has already closed the window.
    for (const char* loaded : {"a window showing an entry", "a closed window"}) {
        SCOPED_TRACE(loaded);
        boxes();
        // The unsaved text is let go (Não), as the user answers.
        const bool showing = w->IsLoaded();
        // The unsaved text is let go, so only the new entry's insert is written, and that write is
        // the one lost.
        if (showing) ui::script::answer(ui::No);
        {
            LoseLink lose(How::DropBeforeSending, lostlinks::holding("INSERT INTO tbZUR_Vazideviriv ("));
            com::call(&g, "ObjectNew", {QStringLiteral(" ")});
            EXPECT_TRUE(lose.happened());
        }
        QStringList told{kEntry + "O lançamento novo não foi gravado" + kLost};
        if (showing) told.prepend(kEntry + "Pretende gravar as alterações do lançamento antes de abrir outro?");
        EXPECT_EQ(boxes(), told);
        EXPECT_FALSE(w->IsLoaded());
        EXPECT_FALSE(w->isVisible());
        // Still only the row from the first ObjectNew: neither failed call wrote one.
        EXPECT_EQ(stored(QStringLiteral("SELECT count(*) FROM tbZUR_Vazideviriv")).toInt(), 1);
    }
    // The third call runs on a link that works, so it shows the window on a second row without any
    // box.
    com::call(&g, "ObjectNew", {QStringLiteral(" ")});
    EXPECT_TRUE(boxes().isEmpty());
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->Lancamento_ID, stored(QStringLiteral("SELECT max(lancamento_id) FROM tbZUR_Vazideviriv")).toInt());
    EXPECT_EQ(stored(QStringLiteral("SELECT count(*) FROM tbZUR_Vazideviriv")).toInt(), 2);
}

// A finalisation whose answer is lost once committed, with the server out of reach when
// it is asked about: nobody can tell, and the window shows the entry as it was before,
// not finalised, its lines without numbers.
TEST_P(LostLinkTest, AnUnknownOutcomeThatCannotBeAskedAboutKeepsTheStateFromBefore) {
    lostlinks::LinkRelay relay;
    // cn() is reopened through the relay, so the test can cut the network path as well as drop one
    // answer.
    const ado::ConnectionValues through = lostlinks::through(cn().values(), relay);
    cn().open(through);
    const int id = balancedEntry(1);
    journal::frmMain* w = open(id);
    const QStringList before = shownLines(w);
    boxes();
    reportlog::clear();
    const auto begun = std::make_shared<int>(0);
    // Counts BEGINs on the Sent step. At the COMMIT of the second transaction, the finalising one,
    // it stops the relay passing traffic and drops the answer, so the client cannot reach the
    // server to ask what happened.
    ado::SetLinkHook([&relay, begun](const ado::LinkEvent& e) {
        if (e.step != ado::LinkStep::Sent) return ado::LinkAction::Keep;
        if (isBegin(e)) ++*begun;
        // The entry's save first, then the finalising transaction, whose COMMIT is done by
        // the server as the network goes.
        if (*begun != 2 || e.statement.trimmed() != QLatin1String("COMMIT")) return ado::LinkAction::Keep;
        relay.setPassing(false);
        return ado::LinkAction::Drop;
    });
    // An outcome that cannot be known is reported as a failure.
    EXPECT_FALSE(w->DoFinalizar());
    ado::SetLinkHook({});
    EXPECT_EQ(boxes(), QStringList{kEntry + "Não se sabe se a finalização do lançamento foi gravada: a ligação à base "
                                            "de dados perdeu-se enquanto era gravada. Antes de o fazer de novo, "
                                            "procure o lançamento em Pesquisar Documentos e veja se ficou finalizado."});
    const QStringList reports = reportlog::reports();
    ASSERT_EQ(reports.size(), 1);
    EXPECT_TRUE(reports[0].endsWith("(não se sabe se foi gravado)")) << reports[0].toStdString();
    // The server did commit it; the window shows what it showed.
    EXPECT_EQ(storedHeader("finalizado", id).toInt(), 1);
    EXPECT_FALSE(w->Finalizado());
    EXPECT_EQ(shownLines(w), before);
    // Field 1 of each line is reg_no. It stays empty, as it was before finalising.
    for (const QString& line : before) EXPECT_TRUE(line.section('|', 1, 1).isEmpty()) << line.toStdString();
    // The button still offers to finalise, not to reopen.
    EXPECT_TRUE(w->Toolbar1Button("finalizar")->text().startsWith("&Finalizar"));
    EXPECT_EQ(cn().transactionDepth(), 0);
    EXPECT_FALSE(ui::IsBusy());
    // Closes cn(), which still points through the relay, before the relay goes away at the end of
    // the test.
    cn().close();
}

// Only the server engine is run, because LinkRelay and the backend ending need a network link.
INSTANTIATE_TEST_SUITE_P(Server, LostLinkTest, ::testing::Values(testdb::Engine::Server), testdb::engineName);

}  // namespace
}  // namespace entries
