#include "Base/XJExactTime.h"

#include "Base/XJEvent.h"

#include "Platform/PlatformEvent.h"
#include "Platform/PlatformTime.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>

namespace {

// Longest wait handed to the platform: one below "infinite".
constexpr double kMaxFiniteWaitMs = double(Platform::kInfinite - 1u);

uint32 WholeWaitMs(double ms)
{
    if (!(ms > 0.0)) {
        return 0;
    }
    return ms >= kMaxFiniteWaitMs ? Platform::kInfinite - 1u : uint32(ms);
}

double TicksToMs(int64 ticks)
{
    return double(ticks) * 1000.0 / double(ExactTimeFrequency());
}

}  // namespace

int64 ExactTimeFrequency()
{
    static const int64 frequency = Platform::QueryPerformanceFrequency();
    return frequency;
}

int64 ExactTimeCounter()
{
    return Platform::QueryPerformanceCounter();
}

double GetSystemTimeMs(bool precise)
{
    if (precise) {
        return Platform::SystemTimeMs();
    }
    struct Base {
        double ms = 0.0;
        int64 count = 0;
    };
    static const Base base = [] {
        Base b;
        // Both clocks are read back to back; the boost keeps the thread from
        // being preempted between them.
        Platform::ScopedTimeCriticalPriority boost;
        b.ms = std::floor(Platform::SystemTimeMs());
        b.count = ExactTimeCounter();
        return b;
    }();
    return base.ms + TicksToMs(ExactTimeCounter() - base.count);
}

void SleepMs(int ms)
{
    if (ms >= 0) {
        Platform::SleepMs(uint32(ms));
    }
}

int64 XJExactTimeDetail::SleepMsToWhole(double ms)
{
    if (!(ms >= 0.0)) {
        return -1;
    }
    if (ms == 0.0) {
        return 0;
    }
    if (ms < 1.0) {
        return 1;
    }
    return ms >= kMaxFiniteWaitMs ? int64(kMaxFiniteWaitMs) : int64(std::llround(ms));
}

void SleepMs(double ms)
{
    const int64 whole = XJExactTimeDetail::SleepMsToWhole(ms);
    if (whole >= 0) {
        Platform::SleepMs(uint32(whole));
    }
}

bool SleepMsOrAbort(double ms, XJEvent* abort)
{
    if (!abort || !abort->IsCreated()) {
        SleepMs(ms);
        return true;
    }
    const int64 whole = XJExactTimeDetail::SleepMsToWhole(ms);
    return abort->Wait(whole < 0 ? 0 : uint32(whole)) != Platform::kWaitObject0;
}

double BusyWaitMs(double ms)
{
    const int64 start = ExactTimeCounter();
    double passed = 0.0;
    do {
        passed = TicksToMs(ExactTimeCounter() - start);
    } while (passed < ms);
    return passed;
}

// ---------------------------------------------------------------------------

XJExactTimeDiff::XJExactTimeDiff()
{
    Restart();
}

XJExactTimeDiff::XJExactTimeDiff(const double& timeoutMs, XJEvent& event) : m_TimeoutMs(timeoutMs), m_pEvent(&event)
{
    event.Reset();  // keeps a failure in the event's last error
    Restart();
}

XJExactTimeDiff::XJExactTimeDiff(const double& timeoutMs, int sleepStepMs)
    : m_TimeoutMs(timeoutMs), m_SleepStepMs(sleepStepMs)
{
    Restart();
}

XJExactTimeDiff::~XJExactTimeDiff() = default;

double XJExactTimeDiff::GetTimeDiff() const
{
    return TicksToMs(ExactTimeCounter() - m_StartCount);
}

double XJExactTimeDiff::GetRemainingTime() const
{
    return m_TimeoutMs - GetTimeDiff();
}

void XJExactTimeDiff::Stop()
{
    m_StartCount = 0;
}

void XJExactTimeDiff::Restart()
{
    m_StartCount = ExactTimeCounter();
}

void XJExactTimeDiff::Restart(const double& timeoutMs)
{
    m_TimeoutMs = timeoutMs;
    Restart();
}

bool XJExactTimeDiff::Sleep(int ms)
{
    const double remaining = GetRemainingTime();
    if (!(remaining > 0.0)) {
        return false;
    }
    if (ms == -1) {
        ms = m_SleepStepMs;
    }
    if (ms > 0) {
        const uint32 cut = std::min(uint32(ms), WholeWaitMs(remaining));
        if (cut > 0) {
            Platform::SleepMs(cut);
        }
    }
    return true;
}

bool XJExactTimeDiff::WaitForEvent(XJEvent* event, int* waitResult)
{
    const double remaining = GetRemainingTime();
    if (!(remaining > 0.0)) {
        return false;
    }
    XJEvent* target = event ? event : m_pEvent;
    if (!target) {
        return false;
    }
    const uint32 result = target->Wait(WholeWaitMs(remaining));  // stores a failure's error
    if (waitResult) {
        *waitResult = int(result);
    }
    return result == Platform::kWaitObject0;
}

bool XJExactTimeDiff::WaitForEventOrAbort(XJEvent& event, XJEvent* abort, bool& aborted)
{
    aborted = false;
    const double remaining = GetRemainingTime();
    if (!(remaining > 0.0)) {
        return false;
    }
    if (!abort || !abort->IsCreated()) {
        return WaitForEvent(&event);
    }
    if (!event.IsCreated()) {
        aborted = abort->Wait(WholeWaitMs(remaining)) == Platform::kWaitObject0;
        return false;
    }
    const uint32 result = XJEvent::WaitUnlessAborted(event.GetHandle(), abort, WholeWaitMs(remaining), &aborted);
    if (result == Platform::kWaitFailed) {
        event.StoreLastError();
    }
    return result == Platform::kWaitObject0;
}

// ---------------------------------------------------------------------------

XJCycleTimer::XJCycleTimer(double periodMs) : m_PeriodMs(periodMs) {}

XJCycleTimer::~XJCycleTimer()
{
    Close();
}

int64 XJCycleTimer::PeriodTicks() const
{
    const double ticks = m_PeriodMs * m_TicksPerMs;
    if (!(ticks > 0.0)) {
        return 0;
    }
    // A period beyond a century is no schedule anyone waits for; keep the
    // sums below overflow.
    constexpr double kMaxTicks = double(std::numeric_limits<int64>::max() / 4);
    return ticks >= kMaxTicks ? int64(kMaxTicks) : int64(ticks);
}

bool XJCycleTimer::PrepareTimer()
{
    m_TicksPerMs = double(ExactTimeFrequency()) / 1000.0;
    if (!m_Timer) {
        m_Timer = Platform::CreateWaitableTimer();
        if (!m_Timer) {
            return false;
        }
    }
    // Fire once at once, so that the schedule starts on a timer edge.
    Platform::SetWaitableTimerRelative(m_Timer, 1);
    Platform::WaitForWaitableTimer(m_Timer, Platform::kInfinite);
    return true;
}

int64 XJCycleTimer::Start(double periodMs)
{
    if (periodMs > 0.0) {
        m_PeriodMs = periodMs;
    }
    const bool haveTimer = PrepareTimer();
    const int64 now = ExactTimeCounter();
    m_NextDueCount = now + PeriodTicks();
    return haveTimer ? now : 0;
}

double XJCycleTimer::WaitForNextCycle(int mode, bool precise)
{
    int64 callStart = 0;
    if (!m_Timer) {
        if (PrepareTimer()) {
            callStart = ExactTimeCounter();
        }
        // Without a timer the call goes on from a start count of 0, no wait.
        m_NextDueCount = callStart + PeriodTicks();
    } else {
        callStart = ExactTimeCounter();
    }

    const int64 now = callStart;
    if (m_NextDueCount > now) {
        double waitMs = double(m_NextDueCount - now) / m_TicksPerMs;
        if (precise) {
            waitMs -= 0.4;
        }
        if (waitMs > 0.0) {
            if (!m_Timer) {
                return 0.0;
            }
            Platform::SetWaitableTimerRelative(m_Timer, uint64(waitMs * 10000.0));
            Platform::WaitForWaitableTimer(m_Timer, Platform::kInfinite);
        }
        if (precise) {
            while (ExactTimeCounter() < m_NextDueCount) {
            }
        }
    }

    const int64 end = ExactTimeCounter();
    if (mode == 1) {
        m_NextDueCount = end + PeriodTicks();
    } else {
        m_NextDueCount += PeriodTicks();
    }
    return double(end - callStart) / m_TicksPerMs;
}

void XJCycleTimer::Close()
{
    m_NextDueCount = 0;
    if (m_Timer) {
        Platform::CloseWaitableTimer(m_Timer);
        m_Timer = nullptr;
    }
}

// ---------------------------------------------------------------------------

void XJIntervalStatistics::Reset()
{
    *this = XJIntervalStatistics();
}

void XJIntervalStatistics::Start()
{
    m_StartCount = ExactTimeCounter();
}

void XJIntervalStatistics::StopAndAccumulate()
{
    if (m_StartCount == 0) {
        return;  // no interval begun: its length would be the counter itself
    }
    const double d = TicksToMs(ExactTimeCounter() - m_StartCount);
    m_StartCount = 0;
    Accumulate(d);
}

void XJIntervalStatistics::Accumulate(double d)
{
    m_Count += 1;
    const double oldMean = m_MeanMs;
    m_TotalMs += d;
    m_MaximumMs = m_Count == 1 ? d : std::max(m_MaximumMs, d);
    m_MeanMs = m_TotalMs / m_Count;
    // Running population variance (Welford): the product of the deviations
    // from the old and the new mean keeps it exact.
    const double n = double(m_Count);
    m_Variance = (1.0 - 1.0 / n) * m_Variance + (d - oldMean) * (d - m_MeanMs) / n;
}

double XJIntervalStatistics::GetStandardDeviation() const
{
    return m_Variance > 0.0 ? std::sqrt(m_Variance) : 0.0;
}
