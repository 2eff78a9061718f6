// The whole login on the embedded engine: the login window's checks (the typed login,
// with the program account checked on the side meanwhile, then the program account and
// the shared connection, and the user's row) and the logins of the nine objects (five
// module libraries and four search objects, each library with its own copy of the
// database layer), with the passwords hashed as stored against the same login with the
// hashing's cost left out (libsodium's minimum cost in every copy). Each measured login
// starts as a new process would: every library logged out and no login remembered (the
// passwords are changed and the verified logins forgotten before each one, outside the
// timing). Each login must check each password once (the user's own and the program
// account's: two with a login of the user's own, one for the administrator, who is the
// program's account); any other count stops the benchmark with an error.
// Target: the user's own login with the full hashing within 1.3x of the administrator's
// (OwnAgainstAdministrator: the two logins taken in turn, their ratio as a counter).
//
// And the start (FirstWindowAfterRun): the launcher run as the user runs it once the
// demonstration wizard has written the settings, with no main program running, up to
// its end, which comes when the main program's Start has returned with the login
// window shown. Run and Tarvel are the build's own, in a machine of their own (program
// folder, settings, object server name); between starts the main program is ended by
// its process id. Target: under 100 ms. With CONTAB_BENCH_DISPLAY set to an X display
// (a window manager running on it), the same start is measured again with the windows
// shown there (FirstWindowAfterRunOnDisplay).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLibrary>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QUuid>
#include <csignal>
#include <sys/types.h>

#include "Shared_Modules/modData.h"
#include "Shared_Modules/modEncriptSerial.h"
#include "Shared_Modules/modRegistry.h"
#include "main/session/SessionValues.h"
#include "main/session/modLoginObjects.h"
#include "platform/ado/Connection.h"
#include "platform/ado/EmbeddedServer.h"
#include "platform/ado/Scripts.h"
#include "platform/events/Application.h"
#include "platform/files/AnsiText.h"

namespace {

const char* const kModules[][2] = {{"Varnel", "{E91813F2-514C-4AC6-965F-FD2840A0C217}"},
                                   {"Balanco", "{D79A5FBB-6448-4D4F-A9BA-5B15C814E600}"},
                                   {"Lumet", "{51D7DE85-F9BE-43CC-A2E2-EE674873EEC2}"},
                                   {"Vazideviriv", "{1C5D204D-23DA-404B-8DE4-444D4CBDF633}"},
                                   {"Mapas", "{57FDC5DE-4545-475E-B2AB-86AED869B6B9}"}};
const QString kAdmin = QStringLiteral("sa");
const QString kUser = QStringLiteral("mferreira");

struct Fixture {
    QTemporaryDir dir;
    QString adminPassword = QStringLiteral("kolp");
    ado::ConnectionValues program;
    QList<QLibrary*> deliverables;
    int round = 0;

    Fixture() {
        qputenv("CONTAB_COMMON_DATA_DIR", (dir.path() + QStringLiteral("/common")).toUtf8());
        qputenv("CONTAB_PROGRAM_DIR", (dir.path() + QStringLiteral("/program")).toUtf8());
        QDir().mkpath(dir.path() + QStringLiteral("/common"));
        QDir().mkpath(dir.path() + QStringLiteral("/program"));
        // The class table: the stand-in deliverables under the classes the login creates.
        QFile table(dir.path() + QStringLiteral("/program/classes.txt"));
        table.open(QIODevice::WriteOnly);
        const QString folder = QStringLiteral(LOGIN_BENCH_FOLDER);
        for (const auto& m : kModules) {
            const QString lib = folder + QStringLiteral("/liblogin_bench_%1.so").arg(QLatin1String(m[0]));
            table.write(QStringLiteral("%1.General\t%2\t%3\n").arg(QLatin1String(m[0]), QLatin1String(m[1]), lib).toUtf8());
            deliverables << new QLibrary(lib);
        }
        const QString search = folder + QStringLiteral("/liblogin_bench_Search.so");
        table.write(QStringLiteral("Brevo_Search.General\t%1\t%2\n").arg(session::SearchClassId(), search).toUtf8());
        deliverables << new QLibrary(search);
        table.close();

        // The demonstration's arrangement: the administrator is the program's account.
        ado::EmbeddedServer::createAdministrator(kAdmin, adminPassword);
        ado::EmbeddedServer server(kAdmin, adminPassword);
        server.createLogin(kUser, QStringLiteral("primeira"));
        server.createDatabase(QStringLiteral("Seguros_brevo_Demo"));
        program = {QStringLiteral("(local)"), QStringLiteral("Seguros_brevo_Demo"), QStringLiteral("False"), kAdmin,
                   adminPassword};
        ado::Connection c;
        c.open(program);
        QFile schema(QStringLiteral(SOURCE_DIR "/database/sqlite/1.sql"));
        schema.open(QIODevice::ReadOnly);
        ado::runScript(c, QString::fromUtf8(schema.readAll()));
        for (const QString& name : {kAdmin, kUser})
            c.execute(QStringLiteral("INSERT INTO tbUsers (user_id, descrit, code) VALUES (%1, %2, 'U01')")
                          .arg(name == kAdmin ? 1 : 2)
                          .arg(sm::SqlField(name, sm::SqlTextEmpty)));
        session::Session().RegistryServer = QStringLiteral("Contabilidade");
        storeProgramAccount();
    }

    void storeProgramAccount() {
        const QString key = session::ProgramKey();
        sm::DefinirValorString(key, QStringLiteral("dtDataSource"), program.dataSource);
        sm::DefinirValorString(key, QStringLiteral("dtInitialCatalog"), program.initialCatalog);
        sm::DefinirValorString(key, QStringLiteral("dtSecurityInfo"), program.securityInfo);
        sm::DefinirValorString(key, QStringLiteral("dtUser"), program.user);
        sm::DefinirValorString(key, QStringLiteral("dtPassword"), sm::EncriptSerial(program.password));
    }

    // A fresh start: new passwords (so no copy remembers a login), every library and
    // the main program logged out, the hashing cost of every copy.
    QString prepare(bool minimalCost, bool ownLogin) {
        ado::EmbeddedServer::setHashCostForMeasurement(minimalCost);
        for (QLibrary* l : deliverables) {
            auto fn = reinterpret_cast<void (*)(bool)>(l->resolve("BenchPrepare"));
            if (fn) fn(minimalCost);
        }
        ++round;
        const QString newAdmin = QStringLiteral("kolp-%1").arg(round);
        const QString newUser = QStringLiteral("segredo-%1").arg(round);
        ado::EmbeddedServer(kAdmin, adminPassword).changePassword(kUser, newUser);
        ado::EmbeddedServer(kAdmin, adminPassword).changePassword(kAdmin, newAdmin);
        adminPassword = program.password = newAdmin;
        storeProgramAccount();
        session::SessionValues& s = session::Session();
        s.SqlServer.close();
        for (auto& o : s.ModuleObjects) o.reset();
        for (auto& o : s.SearchObjects) o.reset();
        ado::EmbeddedServer::forgetVerifiedLogins();
        return ownLogin ? newUser : newAdmin;
    }

    // The typed login for the next measured login, prepared as above.
    ado::ConnectionValues typedLogin(bool minimalCost, bool ownLogin) {
        ado::ConnectionValues typed = program;
        typed.user = ownLogin ? kUser : kAdmin;
        typed.password = prepare(minimalCost, ownLogin);
        return typed;
    }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

// The login procedure from the typed login to the nine objects logged in.
void wholeLogin(const ado::ConnectionValues& typed) {
    session::SessionValues& s = session::Session();
    ado::LoginCheckAhead programAccount(fixture().program, {ado::CheckWaitMilliseconds, {}});
    ado::Connection test;
    test.open(typed);
    test.close();
    test.open(fixture().program);
    test.close();
    s.SqlServer.open(fixture().program);
    const ado::Recordset user = s.SqlServer.openRecordset(QStringLiteral("SELECT * FROM tbUsers WHERE descrit=") +
                                                          sm::SqlField(typed.user, sm::SqlTextEmpty));
    if (user.eof()) throw std::runtime_error("user not registered");
    session::CreateLoginObjects(false);
    session::WriteSharedValues(false);
    session::LoginObjects(typed.user, sm::EncriptSerial(typed.password, sm::Scrambler::MainProgram), false, [] {});
}

// The nine objects logged in, each asked through its own library.
int loggedInObjects() {
    int n = 0;
    const session::SessionValues& s = session::Session();
    for (int i = 0; i < 5; ++i) {
        auto fn = reinterpret_cast<bool (*)(QObject*)>(fixture().deliverables[i]->resolve("BenchLoggedIn"));
        if (fn && s.ModuleObjects[size_t(i)] && fn(s.ModuleObjects[size_t(i)].get())) ++n;
    }
    auto search = reinterpret_cast<bool (*)(QObject*)>(fixture().deliverables[5]->resolve("BenchLoggedIn"));
    for (const com::Object& o : s.SearchObjects)
        if (search && o && search(o.get())) ++n;
    return n;
}

// The login measured, and the passwords it checked: one per login taking part (the
// typed login, and the program's account when it is another).
bool checkedOncePerPassword(const ado::ConnectionValues& typed) {
    const int before = ado::EmbeddedServer::passwordChecks();
    wholeLogin(typed);
    const int expected = typed.user == fixture().program.user ? 1 : 2;
    return ado::EmbeddedServer::passwordChecks() - before == expected;
}

// range(0): 1 leaves the hashing's cost out; range(1): 1 logs in with a login of the
// user's own (two logins to check), 0 as the administrator, who is also the program's
// account (the demonstration's arrangement).
void BM_WholeLogin(benchmark::State& state) {
    const bool minimal = state.range(0) != 0;
    const bool ownLogin = state.range(1) != 0;
    bool once = true;
    for (auto _ : state) {
        state.PauseTiming();
        const ado::ConnectionValues typed = fixture().typedLogin(minimal, ownLogin);
        state.ResumeTiming();
        once = checkedOncePerPassword(typed) && once;
    }
    if (loggedInObjects() != 9) state.SkipWithError("not every object logged in");
    if (!once) state.SkipWithError("a password was checked more than once in a login");
}

BENCHMARK(BM_WholeLogin)
    ->ArgNames({"minimal_hash", "own_login"})
    ->Args({1, 0})
    ->Args({0, 0})
    ->Args({1, 1})
    ->Args({0, 1})
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// With the full hashing, the administrator's login and the user's own taken in turn, so
// that both meet the same load of the machine; the time is the pair's. Counters: each
// login's mean and the ratio of the user's own to the administrator's (the target).
void BM_OwnAgainstAdministrator(benchmark::State& state) {
    double adminMs = 0, ownMs = 0;
    bool once = true;
    QElapsedTimer t;
    for (auto _ : state) {
        for (const bool ownLogin : {false, true}) {
            state.PauseTiming();
            const ado::ConnectionValues typed = fixture().typedLogin(false, ownLogin);
            state.ResumeTiming();
            t.start();
            once = checkedOncePerPassword(typed) && once;
            (ownLogin ? ownMs : adminMs) += double(t.nsecsElapsed()) / 1e6;
        }
    }
    const double n = double(state.iterations());
    state.counters["admin_ms"] = adminMs / n;
    state.counters["own_ms"] = ownMs / n;
    state.counters["own_to_admin"] = ownMs / adminMs;
    if (loggedInObjects() != 9) state.SkipWithError("not every object logged in");
    if (!once) state.SkipWithError("a password was checked more than once in a login");
}

BENCHMARK(BM_OwnAgainstAdministrator)->Iterations(10)->Unit(benchmark::kMillisecond)->UseRealTime();

// A machine for the start: the build's class table with its libraries named by full
// path, start.dat as the demonstration wizard writes it, an empty settings folder.
struct StartMachine {
    QTemporaryDir dir;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    QString trace;

    // `display`: the X display to show the windows on; none: offscreen.
    explicit StartMachine(const QString& display = QString()) {
        const QString program = dir.path() + QStringLiteral("/program");
        QDir().mkpath(program);
        QDir().mkpath(dir.path() + QStringLiteral("/common"));
        const QDir build(QStringLiteral(LOGIN_BENCH_FOLDER));
        QStringList lines, table;
        files::readAnsiLines(build.absoluteFilePath(QStringLiteral("classes.txt")), lines);
        for (const QString& l : lines) {
            QStringList cols = l.split(QLatin1Char('\t'));
            if (cols.size() < 3) continue;
            cols[2] = build.absoluteFilePath(cols[2]);
            table.append(cols.join(QLatin1Char('\t')));
        }
        files::writeAnsiLines(program + QStringLiteral("/classes.txt"), table);
        files::writeAnsiLines(program + QStringLiteral("/start.dat"),
                              {QStringLiteral("(local)"), QStringLiteral("Seguros_brevo_Demo"), QStringLiteral("False"),
                               kAdmin, sm::EncriptSerial(QStringLiteral("kolp"), sm::Scrambler::MainProgram),
                               QStringLiteral(SOURCE_DIR "/templates"), QStringLiteral("Null"), QStringLiteral("Null"),
                               QStringLiteral("Null"), QStringLiteral("Null"), QStringLiteral("Null"),
                               QStringLiteral("Null")});
        trace = dir.path() + QStringLiteral("/trace.txt");
        if (display.isEmpty()) {
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        } else {
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
            env.insert(QStringLiteral("DISPLAY"), display);
        }
        env.insert(QStringLiteral("CONTAB_PROGRAM_DIR"), program);
        env.insert(QStringLiteral("CONTAB_COMMON_DATA_DIR"), dir.path() + QStringLiteral("/common"));
        env.insert(QStringLiteral("CONTAB_OBJECT_SERVER"),
                   QStringLiteral("contab-bench-") + QUuid::createUuid().toString(QUuid::Id128).left(12));
        env.insert(QStringLiteral("CONTAB_UI_TRACE"), trace);
    }

    QStringList traceLines() const {
        QFile f(trace);
        if (!f.open(QIODevice::ReadOnly)) return {};
        return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    // Ends the main program the last start brought up, by its process id.
    void endProgram() const {
        qint64 pid = 0;
        for (const QString& l : traceLines())
            if (l.startsWith(QStringLiteral("start\t"))) pid = l.mid(6).toLongLong();
        if (pid <= 0) return;
        ::kill(pid_t(pid), SIGTERM);
        QElapsedTimer t;
        t.start();
        while (::kill(pid_t(pid), 0) == 0 && t.elapsed() < 10000) QThread::msleep(20);
    }
};

void BM_FirstWindowAfterRun(benchmark::State& state, const QString& display) {
    StartMachine m(display);
    bool shown = true;
    for (auto _ : state) {
        state.PauseTiming();
        QFile::remove(m.trace);
        QProcess run;
        run.setProcessEnvironment(m.env);
        state.ResumeTiming();
        run.start(QStringLiteral(LOGIN_BENCH_FOLDER "/Run"), {});
        run.waitForFinished(30000);
        state.PauseTiming();
        shown = shown && m.traceLines().contains(QStringLiteral("window\tfrmLogin\tBrevo Contabilidade Software"));
        m.endProgram();
        state.ResumeTiming();
    }
    if (!shown) state.SkipWithError("the login window was not the first window");
}


}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The program's environment says where the started programs show their windows:
    // CONTAB_BENCH_DISPLAY names an X display (with its window manager) for a second
    // measure of the start, as a user sees it.
    const QString display = qEnvironmentVariable("CONTAB_BENCH_DISPLAY");
    qunsetenv("DISPLAY");
    events::Application app(argc, argv);
    benchmark::RegisterBenchmark("BM_FirstWindowAfterRun", BM_FirstWindowAfterRun, QString())
        ->Iterations(10)->Unit(benchmark::kMillisecond)->UseRealTime();
    if (!display.isEmpty())
        benchmark::RegisterBenchmark("BM_FirstWindowAfterRunOnDisplay", BM_FirstWindowAfterRun, display)
            ->Iterations(10)->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
