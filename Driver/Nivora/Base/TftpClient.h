// Transfers one file to or from a TFTP server (transfer mode "octet") over a
// datagram socket. The first reply's source port becomes the transfer's
// peer; datagrams from anywhere else are answered with ERROR 5 and
// otherwise ignored. A server's ERROR packet ends the transfer with its
// number and text.
//
// A client is used by one thread at a time; received datagrams arrive
// through the socket thread and the socket's receive queue.
#pragma once

#include "Base/TftpFrames.h"
#include "Base/XJSocket.h"
#include "Base/XJString.h"
#include "Platform/XJTypes.h"

class TftpClient : public XJSocket {
public:
    static constexpr uint32 kDefaultServerPort = 69;
    static constexpr int32 kAnswerTimeoutMs = 5000;
    // Sends of one DATA packet before the upload gives up.
    static constexpr int kMaxDataSends = 4;
    // Time-outs of a download before it gives up.
    static constexpr int kMaxReceiveTimeouts = 3;

    // family: AF_INET (2) or AF_INET6 (23 or the native value).
    explicit TftpClient(int32 addressFamily);
    ~TftpClient();

    // The server's request port (usually 69).
    bool SetServerAddress(const char* host, uint32 port);
    bool PutFile(const char* fileName, const void* data, int32 length);
    // data receives the file only when the transfer succeeds.
    bool GetFile(const char* fileName, XJBinaryBuffer& data);
    // One DATA packet of 1 to 512 bytes with the current block number,
    // sent until acknowledged (at most kMaxDataSends times); the block
    // number advances on success.
    bool SendDataPacket(const void* data, int32 length);
    // The client's own failure text when one is set (it is then cleared),
    // otherwise the socket's text for its recorded error.
    XJStringA GetErrorText();

    uint16 GetBlockNumber() const { return m_BlockNumber; }
    // Longest wait for one answer; tests shorten it.
    void SetAnswerTimeout(int32 ms) { m_AnswerTimeoutMs = ms; }

private:
    enum class Receive { Packet, TimedOut, Failed };
    enum class Ack { Received, NotReceived, Failed };

    // Drops datagrams left from an earlier transfer and addresses the
    // server's request port again.
    bool BeginTransfer();
    bool BuildRequest(uint16 opcode, const char* fileName);
    bool SendPacket();
    // Takes the next datagram of the transfer's peer into m_Received.
    Receive ReceivePacket(double timeoutMs);
    Ack WaitForAck(uint16 block, double timeoutMs);
    bool TransferBlock(const void* data, int32 length);
    // Whether a datagram from ip/port belongs to the transfer; the first
    // reply from the server's address fixes the peer's port. ok turns false
    // when the socket failed.
    bool IsFromPeer(const char* ip, int32 port, bool& ok);
    // ERROR 5 to the sender; false when the socket failed.
    bool AnswerUnknownSender(const char* ip, int32 port);
    bool TakeSocketError();
    bool Fail(const char* text);
    void Log(unsigned level, const char* location, const char* format, ...);

    XJStringA m_ErrorText;
    // The packet last built and sent, kept for repeats.
    TftpPacket m_Packet;
    // The datagram last received.
    TftpPacket m_Received;
    uint16 m_BlockNumber = 0;

    XJStringA m_ServerIP;
    uint32 m_ServerPort = 0;
    bool m_PeerKnown = false;
    XJStringA m_PeerIP;
    int32 m_PeerPort = 0;
    int32 m_AnswerTimeoutMs = kAnswerTimeoutMs;
};
