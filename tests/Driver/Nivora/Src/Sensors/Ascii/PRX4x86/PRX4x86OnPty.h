// A model of the ASCII laser-triangulation family opened through the
// factory on its simulated sensor on a pty.
#pragma once

#include "AsciiSensorSim.h"
#include "Src/Core/ZKSensor.h"
#include "Src/Sensors/Ascii/PRX4x86/SensorPRX4x86.h"
#include "Support/SimOpen.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

// Gives tests a driver object made by the factory and connected to a scripted simulator, plus
// readers for its results. StartAndOpen must run first: it loads the script, starts the pty and
// opens the sensor. After that Run sends commands and SentSince shows what reached the simulator.
// The free helpers turn an absent parameter into a recognisable value instead of dereferencing
// null.
inline int32 PrxInt(const ParamExchange& params, const char* name, int32 missing = -12345)
{
    const ParamExchange::Entry* e = params.FindParameter(name, ParamExchange::INT32);
    return e ? e->GetInt() : missing;
}

inline std::string PrxText(const ParamExchange& params, const char* name)
{
    const ParamExchange::Entry* e = params.FindParameter(name, ParamExchange::STRING);
    return e ? std::string(e->m_StringValue.c_str(), size_t(e->m_StringValue.GetLength())) : "<missing>";
}

class PRX4x86OnPty : public ::testing::Test {
protected:
    // The sensor is closed and destroyed before the simulator stops, so the driver never loses its
    // peer while open.
    void TearDown() override
    {
        if (m_Sensor) {
            m_Sensor->Close();
        }
        m_Sensor.reset();
        m_Sim.Stop();
    }

    // Loads the model's script (changed by edit before the start) and opens.
    ERR_CODE StartAndOpen(const char* model, int32 type, int32 automaticMode = 1)
    {
        std::string error;
        EXPECT_TRUE(m_Sim.LoadModel(model, &error)) << error;
        // Entries go in after LoadModel, so they change the loaded script. Each needs three
        // strings.
        for (const auto& e : m_Entries) {
            m_Sim.SetEntry(e[0], e[1], e[2]);
        }
        EXPECT_TRUE(m_Sim.StartPty());
        m_Sensor.reset(ZKSensor::CreateSensor(type, &m_Logs));
        EXPECT_TRUE(m_Sensor);
        // EXPECT_TRUE does not leave the function, and ASSERT_TRUE cannot be used where a value is
        // returned, so null is handled here.
        if (!m_Sensor) {
            return ERR_FUNCTION_NOT_SUPPORTED;
        }
        ParamExchange p;
        p.SetParameter("IP_Interface", XJStringA("RS232"), true);
        p.SetParameter("IP_Port", XJStringA(m_Sim.PortPath().c_str()), true);
        p.SetParameter("IP_AutomaticMode", automaticMode, true);
        p.SetParameter("IP_ScaleErrorValues", int32_t(3), true);
        m_OpenParams = p;
        const ERR_CODE r = OpenOnSimulator(*m_Sensor, m_OpenParams);
        return r;
    }

    SensorPRX4x86& Prx() { return dynamic_cast<SensorPRX4x86&>(*m_Sensor); }

    ERR_CODE Run(const char* command, ParamExchange& p)
    {
        p.SetParameter("S_Command", XJStringA(command), true);
        p.SetParameter("CP_BaseLevelTimeout", 2000.0, false);
        return m_Sensor->SensorCommand(p);
    }

    std::string Error() const { return m_Sensor ? m_Sensor->m_SensorErrorMsg.GetText().c_str() : ""; }

    std::vector<std::string> SentSince(size_t mark) const
    {
        const std::vector<std::string> all = m_Sim.Commands();
        // Clamping keeps the range valid: a mark of 7 with 5 commands gives an empty list.
        return std::vector<std::string>(all.begin() + std::min(mark, all.size()), all.end());
    }

    std::vector<std::vector<std::string>> m_Entries;
    XJLogFileList m_Logs;
    NivoraSim::AsciiSensorSim m_Sim;
    std::unique_ptr<ZKSensor> m_Sensor;
    ParamExchange m_OpenParams;
};
