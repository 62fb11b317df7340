// WebSocket framing and the opening handshake of a client: frame headers
// read and written with all three length forms and the mask, the
// handshake request, the accept value of a key and the checks of the
// server's handshake answer. Pure functions, no I/O.
#pragma once

#include "Base/XJString.h"
#include "Platform/XJTypes.h"

constexpr uint8 WS_OPCODE_CONTINUATION = 0x0;
constexpr uint8 WS_OPCODE_TEXT = 0x1;
constexpr uint8 WS_OPCODE_BINARY = 0x2;
constexpr uint8 WS_OPCODE_CLOSE = 0x8;
constexpr uint8 WS_OPCODE_PING = 0x9;
constexpr uint8 WS_OPCODE_PONG = 0xA;

// Close status codes.
constexpr uint16 WS_CLOSE_NORMAL = 1000;
constexpr uint16 WS_CLOSE_PROTOCOL_ERROR = 1002;
constexpr uint16 WS_CLOSE_NO_STATUS = 1005;
constexpr uint16 WS_CLOSE_TOO_BIG = 1009;

// Control frames carry at most this many payload bytes.
constexpr int32 WS_MAX_CONTROL_PAYLOAD = 125;
// Longest header: 2 bytes, 8 length bytes, 4 mask bytes.
constexpr int32 WS_MAX_HEADER_SIZE = 14;
// Base64 text of 16 random bytes.
constexpr int32 WS_KEY_LENGTH = 24;

inline bool WebSocketIsControlOpcode(uint8 opcode)
{
    return (opcode & 0x8) != 0;
}

struct WebSocketFrameHeader {
    bool fin = false;
    uint8 rsv = 0;  // the three reserved bits, as bits 0..2
    uint8 opcode = 0;
    bool masked = false;
    uint8 mask[4] = {};
    uint64 payloadLength = 0;
    int32 headerLength = 0;
};

enum class WebSocketHeaderResult {
    Complete,    // header decoded; the payload may still be missing
    Incomplete,  // more bytes needed for the header
    Invalid,     // not a valid frame header (see error)
};

// Decodes the header at data. Invalid: reserved bits set (no extension is
// negotiated), an opcode that RFC 6455 does not define, a control frame
// that is fragmented or longer than 125 bytes, or a 64-bit length with its
// top bit set. Lengths that are not in their shortest form are accepted.
WebSocketHeaderResult WebSocketDecodeHeader(const uint8* data, int32 length, WebSocketFrameHeader& header,
                                            const char** error = nullptr);

// XORs bytes with the mask; offset is the position of data[0] within the
// payload, so a payload can be unmasked in pieces.
void WebSocketApplyMask(uint8* data, size_t count, const uint8 mask[4], uint64 offset = 0);

// One frame with the shortest length form; mask null sends it unmasked
// (server side, tests), otherwise the payload is masked with it.
XJBinaryBuffer WebSocketBuildFrame(uint8 opcode, bool fin, const void* payload, int32 count, const uint8* mask);

// Close payload: the status code (none for WS_CLOSE_NO_STATUS) and a
// reason cut to fit a control frame.
XJBinaryBuffer WebSocketBuildClosePayload(uint16 code, const char* reason);
// The status code of a close payload; WS_CLOSE_NO_STATUS when it has none.
uint16 WebSocketClosePayloadCode(const uint8* payload, int32 count);

// Host up to the first slash of the target, path from that slash on
// ("/" when the target has none, so that the request line is valid).
void WebSocketSplitTarget(const char* target, XJStringA& host, XJStringA& path);
XJStringA WebSocketBuildHandshakeRequest(const char* host, const char* path, const char* key);
// Base64 of 16 bytes.
XJStringA WebSocketMakeKey(const uint8 nonce[16]);
// Base64 of the SHA-1 of the key and the protocol's GUID.
XJStringA WebSocketAcceptValue(const char* key);

struct WebSocketHandshakeAnswer {
    int32 status = 0;  // 0 when the status line is not "HTTP/1.x nnn ..."
    XJStringA statusLine;
    XJStringA upgrade;
    XJStringA connection;
    XJStringA accept;
    XJStringA extensions;
    XJStringA protocol;
};

// Parses the answer header (status line and fields up to the blank line).
// Field names compare without case; repeated fields are joined with ", ".
void WebSocketParseHandshakeAnswer(const char* header, int32 length, WebSocketHandshakeAnswer& answer);
// Checks the answer to a request sent with key: status 101, "Upgrade:
// websocket", "Connection" naming "Upgrade", the accept value of the key,
// and no extension or subprotocol (none was asked for). False with a
// reason text otherwise.
bool WebSocketCheckHandshakeAnswer(const WebSocketHandshakeAnswer& answer, const char* key, XJStringA& reason);
