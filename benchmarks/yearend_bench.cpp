// The year closing against the trial balance, on each engine: "Encerramento do
// Exercício" clicked for one year of 1,000,000 lines, every line on a sub-account, over
// 1,200 sub-accounts in classes 6 to 8 whose results run 6x/7x -> 8110001 -> 81810001
// (the seeded ledger's closing option, benchmarks/ledger/LedgerGenerator.h). The click
// is the window's own "&OK" with the question answered "Sim": every pass, the lines, the
// counter and the commit, up to the success box. Baseline, on the same data and
// connection in the same run: spGET_BALANCETE_NORMAL for 1 January to 31 December of
// the year, only accounts with values, level 4, no sub-accounts, accounts '1' to
// '99999', read to its last row, before and after the closing. Target: the closing
// within 2 times the trial balance.
//
// Each closing commits: while the clock is stopped its entry is removed and 'reg_no'
// put back, so every iteration closes the same year afresh.
//
// The embedded database is kept in CONTAB_BENCH_DIR (default: <temp>/contabilidade-bench)
// and loaded once; PostgreSQL is used when scripts/pg-server.sh's server is up
// (CONTAB_TEST_PG_*), its database kept while the server lives.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>

#include "benchmarks/ledger/BenchDatabase.h"
#include "benchmarks/ledger/LedgerGenerator.h"
#include "main/session/SessionValues.h"
#include "main/yearend/frmEncerramento.h"
#include "platform/ado/Connection.h"
#include "platform/events/Application.h"
#include "platform/ui/Boxes.h"

namespace {

using bench::closingDatabase;
using bench::closingLedger;
using bench::Engine;
using bench::engineName;

int year() { return closingLedger().options.firstYear; }

ado::Connection& useSession(Engine e) {
    auto& s = session::Session();
    const ado::ConnectionValues values = closingDatabase(e).values;
    if (!s.SqlServer.isOpen() || s.SqlServer.values().dataSource != values.dataSource ||
        s.SqlServer.values().initialCatalog != values.initialCatalog) {
        if (s.SqlServer.isOpen()) s.SqlServer.close();
        s.SqlServer.open(values);
    }
    s.SessionUser = QStringLiteral("bench");
    return s.SqlServer;
}

// Removes what closings wrote (entries after the ledger's own) and puts the counter back.
qint64 undoClosings(ado::Connection& c) {
    const qint64 last = closingLedger().entries.size();
    const qint64 lines =
        c.openRecordset(QStringLiteral("SELECT count(*) FROM tbZUR_Vazideviriv_Details WHERE lancamento_id > %1").arg(last))
            .value(0)
            .toLongLong();
    c.beginTrans();
    c.execute(QStringLiteral("DELETE FROM tbZUR_Vazideviriv_Details WHERE lancamento_id > %1").arg(last));
    c.execute(QStringLiteral("DELETE FROM tbZUR_Vazideviriv WHERE lancamento_id > %1").arg(last));
    c.execute(QStringLiteral("DELETE FROM tbZUR_Contadores WHERE nome = 'reg_no'"));
    c.execute(QStringLiteral("INSERT INTO tbZUR_Contadores (nome, contador) VALUES ('reg_no', 1)"));
    c.commitTrans();
    return lines;
}

void BM_TrialBalance(benchmark::State& state, Engine e) {
    ado::Connection& c = useSession(e);
    const QVariantList args{QStringLiteral("%1-01-01 00:00:00").arg(year()), QStringLiteral("%1-12-31 23:59:59").arg(year()),
                            1, 4, 0, QStringLiteral("1"), QStringLiteral("99999")};
    int rows = 0;
    for (auto _ : state) {
        ado::Recordset r = c.openProcedure(QStringLiteral("spGET_BALANCETE_NORMAL"), args);
        rows = 0;
        for (r.moveFirst(); !r.eof(); r.moveNext()) {
            benchmark::DoNotOptimize(r.value(2));
            ++rows;
        }
    }
    state.counters["rows"] = rows;
}

void BM_Closing(benchmark::State& state, Engine e) {
    ado::Connection& c = useSession(e);
    undoClosings(c);
    qint64 lines = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QPointer<yearend::frmEncerramento> w = new yearend::frmEncerramento;
        w->show();
        w->findChild<QLineEdit*>(QStringLiteral("FXAno"))->setText(QString::number(year()));
        w->findChild<QComboBox*>(QStringLiteral("FXTipo_Diario_ID"))->setCurrentIndex(0);
        ui::script::clear();
        ui::script::answer(ui::Yes);
        ui::script::answer(ui::OK);
        state.ResumeTiming();

        w->Command1_Click();

        state.PauseTiming();
        const QVector<ui::Shown> shown = ui::script::shown();
        if (shown.isEmpty() || shown.last().text != QStringLiteral("Apuramento de contas concluído com sucesso!")) {
            QStringList texts;
            for (const ui::Shown& b : shown) texts << b.text;
            state.SkipWithError(qPrintable(QStringLiteral("the closing did not end well: ") + texts.join(QStringLiteral(" | "))));
            if (w) w->close();
            break;
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        lines = undoClosings(c);
        state.ResumeTiming();
    }
    state.counters["lines"] = double(lines);
    int closed = 0;
    for (const ledger::SubAccount& sub : closingLedger().subAccounts) {
        const QChar cls = closingLedger().accounts[sub.account].code.at(0);
        if (cls == QLatin1Char('6') || cls == QLatin1Char('7') || cls == QLatin1Char('8')) ++closed;
    }
    state.counters["subaccounts6-8"] = closed;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    bench::useBenchFolder();
    events::Application app(argc, argv);

    for (Engine e : bench::enginesToMeasure()) {
        const std::string n = engineName(e);
        benchmark::RegisterBenchmark(("TrialBalance/" + n).c_str(), BM_TrialBalance, e)
            ->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
        benchmark::RegisterBenchmark(("Closing/" + n).c_str(), BM_Closing, e)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
        benchmark::RegisterBenchmark(("TrialBalanceAgain/" + n).c_str(), BM_TrialBalance, e)
            ->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    session::Session().SqlServer.close();
    return 0;
}
