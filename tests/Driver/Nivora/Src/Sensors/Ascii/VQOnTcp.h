// The Ethernet test model opened on the simulator over loopback: command
// socket and data socket.
#pragma once

#include "VQEthTestSensor.h"

#include "AsciiSensorSim.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

// Starts the simulator with both sockets and opens the model on them; the ports are known only
// after StartTcp(), so everything that names one comes later. TearDown closes the sensor while the
// simulator still runs.
class VQOnTcp : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(m_Sim.LoadScriptText(VQEthTestScript(), &error)) << error;
        ASSERT_TRUE(m_Sim.StartTcp());
        ASSERT_NE(m_Sim.DataTcpPort(), 0);
        // Makes the simulator report its real data port, which Open() relies on when protocol is
        // -1.
        m_Sim.SetEntry("answer", "MEASTRANSFER", "SERVER/TCP " + std::to_string(m_Sim.DataTcpPort()));
    }
    void TearDown() override
    {
        if (m_Sensor) {
            m_Sensor->Close();
        }
        m_Sensor.reset();
        m_Sim.Stop();
    }

    // protocol -1 asks the sensor for its IP transfer mode and data port.
    ERR_CODE Open(int32 automaticMode = 0, int32 protocol = 0, int32 type = 71)
    {
        m_Sensor.reset(new VQEthTestSensor(m_Logs, type));
        ParamExchange p;
        p.SetParameter("CP_BaseLevelTimeout", 3000.0, true);
        p.SetParameter("IP_Interface", XJStringA("TCP/IP"), true);
        p.SetParameter("IP_RemoteAddr", XJStringA("127.0.0.1"), true);
        p.SetParameter("IP_RemotePort", int32_t(m_Sim.TcpPort()), true);
        p.SetParameter("IP_AutomaticMode", automaticMode, true);
        p.SetParameter("IP_RemoteDataProtocol", protocol, true);
        // With -1 the port is left out, so it has to come from the sensor's answer.
        if (protocol != -1) {
            p.SetParameter("IP_DataPort", int32_t(m_Sim.DataTcpPort()), true);
        }
        m_OpenParams = p;
        const ERR_CODE r = m_Sensor->Open(p);
        // Copied again to take up any change Open made to p.
        m_OpenParams = p;
        return r;
    }

    std::string Error() const { return m_Sensor->m_SensorErrorMsg.GetText().c_str(); }

    XJLogFileList m_Logs;
    NivoraSim::AsciiSensorSim m_Sim;
    std::unique_ptr<VQEthTestSensor> m_Sensor;
    ParamExchange m_OpenParams;
};
