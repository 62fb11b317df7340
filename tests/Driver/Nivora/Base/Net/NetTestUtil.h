// Helpers of the socket tests: waits with a deadline, plain blocking peers
// on loopback and the names of this process's threads.
#pragma once

#include "Base/XJSocket.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace nettest {

// Polls the condition every millisecond until it holds or the time is up.
inline bool WaitFor(const std::function<bool()>& condition, int timeoutMs = 20000)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= end) {
            return condition();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

inline int CountThreadsNamed(const std::string& name)
{
    int count = 0;
    DIR* dir = opendir("/proc/self/task");
    if (!dir) {
        return -1;
    }
    while (dirent* e = readdir(dir)) {
        if (e->d_name[0] == '.') {
            continue;
        }
        std::ifstream comm(std::string("/proc/self/task/") + e->d_name + "/comm");
        std::string line;
        std::getline(comm, line);
        count += line == name;
    }
    closedir(dir);
    return count;
}

// The local port of a bound XJSocket.
inline int LocalPort(XJSocket& socket)
{
    char ip[64] = {};
    int32 port = 0;
    if (!socket.GetLocalAddress(nullptr, 0, ip, sizeof ip, &port)) {
        return -1;
    }
    return port;
}

// A plain blocking BSD socket as the other end of a test.
class Peer {
public:
    Peer() = default;
    explicit Peer(int fd) : m_fd(fd) {}
    ~Peer() { Close(); }
    Peer(const Peer&) = delete;
    Peer& operator=(const Peer&) = delete;
    Peer(Peer&& other) noexcept : m_fd(other.m_fd) { other.m_fd = -1; }

    int Fd() const { return m_fd; }
    void Close()
    {
        if (m_fd >= 0) {
            ::close(m_fd);
            m_fd = -1;
        }
    }
    // Reset instead of an orderly close.
    void Abort()
    {
        linger lg{1, 0};
        setsockopt(m_fd, SOL_SOCKET, SO_LINGER, &lg, sizeof lg);
        Close();
    }

    static sockaddr_in Loopback(int port)
    {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(uint16_t(port));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        return a;
    }

    // Listening on 127.0.0.1 at an ephemeral port.
    static Peer Listener(int backlog = 16)
    {
        Peer p(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
        sockaddr_in a = Loopback(0);
        bind(p.m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        listen(p.m_fd, backlog);
        return p;
    }
    static Peer Udp()
    {
        Peer p(socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
        sockaddr_in a = Loopback(0);
        bind(p.m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        return p;
    }
    static Peer Connect(int port)
    {
        Peer p(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
        sockaddr_in a = Loopback(port);
        if (connect(p.m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
            p.Close();
        }
        return p;
    }
    int Port() const
    {
        sockaddr_in a{};
        socklen_t len = sizeof a;
        getsockname(m_fd, reinterpret_cast<sockaddr*>(&a), &len);
        return ntohs(a.sin_port);
    }
    // Accepts within the time or gives an invalid peer.
    Peer Accept(int timeoutMs = 20000)
    {
        pollfd p{m_fd, POLLIN, 0};
        if (poll(&p, 1, timeoutMs) != 1) {
            return Peer();
        }
        return Peer(accept(m_fd, nullptr, nullptr));
    }
    bool SendAll(const void* data, size_t length)
    {
        const char* p = static_cast<const char*>(data);
        while (length > 0) {
            const ssize_t n = send(m_fd, p, length, MSG_NOSIGNAL);
            if (n <= 0) {
                return false;
            }
            p += n;
            length -= size_t(n);
        }
        return true;
    }
    bool SendAll(const std::string& s) { return SendAll(s.data(), s.size()); }
    // Reads until count bytes came, the peer closed or the time is up.
    std::string Receive(size_t count, int timeoutMs = 20000)
    {
        std::string out;
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        char buf[65536];
        while (out.size() < count) {
            const int left = int(
                std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count());
            pollfd p{m_fd, POLLIN, 0};
            if (left <= 0 || poll(&p, 1, left) != 1) {
                break;
            }
            const ssize_t n = recv(m_fd, buf, std::min(sizeof buf, count - out.size()), 0);
            if (n <= 0) {
                break;
            }
            out.append(buf, size_t(n));
        }
        return out;
    }
    // True when the peer closed (or reset) within the time.
    bool SeesClose(int timeoutMs = 20000)
    {
        pollfd p{m_fd, POLLIN, 0};
        if (poll(&p, 1, timeoutMs) != 1) {
            return false;
        }
        char c;
        return recv(m_fd, &c, 1, 0) <= 0;
    }
    bool SendTo(const std::string& data, int port)
    {
        sockaddr_in a = Loopback(port);
        return sendto(m_fd, data.data(), data.size(), 0, reinterpret_cast<sockaddr*>(&a), sizeof a) ==
               ssize_t(data.size());
    }
    // One datagram within the time; empty when none came.
    std::string ReceiveFrom(int* fromPort = nullptr, int timeoutMs = 20000)
    {
        pollfd p{m_fd, POLLIN, 0};
        if (poll(&p, 1, timeoutMs) != 1) {
            return std::string();
        }
        char buf[65536];
        sockaddr_in from{};
        socklen_t len = sizeof from;
        const ssize_t n = recvfrom(m_fd, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &len);
        if (fromPort) {
            *fromPort = ntohs(from.sin_port);
        }
        return n > 0 ? std::string(buf, size_t(n)) : std::string();
    }

private:
    int m_fd = -1;
};

// Takes everything an XJSocket's receive queue holds.
inline std::string TakeQueued(XJSocket& socket)
{
    std::string out;
    const int32 size = socket.GetInternalDataSize(true);
    if (size <= 0) {
        return out;
    }
    std::vector<char> buf(static_cast<size_t>(size));
    int32 length = size;
    const int32 got = socket.GetInternalData(buf.data(), &length);
    out.assign(buf.data(), size_t(got));
    return out;
}

// Bytes that tell their position, so a lost or doubled piece shows.
inline std::string Pattern(size_t length, uint32_t seed = 1)
{
    std::string s(length, '\0');
    uint32_t x = seed;
    for (size_t i = 0; i < length; ++i) {
        x = x * 1103515245u + 12345u;
        s[i] = char(x >> 16);
    }
    return s;
}

}  // namespace nettest
