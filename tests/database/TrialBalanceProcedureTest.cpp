// The three trial-balance procedures on both engines: which lines count, which rows
// come back in which order, and amounts exact to the ten-thousandth, on a small
// hand-made ledger and on a seeded ledger of 20,000 lines summed again in plain C++ (under
// each locale of the table).
#include <gtest/gtest.h>

#include <QFile>
#include <QHash>
#include <algorithm>

#include "Shared_Modules/Formats.h"
#include "Shared_Modules/Money.h"
#include "benchmarks/ledger/LedgerGenerator.h"
#include "platform/ado/Connection.h"
#include "platform/ado/Scripts.h"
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

// The decimal the value stands for, as the viewers show it: a balance must come back as
// the double nearest to its exact amount, not one a subtraction left beside it.
QString amount(const QVariant& v) {
    const auto d = util::Decimal::fromVariant(v);
    return d ? d->toPlain(QLatin1Char('.')) : QStringLiteral("null");
}

// A row as "codigo|indented text|debits|credits|balance|acc. debits|acc. credits|acc. balance",
// the code marked "*" when the row has no class (a sub-account).
QStringList rowsOf(ado::Recordset r) {
    QStringList out;
    for (r.moveFirst(); !r.eof(); r.moveNext()) {
        QStringList f;
        f << (r.value(QStringLiteral("classe")).isValid() ? QString() : QStringLiteral("*")) +
                 r.value(QStringLiteral("codigo")).toString();
        f << r.value(QStringLiteral("codigo_descrit_idented")).toString();
        for (const char* c : {"debitos", "creditos", "saldo", "debitos_ac", "creditos_ac", "saldo_ac"})
            f << amount(r.value(QLatin1String(c)));
        out << f.join(QLatin1Char('|'));
    }
    return out;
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
        EXPECT_EQ(rowsOf(r), k.rows);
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
            return rowsOf(c.openProcedure(QLatin1String(procedure), args));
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
    const QStringList before = rowsOf(c.openProcedure(QLatin1String(Closing), args));
    EXPECT_NO_THROW(ado::runScript(c, script));
    EXPECT_EQ(rowsOf(c.openProcedure(QLatin1String(Closing), args)), before);
    EXPECT_FALSE(before.isEmpty());
}

// ---------------------------------------------------------------- a seeded ledger

// The same trial balance, summed line by line in plain C++ from the generated ledger.
QStringList expectedRows(const ledger::Ledger& l, const Call& k) {
    const QDateTime from = QDateTime::fromString(QLatin1String(k.from) + QStringLiteral(" 00:00:00"), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    const QDateTime to = QDateTime::fromString(QLatin1String(k.to) + QStringLiteral(" 23:59:59"), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    const QDateTime yearStart(QDate(from.date().year(), 1, 1), QTime(0, 0));
    const QString proc = QLatin1String(k.procedure);
    QHash<int, QString> journalName;
    for (const auto& j : l.journals) journalName[j.id] = j.name;
    auto counts = [&](const ledger::Entry& e) {
        if (e.finalised == 0) return false;
        const QString name = journalName.value(e.journal);
        if (proc == QLatin1String(Normal)) return name.compare(QStringLiteral("Encerramento"), Qt::CaseInsensitive) != 0;
        if (proc == QLatin1String(Adjustments)) return name.startsWith(QStringLiteral("Regulariza"), Qt::CaseInsensitive);
        return true;
    };
    struct Sums {
        qint64 d = 0, c = 0, dac = 0, cac = 0;
    };
    QHash<QString, Sums> byPrefix;  // every prefix of every account code
    QHash<int, Sums> bySub;
    for (const auto& line : l.lines) {
        const ledger::Entry& e = l.entries[line.entry];
        if (!counts(e)) continue;
        const bool period = e.date >= from && e.date <= to;
        const bool accumulated = e.date >= yearStart && e.date <= to;
        if (!period && !accumulated) continue;
        auto add = [&](Sums& s) {
            if (period) s.d += line.debit, s.c += line.credit;
            if (accumulated) s.dac += line.debit, s.cac += line.credit;
        };
        const QString code = l.accounts[line.account].code;
        for (int n = 1; n <= code.size(); ++n) add(byPrefix[code.left(n)]);
        if (line.subAccount >= 0) add(bySub[line.subAccount]);
    }
    const QString first = QString::fromUtf8(k.first), last = QString::fromUtf8(k.last);
    QHash<QString, const ledger::Account*> listed;
    for (const auto& a : l.accounts)
        if (a.code.size() <= k.level && a.code >= first && a.code <= last) listed[a.code] = &a;
    struct Row {
        QString key;
        int order;
        QString text;
    };
    QVector<Row> rows;
    auto money = [](qint64 u) { return util::Money::fromUnits(u).toString(QLatin1Char('.')); };
    auto push = [&](const QString& key, int order, const QString& code, int indent, const QString& name, const Sums& s) {
        if (k.onlyValues == 1 && !s.d && !s.c && !s.dac && !s.cac) return;
        const QString text = (order ? QStringLiteral("*") : QString()) + code + QLatin1Char('|') +
                             QString(indent, QLatin1Char(' ')) + code + QStringLiteral(" - ") + name + QLatin1Char('|') +
                             QStringList{money(s.d), money(s.c), money(s.d - s.c), money(s.dac), money(s.cac),
                                         money(s.dac - s.cac)}.join(QLatin1Char('|'));
        rows.push_back({key, order, text});
    };
    for (const auto* a : listed) push(a->code, 0, a->code, 2 * (a->code.size() - 1), a->name, byPrefix.value(a->code));
    if (k.subAccounts == 1) {
        for (int i = 0; i < l.subAccounts.size(); ++i) {
            const auto& s = l.subAccounts[i];
            const QString account = l.accounts[s.account].code;
            QString host;
            for (int n = 1; n <= account.size(); ++n)
                if (listed.contains(account.left(n))) host = account.left(n);
            if (host.isEmpty()) continue;
            push(host, 1, account + s.subcode, 2 * host.size(), s.name, bySub.value(i));
        }
    }
    std::sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) {
        if (a.key != b.key) return a.key < b.key;
        if (a.order != b.order) return a.order < b.order;
        return a.text < b.text;
    });
    QStringList out;
    for (const Row& r : rows) out << r.text;
    return out;
}

TEST_P(TrialBalanceProcedureTest, EveryRowOfASeededLedgerIsThePlainSumOfItsLines) {
    ledger::Options options;
    options.seed = 4242;
    options.accounts = 300;
    options.subAccounts = 120;
    options.lines = 20000;
    const ledger::Ledger l = ledger::Generate(options);
    auto own = testdb::create(GetParam());
    ado::Connection c2;
    c2.open(own->program);
    ledger::Load(l, c2);
    const Call calls[] = {
        {Normal, "2024-01-01", "2024-06-30", 1, 4, 1, "1", "99999"},
        {Closing, "2024-03-10", "2024-12-31", 0, 5, 1, "2", "6"},
        {Adjustments, "2023-01-01", "2023-12-31", 1, 3, 1, "1", "99999"},
        // A few accounts of a large chart: the statements' net result, a branch with its
        // sub-accounts.
        {Closing, "2024-01-01", "2024-12-31", 1, 4, 1, "8181", "818199"},
        {Normal, "2023-03-01", "2023-09-30", 0, 5, 1, "211", "2119"},
        // Without sub-accounts the lines are summed per account alone.
        {Normal, "2024-01-01", "2024-06-30", 1, 4, 0, "1", "99999"},
        {Closing, "2024-03-10", "2024-12-31", 0, 5, 0, "2", "6"},
    };
    testenv::EachLocale([&] {
        for (const Call& k : calls) {
            SCOPED_TRACE(QStringLiteral("%1 %2-%3").arg(QLatin1String(k.procedure), QLatin1String(k.first), QLatin1String(k.last)).toStdString());
            const QStringList expected = expectedRows(l, k);
            ASSERT_GT(expected.size(), QLatin1String(k.first) == QLatin1String("1") || QLatin1String(k.first) == QLatin1String("2") ? 10 : 1);
            EXPECT_EQ(rowsOf(c2.openProcedure(QLatin1String(k.procedure), arguments(k))), expected);
        }
    });
}

INSTANTIATE_ENGINES(TrialBalanceProcedureTest);

}  // namespace
