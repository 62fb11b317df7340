// A stream of WebSocket frames as a client reads it: headers decoded, the
// payload unmasked in pieces, close payloads and handshake answers parsed.
#include "Base/WebSocketFrames.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The handshake answer, as received before the frames.
    WebSocketHandshakeAnswer answer;
    WebSocketParseHandshakeAnswer(reinterpret_cast<const char*>(data), int32(size), answer);
    XJStringA reason;
    WebSocketCheckHandshakeAnswer(answer, "dGhlIHNhbXBsZSBub25jZQ==", reason);

    size_t at = 0;
    while (at < size) {
        WebSocketFrameHeader header;
        const char* error = nullptr;
        const WebSocketHeaderResult r = WebSocketDecodeHeader(data + at, int32(size - at), header, &error);
        if (r != WebSocketHeaderResult::Complete) {
            break;
        }
        if (header.headerLength <= 0 || size_t(header.headerLength) > size - at) {
            std::abort();
        }
        at += size_t(header.headerLength);
        const size_t payload = header.payloadLength < size - at ? size_t(header.payloadLength) : size - at;
        std::vector<uint8_t> bytes(data + at, data + at + payload);
        if (header.masked && !bytes.empty()) {
            const size_t half = bytes.size() / 2;
            WebSocketApplyMask(bytes.data(), half, header.mask, 0);
            WebSocketApplyMask(bytes.data() + half, bytes.size() - half, header.mask, half);
        }
        if (header.opcode == WS_OPCODE_CLOSE) {
            WebSocketClosePayloadCode(bytes.data(), int32(bytes.size()));
        }
        // Built again, the frame decodes to the same header.
        const XJBinaryBuffer again =
            WebSocketBuildFrame(header.opcode, header.fin, bytes.data(), int32(bytes.size()), nullptr);
        WebSocketFrameHeader check;
        if (WebSocketDecodeHeader(again.c_buf(), again.GetLength(), check) == WebSocketHeaderResult::Complete &&
            check.payloadLength != bytes.size()) {
            std::abort();
        }
        at += payload;
    }
    return 0;
}
