// Whole frames converted at once against the controller's scaling of each
// value on its own: raw and scaled values, states and errors that are not
// valid, RS-422 error codes in every error mode, and the last valid values.
#include "Src/Sensors/Ascii/HMQ8662/ControllerHMQ8662.h"
#include "Src/Sensors/Ascii/HMQ8662/HMQ8662Frames.h"

#include "Support/BulkScalingCheck.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

struct HmqCase {
    const char* name;
    int32 output;  // 1 RS-422, 2 Ethernet
    uint32 flags;
    double rangeMin;
    double rangeMax;
    int32 errorMode;
};

const HmqCase kHmqCases[] = {
    {"Ethernet, stamp and six measurements", 2, 0x3Fu | HMQ8662Frames::kTimestampBit, -1.0, -1.0, ZKSensor::Fixed},
    {"Ethernet, three measurements", 2, 0x07u, -1.0, -1.0, ZKSensor::LastValid},
    {"Ethernet, the stamp alone", 2, HMQ8662Frames::kTimestampBit, -1.0, -1.0, ZKSensor::Fixed},
    {"RS-422 with range, fixed", 1, 0x01u, -5.0, 25.0, ZKSensor::Fixed},
    {"RS-422 with range, negative errors", 1, 0x07u, 0.0, 3.0, ZKSensor::NegativeError},
    {"RS-422 without range, last valid", 1, 0x01u, 2.0, 2.0, ZKSensor::LastValid},
    // A stamp selected on RS-422 is never valid there.
    {"RS-422 with a stamp", 1, 0x03u | HMQ8662Frames::kTimestampBit, -1.0, 1.0, ZKSensor::Fixed},
};

std::unique_ptr<ControllerHMQ8662> MakeHmq(const HmqCase& c, XJLogFileList& logs)
{
    auto s = std::make_unique<ControllerHMQ8662>(logs);
    s->m_DataOutInterface.store(c.output);
    s->m_Output.store(c.flags);
    s->m_RangeMin.store(c.rangeMin);
    s->m_RangeMax.store(c.rangeMax);
    s->m_ScaleErrorValues = c.errorMode;
    s->m_FixedErrorValue = -42.5;
    s->m_OutputChanged.store(true);
    s->CalcTransmittedData();
    return s;
}

// Valid and invalid states and errors, measurement extremes and the RS-422
// error codes (bits 16 and 17) beside values past 16 bits.
std::vector<int32> HmqEdges(int32 output)
{
    if (output == 1) {
        return {0, 1, 32767, 65534, 65535, 65536, 0x1FFFF, 0x20000, 0x3FFB9, 0x3FFC2, 0x3FFFF, 262143};
    }
    return {0,
            1,
            2,
            3,
            4,
            5,
            0xFFFF,
            0x10000,
            0x10002,
            0x10003,
            65535,
            65536,
            -1,
            -2,
            INT32_MIN,
            INT32_MAX,
            -1500000,
            2000000,
            0x7FFFFFF5,
            int32(0xFFFF0001u),
            int32(0x80000000u)};
}

// Two controllers set up alike: one converts whole frames, the other
// scales each value in turn.
struct HmqPair {
    HmqPair(const HmqCase& c, XJLogFileList& logs)
        : bulk(MakeHmq(c, logs)), single(MakeHmq(c, logs)), vpf(bulk->ValsPerFrameInRingBuffer())
    {
    }
    std::unique_ptr<ControllerHMQ8662> bulk;
    std::unique_ptr<ControllerHMQ8662> single;
    int32 vpf;
};

TEST(HMQ8662Conversion, WholeFramesGiveWhatEachValueGives)
{
    XJLogFileList logs;
    for (const HmqCase& c : kHmqCases) {
        SCOPED_TRACE(c.name);
        HmqPair p(c, logs);
        const int32 vpf = p.vpf;
        ASSERT_GT(vpf, 0);
        ASSERT_EQ(p.bulk->BytesPerFrameInRingBuffer(), c.output == 2 ? 4 * vpf + 4 : 3 * vpf);
        // Every value index is planned, and each plan scales as ScaleRawValue
        // (on a sensor of its own: scaling keeps the last valid values).
        std::unique_ptr<ControllerHMQ8662> planned = MakeHmq(c, logs);
        std::vector<int32> raws = HmqEdges(c.output);
        for (int32 v = -70000; v <= 70000; v += 997) {
            raws.push_back(v);
        }
        EXPECT_EQ(BulkScalingCheck::ExpectPlansMatchScaling(*planned, vpf, raws), vpf);

        const std::vector<int32> values =
            BulkScalingCheck::Values(c.output, HmqEdges(c.output), size_t(vpf) * 1500, uint32(vpf));
        BulkScalingCheck::ExpectSameAsEachValue(*p.bulk, *p.single, c.output, values, vpf);
    }
}

// Streams as the controller sends them: valid frames for the most part, now
// and then one with a bad state or error word (the fixed value) or an
// RS-422 error code (left to ScaleRawValue, its error mode and the last
// valid value); the last frame cut short by the room there is.
TEST(HMQ8662Conversion, MostlyValidStreamsGiveWhatEachValueGives)
{
    XJLogFileList logs;
    for (const HmqCase& c : kHmqCases) {
        SCOPED_TRACE(c.name);
        HmqPair p(c, logs);
        const int32 vpf = p.vpf;
        ASSERT_GT(vpf, 0);
        const std::vector<int32> edges = HmqEdges(c.output);
        std::vector<int32> values(size_t(vpf) * 600);
        for (size_t i = 0; i < values.size(); ++i) {
            const size_t frame = i / size_t(vpf);
            const int32 kind = p.bulk->KindOf(int32(i % size_t(vpf)));
            // States 0..2, errors 0, measurements and stamps anywhere in 16 bits.
            values[i] = kind >= 6 && kind <= 11    ? int32(frame % 3)
                        : kind >= 12 && kind <= 17 ? 0
                                                   : int32((frame * 131 + i) % 65536);
            if ((frame % 13 == 4 || frame + 1 == 600) && i % 3 == 0) {
                values[i] = edges[(frame + i) % edges.size()];
            }
        }
        BulkScalingCheck::ExpectSameAsEachValue(*p.bulk, *p.single, c.output, values, vpf, vpf / 2);
    }
}

}  // namespace
