// The TBV8386 without a device: the lines it builds, the answers it reads,
// the output mirror kept from commands, answers and packet headers, the
// frame layout, scaling and validity of raw values, rates and texts.
#include "AsciiDataFrames.h"
#include "Src/Sensors/Ascii/TBV8386/SensorTBV8386.h"
#include "Support/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {

using S = SensorTBV8386;

class TBV8386Model : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_Sensor.reset(new SensorTBV8386(m_Logs));
        m_Log.reset(new LogCapture(m_Sensor->GetSensorLogs()));
    }
    void TearDown() override
    {
        m_Log.reset();
        m_Sensor.reset();
    }

    // The line a command builds and its result.
    std::string Line(ParamExchange& p, const char* command, ERR_CODE* result = nullptr)
    {
        p.SetParameter("S_Command", XJStringA(command), true);
        m_Sensor->m_SensorErrorMsg.Clear();
        XJBinaryBuffer out;
        const ERR_CODE r = m_Sensor->BuildCommand(p, out);
        if (result) {
            *result = r;
        }
        return std::string(out.c_str(), size_t(out.GetLength()));
    }

    ERR_CODE Apply(ParamExchange& p, const char* command)
    {
        p.SetParameter("S_Command", XJStringA(command), true);
        m_Sensor->m_SensorErrorMsg.Clear();
        return m_Sensor->ApplySensorParams(p);
    }

    // The answer parameters of a value text for a command.
    ERR_CODE Answer(ParamExchange& p, const char* command, const char* text, const char** rest = nullptr)
    {
        p.SetParameter("S_Command", XJStringA(command), true);
        m_Sensor->m_SensorErrorMsg.Clear();
        const SCmd_t index = m_Sensor->FindSensorCmd(p, nullptr);
        EXPECT_NE(index, 0) << command;
        const char* cursor = text;
        const ERR_CODE r = m_Sensor->InterpretGenericAnswer(p, &cursor, index);
        if (rest) {
            *rest = cursor;
        }
        return r;
    }

    std::vector<int32> Frame() const
    {
        std::vector<int32> list;
        for (int32 j = 0; j < m_Sensor->TransmittedCount(); ++j) {
            list.push_back(m_Sensor->SignalOfPosition(j));
        }
        return list;
    }

    void SetFlags(std::initializer_list<int32> flags)
    {
        uint64 out = 0;
        for (int32 f : flags) {
            out |= S::Bit(f);
        }
        m_Sensor->m_Output.store(out);
        m_Sensor->m_OutputChanged.store(true);
        m_Sensor->CalcTransmittedData();
    }

    static int32 Int(const ParamExchange& p, const char* name)
    {
        const ParamExchange::Entry* e = p.FindParameter(name, ParamExchange::INT32);
        return e ? e->GetInt() : -12345;
    }
    static double Dbl(const ParamExchange& p, const char* name)
    {
        const ParamExchange::Entry* e = p.FindParameter(name, ParamExchange::DOUBLE);
        return e ? e->GetDouble() : -12345.0;
    }
    static std::string Text(const ParamExchange& p, const char* name)
    {
        const ParamExchange::Entry* e = p.FindParameter(name, ParamExchange::STRING);
        return e ? std::string(e->m_StringValue.c_str(), size_t(e->m_StringValue.GetLength())) : "<missing>";
    }

    XJLogFileList m_Logs;
    std::unique_ptr<SensorTBV8386> m_Sensor;
    std::unique_ptr<LogCapture> m_Log;
};

}  // namespace

TEST_F(TBV8386Model, CommandLinesItBuildsItself)
{
    struct Case {
        const char* command;
        std::vector<std::pair<const char*, double>> params;
        const char* line;
        ERR_CODE result;
    };
    const std::vector<Case> cases = {
        {"Set_StatisticDepth", {{"SP_StatisticDepth", 8192}}, "STATISTICDEPTH 8192\r\n", 0},
        {"Set_StatisticDepth", {{"SP_StatisticDepth", 8193}}, "STATISTICDEPTH ALL\r\n", 0},
        {"Set_StatisticDepth", {}, "STATISTICDEPTH 0\r\n", -25},
        {"Set_ErrorOut1HoldTime", {{"SP_ErrorOut1HoldTime", 0}}, "ERROROUTHOLD1 NONE\r\n", 0},
        {"Set_ErrorOut1HoldTime", {{"SP_ErrorOut1HoldTime", 20}}, "ERROROUTHOLD1 20\r\n", 0},
        {"Set_ErrorOutput2", {{"SP_ErrorOutput2", 5}}, "ERROROUT2 LI12\r\n", 0},
        {"Set_ErrorOutput2", {{"SP_ErrorOutput2", 6}}, "ERROROUT2\r\n", -18},
        {"Set_MasterSignal", {{"SP_MasterSignal", 41}}, "MASTERSIGNAL S8C\r\n", 0},
        {"Set_StatisticSignal", {{"SP_StatisticSignal", 10}}, "STATISTICSIGNAL S1A\r\n", 0},
        {"Set_Resampling",
         {{"SP_Resampling", 4}, {"SP_ResampleRS422", 0}, {"SP_ResampleAnalog", 0}, {"SP_ResampleEthernet", 0}},
         "OUTREDUCE 4 NONE\r\n",
         0},
        {"Set_ErrorLimit",
         {{"SP_DataSource", 2}, {"SP_LowerLimit", 1.5}, {"SP_UpperLimit", 10}},
         "ERRORLIMIT DA 1.500000 10.000000\r\n",
         0},
        {"Set_EdgeFilter1",
         {{"SP_EdgeFilter1", 1}, {"SP_LowerBound1", 0.25}, {"SP_UpperBound1", 12.5}, {"SP_IgnoreValues1", 3}},
         "EDGEFILTER1 ON 0.250 12.500 3\r\n",
         0},
        {"Set_SyncMode", {{"SP_SyncMode", 2}, {"SP_SyncTermination", 1}}, "SYNC MASTER TERMON\r\n", 0},
        {"Set_TriggerMode", {{"SP_TriggerMode", 3}, {"SP_TriggerTermination", 0}}, "TRIGGER SOFTWARE TERMOFF\r\n", 0},
        {"Set_DataOutInterface", {{"SP_DataOutInterface", 2}}, "OUTPUT ETHERNET\r\n", 0},
        {"Set_AnalogRange", {{"SP_AnalogRange", 1}}, "ANALOGRANGE 0-10V\r\n", 0},
        {"Set_ActiveMeasDist", {{"SP_MeasDistIndex", 3}}, "MEASDIST 3\r\n", 0},
        {"Set_OutputDiameter_ETH",
         {{"SP_OutputDiameterEdgeA_ETH", 1},
          {"SP_OutputDiameterEdgeB_ETH", 0},
          {"SP_OutputDiameterDifference_ETH", 0},
          {"SP_OutputDiameterCenterAxis_ETH", 1}},
         "OUTDIA_ETH DA DC\r\n",
         0},
        {"Set_OutputDiameter_ETH",
         {{"SP_OutputDiameterEdgeA_ETH", 0},
          {"SP_OutputDiameterEdgeB_ETH", 0},
          {"SP_OutputDiameterDifference_ETH", 0},
          {"SP_OutputDiameterCenterAxis_ETH", 0}},
         "OUTDIA_ETH NONE\r\n",
         0},
        {"Set_OutputEdgeLightDark_RS422", {{"SP_OutputEdgeLightDark_RS422", 1}}, "OUTEDGEHL_RS422 EHL\r\n", 0},
        {"Set_OutputAdditional_RS422",
         {{"SP_OutputAdditionalNbrEdges_RS422", 1},
          {"SP_OutputAdditionalNbrPins_RS422", 0},
          {"SP_OutputAdditionalNbrGaps_RS422", 0},
          {"SP_OutputAdditionalCounter_RS422", 1},
          {"SP_OutputAdditionalTimestamp_RS422", 1},
          {"SP_OutputAdditionalState_RS422", 0}},
         "OUTADD_RS422 NBEDGES COUNTER TIMESTAMP\r\n",
         0},
        {"LightCorr", {}, "LIGHTCORR\r\n", 0},
        {"Get_OutputGap_ETH", {}, "OUTGAP_ETH\r\n", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        ParamExchange p;
        for (const auto& kv : c.params) {
            if (std::strncmp(kv.first, "SP_LowerLimit", 13) == 0 || std::strncmp(kv.first, "SP_UpperLimit", 13) == 0 ||
                std::strncmp(kv.first, "SP_LowerBound", 13) == 0 || std::strncmp(kv.first, "SP_UpperBound", 13) == 0) {
                p.SetParameter(kv.first, kv.second, true);
            } else {
                p.SetParameter(kv.first, int32_t(kv.second), true);
            }
        }
        ERR_CODE r = 0;
        EXPECT_EQ(Line(p, c.command, &r), c.line);
        EXPECT_EQ(r, c.result) << m_Sensor->m_SensorErrorMsg.GetText().c_str();
    }
}

TEST_F(TBV8386Model, DefaultsResetTheInterfaceUnlessTheDeviceIsKept)
{
    ParamExchange all;
    all.SetParameter("SP_DefaultType", int32_t(1), true);
    all.SetParameter("SP_KeepDevice", int32_t(0), true);
    EXPECT_EQ(Line(all, "Set_Default"), "SETDEFAULT CURRENT\r\n");
    EXPECT_EQ(Int(all, "CP_InterfaceParamsChange"), 1);

    ParamExchange keep;
    keep.SetParameter("SP_DefaultType", int32_t(0), true);
    keep.SetParameter("SP_KeepDevice", int32_t(1), true);
    EXPECT_EQ(Line(keep, "Set_Default"), "SETDEFAULT ALL NODEVICE\r\n");
    EXPECT_EQ(Int(keep, "CP_InterfaceParamsChange"), 0);

    ParamExchange bad;
    bad.SetParameter("SP_DefaultType", int32_t(0), true);
    bad.SetParameter("SP_KeepDevice", int32_t(2), true);
    ERR_CODE r = 0;
    Line(bad, "Set_Default", &r);
    EXPECT_EQ(r, -18);
    EXPECT_EQ(Int(bad, "CP_InterfaceParamsChange"), 0);
}

TEST_F(TBV8386Model, SegmentFlagsMissingAreZeroOrAnError)
{
    ParamExchange lax;
    lax.SetParameter("CP_MultiParamObligatory", int32_t(0), true);
    lax.SetParameter("SP_OutputSegment3Difference_RS422", int32_t(1), true);
    ERR_CODE r = 0;
    EXPECT_EQ(Line(lax, "Set_OutputSegment_RS422", &r), "OUTSEG_RS422 S3D\r\n");
    EXPECT_EQ(r, 0);
    EXPECT_EQ(Int(lax, "SP_OutputSegment8CenterAxis_RS422"), 0);
    EXPECT_EQ(Int(lax, "SP_OutputSegment1EdgeA_RS422"), 0);

    ParamExchange strict;
    strict.SetParameter("SP_OutputSegment3Difference_RS422", int32_t(1), true);
    Line(strict, "Set_OutputSegment_RS422", &r);
    EXPECT_EQ(r, -25);
    EXPECT_NE(std::string(m_Sensor->m_SensorErrorMsg.GetText().c_str()).find("SP_OutputSegment1EdgeA_RS422"),
              std::string::npos);
}

// A flag named optional and not sent is off at the sensor: the mirror must
// say so after the command.
TEST_F(TBV8386Model, AnOptionalFlagNotSentIsClearedInTheMirror)
{
    m_Sensor->m_DataOutInterface.store(1);
    m_Sensor->m_MeasureMode.store(2);
    SetFlags({S::oEdgeA, S::oEdgeB});
    ParamExchange p;
    p.SetParameter("SP_OutputDiameterEdgeA_RS422", int32_t(1), true);
    p.SetParameter("CP_MultiParamOptional",
                   XJStringA("SP_OutputDiameterEdgeB_RS422 SP_OutputDiameterDifference_RS422 "
                             "SP_OutputDiameterCenterAxis_RS422"),
                   true);
    EXPECT_EQ(Line(p, "Set_OutputDiameter_RS422"), "OUTDIA_RS422 DA\r\n");
    EXPECT_EQ(Int(p, "SP_OutputDiameterEdgeB_RS422"), 0);
    ASSERT_EQ(Apply(p, "Set_OutputDiameter_RS422"), 0);
    EXPECT_EQ(m_Sensor->OutputFlags(), S::Bit(S::oEdgeA));
    EXPECT_EQ(Frame(), (std::vector<int32>{0}));
    EXPECT_EQ(Int(p, "CP_SensorDataChanged"), 1);
}

TEST_F(TBV8386Model, OutputCommandsApplyOnlyForTheirInterfaceAndMode)
{
    struct Case {
        int32 iface;
        int32 mode;
        const char* command;
        const char* param;
        bool applies;
    };
    const Case cases[] = {
        {1, 1, "Set_OutputEdgeLightDark_RS422", "SP_OutputEdgeLightDark_RS422", false},
        {1, 0, "Set_OutputEdgeLightDark_RS422", "SP_OutputEdgeLightDark_RS422", true},
        {1, 2, "Set_OutputStatistic_ETH", "SP_OutputStatisticMin_ETH", false},
        {1, 2, "Set_OutputVideo_ETH", "SP_OutputVideoLight_ETH", false},
        {-1, 2, "Set_OutputDiameter_RS422", "SP_OutputDiameterEdgeA_RS422", false},
        {2, 3, "Set_OutputStatistic_ETH", "SP_OutputStatisticMin_ETH", true},
        {2, 4, "Get_OutputSegment_ETH", "SA_OutputSegment1EdgeA_ETH", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command + std::string(" iface ") + std::to_string(c.iface) + " mode " + std::to_string(c.mode));
        m_Sensor->m_DataOutInterface.store(c.iface);
        m_Sensor->m_MeasureMode.store(c.mode);
        SetFlags({});
        ParamExchange p;
        p.SetParameter(c.param, int32_t(1), true);
        p.SetParameter("SP_OutputSegment1EdgeA_RS422", int32_t(1), true);
        ASSERT_EQ(Apply(p, c.command), 0);
        EXPECT_EQ(m_Sensor->OutputFlags() != 0, c.applies);
        EXPECT_EQ(Int(p, "CP_SensorDataChanged") == 1, c.applies && c.command[0] == 'S');
        // Only the names of the command's own interface are read.
        if (std::string(c.command).find("_ETH") != std::string::npos) {
            EXPECT_FALSE(m_Sensor->HasFlag(S::SegmentFlag(1, 0)) &&
                         std::string(c.param).find("Segment") == std::string::npos);
        }
    }
}

TEST_F(TBV8386Model, ARefusedBitKeepsWhatWasAppliedBeforeIt)
{
    m_Sensor->m_DataOutInterface.store(1);
    m_Sensor->m_MeasureMode.store(2);
    ParamExchange p;
    p.SetParameter("SP_OutputDiameterEdgeA_RS422", int32_t(1), true);
    p.SetParameter("SP_OutputDiameterEdgeB_RS422", int32_t(2), true);
    p.SetParameter("SP_OutputDiameterDifference_RS422", int32_t(1), true);
    EXPECT_EQ(Apply(p, "Set_OutputDiameter_RS422"), -18);
    EXPECT_EQ(m_Sensor->OutputFlags(), S::Bit(S::oEdgeA));
    EXPECT_TRUE(m_Sensor->m_OutputChanged.load());  // no rebuild ran
    EXPECT_EQ(Int(p, "CP_SensorDataChanged"), -12345);
    EXPECT_TRUE(m_Log->Contains("m_Output.oEdgeA= 1 (from SP_OutputDiameterEdgeA_RS422), set m_OutputChanged to true"));
    EXPECT_TRUE(m_Log->Contains("APPLY_BIT_PARAM macro"));
}

TEST_F(TBV8386Model, AllParametersClearTheFieldsOfOtherFamilies)
{
    SetFlags({S::oEdgeA, S::oCenter, S::oVideoLight});
    ParamExchange p;
    p.SetParameter("SA_DataOutInterface", int32_t(1), true);
    p.SetParameter("SA_MeasureMode", int32_t(4), true);
    p.SetParameter("SA_TriggerMode", int32_t(0), true);
    p.SetParameter("SA_OutputSegment2Difference_RS422", int32_t(1), true);
    p.SetParameter("SA_OutputAdditionalCounter_RS422", int32_t(1), true);
    p.SetParameter("SA_OutputStatisticMin_ETH", int32_t(1), true);  // other interface: never read
    ASSERT_EQ(Apply(p, "Get_AllParameters"), 0);
    EXPECT_EQ(m_Sensor->OutputFlags(), S::Bit(S::SegmentFlag(2, 2)) | S::Bit(S::oAddCounter) | S::Bit(S::oVideoLight));
    EXPECT_EQ(Frame(), (std::vector<int32>{36, 10}));
    const std::string log = m_Log->Text();
    const size_t cleared = log.find("m_Output.oEdgeA= 0, set m_OutputChanged to true");
    const size_t center = log.find("m_Output.oCenter= 0, set m_OutputChanged to true");
    const size_t applied = log.find("m_Output.oSeg2Diff= 1 (from SA_OutputSegment2Difference_RS422)");
    ASSERT_NE(cleared, std::string::npos);
    ASSERT_NE(center, std::string::npos);
    ASSERT_NE(applied, std::string::npos);
    EXPECT_LT(center, applied);
    EXPECT_EQ(Int(p, "CP_SensorDataChanged"), -12345);
    EXPECT_EQ(m_Sensor->m_TimestampHelper.GetDataArrivingMode(), ZKSensor::TimestampHelper::Continuous);

    // Diameter mode clears the segments; HTTP clears everything.
    ParamExchange dia;
    dia.SetParameter("SA_MeasureMode", int32_t(2), true);
    ASSERT_EQ(Apply(dia, "Get_AllParameters"), 0);
    EXPECT_EQ(m_Sensor->OutputFlags(), S::Bit(S::oAddCounter) | S::Bit(S::oVideoLight));
    ParamExchange http;
    http.SetParameter("SA_DataOutInterface", int32_t(3), true);
    ASSERT_EQ(Apply(http, "Get_AllParameters"), 0);
    EXPECT_EQ(m_Sensor->OutputFlags(), 0u);
    EXPECT_TRUE(Frame().empty());
}

TEST_F(TBV8386Model, ModesRangeFlagAndDataArrivingMode)
{
    ParamExchange sync;
    sync.SetParameter("SP_SyncMode", int32_t(3), true);
    EXPECT_EQ(Apply(sync, "Set_SyncMode"), -18);
    EXPECT_EQ(m_Sensor->m_SyncMode.load(), -1);
    EXPECT_FALSE(m_Log->Contains("Leave, returned"));

    ParamExchange master;
    master.SetParameter("SP_SyncMode", int32_t(2), true);
    ASSERT_EQ(Apply(master, "Set_SyncMode"), 0);
    EXPECT_EQ(m_Sensor->m_SyncMode.load(), 2);
    EXPECT_EQ(Int(master, "CP_SensorDataChanged"), -12345);
    EXPECT_EQ(m_Sensor->SyncModeValue(), 1);

    ParamExchange trigger;
    ASSERT_EQ(Apply(trigger, "Set_TriggerMode"), 0);
    EXPECT_EQ(m_Sensor->m_TimestampHelper.GetDataArrivingMode(), ZKSensor::TimestampHelper::SingleTriggered);
    EXPECT_EQ(Int(trigger, "CP_SensorDataChanged"), 1);
    ParamExchange none;
    none.SetParameter("SA_TriggerMode", int32_t(0), true);
    ASSERT_EQ(Apply(none, "Get_TriggerMode"), 0);
    EXPECT_TRUE(m_Log->Contains("m_DataArrivingMode= Continuous"));

    ParamExchange segment;
    segment.SetParameter("SP_SegmentDefinition3", int32_t(1), true);
    ASSERT_EQ(Apply(segment, "Set_SegmentDefinition3"), 0);
    EXPECT_EQ(Int(segment, "CP_SensorDataChanged"), 1);

    for (double range : {95.0, 0.0, 60.0}) {
        ParamExchange info;
        info.SetParameter("SA_Range", range, true);
        ASSERT_EQ(Apply(info, "Get_Info"), 0);
        EXPECT_EQ(m_Sensor->m_LargeRange.load(), 1) << range;
    }
    EXPECT_TRUE(m_Log->Contains("Range 60.000000 is unknown!"));
    ParamExchange small;
    small.SetParameter("SA_Range", 46.0, true);
    ASSERT_EQ(Apply(small, "Get_Info"), 0);
    EXPECT_EQ(m_Sensor->m_LargeRange.load(), 0);
}

TEST_F(TBV8386Model, FrameOrderAndTheAdditionalValuePosition)
{
    SetFlags({});
    EXPECT_TRUE(Frame().empty());
    EXPECT_EQ(m_Sensor->SignalOfPosition(47), -1);
    SetFlags({S::oEdgeA, S::oAddTimestamp, S::oStatMin});
    EXPECT_EQ(Frame(), (std::vector<int32>{37, 0, 42}));
    EXPECT_EQ(m_Sensor->FirstOutputNotOfKind0(), 0);
    EXPECT_EQ(m_Sensor->FirstOutputOfKind0(), 1);
    std::vector<int32> every;
    uint64 all = 0;
    for (int32 f = 0; f < S::kFlagCount; ++f) {
        all |= S::Bit(f);
    }
    m_Sensor->m_Output.store(all);
    m_Sensor->m_OutputChanged.store(true);
    m_Sensor->CalcTransmittedData();
    for (int32 c = 36; c <= 41; ++c)
        every.push_back(c);
    for (int32 c = 0; c <= 35; ++c)
        every.push_back(c);
    for (int32 c = 42; c <= 47; ++c)
        every.push_back(c);
    EXPECT_EQ(Frame(), every);
    SetFlags({S::oEdgeA, S::oEdgeB, S::oDiff, S::oCenter});
    EXPECT_EQ(m_Sensor->FirstOutputNotOfKind0(), -1);
}

TEST_F(TBV8386Model, PacketHeadersSetTheMirrorAndTheMode)
{
    auto header = [](const char* tag, uint32_t w0, uint32_t w1, uint32_t w2) {
        std::string p = NivoraSim::EthernetPacket(3, 1, {}, 1, {w0, w1, w2});
        p.replace(0, 4, tag);
        return p;
    };
    bool skip = false;
    bool fifo = false;
    m_Sensor->m_MeasureMode.store(2);
    // Segment bits in diameter mode: segments, even without a changed flag.
    m_Sensor->m_Output.store(S::Bit(S::oSeg1EdgeA));
    std::string h = header("3AEM", 0, 1u, 0);
    EXPECT_TRUE(m_Sensor->CheckDataOutputChanged(reinterpret_cast<const uint8*>(h.data()), skip, fifo));
    EXPECT_EQ(m_Sensor->MeasureMode(), 4);
    EXPECT_TRUE(m_Log->Contains("Change m_MeasureMode from 2 to MEASURE_SEGMENTS"));

    // oDiff in an edge mode: unknown.
    m_Sensor->m_MeasureMode.store(0);
    h = header("3AEM", 1u << 20, 0, 0);
    EXPECT_TRUE(m_Sensor->CheckDataOutputChanged(reinterpret_cast<const uint8*>(h.data()), skip, fifo));
    EXPECT_EQ(m_Sensor->MeasureMode(), -1);
    EXPECT_EQ(m_Sensor->OutputFlags(), S::Bit(S::oDiff));
    EXPECT_TRUE(m_Log->Contains("Change m_Output.oDiff from 0 to 1"));

    // Video bits count in video packets only; additional and statistic bits always.
    h = header("3AEM", (1u << 20) | (1u << 2) | (1u << 10), 0, 1u << 5);
    EXPECT_TRUE(m_Sensor->CheckDataOutputChanged(reinterpret_cast<const uint8*>(h.data()), skip, fifo));
    EXPECT_EQ(m_Sensor->OutputFlags(), S::Bit(S::oDiff) | S::Bit(S::oAddTimestamp) | S::Bit(S::oStat2Peak2Peak));
    h = header("3DIV", (1u << 20) | (1u << 2) | (1u << 10), 0, 1u << 5);
    EXPECT_TRUE(m_Sensor->CheckDataOutputChanged(reinterpret_cast<const uint8*>(h.data()), skip, fifo));
    EXPECT_TRUE(m_Sensor->HasFlag(S::oVideoLight));
    EXPECT_FALSE(m_Sensor->CheckDataOutputChanged(reinterpret_cast<const uint8*>(h.data()), skip, fifo));
}

TEST_F(TBV8386Model, RawValuesByInterface)
{
    SetFlags({S::oAddCounter, S::oAddTimestamp, S::oAddState, S::oAddNbrEdges, S::oEdgeA});
    // Positions: 0 counter, 1 timestamp, 2 state, 3 edges, 4 edge A.
    m_Sensor->m_DataOutInterface.store(1);
    EXPECT_TRUE(m_Sensor->IsValidValue(262072, 4, 0.0));
    EXPECT_FALSE(m_Sensor->IsValidValue(262073, 4, 0.0));
    EXPECT_TRUE(m_Sensor->IsRawErrorValue(262073, 4));
    EXPECT_TRUE(m_Sensor->IsValidValue(262073, 0, 0.0));
    EXPECT_FALSE(m_Sensor->IsRawErrorValue(262073, 0));
    EXPECT_FALSE(m_Sensor->IsValidValue(65536, 2, 0.0));
    EXPECT_DOUBLE_EQ(m_Sensor->ScaleOutputValue(131000, 4), 0.0);
    EXPECT_DOUBLE_EQ(m_Sensor->ScaleOutputValue(131500, 4), 0.5);
    EXPECT_DOUBLE_EQ(m_Sensor->ScaleOutputValue(262143, 1), 67.108608);
    EXPECT_DOUBLE_EQ(m_Sensor->SensorTimestampPeriod(), 67108.864);
    EXPECT_EQ(m_Sensor->ErrorValue(262079, 4, 0), -10000000007.0);
    EXPECT_EQ(m_Sensor->ErrorValue(262077, 4, 0), -1e10);
    EXPECT_EQ(m_Sensor->ErrorValue(262076, 4, 0), -10000000004.0);

    m_Sensor->m_DataOutInterface.store(2);
    EXPECT_TRUE(m_Sensor->IsValidValue(-5, 4, 0.0));
    EXPECT_FALSE(m_Sensor->IsValidValue(2147483392, 4, 0.0));
    EXPECT_TRUE(m_Sensor->IsRawErrorValue(2147483392, 4));
    EXPECT_FALSE(m_Sensor->IsValidValue(1 << 21, 2, 0.0));
    EXPECT_FALSE(m_Sensor->IsRawErrorValue(1 << 21, 2));
    EXPECT_TRUE(m_Sensor->IsValidValue(1 << 16, 2, 0.0));
    EXPECT_DOUBLE_EQ(m_Sensor->ScaleOutputValue(1500000, 4), 1.5);
    EXPECT_DOUBLE_EQ(m_Sensor->ScaleOutputValue(-1, 1), 4294.967295);
    EXPECT_DOUBLE_EQ(m_Sensor->ScaleOutputValue(-1, 0), 4294967295.0);
    EXPECT_DOUBLE_EQ(m_Sensor->ScaleOutputValue(-1, 3), 2147483647.0);
    EXPECT_DOUBLE_EQ(m_Sensor->SensorTimestampPeriod(), 4294967.296);
    EXPECT_EQ(m_Sensor->ErrorValue(2147483640, 4, 0), -10000000007.0);
    EXPECT_EQ(m_Sensor->ErrorValue(2147483642, 4, 0), -1e10);

    m_Sensor->m_LargeRange.store(1);
    m_Sensor->m_DataOutInterface.store(1);
    EXPECT_DOUBLE_EQ(m_Sensor->ScaleOutputValue(262072, 4), 262.144);
    SetFlags({S::oEdgeA});
    EXPECT_DOUBLE_EQ(m_Sensor->SensorTimestampPeriod(), 0.0);
}

TEST_F(TBV8386Model, NamesOfValuesAndVideoSignals)
{
    m_Sensor->m_MeasureMode.store(-1);
    EXPECT_STREQ(m_Sensor->SignalName(0), "Edge A");
    EXPECT_STREQ(m_Sensor->SignalName(3), "Center axis");
    m_Sensor->m_MeasureMode.store(1);
    EXPECT_STREQ(m_Sensor->SignalName(0), "Edge Dark-Light");
    EXPECT_STREQ(m_Sensor->SignalName(1), "");
    m_Sensor->m_MeasureMode.store(4);
    EXPECT_STREQ(m_Sensor->SignalName(2), "");
    EXPECT_STREQ(m_Sensor->SignalName(35), "Segment 8, Center axis");
    EXPECT_STREQ(m_Sensor->SignalName(6), "Segment 1, Difference");
    EXPECT_STREQ(m_Sensor->SignalName(47), "Statistic2 Peak2Peak");
    EXPECT_STREQ(m_Sensor->SignalName(48), "");

    SetFlags({S::oVideoLight, S::oVideoThreshold});
    EXPECT_EQ(m_Sensor->VideoSignalCount(), 2);
    EXPECT_STREQ(m_Sensor->VideoSignalAnswerName(0), "SA_VideoLight");
    EXPECT_STREQ(m_Sensor->VideoSignalAnswerName(1), "SA_VideoThreshold");
    EXPECT_EQ(m_Sensor->VideoSignalAnswerName(2), nullptr);
    m_Sensor->m_DataOutInterface.store(1);
    EXPECT_FALSE(m_Sensor->VideoSignalsSupported());
    EXPECT_EQ(m_Sensor->VideoSignalPixelCount(0), 768);
}

TEST_F(TBV8386Model, SampleRateFollowsTriggerSyncAndRange)
{
    EXPECT_EQ(m_Sensor->CalcSamplerate(), 0.0);
    m_Sensor->m_TriggerMode.store(0);
    m_Sensor->m_SyncMode.store(2);
    EXPECT_EQ(m_Sensor->CalcSamplerate(), 2500.0);
    m_Sensor->m_LargeRange.store(1);
    EXPECT_EQ(m_Sensor->CalcSamplerate(), 2000.0);
    m_Sensor->m_SyncMode.store(1);
    EXPECT_EQ(m_Sensor->CalcSamplerate(), 0.0);
    EXPECT_EQ(m_Sensor->SyncModeValue(), 3);
}

TEST_F(TBV8386Model, StateAndErrorValueTexts)
{
    ParamExchange p;
    ASSERT_EQ(m_Sensor->GetSensorStateDescription(p), 0);
    const std::string text = Text(p, "SA_SensorStateDescription");
    EXPECT_EQ(Text(p, "SA_StateSignalName"), "State");
    size_t lines = 1;
    for (size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at + 2)) {
        ++lines;
    }
    EXPECT_EQ(lines, 28u);
    EXPECT_EQ(text.compare(0, 20, "0x00000001: Reserved"), 0);
    const std::string last = "0xC0000000: LED Power:off|green|red|yellow";
    ASSERT_GE(text.size(), last.size());
    EXPECT_EQ(text.substr(text.size() - last.size()), last);
    EXPECT_NE(text.find("\r\n0x00100000: Synchronization active:|active\r\n0x00200000: Reserved"), std::string::npos);

    ParamExchange e;
    ASSERT_EQ(m_Sensor->ErrorValueText(e), 0);
    const std::string errors = Text(e, "SA_SensorErrorValueText");
    // The base line first, then only the error values this sensor sends.
    EXPECT_EQ(errors, "0: Unknown sensor error value\r\n"
                      "-1: Scaling error RS422 interface underflow\r\n"
                      "-2: Scaling error RS422 interface overflow\r\n"
                      "-3: Too much data for selected baudrate\r\n"
                      "-4: No edge detected\r\n"
                      "-7: Measuring value cannot be calculated\r\n");
}

TEST_F(TBV8386Model, AnswersItReadsItself)
{
    ParamExchange limit;
    ASSERT_EQ(Answer(limit, "Get_ErrorLimit", "S3C 0.5 inf"), 0);
    EXPECT_EQ(Int(limit, "SA_DataSource"), 21);
    EXPECT_EQ(Dbl(limit, "SA_LowerLimit"), 0.5);
    EXPECT_EQ(Dbl(limit, "SA_UpperLimit"), std::numeric_limits<double>::infinity());

    ParamExchange sync;
    ASSERT_EQ(Answer(sync, "Get_SyncMode", "MASTER TERMON"), 0);
    EXPECT_EQ(Int(sync, "SA_SyncMode"), 2);
    EXPECT_EQ(Int(sync, "SA_SyncTermination"), 1);
    ParamExchange slave;
    EXPECT_EQ(Answer(slave, "Get_SyncMode", "SLAVE"), -15);
    EXPECT_EQ(Int(slave, "SA_SyncMode"), 1);
    EXPECT_EQ(Int(slave, "SA_SyncTermination"), -1);
    EXPECT_NE(std::string(m_Sensor->m_SensorErrorMsg.GetText().c_str())
                  .find("Value '' for parameter 'SA_SyncTermination' is unknown at Nivora"),
              std::string::npos);

    ParamExchange none;
    ASSERT_EQ(Answer(none, "Get_OutputSegment_RS422", "NONE"), 0);
    EXPECT_EQ(Int(none, "SA_OutputSegment1EdgeA_RS422"), 0);
    EXPECT_EQ(Int(none, "SA_OutputSegment8CenterAxis_RS422"), 0);
    ParamExchange two;
    ASSERT_EQ(Answer(two, "Get_OutputSegment_RS422", "S2D S8A"), 0);
    EXPECT_EQ(Int(two, "SA_OutputSegment2Difference_RS422"), 1);
    EXPECT_EQ(Int(two, "SA_OutputSegment8EdgeA_RS422"), 1);
    EXPECT_EQ(Int(two, "SA_OutputSegment2CenterAxis_RS422"), 0);
    ParamExchange unknown;
    EXPECT_EQ(Answer(unknown, "Get_OutputSegment_ETH", "S1A BOGUS"), -15);
    EXPECT_EQ(Int(unknown, "SA_OutputSegment1EdgeA_ETH"), 1);

    ParamExchange resampling;
    ASSERT_EQ(Answer(resampling, "Get_Resampling", "10 RS422 ETHERNET"), 0);
    EXPECT_EQ(Int(resampling, "SA_Resampling"), 10);
    EXPECT_EQ(Int(resampling, "SA_ResampleRS422"), 1);
    EXPECT_EQ(Int(resampling, "SA_ResampleEthernet"), 1);
    EXPECT_EQ(Int(resampling, "SA_ResampleAnalog"), 0);

    ParamExchange hold;
    ASSERT_EQ(Answer(hold, "Get_ErrorOut1HoldTime", "NONE"), 0);
    EXPECT_EQ(Int(hold, "SA_ErrorOut1HoldTime"), 0);
    ParamExchange holdBad;
    EXPECT_EQ(Answer(holdBad, "Get_ErrorOut1HoldTime", "NONEx"), -15);
    EXPECT_NE(std::string(m_Sensor->m_SensorErrorMsg.GetText().c_str())
                  .find("Missing parameter SA_ErrorOut1HoldTime in sensor answer"),
              std::string::npos);

    ParamExchange filter;
    ASSERT_EQ(Answer(filter, "Get_EdgeFilter2", "ON 0.250 12.500 3"), 0);
    EXPECT_EQ(Int(filter, "SA_EdgeFilter2"), 1);
    EXPECT_EQ(Dbl(filter, "SA_UpperBound2"), 12.5);
    EXPECT_EQ(Int(filter, "SA_IgnoreValues2"), 3);

    ParamExchange info;
    ASSERT_EQ(Answer(info, "Get_MeasDistInfo", "\r\nPosition: 2\r\nMeasuring distance: 46.000 mm"), 0);
    EXPECT_EQ(Int(info, "SA_MeasDistIndex"), 2);
    EXPECT_EQ(Dbl(info, "SA_MeasDistance"), 46.0);
    EXPECT_EQ(Text(info, "SA_Unit"), "mm");
    ParamExchange uncalibrated;
    ASSERT_EQ(Answer(uncalibrated, "Get_MeasDistInfo", "Measuring distance: No calibration"), 0);
    EXPECT_EQ(Dbl(uncalibrated, "SA_MeasDistance"), -12345.0);

    ParamExchange table;
    ASSERT_EQ(Answer(table, "Get_MeasDistTable",
                     "Measuring distances:\r\n1: 46.000 mm\r\n2: unavailable\r\n3: unavailable\r\n4: 23.500 mm"),
              0);
    EXPECT_EQ(Int(table, "SA_MeasDistTableCount"), 2);
    EXPECT_EQ(Int(table, "SA_MeasDistIndex2"), 4);
    EXPECT_EQ(Dbl(table, "SA_MeasDistance2"), 23.5);
    EXPECT_EQ(Text(table, "SA_Unit1"), "mm");
    ParamExchange single;
    ASSERT_EQ(Answer(single, "Get_MeasDistTable", "Measuring distances: none"), 0);
    EXPECT_EQ(Text(single, "SA_MeasDistTable"), "");
    EXPECT_EQ(Int(single, "SA_MeasDistTableCount"), 0);
}
