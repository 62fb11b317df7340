// The per-transfer scaling plan of the dollar controllers gives, bit for
// bit, what scaling each value on its own gives, for channels with and
// without raw range, offset or span; the Ethernet controllers, which scale
// their own way, make no plan.
#include "Src/Sensors/Dollar/ControllerZK/ControllerTEJ9748.h"
#include "Src/Sensors/Dollar/ControllerZK/EthControllers.h"

#include "Support/BulkScalingCheck.h"

#include <gtest/gtest.h>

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

}  // namespace zk_scale_plan
