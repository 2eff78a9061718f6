// How the server engine sends a statement's values: as literals in an EXECUTE of the
// simple protocol (what the engine does), against apart from the statement
// (PQsendQueryPrepared; for a write alone, pipeline mode carrying its COMMIT), with the
// same number of round trips each way. An INSERT of five values, kept prepared:
// - InTransaction: one trip a statement inside an open transaction;
// - WriteAlone: the numbered BEGIN in one trip, the write with its COMMIT in the next.
// This INSERT alone is faster apart; the system's own transactions, measured in
// posting_bench and journal_entries_bench, are not (PostgresEngine::runPrepared).
// "cpu_us" is the CPU time of this process and of its server process a statement (from
// /proc/<pid>/schedstat), which a loaded machine stretches less than the wall clock.
// Needs scripts/pg-server.sh's server (CONTAB_TEST_PG_*); nothing is registered without it.
#include <benchmark/benchmark.h>
#include <libpq-fe.h>

#include <QByteArray>
#include <QString>
#include <ctime>
#include <fstream>
#include <string>

namespace {

PGconn* link() {
    static PGconn* c = [] {
        const std::string info = "host=" + qEnvironmentVariable("CONTAB_TEST_PG_HOST").toStdString() +
                                 " port=" + qEnvironmentVariable("CONTAB_TEST_PG_PORT").toStdString() +
                                 " user=" + qEnvironmentVariable("CONTAB_TEST_PG_ADMIN_USER").toStdString() +
                                 " password=" + qEnvironmentVariable("CONTAB_TEST_PG_ADMIN_PASSWORD").toStdString() +
                                 " dbname=postgres";
        return PQconnectdb(info.c_str());
    }();
    return c;
}

void drain(PGconn* c) {
    while (PGresult* r = PQgetResult(c)) PQclear(r);
}

void run(PGconn* c, const char* sql) {
    PQsendQuery(c, sql);
    drain(c);
}

double cpuMicroseconds(int backend) {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    std::ifstream f("/proc/" + std::to_string(backend) + "/schedstat");
    double ns = 0;
    f >> ns;
    return double(t.tv_sec) * 1e6 + double(t.tv_nsec) / 1e3 + ns / 1e3;
}

void prepare(PGconn* c) {
    run(c, "SET client_min_messages TO warning; DROP TABLE IF EXISTS protocol_bench; "
           "CREATE TABLE protocol_bench (id serial PRIMARY KEY, a integer, b numeric(19,4), c text, "
           "d timestamp(0), e integer)");
    run(c, "DEALLOCATE ALL");
    PQsendPrepare(c, "ins", "INSERT INTO protocol_bench (a, b, c, d, e) VALUES ($1, $2, $3, $4, $5)", 0, nullptr);
    drain(c);
}

void sendLiterals(PGconn* c, int i, const char* after) {
    const std::string n = std::to_string(i);
    const std::string sql = "EXECUTE ins ('" + n + "', '123.45', 'Texto da linha " + n +
                            "', '2026-03-29 00:00:00', '7')" + after;
    PQsendQuery(c, sql.c_str());
}

void sendApart(PGconn* c, int i) {
    const std::string n = std::to_string(i), text = "Texto da linha " + n;
    const char* values[5] = {n.c_str(), "123.45", text.c_str(), "2026-03-29 00:00:00", "7"};
    PQsendQueryPrepared(c, "ins", 5, values, nullptr, nullptr, 0);
}

void InTransaction(benchmark::State& state) {
    PGconn* c = link();
    prepare(c);
    const bool apart = state.range(0) == 1;
    run(c, "BEGIN");
    const double cpu = cpuMicroseconds(PQbackendPID(c));
    int i = 0;
    for (auto _ : state) {
        if (apart)
            sendApart(c, ++i);
        else
            sendLiterals(c, ++i, "");
        drain(c);
    }
    state.counters["cpu_us"] = (cpuMicroseconds(PQbackendPID(c)) - cpu) / double(state.iterations());
    run(c, "COMMIT");
}

void WriteAlone(benchmark::State& state) {
    PGconn* c = link();
    prepare(c);
    const bool apart = state.range(0) == 1;
    const double cpu = cpuMicroseconds(PQbackendPID(c));
    int i = 0;
    for (auto _ : state) {
        run(c, "BEGIN; SELECT pg_current_xact_id()");
        if (!apart) {
            sendLiterals(c, ++i, ";\nCOMMIT");
            drain(c);
            continue;
        }
        PQenterPipelineMode(c);
        sendApart(c, ++i);
        PQsendQueryParams(c, "COMMIT", 0, nullptr, nullptr, nullptr, nullptr, 0);
        PQpipelineSync(c);
        for (;;) {
            PGresult* r = PQgetResult(c);
            if (!r) continue;
            const ExecStatusType s = PQresultStatus(r);
            PQclear(r);
            if (s == PGRES_PIPELINE_SYNC) break;
        }
        PQexitPipelineMode(c);
    }
    state.counters["cpu_us"] = (cpuMicroseconds(PQbackendPID(c)) - cpu) / double(state.iterations());
}

const bool registered = [] {
    if (qEnvironmentVariable("CONTAB_TEST_PG_HOST").isEmpty()) return false;
    for (const int apart : {0, 1}) {
        const std::string way = apart ? "/Apart" : "/Execute";
        benchmark::RegisterBenchmark(("InTransaction" + way).c_str(), InTransaction)
            ->Arg(apart)
            ->Iterations(4000)
            ->UseRealTime();
        benchmark::RegisterBenchmark(("WriteAlone" + way).c_str(), WriteAlone)->Arg(apart)->Iterations(1000)->UseRealTime();
    }
    return true;
}();

}  // namespace

BENCHMARK_MAIN();
