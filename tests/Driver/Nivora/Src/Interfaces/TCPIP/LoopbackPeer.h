// The other side of the TCP/IP interface in tests: plain BSD sockets on
// loopback, and socat started from an argument list.
#pragma once

#include <string>
#include <sys/types.h>

namespace TcpipTest {

// A port of the family that was free a moment ago, below the range the
// kernel gives outgoing connections (bound to port 0 where that fails).
int FreePort(bool ipv6, bool udp);
// "127.0.0.1" or "::1".
const char* Loopback(bool ipv6);

// One socket of a test peer; closed by the destructor.
class PeerSocket {
public:
    PeerSocket() = default;
    ~PeerSocket();
    PeerSocket(const PeerSocket&) = delete;
    PeerSocket& operator=(const PeerSocket&) = delete;

    // A stream connection from localIp (empty: any) to host:port.
    bool Connect(const char* host, int port, const char* localIp = "");
    // A datagram socket bound to localIp:localPort (port 0: any).
    bool OpenUdp(const char* localIp, int localPort);
    // A listening stream socket on ip:port (port 0: any).
    bool Listen(const char* ip, int port);
    // The next connection of a listening socket, within timeoutMs.
    bool Accept(PeerSocket& connection, int timeoutMs = 20000);

    bool Send(const std::string& bytes);
    bool SendTo(const std::string& bytes, const char* host, int port);
    // Whatever comes within timeoutMs, until want bytes are there (stream)
    // or one datagram came; empty on time-out.
    std::string Receive(size_t want, int timeoutMs = 20000, std::string* fromIp = nullptr, int* fromPort = nullptr);
    // True once the other side closed or reset the connection.
    bool WaitForClosed(int timeoutMs = 20000);
    // Closes with a reset instead of an orderly close.
    void Reset();
    void Close();

    int LocalPort() const;
    int Fd() const { return m_Fd; }

private:
    int m_Fd = -1;
    bool m_Ipv6 = false;
};

// socat started in a process group of its own, so that killing it also ends
// the processes it forked for each connection.
class Socat {
public:
    explicit Socat(const std::string& listenAddress, const std::string& target = "EXEC:cat");
    ~Socat();
    Socat(const Socat&) = delete;
    Socat& operator=(const Socat&) = delete;

    // Until something listens on the port (ipv6 or not).
    bool WaitListening(int port, bool ipv6, int timeoutMs = 20000);
    void Kill();
    bool Started() const { return m_Pid > 0; }

private:
    pid_t m_Pid = -1;
};

}  // namespace TcpipTest
