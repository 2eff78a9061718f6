// The chart browser's tree on a large chart: 5,000 accounts with 20,000 sub-accounts.
// Fill_Tree with both boxes clear and both ticked, and the save path (an account saved:
// the tree rebuilt, the account reselected and shown), on the embedded engine and, when
// the test server is there, on PostgreSQL. The baseline is the chart's statement alone.
// Target: every fill under 0.3 s.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QRegularExpression>
#include <map>
#include <memory>

#include "Shared_Modules/modKeyedTree.h"
#include "Shared_Modules/modSession.h"
#include "chart/frmItem.h"
#include "chart/frmMain.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/TestEnvironment.h"

namespace {

// Fixed sizes: fillChart adds four-digit codes until the chart holds exactly Accounts codes, and
// BM_FillTree fails a run whose tree count differs from Accounts.
constexpr int Accounts = 5000;
// Sub-accounts are inserted in batches of 1000 that are always full, so this count is kept a
// multiple of 1000; 20,000 spread over the 4,181 four-digit accounts gives four or five to each.
constexpr int SubAccounts = 20000;

// The chart: classes 1-9, nine accounts under each down to three digits, then
// four-digit accounts (assigned to statement lines) until there are 5,000, with the
// sub-accounts spread over them.
void fillChart(ado::Connection& c) {
    QStringList codes;
    for (int a = 1; a <= 9; ++a) codes << QString::number(a);
    for (int level = 0; level < 2; ++level) {
        // Level 0 takes the 9 one-digit codes and adds 81 two-digit ones; level 1 takes those 81
        // and adds 729 three-digit ones, 819 codes in all.
        const QStringList parents = codes.filter(QRegularExpression(QStringLiteral("^\\d{%1}$").arg(level + 1)));
        for (const QString& p : parents)
            for (int d = 1; d <= 9; ++d) codes << p + QString::number(d);
    }
    const QStringList third = codes.filter(QRegularExpression(QStringLiteral("^\\d{3}$")));
    // The 4,181 four-digit codes cycle over the 729 three-digit ones, the suffix rising with each
    // full cycle: i = 729 gives "111" + "2" = "1112", and the last, i = 4180, takes suffix 6.
    for (int i = 0; codes.size() < Accounts; ++i) codes << third[i % third.size()] + QString::number(1 + i / third.size());
    // Every insert runs inside one transaction, committed at the end.
    c.beginTrans();
    for (int start = 0; start < codes.size(); start += 500) {
        QStringList rows;
        for (int i = start; i < qMin(start + 500, int(codes.size())); ++i) {
            const bool assigned = codes[i].size() == 4;
            // For four-digit codes the asset link cycles over 97 lines, and the liability link,
            // set on every third code, over 89. For example, index 819 gives 'A143' and, since 819
            // is a multiple of 3, 'P118'.
            rows << QStringLiteral("('%1', 'Conta %1', %2, %3, %4, 0)")
                        .arg(codes[i])
                        .arg(assigned ? 1 : 0)
                        .arg(assigned ? QStringLiteral("'A1%1'").arg(i % 97) : QStringLiteral("null"))
                        .arg(assigned && i % 3 == 0 ? QStringLiteral("'P1%1'").arg(i % 89) : QStringLiteral("null"));
        }
        c.execute(QStringLiteral("INSERT INTO tbZUR_Contas (codigo, descrit, atribuicao, conta_activo, conta_passivo, "
                                 "tipo_id) VALUES ") +
                  rows.join(QLatin1Char(',')));
    }
    // Only the four-digit accounts are leaves; sub-accounts go round-robin over them in the order
    // the engine returns them.
    ado::Recordset ids = c.openRecordset(QStringLiteral("SELECT conta_id FROM tbZUR_Contas WHERE len(codigo) = 4"));
    QVector<int> leaves;
    for (; !ids.eof(); ids.moveNext()) leaves << ids.value(0).toInt();
    for (int start = 0; start < SubAccounts; start += 1000) {
        QStringList rows;
        for (int i = start; i < start + 1000; ++i)
            rows << QStringLiteral("(%1, '%2', 0, 'Subconta')").arg(leaves[i % leaves.size()]).arg(i, 4, 10, QLatin1Char('0'));
        c.execute(QStringLiteral("INSERT INTO tbZUR_VuvUdedez (conta_id, subcodigo, system, descrit) VALUES ") +
                  rows.join(QLatin1Char(',')));
    }
    // The statement lines the links name, so that a save finds its deciding line.
    QStringList lines;
    // The 97 asset and 89 liability lines match the moduli used above, so every link written into
    // the chart names an existing line.
    for (int i = 0; i < 97; ++i) lines << QStringLiteral("('A1%1', 'Activo %1', 1, 1)").arg(i);
    for (int i = 0; i < 89; ++i) lines << QStringLiteral("('P1%1', 'Passivo %1', 2, 1)").arg(i);
    c.execute(QStringLiteral("INSERT INTO tbZUR_Balanco_Lumet (codigo, descrit, tipo_id, atribuicao) VALUES ") +
              lines.join(QLatin1Char(',')));
    c.commitTrans();
}

struct Chart {
    std::unique_ptr<testdb::TestDatabase> db;
    int saved = 0;  // the account the save path saves
};

std::map<testdb::Engine, Chart> charts;

// Builds and fills a database the first time an engine is asked for; later benchmarks on that
// engine reuse it.
Chart& chartOn(testdb::Engine engine) {
    Chart& ch = charts[engine];
    if (!ch.db) {
        ch.db = testdb::create(engine);
        ado::Connection c;
        c.open(ch.db->program);
        fillChart(c);
        // "8885" is among the four-digit codes: "888" with suffix 5.
        ch.saved = c.openRecordset(QStringLiteral("SELECT conta_id FROM tbZUR_Contas WHERE codigo = '8885'")).value(0).toInt();
    }
    return ch;
}

// The library's session on the engine's chart.
void openSession(testdb::Engine engine) {
    auto& s = sm::Module();
    // The session connection is shared by the whole library, so a previous engine's connection is
    // closed before this one opens. LoggedIn is set directly, without a Login.
    if (s.SqlServer.isOpen()) s.SqlServer.close();
    s.SqlServer.open(chartOn(engine).db->program);
    s.LoggedIn = true;
}

void BM_ChartStatement(benchmark::State& state, testdb::Engine engine, bool counts) {
    openSession(engine);
    for (auto _ : state) {
        // The statement alone, with its record count taken so the result is fetched; the fill
        // benchmarks are measured against this one.
        ado::Recordset rs = sm::Module().SqlServer.openRecordset(sm::AccountTreeSql(counts));
        benchmark::DoNotOptimize(rs.recordCount());
    }
}

void BM_FillTree(benchmark::State& state, testdb::Engine engine, bool boxes) {
    openSession(engine);
    chart::frmMain w;
    w.FXVuvudedez->setChecked(boxes);
    w.FXVisualizar->setChecked(boxes);
    w.show();
    for (auto _ : state) {
        // Each iteration rebuilds the whole tree through the session's connection.
        w.Fill_Tree();
        benchmark::DoNotOptimize(w.TreeView1->count());
    }
    if (w.TreeView1->count() != Accounts) state.SkipWithError("the tree is not whole");
}

void BM_SaveAndReselect(benchmark::State& state, testdb::Engine engine) {
    openSession(engine);
    const int id = chartOn(engine).saved;
    chart::frmMain w;
    w.Show();
    w.Fill_Tree();
    for (auto _ : state) {
        // Creating the item form, opening the account and editing its description are kept out of
        // the timing, so only the save, with the tree's rebuild and reselection, is measured.
        state.PauseTiming();
        auto* e = new chart::frmItem;
        e->MainForm = &w;
        e->DoOpen(id);
        // A different description each iteration, so every save changes the account.
        e->FXDescrit->setText(QStringLiteral("Conta gravada %1").arg(state.iterations()));
        state.ResumeTiming();
        e->DoGravar();
        // No event loop runs here, so objects scheduled with deleteLater during the iteration are
        // deleted now instead of piling up.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    QTreeWidgetItem* selected = w.TreeView1->selectedNode();
    // After all the saves, the saved account must still be the tree's selected node.
    if (!selected || sm::KeyedTree::key(selected) != QLatin1String("#8885"))
        state.SkipWithError("the saved account is not selected");
}

void registerEngine(testdb::Engine engine, const char* name) {
    const std::string n(name);
    // Wall-clock time, so time the database server spends outside this process is counted; each
    // benchmark runs for at least 2 s.
    auto ms = [](benchmark::internal::Benchmark* b) { b->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime(); };
    ms(benchmark::RegisterBenchmark(("ChartStatement/" + n + "/clear").c_str(), BM_ChartStatement, engine, false));
    ms(benchmark::RegisterBenchmark(("ChartStatement/" + n + "/counts").c_str(), BM_ChartStatement, engine, true));
    ms(benchmark::RegisterBenchmark(("FillTree/" + n + "/boxes_clear").c_str(), BM_FillTree, engine, false));
    ms(benchmark::RegisterBenchmark(("FillTree/" + n + "/boxes_ticked").c_str(), BM_FillTree, engine, true));
    ms(benchmark::RegisterBenchmark(("SaveAndReselect/" + n).c_str(), BM_SaveAndReselect, engine));
}

}  // namespace

int main(int argc, char** argv) {
    testenv::init(argc, argv);
    registerEngine(testdb::Engine::Embedded, "embedded");
    // PostgreSQL cases are registered only when the test server answers; the embedded ones always
    // run.
    if (testenv::serverAvailable()) registerEngine(testdb::Engine::Server, "postgres");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The library's connection to a chart's database is closed before the databases themselves go.
    sm::Module().SqlServer.close();
    charts.clear();  // the databases go while their drivers are still there
    return 0;
}
