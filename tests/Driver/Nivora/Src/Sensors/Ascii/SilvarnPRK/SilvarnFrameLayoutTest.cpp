// The frame layout of the Silvarn-module rangefinders as the selected
// outputs give it: value order, frame length of the 4-byte variable format,
// the timestamp period and the positions of the distance and the others.
#include "Src/Sensors/Ascii/SilvarnPRK/SensorSilvarnModels.h"
#include "Src/Sensors/Ascii/VariableFormatDecoder.h"

#include <gtest/gtest.h>

namespace silvarn_layout {

using S = SensorSilvarnPRK;

TEST(SilvarnFrameLayout, OutputsDecideOrderLengthAndTimestampPeriod)
{
    struct Case {
        uint32 bits;
        int32 outputs[3];
        int32 frameLen;
        double period;
        int32 distanceAt;
        int32 otherAt;
    };
    const Case cases[] = {
        {S::oDistance1 | S::oAddTimestamp | S::oAddTemperature,
         {S::kTimestamp, S::kTemperature, S::kDistance},
         13,
         134217728.0,
         2,
         0},
        {S::oDistance1, {S::kDistance, -1, -1}, 5, 0.0, 0, -1},
        {S::oDistance1 | S::oAddTimestamp, {S::kTimestamp, S::kDistance, -1}, 9, 134217728.0, 1, 0},
        {S::oDistance1 | S::oAddTemperature, {S::kTemperature, S::kDistance, -1}, 9, 0.0, 1, 0},
        {0, {-1, -1, -1}, 1, 0.0, -1, -1},
    };
    XJLogFileList logs;
    SensorPRK8836 sensor(logs);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bits);
        sensor.m_Output.store(c.bits);
        sensor.m_OutputChanged.store(true);
        sensor.CalcTransmittedData();
        EXPECT_FALSE(sensor.m_OutputChanged.load());
        for (int32 i = 0; i < 3; ++i) {
            EXPECT_EQ(sensor.ValueOutputIndex(i), c.outputs[i]) << i;
        }
        EXPECT_EQ(sensor.m_VariableDecoder->FrameLen(), c.frameLen);
        EXPECT_DOUBLE_EQ(sensor.SensorTimestampPeriod(), c.period);
        EXPECT_EQ(sensor.FirstOutputOfKind0(), c.distanceAt);
        EXPECT_EQ(sensor.FirstOutputNotOfKind0(), c.otherAt);
    }
    // The timestamp of a frame in milliseconds, from its own value only.
    sensor.m_Output.store(S::oDistance1 | S::oAddTimestamp);
    sensor.m_OutputChanged.store(true);
    sensor.CalcTransmittedData();
    sensor.m_TimestampHelper.m_FrameSensorTimestamp = -1.0;
    sensor.ExtractSensorTimestamp(1, 25000);
    EXPECT_DOUBLE_EQ(sensor.m_TimestampHelper.m_FrameSensorTimestamp, -1.0);
    sensor.ExtractSensorTimestamp(0, 134217727);
    EXPECT_DOUBLE_EQ(sensor.m_TimestampHelper.m_FrameSensorTimestamp, 134217727.0);
}

}  // namespace silvarn_layout
