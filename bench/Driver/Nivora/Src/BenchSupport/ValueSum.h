// The check both sides of a stream benchmark share: every value of every
// frame (scaled, and raw where the driver hands raw values out too) folded
// into one 64-bit sum the same way, so that both do the same work with the
// values and the run fails when the driver hands out other values than
// the stream carried.
#pragma once

#include "BenchSupport/BenchMeasure.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace BenchValues {

class ValueSum {
public:
    explicit ValueSum(int values = 0) : values_(values) {}

    int Values() const { return values_; }
    uint64_t Frames() const { return frames_; }

    // One frame's scaled values.
    void Take(const double* scaled)
    {
        if (frames_++ == 0) {
            first_.assign(scaled, scaled + values_);
        }
        for (int v = 0; v < values_; ++v) {
            uint64_t bits = 0;
            std::memcpy(&bits, &scaled[v], sizeof bits);
            sum_ = (sum_ ^ bits) * kPrime;
        }
    }

    // One frame's raw and scaled values.
    void Take(const int32_t* raw, const double* scaled)
    {
        if (frames_ == 0) {
            firstRaw_.assign(raw, raw + values_);
        }
        for (int v = 0; v < values_; ++v) {
            rawSum_ = (rawSum_ ^ uint32_t(raw[v])) * kPrime;
        }
        Take(scaled);
    }

    bool SameAs(const ValueSum& other) const
    {
        return values_ == other.values_ && frames_ == other.frames_ && sum_ == other.sum_ && rawSum_ == other.rawSum_;
    }

    // The first frame's values that differ, on stderr.
    void PrintFirstDifferences(const ValueSum& plain) const
    {
        std::fprintf(stderr, "driver %llu frames, plain %llu\n", static_cast<unsigned long long>(frames_),
                     static_cast<unsigned long long>(plain.frames_));
        for (size_t v = 0; v < first_.size() && v < plain.first_.size(); ++v) {
            if (first_[v] != plain.first_[v]) {
                std::fprintf(stderr, "first frame, value %zu: driver %.17g, plain %.17g\n", v, first_[v],
                             plain.first_[v]);
            }
        }
        for (size_t v = 0; v < firstRaw_.size() && v < plain.firstRaw_.size(); ++v) {
            if (firstRaw_[v] != plain.firstRaw_[v]) {
                std::fprintf(stderr, "first frame, raw value %zu: driver %d, plain %d\n", v, firstRaw_[v],
                             plain.firstRaw_[v]);
            }
        }
    }

private:
    static constexpr uint64_t kPrime = 0x100000001b3ull;
    int values_;
    uint64_t frames_ = 0;
    uint64_t sum_ = 0xcbf29ce484222325ull;
    uint64_t rawSum_ = 0xcbf29ce484222325ull;
    std::vector<double> first_;
    std::vector<int32_t> firstRaw_;
};

// false, with the run failed (and the program's exit 1), when the driver's
// values differ from the plain side's.
inline bool SameValues(benchmark::State& state, const ValueSum& driver, const ValueSum& plain)
{
    if (driver.SameAs(plain)) {
        return true;
    }
    driver.PrintFirstDifferences(plain);
    BenchMeasure::FailRun(state, "the driver's values differ from the stream's");
    return false;
}

}  // namespace BenchValues
