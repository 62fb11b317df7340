#include "Base/TftpClient.h"

#include "Base/XJExactTime.h"

#include <algorithm>
#include <cstdarg>
#include <limits>
#include <vector>

namespace {

// Log type of the client's lines, as the socket's operation lines.
constexpr unsigned kTftpLogType = 2;

const char kUnknownTransferId[] = "Unknown transfer ID";

}  // namespace

TftpClient::TftpClient(int32 addressFamily)
{
    TftpClear(m_Packet);
    TftpClear(m_Received);
    if (!CreateSocket(addressFamily, Platform::kSockDgram, Platform::kIpProtoUdp)) {
        m_ErrorText = XJSocket::GetErrorText(-1);
    }
}

TftpClient::~TftpClient() = default;

void TftpClient::Log(unsigned level, const char* location, const char* format, ...)
{
    XJLogFileList& logs = GetLogFiles();
    if (!logs.IsLogging(kTftpLogType, level))
        return;
    va_list args;
    va_start(args, format);
    logs.LogV(kTftpLogType, level, location, format, args);
    va_end(args);
}

bool TftpClient::Fail(const char* text)
{
    m_ErrorText = text;
    Log(XJLOG_ERROR, "TftpClient", "%s", text);
    return false;
}

bool TftpClient::TakeSocketError()
{
    m_ErrorText = XJSocket::GetErrorText(-1);
    Log(XJLOG_ERROR, "TftpClient", "%s", m_ErrorText.c_str());
    return false;
}

XJStringA TftpClient::GetErrorText()
{
    if (!m_ErrorText.IsEmpty()) {
        XJStringA text = m_ErrorText;
        m_ErrorText.Empty();
        return text;
    }
    return XJSocket::GetErrorText(-1);
}

bool TftpClient::SetServerAddress(const char* host, uint32 port)
{
    if (!SetRemoteAddress(host, port))
        return TakeSocketError();
    char ip[256] = {};
    int32 resolvedPort = 0;
    if (!GetRemoteAddress(nullptr, 0, ip, int32(sizeof(ip)), &resolvedPort))
        return TakeSocketError();
    m_ServerIP = ip;
    m_ServerPort = port;
    m_PeerKnown = false;
    return true;
}

bool TftpClient::BeginTransfer()
{
    m_ErrorText.Empty();
    std::vector<uint8> stale;
    for (int32 size = GetInternalDataSize(false); size > 0; size = GetInternalDataSize(false)) {
        stale.resize(size_t(size));
        int32 count = size;
        if (GetInternalData(stale.data(), &count) <= 0)
            break;
    }
    m_PeerKnown = false;
    if (!m_ServerIP.IsEmpty() && !SetRemoteAddress(m_ServerIP, m_ServerPort))
        return TakeSocketError();
    return true;
}

bool TftpClient::BuildRequest(uint16 opcode, const char* fileName)
{
    if (!TftpBuildRequest(m_Packet, opcode, fileName)) {
        TftpClear(m_Packet);
        return Fail("Destination file name too long");
    }
    return true;
}

bool TftpClient::SendPacket()
{
    if (m_Packet.length <= 0)
        return true;
    if (!SendDataTo(m_Packet.bytes, m_Packet.length, nullptr, 0))
        return TakeSocketError();
    return true;
}

bool TftpClient::IsFromPeer(const char* ip, int32 port, bool& ok)
{
    ok = true;
    if (m_PeerKnown)
        return m_PeerIP == ip && m_PeerPort == port;
    if (m_ServerIP != ip)
        return false;
    // The server answers from the port it chose for this transfer.
    m_PeerIP = ip;
    m_PeerPort = port;
    m_PeerKnown = true;
    Log(XJLOG_TRACE, "TftpClient::IsFromPeer", "Transfer peer %s port %d", ip, port);
    if (!SetRemoteAddress(ip, uint32(port)))
        ok = TakeSocketError();
    return ok;
}

bool TftpClient::AnswerUnknownSender(const char* ip, int32 port)
{
    static const char* const kLocation = "TftpClient::AnswerUnknownSender";
    Log(XJLOG_WARNING, kLocation, "Datagram from %s port %d is not part of the transfer", ip, port);
    TftpPacket error;
    TftpBuildError(error, TFTP_ERROR_UNKNOWN_TID, kUnknownTransferId);
    if (!SendDataTo(error.bytes, error.length, ip, uint32(port))) {
        // A stranger that cannot be told must not end the transfer.
        Log(XJLOG_WARNING, kLocation, "%s", XJSocket::GetErrorText(-1).c_str());
    }
    // Sending elsewhere moved the socket's remote address; point it back.
    const char* backIP = m_PeerKnown ? m_PeerIP.c_str() : m_ServerIP.c_str();
    const uint32 backPort = m_PeerKnown ? uint32(m_PeerPort) : m_ServerPort;
    if (*backIP && !SetRemoteAddress(backIP, backPort))
        return TakeSocketError();
    return true;
}

TftpClient::Receive TftpClient::ReceivePacket(double timeoutMs)
{
    XJExactTimeDiff timer(timeoutMs);
    for (;;) {
        const int32 size = GetInternalDataSize(false);
        if (size > 0) {
            char ip[256] = {};
            int32 port = 0;
            const bool known = GetInternalDataInfo(nullptr, 0, ip, int32(sizeof(ip)), &port);
            if (!known && PeekError()) {
                TakeSocketError();
                return Receive::Failed;
            }
            if (size > TFTP_PACKET_BUFFER_SIZE) {
                // No TFTP packet is this long; drop it so that the queue moves on.
                std::vector<uint8> dropped(static_cast<size_t>(size));
                int32 count = size;
                GetInternalData(dropped.data(), &count);
                Log(XJLOG_WARNING, "TftpClient::ReceivePacket", "Dropped a datagram of %d bytes", size);
                continue;
            }
            int32 count = size;
            const int32 taken = GetInternalData(m_Received.bytes, &count);
            m_Received.length = taken;
            bool ok = true;
            if (known && IsFromPeer(ip, port, ok))
                return Receive::Packet;
            if (!ok)
                return Receive::Failed;
            // An ERROR is never answered: two strangers would keep telling each other.
            if (known && !TftpIsError(m_Received) && !AnswerUnknownSender(ip, port))
                return Receive::Failed;
            continue;
        }
        // Woken by the socket thread as soon as a datagram is queued.
        if (!WaitForInternalData(timer.GetRemainingTime()))
            return Receive::TimedOut;
    }
}

TftpClient::Ack TftpClient::WaitForAck(uint16 block, double timeoutMs)
{
    XJExactTimeDiff timer(timeoutMs);
    for (;;) {
        const Receive result = ReceivePacket(timer.GetRemainingTime());
        if (result == Receive::Failed)
            return Ack::Failed;
        if (result == Receive::TimedOut) {
            Fail("No ACK packet received.");
            return Ack::NotReceived;
        }
        if (TftpIsAckOf(m_Received, block))
            return Ack::Received;
        if (TftpIsError(m_Received)) {
            Fail(TftpErrorText(m_Received));
            return Ack::Failed;
        }
        // A repeated ACK of the previous block is no reason to send again:
        // answering every duplicate would double the traffic each time.
        if (TftpIsAckOf(m_Received, uint16(block - 1)))
            continue;
        Fail("No ACK packet received.");
        return Ack::NotReceived;
    }
}

bool TftpClient::TransferBlock(const void* data, int32 length)
{
    if (!TftpBuildData(m_Packet, m_BlockNumber, data, length)) {
        TftpClear(m_Packet);
        return Fail("Cannot generate packet.");
    }
    for (int send = 0; send < kMaxDataSends; ++send) {
        if (!SendPacket())
            return false;
        const Ack ack = WaitForAck(m_BlockNumber, m_AnswerTimeoutMs);
        if (ack == Ack::Received) {
            ++m_BlockNumber;
            m_ErrorText.Empty();
            return true;
        }
        if (ack == Ack::Failed)
            return false;
    }
    return Fail("No answer packet received.");
}

bool TftpClient::SendDataPacket(const void* data, int32 length)
{
    m_ErrorText.Empty();
    if (!data || length <= 0 || length > TFTP_BLOCK_SIZE)
        return Fail("Cannot generate packet.");
    return TransferBlock(data, length);
}

bool TftpClient::PutFile(const char* fileName, const void* data, int32 length)
{
    static const char* const kLocation = "TftpClient::PutFile";
    Log(XJLOG_TRACE, kLocation, "Enter, this= %lpPtr, fileName= %s, length= %d", this, fileName ? fileName : "",
        length);
    m_ErrorText.Empty();
    if (!data || length <= 0)
        return Fail("No data to send");
    if (!BeginTransfer())
        return false;
    TftpClear(m_Packet);
    m_BlockNumber = 0;
    if (!BuildRequest(TFTP_OPCODE_WRQ, fileName) || !SendPacket())
        return false;
    if (WaitForAck(0, m_AnswerTimeoutMs) != Ack::Received)
        return false;
    m_ErrorText.Empty();
    m_BlockNumber = 1;
    const uint8* bytes = static_cast<const uint8*>(data);
    int32 sent = 0;
    // A block shorter than 512 bytes ends the transfer, so a length that is
    // a multiple of 512 ends with an empty block.
    for (;;) {
        const int32 count = std::min(TFTP_BLOCK_SIZE, length - sent);
        if (!TransferBlock(bytes + sent, count))
            return false;
        sent += count;
        if (count < TFTP_BLOCK_SIZE)
            break;
    }
    Log(XJLOG_TRACE, kLocation, "Leave, %d bytes in %u blocks, returned true", sent, unsigned(m_BlockNumber - 1));
    return true;
}

bool TftpClient::GetFile(const char* fileName, XJBinaryBuffer& data)
{
    static const char* const kLocation = "TftpClient::GetFile";
    Log(XJLOG_TRACE, kLocation, "Enter, this= %lpPtr, fileName= %s", this, fileName ? fileName : "");
    m_ErrorText.Empty();
    if (!BeginTransfer())
        return false;
    TftpClear(m_Packet);
    m_BlockNumber = 0;
    if (!BuildRequest(TFTP_OPCODE_RRQ, fileName) || !SendPacket())
        return false;
    m_BlockNumber = 1;
    XJBinaryBuffer result;
    int timeouts = 0;
    for (;;) {
        const Receive received = ReceivePacket(m_AnswerTimeoutMs);
        if (received == Receive::Failed)
            return false;
        if (received == Receive::TimedOut) {
            if (++timeouts >= kMaxReceiveTimeouts)
                return Fail("No packet received.");
            // The request or our last ACK may have been lost.
            if (!SendPacket())
                return false;
            continue;
        }
        if (TftpIsError(m_Received))
            return Fail(TftpErrorText(m_Received));
        if (m_Received.length < TFTP_HEADER_SIZE || TftpGetOpcode(m_Received) != TFTP_OPCODE_DATA)
            return Fail("No data packet received.");
        if (!TftpIsValidData(m_Received))
            return Fail("Cannot get data");
        timeouts = 0;
        int32 count = 0;
        const uint8* part = TftpDataPart(m_Received, &count);
        const uint16 block = TftpGetBlock(m_Received);
        bool fresh = false;
        if (block == m_BlockNumber) {
            if (result.GetLength() > std::numeric_limits<int32>::max() - TFTP_BLOCK_SIZE - 1)
                return Fail("Cannot get data");
            result.Append(reinterpret_cast<const char*>(part), count);
            ++m_BlockNumber;
            fresh = true;
        } else if (uint16(m_BlockNumber - block) > 0x8000u) {
            // Ahead of the expected block (within the 16-bit wrap).
            return Fail("Wrong packet number");
        }
        // A repeated block is acknowledged again, its data not used twice.
        if (!TftpBuildAck(m_Packet, block) || !SendPacket())
            return false;
        if (fresh && count < TFTP_BLOCK_SIZE)
            break;
    }
    data = std::move(result);
    Log(XJLOG_TRACE, kLocation, "Leave, %d bytes, returned true", data.GetLength());
    return true;
}
