// Guards that run on another thread (a worker building its statements with SqlField,
// whose quoting is guarded) stand apart from the application thread's: where each stands
// among the guards now running is counted on its own thread, so the application's
// outermost guard tells its lost link whatever a worker's guards are doing, and a
// worker's guard is the outermost of its own thread.
#include <gtest/gtest.h>

#include <QSemaphore>
#include <thread>

#include "tests/Shared_Modules/guard/GuardFixture.h"

namespace {

using namespace guardtest;

TEST_F(GuardTest, AGuardOnAnotherThreadLeavesTheApplicationThreadsGuardsAsTheyAre) {
    QSemaphore workerIn, workerGoOn, applicationIn, applicationGoOn;
    bool workerOutermost = false, escaped = false, wentOn = false;
    int result = 0;
    std::thread worker([&] {
        sm::guarded(context(), QStringLiteral("Worker"), [&] {
            workerIn.release();
            workerGoOn.acquire();
        });
        // Its own outermost guard, while the application's waits below its own loss.
        applicationIn.acquire();
        workerOutermost = !sm::GuardDepth().inner();
        applicationGoOn.release();
    });
    workerIn.acquire();
    try {
        // While the worker's guard runs: the application's outermost guard tells.
        result = sm::guarded(context(), QStringLiteral("Outer"), -1, [&] {
            workerGoOn.release();
            applicationIn.release();
            applicationGoOn.acquire();
            lostRead(QStringLiteral("Inner"));
            wentOn = true;
            return 1;
        });
    } catch (...) {
        escaped = true;
    }
    worker.join();
    EXPECT_FALSE(escaped);
    EXPECT_FALSE(wentOn);
    EXPECT_EQ(result, -1);
    EXPECT_TRUE(workerOutermost);
    EXPECT_EQ(boxes(), QStringList{kGeneralRead});
    const QStringList reports = reportlog::reports();
    ASSERT_EQ(reports.size(), 1);
    EXPECT_TRUE(reports[0].contains(QStringLiteral("|frmTeste|Outer|"))) << reports[0].toStdString();
}

}  // namespace
