#include "Platform/PlatformEvent.h"
#include "Platform/PlatformError.h"
#include "Platform/PlatformThread.h"
#include "Platform/PlatformTime.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <fstream>
#include <thread>
#include <vector>

using namespace Platform;

TEST(PlatformEvent, ManualAndAutoReset)
{
    EventHandle manual = CreateEvent(true, false);
    EventHandle autoReset = CreateEvent(false, true);
    ASSERT_TRUE(manual && autoReset);

    EXPECT_EQ(WaitForSingleObject(manual, 0), kWaitTimeout);
    EXPECT_TRUE(SetEvent(manual));
    EXPECT_EQ(WaitForSingleObject(manual, 0), kWaitObject0);
    EXPECT_EQ(WaitForSingleObject(manual, 0), kWaitObject0);  // stays set
    EXPECT_TRUE(ResetEvent(manual));
    EXPECT_EQ(WaitForSingleObject(manual, 0), kWaitTimeout);

    EXPECT_EQ(WaitForSingleObject(autoReset, 0), kWaitObject0);
    EXPECT_EQ(WaitForSingleObject(autoReset, 0), kWaitTimeout);  // consumed

    CloseEvent(manual);
    CloseEvent(autoReset);
}

TEST(PlatformEvent, NullHandleFailsWithInvalidHandle)
{
    SetLastError(0);
    EXPECT_FALSE(SetEvent(nullptr));
    EXPECT_EQ(GetLastError(), kErrorInvalidHandle);
    EXPECT_EQ(WaitForSingleObject(nullptr, 0), kWaitFailed);
}

TEST(PlatformEvent, TimeoutWaitsAboutTheGivenTime)
{
    EventHandle e = CreateEvent(false, false);
    const int64 t0 = MonotonicNs();
    EXPECT_EQ(WaitForSingleObject(e, 50), kWaitTimeout);
    const double ms = double(MonotonicNs() - t0) / 1e6;
    EXPECT_GE(ms, 49.0);
    EXPECT_LT(ms, 2000.0);
    CloseEvent(e);
}

TEST(PlatformEvent, WaitAnyReturnsLowestSignalledIndexAndWakesFromOtherThread)
{
    EventHandle ev[3] = {CreateEvent(false, false), CreateEvent(false, false), CreateEvent(true, false)};
    SetEvent(ev[2]);
    SetEvent(ev[1]);
    EXPECT_EQ(WaitForMultipleObjects(3, ev, false, 0), kWaitObject0 + 1);
    EXPECT_EQ(WaitForMultipleObjects(3, ev, false, 0), kWaitObject0 + 2);
    ResetEvent(ev[2]);

    std::thread t([&] {
        SleepMs(20);
        SetEvent(ev[0]);
    });
    EXPECT_EQ(WaitForMultipleObjects(3, ev, false, kInfinite), kWaitObject0);
    t.join();

    SetEvent(ev[0]);
    SetEvent(ev[1]);
    EXPECT_EQ(WaitForMultipleObjects(3, ev, true, 10), kWaitTimeout);
    SetEvent(ev[2]);
    EXPECT_EQ(WaitForMultipleObjects(3, ev, true, 10), kWaitObject0);
    EXPECT_FALSE(IsEventSet(ev[0]));
    EXPECT_TRUE(IsEventSet(ev[2]));
    for (EventHandle e : ev) {
        CloseEvent(e);
    }
}

TEST(PlatformEvent, AutoResetWakesExactlyOneWaiterPerSet)
{
    EventHandle e = CreateEvent(false, false);
    std::atomic<int> woken{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i) {
        threads.emplace_back([&] {
            if (WaitForSingleObject(e, 500) == kWaitObject0) {
                ++woken;
            }
        });
    }
    SleepMs(30);
    SetEvent(e);
    SetEvent(e);
    for (auto& t : threads) {
        t.join();
    }
    EXPECT_GE(woken.load(), 1);
    EXPECT_LE(woken.load(), 2);
    CloseEvent(e);
}

TEST(PlatformError, ErrnoMapsToWindowsCodes)
{
    struct {
        int err;
        uint32 win32;
        uint32 wsa;
    } cases[] = {
        {ENOENT, 2, 10107},      {EACCES, 5, 10013},    {ECONNREFUSED, 31, 10061},
        {EADDRINUSE, 31, 10048}, {ENOTCONN, 31, 10057},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Win32ErrorFromErrno(c.err), c.win32) << c.err;
        EXPECT_EQ(WsaErrorFromErrno(c.err), c.wsa) << c.err;
    }
    EXPECT_FALSE(SystemErrorText(10061).empty());
    EXPECT_EQ(SystemErrorText(999999), "");
}

TEST(PlatformThread, NameIsVisibleAndCutTo15Bytes)
{
    std::string comm;
    std::thread t([&] {
        SetCurrentThreadName("NVLa-very-long-device-name");
        std::ifstream f("/proc/self/task/" + std::to_string(CurrentThreadId()) + "/comm");
        std::getline(f, comm);
    });
    t.join();
    EXPECT_EQ(comm, "NVLa-very-long-");
}

TEST(PlatformTime, ClocksAdvance)
{
    const double wall = SystemTimeMs();
    EXPECT_GT(wall, 1.6e12);  // after 2020
    const int64 a = QueryPerformanceCounter();
    SleepMs(5);
    const int64 b = QueryPerformanceCounter();
    EXPECT_GE(b - a, 5 * QueryPerformanceFrequency() / 1000);
}

TEST(PlatformEvent, CloseDuringWaitKeepsTheEventUntilTheWaitEnds)
{
    EventHandle e = CreateEvent(false, false);
    std::atomic<uint32> waiter{0};
    std::atomic<bool> done{false};
    uint32 result = 0;
    std::thread t([&] {
        waiter = CurrentThreadId();
        result = WaitForSingleObject(e, 100);
        done = true;
    });
    // Closed once the waiter sleeps in its wait, however late it got there.
    auto asleep = [&] {
        std::ifstream f("/proc/self/task/" + std::to_string(waiter.load()) + "/stat");
        std::string stat;
        std::getline(f, stat);
        const size_t end = stat.rfind(')');
        return end != std::string::npos && end + 2 < stat.size() && stat[end + 2] == 'S';
    };
    for (int i = 0; i < 20000 && !done && (waiter.load() == 0 || !asleep()); ++i) {
        SleepMs(1);
    }
    EXPECT_TRUE(CloseEvent(e));
    t.join();
    EXPECT_EQ(result, kWaitTimeout);
}

TEST(PlatformEvent, AllOfWaitTakesNothingUntilEveryEventIsSet)
{
    EventHandle events[2] = {CreateEvent(false, false), CreateEvent(true, false)};
    SetEvent(events[0]);
    EXPECT_EQ(WaitForMultipleObjects(2, events, true, 0), kWaitTimeout);
    // The first stays set: an all-of wait that failed took nothing.
    EXPECT_TRUE(IsEventSet(events[0]));
    std::thread setter([&] { SetEvent(events[1]); });
    EXPECT_EQ(WaitForMultipleObjects(2, events, true, 10000), kWaitObject0);
    setter.join();
    EXPECT_FALSE(IsEventSet(events[0]));  // auto reset, taken by the wait
    EXPECT_TRUE(IsEventSet(events[1]));   // manual reset stays
    CloseEvent(events[0]);
    CloseEvent(events[1]);
}

// Two threads hand a token back and forth through two auto-reset events;
// each round waits on its own event together with a third that is never
// set. A wake-up lost between a set and a wait leaves one side waiting out
// its (long) time-out.
TEST(PlatformEvent, PingPongLosesNoWakeUp)
{
    EventHandle ping = CreateEvent(false, false);
    EventHandle pong = CreateEvent(false, false);
    EventHandle never = CreateEvent(true, false);
    constexpr int kRounds = 20000;
    std::atomic<int> missed{0};
    std::thread other([&] {
        EventHandle mine[2] = {never, ping};
        for (int i = 0; i < kRounds; ++i) {
            if (WaitForMultipleObjects(2, mine, false, 10000) != kWaitObject0 + 1) {
                ++missed;
            }
            SetEvent(pong);
        }
    });
    for (int i = 0; i < kRounds; ++i) {
        SetEvent(ping);
        if (WaitForSingleObject(pong, 10000) != kWaitObject0) {
            ++missed;
        }
    }
    other.join();
    EXPECT_EQ(missed.load(), 0);
    CloseEvent(ping);
    CloseEvent(pong);
    CloseEvent(never);
}

// Both events of a waiter set back to back each round: the second set finds
// the waiter already woken. Every round's two signals must still be taken
// well within the time-out, in either order.
TEST(PlatformEvent, BackToBackSetsOfOneWaiterLoseNoWakeUp)
{
    EventHandle events[2] = {CreateEvent(false, false), CreateEvent(false, false)};
    EventHandle done = CreateEvent(false, false);
    constexpr int kRounds = 5000;
    std::atomic<int> missed{0};
    std::thread waiter([&] {
        for (int i = 0; i < kRounds; ++i) {
            bool taken[2] = {false, false};
            while (!(taken[0] && taken[1])) {
                const uint32 r = WaitForMultipleObjects(2, events, false, 10000);
                if (r != kWaitObject0 && r != kWaitObject0 + 1) {
                    ++missed;
                    break;
                }
                taken[r - kWaitObject0] = true;
            }
            SetEvent(done);
        }
    });
    for (int i = 0; i < kRounds; ++i) {
        SetEvent(events[i % 2]);
        SetEvent(events[1 - i % 2]);
        if (WaitForSingleObject(done, 10000) != kWaitObject0) {
            ++missed;
        }
    }
    waiter.join();
    EXPECT_EQ(missed.load(), 0);
    CloseEvent(events[0]);
    CloseEvent(events[1]);
    CloseEvent(done);
}

// A producer that publishes a count and sets the event after each step,
// mostly while it is still set: the consumer, which takes the signal and then
// looks at the count, must never be left waiting for a last step it missed.
TEST(PlatformEvent, SetsOfASetEventLoseNoPublishedStep)
{
    EventHandle event = CreateEvent(false, false);
    constexpr int kRounds = 200;
    constexpr int kSteps = 2000;
    int missed = 0;
    for (int round = 0; round < kRounds && missed == 0; ++round) {
        std::atomic<int> count{0};
        std::thread producer([&] {
            for (int i = 1; i <= kSteps; ++i) {
                count.store(i, std::memory_order_release);
                SetEvent(event);
            }
        });
        while (count.load(std::memory_order_acquire) < kSteps) {
            if (WaitForSingleObject(event, 10000) != kWaitObject0) {
                ++missed;
                break;
            }
        }
        producer.join();
        ResetEvent(event);
    }
    EXPECT_EQ(missed, 0);
    CloseEvent(event);
}
