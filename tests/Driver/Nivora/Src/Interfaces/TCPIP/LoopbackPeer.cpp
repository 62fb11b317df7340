/*
 * Gives the tests real sockets and a socat process to talk to over loopback. Addresses pass
 * through MakeAddr on the way into the socket calls and through AddrText on the way out, so IPv4
 * and IPv6 share the same code. A PeerSocket owns one descriptor, and opening it again first
 * closes the old one. Waits run against a steady-clock deadline, so a silent peer ends in a
 * time-out rather than a hang. Socat owns one child process group, which is killed and reaped at
 * the latest by the destructor.
 */
#include "LoopbackPeer.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <random>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace TcpipTest {

namespace {

// Fills out with a numeric address and len with the size that bind, connect and sendto expect for
// its family. Host names are not resolved: "localhost" makes inet_pton fail and the result is
// false.
bool MakeAddr(const char* ip, int port, sockaddr_storage& out, socklen_t& len)
{
    std::memset(&out, 0, sizeof out);
    // A colon occurs in every IPv6 text and in no dotted IPv4 one, so it decides the family.
    const bool v6 = ip && std::strchr(ip, ':');
    if (v6) {
        auto* a = reinterpret_cast<sockaddr_in6*>(&out);
        a->sin6_family = AF_INET6;
        a->sin6_port = htons(uint16_t(port));
        if (inet_pton(AF_INET6, ip, &a->sin6_addr) != 1) {
            return false;
        }
        len = sizeof *a;
    } else {
        auto* a = reinterpret_cast<sockaddr_in*>(&out);
        a->sin_family = AF_INET;
        a->sin_port = htons(uint16_t(port));
        // A null or empty ip skips the conversion and leaves the zeroed address, which is
        // INADDR_ANY.
        if (ip && *ip && inet_pton(AF_INET, ip, &a->sin_addr) != 1) {
            return false;
        }
        len = sizeof *a;
    }
    return true;
}

// The reverse of MakeAddr: returns the numeric address and, if port is not null, stores the port
// in host byte order.
std::string AddrText(const sockaddr_storage& a, int* port)
{
    char buf[INET6_ADDRSTRLEN] = {};
    if (a.ss_family == AF_INET6) {
        const auto* s = reinterpret_cast<const sockaddr_in6*>(&a);
        inet_ntop(AF_INET6, &s->sin6_addr, buf, sizeof buf);
        if (port) {
            *port = ntohs(s->sin6_port);
        }
    } else {
        const auto* s = reinterpret_cast<const sockaddr_in*>(&a);
        inet_ntop(AF_INET, &s->sin_addr, buf, sizeof buf);
        if (port) {
            *port = ntohs(s->sin_port);
        }
    }
    return buf;
}

// Whether a socket of the family is bound to port (no SO_REUSEADDR).
bool PortTaken(bool ipv6, bool udp, int port)
{
    const int fd = ::socket(ipv6 ? AF_INET6 : AF_INET, udp ? SOCK_DGRAM : SOCK_STREAM, 0);
    if (fd < 0) {
        // Without a socket nothing can be tested, so the port counts as taken and the caller moves
        // on to another.
        return true;
    }
    sockaddr_storage a;
    socklen_t len;
    MakeAddr(ipv6 ? "::1" : "127.0.0.1", port, a, len);
    // The bind is the test itself, and any bind error counts as taken. The descriptor is closed
    // right after, so the port is not reserved for the caller.
    const bool taken = ::bind(fd, reinterpret_cast<sockaddr*>(&a), len) != 0;
    ::close(fd);
    return taken;
}

// Whether /proc/net/tcp(6) lists a socket in LISTEN state on port: a
// bound client socket of another test would only block a bind.
bool Listening(bool ipv6, int port)
{
    FILE* f = std::fopen(ipv6 ? "/proc/net/tcp6" : "/proc/net/tcp", "r");
    if (!f) {
        return false;
    }
    char line[512];
    bool found = false;
    while (!found && std::fgets(line, sizeof line, f)) {
        char local[64];
        char remote[64];
        unsigned state = 0;
        // Takes the local address, the remote address and the hexadecimal state. The heading line
        // does not match the pattern and is skipped here.
        if (std::sscanf(line, " %*d: %63s %63s %x", local, remote, &state) != 3) {
            continue;
        }
        const char* colon = std::strrchr(local, ':');
        // The port is the hexadecimal part after the last colon: "0100007F:1F90" gives 0x1F90 =
        // 8080. State 0x0A is LISTEN.
        found = colon && state == 0x0A && int(std::strtoul(colon + 1, nullptr, 16)) == port;
    }
    std::fclose(f);
    return found;
}

// A hang-up or socket error also counts as readable, so the caller's next receive sees it. A
// time-out or a failed poll gives false.
bool WaitReadable(int fd, int timeoutMs)
{
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, timeoutMs) > 0;
}

}  // namespace

const char* Loopback(bool ipv6)
{
    return ipv6 ? "::1" : "127.0.0.1";
}

// Tries random ports below the outgoing range first, then falls back to a port chosen by the
// kernel. Returns -1 if the fallback gets no socket or cannot bind.
int FreePort(bool ipv6, bool udp)
{
    // Below the kernel's range for outgoing connections: a port from that
    // range can be taken as the source port of another test's connect()
    // before the peer under test gets to listen on it.
    int low = 0;
    if (FILE* f = std::fopen("/proc/sys/net/ipv4/ip_local_port_range", "r")) {
        if (std::fscanf(f, "%d", &low) != 1) {
            low = 0;
        }
        std::fclose(f);
    }
    // Keeps the candidates away from the low ports: the smallest accepted value, 12001, gives 2001
    // to 12000, and the common 32768 gives 22768 to 32767. A range that could not be read leaves
    // low at 0 and skips this part.
    if (low > 12000) {
        // The process id is mixed into the seed so that test processes running side by side do not
        // try the same ports in the same order.
        std::mt19937 pick(std::random_device{}() ^ unsigned(::getpid()));
        std::uniform_int_distribution<int> ports(low - 10000, low - 1);
        for (int attempt = 0; attempt < 200; ++attempt) {
            const int port = ports(pick);
            if (!PortTaken(ipv6, udp, port)) {
                return port;
            }
        }
    }
    const int fd = ::socket(ipv6 ? AF_INET6 : AF_INET, udp ? SOCK_DGRAM : SOCK_STREAM, 0);
    if (fd < 0) {
        return -1;
    }
    sockaddr_storage a;
    socklen_t len;
    // Port 0 lets the kernel choose. The number is known only after bind, hence the getsockname
    // below.
    MakeAddr(Loopback(ipv6), 0, a, len);
    int port = -1;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), len) == 0) {
        sockaddr_storage bound{};
        socklen_t blen = sizeof bound;
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &blen);
        AddrText(bound, &port);
    }
    ::close(fd);
    return port;
}

PeerSocket::~PeerSocket()
{
    Close();
}

void PeerSocket::Close()
{
    if (m_Fd >= 0) {
        ::close(m_Fd);
        // Marks the socket as closed, so a second Close, or the destructor after it, does not
        // close a descriptor number that has been reused.
        m_Fd = -1;
    }
}

// If bind or connect fails, the descriptor stays in m_Fd until the next open, Close or the
// destructor.
bool PeerSocket::Connect(const char* host, int port, const char* localIp)
{
    Close();
    sockaddr_storage to;
    socklen_t len;
    if (!MakeAddr(host, port, to, len)) {
        return false;
    }
    m_Ipv6 = to.ss_family == AF_INET6;
    m_Fd = ::socket(to.ss_family, SOCK_STREAM, 0);
    if (m_Fd < 0) {
        return false;
    }
    // Binding before connect fixes the source address that the other side sees. Port 0 leaves the
    // source port to the kernel.
    if (localIp && *localIp) {
        sockaddr_storage from;
        socklen_t flen;
        MakeAddr(localIp, 0, from, flen);
        if (::bind(m_Fd, reinterpret_cast<sockaddr*>(&from), flen) != 0) {
            return false;
        }
    }
    return ::connect(m_Fd, reinterpret_cast<sockaddr*>(&to), len) == 0;
}

bool PeerSocket::OpenUdp(const char* localIp, int localPort)
{
    Close();
    sockaddr_storage a;
    socklen_t len;
    if (!MakeAddr(localIp, localPort, a, len)) {
        return false;
    }
    m_Ipv6 = a.ss_family == AF_INET6;
    m_Fd = ::socket(a.ss_family, SOCK_DGRAM, 0);
    return m_Fd >= 0 && ::bind(m_Fd, reinterpret_cast<sockaddr*>(&a), len) == 0;
}

bool PeerSocket::Listen(const char* ip, int port)
{
    Close();
    sockaddr_storage a;
    socklen_t len;
    if (!MakeAddr(ip, port, a, len)) {
        return false;
    }
    m_Ipv6 = a.ss_family == AF_INET6;
    m_Fd = ::socket(a.ss_family, SOCK_STREAM, 0);
    // Lets the port be bound again while old connections on it are still in TIME_WAIT.
    const int one = 1;
    ::setsockopt(m_Fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    return m_Fd >= 0 && ::bind(m_Fd, reinterpret_cast<sockaddr*>(&a), len) == 0 && ::listen(m_Fd, 8) == 0;
}

// Waits with poll first, because accept on a blocking socket has no time limit. Whatever
// connection held before is closed once a client is there.
bool PeerSocket::Accept(PeerSocket& connection, int timeoutMs)
{
    if (!WaitReadable(m_Fd, timeoutMs)) {
        return false;
    }
    connection.Close();
    connection.m_Fd = ::accept(m_Fd, nullptr, nullptr);
    connection.m_Ipv6 = m_Ipv6;
    return connection.m_Fd >= 0;
}

// A stream send may take just part of the bytes, so the loop goes on from the first unsent one. An
// empty string succeeds without a call.
bool PeerSocket::Send(const std::string& bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        // MSG_NOSIGNAL turns a write to a closed connection into an error return. Without it
        // SIGPIPE would end the test process.
        const ssize_t n = ::send(m_Fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n <= 0) {
            return false;
        }
        done += size_t(n);
    }
    return true;
}

bool PeerSocket::SendTo(const std::string& bytes, const char* host, int port)
{
    sockaddr_storage to;
    socklen_t len;
    if (!MakeAddr(host, port, to, len)) {
        return false;
    }
    return ::sendto(m_Fd, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&to), len) ==
           ssize_t(bytes.size());
}

std::string PeerSocket::Receive(size_t want, int timeoutMs, std::string* fromIp, int* fromPort)
{
    std::string got;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // Holds the largest possible UDP payload, so no datagram is cut off.
    std::vector<char> buf(65536);
    while (got.size() < want) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        // Each pass waits just for what is left until the deadline, so bytes trickling in cannot
        // stretch the total time.
        if (left <= 0 || !WaitReadable(m_Fd, int(left))) {
            break;
        }
        sockaddr_storage from{};
        socklen_t flen = sizeof from;
        const ssize_t n = ::recvfrom(m_Fd, buf.data(), buf.size(), 0, reinterpret_cast<sockaddr*>(&from), &flen);
        // End of stream, an error and an empty datagram all end here, with whatever was collected
        // so far.
        if (n <= 0) {
            break;
        }
        got.append(buf.data(), size_t(n));
        // A datagram brings its sender's address, while a TCP read leaves from empty. That tells
        // the two apart without asking for the socket type.
        if (flen > 0 && from.ss_family != 0) {
            const std::string ip = AddrText(from, fromPort);
            if (fromIp) {
                *fromIp = ip;
            }
            break;  // one datagram
        }
    }
    return got;
}

// Reads and discards incoming data until recv reports the end. Data still queued before the close
// therefore does not hide it.
bool PeerSocket::WaitForClosed(int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    char buf[4096];
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0 || !WaitReadable(m_Fd, int(left))) {
            return false;
        }
        const ssize_t n = ::recv(m_Fd, buf, sizeof buf, 0);
        // 0 is an orderly close and a negative value an error such as a reset; both count as
        // closed.
        if (n <= 0) {
            return true;
        }
    }
}

void PeerSocket::Reset()
{
    if (m_Fd >= 0) {
        // Lingering switched on with a time of 0 makes close drop unsent data and send RST instead
        // of FIN.
        linger l{1, 0};
        ::setsockopt(m_Fd, SOL_SOCKET, SO_LINGER, &l, sizeof l);
    }
    Close();
}

// Tells which port the kernel chose after opening with port 0. Returns -1 if the socket is not
// open.
int PeerSocket::LocalPort() const
{
    sockaddr_storage a{};
    socklen_t len = sizeof a;
    if (m_Fd < 0 || ::getsockname(m_Fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
        return -1;
    }
    int port = -1;
    AddrText(a, &port);
    return port;
}

Socat::Socat(const std::string& listenAddress, const std::string& target)
{
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
    // Group 0 means a new group whose id equals the child's pid, which is what lets Kill address
    // it as -m_Pid.
    posix_spawnattr_setpgroup(&attr, 0);
    std::vector<std::string> args = {"socat", listenAddress, target};
    std::vector<char*> argv;
    for (std::string& a : args) {
        // The pointers refer to the strings in args, so args must stay unchanged and alive until
        // the spawn call has returned.
        argv.push_back(&a[0]);
    }
    argv.push_back(nullptr);
    if (posix_spawnp(&m_Pid, "socat", nullptr, &attr, argv.data(), environ) != 0) {
        m_Pid = -1;
    }
    posix_spawnattr_destroy(&attr);
}

Socat::~Socat()
{
    Kill();
}

bool Socat::WaitListening(int port, bool ipv6, int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < deadline) {
        if (Listening(ipv6, port)) {
            return true;
        }
        int status = 0;
        // Ends the wait early if socat has already exited. waitpid has reaped it then, so the pid
        // is cleared to keep Kill from signalling a number that may belong to another process.
        if (m_Pid > 0 && ::waitpid(m_Pid, &status, WNOHANG) == m_Pid) {
            m_Pid = -1;
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

void Socat::Kill()
{
    // Also protects the call below: kill with -0 would hit the test's own process group, and with
    // -(-1) process 1.
    if (m_Pid <= 0) {
        return;
    }
    ::kill(-m_Pid, SIGKILL);
    // Reaps the child so that it does not stay behind as a zombie.
    int status = 0;
    ::waitpid(m_Pid, &status, 0);
    m_Pid = -1;
}

}  // namespace TcpipTest
