// libNivora.so from outside against the simulated PRX4266 and PRX8866 on a
// pseudo-terminal: a parameter frame, the settings read at open and the
// scaled values of the stream.
#include "Nivora.h"

#include "PRXSensorSim.h"
#include "Support/TestWait.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {

// Each parameter case loads one model into the simulator, opens a driver instance on its port
// through the exported C calls, and checks the reported range, the scaled stream and the exact
// bytes of the last command. The fixture owns both ends: the simulator has to run before the open,
// which needs its port path, and the handle is closed before the simulator stops. The values are
// collected before the test's own setting command goes out, so they show the state the open left.
std::string OlderHex(const std::string& bytes)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    // The bytes are taken as unsigned so that the shift gives 0 to 15; a negative char would index
    // before the digits. 0xC0 becomes "C0".
    for (unsigned char c : bytes) {
        if (!out.empty()) {
            out += ' ';
        }
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

std::string OlderError(int32_t handle)
{
    char text[1024] = {};
    GetError(handle, text, int32_t(sizeof text));
    return text;
}

struct OlderModel {
    int32_t type;
    const char* model;
    int32_t baudrate;
};

// The model's name in the test list, not the struct's bytes (a pointer).
void PrintTo(const OlderModel& m, std::ostream* os)
{
    *os << m.model;
}

class OlderModelOverTheApi : public ::testing::TestWithParam<OlderModel> {
protected:
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(m_Sim.LoadModel(GetParam().model, &error)) << error;
        ASSERT_TRUE(m_Sim.Start());
        m_Handle = CreateSensorInstance(GetParam().type);
        ASSERT_GT(m_Handle, 0);
        // These are set on the handle first because the open call itself takes only the port path.
        SetParameterInt(m_Handle, "IP_Baudrate", GetParam().baudrate);
        SetParameterInt(m_Handle, "IP_AutomaticMode", 1);
        SetParameterDouble(m_Handle, "CP_BaseLevelTimeout", 3000.0);
        ASSERT_EQ(OpenSensorRS232(m_Handle, m_Sim.PortPath().c_str()), 0) << OlderError(m_Handle);
    }
    void TearDown() override
    {
        // TearDown also runs after a failed assertion in SetUp, when there may be no handle to
        // release.
        if (m_Handle > 0) {
            CloseSensor(m_Handle);
            ReleaseSensorInstance(m_Handle);
        }
        m_Sim.Stop();
    }

    std::vector<double> Values(size_t count)
    {
        std::vector<double> out;
        std::vector<int32_t> raw(256);
        std::vector<double> scaled(raw.size());
        // Whole blocks are appended, so the result can hold more than count values, and fewer once
        // the deadline passes; callers check the size.
        for (const WaitDeadline deadline; out.size() < count && !deadline.Passed();) {
            int32_t read = 0;
            double stamp = 0.0;
            TransferDataTS(m_Handle, raw.data(), scaled.data(), int32_t(raw.size()), &read, &stamp);
            out.insert(out.end(), scaled.begin(), scaled.begin() + (read > 0 ? read : 0));
            if (read <= 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        }
        return out;
    }

    NivoraSim::PRXSensorSim m_Sim;
    int32_t m_Handle = 0;
};

TEST_P(OlderModelOverTheApi, SettingsFramesAndScaledValues)
{
    double range = 0.0;
    ASSERT_EQ(ExecSCmd(m_Handle, "Get_TransmittedDataInfo"), 0) << OlderError(m_Handle);
    GetParameterDouble(m_Handle, "IA_Scaled_RangeMax1", &range);
    const std::vector<double> values = Values(20);
    ASSERT_GE(values.size(), 20u);
    if (GetParam().type == 3) {
        // Range 10 from the information text; the refraction index as a single.
        EXPECT_GT(range, 9.9);
        ASSERT_EQ(SetDoubleExecSCmd(m_Handle, "Refraction", "SP_RefractIndex", 1.5), 0) << OlderError(m_Handle);
        // The last four bytes are 1.5 as a single, 0x3FC00000, high byte first.
        EXPECT_EQ(OlderHex(m_Sim.Commands().back().bytes), "2B 2B 2B 0D 50 52 58 31 20 7C 00 03 3F C0 00 00");
        for (double v : values) {
            EXPECT_GT(v, 0.0);
            EXPECT_LT(v, 10.0);
        }
    } else {
        // Range 50 from Get_Settings at open: raw 32760 is half of 1.02 x range, less 1 %.
        EXPECT_NEAR(range, 50.0 * (1.02 - 0.01), 1e-9);
        // 1.02 x 50 is 51; half of it less 0.5 gives 25.0, while the full 51 less 0.5 is the 50.5
        // expected as range.
        for (double v : values) {
            EXPECT_NEAR(v, 25.0, 1e-9);
        }
        ASSERT_EQ(SetIntExecSCmd(m_Handle, "Set_AvX", "SP_AvIndex", 5), 0) << OlderError(m_Handle);
        EXPECT_EQ(OlderHex(m_Sim.Commands().back().bytes), "2B 2B 2B 0D 50 52 58 31 20 75 00 03 00 00 00 05");
    }
}

INSTANTIATE_TEST_SUITE_P(Models, OlderModelOverTheApi,
                         ::testing::Values(OlderModel{3, "PRX4266", 115200}, OlderModel{5, "PRX8866", 691200}),
                         [](const ::testing::TestParamInfo<OlderModel>& info) {
                             // Test names may hold only letters, digits and underscores, and must
                             // differ; the model names fit.
                             return std::string(info.param.model);
                         });

}  // namespace
