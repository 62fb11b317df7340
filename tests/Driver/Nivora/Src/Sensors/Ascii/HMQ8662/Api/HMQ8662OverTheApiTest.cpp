// libNivora.so from outside, against the simulated HMQ8662: opened on a pty
// without identification, its RS-422 value scaled over the caller's range,
// and its Ethernet packets with measurements, states and time stamps. Only
// the public header is used.
#include "Nivora.h"

#include "AsciiDataFrames.h"
#include "AsciiSensorSim.h"
#include "Support/TestWait.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {

std::string HmqApiError(int32_t handle)
{
    char text[2048] = {};
    GetError(handle, text, int32_t(sizeof text));
    return text;
}

int32_t HmqApiInt(int32_t handle, const char* name)
{
    int32_t v = -12345;
    GetParameterInt(handle, name, &v);
    return v;
}

double HmqApiDouble(int32_t handle, const char* name)
{
    double v = -12345.0;
    GetParameterDouble(handle, name, &v);
    return v;
}

std::string HmqApiText(int32_t handle, const char* name)
{
    char text[512] = {};
    uint32_t len = sizeof text;
    GetParameterString(handle, name, text, &len);
    return text;
}

}  // namespace

class HMQ8662OverTheApi : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(m_Sim.LoadModel("HMQ8662", &error)) << error;
        m_Handle = CreateSensorInstance(32);
        ASSERT_GT(m_Handle, 0);
        ASSERT_EQ(SetParameterDouble(m_Handle, "CP_BaseLevelTimeout", 2000.0), 0);
        ASSERT_EQ(SetParameterInt(m_Handle, "IP_ScaleErrorValues", 3), 0);
        ASSERT_EQ(SetParameterInt(m_Handle, "CP_CheckMatchingSensor", 1), 0);
    }
    void TearDown() override
    {
        if (m_Handle > 0) {
            CloseSensor(m_Handle);
            ReleaseSensorInstance(m_Handle);
        }
        m_Sim.Stop();
    }

    // Frames of perFrame values until at least frames of them are read (up to the wait limit);
    // the output change that follows the first data is reported once (-26).
    bool ReadFrames(int32_t perFrame, int32_t frames, std::vector<int32_t>& raw, std::vector<double>& scaled)
    {
        raw.clear();
        scaled.clear();
        std::vector<int32_t> r(size_t(perFrame) * 256);
        std::vector<double> s(r.size());
        for (const WaitDeadline deadline; !deadline.Passed() && int32_t(raw.size()) < perFrame * frames;) {
            int32_t avail = 0;
            const int32_t a = DataAvail(m_Handle, &avail);
            if (a != 0 && a != -26) {
                ADD_FAILURE() << HmqApiError(m_Handle);
                return false;
            }
            if (avail >= perFrame) {
                int32_t read = 0;
                double ts = 0.0;
                const int32_t want = std::min<int32_t>(avail - avail % perFrame, int32_t(r.size()));
                if (TransferDataTS(m_Handle, r.data(), s.data(), want, &read, &ts) != 0) {
                    ADD_FAILURE() << HmqApiError(m_Handle);
                    return false;
                }
                raw.insert(raw.end(), r.begin(), r.begin() + read);
                scaled.insert(scaled.end(), s.begin(), s.begin() + read);
                continue;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return int32_t(raw.size()) >= perFrame * frames;
    }

    NivoraSim::AsciiSensorSim m_Sim;
    int32_t m_Handle = 0;
};

TEST_F(HMQ8662OverTheApi, RS422ValueOverTheCallersRange)
{
    m_Sim.SetEntry("value", "M1", "32768");
    ASSERT_TRUE(m_Sim.StartPty());
    ASSERT_EQ(OpenSensorRS232(m_Handle, m_Sim.PortPath().c_str()), 0) << HmqApiError(m_Handle);
    for (const std::string& sent : m_Sim.Commands()) {
        EXPECT_EQ(sent, "\r\n");
    }
    ASSERT_EQ(ExecSCmd(m_Handle, "Get_TransmittedDataInfo"), 0) << HmqApiError(m_Handle);
    EXPECT_EQ(HmqApiInt(m_Handle, "IA_ValuesPerFrame"), 0);

    ASSERT_EQ(SetParameterDouble(m_Handle, "IP_RangeMin", 0.0), 0);
    ASSERT_EQ(SetParameterDouble(m_Handle, "IP_RangeMax", 10.0), 0);
    ASSERT_EQ(ExecSCmd(m_Handle, "Use_Defaults"), 0) << HmqApiError(m_Handle);
    m_Sim.SetStreaming(true);
    std::vector<int32_t> raw;
    std::vector<double> scaled;
    ASSERT_TRUE(ReadFrames(1, 3, raw, scaled));
    EXPECT_EQ(raw.back(), 32768);
    EXPECT_DOUBLE_EQ(scaled.back(), 5.0000762951094835);

    ASSERT_EQ(ExecSCmd(m_Handle, "Get_TransmittedDataInfo"), 0) << HmqApiError(m_Handle);
    EXPECT_EQ(HmqApiInt(m_Handle, "IA_ValuesPerFrame"), 1);
    EXPECT_EQ(HmqApiText(m_Handle, "IA_Raw_Name1"), "Measurement1 (raw)");
    EXPECT_EQ(HmqApiText(m_Handle, "IA_Scaled_Unit1"), "mm");
    ASSERT_EQ(ExecSCmd(m_Handle, "Get_DrvSetting"), 0) << HmqApiError(m_Handle);
    EXPECT_DOUBLE_EQ(HmqApiDouble(m_Handle, "IA_RangeMin"), 0.0);
    EXPECT_DOUBLE_EQ(HmqApiDouble(m_Handle, "IA_RangeMax"), 10.0);
}

TEST_F(HMQ8662OverTheApi, EthernetPacketsGiveSixMeasurementsWithStates)
{
    ASSERT_TRUE(m_Sim.StartTcp());
    ASSERT_EQ(SetParameterInt(m_Handle, "IP_RemotePort", int32_t(m_Sim.TcpPort())), 0);
    ASSERT_EQ(SetParameterInt(m_Handle, "IP_DataPort", int32_t(m_Sim.DataTcpPort())), 0);
    ASSERT_EQ(OpenSensorTCPIP(m_Handle, "127.0.0.1"), 0) << HmqApiError(m_Handle);
    ASSERT_TRUE(WaitUntil([&] { return m_Sim.DataPeer(); }));
    std::vector<NivoraSim::HMQ8662Measurement> six;
    for (int k = 0; k < 6; ++k) {
        six.push_back({uint16_t(k), uint16_t(k % 3), -1500000 + k});
    }
    six[5].state = 3;
    std::string frames;
    for (int f = 0; f < 10; ++f) {
        frames += NivoraSim::HMQ8662Frame(4294967295LL, six);
    }
    ASSERT_TRUE(m_Sim.SendData(NivoraSim::HMQ8662Packet(56, 10, 100, frames)));
    std::vector<int32_t> raw;
    std::vector<double> scaled;
    ASSERT_TRUE(ReadFrames(19, 10, raw, scaled));
    ASSERT_EQ(ExecSCmd(m_Handle, "Get_TransmittedDataInfo"), 0) << HmqApiError(m_Handle);
    EXPECT_EQ(HmqApiInt(m_Handle, "IA_ValuesPerFrame"), 19);
    EXPECT_DOUBLE_EQ(scaled[0], 4294.967295);
    for (int k = 0; k < 6; ++k) {
        SCOPED_TRACE(k);
        const size_t at = size_t(1 + 3 * k);
        EXPECT_EQ(scaled[at], k == 5 ? -1e10 : double(k % 3));  // state
        EXPECT_EQ(scaled[at + 1], double(k));                   // error word
        EXPECT_DOUBLE_EQ(scaled[at + 2], (-1500000 + k) / 1000000.0);
    }
}
