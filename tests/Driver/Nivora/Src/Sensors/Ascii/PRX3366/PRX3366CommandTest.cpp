// The PRX3366's own command lines, byte for byte, the refusals that keep a
// line off the wire, and the answers the model reads itself.
#include "Src/Sensors/Ascii/PRX3366/SensorPRX3366.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// One named parameter of a command, with the type taken from the literal: 5 is an integer, 4.0 a
// double and "DIST1" a text. The constructors are not explicit, so the case tables can write plain
// brace pairs. The texts are kept as pointers and must outlive the object, which string literals
// do.
struct P {
    // A literal 0 lands here and not in the text constructor, because int is an exact match while
    // a null pointer needs a conversion. Flags set to 0 depend on this.
    P(const char* n, int v) : name(n), kind(0), i(v) {}
    P(const char* n, double v) : name(n), kind(1), d(v) {}
    P(const char* n, const char* v) : name(n), kind(2), s(v) {}
    const char* name;
    // Tells which of the three values below is in use: 0 for i, 1 for d, 2 for s. The other two
    // keep their defaults.
    int kind;
    int i = 0;
    double d = 0.0;
    const char* s = nullptr;
};

// Stores the command name and then each parameter under its own type. The type is kept on purpose
// of the callers: a rate of 4.0 arrives as a double, a flag as a 32-bit integer.
void Fill(ParamExchange& params, const char* command, const std::vector<P>& ps)
{
    params.SetParameter("S_Command", XJStringA(command), true);
    for (const P& p : ps) {
        if (p.kind == 0) {
            params.SetParameter(p.name, int32_t(p.i), true);
        } else if (p.kind == 1) {
            params.SetParameter(p.name, p.d, true);
        } else {
            params.SetParameter(p.name, XJStringA(p.s), true);
        }
    }
}

// Holds copies of everything a test checks, because the sensor and its output buffer are gone once
// Build returns.
struct Built {
    ERR_CODE code;
    std::string line;
    std::string error;
};

// Runs one command through BuildCommand on a new sensor that has no port open, so no case depends
// on the one before it. With keep, the caller's own ParamExchange is used instead of the local one
// and can be read afterwards for parameters that building the command has added.
Built Build(const char* command, const std::vector<P>& ps, ParamExchange* keep = nullptr)
{
    XJLogFileList logs;
    SensorPRX3366 sensor(logs);
    ParamExchange local;
    ParamExchange& params = keep ? *keep : local;
    Fill(params, command, ps);
    XJBinaryBuffer out;
    Built b;
    b.code = sensor.BuildCommand(params, out);
    // Copies by length, so a zero byte inside the line would show up in the comparison instead of
    // ending it early.
    b.line.assign(out.c_str(), size_t(out.GetLength()));
    b.error = sensor.m_SensorErrorMsg.GetText().c_str();
    return b;
}

// The thirteen RS-422 output flags, all 0 but the named ones.
std::vector<P> Rs422Flags(std::initializer_list<const char*> on)
{
    // All thirteen names are needed in every use: Set_Output_RS422 refuses with -25 when a flag is
    // absent, unless that flag is named optional. The helper therefore sends the unselected ones
    // as 0 instead of leaving them out.
    static const char* const kNames[] = {"SP_OutputVideoRaw_RS422",
                                         "SP_OutputAdditionalShutterTime_RS422",
                                         "SP_OutputAdditionalMeasrate_RS422",
                                         "SP_OutputAdditionalTimestampHi_RS422",
                                         "SP_OutputAdditionalTimestampLo_RS422",
                                         "SP_OutputAdditionalCounter_RS422",
                                         "SP_OutputAdditionalState_RS422",
                                         "SP_OutputDistanceUnlinearized_RS422",
                                         "SP_OutputAdditionalIntensity_RS422",
                                         "SP_OutputDistance1_RS422",
                                         "SP_OutputTriggerEventCounter_RS422",
                                         "SP_OutputTriggerValueCounter_RS422",
                                         "SP_OutputAdditionalTemperature_RS422"};
    std::vector<P> ps;
    for (const char* n : kNames) {
        int v = 0;
        for (const char* o : on) {
            // Compares the characters, not the pointers. A name in on that is not in the table
            // selects nothing, so a typing error there shows up as a word absent from the expected
            // line.
            v |= std::strcmp(o, n) == 0 ? 1 : 0;
        }
        ps.emplace_back(n, v);
    }
    return ps;
}

// Takes the list by value and appends to that copy, so the flags come first and the extra
// parameters, such as the statistic names, follow them.
std::vector<P> With(std::vector<P> ps, std::initializer_list<P> more)
{
    ps.insert(ps.end(), more.begin(), more.end());
    return ps;
}

// Finds the command's index in the shared table. The name alone is not enough: an entry counts
// only if its sensor types include 71, and the search goes on past an entry of the same name for
// other types. The result is 0 when nothing fits, which the caller checks.
SCmd_t IndexOf(const char* name)
{
    for (const SensorCmdEntry& e : SensorVQ::kCommandTable) {
        if (std::strcmp(e.name, name) == 0) {
            bool forType = false;
            for (int32 t : e.sensorTypes) {
                forType |= t == 71;
            }
            if (forType) {
                return e.index;
            }
        }
    }
    return 0;
}

// Turns a parameter of any type into text, so one table can hold expected integers, doubles and
// strings. An absent parameter gives "<missing>", which differs from one that is present but
// empty, as SA_OutputCalculation_RS422 is expected to be.
std::string Value(const ParamExchange& params, const char* name)
{
    const ParamExchange::Entry* e = params.FindParameter(name);
    if (!e) {
        return "<missing>";
    }
    switch (e->m_Type) {
    case ParamExchange::INT32:
        return std::to_string(e->GetInt());
    case ParamExchange::DOUBLE: {
        char text[64];
        // %g drops trailing zeros and keeps six significant digits: 12.5 stays 12.5 and 20.0
        // becomes 20. Expected values with more digits would not match.
        std::snprintf(text, sizeof text, "%g", e->GetDouble());
        return text;
    }
    default:
        return std::string(e->m_StringValue.c_str(), size_t(e->m_StringValue.GetLength()));
    }
}

}  // namespace

TEST(PRX3366Commands, LinesByteForByte)
{
    struct Case {
        const char* command;
        std::vector<P> params;
        const char* line;
    };
    // Signal numbers do not mean the same everywhere: 0 is DIST1 for Set_StatisticSignal but ALL
    // for Reset_StatisticSignal, where DIST1 is 1. A signal given by name goes out in quotes, one
    // given by number does not. Statistic depth 0 becomes NONE, 16385 INFINITE, and 512 stays a
    // number. Rounding differs by command: 12.34 is sent as 12.3 for the shutter time, 0.12345 as
    // 0.1235 for the hysteresis. A computation ID of 0 is left off the line.
    const std::vector<Case> cases = {
        {"Set_SyncMode", {{"SP_SyncMode", 5}}, "SYNC MASTER_ALT\r\n"},
        {"Set_TriggerCount", {{"SP_TriggerCount", 16383}}, "TRIGGERCOUNT INFINITE\r\n"},
        {"Set_TriggerCount", {{"SP_TriggerCount", 16382}}, "TRIGGERCOUNT 16382\r\n"},
        {"Set_SoftwareTrigger", {{"SP_SoftwareTriggerMode", 1}}, "TRIGGERSW SET\r\n"},
        {"Reset_Counter",
         {{"SP_ResetTimestamp", 1},
          {"SP_ResetMeasCounter", 0},
          {"SP_ResetTriggerEventCounter", 0},
          {"SP_ResetTriggerValueCounter", 1}},
         "RESETCNT TIMESTAMP TRIGGERVALUE\r\n"},
        {"Set_Samplerate", {{"SP_Measrate", 2.5}}, "MEASRATE 2.5\r\n"},
        {"Set_Samplerate", {{"SP_Measrate", 4.0}}, "MEASRATE 4\r\n"},
        {"Set_ShutterTime", {{"SP_ShutterTime", 12.34}}, "SHUTTER 12.3\r\n"},
        {"Set_MeasurePeak", {{"SP_MeasurePeak", 3}}, "MEASPEAK DISTW\r\n"},
        {"Set_LaserPower", {{"SP_LaserPower", 2}}, "LASERPOW REDUCED\r\n"},
        {"Set_StatisticSignal",
         {{"SP_StatisticSignal", 0}, {"SP_StatisticDepth", 0}},
         "STATISTICSIGNAL DIST1 NONE\r\n"},
        {"Set_StatisticSignal",
         {{"SP_StatisticSignal", 0}, {"SP_StatisticDepth", 16385}},
         "STATISTICSIGNAL DIST1 INFINITE\r\n"},
        {"Set_StatisticSignal",
         {{"SP_StatisticSignalName", "DIST1"}, {"SP_StatisticDepth", 512}},
         "STATISTICSIGNAL \"DIST1\" 512\r\n"},
        {"Get_StatisticSignal", {}, "STATISTICSIGNAL\r\n"},
        {"Get_StatisticSignal", {{"SP_StatisticSignal", 0}}, "STATISTICSIGNAL DIST1\r\n"},
        {"Set_MasterSignal", {{"SP_MasterSignal", 0}, {"SP_MasterValue", 1.25}}, "MASTERSIGNAL DIST1 1.25\r\n"},
        {"Reset_MasterSignal", {{"SP_MasterSignal", 0}}, "MASTERSIGNAL DIST1 NONE\r\n"},
        {"Set_DataOutInterface",
         {{"SP_OutputRS422", 0}, {"SP_OutputAnalog", 0}, {"SP_OutputEthernet", 0}, {"SP_OutputErrorOut", 0}},
         "OUTPUT NONE\r\n"},
        {"Set_DataOutInterface",
         {{"SP_OutputRS422", 1}, {"SP_OutputAnalog", 0}, {"SP_OutputEthernet", 1}, {"SP_OutputErrorOut", 0}},
         "OUTPUT RS422 ETHERNET\r\n"},
        {"Set_ResamplingDevice",
         {{"SP_ResampleRS422", 0}, {"SP_ResampleAnalog", 0}, {"SP_ResampleEthernet", 0}, {"SP_ResampleChart", 1}},
         "OUTREDUCEDEVICE CHART\r\n"},
        {"Set_ErrorOutput2", {{"SP_ErrorOutput2", 3}}, "ERROROUT2 LI1\r\n"},
        {"Set_AnalogRange", {{"SP_AnalogRange", 5}}, "ANALOGRANGE 4-20MA\r\n"},
        {"Exec_Master", {{"SP_MasterSignal", 1}, {"SP_MasterAction", 1}}, "MASTER ALL SET\r\n"},
        {"Reset_StatisticSignal", {{"SP_StatisticSignal", 0}}, "STATISTIC ALL RESET\r\n"},
        {"Reset_StatisticSignal", {{"SP_StatisticSignal", 1}}, "STATISTIC DIST1 RESET\r\n"},
        {"Reset_StatisticSignal", {{"SP_StatisticSignalName", "DIST1"}}, "STATISTIC \"DIST1\" RESET\r\n"},
        {"Get_Master", {}, "MASTER\r\n"},
        {"Get_Master", {{"SP_Master", 0}}, "MASTER DIST1\r\n"},
        {"Set_MeasurePresetMode", {{"SP_PresetMode", 4}}, "MEASSETTINGS PRESETMODE NOAVERAGING\r\n"},
        {"Set_Output_RS422", Rs422Flags({"SP_OutputDistance1_RS422"}), "OUT_RS422 DIST1\r\n"},
        {"Set_Output_RS422",
         With(Rs422Flags({"SP_OutputAdditionalShutterTime_RS422", "SP_OutputDistance1_RS422"}),
              {{"SP_OutputStatistic_RS422", "DIST1_MIN DIST1_MAX"}}),
         "OUT_RS422 SHUTTER DIST1 DIST1_MIN DIST1_MAX\r\n"},
        {"Set_Output_RS422", With(Rs422Flags({}), {{"SP_OutputStatistic_RS422", "DIST1_PEAK"}}),
         "OUT_RS422 DIST1_PEAK\r\n"},
        {"Set_Output_ETH",
         {{"SP_OutputVideoRaw_ETH", 0},
          {"SP_OutputAdditionalTimestamp_ETH", 1},
          {"SP_OutputDistance1_ETH", 1},
          {"CP_MultiParamObligatory", 0}},
         "OUT_ETH TIMESTAMP DIST1\r\n"},
        {"Set_Computation",
         {{"SP_ComputationQueue", 0}, {"SP_ComputationID", 3}, {"SP_ComputationOperation", 0}},
         "COMP CH01 3 NONE\r\n"},
        {"Set_Computation",
         {{"SP_ComputationQueue", 0},
          {"SP_ComputationID", 3},
          {"SP_ComputationOperation", 1},
          {"SP_ComputationSignalIndex", 0},
          {"SP_ComputationMedianCount", 7}},
         "COMP CH01 3 MEDIAN DIST1 7\r\n"},
        {"Get_Computation", {}, "COMP\r\n"},
        {"Get_Computation", {{"SP_ComputationQueue", 0}, {"SP_ComputationID", 2}}, "COMP CH01 2\r\n"},
        {"Get_Computation", {{"SP_ComputationQueue", 0}, {"SP_ComputationID", 0}}, "COMP CH01\r\n"},
        {"Set_TriggerSource", {{"SP_TriggerSource", 3}}, "TRIGGERSOURCE SOFTWARE\r\n"},
        {"Set_MultiFunctionInputLevel", {{"SP_MultiFunctionInputLevel", 1}}, "MFILEVEL TTL\r\n"},
        {"Set_ErrorHysteresis1", {{"SP_ErrorHysteresis1", 0.12345}}, "ERRORHYSTERESIS1 0.1235\r\n"},
        {"Set_MasterSignalSelect", {{"SP_MasterDistance1", 0}}, "MASTERSIGNALSELECT NONE\r\n"},
        {"Set_MasterSignalSelect", {{"SP_MasterDistance1", 1}}, "MASTERSIGNALSELECT DIST1\r\n"},
        {"Set_DetectionRange", {{"SP_DetectionStart", 100}, {"SP_DetectionEnd", 4000}}, "DETECTION_RANGE 100 4000\r\n"},
        {"Reset_Boot", {}, "RESET\r\n"},
        // A row the model leaves to the command set.
        {"Get_SyncMode", {}, "SYNC\r\n"},
    };
    for (const Case& c : cases) {
        // Every row gets its own sensor and parameters, so rows can be added or moved freely.
        const Built b = Build(c.command, c.params);
        // Not fatal, so one wrong row does not hide the results of the rows after it.
        EXPECT_EQ(b.code, 0) << c.command << ": " << b.error;
        EXPECT_EQ(b.line, c.line) << c.command;
    }
}

TEST(PRX3366Commands, RefusalsSendNothing)
{
    // text is a part of the expected message, not the whole of it; the check below searches for
    // it.
    struct Case {
        const char* command;
        std::vector<P> params;
        ERR_CODE code;
        const char* text;
    };
    // -25 stands for an absent parameter, -18 for a value that is not accepted or for a selection
    // with nothing in it. With only the distance flag given, the message names
    // SP_OutputVideoRaw_RS422, the first flag of the list. With CP_MultiParamObligatory 0 absent
    // flags are accepted, but an empty selection is still refused. A tab in the statistic names is
    // refused, while the blank between two names is accepted in the test above. Analog range 3 and
    // 4 are refused and 5 is sent.
    const std::vector<Case> cases = {
        {"Reset_Counter",
         {{"SP_ResetTimestamp", 0},
          {"SP_ResetMeasCounter", 0},
          {"SP_ResetTriggerEventCounter", 0},
          {"SP_ResetTriggerValueCounter", 0}},
         -18,
         "At least one parameter must be specified for command Reset_Counter"},
        {"Set_Output_RS422", Rs422Flags({}), -18,
         "At least one parameter must be specified for command Set_Output_RS422"},
        {"Set_Output_ETH",
         {{"CP_MultiParamObligatory", 0}},
         -18,
         "At least one parameter must be specified for command Set_Output_ETH"},
        {"Set_Output_RS422", {{"SP_OutputDistance1_RS422", 1}}, -25, "Parameter 'SP_OutputVideoRaw_RS422' is missing!"},
        {"Set_Output_RS422", With(Rs422Flags({"SP_OutputDistance1_RS422"}), {{"SP_OutputStatistic_RS422", "A\tB"}}),
         -18, "must not contain any delimiter"},
        {"Set_AnalogRange", {{"SP_AnalogRange", 3}}, -18, "Parameter 'SP_AnalogRange' (3) is invalid!"},
        {"Set_AnalogRange", {{"SP_AnalogRange", 4}}, -18, "Parameter 'SP_AnalogRange' (4) is invalid!"},
        {"Set_ErrorOutput1", {{"SP_ErrorOutput1", 0}}, -18, "Parameter 'SP_ErrorOutput1' (0) is invalid!"},
        {"Set_SyncMode", {{"SP_SyncMode", 6}}, -18, "SP_SyncMode"},
        {"Set_SyncMode", {}, -25, "Parameter 'SP_SyncMode' is missing!"},
        {"Reset_StatisticSignal", {}, -25, "Parameter 'SP_StatisticSignalName' is missing!"},
        {"Set_StatisticSignal", {{"SP_StatisticSignal", 0}}, -25, "Parameter 'SP_StatisticDepth' is missing!"},
        {"Set_Samplerate", {}, -25, "Parameter 'SP_Measrate' is missing!"},
    };
    for (const Case& c : cases) {
        const Built b = Build(c.command, c.params);
        EXPECT_EQ(b.code, c.code) << c.command;
        EXPECT_NE(b.error.find(c.text), std::string::npos) << c.command << ": " << b.error;
        // A refusal must also leave the output buffer empty, not just return a code, so that no
        // part of a line can be sent.
        EXPECT_TRUE(b.line.empty()) << c.command << ": " << b.line;
    }

    // A missing flag counts as 0 when it is named optional.
    const Built optional =
        Build("Set_Output_RS422", {{"SP_OutputDistance1_RS422", 1},
                                   {"CP_MultiParamOptional", "SP_OutputVideoRaw_RS422 "
                                                             "SP_OutputAdditionalShutterTime_RS422 "
                                                             "SP_OutputAdditionalMeasrate_RS422 "
                                                             "SP_OutputAdditionalTimestampHi_RS422 "
                                                             "SP_OutputAdditionalTimestampLo_RS422 "
                                                             "SP_OutputAdditionalCounter_RS422 "
                                                             "SP_OutputAdditionalState_RS422 "
                                                             "SP_OutputDistanceUnlinearized_RS422 "
                                                             "SP_OutputAdditionalIntensity_RS422 "
                                                             "SP_OutputTriggerEventCounter_RS422 "
                                                             "SP_OutputTriggerValueCounter_RS422 "
                                                             "SP_OutputAdditionalTemperature_RS422"}});
    // The list names the other twelve flags, separated by blanks. The same call without it is
    // refused with -25 in the table above.
    EXPECT_EQ(optional.code, 0) << optional.error;
    EXPECT_EQ(optional.line, "OUT_RS422 DIST1\r\n");
}

TEST(PRX3366Commands, SideParametersOfTheCommandCycle)
{
    struct Case {
        int32 type;
        int32 change;
    };
    // Building Set_Default also writes CP_InterfaceParamsChange into the parameters: types 0 and 2
    // give 1, type 1 gives 0.
    for (const Case& c : {Case{0, 1}, Case{1, 0}, Case{2, 1}}) {
        ParamExchange p;
        // Passing &p keeps the parameters after Build returns; with the local set the side
        // parameter would be lost.
        const Built b = Build("Set_Default", {{"SP_DefaultType", c.type}}, &p);
        ASSERT_EQ(b.code, 0) << b.error;
        EXPECT_EQ(Value(p, "CP_InterfaceParamsChange"), std::to_string(c.change)) << c.type;
    }

    // The reboot waits a second unless the caller chose the wait.
    ParamExchange boot;
    // No parameters are given, so the 1000 read back next was put there by BuildCommand.
    ASSERT_EQ(Build("Reset_Boot", {}, &boot).code, 0);
    EXPECT_EQ(Value(boot, "CP_SleepBeforeSensorAnswer"), "1000");
    ParamExchange own;
    // The caller's 20.0 must survive the build unchanged. It is a double, which Value prints as
    // 20.
    ASSERT_EQ(Build("Reset_Boot", {{"CP_SleepBeforeSensorAnswer", 20.0}}, &own).code, 0);
    EXPECT_EQ(Value(own, "CP_SleepBeforeSensorAnswer"), "20");
}

TEST(PRX3366Commands, AnswersTheModelReads)
{
    // expected pairs a parameter name with its value as Value prints it, so numbers are written as
    // text here too.
    struct Case {
        const char* command;
        const char* body;
        ERR_CODE code;
        std::vector<std::pair<const char*, const char*>> expected;
    };
    // Each body is what follows the command word, including its leading blank. A known word
    // becomes its number, so SLAVE_MFI gives 3. Words with the suffix _(INVALID) are read as well:
    // -5-5V gives analog range 3, and NONE gives error output 0, both values that the Set commands
    // refuse. In a list, outputs that are not named are written as 0. Statistic words are counted
    // and stored one by one and also joined: DIST1_MIN and DIST1_PEAK give two entries and one
    // text with both. Calculation words are kept apart from them.
    const std::vector<Case> cases = {
        {"Get_SyncMode", " SLAVE_MFI", 0, {{"SA_SyncMode", "3"}}},
        {"Get_AnalogRange", " -5-5V_(INVALID)", 0, {{"SA_AnalogRange", "3"}}},
        {"Get_ErrorOutput1", " NONE_(INVALID)", 0, {{"SA_ErrorOutput1", "0"}}},
        {"Get_ShutterTime", " 12.5", 0, {{"SA_ShutterTime", "12.5"}}},
        {"Get_ShutterTime", "", -15, {}},
        {"Get_DetectionRange", " 100 4000", 0, {{"SA_DetectionStart", "100"}, {"SA_DetectionEnd", "4000"}}},
        {"Get_DetectionRange", " 100", -15, {{"SA_DetectionStart", "100"}}},
        {"Get_DataOutInterface",
         " RS422 ERROROUT",
         0,
         {{"SA_OutputRS422", "1"}, {"SA_OutputAnalog", "0"}, {"SA_OutputEthernet", "0"}, {"SA_OutputErrorOut", "1"}}},
        {"Get_TriggerSource", " SYNCIO", 0, {{"SA_TriggerSource", "2"}}},
        {"Get_Output_RS422",
         " SHUTTER DIST1 DIST1_MIN DIST1_PEAK",
         0,
         {{"SA_OutputAdditionalShutterTime_RS422", "1"},
          {"SA_OutputDistance1_RS422", "1"},
          {"SA_OutputVideoRaw_RS422", "0"},
          {"SA_OutputStatisticEntries_RS422", "2"},
          {"SA_OutputStatistic1_RS422", "DIST1_MIN"},
          {"SA_OutputStatistic2_RS422", "DIST1_PEAK"},
          {"SA_OutputStatistic_RS422", "DIST1_MIN DIST1_PEAK"},
          {"SA_OutputCalculation_RS422", ""},
          {"SA_OutputCalculationEntries_RS422", "0"}}},
        {"Get_OutputInfo_ETH",
         " TIMESTAMP CALC1 DIST1_MAX",
         0,
         {{"SA_OutputAdditionalTimestamp_ETH", "1"},
          {"SA_OutputStatistic_ETH", "DIST1_MAX"},
          {"SA_OutputCalculation1_ETH", "CALC1"},
          {"SA_OutputCalculationEntries_ETH", "1"}}},
        {"Get_MasterSignalSelect", " DIST1", 0, {{"SA_MasterDistance1", "0"}}},
    };
    for (const Case& c : cases) {
        XJLogFileList logs;
        SensorPRX3366 sensor(logs);
        ParamExchange params;
        params.SetParameter("S_Command", XJStringA(c.command), true);
        // InterpretGenericAnswer is called directly, without building a command first, so the
        // table index has to be looked up here.
        const SCmd_t index = IndexOf(c.command);
        // Fatal, since interpreting an answer under index 0 would say nothing about the command.
        ASSERT_NE(index, 0) << c.command;
        // The call takes the address of a pointer, and the one in the const case cannot be handed
        // over. The copy also leaves c.body at its start for the failure message.
        const char* cursor = c.body;
        EXPECT_EQ(sensor.InterpretGenericAnswer(params, &cursor, index), c.code) << c.command << " " << c.body;
        // Also runs for rows that fail. The answer " 100" returns -15 because the end value is
        // absent, yet SA_DetectionStart must already hold 100.
        for (const auto& e : c.expected) {
            EXPECT_EQ(Value(params, e.first), e.second) << c.command << " " << e.first;
        }
        // -15 is the code for an answer with too few values, and its message must name an SA_
        // parameter. An empty shutter time takes this path too.
        if (c.code == -15) {
            EXPECT_NE(std::string(sensor.m_SensorErrorMsg.GetText().c_str()).find("Missing parameter SA_"),
                      std::string::npos)
                << sensor.m_SensorErrorMsg.GetText().c_str();
        }
    }
}
