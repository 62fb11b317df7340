// The PRX8166 over TCP/IP on loopback: its script with the data port, the
// packets' values in nanometres, and a header whose output words change the
// selection and the measure mode.
#include "AsciiDataFrames.h"
#include "AsciiSensorSim.h"
#include "Src/Core/ZKSensor.h"
#include "Src/Sensors/Ascii/PRX8166/SensorPRX8166.h"
#include "Support/TestWait.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>
#include <vector>

namespace {

// Runs the real driver class against a simulated sensor with separate command and data
// connections. SetUp scripts an Ethernet output with distance 1, opens the driver and returns only
// when the data connection stands, so a test can send packets at once. The test then hands over
// packets one by one, and the driver takes both the values and the current selection from them.
// Results are read through Read or from the driver's own state, which changes some time after a
// packet is sent.
class PRX8166OnTcp : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(m_Sim.LoadModel("PRX8166", &error)) << error;
        m_Sim.SetEntry("answer", "OUTPUT", "ETHERNET");
        m_Sim.SetEntry("answer", "GETOUTINFO_ETH", "DIST1");
        m_Sim.SetEntry("stream", "connection", "data");
        m_Sim.SetEntry("stream", "start", "off");
        // Only the packets the test sends.
        m_Sim.SetEntry("stream", "rate", "0");
        ASSERT_TRUE(m_Sim.StartTcp());
        // The port number exists only after StartTcp, and the driver reads this answer while
        // opening, so the entry belongs exactly here.
        m_Sim.SetEntry("answer", "MEASTRANSFER", "SERVER/TCP " + std::to_string(m_Sim.DataTcpPort()));
        m_Sensor.reset(ZKSensor::CreateSensor(29, &m_Logs));
        // This also covers a factory that returned null, since the cast of a null pointer is null.
        ASSERT_TRUE(dynamic_cast<SensorPRX8166*>(m_Sensor.get()));
        ParamExchange p;
        p.SetParameter("CP_BaseLevelTimeout", 2000.0, true);
        p.SetParameter("IP_Interface", XJStringA("TCP/IP"), true);
        p.SetParameter("IP_RemoteAddr", XJStringA("127.0.0.1"), true);
        p.SetParameter("IP_RemotePort", int32_t(m_Sim.TcpPort()), true);
        p.SetParameter("IP_AutomaticMode", int32_t(1), true);
        p.SetParameter("IP_DataPort", int32_t(m_Sim.DataTcpPort()), true);
        ASSERT_EQ(m_Sensor->Open(p), ERR_NOERROR) << m_Sensor->m_SensorErrorMsg.GetText().c_str();
        for (const WaitDeadline end; !end.Passed() && !m_Sim.DataPeer();) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        ASSERT_TRUE(m_Sim.DataPeer());
    }
    void TearDown() override
    {
        if (m_Sensor) {
            m_Sensor->Close();
        }
        m_Sensor.reset();
        m_Sim.Stop();
    }

    SensorPRX8166& Prx() { return dynamic_cast<SensorPRX8166&>(*m_Sensor); }

    // Waits for wanted values and reads them (bounded).
    bool Read(int32 wanted, std::vector<int32>& raw, std::vector<double>& scaled)
    {
        int32 values = 0;
        for (const WaitDeadline end; !end.Passed() && values < wanted;) {
            // An error does not end the wait. Its text is kept for the failure message and then
            // cleared, so a later one can be told apart.
            if (m_Sensor->DataAvail(values) != ERR_NOERROR) {
                m_Errors += m_Sensor->m_SensorErrorMsg.GetText().c_str();
                m_Errors += "\n";
                m_Sensor->m_SensorErrorMsg.Clear();
            }
            if (values < wanted) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        }
        raw.assign(size_t(wanted), 0);
        scaled.assign(size_t(wanted), 0.0);
        int32 read = 0;
        double ts = 0.0;
        // The short circuit keeps TransferData from being called with too few values. After a
        // timeout the vectors hold zeros and the result is false.
        return values >= wanted &&
               m_Sensor->TransferData(raw.data(), scaled.data(), wanted, &read, &ts) == ERR_NOERROR && read == wanted;
    }

    XJLogFileList m_Logs;
    NivoraSim::AsciiSensorSim m_Sim;
    std::unique_ptr<ZKSensor> m_Sensor;
    std::string m_Errors;
};

}  // namespace

TEST_F(PRX8166OnTcp, PacketValuesScaleAndHeadersChangeTheSelection)
{
    EXPECT_EQ(Prx().m_DataOutInterface.load(), 2);
    // No command reads the Ethernet distance selection: the header brings it.
    ASSERT_TRUE(m_Sim.SendData(NivoraSim::EthernetPacket(2, 1, {5000000, 5000000}, 1, {1u << 12, 0u})));
    ASSERT_TRUE(m_Sim.SendData(NivoraSim::EthernetPacket(2, 2, {5000000, 5000000}, 1, {1u << 12, 0u})));
    std::vector<int32> raw;
    std::vector<double> scaled;
    ASSERT_TRUE(Read(2, raw, scaled)) << m_Errors;
    EXPECT_EQ(raw[0], 5000000);
    // Packet values are nanometres and scaled values millimetres: 5000000 / 1000000 = 5.0.
    EXPECT_NEAR(scaled[0], 5.0, 1e-12);
    EXPECT_EQ(Prx().OutputFlags(), uint32(SensorPRX8166::oDistance1));

    // Distance 2 in the header while measuring diffuse: thickness mode and
    // a frame of two distances.
    ASSERT_EQ(Prx().MeasureMode(), 0);
    // Two frames of two values each, distance 1 followed by distance 2. With bit 13 set as well,
    // the header describes both.
    ASSERT_TRUE(m_Sim.SendData(
        NivoraSim::EthernetPacket(2, 3, {1000000, 2000000, 1000000, 2000000}, 2, {(1u << 12) | (1u << 13), 0u})));
    // The packet is handled while the test runs on, so the mode is polled up to the wait limit.
    // The check after the loop reports a timeout.
    for (const WaitDeadline end; !end.Passed() && Prx().MeasureMode() != 2;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(Prx().MeasureMode(), 2);
    ParamExchange info;
    info.SetParameter("S_Command", XJStringA("Get_TransmittedDataInfo"), true);
    ASSERT_EQ(m_Sensor->SensorCommand(info), ERR_NOERROR) << m_Sensor->m_SensorErrorMsg.GetText().c_str();
    EXPECT_EQ(info.ExtractParameterInt("IA_ValuesPerFrame", m_Sensor->m_SensorErrorMsg), 2);
    // Signal number 1 is distance 2, now at the second position of the frame.
    EXPECT_EQ(info.ExtractParameterInt("IA_Index2", m_Sensor->m_SensorErrorMsg), 1);
    EXPECT_EQ(info.ExtractParameterStr("IA_Raw_Unit2", XJStringA(), m_Sensor->m_SensorErrorMsg), "nm");
}
