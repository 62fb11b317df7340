// libNivora.so from outside, against the simulated HMQ8662: opened on a pty
// without identification, its RS-422 value scaled over the caller's range,
// and its Ethernet packets with measurements, states and time stamps. Only
// the public header is used.
#include "Nivora.h"

#include "AsciiDataFrames.h"
#include "AsciiSensorSim.h"
#include "Support/AsciiSimOverTheApi.h"
#include "Support/TestWait.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {

// The buffer starts zeroed and the call's result is not checked, so a failed read shows up as a
// text that does not match in the caller's comparison.
std::string HmqApiText(int32_t handle, const char* name)
{
    char text[512] = {};
    uint32_t len = sizeof text;
    GetParameterString(handle, name, text, &len);
    return text;
}

}  // namespace

class HMQ8662OverTheApi : public AsciiSimOverTheApi<> {
protected:
    void SetUp() override
    {
        // A fatal failure inside the helper would only leave the helper. The wrapper ends SetUp
        // too, before m_Handle is used.
        ASSERT_NO_FATAL_FAILURE(CreateOnSim("HMQ8662", 32));
        ASSERT_EQ(SetParameterInt(m_Handle, "CP_CheckMatchingSensor", 1), 0);
    }

    // Frames of perFrame values until at least frames of them are read (up to the wait limit);
    // the output change that follows the first data is reported once (-26).
    bool ReadFrames(int32_t perFrame, int32_t frames, std::vector<int32_t>& raw, std::vector<double>& scaled)
    {
        // perFrame has to match what the output really carries, since the tests index the vectors
        // by position within a frame. The first callback lets code -26 pass, the second never
        // matches.
        return ReadApiFrames(
            m_Handle, perFrame, frames, raw, scaled, [](int32_t code) { return code == -26; },
            [](int32_t) { return false; });
    }
};

TEST_F(HMQ8662OverTheApi, RS422ValueOverTheCallersRange)
{
    m_Sim.SetEntry("value", "M1", "32768");
    ASSERT_TRUE(m_Sim.StartPty());
    ASSERT_EQ(OpenSensorRS232(m_Handle, m_Sim.PortPath().c_str()), 0) << ApiError(m_Handle);
    // The loop also passes when nothing was sent. It only rules out a real command, such as an
    // identification query.
    for (const std::string& sent : m_Sim.Commands()) {
        EXPECT_EQ(sent, "\r\n");
    }
    // No frame has arrived yet, so the output is still unknown and a frame counts 0 values.
    ASSERT_EQ(ExecSCmd(m_Handle, "Get_TransmittedDataInfo"), 0) << ApiError(m_Handle);
    EXPECT_EQ(ApiInt(m_Handle, "IA_ValuesPerFrame"), 0);

    // The range goes in before streaming starts, so that the first frame read is already scaled
    // with it.
    ASSERT_EQ(SetParameterDouble(m_Handle, "IP_RangeMin", 0.0), 0);
    ASSERT_EQ(SetParameterDouble(m_Handle, "IP_RangeMax", 10.0), 0);
    ASSERT_EQ(ExecSCmd(m_Handle, "Use_Defaults"), 0) << ApiError(m_Handle);
    m_Sim.SetStreaming(true);
    std::vector<int32_t> raw;
    std::vector<double> scaled;
    ASSERT_TRUE(ReadFrames(1, 3, raw, scaled));
    EXPECT_EQ(raw.back(), 32768);
    // Full scale is 65535, not 65536: 0 + 32768 * 10 / 65535 = 5.00007629..., just above the
    // middle of the range.
    EXPECT_DOUBLE_EQ(scaled.back(), 5.0000762951094835);

    ASSERT_EQ(ExecSCmd(m_Handle, "Get_TransmittedDataInfo"), 0) << ApiError(m_Handle);
    EXPECT_EQ(ApiInt(m_Handle, "IA_ValuesPerFrame"), 1);
    EXPECT_EQ(HmqApiText(m_Handle, "IA_Raw_Name1"), "Measurement1 (raw)");
    EXPECT_EQ(HmqApiText(m_Handle, "IA_Scaled_Unit1"), "mm");
    ASSERT_EQ(ExecSCmd(m_Handle, "Get_DrvSetting"), 0) << ApiError(m_Handle);
    EXPECT_DOUBLE_EQ(ApiDouble(m_Handle, "IA_RangeMin"), 0.0);
    EXPECT_DOUBLE_EQ(ApiDouble(m_Handle, "IA_RangeMax"), 10.0);
}

TEST_F(HMQ8662OverTheApi, EthernetPacketsGiveSixMeasurementsWithStates)
{
    ASSERT_TRUE(m_Sim.StartTcp());
    // The simulator's ports have to be set before the open, which connects to them.
    ASSERT_EQ(SetParameterInt(m_Handle, "IP_RemotePort", int32_t(m_Sim.TcpPort())), 0);
    ASSERT_EQ(SetParameterInt(m_Handle, "IP_DataPort", int32_t(m_Sim.DataTcpPort())), 0);
    ASSERT_EQ(OpenSensorTCPIP(m_Handle, "127.0.0.1"), 0) << ApiError(m_Handle);
    // The packet is sent once only, so the data connection must be there first.
    ASSERT_TRUE(WaitUntil([&] { return m_Sim.DataPeer(); }));
    std::vector<NivoraSim::HMQ8662Measurement> six;
    for (int k = 0; k < 6; ++k) {
        // The order is error word, state, value. States run 0, 1, 2, which are all valid.
        six.push_back({uint16_t(k), uint16_t(k % 3), -1500000 + k});
    }
    // State 3 is the first one that is not valid.
    six[5].state = 3;
    std::string frames;
    for (int f = 0; f < 10; ++f) {
        frames += NivoraSim::HMQ8662Frame(4294967295LL, six);
    }
    // A frame of 56 bytes is 4 + 4 for the stamp + 6 * 8 for the measurements. The packet holds 10
    // of them and its counter starts at 100.
    ASSERT_TRUE(m_Sim.SendData(NivoraSim::HMQ8662Packet(56, 10, 100, frames)));
    std::vector<int32_t> raw;
    std::vector<double> scaled;
    // 19 values are the stamp and three for each of six measurements.
    ASSERT_TRUE(ReadFrames(19, 10, raw, scaled));
    ASSERT_EQ(ExecSCmd(m_Handle, "Get_TransmittedDataInfo"), 0) << ApiError(m_Handle);
    EXPECT_EQ(ApiInt(m_Handle, "IA_ValuesPerFrame"), 19);
    EXPECT_DOUBLE_EQ(scaled[0], 4294.967295);
    for (int k = 0; k < 6; ++k) {
        SCOPED_TRACE(k);
        // Index 0 is the stamp, then come state, error word and value: measurement k = 1 starts at
        // 4, k = 5 at 16.
        const size_t at = size_t(1 + 3 * k);
        // Only the state itself turns into the error value. The measurement beside it is still
        // scaled, as the last check shows for k = 5.
        EXPECT_EQ(scaled[at], k == 5 ? -1e10 : double(k % 3));  // state
        EXPECT_EQ(scaled[at + 1], double(k));                   // error word
        EXPECT_DOUBLE_EQ(scaled[at + 2], (-1500000 + k) / 1000000.0);
    }
}
