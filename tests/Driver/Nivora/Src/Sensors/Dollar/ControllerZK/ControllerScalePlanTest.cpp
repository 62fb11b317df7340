// The per-transfer scaling plan of the dollar controllers gives, bit for
// bit, what scaling each value on its own gives, for channels with and
// without raw range, offset or span, and for the KH1466's measuring range;
// the Ethernet controllers, which scale their own way, make no plan. Frames of value groups converted in bulk
// give the same raw and scaled values as each value on its own.
#include "Src/Sensors/Dollar/ControllerZK/ControllerFrames.h"
#include "Src/Sensors/Dollar/ControllerZK/ControllerRVM0126.h"
#include "Src/Sensors/Dollar/ControllerZK/ControllerTEJ9748.h"
#include "Src/Sensors/Dollar/ControllerZK/EthControllers.h"
#include "Src/Sensors/Dollar/ControllerZK/SensorKH1466.h"

#include "Support/BulkScalingCheck.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace zk_scale_plan {

struct Channel {
    double range, offset, rawMin, rawMax;
};

const Channel kChannels[] = {
    {10.0, 0.0, 0.0, 65535.0},     {2.5, -1.25, 32768.0, 65535.0}, {1000.0, 0.3, -8388608.0, 8388607.0},
    {0.1, 0.0, 0.0, 1.0},          {7.0, 3.0, 100.0, 100.0},       {3.0, 0.0, 1e9, -1e9},
    {-4.0, 12.5, 0.0, 16777215.0}, {1e-3, 1e-7, 12345.0, 54321.0},
};

TEST(ControllerScalePlan, PlanMatchesScalingEachValueBitForBit)
{
    XJLogFileList logs;
    ControllerTEJ9748 tej(logs);
    const int32 n = int32(sizeof kChannels / sizeof kChannels[0]);
    for (int32 i = 0; i < n; ++i) {
        ControllerChannel& c = tej.m_Channels[i];
        c.m_Range = kChannels[i].range;
        c.m_Offset = kChannels[i].offset;
        c.m_RawRangeMin = kChannels[i].rawMin;
        c.m_RawRangeMax = kChannels[i].rawMax;
        // Reversed, so that a value index that is not its channel shows.
        tej.m_SelectedData[i] = n - 1 - i;
    }
    tej.m_TransmittedDataCnt = n;
    std::vector<int32> raws = {0, 1, -1, 65535, 32768, 100, INT32_MIN, INT32_MAX, 8388607, -8388608};
    const std::vector<int32> random = BulkScalingCheck::Values(2, raws, 20000, 7);
    raws.insert(raws.end(), random.begin(), random.end());
    // The channel without a span keeps its own path.
    EXPECT_EQ(BulkScalingCheck::ExpectPlansMatchScaling(tej, n, raws), n - 1);

    ControllerKH0366 eth(logs);
    ValueScalePlan plan;
    EXPECT_FALSE(eth.PlanValueScale(0, plan));
}

// Eight channels of the table, the frame's groups in reverse channel order;
// with allPlanned the channel without a span takes another's settings, so
// that every value of a frame is planned.
void SetUpChannels(ControllerZK& c, bool allPlanned, int32 count = 8)
{
    for (int32 i = 0; i < count; ++i) {
        const Channel& from = kChannels[allPlanned && i == 4 ? 2 : i];
        ControllerChannel& ch = c.m_Channels[i];
        ch.m_Range = from.range;
        ch.m_Offset = from.offset;
        ch.m_RawRangeMin = from.rawMin;
        ch.m_RawRangeMax = from.rawMax;
        c.m_SelectedData[i] = count - 1 - i;
    }
    c.m_TransmittedDataCnt = count;
}

TEST(ControllerScalePlan, GroupFramesConvertedInBulkMatchEachValue)
{
    XJLogFileList logs;
    ControllerTEJ9748 tej(logs), tejSingle(logs);
    ControllerRVM0126 rvm(logs), rvmSingle(logs);
    struct {
        ControllerZK* bulk;
        ControllerZK* single;
        bool signedGroups;
        bool allPlanned;
        // Channels a frame: 7 and 3 leave groups behind the last four whole
        // (the RVM0126 plans its four channels only).
        int32 channels;
    } const cases[] = {{&tej, &tejSingle, false, false, 8}, {&rvm, &rvmSingle, true, false, 8},
                       {&tej, &tejSingle, false, true, 8},  {&rvm, &rvmSingle, true, true, 8},
                       {&tej, &tejSingle, false, true, 7},  {&rvm, &rvmSingle, true, true, 4},
                       {&rvm, &rvmSingle, true, true, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bulk->SensorType());
        SCOPED_TRACE(c.allPlanned ? "every value planned" : "one value scaled on its own");
        SCOPED_TRACE(c.channels);
        SetUpChannels(*c.bulk, c.allPlanned, c.channels);
        SetUpChannels(*c.single, c.allPlanned, c.channels);
        const size_t n = size_t(c.channels);
        ASSERT_EQ(c.bulk->BytesPerFrameInRingBuffer(), int32(4 * n));
        std::mt19937 rng(uint32(c.bulk->SensorType()));
        std::vector<int32> values(n * 2000);
        std::vector<uint8> bytes(values.size() * 4 + BulkScalingCheck::kPadding, 0);
        for (size_t i = 0; i < values.size(); ++i) {
            const int32 v = int32(rng() % 16777216u);
            values[i] = c.signedGroups && (rng() & 1) ? v - 16777216 : v;
            ControllerFrames::EncodeGroup(bytes.data() + 4 * i, c.bulk->SensorType(), int32(n - 1 - i % n), values[i]);
        }
        BulkScalingCheck::ExpectSameAsEachValue(*c.bulk, *c.single, bytes, values, c.channels);
    }
}

TEST(ControllerScalePlan, KH1466RangeAsOnePlanAndInBulk)
{
    XJLogFileList logs;
    SensorKH1466 bulk(logs), single(logs);
    std::vector<int32> raws = {0, 1, 65535, 65536, 131071, 262143};
    const std::vector<int32> random = BulkScalingCheck::Values(1, raws, 4000, 11);
    raws.insert(raws.end(), random.begin(), random.end());
    // No range yet: the raw value itself.
    for (double range : {0.0, 2000.0, 0.5, 12.7}) {
        SCOPED_TRACE(range);
        bulk.m_Range = range;
        single.m_Range = range;
        EXPECT_EQ(BulkScalingCheck::ExpectPlansMatchScaling(bulk, 1, raws), 1);
        BulkScalingCheck::ExpectSameAsEachValue(bulk, single, 1, random, 1);
    }
}

}  // namespace zk_scale_plan
