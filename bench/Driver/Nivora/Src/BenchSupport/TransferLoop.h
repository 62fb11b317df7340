// The driver side of the stream benchmarks: TransferDataTS on an open
// instance until the wanted frames came or the time is up, every whole
// frame handed to the benchmark's check, with the clocks a figure needs.
#pragma once

#include "Nivora.h"

#include "BenchSupport/BenchMeasure.h"

#include <chrono>
#include <cstdint>
#include <ctime>
#include <string>
#include <thread>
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

}  // namespace BenchStream
