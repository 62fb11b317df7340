#include "Base/XJThread.h"

#include "Platform/PlatformThread.h"
#include "Platform/PlatformThreadName.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <dirent.h>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

template <class Pred>
bool ThreadWaitUntil(Pred pred, int timeoutMs = 20000)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!pred()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
}

// Records every cycle's state; can hold a cycle until released, and can
// write a state back through the pointer.
struct Probe {
    std::atomic<int> cycles{0};
    std::atomic<int> lastState{-100};
    std::atomic<bool> hold{false};
    std::atomic<bool> holding{false};
    std::atomic<int> writeState{-100};
    // Hold only cycles that see this state (-100: any).
    std::atomic<int> holdOnState{-100};
    std::mutex lock;
    std::vector<int> states;

    static void Callback(void* user, volatile XJThreadState* state)
    {
        Probe& p = *static_cast<Probe*>(user);
        const int s = *state;
        {
            std::lock_guard<std::mutex> guard(p.lock);
            p.states.push_back(s);
        }
        p.lastState = s;
        while (p.hold && (p.holdOnState == -100 || p.holdOnState == s)) {
            p.holding = true;
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
        p.holding = false;
        const int w = p.writeState.exchange(-100);
        if (w != -100) {
            *state = w;
        }
        ++p.cycles;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }

    std::vector<int> States()
    {
        std::lock_guard<std::mutex> guard(lock);
        return states;
    }
};

std::set<std::string> ThreadNamesOfProcess()
{
    std::set<std::string> names;
    DIR* dir = opendir("/proc/self/task");
    if (!dir) {
        return names;
    }
    while (dirent* e = readdir(dir)) {
        if (e->d_name[0] != '.') {
            names.insert(Platform::GetThreadNameById(uint32(std::stoul(e->d_name))));
        }
    }
    closedir(dir);
    return names;
}

}  // namespace

TEST(XJThread, StartRunsTheFirstCycleAndStopEndsAfterACycleWithState2)
{
    Probe p;
    XJThread t;
    EXPECT_EQ(t.GetState(), XJThread::kStateIdle);
    EXPECT_EQ(t.GetThreadId(), 0u);

    ASSERT_TRUE(t.Start(&Probe::Callback, &p, XJThread::kPriorityTimeCritical));
    // Start waited for the first cycle, which saw state 0.
    EXPECT_GE(p.cycles.load(), 1);
    EXPECT_EQ(p.States().front(), XJThread::kStateStarting);
    EXPECT_NE(t.GetThreadId(), 0u);
    EXPECT_NE(t.GetThreadId(), Platform::CurrentThreadId());
    ASSERT_TRUE(ThreadWaitUntil([&] { return p.lastState == XJThread::kStateRunning; }));

    // A second Start neither succeeds nor replaces the thread.
    const unsigned id = t.GetThreadId();
    EXPECT_FALSE(t.Start(&Probe::Callback, &p, 0));
    EXPECT_EQ(t.GetThreadId(), id);

    EXPECT_TRUE(t.Stop(5000));
    EXPECT_EQ(t.GetState(), XJThread::kStateIdle);
    EXPECT_EQ(t.GetThreadId(), 0u);
    EXPECT_EQ(p.States().back(), XJThread::kStateStopping);
    const int cycles = p.cycles;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(p.cycles.load(), cycles);

    // Idle again: can be started once more.
    EXPECT_TRUE(t.Start(&Probe::Callback, &p, 0));
    EXPECT_TRUE(t.Stop(5000));
    // Stop on an idle object without a thread.
    EXPECT_TRUE(t.Stop(100));
}

TEST(XJThread, StopWithoutTimeoutOnlyRequestsAndTheThreadEndsAfterItsNextCycle)
{
    Probe p;
    XJThread t;
    ASSERT_TRUE(t.Start(&Probe::Callback, &p, 0));
    EXPECT_TRUE(t.Stop(0));
    ASSERT_TRUE(ThreadWaitUntil([&] { return t.GetState() == XJThread::kStateIdle; }));
    EXPECT_EQ(p.States().back(), XJThread::kStateStopping);
    // The ended thread is collected by the next Start.
    ASSERT_TRUE(ThreadWaitUntil([&] { return t.GetThreadId() == 0; }));
    EXPECT_TRUE(t.Start(&Probe::Callback, &p, 0));
    EXPECT_TRUE(t.Stop(5000));
}

TEST(XJThread, StopThatTimesOutReportsFalseAndKeepsTheThread)
{
    Probe p;
    XJThread t;
    ASSERT_TRUE(t.Start(&Probe::Callback, &p, 0));

    // Busy in a running cycle: the request waits for the cycle to return.
    p.hold = true;
    ASSERT_TRUE(ThreadWaitUntil([&] { return p.holding.load(); }));
    EXPECT_FALSE(t.Stop(30));
    EXPECT_EQ(t.GetState(), XJThread::kStateRunning);
    EXPECT_NE(t.GetThreadId(), 0u);

    // Busy in the last cycle: state 2 until the callback returns.
    p.holdOnState = XJThread::kStateStopping;
    p.holding = false;
    ASSERT_TRUE(ThreadWaitUntil([&] { return p.holding && p.lastState == XJThread::kStateStopping; }));
    EXPECT_FALSE(t.Stop(30));
    EXPECT_EQ(t.GetState(), XJThread::kStateStopping);
    EXPECT_FALSE(t.Start(&Probe::Callback, &p, 0));

    p.hold = false;
    EXPECT_TRUE(t.Stop(5000));
    EXPECT_EQ(t.GetState(), XJThread::kStateIdle);
    EXPECT_TRUE(t.Start(&Probe::Callback, &p, 0));
    EXPECT_TRUE(t.Stop(5000));
}

TEST(XJThread, SuspendAndResumeWaitForTheirCycles)
{
    Probe p;
    XJThread t;
    EXPECT_FALSE(t.Suspend());
    EXPECT_FALSE(t.Resume());
    ASSERT_TRUE(t.Start(&Probe::Callback, &p, 0));

    ASSERT_TRUE(t.Suspend());
    EXPECT_EQ(t.GetState(), XJThread::kStateSuspended);
    EXPECT_EQ(p.States().back(), XJThread::kStateStopping);
    const int cycles = p.cycles;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(p.cycles.load(), cycles);
    EXPECT_FALSE(t.Suspend());
    EXPECT_FALSE(t.Stop(100));
    EXPECT_EQ(t.GetState(), XJThread::kStateSuspended);

    const size_t before = p.States().size();
    ASSERT_TRUE(t.Resume());
    const std::vector<int> states = p.States();
    ASSERT_GT(states.size(), before);
    EXPECT_EQ(states[before], XJThread::kStateStarting);
    EXPECT_NE(t.GetState(), XJThread::kStateStarting);
    EXPECT_TRUE(t.Stop(5000));
}

TEST(XJThread, CallbackThatWritesMinusOneEndsTheThreadWithoutAFinalCycle)
{
    Probe p;
    XJThread t;
    ASSERT_TRUE(t.Start(&Probe::Callback, &p, 0));
    ASSERT_TRUE(ThreadWaitUntil([&] { return p.lastState == XJThread::kStateRunning; }));
    p.writeState = XJThread::kStateIdle;
    ASSERT_TRUE(ThreadWaitUntil([&] { return t.GetState() == XJThread::kStateIdle; }));
    ASSERT_TRUE(ThreadWaitUntil([&] { return t.GetThreadId() == 0; }));
    for (int s : p.States()) {
        EXPECT_NE(s, XJThread::kStateStopping);
    }
    EXPECT_TRUE(t.Stop(1000));
    EXPECT_TRUE(t.Start(&Probe::Callback, &p, 0));
    EXPECT_TRUE(t.Stop(5000));
}

TEST(XJThread, StartWithoutWaitReturnsBeforeTheFirstCycleEnds)
{
    Probe p;
    p.hold = true;
    XJThread t;
    t.SetNoStartWait();
    ASSERT_TRUE(t.Start(&Probe::Callback, &p, 0));
    EXPECT_NE(t.GetThreadId(), 0u);
    EXPECT_EQ(p.cycles.load(), 0);
    EXPECT_EQ(t.GetState(), XJThread::kStateStarting);
    EXPECT_FALSE(t.Stop(0));  // starting: refused
    p.hold = false;
    ASSERT_TRUE(ThreadWaitUntil([&] { return t.GetState() == XJThread::kStateRunning; }));
    EXPECT_TRUE(t.Stop(5000));
    // The flag holds for one Start only.
    p.hold = false;
    ASSERT_TRUE(t.Start(&Probe::Callback, &p, 0));
    EXPECT_GE(p.cycles.load(), 2);
    EXPECT_TRUE(t.Stop(5000));
}

TEST(XJThread, NamesAreVisibleInProc)
{
    Probe p;
    XJThread t;
    EXPECT_FALSE(t.SetName("NotYet"));
    ASSERT_TRUE(t.Start(&Probe::Callback, &p, 0));
    EXPECT_EQ(Platform::GetThreadNameById(t.GetThreadId()), "XJThread");

    EXPECT_TRUE(t.SetName("XJSockThread"));
    EXPECT_EQ(Platform::GetThreadNameById(t.GetThreadId()), "XJSockThread");
    EXPECT_EQ(ThreadNamesOfProcess().count("XJSockThread"), 1u);

    // Cut to the kernel's 15 bytes.
    EXPECT_TRUE(t.SetName("NVLTimerWithALongName"));
    EXPECT_EQ(Platform::GetThreadNameById(t.GetThreadId()), "NVLTimerWithALo");

    EXPECT_TRUE(t.Stop(5000));
    EXPECT_FALSE(t.SetName("Gone"));
    EXPECT_EQ(ThreadNamesOfProcess().count("NVLTimerWithALo"), 0u);
}

TEST(XJThread, DestructorStopsARunningOrSuspendedThread)
{
    Probe running;
    Probe suspended;
    {
        XJThread a;
        XJThread b;
        ASSERT_TRUE(a.Start(&Probe::Callback, &running, 0));
        ASSERT_TRUE(b.Start(&Probe::Callback, &suspended, 0));
        ASSERT_TRUE(b.Suspend());
    }
    EXPECT_EQ(running.States().back(), XJThread::kStateStopping);
    EXPECT_EQ(suspended.States().back(), XJThread::kStateStopping);
    const int a = running.cycles;
    const int b = suspended.cycles;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(running.cycles.load(), a);
    EXPECT_EQ(suspended.cycles.load(), b);
}

namespace {

struct SelfDeleting {
    // Handing the object over through an atomic orders the owner's writes
    // before the callback's delete.
    std::atomic<XJThread*> thread{nullptr};
    std::atomic<int> cyclesAfterDelete{0};
    std::atomic<bool> deleted{false};

    static void Callback(void* user, volatile XJThreadState*)
    {
        SelfDeleting& s = *static_cast<SelfDeleting*>(user);
        if (s.deleted) {
            ++s.cyclesAfterDelete;
            return;
        }
        if (XJThread* t = s.thread.exchange(nullptr)) {
            delete t;
            s.deleted = true;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
};

class CountingThread : public XJThread {
public:
    ~CountingThread() override { Stop(5000); }
    void Execute() override
    {
        ++executed;
        XJThread::Execute();
    }
    std::atomic<int> executed{0};
};

}  // namespace

TEST(XJThread, CallbackMayDeleteItsOwnThreadObject)
{
    SelfDeleting s;
    auto* t = new XJThread;
    ASSERT_TRUE(t->Start(&SelfDeleting::Callback, &s, 0));
    s.thread = t;
    ASSERT_TRUE(ThreadWaitUntil([&] { return s.deleted.load(); }));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // The thread ran at most the one cycle of its stop request after the delete.
    EXPECT_LE(s.cyclesAfterDelete.load(), 1);
}

TEST(XJThread, OverriddenExecuteRunsEachCycle)
{
    Probe p;
    CountingThread t;
    ASSERT_TRUE(t.Start(&Probe::Callback, &p, 0));
    ASSERT_TRUE(ThreadWaitUntil([&] { return t.executed >= 3; }));
    EXPECT_TRUE(t.Stop(5000));
    EXPECT_EQ(t.executed.load(), p.cycles.load());

    // No callback: the cycles do nothing, the thread still runs and stops.
    CountingThread empty;
    ASSERT_TRUE(empty.Start(nullptr, nullptr, 0));
    ASSERT_TRUE(ThreadWaitUntil([&] { return empty.executed >= 3; }));
    EXPECT_TRUE(empty.Stop(5000));
}
