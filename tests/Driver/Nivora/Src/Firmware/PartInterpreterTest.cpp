// The part interpreter run through the driver API on the update test sensor
// (a bus sensor or a capacitive Ethernet controller by its type code): what
// each step sends, what the variables carry from one step to the next, and
// how a step fails.
#include "UpdateApiFixture.h"

#include "Support/TempFolder.h"

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

// Named: the unity build puts other test files beside this one.
namespace interpretertest {

using fwtest::Answers;

std::string JsonFile(const std::string& content)
{
    return "{\"file_type\": \"Nivora Firmware File\", \"file_version\": 2, \"filename\": \"f.json\", "
           "\"sensor_match\": [], \"content\": [" +
           content + "]}";
}

std::string Entry(const char* type, const std::string& data, const std::string& extra = "")
{
    return std::string("{\"type\": \"") + type + "\", \"encoding\": \"ascii\", \"data\": \"" + data + "\"" + extra +
           "}";
}

std::string Param(const ParamExchange& p, const char* name)
{
    const ParamExchange::Entry* e = p.FindParameter(name, ParamExchange::STRING);
    return e ? std::string(e->m_StringValue.c_str(), size_t(e->m_StringValue.GetLength())) : "<missing>";
}

int32 IntParam(const ParamExchange& p, const char* name)
{
    const ParamExchange::Entry* e = p.FindParameter(name, ParamExchange::INT32);
    return e ? e->GetInt() : -12345;
}

std::vector<UpdateTestSensor::Command> CommandsNamed(const std::string& name)
{
    std::vector<UpdateTestSensor::Command> out;
    for (const UpdateTestSensor::Command& c : UpdateTestSensor::Log())
        if (c.name == name)
            out.push_back(c);
    return out;
}

class PartInterpreter : public fwtest::UpdateApiFixture {
protected:
    // Once per case: the registration goes first, so that the next one
    // replaces the real class, not the previous registration.
    void Open(int32_t type)
    {
        if (m_Handle > 0)
            ReleaseSensorInstance(m_Handle);
        m_Handle = 0;
        m_Registration.reset();
        m_Pty.Close();
        Create(type);
        UpdateTestSensor::Answer("Get_FirmwareVersion", Answers({{"SA_Sensor", "ZK-77"}}));
    }

    void EnableLog()
    {
        m_Folder = std::make_unique<nivoratest::TempFolder>("nivora-interpreter");
        ASSERT_TRUE(m_Folder->Ok());
        ASSERT_EQ(0,
                  EnableLogging(m_Handle, 1, 0x7FFFFFFF, 0x7FFFFFFF, (m_Folder->Path() + "/u.log").c_str(), 0, 1, 0));
    }

    std::string LogText()
    {
        std::ifstream in(m_Folder->Path() + "/u.log");
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    // Prepares, starts and polls to the end; the lines posted and the
    // ending poll's result.
    struct Run {
        int32_t result = -12345;
        double progress = -1.0;  // of the ending poll
        std::vector<std::string> lines;
        // Per poll: the lines received so far and the progress.
        std::vector<std::pair<size_t, double>> polls;
        std::string last() const { return lines.empty() ? std::string() : lines.back(); }
        bool Has(const std::string& line) const { return std::find(lines.begin(), lines.end(), line) != lines.end(); }
    };
    Run Update(const std::string& content)
    {
        Run run;
        ClearAllParameters(m_Handle);
        const std::string file = JsonFile(content);
        SetParameterBinary(m_Handle, "XP_JSONFirmware", file.data(), int32_t(file.size()));
        if (Command("Prepare_UpdateFirmware") != 0) {
            ADD_FAILURE() << Error();
            return run;
        }
        if (Command("Start_UpdateFirmware") != 0) {
            ADD_FAILURE() << Error();
            return run;
        }
        for (int i = 0; i < 2000; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            const Poll p = GetProgress();
            size_t pos = 0;
            while (!p.description.empty()) {
                const size_t end = p.description.find("\r\n", pos);
                run.lines.push_back(p.description.substr(pos, end == std::string::npos ? end : end - pos));
                if (end == std::string::npos)
                    break;
                pos = end + 2;
            }
            run.polls.emplace_back(run.lines.size(), p.progress);
            if (p.result != 0 || (p.finished == 1 && p.progress == 1.0)) {
                run.result = p.result;
                run.progress = p.progress;
                return run;
            }
        }
        ADD_FAILURE() << "the update did not end";
        return run;
    }

    std::unique_ptr<nivoratest::TempFolder> m_Folder;
};

TEST_F(PartInterpreter, AStartAddressFromAVariableOrATextPlacesEveryCodeBlock)
{
    const struct {
        const char* start;
        const char* failure;  // null: the blocks go to 4096, 4098, 4100
    } cases[] = {
        {"${id}", nullptr},
        {"0x1000", nullptr},
        {"0X1000", nullptr},
        {"4096", nullptr},
        {"${short}", "Update failed (start address not found at ZKBUS_CODE_BURN)"},
        {"${none}", "Update failed (start address not found at ZKBUS_CODE_BURN)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.start);
        Open(43);
        UpdateTestSensor::Answer("Get_ConfigParameter", Answers({{"SA_Value", "4096"}}));
        UpdateTestSensor::Answer("DPV1_Read", Answers({{"SA_BlockData", "ab"}}));
        UpdateTestSensor::Answer("Code_Burn", ParamExchange());
        const Run run = Update(
            Entry("ZKBUS_READ_CONFIG_PARAMETER", "${id}", ", \"parameter_name\": \"Start\"") + ", " +
            Entry("ZKBUS_DPV1_READ", "${short}", ", \"block_number\": \"5\", \"block_index\": 0, \"block_length\": 2") +
            ", " +
            Entry("ZKBUS_CODE_BURN", "abcde",
                  std::string(", \"start_address\": \"") + c.start + "\", \"block_length\": 2"));
        const std::vector<UpdateTestSensor::Command> burns = CommandsNamed("Code_Burn");
        if (c.failure) {
            EXPECT_EQ(c.failure, run.last());
            EXPECT_NE(0, run.result) << "a failed update ended without an error";
            EXPECT_TRUE(burns.empty());
        } else {
            EXPECT_EQ(0, run.result) << Error();
            EXPECT_EQ("Update successfully finished", run.last());
            const std::vector<std::string> expected = {std::string("\x00\x10\x00\x00", 4) + "ab",
                                                       std::string("\x02\x10\x00\x00", 4) + "cd",
                                                       std::string("\x04\x10\x00\x00", 4) + "e"};
            std::vector<std::string> sent;
            for (const auto& b : burns) {
                sent.push_back(Param(b.params, "SP_BurnData"));
                EXPECT_EQ(int32(sent.back().size()), IntParam(b.params, "SP_BlockLength"));
                // The bus class answers it before the update guard: sent without the flag.
                EXPECT_EQ(nullptr, b.params.FindParameter("CP_InsideFirmwareUpdate"));
            }
            EXPECT_EQ(expected, sent);
        }
        ReleaseSensorInstance(m_Handle);
        m_Handle = 0;
    }
}

TEST_F(PartInterpreter, AMismatchEndsAtOnceWhateverTheRetryCount)
{
    const struct {
        const char* type;
        const char* command;
        ParamExchange answer;
        const char* expected;
        const char* failure;
    } cases[] = {
        // Differs only in case.
        {"ZKBUS_CHECK_DIAGNOSTIC_INFO", "Get_DiagnosticInfo", Answers({{"SA_DiagnosticInfo", "ALL OK"}}), "all ok",
         "Update failed (diagnostic info does not match)"},
        {"ZKBUS_CHECK_FIRMWARE_VERSION", "Get_FirmwareVersion",
         Answers({{"SA_Sensor", "ZK-77"}, {"CA_FirmwareVersion", "1.2"}}), "1.3",
         "Update failed (expected firmware version does not match)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        Open(43);
        UpdateTestSensor::Answer(c.command, c.answer);
        const Run run = Update(Entry(c.type, c.expected, ", \"retry_count\": 5, \"sleep_time\": 10"));
        EXPECT_EQ(c.failure, run.last());
        EXPECT_EQ(-21, run.result);
        const size_t before = std::string(c.command) == "Get_FirmwareVersion" ? 1 : 0;  // Prepare asked once
        EXPECT_EQ(before + 1, CommandsNamed(c.command).size());
        ReleaseSensorInstance(m_Handle);
        m_Handle = 0;
    }
}

TEST_F(PartInterpreter, AGeneratedValueIsTheReadValueOrTheOperand)
{
    for (const char* operand : {"0x10", "16", "0X10"}) {
        SCOPED_TRACE(operand);
        Open(43);
        UpdateTestSensor::Answer("Get_ConfigParameter", Answers({{"SA_Value", "5"}}));
        UpdateTestSensor::Answer("Set_ConfigParameter", ParamExchange());
        const Run run = Update(Entry(
            "ZKBUS_WRITE_CONFIG_PARAMETER", "",
            std::string(
                ", \"parameter_name\": \"Mode\", \"generate\": [{\"source\": \"config_parameter\", \"parameter\": "
                "\"Mode\", \"operation\": \"OR\", \"operand\": \"") +
                operand + "\"}]"));
        EXPECT_EQ(0, run.result) << Error();
        const std::vector<std::string> names = UpdateTestSensor::CommandNames();
        EXPECT_EQ(std::vector<std::string>({"Get_FirmwareVersion", "Get_ConfigParameter", "Set_ConfigParameter"}),
                  names);
        const auto sets = CommandsNamed("Set_ConfigParameter");
        ASSERT_EQ(1u, sets.size());
        EXPECT_EQ("21", Param(sets[0].params, "SP_Value"));
        EXPECT_EQ("Mode", Param(sets[0].params, "SP_ParameterName"));
        ReleaseSensorInstance(m_Handle);
        m_Handle = 0;
    }
}

TEST_F(PartInterpreter, TheTableIsWrittenBackLineByLineAndHiddenValuesNeverReachTheLog)
{
    Open(43);
    EnableLog();
    const std::string table = "1\tGain  \tint32\t0\t1000\t \t 160\t10\tplain value\r\n"
                              "7\tPassword\tchar\t0\t0\t \t 160\t1\tsecret-table-value\r\n"
                              "9\tList\tchar\t0\t0\t \t 160\t1\ta\tb\tc\r\n";
    UpdateTestSensor::Answer("Get_ConfigDescription", Answers({{"SA_ConfigDescription", table.c_str()}}));
    UpdateTestSensor::Answer("Get_ConfigParameter", Answers({{"SA_Value", "secret-read-value"}}));
    UpdateTestSensor::Answer("Set_ConfigParameter", ParamExchange());
    const Run run =
        Update(Entry("ZKBUS_READ_CONFIG_PARAMETER", "${old}", ", \"parameter_name\": \"Password\"") + ", " +
               Entry("ZKBUS_READ_CONFIG_DESCRIPTION", "${cfg}") + ", " +
               Entry("ZKBUS_WRITE_CONFIG_PARAMETER", "secret-written-value",
                     ", \"parameter_name\": \"Password\", \"hide_at_logging\": true") +
               ", " +
               // A value generated from the read one: hidden as well.
               Entry("ZKBUS_WRITE_CONFIG_PARAMETER", "",
                     ", \"parameter_name\": \"Password\", \"generate\": [{\"source\": \"config_parameter\", "
                     "\"parameter\": \"Password\", \"operation\": \"OR\", \"operand\": \"0x10\"}]") +
               ", " + Entry("ZKBUS_WRITE_CONFIG_DESCRIPTION", "${cfg}", ", \"block_count\": 3, \"block_duration\": 5"));
    EXPECT_EQ(0, run.result) << Error();
    EXPECT_EQ("Update successfully finished", run.last());

    const auto sets = CommandsNamed("Set_ConfigParameter");
    ASSERT_EQ(5u, sets.size());
    EXPECT_EQ("secret-written-value", Param(sets[0].params, "SP_Value"));
    EXPECT_EQ(1, IntParam(sets[0].params, "CP_HideAtLogging"));
    EXPECT_EQ("16", Param(sets[1].params, "SP_Value"));
    EXPECT_EQ(1, IntParam(sets[1].params, "CP_HideAtLogging"));
    const struct {
        const char* name;
        int32 id;
        const char* value;
        bool hidden;
    } lines[] = {
        {"Gain", 1, "plain value", false},
        {"Password", 7, "secret-table-value", true},
        {"List", 9, "a\tb\tc", false},
    };
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(lines[i].name);
        const ParamExchange& p = sets[i + 2].params;
        EXPECT_EQ(lines[i].name, Param(p, "SP_ParameterName"));
        EXPECT_EQ(lines[i].id, IntParam(p, "SP_ParameterID"));
        EXPECT_EQ(lines[i].value, Param(p, "SP_Value"));
        EXPECT_EQ(lines[i].hidden ? 1 : -12345, IntParam(p, "CP_HideAtLogging"));
    }
    const std::string log = LogText();
    ASSERT_NE(std::string::npos, log.find("ZKBUS_WRITE_CONFIG_DESCRIPTION, calling WriteConfigDescription"));
    EXPECT_NE(std::string::npos, log.find("plain value"));
    for (const char* secret : {"secret-read-value", "secret-table-value", "secret-written-value"})
        EXPECT_EQ(std::string::npos, log.find(secret)) << secret;
    // The log writes a tab as a backslash and "t".
    EXPECT_NE(std::string::npos, log.find(R"(7\tPassword\tchar\t0\t0\t \t 160\t1\t***)"));
}

TEST_F(PartInterpreter, AnUnparsableTableLineStopsTheWriteAfterTheLinesBeforeIt)
{
    Open(43);
    UpdateTestSensor::Answer("Get_ConfigDescription",
                             Answers({{"SA_ConfigDescription", "1\tGain\tint32\t0\t1\t \t 160\t1\t5\r\n\r\n"
                                                               "2\tMode\tint32\t0\t1\t \t 160\t1\t6"}}));
    UpdateTestSensor::Answer("Set_ConfigParameter", ParamExchange());
    const Run run = Update(Entry("ZKBUS_READ_CONFIG_DESCRIPTION", "${cfg}") + ", " +
                           Entry("ZKBUS_WRITE_CONFIG_DESCRIPTION", "${cfg}"));
    EXPECT_EQ("Update failed (at WriteConfigDescription)", run.last());
    EXPECT_EQ(-18, run.result);
    EXPECT_NE(std::string::npos, Error().find("Parameter '' cannot be parsed"));
    EXPECT_EQ(1u, CommandsNamed("Set_ConfigParameter").size());
}

TEST_F(PartInterpreter, CodeReadLengthsAndDigests)
{
    const struct {
        const char* name;
        std::string extra;
        int32_t result;
        size_t reads;
    } cases[] = {
        // No read: the digest of no data.
        {"nothing to read", ", \"block_length\": 16, \"read_length\": 0", 0, 0},
        // A block length of 0 would never get through the data.
        {"block length 0", ", \"block_length\": 0, \"read_length\": 10", -18, 0},
        {"length from a short variable", ", \"block_length\": 16, \"read_length\": \"${short}\"", -18, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Open(43);
        UpdateTestSensor::Answer("DPV1_Read", Answers({{"SA_BlockData", "ab"}}));
        UpdateTestSensor::Answer("Start_Code_Read", ParamExchange());
        UpdateTestSensor::Answer("Code_Read", ParamExchange());
        const Run run = Update(
            Entry("ZKBUS_DPV1_READ", "${short}", ", \"block_number\": \"5\", \"block_index\": 0, \"block_length\": 2") +
            ", " +
            Entry("ZKBUS_CODE_READ", "d41d8cd98f00b204e9800998ecf8427e", ", \"start_address\": \"0x20\"" + c.extra));
        EXPECT_EQ(c.result, run.result) << Error();
        EXPECT_EQ(c.reads, CommandsNamed("Code_Read").size());
        if (c.result == 0) {
            const auto starts = CommandsNamed("Start_Code_Read");
            ASSERT_EQ(1u, starts.size());
            EXPECT_EQ(0x20, IntParam(starts[0].params, "SP_StartAddress"));
        }
        ReleaseSensorInstance(m_Handle);
        m_Handle = 0;
    }
}

// The table write and a code burn from a variable replace their estimate by
// what they really write; a restarted walk must not take the estimate off
// the expected duration again, or the bar stops and never reaches its end.
TEST_F(PartInterpreter, ARestartedWalkCorrectsTheExpectedDurationOnce)
{
    Open(43);
    UpdateTestSensor::Answer("Get_ConfigDescription",
                             Answers({{"SA_ConfigDescription", "1\tGain\tint32\t0\t1\t \t 160\t1\t5"}}));
    UpdateTestSensor::Answer("Set_ConfigParameter", ParamExchange());
    UpdateTestSensor::Answer("DPV1_Read", Answers({{"SA_BlockData", "abcdef"}}));
    UpdateTestSensor::Answer("Code_Burn", ParamExchange());
    UpdateTestSensor::Answer("Start_Code_Read", ParamExchange());
    UpdateTestSensor::Answer("Process_Function", ParamExchange());
    UpdateTestSensor::Fail("Code_Read", ERR_READING_SENSOR_DATA, "read failed");
    const Run run = Update(
        Entry("ZKBUS_READ_CONFIG_DESCRIPTION", "${cfg}") + ", " +
        Entry("ZKBUS_WRITE_CONFIG_DESCRIPTION", "${cfg}", ", \"block_count\": 100000, \"block_duration\": 10") + ", " +
        Entry("ZKBUS_DPV1_READ", "${code}", ", \"block_number\": \"5\", \"block_index\": 0, \"block_length\": 6") +
        ", " +
        Entry("ZKBUS_CODE_BURN", "${code}",
              ", \"start_address\": \"0\", \"block_length\": 4, \"block_count\": 100000, \"sleep_after_block\": 10") +
        ", " + Entry("ZKBUS_FUNCTION", "ResetSensor", ", \"sleep_time\": 300") + ", " +
        Entry("ZKBUS_CODE_READ", "d41d8cd98f00b204e9800998ecf8427e",
              ", \"start_address\": \"0\", \"block_length\": 16, \"read_length\": 16, \"retry_count\": 2"));
    EXPECT_EQ(2, std::count(run.lines.begin(), run.lines.end(), "Update failed (at CodeRead), retry..."));
    EXPECT_EQ("Update failed (at CodeRead)", run.last());
    EXPECT_EQ(ERR_READING_SENSOR_DATA, run.result);
    EXPECT_EQ(1.0, run.progress);
    EXPECT_EQ(3u, CommandsNamed("Code_Read").size());
    // The last walk's wait moves the bar again.
    double lastWalk = 0.0;
    for (size_t i = 0; i + 1 < run.polls.size(); ++i)
        if (std::count(run.lines.begin(), run.lines.begin() + long(run.polls[i].first),
                       "Update failed (at CodeRead), retry...") == 2)
            lastWalk = std::max(lastWalk, run.polls[i].second);
    EXPECT_GT(lastWalk, 0.1) << "the bar stood still in the restarted walk";
}

TEST_F(PartInterpreter, AStepWithoutItsResultVariableFailsWithAnError)
{
    Open(43);
    UpdateTestSensor::Answer("DPV1_Read", Answers({{"SA_BlockData", "ab"}}));
    const Run run =
        Update(Entry("ZKBUS_DPV1_READ", "plain", ", \"block_number\": \"5\", \"block_index\": 0, \"block_length\": 2") +
               ", " + Entry("ZKBUS_FUNCTION", "ResetSensor"));
    EXPECT_EQ("Update failed (no result variable at ZKBUS_DPV1_READ specified)", run.last());
    EXPECT_NE(0, run.result);
    EXPECT_TRUE(CommandsNamed("DPV1_Read").empty());
    EXPECT_TRUE(CommandsNamed("Process_Function").empty());
}

TEST_F(PartInterpreter, FunctionsAreSentByTheirIndex)
{
    Open(43);
    UpdateTestSensor::Answer("Process_Function", ParamExchange());
    const Run run = Update(Entry("ZKBUS_FUNCTION", "ResetBootloader") + ", " + Entry("ZKBUS_FUNCTION", "Reboot"));
    EXPECT_EQ("Update failed (at ProcessFunction)", run.last());
    EXPECT_TRUE(run.Has("Start bootloader"));
    EXPECT_NE(std::string::npos, Error().find("Specified function not supported."));
    const auto calls = CommandsNamed("Process_Function");
    ASSERT_EQ(1u, calls.size());
    EXPECT_EQ(2, IntParam(calls[0].params, "SP_CommandIndex"));
}

TEST_F(PartInterpreter, ControllerCommandsEndTheUpdateOnAnErrorButARestartMayLoseItsAnswer)
{
    const struct {
        const char* name;
        const char* data;
        ERR_CODE code;
        const char* last;
        int32_t result;
        bool closeFails = false;
    } cases[] = {
        {"restart without an answer", "\\u0001", ERR_TIMEOUT_READING_FROM_SENSOR, "Update successfully finished", 0},
        {"restart refused", "\\u0001", ERR_SENSOR_ANSWER_ERROR, "Update failed (sensor returned error)", -16},
        {"other command without an answer", "\\u0002", ERR_TIMEOUT_READING_FROM_SENSOR,
         "Update failed (sensor returned error)", -8},
        {"closing after the restart fails", "\\u0001", ERR_TIMEOUT_READING_FROM_SENSOR,
         "Update failed (at closing sensor)", ERR_HW_COMMUNICATION, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Open(33);
        UpdateTestSensor::Fail("Cmd_Generic", c.code, "no FLASHOK");
        if (c.closeFails)
            UpdateTestSensor::Fail("Close", ERR_HW_COMMUNICATION, "port gone");
        const Run run = Update(
            Entry("Capa_Eth_Command", c.data,
                  ", \"start_address\": \"0\", \"block_length\": 16, \"large_address\": 0, "
                  "\"retry_count\": 1, \"sleep_time\": 10") +
            ", " + Entry("Capa_Eth_FW", "", ", \"start_address\": \"0\", \"block_length\": 16, \"large_address\": 0"));
        EXPECT_EQ(c.last, run.last());
        EXPECT_EQ(c.result, run.result) << Error();
        // The part after a failed command never runs.
        EXPECT_EQ(c.result == 0, run.Has("Writing firmware"));
        // The sensor is open again after the restart: a command reaches it.
        if (c.result == 0) {
            UpdateTestSensor::Answer("Get_Info", ParamExchange());
            EXPECT_EQ(0, Command("Get_Info")) << Error();
        }
        ReleaseSensorInstance(m_Handle);
        m_Handle = 0;
    }
}

}  // namespace interpretertest

// The steps called on the updater of the test sensor, for what the API does not show.
namespace interpreterdirecttest {

using fwtest::Answers;
using interpretertest::IntParam;
using interpretertest::Param;

class BusSteps : public fwtest::DirectUpdateFixture {};

TEST_F(BusSteps, TheTableWriteCorrectsTheExpectedDurationByItsLines)
{
    UpdateFirmware& u = Open(43);
    UpdateTestSensor::Answer("Set_ConfigParameter", ParamExchange());
    std::string table;
    for (int i = 1; i <= 10; ++i)
        table +=
            std::to_string(i) + "\tP" + std::to_string(i) + "\tuint8\t0\t1\t \t 160\t1\t" + std::to_string(i) + "\r\n";
    ParamExchange p;
    p.SetParameter("FP_ConfigParameter", XJStringA(table.c_str()), true);
    p.SetParameter("FP_BlockDuration", 50.0, true);
    p.SetParameter("FP_WriteDuration", 300.0, true);
    FirmwarePart part(43, FirmwarePart::ZKBUS_WRITE_CONFIG_DESCRIPTION, p);
    u.ExtendUpdateDuration(1000.0);
    const double before = u.UpdateDuration();
    ASSERT_EQ(0, u.WriteConfigDescription(part)) << TakeError();
    EXPECT_DOUBLE_EQ(before + 200.0, u.UpdateDuration());
    EXPECT_EQ(10u, UpdateTestSensor::Log().size());
}

TEST_F(BusSteps, AGivenValueIsWrittenAsItIsAndABlockNumberAbove255IsRefused)
{
    UpdateFirmware& u = Open(43);
    UpdateTestSensor::Answer("Set_ConfigParameter", ParamExchange());
    UpdateTestSensor::Answer("DPV1_Read", Answers({{"SA_BlockData", "x"}}));
    ParamExchange set;
    set.SetParameter("FP_Data", XJStringA("7"), true);
    set.SetParameter("FP_ParameterID", int32_t(4), true);
    set.SetParameter("FP_Operation", XJStringA("OR"), true);
    set.SetParameter("FP_Operand", XJStringA("0x10"), true);
    FirmwarePart setPart(43, FirmwarePart::ZKBUS_WRITE_CONFIG_PARAMETER, set);
    ASSERT_EQ(0, u.SetConfigParameter(setPart)) << TakeError();
    ASSERT_EQ(std::vector<std::string>{"Set_ConfigParameter"}, UpdateTestSensor::CommandNames());
    EXPECT_EQ("7", Param(UpdateTestSensor::Log()[0].params, "SP_Value"));
    EXPECT_EQ(4, IntParam(UpdateTestSensor::Log()[0].params, "SP_ParameterID"));

    ParamExchange read;
    read.SetParameter("FP_BlockNumber", int32_t(256), true);
    read.SetParameter("FP_BlockIndex", int32_t(0), true);
    read.SetParameter("FP_BlockLength", int32_t(1), true);
    FirmwarePart readPart(43, FirmwarePart::ZKBUS_DPV1_READ, read);
    EXPECT_EQ(ERR_WRONG_PARAMETER, u.DPV1Read(readPart));
    EXPECT_NE(std::string::npos, TakeError().find("FP_BlockNumber"));
    EXPECT_EQ(1u, UpdateTestSensor::Log().size());
}

}  // namespace interpreterdirecttest
