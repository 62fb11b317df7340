#include "Base/NVLTimer.h"

#include "Base/XJAutoLock.h"
#include "Base/XJThread.h"

#include "Platform/PlatformTimer.h"

#include <algorithm>

NVLTimer::NVLTimer(int periodMs, int resolutionMs) : m_PeriodMs(periodMs), m_ResolutionMs(resolutionMs) {}

NVLTimer::~NVLTimer()
{
    {
        XJAutoLock lock(m_Lock);
        KillLocked();
        m_Callbacks.clear();
    }
    // A tick of an earlier (killed) timer may still wait for the lock.
    Platform::TimeWaitForKilledCallbacks(this);
}

NVLTimer& NVLTimer::Instance()
{
    static NVLTimer timer(kPeriodMs, kResolutionMs);
    return timer;
}

int NVLTimer::AddCallback(NVLTimerCallback callback, void* user)
{
    XJAutoLock lock(m_Lock);
    m_Callbacks.push_back(Entry{callback, user, m_NextSequence++});
    return StartLocked();
}

int NVLTimer::RemoveCallback(NVLTimerCallback callback, void* user)
{
    XJAutoLock lock(m_Lock);
    auto it = std::find_if(m_Callbacks.begin(), m_Callbacks.end(),
                           [&](const Entry& e) { return e.callback == callback && e.user == user; });
    if (it == m_Callbacks.end()) {
        return kErrorNotRegistered;
    }
    m_Callbacks.erase(it);
    if (m_Callbacks.empty()) {
        KillLocked();
    }
    return kOk;
}

int NVLTimer::Start()
{
    XJAutoLock lock(m_Lock);
    return StartLocked();
}

int NVLTimer::Stop()
{
    XJAutoLock lock(m_Lock);
    KillLocked();
    return kOk;
}

bool NVLTimer::IsRunning()
{
    XJAutoLock lock(m_Lock);
    return m_TimerId != 0;
}

int NVLTimer::CallbackCount()
{
    XJAutoLock lock(m_Lock);
    return int(m_Callbacks.size());
}

int NVLTimer::StartLocked()
{
    if (m_TimerId != 0) {
        return kOk;
    }
    Platform::TimerCaps caps;
    if (!Platform::TimeGetDevCaps(&caps)) {
        return kErrorDevCaps;
    }
    const uint32 period = uint32(m_PeriodMs);
    if (period < caps.periodMin || period > caps.periodMax) {
        return kErrorPeriodRange;
    }
    const uint32 id = Platform::TimeSetEvent(period, uint32(m_ResolutionMs), TimerProc, this, Platform::kTimePeriodic);
    if (id == 0) {
        return kErrorSetEvent;
    }
    m_NameThread = true;
    m_TimerId = id;
    return kOk;
}

void NVLTimer::KillLocked()
{
    if (m_TimerId != 0) {
        // Never waits, so it is safe with the lock held and from a callback.
        Platform::TimeKillEvent(m_TimerId);
        m_TimerId = 0;
    }
}

void NVLTimer::TimerProc(uint32 timerId, void* user)
{
    NVLTimer* self = static_cast<NVLTimer*>(user);
    if (!self) {
        return;
    }
    XJAutoLock lock(self->m_Lock);
    // A tick of a timer killed while this tick waited for the lock.
    if (timerId != self->m_TimerId) {
        return;
    }
    if (self->m_NameThread) {
        XJThread::NameThreadForDebugger(kThreadName, XJThread::kCallingThread);
        self->m_NameThread = false;
    }
    // Callbacks may add or remove entries: each step looks up the next entry
    // anew, so a removed entry is never called and the vector may reallocate.
    const uint64 limit = self->m_NextSequence;
    uint64 last = 0;
    for (;;) {
        auto& list = self->m_Callbacks;
        auto next = std::upper_bound(list.begin(), list.end(), last,
                                     [](uint64 seq, const Entry& e) { return seq < e.sequence; });
        if (next == list.end() || next->sequence >= limit) {
            break;
        }
        last = next->sequence;
        const NVLTimerCallback callback = next->callback;
        void* const entryUser = next->user;
        if (callback) {
            callback(entryUser);
        }
        // Stopped (or stopped and started again) by a callback: this tick ends.
        if (self->m_TimerId != timerId) {
            break;
        }
    }
}
