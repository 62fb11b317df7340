// The simulated Ethernet interface adapter on loopback and a driver
// instance of it opened on a channel, for the adapter's update tests.
#pragma once

#include "DeviceUpdate.h"

#include "EthAdapterSim.h"

#include <algorithm>
#include <string>
#include <vector>

namespace devupdate {

class AdapterUpdate : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(m_Sim.LoadModel("QJ8662ETH", &error)) << error;
        m_Sim.SetRate(200.0);
        ASSERT_TRUE(m_Sim.Start());
        m_Handle = CreateSensorInstance(52);
        ASSERT_GT(m_Handle, 0);
        SetParameterInt(m_Handle, "IP_RemotePort", m_Sim.CommandPort());
        SetParameterDouble(m_Handle, "CP_SensorAnswerTimeout", 3000.0);
        // The open's own answers wait the row's time-out plus this margin.
        SetParameterDouble(m_Handle, "CP_BaseLevelTimeout", 3000.0);
        ASSERT_EQ(OpenSensorQJ8662_ETH(m_Handle, "127.0.0.1", 3), 0) << ErrorText(m_Handle);
    }
    void TearDown() override
    {
        if (m_Handle > 0) {
            CloseSensor(m_Handle);
            ReleaseSensorInstance(m_Handle);
        }
        m_Sim.Stop();
    }

    size_t Count(const std::string& line) const
    {
        const std::vector<std::string> all = m_Sim.Commands();
        return size_t(std::count(all.begin(), all.end(), line));
    }
    // The commands that begin with prefix, in order.
    std::vector<std::string> Starting(const std::string& prefix) const
    {
        std::vector<std::string> out;
        for (const std::string& c : m_Sim.Commands())
            if (c.compare(0, prefix.size(), prefix) == 0)
                out.push_back(c);
        return out;
    }
    // The index of the first command equal to line (-1: none).
    int CommandAt(const std::string& line) const
    {
        const std::vector<std::string> all = m_Sim.Commands();
        const auto it = std::find(all.begin(), all.end(), line);
        return it == all.end() ? -1 : int(it - all.begin());
    }

    NivoraSim::EthAdapterSim m_Sim;
    int32_t m_Handle = 0;
};

}  // namespace devupdate
