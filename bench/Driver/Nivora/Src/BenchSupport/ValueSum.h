// The check both sides of a stream benchmark share: every value of every
// frame (scaled, and raw where the driver hands raw values out too) folded
// into one 64-bit sum the same way, so that both do the same work with the
// values and the run fails when the driver hands out other values than
// the stream carried.
#pragma once

#include "BenchSupport/BenchMeasure.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace BenchValues {

class ValueSum {
public:
    // Room for the frames kept is taken here, not while a side runs.
    explicit ValueSum(int values = 0) : values_(values)
    {
        first_.reserve(size_t(kKeptFrames) * size_t(values > 0 ? values : 0));
        firstRaw_.reserve(first_.capacity());
    }

    // Frames kept whole to name the first value that differs.
    static constexpr uint64_t kKeptFrames = 1024;

    int Values() const { return values_; }
    uint64_t Frames() const { return frames_; }

    // One frame's scaled values.
    void Take(const double* scaled)
    {
        if (frames_++ < kKeptFrames) {
            first_.insert(first_.end(), scaled, scaled + values_);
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
        FoldRaw(raw);
        Take(scaled);
    }

    // One frame's raw values alone, where no rule for the scaled ones is
    // known to the plain side.
    void TakeRaw(const int32_t* raw)
    {
        FoldRaw(raw);
        ++frames_;
    }

    bool SameAs(const ValueSum& other) const
    {
        return values_ == other.values_ && frames_ == other.frames_ && sum_ == other.sum_ && rawSum_ == other.rawSum_;
    }

    // The values that differ in the first frame that differs among the
    // frames kept, on stderr.
    void PrintFirstDifferences(const ValueSum& plain) const
    {
        std::fprintf(stderr, "driver %llu frames, plain %llu\n", static_cast<unsigned long long>(frames_),
                     static_cast<unsigned long long>(plain.frames_));
        const size_t n = values_ > 0 ? size_t(values_) : 1;
        const size_t kept =
            std::max(std::min(first_.size(), plain.first_.size()), std::min(firstRaw_.size(), plain.firstRaw_.size()));
        bool differs = false;
        for (size_t i = 0; i < kept; ++i) {
            const double driverScaled = i < first_.size() ? first_[i] : 0.0;
            const double plainScaled = i < plain.first_.size() ? plain.first_[i] : 0.0;
            const int driverRaw = i < firstRaw_.size() ? firstRaw_[i] : 0;
            const int plainRaw = i < plain.firstRaw_.size() ? plain.firstRaw_[i] : 0;
            if (driverScaled != plainScaled || driverRaw != plainRaw) {
                std::fprintf(stderr, "frame %zu, value %zu: driver %.17g (raw %d), plain %.17g (raw %d)\n", i / n,
                             i % n, driverScaled, driverRaw, plainScaled, plainRaw);
                if (i % n + 1 == n) {
                    return;
                }
                differs = true;
            } else if (differs && i % n + 1 == n) {
                return;
            }
        }
        if (!differs) {
            std::fprintf(stderr, "the first %zu frames agree\n", kept / n);
        }
    }

private:
    void FoldRaw(const int32_t* raw)
    {
        if (frames_ < kKeptFrames) {
            firstRaw_.insert(firstRaw_.end(), raw, raw + values_);
        }
        for (int v = 0; v < values_; ++v) {
            rawSum_ = (rawSum_ ^ uint32_t(raw[v])) * kPrime;
        }
    }

    static constexpr uint64_t kPrime = 0x100000001b3ull;
    int values_;
    uint64_t frames_ = 0;
    uint64_t sum_ = 0xcbf29ce484222325ull;
    uint64_t rawSum_ = 0xcbf29ce484222325ull;
    std::vector<double> first_;
    std::vector<int32_t> firstRaw_;
};

// What a sensor hands out for a raw value: its scaled value when valid, the
// driver's default error value (the lowest double) for an error code, and
// -1e10 for anything else.
inline double ValidOrError(bool valid, bool error, double scaled)
{
    return valid ? scaled : error ? std::numeric_limits<double>::lowest() : -1e10;
}

// Decodes a frame of n little-endian 32-bit words into raw, scales each by
// scale(word, position) into scaled and takes them into sum.
template <class Scale>
void TakeWords(ValueSum& sum, const uint8_t* frame, int n, int32_t* raw, double* scaled, Scale&& scale)
{
    for (int v = 0; v < n; ++v) {
        const uint8_t* p = frame + size_t(v) * 4;
        raw[v] = int32_t(uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24));
        scaled[v] = scale(raw[v], v);
    }
    sum.Take(raw, scaled);
}

// The same for a frame's raw values alone.
inline void TakeRawWords(ValueSum& sum, const uint8_t* frame, int n, int32_t* raw)
{
    for (int v = 0; v < n; ++v) {
        const uint8_t* p = frame + size_t(v) * 4;
        raw[v] = int32_t(uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24));
    }
    sum.TakeRaw(raw);
}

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
