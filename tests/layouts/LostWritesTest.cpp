// The line editor's writes whose link to the database server is lost: one box says what
// became of each, the trees and the editor show what is stored (the editor keeps what was
// not written, for another save), and the same action then works once.
#include <QLineEdit>
#include <QPushButton>

#include "tests/layouts/LayoutFixture.h"
#include "tests/support/LostLinks.h"

namespace layoutfix {
namespace {

using lostlinks::How;
using lostlinks::LoseLink;

// Each expected box is a full "title|text" entry, as boxes() joins them, so the editor's window
// title and the separator start every one.
const QString kTitle = QStringLiteral("Descrição de Conta|");
const QString kNotWritten =
    kTitle + QStringLiteral("A conta não foi gravada: a ligação à base de dados perdeu-se. Pode fazê-lo de novo.");
// A case expects kWritten or kNotWritten by whether the link dropped after the server did the
// statement or before it left; the removal pair below follows the same split.
const QString kWritten =
    kTitle +
    QStringLiteral("A conta foi gravada, embora a ligação à base de dados se tenha perdido enquanto era gravada.");
const QString kRemovalNotWritten =
    kTitle +
    QStringLiteral("A remoção da conta não foi gravada: a ligação à base de dados perdeu-se. Pode fazê-lo de novo.");
const QString kRemovalWritten =
    kTitle + QStringLiteral("A remoção da conta foi gravada, embora a ligação à base de dados se tenha perdido "
                            "enquanto era gravada.");

enum class Action { New, Change, Remove };

// The module's connection is the one the cases cut, so the stored state is read on a second
// connection, `other`, whose reads do not depend on it.
class LostWritesTest : public LayoutTest {
protected:
    void SetUp() override {
        LayoutTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        // Opened only once the base setup has passed, on the same program database as the module
        // connection.
        other.open(db->program);
    }
    void TearDown() override {
        // Resets the link hook to empty before the base teardown closes the module connection.
        ado::SetLinkHook({});
        LayoutTest::TearDown();
    }

    // The lines every case starts from, and the window on them.
    frmMain* start() {
        // Each case starts from the same three lines: an earlier case may have added a line or
        // removed the target, and recreating them refreshes parent and target with their new
        // ref_ids.
        exec("DELETE FROM tbZUR_Balanco_Lumet");
        parent = line(code1("1"), "Disponibilidades", expected().type1);
        // The target is assignable (atribuicao 1); the parent keeps the default 0, so a new line
        // may be made under it.
        target = line(code1("101"), "Caixa", expected().type1, 1);
        line(code2("1"), "Capital", expected().type2);
        frmMain* w = openWindow();
        // Cleared after the window has filled, so only the action's boxes and reports are counted.
        ui::script::clear();
        reportlog::clear();
        return w;
    }

    // The action as the window's commands take it; the editor it made.
    QPointer<frmItem> act(frmMain* w, Action action) {
        // A QPointer, so the caller can tell an editor that deleted itself (null) from one still
        // alive.
        QPointer<frmItem> f;
        switch (action) {
        // A new line under code1("1"), whose only child ends in "01", so the proposed sub-code is
        // "02" and the saved code is code1("102").
        case Action::New:
            f = newItem(w, parent, expected().type1);
            f->FXDescrit->setText(QStringLiteral("Depósitos à ordem"));
            f->Command1_Click();
            break;
        case Action::Change:
            f = openItem(w, target);
            f->FXDescrit->setText(QStringLiteral("Caixa e bancos"));
            f->Command1_Click();
            break;
        case Action::Remove:
            // The confirmation is answered Yes in advance, so DoRemove goes on to its statements;
            // no editor is shown.
            ui::script::answer(ui::Yes);
            f = new frmItem;
            f->MainForm = w;
            f->DoRemove(target);
            break;
        }
        // Runs deleteLater, so an editor that closed itself is gone and f reads null.
        settle();
        return f;
    }

    // The lines of both types as stored, read on a connection of their own, and as the
    // window's two trees show them: "#code|code - description".
    QStringList stored() {
        QStringList out;
        ado::Recordset rs = other.openRecordset(
            QStringLiteral("SELECT codigo, descrit FROM tbZUR_Balanco_Lumet WHERE tipo_id IN (%1, %2) ORDER BY tipo_id, "
                           "codigo")
                .arg(expected().type1)
                .arg(expected().type2));
        for (; !rs.eof(); rs.moveNext())
            out << "#" + rs.value(0).toString() + "|" + rs.value(0).toString() + " - " + rs.value(1).toString();
        return out;
    }
    // Nodes are walked by 1-based position, 1 to count(), tree 1 before tree 2.
    static QStringList shown(frmMain* w) {
        QStringList out;
        for (int tree = 1; tree <= 2; ++tree)
            for (int i = 1; i <= w->Tree(tree)->count(); ++i) {
                QTreeWidgetItem* n = w->Tree(tree)->nodeAt(i);
                out << sm::KeyedTree::key(n) + "|" + n->text(0);
            }
        return out;
    }
    // The recordset is read without an eof test; a COUNT(*) query gives one row even when no line
    // matches.
    int storedCount(const QString& code) {
        return other.openRecordset(QStringLiteral("SELECT COUNT(*) FROM tbZUR_Balanco_Lumet WHERE codigo = '%1'").arg(code))
            .value(0)
            .toInt();
    }
    // Settles first so an editor closed by deleteLater is destroyed; a hidden editor that still
    // exists also counts as closed.
    static bool closed(const QPointer<frmItem>& f) {
        settle();
        return f.isNull() || !f->isVisible();
    }

    ado::Connection other;
    int parent = 0;
    int target = 0;
};

// Each write lost before it leaves (nothing written) or once the server has done it
// (written, found so on the link opened again); a read of the removal lost too.
TEST_P(LostWritesTest, OneBoxTheStoredStateShownAndTheSameActionThenWorksOnce) {
    // statement is text of the SQL the link is lost on, written whether the server did it,
    // procedure the name the report must carry.
    struct Case {
        const char* name;
        Action action;
        How how;
        const char* statement;
        QString box;
        bool written;
        QString procedure;
    };
    // The last case cuts the count of accounts that DoRemove reads before deleting, so nothing is
    // removed and the box is the same as for a removal lost before it leaves.
    const Case cases[] = {
        {"a new line, lost before it leaves", Action::New, How::DropBeforeSending, "INSERT INTO tbZUR_Balanco_Lumet",
         kNotWritten, false, "Command1_Click"},
        {"a new line, lost once written", Action::New, How::DropAfterDone, "INSERT INTO tbZUR_Balanco_Lumet",
         kWritten, true, "Command1_Click"},
        {"a changed line, lost before it leaves", Action::Change, How::DropBeforeSending,
         "UPDATE tbZUR_Balanco_Lumet", kNotWritten, false, "Command1_Click"},
        {"a changed line, lost once written", Action::Change, How::DropAfterDone, "UPDATE tbZUR_Balanco_Lumet",
         kWritten, true, "Command1_Click"},
        {"a removal, lost before it leaves", Action::Remove, How::DropBeforeSending, "DELETE FROM tbZUR_Balanco_Lumet",
         kRemovalNotWritten, false, "DoRemove"},
        {"a removal, lost once done", Action::Remove, How::DropAfterDone, "DELETE FROM tbZUR_Balanco_Lumet",
         kRemovalWritten, true, "DoRemove"},
        {"a removal, its dependants' test lost", Action::Remove, How::DropBeforeSending,
         "COUNT(*) as no FROM tbZUR_Contas", kRemovalNotWritten, false, "DoRemove"},
    };
    const QString added = code1("102");
    // typed[0] is what New types, typed[1] what Change types; the index is picked by action below.
    const QString typed[] = {QStringLiteral("Depósitos à ordem"), QStringLiteral("Caixa e bancos")};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        frmMain* w = start();
        // Taken after start(): a written case must differ from it, an unwritten one must equal it.
        const QStringList before = stored();
        QPointer<frmItem> f;
        {
            // The link is lost only while act() runs; leaving the scope lets the retry below run
            // on the link opened again.
            LoseLink lose(c.how, lostlinks::holding(c.statement));
            f = act(w, c.action);
            EXPECT_TRUE(lose.happened());
        }
        // A removal first shows its question, so that box comes before the outcome's box.
        const QStringList asked =
            c.action == Action::Remove ? QStringList{"Remover Conta|Deseja mesmo remover a conta '" + code1("101") +
                                                     " - Caixa'?"}
                                       : QStringList{};
        EXPECT_EQ(boxes(), asked + QStringList{c.box});
        const QStringList reports = reportlog::reports();
        // ASSERT, so reports[0] below is only read when exactly one report exists.
        ASSERT_EQ(reports.size(), 1) << reports.join('\n').toStdString();
        EXPECT_TRUE(reports[0].startsWith("Brevo Software|Varnel|frmItem|" + c.procedure + "|"))
            << reports[0].toStdString();
        EXPECT_TRUE(reports[0].endsWith(c.written ? " (gravado)" : " (não gravado)")) << reports[0].toStdString();
        // Whatever happened, the trees show exactly what the other connection finds stored.
        EXPECT_EQ(shown(w), stored());
        EXPECT_EQ(w->cursor().shape(), Qt::ArrowCursor);
        // A written case ends here; repeating the action is only tested when nothing was written.
        if (c.written) {
            EXPECT_NE(stored(), before);
            // As after the save: the editor closed, the saved line selected.
            EXPECT_TRUE(closed(f));
            if (c.action == Action::New) {
                EXPECT_EQ(storedCount(added), 1);
                EXPECT_EQ(w->TreeView1->selectedNode(), node(w, 1, added));
            }
            if (c.action == Action::Change) EXPECT_EQ(w->TreeView1->selectedNode(), node(w, 1, code1("101")));
            if (c.action == Action::Remove) EXPECT_EQ(node(w, 1, code1("101")), nullptr);
            continue;
        }
        EXPECT_EQ(stored(), before);
        // The removal has no shown editor to keep, so only New and Change check the editor's text
        // and its enabled save.
        if (c.action != Action::Remove) {
            // The editor keeps what the user typed, and its save.
            ASSERT_FALSE(closed(f));
            EXPECT_EQ(f->FXDescrit->text(), typed[c.action == Action::New ? 0 : 1]);
            EXPECT_TRUE(f->Command1->isEnabled());
        }

        // Once more, on the link opened again: done once, with nothing else to say.
        ui::script::clear();
        reportlog::clear();
        if (c.action == Action::Remove) {
            act(w, Action::Remove);
            // Only the question box: the removal goes through with nothing more to say.
            EXPECT_EQ(boxes().size(), 1);  // the question
            EXPECT_EQ(storedCount(code1("101")), 0);
            EXPECT_EQ(node(w, 1, code1("101")), nullptr);
        } else {
            // Saved again from the same editor, with the text typed before the loss, with no
            // retyping.
            f->Command1_Click();
            EXPECT_TRUE(boxes().isEmpty()) << boxes().join('\n').toStdString();
            EXPECT_TRUE(closed(f));
            EXPECT_EQ(storedCount(c.action == Action::New ? added : code1("101")), 1);
            EXPECT_TRUE(stored().contains(QStringLiteral("#%1|%1 - %2")
                                              .arg(c.action == Action::New ? added : code1("101"),
                                                   typed[c.action == Action::New ? 0 : 1])));
        }
        // Neither the retry nor its settle files a report.
        EXPECT_TRUE(reportlog::reports().isEmpty()) << reportlog::reports().join('\n').toStdString();
        EXPECT_EQ(shown(w), stored());
    }
}

INSTANTIATE_TEST_SUITE_P(Server, LostWritesTest, ::testing::Values(testdb::Engine::Server), testdb::engineName);

}  // namespace
}  // namespace layoutfix
