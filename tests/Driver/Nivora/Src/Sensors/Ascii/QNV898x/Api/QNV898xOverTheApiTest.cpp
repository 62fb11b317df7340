// libNivora.so from outside, against the simulated confocal controllers
// QNV8984, QNV8988 (one and two channels) and QNV8903, QNV8900 (the same
// with peak symmetry): the command lines they receive, the answers the
// caller reads, the frame layouts and values over RS-422 (pty) and TCP/IP
// (loopback, "DATA" packets on the data port), the properties and the
// setup with stored settings. Only the public header is used.
#include "Nivora.h"

#include "AsciiSensorSim.h"
#include "Support/ApiReads.h"
#include "Support/ApiSetupRecord.h"
#include "Support/AsciiControllerOnSim.h"
#include "Support/TestWait.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using NivoraSim::AsciiSensorSim;

// The test tables hold pointers to the four constants below and compare them by address, so a
// table row must name one of those constants and not a copy. The type number goes to the base
// class constructor and also decides in OutputFlags whether the peak symmetry flag exists.
// twoChannels decides how many channels are listed there.
struct Model {
    int32_t type;
    const char* name;
    bool twoChannels;
};
const Model kQNV8984{46, "QNV8984", false};
const Model kQNV8988{47, "QNV8988", true};
const Model kQNV8903{62, "QNV8903", false};
const Model kQNV8900{63, "QNV8900", true};

// Reads a text parameter of the sensor instance. A failed read gives the text "<missing>" instead
// of stopping the test, so a comparison with the expected text fails and shows the reason in its
// message. An empty parameter stays distinguishable from an absent one.
std::string Text(int32_t handle, const char* name)
{
    // One MiB, because setup records and error texts are read through this function too. The
    // buffer is on the heap, as that size is too much to put on the stack safely.
    std::vector<char> text(1 << 20);
    // Goes in as the capacity of the buffer and comes back as the length of the text. The string
    // is built from that length and does not depend on a terminating zero.
    uint32_t length = uint32_t(text.size());
    if (GetParameterBinary(handle, name, text.data(), &length) != 0) {
        return "<missing>";
    }
    return std::string(text.data(), length);
}

// One instance of a model with its simulator and a log file.
class Confocal : public AsciiControllerOnSim {
public:
    // withLog: every line of the sensor log goes to a file the test reads.
    explicit Confocal(const Model& model, bool withLog = false)
        : AsciiControllerOnSim(model.name, model.type, withLog, true), m_Model(model)
    {
    }

    const Model& Type() const { return m_Model; }

    // RS-422 data on a pty.
    int32_t OpenSerial()
    {
        // The empty line that brings the controller's parser into step
        // waits 100 ms unless told otherwise; a simulator that answers it
        // later, on a busy machine, would answer into the next command.
        SetParameterDouble(Handle(), "CP_InitAtOpenTimeout", 10000.0);
        SetParameterDouble(Handle(), "CP_DetectSensorTimeout", 10000.0);
        return AsciiControllerOnSim::OpenSerial(115200);
    }
    // Ethernet data: the controller sends "DATA" packets on its data port.
    int32_t OpenNetwork()
    {
        // The simulator is switched to Ethernet output before the connection is opened, so
        // whatever the library asks while opening already describes Ethernet data.
        Sim().SetEntry("stream", "enable", "OUTPUT ETHERNET");
        Sim().SetEntry("stream", "outputs", "OUT_ETH");
        SetParameterInt(Handle(), "IP_RemoteDataProtocol", 0);
        return AsciiControllerOnSim::OpenNetwork();
    }

private:
    // A copy, so the instance does not depend on the caller's object. Its address therefore
    // differs from that of the constant, and comparisons by address must use the original pointer.
    Model m_Model;
};

// The output flags of Set_Output_<ifc> in the order the controller lists
// them: per channel the signals, after channel 1 the common values.
std::vector<std::string> OutputFlags(const Model& m, const char* ifc)
{
    // 62 and 63 are the type numbers of kQNV8903 and kQNV8900. A further model with peak symmetry
    // has to be added here, otherwise its list is one flag per channel too short.
    const bool symmetry = m.type == 62 || m.type == 63;
    std::vector<std::string> names;
    // A channel has 3 video, 6 distance, 1 unlinearized, 1 shutter, 3 encoder and 1 intensity
    // flags, which makes 15, or 16 with peak symmetry. With the 6 common flags a QNV8984 has 21, a
    // QNV8903 22, a QNV8988 36 and a QNV8900 38.
    for (int ch = 1; ch <= (m.twoChannels ? 2 : 1); ++ch) {
        std::vector<std::string> signals = {"VideoRaw", "VideoDark", "VideoLight"};
        for (int k = 1; k <= 6; ++k) {
            signals.push_back("Distance" + std::to_string(k));
        }
        signals.push_back("UnlinearizedDistance");
        if (symmetry) {
            signals.push_back("PeakSymmetry");
        }
        signals.push_back("AdditionalShutterTime");
        for (int k = 1; k <= 3; ++k) {
            signals.push_back("AdditionalEncoder" + std::to_string(k));
        }
        signals.push_back("AdditionalIntensity");
        for (const std::string& signal : signals) {
            // For example SP_OutputDistance1_Ch1_ETH. The interface suffix is part of the name, so
            // a list made for ETH cannot be used for RS422.
            names.push_back("SP_Output" + signal + "_Ch" + std::to_string(ch) + "_" + ifc);
        }
        // The common values carry no channel in their names and stand between the two channels,
        // not at the end. The order matters to whoever compares this list with the order of the
        // controller.
        if (ch == 1) {
            for (const char* common : {"AdditionalMeasrate", "AdditionalTrgTimeDiff", "AdditionalTimestamp",
                                       "AdditionalTimestampLo", "AdditionalTimestampHi", "AdditionalCounter"}) {
                names.push_back(std::string("SP_Output") + common + "_" + ifc);
            }
        }
    }
    return names;
}

// Set_Output_<ifc> with every flag 0 but those whose name holds one of on.
std::string OutputSelection(const Model& m, const char* ifc, const std::vector<std::string>& on, bool allOn = false)
{
    // An entry of on is compared with the whole middle part of the flag name, so it needs its
    // channel: "Distance1_Ch1" sets SP_OutputDistance1_Ch1_ETH, while "Distance1" alone matches
    // nothing and leaves the flag at 0. Common values are given without a channel, as
    // "AdditionalCounter".
    std::string text = std::string("S_Command=Set_Output_") + ifc;
    for (const std::string& name : OutputFlags(m, ifc)) {
        // allOn leaves the video flags at 0, as they stand for whole video signals and not for
        // single values of a frame. On a QNV8900 this sets 38 - 6 = 32 flags.
        bool set = allOn && name.find("Video") == std::string::npos;
        for (const std::string& part : on) {
            set = set || name == "SP_Output" + part + "_" + ifc;
        }
        text += " " + name + "=" + (set ? "1" : "0");
    }
    return text;
}

// Runs the rows of one model over a single open connection, one after the other, and compares the
// line that reaches the simulator. Afterwards it checks that values belonging to a second channel
// are refused on a one-channel controller before anything is sent.
TEST(QNV898xOverTheApi, CommandsSendTheirLinesAndRefusalsSendNothing)
{
    struct Case {
        const Model* model;
        const char* parameters;
        const char* line;
    };
    // Distances are numbered from 0 with six per channel: signal index 2 becomes 01DIST3 and index
    // 6 becomes 02DIST1. Some numbers turn into words, as statistic depth 16385 into INFINITE and
    // master signal 12 into ALL. Names holding a blank are sent in quotes, while Copy2 is sent
    // without them.
    const Case cases[] = {
        {&kQNV8988, "S_Command=Set_SyncMode SP_SyncMode=1", "SYNC MASTER"},
        {&kQNV8988, "S_Command=Exec_Master SP_MasterSignal=12 SP_MasterAction=1", "MASTER ALL SET"},
        {&kQNV8988, "S_Command=Set_ErrorOutput1 SP_ErrorOutput1=4", "ERROROUT1 02ER2"},
        {&kQNV8988, "S_Command=Set_ShutterTime_Ch1 SP_ShutterTime1_Ch1=100.0 SP_ShutterTime2_Ch1=200.5",
         "SHUTTER_CH01 100.000 200.500"},
        {&kQNV8988, "S_Command=Set_PeakCount_Ch2 SP_NumberOfPeaks_Ch2=3", "PEAKCOUNT_CH02 3"},
        {&kQNV8984, "S_Command=Set_TriggerSource SP_TriggerSource=2", "TRIGGERSOURCE TRIGIN"},
        {&kQNV8984, "S_Command=Set_StatisticSignal SP_StatisticSignal=2 SP_StatisticDepth=16385",
         "STATISTICSIGNAL 01DIST3 INFINITE"},
        {&kQNV8984, "S_Command=Load_MeasureParameters SP_SettingName=\"Fine steel\"",
         "MEASSETTINGS READ \"Fine steel\""},
        {&kQNV8903, "S_Command=Set_WebActiveChannel SP_WebActiveChannel=0", "WEB_ACTIVE_CHANNEL CH01"},
        {&kQNV8903, "S_Command=Set_ErrorOutput2 SP_ErrorOutput2=8", "ERROROUT2 01ER3"},
        {&kQNV8900, "S_Command=Set_KeyFunction2 SP_KeyFunction2=8", "KEYFUNC2 LED_CH02"},
        {&kQNV8900, "S_Command=Set_WebActiveChannel SP_WebActiveChannel=1", "WEB_ACTIVE_CHANNEL CH02"},
        {&kQNV8900,
         "S_Command=Set_Computation SP_ComputationQueue=1 SP_ComputationID=1 SP_ComputationOperation=6 "
         "SP_ComputationSignalIndex=6 SP_ComputationName=\"Copy2\"",
         "COMP CH02 1 COPY 02DIST1 Copy2"},
    };
    for (const Model* model : {&kQNV8984, &kQNV8988, &kQNV8903, &kQNV8900}) {
        Confocal s(*model);
        ASSERT_EQ(s.OpenSerial(), 0) << model->name << ": " << ApiError(s.Handle());
        for (const Case& c : cases) {
            if (c.model != model) {
                continue;
            }
            std::vector<std::string> sent;
            EXPECT_EQ(s.Run(c.parameters, &sent), 0)
                << model->name << " " << c.parameters << ": " << ApiError(s.Handle());
            // Has to be fatal, because front() on an empty list in the next check is undefined.
            ASSERT_FALSE(sent.empty()) << c.parameters;
            // Only the first line is compared, so lines that the library sends after the command
            // itself do not disturb the check.
            EXPECT_EQ(sent.front(), std::string(c.line) + "\r\n") << model->name;
        }
    }

    // The one-channel controller refuses the second channel's values and
    // sends nothing.
    Confocal one(kQNV8984);
    ASSERT_EQ(one.OpenSerial(), 0) << ApiError(one.Handle());
    struct Refusal {
        const char* parameters;
        const char* text;
    };
    // The range in the text is the refused one, not the permitted one: 8 lies within 6..11 and 4
    // within 3..6. On the two-channel QNV8988 the same SP_ErrorOutput1=4 is accepted above and
    // sends 02ER2.
    const Refusal refusals[] = {
        {"S_Command=Exec_Master SP_MasterSignal=8 SP_MasterAction=1",
         "-18 (ERR_WRONG_PARAMETER): SensorQNV8984::BuildCommand, Parameter 'SP_MasterSignal' (6..11) is invalid!"},
        {"S_Command=Set_ErrorOutput1 SP_ErrorOutput1=4",
         "-18 (ERR_WRONG_PARAMETER): SensorQNV8984::BuildCommand, Parameter 'SP_ErrorOutput1' (3..6) is invalid!"},
    };
    for (const Refusal& r : refusals) {
        std::vector<std::string> sent;
        EXPECT_EQ(one.Run(r.parameters, &sent), -18) << r.parameters;
        EXPECT_NE(ApiError(one.Handle()).find(r.text), std::string::npos) << ApiError(one.Handle());
        // The message reads front() only when the check has failed, and then the list is not
        // empty.
        EXPECT_TRUE(sent.empty()) << sent.front();
    }
    std::vector<std::string> sent;
    // The one-channel model does not take the shutter command with a channel in its name, even for
    // channel 1. Only a failure is required here, not a particular code.
    EXPECT_NE(one.Run("S_Command=Get_ShutterTime_Ch1", &sent), 0);
    EXPECT_TRUE(sent.empty());

    // Of its 21 flags only distance 1 and the counter: the selection line.
    ASSERT_EQ(OutputFlags(kQNV8984, "ETH").size(), 21u);
    EXPECT_EQ(one.Run(OutputSelection(kQNV8984, "ETH", {"Distance1_Ch1", "AdditionalCounter"}), &sent), 0)
        << ApiError(one.Handle());
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent.front(), "OUT_ETH 01DIST1 COUNTER\r\n");

    // A QNV8903 reads its first 22 flags only: a second channel's flag given
    // too changes nothing.
    Confocal symmetry(kQNV8903);
    ASSERT_EQ(symmetry.OpenSerial(), 0) << ApiError(symmetry.Handle());
    // One more than on the QNV8984, which is the peak symmetry flag.
    ASSERT_EQ(OutputFlags(kQNV8903, "RS422").size(), 22u);
    const std::string selection = OutputSelection(kQNV8903, "RS422", {"Distance1_Ch1", "PeakSymmetry_Ch1"});
    // The flag of the second channel is appended by hand, because OutputSelection does not produce
    // it for a one-channel model.
    EXPECT_EQ(symmetry.Run(selection + " SP_OutputDistance1_Ch2_RS422=1", &sent), 0) << ApiError(symmetry.Handle());
    ASSERT_FALSE(sent.empty());
    // The list still held the line of the other controller before this call, so the check also
    // depends on Run replacing its contents.
    EXPECT_EQ(sent.front(), "OUT_RS422 01DIST1 01SYMM\r\n");
}

// Lets the simulator give a prepared answer to each query and checks both the return code and the
// parameter the caller reads afterwards. The later part covers an incomplete answer and answers
// that become numbered table rows.
TEST(QNV898xOverTheApi, AnswersBecomeTheCallersParameters)
{
    // key is the controller command whose answer is replaced by body. parameter may be null for a
    // row where only the return code counts.
    struct Case {
        const Model* model;
        const char* command;
        const char* key;
        const char* body;
        int32_t code;
        const char* parameter;
        double value;
    };
    // Keywords are matched with their case: SLAVE_TRIGIN gives 3, slave_trigin gives -15 and
    // leaves -1 in the parameter. An answer naming channel 2 is understood on a two-channel model,
    // as LED_CH02 with 8 on the QNV8988, and gives -15 on a one-channel model.
    const Case cases[] = {
        {&kQNV8988, "Get_SyncMode", "SYNC", "SLAVE_TRIGIN", 0, "SA_SyncMode", 3},
        {&kQNV8988, "Get_SyncMode", "SYNC", "slave_trigin", -15, "SA_SyncMode", -1},
        {&kQNV8900, "Get_OutputInfo_ETH", "GETOUTINFO_ETH", "01SYMM3", 0, "SA_OutputPeakSymmetry3_Ch1_ETH", 1},
        {&kQNV8988, "Get_KeyFunction1", "KEYFUNC1", "LED_CH02", 0, "SA_KeyFunction1", 8},
        {&kQNV8984, "Get_KeyFunction1", "KEYFUNC1", "LED_CH02", -15, nullptr, 0},
        {&kQNV8988, "Get_ShutterTime_Ch1", "SHUTTER_CH01", "100 200", 0, "SA_ShutterTime1_Ch1", 100.0},
        {&kQNV8988, "Get_ShutterTime_Ch1", "SHUTTER_CH01", "100 200", 0, "SA_ShutterTime2_Ch1", 200.0},
        {&kQNV8988, "Get_PeakCount_Ch2", "PEAKCOUNT_CH02", "4", 0, "SA_NumberOfPeaks_Ch2", 4},
        {&kQNV8903, "Get_ErrorOutput1", "ERROROUT1", "01ER3", 0, "SA_ErrorOutput1", 8},
        {&kQNV8900, "Get_WebActiveChannel", "WEB_ACTIVE_CHANNEL", "CH02", 0, "SA_WebActiveChannel", 1},
        {&kQNV8903, "Get_WebActiveChannel", "WEB_ACTIVE_CHANNEL", "CH01", 0, "SA_WebActiveChannel", 0},
        {&kQNV8903, "Get_WebActiveChannel", "WEB_ACTIVE_CHANNEL", "CH02", -15, nullptr, 0},
    };
    for (const Model* model : {&kQNV8984, &kQNV8988, &kQNV8903, &kQNV8900}) {
        Confocal s(*model);
        ASSERT_EQ(s.OpenSerial(), 0) << model->name << ": " << ApiError(s.Handle());
        for (const Case& c : cases) {
            if (c.model != model) {
                continue;
            }
            // The entry replaces an earlier one for the same key, so the two SYNC rows can follow
            // each other on one connection.
            s.Sim().SetEntry("answer", c.key, c.body);
            const int32_t r = s.Run(std::string("S_Command=") + c.command);
            EXPECT_EQ(r, c.code) << c.model->name << " " << c.command << " " << c.body << ": " << ApiError(s.Handle());
            if (c.parameter) {
                // A row does not say whether its parameter is an integer or a double. -12345.0 is
                // taken as the sign that no double could be read, and then the integer is used, so
                // a row must not expect that number itself.
                EXPECT_EQ(ApiDouble(s.Handle(), c.parameter) == -12345.0 ? double(ApiInt(s.Handle(), c.parameter))
                                                                         : ApiDouble(s.Handle(), c.parameter),
                          c.value)
                    << c.model->name << " " << c.command << " " << c.body;
            }
        }
    }

    Confocal s(kQNV8988);
    ASSERT_EQ(s.OpenSerial(), 0) << ApiError(s.Handle());
    // Only one of the two shutter times is answered. The query must fail and name the missing
    // parameter instead of passing on half a result.
    s.Sim().SetEntry("answer", "SHUTTER_CH01", "100");
    EXPECT_EQ(s.Run("S_Command=Get_ShutterTime_Ch1"), -15);
    EXPECT_NE(ApiError(s.Handle()).find("Missing parameter SA_ShutterTime2_Ch1 in sensor answer"), std::string::npos)
        << ApiError(s.Handle());

    // Tables: materials, a material's information, statistics, computations.
    ASSERT_EQ(s.Run("S_Command=Get_MaterialTable"), 0) << ApiError(s.Handle());
    // The rows of a table are numbered from 1 and the number is appended to the parameter name, so
    // SA_RefracticeIndex_nd2 is the nd value of row 2. Get_MaterialInfo_Ch2 below delivers the
    // same material with the channel as suffix instead.
    EXPECT_EQ(ApiInt(s.Handle(), "SA_MaterialTableCount"), 2);
    EXPECT_EQ(ApiInt(s.Handle(), "SA_Pos2"), 2);
    EXPECT_EQ(Text(s.Handle(), "SA_MaterialName2"), "Glass");
    EXPECT_EQ(ApiDouble(s.Handle(), "SA_RefracticeIndex_nd2"), 1.5168);
    EXPECT_EQ(ApiDouble(s.Handle(), "SA_AbbeNumber_vd2"), 64.17);
    EXPECT_EQ(Text(s.Handle(), "SA_Description2"), "BK7");
    ASSERT_EQ(s.Run("S_Command=Get_MaterialInfo_Ch2 SP_MaterialIndex_Ch2=2"), 0) << ApiError(s.Handle());
    EXPECT_EQ(s.Sent().back(), "MATERIALINFO_CH02 2\r\n");
    EXPECT_EQ(Text(s.Handle(), "SA_MaterialName_Ch2"), "Glass");
    EXPECT_EQ(ApiInt(s.Handle(), "SA_Described_by_Ch2"), 1);
    EXPECT_EQ(ApiDouble(s.Handle(), "SA_AbbeNumber_vd_Ch2"), 64.17);
    // The answer has two rows of different kinds: a distance with a depth, and a computed signal
    // with NONE. Index 7 is 02DIST2, six distances of channel 1 and then the second one counted
    // from 0. The row with NONE still counts as an entry and has depth 0.
    s.Sim().SetEntry("answer", "STATISTICSIGNAL", "\r\nSTATISTICSIGNAL 02DIST2 100\r\nSTATISTICSIGNAL CH01_C1 NONE");
    ASSERT_EQ(s.Run("S_Command=Get_StatisticSignal"), 0) << ApiError(s.Handle());
    EXPECT_EQ(ApiInt(s.Handle(), "SA_StatisticSignalEntries"), 2);
    EXPECT_EQ(ApiInt(s.Handle(), "SA_StatisticSignalIndex1"), 7);
    EXPECT_EQ(ApiInt(s.Handle(), "SA_StatisticDepth1"), 100);
    EXPECT_EQ(ApiInt(s.Handle(), "SA_StatisticDepth2"), 0);
    ASSERT_EQ(s.Run("S_Command=Get_Computation"), 0) << ApiError(s.Handle());
    EXPECT_EQ(ApiInt(s.Handle(), "SA_ComputationEntries"), 1);
    EXPECT_EQ(Text(s.Handle(), "SA_ComputationName1"), "CH01_C1");
}

// Selects outputs on an open connection and reads the layout directly afterwards, without opening
// again, so the layout has to follow the selection at once.
TEST(QNV898xOverTheApi, LayoutsFollowTheSelection)
{
    struct Case {
        const Model* model;
        std::vector<std::string> on;
        std::vector<int32_t> layout;
    };
    // The layout lists output numbers in the order of the frame, not of the selection:
    // Distance3_Ch2 is named first in the second row but its 8 comes third. One intensity flag
    // yields one value per selected distance, here 12 before distance 0 and 13 before distance 1.
    // The low half of the timestamp (46) comes before the high half (45).
    const Case cases[] = {
        {&kQNV8988,
         {"Distance1_Ch1", "Distance2_Ch1", "AdditionalIntensity_Ch1", "AdditionalCounter"},
         {12, 0, 13, 1, 47}},
        {&kQNV8900,
         {"Distance3_Ch2", "UnlinearizedDistance_Ch2", "AdditionalIntensity_Ch2", "PeakSymmetry_Ch2"},
         {32, 20, 8, 116}},
        {&kQNV8900, {"Distance5_Ch1", "AdditionalTimestampLo", "AdditionalTimestampHi"}, {4, 46, 45}},
        {&kQNV8984, {"AdditionalShutterTime_Ch1", "AdditionalEncoder3_Ch1", "Distance1_Ch1"}, {36, 120, 0}},
    };
    for (const Case& c : cases) {
        Confocal s(*c.model);
        ASSERT_EQ(s.OpenSerial(), 0) << c.model->name << ": " << ApiError(s.Handle());
        ASSERT_EQ(s.Run(OutputSelection(*c.model, "RS422", c.on)), 0) << ApiError(s.Handle());
        EXPECT_EQ(s.Layout(), c.layout) << c.model->name;
    }
}

// Thirty computations and ten statistic signals for a controller with two
// channels, and the names a selection of all of them lists.
struct AllTables {
    // Starts with a line break so that the first row stands on a line of its own, like the rows
    // after it.
    std::string computations = "\r\n";
    std::string statistics = "\r\n";
    std::string computationNames;
    std::string statisticNames;
    AllTables()
    {
        // Three queues with ten computations each give 30 names, from CH01_C1 to SYS_C10.
        for (const char* queue : {"CH01", "CH02", "SYS"}) {
            for (int id = 1; id <= 10; ++id) {
                const std::string name = std::string(queue) + "_C" + std::to_string(id);
                computations +=
                    "COMP " + std::string(queue) + " " + std::to_string(id) + " COPY 01DIST1 " + name + "\r\n";
                computationNames += (computationNames.empty() ? "" : " ") + name;
            }
        }
        for (int k = 1; k <= 10; ++k) {
            // Six distances of channel 1, then four of channel 2: k = 7 gives 02DIST1 and k = 10
            // gives 02DIST4.
            const std::string signal = k <= 6 ? "01DIST" + std::to_string(k) : "02DIST" + std::to_string(k - 6);
            statistics += "STATISTICSIGNAL " + signal + " INFINITE\r\n";
            // Each signal contributes three names, so ten signals give 30, from 01DIST1_MIN to
            // 02DIST4_MAX.
            for (const char* type : {"_MIN", "_PEAK", "_MAX"}) {
                statisticNames += (statisticNames.empty() ? "" : " ") + signal + type;
            }
        }
    }
};

// Checks the largest selection twice: first its layout, where each output number must occur
// exactly once, then the running data, where no frame may be lost.
TEST(QNV898xOverTheApi, EverythingSelectedSendsFramesOf122Values)
{
    Confocal s(kQNV8900);
    const AllTables tables;
    // Both tables are in place before the connection is opened, so each later query finds the
    // complete lists that the selection refers to.
    s.Sim().SetEntry("answer", "COMP", tables.computations);
    s.Sim().SetEntry("answer", "STATISTICSIGNAL", tables.statistics);
    ASSERT_EQ(s.OpenNetwork(), 0) << ApiError(s.Handle());
    // The name lists are separated by blanks and therefore have to be quoted, otherwise the
    // parameter would end after its first name.
    const std::string selection = OutputSelection(kQNV8900, "ETH", {}, true) + " SP_OutputCalculation_ETH=\"" +
                                  tables.computationNames + "\" SP_OutputStatistic_ETH=\"" + tables.statisticNames +
                                  "\"";
    ASSERT_EQ(s.Run(selection), 0) << ApiError(s.Handle());
    const std::vector<int32_t> layout = s.Layout();
    // Per channel 6 distances, 6 unlinearized distances, 6 intensities, 6 symmetries, 1 shutter
    // time and 3 encoders make 28. Two channels and the 6 common values give 62, and 30
    // computations and 30 statistic values bring it to 122.
    ASSERT_EQ(layout.size(), 122u);
    // Sorted in a copy, because the order of layout is still needed for the positions below. If
    // the sorted numbers are exactly 0 to 121, none is missing and none occurs twice.
    std::vector<int32_t> sorted = layout;
    std::sort(sorted.begin(), sorted.end());
    for (int32_t i = 0; i < 122; ++i) {
        EXPECT_EQ(sorted[size_t(i)], i);
    }
    EXPECT_EQ(layout[0], 36);
    EXPECT_EQ(layout[121], 107);

    // The counter (position 91, output 47) runs on without a gap.
    const size_t counterAt = size_t(std::find(layout.begin(), layout.end(), 47) - layout.begin());
    s.Sim().SetEntry("value", "01DIST1", "2500000");
    s.Sim().SetEntry("stream", "rate", "2000");
    s.Sim().SetStreaming(true);
    std::vector<int32_t> raw;
    std::vector<double> scaled;
    // The position of distance 1 is looked up by its output number 0 instead of being written
    // down. Raw 2500000 must read 2.5, a factor of 1e-6.
    ASSERT_TRUE(
        s.FrameWith(122, int32_t(std::find(layout.begin(), layout.end(), 0) - layout.begin()), 2500000, raw, scaled));
    EXPECT_DOUBLE_EQ(scaled[size_t(std::find(layout.begin(), layout.end(), 0) - layout.begin())], 2.5);
    // Room for 64 whole frames per call. The size must stay a multiple of 122 for the loop over
    // frames below.
    std::vector<int32_t> r(122 * 64);
    std::vector<double> v(r.size());
    // -1 means that no frame has been seen yet, so the first counter only sets the starting point.
    // The 64-bit type keeps the marker and last + 1 clear of the range of the raw values.
    int64_t last = -1;
    int frames = 0;
    // Ends after at least 200 frames or when the deadline has passed. A call's frames are all
    // counted, so the number may go beyond 200.
    for (const WaitDeadline deadline; frames < 200 && !deadline.Passed();) {
        int32_t read = 0;
        double stamp = 0.0;
        const int32_t got = TransferDataTS(s.Handle(), r.data(), v.data(), int32_t(r.size()), &read, &stamp);
        ASSERT_TRUE(got == 0 || got == -26) << ApiError(s.Handle());
        // The inner loop steps by whole frames and reads the counter at a fixed offset, so a
        // partial frame would shift the position and read past the delivered values.
        ASSERT_EQ(read % 122, 0);
        for (int32_t f = 0; f < read; f += 122) {
            const int64_t counter = r[size_t(f) + counterAt];
            if (last >= 0) {
                ASSERT_EQ(counter, last + 1);
            }
            last = counter;
            ++frames;
        }
        // Pauses only when nothing was waiting. After a successful read the next call follows at
        // once, so the data does not pile up.
        if (read == 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    EXPECT_GE(frames, 200);
}

// The same raw number means different things depending on interface and model, so each combination
// gets its own connection and a raw value with a known result.
TEST(QNV898xOverTheApi, RawValuesScaleByInterfaceAndModel)
{
    // RS-422: distance 1 of channel 1 over the head's range 0 to 10 mm, its
    // intensity and the counter; error values as negative numbers.
    {
        Confocal s(kQNV8988);
        // The key joins two signals: this is the intensity belonging to distance 1. Raw 512 must
        // read 50.0, that is 512 * 100 / 1024.
        s.Sim().SetEntry("value", "01INTENSITY&01DIST1", "512");
        s.Sim().SetEntry("value", "01DIST1", "131000");
        ASSERT_EQ(s.OpenSerial(), 0) << ApiError(s.Handle());
        // No selection has been sent, so this is the layout found on opening. It fixes the
        // positions used below: intensity at 0, distance at 1 and the counter at 2.
        ASSERT_EQ(s.Layout(), (std::vector<int32_t>{12, 0, 47}));
        s.Sim().SetStreaming(true);
        struct Case {
            int32_t raw;
            double value;
        };
        // 131000 lies in the middle of the 10 mm range and gives 5.0. The two raw values near the
        // upper end are errors and come out around -1e10, far from a real distance, with the last
        // digits telling them apart.
        for (const Case& c : {Case{131000, 5.0}, Case{262075, -10000000003.0}, Case{262081, -1e10}}) {
            s.Sim().SetEntry("value", "01DIST1", std::to_string(c.raw));
            std::vector<int32_t> raw;
            std::vector<double> scaled;
            // The stream keeps running while the value changes, so frames with the previous value
            // may still arrive. The frame is therefore picked by its raw value before the scaled
            // one is compared.
            ASSERT_TRUE(s.FrameWith(3, 1, c.raw, raw, scaled)) << c.raw;
            EXPECT_EQ(scaled[1], c.value) << c.raw;
            EXPECT_EQ(scaled[0], 50.0);
        }
    }
    // TCP/IP: micrometres.
    {
        Confocal s(kQNV8988);
        s.Sim().SetEntry("value", "01DIST1", "1234567");
        ASSERT_EQ(s.OpenNetwork(), 0) << ApiError(s.Handle());
        ASSERT_EQ(s.Layout(), (std::vector<int32_t>{0, 47}));
        s.Sim().SetStreaming(true);
        std::vector<int32_t> raw;
        std::vector<double> scaled;
        ASSERT_TRUE(s.FrameWith(2, 0, 1234567, raw, scaled));
        // Over TCP/IP the factor is 1e-6 and the 10 mm range of the head does not enter, unlike
        // the RS-422 case above.
        EXPECT_DOUBLE_EQ(scaled[0], 1.234567);
    }
    // Shutter time raw 900 and peak symmetry by model and interface.
    struct ShutterCase {
        const Model* model;
        bool network;
        double shutter;
    };
    // Raw 900 is divided by 9 on the QNV8903 over RS-422 and by 36 over TCP/IP, giving 100.0 and
    // 25.0. The QNV8984 divides by 10 on both interfaces and gives 90.0.
    const ShutterCase shutters[] = {
        {&kQNV8903, false, 100.0}, {&kQNV8903, true, 25.0}, {&kQNV8984, false, 90.0}, {&kQNV8984, true, 90.0}};
    for (const ShutterCase& c : shutters) {
        Confocal s(*c.model);
        s.Sim().SetEntry("value", "01SHUTTER", "900");
        ASSERT_EQ(c.network ? s.OpenNetwork() : s.OpenSerial(), 0) << ApiError(s.Handle());
        const char* ifc = c.network ? "ETH" : "RS422";
        std::vector<std::string> on = {"AdditionalShutterTime_Ch1", "Distance1_Ch1"};
        // Symmetry is added only for the QNV8903 over RS-422, the one combination whose expected
        // values are given below.
        const bool symmetry = c.model == &kQNV8903 && !c.network;
        if (symmetry) {
            on.push_back("PeakSymmetry_Ch1");
        }
        ASSERT_EQ(s.Run(OutputSelection(*c.model, ifc, on)), 0) << ApiError(s.Handle());
        s.Sim().SetStreaming(true);
        std::vector<int32_t> raw;
        std::vector<double> scaled;
        // The shutter time comes first in the frame, then the distance, then the symmetry if
        // selected. That is why the shutter time is looked for at 0 and the symmetry at 2.
        ASSERT_TRUE(s.FrameWith(symmetry ? 3 : 2, 0, 900, raw, scaled)) << c.model->name << " " << ifc;
        EXPECT_DOUBLE_EQ(scaled[0], c.shutter) << c.model->name << " " << ifc;
        if (symmetry) {
            // The symmetry is a signed 18-bit number in sixteenths. 131071 is the largest positive
            // one, 131071 / 16 = 8191.9375, and 131072 is already the most negative, (131072 -
            // 262144) / 16 = -8192.
            for (const auto& sym : {std::pair<int32_t, double>{131071, 8191.9375}, {131072, -8192.0}}) {
                s.Sim().SetEntry("value", "01SYMM&01DIST1", std::to_string(sym.first));
                ASSERT_TRUE(s.FrameWith(3, 2, sym.first, raw, scaled)) << sym.first;
                EXPECT_DOUBLE_EQ(scaled[2], sym.second);
            }
        }
    }
}

// Makes the packets longer than the layout expects, waits in the sensor log for the warning and
// the rebuilt layout, and then checks that correct packets are evaluated again.
TEST(QNV898xOverTheApi, WrongFrameLengthIsLoggedAndTheLayoutRebuilt)
{
    Confocal s(kQNV8900, true);
    s.Sim().SetEntry("value", "01DIST1", "1000");
    ASSERT_EQ(s.OpenNetwork(), 0) << ApiError(s.Handle());
    ASSERT_EQ(s.Layout(), (std::vector<int32_t>{0, 47}));
    // Reads the log anew on each call, so it can be used for waiting while the library is still
    // writing.
    auto count = [&](const std::string& what) {
        const std::string log = s.Log();
        size_t n = 0;
        for (size_t at = log.find(what); at != std::string::npos; at = log.find(what, at + 1)) {
            ++n;
        }
        return n;
    };
    // Opening has already logged this layout line. Only a count above this one shows that the
    // layout was built again.
    const size_t before = count("transmittedDataCnt= 2, selectedData[]= 0, 47");
    // A few packets a second: every packet writes its lines to the log.
    s.Sim().SetEntry("stream", "rate", "100");
    // Adds one value of 4 bytes to each packet: two values make the 8 bytes of the setup, three
    // the 12 bytes named in the warning. It is set before streaming starts, so the first packet is
    // already too long.
    s.Sim().SetEntry("stream", "framepad", "1");
    s.Sim().SetStreaming(true);
    const char* warning = "Sensor frame length (12) does not match Nivora setup (8), but no header flags are available";
    // The warning, then the layout built again (logged after it).
    auto seen = [&]() { return count(warning) >= 1 && count("transmittedDataCnt= 2, selectedData[]= 0, 47") > before; };
    const WaitDeadline deadline;
    while (!seen() && !deadline.Passed()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // The loop also ends at the deadline. Checking both counts separately then shows whether the
    // warning or the rebuilt layout did not come.
    EXPECT_GE(count(warning), 1u);
    EXPECT_GT(count("transmittedDataCnt= 2, selectedData[]= 0, 47"), before);

    // Packets of the expected length are read again.
    s.Sim().SetEntry("stream", "framepad", "0");
    // A new value, so a frame from before the change, still carrying 1000, cannot satisfy the
    // check. Raw 2000 times 1e-6 gives 0.002.
    s.Sim().SetEntry("value", "01DIST1", "2000");
    std::vector<int32_t> raw;
    std::vector<double> scaled;
    ASSERT_TRUE(s.FrameWith(2, 0, 2000, raw, scaled));
    EXPECT_DOUBLE_EQ(scaled[0], 0.002);
}

TEST(QNV898xOverTheApi, PropertiesErrorTextAndVideoSignals)
{
    for (const Model* model : {&kQNV8984, &kQNV8988, &kQNV8903, &kQNV8900}) {
        Confocal s(*model);
        ASSERT_EQ(s.OpenSerial(), 0) << ApiError(s.Handle());
        ASSERT_EQ(s.Run("S_Command=Get_SensorProperties"), 0) << ApiError(s.Handle());
        // Type numbers from 62 on are the two models with peak symmetry. They must report 30000,
        // the others 10000.
        EXPECT_EQ(ApiDouble(s.Handle(), "CA_MaximumDatarate"), model->type >= 62 ? 30000.0 : 10000.0) << model->name;
        EXPECT_EQ(Text(s.Handle(), "CA_SupportedBaudrates"),
                  "115200\r\n4000000\r\n3000000\r\n2000000\r\n921600\r\n781250\r\n691200\r\n460800\r\n230400\r\n"
                  "38400\r\n9600");
        EXPECT_EQ(Text(s.Handle(), "CA_SupportedInterfaces"), "RS422\r\nTCPIP");

        ASSERT_EQ(s.Run("S_Command=Get_SensorErrorValueText"), 0) << ApiError(s.Handle());
        const std::string text = Text(s.Handle(), "SA_SensorErrorValueText");
        const std::string last = "-8: Measuring value is outside the representable area\r\n";
        // Without this fatal check a shorter text would make the subtraction below wrap around and
        // substr throw.
        ASSERT_GE(text.size(), last.size());
        EXPECT_EQ(text.substr(text.size() - last.size()), last) << text;
        // Together with the check of the ending, this fixes -8 as the last error value in the
        // list.
        EXPECT_EQ(text.find("-9:"), std::string::npos) << text;
        // rfind with position 0 tests the beginning only, so the list must start with the entry
        // for 0 followed directly by the one for -1.
        EXPECT_EQ(text.rfind("0: Unknown sensor error value\r\n-1: ", 0), 0u) << text;
    }

    // Video signals: six on two channels with RS-422 data, three over Ethernet
    // on one channel.
    {
        Confocal s(kQNV8900);
        ASSERT_EQ(s.OpenSerial(), 0) << ApiError(s.Handle());
        ASSERT_EQ(s.Run("S_Command=Get_PossibleVideoSignals"), 0) << ApiError(s.Handle());
        // Raw, dark and light for each of two channels make 6. They are numbered from 1, channel 1
        // first, so #1 is raw of channel 1 and #6 is light of channel 2. The static count is two
        // per channel: 4 here and 2 on the one-channel model below.
        EXPECT_EQ(ApiInt(s.Handle(), "SA_PossibleVideoSignalsCnt"), 6);
        EXPECT_EQ(Text(s.Handle(), "SA_ActivateSignalParameter#1"), "SP_OutputVideoRaw_Ch1_RS422");
        EXPECT_EQ(Text(s.Handle(), "SA_ActivateSignalParameter#6"), "SP_OutputVideoLight_Ch2_RS422");
        EXPECT_EQ(ApiInt(s.Handle(), "SA_ChannelCnt"), 2);
        EXPECT_EQ(ApiInt(s.Handle(), "SA_StaticVideoSignalsCnt"), 4);
    }
    {
        Confocal s(kQNV8984);
        ASSERT_EQ(s.OpenNetwork(), 0) << ApiError(s.Handle());
        ASSERT_EQ(s.Run("S_Command=Get_PossibleVideoSignals"), 0) << ApiError(s.Handle());
        EXPECT_EQ(ApiInt(s.Handle(), "SA_PossibleVideoSignalsCnt"), 3);
        EXPECT_EQ(Text(s.Handle(), "SA_ActivateSignalParameter#3"), "SP_OutputVideoLight_Ch1_ETH");
        EXPECT_EQ(ApiInt(s.Handle(), "SA_StaticVideoSignalsCnt"), 2);
    }
}

// Fetches the setup together with the settings stored in the controller and checks the structure
// of the record: one block per setting, each with its own save line, and the settings of both
// channels.
TEST(QNV898xOverTheApi, SetupHoldsEveryStoredSetting)
{
    Confocal s(kQNV8988);
    ASSERT_EQ(s.OpenNetwork(), 0) << ApiError(s.Handle());
    std::vector<std::string> sent;
    const int32_t r = s.Run("S_Command=Get_Setup SP_IncludeSavedSetups=1 SP_IncludeAdditionalParameters=1", &sent);
    // Settings the simulator does not answer leave a warning, not a failure.
    ASSERT_TRUE(r == 0 || r == -26) << r << " " << ApiError(s.Handle());
    const std::string record = Text(s.Handle(), "SA_SetupRecord");
    // A block per setting (the active one last), each closed by its save line.
    for (const char* name : {"Fast", "Fine steel", "Glass"}) {
        // The line breaks on both sides make the name match as a whole line, so a setting whose
        // name merely begins the same way is not taken for it.
        const size_t header = record.find(std::string("\r\n# Stored Setup ") + name + "\r\n");
        ASSERT_NE(header, std::string::npos) << name << "\n" << record;
        // Searched from the header onwards. If a block had no save line, the one of the next block
        // would be found, and the comparison of the name below would fail.
        const size_t save = record.find("S_Command=\"Save_MeasureParameters\" ", header);
        ASSERT_NE(save, std::string::npos) << name;
        // 35 is the length of the text searched for above, including its closing blank, so the
        // comparison starts at the parameter. 17 is the length of SP_SettingName= with both
        // quotes; for "Fast" 21 characters are compared.
        EXPECT_EQ(record.compare(save + 35, 17 + std::strlen(name), std::string("SP_SettingName=\"") + name + "\""), 0)
            << record.substr(save, 80);
    }
    size_t saves = 0;
    for (size_t at = record.find("Save_MeasureParameters"); at != std::string::npos;
         at = record.find("Save_MeasureParameters", at + 1)) {
        ++saves;
    }
    // The loop above finds one save line per name, but further blocks would go unnoticed there.
    // The exact count rules them out.
    EXPECT_EQ(saves, 3u);
    EXPECT_NE(record.find("Set_PeakCount_Ch1"), std::string::npos) << record;
    EXPECT_NE(record.find("Set_PeakCount_Ch2"), std::string::npos) << record;
    // The stored setting has to be loaded in the controller once to be read out, with its name
    // quoted because of the blank. None would mean its block was not read from it, two a needless
    // second load.
    EXPECT_EQ(std::count(sent.begin(), sent.end(), std::string("MEASSETTINGS READ \"Fine steel\"\r\n")), 1);
}

// What a Set sends the record then holds, on either channel, and loading
// the record saved before the changes brings each of them back.
TEST(QNV898xOverTheApi, SetupRecordHoldsWhatWasSetAndLoadsBack)
{
    // Written the way the record writes its lines, with the command name in quotes. The list mixes
    // both channels, whole and fractional numbers, a negative limit, a text and a command with
    // several parameters, as each kind has to survive being written and loaded.
    const std::vector<const char*> changes = {
        "S_Command=\"Set_Termination\" SP_Termination=0",
        "S_Command=\"Set_ROI_Ch2\" SP_ROIStart_Ch2=20 SP_ROIEnd_Ch2=300",
        "S_Command=\"Set_MinimumThreshold_Ch2\" SP_MinimumThreshold_Ch2=1.5",
        "S_Command=\"Set_SpikeCorrection_Ch2\" SP_SpikeCorrection_Ch2=1 SP_NbrEvaluatedValues_Ch2=7 "
        "SP_ToleranceRange_Ch2=0.5 SP_NbrCorrectedValues_Ch2=2",
        "S_Command=\"Set_ActiveMaterial_Ch1\" SP_ActiveMaterial_Ch1=\"Air\"",
        "S_Command=\"Set_ErrorLimitCompOp2\" SP_ErrorLimitCompOp2=0",
        "S_Command=\"Set_AnalogScaleRange\" SP_AnalogScaleRangeLowerLimit=-1.5 SP_AnalogScaleRangeUpperLimit=2.5",
        "S_Command=\"Set_TriggerEncoderStepsize\" SP_TriggerEncoderStepsize=4.0",
    };
    // A two-channel model is needed, because several of the changes belong to channel 2.
    Confocal s(kQNV8988);
    ASSERT_EQ(s.OpenSerial(), 0) << ApiError(s.Handle());
    ExpectApiSetupRecordHoldsChanges(s, changes);
}

}  // namespace
