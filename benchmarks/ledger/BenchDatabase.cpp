#include "benchmarks/ledger/BenchDatabase.h"

#include <QFile>
#include <cstdio>

#include "platform/ado/EmbeddedServer.h"
#include "platform/ado/Scripts.h"

namespace bench {
namespace {

QString scriptText(Engine e, int n) {
    QFile f(QStringLiteral(SOURCE_DIR "/database/%1/%2.sql")
                .arg(e == Engine::Embedded ? QStringLiteral("sqlite") : QStringLiteral("postgres"))
                .arg(n));
    f.open(QIODevice::ReadOnly);
    return QString::fromUtf8(f.readAll());
}

void prepare(const ado::ConnectionValues& values, Engine e) {
    ado::Connection c;
    c.open(values);
    for (int n = 1; n <= 3; ++n) ado::runScript(c, scriptText(e, n));
    std::fprintf(stderr, "%s: checking the ledger...\n", engineName(e));
    if (ledger::EnsureLoaded(theLedger(), c)) std::fprintf(stderr, "%s: ledger loaded.\n", engineName(e));
}

Database embedded() {
    static const Database db = [] {
        Database d;
        d.values = {QStringLiteral("(local)"), QStringLiteral("RazaoBench"), QStringLiteral("False"),
                    QStringLiteral("bench"), QStringLiteral("bench-password")};
        if (!ado::EmbeddedServer::hasAdministrator())
            ado::EmbeddedServer::createAdministrator(d.values.user, d.values.password);
        ado::EmbeddedServer server(d.values.user, d.values.password);
        if (!server.databaseExists(d.values.initialCatalog)) server.createDatabase(d.values.initialCatalog);
        d.file = ado::EmbeddedServer::databaseFile(d.values.initialCatalog);
        prepare(d.values, Engine::Embedded);
        return d;
    }();
    return db;
}

Database server() {
    static const Database db = [] {
        Database d;
        d.values.dataSource = qEnvironmentVariable("CONTAB_TEST_PG_HOST") + QLatin1Char(':') +
                              qEnvironmentVariable("CONTAB_TEST_PG_PORT", QStringLiteral("5432"));
        d.values.user = qEnvironmentVariable("CONTAB_TEST_PG_ADMIN_USER");
        d.values.password = qEnvironmentVariable("CONTAB_TEST_PG_ADMIN_PASSWORD");
        d.values.initialCatalog = QStringLiteral("postgres");
        {
            ado::Connection admin;
            admin.open(d.values);
            if (admin.openRecordset(QStringLiteral("SELECT count(*) FROM pg_database WHERE datname = 'razao_bench'"))
                    .value(0)
                    .toLongLong() == 0)
                admin.execute(QStringLiteral("CREATE DATABASE razao_bench ENCODING 'UTF8' TEMPLATE template0"));
        }
        d.values.initialCatalog = QStringLiteral("razao_bench");
        prepare(d.values, Engine::Server);
        return d;
    }();
    return db;
}

}  // namespace

const char* engineName(Engine e) { return e == Engine::Embedded ? "SQLite" : "PostgreSQL"; }

const ledger::Ledger& theLedger() {
    static const ledger::Ledger l = ledger::Generate(ledger::Options());
    return l;
}

Database database(Engine e) { return e == Engine::Embedded ? embedded() : server(); }

}  // namespace bench
