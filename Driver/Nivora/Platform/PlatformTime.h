// Clocks and sleeps.
#pragma once

#include "Platform/XJTypes.h"

namespace Platform {

// CLOCK_MONOTONIC in nanoseconds.
int64 MonotonicNs();
// Performance counter: ticks of MonotonicNs at a frequency of 1e9 per second.
int64 QueryPerformanceCounter();
int64 QueryPerformanceFrequency();
// Milliseconds since boot, as GetTickCount64.
uint64 TickCountMs();
// Wall clock: milliseconds since 1970-01-01 00:00:00 UTC, with sub-ms fraction.
double SystemTimeMs();

void SleepMs(uint32 ms);
void SleepUs(uint64 us);
// Sleeps until the absolute CLOCK_MONOTONIC time (ns); returns at once when it has passed.
void SleepUntilMonotonicNs(int64 deadlineNs);

}  // namespace Platform
