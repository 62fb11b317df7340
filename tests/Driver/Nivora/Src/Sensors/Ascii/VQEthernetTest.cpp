// The Ethernet data path of the ASCII sensors on loopback: the data socket
// opened by the IP transfer mode, packets with counters and headers, and
// the errors the receive path reports with the next data call.
#include "VQOnTcp.h"

#include "AsciiDataFrames.h"
#include "Support/LogCapture.h"
#include "Support/TestWait.h"

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

namespace {

// Numbers the values consecutively across frames, so a lost, repeated or swapped value shows up in
// a plain comparison. VqeValues(10, 3, 1000) gives 1000 to 1029.
std::vector<int32_t> VqeValues(int frames, int perFrame, int32_t first)
{
    std::vector<int32_t> v;
    for (int i = 0; i < frames * perFrame; ++i) {
        v.push_back(first + i);
    }
    return v;
}

}  // namespace

// Sent bytes reach the sensor some time after SendData returns, so the helpers here poll every 5
// ms up to a WaitDeadline instead of checking once.
class VQEthernet : public VQOnTcp {
protected:
    // DataAvail until at least wanted values or an error (bounded).
    ERR_CODE WaitValues(int32 wanted, int32& values)
    {
        values = 0;
        for (const WaitDeadline end; !end.Passed();) {
            const ERR_CODE r = m_Sensor->DataAvail(values);
            if (r != ERR_NOERROR || values >= wanted) {
                return r;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        // Running out of time also returns ERR_NOERROR, with values below wanted, so a test that
        // needs the exact count has to compare it itself.
        return ERR_NOERROR;
    }
    // The next data call's error once the reader has handled what was sent.
    ERR_CODE WaitError(std::string& text)
    {
        for (const WaitDeadline end; !end.Passed();) {
            int32 values = 0;
            const ERR_CODE r = m_Sensor->DataAvail(values);
            if (r != ERR_NOERROR) {
                // Fetched before another data call is made, so that the text belongs to the code
                // returned with it.
                text = Error();
                return r;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        // No error within the time limit: text is unchanged and the caller's check of the expected
        // code fails.
        return ERR_NOERROR;
    }
    // Needed after Open and before SendData, since the simulator may not have its data connection
    // yet when Open returns. A failed ASSERT leaves this helper only; the calling test runs on.
    void WaitDataPeer()
    {
        for (const WaitDeadline end; !end.Passed() && !m_Sim.DataPeer();) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        ASSERT_TRUE(m_Sim.DataPeer());
    }
    std::vector<int32> Transfer(int32 count)
    {
        std::vector<int32> raw(size_t(count), 0);
        std::vector<double> scaled(size_t(count), 0.0);
        int32 read = 0;
        double ts = 0.0;
        EXPECT_EQ(m_Sensor->TransferData(raw.data(), scaled.data(), count, &read, &ts), ERR_NOERROR) << Error();
        // Cut to the number of values really read, with a negative count taken as none, so that
        // size and content can be compared directly.
        raw.resize(size_t(read > 0 ? read : 0));
        return raw;
    }
};

TEST_F(VQEthernet, PacketsReachTheRingBufferAsFrames)
{
    ASSERT_EQ(Open(), ERR_NOERROR) << Error();
    // The command socket and the data socket.
    EXPECT_EQ(m_Sensor->NumHWDev(), 2);
    WaitDataPeer();
    ASSERT_TRUE(m_Sim.SendData(NivoraSim::EthernetPacket(2, 100, VqeValues(10, 3, 1000), 3)));
    int32 values = 0;
    ASSERT_EQ(WaitValues(30, values), ERR_NOERROR) << Error();
    ASSERT_EQ(values, 30);
    EXPECT_EQ(m_Sensor->m_DataOutInterface.load(), 2);
    // Three values of 4 bytes make 12 bytes from the sensor; a frame takes 4 bytes more in the
    // ring buffer.
    EXPECT_EQ(m_Sensor->BytesPerFrameFromSensor(), 12);
    EXPECT_EQ(m_Sensor->BytesPerFrameInRingBuffer(), 16);
    const std::vector<int32> raw = Transfer(30);
    ASSERT_EQ(raw.size(), 30u);
    EXPECT_EQ(raw.front(), 1000);
    EXPECT_EQ(raw.back(), 1029);
}

// Packets are split where the received block holds them; only a packet the
// block cuts off waits for the next one. Wherever the cuts fall, every frame
// arrives once and in order, and the counters show no gap.
TEST_F(VQEthernet, PacketsCutAnywhereArriveWhole)
{
    ASSERT_EQ(Open(), ERR_NOERROR) << Error();
    WaitDataPeer();
    // A first packet over the real socket lets the receive path find its frame start and counter.
    // It holds frames 100 and 101, so the streams below must begin at 102.
    ASSERT_TRUE(m_Sim.SendData(NivoraSim::EthernetPacket(2, 100, VqeValues(2, 3, 0), 3)));
    int32 values = 0;
    ASSERT_EQ(WaitValues(6, values), ERR_NOERROR) << Error();
    // Empties the buffer, so the counts compared below contain just the values of one case.
    Transfer(6);

    // Packets of 1 to 5 frames; the header is 28 bytes, a frame 12.
    uint32 counter = 102;
    int32 first = 0;
    // Counter and first value are captured by reference and run on from case to case, as for one
    // unbroken stream. Each call adds 1+2+3+4+5 = 15 frames, or 45 values, in 5 * 28 + 15 * 12 =
    // 320 bytes; the second case therefore starts at counter 117.
    auto stream = [&](std::vector<int32>& expected) {
        std::string bytes;
        for (int frames = 1; frames <= 5; ++frames) {
            const std::vector<int32_t> v = VqeValues(frames, 3, first);
            bytes += NivoraSim::EthernetPacket(2, counter, v, 3);
            expected.insert(expected.end(), v.begin(), v.end());
            counter += uint32(frames);
            first += frames * 3;
        }
        return bytes;
    };
    struct Cuts {
        const char* name;
        std::vector<size_t> pieces;  // repeated until the stream ends
    };
    // The sizes aim at the packet borders: 5 + 23 ends exactly at the 28-byte header, 28, 12, 28,
    // 24 are the header and frames of the first two packets, and 41 is the first packet of 40
    // bytes plus one byte of the next.
    const Cuts cuts[] = {
        {"one block", {1u << 20}},          {"byte by byte", {1}},
        {"inside the header", {5, 23, 30}}, {"header apart from its frames", {28, 12, 28, 24}},
        {"a packet and a bit", {41, 7}},    {"odd pieces", {13}},
    };
    for (const Cuts& c : cuts) {
        SCOPED_TRACE(c.name);
        std::vector<int32> expected;
        const std::string bytes = stream(expected);
        size_t at = 0;
        for (size_t k = 0; at < bytes.size(); ++k) {
            const size_t n = std::min(c.pieces[k % c.pieces.size()], bytes.size() - at);
            // Handed straight to the receive function, because TCP may join or split what is sent
            // and would not keep these cuts.
            ASSERT_TRUE(m_Sensor->ProcessReadDataToRingBuffer(bytes.data() + at, int32(n), m_Sensor->DataHWDev(),
                                                              1000.0 + double(k)));
            at += n;
        }
        // A gap in the packet counter would surface here as an error, even if all values had
        // arrived.
        ASSERT_EQ(m_Sensor->DataAvail(values), ERR_NOERROR) << Error();
        ASSERT_EQ(values, int32(expected.size()));
        EXPECT_EQ(Transfer(values), expected);
    }
}

TEST_F(VQEthernet, CounterGapIsReportedAsLostFrames)
{
    ASSERT_EQ(Open(), ERR_NOERROR) << Error();
    WaitDataPeer();
    ASSERT_TRUE(m_Sim.SendData(NivoraSim::EthernetPacket(2, 100, VqeValues(10, 3, 0), 3)));
    int32 values = 0;
    ASSERT_EQ(WaitValues(30, values), ERR_NOERROR) << Error();
    // Packets of one frame: 110 was expected, then 116. A counter almost
    // 2^31 frames ahead (a garbled header) names more values than an int holds.
    const struct {
        uint32_t counter;
        const char* text;
    } gaps[] = {
        {115, "MEASURE: Packet counter does not match. Lost (5 frames, 15 values)"},
        {116u + 0x7FFFFFF0u, "MEASURE: Packet counter does not match. Lost (2147483632 frames, 6442450896 values)"},
    };
    // The order of the rows matters: 115 - 110 gives 5 lost frames, and that one-frame packet
    // makes 116 the next expected counter, from which the second row is reckoned. 2147483632
    // frames of 3 values need more than 32 bits.
    for (const auto& gap : gaps) {
        SCOPED_TRACE(gap.text);
        ASSERT_TRUE(m_Sim.SendData(NivoraSim::EthernetPacket(2, gap.counter, VqeValues(1, 3, 0), 3)));
        std::string text;
        EXPECT_EQ(WaitError(text), ERR_WARNING);
        EXPECT_NE(text.find(gap.text), std::string::npos) << text;
    }
}

TEST_F(VQEthernet, BytesWithoutHeaderAreDroppedWithAnError)
{
    ASSERT_EQ(Open(), ERR_NOERROR) << Error();
    WaitDataPeer();
    ASSERT_TRUE(m_Sim.SendData(NivoraSim::EthernetPacket(2, 1, VqeValues(4, 3, 0), 3)));
    int32 values = 0;
    ASSERT_EQ(WaitValues(12, values), ERR_NOERROR) << Error();
    Transfer(12);
    // 0 once frames have been found, -1 after a clear. It decides whether dropped bytes are an
    // error or just a log entry, so the first part of the test depends on it.
    ASSERT_EQ(m_Sensor->m_FirstData.load(), 0);

    ASSERT_TRUE(m_Sim.SendData(std::string(30, 'x')));
    std::string text;
    EXPECT_EQ(WaitError(text), ERR_READING_SENSOR_DATA);
    // 3 of the 30 bytes go, which leaves 27, one less than a header; 3 bytes do not fill a 4-byte
    // value, hence 0 values.
    EXPECT_NE(text.find("No packet header found at start of TCP/IP packet. Discard 3 bytes, 0 values"),
              std::string::npos)
        << text;
    EXPECT_EQ(text.find("because m_FirstData"), std::string::npos) << text;

    // After a clear the frame search starts over: the same bytes are only logged.
    m_Sensor->ClearUnreadErrors("VQEthernet", "", true);
    ASSERT_EQ(m_Sensor->ClearData(false), ERR_NOERROR) << Error();
    // Set up before the bytes are sent, otherwise the entry could be written before the capture
    // listens.
    LogCapture log(m_Sensor->GetSensorLogs(), SENSORLOG_MIDDLE, 0x7F);
    ASSERT_TRUE(m_Sim.SendData(std::string(30, 'x')));
    const std::string logged = "Discard 3 bytes, 0 values, because m_FirstData= -1";
    for (const WaitDeadline end; !end.Passed() && !log.Contains(logged);) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_TRUE(log.Contains(logged));
    // Means something only after the wait for the log entry, which shows that the bytes have been
    // handled.
    EXPECT_EQ(m_Sensor->DataAvail(values), ERR_NOERROR) << Error();
}

TEST_F(VQEthernet, TransferModeNoneRefusesTheOpenWithoutSetUp)
{
    // Set before Open, which asks for the transfer mode.
    m_Sim.SetEntry("answer", "MEASTRANSFER", "NONE");
    EXPECT_EQ(Open(0, -1), ERR_CANNOT_OPEN);
    EXPECT_NE(Error().find("Data interface not available, IP transfer mode is set to none at sensor"),
              std::string::npos)
        << Error();
}

TEST_F(VQEthernet, TransferModeIsAskedForTheDataPort)
{
    EXPECT_EQ(Open(0, -1), ERR_NOERROR) << Error();
    // The port arrives with the sensor's MEASTRANSFER answer and is stored in the open parameters.
    EXPECT_EQ(m_OpenParams.ExtractParameterInt("IP_DataPort", m_Sensor->m_SensorErrorMsg), m_Sim.DataTcpPort());
    WaitDataPeer();
}

TEST_F(VQEthernet, StreamGapOnRequestIsReported)
{
    ASSERT_EQ(Open(), ERR_NOERROR) << Error();
    WaitDataPeer();
    m_Sim.SetStreaming(true);
    int32 values = 0;
    ASSERT_EQ(WaitValues(300, values), ERR_NOERROR) << Error();
    // The stream keeps running, so the count may end inside a frame; whole frames are taken, for
    // example 300 of 301 values.
    Transfer(values - values % 3);
    // Skips 7 frames in the running stream, which at 3 values per frame gives the 21 values in the
    // message.
    m_Sim.SetEntry("stream", "gap", "7");
    std::string text;
    EXPECT_EQ(WaitError(text), ERR_WARNING);
    EXPECT_NE(text.find("MEASURE: Packet counter does not match. Lost (7 frames, 21 values)"), std::string::npos)
        << text;
}
