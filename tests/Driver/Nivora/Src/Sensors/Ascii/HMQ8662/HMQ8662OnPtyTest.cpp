// The controller on RS-422: opened without a query, its output learnt from
// the first frame, its values scaled over the range the caller gives, and
// its commands.
#include "HMQ8662Sim.h"

// Runs the order a caller follows: open, describe, set the range, stream, read, describe again.
// The description changes from 0 to 1 value per frame only through the data, as no command asks
// the controller for its output.
TEST_F(HMQ8662Sim, RS422OutputIsLearntFromTheFirstFrame)
{
    m_Sim.SetEntry("value", "M1", "32768");
    ASSERT_EQ(OpenPty(), ERR_NOERROR) << Error();
    // Nothing is asked: at most the empty line that brings the link into step.
    for (const std::string& sent : m_Sim.Commands()) {
        EXPECT_EQ(sent, "\r\n");
    }
    // This early description is what makes the later output change worth a warning.
    ParamExchange before;
    ASSERT_EQ(Run("Get_TransmittedDataInfo", before), ERR_NOERROR) << Error();
    EXPECT_EQ(HmqInt(before, "IA_ValuesPerFrame"), 0);

    ParamExchange defaults;
    defaults.SetParameter("IP_RangeMin", 0.0, true);
    defaults.SetParameter("IP_RangeMax", 10.0, true);
    ASSERT_EQ(Run("Use_Defaults", defaults), ERR_NOERROR) << Error();

    m_Sim.SetStreaming(true);
    int32 values = 0;
    ERR_CODE r = WaitValues(3, values);
    // The description was read before the data: the output change is reported once.
    if (r == ERR_WARNING) {
        EXPECT_NE(Error().find("DataOutInterface has changed, set m_OutputChanged to true"), std::string::npos)
            << Error();
        // The warning takes the place of a result once, so the second wait has to succeed.
        r = WaitValues(3, values);
    }
    ASSERT_EQ(r, ERR_NOERROR) << Error();
    ASSERT_GE(values, 3);
    // The log is checked apart from the warning, so the change must be noted even if the first
    // wait returned without one.
    EXPECT_TRUE(m_Log->Contains("DataOutInterface has changed, set m_OutputChanged to true"));
    std::vector<int32> raw;
    std::vector<double> scaled;
    // With one value per frame, three values are three whole frames.
    Transfer(3, raw, scaled);
    ASSERT_EQ(raw.size(), 3u);
    EXPECT_EQ(raw[0], 32768);
    // 32768 of 65535 steps over 0 to 10 mm: 32768 * 10 / 65535.
    EXPECT_DOUBLE_EQ(scaled[0], 5.0000762951094835);

    ParamExchange info;
    ASSERT_EQ(Run("Get_TransmittedDataInfo", info), ERR_NOERROR) << Error();
    EXPECT_EQ(HmqInt(info, "IA_ValuesPerFrame"), 1);
    EXPECT_EQ(HmqText(info, "IA_Raw_Name1"), "Measurement1 (raw)");
    EXPECT_EQ(HmqText(info, "IA_Scaled_Name1"), "Measurement1 (scaled)");
    EXPECT_EQ(HmqText(info, "IA_Scaled_Unit1"), "mm");
    // The range given with Use_Defaults comes back as the upper limit of the scaled value.
    EXPECT_DOUBLE_EQ(HmqDouble(info, "IA_Scaled_RangeMax1"), 10.0);

    ParamExchange drv;
    ASSERT_EQ(Run("Get_DrvSetting", drv), ERR_NOERROR) << Error();
    EXPECT_DOUBLE_EQ(HmqDouble(drv, "IA_RangeMin"), 0.0);
    EXPECT_DOUBLE_EQ(HmqDouble(drv, "IA_RangeMax"), 10.0);
}

// Values past 16 bits are no measurements. 65536 (0x10000) gives exactly -1e10, while 262074
// (0x3FFBA, bits 16 and 17 set) gives a value 2 below that, so the scaled number still tells
// errors apart. No range is set here.
TEST_F(HMQ8662Sim, RS422ErrorFlagsGiveErrorValues)
{
    ASSERT_EQ(OpenPty(), ERR_NOERROR) << Error();
    m_Sim.SetStreaming(true);
    for (const auto& c : std::vector<std::pair<const char*, double>>{{"65536", -1e10}, {"262074", -10000000002.0}}) {
        SCOPED_TRACE(c.first);
        m_Sim.SetEntry("value", "M1", c.first);
        // Frames sent before the change may still be on their way.
        double last = 0.0;
        // Reads until the expected value turns up, at most 100 times. last starts at 0.0, which
        // matches neither case, so at least one read is made, and the check after the loop fails
        // if the value never came.
        for (int i = 0; i < 100 && last != c.second; ++i) {
            int32 values = 0;
            ERR_CODE r = WaitValues(1, values);
            if (r == ERR_WARNING) {
                r = WaitValues(1, values);
            }
            ASSERT_EQ(r, ERR_NOERROR) << Error();
            std::vector<int32> raw;
            std::vector<double> scaled;
            // Everything available is taken, so that old frames leave the buffer and back() is the
            // newest value.
            Transfer(values, raw, scaled);
            if (!scaled.empty()) {
                last = scaled.back();
            }
        }
        EXPECT_EQ(last, c.second);
    }
}

TEST_F(HMQ8662Sim, CommandLinesAndAnswers)
{
    ASSERT_EQ(OpenPty(), ERR_NOERROR) << Error();
    ParamExchange on;
    on.SetParameter("SP_SoftwareTriggerEnable", int32_t(1), true);
    // Besides sending the line, the command switches how the driver expects data to arrive: single
    // frames while the trigger is on, continuous again once it is off.
    ASSERT_EQ(Run("Set_SoftwareTriggerEnable", on), ERR_NOERROR) << Error();
    ASSERT_FALSE(m_Sim.Commands().empty());
    EXPECT_EQ(m_Sim.Commands().back(), "SWTRIGGERENABLE 1\r\n");
    EXPECT_TRUE(m_Log->Contains("m_DataArrivingMode= Single Triggered"));
    ParamExchange off;
    off.SetParameter("SP_SoftwareTriggerEnable", int32_t(0), true);
    ASSERT_EQ(Run("Set_SoftwareTriggerEnable", off), ERR_NOERROR) << Error();
    EXPECT_TRUE(m_Log->Contains("m_DataArrivingMode= Continuous"));

    ParamExchange save;
    save.SetParameter("SP_ParameterSet", int32_t(3), true);
    ASSERT_EQ(Run("Save_Parameters", save), ERR_NOERROR) << Error();
    EXPECT_EQ(m_Sim.Commands().back(), "STORESETUP 3\r\n");
    // The count is kept to show that a missing parameter is refused before anything goes out.
    const size_t sent = m_Sim.Commands().size();
    ParamExchange missing;
    EXPECT_EQ(Run("Save_Parameters", missing), -25);
    EXPECT_NE(Error().find("Parameter 'SP_ParameterSet' is missing!"), std::string::npos) << Error();
    EXPECT_EQ(m_Sim.Commands().size(), sent);

    ParamExchange master;
    ASSERT_EQ(Run("Reset_MasterValue", master), ERR_NOERROR) << Error();
    EXPECT_EQ(m_Sim.Commands().back(), "SWREMASTER\r\n");

    m_Sim.SetEntry("answer", "SWTRIGGER", "");
    ParamExchange trigger;
    EXPECT_EQ(Run("Get_SoftwareTrigger", trigger), -15);
    EXPECT_NE(Error().find("Missing parameter SA_SoftwareTrigger in sensor answer"), std::string::npos) << Error();
    // The trigger was last switched off, so the 1 has to come from the answer to this query, which
    // the driver's own member takes over as well.
    m_Sim.SetEntry("answer", "SWTRIGGERENABLE", "1");
    ParamExchange enabled;
    ASSERT_EQ(Run("Get_SoftwareTriggerEnable", enabled), ERR_NOERROR) << Error();
    EXPECT_EQ(HmqInt(enabled, "SA_SoftwareTriggerEnable"), 1);
    EXPECT_TRUE(Hmq().m_SoftwareTriggerEnable.load());
}

TEST_F(HMQ8662Sim, StateTextsPropertiesAndDetection)
{
    XJLogFileList logs;
    // A controller of its own that is never opened: these answers need no connection.
    ControllerHMQ8662 c(logs);
    ParamExchange states;
    ASSERT_EQ(c.GetSensorStateDescription(states), ERR_NOERROR);
    const std::string text = HmqText(states, "SA_SensorStateDescription");
    // rfind from position 0 looks at the start of the text only, so this is a prefix check.
    EXPECT_EQ(
        text.rfind("0x00000001: Error in sensor:|active\r\n0x00000002: Calculation error at controller:|active\r\n", 0),
        0u);
    // The 22 characters are the line break (2), the mask (10), the colon and blank (2) and
    // "Reserved" (8). The text thus ends without a line break.
    EXPECT_EQ(text.substr(text.size() - 22), "\r\n0x80000000: Reserved");
    // Starts at 1 because the breaks stand between the lines: 31 breaks make 32 lines, one for
    // each bit of the state word.
    size_t lines = 1;
    for (size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at + 2)) {
        ++lines;
    }
    EXPECT_EQ(lines, 32u);

    ParamExchange props;
    c.GetSensorProperties(props);
    EXPECT_EQ(HmqText(props, "CA_SupportedBaudrates"), "115200\r\n691200");
    EXPECT_FALSE(c.IsInterfaceSupported(7));
    EXPECT_TRUE(c.IsInterfaceSupported(10));

    ParamExchange detect;
    // Without a connection there is no answer to recognise. The exact search fails with -25 and
    // also tells the caller to stop the serial search.
    EXPECT_EQ(c.DetectSensor(detect, false, nullptr), -25);
    EXPECT_NE(
        std::string(c.m_SensorErrorMsg.GetText().c_str()).find("Error detecting 'HMQ8662': Wrong sensor answer ''"),
        std::string::npos);
    EXPECT_EQ(HmqInt(detect, "CA_AbortSerialSearch"), 1);
    c.m_SensorErrorMsg.Clear();
    ParamExchange similar;
    // With the second argument true the same situation is no error, and the type is given as
    // "Unknown".
    EXPECT_EQ(c.DetectSensor(similar, true, nullptr), ERR_NOERROR);
    EXPECT_EQ(HmqText(similar, "IP_SensorTypeName"), "Unknown");
}
