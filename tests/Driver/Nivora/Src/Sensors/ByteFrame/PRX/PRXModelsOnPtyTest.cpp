// The PRX4964, PRX4968 and PRX4566 against the simulator on a pty: their
// frames, detection, rate changes, compatibility mode and video mode.
#include "../PRXTestSupport.h"

#include "PRXSensorSim.h"

#include "Src/Interfaces/HWInterface.h"
#include "Src/Sensors/ByteFrame/PRX/PRX4968Articles.h"
#include "Src/Sensors/ByteFrame/PRX/SensorPRX4566.h"
#include "Src/Sensors/ByteFrame/PRX/SensorPRX4964.h"
#include "Src/Sensors/ByteFrame/PRX/SensorPRX4968.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

namespace {

using NivoraSim::PRXSensorSim;

// A simulator of a model and the open parameters for its pty.
class PRXModelRig {
public:
    explicit PRXModelRig(const char* model)
    {
        std::string error;
        EXPECT_TRUE(sim.LoadModel(model, &error)) << error;
    }
    ~PRXModelRig() { sim.Stop(); }

    ParamExchange OpenParams(int32 baudrate, int32 automaticMode = 0)
    {
        ParamExchange p;
        PRXSetText(p, "IP_Interface", "RS232");
        PRXSetText(p, "IP_Port", sim.PortPath());
        p.SetParameter("IP_Baudrate", baudrate, true);
        p.SetParameter("IP_AutomaticMode", automaticMode, true);
        return p;
    }

    std::string LastCommand() const
    {
        const std::vector<PRXSensorSim::Command> all = sim.Commands();
        return all.empty() ? std::string() : Hex(all.back().bytes);
    }
    bool Sent(const std::string& hex) const
    {
        for (const PRXSensorSim::Command& c : sim.Commands()) {
            if (Hex(c.bytes) == hex) {
                return true;
            }
        }
        return false;
    }

    PRXSensorSim sim;
};

// Scaled values of count frames (fewer after timeoutMs).
std::vector<double> CollectScaled(ZKSensor& sensor, size_t count, int timeoutMs = 20000)
{
    std::vector<double> out;
    std::vector<int32> raw(64);
    std::vector<double> scaled(64);
    const auto start = std::chrono::steady_clock::now();
    bool first = true;
    while (out.size() < count && std::chrono::steady_clock::now() - start < std::chrono::milliseconds(timeoutMs)) {
        int32 read = 0;
        double stamp = 0.0;
        const ERR_CODE r = sensor.TransferData(raw.data(), scaled.data(), 64, &read, &stamp);
        if (r != 0) {
            // The first call after a command may report the frames its clear dropped.
            const std::string text = PRXError(sensor);
            EXPECT_TRUE(first && r == ERR_WARNING &&
                        text.find("Unread data cleared before command") != std::string::npos)
                << text;
        }
        first = false;
        out.insert(out.end(), scaled.begin(), scaled.begin() + read);
        if (read == 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    return out;
}

TEST(PRX4964OnPty, ShortFramesByteByByteAndTheScaleOfItsOption)
{
    PRXModelRig rig("PRX4964");
    ASSERT_TRUE(rig.sim.Start());
    PRXSensorPtr holder;
    SensorPRX4964* sensor = MakePRX<SensorPRX4964>(holder, 1);
    ASSERT_NE(sensor, nullptr);
    ParamExchange open = rig.OpenParams(38400, 1);
    open.SetParameter("IP_ScaleErrorValues", int32_t(3), true);
    ASSERT_EQ(OpenOnSimulator(*sensor, open), 0) << PRXError(*sensor);
    EXPECT_TRUE(rig.Sent("2B 2B 2B 0D 51 58 0C 00"));
    ASSERT_NE(sensor->CmdHWDev(), nullptr);
    EXPECT_EQ(sensor->CmdHWDev()->GetMaxPacketSize(), 1);
    EXPECT_EQ(sensor->m_Option.load(), 0);

    ParamExchange median = PRXCommand("Set_Median");
    median.SetParameter("SP_Median_OnOff", int32_t(1), true);
    ASSERT_EQ(sensor->SensorCommand(median), 0) << PRXError(*sensor);
    EXPECT_EQ(rig.LastCommand(), "2B 2B 2B 0D 51 58 10 01 01");
    ParamExchange outOfRange = PRXCommand("Set_Median");
    outOfRange.SetParameter("SP_Median_OnOff", int32_t(2), true);
    EXPECT_EQ(sensor->SensorCommand(outOfRange), ERR_WRONG_PARAMETER);

    ParamExchange version = PRXCommand("Get_Version");
    ASSERT_EQ(sensor->SensorCommand(version), 0) << PRXError(*sensor);
    EXPECT_EQ(PRXText(version, "SA_Softwareversion"), "21");

    // Standard option, range 10: raw 40 is 0 mm; the stream carries raw 2047.
    EXPECT_DOUBLE_EQ(sensor->RawToScaled(40, 0), 0.0);
    const std::vector<double> values = CollectScaled(*sensor, 10);
    ASSERT_GE(values.size(), 10u);
    for (double v : values) {
        ASSERT_NEAR(v, 4.9988, 1e-4);
    }

    // Option 51: 14-bit values with error codes.
    ASSERT_TRUE(rig.sim.AddDirective("text 0x20C Article\\t2200046\\r\\nOption\\t051\\r\\nMR\\t10\\r\\n"));
    ParamExchange info = PRXCommand("Get_Info");
    ASSERT_EQ(sensor->SensorCommand(info), 0) << PRXError(*sensor);
    EXPECT_EQ(sensor->m_Option.load(), 51);
    EXPECT_DOUBLE_EQ(sensor->ScaleRawValue(16372, 0, 0.0), -10000000005.0);
    // The error code through the data path. Values streamed before the change
    // still wait in the buffer (how many depends on how long the commands
    // above took), so read on until the code has come through 20 times.
    rig.sim.SetValue(16383);
    const double errorValue = -10000000050.0;
    std::vector<double> seen;
    size_t first = 0;
    const auto start = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - start < std::chrono::seconds(20)) {
        const std::vector<double> more = CollectScaled(*sensor, 1, 100);
        seen.insert(seen.end(), more.begin(), more.end());
        first = size_t(std::find(seen.begin(), seen.end(), errorValue) - seen.begin());
        if (seen.size() >= first + 20) {
            break;
        }
    }
    ASSERT_GE(seen.size(), first + 20) << "the error code did not come through";
    for (size_t i = first; i < seen.size(); ++i) {
        ASSERT_DOUBLE_EQ(seen[i], errorValue) << i;
    }
    for (size_t i = 0; i < first; ++i) {
        ASSERT_DOUBLE_EQ(seen[i], seen[0]) << "before the change only the old value, at " << i;
    }
}

TEST(PRX4964OnPty, APRX4968ArticleIsReportedUnderItsCompatibilityName)
{
    PRXModelRig rig("PRX4964");
    ASSERT_TRUE(rig.sim.AddDirective("text 0x20C Article\\t2210023\\r\\nOption\\t000\\r\\n"));
    ASSERT_TRUE(rig.sim.Start());
    SetPRX4968CompatibilityArticles({2210020, 2210023});
    PRXSensorPtr holder;
    SensorPRX4964* sensor = MakePRX<SensorPRX4964>(holder, 1);
    ParamExchange open = rig.OpenParams(38400);
    ASSERT_EQ(OpenOnSimulator(*sensor, open), 0) << PRXError(*sensor);
    ParamExchange detected;
    ASSERT_EQ(sensor->DetectSensor(detected, false, nullptr), 0) << PRXError(*sensor);
    EXPECT_EQ(PRXText(detected, "SA_Sensor"), "PRX 4968 (Compatibility mode PRX 4964)");
    SetPRX4968CompatibilityArticles({});
}

TEST(PRX4968OnPty, CompatibilityModeIsDetectedAndLeftForTheOwnMode)
{
    PRXModelRig rig("PRX4968");
    ASSERT_TRUE(rig.sim.Start());
    // Detection waits for answers the compatibility mode does not give: the
    // opens keep the sensor's own answer times.
    {
        PRXSensorPtr holder;
        SensorPRX4968* sensor = MakePRX<SensorPRX4968>(holder, 23);
        ParamExchange open = rig.OpenParams(38400);
        ASSERT_EQ(sensor->Open(open), 0) << PRXError(*sensor);
        EXPECT_EQ(rig.sim.Commands().front().bytes, "---R");
        ParamExchange detected;
        ASSERT_EQ(sensor->DetectSensor(detected, false, nullptr), 0) << PRXError(*sensor);
        EXPECT_EQ(PRXText(detected, "SA_Sensor"), "PRX 4968 (in compatibility mode PRX 4964)");
        EXPECT_TRUE(rig.Sent("2B 2B 2B 0D 51 58 0C 00"));
        ParamExchange mode = PRXCommand("Get_CIMode");
        ASSERT_EQ(sensor->SensorCommand(mode), 0) << PRXError(*sensor);
        EXPECT_EQ(PRXInt(mode, "SA_CIMode"), 0);
    }
    // The set-up switches the sensor to its own mode and finds its new rate.
    PRXSensorPtr holder;
    SensorPRX4968* sensor = MakePRX<SensorPRX4968>(holder, 23);
    ParamExchange open = rig.OpenParams(38400, 3);
    ASSERT_EQ(sensor->Open(open), 0) << PRXError(*sensor);
    EXPECT_TRUE(rig.Sent("2B 2B 2B 0D 51 58 11 00"));
    EXPECT_EQ(rig.sim.CIMode(), 1);
    EXPECT_EQ(rig.sim.PortRate(), 57600);
    EXPECT_TRUE(rig.Sent("2B 2B 2B 0D 50 52 58 31 20 4A 00 02")) << "settings read after the switch";
    EXPECT_EQ(sensor->m_Speed.load(), 1);
    ParamExchange info = PRXCommand("Get_Info");
    ASSERT_EQ(sensor->SensorCommand(info), 0) << PRXError(*sensor);
    EXPECT_EQ(PRXText(info, "SA_Sensor"), "PRX 4968");

    // A reboot is followed by the settings read, as on the PRX4168.
    const size_t before = rig.sim.Commands().size();
    ParamExchange reboot = PRXCommand("Reset_Boot");
    ASSERT_EQ(sensor->SensorCommand(reboot), 0) << PRXError(*sensor);
    const std::vector<PRXSensorSim::Command> after = rig.sim.Commands();
    size_t rebootAt = before;
    while (rebootAt < after.size() && after[rebootAt].code != 0x0F0) {
        ++rebootAt;
    }
    ASSERT_LT(rebootAt, after.size()) << "no reboot sent";
    bool settings = false;
    for (size_t i = rebootAt + 1; i < after.size(); ++i) {
        settings = settings || Hex(after[i].bytes) == "2B 2B 2B 0D 50 52 58 31 20 4A 00 02";
    }
    EXPECT_TRUE(settings) << "settings read after the reboot";
}

TEST(PRX4968OnPty, TheNivoraSetupAloneLeavesTheCompatibilityModeAsItIs)
{
    PRXModelRig rig("PRX4968");
    ASSERT_TRUE(rig.sim.Start());
    PRXSensorPtr holder;
    SensorPRX4968* sensor = MakePRX<SensorPRX4968>(holder, 23);
    ParamExchange open = rig.OpenParams(38400, AUTO_SETUP_NIVORA);
    ASSERT_EQ(OpenOnSimulator(*sensor, open), 0) << PRXError(*sensor);
    EXPECT_EQ(rig.sim.CIMode(), 0);
    EXPECT_FALSE(rig.Sent("2B 2B 2B 0D 50 52 58 31 20 4A 00 02")) << "no settings command in compatibility mode";
    EXPECT_FALSE(rig.Sent("2B 2B 2B 0D 51 58 11 00"));
    int getCIMode = 0;
    for (const PRXSensorSim::Command& c : rig.sim.Commands()) {
        getCIMode += c.bytes == "---R" ? 1 : 0;
    }
    EXPECT_GE(getCIMode, 2) << "detection and set-up both ask for the mode";
}

TEST(PRX4968OnPty, ASensorLostAfterTheSwitchIsReportedAtTheLastRate)
{
    PRXModelRig rig("PRX4968");
    // The switch takes the sensor to a rate the search does not try.
    ASSERT_TRUE(rig.sim.AddDirective("cirate 1 4800"));
    ASSERT_TRUE(rig.sim.Start());
    PRXSensorPtr holder;
    SensorPRX4968* sensor = MakePRX<SensorPRX4968>(holder, 23);
    ParamExchange open = rig.OpenParams(38400, 0);
    ASSERT_EQ(OpenOnSimulator(*sensor, open), 0) << PRXError(*sensor);
    sensor->m_AutomaticMode = AUTO_SETUP_NIVORA;
    // Every rate the search tries stays silent.
    SimAnswerMargin(*sensor, false);
    ParamExchange set = PRXCommand("Set_CIMode_4968");
    set.SetParameter("CP_SleepBeforeSensorAnswer", 20.0, true);
    EXPECT_EQ(sensor->SensorCommand(set), ERR_HW_COMMUNICATION);
    EXPECT_NE(PRXError(*sensor).find("Sensor no longer accessible after Set_CIMode_4968 (new baudrate cannot be "
                                     "determined by Nivora)"),
              std::string::npos)
        << PRXError(*sensor);
    EXPECT_EQ(rig.sim.PortRate(), 9600);
}

TEST(PRX4566OnPty, DefaultRateAndVideoModeMoveThePort)
{
    PRXModelRig rig("PRX4566");
    ASSERT_TRUE(rig.sim.Start());
    PRXSensorPtr holder;
    SensorPRX4566* sensor = MakePRX<SensorPRX4566>(holder, 2);
    ParamExchange open = rig.OpenParams(115200);
    ASSERT_EQ(OpenOnSimulator(*sensor, open), 0) << PRXError(*sensor);
    // speed 1/4, error output 0, sync "M alt.".
    EXPECT_EQ(sensor->m_Speed.load(), 2);
    EXPECT_EQ(sensor->m_ErrorOutput.load(), 0);
    EXPECT_EQ(sensor->m_SyncTriggerMode.load(), 3);
    EXPECT_DOUBLE_EQ(sensor->CalcSamplerate(), 312.5);

    ParamExchange slower = PRXCommand("Set_Baudrate");
    slower.SetParameter("SP_SensorBaudrate", int32_t(1), true);
    slower.SetParameter("CP_SleepBeforeSensorAnswer", 10.0, true);
    ASSERT_EQ(sensor->SensorCommand(slower), 0) << PRXError(*sensor);
    EXPECT_EQ(rig.sim.PortRate(), 57600);

    // The sensor restarts at 115200 Bd and answers then; the driver moves its
    // port and clears its buffers some 65 ms after the line. A loaded machine
    // can hold the driver up longer than the model's 400 ms restart, and the
    // clear then takes the answer: a 2 s restart leaves that margin.
    rig.sim.SetRestartAnswerMs(2000);
    ParamExchange reset = PRXCommand("Set_Default");
    reset.SetParameter("CP_SleepBeforeSensorAnswer", 10.0, true);
    reset.SetParameter("CP_SensorAnswerTimeout", 5000.0, true);
    ASSERT_EQ(sensor->SensorCommand(reset), 0) << PRXError(*sensor);
    EXPECT_EQ(rig.sim.PortRate(), 115200);

    ASSERT_EQ(sensor->SensorCommand(slower), 0) << PRXError(*sensor);
    ASSERT_EQ(rig.sim.PortRate(), 57600);
    ParamExchange on = PRXCommand("Set_VideoMode");
    on.SetParameter("SP_VideoMode", int32_t(1), true);
    ASSERT_EQ(sensor->SensorCommand(on), 0) << PRXError(*sensor);
    EXPECT_EQ(rig.LastCommand(), "2B 2B 2B 0D 50 52 58 32 10 02 00 03 00 00 00 03");
    EXPECT_EQ(rig.sim.PortRate(), 115200);
    EXPECT_EQ(sensor->m_SavedBaudrate.load(), 57600);
    EXPECT_FALSE(sensor->CheckDataOn());
    ParamExchange off = PRXCommand("Set_VideoMode");
    off.SetParameter("SP_VideoMode", int32_t(0), true);
    off.SetParameter("CP_SleepBeforeSensorAnswer", 100.0, true);
    ASSERT_EQ(sensor->SensorCommand(off), 0) << PRXError(*sensor);
    EXPECT_EQ(rig.sim.PortRate(), 57600);
    EXPECT_EQ(sensor->m_SavedBaudrate.load(), -1);
    ParamExchange info = PRXCommand("Get_Info");
    EXPECT_EQ(sensor->SensorCommand(info), 0) << PRXError(*sensor);
}

TEST(PRX4566OnPty, AnErrorAnswerToTheVideoModeIsReported)
{
    PRXModelRig rig("PRX4566");
    ASSERT_TRUE(rig.sim.AddDirective("error 0x102 5"));
    ASSERT_TRUE(rig.sim.Start());
    PRXSensorPtr holder;
    SensorPRX4566* sensor = MakePRX<SensorPRX4566>(holder, 2);
    ParamExchange open = rig.OpenParams(115200);
    ASSERT_EQ(OpenOnSimulator(*sensor, open), 0) << PRXError(*sensor);
    ParamExchange on = PRXCommand("Set_VideoMode");
    on.SetParameter("SP_VideoMode", int32_t(1), true);
    EXPECT_EQ(sensor->SensorCommand(on), ERR_SENSOR_ANSWER_ERROR);
    EXPECT_EQ(PRXInt(on, "SA_ErrorNumber"), 5);
    EXPECT_EQ(PRXText(on, "SA_ErrorText"), "Command failed");
}

TEST(PRX4566OnPty, ShortSettingsAnswerIsRefused)
{
    PRXModelRig rig("PRX4566");
    ASSERT_TRUE(rig.sim.AddDirective("words 0x04A 2 2 0 0 3 0 0 0 0 0 0 0 0 0 0 20 0 0 1"));
    ASSERT_TRUE(rig.sim.Start());
    PRXSensorPtr holder;
    SensorPRX4566* sensor = MakePRX<SensorPRX4566>(holder, 2);
    ParamExchange open = rig.OpenParams(115200);
    ASSERT_EQ(OpenOnSimulator(*sensor, open), 0) << PRXError(*sensor);
    ParamExchange settings = PRXCommand("Get_Settings");
    EXPECT_EQ(sensor->SensorCommand(settings), ERR_SENSOR_ANSWER_TOO_SHORT);
    EXPECT_EQ(PRXInt(settings, "SA_OutputType"), -12345);
}

}  // namespace
