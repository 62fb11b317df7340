// The wire lines the ASCII command set builds, byte for byte.
#include "Src/Sensors/Ascii/VQCommandText.h"
#include "VQTestSensor.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// One parameter of a case: an int, a double or a text.
struct P {
    // The overload chosen by the literal decides the stored type: 2 becomes an INT32 entry and 2.0
    // a double, so the decimal point in the tables matters. A literal 0 picks the int constructor,
    // as that is an exact match while a null pointer needs a conversion.
    P(const char* n, int v) : name(n), kind(0), i(v) {}
    P(const char* n, double v) : name(n), kind(1), d(v) {}
    P(const char* n, const char* v) : name(n), kind(2), s(v) {}
    const char* name;
    int kind;
    int i = 0;
    double d = 0.0;
    // Only the pointer is kept, so the text has to outlive the P. The tables pass string literals,
    // which do.
    const char* s = nullptr;
};

// Gives the sensor known name tables for the parameters that select a signal or a queue. The
// arrays are static because they must outlive the constructor that hands them over, and each count
// has to match its array. Indexes start at 0, so signal 1 is DIST2 and queue 2 is SYS.
class SignalSensor : public VQTestSensor {
public:
    SignalSensor(XJLogFileList& logs, int32 type) : VQTestSensor(logs, type)
    {
        static const char* const kSignals[] = {"DIST1", "DIST2"};
        static const char* const kQueues[] = {"CH01", "CH02", "SYS"};
        m_SignalNames = kSignals;
        m_SignalNameCount = 2;
        m_QueueNames = kQueues;
        m_QueueNameCount = 3;
    }
};

// The outcome of one call to BuildCommand, copied out because the sensor is gone when Build
// returns. A timeout of -1.0 means that the command stored none.
struct Built {
    ERR_CODE code;
    std::string line;
    std::string error;
    double timeout;
};

// Makes a new sensor for each call, so no case can depend on the one before it. With keep the
// caller supplies the container: it can put in CP_ entries beforehand and look afterwards at what
// BuildCommand wrote into it.
Built Build(int32 type, const char* command, const std::vector<P>& ps, ParamExchange* keep = nullptr)
{
    XJLogFileList logs;
    SignalSensor sensor(logs, type);
    ParamExchange local;
    ParamExchange& params = keep ? *keep : local;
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
    XJBinaryBuffer out;
    Built b;
    b.code = sensor.BuildCommand(params, out);
    // The length is passed on explicitly, so the comparison covers every byte in the buffer and
    // would not stop at a zero byte.
    b.line.assign(out.c_str(), size_t(out.GetLength()));
    b.error = sensor.m_SensorErrorMsg.GetText().c_str();
    // The preset survives when the entry is missing. The error text has been copied before this
    // point because the extraction is given the same message object.
    b.timeout = -1.0;
    params.ExtractParameter("CP_InternalSensorAnswerTimeout", b.timeout, sensor.m_SensorErrorMsg, false);
    return b;
}

}  // namespace

// Every row must succeed on a new sensor and give exactly the listed bytes, including the closing
// CR LF. The type is part of the input: Load_Encoder2 becomes "ENCSET 2" for type 26 but
// "ENCLOADPRESET2 2" for type 68.
TEST(VQBuildCommand, LinesByteForByte)
{
    struct Case {
        int32 type;
        const char* command;
        std::vector<P> params;
        const char* line;
    };
    // Some rows stand in pairs to fix a boundary or a rule. A depth of 16384 is sent as a number
    // and 16385 as ALL; a hold value of -1 is sent as NONE and 0 as 0. With DHCP on, the address
    // holding a line break does no harm because it is not copied into the line. Login strips
    // blanks and outer quotes before adding its own quotes, while the setting name " A " keeps its
    // blanks. The number of decimals belongs to the command: three for SHUTTER, six for MASTERMV,
    // four for ANALOGSCALE.
    const std::vector<Case> cases = {
        {29, "Set_Echo", {{"SP_Echo", 1}}, "ECHO ON\r\n"},
        {29, "Get_Info", {}, "GETINFO\r\n"},
        {29,
         "Set_IPConfiguration",
         {{"SP_DHCPEnabled", 0},
          {"SP_Address", "10.0.0.2"},
          {"SP_SubnetMask", "255.255.255.0 "},
          {"SP_Gateway", "10.0.0.1"}},
         "IPCONFIG STATIC 10.0.0.2 255.255.255.0 10.0.0.1\r\n"},
        {29, "Set_IPConfiguration", {{"SP_DHCPEnabled", 1}, {"SP_Address", "x\r\ny"}}, "IPCONFIG DHCP\r\n"},
        {29, "Set_IPDataTransferMode", {{"SP_Protocol", 3}, {"SP_Port", 1024}}, "MEASTRANSFER NONE\r\n"},
        {29, "Set_IPDataTransferMode", {{"SP_Protocol", 0}, {"SP_Port", 1024}}, "MEASTRANSFER SERVER/TCP 1024\r\n"},
        {29, "Set_StatisticDepth", {{"SP_StatisticDepth", 16384}}, "STATISTICDEPTH 16384\r\n"},
        {29, "Set_StatisticDepth", {{"SP_StatisticDepth", 16385}}, "STATISTICDEPTH ALL\r\n"},
        {29, "Set_HoldLastValid", {{"SP_HoldLastValid", -1}}, "OUTHOLD NONE\r\n"},
        {29, "Set_HoldLastValid", {{"SP_HoldLastValid", 0}}, "OUTHOLD 0\r\n"},
        {29, "Reset_Counter", {{"SP_ResetTimestamp", 1}, {"SP_ResetMeasCounter", 1}}, "RESETCNT TIMESTAMP MEASCNT\r\n"},
        {29, "Reset_Counter", {{"SP_ResetTimestamp", 0}, {"SP_ResetMeasCounter", 1}}, "RESETCNT MEASCNT\r\n"},
        {29, "Get_AllParameters", {{"SP_Additional", 0}}, "PRINT\r\n"},
        {29, "Get_AllParameters", {{"SP_Additional", 3}}, "PRINT CHANGE\r\n"},
        {29, "Login", {{"SP_Password", "\"secret\""}}, "LOGIN \"secret\"\r\n"},
        {29, "Login", {{"SP_Password", " secret "}}, "LOGIN \"secret\"\r\n"},
        {29, "Set_Password", {{"SP_OldPassword", "a"}, {"SP_NewPassword", "b"}}, "PASSWD \"a\" \"b\" \"b\"\r\n"},
        {29, "Load_Parameters", {{"SP_ParameterType", 2}, {"SP_ParameterSet", 3}}, "READ MEAS 3\r\n"},
        {29, "Set_ShutterTime", {{"SP_ShutterTime1", 1.5}, {"SP_ShutterTime2", 2.0}}, "SHUTTER 1.500 2.000\r\n"},
        {29, "Set_Averaging", {{"SP_AveragingType", 1}, {"SP_MovingCount", 16}}, "AVERAGE MOVING 16\r\n"},
        {29, "Set_MasterValue", {{"SP_Master", 1}, {"SP_MasterValue", 2.5}}, "MASTERMV MASTER 2.500000\r\n"},
        {29, "Set_MasterValue", {{"SP_Master", 0}}, "MASTERMV NONE\r\n"},
        {29,
         "Set_SpikeCorrection",
         {{"SP_SpikeCorrection", 1},
          {"SP_NbrEvaluatedValues", 3},
          {"SP_ToleranceRange", 0.25},
          {"SP_NbrCorrectedValues", 1}},
         "SPIKECORR ON 3 0.250000 1\r\n"},
        {29, "Edit_Material", {}, "MATERIALEDIT\r\n"},
        {26, "Load_Encoder2", {}, "ENCSET 2\r\n"},
        {26, "EnableRef_Encoder1", {}, "ENCRESET 1\r\n"},
        {68, "Load_Encoder2", {}, "ENCLOADPRESET2 2\r\n"},
        {56, "Set_InitialMeasureSetting", {{"SP_Automatic", 1}}, "MEASSETTINGS INITIAL AUTO\r\n"},
        {56,
         "Set_InitialMeasureSetting",
         {{"SP_Automatic", 0}, {"SP_InitialName", "Fast"}},
         "MEASSETTINGS INITIAL \"Fast\"\r\n"},
        {56, "Save_MeasureParameters", {}, "MEASSETTINGS STORE\r\n"},
        {56, "Save_MeasureParameters", {{"SP_SettingName", " A "}}, "MEASSETTINGS STORE \" A \"\r\n"},
        {56,
         "Rename_MeasureParameters",
         {{"SP_OldName", "a"}, {"SP_NewName", "b"}, {"SP_Overwrite", 1}},
         "MEASSETTINGS RENAME \"a\" \"b\" FORCE\r\n"},
        {56, "Export_Parameters", {{"SP_ExportType", 0}, {"SP_SettingName", "S1"}}, "EXPORT MEASSETTINGS \"S1\"\r\n"},
        {56, "Export_Parameters", {{"SP_ExportType", 3}}, "EXPORT ALL\r\n"},
        {56,
         "Set_AnalogScale",
         {{"SP_AnalogScaleMode", 1}, {"SP_MinValue", 1.0}, {"SP_MaxValue", 2.0}},
         "ANALOGSCALE TWOPOINT 1.0000 2.0000\r\n"},
        {64, "Set_LEDControl", {{"SP_LEDControl", 1}}, "LED ON\r\n"},
        {58, "Set_TriggerMode", {{"SP_TriggerMode", 1}}, "TRIGGERMODE PULSE\r\n"},
    };
    // The checks are EXPECTs, so one wrong row does not hide the rows behind it; the command name
    // in the message tells which one failed.
    for (const Case& c : cases) {
        const Built b = Build(c.type, c.command, c.params);
        EXPECT_EQ(b.code, ERR_NOERROR) << c.command << ": " << b.error;
        EXPECT_EQ(b.line, c.line) << c.type << " " << c.command;
    }
}

// The code tells the kinds of refusal apart: a missing parameter gives ERR_NOT_FOUND, a present
// one with a bad value ERR_WRONG_PARAMETER, and a command the type does not have
// ERR_UNKNOWN_SENSOR_COMMAND. Set_LEDControl is refused here for type 29 but built for type 64 in
// the test above.
TEST(VQBuildCommand, RefusedCommandsAndParameters)
{
    struct Case {
        int32 type;
        const char* command;
        std::vector<P> params;
        ERR_CODE code;
        const char* error;  // a part of the error text
    };
    // Most of these rows concern text that is copied into the line. A line break in an address
    // would end the command early and send the rest, such as RESET, as a command of its own. A
    // quote inside a password would end the quoted value in the same way. The message has to name
    // the parameter, so the caller can find it among several.
    const std::vector<Case> cases = {
        {29,
         "Reset_Counter",
         {{"SP_ResetTimestamp", 0}, {"SP_ResetMeasCounter", 0}},
         ERR_WRONG_PARAMETER,
         "At least one parameter must be specified for command Reset_Counter"},
        {29, "Reset_Counter", {}, ERR_NOT_FOUND, "Parameter 'SP_ResetTimestamp' is missing!"},
        {29,
         "Get_AllParameters",
         {{"SP_Additional", 2}},
         ERR_WRONG_PARAMETER,
         "Parameter 'SP_Additional' (2) is invalid!"},
        {29, "Set_Echo", {}, ERR_NOT_FOUND, "Parameter 'SP_Echo' is missing!"},
        {29, "Set_Echo", {{"SP_Echo", 2}}, ERR_WRONG_PARAMETER, "SP_Echo"},
        {29, "Set_LEDControl", {{"SP_LEDControl", 1}}, ERR_UNKNOWN_SENSOR_COMMAND, "Set_LEDControl"},
        {29, "No_Such_Command", {}, ERR_UNKNOWN_SENSOR_COMMAND, "No_Such_Command"},
        // Texts copied into the line may not break it.
        {29,
         "Set_IPConfiguration",
         {{"SP_DHCPEnabled", 0},
          {"SP_Address", "10.0.0.2\r\nRESET"},
          {"SP_SubnetMask", "255.0.0.0"},
          {"SP_Gateway", "10.0.0.1"}},
         ERR_WRONG_PARAMETER,
         "SP_Address"},
        {29,
         "Set_IPDataTransferMode",
         {{"SP_Protocol", 1}, {"SP_RemoteAddress", "a\tb"}, {"SP_Port", 1}},
         ERR_WRONG_PARAMETER,
         "SP_RemoteAddress"},
        {29, "Get_Help", {{"SP_Command", "ECHO\nRESET"}}, ERR_WRONG_PARAMETER, "SP_Command"},
        {56, "Set_ApplLanguage", {{"SP_ApplicationLanguage", "EN\x1b"}}, ERR_WRONG_PARAMETER, "SP_ApplicationLanguage"},
        {56,
         "Get_HTTP",
         {{"SP_HTTPPath", "/a\r\nGETINFO"}, {"SP_HTTPMaxLength", 10}, {"SP_HTTPeTag", "x"}},
         ERR_WRONG_PARAMETER,
         "SP_HTTPPath"},
        {56,
         "Get_HTTP",
         {{"SP_HTTPPath", "/a"}, {"SP_HTTPMaxLength", 10}, {"SP_HTTPeTag", "x"}, {"CP_HTTPRetryCount", -1}},
         ERR_WRONG_PARAMETER,
         "CP_HTTPRetryCount"},
        // A quoted value holds no quote of its own.
        {29, "Login", {{"SP_Password", "a\" \"b"}}, ERR_WRONG_PARAMETER, "SP_Password"},
        {56,
         "Rename_MeasureParameters",
         {{"SP_OldName", "a\"b"}, {"SP_NewName", "c"}, {"SP_Overwrite", 0}},
         ERR_WRONG_PARAMETER,
         "SP_OldName"},
    };
    for (const Case& c : cases) {
        const Built b = Build(c.type, c.command, c.params);
        EXPECT_EQ(b.code, c.code) << c.command << ": " << b.error;
        EXPECT_NE(b.error.find(c.error), std::string::npos) << c.command << ": " << b.error;
        // An empty line is required only for unknown commands. After a refused parameter the test
        // makes no statement about the buffer, so callers have to go by the code and not by the
        // line.
        if (c.code == ERR_UNKNOWN_SENSOR_COMMAND) {
            EXPECT_TRUE(b.line.empty()) << c.command;
        }
    }
}

// Without this setting a missing flag gives ERR_NOT_FOUND, as in the table above. With
// CP_MultiParamObligatory at 0 both missing flags count as 0, and the command then fails one step
// later because no counter is selected.
TEST(VQBuildCommand, FlagsNotObligatoryAreStoredAsZero)
{
    ParamExchange params;
    params.SetParameter("CP_MultiParamObligatory", int32_t(0), true);
    // The container is passed in so that the zeros BuildCommand writes for the missing flags can
    // be read back after the call.
    const Built b = Build(29, "Reset_Counter", {}, &params);
    EXPECT_EQ(b.code, ERR_WRONG_PARAMETER);
    EXPECT_NE(b.error.find("At least one parameter must be specified for command Reset_Counter"), std::string::npos);
    // Starts at -1 so that a 0 can only have come from the container. For the second flag the
    // returned true is the real proof, since the variable already holds 0 by then.
    int32 flag = -1;
    ErrorMsg err;
    EXPECT_TRUE(params.ExtractParameter("SP_ResetTimestamp", flag, err, true));
    EXPECT_EQ(flag, 0);
    EXPECT_TRUE(params.ExtractParameter("SP_ResetMeasCounter", flag, err, true));
    EXPECT_EQ(flag, 0);
}

TEST(VQBuildCommand, AnswerTimeouts)
{
    // Mode 1 only raises above the family's 300 ms default; mode 0 takes the larger.
    EXPECT_DOUBLE_EQ(Build(29, "Get_Info", {}).timeout, 650.0);
    EXPECT_DOUBLE_EQ(Build(29, "Get_AllParameters", {{"SP_Additional", 0}}).timeout, 17100.0);
    // Set_Echo stores no timeout of its own, which shows as the -1.0 preset by Build.
    EXPECT_DOUBLE_EQ(Build(29, "Set_Echo", {{"SP_Echo", 0}}).timeout, -1.0);
    // When the caller brings a CP_SensorAnswerTimeout, the command's own value is not stored. The
    // same Get_Info that gives 650 above leaves the internal entry out here, even though the
    // caller's 50 is smaller.
    ParamExchange own;
    own.SetParameter("CP_SensorAnswerTimeout", 50.0, true);
    EXPECT_DOUBLE_EQ(Build(29, "Get_Info", {}, &own).timeout, -1.0);
}

TEST(VQBuildCommand, SignalAndQueueNames)
{
    // The signal can be given by index or by name. Index 1 is looked up in the sensor's table and
    // gives DIST2, while the name "Dist 1" is not in that table and is sent as given, in quotes
    // because of its blank.
    EXPECT_EQ(Build(71, "Set_ErrorLimitSignal1", {{"SP_ErrorLimitSignalIndex1", 1}}).line,
              "ERRORLIMITSIGNAL1 DIST2\r\n");
    EXPECT_EQ(Build(71, "Set_ErrorLimitSignal1", {{"SP_ErrorLimitSignalName1", "Dist 1"}}).line,
              "ERRORLIMITSIGNAL1 \"Dist 1\"\r\n");

    XJLogFileList logs;
    SignalSensor sensor(logs, 58);
    ParamExchange params;
    // The function appends to the text it is given, so the blank after COMP has to come from the
    // caller.
    XJStringA text("COMP ");
    params.SetParameter("SP_Queue", int32_t(2), true);
    EXPECT_TRUE(sensor.AddQueueNameParam(text, params, "SP_Queue", true));
    EXPECT_STREQ(text.c_str(), "COMP SYS");
    // The valid range is 0 to 2 for three queues, and the two refused values lie just outside it
    // on either side. The text is still "COMP SYS" afterwards, so the index is checked before
    // anything is appended.
    params.SetParameter("SP_Queue", int32_t(-1), true);
    EXPECT_FALSE(sensor.AddQueueNameParam(text, params, "SP_Queue", true));
    params.SetParameter("SP_Queue", int32_t(3), true);
    EXPECT_FALSE(sensor.AddQueueNameParam(text, params, "SP_Queue", true));
    EXPECT_EQ(sensor.m_SensorErrorMsg.GetErrorCode(), ERR_WRONG_PARAMETER);
    EXPECT_STREQ(text.c_str(), "COMP SYS");

    // The refusals above left ERR_WRONG_PARAMETER behind. It has to go, since the last check of
    // this test expects that the quoted-string calls raise no error.
    sensor.m_SensorErrorMsg.Clear();
    XJStringA q;
    params.SetParameter("SP_Name", XJStringA(""), true);
    // The last argument decides about this value: with false the call returns false and leaves the
    // text alone, with true it adds the pair of quotes. An absent parameter also returns false
    // without an error, so the caller has to judge whether that matters.
    EXPECT_FALSE(sensor.AddQuotedStringParam(q, params, "SP_Name", false));
    EXPECT_STREQ(q.c_str(), "");
    EXPECT_TRUE(sensor.AddQuotedStringParam(q, params, "SP_Name", true));
    EXPECT_STREQ(q.c_str(), "\"\"");
    EXPECT_FALSE(sensor.AddQuotedStringParam(q, params, "SP_Absent", false));
    EXPECT_EQ(sensor.m_SensorErrorMsg.GetErrorCode(), ERR_NOERROR);
}

TEST(VQBuildCommand, OutputSignalList)
{
    XJLogFileList logs;
    SignalSensor sensor(logs, 58);
    ParamExchange params;
    params.SetParameter("SP_OutputSignals", XJStringA("DIST1 DIST2"), true);
    // Unlike the queue name above, the blank after the keyword is added by BuildOutputSignal
    // itself, so the text passed in ends without one.
    XJStringA text("OUT_RS422");
    EXPECT_EQ(sensor.BuildOutputSignal(text, params, "SP_OutputSignals"), ERR_NOERROR);
    EXPECT_STREQ(text.c_str(), "OUT_RS422 DIST1 DIST2");

    // The list goes into the line without quotes, so blanks are its only permitted separators. The
    // CR LF in this value would otherwise split the command in two.
    params.SetParameter("SP_OutputSignals", XJStringA("DIST1\r\nRESET"), true);
    XJStringA bad;
    EXPECT_EQ(sensor.BuildOutputSignal(bad, params, "SP_OutputSignals"), ERR_WRONG_PARAMETER);
    EXPECT_NE(std::string(sensor.m_SensorErrorMsg.GetText().c_str())
                  .find("Parameter list SP_OutputSignals must not contain any delimiter expect ' '"),
              std::string::npos);
}

TEST(VQBuildCommand, MasterSignalSelectNames)
{
    ParamExchange answers;
    // The numbered entries start at 1, so the second name is stored under the ending Name2. The
    // joined entry puts one blank between names and cannot be split again when a name holds a
    // blank itself: "A" and "B C" become "A B C". The numbered entries and the count are what keep
    // them apart.
    SensorVQ::SetMasterSignalSelectParams(answers, {XJStringA("A"), XJStringA("B C")});
    ErrorMsg err;
    EXPECT_STREQ(answers.ExtractParameterStr("SA_MasterSignalSelectName2", err).c_str(), "B C");
    EXPECT_STREQ(answers.ExtractParameterStr("SA_MasterSignalSelectNames", err).c_str(), "A B C");
    EXPECT_EQ(answers.ExtractParameterInt("SA_MasterSignalSelectEntries", err), 2);
    ParamExchange none;
    // Even an empty list writes the joined entry and a count of 0. The final check that no error
    // came up relies on both being present.
    SensorVQ::SetMasterSignalSelectParams(none, {});
    EXPECT_STREQ(none.ExtractParameterStr("SA_MasterSignalSelectNames", err).c_str(), "");
    EXPECT_EQ(none.ExtractParameterInt("SA_MasterSignalSelectEntries", err), 0);
    EXPECT_FALSE(err.HasError());
}

TEST(VQCommandText, AnswerStartsAndNames)
{
    XJStringA line;
    // Without arguments no blank follows the keyword; with arguments exactly one does.
    EXPECT_STREQ(VQText::BuildAsciiCommand(line, "GETINFO", "").c_str(), "GETINFO\r\n");
    EXPECT_STREQ(VQText::BuildAsciiCommand(line, "ECHO", "ON").c_str(), "ECHO ON\r\n");

    // The literal is split because a hex escape takes in all hex digits that follow: written in
    // one piece, \x12 would swallow the E and the digits of E12.
    const char binary[] = "\x81\xFF\x00\x12"
                          "E12 bad\r\n->";
    // The size comes from the array, less its closing zero, because the data hold a zero byte at
    // index 2 where strlen would stop.
    const int32 n = int32(sizeof(binary) - 1);
    EXPECT_EQ(VQText::FindAnswerStart(binary, n, 0, "ECHO"), 4);
    const char echoed[] = "\xC3\xB5xECHO ON\r\n->";
    // The echo is found at 3, behind two 8-bit bytes and a stray letter, so the letter x is not
    // mistaken for the start of the answer.
    EXPECT_EQ(VQText::FindAnswerStart(echoed, int32(sizeof(echoed) - 1), 0, "ECHO"), 3);
    const char help[] = "xxHELP text\r\n->";
    // The search is told to begin at offset 1, and for HELP the result stays there, although the
    // keyword itself stands at 2.
    EXPECT_EQ(VQText::FindAnswerStart(help, int32(sizeof(help) - 1), 1, "HELP"), 1);
    const char warn[] = "..W7 x";
    // A warning counts as a start just as an error does, and it is found even with no keyword to
    // look for.
    EXPECT_EQ(VQText::FindAnswerStart(warn, 6, 0, ""), 2);

    struct Case {
        const char* text;
        bool error;
    };
    // An error start is an E, at least one digit and then a blank. "E12" fails because the blank
    // is missing, "E " because the digit is, and "E1x " because a letter follows the digit. "W1 x"
    // is no error here, although FindAnswerStart accepts a warning as the start of an answer.
    const Case cases[] = {{"E1 x", true},  {"E123 bad", true}, {"E ", false},  {"E12", false},
                          {"E1x ", false}, {"W1 x", false},    {"EA1 ", false}};
    for (const Case& c : cases) {
        EXPECT_EQ(VQText::IsErrorAnswerStart(c.text, int32(std::strlen(c.text)), 0), c.error) << c.text;
    }

    static const char* const kNames[] = {"CH01", "CH02", "SYS"};
    EXPECT_EQ(VQText::FindNameIndex(kNames, 3, "CH02"), 1);
    // The comparison is case-sensitive, and -1 stands for a name that is not in the table.
    EXPECT_EQ(VQText::FindNameIndex(kNames, 3, "ch02"), -1);
}

TEST(VQCommandText, DoublesUnderOtherNames)
{
    ParamExchange params;
    params.SetParameter("SP_RefracticeIndex_nd", 1.5, true);
    ErrorMsg err;
    // The second name is used only when the first is missing. Once both are present, below, the
    // first one wins with 1.25 over 1.5.
    EXPECT_DOUBLE_EQ(VQText::ExtractDoubleAltName(params, "SP_RefractiveIndex_nd", "SP_RefracticeIndex_nd", err), 1.5);
    EXPECT_FALSE(err.HasError());
    params.SetParameter("SP_RefractiveIndex_nd", 1.25, true);
    EXPECT_DOUBLE_EQ(VQText::ExtractDoubleAltName(params, "SP_RefractiveIndex_nd", "SP_RefracticeIndex_nd", err), 1.25);
    // With neither name present the result is 0.0, which is also a possible value, so the caller
    // has to look at the error object to tell the two apart.
    EXPECT_DOUBLE_EQ(VQText::ExtractDoubleAltName(params, "SP_Missing", "SP_AlsoMissing", err), 0.0);
    EXPECT_TRUE(err.HasError());

    VQText::CopyDoubleParameter(params, "SP_RefractiveIndex_nd", "SP_Copy");
    // A missing source is passed over and creates no target entry, so SP_Copy2 must not exist
    // afterwards.
    VQText::CopyDoubleParameter(params, "SP_Missing", "SP_Copy2");
    // A new error object is needed because err still holds the error from the missing names above.
    ErrorMsg err2;
    EXPECT_DOUBLE_EQ(params.ExtractParameterDbl("SP_Copy", err2), 1.25);
    EXPECT_EQ(params.FindParameter("SP_Copy2"), nullptr);
}

TEST(VQCommandText, AnswerStartBehindMeasurementData)
{
    // The text is a std::string rather than a pointer, so that its length travels with it and
    // control bytes can be part of the data. The start is the index of the first byte that belongs
    // to the answer.
    struct Case {
        std::string text;
        const char* keyword;
        bool setBaudrate;
        int32 start;
    };
    // Where a literal is broken in two, a hex escape would otherwise run on into the next letter,
    // as with \x93 before the E of ECHO. In the last row the letters zz pass as text, so the rule
    // of the last non-text byte would give 1; the expected 3 is the position of the echo.
    const Case cases[] = {
        {"ECHO ON\r\n->", "ECHO", false, 0},
        // Measurement bytes in front, with and without control bytes among them.
        {std::string("\x81\x02\x93", 3) + "ECHO ON\r\n->", "ECHO", false, 3},
        {"\xC1\xD2UNIT MM\r\n->", "UNIT", false, 2},
        // An 8-bit character in the body keeps the echo.
        {std::string("\x05", 1) + "UNIT \xB5m\r\n->", "UNIT", false, 1},
        {"GETINFO Name: Gr\xC3\xBC\xC3\x9F"
         "e\r\n->",
         "GETINFO", false, 0},
        // An error code is a start as well; a two-word keyword may echo its first word.
        {std::string("\x01", 1) + "E12 bad\r\n->", "ECHO", false, 1},
        {"\x88MEASSETTINGS \"A\"\r\n->", "MEASSETTINGS LIST", false, 1},
        // No echo at all: behind the last byte that is not text.
        {"\x90\x91OK\r\n->", "ECHO", false, 2},
        {"\x90zzBAUDRATE\r\n->", "BAUDRATE", true, 3},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(VQText::AnswerStart(c.text.data(), int32(c.text.size()), c.keyword, c.setBaudrate), c.start)
            << c.text;
    }
}
