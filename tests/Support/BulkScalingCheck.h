// Frames of the ASCII sensors' codings (3-byte RS-422 groups, Ethernet
// words behind an FF marker) and the check that converting them in bulk
// gives, bit for bit, what scaling each value on its own gives.
#pragma once

#include "Base/XJRingBuffer.h"
#include "Src/Core/ZKSensor.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

namespace BulkScalingCheck {

// Spare bytes behind the frames, as the driver's transfer buffer has.
constexpr size_t kPadding = 16;

// output 1 or 5: RS-422 groups (18 bits a value), 2: Ethernet words.
inline bool SerialCoding(int32 output)
{
    return output == 1 || output == 5;
}

inline std::vector<uint8> EncodeFrames(int32 output, const std::vector<int32>& values, int32 vpf)
{
    std::vector<uint8> bytes;
    for (size_t i = 0; i < values.size(); ++i) {
        const uint32 v = uint32(values[i]);
        const bool first = i % size_t(vpf) == 0;
        if (SerialCoding(output)) {
            bytes.push_back(uint8(v & 0x3F));
            bytes.push_back(uint8(0x40 | ((v >> 6) & 0x3F)));
            bytes.push_back(uint8((first ? 0x80 : 0xC0) | ((v >> 12) & 0x3F)));
        } else {
            if (first) {
                bytes.insert(bytes.end(), 4, 0xFF);
            }
            for (int b = 0; b < 4; ++b) {
                bytes.push_back(uint8(v >> (8 * b)));
            }
        }
    }
    bytes.insert(bytes.end(), kPadding, 0);
    return bytes;
}

// Half edge values, half random ones of the coding (18 bits on RS-422).
inline std::vector<int32> Values(int32 output, const std::vector<int32>& edges, size_t count, uint32 seed)
{
    std::mt19937 rng(seed);
    std::vector<int32> values(count);
    for (int32& v : values) {
        const uint32 pick = rng() % 4;
        if (pick < 2) {
            v = edges[rng() % edges.size()];
        } else if (SerialCoding(output)) {
            v = int32(rng() % 262144);
        } else {
            v = pick == 2 ? int32(rng()) : int32(rng() % 4000000) - 1000000;
        }
    }
    return values;
}

// bulk converts the frames of values; single, set up the same way, scales
// each value in turn (so that its last valid values follow the same way).
// The same for frames a test encoded itself (kPadding bytes behind them).
// shortBy: room for that many values less, so the last frame ends inside.
// Both then hold the same last valid values.
inline void ExpectSameAsEachValue(ZKSensor& bulk, ZKSensor& single, const std::vector<uint8>& bytes,
                                  std::vector<int32> values, int32 vpf, int32 shortBy = 0)
{
    const int32 count = int32(bytes.size() - kPadding);
    ASSERT_EQ(count, int32(values.size() / size_t(vpf)) * bulk.BytesPerFrameInRingBuffer());
    values.resize(values.size() - size_t(shortBy));
    std::vector<int32> raw(values.size());
    std::vector<double> scaled(values.size());
    XJReadTimestamps stamps;
    int32 written = 0;
    EXPECT_EQ(bulk.ConvertData(bytes.data(), count, stamps, raw.data(), scaled.data(), int32(raw.size()), &written), 0);
    ASSERT_EQ(written, int32(values.size()));
    ASSERT_EQ(raw, values);
    int32 mismatches = 0;
    for (size_t i = 0; i < values.size(); ++i) {
        const double expected = single.ScaleRawValue(values[i], int32(i % size_t(vpf)), 0.0);
        if (std::memcmp(&expected, &scaled[i], sizeof expected) != 0 && ++mismatches <= 5) {
            ADD_FAILURE() << "value " << i % size_t(vpf) << " of frame " << i / size_t(vpf) << ", raw " << values[i]
                          << ": " << scaled[i] << " instead of " << expected;
        }
    }
    EXPECT_EQ(mismatches, 0);
    for (int32 j = 0; j < vpf; ++j) {
        const int32 output = single.ValueOutputIndex(j);
        const double expected = single.LastValidValue(output);
        const double got = bulk.LastValidValue(output);
        EXPECT_EQ(std::memcmp(&expected, &got, sizeof got), 0)
            << "last valid value of output " << output << ": " << got << " instead of " << expected;
    }
}

inline void ExpectSameAsEachValue(ZKSensor& bulk, ZKSensor& single, int32 output, const std::vector<int32>& values,
                                  int32 vpf, int32 shortBy = 0)
{
    ExpectSameAsEachValue(bulk, single, EncodeFrames(output, values, vpf), values, vpf, shortBy);
}

// Where the sensor plans a value index, the plan gives for every valid raw
// value (and for every invalid one, where it fixes their value) what
// ScaleRawValue gives, bit for bit; returns the planned count.
inline int32 ExpectPlansMatchScaling(ZKSensor& sensor, int32 vpf, const std::vector<int32>& raws)
{
    int32 planned = 0;
    for (int32 j = 0; j < vpf; ++j) {
        ValueScalePlan plan;
        if (!sensor.PlanValueScale(j, plan)) {
            continue;
        }
        ++planned;
        int32 mismatches = 0;
        for (int32 raw : raws) {
            if (!plan.IsValid(raw) && !plan.invalidFixed) {
                continue;
            }
            const double plannedValue = plan.IsValid(raw) ? plan.Apply(raw) : plan.invalidValue;
            const double expected = sensor.ScaleRawValue(raw, j, 0.0);
            if (std::memcmp(&expected, &plannedValue, sizeof expected) != 0 && ++mismatches <= 3) {
                ADD_FAILURE() << "value " << j << ", raw " << raw << ": " << plannedValue << " instead of " << expected;
            }
        }
    }
    return planned;
}

}  // namespace BulkScalingCheck
