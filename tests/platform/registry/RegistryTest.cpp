#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <csignal>

#include "platform/paths/Paths.h"
#include "platform/registry/Registry.h"
#include "platform/registry/WriteLock.h"
#include "tests/support/TestEnvironment.h"

namespace {

const QString kBranch = QStringLiteral("SOFTWARE\\Quendra\\Contabilidade");

class Registry : public testing::Test {
protected:
    void SetUp() override {
        reg::setReadOnly(false);
        QFile::remove(reg::storeFile());
    }
    void TearDown() override { reg::setReadOnly(false); }

    // Opens, sets and closes: true on success.
    static bool set(const QString& subKey, const QString& name, const QString& value) {
        reg::Handle key = 0;
        if (reg::openKey(reg::HKEY_LOCAL_MACHINE, subKey, reg::Access::Write, key) != reg::Success)
            return false;
        const long rc = reg::setString(key, name, value);
        reg::closeKey(key);
        return rc == reg::Success;
    }

    // The raw buffer of a query, or the status code as text.
    static QString query(const QString& subKey, const QString& name, quint32 buffer = 3500) {
        reg::Handle key = 0;
        long rc = reg::openKey(reg::HKEY_LOCAL_MACHINE, subKey, reg::Access::Read, key);
        if (rc != reg::Success) return QStringLiteral("open:%1").arg(rc);
        QString data;
        quint32 bytes = 0;
        rc = reg::queryString(key, name, data, bytes, buffer);
        reg::closeKey(key);
        if (rc != reg::Success) return QStringLiteral("query:%1").arg(rc);
        EXPECT_EQ(static_cast<qsizetype>(bytes), data.size());
        return data;
    }
};

TEST_F(Registry, PredefinedRootsByExactName) {
    struct Case {
        const char* name;
        reg::Handle handle;
    } cases[] = {
        {"HKEY_CLASSES_ROOT", 0x80000000u},     {"HKEY_CURRENT_USER", 0x80000001u},
        {"HKEY_LOCAL_MACHINE", 0x80000002u},    {"HKEY_USERS", 0x80000003u},
        {"HKEY_PERFORMANCE_DATA", 0x80000004u}, {"HKEY_CURRENT_CONFIG", 0x80000005u},
        {"HKEY_DYN_DATA", 0x80000006u},         {"hkey_local_machine", 0},
        {"HKEY_LOCAL_MACHINE ", 0},             {"HKEY_LOCAL_MACHIN", 0},
        {"HKLM", 0},                            {"", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(reg::predefinedRoot(c.name), c.handle) << c.name;
}

TEST_F(Registry, OnlyExistingKeysOpen) {
    reg::Handle key = 0;
    EXPECT_EQ(reg::openKey(reg::HKEY_LOCAL_MACHINE, kBranch, reg::Access::Read, key), reg::NotFound);
    EXPECT_EQ(key, 0u);
    ASSERT_TRUE(reg::createKey(reg::HKEY_LOCAL_MACHINE, kBranch));
    // The keys above it exist too, and the root itself always does.
    for (const QString& sub : {kBranch, QStringLiteral("SOFTWARE\\Quendra"), QStringLiteral("SOFTWARE"),
                               QString()}) {
        ASSERT_EQ(reg::openKey(reg::HKEY_LOCAL_MACHINE, sub, reg::Access::Read, key), reg::Success)
            << sub.toStdString();
        EXPECT_EQ(reg::closeKey(key), reg::Success);
    }
    struct Case {
        reg::Handle root;
        const char* sub;
        long rc;
    } failures[] = {
        {reg::HKEY_CURRENT_USER, "SOFTWARE\\Quendra\\Contabilidade", reg::NotFound},
        {reg::HKEY_LOCAL_MACHINE, "SOFTWARE\\Quendra\\ZUR", reg::NotFound},
        {reg::HKEY_LOCAL_MACHINE, "SOFTWARE\\\\Quendra", reg::NotFound},
        {reg::HKEY_LOCAL_MACHINE, "\\SOFTWARE", reg::NotFound},
        {0, "SOFTWARE", reg::InvalidHandle},
        {12345, "SOFTWARE", reg::InvalidHandle},
    };
    for (const Case& c : failures)
        EXPECT_EQ(reg::openKey(c.root, c.sub, reg::Access::Read, key), c.rc) << c.sub;
}

TEST_F(Registry, PathsAndValueNamesIgnoreCase) {
    ASSERT_TRUE(reg::createKey(reg::HKEY_LOCAL_MACHINE, kBranch));
    ASSERT_TRUE(set("software\\QUENDRA\\contabilidade", "dtUser", "sa"));
    EXPECT_EQ(query(kBranch, "DTUSER"), QStringLiteral("sa") + QChar(u'\0'));
    // Setting under another spelling changes the one value.
    ASSERT_TRUE(set(kBranch, "DtUser", "outro"));
    EXPECT_EQ(query(kBranch, "dtuser"), QStringLiteral("outro") + QChar(u'\0'));
    // createKey with another spelling adds nothing new.
    ASSERT_TRUE(reg::createKey(reg::HKEY_LOCAL_MACHINE, "SOFTWARE\\quendra\\CONTABILIDADE"));
    EXPECT_EQ(query("Software\\Quendra\\Contabilidade", "dtUser"), QStringLiteral("outro") + QChar(u'\0'));
}

TEST_F(Registry, QueryBufferRule) {
    ASSERT_TRUE(reg::createKey(reg::HKEY_LOCAL_MACHINE, kBranch));
    struct Case {
        int length;
        bool fits;
    } cases[] = {{0, true}, {1, true}, {3499, true}, {3500, false}, {5000, false}};
    for (const Case& c : cases) {
        const QString value(c.length, QLatin1Char('x'));
        ASSERT_TRUE(set(kBranch, "v", value));
        EXPECT_EQ(query(kBranch, "v"), c.fits ? value + QChar(u'\0') : QStringLiteral("query:234"))
            << c.length;
    }
    // Bytes, not characters, count: "€" is one byte.
    ASSERT_TRUE(set(kBranch, "v", QString(3499, QChar(u'€'))));
    EXPECT_EQ(query(kBranch, "v").size(), 3500);
}

TEST_F(Registry, MissingValuesAndHandles) {
    ASSERT_TRUE(reg::createKey(reg::HKEY_LOCAL_MACHINE, kBranch));
    EXPECT_EQ(query(kBranch, "nothing"), QStringLiteral("query:2"));
    QString data;
    quint32 bytes = 0;
    EXPECT_EQ(reg::queryString(999999, "v", data, bytes, 3500), reg::InvalidHandle);
    EXPECT_EQ(reg::closeKey(999999), reg::InvalidHandle);
    reg::Handle key = 0;
    ASSERT_EQ(reg::openKey(reg::HKEY_LOCAL_MACHINE, kBranch, reg::Access::Read, key), reg::Success);
    ASSERT_EQ(reg::closeKey(key), reg::Success);
    EXPECT_EQ(reg::closeKey(key), reg::InvalidHandle);  // closed once only
    EXPECT_EQ(reg::setString(key, "v", "x"), reg::InvalidHandle);
}

TEST_F(Registry, ValuesUnderTheRootItself) {
    reg::Handle key = 0;
    ASSERT_EQ(reg::openKey(reg::HKEY_LOCAL_MACHINE, QString(), reg::Access::Write, key), reg::Success);
    EXPECT_EQ(reg::setString(key, "top", "valor"), reg::Success);
    reg::closeKey(key);
    EXPECT_EQ(query(QString(), "top"), QStringLiteral("valor") + QChar(u'\0'));
}

TEST_F(Registry, WritingNeedsWriteAccessAndAWritableStore) {
    ASSERT_TRUE(reg::createKey(reg::HKEY_LOCAL_MACHINE, kBranch));
    reg::Handle key = 0;
    ASSERT_EQ(reg::openKey(reg::HKEY_LOCAL_MACHINE, kBranch, reg::Access::Read, key), reg::Success);
    EXPECT_EQ(reg::setString(key, "v", "x"), reg::AccessDenied);
    reg::closeKey(key);

    ASSERT_TRUE(set(kBranch, "v", "antes"));
    reg::setReadOnly(true);
    EXPECT_EQ(reg::openKey(reg::HKEY_LOCAL_MACHINE, kBranch, reg::Access::Write, key), reg::AccessDenied);
    EXPECT_FALSE(reg::createKey(reg::HKEY_LOCAL_MACHINE, "SOFTWARE\\Outra"));
    EXPECT_EQ(query(kBranch, "v"), QStringLiteral("antes") + QChar(u'\0'));  // reading still works
    reg::setReadOnly(false);
    ASSERT_EQ(reg::openKey(reg::HKEY_LOCAL_MACHINE, kBranch, reg::Access::Write, key), reg::Success);
    reg::setReadOnly(true);  // made read-only while the key is open
    EXPECT_EQ(reg::setString(key, "v", "depois"), reg::AccessDenied);
    reg::closeKey(key);
    reg::setReadOnly(false);
    EXPECT_EQ(query(kBranch, "v"), QStringLiteral("antes") + QChar(u'\0'));
}

TEST_F(Registry, ValuesHoldEightBitText) {
    ASSERT_TRUE(reg::createKey(reg::HKEY_LOCAL_MACHINE, kBranch));
    ASSERT_TRUE(set(kBranch, "v", QStringLiteral("Conceição € ş")));
    EXPECT_EQ(query(kBranch, "v"), QStringLiteral("Conceição € ?") + QChar(u'\0'));
}

TEST_F(Registry, AnUnreadableStoreFailsEveryOperation) {
    QFile f(reg::storeFile());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("{ not json");
    f.close();
    reg::Handle key = 0;
    EXPECT_EQ(reg::openKey(reg::HKEY_LOCAL_MACHINE, kBranch, reg::Access::Read, key), reg::BadDatabase);
    EXPECT_FALSE(reg::createKey(reg::HKEY_LOCAL_MACHINE, kBranch));
    // The damaged file is left for someone to look at, not overwritten.
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("{ not json"));
}

// Eight processes setting values at once lose none: each runs this program again with
// only the writer below enabled, and keeps at the store's lock while the others write.
constexpr int kWriters = 8;
constexpr int kWrites = 100;
// The bound a waiting writer below keeps to, shorter than the store's own.
constexpr int kWaiterBoundMs = 2000;

TEST_F(Registry, EightProcessesSettingValuesAtOnceLoseNone) {
    ASSERT_TRUE(reg::createKey(reg::HKEY_LOCAL_MACHINE, kBranch));
    const QString go = paths::commonDataFolder() + QStringLiteral("/go");
    QFile::remove(go);
    QProcessEnvironment env;
    env.insert(QStringLiteral("CONTAB_TEST_STORE_DIR"), paths::commonDataFolder());
    env.insert(QStringLiteral("CONTAB_TEST_GO"), go);
    QProcess writers[kWriters];
    for (int i = 0; i < kWriters; ++i) {
        env.insert(QStringLiteral("CONTAB_TEST_WRITER"), QString::number(i));
        testenv::startApart(writers[i], QStringLiteral("Registry.DISABLED_SetsValues"), env);
    }
    for (QProcess& w : writers) ASSERT_TRUE(w.waitForStarted(10000));
    QFile(go).open(QIODevice::WriteOnly);  // all start writing together
    for (QProcess& w : writers) {
        EXPECT_TRUE(w.waitForFinished(300000));
        EXPECT_EQ(w.exitCode(), 0) << w.readAllStandardOutput().toStdString();
        if (w.state() == QProcess::NotRunning) continue;
        w.kill();  // our own child, by its handle
        w.waitForFinished(5000);
    }
    int stored = 0;
    for (int i = 0; i < kWriters; ++i)
        for (int n = 0; n < kWrites; ++n)
            stored += query(kBranch, QStringLiteral("w%1_%2").arg(i).arg(n)) == QString::number(n) + QChar(u'\0');
    EXPECT_EQ(stored, kWriters * kWrites);
}

TEST_F(Registry, DISABLED_SetsValues) {
    const QByteArray dir = qgetenv("CONTAB_TEST_STORE_DIR");
    if (dir.isEmpty()) GTEST_SKIP();
    qputenv("CONTAB_COMMON_DATA_DIR", dir);
    const QString writer = qEnvironmentVariable("CONTAB_TEST_WRITER");
    const QString go = qEnvironmentVariable("CONTAB_TEST_GO");
    for (int wait = 0; wait < 2000 && !QFile::exists(go); ++wait) QThread::msleep(5);
    for (int n = 0; n < kWrites; ++n)
        EXPECT_TRUE(set(kBranch, QStringLiteral("w%1_%2").arg(writer).arg(n), QString::number(n))) << n;
}

// A hung process holds the store's lock: a change waits the bound and is refused, and
// the holder keeps its lock however long it holds it. Once the holder is gone, its lock
// is taken over at the next change.
TEST_F(Registry, AChangeNeverGoesOnWithoutTheLock) {
    ASSERT_TRUE(reg::createKey(reg::HKEY_LOCAL_MACHINE, kBranch));
    ASSERT_TRUE(set(kBranch, "v", "antes"));
    QProcessEnvironment env;
    env.insert(QStringLiteral("CONTAB_TEST_STORE_DIR"), paths::commonDataFolder());
    QProcess holder;
    ASSERT_TRUE(testenv::startLockHolder(holder, QStringLiteral("Registry.DISABLED_HoldsTheStoreLock"), env));

    QElapsedTimer t;
    t.start();
    EXPECT_FALSE(set(kBranch, "v", "depois"));
    EXPECT_GE(t.elapsed(), reg::StuckHolderMs);
    EXPECT_LT(t.elapsed(), reg::StuckHolderMs + 5000);
    EXPECT_EQ(query(kBranch, "v"), QStringLiteral("antes") + QChar(u'\0'));
    // Still the holder's.
    EXPECT_EQ(reg::WriteLock(reg::storeFile() + QStringLiteral(".lock")).take(300),
              reg::WriteLock::Result::HeldElsewhere);

    holder.kill();  // our own child, by its handle: its lock file stays behind
    ASSERT_TRUE(holder.waitForFinished(20000));
    EXPECT_TRUE(QFile::exists(reg::storeFile() + QStringLiteral(".lock")));
    t.restart();
    EXPECT_TRUE(set(kBranch, "v", "depois"));
    EXPECT_LT(t.elapsed(), 5000);
    EXPECT_EQ(query(kBranch, "v"), QStringLiteral("depois") + QChar(u'\0'));
}

// Every process stopped at once for longer than the bound (a suspended machine, its
// virtual processors stopped): a writer waiting for a live holder goes on waiting once
// they run again, and takes the lock when the holder lets it go.
TEST_F(Registry, AWriterStoppedWithTheHolderGoesOnWaitingForIt) {
    QProcessEnvironment env;
    env.insert(QStringLiteral("CONTAB_TEST_STORE_DIR"), paths::commonDataFolder());
    QProcess holder;
    ASSERT_TRUE(testenv::startLockHolder(holder, QStringLiteral("Registry.DISABLED_HoldsTheStoreLock"), env));
    QProcess waiter;
    testenv::startApart(waiter, QStringLiteral("Registry.DISABLED_WaitsForTheStoreLock"), env);
    ASSERT_TRUE(waiter.waitForStarted(10000));
    QByteArray out;
    while (!out.contains("waiting") && waiter.waitForReadyRead(20000)) out += waiter.readAllStandardOutput();
    ASSERT_TRUE(out.contains("waiting"));
    QThread::msleep(300);  // it has looked at the lock
    // Our own children, by their handles.
    ::kill(pid_t(waiter.processId()), SIGSTOP);
    ::kill(pid_t(holder.processId()), SIGSTOP);
    QThread::msleep(kWaiterBoundMs + 1000);
    ::kill(pid_t(holder.processId()), SIGCONT);
    ::kill(pid_t(waiter.processId()), SIGCONT);
    QThread::msleep(500);  // it looks again, many times, at the same hold
    holder.closeWriteChannel();  // the holder lets go
    EXPECT_TRUE(waiter.waitForFinished(20000));
    out += waiter.readAllStandardOutput();
    EXPECT_TRUE(out.contains("held")) << out.toStdString();
    EXPECT_TRUE(holder.waitForFinished(20000));
    for (QProcess* p : {&waiter, &holder}) {
        if (p->state() == QProcess::NotRunning) continue;
        p->kill();
        p->waitForFinished(5000);
    }
}

TEST_F(Registry, DISABLED_WaitsForTheStoreLock) {
    const QByteArray dir = qgetenv("CONTAB_TEST_STORE_DIR");
    if (dir.isEmpty()) GTEST_SKIP();
    qputenv("CONTAB_COMMON_DATA_DIR", dir);
    reg::WriteLock lock(reg::storeFile() + QStringLiteral(".lock"));
    fputs("waiting\n", stdout);
    fflush(stdout);
    fputs(lock.take(kWaiterBoundMs) == reg::WriteLock::Result::Held ? "held\n" : "gave up\n", stdout);
}

TEST_F(Registry, DISABLED_HoldsTheStoreLock) {
    const QByteArray dir = qgetenv("CONTAB_TEST_STORE_DIR");
    if (dir.isEmpty()) GTEST_SKIP();
    qputenv("CONTAB_COMMON_DATA_DIR", dir);
    testenv::holdLock(reg::storeFile() + QStringLiteral(".lock"));
}

}  // namespace
