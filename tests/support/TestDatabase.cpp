/*
 * Builds and removes throw-away ledger databases for tests, each with its own owner login and user
 * login, on the embedded engine through its administrator or on PostgreSQL through SQL run as the
 * server administrator. create() derives every name from one random suffix, makes the logins, then
 * the database, then optionally runs the engine's three schema scripts as the owner.
 * ~TestDatabase() undoes the same steps, database first. shared() keeps one database per engine in
 * a GoogleTest environment whose TearDown destroys them after the last test.
 */
#include "tests/support/TestDatabase.h"

#include <QFile>
#include <QMap>
#include <QRandomGenerator>
#include <QUuid>

#include "platform/ado/EmbeddedServer.h"
#include "platform/ado/Scripts.h"
#include "platform/error/Error.h"
#include "tests/support/TestEnvironment.h"

namespace testdb {
namespace {

QString uniqueSuffix() {
    // Id128 gives the UUID as 32 hex digits with no braces or dashes. The first 12, lowercased,
    // keep names such as contab_test_<12 digits> plain unquoted identifiers that PostgreSQL leaves
    // as written.
    return QUuid::createUuid().toString(QUuid::Id128).left(12).toLower();
}

QString scriptText(Engine engine, int number) {
    // Engine::Embedded reads database/sqlite/<n>.sql and Engine::Server reads
    // database/postgres/<n>.sql under the source tree; a missing file throws InvalidArgument
    // instead of running nothing.
    const QString dir = engine == Engine::Embedded ? QStringLiteral("sqlite") : QStringLiteral("postgres");
    QFile f(testenv::sourceDir() + QStringLiteral("/database/%1/%2.sql").arg(dir).arg(number));
    if (!f.open(QIODevice::ReadOnly))
        throw err::Error(err::InvalidArgument, QStringLiteral("Missing script %1").arg(f.fileName()));
    return QString::fromUtf8(f.readAll());
}

void runSchema(Engine engine, const ado::ConnectionValues& owner) {
    ado::Connection c;
    // The three scripts run in order on one connection opened with the login given, which create()
    // passes as the program's account.
    c.open(owner);
    ado::runScript(c, scriptText(engine, 1));
    ado::runScript(c, scriptText(engine, 2));
    ado::runScript(c, scriptText(engine, 3));
}

// Role names and passwords here are made of letters and digits only.
void serverExec(const QString& sql, const QString& database = QStringLiteral("postgres")) {
    // Each call opens its own administrator connection, to the server's postgres database unless
    // told otherwise. Staying off the test database lets DROP DATABASE in the destructor succeed,
    // as PostgreSQL refuses to drop a database a session is connected to.
    ado::ConnectionValues admin = serverAdmin();
    admin.initialCatalog = database;
    ado::Connection c;
    c.open(admin);
    c.execute(sql);
}

}  // namespace

QString randomPassword() {
    static const char alphabet[] = "ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnpqrstuvwxyz23456789";
    QString s;
    for (int i = 0; i < 24; ++i)
        s += QLatin1Char(alphabet[QRandomGenerator::system()->bounded(int(sizeof alphabet) - 1)]);
    return s;
}

ado::ConnectionValues serverAdmin() {
    ado::ConnectionValues v;
    // Without CONTAB_TEST_PG_HOST the values come back default-constructed, with no data source or
    // login.
    if (!testenv::serverAvailable()) return v;
    v.dataSource = qEnvironmentVariable("CONTAB_TEST_PG_HOST") + QLatin1Char(':') +
                   qEnvironmentVariable("CONTAB_TEST_PG_PORT", QStringLiteral("5432"));
    v.initialCatalog = QStringLiteral("postgres");
    v.user = qEnvironmentVariable("CONTAB_TEST_PG_ADMIN_USER");
    v.password = qEnvironmentVariable("CONTAB_TEST_PG_ADMIN_PASSWORD");
    return v;
}

ado::ConnectionValues embeddedAdmin() {
    // The lambda runs once per process, creating the embedded administrator with a fresh random
    // password. Every later call returns that same login.
    static ado::ConnectionValues admin = [] {
        ado::ConnectionValues v;
        v.dataSource = QStringLiteral("(local)");
        v.user = QStringLiteral("administrador");
        v.password = randomPassword();
        ado::EmbeddedServer::createAdministrator(v.user, v.password);
        return v;
    }();
    return admin;
}

std::unique_ptr<TestDatabase> create(Engine engine, bool schema) {
    auto db = std::make_unique<TestDatabase>();
    db->engine = engine;
    const QString suffix = uniqueSuffix();
    db->name = QStringLiteral("contab_test_") + suffix;
    ado::ConnectionValues base;
    base.initialCatalog = db->name;
    // program and user are both copied from this base, so they share the catalog and securityInfo.
    // They differ only in login name and password, and both names end in the database's suffix.
    base.securityInfo = QStringLiteral("False");
    db->program = db->user = base;
    db->program.user = QStringLiteral("contab_prog_") + suffix;
    db->user.user = QStringLiteral("contab_user_") + suffix;
    db->program.password = randomPassword();
    db->user.password = randomPassword();

    if (engine == Engine::Embedded) {
        const ado::ConnectionValues admin = embeddedAdmin();
        ado::EmbeddedServer server(admin.user, admin.password);
        server.createLogin(db->program.user, db->program.password);
        server.createLogin(db->user.user, db->user.password);
        server.createDatabase(db->name);
        db->program.dataSource = db->user.dataSource = QStringLiteral("(local)");
    } else {
        // A server database asked for without CONTAB_TEST_PG_HOST throws ServerUnreachable before
        // anything is created.
        if (!testenv::serverAvailable())
            throw err::Error(err::ServerUnreachable, QStringLiteral("No test server."));
        db->program.dataSource = db->user.dataSource = serverAdmin().dataSource;
        serverExec(QStringLiteral("CREATE ROLE %1 LOGIN PASSWORD '%2'")
                       .arg(db->program.user, db->program.password));
        serverExec(QStringLiteral("CREATE ROLE %1 LOGIN PASSWORD '%2'")
                       .arg(db->user.user, db->user.password));
        // The program's role owns the database. template0 is needed for PostgreSQL to accept an
        // explicit encoding that may differ from template1's.
        serverExec(QStringLiteral("CREATE DATABASE %1 OWNER %2 ENCODING 'UTF8' TEMPLATE template0")
                       .arg(db->name, db->program.user));
        // The isolation level an administrator may give a database's sessions by default
        // (CONTAB_TEST_PG_ISOLATION: "repeatable read", "serializable", ...).
        const QString level = qEnvironmentVariable("CONTAB_TEST_PG_ISOLATION");
        if (!level.isEmpty()) {
            static const QStringList levels{QStringLiteral("read uncommitted"), QStringLiteral("read committed"),
                                            QStringLiteral("repeatable read"), QStringLiteral("serializable")};
            // The value is spliced into SQL only after it matches one of the four level names
            // exactly, so "Serializable" in capitals throws InvalidArgument.
            if (!levels.contains(level))
                throw err::Error(err::InvalidArgument, QStringLiteral("No isolation level: %1").arg(level));
            serverExec(QStringLiteral("ALTER DATABASE %1 SET default_transaction_isolation = '%2'").arg(db->name, level));
        }
    }
    // If any step above or a script throws, db's unique_ptr destroys the partial TestDatabase,
    // whose destructor drops whatever was made so far.
    if (schema) runSchema(engine, db->program);
    return db;
}

TestDatabase::~TestDatabase() {
    // Each drop is guarded by an existence check or IF EXISTS, so a database only partly built by
    // create() is removed without error.
    try {
        if (engine == Engine::Embedded) {
            const ado::ConnectionValues admin = embeddedAdmin();
            ado::EmbeddedServer server(admin.user, admin.password);
            if (server.databaseExists(name)) server.dropDatabase(name);
            for (const QString& login : {program.user, user.user})
                if (server.loginExists(login)) server.dropLogin(login);
        } else {
            // The database goes first because PostgreSQL will not drop a role that still owns a
            // database; FORCE ends any sessions still connected to it.
            serverExec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(name));
            serverExec(QStringLiteral("DROP ROLE IF EXISTS %1").arg(program.user));
            serverExec(QStringLiteral("DROP ROLE IF EXISTS %1").arg(user.user));
        }
    } catch (const std::exception&) {
        // Left behind in a temporary folder or on a throw-away server.
    }
}

namespace {
// Drops the shared databases once every test has run, while Qt's drivers are loaded.
class SharedDatabases : public ::testing::Environment {
public:
    // The environment is created and registered on first use. GoogleTest deletes registered
    // environments itself, so the pointer is never freed here.
    static SharedDatabases& instance() {
        static SharedDatabases* self = [] {
            auto* e = new SharedDatabases;
            ::testing::AddGlobalTestEnvironment(e);  // owned by GoogleTest
            return e;
        }();
        return *self;
    }
    // Clearing the map releases the shared_ptrs, so each shared database's destructor runs at
    // global teardown, after all tests.
    void TearDown() override { databases.clear(); }
    QMap<int, std::shared_ptr<TestDatabase>> databases;
};
}  // namespace

TestDatabase& shared(Engine engine) {
    // operator[] inserts a null pointer for an engine not seen yet, and the database with its
    // schema is then created once and reused. If create() throws, the slot stays null and the next
    // call tries again.
    std::shared_ptr<TestDatabase>& db = SharedDatabases::instance().databases[int(engine)];
    if (!db) db = create(engine);
    return *db;
}

void skipWithoutEngine(Engine engine) {
    if (engine == Engine::Server && !testenv::serverAvailable()) {
        // FAIL() and GTEST_SKIP() return only from this function, so callers such as
        // EngineTest::SetUp must return right after it. The embedded engine never skips.
        if (testenv::serverRequired()) FAIL() << "The PostgreSQL test server is required.";
        GTEST_SKIP() << "No PostgreSQL test server (CONTAB_TEST_PG_HOST).";
    }
}

void EngineTest::SetUp() { skipWithoutEngine(GetParam()); }

bool EngineTest::engineAvailable() const {
    return GetParam() == Engine::Embedded || testenv::serverAvailable();
}

std::string engineName(const ::testing::TestParamInfo<Engine>& info) {
    // Becomes the parameter part of the test names that INSTANTIATE_ENGINES generates, e.g.
    // Engines/Suite.Name/Server.
    return info.param == Engine::Embedded ? "Embedded" : "Server";
}

}  // namespace testdb
