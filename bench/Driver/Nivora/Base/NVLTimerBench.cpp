// Tick intervals of the process-wide timer over 5 s: median and the 99th
// percentile of the deviation from the 20 ms period.
#include "Base/NVLTimer.h"

#include "Platform/PlatformTime.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// One Ticks object is handed to the timer as the user pointer, and each callback appends a
// monotonic time in nanoseconds under the lock. The benchmark reads times without the lock,
// relying on no callback running once RemoveCallback has returned.
struct Ticks {
    std::mutex lock;
    std::vector<int64> times;
    static void Callback(void* user)
    {
        Ticks& t = *static_cast<Ticks*>(user);
        std::lock_guard<std::mutex> guard(t.lock);
        t.times.push_back(Platform::MonotonicNs());
    }
};

void BM_NVLTimerTicks(benchmark::State& state)
{
    for (auto _ : state) {
        Ticks ticks;
        // 5 s at 20 ms gives about 250 ticks, so push_back need not reallocate inside a callback.
        ticks.times.reserve(400);
        NVLTimer& timer = NVLTimer::Instance();
        timer.AddCallback(&Ticks::Callback, &ticks);
        std::this_thread::sleep_for(std::chrono::seconds(5));
        // ticks lives on this stack frame, so the callback has to go before the iteration ends.
        timer.RemoveCallback(&Ticks::Callback, &ticks);

        std::vector<double> intervals;
        std::vector<double> jitter;
        for (size_t i = 1; i < ticks.times.size(); ++i) {
            const double ms = double(ticks.times[i] - ticks.times[i - 1]) / 1e6;
            intervals.push_back(ms);
            jitter.push_back(std::fabs(ms - double(NVLTimer::kPeriodMs)));
        }
        // Fewer than two ticks leave no interval, and the indexing and back() below need one.
        if (intervals.empty()) {
            state.SkipWithError("no ticks");
            return;
        }
        std::sort(intervals.begin(), intervals.end());
        std::sort(jitter.begin(), jitter.end());
        state.counters["ticks"] = double(ticks.times.size());
        state.counters["median_ms"] = intervals[intervals.size() / 2];
        state.counters["p99_jitter_ms"] = jitter[std::min(jitter.size() - 1, jitter.size() * 99 / 100)];
        state.counters["max_jitter_ms"] = jitter.back();
        // The intervals' sum is last minus first, so a late tick followed by an early one cancels
        // out here.
        state.counters["mean_ms"] = double(ticks.times.back() - ticks.times.front()) / 1e6 / double(intervals.size());
    }
}
BENCHMARK(BM_NVLTimerTicks)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
