// The object server across two processes: this test program started again as the
// serving process.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QUuid>
#include <csignal>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

#include "Shared_Modules/modErrors.h"
#include "platform/ado/Errors.h"
#include "platform/com/ObjectServer.h"
#include "platform/error/Error.h"
#include "platform/ui/Boxes.h"
#include "tests/platform/com/Calc.h"
#include "tests/support/TestEnvironment.h"

namespace {

constexpr const char* kServeVariable = "CONTAB_COM_TEST_SERVE";
constexpr const char* kPeerVariable = "CONTAB_COM_TEST_PEER_UID";

class Control : public QObject {
    Q_OBJECT
public:
    explicit Control(QEventLoop* loop) : loop_(loop) {}
    Q_INVOKABLE void Quit() { QTimer::singleShot(0, loop_, &QEventLoop::quit); }
    // A member that lets a lost link out, and the boxes this process showed.
    Q_INVOKABLE int LoseLink() { throw ado::notReadError(); }
    Q_INVOKABLE QString Boxes() {
        QStringList texts;
        for (const ui::Shown& s : ui::script::shown()) texts << s.text;
        return texts.join(QLatin1Char('\n'));
    }

private:
    QEventLoop* loop_;
};

// A call that waits on the user: a nested event loop, as a message box runs one.
class Slow : public QObject {
    Q_OBJECT
public:
    Q_INVOKABLE int Wait(int ms) {
        QEventLoop wait;
        QTimer::singleShot(ms, &wait, &QEventLoop::quit);
        wait.exec();
        return ms;
    }
};

long errorOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const err::Error& e) {
        return e.number();
    }
    return 0;
}

QString uniqueName() {
    return QStringLiteral("contab-test-") + QUuid::createUuid().toString(QUuid::Id128).left(12);
}

// The serving process. Runs only when started by the test below.
TEST(ObjectServerChild, Serve) {
    const QString name = qEnvironmentVariable(kServeVariable);
    if (name.isEmpty()) GTEST_SKIP() << "started by ObjectServer.ServesAnotherProcess";
    QEventLoop loop;
    com::registerClass(QStringLiteral("ComTest.Calc"), QString(), [] { return new Calc; });
    com::registerClass(QStringLiteral("ComTest.Control"), QString(), [&loop] { return new Control(&loop); });
    com::registerClass(QStringLiteral("ComTest.Slow"), QString(), [] { return new Slow; });
    if (qEnvironmentVariableIsSet(kPeerVariable))
        com::testing::setAcceptedPeerUid(qEnvironmentVariable(kPeerVariable).toLong());
    com::setRefusalReporter([](const QString& text) {
        fputs(("refused: " + text.toStdString() + "\n").c_str(), stdout);
        fflush(stdout);
    });
    ASSERT_TRUE(com::serveObjects(name));
    fputs("serving\n", stdout);
    fflush(stdout);
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);  // never outlive a failed parent
    loop.exec();
    com::stopServing();
}

// This program again, serving under `name` until told to quit.
class ServingChild {
public:
    explicit ServingChild(const QString& name, const QProcessEnvironment& extra = {}) : name_(name) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(kServeVariable), name);
        for (const QString& k : extra.keys()) env.insert(k, extra.value(k));
        process.setProcessEnvironment(env);
        process.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=ObjectServerChild.Serve")});
        if (!process.waitForStarted()) return;
        while (!out.contains("serving") && process.waitForReadyRead(20000)) out += process.readAllStandardOutput();
    }
    ~ServingChild() {
        if (process.state() != QProcess::NotRunning) {
            ::kill(pid_t(process.processId()), SIGCONT);
            process.kill();  // our own child, by its handle
            process.waitForFinished(5000);
        }
        QFile::remove(com::socketPath(name_));  // what a killed server leaves behind
    }
    bool serving() const { return out.contains("serving"); }
    QByteArray output() {
        process.waitForReadyRead(2000);
        return out += process.readAllStandardOutput();
    }
    QProcess process;
    QByteArray out;

private:
    QString name_;
};

class Timeouts : public testing::Test {
protected:
    void TearDown() override {
        com::testing::setAnswerMs(0);
        com::testing::setAcceptedPeerUid(-1);
    }
};

TEST(ObjectServer, ServesAnotherProcess) {
    const QString name = uniqueName();
    EXPECT_EQ(errorOf([&] { com::createRemoteObject(QStringLiteral("ComTest.Calc"), name); }),
              err::CannotCreateObject);

    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kServeVariable), name);
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=ObjectServerChild.Serve")});
    ASSERT_TRUE(child.waitForStarted());
    QByteArray out;
    while (!out.contains("serving") && child.waitForReadyRead(20000)) out += child.readAllStandardOutput();
    ASSERT_TRUE(out.contains("serving")) << out.constData();

    // The name belongs to the live process.
    EXPECT_FALSE(com::serveObjects(name));

    com::Object calc = com::createRemoteObject(QStringLiteral("comtest.calc"), name);
    QObject* c = calc.get();
    com::setProperty(c, "Caption", QStringLiteral("Diário"));
    EXPECT_EQ(com::getProperty(c, "Caption").toString(), QStringLiteral("Diário"));
    EXPECT_EQ(com::call(c, "Add", {2, QStringLiteral("3")}).toInt(), 5);
    EXPECT_EQ(com::call(c, "Greet", {com::missing()}).toString(), QStringLiteral("Olá mundo!"));
    EXPECT_EQ(com::call(c, "Probe", {com::missing()}).toString(), QStringLiteral("missing"));
    QVariantList byRef{QStringLiteral("texto"), 42};
    com::call(c, "Swap", byRef);
    EXPECT_EQ(byRef, (QVariantList{QStringLiteral("42"), QStringLiteral("texto")}));
    EXPECT_TRUE(com::hasMember(c, "Add"));
    EXPECT_FALSE(com::hasMember(c, "Nothing"));
    try {
        com::call(c, "Fail");
        ADD_FAILURE() << "no error";
    } catch (const err::Error& e) {
        EXPECT_EQ(e.number(), 1234);
        EXPECT_EQ(e.description(), QStringLiteral("Falhou"));
    }
    EXPECT_EQ(errorOf([&] { com::call(c, "Nothing", {1}); }), err::NotSupported);
    EXPECT_EQ(errorOf([&] { com::setProperty(c, "Count", 1); }), err::NotSupported);
    EXPECT_EQ(errorOf([&] { com::createRemoteObject(QStringLiteral("ComTest.Unknown"), name); }),
              err::CannotCreateObject);
    EXPECT_FALSE(com::callBack(c, "hwnd").isValid());

    com::Object control = com::createRemoteObject(QStringLiteral("ComTest.Control"), name);
    com::call(control.get(), "Quit");
    ASSERT_TRUE(child.waitForFinished(20000));
    EXPECT_EQ(child.exitCode(), 0);

    // The serving process is gone: the proxy fails as disconnected, and the name is free.
    EXPECT_EQ(errorOf([&] { com::call(c, "Add", {1, 1}); }), com::Disconnected);
    EXPECT_TRUE(com::serveObjects(name));
    com::stopServing();
}

// A served member that lets a lost link out: told in the serving process, where the
// windows are, in one box; the caller gets error 3709, which its guard does not tell again.
TEST(ObjectServer, ALostLinkOfAServedCallIsToldOnceWhereItWasServed) {
    const QString name = uniqueName();
    ServingChild child(name);
    ASSERT_TRUE(child.serving()) << child.out.constData();
    ui::script::clear();
    com::Object control = com::createRemoteObject(QStringLiteral("ComTest.Control"), name);
    EXPECT_EQ(errorOf([&] { com::call(control.get(), "LoseLink"); }), err::ConnectionClosed);
    bool wentOn = false;
    sm::guarded(sm::ErrorContext{QStringLiteral("Brevo Software"), QStringLiteral("Teste"), QStringLiteral("Run")},
                QStringLiteral("Start"), [&] {
                    com::call(control.get(), "LoseLink");
                    wentOn = true;
                });
    EXPECT_FALSE(wentOn);
    EXPECT_TRUE(ui::script::shown().isEmpty());
    const QString read =
        QStringLiteral("A leitura não foi feita: a ligação à base de dados perdeu-se. Nada foi alterado. Pode pedi-la de novo.");
    EXPECT_EQ(com::call(control.get(), "Boxes").toString(), read + QLatin1Char('\n') + read);
    com::call(control.get(), "Quit");
    EXPECT_TRUE(child.process.waitForFinished(20000));
}

TEST(ObjectServer, TakesOverANameLeftByACrash) {
    const QString name = uniqueName();
    QFile stale(com::socketPath(name));  // where the socket would be
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.close();
    EXPECT_TRUE(com::serveObjects(name));
    com::stopServing();
    EXPECT_FALSE(QFile::exists(stale.fileName()));
}

// A process started to serve says so on the pipe its starter named, once, and a process
// that finds the name served already closes it without a word; a number that names no
// pipe is left alone. The variable goes in every case.
TEST(ObjectServer, AStartedProcessTellsItsStarterWhetherItServes) {
    // What came on the pipe until its other end was closed ("open" when it stays open).
    const auto heard = [](int fd) {
        QByteArray got;
        char c = 0;
        for (;;) {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 5000) <= 0) return got + "open";
            if (::read(fd, &c, 1) != 1) return got;
            got += c;
        }
    };
    const QString name = uniqueName();
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    qputenv(com::ServingFdVariable, QByteArray::number(fds[1]));
    EXPECT_TRUE(com::serveObjects(name));
    EXPECT_FALSE(qEnvironmentVariableIsSet(com::ServingFdVariable));
    EXPECT_EQ(heard(fds[0]), QByteArray(1, '\1'));
    ::close(fds[0]);
    com::stopServing();

    ServingChild other(name);
    ASSERT_TRUE(other.serving());
    ASSERT_EQ(::pipe(fds), 0);
    qputenv(com::ServingFdVariable, QByteArray::number(fds[1]));
    EXPECT_FALSE(com::serveObjects(name));
    EXPECT_FALSE(qEnvironmentVariableIsSet(com::ServingFdVariable));
    EXPECT_EQ(heard(fds[0]), QByteArray());
    ::close(fds[0]);

    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("not-a-pipe")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    qputenv(com::ServingFdVariable, QByteArray::number(file.handle()));
    const QString another = uniqueName();
    EXPECT_TRUE(com::serveObjects(another));
    EXPECT_FALSE(qEnvironmentVariableIsSet(com::ServingFdVariable));
    file.close();
    EXPECT_EQ(file.size(), 0);
    com::stopServing();
}

// A call may wait on the user far longer than the bound: the server's answers to the
// caller's pings keep it waiting.
TEST_F(Timeouts, ACallThatWaitsOnTheUserOutlastsTheBound) {
    const QString name = uniqueName();
    ServingChild child(name);
    ASSERT_TRUE(child.serving()) << child.out.constData();
    com::testing::setAnswerMs(400);
    com::Object slow = com::createRemoteObject(QStringLiteral("ComTest.Slow"), name);
    EXPECT_EQ(com::call(slow.get(), "Wait", {2000}).toInt(), 2000);
    com::Object control = com::createRemoteObject(QStringLiteral("ComTest.Control"), name);
    com::call(control.get(), "Quit");
}

// A name held by a process that never answers (hung, or stopped before or during a
// call) ends the wait with its own error, within the bound.
TEST_F(Timeouts, ASilentServerEndsTheWaitWithAClearError) {
    com::testing::setAnswerMs(600);
    const auto create = [](const QString& name) { com::createRemoteObject(QStringLiteral("ComTest.Slow"), name); };
    // A socket that is listened on and never taken.
    {
        SCOPED_TRACE("never accepted");
        const QString name = uniqueName();
        const QByteArray path = QFile::encodeName(com::socketPath(name));
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        qstrncpy(addr.sun_path, path.constData(), sizeof addr.sun_path);
        ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
        ASSERT_EQ(::listen(fd, 8), 0);
        QElapsedTimer t;
        t.start();
        EXPECT_EQ(errorOf([&] { create(name); }), com::NotAnswering);
        EXPECT_LT(t.elapsed(), 10000);
        ::close(fd);
        ::unlink(path.constData());
    }
    // A serving process stopped before the request, then during a call.
    for (bool duringTheCall : {false, true}) {
        SCOPED_TRACE(duringTheCall ? "stopped during a call" : "stopped");
        const QString name = uniqueName();
        ServingChild child(name);
        ASSERT_TRUE(child.serving()) << child.out.constData();
        const pid_t pid = pid_t(child.process.processId());
        QElapsedTimer t;
        t.start();
        if (duringTheCall) {
            com::Object slow = com::createRemoteObject(QStringLiteral("ComTest.Slow"), name);
            std::thread stopper([pid] {
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
                ::kill(pid, SIGSTOP);
            });
            EXPECT_EQ(errorOf([&] { com::call(slow.get(), "Wait", {60000}); }), com::NotAnswering);
            stopper.join();
        } else {
            ::kill(pid, SIGSTOP);
            EXPECT_EQ(errorOf([&] { create(name); }), com::NotAnswering);
        }
        EXPECT_LT(t.elapsed(), 10000);
    }
}

// Both ends make sure the other runs as the same user before anything passes.
TEST_F(Timeouts, BothEndsCheckThePeersUser) {
    const long other = long(::geteuid()) + 4242;
    {
        SCOPED_TRACE("the client refuses the server");
        const QString name = uniqueName();
        ServingChild child(name);
        ASSERT_TRUE(child.serving()) << child.out.constData();
        com::testing::setAcceptedPeerUid(other);
        EXPECT_EQ(errorOf([&] { com::createRemoteObject(QStringLiteral("ComTest.Calc"), name); }), com::AccessDenied);
        com::testing::setAcceptedPeerUid(-1);
        com::Object control = com::createRemoteObject(QStringLiteral("ComTest.Control"), name);
        com::call(control.get(), "Quit");
    }
    {
        SCOPED_TRACE("the server refuses the client");
        const QString name = uniqueName();
        QProcessEnvironment env;
        env.insert(QString::fromLatin1(kPeerVariable), QString::number(other));
        ServingChild child(name, env);
        ASSERT_TRUE(child.serving()) << child.out.constData();
        EXPECT_NE(errorOf([&] { com::createRemoteObject(QStringLiteral("ComTest.Calc"), name); }), 0);
        EXPECT_TRUE(child.output().contains(
            QStringLiteral("refused: Connection to the object server refused: the process at the other end runs as uid %1")
                .arg(::geteuid())
                .toUtf8()))
            << child.out.constData();
    }
}

// The socket's folder: $XDG_RUNTIME_DIR only when it is the user's own and closed to
// others, else a folder of the user's own in the temporary folder, checked before use.
// The tests' temporary folder lies in /tmp, the shortest there is, so that a socket's
// name fits in it whatever the temporary folder of the run (TMPDIR) is.
class SocketFolder : public testing::Test {
protected:
    void SetUp() override {
        runtime_ = qgetenv("XDG_RUNTIME_DIR");
        tmp_ = qgetenv("TMPDIR");
        dir = std::make_unique<QTemporaryDir>(QStringLiteral("/tmp/sock-XXXXXX"));
        ASSERT_TRUE(dir->isValid());
        qputenv("TMPDIR", QFile::encodeName(dir->path()));
        qunsetenv("XDG_RUNTIME_DIR");
        own = dir->path() + QStringLiteral("/contabilidade-%1").arg(::geteuid());
    }
    void TearDown() override {
        restore("XDG_RUNTIME_DIR", runtime_);
        restore("TMPDIR", tmp_);
    }
    static void restore(const char* name, const QByteArray& value) {
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
    std::unique_ptr<QTemporaryDir> dir;
    QString own;

private:
    QByteArray runtime_, tmp_;
};

TEST_F(SocketFolder, TheRuntimeFolderOnlyWhenItIsTheUsersOwn) {
    const QString runtime = dir->path() + "/run";
    ASSERT_TRUE(QDir().mkpath(runtime));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
    struct Case {
        const char* name;
        mode_t mode;
        bool used;
    } cases[] = {{"0700", 0700, true}, {"0755", 0755, false}, {"0770", 0770, false}, {"0777", 0777, false}};
    for (const Case& c : cases) {
        ASSERT_EQ(::chmod(QFile::encodeName(runtime).constData(), c.mode), 0);
        EXPECT_EQ(com::socketFolder(), c.used ? runtime : own) << c.name;
    }
    // The folder made in the temporary folder is the user's alone.
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(own).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(st.st_uid, ::geteuid());
    // A link in place of the runtime folder is not taken.
    ASSERT_EQ(::chmod(QFile::encodeName(runtime).constData(), 0700), 0);
    ASSERT_TRUE(QFile::link(runtime, dir->path() + "/link"));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(dir->path() + "/link"));
    EXPECT_EQ(com::socketFolder(), own);
}

// Another account made the folder first, with a listening socket under the user's
// name: nothing is served there and nothing is sent to it.
TEST_F(SocketFolder, ASquattedNameIsRefused) {
    const QString name = uniqueName();
    ASSERT_EQ(::mkdir(QFile::encodeName(own).constData(), 0777), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(own).constData(), 0777), 0);
    if (::geteuid() == 0) ASSERT_EQ(::chown(QFile::encodeName(own).constData(), 65534, 65534), 0);
    const QByteArray path = QFile::encodeName(own + '/' + name);
    const int squatter = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    qstrncpy(addr.sun_path, path.constData(), sizeof addr.sun_path);
    ASSERT_EQ(::bind(squatter, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ASSERT_EQ(::listen(squatter, 8), 0);

    EXPECT_EQ(errorOf([&] { com::serveObjects(name); }), com::AccessDenied);
    EXPECT_EQ(errorOf([&] { com::createRemoteObject(QStringLiteral("ComTest.Calc"), name); }), com::AccessDenied);
    try {
        com::socketFolder();
    } catch (const err::Error& e) {
        EXPECT_TRUE(e.description().startsWith("The object server's folder is not safe: " + own))
            << e.description().toStdString();
    }
    // The squatter was never reached, and its socket is where it was.
    EXPECT_LT(::accept(squatter, nullptr, nullptr), 0);
    EXPECT_TRUE(QFileInfo::exists(own + '/' + name));
    ::close(squatter);
}

// A temporary folder too deep for a socket's name: the user's own folder in /tmp holds
// the socket, and the serving process and its client, started alike, meet there.
TEST_F(SocketFolder, ATemporaryFolderTooDeepForASocketServesFromTmp) {
    const QString deep = dir->path() + '/' + QString(100, QLatin1Char('d'));
    ASSERT_TRUE(QDir().mkpath(deep));
    qputenv("TMPDIR", QFile::encodeName(deep));
    const QString name = uniqueName();
    const QString tmpOwn = QStringLiteral("/tmp/contabilidade-%1").arg(::geteuid());
    EXPECT_EQ(com::socketPath(name).toStdString(), (tmpOwn + '/' + name).toStdString());
    // Where it fits, the temporary folder's own.
    qputenv("TMPDIR", QFile::encodeName(dir->path()));
    EXPECT_EQ(com::socketPath(name).toStdString(), (own + '/' + name).toStdString());
    qputenv("TMPDIR", QFile::encodeName(deep));

    ServingChild child(name);
    ASSERT_TRUE(child.serving()) << child.out.constData();
    EXPECT_TRUE(QFileInfo::exists(tmpOwn + '/' + name));
    com::Object calc = com::createRemoteObject(QStringLiteral("ComTest.Calc"), name);
    EXPECT_EQ(com::call(calc.get(), "Add", {2, 3}).toInt(), 5);
    com::Object control = com::createRemoteObject(QStringLiteral("ComTest.Control"), name);
    com::call(control.get(), "Quit");
    // A name too long even there is refused, never served somewhere else.
    EXPECT_EQ(errorOf([&] { com::socketPath(QString(120, QLatin1Char('n'))); }), com::AccessDenied);
}

}  // namespace

#include "ObjectServerTest.moc"
