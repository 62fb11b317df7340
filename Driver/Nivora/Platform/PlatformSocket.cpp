/*
 * Gives the driver WinSock-style sockets on top of Linux descriptors, including the event
 * reporting of WSAEventSelect. A socket handle owns a shared core with the descriptor and its
 * event state; NetEventSelect ties that core to an event object and stores the wanted mask.
 * NetWaitForEvents turns the mask into poll flags, translates what poll returns into recorded
 * network events, and returns the index of the first event with something recorded. NetEventEnum
 * then hands out and clears the record, and the matching receive, send or accept call arms the
 * next one. Calls that change what a socket waits for wake the waiting thread through an eventfd.
 */
#include "Platform/PlatformSocket.h"

#include "Platform/PlatformError.h"
#include "Platform/PlatformEvent.h"
#include "Platform/PlatformTime.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace Platform {

namespace {

// Shared between the waiter handle and the sockets it last polled. A socket may still call Wake
// after NetWaiterClose; its shared_ptr keeps the eventfd open until the last holder lets go.
struct WaiterCore {
    int eventFd = -1;
    // Tells a requested interruption apart from a plain wake, which only makes the wait rebuild
    // its poll set.
    std::atomic<bool> interrupted{false};

    ~WaiterCore()
    {
        if (eventFd >= 0) {
            close(eventFd);
        }
    }
    // Adds 1 to the eventfd counter, so poll sees it readable. Wakes that come before the waiter
    // runs add up in the counter and end as a single return from poll.
    void Wake()
    {
        const uint64_t one = 1;
        ssize_t rc;
        do {
            rc = write(eventFd, &one, sizeof one);
        } while (rc < 0 && errno == EINTR);
    }
    // One read resets the counter to zero however many wakes it holds. The descriptor is
    // non-blocking, so a read with nothing to take returns at once.
    void Drain()
    {
        uint64_t value = 0;
        ssize_t rc;
        do {
            rc = read(eventFd, &value, sizeof value);
        } while (rc < 0 && errno == EINTR);
    }
};

// The state WinSock keeps per socket for WSAEventSelect. All fields are
// guarded by m; the socket calls run under it too, so a descriptor is never
// used after it was closed (its number may be taken by a new socket at once).
struct SocketCore {
    std::mutex m;
    // Becomes -1 when SocketClose has run. The core can outlive its handle through event objects
    // and waiters, so code that reaches it that way checks this first.
    int fd = -1;
    int family = 0;
    int type = 0;

    // Mask of FD_* bits asked for by NetEventSelect; 0 takes the socket out of polling.
    int32 selected = 0;
    // Events recorded but not yet enumerated. Bits stay set across waits, so a wait keeps
    // returning the same event until NetEventEnum clears them.
    int32 pending = 0;
    // Indexed by bit number, not by mask, and meaningful only while the same bit is set in
    // pending.
    int32 errors[FD_MAX_EVENTS] = {};

    bool listening = false;
    bool connectPending = false;
    bool connected = false;
    // Set when this side gave up receiving, not when it only stopped sending.
    bool shutdownLocal = false;
    // FD_CLOSE is the last event of a connection: once this is set, Interest takes the socket out
    // of polling. Otherwise poll would report the hang-up again on each call.
    bool closeReported = false;
    bool terminal = false;  // failed connect: nothing more will happen

    // Re-enabling functions of WinSock: cleared when the event is recorded,
    // set again by the call that consumes it.
    bool readEnabled = true;
    // Starts true, so the first FD_WRITE comes as soon as the socket can send. After that only a
    // send that would block, or a new NetEventSelect, arms it again.
    bool writeEnabled = true;
    bool acceptEnabled = true;

    // The waiter that polls this socket, woken when the wanted events grow.
    std::shared_ptr<WaiterCore> waiter;
    // Thread that last waited on this socket; WakeLocked compares against it.
    std::thread::id waiterThread;

    // Call with m held. The waiting thread needs no wake for its own changes, because it reads the
    // state afresh when it next enters the wait; waking itself would only cost an extra turn of
    // the loop.
    void WakeLocked()
    {
        if (waiter && waiterThread != std::this_thread::get_id()) {
            waiter->Wake();
        }
    }
    // Drops events that are not selected. Callers clear the enabling flag either way, so an event
    // dropped here comes up again only after a re-enabling call or a new NetEventSelect.
    void Post(int bit, int32 error)
    {
        if (selected & (1 << bit)) {
            pending |= 1 << bit;
            errors[bit] = error;
        }
    }
};

}  // namespace

// What a SocketHandle points to. Deleting it gives up only the handle's share of the core.
struct SocketObject {
    std::shared_ptr<SocketCore> core;
};

// Remembers which socket the event stands for. Its mutex guards just that pointer and is released
// before the core's mutex is taken, so the two are never held together.
struct NetEventObject {
    std::mutex m;
    std::shared_ptr<SocketCore> core;
};

// The vectors are kept between waits to save allocations. They are used without a lock, so only
// one thread at a time may wait on a waiter.
struct NetWaiterObject {
    std::shared_ptr<WaiterCore> core;
    std::vector<pollfd> fds;
    std::vector<std::shared_ptr<SocketCore>> cores;
};

namespace {

// Keeps the returned code and the thread's last error the same, success included: Done(0)
// overwrites an older error.
uint32 Done(uint32 code)
{
    SetLastError(code);
    return code;
}

uint32 FromErrno(int err)
{
    return Done(WsaErrorFromErrno(err));
}

// Only maps the code; callers pass the result through Done to set the last error. EAI_SYSTEM reads
// errno, so nothing may run between the failed lookup and this call.
uint32 FromGai(int rc)
{
    switch (rc) {
    case 0:
        return 0;
    case EAI_NONAME:
        return WSAHOST_NOT_FOUND;
    case EAI_AGAIN:
        return WSATRY_AGAIN;
    case EAI_FAIL:
        return WSANO_RECOVERY;
#ifdef EAI_NODATA
    case EAI_NODATA:
        return WSANO_DATA;
#endif
#ifdef EAI_ADDRFAMILY
    case EAI_ADDRFAMILY:
        return WSANO_DATA;
#endif
    case EAI_FAMILY:
        return WSAEAFNOSUPPORT;
    case EAI_SERVICE:
        return WSATYPE_NOT_FOUND;
    case EAI_SOCKTYPE:
        return WSAESOCKTNOSUPPORT;
    case EAI_MEMORY:
        return WSA_NOT_ENOUGH_MEMORY;
    case EAI_BADFLAGS:
        return WSAEINVAL;
    case EAI_SYSTEM:
        return WsaErrorFromErrno(errno);
    default:
        return WSANO_RECOVERY;
    }
}

// Reading SO_ERROR also clears it in the kernel, so a code is seen once and the caller has to keep
// it. If the query itself fails, its errno is returned in place of the socket's error.
int SoError(int fd)
{
    int err = 0;
    socklen_t len = sizeof err;
    if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0) {
        return errno;
    }
    return err;
}

// A failed query counts as no bytes, which callers treat as nothing left to read.
int Available(int fd)
{
    int n = 0;
    if (ioctl(fd, FIONREAD, &n) != 0) {
        return 0;
    }
    return n;
}

// Throws away queued ICMP reports, which Linux collects once IcmpErrors is set. While entries
// remain, poll keeps raising POLLERR and the wait would spin. The limit of 64 bounds the time
// spent here, since Translate runs under the socket's lock.
void DrainErrorQueue(int fd)
{
    char data[64];
    char control[512];
    for (int i = 0; i < 64; ++i) {
        iovec iov{data, sizeof data};
        msghdr msg{};
        msg.msg_iov = &iov;
        msg.msg_iovlen = 1;
        msg.msg_control = control;
        msg.msg_controllen = sizeof control;
        if (recvmsg(fd, &msg, MSG_ERRQUEUE | MSG_DONTWAIT) < 0) {
            break;
        }
    }
}

// The poll events a socket waits for now; false when it is not polled at all
// (a fresh stream socket reports POLLHUP until it connects or listens).
bool Interest(const SocketCore& c, short& events)
{
    events = 0;
    if (c.fd < 0 || c.selected == 0 || c.terminal || c.closeReported) {
        return false;
    }
    const bool wantRead = c.readEnabled && (c.selected & FD_READ);
    const bool wantWrite = c.writeEnabled && (c.selected & FD_WRITE);
    if (c.type == SOCK_STREAM) {
        if (c.listening) {
            if (c.acceptEnabled && (c.selected & FD_ACCEPT)) {
                events = POLLIN;
            }
            // Returning true with no events still polls the descriptor: poll reports POLLERR and
            // POLLHUP whether asked for or not.
            return true;
        }
        // The kernel signals the end of a connect attempt, good or bad, as writability; Translate
        // then asks SO_ERROR which it was.
        if (c.connectPending) {
            events = POLLOUT;
            return true;
        }
        if (!c.connected) {
            return false;
        }
        // With receiving shut down here, read and write readiness no longer matter and only the
        // close is still to be reported.
        if (c.shutdownLocal) {
            events = POLLRDHUP;
        } else {
            if (wantRead) {
                // POLLRDHUP is asked for only together with reading. If it were polled while an
                // FD_READ is still unanswered, the peer's half-close would make poll return at
                // once, over and over.
                events |= POLLIN | POLLRDHUP;
            }
            if (wantWrite) {
                events |= POLLOUT;
            }
        }
        return true;
    }
    if (wantRead) {
        events |= POLLIN;
    }
    if (wantWrite) {
        events |= POLLOUT;
    }
    return true;
}

// Turns one poll result into recorded events; call with c.m held. Poll is level-triggered while
// WinSock reports an event once, so each branch clears the enabling flag before it posts, and
// Interest then stops asking until the consuming call sets the flag again.
void Translate(SocketCore& c, short re)
{
    if (c.type == SOCK_STREAM) {
        if (c.listening) {
            if ((re & POLLIN) && c.acceptEnabled) {
                c.acceptEnabled = false;
                c.Post(FD_ACCEPT_BIT, 0);
            }
            if (re & POLLERR) {
                // The value is not used; fetching it clears the error, which would otherwise make
                // poll return again at once.
                SoError(c.fd);
            }
            return;
        }
        if (c.connectPending) {
            if (!(re & (POLLOUT | POLLERR | POLLHUP))) {
                return;
            }
            const int err = SoError(c.fd);
            c.connectPending = false;
            c.Post(FD_CONNECT_BIT, int32(WsaErrorFromErrno(err)));
            if (err == 0) {
                c.connected = true;
                // A new connection can send right away, so FD_WRITE is recorded together with
                // FD_CONNECT and one enumeration can deliver both.
                if (c.writeEnabled) {
                    c.writeEnabled = false;
                    c.Post(FD_WRITE_BIT, 0);
                }
            } else {
                c.terminal = true;
            }
            return;
        }
        if (!c.connected) {
            return;
        }
        if (re & POLLERR) {
            const int err = SoError(c.fd);
            c.closeReported = true;
            // Closed for reading by this side, the kernel resets the
            // connection when the peer's data still come (a streaming
            // sensor): the abort is this side's own close, which Windows
            // reports as WSAECONNABORTED, not the peer's reset.
            if (c.shutdownLocal && (err == 0 || err == ECONNRESET)) {
                c.Post(FD_CLOSE_BIT, int32(WSAECONNABORTED));
                return;
            }
            // Bytes that came before the peer's reset stay readable here:
            // they are read before the close is reported.
            if (c.readEnabled && Available(c.fd) > 0) {
                c.readEnabled = false;
                c.Post(FD_READ_BIT, 0);
            }
            c.Post(FD_CLOSE_BIT, int32(err ? WsaErrorFromErrno(err) : WSAECONNRESET));
            return;
        }
        if ((re & POLLOUT) && c.writeEnabled) {
            c.writeEnabled = false;
            c.Post(FD_WRITE_BIT, 0);
        }
        if (!(re & (POLLIN | POLLRDHUP | POLLHUP))) {
            return;
        }
        // Only an end of the peer's sending needs the count; a plain POLLIN
        // has bytes behind it (or had: a read that finds none is harmless).
        const bool ending = (re & (POLLRDHUP | POLLHUP)) || c.shutdownLocal;
        const int avail = ending ? Available(c.fd) : 1;
        // Example: the peer sends 300 bytes and closes, giving POLLIN and POLLRDHUP. avail is 300,
        // so only FD_READ is posted. After the caller has read them all, the next poll still shows
        // POLLRDHUP, avail is 0, and FD_CLOSE follows.
        if (avail > 0 && !c.shutdownLocal && c.readEnabled) {
            c.readEnabled = false;
            c.Post(FD_READ_BIT, 0);
        }
        // Closed once nothing is left to read; a connection that is gone
        // altogether (POLLHUP) is reported behind the last read event. No
        // bytes behind a POLLIN without POLLRDHUP only mean that another
        // thread read them meanwhile, not that the peer closed.
        if ((re & POLLHUP) || c.shutdownLocal || ((re & POLLRDHUP) && avail == 0)) {
            c.closeReported = true;
            c.Post(FD_CLOSE_BIT, 0);
        }
        return;
    }
    if (re & POLLERR) {
        // The error is fetched before the queue is emptied, so the code is in hand for FD_READ. On
        // a datagram socket an error arrives with the read event and does not end the socket.
        const int err = SoError(c.fd);
        DrainErrorQueue(c.fd);
        if (err != 0 && c.readEnabled) {
            c.readEnabled = false;
            c.Post(FD_READ_BIT, int32(WsaErrorFromErrno(err)));
        }
    }
    if ((re & POLLIN) && c.readEnabled) {
        if (Available(c.fd) == 0) {
            // An empty datagram carries nothing; taking it keeps the next one coming.
            char byte;
            // Receiving with length 0 removes the whole datagram. Left in place, it would keep
            // POLLIN raised and hide the datagrams queued behind it.
            recv(c.fd, &byte, 0, MSG_DONTWAIT);
        } else {
            c.readEnabled = false;
            c.Post(FD_READ_BIT, 0);
        }
    }
    if ((re & POLLOUT) && c.writeEnabled) {
        c.writeEnabled = false;
        c.Post(FD_WRITE_BIT, 0);
    }
}

std::shared_ptr<SocketCore> NewCore(int fd, int family, int type)
{
    auto core = std::make_shared<SocketCore>();
    core->fd = fd;
    core->family = family;
    core->type = type;
    return core;
}

// Bounds the stored length to the address buffer, so a negative length becomes 0 and an oversized
// one cannot make a system call read past the record.
socklen_t RecordLength(const SockAddrRecord& r)
{
    return socklen_t(std::min<int32>(std::max<int32>(r.length, 0), int32(sizeof r.address)));
}

// A null out means the caller does not want the address. The record is reset first, so bytes
// behind a short address are the defaults and not leftovers.
void StoreAddress(SockAddrRecord* out, const sockaddr_storage& ss, socklen_t len)
{
    if (!out) {
        return;
    }
    *out = SockAddrRecord();
    const size_t n = std::min<size_t>(len, sizeof out->address);
    std::memcpy(out->address, &ss, n);
    out->length = int32(n);
}

}  // namespace

// Callers may pass the API's own number for IPv6, which differs from the platform's AF_INET6.
// Other families, a native AF_INET6 among them, pass through unchanged.
int SocketNativeFamily(int family)
{
    return family == kAfInet6Api ? AF_INET6 : family;
}

// Asks the system table first; the list below covers resolver and wait codes for which it has no
// text. An unknown code gives an empty string.
std::string SocketErrorText(uint32 code)
{
    std::string text = SystemErrorText(code);
    if (!text.empty()) {
        return text;
    }
    switch (code) {
    case WSAHOST_NOT_FOUND:
        return gai_strerror(EAI_NONAME);
    case WSATRY_AGAIN:
        return gai_strerror(EAI_AGAIN);
    case WSANO_RECOVERY:
        return gai_strerror(EAI_FAIL);
    case WSANO_DATA:
        return "No address associated with the name";
    case WSATYPE_NOT_FOUND:
        return gai_strerror(EAI_SERVICE);
    case kWaitTimeout:
        return "The wait timed out";
    default:
        return std::string();
    }
}

// The descriptor is non-blocking from the start, which the rest relies on: socket calls run under
// the core's mutex, and one that blocked would hold up the waiter and a close from another thread.
uint32 SocketCreate(int family, int type, int protocol, SocketHandle& out)
{
    out = kInvalidSocket;
    const int native = SocketNativeFamily(family);
    const int fd = socket(native, type | SOCK_NONBLOCK | SOCK_CLOEXEC, protocol);
    if (fd < 0) {
        return FromErrno(errno);
    }
    if (native == AF_INET6) {
        // An IPv6 socket takes IPv6 only, as on Windows.
        const int on = 1;
        setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &on, sizeof on);
    }
    out = new SocketObject{NewCore(fd, native, type)};
    return Done(0);
}

// Closes the descriptor and frees the handle, even when close reports an error. The handle must
// not be used afterwards, while event objects and waiters may keep the core and see fd as -1.
uint32 SocketClose(SocketHandle socket, bool abortive)
{
    if (!socket) {
        return Done(WSAENOTSOCK);
    }
    uint32 rc = 0;
    {
        SocketCore& c = *socket->core;
        std::lock_guard<std::mutex> lock(c.m);
        if (c.fd >= 0) {
            if (abortive) {
                // Linger on with zero seconds makes close drop unsent data and reset a TCP
                // connection instead of ending it in order.
                linger lg{1, 0};
                setsockopt(c.fd, SOL_SOCKET, SO_LINGER, &lg, sizeof lg);
            }
            // Linux has released the descriptor even when close returns EINTR, so that is no
            // failure, and a second close could hit a number already reused.
            if (close(c.fd) != 0 && errno != EINTR) {
                rc = WsaErrorFromErrno(errno);
            }
            c.fd = -1;
            // Events not yet enumerated go with the socket; otherwise a wait would return for a
            // handle that no longer exists.
            c.pending = 0;
            c.WakeLocked();
        }
    }
    // Done after the lock's block has ended, because this may destroy the core and its mutex.
    delete socket;
    return Done(rc);
}

uint32 SocketBind(SocketHandle socket, const SockAddrRecord& address)
{
    if (!socket) {
        return Done(WSAENOTSOCK);
    }
    SocketCore& c = *socket->core;
    std::lock_guard<std::mutex> lock(c.m);
    if (c.fd < 0) {
        return Done(WSAENOTSOCK);
    }
    if (bind(c.fd, reinterpret_cast<const sockaddr*>(address.address), RecordLength(address)) != 0) {
        return FromErrno(errno);
    }
    return Done(0);
}

uint32 SocketListen(SocketHandle socket, int backlog)
{
    if (!socket) {
        return Done(WSAENOTSOCK);
    }
    SocketCore& c = *socket->core;
    std::lock_guard<std::mutex> lock(c.m);
    if (c.fd < 0) {
        return Done(WSAENOTSOCK);
    }
    // A negative backlog asks for the system's maximum.
    if (listen(c.fd, backlog < 0 ? SOMAXCONN : backlog) != 0) {
        return FromErrno(errno);
    }
    c.listening = true;
    c.acceptEnabled = true;
    c.WakeLocked();
    return Done(0);
}

// For a stream, WSAEWOULDBLOCK means the attempt is under way and FD_CONNECT will bring the
// result. A datagram socket only has its peer set, so no event follows.
uint32 SocketConnect(SocketHandle socket, const SockAddrRecord& address)
{
    if (!socket) {
        return Done(WSAENOTSOCK);
    }
    SocketCore& c = *socket->core;
    std::lock_guard<std::mutex> lock(c.m);
    if (c.fd < 0) {
        return Done(WSAENOTSOCK);
    }
    int rc;
    do {
        rc = connect(c.fd, reinterpret_cast<const sockaddr*>(address.address), RecordLength(address));
    } while (rc != 0 && errno == EINTR);
    if (rc != 0 && errno != EINPROGRESS) {
        return FromErrno(errno);
    }
    if (c.type == SOCK_STREAM) {
        // Either way the outcome arrives as FD_CONNECT, as WinSock reports it.
        c.connectPending = true;
        c.WakeLocked();
    }
    return Done(rc == 0 ? 0 : WSAEWOULDBLOCK);
}

// The new socket does not take over the listener's event selection; the caller has to select
// events for it.
uint32 SocketAccept(SocketHandle listener, SocketHandle& out, SockAddrRecord* peer)
{
    out = kInvalidSocket;
    if (!listener) {
        return Done(WSAENOTSOCK);
    }
    SocketCore& c = *listener->core;
    std::lock_guard<std::mutex> lock(c.m);
    if (c.fd < 0) {
        return Done(WSAENOTSOCK);
    }
    sockaddr_storage ss{};
    socklen_t len = sizeof ss;
    const int fd = accept4(c.fd, reinterpret_cast<sockaddr*>(&ss), &len, SOCK_NONBLOCK | SOCK_CLOEXEC);
    // Saved at once, since the wake below may change errno.
    const int err = errno;
    // Armed again even when accept failed. With three connections queued, each accept allows the
    // next FD_ACCEPT, because poll still finds the listener readable.
    if (!c.acceptEnabled) {
        c.acceptEnabled = true;
        c.WakeLocked();
    }
    if (fd < 0) {
        return FromErrno(err);
    }
    auto core = NewCore(fd, c.family, SOCK_STREAM);
    core->connected = true;
    out = new SocketObject{core};
    StoreAddress(peer, ss, len);
    return Done(0);
}

uint32 SocketShutdown(SocketHandle socket, int how)
{
    if (!socket) {
        return Done(WSAENOTSOCK);
    }
    SocketCore& c = *socket->core;
    std::lock_guard<std::mutex> lock(c.m);
    if (c.fd < 0) {
        return Done(WSAENOTSOCK);
    }
    const int native = how == kShutdownReceive ? SHUT_RD : how == kShutdownSend ? SHUT_WR : SHUT_RDWR;
    if (shutdown(c.fd, native) != 0) {
        return FromErrno(errno);
    }
    // Stopping only the sending side leaves the socket readable, so it stays polled as before. Any
    // other choice ends receiving, and the waiter must now look only for the close.
    if (how != kShutdownSend) {
        c.shutdownLocal = true;
        c.WakeLocked();
    }
    return Done(0);
}

// May take fewer bytes than asked; sent holds the count. A short send does not arm FD_WRITE, so
// the caller goes on sending until a call would block and then waits for the event.
uint32 SocketSend(SocketHandle socket, const void* data, int32 length, int32& sent)
{
    sent = 0;
    if (!socket) {
        return Done(WSAENOTSOCK);
    }
    if (length < 0 || (length > 0 && !data)) {
        return Done(WSAEFAULT);
    }
    SocketCore& c = *socket->core;
    std::lock_guard<std::mutex> lock(c.m);
    if (c.fd < 0) {
        return Done(WSAENOTSOCK);
    }
    ssize_t n;
    do {
        // MSG_NOSIGNAL makes a send on a broken connection fail with EPIPE instead of raising
        // SIGPIPE, which ends the process by default.
        n = send(c.fd, data, size_t(length), MSG_NOSIGNAL);
    } while (n < 0 && errno == EINTR);
    if (n < 0) {
        const int err = errno;
        if ((err == EAGAIN || err == EWOULDBLOCK) && !c.writeEnabled) {
            c.writeEnabled = true;
            c.WakeLocked();
        }
        return FromErrno(err);
    }
    sent = int32(n);
    return Done(0);
}

uint32 SocketSendTo(SocketHandle socket, const void* data, int32 length, const SockAddrRecord& to, int32& sent)
{
    sent = 0;
    if (!socket) {
        return Done(WSAENOTSOCK);
    }
    if (length < 0 || (length > 0 && !data)) {
        return Done(WSAEFAULT);
    }
    // An empty target is refused here, before the kernel could fall back on the peer of a
    // connected socket.
    if (to.length <= 0) {
        return Done(WSAEDESTADDRREQ);
    }
    SocketCore& c = *socket->core;
    std::lock_guard<std::mutex> lock(c.m);
    if (c.fd < 0) {
        return Done(WSAENOTSOCK);
    }
    ssize_t n;
    do {
        n = sendto(c.fd, data, size_t(length), MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(to.address),
                   RecordLength(to));
    } while (n < 0 && errno == EINTR);
    if (n < 0) {
        const int err = errno;
        if ((err == EAGAIN || err == EWOULDBLOCK) && !c.writeEnabled) {
            c.writeEnabled = true;
            c.WakeLocked();
        }
        return FromErrno(err);
    }
    sent = int32(n);
    return Done(0);
}

uint32 SocketRecv(SocketHandle socket, void* buffer, int32 length, int32& received)
{
    return SocketRecvFrom(socket, buffer, length, received, nullptr);
}

// Success with received 0 on a stream means the peer has ended its sending, unless length was 0. A
// null from is allowed.
uint32 SocketRecvFrom(SocketHandle socket, void* buffer, int32 length, int32& received, SockAddrRecord* from)
{
    received = 0;
    if (!socket) {
        return Done(WSAENOTSOCK);
    }
    if (length < 0 || (length > 0 && !buffer)) {
        return Done(WSAEFAULT);
    }
    SocketCore& c = *socket->core;
    std::lock_guard<std::mutex> lock(c.m);
    if (c.fd < 0) {
        return Done(WSAENOTSOCK);
    }
    sockaddr_storage ss{};
    iovec iov{buffer, size_t(length)};
    msghdr msg{};
    msg.msg_name = &ss;
    msg.msg_namelen = sizeof ss;
    msg.msg_iov = &iov;
    msg.msg_iovlen = 1;
    // A stream has no sender to tell and no truncation: a plain recv saves
    // the kernel the message header on every piece of a busy stream.
    const bool plain = !from && c.type == SOCK_STREAM;
    ssize_t n;
    do {
        n = plain ? recv(c.fd, buffer, size_t(length), 0) : recvmsg(c.fd, &msg, 0);
    } while (n < 0 && errno == EINTR);
    const int err = errno;
    // Armed again whatever the outcome. If bytes are left after a partial read, poll finds them
    // and a new FD_READ is recorded.
    if (!c.readEnabled) {
        c.readEnabled = true;
        c.WakeLocked();
    }
    if (n < 0) {
        return FromErrno(err);
    }
    received = int32(n);
    if (from) {
        if (msg.msg_namelen > 0 && c.type == SOCK_DGRAM) {
            StoreAddress(from, ss, msg.msg_namelen);
        } else {
            *from = SockAddrRecord();
        }
    }
    // The part that fitted is delivered and the rest is lost: a 1500-byte datagram read into 1000
    // bytes gives received 1000 together with WSAEMSGSIZE. On the plain path msg_flags is still 0.
    if (c.type == SOCK_DGRAM && (msg.msg_flags & MSG_TRUNC)) {
        return Done(WSAEMSGSIZE);
    }
    return Done(0);
}

uint32 SocketBytesAvailable(SocketHandle socket, int32& available)
{
    available = 0;
    if (!socket) {
        return Done(WSAENOTSOCK);
    }
    SocketCore& c = *socket->core;
    std::lock_guard<std::mutex> lock(c.m);
    if (c.fd < 0) {
        return Done(WSAENOTSOCK);
    }
    if (c.listening) {
        return Done(0);  // FIONREAD refuses listeners here; WinSock answers 0
    }
    int n = 0;
    if (ioctl(c.fd, FIONREAD, &n) != 0) {
        return FromErrno(errno);
    }
    available = int32(n);
    return Done(0);
}

// The return value tells whether the query worked, code what the socket had pending. Fetching
// clears the error, and Translate reads the same one, so it can be seen in only one of the two
// places.
uint32 SocketPendingError(SocketHandle socket, int32& code)
{
    code = 0;
    if (!socket) {
        return Done(WSAENOTSOCK);
    }
    SocketCore& c = *socket->core;
    std::lock_guard<std::mutex> lock(c.m);
    if (c.fd < 0) {
        return Done(WSAENOTSOCK);
    }
    int err = 0;
    socklen_t len = sizeof err;
    if (getsockopt(c.fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0) {
        return FromErrno(errno);
    }
    code = int32(WsaErrorFromErrno(err));
    return Done(0);
}

uint32 SocketLocalAddress(SocketHandle socket, SockAddrRecord& out)
{
    out = SockAddrRecord();
    if (!socket) {
        return Done(WSAENOTSOCK);
    }
    SocketCore& c = *socket->core;
    std::lock_guard<std::mutex> lock(c.m);
    if (c.fd < 0) {
        return Done(WSAENOTSOCK);
    }
    sockaddr_storage ss{};
    socklen_t len = sizeof ss;
    if (getsockname(c.fd, reinterpret_cast<sockaddr*>(&ss), &len) != 0) {
        return FromErrno(errno);
    }
    StoreAddress(&out, ss, len);
    return Done(0);
}

// Reads without the lock, which holds because type is set once in NewCore and never changed.
bool SocketIsDatagram(SocketHandle socket)
{
    return socket && socket->core->type == SOCK_DGRAM;
}

uint32 SocketSetOption(SocketHandle socket, SocketOption option, int value)
{
    if (!socket) {
        return Done(WSAENOTSOCK);
    }
    SocketCore& c = *socket->core;
    std::lock_guard<std::mutex> lock(c.m);
    if (c.fd < 0) {
        return Done(WSAENOTSOCK);
    }
    int level = SOL_SOCKET;
    int name = 0;
    // The multicast and ICMP options exist once per IP version, and the one set must match the
    // family the socket was created with.
    const bool v6 = c.family == AF_INET6;
    switch (option) {
    case SocketOption::Broadcast:
        name = SO_BROADCAST;
        break;
    case SocketOption::ReuseAddress:
        name = SO_REUSEADDR;
        break;
    case SocketOption::NoDelay:
        level = IPPROTO_TCP;
        name = TCP_NODELAY;
        break;
    case SocketOption::SendBuffer:
        name = SO_SNDBUF;
        break;
    case SocketOption::ReceiveBuffer:
        name = SO_RCVBUF;
        break;
    case SocketOption::MulticastTtl:
        level = v6 ? IPPROTO_IPV6 : IPPROTO_IP;
        name = v6 ? IPV6_MULTICAST_HOPS : IP_MULTICAST_TTL;
        break;
    case SocketOption::IcmpErrors:
        level = v6 ? IPPROTO_IPV6 : IPPROTO_IP;
        name = v6 ? IPV6_RECVERR : IP_RECVERR;
        value = value ? 1 : 0;
        break;
    }
    if (setsockopt(c.fd, level, name, &value, sizeof value) != 0) {
        return FromErrno(errno);
    }
    return Done(0);
}

uint32 SocketSetKeepAlive(SocketHandle socket, bool on, uint32 timeMs, uint32 intervalMs)
{
    if (!socket) {
        return Done(WSAENOTSOCK);
    }
    SocketCore& c = *socket->core;
    std::lock_guard<std::mutex> lock(c.m);
    if (c.fd < 0) {
        return Done(WSAENOTSOCK);
    }
    const int enable = on ? 1 : 0;
    if (setsockopt(c.fd, SOL_SOCKET, SO_KEEPALIVE, &enable, sizeof enable) != 0) {
        return FromErrno(errno);
    }
    if (!on) {
        return Done(0);
    }
    // Whole seconds here; the kernel takes at most 32767.
    auto seconds = [](uint32 ms) {
        // Rounds up, so 1500 ms becomes 2 s, and 0 becomes 1 because the kernel refuses zero. The
        // sum is done in 64 bits, since adding 999 to a large uint32 would wrap.
        const int s = int(std::min<uint64>((uint64(ms) + 999) / 1000, 32767));
        return s > 0 ? s : 1;
    };
    const int idle = seconds(timeMs);
    const int interval = seconds(intervalMs);
    if (setsockopt(c.fd, IPPROTO_TCP, TCP_KEEPIDLE, &idle, sizeof idle) != 0 ||
        setsockopt(c.fd, IPPROTO_TCP, TCP_KEEPINTVL, &interval, sizeof interval) != 0) {
        return FromErrno(errno);
    }
    return Done(0);
}

uint32 SocketGetKeepAlive(SocketHandle socket, bool& on, int& idleSeconds, int& intervalSeconds)
{
    on = false;
    idleSeconds = 0;
    intervalSeconds = 0;
    if (!socket) {
        return Done(WSAENOTSOCK);
    }
    SocketCore& c = *socket->core;
    std::lock_guard<std::mutex> lock(c.m);
    if (c.fd < 0) {
        return Done(WSAENOTSOCK);
    }
    int enabled = 0;
    socklen_t len = sizeof enabled;
    if (getsockopt(c.fd, SOL_SOCKET, SO_KEEPALIVE, &enabled, &len) != 0) {
        return FromErrno(errno);
    }
    // getsockopt overwrites len with the size it stored, so it is set again before each query.
    len = sizeof idleSeconds;
    if (getsockopt(c.fd, IPPROTO_TCP, TCP_KEEPIDLE, &idleSeconds, &len) != 0) {
        return FromErrno(errno);
    }
    len = sizeof intervalSeconds;
    if (getsockopt(c.fd, IPPROTO_TCP, TCP_KEEPINTVL, &intervalSeconds, &len) != 0) {
        return FromErrno(errno);
    }
    // Set last, so a failed query leaves it false.
    on = enabled != 0;
    return Done(0);
}

// The group's family decides the request. IPv4 names the interface by its local address, IPv6 by
// the scope id in local. Without a local address of the same family the kernel chooses the
// interface.
uint32 SocketMembership(SocketHandle socket, bool join, const SockAddrRecord& group, const SockAddrRecord* local)
{
    if (!socket) {
        return Done(WSAENOTSOCK);
    }
    SocketCore& c = *socket->core;
    std::lock_guard<std::mutex> lock(c.m);
    if (c.fd < 0) {
        return Done(WSAENOTSOCK);
    }
    const int family = SockAddrFamily(group);
    int rc = -1;
    if (family == AF_INET) {
        ip_mreq req{};
        req.imr_multiaddr = reinterpret_cast<const sockaddr_in*>(group.address)->sin_addr;
        req.imr_interface.s_addr = htonl(INADDR_ANY);
        if (local && SockAddrFamily(*local) == AF_INET) {
            req.imr_interface = reinterpret_cast<const sockaddr_in*>(local->address)->sin_addr;
        }
        rc = setsockopt(c.fd, IPPROTO_IP, join ? IP_ADD_MEMBERSHIP : IP_DROP_MEMBERSHIP, &req, sizeof req);
    } else if (family == AF_INET6) {
        ipv6_mreq req{};
        req.ipv6mr_multiaddr = reinterpret_cast<const sockaddr_in6*>(group.address)->sin6_addr;
        if (local && SockAddrFamily(*local) == AF_INET6) {
            req.ipv6mr_interface = reinterpret_cast<const sockaddr_in6*>(local->address)->sin6_scope_id;
        }
        rc = setsockopt(c.fd, IPPROTO_IPV6, join ? IPV6_ADD_MEMBERSHIP : IPV6_DROP_MEMBERSHIP, &req, sizeof req);
    } else {
        return Done(WSAEAFNOSUPPORT);
    }
    if (rc != 0) {
        return FromErrno(errno);
    }
    return Done(0);
}

uint32 SocketMaxMessageSize(SocketHandle socket, int32& size)
{
    size = 0;
    if (!socket) {
        return Done(WSAENOTSOCK);
    }
    const SocketCore& c = *socket->core;
    if (c.type != SOCK_DGRAM) {
        size = INT32_MAX;
    } else {
        // 65535 less the IP (IPv4 only) and UDP headers.
        size = c.family == AF_INET6 ? 65527 : 65507;
    }
    return Done(0);
}

// Takes only the first result of the lookup. A null or empty host gives the wildcard address when
// passive is set and the loopback address otherwise.
uint32 ResolveSocketAddress(const char* host, const char* port, int family, bool passive, bool numericHost,
                            SockAddrRecord& out)
{
    out = SockAddrRecord();
    addrinfo hints{};
    hints.ai_family = SocketNativeFamily(family);
    hints.ai_flags = (passive ? AI_PASSIVE : 0) | (numericHost ? AI_NUMERICHOST : 0);
    addrinfo* list = nullptr;
    const int rc = getaddrinfo(host && *host ? host : nullptr, port, &hints, &list);
    if (rc != 0) {
        return Done(FromGai(rc));
    }
    if (!list || !list->ai_addr) {
        if (list) {
            freeaddrinfo(list);
        }
        return Done(WSANO_DATA);
    }
    const size_t n = std::min<size_t>(list->ai_addrlen, sizeof out.address);
    std::memcpy(out.address, list->ai_addr, n);
    out.length = int32(n);
    freeaddrinfo(list);
    return Done(0);
}

int SockAddrFamily(const SockAddrRecord& address)
{
    // The cast keeps the comparison signed; against a plain sizeof a negative length would turn
    // into a huge unsigned value and pass. Too short a record gives 0, which matches neither IP
    // family.
    if (address.length < int32(sizeof(sa_family_t))) {
        return 0;
    }
    sa_family_t family;
    std::memcpy(&family, address.address, sizeof family);
    return family;
}

// The port is added only when asked for and not 0. For IPv6 with scope 2 and port 80 the result
// has the form [text%2]:80; the brackets keep the port apart from the colons of the address.
// Unknown or short records give an empty string.
std::string SockAddrToText(const SockAddrRecord& address, bool withPort)
{
    char buf[INET6_ADDRSTRLEN] = {};
    const int family = SockAddrFamily(address);
    if (family == AF_INET && address.length >= int32(sizeof(sockaddr_in))) {
        sockaddr_in s;
        std::memcpy(&s, address.address, sizeof s);
        if (!inet_ntop(AF_INET, &s.sin_addr, buf, sizeof buf)) {
            return std::string();
        }
        std::string text = buf;
        if (withPort && s.sin_port != 0) {
            text += ":" + std::to_string(ntohs(s.sin_port));
        }
        return text;
    }
    if (family == AF_INET6 && address.length >= int32(sizeof(sockaddr_in6))) {
        sockaddr_in6 s;
        std::memcpy(&s, address.address, sizeof s);
        if (!inet_ntop(AF_INET6, &s.sin6_addr, buf, sizeof buf)) {
            return std::string();
        }
        std::string text = buf;
        if (s.sin6_scope_id != 0) {
            text += "%" + std::to_string(s.sin6_scope_id);
        }
        if (withPort && s.sin6_port != 0) {
            text = "[" + text + "]:" + std::to_string(ntohs(s.sin6_port));
        }
        return text;
    }
    return std::string();
}

uint16 SockAddrPort(const SockAddrRecord& address)
{
    const int family = SockAddrFamily(address);
    if (family == AF_INET && address.length >= int32(sizeof(sockaddr_in))) {
        sockaddr_in s;
        std::memcpy(&s, address.address, sizeof s);
        return ntohs(s.sin_port);
    }
    if (family == AF_INET6 && address.length >= int32(sizeof(sockaddr_in6))) {
        sockaddr_in6 s;
        std::memcpy(&s, address.address, sizeof s);
        return ntohs(s.sin6_port);
    }
    return 0;
}

// Writes only the port's two bytes, in network order, and leaves the rest as it was. A record of
// another family, or one too short, is not changed.
void SetSockAddrPort(SockAddrRecord& address, uint16 port)
{
    const int family = SockAddrFamily(address);
    const uint16 net = htons(port);
    if (family == AF_INET && address.length >= int32(sizeof(sockaddr_in))) {
        std::memcpy(address.address + offsetof(sockaddr_in, sin_port), &net, sizeof net);
    } else if (family == AF_INET6 && address.length >= int32(sizeof(sockaddr_in6))) {
        std::memcpy(address.address + offsetof(sockaddr_in6, sin6_port), &net, sizeof net);
    }
}

// Compares raw bytes, so port and scope count too, and two empty records are equal.
bool SameSockAddr(const SockAddrRecord& a, const SockAddrRecord& b)
{
    return a.length == b.length && std::memcmp(a.address, b.address, RecordLength(a)) == 0;
}

// With no flags set, an address without a known name is no error: getnameinfo then returns its
// numeric form.
uint32 SockAddrHostName(const SockAddrRecord& address, std::string& name)
{
    name.clear();
    char host[1025] = {};
    const int rc = getnameinfo(reinterpret_cast<const sockaddr*>(address.address), RecordLength(address), host,
                               sizeof host, nullptr, 0, 0);
    if (rc != 0) {
        return Done(FromGai(rc));
    }
    name = host;
    return Done(0);
}

uint32 LocalHostName(std::string& name)
{
    char host[1025] = {};
    // One byte less than the zeroed buffer is offered, so the name stays terminated even when it
    // is cut off.
    if (gethostname(host, sizeof host - 1) != 0) {
        name.clear();
        return FromErrno(errno);
    }
    name = host;
    return Done(0);
}

NetEventHandle NetEventCreate()
{
    return new NetEventObject();
}

void NetEventClose(NetEventHandle event)
{
    delete event;
}

// Sets the wanted events for a socket; a null event is accepted only with mask 0, which turns
// reporting off. Recorded events outside the new mask are dropped, the others stay.
uint32 NetEventSelect(SocketHandle socket, NetEventHandle event, int32 mask)
{
    if (!socket) {
        return Done(WSAENOTSOCK);
    }
    if (!event && mask != 0) {
        return Done(WSAEINVAL);
    }
    std::shared_ptr<SocketCore> core = socket->core;
    if (event) {
        std::lock_guard<std::mutex> lock(event->m);
        event->core = core;
    }
    std::lock_guard<std::mutex> lock(core->m);
    if (core->fd < 0) {
        return Done(WSAENOTSOCK);
    }
    core->selected = mask;
    core->pending &= mask;
    // Selecting again records every event whose condition holds now.
    core->readEnabled = true;
    core->writeEnabled = true;
    core->acceptEnabled = true;
    core->WakeLocked();
    return Done(0);
}

// Hands out the recorded events and clears them with their errors. This does not arm them again:
// after FD_READ the caller still has to receive before another FD_READ can come.
uint32 NetEventEnum(SocketHandle socket, NetEventHandle event, NetworkEvents& out)
{
    out = NetworkEvents();
    (void)event;
    if (!socket) {
        return Done(WSAENOTSOCK);
    }
    SocketCore& c = *socket->core;
    std::lock_guard<std::mutex> lock(c.m);
    if (c.fd < 0) {
        return Done(WSAENOTSOCK);
    }
    out.networkEvents = c.pending & c.selected;
    for (int i = 0; i < FD_MAX_EVENTS; ++i) {
        if (out.networkEvents & (1 << i)) {
            out.errorCodes[i] = c.errors[i];
        }
        c.errors[i] = 0;
    }
    c.pending = 0;
    return Done(0);
}

NetWaiterHandle NetWaiterCreate()
{
    const int fd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (fd < 0) {
        SetLastErrorFromErrno(errno);
        return nullptr;
    }
    auto waiter = new NetWaiterObject();
    waiter->core = std::make_shared<WaiterCore>();
    waiter->core->eventFd = fd;
    return waiter;
}

void NetWaiterClose(NetWaiterHandle waiter)
{
    delete waiter;
}

// May be called from another thread. The flag is set before the wake, so the thread that returns
// from poll finds it. An interruption that comes while nobody waits is kept for the next wait.
void NetWaiterInterrupt(NetWaiterHandle waiter)
{
    if (waiter) {
        waiter->core->interrupted.store(true);
        waiter->core->Wake();
    }
}

// Returns kWaitObject0 plus the lowest index with a recorded event. An interruption and an elapsed
// time both give kWaitTimeout, and recorded events are preferred to either. Muted and null entries
// are skipped but keep their index.
uint32 NetWaitForEvents(NetWaiterHandle waiter, uint32 count, const NetEventHandle* events, const bool* muted,
                        uint32 timeoutMs)
{
    if (!waiter || count > kMaxNetEvents || (count > 0 && !events)) {
        SetLastError(WSAEINVAL);
        return kWaitFailed;
    }
    const int64 start = MonotonicNs();
    const std::thread::id self = std::this_thread::get_id();
    std::vector<pollfd>& fds = waiter->fds;
    std::vector<std::shared_ptr<SocketCore>>& cores = waiter->cores;
    // The extra last slot holds the waiter's eventfd.
    fds.resize(count + 1);
    cores.resize(count);

    // Looks at the cores, not at the poll results, so it also finds events recorded in an earlier
    // wait. If one poll brings events for entries 0 and 3, this wait returns 0, and 3 follows once
    // 0 has been enumerated.
    auto firstReady = [&]() -> int {
        for (uint32 i = 0; i < count; ++i) {
            if (!cores[i]) {
                continue;
            }
            std::lock_guard<std::mutex> lock(cores[i]->m);
            if (cores[i]->pending & cores[i]->selected) {
                return int(i);
            }
        }
        return -1;
    };

    for (;;) {
        for (uint32 i = 0; i < count; ++i) {
            // poll skips negative descriptors, so an entry with nothing to wait for keeps its
            // place in the array.
            fds[i].fd = -1;
            fds[i].events = 0;
            fds[i].revents = 0;
            cores[i].reset();
            if ((muted && muted[i]) || !events[i]) {
                continue;
            }
            {
                std::lock_guard<std::mutex> lock(events[i]->m);
                cores[i] = events[i]->core;
            }
            if (!cores[i]) {
                continue;
            }
            SocketCore& c = *cores[i];
            std::lock_guard<std::mutex> lock(c.m);
            if (c.waiter != waiter->core) {
                c.waiter = waiter->core;
            }
            // Registering and reading the interest happen under one lock. A change made by another
            // thread is either already in the interest or finds this waiter and wakes it, so none
            // is lost before poll starts.
            c.waiterThread = self;
            short interest = 0;
            if (Interest(c, interest)) {
                fds[i].fd = c.fd;
                fds[i].events = interest;
            }
        }
        // Checked before polling, because a socket whose close is already recorded is no longer
        // polled and would never end the wait.
        int ready = firstReady();
        if (ready >= 0) {
            return kWaitObject0 + uint32(ready);
        }
        if (waiter->core->interrupted.exchange(false)) {
            return kWaitTimeout;
        }
        int waitMs = -1;
        if (timeoutMs != kInfinite) {
            // Counted from the start of the call, so wakes do not lengthen the wait: with a
            // timeout of 100 ms and 30.9 ms gone, elapsedMs is 30 and poll gets 70. When poll runs
            // out, the loop comes back here and returns.
            const int64 elapsedMs = (MonotonicNs() - start) / 1000000;
            if (elapsedMs >= int64(timeoutMs)) {
                return kWaitTimeout;
            }
            waitMs = int(int64(timeoutMs) - elapsedMs);
        }
        fds[count].fd = waiter->core->eventFd;
        fds[count].events = POLLIN;
        fds[count].revents = 0;
        const int n = poll(fds.data(), nfds_t(count + 1), waitMs);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            SetLastError(WsaErrorFromErrno(errno));
            return kWaitFailed;
        }
        if (fds[count].revents) {
            // Emptied before the flag is read further down; a wake that arrives later stays in the
            // counter and ends the next poll.
            waiter->core->Drain();
        }
        for (uint32 i = 0; i < count; ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0 || !cores[i]) {
                continue;
            }
            SocketCore& c = *cores[i];
            std::lock_guard<std::mutex> lock(c.m);
            // A socket closed during the poll may share its old number with a new one.
            if (c.fd == fds[i].fd && !(fds[i].revents & POLLNVAL)) {
                Translate(c, fds[i].revents);
            }
        }
        ready = firstReady();
        if (ready >= 0) {
            return kWaitObject0 + uint32(ready);
        }
        if (waiter->core->interrupted.exchange(false)) {
            return kWaitTimeout;
        }
    }
}

}  // namespace Platform
