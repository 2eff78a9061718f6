// The sub-account card's extract and statement on a seeded ledger of CONTAB_BENCH_LINES
// lines (default 1,000,000), on both engines: one sub-account of its own holds 10,000
// lines in the period (1 March to 31 December of the ledger's second year) and none
// elsewhere, the same at every size of the ledger, with the opening window before it.
//
//   Fill             DoFillVazideviriv: the opening sums, the lines, the list's rows,
//                    running balances and totals. Targets: under 0.5 s, and within 1.2
//                    times its own time on the ledger of 100,000 lines at 5,000,000.
//   FillBaseline     the same two statements read to their end, nothing shown.
//   Report           DoReport of those rows from the shipped template to a file.
//                    Target: under 0.3 s.
//   ReportBaseline   the same document assembled as the text around each row is put
//                    back together for every row (the whole text rebuilt per row).
//
// The databases are kept as the other benchmarks keep theirs (benchmarks/ledger/
// BenchDatabase.h), one per size. The server engine runs when scripts/pg-server.sh has
// started a server (CONTAB_TEST_PG_*); otherwise only the embedded engine runs.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDateTimeEdit>
#include <QFile>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <map>
#include <memory>

#include "Shared_Modules/modRegistry.h"
#include "Shared_Modules/modRtfTemplate.h"
#include "Shared_Modules/modSession.h"
#include "benchmarks/ledger/BenchDatabase.h"
#include "benchmarks/ledger/LedgerGenerator.h"
#include "platform/ado/Connection.h"
#include "platform/events/Application.h"
#include "subaccounts/frmMain.h"
#include "subaccounts/modVuvUdedez.h"

namespace {

using bench::Engine;

constexpr int SubAccountLines = 10000;

struct Bench {
    bench::Database db;
    int subContaId = 0;
    QDate start, end;
};

// The ledger less the sub-account's lines.
const ledger::Ledger& extractLedger() {
    static const ledger::Ledger l = [] {
        ledger::Options o;
        o.lines = bench::benchLines() - SubAccountLines;
        return ledger::Generate(o);
    }();
    return l;
}

// The generated ledger, then a sub-account of its own under the first generated one's
// account, with its lines spread over the period on entries of the same days. Added once:
// the database keeps it (a marker beside the ledger's own, removed with it when the
// ledger is loaded again).
Bench build(Engine engine) {
    Bench b;
    const ledger::Ledger& l = extractLedger();
    b.db = bench::ledgerDatabase(engine, bench::sizedName(QStringLiteral("RazaoExtratoBench")), l);
    const int year = l.options.firstYear + 1;
    b.start = QDate(year, 3, 1);
    b.end = QDate(year, 12, 31);
    b.subContaId = int(l.subAccounts.size()) + 1;
    ado::Connection c;
    c.open(b.db.values);
    const QString marker = QStringLiteral("'%1-extracto'").arg(l.fingerprint());
    if (c.openRecordset(QStringLiteral("SELECT count(*) FROM tbZUR_Contadores WHERE nome = %1").arg(marker))
            .value(0)
            .toLongLong() > 0)
        return b;
    std::fprintf(stderr, "%s: adding the sub-account of the extract...\n", bench::engineName(engine));
    const int contaId = l.accounts[l.subAccounts.first().account].id;
    QVector<const ledger::Entry*> entries;
    for (const ledger::Entry& e : l.entries)
        if (e.date.date() >= b.start && e.date.date() <= b.end) entries << &e;
    c.beginTrans();
    c.execute(QStringLiteral("INSERT INTO tbZUR_VuvUdedez (sub_conta_id, conta_id, subcodigo, descrit, system) "
                             "VALUES (%1, %2, '9999', 'Subconta do extracto', 0)")
                  .arg(b.subContaId)
                  .arg(contaId));
    const int nextId = int(l.lines.size()) + 1;
    QStringList rows;
    for (int i = 0; i < SubAccountLines; ++i) {
        const ledger::Entry* e = entries[int(qint64(i) * entries.size() / SubAccountLines)];
        const QString amount = QStringLiteral("%1.%2").arg(i % 997 + 1).arg(i % 100, 2, 10, QLatin1Char('0'));
        rows << QStringLiteral("(%1, %2, %3, %4, 'Movimento %5', %6, %7, %8, %9, '%10')")
                    .arg(nextId + i)
                    .arg(e->id)
                    .arg(contaId)
                    .arg(b.subContaId)
                    .arg(i)
                    .arg(i % 3 ? amount : QStringLiteral("null"))
                    .arg(i % 3 ? QStringLiteral("null") : amount)
                    .arg(i % 5 ? QString::number(1000000 + i) : QStringLiteral("null"))
                    .arg(i % 7 == 0 ? 1 : 0)
                    .arg(e->date.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
        if (rows.size() == 1000 || i == SubAccountLines - 1) {
            c.execute(QStringLiteral("INSERT INTO tbZUR_Vazideviriv_Details (diario_id, lancamento_id, conta_id, "
                                     "sub_conta_id, descrit, debito, credito, reg_no, conciliado, data) VALUES ") +
                      rows.join(QLatin1Char(',')));
            rows.clear();
        }
    }
    c.execute(QStringLiteral("INSERT INTO tbZUR_Contadores (nome, contador) VALUES (%1, %2)").arg(marker).arg(SubAccountLines));
    c.commitTrans();
    if (engine == Engine::Server) {
        c.execute(QStringLiteral("SELECT setval(pg_get_serial_sequence('tbzur_vazideviriv_details', 'diario_id'), %1)")
                      .arg(nextId + SubAccountLines));
        c.execute(QStringLiteral("SELECT setval(pg_get_serial_sequence('tbzur_vuvudedez', 'sub_conta_id'), %1)")
                      .arg(b.subContaId + 1));
        c.execute(QStringLiteral("ANALYZE tbZUR_VuvUdedez, tbZUR_Vazideviriv_Details"));
    }
    return b;
}

std::map<Engine, Bench>& benches() {
    static std::map<Engine, Bench> all;
    return all;
}

bool available(Engine engine, benchmark::State& state) {
    if (engine == Engine::Server && !bench::enginesToMeasure().contains(Engine::Server)) {
        state.SkipWithError("no PostgreSQL server (source scripts/pg-server.sh && pg_start)");
        return false;
    }
    return true;
}

// The ledger of the engine with the library's shared connection open on it.
Bench& use(Engine engine) {
    auto found = benches().find(engine);
    if (found == benches().end()) found = benches().emplace(engine, build(engine)).first;
    Bench& b = found->second;
    sm::ModuleSession& m = sm::Module();
    if (m.SqlServer.isOpen() && m.SqlServer.values().initialCatalog != b.db.values.initialCatalog) m.SqlServer.close();
    if (!m.SqlServer.isOpen()) m.SqlServer.open(b.db.values);
    m.LoggedIn = true;
    m.RegistryServer = QStringLiteral("Contabilidade");
    sm::DefinirValorString(sm::SettingsKey(QStringLiteral("Contabilidade")), QStringLiteral("Templates"),
                           QStringLiteral(SOURCE_DIR "/templates"));
    return b;
}

// A card on the sub-account with the period set and its extract filled.
std::unique_ptr<subaccounts::frmMain> card(Bench& b) {
    auto c = std::make_unique<subaccounts::frmMain>();
    c->Load();
    c->DoOpen(b.subContaId);
    c->FXData_Incio->setDate(b.start);
    c->FXData_Fim->setDate(b.end);
    int all = 0;
    c->DoFillVazideviriv(all);
    return c;
}

void BM_Fill(benchmark::State& state, Engine engine) {
    if (!available(engine, state)) return;
    Bench& b = use(engine);
    auto c = card(b);
    for (auto _ : state) {
        int all = 0;
        c->DoFillVazideviriv(all);
    }
    state.counters["rows"] = c->ListView1->topLevelItemCount();
}

void BM_FillBaseline(benchmark::State& state, Engine engine) {
    if (!available(engine, state)) return;
    Bench& b = use(engine);
    qint64 rows = 0;
    for (auto _ : state) {
        ado::Recordset opening = sm::Module().SqlServer.openRecordset(
            subaccounts::OpeningSql(sm::Module().SqlServer.dialect(), b.subContaId, b.start));
        benchmark::DoNotOptimize(opening.value(1));
        ado::Recordset lines =
            sm::Module().SqlServer.openRecordset(
                subaccounts::LinesSql(sm::Module().SqlServer.dialect(), b.subContaId, b.start, b.end));
        rows = 0;
        for (; !lines.eof(); lines.moveNext()) {
            for (int i = 0; i < lines.fieldCount(); ++i) benchmark::DoNotOptimize(lines.value(i));
            ++rows;
        }
    }
    state.counters["rows"] = double(rows);
}

void BM_Report(benchmark::State& state, Engine engine) {
    if (!available(engine, state)) return;
    Bench& b = use(engine);
    auto c = card(b);
    QTemporaryDir out;
    const QString path = out.path() + QStringLiteral("/Extrato.doc");
    for (auto _ : state) {
        QString file = path;
        if (c->DoReport(file) != path) state.SkipWithError("the statement was not written");
    }
    state.counters["rows"] = c->ListView1->topLevelItemCount();
    state.counters["bytes"] = double(QFile(path).size());
}

// The row block copied into the document by re-assembling the whole text around each
// copy, as a straightforward build does.
void BM_ReportBaseline(benchmark::State& state, Engine engine) {
    if (!available(engine, state)) return;
    Bench& b = use(engine);
    auto c = card(b);
    QFile f(QStringLiteral(SOURCE_DIR "/templates/Extrato.doc"));
    f.open(QIODevice::ReadOnly);
    const QString templateText = QString::fromLatin1(f.readAll());
    const QStringList names = {QStringLiteral("<<ldata>>"),  QStringLiteral("<<no>>"),     QStringLiteral("<<ldescrit>>"),
                               QStringLiteral("<<diario>>"), QStringLiteral("<<debito>>"), QStringLiteral("<<credito>>"),
                               QStringLiteral("<<saldo>>")};
    const int columns[] = {0, 1, 2, 4, 5, 6, 7};
    for (auto _ : state) {
        QString t = templateText;
        const qsizetype p = t.indexOf(QStringLiteral("<<ldata>>"), 0, Qt::CaseInsensitive);
        const qsizetype s = t.lastIndexOf(QStringLiteral("\\row"), p - 1);
        const qsizetype e = t.indexOf(QStringLiteral("\\row"), s + 4);
        const QString block = t.mid(s, e - s);
        qsizetype at = s, replaced = e - s;
        for (int r = 0; r < c->ListView1->topLevelItemCount(); ++r) {
            QString copy = block;
            for (int k = 0; k < names.size(); ++k)
                copy = sm::StringReplace(copy, names[k], sm::StringRTF(c->ListView1->topLevelItem(r)->text(columns[k])));
            t = t.left(at) + copy + t.mid(at + replaced);
            at += copy.size();
            replaced = 0;
        }
        benchmark::DoNotOptimize(t.size());
    }
}

void registerAll() {
    for (Engine e : {Engine::Embedded, Engine::Server}) {
        const std::string n = e == Engine::Embedded ? "Embedded" : "Server";
        benchmark::RegisterBenchmark(("Fill/" + n).c_str(), BM_Fill, e)->Unit(benchmark::kMillisecond)->UseRealTime();
        benchmark::RegisterBenchmark(("FillBaseline/" + n).c_str(), BM_FillBaseline, e)->Unit(benchmark::kMillisecond)->UseRealTime();
        benchmark::RegisterBenchmark(("Report/" + n).c_str(), BM_Report, e)->Unit(benchmark::kMillisecond)->UseRealTime();
        benchmark::RegisterBenchmark(("ReportBaseline/" + n).c_str(), BM_ReportBaseline, e)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(2);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    bench::useBenchFolder();
    events::Application app(argc, argv);
    benchmark::Initialize(&argc, argv);
    registerAll();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    sm::Module().SqlServer.close();
    return 0;
}
