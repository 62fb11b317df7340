// The PRX4168 on a serial link: the simulated sensor on a pseudo-terminal
// answers the frames, follows its rate changes and streams 2-byte values.
#include "../PRXTestSupport.h"

#include "PRXSensorSim.h"
#include "Support/TestWait.h"

#include "Src/Sensors/ByteFrame/PRX/SensorPRX4168.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

namespace {

using NivoraSim::PRXSensorSim;

// The tests call the sensor object directly and compare both ends of the line: the commands and
// rates the simulator saw, and the results, members and answer parameters on the driver's side.
// Each test opens the sensor itself. The simulator's command log keeps growing from the open on,
// so a test that counts commands notes the size first and compares against it later. m_Holder owns
// the sensor and m_Sensor is only a typed view of it, which ends with the reset in TearDown,
// before the simulator stops.
class PRX4168OnPty : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(m_Sim.LoadModel("PRX4168", &error)) << error;
        ASSERT_TRUE(m_Sim.Start());
        m_Sensor = MakePRX<SensorPRX4168>(m_Holder, 24);
        ASSERT_NE(m_Sensor, nullptr);
    }
    void TearDown() override
    {
        m_Holder.reset();
        m_Sim.Stop();
    }

    ERR_CODE Open(int32 automaticMode = 0)
    {
        // The tests here keep automatic mode at 0. The open still asks for the sensor's
        // information, and range and output type are known right after it.
        ParamExchange p;
        PRXSetText(p, "IP_Interface", "RS232");
        PRXSetText(p, "IP_Port", m_Sim.PortPath());
        p.SetParameter("IP_AutomaticMode", automaticMode, true);
        return OpenOnSimulator(*m_Sensor, p);
    }

    // Scaled values of the next count frames (or fewer after timeoutMs).
    std::vector<double> Collect(size_t count, int timeoutMs = 20000)
    {
        std::vector<double> out;
        std::vector<int32> raw(64);
        std::vector<double> scaled(64);
        const auto start = std::chrono::steady_clock::now();
        bool first = true;
        // The steady clock keeps the limit independent of changes to the system time. A call adds
        // up to 64 values, so the result can exceed count by at most 63.
        while (out.size() < count && std::chrono::steady_clock::now() - start < std::chrono::milliseconds(timeoutMs)) {
            int32 read = 0;
            double stamp = 0.0;
            const ERR_CODE r = m_Sensor->TransferData(raw.data(), scaled.data(), 64, &read, &stamp);
            if (r != 0) {
                // The first call after a command may report the frames its clear dropped.
                const std::string text = PRXError(*m_Sensor);
                // Only the first call of this collection may return something other than 0, and
                // only this warning; its values are still kept below.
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

    PRXSensorSim m_Sim;
    PRXSensorPtr m_Holder;
    SensorPRX4168* m_Sensor = nullptr;
};

TEST_F(PRX4168OnPty, OpensByItsInformationAndScalesStreamedValues)
{
    ASSERT_EQ(Open(), 0) << PRXError(*m_Sensor);
    const std::vector<PRXSensorSim::Command> sent = m_Sim.Commands();
    ASSERT_FALSE(sent.empty());
    // After the leading "+++" and carriage return come eight bytes, two words of four, which
    // agrees with the closing 00 02. A command with a four-byte argument ends its header in 00 03
    // instead.
    EXPECT_EQ(Hex(sent[0].bytes), "2B 2B 2B 0D 50 52 58 31 20 49 00 02");
    EXPECT_DOUBLE_EQ(m_Sensor->m_Range.load(), 10.0);
    EXPECT_EQ(m_Sensor->m_OutputType.load(), 1);

    const std::vector<double> values = Collect(20);
    ASSERT_GE(values.size(), 20u);
    for (double v : values) {
        // The simulator streams raw 2048, half of 4096, so a range of 10 gives exactly 5.
        ASSERT_DOUBLE_EQ(v, 5.0);
    }
}

TEST_F(PRX4168OnPty, AsciiValuesAfterTheOutputSwitch)
{
    ASSERT_EQ(Open(), 0) << PRXError(*m_Sensor);
    ParamExchange ascii = PRXCommand("ASCII_Output");
    ascii.SetParameter("SP_ASCII", int32_t(1), true);
    ASSERT_EQ(m_Sensor->SensorCommand(ascii), 0) << PRXError(*m_Sensor);
    EXPECT_TRUE(m_Sensor->m_Ascii.load());
    // An ASCII value takes 6 bytes where a binary one takes 2, so the reader has to switch its
    // frame size together with the sensor.
    EXPECT_EQ(m_Sensor->BytesPerFrameFromSensor(), 6);
    EXPECT_EQ(m_Sensor->FrameTrailerBytes(), 1);
    // Frames of the old format may still be in the buffer: look at the newest.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const std::vector<double> values = Collect(60);
    ASSERT_GE(values.size(), 60u);
    // Only the newest 20 values count, since older ones may come from binary bytes. The size check
    // above keeps the unsigned subtraction from wrapping.
    for (size_t i = values.size() - 20; i < values.size(); ++i) {
        ASSERT_DOUBLE_EQ(values[i], 5.0) << i;
    }
}

TEST_F(PRX4168OnPty, BaudrateChangeMovesThePortWithTheSensor)
{
    ASSERT_EQ(Open(), 0) << PRXError(*m_Sensor);
    ParamExchange bad = PRXCommand("Set_Baudrate");
    bad.SetParameter("SP_SensorBaudrate", int32_t(5), true);
    const size_t before = m_Sim.Commands().size();
    // The driver refuses selector 5 before it sends anything, so sensor and port stay at the same
    // rate.
    EXPECT_EQ(m_Sensor->SensorCommand(bad), ERR_WRONG_PARAMETER);
    EXPECT_EQ(m_Sim.Commands().size(), before) << "nothing is sent";

    ParamExchange set = PRXCommand("Set_Baudrate");
    set.SetParameter("SP_SensorBaudrate", int32_t(4), true);
    set.SetParameter("CP_SleepBeforeSensorAnswer", 20.0, true);
    ASSERT_EQ(m_Sensor->SensorCommand(set), 0) << PRXError(*m_Sensor);
    EXPECT_EQ(Hex(m_Sim.Commands().back().bytes), "2B 2B 2B 0D 50 52 58 31 20 80 00 03 00 00 00 04");
    // Selector 4 stands for 9600 Bd. The simulated sensor's rate and the port's rate are checked
    // separately, because the driver has to move its port after the sensor has changed; Get_Info
    // then proves that they still understand each other.
    EXPECT_EQ(m_Sim.Rate(), 9600);
    EXPECT_EQ(m_Sim.PortRate(), 9600);

    ParamExchange info = PRXCommand("Get_Info");
    ASSERT_EQ(m_Sensor->SensorCommand(info), 0) << PRXError(*m_Sensor);
    EXPECT_EQ(PRXText(info, "SA_Sensor"), "PRX 4168");
    // At 9600 Bd two binary frames need more than the line's time: 375 Hz.
    EXPECT_DOUBLE_EQ(m_Sensor->CalcSamplerate(), 375.0);

    // Set_Default takes the sensor back to 115200 Bd without naming a rate, so the driver has to
    // know that its port must follow.
    ParamExchange reset = PRXCommand("Set_Default");
    reset.SetParameter("CP_SleepBeforeSensorAnswer", 20.0, true);
    ASSERT_EQ(m_Sensor->SensorCommand(reset), 0) << PRXError(*m_Sensor);
    EXPECT_EQ(m_Sim.PortRate(), 115200);
    ParamExchange again = PRXCommand("Get_Info");
    EXPECT_EQ(m_Sensor->SensorCommand(again), 0) << PRXError(*m_Sensor);
}

TEST_F(PRX4168OnPty, DataOutputPausesAroundTheRateChangeOnRequest)
{
    ASSERT_EQ(Open(), 0) << PRXError(*m_Sensor);
    const size_t before = m_Sim.Commands().size();
    ParamExchange set = PRXCommand("Set_Baudrate");
    set.SetParameter("SP_SensorBaudrate", int32_t(0), true);
    set.SetParameter("CP_SleepBeforeSensorAnswer", 10.0, true);
    set.SetParameter("CP_InterruptDataTransfer", int32_t(1), true);
    ASSERT_EQ(m_Sensor->SensorCommand(set), 0) << PRXError(*m_Sensor);
    const std::vector<PRXSensorSim::Command> sent = m_Sim.Commands();
    ASSERT_EQ(sent.size(), before + 3);
    // The rate change 0x080 stands between the command that pauses the data output and the one
    // that resumes it. The streaming check below shows that the resume took effect.
    EXPECT_EQ(sent[before].code, 0x076);
    EXPECT_EQ(sent[before + 1].code, 0x080);
    EXPECT_EQ(sent[before + 2].code, 0x077);
    EXPECT_TRUE(m_Sim.IsStreaming());

    // Without the request, and for other commands, nothing else is sent.
    ParamExchange plain = PRXCommand("Laser_On");
    plain.SetParameter("CP_InterruptDataTransfer", int32_t(1), true);
    ASSERT_EQ(m_Sensor->SensorCommand(plain), 0) << PRXError(*m_Sensor);
    // Three commands came from the rate change and one from Laser_On, so the pause request added
    // nothing here.
    EXPECT_EQ(m_Sim.Commands().size(), before + 4);
}

TEST_F(PRX4168OnPty, TriggerModeQueriesReadOrResetTheOutputMode)
{
    ASSERT_EQ(Open(), 0) << PRXError(*m_Sensor);
    EXPECT_EQ(m_Sensor->m_OutputMode.load(), 0);
    const size_t before = m_Sim.Commands().size();
    ParamExchange none;
    ASSERT_EQ(m_Sensor->DisableTriggerMode(none, nullptr), 0) << PRXError(*m_Sensor);
    EXPECT_EQ(m_Sim.Commands().size(), before) << "continuous output: nothing sent";

    // -1 marks the output mode as unknown. The driver can then no longer skip the command as it
    // did for mode 0, and its last frame sets the mode to 0 explicitly.
    m_Sensor->m_OutputMode.store(-1);
    ParamExchange disable;
    ASSERT_EQ(m_Sensor->DisableTriggerMode(disable, nullptr), 0) << PRXError(*m_Sensor);
    EXPECT_EQ(Hex(m_Sim.Commands().back().bytes), "2B 2B 2B 0D 50 52 58 31 20 F4 00 03 00 00 00 00");

    // Settings that name no output mode leave the mode unknown: active.
    ASSERT_TRUE(m_Sim.AddDirective("words 0x04A 1"));
    // The mode is made unknown once more, since the disable above may have stored a known one and
    // the query could then answer without asking the sensor.
    m_Sensor->m_OutputMode.store(-1);
    ParamExchange active;
    ASSERT_EQ(m_Sensor->IsTriggerModeActive(active, nullptr), 0) << PRXError(*m_Sensor);
    EXPECT_EQ(PRXInt(active, "CA_TriggerModeActive"), 1);
}

TEST_F(PRX4168OnPty, SensorErrorAnswerGivesItsNumberAndText)
{
    ASSERT_EQ(Open(), 0) << PRXError(*m_Sensor);
    // The error has to come from the sensor's answer and not from a check in the driver: the
    // simulator is told to answer this command with error 2, whatever value is sent.
    ASSERT_TRUE(m_Sim.AddDirective("error 0x0FB 2"));
    ParamExchange p = PRXCommand("Set_PeakSearching");
    p.SetParameter("SP_PeakSearching", int32_t(7), true);
    EXPECT_EQ(m_Sensor->SensorCommand(p), ERR_SENSOR_ANSWER_ERROR);
    EXPECT_EQ(PRXInt(p, "SA_ErrorNumber"), 2);
    EXPECT_EQ(PRXText(p, "SA_ErrorText"), "Incorrect parameter value");
    EXPECT_NE(PRXError(*m_Sensor).find("Sensor command (Set_PeakSearching) failed at sensor!"), std::string::npos)
        << PRXError(*m_Sensor);
}

TEST_F(PRX4168OnPty, SilentSensorTimesOutWaitingForTheMarker)
{
    ASSERT_EQ(Open(), 0) << PRXError(*m_Sensor);
    // The sensor falls silent only now, because the open needs its answers.
    m_Sim.SetSilent(true);
    // The longer wait used for simulated sensors is taken off; no answer will come, and the test
    // is about the 100 ms set below.
    SimAnswerMargin(*m_Sensor, false);
    ParamExchange p = PRXCommand("Get_Settings");
    p.SetParameter("CP_SensorAnswerTimeout", 100.0, true);
    EXPECT_EQ(m_Sensor->SensorCommand(p), ERR_TIMEOUT_READING_FROM_SENSOR);
    EXPECT_NE(PRXError(*m_Sensor).find("Waiting for 'PRX'"), std::string::npos) << PRXError(*m_Sensor);
}

}  // namespace
