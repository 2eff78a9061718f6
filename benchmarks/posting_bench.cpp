// Automatic posting against the bare write transactions it is made of, on each engine:
// 10,000 movements as 4,000 two-leg and 500 four-leg transactions over 1,000 contacts
// (500 clients, 500 insurers; the first posting of each contact creates its
// sub-accounts). A two-leg posting is three write transactions (one per movement, one for
// the entry), a four-leg posting five. Target: a posting within 1.5 times (embedded) and
// 2 times (PostgreSQL) the time of its own transactions done bare (begin, one counter
// UPDATE, commit), measured in the same run.
//
// A durable commit's cost drifts with the machine's load from one minute to the next, so
// each posting is followed by its own transactions done bare, timed apart: "ratio" is the
// postings' time over that of their bare transactions, measured side by side. The bare
// commits also run on their own before and after the postings.
//
// The embedded database lives in a temporary folder; PostgreSQL is used when
// scripts/pg-server.sh's server is up (CONTAB_TEST_PG_*).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <functional>
#include <memory>

#include "Shared_Modules/Money.h"
#include "main/session/SessionValues.h"
#include "main/yearend/Posting.h"
#include "platform/ado/Connection.h"
#include "platform/events/Application.h"
#include "tests/support/TestDatabase.h"

namespace {

constexpr int Pairs = 500;  // clients 1..500 (contacts 1000+i), insurers (contacts 2000+i)

using testdb::Engine;

struct Bench {
    std::unique_ptr<testdb::TestDatabase> db;
    int next2 = 0;
    int next4 = 0;
};

Bench benches[2];

Bench& bench(Engine e) {
    Bench& b = benches[e == Engine::Embedded ? 0 : 1];
    if (b.db) return b;
    b.db = testdb::create(e);
    ado::Connection c;
    c.open(b.db->program);
    c.beginTrans();
    c.execute("INSERT INTO tbZUR_Diario_Tipos (tipo_diario_id, descrit) VALUES (8, 'Vendas')");
    c.execute("INSERT INTO tbZUR_Contas (conta_id, codigo, descrit) VALUES (1, '2111', 'Clientes'), (2, '2211', 'Seguradoras')");
    c.execute("INSERT INTO tbContactos_ContasCorrentes_Tipos (tipo_id, descrit, tipo_diario_id, conta1_tipo, conta2_tipo, "
              "contacto1_debito, contacto2_credito, contacto1_credito_2, contacto2_debito_2) VALUES "
              "(1, 'Emissão de Recibo', 8, 2, 3, '2111', '2211', null, null), "
              "(118, 'Recibo de Alteração com Estorno', 8, 2, 3, '2111', '2211', '2111', '2211')");
    QStringList contacts, clients, insurers;
    for (int i = 1; i <= Pairs; ++i) {
        contacts << QStringLiteral("(%1, 'Cliente %2'), (%3, 'Seguradora %2')").arg(1000 + i).arg(i).arg(2000 + i);
        clients << QStringLiteral("(%1, %2)").arg(1000 + i).arg(i);
        insurers << QStringLiteral("(%1, %2)").arg(2000 + i).arg(i);
    }
    c.execute("INSERT INTO tbContactos (contacto_id, nome_union) VALUES " + contacts.join(','));
    c.execute("INSERT INTO tbClientes (contacto_id, cliente_id) VALUES " + clients.join(','));
    c.execute("INSERT INTO tbSeguradoras (contacto_id, seguradora_id) VALUES " + insurers.join(','));
    c.execute("INSERT INTO tbZUR_Contadores (nome, contador) VALUES ('reg_no', 1), ('ano', 2024), ('bench', 0)");
    c.commitTrans();
    return b;
}

void useSession(Engine e) {
    auto& s = session::Session();
    Bench& b = bench(e);
    if (s.SqlServer.isOpen() && s.SqlServer.values().initialCatalog == b.db->program.initialCatalog) return;
    if (s.SqlServer.isOpen()) s.SqlServer.close();
    s.SqlServer.open(b.db->program);
    s.SessionUser = QStringLiteral("bench");
}

const QDateTime When(QDate(2024, 3, 5), QTime(10, 0));

void bareCommit() {
    ado::Connection& cn = session::Session().SqlServer;
    cn.beginWriteTrans();
    cn.execute("UPDATE tbZUR_Contadores SET contador = contador + 1 WHERE nome = 'bench'");
    cn.commitTrans();
}

void BM_BareCommit(benchmark::State& state, Engine e) {
    useSession(e);
    for (auto _ : state) bareCommit();
    state.counters["commits/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

// Times each posting (the benchmark's manual time), then its `transactions` done bare.
void postAndCompare(benchmark::State& state, int legs, int transactions, const std::function<bool()>& post) {
    qint64 postingNs = 0, bareNs = 0;
    QElapsedTimer clock;
    for (auto _ : state) {
        clock.start();
        const bool ok = post();
        const qint64 posted = clock.nsecsElapsed();
        if (!ok) {
            state.SkipWithError("posting failed");
            break;
        }
        for (int i = 0; i < transactions; ++i) bareCommit();
        const qint64 bare = clock.nsecsElapsed() - posted;
        postingNs += posted;
        bareNs += bare;
        state.SetIterationTime(double(posted) / 1e9);
    }
    const double n = double(state.iterations());
    state.counters["postings/s"] = n * 1e9 / double(postingNs);
    state.counters["movements/s"] = n * legs * 1e9 / double(postingNs);
    state.counters["bare_commits/s"] = n * transactions * 1e9 / double(bareNs);
    state.counters["ratio"] = double(postingNs) / double(bareNs);
}

void BM_TwoLegPosting(benchmark::State& state, Engine e) {
    useSession(e);
    Bench& b = bench(e);
    const util::Money a = *util::Money::fromText("123.45");
    postAndCompare(state, 2, 3, [&] {
        const int i = 1 + b.next2++ % Pairs;
        return yearend::WriteInContasCorrentes(1000 + i, 1, i, a, util::Money(), "Recibo nº 1", "", When) &&
               yearend::WriteInContasCorrentes(2000 + i, 1, i, util::Money(), a, "Recibo nº 1", "", When);
    });
}

void BM_FourLegPosting(benchmark::State& state, Engine e) {
    useSession(e);
    Bench& b = bench(e);
    const util::Money a = *util::Money::fromText("80"), r = *util::Money::fromText("30");
    const util::Money z;
    postAndCompare(state, 4, 5, [&] {
        const int i = 1 + b.next4++ % Pairs;
        return yearend::WriteInContasCorrentes(1000 + i, 118, i, a, z, "Recibo nº 2", "", When) &&
               yearend::WriteInContasCorrentes(2000 + i, 118, i, z, a, "Recibo nº 2", "", When) &&
               yearend::WriteInContasCorrentes(1000 + i, 118, i, z, r, "Recibo nº 2", "", When) &&
               yearend::WriteInContasCorrentes(2000 + i, 118, i, r, z, "Recibo nº 2", "", When);
    });
}

void registerFor(Engine e, const char* name) {
    const std::string n(name);
    benchmark::RegisterBenchmark(("BareCommit/" + n).c_str(), BM_BareCommit, e)->Iterations(5000)->Unit(benchmark::kMicrosecond)->UseRealTime();
    benchmark::RegisterBenchmark(("TwoLegPosting/" + n).c_str(), BM_TwoLegPosting, e)
        ->Iterations(4000)->UseManualTime()->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(("FourLegPosting/" + n).c_str(), BM_FourLegPosting, e)
        ->Iterations(500)->UseManualTime()->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(("BareCommitAgain/" + n).c_str(), BM_BareCommit, e)->Iterations(5000)->Unit(benchmark::kMicrosecond)->UseRealTime();
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir dir;
    qputenv("CONTAB_COMMON_DATA_DIR", dir.path().toUtf8());
    events::Application app(argc, argv);
    benchmark::Initialize(&argc, argv);
    registerFor(Engine::Embedded, "SQLite");
    if (!qEnvironmentVariableIsEmpty("CONTAB_TEST_PG_HOST")) registerFor(Engine::Server, "PostgreSQL");
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    session::Session().SqlServer.close();
    for (Bench& b : benches) b.db.reset();
    return 0;
}
