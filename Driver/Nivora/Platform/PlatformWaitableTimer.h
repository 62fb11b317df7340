// One-shot timers to sleep on until a due time, and a short priority boost
// for reading two clocks back to back.
#pragma once

#include "Platform/XJTypes.h"

namespace Platform {

// A timer belongs to the one thread that sets and waits on it; the due time
// lies on CLOCK_MONOTONIC, so changes of the wall clock do not move it.
struct WaitableTimer;
typedef WaitableTimer* WaitableTimerHandle;

// Null on allocation failure (last error set).
WaitableTimerHandle CreateWaitableTimer();
// Arms the timer to fire dueIn100ns (100-ns units, as the Windows relative
// due times count) from now; 0 fires at once.
bool SetWaitableTimerRelative(WaitableTimerHandle timer, uint64 dueIn100ns);
// kWaitObject0 when the due time was reached (the timer is then disarmed),
// kWaitTimeout, or kWaitFailed for a null or unarmed timer (nothing could
// ever signal it).
uint32 WaitForWaitableTimer(WaitableTimerHandle timer, uint32 timeoutMs);
bool CloseWaitableTimer(WaitableTimerHandle timer);

// Raises the calling thread to the highest real-time priority for the scope
// when permitted, and gives it back its previous scheduling afterwards.
class ScopedTimeCriticalPriority {
public:
    ScopedTimeCriticalPriority();
    ~ScopedTimeCriticalPriority();
    ScopedTimeCriticalPriority(const ScopedTimeCriticalPriority&) = delete;
    ScopedTimeCriticalPriority& operator=(const ScopedTimeCriticalPriority&) = delete;

    bool Raised() const { return m_raised; }

private:
    bool m_raised = false;
    int m_oldPolicy = 0;
    int m_oldPriority = 0;
};

}  // namespace Platform
