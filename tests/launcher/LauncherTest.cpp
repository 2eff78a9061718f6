// The launcher end to end: Run -> the running main program -> its first window, and the
// second start refused by the program that already runs. The programs run offscreen
// in a machine of their own (program folder, settings, object server name) and write
// what they show to a trace file.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>
#include <QUuid>
#include <csignal>
#include <functional>
#include <sys/socket.h>
#include <sys/types.h>
#include <sys/un.h>
#include <unistd.h>

#include "platform/com/ObjectServer.h"
#include "platform/files/AnsiText.h"
#include "tests/support/TestEnvironment.h"

namespace {

class LauncherTest : public ::testing::Test {
protected:
    void SetUp() override {
        machine = std::make_unique<QTemporaryDir>(testenv::root() + QStringLiteral("/launch-XXXXXX"));
        program = machine->path() + QStringLiteral("/program");
        QDir().mkpath(program);
        QDir().mkpath(machine->path() + QStringLiteral("/common"));
        // The build's class table, its libraries named by full path.
        QStringList table;
        QStringList lines;
        ASSERT_TRUE(files::readAnsiLines(testenv::programDir() + QStringLiteral("/classes.txt"), lines));
        for (const QString& l : lines) {
            QStringList cols = l.split(QLatin1Char('\t'));
            if (cols.size() < 3) continue;
            cols[2] = QDir(testenv::programDir()).absoluteFilePath(cols[2]);
            table.append(cols.join(QLatin1Char('\t')));
        }
        ASSERT_TRUE(files::writeAnsiLines(program + QStringLiteral("/classes.txt"), table));
        trace = machine->path() + QStringLiteral("/trace.txt");
        server = QStringLiteral("contab-test-") + QUuid::createUuid().toString(QUuid::Id128).left(12);
        env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("CONTAB_PROGRAM_DIR"), program);
        env.insert(QStringLiteral("CONTAB_COMMON_DATA_DIR"), machine->path() + QStringLiteral("/common"));
        env.insert(QStringLiteral("CONTAB_OBJECT_SERVER"), server);
        env.insert(QStringLiteral("CONTAB_UI_TRACE"), trace);
    }

    void TearDown() override {
        if (tarvel.state() != QProcess::NotRunning) {
            tarvel.kill();  // our own child, by its handle
            tarvel.waitForFinished(5000);
        }
        // The programs the launcher started, by the ids they traced, while they are still
        // the build's program (a finished one's id may belong to someone else by now).
        for (const QString& l : traceLines()) {
            if (!l.startsWith(QStringLiteral("start\t"))) continue;
            const qint64 pid = l.mid(6).toLongLong();
            const QString exe = QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(pid));
            if (pid > 0 && exe == QFileInfo(bin("Tarvel")).canonicalFilePath()) ::kill(pid_t(pid), SIGKILL);
        }
    }

    void writeStartDat(const QString& user) {
        ASSERT_TRUE(files::writeAnsiLines(
            program + QStringLiteral("/start.dat"),
            {QStringLiteral("(local)"), QStringLiteral("contab"), QStringLiteral("False"), user,
             QStringLiteral("x"), QString(), QString(), QString(), QString(), QString(), QString(),
             QString()}));
    }

    QString bin(const char* name) const { return testenv::programDir() + QLatin1Char('/') + QLatin1String(name); }

    // Runs the launcher to its end.
    void runLauncher() {
        QProcess run;
        run.setProcessEnvironment(env);
        run.start(bin("Run"), {});
        ASSERT_TRUE(run.waitForFinished(30000));
        EXPECT_EQ(run.exitStatus(), QProcess::NormalExit);
    }

    QStringList traceLines() const {
        QFile f(trace);
        if (!f.open(QIODevice::ReadOnly)) return {};
        return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    // Waits for a trace line that starts with `prefix`.
    bool traced(const QString& prefix, int ms = 20000) const {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms) {
            for (const QString& l : traceLines())
                if (l.startsWith(prefix)) return true;
            QThread::msleep(50);
        }
        return false;
    }

    bool serving() const {
        QLocalSocket s;
        s.connectToServer(com::socketPath(server));
        return s.waitForConnected(1000);
    }

    std::unique_ptr<QTemporaryDir> machine;
    QString program;
    QString trace;
    QString server;
    QProcessEnvironment env;
    QProcess tarvel;
};

TEST_F(LauncherTest, LauncherBringsUpTheLoginWindowAndASecondStartIsRefused) {
    writeStartDat(QStringLiteral("programa"));
    tarvel.setProcessEnvironment(env);
    tarvel.start(bin("Tarvel"), {});
    ASSERT_TRUE(tarvel.waitForStarted(10000));
    ASSERT_TRUE(traced(QStringLiteral("start\t")));

    runLauncher();
    EXPECT_TRUE(traced(QStringLiteral("window\tfrmLogin\tBrevo Contabilidade Software")));
    EXPECT_EQ(tarvel.state(), QProcess::Running);

    runLauncher();  // the running program answers with its message
    EXPECT_TRUE(traced(QStringLiteral("box\tBrevo ZUR Software\tNão é possivel abrir o programa, porque "
                                      "já tem uma instância do mesmo aberta.")));
    EXPECT_EQ(tarvel.state(), QProcess::Running);

    // A second program started directly leaves at once: the first one serves.
    QProcess second;
    second.setProcessEnvironment(env);
    second.start(bin("Tarvel"), {});
    ASSERT_TRUE(second.waitForFinished(10000));
    EXPECT_EQ(second.exitCode(), 0);
}

TEST_F(LauncherTest, LauncherStartsTheProgramOnTheZurBranchUpToItsLoginWindow) {
    writeStartDat(QStringLiteral("programa"));
    runLauncher();
    ASSERT_TRUE(traced(QStringLiteral("window\tfrmLogin\tBrevo Contabilidade Software")));
    // The program the launcher started runs on: it serves a second start itself.
    EXPECT_TRUE(serving());
    // The launcher named the branch: the login window's load wrote it for the updater.
    QStringList shadow;
    ASSERT_TRUE(files::readAnsiLines(machine->path() + QStringLiteral("/common/Tovel Software/RegShadow.db"),
                                     shadow));
    EXPECT_TRUE(shadow.filter(QStringLiteral("Shared\\Upgrade")).join(QLatin1Char(' ')).contains(
        QStringLiteral("DataServer=ZUR")))
        << shadow.join(QLatin1Char('\n')).toStdString();
    // End the program the launcher started, by its own process id.
    qint64 pid = 0;
    for (const QString& l : traceLines())
        if (l.startsWith(QStringLiteral("start\t"))) pid = l.mid(6).toLongLong();
    ASSERT_GT(pid, 0);
    ::kill(pid_t(pid), SIGTERM);
    QElapsedTimer t;
    t.start();
    while (serving() && t.elapsed() < 10000) QThread::msleep(100);
}

TEST_F(LauncherTest, LauncherStartsTheProgramWhichEndsWhenNothingIsLeftOpen) {
    writeStartDat(QStringLiteral("Null"));  // a missing connection value: no window
    runLauncher();
    EXPECT_TRUE(traced(QStringLiteral("box\tLogin\tErro nas definições de acesso à base de dados.")));
    // No window and no client: the program ends by itself.
    QElapsedTimer t;
    t.start();
    while (serving() && t.elapsed() < 30000) QThread::msleep(200);
    EXPECT_FALSE(serving());
}

// The user's name is held by a program that does not answer (hung or stopped): the
// launcher gives up after a while and says so, instead of hanging or ending silently.
TEST_F(LauncherTest, LauncherSaysSoWhenTheRunningProgramDoesNotAnswer) {
    writeStartDat(QStringLiteral("programa"));
    const QByteArray path = QFile::encodeName(com::socketPath(server));
    const int held = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    qstrncpy(addr.sun_path, path.constData(), sizeof addr.sun_path);
    ASSERT_EQ(::bind(held, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ASSERT_EQ(::listen(held, 8), 0);  // never accepted, never answered
    QProcess run;
    run.setProcessEnvironment(env);
    run.start(bin("Run"), {});
    ASSERT_TRUE(run.waitForFinished(60000));
    EXPECT_EQ(run.exitCode(), 1);
    EXPECT_EQ(traceLines(),
              QStringList{QStringLiteral("box\tBrevo ZUR Software\tO programa de contabilidade que está em "
                                         "execução não responde.\\n\\nAguarde que termine o que está a "
                                         "fazer, ou feche-o, e tente de novo.\tOK\tunattended")});
    ::close(held);
    ::unlink(path.constData());
}

// Whenever the system cannot be brought up the launcher says why, on its standard error
// stream always and in a box where there is a display, and ends with status 1: a program
// folder without the program's files, and a program that ends before it serves (started
// again a few times, in case it met a system that was closing, then told).
TEST_F(LauncherTest, LauncherSaysWhyWhenItCannotBringUpTheSystem) {
    const QString missing = QStringLiteral("Não é possível abrir o programa de contabilidade: os ficheiros do programa "
                                           "não estão na pasta %1.\\n\\nPeça ao administrador do sistema que o "
                                           "instale de novo.")
                                .arg(program);
    const QString ended = QStringLiteral("O programa de contabilidade terminou antes de abrir a sua primeira janela."
                                         "\\n\\nTente de novo; se voltar a acontecer, peça ajuda ao administrador "
                                         "do sistema.");
    const QString dies = machine->path() + QStringLiteral("/morre.sh");
    {
        QFile script(dies);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\necho x >> \"$0.starts\"\nexit 3\n");
    }
    QFile::setPermissions(dies, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const struct {
        const char* what;
        std::function<void()> prepare;
        QString told;
    } cases[] = {
        {"an empty program folder", [&] { QFile::remove(program + QStringLiteral("/classes.txt")); }, missing},
        {"a class table without the program",
         [&] { ASSERT_TRUE(files::writeAnsiLines(program + QStringLiteral("/classes.txt"), {})); }, missing},
        {"a program that ends before it serves",
         [&] {
             ASSERT_TRUE(files::writeAnsiLines(program + QStringLiteral("/classes.txt"),
                                               {QStringLiteral("Orvanta.General\t-\t") + dies}));
         },
         ended},
    };
    for (const auto& c : cases) {
        for (bool display : {true, false}) {
            SCOPED_TRACE(std::string(c.what) + (display ? ", with a display" : ", without one"));
            c.prepare();
            QFile::remove(trace);
            QFile::remove(dies + QStringLiteral(".starts"));
            QProcessEnvironment e = env;
            if (!display)
                for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) e.remove(QLatin1String(name));
            QProcess run;
            run.setProcessEnvironment(e);
            run.start(bin("Run"), {});
            ASSERT_TRUE(run.waitForFinished(60000));
            EXPECT_EQ(run.exitStatus(), QProcess::NormalExit);
            EXPECT_EQ(run.exitCode(), 1);
            QString told = c.told;
            told.replace(QStringLiteral("\\n"), QStringLiteral("\n"));
            // Told first, before anything the windowing system may add.
            const QString err = QString::fromUtf8(run.readAllStandardError());
            EXPECT_TRUE(err.startsWith(QStringLiteral("Brevo ZUR Software: ") + told + QLatin1Char('\n')))
                << err.toStdString();
            EXPECT_EQ(traceLines(), display ? QStringList{QStringLiteral("box\tBrevo ZUR Software\t") + c.told +
                                                          QStringLiteral("\tOK\tunattended")}
                                            : QStringList());
            QFile starts(dies + QStringLiteral(".starts"));
            if (starts.open(QIODevice::ReadOnly)) EXPECT_EQ(starts.readAll().count('x'), 3);
        }
    }
}

// A start made while the system that answers is closing: the launcher reached it, and
// it went away before the start was done. The launcher starts the system again.
TEST_F(LauncherTest, AStartMetByASystemThatIsClosingBringsUpANewOne) {
    writeStartDat(QStringLiteral("programa"));
    // The closing system: it takes the launcher's connection and goes, its name with it.
    QLocalServer closing;
    closing.setSocketOptions(QLocalServer::UserAccessOption);
    ASSERT_TRUE(closing.listen(com::socketPath(server)));
    int met = 0;
    QObject::connect(&closing, &QLocalServer::newConnection, [&] {
        ++met;
        QLocalSocket* s = closing.nextPendingConnection();
        closing.close();
        s->abort();
    });
    QProcess run;
    run.setProcessEnvironment(env);
    run.start(bin("Run"), {});
    ASSERT_TRUE(run.waitForStarted(10000));
    QElapsedTimer t;
    t.start();
    while (run.state() != QProcess::NotRunning && t.elapsed() < 60000) {
        QCoreApplication::processEvents();
        QThread::msleep(10);
    }
    EXPECT_EQ(met, 1);
    EXPECT_EQ(run.exitCode(), 0) << run.readAllStandardError().toStdString();
    EXPECT_TRUE(traced(QStringLiteral("window\tfrmLogin\tBrevo Contabilidade Software")));
    EXPECT_TRUE(serving());
}

}  // namespace
