// Whole Ethernet frames converted at once against the controllers' scaling
// of each value on its own: every output kind at its limits, distances with
// error codes in every error mode, the 1/36 µs shutter of the QNV890x, and
// the last valid values.
#include "QNV898xTestModels.h"

#include "Support/BulkScalingCheck.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using Q = SensorQNV898x;

struct QnvCase {
    const char* name;
    int32 type;
    // Every output (122 values) or a few.
    bool everything;
    uint32 flags;
    int32 errorMode;
    int32 values;
};

const QnvCase kQnvCases[] = {
    {"QNV8900, every output", 63, true, 0, ZKSensor::Fixed, 122},
    {"QNV8900, every output, last valid", 63, true, 0, ZKSensor::LastValid, 122},
    {"QNV8988, every output, negative errors", 47, true, 0, ZKSensor::NegativeError, 122},
    {"QNV8903, shutter, distance, counter", 62, false, Q::oAddShutter_Ch1 | 1u | Q::oAddCounter, ZKSensor::Fixed, 3},
    {"QNV8984, stamp words, rate, intensity", 46, false,
     1u | Q::oAddIntensity_Ch1 | Q::oAddMeasrate | Q::oAddTimestampLo | Q::oAddTimestampHi, ZKSensor::LastValid, 5},
};

std::unique_ptr<SensorQNV898x> MakeQnv(const QnvCase& c, XJLogFileList& logs)
{
    std::unique_ptr<SensorQNV898x> s = MakeQNV898xModel(c.type, logs);
    s->m_DataOutInterface.store(2);
    s->m_InterfaceType = 3;
    s->m_ScaleErrorValues = c.errorMode;
    s->m_FixedErrorValue = -42.5;
    s->m_Output.m_Flags.store(c.everything ? 0xFFFFFFFFu : c.flags);
    for (int q = 0; c.everything && q < Q::MaxQueue; ++q) {
        for (int id = 0; id < Q::MaxID; ++id) {
            s->m_Output.oCalculation[q][id] = true;
        }
    }
    for (int id = 0; c.everything && id < Q::kStatisticPlaces; ++id) {
        for (int t = 0; t < Q::kStatisticTypes; ++t) {
            s->m_Output.oStatistic[id][t] = true;
        }
    }
    s->m_OutputChanged.store(true);
    s->CalcTransmittedData();
    return s;
}

// The limits of each kind's valid range on Ethernet, the distances' error
// codes, intensity words with flag bits, and extremes.
std::vector<int32> QnvEdges()
{
    return {0,
            1,
            9,
            10,
            999,
            1000,
            1024,
            1025,
            2047,
            0x800,
            0x1400,
            65535,
            65536,
            100000,
            100001,
            262143,
            262144,
            -1,
            -2,
            -262144,
            INT32_MIN,
            INT32_MAX,
            0x7FFFFEFF,
            0x7FFFFF00,
            2147483396,
            2147483400,
            2147483401,
            0x40000100,
            int32(0x80000200u),
            int32(0xC0000000u),
            -1500000,
            2000000};
}

// Per case: every plan against ScaleRawValue; frames of edge and random
// values; then a stream as the controller sends it, valid frames for the
// most part, now and then one with an error code or a value out of its
// range, the last frame cut short by the room there is.
TEST(QNV898xConversion, WholeFramesGiveWhatEachValueGives)
{
    XJLogFileList logs;
    for (const QnvCase& c : kQnvCases) {
        SCOPED_TRACE(c.name);
        // Each check on sensors of its own: scaling keeps the last valid values.
        std::unique_ptr<SensorQNV898x> planned = MakeQnv(c, logs);
        const int32 vpf = planned->ValsPerFrameInRingBuffer();
        ASSERT_EQ(vpf, c.values);
        ASSERT_EQ(planned->BytesPerFrameInRingBuffer(), 4 * vpf + 4);
        std::vector<int32> raws = QnvEdges();
        for (int32 v = -70000; v <= 300000; v += 997) {
            raws.push_back(v);
        }
        EXPECT_EQ(BulkScalingCheck::ExpectPlansMatchScaling(*planned, vpf, raws), vpf);

        const std::vector<int32> values =
            BulkScalingCheck::Values(2, QnvEdges(), size_t(vpf) * 400, uint32(vpf) + uint32(c.type));
        BulkScalingCheck::ExpectSameAsEachValue(*MakeQnv(c, logs), *MakeQnv(c, logs), 2, values, vpf);

        const std::vector<int32> edges = QnvEdges();
        std::vector<int32> stream(size_t(vpf) * 300);
        for (size_t i = 0; i < stream.size(); ++i) {
            const size_t frame = i / size_t(vpf);
            // Valid for every kind: shutter and rate need 1000 .. 100000.
            stream[i] = int32(1000 + (frame * 131 + i) % 60000);
            if ((frame % 11 == 3 || frame + 1 == 300) && i % 5 == 0) {
                stream[i] = edges[(frame + i) % edges.size()];
            }
        }
        BulkScalingCheck::ExpectSameAsEachValue(*MakeQnv(c, logs), *MakeQnv(c, logs), 2, stream, vpf, vpf / 2);
    }
}

// On RS-422 the values are 3-byte groups the class decodes itself: nothing
// is planned there.
TEST(QNV898xConversion, OnlyEthernetFramesArePlanned)
{
    XJLogFileList logs;
    std::unique_ptr<SensorQNV898x> s = MakeQnv(kQnvCases[0], logs);
    s->m_DataOutInterface.store(1);
    EXPECT_FALSE(s->FramesOfWords32());
    ValueScalePlan plan;
    EXPECT_FALSE(s->PlanValueScale(0, plan));
    s->m_DataOutInterface.store(2);
    EXPECT_TRUE(s->FramesOfWords32());
    EXPECT_TRUE(s->PlanValueScale(0, plan));
    // A position outside the layout is left to ScaleRawValue.
    EXPECT_FALSE(s->PlanValueScale(122, plan));
}

}  // namespace
