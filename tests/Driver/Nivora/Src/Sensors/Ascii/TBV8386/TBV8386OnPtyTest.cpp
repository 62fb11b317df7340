// The TBV8386 opened on its simulator over a pty: the layout is not rebuilt
// while the reader holds the data lock, the video selection moves no
// connection setting, and the automatic mode reads a segment selection back.
#include "AsciiSensorSim.h"
#include "Src/Interfaces/HWInterface.h"
#include "Src/Sensors/Ascii/TBV8386/SensorTBV8386.h"
#include "Support/SimOpen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <memory>
#include <string>

namespace {

// Each test opens its own sensor on its own simulator. Open must come first: m_Sensor is null
// until then, and Run uses it unchecked.
class TBV8386OnPty : public ::testing::Test {
protected:
    void TearDown() override
    {
        // Null when a test ends before Open has made the sensor, for example when the model fails
        // to load.
        if (m_Sensor) {
            m_Sensor->Close();
        }
        // The sensor closes and goes away while the simulator is still running, so the port is not
        // pulled from under it.
        m_Sensor.reset();
        m_Sim.Stop();
    }
    // The pty must be started before its path is read for IP_Port. A failed ASSERT only leaves
    // Open itself, so callers wrap it in ASSERT_NO_FATAL_FAILURE.
    void Open(int32 automaticMode)
    {
        std::string error;
        ASSERT_TRUE(m_Sim.LoadModel("TBV8386", &error)) << error;
        ASSERT_TRUE(m_Sim.StartPty());
        m_Sensor.reset(new SensorTBV8386(m_Logs));
        ParamExchange p;
        p.SetParameter("IP_Interface", XJStringA("RS232"), true);
        p.SetParameter("IP_Port", XJStringA(m_Sim.PortPath().c_str()), true);
        p.SetParameter("IP_AutomaticMode", automaticMode, true);
        ASSERT_EQ(OpenOnSimulator(*m_Sensor, p), 0) << m_Sensor->m_SensorErrorMsg.GetText().c_str();
    }
    // Adds the command and a timeout to the caller's own exchange, so the answer parameters can be
    // read from the same p afterwards.
    ERR_CODE Run(const char* command, ParamExchange& p)
    {
        p.SetParameter("S_Command", XJStringA(command), true);
        p.SetParameter("CP_BaseLevelTimeout", 2000.0, false);
        return m_Sensor->SensorCommand(p);
    }

    NivoraSim::AsciiSensorSim m_Sim;
    XJLogFileList m_Logs;
    std::unique_ptr<SensorTBV8386> m_Sensor;
};

}  // namespace

TEST_F(TBV8386OnPty, TheLayoutWaitsForTheDataLock)
{
    ASSERT_NO_FATAL_FAILURE(Open(1));
    // Without a layout to begin with, the zero checked at the end would prove nothing.
    ASSERT_NE(m_Sensor->TransmittedCount(), 0);
    HWInterface* data = m_Sensor->DataHWDev();
    ASSERT_NE(data, nullptr);
    std::promise<void> release;
    std::promise<void> held;
    // The lock is entered and left on this one thread. Up to its join only EXPECT is used, since a
    // fatal return would destroy a joinable thread and end the program.
    std::thread reader([&] {
        data->m_BufferWriteLock.Enter();
        held.set_value();
        release.get_future().wait();
        data->m_BufferWriteLock.Leave();
    });
    held.get_future().wait();
    // Held was awaited first, so the clearing cannot overtake the lock. The async policy gives it
    // its own thread; a deferred call would never report a timeout.
    auto clearing = std::async(std::launch::async, [&] { m_Sensor->ClearOutputInfo(); });
    // A frame cut now must still see the old layout.
    EXPECT_EQ(clearing.wait_for(std::chrono::milliseconds(150)), std::future_status::timeout);
    EXPECT_NE(m_Sensor->TransmittedCount(), 0);
    // Must precede both waits, as clearing waits for the lock and the reader for this promise.
    release.set_value();
    clearing.wait();
    reader.join();
    EXPECT_EQ(m_Sensor->TransmittedCount(), 0);
    EXPECT_EQ(m_Sensor->OutputFlags(), 0u);
}

TEST_F(TBV8386OnPty, VideoSelectionMovesNoConnectionSetting)
{
    ASSERT_NO_FATAL_FAILURE(Open(0));
    ASSERT_EQ(m_Sim.PortBaudrate(), 115200);
    ParamExchange p;
    p.SetParameter("SP_OutputVideoRaw_ETH", int32_t(0), true);
    p.SetParameter("SP_OutputVideoLight_ETH", int32_t(1), true);
    p.SetParameter("SP_OutputVideoLightTable_ETH", int32_t(0), true);
    p.SetParameter("SP_OutputVideoThreshold_ETH", int32_t(0), true);
    // Rate and port differ from the open connection on purpose: the command has to ignore them, so
    // the port stays at 115200.
    p.SetParameter("IP_Baudrate", int32_t(9600), true);
    p.SetParameter("IP_Port", XJStringA("/dev/null"), true);
    const size_t mark = m_Sim.Commands().size();
    ASSERT_EQ(Run("Set_OutputVideo_ETH", p), 0) << m_Sensor->m_SensorErrorMsg.GetText().c_str();
    const std::vector<std::string> sent = m_Sim.Commands();
    ASSERT_GT(sent.size(), mark);
    EXPECT_EQ(sent[mark], "OUTVID_ETH LIGHT\r\n");
    EXPECT_EQ(m_Sim.PortBaudrate(), 115200);
    // Over RS-422 the video selection is not the frames' selection.
    EXPECT_FALSE(m_Sensor->HasFlag(SensorTBV8386::oVideoLight));
}

TEST_F(TBV8386OnPty, AutomaticModeReadsTheSerialSegmentSelectionBack)
{
    ASSERT_NO_FATAL_FAILURE(Open(1));
    ParamExchange p;
    p.SetParameter("CP_MultiParamObligatory", int32_t(0), true);
    p.SetParameter("SP_OutputSegment1EdgeA_RS422", int32_t(1), true);
    size_t mark = m_Sim.Commands().size();
    ASSERT_EQ(Run("Set_OutputSegment_RS422", p), 0) << m_Sensor->m_SensorErrorMsg.GetText().c_str();
    std::vector<std::string> sent = m_Sim.Commands();
    // Two lines are needed, the selection and the bare query that reads it back.
    ASSERT_GE(sent.size(), mark + 2);
    EXPECT_EQ(sent[mark], "OUTSEG_RS422 S1A\r\n");
    EXPECT_EQ(sent[mark + 1], "OUTSEG_RS422\r\n");
    const ParamExchange::Entry* text = p.FindParameter("SA_AutomaticSetupNivora", ParamExchange::STRING);
    ASSERT_NE(text, nullptr);
    EXPECT_NE(std::string(text->m_StringValue.c_str()).find("S1A"), std::string::npos);

    ParamExchange eth;
    eth.SetParameter("CP_MultiParamObligatory", int32_t(0), true);
    eth.SetParameter("SP_OutputSegment1EdgeA_ETH", int32_t(1), true);
    mark = m_Sim.Commands().size();
    ASSERT_EQ(Run("Set_OutputSegment_ETH", eth), 0) << m_Sensor->m_SensorErrorMsg.GetText().c_str();
    sent = m_Sim.Commands();
    // Ethernet is not the open link, so no read-back follows. The selection line carries arguments
    // and is not equal to the bare query, so it is not counted.
    EXPECT_EQ(std::count(sent.begin() + long(mark), sent.end(), std::string("OUTSEG_ETH\r\n")), 0);
}
