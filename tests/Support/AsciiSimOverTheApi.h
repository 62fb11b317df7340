// The fixture of the tests of the library as an outside program uses it
// against a simulated ASCII sensor: the simulator with its model's script,
// an instance of the sensor's type on it, opened on a pseudo-terminal or
// over loopback TCP, and the lines the simulator took. For the binaries
// that link the library and the ASCII simulator.
#pragma once

#include "Nivora.h"

#include "AsciiSensorSim.h"
#include "Support/ApiReads.h"
#include "Support/TestWait.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

template <class Base = ::testing::Test>
class AsciiSimOverTheApi : public Base {
protected:
    // The simulator plays model; the instance of type answers within 2 s
    // and scales error values. Use with ASSERT_NO_FATAL_FAILURE.
    void CreateOnSim(const char* model, int32_t type)
    {
        std::string error;
        ASSERT_TRUE(m_Sim.LoadModel(model, &error)) << error;
        m_Handle = CreateSensorInstance(type);
        ASSERT_GT(m_Handle, 0);
        ASSERT_EQ(SetParameterDouble(m_Handle, "CP_BaseLevelTimeout", 2000.0), 0);
        ASSERT_EQ(SetParameterInt(m_Handle, "IP_ScaleErrorValues", 3), 0);
    }

    void TearDown() override
    {
        if (m_Handle > 0) {
            CloseSensor(m_Handle);
            ReleaseSensorInstance(m_Handle);
        }
        m_Sim.Stop();
    }

    // Opens on the simulator's pseudo-terminal, at baudrate when one is given.
    void OpenPty(int32_t baudrate = 0)
    {
        ASSERT_TRUE(m_Sim.StartPty());
        if (baudrate > 0) {
            ASSERT_EQ(SetParameterInt(m_Handle, "IP_Baudrate", baudrate), 0);
        }
        ASSERT_EQ(OpenSensorRS232(m_Handle, m_Sim.PortPath().c_str()), 0) << ApiError(m_Handle);
    }

    // Opens over loopback TCP with the data on a port of its own, the
    // simulator set to send it there; the instance is told that port when
    // withDataPort is set. Returns once the data link is up.
    void OpenTcp(bool withDataPort = false)
    {
        ASSERT_TRUE(m_Sim.StartTcp());
        m_Sim.SetEntry("answer", "OUTPUT", "ETHERNET");
        m_Sim.SetEntry("answer", "MEASTRANSFER", "SERVER/TCP " + std::to_string(m_Sim.DataTcpPort()));
        ASSERT_EQ(SetParameterInt(m_Handle, "IP_RemotePort", int32_t(m_Sim.TcpPort())), 0);
        if (withDataPort) {
            ASSERT_EQ(SetParameterInt(m_Handle, "IP_DataPort", int32_t(m_Sim.DataTcpPort())), 0);
        }
        ASSERT_EQ(OpenSensorTCPIP(m_Handle, "127.0.0.1"), 0) << ApiError(m_Handle);
        ASSERT_TRUE(WaitUntil([&] { return m_Sim.DataPeer(); }));
    }

    // The lines the simulator took since mark.
    std::vector<std::string> SentSince(size_t mark) const
    {
        const std::vector<std::string> all = m_Sim.Commands();
        return std::vector<std::string>(all.begin() + long(std::min(mark, all.size())), all.end());
    }

    // Runs a command and returns the lines it sent.
    std::vector<std::string> Exec(const char* command, int32_t expected = 0)
    {
        const size_t mark = m_Sim.Commands().size();
        EXPECT_EQ(ExecSCmd(m_Handle, command), expected) << command << ": " << ApiError(m_Handle);
        return SentSince(mark);
    }

    NivoraSim::AsciiSensorSim m_Sim;
    int32_t m_Handle = 0;
};
