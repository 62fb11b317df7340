/*
 * Checks the event wrapper and the scoped section lock by what a caller can see: return values,
 * the stored system error, and which handle an object holds. Nearly all waits use a zero time-out,
 * so they poll the state and a wrong state shows up as a wrong result instead of a hang. Second
 * threads appear only where one thread cannot show the behaviour: waking a blocked waiter, and
 * probing a section that its owner could simply enter again.
 */
#include "Base/XJEvent.h"
#include "Base/XJAutoLock.h"

#include "Platform/PlatformError.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>
#include <utility>

using Platform::kWaitFailed;
using Platform::kWaitObject0;
using Platform::kWaitTimeout;

TEST(XJEvent, CallsWithoutHandleFailAndKeepTheSystemError)
{
    XJEvent event;
    EXPECT_FALSE(event.IsCreated());
    EXPECT_EQ(event.GetLastError(), 0);

    EXPECT_FALSE(event.Set());
    EXPECT_EQ(event.GetLastError(), int32(Platform::kErrorInvalidHandle));

    // Clearing the error first means that the expectation below can only be met if this very call
    // stored the error again.
    event.SetLastError(0);
    EXPECT_FALSE(event.Reset());
    EXPECT_EQ(event.GetLastError(), int32(Platform::kErrorInvalidHandle));

    event.SetLastError(0);
    EXPECT_EQ(event.Wait(0), kWaitFailed);
    EXPECT_EQ(event.GetLastError(), int32(Platform::kErrorInvalidHandle));

    EXPECT_TRUE(event.Close());  // nothing to close is no failure
    EXPECT_FALSE(event.IsSignalled());
}

TEST(XJEvent, AutoAndManualReset)
{
    XJEvent autoEvent;
    ASSERT_TRUE(autoEvent.Create());  // auto-reset, not signalled
    EXPECT_EQ(autoEvent.Wait(0), kWaitTimeout);
    EXPECT_TRUE(autoEvent.Set());
    // The query must not consume the signal: the wait that follows it still has to succeed on this
    // auto-reset event.
    EXPECT_TRUE(autoEvent.IsSignalled());
    EXPECT_EQ(autoEvent.Wait(0), kWaitObject0);
    EXPECT_EQ(autoEvent.Wait(0), kWaitTimeout);  // the wait consumed it

    XJEvent manual;
    ASSERT_TRUE(manual.Create(true, true));
    EXPECT_EQ(manual.Wait(0), kWaitObject0);
    EXPECT_EQ(manual.Wait(0), kWaitObject0);
    EXPECT_TRUE(manual.Reset());
    EXPECT_EQ(manual.Wait(0), kWaitTimeout);
    // A time-out is a normal outcome and leaves the stored error at 0.
    EXPECT_EQ(manual.GetLastError(), 0);

    EXPECT_TRUE(manual.Close());
    EXPECT_FALSE(manual.IsCreated());
    EXPECT_EQ(manual.Wait(0), kWaitFailed);
}

TEST(XJEvent, CreateAgainStartsAFreshEvent)
{
    XJEvent event;
    ASSERT_TRUE(event.Create(true, true));
    ASSERT_TRUE(event.Create());  // closes the old handle first
    EXPECT_TRUE(event.IsCreated());
    EXPECT_EQ(event.Wait(0), kWaitTimeout);
}

TEST(XJEvent, SetFromAnotherThreadWakesTheWaiter)
{
    XJEvent event;
    ASSERT_TRUE(event.Create());
    std::atomic<bool> waiting{false};
    auto waiter = std::async(std::launch::async, [&] {
        // The flag goes up before the wait begins, so Set may run first. The auto-reset event then
        // stays signalled until the wait takes it, and both orders give the same result.
        waiting = true;
        return event.Wait(10000);
    });
    while (!waiting) {
        std::this_thread::yield();
    }
    EXPECT_TRUE(event.Set());
    EXPECT_EQ(waiter.get(), kWaitObject0);
}

TEST(XJEvent, MoveHandsTheHandleOver)
{
    XJEvent a;
    ASSERT_TRUE(a.Create(true, true));
    a.SetLastError(5);
    const Platform::EventHandle handle = a.GetHandle();

    XJEvent b(std::move(a));
    EXPECT_FALSE(a.IsCreated());
    EXPECT_EQ(b.GetHandle(), handle);
    EXPECT_EQ(b.GetLastError(), 5);

    XJEvent c;
    ASSERT_TRUE(c.Create());
    // The target already owns an unsignalled event. The successful wait below shows that it now
    // uses the signalled one that came from a through b.
    c = std::move(b);
    EXPECT_EQ(c.GetHandle(), handle);
    EXPECT_EQ(c.Wait(0), kWaitObject0);
}

TEST(XJAutoLock, HoldsTheSectionForItsScope)
{
    XJCriticalSection section;
    // The probe needs its own thread, because TryEnter would succeed in the thread that holds the
    // section. It leaves the section in the thread that entered it.
    auto tryFromOtherThread = [&] {
        return std::async(std::launch::async,
                          [&] {
                              const bool got = section.TryEnter();
                              if (got) {
                                  section.Leave();
                              }
                              return got;
                          })
            .get();
    };

    {
        XJAutoLock lock(&section);
        EXPECT_FALSE(tryFromOtherThread());
        {
            XJAutoLock again(section);  // re-entrant in the same thread
        }
        // The inner lock gave back one of two entries, so the section is still held.
        EXPECT_FALSE(tryFromOtherThread());
    }
    EXPECT_TRUE(tryFromOtherThread());
}

TEST(XJAutoLock, NullSectionLocksNothing)
{
    XJAutoLock lock(nullptr);
    SUCCEED();
}
