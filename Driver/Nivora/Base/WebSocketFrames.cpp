#include "Base/WebSocketFrames.h"

#include "Base/XJBase64.h"
#include "Base/XJSha1.h"

#include <cstring>

namespace {

const char kAcceptGuid[] = "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";

bool IsKnownOpcode(uint8 opcode)
{
    switch (opcode) {
    case WS_OPCODE_CONTINUATION:
    case WS_OPCODE_TEXT:
    case WS_OPCODE_BINARY:
    case WS_OPCODE_CLOSE:
    case WS_OPCODE_PING:
    case WS_OPCODE_PONG:
        return true;
    default:
        return false;
    }
}

WebSocketHeaderResult Fail(const char** error, const char* text)
{
    if (error)
        *error = text;
    return WebSocketHeaderResult::Invalid;
}

// Trims spaces and tabs on both sides.
XJStringA TrimmedValue(const char* p, int32 count)
{
    while (count > 0 && (*p == ' ' || *p == '\t')) {
        ++p;
        --count;
    }
    while (count > 0 && (p[count - 1] == ' ' || p[count - 1] == '\t'))
        --count;
    return XJStringA(p, count);
}

// Whether a comma-separated list holds token, without case.
bool ListHasToken(const XJStringA& list, const char* token)
{
    const int32 tokenLength = int32(std::strlen(token));
    const char* p = list.c_str();
    const char* end = p + list.GetLength();
    while (p < end) {
        const char* comma = static_cast<const char*>(std::memchr(p, ',', size_t(end - p)));
        const char* itemEnd = comma ? comma : end;
        const XJStringA item = TrimmedValue(p, int32(itemEnd - p));
        if (item.GetLength() == tokenLength && item.CompareNoCase(token) == 0)
            return true;
        p = comma ? comma + 1 : end;
    }
    return false;
}

void JoinField(XJStringA& field, const XJStringA& value)
{
    if (!field.IsEmpty())
        field += ", ";
    field += value;
}

}  // namespace

WebSocketHeaderResult WebSocketDecodeHeader(const uint8* data, int32 length, WebSocketFrameHeader& header,
                                            const char** error)
{
    header = WebSocketFrameHeader();
    if (error)
        *error = nullptr;
    if (!data || length < 2)
        return WebSocketHeaderResult::Incomplete;
    header.fin = (data[0] & 0x80) != 0;
    header.rsv = uint8((data[0] >> 4) & 0x7);
    header.opcode = uint8(data[0] & 0x0f);
    header.masked = (data[1] & 0x80) != 0;
    const uint8 code = uint8(data[1] & 0x7f);
    int32 pos = 2;
    if (code == 126) {
        if (length < 4)
            return WebSocketHeaderResult::Incomplete;
        header.payloadLength = (uint64(data[2]) << 8) | data[3];
        pos = 4;
    } else if (code == 127) {
        if (length < 10)
            return WebSocketHeaderResult::Incomplete;
        uint64 value = 0;
        for (int i = 0; i < 8; ++i)
            value = (value << 8) | data[2 + i];
        header.payloadLength = value;
        pos = 10;
    } else {
        header.payloadLength = code;
    }
    if (header.masked) {
        if (length < pos + 4)
            return WebSocketHeaderResult::Incomplete;
        std::memcpy(header.mask, data + pos, 4);
        pos += 4;
    }
    header.headerLength = pos;
    if (header.rsv != 0)
        return Fail(error, "reserved bits set");
    if (!IsKnownOpcode(header.opcode))
        return Fail(error, "unknown opcode");
    if (code == 127 && (header.payloadLength >> 63) != 0)
        return Fail(error, "64-bit length with the top bit set");
    if (WebSocketIsControlOpcode(header.opcode)) {
        if (!header.fin)
            return Fail(error, "fragmented control frame");
        if (header.payloadLength > uint64(WS_MAX_CONTROL_PAYLOAD))
            return Fail(error, "control frame longer than 125 bytes");
    }
    return WebSocketHeaderResult::Complete;
}

void WebSocketApplyMask(uint8* data, size_t count, const uint8 mask[4], uint64 offset)
{
    if (!data || !mask)
        return;
    for (size_t i = 0; i < count; ++i)
        data[i] ^= mask[(offset + i) & 3];
}

XJBinaryBuffer WebSocketBuildFrame(uint8 opcode, bool fin, const void* payload, int32 count, const uint8* mask)
{
    if (count < 0 || (count > 0 && !payload))
        count = 0;
    uint8 head[WS_MAX_HEADER_SIZE];
    int32 pos = 0;
    head[pos++] = uint8((fin ? 0x80 : 0) | (opcode & 0x0f));
    const uint8 maskBit = mask ? 0x80 : 0;
    if (count <= 125) {
        head[pos++] = uint8(maskBit | count);
    } else if (count <= 0xffff) {
        head[pos++] = uint8(maskBit | 126);
        head[pos++] = uint8(count >> 8);
        head[pos++] = uint8(count);
    } else {
        head[pos++] = uint8(maskBit | 127);
        const uint64 value = uint64(count);
        for (int i = 7; i >= 0; --i)
            head[pos++] = uint8(value >> (8 * i));
    }
    if (mask) {
        std::memcpy(head + pos, mask, 4);
        pos += 4;
    }
    XJBinaryBuffer frame;
    frame.SetLength(pos + count);
    char* out = frame.GetBuffer();
    std::memcpy(out, head, size_t(pos));
    if (count > 0) {
        std::memcpy(out + pos, payload, size_t(count));
        if (mask)
            WebSocketApplyMask(reinterpret_cast<uint8*>(out + pos), size_t(count), mask, 0);
    }
    return frame;
}

XJBinaryBuffer WebSocketBuildClosePayload(uint16 code, const char* reason)
{
    XJBinaryBuffer payload;
    if (code == WS_CLOSE_NO_STATUS)
        return payload;
    const char bytes[2] = {char(code >> 8), char(code)};
    payload.Append(bytes, 2);
    if (reason) {
        const int32 room = WS_MAX_CONTROL_PAYLOAD - 2;
        const int32 length = int32(std::strlen(reason));
        payload.Append(reason, length < room ? length : room);
    }
    return payload;
}

uint16 WebSocketClosePayloadCode(const uint8* payload, int32 count)
{
    if (!payload || count < 2)
        return WS_CLOSE_NO_STATUS;
    return uint16((payload[0] << 8) | payload[1]);
}

void WebSocketSplitTarget(const char* target, XJStringA& host, XJStringA& path)
{
    const char* text = target ? target : "";
    const char* slash = std::strchr(text, '/');
    if (!slash) {
        host = text;
        path = "/";
        return;
    }
    host = XJStringA(text, int32(slash - text));
    path = slash;
}

XJStringA WebSocketBuildHandshakeRequest(const char* host, const char* path, const char* key)
{
    XJStringA request;
    request.Format("GET %s HTTP/1.1\r\n"
                   "Host: %s\r\n"
                   "Upgrade: websocket\r\n"
                   "Connection: Upgrade\r\n"
                   "Sec-WebSocket-Key: %s\r\n"
                   "Sec-WebSocket-Version: 13\r\n"
                   "\r\n",
                   path ? path : "/", host ? host : "", key ? key : "");
    return request;
}

XJStringA WebSocketMakeKey(const uint8 nonce[16])
{
    return Base64Encode(nonce, 16);
}

XJStringA WebSocketAcceptValue(const char* key)
{
    SHA1Context context;
    SHA1Init(&context);
    if (key)
        SHA1Update(&context, key, std::strlen(key));
    SHA1Update(&context, kAcceptGuid, sizeof(kAcceptGuid) - 1);
    SHA1Final(&context);
    return Base64Encode(context.digest, SHA1_DIGEST_SIZE);
}

void WebSocketParseHandshakeAnswer(const char* header, int32 length, WebSocketHandshakeAnswer& answer)
{
    answer = WebSocketHandshakeAnswer();
    if (!header || length <= 0)
        return;
    const char* p = header;
    const char* end = header + length;
    bool first = true;
    while (p < end) {
        const char* lineEnd = static_cast<const char*>(std::memchr(p, '\n', size_t(end - p)));
        const char* next = lineEnd ? lineEnd + 1 : end;
        if (!lineEnd)
            lineEnd = end;
        if (lineEnd > p && lineEnd[-1] == '\r')
            --lineEnd;
        const int32 lineLength = int32(lineEnd - p);
        if (first) {
            first = false;
            answer.statusLine = XJStringA(p, lineLength);
            // "HTTP/1.x nnn reason"
            if (lineLength >= 12 && std::strncmp(p, "HTTP/1.", 7) == 0 && p[8] == ' ' && p[9] >= '1' && p[9] <= '9' &&
                p[10] >= '0' && p[10] <= '9' && p[11] >= '0' && p[11] <= '9' && (lineLength == 12 || p[12] == ' ')) {
                answer.status = (p[9] - '0') * 100 + (p[10] - '0') * 10 + (p[11] - '0');
            }
        } else if (lineLength == 0) {
            break;
        } else {
            const char* colon = static_cast<const char*>(std::memchr(p, ':', size_t(lineLength)));
            if (colon) {
                const XJStringA name = TrimmedValue(p, int32(colon - p));
                const XJStringA value = TrimmedValue(colon + 1, int32(lineEnd - colon - 1));
                if (name.CompareNoCase("Upgrade") == 0)
                    JoinField(answer.upgrade, value);
                else if (name.CompareNoCase("Connection") == 0)
                    JoinField(answer.connection, value);
                else if (name.CompareNoCase("Sec-WebSocket-Accept") == 0)
                    JoinField(answer.accept, value);
                else if (name.CompareNoCase("Sec-WebSocket-Extensions") == 0)
                    JoinField(answer.extensions, value);
                else if (name.CompareNoCase("Sec-WebSocket-Protocol") == 0)
                    JoinField(answer.protocol, value);
            }
        }
        p = next;
    }
}

bool WebSocketCheckHandshakeAnswer(const WebSocketHandshakeAnswer& answer, const char* key, XJStringA& reason)
{
    reason.Empty();
    if (answer.status != 101) {
        reason.Format("Server refused the WebSocket upgrade: %s", answer.statusLine.c_str());
        return false;
    }
    if (answer.upgrade.CompareNoCase("websocket") != 0) {
        reason.Format("Wrong Upgrade header in the WebSocket answer: %s", answer.upgrade.c_str());
        return false;
    }
    if (!ListHasToken(answer.connection, "Upgrade")) {
        reason.Format("Wrong Connection header in the WebSocket answer: %s", answer.connection.c_str());
        return false;
    }
    const XJStringA expected = WebSocketAcceptValue(key);
    if (answer.accept != expected) {
        reason.Format("Sec-WebSocket-Accept does not match the key: %s", answer.accept.c_str());
        return false;
    }
    if (!answer.extensions.IsEmpty()) {
        reason.Format("Server chose a WebSocket extension that was not asked for: %s", answer.extensions.c_str());
        return false;
    }
    if (!answer.protocol.IsEmpty()) {
        reason.Format("Server chose a WebSocket subprotocol that was not asked for: %s", answer.protocol.c_str());
        return false;
    }
    return true;
}
