/*
 * Builds and caches the benchmark databases on the embedded engine and, when a server host is
 * configured, on PostgreSQL. Each builder makes its database when missing, runs the engine's
 * scripts 1 to 3 and loads the generated ledger only when the database lacks that ledger's marker.
 * The ledgers and the per-engine databases are function-local statics, so each is generated or
 * prepared at most once per process and shared by all later callers. benchLines fixes both the
 * ledgers' size and the databases' names, so a name always matches the ledger it holds.
 */
#include "benchmarks/ledger/BenchDatabase.h"

#include <QDir>
#include <QFile>
#include <cstdio>

#include "platform/ado/EmbeddedServer.h"
#include "platform/ado/Scripts.h"

namespace bench {
namespace {

// Reads script n from the engine's folder under SOURCE_DIR: sqlite for the embedded engine,
// postgres otherwise. For example, the server's script 2 is database/postgres/2.sql.
QString scriptText(Engine e, int n) {
    QFile f(QStringLiteral(SOURCE_DIR "/database/%1/%2.sql")
                .arg(e == Engine::Embedded ? QStringLiteral("sqlite") : QStringLiteral("postgres"))
                .arg(n));
    f.open(QIODevice::ReadOnly);
    return QString::fromUtf8(f.readAll());
}

// The scripts run in order 1, 2, 3 on every call, before the ledger check, so that the tables
// EnsureLoaded queries exist. Progress messages go to stderr.
void prepare(const ado::ConnectionValues& values, Engine e, const ledger::Ledger& l) {
    ado::Connection c;
    c.open(values);
    for (int n = 1; n <= 3; ++n) ado::runScript(c, scriptText(e, n));
    std::fprintf(stderr, "%s: checking the ledger...\n", engineName(e));
    if (ledger::EnsureLoaded(l, c)) std::fprintf(stderr, "%s: ledger loaded.\n", engineName(e));
}

// `catalog`: the embedded database's name; the server's is the same in lower case.
Database embedded(const QString& catalog, const ledger::Ledger& l) {
    Database d;
    // Positional initialisation: the order must follow ado::ConnectionValues' members. In that
    // order come dataSource, initialCatalog, then the user and password that the lines below read
    // back.
    d.values = {QStringLiteral("(local)"), catalog, QStringLiteral("False"), QStringLiteral("bench"),
                QStringLiteral("bench-password")};
    // The administrator is made only when none exists. The server object then logs in with the
    // same credentials, so later runs reuse the account.
    if (!ado::EmbeddedServer::hasAdministrator())
        ado::EmbeddedServer::createAdministrator(d.values.user, d.values.password);
    ado::EmbeddedServer server(d.values.user, d.values.password);
    // Creating the database only when it is missing keeps it, and the ledger loaded into it,
    // between runs.
    if (!server.databaseExists(d.values.initialCatalog)) server.createDatabase(d.values.initialCatalog);
    d.file = ado::EmbeddedServer::databaseFile(d.values.initialCatalog);
    prepare(d.values, Engine::Embedded, l);
    return d;
}

// Host and port join as "host:port", with the port defaulting to 5432. The first connection goes
// to the maintenance database "postgres" with the admin credentials, because the target database
// may not exist yet.
Database server(const QString& catalog, const ledger::Ledger& l) {
    Database d;
    d.values.dataSource = qEnvironmentVariable("CONTAB_TEST_PG_HOST") + QLatin1Char(':') +
                          qEnvironmentVariable("CONTAB_TEST_PG_PORT", QStringLiteral("5432"));
    d.values.user = qEnvironmentVariable("CONTAB_TEST_PG_ADMIN_USER");
    d.values.password = qEnvironmentVariable("CONTAB_TEST_PG_ADMIN_PASSWORD");
    d.values.initialCatalog = QStringLiteral("postgres");
    const QString name = catalog.toLower();
    {
        ado::Connection admin;
        admin.open(d.values);
        // The database is created only when pg_database has no row of that name. Template
        // template0 lets the UTF8 encoding be chosen independently of template1's.
        if (admin.openRecordset(QStringLiteral("SELECT count(*) FROM pg_database WHERE datname = '%1'").arg(name))
                .value(0)
                .toLongLong() == 0)
            admin.execute(QStringLiteral("CREATE DATABASE %1 ENCODING 'UTF8' TEMPLATE template0").arg(name));
    }
    d.values.initialCatalog = name;
    prepare(d.values, Engine::Server, l);
    return d;
}

}  // namespace

// An empty or unset CONTAB_BENCH_DIR falls back to the temp folder.
void useBenchFolder() {
    QString folder = qEnvironmentVariable("CONTAB_BENCH_DIR");
    if (folder.isEmpty()) folder = QDir::tempPath() + QStringLiteral("/contabilidade-bench");
    QDir().mkpath(folder);
    qputenv("CONTAB_COMMON_DATA_DIR", folder.toUtf8());
}

const char* engineName(Engine e) { return e == Engine::Embedded ? "SQLite" : "PostgreSQL"; }

// The server is measured only when CONTAB_TEST_PG_HOST is non-empty.
QList<Engine> enginesToMeasure() {
    QList<Engine> engines{Engine::Embedded};
    if (!qEnvironmentVariableIsEmpty("CONTAB_TEST_PG_HOST")) engines << Engine::Server;
    return engines;
}

int benchLines() {
    // The value is read once. Anything that is not a positive integer (unset, "abc", 0, -5) falls
    // back to ledger::Options' default.
    static const int lines = [] {
        bool ok = false;
        const int n = qEnvironmentVariableIntValue("CONTAB_BENCH_LINES", &ok);
        return ok && n > 0 ? n : ledger::Options().lines;
    }();
    return lines;
}

QString sizedName(const QString& name) {
    // For example, with CONTAB_BENCH_LINES=100000 and the default of 1000000, "RazaoBench" becomes
    // "RazaoBench_100000".
    return benchLines() == ledger::Options().lines ? name : name + QLatin1Char('_') + QString::number(benchLines());
}

const ledger::Ledger& theLedger() {
    // The ledger is generated on the first call and kept for the process. It differs from
    // closingLedger only in `closing`.
    static const ledger::Ledger l = [] {
        ledger::Options o;
        o.lines = benchLines();
        return ledger::Generate(o);
    }();
    return l;
}

const ledger::Ledger& closingLedger() {
    static const ledger::Ledger l = [] {
        ledger::Options o;
        o.lines = benchLines();
        o.closing = true;
        return ledger::Generate(o);
    }();
    return l;
}

// Nothing is cached here, so each call re-runs the scripts; only the load itself is skipped by the
// marker check.
Database ledgerDatabase(Engine e, const QString& catalog, const ledger::Ledger& l) {
    return e == Engine::Embedded ? embedded(catalog, l) : server(catalog, l);
}

// Each engine has its own static, so the two are built independently and only the first call per
// engine pays for building. The cached Database is returned by value.
Database database(Engine e) {
    if (e == Engine::Embedded) {
        static const Database d = embedded(sizedName(QStringLiteral("RazaoBench")), theLedger());
        return d;
    }
    static const Database d = server(sizedName(QStringLiteral("Razao_Bench")), theLedger());
    return d;
}

Database closingDatabase(Engine e) {
    if (e == Engine::Embedded) {
        static const Database d = embedded(sizedName(QStringLiteral("RazaoFechoBench")), closingLedger());
        return d;
    }
    static const Database d = server(sizedName(QStringLiteral("Razao_Fecho_Bench")), closingLedger());
    return d;
}

}  // namespace bench
