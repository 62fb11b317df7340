// Command-line builders, keyword answers and the parameter-applying steps.
#include "ScriptSensor.h"

#include "Src/Core/SensorApplyParams.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

// Leaves the sensor closed, because building lines, interpreting text and applying parameters need
// no interface. Tests that do need one open it themselves.
class CommandTextTest : public ::testing::Test {
protected:
    ScriptSensor& S() { return f.Sensor(); }
    // Reading the error also empties it, so each call covers only what happened since the previous
    // one.
    ERR_CODE TakeError()
    {
        XJStringA text;
        return S().GetError(text);
    }

    ScriptSensorFixture f;
};

// A class whose apply chain uses each kind of step on its own members.
class ApplySensor : public ScriptSensor {
public:
    using ScriptSensor::ScriptSensor;

    // The steps run in the order written, and a refused value leaves the function at its step.
    // Members handled earlier keep their new values and later ones stay untouched, so the order is
    // part of the behaviour.
    ERR_CODE ApplySensorParams(ParamExchange& parameters) override
    {
        XJStringA classFuncParam;
        FormatApplyParams(classFuncParam, parameters, "ApplySensor");
        SHOW_SENSOR_ERROR_TEXT("FormatApplyParams");
        // The step opens a block that ENDIF closes. The code between them runs only if the
        // parameter is present, lies within 0.0 to 10.0 and differs from the stored value.
        APPLY_DBL_PARAM(parameters, "SA_Speed", m_Speed, 0.0, 10.0, "m_Speed= %.1f (from ", ApplyParam::NoOutput)
        ++m_SpeedChanges;
        ENDIF
        APPLY_BOOL_PARAM(parameters, "SA_Laser", m_Laser, "m_Laser= %s (from ", ApplyParam::NoOutput)
        ENDIF
        APPLY_STR_PARAM(parameters, "SA_Label", m_Label, "m_Label= %s (from ", ApplyParam::NoOutput)
        ENDIF
        APPLY_ENUM_PARAM(parameters, "SA_Mode", m_Mode, 3, "m_Mode= %d (from ", ApplyParam::Output)
        ENDIF
        APPLY_BIT_PARAM(parameters, "SA_Out2", m_OutWord, 0x4u, "m_OutWord bit 2= %s (from ", ApplyParam::Output)
        ENDIF
        APPLY_BITFIELD_PARAM(parameters, "SA_Filter", m_OutWord, 0x30u, 4, "m_OutWord filter= %d (from ",
                             ApplyParam::Output)
        ENDIF
        APPLY_I2D_PARAM(parameters, "SA_RateKHz", m_Rate, 0, 100, 1000.0, "m_Rate= %.0f (from ", ApplyParam::NoOutput)
        ENDIF
        return ZKSensor::ApplySensorParams(parameters);
    }

    double m_Speed = 1.0;
    int m_SpeedChanges = 0;
    bool m_Laser = false;
    XJStringA m_Label;
    int32 m_Mode = 0;
    // Shared by two steps that each touch only their own mask: 0x4 for the single bit and 0x30 for
    // the field shifted by 4.
    uint32 m_OutWord = 0;
    double m_Rate = 0.0;
};

}  // namespace

TEST_F(CommandTextTest, ParameterBuilders)
{
    struct Case {
        const char* params;
        const char* start;
        const char* expected;
    };
    // Parses the parameter text, starts with the given command and lets the number pick the
    // builder under test. An error stays stored in the sensor for TakeError to collect.
    auto build = [this](const char* paramText, const char* start, int which) {
        ParamExchange p;
        ErrorMsg e;
        p.SetParameters(paramText, e, true);
        XJStringA command(start);
        switch (which) {
        case 0:
            S().AddIntParameter(p, command, "SP_I");
            S().AddDoubleParameter(p, command, "SP_D", "%.3f", true);
            break;
        case 1:
            S().AddIntParameter(p, command, "SP_I");
            break;
        case 2:
            S().AddStringParameter(p, command, "SP_S", true);
            break;
        }
        return std::string(command.c_str());
    };
    // A separating blank is added only where one is needed: "KEY" and "KEY " both give "KEY 5",
    // and an empty command gets no leading blank. The double 1.250 loses its trailing zero.
    EXPECT_EQ(build("SP_I=5 SP_D=1.25", "KEY", 0), "KEY 5 1.25");
    EXPECT_EQ(build("SP_I=5", "KEY ", 1), "KEY 5");
    EXPECT_EQ(build("SP_I=5", "", 1), "5");
    // Text that already has its quotes does not get a second pair.
    EXPECT_EQ(build("SP_S=\"\\\"quoted\\\"\"", "NAME", 2), "NAME \"quoted\"");
    // Blanks at both ends are trimmed before the quotes are added, while the one inside stays.
    EXPECT_EQ(build("SP_S=\"  a b  \"", "NAME", 2), "NAME \"a b\"");
    EXPECT_EQ(TakeError(), 0);

    struct DoubleCase {
        const char* format;
        bool drop;
        const char* expected;
    };
    // Dropping zeros also removes a bare decimal point, so "2.000" becomes "2". It must not touch
    // digits before the point: "100" has no point and stays whole.
    const DoubleCase doubles[] = {{"%.3f", true, "2"}, {"%.3f", false, "2.000"}, {"%.0f", true, "100"}};
    for (const DoubleCase& c : doubles) {
        ParamExchange p;
        // The third character of the format is '0' only for "%.0f", which selects 100.0 for that
        // row and 2.0 for the others.
        p.SetParameter("SP_D", c.drop && c.format[2] == '0' ? 100.0 : 2.0, true);
        XJStringA command;
        S().AddDoubleParameter(p, command, "SP_D", c.format, c.drop);
        EXPECT_EQ(std::string(command.c_str()), c.expected) << c.format;
    }

    // A missing value still gets its separator and the fallback.
    EXPECT_EQ(build("SP_X=1", "KEY", 1), "KEY 0");
    // The builder itself only records the error and still appends a 0, so the caller has to check
    // for an error before sending the line.
    EXPECT_EQ(TakeError(), ERR_NOT_FOUND);
}

TEST_F(CommandTextTest, TextParametersWithControlBytesAreRefused)
{
    // The double backslashes leave the escape in the text, so the parameter parser produces the
    // real control byte. Tab and 0x7f are refused as well as line ends.
    const char* const values[] = {"a\\rb", "a\\nb", "a\\x01b", "a\\tb", "a\\x7fb"};
    for (const char* value : values) {
        SCOPED_TRACE(value);
        ParamExchange p;
        ErrorMsg e;
        ASSERT_TRUE(p.SetParameters((std::string("SP_S=\"") + value + "\"").c_str(), e, true));
        XJStringA command("NAME");
        S().AddStringParameter(p, command, "SP_S", true);
        // The value is dropped as a whole and not shortened at the bad byte, leaving empty quotes
        // and a stored error.
        EXPECT_EQ(std::string(command.c_str()), "NAME \"\"");
        EXPECT_EQ(TakeError(), ERR_WRONG_PARAMETER);
    }
}

TEST_F(CommandTextTest, ParameterToString)
{
    // An empty entry is a valid choice that adds nothing, not even a blank. "__INVALID__" marks an
    // index without a keyword, which is refused in the same way as index 4 beyond the end.
    const char* const table[] = {"OFF", "", "__INVALID__", "ON"};
    struct Case {
        int32 index;
        const char* command;
        int32 result;
        ERR_CODE error;
    };
    const Case cases[] = {
        {0, "MODE OFF", 0, 0}, {1, "MODE", 1, 0}, {3, "MODE ON", 3, 0}, {2, "MODE", -1, -18}, {4, "MODE", -1, -18}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        ParamExchange p;
        p.SetParameter("SP_Mode", c.index, true);
        XJStringA command("MODE");
        // Returns the index on success and -1 on refusal, and a refused index leaves the command
        // as it was.
        EXPECT_EQ(S().ParameterToString(p, command, "SP_Mode", table, 4), c.result);
        EXPECT_EQ(std::string(command.c_str()), c.command);
        EXPECT_EQ(TakeError(), c.error);
    }
}

TEST_F(CommandTextTest, KeywordAnswers)
{
    const char* const values[] = {"NONE", "INT", "EXT"};
    ParamExchange p;
    const char* cursor = "EXT rest";
    // Returns the position in the table and moves the cursor past the keyword and the blank after
    // it, so the next interpreter can go on at "rest".
    EXPECT_EQ(S().InterpretNormalAnswer(p, &cursor, values, 3, "SA_Sync", true), 2);
    EXPECT_STREQ(cursor, "rest");
    EXPECT_EQ(p.FindParameter("SA_Sync")->GetInt(), 2);

    cursor = "ext";
    // The comparison is case-sensitive. An unknown word stores -1 either way, and the last
    // argument decides whether it also counts as an error.
    EXPECT_EQ(S().InterpretNormalAnswer(p, &cursor, values, 3, "SA_Sync", false), -1);
    EXPECT_EQ(p.FindParameter("SA_Sync")->GetInt(), -1);
    EXPECT_EQ(TakeError(), 0);
    cursor = "ext";
    S().InterpretNormalAnswer(p, &cursor, values, 3, "SA_Sync", true);
    EXPECT_EQ(TakeError(), ERR_UNKNOWN_SENSOR_ANSWER);

    // A keyword without a parameter name is accepted and counted, but nothing is stored for it.
    const MultiParamKeyword keywords[] = {{"ALPHA", "SA_Alpha"}, {"BETA", "SA_Beta"}, {"GAMMA", nullptr}};
    ParamExchange q;
    cursor = "BETA  GAMMA";
    // The result is the number of known keywords, here BETA and GAMMA. A named keyword that does
    // not occur is stored as 0, so SA_Alpha exists and does not keep an older value.
    EXPECT_EQ(S().InterpretMultiParamAnswer(q, &cursor, keywords, 3, nullptr), 2);
    EXPECT_EQ(q.FindParameter("SA_Alpha")->GetInt(), 0);
    EXPECT_EQ(q.FindParameter("SA_Beta")->GetInt(), 1);

    std::vector<XJStringA> unknown;
    cursor = "ALPHA X1 Y2";
    // With a list supplied, unknown words are collected there and raise no error; only ALPHA
    // counts.
    EXPECT_EQ(S().InterpretMultiParamAnswer(q, &cursor, keywords, 3, &unknown), 1);
    ASSERT_EQ(unknown.size(), 2u);
    EXPECT_EQ(TakeError(), 0);

    cursor = "X1 ALPHA Y2";
    // Without a list each unknown word becomes an error. The search continues after the first one,
    // so the text names both X1 and Y2.
    S().InterpretMultiParamAnswer(q, &cursor, keywords, 3, nullptr);
    XJStringA text;
    ASSERT_EQ(S().GetError(text), ERR_UNKNOWN_SENSOR_ANSWER);
    EXPECT_NE(std::string(text.c_str()).find("Value 'X1' for actual command is unknown at Nivora"), std::string::npos);
    EXPECT_NE(std::string(text.c_str()).find("Value 'Y2' for actual command is unknown at Nivora"), std::string::npos);
}

TEST(ApplySteps, EachKindStoresLogsAndRaisesTheFlags)
{
    XJLogFileList parent;
    ApplySensor s(parent);
    LogCapture log(s.GetSensorLogs());
    ParamExchange p{XJStringA("Get_Whatever")};
    ErrorMsg e;
    ASSERT_TRUE(p.SetParameters("SA_Speed=2.5 SA_Laser=1 SA_Label=\"front\" SA_Mode=2 SA_Out2=1 SA_Filter=3 "
                                "SA_RateKHz=4",
                                e, true));
    ASSERT_EQ(s.ApplySensorParams(p), 0);
    EXPECT_DOUBLE_EQ(s.m_Speed, 2.5);
    // Counts changes, not calls, and is compared again after the second pass with the same values.
    EXPECT_EQ(s.m_SpeedChanges, 1);
    EXPECT_TRUE(s.m_Laser);
    EXPECT_EQ(std::string(s.m_Label.c_str()), "front");
    EXPECT_EQ(s.m_Mode, 2);
    // The bit step gives 0x4 and the filter 3 shifted by 4 gives 0x30, together 0x34. Neither step
    // may clear the bits of the other.
    EXPECT_EQ(s.m_OutWord, 0x34u);
    // The integer 4 is multiplied by the factor 1000.0 on its way into the double.
    EXPECT_DOUBLE_EQ(s.m_Rate, 4000.0);
    EXPECT_TRUE(s.m_SettingsChanged.load());
    EXPECT_TRUE(s.m_OutputChanged.load());
    // A changed output makes the old number of values per frame useless, so it is set back to -1.
    EXPECT_EQ(s.m_ValsPerFrameForTransfer.load(), -1);
    EXPECT_TRUE(log.Contains("ApplySensor::ApplySensorParams (Get_Whatever), "));
    EXPECT_TRUE(log.Contains("m_Speed= 2.5 (from SA_Speed)"));
    EXPECT_TRUE(log.Contains("m_Mode= 2 (from SA_Mode), set m_OutputChanged to true"));

    // Unchanged values are no change; a bad value stops the chain at its step.
    s.m_SettingsChanged.store(false);
    s.m_OutputChanged.store(false);
    ASSERT_EQ(s.ApplySensorParams(p), 0);
    EXPECT_EQ(s.m_SpeedChanges, 1);
    EXPECT_FALSE(s.m_SettingsChanged.load());

    ParamExchange bad{XJStringA("Get_Whatever")};
    // 11.0 is above the limit of 10.0, so the chain ends at the speed step and the valid SA_Mode=1
    // after it is not applied.
    ASSERT_TRUE(bad.SetParameters("SA_Speed=11.0 SA_Mode=1", e, true));
    EXPECT_EQ(s.ApplySensorParams(bad), ERR_WRONG_PARAMETER);
    EXPECT_EQ(s.m_Mode, 2);
    EXPECT_TRUE(log.Contains("APPLY_DBL_PARAM macro"));
}

TEST_F(CommandTextTest, UseDefaultsAppliesInOrderAndStopsAtABadValue)
{
    ParamExchange p;
    // The valid range in the same call must not be stored when another parameter is refused.
    EXPECT_EQ(f.Run("S_Command=\"Use_Defaults\" IP_ScaleErrorValues=0 IP_Range=5.0", &p), ERR_WRONG_PARAMETER);
    EXPECT_EQ(S().m_ScaleErrorValues, ZKSensor::Fixed);
    EXPECT_DOUBLE_EQ(S().m_Range.load(), 0.0);
    TakeError();
    // A bad value late in the order refuses the whole call as well.
    EXPECT_EQ(f.Run("S_Command=\"Use_Defaults\" IP_Range=5.0 IP_AutomaticMode=-1"), ERR_WRONG_PARAMETER);
    EXPECT_DOUBLE_EQ(S().m_Range.load(), 0.0);
    // The changed flag stays false too, so a refused call is not announced as a new setting.
    EXPECT_FALSE(S().m_SettingsChanged.load());
    TakeError();

    ASSERT_EQ(f.Run("S_Command=\"Use_Defaults\" IP_ScaleErrorValues=3 IP_FixedErrorValue=-7.0 IP_Range=2.5 "
                    "IP_AutomaticMode=2 IP_Samplerate=1000.0 IP_Datarate=500.0"),
              0);
    EXPECT_EQ(S().m_ScaleErrorValues, ZKSensor::NegativeError);
    EXPECT_DOUBLE_EQ(S().m_FixedErrorValue, -7.0);
    EXPECT_DOUBLE_EQ(S().m_Range.load(), 2.5);
    EXPECT_EQ(S().m_AutomaticMode, 2);
    EXPECT_DOUBLE_EQ(S().m_Samplerate.load(), 1000.0);
    // The data rate is kept by the timestamp helper and not in a member of the sensor.
    EXPECT_DOUBLE_EQ(S().m_TimestampHelper.ExpectedDatarate(), 500.0);
    EXPECT_TRUE(S().m_SettingsChanged.load());
    EXPECT_TRUE(f.Log().Contains("m_Range= 2.500 (from IP_Range)"));
    EXPECT_TRUE(f.Log().Contains("datarate= 500.000 (from IP_Datarate)"));

    ParamExchange settings;
    // Reads back what was applied above. Fetching the settings also takes back m_SettingsChanged,
    // which was true before this call and is false at the end.
    ASSERT_EQ(f.Run("S_Command=\"Get_DrvSetting\"", &settings), 0);
    EXPECT_EQ(settings.FindParameter("IA_SensorType")->GetInt(), ScriptSensor::kType);
    EXPECT_EQ(StringParam(settings, "IA_SensorTypeName"), ScriptSensor::kName);
    EXPECT_EQ(settings.FindParameter("IA_ScaleErrorValues")->GetInt(), 3);
    EXPECT_DOUBLE_EQ(settings.FindParameter("IA_Range")->GetDouble(), 2.5);
    EXPECT_DOUBLE_EQ(settings.FindParameter("IA_Datarate")->GetDouble(), 500.0);
    // The captured log is the one file of the list.
    EXPECT_EQ(settings.FindParameter("IA_EnableLogging")->GetInt(), 1);
    EXPECT_EQ(settings.FindParameter("IA_Interface"), nullptr);  // not open
    EXPECT_FALSE(S().m_SettingsChanged.load());
}

TEST_F(CommandTextTest, RingBufferSizeOfAnOpenSensor)
{
    ASSERT_EQ(f.Open(), 0);
    // A size of 0 does not produce an empty buffer: the capacity is 1048576 afterwards.
    ASSERT_EQ(f.Run("S_Command=\"Use_Defaults\" IP_RingBufferSize=0"), 0);
    EXPECT_EQ(f.Device()->m_RingBuffer.Capacity(), 1048576);
    ASSERT_EQ(f.Run("S_Command=\"Use_Defaults\" IP_RingBufferSize=4096"), 0);
    EXPECT_EQ(f.Device()->m_RingBuffer.Capacity(), 4096);
    ParamExchange settings;
    ASSERT_EQ(f.Run("S_Command=\"Get_DrvSetting\"", &settings), 0);
    EXPECT_EQ(settings.FindParameter("IA_RingBufferSize")->GetInt(), 4096);
    EXPECT_EQ(StringParam(settings, "IA_Interface"), "Fake");
}

TEST_F(CommandTextTest, OutputChangeBeforeAndAfterTheFirstData)
{
    ASSERT_EQ(f.Open(), 0);
    // While the first packet is still awaited no values in an old format can be in the buffer, so
    // the change passes without a warning.
    S().m_FirstDataPacket.store(true);
    S().OutputChanged("Format changed");
    XJStringA text;
    EXPECT_EQ(S().GetError(text), 0);

    f.Device()->Inject("ABCDEFGH");
    S().m_FirstDataPacket.store(false);
    S().OutputChanged("Format changed");
    // Old and new values cannot be told apart within the buffer, so it is emptied completely. The
    // 8 injected bytes are reported as 2 values, that is 4 bytes each.
    EXPECT_EQ(f.Device()->m_RingBuffer.BufferFilled(), 0);
    ASSERT_EQ(S().GetError(text), ERR_WARNING);
    EXPECT_NE(std::string(text.c_str()).find("Format changed. Clearing complete data ringbuffer (8 bytes, 2 values)"),
              std::string::npos)
        << text.c_str();

    // A command that reports changed data takes the warning back.
    S().OutputChanged("Format changed");
    FakeHWInterface::AddAnswer("UNIT\r\n", "UNIT 5\r\n");
    // The new unit changes the output as well, so the caller learns of the change from the command
    // and needs no stored warning.
    ASSERT_EQ(f.Run("S_Command=\"Get_Unit\""), 0);
    EXPECT_EQ(S().GetError(text), 0) << text.c_str();
}
