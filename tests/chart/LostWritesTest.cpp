// The chart's writes whose link to the database server is lost: one box says what became
// of each, the browser and the editor show what is stored (the editor keeps what was not
// written, for another save), and the same action then works once.
#include <QDeadlineTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QThread>

#include "platform/error/Error.h"
#include "tests/chart/ChartFixture.h"
#include "tests/support/LinkRelay.h"
#include "tests/support/LostLinks.h"

using chart::frmItem;
using chart::frmMain;
using lostlinks::How;
using lostlinks::LoseLink;

namespace {
using namespace chartfix;

const QString kTitle = QStringLiteral("Descrição de Conta|");
const QString kAccountNotWritten =
    kTitle + QStringLiteral("A conta não foi gravada: a ligação à base de dados perdeu-se. Pode fazê-lo de novo.");
const QString kAccountWritten =
    kTitle +
    QStringLiteral("A conta foi gravada, embora a ligação à base de dados se tenha perdido enquanto era gravada.");
const QString kAccountUnknown =
    kTitle + QStringLiteral("Não se sabe se a conta foi gravada: a ligação à base de dados perdeu-se enquanto era "
                            "gravada. Antes de o fazer de novo, procure a conta no plano de contas.");
const QString kRemovalNotWritten =
    kTitle +
    QStringLiteral("A remoção da conta não foi gravada: a ligação à base de dados perdeu-se. Pode fazê-lo de novo.");
const QString kRemovalWritten =
    kTitle + QStringLiteral("A remoção da conta foi gravada, embora a ligação à base de dados se tenha perdido "
                            "enquanto era gravada.");
const QString kQuestion = QStringLiteral("Remover Conta|Deseja mesmo remover a conta '211 - Clientes c/c'?");

enum class Action { New, Change, Remove };

class LostWrites : public ChartTest {
protected:
    void SetUp() override {
        ChartTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        other.open(testdb::shared(GetParam()).program);
    }
    void TearDown() override {
        ado::SetLinkHook({});
        ChartTest::TearDown();
    }

    // The chart every case starts from, and the browser on it with `code` selected.
    frmMain* start(const QString& code) {
        db().execute("DELETE FROM tbZUR_Contas");
        account("2", "Terceiros");
        account("21", "Clientes");
        account("211", "Clientes c/c");
        frmMain* w = openBrowser();
        w->TreeView1->setNodeSelected(node(w, code), true);
        ui::script::clear();
        reportlog::clear();
        return w;
    }

    // The action as the user takes it from the browser's popup; the editor it made.
    frmItem* act(frmMain* w, Action action) {
        switch (action) {
        case Action::New:
            w->TreeView1->setNodeSelected(node(w, "21"), true);
            w->mnNovo_Click();
            w->ItemWindow()->FXDescrit->setText("Clientes novos");
            w->ItemWindow()->DoGravar();
            break;
        case Action::Change:
            w->TreeView1->setNodeSelected(node(w, "211"), true);
            w->mnAbrir_Click();
            w->ItemWindow()->FXDescrit->setText("Clientes conta corrente");
            w->ItemWindow()->DoGravar();
            break;
        case Action::Remove:
            w->TreeView1->setNodeSelected(node(w, "211"), true);
            ui::script::answer(ui::Yes);
            w->mnRemover_Click();
            break;
        }
        return w->ItemWindow();
    }

    // The accounts as stored, read on a connection of their own: "#code|code - description".
    QStringList storedTree() {
        QStringList out;
        ado::Recordset rs = other.openRecordset("SELECT codigo, descrit FROM tbZUR_Contas ORDER BY codigo");
        for (; !rs.eof(); rs.moveNext())
            out << "#" + rs.value(0).toString() + "|" + rs.value(0).toString() + " - " + rs.value(1).toString();
        return out;
    }
    static QStringList shownTree(frmMain* w) {
        QStringList out;
        for (int i = 1; i <= w->TreeView1->count(); ++i) {
            QTreeWidgetItem* n = w->TreeView1->nodeAt(i);
            out << sm::KeyedTree::key(n) + "|" + n->text(0);
        }
        return out;
    }
    QString storedDescrit(const QString& code) {
        ado::Recordset rs = other.openRecordset("SELECT descrit FROM tbZUR_Contas WHERE codigo = " + lit(code));
        return rs.eof() ? QStringLiteral("(gone)") : rs.value(0).toString();
    }
    int storedCount(const QString& code) {
        return other.openRecordset("SELECT COUNT(*) FROM tbZUR_Contas WHERE codigo = " + lit(code)).value(0).toInt();
    }
    // The browser shows what is stored: every account's node and text, and the pane's
    // account as it is.
    void expectBrowserShowsStore(frmMain* w) {
        EXPECT_EQ(shownTree(w), storedTree());
        if (!w->FXCodigo->text().isEmpty()) EXPECT_EQ(w->FXDescrit->text(), storedDescrit(w->FXCodigo->text()));
    }
    static bool closed(const QPointer<frmItem>& e) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return e.isNull() || !e->isVisible();
    }

    ado::Connection other;
};

// Each write lost before it leaves (nothing written) or once the server has done it
// (written, found so on the link opened again); the write path's own read lost too.
TEST_P(LostWrites, OneBoxTheStoredStateShownAndTheSameActionThenWorksOnce) {
    struct Case {
        const char* name;
        Action action;
        How how;
        const char* statement;
        QString box;
        bool written;
        QString procedure;
    };
    const Case cases[] = {
        {"a new account, lost before it leaves", Action::New, How::DropBeforeSending, "INSERT INTO tbZUR_Contas",
         kAccountNotWritten, false, "DoGravar"},
        {"a new account, lost once written", Action::New, How::DropAfterDone, "INSERT INTO tbZUR_Contas",
         kAccountWritten, true, "DoGravar"},
        {"a new account, its code's check lost", Action::New, How::DropBeforeSending, "upper(codigo)",
         kAccountNotWritten, false, "DoGravar"},
        {"a changed account, lost before it leaves", Action::Change, How::DropBeforeSending, "UPDATE tbZUR_Contas",
         kAccountNotWritten, false, "DoGravar"},
        {"a changed account, lost once written", Action::Change, How::DropAfterDone, "UPDATE tbZUR_Contas",
         kAccountWritten, true, "DoGravar"},
        {"a removal, lost before it leaves", Action::Remove, How::DropBeforeSending, "DELETE FROM tbZUR_Contas",
         kRemovalNotWritten, false, "DoRemove"},
        {"a removal, lost once done", Action::Remove, How::DropAfterDone, "DELETE FROM tbZUR_Contas", kRemovalWritten,
         true, "DoRemove"},
        {"a removal, its dependants' test lost", Action::Remove, How::DropBeforeSending, "tbZUR_VuvUdedez WHERE",
         kRemovalNotWritten, false, "DoRemove"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        frmMain* w = start(c.action == Action::New ? "21" : "211");
        const QStringList before = storedTree();
        QPointer<frmItem> e;
        {
            LoseLink lose(c.how, lostlinks::holding(c.statement));
            e = act(w, c.action);
            EXPECT_TRUE(lose.happened());
        }
        const QStringList asked = c.action == Action::Remove ? QStringList{kQuestion} : QStringList{};
        EXPECT_EQ(boxes(), asked + QStringList{c.box});
        const QStringList reports = reportlog::reports();
        ASSERT_EQ(reports.size(), 1) << reports.join('\n').toStdString();
        EXPECT_TRUE(reports[0].startsWith("Brevo Software|Varnel|frmItem|" + c.procedure + "|")) << reports[0].toStdString();
        EXPECT_TRUE(reports[0].endsWith(c.written ? " (gravado)" : " (não gravado)")) << reports[0].toStdString();
        expectBrowserShowsStore(w);
        EXPECT_EQ(w->cursor().shape(), Qt::ArrowCursor);
        if (c.written) {
            EXPECT_NE(storedTree(), before);
            // As after the save: the editor closed, the account selected in the tree.
            EXPECT_TRUE(closed(e));
            if (c.action == Action::New) {
                // The pane shows the account by the identity the editor found for it.
                EXPECT_EQ(storedCount("212"), 1);
                EXPECT_EQ(w->TreeView1->selectedNode(), node(w, "212"));
                EXPECT_EQ(w->FXCodigo->text(), "212");
            }
            if (c.action == Action::Change) EXPECT_EQ(w->FXDescrit->text(), "Clientes conta corrente");
            if (c.action == Action::Remove) EXPECT_EQ(node(w, "211"), nullptr);
            continue;
        }
        EXPECT_EQ(storedTree(), before);
        if (c.action != Action::Remove) {
            // The editor keeps what the user typed, and its save.
            ASSERT_FALSE(closed(e));
            EXPECT_EQ(e->FXDescrit->text(), c.action == Action::New ? "Clientes novos" : "Clientes conta corrente");
            EXPECT_TRUE(e->Command1->isEnabled());
        }

        // Once more, on the link opened again: done once, with nothing else to say.
        ui::script::clear();
        reportlog::clear();
        if (c.action == Action::Remove) {
            act(w, Action::Remove);
            EXPECT_EQ(boxes(), QStringList{kQuestion});
            EXPECT_EQ(storedCount("211"), 0);
            EXPECT_EQ(node(w, "211"), nullptr);
        } else {
            const QString typed = e->FXDescrit->text();
            e->DoGravar();
            EXPECT_TRUE(boxes().isEmpty()) << boxes().join('\n').toStdString();
            EXPECT_TRUE(closed(e));
            const QString code = c.action == Action::New ? "212" : "211";
            EXPECT_EQ(storedCount(code), 1);
            EXPECT_EQ(storedDescrit(code), typed);
            EXPECT_EQ(w->FXCodigo->text(), code);
        }
        EXPECT_TRUE(reportlog::reports().isEmpty()) << reportlog::reports().join('\n').toStdString();
        expectBrowserShowsStore(w);
    }
}

// A change whose answer is lost while the server cannot be reached: nobody can tell
// whether it was written, so the box says so, the browser keeps what it showed and the
// editor its change; once the server answers again the same save writes it.
TEST_P(LostWrites, AChangeOfUnknownFateKeepsTheWindowsUntilTheServerAnswers) {
    lostlinks::LinkRelay relay;
    const ado::ConnectionValues through = lostlinks::through(testdb::shared(GetParam()).program, relay);
    db().close();
    db().open(through);
    frmMain* w = start("211");
    const QStringList tree = shownTree(w);
    const QString pane = w->FXDescrit->text();
    QPointer<frmItem> e;
    {
        // The server does the change; its answer and the network are lost together.
        LoseLink lose(How::DropAfterDone, [&](const ado::LinkEvent& ev) {
            if (!ev.statement.contains("UPDATE tbZUR_Contas")) return false;
            relay.setPassing(false);
            return true;
        });
        e = act(w, Action::Change);
        EXPECT_TRUE(lose.happened());
    }
    EXPECT_EQ(boxes(), QStringList{kAccountUnknown});
    EXPECT_EQ(storedDescrit("211"), "Clientes conta corrente");
    EXPECT_EQ(shownTree(w), tree);
    EXPECT_EQ(w->FXDescrit->text(), pane);
    ASSERT_FALSE(closed(e));
    EXPECT_EQ(e->FXDescrit->text(), "Clientes conta corrente");

    relay.setPassing(true);
    // The program waits a moment before it tries a server that did not answer again.
    for (QDeadlineTimer deadline(30000); !deadline.hasExpired(); QThread::msleep(100)) {
        try {
            db().openRecordset("SELECT 1");
            break;
        } catch (const err::Error&) {
        }
    }
    ui::script::clear();
    e->DoGravar();
    EXPECT_TRUE(boxes().isEmpty()) << boxes().join('\n').toStdString();
    EXPECT_TRUE(closed(e));
    EXPECT_EQ(storedCount("211"), 1);
    expectBrowserShowsStore(w);
    EXPECT_EQ(w->FXDescrit->text(), "Clientes conta corrente");
}

INSTANTIATE_TEST_SUITE_P(Server, LostWrites, ::testing::Values(testdb::Engine::Server), testdb::engineName);

}  // namespace
