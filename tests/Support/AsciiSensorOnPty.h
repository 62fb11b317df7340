// A sensor class of the ASCII command sets on its model's simulator over a
// pty, for the tests of one class: opened on RS232 without the automatic
// mode, commands by name, closed and the simulator stopped at the end. The
// fixture's SetUp calls OpenOnPty with the model.
#pragma once

#include "AsciiSensorSim.h"
#include "Support/SimOpen.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

template <class Sensor>
class AsciiSensorOnPty : public ::testing::Test {
protected:
    void OpenOnPty(const char* model)
    {
        std::string error;
        ASSERT_TRUE(m_Sim.LoadModel(model, &error)) << error;
        ASSERT_TRUE(m_Sim.StartPty());
        m_Sensor.reset(new Sensor(m_Logs));
        ParamExchange p;
        p.SetParameter("IP_Interface", XJStringA("RS232"), true);
        p.SetParameter("IP_Port", XJStringA(m_Sim.PortPath().c_str()), true);
        p.SetParameter("IP_AutomaticMode", int32_t(0), true);
        ASSERT_EQ(OpenOnSimulator(*m_Sensor, p), 0) << m_Sensor->m_SensorErrorMsg.GetText().c_str();
    }
    void TearDown() override
    {
        if (m_Sensor) {
            m_Sensor->Close();
        }
        m_Sensor.reset();
        m_Sim.Stop();
    }
    ERR_CODE Run(const char* command, ParamExchange& p)
    {
        p.SetParameter("S_Command", XJStringA(command), true);
        return m_Sensor->SensorCommand(p);
    }

    NivoraSim::AsciiSensorSim m_Sim;
    XJLogFileList m_Logs;
    std::unique_ptr<Sensor> m_Sensor;
};
