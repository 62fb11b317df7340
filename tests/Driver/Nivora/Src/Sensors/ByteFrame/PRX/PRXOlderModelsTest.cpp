// The PRX8866, PRX4266 and PRX8666: their command frames, answers, cached
// settings and scales; the first two against the simulator on a pty, the
// PRX8666 and the PRX8866's intensity rules on the simulated QJ8669 card.
#include "../PRXTestSupport.h"

#include "PRXSensorSim.h"
#include "QJ8669Sim.h"

#include "Src/Interfaces/HWQJ8669.h"
#include "Src/Sensors/ByteFrame/PRX/SensorPRX4266.h"
#include "Src/Sensors/ByteFrame/PRX/SensorPRX8666.h"
#include "Src/Sensors/ByteFrame/PRX/SensorPRX8866.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

using NivoraSim::PRXSensorSim;

struct OlderPRXRig {
    explicit OlderPRXRig(const char* model)
    {
        std::string error;
        EXPECT_TRUE(sim.LoadModel(model, &error)) << error;
    }
    ~OlderPRXRig() { sim.Stop(); }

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

    PRXSensorSim sim;
};

TEST(PRX4266OnPty, MeasureModesInfoAndVersion)
{
    OlderPRXRig rig("PRX4266");
    ASSERT_TRUE(rig.sim.Start());
    PRXSensorPtr holder;
    SensorPRX4266* sensor = MakePRX<SensorPRX4266>(holder, 3);
    ParamExchange open = rig.OpenParams(115200, 1);
    ASSERT_EQ(OpenOnSimulator(*sensor, open), 0) << PRXError(*sensor);
    // The information text gave the range and the rate.
    EXPECT_DOUBLE_EQ(sensor->m_Range.load(), 10.0);
    EXPECT_DOUBLE_EQ(sensor->m_Samplerate.load(), 2500.0);

    ParamExchange refraction = PRXCommand("Refraction");
    refraction.SetParameter("SP_RefractIndex", 1.5, true);
    ASSERT_EQ(sensor->SensorCommand(refraction), 0) << PRXError(*sensor);
    EXPECT_EQ(rig.LastCommand(), "2B 2B 2B 0D 50 52 58 31 20 7C 00 03 3F C0 00 00");

    const size_t sent = rig.sim.Commands().size();
    ParamExchange layers = PRXCommand("Multilayer");
    layers.SetParameter("SP_NumberLayers", int32_t(4), true);
    EXPECT_EQ(sensor->SensorCommand(layers), -18);
    EXPECT_EQ(rig.sim.Commands().size(), sent);
    sensor->m_SensorErrorMsg.Clear();

    ParamExchange info = PRXCommand("Get_Info");
    ASSERT_EQ(sensor->SensorCommand(info), 0) << PRXError(*sensor);
    EXPECT_EQ(PRXText(info, "SA_Sensor"), "PRX4266");
    EXPECT_EQ(PRXText(info, "SA_SensorType"), "DT");
    EXPECT_EQ(PRXInt(info, "SA_AvIndex"), 7);
    EXPECT_EQ(PRXInt(info, "SA_Output_Digital"), 1);
    EXPECT_EQ(PRXInt(info, "SA_Output_Analog"), 1);
    EXPECT_EQ(PRXText(info, "SA_SerialNumber"), "4266001");

    ParamExchange version = PRXCommand("Get_Version");
    ASSERT_EQ(sensor->SensorCommand(version), 0) << PRXError(*sensor);
    EXPECT_EQ(PRXText(version, "SA_Softwareversion"), "-1");
    EXPECT_EQ(rig.LastCommand().substr(0, 23), "2B 2B 2B 0D 50 52 58 32");

    sensor->m_InterfaceType = ZKSensor::InterfaceIndexFromName("QJ8662");
    EXPECT_FALSE(sensor->IsInterfaceSupported(0));
}

TEST(PRX8866OnPty, SettingsInfoAveragingAndScale)
{
    OlderPRXRig rig("PRX8866");
    ASSERT_TRUE(rig.sim.Start());
    PRXSensorPtr holder;
    SensorPRX8866* sensor = MakePRX<SensorPRX8866>(holder, 5);
    ParamExchange open = rig.OpenParams(691200, 1);
    ASSERT_EQ(OpenOnSimulator(*sensor, open), 0) << PRXError(*sensor);
    // Get_Settings at open: speed 3, range 50.
    EXPECT_EQ(sensor->m_Speed.load(), 3);
    EXPECT_DOUBLE_EQ(sensor->CalcSamplerate(), 20000.0);
    EXPECT_DOUBLE_EQ(sensor->m_Range.load(), 50.0);

    // A range outside the known ones is not reported.
    ASSERT_TRUE(rig.sim.AddDirective("words 0x04A 1 2 0 0 0 0 25 0 1 1"));
    ParamExchange odd = PRXCommand("Get_Settings");
    ASSERT_EQ(sensor->SensorCommand(odd), 0) << PRXError(*sensor);
    EXPECT_EQ(odd.FindParameter("SA_Range"), nullptr);
    EXPECT_EQ(PRXInt(odd, "SA_Speed"), 1);
    EXPECT_DOUBLE_EQ(sensor->CalcSamplerate(), 5000.0);

    // After Get_Info the speed is unknown: the rate of the text holds.
    ParamExchange info = PRXCommand("Get_Info");
    ASSERT_EQ(sensor->SensorCommand(info), 0) << PRXError(*sensor);
    EXPECT_EQ(sensor->m_Speed.load(), -1);
    EXPECT_DOUBLE_EQ(sensor->CalcSamplerate(), 10000.0);
    EXPECT_EQ(PRXInt(info, "SA_AvIndex"), 15);
    EXPECT_EQ(PRXInt(info, "SA_Output_Digital"), 2);
    EXPECT_EQ(PRXInt(info, "SA_Output_Analog"), 0);

    ParamExchange version = PRXCommand("Get_Version");
    ASSERT_EQ(sensor->SensorCommand(version), 0) << PRXError(*sensor);
    EXPECT_EQ(PRXText(version, "SA_Softwareversion"), "112");

    ParamExchange avx = PRXCommand("Set_AvX");
    avx.SetParameter("SP_AvIndex", int32_t(16), true);
    EXPECT_EQ(sensor->SensorCommand(avx), -18);
    sensor->m_SensorErrorMsg.Clear();

    sensor->m_Range.store(10.0);
    EXPECT_NEAR(sensor->RawToScaled(65520, 0), 10.1, 1e-12);
    EXPECT_DOUBLE_EQ(sensor->RawToScaled(65535, 1), 100.0);
}

TEST(PRX8866Info, AveragingValues)
{
    struct Case {
        const char* value;
        int32 index;
    } cases[] = {{"P", 15}, {"@", 14}, {"3", 0}, {"7", 2}, {"9", 3}, {"64", 6}, {"1", 0}, {"100", 7}};
    for (const Case& c : cases) {
        EXPECT_EQ(SensorPRX8866::AverageIndex(c.value), c.index) << c.value;
    }
    // Exact keys: "Ranges" is not the range, and outputs start at 0.
    const std::string text = "Ranges: 7\r\nRange: 20\r\nAverage: 5\r\n";
    ParamExchange p;
    SensorPRX8866::ParseInfoText(text.data(), int32(text.size()), p);
    EXPECT_DOUBLE_EQ(PRXDouble(p, "SA_Range"), 20.0);
    EXPECT_EQ(PRXInt(p, "SA_AvIndex"), 1);
    EXPECT_EQ(PRXInt(p, "SA_Output_Digital"), 0);
}

TEST(PRX8666Frames, SetAvXSaveEepromAndStatusAnswers)
{
    EXPECT_EQ(Hex(SensorPRX8666::SetAvXFrame(5)), "02 00 03 00 05 00 03 00");
    EXPECT_EQ(Hex(SensorPRX8666::SetAvXFrame(0)), "02 00 03 00 00 00 00 00");

    PRXSensorPtr holder;
    SensorPRX8666* sensor = MakePRX<SensorPRX8666>(holder, 4);
    struct Case {
        std::string answer;
        ERR_CODE code;
        const char* text;
    } cases[] = {
        {Bytes({0x00, 0x00}), 0, nullptr},
        {Bytes({0x05, 0x00}), 0, nullptr},
        {Bytes({0x01, 0x00}), -16, "Timeout"},
        {Bytes({0x02, 0x00}), -16, "Wrong checksum"},
        {Bytes({0x04, 0x00}), -16, "Error writing to EEPROM"},
        {Bytes({0x02}), -17, nullptr},
    };
    for (const Case& c : cases) {
        ParamExchange p = PRXCommand("Set_AvX");
        p.SetParameter("SA_CompleteAnswer", XJBinaryBuffer(c.answer.data(), int(c.answer.size())), true);
        EXPECT_EQ(sensor->InterpretAnswer(p), c.code) << Hex(c.answer);
        if (c.text) {
            EXPECT_EQ(PRXText(p, "SA_ErrorText"), c.text);
            EXPECT_NE(PRXError(*sensor).find("Sensor command (Set_AvX) failed at sensor!"), std::string::npos);
        }
        sensor->m_SensorErrorMsg.Clear();
    }

    // Another command is unknown; Save_EEPROM is refused until its guard words are known.
    XJBinaryBuffer frame;
    ParamExchange info = PRXCommand("Get_Info");
    EXPECT_EQ(sensor->BuildCommand(info, frame), -14);
    sensor->m_SensorErrorMsg.Clear();
    unsetenv(SensorPRX8666::kGuardWordsVariable);
    SensorPRX8666::SetEepromGuardWords({});
    ParamExchange save = PRXCommand("Save_EEPROM");
    EXPECT_EQ(sensor->BuildCommand(save, frame), -1);
    EXPECT_NE(PRXError(*sensor).find("guard words are not configured"), std::string::npos);
    sensor->m_SensorErrorMsg.Clear();
    EXPECT_FALSE(SensorPRX8666::SetEepromGuardWords({1, 2, 3}));
    setenv(SensorPRX8666::kGuardWordsVariable, "1,2,3,4,5,6,7,8,0x1234", 1);
    ASSERT_EQ(sensor->BuildCommand(save, frame), 0) << PRXError(*sensor);
    EXPECT_EQ(Hex(PRXStr(frame)), "09 00 09 00 01 00 02 00 03 00 04 00 05 00 06 00 07 00 08 00 34 12");
    unsetenv(SensorPRX8666::kGuardWordsVariable);

    sensor->m_Range.store(100.0);
    EXPECT_DOUBLE_EQ(sensor->RawToScaled(1638, 0), 0.0);
    EXPECT_NEAR(sensor->RawToScaled(65534, 0), 102.63, 0.01);
    EXPECT_DOUBLE_EQ(sensor->ErrorValue(65535, 0, 0), -10000000004.0);
}

TEST(PRX8866OnCard, OnlyTransmitIntensityZeroWhileIntensityRunsAtTheHighRate)
{
    QJ8669Sim cards(1);
    PRXSensorPtr holder;
    SensorPRX8866* sensor = MakePRX<SensorPRX8866>(holder, 5);
    ParamExchange open;
    PRXSetText(open, "IP_Interface", "QJ8669");
    open.SetParameter("IP_CardInstance", int32_t(0), true);
    open.SetParameter("IP_ChannelNumber", int32_t(0), true);
    open.SetParameter("IP_Baudrate", int32_t(1250000), true);
    open.SetParameter("IP_AutomaticMode", int32_t(0), true);
    // The card simulator does not answer: no detection at open.
    open.SetParameter("CP_CheckMatchingSensor", int32_t(0), true);
    ASSERT_EQ(sensor->Open(open), 0) << PRXError(*sensor);
    ASSERT_TRUE(sensor->m_HighBaudrate.load());

    // Switching the intensity on needs no answer: the values that follow
    // stand for it.
    std::atomic<bool> streaming{true};
    // Until the command returned, however long a loaded machine takes.
    std::thread values([&] {
        for (int i = 0; streaming.load(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            cards.card(0).PushValue(0, uint16(0x1234 + i));
        }
    });
    ParamExchange on = PRXCommand("Transmit_Intensity");
    on.SetParameter("SP_TransmitIntensity", int32_t(1), true);
    const ERR_CODE switched = sensor->SensorCommand(on);
    streaming.store(false);
    values.join();
    ASSERT_EQ(switched, 0) << PRXError(*sensor);
    ASSERT_TRUE(sensor->m_TransmitIntensity.load());

    const size_t words = cards.card(0).CommandWords().size();
    ParamExchange off = PRXCommand("Laser_Off");
    EXPECT_EQ(sensor->SensorCommand(off), -14);
    EXPECT_NE(
        PRXError(*sensor).find(
            "Laser_Off: Sensor is transmitting intensity over QJ8669, only command Transmit_Intensity (0) is allowed"),
        std::string::npos)
        << PRXError(*sensor);
    EXPECT_EQ(cards.card(0).CommandWords().size(), words);
    sensor->m_SensorErrorMsg.Clear();

    // Transmit_Intensity 0 goes out (the card simulator does not answer it).
    ParamExchange stop = PRXCommand("Transmit_Intensity");
    stop.SetParameter("SP_TransmitIntensity", int32_t(0), true);
    stop.SetParameter("CP_SensorAnswerTimeout", 50.0, true);
    sensor->SensorCommand(stop);
    EXPECT_GT(cards.card(0).CommandWords().size(), words);
    sensor->m_SensorErrorMsg.Clear();
}

// The PRX8666 measures at one rate, which its open keeps (the core's open
// clears every sample rate).
TEST(PRX8666OnCard, KeepsItsRateThroughTheOpen)
{
    QJ8669Sim cards(1);
    PRXSensorPtr holder;
    SensorPRX8666* sensor = MakePRX<SensorPRX8666>(holder, 4);
    ParamExchange open;
    PRXSetText(open, "IP_Interface", "QJ8669");
    open.SetParameter("IP_CardInstance", int32_t(0), true);
    open.SetParameter("IP_ChannelNumber", int32_t(0), true);
    open.SetParameter("IP_Baudrate", int32_t(691200), true);
    open.SetParameter("IP_AutomaticMode", int32_t(0), true);
    // The card simulator does not answer: no detection at open.
    open.SetParameter("CP_CheckMatchingSensor", int32_t(0), true);
    ASSERT_EQ(sensor->Open(open), 0) << PRXError(*sensor);
    EXPECT_EQ(sensor->m_Samplerate.load(), 10000.0);
    EXPECT_EQ(sensor->m_TimestampHelper.ExpectedDatarate(), 10000.0);
    ParamExchange settings = PRXCommand("Get_DrvSetting");
    ASSERT_EQ(sensor->SensorCommand(settings), 0) << PRXError(*sensor);
    double rate = 0.0;
    settings.ExtractParameter("IA_Samplerate", rate, sensor->m_SensorErrorMsg, true);
    EXPECT_EQ(rate, 10000.0);
}

// The simulator's word dialect, written to as the card's channel would.
TEST(PRX8666Simulator, WordFramesGetAStatusWord)
{
    PRXSensorSim sim;
    std::string error;
    ASSERT_TRUE(sim.LoadModel("PRX8666", &error)) << error;
    // The pty's own rate, so that nothing is garbled.
    ASSERT_TRUE(sim.AddDirective("baud 38400", &error)) << error;
    ASSERT_TRUE(sim.AddDirective("status 9 4", &error)) << error;
    ASSERT_TRUE(sim.Start());
    const int fd = open(sim.PortPath().c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(fd, 0);
    termios t{};
    tcgetattr(fd, &t);
    cfmakeraw(&t);
    cfsetspeed(&t, B38400);
    tcsetattr(fd, TCSANOW, &t);
    auto exchange = [fd](const std::string& frame) {
        EXPECT_EQ(write(fd, frame.data(), frame.size()), ssize_t(frame.size()));
        std::string answer;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (answer.size() < 2 && std::chrono::steady_clock::now() < end) {
            pollfd p{fd, POLLIN, 0};
            if (poll(&p, 1, 50) == 1) {
                char b[8];
                const ssize_t n = read(fd, b, sizeof b);
                if (n > 0) {
                    answer.append(b, size_t(n));
                }
            }
        }
        return Hex(answer);
    };
    EXPECT_EQ(exchange(SensorPRX8666::SetAvXFrame(5)), "00 00");
    EXPECT_EQ(exchange(SensorPRX8666::SaveEepromFrame(std::vector<uint16>(9, 0x55AA))), "04 00");
    const std::vector<PRXSensorSim::Command> commands = sim.Commands();
    ASSERT_EQ(commands.size(), 2u);
    EXPECT_EQ(commands[0].words, (std::vector<uint32_t>{2, 3, 5, 3}));
    EXPECT_EQ(commands[1].words.size(), 11u);
    close(fd);
    sim.Stop();
}

}  // namespace
