// The trial balance on the seeded ledger of CONTAB_BENCH_LINES lines (default
// 1,000,000; 5,000 accounts, 2,000 sub-accounts, two years): the system's own, from the
// procedure call to the viewer's filled rows and totals, against the hand-written rollup
// (sum the finalised lines of the accumulated range once per account, roll the sums up
// to every prefix of 1 to 4 characters, join the accounts) on the same connection.
// Targets: at most 1.5 times the rollup on each engine, and on the server 1.2 times at
// 100,000 and at 1,000,000 lines.
//
// TrialBalanceAgainstRollup takes the two in turn on one connection and gives their
// ratio; run with --benchmark_repetitions=5, each repetition gives its own.
//
// Also measured: the trial balance with sub-accounts, the rollup on a bare engine
// connection (SQLite's own handle without our functions, a bare QtSql connection to the
// server) and the naive join of every account to its descendants' lines.
//
// And on the embedded engine, the machine's own limit: a bare scan in C through
// SQLite's own API (BareScan), which reads the entries that count into memory, steps
// through the lines keeping those of the period (their dates compared as the texts
// they are, as the procedure compares them), sums them per account in a hash map and
// rolls the sums up to the listed accounts of 1 to 4 characters. Target: the trial
// balance at most 1.3 times it, at 5,000,000 lines as at 1,000,000, both on the second
// call of a connection kept open (TrialBalance, as a user's work in one login makes it)
// and on the first call of a new one (TrialBalanceFirstCall; the opening itself is not
// timed). TrialBalanceAgainstBareScan and TrialBalanceFirstCallAgainstBareScan take
// each form in turn with the scan and give their ratio.
//
// Before anything is timed, every row of the measured call, with and without
// sub-accounts, is compared on each engine with the generated lines summed again in C++;
// any difference stops the benchmark with an error.
//
// The embedded database is kept in CONTAB_BENCH_DIR (default: <temp>/contabilidade-bench)
// and loaded once; PostgreSQL is used when scripts/pg-server.sh's server is up
// (CONTAB_TEST_PG_*), its database kept while the server lives.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTreeWidget>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "Shared_Modules/modSession.h"
#include "benchmarks/ledger/BenchDatabase.h"
#include "benchmarks/ledger/LedgerGenerator.h"
#include "platform/ado/Connection.h"
#include "platform/ado/EmbeddedServer.h"
#include "platform/ado/Scripts.h"
#include "platform/events/Application.h"
#include "reports/frmBalanceteVisualizar.h"
#include "reports/modReports.h"
#include "tests/support/SeededTrialBalance.h"

namespace {

using bench::database;
using bench::Engine;
using bench::engineName;

// The window's settings of the measured trial balance: normal, 1 January to 30 June of
// the ledger's second year, level 4, only accounts with values, accounts '1' to '99999'.
mapas::TrialBalanceCall measuredCall(int subAccounts) {
    mapas::TrialBalanceCall call;
    call.procedure = QStringLiteral("spGET_BALANCETE_NORMAL");
    const int year = ledger::Options().firstYear + 1;
    call.dataInicio = QDate(year, 1, 1);
    call.dataFim = QDate(year, 6, 30);
    call.onlyValues = 1;
    call.nivel = 4;
    call.vuvudedez = subAccounts;
    call.contaInicio = QStringLiteral("1");
    call.contaFim = QStringLiteral("99999");
    return call;
}

// The hand-written rollup. `collate` pins the text comparisons of a bare connection,
// which lacks the schema's own collation. On the embedded engine the lines are grouped
// by +conta_id so that they are read in table order, not through the account index.
QString rollupQuery(Engine e, const QString& collate = QString()) {
    const int year = ledger::Options().firstYear + 1;
    QStringList levels;
    for (int k = 1; k <= 4; ++k)
        levels << QStringLiteral("SELECT substr(codigo, 1, %1) AS prefixo, debito, credito FROM c "
                                 "WHERE length(codigo) >= %1")
                      .arg(k);
    return QStringLiteral(
               "WITH s AS (SELECT d.conta_id, SUM(d.debito) AS debito, SUM(d.credito) AS credito "
               "FROM tbZUR_Vazideviriv_Details d JOIN tbZUR_Vazideviriv v ON v.lancamento_id = d.lancamento_id "
               "WHERE (v.finalizado IS NULL OR v.finalizado <> 0) "
               "AND d.data >= '%1-01-01 00:00:00' AND d.data <= '%1-06-30 23:59:59' GROUP BY %4d.conta_id), "
               "c AS (SELECT a.codigo%2 AS codigo, s.debito, s.credito FROM s JOIN tbZUR_Contas a ON a.conta_id = s.conta_id), "
               "p AS (%3) "
               "SELECT a.codigo, a.descrit, SUM(p.debito) AS debitos, SUM(p.credito) AS creditos "
               "FROM tbZUR_Contas a JOIN p ON p.prefixo = a.codigo%2 "
               "WHERE length(a.codigo) <= 4 GROUP BY a.codigo%2, a.descrit ORDER BY a.codigo%2")
        .arg(year)
        .arg(collate, levels.join(QStringLiteral(" UNION ALL ")),
             e == Engine::Embedded ? QStringLiteral("+") : QString());
}

// Every listed account joined to the lines of all its descendants.
QString naiveQuery() {
    const int year = ledger::Options().firstYear + 1;
    return QStringLiteral(
               "SELECT a.codigo, a.descrit, SUM(d.debito) AS debitos, SUM(d.credito) AS creditos "
               "FROM tbZUR_Contas a JOIN tbZUR_Contas c ON substr(c.codigo, 1, length(a.codigo)) = a.codigo "
               "JOIN tbZUR_Vazideviriv_Details d ON d.conta_id = c.conta_id "
               "JOIN tbZUR_Vazideviriv v ON v.lancamento_id = d.lancamento_id "
               "WHERE length(a.codigo) <= 4 AND (v.finalizado IS NULL OR v.finalizado <> 0) "
               "AND d.data >= '%1-01-01 00:00:00' AND d.data <= '%1-06-30 23:59:59' "
               "GROUP BY a.codigo, a.descrit ORDER BY a.codigo")
        .arg(year);
}

void BM_TrialBalance(benchmark::State& state, Engine e, int subAccounts) {
    sm::ModuleSession& m = sm::Module();
    m.SqlServer.open(database(e).values);
    mapas::frmBalanceteVisualizar viewer;
    const mapas::TrialBalanceCall call = measuredCall(subAccounts);
    int rows = 0;
    for (auto _ : state) {
        state.PauseTiming();
        viewer.ListView1->clear();
        state.ResumeTiming();
        ado::Recordset r = mapas::RunCall(call);
        viewer.ShowRows(r);
        rows = viewer.ListView1->topLevelItemCount();
    }
    state.counters["rows"] = rows;
    m.SqlServer.close();
}

// The first call on a connection just opened: the opening, and the closing of the one
// before, are not timed.
void BM_TrialBalanceFirstCall(benchmark::State& state, Engine e) {
    sm::ModuleSession& m = sm::Module();
    mapas::frmBalanceteVisualizar viewer;
    const mapas::TrialBalanceCall call = measuredCall(0);
    int rows = 0;
    for (auto _ : state) {
        state.PauseTiming();
        viewer.ListView1->clear();
        m.SqlServer.close();
        m.SqlServer.open(database(e).values);
        state.ResumeTiming();
        ado::Recordset r = mapas::RunCall(call);
        viewer.ShowRows(r);
        rows = viewer.ListView1->topLevelItemCount();
    }
    state.counters["rows"] = rows;
    m.SqlServer.close();
}

// Every row of the measured call, with and without sub-accounts, against the generated
// lines summed again in C++. False, with the first difference told, on any difference.
bool sumsAreExact(Engine e) {
    sm::ModuleSession& m = sm::Module();
    m.SqlServer.open(database(e).values);
    bool exact = true;
    for (int subAccounts : {1, 0}) {
        const mapas::TrialBalanceCall call = measuredCall(subAccounts);
        const QStringList rows = seeded::RowsOf(mapas::RunCall(call));
        const QStringList expected =
            seeded::ExpectedRows(bench::theLedger(), {call.procedure, call.dataInicio, call.dataFim, call.onlyValues,
                                                      call.nivel, call.vuvudedez, call.contaInicio, call.contaFim});
        for (qsizetype i = 0; i < std::max(rows.size(), expected.size()); ++i) {
            if (rows.value(i) == expected.value(i)) continue;
            std::fprintf(stderr, "%s, %s sub-accounts: row %lld is\n  %s\nand the lines sum to\n  %s\n", engineName(e),
                         subAccounts ? "with" : "without", static_cast<long long>(i + 1), qPrintable(rows.value(i)),
                         qPrintable(expected.value(i)));
            exact = false;
            break;
        }
        if (exact) std::fprintf(stderr, "%s: %lld rows %s sub-accounts, exact.\n", engineName(e),
                                static_cast<long long>(rows.size()), subAccounts ? "with" : "without");
    }
    m.SqlServer.close();
    return exact;
}

void BM_Rollup(benchmark::State& state, Engine e) {
    ado::Connection c;
    c.open(database(e).values);
    const QString sql = rollupQuery(e);
    int rows = 0;
    for (auto _ : state) rows = c.openRecordset(sql).recordCount();
    state.counters["rows"] = rows;
}

// `baseline` and the trial balance (`call`, shown in `viewer`) taken in turn at every
// iteration, so that both meet the same load of the machine and the same state of the
// caches; `between` runs untimed before each pair. The time is the pair's. Counters: each
// one's mean ("<name>_ms", "trial_balance_ms") and the ratio of the trial balance to the
// baseline ("to_<name>"). Run with repetitions, each repetition gives its own ratio.
template <class Baseline, class Between>
void takeInTurn(benchmark::State& state, const std::string& name, mapas::frmBalanceteVisualizar& viewer,
                const mapas::TrialBalanceCall& call, Baseline baseline, Between between) {
    double baselineMs = 0, trialBalanceMs = 0;
    QElapsedTimer t;
    for (auto _ : state) {
        state.PauseTiming();
        viewer.ListView1->clear();
        between();
        state.ResumeTiming();
        t.start();
        baseline();
        baselineMs += double(t.nsecsElapsed()) / 1e6;
        t.start();
        ado::Recordset r = mapas::RunCall(call);
        viewer.ShowRows(r);
        trialBalanceMs += double(t.nsecsElapsed()) / 1e6;
    }
    const double n = double(state.iterations());
    state.counters[name + "_ms"] = baselineMs / n;
    state.counters["trial_balance_ms"] = trialBalanceMs / n;
    state.counters["to_" + name] = trialBalanceMs / baselineMs;
}

// The rollup and the trial balance taken in turn on one connection (the target on the
// server).
void BM_TrialBalanceAgainstRollup(benchmark::State& state, Engine e) {
    sm::ModuleSession& m = sm::Module();
    m.SqlServer.open(database(e).values);
    mapas::frmBalanceteVisualizar viewer;
    const QString sql = rollupQuery(e);
    takeInTurn(
        state, "rollup", viewer, measuredCall(0),
        [&] { benchmark::DoNotOptimize(m.SqlServer.openRecordset(sql).recordCount()); }, [] {});
    m.SqlServer.close();
}

void BM_NaivePrefixJoin(benchmark::State& state, Engine e) {
    ado::Connection c;
    c.open(database(e).values);
    int rows = 0;
    for (auto _ : state) rows = c.openRecordset(naiveQuery()).recordCount();
    state.counters["rows"] = rows;
}

int binaryCompare(void*, int n1, const void* a, int n2, const void* b) {
    const int r = std::memcmp(a, b, size_t(std::min(n1, n2)));
    return r != 0 ? r : n1 - n2;
}

void BM_BareRollup(benchmark::State& state, Engine e) {
    int rows = 0;
    if (e == Engine::Embedded) {
        sqlite3* db = nullptr;
        sqlite3_open_v2(QFile::encodeName(database(Engine::Embedded).file).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
        // The schema names the engine's collation: a stand-in lets the statements prepare
        // (the query compares codes as BINARY; codes are digits).
        sqlite3_create_collation_v2(db, "UNICODE_NOCASE", SQLITE_UTF8, nullptr, binaryCompare, nullptr);
        const QByteArray sql = rollupQuery(Engine::Embedded, QStringLiteral(" COLLATE BINARY")).toUtf8();
        for (auto _ : state) {
            sqlite3_stmt* st = nullptr;
            sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr);
            rows = 0;
            while (sqlite3_step(st) == SQLITE_ROW) {
                benchmark::DoNotOptimize(sqlite3_column_text(st, 0));
                benchmark::DoNotOptimize(sqlite3_column_double(st, 2));
                benchmark::DoNotOptimize(sqlite3_column_double(st, 3));
                ++rows;
            }
            sqlite3_finalize(st);
        }
        sqlite3_close(db);
    } else {
        const ado::ConnectionValues v = database(Engine::Server).values;
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("bare"));
        db.setHostName(v.dataSource.section(QLatin1Char(':'), 0, 0));
        db.setPort(v.dataSource.section(QLatin1Char(':'), 1).toInt());
        db.setDatabaseName(v.initialCatalog);
        db.setUserName(v.user);
        db.setPassword(v.password);
        db.open();
        const QString sql = rollupQuery(Engine::Server);
        for (auto _ : state) {
            QSqlQuery q(db);
            q.setForwardOnly(true);
            q.exec(sql);
            rows = 0;
            while (q.next()) {
                benchmark::DoNotOptimize(q.value(0));
                benchmark::DoNotOptimize(q.value(2));
                ++rows;
            }
        }
        db.close();
    }
    state.counters["rows"] = rows;
}

// The lines of the measured call summed in C: the entries that count (finalised, in a
// journal other than 'Encerramento', or in none) read into a table by id, the lines of
// the period stepped through and summed per account in ten-thousandths, the sums rolled
// up to every prefix of 1 to 4 characters and the listed accounts with amounts counted.
// "+data": the dates are texts in a column of numeric affinity; compared bare, the
// engine would try the bounds as numbers on every line. One scan on `db` (opened
// read-only with the collation stand-in): the listed accounts with amounts, and the
// debits of the classes.
struct BareScanResult {
    int rows = 0;
    qint64 totalDebit = 0;
};

BareScanResult bareScan(sqlite3* db) {
    const int year = ledger::Options().firstYear + 1;
    const QByteArray from = QStringLiteral("%1-01-01 00:00:00").arg(year).toLatin1();
    const QByteArray to = QStringLiteral("%1-06-30 23:59:59").arg(year).toLatin1();
    const auto units = [](sqlite3_stmt* st, int col) { return std::llround(sqlite3_column_double(st, col) * 10000.0); };
    int rows = 0;
    qint64 totalDebit = 0;
    std::vector<char> counts;
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db,
                       "SELECT v.lancamento_id FROM tbZUR_Vazideviriv v "
                       "LEFT JOIN tbZUR_Diario_Tipos j ON j.tipo_diario_id = v.tipo_diario_id "
                       "WHERE (v.finalizado IS NULL OR v.finalizado <> 0) "
                       "AND (j.descrit IS NULL OR j.descrit <> 'Encerramento' COLLATE NOCASE)",
                       -1, &st, nullptr);
    while (sqlite3_step(st) == SQLITE_ROW) {
        const sqlite3_int64 id = sqlite3_column_int64(st, 0);
        if (id < 0) continue;
        if (size_t(id) >= counts.size()) counts.resize(size_t(id) + 1 + counts.size() / 2, 0);
        counts[size_t(id)] = 1;
    }
    sqlite3_finalize(st);

    struct Sums {
        qint64 debit = 0, credit = 0;
    };
    std::unordered_map<sqlite3_int64, Sums> byAccount;
    sqlite3_prepare_v2(db,
                       "SELECT lancamento_id, conta_id, debito, credito FROM tbZUR_Vazideviriv_Details "
                       "WHERE +data >= ?1 AND +data <= ?2",
                       -1, &st, nullptr);
    sqlite3_bind_text(st, 1, from.constData(), int(from.size()), SQLITE_STATIC);
    sqlite3_bind_text(st, 2, to.constData(), int(to.size()), SQLITE_STATIC);
    while (sqlite3_step(st) == SQLITE_ROW) {
        const sqlite3_int64 entry = sqlite3_column_int64(st, 0);
        if (entry < 0 || size_t(entry) >= counts.size() || !counts[size_t(entry)]) continue;
        Sums& s = byAccount[sqlite3_column_int64(st, 1)];
        s.debit += units(st, 2);
        s.credit += units(st, 3);
    }
    sqlite3_finalize(st);

    std::unordered_map<std::string, Sums> byPrefix;
    std::set<std::string> listed;
    sqlite3_prepare_v2(db, "SELECT conta_id, codigo FROM tbZUR_Contas", -1, &st, nullptr);
    while (sqlite3_step(st) == SQLITE_ROW) {
        const char* text = reinterpret_cast<const char*>(sqlite3_column_text(st, 1));
        if (!text) continue;
        const std::string code(text);
        if (!code.empty() && code.size() <= 4 && code >= "1" && code <= "99999") listed.insert(code);
        const auto found = byAccount.find(sqlite3_column_int64(st, 0));
        if (found == byAccount.end()) continue;
        for (size_t k = 1; k <= std::min<size_t>(4, code.size()); ++k) {
            Sums& p = byPrefix[code.substr(0, k)];
            p.debit += found->second.debit;
            p.credit += found->second.credit;
        }
    }
    sqlite3_finalize(st);
    rows = 0;
    totalDebit = 0;
    for (const std::string& code : listed) {
        const auto p = byPrefix.find(code);
        if (p == byPrefix.end() || (p->second.debit == 0 && p->second.credit == 0)) continue;
        ++rows;
        if (code.size() == 1) totalDebit += p->second.debit;
    }
    return {rows, totalDebit};
}

sqlite3* openBare() {
    sqlite3* db = nullptr;
    sqlite3_open_v2(QFile::encodeName(database(Engine::Embedded).file).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_create_collation_v2(db, "UNICODE_NOCASE", SQLITE_UTF8, nullptr, binaryCompare, nullptr);
    return db;
}

void BM_BareScan(benchmark::State& state) {
    sqlite3* db = openBare();
    BareScanResult r;
    for (auto _ : state) r = bareScan(db);
    sqlite3_close(db);
    state.counters["rows"] = r.rows;
    state.counters["debits"] = double(r.totalDebit) / 10000.0;
}

// The bare scan and the trial balance taken in turn, as TrialBalanceAgainstRollup takes
// the rollup: each on a connection kept open (the trial balance's second and later
// calls), or with `firstCall` the trial balance on a connection just opened (the opening
// not timed).
void BM_TrialBalanceAgainstBareScan(benchmark::State& state, bool firstCall) {
    sm::ModuleSession& m = sm::Module();
    const ado::ConnectionValues values = database(Engine::Embedded).values;
    m.SqlServer.open(values);
    sqlite3* db = openBare();
    mapas::frmBalanceteVisualizar viewer;
    const mapas::TrialBalanceCall call = measuredCall(0);
    // On the kept connection every timed call is a second or later one.
    if (!firstCall) {
        ado::Recordset first = mapas::RunCall(call);
        viewer.ShowRows(first);
    }
    takeInTurn(
        state, "bare_scan", viewer, call, [&] { benchmark::DoNotOptimize(bareScan(db).rows); },
        [&] {
            if (!firstCall) return;
            m.SqlServer.close();
            m.SqlServer.open(values);
        });
    sqlite3_close(db);
    m.SqlServer.close();
}


}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    bench::useBenchFolder();
    events::Application app(argc, argv);

    for (Engine e : bench::enginesToMeasure())
        if (!sumsAreExact(e)) {
            std::fprintf(stderr, "The trial balance is not the sum of the ledger's lines: nothing was timed.\n");
            return 1;
        }
    for (Engine e : bench::enginesToMeasure()) {
        const std::string n = engineName(e);
        benchmark::RegisterBenchmark(("Rollup/" + n).c_str(), BM_Rollup, e)->Unit(benchmark::kMillisecond)->MinTime(3)->UseRealTime();
        if (e == Engine::Embedded) {
            benchmark::RegisterBenchmark("BareScan/SQLite", BM_BareScan)->Unit(benchmark::kMillisecond)->MinTime(3);
            benchmark::RegisterBenchmark("TrialBalanceAgainstBareScan/SQLite", BM_TrialBalanceAgainstBareScan, false)
                ->Unit(benchmark::kMillisecond)->MinTime(3)->UseRealTime();
            benchmark::RegisterBenchmark("TrialBalanceFirstCallAgainstBareScan/SQLite", BM_TrialBalanceAgainstBareScan, true)
                ->Unit(benchmark::kMillisecond)->MinTime(3)->UseRealTime();
        }
        benchmark::RegisterBenchmark(("TrialBalance/" + n).c_str(), BM_TrialBalance, e, 0)
            ->Unit(benchmark::kMillisecond)->MinTime(3)->UseRealTime();
        benchmark::RegisterBenchmark(("TrialBalanceSubAccounts/" + n).c_str(), BM_TrialBalance, e, 1)
            ->Unit(benchmark::kMillisecond)->MinTime(3)->UseRealTime();
        benchmark::RegisterBenchmark(("TrialBalanceFirstCall/" + n).c_str(), BM_TrialBalanceFirstCall, e)
            ->Unit(benchmark::kMillisecond)->MinTime(3)->UseRealTime();
        benchmark::RegisterBenchmark(("TrialBalanceAgainstRollup/" + n).c_str(), BM_TrialBalanceAgainstRollup, e)
            ->Unit(benchmark::kMillisecond)->MinTime(3)->UseRealTime();
        benchmark::RegisterBenchmark(("BareRollup/" + n).c_str(), BM_BareRollup, e)
            ->Unit(benchmark::kMillisecond)->MinTime(3)->UseRealTime();
        benchmark::RegisterBenchmark(("NaivePrefixJoin/" + n).c_str(), BM_NaivePrefixJoin, e)
            ->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
