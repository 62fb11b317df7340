// libNivora.so from outside, against the simulated EZH5666: the command
// lines it accepts and refuses, the rate the port follows, the colour table
// and the commands that work on it. Only the public header is used.
#include "Nivora.h"

#include "AsciiPromptHttpVideo.h"
#include "AsciiSensorSim.h"
#include "Support/AsciiSimOverTheApi.h"
#include "Support/TestWait.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

// Drives the driver through its exported calls and compares both ends: the command lines that
// reach the simulated sensor, and the parameters, frames and texts that come back. A test creates
// the handle first, scripts the simulator through SetEntry, then opens a serial port or a TCP
// link; entries changed after opening stand for a sensor whose settings move under a running
// driver. Exec yields the lines sent, so an empty list beside an error code shows a refusal before
// the wire. Frames arrive asynchronously, hence the loops that read until a deadline for the state
// they expect.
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

// The handle m_Handle and the simulator m_Sim are shared by all steps of a test, so a scripted
// answer stays in force until it is set again.
class EZH5666OverTheApi : public AsciiSimOverTheApi<> {
protected:
    void Create() { ASSERT_NO_FATAL_FAILURE(CreateOnSim("EZH5666", 35)); }

    // Frames of perFrame values until frames of them are read (up to the
    // wait limit); a selection-change report is passed a few times.
    bool ReadFrames(int32_t perFrame, int32_t frames, std::vector<int32_t>& raw, std::vector<double>& scaled)
    {
        int32_t warnings = 0;
        // The && stops at other codes, so they do not use up the count. Four reports of -26 pass
        // and the fifth ends the read as a failure. The counter is captured by reference: both
        // uses in the call below draw on the same four, and each ReadFrames call starts again at
        // zero.
        const auto passes = [&](int32_t code) { return code == -26 && ++warnings <= 4; };
        return ReadApiFrames(m_Handle, perFrame, frames, raw, scaled, passes, passes);
    }
};

TEST_F(EZH5666OverTheApi, CommandLinesAndTheRateThePortFollows)
{
    Create();
    // Opened at a rate other than 115200, so that the port's later move to 115200 can be told from
    // a port that stayed where it was.
    ASSERT_NO_FATAL_FAILURE(OpenPty(921600));
    const int opened = m_Sim.PortBaudrate();
    EXPECT_EQ(opened, 921600);

    ASSERT_EQ(SetParameterInt(m_Handle, "SP_Keylock", 2), 0);
    ASSERT_EQ(SetParameterInt(m_Handle, "SP_KeylockTime", 30), 0);
    // Mode 2 becomes the word AUTO and takes the time along; mode 1 below becomes ACTIVE, and the
    // same 30 is left out.
    EXPECT_EQ(Exec("Set_Keylock"), std::vector<std::string>{"KEYLOCK AUTO 30\r\n"});
    // Without AUTO the time is not sent.
    ASSERT_EQ(SetParameterInt(m_Handle, "SP_Keylock", 1), 0);
    // Set again although the value is unchanged: parameters do not last from one command to the
    // next, as the Set_Default with a missing flag further down shows.
    ASSERT_EQ(SetParameterInt(m_Handle, "SP_KeylockTime", 30), 0);
    EXPECT_EQ(Exec("Set_Keylock"), std::vector<std::string>{"KEYLOCK ACTIVE\r\n"});

    // The simulated sensor restarts and answers late (400 ms in its model).
    // Behind a rate change the driver moves its port and clears what came
    // at the old rate some 65 ms after the line; a loaded machine can hold
    // its thread up longer than such a restart, and the clear then takes
    // the answer. A restart of 2 s leaves that margin; the prompt is waited
    // for generously.
    m_Sim.SetEntry("pause", "SETDEFAULT", "2000");

    // The colour defaults keep the interface: the port stays.
    ASSERT_EQ(SetParameterDouble(m_Handle, "CP_SensorAnswerTimeout", 5000.0), 0);
    ASSERT_EQ(SetParameterInt(m_Handle, "SP_DefaultType", 2), 0);
    ASSERT_EQ(SetParameterInt(m_Handle, "SP_KeepDevice", 1), 0);
    ASSERT_EQ(SetParameterInt(m_Handle, "SP_SaveTemporary", 0), 0);
    std::vector<std::string> sent = Exec("Set_Default");
    ASSERT_FALSE(sent.empty());
    // Type 2 gives COLOR, and the set KeepDevice flag adds KEEPDEV. A flag of 0 adds no word, so
    // SAVE is missing here. Just the first line is compared, since the driver may send more after
    // a restart.
    EXPECT_EQ(sent[0], "SETDEFAULT COLOR KEEPDEV\r\n");
    EXPECT_EQ(m_Sim.PortBaudrate(), opened);

    // All defaults: the sensor is back at 115200 Bd, and so is the port.
    ASSERT_EQ(SetParameterDouble(m_Handle, "CP_SensorAnswerTimeout", 5000.0), 0);
    ASSERT_EQ(SetParameterInt(m_Handle, "SP_DefaultType", 0), 0);
    ASSERT_EQ(SetParameterInt(m_Handle, "SP_KeepDevice", 0), 0);
    ASSERT_EQ(SetParameterInt(m_Handle, "SP_SaveTemporary", 1), 0);
    sent = Exec("Set_Default");
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent[0], "SETDEFAULT ALL SAVE\r\n");
    EXPECT_EQ(m_Sim.PortBaudrate(), 115200);

    // A missing flag of Set_Default fails before anything is sent.
    ASSERT_EQ(SetParameterInt(m_Handle, "SP_DefaultType", 0), 0);
    // SP_SaveTemporary is the one left out. It was 1 for the command before, and -25 shows that
    // this old value is not reused.
    ASSERT_EQ(SetParameterInt(m_Handle, "SP_KeepDevice", 0), 0);
    EXPECT_TRUE(Exec("Set_Default", -25).empty());

    // The sensor's 96 MHz clock: 3500000 Bd is 96 MHz / 27.
    ASSERT_EQ(SetParameterInt(m_Handle, "SP_SensorBaudrate", 3500000), 0);
    sent = Exec("Set_Baudrate");
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent[0], "BAUDRATE 3500000\r\n");
    // The line carries the rate asked for, but the port takes the rate the sensor's clock can
    // really make: 96000000 / 3500000 is 27.4, the divider is 27, and 96000000 / 27 rounds to
    // 3555556.
    EXPECT_EQ(m_Sim.PortBaudrate(), 3555556);
}

TEST_F(EZH5666OverTheApi, OutputSelectionLists)
{
    Create();
    ASSERT_NO_FATAL_FAILURE(OpenPty(115200));
    // The number in the name has two digits, SP_OutputDistDistance01_ETH to
    // SP_OutputDistDistance16_ETH; %02d keeps the zero in front.
    for (int n = 1; n <= 16; ++n) {
        char name[64];
        std::snprintf(name, sizeof name, "SP_OutputDistDistance%02d_ETH", n);
        ASSERT_EQ(SetParameterInt(m_Handle, name, 0), 0);
    }
    for (const char* name :
         {"SP_OutputDistMinDistance_ETH", "SP_OutputDistDetectedID_ETH", "SP_OutputDistMinDistID_ETH"}) {
        ASSERT_EQ(SetParameterInt(m_Handle, name, 0), 0);
    }
    // With all 19 flags at 0 the list is not left empty: the word NONE stands for it.
    EXPECT_EQ(Exec("Set_OutputDistance_ETH"), std::vector<std::string>{"OUTDIST_ETH NONE\r\n"});

    for (const char* name :
         {"SP_OutputColorXYZ_RS422", "SP_OutputColorRGB_RS422", "SP_OutputColorLAB_RS422", "SP_OutputColorLUV_RS422",
          "SP_OutputColorLCH_RS422", "SP_OutputColorLAB99_RS422", "SP_OutputColorLCH99_RS422"}) {
        ASSERT_EQ(SetParameterInt(m_Handle, name, 0), 0);
    }
    // Two flags of seven are raised, and just their words go into the line, parted by one blank.
    ASSERT_EQ(SetParameterInt(m_Handle, "SP_OutputColorLUV_RS422", 1), 0);
    ASSERT_EQ(SetParameterInt(m_Handle, "SP_OutputColorLCH99_RS422", 1), 0);
    EXPECT_EQ(Exec("Set_OutputColor_RS422"), std::vector<std::string>{"OUTCOLOR_RS422 LUV LCH99\r\n"});
    // The sensor's selection reads back as flags.
    EXPECT_EQ(Exec("Get_OutputColor_RS422").size(), 1u);
    EXPECT_EQ(ApiInt(m_Handle, "SA_OutputColorLUV_RS422"), 1);
    EXPECT_EQ(ApiInt(m_Handle, "SA_OutputColorLAB_RS422"), 0);

    // The two sides of the upper limit: 27 is refused with -18 and nothing is sent, 26 is still
    // accepted and goes out as its name, not as a number.
    ASSERT_EQ(SetParameterInt(m_Handle, "SP_StatisticSignal", 27), 0);
    EXPECT_TRUE(Exec("Set_StatisticSignal", -18).empty());
    ASSERT_EQ(SetParameterInt(m_Handle, "SP_StatisticSignal", 26), 0);
    EXPECT_EQ(Exec("Set_StatisticSignal"), std::vector<std::string>{"STATISTICSIGNAL MINDISTID\r\n"});
    ASSERT_EQ(SetParameterDouble(m_Handle, "SP_Measrate", 1500.4), 0);
    // The rate is a double in the interface but a whole number on the line: 1500.4 is sent as
    // 1500.
    EXPECT_EQ(Exec("Set_Samplerate"), std::vector<std::string>{"MEASRATE 1500\r\n"});
}

TEST_F(EZH5666OverTheApi, ColourTableAndItsCommands)
{
    Create();
    ASSERT_NO_FATAL_FAILURE(OpenPty(115200));
    // One line is sent, and its answer fills a numbered set of parameters per colour. The digit at
    // the end of a name counts the table rows from 1.
    ASSERT_EQ(Exec("Get_ColorTable").size(), 1u);
    EXPECT_EQ(ApiInt(m_Handle, "SA_ColorSpace"), 1);
    EXPECT_EQ(ApiInt(m_Handle, "SA_ColorTableCount"), 2);
    EXPECT_EQ(ApiInt(m_Handle, "SA_Pos1"), 1);
    EXPECT_EQ(EzhText(m_Handle, "SA_ColorName1"), "Signal red");
    // Codes, not the sensor's text: observer 0 is 2 deg and 1 is 10 deg; light source 0 is D65 and
    // 1 is D50.
    EXPECT_EQ(ApiInt(m_Handle, "SA_Observer1"), 0);
    EXPECT_EQ(ApiInt(m_Handle, "SA_LightSource1"), 1);
    EXPECT_DOUBLE_EQ(ApiDouble(m_Handle, "SA_L*1"), 45.12);
    EXPECT_DOUBLE_EQ(ApiDouble(m_Handle, "SA_b*1"), 38.4);
    EXPECT_EQ(ApiInt(m_Handle, "SA_Spectrum1"), 1);
    EXPECT_EQ(EzhText(m_Handle, "SA_ColorName2"), "Sky blue");
    EXPECT_EQ(ApiInt(m_Handle, "SA_Observer2"), 1);
    EXPECT_EQ(ApiInt(m_Handle, "SA_LightSource2"), 0);
    EXPECT_DOUBLE_EQ(ApiDouble(m_Handle, "SA_a*2"), -10.5);
    EXPECT_EQ(ApiInt(m_Handle, "SA_Spectrum2"), 0);

    // Clearing deletes by name, in table order.
    EXPECT_EQ(Exec("Clear_ColorTable"), (std::vector<std::string>{"COLORTABLE\r\n", "COLORDELETE \"Signal red\"\r\n",
                                                                  "COLORDELETE \"Sky blue\"\r\n"}));

    // A colour taught from its spectrum carries no coordinates.
    ASSERT_EQ(SetParameterInt(m_Handle, "SP_Pos", 3), 0);
    // The blanks around the name are dropped before it is quoted; the one inside stays.
    ASSERT_EQ(SetParameterString(m_Handle, "SP_ColorName", " Leaf green "), 0);
    // Colour space 2 ends the line with SPECTRUM. With 1, as for the next colour, the word LAB is
    // followed by observer, light source and three coordinates.
    ASSERT_EQ(SetParameterInt(m_Handle, "SP_UsedColorSpace", 2), 0);
    EXPECT_EQ(Exec("Edit_Color"), std::vector<std::string>{"COLORNEW 3 \"Leaf green\" SPECTRUM\r\n"});
    ASSERT_EQ(SetParameterInt(m_Handle, "SP_Pos", 4), 0);
    ASSERT_EQ(SetParameterString(m_Handle, "SP_ColorName", "Grey"), 0);
    ASSERT_EQ(SetParameterInt(m_Handle, "SP_UsedColorSpace", 1), 0);
    ASSERT_EQ(SetParameterInt(m_Handle, "SP_Observer", 1), 0);
    ASSERT_EQ(SetParameterInt(m_Handle, "SP_LightSource", 8), 0);
    ASSERT_EQ(SetParameterDouble(m_Handle, "SP_L*", 50.0), 0);
    ASSERT_EQ(SetParameterDouble(m_Handle, "SP_a*", -0.5), 0);
    ASSERT_EQ(SetParameterDouble(m_Handle, "SP_b*", 1.25), 0);
    // The codes turn back into the sensor's words, observer 1 into 10 and light source 8 into F11,
    // and the coordinates are written with three decimals: -0.5 becomes -0.500.
    EXPECT_EQ(Exec("Edit_Color"), std::vector<std::string>{"COLORNEW 4 \"Grey\" LAB 10 F11 50.000 -0.500 1.250\r\n"});

    // A name or description cannot end the quotes or the line early. (The
    // Set_ and Get_ lines of these commands both carry the name: the
    // simulator answers the Set_ lines with the echo alone.)
    m_Sim.SetEntry("answer", "COLORDESCR", "");
    m_Sim.SetEntry("answer", "THRESHOLDS", "");
    // Three ways to break out of the quoted text: a quote with a second command behind it, a line
    // end with a command behind it, and a control character. Each must be refused with -18 and an
    // empty list, as a line partly sent could already act on the sensor.
    for (const char* bad : {"Red\" COLORDELETE \"x", "Red\r\nRESET", "Tab\there"}) {
        ASSERT_EQ(SetParameterString(m_Handle, "SP_ColorName", bad), 0);
        ASSERT_EQ(SetParameterString(m_Handle, "SP_Description", "text"), 0);
        EXPECT_TRUE(Exec("Set_ColorDescription", -18).empty()) << bad;
    }
    ASSERT_EQ(SetParameterString(m_Handle, "SP_ColorName", "Red"), 0);
    // The description is held to the same rule as the name: quotes inside the text are refused.
    ASSERT_EQ(SetParameterString(m_Handle, "SP_Description", "say \"hi\""), 0);
    EXPECT_TRUE(Exec("Set_ColorDescription", -18).empty());
    // One pair of quotes around the whole name is accepted, and the line still carries a single
    // pair, not a doubled one.
    ASSERT_EQ(SetParameterString(m_Handle, "SP_ColorName", "\"Red\""), 0);
    ASSERT_EQ(SetParameterString(m_Handle, "SP_Description", "Car body"), 0);
    EXPECT_EQ(Exec("Set_ColorDescription"), std::vector<std::string>{"COLORDESCR \"Red\" \"Car body\"\r\n"});

    ASSERT_EQ(SetParameterString(m_Handle, "SP_ColorName", "Red"), 0);
    ASSERT_EQ(SetParameterDouble(m_Handle, "SP_Delta_E_L", 2.0), 0);
    ASSERT_EQ(SetParameterDouble(m_Handle, "SP_Delta_A_AB", 1.5), 0);
    ASSERT_EQ(SetParameterDouble(m_Handle, "SP_Delta_B", 0.25), 0);
    // Thresholds go out with seven decimals, unlike the three of the coordinates: 0.25 becomes
    // 0.2500000.
    EXPECT_EQ(Exec("Set_ColorThresholds"),
              std::vector<std::string>{"THRESHOLDS \"Red\" 2.0000000 1.5000000 0.2500000\r\n"});
    // Replaces the empty answer set above, which served the Set line; the Get line needs the name
    // and three values to read.
    m_Sim.SetEntry("answer", "THRESHOLDS", "\"Signal red\" 2.0000000 1.5000000 1.0000000");
    ASSERT_EQ(SetParameterString(m_Handle, "SP_ColorName", "Signal red"), 0);
    EXPECT_EQ(Exec("Get_ColorThresholds"), std::vector<std::string>{"THRESHOLDS \"Signal red\"\r\n"});
    // The name comes from the answer and is stored without its quotes.
    EXPECT_EQ(EzhText(m_Handle, "SA_ColorName"), "Signal red");
    EXPECT_DOUBLE_EQ(ApiDouble(m_Handle, "SA_Delta_A_AB"), 1.5);
}

TEST_F(EZH5666OverTheApi, KeylockAnswers)
{
    Create();
    ASSERT_NO_FATAL_FAILURE(OpenPty(115200));
    // An answer with all three parts: the mode word, the time and the state in brackets. They give
    // 2, 10 and 1.
    m_Sim.SetEntry("answer", "KEYLOCK", "AUTO 10 (IS_ACTIVE)");
    ASSERT_EQ(Exec("Get_Keylock").size(), 1u);
    EXPECT_EQ(ApiInt(m_Handle, "SA_Keylock"), 2);
    EXPECT_EQ(ApiInt(m_Handle, "SA_KeylockTime"), 10);
    EXPECT_EQ(ApiInt(m_Handle, "SA_KeylockState"), 1);
    // Nothing behind the time: the state is unknown.
    m_Sim.SetEntry("answer", "KEYLOCK", "AUTO 10");
    // The command fails with -15, yet its line was sent and what was read before the gap is kept:
    // the time is there, and the state is -1 rather than a stale 1 from the answer before.
    ASSERT_EQ(Exec("Get_Keylock", -15).size(), 1u);
    EXPECT_EQ(ApiInt(m_Handle, "SA_KeylockTime"), 10);
    EXPECT_EQ(ApiInt(m_Handle, "SA_KeylockState"), -1);
}

TEST_F(EZH5666OverTheApi, RS422FrameLayoutsAndValues)
{
    Create();
    // Scripted before the port is opened, so the first layout asked for already rests on these
    // selections.
    m_Sim.SetEntry("answer", "OUTSTATUS_RS422", "COUNTER ERROR");
    m_Sim.SetEntry("answer", "OUTCOLOR_RS422", "XYZ");
    ASSERT_NO_FATAL_FAILURE(OpenPty(115200));
    ASSERT_EQ(ExecSCmd(m_Handle, "Get_TransmittedDataInfo"), 0) << ApiError(m_Handle);
    // The kinds stand in frame order. The two status values do not stay together: 25 comes before
    // the three colour values 0, 1, 2 and 27 after them.
    EXPECT_EQ(ApiKinds(m_Handle), (std::vector<int32_t>{25, 0, 1, 2, 27}));

    // Each selection as the sensor reports it, and the layout it gives.
    struct Case {
        const char* status;
        const char* colour;
        const char* distance;
        const char* statistic;
        // Decides how many values one colour distance takes in the frame: three for BOX, two for
        // CYLINDER and one for CIE94 in the cases below.
        const char* deltaMode;
        // Names the signal the statistics are taken of. XYZ has three coordinates, so MIN and MAX
        // give six values, ordered by coordinate: 85 and 88 for the first, 86 and 89 for the
        // second, 87 and 90 for the third.
        const char* statisticSignal;
        // Expected kinds in frame order. The list must not be empty, because the loop reads its
        // first element.
        std::vector<int32_t> kinds;
    };
    // The order matters at the end: the checks behind the loop work on the layout of the last
    // case, with its seven values per frame.
    const Case cases[] = {
        {"NONE", "NONE", "NONE", "MIN MAX", "EUKLID", "XYZ", {85, 88, 86, 89, 87, 90}},
        // Single distances are Ethernet only: the minimal distance here.
        {"NONE", "NONE", "MINDIST", "NONE", "BOX", "NONE", {80, 81, 82}},
        {"NONE", "NONE", "MINDIST", "NONE", "CYLINDER", "NONE", {80, 81}},
        {"NONE", "NONE", "MINDIST DETECTID", "NONE", "CIE94", "NONE", {80, 83}},
        {"FRAMERATE", "LAB LCH", "NONE", "NONE", "EUKLID", "NONE", {21, 6, 7, 8, 12, 13, 14}},
    };
    for (const Case& c : cases) {
        m_Sim.SetEntry("answer", "OUTSTATUS_RS422", c.status);
        m_Sim.SetEntry("answer", "OUTCOLOR_RS422", c.colour);
        m_Sim.SetEntry("answer", "OUTDIST_RS422", c.distance);
        m_Sim.SetEntry("answer", "OUTSTATISTIC_RS422", c.statistic);
        m_Sim.SetEntry("answer", "DELTAMODE", c.deltaMode);
        m_Sim.SetEntry("answer", "STATISTICSIGNAL", c.statisticSignal);
        // The entries were changed behind the driver's back, so it reads the sensor's settings
        // again before it is asked for the layout that follows from them.
        ASSERT_EQ(SetIntExecSCmd(m_Handle, "Get_AllParameters", "SP_Additional", 0), 0) << ApiError(m_Handle);
        ASSERT_EQ(ExecSCmd(m_Handle, "Get_TransmittedDataInfo"), 0) << ApiError(m_Handle);
        EXPECT_EQ(ApiKinds(m_Handle), c.kinds) << c.colour << " " << c.distance << " " << c.deltaMode;
        // Kind 80 leads each case with MINDIST. It keeps the same name whether one, two or three
        // values describe the distance.
        if (c.kinds[0] == 80) {
            EXPECT_EQ(EzhText(m_Handle, "IA_Scaled_Name1"), "Minimal color distance (1) (scaled)");
        }
    }
    // Value names count from 1: in the last layout the frame rate is 1, L* is 2 and a* is 3.
    EXPECT_EQ(EzhText(m_Handle, "IA_Scaled_Name3"), "Color L*a*b* (a*) (scaled)");

    // The last layout's values: the period in 16 x 12.5 ns, a* signed, the
    // hue's error number.
    m_Sim.SetEntry("value", "FRAMERATE", "5000");
    // The same raw number is used twice on purpose. As an 18-bit signed value it is 262074 -
    // 262144 = -70, and -70 / 512 gives the a* of -0.13671875; as the hue it is not a number to
    // scale but an error.
    m_Sim.SetEntry("value", "LAB#2", "262074");
    m_Sim.SetEntry("value", "LCH#3", "262074");
    bool seen = false;
    std::vector<int32_t> raw;
    std::vector<double> scaled;
    // Frames made before the entries changed may still be queued, so the loop looks for the first
    // frame that carries the new values instead of judging the first one read.
    for (const WaitDeadline deadline; !seen && !deadline.Passed();) {
        ASSERT_TRUE(ReadFrames(7, 1, raw, scaled));
        // Steps in whole frames of seven. Writing i + 6 < size keeps an incomplete tail out and
        // also holds for an empty list, where size - 6 would wrap around.
        for (size_t i = 0; i + 6 < raw.size(); i += 7) {
            // The first and last values identify the frame. a* is not tested here; its entry was
            // set before that of the hue, so a frame with the new hue has the new a* as well.
            if (raw[i] == 5000 && raw[i + 6] == 262074) {
                // 5000 x 16 x 12.5 ns is 1000000 ns, a period of 1 ms, and reads as 1000.0.
                EXPECT_DOUBLE_EQ(scaled[i], 1000.0);
                EXPECT_DOUBLE_EQ(scaled[i + 2], -0.13671875);
                EXPECT_EQ(scaled[i + 6], -10000000002.0);
                seen = true;
                break;
            }
        }
    }
    // Needed because the loop also ends quietly at the deadline, with none of its value checks
    // run.
    EXPECT_TRUE(seen);
}

TEST_F(EZH5666OverTheApi, EthernetDistancesFromTheHeaderWords)
{
    Create();
    m_Sim.SetEntry("answer", "OUTCOLOR_ETH", "NONE");
    m_Sim.SetEntry("answer", "OUTDIST_ETH", "DIST02");
    m_Sim.SetEntry("answer", "DISTANCEMODE", "SELECTION");
    // BOX gives three values for the one selected distance, so a frame holds three values: kinds
    // 35, 36 and 37.
    m_Sim.SetEntry("answer", "DELTAMODE", "BOX");
    ASSERT_NO_FATAL_FAILURE(OpenTcp());
    std::vector<int32_t> raw;
    std::vector<double> scaled;
    ASSERT_TRUE(ReadFrames(3, 3, raw, scaled));
    ASSERT_EQ(ExecSCmd(m_Handle, "Get_TransmittedDataInfo"), 0) << ApiError(m_Handle);
    EXPECT_EQ(ApiKinds(m_Handle), (std::vector<int32_t>{35, 36, 37}));
    EXPECT_EQ(EzhText(m_Handle, "IA_Scaled_Name2"), "Distance2 (da*) (scaled)");

    // The sensor changes to two values per distance: the header words
    // carry it before any answer is read.
    m_Sim.SetEntry("answer", "DELTAMODE", "CYLINDER");
    bool two = false;
    for (const WaitDeadline deadline; !two && !deadline.Passed();) {
        // The result is left unchecked: around the change, frames of three values may still arrive
        // and a read may fail. Reading is what brings the new header words to the driver, and the
        // kinds asked for next decide when the change is through.
        ReadFrames(2, 1, raw, scaled);
        ASSERT_EQ(ExecSCmd(m_Handle, "Get_TransmittedDataInfo"), 0) << ApiError(m_Handle);
        two = ApiKinds(m_Handle) == std::vector<int32_t>{35, 36};
    }
    EXPECT_TRUE(two) << ::testing::PrintToString(ApiKinds(m_Handle));
    // The kind is still 36 as before, but the value now joins two axes, so its name must follow
    // the distance mode.
    EXPECT_EQ(EzhText(m_Handle, "IA_Scaled_Name2"), "Distance2 (da*b*) (scaled)");

    // Framerate in 12.5 ns on the data port.
    m_Sim.SetEntry("answer", "OUTDIST_ETH", "NONE");
    m_Sim.SetEntry("answer", "OUTSTATUS_ETH", "FRAMERATE");
    m_Sim.SetEntry("value", "FRAMERATE", "80000");
    bool rate = false;
    for (const WaitDeadline deadline; !rate && !deadline.Passed();) {
        ReadFrames(1, 1, raw, scaled);
        ASSERT_EQ(ExecSCmd(m_Handle, "Get_TransmittedDataInfo"), 0) << ApiError(m_Handle);
        // Both the layout and the value must be new. As reads may fail here, raw can be empty, and
        // the check for that has to come before back().
        rate = ApiKinds(m_Handle) == std::vector<int32_t>{21} && !raw.empty() && raw.back() == 80000;
    }
    // Fatal on purpose: success means a value was read, which the access to the last scaled value
    // below relies on.
    ASSERT_TRUE(rate) << ::testing::PrintToString(ApiKinds(m_Handle));
    // 80000 x 12.5 ns is 1 ms. The serial port sends the same period as 5000, in steps 16 times as
    // long.
    EXPECT_DOUBLE_EQ(scaled.back(), 1000.0);
}

TEST_F(EZH5666OverTheApi, StateErrorAndVideoSignalTexts)
{
    Create();
    ASSERT_NO_FATAL_FAILURE(OpenTcp());
    ASSERT_EQ(ExecSCmd(m_Handle, "Get_SensorStateDescription"), 0) << ApiError(m_Handle);
    const std::string state = EzhText(m_Handle, "SA_SensorStateDescription");
    // rfind with position 0 tests the beginning of the text alone. Each line holds a bit mask, a
    // name and the texts of its values parted by bars.
    EXPECT_EQ(state.rfind("0x00000001: Error with the Lch99 calculation:|active\r\n", 0), 0u) << state;
    // The mask covers two bits, which gives four values and so four texts.
    const std::string last = "\r\n0xC0000000: LED Measuring done (measurement in progress):off|green|red|yellow";
    // Checked first, because the subtraction below is unsigned: with a shorter text it would wrap
    // and substr would throw.
    ASSERT_GE(state.size(), last.size());
    EXPECT_EQ(state.substr(state.size() - last.size()), last);
    // The last line has no line end, so 26 line ends mean 27 entries.
    EXPECT_EQ(std::count(state.begin(), state.end(), '\n'), 26);

    ASSERT_EQ(ExecSCmd(m_Handle, "Get_SensorErrorValueText"), 0) << ApiError(m_Handle);
    const std::string errors = EzhText(m_Handle, "SA_SensorErrorValueText");
    // Unlike the state text, this list closes with a line end. -3 is its last entry, and the check
    // on "-4: " makes sure that nothing further is listed.
    const std::string tail = "-3: Too much data for selected baudrate\r\n";
    ASSERT_GE(errors.size(), tail.size());
    EXPECT_EQ(errors.substr(errors.size() - tail.size()), tail) << errors;
    EXPECT_EQ(errors.find("-4: "), std::string::npos) << errors;

    ASSERT_EQ(ExecSCmd(m_Handle, "Get_PossibleVideoSignals"), 0) << ApiError(m_Handle);
    EXPECT_EQ(ApiInt(m_Handle, "SA_PossibleVideoSignalsCnt"), 4);
    EXPECT_EQ(EzhText(m_Handle, "SA_PossibleVideoSignalName#1"), "Raw");
    EXPECT_EQ(EzhText(m_Handle, "SA_PossibleVideoSignalName#2"), "Dark");
    EXPECT_EQ(EzhText(m_Handle, "SA_PossibleVideoSignalName#3"), "Linearized");
    EXPECT_EQ(EzhText(m_Handle, "SA_PossibleVideoSignalName#4"), "LightSpectrum");
    // A complete command in the form SetParameters takes, for a caller that wants to switch the
    // sensor to video.
    EXPECT_EQ(EzhText(m_Handle, "SA_ActivateVideoModeCmd"), "S_Command=Set_MeasureMode SP_MeasureMode=2");
}

TEST_F(EZH5666OverTheApi, SpectraInVideoMode)
{
    Create();
    m_Sim.SetEntry("answer", "MEASMODE", "VIDEOSPECTRUM");
    // Two of the four possible signals are selected, so two spectra travel in each frame.
    m_Sim.SetEntry("answer", "OUTVIDEO", "RAW LIGHT");
    m_Sim.SetEntry("video", "every", "4");
    ASSERT_NO_FATAL_FAILURE(OpenTcp());
    ASSERT_EQ(ExecSCmd(m_Handle, "Get_TransmittedDataInfo"), 0) << ApiError(m_Handle);
    EXPECT_EQ(ApiInt(m_Handle, "IA_VideoSignalsPerFrame"), 2);
    for (int cycle = 0; cycle < 3; ++cycle) {
        SCOPED_TRACE(cycle);
        int32_t code = -1;
        // A code other than 0 is taken as no spectrum yet and asked again after 5 ms; the last
        // code and its text are reported if the deadline passes.
        for (const WaitDeadline deadline; code != 0 && !deadline.Passed();) {
            code = ExecSCmd(m_Handle, "Get_Video");
            if (code != 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        }
        ASSERT_EQ(code, 0) << ApiError(m_Handle);
        std::vector<char> raw(4096);
        std::vector<char> light(4096);
        uint32_t rawLen = uint32_t(raw.size());
        uint32_t lightLen = uint32_t(light.size());
        ASSERT_EQ(GetParameterBinary(m_Handle, "SA_VideoRaw", raw.data(), &rawLen), 0);
        ASSERT_EQ(GetParameterBinary(m_Handle, "SA_VideoLight", light.data(), &lightLen), 0);
        // 256 pixels of two bytes each. The length goes in as the buffer size and comes back as
        // the bytes stored.
        ASSERT_EQ(rawLen, 512u);
        ASSERT_EQ(lightLen, 512u);
        // The record by its first two pixels, then every pixel of both.
        auto pixel = [](const std::vector<char>& v, int j) {
            return uint16_t(uint8_t(v[size_t(2 * j)]) | uint8_t(v[size_t(2 * j + 1)]) << 8);
        };
        uint64_t record = 0;
        bool found = false;
        // The simulator computes pixels from the record number, so the number can be found by
        // trying. Its own count is unknown here, since records may pass before one is fetched.
        for (uint64_t n = 0; n < 200000 && !found; ++n) {
            found = NivoraSim::InterleavedVideoPixel(n, 0, 0) == pixel(raw, 0) &&
                    NivoraSim::InterleavedVideoPixel(n, 0, 1) == pixel(raw, 1);
            // Also runs in the pass that matches, so record holds the matching number when the
            // loop ends.
            record = n;
        }
        ASSERT_TRUE(found);
        for (int j = 0; j < 256; ++j) {
            ASSERT_EQ(pixel(raw, j), NivoraSim::InterleavedVideoPixel(record, 0, j)) << j;
            // Signal 3 is the light spectrum, counted from 0 among the four possible signals and
            // not among the two selected. Using the same record for both shows that the two
            // spectra belong to one frame.
            ASSERT_EQ(pixel(light, j), NivoraSim::InterleavedVideoPixel(record, 3, j)) << j;
        }
    }
}

TEST_F(EZH5666OverTheApi, SetupRecordCarriesTheColourTable)
{
    Create();
    ASSERT_NO_FATAL_FAILURE(OpenPty(115200));
    ASSERT_EQ(SetParameterInt(m_Handle, "SP_IncludeAdditionalParameters", 1), 0);
    const int32_t r = ExecSCmd(m_Handle, "Get_Setup");
    // -26 passes as well: it is a report about the selection, and the record is still checked in
    // full below.
    ASSERT_TRUE(r == 0 || r == -26) << ApiError(m_Handle);
    const std::string record = EzhText(m_Handle, "SA_SetupRecord");
    const size_t table = record.find("\r\n# Color Table\r\n");
    ASSERT_NE(table, std::string::npos) << record;
    // The searches start at the table's heading, so equal text earlier in the record cannot match.
    const size_t clear = record.find("S_Command=\"Clear_ColorTable\"", table);
    const size_t mapping = record.find("S_Command=\"Reset_ColorMapping\"", table);
    const size_t red = record.find("S_Command=\"Edit_Color\" SP_Pos=1 SP_ColorName=\"Signal red\"", table);
    const size_t blue = record.find("SP_Pos=2 SP_ColorName=\"Sky blue\"", table);
    ASSERT_NE(clear, std::string::npos) << record;
    ASSERT_NE(mapping, std::string::npos) << record;
    ASSERT_NE(red, std::string::npos) << record;
    ASSERT_NE(blue, std::string::npos) << record;
    // The order makes the record loadable: clearing after the Edit_Color lines would delete the
    // colours just entered.
    EXPECT_LT(clear, mapping);
    EXPECT_LT(mapping, red);
    EXPECT_LT(red, blue);
    EXPECT_NE(record.find("SP_L*=45.12", red), std::string::npos) << record;
    EXPECT_NE(record.find("S_Command=\"Set_ColorDescription\"", red), std::string::npos) << record;
    // The thresholds of each colour, two blanks in front, the name once.
    EXPECT_NE(record.find("\r\n  S_Command=\"Set_ColorThresholds\" SP_ColorName=\"Sky blue\" SP_Delta_E_L=2.0"),
              std::string::npos)
        << record;
    EXPECT_EQ(record.find("!!ERROR!!"), std::string::npos) << record;
    EXPECT_NE(record.find("S_Command=\"Set_WhiteLED\" SP_WhiteLED=50"), std::string::npos) << record;
    EXPECT_NE(record.find("S_Command=\"Set_StatisticSignal\""), std::string::npos) << record;
}

// A colour's tolerances set are what the next record holds for that colour
// alone, and loading the record saved before restores them.
TEST_F(EZH5666OverTheApi, SetupRecordHoldsEachColoursThresholdsAndLoadsBack)
{
    Create();
    ASSERT_NO_FATAL_FAILURE(OpenPty(115200));
    // Returns the record without its first line. Without any line end, npos + 1 is 0 and the whole
    // text is returned. The checks are EXPECT because ASSERT cannot be used in a function that
    // returns a value.
    const auto record = [this] {
        EXPECT_EQ(ExecSCmd(m_Handle, "Get_Setup"), 0) << ApiError(m_Handle);
        const std::string r = EzhText(m_Handle, "SA_SetupRecord");
        EXPECT_EQ(r.find("!!ERROR!!"), std::string::npos) << r;
        return r.substr(r.find('\n') + 1);
    };
    const std::string red =
        "  S_Command=\"Set_ColorThresholds\" SP_ColorName=\"Signal red\" SP_Delta_E_L=2.0 SP_Delta_A_AB=1.5 "
        "SP_Delta_B=1.0\r\n";
    // Kept without the leading blanks and the line end, since the same text serves as the command
    // to send and as the line to find in the record.
    const std::string blue = "S_Command=\"Set_ColorThresholds\" SP_ColorName=\"Sky blue\" SP_Delta_E_L=3.5 "
                             "SP_Delta_A_AB=0.5 SP_Delta_B=0.25";
    const std::string saved = record();
    ASSERT_NE(saved.find(red), std::string::npos) << saved;

    // Empties the handle, so that nothing left from Get_Setup goes along with the next command.
    ClearAllParameters(m_Handle);
    ASSERT_EQ(SetParameters(m_Handle, blue.c_str()), 0);
    // The sensor answers the setting with its echo alone.
    ASSERT_EQ(SensorCommand(m_Handle), 0) << ApiError(m_Handle);
    ClearAllParameters(m_Handle);
    const std::string changed = record();
    EXPECT_NE(changed.find("  " + blue + "\r\n"), std::string::npos) << changed;
    // The other colour's line must be unchanged: the thresholds are kept per name.
    EXPECT_NE(changed.find(red), std::string::npos) << changed;

    ClearAllParameters(m_Handle);
    // Gives the record a heading line again in place of the one that record() cut off.
    const std::string file = "# Version=1 Sensor=\"EZH5666\"\r\n" + saved;
    ASSERT_EQ(SetParameterString(m_Handle, "SP_SetupRecord", file.c_str()), 0);
    ASSERT_EQ(ExecSCmd(m_Handle, "Set_Setup"), 0) << ApiError(m_Handle);
    ClearAllParameters(m_Handle);
    // Compares the complete text, so a setting altered by loading would show up, not just the two
    // threshold lines.
    EXPECT_EQ(record(), saved);
}
