// The bus sensor KH0486 through libNivora.so against the simulated bus
// sensor on a pseudo-terminal: its serial settings, detection by controller
// name and its information always on sensor index 0, page 1.
#include "Nivora.h"

#include "ZKbusBlockImages.h"
#include "ZKbusSensorSim.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

namespace img = NivoraSim::ZKbusImages;
using Sim = NivoraSim::ZKbusSensorSim;

constexpr int32_t kKH0486 = 40;

std::string KH0486Error(int32_t handle)
{
    char text[2048] = {};
    GetError(handle, text, int32_t(sizeof text));
    return text;
}

std::string KH0486Text(int32_t handle, const char* name)
{
    std::vector<char> text(4096);
    uint32_t length = uint32_t(text.size());
    if (GetParameterString(handle, name, text.data(), &length) != 0) {
        return "<missing>";
    }
    return std::string(text.data());
}

class KH0486OverTheApi : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The model's block map, and a second head block the model must not read.
        std::string error;
        ASSERT_TRUE(m_Sim.LoadFile(std::string(NIVORA_ZKBUS_SIM_SENSORS) + "/KH0486.txt", &error)) << error;
        img::Sensor other;
        other.page = 2;
        other.name = "Other";
        m_Sim.SetBlock(0x21, 1, img::SensorImage(other));
        // Answered at once: these tests time the driver, not the sensor.
        m_Sim.SetPaced(false);
        ASSERT_TRUE(m_Sim.Start());
        m_Handle = CreateSensorInstance(kKH0486);
        ASSERT_GT(m_Handle, 0);
    }
    void TearDown() override
    {
        if (m_Handle > 0) {
            ReleaseSensorInstance(m_Handle);
        }
        m_Sim.Kill();
    }

    Sim m_Sim;
    int32_t m_Handle = 0;
};

TEST_F(KH0486OverTheApi, OpensOnTheBusAndReadsItsOneHead)
{
    SetParameterDouble(m_Handle, "CP_BaseLevelTimeout", 3000.0);
    ASSERT_EQ(0, OpenSensorRS232(m_Handle, m_Sim.PortPath().c_str())) << KH0486Error(m_Handle);
    ASSERT_EQ(0, ExecSCmd(m_Handle, "Get_SensorProperties")) << KH0486Error(m_Handle);
    EXPECT_EQ("115200\r\n921600\r\n460800\r\n230400\r\n9600", KH0486Text(m_Handle, "CA_SupportedBaudrates"));
    double rate = 0.0;
    GetParameterDouble(m_Handle, "CA_MaximumDatarate", &rate);
    EXPECT_DOUBLE_EQ(2000.0, rate);

    const size_t before = m_Sim.Requests().size();
    SetParameterInt(m_Handle, "SP_Chan", 3);
    SetParameterInt(m_Handle, "SP_PageNo", 2);
    SetParameterInt(m_Handle, "CP_UseCachedParameter", 0);
    ASSERT_EQ(0, ExecSCmd(m_Handle, "Get_SensorInfo")) << KH0486Error(m_Handle);
    EXPECT_EQ("KH0486 head", KH0486Text(m_Handle, "SA_SensorName"));
    for (size_t i = before; i < m_Sim.Requests().size(); ++i) {
        const Sim::Request& r = m_Sim.Requests()[i];
        if (r.service == Sim::Service::Read || r.service == Sim::Service::ReadPage) {
            EXPECT_EQ(0x20, r.index) << i;
            EXPECT_TRUE(r.page == -1 || r.page == 1) << r.page;
        }
    }
}

}  // namespace
