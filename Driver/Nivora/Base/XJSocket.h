// Event-driven socket of the driver: the caller's thread creates, binds,
// connects, sends and closes; a socket thread of the process-wide socket
// list (Base/XJSocketList.h) services the network events and runs either
// the built-in handling (receive queue, connect/send/close events) or the
// owner's event handlers.
//
// Failures are kept as a WinSock error number with a text naming location
// and call; the first one stays until GetErrorText or ClearError, and every
// bool operation returns false while one is kept.
//
// Lock order: socket list, socket thread, global socket lock, a socket's
// own lock. A socket's receive-queue lock is taken alone; its handle lock
// comes after the global lock and is the only one that the dispatch of an
// event and the read path take.
#pragma once

#include "Base/XJEvent.h"
#include "Base/XJLogFile.h"
#include "Base/XJString.h"
#include "Platform/PlatformLock.h"
#include "Platform/PlatformSocket.h"
#include "Platform/XJTypes.h"

#include <atomic>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

class XJSocket;

// A sender address record: length and 28 bytes of socket address.
typedef Platform::SockAddrRecord XJSockAddr;

// What an event handler gets beside the socket and the error code: its
// entry's user parameter, followed by the two event arguments (for OnAccept
// the accepted XJSocket* and the caller's XJSockAddr*, zero otherwise).
struct XJSocketEventParams {
    void* userParam = nullptr;
    void* eventArg1 = nullptr;
    void* eventArg2 = nullptr;
};

// A non-zero result is a WinSock-style error code that the socket records.
typedef int32 (*XJSocketEventHandler)(XJSocket* socket, int32 errorCode, XJSocketEventParams* params);

struct XJSocketEventEntry {
    XJSocketEventHandler handler = nullptr;
    XJSocketEventParams params;
};

// Slots of the handler table: WinSock's network-event bit numbers.
enum XJSocketEventIndex : int32 {
    XJSOCKET_ON_READ = 0,
    XJSOCKET_ON_WRITE = 1,
    XJSOCKET_ON_OOB = 2,
    XJSOCKET_ON_ACCEPT = 3,
    XJSOCKET_ON_CONNECT = 4,
    XJSOCKET_ON_CLOSE = 5,
    XJSOCKET_ON_QOS = 6,
    XJSOCKET_ON_GROUP_QOS = 7,
    XJSOCKET_ON_ROUTING_INTERFACE_CHANGE = 8,
    XJSOCKET_ON_ADDRESS_LIST_CHANGE = 9,
    XJSOCKET_EVENT_COUNT = 10,
};

// Address, IP text, host name and port of one end of a connection, each
// filled once on first request.
class HostInfoCache {
public:
    HostInfoCache() { Clear(); }

    void Clear();
    // Clears everything and holds the given address.
    void Reset(const XJSockAddr& address);
    bool HasAddress() const { return m_AddressLength > 0; }
    XJSockAddr GetAddress() const;

    // Empty (0) on failure; the thread's last error tells why.
    const char* GetIP();
    uint16 GetPort();
    const char* GetRemoteHost();
    // getsockname of the socket when no address is held yet.
    bool GetLocalAddr(Platform::SocketHandle socket);
    const char* GetLocalHost();

private:
    int32 m_AddressLength;
    uint8 m_Address[28];
    char m_IP[255];
    char m_HostName[1025];
    uint16 m_Port;
};

class XJSocket {
public:
    struct State {
        static constexpr int32 Closed = 0;
        static constexpr int32 Open = 1;
        static constexpr int32 Listening = 2;
        static constexpr int32 Connecting = 6;
        static constexpr int32 Connected = 7;
        static constexpr int32 Closing = 8;
        static constexpr int32 Error = 9;
    };

    XJSocket();
    explicit XJSocket(XJLogFileList& ownerLogFiles);
    // Waits for a handler of this socket running on its socket thread, so
    // the deleting thread must not hold a lock that handler takes. A handler
    // must not delete the socket it was called for.
    ~XJSocket();
    XJSocket(const XJSocket&) = delete;
    XJSocket& operator=(const XJSocket&) = delete;

    // family: AF_INET, AF_INET6 or 23; type SOCK_STREAM / SOCK_DGRAM.
    bool CreateSocket(int32 family, int32 type, int32 protocol);
    bool AttachSocket(Platform::SocketHandle handle);
    // Null or empty localIP: any address of the family.
    bool Bind(uint32 localPort, const char* localIP);
    bool Listen();
    bool Connect(const char* remoteHost, uint32 remotePort);
    // Never refused because of a recorded error.
    bool Close();
    bool SetEventHandler(int32 index, XJSocketEventHandler handler, void* userParam);
    void AddSocketLogFile(XJLogFileList& list);
    void RemoveSocketLogFile(XJLogFileList& list);
    // Null drops every log file.
    void SetLogFile(XJLogFile* file);

    // A stream: all bytes within m_SendTimeout, or false. On a datagram
    // socket one datagram to the remote address; on a listening socket the
    // bytes go to each connected client. logData false: no data dump (a
    // password in the bytes).
    bool SendData(const void* data, int32 len, bool logData = true);
    // Null host or port 0: to the address set before (SetRemoteAddress or,
    // with m_ReplyToSender, the last sender).
    bool SendDataTo(const void* data, int32 len, const char* remoteHost, uint32 remotePort);
    bool SetRemoteAddress(const char* remoteHost, uint32 remotePort);
    int32 ReadAvail();
    bool ReadData(void* data, int32* len, XJSockAddr* remoteAddr);
    // Whole queued chunks that fit into *maxLen; the count is returned and stored.
    int32 GetInternalData(void* data, int32* maxLen);
    int32 GetInternalDataSize(bool all);
    // Waits until a received chunk is queued (true) or the time is up.
    bool WaitForInternalData(double timeoutMs);
    bool GetInternalDataInfo(char* hostName, int32 nameLen, char* hostIP, int32 ipLen, int32* remotePort);
    bool GetLocalAddress(char* hostName, int32 nameLen, char* hostIP, int32 ipLen, int32* port);
    bool GetRemoteAddress(char* hostName, int32 nameLen, char* hostIP, int32 ipLen, int32* port);
    int32 GetMaxMsgSize();

    // A copy of the client list (the socket thread may add to it meanwhile).
    std::vector<XJSocket*> GetClientSockets(int32* count = nullptr) const;
    bool CleanupClient(XJSocket* client);
    bool CleanupClients(bool onlyClosed);

    int32 PeekError() const { return m_LastError.load(); }
    int32 GetState() const { return m_iState.load(); }
    // "%u (%s): %s (%s)": code, name, recorded text, system text; code -1
    // means the recorded one. Clears the recorded error.
    XJStringA GetErrorText(int32 code = -1);
    void ClearError();
    // Records code (0 records nothing) when no error is kept; returns false.
    bool SetError(const char* location, const char* what, int32 code);

    bool AllowBroadcast(bool allow);
    bool AllowReuseAddr(bool allow);
    bool SetKeepAlive(bool active, int32 aliveTime, int32 aliveIntervall);
    bool SetupNoDelay(bool enable);
    bool SetupBuffers(int32 sendBufferSize, int32 recvBufferSize);
    bool SetMembership(bool set, const char* multicastAddr, const char* localIP);
    bool SetMulticastTimeToLive(int32 timeToLive);
    bool SetErrorOnICMPPortUnreachable(bool enable);

    // Run by the socket thread: reads and dispatches the network events.
    bool ProcessEvent();

    // With answerAfterPeerClose a connection whose peer ends its sending
    // (FIN) stays open for writing: the owner answers what it received and
    // then closes it. Accepted connections take the listener's setting.
    void SetAnswerAfterPeerClose(bool keep) { m_AnswerAfterPeerClose.store(keep); }
    bool IsPeerClosed() const { return m_PeerClosed.load(); }
    // While accepting fails for want of descriptors (EMFILE, ENFILE) the
    // listener is left out of the waits for a moment instead of spinning.
    bool IsAcceptPaused(double nowMs) const { return nowMs < m_AcceptPausedUntil.load(); }
    static constexpr double kAcceptPauseMs = 100.0;

    Platform::SocketHandle GetSocketHandle() const { return m_hSocket.load(); }
    Platform::NetEventHandle GetNetworkEvent() const { return m_NetworkEvent.load(); }
    XJLogFileList& GetLogFiles() { return m_LogFiles; }

    static XJCriticalSection& GetGlobalLock();
    static int32 StartupWinSock();
    // "Closed (0)" ...; empty for other values.
    static const char* GetStateName(int32 state);
    // Name from the socket error table, "Unknown error" when absent.
    static const char* GetErrorName(int32 code);

    // Owners set these before the operations that use them.
    int32 m_ConnectTimeout;
    // Ends a connect's wait early as a time-out when set (null: none).
    std::atomic<XJEvent*> m_ConnectAbort{nullptr};
    // The owner's own end of a connect (a close of the owner on another
    // thread), waited on beside the caller's abort; null: none.
    std::atomic<XJEvent*> m_ConnectCancel{nullptr};
    int32 m_CloseTimeout;
    int32 m_SendTimeout;
    std::atomic<bool> m_ReplyToSender;
    std::atomic<bool> m_AnswerAfterPeerClose{false};
    std::atomic<bool> m_PeerClosed{false};
    std::atomic<double> m_AcceptPausedUntil{0.0};

private:
    friend class XJSocketList;

    struct Chunk {
        std::unique_ptr<uint8[]> data;
        int32 capacity = 0;
        int32 length = 0;
        bool hasSender = false;
        XJSockAddr sender;
    };
    // The receive queue: filled chunks in arrival order, spares for reuse.
    // The socket thread fills a chunk of its own and appends it under the lock.
    struct DataBuffer {
        XJCriticalSection m_Lock;
        std::deque<std::unique_ptr<Chunk>> m_Filled;
        std::vector<std::unique_ptr<Chunk>> m_Spare;
        int64 m_TotalBytes = 0;
        int64 m_SpareBytes = 0;

        // A spare chunk, preferably one with room for size bytes; null when none.
        std::unique_ptr<Chunk> TakeSpare(int32 size);
        // Room for size bytes, content dropped.
        static void Reserve(Chunk& chunk, int32 size);
        void Add(std::unique_ptr<Chunk> chunk, int32 count, const XJSockAddr* sender);
        // A taken chunk goes to the spares (or is freed when they are full).
        void Recycle(std::unique_ptr<Chunk> chunk);
        void Clear();
    };

    bool AttachSocketAs(Platform::SocketHandle handle, int32 state);
    bool MakeSockAddr(uint32 port, const char* host, bool resolve, XJSockAddr& out);
    void EmptyDataBuffer();
    bool SendStream(const void* data, int32 len);
    bool SendToClients(const void* data, int32 len, bool logData);
    void ResetRemoteIfDifferent(const XJSockAddr& address);
    bool QueryAddress(bool remote, char* hostName, int32 nameLen, char* hostIP, int32 ipLen, int32* port);

    bool OnAccept(int32 error);
    bool OnConnect(int32 error);
    bool OnConnected(int32 error);
    bool OnRead(int32 error);
    bool OnWrite(int32 error);
    bool OnClose();
    bool OnDestroySocket(int32 error);
    // Runs a user handler with cleared event arguments; records a non-zero result.
    int32 CallHandler(int32 index, int32 error, const char* what);
    // Calls the read handler until the connection holds nothing more.
    void DrainToReadHandler();
    XJSocketEventHandler HandlerAt(int32 index) const;
    bool SetEventAndRecord(XJEvent& event, const char* location, const char* name);

    bool Logs(unsigned level) const;
    void Log(unsigned level, const char* location, const char* format, ...);
    void LogData(const char* location, const char* tag, int32 count, const void* data);
    bool LeaveBool(const char* location);

    std::atomic<Platform::SocketHandle> m_hSocket;
    // Held while the handle is replaced or closed and while ReadAvail and
    // ReadData use it, so that reading needs no process-wide lock.
    mutable std::mutex m_HandleLock;
    // The last sender ReadData made the remote address, with the generation
    // of m_RemoteHost it saw (both under m_HandleLock): a datagram of the
    // same sender then needs no global lock.
    XJSockAddr m_ReplySender;
    uint64 m_ReplySenderGeneration = 0;
    std::atomic<uint64> m_RemoteHostGeneration{0};
    std::atomic<Platform::NetEventHandle> m_NetworkEvent;
    XJEvent m_ConnectEvent;
    XJEvent m_ConnectedEvent;
    XJEvent m_SendEvent;
    XJEvent m_CloseEvent;
    // Set (auto reset) whenever the socket thread queues a received chunk.
    XJEvent m_DataEvent;
    XJSocketEventEntry m_EventHandlers[XJSOCKET_EVENT_COUNT];
    // Guards the recorded error and the client list.
    mutable XJCriticalSection m_Lock;
    std::vector<XJSocket*> m_ClientSockets;
    int32 m_AddressFamily;
    std::atomic<int32> m_LastError;
    XJStringA m_ErrorText;
    std::atomic<int32> m_iState;
    DataBuffer m_DataBuffer;
    // Both under the global socket lock.
    HostInfoCache m_RemoteHost;
    HostInfoCache m_LocalHost;
    XJLogFileList m_LogFiles;
};
