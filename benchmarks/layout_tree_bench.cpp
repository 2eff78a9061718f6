// The layout window's trees with 2,000 lines a side (balance-sheet build): the first fill
// of both trees, and the save path (one tree refilled and the saved line selected), on the
// embedded engine and on PostgreSQL when scripts/pg-server.sh is running. The baseline is
// the two trees' queries read alone. Targets: first fill under 0.2 s, save path under 0.1 s.
#include <benchmark/benchmark.h>

#include <QStringList>
#include <map>
#include <memory>

#include "Shared_Modules/modKeyedTree.h"
#include "Shared_Modules/modSession.h"
#include "layouts/frmMain.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/TestEnvironment.h"

namespace {

// Five roots, nineteen groups under each, twenty lines under each group: 2,000 lines.
void writeLines(ado::Connection& c, int tipo, const QString& prefix) {
    QStringList rows;
    const auto add = [&](const QString& code, int atribuicao, const QString& formula) {
        rows << QStringLiteral("('%1', 'Linha %1', %2, %3, %4)")
                    .arg(code)
                    .arg(tipo)
                    .arg(atribuicao)
                    .arg(formula.isEmpty() ? QStringLiteral("null") : QStringLiteral("'%1'").arg(formula));
    };
    for (int r = 1; r <= 5; ++r) {
        const QString root = prefix + QString::number(r);
        add(root, 0, QString());
        for (int g = 1; g <= 19; ++g) {
            const QString group = root + QStringLiteral("%1").arg(g, 2, 10, QLatin1Char('0'));
            add(group, 0, QString());
            for (int l = 1; l <= 20; ++l) {
                const QString code = group + QStringLiteral("%1").arg(l, 2, 10, QLatin1Char('0'));
                if (l == 20) add(code, 0, group + QStringLiteral("01+") + group + QStringLiteral("02"));
                else add(code, 1, QString());
            }
        }
    }
    c.beginTrans();
    for (int i = 0; i < rows.size(); i += 500)
        c.execute(QStringLiteral("INSERT INTO tbZUR_Balanco_Lumet (codigo, descrit, tipo_id, atribuicao, formula) "
                                 "VALUES ") +
                  rows.mid(i, 500).join(QLatin1Char(',')));
    c.commitTrans();
}

// One database per engine, filled once; dropped by main() while Qt's SQL drivers are
// still loaded (a static's destructor would run after them).
std::map<int, std::unique_ptr<testdb::TestDatabase>> dbs;

// The engine's database; the module's connection is pointed at it.
bool useEngine(benchmark::State& state) {
    const auto engine = state.range(0) == 0 ? testdb::Engine::Embedded : testdb::Engine::Server;
    if (engine == testdb::Engine::Server && !testenv::serverAvailable()) {
        state.SkipWithError("no PostgreSQL server (source scripts/pg-server.sh && pg_start)");
        return false;
    }
    auto& db = dbs[int(state.range(0))];
    ado::Connection& c = sm::Module().SqlServer;
    c.close();
    if (!db) {
        db = testdb::create(engine);
        c.open(db->program);
        writeLines(c, 1, QStringLiteral("A"));
        writeLines(c, 2, QStringLiteral("P"));
        c.execute(QStringLiteral("ANALYZE"));
    } else {
        c.open(db->program);
    }
    sm::Module().LoggedIn = true;
    state.SetLabel(engine == testdb::Engine::Embedded ? "embedded" : "postgres");
    return true;
}

void BM_QueriesAlone(benchmark::State& state) {
    if (!useEngine(state)) return;
    ado::Connection& c = sm::Module().SqlServer;
    for (auto _ : state) {
        for (int tipo = 1; tipo <= 2; ++tipo) {
            ado::Recordset rs = c.openRecordset(sm::LayoutTreeSql(tipo));
            for (; !rs.eof(); rs.moveNext()) {
                benchmark::DoNotOptimize(rs.value(QStringLiteral("codigo")));
                benchmark::DoNotOptimize(rs.value(QStringLiteral("ref_id")));
            }
        }
    }
}

void BM_FirstFill(benchmark::State& state) {
    if (!useEngine(state)) return;
    balanco::frmMain w;
    w.Form_Load();
    w.show();
    for (auto _ : state) {
        w.Fill_Tree_1();
        w.Fill_Tree_2();
    }
    if (w.TreeView1->count() != 2000 || w.TreeView2->count() != 2000) state.SkipWithError("trees incomplete");
}

void BM_SavePath(benchmark::State& state) {
    if (!useEngine(state)) return;
    balanco::frmMain w;
    w.Form_Load();
    w.show();
    w.Fill_Tree_1();
    w.Fill_Tree_2();
    for (auto _ : state) {
        w.Fill_Tree_1();
        w.SelectNode(1, QStringLiteral("#A51915"));
    }
    if (!w.TreeView1->selectedNode()) state.SkipWithError("nothing selected");
}

BENCHMARK(BM_QueriesAlone)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FirstFill)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SavePath)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    testenv::init(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    sm::Module().SqlServer.close();
    dbs.clear();
    return 0;
}
