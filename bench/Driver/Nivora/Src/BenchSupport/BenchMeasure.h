// Measuring helpers the driver benchmarks share: CPU clocks, percentiles and
// the plain copy that data-path figures are set beside.
#pragma once

#include "Base/XJExactTime.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

namespace BenchMeasure {

// A data-path benchmark that loses a byte or a frame has failed: its run is
// marked with the error and the program exits with 1 after reporting.
inline std::atomic<bool>& LossSeen()
{
    static std::atomic<bool> seen{false};
    return seen;
}

inline void ExitFailedAfterLoss()
{
    if (LossSeen().load()) {
        std::fflush(nullptr);
        std::_Exit(1);
    }
}

// Marks the run failed with text: the program exits with 1 after reporting.
inline void FailRun(benchmark::State& state, const std::string& text)
{
    static const int registered = std::atexit(ExitFailedAfterLoss);
    (void)registered;
    LossSeen().store(true);
    std::fprintf(stderr, "%s\n", text.c_str());
    state.SkipWithError(text.c_str());
}

// True (and the run failed) when count of what was lost is above 0.
inline bool FailOnLoss(benchmark::State& state, double count, const char* what)
{
    if (!(count > 0.0)) {
        return false;
    }
    FailRun(state, std::string(what) + " lost: " + std::to_string(static_cast<long long>(count)));
    return true;
}

// ms of the given CPU clock (CLOCK_PROCESS_CPUTIME_ID, CLOCK_THREAD_CPUTIME_ID).
inline double CpuMs(clockid_t clock)
{
    timespec ts{};
    clock_gettime(clock, &ts);
    return double(ts.tv_sec) * 1000.0 + double(ts.tv_nsec) / 1e6;
}

// The p-quantile (0..1) of the samples; 0 without samples.
inline double Percentile(std::vector<double> v, double p)
{
    if (v.empty()) {
        return 0.0;
    }
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(p * double(v.size() - 1) + 0.5))];
}

// ms that copying blocks times block into a ring of ringBytes and out again
// (at most outBytes of each) and each(out, bytes) on what came out take.
template <class Each>
double CopyThroughRingEach(const std::string& block, long long blocks, size_t ringBytes, size_t outBytes, Each&& each)
{
    std::vector<char> ring(ringBytes);
    std::vector<char> out(outBytes);
    XJExactTimeDiff timer;
    size_t at = 0;
    for (long long b = 0; b < blocks; ++b) {
        if (at + block.size() > ring.size()) {
            at = 0;
        }
        const size_t n = std::min(block.size(), out.size());
        std::memcpy(ring.data() + at, block.data(), block.size());
        std::memcpy(out.data(), ring.data() + at, n);
        at += block.size();
        each(reinterpret_cast<const uint8_t*>(out.data()), n);
    }
    return timer.GetTimeDiff();
}

// The same with nothing done on what came out: what a data path costs at
// the least.
inline double CopyThroughRing(const std::string& block, long long blocks, size_t ringBytes, size_t outBytes)
{
    return CopyThroughRingEach(block, blocks, ringBytes, outBytes, [](const uint8_t* out, size_t) {
        asm volatile("" : : "r"(out) : "memory");
    });
}

// The body of a plain benchmark: run() (its ms) per iteration, values
// values each; sets "Mvalues_per_s" and returns values/s.
template <class Run>
double RunPlainIterations(benchmark::State& state, double values, Run&& run)
{
    double seconds = 0.0;
    for (auto _ : state) {
        const double elapsed = run();
        seconds += elapsed / 1000.0;
        state.SetIterationTime(elapsed / 1000.0);
    }
    const double all = values * double(state.iterations());
    const double perSecond = seconds > 0.0 ? all / seconds : 0.0;
    state.counters["Mvalues_per_s"] = perSecond / 1e6;
    return perSecond;
}

// The plain-copy benchmark body: blocks copies of block, valuesPerBlock
// values each, per iteration; sets "Mvalues_per_s" and returns values/s.
inline double RunPlainCopy(benchmark::State& state, const std::string& block, long long blocks,
                           long long valuesPerBlock, size_t ringBytes, size_t outBytes)
{
    return RunPlainIterations(state, double(blocks) * double(valuesPerBlock),
                              [&] { return CopyThroughRing(block, blocks, ringBytes, outBytes); });
}

// The counters of a feed-and-transfer run: values per second, CPU per
// million values, lost bytes and the ratio to the plain copy (when known).
inline void ReportThroughput(benchmark::State& state, double values, double seconds, double callerCpuMs,
                             double processCpuMs, double lostBytes, double plainValuesPerSecond)
{
    const double perSecond = seconds > 0.0 ? values / seconds : 0.0;
    state.counters["Mvalues_per_s"] = perSecond / 1e6;
    state.counters["caller_cpu_ms_per_Mvalue"] = callerCpuMs / (values / 1e6);
    state.counters["process_cpu_ms_per_Mvalue"] = processCpuMs / (values / 1e6);
    state.counters["lost_bytes"] = lostBytes;
    if (plainValuesPerSecond > 0.0) {
        state.counters["vs_memcpy"] = perSecond / plainValuesPerSecond;
    }
    FailOnLoss(state, lostBytes, "bytes");
}

// The counters of a latency run: calls, values per call, p50 and p99 in µs.
inline void ReportLatency(benchmark::State& state, const std::vector<double>& latenciesMs, double values)
{
    state.counters["calls"] = double(latenciesMs.size());
    state.counters["values_per_call"] = latenciesMs.empty() ? 0.0 : values / double(latenciesMs.size());
    state.counters["p50_us"] = Percentile(latenciesMs, 0.50) * 1000.0;
    state.counters["p99_us"] = Percentile(latenciesMs, 0.99) * 1000.0;
}

// A speed goal is a figure, never a failure: a slow machine loses no byte.
// Reports the goal as counter name and "meets_" + name as 1 (held) or 0;
// true when it held.
inline bool ReportFloor(benchmark::State& state, const std::string& name, double value, double floor)
{
    const bool held = value >= floor;
    state.counters[name] = floor;
    state.counters["meets_" + name] = held ? 1.0 : 0.0;
    return held;
}

// As ReportFloor for a figure that should stay at or below ceiling (time, CPU).
inline bool ReportCeiling(benchmark::State& state, const std::string& name, double value, double ceiling)
{
    const bool held = value <= ceiling;
    state.counters[name] = ceiling;
    state.counters["meets_" + name] = held ? 1.0 : 0.0;
    return held;
}

}  // namespace BenchMeasure
