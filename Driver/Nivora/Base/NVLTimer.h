// The process-wide periodic timer that drives the interface cards' and
// adapters' polling: a list of callbacks called one after the other on every
// tick. The timer runs while at least one callback is registered.
#pragma once

#include "Platform/PlatformLock.h"
#include "Platform/XJTypes.h"

#include <vector>

typedef void (*NVLTimerCallback)(void* user);

class NVLTimer {
public:
    static constexpr int kPeriodMs = 20;
    static constexpr int kResolutionMs = 5;
    // Name the timer thread gets on the first tick after every start.
    static constexpr const char* kThreadName = "NVLTimer";

    // Return codes of AddCallback, Start and RemoveCallback.
    static constexpr int kOk = 0;
    static constexpr int kErrorDevCaps = -1;
    static constexpr int kErrorPeriodRange = -2;
    static constexpr int kErrorSetEvent = -4;
    static constexpr int kErrorNotRegistered = -5;

    NVLTimer(int periodMs, int resolutionMs);
    ~NVLTimer();
    NVLTimer(const NVLTimer&) = delete;
    NVLTimer& operator=(const NVLTimer&) = delete;

    // The library's timer (20 ms, resolution 5 ms), created on first use and
    // destroyed at unload. Objects that may still remove callbacks while the
    // process ends should call it in their constructor, so it outlives them.
    static NVLTimer& Instance();

    // Appends the entry (no duplicate check) and starts the timer when it is
    // not running. The entry stays registered also when the start fails.
    int AddCallback(NVLTimerCallback callback, void* user);
    // Removes the first entry with this callback and user pointer; the last
    // one stops the timer. When it returns, the callback is not running and
    // is never called again for that entry.
    int RemoveCallback(NVLTimerCallback callback, void* user);
    int Start();
    int Stop();

    bool IsRunning();
    int CallbackCount();
    int GetPeriod() const { return m_PeriodMs; }
    int GetResolution() const { return m_ResolutionMs; }

private:
    struct Entry {
        NVLTimerCallback callback;
        void* user;
        // Registration order; entries added during a tick wait for the next.
        uint64 sequence;
    };

    static void TimerProc(uint32 timerId, void* user);
    int StartLocked();
    void KillLocked();

    // Held while the callbacks run, so Add/RemoveCallback from other threads
    // wait for the tick to end; re-entrant, so callbacks may call them too.
    XJCriticalSection m_Lock;
    uint32 m_TimerId = 0;
    const int m_PeriodMs;
    const int m_ResolutionMs;
    std::vector<Entry> m_Callbacks;
    uint64 m_NextSequence = 1;
    bool m_NameThread = true;
};
