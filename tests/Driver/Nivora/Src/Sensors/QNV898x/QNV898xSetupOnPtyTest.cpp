// The setup hooks of the family against the simulated QNV8988 on a pty.
#include "Src/Sensors/QNV898x/SensorQNV898xModels.h"

#include "AsciiSensorSim.h"
#include "Support/SimOpen.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

class QNV898xSetupOnPty : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(m_Sim.LoadModel("QNV8988", &error)) << error;
        ASSERT_TRUE(m_Sim.StartPty());
        m_Sensor.reset(ZKSensor::CreateSensor(47, &m_Logs));
        ASSERT_TRUE(m_Sensor);
        ParamExchange p;
        p.SetParameter("IP_Interface", XJStringA("RS232"), true);
        p.SetParameter("IP_Port", XJStringA(m_Sim.PortPath().c_str()), true);
        ASSERT_EQ(OpenOnSimulator(*m_Sensor, p), ERR_NOERROR) << m_Sensor->m_SensorErrorMsg.GetText().c_str();
        m_Sensor->m_BaseLevelTimeout = 1000.0;
    }
    void TearDown() override
    {
        if (m_Sensor) {
            m_Sensor->Close();
        }
        m_Sensor.reset();
        m_Sim.Stop();
    }

    XJLogFileList m_Logs;
    NivoraSim::AsciiSensorSim m_Sim;
    std::unique_ptr<ZKSensor> m_Sensor;
};

TEST_F(QNV898xSetupOnPty, SaveLineNamesTheStoredSettingOfItsIndex)
{
    XJStringA text;
    EXPECT_TRUE(m_Sensor->AddSaveSetupCommand(text, 2, nullptr)) << m_Sensor->m_SensorErrorMsg.GetText().c_str();
    const std::string line = text.c_str();
    EXPECT_EQ(line.rfind("S_Command=\"Save_MeasureParameters\" ", 0), 0u) << line;
    EXPECT_NE(line.find("SP_SettingName=\"Fine steel\""), std::string::npos) << line;
    EXPECT_EQ(line.find('\n'), line.size() - 1) << line;

    for (int32 index : {0, 4}) {
        XJStringA none;
        EXPECT_FALSE(m_Sensor->AddSaveSetupCommand(none, index, nullptr));
        EXPECT_TRUE(none.IsEmpty()) << none.c_str();
    }
}

}  // namespace
