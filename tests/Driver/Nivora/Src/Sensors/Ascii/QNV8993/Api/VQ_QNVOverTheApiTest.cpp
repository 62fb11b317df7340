// libNivora.so from outside, against the simulated multi-peak confocal
// controllers QNV8993, QNV8934, QNV8904 and QNV8954: the command lines they
// receive, the answers the caller reads, the frame layouts and values over
// RS-422 (pty) and TCP/IP (loopback, packets on the data port), the
// properties. Only the public header is used.
#include "Nivora.h"

#include "AsciiPromptHttpVideo.h"
#include "AsciiSensorSim.h"
#include "Support/ApiReads.h"
#include "Support/ApiSetupRecord.h"
#include "Support/AsciiControllerOnSim.h"
#include "Support/TestWait.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using NivoraSim::AsciiSensorSim;

// Drives the library through its public calls and compares both ends of the connection: the lines
// the simulated controller receives and the parameters, layouts and values the caller gets back. A
// Model pairs the library's type code with the simulator's name, and MultiPeak joins one instance
// to its simulator. Tests script the simulator with SetEntry, before opening where the driver must
// start from that state and otherwise before the command or frame concerned. Run then executes a
// parameter text and can hand back the lines sent for it. Frame tests first select outputs, then
// start the stream and look for a frame holding the scripted raw value.
struct Model {
    int32_t type;
    const char* name;
};
const Model kQNV8993{39, "QNV8993"};
const Model kQNV8934{30, "QNV8934"};
const Model kQNV8904{44, "QNV8904"};
const Model kQNV8954{26, "QNV8954"};

std::string Text(int32_t handle, const char* name)
{
    std::vector<char> text(1 << 20);
    // Goes in as the room in the buffer and comes back as the length of the value. Building the
    // string from that length keeps zero bytes, which the pixel data of the video test needs.
    uint32_t length = uint32_t(text.size());
    if (GetParameterBinary(handle, name, text.data(), &length) != 0) {
        return "<missing>";
    }
    return std::string(text.data(), length);
}

// One instance of a model with its simulator and a log file.
class MultiPeak : public AsciiControllerOnSim {
public:
    // Tests that read Log() pass withLog as true.
    explicit MultiPeak(const Model& model, bool withLog = false)
        : AsciiControllerOnSim(model.name, model.type, withLog, true)
    {
    }

    // RS-422 data on a pty.
    int32_t OpenSerial(int32_t baudrate = 115200) { return AsciiControllerOnSim::OpenSerial(baudrate); }
    // Ethernet data: the controller sends its packets on the data port.
    int32_t OpenNetwork()
    {
        // Set before the base class opens the connection, so that the parameter is already there
        // when the opening reads it.
        SetParameterInt(Handle(), "IP_RemoteDataProtocol", 0);
        // The qualified name is needed: this method hides the base method of the same name and
        // would otherwise call itself.
        return AsciiControllerOnSim::OpenNetwork();
    }
};

// Six distances with the given ones on (1-based), the rest 0.
std::string Distances(const char* ifc, std::initializer_list<int> on)
{
    // Names all six flags, since a list with flags left out is refused with -25 on the QNV8904.
    // For "RS422" and {1, 3}, flags 1 and 3 get "=1" and the other four "=0".
    std::string text = std::string("S_Command=Set_OutputDistance_") + ifc;
    for (int p = 1; p <= 6; ++p) {
        bool set = false;
        for (int o : on) {
            set = set || o == p;
        }
        text += " SP_OutputDistance" + std::to_string(p) + "_" + ifc + "=" + (set ? "1" : "0");
    }
    return text;
}

TEST(VQ_QNVOverTheApi, CommandsSendTheirLines)
{
    struct Case {
        std::string parameters;
        const char* line;
    };
    // The lines show how values are turned into text. Signal 2 is DIST3, as the list starts at 0.
    // Material index 0 drops the number, and the standard analog scale drops both limits. Encoder
    // values are rounded to whole numbers, 10.4 to 10 and 99.6 to 100. The threshold loses its
    // trailing zeros but keeps the point, while limits have six decimals.
    const Case cases[] = {
        {Distances("RS422", {1, 3}), "OUTDIST_RS422 DIST1 DIST3"},
        {Distances("RS422", {}), "OUTDIST_RS422 NONE"},
        {"S_Command=Set_DarkCorrThreshold SP_DarkCorrThreshold=2.0", "DARKCORRTHRES 2."},
        {"S_Command=Set_DarkCorrThreshold SP_DarkCorrThreshold=0.1234567", "DARKCORRTHRES 0.1234567"},
        {"S_Command=Set_StatisticSignal SP_StatisticSignal=2", "STATISTICSIGNAL DIST3"},
        {"S_Command=Set_ErrorLimit SP_DataSource=2 SP_LowerLimit=0.5 SP_UpperLimit=1.5",
         "ERRORLIMIT THICK12 0.500000 1.500000"},
        {"S_Command=Set_SyncMode SP_SyncMode=3", "SYNC SLAVE_EXT"},
        {"S_Command=Get_MaterialInfo SP_MaterialIndex=3", "MATERIALINFO 3"},
        {"S_Command=Get_MaterialInfo SP_MaterialIndex=0", "MATERIALINFO"},
        {"S_Command=Set_AnalogScale SP_AnalogScaleMode=0 SP_MinValue=1.0 SP_MaxValue=2.0", "ANALOGSCALE STANDARD"},
        {"S_Command=Set_AnalogScale SP_AnalogScaleMode=1 SP_MinValue=1.0 SP_MaxValue=2.0",
         "ANALOGSCALE TWOPOINT 1.000000 2.000000"},
        {"S_Command=Set_OutputAdditional_RS422 SP_OutputAdditionalFrequency_RS422=1 CP_MultiParamObligatory=0",
         "OUTADD_RS422 MEASRATE"},
        {"S_Command=Set_TriggerOnEncoder SP_EncoderNumber=2 SP_EncoderIncrements=10.4 SP_EncoderMinValue=0.0 "
         "SP_EncoderMaxValue=99.6",
         "TRIGGERENC 2 10 0 100"},
        {"S_Command=Set_RefractiveCorrection SP_RefractiveCorrection=1 SP_NumberOfPeaks=4", "REFRACCORR ON 4"},
        {"S_Command=Set_Resampling SP_Resampling=4 SP_ResampleAnalog=0 SP_ResampleRS422=1 SP_ResampleEthernet=1",
         "OUTREDUCE 4 RS422 ETHERNET"},
    };
    // One open instance serves the whole table, so the commands run one after the other on the
    // same controller, and an earlier setting is still in force for the next case.
    MultiPeak s(kQNV8904);
    ASSERT_EQ(s.OpenSerial(), 0) << ApiError(s.Handle());
    for (const Case& c : cases) {
        std::vector<std::string> sent;
        EXPECT_EQ(s.Run(c.parameters, &sent), 0) << c.parameters << ": " << ApiError(s.Handle());
        // Has to stop the test, because front() on an empty list is undefined.
        ASSERT_FALSE(sent.empty()) << c.parameters;
        // Only the first line is compared; lines the driver may send after it do not matter here.
        EXPECT_EQ(sent.front(), std::string(c.line) + "\r\n") << c.parameters;
    }
}

TEST(VQ_QNVOverTheApi, RefusedCommandsSendNothing)
{
    struct Case {
        const Model* model;
        const char* parameters;
        int32_t code;
    };
    // The codes tell the reasons apart: -14 for a command the model does not have, -18 for a value
    // outside its list, and -25 when only one of the six distance flags is given without
    // CP_MultiParamObligatory=0.
    const Case cases[] = {
        // The QNV8993 has no statistic signal.
        {&kQNV8993, "S_Command=Set_StatisticSignal SP_StatisticSignal=2", -14},
        {&kQNV8904, "S_Command=Set_StatisticSignal SP_StatisticSignal=21", -18},
        {&kQNV8904, "S_Command=Set_OutputDistance_ETH SP_OutputDistance1_ETH=1", -25},
        {&kQNV8904, "S_Command=LightCorr", -14},
    };
    for (const Case& c : cases) {
        // A new instance for each case, as the model differs and nothing may be left over from the
        // case before.
        MultiPeak s(*c.model);
        ASSERT_EQ(s.OpenSerial(), 0) << ApiError(s.Handle());
        std::vector<std::string> sent;
        EXPECT_EQ(s.Run(c.parameters, &sent), c.code) << c.parameters << ": " << ApiError(s.Handle());
        // The refusal has to come before anything is sent; a line in this list would mean that the
        // controller had already been asked.
        EXPECT_TRUE(sent.empty()) << c.parameters << ": " << (sent.empty() ? "" : sent.front());
    }
}

TEST(VQ_QNVOverTheApi, ReducedListsOfTheQNV8993)
{
    MultiPeak s(kQNV8993);
    ASSERT_EQ(s.OpenSerial(), 0) << ApiError(s.Handle());
    std::vector<std::string> sent;
    // Two flags are the full list for this model, whereas the QNV8904 refuses a list that names
    // only the first of its distances.
    EXPECT_EQ(s.Run("S_Command=Set_OutputDistance_RS422 SP_OutputDistance1_RS422=0 SP_OutputDistance2_RS422=1", &sent),
              0)
        << ApiError(s.Handle());
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent.front(), "OUTDIST_RS422 DIST2\r\n");
    // Puts a keyword of the larger models into the answer. The reduced list does not know DIST3,
    // so the reading fails with -15 and names the value.
    s.Sim().SetEntry("answer", "OUTDIST_ETH", "DIST3");
    EXPECT_EQ(s.Run("S_Command=Get_OutputDistance_ETH"), -15);
    EXPECT_NE(ApiError(s.Handle()).find("Value 'DIST3' for actual command is unknown at Nivora"), std::string::npos)
        << ApiError(s.Handle());
}

TEST(VQ_QNVOverTheApi, SetDefaultOfEverythingReturnsThePortTo115200)
{
    MultiPeak s(kQNV8904);
    // Opened at a rate other than 115200, as the return to that rate could not be seen otherwise.
    ASSERT_EQ(s.OpenSerial(921600), 0) << ApiError(s.Handle());
    EXPECT_EQ(s.Sim().PortBaudrate(), 921600);
    // The simulated controller answers late (200 ms in its model). Behind
    // the rate change the driver moves its port and clears what came at the
    // old rate some 65 ms after the line; a loaded machine can hold its
    // thread up longer than that, and the clear then takes the answer. An
    // answer 2 s late leaves that margin.
    s.Sim().SetEntry("hold", "SETDEFAULT", "2000");
    std::vector<std::string> sent;
    EXPECT_EQ(s.Run("S_Command=Set_Default SP_DefaultType=0", &sent), 0) << ApiError(s.Handle());
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent.front(), "SETDEFAULT ALL\r\n");
    // 115200 Bd as the controller's 80 MHz clock makes it (80 MHz / 694).
    EXPECT_NEAR(s.Sim().PortBaudrate(), 115200, 115);
    // Another default type leaves the port alone.
    ASSERT_EQ(s.Run("S_Command=Set_Baudrate SP_SensorBaudrate=921600"), 0) << ApiError(s.Handle());
    // The rate was raised again just before, so an unwanted reset would show. It is read from the
    // simulator, not assumed, because a rate made from the controller's clock can differ a little
    // from the nominal one.
    const int before = s.Sim().PortBaudrate();
    EXPECT_EQ(s.Run("S_Command=Set_Default SP_DefaultType=2"), 0) << ApiError(s.Handle());
    EXPECT_EQ(s.Sim().PortBaudrate(), before);
}

TEST(VQ_QNVOverTheApi, AnswersBecomeParameters)
{
    MultiPeak s(kQNV8904);
    ASSERT_EQ(s.OpenSerial(), 0) << ApiError(s.Handle());

    // The keyword is understood and stored as mode 1, and only the rest behind it is reported. A
    // result of -15 therefore does not mean that no parameter was set.
    s.Sim().SetEntry("answer", "SYNC", "MASTER 5");
    EXPECT_EQ(s.Run("S_Command=Get_SyncMode"), -15);
    EXPECT_EQ(ApiInt(s.Handle(), "SA_SyncMode"), 1);
    EXPECT_NE(ApiError(s.Handle()).find("Part of sensor answer cannot be interpreted: '5'"), std::string::npos)
        << ApiError(s.Handle());

    // The unknown keyword does not undo the known one: thickness 12 reads 1, and thickness 13,
    // which the answer does not name, is still set to 0.
    s.Sim().SetEntry("answer", "OUTTHICK_ETH", "THICK12 THICK99");
    EXPECT_EQ(s.Run("S_Command=Get_OutputThickness_ETH"), -15);
    EXPECT_EQ(ApiInt(s.Handle(), "SA_OutputThickness12_ETH"), 1);
    EXPECT_EQ(ApiInt(s.Handle(), "SA_OutputThickness13_ETH"), 0);
    EXPECT_NE(ApiError(s.Handle()).find("Value 'THICK99' for actual command is unknown at Nivora"), std::string::npos)
        << ApiError(s.Handle());

    // One keyword fills two parameters, the measuring rate and the frequency name, and flags not
    // in the answer, such as the counter, read 0.
    s.Sim().SetEntry("answer", "OUTADD_RS422", "FREQ");
    EXPECT_EQ(s.Run("S_Command=Get_OutputAdditional_RS422"), 0) << ApiError(s.Handle());
    EXPECT_EQ(ApiInt(s.Handle(), "SA_OutputAdditionalMeasrate_RS422"), 1);
    EXPECT_EQ(ApiInt(s.Handle(), "SA_OutputAdditionalFrequency_RS422"), 1);
    EXPECT_EQ(ApiInt(s.Handle(), "SA_OutputAdditionalCounter_RS422"), 0);

    // ON needs a number of peaks behind it. Without one the switch itself is still stored, and the
    // error names the parameter that could not be filled.
    s.Sim().SetEntry("answer", "REFRACCORR", "ON");
    EXPECT_EQ(s.Run("S_Command=Get_RefractiveCorrection"), -15);
    EXPECT_EQ(ApiInt(s.Handle(), "SA_RefractiveCorrection"), 1);
    EXPECT_NE(ApiError(s.Handle()).find("Missing parameter SA_NumberOfPeaks in sensor answer"), std::string::npos)
        << ApiError(s.Handle());

    // No answer is scripted for the three commands from here on, so the expected values are those
    // of the simulator itself.
    EXPECT_EQ(s.Run("S_Command=Get_SensorTable"), 0) << ApiError(s.Handle());
    EXPECT_EQ(ApiInt(s.Handle(), "SA_SensorTableCount"), 2);
    EXPECT_EQ(ApiInt(s.Handle(), "SA_Pos1"), 1);
    EXPECT_EQ(Text(s.Handle(), "SA_Name1"), "HEAD");
    EXPECT_DOUBLE_EQ(ApiDouble(s.Handle(), "SA_Range1"), 3.0);
    // The unit keeps the blank that separates it from the number.
    EXPECT_EQ(Text(s.Handle(), "SA_Unit1"), " mm");
    EXPECT_EQ(Text(s.Handle(), "SA_Serial1"), "12345");
    EXPECT_EQ(Text(s.Handle(), "SA_Name2"), "PROBE");

    EXPECT_EQ(s.Run("S_Command=Get_MaterialTable"), 0) << ApiError(s.Handle());
    EXPECT_EQ(ApiInt(s.Handle(), "SA_MaterialTableCount"), 2);
    EXPECT_EQ(Text(s.Handle(), "SA_MaterialName2"), "Glass");
    EXPECT_DOUBLE_EQ(ApiDouble(s.Handle(), "SA_RefracticeIndex_nd2"), 1.5168);
    EXPECT_DOUBLE_EQ(ApiDouble(s.Handle(), "SA_AbbeNumber_vd2"), 64.17);
    EXPECT_EQ(Text(s.Handle(), "SA_Description2"), "BK7");

    // Asked without a material index, the names carry no number at the end, unlike the rows of the
    // table above.
    EXPECT_EQ(s.Run("S_Command=Get_MaterialInfo"), 0) << ApiError(s.Handle());
    EXPECT_EQ(Text(s.Handle(), "SA_MaterialName"), "Air");
    EXPECT_DOUBLE_EQ(ApiDouble(s.Handle(), "SA_RefracticeIndex_nd"), 1.000293);
    EXPECT_EQ(ApiInt(s.Handle(), "SA_Described_by"), 1);
}

size_t Occurrences(const std::string& text, const std::string& part)
{
    size_t n = 0;
    // Goes on behind each match, so matches never overlap. The part must not be empty, or the
    // search would stay where it is and not end. A text of twelve lines joined by "\r\n" gives 11.
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) {
        ++n;
    }
    return n;
}

// The four Set_Output… commands of one interface: the flags named in on
// (as "Distance3", "Thickness46", "StatisticMax", "AdditionalState") set,
// every other flag of the four groups cleared.
std::vector<std::string> Selection(const char* ifc, const std::vector<std::string>& on)
{
    // The flag names are without prefix and interface, which the loop below adds, so one list
    // serves both interfaces.
    struct Group {
        const char* command;
        std::vector<std::string> flags;
    };
    // The fifteen pairs of two different peaks out of six, lower number first.
    std::vector<std::string> thick;
    for (const char* t : {"12", "13", "14", "15", "16", "23", "24", "25", "26", "34", "35", "36", "45", "46", "56"}) {
        thick.push_back(std::string("Thickness") + t);
    }
    const Group groups[] = {
        {"Distance", {"Distance1", "Distance2", "Distance3", "Distance4", "Distance5", "Distance6"}},
        {"Thickness", thick},
        {"Statistic", {"StatisticMin", "StatisticMax", "StatisticPeak2Peak"}},
        {"Additional",
         {"AdditionalShutterTime", "AdditionalEncoder1", "AdditionalEncoder2", "AdditionalEncoder3",
          "AdditionalCounter", "AdditionalTimestamp", "AdditionalIntensity", "AdditionalState", "AdditionalTrgTimeDiff",
          "AdditionalMeasrate"}},
    };
    std::vector<std::string> commands;
    for (const Group& g : groups) {
        // For the interface "ETH" the statistic group starts as
        // "S_Command=Set_OutputStatistic_ETH", and its second flag adds "
        // SP_OutputStatisticMax_ETH=" with 1 or 0.
        std::string text = std::string("S_Command=Set_Output") + g.command + "_" + ifc;
        for (const std::string& flag : g.flags) {
            bool set = false;
            for (const std::string& o : on) {
                // Names are compared as a whole. A name in on that matches no flag is passed over
                // silently and simply leaves that output off.
                set = set || flag == o;
            }
            text += " SP_Output" + flag + "_" + ifc + "=" + (set ? "1" : "0");
        }
        commands.push_back(text);
    }
    return commands;
}

TEST(VQ_QNVOverTheApi, EveryRs422FieldInTheControllersOrder)
{
    // With a log file, as the layout is also checked in the text the driver writes.
    MultiPeak s(kQNV8904, true);
    ASSERT_EQ(s.OpenSerial(), 0) << ApiError(s.Handle());
    // Every flag of every group on.
    std::vector<std::string> all = {"Distance1",           "Distance2",
                                    "Distance3",           "Distance4",
                                    "Distance5",           "Distance6",
                                    "StatisticMin",        "StatisticMax",
                                    "StatisticPeak2Peak",  "AdditionalShutterTime",
                                    "AdditionalEncoder1",  "AdditionalEncoder2",
                                    "AdditionalEncoder3",  "AdditionalCounter",
                                    "AdditionalTimestamp", "AdditionalIntensity",
                                    "AdditionalState",     "AdditionalTrgTimeDiff",
                                    "AdditionalMeasrate"};
    for (const char* t : {"12", "13", "14", "15", "16", "23", "24", "25", "26", "34", "35", "36", "45", "46", "56"}) {
        all.push_back(std::string("Thickness") + t);
    }
    for (const std::string& command : Selection("RS422", all)) {
        ASSERT_EQ(s.Run(command), 0) << command << ": " << ApiError(s.Handle());
    }
    // These are output indexes in the order of transmission. The 34 flags give 39 values, because
    // the one intensity flag brings an intensity for each of the six distances, 6 to 11, each
    // directly in front of its distance: 6, 0, 7, 1 and so on.
    std::vector<int32_t> expected = {27, 38, 31, 32, 33, 28, 29, 6, 0, 7, 1, 8, 2, 9, 3, 10, 4, 11, 5, 30, 37};
    // The thicknesses 12 to 56 have the consecutive indexes 12 to 26: only the first two or so
    // look like their peak numbers, and thickness 46, for example, is index 25.
    for (int32_t t = 12; t <= 26; ++t) {
        expected.push_back(t);
    }
    expected.insert(expected.end(), {34, 35, 36});
    EXPECT_EQ(s.Layout(), expected);
    // Rebuilds the driver's log line to the letter, blanks included, so a change of that format
    // also fails here.
    std::string line = "transmittedDataCnt= 39, selectedData[]= ";
    for (size_t i = 0; i < expected.size(); ++i) {
        line += (i ? ", " : "") + std::to_string(expected[i]);
    }
    const std::string log = s.Log();
    // Used only for the message: if the full line is not found, 200 characters from the logged
    // list on show where it departs from the expected one.
    const size_t logged = log.find("transmittedDataCnt= 39,");
    EXPECT_NE(log.find(line), std::string::npos)
        << line << "\n"
        << (logged == std::string::npos ? std::string("(none)") : log.substr(logged, 200));

    // Distance 1 with its intensity; unlinearised the distance goes first.
    for (const std::string& command : Selection("RS422", {"Distance1", "AdditionalIntensity"})) {
        ASSERT_EQ(s.Run(command), 0) << command << ": " << ApiError(s.Handle());
    }
    EXPECT_EQ(s.Layout(), (std::vector<int32_t>{6, 0}));
    ASSERT_EQ(s.Run("S_Command=Set_UnlinearizedMode SP_UnlinearizedMode=1"), 0) << ApiError(s.Handle());
    EXPECT_EQ(s.Layout(), (std::vector<int32_t>{0, 6}));
}

TEST(VQ_QNVOverTheApi, ValuesScaledAndErrorValuesOverBothInterfaces)
{
    struct Case {
        const Model* model;
        bool network;
        std::vector<std::string> on;
        const char* slot;  // the simulator's keyword of the value
        int32_t index;     // its output index
        uint32_t raw;
        double scaled;
    };
    // The same quantity is coded differently by interface and model. A distance over TCP/IP counts
    // millionths, 1500000 giving 1.5. A shutter time of 1000 is 100.0 over RS-422, in tenths, but
    // 25.0 over TCP/IP, a fortieth. There the QNV8904 takes it only with the upper bits of
    // 0x500003E8 set, while the QNV8954 takes plain 0x000003E8. The trigger time difference is in
    // tenths too, and 33333 is the last value accepted.
    const Case cases[] = {
        {&kQNV8904, false, {"Distance1"}, "DIST1", 0, 163768, 10.0},
        {&kQNV8904, false, {"Distance1"}, "DIST1", 0, 262076, -10000000004.0},
        {&kQNV8904, false, {"Distance1"}, "DIST1", 0, 262081, -1e10},
        {&kQNV8904, true, {"Distance1"}, "DIST1", 0, 1500000, 1.5},
        {&kQNV8904, true, {"Distance1"}, "DIST1", 0, 0x7FFFFFFA, -10000000005.0},
        {&kQNV8904, true, {"Distance1"}, "DIST1", 0, 0x7FFFFFF6, -1e10},
        {&kQNV8904, true, {"Distance1", "AdditionalIntensity"}, "INTENSITY&DIST1", 6, 0x00010400, 100.0},
        {&kQNV8904, true, {"Distance1", "AdditionalIntensity"}, "INTENSITY&DIST1", 6, 0x00000C00, -1e10},
        {&kQNV8904, false, {"AdditionalShutterTime"}, "SHUTTER", 27, 1000, 100.0},
        {&kQNV8904, true, {"AdditionalShutterTime"}, "SHUTTER", 27, 0x500003E8, 25.0},
        {&kQNV8904, true, {"AdditionalShutterTime"}, "SHUTTER", 27, 0x000003E8, -1e10},
        {&kQNV8954, true, {"AdditionalShutterTime"}, "SHUTTER", 27, 0x000003E8, 25.0},
        {&kQNV8954, false, {"AdditionalTrgTimeDiff"}, "TRIGTIMEDIFF", 37, 33333, 3333.3},
        {&kQNV8954, false, {"AdditionalTrgTimeDiff"}, "TRIGTIMEDIFF", 37, 33334, -1e10},
    };
    for (const Case& c : cases) {
        const std::string what =
            std::string(c.model->name) + (c.network ? " TCP/IP " : " RS-422 ") + c.slot + " " + std::to_string(c.raw);
        MultiPeak s(*c.model);
        // Both entries come before the opening, so that the driver finds a head with a range of 10
        // mm from the start. The RS-422 distance case then reads 10.0, the whole range.
        s.Sim().SetEntry("answer", "SENSORINFO",
                         "\r\nPosition: 1\r\nSensor name: HEAD\r\nSerial number: 12345\r\n"
                         "Measurement range: 10.000 mm");
        s.Sim().SetEntry("value", c.slot, std::to_string(c.raw));
        ASSERT_EQ(c.network ? s.OpenNetwork() : s.OpenSerial(), 0) << what << ": " << ApiError(s.Handle());
        const char* ifc = c.network ? "ETH" : "RS422";
        for (const std::string& command : Selection(ifc, c.on)) {
            // A list that lacks flags of the model is refused by default.
            // CP_MultiParamObligatory=0 lifts that, so the fixed lists of Selection can be used
            // for both models and both interfaces.
            ASSERT_EQ(s.Run(command + " CP_MultiParamObligatory=0"), 0) << what << ": " << ApiError(s.Handle());
        }
        const std::vector<int32_t> layout = s.Layout();
        // The place in the frame is not the output index: with distance 1 and its intensity
        // selected, index 6 stands in place 0. The place is therefore looked up in the layout the
        // driver reports.
        const auto at = std::find(layout.begin(), layout.end(), c.index);
        ASSERT_NE(at, layout.end()) << what;
        s.Sim().SetEntry("stream", "rate", "500");
        // Streaming starts only after the selection and the look at the layout, so the frames
        // waited for have the layout that was read.
        s.Sim().SetStreaming(true);
        std::vector<int32_t> raw;
        std::vector<double> scaled;
        // Looks for a frame of the expected size with the raw value in its place. The raw values
        // in the table are below 2^31, so the conversion to a signed number keeps them.
        ASSERT_TRUE(s.FrameWith(int32_t(layout.size()), int32_t(at - layout.begin()), int32_t(c.raw), raw, scaled))
            << what;
        EXPECT_NEAR(scaled[size_t(at - layout.begin())], c.scaled, 1e-9 * std::max(1.0, std::fabs(c.scaled))) << what;
    }
}

TEST(VQ_QNVOverTheApi, PacketFlagsChangeTheLayout)
{
    MultiPeak s(kQNV8904, true);
    // Scripted before the opening, so that the driver starts with distance 1 alone and three
    // peaks, the state that the changes below are measured against.
    s.Sim().SetEntry("answer", "OUTDIST_ETH", "DIST1");
    s.Sim().SetEntry("answer", "OUTTHICK_ETH", "NONE");
    s.Sim().SetEntry("answer", "OUTADD_ETH", "NONE");
    s.Sim().SetEntry("answer", "REFRACCORR", "ON 3");
    ASSERT_EQ(s.OpenNetwork(), 0) << ApiError(s.Handle());
    ASSERT_EQ(s.Layout(), (std::vector<int32_t>{0}));
    // Slowly: every packet is logged.
    s.Sim().SetEntry("stream", "rate", "50");
    s.Sim().SetStreaming(true);
    std::vector<int32_t> raw;
    std::vector<double> scaled;
    s.Sim().SetEntry("value", "DIST1", "1000");
    // Proves that frames of one value arrive before the layout changes; otherwise the wider frames
    // below could not be put down to the change.
    ASSERT_TRUE(s.FrameWith(1, 0, 1000, raw, scaled));

    // The controller adds distance 2 on its own: the packets say so.
    s.Sim().SetEntry("answer", "OUTDIST_ETH", "DIST1 DIST2");
    // No command is run here. The driver can learn of the second distance only from the packets,
    // and it has to widen its frames from one value to two by itself.
    s.Sim().SetEntry("value", "DIST2", "2000");
    // Waiting for this frame also orders the test: only after it has been read is the log searched
    // for the changes that led to it.
    ASSERT_TRUE(s.FrameWith(2, 1, 2000, raw, scaled));
    const std::string log = s.Log();
    EXPECT_NE(log.find("Change m_Output.oDistance2 from 0 to 1"), std::string::npos);
    EXPECT_NE(log.find("Change m_MeasureMode from MEASURE_DISTANCE (0) to MEASURE_UNKNOWN (-1)"), std::string::npos);
    EXPECT_EQ(s.Layout(), (std::vector<int32_t>{0, 1}));

    // A thickness of peaks 4 and 6 with three peaks set: six peaks then.
    s.Sim().SetEntry("answer", "OUTTHICK_ETH", "THICK46");
    // Peak 6 lies beyond the three peaks set, so the number of peaks has to grow to 6. The
    // thickness is index 25 and goes behind the distances 0 and 1, in place 2.
    s.Sim().SetEntry("value", "THICK46", "3000");
    ASSERT_TRUE(s.FrameWith(3, 2, 3000, raw, scaled));
    EXPECT_NE(s.Log().find("Change m_NumberOfPeaks from 3 to 6"), std::string::npos);
    EXPECT_EQ(s.Layout(), (std::vector<int32_t>{0, 1, 25}));
}

TEST(VQ_QNVOverTheApi, PropertiesTextsAndVideoSignals)
{
    {
        MultiPeak s(kQNV8904);
        ASSERT_EQ(s.OpenSerial(), 0) << ApiError(s.Handle());
        ASSERT_EQ(s.Run("S_Command=Get_SensorProperties"), 0) << ApiError(s.Handle());
        EXPECT_EQ(ApiDouble(s.Handle(), "CA_MaximumDatarate"), 25000.0);
        EXPECT_EQ(Text(s.Handle(), "CA_SupportedInterfaces"), "RS422\r\nTCPIP");
        const std::string rates = Text(s.Handle(), "CA_SupportedBaudrates");
        // rfind with position 0 tests the beginning of the text only. The same form is used for
        // the error and state texts below.
        EXPECT_EQ(rates.rfind("115200\r\n4000000\r\n", 0), 0u) << rates;
        EXPECT_EQ(rates.substr(rates.size() - 6), "\r\n9600") << rates;
        // Eleven separators and none at the end, as the check above shows, make twelve rates.
        EXPECT_EQ(Occurrences(rates, "\r\n"), 11u) << rates;

        ASSERT_EQ(s.Run("S_Command=Get_SensorErrorValueText"), 0) << ApiError(s.Handle());
        const std::string errors = Text(s.Handle(), "SA_SensorErrorValueText");
        EXPECT_EQ(errors.rfind("0: Unknown sensor error value\r\n-1: ", 0), 0u) << errors;
        const std::string last = "-7: Measuring value cannot be calculated\r\n";
        // Keeps the subtraction in the next line from going below zero, which would make substr
        // throw instead of reporting a failed check.
        ASSERT_GE(errors.size(), last.size()) << errors;
        EXPECT_EQ(errors.substr(errors.size() - last.size()), last) << errors;
        // The texts between the first and the last are checked by number alone, so their wording
        // may change.
        for (const char* line : {"\r\n-2: ", "\r\n-3: ", "\r\n-4: ", "\r\n-5: ", "\r\n-6: "}) {
            EXPECT_NE(errors.find(line), std::string::npos) << line << errors;
        }

        ASSERT_EQ(s.Run("S_Command=Get_SensorStateDescription"), 0) << ApiError(s.Handle());
        const std::string states = Text(s.Handle(), "SA_SensorStateDescription");
        EXPECT_EQ(states.rfind("0x00000001: Peak starts too early:|active", 0), 0u) << states;
        EXPECT_NE(states.find("0x00003000: LED Status:off|green|red|yellow"), std::string::npos) << states;
    }

    // Video over Ethernet: six signals; in the distance mode the caller is
    // told how to switch to the video stream, and there is nothing to undo.
    MultiPeak s(kQNV8954);
    ASSERT_EQ(s.OpenNetwork(), 0) << ApiError(s.Handle());
    ASSERT_EQ(s.Run("S_Command=Get_PossibleVideoSignals"), 0) << ApiError(s.Handle());
    // Six are possible whether or not they are switched on; the second name below is the parameter
    // that would activate a signal.
    EXPECT_EQ(ApiInt(s.Handle(), "SA_PossibleVideoSignalsCnt"), 6);
    EXPECT_EQ(Text(s.Handle(), "SA_PossibleVideoSignalName#6"), "Threshold");
    EXPECT_EQ(Text(s.Handle(), "SA_ActivateSignalParameter#2"), "SP_OutputVideoDark_ETH");
    EXPECT_EQ(Text(s.Handle(), "SA_ActivateVideoModeCmd"), "S_Command=Set_MeasureMode SP_MeasureMode=4");
    EXPECT_EQ(Text(s.Handle(), "SA_DisableVideoModeCmd"), "");
    // Over RS-422 there is no video.
    MultiPeak serial(kQNV8954);
    ASSERT_EQ(serial.OpenSerial(), 0) << ApiError(serial.Handle());
    // The result is left out on purpose: only the absence of the six Ethernet signals counts,
    // however the command ends.
    serial.Run("S_Command=Get_PossibleVideoSignals");
    EXPECT_NE(ApiInt(serial.Handle(), "SA_PossibleVideoSignalsCnt"), 6);
}

TEST(VQ_QNVOverTheApi, VideoStreamSignalsOverEthernet)
{
    MultiPeak s(kQNV8954);
    // The mode and the two signals are scripted before the opening, so that the driver starts in
    // the video stream and no command has to switch it.
    s.Sim().SetEntry("answer", "MEASMODE", "VIDEOSTREAM");
    s.Sim().SetEntry("answer", "OUTVIDEO", "RAW THRES");
    ASSERT_EQ(s.OpenNetwork(), 0) << ApiError(s.Handle());
    // Empties the container, so that the values read next can only come from the information
    // command.
    ClearAllParameters(s.Handle());
    ASSERT_EQ(ExecSCmd(s.Handle(), "Get_TransmittedDataInfo"), 0) << ApiError(s.Handle());
    // RAW and THRES are two of the six signals, and they are numbered 1 and 2 here by their place
    // in the frame, not by their place in the list of six.
    EXPECT_EQ(ApiInt(s.Handle(), "IA_VideoSignalsPerFrame"), 2);
    EXPECT_EQ(Text(s.Handle(), "IA_VideoSignalName1"), "SA_VideoRaw");
    EXPECT_EQ(Text(s.Handle(), "IA_VideoSignalName2"), "SA_VideoThreshold");
    EXPECT_EQ(ApiInt(s.Handle(), "IA_VideoSignalPixelCount2"), 512);

    s.Sim().SetEntry("stream", "rate", "100");
    s.Sim().SetStreaming(true);
    ASSERT_EQ(s.Run("S_Command=Get_VideoStreamSignal CP_SensorAnswerTimeout=5000.0"), 0) << ApiError(s.Handle());
    const std::string raw = Text(s.Handle(), "SA_VideoRaw");
    const std::string threshold = Text(s.Handle(), "SA_VideoThreshold");
    // 512 pixels of two bytes each.
    ASSERT_EQ(raw.size(), 1024u);
    ASSERT_EQ(threshold.size(), 1024u);
    // Record r of the stream: signal 0 (raw) and 5 (threshold) of the list,
    // pixel by pixel as the simulator made them.
    auto pixel = [](const std::string& bytes, int j) {
        // Low byte first: the bytes 0x34, 0x12 give 0x1234. The conversion to uint8_t comes before
        // the shift, as a plain char above 0x7F may be negative and would spoil the upper bits.
        return uint16_t(uint8_t(bytes[size_t(2 * j)]) | (uint8_t(bytes[size_t(2 * j + 1)]) << 8));
    };
    bool matched = false;
    // Which record the command caught is not known, as the stream runs freely, so the first 1000
    // are tried. Both signals must fit the same record, which also proves that they were not taken
    // from different ones.
    for (uint64_t record = 0; record < 1000 && !matched; ++record) {
        bool all = true;
        // Every 37th pixel, 0 to 481, gives 14 samples per signal, enough to tell the records
        // apart without comparing all 512.
        for (int j = 0; j < 512 && all; j += 37) {
            all = pixel(raw, j) == NivoraSim::InterleavedVideoPixel(record, 0, j) &&
                  pixel(threshold, j) == NivoraSim::InterleavedVideoPixel(record, 5, j);
        }
        matched = all;
    }
    EXPECT_TRUE(matched);
}

// Over Ethernet a video asked for comes on the data port: the unread
// frames there are cleared first, and the data calls after it name every
// one of them.
TEST(VQ_QNVOverTheApi, VideoAskedForTellsTheFramesItsClearDrops)
{
    MultiPeak s(kQNV8993);
    ASSERT_EQ(s.OpenNetwork(), 0) << ApiError(s.Handle());
    // Values per frame; it turns the value counts of the library into frames and must stay the
    // same during the test.
    const int32_t perFrame = int32_t(s.Layout().size());
    ASSERT_GT(perFrame, 0);
    int64_t frames = 0;
    // Counts values, not frames, because the error text names values. Together with the frames
    // read it has to account for what the simulator sent.
    int32_t named = 0;
    std::string texts;
    auto transfer = [&] {
        // Room for 512 frames, a whole number of them.
        std::vector<int32_t> raw(size_t(perFrame) * 512);
        std::vector<double> scaled(raw.size());
        int32_t read = 0;
        double stamp = 0.0;
        const int32_t r = TransferDataTS(s.Handle(), raw.data(), scaled.data(), int32_t(raw.size()), &read, &stamp);
        // This result comes with the text about cleared data. The values read in the same call are
        // still counted below; leaving them out would make the sum too small.
        if (r == -26) {
            const std::string text = ApiError(s.Handle());
            // The number is the second group, as "at least " may stand before it. With two values
            // per frame, "complete: 40 values" adds 40 to named, which is 20 frames.
            static const std::regex kComplete("complete: (at least )?([0-9]+) values");
            // One text can name more than one loss, so every match is added.
            for (std::sregex_iterator it(text.begin(), text.end(), kComplete), end; it != end; ++it) {
                named += std::stoi((*it)[2].str());
            }
            // Collected here because a later call can replace the error text, and the command's
            // name is looked for at the end.
            texts += text + "\n";
        } else {
            EXPECT_EQ(r, 0) << ApiError(s.Handle());
        }
        frames += read / perFrame;
    };
    s.Sim().SetEntry("stream", "rate", "500");
    s.Sim().SetStreaming(true);
    // The comma runs a transfer on each try and then tests the count, so the wait itself reads the
    // data.
    ASSERT_TRUE(WaitUntil([&] { return transfer(), frames > 0; }));
    const uint64_t mark = s.Sim().FramesSent();
    // Nothing is read while more than 20 further frames are sent, so there are unread frames for
    // the command to clear.
    ASSERT_TRUE(WaitUntil([&] { return s.Sim().FramesSent() > mark + 20; }));
    // The simulator sends no video: the command's own result is no matter.
    s.Run("S_Command=Get_Video CP_SensorAnswerTimeout=200.0");
    s.Sim().SetStreaming(false);
    // The count of frames sent is final only once the stream has settled; taken earlier it could
    // miss frames still on their way.
    ASSERT_TRUE(s.Sim().SettleStream());
    const int64_t sent = int64_t(s.Sim().FramesSent());
    // Ends on a sum that is too high as well, so that a frame counted twice is reported by the
    // exact comparison below and not as a timeout.
    ASSERT_TRUE(WaitUntil([&] { return transfer(), frames + named / perFrame >= sent; })) << texts;
    EXPECT_NE(texts.find("Unread data cleared before command 'Get_Video'"), std::string::npos) << texts;
    // Only whole frames may be dropped, or the division in the next line would hide a remainder.
    EXPECT_EQ(named % perFrame, 0) << texts;
    EXPECT_EQ(frames + named / perFrame, sent) << texts;
}

// The QNV8993 has no statistic-signal and no master-signal table: its
// record neither asks for them nor leaves a gap where they would be.
TEST(VQ_QNVOverTheApi, SetupRecordAsksOnlyTheTablesTheModelHas)
{
    for (const Model* model : {&kQNV8993, &kQNV8904}) {
        MultiPeak s(*model);
        ASSERT_EQ(s.OpenSerial(), 0) << ApiError(s.Handle());
        // The opening has sent lines of its own; only those behind this mark belong to the record.
        const size_t before = s.Sent().size();
        const std::string record = ApiCompleteSetupRecord(s);
        // Compares addresses, which works because the loop runs over pointers to the two constants
        // themselves.
        const bool tables = model != &kQNV8993;
        EXPECT_EQ(record.find("S_Command=\"Set_StatisticSignal\"") != std::string::npos, tables) << record;
        EXPECT_EQ(record.find("S_Command=\"Set_MasterSignal\"") != std::string::npos, tables) << record;
        bool asked = false;
        for (const std::string& line : s.SentSince(before)) {
            // Tests the beginning of the line, so the keyword counts with or without arguments
            // behind it.
            asked = asked || line.rfind("STATISTICSIGNAL", 0) == 0 || line.rfind("MASTERSIGNAL", 0) == 0;
        }
        EXPECT_EQ(asked, tables) << model->name;
    }
}

// What a Set sends the record then holds, and loading the record saved
// before the changes brings each of them back.
TEST(VQ_QNVOverTheApi, SetupRecordHoldsWhatWasSetAndLoadsBack)
{
    // Written as the record writes its commands, with the command name and text values in quotes.
    const std::vector<const char*> changes = {
        "S_Command=\"Set_TriggerLevel\" SP_TriggerLevel=1",
        "S_Command=\"Set_Averaging\" SP_AveragingType=3 SP_MedianCount=5",
        "S_Command=\"Set_SpikeCorrection\" SP_SpikeCorrection=1 SP_NbrEvaluatedValues=7 SP_ToleranceRange=0.5 "
        "SP_NbrCorrectedValues=2",
        "S_Command=\"Set_ShutterTime\" SP_ShutterTime1=50.0 SP_ShutterTime2=200.0",
        "S_Command=\"Set_MaterialMultiPeak\" SP_MaterialMultiPeak12=\"Glass\" SP_MaterialMultiPeak23=\"Air\" "
        "SP_MaterialMultiPeak34=\"Glass\" SP_MaterialMultiPeak45=\"Air\" SP_MaterialMultiPeak56=\"Glass\"",
        "S_Command=\"Set_StatisticDepth\" SP_StatisticDepth=1000",
        "S_Command=\"Set_EncoderMode2\" SP_EncoderMode2=2",
    };
    MultiPeak s(kQNV8904);
    ASSERT_EQ(s.OpenSerial(), 0) << ApiError(s.Handle());
    ExpectApiSetupRecordHoldsChanges(s, changes);
}

}  // namespace
