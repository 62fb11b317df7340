// The receive path's steps on an object that is not open: the header check
// with its counters, the conversion into ring-buffer frames, and the rates
// and scaling of the base class.
#include "VQEthTestSensor.h"

#include "AsciiDataFrames.h"
#include "Base/XJString.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class VqrSensor : public VQEthTestSensor {
public:
    explicit VqrSensor(XJLogFileList& logs) : VQEthTestSensor(logs, 71, 3) { m_DataOutInterface.store(2); }
    double SensorUartClock() override { return m_Clock; }
    double m_Clock = 0.0;
};

std::vector<int32_t> VqrValues(int count)
{
    return std::vector<int32_t>(size_t(count), 7);
}

struct VqrHeader {
    int32 headerLength;
    int32 dataLen;
    int32 videoLen;
};

VqrHeader VqrInterpret(VqrSensor& s, const std::string& bytes)
{
    VqrHeader r{};
    r.dataLen = int32(bytes.size());
    bool changed = false;
    r.headerLength = s.InterpretHeader(reinterpret_cast<const uint8*>(bytes.data()), r.dataLen, r.videoLen, changed);
    return r;
}

std::string VqrAsync(VqrSensor& s)
{
    std::string text = s.m_SensorErrorMsgAsync.GetText().c_str();
    s.m_SensorErrorMsgAsync.Clear();
    return text;
}

}  // namespace

TEST(VQReceivePath, HeaderCheckAndCounters)
{
    XJLogFileList logs;
    VqrSensor s(logs);
    s.m_FirstData.store(0);
    const std::string packet = NivoraSim::EthernetPacket(2, 100, VqrValues(30), 3);

    // 27 bytes of a packet: wait, nothing dropped.
    VqrHeader h = VqrInterpret(s, packet.substr(0, 27));
    EXPECT_EQ(h.headerLength, 0);
    EXPECT_EQ(h.dataLen, 0);
    // 30 bytes without a magic: three offsets tried, dropped with -9.
    h = VqrInterpret(s, std::string(30, 'x'));
    EXPECT_EQ(h.dataLen, -3);
    EXPECT_NE(VqrAsync(s).find("-9 (ERR_READING_SENSOR_DATA)"), std::string::npos);
    // Before the frame search is in step only a log line.
    s.m_FirstData.store(-1);
    h = VqrInterpret(s, std::string(30, 'x'));
    EXPECT_EQ(h.dataLen, -3);
    EXPECT_EQ(VqrAsync(s), "");
    s.m_FirstData.store(0);

    struct Step {
        uint32_t counter;
        int frames;
        const char* message;
        int32 expectedAfter;
    };
    const Step steps[] = {
        {100, 10, nullptr, 110},
        {115, 1, "MEASURE: Packet counter does not match. Lost (5 frames, 15 values)", 116},
        {105, 1, nullptr, 106},
        {0, 2, nullptr, 2},  // wrapped: "Packet counter become 0", no loss
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.counter);
        h = VqrInterpret(s, NivoraSim::EthernetPacket(2, step.counter, VqrValues(3 * step.frames), 3));
        EXPECT_EQ(h.headerLength, 28);
        EXPECT_EQ(h.dataLen, 12 * step.frames);
        const std::string async = VqrAsync(s);
        if (step.message) {
            EXPECT_NE(async.find(step.message), std::string::npos) << async;
        } else {
            EXPECT_EQ(async, "");
        }
    }
    // A wrong frame length is reported and the packet still taken.
    h = VqrInterpret(s, NivoraSim::EthernetPacket(2, 2, VqrValues(8), 4));
    EXPECT_EQ(h.dataLen, 32);
    EXPECT_NE(VqrAsync(s).find("BytesPerFrameFromSensor()==header.FrameLen(): 12!=16"), std::string::npos);
    // A command in progress owns the counter: no loss message.
    s.m_SensorCommandDepth.store(1);
    VqrInterpret(s, NivoraSim::EthernetPacket(2, 500, VqrValues(3), 3));
    EXPECT_EQ(VqrAsync(s), "");
    s.m_SensorCommandDepth.store(0);
}

TEST(VQReceivePath, KindsThreeAndZeroAndOutputWords)
{
    XJLogFileList logs;
    VqrSensor s(logs);
    s.m_HeaderKind.store(3);
    VqrHeader h = VqrInterpret(s, NivoraSim::EthernetPacket(3, 1, VqrValues(6), 3, {5, 0, 0}));
    EXPECT_EQ(h.headerLength, 32);
    EXPECT_EQ(h.dataLen, 24);
    EXPECT_EQ(s.m_OutputWord, 5u);
    EXPECT_TRUE(s.m_OutputChanged.load());
    // The header's FIFO bit is reported as lost frames.
    VqrInterpret(s, NivoraSim::EthernetPacket(3, 3, VqrValues(3), 3, {0x80000005u, 0, 0}));
    EXPECT_NE(VqrAsync(s).find("Controller/sensor FIFO overflow. At least one frame is lost."), std::string::npos);

    s.m_HeaderKind.store(0);
    h = VqrInterpret(s, NivoraSim::EthernetPacket(0, 1, VqrValues(6), 3));
    EXPECT_EQ(h.headerLength, 28);
    EXPECT_EQ(h.dataLen, 24);
    EXPECT_EQ(h.videoLen, 0);
}

TEST(VQReceivePath, EthernetFramesForTheRingBuffer)
{
    XJLogFileList logs;
    VqrSensor s(logs);
    EXPECT_EQ(s.BytesPerFrameFromSensor(), 12);
    EXPECT_EQ(s.BytesPerFrameInRingBuffer(), 16);
    EXPECT_EQ(s.FrameHeaderBytes(), 4);
    std::string payload;
    for (int i = 0; i < 6; ++i) {
        payload += std::string(reinterpret_cast<const char*>(&i), 4);
    }
    RingFrameBatch out;
    EXPECT_EQ(s.PrepareDataForRingBufferEth(out, reinterpret_cast<const uint8*>(payload.data()), 24), 24);
    ASSERT_EQ(out.size(), 32u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(out.data()), 4), std::string(4, '\xFF'));
    int32 pos = 0;
    double companion = 0.0;
    EXPECT_TRUE(s.CheckFrameStart(out.data(), int32(out.size()), pos));
    pos = 4;
    EXPECT_EQ(s.ExtractRawValue(out.data(), pos, 0, companion), 0);
    EXPECT_EQ(s.ExtractRawValue(out.data(), pos, 1, companion), 1);
    // 25 bytes of 12-byte frames cannot be converted: nothing appended.
    EXPECT_EQ(s.PrepareDataForRingBufferEth(out, reinterpret_cast<const uint8*>(payload.data()), 25), 0);
    EXPECT_EQ(out.size(), 32u);
    // The next packet's frames follow the first's in the same batch.
    EXPECT_EQ(s.PrepareDataForRingBufferEth(out, reinterpret_cast<const uint8*>(payload.data()) + 12, 12), 12);
    ASSERT_EQ(out.size(), 48u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(out.data()) + 32, 4), std::string(4, '\xFF'));
    pos = 36;
    EXPECT_EQ(s.ExtractRawValue(out.data(), pos, 0, companion), 3);
}

TEST(VQReceivePath, RatesAndScaling)
{
    XJLogFileList logs;
    VqrSensor s(logs);
    // Real baud rate from the sensor's clock.
    s.m_Clock = 30000000.0;
    EXPECT_DOUBLE_EQ(s.RealSensorBaudrate(115200), 30000000.0 / 260.0);
    s.m_Clock = 0.0;
    EXPECT_DOUBLE_EQ(s.RealSensorBaudrate(115200), 115200.0);

    // Expected data rate: EtherCAT gives none; resampling on the interface divides.
    s.m_Samplerate.store(10000.0);
    s.m_ResamplingCount.store(4);
    s.m_EthernetMode.store(1);
    EXPECT_DOUBLE_EQ(s.CalcDatarate(), 0.0);
    s.m_EthernetMode.store(0);
    s.m_ResamplingDevice.store(SensorVQ::kResampleBits[1]);
    EXPECT_DOUBLE_EQ(s.CalcDatarate(), 2500.0);
    s.m_ResamplingDevice.store(SensorVQ::kResampleBits[0]);
    EXPECT_DOUBLE_EQ(s.CalcDatarate(), 10000.0);
    s.m_ResamplingCount.store(0);
    EXPECT_DOUBLE_EQ(s.CalcDatarate(), 0.0);

    // Scaling: output index outside 0-167 gives 0; a valid value is kept.
    EXPECT_DOUBLE_EQ(s.ScaleRawValue(42, 0, 0.0), 42.0);
    EXPECT_DOUBLE_EQ(s.LastValidValue(0), 42.0);
    EXPECT_DOUBLE_EQ(s.LastValidValue(168), 0.0);

    // Error values: RS-422 and Ethernet codes, everything else -1e10.
    struct Case {
        int32 output;
        int32 raw;
        double value;
    };
    const Case cases[] = {
        {1, 262073, -1e10 - 1}, {1, 262082, -1e10 - 10},     {1, 262083, -1e10},
        {5, 262075, -1e10 - 3}, {2, 0x7FFFFFF5, -1e10 - 10}, {2, 0x7FFFFFFB, -1e10 - 4},
        {2, 0x7FFFFFFC, -1e10}, {2, 262073, -1e10},          {6, 262073, -1e10},
    };
    for (const Case& c : cases) {
        s.m_DataOutInterface.store(c.output);
        EXPECT_DOUBLE_EQ(s.ErrorValue(c.raw, 0, 1), c.value) << c.output << " " << c.raw;
    }
}

TEST(VQReceivePath, FirmwareVersionAtLeast)
{
    XJLogFileList logs;
    VqrSensor s(logs);
    struct Case {
        const char* version;
        double least;
        bool result;
    };
    const Case cases[] = {{"1.062", 1.062, true},
                          {"1.061", 1.062, false},
                          {"2.0 build 7", 1.062, true},
                          {"", 0.0, false},
                          {"v1.1", 1.0, false}};
    for (const Case& c : cases) {
        s.m_FirmwareVersion = c.version;
        EXPECT_EQ(s.FirmwareVersionAtLeast(c.least), c.result) << c.version;
    }
}
