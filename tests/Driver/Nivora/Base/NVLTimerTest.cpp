#include "Base/NVLTimer.h"

#include "Platform/PlatformThread.h"
#include "Platform/PlatformThreadName.h"
#include "Platform/PlatformTime.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

namespace {

template <class Pred>
bool WaitUntil(Pred pred, int timeoutMs = 20000)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!pred()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    return true;
}

struct Counter {
    std::atomic<int> calls{0};
    std::atomic<uint32> threadId{0};
    std::atomic<bool> namedOnCall{false};

    static void Callback(void* user)
    {
        Counter& c = *static_cast<Counter*>(user);
        const uint32 tid = Platform::CurrentThreadId();
        c.threadId = tid;
        c.namedOnCall = Platform::GetThreadNameById(tid) == NVLTimer::kThreadName;
        ++c.calls;
    }
};

}  // namespace

TEST(NVLTimer, ProcessWideTimerHasTheLibraryPeriod)
{
    NVLTimer& timer = NVLTimer::Instance();
    EXPECT_EQ(&timer, &NVLTimer::Instance());
    EXPECT_EQ(timer.GetPeriod(), 20);
    EXPECT_EQ(timer.GetResolution(), 5);
}

TEST(NVLTimer, RunsWhileCallbacksAreRegisteredAndNamesItsThread)
{
    NVLTimer timer(5, 1);
    Counter a;
    Counter b;
    EXPECT_FALSE(timer.IsRunning());
    EXPECT_EQ(timer.AddCallback(&Counter::Callback, &a), 0);
    EXPECT_TRUE(timer.IsRunning());
    ASSERT_TRUE(WaitUntil([&] { return a.calls >= 2; }));
    EXPECT_TRUE(a.namedOnCall.load());
    const uint32 firstThread = a.threadId;
    EXPECT_NE(firstThread, Platform::CurrentThreadId());

    // A second callback joins the running timer; no restart.
    EXPECT_EQ(timer.AddCallback(&Counter::Callback, &b), 0);
    ASSERT_TRUE(WaitUntil([&] { return b.calls >= 2; }));
    EXPECT_EQ(b.threadId.load(), firstThread);
    EXPECT_EQ(a.threadId.load(), firstThread);

    // Unknown entries: -5, the timer keeps running.
    EXPECT_EQ(timer.RemoveCallback(&Counter::Callback, &timer), NVLTimer::kErrorNotRegistered);
    EXPECT_EQ(timer.RemoveCallback(nullptr, &a), NVLTimer::kErrorNotRegistered);
    EXPECT_TRUE(timer.IsRunning());

    EXPECT_EQ(timer.RemoveCallback(&Counter::Callback, &a), 0);
    EXPECT_TRUE(timer.IsRunning());
    const int aCalls = a.calls;
    EXPECT_EQ(timer.RemoveCallback(&Counter::Callback, &b), 0);
    EXPECT_FALSE(timer.IsRunning());
    const int bCalls = b.calls;
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(a.calls.load(), aCalls);
    EXPECT_EQ(b.calls.load(), bCalls);

    // Adding again restarts the timer on a new thread, named on its first tick.
    Counter c;
    EXPECT_EQ(timer.AddCallback(&Counter::Callback, &c), 0);
    ASSERT_TRUE(WaitUntil([&] { return c.calls >= 1; }));
    EXPECT_TRUE(c.namedOnCall.load());
    EXPECT_NE(c.threadId.load(), firstThread);
    EXPECT_EQ(timer.RemoveCallback(&Counter::Callback, &c), 0);
}

TEST(NVLTimer, PeriodOutsideTheRangeGivesMinusTwoAndKeepsTheEntry)
{
    for (int period : {0, -1, 1000001}) {
        SCOPED_TRACE(period);
        NVLTimer timer(period, 5);
        Counter a;
        EXPECT_EQ(timer.AddCallback(&Counter::Callback, &a), NVLTimer::kErrorPeriodRange);
        EXPECT_FALSE(timer.IsRunning());
        EXPECT_EQ(timer.CallbackCount(), 1);
        EXPECT_EQ(timer.Start(), NVLTimer::kErrorPeriodRange);
        EXPECT_EQ(timer.RemoveCallback(&Counter::Callback, &a), 0);
        EXPECT_EQ(timer.CallbackCount(), 0);
    }
}

TEST(NVLTimer, StopAndStartKeepTheEntries)
{
    NVLTimer timer(5, 1);
    Counter a;
    EXPECT_EQ(timer.Stop(), 0);  // not running: nothing to do
    ASSERT_EQ(timer.AddCallback(&Counter::Callback, &a), 0);
    ASSERT_TRUE(WaitUntil([&] { return a.calls >= 1; }));
    EXPECT_EQ(timer.Stop(), 0);
    EXPECT_FALSE(timer.IsRunning());
    const int calls = a.calls;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(a.calls.load(), calls);
    EXPECT_EQ(timer.CallbackCount(), 1);

    EXPECT_EQ(timer.Start(), 0);
    EXPECT_EQ(timer.Start(), 0);
    ASSERT_TRUE(WaitUntil([&] { return a.calls > calls; }));
    EXPECT_EQ(timer.RemoveCallback(&Counter::Callback, &a), 0);
}

TEST(NVLTimer, SamePairTwiceIsCalledTwicePerTickAndRemovedOnceAtATime)
{
    NVLTimer timer(5, 1);
    std::atomic<int> calls{0};
    auto cb = [](void* user) { ++*static_cast<std::atomic<int>*>(user); };
    ASSERT_EQ(timer.AddCallback(cb, &calls), 0);
    ASSERT_EQ(timer.AddCallback(cb, &calls), 0);
    EXPECT_EQ(timer.CallbackCount(), 2);
    ASSERT_TRUE(WaitUntil([&] { return calls >= 4; }));
    EXPECT_EQ(timer.RemoveCallback(cb, &calls), 0);
    EXPECT_TRUE(timer.IsRunning());
    EXPECT_EQ(timer.RemoveCallback(cb, &calls), 0);
    EXPECT_FALSE(timer.IsRunning());
    EXPECT_EQ(timer.RemoveCallback(cb, &calls), NVLTimer::kErrorNotRegistered);
}

namespace {

// Callbacks that change the list while a tick runs.
struct Mutator {
    NVLTimer* timer = nullptr;
    std::atomic<int> selfCalls{0};
    std::atomic<int> victimCalls{0};
    std::atomic<int> addedCalls{0};
    std::atomic<bool> removeVictim{false};
    std::atomic<bool> addOne{false};
    std::atomic<int> addedInTick{-1};
    std::atomic<int> tick{0};

    static void RemovesItself(void* user)
    {
        Mutator& m = *static_cast<Mutator*>(user);
        ++m.selfCalls;
        m.timer->RemoveCallback(&RemovesItself, user);
    }
    static void Remover(void* user)
    {
        Mutator& m = *static_cast<Mutator*>(user);
        ++m.tick;
        if (m.removeVictim.exchange(false)) {
            m.timer->RemoveCallback(&Victim, user);
        }
        if (m.addOne.exchange(false)) {
            m.addedInTick = m.tick.load();
            m.timer->AddCallback(&Added, user);
        }
    }
    static void Victim(void* user) { ++static_cast<Mutator*>(user)->victimCalls; }
    static void Added(void* user)
    {
        Mutator& m = *static_cast<Mutator*>(user);
        // Entries added during a tick start with the next one.
        EXPECT_GT(m.tick.load(), m.addedInTick.load());
        ++m.addedCalls;
    }
};

}  // namespace

TEST(NVLTimer, CallbackRemovingItselfAsTheLastEntryStopsTheTimerWithoutDeadlock)
{
    NVLTimer timer(2, 1);
    Mutator m;
    m.timer = &timer;
    ASSERT_EQ(timer.AddCallback(&Mutator::RemovesItself, &m), 0);
    ASSERT_TRUE(WaitUntil([&] { return !timer.IsRunning(); }));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(m.selfCalls.load(), 1);
    EXPECT_EQ(timer.CallbackCount(), 0);

    // Restarted afterwards, it works again.
    ASSERT_EQ(timer.AddCallback(&Mutator::RemovesItself, &m), 0);
    ASSERT_TRUE(WaitUntil([&] { return m.selfCalls == 2 && !timer.IsRunning(); }));
}

TEST(NVLTimer, EntriesRemovedOrAddedDuringATickAreHonouredAtOnce)
{
    NVLTimer timer(2, 1);
    Mutator m;
    m.timer = &timer;
    // Order: remover, a self-remover, victim.
    ASSERT_EQ(timer.AddCallback(&Mutator::Remover, &m), 0);
    ASSERT_EQ(timer.AddCallback(&Mutator::RemovesItself, &m), 0);
    ASSERT_EQ(timer.AddCallback(&Mutator::Victim, &m), 0);
    ASSERT_TRUE(WaitUntil([&] { return m.victimCalls >= 2; }));
    EXPECT_EQ(m.selfCalls.load(), 1);

    // Removed by an earlier entry of the same tick: not called in that tick.
    m.removeVictim = true;
    ASSERT_TRUE(WaitUntil([&] { return !m.removeVictim; }));
    const int victim = m.victimCalls;
    const int tick = m.tick;
    ASSERT_TRUE(WaitUntil([&] { return m.tick >= tick + 5; }));
    EXPECT_EQ(m.victimCalls.load(), victim);
    EXPECT_EQ(timer.CallbackCount(), 1);

    m.addOne = true;
    ASSERT_TRUE(WaitUntil([&] { return m.addedCalls >= 3; }));
    EXPECT_EQ(timer.CallbackCount(), 2);
    EXPECT_EQ(timer.RemoveCallback(&Mutator::Added, &m), 0);
    EXPECT_EQ(timer.RemoveCallback(&Mutator::Remover, &m), 0);
    EXPECT_FALSE(timer.IsRunning());
}

namespace {

struct Slow {
    std::atomic<bool> inside{false};
    std::atomic<int> calls{0};
    std::atomic<bool> calledAfterRemove{false};
    std::atomic<bool> removed{false};

    static void Callback(void* user)
    {
        Slow& s = *static_cast<Slow*>(user);
        if (s.removed) {
            s.calledAfterRemove = true;
        }
        s.inside = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(15));
        ++s.calls;
        s.inside = false;
    }
};

}  // namespace

TEST(NVLTimer, RemoveFromAnotherThreadWaitsForTheTickAndEndsTheCalls)
{
    NVLTimer timer(2, 1);
    for (int round = 0; round < 5; ++round) {
        Slow s;
        Counter keep;  // keeps the timer running, so only the list protects
        ASSERT_EQ(timer.AddCallback(&Counter::Callback, &keep), 0);
        ASSERT_EQ(timer.AddCallback(&Slow::Callback, &s), 0);
        ASSERT_TRUE(WaitUntil([&] { return s.inside.load(); }));
        EXPECT_EQ(timer.RemoveCallback(&Slow::Callback, &s), 0);
        s.removed = true;
        EXPECT_FALSE(s.inside.load());
        const int calls = s.calls;
        const int keepCalls = keep.calls;
        ASSERT_TRUE(WaitUntil([&] { return keep.calls >= keepCalls + 3; }));
        EXPECT_EQ(s.calls.load(), calls);
        EXPECT_FALSE(s.calledAfterRemove.load());
        EXPECT_EQ(timer.RemoveCallback(&Counter::Callback, &keep), 0);
    }
}

TEST(NVLTimer, DestroyingARunningTimerEndsItsCalls)
{
    Counter a;
    {
        NVLTimer timer(2, 1);
        ASSERT_EQ(timer.AddCallback(&Counter::Callback, &a), 0);
        ASSERT_TRUE(WaitUntil([&] { return a.calls >= 2; }));
    }
    const int calls = a.calls;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(a.calls.load(), calls);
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
    size_t Count()
    {
        std::lock_guard<std::mutex> guard(lock);
        return times.size();
    }
};

}  // namespace

TEST(NVLTimer, MedianTickIsThePeriod)
{
    NVLTimer timer(NVLTimer::kPeriodMs, NVLTimer::kResolutionMs);
    Ticks ticks;
    ASSERT_EQ(timer.AddCallback(&Ticks::Callback, &ticks), 0);
    ASSERT_TRUE(WaitUntil([&] { return ticks.Count() >= 41; }, 20000));
    ASSERT_EQ(timer.RemoveCallback(&Ticks::Callback, &ticks), 0);
    std::vector<double> intervals;
    for (size_t i = 1; i < ticks.times.size(); ++i) {
        intervals.push_back(double(ticks.times[i] - ticks.times[i - 1]) / 1e6);
    }
    std::nth_element(intervals.begin(), intervals.begin() + intervals.size() / 2, intervals.end());
    // Bounded tolerance on the median of 40 ticks; the machine is shared.
    EXPECT_NEAR(intervals[intervals.size() / 2], 20.0, 2.0);
}
