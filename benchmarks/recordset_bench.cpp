// Reading rows through Recordset against a bare QSqlQuery loop over the same query on
// the embedded engine. Target: Recordset at most 1.5 times the bare loop.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include "platform/ado/Connection.h"
#include "platform/ado/EmbeddedServer.h"
#include "platform/ado/Scripts.h"
#include "platform/paths/Paths.h"

namespace {

constexpr int Rows = 100000;
const QString Query = QStringLiteral("SELECT diario_id, descrit, debito, data FROM tbZUR_Vazideviriv_Details");

struct Fixture {
    QTemporaryDir dir;
    ado::ConnectionValues values;
    QString file;

    Fixture() {
        qputenv("CONTAB_COMMON_DATA_DIR", dir.path().toUtf8());
        values = {QStringLiteral("(local)"), QStringLiteral("Bench"), QString(), QStringLiteral("bench"),
                  QStringLiteral("bench-password")};
        ado::EmbeddedServer::createAdministrator(values.user, values.password);
        ado::EmbeddedServer(values.user, values.password).createDatabase(values.initialCatalog);
        file = ado::EmbeddedServer::databaseFile(values.initialCatalog);
        ado::Connection c;
        c.open(values);
        c.execute(QStringLiteral("CREATE TABLE tbZUR_Vazideviriv_Details (diario_id INTEGER PRIMARY KEY, "
                                 "descrit TEXT, debito NUMERIC(19,4), data DATETIME)"));
        c.beginTrans();
        for (int start = 0; start < Rows; start += 1000) {
            QStringList v;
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

Fixture& fixture() {
    static Fixture f;
    return f;
}

void BM_Recordset(benchmark::State& state) {
    ado::Connection c;
    c.open(fixture().values);
    for (auto _ : state) {
        ado::Recordset r = c.openRecordset(Query);
        double total = 0;
        for (; !r.eof(); r.moveNext()) {
            total += r.value(QStringLiteral("debito")).toDouble();
            benchmark::DoNotOptimize(r.value(QStringLiteral("diario_id")));
            benchmark::DoNotOptimize(r.value(QStringLiteral("descrit")));
            benchmark::DoNotOptimize(r.value(QStringLiteral("data")));
        }
        benchmark::DoNotOptimize(total);
    }
    state.SetItemsProcessed(state.iterations() * Rows);
}

void BM_BareQuery(benchmark::State& state) {
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bare"));
    db.setDatabaseName(fixture().file);
    db.open();
    for (auto _ : state) {
        QSqlQuery q(db);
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

BENCHMARK(BM_BareQuery)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Recordset)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
