/*
 * Feeds hand-written bytes and header text to the WebSocket framing and handshake functions and
 * compares the results with exact values, without opening a connection. Header decoding is tested
 * from tables of complete, incomplete and refused headers, and built frames are passed back to the
 * decoder so that both directions check each other. The handshake tests share the sample key of
 * RFC 6455: one derives its accept value, and another expects that value in the server's answer.
 * Each test holds its own data, so their order does not matter.
 */
#include "Base/WebSocketFrames.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Takes ints so that hex values and character literals can stand in one list without narrowing
// errors. Each value is cut to its low 8 bits.
std::vector<uint8> B(std::initializer_list<int> bytes)
{
    std::vector<uint8> out;
    for (int b : bytes)
        out.push_back(uint8(b));
    return out;
}

// Copies by GetLength(), so zero bytes inside a frame are compared too, and a mismatch prints the
// whole content.
std::vector<uint8> ToVector(const XJBinaryBuffer& buffer)
{
    return std::vector<uint8>(buffer.c_buf(), buffer.c_buf() + buffer.GetLength());
}

TEST(WebSocketFrames, DecodesEveryLengthFormAndTheMask)
{
    // The first byte holds FIN (0x80) and the opcode, the second the mask flag (0x80) and a 7-bit
    // length. Length 126 announces two more big-endian bytes, 127 eight. In the 70000 row the last
    // bytes 01 11 70 are 65536 + 4464, and the header takes 2 + 8 = 10 bytes. The last masked row
    // stores 256 in eight bytes, so the decoder has to accept a longer form than needed.
    const struct {
        std::vector<uint8> bytes;
        WebSocketHeaderResult result;
        bool fin;
        uint8 opcode;
        bool masked;
        uint64 payloadLength;
        // Offset of the payload, the 4-byte mask key included: 2 + 8 + 4 = 14 for the longest
        // form.
        int32 headerLength;
    } cases[] = {
        {B({0x81, 0x05}), WebSocketHeaderResult::Complete, true, 1, false, 5, 2},
        {B({0x82, 0x00}), WebSocketHeaderResult::Complete, true, 2, false, 0, 2},
        {B({0x01, 0x7d}), WebSocketHeaderResult::Complete, false, 1, false, 125, 2},
        {B({0x81, 0x7e, 0x01, 0x00}), WebSocketHeaderResult::Complete, true, 1, false, 256, 4},
        {B({0x82, 0x7e, 0xff, 0xff}), WebSocketHeaderResult::Complete, true, 2, false, 65535, 4},
        {B({0x82, 0x7f, 0, 0, 0, 0, 0, 0x01, 0x11, 0x70}), WebSocketHeaderResult::Complete, true, 2, false, 70000, 10},
        {B({0x82, 0x7f, 0x7f, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff}), WebSocketHeaderResult::Complete, true, 2,
         false, 0x7fffffffffffffffull, 10},
        {B({0x81, 0x85, 1, 2, 3, 4}), WebSocketHeaderResult::Complete, true, 1, true, 5, 6},
        {B({0x81, 0xfe, 0x01, 0x00, 1, 2, 3, 4}), WebSocketHeaderResult::Complete, true, 1, true, 256, 8},
        {B({0x81, 0xff, 0, 0, 0, 0, 0, 0, 0x01, 0x00, 1, 2, 3, 4}), WebSocketHeaderResult::Complete, true, 1, true, 256,
         14},
        // Header bytes missing.
        {B({0x81}), WebSocketHeaderResult::Incomplete, false, 0, false, 0, 0},
        {B({0x81, 0x7e, 0x01}), WebSocketHeaderResult::Incomplete, false, 0, false, 0, 0},
        {B({0x81, 0x7f, 0, 0, 0, 0, 0, 0, 1}), WebSocketHeaderResult::Incomplete, false, 0, false, 0, 0},
        {B({0x81, 0x85, 1, 2, 3}), WebSocketHeaderResult::Incomplete, false, 0, false, 0, 0},
    };
    for (const auto& c : cases) {
        WebSocketFrameHeader header;
        // The rows hold header bytes only, so Complete must not depend on the payload having
        // arrived.
        const WebSocketHeaderResult result = WebSocketDecodeHeader(c.bytes.data(), int32(c.bytes.size()), header);
        SCOPED_TRACE(testing::Message() << "frame of " << c.bytes.size() << " bytes, length " << c.payloadLength);
        // Stops the test on a mismatch, since the fields have a meaning only after a complete
        // decode.
        ASSERT_EQ(result, c.result);
        // For incomplete rows the remaining columns are fillers and are not compared.
        if (result != WebSocketHeaderResult::Complete)
            continue;
        EXPECT_EQ(header.fin, c.fin);
        EXPECT_EQ(header.opcode, c.opcode);
        EXPECT_EQ(header.masked, c.masked);
        EXPECT_EQ(header.payloadLength, c.payloadLength);
        EXPECT_EQ(header.headerLength, c.headerLength);
        // Without the mask flag there is no key in the frame, so header.mask is left unchecked.
        if (c.masked) {
            EXPECT_EQ(std::vector<uint8>(header.mask, header.mask + 4), B({1, 2, 3, 4}));
        }
    }
}

TEST(WebSocketFrames, RefusesInvalidHeaders)
{
    // One broken rule per row. 0xc1 is FIN + 0x40 + text; 0x09 is a ping with FIN clear. Control
    // frames must come in one piece with at most 125 payload bytes, so the 126-byte length form
    // alone is enough to refuse them.
    const std::vector<uint8> cases[] = {
        B({0xc1, 0x00}),                             // RSV1 without an extension
        B({0x83, 0x00}),                             // reserved data opcode
        B({0x8b, 0x00}),                             // reserved control opcode
        B({0x09, 0x00}),                             // fragmented ping
        B({0x89, 0x7e, 0x00, 0x7e}),                 // ping of 126 bytes
        B({0x88, 0x7e, 0x00, 0x7e}),                 // close of 126 bytes
        B({0x82, 0x7f, 0x80, 0, 0, 0, 0, 0, 0, 0}),  // 64-bit length, top bit set
    };
    for (const auto& bytes : cases) {
        WebSocketFrameHeader header;
        // Starts as null so that the last check proves the decoder set a message. The parameter is
        // optional, and the other tests leave it out.
        const char* error = nullptr;
        EXPECT_EQ(WebSocketDecodeHeader(bytes.data(), int32(bytes.size()), header, &error),
                  WebSocketHeaderResult::Invalid)
            << int(bytes[0]) << " " << int(bytes[1]);
        EXPECT_NE(error, nullptr);
    }
}

TEST(WebSocketFrames, BuildsFramesInTheShortestLengthForm)
{
    // Payload byte i is XORed with mask[i % 4]: 'H' gives 0x48 ^ 0x37 = 0x7f, and the fifth byte
    // 'o' starts the mask again with 0x6f ^ 0x37 = 0x58. A null mask leaves the flag clear, hence
    // 0x05 against 0x85 in the second byte.
    const uint8 mask[4] = {0x37, 0xfa, 0x21, 0x3d};
    // RFC 6455 section 5.7: "Hello", unmasked and masked.
    EXPECT_EQ(ToVector(WebSocketBuildFrame(WS_OPCODE_TEXT, true, "Hello", 5, nullptr)),
              B({0x81, 0x05, 0x48, 0x65, 0x6c, 0x6c, 0x6f}));
    EXPECT_EQ(ToVector(WebSocketBuildFrame(WS_OPCODE_TEXT, true, "Hello", 5, mask)),
              B({0x81, 0x85, 0x37, 0xfa, 0x21, 0x3d, 0x7f, 0x9f, 0x4d, 0x51, 0x58}));
    // Only the first byte differs from the masked text frame: 0x8a is FIN plus opcode 10.
    EXPECT_EQ(ToVector(WebSocketBuildFrame(WS_OPCODE_PONG, true, "Hello", 5, mask)),
              B({0x8a, 0x85, 0x37, 0xfa, 0x21, 0x3d, 0x7f, 0x9f, 0x4d, 0x51, 0x58}));

    // Sizes on both sides of each switch of form. 125 is the last length that fits the 7 bits,
    // because 126 and 127 are markers; 65535 is the last for two bytes, and 65536 needs eight.
    const struct {
        int32 count;
        std::vector<uint8> head;
    } sizes[] = {
        {125, B({0x82, 0x7d})},
        {126, B({0x82, 0x7e, 0x00, 0x7e})},
        {65535, B({0x82, 0x7e, 0xff, 0xff})},
        {65536, B({0x82, 0x7f, 0, 0, 0, 0, 0, 0x01, 0x00, 0x00})},
    };
    for (const auto& s : sizes) {
        const std::string payload(size_t(s.count), 'x');
        const XJBinaryBuffer frame = WebSocketBuildFrame(WS_OPCODE_BINARY, true, payload.data(), s.count, nullptr);
        // Checked with ASSERT because the next line reads head.size() bytes from the frame.
        ASSERT_EQ(frame.GetLength(), int(s.head.size()) + s.count);
        EXPECT_EQ(std::vector<uint8>(frame.c_buf(), frame.c_buf() + s.head.size()), s.head) << s.count;
        WebSocketFrameHeader header;
        // The round trip shows that the decoder reads the same length from the form the builder
        // chose.
        ASSERT_EQ(WebSocketDecodeHeader(frame.c_buf(), frame.GetLength(), header), WebSocketHeaderResult::Complete);
        EXPECT_EQ(header.payloadLength, uint64(s.count));
    }
}

// The fourth argument is the position of the piece in the payload and selects the mask byte to
// begin with. The 51 bytes are split into 3, 1, 7 and 40, starting at 0, 3, 4 and 11. The second
// piece must begin with mask[3] = 0x74; without the position it would begin with 0xa1 and the
// texts would differ.
TEST(WebSocketFrames, MaskingInPiecesEqualsMaskingAtOnce)
{
    const uint8 mask[4] = {0xa1, 0x02, 0xc3, 0x74};
    std::string whole = "a payload that is unmasked in several uneven pieces";
    std::string pieces = whole;
    WebSocketApplyMask(reinterpret_cast<uint8*>(&whole[0]), whole.size(), mask);
    size_t done = 0;
    for (size_t step : {3u, 1u, 7u, 100u}) {
        // The last step of 100 is cut to the 40 bytes that remain.
        const size_t n = std::min(step, pieces.size() - done);
        WebSocketApplyMask(reinterpret_cast<uint8*>(&pieces[done]), n, mask, done);
        done += n;
    }
    EXPECT_EQ(pieces, whole);
}

TEST(WebSocketFrames, ClosePayload)
{
    // The code comes first in network order, 1000 = 0x03e8, followed by the reason without a
    // terminator.
    EXPECT_EQ(ToVector(WebSocketBuildClosePayload(1000, "bye")), B({0x03, 0xe8, 'b', 'y', 'e'}));
    // No status means an empty payload, so the reason is dropped as well.
    EXPECT_EQ(WebSocketBuildClosePayload(WS_CLOSE_NO_STATUS, "ignored").GetLength(), 0);
    // Code and reason together must fit a control frame, so a reason of 200 characters is cut.
    EXPECT_EQ(WebSocketBuildClosePayload(1002, std::string(200, 'r').c_str()).GetLength(), WS_MAX_CONTROL_PAYLOAD);
    // 0x03f1 is 3 * 256 + 241 = 1009. With a length of 1 the code is not whole, and the answer is
    // the no-status value instead of a read past the end.
    const uint8 payload[] = {0x03, 0xf1, 'x'};
    EXPECT_EQ(WebSocketClosePayloadCode(payload, 3), 1009);
    EXPECT_EQ(WebSocketClosePayloadCode(payload, 1), WS_CLOSE_NO_STATUS);
}

TEST(WebSocketFrames, SplitsTheTargetIntoHostAndPath)
{
    // The target is split at its first slash, which stays with the path. Without a slash the path
    // becomes "/", since a request line needs one. A port stays part of the host, and an empty
    // target gives an empty host.
    const struct {
        const char* target;
        const char* host;
        const char* path;
    } cases[] = {
        {"sensor/ws", "sensor", "/ws"},
        {"192.168.0.5/websocket/notifications/websocket", "192.168.0.5", "/websocket/notifications/websocket"},
        {"sensor", "sensor", "/"},
        {"sensor:8080/", "sensor:8080", "/"},
        {"", "", "/"},
    };
    for (const auto& c : cases) {
        XJStringA host, path;
        WebSocketSplitTarget(c.target, host, path);
        EXPECT_STREQ(host.c_str(), c.host) << c.target;
        EXPECT_STREQ(path.c_str(), c.path) << c.target;
    }
}

TEST(WebSocketFrames, HandshakeRequestAndAcceptValue)
{
    // The text is compared as a whole, so field order, line ends and the closing blank line are
    // all fixed by this test.
    EXPECT_STREQ(WebSocketBuildHandshakeRequest("sensor", "/ws", "dGhlIHNhbXBsZSBub25jZQ==").c_str(),
                 "GET /ws HTTP/1.1\r\n"
                 "Host: sensor\r\n"
                 "Upgrade: websocket\r\n"
                 "Connection: Upgrade\r\n"
                 "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"
                 "Sec-WebSocket-Version: 13\r\n"
                 "\r\n");
    // RFC 6455 section 1.3.
    EXPECT_STREQ(WebSocketAcceptValue("dGhlIHNhbXBsZSBub25jZQ==").c_str(), "s3pPLMBiTxaQ9kYGzzhZRbK+xOo=");
    // These 16 bytes are the ASCII text behind the sample key. Base64 turns them into 6 groups of
    // 4 characters, 24 in all with the padding.
    const uint8 nonce[16] = {'t', 'h', 'e', ' ', 's', 'a', 'm', 'p', 'l', 'e', ' ', 'n', 'o', 'n', 'c', 'e'};
    const XJStringA key = WebSocketMakeKey(nonce);
    EXPECT_STREQ(key.c_str(), "dGhlIHNhbXBsZSBub25jZQ==");
    EXPECT_EQ(key.GetLength(), WS_KEY_LENGTH);
}

TEST(WebSocketFrames, ChecksTheHandshakeAnswer)
{
    const char* key = "dGhlIHNhbXBsZSBub25jZQ==";
    // Apart from the 404 and garbage rows, each refused answer has a single defect, so its reason
    // shows which check caught it. The 404 row has no upgrade fields either, yet must report its
    // status line, so the status has to be judged first. A missing accept field gives the same
    // reason as a wrong one.
    const struct {
        const char* header;
        bool accepted;
        // Only the beginning of the reason is fixed. Accepted rows have "", which matches every
        // text, so their reason is not tested.
        const char* reasonStart;
    } cases[] = {
        {"HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
         "Sec-WebSocket-Accept: s3pPLMBiTxaQ9kYGzzhZRbK+xOo=\r\n\r\n",
         true, ""},
        // Field names and the tokens compare without case; Connection is a list.
        {"HTTP/1.1 101 OK\r\nupgrade: WebSocket\r\nCONNECTION: keep-alive, upgrade\r\n"
         "sec-websocket-accept:s3pPLMBiTxaQ9kYGzzhZRbK+xOo=  \r\n\r\n",
         true, ""},
        {"HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n", false,
         "Server refused the WebSocket upgrade: HTTP/1.1 404 Not Found"},
        {"HTTP/1.1 200 OK\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
         "Sec-WebSocket-Accept: s3pPLMBiTxaQ9kYGzzhZRbK+xOo=\r\n\r\n",
         false, "Server refused the WebSocket upgrade"},
        {"garbage\r\n\r\n", false, "Server refused the WebSocket upgrade"},
        {"HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
         "Sec-WebSocket-Accept: AAAAAAAAAAAAAAAAAAAAAAAAAAA=\r\n\r\n",
         false, "Sec-WebSocket-Accept does not match the key"},
        {"HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n\r\n", false,
         "Sec-WebSocket-Accept does not match the key"},
        {"HTTP/1.1 101 Switching Protocols\r\nUpgrade: h2c\r\nConnection: Upgrade\r\n"
         "Sec-WebSocket-Accept: s3pPLMBiTxaQ9kYGzzhZRbK+xOo=\r\n\r\n",
         false, "Wrong Upgrade header"},
        {"HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: close\r\n"
         "Sec-WebSocket-Accept: s3pPLMBiTxaQ9kYGzzhZRbK+xOo=\r\n\r\n",
         false, "Wrong Connection header"},
        {"HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
         "Sec-WebSocket-Accept: s3pPLMBiTxaQ9kYGzzhZRbK+xOo=\r\nSec-WebSocket-Extensions: permessage-deflate\r\n\r\n",
         false, "Server chose a WebSocket extension"},
        // A second accept field makes the value a list, which does not match.
        {"HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
         "Sec-WebSocket-Accept: s3pPLMBiTxaQ9kYGzzhZRbK+xOo=\r\nSec-WebSocket-Accept: x\r\n\r\n",
         false, "Sec-WebSocket-Accept does not match the key"},
    };
    for (const auto& c : cases) {
        WebSocketHandshakeAnswer answer;
        // Nothing is asserted here: even the garbage text goes on to the check, which must refuse
        // it.
        WebSocketParseHandshakeAnswer(c.header, int32(std::strlen(c.header)), answer);
        XJStringA reason;
        EXPECT_EQ(WebSocketCheckHandshakeAnswer(answer, key, reason), c.accepted) << c.header;
        // rfind with position 0 looks at the start only, so a result of 0 means that the reason
        // begins with reasonStart.
        EXPECT_EQ(std::string(reason.c_str()).rfind(c.reasonStart, 0), 0u) << reason.c_str();
    }
}

}  // namespace
