#include "Platform/PlatformEvent.h"
#include "Platform/PlatformEventDescriptor.h"

#include "Platform/PlatformError.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <new>
#include <vector>

#include <cerrno>
#include <cstdint>
#include <sys/eventfd.h>
#include <unistd.h>

namespace Platform {

namespace {

// One waiter may watch several events; each event keeps the waiters that
// currently watch it and wakes them when it becomes signalled. The waiter
// sleeps on the events lock itself: a lock of its own, taken inside that
// one, added nothing but a second lock order.
struct Waiter {
    std::condition_variable cv;
    bool woken = false;
};

// A single process-wide lock keeps multi-object waits atomic (no lost
// wake-ups, all-of waits take every event at once).
std::mutex& EventsLock()
{
    static std::mutex lock;
    return lock;
}

}  // namespace

class Event {
public:
    Event(bool manual, bool initial) : manualReset(manual), signalled(initial) {}
    bool manualReset;
    bool signalled;
    // Like a kernel handle, the object lives until its last waiter is done:
    // CloseEvent during a wait frees it when that wait returns.
    int users = 1;
    std::vector<Waiter*> waiters;
    // eventfd mirror for outside callers (-1 none); fdSet: its counter is
    // non-zero. Both guarded by EventsLock.
    int fd = -1;
    bool fdSet = false;
};

namespace {
// Called with EventsLock held.
void ReleaseUser(Event* e)
{
    if (--e->users == 0) {
        if (e->fd >= 0) {
            close(e->fd);
        }
        delete e;
    }
}

// Called with EventsLock held after the signal state may have changed: the
// descriptor is made readable while the event is set, drained when reset.
void SyncDescriptor(Event* e)
{
    if (e->fd < 0 || e->fdSet == e->signalled) {
        return;
    }
    if (e->signalled) {
        const uint64_t one = 1;
        if (write(e->fd, &one, sizeof one) == ssize_t(sizeof one)) {
            e->fdSet = true;
        }
    } else {
        uint64_t count = 0;
        if (read(e->fd, &count, sizeof count) == ssize_t(sizeof count) || errno == EAGAIN) {
            e->fdSet = false;
        }
    }
}
}  // namespace

EventHandle CreateEvent(bool manualReset, bool initialState)
{
    Event* e = new (std::nothrow) Event(manualReset, initialState);
    if (!e) {
        SetLastError(kErrorNotEnoughMemory);
    }
    return e;
}

bool SetEvent(EventHandle event)
{
    if (!event) {
        SetLastError(kErrorInvalidHandle);
        return false;
    }
    // Waiters are woken under the events lock: a waiter unregisters (and may
    // leave its stack frame) only while holding that lock.
    std::lock_guard<std::mutex> g(EventsLock());
    event->signalled = true;
    SyncDescriptor(event);
    for (Waiter* w : event->waiters) {
        w->woken = true;
        w->cv.notify_all();
    }
    return true;
}

bool ResetEvent(EventHandle event)
{
    if (!event) {
        SetLastError(kErrorInvalidHandle);
        return false;
    }
    std::lock_guard<std::mutex> g(EventsLock());
    event->signalled = false;
    SyncDescriptor(event);
    return true;
}

int GetEventDescriptor(EventHandle event)
{
    if (!event) {
        SetLastError(kErrorInvalidHandle);
        return -1;
    }
    std::lock_guard<std::mutex> g(EventsLock());
    if (event->fd < 0) {
        event->fd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
        if (event->fd < 0) {
            SetLastErrorFromErrno(errno);
            return -1;
        }
        event->fdSet = false;
        SyncDescriptor(event);
    }
    return event->fd;
}

bool CloseEvent(EventHandle event)
{
    if (!event) {
        SetLastError(kErrorInvalidHandle);
        return false;
    }
    std::lock_guard<std::mutex> g(EventsLock());
    ReleaseUser(event);
    return true;
}

bool IsEventSet(EventHandle event)
{
    if (!event) {
        return false;
    }
    std::lock_guard<std::mutex> g(EventsLock());
    return event->signalled;
}

uint32 WaitForSingleObject(EventHandle event, uint32 timeoutMs)
{
    return WaitForMultipleObjects(1, &event, false, timeoutMs);
}

uint32 WaitForMultipleObjects(uint32 count, const EventHandle* events, bool waitAll, uint32 timeoutMs)
{
    if (count == 0 || count > kMaximumWaitObjects || !events) {
        SetLastError(kErrorInvalidParameter);
        return kWaitFailed;
    }
    for (uint32 i = 0; i < count; ++i) {
        if (!events[i]) {
            SetLastError(kErrorInvalidHandle);
            return kWaitFailed;
        }
    }

    using Clock = std::chrono::steady_clock;
    const bool infinite = timeoutMs == kInfinite;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(infinite ? 0 : timeoutMs);

    Waiter waiter;
    bool registered = false;
    std::unique_lock<std::mutex> lock(EventsLock());
    for (uint32 i = 0; i < count; ++i) {
        ++events[i]->users;
    }
    // Called with EventsLock held, on every return path after the users were taken.
    auto unregister = [&]() {
        for (uint32 i = 0; i < count; ++i) {
            if (registered) {
                auto& list = events[i]->waiters;
                list.erase(std::remove(list.begin(), list.end(), &waiter), list.end());
            }
            ReleaseUser(events[i]);
        }
        registered = false;
    };

    for (;;) {
        if (waitAll) {
            bool all = true;
            for (uint32 i = 0; i < count; ++i) {
                all = all && events[i]->signalled;
            }
            if (all) {
                for (uint32 i = 0; i < count; ++i) {
                    if (!events[i]->manualReset) {
                        events[i]->signalled = false;
                        SyncDescriptor(events[i]);
                    }
                }
                unregister();
                return kWaitObject0;
            }
        } else {
            for (uint32 i = 0; i < count; ++i) {
                if (events[i]->signalled) {
                    if (!events[i]->manualReset) {
                        events[i]->signalled = false;
                        SyncDescriptor(events[i]);
                    }
                    unregister();
                    return kWaitObject0 + i;
                }
            }
        }
        if (!infinite && Clock::now() >= deadline) {
            unregister();
            return kWaitTimeout;
        }
        if (!registered) {
            for (uint32 i = 0; i < count; ++i) {
                events[i]->waiters.push_back(&waiter);
            }
            registered = true;
        }
        waiter.woken = false;
        if (infinite) {
            waiter.cv.wait(lock, [&] { return waiter.woken; });
        } else {
            waiter.cv.wait_until(lock, deadline, [&] { return waiter.woken; });
        }
    }
}

}  // namespace Platform
