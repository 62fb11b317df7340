// A handshake that keeps the owner's unread data (the reopen of a lost
// connection): the bytes in the ring buffer before it stay there, with
// their receive times, whatever the answer is; the answer never goes there.
#include "Src/Net/WebSocketClient.h"

#include "Base/WebSocketFrames.h"
#include "Base/XJExactTime.h"
#include "Src/Interfaces/HWInterface.h"
#include "WsTestSensor.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace wskeep {

std::string Str(const XJStringA& text)
{
    return std::string(text.c_str(), size_t(text.GetLength()));
}

// Answers a handshake request with answer(key) at once.
class AnsweringInterface : public HWInterface {
public:
    explicit AnsweringInterface(FakeSensor& owner) : HWInterface(&owner, owner.Logs()) {}
    ~AnsweringInterface() override { AnsweringInterface::Close(); }

    const char* GetInterfaceName() const override { return "Test"; }

    int SendCmdToSensor(ParamExchange& params) override
    {
        const int prepared = PrepareSending(params);
        if (prepared != 0) {
            return prepared;
        }
        XJBinaryBuffer bytes;
        params.ExtractParameter("SP_CmdStr", bytes, m_HWErrorMsgMain, true);
        const std::string sent(bytes.c_str(), size_t(bytes.GetLength()));
        const size_t at = sent.find("Sec-WebSocket-Key: ");
        const std::string key = at == std::string::npos ? "" : sent.substr(at + 19, sent.find("\r\n", at) - at - 19);
        if (meanwhile) {
            meanwhile();
        }
        const std::string reply = answer ? answer(key) : std::string();
        if (!reply.empty()) {
            GetOwner()->ProcessReadDataToRingBuffer(reply.data(), int32(reply.size()), this, GetSystemTimeMs());
        }
        if (answered) {
            answered();
        }
        return VerifyNoHWError();
    }

    std::string (*answer)(const std::string& key) = nullptr;
    // Runs while the handshake waits for its answer.
    std::function<void()> meanwhile;
    // Runs once the answer came.
    std::function<void()> answered;
};

std::string Frame(const std::string& payload)
{
    const XJBinaryBuffer frame =
        WebSocketBuildFrame(WS_OPCODE_TEXT, true, payload.data(), int32(payload.size()), nullptr);
    return std::string(frame.c_str(), size_t(frame.GetLength()));
}

std::string Upgrade(const std::string& key)
{
    return "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
           "Sec-WebSocket-Accept: " +
           Str(WebSocketAcceptValue(key.c_str())) + "\r\n\r\n" + Frame("early");
}

std::string Refused(const std::string&)
{
    return "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\nX";
}

struct Outcome {
    const char* name;
    std::string (*answer)(const std::string& key);
    int32 result;
    // The owner discards its unread data during the handshake.
    bool cleared;
    // Ring-buffer bytes afterwards.
    std::string ring;
};

void PrintTo(const Outcome& o, std::ostream* out)
{
    *out << o.name;
}

class WebSocketKeepUnreadTest : public testing::TestWithParam<Outcome> {
protected:
    void SetUp() override
    {
        ParamExchange params;
        params.SetParameter("IP_RingBufferSize", int32(1 << 16), true);
        ASSERT_EQ(sensor.OpenHWInterface(params, &hw), 0);
        sensor.Attach(&client);
    }

    std::string RingBytes()
    {
        const int32 filled = hw.m_RingBuffer.BufferFilled();
        std::string bytes(size_t(filled), '\0');
        int32 read = 0;
        hw.m_RingBuffer.Peek(&bytes[0], 0, filled, &read);
        bytes.resize(size_t(read));
        return bytes;
    }

    WsTestSensor sensor;
    AnsweringInterface hw{sensor};
    WebSocketClient client{&hw};
};

TEST_P(WebSocketKeepUnreadTest, UnreadBytesStayInFrontWithTheirTimes)
{
    const Outcome& o = GetParam();
    hw.answer = o.answer;
    if (o.cleared) {
        // As the sensor's clear of its data does it.
        hw.meanwhile = [this] { hw.ClearBuffers(false, true); };
    }
    // Older than anything the answer brings.
    sensor.ProcessReadDataToRingBuffer("frame-one;", 10, &hw, 1000.0);
    sensor.ProcessReadDataToRingBuffer("frame-two;", 10, &hw, 2000.0);
    const int32 lost = hw.m_RingBuffer.ExchangeLostBytes(7);

    double timeout = 200;
    EXPECT_EQ(client.Open("sensor/ws", &timeout, true), o.result);
    EXPECT_EQ(client.IsConnected(), o.result == 0);
    EXPECT_EQ(RingBytes(), o.ring);
    EXPECT_EQ(hw.m_RingBuffer.ExchangeLostBytes(lost), 7) << "a loss not told yet went";
    hw.m_RingBuffer.Lock(XJRingBuffer::kLockRead);
    XJReadTimestamps marks;
    hw.m_RingBuffer.GetTimestamps(marks, 0, 20);
    hw.m_RingBuffer.Unlock(XJRingBuffer::kLockRead);
    if (o.cleared) {
        EXPECT_EQ(marks.GetSegmentCount(), 0);
    } else {
        ASSERT_EQ(marks.GetSegmentCount(), 2);
        EXPECT_EQ(marks.GetSegment(0).GetPosition(), 0);
        EXPECT_EQ(marks.GetSegment(0).GetLength(), 10);
        EXPECT_DOUBLE_EQ(marks.GetSegment(0).GetTime(), 1000.0);
        EXPECT_EQ(marks.GetSegment(1).GetPosition(), 10);
        EXPECT_DOUBLE_EQ(marks.GetSegment(1).GetTime(), 2000.0);
    }
    if (o.result == 0) {
        EXPECT_EQ(Str(client.NextMessage()), "early");
    }
}

INSTANTIATE_TEST_SUITE_P(Answers, WebSocketKeepUnreadTest,
                         testing::Values(Outcome{"Connected", Upgrade, 0, false, "frame-one;frame-two;"},
                                         Outcome{"Refused", Refused, ERR_CANNOT_OPEN, false, "frame-one;frame-two;"},
                                         Outcome{"NoAnswer", nullptr, ERR_TIMEOUT_READING_FROM_SENSOR, false,
                                                 "frame-one;frame-two;"},
                                         Outcome{"ClearedMeanwhile", Upgrade, 0, true, ""}),
                         [](const testing::TestParamInfo<Outcome>& info) { return std::string(info.param.name); });

// The owner's data calls read the ring buffer while a reopen's handshake
// waits, and drop what is no frame of theirs: the answer once went there
// and was read away, so that the reopen failed.
TEST_F(WebSocketKeepUnreadTest, TheAnswerIsNotTheRingBuffersReadersToTake)
{
    hw.answer = Upgrade;
    hw.answered = [this] {
        hw.m_RingBuffer.Lock(XJRingBuffer::kLockRead);
        int32 dropped = 0;
        hw.m_RingBuffer.Read(nullptr, hw.m_RingBuffer.BufferFilled(), &dropped);
        hw.m_RingBuffer.Unlock(XJRingBuffer::kLockRead);
    };
    double timeout = 200;
    ASSERT_EQ(client.Open("sensor/ws", &timeout, true), 0);
    EXPECT_TRUE(client.IsConnected());
    EXPECT_EQ(Str(client.NextMessage()), "early");
}

// Without keepUnread the first open drops them, as it always did.
TEST_F(WebSocketKeepUnreadTest, FirstOpenDropsThem)
{
    hw.answer = Upgrade;
    sensor.ProcessReadDataToRingBuffer("frame-one;", 10, &hw, 1000.0);
    double timeout = 200;
    ASSERT_EQ(client.Open("sensor/ws", &timeout), 0);
    EXPECT_EQ(RingBytes(), "");
    EXPECT_EQ(Str(client.NextMessage()), "early");
}

}  // namespace wskeep
