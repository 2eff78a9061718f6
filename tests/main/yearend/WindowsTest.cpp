// The year-end windows, the integration view and the repair tool, offscreen with
// scripted boxes, on both engines.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QCalendarWidget>
#include <QDateTimeEdit>
#include <QHeaderView>
#include <QLabel>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QStyleOptionViewItem>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <functional>
#include <thread>

#include "Shared_Modules/modControls.h"
#include "main/MainHooks.h"
#include "main/session/General.h"
#include "main/yearend/frmAbertura.h"
#include "main/yearend/frmAutomaticRepair.h"
#include "main/yearend/YearEnd.h"
#include "main/yearend/YearEndWindow.h"
#include "main/yearend/frmEncerramento.h"
#include "platform/ado/Dialect.h"
#include "platform/ado/LostLinkLatch.h"
#include "platform/error/Error.h"
#include "platform/ui/WindowPlacement.h"
#include "tests/main/yearend/FakeSearch.h"
#include "tests/main/yearend/YearEndFixture.h"
#include "tests/support/Keyboard.h"
#include "tests/support/LockWaits.h"
#include "tests/support/WhileBoxWaits.h"
#include "tests/support/TopLevels.h"

namespace {

using namespace yearendfix;

QList<QWidget*> windows(const char* name) {
    QList<QWidget*> out;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String(name) && w->isVisible()) out << w;
    return out;
}
template <class T>
T* child(QWidget* w, const char* name) {
    T* c = w->findChild<T*>(QLatin1String(name));
    EXPECT_NE(c, nullptr) << name;
    return c;
}
QStringList boxTexts() {
    QStringList out;
    for (const auto& s : ui::script::shown()) out << s.title + "|" + s.text + "|" + QString::number(s.buttons);
    return out;
}

class WindowsTest : public YearEndTest {
protected:
    void TearDown() override {
        toplevels::closeAll();
        YearEndTest::TearDown();
    }
};

TEST_P(WindowsTest, EachRequestOpensItsWindowOrTheOneInstance) {
    hooks::ShowEncerramento(nullptr);
    hooks::ShowEncerramento(nullptr);
    EXPECT_EQ(windows("frmEncerramento").size(), 2);
    hooks::ShowAbertura(nullptr);
    EXPECT_EQ(windows("frmAbertura").size(), 1);
    // The main window's function shows the program's one instance...
    hooks::ShowIntegracaoShared();
    hooks::ShowIntegracaoShared();
    ASSERT_EQ(windows("frmIntegracao").size(), 1);
    QWidget* shared = windows("frmIntegracao").first();
    // ...while the class's member opens a new window at every call.
    session::Session().LoggedIn = true;
    session::General g;
    g.ShowIntegracao();
    g.ShowIntegracao();
    EXPECT_EQ(windows("frmIntegracao").size(), 3);
    session::Session().LoggedIn = false;
    // The one instance is loaded again after it was closed.
    shared->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    hooks::ShowIntegracaoShared();
    EXPECT_EQ(windows("frmIntegracao").size(), 3);
    EXPECT_TRUE(ui::script::shown().isEmpty());
}

TEST_P(WindowsTest, ClosingWindowChecksAsksRunsAndCloses) {
    seedChart();
    addLine(101, "2024-06-30 10:00:00", "30", "0");
    auto* w = new yearend::frmEncerramento;
    w->show();
    EXPECT_EQ(w->windowTitle(), "Encerramento do Exercício");
    auto* ano = child<QLineEdit>(w, "FXAno");
    auto* journal = child<QComboBox>(w, "FXTipo_Diario_ID");
    EXPECT_EQ(ano->text(), QString::number(db().serverDate().date().year() - 1));
    ASSERT_EQ(journal->count(), 1);
    EXPECT_EQ(journal->itemText(0), "Encerramento");
    EXPECT_EQ(journal->currentIndex(), -1);

    const QString title = QStringLiteral("Encerramento do Exercício|");
    const struct {
        const char* year;
        bool journal;
        QString box;
    } checks[] = {
        {"  ", true, "Tem de indicar o ano de encerramento.|64"},
        {"abc", true, "Tem de indicar um ano de encerramento válido.|64"},
        {"1900", true, "Tem de indicar um ano de encerramento válido.|64"},
        {"10000", true, "Tem de indicar um ano de encerramento válido.|64"},
        {"2024,5", true, "Tem de indicar um ano de encerramento válido.|64"},
        {"2024", false, "Tem de indicar o diário de encerramento.|64"},
        {"2024", true, "tem a certeza que deseja continuar com o encerramento?|36"},  // answered No
    };
    const QStringList before = snapshot();
    for (const auto& c : checks) {
        SCOPED_TRACE(c.year);
        ui::script::clear();
        ano->setText(c.year);
        journal->setCurrentIndex(c.journal ? 0 : -1);
        ui::script::answer(ui::No);
        w->Command1_Click();
        EXPECT_EQ(boxTexts(), QStringList{title + c.box});
        EXPECT_EQ(snapshot(), before);
        EXPECT_TRUE(w->isVisible());
    }
    // A year-end entry in a closed period could never be finalised: nothing is written.
    exec("INSERT INTO tbFechos (data, anulado) VALUES ('2025-01-31 00:00:00', 0)");
    ui::script::clear();
    w->Command1_Click();
    ASSERT_EQ(ui::script::shown().size(), 1);
    EXPECT_EQ(ui::script::shown()[0].title, "Sistema de Segurança");
    EXPECT_EQ(ui::script::shown()[0].buttons, 16 + 4096);
    EXPECT_EQ(snapshot(), before);
    exec("UPDATE tbFechos SET anulado = 1");

    // A closing that another program records while the question waits: the run tests the
    // date again in its transaction, shows the same box and writes nothing.
    {
        ado::Connection other;
        other.open(testdb::shared(GetParam()).program);
        testsupport::WhileBoxWaits meanwhile(QStringLiteral("tem a certeza"), [&] {
            other.execute("INSERT INTO tbFechos (data, anulado) VALUES ('2025-01-31 00:00:00', 0)");
        });
        ui::script::clear();
        ui::script::answer(ui::Yes);
        w->Command1_Click();
        EXPECT_TRUE(meanwhile.ran());
        ASSERT_EQ(ui::script::shown().size(), 2);
        EXPECT_EQ(ui::script::shown()[1].title, "Sistema de Segurança");
        EXPECT_TRUE(ui::script::shown()[1].text.startsWith("Não é possivel realizar o comando! Este registo foi bloqueado."));
        EXPECT_EQ(ui::script::shown()[1].buttons, 16 + 4096);
        EXPECT_EQ(snapshot(), before);
        EXPECT_TRUE(w->isVisible());
        other.execute("UPDATE tbFechos SET anulado = 1");
    }

    // A target that loops: the message after nothing was written; the window stays.
    exec("UPDATE tbZUR_Contas SET apuramento = '6221001' WHERE conta_id = 11");
    ui::script::clear();
    ui::script::answer(ui::Yes);
    w->Command1_Click();
    EXPECT_EQ(boxTexts().last(), title + "Erro: as contas de apuramento formam um ciclo (6221001).|16");
    EXPECT_EQ(snapshot(), before);
    EXPECT_TRUE(w->isVisible());

    exec("UPDATE tbZUR_Contas SET apuramento = '81810001' WHERE conta_id = 11");
    ui::script::clear();
    ui::script::answer(ui::Yes);
    QPointer<QWidget> alive(w);
    w->Command1_Click();
    EXPECT_EQ(boxTexts(), (QStringList{title + "tem a certeza que deseja continuar com o encerramento?|36",
                                       title + "Apuramento de contas concluído com sucesso!|64"}));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(alive.isNull());
    EXPECT_EQ(rows("SELECT tipo_diario_id, obs, finalizado FROM tbZUR_Vazideviriv WHERE lancamento_id <> 999999"),
              QStringList{"20|Apuramento de Resultados|0"});
    EXPECT_EQ(count("tbZUR_Vazideviriv_Details"), 3);
    EXPECT_TRUE(reportlog::reports().isEmpty()) << reportlog::reports().join("\n").toStdString();
}

TEST_P(WindowsTest, OpeningWindowProposesThisYearAndRuns) {
    seedChart();
    addLine(201, "2024-06-30 10:00:00", "30", "0");
    addLine(204, "2024-06-30 10:00:00", "0", "30");
    auto* w = new yearend::frmAbertura;
    w->show();
    auto* ano = child<QLineEdit>(w, "FXAno");
    EXPECT_EQ(ano->text(), QString::number(db().serverDate().date().year()));
    ano->setText("2025");
    child<QComboBox>(w, "FXTipo_Diario_ID")->setCurrentIndex(0);
    ui::script::answer(ui::Yes);
    w->Command1_Click();
    EXPECT_EQ(boxTexts(), (QStringList{"Abertura do Exercício|tem a certeza que deseja continuar com a abertura?|36",
                                       "Abertura do Exercício|Abertura de contas concluído com sucesso!|64"}));
    EXPECT_EQ(rows("SELECT tipo_diario_id, obs, data FROM tbZUR_Vazideviriv WHERE lancamento_id <> 999999"),
              QStringList{"21|Reabertura|2025-01-01 00:00:00"});
    EXPECT_EQ(child<QProgressBar>(w, "ProgressBar1")->value(), 2);
}

// A run that ends on an error after "Sim": another workstation holds what the run waits
// for past this connection's wait (its year-end run's turn, a closing it is recording, the
// counter of an entry it is finalising; on the embedded engine any write, or a read that
// keeps the COMMIT waiting), the server's statement_timeout stops the wait or a long pass
// with nothing held, the server drops the connection, or any other error. The run is
// rolled back before the box is shown: the box says that the run was not made and nothing
// was written, with the cause where the error gives it; the error is in the log; the
// window stays, and runs once the database is free. A link to the server lost before the
// COMMIT left (the session ended while the run waits, or once it has written everything)
// wrote nothing, and the box says the link was lost; the runs whose COMMIT left before
// the link went are in LostLinksTest.
TEST_P(WindowsTest, ARunEndedByAnErrorSaysItWasNotMadeAndWritesNothing) {
    using Engine = testdb::Engine;
    seedChart();
    addLine(101, "2024-06-30 10:00:00", "30", "0");
    addLine(201, "2024-06-30 10:00:00", "30", "0");
    setCounter(7);
    const bool server = GetParam() == Engine::Server;
    const QString busy = "A base de dados está ocupada: outro posto de trabalho está a fazer um encerramento ou uma "
                         "abertura, ou a gravar. Tente de novo dentro de momentos.";
    const QString noAnswer = "A base de dados não respondeu.";
    const QString stopped = "O servidor da base de dados interrompeu o trabalho: uma instrução excedeu o tempo "
                            "limite ou foi cancelada por um administrador. Fale com o administrador da base de dados.";
    const char* const closed = "A ligação à base de dados está fechada.";
    const QString linkLost = "A ligação à base de dados perdeu-se.";
    const char* const lostAndNotWritten = "A ligação à base de dados perdeu-se: nada foi gravado. (não gravado)";

    enum class How {
        TurnHeld, ClosingRecorded, CounterHeld, StatementTimeout, LongPass, WriteHeld, CommitHeld,
        ConnectionDropped, LinkLostAtCommit, CommitStepFails, OtherError
    };
    const struct {
        const char* name;
        How how;
        bool onServer, onEmbedded;
        QString cause;
        const char* logged;  // the error's description in the log; "": the server's own text
    } failures[] = {
        {"another workstation's run holds the turn", How::TurnHeld, true, false, busy, ""},
        {"another workstation records a closing", How::ClosingRecorded, true, false, busy, ""},
        {"another workstation finalises an entry", How::CounterHeld, true, false, busy, ""},
        {"the statement_timeout stops the wait", How::StatementTimeout, true, false, stopped, ""},
        {"the statement_timeout stops a long pass, nothing held", How::LongPass, true, false, stopped, ""},
        {"another program writes", How::WriteHeld, false, true, busy, "database is locked"},
        {"another program's read keeps the COMMIT waiting", How::CommitHeld, false, true, busy, "database is locked"},
        {"the server drops the connection", How::ConnectionDropped, true, false, linkLost, lostAndNotWritten},
        {"the connection is lost before the COMMIT is sent", How::LinkLostAtCommit, true, false, linkLost,
         lostAndNotWritten},
        {"the link fails just before the COMMIT", How::CommitStepFails, true, true, noAnswer, closed},
        {"any other error", How::OtherError, true, true, QString(), "disk I/O error"},
    };
    const struct {
        const char* name;
        std::function<yearend::YearEndWindow*()> open;
        int year;
        QString question, notDone, success;
    } windowKinds[] = {
        {"closing", []() -> yearend::YearEndWindow* { return new yearend::frmEncerramento; }, 2024,
         "tem a certeza que deseja continuar com o encerramento?",
         "O encerramento de 2024 não foi feito: nada foi gravado e o exercício continua aberto.",
         "Apuramento de contas concluído com sucesso!"},
        {"opening", []() -> yearend::YearEndWindow* { return new yearend::frmAbertura; }, 2025, "tem a certeza que deseja continuar com a abertura?",
         "A abertura de 2025 não foi feita: nada foi gravado.",
         "Abertura de contas concluído com sucesso!"},
    };
    const ado::ConnectionValues program = testdb::shared(GetParam()).program;
    for (const auto& k : windowKinds) {
        SCOPED_TRACE(k.name);
        auto* w = k.open();
        w->show();
        const QString title = w->windowTitle() + "|";
        child<QLineEdit>(w, "FXAno")->setText(QString::number(k.year));
        child<QComboBox>(w, "FXTipo_Diario_ID")->setCurrentIndex(0);
        const QStringList before = snapshot();
        for (const auto& f : failures) {
            if (!(server ? f.onServer : f.onEmbedded)) continue;
            SCOPED_TRACE(f.name);
            ado::forgetLostLinkTold();  // the user's next action: the box of the last one is behind
            ado::Connection holder;  // the other workstation
            holder.open(program);
            std::thread dropper;
            // This workstation waits 200 ms for another's lock (on the server its
            // lock_timeout, as an administrator may set it for the login).
            db().setBusyWait(ado::BusyWait{200, {}});
            switch (f.how) {
            case How::TurnHeld:
            case How::StatementTimeout:
            case How::ConnectionDropped:
                holder.beginTrans();
                holder.execute(holder.dialect().oneAtATime(yearend::RunsTurnKey));
                if (f.how == How::StatementTimeout) {
                    db().setBusyWait({});
                    exec("SET statement_timeout = 300");
                } else if (f.how == How::ConnectionDropped) {
                    // Ended by the server while it waits for the turn.
                    db().setBusyWait(ado::BusyWait{20000, {}});
                    const qint64 pid = scalar("SELECT pg_backend_pid()").toLongLong();
                    dropper = std::thread([program, pid] {
                        ado::Connection admin;
                        admin.open(program);
                        const QString waiting = QStringLiteral("SELECT COUNT(*) FROM pg_locks WHERE pid = %1 AND NOT granted")
                                                    .arg(pid);
                        testsupport::waitUntil([&] { return admin.openRecordset(waiting).value(0).toInt() > 0; });
                        admin.execute(QStringLiteral("SELECT pg_terminate_backend(%1)").arg(pid));
                    });
                }
                break;
            case How::ClosingRecorded:
                holder.beginTrans();
                holder.execute("INSERT INTO tbFechos (data, anulado) VALUES ('2019-01-31 00:00:00', 0)");
                break;
            case How::CounterHeld:
                holder.beginTrans();
                holder.execute("UPDATE tbZUR_Contadores SET contador = contador WHERE nome = 'reg_no'");
                break;
            case How::LongPass:
                // Nothing held anywhere: a pass longer than the time limit set for it.
                yearend::SetStepHook([](const QString& step) {
                    if (!step.endsWith(":line")) return;
                    exec("SET statement_timeout = 200");
                    exec("SELECT pg_sleep(0.5)");
                });
                break;
            case How::WriteHeld:
                holder.beginWriteTrans();
                holder.execute("INSERT INTO tbFechos (data, anulado) VALUES ('2019-01-31 00:00:00', 0)");
                break;
            case How::CommitHeld:
                // A read begun while the run writes: the COMMIT waits for it, then gives up.
                yearend::SetStepHook([&holder](const QString& step) {
                    if (step != "yearend:commit") return;
                    holder.beginTrans();
                    holder.openRecordset("SELECT COUNT(*) FROM tbFechos");
                });
                break;
            case How::LinkLostAtCommit: {
                // The server ends the session once everything is written, before the
                // COMMIT: commitTrans itself finds the link gone.
                const qint64 pid = scalar("SELECT pg_backend_pid()").toLongLong();
                yearend::SetStepHook([&holder, pid](const QString& step) {
                    if (step != "yearend:commit") return;
                    holder.execute(QStringLiteral("SELECT pg_terminate_backend(%1)").arg(pid));
                    const QString gone = QStringLiteral("SELECT COUNT(*) FROM pg_stat_activity WHERE pid = %1").arg(pid);
                    testsupport::waitUntil([&] { return holder.openRecordset(gone).value(0).toInt() == 0; });
                });
                break;
            }
            case How::CommitStepFails:
                yearend::SetStepHook([closed](const QString& step) {
                    if (step == "yearend:commit") throw err::Error(err::ConnectionClosed, QString::fromUtf8(closed));
                });
                break;
            case How::OtherError:
                yearend::SetStepHook([](const QString& step) {
                    if (step.endsWith(":header")) throw err::Error(err::SqlFailed, QStringLiteral("disk I/O error"));
                });
                break;
            }
            ui::script::clear();
            reportlog::clear();
            ui::script::answer(ui::Yes);
            const QString box = f.cause.isEmpty() ? k.notDone : k.notDone + "\n\n" + f.cause;
            int depthWhileShown = -1;
            testsupport::WhileBoxWaits meanwhile(box, [&] {
                depthWhileShown = db().transactionDepth();
            });
            w->Command1_Click();
            ado::forgetLostLinkTold();  // the action is over: what follows reads as the user would next
            if (dropper.joinable()) dropper.join();
            yearend::SetStepHook({});
            if (holder.transactionDepth() > 0) holder.rollbackTrans();
            if (!db().isOpen()) db().open(program);
            if (server) exec("RESET statement_timeout");
            db().setBusyWait({});

            EXPECT_EQ(boxTexts(), (QStringList{title + k.question + "|36", title + box + "|16"})) << boxTexts().join("\n").toStdString();
            EXPECT_EQ(depthWhileShown, 0) << "the box waited inside the run's transaction";
            EXPECT_EQ(snapshot(), before);
            EXPECT_TRUE(w->isVisible());
            const QStringList reports = reportlog::reports();
            ASSERT_EQ(reports.size(), 1) << reports.join("\n").toStdString();
            const QString where = "Brevo Software|Menu|" + w->objectName() + "|Command1_Click|";
            if (*f.logged) EXPECT_EQ(reports[0], where + QString::fromUtf8(f.logged));
            else EXPECT_TRUE(reports[0].startsWith(where) && reports[0].size() > where.size()) << reports[0].toStdString();
        }
        // The database free again, the same window runs.
        ui::script::clear();
        ui::script::answer(ui::Yes);
        QPointer<QWidget> alive(w);
        w->Command1_Click();
        EXPECT_EQ(boxTexts(), (QStringList{title + k.question + "|36", title + k.success + "|64"}));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(alive.isNull());
    }
}

// A reader at the screen: each box that comes up is read for 0.8 s, then answered with
// Return. What each box said, and the ledger while it was being read, are noted.
class Reader : public QObject {
public:
    Reader() {
        connect(&tick_, &QTimer::timeout, this, [this] { look(); });
        tick_.start(20);
    }
    QStringList read;                 // the boxes' texts, as they were answered
    QList<QStringList> ledgerWhileRead;  // the ledger when each was answered

private:
    void look() {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box != current_) {
            current_ = box;
            since_.start();
        }
        if (!box || answered_ == box || since_.elapsed() < 800) return;
        answered_ = box;
        read << box->text();
        ledgerWhileRead << snapshot();
        testsupport::TypeKey(Qt::Key_Return);
    }
    QTimer tick_;
    QPointer<QMessageBox> current_;
    QPointer<QMessageBox> answered_;  // gone with its box: the next box may take its address
    QElapsedTimer since_;
};

// A quick typist presses Return right after the click on "&OK", and again (as for the box
// that follows): keys typed before the question was on the screen never answer it. The
// question waits for a key pressed once it has been read, the entry is written only then,
// and the success box too waits to be read.
TEST_P(WindowsTest, ReturnsTypedRightAfterOkNeverAnswerTheQuestion) {
    seedChart();
    addLine(101, "2024-06-30 10:00:00", "30", "0");
    addLine(201, "2024-06-30 10:00:00", "30", "0");
    const struct {
        const char* name;
        std::function<QWidget*()> open;
        const char* year;
        QString question, success, obs;
    } cases[] = {
        {"closing", [] { return new yearend::frmEncerramento; }, "2024",
         "tem a certeza que deseja continuar com o encerramento?", "Apuramento de contas concluído com sucesso!",
         "Apuramento de Resultados"},
        {"opening", [] { return new yearend::frmAbertura; }, "2025",
         "tem a certeza que deseja continuar com a abertura?", "Abertura de contas concluído com sucesso!",
         "Reabertura"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ui::script::clear();
        QWidget* w = c.open();
        w->show();
        w->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(w));
        child<QLineEdit>(w, "FXAno")->setText(c.year);
        child<QComboBox>(w, "FXTipo_Diario_ID")->setCurrentIndex(0);
        const QStringList before = snapshot();
        const QString title = w->windowTitle() + "|";
        // A box that no key answers takes its scripted answer a minute on: "Não" for the question.
        ui::script::showOnScreen(60000);
        ui::script::answer(ui::No);
        ui::script::answer(ui::OK);
        QPointer<QWidget> alive(w);
        {
            Reader reader;
            testsupport::TypeLater({{0, Qt::Key_Return}, {40, Qt::Key_Return}});
            QPushButton* ok = child<QPushButton>(w, "Command1");
            QTest::mouseClick(w->windowHandle(), Qt::LeftButton, {}, ok->mapTo(w, ok->rect().center()));
            ui::script::showOnScreen(0);
            EXPECT_EQ(reader.read.join(" / ").toStdString(), (c.question + " / " + c.success).toStdString());
            ASSERT_FALSE(reader.ledgerWhileRead.isEmpty());
            EXPECT_EQ(reader.ledgerWhileRead.first(), before);
        }
        EXPECT_EQ(boxTexts(), (QStringList{title + c.question + "|36", title + c.success + "|64"}));
        ASSERT_EQ(ui::script::shown().size(), 2);
        EXPECT_EQ(ui::script::shown()[0].answer.toInt(), ui::Yes);
        EXPECT_EQ(scalar("SELECT COUNT(*) FROM tbZUR_Vazideviriv WHERE obs = " + lit(c.obs)).toInt(), 1);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(alive.isNull());
    }
}

TEST_P(WindowsTest, IntegrationTypesListedByDescriptionReadOnly) {
    exec("INSERT INTO tbZUR_Diario_Tipos (tipo_diario_id, descrit) VALUES (3, 'Caixa'), (8, 'Vendas')");
    exec("INSERT INTO tbContactos_ContasCorrentes_Tipos (tipo_id, descrit, tipo_diario_id, conta1_tipo, conta2_tipo, "
         "contacto1_debito, contacto1_credito, contacto2_debito, contacto2_credito, contacto1_debito_2, "
         "contacto1_credito_2, contacto2_debito_2, contacto2_credito_2) VALUES "
         "(5, 'Zeta', 8, 2, 3, '2111', null, null, '2211', null, '2111', '2211', null), "
         "(2, 'alfa', 3, 2, 1, null, '2111', '111', null, null, null, null, null), "
         "(9, 'Beta', null, 2, 1, '2111', null, null, '111', null, null, null, null), "
         "(4, 'Gama', 99, 2, 3, null, null, null, null, null, null, null, null)");
    hooks::ShowIntegracaoShared();
    ASSERT_EQ(windows("frmIntegracao").size(), 1);
    QWidget* w = windows("frmIntegracao").first();
    EXPECT_EQ(w->windowTitle(), "Integração de Dados");
    auto* list = child<QTreeWidget>(w, "ListView1");
    QStringList header;
    for (int i = 0; i < list->columnCount(); ++i) header << list->headerItem()->text(i);
    EXPECT_EQ(header.join('|'), "Código|Descrição|C1 Débito|C1 Crédito|C2 Débito|C2 Crédito|C1 Débito (2)|"
                                "C1 Crédito (2)|C2 Débito (2)|C2 Crédito (2)|Diário");
    QStringList items;
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        QStringList cells{list->topLevelItem(i)->data(0, Qt::UserRole).toString()};
        for (int c = 0; c < list->columnCount(); ++c) cells << list->topLevelItem(i)->text(c);
        items << cells.join('|');
    }
    EXPECT_EQ(items, (QStringList{"#2|2|alfa| |2111|111| | | | | |Caixa", "#4|4|Gama| | | | | | | | | ",
                                  "#5|5|Zeta|2111| | |2211| |2111|2211| |Vendas"}));
    // No item can be renamed in place.
    QTreeWidgetItem* first = list->topLevelItem(0);
    list->editItem(first, 0);
    QCoreApplication::processEvents();
    EXPECT_FALSE(first->flags() & Qt::ItemIsEditable);
    EXPECT_EQ(first->text(0), "2");

    // Every heading and cell whole; the columns inside the list while the screen has room
    // for them, the window within the screen.
    QStyleOptionViewItem option;
    option.initFrom(list);
    for (int c = 0; c < list->columnCount(); ++c) {
        EXPECT_GE(list->columnWidth(c), list->header()->sectionSizeHint(c)) << "heading " << c;
        for (int r = 0; r < list->topLevelItemCount(); ++r)
            EXPECT_GE(list->columnWidth(c), list->itemDelegate()->sizeHint(option, list->model()->index(r, c)).width())
                << "cell " << r << "," << c;
    }
    const QRect screen = ui::AvailableArea(w);
    const int last = list->header()->sectionViewportPosition(list->columnCount() - 1) +
                     list->columnWidth(list->columnCount() - 1);
    if (w->width() < screen.width() - 10) EXPECT_LE(last, list->viewport()->width());
    EXPECT_LE(w->width(), screen.width());
}

class RepairTest : public WindowsTest {
protected:
    void SetUp() override {
        WindowsTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        seedPosting();
        exec("INSERT INTO tbClientes_Recibos (recibo_id, contacto_id, seguradora_id, recibo_no, apolice_no, premio_total, "
             "created_date, data_pag_ult) VALUES "
             "(12, 11, 21, 'R''1', 'AU-7', 95, '2024-05-01 10:00:00', '2024-05-20 00:00:00'), "
             "(13, 11, null, 'R2', 'AU-8', 10, '2024-05-02 10:00:00', null), "
             "(14, 22, 21, 'R3', 'AU-9', 10, '2024-05-03 10:00:00', null)");
        setCounter(30);
        FakeSearch::install();
        FakeSearch::calls().clear();
        FakeSearch::loginOk() = true;
        session::Session().SessionPassword = QStringLiteral("já baralhada");
        hooks::ShowAutomaticRepair(nullptr);
        ASSERT_EQ(windows("frmAutomaticRepair").size(), 1);
        w = static_cast<yearend::frmAutomaticRepair*>(windows("frmAutomaticRepair").first());
        tipo = child<QComboBox>(w, "FXTipo_ID");
        label = child<QLabel>(w, "Recibo_Label");
        valor = child<QLineEdit>(w, "FXValor");
        auxiliar = child<QLineEdit>(w, "FXValor_Auxiliar");
        data = child<QDateTimeEdit>(w, "FXData");
    }
    void pick(int type, int receipt) {
        tipo->setCurrentIndex(tipo->findData(type));
        FakeSearch::answer() = receipt;
        w->Command2_Click();
    }
    yearend::frmAutomaticRepair* w = nullptr;
    QComboBox* tipo = nullptr;
    QLabel* label = nullptr;
    QLineEdit* valor = nullptr;
    QLineEdit* auxiliar = nullptr;
    QDateTimeEdit* data = nullptr;
};

TEST_P(RepairTest, PickAReceiptAndPostItsMovementsAgain) {
    EXPECT_EQ(w->windowTitle(), "Reparação de Revuzavovev Automáticos");
    EXPECT_EQ(tipo->currentIndex(), -1);
    EXPECT_EQ(tipo->count(), 13);  // the named types with a journal
    EXPECT_EQ(data->date(), db().serverDate().date());
    EXPECT_EQ(data->calendarWidget()->locale().monthName(7), QStringLiteral("julho"));  // Portuguese calendar
    // No type: nothing is asked of the search list.
    w->Command2_Click();
    EXPECT_EQ(ui::script::shown().size(), 1);
    EXPECT_EQ(ui::script::shown()[0].text, "Selecione primeiro o tipo de lançamento.");
    EXPECT_EQ(ui::script::shown()[0].buttons, 0);
    EXPECT_TRUE(FakeSearch::calls().isEmpty());

    pick(1, 12);
    // The password goes on as the session holds it: already scrambled.
    EXPECT_EQ(FakeSearch::calls(), (QStringList{"Login(ana,já baralhada)", "Pesquisar(ZELMORA_PREMIOS,false,null,0,0,0)"}));
    EXPECT_EQ(w->Recibo_ID, 12);
    EXPECT_EQ(label->text(), "Recibo_ID = 12");
    EXPECT_EQ(valor->text(), "€ 95,00");
    EXPECT_EQ(data->date(), QDate(2024, 5, 1));
    // A pick given up leaves everything as it was; type 7 dates from the last payment.
    pick(1, 0);
    EXPECT_EQ(w->Recibo_ID, 12);
    pick(7, 12);
    EXPECT_EQ(data->date(), QDate(2024, 5, 20));
    tipo->setCurrentIndex(tipo->findData(1));

    ui::script::clear();
    w->Command1_Click();
    EXPECT_EQ(boxTexts().size(), 1);
    EXPECT_TRUE(boxTexts().first().endsWith("|Lançamento processado com sucesso.|64"));
    EXPECT_EQ(label->text(), "Último Recibo_ID processado = 12");
    EXPECT_EQ(w->Recibo_ID, 0);
    EXPECT_EQ(rows("SELECT obs, valor, finalizado, sistema, data FROM tbZUR_Vazideviriv"),
              QStringList{"Emissão de Recibo : Recibo nº R'1, Apólice nº AU-7|95|1|1|2024-05-20 00:00:00"});
    EXPECT_EQ(rows("SELECT reg_no, conta || sub_conta, debito, credito, related_id FROM tbZUR_Vazideviriv_Details "
                   "ORDER BY reg_no"),
              (QStringList{"30|21110000123|95|0|12", "31|22110000007|0|95|12"}));

    // The id was dropped: a second press asks for a receipt.
    ui::script::clear();
    w->Command1_Click();
    EXPECT_TRUE(boxTexts().first().endsWith("|Selecione primeiro o Recibo.|64"));
    EXPECT_EQ(label->text(), "Último Recibo_ID processado = 0");
    // A type without a plan drops the receipt.
    pick(50, 12);
    ui::script::clear();
    w->Command1_Click();
    EXPECT_TRUE(boxTexts().first().endsWith("|Não existem programação para este tipo de movimento.|64"));
    EXPECT_EQ(w->Recibo_ID, 0);
    EXPECT_EQ(count("tbContactos_ContasCorrentes"), 2);
    EXPECT_TRUE(reportlog::reports().isEmpty()) << reportlog::reports().join("\n").toStdString();
}

// The amounts: what is typed is read as in every number field, and an amount too large to
// keep to the cent is refused as its field is left, keeping the amount shown.
TEST_P(RepairTest, AnAmountTooLargeIsRefusedAsItsFieldIsLeft) {
    pick(1, 12);
    w->activateWindow();
    QApplication::setActiveWindow(w);
    valor->setFocus();
    ASSERT_EQ(valor->text(), "95");
    valor->setText("1000000000000");
    ui::script::clear();
    auxiliar->setFocus();
    QCoreApplication::processEvents();
    EXPECT_EQ(boxTexts(), QStringList{"Reparação de Revuzavovev Automáticos|O valor indicado é demasiado grande.|64"});
    EXPECT_EQ(sm::Tag(valor), "95");
    EXPECT_EQ(QApplication::focusWidget(), valor);
    // A number with digit grouping is refused the same way, the field keeping its amount.
    ui::script::clear();
    valor->setText("€ 1.000,50");
    auxiliar->setFocus();
    QCoreApplication::processEvents();
    EXPECT_EQ(boxTexts(), QStringList{"Reparação de Revuzavovev Automáticos|O valor indicado tem separadores de milhares. "
                                      "Indique-o sem eles, por exemplo 1234,50.|64"});
    EXPECT_EQ(sm::Tag(valor), "95");
    EXPECT_EQ(QApplication::focusWidget(), valor);
    ui::script::clear();
}

TEST_P(RepairTest, ARunThatCouldNotFinishRecordsNothing) {
    const struct {
        const char* name;
        int type;
        int receipt;
        std::function<void()> prepare;
    } cases[] = {
        {"118 without the auxiliary amount", 118, 12, [] {}},
        {"an insurer that is Null", 1, 13, [] {}},
        {"7 without a firm", 7, 12, [] { exec("DELETE FROM tbEmpresas"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        reportlog::clear();
        c.prepare();
        pick(c.type, c.receipt);
        ui::script::clear();
        w->Command1_Click();
        EXPECT_TRUE(ui::script::shown().isEmpty());
        EXPECT_EQ(count("tbContactos_ContasCorrentes"), 0);
        EXPECT_EQ(reportlog::reports().size(), 1);
        EXPECT_TRUE(reportlog::reports().value(0).startsWith("Brevo Software|Menu|frmAutomaticRepair|Command1_Click|"));
        EXPECT_EQ(w->Recibo_ID, c.receipt);
    }
    // Inside a closed period nothing is recorded either.
    exec("INSERT INTO tbFechos (data, anulado) VALUES ('2024-12-31 00:00:00', null)");
    pick(1, 12);
    ui::script::clear();
    w->Command1_Click();
    EXPECT_EQ(ui::script::shown().value(0).title, "Sistema de Segurança");
    EXPECT_EQ(count("tbContactos_ContasCorrentes"), 0);
    EXPECT_EQ(w->Recibo_ID, 12);
}

TEST_P(RepairTest, APostingErrorKeepsTheReceiptForAnotherTry) {
    pick(1, 14);  // the "client" is an insurer
    ui::script::clear();
    w->Command1_Click();
    ASSERT_EQ(ui::script::shown().size(), 1);
    EXPECT_TRUE(ui::script::shown()[0].text.startsWith("ERRO 002"));
    EXPECT_EQ(w->Recibo_ID, 14);
    EXPECT_EQ(label->text(), "Recibo_ID = 14");
    EXPECT_FALSE(yearend::CurrentTransaction().collecting);
    EXPECT_EQ(count("tbContactos_ContasCorrentes"), 2);
    EXPECT_EQ(count("tbZUR_Vazideviriv"), 0);
}

INSTANTIATE_ENGINES(WindowsTest);
INSTANTIATE_ENGINES(RepairTest);

}  // namespace
