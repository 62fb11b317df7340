// The PRX8166 without a device: cached settings from command parameters and
// answers, the packet-header check, sample rate, scaling and validity, the
// material-table parser and the video signals it offers.
#include "AsciiDataFrames.h"
#include "Src/Sensors/Ascii/PRX8166/SensorPRX8166.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Tests the driver's logic on an object that is never opened, by setting its cached state directly
// and calling single methods. SetUp computes the frame once, so each test starts from a consistent
// selection. Apply feeds parameters through the step that caches a command's settings, and Frame
// lists the signal numbers that follow from them. Selection, measure mode and data interface
// depend on each other, so the order in which a test stores them matters.
class PRX8166Model : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_Sensor.reset(new SensorPRX8166(m_Logs));
        m_Sensor->m_OutputChanged.store(true);
        m_Sensor->CalcTransmittedData();
    }

    ERR_CODE Apply(ParamExchange& p, const char* command)
    {
        // The command name decides how the parameters are read, so it is written on each call and
        // the same set can be applied again. Old errors are cleared so that a message belongs to
        // this call.
        p.SetParameter("S_Command", XJStringA(command), true);
        m_Sensor->m_SensorErrorMsg.Clear();
        return m_Sensor->ApplySensorParams(p);
    }

    std::vector<int32> Frame() const
    {
        std::vector<int32> list;
        // The list is in frame order, one signal number for each position of the current frame.
        for (int32 j = 0; j < m_Sensor->m_ValsPerFrameFromSensor.load(); ++j) {
            list.push_back(m_Sensor->SignalOfPosition(j));
        }
        return list;
    }

    XJLogFileList m_Logs;
    std::unique_ptr<SensorPRX8166> m_Sensor;
};

using S = SensorPRX8166;

}  // namespace

TEST_F(PRX8166Model, OutputInformationSetsTheFrameAndTheMeasureModeRemovesWhatItForbids)
{
    // Interface 1 is RS-422 and 2 is Ethernet. Mode 2 measures thickness, which allows a second
    // distance.
    m_Sensor->m_DataOutInterface.store(1);
    m_Sensor->m_MeasureMode.store(2);
    ParamExchange p;
    // A flag answer: every flag of the answer present, the named ones 1.
    for (const char* name :
         {"SA_OutputAdditionalShutterTime_RS422", "SA_OutputAdditionalCounter_RS422",
          "SA_OutputAdditionalTimestamp_RS422", "SA_OutputAdditionalTemperature_RS422",
          "SA_OutputAdditionalIntensity1_RS422", "SA_OutputDistance1_RS422", "SA_OutputAdditionalState_RS422",
          "SA_OutputThickness12_RS422", "SA_OutputStatisticMin_RS422", "SA_OutputStatisticMax_RS422",
          "SA_OutputStatisticPeak2Peak_RS422"}) {
        p.SetParameter(name, int32_t(0), true);
    }
    p.SetParameter("SA_OutputAdditionalIntensity2_RS422", int32_t(1), true);
    p.SetParameter("SA_OutputDistance2_RS422", int32_t(1), true);
    ASSERT_EQ(Apply(p, "Get_OutputInfo_RS422"), 0) << m_Sensor->m_SensorErrorMsg.GetText().c_str();
    // Intensity has one common flag. Which intensities are sent follows from the selected
    // distances: distance 2 brings signal 5, placed before the distance itself, signal 1.
    EXPECT_EQ(m_Sensor->OutputFlags(), uint32(S::oAddIntensity | S::oDistance2));
    EXPECT_EQ(Frame(), (std::vector<int32>{5, 1}));

    // Diffuse distance has no second distance.
    m_Sensor->m_MeasureMode.store(0);
    // The same answer is applied under another mode. Distance 2 is dropped, and the intensity flag
    // that remains yields no value without a distance, so the frame is empty.
    ASSERT_EQ(Apply(p, "Get_OutputInfo_RS422"), 0);
    EXPECT_EQ(m_Sensor->OutputFlags(), uint32(S::oAddIntensity));
    EXPECT_TRUE(Frame().empty());

    // On Ethernet an RS-422 selection changes nothing.
    m_Sensor->m_DataOutInterface.store(2);
    ParamExchange d;
    d.SetParameter("SP_OutputDistance1_RS422", int32_t(1), true);
    d.SetParameter("SP_OutputDistance2_RS422", int32_t(0), true);
    ASSERT_EQ(Apply(d, "Set_OutputDistance_RS422"), 0);
    EXPECT_EQ(m_Sensor->OutputFlags(), uint32(S::oAddIntensity));

    // Video mode drops every measured value; frames are then triggered.
    ParamExchange v;
    v.SetParameter("SP_MeasureMode", int32_t(3), true);
    ASSERT_EQ(Apply(v, "Set_MeasureMode"), 0);
    EXPECT_EQ(m_Sensor->OutputFlags(), 0u);
    EXPECT_EQ(m_Sensor->m_TimestampHelper.GetDataArrivingMode(), int32(ZKSensor::TimestampHelper::SingleTriggered));
    // This flag in the parameter set tells the caller that the frame layout has changed.
    EXPECT_EQ(v.ExtractParameterBool("CP_SensorDataChanged", false, m_Sensor->m_SensorErrorMsg), true);
}

TEST_F(PRX8166Model, RefusedValuesStopTheCaching)
{
    ParamExchange p;
    p.SetParameter("SA_UserLevel", int32_t(2), true);
    // Level 2 is refused with -18, and the cached level keeps -1, the value for not known.
    EXPECT_EQ(Apply(p, "Get_UserLevel"), -18);
    EXPECT_EQ(m_Sensor->m_UserLevel.load(), -1);

    // Not "ALL" while continuous: the sensor stops after the count.
    m_Sensor->m_TimestampHelper.SetDataArrivingMode(ZKSensor::TimestampHelper::Continuous);
    ParamExchange all;
    // 4294967295 stands for an endless output, so the arriving mode stays continuous. The count of
    // 1000 below switches it to StopTriggered.
    all.SetParameter("SP_MeasureValueCnt", 4294967295.0, true);
    ASSERT_EQ(Apply(all, "Set_MeasureValueCnt"), 0);
    EXPECT_EQ(m_Sensor->m_TimestampHelper.GetDataArrivingMode(), int32(ZKSensor::TimestampHelper::Continuous));
    ParamExchange some;
    some.SetParameter("SP_MeasureValueCnt", 1000.0, true);
    ASSERT_EQ(Apply(some, "Set_MeasureValueCnt"), 0);
    EXPECT_EQ(m_Sensor->m_TimestampHelper.GetDataArrivingMode(), int32(ZKSensor::TimestampHelper::StopTriggered));
}

TEST_F(PRX8166Model, PacketHeadersCarryTheSelectionAndTheMeasureMode)
{
    m_Sensor->m_DataOutInterface.store(2);
    m_Sensor->m_MeasureMode.store(0);
    bool skip = false;
    bool overflow = false;
    // Word 0 bit 13: distance 2, so the sensor measures thickness.
    std::string packet = NivoraSim::EthernetPacket(2, 1, {1, 2}, 2, {(1u << 12) | (1u << 13), 0u});
    // The result tells whether the header changed anything. The same packet a second time returns
    // false, so an unchanged stream does not cause the frame to be rebuilt.
    EXPECT_TRUE(m_Sensor->CheckDataOutputChanged(reinterpret_cast<const uint8*>(packet.data()), skip, overflow));
    EXPECT_EQ(m_Sensor->OutputFlags(), uint32(S::oDistance1 | S::oDistance2));
    EXPECT_EQ(m_Sensor->MeasureMode(), 2);
    EXPECT_FALSE(m_Sensor->CheckDataOutputChanged(reinterpret_cast<const uint8*>(packet.data()), skip, overflow));

    // A video packet: video mode, its bits taken; the next measurement
    // packet leaves video mode for an unknown one.
    std::string video = NivoraSim::EthernetPacket(2, 2, {}, 1, {1u, 0u});
    // The changed first four bytes make it a video packet. Bit 0 of word 0 is the raw video
    // signal.
    video.replace(0, 4, "EDIV");
    EXPECT_TRUE(m_Sensor->CheckDataOutputChanged(reinterpret_cast<const uint8*>(video.data()), skip, overflow));
    EXPECT_EQ(m_Sensor->MeasureMode(), 3);
    EXPECT_EQ(m_Sensor->OutputFlags(), uint32(S::oVideoRaw));
    std::string plain = NivoraSim::EthernetPacket(2, 3, {1}, 1, {1u << 12, 0u});
    EXPECT_TRUE(m_Sensor->CheckDataOutputChanged(reinterpret_cast<const uint8*>(plain.data()), skip, overflow));
    // Distance 1 alone fits more than one mode, so the driver does not pick one and stores -1.
    EXPECT_EQ(m_Sensor->MeasureMode(), -1);
}

TEST_F(PRX8166Model, SampleRateFollowsSyncTriggerAndMode)
{
    struct Case {
        double measRate;
        int32 sync;
        int32 trigger;
        int32 mode;
        double hz;
    };
    // A nominal rate is replaced by the real one: 49.0 gives 49140 Hz, and 30.0 gives 29985 Hz,
    // which sync mode 3 halves to 14992.5. The result is 0 when the rate cannot be known: sync
    // mode 1 or unknown, an active trigger, video mode or an unknown measure mode.
    const Case kCases[] = {
        {30.0, 3, 0, 0, 14992.5}, {30.0, 1, 0, 0, 0.0}, {49.0, 0, 0, 0, 49140.0}, {2.5, 2, 0, 1, 2500.0},
        {49.0, -1, 0, 0, 0.0},    {49.0, 0, 1, 0, 0.0}, {49.0, 0, 0, 3, 0.0},     {49.0, 0, 0, -1, 0.0},
    };
    for (const Case& c : kCases) {
        m_Sensor->m_MeasRate.store(c.measRate);
        m_Sensor->m_SyncMode.store(c.sync);
        m_Sensor->m_TriggerMode.store(c.trigger);
        m_Sensor->m_MeasureMode.store(c.mode);
        EXPECT_DOUBLE_EQ(m_Sensor->CalcSamplerate(), c.hz) << c.measRate << " " << c.sync << " " << c.mode;
    }
}

TEST_F(PRX8166Model, ValuesScaleAndErrorCodesPerInterface)
{
    m_Sensor->m_Range.store(10.0);
    struct Case {
        int32 iface;
        int32 signal;
        int32 raw;
        bool valid;
        bool error;
        double scaled;
    };
    // On RS-422, 262072 is the last distance code and scales to about 40.699; from 262073 on the
    // codes are errors. Signal 22 runs at 0.25 per count, so -512 gives -128. On Ethernet a
    // distance is in nanometres, and intensity has 1023 as 100 %. A value can be invalid without
    // being an error code, as 512 for signal 22 and 0x400 for signal 4 show.
    const Case kCases[] = {
        {1, 0, 262072, true, false, (262072 * 1.02 / 65520 - 0.01) * 10},
        {1, 0, 262073, false, true, 0.0},
        {1, 0, 262083, false, true, 0.0},
        {1, 22, -512, true, false, -128.0},
        {1, 22, 512, false, false, 0.0},
        {1, 16, 1, true, false, 0.000256},
        {2, 0, 5000000, true, false, 5.0},
        {2, 0, 0x7FFFFF00, false, true, 0.0},
        {2, 4, 1023, true, false, 100.0},
        {2, 4, 0x400, false, false, 0.0},
    };
    for (const Case& c : kCases) {
        m_Sensor->m_DataOutInterface.store(c.iface);
        // The signal is written straight into position 0, so each case is independent of the
        // selection and of the frame calculation.
        m_Sensor->selectedData[0].store(c.signal);
        EXPECT_EQ(m_Sensor->IsValidValue(c.raw, 0, 0.0), c.valid) << c.iface << " " << c.signal << " " << c.raw;
        EXPECT_EQ(m_Sensor->IsRawErrorValue(c.raw, 0), c.error) << c.iface << " " << c.signal << " " << c.raw;
        if (c.valid) {
            EXPECT_NEAR(m_Sensor->ScaleOutputValue(c.raw, 0), c.scaled, 1e-9) << c.signal << " " << c.raw;
        }
    }
    // Without a range the distance code is passed on.
    m_Sensor->m_Range.store(0.0);
    m_Sensor->m_DataOutInterface.store(1);
    m_Sensor->selectedData[0].store(0);
    EXPECT_EQ(m_Sensor->ScaleOutputValue(1234, 0), 1234.0);
}

TEST_F(PRX8166Model, TimeStampIsTakenOnlyWithoutTheTemperature)
{
    m_Sensor->m_DataOutInterface.store(1);
    m_Sensor->m_Output.store(S::oAddTimestamp);
    EXPECT_EQ(m_Sensor->SensorTimestampKind(), 1);
    // The period is the span after which the counter starts again: 67108.864 is 262144 * 0.256 for
    // RS-422, and 4294967.296 is 2^32 * 0.001 for Ethernet.
    EXPECT_DOUBLE_EQ(m_Sensor->SensorTimestampPeriod(), 67108.864);
    m_Sensor->m_DataOutInterface.store(2);
    EXPECT_DOUBLE_EQ(m_Sensor->SensorTimestampPeriod(), 4294967.296);
    // With the temperature also selected the sensor's time stamp is not used, and both kind and
    // period fall to 0.
    m_Sensor->m_Output.store(S::oAddTimestamp | S::oAddTemperature);
    EXPECT_EQ(m_Sensor->SensorTimestampKind(), 0);
    EXPECT_EQ(m_Sensor->SensorTimestampPeriod(), 0.0);
}

TEST_F(PRX8166Model, MaterialTableParserStaysWithinEachLine)
{
    // The blank line between the entries is skipped, and the prompt at the end is not taken for a
    // material. A description ends at the next quote, so the inner quotes cut the second one to
    // "Say " with its trailing space.
    const std::string good = "Materials: 2\r\nPos Name, Refraction index nF at 670nm, Description\r\n"
                             "1  \"Air\", 1.000000, \"Default\"\r\n\r\n2  \"Water\", 1.333000, \"Say \"hi\"\"\r\n->";
    ParamExchange p;
    ASSERT_EQ(m_Sensor->InterpretGetMaterialTable(good.c_str(), int32(good.size()), p), 0);
    EXPECT_EQ(p.ExtractParameterInt("SA_MaterialTableCount", m_Sensor->m_SensorErrorMsg), 2);
    EXPECT_EQ(p.ExtractParameterStr("SA_MaterialName2", XJStringA(), m_Sensor->m_SensorErrorMsg), "Water");
    EXPECT_EQ(p.ExtractParameterStr("SA_Description2", XJStringA(), m_Sensor->m_SensorErrorMsg), "Say ");
    EXPECT_EQ(p.ExtractParameterDbl("SA_WaveLength", m_Sensor->m_SensorErrorMsg), 670.0);

    // A cut line ends with a missing parameter; the next line is not read
    // as its name, index or description.
    struct Case {
        const char* line;
        const char* missing;
    };
    // Each line breaks off one field later than the one before, apart from the last, which lacks
    // the position at its start. The number in the message is the running entry, 2, since the
    // first line is complete.
    const Case kCases[] = {
        {"2", "Missing parameter SA_MaterialName2 in sensor answer"},
        {"2  \"Water", "Missing parameter SA_MaterialName2 in sensor answer"},
        {"2  \"Water\", ", "Missing parameter SA_RefractiveIndex_nF2 in sensor answer"},
        {"2  \"Water\", 1.33", "Missing parameter SA_Description2 in sensor answer"},
        {"\"Water\", 1.33, \"x\"", "Missing parameter SA_Pos2 in sensor answer"},
    };
    for (const Case& c : kCases) {
        // The damaged line stands between two good ones. A parser that ran past the line end would
        // fill the gap from the Glass line.
        const std::string text = std::string("Materials\r\nat 670\r\n1  \"Air\", 1.0, \"Default\"\r\n") + c.line +
                                 "\r\n3  \"Glass\", 1.5, \"Window\"\r\n";
        ParamExchange q;
        m_Sensor->m_SensorErrorMsg.Clear();
        EXPECT_EQ(m_Sensor->InterpretGetMaterialTable(text.c_str(), int32(text.size()), q), -15) << c.line;
        EXPECT_NE(std::string(m_Sensor->m_SensorErrorMsg.GetText().c_str()).find(c.missing), std::string::npos)
            << c.line << ": " << m_Sensor->m_SensorErrorMsg.GetText().c_str();
        // The count is written only when the whole table was read, so a caller cannot take a
        // partial table for a complete one. Parsing stops at the damaged line, which is why entry
        // 3 has no index.
        EXPECT_EQ(q.FindParameter("SA_MaterialTableCount"), nullptr);
        EXPECT_EQ(q.FindParameter("SA_RefractiveIndex_nF3"), nullptr);
        m_Sensor->m_SensorErrorMsg.Clear();
        // The default "none" covers the cases in which no description was stored at all.
        EXPECT_NE(q.ExtractParameterStr("SA_Description2", XJStringA("none"), m_Sensor->m_SensorErrorMsg), "Window");
    }
}

TEST_F(PRX8166Model, VideoSignalsAndTheThresholdByLoginLevel)
{
    m_Sensor->m_Output.store(S::oVideoCorr);
    // The index counts the selected signals, not fixed places. With only the corrected signal it
    // is number 0 and there is no number 1; with the raw signal also selected it moves to 1.
    EXPECT_EQ(m_Sensor->VideoSignalAnswerName(1), nullptr);
    EXPECT_STREQ(m_Sensor->VideoSignalAnswerName(0), "SA_VideoCorr");
    m_Sensor->m_Output.store(S::oVideoRaw | S::oVideoCorr);
    EXPECT_STREQ(m_Sensor->VideoSignalAnswerName(1), "SA_VideoCorr");

    m_Sensor->m_DataOutInterface.store(2);
    m_Sensor->m_MeasureMode.store(3);
    // Level -1 is a level not yet read. The threshold command is left out only for level 0, so an
    // unknown level still offers it.
    for (int32 level : {-1, 0, 1}) {
        m_Sensor->m_UserLevel.store(level);
        ParamExchange p;
        ASSERT_EQ(m_Sensor->GetPossibleVideoSignals(p, nullptr), 0) << m_Sensor->m_SensorErrorMsg.GetText().c_str();
        EXPECT_EQ(p.ExtractParameterStr("SA_ThresholdCmd", XJStringA(), m_Sensor->m_SensorErrorMsg) == "Threshold",
                  level != 0)
            << level;
        // Leaving video mode is offered as a complete command text that returns the sensor to mode
        // 0, diffuse distance.
        EXPECT_EQ(p.ExtractParameterStr("SA_DisableVideoModeCmd", XJStringA(), m_Sensor->m_SensorErrorMsg),
                  "S_Command=Set_MeasureMode SP_MeasureMode=0");
    }
}
