// The family's test model opened on the simulated PRX4886 on a pty.
#pragma once

#include "VQTestSensor.h"

#include "AsciiSensorSim.h"
#include "Src/Interfaces/HWInterface.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

// Gives a marker for an absent parameter, so a comparison fails with readable text instead of
// reading through a null pointer. The stored length keeps zero bytes in the value.
inline std::string VqpText(const ParamExchange& params, const char* name)
{
    const ParamExchange::Entry* e = params.FindParameter(name, ParamExchange::STRING);
    return e ? std::string(e->m_StringValue.c_str(), size_t(e->m_StringValue.GetLength())) : "<missing>";
}

// Pass another value for missing if -12345 could be a real result.
inline int32 VqpInt(const ParamExchange& params, const char* name, int32 missing = -12345)
{
    const ParamExchange::Entry* e = params.FindParameter(name, ParamExchange::INT32);
    return e ? e->GetInt() : missing;
}

inline double VqpDouble(const ParamExchange& params, const char* name, double missing = -12345.0)
{
    const ParamExchange::Entry* e = params.FindParameter(name, ParamExchange::DOUBLE);
    return e ? e->GetDouble() : missing;
}

// The simulator has to run before Open(), which asks it for the port path. Tests check the result
// of Open() themselves.
class VQOnPty : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(m_Sim.LoadModel("PRX4886", &error)) << error;
        ASSERT_TRUE(m_Sim.StartPty());
    }
    void TearDown() override
    {
        // Null if the test ended before it opened a sensor. Closing comes before m_Sim.Stop(), so
        // the sensor still has its peer while it closes.
        if (m_Sensor) {
            m_Sensor->Close();
        }
        m_Sensor.reset();
        m_Sim.Stop();
    }

    ERR_CODE Open(int32 type = 56)
    {
        m_Sensor.reset(new VQTestSensor(m_Logs, type));
        ParamExchange p;
        // Added to every answer time-out, for a loaded machine.
        p.SetParameter("CP_BaseLevelTimeout", 3000.0, true);
        p.SetParameter("IP_Interface", XJStringA("RS232"), true);
        p.SetParameter("IP_Port", XJStringA(m_Sim.PortPath().c_str()), true);
        return m_Sensor->Open(p);
    }

    ERR_CODE Run(ParamExchange& p) { return m_Sensor->SensorCommand(p); }
    ERR_CODE Run(const char* command, ParamExchange& p)
    {
        // Writes the command into the caller's p, so a p used again keeps its other parameters.
        p.SetParameter("S_Command", XJStringA(command), true);
        return Run(p);
    }

    std::string Error() const { return m_Sensor->m_SensorErrorMsg.GetText().c_str(); }

    std::vector<std::string> SentSince(size_t mark) const
    {
        const std::vector<std::string> all = m_Sim.Commands();
        // A mark beyond the end gives an empty list instead of an invalid range.
        return std::vector<std::string>(all.begin() + std::min(mark, all.size()), all.end());
    }

    XJLogFileList m_Logs;
    NivoraSim::AsciiSensorSim m_Sim;
    std::unique_ptr<VQTestSensor> m_Sensor;
};
