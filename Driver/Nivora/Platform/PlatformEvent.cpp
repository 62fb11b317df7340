#include "Platform/PlatformEvent.h"
#include "Platform/PlatformEventDescriptor.h"

#include "Platform/PlatformBarrier.h"
#include "Platform/PlatformError.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <new>
#include <vector>

#include <cerrno>
#include <cstdint>
#include <sys/eventfd.h>
#include <unistd.h>

namespace Platform {

namespace {

// How long a single wait looks for the signal before it sleeps.
constexpr int kSpinMicroseconds = 20;

inline void CpuRelax()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#else
    std::atomic_signal_fence(std::memory_order_seq_cst);
#endif
}

// One waiter may watch several events; each event keeps the waiters that
// currently watch it and wakes them when it becomes signalled. Every event
// has a lock of its own, so that a ring buffer signalling its reader never
// meets the events of other sensors; an all-of wait takes the locks of its
// events together, in address order.
struct Waiter {
    std::mutex m;
    std::condition_variable cv;
    bool woken = false;
};

}  // namespace

class Event {
public:
    Event(bool manual, bool initial) : manualReset(manual), signalled(initial) {}
    std::mutex m;
    const bool manualReset;
    bool signalled;
    // Like a kernel handle, the object lives until its last waiter is done:
    // CloseEvent during a wait frees it when that wait returns.
    std::atomic<int> users{1};
    std::vector<Waiter*> waiters;
    // eventfd mirror for outside callers (-1 none); fdSet: its counter is
    // non-zero. Both guarded by m.
    int fd = -1;
    bool fdSet = false;
    // signalled with its descriptor in step: a set then has nothing to do
    // and skips the lock (a writer signals its ring for every block).
    std::atomic<bool> settled{false};
    // Sets take the lock only while someone may sleep on the event or a
    // descriptor mirrors it (guarded by m). Otherwise a set only stores
    // pending, which the next look under the lock folds into signalled; a
    // waiter that registers passes the heavy barrier before its last look,
    // so that a set either sees it registered or is seen by that look.
    std::atomic<bool> lockedSets{false};
    alignas(64) std::atomic<bool> pending{false};
};

namespace {
// Called without the event's lock.
void ReleaseUser(Event* e)
{
    if (e->users.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        if (e->fd >= 0) {
            close(e->fd);
        }
        delete e;
    }
}

// Called with the event's lock held after the signal state may have changed:
// the descriptor is made readable while the event is set, drained when reset.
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

// With the event's lock held, after every change of the signal state.
void UpdateSettled(Event* e)
{
    e->settled.store(e->signalled && (e->fd < 0 || e->fdSet), std::memory_order_relaxed);
    // Pairs with the fence in SetEvent: either that set sees the event
    // reset and signals again, or what its caller published before the set
    // is seen by whoever reset it here.
    std::atomic_thread_fence(std::memory_order_seq_cst);
}

// With the event's lock held: a set made without the lock becomes the state.
void FoldPending(Event* e)
{
    if (e->pending.load(std::memory_order_relaxed) && e->pending.exchange(false, std::memory_order_acq_rel) &&
        !e->signalled) {
        e->signalled = true;
        SyncDescriptor(e);
        UpdateSettled(e);
    }
}

// With the event's lock held, after its waiters or descriptor changed.
void UpdateLockedSets(Event* e)
{
    e->lockedSets.store(!e->waiters.empty() || e->fd >= 0, std::memory_order_relaxed);
}

// Takes the event when it is set (an auto-reset one is reset); its lock held.
bool TakeSignal(Event* e)
{
    FoldPending(e);
    if (!e->signalled) {
        return false;
    }
    if (!e->manualReset) {
        e->signalled = false;
        SyncDescriptor(e);
        UpdateSettled(e);
    }
    return true;
}

// The events of an all-of wait, each once, in the order their locks are taken.
std::vector<Event*> LockOrder(uint32 count, const EventHandle* events)
{
    std::vector<Event*> order(events, events + count);
    std::sort(order.begin(), order.end(), std::less<Event*>());
    order.erase(std::unique(order.begin(), order.end()), order.end());
    return order;
}

bool TakeAll(const std::vector<Event*>& order)
{
    for (Event* e : order) {
        e->m.lock();
    }
    bool all = true;
    for (Event* e : order) {
        FoldPending(e);
        all = all && e->signalled;
    }
    if (all) {
        for (Event* e : order) {
            TakeSignal(e);
        }
    }
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        (*it)->m.unlock();
    }
    return all;
}

// The index of the first event taken, or -1.
int TakeAny(uint32 count, const EventHandle* events)
{
    for (uint32 i = 0; i < count; ++i) {
        std::lock_guard<std::mutex> g(events[i]->m);
        if (TakeSignal(events[i])) {
            return int(i);
        }
    }
    return -1;
}
}  // namespace

EventHandle CreateEvent(bool manualReset, bool initialState)
{
    Event* e = new (std::nothrow) Event(manualReset, initialState);
    if (!e) {
        SetLastError(kErrorNotEnoughMemory);
    } else {
        UpdateSettled(e);
    }
    return e;
}

bool SetEvent(EventHandle event)
{
    if (!event) {
        SetLastError(kErrorInvalidHandle);
        return false;
    }
    // Nobody to wake and no descriptor to mirror: the set is only stored.
    event->pending.store(true, std::memory_order_release);
    LightBarrier();
    if (!event->lockedSets.load(std::memory_order_relaxed)) {
        return true;
    }
    // Setting a set event changes nothing: a waiter registered meanwhile
    // looks at the state once more before it sleeps.
    std::atomic_thread_fence(std::memory_order_seq_cst);
    if (event->settled.load(std::memory_order_relaxed)) {
        return true;
    }
    // Waiters are woken under the event's lock: a waiter unregisters (and
    // may leave its stack frame) only while holding that lock.
    std::lock_guard<std::mutex> g(event->m);
    // This set is in pending: a waiter that took it meanwhile leaves
    // nothing to do, and it must not be signalled twice.
    FoldPending(event);
    if (!event->signalled) {
        return true;
    }
    SyncDescriptor(event);
    UpdateSettled(event);
    for (Waiter* w : event->waiters) {
        // A waiter already woken has a wake-up on its way and looks at every
        // event once it runs: a second one would only cost a system call.
        bool wake;
        {
            std::lock_guard<std::mutex> wg(w->m);
            wake = !w->woken;
            w->woken = true;
        }
        if (wake) {
            w->cv.notify_all();
        }
    }
    return true;
}

bool ResetEvent(EventHandle event)
{
    if (!event) {
        SetLastError(kErrorInvalidHandle);
        return false;
    }
    std::lock_guard<std::mutex> g(event->m);
    event->pending.exchange(false, std::memory_order_acq_rel);
    event->signalled = false;
    SyncDescriptor(event);
    UpdateSettled(event);
    return true;
}

int GetEventDescriptor(EventHandle event)
{
    if (!event) {
        SetLastError(kErrorInvalidHandle);
        return -1;
    }
    std::lock_guard<std::mutex> g(event->m);
    if (event->fd < 0) {
        event->fd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
        if (event->fd < 0) {
            SetLastErrorFromErrno(errno);
            return -1;
        }
        event->fdSet = false;
        // From here on every set takes the lock and keeps the descriptor
        // in step; one stored just before is folded in.
        UpdateLockedSets(event);
        HeavyBarrier();
        FoldPending(event);
        SyncDescriptor(event);
        UpdateSettled(event);
    }
    return event->fd;
}

bool CloseEvent(EventHandle event)
{
    if (!event) {
        SetLastError(kErrorInvalidHandle);
        return false;
    }
    ReleaseUser(event);
    return true;
}

bool IsEventSet(EventHandle event)
{
    if (!event) {
        return false;
    }
    std::lock_guard<std::mutex> g(event->m);
    return event->signalled || event->pending.load(std::memory_order_acquire);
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

    for (uint32 i = 0; i < count; ++i) {
        events[i]->users.fetch_add(1, std::memory_order_relaxed);
    }
    const std::vector<Event*> order = waitAll ? LockOrder(count, events) : std::vector<Event*>();
    auto attempt = [&]() -> int {
        if (waitAll) {
            return TakeAll(order) ? 0 : -1;
        }
        return TakeAny(count, events);
    };

    Waiter waiter;
    bool registered = false;
    int taken = attempt();
    if (taken < 0 && count == 1 && timeoutMs != 0) {
        // A producer that signals again within microseconds (a ring's writer
        // block after block) is met awake: going to sleep and being woken
        // would cost both sides a system call.
        const Clock::time_point spinEnd = Clock::now() + std::chrono::microseconds(kSpinMicroseconds);
        while (taken < 0 && Clock::now() < spinEnd) {
            for (int i = 0; i < 64; ++i) {
                if (events[0]->settled.load(std::memory_order_relaxed) ||
                    events[0]->pending.load(std::memory_order_relaxed)) {
                    taken = attempt();
                    break;
                }
                CpuRelax();
            }
        }
    }
    while (taken < 0) {
        if (!infinite && Clock::now() >= deadline) {
            break;
        }
        if (!registered) {
            // Registered before the next look: a signal after it wakes the
            // waiter, one before it is seen by it.
            for (uint32 i = 0; i < count; ++i) {
                std::lock_guard<std::mutex> g(events[i]->m);
                events[i]->waiters.push_back(&waiter);
                UpdateLockedSets(events[i]);
            }
            // Sets from now on take the lock and wake; one that did not see
            // the registration stored pending before this returns.
            HeavyBarrier();
            registered = true;
        } else {
            std::unique_lock<std::mutex> lock(waiter.m);
            if (infinite) {
                waiter.cv.wait(lock, [&] { return waiter.woken; });
            } else {
                waiter.cv.wait_until(lock, deadline, [&] { return waiter.woken; });
            }
            waiter.woken = false;
        }
        taken = attempt();
    }
    for (uint32 i = 0; i < count; ++i) {
        if (registered) {
            std::lock_guard<std::mutex> g(events[i]->m);
            auto& list = events[i]->waiters;
            list.erase(std::remove(list.begin(), list.end(), &waiter), list.end());
            UpdateLockedSets(events[i]);
        }
    }
    for (uint32 i = 0; i < count; ++i) {
        ReleaseUser(events[i]);
    }
    return taken < 0 ? kWaitTimeout : kWaitObject0 + uint32(taken);
}

}  // namespace Platform
