// The command cycle: static, internal and sensor commands, the read loop,
// time-outs and the sub-command family.
#include "ScriptSensor.h"

#include "Api/SensorRecord.h"

#include <gtest/gtest.h>

#include <cfloat>

namespace {

// The lookup also filters by type, so a parameter stored as another type counts as missing. The
// unusual fallback makes the comparison in the test fail instead of dereferencing null.
int32 IntParam(const ParamExchange& params, const char* name, int32 fallback = -12345)
{
    const ParamExchange::Entry* e = params.FindParameter(name, ParamExchange::INT32);
    return e ? e->GetInt() : fallback;
}

// Finds only entries stored as DOUBLE; an integer of the same name yields the fallback.
double DoubleParam(const ParamExchange& params, const char* name, double fallback = -12345.0)
{
    const ParamExchange::Entry* e = params.FindParameter(name, ParamExchange::DOUBLE);
    return e ? e->GetDouble() : fallback;
}

// Starts each test with an open sensor on the fake interface. Tests for the closed state create
// their own fixture instead.
class CommandCycleTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(f.Open(), 0); }
    ScriptSensor& S() { return f.Sensor(); }

    ScriptSensorFixture f;
};

}  // namespace

TEST(CommandDispatchClosed, StaticCommandsWorkBeforeOpenOthersNeedTheInterface)
{
    ScriptSensorFixture f;
    ParamExchange answer;
    ASSERT_EQ(f.Run("S_Command=\"Get_OpenState\"", &answer), 0);
    // The static command reports the closed state as an ordinary answer, not as an error.
    EXPECT_EQ(IntParam(answer, "IA_SensorOpen"), 0);
    // A static command that answers no text still leaves an empty complete answer.
    ASSERT_NE(answer.FindParameter("SA_CompleteAnswer", ParamExchange::STRING), nullptr);
    EXPECT_EQ(StringParam(answer, "SA_CompleteAnswer"), "");

    EXPECT_EQ(f.Run("S_Command=\"Get_Unit\""), ERR_NOT_OPEN);
    XJStringA text;
    // The stored error carries the same code as the return value, and its text names the refused
    // command.
    EXPECT_EQ(f.Sensor().GetError(text), ERR_NOT_OPEN);
    EXPECT_NE(std::string(text.c_str()).find("Get_Unit"), std::string::npos);
    // The depth has to be back at 0 on this early exit too, otherwise later commands would look
    // nested.
    EXPECT_EQ(f.Sensor().m_SensorCommandDepth.load(), 0);
    EXPECT_TRUE(f.Log().Contains("Leave, no command hardware interface, returned ERR_NOT_OPEN"));
}

TEST(CommandDispatchClosed, MissingOrMistypedCommandName)
{
    ScriptSensorFixture f;
    EXPECT_EQ(f.Run("SP_Unit=1"), ERR_NOT_FOUND);
    // The parser takes an unquoted 5 as a number, so the name exists but with the wrong type. That
    // is why the code differs from the one for a missing name.
    EXPECT_EQ(f.Run("S_Command=5"), ERR_WRONG_PARAMETER);
    EXPECT_FALSE(f.Log().Contains("S_Command= "));
}

TEST_F(CommandCycleTest, SensorCommandIsBuiltSentReadAndApplied)
{
    // Scripts the device: when exactly this line is sent, the fake puts the second text into the
    // input. A line without a scripted answer meets silence.
    FakeHWInterface::AddAnswer("UNIT\r\n", "UNIT 2\r\n");
    ParamExchange answer;
    ASSERT_EQ(f.Run("S_Command=\"Get_Unit\"", &answer), 0);
    EXPECT_EQ(IntParam(answer, "SA_Unit"), 2);
    // The complete answer is kept without its line end.
    EXPECT_EQ(StringParam(answer, "SA_CompleteAnswer"), "UNIT 2");
    EXPECT_EQ(f.Sent(), std::vector<std::string>{"UNIT\r\n"});
    // The value has passed through the whole chain: sent, read, interpreted as SA_Unit and then
    // stored by the apply step.
    EXPECT_EQ(S().Averaging(), 2);
    EXPECT_TRUE(S().m_OutputChanged.load());
    // The apply step's line and the changed-data handling.
    EXPECT_TRUE(f.Log().Contains("m_Averaging= 2 (from SA_Unit), set m_OutputChanged to true"));
    // This control entry belongs to the cycle itself and must not reach the caller's answer.
    EXPECT_EQ(answer.FindParameter("CP_SensorDataChanged"), nullptr);
    EXPECT_EQ(S().m_SensorCommandDepth.load(), 0);
}

TEST_F(CommandCycleTest, AnswerOfAnotherCommandIsSkipped)
{
    FakeHWInterface::AddAnswer("UNIT\r\n", "GAIN 1.0\r\nNAME \"x\"\r\nUNIT 3\r\n");
    ParamExchange answer;
    ASSERT_EQ(f.Run("S_Command=\"Get_Unit\"", &answer), 0);
    EXPECT_EQ(IntParam(answer, "SA_Unit"), 3);
    // One call for each line: GAIN and NAME are looked at and passed over, and UNIT ends the loop.
    // Skipped lines must not leave an error behind, which the next check confirms.
    EXPECT_EQ(S().InterpretCalls(), 3);
    XJStringA text;
    EXPECT_EQ(S().GetError(text), 0) << text.c_str();
    EXPECT_EQ(S().m_SensorCommandDepth.load(), 0);
}

// Each way out of the cycle, before sending, while reading or while interpreting, has to bring the
// depth back to 0. If one did not, the damage would only show in later commands.
TEST_F(CommandCycleTest, FailuresReleaseTheExchange)
{
    struct Case {
        const char* command;
        const char* answer;  // null: the device stays silent
        ERR_CODE expected;
    };
    // Some rows depend on parameter types and limits. CP_SleepBeforeSensorAnswer=1 is an integer
    // where a double is needed, and a negative answer time-out is refused outright. The CR LF
    // inside SP_Name would end the line early and send RESET as a command of its own. Set_Unit
    // lacks its SP_Unit.
    const Case cases[] = {
        {"S_Command=\"Get_Unit\" CP_SensorAnswerTimeout=30.0", nullptr, ERR_TIMEOUT_READING_FROM_SENSOR},
        {"S_Command=\"Get_Unit\"", "ERR 12 bad value\r\n", ERR_SENSOR_ANSWER_ERROR},
        {"S_Command=\"Get_Unit\"", "UNIT x\r\n", ERR_UNKNOWN_SENSOR_ANSWER},
        {"S_Command=\"Get_Unit\" CP_SleepBeforeSensorAnswer=1", "UNIT 1\r\n", ERR_WRONG_PARAMETER},
        {"S_Command=\"Get_Unit\" CP_SensorAnswerTimeout=-5.0", "UNIT 1\r\n", ERR_WRONG_PARAMETER},
        {"S_Command=\"Set_Name\" SP_Name=\"a\\r\\nRESET\"", "NAME\r\n", ERR_WRONG_PARAMETER},
        {"S_Command=\"Set_Unit\"", "UNIT\r\n", ERR_NOT_FOUND},
        {"S_Command=\"Get_Nothing\"", "UNIT\r\n", ERR_UNKNOWN_SENSOR_COMMAND},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        // Drops the previous script, so the row with a null answer and those after it do not get
        // an older reply.
        FakeHWInterface::ResetScript();
        if (c.answer) {
            FakeHWInterface::AddAnswer("UNIT\r\n", c.answer);
        }
        EXPECT_EQ(f.Run(c.command), c.expected);
        EXPECT_EQ(S().m_SensorCommandDepth.load(), 0);
        XJStringA text;
        // Reading the error also empties it, so the next case starts with none stored.
        S().GetError(text);
    }
    // Neither the refused text parameter nor the missing one went out.
    for (const std::string& sent : f.Sent()) {
        EXPECT_EQ(sent.find("RESET"), std::string::npos);
        // A missing integer is written as 0 by the parameter builder. Sending the line in spite of
        // the error would therefore set the unit to 0.
        EXPECT_NE(sent, "UNIT 0\r\n");
    }
}

// A warning differs from an error in that the cycle carries on: the step after the command still
// runs once, and only then is the warning code returned and stored.
TEST_F(CommandCycleTest, WarningIsReturnedAfterTheAnswerIsApplied)
{
    FakeHWInterface::AddAnswer("UNIT\r\n", "WARN 4 check the lens\r\n");
    ParamExchange answer;
    EXPECT_EQ(f.Run("S_Command=\"Get_Unit\"", &answer), ERR_SENSOR_ANSWER_WARNING);
    EXPECT_EQ(IntParam(answer, "SA_ErrorNumber"), 4);
    EXPECT_EQ(StringParam(answer, "SA_ErrorText"), "check the lens");
    EXPECT_EQ(S().InitAfterCalls(), 1);
    XJStringA text;
    EXPECT_EQ(S().GetError(text), ERR_SENSOR_ANSWER_WARNING);
    EXPECT_NE(std::string(text.c_str()).find("Sensor answered with a warning"), std::string::npos);
}

// With CP_CheckNoSensorAnswer silence is the good result. The internal code for no answer is
// turned into 0, and no error stays stored.
TEST_F(CommandCycleTest, NoAnswerExpected)
{
    ParamExchange answer;
    EXPECT_EQ(f.Run("S_Command=\"Get_Unit\" CP_CheckNoSensorAnswer=1 CP_SensorAnswerTimeout=10.0", &answer), 0);
    EXPECT_TRUE(f.Log().Contains("Leave, CP_CheckNoSensorAnswer is set, ret was ERR_NO_ANSWER_RECEIVED"));
    XJStringA text;
    EXPECT_EQ(S().GetError(text), 0);
}

// The caller supplies the finished line in SP_CmdStr, including its line end. Since the cycle does
// not know what was asked, it returns the raw text and leaves SA_Unit unset.
TEST_F(CommandCycleTest, GenericCommandIsReadButNotInterpreted)
{
    FakeHWInterface::AddAnswer("UNIT\r\n", "UNIT 7\r\n");
    ParamExchange answer;
    ASSERT_EQ(f.Run("S_Command=\"Cmd_Generic\" SP_CmdStr=\"UNIT\\r\\n\"", &answer), 0);
    EXPECT_EQ(StringParam(answer, "SA_CompleteAnswer"), "UNIT 7");
    EXPECT_EQ(answer.FindParameter("SA_Unit"), nullptr);
    EXPECT_EQ(S().InterpretCalls(), 0);
    EXPECT_FALSE(S().LastGenericInit());
    // The internal 500 ms time-out was in force and is gone afterwards.
    EXPECT_TRUE(f.Log().Contains("CP_InternalSensorAnswerTimeout= 500.000"));
    // The time-out was added by the cycle for this one command. If it stayed in the exchange, it
    // would act as a setting in the next call that uses it.
    EXPECT_EQ(answer.FindParameter("CP_InternalSensorAnswerTimeout"), nullptr);

    // The follow-up initialisation is off for a generic command unless the caller asks for it.
    ASSERT_EQ(f.Run("S_Command=\"Cmd_Generic\" SP_CmdStr=\"UNIT\\r\\n\" CP_InitAfterSensorCommand=1"), 0);
    EXPECT_TRUE(S().LastGenericInit());
}

TEST_F(CommandCycleTest, GenericCommandKeepsALongClassDefault)
{
    // 800 ms is longer than the internal 500 ms, so the class default stays in force. The internal
    // value can lengthen the wait but does not shorten it.
    S().SetDefaultTimeout(800.0);
    FakeHWInterface::AddAnswer("UNIT\r\n", "UNIT 7\r\n");
    ASSERT_EQ(f.Run("S_Command=\"Cmd_Generic\" SP_CmdStr=\"UNIT\\r\\n\""), 0);
    EXPECT_FALSE(f.Log().Contains("CP_InternalSensorAnswerTimeout= 500.000"));
    EXPECT_TRUE(f.Log().Contains("DefaultSensorAnswerTimeout()= 800.000"));
}

TEST_F(CommandCycleTest, SleepBeforeAnswer)
{
    FakeHWInterface::AddAnswer("UNIT\r\n", "UNIT 1\r\n");
    ASSERT_EQ(f.Run("S_Command=\"Get_Unit\" CP_SleepBeforeSensorAnswer=0.0"), 0);
    EXPECT_TRUE(f.Log().Contains("Sleep 0.000 ms because of CP_SleepBeforeSensorAnswer"));
    const int before = f.Log().Count("because of CP_SleepBeforeSensorAnswer");
    // A negative sleep is skipped without an error or a log line, unlike a negative answer
    // time-out, while 0.0 still goes through the sleep step and is logged.
    ASSERT_EQ(f.Run("S_Command=\"Get_Unit\" CP_SleepBeforeSensorAnswer=-1.0"), 0);
    EXPECT_EQ(f.Log().Count("because of CP_SleepBeforeSensorAnswer"), before);
}

TEST_F(CommandCycleTest, ExtractTimeout)
{
    // This amount is added to the time-outs found below, so the expected values are 5 higher than
    // the inputs.
    S().m_BaseLevelTimeout = 5.0;
    {
        ParamExchange p;
        p.SetParameter("CP_SensorAnswerTimeout", 40.0, true);
        p.SetParameter("CP_InternalSensorAnswerTimeout", 900.0, true);
        // The caller's value wins over the internal one: 40 + 5 = 45, and the 900 is ignored.
        EXPECT_DOUBLE_EQ(S().ExtractTimeout(p, false), 45.0);
        EXPECT_TRUE(f.Log().Contains("CP_(Internal)SensorAnswerTimeout= 40.000 (both exists!!)"));
    }
    {
        ParamExchange p;
        // Without a time-out in the exchange the flag decides. With true the answer is -1 for
        // "none given"; with false the class default of 100 is used, which gives 105 with the base
        // level.
        EXPECT_DOUBLE_EQ(S().ExtractTimeout(p, true), -1.0);
        EXPECT_DOUBLE_EQ(S().ExtractTimeout(p, false), 105.0);
    }
    {
        ParamExchange p;
        // 3000000000 ms is more than an int32 can hold. The refusal is recorded in the stored
        // error message, not in the return value checked here.
        p.SetParameter("CP_InternalSensorAnswerTimeout", 3000000000.0, true);
        S().ExtractTimeout(p, false);
        EXPECT_EQ(S().m_SensorErrorMsg.GetErrorCode(), ERR_WRONG_PARAMETER);
        S().m_SensorErrorMsg.Clear();
    }
}

TEST_F(CommandCycleTest, SetInternalAnswerTimeout)
{
    struct Case {
        double value;
        int32 mode;
        bool callerTimeout;
        double expected;  // -1: nothing set
    };
    // With a default of 100, mode 0 takes the larger of value and default, so 50 becomes 100 and
    // 150 stays. Mode 1 sets the value only if it exceeds the default, so 100 sets nothing. Mode 2
    // takes it as it is, even 20. A time-out given by the caller blocks the internal one, whatever
    // its size.
    const Case cases[] = {
        {50.0, 0, false, 100.0}, {150.0, 0, false, 150.0}, {100.0, 1, false, -1.0}, {150.0, 1, false, 150.0},
        {20.0, 2, false, 20.0},  {20.0, 3, false, -1.0},   {900.0, 2, true, -1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.value << " mode " << c.mode);
        ParamExchange p;
        if (c.callerTimeout) {
            p.SetParameter("CP_SensorAnswerTimeout", 10.0, true);
        }
        S().SetInternalAnswerTimeout(p, c.value, c.mode);
        EXPECT_DOUBLE_EQ(DoubleParam(p, "CP_InternalSensorAnswerTimeout", -1.0), c.expected);
    }
}

TEST_F(CommandCycleTest, SubCommandWithoutBudgetIsNotSent)
{
    FakeHWInterface::AddAnswer("UNIT\r\n", "UNIT 1\r\n");
    ParamExchange outer;
    ParamExchange local{XJStringA("Get_Unit")};
    // The budget is shared by a series of sub-commands. At 0 the next one fails before anything
    // goes out, so the device is not left with an answer that nobody reads.
    double budget = 0.0;
    EXPECT_EQ(S().CallSensorCmd("Test::Caller", outer, local, &budget), ERR_TIMEOUT_READING_FROM_SENSOR);
    EXPECT_TRUE(f.Sent().empty());
    XJStringA text;
    S().GetError(text);
    EXPECT_NE(std::string(text.c_str()).find("Before command 'Get_Unit' completeTimeout <= 0.000 ms (0.000 ms)!"),
              std::string::npos);
    EXPECT_EQ(StringParam(outer, "SA_CompleteAnswer"), "");
}

TEST_F(CommandCycleTest, SubCommandBudgetShrinksAndATimeoutLeavesNothing)
{
    FakeHWInterface::AddAnswer("UNIT\r\n", "UNIT 1\r\n");
    ParamExchange outer;
    ParamExchange local{XJStringA("Get_Unit")};
    double budget = 5000.0;
    ASSERT_EQ(S().CallSensorCmd("Test::Caller", outer, local, &budget), 0);
    // The call subtracts the time it used from the caller's variable, so the same pointer can be
    // handed to the next sub-command.
    EXPECT_LT(budget, 5000.0);
    EXPECT_GT(budget, 0.0);
    // The remaining budget is passed down as a temporary time-out entry, which has to be gone
    // again from the caller's exchange.
    EXPECT_EQ(local.FindParameter("CP_SensorAnswerTimeout"), nullptr);

    // No answer is scripted for Get_Gain, so the whole budget is used up. It ends at exactly 0 and
    // does not go negative.
    ParamExchange silent{XJStringA("Get_Gain")};
    double small = 20.0;
    EXPECT_EQ(S().CallSensorCmd("Test::Caller", outer, silent, &small), ERR_TIMEOUT_READING_FROM_SENSOR);
    EXPECT_DOUBLE_EQ(small, 0.0);
    XJStringA text;
    S().GetError(text);
}

TEST_F(CommandCycleTest, NestedErrorTextNamesEveryLevel)
{
    FakeHWInterface::AddAnswer("UNIT\r\n", "ERR 12 bad value\r\n");
    ParamExchange outer;
    ParamExchange local{XJStringA("Get_Unit")};
    // A null budget means that no shared limit applies. The error text gains the calling function
    // and the command name on its way up, which is how a failure deep inside a sequence can be
    // located.
    EXPECT_EQ(S().CallSensorCmd("Test::Inner", outer, local, nullptr), ERR_SENSOR_ANSWER_ERROR);
    // Answers of the failed sub-command reach the caller.
    EXPECT_EQ(IntParam(outer, "SA_ErrorNumber"), 12);
    XJStringA text;
    ASSERT_EQ(S().GetError(text), ERR_SENSOR_ANSWER_ERROR);
    EXPECT_NE(std::string(text.c_str())
                  .find("Sensor answered with an error (at Test::Inner (Get_Unit), sensor returned: "
                        "12 bad value)"),
              std::string::npos)
        << text.c_str();
}

TEST_F(CommandCycleTest, CallFamily)
{
    FakeHWInterface::AddAnswer("UNIT\r\n", "UNIT 4\r\n");
    FakeHWInterface::AddAnswer("GAIN\r\n", "GAIN 2.5\r\n");
    FakeHWInterface::AddAnswer("UNIT 5\r\n", "UNIT 5\r\n");

    XJStringA text;
    ParamExchange outer;
    // Both calls write to the same text, and the second appends to it. The check below sees the
    // end of the first answer followed by CR LF and the second command.
    ASSERT_EQ(S().CallSensorCmdGetAnswerText("Test::Caller", outer, "Get_Unit", text, nullptr), 0);
    ASSERT_EQ(S().CallSensorCmdGetAnswerText("Test::Caller", outer, "Get_Gain", text, nullptr), 0);
    EXPECT_NE(std::string(text.c_str()).find("S_Command=\"Get_Unit\""), std::string::npos);
    EXPECT_NE(std::string(text.c_str()).find("SA_Unit=4\r\nS_Command=\"Get_Gain\""), std::string::npos) << text.c_str();
    // Control entries of the cycle are filtered from the answer text.
    EXPECT_EQ(std::string(text.c_str()).find("CP_CheckAsyncError"), std::string::npos);

    // One exchange serves both directions here: SP_Unit is read from it and SA_Unit is written
    // back into it.
    ParamExchange withParams;
    withParams.SetParameter("SP_Unit", int32_t(5), true);
    ASSERT_EQ(S().CallSensorCmdWithParams("Test::Caller", withParams, "Set_Unit", nullptr), 0);
    EXPECT_EQ(IntParam(withParams, "SA_Unit"), 5);

    // This variant takes the command name from the exchange itself, so no separate name is passed.
    ParamExchange inPlace{XJStringA("Get_Gain")};
    ASSERT_EQ(S().CallSensorCmdInPlace("Test::Caller", inPlace, nullptr), 0);
    EXPECT_DOUBLE_EQ(DoubleParam(inPlace, "SA_Gain"), 2.5);

    EXPECT_EQ(S().CallSensorCmdByName("Test::Caller", "Get_Unit", nullptr), 0);
    EXPECT_EQ(S().m_SensorCommandDepth.load(), 0);
}

TEST_F(CommandCycleTest, TryCallLeavesNoErrorBehind)
{
    FakeHWInterface::AddAnswer("UNIT\r\n", "ERR 1 no\r\n");
    XJStringA text;
    // A failed attempt is reported by the return value, the text and the log, but not in the
    // stored error. Otherwise the caller's next GetError would report a failure it had already
    // accepted.
    EXPECT_FALSE(S().TryCallSensorCmdByName("Test::Caller", "Get_Unit", text, nullptr));
    ParamExchange outer{XJStringA("Get_Unit")};
    EXPECT_FALSE(S().TryCallSensorCmd("Test::Caller", outer, text, nullptr));
    // The answer parameters of the failed command still arrive, so the caller can find out why it
    // failed.
    EXPECT_EQ(IntParam(outer, "SA_ErrorNumber"), 1);
    XJStringA error;
    EXPECT_EQ(S().GetError(error), 0) << error.c_str();
    EXPECT_TRUE(f.Log().Contains("Test::Caller, (Get_Unit)"));

    FakeHWInterface::AddAnswer("UNIT\r\n", "UNIT 2\r\n");
    XJStringA answers;
    EXPECT_TRUE(S().TryCallSensorCmdByName("Test::Caller", "Get_Unit", answers, nullptr));
    EXPECT_NE(std::string(answers.c_str()).find("SA_Unit=2"), std::string::npos);
}

TEST_F(CommandCycleTest, ShownTimeoutsOfAStaticCommandAndTheBaseLevel)
{
    ParamExchange answer;
    // Both settings outlive the call: a static command stores them in the sensor, and they affect
    // the sensor commands that follow.
    ASSERT_EQ(f.Run("S_Command=\"Use_Defaults\" CP_ShowTimeouts=1 CP_BaseLevelTimeout=7.0", &answer), 0);
    EXPECT_TRUE(S().m_ShowSensorAnswerTimeouts);
    EXPECT_DOUBLE_EQ(S().m_BaseLevelTimeout, 7.0);

    FakeHWInterface::AddAnswer("UNIT\r\n", "UNIT 1\r\n");
    ParamExchange later;
    // Far more than the answer needs, so that some is left on a loaded machine.
    ASSERT_EQ(f.Run("S_Command=\"Get_Unit\" CP_SensorAnswerTimeout=10000.0", &later), 0);
    // The caller's 10000 plus the base level of 7. The two CA_ values appear because showing
    // time-outs was switched on above.
    EXPECT_DOUBLE_EQ(DoubleParam(later, "CA_CompleteSensorAnswerTimeout"), 10007.0);
    EXPECT_GT(DoubleParam(later, "CA_RestSensorAnswerTimeout"), 0.0);

    // The base level only changes from 0: the current value replaces the caller's.
    ASSERT_EQ(f.Run("S_Command=\"Use_Defaults\" CP_BaseLevelTimeout=50.0"), 0);
    EXPECT_DOUBLE_EQ(S().m_BaseLevelTimeout, 7.0);
}

TEST_F(CommandCycleTest, DepthCounterIsLoggedAndNeverNegative)
{
    // A surplus release is logged and leaves the counter at 0. Going to -1 would make the next
    // command start at depth 0 instead of 1.
    S().ExchangeSensorCommand(false);
    EXPECT_EQ(S().m_SensorCommandDepth.load(), 0);
    EXPECT_TRUE(f.Log().Contains("Error decreasing m_SensorCommandDepth, already 0"));
    S().ExchangeSensorCommand(true);
    S().ExchangeSensorCommand(true);
    EXPECT_EQ(S().m_SensorCommandDepth.load(), 2);
    S().ExchangeSensorCommand(false);
    S().ExchangeSensorCommand(false);
    EXPECT_EQ(S().m_SensorCommandDepth.load(), 0);
    EXPECT_TRUE(f.Log().Contains("Increase m_SensorCommandDepth to 2"));
}

// The password has to reach the device in the sent line and still be kept from the log.
TEST_F(CommandCycleTest, LoginPasswordNeverReachesTheLog)
{
    FakeHWInterface::AddAnswer("LOGIN Secr3t\r\n", "LOGIN\r\n");
    ASSERT_EQ(f.Run("S_Command=\"Login\" SP_Password=\"Secr3t\""), 0);
    ASSERT_EQ(f.Sent(), std::vector<std::string>{"LOGIN Secr3t\r\n"});
    // Shows that the entry with the command line was logged at all; without it the next check
    // would also pass on an empty log.
    EXPECT_TRUE(f.Log().Contains("SP_CmdStr"));
    EXPECT_FALSE(f.Log().Contains("Secr3t"));
}

TEST_F(CommandCycleTest, OnlyTheCallersUnreadParameterIsReportedByTheRegistry)
{
    // A record that does not own the sensor: the fixture deletes it.
    SENSOR record(&S(), 1);
    // The engine's own CP_BaseLevelTimeout entry is no caller's parameter.
    S().m_BaseLevelTimeout = 7.0;
    FakeHWInterface::AddAnswer("UNIT\r\n", "UNIT 2\r\n");
    ErrorMsg e;
    ASSERT_TRUE(
        record.parameters.SetParameters("S_Command=\"Get_Unit\" SP_Unit=4 CP_SensorAnswerTimeout=500.0", e, true));
    ASSERT_EQ(S().SensorCommand(record.parameters), 0);
    record.ClearSendParameters(true);
    // Get_Unit does not read SP_Unit, so it is reported. The total of 1 in the next check shows
    // that neither the time-out, which was read, nor the base level entry added by the engine is
    // blamed on the caller.
    EXPECT_EQ(f.Log().Count("Never used parameter SP_Unit deleted"), 1);
    EXPECT_EQ(f.Log().Count("Never used parameter"), 1);

    ASSERT_TRUE(record.parameters.SetParameters("S_Command=\"Get_OpenState\" SP_Other=1", e, true));
    ASSERT_EQ(S().SensorCommand(record.parameters), 0);
    record.ClearSendParameters(true);
    EXPECT_EQ(f.Log().Count("Never used parameter SP_Other deleted"), 1);
    // The log is not cleared in between, so the count includes the report from the first command.
    EXPECT_EQ(f.Log().Count("Never used parameter"), 2);
    // Detaches the sensor before the record goes out of scope, since the fixture still owns it.
    record.sensor.store(nullptr);
}
