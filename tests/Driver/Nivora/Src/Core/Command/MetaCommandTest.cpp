// Update_ and Reset_ meta commands, the Set_ text of a Get_ answer, and raw
// command lines translated back into named commands.
#include "ScriptSensor.h"

#include <gtest/gtest.h>

namespace {

int32 MetaIntOf(const ParamExchange& params, const char* name)
{
    const ParamExchange::Entry* e = params.FindParameter(name, ParamExchange::INT32);
    return e ? e->GetInt() : -12345;
}

class MetaCommandTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(f.Open(), 0); }
    ScriptSensor& S() { return f.Sensor(); }
    ERR_CODE TakeError()
    {
        XJStringA text;
        return S().GetError(text);
    }

    ScriptSensorFixture f;
};

}  // namespace

TEST_F(MetaCommandTest, UpdateReadsOverlaysAndWritesBack)
{
    FakeHWInterface::AddAnswer("RANGE\r\n", "RANGE 1 5\r\n");
    FakeHWInterface::AddAnswer("RANGE 1 9\r\n", "RANGE 1 9\r\n");
    ParamExchange answer;
    ASSERT_EQ(f.Run("S_Command=\"Update_Range\" SP_RangeMax=9", &answer), 0);
    EXPECT_EQ(f.Sent(), (std::vector<std::string>{"RANGE\r\n", "RANGE 1 9\r\n"}));
    EXPECT_EQ(MetaIntOf(answer, "SA_RangeMax"), 9);
    // The sub-commands' raw answers are not the meta command's.
    EXPECT_EQ(StringParam(answer, "SA_CompleteAnswer"), "");
}

TEST_F(MetaCommandTest, UpdateStopsWhenTheReadFails)
{
    FakeHWInterface::AddAnswer("RANGE\r\n", "ERR 7 busy\r\n");
    ParamExchange answer;
    EXPECT_EQ(f.Run("S_Command=\"Update_Range\" SP_RangeMax=9", &answer), ERR_SENSOR_ANSWER_ERROR);
    EXPECT_EQ(f.Sent(), std::vector<std::string>{"RANGE\r\n"});
    EXPECT_EQ(MetaIntOf(answer, "SA_ErrorNumber"), 7);
    TakeError();
}

TEST_F(MetaCommandTest, UpdateNameInTheTableIsAnOrdinaryCommand)
{
    FakeHWInterface::AddAnswer("SPECIAL\r\n", "SPECIAL on\r\n");
    ParamExchange answer;
    ASSERT_EQ(f.Run("S_Command=\"Update_Special\"", &answer), 0);
    EXPECT_EQ(f.Sent(), std::vector<std::string>{"SPECIAL\r\n"});
    EXPECT_EQ(StringParam(answer, "SA_Special"), "on");
}

TEST_F(MetaCommandTest, ResetSendsTheSetCommandWithOptionalParameters)
{
    FakeHWInterface::AddAnswer("RANGE\r\n", "RANGE 0 100\r\n");
    ParamExchange answer;
    ASSERT_EQ(f.Run("S_Command=\"Reset_Range\"", &answer), 0);
    EXPECT_EQ(S().LastMultiParamObligatory(), 0);
    EXPECT_EQ(f.Sent(), std::vector<std::string>{"RANGE\r\n"});
    EXPECT_EQ(MetaIntOf(answer, "SA_RangeMax"), 100);
    EXPECT_EQ(StringParam(answer, "SA_CompleteAnswer"), "");
}

TEST_F(MetaCommandTest, GetToSetRenamesOnlyNames)
{
    // A text value that holds "Get_" and "SA_" stays as the sensor sent it.
    FakeHWInterface::AddAnswer("NAME\r\n", "NAME \"Get_SA_x\"\r\n");
    ParamExchange outer;
    XJStringA setCommand;
    ASSERT_EQ(S().Get2SetMetaCmd(outer, "Get_Name", setCommand, nullptr), 0);
    EXPECT_EQ(std::string(setCommand.c_str()), "S_Command=\"Set_Name\" SP_Name=\"Get_SA_x\"");
    // Nothing that changes settings was sent.
    EXPECT_EQ(f.Sent(), std::vector<std::string>{"NAME\r\n"});

    FakeHWInterface::AddAnswer("GAIN\r\n", "ERR 3 off\r\n");
    EXPECT_EQ(S().Get2SetMetaCmd(outer, "Get_Gain", setCommand, nullptr), ERR_SENSOR_ANSWER_ERROR);
    TakeError();
}

TEST_F(MetaCommandTest, ReverseCommandTranslatesRawLines)
{
    struct Case {
        const char* raw;
        ERR_CODE result;
        const char* sent;  // null: nothing sent
    };
    FakeHWInterface::AddAnswer("UNIT\r\n", "UNIT 2\r\n");
    FakeHWInterface::AddAnswer("UNIT 4\r\n", "UNIT 4\r\n");
    FakeHWInterface::AddAnswer("PRINT ALL\r\n", "PRINT done\r\n");
    const Case cases[] = {
        {"unit\\r\\n", 0, "UNIT\r\n"},
        {"UNIT 4\\r\\n", 0, "UNIT 4\r\n"},
        {"UNIT", ERR_UNKNOWN_SENSOR_COMMAND, nullptr},
        {"UNIT four\\r\\n", ERR_UNKNOWN_SENSOR_COMMAND, nullptr},
        {"UNIT 4 5\\r\\n", ERR_UNKNOWN_SENSOR_COMMAND, nullptr},
        {"PRINT ALL\\r\\n", 0, "PRINT ALL\r\n"},
        {"PRINT ALL X\\r\\n", ERR_UNKNOWN_SENSOR_COMMAND, nullptr},
        {"NOSUCH 1\\r\\n", ERR_UNKNOWN_SENSOR_COMMAND, nullptr},
        {"___ 1\\r\\n", ERR_UNKNOWN_SENSOR_COMMAND, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.raw);
        const size_t before = f.Sent().size();
        ParamExchange answer;
        const std::string text = std::string("S_Command=\"Reverse_Cmd\" SP_CmdStr=\"") + c.raw + "\"";
        EXPECT_EQ(f.Run(text.c_str(), &answer), c.result);
        const std::vector<std::string> sent = f.Sent();
        if (c.sent) {
            ASSERT_EQ(sent.size(), before + 1);
            EXPECT_EQ(sent.back(), c.sent);
        } else {
            EXPECT_EQ(sent.size(), before);
        }
        EXPECT_EQ(TakeError(), 0);
        EXPECT_EQ(S().m_SensorCommandDepth.load(), 0);
    }
}

TEST_F(MetaCommandTest, ReverseLoginKeepsThePasswordOutOfTheLog)
{
    FakeHWInterface::AddAnswer("LOGIN Pa55word\r\n", "LOGIN\r\n");
    ParamExchange answer;
    ASSERT_EQ(f.Run("S_Command=\"Reverse_Cmd\" SP_CmdStr=\"LOGIN Pa55word\\r\\n\"", &answer), 0);
    EXPECT_EQ(f.Sent(), std::vector<std::string>{"LOGIN Pa55word\r\n"});
    EXPECT_EQ(StringParam(answer, "S_Command"), "Login");
    EXPECT_EQ(StringParam(answer, "SP_Password"), "Pa55word");
    EXPECT_FALSE(f.Log().Contains("Pa55word"));
    EXPECT_TRUE(f.Log().Contains("cmdStr= LOGIN ***"));
}

TEST_F(MetaCommandTest, SpecialKeywords)
{
    struct Case {
        SCmd_t index;
        const char* params;
        bool handled;
        const char* name;
        int32 value;
    };
    const Case cases[] = {
        {11, "MEASCNT TIMESTAMP", true, "SP_ResetTimestamp", 1},
        {11, "MEASCNT", true, "SP_ResetTriggerValueCounter", 0},
        {11, "MEASCNT X", false, "SP_ResetMeasCounter", 1},
        {108, "BASICSETTINGS", true, "SP_DefaultType", 2},
        {443, "MEASSETTINGS_ALL", false, "SP_ExportType", 2},
        {488, "CH02 17", true, "SP_ComputationID", 17},
        {488, "SYS", true, "SP_PossibleQueue", 2},
        {5, "CHANGE", true, "SP_Additional", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.params);
        ParamExchange p;
        XJStringA name("Any");
        XJStringA params(c.params);
        EXPECT_EQ(S().HandleSpecialCommands(p, c.index, name, params), c.handled);
        EXPECT_EQ(MetaIntOf(p, c.name), c.value);
    }
    ParamExchange p;
    XJStringA name("Export_Parameters");
    XJStringA params("MEASSETTINGS  Setting 2");
    EXPECT_FALSE(S().HandleSpecialCommands(p, 443, name, params));
    EXPECT_EQ(StringParam(p, "SP_SettingName"), "Setting 2");
    EXPECT_EQ(MetaIntOf(p, "SP_ExportType"), 0);

    XJStringA import("Import_Parameters");
    XJStringA data("FORCE");
    EXPECT_FALSE(S().HandleSpecialCommands(p, 444, import, data));
    EXPECT_EQ(std::string(import.c_str()), "<unknown>");
}
