#include "Platform/PlatformTimer.h"

#include "Platform/PlatformTime.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

struct Hits {
    std::atomic<int> count{0};
    std::atomic<uint32> lastId{0};
    std::atomic<bool> slow{false};
    std::atomic<bool> inside{false};
};

void Proc(uint32 id, void* user)
{
    Hits& h = *static_cast<Hits*>(user);
    h.lastId = id;
    h.inside = true;
    if (h.slow) {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
    }
    ++h.count;
    h.inside = false;
}

template <class Pred>
bool WaitUntil(Pred pred, int timeoutMs = 20000)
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

}  // namespace

TEST(PlatformTimer, CapsAndRefusedArguments)
{
    Platform::TimerCaps caps{};
    ASSERT_TRUE(Platform::TimeGetDevCaps(&caps));
    EXPECT_EQ(caps.periodMin, 1u);
    EXPECT_EQ(caps.periodMax, 1000000u);
    EXPECT_FALSE(Platform::TimeGetDevCaps(nullptr));
    Hits h;
    EXPECT_EQ(Platform::TimeSetEvent(0, 0, Proc, &h, Platform::kTimePeriodic), 0u);
    EXPECT_EQ(Platform::TimeSetEvent(1000001, 0, Proc, &h, Platform::kTimePeriodic), 0u);
    EXPECT_EQ(Platform::TimeSetEvent(5, 0, nullptr, &h, Platform::kTimePeriodic), 0u);
    EXPECT_FALSE(Platform::TimeKillEvent(0));
    EXPECT_FALSE(Platform::TimeKillEvent(0xDEADBEEF));
}

TEST(PlatformTimer, PeriodicUntilKilledAndOneShotOnce)
{
    Hits periodic;
    const uint32 id = Platform::TimeSetEvent(2, 1, Proc, &periodic, Platform::kTimePeriodic);
    ASSERT_NE(id, 0u);
    ASSERT_TRUE(WaitUntil([&] { return periodic.count >= 3; }));
    EXPECT_EQ(periodic.lastId.load(), id);
    EXPECT_TRUE(Platform::TimeKillEvent(id));
    EXPECT_FALSE(Platform::TimeKillEvent(id));
    Platform::TimeWaitForKilledCallbacks(&periodic);
    const int after = periodic.count;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(periodic.count.load(), after);

    Hits once;
    ASSERT_NE(Platform::TimeSetEvent(2, 1, Proc, &once, Platform::kTimeOneShot), 0u);
    ASSERT_TRUE(WaitUntil([&] { return once.count == 1; }));
    Platform::TimeWaitForKilledCallbacks(&once);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(once.count.load(), 1);
}

TEST(PlatformTimer, WaitForKilledCallbacksWaitsForARunningCallback)
{
    Hits h;
    h.slow = true;
    const uint32 id = Platform::TimeSetEvent(1, 1, Proc, &h, Platform::kTimePeriodic);
    ASSERT_NE(id, 0u);
    ASSERT_TRUE(WaitUntil([&] { return h.inside.load(); }));
    const int before = h.count;
    EXPECT_TRUE(Platform::TimeKillEvent(id));  // returns while the callback runs
    Platform::TimeWaitForKilledCallbacks(&h);
    EXPECT_FALSE(h.inside.load());
    EXPECT_EQ(h.count.load(), before + 1);
}
