// Non-blocking sockets with the network-event model of WinSock's
// WSAEventSelect, over BSD sockets and poll().
//
// Every call returns 0 or a WinSock error number (errno mapped, WSAE names
// below) and also stores it as the calling thread's last error. Families are
// AF_INET / AF_INET6; 23 (the Windows value of AF_INET6) is accepted too.
//
// Network events are recorded per socket as WinSock records them: FD_READ
// once until the next receive, FD_WRITE after the connection is made and
// again after a send that would block, FD_ACCEPT once until the next accept,
// FD_CONNECT and FD_CLOSE once each. FD_CLOSE comes only when nothing is
// left to read (or after the own shutdown), so no data is lost behind it.
// A waiter polls up to kMaxNetEvents sockets at once.
#pragma once

#include "Platform/XJTypes.h"

#include <string>

namespace Platform {

// WinSock error numbers the socket layer and its callers name.
constexpr uint32 WSAEINTR = 10004;
constexpr uint32 WSAEBADF = 10009;
constexpr uint32 WSAEACCES = 10013;
constexpr uint32 WSAEFAULT = 10014;
constexpr uint32 WSAEINVAL = 10022;
constexpr uint32 WSAEMFILE = 10024;
constexpr uint32 WSAEWOULDBLOCK = 10035;
constexpr uint32 WSAEINPROGRESS = 10036;
constexpr uint32 WSAEALREADY = 10037;
constexpr uint32 WSAENOTSOCK = 10038;
constexpr uint32 WSAEDESTADDRREQ = 10039;
constexpr uint32 WSAEMSGSIZE = 10040;
constexpr uint32 WSAEPROTOTYPE = 10041;
constexpr uint32 WSAENOPROTOOPT = 10042;
constexpr uint32 WSAEPROTONOSUPPORT = 10043;
constexpr uint32 WSAESOCKTNOSUPPORT = 10044;
constexpr uint32 WSAEOPNOTSUPP = 10045;
constexpr uint32 WSAEAFNOSUPPORT = 10047;
constexpr uint32 WSAEADDRINUSE = 10048;
constexpr uint32 WSAEADDRNOTAVAIL = 10049;
constexpr uint32 WSAENETDOWN = 10050;
constexpr uint32 WSAENETUNREACH = 10051;
constexpr uint32 WSAENETRESET = 10052;
constexpr uint32 WSAECONNABORTED = 10053;
constexpr uint32 WSAECONNRESET = 10054;
constexpr uint32 WSAENOBUFS = 10055;
constexpr uint32 WSAEISCONN = 10056;
constexpr uint32 WSAENOTCONN = 10057;
constexpr uint32 WSAESHUTDOWN = 10058;
constexpr uint32 WSAETIMEDOUT = 10060;
constexpr uint32 WSAECONNREFUSED = 10061;
constexpr uint32 WSAEHOSTUNREACH = 10065;
constexpr uint32 WSAEDISCON = 10101;
constexpr uint32 WSATYPE_NOT_FOUND = 10109;
constexpr uint32 WSAHOST_NOT_FOUND = 11001;
constexpr uint32 WSATRY_AGAIN = 11002;
constexpr uint32 WSANO_RECOVERY = 11003;
constexpr uint32 WSANO_DATA = 11004;
constexpr uint32 WSA_NOT_ENOUGH_MEMORY = 8;

// Address families, socket types and protocols in WinSock's numbering,
// which is also Linux's apart from IPv6.
constexpr int kAfUnspec = 0;
constexpr int kAfInet = 2;
constexpr int kAfInet6Api = 23;
constexpr int kSockStream = 1;
constexpr int kSockDgram = 2;
constexpr int kIpProtoTcp = 6;
constexpr int kIpProtoUdp = 17;

// Network-event bits and their numbers (index into the error codes).
constexpr int32 FD_READ_BIT = 0;
constexpr int32 FD_WRITE_BIT = 1;
constexpr int32 FD_OOB_BIT = 2;
constexpr int32 FD_ACCEPT_BIT = 3;
constexpr int32 FD_CONNECT_BIT = 4;
constexpr int32 FD_CLOSE_BIT = 5;
constexpr int32 FD_MAX_EVENTS = 10;
constexpr int32 FD_READ = 1 << FD_READ_BIT;
constexpr int32 FD_WRITE = 1 << FD_WRITE_BIT;
constexpr int32 FD_OOB = 1 << FD_OOB_BIT;
constexpr int32 FD_ACCEPT = 1 << FD_ACCEPT_BIT;
constexpr int32 FD_CONNECT = 1 << FD_CONNECT_BIT;
constexpr int32 FD_CLOSE = 1 << FD_CLOSE_BIT;

constexpr uint32 kMaxNetEvents = 64;

// shutdown directions (SD_*).
constexpr int kShutdownReceive = 0;
constexpr int kShutdownSend = 1;
constexpr int kShutdownBoth = 2;

// A socket address with its length; 28 bytes hold an IPv6 address.
struct SockAddrRecord {
    int32 length = 0;
    uint8 address[28] = {};
};
static_assert(sizeof(SockAddrRecord) == 32, "address record is 32 bytes");

struct NetworkEvents {
    int32 networkEvents = 0;
    int32 errorCodes[FD_MAX_EVENTS] = {};
};

struct SocketObject;
typedef SocketObject* SocketHandle;
constexpr SocketHandle kInvalidSocket = nullptr;

struct NetEventObject;
typedef NetEventObject* NetEventHandle;

struct NetWaiterObject;
typedef NetWaiterObject* NetWaiterHandle;

// 23 -> AF_INET6.
int SocketNativeFamily(int family);
// System text of a WinSock code, with the resolver's texts for its codes.
std::string SocketErrorText(uint32 code);

uint32 SocketCreate(int family, int type, int protocol, SocketHandle& out);
// Frees the handle in any case. abortive: reset instead of an orderly close.
uint32 SocketClose(SocketHandle socket, bool abortive = false);
uint32 SocketBind(SocketHandle socket, const SockAddrRecord& address);
// backlog < 0: the system's largest.
uint32 SocketListen(SocketHandle socket, int backlog);
// 0 when connected at once, WSAEWOULDBLOCK while the connection is being made
// (FD_CONNECT reports the outcome), or the error.
uint32 SocketConnect(SocketHandle socket, const SockAddrRecord& address);
uint32 SocketAccept(SocketHandle listener, SocketHandle& out, SockAddrRecord* peer);
uint32 SocketShutdown(SocketHandle socket, int how);
// Sends what fits now; sent may be less than length.
uint32 SocketSend(SocketHandle socket, const void* data, int32 length, int32& sent);
uint32 SocketSendTo(SocketHandle socket, const void* data, int32 length, const SockAddrRecord& to, int32& sent);
uint32 SocketRecv(SocketHandle socket, void* buffer, int32 length, int32& received);
// A datagram longer than the buffer is cut and reported as WSAEMSGSIZE.
uint32 SocketRecvFrom(SocketHandle socket, void* buffer, int32 length, int32& received, SockAddrRecord* from);
// FIONREAD: the bytes of a stream, the next datagram's size; 0 for a listener.
uint32 SocketBytesAvailable(SocketHandle socket, int32& available);
// SO_ERROR, mapped.
uint32 SocketPendingError(SocketHandle socket, int32& code);
uint32 SocketLocalAddress(SocketHandle socket, SockAddrRecord& out);
bool SocketIsDatagram(SocketHandle socket);

enum class SocketOption {
    Broadcast,      // SO_BROADCAST
    ReuseAddress,   // SO_REUSEADDR
    NoDelay,        // TCP_NODELAY
    SendBuffer,     // SO_SNDBUF
    ReceiveBuffer,  // SO_RCVBUF
    MulticastTtl,   // IP_MULTICAST_TTL / IPV6_MULTICAST_HOPS
    IcmpErrors,     // IP_RECVERR / IPV6_RECVERR: ICMP errors reach the receiver
};
uint32 SocketSetOption(SocketHandle socket, SocketOption option, int value);
// SO_KEEPALIVE with TCP_KEEPIDLE and TCP_KEEPINTVL (ms rounded up to whole seconds).
uint32 SocketSetKeepAlive(SocketHandle socket, bool on, uint32 timeMs, uint32 intervalMs);
// The keep-alive settings in force (seconds).
uint32 SocketGetKeepAlive(SocketHandle socket, bool& on, int& idleSeconds, int& intervalSeconds);
// Joins (or leaves) a group on the interface of localAddress (null: any).
uint32 SocketMembership(SocketHandle socket, bool join, const SockAddrRecord& group, const SockAddrRecord* local);
// Largest datagram; for a stream socket the largest int.
uint32 SocketMaxMessageSize(SocketHandle socket, int32& size);

// getaddrinfo of host and port text; passive sets AI_PASSIVE, numericHost
// refuses name lookups. The first result is copied.
uint32 ResolveSocketAddress(const char* host, const char* port, int family, bool passive, bool numericHost,
                            SockAddrRecord& out);
// Family of a record (AF_INET, AF_INET6), 0 when empty.
int SockAddrFamily(const SockAddrRecord& address);
// The WSAAddressToString form ("a.b.c.d:port", "[addr%scope]:port"; port 0 left out).
std::string SockAddrToText(const SockAddrRecord& address, bool withPort);
uint16 SockAddrPort(const SockAddrRecord& address);
void SetSockAddrPort(SockAddrRecord& address, uint16 port);
bool SameSockAddr(const SockAddrRecord& a, const SockAddrRecord& b);
// getnameinfo without flags (the numeric form when the address has no name).
uint32 SockAddrHostName(const SockAddrRecord& address, std::string& name);
uint32 LocalHostName(std::string& name);

NetEventHandle NetEventCreate();
void NetEventClose(NetEventHandle event);
// Binds the socket's network events (FD_* mask) to the event; 0 cancels.
uint32 NetEventSelect(SocketHandle socket, NetEventHandle event, int32 mask);
// The events recorded since the last call, which are then cleared.
uint32 NetEventEnum(SocketHandle socket, NetEventHandle event, NetworkEvents& out);

NetWaiterHandle NetWaiterCreate();
void NetWaiterClose(NetWaiterHandle waiter);
// Makes a running NetWaitForEvents of this waiter return kWaitTimeout now.
void NetWaiterInterrupt(NetWaiterHandle waiter);
// Waits until one of the events has recorded network events: returns its
// index (lowest first), kWaitTimeout (258) or kWaitFailed. muted (may be
// null) marks events to leave out of this wait. One thread per waiter.
uint32 NetWaitForEvents(NetWaiterHandle waiter, uint32 count, const NetEventHandle* events, const bool* muted,
                        uint32 timeoutMs);

}  // namespace Platform
