#include "GVCPDeviceSim.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <future>

namespace NivoraSim {

namespace {

// Written from the device's side of the wire, independent of the driver's
// codec, so that a fault in one does not hide in the other.
constexpr uint8_t kKey = 0x42;
constexpr uint16_t kDiscoveryCmd = 0x0002;
constexpr uint16_t kForceIPCmd = 0x0004;
constexpr uint16_t kWriteRegCmd = 0x0082;

uint16_t Get16(const uint8_t* p)
{
    return uint16_t((p[0] << 8) | p[1]);
}

uint32_t Get32(const uint8_t* p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

void Put16(std::vector<uint8_t>& out, size_t offset, uint16_t v)
{
    out[offset] = uint8_t(v >> 8);
    out[offset + 1] = uint8_t(v);
}

void Put32(std::vector<uint8_t>& out, size_t offset, uint32_t v)
{
    out[offset] = uint8_t(v >> 24);
    out[offset + 1] = uint8_t(v >> 16);
    out[offset + 2] = uint8_t(v >> 8);
    out[offset + 3] = uint8_t(v);
}

void PutText(std::vector<uint8_t>& out, size_t offset, size_t size, const std::string& text)
{
    std::memcpy(out.data() + offset, text.data(), std::min(size, text.size()));
}

// Host order: the first octet in the top byte.
uint32_t ParseAddress(const std::string& text)
{
    in_addr a{};
    return inet_pton(AF_INET, text.c_str(), &a) == 1 ? ntohl(a.s_addr) : 0;
}

std::string AddressText(uint32_t hostOrder)
{
    char buf[INET_ADDRSTRLEN] = {};
    in_addr a{};
    a.s_addr = htonl(hostOrder);
    inet_ntop(AF_INET, &a, buf, sizeof buf);
    return buf;
}

std::string MacText(const uint8_t* mac)
{
    char buf[18];
    std::snprintf(buf, sizeof buf, "%02x-%02x-%02x-%02x-%02x-%02x", mac[0], mac[1], mac[2], mac[3], mac[4], mac[5]);
    return buf;
}

std::vector<uint8_t> AckHeader(uint16_t answerCode, uint16_t payloadLength, uint16_t ackId)
{
    std::vector<uint8_t> out(8 + payloadLength, 0);
    Put16(out, 0, 0);  // status: success
    Put16(out, 2, answerCode);
    Put16(out, 4, payloadLength);
    Put16(out, 6, ackId);
    return out;
}

bool JoinNamespace(const std::string& name, std::string& error)
{
    int fd = -1;
    for (const char* dir : {"/run/netns/", "/var/run/netns/"}) {
        fd = open((dir + name).c_str(), O_RDONLY | O_CLOEXEC);
        if (fd >= 0) {
            break;
        }
    }
    if (fd < 0) {
        error = "network namespace " + name + " not found";
        return false;
    }
    const int rc = setns(fd, CLONE_NEWNET);
    const int err = errno;
    close(fd);
    if (rc != 0) {
        error = std::string("setns: ") + std::strerror(err);
        return false;
    }
    return true;
}

}  // namespace

GVCPDeviceSim::GVCPDeviceSim() = default;

GVCPDeviceSim::~GVCPDeviceSim()
{
    Stop();
}

void GVCPDeviceSim::SetIdentity(const Identity& identity)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    m_Identity = identity;
}

bool GVCPDeviceSim::Start(const std::string& bindAddress, uint16_t port, const std::string& netns)
{
    Stop();
    std::promise<bool> ready;
    std::future<bool> started = ready.get_future();
    m_Thread = std::thread([this, bindAddress, port, netns, &ready] {
        std::string error;
        int fd = -1;
        const auto fail = [&](const std::string& what) {
            error = what + (errno ? std::string(": ") + std::strerror(errno) : std::string());
            if (fd >= 0) {
                close(fd);
            }
            std::lock_guard<std::mutex> lock(m_Lock);
            m_StartError = error;
            ready.set_value(false);
        };
        // Only this thread joins the namespace; its socket stays there.
        if (!netns.empty() && !JoinNamespace(netns, error)) {
            errno = 0;
            fail(error);
            return;
        }
        fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        if (fd < 0) {
            fail("socket");
            return;
        }
        const int one = 1;
        if (m_ShareAddress && setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one) != 0) {
            fail("SO_REUSEADDR");
            return;
        }
        if (setsockopt(fd, IPPROTO_IP, IP_PKTINFO, &one, sizeof one) != 0) {
            fail("IP_PKTINFO");
            return;
        }
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(port);
        if (inet_pton(AF_INET, bindAddress.c_str(), &a.sin_addr) != 1) {
            errno = 0;
            fail("bad bind address " + bindAddress);
            return;
        }
        if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
            fail("bind " + bindAddress + ":" + std::to_string(port));
            return;
        }
        m_Socket = fd;
        m_Running.store(true);
        ready.set_value(true);
        Run();
    });
    if (!started.get()) {
        m_Thread.join();
        return false;
    }
    return true;
}

void GVCPDeviceSim::Stop()
{
    m_Running.store(false);
    if (m_Thread.joinable()) {
        m_Thread.join();
    }
    if (m_Socket >= 0) {
        close(m_Socket);
        m_Socket = -1;
    }
}

std::string GVCPDeviceSim::StartError() const
{
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_StartError;
}

std::vector<GVCPDeviceSim::RegisterWrite> GVCPDeviceSim::RegisterWrites() const
{
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_Writes;
}

std::vector<GVCPDeviceSim::ForceIPCommand> GVCPDeviceSim::ForceIPCommands() const
{
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_ForceIPs;
}

uint32_t GVCPDeviceSim::Register(uint32_t registerAddress) const
{
    std::lock_guard<std::mutex> lock(m_Lock);
    for (auto it = m_Writes.rbegin(); it != m_Writes.rend(); ++it) {
        if (it->registerAddress == registerAddress) {
            return it->value;
        }
    }
    return 0;
}

GVCPDeviceSim::Identity GVCPDeviceSim::CurrentIdentity() const
{
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_Identity;
}

void GVCPDeviceSim::Run()
{
    uint8_t packet[2048];
    while (m_Running.load()) {
        pollfd p{m_Socket, POLLIN, 0};
        if (poll(&p, 1, 20) != 1) {
            continue;
        }
        sockaddr_in from{};
        char control[256];
        iovec io{packet, sizeof packet};
        msghdr msg{};
        msg.msg_name = &from;
        msg.msg_namelen = sizeof from;
        msg.msg_iov = &io;
        msg.msg_iovlen = 1;
        msg.msg_control = control;
        msg.msg_controllen = sizeof control;
        const ssize_t n = recvmsg(m_Socket, &msg, 0);
        if (n < 0) {
            continue;
        }
        uint32_t destination = 0;
        uint32_t local = 0;
        for (cmsghdr* c = CMSG_FIRSTHDR(&msg); c; c = CMSG_NXTHDR(&msg, c)) {
            if (c->cmsg_level == IPPROTO_IP && c->cmsg_type == IP_PKTINFO) {
                in_pktinfo info;
                std::memcpy(&info, CMSG_DATA(c), sizeof info);
                destination = ntohl(info.ipi_addr.s_addr);
                local = ntohl(info.ipi_spec_dst.s_addr);
            }
        }
        Serve(packet, size_t(n), ntohl(from.sin_addr.s_addr), ntohs(from.sin_port), destination, local);
    }
}

void GVCPDeviceSim::Serve(const uint8_t* packet, size_t length, uint32_t sender, uint16_t senderPort,
                          uint32_t destination, uint32_t localAddress)
{
    if (length < 8 || packet[0] != kKey) {
        return;
    }
    const uint16_t command = Get16(packet + 2);
    const uint16_t payloadLength = Get16(packet + 4);
    const uint16_t requestId = Get16(packet + 6);
    if (length != size_t(8 + payloadLength)) {
        return;
    }
    Identity identity = CurrentIdentity();
    // A unicast request is answered from its destination; a broadcast from
    // the device's own address.
    const uint32_t source = destination == localAddress ? destination : ParseAddress(identity.address);

    if (command == kDiscoveryCmd) {
        m_DiscoveryCount.fetch_add(1);
        const Fault fault = m_DiscoveryFault.load();
        std::vector<uint8_t> ack =
            AckHeader(0x0003, 248, fault == Fault::WrongAckId ? uint16_t(requestId - 1) : requestId);
        Put16(ack, 8, 1);   // protocol version major
        Put16(ack, 10, 2);  // minor
        std::memcpy(ack.data() + 18, identity.mac, 6);
        Put32(ack, 24, identity.ipConfigOptions);
        Put32(ack, 28, identity.ipConfigCurrent);
        Put32(ack, 44, ParseAddress(identity.address));
        Put32(ack, 60, ParseAddress(identity.subnetMask));
        Put32(ack, 76, ParseAddress(identity.gateway));
        PutText(ack, 80, 32, identity.manufacturer);
        PutText(ack, 112, 32, identity.model);
        PutText(ack, 144, 32, identity.deviceVersion);
        PutText(ack, 224, 16, identity.serialNumber);
        Reply(std::move(ack), fault, sender, senderPort, source);
    } else if (command == kWriteRegCmd && payloadLength == 8) {
        RegisterWrite write;
        write.registerAddress = Get32(packet + 8);
        write.value = Get32(packet + 12);
        write.destination = AddressText(destination);
        write.requestId = requestId;
        const uint32_t faultAddress = m_WriteRegisterFaultAddress.load();
        const Fault fault =
            faultAddress == 0 || faultAddress == write.registerAddress ? m_WriteRegisterFault.load() : Fault::None;
        if (fault != Fault::WrongValue && fault != Fault::NoAnswer) {
            std::lock_guard<std::mutex> lock(m_Lock);
            m_Writes.push_back(write);
        }
        std::vector<uint8_t> ack =
            AckHeader(0x0083, 4, fault == Fault::WrongAckId ? uint16_t(requestId - 1) : requestId);
        Put32(ack, 8, fault == Fault::WrongValue ? 0 : 1);
        Reply(std::move(ack), fault, sender, senderPort, source);
    } else if (command == kForceIPCmd && payloadLength == 56) {
        ForceIPCommand force;
        force.mac = MacText(packet + 10);
        const uint32_t address = Get32(packet + 28);
        const uint32_t mask = Get32(packet + 44);
        const uint32_t gateway = Get32(packet + 60);
        force.address = AddressText(address);
        force.subnetMask = AddressText(mask);
        force.gateway = AddressText(gateway);
        force.requestId = requestId;
        force.forThisDevice = std::memcmp(packet + 10, identity.mac, 6) == 0;
        uint32_t newSource = source;
        {
            std::lock_guard<std::mutex> lock(m_Lock);
            m_ForceIPs.push_back(force);
            if (force.forThisDevice) {
                if (address == 0) {
                    // Restart with the persistent configuration, when one was written.
                    for (auto it = m_Writes.rbegin(); it != m_Writes.rend(); ++it) {
                        if (it->registerAddress == 0x064C) {
                            m_Identity.address = AddressText(it->value);
                            break;
                        }
                    }
                } else {
                    m_Identity.address = force.address;
                    m_Identity.subnetMask = force.subnetMask;
                    m_Identity.gateway = force.gateway;
                }
                newSource = ParseAddress(m_Identity.address);
            }
        }
        if (!force.forThisDevice) {
            return;
        }
        const Fault fault = m_ForceIPFault.load();
        Reply(AckHeader(0x0005, 0, fault == Fault::WrongAckId ? uint16_t(requestId - 1) : requestId), fault, sender,
              senderPort, newSource);
    }
}

void GVCPDeviceSim::Reply(std::vector<uint8_t> answer, Fault fault, uint32_t sender, uint16_t senderPort,
                          uint32_t source)
{
    if (fault == Fault::NoAnswer) {
        return;
    }
    if (fault == Fault::WrongLength) {
        answer.push_back(0);
    }
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(senderPort);
    to.sin_addr.s_addr = htonl(sender);
    iovec io{answer.data(), answer.size()};
    msghdr msg{};
    msg.msg_name = &to;
    msg.msg_namelen = sizeof to;
    msg.msg_iov = &io;
    msg.msg_iovlen = 1;
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(in_pktinfo))] = {};
    if (source != 0) {
        msg.msg_control = control;
        msg.msg_controllen = sizeof control;
        cmsghdr* c = CMSG_FIRSTHDR(&msg);
        c->cmsg_level = IPPROTO_IP;
        c->cmsg_type = IP_PKTINFO;
        c->cmsg_len = CMSG_LEN(sizeof(in_pktinfo));
        in_pktinfo info{};
        info.ipi_spec_dst.s_addr = htonl(source);
        std::memcpy(CMSG_DATA(c), &info, sizeof info);
    }
    if (sendmsg(m_Socket, &msg, 0) < 0 && source != 0) {
        // The address is not (or no longer) this host's: let the route choose.
        msg.msg_control = nullptr;
        msg.msg_controllen = 0;
        if (sendmsg(m_Socket, &msg, 0) < 0) {
            return;
        }
    }
    m_AnswerCount.fetch_add(1);
}

}  // namespace NivoraSim
