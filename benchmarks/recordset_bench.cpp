// Reading rows through Recordset against a bare QSqlQuery loop over the same query on
// the embedded engine. Target: Recordset at most 1.5 times the bare loop.
//
// On the server, when scripts/pg-server.sh's server is up (CONTAB_TEST_PG_*): 1,000,000
// rows of 5 columns read through Recordset, every value read once (ServerRecordset), and
// the same answer read by the client library alone, each cell's text touched once
// (ServerAnswer). Counters, in MiB: peak_mib, the process's peak during the read;
// peak_rise_mib, that peak less the memory resident before the read; answer_mib, the
// client library's answer alone (PQresultMemorySize); held_mib, the heap the recordset
// keeps resident once handed back. Target: peak_rise_mib at most 1.25 times the larger of
// answer_mib and held_mib.
#include <benchmark/benchmark.h>

#include <libpq-fe.h>
#include <malloc.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <algorithm>

#include "platform/ado/Connection.h"
#include "platform/ado/EmbeddedServer.h"
#include "platform/ado/Scripts.h"
#include "platform/events/Application.h"
#include "platform/paths/Paths.h"

namespace {

// The Fixture inserts rows in whole blocks of 1000, so Rows has to be a multiple of 1000: at
// 100500 the last block would start at 100000 and insert 1000 rows, not 500, while
// SetItemsProcessed would still count 100500.
constexpr int Rows = 100000;
// BM_BareQuery reads these columns by position, with value(2) taken as debito, so their order here
// has to stay diario_id, descrit, debito, data.
const QString Query = QStringLiteral("SELECT diario_id, descrit, debito, data FROM tbZUR_Vazideviriv_Details");

// An embedded database in a temporary directory, filled with Rows rows once and shared by both
// embedded benchmarks.
struct Fixture {
    QTemporaryDir dir;
    ado::ConnectionValues values;
    QString file;

    Fixture() {
        // The variable is set before any of the calls below, so the administrator and the database
        // they create end up under the temporary directory.
        qputenv("CONTAB_COMMON_DATA_DIR", dir.path().toUtf8());
        values = {QStringLiteral("(local)"), QStringLiteral("Bench"), QString(), QStringLiteral("bench"),
                  QStringLiteral("bench-password")};
        ado::EmbeddedServer::createAdministrator(values.user, values.password);
        ado::EmbeddedServer(values.user, values.password).createDatabase(values.initialCatalog);
        // The path of the database file, so that BM_BareQuery can open the same data with the
        // QSQLITE driver and bypass ado::Connection.
        file = ado::EmbeddedServer::databaseFile(values.initialCatalog);
        ado::Connection c;
        c.open(values);
        c.execute(QStringLiteral("CREATE TABLE tbZUR_Vazideviriv_Details (diario_id INTEGER PRIMARY KEY, "
                                 "descrit TEXT, debito NUMERIC(19,4), data DATETIME)"));
        // All 100 batch INSERTs run in one transaction.
        c.beginTrans();
        for (int start = 0; start < Rows; start += 1000) {
            QStringList v;
            // Row i gets 'Lançamento i', debito i*0.37 to two decimals, month 1+i%12 and day
            // 1+i%28 zero-padded; i=13 gives ('Lançamento 13', 4.81, '2024-02-14 10:20:30').
            // diario_id is left to the INTEGER PRIMARY KEY.
            for (int i = start; i < start + 1000; ++i)
                v << QStringLiteral("('Lançamento %1', %2, '2024-%3-%4 10:20:30')")
                         .arg(i)
                         .arg(i * 0.37, 0, 'f', 2)
                         .arg(1 + i % 12, 2, 10, QLatin1Char('0'))
                         .arg(1 + i % 28, 2, 10, QLatin1Char('0'));
            c.execute(QStringLiteral("INSERT INTO tbZUR_Vazideviriv_Details (descrit, debito, data) VALUES ") +
                      v.join(QLatin1Char(',')));
        }
        c.commitTrans();
    }
};

// Built on the first call from whichever embedded benchmark runs first, then kept until the
// process exits.
Fixture& fixture() {
    static Fixture f;
    return f;
}

void BM_Recordset(benchmark::State& state) {
    ado::Connection c;
    c.open(fixture().values);
    for (auto _ : state) {
        // The recordset is opened inside the timed loop, so each iteration pays for running the
        // query as well as reading it.
        ado::Recordset r = c.openRecordset(Query);
        double total = 0;
        for (; !r.eof(); r.moveNext()) {
            // Looking values up by column name on every row is part of what is measured against
            // the bare loop's index reads.
            total += r.value(QStringLiteral("debito")).toDouble();
            benchmark::DoNotOptimize(r.value(QStringLiteral("diario_id")));
            benchmark::DoNotOptimize(r.value(QStringLiteral("descrit")));
            benchmark::DoNotOptimize(r.value(QStringLiteral("data")));
        }
        benchmark::DoNotOptimize(total);
    }
    // Items counted assume every one of the Rows rows was read in each iteration.
    state.SetItemsProcessed(state.iterations() * Rows);
}

void BM_BareQuery(benchmark::State& state) {
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bare"));
    db.setDatabaseName(fixture().file);
    db.open();
    for (auto _ : state) {
        QSqlQuery q(db);
        // Forward-only lets the driver skip caching rows that could be scrolled back to.
        q.setForwardOnly(true);
        q.exec(Query);
        double total = 0;
        while (q.next()) {
            total += q.value(2).toDouble();
            benchmark::DoNotOptimize(q.value(0));
            benchmark::DoNotOptimize(q.value(1));
            benchmark::DoNotOptimize(q.value(3));
        }
        benchmark::DoNotOptimize(total);
    }
    state.SetItemsProcessed(state.iterations() * Rows);
}

constexpr int ServerRows = 1000000;
const QString ServerQuery = QStringLiteral("SELECT linha_id, descrit, debito, data, conta_id FROM linhas_lidas");
constexpr double MiB = 1024.0 * 1024.0;

ado::ConnectionValues serverValues(const QString& catalog) {
    ado::ConnectionValues v;
    // The data source has the form "host:port", and the port falls back to 5432 when unset.
    v.dataSource = qEnvironmentVariable("CONTAB_TEST_PG_HOST") + QLatin1Char(':') +
                   qEnvironmentVariable("CONTAB_TEST_PG_PORT", QStringLiteral("5432"));
    v.user = qEnvironmentVariable("CONTAB_TEST_PG_ADMIN_USER");
    v.password = qEnvironmentVariable("CONTAB_TEST_PG_ADMIN_PASSWORD");
    v.initialCatalog = catalog;
    return v;
}

// The database recordset_bench and its table of ServerRows lines, made once and kept
// while the server lives.
const ado::ConnectionValues& serverDatabase() {
    // The lambda runs only on the first call; later calls return the same values without touching
    // the server.
    static const ado::ConnectionValues values = [] {
        const QString name = QStringLiteral("recordset_bench");
        {
            ado::Connection admin;
            admin.open(serverValues(QStringLiteral("postgres")));
            // The database is created only when pg_database has no row with that name, so later
            // runs reuse it.
            if (admin.openRecordset(QStringLiteral("SELECT count(*) FROM pg_database WHERE datname = '%1'").arg(name))
                    .value(0)
                    .toLongLong() == 0)
                admin.execute(QStringLiteral("CREATE DATABASE %1 ENCODING 'UTF8' TEMPLATE template0").arg(name));
        }
        ado::Connection c;
        c.open(serverValues(name));
        c.execute(QStringLiteral("CREATE TABLE IF NOT EXISTS linhas_lidas (linha_id integer PRIMARY KEY, "
                                 "descrit text, debito numeric(19,4), data timestamp(0), conta_id integer)"));
        // Any count other than ServerRows clears and refills the table; row i=400 gets debito
        // 148.00, date 2024-01-01 plus 35 days, and conta_id 400.
        if (c.openRecordset(QStringLiteral("SELECT count(*) FROM linhas_lidas")).value(0).toLongLong() != ServerRows) {
            c.execute(QStringLiteral("TRUNCATE linhas_lidas"));
            c.execute(QStringLiteral("INSERT INTO linhas_lidas SELECT i, 'Lançamento ' || i, round(i * 0.37, 2), "
                                     "timestamp '2024-01-01 10:20:30' + (i % 365) * interval '1 day', i % 997 "
                                     "FROM generate_series(1, %1) i")
                          .arg(ServerRows));
        }
        // Returns values for the bench catalog, not for postgres.
        return serverValues(name);
    }();
    return values;
}

// The process's resident memory now and its peak since resetPeak(), in bytes.
double statusBytes(const char* field) {
    // Returns 0 when /proc/self/status cannot be read or has no such field, and then every derived
    // counter reads 0.
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly))
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.startsWith(field)) return line.mid(int(qstrlen(field))).trimmed().split(' ').value(0).toDouble() * 1024.0;
    return 0;
}
void resetPeak() {
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    // On Linux, writing "5" to clear_refs resets VmHWM to the current resident size.
    if (refs.open(QIODevice::WriteOnly)) refs.write("5");
}
// Peak and rise of one read: `read` runs between the reset and the reading of the peak.
struct Peaks {
    // Both keep the largest value seen across iterations.
    double peak = 0;
    double rise = 0;
    template <class F>
    void measure(F&& read) {
        // Trimming first hands back what earlier iterations freed, so "before" and the reset peak
        // start from memory actually in use.
        malloc_trim(0);
        resetPeak();
        const double before = statusBytes("VmRSS:");
        read();
        const double high = statusBytes("VmHWM:");
        peak = std::max(peak, high);
        // If RSS is 50 MiB before and VmHWM is 230 MiB after, the rise is 180 MiB.
        rise = std::max(rise, high - before);
    }
};

// The client library's answer alone to ServerQuery, every cell's text touched.
size_t readAnswer(PGconn* conn, long long* touched) {
    // PQexec holds the whole answer in memory until PQclear, and PQresultMemorySize reports its
    // size.
    PGresult* r = PQexec(conn, ServerQuery.toUtf8().constData());
    const size_t size = PQresultMemorySize(r);
    long long total = 0;
    for (int row = 0, rows = PQntuples(r); row < rows; ++row)
        for (int col = 0; col < 5; ++col) total += PQgetlength(r, row, col) + (PQgetvalue(r, row, col)[0] != 0);
    *touched = total;
    PQclear(r);
    return size;
}

PGconn* libraryLink(const ado::ConnectionValues& v) {
    const QByteArray host = qEnvironmentVariable("CONTAB_TEST_PG_HOST").toUtf8();
    const QByteArray port = qEnvironmentVariable("CONTAB_TEST_PG_PORT", QStringLiteral("5432")).toUtf8();
    const QByteArray user = v.user.toUtf8(), password = v.password.toUtf8(), db = v.initialCatalog.toUtf8();
    // PQconnectdbParams reads both arrays up to the nullptr entry; the QByteArrays stay alive
    // until the call returns.
    const char* keys[] = {"host", "port", "user", "password", "dbname", nullptr};
    const char* values[] = {host.constData(), port.constData(), user.constData(), password.constData(), db.constData(),
                            nullptr};
    return PQconnectdbParams(keys, values, 0);
}

void BM_ServerAnswer(benchmark::State& state) {
    PGconn* conn = libraryLink(serverDatabase());
    // When SkipWithError is called before the loop, Google Benchmark does not enter the loop.
    if (PQstatus(conn) != CONNECTION_OK) state.SkipWithError("no link to the server");
    Peaks peaks;
    size_t answer = 0;
    for (auto _ : state) {
        long long touched = 0;
        // answer is overwritten each iteration, so the counter shows the last read.
        peaks.measure([&] { answer = readAnswer(conn, &touched); });
        benchmark::DoNotOptimize(touched);
    }
    PQfinish(conn);
    state.counters["peak_mib"] = peaks.peak / MiB;
    state.counters["peak_rise_mib"] = peaks.rise / MiB;
    state.counters["answer_mib"] = double(answer) / MiB;
    state.SetItemsProcessed(state.iterations() * ServerRows);
}

void BM_ServerRecordset(benchmark::State& state) {
    ado::Connection c;
    c.open(serverDatabase());
    Peaks peaks;
    double held = 0;
    int rows = 0;
    for (auto _ : state) {
        peaks.measure([&] {
            const double before = statusBytes("VmRSS:");
            ado::Recordset r = c.openRecordset(ServerQuery);
            // What the rows handed back keep resident, once what the read freed is given
            // back to the system.
            state.PauseTiming();
            malloc_trim(0);
            // RSS after the trim, less RSS before the open, is taken as what the recordset keeps.
            held = std::max(held, statusBytes("VmRSS:") - before);
            state.ResumeTiming();
            rows = r.recordCount();
            double total = 0;
            for (; !r.eof(); r.moveNext()) {
                total += r.value(QStringLiteral("debito")).toDouble();
                benchmark::DoNotOptimize(r.value(QStringLiteral("linha_id")));
                benchmark::DoNotOptimize(r.value(QStringLiteral("descrit")));
                benchmark::DoNotOptimize(r.value(QStringLiteral("data")));
                benchmark::DoNotOptimize(r.value(QStringLiteral("conta_id")));
            }
            benchmark::DoNotOptimize(total);
        });
    }
    // rows comes from the last iteration's recordCount.
    if (rows != ServerRows) state.SkipWithError("not every row was read");
    // The answer alone, read after the reads measured.
    double answer = 0;
    // The answer is read on its own connection after the loop, so its memory does not enter the
    // measured peaks.
    PGconn* conn = libraryLink(serverDatabase());
    long long touched = 0;
    if (PQstatus(conn) == CONNECTION_OK) answer = double(readAnswer(conn, &touched));
    PQfinish(conn);
    state.counters["peak_mib"] = peaks.peak / MiB;
    state.counters["peak_rise_mib"] = peaks.rise / MiB;
    state.counters["answer_mib"] = answer / MiB;
    state.counters["held_mib"] = held / MiB;
    // With answer 120 MiB and held 90 MiB the bound is 150 MiB, which peak_rise_mib should stay
    // under.
    state.counters["bound_mib"] = 1.25 * std::max(answer, held) / MiB;
    state.SetItemsProcessed(state.iterations() * ServerRows);
}

// The embedded benchmarks are always registered, while the server ones are registered in main only
// when a host is set.
BENCHMARK(BM_BareQuery)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Recordset)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    events::CoreApplication app(argc, argv);
    if (!qEnvironmentVariableIsEmpty("CONTAB_TEST_PG_HOST")) {
        // These are registered before benchmark::Initialize, so command-line filters apply to them
        // as well.
        benchmark::RegisterBenchmark("ServerAnswer", BM_ServerAnswer)
            ->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
        benchmark::RegisterBenchmark("ServerRecordset", BM_ServerRecordset)
            ->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
