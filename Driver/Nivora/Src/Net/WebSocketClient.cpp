#include "Src/Net/WebSocketClient.h"

#include "Base/ErrorMsg.h"
#include "Base/ParamExchange.h"
#include "Base/WebSocketFrames.h"
#include "Base/XJAutoLock.h"
#include "Src/Interfaces/HWInterface.h"

#include <cstdarg>
#include <cstring>
#include <random>

namespace {

// Masks and keys must not be predictable by anything on the path.
void RandomBytes(uint8* out, size_t count)
{
    std::random_device device;
    for (size_t i = 0; i < count; i += 4) {
        const uint32 value = device();
        for (size_t j = 0; j < 4 && i + j < count; ++j)
            out[i + j] = uint8(value >> (8 * j));
    }
}

}  // namespace

WebSocketClient::WebSocketClient(HWInterface* hwInterface) : m_Interface(hwInterface) {}

WebSocketClient::~WebSocketClient() = default;

void WebSocketClient::Log(unsigned level, const char* location, const char* format, ...)
{
    if (!m_Interface)
        return;
    XJLogFileList& logs = m_Interface->GetLogList();
    if (!logs.IsLogging(HWLOG_MIDDLE, level))
        return;
    va_list args;
    va_start(args, format);
    logs.LogV(HWLOG_MIDDLE, level, location, format, args);
    va_end(args);
}

int32 WebSocketClient::SetOpenError(int32 code, const char* text)
{
    static const char* const kLocation = "WebSocketClient::Open";
    m_Interface->m_HWErrorMsgMain.SetError(code, kLocation, text);
    Log(XJLOG_ERROR, kLocation, "Leave, %s, returned %d", text, code);
    return code;
}

void WebSocketClient::ResetState(bool freeMemory)
{
    m_ReceiveBuffer.Empty(freeMemory);
    m_ReadPos = 0;
    m_Fragments.Empty(freeMemory);
    m_InMessage = false;
}

int32 WebSocketClient::Open(const char* target, double* timeout, bool keepUnread)
{
    static const char* const kLocation = "WebSocketClient::Open";
    if (!m_Interface)
        return ERR_NOT_OPEN;
    Log(XJLOG_TRACE, kLocation, "Enter, this= %lpPtr, target= %s, timeout= %.3f, keepUnread= %d", this,
        target ? target : "", timeout ? *timeout : -1.0, int(keepUnread));

    XJStringA host, path;
    WebSocketSplitTarget(target, host, path);
    uint8 nonce[16];
    RandomBytes(nonce, sizeof(nonce));
    const XJStringA key = WebSocketMakeKey(nonce);
    const XJStringA request = WebSocketBuildHandshakeRequest(host, path, key);

    m_Connected.store(false);
    {
        XJAutoLock lock(m_Lock);
        ResetState(false);
        m_Closed = false;
        m_CloseCode.store(0);
    }

    // The answer is read from the ring buffer's front, where unread data of
    // the owner would be skipped or cleared with it.
    if (keepUnread) {
        XJAutoLock writeLock(m_Interface->m_BufferWriteLock);
        SetAsideUnread();
    }
    XJStringA statusLine;
    const int32 rc = Handshake(request, key, keepUnread, timeout, statusLine);
    {
        // Frames that came with the handshake answer are already in the ring
        // buffer; the sensor hands over only what arrives once connected.
        // Holding the buffer-write lock, no block can slip between the two.
        XJAutoLock writeLock(m_Interface->m_BufferWriteLock);
        XJBinaryBuffer early;
        if (keepUnread) {
            PutBackUnread(early, rc == 0);
        } else if (rc == 0) {
            const int left = m_Interface->m_RingBuffer.BufferFilled();
            if (left > 0) {
                early.SetLength(left);
                int read = 0;
                m_Interface->ReadData(early.GetBuffer(), left, &read, nullptr, false);
                early.SetLength(read);
            }
        }
        if (rc == 0) {
            XJAutoLock lock(m_Lock);
            m_ReceiveBuffer.Append(early.c_str(), early.GetLength());
            m_Connected.store(true);
        }
    }
    if (rc == 0)
        Log(XJLOG_TRACE, kLocation, "Leave, connected, %s, returned 0", statusLine.c_str());
    return rc;
}

int32 WebSocketClient::Handshake(const XJStringA& request, const XJStringA& key, bool keepUnread, double* timeout,
                                 XJStringA& statusLine)
{
    static const char* const kLocation = "WebSocketClient::Open";
    ParamExchange params;
    params.SetParameter("SP_CmdStr", request, true);
    if (keepUnread) {
        // Set aside already; a clear would also restart the time base the
        // kept frames are dated by.
        params.SetParameter("IP_ClearRingBuffer", int32(0), true);
    }
    const int sendResult = m_Interface->SendCmdToSensor(params);
    if (sendResult != 0) {
        Log(XJLOG_ERROR, kLocation, "Leave, SendCmdToSensor returned %d", sendResult);
        return sendResult;
    }

    double remaining = (timeout && *timeout < kHandshakeTimeoutMs) ? *timeout : kHandshakeTimeoutMs;
    const XJBinaryBuffer statusStart("HTTP/", 5);
    const XJBinaryBuffer headerEnd("\r\n\r\n", 4);
    // Bytes before the status line are left from earlier traffic.
    int offset = 0;
    int rc = m_Interface->WaitForData(statusStart, &remaining, &offset, true, false, false);
    if (rc == ERR_TIMEOUT_READING_FROM_SENSOR)
        return SetOpenError(rc, "No answer to the WebSocket handshake");
    if (rc != 0)
        return rc;
    offset = 0;
    rc = m_Interface->WaitForData(headerEnd, &remaining, &offset, false, false, false);
    if (rc == ERR_TIMEOUT_READING_FROM_SENSOR)
        return SetOpenError(rc, "The answer to the WebSocket handshake did not end");
    if (rc != 0)
        return rc;

    const int headerLength = offset + 4;
    XJBinaryBuffer header;
    header.SetLength(headerLength);
    int read = 0;
    rc = m_Interface->ReadData(header.GetBuffer(), headerLength, &read, nullptr, false);
    if (rc != 0)
        return rc;

    WebSocketHandshakeAnswer answer;
    WebSocketParseHandshakeAnswer(header.c_str(), headerLength, answer);
    XJStringA reason;
    if (!WebSocketCheckHandshakeAnswer(answer, key, reason))
        return SetOpenError(ERR_CANNOT_OPEN, reason);
    if (timeout)
        *timeout = remaining;
    statusLine = answer.statusLine;
    return 0;
}

namespace {

// Write lock held; the ring has room for n.
void WriteToRing(XJRingBuffer& ring, const uint8* data, int32 n, const double* receiveTime)
{
    while (n > 0) {
        int32 room = 0;
        uint8* dest = ring.GetWritePointer(room, false);
        if (!dest || room <= 0)
            return;
        const int32 piece = room < n ? room : n;
        XJRingBuffer::CopyBytes(dest, data, piece);
        ring.CommitWrite(piece, receiveTime);
        data += piece;
        n -= piece;
    }
}

}  // namespace

void WebSocketClient::SetAsideUnread()
{
    Unread& unread = m_Unread;
    unread.bytes.Empty(false);
    unread.marks.clear();
    XJRingBuffer& ring = m_Interface->m_RingBuffer;
    ring.Lock(XJRingBuffer::kLockBoth);
    const int32 filled = ring.BufferFilled();
    if (filled > 0) {
        XJReadTimestamps marks;
        ring.GetTimestamps(marks, 0, filled);
        unread.marks = marks.Segments();
        unread.bytes.SetLength(filled);
        int32 read = 0;
        ring.Read(unread.bytes.GetBuffer(), filled, &read);
        unread.bytes.SetLength(read);
    }
    ring.Unlock(XJRingBuffer::kLockBoth);
    Log(XJLOG_TRACE, "WebSocketClient::Open", "%d unread bytes set aside", unread.bytes.GetLength());
}

void WebSocketClient::PutBackUnread(XJBinaryBuffer& rest, bool restTaken)
{
    const Unread& unread = m_Unread;
    XJRingBuffer& ring = m_Interface->m_RingBuffer;
    ring.Lock(XJRingBuffer::kLockBoth);
    const int32 filled = ring.BufferFilled();
    rest.SetLength(filled);
    int32 read = 0;
    if (filled > 0)
        ring.Read(rest.GetBuffer(), filled, &read);
    rest.SetLength(read);
    // Emptied so that the old receive times may follow the answer's; a loss
    // not told yet stays.
    const int32 lost = ring.GetLostBytes();
    ring.Clear();
    if (lost != 0)
        ring.ExchangeLostBytes(lost);
    const uint8* bytes = unread.bytes.c_buf();
    const int32 length = unread.bytes.GetLength();
    int32 position = 0;
    for (const TimeMark& mark : unread.marks) {
        const int32 start = mark.GetPosition() < length ? mark.GetPosition() : length;
        const int32 end = mark.GetEnd() < length ? mark.GetEnd() : length;
        if (start < position || end <= start)
            continue;
        WriteToRing(ring, bytes + position, start - position, nullptr);
        const double time = mark.GetTime();
        WriteToRing(ring, bytes + start, end - start, &time);
        position = end;
    }
    WriteToRing(ring, bytes + position, length - position, nullptr);
    if (!restTaken)
        WriteToRing(ring, rest.c_buf(), rest.GetLength(), nullptr);
    ring.Unlock(XJRingBuffer::kLockBoth);
    if (length > 0)
        Log(XJLOG_TRACE, "WebSocketClient::Open", "%d unread bytes put back", length);
    m_Unread.bytes.Empty(true);
    m_Unread.marks.clear();
}

void WebSocketClient::DropKeptUnread()
{
    if (m_Unread.bytes.GetLength() > 0)
        Log(XJLOG_TRACE, "WebSocketClient::DropKeptUnread", "%d unread bytes dropped", m_Unread.bytes.GetLength());
    m_Unread.bytes.Empty(true);
    m_Unread.marks.clear();
}

XJStringA WebSocketClient::Receive(const void* data, int32 length)
{
    if (data && length > 0) {
        XJAutoLock lock(m_Lock);
        if (!m_Closed) {
            if (m_ReadPos > 0) {
                m_ReceiveBuffer.Delete(0, m_ReadPos);
                m_ReadPos = 0;
            }
            m_ReceiveBuffer.Append(static_cast<const char*>(data), length);
        }
    }
    return NextMessage();
}

XJStringA WebSocketClient::NextMessage()
{
    XJStringA message;
    std::vector<Reply> replies;
    {
        XJAutoLock lock(m_Lock);
        TakeMessage(message, replies);
        if (m_ReadPos > 0 && m_ReadPos == m_ReceiveBuffer.GetLength()) {
            m_ReceiveBuffer.Empty(false);
            m_ReadPos = 0;
        }
    }
    SendReplies(replies);
    return message;
}

void WebSocketClient::ClearReceiveBuffer()
{
    XJAutoLock lock(m_Lock);
    ResetState(true);
}

bool WebSocketClient::TakeMessage(XJStringA& message, std::vector<Reply>& replies)
{
    static const char* const kLocation = "WebSocketClient::NextMessage";
    while (!m_Closed) {
        const uint8* bytes = m_ReceiveBuffer.c_buf() + m_ReadPos;
        const int32 available = m_ReceiveBuffer.GetLength() - m_ReadPos;
        WebSocketFrameHeader header;
        const char* error = nullptr;
        const WebSocketHeaderResult result = WebSocketDecodeHeader(bytes, available, header, &error);
        if (result == WebSocketHeaderResult::Incomplete)
            return false;
        if (result == WebSocketHeaderResult::Invalid) {
            FailConnection(WS_CLOSE_PROTOCOL_ERROR, error, replies);
            return false;
        }
        if (header.masked) {
            FailConnection(WS_CLOSE_PROTOCOL_ERROR, "masked frame from the server", replies);
            return false;
        }
        const uint64 joined = m_InMessage ? uint64(m_Fragments.GetLength()) : 0;
        if (header.payloadLength > uint64(kMaxMessageSize) ||
            (!WebSocketIsControlOpcode(header.opcode) && joined + header.payloadLength > uint64(kMaxMessageSize))) {
            FailConnection(WS_CLOSE_TOO_BIG, "message too big", replies);
            return false;
        }
        const int32 payloadLength = int32(header.payloadLength);
        if (available - header.headerLength < payloadLength)
            return false;
        const char* payload = reinterpret_cast<const char*>(bytes) + header.headerLength;
        m_ReadPos += header.headerLength + payloadLength;

        switch (header.opcode) {
        case WS_OPCODE_PING:
            Log(XJLOG_TRACE, kLocation, "Ping of %d bytes, answered with a pong", payloadLength);
            replies.push_back(Reply{WS_OPCODE_PONG, XJBinaryBuffer(payload, payloadLength)});
            break;
        case WS_OPCODE_PONG:
            break;
        case WS_OPCODE_CLOSE: {
            const uint16 code = WebSocketClosePayloadCode(reinterpret_cast<const uint8*>(payload), payloadLength);
            Log(XJLOG_NOTICE, kLocation, "Close frame received, status %u", unsigned(code));
            // The answer repeats the status code.
            replies.push_back(Reply{WS_OPCODE_CLOSE, WebSocketBuildClosePayload(code, nullptr)});
            m_CloseCode.store(code);
            m_Closed = true;
            m_Connected.store(false);
            ResetState(true);
            return false;
        }
        case WS_OPCODE_TEXT:
        case WS_OPCODE_BINARY:
            if (m_InMessage) {
                FailConnection(WS_CLOSE_PROTOCOL_ERROR, "new message inside a fragmented one", replies);
                return false;
            }
            if (header.fin) {
                message = XJStringA(payload, payloadLength);
                return true;
            }
            m_Fragments.Assign(payload, payloadLength);
            m_InMessage = true;
            break;
        default:  // continuation
            if (!m_InMessage) {
                FailConnection(WS_CLOSE_PROTOCOL_ERROR, "continuation without a message", replies);
                return false;
            }
            m_Fragments.Append(payload, payloadLength);
            if (header.fin) {
                message = XJStringA(m_Fragments.c_str(), m_Fragments.GetLength());
                m_Fragments.Empty(false);
                m_InMessage = false;
                return true;
            }
            break;
        }
    }
    return false;
}

void WebSocketClient::FailConnection(uint16 code, const char* reason, std::vector<Reply>& replies)
{
    static const char* const kLocation = "WebSocketClient::NextMessage";
    const XJStringA text = XJStringA::FormatS("WebSocket connection failed: %s", reason ? reason : "");
    Log(XJLOG_ERROR, kLocation, "%s", text.c_str());
    replies.push_back(Reply{WS_OPCODE_CLOSE, WebSocketBuildClosePayload(code, reason)});
    m_CloseCode.store(code);
    m_Closed = true;
    m_Connected.store(false);
    ResetState(true);
    if (m_Interface) {
        // Found while handling received data: an asynchronous error.
        XJAutoLock errorLock(m_Interface->m_ErrorLock);
        m_Interface->m_HWErrorMsgAsync.SetError(ERR_READING_SENSOR_DATA, kLocation, text);
    }
}

void WebSocketClient::SendReplies(std::vector<Reply>& replies)
{
    for (const Reply& reply : replies)
        SendFrame(reply.opcode, reply.payload);
}

int32 WebSocketClient::SendFrame(uint8 opcode, const XJBinaryBuffer& payload)
{
    static const char* const kLocation = "WebSocketClient::SendFrame";
    if (!m_Interface)
        return ERR_NOT_OPEN;
    uint8 mask[4];
    RandomBytes(mask, sizeof(mask));
    ParamExchange params;
    params.SetParameter("SP_CmdStr", WebSocketBuildFrame(opcode, true, payload.c_str(), payload.GetLength(), mask),
                        true);
    const int result = m_Interface->SendCmdToSensor(params);
    if (result != 0) {
        // The send ran on behalf of received data, not of a caller's call.
        ErrorMsg taken;
        m_Interface->TakeHWError(taken);
        XJAutoLock errorLock(m_Interface->m_ErrorLock);
        if (taken.HasError())
            m_Interface->m_HWErrorMsgAsync.Move(taken);
        else
            m_Interface->m_HWErrorMsgAsync.SetError(result, kLocation, "Sending a control frame failed");
    }
    Log(XJLOG_TRACE, kLocation, "Leave, opcode= %u, length= %d, returned %d", unsigned(opcode), payload.GetLength(),
        result);
    return result;
}
