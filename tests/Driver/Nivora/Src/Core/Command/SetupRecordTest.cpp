// Setup records: writing with "Get_Setup", checking and replaying with "Set_Setup".
#include "ScriptSensor.h"

#include "Src/Core/SensorCommandLog.h"

#include "Base/DriverUtil.h"
#include "Support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <regex>
#include <unistd.h>

namespace {

// Stored setups that load by a command of their own and save with another.
class StoredSetupSensor : public ScriptSensor {
public:
    using ScriptSensor::ScriptSensor;

    // Holds no state of its own: the index is -1 on each call, whatever LoadSetup was called with
    // before.
    int32 GetActParamSetIndex(XJStringA&, double*) override { return -1; }
    int32 GetStoredSetupCount(XJStringA&, double*) override { return 2; }
    // Notes the index and supplies the heading of the section, but sends nothing to the device.
    // The fake therefore answers the queries for each stored setup with the same scripted values.
    bool LoadSetup(XJStringA&, int32 index, XJStringA& header, bool, double*) override
    {
        m_Loaded.push_back(index);
        header.Format("\r\n# Stored Setup #%d\r\n", int(index));
        return true;
    }
    // Builds the closing line of a stored section, for index 2 S_Command="Save_Parameters"
    // SP_ParameterSet=2. The parameter object is made anew for each call because
    // AppendSetupCommandLine empties the one it is given.
    bool AddSaveSetupCommand(XJStringA& text, int32 index, double*) override
    {
        ParamExchange p;
        p.SetParameter("SP_ParameterSet", index, true);
        return AppendSetupCommandLine(text, "Save_Parameters", &p, true);
    }

    // Indices in the order of the LoadSetup calls, which differs from the order of the sections in
    // the record.
    std::vector<int32> m_Loaded;
};

// The first three entries answer the bare keywords that reading a setting sends, the last three
// echo the commands that write the same values back. A test can change an answer by adding the
// same command again, as the unreadable-setting test does with NAME.
void ScriptTheSettings()
{
    FakeHWInterface::AddAnswer("UNIT\r\n", "UNIT 2\r\n");
    FakeHWInterface::AddAnswer("NAME\r\n", "NAME \"front\"\r\n");
    FakeHWInterface::AddAnswer("GAIN\r\n", "GAIN 1.5\r\n");
    FakeHWInterface::AddAnswer("UNIT 2\r\n", "UNIT 2\r\n");
    FakeHWInterface::AddAnswer("NAME \"front\"\r\n", "NAME \"front\"\r\n");
    FakeHWInterface::AddAnswer("GAIN 1.5\r\n", "GAIN 1.5\r\n");
}

// A first line that passes the header check, so that the lines after it alone decide the result.
// Its sensor name has to equal ScriptSensor::kName, including case.
const char* const kHeader = "# Version=1 Sensor=\"SCRIPTSENSOR\" Date=\"2026-01-02\" Time=\"10:11:12.013\"\r\n";

// Each test runs on its own open sensor with the settings already scripted.
class SetupRecordTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure here makes gtest skip the test body, so no test runs on a sensor that
        // did not open.
        ASSERT_EQ(f.Open(), 0);
        ScriptTheSettings();
    }
    ScriptSensor& S() { return f.Sensor(); }
    // Passes the record as a parameter value instead of as command text, so its quotes and line
    // ends need no escaping. The command's result is kept before GetError is called, and the error
    // text is handed out only when the caller asks for it.
    ERR_CODE Replay(const std::string& record, std::string* error = nullptr)
    {
        ParamExchange p{XJStringA("Set_Setup")};
        p.SetParameter("SP_SetupRecord", XJStringA(record.c_str()), true);
        const ERR_CODE r = f.Run(p);
        XJStringA text;
        S().GetError(text);
        if (error) {
            *error = text.c_str();
        }
        return r;
    }

    ScriptSensorFixture f;
};

}  // namespace

TEST_F(SetupRecordTest, WrittenRecordReplaysEverySettingAsItsSetCommand)
{
    ParamExchange answer;
    ASSERT_EQ(f.Run("S_Command=\"Get_Setup\"", &answer), 0);
    const std::string record = StringParam(answer, "SA_SetupRecord");
    // Date and time change with each run, so the first line is matched by pattern while the
    // settings below are compared literally.
    EXPECT_TRUE(
        std::regex_search(record, std::regex("^# Version=1 Sensor=\"SCRIPTSENSOR\" Date=\"\\d{4}-\\d{2}-\\d{2}\" "
                                             "Time=\"\\d{2}:\\d{2}:\\d{2}\\.\\d{3}\"\r\n")))
        << record;
    const std::string body = "\r\n# Current Setup (RAM)\r\n"
                             "S_Command=\"Set_Unit\" SP_Unit=2\r\n"
                             "S_Command=\"Set_Name\" SP_Name=\"front\"\r\n"
                             "S_Command=\"Set_Gain\" SP_Gain=1.5\r\n";
    // Without this check a record shorter than the body would make the unsigned subtraction below
    // wrap, and substr would throw.
    ASSERT_GE(record.size(), body.size());
    EXPECT_EQ(record.substr(record.size() - body.size()), body);
    EXPECT_EQ(f.Sent(), (std::vector<std::string>{"UNIT\r\n", "NAME\r\n", "GAIN\r\n"}));

    // The list of sent commands keeps growing, so the three queries of the writer have to be
    // skipped when the replay is checked.
    const size_t before = f.Sent().size();
    // Comment and empty lines are passed over.
    ASSERT_EQ(Replay(record + "\r\n   # a remark\r\n"), 0);
    // Sent() returns a new vector on each call; one copy is kept so that both iterators below
    // belong to the same vector.
    const std::vector<std::string> sent = f.Sent();
    EXPECT_EQ(std::vector<std::string>(sent.begin() + long(before), sent.end()),
              (std::vector<std::string>{"UNIT 2\r\n", "NAME \"front\"\r\n", "GAIN 1.5\r\n"}));
}

TEST_F(SetupRecordTest, HeaderIsChecked)
{
    struct Case {
        std::string record;
        const char* text;
    };
    // Apart from the empty record, each case has a single defect in its first line and a valid
    // Set_Unit line after it, so the expected text tells which check refused it. The last case
    // differs from the real sensor name in case only.
    const Case cases[] = {
        {"", "Parameter SP_SetupRecord must not be empty"},
        {"# Version=2 Sensor=\"SCRIPTSENSOR\"\r\nS_Command=\"Set_Unit\" SP_Unit=2\r\n",
         "Unsupported Version at first line"},
        {"# Sensor=\"SCRIPTSENSOR\"\r\nS_Command=\"Set_Unit\" SP_Unit=2\r\n", "Cannot extract Version from first line"},
        {"# Version=1\r\nS_Command=\"Set_Unit\" SP_Unit=2\r\n", "Cannot extract Sensor from first line"},
        {"# Version=1 Sensor=\"scriptsensor\"\r\nS_Command=\"Set_Unit\" SP_Unit=2\r\n",
         "Sensor at first line does not match current sensor"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::string error;
        EXPECT_EQ(Replay(c.record, &error), ERR_WRONG_PARAMETER);
        EXPECT_NE(error.find(c.text), std::string::npos) << error;
    }
    // The valid Set_Unit lines were not sent either: a bad header refuses the record before its
    // first command.
    EXPECT_TRUE(f.Sent().empty());
    // Spaces around the equals signs and leading zeros are accepted, so 001 counts as version 1.
    // Date and Time may be absent.
    EXPECT_EQ(Replay(std::string("# Version = 001 Sensor = \"SCRIPTSENSOR\"\r\nS_Command=\"Set_Unit\" SP_Unit=2\r\n")),
              0);
}

TEST_F(SetupRecordTest, RefusedLinesAreLoggedAndReplayGoesOn)
{
    // The device does answer here, with an error. That is what separates this case from the silent
    // device in the next test.
    FakeHWInterface::AddAnswer("UNIT 7\r\n", "ERR 5 out of range\r\n");
    const std::string record =
        std::string(kHeader) + "S_Command=\"Set_Unit\" SP_Unit=7\r\n" + "S_Command=\"Set_Gain\" SP_Gain=1.5\r\n";
    // The refused value leaves the result at 0; the log line checked below is where it shows.
    ASSERT_EQ(Replay(record), 0);
    EXPECT_EQ(f.Sent(), (std::vector<std::string>{"UNIT 7\r\n", "GAIN 1.5\r\n"}));
    EXPECT_TRUE(f.Log().Contains("Command failed (error ignored): S_Command=\"Set_Unit\" SP_Unit=7"));
}

TEST_F(SetupRecordTest, OtherFailuresStopTheReplay)
{
    // No answer is scripted for UNIT 3, so this command times out. The timeout in the line itself
    // shortens the wait to 20 ms from the sensor's default of 100 ms.
    const std::string record = std::string(kHeader) +
                               "S_Command=\"Set_Unit\" SP_Unit=3 CP_SensorAnswerTimeout=20.0\r\n" +
                               "S_Command=\"Set_Gain\" SP_Gain=1.5\r\n";
    std::string error;
    EXPECT_EQ(Replay(record, &error), ERR_TIMEOUT_READING_FROM_SENSOR);
    // GAIN is missing because the replay ended at the timeout.
    EXPECT_EQ(f.Sent(), std::vector<std::string>{"UNIT 3\r\n"});
    // The error text names the command of the record at which the replay stopped.
    EXPECT_NE(error.find("(at ZKSensor::SetSensorSetup (Set_Unit))"), std::string::npos) << error;
}

TEST_F(SetupRecordTest, DriverCommandsInARecordAreRefused)
{
    const nivoratest::TempFolder dir("nivora_setup");
    ASSERT_TRUE(dir.Ok());
    const std::string logFile = dir.File("planted.txt");
    // Seven lines that must be refused, among them a nested Set_Setup and a line without any
    // S_Command, followed by one ordinary setting.
    const std::string record = std::string(kHeader) + "S_Command=\"Enable_Logging\" IP_EnableLogging=1 IP_LogFile=\"" +
                               logFile + "\"\r\n" + "S_Command=\"Cmd_Generic\" SP_CmdStr=\"RESET\\r\\n\"\r\n" +
                               "S_Command=\"Set_IPConfig\" IP_Address=\"10.0.0.9\"\r\n" +
                               "S_Command=\"Prepare_UpdateFirmware\"\r\n" + "S_Command=\"Start_HTTP2SensorProxy\"\r\n" +
                               "S_Command=\"Set_Setup\" SP_SetupRecord=\"\"\r\n" + "SP_Unit=1\r\n" +
                               "S_Command=\"Set_Unit\" SP_Unit=2\r\n";
    std::string error;
    // Refusals are collected and reported together, in record order, after the remaining lines
    // have run. The result is therefore an error although UNIT 2 was still sent.
    EXPECT_EQ(Replay(record, &error), ERR_WRONG_PARAMETER);
    EXPECT_NE(error.find("Enable_Logging, Cmd_Generic, Set_IPConfig, Prepare_UpdateFirmware, Start_HTTP2SensorProxy, "
                         "Set_Setup, (no S_Command)"),
              std::string::npos)
        << error;
    EXPECT_EQ(f.Sent(), std::vector<std::string>{"UNIT 2\r\n"});
    // A result other than 0 from access means that the file does not exist, so the Enable_Logging
    // line had no effect. The unchanged number of logs below confirms it.
    EXPECT_NE(access(logFile.c_str(), F_OK), 0);
    EXPECT_EQ(S().GetSensorLogs().GetCount(), 1);
    EXPECT_TRUE(f.Log().Contains("Command not allowed in a setup record (refused): S_Command=\"Cmd_Generic\""));
}

TEST_F(SetupRecordTest, OnlyLinesTheSetupWriterProducesAreReplayed)
{
    // Commands of the class that look like settings but that its setup
    // writer never writes: an Update_ command, a Set_ without its Get_, and
    // names the table does not hold at all.
    const std::string record = std::string(kHeader) + "S_Command=\"Update_Special\" SP_Special=1\r\n" +
                               "S_Command=\"Save_Everything\"\r\n" + "S_Command=\"Reset_Factory\"\r\n" +
                               "S_Command=\"Edit_Table\"\r\n" + "S_Command=\"Set_Info\"\r\n" +
                               "S_Command=\"Set_Unit\" SP_Unit=2\r\n";
    std::string error;
    EXPECT_EQ(Replay(record, &error), ERR_WRONG_PARAMETER);
    EXPECT_NE(error.find("Commands that a setup record cannot hold were refused: Update_Special, Save_Everything, "
                         "Reset_Factory, Edit_Table, Set_Info"),
              std::string::npos)
        << error;
    // None of the five refused names caused any traffic, and the valid line after them was still
    // replayed.
    EXPECT_EQ(f.Sent(), std::vector<std::string>{"UNIT 2\r\n"});
}

TEST_F(SetupRecordTest, UnreadableSettingIsNamedAndTheOthersAreStillWritten)
{
    // Takes the place of the scripted NAME answer, so reading this one setting fails while UNIT
    // and GAIN still work.
    FakeHWInterface::AddAnswer("NAME\r\n", "ERR 9 no name\r\n");
    ParamExchange answer;
    // A warning, not a failure: the record is still delivered in the answer parameters.
    EXPECT_EQ(f.Run("S_Command=\"Get_Setup\"", &answer), ERR_WARNING);
    XJStringA text;
    ASSERT_EQ(S().GetError(text), ERR_WARNING);
    EXPECT_NE(std::string(text.c_str()).find("these settings could not be read: Get_Name"), std::string::npos)
        << text.c_str();
    const std::string record = StringParam(answer, "SA_SetupRecord");
    // The error stands where the Set_Name line would have been. It starts with #, so a replay
    // passes over it like any other comment line.
    EXPECT_NE(record.find("S_Command=\"Set_Unit\" SP_Unit=2\r\n# !!ERROR!! Command \"Get_Name\" returned: -16"),
              std::string::npos)
        << record;
    EXPECT_NE(record.find("sensor returned: 9 no name"), std::string::npos);
    EXPECT_NE(record.find("S_Command=\"Set_Gain\" SP_Gain=1.5\r\n"), std::string::npos);

    // The next record is complete again.
    FakeHWInterface::AddAnswer("NAME\r\n", "NAME \"front\"\r\n");
    EXPECT_EQ(f.Run("S_Command=\"Get_Setup\""), 0);
}

TEST_F(SetupRecordTest, LinesKeepTextValuesExactly)
{
    XJStringA text;
    ParamExchange answers;
    // The value holds the characters that need escaping: quotes, a tab and a backslash at the very
    // end. SA_CompleteAnswer and SP_Index are there to show that they stay out of the line.
    answers.SetParameter("SA_Label", XJStringA("say \"hi\"\tnow\\"), true);
    answers.SetParameter("SA_CompleteAnswer", XJStringA("raw"), true);
    answers.SetParameter("SP_Index", int32_t(3), true);
    ASSERT_TRUE(S().AppendSetupCommandLine(text, "Set_Label", &answers, false));
    // The call empties the answers it was given, so a caller cannot use them afterwards.
    EXPECT_EQ(answers.GetParameterCount(), 0);
    ASSERT_TRUE(S().AppendSetupCommandLine(text, "Set_Nothing", nullptr, false));
    // SA_Label becomes SP_Label, turning an answer into the parameter of the set command. The
    // final backslash is written as \x5c because a plain one before the closing quote would read
    // as an escaped quote. Without parameters a space remains after the command name.
    EXPECT_EQ(std::string(text.c_str()),
              "S_Command=\"Set_Label\" SP_Label=\"say \\\"hi\\\"\\tnow\\x5c\"\r\nS_Command=\"Set_Nothing\" \r\n");

    const std::vector<XJStringA> lines = SplitLines(text.c_str());
    ParamExchange back;
    ErrorMsg e;
    // Parsing the written line has to give back the original text, character for character.
    ASSERT_TRUE(back.SetParameters(lines[0].c_str(), e, true));
    EXPECT_EQ(StringParam(back, "SP_Label"), "say \"hi\"\tnow\\");
    ParamExchange empty;
    ASSERT_TRUE(empty.SetParameters(lines[1].c_str(), e, true));
    EXPECT_EQ(StringParam(empty, "S_Command"), "Set_Nothing");
}

TEST(SetupRecordStored, ActiveStoredSetupComesLastAndTheCurrentOneIsRestored)
{
    // The script is static and so shared between tests. This test works without the fixture and
    // clears it at both ends.
    FakeHWInterface::ResetScript();
    const ZKSensor::HWInterfaceMaker previous =
        ZKSensor::SetHWInterfaceMaker(HWInterface::kTypeGeneric, FakeHWInterface::Make);
    {
        // The inner scope destroys the sensor before the previous interface maker and an empty
        // script are put back.
        XJLogFileList parent;
        StoredSetupSensor s(parent);
        ParamExchange open;
        open.SetParameter("IP_Interface", XJStringA("Generic"), true);
        open.SetParameter("IP_AutomaticMode", int32_t(0), true);
        open.SetParameter("CP_CheckMatchingSensor", int32_t(0), true);
        ASSERT_EQ(s.Open(open), 0);
        ScriptTheSettings();

        ParamExchange p{XJStringA("Get_Setup")};
        p.SetParameter("SP_IncludeSavedSetups", int32_t(1), true);
        ASSERT_EQ(s.SensorCommand(p), 0);
        const std::string record = StringParam(p, "SA_SetupRecord");
        const size_t second = record.find("# Stored Setup #2");
        const size_t first = record.find("# Stored Setup #1");
        const size_t current = record.find("# Current Setup (RAM)");
        ASSERT_NE(second, std::string::npos);
        ASSERT_NE(first, std::string::npos);
        // Setup 1 is loaded first, yet the record holds 2, then 1, then the current setup. A
        // replay runs from top to bottom, so the current values are set last and are the ones that
        // stay in effect.
        EXPECT_LT(second, first);
        EXPECT_LT(first, current);
        EXPECT_NE(record.find("S_Command=\"Save_Parameters\" SP_ParameterSet=2\r\n"), std::string::npos) << record;
        EXPECT_NE(record.find("S_Command=\"Save_Parameters\" SP_ParameterSet=1\r\n"), std::string::npos);
        EXPECT_EQ(s.m_Loaded, (std::vector<int32>{1, 2}));

        // The settings read first were written back at the end.
        const std::vector<std::string> sent = static_cast<FakeHWInterface*>(s.CmdHWDev())->SentCommands();
        // Guards the iterator arithmetic below, which needs at least three commands.
        ASSERT_GE(sent.size(), 3u);
        EXPECT_EQ(std::vector<std::string>(sent.end() - 3, sent.end()),
                  (std::vector<std::string>{"UNIT 2\r\n", "NAME \"front\"\r\n", "GAIN 1.5\r\n"}));
    }
    ZKSensor::SetHWInterfaceMaker(HWInterface::kTypeGeneric, previous);
    FakeHWInterface::ResetScript();
}

TEST(SetupRecordMasking, PasswordValuesAreMaskedInLogForms)
{
    // Three ways a password can appear: quoted with escaped quotes inside, without quotes, and
    // within the raw command text of Cmd_Generic.
    const XJStringA record("S_Command=\"Set_Password\" SP_Password=\"top \\\"secret\\\"\" SP_Other=2\r\n"
                           "S_Command=\"Set_Login\" SP_AdminPassword=hunter2\r\n"
                           "S_Command=\"Cmd_Generic\" SP_CmdStr=\"LOGIN hunter3\\r\\n\"\r\n");
    const std::string masked = MaskPasswordsInText(record).c_str();
    // Masking has to continue past the escaped quotes; stopping at the first one would leave the
    // word secret readable.
    EXPECT_EQ(masked.find("secret"), std::string::npos) << masked;
    EXPECT_EQ(masked.find("hunter2"), std::string::npos) << masked;
    EXPECT_EQ(masked.find("hunter3"), std::string::npos) << masked;
    // Masking ends with the value: the parameter after it and the command name stay readable in
    // the log.
    EXPECT_NE(masked.find("SP_Other=2"), std::string::npos);
    EXPECT_NE(masked.find("S_Command=\"Set_Password\""), std::string::npos);
    // The keyword is found in lower case and after a $ as well, and the line end is kept.
    EXPECT_EQ(std::string(MaskLoginLine(XJStringA("$login abc\r\n")).c_str()), "$login ***\r\n");
    // The keyword must match as a whole word, so LOGINX, like PASSWDS below, passes unchanged.
    EXPECT_EQ(std::string(MaskLoginLine(XJStringA("LOGINX abc")).c_str()), "LOGINX abc");
    // The ASCII set's password change carries the old and the new password.
    EXPECT_EQ(std::string(MaskLoginLine(XJStringA("PASSWD \"a\" \"b\" \"b\"\r\n")).c_str()), "PASSWD ***\r\n");
    EXPECT_EQ(std::string(MaskLoginLine(XJStringA("PASSWDS 1")).c_str()), "PASSWDS 1");
}
