// The frame side of the QNV894x series on objects that are not open: the
// layout the output selection gives, raw values to measurements on both
// data outputs, validity and error values, the sensor's time stamps, the
// sample rate, and the description of the transmitted values.
#include "Src/Core/SensorFactory.h"
#include "Src/Sensors/Ascii/QNV894x/SensorQNV894xModels.h"

#include "Support/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

using Q = SensorQNV894x;

// Holds one sensor object, built by the registered creation function and driven without a
// connection. The tests write the sensor's members directly (data output, flags, ranges,
// statistics), then call its layout, scaling, time stamp or description methods and compare. Use
// must run first, since the other helpers dereference m_Sensor. It also replaces the object, so
// settings made before it are gone. Members are destroyed in reverse order, so the sensor goes
// before the capture and the log list it was created with.
class QNV894xData : public ::testing::Test {
protected:
    // Builds a fresh sensor of the given type and sets its data output: 1 is RS-422, 2 is
    // Ethernet, 0 is none. A failed ASSERT returns from this helper but does not end the calling
    // test.
    void Use(int32 type, int32 dataOut)
    {
        SensorCreateFunction create = RegisteredSensorClass(type);
        ASSERT_NE(create, nullptr);
        // The cast yields null when the type number belongs to another class; the check after it
        // reports that here.
        m_Sensor.reset(dynamic_cast<Q*>(create(m_Logs)));
        ASSERT_NE(m_Sensor, nullptr);
        m_Sensor->m_DataOutInterface.store(dataOut);
    }
    // Selects the flags (and nothing else) and rebuilds the layout.
    std::vector<int32> Layout(uint32 flags, uint32 video = 0)
    {
        m_Sensor->m_Output.m_Flags.store(flags);
        m_Sensor->m_Output.m_Video.store(video);
        // CalcTransmittedData rebuilds the list when this flag is set. With the flag clear, the
        // previous layout would come back.
        m_Sensor->m_OutputChanged.store(true);
        m_Sensor->CalcTransmittedData();
        return Selected();
    }
    std::vector<int32> Selected() const
    {
        // The count limits the copy, so the -1 that ends the list is not part of the result.
        const int32 n = m_Sensor->m_ValsPerFrameFromSensor.load();
        return std::vector<int32>(m_Sensor->m_SelectedData, m_Sensor->m_SelectedData + n);
    }
    // Value position 0 carries signal out; the frame path's scaling of raw.
    double Scaled(int32 out, int32 raw)
    {
        // Position 0 is overwritten without touching the value count, so signals can be tried one
        // after another without building a layout.
        m_Sensor->m_SelectedData[0] = out;
        return m_Sensor->ScaleRawValue(raw, 0, 0.0);
    }
    bool Valid(int32 out, int32 raw)
    {
        m_Sensor->m_SelectedData[0] = out;
        return m_Sensor->IsValidValue(raw, 0, 0.0);
    }
    // Tells whether raw lies in the signal's error band. A raw value can fail both this and Valid,
    // for example 262144 as an RS-422 distance.
    bool ErrorCode(int32 out, int32 raw)
    {
        m_Sensor->m_SelectedData[0] = out;
        return m_Sensor->IsRawErrorValue(raw, 0);
    }

    XJLogFileList m_Logs;
    LogCapture m_Capture{m_Logs};
    std::unique_ptr<Q> m_Sensor;
};

// The expected lists hold signal numbers in frame order. For peak k (from 0) of channel 1 the
// distance is k, the intensity 12 + k, the unlinearized distance 24 + k and the symmetry 36 + k;
// channel 2 adds 6 to each.
TEST_F(QNV894xData, LayoutFollowsTheSelection)
{
    Use(67, 1);
    // An intensity comes directly before its own distance, so two peaks give 12, 0, 13, 1. The
    // counter, 61, follows the peaks.
    EXPECT_EQ(Layout(Q::oDistance1_Ch1 | Q::oDistance2_Ch1 | Q::oAddIntensity_Ch1 | Q::oAddCounter),
              (std::vector<int32>{12, 0, 13, 1, 61}));
    // Five values were selected, so index 5 is the first free place and holds the end mark.
    EXPECT_EQ(m_Sensor->m_SelectedData[5], -1);
    // Companions of an unselected peak are never sent.
    EXPECT_EQ(Layout(Q::oAddIntensity_Ch1 | Q::oUnlinDist_Ch1 | Q::oPeakSymmetry_Ch1 | Q::oDistance3_Ch1),
              (std::vector<int32>{26, 14, 2, 38}));
    // Intensity without a distance adds nothing, but the shutter time, 48, does not depend on a
    // peak.
    EXPECT_EQ(Layout(Q::oAddIntensity_Ch1 | Q::oAddShutter_Ch1), (std::vector<int32>{48}));
    // The high word of the time stamp comes before the low word.
    EXPECT_EQ(Layout(Q::oAddTimestampLo | Q::oAddTimestampHi | Q::oAddTimestamp | Q::oAddMeasrate),
              (std::vector<int32>{56, 58, 60, 59}));

    // Everything: all 101 signals, in the controller's order.
    std::vector<int32> all = {48, 49, 50, 51};
    // A peak's four values stay together; k = 2 gives 26, 14, 2, 38, the order of the single-peak
    // case above.
    for (int32 k = 0; k < 6; ++k) {
        all.insert(all.end(), {24 + k, 12 + k, k, 36 + k});
    }
    // Shutter time and encoders of channel 2 sit between the peaks of the two channels, whereas
    // those of channel 1 open the frame.
    all.insert(all.end(), {52, 53, 54, 55});
    for (int32 k = 0; k < 6; ++k) {
        all.insert(all.end(), {30 + k, 18 + k, 6 + k, 42 + k});
    }
    all.insert(all.end(), {56, 57, 58, 60, 59, 61});
    // 62 to 91 are the 30 calculated values (three queues of ten), 92 to 100 the nine statistics
    // (three by three). With the 62 signals before them that makes 101.
    for (int32 s = 62; s <= 100; ++s) {
        all.push_back(s);
    }
    // Calculations and statistics are selected in bool arrays of their own, outside m_Flags, so a
    // flag word with every bit set does not cover them.
    for (auto& queue : m_Sensor->m_Output.oCalculation) {
        for (bool& b : queue) {
            b = true;
        }
    }
    for (auto& place : m_Sensor->m_Output.oStatistic) {
        for (bool& b : place) {
            b = true;
        }
    }
    EXPECT_EQ(Layout(0xFFFFFFFFu), all);
    EXPECT_EQ(all.size(), 101u);
    EXPECT_EQ(m_Sensor->MaxValuesPerFrame(), 101);

    // Without the changed flag nothing is rebuilt and nothing is logged.
    const int lines = m_Capture.Count("SensorQNV894x::CalcTransmittedData");
    // The flag word now names a single distance, but with the changed flag clear the old 101
    // values must stay in place.
    m_Sensor->m_Output.m_Flags.store(Q::oDistance1_Ch1);
    m_Sensor->m_OutputChanged.store(false);
    m_Sensor->CalcTransmittedData();
    EXPECT_EQ(Selected(), all);
    EXPECT_EQ(m_Capture.Count("SensorQNV894x::CalcTransmittedData"), lines);

    // Clearing the selection: one pair of lines per set field, then an empty layout.
    m_Sensor->m_OutputChanged.store(false);
    m_Sensor->m_SettingsChanged.store(false);
    // The calculation arrays are still set from the full layout, which is where the 30 log lines
    // checked below come from.
    m_Sensor->m_Output.m_Flags.store(Q::oDistance1_Ch1 | Q::oAddCounter);
    m_Sensor->m_Output.m_Video.store(Q::oVideoDark_Ch1);
    // Clearing also rebuilds the layout: the list is empty afterwards without a separate call of
    // CalcTransmittedData.
    m_Sensor->ClearOutputInfo();
    EXPECT_TRUE(Selected().empty());
    EXPECT_EQ(m_Sensor->m_SelectedData[0], -1);
    EXPECT_TRUE(m_Sensor->m_SettingsChanged.load());
    EXPECT_EQ(m_Capture.Count("m_Output.oDistance1_Ch1= 0, set m_OutputChanged to true"), 1);
    EXPECT_EQ(m_Capture.Count("m_Output.oVideoDark_Ch1= 0, set m_OutputChanged to true"), 1);
    EXPECT_EQ(m_Capture.Count("m_Output.oCalculation[compQueue][compPlace]= 0, set m_OutputChanged to true"), 30);
    EXPECT_EQ(m_Capture.Count("m_Output.oDistance2_Ch1= 0"), 0) << "a clear flag is passed over";
    // An empty selection: no line, no flag.
    m_Sensor->m_SettingsChanged.store(false);
    // Earlier clearing has already logged, so the count is taken first and compared afterwards.
    const int before = m_Capture.Count("SensorQNV894x::ClearOutputInfo");
    m_Sensor->ClearOutputInfo();
    EXPECT_EQ(m_Capture.Count("SensorQNV894x::ClearOutputInfo"), before);
    EXPECT_FALSE(m_Sensor->m_SettingsChanged.load());
}

// The finders return a position in the frame, not a signal number, and -1 when nothing matches.
// Kind 0 stands for distances, kind 1 for intensities and kind 2 for shutter times.
TEST_F(QNV894xData, FramePositionFinders)
{
    Use(64, 1);
    struct Case {
        std::vector<int32> list;
        int32 distance, additional, intensity, shutter;
    };
    // In {48, 24, 12, 0, 61, 62} the distance is found at 3, because the unlinearized 24 does not
    // count as one. In {62, 92, 52} FirstOutputNotOfKind0 gives 2: it passes over calculations and
    // statistics as well as distances.
    for (const Case& c : {Case{{}, -1, -1, -1, -1}, Case{{0, 6, 12, 18}, 0, 2, 2, -1}, Case{{0, 1, 36}, 0, 2, -1, -1},
                          Case{{48, 24, 12, 0, 61, 62}, 3, 0, 2, 0}, Case{{62, 92, 52}, -1, 2, -1, 2}}) {
        // The rest is filled with -1, as in a built layout, so nothing of a longer list from the
        // case before remains.
        for (int32 i = 0; i < Q::kMaxTransmittedValues; ++i) {
            m_Sensor->m_SelectedData[i] = i < int32(c.list.size()) ? c.list[size_t(i)] : -1;
        }
        m_Sensor->m_ValsPerFrameFromSensor.store(int32(c.list.size()));
        EXPECT_EQ(m_Sensor->FirstOutputOfKind0(), c.distance);
        EXPECT_EQ(m_Sensor->FirstOutputNotOfKind0(), c.additional);
        EXPECT_EQ(m_Sensor->FirstOutputOfKind1(), c.intensity);
        EXPECT_EQ(m_Sensor->FirstOutputOfKind2(), c.shutter);
    }
}

// On RS-422 a distance is lower + (raw - 98232) * (upper - lower) / 65536. With the range [2, 12],
// raw 131000 lies 32768 steps up, half the range, and gives 7. The result -1e10 marks a raw value
// without a measurement.
TEST_F(QNV894xData, RawValuesBecomeMeasurements)
{
    struct Case {
        int32 dataOut;
        int32 out;
        int32 raw;
        double value;
    };
    const double inf = std::numeric_limits<double>::infinity();
    // Some scales differ between the outputs. Shutter time is raw / 9 on RS-422 and raw / 36 on
    // Ethernet; the measuring rate is 18000 / raw against 36000 / raw, so 720 and 1440 both mean
    // 25. Symmetry on RS-422 is a signed 18-bit number in sixteenths: 131072 stands for -131072
    // and gives -8192. Time stamps go from microseconds to seconds, and one step of the high word
    // is 65536 microseconds, so 2 gives 0.131072.
    const Case cases[] = {
        // RS-422: distances over the channel's range [2, 12].
        {1, 0, 98232, 2.0},
        {1, 0, 163768, 12.0},
        {1, 5, 131000, 2.0 + 32768.0 * 10.0 / 65536.0},
        {1, 62, 163768, 12.0},
        {1, 0, 262071, 2.0 + (262071.0 - 98232.0) * 10.0 / 65536.0},
        // Error codes and values that are neither.
        {1, 0, 262073, -10000000001.0},
        {1, 0, 262080, -10000000008.0},
        {1, 0, 262081, -1e10},
        {1, 0, 262082, -1e10},
        {1, 0, 262144, -1e10},
        {1, 0, -1, -1e10},
        {1, 12, 512, 50.0},
        {1, 12, 1025, -1e10},
        {1, 24, 1024, 2.0},
        {1, 36, 131071, 8191.9375},
        {1, 36, 131072, -8192.0},
        {1, 36, 262143, -0.0625},
        {1, 48, 900, 100.0},
        {1, 48, 9, -1e10},
        {1, 56, 720, 25.0},
        {1, 56, 180000, 0.1},
        {1, 56, 1000, 18.0},
        {1, 57, 1000, 100.0},
        {1, 58, 262143, 0.262143},
        {1, 59, 65535, 0.065535},
        {1, 60, 2, 0.131072},
        {1, 49, 262143, 262143.0},
        {1, 61, 7, 7.0},
        // Ethernet: distances in nm.
        {2, 0, 1500000, 1.5},
        {2, 0, -2500000, -2.5},
        {2, 0, 2147483391, 2147.483391},
        {2, 0, 2147483392, -1e10},
        {2, 0, 2147483396, -10000000004.0},
        {2, 0, 2147483400, -10000000008.0},
        {2, 0, 2147483401, -1e10},
        {2, 12, 3072, -1e10},
        {2, 12, 0x00FF0200, 50.0},
        {2, 12, 0x00000800, -1e10},
        {2, 12, int32(0x40000000u), -1e10},
        {2, 36, 262144, 1.0},
        {2, 48, 3600, 100.0},
        {2, 48, 100001, 100001.0 / 36.0},
        {2, 56, 1440, 25.0},
        {2, 56, 1000, -1e10},
        {2, 58, 1500000, 1.5},
        {2, 60, 1, 0.065536},
        {2, 61, -5, -5.0},
        // No data output: nothing is valid.
        {0, 0, 1000, -1e10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("interface " + std::to_string(c.dataOut) + " signal " + std::to_string(c.out) + " raw " +
                     std::to_string(c.raw));
        // A new sensor for each case keeps ranges and scaling plans of earlier cases out of the
        // result. The range has to be set after this call, because a new object has none.
        Use(66, c.dataOut);
        m_Sensor->m_SensorInfo[Q::Ch1].m_Range[Q::LOWER] = 2.0;
        m_Sensor->m_SensorInfo[Q::Ch1].m_Range[Q::UPPER] = 12.0;
        // With 3, an error code keeps its number below -1e10: 262073 is one above the start of the
        // band, 262072, and gives -1e10 - 1. The numbers end at 8, so 262081 gives plain -1e10. On
        // Ethernet the band starts at 2147483392, and 2147483396 gives -1e10 - 4.
        m_Sensor->m_ScaleErrorValues = 3;
        EXPECT_DOUBLE_EQ(Scaled(c.out, c.raw), c.value);
    }
    // The conversion alone: no range, raw 0 for the rate, other interfaces.
    Use(66, 1);
    EXPECT_DOUBLE_EQ(m_Sensor->RawToScaled(98232, 0), 98232.0) << "without a range the raw value";
    m_Sensor->m_SensorInfo[Q::Ch1].m_Range[Q::LOWER] = 2.0;
    m_Sensor->m_SensorInfo[Q::Ch1].m_Range[Q::UPPER] = 12.0;
    // The conversion does not know the error band: its first code scales on.
    for (const std::pair<int32, double>& c :
         std::vector<std::pair<int32, double>>{{98232, 2.0}, {163768, 12.0}, {262072, 27.0}}) {
        // For the error code 262072 the formula runs on: 2 + 163840 * 10 / 65536 = 27.
        EXPECT_DOUBLE_EQ(m_Sensor->RawToScaled(c.first, 0), c.second) << c.first;
    }
    m_Sensor->m_SensorInfo[Q::Ch1].m_Range[Q::LOWER] = 0.0;
    m_Sensor->m_SensorInfo[Q::Ch1].m_Range[Q::UPPER] = 0.0;
    m_Sensor->m_DataOutInterface.store(2);
    // 3072 is 0xC00, and its low eleven bits are 0x400 = 1024, which is 100 %. The frame path
    // refuses the same raw value because bit 11 is set, so validity has to be tested before
    // converting.
    EXPECT_DOUBLE_EQ(m_Sensor->RawToScaled(3072, 12), 100.0) << "the low eleven bits";
    m_Sensor->m_DataOutInterface.store(1);
    // The rate has raw as its divisor, so 0 gives infinity. The conversion itself does not guard
    // against it.
    EXPECT_DOUBLE_EQ(m_Sensor->RawToScaled(0, 56), inf);
    // The high word is widened to 64 bits with its sign and then taken as unsigned before the
    // shift by 16, so -1 becomes a huge positive time and not a negative one.
    EXPECT_DOUBLE_EQ(m_Sensor->RawToScaled(-1, 60), double(uint64(int64(-1)) << 16) / 1e6);
    // 101 is one past the last signal, and its raw value is returned unscaled.
    EXPECT_DOUBLE_EQ(m_Sensor->RawToScaled(5, 101), 5.0);
    // Signal 95 is 92 + 1 * 3 + 0, that is m_Statistic[1][0]. Its m_Queue names the channel whose
    // range scales the value; -1 means no channel.
    m_Sensor->m_Statistic[1][0].m_Queue = -1;
    m_Sensor->m_SensorInfo[Q::Ch1].m_Range[Q::UPPER] = 10.0;
    EXPECT_DOUBLE_EQ(m_Sensor->RawToScaled(163768, 95), 163768.0) << "a statistic without channel";
    m_Sensor->m_Statistic[1][0].m_Queue = Q::Ch1;
    // The lower end is still 0 from above, so the result is 65536 * 10 / 65536 = 10.
    EXPECT_DOUBLE_EQ(m_Sensor->RawToScaled(163768, 95), 10.0);
    // 3 is neither of the two data outputs: the conversion passes raw through, and a raw value
    // that is an error code on RS-422 gets plain -1e10.
    m_Sensor->m_DataOutInterface.store(3);
    EXPECT_DOUBLE_EQ(m_Sensor->RawToScaled(1500000, 0), 1500000.0);
    EXPECT_DOUBLE_EQ(m_Sensor->ErrorValue(262080, 0, 1), -1e10);
}

// The frame path keeps a plan per position; its results are those of the
// tests and the conversion one by one, also after the interface, the
// range or a statistic's channel changed.
TEST_F(QNV894xData, FramePathEqualsTheValueRules)
{
    Use(67, 1);
    m_Sensor->m_ScaleErrorValues = 3;
    m_Sensor->m_SensorInfo[Q::Sys].m_Range[Q::LOWER] = -5.0;
    m_Sensor->m_SensorInfo[Q::Sys].m_Range[Q::UPPER] = 5.0;
    // m_Statistic[1][1] is signal 96. It starts on the Sys range of -5 to 5, which differs from
    // the Ch1 ranges below, so a plan that missed the later switch to Ch1 would show in the
    // result.
    m_Sensor->m_Statistic[1][1].m_Queue = Q::Sys;
    for (int32 i = 0; i < Q::kMaxTransmittedValues; ++i) {
        // Position and signal number are made equal, so pos can be read as the signal in the loops
        // and in the failure text.
        m_Sensor->m_SelectedData[i] = i;
    }
    // Raw values at and beside the limits of both outputs, such as 719 and 720 for the rate on
    // RS-422. The last one is written as a subtraction because 2147483648 does not fit a 32-bit
    // int.
    const int32 raws[] = {0,          1,
                          9,          10,
                          511,        512,
                          719,        720,
                          1024,       1025,
                          1440,       2047,
                          3072,       65535,
                          65536,      100000,
                          100001,     131071,
                          131072,     180000,
                          262071,     262072,
                          262080,     262081,
                          262082,     262143,
                          262144,     360000,
                          400001,     0x00FF0200,
                          0x40000400, 2147483391,
                          2147483392, 2147483400,
                          2147483647, -1,
                          -2500000,   -2147483647 - 1};
    struct Step {
        int32 dataOut;
        double lower, upper;
        int32 statisticQueue;
    };
    // The sensor object stays the same across the steps. Each step after the first changes the
    // range, the statistic's channel or the data output, so a plan kept from the step before has
    // to be recognised as out of date.
    for (const Step& step : {Step{1, 0.0, 0.0, Q::Sys}, Step{1, 2.0, 12.0, Q::Sys}, Step{1, 2.0, 12.0, Q::Ch1},
                             Step{2, 2.0, 12.0, Q::Ch1}, Step{1, 0.0, 10.0, -1}, Step{0, 0.0, 10.0, -1}}) {
        m_Sensor->m_DataOutInterface.store(step.dataOut);
        m_Sensor->m_SensorInfo[Q::Ch1].m_Range[Q::LOWER] = step.lower;
        m_Sensor->m_SensorInfo[Q::Ch1].m_Range[Q::UPPER] = step.upper;
        m_Sensor->m_Statistic[1][1].m_Queue = step.statisticQueue;
        for (int32 pos = 0; pos < Q::kMaxTransmittedValues; ++pos) {
            for (int32 raw : raws) {
                double expected = -1e10;
                // Valid values are converted, error codes get their error value, and anything else
                // stays at -1e10. The validity test has to come first, since RawToScaled also
                // turns error codes into plausible numbers.
                if (m_Sensor->IsValidValue(raw, pos, 0.0)) {
                    expected = m_Sensor->RawToScaled(raw, pos);
                } else if (m_Sensor->IsRawErrorValue(raw, pos)) {
                    expected = m_Sensor->ErrorValue(raw, pos, 1);
                }
                const double got = m_Sensor->ScaleRawValue(raw, pos, 0.0);
                // The comparison is exact, so both ways must do the same arithmetic down to the
                // last bit. ASSERT stops at the first mismatch instead of printing one for every
                // combination.
                ASSERT_TRUE(got == expected) << "interface " << step.dataOut << " signal " << pos << " raw " << raw
                                             << ": " << got << " != " << expected;
            }
        }
    }
}

// Valid and error are not opposites. An RS-422 distance is valid up to 262071, an error code from
// 262072 to 262143, and neither from 262144 on, which no longer fits 18 bits. On Ethernet the
// error band runs from 2147483392 to 2147483647.
TEST_F(QNV894xData, ValidityAndErrorCodesAtTheEdges)
{
    struct Case {
        int32 dataOut;
        int32 out;
        int32 raw;
        bool valid;
        bool error;
    };
    // An Ethernet intensity needs bit 11 and the top two bits clear and at most 1024 in the low
    // eleven bits, while bits 16 to 29 may be set: 0x3FFF0400 passes, 0x0401 does not. The rate
    // limits follow from 0.1 to 25: on Ethernet 36000 / 1440 is exactly 25, 1439 would be above
    // it, and 360001 would fall below 0.1.
    const Case cases[] = {
        {1, 0, 262071, true, false},
        {1, 0, 262072, false, true},
        {1, 0, 262143, false, true},
        {1, 0, 262144, false, false},
        {1, 0, -1, false, false},
        {1, 100, 0, true, false},
        {1, 12, 1024, true, false},
        {1, 24, 262143, true, false},
        {1, 36, 262144, false, false},
        {1, 48, 9, false, false},
        {1, 48, 100001, false, false},
        {1, 56, 1000, true, false},
        {1, 56, 719, false, false},
        {1, 57, 100001, false, false},
        {1, 59, 65536, false, false},
        {1, 61, 262143, true, false},
        {2, 0, 2147483391, true, false},
        {2, 0, 2147483392, false, true},
        {2, 0, 2147483647, false, true},
        {2, 0, -2147483647, true, false},
        {2, 12, 0x3FFF0400, true, false},
        {2, 12, 0x0401, false, false},
        {2, 12, int32(0x80000000u), false, false},
        {2, 36, -1, true, false},
        {2, 48, 9, false, false},
        {2, 48, 100001, true, false},
        {2, 48, 400001, false, false},
        {2, 56, 1000, false, false},
        {2, 56, 1439, false, false},
        {2, 56, 1440, true, false},
        {2, 56, 360000, true, false},
        {2, 56, 360001, false, false},
        {2, 56, 180001, true, false},
        {2, 58, -1, true, false},
        {2, 60, 65535, true, false},
        {2, 101, 0, false, false},
        {3, 0, 0, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("interface " + std::to_string(c.dataOut) + " signal " + std::to_string(c.out) + " raw " +
                     std::to_string(c.raw));
        Use(65, c.dataOut);
        EXPECT_EQ(Valid(c.out, c.raw), c.valid);
        EXPECT_EQ(ErrorCode(c.out, c.raw), c.error);
    }
}

// The kind tells which source gives the frame time: 0 none, 1 the full stamp, 2 both words, 3 the
// low word, 4 the high word. With all three selected, RS-422 takes the two words, as its full
// stamp wraps after 262.144 ms, and Ethernet takes the full stamp. The period is in milliseconds.
TEST_F(QNV894xData, SensorTimestamps)
{
    struct Case {
        int32 dataOut;
        uint32 flags;
        int32 kind;
        double period;
    };
    const uint32 full = Q::oAddTimestamp;
    const uint32 lo = Q::oAddTimestampLo;
    const uint32 hi = Q::oAddTimestampHi;
    // Periods: the full stamp 2^18 us on RS-422 and 2^32 us on Ethernet,
    // the high word 2^32 us, the low word 2^16 us.
    for (const Case& c : {Case{1, full | lo | hi, 2, 4294967.296}, Case{2, full | lo | hi, 1, 4294967.296},
                          Case{1, full, 1, 262.144}, Case{2, lo | hi, 2, 4294967.296}, Case{1, hi, 4, 4294967.296},
                          Case{0, full, 0, 0.0}, Case{1, lo, 3, 65.536}, Case{2, 0, 0, 0.0}}) {
        SCOPED_TRACE(std::to_string(c.dataOut) + "/" + std::to_string(c.flags >> 28));
        Use(67, c.dataOut);
        // Kind and period are worked out from the flags and the data output; the layout need not
        // be rebuilt for them.
        m_Sensor->m_Output.m_Flags.store(c.flags);
        EXPECT_EQ(m_Sensor->SensorTimestampKind(), c.kind);
        EXPECT_NEAR(m_Sensor->SensorTimestampPeriod(), c.period, 1e-9);
    }

    Use(67, 0);
    m_Sensor->m_Output.m_Flags.store(lo | hi);
    EXPECT_EQ(m_Sensor->SensorTimestampKind(), 4) << "no data output: only the word checks";

    // The frame time from the words of one frame, in frame order.
    Use(67, 1);
    Layout(lo | hi | full | Q::oDistance1_Ch1);  // 0, 58, 60, 59
    // This refers into the current sensor. Another call of Use would destroy that object and leave
    // the reference dangling.
    double& frameTime = m_Sensor->m_TimestampHelper.m_FrameSensorTimestamp;
    // Feeds one frame, position by position. The time is set to 0 first because the two words add
    // up in it, and the distance at position 0 must leave it unchanged.
    auto frame = [&](int32 full58, int32 high, int32 low) {
        frameTime = 0.0;
        m_Sensor->ExtractSensorTimestamp(0, 98232);
        m_Sensor->ExtractSensorTimestamp(1, full58);
        m_Sensor->ExtractSensorTimestamp(2, high);
        // The low word is taken as it comes: 533920 in the first call is more than 16 bits hold,
        // yet it counts in full.
        m_Sensor->ExtractSensorTimestamp(3, low);
        return frameTime;
    };
    // RS-422 with both words: their sum (1966.08 ms + 533.92 ms); the full
    // stamp is passed over.
    EXPECT_NEAR(frame(1000, 30, 533920), 2500.0, 1e-9);
    // Ethernet: the full stamp alone.
    m_Sensor->m_DataOutInterface.store(2);
    // 1500000 us are 1500 ms, and the words 30 and 7 add nothing. The layout is still the one
    // built before; changing the data output alone switches the source.
    EXPECT_NEAR(frame(1500000, 30, 7), 1500.0, 1e-9);
    // Only the low word, any interface.
    Layout(lo | Q::oDistance1_Ch1);  // 0, 59
    frameTime = 0.0;
    // In the new layout position 1 is signal 59, no longer 58, so 4000 us count as the low word
    // and give 4 ms.
    m_Sensor->ExtractSensorTimestamp(1, 4000);
    EXPECT_NEAR(frameTime, 4.0, 1e-12);
}

// The rate is m_MeasRate times 1000, so 2.5 gives 2500, as long as the trigger mode is 0, the sync
// mode is 0 or 1 and no video signal is selected. The remaining cases give 0, among them the sync
// mode -1.
TEST_F(QNV894xData, SampleRate)
{
    struct Case {
        int32 trigger;
        int32 sync;
        uint32 video;
        double rate;
    };
    for (const Case& c : {Case{0, 1, 0, 2500.0}, Case{0, 0, 0, 2500.0}, Case{0, 5, 0, 0.0}, Case{0, 2, 0, 0.0},
                          Case{0, -1, 0, 0.0}, Case{1, 1, 0, 0.0}, Case{0, 1, Q::oVideoRaw_Ch1, 0.0}}) {
        Use(66, 1);
        m_Sensor->m_MeasRate.store(2.5);
        m_Sensor->m_TriggerMode.store(c.trigger);
        m_Sensor->m_SyncMode.store(c.sync);
        m_Sensor->m_Output.m_Video.store(c.video);
        EXPECT_DOUBLE_EQ(m_Sensor->CalcSamplerate(), c.rate) << c.trigger << " " << c.sync << " " << c.video;
        // The result is returned and also stored in m_Samplerate, including a result of 0.
        EXPECT_DOUBLE_EQ(m_Sensor->m_Samplerate.load(), c.rate);
    }
    EXPECT_TRUE(m_Capture.Contains("m_TriggerMode= 0, m_MeasRate= 2.500, return m_Samplerate (2500.000)"))
        << m_Capture.Text();
}

TEST_F(QNV894xData, NamesChannelsAndErrorTexts)
{
    Use(66, 1);
    struct Name {
        int32 out;
        const char* name;
    };
    // Calculations are numbered 62 + queue * 10 + place, both from 0, while the name counts places
    // from 1: 91 is queue 2 (Sys), place 9, hence Calc_Sys_10. The brackets hold the controller's
    // name for the value and stay empty until one is known. Numbers outside 0 to 100 give an empty
    // string.
    for (const Name& n :
         {Name{0, "Distance1_Ch1"}, Name{11, "Distance6_Ch2"}, Name{18, "Intensity1_Ch2"},
          Name{25, "Distance2_Ch1 (Unlinearized)"}, Name{47, "PeakSymmetry6_Ch2"}, Name{50, "Additional Encoder2_Ch1"},
          Name{51, "Additional Encoder3_Ch1"}, Name{53, "Additional Encoder1_Ch2"}, Name{55, "Additional Encoder3_Ch2"},
          Name{48, ""}, Name{52, ""}, Name{56, ""}, Name{61, ""}, Name{101, ""}, Name{-1, ""},
          Name{62, "Calc_Ch1_1 ()"}, Name{91, "Calc_Sys_10 ()"}}) {
        EXPECT_STREQ(m_Sensor->GetValueName(n.out).c_str(), n.name) << n.out;
    }
    m_Sensor->m_Computation[Q::Ch1][0].m_Active = true;
    m_Sensor->m_Computation[Q::Ch1][0].m_Name = "THICK1";
    m_Sensor->m_Computation[Q::Ch1][0].m_Queue = Q::Ch1;
    // Signal 100 is 92 + 2 * 3 + 2, so it reads m_Statistic[2][2]. Its name does not need m_Queue
    // to be set.
    m_Sensor->m_Statistic[2][2].m_Active = true;
    m_Sensor->m_Statistic[2][2].m_Name = "THICK1_MAX";
    m_Sensor->m_Statistic[0][0].m_Active = true;
    m_Sensor->m_Statistic[0][0].m_Name = "01DIST1_MIN";
    m_Sensor->m_Statistic[0][0].m_Queue = Q::Ch1;
    EXPECT_STREQ(m_Sensor->GetValueName(62).c_str(), "Calc_Ch1_1 (THICK1)");
    EXPECT_STREQ(m_Sensor->GetValueName(100).c_str(), "Stat3 (THICK1_MAX)");
    EXPECT_STREQ(m_Sensor->GetValueName(92).c_str(), "Stat1 (01DIST1_MIN)");
    // Distances and calculations carry their channel in the number, whereas a statistic takes it
    // from m_Queue: 92 was given Ch1 above, 95 was given nothing and yields -1. Intensities and
    // the counter have no channel here.
    for (const std::pair<int32, int32>& c : std::vector<std::pair<int32, int32>>{
             {0, 0}, {71, 0}, {6, 1}, {81, 1}, {82, 2}, {92, 0}, {95, -1}, {12, -1}, {61, -1}, {101, -1}}) {
        EXPECT_EQ(m_Sensor->GetValueChannel(c.first), c.second) << c.first;
    }
    EXPECT_EQ(m_Sensor->FindComputationQueue("THICK1"), Q::Ch1);
    EXPECT_EQ(m_Sensor->FindComputationQueue("THICK2"), -1);

    ParamExchange p;
    EXPECT_EQ(m_Sensor->ErrorValueText(p), 0);
    const ParamExchange::Entry* e = p.FindParameter("SA_SensorErrorValueText", ParamExchange::STRING);
    ASSERT_NE(e, nullptr);
    const std::string text = e->m_StringValue.c_str();
    // rfind with start 0 can match at the very beginning only, so this checks how the text starts.
    // Entries have the form number, colon, text, and each line ends with a carriage return and
    // line feed.
    EXPECT_EQ(text.rfind("0: Unknown sensor error value\r\n-1: ", 0), 0u) << text;
    EXPECT_NE(text.find("-7: Measuring value cannot be calculated\r\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("-8:"), std::string::npos) << text;
    EXPECT_EQ(text.find("-10:"), std::string::npos) << text;
    EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
}

// The description of every transmitted value: names, units, ranges.
class QNV894xDescription : public QNV894xData {
protected:
    // Reads one entry of the description as text, whatever its type. An absent entry gives
    // "<missing>", so a test can tell it from one that is present but empty.
    std::string S(const char* format, int n)
    {
        char name[64];
        // Formats without a %d, such as IA_ValuesPerFrame, are allowed: snprintf ignores the
        // surplus argument.
        std::snprintf(name, sizeof name, format, n);
        const ParamExchange::Entry* e = m_Info.FindParameter(name);
        if (!e) {
            return "<missing>";
        }
        if (e->m_Type == ParamExchange::STRING) {
            return e->m_StringValue.c_str();
        }
        char text[64];
        // Ten significant digits print 4294967295 in full without an exponent, and cut fractions
        // such as -14.98901367 to a fixed text.
        std::snprintf(text, sizeof text, "%.10g",
                      e->m_Type == ParamExchange::DOUBLE ? e->GetDouble() : double(e->GetInt()));
        return text;
    }
    // Writes the layout directly instead of going through the flags, then fills a new m_Info, so
    // entries of an earlier description cannot remain. It expects GetTransmittedDataInfo to
    // succeed, also when there is nothing to describe.
    void Describe(const std::vector<int32>& list)
    {
        for (int32 i = 0; i < Q::kMaxTransmittedValues; ++i) {
            m_Sensor->m_SelectedData[i] = i < int32(list.size()) ? list[size_t(i)] : -1;
        }
        m_Sensor->m_ValsPerFrameFromSensor.store(int32(list.size()));
        m_Info = ParamExchange();
        ASSERT_EQ(m_Sensor->GetTransmittedDataInfo(m_Info), 0) << m_Sensor->m_SensorErrorMsg.GetText().c_str();
    }
    ParamExchange m_Info;
};

TEST_F(QNV894xDescription, SerialValues)
{
    Use(67, 1);
    // Interface type 1 is the RS-422 connection and matches the data output chosen in Use. The
    // entries checked below are numbered from 1, in the order of the list given to Describe.
    m_Sensor->m_InterfaceType = 1;
    m_Sensor->m_SensorInfo[Q::Ch1].m_Range[Q::UPPER] = 10.0;
    m_Sensor->m_SensorInfo[Q::Ch1].m_SensorName = "IFS2407-3";
    m_Sensor->m_SensorInfo[Q::Ch1].m_SerialNumber = "1234";
    m_Sensor->m_Statistic[1][0].m_Queue = -1;
    Describe({0, 12, 48, 56, 58, 61, 95, 36});
    EXPECT_EQ(S("IA_ValuesPerFrame", 0), "8");
    EXPECT_EQ(S("IA_Index%d", 1), "0");
    EXPECT_EQ(S("IA_Raw_Name%d", 1), "Distance1_Ch1 (raw)");
    EXPECT_EQ(S("IA_Scaled_Name%d", 1), "Distance1_Ch1 (scaled)");
    EXPECT_EQ(S("IA_Raw_Unit%d", 1), "");
    EXPECT_EQ(S("IA_Scaled_Unit%d", 1), "mm");
    EXPECT_EQ(S("IA_AdditionalInfo%d", 1), "SensorName=IFS2407-3\r\nSerialNumber=1234\r\n");
    EXPECT_EQ(S("IA_Raw_RangeMax%d", 1), "262072");
    // The scaled limits are the raw limits put through the distance formula: (0 - 98232) * 10 /
    // 65536 = -14.98901367, and (262072 - 98232) * 10 / 65536 = 25. They reach beyond the sensor's
    // own range of 0 to 10.
    EXPECT_EQ(S("IA_Scaled_RangeMin%d", 1), "-14.98901367");
    EXPECT_EQ(S("IA_Scaled_RangeMax%d", 1), "25");
    EXPECT_EQ(S("IA_ViewRange%d", 1), "0.5");
    EXPECT_EQ(S("IA_MajorSignal%d", 1), "1");
    EXPECT_EQ(S("IA_Scaled_Unit%d", 2), "%");
    EXPECT_EQ(S("IA_Scaled_RangeMax%d", 2), "100");
    EXPECT_EQ(S("IA_ViewRange%d", 2), "10");
    EXPECT_EQ(S("IA_Raw_Name%d", 3), "Additional ShutterTime_Ch1 (raw)");
    // The two bytes are the micro sign in UTF-8.
    EXPECT_EQ(S("IA_Scaled_Unit%d", 3), "\xC2\xB5s");
    // The rate falls as raw rises, so the scaled minimum 0.1 comes from the largest raw value,
    // 180000, and the maximum 25 from 720.
    EXPECT_EQ(S("IA_Scaled_RangeMin%d", 4), "0.1");
    EXPECT_EQ(S("IA_Scaled_RangeMax%d", 4), "25");
    EXPECT_EQ(S("IA_Raw_Unit%d", 5), "\xC2\xB5s");
    EXPECT_EQ(S("IA_Scaled_Unit%d", 5), "s");
    EXPECT_EQ(S("IA_Scaled_RangeMax%d", 5), "0.262143");
    EXPECT_EQ(S("IA_Raw_Name%d", 6), "Additional Counter") << "bare name";
    EXPECT_EQ(S("IA_Scaled_Name%d", 6), "Additional Counter");
    // A statistic whose source has no channel: no sensor text, no view range.
    EXPECT_EQ(S("IA_AdditionalInfo%d", 7), "");
    EXPECT_EQ(S("IA_ViewRange%d", 7), "0");
    EXPECT_EQ(S("IA_MajorSignal%d", 7), "0");
    // The symmetry is signed: its lowest value is -131072 / 16.
    EXPECT_EQ(S("IA_Scaled_RangeMin%d", 8), "-8192");
}

TEST_F(QNV894xDescription, EthernetValues)
{
    Use(67, 2);
    // Interface type 3 is Ethernet, so commands and data take the same way here.
    m_Sensor->m_InterfaceType = 3;
    m_Sensor->m_SensorInfo[Q::Ch1].m_Range[Q::UPPER] = 10.0;
    Describe({0, 12, 49, 58, 61, 56});
    EXPECT_EQ(S("IA_ValuesPerFrame", 0), "6");
    EXPECT_EQ(S("IA_Raw_Unit%d", 1), "nm");
    EXPECT_EQ(S("IA_Raw_RangeMin%d", 1), "-2147483647");
    EXPECT_EQ(S("IA_Raw_RangeMax%d", 1), "2147483639");
    // The sensor's range as on RS-422, not the raw limits scaled (+-2147 mm).
    EXPECT_EQ(S("IA_Scaled_RangeMin%d", 1), "-14.98901367");
    EXPECT_EQ(S("IA_Scaled_RangeMax%d", 1), "25");
    EXPECT_EQ(S("IA_AdditionalInfo%d", 1), "");
    // The raw range spans all 32 bits, but the intensity sits in the low eleven, so the scaled end
    // is still 100.
    EXPECT_EQ(S("IA_Raw_RangeMax%d", 2), "4294967295");
    EXPECT_EQ(S("IA_Scaled_RangeMax%d", 2), "100");
    // Bounds above the signed range: the unsigned end, scaled as a count
    // or in seconds.
    EXPECT_EQ(S("IA_Raw_Name%d", 3), "Additional Encoder1_Ch1");
    EXPECT_EQ(S("IA_Scaled_RangeMax%d", 3), "4294967295");
    EXPECT_EQ(S("IA_Scaled_RangeMax%d", 4), "4294.967295");
    EXPECT_EQ(S("IA_Scaled_RangeMax%d", 5), "4294967295");
    // The smallest raw value means the fastest rate: 36000 / 1440 = 25, and 36000 / 360000 = 0.1.
    EXPECT_EQ(S("IA_Raw_RangeMin%d", 6), "1440");
    EXPECT_EQ(S("IA_Raw_RangeMax%d", 6), "360000");

    // A channel whose range the sensor did not give: no range.
    m_Sensor->m_SensorInfo[Q::Ch1].m_Range[Q::UPPER] = 0.0;
    // The lower end was left at 0, so both ends are now equal; the scaled limits become 0 to 0 and
    // do not fall back to the raw limits.
    Describe({0});
    EXPECT_EQ(S("IA_Scaled_RangeMin%d", 1), "0");
    EXPECT_EQ(S("IA_Scaled_RangeMax%d", 1), "0");

    // Talking over Ethernet with the data on RS-422: nothing to describe.
    m_Sensor->m_DataOutInterface.store(1);
    Describe({0, 12});
    EXPECT_EQ(S("IA_ValuesPerFrame", 0), "0");
    // The first index is absent altogether, not present with an empty value.
    EXPECT_EQ(S("IA_Index%d", 1), "<missing>");
}

}  // namespace
