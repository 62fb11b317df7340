#include "Src/Net/WebSocketClient.h"

#include "Base/ErrorMsg.h"
#include "Base/ParamExchange.h"
#include "Base/WebSocketFrames.h"
#include "Base/XJAutoLock.h"
#include "Base/XJExactTime.h"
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

    if (!m_Arrived.IsCreated())
        m_Arrived.Create(false, false);
    m_Connected.store(false);
    {
        // From here on the owner hands received blocks to this buffer.
        XJAutoLock lock(m_Lock);
        ResetState(false);
        m_Closed = false;
        m_CloseCode.store(0);
        m_Handshaking.store(true);
    }
    if (!keepUnread) {
        // What an earlier connection left is no data of this one.
        XJAutoLock writeLock(m_Interface->m_BufferWriteLock);
        XJRingBuffer& ring = m_Interface->m_RingBuffer;
        ring.Lock(XJRingBuffer::kLockRead);
        int32 dropped = 0;
        ring.Read(nullptr, ring.BufferFilled(), &dropped);
        ring.Unlock(XJRingBuffer::kLockRead);
    }
    XJStringA statusLine;
    const int32 rc = Handshake(request, key, timeout, statusLine);
    {
        // One step with the owner's hand-over: a block that comes now is
        // either part of the answer's rest or a connected client's.
        XJAutoLock lock(m_Lock);
        m_Handshaking.store(false);
        if (rc != 0) {
            ResetState(true);
        } else {
            m_Connected.store(true);
        }
    }
    if (rc == 0)
        Log(XJLOG_TRACE, kLocation, "Leave, connected, %s, returned 0", statusLine.c_str());
    return rc;
}

bool WebSocketClient::TakeAnswerHead(XJStringA& head, bool& statusSeen)
{
    const char* bytes = m_ReceiveBuffer.c_str() + m_ReadPos;
    const size_t available = size_t(m_ReceiveBuffer.GetLength() - m_ReadPos);
    const void* status = memmem(bytes, available, "HTTP/", 5);
    if (!status) {
        return false;
    }
    statusSeen = true;
    const char* start = static_cast<const char*>(status);
    const size_t skipped = size_t(start - bytes);
    const void* end = memmem(start, available - skipped, "\r\n\r\n", 4);
    if (!end) {
        return false;
    }
    const int32 length = int32(static_cast<const char*>(end) + 4 - start);
    head = XJStringA(start, length);
    m_ReadPos += int32(skipped) + length;
    return true;
}

int32 WebSocketClient::Handshake(const XJStringA& request, const XJStringA& key, double* timeout, XJStringA& statusLine)
{
    static const char* const kLocation = "WebSocketClient::Open";
    ParamExchange params;
    params.SetParameter("SP_CmdStr", request, true);
    // The answer does not go to the ring buffer: what the owner has there
    // stays (a clear would also restart the time base it is dated by).
    params.SetParameter("IP_ClearRingBuffer", int32(0), true);
    const int sendResult = m_Interface->SendCmdToSensor(params);
    if (sendResult != 0) {
        Log(XJLOG_ERROR, kLocation, "Leave, SendCmdToSensor returned %d", sendResult);
        return sendResult;
    }

    const double limit = (timeout && *timeout < kHandshakeTimeoutMs) ? *timeout : kHandshakeTimeoutMs;
    XJExactTimeDiff watch;
    XJStringA header;
    bool statusSeen = false;
    for (;;) {
        {
            XJAutoLock lock(m_Lock);
            if (TakeAnswerHead(header, statusSeen))
                break;
        }
        const double left = limit - watch.GetTimeDiff();
        // A closing owner ends the wait as the interface's own waits end.
        if (left <= 0.0 || m_Interface->IsLinkLost() || m_Interface->AbortRequested()) {
            return SetOpenError(ERR_TIMEOUT_READING_FROM_SENSOR,
                                statusSeen ? "The answer to the WebSocket handshake did not end"
                                           : "No answer to the WebSocket handshake");
        }
        // Short steps, so that the end of the interface's waits is seen.
        m_Arrived.Wait(uint32(left < 20.0 ? left + 1.0 : 20.0));
    }

    WebSocketHandshakeAnswer answer;
    WebSocketParseHandshakeAnswer(header.c_str(), header.GetLength(), answer);
    XJStringA reason;
    if (!WebSocketCheckHandshakeAnswer(answer, key, reason))
        return SetOpenError(ERR_CANNOT_OPEN, reason);
    if (timeout) {
        const double left = limit - watch.GetTimeDiff();
        *timeout = left > 0.0 ? left : 0.0;
    }
    statusLine = answer.statusLine;
    return 0;
}

XJStringA WebSocketClient::Receive(const void* data, int32 length, Replies* held)
{
    if (data && length > 0) {
        XJAutoLock lock(m_Lock);
        if (m_Handshaking.load()) {
            // The answer and what follows it; the handshake takes the answer.
            m_ReceiveBuffer.Append(static_cast<const char*>(data), length);
            m_Arrived.Set();
            return XJStringA();
        }
        if (!m_Closed) {
            if (m_ReadPos > 0) {
                m_ReceiveBuffer.Delete(0, m_ReadPos);
                m_ReadPos = 0;
            }
            m_ReceiveBuffer.Append(static_cast<const char*>(data), length);
        }
    }
    return NextMessage(held);
}

XJStringA WebSocketClient::NextMessage(Replies* held)
{
    XJStringA message;
    Replies replies;
    {
        XJAutoLock lock(m_Lock);
        // No frames before the answer's end.
        if (m_Handshaking.load())
            return message;
        TakeMessage(message, replies);
        if (m_ReadPos > 0 && m_ReadPos == m_ReceiveBuffer.GetLength()) {
            m_ReceiveBuffer.Empty(false);
            m_ReadPos = 0;
        }
    }
    if (held) {
        held->insert(held->end(), replies.begin(), replies.end());
    } else {
        SendReplies(replies);
    }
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

void WebSocketClient::SendReplies(Replies& replies)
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
    // Its failure is not the caller's: an interface that can keeps it out of
    // its own error, which the caller's data calls take.
    params.SetParameter("CP_ReplyToReceivedData", int32(1), true);
    const int result = m_Interface->SendCmdToSensor(params);
    if (result != 0) {
        // The send ran on behalf of received data, not of a caller's call.
        ErrorMsg taken;
        ErrorMsgNoError ignored;
        const XJStringA text = params.ExtractParameterStr("CA_SendError", XJStringA(), ignored);
        if (!text.IsEmpty())
            taken.Error_SetText(text);
        else
            m_Interface->TakeHWError(taken);
        if (params.ExtractParameterBool("CA_SendMetGoneLink", false, ignored)) {
            // The connection ended under the reply: its close tells that,
            // and a reopened link must not answer this send's error later.
            Log(XJLOG_NOTICE, kLocation, "Reply not sent, the connection is gone: %s", taken.GetText().c_str());
        } else {
            XJAutoLock errorLock(m_Interface->m_ErrorLock);
            if (taken.HasError())
                m_Interface->m_HWErrorMsgAsync.Move(taken);
            else
                m_Interface->m_HWErrorMsgAsync.SetError(result, kLocation, "Sending a control frame failed");
        }
    }
    Log(XJLOG_TRACE, kLocation, "Leave, opcode= %u, length= %d, returned %d", unsigned(opcode), payload.GetLength(),
        result);
    return result;
}
