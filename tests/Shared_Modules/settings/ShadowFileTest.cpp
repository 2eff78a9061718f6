#include <QElapsedTimer>
#include <csignal>
#include <QProcess>
#include <QThread>
#include <functional>
#include <thread>
#include <unistd.h>

#include "platform/files/AnsiText.h"
#include "platform/files/SafeWrite.h"
#include "platform/registry/WriteLock.h"

#include "tests/Shared_Modules/settings/SettingsFixture.h"
#include "tests/support/TestEnvironment.h"

namespace {

using sm::DefinirValorString;
using sm::GravarRegShadow;
using sm::LerRegShadow;
using sm::ObterValorString;
using sm::VerificarRegShadow;

TEST_F(SettingsStore, ShadowFileFormat) {
    ASSERT_TRUE(DefinirValorString(key, "dtUser", "João Conceição"));
    ASSERT_TRUE(DefinirValorString(key + "\\Upgrade", "Preço", "€ 10"));
    ASSERT_TRUE(DefinirValorString(key, "Emoji", QString::fromUtf8("a\xF0\x9F\x98\x80")));
    EXPECT_EQ(shadowBytes(),
              "HKEY_LOCAL_MACHINE\\SOFTWARE\\Quendra\\Contabilidade:dtUser=Jo\xE3o Concei\xE7\xE3o\r\n"
              "HKEY_LOCAL_MACHINE\\SOFTWARE\\Quendra\\Contabilidade\\Upgrade:Pre\xE7o=\x80 10\r\n"
              "HKEY_LOCAL_MACHINE\\SOFTWARE\\Quendra\\Contabilidade:Emoji=a??\r\n");
    EXPECT_EQ(LerRegShadow(key + "\\Upgrade", "Preço"), "€ 10");
    EXPECT_FALSE(QFile::exists(folder() + "/RegShadow.tmp"));
}

TEST_F(SettingsStore, ChangedSettingsStayInPlaceAndDuplicatesAreAllReplaced) {
    writeShadow("K:a=1\r\nK:b=2\r\nK:a=3\r\nK:c=4\r\n");
    EXPECT_EQ(LerRegShadow("K", "a"), "1");  // the first line wins
    ASSERT_TRUE(GravarRegShadow("K", "a", "9"));
    EXPECT_EQ(shadowBytes(), "K:a=9\r\nK:b=2\r\nK:a=9\r\nK:c=4\r\n");
    ASSERT_TRUE(GravarRegShadow("K", "d", "5"));
    EXPECT_EQ(shadowBytes(), "K:a=9\r\nK:b=2\r\nK:a=9\r\nK:c=4\r\nK:d=5\r\n");
}

TEST_F(SettingsStore, AnIdenticalWriteLeavesTheFileUntouched) {
    ASSERT_TRUE(DefinirValorString(key, "dtUser", "sa"));
    const ino_t before = shadowInode();
    ASSERT_NE(before, 0u);
    ASSERT_TRUE(DefinirValorString(key, "dtUser", "sa"));
    EXPECT_EQ(shadowInode(), before);
    ASSERT_TRUE(DefinirValorString(key, "dtUser", "outro"));
    EXPECT_NE(shadowInode(), before);  // a change replaces the file
}

TEST_F(SettingsStore, AnEmptyShadowFileCountsAsAbsentButTakesTheFirstWrite) {
    regSet(subKey, "dtUser", "registo");
    writeShadow("");
    EXPECT_EQ(show(ObterValorString(key, "dtUser")), "\"registo\"");
    EXPECT_TRUE(VerificarRegShadow());
    ASSERT_TRUE(DefinirValorString(key, "dtUser", "sombra"));
    EXPECT_EQ(shadowBytes(), (key + ":dtUser=sombra\r\n").toLatin1());
    EXPECT_EQ(show(ObterValorString(key, "dtUser")), "\"sombra\"");
}

TEST_F(SettingsStore, MalformedShadowFiles) {
    // Lines the store never writes are read past and kept byte for byte.
    const QByteArray odd =
        "no separators at all\r\n"
        "K:semigual\r\n"
        "=K:a=not this one\r\n"
        "\x01\x02\xFF\x81 binary\r\n"
        "lone lf line\n"
        "K:a=value=with=equals\r\n"
        "K:b:c=colon in the name\r\n"
        "K:last=no line end";
    writeShadow(odd);
    EXPECT_EQ(LerRegShadow("K", "a"), "value=with=equals");
    EXPECT_EQ(LerRegShadow("K", "b:c"), "colon in the name");
    EXPECT_EQ(LerRegShadow("K", "last"), "no line end");
    EXPECT_EQ(LerRegShadow("K", "semigual"), "");
    ASSERT_TRUE(GravarRegShadow("K", "novo", "x"));
    EXPECT_EQ(shadowBytes(),
              "no separators at all\r\nK:semigual\r\n=K:a=not this one\r\n\x01\x02\xFF\x81 binary\r\n"
              "lone lf line\r\nK:a=value=with=equals\r\nK:b:c=colon in the name\r\n"
              "K:last=no line end\r\nK:novo=x\r\n");
}

TEST_F(SettingsStore, ABlankFirstLineHidesTheFileUntilTheNextWrite) {
    writeShadow("\r\n\r\nK:a=1\r\n");
    EXPECT_EQ(LerRegShadow("K", "a"), "");  // the file counts as absent
    EXPECT_TRUE(VerificarRegShadow());
    EXPECT_EQ(shadowBytes(), "\r\n\r\nK:a=1\r\n");  // left as it was
    ASSERT_TRUE(GravarRegShadow("K", "b", "2"));
    // The blank lines before the first setting go, so what was written reads back.
    EXPECT_EQ(shadowBytes(), "K:a=1\r\nK:b=2\r\n");
    EXPECT_EQ(LerRegShadow("K", "a"), "1");
    EXPECT_EQ(LerRegShadow("K", "b"), "2");
}

TEST_F(SettingsStore, ShadowRoutinesWithoutAFile) {
    EXPECT_EQ(LerRegShadow(key, "dtUser"), "");
    EXPECT_FALSE(GravarRegShadow(key, "dtUser", "sa"));
    EXPECT_FALSE(QFile::exists(shadow()));
    EXPECT_FALSE(QFile::exists(folder() + "/RegShadow.tmp"));
    // VerificarRegShadow creates the folder and an empty file.
    EXPECT_TRUE(VerificarRegShadow());
    EXPECT_EQ(shadowBytes(), QByteArray());
    EXPECT_TRUE(GravarRegShadow(key, "dtUser", "sa"));
    // A folder where the file should be makes it unusable.
    QFile::remove(shadow());
    QDir().mkpath(shadow());
    EXPECT_FALSE(VerificarRegShadow());
    EXPECT_FALSE(GravarRegShadow(key, "dtUser", "sa"));
    EXPECT_EQ(LerRegShadow(key, "dtUser"), "");
}

TEST_F(SettingsStore, UnusableShadowFolders) {
    // A regular file where the folder should be: unusable for everyone, root included.
    blockShadowFolder();
    EXPECT_FALSE(VerificarRegShadow());
    EXPECT_FALSE(GravarRegShadow(key, "v", "x"));
    // Permission bits, where they bind.
    if (::geteuid() != 0) {
        QFile::remove(folder());
        writeShadow((key + ":v=1\r\n").toLatin1());
        QFile::setPermissions(folder(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        EXPECT_FALSE(VerificarRegShadow());
        EXPECT_FALSE(DefinirValorString(key, "v", "2"));  // no registry value either
        EXPECT_EQ(LerRegShadow(key, "v"), "1");
        QFile::setPermissions(folder(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                            QFileDevice::ExeOwner);
    }
}

QByteArray reports(const QString& common) {
    QFile log(common + "/Tovel Software/Errors.log");
    return log.open(QIODevice::ReadOnly) ? log.readAll() : QByteArray();
}

// Eight processes writing settings at once lose no line: each runs this program again
// with only the writer below enabled, and keeps at the lock while the others write.
constexpr int kWriters = 8;
constexpr int kWrites = 100;

TEST_F(SettingsStore, EightProcessesWritingAtOnceLoseNothing) {
    writeShadow("");
    QProcessEnvironment env;
    env.insert("CONTAB_TEST_SHADOW_DIR", common());
    const QString go = common() + "/go";
    QFile::remove(go);
    env.insert("CONTAB_TEST_GO", go);
    QProcess writers[kWriters];
    for (int i = 0; i < kWriters; ++i) {
        env.insert("CONTAB_TEST_WRITER", QString::number(i));
        testenv::startApart(writers[i], "ShadowWriter.DISABLED_WritesSettings", env);
    }
    for (QProcess& w : writers) ASSERT_TRUE(w.waitForStarted(10000));
    QFile(go).open(QIODevice::WriteOnly);  // all start writing together
    for (QProcess& w : writers) {
        EXPECT_TRUE(w.waitForFinished(300000));
        EXPECT_EQ(w.exitCode(), 0) << w.readAllStandardOutput().toStdString();
    }
    for (QProcess& w : writers) {
        if (w.state() == QProcess::NotRunning) continue;
        w.kill();  // our own children, by their handles
        w.waitForFinished(5000);
    }
    const QString text = QString::fromLatin1(shadowBytes());
    int stored = 0;
    for (int i = 0; i < kWriters; ++i)
        for (int n = 0; n < kWrites; ++n)
            stored += LerRegShadow(key, QStringLiteral("w%1_%2").arg(i).arg(n)) == QString::number(n);
    EXPECT_EQ(stored, kWriters * kWrites) << reports(common()).constData();
    EXPECT_EQ(text.count("\r\n"), kWriters * kWrites);
    EXPECT_EQ(QDir(folder()).entryList({"RegShadow.tmp*"}, QDir::Files), QStringList());
}


// A hung process holds the lock: each write waits the bound, answers False and is
// reported, the shadow file is as it was, and the holder keeps its lock however long it
// holds it. Once the holder is gone, its lock is taken over at the next write.
TEST_F(SettingsStore, AWriteNeverGoesOnWithoutTheLock) {
    writeShadow((key + ":dtUser=sa\r\n").toLatin1());
    QProcessEnvironment env;
    env.insert("CONTAB_TEST_SHADOW_DIR", common());
    QProcess holder;
    ASSERT_TRUE(testenv::startLockHolder(holder, "ShadowLockHolder.DISABLED_HoldsTheLock", env));

    const auto answersFalseWithinTheBound = [](const std::function<bool()>& write) {
        QElapsedTimer t;
        t.start();
        EXPECT_FALSE(write());
        EXPECT_GE(t.elapsed(), reg::StuckHolderMs);
        EXPECT_LT(t.elapsed(), reg::StuckHolderMs + 5000);
    };
    answersFalseWithinTheBound([&] { return DefinirValorString(key, "dtUser", "outro"); });
    answersFalseWithinTheBound([&] { return GravarRegShadow(key, "dtUser", "outro"); });
    EXPECT_EQ(shadowBytes(), (key + ":dtUser=sa\r\n").toLatin1());
    EXPECT_EQ(regGet(subKey, "dtUser"), "<none>");  // nor sent to the registry
    // Each is reported with the setting's name (not its value).
    for (const char* procedure : {"DefinirValorString", "GravarRegShadow"})
        EXPECT_TRUE(reports(common()).contains(QByteArray("\tmodRegistry\t") + procedure +
                                               "\tError Number = 70 | Description = Permissão negada (RegShadow.db "
                                               "está a ser escrito por um processo diferente): a definição " +
                                               key.toUtf8() + ":dtUser não foi gravada"))
            << procedure << "\n"
            << reports(common()).constData();
    EXPECT_FALSE(reports(common()).contains("outro"));
    // Held for 20 s, and still the holder's.
    EXPECT_EQ(reg::WriteLock(folder() + "/RegShadow.lock").take(300), reg::WriteLock::Result::HeldElsewhere);

    holder.kill();  // our own child, by its handle: its lock file stays behind
    ASSERT_TRUE(holder.waitForFinished(20000));
    EXPECT_TRUE(QFile::exists(folder() + "/RegShadow.lock"));
    QElapsedTimer t;
    t.start();
    EXPECT_TRUE(DefinirValorString(key, "dtUser", "outro"));
    EXPECT_LT(t.elapsed(), 5000);
    EXPECT_EQ(shadowBytes(), (key + ":dtUser=outro\r\n").toLatin1());
}

// A stopped process holds the registry's lock: a write that falls back to the registry
// waits the bound, answers False and is reported with the setting's name.
TEST_F(SettingsStore, AWriteKeptFromTheRegistryByAStoppedHolderIsReported) {
    regSet(subKey, "dtUser", "registo");
    QProcessEnvironment env;
    env.insert("CONTAB_TEST_SHADOW_DIR", common());
    QProcess holder;
    ASSERT_TRUE(testenv::startLockHolder(holder, "ShadowLockHolder.DISABLED_HoldsTheRegistryLock", env));
    ::kill(pid_t(holder.processId()), SIGSTOP);  // our own child, by its handle
    QElapsedTimer t;
    t.start();
    EXPECT_FALSE(DefinirValorString(key, "dtUser", "outro", true));
    EXPECT_GE(t.elapsed(), reg::StuckHolderMs);
    EXPECT_LT(t.elapsed(), reg::StuckHolderMs + 5000);
    EXPECT_EQ(regGet(subKey, "dtUser"), "registo");
    EXPECT_TRUE(reports(common()).contains("\tmodRegistry\tDefinirValorString\tError Number = 70 | Description = "
                                           "Permissão negada (o registo está a ser escrito por um processo diferente): "
                                           "a definição " + key.toUtf8() + ":dtUser não foi gravada"))
        << reports(common()).constData();
    ::kill(pid_t(holder.processId()), SIGCONT);
    holder.kill();
    ASSERT_TRUE(holder.waitForFinished(20000));
    EXPECT_TRUE(DefinirValorString(key, "dtUser", "outro", true));
    EXPECT_EQ(regGet(subKey, "dtUser"), "outro");
}

// A lock file that names no live holder (left empty or half written by a writer killed
// at the wrong moment, garbage, or a holder gone) is taken at once by the next write,
// of the shadow file as of the registry.
TEST_F(SettingsStore, ALockFileLeftBehindIsTakenAtOnce) {
    const struct {
        const char* name;
        QByteArray text;
    } cases[] = {
        {"empty", ""},
        {"half a record", "41"},
        {"garbage", "\x7f\x01lixo\r\n"},
        {"a gone holder's", "4194999\n12\n"},
    };
    QDir().mkpath(folder());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const QString& lock : {folder() + "/RegShadow.lock", reg::storeFile() + ".lock"}) {
            QFile f(lock);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(c.text);
            f.close();
        }
        QElapsedTimer t;
        t.start();
        EXPECT_TRUE(DefinirValorString(key, "dtUser", c.name));
        EXPECT_TRUE(DefinirValorString(key, "dtUser", c.name, true));
        EXPECT_LT(t.elapsed(), 2000);
        EXPECT_EQ(LerRegShadow(key, "dtUser"), c.name);
        EXPECT_EQ(regGet(subKey, "dtUser"), c.name);
    }
    EXPECT_TRUE(reports(common()).isEmpty()) << reports(common()).constData();
}

TEST(ShadowLockHolder, DISABLED_HoldsTheRegistryLock) {
    const QByteArray dir = qgetenv("CONTAB_TEST_SHADOW_DIR");
    if (dir.isEmpty()) GTEST_SKIP();
    qputenv("CONTAB_COMMON_DATA_DIR", dir);
    testenv::holdLock(reg::storeFile() + ".lock");
}

TEST(ShadowLockHolder, DISABLED_HoldsTheLock) {
    const QByteArray dir = qgetenv("CONTAB_TEST_SHADOW_DIR");
    if (dir.isEmpty()) GTEST_SKIP();
    testenv::holdLock(QString::fromLocal8Bit(dir) + "/Tovel Software/RegShadow.lock");
}

// A writer of the shadow file caught between its copy and its rename: it holds the lock
// and its copy "RegShadow.tmp.<its process id>.<n>" (the shadow file and one more line),
// says "locked" and waits; "commit" on its input renames the copy over the shadow file.
// Ended by its starter, it leaves the copy behind as a writer killed mid-write does.
TEST(ShadowCopyWriter, DISABLED_WritesACopyAndWaits) {
    const QByteArray dir = qgetenv("CONTAB_TEST_SHADOW_DIR");
    if (dir.isEmpty()) GTEST_SKIP();
    const QString folder = QString::fromLocal8Bit(dir) + "/Tovel Software";
    reg::WriteLock lock(folder + "/RegShadow.lock");
    ASSERT_EQ(lock.take(), reg::WriteLock::Result::Held);
    QFile shadow(folder + "/RegShadow.db");
    ASSERT_TRUE(shadow.open(QIODevice::ReadOnly));
    files::ReplacingFile copy(shadow.fileName(), folder + "/RegShadow.tmp");
    ASSERT_TRUE(copy.open());
    copy.write(shadow.readAll() + qgetenv("CONTAB_TEST_LINE") + "\r\n");
    fputs("locked\n", stdout);
    fflush(stdout);
    char line[64] = {};
    if (fgets(line, sizeof line, stdin) && QByteArray(line).startsWith("commit")) EXPECT_TRUE(copy.commit());
}

// A writer killed before its rename leaves its copy, as large as the shadow file. The
// next write removes every copy whose writer is gone (its process ended, or running but
// not holding the lock), of the shadow file as of the registry; a write waiting for the
// lock removes nothing, and a writer that holds the lock keeps its copy and finishes.
TEST_F(SettingsStore, CopiesOfWritersThatAreGoneAreRemovedAndALiveWritersKept) {
    writeShadow((key + ":dtUser=sa\r\n").toLatin1());
    QProcessEnvironment env;
    env.insert("CONTAB_TEST_SHADOW_DIR", common());
    env.insert("CONTAB_TEST_LINE", "K:morto=1");
    QProcess killed;
    ASSERT_TRUE(testenv::startLockHolder(killed, "ShadowCopyWriter.DISABLED_WritesACopyAndWaits", env));
    const QString killedPid = QString::number(killed.processId());
    killed.kill();  // our own child, by its handle, in the middle of its write
    ASSERT_TRUE(killed.waitForFinished(20000));
    const QStringList killedCopies = QDir(folder()).entryList({"RegShadow.tmp." + killedPid + ".*"}, QDir::Files);
    ASSERT_EQ(killedCopies.size(), 1);

    const auto plant = [](const QString& path) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("K:meio=escrito\r\n");
    };
    const QString ownPid = QString::number(::getpid());
    // Gone: a process that runs but holds no lock (the first process of the system),
    // and this process, which has no such copy open.
    const QStringList gone = {"RegShadow.tmp.1.4", "RegShadow.tmp." + ownPid + ".999999"};
    // No copy of a writer: other names that begin the same way.
    const QStringList others = {"RegShadow.tmp", "RegShadow.tmp.1.4.bak", "RegShadow.tmp.1.x"};
    for (const QString& name : gone + others) plant(folder() + "/" + name);
    plant(reg::storeFile() + ".tmp." + killedPid + ".0");

    env.insert("CONTAB_TEST_LINE", "K:vivo=1");
    QProcess live;
    ASSERT_TRUE(testenv::startLockHolder(live, "ShadowCopyWriter.DISABLED_WritesACopyAndWaits", env));
    const QStringList liveCopies =
        QDir(folder()).entryList({"RegShadow.tmp." + QString::number(live.processId()) + ".*"}, QDir::Files);
    ASSERT_EQ(liveCopies.size(), 1);

    bool written = false;
    std::thread writer([&] { written = DefinirValorString(key, "dtUser", "outro"); });
    QThread::msleep(500);
    // Waiting for the lock, the write has removed nothing.
    EXPECT_TRUE(QFile::exists(folder() + "/" + liveCopies[0]));
    EXPECT_TRUE(QFile::exists(folder() + "/" + killedCopies[0]));
    live.write("commit\n");
    EXPECT_TRUE(live.waitForFinished(20000));
    EXPECT_EQ(live.exitCode(), 0) << live.readAllStandardOutput().toStdString();
    writer.join();
    EXPECT_TRUE(written);
    // The live writer's line, and the write that waited for it.
    EXPECT_EQ(shadowBytes(), (key + ":dtUser=outro\r\nK:vivo=1\r\n").toLatin1());
    QStringList left = QDir(folder()).entryList({"RegShadow.tmp*"}, QDir::Files);
    QStringList kept = others;
    kept.sort();
    EXPECT_EQ(left, kept);

    // The registry's copies go at its next write.
    ASSERT_TRUE(QFile::exists(reg::storeFile() + ".tmp." + killedPid + ".0"));
    EXPECT_TRUE(DefinirValorString(key, "dtUser", "registo", true));
    EXPECT_EQ(regGet(subKey, "dtUser"), "registo");
    EXPECT_EQ(QDir(common()).entryList({"registry.json.tmp*"}, QDir::Files), QStringList());
    EXPECT_TRUE(reports(common()).isEmpty()) << reports(common()).constData();
}

// A temporary file of the same name, another writer's, is never taken over.
TEST_F(SettingsStore, TheTemporaryFileIsTheWritingProcesssOwn) {
    writeShadow((key + ":dtUser=sa\r\n").toLatin1());
    QFile theirs(folder() + "/RegShadow.tmp");
    ASSERT_TRUE(theirs.open(QIODevice::WriteOnly));
    theirs.write("K:meio=escrito\r\n");
    theirs.close();
    EXPECT_TRUE(DefinirValorString(key, "dtUser", "outro"));
    EXPECT_EQ(shadowBytes(), (key + ":dtUser=outro\r\n").toLatin1());
    ASSERT_TRUE(theirs.open(QIODevice::ReadOnly));
    EXPECT_EQ(theirs.readAll(), "K:meio=escrito\r\n");
    EXPECT_EQ(QDir(folder()).entryList({"RegShadow.tmp*"}, QDir::Files), QStringList{"RegShadow.tmp"});
}

TEST_F(SettingsStore, AFullDiskKeepsTheShadowFileAndIsReported) {
    writeShadow((key + ":dtUser=sa\r\n").toLatin1());
    files::testing::failWritesAfter("RegShadow.db", 10);
    EXPECT_FALSE(GravarRegShadow(key, "dtUser", "outro"));
    files::testing::failWritesAfter(QString(), 0);
    EXPECT_EQ(shadowBytes(), (key + ":dtUser=sa\r\n").toLatin1());
    EXPECT_EQ(QDir(folder()).entryList({"RegShadow.tmp*"}, QDir::Files), QStringList());
    EXPECT_TRUE(reports(common()).contains("\tmodRegistry\tGravarRegShadow\tError Number = 61 | "
                                           "Description = Disco cheio (RegShadow.db: "))
        << reports(common()).constData();
}

// A line past 64 KiB (one of 30 MB made every read slow) answers no setting, is reported,
// and goes at the next rewrite; a setting that would make such a line is refused.
TEST_F(SettingsStore, ALineLongerThan64KiBIsNeverASetting) {
    const QByteArray huge = "K:grande=" + QByteArray(3 * 1024 * 1024, 'x');
    writeShadow("K:a=1\r\n" + huge + "\r\nK:b=2\r\n");
    EXPECT_EQ(LerRegShadow("K", "grande"), QString());
    EXPECT_EQ(LerRegShadow("K", "b"), "2");
    EXPECT_TRUE(reports(common()).contains("\tLerRegShadow\tError Number = 75 | Description = Line 2 of "
                                           "RegShadow.db is longer than 65536 bytes"))
        << reports(common()).left(2000).constData();
    EXPECT_TRUE(GravarRegShadow("K", "c", "3"));
    EXPECT_EQ(shadowBytes(), "K:a=1\r\nK:b=2\r\nK:c=3\r\n");

    const QString tooLong(files::MaxLineBytes, QLatin1Char('v'));
    EXPECT_FALSE(DefinirValorString(key, "dtUser", tooLong));
    EXPECT_FALSE(GravarRegShadow("K", "d", tooLong));
    EXPECT_EQ(shadowBytes(), "K:a=1\r\nK:b=2\r\nK:c=3\r\n");
    EXPECT_TRUE(DefinirValorString(key, "dtUser", tooLong.left(files::MaxLineBytes - key.size() - 8)));
}

TEST(ShadowWriter, DISABLED_WritesSettings) {
    const QByteArray dir = qgetenv("CONTAB_TEST_SHADOW_DIR");
    if (dir.isEmpty()) GTEST_SKIP();
    qputenv("CONTAB_COMMON_DATA_DIR", dir);
    const QString writer = qEnvironmentVariable("CONTAB_TEST_WRITER");
    const QString go = qEnvironmentVariable("CONTAB_TEST_GO");
    for (int wait = 0; wait < 2000 && !QFile::exists(go); ++wait) QThread::msleep(5);
    const QString k = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Quendra\\Contabilidade";
    for (int n = 0; n < kWrites; ++n)
        EXPECT_TRUE(DefinirValorString(k, QStringLiteral("w%1_%2").arg(writer).arg(n), QString::number(n))) << n;
}

}  // namespace
