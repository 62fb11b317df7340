#include "Platform/PlatformTimer.h"

#include "Platform/PlatformError.h"
#include "Platform/PlatformThread.h"
#include "Platform/PlatformTime.h"

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

namespace Platform {

namespace {

constexpr uint32 kPeriodMin = 1;
constexpr uint32 kPeriodMax = 1000000;

struct TimerState {
    uint32 id = 0;
    int64 periodNs = 0;
    bool periodic = false;
    MultimediaTimerProc proc = nullptr;
    void* user = nullptr;
    // Guarded by the registry lock.
    bool killed = false;
    bool inCallback = false;
    std::thread::id thread;
};

struct Registry {
    std::mutex lock;
    std::condition_variable callbackEnded;
    std::map<uint32, std::shared_ptr<TimerState>> timers;
    uint32 lastId = 0;
};

// Timer threads outlive main's statics when detached at exit, so the
// registry is never destroyed.
Registry& TheRegistry()
{
    static Registry* registry = new Registry;
    return *registry;
}

void TimerThread(std::shared_ptr<TimerState> timer)
{
    Registry& reg = TheRegistry();
    SetCurrentThreadPriority(ThreadPriority::TimeCritical);
    int64 due = MonotonicNs() + timer->periodNs;
    for (;;) {
        SleepUntilMonotonicNs(due);
        {
            std::lock_guard<std::mutex> guard(reg.lock);
            if (timer->killed) {
                reg.timers.erase(timer->id);
                return;
            }
            timer->inCallback = true;
        }
        timer->proc(timer->id, timer->user);
        {
            std::lock_guard<std::mutex> guard(reg.lock);
            timer->inCallback = false;
            if (!timer->periodic) {
                timer->killed = true;
                reg.timers.erase(timer->id);
            }
        }
        reg.callbackEnded.notify_all();
        if (!timer->periodic) {
            return;
        }
        // Fixed schedule; ticks missed by a late callback are dropped rather
        // than fired back to back.
        due += timer->periodNs;
        const int64 now = MonotonicNs();
        if (due <= now) {
            due += ((now - due) / timer->periodNs + 1) * timer->periodNs;
        }
    }
}

}  // namespace

bool TimeGetDevCaps(TimerCaps* caps)
{
    if (!caps) {
        SetLastError(kErrorInvalidParameter);
        return false;
    }
    caps->periodMin = kPeriodMin;
    caps->periodMax = kPeriodMax;
    return true;
}

uint32 TimeSetEvent(uint32 delayMs, uint32 /*resolutionMs*/, MultimediaTimerProc proc, void* user, uint32 flags)
{
    if (!proc || delayMs < kPeriodMin || delayMs > kPeriodMax) {
        SetLastError(kErrorInvalidParameter);
        return 0;
    }
    auto timer = std::make_shared<TimerState>();
    timer->periodNs = int64(delayMs) * 1000000LL;
    timer->periodic = (flags & kTimePeriodic) != 0;
    timer->proc = proc;
    timer->user = user;

    Registry& reg = TheRegistry();
    std::lock_guard<std::mutex> guard(reg.lock);
    do {
        ++reg.lastId;
    } while (reg.lastId == 0 || reg.timers.count(reg.lastId) != 0);
    timer->id = reg.lastId;
    try {
        std::thread thread(TimerThread, timer);
        timer->thread = thread.get_id();
        thread.detach();
    } catch (const std::system_error& e) {
        SetLastErrorFromErrno(e.code().value());
        return 0;
    }
    reg.timers.emplace(timer->id, timer);
    return timer->id;
}

bool TimeKillEvent(uint32 timerId)
{
    Registry& reg = TheRegistry();
    std::lock_guard<std::mutex> guard(reg.lock);
    auto it = reg.timers.find(timerId);
    if (it == reg.timers.end() || it->second->killed) {
        SetLastError(kErrorInvalidParameter);
        return false;
    }
    // The thread removes its entry when it wakes next.
    it->second->killed = true;
    return true;
}

void TimeWaitForKilledCallbacks(void* user)
{
    Registry& reg = TheRegistry();
    const std::thread::id self = std::this_thread::get_id();
    std::unique_lock<std::mutex> guard(reg.lock);
    reg.callbackEnded.wait(guard, [&] {
        for (const auto& entry : reg.timers) {
            const TimerState& t = *entry.second;
            if (t.user == user && (t.killed || !t.periodic) && t.inCallback && t.thread != self) {
                return false;
            }
        }
        return true;
    });
}

}  // namespace Platform
