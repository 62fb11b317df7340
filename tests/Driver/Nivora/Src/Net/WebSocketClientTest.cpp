/*
 * Runs WebSocketClient against an in-process interface that records each sent block and can answer
 * a handshake from inside the send. The answer passes through the sensor into the interface's ring
 * buffer, from which Open takes it; afterwards the tests hand server frames straight to Receive
 * and fetch further messages with NextMessage. Recorded blocks are decoded again to check the
 * opcode, mask and payload of the client's replies. Errors surface in two places: TakeHWError
 * after a failed Open, and CheckHWErrorAsync for what goes wrong while frames are received.
 */
#include "Src/Net/WebSocketClient.h"

#include "Base/WebSocketFrames.h"
#include "Base/XJBase64.h"
#include "Base/XJExactTime.h"
#include "Src/Interfaces/HWInterface.h"
#include "WsTestSensor.h"

#include <gtest/gtest.h>

#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace {

// Takes the length from the string object and not from a terminator, so zero bytes in a message
// survive the conversion.
std::string Str(const XJStringA& text)
{
    return std::string(text.c_str(), size_t(text.GetLength()));
}

// Builds a frame as a server sends it: the null mask leaves it unmasked. With fin false it is a
// fragment that a later continuation frame has to complete.
std::string Frame(uint8 opcode, const std::string& payload, bool fin = true)
{
    const XJBinaryBuffer frame = WebSocketBuildFrame(opcode, fin, payload.data(), int32(payload.size()), nullptr);
    return std::string(frame.c_str(), size_t(frame.GetLength()));
}

// Returns the text between "name: " and the end of its line, or an empty string if the header is
// missing. For "Host: sensor" the value starts 4 + 2 characters after the match, at the "s".
std::string FieldValue(const std::string& request, const std::string& name)
{
    const size_t at = request.find(name + ": ");
    if (at == std::string::npos) {
        return std::string();
    }
    const size_t start = at + name.size() + 2;
    return request.substr(start, request.find("\r\n", start) - start);
}

// A frame as the client sent it, unmasked.
struct SentFrame {
    uint8 opcode = 0;
    bool masked = false;
    // Kept so that the masks of two frames can be compared.
    std::vector<uint8> mask;
    std::string payload;
};

// Expects exactly one whole frame, which holds because each send is recorded as its own entry:
// header length plus payload length must add up to the size of the block.
SentFrame DecodeSent(const std::string& bytes)
{
    SentFrame out;
    WebSocketFrameHeader header;
    EXPECT_EQ(WebSocketDecodeHeader(reinterpret_cast<const uint8*>(bytes.data()), int32(bytes.size()), header),
              WebSocketHeaderResult::Complete);
    EXPECT_EQ(size_t(header.headerLength) + header.payloadLength, bytes.size());
    out.opcode = header.opcode;
    out.masked = header.masked;
    out.mask.assign(header.mask, header.mask + 4);
    out.payload = bytes.substr(size_t(header.headerLength));
    // Masking is an XOR, so applying the same mask again restores the payload in place. Element 0
    // can be addressed even when the payload is empty, because a std::string has its terminator
    // there.
    WebSocketApplyMask(reinterpret_cast<uint8*>(&out.payload[0]), out.payload.size(), header.mask);
    return out;
}

// Records what the client sends; answers a handshake request with what the
// test scripted, computed from the request's key.
class ScriptedInterface : public HWInterface {
public:
    explicit ScriptedInterface(FakeSensor& owner) : HWInterface(&owner, owner.Logs()) {}
    ~ScriptedInterface() override { ScriptedInterface::Close(); }

    const char* GetInterfaceName() const override { return "Test"; }

    // Takes the place of the wire: records the command bytes first, then fails, answers or simply
    // succeeds. A send that is made to fail therefore still shows up in Sent, and a handshake
    // answer is already delivered when this call returns.
    int SendCmdToSensor(ParamExchange& params) override
    {
        XJBinaryBuffer bytes;
        params.ExtractParameter("SP_CmdStr", bytes, m_HWErrorMsgMain, true);
        const std::string sent(bytes.c_str(), size_t(bytes.GetLength()));
        std::function<std::string(const std::string&)> answer;
        {
            // The answer is copied under the lock but run after it is released, so the delivery
            // into the sensor does not happen with m_Lock held.
            std::lock_guard<std::mutex> lock(m_Lock);
            m_Sent.push_back(sent);
            answer = m_Answer;
        }
        if (failSends) {
            if (goneSends) {
                // As a TCP/IP interface tells a send the sensor's reset met.
                params.SetParameter("CA_SendMetGoneLink", int32_t(1), true);
            }
            return m_HWErrorMsgMain.SetError(ERR_SEND_CMD_TO_SENSOR, "ScriptedInterface::SendCmdToSensor", "link down");
        }
        // Only a block starting with "GET " is a handshake; pongs and close frames go through
        // unanswered.
        if (answer && sent.rfind("GET ", 0) == 0) {
            Deliver(answer(FieldValue(sent, "Sec-WebSocket-Key")));
        }
        return VerifyNoHWError();
    }

    // Feeds bytes in as if the sensor had sent them, by way of the owner into this interface's
    // ring buffer. An empty string delivers nothing, which is how a test scripts silence.
    void Deliver(const std::string& bytes)
    {
        if (!bytes.empty()) {
            GetOwner()->ProcessReadDataToRingBuffer(bytes.data(), int32(bytes.size()), this, GetSystemTimeMs());
        }
    }

    void AnswerWith(std::function<std::string(const std::string& key)> answer)
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        m_Answer = std::move(answer);
    }

    // Returns a copy, so sends made later do not show in it and a test has to ask again after each
    // step.
    std::vector<std::string> Sent()
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        return m_Sent;
    }

    bool failSends = false;
    // Has an effect only together with failSends: the failed send is then marked as one that met a
    // link already gone.
    bool goneSends = false;

private:
    std::mutex m_Lock;
    std::vector<std::string> m_Sent;
    std::function<std::string(const std::string&)> m_Answer;
};

// The accept value must be computed from the key of the request being answered, since the client
// sends a new key with each Open.
std::string Upgrade(const std::string& key)
{
    return "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
           "Sec-WebSocket-Accept: " +
           Str(WebSocketAcceptValue(key.c_str())) + "\r\n\r\n";
}

class WebSocketClientTest : public testing::Test {
protected:
    void SetUp() override
    {
        ParamExchange params;
        params.SetParameter("IP_RingBufferSize", int32(1 << 20), true);
        ASSERT_EQ(sensor.OpenHWInterface(params, &hw), 0);
        sensor.Attach(&client);
    }

    // Opens with a correct answer followed by extra bytes.
    void OpenConnected(const std::string& extra = std::string())
    {
        // extra is captured by value because the stored answer outlives this call and is used
        // again by later Opens.
        hw.AnswerWith([extra](const std::string& key) { return Upgrade(key) + extra; });
        double timeout = 1000;
        // A failing ASSERT leaves only this helper; the test that called it carries on with the
        // failure recorded.
        ASSERT_EQ(client.Open("sensor/ws", &timeout), 0);
        ASSERT_TRUE(client.IsConnected());
    }

    // Leaves out the handshake requests, so counts and indexes refer to frames alone. The list
    // covers the whole test, across any reopening.
    std::vector<SentFrame> SentFrames()
    {
        std::vector<SentFrame> frames;
        for (const std::string& bytes : hw.Sent()) {
            if (bytes.rfind("GET ", 0) != 0) {
                frames.push_back(DecodeSent(bytes));
            }
        }
        return frames;
    }

    // Members are built in this order and destroyed in reverse: the interface needs the sensor,
    // and the client needs the interface.
    WsTestSensor sensor;
    ScriptedInterface hw{sensor};
    WebSocketClient client{&hw};
};

TEST_F(WebSocketClientTest, HandshakeRequestCarriesHostPathAndAFreshKey)
{
    const struct {
        // Host and path in one string, without a scheme: the text before the first slash becomes
        // the Host header, the rest with its slash becomes the request path.
        const char* target;
        const char* requestLine;
        const char* host;
    } cases[] = {
        {"sensor/ws", "GET /ws HTTP/1.1", "sensor"},
        {"10.0.0.7/websocket/notifications/websocket", "GET /websocket/notifications/websocket HTTP/1.1", "10.0.0.7"},
        // Without a path the request still names the root.
        {"sensor", "GET / HTTP/1.1", "sensor"},
    };
    hw.AnswerWith(Upgrade);
    for (const auto& c : cases) {
        double timeout = 1000;
        // The client is opened again without a close in between, and each Open must send a request
        // of its own.
        EXPECT_EQ(client.Open(c.target, &timeout), 0) << c.target;
    }
    const std::vector<std::string> sent = hw.Sent();
    ASSERT_EQ(sent.size(), 3u);
    std::vector<std::string> keys;
    for (size_t i = 0; i < sent.size(); ++i) {
        EXPECT_EQ(sent[i].substr(0, sent[i].find("\r\n")), cases[i].requestLine);
        EXPECT_EQ(FieldValue(sent[i], "Host"), cases[i].host);
        EXPECT_EQ(FieldValue(sent[i], "Upgrade"), "websocket");
        EXPECT_EQ(FieldValue(sent[i], "Connection"), "Upgrade");
        EXPECT_EQ(FieldValue(sent[i], "Sec-WebSocket-Version"), "13");
        EXPECT_EQ(sent[i].substr(sent[i].size() - 4), "\r\n\r\n");
        const std::string key = FieldValue(sent[i], "Sec-WebSocket-Key");
        XJBinaryBuffer nonce;
        ASSERT_TRUE(Base64Decode(key.c_str(), int32(key.size()), nonce)) << key;
        // The key is base64 text; what the protocol fixes is the 16 bytes it decodes to.
        EXPECT_EQ(nonce.GetLength(), 16);
        keys.push_back(key);
    }
    // Neighbouring requests are compared, which would catch a key that is fixed or reused.
    EXPECT_NE(keys[0], keys[1]);
    EXPECT_NE(keys[1], keys[2]);
}

// The timeout goes in as the time allowed and comes back as the time left. From 5000 it must come
// back no larger than kHandshakeTimeoutMs, so the cap applies before the rest is worked out; 1000
// must come back above 0 and at most 1000. A null pointer is accepted as well.
TEST_F(WebSocketClientTest, TimeOutIsCappedAndTheRestComesBack)
{
    hw.AnswerWith(Upgrade);
    double timeout = 5000;
    ASSERT_EQ(client.Open("sensor/ws", &timeout), 0);
    EXPECT_LE(timeout, WebSocketClient::kHandshakeTimeoutMs);
    EXPECT_GT(timeout, 0);
    timeout = 1000;
    ASSERT_EQ(client.Open("sensor/ws", &timeout), 0);
    EXPECT_LE(timeout, 1000);
    EXPECT_GT(timeout, 0);
    EXPECT_EQ(client.Open("sensor/ws", nullptr), 0);
}

TEST_F(WebSocketClientTest, NoAnswerTimesOutNotConnected)
{
    // The second answer has a valid start but lacks the empty line that ends the headers, so it
    // counts as unfinished and not as refused. Both cases give the same code, and only the text
    // tells them apart.
    const struct {
        std::string answer;
        const char* text;
    } cases[] = {
        {"", "No answer to the WebSocket handshake"},
        {"HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\n", "did not end"},
    };
    for (const auto& c : cases) {
        const std::string answer = c.answer;
        hw.AnswerWith([answer](const std::string&) { return answer; });
        // Each case runs until this time is used up, so it decides how long the test takes.
        double timeout = 30;
        EXPECT_EQ(client.Open("sensor/ws", &timeout), ERR_TIMEOUT_READING_FROM_SENSOR);
        EXPECT_FALSE(client.IsConnected());
        ErrorMsg error;
        EXPECT_EQ(hw.TakeHWError(error), ERR_TIMEOUT_READING_FROM_SENSOR);
        EXPECT_NE(Str(error.GetText()).find(c.text), std::string::npos) << Str(error.GetText());
        hw.ClearBuffers(false, false);
    }
}

TEST_F(WebSocketClientTest, RefusedHandshakesLeaveTheClientNotConnected)
{
    const struct {
        std::function<std::string(const std::string&)> answer;
        const char* text;
    } cases[] = {
        {[](const std::string&) { return std::string("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n"); },
         "HTTP/1.1 404 Not Found"},
        {[](const std::string&) {
             // A fixed value cannot fit the key, which is new for each Open, so this answer fails
             // on the accept check although its status and other headers are right.
             return std::string("HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                                "Sec-WebSocket-Accept: s3pPLMBiTxaQ9kYGzzhZRbK+xOo=\r\n\r\n");
         },
         "Sec-WebSocket-Accept does not match"},
        {[](const std::string& key) {
             // The accept value is correct here, so the refusal must come from elsewhere; the
             // expected text shows that it is the status line.
             return "HTTP/1.1 200 OK\r\nSec-WebSocket-Accept: " + Str(WebSocketAcceptValue(key.c_str())) + "\r\n\r\n";
         },
         "HTTP/1.1 200 OK"},
    };
    for (const auto& c : cases) {
        // Each case starts connected, so the check after the refused Open also shows that the
        // earlier connection does not live on.
        OpenConnected();
        hw.AnswerWith(c.answer);
        double timeout = 1000;
        EXPECT_EQ(client.Open("sensor/ws", &timeout), ERR_CANNOT_OPEN);
        EXPECT_FALSE(client.IsConnected());
        ErrorMsg error;
        EXPECT_EQ(hw.TakeHWError(error), ERR_CANNOT_OPEN);
        EXPECT_NE(Str(error.GetText()).find(c.text), std::string::npos) << Str(error.GetText());
    }
}

TEST_F(WebSocketClientTest, SendFailureIsReturned)
{
    hw.failSends = true;
    // Open passes on the interface's own code and does not turn it into ERR_CANNOT_OPEN or wait
    // for an answer.
    EXPECT_EQ(client.Open("sensor/ws", nullptr), ERR_SEND_CMD_TO_SENSOR);
    EXPECT_FALSE(client.IsConnected());
}

TEST_F(WebSocketClientTest, OldBytesBeforeTheAnswerAreDroppedFramesBehindItAreKept)
{
    // These bytes are in the ring buffer before Open is called; if they were kept, they would
    // stand in front of the status line and spoil it.
    hw.Deliver("left over from earlier traffic");
    OpenConnected(Frame(WS_OPCODE_TEXT, "early") + Frame(WS_OPCODE_TEXT, "second"));
    // Both frames came in the same delivery as the handshake answer. Open has to move them from
    // the ring buffer into the client, which is why nothing is left here and NextMessage still
    // finds them.
    EXPECT_EQ(hw.m_RingBuffer.BufferFilled(), 0);
    EXPECT_EQ(Str(client.NextMessage()), "early");
    EXPECT_EQ(Str(client.NextMessage()), "second");
    EXPECT_EQ(Str(client.NextMessage()), "");
}

TEST_F(WebSocketClientTest, SplitsBlocksIntoMessages)
{
    const std::string big(256, 'b');
    const std::string big126 = Frame(WS_OPCODE_TEXT, big);
    // 256 bytes are more than the 125 a short header can state, so two length bytes are added: 2 +
    // 2 = 4. Cutting at 4 and 259 below leaves just the final byte for the last block.
    ASSERT_EQ(big126.size(), 4u + 256u);
    const std::string tiny = Frame(WS_OPCODE_TEXT, "x");
    ASSERT_EQ(tiny.size(), 3u);
    // More than 65535 bytes need the 64-bit length, a header of 2 + 8 = 10 bytes, so the cut after
    // 9 bytes below falls inside the header.
    const std::string huge(70000, 'h');

    const struct {
        const char* what;
        std::vector<std::string> blocks;
        // What Receive returns for each block, then what further NextMessage calls return.
        std::vector<std::string> received;
        // Each list ends with an empty string, which shows that no message is left behind.
        std::vector<std::string> following;
    } cases[] = {
        {"two frames in one block",
         {Frame(WS_OPCODE_TEXT, "one") + Frame(WS_OPCODE_BINARY, "two")},
         {"one"},
         {"two", ""}},
        {"16-bit length needs the whole payload",
         {big126.substr(0, 4), big126.substr(4, 255), big126.substr(259)},
         {"", "", big},
         {""}},
        {"64-bit length",
         {Frame(WS_OPCODE_BINARY, huge).substr(0, 9), Frame(WS_OPCODE_BINARY, huge).substr(9)},
         {"", huge},
         {""}},
        {"three-byte frame needs no fourth byte", {tiny}, {"x"}, {""}},
        {"header split after one byte", {tiny.substr(0, 1), tiny.substr(1)}, {"", "x"}, {""}},
        {"fragments are joined, control frames between them are not messages",
         {Frame(WS_OPCODE_TEXT, "{\"a\":", false) + Frame(WS_OPCODE_PING, "p"),
          Frame(WS_OPCODE_PONG, "") + Frame(WS_OPCODE_CONTINUATION, "1", false),
          Frame(WS_OPCODE_CONTINUATION, "}", true)},
         {"", "", "{\"a\":1}"},
         {""}},
        {"control frames alone give nothing", {Frame(WS_OPCODE_PING, "") + Frame(WS_OPCODE_PONG, "z")}, {""}, {""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The client is shared by all cases, so bytes left by one must not run into the next.
        client.ClearReceiveBuffer();
        OpenConnected();
        ASSERT_EQ(c.blocks.size(), c.received.size());
        for (size_t i = 0; i < c.blocks.size(); ++i) {
            // Receive gives back at most one message, even if the block completes several; the
            // others wait for NextMessage.
            EXPECT_EQ(Str(client.Receive(c.blocks[i].data(), int32(c.blocks[i].size()))), c.received[i]) << i;
        }
        for (const std::string& expected : c.following) {
            EXPECT_EQ(Str(client.NextMessage()), expected);
        }
        // Neither an odd split nor a control frame between fragments may count as a protocol
        // error.
        EXPECT_TRUE(client.IsConnected());
    }
}

TEST_F(WebSocketClientTest, PingIsAnsweredWithAMaskedPongOfTheSamePayload)
{
    OpenConnected();
    const std::string pings = Frame(WS_OPCODE_PING, "same") + Frame(WS_OPCODE_PING, "same");
    // Both pings are answered although the call returns nothing, as a ping is not a message. Equal
    // payloads make sure that a difference between the two replies can only come from the mask.
    EXPECT_EQ(Str(client.Receive(pings.data(), int32(pings.size()))), "");
    const std::vector<SentFrame> frames = SentFrames();
    ASSERT_EQ(frames.size(), 2u);
    for (const SentFrame& f : frames) {
        EXPECT_EQ(f.opcode, WS_OPCODE_PONG);
        EXPECT_TRUE(f.masked);
        EXPECT_EQ(f.payload, "same");
    }
    // A fresh mask for every frame.
    EXPECT_NE(frames[0].mask, frames[1].mask);
}

TEST_F(WebSocketClientTest, CloseFrameIsAnsweredAndEndsTheConnection)
{
    OpenConnected();
    const std::string block = Frame(WS_OPCODE_TEXT, "before") +
                              Frame(WS_OPCODE_CLOSE, std::string("\x03\xe9", 2) + "going away") +
                              Frame(WS_OPCODE_TEXT, "after");
    // The text in front of the close is still delivered, the one behind it is not.
    EXPECT_EQ(Str(client.Receive(block.data(), int32(block.size()))), "before");
    EXPECT_EQ(Str(client.NextMessage()), "");
    EXPECT_FALSE(client.IsConnected());
    // The first two payload bytes are the code, high byte first: 0x03e9 is 1001. The rest is the
    // reason text.
    EXPECT_EQ(client.GetCloseCode(), 1001);
    const std::vector<SentFrame> frames = SentFrames();
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].opcode, WS_OPCODE_CLOSE);
    EXPECT_TRUE(frames[0].masked);
    // The reply repeats the code and leaves out the reason.
    EXPECT_EQ(frames[0].payload, std::string("\x03\xe9", 2));
    // Nothing is taken after the close.
    const std::string late = Frame(WS_OPCODE_TEXT, "late");
    EXPECT_EQ(Str(client.Receive(late.data(), int32(late.size()))), "");
    EXPECT_EQ(SentFrames().size(), 1u);
    // Opening again starts afresh.
    OpenConnected();
    EXPECT_EQ(Str(client.Receive(late.data(), int32(late.size()))), "late");
    // The code was 1001 after the close, so Open resets it along with the closed state that
    // refused the same bytes before.
    EXPECT_EQ(client.GetCloseCode(), 0);
}

TEST_F(WebSocketClientTest, ProtocolErrorsFailTheConnection)
{
    const uint8 mask[4] = {1, 2, 3, 4};
    // A well-formed frame whose one fault is its mask, which a server must not use.
    const XJBinaryBuffer maskedFrame = WebSocketBuildFrame(WS_OPCODE_TEXT, true, "m", 1, mask);
    const std::string masked(maskedFrame.c_str(), size_t(maskedFrame.GetLength()));
    const struct {
        const char* what;
        // 0xc1 is the final bit, the reserved bit 0x40 and opcode 1; 0x83 is the final bit with
        // the unassigned opcode 3. In the last case 0x7f announces a 64-bit length, here 2^32
        // bytes, and the block ends right after it.
        std::string block;
        uint16 code;
    } cases[] = {
        {"masked server frame", masked, WS_CLOSE_PROTOCOL_ERROR},
        {"reserved bit", std::string("\xc1\x00", 2), WS_CLOSE_PROTOCOL_ERROR},
        {"unknown opcode", std::string("\x83\x00", 2), WS_CLOSE_PROTOCOL_ERROR},
        {"continuation without a message", Frame(WS_OPCODE_CONTINUATION, "c"), WS_CLOSE_PROTOCOL_ERROR},
        {"new message inside a fragmented one", Frame(WS_OPCODE_TEXT, "a", false) + Frame(WS_OPCODE_TEXT, "b"),
         WS_CLOSE_PROTOCOL_ERROR},
        // A length no buffer should try to hold: refused before any payload arrives.
        {"too big", std::string("\x82\x7f\x00\x00\x00\x01\x00\x00\x00\x00", 10), WS_CLOSE_TOO_BIG},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        OpenConnected();
        // Recorded frames add up over the cases, so each case counts from its own start.
        const size_t sentBefore = SentFrames().size();
        EXPECT_EQ(Str(client.Receive(c.block.data(), int32(c.block.size()))), "");
        EXPECT_FALSE(client.IsConnected());
        EXPECT_EQ(client.GetCloseCode(), c.code);
        const std::vector<SentFrame> frames = SentFrames();
        ASSERT_EQ(frames.size(), sentBefore + 1);
        EXPECT_EQ(frames.back().opcode, WS_OPCODE_CLOSE);
        EXPECT_TRUE(frames.back().masked);
        // Here the client closes first, and the code it sends to the server must be the one that
        // GetCloseCode reports.
        EXPECT_EQ(WebSocketClosePayloadCode(reinterpret_cast<const uint8*>(frames.back().payload.data()),
                                            int32(frames.back().payload.size())),
                  c.code);
        ErrorMsg error;
        // Receive returns only message text, empty here as for an unfinished frame, so the failure
        // is left with the interface as an asynchronous error.
        EXPECT_EQ(hw.CheckHWErrorAsync(error), ERR_READING_SENSOR_DATA);
        EXPECT_NE(Str(error.GetText()).find("WebSocket connection failed"), std::string::npos);
    }
}

// A caller under a lock that a failed send must not come under takes the
// replies and sends them later, in the order of their frames, the messages
// around them unchanged.
TEST_F(WebSocketClientTest, HeldRepliesGoOutOnlyWhenSent)
{
    OpenConnected();
    const size_t sentBefore = SentFrames().size();
    const std::string block = Frame(WS_OPCODE_PING, "one") + Frame(WS_OPCODE_TEXT, "between") +
                              Frame(WS_OPCODE_PING, "two") + Frame(WS_OPCODE_CLOSE, std::string("\x03\xe8", 2));
    // With this list passed in, replies are collected in it and not sent. The block yields three:
    // two pongs and a close.
    WebSocketClient::Replies held;
    EXPECT_EQ(Str(client.Receive(block.data(), int32(block.size()), &held)), "between");
    // Passes the list too, since frames behind the first message may produce their replies in this
    // call.
    EXPECT_EQ(Str(client.NextMessage(&held)), "");
    EXPECT_EQ(SentFrames().size(), sentBefore);
    ASSERT_EQ(held.size(), 3u);
    client.SendReplies(held);
    const std::vector<SentFrame> frames = SentFrames();
    ASSERT_EQ(frames.size(), sentBefore + 3);
    EXPECT_EQ(frames[sentBefore].opcode, WS_OPCODE_PONG);
    EXPECT_EQ(frames[sentBefore].payload, "one");
    EXPECT_EQ(frames[sentBefore + 1].opcode, WS_OPCODE_PONG);
    EXPECT_EQ(frames[sentBefore + 1].payload, "two");
    EXPECT_EQ(frames[sentBefore + 2].opcode, WS_OPCODE_CLOSE);
    EXPECT_EQ(client.GetCloseCode(), 1000);
}

TEST_F(WebSocketClientTest, FailedReplyBecomesAnAsynchronousError)
{
    OpenConnected();
    // Set after the handshake, which would otherwise fail on the same flag.
    hw.failSends = true;
    const std::string ping = Frame(WS_OPCODE_PING, "p");
    client.Receive(ping.data(), int32(ping.size()));
    ErrorMsg sync;
    // The caller of Receive asked for no send, so the failed pong must not wait as a synchronous
    // error for the next command to report. It moves to the asynchronous side with its text
    // intact.
    EXPECT_EQ(hw.TakeHWError(sync), 0);
    ErrorMsg async;
    EXPECT_EQ(hw.CheckHWErrorAsync(async), ERR_SEND_CMD_TO_SENSOR);
    EXPECT_NE(Str(async.GetText()).find("link down"), std::string::npos);
}

// A pong that met the end of the connection is that end's, which its
// close tells: an error of its own once outlived a reopened connection.
TEST_F(WebSocketClientTest, AReplyTheEndedConnectionRefusedLeavesNoError)
{
    OpenConnected();
    hw.failSends = true;
    // The one difference from the test above: the failed send now also sets CA_SendMetGoneLink in
    // its parameters, and both error paths must stay empty.
    hw.goneSends = true;
    const std::string ping = Frame(WS_OPCODE_PING, "p");
    client.Receive(ping.data(), int32(ping.size()));
    ErrorMsg sync;
    EXPECT_EQ(hw.TakeHWError(sync), 0) << Str(sync.GetText());
    ErrorMsg async;
    EXPECT_EQ(hw.CheckHWErrorAsync(async), 0) << Str(async.GetText());
}

TEST_F(WebSocketClientTest, ClearReceiveBufferDropsAPartialFrame)
{
    OpenConnected();
    const std::string frame = Frame(WS_OPCODE_TEXT, "whole");
    // Three bytes are the 2-byte header and the "w". Without the clear, the payload would still
    // lack 4 bytes and take them from the next frame, giving "w", that frame's two header bytes
    // and "wh".
    client.Receive(frame.data(), 3);
    client.ClearReceiveBuffer();
    EXPECT_EQ(Str(client.Receive(frame.data(), int32(frame.size()))), "whole");
}

}  // namespace
