// Plain blocking UDP peers on loopback for the TFTP client tests, and a
// real tftpd-hpa in a temporary root.
#pragma once

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

// POSIX leaves this declaration to the program. TftpServer::Start passes it to posix_spawn so that
// the server inherits the environment of the test.
extern char** environ;

namespace tftptest {

// One UDP socket bound to 127.0.0.1 on a free port.
class UdpPeer {
public:
    // The address keeps port 0, which asks the kernel for a free port, and getsockname reads back
    // the one it chose. When socket or bind fails, m_Port stays 0, so Port() == 0 is how a caller
    // sees the failure.
    UdpPeer()
    {
        m_Fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (m_Fd >= 0 && bind(m_Fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0) {
            socklen_t length = sizeof(address);
            getsockname(m_Fd, reinterpret_cast<sockaddr*>(&address), &length);
            m_Port = ntohs(address.sin_port);
        }
    }
    ~UdpPeer()
    {
        if (m_Fd >= 0) {
            close(m_Fd);
        }
    }
    // A copy would close the same descriptor a second time.
    UdpPeer(const UdpPeer&) = delete;
    UdpPeer& operator=(const UdpPeer&) = delete;

    int Port() const { return m_Port; }

    // The next datagram within timeoutMs; false when none came.
    bool Receive(std::string& data, int timeoutMs, sockaddr_in* from = nullptr)
    {
        pollfd p{m_Fd, POLLIN, 0};
        // poll gives 0 on timeout and -1 on error, and both count as no datagram. A negative
        // descriptor is ignored by poll, so a peer without a socket just waits out the timeout.
        if (poll(&p, 1, timeoutMs) <= 0) {
            return false;
        }
        // Room for 2048 bytes, which is a TFTP data packet with up to 2044 bytes after its 4-byte
        // head. The rest of a longer datagram is dropped by recvfrom.
        char buffer[2048];
        sockaddr_in sender{};
        socklen_t length = sizeof(sender);
        const ssize_t n = recvfrom(m_Fd, buffer, sizeof(buffer), 0, reinterpret_cast<sockaddr*>(&sender), &length);
        if (n < 0) {
            return false;
        }
        // n can be 0: an empty datagram is a success with empty data.
        data.assign(buffer, size_t(n));
        // Set only on success, so after a timeout Reply still goes to the earlier sender.
        m_LastSender = sender;
        if (from) {
            *from = sender;
        }
        return true;
    }

    void SendTo(const std::string& data, const sockaddr_in& to)
    {
        sendto(m_Fd, data.data(), data.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof(to));
    }
    // To the sender of the last datagram this peer received.
    void Reply(const std::string& data) { SendTo(data, m_LastSender); }

    const sockaddr_in& LastSender() const { return m_LastSender; }

private:
    int m_Fd = -1;
    int m_Port = 0;
    sockaddr_in m_LastSender{};
};

// Two bytes in network order: Word(0x0102) gives 01 02. Bits above the low 16 are lost, so block
// 65536 is sent as 0.
inline std::string Word(unsigned value)
{
    return std::string{char(value >> 8), char(value & 0xff)};
}
inline std::string Ack(unsigned block)
{
    return Word(4) + Word(block);
}
// Opcode 3, block number, payload. No length is stored, because the receiver takes it from the
// size of the datagram.
inline std::string Data(unsigned block, const std::string& bytes)
{
    return Word(3) + Word(block) + bytes;
}
// The terminator is added as a counted string, since a "\0" literal would append nothing.
inline std::string Error(unsigned code, const std::string& text)
{
    return Word(5) + Word(code) + text + std::string(1, '\0');
}
// The uint8_t casts keep bytes from 0x80 up from being sign-extended. A position without two bytes
// left gives 0, which is no TFTP opcode, so a short packet fails an opcode comparison.
inline unsigned WordAt(const std::string& packet, size_t pos)
{
    return pos + 1 < packet.size() ? (unsigned(uint8_t(packet[pos])) << 8) | uint8_t(packet[pos + 1]) : 0u;
}

// Repeatable pseudo-random bytes: the same seed gives the same sequence, and a shorter length
// gives a prefix of a longer one. Bits 16 to 23 are taken because the low bits of such a generator
// repeat after a few steps.
inline std::string Pattern(size_t length, unsigned seed)
{
    std::string out(length, '\0');
    unsigned x = seed * 2654435761u + 1;
    for (size_t i = 0; i < length; ++i) {
        x = x * 1103515245u + 12345u;
        out[i] = char(x >> 16);
    }
    return out;
}

// A file that cannot be opened gives an empty string, just as an empty file does.
inline std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// A free UDP port on loopback at the time of asking.
inline int FreeUdpPort()
{
    // The probe closes its socket on return, which lets a server bind the port but also leaves it
    // unreserved until then.
    UdpPeer probe;
    return probe.Port();
}

// tftpd-hpa in the foreground on 127.0.0.1, serving a temporary root in
// which files may be created.
class TftpServer {
public:
    ~TftpServer() { Stop(); }

    // True means that the process was spawned, not that it is listening yet; a failed bind shows
    // later in Running(). m_Pid holds one process, so an earlier one must have ended first. The
    // root is kept until Stop, so files outlive a restart.
    bool Start(int port)
    {
        // A writable array, because mkdtemp replaces the X characters in place.
        char pattern[] = "/tmp/nivora-tftp-XXXXXX";
        if (m_Root.empty()) {
            if (!mkdtemp(pattern)) {
                return false;
            }
            m_Root = pattern;
        }
        // mkdtemp makes the directory accessible to its owner only, so the server has to run as
        // the user who owns it.
        const passwd* user = getpwuid(geteuid());
        std::string userName = user ? user->pw_name : "root";
        std::string address = "127.0.0.1:" + std::to_string(port);
        std::string program = "/usr/sbin/in.tftpd";
        // With -L the spawned process stays the server itself, so m_Pid can be signalled and
        // waited for. Without it the server would detach into another process.
        std::string a1 = "-L", a2 = "-s", a3 = "-c", a4 = "-u", a5 = "-a";
        char* argv[] = {&program[0],  &a1[0], &a2[0],      &a3[0],     &a4[0],
                        &userName[0], &a5[0], &address[0], &m_Root[0], nullptr};
        if (posix_spawn(&m_Pid, program.c_str(), nullptr, nullptr, argv, environ) != 0) {
            // After a failed spawn the pid is unspecified, and -1 keeps Running and Stop away from
            // it.
            m_Pid = -1;
            return false;
        }
        m_Port = port;
        return true;
    }

    // False once the server has ended (for example, the port was taken).
    bool Running()
    {
        int status = 0;
        // A successful waitpid reaps the child, after which the kernel may reuse its pid. Clearing
        // m_Pid keeps Stop from signalling an unrelated process.
        if (m_Pid > 0 && waitpid(m_Pid, &status, WNOHANG) == m_Pid) {
            m_Pid = -1;
        }
        return m_Pid > 0;
    }

    // May be called repeatedly, as each half tests its own state. The root goes last, when the
    // server has been reaped and can create no more files in it.
    void Stop()
    {
        if (m_Pid > 0) {
            kill(m_Pid, SIGTERM);
            int status = 0;
            const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
            while (waitpid(m_Pid, &status, WNOHANG) != m_Pid) {
                // After five seconds the server is killed outright, and the blocking waitpid then
                // collects it.
                if (std::chrono::steady_clock::now() > end) {
                    kill(m_Pid, SIGKILL);
                    waitpid(m_Pid, &status, 0);
                    break;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
            m_Pid = -1;
        }
        if (!m_Root.empty()) {
            RemoveTree(m_Root);
            m_Root.clear();
        }
    }

    const std::string& Root() const { return m_Root; }
    int Port() const { return m_Port; }

private:
    static void RemoveTree(const std::string& dir)
    {
        // Only plain files are created in the root.
        if (DIR* d = opendir(dir.c_str())) {
            while (dirent* e = readdir(d)) {
                if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) {
                    unlink((dir + "/" + e->d_name).c_str());
                }
            }
            closedir(d);
        }
        rmdir(dir.c_str());
    }

    // -1 when there is no child to reap. The tests for > 0 matter, because kill with -1 would
    // signal every process the user may signal.
    pid_t m_Pid = -1;
    int m_Port = 0;
    std::string m_Root;
};

}  // namespace tftptest
