// libNivora.so from outside, against the simulated EZH5666: the command
// lines it accepts and refuses, the rate the port follows, the colour table
// and the commands that work on it. Only the public header is used.
#include "Nivora.h"

#include "AsciiSensorSim.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// The buffer starts zeroed, so the result is an empty string if the call writes nothing.
std::string EzhError(int32_t handle)
{
    char text[2048] = {};
    GetError(handle, text, int32_t(sizeof text));
    return text;
}

// The return code is ignored on purpose of the preset: if the call leaves v unwritten, the
// comparison fails showing -12345 instead of passing on a plausible 0 or -1.
int32_t EzhInt(int32_t handle, const char* name)
{
    int32_t v = -12345;
    GetParameterInt(handle, name, &v);
    return v;
}

double EzhDouble(int32_t handle, const char* name)
{
    double v = -12345.0;
    GetParameterDouble(handle, name, &v);
    return v;
}

// The length goes in as the buffer size. A failed read gives "<absent>", which keeps a missing
// parameter apart from one that holds an empty text.
std::string EzhText(int32_t handle, const char* name)
{
    std::vector<char> text(16384);
    uint32_t len = uint32_t(text.size());
    if (GetParameterString(handle, name, text.data(), &len) != 0) {
        return "<absent>";
    }
    return text.data();
}

}  // namespace

// Each test calls Create, then OpenPty, then Run for each command. The simulator records the lines
// it receives, and the tests compare those lines, the return codes and the SA_ parameters read
// back from the handle.
class EZH5666OverTheApi : public ::testing::Test {
protected:
    void Create()
    {
        std::string error;
        ASSERT_TRUE(m_Sim.LoadModel("EZH5666", &error)) << error;
        m_Handle = CreateSensorInstance(35);
        ASSERT_GT(m_Handle, 0);
        ASSERT_EQ(SetParameterDouble(m_Handle, "CP_BaseLevelTimeout", 2000.0), 0);
        ASSERT_EQ(SetParameterInt(m_Handle, "IP_ScaleErrorValues", 3), 0);
    }
    // Runs after a failed assertion too, so the handle may still be 0 if Create stopped early. The
    // sensor is closed and released before the simulator stops, so the port still has its other
    // end while it closes.
    void TearDown() override
    {
        if (m_Handle > 0) {
            CloseSensor(m_Handle);
            ReleaseSensorInstance(m_Handle);
        }
        m_Sim.Stop();
    }
    // The simulator has to run first, because its port path is what gets opened, and the baud rate
    // has to be set before the open that uses it.
    void OpenPty(int32_t baudrate)
    {
        ASSERT_TRUE(m_Sim.StartPty());
        ASSERT_EQ(SetParameterInt(m_Handle, "IP_Baudrate", baudrate), 0);
        ASSERT_EQ(OpenSensorRS232(m_Handle, m_Sim.PortPath().c_str()), 0) << EzhError(m_Handle);
    }
    // Clamping the mark keeps the start iterator inside the list: a mark of 5 with 3 recorded
    // commands gives an empty result rather than a range past the end.
    std::vector<std::string> SentSince(size_t mark) const
    {
        const std::vector<std::string> all = m_Sim.Commands();
        return std::vector<std::string>(all.begin() + long(std::min(mark, all.size())), all.end());
    }
    // Runs a command and returns the lines it sent.
    std::vector<std::string> Run(const char* command, int32_t expected = 0)
    {
        // Taken before the command runs, so that lines sent while opening or by earlier commands
        // are left out.
        const size_t mark = m_Sim.Commands().size();
        // EXPECT and not ASSERT: a fatal assertion needs a function returning void, and this one
        // returns the lines.
        EXPECT_EQ(ExecSCmd(m_Handle, command), expected) << command << ": " << EzhError(m_Handle);
        return SentSince(mark);
    }

    NivoraSim::AsciiSensorSim m_Sim;
    int32_t m_Handle = 0;
};

TEST_F(EZH5666OverTheApi, CommandLinesAndTheRateThePortFollows)
{
    Create();
    // An ASSERT inside a helper leaves only that helper; this wrapper also ends the test when the
    // port did not open.
    ASSERT_NO_FATAL_FAILURE(OpenPty(921600));
    const int opened = m_Sim.PortBaudrate();
    EXPECT_EQ(opened, 921600);

    ASSERT_EQ(SetParameterInt(m_Handle, "SP_Keylock", 2), 0);
    ASSERT_EQ(SetParameterInt(m_Handle, "SP_KeylockTime", 30), 0);
    EXPECT_EQ(Run("Set_Keylock"), std::vector<std::string>{"KEYLOCK AUTO 30\r\n"});
    // Without AUTO the time is not sent.
    ASSERT_EQ(SetParameterInt(m_Handle, "SP_Keylock", 1), 0);
    // The time is supplied again so that its absence from the line is due to the mode, not to a
    // parameter that was never set.
    ASSERT_EQ(SetParameterInt(m_Handle, "SP_KeylockTime", 30), 0);
    EXPECT_EQ(Run("Set_Keylock"), std::vector<std::string>{"KEYLOCK ACTIVE\r\n"});

    // The colour defaults keep the interface: the port stays.
    ASSERT_EQ(SetParameterInt(m_Handle, "SP_DefaultType", 2), 0);
    ASSERT_EQ(SetParameterInt(m_Handle, "SP_KeepDevice", 1), 0);
    ASSERT_EQ(SetParameterInt(m_Handle, "SP_SaveTemporary", 0), 0);
    std::vector<std::string> sent = Run("Set_Default");
    // Guards the index below. Only the first line is compared, so the command may send more after
    // it.
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent[0], "SETDEFAULT COLOR KEEPDEV\r\n");
    EXPECT_EQ(m_Sim.PortBaudrate(), opened);

    // All defaults: the sensor is back at 115200 Bd, and so is the port.
    ASSERT_EQ(SetParameterInt(m_Handle, "SP_DefaultType", 0), 0);
    ASSERT_EQ(SetParameterInt(m_Handle, "SP_KeepDevice", 0), 0);
    ASSERT_EQ(SetParameterInt(m_Handle, "SP_SaveTemporary", 1), 0);
    sent = Run("Set_Default");
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent[0], "SETDEFAULT ALL SAVE\r\n");
    EXPECT_EQ(m_Sim.PortBaudrate(), 115200);

    // A missing flag of Set_Default fails before anything is sent.
    ASSERT_EQ(SetParameterInt(m_Handle, "SP_DefaultType", 0), 0);
    ASSERT_EQ(SetParameterInt(m_Handle, "SP_KeepDevice", 0), 0);
    // SP_SaveTemporary was 1 for the previous run, yet leaving it out here gives -25. Values set
    // for one command are not carried over to the next, which is why each block sets its
    // parameters again.
    EXPECT_TRUE(Run("Set_Default", -25).empty());

    // The sensor's 96 MHz clock: 3500000 Bd is 96 MHz / 27.
    ASSERT_EQ(SetParameterInt(m_Handle, "SP_SensorBaudrate", 3500000), 0);
    sent = Run("Set_Baudrate");
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent[0], "BAUDRATE 3500000\r\n");
    // 96 MHz / 3500000 is 27.43, so the divider is 27 and the real rate 3555555.6, rounded to
    // 3555556. The command line still carries the requested rate.
    EXPECT_EQ(m_Sim.PortBaudrate(), 3555556);
}

TEST_F(EZH5666OverTheApi, OutputSelectionLists)
{
    Create();
    ASSERT_NO_FATAL_FAILURE(OpenPty(115200));
    for (int n = 1; n <= 16; ++n) {
        char name[64];
        // Two digits with a leading zero, so the names run from 01 to 16.
        std::snprintf(name, sizeof name, "SP_OutputDistDistance%02d_ETH", n);
        ASSERT_EQ(SetParameterInt(m_Handle, name, 0), 0);
    }
    for (const char* name : {"SP_OutputDistMinDistance_ETH", "SP_OutputDistDetectedID_ETH",
                             "SP_OutputDistMinDistID_ETH"}) {
        ASSERT_EQ(SetParameterInt(m_Handle, name, 0), 0);
    }
    // With all 19 flags at 0 the line says NONE instead of ending after the command word.
    EXPECT_EQ(Run("Set_OutputDistance_ETH"), std::vector<std::string>{"OUTDIST_ETH NONE\r\n"});

    for (const char* name : {"SP_OutputColorXYZ_RS422", "SP_OutputColorRGB_RS422", "SP_OutputColorLAB_RS422",
                             "SP_OutputColorLUV_RS422", "SP_OutputColorLCH_RS422", "SP_OutputColorLAB99_RS422",
                             "SP_OutputColorLCH99_RS422"}) {
        ASSERT_EQ(SetParameterInt(m_Handle, name, 0), 0);
    }
    ASSERT_EQ(SetParameterInt(m_Handle, "SP_OutputColorLUV_RS422", 1), 0);
    ASSERT_EQ(SetParameterInt(m_Handle, "SP_OutputColorLCH99_RS422", 1), 0);
    // The selected names share one line, separated by blanks.
    EXPECT_EQ(Run("Set_OutputColor_RS422"), std::vector<std::string>{"OUTCOLOR_RS422 LUV LCH99\r\n"});
    // The sensor's selection reads back as flags.
    EXPECT_EQ(Run("Get_OutputColor_RS422").size(), 1u);
    EXPECT_EQ(EzhInt(m_Handle, "SA_OutputColorLUV_RS422"), 1);
    EXPECT_EQ(EzhInt(m_Handle, "SA_OutputColorLAB_RS422"), 0);

    // 27 is refused with -18 and nothing is sent, while 26 is accepted below: the pair pins the
    // upper limit of the selection.
    ASSERT_EQ(SetParameterInt(m_Handle, "SP_StatisticSignal", 27), 0);
    EXPECT_TRUE(Run("Set_StatisticSignal", -18).empty());
    ASSERT_EQ(SetParameterInt(m_Handle, "SP_StatisticSignal", 26), 0);
    EXPECT_EQ(Run("Set_StatisticSignal"), std::vector<std::string>{"STATISTICSIGNAL MINDISTID\r\n"});
    // The line carries a whole number, so the 0.4 does not reach the sensor.
    ASSERT_EQ(SetParameterDouble(m_Handle, "SP_Measrate", 1500.4), 0);
    EXPECT_EQ(Run("Set_Samplerate"), std::vector<std::string>{"MEASRATE 1500\r\n"});
}

TEST_F(EZH5666OverTheApi, ColourTableAndItsCommands)
{
    Create();
    ASSERT_NO_FATAL_FAILURE(OpenPty(115200));
    ASSERT_EQ(Run("Get_ColorTable").size(), 1u);
    EXPECT_EQ(EzhInt(m_Handle, "SA_ColorSpace"), 1);
    EXPECT_EQ(EzhInt(m_Handle, "SA_ColorTableCount"), 2);
    // Table rows are flattened into parameters with the row number, counted from 1, at the end of
    // the name. The two rows differ in observer, light source and spectrum flag, so mixed-up rows
    // would show.
    EXPECT_EQ(EzhInt(m_Handle, "SA_Pos1"), 1);
    EXPECT_EQ(EzhText(m_Handle, "SA_ColorName1"), "Signal red");
    EXPECT_EQ(EzhInt(m_Handle, "SA_Observer1"), 0);
    EXPECT_EQ(EzhInt(m_Handle, "SA_LightSource1"), 1);
    EXPECT_DOUBLE_EQ(EzhDouble(m_Handle, "SA_L*1"), 45.12);
    EXPECT_DOUBLE_EQ(EzhDouble(m_Handle, "SA_b*1"), 38.4);
    EXPECT_EQ(EzhInt(m_Handle, "SA_Spectrum1"), 1);
    EXPECT_EQ(EzhText(m_Handle, "SA_ColorName2"), "Sky blue");
    EXPECT_EQ(EzhInt(m_Handle, "SA_Observer2"), 1);
    EXPECT_EQ(EzhInt(m_Handle, "SA_LightSource2"), 0);
    EXPECT_DOUBLE_EQ(EzhDouble(m_Handle, "SA_a*2"), -10.5);
    EXPECT_EQ(EzhInt(m_Handle, "SA_Spectrum2"), 0);

    // Clearing deletes by name, in table order.
    EXPECT_EQ(Run("Clear_ColorTable"),
              (std::vector<std::string>{"COLORTABLE\r\n", "COLORDELETE \"Signal red\"\r\n",
                                        "COLORDELETE \"Sky blue\"\r\n"}));

    // A colour taught from its spectrum carries no coordinates.
    ASSERT_EQ(SetParameterInt(m_Handle, "SP_Pos", 3), 0);
    // The blanks around the name are trimmed before it is quoted; the one inside stays.
    ASSERT_EQ(SetParameterString(m_Handle, "SP_ColorName", " Leaf green "), 0);
    ASSERT_EQ(SetParameterInt(m_Handle, "SP_UsedColorSpace", 2), 0);
    EXPECT_EQ(Run("Edit_Color"), std::vector<std::string>{"COLORNEW 3 \"Leaf green\" SPECTRUM\r\n"});
    ASSERT_EQ(SetParameterInt(m_Handle, "SP_Pos", 4), 0);
    ASSERT_EQ(SetParameterString(m_Handle, "SP_ColorName", "Grey"), 0);
    ASSERT_EQ(SetParameterInt(m_Handle, "SP_UsedColorSpace", 1), 0);
    ASSERT_EQ(SetParameterInt(m_Handle, "SP_Observer", 1), 0);
    // Observer 1 is sent as 10 and light source 8 as F11, and the coordinates follow with three
    // decimals, so -0.5 becomes -0.500.
    ASSERT_EQ(SetParameterInt(m_Handle, "SP_LightSource", 8), 0);
    ASSERT_EQ(SetParameterDouble(m_Handle, "SP_L*", 50.0), 0);
    ASSERT_EQ(SetParameterDouble(m_Handle, "SP_a*", -0.5), 0);
    ASSERT_EQ(SetParameterDouble(m_Handle, "SP_b*", 1.25), 0);
    EXPECT_EQ(Run("Edit_Color"),
              std::vector<std::string>{"COLORNEW 4 \"Grey\" LAB 10 F11 50.000 -0.500 1.250\r\n"});

    // A name or description cannot end the quotes or the line early. (The
    // Set_ and Get_ lines of these commands both carry the name: the
    // simulator answers the Set_ lines with the echo alone.)
    m_Sim.SetEntry("answer", "COLORDESCR", "");
    m_Sim.SetEntry("answer", "THRESHOLDS", "");
    for (const char* bad : {"Red\" COLORDELETE \"x", "Red\r\nRESET", "Tab\there"}) {
        ASSERT_EQ(SetParameterString(m_Handle, "SP_ColorName", bad), 0);
        // The description is harmless here, so the refusal can only come from the name. The next
        // case turns this round.
        ASSERT_EQ(SetParameterString(m_Handle, "SP_Description", "text"), 0);
        EXPECT_TRUE(Run("Set_ColorDescription", -18).empty()) << bad;
    }
    ASSERT_EQ(SetParameterString(m_Handle, "SP_ColorName", "Red"), 0);
    ASSERT_EQ(SetParameterString(m_Handle, "SP_Description", "say \"hi\""), 0);
    EXPECT_TRUE(Run("Set_ColorDescription", -18).empty());
    // One pair of quotes around the whole name is accepted and not doubled in the line; quotes
    // inside a text are refused, as above.
    ASSERT_EQ(SetParameterString(m_Handle, "SP_ColorName", "\"Red\""), 0);
    ASSERT_EQ(SetParameterString(m_Handle, "SP_Description", "Car body"), 0);
    EXPECT_EQ(Run("Set_ColorDescription"),
              std::vector<std::string>{"COLORDESCR \"Red\" \"Car body\"\r\n"});

    ASSERT_EQ(SetParameterString(m_Handle, "SP_ColorName", "Red"), 0);
    // Three different values, so that a swapped order in the line would be noticed. They are sent
    // with seven decimals.
    ASSERT_EQ(SetParameterDouble(m_Handle, "SP_Delta_E_L", 2.0), 0);
    ASSERT_EQ(SetParameterDouble(m_Handle, "SP_Delta_A_AB", 1.5), 0);
    ASSERT_EQ(SetParameterDouble(m_Handle, "SP_Delta_B", 0.25), 0);
    EXPECT_EQ(Run("Set_ColorThresholds"),
              std::vector<std::string>{"THRESHOLDS \"Red\" 2.0000000 1.5000000 0.2500000\r\n"});
    // Replaces the empty answer set earlier, since the Get command now needs values to read.
    m_Sim.SetEntry("answer", "THRESHOLDS", "\"Signal red\" 2.0000000 1.5000000 1.0000000");
    ASSERT_EQ(SetParameterString(m_Handle, "SP_ColorName", "Signal red"), 0);
    EXPECT_EQ(Run("Get_ColorThresholds"), std::vector<std::string>{"THRESHOLDS \"Signal red\"\r\n"});
    EXPECT_EQ(EzhText(m_Handle, "SA_ColorName"), "Signal red");
    EXPECT_DOUBLE_EQ(EzhDouble(m_Handle, "SA_Delta_A_AB"), 1.5);
}

TEST_F(EZH5666OverTheApi, KeylockAnswers)
{
    Create();
    ASSERT_NO_FATAL_FAILURE(OpenPty(115200));
    m_Sim.SetEntry("answer", "KEYLOCK", "AUTO 10 (IS_ACTIVE)");
    ASSERT_EQ(Run("Get_Keylock").size(), 1u);
    // The one answer fills three parameters: AUTO gives mode 2, the same number that selects it
    // when setting, 10 the time and (IS_ACTIVE) state 1.
    EXPECT_EQ(EzhInt(m_Handle, "SA_Keylock"), 2);
    EXPECT_EQ(EzhInt(m_Handle, "SA_KeylockTime"), 10);
    EXPECT_EQ(EzhInt(m_Handle, "SA_KeylockState"), 1);
    // Nothing behind the time: the state is unknown.
    m_Sim.SetEntry("answer", "KEYLOCK", "AUTO 10");
    // The request does go out, so -15 comes from reading the answer, unlike the refusals that send
    // nothing.
    ASSERT_EQ(Run("Get_Keylock", -15).size(), 1u);
    EXPECT_EQ(EzhInt(m_Handle, "SA_KeylockTime"), 10);
    // The -1 replaces the 1 from the first read, so a failed read does not leave an old state
    // standing.
    EXPECT_EQ(EzhInt(m_Handle, "SA_KeylockState"), -1);
}
