// The TBV4868 against the simulator on a pty: opening with its automatic
// setup, the parameter sets, the video signal in blocks, the measurement
// values and the rate change.
#include "../../ByteFrame/PRXTestSupport.h"

#include "PRXSensorSim.h"

#include "Src/Sensors/OwnProtocol/TBV4868/SensorTBV4868.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

namespace {

using NivoraSim::PRXSensorSim;

// Starts the simulator and opens a TBV4868 on its pty, so a test begins with a sensor that has
// already run its opening commands. Members are destroyed in reverse order, so holder goes before
// sim, although the destructor body has stopped the simulator by then.
struct Rig4868 {
    PRXSensorSim sim;
    PRXSensorPtr holder;
    SensorTBV4868* sensor = nullptr;

    // Uses EXPECT because gtest's ASSERT macros return from the function and cannot be used in a
    // constructor; after a failed step the remaining ones still run. The directive goes in before
    // Start, so it is in force for the commands that Open sends.
    explicit Rig4868(int32 automaticMode, const char* directive = nullptr)
    {
        std::string error;
        EXPECT_TRUE(sim.LoadModel("TBV4868", &error)) << error;
        if (directive) {
            EXPECT_TRUE(sim.AddDirective(directive, &error)) << error;
        }
        EXPECT_TRUE(sim.Start());
        sensor = MakePRX<SensorTBV4868>(holder, 25);
        ParamExchange p;
        PRXSetText(p, "IP_Interface", "RS232");
        PRXSetText(p, "IP_Port", sim.PortPath());
        p.SetParameter("IP_AutomaticMode", automaticMode, true);
        EXPECT_EQ(sensor->Open(p), 0) << PRXError(*sensor);
    }
    ~Rig4868() { sim.Stop(); }
    // Gives an empty string when fewer commands were logged. Two digits and a space per byte put
    // byte n at character 3 * n, which the substr calls in the tests rely on.
    std::string Sent(size_t i) const
    {
        const std::vector<PRXSensorSim::Command> all = sim.Commands();
        return i < all.size() ? Hex(all[i].bytes) : std::string();
    }
};

// Appends whole blocks, so the result can hold more than count values, or fewer once the 20
// seconds are over; callers check the size first.
std::vector<double> Collect(ZKSensor& sensor, size_t count)
{
    std::vector<double> out;
    std::vector<int32> raw(64);
    std::vector<double> scaled(64);
    const auto start = std::chrono::steady_clock::now();
    while (out.size() < count && std::chrono::steady_clock::now() - start < std::chrono::seconds(20)) {
        int32 read = 0;
        double stamp = 0.0;
        // A command sent while the sensor streams tells the frames it dropped.
        const ERR_CODE r = sensor.TransferData(raw.data(), scaled.data(), 64, &read, &stamp);
        EXPECT_TRUE(r == 0 || (r == ERR_WARNING &&
                               PRXError(sensor).find("Unread data cleared before command") != std::string::npos))
            << PRXError(sensor);
        // Emptied after each transfer, so a warning text checked in the next round is not left
        // over from this one.
        sensor.m_SensorErrorMsg.Clear();
        out.insert(out.end(), scaled.begin(), scaled.begin() + read);
        if (read == 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    return out;
}

TEST(TBV4868OnPty, OpensWithItsSetupAndMeasures)
{
    Rig4868 rig(3);
    EXPECT_EQ(rig.Sent(0).substr(0, 17), "00 55 00 07 00 00");  // Get_Version
    EXPECT_EQ(rig.Sent(1).substr(0, 17), "00 55 00 02 00 01");  // Get_ParamSet2
    EXPECT_EQ(rig.Sent(2).substr(0, 17), "00 55 00 0A 00 00");  // Get_HWInfo
    EXPECT_EQ(rig.Sent(3).substr(0, 17), "00 55 00 02 00 01");  // Update_ParamSet2: read ...
    EXPECT_EQ(rig.Sent(4).substr(0, 17), "00 55 00 01 00 01");  // ... and write with mode 3
    // Byte 28 starts at character 84. The word there is the slope in steps of 1/1024: 0x7F00 =
    // 32512, and 32512 / 1024 = 31.75.
    EXPECT_EQ(rig.Sent(4).substr(28 * 3), "7F 00 00 00 7F FF 00 00");
    EXPECT_EQ(rig.sensor->m_RS232Mode.load(), 3);
    EXPECT_EQ(rig.sensor->m_SubPixel.load(), 16384);

    ParamExchange version = PRXCommand("Get_Version");
    ASSERT_EQ(rig.sensor->SensorCommand(version), 0) << PRXError(*rig.sensor);
    EXPECT_EQ(PRXText(version, "SA_Sensor"), "TBV4868");
    EXPECT_DOUBLE_EQ(PRXDouble(version, "SA_Range"), 10.0);
    EXPECT_EQ(PRXText(version, "SA_Softwareversion"), "V1.02");
    EXPECT_EQ(PRXText(version, "SA_Date"), "2011-05-04");

    const std::vector<double> values = Collect(*rig.sensor, 5);
    ASSERT_GE(values.size(), 5u);
    // This fits a raw value of 65 at the pitch 31.75: 65 * 31.75 / 1000 = 2.06375. With the pitch
    // stored below, the same 65 gives 65 * 12.7 / 1000 = 0.8255.
    EXPECT_DOUBLE_EQ(values.back(), 2.06375);
    rig.sensor->m_PixelPitch.store(12.7);
    EXPECT_DOUBLE_EQ(rig.sensor->ScaleRawValue(65, 0, 0.0), 0.8255);
}

TEST(TBV4868OnPty, PitchComesFromTheSensorsParameterSet)
{
    // Parameter set 2 with the slope 12.7 (13005 / 1024) instead of 31.75.
    Rig4868 rig(3, "words 0x102 50 60 0 1 0 0 0 0 0 0 0 13005 0 0x7FFF 0");
    // 13005 / 1024 is 12.70020, hence the tolerance. As a word 13005 is 0x32CD, which the written
    // set must show below.
    EXPECT_NEAR(rig.sensor->m_PixelPitch.load(), 12.7, 1e-3);
    // The automatic setup wrote the set back with that slope.
    EXPECT_EQ(rig.Sent(4).substr(28 * 3), "32 CD 00 00 7F FF 00 00");
    const std::vector<double> values = Collect(*rig.sensor, 5);
    ASSERT_GE(values.size(), 5u);
    EXPECT_NEAR(values.back(), 0.8255, 1e-4);
}

TEST(TBV4868OnPty, VideoInFourBlocksAndTheRateChange)
{
    Rig4868 rig(0);
    ParamExchange video = PRXCommand("Get_Video");
    video.SetParameter("SP_BlockIndex", int32_t(-1), true);
    ASSERT_EQ(rig.sensor->SensorCommand(video), 0) << PRXError(*rig.sensor);
    const ParamExchange::Entry* signal = video.FindParameter("SA_VideoSignal");
    ASSERT_NE(signal, nullptr);
    const std::vector<PRXSensorSim::Command> sent = rig.sim.Commands();
    ASSERT_GE(sent.size(), 4u);
    // Block index -1 makes one command ask for all four blocks. Their requests are the last four
    // in the log, and bytes 4 and 5 step by 0x40: 0x0000, 0x0040, 0x0080, 0x00C0.
    for (size_t b = 0; b < 4; ++b) {
        EXPECT_EQ(Hex(sent[sent.size() - 4 + b].bytes.substr(4, 2)),
                  std::string("00 ") + "004080C0"[2 * b] + "004080C0"[2 * b + 1]);
    }

    ParamExchange rate = PRXCommand("Change_Baudrate");
    rate.SetParameter("SP_RS232Baudrate", int32_t(2), true);
    ASSERT_EQ(rig.sensor->SensorCommand(rate), 0) << PRXError(*rig.sensor);
    EXPECT_EQ(rig.sim.PortRate(), 38400);
    // Index 5 must be turned down before anything is sent. The count is taken first, and the short
    // sleep gives a stray command time to reach the log.
    const size_t before = rig.sim.Commands().size();
    ParamExchange wrong = PRXCommand("Change_Baudrate");
    wrong.SetParameter("SP_RS232Baudrate", int32_t(5), true);
    EXPECT_EQ(rig.sensor->SensorCommand(wrong), ERR_WRONG_PARAMETER);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(rig.sim.Commands().size(), before);
    // An answer here shows that the link still works at 38400 after the refused change.
    ParamExchange echo = PRXCommand("Get_HWInfo");
    EXPECT_EQ(rig.sensor->SensorCommand(echo), 0) << PRXError(*rig.sensor);
}

}  // namespace
