// The settings the driver copies from ASCII answers and set commands, and
// the data output interface following the link data arrive on.
#include "VQTestSensor.h"

#include "Support/LogCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

namespace {

// Gives the value only if an entry of that name is stored as INT32, otherwise the fallback. The
// default -12345 keeps a missing entry apart from 0 and -1, which both occur as real values in
// these tests.
int32 VqaInt(const ParamExchange& params, const char* name, int32 missing = -12345)
{
    const ParamExchange::Entry* e = params.FindParameter(name, ParamExchange::INT32);
    return e ? e->GetInt() : missing;
}

// Builds a container from "name=value" text and hands it to the sensor as if it came from a
// command. The sensor keeps its state, so successive calls build on each other. The container is
// copied out even after an error, since ApplySensorParams adds entries such as
// CP_SensorDataChanged to it. EXPECT is used because an ASSERT cannot stand in a function that
// returns a value.
ERR_CODE Apply(VQTestSensor& sensor, const char* text, ParamExchange* out = nullptr)
{
    ParamExchange params;
    ErrorMsg err;
    EXPECT_TRUE(params.SetParameters(text, err, true)) << text;
    const ERR_CODE r = sensor.ApplySensorParams(params);
    if (out) {
        *out = params;
    }
    return r;
}

}  // namespace

TEST(VQApplyParams, InfoChangesAreLoggedOnce)
{
    XJLogFileList logs;
    VQTestSensor sensor(logs, 56);
    LogCapture log(sensor.GetSensorLogs());
    const char* info = "S_Command=\"Get_Info\" SA_Softwareversion=\"1.04.2\" SA_Range=10.0";
    ASSERT_EQ(Apply(sensor, info), ERR_NOERROR) << sensor.m_SensorErrorMsg.GetText().c_str();
    EXPECT_EQ(std::string(sensor.m_FirmwareVersion.c_str()), "1.04.2");
    EXPECT_DOUBLE_EQ(sensor.m_Range.load(), 10.0);
    EXPECT_TRUE(log.Contains("SensorVQ::ApplySensorParams (Get_Info (GETINFO))"));
    EXPECT_EQ(log.Count("m_Range= 10.000 (from SA_Range)"), 1);
    EXPECT_EQ(log.Count("m_FirmwareVersion= 1.04.2 (from SA_Softwareversion)"), 1);
    EXPECT_TRUE(sensor.m_SettingsChanged.load());

    // The same answer again: nothing changes, nothing is logged.
    sensor.m_SettingsChanged.store(false);
    ASSERT_EQ(Apply(sensor, info), ERR_NOERROR);
    // The count covers both calls, so 1 means that the second one added no line.
    EXPECT_EQ(log.Count("m_FirmwareVersion= "), 1);
    EXPECT_FALSE(sensor.m_SettingsChanged.load());
}

TEST(VQApplyParams, SetCommandsTellTheFormatMayHaveChanged)
{
    XJLogFileList logs;
    VQTestSensor sensor(logs, 56);
    // The second pass sends a rate the sensor already has. CP_SensorDataChanged must be 1 again,
    // because it follows from the set command and not from a difference between old and new value.
    for (int i = 0; i < 2; ++i) {
        ParamExchange out;
        ASSERT_EQ(Apply(sensor, "S_Command=\"Set_Samplerate\" SP_Measrate=2.5", &out), ERR_NOERROR);
        EXPECT_EQ(VqaInt(out, "CP_SensorDataChanged"), 1) << "pass " << i;
        EXPECT_DOUBLE_EQ(sensor.m_MeasRate.load(), 2.5);
    }
    // A query of the same setting does not.
    ParamExchange out;
    // The rate does change here, from 2.5 to 5.0, and still no flag is added: a query only reports
    // a setting.
    ASSERT_EQ(Apply(sensor, "S_Command=\"Get_Samplerate\" SA_Measrate=5.0", &out), ERR_NOERROR);
    EXPECT_EQ(VqaInt(out, "CP_SensorDataChanged"), -12345);
    EXPECT_DOUBLE_EQ(sensor.m_MeasRate.load(), 5.0);

    // Set_Default stops the data arriving.
    LogCapture log(sensor.GetSensorLogs());
    // Set_Default brings no values along. The command name alone has to stop the arrival mode and
    // add the flag.
    ASSERT_EQ(Apply(sensor, "S_Command=\"Set_Default\"", &out), ERR_NOERROR);
    EXPECT_EQ(sensor.m_TimestampHelper.GetDataArrivingMode(), int32(ZKSensor::TimestampHelper::Stopped));
    EXPECT_TRUE(log.Contains("m_DataArrivingMode= "));
    EXPECT_EQ(VqaInt(out, "CP_SensorDataChanged"), 1);
}

TEST(VQApplyParams, ResamplingFlagsAndDriverSettings)
{
    XJLogFileList logs;
    VQTestSensor sensor(logs, 29);
    LogCapture log(sensor.GetSensorLogs());
    ASSERT_EQ(Apply(sensor, "S_Command=\"Get_Resampling\" SA_ResampleUSB=1 SA_ResampleEthernet=0 SA_Resampling=4"),
              ERR_NOERROR)
        << sensor.m_SensorErrorMsg.GetText().c_str();
    EXPECT_TRUE(log.Contains("m_ResamplingDevice.IF.USB= 1 (from SA_ResampleUSB), set m_OutputChanged to false"));
    EXPECT_TRUE(log.Contains("m_ResamplingCount= 4 (from SA_Resampling)"));
    ParamExchange drv;
    // This command carries no values either; the driver fills the container from its own members.
    // The 1, 0 and 4 are those applied by Get_Resampling just above, and the output interface is
    // still -1 because nothing has set it on this sensor.
    ASSERT_EQ(Apply(sensor, "S_Command=\"Get_DrvSetting\"", &drv), ERR_NOERROR);
    EXPECT_EQ(VqaInt(drv, "IA_ResampleUSB"), 1);
    EXPECT_EQ(VqaInt(drv, "IA_ResampleEthernet"), 0);
    EXPECT_EQ(VqaInt(drv, "IA_Resampling"), 4);
    EXPECT_EQ(VqaInt(drv, "IA_DataOutInterface"), -1);
    EXPECT_EQ(VqaInt(drv, "CA_BootloaderActive"), 0);
    // The base adds its own.
    EXPECT_EQ(VqaInt(drv, "IA_SensorType"), 29);

    // The device query leaves the USB flag alone.
    VQTestSensor other(logs, 42);
    ASSERT_EQ(Apply(other, "S_Command=\"Get_ResamplingDevice\" SA_ResampleRS422=1 SA_ResampleUSB=1"), ERR_NOERROR);
    // Comparing the whole mask, rather than testing one bit, also catches a USB bit that was set
    // along with the RS422 bit.
    EXPECT_EQ(other.m_ResamplingDevice.load(), SensorVQ::kResampleBits[0]);

    // The state goes in as CP_BootloaderActive and is reported as CA_BootloaderActive. The driver
    // query above gave 0, the one below must give 1.
    ASSERT_EQ(Apply(sensor, "S_Command=\"Use_Defaults\" CP_BootloaderActive=1"), ERR_NOERROR)
        << sensor.m_SensorErrorMsg.GetText().c_str();
    EXPECT_TRUE(sensor.m_BootloaderActive.load());
    ASSERT_EQ(Apply(sensor, "S_Command=\"Get_DrvSetting\"", &drv), ERR_NOERROR);
    EXPECT_EQ(VqaInt(drv, "CA_BootloaderActive"), 1);
}

TEST(VQApplyParams, RefusedValueStopsAfterTheAppliedOnes)
{
    XJLogFileList logs;
    VQTestSensor sensor(logs, 29);
    // A trigger output the answer parser could not read (-1, errors ignored).
    const ERR_CODE r = Apply(sensor, "S_Command=\"Get_AllParameters\" SA_Softwareversion=\"2.0\" SA_Range=25.0 "
                                     "SA_EthernetMode=1 SA_TriggerOutput=-1 SA_Measrate=100.0");
    // Nothing is rolled back when a value is refused. Version, range and Ethernet mode keep their
    // new values while the rate stays at 0.0, so a caller that gets this code has to reckon with a
    // partly updated sensor.
    EXPECT_EQ(r, ERR_WRONG_PARAMETER);
    EXPECT_EQ(sensor.m_TriggerOutput.load(), -1);
    EXPECT_EQ(std::string(sensor.m_FirmwareVersion.c_str()), "2.0");
    EXPECT_DOUBLE_EQ(sensor.m_Range.load(), 25.0);
    EXPECT_EQ(sensor.m_EthernetMode.load(), 1);
    // Nothing after the refused value.
    EXPECT_DOUBLE_EQ(sensor.m_MeasRate.load(), 0.0);
}

TEST(VQApplyParams, DataOutputFollowsTheLinkOfTheData)
{
    XJLogFileList logs;
    VQTestSensor sensor(logs, 56);
    LogCapture log(sensor.GetSensorLogs());
    // The stored interface starts at 2 while data arrive on link 1. The first call corrects it and
    // returns true, and the second finds it in order, which is why the message may appear only
    // once.
    sensor.m_DataOutInterface.store(2);
    EXPECT_TRUE(sensor.CheckOutputChanged(1));
    EXPECT_FALSE(sensor.CheckOutputChanged(1));
    EXPECT_EQ(sensor.m_DataOutInterface.load(), 1);
    EXPECT_EQ(log.Count("remoteIF==IFType::Serial && m_DataOutInterface (2)!=SensorInterface::RS422 (1), set "
                        "m_DataOutInterface= SensorInterface::RS422"),
              1);
    // Link numbers and interface numbers are not the same scale: link 4 gives interface 5, while 1
    // and 2 map to themselves. Link 3 changes nothing here, so the 2 set before it remains.
    EXPECT_TRUE(sensor.CheckOutputChanged(4));
    EXPECT_EQ(sensor.m_DataOutInterface.load(), 5);
    EXPECT_TRUE(sensor.CheckOutputChanged(2));
    EXPECT_EQ(sensor.m_DataOutInterface.load(), 2);
    EXPECT_TRUE(log.Contains("m_DataOutInterface (5)!=SensorInterface::Ethernet (2)"));
    EXPECT_FALSE(sensor.CheckOutputChanged(3));
    EXPECT_EQ(sensor.m_DataOutInterface.load(), 2);
}

TEST(VQApplyParams, EveryOutputCorrectionIsLoggedWithTheValueItReplaced)
{
    // The reader corrects the output while the command side sets it: each
    // correction replaces a value it logs, none is counted twice or lost.
    XJLogFileList logs;
    VQTestSensor sensor(logs, 56);
    LogCapture log(sensor.GetSensorLogs());
    // Only the reader thread writes this counter, and it is read after join(), so it needs no
    // atomic. The interface member is the one value both threads work on.
    int changes = 0;
    std::thread reader([&]() {
        for (int i = 0; i < 2000; ++i) {
            changes += sensor.CheckOutputChanged(1) ? 1 : 0;
        }
    });
    // The value alternates between 1, which the reader accepts, and 2, which it must correct. How
    // many corrections happen depends on the timing, so the log is compared with the counter and
    // not with a fixed number.
    for (int i = 0; i < 2000; ++i) {
        sensor.m_DataOutInterface.store(i % 2 ? 2 : 1);
    }
    reader.join();
    EXPECT_EQ(log.Count("set m_DataOutInterface= SensorInterface::RS422"), changes);
    // A logged old value of 1 would mean that the member was read a second time for the message,
    // after the other thread had already changed it. The value tested, replaced and logged has to
    // be the same one.
    EXPECT_EQ(log.Count("m_DataOutInterface (1)!="), 0);
}
