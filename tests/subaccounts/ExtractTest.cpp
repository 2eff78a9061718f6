// The card's extract: the opening balance of the start's year, the lines of the period in
// date and registration order with their running balance, the opening journal restarting
// it, half cents to the even cent, the totals, the reselection after a refill, and the
// entry a double click opens.
#include <QFocusEvent>
#include <QLineEdit>
#include <QToolBar>

#include "Shared_Modules/modControls.h"
#include "tests/subaccounts/SubaccountsFixture.h"
#include "tests/support/Zones.h"

namespace {

using namespace subfix;
using subaccounts::frmMain;

class ExtractTest : public SubaccountsTest {
protected:
    void SetUp() override {
        SubaccountsTest::SetUp();
        if (!engineAvailable()) return;
        // A bank sub-account across a year end: 2022 never enters; the first half of 2023
        // is the opening window of a period from 1 July 2023.
        const int conta = account(QStringLiteral("12"), QStringLiteral("Depósitos à ordem"));
        sub = subAccount(conta, QStringLiteral("0001"), QStringLiteral("Banco"));
        const int other = subAccount(conta, QStringLiteral("0002"), QStringLiteral("Outro banco"));
        const int e2022 = entry(QStringLiteral("2022-05-01 00:00:00"));
        line({e2022, sub, QStringLiteral("2022-05-01 00:00:00"), QStringLiteral("999")});
        const int e1 = entry(QStringLiteral("2023-03-10 00:00:00"));
        line({e1, sub, QStringLiteral("2023-03-10 00:00:00"), QStringLiteral("100")});
        line({e1, other, QStringLiteral("2023-03-10 00:00:00"), QStringLiteral("0"), QStringLiteral("100")});
        line({e1, other, QStringLiteral("2023-05-02 00:00:00"), QStringLiteral("100")});
        balanced = other;
        const int e2 = entry(QStringLiteral("2023-06-30 00:00:00"));
        line({e2, sub, QStringLiteral("2023-06-30 18:00:00"), QStringLiteral("null"), QStringLiteral("40")});
        const int e3 = entry(QStringLiteral("2023-07-15 00:00:00"));
        numbered = line({e3, sub, QStringLiteral("2023-07-15 00:00:00"), QStringLiteral("0.125"), QStringLiteral("null"),
                         QStringLiteral("5"), QStringLiteral("Juros")});
        unnumbered = line({e3, sub, QStringLiteral("2023-07-15 00:00:00"), QStringLiteral("0.375"),
                           QStringLiteral("0"), QStringLiteral("null"), QStringLiteral("Depósito")});
        entry3 = e3;
        const int e4 = entry(QStringLiteral("2023-12-31 00:00:00"));
        withRef = line({e4, sub, QStringLiteral("2023-12-31 00:00:00"), QStringLiteral("null"), QStringLiteral("10"),
                        QStringLiteral("7"), QStringLiteral("Comissão"), QStringLiteral("'REF1'"), 1});
        const int opening = entry(QStringLiteral("2024-01-01 00:00:00"), 2);
        reopened = line({opening, sub, QStringLiteral("2024-01-01 00:00:00"), QStringLiteral("50.5"),
                         QStringLiteral("null"), QStringLiteral("8"), QStringLiteral("Reabertura")});
        const int e5 = entry(QStringLiteral("2024-01-20 00:00:00"));
        empty = line({e5, sub, QStringLiteral("2024-01-20 00:00:00"), QStringLiteral("null"), QStringLiteral("null"),
                      QStringLiteral("9"), QStringLiteral("Sem valor")});
        const int e6 = entry(QStringLiteral("2024-02-01 00:00:00"));
        line({e6, sub, QStringLiteral("2024-02-01 00:00:00"), QStringLiteral("1")});
    }

    int sub = 0, balanced = 0, numbered = 0, unnumbered = 0, withRef = 0, reopened = 0, empty = 0, entry3 = 0;
};

struct Row {
    QString key;
    QStringList cells;  // the eight visible cells
    QString entry;      // the hidden ninth cell
    bool bold;          // the first seven cells
    bool ticked;
    int picture;
    QString debitoTag, creditoTag;
};

QStringList cellsOf(QTreeWidgetItem* item) {
    QStringList out;
    for (int c = 0; c < 8; ++c) out << item->text(c);
    return out;
}

TEST_P(ExtractTest, OpeningBalanceRunningBalancesAndTotals) {
    frmMain* card = open(sub);
    setPeriod(card, QDate(2023, 7, 1), QDate(2024, 1, 31));

    const QString e3 = QString::number(entry3);
    const QVector<Row> expected{
        {"#0", {"S.A.", "- - -", "Saldo Anterior", " ", " ", " ", " ", "60,00"}, "", false, false, 1, "0", "0"},
        // Unnumbered before numbered on the same day; 0,375 and 0,125 go to the even cent.
        {"#" + QString::number(unnumbered),
         {"15-07-2023", "D1", "Depósito", " ", "Diário Geral", "0,38", " ", "60,38"}, e3, false, false, 1, "0,375", "0"},
        {"#" + QString::number(numbered), {"15-07-2023", "D1", "Juros", " ", "Diário Geral", "0,12", " ", "60,50"}, e3,
         false, false, 1, "0,125", "0"},
        {"#" + QString::number(withRef),
         {"31-12-2023", "D1", "Comissão", "REF1", "Diário Geral", " ", "10,00", "50,50"}, "", false, true, 2, "0", "10"},
        // The opening journal restarts the balance and the totals from its own amounts.
        {"#" + QString::number(reopened),
         {"01-01-2024", "D2", "Reabertura", " ", "Abertura", "50,50", " ", "50,50"}, "", true, false, 1, "50,5", "0"},
        {"#" + QString::number(empty), {"20-01-2024", "D1", "Sem valor", " ", "Diário Geral", " ", " ", "50,50"}, "",
         false, false, 1, "0", "0"},
    };
    ASSERT_EQ(card->ListView1->topLevelItemCount(), expected.size());
    for (int i = 0; i < expected.size(); ++i) {
        QTreeWidgetItem* item = card->ListView1->topLevelItem(i);
        const Row& r = expected[i];
        SCOPED_TRACE(r.key.toStdString());
        EXPECT_EQ(frmMain::Key(item), r.key);
        EXPECT_EQ(cellsOf(item), r.cells);
        if (!r.entry.isEmpty()) EXPECT_EQ(item->text(frmMain::ColLancamento), r.entry);
        EXPECT_EQ(item->text(frmMain::ColLancamento).isEmpty(), r.key == "#0");
        EXPECT_EQ(item->font(frmMain::ColData).bold(), r.bold);
        EXPECT_EQ(item->font(frmMain::ColSaldo).bold(), r.key != "#0");
        EXPECT_EQ(item->checkState(0) == Qt::Checked, r.ticked);
        EXPECT_EQ(frmMain::Picture(item), r.picture);
        EXPECT_EQ(frmMain::CellTag(item, frmMain::ColDebito), r.debitoTag);
        EXPECT_EQ(frmMain::CellTag(item, frmMain::ColCredito), r.creditoTag);
    }
    EXPECT_EQ(card->FXTotal_Debitos->text(), QStringLiteral("€ 50,50"));
    EXPECT_EQ(card->FXTotal_Creditos->text(), QStringLiteral("€ 0,00"));
    EXPECT_EQ(card->FXTotal_Saldos->text(), QStringLiteral("€ 50,50"));
    EXPECT_EQ(sm::Tag(card->FXTotal_Saldos), QStringLiteral("50,5"));
    EXPECT_TRUE(reportlog::reports().isEmpty()) << reportlog::reports().join('\n').toStdString();
}

TEST_P(ExtractTest, PeriodEdges) {
    const struct {
        const char* name;
        bool balancedSub;
        QDate start, end;
        QStringList firstCells;  // of the first row; empty for an empty list
        int rows;
        QString debitos, creditos, saldo;
    } cases[] = {
        // Only the opening row; the totals are the opening sums.
        {"start after end", false, {2023, 9, 1}, {2023, 8, 1},
         {"S.A.", "- - -", "Saldo Anterior", " ", " ", " ", " ", "60,50"}, 1, "€ 100,50", "€ 40,00", "€ 60,50"},
        // An empty opening window: no opening row, totals of the period alone.
        {"1 January", false, {2023, 1, 1}, {2023, 6, 30},
         {"10-03-2023", "D1", "Linha", " ", "Diário Geral", "100,00", " ", "100,00"}, 2, "€ 100,00", "€ 40,00",
         "€ 60,00"},
        // Earlier sums that cancel out: no opening row, yet they are in the totals.
        {"balanced before", true, {2023, 6, 1}, {2023, 12, 31}, {}, 0, "€ 100,00", "€ 100,00", "€ 0,00"},
        {"no date", false, {1900, 1, 1}, {2024, 1, 31}, {}, 0, "€ 0,00", "€ 0,00", "€ 0,00"},
    };
    frmMain* card = open(sub);
    frmMain* other = open(balanced);
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        frmMain* c = k.balancedSub ? other : card;
        setPeriod(c, k.start, k.end);
        ASSERT_EQ(c->ListView1->topLevelItemCount(), k.rows);
        if (k.rows > 0) EXPECT_EQ(cellsOf(c->ListView1->topLevelItem(0)), k.firstCells);
        EXPECT_EQ(c->FXTotal_Debitos->text(), k.debitos);
        EXPECT_EQ(c->FXTotal_Creditos->text(), k.creditos);
        EXPECT_EQ(c->FXTotal_Saldos->text(), k.saldo);
    }
}

// A line's own date places it; a line without one (written by another program) takes its
// entry's, in the opening window as in the period.
TEST_P(ExtractTest, ALineWithoutItsOwnDateTakesItsEntrys) {
    const auto undated = [this](int entry, const char* debito, const char* credito) {
        const int id = line({entry, sub, QStringLiteral("2000-01-01 00:00:00"), QLatin1String(debito), QLatin1String(credito)});
        db().execute(QStringLiteral("UPDATE tbZUR_Vazideviriv_Details SET data = NULL WHERE diario_id = %1").arg(id));
        return id;
    };
    undated(entry(QStringLiteral("2023-05-05 00:00:00")), "25", "null");
    const int august = undated(entry(QStringLiteral("2023-08-01 00:00:00")), "null", "5");
    const int july = line({entry(QStringLiteral("2023-06-01 00:00:00")), sub, QStringLiteral("2023-07-20 00:00:00"),
                           QStringLiteral("2")});
    frmMain* card = open(sub);
    setPeriod(card, QDate(2023, 7, 1), QDate(2024, 1, 31));
    QStringList keys, dates;
    for (int i = 0; i < card->ListView1->topLevelItemCount(); ++i) {
        keys << frmMain::Key(card->ListView1->topLevelItem(i));
        dates << card->ListView1->topLevelItem(i)->text(frmMain::ColData);
    }
    EXPECT_EQ(dates, (QStringList{"S.A.", "15-07-2023", "15-07-2023", "20-07-2023", "01-08-2023", "31-12-2023",
                                  "01-01-2024", "20-01-2024"}));
    EXPECT_EQ(keys.mid(3, 2), (QStringList{"#" + QString::number(july), "#" + QString::number(august)}));
    EXPECT_EQ(card->ListView1->topLevelItem(0)->text(frmMain::ColSaldo), QStringLiteral("85,00"));
}

// A period that starts on a day whose local midnight does not exist (the Azores' spring
// Sunday), under that zone: the day's line is in the period, the day before in the
// opening balance.
TEST_P(ExtractTest, APeriodStartingOnTheSkippedMidnightShowsItsLines) {
    const testenv::ZoneCase& z = testenv::ZoneTable[0];
    testenv::UnderZone zone(z.zone);
    ASSERT_TRUE(testenv::ZoneInEffect(z)) << z.zone << " is not in effect (is tzdata installed?)";
    line({entry(QStringLiteral("2026-03-28 00:00:00")), sub, QStringLiteral("2026-03-28 00:00:00"), QStringLiteral("5")});
    const int sunday = line({entry(QStringLiteral("2026-03-29 00:00:00")), sub, QStringLiteral("2026-03-29 00:00:00"),
                             QStringLiteral("25")});
    frmMain* card = open(sub);
    setPeriod(card, z.date(), QDate(2026, 3, 31));
    EXPECT_EQ(card->FXData_Incio->text(), QStringLiteral("29-03-2026"));
    QStringList dates;
    for (int i = 0; i < card->ListView1->topLevelItemCount(); ++i)
        dates << card->ListView1->topLevelItem(i)->text(frmMain::ColData);
    EXPECT_EQ(dates, (QStringList{"S.A.", "29-03-2026"}));
    ASSERT_EQ(card->ListView1->topLevelItemCount(), 2);
    EXPECT_EQ(frmMain::Key(card->ListView1->topLevelItem(1)), "#" + QString::number(sunday));
    EXPECT_EQ(card->ListView1->topLevelItem(1)->text(frmMain::ColSaldo), QStringLiteral("30,00"));
    EXPECT_EQ(card->FXTotal_Debitos->text(), QStringLiteral("€ 30,00"));
}

TEST_P(ExtractTest, ARefillSelectsTheSameRowAgainAndHidesTheSelectionTotal) {
    frmMain* card = open(sub);
    setPeriod(card, QDate(2023, 7, 1), QDate(2024, 1, 31));
    for (const QString key : {"#" + QString::number(withRef), QStringLiteral("#0")}) {
        card->ListView1->clearSelection();
        card->ListView1->setCurrentItem(row(card, key));
        // The opening balance row counts 0 in the selection total; a line does not.
        if (key != QLatin1String("#0")) ASSERT_TRUE(card->Toolbar2->isVisibleTo(card));
        setPeriod(card, QDate(2023, 7, 1), QDate(2024, 1, 31));
        QTreeWidgetItem* again = card->ListView1->currentItem();
        ASSERT_NE(again, nullptr) << key.toStdString();
        EXPECT_EQ(frmMain::Key(again), key);
        EXPECT_TRUE(again->isSelected());
        EXPECT_FALSE(card->Toolbar2->isVisibleTo(card));
        EXPECT_FALSE(card->FXTotalSelecionado->isVisibleTo(card));
    }
}

// Leaving either date refills the extract, changed or not.
TEST_P(ExtractTest, LeavingADateRefills) {
    frmMain* card = open(sub);
    card->FXData_Incio->setDate(QDate(2023, 7, 1));
    card->FXData_Fim->setDate(QDate(2024, 1, 31));
    for (QWidget* field : {static_cast<QWidget*>(card->FXData_Incio), static_cast<QWidget*>(card->FXData_Fim)}) {
        card->ListView1->clear();
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(field, &out);
        EXPECT_EQ(card->ListView1->topLevelItemCount(), 6) << field->objectName().toStdString();
    }
}

TEST_P(ExtractTest, ADoubleClickOpensTheLinesEntry) {
    frmMain* card = open(sub);
    setPeriod(card, QDate(2023, 7, 1), QDate(2024, 1, 31));
    card->ListView1->setCurrentItem(row(card, QStringLiteral("#0")));
    card->ListView1_DblClick();
    EXPECT_TRUE(entryCalls().isEmpty());

    card->ListView1->setCurrentItem(row(card, "#" + QString::number(numbered)));
    card->ListView1_DblClick();
    const QString id = QString::number(entry3);
    EXPECT_EQ(entryCalls(), QStringList({QStringLiteral("Login ana #sEnHa#"), "Registo " + id + " " + id}));

    // An entry that has gone opens nothing.
    entryCalls().clear();
    card->DoOpenLancamento(999999);
    EXPECT_TRUE(entryCalls().isEmpty());
    EXPECT_TRUE(reportlog::reports().isEmpty()) << reportlog::reports().join('\n').toStdString();
}

INSTANTIATE_ENGINES(ExtractTest);

}  // namespace
