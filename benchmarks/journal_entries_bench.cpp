// Journal entries. Targets:
//  - DoFinalizar of a 20-line entry through the entry window (offscreen): under 50 ms on
//    either engine. Baseline: the same writes as bare statements in one transaction.
//  - DoFillVazideviriv(0) of a 1,000-line entry: under 0.3 s. Baseline: reading the view's
//    rows alone.
//  - On PostgreSQL, 4 worker processes (this program started again as workers) finalising
//    20-line entries at once keep an aggregate rate of at least 80% of one process alone;
//    afterwards every line holds exactly one number and the numbers form one run.
// Without a PostgreSQL server (CONTAB_TEST_PG_*) the server cases skip, saying so.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QSet>
#include <QTreeWidget>
#include <memory>

#include "Shared_Modules/modEncriptSerial.h"
#include "Shared_Modules/modLogin.h"
#include "Shared_Modules/modRegistry.h"
#include "Shared_Modules/modSession.h"
#include "journal/entries/frmMain.h"
#include "journal/entries/modFinalizar.h"
#include "platform/ado/Connection.h"
#include "platform/events/Application.h"
#include "platform/ui/Boxes.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/TestEnvironment.h"

namespace {

// Number of worker processes in the concurrent case; that case also finalises kEntriesPerWorker
// entries in one process to get the single-process rate it compares against.
constexpr int kWorkers = 4;
// Each worker finalises 60 entries of 20 lines, so the four-worker run finalises 240 entries and
// 4,800 lines, and the one-process run finalises 60 entries and 1,200 lines.
constexpr int kEntriesPerWorker = 60;

// A ledger with two journals, two accounts and sub-accounts; the module logged in on it.
struct Ledger {
    // Owns the engine's test database; ledgers[] keeps one Ledger per engine for the whole run.
    std::unique_ptr<testdb::TestDatabase> db;
    // Seeds the reference rows through a separate connection opened with the program credentials:
    // one journal type, accounts 1 and 2 with one sub-account each, and the counters reg_no
    // (starting at 1) and ano (2024).
    explicit Ledger(testdb::Engine engine) {
        db = testdb::create(engine);
        ado::Connection c;
        c.open(db->program);
        c.execute(QStringLiteral("INSERT INTO tbZUR_Diario_Tipos (tipo_diario_id, descrit) VALUES (1, 'Diário Geral')"));
        c.execute(QStringLiteral("INSERT INTO tbZUR_Contas (conta_id, codigo, descrit) VALUES (1, '11', 'Caixa'), "
                                 "(2, '21', 'Clientes')"));
        c.execute(QStringLiteral("INSERT INTO tbZUR_VuvUdedez (sub_conta_id, conta_id, subcodigo, descrit) VALUES "
                                 "(1, 1, '0001', 'Caixa da sede'), (2, 2, '0007', 'Cliente Ana')"));
        c.execute(QStringLiteral("INSERT INTO tbZUR_Contadores (nome, contador) VALUES ('reg_no', 1), ('ano', 2024)"));
    }
    // Closes the module's shared connection and clears LoggedIn first, so the login that follows
    // opens it again on this ledger's database, using the settings written just before it under
    // the same key.
    void login() {
        sm::ModuleSession& m = sm::Module();
        m.SqlServer.close();
        m.LoggedIn = false;
        const QString key = sm::SettingsKey(QString());
        sm::DefinirValorString(key, QStringLiteral("dtSecurityInfo"), db->program.securityInfo);
        sm::DefinirValorString(key, QStringLiteral("dtUser"), db->program.user);
        sm::DefinirValorString(key, QStringLiteral("dtPassword"), sm::EncriptSerial(db->program.password));
        sm::DefinirValorString(key, QStringLiteral("dtInitialCatalog"), db->program.initialCatalog);
        sm::DefinirValorString(key, QStringLiteral("dtDataSource"), db->program.dataSource);
        sm::ModuleLogin(db->user.user, sm::EncriptSerial(db->user.password));
    }
};

// An open entry of `lines` balanced lines; its id.
int makeEntry(ado::Connection& c, const QString& owner, int lines) {
    // The header starts open (finalizado 0) with valor 0 and the given owner as created_by; its id
    // is read back through lastIdentity on the same connection.
    c.execute(QStringLiteral("INSERT INTO tbZUR_Vazideviriv (data, tipo_diario_id, created_by, valor, finalizado) "
                             "VALUES ('2024-03-15 00:00:00', 1, '%1', 0, 0)")
                  .arg(owner));
    const int id = c.lastIdentity().toInt();
    QStringList values;
    // Lines alternate sides: an even i debits 12.34 on account and sub-account 1, an odd i credits
    // 12.34 on account and sub-account 2. An even count therefore balances; 20 lines give 10 ×
    // 12.34 = 123.4 on each side.
    for (int i = 0; i < lines; ++i)
        values << QStringLiteral("(%1, %2, %2, 'Linha %3', %4, %5, '2024-03-15 00:00:00')")
                      .arg(id)
                      .arg(i % 2 ? 2 : 1)
                      .arg(i)
                      .arg(i % 2 ? QStringLiteral("0") : QStringLiteral("12.34"))
                      .arg(i % 2 ? QStringLiteral("12.34") : QStringLiteral("0"));
    // All lines go in one multi-row INSERT, so building the entry costs one statement whatever its
    // size.
    c.execute(QStringLiteral("INSERT INTO tbZUR_Vazideviriv_Details (lancamento_id, conta_id, sub_conta_id, descrit, "
                             "debito, credito, data) VALUES ") +
              values.join(QLatin1Char(',')));
    return id;
}

// Returns true after marking the benchmark skipped; the caller must return at once and touch no
// database.
bool skipWithoutServer(benchmark::State& state, testdb::Engine engine) {
    if (engine == testdb::Engine::Server && !testenv::serverAvailable()) {
        state.SkipWithError("skipped: no PostgreSQL server (CONTAB_TEST_PG_HOST)");
        return true;
    }
    return false;
}

// Dropped by main() before the statics they use go.
std::unique_ptr<Ledger> ledgers[2];

// Builds the engine's ledger on first use, indexing by int(engine), so the engines must be 0 and
// 1. It logs in again on every call, so the shared connection always points at the engine the
// benchmark runs on.
Ledger& ledger(testdb::Engine engine) {
    auto& l = ledgers[int(engine)];
    if (!l) l = std::make_unique<Ledger>(engine);
    l->login();
    return *l;
}

void BM_DoFinalizar20Lines(benchmark::State& state) {
    const auto engine = testdb::Engine(state.range(0));
    if (skipWithoutServer(state, engine)) return;
    Ledger& l = ledger(engine);
    // The entries are written through the module's shared connection, the same one the window
    // uses.
    ado::Connection& c = sm::Module().SqlServer;
    for (auto _ : state) {
        // Creating the entry, loading the window and opening the entry stay outside the timed
        // region; only DoFinalizar is measured.
        state.PauseTiming();
        const int id = makeEntry(c, l.db->user.user, 20);
        auto* w = new journal::frmMain;
        w->Load();
        // DoOpen takes its arguments by reference, so copies are passed rather than id itself.
        int entry = id, line = 0;
        w->DoOpen(entry, line);
        QCoreApplication::processEvents();  // shown and painted, as the user sees it before the click
        state.ResumeTiming();
        if (!w->DoFinalizar()) state.SkipWithError("not finalised");
        // Deleting the window is also left out of the timing.
        state.PauseTiming();
        delete w;
        state.ResumeTiming();
    }
}

// The writes of finalising alone, as bare statements in one transaction.
void BM_Baseline_FinaliseStatements(benchmark::State& state) {
    const auto engine = testdb::Engine(state.range(0));
    if (skipWithoutServer(state, engine)) return;
    Ledger& l = ledger(engine);
    ado::Connection& c = sm::Module().SqlServer;
    // Registration numbers come from this local counter, rising by one per line across all
    // iterations, not from tbZUR_Contadores.
    int number = 1000000;
    for (auto _ : state) {
        state.PauseTiming();
        const int id = makeEntry(c, l.db->user.user, 20);
        state.ResumeTiming();
        // The timed region is one write transaction: read the entry's line ids, update each line,
        // then mark the header finalised.
        c.beginWriteTrans();
        ado::Recordset rs = c.openRecordset(
            QStringLiteral("SELECT diario_id FROM tbZUR_Vazideviriv_Details WHERE lancamento_id = %1").arg(id));
        for (; !rs.eof(); rs.moveNext())
            c.execute(QStringLiteral("UPDATE tbZUR_Vazideviriv_Details SET reg_no = %1, ano = 2024, conta = '11', "
                                     "sub_conta = '0001' WHERE diario_id = %2")
                          .arg(number++)
                          .arg(rs.value(0).toInt()));
        // 123.4 is the debit total of a 20-line entry from makeEntry (10 × 12.34).
        c.execute(QStringLiteral("UPDATE tbZUR_Vazideviriv SET finalizado = 1, valor = 123.4 WHERE lancamento_id = %1").arg(id));
        c.commitTrans();
    }
}

void BM_DoFillVazideviriv1000Lines(benchmark::State& state) {
    const auto engine = testdb::Engine(state.range(0));
    if (skipWithoutServer(state, engine)) return;
    Ledger& l = ledger(engine);
    // Static, so the 1,000-line entry is created once per engine per process and reused on later
    // runs of this benchmark.
    static int entry[2] = {0, 0};
    if (!entry[int(engine)]) entry[int(engine)] = makeEntry(sm::Module().SqlServer, l.db->user.user, 1000);
    journal::frmMain w;
    w.Load();
    int id = entry[int(engine)], line = 0;
    w.DoOpen(id, line);
    // Each iteration refills the whole list on the already-open entry; only the fill is timed.
    for (auto _ : state) {
        int all = 0;
        w.DoFillVazideviriv(all);
    }
    // Checked once after the loop, on the last fill only.
    if (w.ListView1->topLevelItemCount() != 1000) state.SkipWithError("the list is not complete");
}

// Reading the view's rows alone.
void BM_Baseline_ReadView1000Lines(benchmark::State& state) {
    const auto engine = testdb::Engine(state.range(0));
    if (skipWithoutServer(state, engine)) return;
    Ledger& l = ledger(engine);
    // A separate static from the fill benchmark's, so this baseline creates its own 1,000-line
    // entry.
    static int entry[2] = {0, 0};
    if (!entry[int(engine)]) entry[int(engine)] = makeEntry(sm::Module().SqlServer, l.db->user.user, 1000);
    for (auto _ : state) {
        ado::Recordset rs = sm::Module().SqlServer.openRecordset(
            QStringLiteral("SELECT * FROM vwZUR_Vazideviriv_Details WHERE lancamento_id = %1 ORDER BY diario_id")
                .arg(entry[int(engine)]));
        // recordCount makes the rows be read; DoNotOptimize keeps that from being dropped.
        benchmark::DoNotOptimize(rs.recordCount());
    }
}

// Starts `count` workers at once, each finalising its own entries; the wall time in ms.
double runWorkers(const ado::ConnectionValues& v, const QList<QList<int>>& entries) {
    // The timer starts before the first process is launched, so the wall time includes starting
    // every worker.
    QList<QProcess*> workers;
    QElapsedTimer t;
    t.start();
    for (const QList<int>& ids : entries) {
        auto* p = new QProcess;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("CONTAB_BENCH_PASSWORD"), v.password);
        p->setProcessEnvironment(env);
        // The worker reads args 2–4 as data source, catalog and user (after the program path and
        // --worker) and the entry ids from position 5 on. The password travels in the environment
        // instead.
        QStringList args{QStringLiteral("--worker"), v.dataSource, v.initialCatalog, v.user};
        for (int id : ids) args << QString::number(id);
        p->start(QCoreApplication::applicationFilePath(), args);
        workers << p;
    }
    for (QProcess* p : workers) {
        // Waits with no timeout; exit codes are not read, so a failed worker shows up only in the
        // final numbering check.
        p->waitForFinished(-1);
        delete p;
    }
    return t.elapsed();
}

void BM_FinaliseFourWorkersOnServer(benchmark::State& state) {
    if (skipWithoutServer(state, testdb::Engine::Server)) return;
    Ledger& l = ledger(testdb::Engine::Server);
    ado::Connection c;
    c.open(l.db->program);
    // Empties both entry tables and resets reg_no to 1, so the check at the end sees only the
    // lines this benchmark creates.
    c.execute(QStringLiteral("DELETE FROM tbZUR_Vazideviriv_Details; DELETE FROM tbZUR_Vazideviriv; "
                             "UPDATE tbZUR_Contadores SET contador = 1 WHERE nome = 'reg_no'"));
    // The entries are all created before runWorkers starts its timer, so creation is not part of
    // the measured time.
    const auto entriesFor = [&](int workers) {
        QList<QList<int>> lists;
        for (int w = 0; w < workers; ++w) {
            QList<int> ids;
            for (int i = 0; i < kEntriesPerWorker; ++i) ids << makeEntry(c, l.db->program.user, 20);
            lists << ids;
        }
        return lists;
    };
    double single = 0, four = 0;
    for (auto _ : state) {
        const auto one = entriesFor(1);
        const double ms1 = runWorkers(l.db->program, one);
        const auto many = entriesFor(kWorkers);
        const double ms4 = runWorkers(l.db->program, many);
        // Rates are entries per second; for example, 60 entries in 1,500 ms give 40/s, and 240
        // entries in 2,000 ms give 120/s, a ratio of 3.
        single = kEntriesPerWorker / (ms1 / 1000.0);
        four = kWorkers * kEntriesPerWorker / (ms4 / 1000.0);
        // With manual time, the reported time is the four-worker wall time alone.
        state.SetIterationTime(ms4 / 1000.0);
    }
    state.counters["entries_per_s_one_process"] = single;
    state.counters["entries_per_s_four_processes"] = four;
    state.counters["ratio"] = four / single;
    // Every line numbered once, the numbers one run without gaps or repeats.
    ado::Recordset rs = c.openRecordset(QStringLiteral(
        "SELECT count(*) AS n, count(reg_no) AS numbered, count(DISTINCT reg_no) AS distinct_numbers, "
        "min(reg_no) AS first, max(reg_no) AS last FROM tbZUR_Vazideviriv_Details"));
    // The run holds when every line has a number, all numbers differ, and max − min + 1 equals the
    // count. For example, 6,000 lines numbered 101..6100 give 6100 − 101 + 1 = 6,000.
    const qlonglong n = rs.value("n").toLongLong();
    const bool run = rs.value("numbered").toLongLong() == n && rs.value("distinct_numbers").toLongLong() == n &&
                     rs.value("last").toLongLong() - rs.value("first").toLongLong() + 1 == n;
    state.counters["lines"] = double(n);
    state.counters["one_run_without_gaps"] = run ? 1 : 0;
    if (!run) state.SkipWithError("the registration numbers do not form one run");
}

// Arg(0) and Arg(1) become the engine index through state.range(0).
BENCHMARK(BM_Baseline_FinaliseStatements)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DoFinalizar20Lines)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Baseline_ReadView1000Lines)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DoFillVazideviriv1000Lines)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
// One iteration with manual time, so the loop body runs once and its SetIterationTime is the
// result.
BENCHMARK(BM_FinaliseFourWorkersOnServer)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// A worker: finalises the entries it is given, one after the other, on its own connection.
int worker(const QStringList& args) {
    ado::ConnectionValues v;
    v.dataSource = args.value(2);
    v.initialCatalog = args.value(3);
    v.user = args.value(4);
    v.password = qEnvironmentVariable("CONTAB_BENCH_PASSWORD");
    ado::Connection c;
    c.open(v);
    // Entries are finalised in the order given with a fixed day and year; the first one not
    // finalised ends the worker with exit code 1, and any later ids stay open.
    for (int i = 5; i < args.size(); ++i) {
        journal::FinaliseInput in;
        in.lancamentoId = args[i].toInt();
        in.day = QDate(2024, 3, 15);
        in.yearIfMissing = 2024;
        if (journal::FinaliseEntry(c, in).status != journal::FinaliseStatus::Finalised) return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // Worker mode is checked before testenv and benchmark start up, so a worker never runs
    // benchmarks; an exception escaping the worker becomes exit code 2.
    if (argc > 1 && qstrcmp(argv[1], "--worker") == 0) {
        events::CoreApplication app(argc, argv);
        try {
            return worker(app.arguments());
        } catch (const std::exception&) {
            return 2;
        }
    }
    testenv::init(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Reset only after benchmark::Shutdown, when no benchmark can use the ledgers any longer.
    for (auto& l : ledgers) l.reset();
    return 0;
}
