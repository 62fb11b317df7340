// The C interface on an ASCII sensor: the family's test model stands in
// for type 56, the simulated PRX4886 answers on a pty.
#include "Nivora.h"

#include "../VQTestSensor.h"

#include "AsciiSensorSim.h"
#include "Src/Core/SensorFactory.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class VQOverTheApi : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(RegisterSensorClass(56, &VQTestSensor::Create56, &m_Previous));
        std::string error;
        ASSERT_TRUE(m_Sim.LoadModel("PRX4886", &error)) << error;
        ASSERT_TRUE(m_Sim.StartPty());
    }
    void TearDown() override
    {
        if (m_Handle > 0) {
            ReleaseSensorInstance(m_Handle);
        }
        m_Sim.Stop();
        RegisterSensorClass(56, m_Previous);
    }

    std::string ErrorText()
    {
        char text[4096] = {};
        GetError(m_Handle, text, int32_t(sizeof text));
        return text;
    }

    std::vector<std::string> SentSince(size_t mark) const
    {
        const std::vector<std::string> all = m_Sim.Commands();
        return std::vector<std::string>(all.begin() + std::min(mark, all.size()), all.end());
    }

    SensorCreateFunction m_Previous = nullptr;
    NivoraSim::AsciiSensorSim m_Sim;
    int32_t m_Handle = 0;
};

}  // namespace

TEST_F(VQOverTheApi, CommandsAndAnswers)
{
    m_Handle = CreateSensorInstance(56);
    ASSERT_GT(m_Handle, 0);
    // Added to every answer time-out, for a loaded machine.
    ASSERT_EQ(SetParameterDouble(m_Handle, "CP_BaseLevelTimeout", 3000.0), 0);
    ASSERT_EQ(OpenSensorRS232(m_Handle, m_Sim.PortPath().c_str()), 0) << ErrorText();

    char name[64] = {};
    uint32_t length = sizeof name;
    ASSERT_EQ(ExecSCmdGetString(m_Handle, "Get_Info", "SA_Sensor", name, &length), 0) << ErrorText();
    EXPECT_STREQ(name, "PRX4886");

    m_Sim.SetEntry("answer", "ECHO", "OFF");
    size_t mark = m_Sim.Commands().size();
    ASSERT_EQ(SetIntExecSCmd(m_Handle, "Set_Echo", "SP_Echo", 1), 0) << ErrorText();
    EXPECT_EQ(SentSince(mark), (std::vector<std::string>{"ECHO ON\r\n"}));
    int32_t echo = -1;
    ASSERT_EQ(ExecSCmdGetInt(m_Handle, "Get_Echo", "SA_Echo", &echo), 0) << ErrorText();
    EXPECT_EQ(echo, 1);

    m_Sim.SetEntry("error", "ECHO", "E123 bad value");
    EXPECT_EQ(ExecSCmdGetInt(m_Handle, "Get_Echo", "SA_Echo", &echo), -16);
    const std::string error = ErrorText();
    EXPECT_NE(error.find("ERR_SENSOR_ANSWER_ERROR"), std::string::npos) << error;
    EXPECT_NE(error.find("Sensor command (Get_Echo) failed at sensor!"), std::string::npos) << error;
}
