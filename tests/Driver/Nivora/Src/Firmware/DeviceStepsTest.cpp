// The updater's checks against the device and its control steps, on the
// update test sensor opened on a pseudo-terminal.
#include "UpdateApiFixture.h"

#include "Base/XJAutoLock.h"
#include "Src/Core/ZKSensor.h"
#include "Support/TestWait.h"

namespace {

using fwtest::Answers;

using DeviceSteps = fwtest::DirectUpdateFixture;

TEST_F(DeviceSteps, SerialNumberRangesAndLists)
{
    UpdateFirmware& u = Open(43);
    const struct {
        const char* file;
        const char* device;
        bool accepted;
    } cases[] = {
        {"100-200", "100", true},
        {"100-200", "200", true},
        {"100-200", "150", true},
        {"100-200", "99", false},
        {"100-200", "201", false},
        {"100 200", "150", false},
        {"100 200", "200", true},
        {"0 100", "5", true},
        {"00000000", "5", true},
        // A range end beyond the numbers leaves the range open upwards.
        {"100-99999999999999999999", "150", true},
        {"100-99999999999999999999", "99", false},
    };
    for (const auto& c : cases) {
        UpdateTestSensor::Answer("Get_Info", Answers({{"SA_SerialNumber", c.device}}));
        const ERR_CODE r = u.CheckFirmwareMatching("", c.file, "");
        EXPECT_EQ(r, c.accepted ? 0 : -18) << c.file << " / " << c.device;
        if (!c.accepted)
            EXPECT_NE(TakeError().find("Serial number of device does not match the firmware file."), std::string::npos);
        TakeError();
    }
    // A disabled check asks nothing.
    UpdateTestSensor::ResetScript();
    EXPECT_EQ(u.CheckFirmwareMatching("", "0 100", ""), 0);
    EXPECT_TRUE(UpdateTestSensor::Log().empty());
}

TEST_F(DeviceSteps, ArticleSuffixIsIgnoredExceptOnTheControllerBoxes)
{
    for (int32 type : {43, 40, 38, 48, 68}) {
        UpdateFirmware& u = Open(type);
        UpdateTestSensor::Answer("Get_Info", Answers({{"SA_ArticleNumber", "6093174.100"}, {"SA_Option", "000"}}));
        const bool box = type == 38 || type == 48 || type == 68;
        EXPECT_EQ(u.CheckFirmwareMatching("6093174", "", ""), box ? -18 : 0) << type;
        if (box)
            EXPECT_NE(TakeError().find("Article number of device does not match the firmware file."),
                      std::string::npos);
        // The file's own "." keeps the suffix on every type.
        EXPECT_EQ(u.CheckFirmwareMatching("6093174.100 1", "", ""), 0) << type;
        TakeError();
        m_Updater.reset();
        m_Sensor->Close();
        delete m_Sensor;
        m_Sensor = nullptr;
        m_Pty.Close();
    }
}

TEST_F(DeviceSteps, ControllerWithoutOptionsTakesOnly000)
{
    UpdateFirmware& u = Open(38);
    UpdateTestSensor::Answer("Get_Info", Answers({{"SA_Option", "000"}}));
    EXPECT_EQ(u.CheckFirmwareMatching("", "", ""), 0);
    UpdateTestSensor::Answer("Get_Info", Answers({{"SA_Option", "001"}}));
    EXPECT_EQ(u.CheckFirmwareMatching("", "", ""), -18);
    EXPECT_NE(TakeError().find("Option of device does not match the firmware file."), std::string::npos);
    EXPECT_EQ(u.CheckFirmwareMatching("", "", "000 001"), 0);
}

TEST_F(DeviceSteps, FirmwareVersionMustBeTheExpectedOne)
{
    UpdateFirmware& u = Open(43);
    UpdateTestSensor::Answer("Get_FirmwareVersion", Answers({{"CA_FirmwareVersion", "V1.2"}}));
    EXPECT_EQ(u.CheckFirmwareVersion(DataPart(FirmwarePart::ZKBUS_CHECK_FIRMWARE_VERSION, "V1.2")), 0);
    EXPECT_EQ(u.CheckFirmwareVersion(DataPart(FirmwarePart::ZKBUS_CHECK_FIRMWARE_VERSION, "v1.2")), -21);
    EXPECT_NE(TakeError().find("Expected firmware version does not match returned value."), std::string::npos);
    // No version in the answer: only an empty expectation passes.
    UpdateTestSensor::Answer("Get_FirmwareVersion", ParamExchange());
    EXPECT_EQ(u.CheckFirmwareVersion(DataPart(FirmwarePart::ZKBUS_CHECK_FIRMWARE_VERSION, "")), 0);
    EXPECT_EQ(u.CheckFirmwareVersion(DataPart(FirmwarePart::ZKBUS_CHECK_FIRMWARE_VERSION, "V1.2")), -21);
}

TEST_F(DeviceSteps, ApplyBaudrateReconfiguresThePortAndSendsNothing)
{
    UpdateFirmware& u = Open(43);
    ASSERT_EQ(u.ApplyBaudrate(DataPart(FirmwarePart::APPLY_LOCAL_BAUDRATE, "921600")), 0) << TakeError();
    Platform::SerialDcb dcb;
    ASSERT_TRUE(m_Pty.SlaveLine(dcb));
    EXPECT_EQ(dcb.BaudRate, 921600u);
    EXPECT_EQ(m_Pty.ReadSome(100), "");
    EXPECT_TRUE(UpdateTestSensor::Log().empty());

    // A rate the interface refuses is the step's error.
    EXPECT_NE(u.ApplyBaudrate(DataPart(FirmwarePart::APPLY_LOCAL_BAUDRATE, "0")), 0);
    EXPECT_FALSE(TakeError().empty());
}

TEST_F(DeviceSteps, ControlStepsSendTheirCommands)
{
    UpdateFirmware& u = Open(60);
    UpdateTestSensor::Answer("Get_Info", Answers({{"SA_Sensor", "PRK8836-BL"}, {"SA_Softwareversion", "B7"}}));
    bool active = false;
    XJStringA version;
    ASSERT_EQ(u.IsBootLoaderActive(active, nullptr, &version), 0);
    EXPECT_TRUE(active);
    EXPECT_EQ(std::string(version.c_str()), "B7");
    // Lower-case letters are no boot loader, and its version is not read.
    UpdateTestSensor::Answer("Get_Info", Answers({{"SA_Sensor", "PRK8836-bl"}}));
    ASSERT_EQ(u.IsBootLoaderActive(active, nullptr, &version), 0);
    EXPECT_FALSE(active);

    UpdateTestSensor::ResetScript();
    UpdateTestSensor::Fail("Set_Baudrate", -16, "refused");
    EXPECT_EQ(u.SetDefaultBaudrate(), -16);
    TakeError();
    UpdateTestSensor::Answer("Cmd_Generic", ParamExchange());
    UpdateTestSensor::Answer("Reset_Boot", ParamExchange());
    EXPECT_EQ(u.RestartFirmware(), 0);
    EXPECT_EQ(u.ResetDevice(), 0);
    const std::vector<UpdateTestSensor::Command> log = UpdateTestSensor::Log();
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0].name, "Set_Baudrate");  // and no Save_InterfaceParameters after it
    EXPECT_EQ(log[0].params.FindParameter("SP_SensorBaudrate")->GetInt(), 115200);
    EXPECT_EQ(log[1].name, "Cmd_Generic");
    EXPECT_EQ(std::string(log[1].params.FindParameter("SP_CmdStr")->m_StringValue.c_str()), "BOOT\r\n");
    EXPECT_EQ(log[1].params.FindParameter("CP_CheckAsyncError"), nullptr);
    EXPECT_EQ(log[1].params.FindParameter("CP_InsideFirmwareUpdate")->GetInt(), 1);
    EXPECT_EQ(log[2].params.FindParameter("SP_AllDevices")->GetInt(), 0);
    EXPECT_EQ(log[2].params.FindParameter("CP_CheckAsyncError")->GetInt(), 0);
}

}  // namespace

namespace {

class ProgressServices : public fwtest::DirectUpdateFixture {
protected:
    void SetDuration(UpdateFirmware& u, double ms)
    {
        XJAutoLock lock(u.m_ProgressCS);
        u.m_UpdateDuration = ms;
        u.m_Progress = 0.0;
    }
    static std::string Description(UpdateFirmware& u)
    {
        XJAutoLock lock(u.m_ProgressCS);
        return u.m_Description.c_str();
    }
};

TEST_F(ProgressServices, StepsRetriesAndTheCompletingStep)
{
    UpdateFirmware& u = Open(43);
    SetDuration(u, 1000.0);
    u.IncProgress(250.0, "one");
    EXPECT_DOUBLE_EQ(u.Progress(), 0.25);
    // A retry extends the total without moving the bar back or on.
    EXPECT_DOUBLE_EQ(u.ExtendUpdateDuration(1000.0), 2000.0);
    EXPECT_DOUBLE_EQ(u.Progress(), 0.125);
    u.IncProgress(1990.0);
    EXPECT_DOUBLE_EQ(u.Progress(), 0.99);
    u.IncProgress(u.m_CompleteProgress, "end");
    EXPECT_DOUBLE_EQ(u.Progress(), 1.0);
    u.IncProgress(1.0);
    EXPECT_DOUBLE_EQ(u.Progress(), 0.99);
    u.IncProgress(-1.0, "again");
    EXPECT_DOUBLE_EQ(u.Progress(), 0.0);
    EXPECT_EQ(Description(u), "one\r\nend\r\nagain");

    SetDuration(u, 0.0);
    u.IncProgress(500.0, "kept");
    EXPECT_DOUBLE_EQ(u.Progress(), 0.0);
    EXPECT_EQ(Description(u), "one\r\nend\r\nagain\r\nkept");
}

TEST_F(ProgressServices, AsyncWaitMovesTheBarWhileTheCallerBlocks)
{
    UpdateFirmware& u = Open(43);
    SetDuration(u, 1000.0);
    // A wait of 400 ms moves the bar by about 0.4 and then ends by itself: a
    // thread that starts late moves it less, a last step held back more.
    auto ended = [&] {
        const int state = u.m_AsyncWaitThread.GetState();
        return state != XJThread::kStateStarting && state != XJThread::kStateRunning;
    };
    u.StartAsyncWait(400.0);
    ASSERT_TRUE(WaitUntil(ended));
    const double first = u.Progress();
    EXPECT_GT(first, 0.2);
    EXPECT_LT(first, 0.6);
    // The ended thread is started again for the next wait.
    u.StartAsyncWait(400.0);
    ASSERT_TRUE(WaitUntil(ended));
    EXPECT_GT(u.Progress(), first + 0.2);
    u.SleepWithProgress(0.0);
    EXPECT_LE(u.Progress(), 0.99);
}

}  // namespace
