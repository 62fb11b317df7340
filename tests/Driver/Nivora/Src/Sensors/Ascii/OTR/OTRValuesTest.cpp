// Validity, scaling and error replacement of the raw values per value kind
// and model, the sensor's time stamp, the value descriptions, the data
// format on the two outputs and the rates.
#include "OTRTestSensor.h"

#include "AsciiDataFrames.h"

#include <cmath>
#include <initializer_list>
#include <limits>

namespace {

// The frame layout as the given kinds.
void OtrSetKinds(SensorOTR& s, std::initializer_list<int32> kinds)
{
    // After the loop n is both the number of kinds and the first free slot. The list may hold at
    // most kMaxTransmittedValues kinds, as the index is not checked.
    int32 n = 0;
    for (int32 k : kinds) {
        s.m_TransmittedValues[n++].store(k);
    }
    // Clears the remaining slots, so that a shorter layout set after a longer one leaves no old
    // kinds behind.
    for (int32 i = n; i < SensorOTR::kMaxTransmittedValues; ++i) {
        s.m_TransmittedValues[i].store(-1);
    }
    s.m_ValsPerFrameFromSensor.store(n);
}

// An absent entry reads "<missing>", which keeps it apart from the empty units that many rows
// below expect.
std::string OtrValText(const ParamExchange& params, const char* name)
{
    const ParamExchange::Entry* e = params.FindParameter(name, ParamExchange::STRING);
    return e ? std::string(e->m_StringValue.c_str()) : "<missing>";
}

// No row below expects -12345.0, so an absent entry cannot pass for a range limit.
double OtrValDouble(const ParamExchange& params, const char* name)
{
    const ParamExchange::Entry* e = params.FindParameter(name, ParamExchange::DOUBLE);
    return e ? e->GetDouble() : -12345.0;
}

}  // namespace

// RawToScaled gets the kind directly, so no frame layout has to be set up here.
TEST(OTRValues, ScalingByKindAndModel)
{
    XJLogFileList logs;
    SensorOTR3966 otr3966(logs);
    SensorOTR3066 otr3066(logs);
    SensorOTR3866 otr3866(logs);
    struct Case {
        int32 kind;
        int32 raw;
        double scaled3966;  // also OTR3066
        double scaled3866;
    };
    // Kinds 0, 15, 41 and 79 are scaled by 1e-8, on the OTR3866 by 1e-9. Kind 32 counts steps of
    // 0.1 or 0.025, so 1000 gives 100 or 25. Kind 36 is a period and is inverted: 10000 / 4000 =
    // 2.5, or 40000 / 4000 = 10. Kind 31 drops the upper bits: 0xFFF00800 leaves 0x800, which is
    // 100 %. Kinds 33 and 37 to 39 are read unsigned, so -1 becomes 4294967295, whereas kind 80
    // stays signed.
    const Case cases[] = {
        {0, 123456789, 1.23456789, 0.123456789},
        {15, -250000000, -2.5, -0.25},
        {41, 100000000, 1.0, 0.1},
        {79, -1, -1e-8, -1e-9},
        {16, 0xFFFFF, 51199.951171875, 51199.951171875},
        {31, int32(0xFFF00800u), 1.0 / 2048.0 * 0x800 * 100.0, 1.0 / 2048.0 * 0x800 * 100.0},
        {32, 1000, 100.0, 25.0},
        {33, -1, 4294967295.0, 4294967295.0},
        {36, 4000, 2.5, 10.0},
        {37, int32(0xFFFFFFFFu), 4294.967295, 4294.967295},
        {38, int32(0xFFFFFFFFu), 4294967295.0, 4294967295.0},
        {39, int32(0x80000000u), 2147483648.0, 2147483648.0},
        {80, -7, -7.0, -7.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        EXPECT_DOUBLE_EQ(otr3966.RawToScaled(c.raw, c.kind), c.scaled3966);
        EXPECT_DOUBLE_EQ(otr3066.RawToScaled(c.raw, c.kind), c.scaled3966);
        EXPECT_DOUBLE_EQ(otr3866.RawToScaled(c.raw, c.kind), c.scaled3866);
    }
}

// Validity and error are separate questions: a raw value may be unusable without being one of the
// sensor's error codes, and both are checked before the replacement values.
TEST(OTRValues, ValidityErrorsAndTheirReplacement)
{
    XJLogFileList logs;
    SensorOTR3966 s(logs);
    SensorOTR3866 fine(logs);
    OtrSetKinds(s, {0, 16, 32, 36, 37, 45, 60});
    OtrSetKinds(fine, {0, 16, 32, 36, 37, 45, 60});
    struct Case {
        // The position in the layout set above, not the kind: index 2 is kind 32, index 3 is kind
        // 36.
        int32 index;
        int32 raw;
        bool valid;
        bool validOn3866;
        bool error;
    };
    // For the distance kinds the error codes start at 0x7FFFFF00, and 0x7FFFFEFF is the last valid
    // value. Kind 32 refuses 0, and kind 36 refuses anything below 1666 as tested with 1665. Both
    // take 400000 on the OTR3866 alone. These refusals are not error values, and kind 16 is valid
    // even with all bits set.
    const Case cases[] = {
        {0, 0x7FFFFEFF, true, true, false},
        {0, 0x7FFFFF00, false, false, true},
        {0, int32(0x80000000u), true, true, false},
        {5, 0x7FFFFFFF, false, false, true},
        {6, 0x7FFFFF05, false, false, true},
        {1, int32(0xFFFFFFFFu), true, true, false},
        {2, 0, false, false, false},
        {2, 1, true, true, false},
        {2, 100000, true, true, false},
        {2, 400000, false, true, false},
        {3, 1665, false, false, false},
        {3, 1666, true, true, false},
        {3, 400000, false, true, false},
        {4, int32(0xFFFFFFFFu), true, true, false},
        {7, 5, false, false, false},  // outside the layout
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.index) + " " + std::to_string(c.raw));
        EXPECT_EQ(s.IsValidValue(c.raw, c.index, 0.0), c.valid);
        EXPECT_EQ(fine.IsValidValue(c.raw, c.index, 0.0), c.validOn3866);
        // Asked of the OTR3966 alone; the table has no separate column for the OTR3866.
        EXPECT_EQ(s.IsRawErrorValue(c.raw, c.index), c.error);
    }

    // The error numbers 4 to 8 and 14 stay in the replacement value.
    struct Replacement {
        int32 number;
        double value;
    };
    // The low byte of the raw value is the error number: 0x7FFFFF05 becomes -1e10 - 5, while
    // numbers outside the kept ones, such as 9 or 0xFF, collapse to plain -1e10.
    const Replacement replacements[] = {{0, -1e10}, {3, -1e10},  {4, -1e10 - 4},   {5, -1e10 - 5}, {8, -1e10 - 8},
                                        {9, -1e10}, {10, -1e10}, {14, -1e10 - 14}, {15, -1e10},    {0xFF, -1e10}};
    for (const Replacement& r : replacements) {
        SCOPED_TRACE(r.number);
        // Exact comparison is possible because whole numbers of this size are represented exactly
        // in a double.
        EXPECT_EQ(s.ErrorValue(0x7FFFFF00 + r.number, 0, 1), r.value);
    }
    // Through the scaling with the default error setting.
    s.m_ScaleErrorValues = 3;
    EXPECT_EQ(s.ScaleRawValue(0x7FFFFF05, 0, 0.0), -10000000005.0);
    EXPECT_EQ(s.ScaleRawValue(0x7FFFFF0A, 0, 0.0), -1e10);
    // Index 2 is kind 32, where 0 is invalid but carries no error number, so the plain replacement
    // is used.
    EXPECT_EQ(s.ScaleRawValue(0, 2, 0.0), -1e10);
    EXPECT_DOUBLE_EQ(s.ScaleRawValue(123456789, 0, 0.0), 1.23456789);
}

// The same sensor is asked first without a layout and then with the time stamp selected, so the
// change can come only from the applied output settings.
TEST(OTRValues, SensorTimestampOnlyWithTheTimestampOutput)
{
    XJLogFileList logs;
    SensorOTR3966 s(logs);
    s.m_DataOutInterface.store(1);
    EXPECT_EQ(s.SensorTimestampKind(), 0);
    EXPECT_EQ(s.SensorTimestampPeriod(), 0.0);
    ASSERT_EQ(OtrApply(s, "S_Command=\"Get_Output_RS422\" SA_OutputPeak1_Ch1_RS422=1 "
                          "SA_OutputAdditionalTimestamp_RS422=1"),
              ERR_NOERROR)
        << s.m_SensorErrorMsg.GetText().c_str();
    // The time stamp comes first in the frame although the text above names the peak first: the
    // layout follows the sensor's order, not that of the parameters.
    EXPECT_EQ(OtrLayout(s), (std::vector<int32>{37, 0}));
    EXPECT_NE(s.SensorTimestampKind(), 0);
    // The counter has 32 bits and counts microseconds, so it wraps after 2^32 / 1000 = 4294967.296
    // ms.
    EXPECT_EQ(s.SensorTimestampPeriod(), 4294967.296);
    // A mark that no time stamp can produce: index 1 is the peak and has to leave it untouched,
    // while index 0 replaces it with 2500000 / 1000 = 2500 ms.
    s.m_TimestampHelper.m_FrameSensorTimestamp = -1.0;
    s.ExtractSensorTimestamp(1, 2500000);
    EXPECT_EQ(s.m_TimestampHelper.m_FrameSensorTimestamp, -1.0);
    s.ExtractSensorTimestamp(0, 2500000);
    EXPECT_DOUBLE_EQ(s.m_TimestampHelper.m_FrameSensorTimestamp, 2500.0);
    // All bits set has to be read as unsigned, which gives the last value before the wrap and not
    // a negative time.
    s.ExtractSensorTimestamp(0, int32(0xFFFFFFFFu));
    EXPECT_DOUBLE_EQ(s.m_TimestampHelper.m_FrameSensorTimestamp, 4294967.295);
}

TEST(OTRValues, TransmittedDataInfoDescribesEveryKind)
{
    XJLogFileList logs;
    SensorOTR3866 s(logs);
    // The peak, calculation and statistic rows expect this range back as their view range of 3.0
    // mm.
    s.m_SensorInfo[0].m_Range[SensorOTR::UPPER] = 3000.0;
    s.m_SensorInfo[0].m_SensorName = "OTR-PROBE";
    s.m_SensorInfo[0].m_SensorType = "Standard";
    // The array counts from 0 and the text from 1: entry [0][1] belongs to kind 41 and shows as
    // Calc_Ch1_2. Kind 42 gets no name here, so its row expects empty brackets.
    s.m_CalculationSignal[0][1].m_Used = true;
    s.m_CalculationSignal[0][1].m_Name = "THICK1";
    s.m_StatisticSignal[0][1].m_Used = true;
    s.m_StatisticSignal[0][1].m_Name = "01PEAK01_PEAK";
    // The kinds are deliberately out of numerical order, since the numbered IA_ entries follow the
    // position in the frame.
    OtrSetKinds(s, {32, 16, 33, 36, 37, 38, 39, 0, 41, 51, 42});

    ParamExchange none;
    // With no active output the answer has 0 values and no numbered entries, although a layout is
    // set.
    s.m_DataOutInterface.store(0);
    ASSERT_EQ(s.GetTransmittedDataInfo(none), ERR_NOERROR);
    EXPECT_EQ(OtrInt(none, "IA_ValuesPerFrame"), 0);
    EXPECT_EQ(none.FindParameter("IA_Index1"), nullptr);

    s.m_DataOutInterface.store(1);
    s.m_Samplerate.store(2500.0);
    ParamExchange p;
    ASSERT_EQ(s.GetTransmittedDataInfo(p), ERR_NOERROR) << s.m_SensorErrorMsg.GetText().c_str();
    EXPECT_EQ(OtrInt(p, "IA_ValuesPerFrame"), 11);
    struct Row {
        int n;
        int32 kind;
        const char* raw;
        const char* scaled;
        const char* rawUnit;
        const char* scaledUnit;
        double rawMin, rawMax, scaledMin, scaledMax, view;
        int32 major;
    };
    // The limits follow the scaling: kind 32 goes from 1 * 0.025 to 400000 * 0.025 = 10000. Kind
    // 36 is inverted, so the smallest raw value 1666 gives the largest rate, 40000 / 1666, and
    // 400000 the smallest, 0.1. The distance rows end at 2147483391, which is 0x7FFFFEFF, the last
    // value below the error codes.
    const Row rows[] = {
        {1, 32, "Additional ShutterTime_Ch1 (raw)", "Additional ShutterTime_Ch1 (scaled)", "", "\xC2\xB5s", 1.0,
         400000.0, 0.025, 10000.0, 0.0, 0},
        {2, 16, "Amount1_Ch1 (raw)", "Amount1_Ch1 (scaled)", "", "%", 0.0, 4294967295.0, 0.0, 51199.951171875, 100.0,
         0},
        {3, 33, "Additional Encoder1_Ch1", "Additional Encoder1_Ch1", "", "", 0.0, 4294967295.0, 0.0, 4294967295.0, 0.0,
         0},
        {4, 36, "Additional Measrate (raw)", "Additional Measrate (scaled)", "", "kHz", 1666.0, 400000.0, 0.1,
         40000.0 / 1666.0, 0.0, 0},
        {5, 37, "Additional Timestamp (raw)", "Additional Timestamp (scaled)", "\xC2\xB5s", "s", 0.0, 4294967295.0, 0.0,
         4294.967295, 0.0, 0},
        {6, 38, "Additional Counter", "Additional Counter", "", "", 0.0, 4294967295.0, 0.0, 4294967295.0, 0.0, 0},
        {7, 39, "Additional State", "Additional State", "", "", 0.0, 4294967295.0, 0.0, 4294967295.0, 0.0, 0},
        {8, 0, "Peak1_Ch1 (raw)", "Peak1_Ch1 (scaled)", "", "mm", -2147483648.0, 2147483391.0, -2.147483648,
         2.147483391, 3.0, 1},
        {9, 41, "Calc_Ch1_2 (THICK1) (raw)", "Calc_Ch1_2 (THICK1) (scaled)", "", "mm", -2147483648.0, 2147483391.0,
         -2.147483648, 2.147483391, 3.0, 1},
        {10, 51, "Stat1 (01PEAK01_PEAK) (raw)", "Stat1 (01PEAK01_PEAK) (scaled)", "", "mm", -2147483648.0, 2147483391.0,
         -2.147483648, 2.147483391, 3.0, 0},
        {11, 42, "Calc_Ch1_3 () (raw)", "Calc_Ch1_3 () (scaled)", "", "mm", -2147483648.0, 2147483391.0, -2.147483648,
         2.147483391, 3.0, 1},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.n);
        // Builds the numbered entry name, "IA_Index" and 3 giving "IA_Index3". The temporary
        // string lives until the end of the full expression, so c_str() stays valid during the
        // lookup.
        auto name = [&](const char* base) { return std::string(base) + std::to_string(r.n); };
        EXPECT_EQ(OtrInt(p, name("IA_Index").c_str()), r.kind);
        EXPECT_EQ(OtrValText(p, name("IA_Raw_Name").c_str()), r.raw);
        EXPECT_EQ(OtrValText(p, name("IA_Scaled_Name").c_str()), r.scaled);
        EXPECT_EQ(OtrValText(p, name("IA_Raw_Unit").c_str()), r.rawUnit);
        EXPECT_EQ(OtrValText(p, name("IA_Scaled_Unit").c_str()), r.scaledUnit);
        EXPECT_DOUBLE_EQ(OtrValDouble(p, name("IA_Raw_RangeMin").c_str()), r.rawMin);
        EXPECT_DOUBLE_EQ(OtrValDouble(p, name("IA_Raw_RangeMax").c_str()), r.rawMax);
        EXPECT_DOUBLE_EQ(OtrValDouble(p, name("IA_Scaled_RangeMin").c_str()), r.scaledMin);
        EXPECT_DOUBLE_EQ(OtrValDouble(p, name("IA_Scaled_RangeMax").c_str()), r.scaledMax);
        EXPECT_DOUBLE_EQ(OtrValDouble(p, name("IA_ViewRange").c_str()), r.view);
        EXPECT_EQ(OtrInt(p, name("IA_MajorSignal").c_str()), r.major);
    }
    // Only the peaks carry the head's texts; an empty serial number has no line.
    EXPECT_EQ(OtrValText(p, "IA_AdditionalInfo8"), "SensorName=OTR-PROBE\r\nSensorType=Standard\r\n");
    // Position 9 is a calculated value; its entry has to exist with an empty text.
    EXPECT_EQ(OtrValText(p, "IA_AdditionalInfo9"), "");
}

TEST(OTRValues, RatesAndTheSerialClock)
{
    XJLogFileList logs;
    SensorOTR3966 s(logs);
    // The real rate is 90 MHz over a whole divider near the exact quotient: 90000000 / 921600 is
    // 97.66 and gives 98, 781.25 gives 781, and 22.5 gives 22, so a nominal 4000000 is really
    // about 4090909 baud.
    EXPECT_DOUBLE_EQ(s.RealSensorBaudrate(4000000), 90000000.0 / 22.0);
    EXPECT_DOUBLE_EQ(s.RealSensorBaudrate(921600), 90000000.0 / 98.0);
    EXPECT_DOUBLE_EQ(s.RealSensorBaudrate(115200), 90000000.0 / 781.0);
    EXPECT_EQ(s.BytesOfValue(0), 5);
    EXPECT_EQ(s.EthernetHeaderKind(), 0);

    struct Rate {
        int32 trigger;
        int32 sync;
        bool video;
        double hz;
    };
    // The rate is known in advance only with trigger mode 0, sync mode 0 or 1 and no video in the
    // frame; the other combinations expect 0.
    const Rate rates[] = {
        {0, 0, false, 2500.0}, {0, 1, false, 2500.0}, {0, 2, false, 0.0}, {0, 3, false, 0.0},
        {0, -1, false, 0.0},   {2, 0, false, 0.0},    {0, 0, true, 0.0},
    };
    // The measuring rate is held in kHz, so 2.5 becomes the 2500 Hz of the table.
    s.m_MeasRate.store(2.5);
    for (const Rate& r : rates) {
        SCOPED_TRACE(std::to_string(r.trigger) + " " + std::to_string(r.sync) + (r.video ? " video" : ""));
        s.m_TriggerMode.store(r.trigger);
        s.m_SyncMode.store(r.sync);
        s.m_VideoInFrame.store(r.video);
        EXPECT_EQ(s.CalcSamplerate(), r.hz);
        // The result is stored as well as returned. The rows with 0 come after those with 2500, so
        // a rate left over from an earlier row would be noticed.
        EXPECT_EQ(s.m_Samplerate.load(), r.hz);
    }
    // Pairs of stored mode and reported value: modes 2 and 3 both report 3, and numbers outside 0
    // to 3 report -1.
    const int32 syncs[][2] = {{0, 0}, {1, 1}, {2, 3}, {3, 3}, {-1, -1}, {4, -1}};
    for (const auto& m : syncs) {
        s.m_SyncMode.store(m[0]);
        EXPECT_EQ(s.SyncModeValue(), m[1]) << m[0];
    }
}

// The length given in the packet header is held against the selected outputs: two values of 4
// bytes make 8, and any other length counts as a change of the output.
TEST(OTRValues, HeaderFrameLengthAgainstTheLayout)
{
    XJLogFileList logs;
    SensorOTR3966 s(logs);
    LogCapture log(s.GetSensorLogs());
    // Output 2 is Ethernet, which matches the _ETH parameters applied next.
    s.m_DataOutInterface.store(2);
    ASSERT_EQ(OtrApply(s, "S_Command=\"Get_Output_ETH\" SA_OutputPeak1_Ch1_ETH=1 SA_OutputAdditionalCounter_ETH=1"),
              ERR_NOERROR);
    const std::string same = NivoraSim::EthernetDataPacket(1, {7, 8}, 2, "");
    // Both flags start as true, so the checks below prove that the call cleared them.
    bool skip = true;
    bool overflow = true;
    EXPECT_FALSE(s.CheckDataOutputChanged(reinterpret_cast<const uint8*>(same.data()), skip, overflow));
    EXPECT_FALSE(skip);
    EXPECT_FALSE(overflow);

    // Video switched on at the sensor: the frame grows by the video signal.
    const std::string video = NivoraSim::EthernetDataPacket(2, {7, 8}, 2, std::string(4096, '\x01'));
    // The header now announces 8 + 4096 = 4104 bytes against the 8 expected, so the change is
    // reported and the packet marked to be skipped.
    EXPECT_TRUE(s.CheckDataOutputChanged(reinterpret_cast<const uint8*>(video.data()), skip, overflow));
    EXPECT_TRUE(skip);
    EXPECT_TRUE(log.Contains("Sensor frame length (4104) does not match Nivora setup (8), but no header flags are "
                             "available"));

    // With the video signal selected the same packet fits.
    ASSERT_EQ(OtrApply(s, "S_Command=\"Get_Output_ETH\" SA_OutputPeak1_Ch1_ETH=1 SA_OutputAdditionalCounter_ETH=1 "
                          "SA_OutputVideoAbs_Ch1_ETH=1"),
              ERR_NOERROR);
    // The 4096 bytes are 2048 pixels of 2 bytes each.
    EXPECT_EQ(s.VideoSignalBytesPerFrame(), 4096);
    EXPECT_FALSE(s.CheckDataOutputChanged(reinterpret_cast<const uint8*>(video.data()), skip, overflow));
    // The mismatch counts in the other direction too: the packet without video is now too short
    // for the layout of 4104 bytes.
    EXPECT_TRUE(s.CheckDataOutputChanged(reinterpret_cast<const uint8*>(same.data()), skip, overflow));
}
