// libNivora.so from outside, against the simulated confocal controllers
// QNV8946, QNV8944 (two peaks), QNV8943 and QNV8940 (six peaks with peak
// symmetry): the lines they receive and the ones refused before sending,
// the answers the caller reads, the frame layouts and values over RS-422
// (pty) and TCP/IP (loopback, "DATA" packets on the data port), the
// properties, the video answer and the setup with stored settings. Only the
// public header is used.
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

struct Model {
    int32_t type;
    const char* name;
    bool sixPeaks;
    bool ethernet;
};
const Model kQNV8946{64, "QNV8946", false, false};
const Model kQNV8944{65, "QNV8944", false, true};
const Model kQNV8943{66, "QNV8943", true, false};
const Model kQNV8940{67, "QNV8940", true, true};
const Model* const kAll[] = {&kQNV8946, &kQNV8944, &kQNV8943, &kQNV8940};

std::string Text(int32_t handle, const char* name)
{
    std::vector<char> text(1 << 20);
    uint32_t length = uint32_t(text.size());
    if (GetParameterBinary(handle, name, text.data(), &length) != 0) {
        return "<missing>";
    }
    return std::string(text.data(), length);
}

size_t Occurrences(const std::string& text, const std::string& what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
        ++n;
    }
    return n;
}

// One instance of a model with its simulator and a log file.
class Confocal : public AsciiControllerOnSim {
public:
    // Every level of the log, unsynced: each line is in the file once
    // written, and a sync per packet's trace line held the reader back for
    // seconds on a loaded disk.
    explicit Confocal(const Model& model, bool withLog = false)
        : AsciiControllerOnSim(model.name, model.type, withLog, false)
    {
    }

    int32_t OpenSerial() { return AsciiControllerOnSim::OpenSerial(921600); }
    int32_t OpenNetwork()
    {
        Sim().SetEntry("stream", "enable", "OUTPUT ETHERNET");
        Sim().SetEntry("stream", "outputs", "OUT_ETH");
        return AsciiControllerOnSim::OpenNetwork(
            [this] { Sim().SetEntry("answer", "MEASTRANSFER", "SERVER/TCP " + std::to_string(Sim().DataTcpPort())); });
    }
};

// The output flags of Set_Output_<ifc> for a model, in the controller's order.
std::vector<std::string> OutputFlags(const Model& m, const char* ifc)
{
    const bool eth = std::strcmp(ifc, "ETH") == 0;
    std::vector<std::string> signals = {"VideoRaw_Ch1", "VideoDark_Ch1", "VideoLight_Ch1"};
    for (int k = 1; k <= (m.sixPeaks ? 6 : 2); ++k) {
        signals.push_back("Distance" + std::to_string(k) + "_Ch1");
    }
    signals.push_back("UnlinearizedDistance_Ch1");
    if (m.sixPeaks) {
        signals.push_back("PeakSymmetry_Ch1");
    }
    for (const char* s : {"AdditionalShutterTime_Ch1", "AdditionalEncoder1_Ch1", "AdditionalEncoder2_Ch1",
                          "AdditionalEncoder3_Ch1", "AdditionalIntensity_Ch1", "AdditionalMeasrate"}) {
        signals.push_back(s);
    }
    if (!eth) {
        signals.push_back("AdditionalTrgTimeDiff");
    }
    signals.push_back("AdditionalTimestamp");
    if (!eth) {
        signals.push_back("AdditionalTimestampLo");
        signals.push_back("AdditionalTimestampHi");
    }
    signals.push_back("AdditionalCounter");
    std::vector<std::string> names;
    for (const std::string& s : signals) {
        names.push_back("SP_Output" + s + "_" + ifc);
    }
    return names;
}

std::string OutputSelection(const Model& m, const char* ifc, const std::vector<std::string>& on)
{
    std::string text = std::string("S_Command=Set_Output_") + ifc;
    for (const std::string& name : OutputFlags(m, ifc)) {
        bool set = false;
        for (const std::string& part : on) {
            set = set || name == "SP_Output" + part + "_" + ifc;
        }
        text += " " + name + "=" + (set ? "1" : "0");
    }
    return text;
}

TEST(QNV894xOverTheApi, CommandsSendTheirLinesAndRefusalsSendNothing)
{
    struct Case {
        const Model* model;
        const char* parameters;
        const char* line;
    };
    const Case cases[] = {
        {&kQNV8946, "S_Command=Set_SyncMode SP_SyncMode=3", "SYNC SLAVE_MFI1"},
        {&kQNV8946, "S_Command=Set_TriggerCount SP_TriggerCount=16383", "TRIGGERCOUNT INFINITE"},
        {&kQNV8946, "S_Command=Set_ErrorOutput2 SP_ErrorOutput2=7", "ERROROUT2 ERRORLIMIT"},
        {&kQNV8946, "S_Command=Set_ActiveMaterial SP_ActiveMaterial=\"  BK7 glass \"", "MATERIAL BK7 glass"},
        {&kQNV8946, "S_Command=Set_StatisticSignal SP_StatisticSignal=2 SP_StatisticDepth=16385",
         "STATISTICSIGNAL 01DIST3 INFINITE"},
        {&kQNV8946, "S_Command=Exec_Master SP_MasterSignal=12 SP_MasterAction=1", "MASTER ALL SET"},
        {&kQNV8944, "S_Command=Get_OutputInfo_ETH", "GETOUTINFO_ETH"},
        {&kQNV8943, "S_Command=Exec_Master SP_MasterSignalName=\"Copy6\" SP_MasterAction=0", "MASTER \"Copy6\" RESET"},
        {&kQNV8943, "S_Command=Set_AnalogRange SP_AnalogRange=5", "ANALOGRANGE 4-20MA"},
        {&kQNV8943,
         "S_Command=Set_Computation SP_ComputationQueue=0 SP_ComputationID=2 SP_ComputationOperation=6 "
         "SP_ComputationSignalIndex=5 SP_ComputationName=\"Copy6\"",
         "COMP CH01 2 COPY 01DIST6 Copy6"},
        {&kQNV8940,
         "S_Command=Set_DataOutInterface SP_OutputRS422=1 SP_OutputAnalog=0 SP_OutputEthernet=1 "
         "SP_OutputErrorOut=0 SP_OutputIndustrialEthernet=0",
         "OUTPUT RS422 ETHERNET"},
        {&kQNV8940, "S_Command=Get_Computation SP_ComputationQueue=0 SP_ComputationID=3", "COMP CH01 3"},
        {&kQNV8940, "S_Command=Set_EncoderCount SP_EncoderCount=2", "ENCODERCOUNT 2"},
    };
    for (const Model* model : kAll) {
        Confocal s(*model);
        ASSERT_EQ(s.OpenSerial(), 0) << model->name << ": " << ApiError(s.Handle());
        for (const Case& c : cases) {
            if (c.model != model) {
                continue;
            }
            std::vector<std::string> sent;
            EXPECT_EQ(s.Run(c.parameters, &sent), 0)
                << model->name << " " << c.parameters << ": " << ApiError(s.Handle());
            ASSERT_FALSE(sent.empty()) << c.parameters;
            EXPECT_EQ(sent.front(), std::string(c.line) + "\r\n") << model->name;
        }
        // The output selection of the model's own table.
        std::vector<std::string> sent;
        EXPECT_EQ(s.Run(OutputSelection(*model, "RS422", {"Distance1_Ch1", "AdditionalCounter"}), &sent), 0)
            << model->name << ": " << ApiError(s.Handle());
        ASSERT_FALSE(sent.empty());
        EXPECT_EQ(sent.front(), "OUT_RS422 01DIST1 COUNTER\r\n") << model->name;
        // No data output at all.
        EXPECT_EQ(s.Run("S_Command=Set_DataOutInterface SP_OutputRS422=0 SP_OutputAnalog=0 SP_OutputEthernet=0 "
                        "SP_OutputErrorOut=0 SP_OutputIndustrialEthernet=0",
                        &sent),
                  0)
            << model->name << ": " << ApiError(s.Handle());
        ASSERT_FALSE(sent.empty());
        EXPECT_EQ(sent.front(), "OUTPUT NONE\r\n") << model->name;
    }

    // Refused before anything goes out.
    struct Refusal {
        const Model* model;
        const char* parameters;
        int32_t code;
        const char* text;
    };
    const Refusal refusals[] = {
        {&kQNV8946, nullptr, -18,
         "-18 (ERR_WRONG_PARAMETER): SensorQNV8946::BuildCommand, At least one parameter must be specified for "
         "command Set_Output_RS422"},
        {&kQNV8946, "S_Command=Set_Output_ETH SP_OutputDistance1_Ch1_ETH=1", -14, nullptr},
        {&kQNV8944, "S_Command=Set_ErrorOutput2 SP_ErrorOutput2=7", -14, nullptr},
        {&kQNV8946, "S_Command=Exec_Master SP_MasterSignal=7 SP_MasterAction=1", -18,
         "Parameter 'SP_MasterSignal' (6..11) is invalid!"},
        {&kQNV8943, "S_Command=Set_ErrorOutput1 SP_ErrorOutput1=3", -18, "Parameter 'SP_ErrorOutput1' (3) is invalid!"},
        {&kQNV8940, "S_Command=Set_AnalogRange SP_AnalogRange=0", -18, "is invalid!"},
    };
    for (const Refusal& r : refusals) {
        Confocal s(*r.model);
        ASSERT_EQ(s.OpenSerial(), 0) << ApiError(s.Handle());
        std::vector<std::string> sent;
        const std::string parameters = r.parameters ? r.parameters : OutputSelection(*r.model, "RS422", {});
        EXPECT_EQ(s.Run(parameters, &sent), r.code) << parameters;
        if (r.text) {
            EXPECT_NE(ApiError(s.Handle()).find(r.text), std::string::npos) << ApiError(s.Handle());
        }
        EXPECT_TRUE(sent.empty()) << sent.front();
    }

    // A material name that would carry a second command: refused, nothing sent.
    Confocal s(kQNV8946);
    ASSERT_EQ(s.OpenSerial(), 0) << ApiError(s.Handle());
    ClearAllParameters(s.Handle());
    SetParameterString(s.Handle(), "S_Command", "Set_ActiveMaterial");
    SetParameterString(s.Handle(), "SP_ActiveMaterial", "A\r\nRESET");
    std::vector<std::string> sent;
    EXPECT_EQ(s.Send(&sent), -18);
    EXPECT_TRUE(sent.empty()) << sent.front();
    EXPECT_NE(ApiError(s.Handle()).find("must not contain control characters"), std::string::npos)
        << ApiError(s.Handle());

    // Set_Default: the basic settings change the interface.
    EXPECT_EQ(s.Run("S_Command=Set_Default SP_DefaultType=1", &sent), 0) << ApiError(s.Handle());
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent.front(), "SETDEFAULT MEASSETTINGS\r\n");

    // A statistic signal set: its table is read back at once, and the
    // caller gets that answer.
    EXPECT_EQ(s.Run("S_Command=Set_StatisticSignal SP_StatisticSignal=0 SP_StatisticDepth=128", &sent), 0)
        << ApiError(s.Handle());
    ASSERT_GE(sent.size(), 2u);
    EXPECT_EQ(sent[0], "STATISTICSIGNAL 01DIST1 128\r\n");
    EXPECT_EQ(sent[1], "STATISTICSIGNAL\r\n");
    EXPECT_NE(Text(s.Handle(), "SA_AutomaticSetupNivora").find("01DIST1"), std::string::npos)
        << Text(s.Handle(), "SA_AutomaticSetupNivora");
}

TEST(QNV894xOverTheApi, AnswersBecomeTheCallersParameters)
{
    Confocal s(kQNV8940, true);
    ASSERT_EQ(s.OpenSerial(), 0) << ApiError(s.Handle());
    struct Case {
        const char* command;
        const char* key;
        const char* body;
        int32_t code;
        const char* parameter;
        int32_t value;
    };
    const Case cases[] = {
        {"Get_SyncMode", "SYNC", "SLAVE_FIELDBUS", 0, "SA_SyncMode", 5},
        {"Get_SyncMode", "SYNC", "BOTH", -15, "SA_SyncMode", -1},
        {"Get_ShutterMode", "SHUTTERMODE", "SEARCH_(INVALID)", 0, "SA_ShutterMode", 0},
        {"Get_DataOutInterface", "OUTPUT", "RS422  ETHERNET", 0, "SA_OutputEthernet", 1},
        {"Get_DataOutInterface", "OUTPUT", "RS422 USB", -15, "SA_OutputRS422", 1},
        {"Get_EncoderCount", "ENCODERCOUNT", "-3", 0, "SA_EncoderCount", -3},
        {"Get_EncoderCount", "ENCODERCOUNT", "x", -15, nullptr, 0},
        {"Get_MasterSignalSelect", "MASTERSIGNALSELECT", "01DIST2", 0, "SA_MasterDistance2_Ch1", 1},
        {"Get_OutputInfo_RS422", "GETOUTINFO_RS422", "01SYMM3 01INTENSITY6", 0, "SA_OutputPeakSymmetry3_Ch1_RS422", 1},
    };
    for (const Case& c : cases) {
        s.Sim().SetEntry("answer", c.key, c.body);
        EXPECT_EQ(s.Run(std::string("S_Command=") + c.command), c.code)
            << c.command << " " << c.body << ": " << ApiError(s.Handle());
        if (c.parameter) {
            EXPECT_EQ(ApiInt(s.Handle(), c.parameter), c.value) << c.command << " " << c.body;
        }
    }
    s.Sim().SetEntry("answer", "SYNC", "BOTH");
    EXPECT_EQ(s.Run("S_Command=Get_SyncMode"), -15);
    EXPECT_NE(ApiError(s.Handle()).find("Value 'BOTH' for parameter 'SA_SyncMode' is unknown at Nivora"),
              std::string::npos)
        << ApiError(s.Handle());
    s.Sim().SetEntry("answer", "SYNC", "NONE");
    s.Sim().SetEntry("answer", "OUTPUT", "RS422");

    // Leftover names of an output answer: statistic and calculation outputs.
    s.Sim().SetEntry("answer", "OUT_ETH", "01DIST1 01DIST1_PEAK CH01_C1");
    ASSERT_EQ(s.Run("S_Command=Get_Output_ETH"), 0) << ApiError(s.Handle());
    EXPECT_EQ(Text(s.Handle(), "SA_OutputStatistic1_ETH"), "01DIST1_PEAK");
    EXPECT_EQ(ApiInt(s.Handle(), "SA_OutputStatisticEntries_ETH"), 1);
    EXPECT_EQ(Text(s.Handle(), "SA_OutputCalculation_ETH"), "CH01_C1");

    // The material table and the active material's information.
    ASSERT_EQ(s.Run("S_Command=Get_MaterialTable"), 0) << ApiError(s.Handle());
    EXPECT_EQ(ApiInt(s.Handle(), "SA_MaterialTableCount"), 2);
    EXPECT_EQ(Text(s.Handle(), "SA_MaterialName2"), "BK7");
    EXPECT_EQ(ApiDouble(s.Handle(), "SA_RefracticeIndex_nC2"), 1.51432);
    EXPECT_EQ(Text(s.Handle(), "SA_Description2"), "Crown glass");
    ASSERT_EQ(s.Run("S_Command=Get_MaterialInfo SP_MaterialIndex=1"), 0) << ApiError(s.Handle());
    EXPECT_EQ(s.Sent().back(), "MATERIALINFO 1\r\n");
    EXPECT_EQ(Text(s.Handle(), "SA_MaterialName"), "BK7");
    EXPECT_EQ(ApiInt(s.Handle(), "SA_Described_by"), 0);
    EXPECT_EQ(ApiDouble(s.Handle(), "SA_RefractiveIndex_nF"), 1.52238);
    ASSERT_EQ(s.Run("S_Command=Get_ActiveMaterial"), 0) << ApiError(s.Handle());
    EXPECT_EQ(Text(s.Handle(), "SA_ActiveMaterial"), "Glass BK7");
    // A row cut short is named by its field and row.
    s.Sim().SetEntry(
        "answer", "MATERIALTABLE",
        "\r\nPos, Name, nF, nd, nC, vd, Description\r\n---\r\n1, \"BK7\", 1.522380, 1.516800, 1.514320, 64.17, "
        "\"Crown\"\r\n2, \"Water\", 1.337");
    EXPECT_EQ(s.Run("S_Command=Get_MaterialTable"), -15);
    EXPECT_NE(ApiError(s.Handle()).find("Missing parameter SA_RefractiveIndex_nd2 in sensor answer"), std::string::npos)
        << ApiError(s.Handle());

    // Five statistic signals: the first three have places.
    s.Sim().SetEntry("answer", "STATISTICSIGNAL",
                     "\r\nSTATISTICSIGNAL 01DIST1 INFINITE\r\nSTATISTICSIGNAL 01DIST2 128\r\nSTATISTICSIGNAL "
                     "01DIST3 NONE\r\nSTATISTICSIGNAL 01DIST4 2\r\nSTATISTICSIGNAL 01DIST5 4");
    ASSERT_EQ(s.Run("S_Command=Get_StatisticSignal"), 0) << ApiError(s.Handle());
    EXPECT_EQ(ApiInt(s.Handle(), "SA_StatisticSignalEntries"), 5);
    EXPECT_NE(s.Log().find("SA_StatisticSignalEntries= 5, only the first 3 are kept"), std::string::npos);
    ASSERT_EQ(
        s.Run(OutputSelection(kQNV8940, "RS422", {"Distance1_Ch1"}) + " SP_OutputStatistic_RS422=\"01DIST3_MAX\""), 0)
        << ApiError(s.Handle());
    EXPECT_EQ(s.Layout(), (std::vector<int32_t>{0, 100}));
    EXPECT_NE(
        s.Run(OutputSelection(kQNV8940, "RS422", {"Distance1_Ch1"}) + " SP_OutputStatistic_RS422=\"01DIST4_MIN\""), 0);
    EXPECT_NE(ApiError(s.Handle()).find("01DIST4_MIN"), std::string::npos) << ApiError(s.Handle());
}

TEST(QNV894xOverTheApi, LayoutsFollowTheSelection)
{
    struct Case {
        const Model* model;
        std::vector<std::string> on;
        std::vector<int32_t> layout;
    };
    const Case cases[] = {
        {&kQNV8944,
         {"Distance1_Ch1", "Distance2_Ch1", "AdditionalIntensity_Ch1", "AdditionalCounter"},
         {12, 0, 13, 1, 61}},
        {&kQNV8940, {"Distance5_Ch1", "AdditionalTimestampLo", "AdditionalTimestampHi"}, {4, 60, 59}},
        {&kQNV8943,
         {"AdditionalShutterTime_Ch1", "AdditionalEncoder3_Ch1", "Distance2_Ch1", "UnlinearizedDistance_Ch1",
          "PeakSymmetry_Ch1"},
         {48, 51, 25, 1, 37}},
    };
    for (const Case& c : cases) {
        Confocal s(*c.model);
        ASSERT_EQ(s.OpenSerial(), 0) << c.model->name << ": " << ApiError(s.Handle());
        ASSERT_EQ(s.Run(OutputSelection(*c.model, "RS422", c.on)), 0) << ApiError(s.Handle());
        EXPECT_EQ(s.Layout(), c.layout) << c.model->name;
    }
}

TEST(QNV894xOverTheApi, SerialValuesScaleOverTheHeadsRange)
{
    Confocal s(kQNV8943);
    ASSERT_EQ(s.OpenSerial(), 0) << ApiError(s.Handle());
    ASSERT_EQ(s.Run(OutputSelection(kQNV8943, "RS422", {"Distance1_Ch1", "PeakSymmetry_Ch1", "AdditionalCounter"})), 0)
        << ApiError(s.Handle());
    ASSERT_EQ(s.Layout(), (std::vector<int32_t>{0, 36, 61}));
    s.Sim().SetEntry("answer", "OUT_RS422", "01DIST1 01SYMM COUNTER");
    s.Sim().SetEntry("value", "01SYMM&01DIST1", "131071");
    s.Sim().SetStreaming(true);
    struct Case {
        int32_t raw;
        double value;
    };
    for (const Case& c : {Case{98232, 0.0}, Case{163768, 10.0}, Case{262080, -10000000008.0}, Case{262081, -1e10}}) {
        s.Sim().SetEntry("value", "01DIST1", std::to_string(c.raw));
        std::vector<int32_t> raw;
        std::vector<double> scaled;
        ASSERT_TRUE(s.FrameWith(3, 0, c.raw, raw, scaled)) << c.raw;
        EXPECT_DOUBLE_EQ(scaled[0], c.value) << c.raw;
        EXPECT_DOUBLE_EQ(scaled[1], 8191.9375);
    }
    s.Sim().SetEntry("value", "01SYMM&01DIST1", "131072");
    std::vector<int32_t> raw;
    std::vector<double> scaled;
    ASSERT_TRUE(s.FrameWith(3, 1, 131072, raw, scaled));
    EXPECT_DOUBLE_EQ(scaled[1], -8192.0);
}

TEST(QNV894xOverTheApi, EthernetValuesAndAWrongFrameLength)
{
    Confocal s(kQNV8940, true);
    s.Sim().SetEntry("value", "01DIST1", "1500000");
    ASSERT_EQ(s.OpenNetwork(), 0) << ApiError(s.Handle());
    ASSERT_EQ(s.Layout(), (std::vector<int32_t>{0, 61}));
    s.Sim().SetEntry("stream", "rate", "200");
    s.Sim().SetStreaming(true);
    for (const std::pair<int32_t, double>& c : {std::pair<int32_t, double>{1500000, 1.5},
                                                {-2500000, -2.5},
                                                {2147483400, -10000000008.0},
                                                {2147483401, -1e10}}) {
        s.Sim().SetEntry("value", "01DIST1", std::to_string(c.first));
        std::vector<int32_t> raw;
        std::vector<double> scaled;
        ASSERT_TRUE(s.FrameWith(2, 0, c.first, raw, scaled)) << c.first;
        EXPECT_DOUBLE_EQ(scaled[0], c.second) << c.first;
    }

    // One value too many per frame: the warning, then the layout again.
    const std::string layoutLine = "transmittedDataCnt= 2, selectedData[]= 0, 61";
    const size_t before = Occurrences(s.Log(), layoutLine);
    const std::string warning =
        "Sensor frame length (12) does not match Nivora setup (8), but no header flags are available";
    s.Sim().SetEntry("stream", "framepad", "1");
    const WaitDeadline deadline;
    while ((Occurrences(s.Log(), warning) == 0 || Occurrences(s.Log(), layoutLine) <= before) && !deadline.Passed()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_GE(Occurrences(s.Log(), warning), 1u);
    EXPECT_GT(Occurrences(s.Log(), layoutLine), before);
    s.Sim().SetEntry("stream", "framepad", "0");
    s.Sim().SetEntry("value", "01DIST1", "2000");
    std::vector<int32_t> raw;
    std::vector<double> scaled;
    ASSERT_TRUE(s.FrameWith(2, 0, 2000, raw, scaled));
    EXPECT_DOUBLE_EQ(scaled[0], 0.002);
}

TEST(QNV894xOverTheApi, PropertiesErrorTextVideoAndInterfaces)
{
    for (const Model* model : kAll) {
        Confocal s(*model);
        ASSERT_EQ(s.OpenSerial(), 0) << ApiError(s.Handle());
        ASSERT_EQ(s.Run("S_Command=Get_SensorProperties"), 0) << ApiError(s.Handle());
        EXPECT_EQ(ApiDouble(s.Handle(), "CA_MaximumDatarate"), model->sixPeaks ? 25000.0 : 8000.0) << model->name;
        EXPECT_EQ(Text(s.Handle(), "CA_SupportedInterfaces"), "RS422\r\nTCPIP");
        ASSERT_EQ(s.Run("S_Command=Get_SensorErrorValueText"), 0) << ApiError(s.Handle());
        const std::string text = Text(s.Handle(), "SA_SensorErrorValueText");
        const std::string last = "-7: Measuring value cannot be calculated\r\n";
        ASSERT_GE(text.size(), last.size()) << text;
        EXPECT_EQ(text.substr(text.size() - last.size()), last) << text;
    }

    // Video over Ethernet: three signals of channel 1, switched on by the
    // Ethernet output selection.
    {
        Confocal s(kQNV8940);
        ASSERT_EQ(s.OpenNetwork(), 0) << ApiError(s.Handle());
        ASSERT_EQ(s.Run("S_Command=Get_PossibleVideoSignals"), 0) << ApiError(s.Handle());
        EXPECT_EQ(ApiInt(s.Handle(), "SA_PossibleVideoSignalsCnt"), 3);
        EXPECT_EQ(Text(s.Handle(), "SA_PossibleVideoSignalName#2"), "Dark_Ch1");
        EXPECT_EQ(Text(s.Handle(), "SA_ActivateSignalParameter#3"), "SP_OutputVideoLight_Ch1_ETH");
        EXPECT_EQ(Text(s.Handle(), "SA_ReadSignalParameter#1"), "SA_VideoRaw_Ch1");
        EXPECT_EQ(Text(s.Handle(), "SA_ActivateSignalCmd"), "S_Command=Update_Output_ETH");
        EXPECT_EQ(ApiInt(s.Handle(), "SA_StaticVideoSignalsCnt"), 2);
        EXPECT_EQ(Text(s.Handle(), "SA_StaticVideoSignalCmd#1"), "Get_DarkCorrTable");
        EXPECT_EQ(ApiInt(s.Handle(), "SA_PixelValueMax#3"), 4095);
        EXPECT_EQ(ApiDouble(s.Handle(), "SA_ThresholdMin"), 0.5);
    }

    // No USB for this series: refused with the interface's name.
    const int32_t handle = CreateSensorInstance(kQNV8946.type);
    EXPECT_EQ(OpenSensorWinUSB(handle, 0), -10);
    EXPECT_NE(ApiError(handle).find("Interface 'WinUSB' is not supported for this sensor!"), std::string::npos)
        << ApiError(handle);
    ReleaseSensorInstance(handle);
}

TEST(QNV894xOverTheApi, SetupHoldsEveryStoredSetting)
{
    Confocal s(kQNV8944);
    ASSERT_EQ(s.OpenNetwork(), 0) << ApiError(s.Handle());
    std::vector<std::string> sent;
    const int32_t r = s.Run("S_Command=Get_Setup SP_IncludeSavedSetups=1 SP_IncludeAdditionalParameters=1", &sent);
    ASSERT_TRUE(r == 0 || r == -26) << r << " " << ApiError(s.Handle());
    const std::string record = Text(s.Handle(), "SA_SetupRecord");
    for (const char* name : {"Fast", "Fine steel", "Glass"}) {
        EXPECT_NE(record.find(std::string("\r\n# Stored Setup ") + name + "\r\n"), std::string::npos) << name << "\n"
                                                                                                      << record;
        EXPECT_EQ(std::count(sent.begin(), sent.end(), std::string("MEASSETTINGS READ \"") + name + "\"\r\n"), 1)
            << name;
    }
    EXPECT_EQ(Occurrences(record, "Save_MeasureParameters"), 3u) << record;

    // A setting list with a control byte: nothing of it reaches the record,
    // which tells of the setting it could not load instead.
    s.Sim().SetEntry("answer", "MEASSETTINGS LIST",
                     "\"Fast\" \"Bell\x07"
                     "name\"");
    const int32_t again = s.Run("S_Command=Get_Setup SP_IncludeSavedSetups=1", &sent);
    ASSERT_TRUE(again == 0 || again == -26) << again << " " << ApiError(s.Handle());
    const std::string second = Text(s.Handle(), "SA_SetupRecord");
    EXPECT_EQ(second.find_first_of("\x1b\x07"), std::string::npos) << second;
    EXPECT_NE(second.find("# !!ERROR!! Command \"Load_MeasureParameters\" returned: -18"), std::string::npos) << second;

    // Interface parameters that cannot be loaded: no setting is loaded
    // without them, each failure is told in the record.
    s.Sim().SetEntry("answer", "MEASSETTINGS LIST", "\"Fast\" \"Glass\"");
    s.Sim().SetEntry("error", "BASICSETTINGS READ", "E21 locked");
    sent.clear();
    const int32_t third = s.Run("S_Command=Get_Setup SP_IncludeSavedSetups=1 SP_IncludeInterfaceParameters=1", &sent);
    ASSERT_TRUE(third == 0 || third == -26) << third << " " << ApiError(s.Handle());
    EXPECT_EQ(std::count_if(sent.begin(), sent.end(),
                            [](const std::string& line) { return line.rfind("MEASSETTINGS READ", 0) == 0; }),
              0);
    EXPECT_EQ(Occurrences(Text(s.Handle(), "SA_SetupRecord"), "Command \"Load_InterfaceParameters\" returned"), 2u)
        << Text(s.Handle(), "SA_SetupRecord");
}

// What a Set sends the record then holds, and loading the record saved
// before the changes brings each of them back.
TEST(QNV894xOverTheApi, SetupRecordHoldsWhatWasSetAndLoadsBack)
{
    const std::vector<const char*> changes = {
        "S_Command=\"Set_TriggerLevel\" SP_TriggerLevel=1",
        "S_Command=\"Set_EncoderPreload1\" SP_EncoderPreload1=25.0",
        "S_Command=\"Set_ROI\" SP_ROIStart=10 SP_ROIEnd=400",
        "S_Command=\"Set_HoldLastValid\" SP_HoldLastValid=5",
        "S_Command=\"Set_ErrorLimitValues1\" SP_LowerLimit1=0.5 SP_UpperLimit1=2.5",
        "S_Command=\"Set_ApplLanguage\" SP_ApplicationLanguage=\"Deutsch\"",
        "S_Command=\"Set_InitialMeasureSetting\" SP_Automatic=0 SP_InitialName=\"Glass\"",
    };
    Confocal s(kQNV8940);
    ASSERT_EQ(s.OpenSerial(), 0) << ApiError(s.Handle());
    ExpectApiSetupRecordHoldsChanges(s, changes);
}

}  // namespace
