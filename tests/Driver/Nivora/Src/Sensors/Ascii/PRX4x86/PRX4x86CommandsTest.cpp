// Commands of the family on the simulated sensors: the baud-rate change
// that pauses the RS-422 output, the firmware that may switch the output,
// and the keyword lists the models build.
#include "PRX4x86OnPty.h"

#include "Src/Interfaces/HWInterface.h"

#include <algorithm>

namespace {

// Keeps the order of the lines. The match is at the start only, so "OUTPUT" lets the query and
// both switching commands through but not "OUT_RS422".
std::vector<std::string> PrxOutputAndBaudLines(const std::vector<std::string>& lines)
{
    std::vector<std::string> out;
    for (const std::string& l : lines) {
        if (l.rfind("OUTPUT", 0) == 0 || l.rfind("BAUDRATE", 0) == 0) {
            out.push_back(l);
        }
    }
    return out;
}

}  // namespace

TEST_F(PRX4x86OnPty, BaudrateChangePausesTheRS422Output)
{
    m_Sim.SetStreaming(false);
    ASSERT_EQ(StartAndOpen("PRX4986", 42), ERR_NOERROR) << Error();
    // The bare OUTPUT asks for the present selection, so that the last line can restore it once
    // the baud rate has been sent.
    const std::vector<std::string> expected = {"OUTPUT\r\n", "OUTPUT NONE\r\n", "BAUDRATE 115200\r\n",
                                               "OUTPUT RS422\r\n"};
    // Remembers how many commands were sent while opening; SentSince then returns only those of
    // the command under test.
    size_t mark = m_Sim.Commands().size();
    ParamExchange p;
    p.SetParameter("SP_SensorBaudrate", int32_t(115200), true);
    p.SetParameter("CP_InterruptDataTransfer", int32_t(1), true);
    ASSERT_EQ(Run("Set_Baudrate", p), ERR_NOERROR) << Error();
    EXPECT_EQ(PrxOutputAndBaudLines(SentSince(mark)), expected);
    // 30 MHz / 260: the port follows the sensor's real rate.
    EXPECT_EQ(m_Sensor->CmdHWDev()->GetBaudrate(), 115385);
    // Both ends must have moved to the same rate. 30000000 / 115200 is 260.4, the divisor is 260,
    // and 30000000 / 260 rounds to 115385.
    EXPECT_EQ(m_Sim.PortBaudrate(), 115385);

    // A refused baud rate still switches the output on again.
    m_Sim.SetEntry("error", "BAUDRATE", "E210 invalid baudrate");
    // Puts the simulated output back to RS422, the state the command has to find and restore.
    m_Sim.SetEntry("answer", "OUTPUT", "RS422");
    mark = m_Sim.Commands().size();
    ParamExchange q;
    q.SetParameter("SP_SensorBaudrate", int32_t(115200), true);
    q.SetParameter("CP_InterruptDataTransfer", int32_t(1), true);
    // The caller gets the error of the refused command, although switching the output on again
    // came after it.
    EXPECT_EQ(Run("Set_Baudrate", q), ERR_SENSOR_ANSWER_ERROR);
    EXPECT_EQ(PrxOutputAndBaudLines(SentSince(mark)), expected);
}

TEST_F(PRX4x86OnPty, DatarateFollowsTheBaudrateLimit)
{
    m_Sim.SetStreaming(false);
    m_Entries = {{"answer", "OUT_RS422", "DIST1 SHUTTER COUNTER TIMESTAMP INTENSITY STATE TEMPERATURE DIST_RAW"},
                 {"print", "PRINT", "ECHO TRIGGER MEASRATE OUTPUT OUT_RS422"}};
    ASSERT_EQ(StartAndOpen("PRX4986", 42), ERR_NOERROR) << Error();
    SensorPRX4x86& s = Prx();
    EXPECT_DOUBLE_EQ(s.RealSensorBaudrate(921600), 937500.0);
    // The divisor is cut off, not rounded: 30000000 / 19200 is 1562.5 and gives 1562, as 32.55
    // gives 32 for 921600 above.
    EXPECT_DOUBLE_EQ(s.RealSensorBaudrate(19200), 30000000.0 / 1562.0);
    // Nine values of three bytes each, the time stamp counting as two values.
    ASSERT_EQ(s.BytesPerFrameFromSensor(), 27);
    ASSERT_EQ(m_Sensor->CmdHWDev()->GetBaudrate(), 921600);
    // The rate is lowered by a whole divisor. At 937500 baud and ten bits per byte, 27 bytes fit
    // about 3472 times a second: 8000 / 2 = 4000 is too much, 8000 / 3 = 2667 fits. The 100.0
    // below fits as it is and stays unchanged.
    EXPECT_NEAR(s.CalcDatarateOfBaudrate(8000.0), 8000.0 / 3.0, 1e-9);
    EXPECT_DOUBLE_EQ(s.CalcDatarateOfBaudrate(100.0), 100.0);
}

TEST_F(PRX4x86OnPty, PRX4886SwitchesItsOutputFromFirmware1062)
{
    // The version just below the limit and the limit itself, which already counts as able to
    // switch.
    for (const char* version : {"1.061", "1.062"}) {
        SCOPED_TRACE(version);
        m_Sim.SetStreaming(false);
        m_Entries = {{"answer", "OUTPUT", "NONE"},
                     {"answer", "GETINFO", std::string("Name:            PRX4886\\r\\nVersion:         ") + version},
                     {"print", "PRINT", "ECHO TRIGGER MEASRATE OUTPUT"}};
        // \r\n in the answer as the script writes it.
        m_Entries[1][2] = std::string("Name:            PRX4886\r\nVersion:         ") + version;
        ASSERT_EQ(StartAndOpen("PRX4886", 56, 3), ERR_NOERROR) << Error();
        const std::vector<std::string> sent = m_Sim.Commands();
        // Searches everything sent since the start, because the switching happens while the sensor
        // is opened.
        const bool switched = std::find(sent.begin(), sent.end(), "OUTPUT RS422\r\n") != sent.end();
        EXPECT_EQ(switched, std::string(version) == "1.062");
        EXPECT_EQ(m_Sensor->CanSwitchDataOutInterface(), std::string(version) == "1.062");
        // Called by hand so that the next version starts with a new simulator and sensor. The
        // framework calls it once more after the test, so TearDown has to bear a repeated call.
        TearDown();
    }
}

TEST_F(PRX4x86OnPty, PRX4886CommandLines)
{
    m_Sim.SetStreaming(false);
    ASSERT_EQ(StartAndOpen("PRX4886", 56), ERR_NOERROR) << Error();
    struct Case {
        std::vector<std::pair<const char*, int32>> flags;
        const char* line;
    };
    // With every flag at 0 the selection is not left empty but sent as the keyword NONE.
    const Case cases[] = {
        {{{"SP_OutputDistance1_RS422", 1}, {"SP_OutputAdditionalCounter_RS422", 1}}, "OUT_RS422 DIST1 COUNTER\r\n"},
        {{{"SP_OutputDistance1_RS422", 0}, {"SP_OutputAdditionalCounter_RS422", 0}}, "OUT_RS422 NONE\r\n"},
    };
    for (const Case& c : cases) {
        const size_t mark = m_Sim.Commands().size();
        ParamExchange p;
        for (const auto& f : c.flags) {
            p.SetParameter(f.first, f.second, true);
        }
        EXPECT_EQ(Run("Set_Output_RS422", p), ERR_NOERROR) << Error();
        const std::vector<std::string> sent = SentSince(mark);
        ASSERT_FALSE(sent.empty());
        // Only the first line is compared; the command may send more after it.
        EXPECT_EQ(sent.front(), c.line);
    }

    size_t mark = m_Sim.Commands().size();
    ParamExchange peak;
    peak.SetParameter("SP_MeasurePeak", int32_t(1), true);
    EXPECT_EQ(Run("Set_MeasurePeak", peak), ERR_UNKNOWN_SENSOR_COMMAND);
    ParamExchange out;
    out.SetParameter("SP_DataOutInterface", int32_t(3), true);
    EXPECT_EQ(Run("Set_DataOutInterface", out), ERR_WRONG_PARAMETER);
    // Both commands are refused with different codes, the first as unknown to this model, the
    // second for its value. Neither may reach the sensor.
    EXPECT_TRUE(SentSince(mark).empty());
}

TEST_F(PRX4x86OnPty, VideoModeSetUpActivatesTheRawSignal)
{
    m_Sim.SetStreaming(false);
    // The video flag is what adds VIDEO_RAW to the selection while the sensor opens; no command is
    // run by the test itself.
    ASSERT_EQ(StartAndOpen("PRX4986", 42, AUTO_SETUP_NIVORA | AUTO_SETUP_VIDEO), ERR_NOERROR) << Error();
    const std::vector<std::string> sent = m_Sim.Commands();
    // The meta command reads the selection and writes it back with the video flag.
    EXPECT_NE(std::find(sent.begin(), sent.end(), "OUT_RS422 DIST1 VIDEO_RAW\r\n"), sent.end())
        << ::testing::PrintToString(sent);
    EXPECT_TRUE(Prx().VideoSignalsSupported());
    // 512 pixels of two bytes each.
    EXPECT_EQ(Prx().VideoSignalBytesPerFrame(), 1024);
}
