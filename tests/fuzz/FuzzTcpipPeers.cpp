// A sensor's network interface in the roles where the sensor comes to it
// (TCP server, UDP receiver) on loopback, with the sensor at 127.0.0.2 and
// a stranger at 127.0.0.3 sending it the input's bytes. Byte 0:
//   bit 0: the UDP receiver (else the TCP server)
//   bit 1: the sensor address is the wildcard 0.0.0.0 (every peer served)
//   bit 2: a command is sent to the sensor at the end
//   bit 3: another socket holds the port, so that the open fails
// The rest: messages cut at each 0xFF 0xFD pair (at most kMaxMessages); a
// message's first byte: bit 0 the stranger sends it, bit 1 on a new
// connection (TCP), bit 2 the connection then closes, bit 3 with a reset;
// then its bytes. The sensor's bytes are taken below 0x80, the stranger's
// above, so that a stranger's byte in the ring buffer shows; nor may the
// command go to the stranger.
#include "Src/Interfaces/HWTCPIP.h"
#include "Support/FakeSensor.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr size_t kMaxMessages = 8;
const char kSensorIp[] = "127.0.0.2";
const char kStrangerIp[] = "127.0.0.3";

sockaddr_in Address(const char* ip, int port)
{
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(uint16_t(port));
    ::inet_pton(AF_INET, ip, &a.sin_addr);
    return a;
}

// A socket bound to ip (port 0: any).
int BoundSocket(int type, const char* ip, int port = 0)
{
    const int fd = ::socket(AF_INET, type | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return -1;
    }
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    const sockaddr_in a = Address(ip, port);
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

int FreePort(int type)
{
    const int fd = BoundSocket(type, "127.0.0.1");
    sockaddr_in a{};
    socklen_t length = sizeof a;
    const int port =
        fd >= 0 && ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &length) == 0 ? ntohs(a.sin_port) : 0;
    if (fd >= 0) {
        ::close(fd);
    }
    return port;
}

struct Message {
    bool stranger = false;
    bool newConnection = false;
    bool close = false;
    bool reset = false;
    std::string bytes;
};

std::vector<Message> Messages(const uint8_t* data, size_t size)
{
    std::vector<Message> out;
    size_t start = 0;
    for (size_t i = 0; i <= size && out.size() < kMaxMessages; ++i) {
        const bool cut = i + 1 < size && data[i] == 0xFF && data[i + 1] == 0xFD;
        if (!cut && i < size) {
            continue;
        }
        if (i > start) {
            Message m;
            const uint8_t control = data[start];
            m.stranger = (control & 1) != 0;
            m.newConnection = (control & 2) != 0;
            m.close = (control & 4) != 0;
            m.reset = (control & 8) != 0;
            for (size_t k = start + 1; k < i; ++k) {
                m.bytes += char(m.stranger ? (data[k] | 0x80) : (data[k] & 0x7F));
            }
            out.push_back(std::move(m));
        }
        start = i + 2;
        ++i;
    }
    return out;
}

void EndConnection(int& fd, bool reset)
{
    if (fd < 0) {
        return;
    }
    if (reset) {
        const linger l{1, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &l, sizeof l);
    }
    ::close(fd);
    fd = -1;
}

// Whatever a peer socket got within ms.
std::string Pending(int fd, int ms)
{
    std::string got;
    pollfd p{fd, POLLIN, 0};
    while (fd >= 0 && ::poll(&p, 1, ms) > 0) {
        char buffer[512];
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
        if (n <= 0) {
            break;
        }
        got.append(buffer, size_t(n));
        ms = 0;
    }
    return got;
}

void Fail(const char* what)
{
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) {
        return 0;
    }
    const bool udp = (data[0] & 1) != 0;
    const bool wildcard = (data[0] & 2) != 0;
    const bool command = (data[0] & 4) != 0;
    const int type = udp ? SOCK_DGRAM : SOCK_STREAM;
    const int port = FreePort(type);
    if (port == 0) {
        return 0;
    }
    int holder = -1;
    if (data[0] & 8) {
        holder = BoundSocket(type, "127.0.0.1", port);
        if (holder >= 0 && !udp) {
            ::listen(holder, 1);
        }
    }
    FakeSensor sensor;
    HWTCPIP hw(&sensor, sensor.Logs());
    ParamExchange params;
    params.SetParameter("IP_RingBufferSize", int32_t(1 << 16), true);
    params.SetParameter("IP_AddressFamily", int32_t(HWTCPIP::kFamilyIPv4), true);
    params.SetParameter("IP_RemoteAddr", XJStringA(wildcard ? "0.0.0.0" : kSensorIp), true);
    params.SetParameter("IP_RemoteProtocol", int32_t(udp ? HWTCPIP::UDP_SENDER : HWTCPIP::TCP_CLIENT), true);
    params.SetParameter("IP_RemotePort", int32_t(port), true);
    const int32 opened = sensor.OpenHWInterface(params, &hw);
    if (holder >= 0) {
        ::close(holder);
    }
    if (opened != 0) {
        return 0;
    }
    const sockaddr_in target = Address("127.0.0.1", port);
    const std::vector<Message> messages = Messages(data + 1, size - 1);
    // The peers' sockets: for UDP one each, for TCP the last connection each.
    int peer[2] = {-1, -1};
    std::vector<int> ended;
    size_t sensorBytes = 0;
    for (const Message& m : messages) {
        int& fd = peer[m.stranger ? 1 : 0];
        const char* ip = m.stranger ? kStrangerIp : kSensorIp;
        if (udp) {
            if (fd < 0) {
                fd = BoundSocket(SOCK_DGRAM, ip);
            }
            ::sendto(fd, m.bytes.data(), m.bytes.size(), 0, reinterpret_cast<const sockaddr*>(&target), sizeof target);
        } else {
            if (fd < 0 || m.newConnection) {
                if (fd >= 0) {
                    ended.push_back(fd);
                }
                fd = BoundSocket(SOCK_STREAM, ip);
                if (fd >= 0 && ::connect(fd, reinterpret_cast<const sockaddr*>(&target), sizeof target) != 0) {
                    ::close(fd);
                    fd = -1;
                }
            }
            if (fd >= 0) {
                ::send(fd, m.bytes.data(), m.bytes.size(), MSG_NOSIGNAL);
            }
            if (m.close || m.reset) {
                EndConnection(fd, m.reset);
            }
        }
        if (!m.stranger) {
            sensorBytes += m.bytes.size();
        }
    }
    // Until the sensor's bytes are in or nothing more comes.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
    size_t stored = 0;
    for (int quiet = 0; std::chrono::steady_clock::now() < end && quiet < 10;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        const size_t now = sensor.StoredBytes().size();
        quiet = now == stored ? quiet + 1 : 0;
        stored = now;
        if (stored >= sensorBytes && sensorBytes > 0) {
            break;
        }
    }
    hw.IsDataChannelOpen();
    if (!wildcard) {
        for (unsigned char c : sensor.StoredBytes()) {
            if (c & 0x80) {
                Fail("a stranger's bytes reached the sensor");
            }
        }
    }
    if (command) {
        ParamExchange p;
        p.SetParameter("SP_CmdStr", XJBinaryBuffer("cmd", 3), true);
        hw.SendCmdToSensor(p);
        if (!wildcard && !Pending(peer[1], 5).empty()) {
            Fail("the command went to the stranger");
        }
        Pending(peer[0], 5);
    }
    hw.ClearBuffers(true, false);
    hw.GetRefusedPeerCount();
    for (int fd : ended) {
        ::close(fd);
    }
    EndConnection(peer[0], false);
    EndConnection(peer[1], false);
    hw.Close();
    return 0;
}
