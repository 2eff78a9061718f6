// The statements and the journal on the seeded ledger of 1,000,000 lines (two years).
//
// Balance sheet: the figures of the ledger's second year against its first (the net-
// result call, spGET_BALANCO and the sums of every assignable line), against the sum of
// two hand-written queries on the same connection: the trial balance's rollup over the
// same lines and one pass summing debits less credits per sub-account. Target: at most
// 1.2 times that sum on each engine.
//
// Journal: the document of one month of all journals (about 42,000 lines) and of two
// months, written to a file. Targets: one month under 5 s; two months at most 2.3 times
// one month. And the whole ledger's journal (both years, 1,000,000 lines), with the
// process's peak memory while it is written as the counter peak_mib. Target: under
// 300 MiB.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QTreeWidget>
#include <algorithm>
#include <sys/resource.h>

#include "Shared_Modules/modRegistry.h"
#include "Shared_Modules/modSession.h"
#include "benchmarks/ledger/BenchDatabase.h"
#include "platform/events/Application.h"
#include "reports/frmDiario.h"
#include "reports/modStatements.h"

namespace {

using bench::Engine;

int secondYear() { return ledger::Options().firstYear + 1; }

mapas::StatementPeriods years() {
    const int y = secondYear();
    return {QDate(y, 1, 1), QDate(y, 12, 31), QDate(y - 1, 1, 1), QDate(y - 1, 12, 31)};
}

void BM_BalanceSheetFigures(benchmark::State& state, Engine e) {
    sm::ModuleSession& m = sm::Module();
    m.SqlServer.open(bench::database(e).values);
    int cells = 0;
    for (auto _ : state) {
        cells = 0;
        mapas::WriteFigures(
            mapas::Statement::BalanceSheet, years(),
            [&cells](const QString& ref, const QVariant& value) {
                benchmark::DoNotOptimize(ref);
                benchmark::DoNotOptimize(value);
                ++cells;
            },
            [] {});
    }
    state.counters["cells"] = cells;
    m.SqlServer.close();
}

// The trial balance's rollup (accounts of 1 to 4 characters) over the two years' lines,
// then debits less credits per sub-account over the same lines.
void BM_HandWrittenQueries(benchmark::State& state, Engine e) {
    ado::Connection c;
    c.open(bench::database(e).values);
    const int y = secondYear();
    const QString where = QStringLiteral(
                              "WHERE (v.finalizado IS NULL OR v.finalizado <> 0) "
                              "AND d.data >= '%1-01-01 00:00:00' AND d.data <= '%2-12-31 23:59:59'")
                              .arg(y - 1)
                              .arg(y);
    QStringList levels;
    for (int k = 1; k <= 4; ++k)
        levels << QStringLiteral("SELECT substr(codigo, 1, %1) AS prefixo, debito, credito FROM c "
                                 "WHERE length(codigo) >= %1")
                      .arg(k);
    const QString rollup =
        QStringLiteral("WITH s AS (SELECT d.conta_id, SUM(d.debito) AS debito, SUM(d.credito) AS credito "
                       "FROM tbZUR_Vazideviriv_Details d JOIN tbZUR_Vazideviriv v ON v.lancamento_id = d.lancamento_id ") +
        where +
        QStringLiteral(" GROUP BY d.conta_id), "
                       "c AS (SELECT a.codigo, s.debito, s.credito FROM s JOIN tbZUR_Contas a ON a.conta_id = s.conta_id), "
                       "p AS (%1) "
                       "SELECT a.codigo, a.descrit, SUM(p.debito) AS debitos, SUM(p.credito) AS creditos "
                       "FROM tbZUR_Contas a JOIN p ON p.prefixo = a.codigo "
                       "WHERE length(a.codigo) <= 4 GROUP BY a.codigo, a.descrit ORDER BY a.codigo")
            .arg(levels.join(QStringLiteral(" UNION ALL ")));
    const QString perSubAccount =
        QStringLiteral("SELECT d.conta_id, d.sub_conta_id, SUM(d.debito - d.credito) AS saldo "
                       "FROM tbZUR_Vazideviriv_Details d JOIN tbZUR_Vazideviriv v ON v.lancamento_id = d.lancamento_id ") +
        where + QStringLiteral(" GROUP BY d.conta_id, d.sub_conta_id");
    int rows = 0;
    for (auto _ : state) rows = c.openRecordset(rollup).recordCount() + c.openRecordset(perSubAccount).recordCount();
    state.counters["rows"] = rows;
}

// The peak of the process's resident memory, in MiB: since the last resetPeak() where
// the system allows it to be reset, else since the process started.
double peakMiB() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly))
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}
void resetPeak() {
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    if (refs.open(QIODevice::WriteOnly)) refs.write("5");
}

// The journal of all journals from `from` to `to`, written to a file; with `peak`, the
// process's peak memory while it is written.
void BM_Journal(benchmark::State& state, Engine e, QDate from, QDate to, bool peak) {
    sm::ModuleSession& m = sm::Module();
    m.SqlServer.open(bench::database(e).values);
    mapas::frmDiario window;
    window.Form_Load();
    window.FXData_Inicio->setDate(from);
    window.FXData_Fim->setDate(to);
    window.ListView1->setCurrentItem(window.ListView1->topLevelItem(0));
    const QString out = QDir::tempPath() + QStringLiteral("/contabilidade-bench-Diario-%1-%2.doc")
                                               .arg(from.toString(Qt::ISODate), to.toString(Qt::ISODate));
    qint64 bytes = 0;
    double peakMib = 0;
    for (auto _ : state) {
        if (peak) resetPeak();
        QString file = out;
        if (window.DoReport(file) != out) state.SkipWithError("the journal was not written");
        if (peak) peakMib = std::max(peakMib, peakMiB());
        bytes = QFile(out).size();
    }
    state.counters["bytes"] = double(bytes);
    if (peak) state.counters["peak_mib"] = peakMib;
    QFile::remove(out);
    m.SqlServer.close();
}

void BM_JournalDocument(benchmark::State& state, Engine e, int months) {
    const QDate from(secondYear(), 3, 1);
    BM_Journal(state, e, from, from.addMonths(months).addDays(-1), false);
}

void BM_JournalWholeLedger(benchmark::State& state, Engine e) {
    BM_Journal(state, e, QDate(secondYear() - 1, 1, 1), QDate(secondYear(), 12, 31), true);
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    bench::useBenchFolder();
    events::Application app(argc, argv);
    // The journal's template: the shipped one.
    sm::DefinirValorString(sm::SettingsKey(QStringLiteral("Contabilidade")), QStringLiteral("Templates"),
                           QStringLiteral(SOURCE_DIR "/templates"));

    for (Engine e : bench::enginesToMeasure()) {
        const std::string n = bench::engineName(e);
        benchmark::RegisterBenchmark(("HandWrittenQueries/" + n).c_str(), BM_HandWrittenQueries, e)
            ->Unit(benchmark::kMillisecond)->MinTime(3)->UseRealTime();
        benchmark::RegisterBenchmark(("BalanceSheetFigures/" + n).c_str(), BM_BalanceSheetFigures, e)
            ->Unit(benchmark::kMillisecond)->MinTime(3)->UseRealTime();
        benchmark::RegisterBenchmark(("JournalOneMonth/" + n).c_str(), BM_JournalDocument, e, 1)
            ->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
        benchmark::RegisterBenchmark(("JournalTwoMonths/" + n).c_str(), BM_JournalDocument, e, 2)
            ->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
        benchmark::RegisterBenchmark(("JournalWholeLedger/" + n).c_str(), BM_JournalWholeLedger, e)
            ->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
