#include "Base/NVLTimer.h"
#include "Base/XJThread.h"

#include "XJRingBufferStress.h"

#include "Platform/PlatformTime.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

TEST(XJRingBufferLong, TwoHundredMegabytesInRandomChunksArriveByteExactWithTheirTimes)
{
    const int64 total = 200LL << 20;
    const RingStress::Result r = RingStress::Run(64 * 1024, total, 9000, false, 2024u);
    EXPECT_EQ(r.read, total);
    EXPECT_EQ(r.lost, 0);
    EXPECT_EQ(r.badBytes, 0);
    EXPECT_EQ(r.badTimes, 0);
    EXPECT_EQ(r.untimedBytes, 0);
}

TEST(XJRingBufferLong, OverwritingWriterOverFiftyMegabytes)
{
    const int64 total = 50LL << 20;
    const RingStress::Result r = RingStress::Run(4096, total, 3000, true, 99u);
    EXPECT_EQ(r.read + r.lost, total);
    EXPECT_EQ(r.badBytes, 0);
    EXPECT_EQ(r.badTimes, 0);
    EXPECT_EQ(r.untimedBytes, 0);
}

namespace {

struct Ticks {
    std::mutex lock;
    std::vector<int64> times;
    static void Callback(void* user)
    {
        Ticks& t = *static_cast<Ticks*>(user);
        std::lock_guard<std::mutex> guard(t.lock);
        t.times.push_back(Platform::MonotonicNs());
    }
};

}  // namespace

TEST(NVLTimerLong, MedianTickOverFiveSecondsIsTwentyMs)
{
    Ticks ticks;
    NVLTimer& timer = NVLTimer::Instance();
    ASSERT_EQ(timer.AddCallback(&Ticks::Callback, &ticks), 0);
    std::this_thread::sleep_for(std::chrono::seconds(5));
    ASSERT_EQ(timer.RemoveCallback(&Ticks::Callback, &ticks), 0);

    std::vector<double> intervals;
    for (size_t i = 1; i < ticks.times.size(); ++i) {
        intervals.push_back(double(ticks.times[i] - ticks.times[i - 1]) / 1e6);
    }
    ASSERT_GE(intervals.size(), 200u);
    std::sort(intervals.begin(), intervals.end());
    const double median = intervals[intervals.size() / 2];
    EXPECT_NEAR(median, 20.0, 1.0);
    // Drift-free: the ticks keep one schedule over the whole run. A loaded
    // machine drops the ticks it missed and holds some back, so the ticks of
    // the first and of the second half must lie on the same 20 ms grid:
    // their phases gather (a period off the grid spreads them round it) and
    // agree.
    const auto phaseMs = [&ticks](size_t from, size_t to) {
        const double period = 20e6;
        double s = 0.0;
        double c = 0.0;
        for (size_t i = from; i < to; ++i) {
            const double angle = 2.0 * M_PI * double(ticks.times[i] % int64(period)) / period;
            s += std::sin(angle);
            c += std::cos(angle);
        }
        EXPECT_GT(std::hypot(s, c) / double(to - from), 0.5) << "phases spread round the grid";
        return std::atan2(s, c) * 20.0 / (2.0 * M_PI);
    };
    const size_t half = ticks.times.size() / 2;
    double drift = phaseMs(half, ticks.times.size()) - phaseMs(0, half);
    drift -= 20.0 * std::round(drift / 20.0);
    EXPECT_NEAR(drift, 0.0, 2.0);
}

namespace {

struct Stuck {
    std::atomic<bool> release{false};
    std::atomic<bool> inside{false};
    std::atomic<int> lastState{-100};
    std::atomic<bool> returned{false};

    static void Callback(void* user, volatile XJThreadState* state)
    {
        Stuck& s = *static_cast<Stuck*>(user);
        s.inside = true;
        while (!s.release) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // The state stays readable after the owner object is gone.
        s.lastState = *state;
        s.returned = true;
    }
};

}  // namespace

TEST(XJThreadLong, DestructorLeavesABusyThreadWithItsStateAlive)
{
    auto s = std::make_shared<Stuck>();
    auto* t = new XJThread;
    t->SetNoStartWait();
    ASSERT_TRUE(t->Start(&Stuck::Callback, s.get(), 0));
    while (!s->inside) {
        std::this_thread::yield();
    }
    const auto t0 = std::chrono::steady_clock::now();
    delete t;  // waits 10 s, then lets the thread go
    EXPECT_GE(std::chrono::steady_clock::now() - t0, std::chrono::seconds(9));
    s->release = true;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!s->returned && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(s->returned.load());
    EXPECT_EQ(s->lastState.load(), XJThread::kStateStarting);
    // The thread ends without another cycle.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
}
