// The sub-account card's extract and statement on a seeded ledger of 200,000 lines, on
// both engines: one sub-account holds 10,000 lines in the period (1 March to 31 December
// of the ledger's second year), with the opening window before it.
//
//   Fill             DoFillVazideviriv: the opening sums, the lines, the list's rows,
//                    running balances and totals. Target: under 0.5 s.
//   FillBaseline     the same two statements read to their end, nothing shown.
//   Report           DoReport of those rows from the shipped template to a file.
//                    Target: under 0.3 s.
//   ReportBaseline   the same document assembled as the text around each row is put
//                    back together for every row (the whole text rebuilt per row).
//
// The server engine runs when scripts/pg-server.sh has started a server
// (CONTAB_TEST_PG_*); otherwise only the embedded engine runs.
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
#include "benchmarks/ledger/LedgerGenerator.h"
#include "platform/ado/Connection.h"
#include "subaccounts/frmMain.h"
#include "subaccounts/modVuvUdedez.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/TestEnvironment.h"

namespace {

using testdb::Engine;

constexpr int LedgerLines = 200000;
constexpr int SubAccountLines = 10000;

struct Bench {
    std::unique_ptr<testdb::TestDatabase> db;
    int subContaId = 0;
    QDate start, end;
};

// The generated ledger less the sub-account's own lines, then those lines spread over
// the period, on entries of the same days.
std::unique_ptr<Bench> build(Engine engine) {
    auto b = std::make_unique<Bench>();
    b->db = testdb::create(engine);
    ado::Connection c;
    c.open(b->db->program);
    ledger::Options o;
    o.lines = LedgerLines - SubAccountLines;
    const ledger::Ledger l = ledger::Generate(o);
    ledger::Load(l, c);
    const ledger::SubAccount& s = l.subAccounts.first();
    b->subContaId = s.id;
    const int contaId = l.accounts[s.account].id;
    const int year = o.firstYear + 1;
    b->start = QDate(year, 3, 1);
    b->end = QDate(year, 12, 31);
    QVector<const ledger::Entry*> entries;
    for (const ledger::Entry& e : l.entries)
        if (e.date.date() >= b->start && e.date.date() <= b->end) entries << &e;
    c.beginTrans();
    int nextId = 0;
    {
        ado::Recordset rs = c.openRecordset(QStringLiteral("SELECT MAX(diario_id) FROM tbZUR_Vazideviriv_Details"));
        nextId = rs.value(0).toInt() + 1;
    }
    QStringList rows;
    for (int i = 0; i < SubAccountLines; ++i) {
        const ledger::Entry* e = entries[int(qint64(i) * entries.size() / SubAccountLines)];
        const QString amount = QStringLiteral("%1.%2").arg(i % 997 + 1).arg(i % 100, 2, 10, QLatin1Char('0'));
        rows << QStringLiteral("(%1, %2, %3, %4, 'Movimento %5', %6, %7, %8, %9)")
                    .arg(nextId + i)
                    .arg(e->id)
                    .arg(contaId)
                    .arg(s.id)
                    .arg(i)
                    .arg(i % 3 ? amount : QStringLiteral("null"))
                    .arg(i % 3 ? QStringLiteral("null") : amount)
                    .arg(i % 5 ? QString::number(1000000 + i) : QStringLiteral("null"))
                    .arg(i % 7 == 0 ? 1 : 0);
        if (rows.size() == 1000 || i == SubAccountLines - 1) {
            c.execute(QStringLiteral("INSERT INTO tbZUR_Vazideviriv_Details (diario_id, lancamento_id, conta_id, "
                                     "sub_conta_id, descrit, debito, credito, reg_no, conciliado) VALUES ") +
                      rows.join(QLatin1Char(',')));
            rows.clear();
        }
    }
    c.commitTrans();
    if (engine == Engine::Server)
        c.execute(QStringLiteral("ANALYZE tbZUR_Contas, tbZUR_VuvUdedez, tbZUR_Vazideviriv, tbZUR_Vazideviriv_Details"));
    return b;
}

std::map<Engine, std::unique_ptr<Bench>>& benches() {
    static std::map<Engine, std::unique_ptr<Bench>> all;
    return all;
}

bool available(Engine engine, benchmark::State& state) {
    if (engine == Engine::Server && !testenv::serverAvailable()) {
        state.SkipWithError("no PostgreSQL server (source scripts/pg-server.sh && pg_start)");
        return false;
    }
    return true;
}

// The ledger of the engine with the library's shared connection open on it.
Bench& use(Engine engine) {
    auto& b = benches()[engine];
    if (!b) b = build(engine);
    sm::ModuleSession& m = sm::Module();
    if (m.SqlServer.isOpen() && m.SqlServer.values().initialCatalog != b->db->program.initialCatalog) m.SqlServer.close();
    if (!m.SqlServer.isOpen()) m.SqlServer.open(b->db->program);
    m.LoggedIn = true;
    m.RegistryServer = QStringLiteral("Contabilidade");
    sm::DefinirValorString(sm::SettingsKey(QStringLiteral("Contabilidade")), QStringLiteral("Templates"),
                           QStringLiteral(SOURCE_DIR "/templates"));
    return *b;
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
        ado::Recordset opening = sm::Module().SqlServer.openRecordset(subaccounts::OpeningSql(b.subContaId, b.start));
        benchmark::DoNotOptimize(opening.value(1));
        ado::Recordset lines =
            sm::Module().SqlServer.openRecordset(subaccounts::LinesSql(b.subContaId, b.start, b.end));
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
    testenv::init(argc, argv);
    benchmark::Initialize(&argc, argv);
    registerAll();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    benches().clear();
    return 0;
}
