// A new communication typed and saved through "Pelvin.General" (built into this program,
// tests/suite/CMakeLists.txt): the row and its id come back to the caller; a save whose
// link to the server is lost tells the user what became of it in one box, and the window
// shows what is stored.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

#include "Shared_Modules/modEncriptSerial.h"
#include "Shared_Modules/modRegistry.h"
#include "Shared_Modules/modSession.h"
#include "platform/ado/LinkHook.h"
#include "platform/paths/Paths.h"
#include "platform/ui/Boxes.h"
#include "suite/PelvinGeneral.h"
#include "tests/Shared_Modules/data/ReportLog.h"
#include "tests/support/LostLinks.h"
#include "tests/support/ReadCut.h"
#include "tests/support/RecordingCaller.h"
#include "tests/support/TestDatabase.h"

namespace {

using lostlinks::How;

const QString kShared = QStringLiteral("HKEY_LOCAL_MACHINE\\SOFTWARE\\Quendra\\Shared\\ucPelvin");

QStringList boxes() {
    QStringList out;
    for (const auto& s : ui::script::shown()) out << s.title + "|" + s.text + "|" + QString::number(s.buttons);
    return out;
}

class CommunicationSaveTest : public testdb::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        db = &testdb::shared(GetParam());
        other.open(db->program);
        other.execute("DELETE FROM tbContactos_Comunicacoes");
        // The settings as the main program leaves them: Shared\ucPelvin names the branch.
        QFile::remove(paths::commonDataFolder() + QStringLiteral("/Tovel Software/RegShadow.db"));
        ASSERT_TRUE(sm::DefinirValorString(kShared, "DataServer", "ZUR"));
        const QString key = sm::SettingsKey(QStringLiteral("ZUR"));
        ASSERT_TRUE(sm::DefinirValorString(key, "dtDataSource", db->program.dataSource));
        ASSERT_TRUE(sm::DefinirValorString(key, "dtInitialCatalog", db->program.initialCatalog));
        ASSERT_TRUE(sm::DefinirValorString(key, "dtSecurityInfo", "False"));
        ASSERT_TRUE(sm::DefinirValorString(key, "dtUser", db->program.user));
        ASSERT_TRUE(sm::DefinirValorString(key, "dtPassword", sm::EncriptSerial(db->program.password)));
        pelvin.Login(QStringLiteral("ana"));
        ui::script::clear();
        reportlog::clear();
    }
    void TearDown() override {
        ado::SetLinkHook({});
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == "frmComunicacao") w->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ui::script::clear();
    }

    // A new communication's window, its subject typed.
    QWidget* typeNew(const QString& subject) {
        pelvin.NovoRegisto(QVariant(), QVariant(), 7, &caller);
        QWidget* w = pelvin.window();
        if (w) w->findChild<QLineEdit*>("FXAssunto")->setText(subject);
        return w;
    }
    void save(QWidget* w) {
        w->findChild<QPushButton*>("cmdGravar")->click();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // The rows stored, as another workstation reads them: "id|subject".
    QStringList stored() {
        QStringList out;
        ado::Recordset rs = other.openRecordset(
            "SELECT comunicacao_id, assunto, contacto_id, recebido_por FROM tbContactos_Comunicacoes ORDER BY 1");
        for (; !rs.eof(); rs.moveNext())
            out << rs.value(0).toString() + "|" + rs.value(1).toString() + "|" + rs.value(2).toString() + "|" +
                       rs.value(3).toString();
        return out;
    }

    const testdb::TestDatabase* db = nullptr;
    ado::Connection other;
    suite::PelvinGeneral pelvin;
    testsupport::RecordingCaller caller;
};

TEST_P(CommunicationSaveTest, ASavedCommunicationComesBackToTheCallerWithItsId) {
    QPointer<QWidget> w = typeNew("Ligar ao cliente");
    ASSERT_TRUE(w);
    save(w);
    EXPECT_TRUE(w.isNull());
    const QStringList rows = stored();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_TRUE(rows[0].endsWith("|Ligar ao cliente|7|ana"));
    EXPECT_EQ(caller.calls, QStringList{"RemoteKey(" + rows[0].section('|', 0, 0) + ",0)"});
    EXPECT_TRUE(ui::script::shown().isEmpty());
    EXPECT_TRUE(reportlog::reports().isEmpty()) << reportlog::reports().join("\n").toStdString();
}

// The insert, sent alone with its own COMMIT: lost before it leaves, nothing is stored and
// the window keeps what was typed for another save; lost once the server committed it, it
// is stored and the window closes as after a save (its id unknown, the caller lists the
// issues again); lost and the server not to be asked, the window stays.
TEST_P(CommunicationSaveTest, ASaveWhoseLinkIsLostSaysWhatBecameOfIt) {
    if (GetParam() != testdb::Engine::Server) GTEST_SKIP() << "only the server's links are lost";
    const QString title = "Assunto Pendente|";
    const struct {
        const char* name;
        How how;
        bool questionLost;
        QString box;
        bool stored;
    } cases[] = {
        {"before it leaves", How::DropBeforeSending, false,
         "O assunto pendente não foi gravado: a ligação à base de dados perdeu-se. Pode fazê-lo de novo.|16", false},
        {"once it was committed", How::DropAfterDone, false,
         "O assunto pendente foi gravado, embora a ligação à base de dados se tenha perdido enquanto era gravado.|64",
         true},
        {"once it was committed, the server not to be asked", How::DropAfterDone, true,
         "Não se sabe se o assunto pendente foi gravado: a ligação à base de dados perdeu-se enquanto era gravado. "
         "Antes de o fazer de novo, procure o assunto nos Assuntos Pendentes.|16",
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        other.execute("DELETE FROM tbContactos_Comunicacoes");
        caller.calls.clear();
        ui::script::clear();
        reportlog::clear();
        QPointer<QWidget> w = typeNew("Renovação da apólice");
        ASSERT_TRUE(w);
        bool lost = false, asked = false;
        const ado::LinkStep at = c.how == How::DropBeforeSending ? ado::LinkStep::Sending : ado::LinkStep::Sent;
        ado::SetLinkHook([&](const ado::LinkEvent& e) {
            if (!lost && e.step == at && e.statement.contains("INSERT INTO tbContactos_Comunicacoes")) {
                lost = true;
                return ado::LinkAction::Drop;
            }
            if (c.questionLost && e.step == ado::LinkStep::Sending && e.statement.contains("pg_xact_status")) {
                asked = true;
                return ado::LinkAction::Drop;
            }
            return ado::LinkAction::Keep;
        });
        save(w);
        ado::SetLinkHook({});
        ASSERT_TRUE(lost);
        EXPECT_EQ(asked, c.questionLost);
        EXPECT_EQ(boxes(), QStringList{title + c.box});
        const QStringList reports = reportlog::reports();
        ASSERT_EQ(reports.size(), 1) << reports.join("\n").toStdString();
        EXPECT_TRUE(reports[0].startsWith("Brevo Software|Pelvin|frmComunicacao|Gravar|")) << reports[0].toStdString();
        const QStringList rows = stored();
        EXPECT_EQ(rows.size(), c.stored ? 1 : 0);
        // The window as the database holds it: closed once the server says the issue is
        // stored, open with what was typed otherwise.
        const bool written = c.stored && !c.questionLost;
        EXPECT_EQ(w.isNull(), written);
        EXPECT_EQ(caller.calls, written ? QStringList{"RemoteKey(0,0)"} : QStringList());
        if (!w) continue;
        EXPECT_EQ(w->findChild<QLineEdit*>("FXAssunto")->text(), "Renovação da apólice");
        if (c.stored) continue;
        // Saved again on the link opened again: stored once.
        ui::script::clear();
        save(w);
        EXPECT_TRUE(w.isNull());
        EXPECT_TRUE(ui::script::shown().isEmpty());
        ASSERT_EQ(stored().size(), 1);
        EXPECT_EQ(caller.calls, QStringList{"RemoteKey(" + stored()[0].section('|', 0, 0) + ",0)"});
    }
}

// A new communication whose defaults (the server's time, the user's codes) cannot be read
// for a lost link: one box, no other statement sent, and no window offering this
// machine's clock and no codes in their place; asked again, it opens.
TEST_P(CommunicationSaveTest, ANewOneWhoseDefaultsAreCutIsNotOpened) {
    if (GetParam() != testdb::Engine::Server) GTEST_SKIP() << "only the server's links are lost";
    for (const char* statement : {"GETDATE", "FROM tbUsers WHERE descrit"}) {
        SCOPED_TRACE(statement);
        ui::script::clear();
        reportlog::clear();
        caller.calls.clear();
        {
            lostlinks::ReadCut cut(lostlinks::holding(QLatin1String(statement)));
            pelvin.NovoRegisto(QVariant(), QVariant(), 7, &caller);
            EXPECT_TRUE(cut.happened());
            EXPECT_EQ(cut.sentAfter(), 0);
        }
        EXPECT_EQ(boxes(), QStringList{"Novo Assunto Pendente|O novo assunto pendente não foi aberto: a ligação à base "
                                       "de dados perdeu-se. Nada foi alterado. Pode pedi-lo de novo.|16"});
        EXPECT_EQ(reportlog::reports().size(), 1) << reportlog::reports().join("\n").toStdString();
        EXPECT_EQ(pelvin.window(), nullptr);
        for (QWidget* w : QApplication::topLevelWidgets()) EXPECT_NE(w->objectName(), "frmComunicacao");
        EXPECT_TRUE(caller.calls.isEmpty());

        QCoreApplication::processEvents();  // the action is over
        ui::script::clear();
        QPointer<QWidget> w = typeNew("Outra");
        ASSERT_TRUE(w);
        EXPECT_TRUE(ui::script::shown().isEmpty());
        w->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

INSTANTIATE_ENGINES(CommunicationSaveTest);

}  // namespace
