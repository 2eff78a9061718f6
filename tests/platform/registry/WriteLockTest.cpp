// How a waiting writer judges the holder of a settings lock. Two locks of one file in one
// process exclude each other as two processes' do, so a thread stands in for the other
// writer here; the other process's cases are in RegistryTest and ShadowFileTest.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <atomic>
#include <functional>

#include "platform/files/SafeWrite.h"
#include "platform/paths/Paths.h"
#include "platform/registry/WriteLock.h"

namespace {

using reg::WriteLock;

QString lockFile() { return paths::commonDataFolder() + QStringLiteral("/proba.lock"); }

// Runs `body` on a thread of its own until the object ends.
class Other {
public:
    explicit Other(std::function<void(std::atomic<bool>& stop)> body)
        : thread_(QThread::create([this, body] { body(stop_); })) {
        thread_->start();
    }
    ~Other() {
        stop_ = true;
        thread_->wait();
        delete thread_;
    }

private:
    std::atomic<bool> stop_{false};
    QThread* thread_;
};

// One process taking the lock again and again, each hold longer than the bound would
// allow were they one hold: every new hold is progress, and the waiting writer takes the
// lock once the other lets it go for good.
TEST(WriteLockJudgement, EveryNewHoldIsProgressEvenFromOneProcess) {
    std::atomic<bool> holding{false};
    QElapsedTimer t;
    t.start();
    {
        Other other([&](std::atomic<bool>& stop) {
            WriteLock lock(lockFile());
            while (t.elapsed() < 1500 && !stop) {
                if (lock.take() != WriteLock::Result::Held) return;
                holding = true;
                QThread::msleep(120);
                lock.release();
            }
            holding = false;
        });
        while (!holding) QThread::msleep(1);
        WriteLock waiting(lockFile());
        EXPECT_EQ(waiting.take(300), WriteLock::Result::Held);
    }
}

// One hold kept with no progress: the writer gives up after the bound, and takes the lock
// at once when the holder lets it go.
TEST(WriteLockJudgement, OneHoldWithoutProgressFailsWithinTheBound) {
    std::atomic<bool> holding{false};
    std::atomic<bool> letGo{false};
    Other other([&](std::atomic<bool>& stop) {
        WriteLock lock(lockFile());
        if (lock.take() != WriteLock::Result::Held) return;
        holding = true;
        while (!letGo && !stop) QThread::msleep(5);
    });
    while (!holding) QThread::msleep(1);
    QElapsedTimer t;
    t.start();
    WriteLock waiting(lockFile());
    EXPECT_EQ(waiting.take(300), WriteLock::Result::HeldElsewhere);
    EXPECT_GE(t.elapsed(), 300);
    EXPECT_LT(t.elapsed(), 2000);
    EXPECT_FALSE(waiting.isHeld());
    letGo = true;
    t.restart();
    EXPECT_EQ(waiting.take(300), WriteLock::Result::Held);
    EXPECT_LT(t.elapsed(), 1000);
}

// A folder where the lock file cannot be made.
TEST(WriteLockJudgement, ALockFileThatCannotBeMadeIsUnusable) {
    WriteLock lock(paths::commonDataFolder() + QStringLiteral("/no such folder/proba.lock"));
    EXPECT_EQ(lock.take(300), WriteLock::Result::Unusable);
    EXPECT_FALSE(lock.isHeld());
}

// The copies a holder removes: none while it does not hold the lock, never one this
// process is writing (which still replaces its file), every other copy of the stem.
TEST(WriteLockJudgement, AHolderRemovesLeftCopiesButNeverOneBeingWritten) {
    const QString file = paths::commonDataFolder() + QStringLiteral("/proba.db");
    const QString left = file + QStringLiteral(".tmp.4194999.3");
    QFile f(left);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    files::ReplacingFile writing(file);
    ASSERT_TRUE(writing.open());
    writing.write("novo");
    WriteLock lock(lockFile());
    EXPECT_EQ(lock.removeLeftCopies(files::ReplacingFile::defaultStem(file)), 0);  // not held
    EXPECT_TRUE(QFile::exists(left));
    ASSERT_EQ(lock.take(300), WriteLock::Result::Held);
    EXPECT_EQ(lock.removeLeftCopies(files::ReplacingFile::defaultStem(file)), 1);
    EXPECT_FALSE(QFile::exists(left));
    EXPECT_TRUE(QFile::exists(writing.temporaryPath()));
    EXPECT_TRUE(writing.commit());
    QFile written(file);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), QByteArray("novo"));
}

}  // namespace
