// The card's reads on the server when the read the user asked for is cut while it waits
// (its server process ended, as a restart ends it): one box in the read's own words, the
// error log once with them; no extract and no totals under a period that was not read
// (never the totals of the period shown before, not even behind the box), no card shown
// of a sub-account not read, and Extrato.doc of an earlier request left as it was.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <functional>
#include <memory>

#include "Shared_Modules/modRegistry.h"
#include "platform/com/Com.h"
#include "platform/shell/Shell.h"
#include "tests/subaccounts/SubaccountsFixture.h"
#include "platform/ado/LostLinkLatch.h"
#include "tests/support/LinkRelay.h"
#include "tests/support/LostReads.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/WhileBoxWaits.h"

namespace {

using namespace subfix;
using subaccounts::frmMain;

const QByteArray kEarlier = "extracto de um pedido anterior";
const QString kLost = QStringLiteral(": a ligação à base de dados perdeu-se. Nada foi alterado.");

class LostReadsTest : public StatementFoldersTest {
protected:
    void SetUp() override {
        StatementFoldersTest::SetUp();
        if (!engineAvailable() || HasFatalFailure()) return;
        const int conta = account(QStringLiteral("12"), QStringLiteral("Depósitos à ordem"));
        sub = subAccount(conta, QStringLiteral("0001"), QStringLiteral("Banco"));
        const int e1 = entry(QStringLiteral("2023-03-10 00:00:00"));
        line({e1, sub, QStringLiteral("2023-03-10 00:00:00"), QStringLiteral("100")});
        const int e2 = entry(QStringLiteral("2023-07-15 00:00:00"));
        line({e2, sub, QStringLiteral("2023-07-15 00:00:00"), QStringLiteral("1234.5")});
        line({e2, sub, QStringLiteral("2023-07-20 00:00:00"), QStringLiteral("null"), QStringLiteral("40")});
    }
    static QStringList totals(frmMain* c) {
        return {c->FXTotal_Debitos->text(), c->FXTotal_Creditos->text(), c->FXTotal_Saldos->text()};
    }
    frmMain* julyCard() {
        frmMain* c = open(sub);
        setPeriod(c, QDate(2023, 7, 1), QDate(2023, 7, 31));
        return c;
    }
    static void print(frmMain* c) { c->Toolbar1_ButtonClick(QStringLiteral("imprimir")); }

    int sub = 0;
};

TEST_P(LostReadsTest, AReadCutWhileItWaitsIsToldInOneBoxAndNeverShownAsItsAnswer) {
    frmMain* card = nullptr;
    const struct Case {
        const char* name;
        QStringList locked;
        std::function<void()> before;
        std::function<void()> act;
        QString box;
        std::function<void()> shown;  // what the card shows after the cut
        std::function<void()> again;  // asked again, it works
        std::function<void()> boxUp;  // what the card shows while the box waits, when it matters
    } cases[] = {
        {"the extract of a new period", {QStringLiteral("tbZUR_Vazideviriv_Details")},
         [&] {
             card = julyCard();
             ASSERT_EQ(card->ListView1->topLevelItemCount(), 3);
             ASSERT_FALSE(card->FXTotal_Debitos->text().isEmpty());
         },
         [&] { setPeriod(card, QDate(2023, 3, 1), QDate(2023, 3, 31)); },
         QStringLiteral("Descrição de Subconta|O extracto da subconta não foi lido") + kLost +
             QStringLiteral(" Pode pedi-lo de novo."),
         [&] {
             EXPECT_EQ(card->ListView1->topLevelItemCount(), 0);
             EXPECT_EQ(totals(card), QStringList({QString(), QString(), QString()}));
         },
         [&] {
             setPeriod(card, QDate(2023, 3, 1), QDate(2023, 3, 31));
             EXPECT_EQ(card->ListView1->topLevelItemCount(), 1);
             EXPECT_EQ(card->FXTotal_Debitos->text(), QStringLiteral("€ 100,00"));
         },
         [&] { EXPECT_EQ(totals(card), QStringList({QString(), QString(), QString()})); }},
        {"the card of a sub-account", {QStringLiteral("tbZUR_VuvUdedez")}, [&] { card = nullptr; },
         [&] { card = open(sub); },
         QStringLiteral("Descrição de Subconta|A subconta não foi lida") + kLost + QStringLiteral(" Pode pedi-la de novo."),
         [&] { EXPECT_FALSE(card->isVisible()); },
         [&] {
             card->DoOpen(sub);
             EXPECT_TRUE(card->isVisible());
             EXPECT_EQ(card->FXDescrit->text(), QStringLiteral("Banco"));
         }},
        {"Imprimir Extracto", {QStringLiteral("tbZUR_VuvUdedez")}, [&] { card = julyCard(); }, [&] { print(card); },
         QStringLiteral("Descrição de Subconta|O extracto da subconta não foi lido") + kLost +
             QStringLiteral(" O ficheiro Extrato.doc não foi feito: o que estiver na pasta é de um pedido anterior. "
                            "Pode pedi-lo de novo."),
         [&] { EXPECT_EQ(card->ListView1->topLevelItemCount(), 3); },
         [&] {
             print(card);
             EXPECT_TRUE(read(outputPath()).contains("1.234,50"));
         }},
        // The statement prints the extract as shown: one whose read was cut is read again
        // first, and printed whole.
        {"Imprimir Extracto after the extract was cut", {QStringLiteral("tbZUR_Vazideviriv_Details")},
         [&] { card = julyCard(); }, [&] { setPeriod(card, QDate(2023, 7, 1), QDate(2023, 7, 30)); },
         QStringLiteral("Descrição de Subconta|O extracto da subconta não foi lido") + kLost +
             QStringLiteral(" Pode pedi-lo de novo."),
         [&] { EXPECT_EQ(card->ListView1->topLevelItemCount(), 0); },
         [&] {
             print(card);
             EXPECT_EQ(card->ListView1->topLevelItemCount(), 3);
             EXPECT_TRUE(read(outputPath()).contains("1.234,50"));
         },
         [&] { EXPECT_EQ(totals(card), QStringList({QString(), QString(), QString()})); }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        QFile earlier(outputPath());
        ASSERT_TRUE(earlier.open(QIODevice::WriteOnly | QIODevice::Truncate));
        earlier.write(kEarlier);
        earlier.close();
        k.before();
        ui::script::clear();
        reportlog::clear();
        {
            lostlinks::ReadCutWhileWaiting cut(testdb::shared(GetParam()).program, k.locked);
            testsupport::WhileBoxWaits boxed(QString(), [&] {
                if (k.boxUp) k.boxUp();
            });
            k.act();
            EXPECT_EQ(cut.ended(), 1);
            EXPECT_TRUE(boxed.ran());
        }
        EXPECT_EQ(boxes(), QStringList{k.box});
        const QStringList reports = reportlog::reports();
        ASSERT_EQ(reports.size(), 1) << reports.join('\n').toStdString();
        EXPECT_FALSE(reports[0].contains(QStringLiteral("gravado"))) << reports[0].toStdString();
        EXPECT_EQ(read(outputPath()), kEarlier);
        EXPECT_TRUE(shell::Recorded().isEmpty());
        ASSERT_NE(card, nullptr);
        k.shown();
        ui::script::clear();
        k.again();
        EXPECT_TRUE(boxes().isEmpty()) << boxes().join('\n').toStdString();
        for (const QPointer<QWidget>& w : windows) delete w.data();
        windows.clear();
        shell::StartRecording();
    }
}


// Every read of the card and its picker that a click asks for, with the server gone (its
// links cut and new ones never answered): one box in the read's own words after at most
// one wait; no card or picker shown that was not read, no sub-account's fields under
// another's id, no extract shown empty as if the period had no lines, and no entry window
// opened on an entry not read.
TEST_P(LostReadsTest, WithTheServerGoneEveryReadOfACardIsToldOnceAndNothingUnreadIsShown) {
    const int other = subAccount(account(QStringLiteral("13"), QStringLiteral("Outros depósitos")),
                                 QStringLiteral("0002"), QStringLiteral("Caixa forte"));
    std::unique_ptr<lostlinks::LinkRelay> relay;
    frmMain* card = nullptr;
    int picked = 0;
    bool pickerSeen = false;
    const QString title = QStringLiteral("Descrição de Subconta");
    const QString notRead = QStringLiteral("Não foi lido: a ligação à base de dados perdeu-se.");
    const auto shownPicker = [] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<subaccounts::frmFindConta*>(w) && w->isVisible()) return true;
        return false;
    };
    const auto newCard = [&] {
        card = new frmMain;
        windows << card;
        card->Load();
        ASSERT_TRUE(card->IsLoaded());
    };
    const struct Case {
        const char* name;
        std::function<void()> before;  // with the link up
        std::function<void()> act;     // the click, the server gone
        QString title;                 // the box's; empty: not looked at
        QString text;                  // the box's, to its "Nada foi alterado."
        std::function<void()> after;   // what shows after the box
        // The link goes while the first of the boxes before (their texts) waits.
        QStringList asked = {};
    } cases[] = {
        // A new sub-account begins in the picker: a chart not read offers nothing to pick,
        // and the new card goes with its picker.
        {"a new card's picker", newCard, [&] { card->DoInsert(); }, QString(),
         QStringLiteral("O plano de contas não foi lido") + kLost,
         [&] {
             EXPECT_FALSE(shownPicker());
             EXPECT_FALSE(card->isVisible());
             EXPECT_FALSE(card->IsLoaded());
         }},
        {"the account picked for a new card",
         [&] {
             newCard();
             card->show();
             card->DoInsert(true);
             ASSERT_TRUE(shownPicker());
             picked = scalar(QStringLiteral("SELECT conta_id FROM tbZUR_Contas WHERE codigo = '12'")).toInt();
         },
         [&] { card->DoFill_Conta(picked); },
         title, QStringLiteral("A conta escolhida não foi lida") + kLost,
         [&] {
             EXPECT_FALSE(card->isVisible());
             EXPECT_FALSE(card->IsLoaded());
             EXPECT_TRUE(card->FXConta->text().isEmpty());
         }},
        // Opened by the class into a card not yet loaded: nothing is shown under its id.
        {"a card opened before it was loaded",
         [&] {
             card = new frmMain;
             windows << card;
             card->SubConta_ID = sub;
             card->StartOpen = true;
         },
         [&] { card->ShowOwned(); }, title, QStringLiteral("A subconta não foi lida") + kLost,
         [&] {
             EXPECT_FALSE(card->isVisible());
             EXPECT_FALSE(card->IsLoaded());
         }},
        // A card showing one sub-account asked for another: it keeps the one it showed,
        // under that one's id, so a save never writes its fields over the other.
        {"another sub-account into a card showing one", [&] { card = open(sub); }, [&] { card->DoOpen(other); },
         title, QStringLiteral("A subconta não foi lida") + kLost,
         [&] {
             EXPECT_EQ(card->SubConta_ID, sub);
             EXPECT_EQ(card->FXDescrit->text(), QStringLiteral("Banco"));
         }},
        {"the extract of a new period", [&] { card = julyCard(); },
         [&] { setPeriod(card, QDate(2023, 3, 1), QDate(2023, 3, 31)); }, title,
         QStringLiteral("O extracto da subconta não foi lido") + kLost,
         [&] {
             EXPECT_EQ(card->ListView1->topLevelItemCount(), 0);
             EXPECT_EQ(totals(card), QStringList({QString(), QString(), QString()}));
             EXPECT_TRUE(card->ListView1_NotRead->isVisibleTo(card));
             EXPECT_EQ(card->ListView1_NotRead->text(), notRead);
         }},
        // "Alterar Conta Principal": the chart to pick the new account from, read once the
        // question is answered, is not read; no picker is offered and nothing moves.
        {"the chart of Alterar Conta Principal", [&] { card = open(sub); },
         [&] {
             ui::script::answer(ui::Yes);
             // Were a picker offered, it would wait for a choice: cancelled, and seen.
             QTimer::singleShot(2500, card, [&pickerSeen] {
                 for (QWidget* w : QApplication::topLevelWidgets())
                     if (auto* p = qobject_cast<subaccounts::frmFindConta*>(w); p && p->isVisible()) {
                         pickerSeen = true;
                         p->Command1->click();
                     }
             });
             card->Toolbar3_ButtonClick();
         },
         QString(), QStringLiteral("O plano de contas não foi lido") + kLost,
         [&] {
             EXPECT_FALSE(pickerSeen);
             EXPECT_FALSE(shownPicker());
             EXPECT_EQ(card->SubConta_ID, sub);
             // Another workstation's look: the sub-account under its account still.
             ado::Connection other;
             other.open(testdb::shared(GetParam()).program);
             EXPECT_EQ(other.openRecordset(QStringLiteral("SELECT c.codigo FROM tbZUR_VuvUdedez s JOIN tbZUR_Contas c "
                                                          "ON c.conta_id = s.conta_id WHERE s.sub_conta_id = ?"),
                                           {sub})
                           .value(0)
                           .toString(),
                       QStringLiteral("12"));
         },
         {QStringLiteral("Tem a certeza que deseja alterar a Conta Principal desta Subconta?")}},
        {"an entry double-clicked in the extract",
         [&] {
             card = julyCard();
             card->ListView1->setCurrentItem(card->ListView1->topLevelItem(1));
             entryCalls().clear();
         },
         [&] { card->ListView1_DblClick(); }, title, QStringLiteral("O lançamento não foi lido") + kLost,
         [&] { EXPECT_TRUE(entryCalls().isEmpty()) << entryCalls().join('\n').toStdString(); }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        ado::forgetLostLinkTold();
        for (const QPointer<QWidget>& w : windows) delete w.data();
        windows.clear();
        if (db().isOpen()) db().close();
        relay = std::make_unique<lostlinks::LinkRelay>();
        db().open(lostlinks::through(testdb::shared(GetParam()).program, *relay));
        card = nullptr;
        k.before();
        if (HasFatalFailure()) return;
        ui::script::clear();
        reportlog::clear();
        const auto cut = [&] {
            relay->setPassing(false);
            relay->cutAll();
        };
        std::unique_ptr<testsupport::WhileBoxWaits> meanwhile;
        if (k.asked.isEmpty()) cut();
        else meanwhile = std::make_unique<testsupport::WhileBoxWaits>(k.asked.last(), cut);
        QElapsedTimer took;
        took.start();
        k.act();
        // One wait at most: the connection timeout (2 s) once, never once per read.
        EXPECT_LT(took.elapsed(), 3500);
        meanwhile.reset();
        auto shown = ui::script::shown();
        ASSERT_EQ(shown.size(), k.asked.size() + 1) << boxes().join('\n').toStdString();
        for (int i = 0; i < k.asked.size(); ++i) EXPECT_TRUE(shown[i].text.startsWith(k.asked[i]));
        shown.remove(0, k.asked.size());
        if (!k.title.isEmpty()) EXPECT_EQ(shown[0].title, k.title);
        EXPECT_TRUE(shown[0].text.startsWith(k.text)) << shown[0].text.toStdString();
        const QStringList reports = reportlog::reports();
        EXPECT_EQ(reports.size(), 1) << reports.join('\n').toStdString();
        k.after();
    }
    for (const QPointer<QWidget>& w : windows) delete w.data();
    windows.clear();
    if (db().isOpen()) db().close();
    ado::forgetLostLinkTold();
}

INSTANTIATE_TEST_SUITE_P(Engines, LostReadsTest, ::testing::Values(testdb::Engine::Server), testdb::engineName);

}  // namespace
