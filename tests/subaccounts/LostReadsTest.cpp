// The card's reads on the server when the read the user asked for is cut while it waits
// (its server process ended, as a restart ends it): one box in the read's own words, the
// error log once with them; no extract and no totals under a period that was not read
// (never the totals of the period shown before, not even behind the box), no card shown
// of a sub-account not read, and Extrato.doc of an earlier request left as it was.
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <functional>

#include "Shared_Modules/modRegistry.h"
#include "platform/com/Com.h"
#include "platform/shell/Shell.h"
#include "tests/subaccounts/SubaccountsFixture.h"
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

INSTANTIATE_TEST_SUITE_P(Engines, LostReadsTest, ::testing::Values(testdb::Engine::Server), testdb::engineName);

}  // namespace
