// Elapsed time, time-outs, loop pacing and wall-clock time stamps.
// All times are doubles in milliseconds; elapsed times are kept in counter
// ticks and converted only at the end.
#pragma once

#include "Platform/PlatformWaitableTimer.h"
#include "Platform/XJTypes.h"

class XJEvent;

// Ticks per second of the performance counter, read once per process.
int64 ExactTimeFrequency();
int64 ExactTimeCounter();

// Wall-clock time in ms since 1970-01-01 00:00:00 UTC. precise: the system
// clock itself; otherwise a base taken once from the clock, continued on the
// performance counter (fine-grained and monotonic, but later clock changes
// are not followed).
double GetSystemTimeMs(bool precise = false);

// Negative values do nothing.
void SleepMs(int ms);
// Negative or NaN does nothing; 0 yields the processor; below 1 sleeps 1 ms;
// otherwise the value rounded to whole ms.
void SleepMs(double ms);
// SleepMs (double) that abort (may be null) ends early; false when abort is
// set, at once or during the sleep.
bool SleepMsOrAbort(double ms, XJEvent* abort);
// Spins without sleeping until at least ms have passed; returns the ms passed.
double BusyWaitMs(double ms);

namespace XJExactTimeDetail {
// Whole ms that SleepMs (double) sleeps: -1 for none, 0 for a yield.
int64 SleepMsToWhole(double ms);
}  // namespace XJExactTimeDetail

// Stop watch with an optional time-out and an event to wait for.
class XJExactTimeDiff {
public:
    // Time-out 0, no event, sleep step 0; started.
    XJExactTimeDiff();
    // Resets the event (its last error keeps a failure); started.
    XJExactTimeDiff(const double& timeoutMs, XJEvent& event);
    explicit XJExactTimeDiff(const double& timeoutMs, int sleepStepMs = 0);
    virtual ~XJExactTimeDiff();

    // ms since the start.
    double GetTimeDiff() const;
    // Time-out minus GetTimeDiff; negative once the time-out has passed.
    double GetRemainingTime() const;
    double GetTimeout() const { return m_TimeoutMs; }
    bool IsStarted() const { return m_StartCount != 0; }

    virtual void Stop();
    void Restart();
    void Restart(const double& timeoutMs);

    // Sleeps ms (-1: the default step), never past the time-out. False at
    // once, without sleeping, when no time is left.
    bool Sleep(int ms);
    // Waits on event (null: the own event) for at most the remaining time.
    // False at once when no time is left or there is no event; true only
    // when the event was signalled. waitResult gets the raw wait result.
    bool WaitForEvent(XJEvent* event = nullptr, int* waitResult = nullptr);
    // The same on event, ended early also by abort (may be null); aborted
    // tells whether abort ended it. False at once when no time is left;
    // without a created event only abort is waited for.
    bool WaitForEventOrAbort(XJEvent& event, XJEvent* abort, bool& aborted);

protected:
    int64 m_StartCount = 0;
    double m_TimeoutMs = 0.0;
    XJEvent* m_pEvent = nullptr;
    int m_SleepStepMs = 0;
};

// Paces a loop at a fixed period.
class XJCycleTimer {
public:
    explicit XJCycleTimer(double periodMs = 1.0);
    ~XJCycleTimer();
    XJCycleTimer(const XJCycleTimer&) = delete;
    XJCycleTimer& operator=(const XJCycleTimer&) = delete;

    void SetPeriod(double periodMs) { m_PeriodMs = periodMs; }
    double GetPeriod() const { return m_PeriodMs; }

    // Starts a schedule: the next due time lies one period from now (a
    // period of 0 or less keeps the present one). Returns the counter value
    // of now, 0 when no timer can be had.
    int64 Start(double periodMs);
    // Waits until the next due time and returns the ms spent in the call.
    // mode 1: the schedule restarts from the end of this wait; any other
    // mode keeps a fixed rate, so late cycles are followed by shorter waits
    // until the schedule is met again. precise: the last 0.4 ms are spun on
    // the counter instead of slept.
    double WaitForNextCycle(int mode = 0, bool precise = false);
    // Ends the schedule; the next wait starts a new one.
    void Close();

    // The same as WaitForNextCycle (resynchronise = mode 1) and Close.
    double Wait(bool resynchronise, bool busyWait) { return WaitForNextCycle(resynchronise ? 1 : 0, busyWait); }
    void Stop() { Close(); }

    // Counter value of the next due time, 0 when no schedule runs.
    int64 GetNextDueCount() const { return m_NextDueCount; }

private:
    int64 PeriodTicks() const;
    // Creates the timer when missing and lets it fire once; false without one.
    bool PrepareTimer();

    Platform::WaitableTimerHandle m_Timer = nullptr;
    int64 m_NextDueCount = 0;
    double m_TicksPerMs = 0.0;
    double m_PeriodMs;
};

// Maximum, mean and standard deviation of measured intervals.
class XJIntervalStatistics {
public:
    void Reset();
    // Begins an interval now.
    void Start();
    // Ends the interval begun by Start and counts it; nothing without one.
    void StopAndAccumulate();
    // Counts one interval of the given length.
    void Accumulate(double ms);

    double GetMean() const { return m_MeanMs; }
    double GetMaximum() const { return m_MaximumMs; }
    double GetTotal() const { return m_TotalMs; }
    int32 GetCount() const { return m_Count; }
    // Of all intervals counted (population form).
    double GetStandardDeviation() const;
    bool IsStarted() const { return m_StartCount != 0; }

private:
    int64 m_StartCount = 0;
    double m_MaximumMs = 0.0;
    double m_TotalMs = 0.0;
    double m_MeanMs = 0.0;
    double m_Variance = 0.0;
    int32 m_Count = 0;
};
