// The launcher end to end: Run -> the running main program -> its first window, and the
// second start refused by the program that already runs. The programs run offscreen
// in a machine of their own (program folder, settings, object server name) and write
// what they show to a trace file.
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>
#include <QUuid>
#include <csignal>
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
                                         "fazer, ou feche-o, e tente de novo.")});
    ::close(held);
    ::unlink(path.constData());
}

TEST_F(LauncherTest, LauncherEndsQuietlyWhenTheProgramIsMissing) {
    ASSERT_TRUE(files::writeAnsiLines(program + QStringLiteral("/classes.txt"), {}));
    runLauncher();
    EXPECT_TRUE(traceLines().isEmpty());
}

}  // namespace
