// The line editor and its pickers on the server when a read the user asked for is cut by
// a lost link: one box per click, no other statement sent in that click (no second link
// opened, so no second wait), and nothing shown as read that was not: no window opened
// on an empty chart, list or line, no field holding another account's values.
#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <functional>

#include "Shared_Modules/modSession.h"
#include "journal/lines/frmCodigosLancamento.h"
#include "journal/lines/frmFindConta.h"
#include "tests/journal/lines/LinesFixture.h"
#include "platform/ui/Boxes.h"
#include "tests/support/LinkLoss.h"
#include "tests/support/LinkRelay.h"
#include "tests/support/ReadCut.h"

namespace linestest {
namespace {

using journal::frmMainDetails;

const QString kNotRead = QStringLiteral(": a ligação à base de dados perdeu-se. Nada foi alterado.");

template <class W>
int shownWindows() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    int n = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<W*>(w) && w->isVisible()) ++n;
    return n;
}

class LinesLostReadsTest : public LinesTest {};

void clickInto(QWidget* field) { QTest::mouseClick(field, Qt::LeftButton, {}, QPoint(4, field->height() / 2)); }

// Clicks typed ahead of a Return in an amount: they wait until the save that Return starts
// lets pending events run, armed as OK takes the focus from the amount.
class ClicksWaiting : public QObject {
public:
    ClicksWaiting(frmMainDetails* editor, QList<QWidget*> fields) : editor_(editor), fields_(std::move(fields)) {
        editor_->Command1->installEventFilter(this);
    }
    ~ClicksWaiting() override {
        if (editor_) editor_->Command1->removeEventFilter(this);
    }
    bool armed = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (!armed && watched == static_cast<QObject*>(editor_->Command1) && event->type() == QEvent::FocusIn) {
            armed = true;
            QTimer::singleShot(0, editor_, [fields = fields_] {
                for (QWidget* field : fields) clickInto(field);
            });
        }
        return false;
    }

private:
    QPointer<frmMainDetails> editor_;
    QList<QWidget*> fields_;
};

TEST_P(LinesLostReadsTest, AReadCutInAClickIsToldOnceAndNothingUnreadIsShown) {
    const QString line = QStringLiteral("Lançamento do Diário|A leitura não foi feita") + kNotRead +
                         QStringLiteral(" Pode pedi-la de novo.");
    const struct Case {
        const char* name;
        bool editing;         // a new line of entry 4 is open before the cut
        const char* cut;      // the statement holding this loses its link
        std::function<void(frmMainDetails*)> act;
        QString box;          // "title|text"
        std::function<void(frmMainDetails*)> after;
    } cases[] = {
        {"the account picker (Procurar beside Conta)", true, "codigo_descrit",
         [](frmMainDetails* e) { e->FXConta_Find->actions().first()->trigger(); },
         QStringLiteral("Plano de Contas (Estrutura Contabilística)|O plano de contas não foi lido") + kNotRead +
             QStringLiteral(" Pode pedi-lo de novo."),
         [](frmMainDetails* e) {
             EXPECT_EQ(shownWindows<journal::frmFindConta>(), 0);
             EXPECT_TRUE(e->isVisible());
         }},
        {"the codes' picker", true, "FROM tbZUR_Vazideviriv_Codigos ORDER BY",
         [](frmMainDetails* e) {
             // A list offered all the same would wait here: it is closed and counted.
             bool offered = false;
             QTimer::singleShot(0, [&offered] {
                 if (QWidget* m = QApplication::activeModalWidget()) {
                     offered = true;
                     m->close();
                 }
             });
             e->Toolbar1->actions().first()->trigger();
             QCoreApplication::processEvents();
             EXPECT_FALSE(offered);
         },
         QStringLiteral("Códigos de Lançamento|A lista de códigos de lançamento não foi lida") + kNotRead +
             QStringLiteral(" Pode pedi-la de novo."),
         [](frmMainDetails* e) { EXPECT_EQ(e->FXDescrit_ID->text(), ""); }},
        {"a line opened", false, "tbZUR_Vazideviriv_Details.*",
         [](frmMainDetails* e) {
             int id = 1;
             e->DoOpen(id);
         },
         line,
         [](frmMainDetails* e) {
             EXPECT_FALSE(e->isVisible());
             EXPECT_EQ(e->FXConta_Codigo->text(), "");
         }},
        {"a line opened, its account cut", false, "FROM tbZUR_Contas WHERE conta_id",
         [](frmMainDetails* e) {
             int id = 1;
             e->DoOpen(id);
         },
         line, [](frmMainDetails* e) { EXPECT_FALSE(e->isVisible()); }},
        {"a new line", false, "FROM tbZUR_Vazideviriv WHERE",
         [](frmMainDetails* e) {
             int id = 4;
             e->DoInsert(id);
         },
         line, [](frmMainDetails* e) { EXPECT_FALSE(e->isVisible()); }},
        {"an account code looked up", true, "FROM tbZUR_Contas WHERE codigo",
         [](frmMainDetails* e) {
             e->FXConta_Codigo->setText("12");
             // Not taken as found, nor as none: the focus stays on the code.
             EXPECT_FALSE(e->FXConta_Codigo_Validate());
         },
         line,
         [](frmMainDetails* e) {
             EXPECT_EQ(e->FXConta->text(), "");
             EXPECT_EQ(e->FXConta_Codigo->text(), "12");
         }},
        {"a description code looked up", true, "codigo LIKE",
         [](frmMainDetails* e) {
             e->FXDescrit_ID->setText("DEP");
             e->FXDescrit_ID_LostFocus();
         },
         line,
         [](frmMainDetails* e) {
             EXPECT_EQ(e->FXDescrit_ID->text(), "DEP");
             EXPECT_EQ(e->FXDescrit->text(), "");
         }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        QPointer<frmMainDetails> e = newEditor();
        if (k.editing) {
            int entry = 4;
            e->DoInsert(entry);
            ASSERT_TRUE(e->isVisible());
        }
        clearRecords();
        {
            lostlinks::ReadCut cut(lostlinks::holding(QLatin1String(k.cut)));
            k.act(e);
            EXPECT_TRUE(cut.happened());
            EXPECT_EQ(cut.sentAfter(), 0);
        }
        EXPECT_EQ(boxes(), QStringList{k.box});
        EXPECT_EQ(reports().size(), 1) << reports().join('\n').toStdString();
        ASSERT_FALSE(e.isNull());
        k.after(e);
        delete e.data();
        QCoreApplication::processEvents();  // the action is over
    }
}

// Clicks made while the program was busy with a Return in Débito: the save that Return
// starts moves the focus to OK and lets pending events run (the amount's own focus-out),
// and the clicks waiting then, one into the description code and one into the reference,
// run there; the code's look-up that the second click causes loses its link. One box, the
// focus where the last click put it, the line not saved: the save's reads after the box
// fail at once and quietly.
TEST_P(LinesLostReadsTest, AFocusOutReadLostWhileTheEditorSavesIsToldOnceAndTheFocusStaysWhereTheClickPutIt) {
    QPointer<frmMainDetails> e = newEditor();
    int entry = 4;
    e->DoInsert(entry);
    activate(e);
    int sub = 10;
    e->DoFillSubConta(sub);
    e->FXDescrit_ID->setText(QStringLiteral("DEP"));
    QTest::mouseClick(e->FXDebito, Qt::LeftButton, {}, QPoint(4, e->FXDebito->height() / 2));
    QTest::keyClicks(e->FXDebito, QStringLiteral("120"));
    clearRecords();
    // The clicks wait until the save lets pending events run: they are armed as OK takes
    // the focus from the amount.
    ClicksWaiting clicks(e, {e->FXDescrit_ID, e->FXRef});
    {
        lostlinks::ReadCut cut(lostlinks::holding(QStringLiteral("codigo LIKE")));
        QTest::keyClick(e->FXDebito, Qt::Key_Return);
        EXPECT_TRUE(cut.happened());
        EXPECT_EQ(cut.sentAfter(), 0);
    }
    ASSERT_FALSE(e.isNull());
    EXPECT_TRUE(clicks.armed);
    EXPECT_EQ(boxes(), QStringList{QStringLiteral("Lançamento do Diário|A leitura não foi feita") + kNotRead +
                                   QStringLiteral(" Pode pedi-la de novo.")});
    EXPECT_EQ(reports().size(), 1) << reports().join('\n').toStdString();
    EXPECT_EQ(QApplication::focusWidget(), e->FXRef);
    EXPECT_TRUE(e->isVisible());
    EXPECT_TRUE(linesOf(4).isEmpty());
    delete e.data();
    QCoreApplication::processEvents();
}

// A box that takes the focus while Qt is moving it: a click out of the description code
// whose look-up loses its link, the server staying away. Once the editor is the active
// window again, the code is not looked up a second time (a second box, held off), the
// field clicked is entered as the click entered it (an amount shows the figure it keeps,
// ready to be typed over), and nothing is stored. Typed ahead of a Return in Débito, the
// save that Return began ends with the loss, adding no box of its own (the account it
// lacks among them).
TEST_P(LinesLostReadsTest, AFocusChangeThatABoxInterruptedIsToldOnceAndEndsWhereTheClickPutIt) {
    const struct Case {
        const char* name;
        bool returnFirst;       // Return in Débito, the clicks waiting behind it
        const char* clicked;    // the field the last click went into
        const char* shownThere; // its text once entered
    } cases[] = {
        {"a click into the reference", false, "FXRef", ""},
        {"a click into the debit", false, "FXDebito", "120"},
        {"the clicks typed ahead of a Return in the debit", true, "FXRef", ""},
    };
    struct OnScreen {
        OnScreen() { ui::script::showOnScreen(200); }
        ~OnScreen() { ui::script::showOnScreen(0); }
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        lostlinks::LinkRelay relay;
        lostlinks::routeModule(lostlinks::through(database->program, relay));
        QPointer<frmMainDetails> e = newEditor();
        int entry = 4;
        e->DoInsert(entry);
        activate(e);
        clickInto(e->FXDescrit_ID);
        QTest::keyClicks(e->FXDescrit_ID, QStringLiteral("DEP"));
        clickInto(e->FXDebito);
        QTest::keyClicks(e->FXDebito, QStringLiteral("120"));
        if (!k.returnFirst) clickInto(e->FXDescrit_ID);
        ASSERT_EQ(e->FXDescrit->text(), QStringLiteral("Depósito bancário"));
        auto* clicked = e->findChild<QWidget*>(QLatin1String(k.clicked));
        ASSERT_TRUE(clicked);
        clearRecords();
        relay.setPassing(false);
        relay.cutAll();
        {
            const OnScreen onScreen;
            ui::script::answer(ui::OK);
            if (k.returnFirst) {
                ClicksWaiting clicks(e, {e->FXDescrit_ID, clicked});
                QTest::keyClick(e->FXDebito, Qt::Key_Return);
                EXPECT_TRUE(clicks.armed);
            } else {
                clickInto(clicked);
            }
            ASSERT_FALSE(e.isNull());
            // The editor active again, as when the box has gone.
            activate(e);
            QTest::qWait(50);
        }
        EXPECT_EQ(boxes(), QStringList{QStringLiteral("Lançamento do Diário|A leitura não foi feita") + kNotRead +
                                       QStringLiteral(" Pode pedi-la de novo.")});
        EXPECT_EQ(reports().size(), 1) << reports().join('\n').toStdString();
        EXPECT_EQ(QApplication::focusWidget(), clicked);
        EXPECT_EQ(static_cast<QLineEdit*>(clicked)->text(), QLatin1String(k.shownThere));
        EXPECT_EQ(e->FXDescrit_ID->text(), QStringLiteral("DEP"));
        EXPECT_TRUE(e->isVisible());
        lostlinks::routeModule(database->program);
        EXPECT_TRUE(linesOf(4).isEmpty());
        delete e.data();
        QCoreApplication::processEvents();
    }
}

// The same clicks with the link lost by the network (a relay that stopped answering, a
// silent link that a timer's read met first): one box in the click's words after at most
// one wait, and nothing shown as read that was not.
class LinesLostLinkTest : public LinesTest {
protected:
    void runLosses(lostlinks::Loss loss) {
        const QString line = QStringLiteral("Lançamento do Diário|A leitura não foi feita") + kNotRead;
        // Each case's editor; a new line of entry 4 open in it where the case edits.
        std::vector<QPointer<frmMainDetails>> editors;
        const auto editing = [this, &editors](size_t i) {
            return [this, &editors, i] {
                editors[i] = newEditor();
                int entry = 4;
                editors[i]->DoInsert(entry);
                ASSERT_TRUE(editors[i]->isVisible());
            };
        };
        const auto fresh = [this, &editors](size_t i) { return [this, &editors, i] { editors[i] = newEditor(); }; };
        const std::vector<lostlinks::LostCase> cases = {
            {"the account picker (Procurar beside Conta)", editing(0),
             [&editors] { editors[0]->FXConta_Find->actions().first()->trigger(); },
             QStringLiteral("Plano de Contas (Estrutura Contabilística)|O plano de contas não foi lido") + kNotRead,
             [&editors] {
                 EXPECT_EQ(shownWindows<journal::frmFindConta>(), 0);
                 EXPECT_TRUE(editors[0]->isVisible());
             }},
            {"a line opened", fresh(1),
             [&editors] {
                 int id = 1;
                 editors[1]->DoOpen(id);
             },
             line,
             [&editors] {
                 EXPECT_FALSE(editors[1]->isVisible());
                 EXPECT_EQ(editors[1]->FXConta_Codigo->text(), "");
             }},
            {"a new line", fresh(2),
             [&editors] {
                 int id = 4;
                 editors[2]->DoInsert(id);
             },
             line, [&editors] { EXPECT_FALSE(editors[2]->isVisible()); }},
            {"an account code looked up", editing(3),
             [&editors] {
                 editors[3]->FXConta_Codigo->setText("12");
                 EXPECT_FALSE(editors[3]->FXConta_Codigo_Validate());
             },
             line,
             [&editors] {
                 EXPECT_EQ(editors[3]->FXConta->text(), "");
                 EXPECT_EQ(editors[3]->FXConta_Codigo->text(), "12");
             }},
        };
        editors.resize(cases.size());
        lostlinks::runLost(loss, database->program,
                           lostlinks::routeModule,
                           cases, lostlinks::SilenceMet::ByATimer);
        for (const QPointer<frmMainDetails>& e : editors) delete e.data();
        QCoreApplication::processEvents();
    }
};

TEST_P(LinesLostLinkTest, OnARelayThatStoppedAnsweringEachClickIsToldOnce) { runLosses(lostlinks::Loss::RelayHolding); }

TEST_P(LinesLostLinkTest, OnASilentLinkEachClickIsToldOnce) {
    const QString why = lostlinks::unavailable(lostlinks::Loss::Silent);
    if (!why.isEmpty()) GTEST_SKIP() << why.toStdString();
    runLosses(lostlinks::Loss::Silent);
}

INSTANTIATE_TEST_SUITE_P(Engines, LinesLostLinkTest, ::testing::Values(testdb::Engine::Server), testdb::engineName);

INSTANTIATE_TEST_SUITE_P(Engines, LinesLostReadsTest, ::testing::Values(testdb::Engine::Server), testdb::engineName);

}  // namespace
}  // namespace linestest
