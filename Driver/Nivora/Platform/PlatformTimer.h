// Multimedia timers: periodic or one-shot callbacks, each timer on a thread
// of its own that sleeps with clock_nanosleep on absolute CLOCK_MONOTONIC
// due times, so a periodic timer keeps its rate without drift.
#pragma once

#include "Platform/XJTypes.h"

namespace Platform {

struct TimerCaps {
    uint32 periodMin;  // ms
    uint32 periodMax;  // ms
};

// Periods a timer accepts: 1 ms up to 1000000 ms. False for a null caps.
bool TimeGetDevCaps(TimerCaps* caps);

// Runs on the timer's thread; timerId is the id TimeSetEvent returned.
typedef void (*MultimediaTimerProc)(uint32 timerId, void* user);

constexpr uint32 kTimeOneShot = 0;
constexpr uint32 kTimePeriodic = 1;

// Starts a timer that calls proc every delayMs (one-shot: once, after
// delayMs). The resolution is accepted for the callers' sake; the sleeps are
// as exact as the kernel makes them. The timer thread asks for time-critical
// priority and stays normal when that is not permitted. Returns the timer
// id, 0 when the delay lies outside TimeGetDevCaps or no thread can be had.
uint32 TimeSetEvent(uint32 delayMs, uint32 resolutionMs, MultimediaTimerProc proc, void* user, uint32 flags);

// After it returns no new callback of the timer starts; a callback that is
// running finishes on its own (the call never waits, so it may be made with
// locks held that the callback takes, and from inside the callback).
// False for an unknown or already killed id.
bool TimeKillEvent(uint32 timerId);

// Waits until no callback with this user data runs any more on a killed or
// one-shot timer. Kill the periodic timers first: their callbacks may start
// again afterwards. A callback that calls this does not wait for itself.
void TimeWaitForKilledCallbacks(void* user);

}  // namespace Platform
