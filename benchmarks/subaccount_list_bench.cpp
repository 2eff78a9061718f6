// The sub-accounts' view, vwZUR_VuvUdedez, against the view as it was before it counted
// from the opening line (every line of a sub-account summed, with the lines' indexes of
// then), each ledger copied into a database of its own ("...Antes") that holds that view.
//
// On the seeded ledger of CONTAB_BENCH_LINES lines (default 1,000,000; 2,000
// sub-accounts, two years, about one entry in a hundred in the journal 'Abertura' on any
// day, so most sub-accounts count their lines from an opening line somewhere in the two
// years):
//   ListAgainstBefore       `SELECT * FROM vwZUR_VuvUdedez` read whole. Target: within
//                           2 times the list before.
// On a broker's books of ten years (the yearly openings' ledger: 20,000 sub-accounts,
// each year opened on 1 January by an entry with a line on every sub-account, 400,000
// other lines):
//   BrokerListAgainstBefore the whole list. Target: within 1.5 times the list before.
//   BrokerOneById           one sub-account, `WHERE sub_conta_id = ...`, as the line
//                           editor and the card read it; the baseline reads the
//                           sub-account, its account and the sums of its own lines (the
//                           view before, filtered alike). Target: within 3 times.
//   BrokerOneByCode         the same by `WHERE codigo_completo = '...'`, as the line
//                           editor reads a typed code. Target: within 3 times.
// On the same books where the openings hold only the sub-accounts with a balance (about
// two thirds left out as if at zero, half of those from the first year, so that they have
// no opening line, the rest from a later year; ledger::Options::absentShare):
//   AtZeroListAgainstBefore the whole list. Target: within 1.5 times the list before.
//   AtZeroOneById           one sub-account by id, as BrokerOneById. Target: within 3
//                           times.
// In each case the two are read in turn at every iteration, so that both meet the same
// load of the machine (the one-sub-account cases go through 200 sub-accounts spread over
// the ledger, each read by both); counters: each one's mean ("now_ms", "before_ms") and
// their ratio ("to_before"). Run with --benchmark_repetitions=5: each repetition gives its
// own ratio.
//
// Before anything is timed, every row of the view is compared on each engine with the
// lines read from the tables and counted again in C++ (from the sub-account's last line
// in the opening journal, in the order of date, registration number with lines without
// one first, and line id); any difference stops the benchmark with an error.
//
// The embedded databases are kept in CONTAB_BENCH_DIR (default:
// <temp>/contabilidade-bench) and loaded once, their copies made again at every run (the
// file copied whole; on the server a database made from it as a template); PostgreSQL is
// used when scripts/pg-server.sh's server is up (CONTAB_TEST_PG_*), its databases kept
// while the server lives.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QVector>
#include <algorithm>
#include <cstdio>
#include <map>
#include <string>

#include "Shared_Modules/Money.h"
#include "benchmarks/ledger/BenchDatabase.h"
#include "platform/ado/Connection.h"
#include "platform/ado/EmbeddedServer.h"
#include "platform/events/Application.h"

namespace {

using bench::Engine;
using bench::engineName;

// The view that summed every line of each sub-account, as each engine had it.
const char* const kBeforeEmbedded =
    "CREATE VIEW vwZUR_VuvUdedez AS "
    "SELECT t.sub_conta_id, t.conta_id, t.subcodigo, t.descrit, t.obs, t.system, t.contacto_id, t.created_date, "
    "t.created_by, t.codigo, t.conta_descrit, t.codigo_descrit, t.codigo_completo, t.debito, t.credito, "
    "CASE WHEN typeof(t.debito) = 'integer' AND typeof(t.credito) = 'integer' THEN t.debito - t.credito "
    "ELSE (CAST(round(t.debito * 10000) AS INTEGER) - CAST(round(t.credito * 10000) AS INTEGER)) / 10000.0 "
    "END AS saldo "
    "FROM (SELECT DISTINCT s.sub_conta_id, s.conta_id, s.subcodigo, s.descrit, s.obs, s.system, s.contacto_id, "
    "s.created_date, s.created_by, c.codigo, c.descrit AS conta_descrit, "
    "CASE WHEN c.codigo IS NULL AND c.descrit IS NULL THEN NULL "
    "ELSE COALESCE(c.codigo, '') || ' - ' || COALESCE(c.descrit, '') END COLLATE UNICODE_NOCASE AS codigo_descrit, "
    "CASE WHEN c.codigo IS NULL AND s.subcodigo IS NULL THEN NULL "
    "ELSE COALESCE(c.codigo, '') || COALESCE(s.subcodigo, '') END COLLATE UNICODE_NOCASE AS codigo_completo, "
    "COALESCE((SELECT SUM(d.debito) FROM tbZUR_Vazideviriv_Details d WHERE d.sub_conta_id = s.sub_conta_id), 0) "
    "AS debito, "
    "COALESCE((SELECT SUM(d.credito) FROM tbZUR_Vazideviriv_Details d WHERE d.sub_conta_id = s.sub_conta_id), 0) "
    "AS credito "
    "FROM tbZUR_VuvUdedez s LEFT JOIN tbZUR_Contas c ON c.conta_id = s.conta_id) t";

const char* const kBeforeServer =
    "CREATE VIEW vwZUR_VuvUdedez AS "
    "SELECT s.sub_conta_id, s.conta_id, s.subcodigo, s.descrit, s.obs, s.system, s.contacto_id, s.created_date, "
    "s.created_by, c.codigo, c.descrit AS conta_descrit, "
    "CASE WHEN c.codigo IS NULL AND c.descrit IS NULL THEN NULL "
    "ELSE COALESCE(c.codigo, '') || ' - ' || COALESCE(c.descrit, '') END::citext AS codigo_descrit, "
    "CASE WHEN c.codigo IS NULL AND s.subcodigo IS NULL THEN NULL "
    "ELSE COALESCE(c.codigo, '') || COALESCE(s.subcodigo, '') END::citext AS codigo_completo, "
    "COALESCE(m.debito, 0) AS debito, COALESCE(m.credito, 0) AS credito, "
    "COALESCE(m.debito, 0) - COALESCE(m.credito, 0) AS saldo "
    "FROM tbZUR_VuvUdedez s LEFT JOIN tbZUR_Contas c ON c.conta_id = s.conta_id "
    "LEFT JOIN LATERAL (SELECT SUM(d.debito) AS debito, SUM(d.credito) AS credito "
    "FROM tbZUR_Vazideviriv_Details d WHERE d.sub_conta_id = s.sub_conta_id) m ON true";

// The lines' indexes as they were, where the view's own differ.
const char* const kBeforeIndexesEmbedded[] = {
    "DROP INDEX IF EXISTS ixDetails_lancamento_linhas",
    "DROP INDEX IF EXISTS ixDetails_lancamento_subconta",
    "DROP INDEX IF EXISTS ixDetails_sub_conta_data",
    "DROP INDEX IF EXISTS ixDetails_sub_conta_extrato",
    "DROP INDEX IF EXISTS ixVazideviriv_diario",
    "CREATE INDEX IF NOT EXISTS ixDetails_lancamento ON tbZUR_Vazideviriv_Details (lancamento_id)",
    "CREATE INDEX ixDetails_sub_conta_valores ON tbZUR_Vazideviriv_Details (sub_conta_id, debito, credito)",
};
const char* const kBeforeIndexesServer[] = {
    "DROP INDEX IF EXISTS ixDetails_lancamento_linhas",
    "DROP INDEX IF EXISTS ixDetails_lancamento_subconta",
    "DROP INDEX IF EXISTS ixDetails_sub_conta_data",
    "DROP INDEX IF EXISTS ixDetails_sub_conta_ordem",
    "DROP INDEX IF EXISTS ixDetails_sub_conta_extrato",
    "DROP INDEX IF EXISTS ixDetails_sub_conta_sem_data",
    "DROP INDEX IF EXISTS ixVazideviriv_diario",
    "CREATE INDEX IF NOT EXISTS ixDetails_lancamento ON tbZUR_Vazideviriv_Details (lancamento_id)",
    "CREATE INDEX ixDetails_sub_conta_valores ON tbZUR_Vazideviriv_Details (sub_conta_id) INCLUDE (debito, credito)",
};

// A database in use has been visited by the server's autovacuum: statistics, and the
// visibility map that lets an index answer without reading the table.
void vacuum(ado::Connection& c) {
    c.execute(QStringLiteral("VACUUM ANALYZE tbZUR_Vazideviriv_Details, tbZUR_Vazideviriv, tbZUR_VuvUdedez, "
                             "tbZUR_Diario_Tipos, tbZUR_Contas"));
}

struct Databases {
    ado::ConnectionValues now, before;
};

// The engine's ledger `ledgerDb`, and its copy `beforeName` with the view and the indexes
// as they were.
Databases databases(Engine e, const bench::Database& ledgerDb, const QString& beforeName) {
    Databases d;
    d.now = ledgerDb.values;
    d.before = d.now;
    d.before.initialCatalog = beforeName;
    {
        // The copy's indexes of the lines are built on a ledger that holds its lines, as
        // the scripts build them on a database in use; the ledger's own grew line by line
        // as it was loaded, with their pages part empty. Built again here, both lists read
        // indexes made alike.
        ado::Connection c;
        c.open(d.now);
        c.execute(QStringLiteral("REINDEX %1tbZUR_Vazideviriv_Details")
                      .arg(e == Engine::Server ? QStringLiteral("TABLE ") : QString()));
    }
    if (e == Engine::Embedded) {
        const QString file = ado::EmbeddedServer::databaseFile(d.before.initialCatalog);
        // The file copied as it lies, so that both read pages laid out alike.
        for (const char* extra : {"", "-journal", "-wal", "-shm"}) QFile::remove(file + QLatin1String(extra));
        QFile::copy(ledgerDb.file, file);
    } else {
        d.before.initialCatalog = d.before.initialCatalog.toLower();
        ado::ConnectionValues admin = d.now;
        admin.initialCatalog = QStringLiteral("postgres");
        ado::Connection c;
        c.open(admin);
        c.execute(QStringLiteral("DROP DATABASE IF EXISTS %1").arg(d.before.initialCatalog));
        c.execute(QStringLiteral("CREATE DATABASE %1 TEMPLATE %2").arg(d.before.initialCatalog, d.now.initialCatalog));
    }
    ado::Connection b;
    b.open(d.before);
    b.execute(QStringLiteral("DROP VIEW IF EXISTS vwZUR_VuvUdedez"));
    b.execute(QString::fromLatin1(e == Engine::Embedded ? kBeforeEmbedded : kBeforeServer));
    if (e == Engine::Embedded)
        for (const char* sql : kBeforeIndexesEmbedded) b.execute(QString::fromLatin1(sql));
    else
        for (const char* sql : kBeforeIndexesServer) b.execute(QString::fromLatin1(sql));
    if (e == Engine::Server) {
        b.execute(QStringLiteral("DROP FUNCTION IF EXISTS vuvudedez_sem_data(integer, timestamp, bigint, integer)"));
        b.execute(QStringLiteral("DROP FUNCTION IF EXISTS diarios_abertura()"));
        vacuum(b);
        ado::Connection c;
        c.open(d.now);
        vacuum(c);
    }
    return d;
}

enum class Shape { Seeded, Broker, AtZero };

// The yearly openings' ledger of a broker's books; `atZero`: its openings hold only the
// sub-accounts with a balance.
ledger::Ledger brokerLedger(bool atZero) {
    ledger::Options o;
    o.subAccounts = 20000;
    o.lines = 400000;
    o.openings = 10;
    o.firstYear = 2016;
    o.absentShare = atZero ? 67 : 0;
    return ledger::Generate(o);
}
const ledger::Ledger& brokerLedger() {
    static const ledger::Ledger l = brokerLedger(false);
    return l;
}

std::map<std::pair<Shape, Engine>, Databases>& all() {
    static std::map<std::pair<Shape, Engine>, Databases> d;
    return d;
}

qint64 units(const QVariant& v) {
    const auto m = util::Money::fromVariant(v);
    return m ? m->units() : 0;
}

// Every sub-account's totals counted again from the lines as the tables hold them.
bool totalsAreTheLines(Shape shape, Engine e) {
    ado::Connection c;
    c.open(all().at({shape, e}).now);
    const QHash<qint64, std::pair<qint64, qint64>> counted = ledger::TotalsFromLastOpening(c);
    int checked = 0, wrong = 0;
    for (ado::Recordset v = c.openRecordset(QStringLiteral("SELECT sub_conta_id, debito, credito, saldo FROM vwZUR_VuvUdedez"));
         !v.eof(); v.moveNext(), ++checked) {
        const auto [debit, credit] = counted.value(v.value(0).toLongLong());
        if (units(v.value(1)) != debit || units(v.value(2)) != credit || units(v.value(3)) != debit - credit) {
            if (++wrong <= 5)
                std::fprintf(stderr, "%s: sub-account %lld: %lld/%lld/%lld in the view, %lld/%lld counted\n",
                             engineName(e), v.value(0).toLongLong(), units(v.value(1)), units(v.value(2)),
                             units(v.value(3)), debit, credit);
        }
    }
    std::fprintf(stderr, "%s, %s: %d sub-accounts checked, %d wrong.\n", engineName(e),
                 shape == Shape::Broker   ? "broker's books"
                 : shape == Shape::AtZero ? "broker's books opening only balances"
                                          : "seeded ledger",
                 checked, wrong);
    return wrong == 0 && checked > 0;
}

int readWhole(ado::Connection& c, const QString& sql) {
    ado::Recordset r = c.openRecordset(sql);
    int rows = 0;
    for (; !r.eof(); r.moveNext(), ++rows)
        for (int i = 0; i < r.fieldCount(); ++i) benchmark::DoNotOptimize(r.value(i));
    return rows;
}

// Reads `sql` on both databases in turn, each time for every one of `values` (%1 in it),
// and gives each one's mean per reading.
void againstBefore(benchmark::State& state, Shape shape, Engine e, const QString& sql, const QStringList& values) {
    ado::Connection now, before;
    now.open(all().at({shape, e}).now);
    before.open(all().at({shape, e}).before);
    double nowMs = 0, beforeMs = 0;
    qint64 rows = 0, beforeRows = 0;
    QElapsedTimer t;
    for (auto _ : state) {
        for (const QString& v : values) {
            const QString text = values.size() == 1 && v.isEmpty() ? sql : sql.arg(v);
            t.start();
            beforeRows += readWhole(before, text);
            beforeMs += double(t.nsecsElapsed()) / 1e6;
            t.start();
            rows += readWhole(now, text);
            nowMs += double(t.nsecsElapsed()) / 1e6;
        }
    }
    if (rows != beforeRows) state.SkipWithError("the two read different rows");
    const double n = double(state.iterations()) * double(values.size());
    state.counters["rows"] = double(rows) / n;
    state.counters["before_ms"] = beforeMs / n;
    state.counters["now_ms"] = nowMs / n;
    state.counters["to_before"] = nowMs / beforeMs;
}

// 200 sub-accounts spread over the broker's ledger (both of its shapes hold the same):
// their ids, or their full codes as text literals.
QStringList spreadSubAccounts(bool codes) {
    const ledger::Ledger& l = brokerLedger();
    QStringList out;
    const qsizetype step = std::max<qsizetype>(1, l.subAccounts.size() / 200);
    for (qsizetype i = step / 2; i < l.subAccounts.size() && out.size() < 200; i += step) {
        const ledger::SubAccount& s = l.subAccounts[i];
        out << (codes ? QLatin1Char('\'') + l.accounts[s.account].code + s.subcode + QLatin1Char('\'')
                      : QString::number(s.id));
    }
    return out;
}

const QString kList = QStringLiteral("SELECT * FROM vwZUR_VuvUdedez");

void BM_ListAgainstBefore(benchmark::State& state, Engine e) { againstBefore(state, Shape::Seeded, e, kList, {QString()}); }

void BM_BrokerListAgainstBefore(benchmark::State& state, Engine e) {
    againstBefore(state, Shape::Broker, e, kList, {QString()});
}

void BM_BrokerOneById(benchmark::State& state, Engine e) {
    static const QStringList ids = spreadSubAccounts(false);
    againstBefore(state, Shape::Broker, e, kList + QStringLiteral(" WHERE sub_conta_id = %1"), ids);
}

void BM_BrokerOneByCode(benchmark::State& state, Engine e) {
    static const QStringList codes = spreadSubAccounts(true);
    againstBefore(state, Shape::Broker, e, kList + QStringLiteral(" WHERE codigo_completo = %1"), codes);
}

void BM_AtZeroListAgainstBefore(benchmark::State& state, Engine e) {
    againstBefore(state, Shape::AtZero, e, kList, {QString()});
}

void BM_AtZeroOneById(benchmark::State& state, Engine e) {
    static const QStringList ids = spreadSubAccounts(false);
    againstBefore(state, Shape::AtZero, e, kList + QStringLiteral(" WHERE sub_conta_id = %1"), ids);
}

}  // namespace

int main(int argc, char** argv) {
    bench::useBenchFolder();
    events::CoreApplication app(argc, argv);
    for (Engine e : bench::enginesToMeasure()) {
        all().emplace(std::pair{Shape::Seeded, e},
                      databases(e, bench::database(e), bench::sizedName(QStringLiteral("RazaoListaAntes"))));
        all().emplace(std::pair{Shape::Broker, e},
                      databases(e, bench::ledgerDatabase(e, QStringLiteral("RazaoCorretor"), brokerLedger()),
                                QStringLiteral("RazaoCorretorAntes")));
        all().emplace(std::pair{Shape::AtZero, e},
                      databases(e, bench::ledgerDatabase(e, QStringLiteral("RazaoCorretorSaldos"), brokerLedger(true)),
                                QStringLiteral("RazaoCorretorSaldosAntes")));
        for (Shape shape : {Shape::Seeded, Shape::Broker, Shape::AtZero})
            if (!totalsAreTheLines(shape, e)) {
                std::fprintf(stderr, "The list's totals are not the lines counted from the opening: nothing was timed.\n");
                return 1;
            }
    }
    const struct {
        const char* name;
        void (*run)(benchmark::State&, Engine);
    } cases[] = {{"ListAgainstBefore", BM_ListAgainstBefore},
                 {"BrokerListAgainstBefore", BM_BrokerListAgainstBefore},
                 {"BrokerOneById", BM_BrokerOneById},
                 {"BrokerOneByCode", BM_BrokerOneByCode},
                 {"AtZeroListAgainstBefore", BM_AtZeroListAgainstBefore},
                 {"AtZeroOneById", BM_AtZeroOneById}};
    for (const auto& k : cases)
        for (Engine e : bench::enginesToMeasure())
            benchmark::RegisterBenchmark((std::string(k.name) + "/" + engineName(e)).c_str(), k.run, e)
                ->Unit(benchmark::kMillisecond)
                ->MinTime(3)
                ->UseRealTime();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
