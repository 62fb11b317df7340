// The controller's Ethernet packets on loopback: the outputs learnt from the
// frame length, lost and bad packets, and the conversion of measurements,
// states, errors and time stamps.
#include "HMQ8662Sim.h"

namespace {

using NivoraSim::HMQ8662Frame;
using NivoraSim::HMQ8662Measurement;
using NivoraSim::HMQ8662Packet;

// n frames of three measurements with the stamp (L 32); frame f carries
// value -1500000 + f in measurement 1.
std::string HmqFrames32(int n, uint16_t state = 0)
{
    std::string out;
    for (int f = 0; f < n; ++f) {
        out += HMQ8662Frame(4294967295LL, {{0, state, -1500000 + f}, {1, 0, 2000000}, {0, 2, 0}});
    }
    return out;
}

}  // namespace

class HMQ8662OnTcp : public HMQ8662Sim {
protected:
    void SendAndWait(const std::string& packet, int32 wanted)
    {
        ASSERT_TRUE(m_Sim.SendData(packet));
        int32 values = 0;
        ERR_CODE r = WaitValues(wanted, values);
        // An output change after the description was read is reported once.
        if (r == ERR_WARNING && Error().find("has changed") != std::string::npos) {
            r = WaitValues(wanted, values);
        }
        ASSERT_EQ(r, ERR_NOERROR) << Error();
        ASSERT_GE(values, wanted);
    }
};

TEST_F(HMQ8662OnTcp, FrameLengthSelectsTheValues)
{
    ASSERT_EQ(OpenTcp(), ERR_NOERROR) << Error();
    SendAndWait(HMQ8662Packet(32, 10, 100, HmqFrames32(10)), 100);
    ParamExchange info;
    ASSERT_EQ(Run("Get_TransmittedDataInfo", info), ERR_NOERROR) << Error();
    ASSERT_EQ(HmqInt(info, "IA_ValuesPerFrame"), 10);
    const int32 expected[10] = {18, 6, 12, 0, 7, 13, 1, 8, 14, 2};
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(HmqInt(info, ("IA_Index" + std::to_string(i + 1)).c_str()), expected[i]) << i;
    }
    EXPECT_EQ(HmqText(info, "IA_Raw_Name1"), "Timestamp (raw)");
    EXPECT_EQ(HmqText(info, "IA_Raw_Name2"), "State1");
    EXPECT_EQ(HmqText(info, "IA_Scaled_Name4"), "Measurement1 (scaled)");
    EXPECT_EQ(Hmq().BytesPerFrameInRingBuffer(), 44);
    EXPECT_DOUBLE_EQ(m_Sensor->SensorTimestampPeriod(), 4294967.296);

    std::vector<int32> raw;
    std::vector<double> scaled;
    Transfer(10, raw, scaled);
    ASSERT_EQ(raw.size(), 10u);
    EXPECT_DOUBLE_EQ(scaled[0], 4294.967295);
    EXPECT_DOUBLE_EQ(scaled[3], -1.5);
    EXPECT_DOUBLE_EQ(scaled[4], 0.0);  // state of measurement 2
    EXPECT_DOUBLE_EQ(scaled[5], 1.0);  // its error word
    EXPECT_DOUBLE_EQ(scaled[6], 2.0);
    EXPECT_DOUBLE_EQ(scaled[7], 2.0);  // state 2 of measurement 3 is valid
}

TEST_F(HMQ8662OnTcp, LostBadAndWildPackets)
{
    ASSERT_EQ(OpenTcp(), ERR_NOERROR) << Error();
    SendAndWait(HMQ8662Packet(32, 10, 100, HmqFrames32(10)), 100);
    std::vector<int32> raw;
    std::vector<double> scaled;
    Transfer(100, raw, scaled);

    // 110 follows on; 125 skips five frames; 120 is behind and silent.
    SendAndWait(HMQ8662Packet(32, 10, 110, HmqFrames32(10)), 100);
    ASSERT_TRUE(m_Sim.SendData(HMQ8662Packet(32, 10, 125, HmqFrames32(10))));
    std::string text;
    EXPECT_EQ(WaitError(text), ERR_WARNING);
    EXPECT_NE(text.find("Packet counter does not match. Lost (5 frames, 50 values)"), std::string::npos) << text;
    SendAndWait(HMQ8662Packet(32, 10, 120, HmqFrames32(10)), 300);
    int32 values = 0;
    EXPECT_EQ(m_Sensor->DataAvail(values), ERR_NOERROR) << Error();
    Transfer(values, raw, scaled);

    // 40 bytes without the magic are dropped as one block.
    ASSERT_TRUE(m_Sim.SendData(std::string(40, '\x11')));
    EXPECT_EQ(WaitError(text), ERR_READING_SENSOR_DATA);
    EXPECT_NE(text.find("No packet header found in TCP/IP packet. Discard packet, (40 bytes, 10 values)"),
              std::string::npos)
        << text;

    // A frame length of seven measurements is no header either: the next
    // good packet still arrives.
    ASSERT_TRUE(m_Sim.SendData(HMQ8662Packet(60, 2, 130, std::string(120, '\0'))));
    EXPECT_EQ(WaitError(text), ERR_READING_SENSOR_DATA);
    // Its two frames count as lost.
    ASSERT_TRUE(m_Sim.SendData(HMQ8662Packet(32, 10, 132, HmqFrames32(10, 3))));
    EXPECT_EQ(WaitError(text), ERR_WARNING);
    EXPECT_NE(text.find("Lost (2 frames, 20 values)"), std::string::npos) << text;
    ASSERT_EQ(WaitValues(100, values), ERR_NOERROR) << Error();
    Transfer(10, raw, scaled);
    ASSERT_EQ(raw.size(), 10u);
    EXPECT_EQ(scaled[1], -1e10);  // state word 3
    EXPECT_DOUBLE_EQ(scaled[3], -1.5);
}

TEST_F(HMQ8662OnTcp, OutputFollowsEveryHeader)
{
    ASSERT_EQ(OpenTcp(), ERR_NOERROR) << Error();
    // One measurement without the stamp.
    std::string one;
    for (int f = 0; f < 4; ++f) {
        one += HMQ8662Frame(-1, {{0, 1, 250000}});
    }
    SendAndWait(HMQ8662Packet(12, 4, 10, one), 12);
    EXPECT_EQ(Hmq().OutputFlags(), 0x01u);
    EXPECT_EQ(m_Sensor->SensorTimestampKind(), 0);
    std::vector<int32> raw;
    std::vector<double> scaled;
    Transfer(3, raw, scaled);
    ASSERT_EQ(raw.size(), 3u);
    EXPECT_DOUBLE_EQ(scaled[2], 0.25);

    // The stamp alone.
    std::string stamps;
    for (int f = 0; f < 4; ++f) {
        stamps += HMQ8662Frame(1000000 + f, {});
    }
    ASSERT_TRUE(m_Sim.SendData(HMQ8662Packet(8, 4, 14, stamps)));
    std::string text;
    WaitError(text);  // the output change clears the ring buffer and warns
    int32 values = 0;
    ASSERT_EQ(WaitValues(4, values), ERR_NOERROR) << Error();
    EXPECT_EQ(Hmq().OutputFlags(), 1u << 6);
    EXPECT_TRUE(m_Log->Contains("Change m_Output.oMeasurement1 from 1 to 0"));
    EXPECT_TRUE(m_Log->Contains("Change m_Output.oTimestamp from 0 to 1"));
    Transfer(1, raw, scaled);
    ASSERT_EQ(raw.size(), 1u);
    EXPECT_DOUBLE_EQ(scaled[0], 1.0);
}
