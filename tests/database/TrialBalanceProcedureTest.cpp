// The three trial-balance procedures on both engines: which lines count, which rows
// come back in which order, and amounts exact to the ten-thousandth, on a small
// hand-made ledger and on a seeded ledger of 20,000 lines summed again in plain C++ (under
// each locale of the table).
#include <gtest/gtest.h>

#include <QFile>
#include <algorithm>

#include "benchmarks/ledger/LedgerGenerator.h"
#include "platform/ado/Connection.h"
#include "platform/ado/Scripts.h"
#include "tests/support/SeededTrialBalance.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/Locales.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TrialBalanceFixture.h"

using testdb::Engine;

namespace {

const char* const Normal = "spGET_BALANCETE_NORMAL";
const char* const Adjustments = "spGET_BALANCETE_REGULARIZACOES";
const char* const Closing = "spGET_BALANCETE_ENCERRAMENTO";

struct Call {
    const char* procedure;
    const char* from;  // yyyy-mm-dd
    const char* to;
    int onlyValues;
    int level;
    int subAccounts;
    const char* first;
    const char* last;
};

QVariantList arguments(const Call& k) {
    return {QString::fromLatin1(k.from) + QStringLiteral(" 00:00:00"),
            QString::fromLatin1(k.to) + QStringLiteral(" 23:59:59"), k.onlyValues, k.level, k.subAccounts,
            QString::fromUtf8(k.first), QString::fromUtf8(k.last)};
}

class TrialBalanceProcedureTest : public testdb::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        db = &testdb::shared(GetParam());
        c.open(db->program);
    }
    testdb::TestDatabase* db = nullptr;
    ado::Connection c;
};

TEST_P(TrialBalanceProcedureTest, RowsOfTheHandMadeLedger) {
    fixture::LoadTrialBalanceLedger(c);
    const struct {
        Call call;
        QStringList rows;
    } cases[] = {
        // Normal, the window's defaults for March: the open entry, the closing entry, the
        // day after and the year before left out; January only in the accumulated columns.
        {{Normal, "2024-03-01", "2024-03-31", 1, 4, 1, "1", "99999"},
         {QString::fromUtf8("1|1 - Meios financeiros líquidos|101.125|20|81.125|1101.125|1020|81.125"),
          "11|  11 - Caixa|101.125|0|101.125|101.125|1000|-898.875",
          "111|    111 - Caixa sede|101.125|0|101.125|101.125|1000|-898.875",
          QString::fromUtf8("12|  12 - Depósitos à ordem|0|20|-20|1000|20|980"),
          "121|    121 - Banco {Norte}|0|20|-20|1000|20|980",
          QString::fromUtf8("*1210001|      1210001 - Conta à ordem|0|20|-20|1000|20|980"),
          "2|2 - Contas a receber e a pagar|80.375|1|79.375|80.375|1|79.375",
          "21|  21 - Clientes|80.375|1|79.375|80.375|1|79.375",
          "211|    211 - Clientes c/c|80.375|1|79.375|80.375|1|79.375",
          "2111|      2111 - Clientes gerais|80.375|1|79.375|80.375|1|79.375",
          "*21110001|        21110001 - Cliente Ana|50.375|1|49.375|50.375|1|49.375",
          "6|6 - Gastos|20|0|20|20|0|20", QString::fromUtf8("62|  62 - Fornecimentos e serviços|20|0|20|20|0|20"),
          QString::fromUtf8("622|    622 - Serviços especializados|20|0|20|20|0|20"),
          "6221|      6221 - Trabalhos especializados|20|0|20|20|0|20",
          "7|7 - Rendimentos|0|180.5|-180.5|0|180.5|-180.5",
          QString::fromUtf8("72|  72 - Prestações de serviços|0|180.5|-180.5|0|180.5|-180.5"),
          QString::fromUtf8("721|    721 - Comissões|0|180.5|-180.5|0|180.5|-180.5")}},
        // Adjustments: only the 'Regularizações' journal; entries without a journal out.
        {{Adjustments, "2024-03-01", "2024-03-31", 1, 4, 1, "1", "99999"},
         {QString::fromUtf8("1|1 - Meios financeiros líquidos|0|20|-20|0|20|-20"),
          QString::fromUtf8("12|  12 - Depósitos à ordem|0|20|-20|0|20|-20"),
          "121|    121 - Banco {Norte}|0|20|-20|0|20|-20",
          QString::fromUtf8("*1210001|      1210001 - Conta à ordem|0|20|-20|0|20|-20"),
          "6|6 - Gastos|20|0|20|20|0|20", QString::fromUtf8("62|  62 - Fornecimentos e serviços|20|0|20|20|0|20"),
          QString::fromUtf8("622|    622 - Serviços especializados|20|0|20|20|0|20"),
          "6221|      6221 - Trabalhos especializados|20|0|20|20|0|20"}},
        // Closing: every journal, the closing entry too.
        {{Closing, "2024-03-01", "2024-03-31", 1, 1, 0, "1", "99999"},
         {QString::fromUtf8("1|1 - Meios financeiros líquidos|101.125|20|81.125|1101.125|1020|81.125"),
          "2|2 - Contas a receber e a pagar|80.375|1|79.375|80.375|1|79.375",
          "6|6 - Gastos|20|10|10|20|10|10", "7|7 - Rendimentos|10|180.5|-170.5|10|180.5|-170.5"}},
        // Level 2: a sub-account follows its deepest listed ancestor, one level below it;
        // without Only_Values the accounts and sub-accounts without lines come too.
        {{Normal, "2024-03-01", "2024-03-31", 0, 2, 1, "1", "99999"},
         {QString::fromUtf8("1|1 - Meios financeiros líquidos|101.125|20|81.125|1101.125|1020|81.125"),
          "11|  11 - Caixa|101.125|0|101.125|101.125|1000|-898.875",
          QString::fromUtf8("12|  12 - Depósitos à ordem|0|20|-20|1000|20|980"),
          QString::fromUtf8("*1210001|    1210001 - Conta à ordem|0|20|-20|1000|20|980"),
          QString::fromUtf8("13|  13 - Outros depósitos|0|0|0|0|0|0"),
          "2|2 - Contas a receber e a pagar|80.375|1|79.375|80.375|1|79.375",
          "21|  21 - Clientes|80.375|1|79.375|80.375|1|79.375",
          "*21110001|    21110001 - Cliente Ana|50.375|1|49.375|50.375|1|49.375",
          "*21110002|    21110002 - Cliente Rui|0|0|0|0|0|0",
          "6|6 - Gastos|20|0|20|20|0|20", QString::fromUtf8("62|  62 - Fornecimentos e serviços|20|0|20|20|0|20"),
          "7|7 - Rendimentos|0|180.5|-180.5|0|180.5|-180.5",
          QString::fromUtf8("72|  72 - Prestações de serviços|0|180.5|-180.5|0|180.5|-180.5")}},
        // Bounds compare as text and a listed account sums all its lines whatever the
        // bounds; a sub-account whose account is outside them has no host.
        {{Normal, "2024-03-01", "2024-03-31", 1, 4, 1, "6221", "7"},
         {"6221|      6221 - Trabalhos especializados|20|0|20|20|0|20",
          "7|7 - Rendimentos|0|180.5|-180.5|0|180.5|-180.5"}},
        // A bound with an apostrophe is a bound like any other.
        {{Normal, "2024-03-01", "2024-03-31", 1, 1, 0, "1'2", "99999"},
         {"2|2 - Contas a receber e a pagar|80.375|1|79.375|80.375|1|79.375",
          "6|6 - Gastos|20|0|20|20|0|20", "7|7 - Rendimentos|0|180.5|-180.5|0|180.5|-180.5"}},
        {{Normal, "2024-03-01", "2024-03-31", 1, 4, 1, "", ""}, {}},
        // The last second of the period counts, its first second too.
        {{Normal, "2024-03-31", "2024-03-31", 1, 1, 0, "1", "99999"},
         {QString::fromUtf8("1|1 - Meios financeiros líquidos|0|0|0|1101.125|1020|81.125"),
          "2|2 - Contas a receber e a pagar|50.375|0|50.375|80.375|1|79.375",
          "6|6 - Gastos|0|0|0|20|0|20", "7|7 - Rendimentos|0|50.375|-50.375|0|180.5|-180.5"}},
        {{Normal, "2024-03-01", "2024-03-01", 1, 1, 0, "1", "99999"},
         {QString::fromUtf8("1|1 - Meios financeiros líquidos|100.125|0|100.125|1100.125|1000|100.125"),
          "7|7 - Rendimentos|0|100.125|-100.125|0|100.125|-100.125"}},
        // A period without lines.
        {{Normal, "2025-03-01", "2025-03-31", 1, 4, 1, "1", "99999"}, {}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(QStringLiteral("%1 %2 level %3 only %4 sub %5 '%6'..'%7'")
                         .arg(QLatin1String(k.call.procedure), QLatin1String(k.call.from))
                         .arg(k.call.level).arg(k.call.onlyValues).arg(k.call.subAccounts)
                         .arg(QString::fromUtf8(k.call.first), QString::fromUtf8(k.call.last))
                         .toStdString());
        const ado::Recordset r = c.openProcedure(QLatin1String(k.call.procedure), arguments(k.call));
        EXPECT_EQ(seeded::RowsOf(r), k.rows);
    }
}

// Entry 9 (lines on 1 and 2111) without a journal counts as with a journal that is not
// listed: in the normal and the closing trial balance, not in the adjustments'. Moved to
// the closing journal it leaves the normal trial balance only.
TEST_P(TrialBalanceProcedureTest, AnEntryWithoutAJournalCountsAsOneWithAnUnlistedJournal) {
    fixture::LoadTrialBalanceLedger(c);
    for (const char* procedure : {Normal, Adjustments, Closing}) {
        SCOPED_TRACE(procedure);
        const QVariantList args = arguments({procedure, "2024-03-01", "2024-03-31", 1, 4, 1, "1", "99999"});
        const auto rowsWithJournal = [&](const char* journal) {
            c.execute(QStringLiteral("UPDATE tbZUR_Vazideviriv SET tipo_diario_id = %1 WHERE lancamento_id = 9")
                          .arg(QLatin1String(journal)));
            return seeded::RowsOf(c.openProcedure(QLatin1String(procedure), args));
        };
        const QStringList unlisted = rowsWithJournal("0");
        const QStringList none = rowsWithJournal("NULL");
        const QStringList closing = rowsWithJournal("3");
        EXPECT_EQ(none, unlisted);
        EXPECT_EQ(none == closing, procedure != Normal);
        EXPECT_FALSE(none.isEmpty());
    }
}

TEST_P(TrialBalanceProcedureTest, TextColumnsOfARow) {
    fixture::LoadTrialBalanceLedger(c);
    ado::Recordset r = c.openProcedure(QLatin1String(Normal), arguments({Normal, "2024-03-01", "2024-03-31", 1, 4, 1, "12", "121"}));
    ASSERT_EQ(r.recordCount(), 3);
    const struct {
        const char* classe;
        const char* codigo;
        const char* codigoDescrit;
        const char* descrit;
    } expected[] = {
        {"1", "12", "12 - Depósitos à ordem", "Depósitos à ordem"},
        {"1", "121", "121 - Banco {Norte}", "Banco {Norte}"},
        {nullptr, "1210001", "1210001 - Conta à ordem", "Conta à ordem"},
    };
    for (const auto& e : expected) {
        EXPECT_EQ(r.value(QStringLiteral("classe")).isValid(), e.classe != nullptr);
        if (e.classe) EXPECT_EQ(r.value(QStringLiteral("classe")).toString(), QLatin1String(e.classe));
        EXPECT_EQ(r.value(QStringLiteral("codigo")).toString(), QLatin1String(e.codigo));
        EXPECT_EQ(r.value(QStringLiteral("codigo_descrit")).toString(), QString::fromUtf8(e.codigoDescrit));
        EXPECT_EQ(r.value(QStringLiteral("descrit")).toString(), QString::fromUtf8(e.descrit));
        r.moveNext();
    }
}

TEST_P(TrialBalanceProcedureTest, TheScriptRunsAgainOverItself) {
    const QString dir = GetParam() == Engine::Embedded ? QStringLiteral("sqlite") : QStringLiteral("postgres");
    QFile f(testenv::sourceDir() + QStringLiteral("/database/%1/3.sql").arg(dir));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString script = QString::fromUtf8(f.readAll());
    fixture::LoadTrialBalanceLedger(c);
    const QVariantList args = arguments({Closing, "2024-03-01", "2024-03-31", 1, 4, 1, "1", "99999"});
    const QStringList before = seeded::RowsOf(c.openProcedure(QLatin1String(Closing), args));
    EXPECT_NO_THROW(ado::runScript(c, script));
    EXPECT_EQ(seeded::RowsOf(c.openProcedure(QLatin1String(Closing), args)), before);
    EXPECT_FALSE(before.isEmpty());
}

// ---------------------------------------------------------------- a seeded ledger

QVariantList arguments(const seeded::TrialBalanceCall& k) {
    return {k.from.toString(Qt::ISODate) + QStringLiteral(" 00:00:00"), k.to.toString(Qt::ISODate) + QStringLiteral(" 23:59:59"),
            k.onlyValues, k.level, k.subAccounts, k.first, k.last};
}

// The amounts of the row whose code (marked as seeded::RowsOf marks it) is `code`.
QString amountsOf(const QStringList& rows, const QString& code) {
    for (const QString& r : rows)
        if (r.section(QLatin1Char('|'), 0, 0) == code) return r.section(QLatin1Char('|'), 2);
    return QString();
}

TEST_P(TrialBalanceProcedureTest, EveryRowOfASeededLedgerIsThePlainSumOfItsLines) {
    ledger::Options options;
    options.seed = 4242;
    options.accounts = 300;
    options.subAccounts = 120;
    options.lines = 20000;
    ledger::Ledger l = ledger::Generate(options);
    // Lines of other programs may name a sub-account of another account than their own:
    // the line counts in its own account's rows and in its sub-account's, whichever
    // accounts a call lists. One in the first half of 2024 on a class 6 account, with the
    // first sub-account, and its counterpart on that sub-account's account.
    const int sub = 0;
    const int host = l.subAccounts[sub].account;
    const int other = int(std::find_if(l.accounts.cbegin(), l.accounts.cend(),
                                       [](const ledger::Account& a) { return a.code.startsWith(QLatin1Char('6')) && a.code.size() == 4; }) -
                          l.accounts.cbegin());
    ASSERT_LT(other, l.accounts.size());
    const int entry = int(std::find_if(l.entries.cbegin(), l.entries.cend(),
                                       [](const ledger::Entry& e) {
                                           return e.finalised == 1 && e.journal == 1 && e.date.date() >= QDate(2024, 1, 1) &&
                                                  e.date.date() <= QDate(2024, 6, 30);
                                       }) -
                          l.entries.cbegin());
    ASSERT_LT(entry, l.entries.size());
    l.lines.push_back({entry, other, sub, 1234567, 0});
    l.lines.push_back({entry, host, -1, 0, 1234567});
    auto own = testdb::create(GetParam());
    ado::Connection c2;
    c2.open(own->program);
    ledger::Load(l, c2);

    const QString hostCode = l.accounts[host].code, otherCode = l.accounts[other].code;
    const auto call = [](const char* procedure, QDate from, QDate to, int onlyValues, int level, int subAccounts,
                         const QString& first, const QString& last) {
        return seeded::TrialBalanceCall{QLatin1String(procedure), from, to, onlyValues, level, subAccounts, first, last};
    };
    const QDate y23(2023, 1, 1), y24(2024, 1, 1);
    const seeded::TrialBalanceCall calls[] = {
        call(Normal, y24, QDate(2024, 6, 30), 1, 4, 1, QStringLiteral("1"), QStringLiteral("99999")),
        call(Closing, QDate(2024, 3, 10), QDate(2024, 12, 31), 0, 5, 1, QStringLiteral("2"), QStringLiteral("6")),
        call(Adjustments, y23, QDate(2023, 12, 31), 1, 3, 1, QStringLiteral("1"), QStringLiteral("99999")),
        // A few accounts of a large chart: the statements' net result, a branch with its
        // sub-accounts.
        call(Closing, y24, QDate(2024, 12, 31), 1, 4, 1, QStringLiteral("8181"), QStringLiteral("818199")),
        call(Normal, QDate(2023, 3, 1), QDate(2023, 9, 30), 0, 5, 1, QStringLiteral("211"), QStringLiteral("2119")),
        // The accounts of the line on another account's sub-account, alone.
        call(Normal, y24, QDate(2024, 6, 30), 1, 7, 1, hostCode, hostCode),
        call(Normal, y24, QDate(2024, 6, 30), 1, 7, 1, otherCode, otherCode),
        call(Normal, y24, QDate(2024, 6, 30), 1, 7, 1, hostCode.left(2), hostCode.left(2)),
        // Without sub-accounts the lines are summed per account alone.
        call(Normal, y24, QDate(2024, 6, 30), 1, 4, 0, QStringLiteral("1"), QStringLiteral("99999")),
        call(Closing, QDate(2024, 3, 10), QDate(2024, 12, 31), 0, 5, 0, QStringLiteral("2"), QStringLiteral("6")),
    };
    const QString subRow = QLatin1Char('*') + hostCode + l.subAccounts[sub].subcode;
    testenv::EachLocale([&] {
        QStringList subAmounts;
        for (const seeded::TrialBalanceCall& k : calls) {
            SCOPED_TRACE(QStringLiteral("%1 %2-%3 level %4 sub %5").arg(k.procedure, k.first, k.last).arg(k.level).arg(k.subAccounts).toStdString());
            const QStringList expected = seeded::ExpectedRows(l, k);
            ASSERT_GT(expected.size(), k.first == QLatin1String("1") || k.first == QLatin1String("2") ? 10 : 0);
            const QStringList rows = seeded::RowsOf(c2.openProcedure(k.procedure, arguments(k)));
            EXPECT_EQ(rows.join(QLatin1Char('\n')).toStdString(), expected.join(QLatin1Char('\n')).toStdString());
            if (k.procedure == QLatin1String(Normal) && k.subAccounts == 1 && k.from == y24 && !amountsOf(rows, subRow).isEmpty())
                subAmounts << amountsOf(rows, subRow);
        }
        // The sub-account's one figure, from the whole chart, its account alone and its
        // class's branch.
        ASSERT_EQ(subAmounts.size(), 3);
        EXPECT_EQ(subAmounts.count(subAmounts.first()), 3) << subAmounts.join(QLatin1Char('\n')).toStdString();
    });
}

INSTANTIATE_ENGINES(TrialBalanceProcedureTest);

}  // namespace
