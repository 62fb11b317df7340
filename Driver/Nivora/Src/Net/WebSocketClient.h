// WebSocket connection to a sensor's web server over one of the sensor's
// hardware interfaces: the opening handshake goes out as a command of the
// interface and its answer is read from the interface's ring buffer; after
// that the owning sensor hands every received block to Receive, which
// returns the data messages one by one.
//
// Control frames never reach the caller: a ping is answered with a pong, a
// close is answered with a close and marks the connection closed. Frames
// the client sends are masked with a fresh random mask each.
//
// Lock order: the interface's buffer-write lock, then m_Lock. Receive may be
// called with the buffer-write lock held (from the sensor's handling of
// received data); replies to control frames are sent after m_Lock is left.
#pragma once

#include "Base/XJRingBuffer.h"
#include "Base/XJString.h"
#include "Platform/PlatformLock.h"
#include "Platform/XJTypes.h"

#include <atomic>
#include <vector>

class HWInterface;

class WebSocketClient {
public:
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
    // before it hands over further blocks. keepUnread: the bytes already in
    // the ring buffer are the owner's unread data (a reopen): they stay, with
    // their receive times, in front of whatever the connection brings;
    // otherwise they are dropped.
    int32 Open(const char* target, double* timeout, bool keepUnread = false);

    // Appends the bytes, then does what NextMessage does.
    XJStringA Receive(const void* data, int32 length);
    // The next complete data message (fragments joined), or an empty text
    // when none is complete yet.
    XJStringA NextMessage();
    // Empties the receive buffer and frees its storage.
    void ClearReceiveBuffer();
    // Buffer-write lock held: the owner discards its unread data; those an
    // Open with keepUnread holds meanwhile go too.
    void DropKeptUnread();

    // True from a successful handshake until a close frame or a protocol
    // error.
    bool IsConnected() const { return m_Connected.load(); }
    // Status code of the close frame received or sent; 0 while open.
    uint16 GetCloseCode() const { return m_CloseCode.load(); }

private:
    struct Reply {
        uint8 opcode;
        XJBinaryBuffer payload;
    };
    // The owner's unread bytes, out of the handshake's way.
    struct Unread {
        XJBinaryBuffer bytes;
        // Positions count from the first byte.
        std::vector<TimeMark> marks;
    };

    // Sends the request and reads the answer's head from the ring buffer.
    int32 Handshake(const XJStringA& request, const XJStringA& key, bool keepUnread, double* timeout,
                    XJStringA& statusLine);
    // Buffer-write lock held: takes the ring buffer's bytes out into
    // m_Unread.
    void SetAsideUnread();
    // Buffer-write lock held: the ring buffer's bytes go to rest, those of
    // m_Unread come back (their marks too), then rest again unless taken.
    void PutBackUnread(XJBinaryBuffer& rest, bool restTaken);

    // Under m_Lock: parses frames from the buffer; control replies go to
    // replies. True with message filled when a data message is complete.
    bool TakeMessage(XJStringA& message, std::vector<Reply>& replies);
    // Under m_Lock: ends the connection after a protocol error.
    void FailConnection(uint16 code, const char* reason, std::vector<Reply>& replies);
    void ResetState(bool freeMemory);
    void SendReplies(std::vector<Reply>& replies);
    int32 SendFrame(uint8 opcode, const XJBinaryBuffer& payload);
    int32 SetOpenError(int32 code, const char* text);
    void Log(unsigned level, const char* location, const char* format, ...);

    HWInterface* m_Interface;
    // Guarded by the interface's buffer-write lock.
    Unread m_Unread;
    std::atomic<bool> m_Connected{false};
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
