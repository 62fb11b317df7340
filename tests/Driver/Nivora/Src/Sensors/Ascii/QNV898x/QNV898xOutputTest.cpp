// The frame layout, the raw-value checks, scaling, error values, time
// stamps, value descriptions and the statistic table of the QNV898x family,
// on objects that are not open.
#include "QNV898xTestModels.h"

#include "Src/Sensors/Ascii/VQDataPackets.h"
#include "Support/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Q = SensorQNV898x;

// Checks how the sensor class picks, orders, tests, scales, names and describes the values of a
// frame, without opening a connection. A test first calls Use to create a fresh sensor for a model
// and data output, then writes ranges, flags or settings straight into its members and compares
// what the calculating methods return. Layout turns a flag selection into the ordered list of
// output indexes, and the position in that list is what the frame methods take, while the scaling
// and raw checks take the output index itself. Log text collected by the shared capture serves as
// a second witness for some steps.
class QNV898xOutput : public ::testing::Test {
protected:
    // Replaces the whole sensor object, so ranges, flags and layout of an earlier case are gone.
    // It has to come before Range, Layout and direct stores, and a reference into the old object
    // must not be used after it.
    void Use(int32 type, int32 dataOut = 1)
    {
        m_Sensor = MakeQNV898xModel(type, m_Logs);
        // 1 selects the RS-422 number format and 2 the Ethernet format. With 0 there is no data
        // output: the raw checks fail and scaling hands back the raw number.
        m_Sensor->m_DataOutInterface.store(dataOut);
        // The connection matches the data output (1 serial, 3 TCP/IP).
        m_Sensor->m_InterfaceType = dataOut == 2 ? 3 : 1;
    }
    // Selects the flags (and calculation and statistic outputs) and builds
    // the layout.
    std::vector<int32> Layout(uint32 flags, const std::vector<std::pair<int, int>>& calc = {},
                              const std::vector<std::pair<int, int>>& stat = {})
    {
        // The flag word is overwritten as a whole, whereas the calculation and statistic switches
        // below are only ever set. A second Layout call on the same sensor therefore still carries
        // the calculations and statistics of the first.
        m_Sensor->m_Output.m_Flags.store(flags);
        for (const auto& c : calc) {
            m_Sensor->m_Output.oCalculation[c.first][c.second] = true;
        }
        for (const auto& s : stat) {
            m_Sensor->m_Output.oStatistic[s.first][s.second] = true;
        }
        // CalcTransmittedData keeps the old layout unless a change is pending, so without this
        // store a second call would return the previous list.
        m_Sensor->m_OutputChanged.store(true);
        m_Sensor->CalcTransmittedData();
        std::vector<int32> out;
        // The count taken here is the number of values in the frame; OutputAt answers -1 from that
        // position on.
        for (int32 p = 0; p < m_Sensor->m_ValsPerFrameFromSensor.load(); ++p) {
            out.push_back(m_Sensor->OutputAt(p));
        }
        return out;
    }
    void Range(int32 channel, double lower, double upper)
    {
        // The bounds belong to a channel, not to an output: the distances of that channel and the
        // calculations and statistics assigned to it share them.
        m_Sensor->m_SensorInfo[channel].m_Range[Q::LOWER].store(lower);
        m_Sensor->m_SensorInfo[channel].m_Range[Q::UPPER].store(upper);
    }
    std::string Str(ParamExchange& p, const char* name)
    {
        const ParamExchange::Entry* e = p.FindParameter(name, ParamExchange::STRING);
        // The marker keeps a missing entry apart from one that is present but empty, which some
        // tests expect.
        return e ? e->m_StringValue.c_str() : "<missing>";
    }
    double Dbl(ParamExchange& p, const char* name)
    {
        const ParamExchange::Entry* e = p.FindParameter(name, ParamExchange::DOUBLE);
        // No expected value equals this number, so an entry that is absent or of another type
        // fails the comparison instead of passing as 0.
        return e ? e->GetDouble() : -12345.0;
    }
    int32 Int(ParamExchange& p, const char* name)
    {
        const ParamExchange::Entry* e = p.FindParameter(name, ParamExchange::INT32);
        return e ? e->GetInt() : -12345;
    }

    // The sensor is built with this list and the capture refers to it, so it is declared first and
    // destroyed last.
    XJLogFileList m_Logs;
    LogCapture m_Capture{m_Logs};
    std::unique_ptr<SensorQNV898x> m_Sensor;
};

constexpr uint32 Bit(int n)
{
    // The shift works on an unsigned value, which keeps bit 31 defined; n has to stay between 0
    // and 31.
    return 1u << n;
}

// Expected lists are in sending order, not in index order. Within a peak the order is unlinearized
// distance, intensity, distance, symmetry, so flags for peak 3 of channel 2 give 32, 20, 8, 116.
TEST_F(QNV898xOutput, LayoutFollowsTheSelectionInFrameOrder)
{
    struct Case {
        uint32 flags;
        std::vector<int32> layout;
    };
    // Index blocks used throughout: 0 to 11 distances, six per channel; 12 to 23 intensities; 24
    // to 35 unlinearized distances; 48 to 77 calculations, ten per queue; 78 to 107 statistics,
    // three per signal; 108 to 119 peak symmetry. The single values sit between and behind them,
    // with the third encoders at 120 and 121. The high time stamp word, 46, is sent before the low
    // word, 45.
    const Case cases[] = {
        {Bit(0) | Bit(1) | Q::oAddIntensity_Ch1 | Q::oAddCounter, {12, 0, 13, 1, 47}},
        {Bit(8) | Q::oUnlinDist_Ch2 | Q::oAddIntensity_Ch2 | Q::oPeakSymmetry_Ch2, {32, 20, 8, 116}},
        {Q::oAddTimestampLo | Q::oAddTimestampHi | Bit(5), {5, 46, 45}},
        {Q::oAddTimestamp | Q::oAddTimestampLo | Q::oAddTimestampHi | Q::oAddMeasrate | Q::oAddTrgTimeDiff,
         {42, 43, 44, 46, 45}},
        {Q::oAddShutter_Ch1 | Q::oAddEncoder3_Ch1 | Q::oAddShutter_Ch2 | Q::oAddEncoder1_Ch2, {36, 120, 39, 40}},
        // Per-peak values of a peak whose distance is off are not sent.
        {Q::oAddIntensity_Ch1 | Q::oUnlinDist_Ch1 | Q::oPeakSymmetry_Ch1 | Bit(3), {27, 15, 3, 111}},
        {Q::oAddIntensity_Ch1, {}},
    };
    Use(63);
    for (const Case& c : cases) {
        EXPECT_EQ(Layout(c.flags), c.layout) << std::hex << c.flags;
    }
    // A calculation has the index 48 + 10 * queue + id, so {1, 2} is 60 and {0, 9} is 57. A
    // statistic has 78 + 3 * id + type, so {3, 1} is 88 and {0, 0} is 78. The frame sorts them by
    // index, whatever the order of selection.
    EXPECT_EQ(Layout(Bit(2), {{1, 2}, {0, 9}}, {{3, 1}, {0, 0}}), (std::vector<int32>{2, 57, 60, 78, 88}));
    // Five values fill positions 0 to 4, so position 5 is the first one outside the frame.
    EXPECT_EQ(m_Sensor->OutputAt(5), -1);
    EXPECT_TRUE(m_Capture.Contains("transmittedDataCnt= 5, selectedData[]= 2, 57, 60, 78, 88"));
    EXPECT_TRUE(m_Capture.Contains("m_Output.oDistance3_Ch1= 1, m_Output.oDistance4_Ch1= 0"));

    // Everything: the 122 values, each output index once.
    std::vector<std::pair<int, int>> calc;
    std::vector<std::pair<int, int>> stat;
    for (int i = 0; i < 10; ++i) {
        for (int q = 0; q < 3; ++q) {
            calc.push_back({q, i});
            stat.push_back({i, q});
        }
    }
    // Every flag bit is set, including ones without an output of their own; the size check shows
    // that they add nothing to the frame.
    std::vector<int32> all = Layout(0xFFFFFFFFu, calc, stat);
    ASSERT_EQ(all.size(), 122u);
    EXPECT_EQ((std::vector<int32>(all.begin(), all.begin() + 8)),
              (std::vector<int32>{36, 37, 38, 120, 24, 12, 0, 108}));
    EXPECT_EQ((std::vector<int32>(all.end() - 4, all.end())), (std::vector<int32>{104, 105, 106, 107}));
    // Sorting destroys the frame order, so the checks of the first and last values have to come
    // before. After it, value i at place i proves that no index is missing or doubled.
    std::sort(all.begin(), all.end());
    for (int32 i = 0; i < 122; ++i) {
        EXPECT_EQ(all[size_t(i)], i);
    }

    // Without a pending change the layout stays.
    m_Sensor->m_Output.m_Flags.store(Bit(0));
    m_Sensor->CalcTransmittedData();
    EXPECT_EQ(m_Sensor->m_ValsPerFrameFromSensor.load(), 122);
}

// The same raw number means different things per interface and model, so each row names the model,
// the data output, the output index and the raw value.
TEST_F(QNV898xOutput, RawValuesScaleByOutputAndInterface)
{
    struct Case {
        int32 type;
        int32 dataOut;
        int32 output;
        int32 raw;
        double scaled;
    };
    // An RS-422 distance is lower + (raw - 98232) / 65536 * (upper - lower): 163768 - 98232 is
    // 65536, the full range, hence 10.0. An Ethernet distance is raw / 1000000, whatever the
    // range. Shutter raw 900 gives 90 on models 46 and 47, but on 62 and 63 it is divided by 9 on
    // RS-422 and by 36 on Ethernet. RS-422 peak symmetry is an 18-bit signed number in sixteenths:
    // 131072 - 262144 = -131072, or -8192.0.
    const Case cases[] = {
        {46, 1, 0, 98232, 0.0},
        {46, 1, 0, 163768, 10.0},
        {46, 1, 3, 131000, 5.0},
        {46, 1, 5, 131000 + 16384, 7.5},
        {46, 2, 0, 1234567, 1.234567},
        {46, 2, 11, -500000, -0.5},
        {46, 1, 12, 512, 50.0},
        {46, 2, 12, 0x1400, 100.0},
        {46, 1, 24, 1024, 2.0},
        {62, 1, 36, 900, 100.0},
        {62, 2, 36, 900, 25.0},
        {63, 2, 39, 900, 25.0},
        {46, 1, 36, 900, 90.0},
        {47, 2, 39, 900, 90.0},
        {46, 1, 43, 500, 50.0},
        {46, 1, 37, -1, -1.0},
        {46, 2, 121, -1, 4294967295.0},
        {46, 1, 47, 7, 7.0},
        {46, 1, 42, 4000, 2.5},
        {46, 1, 44, 1500000, 1.5},
        {46, 2, 44, -1, 4294.967295},
        {46, 2, 45, 65535, 0.065535},
        {46, 1, 46, 2, 0.131072},
        {63, 1, 108, 131071, 8191.9375},
        {63, 1, 113, 131072, -8192.0},
        {63, 2, 119, 262144, 1.0},
        {63, 2, 114, -262144, -1.0},
        // Calculations and statistics take the range of their channel.
        {47, 1, 60, 131000, 10.0},
        {47, 1, 70, 131000, 0.0},
        {47, 2, 70, 3000, 0.003},
        // No channel record (statistic without a computation), an empty range.
        {47, 1, 80, 131000, 131000.0},
        {47, 1, 7, 131000, 131000.0},
        // No data output interface: raw.
        {46, 0, 12, -5, -5.0},
    };
    for (const Case& c : cases) {
        Use(c.type, c.dataOut);
        // The three channels get different ranges so that a wrong channel shows: raw 131000 is the
        // middle of each, giving 5 for channel 0, 10 for channel 1 and 0 for channel 2.
        Range(0, 0.0, 10.0);
        Range(2, -5.0, 5.0);
        Range(1, 0.0, 20.0);
        if (c.output == 7) {
            // With lower equal to upper there is nothing to scale by, and the raw number has to
            // come back unchanged.
            Range(1, 3.0, 3.0);
        }
        EXPECT_DOUBLE_EQ(m_Sensor->RawToScaled(c.raw, c.output), c.scaled)
            << c.type << " if " << c.dataOut << " output " << c.output << " raw " << c.raw;
    }
}

// A raw value can be valid, an error code, or neither. The third state matters for numbers that do
// not fit the output at all, such as 262144 for an RS-422 distance.
TEST_F(QNV898xOutput, RawChecksByOutputAndInterface)
{
    struct Case {
        int32 dataOut;
        int32 output;
        uint32 raw;
        bool valid;
        bool error;
    };
    // On RS-422 distances are valid up to 262072, and 262073 to 262143 is the error area at the
    // top of the 18 bits. On Ethernet the error area starts at 0x7FFFFF00, while 0x80000000 is
    // valid because the number is signed. Intensity ends at 1024, shutter time runs from 10 to
    // 100000, the measuring rate starts at 1000, and each time stamp word ends at 65535. Indexes
    // -1 and 122 lie just outside the table.
    const Case cases[] = {
        {1, 0, 262072, true, false},        {1, 0, 262073, false, true},       {1, 90, 262143, false, true},
        {1, 0, 262144, false, false},       {2, 0, 0x7FFFFEFFu, true, false},  {2, 55, 0x7FFFFF00u, false, true},
        {2, 0, 0x80000000u, true, false},   {2, 12, 0x30400u, true, false},    {2, 12, 0x800u, false, false},
        {2, 12, 0x40000400u, false, false}, {2, 23, 1025u, false, false},      {1, 12, 1024u, true, false},
        {1, 12, 1025u, false, false},       {1, 24, 262143u, true, false},     {2, 24, 262144u, false, false},
        {1, 36, 9u, false, false},          {2, 39, 9u, false, false},         {1, 36, 10u, true, false},
        {2, 36, 100000u, true, false},      {2, 36, 100001u, false, false},    {1, 37, 262144u, false, false},
        {2, 37, 0xFFFFFFFFu, true, false},  {2, 44, 0xFFFFFFFFu, true, false}, {2, 116, 0xFFFFFFFFu, true, false},
        {1, 116, 262143u, true, false},     {1, 42, 999u, false, false},       {2, 42, 1000u, true, false},
        {1, 43, 100001u, false, false},     {1, 45, 65536u, false, false},     {2, 46, 65535u, true, false},
        {1, -1, 5u, false, false},          {1, 122, 5u, false, false},        {0, 0, 5u, false, false},
    };
    for (const Case& c : cases) {
        Use(63, c.dataOut);
        EXPECT_EQ(m_Sensor->IsValidRawOfOutput(c.raw, c.output), c.valid)
            << c.dataOut << " " << c.output << " " << std::hex << c.raw;
        EXPECT_EQ(m_Sensor->IsErrorRawOfOutput(c.raw, c.output), c.error)
            << c.dataOut << " " << c.output << " " << std::hex << c.raw;
    }
}

// ScaleRawValue takes a frame position and finds the output through the layout, so the layout has
// to be built first. Here position 0 is the intensity and position 1 the distance.
TEST_F(QNV898xOutput, FrameValuesGoThroughChecksScalingAndErrorValues)
{
    Use(47, 1);
    Range(0, 0.0, 10.0);
    Layout(Bit(0) | Q::oAddIntensity_Ch1);
    // In this mode a value that cannot be used becomes -1e10, lowered further by the number of the
    // error when the raw value carries a known one.
    m_Sensor->m_ScaleErrorValues = ZKSensor::NegativeError;
    struct Case {
        int32 position;
        int32 raw;
        double value;
    };
    // Raw 262075 is 3 above the last valid distance 262072, which gives -1e10 - 3. An intensity of
    // 1025 is merely out of range, so it gets the bare -1e10.
    const Case cases[] = {
        {1, 131000, 5.0},   {1, 262075, -1e10 - 3}, {1, 262081, -1e10},
        {1, 262144, -1e10}, {0, 1024, 100.0},       {0, 1025, -1e10},
    };
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(m_Sensor->ScaleRawValue(c.raw, c.position, 0.0), c.value) << c.position << " " << c.raw;
    }
    EXPECT_EQ(m_Sensor->ValueOutputIndex(1), 0);
    EXPECT_EQ(m_Sensor->ValueOutputIndex(2), -1);

    struct ErrorCase {
        int32 dataOut;
        int32 raw;
        double value;
    };
    // The code is the distance from a base that depends on the interface: 262072 on RS-422, with
    // codes 1 to 7, and 2147483392 on Ethernet, where 2147483400 is code 8. Beyond the last code,
    // or without an interface, the plain -1e10 is left. Doubles of this size still tell
    // neighbouring integers apart, so the comparison is sharp.
    const ErrorCase errors[] = {
        {1, 262073, -1e10 - 1}, {1, 262079, -1e10 - 7},     {1, 262080, -1e10},         {1, 262082, -1e10},
        {1, 262100, -1e10},     {2, 2147483396, -1e10 - 4}, {2, 2147483400, -1e10 - 8}, {2, 2147483401, -1e10},
        {2, 2147483637, -1e10}, {0, 262075, -1e10},
    };
    for (const ErrorCase& e : errors) {
        m_Sensor->m_DataOutInterface.store(e.dataOut);
        EXPECT_DOUBLE_EQ(m_Sensor->ErrorValue(e.raw, 0, 1), e.value) << e.dataOut << " " << e.raw;
    }

    ParamExchange p;
    ASSERT_EQ(m_Sensor->ErrorValueText(p), ERR_NOERROR);
    const std::string text = Str(p, "SA_SensorErrorValueText");
    // Searching backwards from position 0 can only match at the very start, so this is a test for
    // the beginning of the text.
    EXPECT_EQ(text.rfind("0: Unknown sensor error value\r\n-1: Scaling error RS422 interface underflow\r\n", 0), 0u)
        << text;
    const std::string tail = "-7: Measuring value cannot be calculated\r\n-8: Measuring value is outside the "
                             "representable area\r\n";
    EXPECT_EQ(text.substr(text.size() - tail.size()), tail) << text;
    EXPECT_EQ(text.find("-9:"), std::string::npos);
}

// Kind 1 is the whole stamp, 2 both words, 3 the low word, 4 the high word and 0 none. The period
// is the time in milliseconds after which the stamp wraps.
TEST_F(QNV898xOutput, TimestampKindPeriodAndFrameTime)
{
    struct Case {
        int32 dataOut;
        uint32 flags;
        int32 kind;
        double period;
    };
    const uint32 whole = Q::oAddTimestamp;
    const uint32 low = Q::oAddTimestampLo;
    const uint32 high = Q::oAddTimestampHi;
    // With everything selected RS-422 uses the two words, since its whole stamp has only 18 bits
    // and wraps after 262144 us = 262.144 ms; Ethernet uses the whole stamp with 2^32 us. The low
    // word alone wraps after 65536 us = 65.536 ms. Without an interface the low word wins over the
    // whole stamp.
    const Case cases[] = {
        {1, whole | low | high, 2, 4294967.296},
        {2, whole | low | high, 1, 4294967.296},
        {1, whole, 1, 262.144},
        {2, whole, 1, 4294967.296},
        {2, low | high, 2, 4294967.296},
        {1, high, 4, 4294967.296},
        {2, low, 3, 65.536},
        {1, 0, 0, 0.0},
        {0, whole | low, 3, 65536000.0},
    };
    for (const Case& c : cases) {
        Use(46, c.dataOut);
        m_Sensor->m_Output.m_Flags.store(c.flags);
        EXPECT_EQ(m_Sensor->SensorTimestampKind(), c.kind) << c.dataOut << " " << std::hex << c.flags;
        EXPECT_DOUBLE_EQ(m_Sensor->SensorTimestampPeriod(), c.period) << c.dataOut << " " << std::hex << c.flags;
    }

    // Low and high words, the whole stamp in front: (high * 65536 + low) / 1000 ms.
    Use(46, 1);
    ASSERT_EQ(Layout(whole | low | high | Bit(0)), (std::vector<int32>{0, 44, 46, 45}));
    // A reference to the sensor's own field: ExtractSensorTimestamp writes there, so the result is
    // read without another call. It is valid only until the sensor is replaced.
    double& time = m_Sensor->m_TimestampHelper.m_FrameSensorTimestamp;
    time = 0.0;
    // One raw value per frame position: distance, whole stamp, high word, low word. On RS-422 the
    // whole stamp 77777 has to be ignored and the words give (196608 + 4000) / 1000 = 200.608 ms.
    const int32 raws[4] = {100, 77777, 3, 4000};
    for (int32 p = 0; p < 4; ++p) {
        m_Sensor->ExtractSensorTimestamp(p, raws[p]);
    }
    EXPECT_DOUBLE_EQ(time, (3.0 * 65536.0 + 4000.0) / 1000.0);
    m_Sensor->m_DataOutInterface.store(2);
    m_Sensor->m_InterfaceType = 3;
    // Cleared so that a leftover of the RS-422 pass cannot be taken for a result. The layout is
    // the same, but now the whole stamp counts: 77777 / 1000 = 77.777 ms.
    time = 0.0;
    for (int32 p = 0; p < 4; ++p) {
        m_Sensor->ExtractSensorTimestamp(p, raws[p]);
    }
    EXPECT_DOUBLE_EQ(time, 77.777);
}

// The number at the end of a parameter name is the frame position plus one, so the layout asserted
// below decides which value each check is about.
TEST_F(QNV898xOutput, DescriptionsOfTheValuesOfAFrame)
{
    Use(63, 1);
    Range(0, 0.0, 10.0);
    m_Sensor->m_SensorInfo[0].m_SensorName = "IFS2405-3";
    m_Sensor->m_SensorInfo[0].m_SerialNumber = "1234";
    // Statistic 1 of a signal the computation table does not name.
    ParamExchange stat{XJStringA("Get_StatisticSignal")};
    stat.SetParameter("SA_StatisticSignalTable", XJStringA("STATISTICSIGNAL Lost INFINITE\r\n"), true);
    stat.SetParameter("SA_StatisticSignalEntries", int32_t(1), true);
    stat.SetParameter("SA_StatisticSignalName1", XJStringA("Lost"), true);
    // Index -1 marks a signal that is no distance, which leaves its name as the only way to a
    // channel. As no computation is called Lost, none is found.
    stat.SetParameter("SA_StatisticSignalIndex1", int32_t(-1), true);
    ASSERT_EQ(m_Sensor->UpdateStatisticSignalTable(stat, false), ERR_NOERROR);
    ASSERT_EQ(Layout(Bit(0) | Q::oAddIntensity_Ch1 | Q::oAddShutter_Ch1 | Q::oAddCounter | Q::oAddTimestamp |
                         Q::oPeakSymmetry_Ch1,
                     {}, {{0, 2}}),
              (std::vector<int32>{36, 12, 0, 108, 44, 47, 80}));

    ParamExchange p;
    ASSERT_EQ(m_Sensor->GetTransmittedDataInfo(p), ERR_NOERROR) << m_Sensor->m_SensorErrorMsg.GetText().c_str();
    EXPECT_EQ(Int(p, "IA_ValuesPerFrame"), 7);
    // Shutter time.
    EXPECT_EQ(Int(p, "IA_Index1"), 36);
    EXPECT_EQ(Str(p, "IA_Raw_Name1"), "Additional ShutterTime_Ch1 (raw)");
    EXPECT_EQ(Str(p, "IA_Scaled_Unit1"), "\xC2\xB5s");
    // The scaled limits are the raw limits sent through the same scaling: 10 and 100000 divided by
    // 9 for this model on RS-422.
    EXPECT_DOUBLE_EQ(Dbl(p, "IA_Scaled_RangeMin1"), 10.0 / 9.0);
    EXPECT_DOUBLE_EQ(Dbl(p, "IA_Scaled_RangeMax1"), 100000.0 / 9.0);
    // Intensity.
    EXPECT_EQ(Str(p, "IA_Scaled_Name2"), "Intensity1_Ch1 (scaled)");
    EXPECT_EQ(Dbl(p, "IA_Scaled_RangeMax2"), 100.0);
    EXPECT_EQ(Dbl(p, "IA_ViewRange2"), 10.0);
    // Distance: the major value with its channel's sensor.
    EXPECT_EQ(Str(p, "IA_Raw_Name3"), "Distance1_Ch1 (raw)");
    EXPECT_EQ(Str(p, "IA_Raw_Unit3"), "");
    EXPECT_EQ(Str(p, "IA_Scaled_Unit3"), "mm");
    EXPECT_EQ(Str(p, "IA_AdditionalInfo3"), "SensorName=IFS2405-3\r\nSerialNumber=1234\r\n");
    EXPECT_EQ(Dbl(p, "IA_Raw_RangeMax3"), 262072.0);
    // This is raw 0 in the distance formula: -98232 / 65536 * 10, about -14.99 mm, well below the
    // lower bound of the measuring range.
    EXPECT_DOUBLE_EQ(Dbl(p, "IA_Scaled_RangeMin3"), -98232.0 * 10.0 / 65536.0);
    EXPECT_DOUBLE_EQ(Dbl(p, "IA_ViewRange3"), 0.5);
    EXPECT_EQ(Int(p, "IA_MajorSignal3"), 1);
    EXPECT_EQ(Int(p, "IA_MajorSignal2"), 0);
    // Peak symmetry, time stamp, counter.
    EXPECT_EQ(Str(p, "IA_Raw_Name4"), "PeakSymmetry1_Ch1 (raw)");
    EXPECT_EQ(Dbl(p, "IA_Scaled_RangeMin4"), -8192.0);
    EXPECT_EQ(Str(p, "IA_Raw_Unit5"), "\xC2\xB5s");
    EXPECT_EQ(Str(p, "IA_Scaled_Unit5"), "s");
    // The counter is not scaled, so both names are the same and carry no suffix.
    EXPECT_EQ(Str(p, "IA_Raw_Name6"), "Additional Counter");
    EXPECT_EQ(Str(p, "IA_Scaled_Name6"), "Additional Counter");
    // The statistic without a channel record: no sensor text, no view range.
    EXPECT_EQ(Str(p, "IA_Raw_Name7"), "Stat1 (Lost_MAX) (raw)");
    EXPECT_EQ(Str(p, "IA_AdditionalInfo7"), "");
    EXPECT_EQ(Dbl(p, "IA_ViewRange7"), 0.0);
    EXPECT_EQ(Int(p, "IA_MajorSignal7"), 0);

    // Ethernet ranges and units.
    m_Sensor->m_DataOutInterface.store(2);
    m_Sensor->m_InterfaceType = 3;
    ParamExchange eth;
    ASSERT_EQ(m_Sensor->GetTransmittedDataInfo(eth), ERR_NOERROR);
    EXPECT_EQ(Str(eth, "IA_Raw_Unit3"), "nm");
    EXPECT_EQ(Dbl(eth, "IA_Raw_RangeMin3"), -2147483647.0);
    EXPECT_DOUBLE_EQ(Dbl(eth, "IA_Scaled_RangeMax3"), 2147.483639);
    EXPECT_EQ(Dbl(eth, "IA_Raw_RangeMax6"), 4294967295.0);
    EXPECT_EQ(Dbl(eth, "IA_Scaled_RangeMax6"), 4294967295.0);
    EXPECT_EQ(Dbl(eth, "IA_Scaled_RangeMax4"), 16384.0);

    // No data output interface: no value of the family.
    m_Sensor->m_DataOutInterface.store(0);
    ParamExchange none;
    ASSERT_EQ(m_Sensor->GetTransmittedDataInfo(none), ERR_NOERROR);
    // The count is still written, as 0, so a caller can tell an empty frame from a missing answer.
    EXPECT_EQ(Int(none, "IA_ValuesPerFrame"), 0);
    EXPECT_EQ(none.FindParameter("IA_Index1"), nullptr);
}

// The channel of a statistic signal comes from its index or, for index -1, from the computation of
// the same name. The computation table therefore has to be applied before the statistic table.
TEST_F(QNV898xOutput, StatisticTableFollowsTheFullQuery)
{
    Use(47);
    ParamExchange comp{XJStringA("Get_Computation")};
    comp.SetParameter("SA_ComputationTable", XJStringA("COMP SYS 2 CALC 1 01DIST1 1 02DIST1 0 Sum\r\n"), true);
    comp.SetParameter("SA_ComputationEntries", int32_t(1), true);
    // Queue 2 is the system queue, and it is this number that the signal Sum has to take over as
    // its channel.
    comp.SetParameter("SA_ComputationQueue1", int32_t(2), true);
    comp.SetParameter("SA_ComputationID1", int32_t(2), true);
    comp.SetParameter("SA_ComputationOperation1", int32_t(4), true);
    comp.SetParameter("SA_ComputationName1", XJStringA("Sum"), true);
    ASSERT_EQ(m_Sensor->ApplyComputationTable(comp, 2), ERR_NOERROR) << m_Sensor->m_SensorErrorMsg.GetText().c_str();

    ParamExchange all{XJStringA("Get_StatisticSignal")};
    all.SetParameter("SA_StatisticSignalTable", XJStringA("..."), true);
    all.SetParameter("SA_StatisticSignalEntries", int32_t(4), true);
    const char* names[] = {"01DIST2", "02DIST1", "Sum", "Far"};
    // Indexes 0 to 5 belong to channel 0 and 6 to 11 to channel 1. 12 is already past the
    // distances, so that signal ends up unused with channel -1.
    const int32 indexes[] = {1, 6, -1, 12};
    for (int32 i = 0; i < 4; ++i) {
        all.SetParameter(XJStringA::FormatS("SA_StatisticSignalName%d", int(i + 1)).c_str(), XJStringA(names[i]), true);
        all.SetParameter(XJStringA::FormatS("SA_StatisticSignalIndex%d", int(i + 1)).c_str(), indexes[i], true);
    }
    ASSERT_EQ(m_Sensor->UpdateStatisticSignalTable(all, true), ERR_NOERROR);
    struct Expect {
        bool used;
        int32 channel;
        const char* name;
    };
    const Expect expected[] = {{true, 0, "01DIST2"}, {true, 1, "02DIST1"}, {true, 2, "Sum"}, {false, -1, "Far"}};
    for (int32 id = 0; id < 4; ++id) {
        // The position in this array is the type number in m_StatisticList and in the output
        // index. An unused signal still gets its three names.
        const char* types[] = {"_MIN", "_PEAK", "_MAX"};
        for (int32 t = 0; t < 3; ++t) {
            const Q::SignalListEntry& e = m_Sensor->m_StatisticList[id][t];
            EXPECT_EQ(e.m_Used, expected[id].used) << id;
            EXPECT_EQ(e.m_Queue.load(), expected[id].channel) << id;
            EXPECT_EQ(std::string(e.m_Name.c_str()), std::string(expected[id].name) + types[t]);
        }
    }
    // 84 is 78 + 3 * 2 + 0, the minimum of the third signal Sum, and 80 is 78 + 2, the maximum of
    // the first.
    EXPECT_EQ(m_Sensor->GetOutputChannel(84), 2);
    EXPECT_EQ(std::string(m_Sensor->GetOutputSignalName(80).c_str()), "Stat1 (01DIST2_MAX)");

    // A query for one signal leaves the table.
    for (const char* one : {"SP_StatisticSignal=3", "SP_StatisticSignalName=\"Sum\""}) {
        ParamExchange single = QNV898xParams(std::string("S_Command=Get_StatisticSignal ") + one);
        single.SetParameter("SA_StatisticSignalTable", XJStringA("..."), true);
        // A count of 0 would empty the table if it were applied, so the entry that is still used
        // afterwards proves that the answer was passed over.
        single.SetParameter("SA_StatisticSignalEntries", int32_t(0), true);
        ASSERT_EQ(m_Sensor->UpdateStatisticSignalTable(single, true), ERR_NOERROR);
        EXPECT_TRUE(m_Sensor->m_StatisticList[0][0].m_Used) << one;
    }
    // An answer of more than ten signals keeps the first ten; one without the
    // count fails with the table cleared.
    ParamExchange broken{XJStringA("Get_AllParameters")};
    broken.SetParameter("SA_StatisticSignalTable", XJStringA("..."), true);
    EXPECT_EQ(m_Sensor->UpdateStatisticSignalTable(broken, false), ERR_NOT_FOUND);
    EXPECT_FALSE(m_Sensor->m_StatisticList[0][0].m_Used);
}

// Clearing has to reset flags, video signals, calculations and statistics, log each one that was
// set, and rebuild the layout once, not once per flag.
TEST_F(QNV898xOutput, ClearingDropsEveryFlagWithItsLines)
{
    Use(63);
    Layout(Bit(0) | Q::oAddShutter_Ch2 | Q::oAddCounter, {{2, 4}}, {{1, 2}});
    m_Sensor->m_Output.m_Video.store(Q::oVideoDark_Ch2);
    // Set to false first, because only then does the later true show that clearing itself raised
    // it.
    m_Sensor->m_SettingsChanged.store(false);
    const int32 rebuilds = m_Sensor->m_LayoutRebuilds.load();
    m_Sensor->ClearOutputInfo();
    EXPECT_EQ(m_Sensor->m_Output.m_Flags.load(), 0u);
    EXPECT_EQ(m_Sensor->m_Output.m_Video.load(), 0u);
    EXPECT_FALSE(m_Sensor->m_Output.oCalculation[2][4]);
    EXPECT_FALSE(m_Sensor->m_Output.oStatistic[1][2]);
    EXPECT_TRUE(m_Sensor->m_SettingsChanged.load());
    EXPECT_EQ(m_Sensor->m_LayoutRebuilds.load(), rebuilds + 1);
    EXPECT_EQ(m_Sensor->m_ValsPerFrameFromSensor.load(), 0);
    const std::string log = m_Capture.Text();
    // Lines are searched in this order, each from where the previous one was found, so a changed
    // order of clearing fails. The first entry ends directly after the 0, which tells it from the
    // second with its added text.
    const char* order[] = {"m_Output.oDistance1_Ch1= 0\r\n",
                           "m_Output.oDistance1_Ch1= 0, set m_OutputChanged to true",
                           "m_Output.oAddShutter_Ch2= 0, set m_OutputChanged to true",
                           "m_Output.oAddCounter= 0, set m_OutputChanged to true",
                           "m_Output.oVideoDark_Ch2= 0, set m_OutputChanged to true",
                           "m_Output.oStatistic[id][statType]= 0, set m_OutputChanged to true",
                           "m_Output.oCalculation[queue][id]= 0, set m_OutputChanged to true"};
    size_t at = 0;
    for (const char* line : order) {
        const size_t found = log.find(line, at);
        ASSERT_NE(found, std::string::npos) << line;
        at = found;
    }

    // Nothing selected: no line, no rebuild.
    const size_t lines = std::count(log.begin(), log.end(), '\n');
    m_Sensor->ClearOutputInfo();
    const std::string again = m_Capture.Text();
    EXPECT_EQ(size_t(std::count(again.begin(), again.end(), '\n')), lines);
    EXPECT_EQ(m_Sensor->m_LayoutRebuilds.load(), rebuilds + 1);
}

// m_MeasRate is in kHz and the result in Hz, so 2.5 gives 2500. A rate of 0 says that the spacing
// of the frames is not known from the setting.
TEST_F(QNV898xOutput, SampleRateOnlyWhenFreeRunningWithoutVideo)
{
    struct Case {
        int32 trigger;
        int32 sync;
        uint32 video;
        double rate;
    };
    // Sync modes 0 and 1 keep the rate, while 2, 3 and the negative value drop it; so do a trigger
    // mode other than 0 and a selected video signal.
    const Case cases[] = {{0, 0, 0, 2500.0},
                          {0, 1, 0, 2500.0},
                          {0, 2, 0, 0.0},
                          {0, 3, 0, 0.0},
                          {0, -1, 0, 0.0},
                          {2, 0, 0, 0.0},
                          {0, 0, Q::oVideoRaw_Ch1, 0.0}};
    for (const Case& c : cases) {
        Use(46);
        m_Sensor->m_MeasRate.store(2.5);
        m_Sensor->m_TriggerMode.store(c.trigger);
        m_Sensor->m_SyncMode.store(c.sync);
        m_Sensor->m_Output.m_Video.store(c.video);
        EXPECT_EQ(m_Sensor->CalcSamplerate(), c.rate) << c.trigger << " " << c.sync << " " << c.video;
        EXPECT_EQ(m_Sensor->m_Samplerate.load(), c.rate);
    }
    EXPECT_TRUE(m_Capture.Contains("m_TriggerMode= 0, m_MeasRate= 2.500, return m_Samplerate (0.000)"));
}

// The packet header states its frame length in bytes, which must match the layout: two values of
// four bytes make 8.
TEST_F(QNV898xOutput, FrameLengthOfADataPacketHeader)
{
    Use(63, 2);
    Layout(Bit(0) | Q::oAddCounter);
    // Builds a header of 28 bytes with the frame length as a little-endian 32-bit number at offset
    // 16 and the number 1 at offset 20; everything else behind the DATA mark stays 0.
    auto header = [](uint32 frameLen) {
        std::vector<uint8> h(28, 0);
        std::memcpy(h.data(), "DATA", 4);
        for (int i = 0; i < 4; ++i) {
            h[16 + i] = uint8((frameLen >> (8 * i)) & 0xFF);
            h[20 + i] = i == 0 ? 1 : 0;
        }
        return h;
    };
    // Both start as true so that the false expected after the first call proves that the method
    // writes them.
    bool skip = true;
    bool overflow = true;
    EXPECT_FALSE(m_Sensor->CheckDataOutputChanged(header(8).data(), skip, overflow));
    EXPECT_FALSE(skip);
    EXPECT_FALSE(overflow);
    // 12 bytes would be three values against the two selected, so the packet has to be skipped.
    // The header cannot say which values were added, hence no new layout is derived from it.
    EXPECT_TRUE(m_Sensor->CheckDataOutputChanged(header(12).data(), skip, overflow));
    EXPECT_TRUE(skip) << "the packet does not fit the layout";
    EXPECT_FALSE(overflow);
    EXPECT_TRUE(m_Capture.Contains(
        "Sensor frame length (12) does not match Nivora setup (8), but no header flags are available"));
}

TEST_F(QNV898xOutput, ClassConstantsAndVideoSignals)
{
    Use(47);
    // The real rate is the 90 MHz clock divided by a whole number. 90000000 / 4000000 is 22.5 and
    // goes down to 22, 97.66 for 921600 goes up to 98, and 781.25 for 115200 becomes 781.
    EXPECT_DOUBLE_EQ(m_Sensor->RealSensorBaudrate(4000000), 90000000.0 / 22.0);
    EXPECT_NEAR(m_Sensor->RealSensorBaudrate(921600), 918367.35, 0.01);
    EXPECT_DOUBLE_EQ(m_Sensor->RealSensorBaudrate(115200), 90000000.0 / 781.0);
    EXPECT_EQ(m_Sensor->MaxValuesPerFrame(), 122);
    EXPECT_EQ(m_Sensor->EthernetHeaderKind(), 0);
    EXPECT_EQ(m_Sensor->SensorUartClock(), 90000000.0);
    for (int32 ifc = 1; ifc <= 13; ++ifc) {
        const bool supported =
            ifc == 1 || ifc == 2 || ifc == 3 || ifc == 6 || ifc == 8 || ifc == 10 || ifc == 11 || ifc == 12;
        EXPECT_EQ(m_Sensor->IsInterfaceSupported(ifc), supported) << ifc;
    }
    // 0 stands for the interface the sensor uses.
    m_Sensor->m_InterfaceType = 4;
    EXPECT_FALSE(m_Sensor->IsInterfaceSupported(0));
    m_Sensor->m_InterfaceType = 3;
    EXPECT_TRUE(m_Sensor->IsInterfaceSupported(0));

    // Selected video signals are numbered without gaps, so the raw signal of channel 2 becomes
    // number 1 when only the dark signal of channel 1 precedes it. Numbers outside the selection
    // give a null pointer.
    m_Sensor->m_Output.m_Video.store(Q::oVideoDark_Ch1 | Q::oVideoRaw_Ch2);
    EXPECT_EQ(m_Sensor->VideoSignalCount(), 2);
    EXPECT_STREQ(m_Sensor->VideoSignalAnswerName(0), "SA_VideoDark_Ch1");
    EXPECT_STREQ(m_Sensor->VideoSignalAnswerName(1), "SA_VideoRaw_Ch2");
    EXPECT_EQ(m_Sensor->VideoSignalAnswerName(2), nullptr);
    EXPECT_EQ(m_Sensor->VideoSignalAnswerName(-1), nullptr);
    EXPECT_TRUE(m_Sensor->VideoSignalsSupported());

    // Positions of the first distance, intensity and shutter time.
    Layout(Q::oAddShutter_Ch2 | Bit(7) | Q::oAddIntensity_Ch2);
    EXPECT_EQ(m_Sensor->FirstOutputOfKind0(), 2);
    EXPECT_EQ(m_Sensor->FirstOutputOfKind1(), 1);
    EXPECT_EQ(m_Sensor->FirstOutputOfKind2(), 0);
    Layout(Q::oAddCounter);
    EXPECT_EQ(m_Sensor->FirstOutputOfKind0(), -1);
    EXPECT_EQ(m_Sensor->FirstOutputOfKind1(), -1);
    EXPECT_EQ(m_Sensor->FirstOutputOfKind2(), -1);

    // Names of the output indexes.
    struct Name {
        int32 index;
        const char* name;
        int32 channel;
    };
    // The parentheses of a calculation hold the name of its computation and stay empty here, as no
    // table was applied. Only distances and calculations have a channel in this list; intensities,
    // unlinearized distances and single values answer -1, and so does 122, which is past the last
    // output.
    const Name names[] = {{0, "Distance1_Ch1", 0},
                          {11, "Distance6_Ch2", 1},
                          {17, "Intensity6_Ch1", -1},
                          {29, "Distance6_Ch1 (Unlinearized)", -1},
                          {36, "", -1},
                          {41, "Additional Encoder2_Ch2", -1},
                          {47, "", -1},
                          {57, "Calc_Ch1_10 ()", 0},
                          {58, "Calc_Ch2_1 ()", 1},
                          {77, "Calc_Sys_10 ()", 2},
                          {114, "PeakSymmetry1_Ch2", -1},
                          {121, "Additional Encoder3_Ch2", -1},
                          {122, "", -1}};
    for (const Name& n : names) {
        EXPECT_EQ(std::string(m_Sensor->GetOutputSignalName(n.index).c_str()), n.name) << n.index;
        EXPECT_EQ(m_Sensor->GetOutputChannel(n.index), n.channel) << n.index;
    }
}

// Everything that describes a frame is filled by hand first, so that each check below sees a value
// that Open has removed and not one that was never set.
TEST_F(QNV898xOutput, OpeningForgetsTheFrameState)
{
    Use(63, 2);
    Layout(Bit(0) | Q::oAddCounter, {{0, 0}});
    m_Sensor->m_Output.m_Video.store(Q::oVideoRaw_Ch1);
    Range(1, 1.0, 2.0);
    m_Sensor->m_SensorInfo[1].m_SensorName = "Head";
    ParamExchange p;
    p.SetParameter("IP_Interface", XJStringA("WinUSB"), true);
    // Opening has to fail here, and the checks that follow show that the old state is dropped even
    // then.
    EXPECT_NE(m_Sensor->Open(p), ERR_NOERROR);
    EXPECT_EQ(m_Sensor->OutputAt(0), -1);
    EXPECT_EQ(m_Sensor->m_Output.m_Flags.load(), 0u);
    EXPECT_EQ(m_Sensor->m_Output.m_Video.load(), 0u);
    EXPECT_FALSE(m_Sensor->m_Output.oCalculation[0][0]);
    EXPECT_EQ(m_Sensor->m_SensorInfo[1].m_Range[Q::UPPER].load(), 0.0);
    EXPECT_TRUE(m_Sensor->m_SensorInfo[1].m_SensorName.IsEmpty());
}

}  // namespace
