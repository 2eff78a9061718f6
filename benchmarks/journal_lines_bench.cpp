// The line editor's look-ups on a large ledger, on both engines: 1,000,000 lines, 10,000
// sub-accounts under 100 accounts, a chart of 5,000 accounts.
//
//   SubAccountCode   the sub-account code typed and left, as the editor runs it: the view
//                    by full code, then DoFillSubConta by id. Target: under 20 ms.
//   PickList         one account's pick list of 100 sub-accounts in the search list,
//                    shown and answered. Target: under 0.2 s.
//   AccountTree      the account picker opened on the chart of 5,000 accounts (shown,
//                    tree built). Target: under 0.3 s.
//   EverySubAccount  the list of every sub-account with its totals (reported).
//
// Baseline, in the same run and on the same data: the same statements on the view as it
// was, which summed the whole ledger once per read ("...Baseline"); for the tree, its
// one statement alone.
//
// The server engine runs when scripts/pg-server.sh has started a server
// (CONTAB_TEST_PG_*); otherwise only the embedded engine runs. Times are wall times:
// on the server the program mostly waits for its answers.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QLineEdit>
#include <QTimer>
#include <QTreeWidget>
#include <map>
#include <memory>

#include "Shared_Modules/modEncriptSerial.h"
#include "Shared_Modules/modKeyedTree.h"
#include "Shared_Modules/modRegistry.h"
#include "Shared_Modules/modSession.h"
#include "journal/lines/frmFindConta.h"
#include "journal/lines/frmMainDetails.h"
#include "platform/com/Com.h"
#include "platform/paths/Paths.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/TestEnvironment.h"

namespace {

using testdb::Engine;

constexpr int Lines = 1000000;
constexpr int SubAccounts = 10000;
constexpr int AccountsWithSubAccounts = 100;

// The view as it was: every read summed the whole ledger.
const char* const kOldView =
    "CREATE VIEW vwZUR_VuvUdedez_Antes AS "
    "SELECT s.sub_conta_id, s.conta_id, s.subcodigo, s.descrit, s.obs, s.system, s.contacto_id, s.created_date, "
    "s.created_by, c.codigo, c.descrit AS conta_descrit, "
    "CASE WHEN c.codigo IS NULL AND s.descrit IS NULL THEN NULL "
    "ELSE COALESCE(c.codigo, '') || ' - ' || COALESCE(s.descrit, '') END AS codigo_descrit, "
    "CASE WHEN c.codigo IS NULL AND s.subcodigo IS NULL THEN NULL "
    "ELSE COALESCE(c.codigo, '') || COALESCE(s.subcodigo, '') END AS codigo_completo, "
    "COALESCE(m.debito, 0) AS debito, COALESCE(m.credito, 0) AS credito, COALESCE(m.saldo, 0) AS saldo "
    "FROM tbZUR_VuvUdedez s LEFT JOIN tbZUR_Contas c ON c.conta_id = s.conta_id "
    "LEFT JOIN (SELECT sub_conta_id, SUM(debito) AS debito, SUM(credito) AS credito, "
    "SUM(COALESCE(debito, 0) - COALESCE(credito, 0)) AS saldo FROM tbZUR_Vazideviriv_Details "
    "GROUP BY sub_conta_id) m ON m.sub_conta_id = s.sub_conta_id";

// The chart: classes 1..9, each class's ten 2-digit accounts, their ten 3-digit accounts,
// and 4,001 4-digit accounts under the first 3-digit ones; the first 100 4-digit accounts
// take 100 sub-accounts each ('0001'..'0100').
QStringList chartCodes() {
    QStringList codes;
    for (int c = 1; c <= 9; ++c) codes << QString::number(c);
    for (int c = 1; c <= 9; ++c)
        for (int d = 0; d < 10; ++d) codes << QStringLiteral("%1%2").arg(c).arg(d);
    for (int c = 1; c <= 9; ++c)
        for (int d = 0; d < 100; ++d) codes << QStringLiteral("%1%2").arg(c).arg(d, 2, 10, QLatin1Char('0'));
    for (int i = 0; codes.size() < 5000; ++i) {
        const QString parent = codes[99 + i / 10];
        codes << parent + QString::number(i % 10);
    }
    return codes;
}

struct Ledger {
    std::unique_ptr<testdb::TestDatabase> db;
    QString subCode;    // a full sub-account code in the middle of the ledger
    int contaId = 0;    // an account with 100 sub-accounts
};

void insertRows(ado::Connection& c, const QString& head, const QStringList& rows) {
    for (int i = 0; i < rows.size(); i += 1000)
        c.execute(head + rows.mid(i, 1000).join(QLatin1Char(',')));
}

std::unique_ptr<Ledger> buildLedger(Engine engine) {
    auto l = std::make_unique<Ledger>();
    l->db = testdb::create(engine);
    ado::Connection c;
    c.open(l->db->program);
    c.beginTrans();
    const QStringList codes = chartCodes();
    QStringList rows;
    for (int i = 0; i < codes.size(); ++i)
        rows << QStringLiteral("(%1, '%2', 'Conta %2', %3)").arg(i + 1).arg(codes[i]).arg(i % 3 == 0 ? 1 : 0);
    insertRows(c, QStringLiteral("INSERT INTO tbZUR_Contas (conta_id, codigo, descrit, atribuicao) VALUES "), rows);
    // Accounts 1000..1099 (4-digit codes) take the sub-accounts.
    const int firstConta = 1000;
    rows.clear();
    for (int s = 0; s < SubAccounts; ++s)
        rows << QStringLiteral("(%1, %2, '%3', 0, 'Subconta %1')")
                    .arg(s + 1)
                    .arg(firstConta + s / 100)
                    .arg(s % 100 + 1, 4, 10, QLatin1Char('0'));
    insertRows(c, QStringLiteral("INSERT INTO tbZUR_VuvUdedez (sub_conta_id, conta_id, subcodigo, system, descrit) VALUES "),
               rows);
    c.execute(QStringLiteral("INSERT INTO tbZUR_Vazideviriv (lancamento_id, data, finalizado, valor) VALUES "
                             "(1, '2024-01-01 00:00:00', 0, 0)"));
    // The lines: sub-account i % 10,000, an amount on one side.
    const QString numbers = engine == Engine::Embedded
                                ? QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n "
                                                 "WHERE i < %1) SELECT i FROM n")
                                      .arg(Lines - 1)
                                : QStringLiteral("SELECT generate_series(0, %1) AS i").arg(Lines - 1);
    c.execute(QStringLiteral("INSERT INTO tbZUR_Vazideviriv_Details (lancamento_id, conta_id, sub_conta_id, debito, "
                             "credito) SELECT 1 + i / 20, %1 + (i % %2) / 100, 1 + i % %2, "
                             "CASE WHEN i % 2 = 0 THEN (i % 99991) / 100.0 ELSE 0 END, "
                             "CASE WHEN i % 2 = 1 THEN (i % 99991) / 100.0 ELSE 0 END FROM (")
                  .arg(firstConta)
                  .arg(SubAccounts) +
              numbers + QStringLiteral(") AS numbers"));
    c.execute(QString::fromLatin1(kOldView));
    c.commitTrans();
    // A database in use has been visited by the server's autovacuum: statistics, and the
    // visibility map that lets a covering index answer without reading the table.
    if (engine == Engine::Server)
        c.execute(QStringLiteral("VACUUM ANALYZE tbZUR_Contas, tbZUR_VuvUdedez, tbZUR_Vazideviriv_Details"));
    l->contaId = firstConta + 50;
    l->subCode = codes[firstConta - 1 + 57] + QStringLiteral("0042");
    return l;
}

std::map<Engine, std::unique_ptr<Ledger>>& ledgers() {
    static std::map<Engine, std::unique_ptr<Ledger>> all;
    return all;
}

// The ledger of the engine, the library's shared connection open on it, and the search
// component's settings pointing at it.
Ledger& use(Engine engine) {
    auto& l = ledgers()[engine];
    if (!l) l = buildLedger(engine);
    ado::Connection& shared = sm::Module().SqlServer;
    if (shared.isOpen() && shared.values().initialCatalog != l->db->program.initialCatalog) shared.close();
    if (!shared.isOpen()) shared.open(l->db->program);
    const QString key = sm::SettingsKey(QStringLiteral("ZUR"));
    sm::DefinirValorString(QStringLiteral("HKEY_LOCAL_MACHINE\\SOFTWARE\\Quendra\\Shared\\PEQ"),
                           QStringLiteral("DataServer"), QStringLiteral("ZUR"));
    sm::DefinirValorString(key, QStringLiteral("dtDataSource"), l->db->program.dataSource);
    sm::DefinirValorString(key, QStringLiteral("dtInitialCatalog"), l->db->program.initialCatalog);
    sm::DefinirValorString(key, QStringLiteral("dtSecurityInfo"), QStringLiteral("False"));
    sm::DefinirValorString(key, QStringLiteral("dtUser"), l->db->program.user);
    sm::DefinirValorString(key, QStringLiteral("dtPassword"), sm::EncriptSerial(l->db->program.password));
    sm::Module().SessionUser = l->db->user.user;
    sm::Module().SessionPassword = sm::EncriptSerial(l->db->user.password);
    return *l;
}

bool available(Engine engine, benchmark::State& state) {
    if (engine == Engine::Server && !testenv::serverAvailable()) {
        state.SkipWithError("no PostgreSQL server (source scripts/pg-server.sh && pg_start)");
        return false;
    }
    return true;
}

void BM_SubAccountCode(benchmark::State& state, Engine engine) {
    if (!available(engine, state)) return;
    Ledger& l = use(engine);
    journal::frmMainDetails editor;
    for (auto _ : state) {
        // The field as the user finds it before typing: empty, no sub-account shown (the
        // code already shown would be taken as it is, with nothing looked up).
        state.PauseTiming();
        editor.FXSubconta_codigo->setText(QString());
        editor.FXSubconta_codigo_Validate();
        if (!editor.FXSubconta->text().isEmpty()) state.SkipWithError("the sub-account was not cleared");
        state.ResumeTiming();
        editor.FXSubconta_codigo->setText(l.subCode);
        editor.FXSubconta_codigo_Validate();
        if (editor.FXSubconta->text().isEmpty()) state.SkipWithError("sub-account not found");
    }
}

void BM_SubAccountCodeBaseline(benchmark::State& state, Engine engine) {
    if (!available(engine, state)) return;
    Ledger& l = use(engine);
    ado::Connection& c = sm::Module().SqlServer;
    for (auto _ : state) {
        ado::Recordset r = c.openRecordset(
            QStringLiteral("SELECT * FROM vwZUR_VuvUdedez_Antes WHERE codigo_completo = '%1'").arg(l.subCode));
        ado::Recordset s = c.openRecordset(QStringLiteral("SELECT * FROM vwZUR_VuvUdedez_Antes WHERE sub_conta_id = ") +
                                           r.value(QStringLiteral("sub_conta_id")).toString());
        benchmark::DoNotOptimize(s.value(QStringLiteral("saldo")));
    }
}

// The line editor's pick call on one account, answered with OK as soon as it is shown.
void BM_PickList(benchmark::State& state, Engine engine) {
    if (!available(engine, state)) return;
    Ledger& l = use(engine);
    com::Object search = com::createObject(QStringLiteral("{0EF40DCD-A326-4089-BD73-DA59703AA12F}"));
    com::call(search.get(), QStringLiteral("Login"), {sm::Module().SessionUser, sm::Module().SessionPassword});
    int rows = 0;
    for (auto _ : state) {
        QTimer::singleShot(0, [&] {
            auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!d) return;
            rows = d->findChild<QTreeWidget*>(QStringLiteral("ListView1"))->topLevelItemCount();
            d->accept();
        });
        const QVariant chosen = com::call(
            search.get(), QStringLiteral("Pesquisar"),
            {QStringLiteral("ZUR_VUVUDEDEZ"), com::missing(), com::missing(), com::missing(),
             QStringLiteral("conta_id = %1").arg(l.contaId), false, true, QVariant::fromValue<QObject*>(nullptr), 0, 0, 0});
        benchmark::DoNotOptimize(chosen);
    }
    if (rows != 100) state.SkipWithError("the pick list did not show 100 sub-accounts");
}

void BM_PickListBaseline(benchmark::State& state, Engine engine) {
    if (!available(engine, state)) return;
    Ledger& l = use(engine);
    for (auto _ : state) {
        ado::Recordset r = sm::Module().SqlServer.openRecordset(
            QStringLiteral("SELECT * FROM vwZUR_VuvUdedez_Antes WHERE (conta_id = %1) ORDER BY codigo_completo, "
                           "sub_conta_id")
                .arg(l.contaId));
        benchmark::DoNotOptimize(r.recordCount());
    }
}

void BM_EverySubAccount(benchmark::State& state, Engine engine, const char* view) {
    if (!available(engine, state)) return;
    use(engine);
    for (auto _ : state) {
        ado::Recordset r = sm::Module().SqlServer.openRecordset(
            QStringLiteral("SELECT * FROM %1 ORDER BY codigo_completo, sub_conta_id").arg(QLatin1String(view)));
        if (r.recordCount() != SubAccounts) state.SkipWithError("not every sub-account");
    }
}

void BM_AccountTree(benchmark::State& state, Engine engine) {
    if (!available(engine, state)) return;
    use(engine);
    int nodes = 0;
    for (auto _ : state) {
        auto* picker = new journal::frmFindConta;
        picker->DoOpen();
        nodes = picker->TreeView1->count();
        state.PauseTiming();
        delete picker;
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    if (nodes != 5000) state.SkipWithError("the tree does not hold the chart");
}

void BM_AccountTreeBaseline(benchmark::State& state, Engine engine) {
    if (!available(engine, state)) return;
    use(engine);
    for (auto _ : state) {
        ado::Recordset r = sm::Module().SqlServer.openRecordset(sm::AccountTreeSql(true));
        benchmark::DoNotOptimize(r.recordCount());
    }
}

void registerAll() {
    for (Engine e : {Engine::Embedded, Engine::Server}) {
        const std::string n = e == Engine::Embedded ? "Embedded" : "Server";
        benchmark::RegisterBenchmark(("SubAccountCode/" + n).c_str(), BM_SubAccountCode, e)
            ->Unit(benchmark::kMillisecond)->UseRealTime();
        benchmark::RegisterBenchmark(("SubAccountCodeBaseline/" + n).c_str(), BM_SubAccountCodeBaseline, e)
            ->Unit(benchmark::kMillisecond)->UseRealTime()
            ->Iterations(3);
        benchmark::RegisterBenchmark(("PickList/" + n).c_str(), BM_PickList, e)->Unit(benchmark::kMillisecond)->UseRealTime();
        benchmark::RegisterBenchmark(("PickListBaseline/" + n).c_str(), BM_PickListBaseline, e)
            ->Unit(benchmark::kMillisecond)->UseRealTime()
            ->Iterations(3);
        benchmark::RegisterBenchmark(("AccountTree/" + n).c_str(), BM_AccountTree, e)->Unit(benchmark::kMillisecond)->UseRealTime();
        benchmark::RegisterBenchmark(("AccountTreeBaseline/" + n).c_str(), BM_AccountTreeBaseline, e)
            ->Unit(benchmark::kMillisecond)->UseRealTime();
        benchmark::RegisterBenchmark(("EverySubAccount/" + n).c_str(), BM_EverySubAccount, e, "vwZUR_VuvUdedez")
            ->Unit(benchmark::kMillisecond)->UseRealTime()
            ->Iterations(3);
        benchmark::RegisterBenchmark(("EverySubAccountBaseline/" + n).c_str(), BM_EverySubAccount, e,
                                     "vwZUR_VuvUdedez_Antes")
            ->Unit(benchmark::kMillisecond)->UseRealTime()
            ->Iterations(3);
    }
}

}  // namespace

int main(int argc, char** argv) {
    testenv::init(argc, argv);
    benchmark::Initialize(&argc, argv);
    registerAll();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    ledgers().clear();
    return 0;
}
