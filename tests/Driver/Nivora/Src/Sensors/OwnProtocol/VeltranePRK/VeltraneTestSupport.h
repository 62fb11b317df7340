// Helpers of the rangefinder tests: a model's simulator on a pty, the
// sensor object as the factory makes it, commands and answer reading.
#pragma once

#include "AsciiSensorSim.h"
#include "Src/Core/ZKSensor.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

struct VeltraneSensorDeleter {
    void operator()(ZKSensor* sensor) const { CloseAndDeleteSensor(sensor); }
};
using VeltraneSensorPtr = std::unique_ptr<ZKSensor, VeltraneSensorDeleter>;

template <class Text>
std::string VStr(const Text& text)
{
    return std::string(text.c_str(), size_t(text.GetLength()));
}

inline std::string VText(const ParamExchange& params, const char* name)
{
    const ParamExchange::Entry* e = params.FindParameter(name, ParamExchange::STRING);
    return e ? VStr(e->m_StringValue) : std::string("<missing>");
}

inline int32 VInt(const ParamExchange& params, const char* name, int32 missing = -12345)
{
    const ParamExchange::Entry* e = params.FindParameter(name, ParamExchange::INT32);
    return e ? e->GetInt() : missing;
}

inline double VDouble(const ParamExchange& params, const char* name, double missing = -12345.0)
{
    const ParamExchange::Entry* e = params.FindParameter(name, ParamExchange::DOUBLE);
    return e ? e->GetDouble() : missing;
}

// A model's sensor object opened on its simulated module.
template <class Sensor>
class VeltraneOnPty : public ::testing::Test {
protected:
    VeltraneOnPty(const char* model, int32 type) : m_Model(model), m_Type(type) {}

    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(m_Sim.LoadModel(m_Model, &error)) << error;
        ASSERT_TRUE(m_Sim.StartPty());
        m_Holder.reset(ZKSensor::CreateSensor(m_Type));
        m_Sensor = dynamic_cast<Sensor*>(m_Holder.get());
        ASSERT_NE(m_Sensor, nullptr);
    }
    void TearDown() override
    {
        m_Holder.reset();
        m_Sim.Stop();
    }

    // baseLevelMs is added to every answer time-out, for a loaded machine.
    ERR_CODE Open(int32 scaleErrorValues = 2, double baseLevelMs = 600.0)
    {
        ParamExchange p;
        p.SetParameter("CP_BaseLevelTimeout", baseLevelMs, true);
        p.SetParameter("IP_Interface", XJStringA("RS232"), true);
        p.SetParameter("IP_Port", XJStringA(m_Sim.PortPath().c_str()), true);
        p.SetParameter("IP_ScaleErrorValues", scaleErrorValues, true);
        return m_Sensor->Open(p);
    }

    // A loaded machine may hold the simulated module's thread back longer
    // than the driver's 400 ms default: commands get more unless they set one.
    ERR_CODE Run(ParamExchange& p)
    {
        if (!p.FindParameter("CP_SensorAnswerTimeout")) {
            p.SetParameter("CP_SensorAnswerTimeout", 1500.0, true);
        }
        return m_Sensor->SensorCommand(p);
    }
    ERR_CODE Run(const char* command)
    {
        ParamExchange p{XJStringA(command)};
        return Run(p);
    }

    std::string Error() const { return VStr(m_Sensor->m_SensorErrorMsg.GetText()); }

    // The command lines the module received since mark.
    std::vector<std::string> SentSince(size_t mark) const
    {
        const std::vector<std::string> all = m_Sim.Commands();
        return std::vector<std::string>(all.begin() + std::min(mark, all.size()), all.end());
    }

    // Scaled (and raw) values of TransferData until count arrived or timeoutMs passed.
    std::vector<double> Collect(size_t count, std::vector<int32>* raws = nullptr, int timeoutMs = 20000)
    {
        std::vector<double> out;
        std::vector<int32> raw(256);
        std::vector<double> scaled(256);
        const auto start = std::chrono::steady_clock::now();
        while (out.size() < count && std::chrono::steady_clock::now() - start < std::chrono::milliseconds(timeoutMs)) {
            int32 read = 0;
            double stamp = 0.0;
            const ERR_CODE r = m_Sensor->TransferData(raw.data(), scaled.data(), 256, &read, &stamp);
            EXPECT_TRUE(r == 0 || r == ERR_WARNING) << Error();
            out.insert(out.end(), scaled.begin(), scaled.begin() + read);
            if (raws) {
                raws->insert(raws->end(), raw.begin(), raw.begin() + read);
            }
            if (read == 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        }
        return out;
    }

    const char* m_Model;
    int32 m_Type;
    NivoraSim::AsciiSensorSim m_Sim;
    VeltraneSensorPtr m_Holder;
    Sensor* m_Sensor = nullptr;
};
