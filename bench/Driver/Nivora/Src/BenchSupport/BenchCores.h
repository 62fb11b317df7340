// Which cores a stream benchmark's sender and its measured side run on.
// Started on three cores (taskset -c 12-14), the first is the simulator's
// and the other two the measured side's, for the driver and the plain
// drain alike: a sender that shares the consumer's cores makes each run's
// figure depend on where the scheduler put it. On fewer than two cores
// nothing is pinned.
#pragma once

#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

namespace BenchCores {

// The cores the process was started on, read at the first call (before this
// helper pinned any thread).
inline const std::vector<int>& Started()
{
    static const std::vector<int> cores = [] {
        std::vector<int> out;
        cpu_set_t set;
        CPU_ZERO(&set);
        if (sched_getaffinity(0, sizeof set, &set) == 0) {
            for (int c = 0; c < CPU_SETSIZE; ++c) {
                if (CPU_ISSET(c, &set)) {
                    out.push_back(c);
                }
            }
        }
        return out;
    }();
    return cores;
}

// The simulator's core: the first started on, when there are two or more.
inline std::vector<int> SimulatorCores()
{
    const std::vector<int>& all = Started();
    return all.size() >= 2 ? std::vector<int>{all.front()} : all;
}

// The measured side's cores: the others.
inline std::vector<int> MeasuredCores()
{
    const std::vector<int>& all = Started();
    return all.size() >= 2 ? std::vector<int>(all.begin() + 1, all.end()) : all;
}

// Pins the calling thread; threads it starts later (the driver's own, a
// forked child's) start with the same cores.
inline bool PinThread(const std::vector<int>& cores)
{
    if (cores.empty()) {
        return false;
    }
    cpu_set_t set;
    CPU_ZERO(&set);
    for (int c : cores) {
        CPU_SET(c, &set);
    }
    return pthread_setaffinity_np(pthread_self(), sizeof set, &set) == 0;
}

inline bool PinToSimulator()
{
    Started();
    return PinThread(SimulatorCores());
}

inline bool PinToMeasured()
{
    Started();
    return PinThread(MeasuredCores());
}

// For simulators that need more than a core between them (several sending
// unpaced at once): the last half of the cores started on, two at least,
// are the measured side's and the others the simulators'. On three cores
// this is the split above.
inline std::vector<int> MeasuredShare()
{
    const std::vector<int>& all = Started();
    if (all.size() < 2) {
        return all;
    }
    const size_t measured = all.size() >= 3 ? std::max<size_t>(2, all.size() / 2) : 1;
    return std::vector<int>(all.end() - std::ptrdiff_t(measured), all.end());
}

inline std::vector<int> SimulatorShare()
{
    const std::vector<int>& all = Started();
    if (all.size() < 2) {
        return all;
    }
    return std::vector<int>(all.begin(), all.end() - std::ptrdiff_t(MeasuredShare().size()));
}

// "sim 12 | measured 13,14": for the benchmark's label.
inline std::string Label(const std::vector<int>& simulator, const std::vector<int>& measured)
{
    auto text = [](const std::vector<int>& cores) {
        std::string out;
        for (int c : cores) {
            out += (out.empty() ? "" : ",") + std::to_string(c);
        }
        return out.empty() ? std::string("?") : out;
    };
    return "sim " + text(simulator) + " | measured " + text(measured);
}

inline std::string Label()
{
    return Label(SimulatorCores(), MeasuredCores());
}

}  // namespace BenchCores
