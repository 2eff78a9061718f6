// The write paths of the year-end windows and of the repair tool (the posting), each with
// its link to the server lost during the action: the user gets one box that says what
// became of the write, the error log one report, the window shows what is stored (read
// from another workstation's connection), and the same action then goes through once,
// with nothing written twice. Server only: the embedded engine has no link to lose.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <functional>

#include "main/MainHooks.h"
#include "main/yearend/YearEndWindow.h"
#include "main/yearend/frmAbertura.h"
#include "main/yearend/frmAutomaticRepair.h"
#include "main/yearend/frmEncerramento.h"
#include "platform/ado/LinkHook.h"
#include "platform/ado/LostLinkLatch.h"
#include "tests/main/yearend/FakeSearch.h"
#include "tests/main/yearend/YearEndFixture.h"
#include "tests/support/LostLinks.h"
#include "tests/support/TopLevels.h"

namespace {

using namespace yearendfix;
using lostlinks::How;
using lostlinks::LoseLink;

// The COMMIT of a transaction (not a write sent with its own COMMIT).
bool theCommit(const ado::LinkEvent& e) { return e.statement.trimmed() == QLatin1String("COMMIT"); }
// The closings held in a write's transaction (the posting's first statement).
bool closingsHeld(const ado::LinkEvent& e) {
    return e.inTransaction && e.statement.startsWith(QLatin1String("LOCK TABLE tbFechos"));
}

// The COMMIT's answer lost once the server has committed, and the question of what became
// of it lost too, before it leaves: the server cannot be asked.
class CommitAndQuestionLost {
public:
    CommitAndQuestionLost() {
        ado::SetLinkHook([this](const ado::LinkEvent& e) {
            if (e.step == ado::LinkStep::Sent && theCommit(e) && !commitLost_) {
                commitLost_ = true;
                return ado::LinkAction::Drop;
            }
            if (e.step == ado::LinkStep::Sending && e.statement.contains(QLatin1String("pg_xact_status"))) {
                asked_ = true;
                return ado::LinkAction::Drop;
            }
            return ado::LinkAction::Keep;
        });
    }
    ~CommitAndQuestionLost() { ado::SetLinkHook({}); }
    bool happened() const { return commitLost_ && asked_; }

private:
    bool commitLost_ = false;
    bool asked_ = false;
};

class LostLinksTest : public YearEndTest {
protected:
    void TearDown() override {
        ado::SetLinkHook({});
        toplevels::closeAll();
        YearEndTest::TearDown();
    }
    // Another workstation's look at the database.
    QVariant stored(const QString& sql) {
        ado::Connection other;
        other.open(testdb::shared(GetParam()).program);
        ado::Recordset rs = other.openRecordset(sql);
        return rs.eof() ? QVariant() : rs.value(0);
    }
    void emptyLedger() {
        for (const char* t : LedgerTables) exec(QStringLiteral("DELETE FROM ") + QLatin1String(t));
    }
};

// The closing and the opening: the run is one transaction. Lost after its first statement,
// nothing was written; lost once its COMMIT had left, the server is asked.
TEST_P(LostLinksTest, AYearEndRunTellsWhatBecameOfIt) {
    enum class Lose { InTransaction, AtTheClosings, AfterCommit, AfterCommitUnasked };
    const struct {
        const char* name;
        Lose lose;
        bool written;   // the run's entry is stored
        bool unknown;   // the box says nobody knows
    } losses[] = {
        {"ended after the first statement", Lose::InTransaction, false, false},
        // The closed-period test, which counts closings it cannot read as a closed period.
        {"ended once the closings are held", Lose::AtTheClosings, false, false},
        {"lost once the COMMIT was done", Lose::AfterCommit, true, false},
        {"lost once the COMMIT was done, the server not to be asked", Lose::AfterCommitUnasked, true, true},
    };
    const struct {
        const char* name;
        std::function<yearend::YearEndWindow*()> open;
        int year;
        const char* obs;
        QString question, notWritten, written, unknown, success;
    } kinds[] = {
        {"closing", [] { return new yearend::frmEncerramento; }, 2024, "Apuramento de Resultados",
         "tem a certeza que deseja continuar com o encerramento?",
         "O encerramento de 2024 não foi feito: nada foi gravado e o exercício continua aberto.\n\n"
         "A ligação à base de dados perdeu-se.",
         "O encerramento de 2024 foi gravado, embora a ligação à base de dados se tenha perdido enquanto era gravado.",
         "Não se sabe se o encerramento de 2024 foi gravado: a ligação à base de dados perdeu-se enquanto era "
         "gravado. Antes de o fazer de novo, procure no diário o lançamento do encerramento.",
         "Apuramento de contas concluído com sucesso!"},
        {"opening", [] { return new yearend::frmAbertura; }, 2025, "Reabertura",
         "tem a certeza que deseja continuar com a abertura?",
         "A abertura de 2025 não foi feita: nada foi gravado.\n\nA ligação à base de dados perdeu-se.",
         "A abertura de 2025 foi gravada, embora a ligação à base de dados se tenha perdido enquanto era gravada.",
         "Não se sabe se a abertura de 2025 foi gravada: a ligação à base de dados perdeu-se enquanto era gravada. "
         "Antes de a fazer de novo, procure no diário o lançamento da abertura.",
         "Abertura de contas concluído com sucesso!"},
    };
    for (const auto& k : kinds) {
        for (const auto& l : losses) {
            SCOPED_TRACE(std::string(k.name) + ": " + l.name);
            ado::forgetLostLinkTold();  // the user's next action: the box of the last one is behind
            emptyLedger();
            seedChart();
            addLine(101, "2024-06-30 10:00:00", "30", "0");
            addLine(201, "2024-06-30 10:00:00", "30", "0");
            setCounter(7);
            const QString entries = QStringLiteral("SELECT COUNT(*) FROM tbZUR_Vazideviriv WHERE obs = '%1'")
                                        .arg(QLatin1String(k.obs));
            const QStringList before = snapshot();
            QPointer<yearend::YearEndWindow> w = k.open();
            w->show();
            const QString title = w->windowTitle() + "|";
            w->findChild<QLineEdit*>("FXAno")->setText(QString::number(k.year));
            w->findChild<QComboBox*>("FXTipo_Diario_ID")->setCurrentIndex(0);
            ui::script::clear();
            reportlog::clear();
            ui::script::answer(ui::Yes);
            bool happened = false;
            switch (l.lose) {
            case Lose::InTransaction: {
                LoseLink lose(How::EndBackend, lostlinks::firstInTransaction);
                w->Command1_Click();
                happened = lose.happened();
                break;
            }
            case Lose::AtTheClosings: {
                LoseLink lose(How::EndBackend, closingsHeld);
                w->Command1_Click();
                happened = lose.happened();
                break;
            }
            case Lose::AfterCommit: {
                LoseLink lose(How::DropAfterDone, theCommit);
                w->Command1_Click();
                happened = lose.happened();
                break;
            }
            case Lose::AfterCommitUnasked: {
                CommitAndQuestionLost lose;
                w->Command1_Click();
                happened = lose.happened();
                break;
            }
            }
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            ado::forgetLostLinkTold();  // the action is over: what follows reads as the user would next
            ASSERT_TRUE(happened);
            const QString box = l.unknown ? k.unknown : l.written ? k.written : k.notWritten;
            const int icon = l.written && !l.unknown ? 64 : 16;
            EXPECT_EQ(boxes(), (QStringList{title + k.question + "|36", title + box + "|" + QString::number(icon)}))
                << boxes().join("\n").toStdString();
            // One report, whatever the box said.
            const QStringList reports = reportlog::reports();
            ASSERT_EQ(reports.size(), 1) << reports.join("\n").toStdString();
            EXPECT_TRUE(reports[0].startsWith("Brevo Software|Menu|" + QString::fromLatin1(k.name[0] == 'c'
                                                                                                ? "frmEncerramento"
                                                                                                : "frmAbertura") +
                                              "|Command1_Click|A ligação à base de dados perdeu-se"))
                << reports[0].toStdString();
            // The window as the database holds it: a run stored closes it, as a run that
            // ended well does; one that is not, or that the server could not be asked
            // about, leaves it open for another try.
            EXPECT_EQ(stored(entries).toInt(), l.written ? 1 : 0);
            EXPECT_EQ(!w.isNull(), !l.written || l.unknown);
            if (!l.written) EXPECT_EQ(snapshot(), before);
            if (l.written) {
                toplevels::closeAll();
                continue;
            }
            // The same run, once more on the link opened again, is made once.
            ui::script::clear();
            ui::script::answer(ui::Yes);
            w->Command1_Click();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            EXPECT_EQ(boxes(), (QStringList{title + k.question + "|36", title + k.success + "|64"}));
            EXPECT_TRUE(w.isNull());
            EXPECT_EQ(stored(entries).toInt(), 1);
        }
    }
}

// The repair tool records the receipt's movements, one write of its own each, then posts
// their entry in one transaction. A movement lost before it left, or the entry's
// transaction lost after its first statement, wrote nothing of it; a movement whose
// answer was lost once it was done cannot be asked about; an entry whose COMMIT was done
// before its answer was lost is written, and the tool says so in place of its own success
// box.
TEST_P(LostLinksTest, TheRepairToolTellsWhatBecameOfItsPosting) {
    const QString notWrittenMovement = "ZUR|O movimento não foi gravado: a ligação à base de dados perdeu-se. Pode "
                                       "fazê-lo de novo.|16";
    const QString notWrittenEntry = "ZUR|O lançamento não foi gravado: a ligação à base de dados perdeu-se. Pode "
                                    "fazê-lo de novo.|16";
    const QString writtenEntry = "ZUR|O lançamento foi gravado, embora a ligação à base de dados se tenha perdido "
                                 "enquanto era gravado.|64";
    // A movement goes in one round trip with no transaction number to ask about: its
    // answer lost once it was done leaves it unknown, and the posting stops there.
    const QString unknownMovement = "ZUR|Não se sabe se o movimento foi gravado: a ligação à base de dados perdeu-se "
                                    "enquanto era gravado. Antes de o fazer de novo, procure o movimento na conta "
                                    "corrente do contacto.|16";
    const struct {
        const char* name;
        How how;
        LoseLink::Which which;
        QString box;
        const char* procedure;
        int movements;  // stored after the run
        bool posted;    // the entry stored
    } cases[] = {
        {"the first movement, before it leaves", How::DropBeforeSending,
         lostlinks::holding("INSERT INTO tbContactos_ContasCorrentes"), notWrittenMovement, "WriteInContasCorrentes", 0,
         false},
        {"the entry's transaction, after its first statement", How::EndBackend, closingsHeld, notWrittenEntry,
         "WriteInZUR", 2, false},
        {"the first movement, once it was done", How::DropAfterDone,
         lostlinks::holding("INSERT INTO tbContactos_ContasCorrentes"), unknownMovement, "WriteInContasCorrentes", 1,
         false},
        {"the entry, once its COMMIT was done", How::DropAfterDone, theCommit, writtenEntry, "WriteInZUR", 2, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ado::forgetLostLinkTold();  // the user's next action: the box of the last one is behind
        toplevels::closeAll();
        emptyLedger();
        seedPosting();
        exec("INSERT INTO tbClientes_Recibos (recibo_id, contacto_id, seguradora_id, recibo_no, apolice_no, "
             "premio_total, created_date, data_pag_ult) VALUES (12, 11, 21, 'R1', 'AU-7', 95, "
             "'2024-05-01 10:00:00', '2024-05-20 00:00:00')");
        setCounter(30);
        FakeSearch::install();
        FakeSearch::answer() = 12;
        hooks::ShowAutomaticRepair(nullptr);
        auto* w = static_cast<yearend::frmAutomaticRepair*>(toplevels::shown("frmAutomaticRepair"));
        ASSERT_NE(w, nullptr);
        auto* tipo = w->findChild<QComboBox*>("FXTipo_ID");
        auto* label = w->findChild<QLabel*>("Recibo_Label");
        tipo->setCurrentIndex(tipo->findData(1));
        w->Command2_Click();
        ASSERT_EQ(w->Recibo_ID, 12);
        ui::script::clear();
        reportlog::clear();
        {
            LoseLink lose(c.how, c.which);
            w->Command1_Click();
            ASSERT_TRUE(lose.happened());
        }
        ado::forgetLostLinkTold();  // the action is over: what follows reads as the user would next
        EXPECT_EQ(boxes(), QStringList{c.box});
        const QStringList reports = reportlog::reports();
        ASSERT_EQ(reports.size(), 1) << reports.join("\n").toStdString();
        EXPECT_TRUE(reports[0].startsWith("Brevo Software|Menu|modGeneral|" + QString::fromLatin1(c.procedure) +
                                          "|A ligação à base de dados perdeu-se"))
            << reports[0].toStdString();
        const auto entries = [&] { return stored("SELECT COUNT(*) FROM tbZUR_Vazideviriv").toInt(); };
        const auto movements = [&] { return stored("SELECT COUNT(*) FROM tbContactos_ContasCorrentes").toInt(); };
        EXPECT_EQ(movements(), c.movements);
        EXPECT_EQ(entries(), c.posted ? 1 : 0);
        // The receipt is done once its entry is stored, and kept for another try until then.
        EXPECT_EQ(w->Recibo_ID, c.posted ? 0 : 12);
        EXPECT_EQ(label->text(), c.posted ? "Último Recibo_ID processado = 12" : "Recibo_ID = 12");
        EXPECT_FALSE(yearend::CurrentTransaction().collecting);
        if (c.posted) continue;
        // Again on the link opened again: the entry is posted once. (The tool records the
        // receipt's movements at every run, as after any posting that failed.)
        ui::script::clear();
        w->Command1_Click();
        ASSERT_EQ(boxes().size(), 1);
        EXPECT_TRUE(boxes()[0].endsWith("|Lançamento processado com sucesso.|64")) << boxes()[0].toStdString();
        EXPECT_EQ(entries(), 1);
        EXPECT_EQ(stored("SELECT COUNT(*) FROM tbZUR_Vazideviriv_Details").toInt(), 2);
        EXPECT_EQ(movements(), c.movements + 2);
        EXPECT_EQ(label->text(), "Último Recibo_ID processado = 12");
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, LostLinksTest, ::testing::Values(testdb::Engine::Server), testdb::engineName);

}  // namespace
