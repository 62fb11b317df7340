#include "Platform/PlatformTime.h"

#include <cerrno>
#include <ctime>

namespace Platform {

int64 MonotonicNs()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

int64 QueryPerformanceCounter()
{
    return MonotonicNs();
}

int64 QueryPerformanceFrequency()
{
    return 1000000000LL;
}

uint64 TickCountMs()
{
    return uint64(MonotonicNs() / 1000000LL);
}

double SystemTimeMs()
{
    timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    return double(ts.tv_sec) * 1000.0 + double(ts.tv_nsec) / 1.0e6;
}

void SleepUntilMonotonicNs(int64 deadlineNs)
{
    timespec ts;
    ts.tv_sec = time_t(deadlineNs / 1000000000LL);
    ts.tv_nsec = long(deadlineNs % 1000000000LL);
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {
    }
}

void SleepUs(uint64 us)
{
    if (us == 0) {
        // Sleep(0) gives up the rest of the time slice.
        timespec ts{0, 0};
        nanosleep(&ts, nullptr);
        return;
    }
    SleepUntilMonotonicNs(MonotonicNs() + int64(us) * 1000LL);
}

void SleepMs(uint32 ms)
{
    SleepUs(uint64(ms) * 1000ULL);
}

}  // namespace Platform
