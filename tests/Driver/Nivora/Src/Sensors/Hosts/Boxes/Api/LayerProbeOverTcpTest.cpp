// libNivora.so from outside against the simulated layerPROBE over TCP/IP,
// a simulated PRX8166 in channel 1: opening, the per-channel commands that
// run on the hosted sensor through the box's tunnel, and what the class
// refuses.
#include "Nivora.h"

#include "AsciiSensorSim.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace layerprobe_api {

using NivoraSim::AsciiSensorSim;

// Drives the library through its exported C functions while a simulator on the local machine plays
// the box. SetUp starts the simulator, hands its two ports to a new sensor handle and opens it;
// each fixture test then runs Get_Info1 before it uses channel 1. Results are checked on both
// sides: return codes and values at the handle, and the command lines the simulator recorded since
// a mark.
class LayerProbeOverTcp : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(m_Sim.LoadModel("layerPROBE", &error)) << error;
        ASSERT_TRUE(m_Sim.StartTcp());
        // Must follow StartTcp, since the answer names the data port of the running simulator.
        m_Sim.SetEntry("answer", "MEASTRANSFER", "SERVER/TCP " + std::to_string(m_Sim.DataTcpPort()));
        m_Handle = CreateSensorInstance(48);
        ASSERT_GT(m_Handle, 0);
        SetParameterDouble(m_Handle, "CP_BaseLevelTimeout", 3000.0);
        SetParameterInt(m_Handle, "IP_RemotePort", m_Sim.TcpPort());
        SetParameterInt(m_Handle, "IP_DataPort", m_Sim.DataTcpPort());
        ASSERT_EQ(OpenSensorTCPIP(m_Handle, "127.0.0.1"), 0) << Error();
    }
    void TearDown() override
    {
        // TearDown also runs after a failed assertion in SetUp, so the handle may still be 0.
        if (m_Handle > 0) {
            CloseSensor(m_Handle);
            ReleaseSensorInstance(m_Handle);
        }
        m_Sim.Stop();
    }

    std::string Error()
    {
        char text[4096] = {};
        GetError(m_Handle, text, int32_t(sizeof text));
        return text;
    }

    std::vector<std::string> SentSince(size_t mark) const
    {
        const std::vector<std::string> all = m_Sim.Commands();
        // The mark is limited to the size of the list, so the range cannot start behind its end.
        return std::vector<std::string>(all.begin() + std::min(mark, all.size()), all.end());
    }

    AsciiSensorSim m_Sim;
    int32_t m_Handle = 0;
};

TEST_F(LayerProbeOverTcp, ThePeakOfAChannelIsTheHostedSensorsOwn)
{
    ASSERT_EQ(ExecSCmd(m_Handle, "Get_Info1"), 0) << Error();
    AsciiSensorSim* hosted = m_Sim.Hosted(1);
    ASSERT_NE(hosted, nullptr);
    // The hosted sensor's own words are translated: DISTW is read as peak 1, and setting peak 2
    // leaves DIST1 in its entry.
    hosted->SetEntry("answer", "MEASPEAK", "DISTW");
    hosted->SetEntry("set", "MEASPEAK", "MEASPEAK");

    size_t mark = m_Sim.Commands().size();
    int32_t peak = -1;
    ASSERT_EQ(ExecSCmdGetInt(m_Handle, "Get_MeasurePeak1", "SA_MeasurePeak1", &peak), 0) << Error();
    EXPECT_EQ(peak, 1);
    EXPECT_EQ(SentSince(mark), (std::vector<std::string>{"TUNNEL1 \"MEASPEAK\"\r\n"}));

    SetParameterInt(m_Handle, "SP_MeasurePeak1", 2);
    ASSERT_EQ(ExecSCmd(m_Handle, "Set_MeasurePeak1"), 0) << Error();
    EXPECT_EQ(hosted->Body("MEASPEAK"), "DIST1");
}

TEST_F(LayerProbeOverTcp, ChannelCommandsFailBeforeSendingWhatTheyLack)
{
    ASSERT_EQ(ExecSCmd(m_Handle, "Get_Info1"), 0) << Error();
    const size_t mark = m_Sim.Commands().size();
    // Only channel 1 was scanned, so channel 2 has no sensor. The next command has its sensor but
    // lacks its parameter, which gives a different code.
    EXPECT_EQ(ExecSCmd(m_Handle, "Get_MeasurePeak2"), -3);
    EXPECT_NE(Error().find("Connection to sensor not established. Scan for sensor first!"), std::string::npos);
    EXPECT_EQ(ExecSCmd(m_Handle, "Set_TargetMode1"), -25);
    EXPECT_NE(Error().find("SP_TargetMode1"), std::string::npos) << Error();
    EXPECT_TRUE(SentSince(mark).empty());
}

TEST_F(LayerProbeOverTcp, RPakOnlyCommandsAreUnknown)
{
    ASSERT_EQ(ExecSCmd(m_Handle, "Get_Info1"), 0) << Error();
    SetParameterInt(m_Handle, "SP_Sensor", 1);
    EXPECT_EQ(ExecSCmd(m_Handle, "Get_SensorInstance"), -14);
    EXPECT_NE(ExecSCmd(m_Handle, "Get_SyncMode"), 0);
    int32_t output = -1;
    ASSERT_EQ(ExecSCmdGetInt(m_Handle, "Get_DataOutInterface", "SA_DataOutInterface", &output), 0) << Error();
    EXPECT_EQ(output, 2);
}

TEST(LayerProbeInterfaces, ASerialPortIsRefused)
{
    const int32_t handle = CreateSensorInstance(48);
    ASSERT_GT(handle, 0);
    // Refused for the kind of interface, so no simulator is needed.
    EXPECT_EQ(OpenSensorRS232(handle, "/dev/null"), -10);
    ReleaseSensorInstance(handle);
}

}  // namespace layerprobe_api
