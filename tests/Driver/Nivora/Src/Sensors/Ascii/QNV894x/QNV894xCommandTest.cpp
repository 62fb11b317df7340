// Command lines of the four QNV894x models, byte for byte: the series'
// own argument forms, the model-level output commands, and the refusals
// that keep a line off the wire.
#include "Src/Core/SensorFactory.h"
#include "Src/Sensors/Ascii/QNV894x/SensorQNV894xModels.h"

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace {

struct P {
    P(const char* n, int v) : name(n), kind(0), i(v) {}
    P(const char* n, double v) : name(n), kind(1), d(v) {}
    P(const char* n, const char* v) : name(n), kind(2), s(v) {}
    P(const char* n, bool v) : name(n), kind(3), b(v) {}
    const char* name;
    int kind;
    int i = 0;
    double d = 0.0;
    const char* s = nullptr;
    bool b = false;
};

std::unique_ptr<SensorQNV894x> MakeQ894Command(int32 type, XJLogFileList& logs)
{
    SensorCreateFunction create = RegisteredSensorClass(type);
    return std::unique_ptr<SensorQNV894x>(create ? dynamic_cast<SensorQNV894x*>(create(logs)) : nullptr);
}

struct Built {
    ERR_CODE code = 0;
    std::string line;
    std::string error;
};

Built Build(int32 type, const char* command, const std::vector<P>& ps, ParamExchange* keep = nullptr)
{
    XJLogFileList logs;
    std::unique_ptr<SensorQNV894x> sensor = MakeQ894Command(type, logs);
    Built b;
    if (!sensor) {
        b.code = 1;
        b.error = "no object for the type";
        return b;
    }
    ParamExchange local;
    ParamExchange& params = keep ? *keep : local;
    params.SetParameter("S_Command", XJStringA(command), true);
    for (const P& p : ps) {
        switch (p.kind) {
        case 0:
            params.SetParameter(p.name, int32_t(p.i), true);
            break;
        case 1:
            params.SetParameter(p.name, p.d, true);
            break;
        case 2:
            params.SetParameter(p.name, XJStringA(p.s), true);
            break;
        default:
            params.SetParameter(p.name, p.b, true);
            break;
        }
    }
    XJBinaryBuffer out;
    b.code = sensor->BuildCommand(params, out);
    b.line.assign(out.c_str(), size_t(out.GetLength()));
    b.error = sensor->m_SensorErrorMsg.GetText().c_str();
    return b;
}

// The output flags of one interface for a model, all 0 but the named ones.
std::vector<P> OutputFlags(int32 type, bool eth, std::initializer_list<const char*> on)
{
    static const char* const kTwo[] = {"VideoRaw_Ch1",
                                       "VideoDark_Ch1",
                                       "VideoLight_Ch1",
                                       "Distance1_Ch1",
                                       "Distance2_Ch1",
                                       "UnlinearizedDistance_Ch1",
                                       "AdditionalShutterTime_Ch1",
                                       "AdditionalEncoder1_Ch1",
                                       "AdditionalEncoder2_Ch1",
                                       "AdditionalEncoder3_Ch1",
                                       "AdditionalIntensity_Ch1",
                                       "AdditionalMeasrate",
                                       "AdditionalTimestamp",
                                       "AdditionalCounter"};
    static const char* const kSix[] = {"Distance3_Ch1", "Distance4_Ch1", "Distance5_Ch1", "Distance6_Ch1",
                                       "PeakSymmetry_Ch1"};
    static const char* const kSerial[] = {"AdditionalTrgTimeDiff", "AdditionalTimestampLo", "AdditionalTimestampHi"};
    std::vector<std::string> parts(std::begin(kTwo), std::end(kTwo));
    if (type == 66 || type == 67) {
        parts.insert(parts.end(), std::begin(kSix), std::end(kSix));
    }
    if (!eth) {
        parts.insert(parts.end(), std::begin(kSerial), std::end(kSerial));
    }
    static std::deque<std::string> names;  // keeps every c_str() alive
    std::vector<P> ps;
    for (const std::string& part : parts) {
        names.push_back("SP_Output" + part + (eth ? "_ETH" : "_RS422"));
        int v = 0;
        for (const char* o : on) {
            v |= part == o ? 1 : 0;
        }
        ps.emplace_back(names.back().c_str(), v);
    }
    return ps;
}

std::vector<P> With(std::vector<P> ps, std::initializer_list<P> more)
{
    ps.insert(ps.end(), more.begin(), more.end());
    return ps;
}

std::vector<P> NoDataOut(std::initializer_list<P> on = {})
{
    return With({P("SP_OutputRS422", 0), P("SP_OutputAnalog", 0), P("SP_OutputEthernet", 0), P("SP_OutputErrorOut", 0),
                 P("SP_OutputIndustrialEthernet", 0)},
                on);
}

int32 IntOf(const ParamExchange& p, const char* name, int32 missing = -99)
{
    const ParamExchange::Entry* e = p.FindParameter(name, ParamExchange::INT32);
    return e ? e->GetInt() : missing;
}

struct Case {
    int32 type;
    const char* command;
    std::vector<P> params;
    ERR_CODE code;
    const char* line;   // exact bytes; nullptr: nothing may be built
    const char* error;  // part of the sensor error; nullptr: none
};

TEST(QNV894xCommands, LinesAndRefusals)
{
    const std::vector<Case> cases = {
        // Data output choice of the models.
        {64, "Set_DataOutInterface", NoDataOut(), 0, "OUTPUT NONE\r\n", nullptr},
        {67, "Set_DataOutInterface", With(NoDataOut(), {P("SP_OutputRS422", 1), P("SP_OutputEthernet", 1)}), 0,
         "OUTPUT RS422 ETHERNET\r\n", nullptr},
        // Output selections: the model's own table, then the two lists.
        {64, "Set_Output_RS422",
         With(OutputFlags(64, false, {"Distance1_Ch1", "AdditionalCounter"}), {P("SP_OutputDistance3_Ch1_RS422", 1)}),
         0, "OUT_RS422 01DIST1 COUNTER\r\n", nullptr},
        {64, "Set_Output_RS422", OutputFlags(64, false, {}), ERR_WRONG_PARAMETER, "", "SensorQNV8946::BuildCommand"},
        {66, "Set_Output_RS422",
         With(OutputFlags(66, false, {"Distance3_Ch1", "PeakSymmetry_Ch1", "AdditionalTimestampHi"}),
              {P("SP_OutputCalculation_RS422", "THICK1 CALC2"), P("SP_OutputStatistic_RS422", "01DIST3_MAX")}),
         0, "OUT_RS422 01DIST3 01SYMM TIMESTAMP_HIGH THICK1 CALC2 01DIST3_MAX\r\n", nullptr},
        {66, "Set_Output_RS422", With(OutputFlags(66, false, {}), {P("SP_OutputStatistic_RS422", "01DIST1_MIN")}), 0,
         "OUT_RS422 01DIST1_MIN\r\n", nullptr},
        {66, "Set_Output_RS422", With(OutputFlags(66, false, {}), {P("SP_OutputCalculation_RS422", "A\tB")}),
         ERR_WRONG_PARAMETER, nullptr, "must not contain any delimiter"},
        // Ethernet: no trigger time difference, no timestamp words to read.
        {67, "Set_Output_ETH", OutputFlags(67, true, {"VideoRaw_Ch1", "Distance6_Ch1", "AdditionalTimestamp"}), 0,
         "OUT_ETH 01RAW 01DIST6 TIMESTAMP\r\n", nullptr},
        {65, "Set_Output_ETH", OutputFlags(65, true, {}), ERR_WRONG_PARAMETER, "", "SensorQNV8944::BuildCommand"},
        {64, "Set_Output_ETH", OutputFlags(64, true, {"Distance1_Ch1"}), ERR_UNKNOWN_SENSOR_COMMAND, nullptr, nullptr},
        {65, "Set_ErrorOutput2", {P("SP_ErrorOutput2", 7)}, ERR_UNKNOWN_SENSOR_COMMAND, nullptr, nullptr},
        {66, "Set_ErrorOutput2", {P("SP_ErrorOutput2", 7)}, 0, "ERROROUT2 ERRORLIMIT\r\n", nullptr},
        {64, "Get_OutputInfo_ETH", {}, ERR_UNKNOWN_SENSOR_COMMAND, nullptr, nullptr},
        {65, "Get_OutputInfo_ETH", {}, 0, "GETOUTINFO_ETH\r\n", nullptr},
        // Keyword tables and their refused entries.
        {64, "Set_SyncMode", {P("SP_SyncMode", 4)}, 0, "SYNC SLAVE_MFI2\r\n", nullptr},
        {64, "Set_SyncMode", {P("SP_SyncMode", 5)}, ERR_WRONG_PARAMETER, nullptr, "(5) is out of range (0 - 4)"},
        {64, "Set_SyncMode", {}, ERR_NOT_FOUND, nullptr, "Parameter 'SP_SyncMode' is missing!"},
        {65, "Set_ErrorOutput1", {P("SP_ErrorOutput1", 7)}, 0, "ERROROUT1 ERRORLIMIT\r\n", nullptr},
        {64,
         "Set_ErrorOutput1",
         {P("SP_ErrorOutput1", 3)},
         ERR_WRONG_PARAMETER,
         "ERROROUT1\r\n",
         "Parameter 'SP_ErrorOutput1' (3) is invalid!"},
        {66, "Set_ShutterMode", {P("SP_ShutterMode", 0)}, ERR_WRONG_PARAMETER, nullptr, "(0) is invalid!"},
        {66, "Set_ShutterMode", {P("SP_ShutterMode", 4)}, 0, "SHUTTERMODE 2TIMES\r\n", nullptr},
        {67, "Set_AnalogRange", {P("SP_AnalogRange", 5)}, 0, "ANALOGRANGE 4-20MA\r\n", nullptr},
        {67, "Set_AnalogRange", {P("SP_AnalogRange", 0)}, ERR_WRONG_PARAMETER, nullptr, "is invalid!"},
        {67, "Set_AnalogRange", {P("SP_AnalogRange", 3)}, ERR_WRONG_PARAMETER, nullptr, "is invalid!"},
        {67, "Set_AnalogRange", {P("SP_AnalogRange", 4)}, ERR_WRONG_PARAMETER, nullptr, "is invalid!"},
        {64, "Set_TriggerSource", {P("SP_TriggerSource", 7)}, 0, "TRIGGERSOURCE ENCODER3\r\n", nullptr},
        {64, "Set_WebActiveChannel", {P("SP_WebActiveChannel", 0)}, 0, "WEB_ACTIVE_CHANNEL CH01\r\n", nullptr},
        // Counts with their words.
        {64, "Set_TriggerCount", {P("SP_TriggerCount", 16383)}, 0, "TRIGGERCOUNT INFINITE\r\n", nullptr},
        {64, "Set_TriggerCount", {P("SP_TriggerCount", 0)}, 0, "TRIGGERCOUNT NONE\r\n", nullptr},
        {64, "Set_TriggerCount", {P("SP_TriggerCount", 500)}, 0, "TRIGGERCOUNT 500\r\n", nullptr},
        {66,
         "Set_StatisticSignal",
         {P("SP_StatisticSignal", 2), P("SP_StatisticDepth", 16385)},
         0,
         "STATISTICSIGNAL 01DIST3 INFINITE\r\n",
         nullptr},
        {66,
         "Set_StatisticSignal",
         {P("SP_StatisticSignal", 0), P("SP_StatisticDepth", 0)},
         0,
         "STATISTICSIGNAL 01DIST1 NONE\r\n",
         nullptr},
        {66,
         "Set_StatisticSignal",
         {P("SP_StatisticSignalName", "THICK1"), P("SP_StatisticDepth", 128)},
         0,
         "STATISTICSIGNAL \"THICK1\" 128\r\n",
         nullptr},
        {66, "Get_StatisticSignal", {}, 0, "STATISTICSIGNAL\r\n", nullptr},
        // Signal indexes: 6..11 would be a second channel.
        {67, "Exec_Master", {P("SP_MasterSignal", 12), P("SP_MasterAction", 1)}, 0, "MASTER ALL SET\r\n", nullptr},
        {67,
         "Exec_Master",
         {P("SP_MasterSignal", 7), P("SP_MasterAction", 1)},
         ERR_WRONG_PARAMETER,
         "MASTER SET\r\n",
         "Parameter 'SP_MasterSignal' (6..11) is invalid!"},
        {67,
         "Exec_Master",
         {P("SP_MasterSignalName", "THICK1"), P("SP_MasterAction", 0)},
         0,
         "MASTER \"THICK1\" RESET\r\n",
         nullptr},
        {64, "Reset_StatisticSignal", {P("SP_StatisticSignal", 1)}, 0, "STATISTIC 01DIST2 RESET\r\n", nullptr},
        {64, "Get_Master", {P("SP_MasterName", "")}, 0, "MASTER\r\n", nullptr},
        {64,
         "Get_Master",
         {P("SP_Master", 11)},
         ERR_WRONG_PARAMETER,
         nullptr,
         "Parameter 'SP_Master' (6..11) is invalid!"},
        {64, "Reset_MasterSignal", {P("SP_MasterSignal", 0)}, 0, "MASTERSIGNAL 01DIST1 NONE\r\n", nullptr},
        {64,
         "Set_MasterSignal",
         {P("SP_MasterSignal", 1), P("SP_MasterValue", 0.25)},
         0,
         "MASTERSIGNAL 01DIST2 0.250\r\n",
         nullptr},
        {64, "Set_AnalogOutput", {P("SP_AnalogOutputSignalName", "")}, 0, "ANALOGOUT \"\"\r\n", nullptr},
        // Numbers and texts.
        {66, "Set_Samplerate", {P("SP_Measrate", 2.5)}, 0, "MEASRATE 2.500\r\n", nullptr},
        {66, "Set_MinimumThreshold", {P("SP_MinimumThreshold", 3.0)}, 0, "MIN_THRESHOLD 3.0\r\n", nullptr},
        {64, "Set_ErrorHysteresis2", {P("SP_ErrorHysteresis2", 0.1)}, 0, "ERRORHYSTERESIS2 0.100\r\n", nullptr},
        {64, "Set_EncoderCount", {P("SP_EncoderCount", 2)}, 0, "ENCODERCOUNT 2\r\n", nullptr},
        {64, "Get_MaterialInfo", {}, 0, "MATERIALINFO\r\n", nullptr},
        {64, "Get_MaterialInfo", {P("SP_MaterialIndex", 3)}, 0, "MATERIALINFO 3\r\n", nullptr},
        {64, "Set_ActiveMaterial", {P("SP_ActiveMaterial", "  BK7 glass \t")}, 0, "MATERIAL BK7 glass\r\n", nullptr},
        {64,
         "Set_ActiveMaterial",
         {P("SP_ActiveMaterial", "A\r\nRESET")},
         ERR_WRONG_PARAMETER,
         nullptr,
         "must not contain control characters"},
        {64,
         "Set_ActiveMaterial",
         {P("SP_ActiveMaterial", "\"A\" RESET \"B\"")},
         ERR_WRONG_PARAMETER,
         nullptr,
         "must not contain '\"'"},
        {66,
         "Set_Computation",
         {P("SP_ComputationQueue", 0), P("SP_ComputationID", 3), P("SP_ComputationOperation", 5),
          P("SP_ComputationSignalIndex1", 0), P("SP_ComputationSignalIndex2", 1), P("SP_ComputationName", "T\nRESET")},
         ERR_WRONG_PARAMETER,
         nullptr,
         "must not contain control characters"},
        {64,
         "Export_Parameters",
         {P("SP_ExportType", 0), P("SP_SettingName", "Setup 1")},
         0,
         "EXPORT MEASSETTINGS \"Setup 1\"\r\n",
         nullptr},
        {64,
         "Export_Parameters",
         {P("SP_ExportType", 0), P("SP_SettingName", "\"Setup 1\"")},
         0,
         "EXPORT MEASSETTINGS \"Setup 1\"\r\n",
         nullptr},
        {64,
         "Export_Parameters",
         {P("SP_ExportType", 0), P("SP_SettingName", "a\" RESET \"b")},
         ERR_WRONG_PARAMETER,
         nullptr,
         "must not contain '\"'"},
        {64, "Export_Parameters", {P("SP_ExportType", 4)}, 0, "EXPORT MATERIALTABLE\r\n", nullptr},
        // Computations of the one queue.
        {66, "Get_Computation", {P("SP_ComputationQueue", 0), P("SP_ComputationID", 0)}, 0, "COMP CH01\r\n", nullptr},
        {66, "Get_Computation", {P("SP_ComputationQueue", 0), P("SP_ComputationID", 3)}, 0, "COMP CH01 3\r\n", nullptr},
        {66, "Get_Computation", {P("SP_ComputationID", 3)}, 0, "COMP\r\n", nullptr},
        {66, "Get_Computation", {P("SP_ComputationQueue", 1)}, ERR_WRONG_PARAMETER, nullptr, "out of range"},
        {66,
         "Get_PossibleComputationSignal",
         {P("SP_PossibleQueue", 0), P("SP_ComputationID", 12)},
         0,
         "META_COMP CH01 12\r\n",
         nullptr},
        {66,
         "Set_Computation",
         {P("SP_ComputationQueue", 0), P("SP_ComputationID", 2), P("SP_ComputationOperation", 4),
          P("SP_ComputationFactor1", 1.0), P("SP_ComputationSignalIndex1", 0), P("SP_ComputationFactor2", -1.0),
          P("SP_ComputationSignalIndex2", 1), P("SP_ComputationOffset", 0.0), P("SP_ComputationName", " THICK1 ")},
         0,
         "COMP CH01 2 CALC 1.000 01DIST1 -1.000 01DIST2 0.000 THICK1\r\n",
         nullptr},
        {66,
         "Set_Computation",
         {P("SP_ComputationQueue", 0), P("SP_ComputationID", 1), P("SP_ComputationOperation", 1),
          P("SP_ComputationSignalName", "THICK1"), P("SP_ComputationMedianCount", 7)},
         0,
         "COMP CH01 1 MEDIAN \"THICK1\" 7\r\n",
         nullptr},
        {66,
         "Set_Computation",
         {P("SP_ComputationQueue", 0), P("SP_ComputationID", 3), P("SP_ComputationOperation", 5),
          P("SP_ComputationSignalIndex1", 0), P("SP_ComputationSignalIndex2", 1), P("SP_ComputationName", "T")},
         0,
         "COMP CH01 3 THICKNESS 01DIST1 01DIST2 T\r\n",
         nullptr},
        {66,
         "Set_Computation",
         {P("SP_ComputationQueue", 0), P("SP_ComputationID", 1), P("SP_ComputationOperation", 0)},
         0,
         "COMP CH01 1 NONE\r\n",
         nullptr},
        // Selections with their fall-back word.
        {64,
         "Set_MasterSignalSelect",
         {P("SP_MasterDistance1_Ch1", 0), P("SP_MasterDistance2_Ch1", 1), P("SP_MasterDistance3_Ch1", 0),
          P("SP_MasterDistance4_Ch1", 0), P("SP_MasterDistance5_Ch1", 0), P("SP_MasterDistance6_Ch1", 0)},
         0,
         "MASTERSIGNALSELECT 01DIST2\r\n",
         nullptr},
        {64,
         "Set_MasterSignalSelect",
         {P("CP_MultiParamObligatory", false)},
         0,
         "MASTERSIGNALSELECT NONE\r\n",
         nullptr},
        {64,
         "Set_ResamplingDevice",
         {P("SP_ResampleRS422", 0), P("SP_ResampleAnalog", 1), P("SP_ResampleEthernet", 0)},
         0,
         "OUTREDUCEDEVICE ANALOG\r\n",
         nullptr},
        // Commands built by the base.
        {67, "Get_Info", {}, 0, "GETINFO\r\n", nullptr},
        {67, "Get_ScanStatus", {}, ERR_UNKNOWN_SENSOR_COMMAND, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.command) + " on type " + std::to_string(c.type));
        const Built b = Build(c.type, c.command, c.params);
        EXPECT_EQ(b.code, c.code) << b.error;
        if (c.line) {
            EXPECT_EQ(b.line, c.line);
        }
        if (c.error) {
            EXPECT_NE(b.error.find(c.error), std::string::npos) << b.error;
        } else {
            EXPECT_EQ(b.code != 0 || b.error.empty(), true) << b.error;
        }
    }
}

TEST(QNV894xCommands, WhatTheBuildingAddsToTheContainer)
{
    // Set_Default: interface parameters change with ALL and BASICSETTINGS
    // only, replacing what the caller set.
    for (int type : {0, 1, 2, 3}) {
        ParamExchange p;
        p.SetParameter("CP_InterfaceParamsChange", int32_t(1), true);
        const Built b = Build(65, "Set_Default", {P("SP_DefaultType", type)}, &p);
        EXPECT_EQ(b.code, 0) << b.error;
        EXPECT_EQ(IntOf(p, "CP_InterfaceParamsChange"), type == 0 || type == 2 ? 1 : 0) << type;
    }
    {
        ParamExchange p;
        const Built b = Build(65, "Set_Default", {P("SP_DefaultType", 9)}, &p);
        EXPECT_EQ(b.code, ERR_WRONG_PARAMETER);
        EXPECT_EQ(IntOf(p, "CP_InterfaceParamsChange"), 0) << "also after an error";
    }
    // Reset_Boot waits 2500 ms before the answer unless the caller chose.
    {
        ParamExchange p;
        EXPECT_EQ(Build(64, "Reset_Boot", {}, &p).line, "RESET\r\n");
        const ParamExchange::Entry* e = p.FindParameter("CP_SleepBeforeSensorAnswer", ParamExchange::DOUBLE);
        ASSERT_NE(e, nullptr);
        EXPECT_DOUBLE_EQ(e->GetDouble(), 2500.0);
        ParamExchange q;
        q.SetParameter("CP_SleepBeforeSensorAnswer", 10.0, true);
        Build(64, "Reset_Boot", {}, &q);
        EXPECT_DOUBLE_EQ(q.FindParameter("CP_SleepBeforeSensorAnswer")->GetDouble(), 10.0);
    }
    // Slow commands get a longer answer time, unless the caller gave one.
    {
        ParamExchange p;
        Build(66, "Export_Parameters", {P("SP_ExportType", 3)}, &p);
        const ParamExchange::Entry* e = p.FindParameter("CP_InternalSensorAnswerTimeout");
        ASSERT_NE(e, nullptr);
        EXPECT_GE(e->m_Type == ParamExchange::DOUBLE ? e->GetDouble() : double(e->GetInt()), 60000.0);
        ParamExchange q;
        q.SetParameter("CP_SensorAnswerTimeout", int32_t(50), true);
        Build(66, "Export_Parameters", {P("SP_ExportType", 3)}, &q);
        EXPECT_EQ(q.FindParameter("CP_InternalSensorAnswerTimeout"), nullptr);
    }
    // Flags not obligatory: a missing one is written back as 0, no error.
    {
        ParamExchange p;
        const Built b =
            Build(64, "Set_DataOutInterface", {P("CP_MultiParamObligatory", false), P("SP_OutputRS422", 1)}, &p);
        EXPECT_EQ(b.code, 0) << b.error;
        EXPECT_EQ(b.line, "OUTPUT RS422\r\n");
        EXPECT_EQ(IntOf(p, "SP_OutputAnalog"), 0);
        EXPECT_EQ(IntOf(p, "SP_OutputIndustrialEthernet"), 0);
    }
    // Obligatory, but named optional: a missing flag is not sent and counts
    // as 0 in the container, as the sensor's selection then has it off.
    {
        ParamExchange p;
        std::vector<P> flags = OutputFlags(67, true, {"Distance1_Ch1"});
        flags.erase(flags.begin());  // no SP_OutputVideoRaw_Ch1_ETH
        const Built b =
            Build(67, "Set_Output_ETH", With(flags, {P("CP_MultiParamOptional", "SP_OutputVideoRaw_Ch1_ETH")}), &p);
        EXPECT_EQ(b.code, 0) << b.error;
        EXPECT_EQ(b.line, "OUT_ETH 01DIST1\r\n");
        EXPECT_EQ(IntOf(p, "SP_OutputVideoRaw_Ch1_ETH"), 0);
        const Built missing = Build(67, "Set_Output_ETH", flags);
        EXPECT_EQ(missing.code, ERR_NOT_FOUND) << missing.error;
    }
}

}  // namespace
