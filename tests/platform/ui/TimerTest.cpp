/*
 * Tests of ui::Timer, whose timers a ui::ManualClock in scope drives, so that clock.advance(n)
 * fires every due tick at its exact time and now() tells when. Handlers come either from
 * setHandler or from a connection to the tick signal. Interval 0 stops a timer, while setting a
 * nonzero interval restarts its count from the current time.
 */
#include <gtest/gtest.h>

#include <QTest>

#include "platform/ui/Timer.h"

namespace {

TEST(Timer, IntervalZeroIsStoppedAndAnyOtherIntervalRestartsTheCount) {
    ui::ManualClock clock;
    ui::Timer t;
    QVector<qint64> ticks;
    t.setHandler([&] { ticks << clock.now(); });
    EXPECT_FALSE(t.isActive());  // no interval yet
    clock.advance(1000);
    EXPECT_TRUE(ticks.isEmpty());

    t.setInterval(100);
    // The count started at 1000 when the interval was set, so advancing to 1250 passes 1100 and
    // 1200 but not 1300.
    clock.advance(250);  // 1100, 1200
    EXPECT_EQ(ticks, (QVector<qint64>{1100, 1200}));
    t.setInterval(100);  // restarts from 1250
    clock.advance(100);
    EXPECT_EQ(ticks.back(), 1350);
    t.setInterval(0);
    clock.advance(1000);
    EXPECT_EQ(ticks.size(), 3);
}

TEST(Timer, EnabledStopsAndRestarts) {
    ui::ManualClock clock;
    ui::Timer t;
    int ticks = 0;
    QObject::connect(&t, &ui::Timer::tick, [&] { ++ticks; });
    EXPECT_TRUE(t.enabled());
    t.setInterval(10);
    t.setEnabled(false);
    clock.advance(100);
    EXPECT_EQ(ticks, 0);
    EXPECT_EQ(t.interval(), 10);
    t.setEnabled(true);
    // Advancing 25 ms at interval 10 yields exactly two ticks.
    clock.advance(25);
    EXPECT_EQ(ticks, 2);
    // Interval 0 and Enabled false: never ticks again, whatever is set later of one.
    t.setInterval(0);
    t.setEnabled(false);
    t.setEnabled(true);
    clock.advance(100);
    EXPECT_EQ(ticks, 2);
}

TEST(Timer, HandlersMayStopOrRestartTimersAndDueTicksFireInTimeOrder) {
    ui::ManualClock clock;
    ui::Timer once, slow, fast;
    QStringList log;
    // A one-tick timer: the handler sets its own interval back to 0.
    once.setHandler([&] { log << QString("once@%1").arg(clock.now()); once.setInterval(0); });
    slow.setHandler([&] { log << QString("slow@%1").arg(clock.now()); fast.setInterval(0); });
    fast.setHandler([&] { log << QString("fast@%1").arg(clock.now()); });
    once.setInterval(1);
    fast.setInterval(20);
    slow.setInterval(50);
    // "once" fires at 1 and stops itself; "fast" fires at 20 and 40; "slow" at 50 sets fast's
    // interval to 0, so fast never fires at 60.
    clock.advance(200);
    EXPECT_EQ(log, (QStringList{"once@1", "fast@20", "fast@40", "slow@50", "slow@100", "slow@150",
                                "slow@200"}));
}

TEST(Timer, ADestroyedTimerLeavesTheClock) {
    ui::ManualClock clock;
    {
        ui::Timer t;
        t.setInterval(5);
        EXPECT_EQ(clock.scheduled(), 1);
    }
    EXPECT_EQ(clock.scheduled(), 0);
    // This advance exercises the clock after the timer it held has been destroyed.
    clock.advance(100);
}

TEST(Timer, TheRealClockTicks) {
    // With no ManualClock alive, the timer runs on real time, and qWaitFor spins the event loop
    // for up to 5000 ms.
    ASSERT_EQ(ui::CurrentTimerClock(), nullptr);
    ui::Timer t;
    int ticks = 0;
    t.setHandler([&] { if (++ticks == 2) t.setInterval(0); });
    t.setInterval(1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return ticks == 2; }, 5000));
    EXPECT_FALSE(t.isActive());
}

}  // namespace
