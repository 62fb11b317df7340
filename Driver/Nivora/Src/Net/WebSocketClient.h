// WebSocket connection to a sensor's web server over one of the sensor's
// hardware interfaces: the opening handshake goes out as a command of the
// interface; from then on the owning sensor hands every received block to
// Receive (while TakesReceivedData), which keeps the handshake's answer to
// itself and afterwards returns the data messages one by one. The answer
// never passes through the interface's ring buffer, which the owner's data
// calls read meanwhile.
//
// Control frames never reach the caller: a ping is answered with a pong, a
// close is answered with a close and marks the connection closed. Frames
// the client sends are masked with a fresh random mask each.
//
// Lock order: the interface's buffer-write lock, then m_Lock. Receive may be
// called with the buffer-write lock held (from the sensor's handling of
// received data); replies to control frames are sent after m_Lock is left,
// or handed back to a caller whose locks a failed send must not come under.
#pragma once

#include "Base/XJEvent.h"
#include "Base/XJRingBuffer.h"
#include "Base/XJString.h"
#include "Platform/PlatformLock.h"
#include "Platform/XJTypes.h"

#include <atomic>
#include <vector>

class HWInterface;

class WebSocketClient {
public:
    // The answer to a control frame (a pong, a close).
    struct Reply {
        uint8 opcode;
        XJBinaryBuffer payload;
    };
    using Replies = std::vector<Reply>;

    // Longest message (and frame) taken; a longer one fails the connection
    // with status 1009 rather than growing the buffer without bound.
    static constexpr int32 kMaxMessageSize = 64 * 1024 * 1024;
    // Longest wait for the handshake answer.
    static constexpr double kHandshakeTimeoutMs = 2500.0;

    // The interface is not owned and must outlive the client.
    explicit WebSocketClient(HWInterface* hwInterface);
    ~WebSocketClient();
    WebSocketClient(const WebSocketClient&) = delete;
    WebSocketClient& operator=(const WebSocketClient&) = delete;

    // target: host, then the path from the first slash on. timeout in ms,
    // in and out (may be null): at most kHandshakeTimeoutMs is used, the
    // time left comes back on success. 0 or the failed step's error code;
    // the text is left in the interface's synchronous error. Frames that
    // came with the answer are kept: the caller takes them with NextMessage
    // before it hands over further blocks. keepUnread: the bytes in the ring
    // buffer are the owner's unread data (a reopen): they stay where they
    // are; otherwise they are dropped.
    int32 Open(const char* target, double* timeout, bool keepUnread = false);

    // Appends the bytes, then does what NextMessage does (during the
    // handshake only appends them).
    XJStringA Receive(const void* data, int32 length, Replies* held = nullptr);
    // The next complete data message (fragments joined), or an empty text
    // when none is complete yet. held: the replies to the control frames
    // met on the way are added there for SendReplies, not sent.
    XJStringA NextMessage(Replies* held = nullptr);
    // A failed send may read what the link still holds and hand it to the
    // owner: not with the buffer-write lock held.
    void SendReplies(Replies& replies);
    // Empties the receive buffer and frees its storage.
    void ClearReceiveBuffer();

    // True from a successful handshake until a close frame or a protocol
    // error.
    bool IsConnected() const { return m_Connected.load(); }
    // The owner hands received blocks to Receive: connected, or an Open
    // waits for its answer.
    bool TakesReceivedData() const { return m_Connected.load() || m_Handshaking.load(); }
    // Status code of the close frame received or sent; 0 while open.
    uint16 GetCloseCode() const { return m_CloseCode.load(); }

private:
    // Sends the request and takes the answer's head from the receive
    // buffer; the bytes behind it stay there.
    int32 Handshake(const XJStringA& request, const XJStringA& key, double* timeout, XJStringA& statusLine);
    // Under m_Lock: the answer's head once it is complete (bytes in front of
    // its status line dropped); statusSeen once "HTTP/" came.
    bool TakeAnswerHead(XJStringA& head, bool& statusSeen);

    // Under m_Lock: parses frames from the buffer; control replies go to
    // replies. True with message filled when a data message is complete.
    bool TakeMessage(XJStringA& message, std::vector<Reply>& replies);
    // Under m_Lock: ends the connection after a protocol error.
    void FailConnection(uint16 code, const char* reason, std::vector<Reply>& replies);
    void ResetState(bool freeMemory);
    int32 SendFrame(uint8 opcode, const XJBinaryBuffer& payload);
    int32 SetOpenError(int32 code, const char* text);
    void Log(unsigned level, const char* location, const char* format, ...);

    HWInterface* m_Interface;
    std::atomic<bool> m_Connected{false};
    // An Open waits for the answer to its request; set and cleared under
    // m_Lock.
    std::atomic<bool> m_Handshaking{false};
    // Set by Receive while the handshake waits.
    XJEvent m_Arrived;
    // Guards everything below.
    XJCriticalSection m_Lock;
    XJBinaryBuffer m_ReceiveBuffer;
    // Bytes at the front of m_ReceiveBuffer already taken; removed when new
    // bytes arrive, so that many frames in one block cost no repeated moves.
    int32 m_ReadPos = 0;
    XJBinaryBuffer m_Fragments;
    bool m_InMessage = false;
    // After a close frame or a protocol error: further bytes are dropped.
    bool m_Closed = false;
    std::atomic<uint16> m_CloseCode{0};
};
