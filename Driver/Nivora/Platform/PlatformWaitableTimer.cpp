#include "Platform/PlatformWaitableTimer.h"

#include "Platform/PlatformError.h"
#include "Platform/PlatformEvent.h"
#include "Platform/PlatformTime.h"

#include <pthread.h>
#include <sched.h>

#include <limits>
#include <new>

namespace Platform {

struct WaitableTimer {
    int64 dueNs = 0;
    bool armed = false;
};

WaitableTimerHandle CreateWaitableTimer()
{
    WaitableTimer* timer = new (std::nothrow) WaitableTimer;
    if (!timer) {
        SetLastError(kErrorNotEnoughMemory);
    }
    return timer;
}

bool SetWaitableTimerRelative(WaitableTimerHandle timer, uint64 dueIn100ns)
{
    if (!timer) {
        SetLastError(kErrorInvalidHandle);
        return false;
    }
    const int64 now = MonotonicNs();
    const uint64 maxDelta = uint64(std::numeric_limits<int64>::max() - now) / 100u;
    timer->dueNs = dueIn100ns >= maxDelta ? std::numeric_limits<int64>::max() : now + int64(dueIn100ns * 100u);
    timer->armed = true;
    return true;
}

uint32 WaitForWaitableTimer(WaitableTimerHandle timer, uint32 timeoutMs)
{
    if (!timer) {
        SetLastError(kErrorInvalidHandle);
        return kWaitFailed;
    }
    if (!timer->armed) {
        SetLastError(kErrorInvalidParameter);
        return kWaitFailed;
    }
    if (timeoutMs != kInfinite) {
        const int64 limit = MonotonicNs() + int64(timeoutMs) * 1000000LL;
        if (limit < timer->dueNs) {
            SleepUntilMonotonicNs(limit);
            return kWaitTimeout;
        }
    }
    SleepUntilMonotonicNs(timer->dueNs);
    timer->armed = false;
    return kWaitObject0;
}

bool CloseWaitableTimer(WaitableTimerHandle timer)
{
    if (!timer) {
        SetLastError(kErrorInvalidHandle);
        return false;
    }
    delete timer;
    return true;
}

ScopedTimeCriticalPriority::ScopedTimeCriticalPriority()
{
    sched_param old{};
    if (pthread_getschedparam(pthread_self(), &m_oldPolicy, &old) != 0) {
        return;
    }
    m_oldPriority = old.sched_priority;
    sched_param raised{};
    raised.sched_priority = sched_get_priority_max(SCHED_FIFO);
    // Refused without CAP_SYS_NICE; the thread then simply stays as it was.
    m_raised = pthread_setschedparam(pthread_self(), SCHED_FIFO, &raised) == 0;
}

ScopedTimeCriticalPriority::~ScopedTimeCriticalPriority()
{
    if (m_raised) {
        sched_param old{};
        old.sched_priority = m_oldPriority;
        pthread_setschedparam(pthread_self(), m_oldPolicy, &old);
    }
}

}  // namespace Platform
