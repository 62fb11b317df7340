#include "Base/XJExactTime.h"
#include "Base/XJEvent.h"

#include "Platform/PlatformError.h"
#include "Platform/PlatformTime.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <future>
#include <limits>
#include <thread>

namespace {

double MsSince(int64 startNs)
{
    return double(Platform::MonotonicNs() - startNs) / 1e6;
}

// Generous bound for "returns at once" on a loaded machine.
constexpr double kAtOnceMs = 1000.0;

}  // namespace

TEST(XJExactTimeDiff, MeasuresStopsAndRestarts)
{
    XJExactTimeDiff t(50.0, 0);
    EXPECT_TRUE(t.IsStarted());
    EXPECT_EQ(t.GetTimeout(), 50.0);
    SleepMs(5);
    const double passed = t.GetTimeDiff();
    EXPECT_GE(passed, 5.0);
    // Bracketed by two reads, so that a preemption between them does not count.
    const double before = t.GetTimeDiff();
    const double remaining = t.GetRemainingTime();
    const double after = t.GetTimeDiff();
    EXPECT_LE(remaining, 50.0 - before);
    EXPECT_GE(remaining, 50.0 - after);

    t.Stop();
    EXPECT_FALSE(t.IsStarted());
    t.Restart(20.0);
    EXPECT_TRUE(t.IsStarted());
    EXPECT_EQ(t.GetTimeout(), 20.0);
    EXPECT_LT(t.GetTimeDiff(), passed + kAtOnceMs);

    XJExactTimeDiff plain;
    EXPECT_TRUE(plain.IsStarted());
    EXPECT_EQ(plain.GetTimeout(), 0.0);
    EXPECT_LE(plain.GetRemainingTime(), 0.0);
}

TEST(XJExactTimeDiff, SleepTakesTheStepButNeverPassesTheTimeout)
{
    // 3.7 ms left and a 10 ms step: sleeps the 3 whole ms that are left.
    XJExactTimeDiff t(3.7, 10);
    const int64 t0 = Platform::MonotonicNs();
    EXPECT_TRUE(t.Sleep(-1));
    const double slept = MsSince(t0);
    EXPECT_GE(slept, 3.0);
    EXPECT_LT(slept, 10.0 + kAtOnceMs);

    // Cut to the time-out even for a long request.
    XJExactTimeDiff shortLimit(20.0, 0);
    const int64 t1 = Platform::MonotonicNs();
    EXPECT_TRUE(shortLimit.Sleep(60000));
    EXPECT_LT(MsSince(t1), 30000.0);

    // Loop form: sleeps until the time-out (the last part of a ms is not
    // slept), then false.
    XJExactTimeDiff loop(15.0, 4);
    long turns = 0;
    while (loop.Sleep(-1) && turns < 100000000L) {
        ++turns;
    }
    EXPECT_GE(loop.GetTimeDiff(), 15.0);
    EXPECT_LT(turns, 100000000L);

    XJExactTimeDiff over(0.0, 10);
    const int64 t2 = Platform::MonotonicNs();
    EXPECT_FALSE(over.Sleep(-1));
    EXPECT_FALSE(over.Sleep(100));
    EXPECT_LT(MsSince(t2), kAtOnceMs);

    XJExactTimeDiff nanLimit(std::nan(""), 10);
    EXPECT_FALSE(nanLimit.Sleep(-1));
}

TEST(XJExactTimeDiff, WaitForEventOutcomes)
{
    // No event given and none stored.
    XJExactTimeDiff none(1000.0, 0);
    int result = 12345;
    EXPECT_FALSE(none.WaitForEvent(nullptr, &result));
    EXPECT_EQ(result, 12345);

    XJEvent event;
    ASSERT_TRUE(event.Create());

    // The constructor resets the event, so an old signal does not count.
    ASSERT_TRUE(event.Set());
    const int64 t0 = Platform::MonotonicNs();
    XJExactTimeDiff shortWait(20.0, event);
    EXPECT_FALSE(shortWait.WaitForEvent(nullptr, &result));
    EXPECT_EQ(uint32(result), Platform::kWaitTimeout);
    EXPECT_GE(MsSince(t0), 15.0);
    // Time is up now: false at once, result untouched.
    while (shortWait.GetRemainingTime() > 0.0) {
        SleepMs(1);
    }
    result = 7;
    EXPECT_FALSE(shortWait.WaitForEvent());
    EXPECT_FALSE(shortWait.WaitForEvent(&event, &result));
    EXPECT_EQ(result, 7);

    // Signalled from another thread within the time-out.
    XJExactTimeDiff longWait(30000.0, event);
    std::thread setter([&] {
        SleepMs(5);
        event.Set();
    });
    EXPECT_TRUE(longWait.WaitForEvent(nullptr, &result));
    EXPECT_EQ(uint32(result), Platform::kWaitObject0);
    setter.join();

    // An explicit event overrides the stored one.
    XJEvent other;
    ASSERT_TRUE(other.Create(true, true));
    EXPECT_TRUE(longWait.WaitForEvent(&other, nullptr));

    // A failing wait keeps the system error in that event.
    XJEvent noHandle;
    XJExactTimeDiff failing(1000.0, noHandle);  // the reset fails too
    EXPECT_EQ(noHandle.GetLastError(), int32(Platform::kErrorInvalidHandle));
    noHandle.SetLastError(0);
    EXPECT_FALSE(failing.WaitForEvent(nullptr, &result));
    EXPECT_EQ(uint32(result), Platform::kWaitFailed);
    EXPECT_EQ(noHandle.GetLastError(), int32(Platform::kErrorInvalidHandle));
}

TEST(XJExactTime, SleepMsRounding)
{
    const struct {
        double ms;
        int64 whole;  // -1 = no sleep at all, 0 = yield
    } cases[] = {
        {-1.0, -1}, {-0.0001, -1}, {std::nan(""), -1}, {0.0, 0},
        {0.3, 1},   {0.999, 1},    {1.0, 1},           {2.4, 2},
        {2.5, 3},   {3.5, 4},      {10.49, 10},        {std::numeric_limits<double>::infinity(), 4294967294LL},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(XJExactTimeDetail::SleepMsToWhole(c.ms), c.whole) << c.ms;
    }

    const int64 t0 = Platform::MonotonicNs();
    SleepMs(-1.0);
    SleepMs(std::nan(""));
    SleepMs(-5);
    SleepMs(0.0);
    EXPECT_LT(MsSince(t0), kAtOnceMs);
    SleepMs(2.5);
    EXPECT_GE(MsSince(t0), 3.0);
}

TEST(XJExactTime, BusyWaitSpinsAtLeastTheTime)
{
    const int64 t0 = Platform::MonotonicNs();
    const double passed = BusyWaitMs(2.0);
    EXPECT_GE(passed, 2.0);
    EXPECT_GE(MsSince(t0), 2.0);
    EXPECT_LT(BusyWaitMs(-3.0), kAtOnceMs);
    EXPECT_LT(BusyWaitMs(std::nan("")), kAtOnceMs);
}

TEST(XJExactTime, SystemTimeInBothFormsFollowsTheWallClock)
{
    const double wall = Platform::SystemTimeMs();
    const double precise = GetSystemTimeMs(true);
    const double counted = GetSystemTimeMs(false);
    EXPECT_GT(wall, 1.6e12);  // after 2020
    EXPECT_NEAR(precise, wall, kAtOnceMs);
    EXPECT_NEAR(counted, wall, kAtOnceMs);

    // The counter form never goes backwards, also across threads.
    double last = GetSystemTimeMs(false);
    for (int i = 0; i < 1000; ++i) {
        const double now = GetSystemTimeMs(false);
        ASSERT_GE(now, last);
        last = now;
    }
    auto other = std::async(std::launch::async, [] { return GetSystemTimeMs(false); });
    EXPECT_GE(other.get(), last);
}

TEST(XJCycleTimer, FirstWaitTakesAPeriodAndDueTimesAdvanceByExactlyOnePeriod)
{
    XJCycleTimer timer;
    EXPECT_EQ(timer.GetPeriod(), 1.0);
    timer.SetPeriod(10.0);
    EXPECT_EQ(timer.GetNextDueCount(), 0);

    EXPECT_GE(timer.WaitForNextCycle(0, false), 9.9);
    const int64 ticks = int64(10.0 * double(ExactTimeFrequency()) / 1000.0);
    int64 due = timer.GetNextDueCount();
    for (int i = 0; i < 3; ++i) {
        EXPECT_GE(timer.WaitForNextCycle(0, false), 0.0);
        EXPECT_EQ(timer.GetNextDueCount(), due + ticks);
        due = timer.GetNextDueCount();
    }

    timer.Close();
    EXPECT_EQ(timer.GetNextDueCount(), 0);
    // A new schedule after Close waits a full period again.
    EXPECT_GE(timer.WaitForNextCycle(1, true), 9.9);
}

TEST(XJCycleTimer, AfterAStallFixedRateCatchesUpAndResyncRestarts)
{
    const double period = 10.0;
    for (int mode : {0, 1}) {
        SCOPED_TRACE(mode);
        XJCycleTimer timer(period);
        timer.WaitForNextCycle(mode, false);
        SleepMs(30);  // the caller stalls for three periods

        const int64 before = ExactTimeCounter();
        const int64 dueBefore = timer.GetNextDueCount();
        ASSERT_LT(dueBefore, before);  // the due time has passed: no wait
        timer.WaitForNextCycle(mode, false);
        const int64 ticks = int64(period * double(ExactTimeFrequency()) / 1000.0);
        if (mode == 1) {
            // The schedule starts again from now: the next call waits until a
            // period after it (its own length depends on when it is called).
            EXPECT_GE(timer.GetNextDueCount(), before + ticks);
            const int64 due = timer.GetNextDueCount();
            timer.WaitForNextCycle(mode, false);
            EXPECT_GE(ExactTimeCounter(), due - ticks / 100);  // the timer's 0.1 ms grain
        } else {
            // Fixed rate: the next due time is still behind, the following
            // calls return at once until the schedule has caught up.
            EXPECT_EQ(timer.GetNextDueCount(), dueBefore + ticks);
            EXPECT_LT(timer.GetNextDueCount(), ExactTimeCounter());
            int calls = 0;
            while (timer.GetNextDueCount() < ExactTimeCounter() && calls < 100) {
                timer.WaitForNextCycle(mode, false);
                ++calls;
            }
            EXPECT_LT(calls, 100);
        }
    }
}

TEST(XJCycleTimer, StartBeginsTheScheduleAndPreciseWaitsReachTheDueTime)
{
    XJCycleTimer timer(5.0);
    const int64 now = timer.Start(8.0);
    ASSERT_NE(now, 0);
    EXPECT_EQ(timer.GetPeriod(), 8.0);
    const int64 ticks = int64(8.0 * double(ExactTimeFrequency()) / 1000.0);
    EXPECT_EQ(timer.GetNextDueCount(), now + ticks);

    const int64 due = timer.GetNextDueCount();
    timer.WaitForNextCycle(0, true);
    EXPECT_GE(ExactTimeCounter(), due);

    timer.Start(-1.0);  // keeps the period
    EXPECT_EQ(timer.GetPeriod(), 8.0);

    // Resynchronising wait with busy spin, under its other name: it reaches
    // the due time Start set.
    const int64 restartedDue = timer.GetNextDueCount();
    timer.Wait(true, true);
    EXPECT_GE(ExactTimeCounter(), restartedDue);
    timer.Stop();
    EXPECT_EQ(timer.GetNextDueCount(), 0);
}

TEST(XJCycleTimer, UnusablePeriodsDoNotWait)
{
    for (double period : {0.0, -5.0, std::nan("")}) {
        XJCycleTimer timer(period);
        const int64 t0 = Platform::MonotonicNs();
        timer.WaitForNextCycle(0, false);
        timer.WaitForNextCycle(1, true);
        EXPECT_LT(MsSince(t0), kAtOnceMs) << period;
    }
}

TEST(XJIntervalStatistics, MeanMaximumAndStandardDeviation)
{
    XJIntervalStatistics stats;
    EXPECT_EQ(stats.GetCount(), 0);
    EXPECT_EQ(stats.GetStandardDeviation(), 0.0);

    for (double d : {2.0, 4.0, 4.0, 4.0, 5.0, 5.0, 7.0, 9.0}) {
        stats.Accumulate(d);
    }
    EXPECT_EQ(stats.GetCount(), 8);
    EXPECT_DOUBLE_EQ(stats.GetTotal(), 40.0);
    EXPECT_DOUBLE_EQ(stats.GetMean(), 5.0);
    EXPECT_DOUBLE_EQ(stats.GetMaximum(), 9.0);
    EXPECT_NEAR(stats.GetStandardDeviation(), 2.0, 1e-12);

    stats.Reset();
    EXPECT_EQ(stats.GetCount(), 0);
    EXPECT_EQ(stats.GetMean(), 0.0);

    // Constant intervals have no spread.
    for (int i = 0; i < 5; ++i) {
        stats.Accumulate(3.25);
    }
    EXPECT_NEAR(stats.GetStandardDeviation(), 0.0, 1e-12);
}

TEST(XJIntervalStatistics, MeasuresIntervalsBegunByStart)
{
    XJIntervalStatistics stats;
    stats.StopAndAccumulate();  // nothing begun: nothing counted
    EXPECT_EQ(stats.GetCount(), 0);

    stats.Start();
    EXPECT_TRUE(stats.IsStarted());
    SleepMs(2);
    stats.StopAndAccumulate();
    EXPECT_FALSE(stats.IsStarted());
    EXPECT_EQ(stats.GetCount(), 1);
    EXPECT_GE(stats.GetMaximum(), 2.0);
    EXPECT_DOUBLE_EQ(stats.GetMean(), stats.GetMaximum());

    stats.StopAndAccumulate();  // already ended
    EXPECT_EQ(stats.GetCount(), 1);
}
