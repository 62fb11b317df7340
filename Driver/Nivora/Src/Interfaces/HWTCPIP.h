// Interface of a sensor reached over a network: one event-driven socket that
// connects to the sensor (TCP client), waits for its connection (TCP
// server), receives its datagrams (UDP receiver) or sends datagrams to it
// (UDP sender). There is no read thread of its own: the socket thread's read
// event hands the received bytes to the owner, which stores them in this
// interface's ring buffer. A send that finds the sensor gone reads, on the
// caller's thread, what the link still holds before it tells the owner, so
// that no value comes after the loss; a send the owner makes while it stores
// what a read brought (a reply) leaves that to the read, which holds the
// bytes before the rest.
//
// In the server and receiver roles only the configured sensor address may
// talk to the interface (unless IP_RemoteAddr is a wildcard address):
// connections from other hosts are shut down at once, datagrams from them
// are dropped, and neither ever becomes the address commands go to.
//
// Lock order: m_ReadLock, then m_BufferWriteLock (the read path, a failed
// send and ClearBuffers take them so); the global socket lock may follow m_ReadLock
// (a new UDP sender becoming the reply address) but never comes before it.
// m_PeerLock is held only briefly. No process-wide lock is taken per read.
#pragma once

#include "Base/XJSocket.h"
#include "Base/XJString.h"
#include "Src/Interfaces/HWInterface.h"

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

class HWTCPIP : public HWInterface {
public:
    // Role of the sensor (IP_RemoteProtocol); this side takes the opposite one.
    enum PROTOCOL : int32 {
        TCP_SERVER = 0,
        TCP_CLIENT = 1,
        UDP_SENDER = 2,
        UDP_RECEIVER = 3,
    };
    // Roles of this side (m_LocalProtocol).
    static constexpr int32 kLocalTcpServer = 0;
    static constexpr int32 kLocalTcpClient = 1;
    static constexpr int32 kLocalUdpSender = 2;
    static constexpr int32 kLocalUdpReceiver = 3;

    // IP_AddressFamily values: the Windows numbers of AF_INET and AF_INET6.
    static constexpr int32 kFamilyIPv4 = 2;
    static constexpr int32 kFamilyIPv6 = 23;

    // One read event drains the socket for at most this long.
    static constexpr double kMaxReadMs = 50.0;
    // A connection the sensor reset holds no more than its receive queue;
    // reading that out is bounded by this all the same.
    static constexpr double kMaxDrainMs = 5000.0;
    // Largest piece of a stream read at once; each piece is stored as soon
    // as it is read. A busy stream is read fastest in pieces of 256 KiB (a
    // plain recv loop too: at 32 KiB it reaches half the rate, paying per
    // piece a call, a window update and a wake-up of the ring's reader),
    // and a piece still goes from receive to ring in about 0.1 ms.
    static constexpr int32 kMaxStreamPiece = 256 * 1024;

    HWTCPIP(HWSensorHooks* owner, XJLogFileList& ownerLogs);
    ~HWTCPIP() override;

    const char* GetInterfaceName() const override;
    void AddHWLogFile(XJLogFileList& logList) override;
    void RemoveHWLogFile(XJLogFileList& logList) override;
    int ClearBuffers(bool clearHWDevice, bool clearTimestamp) override;
    int OpenInterface(ParamExchange& paramIn) override;
    int Close() override;
    // While set, the connect of an open, running or later, ends at once as
    // a time-out: the owner closes this interface from another thread and
    // must not sit out the connect time of an open that goes anyway.
    void CancelConnects(bool cancel);
    // Runs in an open that failed, once its error is set and before it
    // returns (on the opening thread): lets a test put another thread's
    // calls into that span. Set while no open runs.
    void SetOpenFailedHook(std::function<void()> hook);
    // A stream send that failed because the connection ended sets
    // CA_SendMetGoneLink = 1 in params beside its error. With
    // CP_ReplyToReceivedData set, a failure's text comes back in
    // CA_SendError instead of the interface's error.
    int SendCmdToSensor(ParamExchange& params) override;
    bool IsDataChannelOpen() const override;

    // Runs in the socket thread on each read event of socket (this
    // interface's socket or, as TCP server, an accepted connection).
    static void ReadTCPIP(HWTCPIP* hwInterface, XJSocket* socket);

    // The local role for a sensor role; -1 for a value outside PROTOCOL.
    static int32 LocalProtocolFor(int32 remoteProtocol);

    const XJStringA& GetRemoteAddr() const { return m_RemoteAddr; }
    int32 GetRemotePort() const { return m_RemotePort; }
    int32 GetAddressFamily() const { return m_AddressFamily; }
    int32 GetLocalProtocol() const { return m_LocalProtocol; }
    double GetConnectTimeout() const { return m_ConnectTimeout; }
    XJSocket& GetSocket() { return m_Socket; }
    // Connections shut down and datagrams dropped because they came from
    // another host than the sensor.
    int32 GetRefusedPeerCount() const { return m_RefusedPeers.load(); }
    // Held by the read path over each drain; holding it keeps the socket
    // thread from reading this interface's sockets.
    XJCriticalSection& GetReadLock() { return m_ReadLock; }

private:
    static int32 OnSocketRead(XJSocket* socket, int32 errorCode, XJSocketEventParams* params);
    static int32 OnSocketClose(XJSocket* socket, int32 errorCode, XJSocketEventParams* params);
    static int32 OnSocketAccept(XJSocket* socket, int32 errorCode, XJSocketEventParams* params);
    static int32 OnSocketConnect(XJSocket* socket, int32 errorCode, XJSocketEventParams* params);

    void LogOpenState(const char* location);
    // Creates the socket for the role, with its event handlers; false after
    // a socket failure, whose text is then taken by the caller.
    bool CreateRoleSocket(int32 type, int32 protocol, bool tcp);
    int FailOpen(const char* location);
    // Returns once no event of the closed socket is being dispatched.
    void AwaitDispatchEnd();
    // Resolves the sensor address the server and receiver roles accept;
    // a wildcard address accepts every peer.
    int PreparePeerFilter(const char* location);
    enum class PeerCheck { AnyPeer, Sensor, Refused };
    PeerCheck CheckPeer(const XJSockAddr& peer);
    std::string AllowedPeer();
    bool IsRefusedClient(XJSocket* client);
    void ForgetRefusedClients();
    // Deletes the accepted connections that have ended (caller's thread only).
    void DeleteEndedClients();
    // As TCP server: the accepted connections of the sensor, in arrival order.
    std::vector<XJSocket*> SensorClients();
    // linkGone: a failure met the end of the connection (the sensor's reset
    // or close, or this side's own close). The failure's text goes to errors.
    bool SendPiece(const void* data, int32 length, const char* location, bool logData, bool& linkGone,
                   ErrorMsg& errors);
    // Reads and drops what socket holds, for at most kMaxReadMs; m_ReadLock held.
    void DiscardSocketData(XJSocket* socket, const char* location, bool logReads);
    // The drain loop of ReadTCPIP; m_ReadLock held. Returns the bytes stored.
    // toTheEnd: the link is gone, everything it still holds is read.
    int32 ReadLoop(XJSocket* socket, bool datagram, XJExactTimeDiff& watch, bool toTheEnd = false);
    // A send that met the sensor's reset leaves its error on the socket,
    // which stops every read, while the bytes the sensor sent before are
    // still queued: takes it off (into m_GoneBySend*) so that they are read.
    // m_ReadLock held.
    bool TakeGoneBySendError(XJSocket* socket);
    // Hands count read bytes to the owner under the buffer-write lock;
    // false (logged) when it refuses them.
    bool StoreRead(const uint8* bytes, int32 count, double receiveTime);
    // After a send met the sensor's reset: the bytes still queued go to the
    // owner before it learns of the loss. The send's error code and text.
    // False when the send came from inside a read of this interface on this
    // thread: that read takes the rest, in order, and its socket's close
    // event tells the loss.
    bool DrainAfterFailedSend(XJSocket& socket, int32& code, XJStringA& text);
    // Whether a datagram of a new sender is taken; the sensor's becomes the
    // reply address.
    bool TakeSender(XJSocket* socket, const XJSockAddr& sender, int32 count);
    uint8* ReadBufferOf(int32 size);
    // Room for a stream piece, placed for the copy into the ring buffer.
    uint8* StreamBufferOf(int32 size);

    // Written by OpenInterface before its socket exists; the socket thread
    // only reads them.
    XJStringA m_RemoteAddr;
    int32 m_RemotePort = 50;
    int32 m_AddressFamily = kFamilyIPv4;
    int32 m_LocalProtocol = kLocalTcpClient;
    double m_ConnectTimeout = -1.0;
    bool m_HaveRecentParameters = false;
    // The socket's own connect time-out, for IP_ConnectTimeout -1.
    int32 m_SocketConnectTimeout;
    // Manual reset; see CancelConnects.
    XJEvent m_ConnectCancel;
    std::function<void()> m_OpenFailedHook;
    std::mutex m_OpenFailedHookLock;

    // Set while this side closes its own socket, so that the close event
    // that follows is not taken for the sensor leaving.
    std::atomic<bool> m_ClosingSocket{false};
    std::atomic<int32> m_RefusedPeers{0};

    std::mutex m_PeerLock;
    bool m_FilterPeers = false;
    std::string m_AllowedPeer;
    std::vector<XJSocket*> m_RefusedClients;
    // Serialises the reads of this interface's sockets (an accepted
    // connection may be served by another socket thread than the next).
    XJCriticalSection m_ReadLock;
    // Sender of the last datagram taken; used under m_ReadLock.
    XJSockAddr m_LastSender;
    // The gone link's error (a failed send's) that the read path took off
    // the socket; used under m_ReadLock.
    int32 m_GoneBySendCode = 0;
    XJStringA m_GoneBySendText;
    // A ReadLoop runs (on the thread holding m_ReadLock), and a send made
    // from inside it met the sensor's reset; both used under m_ReadLock.
    bool m_InReadLoop = false;
    bool m_LostInRead = false;

    // Receive buffer of the read path; used under m_ReadLock.
    std::vector<uint8> m_ReadBuffer;

    // Declared last, so that it is destroyed first: its destruction waits
    // for a running dispatch, whose handlers use the members above.
    XJSocket m_Socket;
};
