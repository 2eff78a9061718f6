// An entry opened into the window (as the documents' search opens it) whose reads are cut
// by a lost link, into a window not yet loaded and into one showing another entry: one
// box, no entry shown that could not be read whole, never one entry's fields under
// another's id, and closing the window with the default answers stores nothing over
// either entry. Then the window's clicks that read, each cut: one box, and what it shows.
// And the question before another entry takes a window with unsaved changes.
#include <QAction>
#include <QTreeWidget>
#include <QVariantMap>

#include "Shared_Modules/modControls.h"
#include "journal/entries/General.h"
#include "platform/ado/LostLinkLatch.h"
#include "platform/com/Com.h"
#include "tests/journal/entries/EntriesFixture.h"
#include "tests/support/LinkLoss.h"
#include "tests/support/LostLinks.h"

namespace entries {
namespace {

using lostlinks::How;
using lostlinks::LoseLink;

const QString kNotRead = QStringLiteral("Lançamento no Diário|O lançamento não foi lido: a ligação à base de dados "
                                        "perdeu-se. Nada foi alterado. Pode pedi-lo de novo.");

class OpenLostTest : public EntriesTest {
protected:
    void TearDown() override {
        ado::SetLinkHook({});
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == QLatin1String("frmMain")) w->deleteLater();
        EntriesTest::TearDown();
    }

public:
    // The entry as another workstation reads it: its header and its lines.
    QString storedEntry(int id) {
        ado::Connection other;
        other.open(db->program);
        QStringList out;
        ado::Recordset h = other.openRecordset(
            QStringLiteral("SELECT data, tipo_diario_id, obs, finalizado, lancamento_no, created_by FROM "
                           "tbZUR_Vazideviriv WHERE lancamento_id = %1")
                .arg(id));
        for (int i = 0; i < 6; ++i) out << h.value(i).toString();
        ado::Recordset l = other.openRecordset(
            QStringLiteral("SELECT diario_id, debito, credito, related_id, tipo_id FROM tbZUR_Vazideviriv_Details "
                           "WHERE lancamento_id = %1 ORDER BY diario_id")
                .arg(id));
        for (; !l.eof(); l.moveNext())
            for (int i = 0; i < 5; ++i) out << l.value(i).toString();
        return out.join(QLatin1Char('|'));
    }
    // A finalised entry of two lines, with remarks.
    int finalisedEntry(const QString& obs) {
        const int id = insertEntry(user(), QStringLiteral("2024-03-01 00:00:00"), 1, 1);
        cn().execute(QStringLiteral("UPDATE tbZUR_Vazideviriv SET obs = '%1', lancamento_no = 'M10' WHERE "
                                    "lancamento_id = %2")
                         .arg(obs)
                         .arg(id));
        insertLine(id, QStringLiteral("10"), QStringLiteral("0"), 1);
        insertLine(id, QStringLiteral("0"), QStringLiteral("10"), 2);
        return id;
    }
    static void objectOpen(QObject* general, int id) {
        com::call(general, "ObjectOpen", {QVariantMap{{"lancamento_id", id}}, id});
    }
};

using OpenLostOnServer = OpenLostTest;

// Each read of the open, cut: into a window not yet loaded (never shown) and into one
// showing another entry (which it keeps, or, once the new entry's header was taken, the
// window closes without a question).
TEST_P(OpenLostOnServer, ACutOpenShowsNoEntryItCouldNotReadAndClosingSavesNothing) {
    const struct Case {
        const char* read;
        QString statement;  // a part of the statement cut
        bool keepsShownEntry;  // into a window showing another: it stays, with that entry
    } cases[] = {
        {"the journals' list of the load", QStringLiteral("FROM tbZUR_Diario_Tipos"), true},
        {"the header", QStringLiteral("FROM tbZUR_Vazideviriv WHERE lancamento_id"), true},
        {"the first line", QStringLiteral("SELECT * FROM tbZUR_Vazideviriv_Details WHERE"), true},
        {"the lines' list", QStringLiteral("FROM vwZUR_Vazideviriv_Details"), false},
        {"the totals", QStringLiteral("sum(debito)"), false},
        {"the journal-day counter", QStringLiteral("SUM(valor)"), false},
    };
    for (const Case& c : cases) {
        for (const bool showingAnother : {false, true}) {
            SCOPED_TRACE(std::string(c.read) + (showingAnother ? ", into a window showing another" : ", into a new window"));
            const int entry = finalisedEntry(QStringLiteral("Obs M10"));
            const int shown = finalisedEntry(QStringLiteral("Obs anterior"));
            const QString entryBefore = storedEntry(entry), shownBefore = storedEntry(shown);
            journal::General g;
            if (showingAnother) {
                objectOpen(&g, shown);
                ASSERT_TRUE(g.ExistingWindow()->isVisible());
                if (QString(c.statement).contains(QLatin1String("tbZUR_Diario_Tipos"))) {
                    // A loaded window reads its lists no more: nothing to cut.
                    continue;
                }
            }
            ui::script::clear();
            reportlog::clear();
            {
                const LoseLink lose(How::DropBeforeSending, lostlinks::holding(c.statement));
                objectOpen(&g, entry);
                EXPECT_TRUE(lose.happened());
            }
            EXPECT_EQ(boxes(), QStringList{kNotRead});
            EXPECT_EQ(reportlog::reports(),
                      QStringList{QStringLiteral("Brevo Software|Vazideviriv|General|ObjectOpen|O lançamento não foi "
                                                 "lido: a ligação à base de dados perdeu-se.")});
            journal::frmMain* w = g.ExistingWindow();
            ASSERT_NE(w, nullptr);
            if (showingAnother && c.keepsShownEntry) {
                EXPECT_TRUE(w->isVisible());
                EXPECT_TRUE(w->IsLoaded());
                EXPECT_EQ(w->Lancamento_ID, shown);
                EXPECT_EQ(w->FXObs->text(), QStringLiteral("Obs anterior"));
                EXPECT_FALSE(w->Toolbar1Button(QStringLiteral("gravar"))->isEnabled());
            } else {
                EXPECT_FALSE(w->isVisible());
                EXPECT_FALSE(w->IsLoaded());
            }
            // Closed as a user closes it, every question answered with its default button.
            w->close();
            EXPECT_EQ(storedEntry(entry), entryBefore);
            EXPECT_EQ(storedEntry(shown), shownBefore);

            // Asked again with the link back, it opens.
            ui::script::clear();
            objectOpen(&g, entry);
            EXPECT_TRUE(boxes().isEmpty());
            EXPECT_TRUE(w->isVisible());
            EXPECT_EQ(w->Lancamento_ID, entry);
            EXPECT_EQ(w->FXObs->text(), QStringLiteral("Obs M10"));
            EXPECT_EQ(w->ListView1->topLevelItemCount(), 2);
            ui::script::answer(ui::Yes);
            w->close();
        }
    }
}

// Every click of the window that reads, its first read cut: one box, and then the window
// shows the entry as it was or not at all, never a part of it it could not read as if it
// were the answer; nothing stored changed.
TEST_P(OpenLostOnServer, EveryReadingClickOfTheWindowGivesOneBox) {
    const struct Case {
        const char* click;
        QString statement;
        std::function<void(journal::frmMain*)> act;
        QStringList boxes;  // the question first, when the click asks one
        bool shown;         // the window still shows the entry
    } cases[] = {
        {"Gravar", QStringLiteral("FROM tbFechos"),
         [](journal::frmMain* w) {
             w->FXObs->setText(QStringLiteral("alterada"));
             w->Toolbar1_ButtonClick(QStringLiteral("gravar"));
         },
         {QStringLiteral("Lançamento no Diário|O lançamento não foi gravado: a ligação à base de dados perdeu-se. Pode "
                         "fazê-lo de novo.")},
         true},
        {"Finalizar", QStringLiteral("FROM tbZUR_Vazideviriv WHERE lancamento_id"),
         [](journal::frmMain* w) { w->Toolbar1_ButtonClick(QStringLiteral("finalizar")); },
         {QStringLiteral("Lançamento no Diário|A finalização do lançamento não foi gravada: a ligação à base de dados "
                         "perdeu-se. Pode fazê-lo de novo.")},
         true},
        {"Apagar", QStringLiteral("FROM tbZUR_Vazideviriv WHERE lancamento_id"),
         [](journal::frmMain* w) { w->Toolbar1_ButtonClick(QStringLiteral("apagar")); },
         {QStringLiteral("Remover lançamento|A remoção do lançamento não foi gravada: a ligação à base de dados "
                         "perdeu-se. Pode fazê-lo de novo.")},
         true},
        {"the internal document number left", QStringLiteral("COUNT(*) as no"),
         [](journal::frmMain* w) {
             w->FXLancamento_No->setText(QStringLiteral("M11"));
             w->FXLancamento_No_LostFocus();
         },
         {kNotRead}, true},
        {"the lines' list refreshed", QStringLiteral("FROM vwZUR_Vazideviriv_Details"),
         [](journal::frmMain* w) {
             int all = 0;
             w->DoFillVazideviriv(all);
         },
         {kNotRead}, true},
        {"another entry opened (Registo)", QStringLiteral("FROM tbZUR_Vazideviriv WHERE lancamento_id"),
         [](journal::frmMain* w) {
             journal::General* g = qobject_cast<journal::General*>(w->MainClass.data());
             com::call(g, "Registo", {QVariantMap{{"lancamento_id", w->Lancamento_ID}}, w->Lancamento_ID});
         },
         {kNotRead}, true},
        {"F1 (NovoRegisto), the new entry's read", QStringLiteral("FROM tbZUR_Vazideviriv WHERE lancamento_id"),
         [](journal::frmMain* w) {
             journal::General* g = qobject_cast<journal::General*>(w->MainClass.data());
             com::call(g, "NovoRegisto", {QStringLiteral(" "), com::missing(), 0, QVariant::fromValue<QObject*>(nullptr)});
         },
         {QStringLiteral("Lançamento no Diário|O lançamento novo foi gravado, mas não foi lido: a ligação à base de "
                         "dados perdeu-se. Abra-o em Pesquisar Documentos (é um lançamento seu, vazio, com a data de "
                         "hoje).")},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.click);
        const int entry = balancedEntry(1, user());
        const QString before = storedEntry(entry);
        journal::General g;
        objectOpen(&g, entry);
        journal::frmMain* w = g.ExistingWindow();
        ASSERT_TRUE(w->isVisible());
        const int lines = w->ListView1->topLevelItemCount();
        const QString debits = w->FXTotal_Debitos->text();
        ui::script::clear();
        {
            const LoseLink lose(How::DropBeforeSending, lostlinks::holding(c.statement));
            c.act(w);
            EXPECT_TRUE(lose.happened());
        }
        EXPECT_EQ(boxes(), c.boxes);
        EXPECT_EQ(w->isVisible(), c.shown);
        if (c.shown) {
            EXPECT_EQ(w->Lancamento_ID, entry);
            EXPECT_EQ(w->ListView1->topLevelItemCount(), lines);
            EXPECT_EQ(w->FXTotal_Debitos->text(), debits);
        }
        EXPECT_EQ(storedEntry(entry), before);
        ado::forgetLostLinkTold();
        ui::script::answer(ui::No);  // not saved
        ui::script::answer(ui::Yes);  // leave it unfinalised
        w->close();
    }
}

INSTANTIATE_TEST_SUITE_P(Server, OpenLostOnServer, ::testing::Values(testdb::Engine::Server), testdb::engineName);

// The open cut by the network (a relay that stopped answering, a silent link), into a
// window not yet loaded and into one showing another entry: one box after at most one
// wait; no entry shown that could not be read, the shown one kept whole or the window
// closed; and closing the window with the default answers stores nothing over either.
class OpenLostLinkTest : public OpenLostTest {
protected:
    void runLosses(lostlinks::Loss loss) {
        struct Open {
            std::unique_ptr<journal::General> g = std::make_unique<journal::General>();
            int entry = 0, shown = 0;
            QString entryBefore, shownBefore;
        };
        std::vector<Open> opens(2);
        const auto prepare = [this, &opens](size_t i, bool showingAnother) {
            return [this, &opens, i, showingAnother] {
                Open& o = opens[i];
                o.entry = finalisedEntry(QStringLiteral("Obs M10"));
                o.shown = finalisedEntry(QStringLiteral("Obs anterior"));
                o.entryBefore = storedEntry(o.entry);
                o.shownBefore = storedEntry(o.shown);
                if (showingAnother) {
                    objectOpen(o.g.get(), o.shown);
                    ASSERT_TRUE(o.g->ExistingWindow()->isVisible());
                }
            };
        };
        const auto shownAfter = [this, &opens](size_t i) {
            return [this, &opens, i] {
                Open& o = opens[i];
                journal::frmMain* w = o.g->ExistingWindow();
                ASSERT_NE(w, nullptr);
                if (w->isVisible()) {
                    // Only the entry it showed, whole.
                    EXPECT_EQ(w->Lancamento_ID, o.shown);
                    EXPECT_EQ(w->FXObs->text(), QStringLiteral("Obs anterior"));
                } else {
                    EXPECT_FALSE(w->IsLoaded());
                }
                w->close();
                EXPECT_EQ(storedEntry(o.entry), o.entryBefore);
                EXPECT_EQ(storedEntry(o.shown), o.shownBefore);
            };
        };
        const QString box = kNotRead.left(kNotRead.indexOf(QStringLiteral(" Pode")));
        const std::vector<lostlinks::LostCase> cases = {
            {"into a window not yet loaded", prepare(0, false), [this, &opens] { objectOpen(opens[0].g.get(), opens[0].entry); },
             box, shownAfter(0)},
            {"into a window showing another entry", prepare(1, true),
             [this, &opens] { objectOpen(opens[1].g.get(), opens[1].entry); }, box, shownAfter(1)},
        };
        lostlinks::runLost(loss, db->program,
                           lostlinks::routeModule,
                           cases);
    }
};

TEST_P(OpenLostLinkTest, OnARelayThatStoppedAnsweringACutOpenShowsNothingAndSavesNothing) {
    runLosses(lostlinks::Loss::RelayHolding);
}

TEST_P(OpenLostLinkTest, OnASilentLinkACutOpenShowsNothingAndSavesNothing) {
    const QString why = lostlinks::unavailable(lostlinks::Loss::Silent);
    if (!why.isEmpty()) GTEST_SKIP() << why.toStdString();
    runLosses(lostlinks::Loss::Silent);
}

INSTANTIATE_TEST_SUITE_P(Server, OpenLostLinkTest, ::testing::Values(testdb::Engine::Server), testdb::engineName);

// Another entry asked for while the window holds unsaved changes: the question first,
// before any new row is written; Cancelar keeps the entry and its text, Sim saves it and
// goes on, Não goes on without saving. A minimised window comes back restored.
class UnsavedTest : public OpenLostTest {};

const QString kAsk = QStringLiteral("Lançamento no Diário|Pretende gravar as alterações do lançamento antes de abrir outro?");

TEST_P(UnsavedTest, AnotherEntryAsksFirstWhenTheWindowHoldsUnsavedChanges) {
    const auto novoRegisto = [](journal::General& g) {
        com::call(&g, "NovoRegisto", {QStringLiteral(" "), com::missing(), 0, QVariant::fromValue<QObject*>(nullptr)});
    };
    const struct Case {
        const char* name;
        int answer;
        bool opensAnother;
        QString storedObs;  // what the first entry holds after
    } cases[] = {
        {"Cancelar", ui::Cancel, false, QString()},
        {"Sim", ui::Yes, true, QStringLiteral("escrita")},
        {"Não", ui::No, true, QString()},
    };
    for (const Case& c : cases) {
        for (const char* how : {"NovoRegisto", "ObjectOpen"}) {
            SCOPED_TRACE(std::string(c.name) + ", " + how);
            const int other = balancedEntry(1, user());
            journal::General g;
            objectOpen(&g, balancedEntry(1, user()));
            journal::frmMain* w = g.ExistingWindow();
            const int first = w->Lancamento_ID;
            w->FXObs->setText(QStringLiteral("escrita"));
            ASSERT_TRUE(w->Toolbar1Button(QStringLiteral("gravar"))->isEnabled());
            w->showMinimized();
            const int entries = scalar("SELECT count(*) FROM tbZUR_Vazideviriv").toInt();
            ui::script::clear();
            ui::script::answer(c.answer);
            if (QLatin1String(how) == QLatin1String("NovoRegisto")) novoRegisto(g);
            else objectOpen(&g, other);
            EXPECT_EQ(boxes(), QStringList{kAsk});
            EXPECT_FALSE(w->isMinimized());
            EXPECT_TRUE(w->isVisible());
            EXPECT_EQ(scalar(QStringLiteral("SELECT obs FROM tbZUR_Vazideviriv WHERE lancamento_id = %1").arg(first)).toString(),
                      c.storedObs);
            const bool newRow = QLatin1String(how) == QLatin1String("NovoRegisto") && c.opensAnother;
            EXPECT_EQ(scalar("SELECT count(*) FROM tbZUR_Vazideviriv").toInt(), entries + (newRow ? 1 : 0));
            if (c.opensAnother) {
                EXPECT_NE(w->Lancamento_ID, first);
                EXPECT_TRUE(w->FXObs->text().isEmpty());
            } else {
                EXPECT_EQ(w->Lancamento_ID, first);
                EXPECT_EQ(w->FXObs->text(), QStringLiteral("escrita"));
                EXPECT_TRUE(w->Toolbar1Button(QStringLiteral("gravar"))->isEnabled());
            }
            ui::script::clear();
            ui::script::answer(ui::No);
            ui::script::answer(ui::Yes);
            w->close();
        }
    }
}

// A save that fails keeps the window, its text and no new entry; with nothing unsaved
// nothing is asked, and the minimised window comes back all the same.
TEST_P(UnsavedTest, ASaveThatFailsKeepsTheEntryAndNothingUnsavedAsksNothing) {
    journal::General g;
    objectOpen(&g, balancedEntry(1, user()));
    journal::frmMain* w = g.ExistingWindow();
    const int first = w->Lancamento_ID;
    // A closed period refuses the save.
    cn().execute(QStringLiteral("INSERT INTO tbFechos (data, anulado) VALUES ('2024-12-31 00:00:00', 0)"));
    w->FXObs->setText(QStringLiteral("escrita"));
    const int entries = scalar("SELECT count(*) FROM tbZUR_Vazideviriv").toInt();
    ui::script::clear();
    ui::script::answer(ui::Yes);
    com::call(&g, "NovoRegisto", {QStringLiteral(" "), com::missing(), 0, QVariant::fromValue<QObject*>(nullptr)});
    const QStringList shown = boxes();
    ASSERT_GE(shown.size(), 2);
    EXPECT_EQ(shown[0], kAsk);
    EXPECT_EQ(scalar("SELECT count(*) FROM tbZUR_Vazideviriv").toInt(), entries);
    EXPECT_EQ(w->Lancamento_ID, first);
    EXPECT_EQ(w->FXObs->text(), QStringLiteral("escrita"));

    cn().execute(QStringLiteral("DELETE FROM tbFechos"));
    ui::script::answer(ui::Yes);
    w->Toolbar1_ButtonClick(QStringLiteral("gravar"));
    ui::script::clear();
    w->showMinimized();
    com::call(&g, "NovoRegisto", {QStringLiteral(" "), com::missing(), 0, QVariant::fromValue<QObject*>(nullptr)});
    EXPECT_TRUE(boxes().isEmpty());
    EXPECT_FALSE(w->isMinimized());
    EXPECT_NE(w->Lancamento_ID, first);
    EXPECT_EQ(scalar("SELECT count(*) FROM tbZUR_Vazideviriv").toInt(), entries + 1);
}

INSTANTIATE_ENGINES(UnsavedTest);

}  // namespace
}  // namespace entries
