// libNivora.so from outside, against the simulated TBV8566: the command
// lines it builds and refuses, the answers it reads, the baud rate the port
// follows, and the output selection the frames are laid out by. Only the
// public header is used.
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
#include <unistd.h>
#include <vector>

namespace {

// Len goes in as the buffer's size. The buffer starts zeroed and the result code is not looked at,
// so a read that writes nothing gives an empty text.
std::string T66Text(int32_t handle, const char* name)
{
    std::vector<char> text(16384);
    uint32_t len = uint32_t(text.size());
    GetParameterString(handle, name, text.data(), &len);
    return text.data();
}

}  // namespace

// Fixture for one instance of type 70 on the simulator. Create does not open the sensor, so a test
// can script answers and values in between, and the open then already meets them. OpenPty and
// OpenTcp choose the link, which also decides whether the RS-422 or the Ethernet selection lays
// out the frames.
class TBV8566OverTheApi : public AsciiSimOverTheApi<> {
protected:
    void Create() { ASSERT_NO_FATAL_FAILURE(CreateOnSim("TBV8566", 70)); }
    // The qualified name reaches the base's OpenTcp, which this one hides.
    void OpenTcp() { ASSERT_NO_FATAL_FAILURE(AsciiSimOverTheApi::OpenTcp(true)); }

    // Frames of perFrame values until frames of them are read (up to the
    // wait limit); up to maxWarnings warnings (a selection change) are passed.
    bool ReadFrames(int32_t perFrame, int32_t frames, std::vector<int32_t>& raw, std::vector<double>& scaled,
                    int32_t maxWarnings = 2)
    {
        int32_t warnings = 0;
        // Only code -26 is passed, and only such a code raises the count. With the default of 2
        // the third warning ends the read as a failure. Both uses below share the one counter.
        const auto passes = [&](int32_t code) { return code == -26 && ++warnings <= maxWarnings; };
        return ReadApiFrames(m_Handle, perFrame, frames, raw, scaled, passes, passes);
    }
};

namespace {

// A file that cannot be opened gives an empty text, so a caller may poll for a log that does not
// exist yet.
std::string T66ReadFile(const std::string& path)
{
    std::string text;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        char buf[65536];
        size_t n = 0;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) {
            text.append(buf, n);
        }
        std::fclose(f);
    }
    return text;
}

}  // namespace

TEST_F(TBV8566OverTheApi, CommandLinesAndTheRateThePortFollows)
{
    Create();
    ASSERT_NO_FATAL_FAILURE(OpenPty());
    // Without IP_Baudrate the port opens at the model's first rate.
    EXPECT_EQ(m_Sim.PortBaudrate(), 921600);

    ASSERT_EQ(SetParameterInt(m_Handle, "SP_StatisticSignal", 4), 0);
    // One special depth is not sent as a number: 16385 goes out as INFINITE.
    ASSERT_EQ(SetParameterInt(m_Handle, "SP_StatisticDepth", 16385), 0);
    // In automatic mode the table is read back behind it.
    const std::vector<std::string> statistic = Exec("Set_StatisticSignal");
    ASSERT_FALSE(statistic.empty());
    // Just the first line is compared, because the read-back adds further lines to the list.
    EXPECT_EQ(statistic[0], "STATISTICSIGNAL SEG1_A INFINITE\r\n");

    ASSERT_EQ(SetParameterInt(m_Handle, "SP_ComputationID", 2), 0);
    ASSERT_EQ(SetParameterInt(m_Handle, "SP_ComputationOperation", 4), 0);
    ASSERT_EQ(SetParameterDouble(m_Handle, "SP_ComputationFactor1", 1.0), 0);
    ASSERT_EQ(SetParameterDouble(m_Handle, "SP_ComputationFactor2", -1.0), 0);
    ASSERT_EQ(SetParameterInt(m_Handle, "SP_ComputationSignalIndex1", 0), 0);
    ASSERT_EQ(SetParameterInt(m_Handle, "SP_ComputationSignalIndex2", 1), 0);
    ASSERT_EQ(SetParameterDouble(m_Handle, "SP_ComputationOffset", 0.0), 0);
    ASSERT_EQ(SetParameterString(m_Handle, "SP_ComputationName", "N"), 0);
    // The whole list is compared here, so a second line would fail. The signal indices 0 and 1
    // become A and B, and the factors and the offset get three decimals.
    EXPECT_EQ(Exec("Set_Computation"), std::vector<std::string>{"COMP 2 CALC 1.000 A -1.000 B 0.000 N\r\n"});

    // Refused with -18 before anything reaches the port, hence the empty list.
    EXPECT_TRUE(Exec("Set_Output_ETH", -18).empty());
    EXPECT_NE(ApiError(m_Handle).find("At least one parameter must be specified for command Set_Output_ETH"),
              std::string::npos)
        << ApiError(m_Handle);

    // The sensor's 225 MHz clock divides 921600 Bd by 244.
    ASSERT_EQ(SetParameterInt(m_Handle, "SP_SensorBaudrate", 921600), 0);
    const std::vector<std::string> baud = Exec("Set_Baudrate");
    ASSERT_FALSE(baud.empty());
    EXPECT_EQ(baud[0], "BAUDRATE 921600\r\n");
    // The command names the nominal rate, but the port has to take the one the sensor really runs
    // at: 225000000 / 244 = 922131, about 0.06 % above 921600.
    EXPECT_EQ(m_Sim.PortBaudrate(), 922131);
}

TEST_F(TBV8566OverTheApi, ParameterTextsAndTheirRefusals)
{
    Create();
    ASSERT_NO_FATAL_FAILURE(OpenPty());
    // One command with its integer and text parameters, the result code it must give and the first
    // line it must send.
    struct Row {
        const char* what;
        const char* command;
        std::vector<std::pair<const char*, int32_t>> ints;
        std::vector<std::pair<const char*, const char*>> texts;
        int32_t result;
        const char* line;  // null: nothing sent
    };
    // The trigger count rows stand at the borders: 0 is NONE, 32767 is INFINITE, and 32766 is
    // still a plain number. A signal index of -1 makes the command take the signal from its name
    // parameter instead.
    const Row rows[] = {
        {"count none", "Set_TriggerCount", {{"SP_TriggerCount", 0}}, {}, 0, "TRIGGERCOUNT NONE\r\n"},
        {"count infinite", "Set_TriggerCount", {{"SP_TriggerCount", 32767}}, {}, 0, "TRIGGERCOUNT INFINITE\r\n"},
        {"count number", "Set_TriggerCount", {{"SP_TriggerCount", 32766}}, {}, 0, "TRIGGERCOUNT 32766\r\n"},
        {"depth none",
         "Set_StatisticSignal",
         {{"SP_StatisticSignal", 3}, {"SP_StatisticDepth", 0}},
         {},
         0,
         "STATISTICSIGNAL C NONE\r\n"},
        {"sync", "Set_SyncMode", {{"SP_SyncMode", 3}}, {}, 0, "SYNC MASTER\r\n"},
        {"master all", "Exec_Master", {{"SP_MasterSignal", 36}, {"SP_MasterAction", 1}}, {}, 0, "MASTER ALL SET\r\n"},
        {"analog 4-20mA", "Set_AnalogRange", {{"SP_AnalogRange", 5}}, {}, 0, "ANALOGRANGE 4-20mA\r\n"},
        {"analog invalid", "Set_AnalogRange", {{"SP_AnalogRange", 3}}, {}, -18, nullptr},
        {"data out none",
         "Set_DataOutInterface",
         {{"SP_OutputRS422", 0}, {"SP_OutputAnalog", 0}, {"SP_OutputEthernet", 0}, {"SP_OutputErrorOut", 0}},
         {},
         0,
         "OUTPUT NONE\r\n"},
        {"computation id alone", "Get_Computation", {{"SP_ComputationID", 0}}, {}, 0, "COMP\r\n"},
        {"copy keeps blanks",
         "Set_Computation",
         {{"SP_ComputationID", 5}, {"SP_ComputationOperation", 6}, {"SP_ComputationSignalIndex", 2}},
         {{"SP_ComputationName", "my copy"}},
         0,
         "COMP 5 COPY D my copy\r\n"},
        // A control byte in a text sent as it stands would split the line.
        {"name with CR",
         "Set_Computation",
         {{"SP_ComputationID", 5}, {"SP_ComputationOperation", 6}, {"SP_ComputationSignalIndex", 2}},
         {{"SP_ComputationName", "x\rRESET"}},
         -18,
         nullptr},
        {"quoted name with quote",
         "Set_StatisticSignal",
         {{"SP_StatisticSignal", -1}, {"SP_StatisticDepth", 5}},
         {{"SP_StatisticSignalName", "A\" RESET \""}},
         -18,
         nullptr},
        {"quoted name with LF",
         "Set_AnalogOutput",
         {{"SP_AnalogOutputSignalIndex", -1}},
         {{"SP_AnalogOutputSignalName", "A\nRESET"}},
         -18,
         nullptr},
        {"list with a control byte",
         "Set_Output_RS422",
         {{"CP_MultiParamObligatory", 0}},
         {{"SP_OutputCalculation_RS422", "C4\x01"}},
         -18,
         nullptr},
    };
    // The rows run one after another on the same open sensor, so a refused row must also leave it
    // able to take the next command.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        for (const auto& p : row.ints) {
            ASSERT_EQ(SetParameterInt(m_Handle, p.first, p.second), 0);
        }
        for (const auto& p : row.texts) {
            ASSERT_EQ(SetParameterString(m_Handle, p.first, p.second), 0);
        }
        const std::vector<std::string> sent = Exec(row.command, row.result);
        // A read-back may follow an accepted command, so only the first line counts. The rows
        // without a line are all refusals and must send nothing at all.
        if (row.line) {
            ASSERT_FALSE(sent.empty());
            EXPECT_EQ(sent[0], row.line);
        } else if (row.result != 0) {
            EXPECT_TRUE(sent.empty());
        }
    }
    // With -1 the name is used and goes out in double quotes. That is why a quote inside such a
    // name is refused above: it would end the name early.
    ASSERT_EQ(SetParameterInt(m_Handle, "SP_MasterSignal", -1), 0);
    ASSERT_EQ(SetParameterString(m_Handle, "SP_MasterSignalName", "CALC1"), 0);
    ASSERT_EQ(SetParameterDouble(m_Handle, "SP_MasterValue", 1.5), 0);
    const std::vector<std::string> master = Exec("Set_MasterSignal");
    ASSERT_FALSE(master.empty());
    EXPECT_EQ(master[0], "MASTERSIGNAL \"CALC1\" 1.500\r\n");
}

TEST_F(TBV8566OverTheApi, AnswersBecomeAnswerParameters)
{
    Create();
    ASSERT_NO_FATAL_FAILURE(OpenPty());
    // Two of these words begin like a plain signal, SEG1_A_MAX like SEG1_A and D_PEAK like D. They
    // must be matched as whole words to end up as statistics.
    m_Sim.SetEntry("answer", "OUT_RS422", "SEG1_A D CALC1 SEG1_A_MAX D_PEAK");
    ASSERT_EQ(SetParameterInt(m_Handle, "SP_Additional", 0), 0);
    Exec("Get_AllParameters");
    Exec("Get_Output_RS422");
    EXPECT_EQ(ApiInt(m_Handle, "SA_OutputSegment1PositionEdgeA_RS422"), 1);
    EXPECT_EQ(ApiInt(m_Handle, "SA_OutputDifference_RS422"), 1);
    // The flags of signals the answer does not name are added up, so a single zero covers all
    // eight. PositionEdgeA is among them because SEG1_A must set only the flag of segment 1.
    int32_t on = 0;
    for (const char* stem : {"VideoRaw", "VideoRaw2D", "AdditionalShutterTime", "PositionEdgeA", "Segment1Difference",
                             "Segment8CenterAxis", "AdditionalState", "ShapingRunout"}) {
        on += ApiInt(m_Handle, (std::string("SA_Output") + stem + "_RS422").c_str());
    }
    EXPECT_EQ(on, 0);
    // Names that are no fixed signal are numbered from 1 within their group, in the order of the
    // answer, with a count for each group. The statistics are also given as one text joined by
    // blanks.
    EXPECT_EQ(T66Text(m_Handle, "SA_OutputCalculation1_RS422"), "CALC1");
    EXPECT_EQ(ApiInt(m_Handle, "SA_OutputCalculationEntries_RS422"), 1);
    EXPECT_EQ(T66Text(m_Handle, "SA_OutputStatistic1_RS422"), "SEG1_A_MAX");
    EXPECT_EQ(T66Text(m_Handle, "SA_OutputStatistic2_RS422"), "D_PEAK");
    EXPECT_EQ(ApiInt(m_Handle, "SA_OutputStatisticEntries_RS422"), 2);
    EXPECT_EQ(T66Text(m_Handle, "SA_OutputStatistic_RS422"), "SEG1_A_MAX D_PEAK");

    // A word the driver has no value for fails the command with -15, and the message quotes the
    // word.
    m_Sim.SetEntry("answer", "OUTPUT", "USB");
    Exec("Get_DataOutInterface", -15);
    EXPECT_NE(ApiError(m_Handle).find("Value 'USB' for actual command is unknown at Nivora"), std::string::npos)
        << ApiError(m_Handle);

    struct Row {
        const char* key;
        const char* body;
        const char* command;
        const char* param;
        double value;
    };
    // These go the opposite way to the command lines: INFINITE comes back as 32767, the number
    // that sends it. In the edge filter answer the second number is the upper bound and the third
    // the count of ignored values.
    const Row rows[] = {
        {"TRIGGERCOUNT", "INFINITE", "Get_TriggerCount", "SA_TriggerCount", 32767},
        {"TRIGGERCOUNT", "100", "Get_TriggerCount", "SA_TriggerCount", 100},
        {"ANALOGRANGE", "4-20mA", "Get_AnalogRange", "SA_AnalogRange", 5},
        {"ANALOGRANGE", "-10-10V_(INVALID)", "Get_AnalogRange", "SA_AnalogRange", 4},
        {"EDGEFILTER1", "ON 0.5 2.5 3", "Get_EdgeFilter1", "SA_UpperBound1", 2.5},
        {"EDGEFILTER1", "ON 0.5 2.5 3", "Get_EdgeFilter1", "SA_IgnoreValues1", 3},
        {"SYNC", "MASTER_ALT", "Get_SyncMode", "SA_SyncMode", 4},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.command) + " " + row.body);
        // The scripted answer has to be in place before the command asks for it, and the two edge
        // filter rows read different fields of one answer.
        m_Sim.SetEntry("answer", row.key, row.body);
        Exec(row.command);
        // The reading as a double gives -12345 when the parameter is not held as one, and then the
        // integer is compared. This lets one table hold both kinds.
        EXPECT_DOUBLE_EQ(ApiDouble(m_Handle, row.param) == -12345.0 ? double(ApiInt(m_Handle, row.param))
                                                                    : ApiDouble(m_Handle, row.param),
                         row.value);
    }
    // NONEX begins with NONE but is neither that word nor a number, so the parameter counts as
    // missing.
    m_Sim.SetEntry("answer", "TRIGGERCOUNT", "NONEX");
    Exec("Get_TriggerCount", -15);
    EXPECT_NE(ApiError(m_Handle).find("Missing parameter SA_TriggerCount in sensor answer"), std::string::npos);
    // The answer stops after its first number, and the error names the first parameter left
    // without a value.
    m_Sim.SetEntry("answer", "EDGEFILTER1", "ON 0.5");
    Exec("Get_EdgeFilter1", -15);
    EXPECT_NE(ApiError(m_Handle).find("SA_UpperBound1"), std::string::npos) << ApiError(m_Handle);
}

TEST_F(TBV8566OverTheApi, OutputSelectionNamesCalculationsAndStatistics)
{
    Create();
    ASSERT_NO_FATAL_FAILURE(OpenPty());
    ASSERT_EQ(SetParameterInt(m_Handle, "SP_Additional", 0), 0);
    Exec("Get_AllParameters");
    Exec("Get_TransmittedDataInfo");
    // The kinds stand in frame order: 4 is the position of edge A, 67 a calculation and 76 a
    // statistic. The name parameters below count from 1, so Name2 belongs to the 67.
    EXPECT_EQ(ApiKinds(m_Handle), (std::vector<int32_t>{4, 67, 76}));
    EXPECT_EQ(T66Text(m_Handle, "IA_Scaled_Name2"), "Calc (C4) (scaled)");
    EXPECT_EQ(T66Text(m_Handle, "IA_Scaled_Name3"), "Stat1 (SEG1_A_MAX) (scaled)");

    // A trailing blank of a list names nothing.
    ASSERT_EQ(SetParameterInt(m_Handle, "CP_MultiParamObligatory", 0), 0);
    ASSERT_EQ(SetParameterInt(m_Handle, "SP_OutputPositionEdgeA_RS422", 1), 0);
    ASSERT_EQ(SetParameterString(m_Handle, "SP_OutputCalculation_RS422", "C4 "), 0);
    const std::vector<std::string> sent = Exec("Set_Output_RS422");
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent[0], "OUT_RS422 A C4\r\n");
    Exec("Get_TransmittedDataInfo");
    // The accepted command alone changes the layout: the statistic is gone without a new
    // Get_AllParameters.
    EXPECT_EQ(ApiKinds(m_Handle), (std::vector<int32_t>{4, 67}));

    ASSERT_EQ(SetParameterInt(m_Handle, "CP_MultiParamObligatory", 0), 0);
    ASSERT_EQ(SetParameterInt(m_Handle, "SP_OutputPositionEdgeA_RS422", 1), 0);
    // C9 is a well-formed name that no calculation or statistic has, so the code is -15 and not
    // the -18 of a malformed text.
    ASSERT_EQ(SetParameterString(m_Handle, "SP_OutputCalculation_RS422", "C9"), 0);
    Exec("Set_Output_RS422", -15);
    EXPECT_NE(ApiError(m_Handle).find("Parameter value C9 is not found in calculation or statistic list"),
              std::string::npos)
        << ApiError(m_Handle);

    // With no output interface on, a frame holds no values, whatever the RS-422 selection names.
    m_Sim.SetEntry("answer", "OUTPUT", "NONE");
    ASSERT_EQ(SetParameterInt(m_Handle, "SP_Additional", 0), 0);
    Exec("Get_AllParameters");
    Exec("Get_TransmittedDataInfo");
    EXPECT_EQ(ApiInt(m_Handle, "IA_ValuesPerFrame"), 0);
}

TEST_F(TBV8566OverTheApi, EthernetPacketsScaleTimestampsAndErrorValues)
{
    Create();
    // Set before the open, so the layout of three values is in force from the first packet.
    m_Sim.SetEntry("answer", "OUT_ETH", "A D TIMESTAMP");
    m_Sim.SetEntry("value", "A", "150000");
    m_Sim.SetEntry("value", "D", "250000");
    m_Sim.SetEntry("value", "TIMESTAMP", "1500000");
    ASSERT_NO_FATAL_FAILURE(OpenTcp());
    std::vector<int32_t> raw;
    std::vector<double> scaled;
    ASSERT_TRUE(ReadFrames(3, 3, raw, scaled));
    Exec("Get_TransmittedDataInfo");
    EXPECT_EQ(ApiKinds(m_Handle), (std::vector<int32_t>{4, 6, 61}));
    EXPECT_EQ(ApiInt(m_Handle, "IA_MaxValuesPerFrame"), 108);
    EXPECT_EQ(T66Text(m_Handle, "IA_Raw_Unit3"), "\xC2\xB5s");
    EXPECT_EQ(T66Text(m_Handle, "IA_Scaled_Unit3"), "s");
    // Start of the last frame read, three values from the end. The positions scale by 1/100000,
    // 150000 to 1.5, and the timestamp from microseconds to seconds, 1500000 to 1.5.
    const size_t last = raw.size() - 3;
    EXPECT_DOUBLE_EQ(scaled[last], 1.5);
    EXPECT_DOUBLE_EQ(scaled[last + 1], 2.5);
    EXPECT_DOUBLE_EQ(scaled[last + 2], 1.5);

    // An angle carrying error code -4.
    ASSERT_EQ(SetParameterInt(m_Handle, "CP_MultiParamObligatory", 0), 0);
    ASSERT_EQ(SetParameterInt(m_Handle, "SP_OutputAngleEdgeA_ETH", 1), 0);
    ASSERT_EQ(SetParameterInt(m_Handle, "SP_OutputPositionEdgeA_ETH", 1), 0);
    // The low byte holds the error number, 0x04 for code -4.
    m_Sim.SetEntry("value", "AT", "0x7FFFFF04");
    Exec("Set_Output_ETH");
    // The frames now have two values. The warnings that the selection change raises are passed by
    // the default limit of ReadFrames.
    ASSERT_TRUE(ReadFrames(2, 2, raw, scaled));
    Exec("Get_TransmittedDataInfo");
    EXPECT_EQ(ApiKinds(m_Handle), (std::vector<int32_t>{2, 4}));
    EXPECT_EQ(raw[raw.size() - 2], 0x7FFFFF04);
    // An error code becomes a number far outside the measuring range: -10000000000 minus the error
    // number 4. The raw value stays as it came, and the position next to it is scaled as usual.
    EXPECT_DOUBLE_EQ(scaled[scaled.size() - 2], -10000000004.0);
    EXPECT_DOUBLE_EQ(scaled.back(), 1.5);
}

TEST_F(TBV8566OverTheApi, AFrameLengthTheSetupDoesNotExpectIsLogged)
{
    Create();
    m_Sim.SetEntry("answer", "OUT_ETH", "A D TIMESTAMP");
    // The process id keeps test runs at the same time out of each other's log.
    const std::string log = "/tmp/nivora-tbv8566-frame-" + std::to_string(getpid()) + ".log";
    // Errors and warnings only: every refused packet is logged.
    ASSERT_EQ(EnableLogging(m_Handle, 1, 0x7FFFFFFF, 0x0C, log.c_str(), 0, 1, 0), 0) << ApiError(m_Handle);
    ASSERT_NO_FATAL_FAILURE(OpenTcp());
    std::vector<int32_t> raw;
    std::vector<double> scaled;
    // Frames of the right length are read first, which shows that the layout of three values fits
    // before the padding begins.
    ASSERT_TRUE(ReadFrames(3, 2, raw, scaled));
    m_Sim.SetEntry("stream", "framepad", "1");
    // Three values of 4 bytes make the expected 12, and the padding adds one more value, which
    // makes 16.
    const char* kLine = "Sensor frame length (16) does not match Nivora setup (12), but no header flags are available";
    // The packets arrive on their own time, so the log is polled until the line appears or the
    // wait limit passes.
    EXPECT_TRUE(WaitUntil([&] { return T66ReadFile(log).find(kLine) != std::string::npos; }, kWaitLimitMs, 10));
    // The packets of the other length are dropped, not cut into frames.
    int32_t avail = 0;
    DataAvail(m_Handle, &avail);
    // A packet of four values let through would leave a count that is no multiple of three.
    EXPECT_EQ(avail % 3, 0);
    // Frames of the expected length are read again (the refused packets
    // still queued each report the change once more).
    m_Sim.SetEntry("stream", "framepad", "0");
    EXPECT_TRUE(ReadFrames(3, 2, raw, scaled, 1000));
    CloseSensor(m_Handle);
    // Logging ends before the file is removed, so that nothing writes to it afterwards.
    EnableLogging(m_Handle, 0, 0, 0, "", 0, 0, 0);
    std::remove(log.c_str());
}

TEST_F(TBV8566OverTheApi, RatesAndFixedTexts)
{
    Create();
    // Both answers are scripted before the open, because the sample rate is worked out from the
    // sensor's settings.
    m_Sim.SetEntry("answer", "SYNC", "MASTER_ALT");
    m_Sim.SetEntry("answer", "MEASMODE", "DIA");
    ASSERT_NO_FATAL_FAILURE(OpenPty());
    ASSERT_EQ(SetParameterInt(m_Handle, "SP_Additional", 0), 0);
    Exec("Get_AllParameters");
    Exec("Get_TransmittedDataInfo");
    EXPECT_DOUBLE_EQ(ApiDouble(m_Handle, "IA_Samplerate"), 1250.0);

    m_Sim.SetEntry("answer", "TRIGGERSOURCE", "SOFTWARE");
    // Reading the trigger source alone is enough to change the rate. With a software trigger there
    // is no fixed rate, and it is given as 0.
    Exec("Get_TriggerSource");
    Exec("Get_TransmittedDataInfo");
    EXPECT_DOUBLE_EQ(ApiDouble(m_Handle, "IA_Samplerate"), 0.0);

    Exec("Get_SensorErrorValueText");
    const std::string errors = T66Text(m_Handle, "SA_SensorErrorValueText");
    // Searching backwards from position 0 can match only at the start, so this tests how the text
    // begins.
    EXPECT_EQ(errors.rfind("0: Unknown sensor error value\r\n-4: No edge detected\r\n", 0), 0u) << errors;
    EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 9);
    EXPECT_NE(errors.find("-20: Timeout, no stop event after 10 seconds\r\n"), std::string::npos);

    Exec("Get_SensorStateDescription");
    const std::string state = T66Text(m_Handle, "SA_SensorStateDescription");
    // One line for each of 32 bits, from 0x00000001 to 0x80000000, with 31 breaks between them and
    // none after the last. Reserved bits keep their line, as 0x00000004 shows.
    EXPECT_EQ(std::count(state.begin(), state.end(), '\n'), 31);
    const std::string lastLine = "0x80000000: Shaping-state error:|active";
    // A shorter text would wrap the subtraction below to a huge position, and substr would throw.
    ASSERT_GE(state.size(), lastLine.size());
    EXPECT_EQ(state.substr(state.size() - lastLine.size()), lastLine);
    EXPECT_NE(state.find("0x00000004: Reserved\r\n"), std::string::npos);
}

// Video signals: Raw2D, 3 bytes a pixel behind the values on the serial
// link, 2 bytes a pixel in the packets; the answer has 2 bytes a pixel.
TEST_F(TBV8566OverTheApi, Raw2DVideoOverBothLinks)
{
    // Each pass makes, opens and releases its own instance, since the link is fixed at the open.
    for (const bool tcp : {false, true}) {
        SCOPED_TRACE(tcp ? "TCP/IP" : "RS-422");
        Create();
        m_Sim.SetEntry("answer", tcp ? "OUT_ETH" : "OUT_RS422", "RAW2D A");
        if (tcp) {
            ASSERT_NO_FATAL_FAILURE(OpenTcp());
        } else {
            // 12 KB of video a frame at 1000 frames a second: on the pty the
            // simulator sends it as fast as the link takes it, and after a
            // stall of its thread on a loaded machine it catches up in one
            // burst, which buries the answers of the open. The stream
            // begins once the sensor is open.
            m_Sim.SetStreaming(false);
            ASSERT_NO_FATAL_FAILURE(OpenPty());
            m_Sim.SetStreaming(true);
        }
        std::vector<char> pixels(16384);
        int32_t r = -1;
        // There is no video block until a whole frame has come in, so the command is repeated
        // every 5 ms until it succeeds or the deadline passes.
        for (const WaitDeadline deadline; r != 0 && !deadline.Passed();) {
            r = ExecSCmd(m_Handle, "Get_VideoStreamSignal");
            if (r != 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        }
        ASSERT_EQ(r, 0) << ApiError(m_Handle);
        uint32_t len = uint32_t(pixels.size());
        ASSERT_EQ(GetParameterBinary(m_Handle, "SA_VideoRaw2D", pixels.data(), &len), 0);
        // 4096 pixels of 2 bytes each.
        ASSERT_EQ(len, 8192u);
        // Low byte first: the bytes 0x34 0x12 give 0x1234. The casts to uint8_t keep a char above
        // 0x7F from being sign-extended into the high byte.
        auto pixel = [&](int j) {
            return uint16_t(uint8_t(pixels[size_t(2 * j)]) | uint8_t(pixels[size_t(2 * j + 1)]) << 8);
        };
        // The frame the block belongs to, from its first pixel.
        int64_t frame = -1;
        // The block does not say which frame it is from, so the first frame number whose first two
        // pixels both fit is taken. The limit of 200000 covers 200 seconds at 1000 frames a
        // second.
        for (uint64_t f = 0; f < 200000 && frame < 0; ++f) {
            if (NivoraSim::SignalVideoPixel(f, 2, 0, true) == pixel(0) &&
                NivoraSim::SignalVideoPixel(f, 2, 1, true) == pixel(1)) {
                frame = int64_t(f);
            }
        }
        ASSERT_GE(frame, 0);
        // Mismatches are counted, so a wrong block gives one failure and not thousands. The full
        // comparison also confirms the frame number, which was found from two pixels only.
        int wrong = 0;
        for (int j = 0; j < 4096; ++j) {
            wrong += NivoraSim::SignalVideoPixel(uint64_t(frame), 2, j, true) != pixel(j) ? 1 : 0;
        }
        EXPECT_EQ(wrong, 0);
        if (tcp) {
            Exec("Get_PossibleVideoSignals");
            EXPECT_EQ(T66Text(m_Handle, "SA_PossibleVideoSignalName#1"), "Raw");
            EXPECT_EQ(T66Text(m_Handle, "SA_PossibleVideoSignalName#2"), "Light");
            EXPECT_EQ(T66Text(m_Handle, "SA_PossibleVideoSignalName#3"), "Raw2D");
            EXPECT_EQ(ApiInt(m_Handle, "SA_PixelCount#3"), 4096);
            EXPECT_EQ(T66Text(m_Handle, "SA_ActivateSignalCmd"), "S_Command=Update_Output_ETH");
            EXPECT_EQ(T66Text(m_Handle, "SA_StaticVideoSignalName#1"), "LightCorrTable");
        }
        CloseSensor(m_Handle);
        ReleaseSensorInstance(m_Handle);
        // The handle is released, so it must not be used again. Stopping the simulator frees it
        // for the next pass on the other link.
        m_Handle = 0;
        m_Sim.Stop();
    }
}

TEST_F(TBV8566OverTheApi, TriggerModesAreReadOnceAndTheLightIsSwitchedOn)
{
    Create();
    ASSERT_EQ(SetParameterInt(m_Handle, "IP_AutomaticMode", 0), 0);
    ASSERT_NO_FATAL_FAILURE(OpenPty());
    // Automatic mode is off, so the first call has to ask for the three settings itself. The
    // second call below sends nothing and works from what was read.
    EXPECT_EQ(Exec("Is_TriggerModeActive"),
              (std::vector<std::string>{"TRIGGERSOURCE\r\n", "SHAPING OUTPUT\r\n", "MEASMODE\r\n"}));
    EXPECT_EQ(ApiInt(m_Handle, "CA_TriggerModeActive"), 0);
    EXPECT_TRUE(Exec("Is_TriggerModeActive").empty());
    CloseSensor(m_Handle);
    ReleaseSensorInstance(m_Handle);
    m_Sim.Stop();

    Create();
    // The light has to be off before the open, because automatic mode 2 switches it on while
    // opening. For the same reason the whole command list is searched below, not just the lines
    // after a mark.
    m_Sim.SetEntry("answer", "LED", "OFF");
    ASSERT_EQ(SetParameterInt(m_Handle, "IP_AutomaticMode", 2), 0);
    ASSERT_NO_FATAL_FAILURE(OpenPty());
    const std::vector<std::string> all = m_Sim.Commands();
    EXPECT_NE(std::find(all.begin(), all.end(), "LED ON\r\n"), all.end());

    // A protocol name in the wrong case is refused before anything is sent.
    const size_t mark = m_Sim.Commands().size();
    // A second instance that is never opened. The open sensor's command count shows that the
    // refusal sent nothing there either.
    const int32_t finder = CreateSensorInstance(70);
    ASSERT_GT(finder, 0);
    SetParameterString(finder, "S_Command", "Set_IPConfig");
    SetParameterInt(finder, "IP_SensorType", 70);
    SetParameterString(finder, "IP_SearchProtocol", "ssdp");
    EXPECT_EQ(SensorCommand(finder), -18);
    EXPECT_NE(ApiError(finder).find("Invalid protocol specified at IP_SearchProtocol: ssdp"), std::string::npos)
        << ApiError(finder);
    ReleaseSensorInstance(finder);
    EXPECT_EQ(m_Sim.Commands().size(), mark);
}

// Frames of five 7-bit groups a value on the serial link: a position, a
// negative calculation and a statistic carrying an error code, scaled.
TEST_F(TBV8566OverTheApi, SerialFramesOfFiveByteValues)
{
    Create();
    m_Sim.SetEntry("value", "A", "150000");
    // The two's complement of 250000: 0x100000000 - 0x0003D090 = 0xFFFC2F70. The sign must survive
    // the split into 7-bit groups and the joining, for which five groups give 35 bits, enough for
    // 32.
    m_Sim.SetEntry("value", "C4", "0xFFFC2F70");
    m_Sim.SetEntry("value", "SEG1_A_MAX", "0x7FFFFF04");
    ASSERT_NO_FATAL_FAILURE(OpenPty());
    std::vector<int32_t> raw;
    std::vector<double> scaled;
    ASSERT_TRUE(ReadFrames(3, 4, raw, scaled));
    Exec("Get_TransmittedDataInfo");
    EXPECT_EQ(ApiKinds(m_Handle), (std::vector<int32_t>{4, 67, 76}));
    ASSERT_EQ(raw.size() % 3, 0u);
    // The simulated values are constant, so every frame read must be the same. A single lost or
    // shifted byte would show as wrong values in some frame.
    for (size_t f = 0; f < raw.size(); f += 3) {
        SCOPED_TRACE(f / 3);
        EXPECT_EQ(raw[f], 150000);
        EXPECT_EQ(raw[f + 1], -250000);
        EXPECT_EQ(raw[f + 2], 0x7FFFFF04);
        EXPECT_DOUBLE_EQ(scaled[f], 1.5);
        EXPECT_DOUBLE_EQ(scaled[f + 1], -2.5);
        EXPECT_DOUBLE_EQ(scaled[f + 2], -10000000004.0);
    }
}
