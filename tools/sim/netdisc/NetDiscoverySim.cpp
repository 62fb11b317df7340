/*
 * A serving thread, created by Start, owns the sockets: it opens them, reports success or failure
 * back to Start, then loops in Run, which hands each readable socket to ServeUdp or ServeRaw until
 * Stop clears m_Running. Each handler reads one packet, drops what it does not recognise, records
 * the rest and answers from the current identity. The identity, the packet list and the start
 * error are shared with the caller's threads under m_Lock. Scripts may be loaded before or after
 * Start, but which protocols get a socket is settled when the thread starts.
 */
#include "NetDiscoverySim.h"

#include "SimDataFolder.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <linux/if_packet.h>
#include <net/ethernet.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <future>
#include <sstream>

namespace NivoraSim {

namespace {

// Moves the calling thread alone into the namespace, because setns acts per thread. It therefore
// has to run on the serving thread, before any socket is made: a socket belongs to the namespace
// in which it was created.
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
    // Saved before close, which may overwrite errno.
    const int err = errno;
    close(fd);
    if (rc != 0) {
        error = std::string("setns: ") + std::strerror(err);
        return false;
    }
    return true;
}

// Returns a bound descriptor that the caller must close, or -1 with error filled in.
int UdpSocket(int port, std::string& error)
{
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        error = "socket";
        return -1;
    }
    const int one = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(uint16_t(port));
    // Bound to the wildcard address because on Linux a socket bound to the interface's own address
    // would not be given broadcast or multicast datagrams.
    a.sin_addr.s_addr = htonl(INADDR_ANY);
    if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        error = "bind port " + std::to_string(port) + ": " + std::strerror(errno);
        close(fd);
        return -1;
    }
    return fd;
}

// High byte first: 0x8892 is appended as 88 92.
void PutBE16(std::vector<uint8_t>& out, uint16_t v)
{
    out.push_back(uint8_t(v >> 8));
    out.push_back(uint8_t(v));
}

void PutAddress(std::vector<uint8_t>& out, const std::string& text)
{
    in_addr a{};
    inet_pton(AF_INET, text.empty() ? "0.0.0.0" : text.c_str(), &a);
    const uint8_t* b = reinterpret_cast<const uint8_t*>(&a.s_addr);
    out.insert(out.end(), b, b + 4);
}

// Overwrites bytes in place, so out must already reach offset plus the copied length. Longer text
// is cut at room, and no terminator is written; after shorter text the zeros already in the buffer
// remain.
void PutText(std::vector<uint8_t>& out, size_t offset, const std::string& text, size_t room)
{
    for (size_t i = 0; i < text.size() && i < room; ++i) {
        out[offset + i] = uint8_t(text[i]);
    }
}

// Any other spelling, "ON" and "yes" included, counts as off.
bool On(const std::string& value)
{
    return value == "on" || value == "1" || value == "true";
}

// The length field leaves out the padding byte that keeps the next block at an even offset. A
// 3-byte body gives length 3 but takes 4 + 3 + 1 = 8 bytes.
void AddDCPBlock(std::vector<uint8_t>& data, uint8_t option, uint8_t suboption, const std::vector<uint8_t>& body)
{
    data.push_back(option);
    data.push_back(suboption);
    PutBE16(data, uint16_t(body.size()));
    data.insert(data.end(), body.begin(), body.end());
    if (body.size() & 1) {
        data.push_back(0);
    }
}

}  // namespace

// Only builds the path; a name without a script shows up as a read error in LoadScriptFile.
std::string NetDiscoverySim::ModelScriptPath(const std::string& name)
{
    return NivoraSim::SimDataFolder(NIVORA_NETDISC_SIM_MODELS, "netdisc/models") + "/" + name + ".txt";
}

// The error pointer may be null here and in LoadScriptText; the result alone then tells of the
// failure.
bool NetDiscoverySim::LoadScriptFile(const std::string& path, std::string* error)
{
    std::ifstream in(path);
    if (!in) {
        if (error) {
            *error = "cannot read " + path;
        }
        return false;
    }
    std::stringstream text;
    text << in.rdbuf();
    return LoadScriptText(text.str(), error);
}

// Works on a copy of the current identity and stores it only after the last line has parsed.
// Scripts therefore add up when loaded one after another, and a bad line leaves the identity as it
// was.
bool NetDiscoverySim::LoadScriptText(const std::string& text, std::string* error)
{
    Identity id = CurrentIdentity();
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    while (std::getline(lines, line)) {
        ++number;
        // The cut is made wherever the sign stands, so a value cannot contain '#'.
        if (const size_t hash = line.find('#'); hash != std::string::npos) {
            line.erase(hash);
        }
        std::istringstream words(line);
        std::string key;
        if (!(words >> key)) {
            continue;
        }
        std::string value;
        // The value is the rest of the line, inner spaces included. A key standing alone gives an
        // empty value: off for a switch, 0 for a number.
        std::getline(words >> std::ws, value);
        // Dropping the carriage return lets scripts with CRLF line ends load too; otherwise "on\r"
        // would read as off.
        while (!value.empty() && (value.back() == ' ' || value.back() == '\r')) {
            value.pop_back();
        }
        // Numbers read by strtoul with base 0 may be decimal, hexadecimal or octal: "0x10" is 16
        // and "010" is 8. The prefix goes through atoi and is decimal only.
        if (key == "ssdp")
            id.ssdp = On(value);
        else if (key == "enip")
            id.enip = On(value);
        else if (key == "xport")
            id.xport = On(value);
        else if (key == "dcp")
            id.dcp = On(value);
        else if (key == "uuid")
            id.uuid = value;
        else if (key == "model")
            id.model = value;
        else if (key == "serial")
            id.serial = uint32_t(std::strtoul(value.c_str(), nullptr, 0));
        else if (key == "subnet")
            id.subnet = value;
        else if (key == "gateway")
            id.gateway = value;
        else if (key == "controller")
            id.controller = value;
        else if (key == "dhcpname1")
            id.dhcpName1 = value;
        else if (key == "dhcpname2")
            id.dhcpName2 = value;
        else if (key == "xportconfig")
            id.xportStatic = value == "static";
        else if (key == "prefix")
            id.prefix = std::atoi(value.c_str());
        else if (key == "dcpname")
            id.dcpName = value;
        else if (key == "dcpvendor")
            id.dcpVendor = value;
        else if (key == "dcpinfo")
            id.dcpInfo = uint16_t(std::strtoul(value.c_str(), nullptr, 0));
        else if (key == "dcpvlan")
            id.dcpVlan = On(value);
        else if (key == "dcpseterror")
            id.dcpSetError = uint8_t(std::strtoul(value.c_str(), nullptr, 0));
        else if (key == "upnpanswer")
            id.upnpAnswer = value;
        else if (key == "mac") {
            // %2x stores into unsigned int, so the bytes are gathered here and narrowed below. All
            // six must convert: "00-80-a3" stops at three and is rejected.
            unsigned v[6];
            if (std::sscanf(value.c_str(), "%2x-%2x-%2x-%2x-%2x-%2x", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5]) != 6) {
                if (error) {
                    *error = "line " + std::to_string(number) + ": bad mac " + value;
                }
                return false;
            }
            for (int i = 0; i < 6; ++i) {
                id.mac[i] = uint8_t(v[i]);
            }
        } else {
            if (error) {
                *error = "line " + std::to_string(number) + ": unknown key " + key;
            }
            return false;
        }
    }
    SetIdentity(id);
    return true;
}

// May be called while serving: the handlers fetch the identity anew for each packet, so the next
// one is answered with the new values. Switching a protocol on or off this way opens or closes no
// socket until the next Start.
void NetDiscoverySim::SetIdentity(const Identity& identity)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    m_Identity = identity;
}

// Returns a copy, so callers can use it without holding the lock. m_Lock is not recursive; calling
// this with it held would deadlock.
NetDiscoverySim::Identity NetDiscoverySim::CurrentIdentity() const
{
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_Identity;
}

// Destroying a std::thread that is still joinable ends the program, so the thread is joined first.
NetDiscoverySim::~NetDiscoverySim()
{
    Stop();
}

// Holds the text of the last failed Start; a later success does not clear it.
std::string NetDiscoverySim::StartError() const
{
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_StartError;
}

// Returns a snapshot in order of arrival. The list outlives Stop and is not emptied by a new
// Start.
std::vector<NetDiscoverySim::Received> NetDiscoverySim::Packets() const
{
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_Packets;
}

// Takes m_Lock itself, so it must be called without it.
void NetDiscoverySim::Record(const std::string& protocol, const uint8_t* data, size_t length,
                             const std::string& destination)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    m_Packets.push_back({protocol, std::vector<uint8_t>(data, data + length), destination});
}

// Returns once the sockets are open or opening them has failed. The work happens on the new
// thread, since only that thread enters the namespace; the promise carries the outcome back, and
// started.get() below waits for it.
bool NetDiscoverySim::Start(const std::string& interfaceName, const std::string& netns)
{
    Stop();
    m_Interface = interfaceName;
    std::promise<bool> ready;
    std::future<bool> started = ready.get_future();
    m_Thread = std::thread([this, netns, &ready] {
        std::string error;
        // Undoes a partial start. The error text is stored before the promise is set, so the
        // caller finds it in StartError as soon as Start returns false.
        const auto fail = [&](const std::string& what) {
            for (int* fd : {&m_Ssdp, &m_Enip, &m_XPort, &m_Raw}) {
                if (*fd >= 0) {
                    close(*fd);
                    *fd = -1;
                }
            }
            std::lock_guard<std::mutex> lock(m_Lock);
            m_StartError = what;
            ready.set_value(false);
        };
        if (!netns.empty() && !JoinNamespace(netns, error)) {
            fail(error);
            return;
        }
        // Interface names are looked up in the thread's current namespace, so this has to follow
        // JoinNamespace. Index 0 means there is no such interface.
        m_IfIndex = int(if_nametoindex(m_Interface.c_str()));
        if (m_IfIndex == 0) {
            fail("no interface " + m_Interface);
            return;
        }
        {
            // The ioctl needs some socket to work on, hence this short-lived one. An interface
            // without an IPv4 address does not fail the start; m_Address then keeps its earlier
            // value, empty at first.
            const int probe = socket(AF_INET, SOCK_DGRAM, 0);
            ifreq request{};
            std::snprintf(request.ifr_name, sizeof request.ifr_name, "%s", m_Interface.c_str());
            if (probe >= 0 && ioctl(probe, SIOCGIFADDR, &request) == 0) {
                char text[INET_ADDRSTRLEN] = {};
                inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(&request.ifr_addr)->sin_addr, text, sizeof text);
                m_Address = text;
            }
            if (probe >= 0) {
                close(probe);
            }
        }
        const Identity id = CurrentIdentity();
        if (id.ssdp) {
            if ((m_Ssdp = UdpSocket(1900, error)) < 0) {
                fail(error);
                return;
            }
            const int zero = 0;
            // By default Linux gives a wildcard-bound socket the multicast traffic of groups
            // joined by any socket on the host. Zero limits it to the group joined below.
            setsockopt(m_Ssdp, IPPROTO_IP, IP_MULTICAST_ALL, &zero, sizeof zero);
            ip_mreqn group{};
            inet_pton(AF_INET, "239.255.255.250", &group.imr_multiaddr);
            // Pins the membership to the simulated device's interface; without an index or address
            // the kernel would choose one by its routes.
            group.imr_ifindex = m_IfIndex;
            if (setsockopt(m_Ssdp, IPPROTO_IP, IP_ADD_MEMBERSHIP, &group, sizeof group) != 0) {
                fail(std::string("IP_ADD_MEMBERSHIP: ") + std::strerror(errno));
                return;
            }
        }
        if (id.enip && (m_Enip = UdpSocket(44818, error)) < 0) {
            fail(error);
            return;
        }
        if (id.xport && (m_XPort = UdpSocket(30718, error)) < 0) {
            fail(error);
            return;
        }
        if (id.dcp) {
            // The protocol argument filters by EtherType, in network byte order, so other traffic
            // is not delivered. Opening a packet socket needs CAP_NET_RAW.
            m_Raw = socket(AF_PACKET, SOCK_RAW | SOCK_CLOEXEC, htons(0x8892));
            if (m_Raw < 0) {
                fail(std::string("AF_PACKET: ") + std::strerror(errno));
                return;
            }
            sockaddr_ll link{};
            link.sll_family = AF_PACKET;
            link.sll_protocol = htons(0x8892);
            // Without the bind to one interface the socket would receive such frames from every
            // interface in the namespace.
            link.sll_ifindex = m_IfIndex;
            if (bind(m_Raw, reinterpret_cast<sockaddr*>(&link), sizeof link) != 0) {
                fail(std::string("bind AF_PACKET: ") + std::strerror(errno));
                return;
            }
        }
        // Set before the promise is fulfilled. In the opposite order a Stop right after Start
        // could clear the flag first, this line would set it again, and the join would not return.
        m_Running.store(true);
        ready.set_value(true);
        Run();
    });
    if (!started.get()) {
        // The thread has already closed its sockets in fail; joining leaves m_Thread ready for
        // another Start.
        m_Thread.join();
        return false;
    }
    return true;
}

// Does nothing harmful when called twice or without a Start. The sockets are closed only after the
// join, because the thread may still be polling or answering on them, and a closed descriptor
// number can be reused.
void NetDiscoverySim::Stop()
{
    m_Running.store(false);
    if (m_Thread.joinable()) {
        m_Thread.join();
    }
    for (int* fd : {&m_Ssdp, &m_Enip, &m_XPort, &m_Raw}) {
        if (*fd >= 0) {
            close(*fd);
            *fd = -1;
        }
    }
}

// Protocols that are off have descriptor -1 and are left out of the set. The 50 ms timeout bounds
// how long an idle loop takes to notice Stop. Only one packet is read per ready socket and pass;
// poll reports the socket again while more are waiting.
void NetDiscoverySim::Run()
{
    while (m_Running.load()) {
        pollfd fds[4];
        int count = 0;
        for (int fd : {m_Ssdp, m_Enip, m_XPort, m_Raw}) {
            if (fd >= 0) {
                fds[count++] = {fd, POLLIN, 0};
            }
        }
        if (poll(fds, nfds_t(count), 50) <= 0) {
            continue;
        }
        for (int i = 0; i < count; ++i) {
            if (!(fds[i].revents & POLLIN)) {
                continue;
            }
            if (fds[i].fd == m_Raw) {
                ServeRaw();
            } else {
                // Port numbers select the protocol in ServeUdp, so the descriptor is mapped back
                // to the port it was bound to.
                ServeUdp(fds[i].fd, fds[i].fd == m_Ssdp ? 1900 : fds[i].fd == m_Enip ? 44818 : 30718);
            }
        }
    }
}

// Handles one datagram and answers to the address and port it came from. Anything beyond 2048
// bytes is cut off.
void NetDiscoverySim::ServeUdp(int fd, int port)
{
    uint8_t packet[2048];
    sockaddr_in sender{};
    socklen_t senderLength = sizeof sender;
    const ssize_t n = recvfrom(fd, packet, sizeof packet, 0, reinterpret_cast<sockaddr*>(&sender), &senderLength);
    if (n <= 0) {
        return;
    }
    const size_t length = size_t(n);
    const Identity id = CurrentIdentity();
    const auto reply = [&](const std::vector<uint8_t>& answer) {
        sendto(fd, answer.data(), answer.size(), 0, reinterpret_cast<sockaddr*>(&sender), senderLength);
    };
    if (port == 1900) {
        const std::string text(reinterpret_cast<const char*>(packet), length);
        // Tested by prefix: a datagram shorter than the ten characters compares unequal and falls
        // through. The answer carries the device's own uuid, whichever the request named.
        if (text.compare(0, 10, "ZKOC uuid:") == 0) {
            Record("upnp", packet, length, "");
            const std::string answer = "ZKOC uuid:" + id.uuid + " -> " + id.upnpAnswer + "\r\n";
            reply(std::vector<uint8_t>(answer.begin(), answer.end()));
            return;
        }
        // Other traffic on the port, such as NOTIFY announcements, is ignored. The search target
        // is not examined, so every M-SEARCH is answered.
        if (text.compare(0, 8, "M-SEARCH") != 0) {
            return;
        }
        Record("ssdp", packet, length, "");
        std::string answer = "HTTP/1.1 200 OK\r\nCACHE-CONTROL: max-age=1800\r\nUSN: uuid:" + id.uuid +
                             "::upnp:rootdevice\r\nLOCATION: http://" + m_Address +
                             ":80/desc.xml\r\nModelName: " + id.model +
                             "\r\nSerialNumber: " + std::to_string(id.serial) + "\r\nSubnet: " + id.subnet +
                             "\r\nAddressType: Static\r\n";
        if (!id.gateway.empty()) {
            answer += "Gateway: " + id.gateway + "\r\n";
        }
        answer += "\r\n";
        // m_Running is checked before each copy so that Stop need not wait for a large repeat
        // count to run out.
        for (int i = 0; i < m_SSDPRepeat.load() && m_Running.load(); ++i) {
            reply(std::vector<uint8_t>(answer.begin(), answer.end()));
        }
        return;
    }
    if (port == 44818) {
        // The encapsulation header is 24 bytes and is copied into the answer below, so a shorter
        // packet cannot be served. 0x63 is the List Identity command.
        if (length < 24 || packet[0] != 0x63) {
            return;
        }
        Record("enip", packet, length, "");
        // 37 bytes precede the model text, the last being its length. The socket address inside
        // (family, port, IP) is big-endian, while the numbers around it are little-endian.
        std::vector<uint8_t> item(37, 0);
        item[0] = 0x0C;
        item[6] = 0x00, item[7] = 0x02;  // AF_INET
        item[8] = 0xAF, item[9] = 0x12;  // 44818
        in_addr a{};
        inet_pton(AF_INET, m_Address.c_str(), &a);
        std::memcpy(&item[10], &a.s_addr, 4);
        item[32] = uint8_t(id.serial);
        item[33] = uint8_t(id.serial >> 8);
        item[34] = uint8_t(id.serial >> 16);
        item[35] = uint8_t(id.serial >> 24);
        item[36] = uint8_t(id.model.size());
        item.insert(item.end(), id.model.begin(), id.model.end());
        item.push_back(3);  // state
        // Counts what follows the item's 4-byte type and length. The default 7-character model
        // makes an item of 37 + 7 + 1 = 45 bytes, so this is 41.
        item[2] = uint8_t(item.size() - 4);
        // Echoes the request's header, which returns the sender's context bytes to it; only the
        // length field is rewritten. After it come the item count, 1, and the item. With the
        // default model that is 2 + 45 = 47 bytes.
        std::vector<uint8_t> answer(packet, packet + 24);
        answer.push_back(1);
        answer.push_back(0);
        answer.insert(answer.end(), item.begin(), item.end());
        answer[2] = uint8_t((answer.size() - 24) & 0xFF);
        answer[3] = uint8_t((answer.size() - 24) >> 8);
        reply(answer);
        return;
    }
    // XPort.
    if (length < 4) {
        return;
    }
    Record("xport", packet, length, "");
    const uint8_t type = packet[3];
    // Builds a 4-byte header and zeroed content. Offsets written below as 4 + n mean byte n of the
    // content.
    const auto answer = [&](uint8_t answerType, size_t contentLength) {
        std::vector<uint8_t> out{0x00, 0x01, 0x00, answerType};
        out.resize(4 + contentLength, 0);
        return out;
    };
    // The cases read m_Identity directly, so the lock is held through the switch. Record above
    // takes the same lock and has to stay ahead of this line.
    std::lock_guard<std::mutex> lock(m_Lock);
    switch (type) {
    case 0xF6: {
        std::vector<uint8_t> out = answer(0xF7, 26);
        // The MAC fills the last six of the 26 content bytes, 20 to 25.
        std::memcpy(&out[4 + 20], m_Identity.mac, 6);
        sendto(fd, out.data(), out.size(), 0, reinterpret_cast<sockaddr*>(&sender), senderLength);
        break;
    }
    case 0xE2: {
        std::vector<uint8_t> out = answer(0xD2, 126);
        PutText(out, 4 + 93, m_Identity.controller, 32);
        sendto(fd, out.data(), out.size(), 0, reinterpret_cast<sockaddr*>(&sender), senderLength);
        break;
    }
    case 0xE0: {
        std::vector<uint8_t> out = answer(0xD0, 120);
        if (m_Identity.xportStatic) {
            std::vector<uint8_t> address;
            PutAddress(address, m_Address);
            std::memcpy(&out[4], address.data(), 4);
        } else {
            out[4 + 2] = 0x05;
        }
        out[4 + 6] = uint8_t(m_Identity.prefix);
        std::vector<uint8_t> gateway;
        PutAddress(gateway, m_Identity.gateway);
        std::memcpy(&out[4 + 12], gateway.data(), 4);
        // Eight bytes from 112 end exactly at the 120 content bytes. The second name part travels
        // in the E3 answer.
        PutText(out, 4 + 112, m_Identity.dhcpName1, 8);
        sendto(fd, out.data(), out.size(), 0, reinterpret_cast<sockaddr*>(&sender), senderLength);
        break;
    }
    case 0xE3: {
        std::vector<uint8_t> out = answer(0xD3, 126);
        PutText(out, 4 + 102, m_Identity.dhcpName2, 8);
        sendto(fd, out.data(), out.size(), 0, reinterpret_cast<sockaddr*>(&sender), senderLength);
        break;
    }
    case 0xC0: {
        // Accepted only with 120 content bytes, the size the E0 answer has. The request is
        // acknowledged with a bare header but not applied: the identity stays as it is, and the
        // content can be read from Packets.
        if (length == 4 + 120) {
            const std::vector<uint8_t> out{0x00, 0x00, 0x00, 0xB0};
            sendto(fd, out.data(), out.size(), 0, reinterpret_cast<sockaddr*>(&sender), senderLength);
        }
        break;
    }
    default:  // FC and anything else: no answer
        break;
    }
}

void NetDiscoverySim::ServeRaw()
{
    uint8_t frame[1600];
    const ssize_t n = recv(m_Raw, frame, sizeof frame, 0);
    // 14 bytes of Ethernet header and 12 of DCP header; the fixed offsets below rely on them.
    if (n < 26) {
        return;
    }
    const size_t length = size_t(n);
    const Identity id = CurrentIdentity();
    static const uint8_t kIdentify[6] = {0x01, 0x0E, 0xCF, 0x00, 0x00, 0x00};
    const bool forMe = std::memcmp(frame, id.mac, 6) == 0;
    const bool identify = std::memcmp(frame, kIdentify, 6) == 0;
    // Takes frames sent to the device's own MAC or to the Identify multicast address. Byte 17 is
    // the service type, and a nonzero value marks a response rather than a request.
    if ((!forMe && !identify) || frame[12] != 0x88 || frame[13] != 0x92 || frame[17] != 0) {
        return;
    }
    Record("dcp", frame, length, "");
    const uint16_t frameId = uint16_t((frame[14] << 8) | frame[15]);
    const uint8_t service = frame[16];
    std::vector<uint8_t> blocks;
    uint16_t answerId = 0;
    // The filter blocks of an Identify request are not evaluated, so the device answers each one.
    if (identify && frameId == 0xFEFE && service == 5) {
        answerId = 0xFEFF;
        std::vector<uint8_t> ip;
        PutBE16(ip, id.dcpInfo);
        PutAddress(ip, m_Address);
        PutAddress(ip, id.subnet);
        PutAddress(ip, id.gateway);
        AddDCPBlock(blocks, 1, 2, ip);
        // Two block-information bytes come before the text, and they count towards the block
        // length.
        std::vector<uint8_t> vendor{0, 0};
        vendor.insert(vendor.end(), id.dcpVendor.begin(), id.dcpVendor.end());
        AddDCPBlock(blocks, 2, 1, vendor);
        std::vector<uint8_t> name{0, 0};
        name.insert(name.end(), id.dcpName.begin(), id.dcpName.end());
        AddDCPBlock(blocks, 2, 2, name);
        AddDCPBlock(blocks, 2, 3, {0, 0, 0x01, 0x2A, 0x00, 0x07});
    } else if (forMe && frameId == 0xFEFD && service == 4) {
        answerId = 0xFEFD;
        const size_t dataLength = size_t((frame[24] << 8) | frame[25]);
        size_t offset = 26;
        // Each block in the Set request gets one result block naming its option and suboption with
        // the scripted error code. The walk stops at the declared length or at the end of the
        // received bytes, whichever comes first, and moves on by at least 4 bytes each time. A
        // block of length 3 advances it by 4 + 3 + 1 = 8.
        while (offset + 4 <= 26 + dataLength && offset + 4 <= length) {
            const uint8_t option = frame[offset];
            const uint8_t suboption = frame[offset + 1];
            const size_t l = size_t((frame[offset + 2] << 8) | frame[offset + 3]);
            AddDCPBlock(blocks, 5, 4, {option, suboption, id.dcpSetError});
            offset += 4 + l + (l & 1);
        }
    } else {
        return;
    }
    std::vector<uint8_t> out(frame + 6, frame + 12);  // to the requester
    out.insert(out.end(), id.mac, id.mac + 6);
    // The 4-byte tag goes between the source address and the EtherType, shifting everything after
    // it.
    if (id.dcpVlan) {
        out.insert(out.end(), {0x81, 0x00, 0x00, 0x00});
    }
    out.insert(out.end(), {0x88, 0x92});
    PutBE16(out, answerId);
    out.push_back(service);
    out.push_back(1);  // success response
    // The request's transaction ID, returned so that the requester can match the answer.
    out.insert(out.end(), frame + 18, frame + 22);
    PutBE16(out, 0);
    PutBE16(out, uint16_t(blocks.size()));
    out.insert(out.end(), blocks.begin(), blocks.end());
    // 60 bytes is the smallest Ethernet frame without its checksum. An untagged answer to a
    // single-block Set has 26 + 8 = 34 bytes and gets 26 zeros; the length field above does not
    // count them.
    while (out.size() < 60) {
        out.push_back(0);
    }
    // The frame already carries its Ethernet header; this address tells the kernel which interface
    // to send it on.
    sockaddr_ll link{};
    link.sll_family = AF_PACKET;
    link.sll_ifindex = m_IfIndex;
    link.sll_halen = 6;
    std::memcpy(link.sll_addr, frame + 6, 6);
    sendto(m_Raw, out.data(), out.size(), 0, reinterpret_cast<sockaddr*>(&link), sizeof link);
}

}  // namespace NivoraSim
