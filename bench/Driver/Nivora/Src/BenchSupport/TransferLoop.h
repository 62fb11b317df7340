// The driver side of the stream benchmarks: TransferDataTS on an open
// instance until the wanted frames came or the time is up, every whole
// frame handed to the benchmark's check, with the clocks a figure needs.
#pragma once

#include "Nivora.h"

#include "BenchSupport/BenchMeasure.h"
#include "BenchSupport/Loopback.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <ctime>
#include <poll.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace BenchStream {

using Clock = std::chrono::steady_clock;

inline std::string ApiError(int32_t h)
{
    char text[1024] = {};
    GetError(h, text, int32_t(sizeof text));
    return text;
}

// A frame counter that runs base .. base + modulus - 1 and wraps: every
// jump is a gap.
struct CounterCheck {
    uint32_t modulus;
    uint32_t base = 0;
    int64_t next = -1;
    int64_t gaps = 0;
    void Take(uint32_t counter)
    {
        if (next >= 0 && int64_t(counter) != next) {
            ++gaps;
        }
        next = int64_t((counter + 1 - base) % modulus + base);
    }
};

struct LoopRules {
    // From go() on.
    int seconds = 60;
    // The pause after a call that read nothing.
    std::chrono::microseconds idle{200};
    // The output learnt from the first header (-26) is no error before the first frame.
    bool learntFirst = false;
    // A read that ends inside a frame is an error.
    bool wholeFrames = false;
    // Values from one frame to the next when a frame carries more than the
    // values checked (a time stamp behind them); 0: the values.
    int32_t stride = 0;
    // Before the driver's error text.
    const char* errorPrefix = "TransferDataTS: ";
};

struct LoopResult {
    double framesPerSecond = 0.0;
    uint64_t frames = 0;
    // The caller's thread: the transfers and their conversion.
    double callerCpuMs = 0.0;
    // The process: the driver's reader thread too.
    double processCpuMs = 0.0;
};

// go() starts the stream once the clocks run (an error it sets ends the
// run); each(raw, scaled) takes one whole frame of values. Reads into room
// for framesPerCall frames; error set ends the loop (each may set it too).
template <class Go, class Each>
LoopResult TransferEach(int32_t h, int32_t values, size_t framesPerCall, uint64_t wanted, const LoopRules& rules,
                        std::string& error, Go&& go, Each&& each)
{
    LoopResult result;
    const int32_t stride = rules.stride > 0 ? rules.stride : values;
    std::vector<int32_t> raw(size_t(stride) * framesPerCall);
    std::vector<double> scaled(raw.size());
    const double cpu0 = BenchMeasure::CpuMs(CLOCK_PROCESS_CPUTIME_ID);
    const double thread0 = BenchMeasure::CpuMs(CLOCK_THREAD_CPUTIME_ID);
    const Clock::time_point start = Clock::now();
    Clock::time_point last = start;
    go();
    const Clock::time_point deadline = start + std::chrono::seconds(rules.seconds);
    bool first = true;
    while (error.empty() && result.frames < wanted && Clock::now() < deadline) {
        int32_t read = 0;
        double stamp = 0.0;
        const int32_t r = TransferDataTS(h, raw.data(), scaled.data(), int32_t(raw.size()), &read, &stamp);
        if (r != 0 && !(rules.learntFirst && first && r == -26)) {
            error = rules.errorPrefix + ApiError(h);
            break;
        }
        if (rules.wholeFrames && read % stride != 0) {
            error = "a part of a frame read";
            break;
        }
        for (int32_t i = 0; i + values <= read; i += stride) {
            each(raw.data() + i, scaled.data() + i);
            ++result.frames;
        }
        if (read > 0) {
            first = false;
            last = Clock::now();
        } else {
            std::this_thread::sleep_for(rules.idle);
        }
    }
    result.callerCpuMs = BenchMeasure::CpuMs(CLOCK_THREAD_CPUTIME_ID) - thread0;
    result.processCpuMs = BenchMeasure::CpuMs(CLOCK_PROCESS_CPUTIME_ID) - cpu0;
    const double seconds = std::chrono::duration<double>(last - start).count();
    result.framesPerSecond = seconds > 0.0 ? double(result.frames) / seconds : 0.0;
    return result;
}

// A go() for ReadEach and TransferEach that switches sim's stream on.
template <class Sim>
auto StreamOn(Sim& sim)
{
    return [&sim] {
        sim.SetStreaming(true);
        return true;
    };
}

// What the plain side's read loop took: its clocks.
struct ReadResult {
    Clock::time_point start;
    Clock::time_point last;
    double callerCpuMs = 0.0;
    double processCpuMs = 0.0;
    // Frames a second of frames over start .. last.
    double Rate(uint64_t frames) const
    {
        const double seconds = std::chrono::duration<double>(last - start).count();
        return seconds > 0.0 ? double(frames) / seconds : 0.0;
    }
};

// The plain side: go() starts the stream once the clocks run (false: no
// run); then fd (a socket or a pty) is read into chunk as data comes, for
// up to seconds, while more() holds, and take(n) decodes the n bytes that
// came. A read of nothing ends the loop unless emptyReadsWait (a
// non-blocking pty).
template <class Go, class More, class Take>
ReadResult ReadEach(int fd, std::vector<uint8_t>& chunk, int seconds, bool emptyReadsWait, Go&& go, More&& more,
                    Take&& take)
{
    ReadResult result;
    const double cpu0 = BenchMeasure::CpuMs(CLOCK_PROCESS_CPUTIME_ID);
    const double thread0 = BenchMeasure::CpuMs(CLOCK_THREAD_CPUTIME_ID);
    result.start = Clock::now();
    result.last = result.start;
    if (go()) {
        const Clock::time_point deadline = result.start + std::chrono::seconds(seconds);
        while (more() && Clock::now() < deadline) {
            pollfd p{fd, POLLIN, 0};
            if (poll(&p, 1, 100) <= 0) {
                continue;
            }
            const ssize_t n = read(fd, chunk.data(), chunk.size());
            if (n <= 0) {
                if (emptyReadsWait) {
                    continue;
                }
                break;
            }
            take(n);
            result.last = Clock::now();
        }
    }
    result.callerCpuMs = BenchMeasure::CpuMs(CLOCK_THREAD_CPUTIME_ID) - thread0;
    result.processCpuMs = BenchMeasure::CpuMs(CLOCK_PROCESS_CPUTIME_ID) - cpu0;
    return result;
}

// Rounds alternating the plain and the driver side, the fastest of each
// kept (a busy machine disturbs the ratio less); a driver run that is not
// ok is kept and ends the rounds, as does an error.
template <class Result, class Plain, class Driver>
void BestOfRounds(int rounds, std::string& error, Result& plain, Result& driver, Plain&& runPlain, Driver&& runDriver)
{
    for (int round = 0; round < rounds && error.empty(); ++round) {
        const Result p = runPlain();
        const Result d = runDriver();
        if (p.framesPerSecond > plain.framesPerSecond) {
            plain = p;
        }
        if (d.framesPerSecond > driver.framesPerSecond || !d.ok) {
            driver = d;
        }
        if (!d.ok) {
            break;
        }
    }
}

// The counters of a driver run beside the plain drain (values a frame for
// the CPU figures, drainCpuMs the drain's clock the benchmark reports);
// false with the run marked failed on an error or a frame the driver lost.
template <class Result>
bool ReportBesideDrain(benchmark::State& state, const Result& driver, const Result& plain, uint64_t wanted,
                       double valuesPerFrame, double drainCpuMs, const std::string& error)
{
    state.SetIterationTime(driver.framesPerSecond > 0.0 ? double(driver.frames) / driver.framesPerSecond : 1.0);
    if (!error.empty()) {
        state.SkipWithError(error.c_str());
        return false;
    }
    const double values = double(driver.frames) * valuesPerFrame;
    state.counters["frames_per_s"] = driver.framesPerSecond;
    state.counters["drain_frames_per_s"] = plain.framesPerSecond;
    state.counters["vs_drain"] = plain.framesPerSecond > 0.0 ? driver.framesPerSecond / plain.framesPerSecond : 0.0;
    state.counters["lost_frames"] = double(int64_t(wanted) - int64_t(driver.frames) + driver.gaps);
    state.counters["drain_lost_frames"] = double(int64_t(wanted) - int64_t(plain.frames) + plain.gaps);
    state.counters["caller_cpu_ms_per_Mvalue"] = values > 0.0 ? driver.callerCpuMs / (values / 1e6) : 0.0;
    state.counters["process_cpu_ms_per_Mvalue"] = values > 0.0 ? driver.processCpuMs / (values / 1e6) : 0.0;
    state.counters["drain_cpu_ms_per_Mvalue"] =
        plain.frames > 0 ? drainCpuMs / (double(plain.frames) * valuesPerFrame / 1e6) : 0.0;
    if (!driver.ok) {
        // A benchmark that loses a frame fails.
        const std::string why = "frames lost on the driver's way: " + std::to_string(driver.frames) + " of " +
                                std::to_string(wanted) + " frames, " + std::to_string(driver.gaps) + " gaps";
        BenchMeasure::FailRun(state, why);
        return false;
    }
    return true;
}

}  // namespace BenchStream
