// Commands the base class answers itself.
#include "ScriptSensor.h"
#include "Src/Firmware/UpdateFirmware.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

class SetupStepSensor : public ScriptSensor {
public:
    using ScriptSensor::ScriptSensor;

    ERR_CODE AutomaticSetup(ParamExchange&, int32 mode, XJStringA& answer, double*) override
    {
        m_Modes.push_back(mode);
        answer.Format("step %d", int(mode));
        if (mode == m_FailMode) {
            return m_SensorErrorMsg.SetError(ERR_SENSOR_ANSWER_ERROR, "SetupStepSensor::AutomaticSetup", "refused");
        }
        return VerifyNoSensorError();
    }
    int32 ValsPerFrameFromSensor() override { return 0; }
    ERR_CODE EnableMajorSignal(ParamExchange&, XJStringA& answer, double*) override
    {
        ++m_MajorSignalCalls;
        answer += " + major";
        return VerifyNoSensorError();
    }

    std::vector<int32> m_Modes;
    int32 m_FailMode = -1;
    int m_MajorSignalCalls = 0;
};

int32 IntOf(const ParamExchange& params, const char* name)
{
    const ParamExchange::Entry* e = params.FindParameter(name, ParamExchange::INT32);
    return e ? e->GetInt() : -12345;
}

class DriverCommandsTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(f.Open(), 0); }
    ScriptSensor& S() { return f.Sensor(); }
    ERR_CODE TakeError(std::string* text = nullptr)
    {
        XJStringA t;
        const ERR_CODE code = S().GetError(t);
        if (text) {
            *text = t.c_str();
        }
        return code;
    }

    ScriptSensorFixture f;
};

}  // namespace

TEST_F(DriverCommandsTest, OpenStateAndOpenParameters)
{
    ParamExchange state;
    ASSERT_EQ(f.Run("S_Command=\"Get_OpenState\"", &state), 0);
    EXPECT_EQ(IntOf(state, "IA_SensorOpen"), 1);
    EXPECT_TRUE(f.Log().Contains("Leave, IA_SensorOpen= true, returned VerifyNoSensorError()"));

    ParamExchange open;
    ASSERT_EQ(f.Run("S_Command=\"Get_OpenParameters\" IP_Interface=\"other\"", &open), 0);
    EXPECT_EQ(StringParam(open, "IP_Interface"), "Generic");
    EXPECT_EQ(IntOf(open, "IP_AutomaticMode"), 0);
}

TEST_F(DriverCommandsTest, TimeAndSleep)
{
    ParamExchange time;
    ASSERT_EQ(f.Run("S_Command=\"Get_HighResolutionTime\"", &time), 0);
    const ParamExchange::Entry* t = time.FindParameter("IA_HighResolutionTime", ParamExchange::DOUBLE);
    ASSERT_NE(t, nullptr);
    EXPECT_GT(t->GetDouble(), 1.6e12);

    EXPECT_EQ(f.Run("S_Command=\"Exec_SleepTime\" IP_SleepTime=1"), 0);
    EXPECT_EQ(f.Run("S_Command=\"Exec_SleepTime\" IP_SleepTime=1.5"), 0);
    EXPECT_TRUE(f.Log().Contains("IP_SleepTime= 1.500"));
    EXPECT_EQ(f.Run("S_Command=\"Exec_SleepTime\" IP_SleepTime=-1"), ERR_WRONG_PARAMETER);
    EXPECT_FALSE(f.Log().Contains("IP_SleepTime= -1.000"));
    TakeError();
    EXPECT_EQ(f.Run("S_Command=\"Exec_SleepTime\""), ERR_NOT_FOUND);
}

TEST_F(DriverCommandsTest, SettingsChangedFlag)
{
    S().m_SettingsChanged.store(true);
    ParamExchange answer;
    ASSERT_EQ(f.Run("S_Command=\"SettingsChanged\"", &answer), 0);
    EXPECT_EQ(IntOf(answer, "IA_SettingsChanged"), 1);
    EXPECT_TRUE(S().m_SettingsChanged.load());

    ASSERT_EQ(f.Run("S_Command=\"SettingsChanged\" IP_ResetFlag=1", &answer), 0);
    EXPECT_EQ(IntOf(answer, "IA_SettingsChanged"), 1);
    EXPECT_FALSE(S().m_SettingsChanged.load());
    EXPECT_TRUE(f.Log().Contains("SettingsChanged, Reset m_SettingsChanged"));

    EXPECT_EQ(f.Run("S_Command=\"SettingsChanged\" IP_ResetFlag=\"yes\""), ERR_WRONG_PARAMETER);
}

TEST_F(DriverCommandsTest, ErrorValueTextAndStateDescription)
{
    ParamExchange answer;
    ASSERT_EQ(f.Run("S_Command=\"Get_SensorErrorValueText\"", &answer), 0);
    EXPECT_EQ(StringParam(answer, "SA_SensorErrorValueText"), "0: Unknown sensor error value\r\n");
    ParamExchange state;
    ASSERT_EQ(f.Run("S_Command=\"Get_SensorStateDescription\"", &state), 0);
    EXPECT_NE(state.FindParameter("SA_SensorStateDescription"), nullptr);
}

TEST_F(DriverCommandsTest, FirmwareUpdateGuard)
{
    // The firmware commands are routed by the class's table rows; this class has none.
    EXPECT_EQ(f.Run("S_Command=\"Get_UpdateFirmwareProgress\""), ERR_UNKNOWN_SENSOR_COMMAND);
    TakeError();
    ParamExchange progress;
    ASSERT_EQ(S().GetUpdateFirmwareProgress(progress), 0);
    EXPECT_DOUBLE_EQ(progress.FindParameter("CA_Progress")->GetDouble(), 1.0);
    EXPECT_EQ(IntOf(progress, "CA_Finished"), -1);

    // With an update prepared every other command is refused.
    UpdateFirmware updater(S(), S().GetSensorLogs());
    S().m_FirmwareUpdater = &updater;
    EXPECT_EQ(f.Run("S_Command=\"Get_Unit\""), ERR_FUNCTION_NOT_SUPPORTED);
    std::string text;
    EXPECT_EQ(TakeError(&text), ERR_FUNCTION_NOT_SUPPORTED);
    EXPECT_NE(text.find("Firmware update is prepared, only another Prepare_UpdateFirmware or Start_UpdateFirmware or "
                        "Get_UpdateFirmwareProgress is allowed"),
              std::string::npos);
    FakeHWInterface::AddAnswer("UNIT\r\n", "UNIT 1\r\n");
    EXPECT_EQ(f.Run("S_Command=\"Get_Unit\" CP_InsideFirmwareUpdate=1"), 0);
    // Static commands never reach the guard.
    EXPECT_EQ(f.Run("S_Command=\"Get_OpenState\""), 0);
    S().m_FirmwareUpdater = nullptr;
    EXPECT_TRUE(f.Sent().size() == 1);
}

TEST_F(DriverCommandsTest, FinderCommandsGoToTheScannerWithoutTheSensor)
{
    ParamExchange progress{XJStringA("Get_FindSensorProgress")};
    EXPECT_EQ(f.Run(progress), ERR_NOERROR);
    ASSERT_NE(S().m_Scanner, nullptr) << "made by the first finder command";
    EXPECT_EQ(progress.ExtractParameterDbl("IA_Progress", S().m_SensorErrorMsg), 100.0);
    ParamExchange result{XJStringA("Get_FoundSensor")};
    result.SetParameter("IP_Index", int32_t(0), true);
    EXPECT_EQ(f.Run(result), ERR_WRONG_PARAMETER) << "no entry yet";
    TakeError(nullptr);
    ParamExchange abort{XJStringA("Abort_FindSensor")};
    EXPECT_EQ(f.Run(abort), ERR_NOERROR);
    EXPECT_TRUE(f.Sent().empty());
}

TEST(AutomaticSetupCommand, StepsFollowTheModeBits)
{
    FakeHWInterface::ResetScript();
    const ZKSensor::HWInterfaceMaker previous =
        ZKSensor::SetHWInterfaceMaker(HWInterface::kTypeGeneric, FakeHWInterface::Make);
    {
        XJLogFileList parent;
        SetupStepSensor s(parent);
        ParamExchange open;
        open.SetParameter("IP_Interface", XJStringA("Generic"), true);
        open.SetParameter("IP_AutomaticMode", int32_t(0), true);
        open.SetParameter("CP_CheckMatchingSensor", int32_t(0), true);
        ASSERT_EQ(s.Open(open), 0);

        s.m_AutomaticMode = 256;
        ParamExchange none{XJStringA("Automatic_Setup")};
        none.SetParameter("CP_AutomaticMode", int32_t(0), true);
        ASSERT_EQ(s.SensorCommand(none), 0);
        EXPECT_EQ(s.m_AutomaticMode, 0);
        EXPECT_TRUE(s.m_Modes.empty());

        ParamExchange two{XJStringA("Automatic_Setup")};
        two.SetParameter("CP_AutomaticMode", int32_t(3), true);
        ASSERT_EQ(s.SensorCommand(two), 0);
        EXPECT_EQ(s.m_Modes, (std::vector<int32>{1, 2}));
        EXPECT_EQ(std::string(two.FindParameter("SA_AutomaticSetupNivora")->m_StringValue.c_str()), "step 1");
        EXPECT_EQ(std::string(two.FindParameter("SA_AutomaticSetupSensor")->m_StringValue.c_str()), "step 2 + major");
        EXPECT_EQ(s.m_MajorSignalCalls, 1);
        EXPECT_EQ(s.m_AutomaticMode, 3);

        s.m_FailMode = 256;
        ParamExchange fail{XJStringA("Automatic_Setup")};
        fail.SetParameter("CP_AutomaticMode", int32_t(256 | 512), true);
        EXPECT_EQ(s.SensorCommand(fail), ERR_SENSOR_ANSWER_ERROR);
        EXPECT_EQ(fail.FindParameter("SA_AutomaticSetupWebsite"), nullptr);
        XJStringA text;
        s.GetError(text);

        ParamExchange defaultMode{XJStringA("Automatic_Setup")};
        s.m_Modes.clear();
        ASSERT_EQ(s.SensorCommand(defaultMode), 0);
        EXPECT_EQ(s.m_Modes, std::vector<int32>{1});
    }
    ZKSensor::SetHWInterfaceMaker(HWInterface::kTypeGeneric, previous);
}
