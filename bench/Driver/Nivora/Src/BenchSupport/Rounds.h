// Rounds of a stream benchmark: in each, the driver's run, the plain
// drain's and the drain's again as a control, the order turned round from
// one round to the next (driver, drain, control; then control, drain,
// driver), so that neither side always runs first or right after the
// other. The figure is the median of the rounds' driver ÷ drain; the
// control ÷ drain of the same rounds shows how far two runs of the same
// code spread on this machine.
#pragma once

#include "BenchSupport/BenchCores.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

namespace BenchRounds {

enum class Side { Driver, Drain, Control };

struct Ratios {
    // Per round: driver ÷ drain, control ÷ drain.
    std::vector<double> vsDrain;
    std::vector<double> control;
};

// The order of a round's runs.
inline std::vector<Side> OrderOf(int round)
{
    if (round % 2 == 0) {
        return {Side::Driver, Side::Drain, Side::Control};
    }
    return {Side::Control, Side::Drain, Side::Driver};
}

// run(side) runs one side and gives its frames a second, or 0 or less when
// it failed; roundDone() checks the round's results (false: failed). Both
// end the rounds with false.
template <class Run, class RoundDone>
bool Alternate(int rounds, Run&& run, RoundDone&& roundDone, Ratios& out)
{
    for (int round = 0; round < rounds; ++round) {
        double rate[3] = {0.0, 0.0, 0.0};
        for (Side side : OrderOf(round)) {
            const double r = run(side);
            if (!(r > 0.0)) {
                return false;
            }
            rate[int(side)] = r;
        }
        if (!roundDone()) {
            return false;
        }
        out.vsDrain.push_back(rate[int(Side::Driver)] / rate[int(Side::Drain)]);
        out.control.push_back(rate[int(Side::Control)] / rate[int(Side::Drain)]);
    }
    return true;
}

inline double Median(std::vector<double> v)
{
    if (v.empty()) {
        return 0.0;
    }
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 == 1 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

// name (the median of the rounds), name_min, name_max, and the same of the
// control as control, control_min, control_max (a second set of rounds in
// the same run: under names of its own).
inline void ReportNamed(benchmark::State& state, const Ratios& ratios, const std::string& name,
                        const std::string& control)
{
    if (ratios.vsDrain.empty()) {
        return;
    }
    const auto [lo, hi] = std::minmax_element(ratios.vsDrain.begin(), ratios.vsDrain.end());
    const auto [clo, chi] = std::minmax_element(ratios.control.begin(), ratios.control.end());
    state.counters[name] = Median(ratios.vsDrain);
    state.counters[name + "_min"] = *lo;
    state.counters[name + "_max"] = *hi;
    state.counters[control] = Median(ratios.control);
    state.counters[control + "_min"] = *clo;
    state.counters[control + "_max"] = *chi;
}

// As ReportNamed under name and "control", with the rounds and the cores
// in the label.
inline void Report(benchmark::State& state, const Ratios& ratios, const std::string& name)
{
    if (ratios.vsDrain.empty()) {
        return;
    }
    ReportNamed(state, ratios, name, "control");
    state.counters["rounds"] = double(ratios.vsDrain.size());
    state.SetLabel(BenchCores::Label());
}

}  // namespace BenchRounds
