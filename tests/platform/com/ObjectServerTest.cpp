// The object server across two processes: this test program started again as the
// serving process.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTimer>
#include <QUuid>

#include "platform/com/ObjectServer.h"
#include "platform/error/Error.h"
#include "tests/platform/com/Calc.h"

namespace {

constexpr const char* kServeVariable = "CONTAB_COM_TEST_SERVE";

class Control : public QObject {
    Q_OBJECT
public:
    explicit Control(QEventLoop* loop) : loop_(loop) {}
    Q_INVOKABLE void Quit() { QTimer::singleShot(0, loop_, &QEventLoop::quit); }

private:
    QEventLoop* loop_;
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
    ASSERT_TRUE(com::serveObjects(name));
    fputs("serving\n", stdout);
    fflush(stdout);
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);  // never outlive a failed parent
    loop.exec();
    com::stopServing();
}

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

TEST(ObjectServer, TakesOverANameLeftByACrash) {
    const QString name = uniqueName();
    QFile stale(QDir::tempPath() + QLatin1Char('/') + name);  // where the socket would be
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.close();
    EXPECT_TRUE(com::serveObjects(name));
    com::stopServing();
    EXPECT_FALSE(QFile::exists(stale.fileName()));
}

}  // namespace

#include "ObjectServerTest.moc"
