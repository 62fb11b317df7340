// The plain peer of the data-path benchmarks that hand out values: the
// bytes copied into a ring and out again, as the plain copy does, and then
// every 3-byte value of their frames decoded, scaled and folded into a
// value sum, as the driver hands them out.
#pragma once

#include "BenchSupport/BenchMeasure.h"
#include "BenchSupport/ValueSum.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace BenchMeasure {

// ms that copying blocks times block (whole frames of vals 3-byte values)
// into a ring of ringBytes and out again and decoding every value, scaled
// by scale(raw), into sum takes.
template <class Scale>
double DecodeThroughRing(const std::string& block, long long blocks, size_t ringBytes, int vals, Scale&& scale,
                         BenchValues::ValueSum& sum)
{
    std::vector<int32_t> raw(static_cast<size_t>(vals), 0);
    std::vector<double> scaled(raw.size());
    const size_t frameBytes = size_t(vals) * 3;
    return CopyThroughRingEach(block, blocks, ringBytes, block.size(), [&](const uint8_t* out, size_t bytes) {
        for (size_t f = 0; f + frameBytes <= bytes; f += frameBytes) {
            for (int v = 0; v < vals; ++v) {
                const uint8_t* p = out + f + size_t(v) * 3;
                raw[size_t(v)] = int32_t((p[0] & 0x3F) | (p[1] & 0x3F) << 6 | (p[2] & 0x3F) << 12);
                scaled[size_t(v)] = scale(raw[size_t(v)]);
            }
            sum.Take(raw.data(), scaled.data());
        }
    });
}

// The plain decoding beside a feed-and-transfer benchmark, by values per
// frame (1 .. 8): its values a second and its values.
struct DecodePeer {
    double valuesPerSecond[9] = {};
    BenchValues::ValueSum values[9];

    static size_t Slot(int vals) { return size_t(vals < 8 ? vals : 8); }

    // The benchmark body for frames of state.range(0) values: block holds
    // framesPerBlock of them, valuesPerRun values go through per iteration,
    // each scaled by scale(raw).
    template <class Scale>
    void Run(benchmark::State& state, const std::string& block, long long valuesPerRun, int framesPerBlock,
             size_t ringBytes, Scale&& scale)
    {
        const int vals = int(state.range(0));
        const long long blocks = valuesPerRun / (static_cast<long long>(framesPerBlock) * vals);
        BenchValues::ValueSum& sum = values[Slot(vals)];
        sum = BenchValues::ValueSum(vals);
        valuesPerSecond[Slot(vals)] = RunPlainIterations(state, double(blocks) * framesPerBlock * vals, [&] {
            return DecodeThroughRing(block, blocks, ringBytes, vals, scale, sum);
        });
    }

    // The driver's values of a run of frames of vals values beside the
    // decoding's (when it ran first): "vs_decode" is the ratio of values a
    // second; false, with the run failed, when the values differ.
    bool Beside(benchmark::State& state, int vals, double driverValues, double seconds,
                const BenchValues::ValueSum& driver) const
    {
        const double decoded = valuesPerSecond[Slot(vals)];
        if (decoded <= 0.0 || values[Slot(vals)].Frames() == 0) {
            return true;
        }
        const double perSecond = seconds > 0.0 ? driverValues / seconds : 0.0;
        state.counters["vs_decode"] = perSecond / decoded;
        return BenchValues::SameValues(state, driver, values[Slot(vals)]);
    }
};

}  // namespace BenchMeasure
