// The network browser's receive loops at socket level, on loopback: the
// input's datagrams come from sockets bound to the discovery protocols'
// ports (GVCP, SSDP, EtherNet/IP, XPort) and are read by the loop as a
// device's answers would be.
//   byte 0: the loop (0 discovery, 1 GVCP write-register answer, 2 GVCP
//           ForceIP answer, 3 SSDP IP-change acknowledge, 4 XPort
//           configuration read, 5 XPort acknowledge)
//   then records: port pick, n (2 bytes, low first), bytes[n]  (one datagram each)
// The loops that wait seconds for a valid answer get one after the input's
// datagrams, so that an input ends at once.
#include "Core/ZKSensor.h"
#include "Finder/DiscoveryFrames.h"
#include "Finder/GVCPFrames.h"
#include "Finder/UDPSensorBrowser.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

const uint16_t kPorts[] = {GVCP::kPort, uint16_t(Discovery::kSSDPPort), 44818, uint16_t(Discovery::kXPortPort)};

struct Loopback {
    XJLogFileList logs;
    UDPSensorBrowser browser{logs};
    int devices[4] = {-1, -1, -1, -1};
    Loopback()
    {
        ParamExchange p;
        p.SetParameter("IP_FindSimilarSensors", int32_t(1), true);
        p.SetParameter("IP_LocalIPAddress", XJStringA("127.0.0.1"), true);
        p.SetParameter("IP_LocalSubnetMask", XJStringA("255.0.0.0"), true);
        browser.Init(p);
        static ZKSensor* sensor = ZKSensor::CreateSensor(29);
        if (sensor) {
            browser.SetSensor(sensor);
        }
        // The requests set the protocols' expected flags; where they go
        // does not matter here.
        browser.SendGVCPRequest();
        browser.SendUPnPRequest();
        browser.SendENETIPListIdentityRequest();
        browser.SendXPortRequest(p);
        browser.m_BrowserErrorMsg.Clear();
        for (int i = 0; i < 4; ++i) {
            const int fd = socket(AF_INET, SOCK_DGRAM, 0);
            sockaddr_in a{};
            a.sin_family = AF_INET;
            a.sin_port = htons(kPorts[i]);
            a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            const int one = 1;
            setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
            if (fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
                devices[i] = fd;
            } else if (fd >= 0) {
                close(fd);
            }
        }
    }
    void Send(int pick, const std::string& bytes, uint16_t toPort)
    {
        const int fd = devices[pick % 4];
        if (fd < 0) {
            return;
        }
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(toPort);
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        sendto(fd, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    }
    // What the device sockets were sent (the loops' own requests).
    void Drain()
    {
        char buffer[2048];
        for (int fd : devices) {
            while (fd >= 0 && recv(fd, buffer, sizeof buffer, MSG_DONTWAIT) > 0) {
            }
        }
    }
};

Loopback& Shared()
{
    static Loopback* loopback = new Loopback;
    return *loopback;
}

std::string GvcpAck(uint16 answerCode, uint16 payloadLength, uint16 ackId)
{
    std::string ack(size_t(GVCP::kHeaderSize + payloadLength), '\0');
    uint8* p = reinterpret_cast<uint8*>(&ack[0]);
    GVCP::WriteBE16(p, 0);
    GVCP::WriteBE16(p + 2, answerCode);
    GVCP::WriteBE16(p + 4, payloadLength);
    GVCP::WriteBE16(p + 6, ackId);
    if (payloadLength == GVCP::kWriteRegAckPayload) {
        GVCP::WriteBE32(p + GVCP::kHeaderSize, 1);
    }
    return ack;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) {
        return 0;
    }
    Loopback& loop = Shared();
    loop.Drain();
    const int mode = data[0] % 6;
    // The IP-change loops read a socket of their own (some a list of them).
    std::vector<std::unique_ptr<XJSocket>> sockets;
    if (mode != 0) {
        sockets.push_back(std::make_unique<XJSocket>());
        if (loop.browser.InitSocket(*sockets[0], 2, "127.0.0.1") != ERR_NOERROR) {
            loop.browser.m_BrowserErrorMsg.Clear();
            return 0;
        }
    }
    XJSocket& socket = mode == 0 ? loop.browser.DiscoverySocket() : *sockets[0];
    int32 port = 0;
    char host[256] = {};
    char ip[64] = {};
    if (!socket.GetLocalAddress(host, sizeof host, ip, sizeof ip, &port)) {
        return 0;
    }
    const uint16_t to = uint16_t(port);
    size_t at = 1;
    for (int i = 0; i < 16 && at + 3 <= size; ++i) {
        const int pick = data[at];
        const size_t n = std::min<size_t>(size_t(data[at + 1]) | size_t(data[at + 2]) << 8, size - at - 3);
        loop.Send(pick, std::string(reinterpret_cast<const char*>(data + at + 3), n), to);
        at += 3 + n;
    }
    const uint16 counter = loop.browser.GVCPRequestCounter();
    bool timedOut = false;
    switch (mode) {
    case 0: {
        std::vector<ParamExchange> results;
        loop.browser.ProcessAnswer(results, 40.0);
        break;
    }
    case 1:
        loop.Send(0, GvcpAck(GVCP::kWriteRegAck, GVCP::kWriteRegAckPayload, counter), to);
        loop.browser.CheckWriteAnswer(socket, "127.0.0.1", timedOut);
        break;
    case 2:
        loop.Send(0, GvcpAck(GVCP::kForceIPAck, 0, counter), to);
        loop.browser.CheckForceIPAnswer(sockets);
        break;
    case 3: {
        loop.Send(1, "ZKOC uuid:fuzz    OK", to);
        ParamExchange params;
        params.SetParameter("IP_UUID", XJStringA("fuzz"), true);
        loop.browser.CheckAcknowledge(sockets, params);
        break;
    }
    case 4: {
        double timeout = 60.0;
        std::vector<uint8> record;
        loop.browser.ReadIPConfig1(socket, "127.0.0.1", timeout, record);
        break;
    }
    default:
        loop.browser.CheckAcknowledge(socket, "127.0.0.1", 150.0);
        break;
    }
    loop.browser.m_BrowserErrorMsg.Clear();
    return 0;
}
