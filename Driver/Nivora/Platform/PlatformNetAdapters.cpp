#include "Platform/PlatformNetAdapters.h"

#include "Platform/PlatformError.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <linux/neighbour.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <net/if.h>
#include <net/if_arp.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

namespace Platform {

namespace {

std::string ReadSysfs(const std::string& name, const char* item)
{
    std::ifstream in("/sys/class/net/" + name + "/" + item);
    std::string value;
    if (in) {
        std::getline(in, value);
    }
    return value;
}

bool SysfsExists(const std::string& name, const char* item)
{
    const std::string path = "/sys/class/net/" + name + "/" + item;
    return access(path.c_str(), F_OK) == 0;
}

uint8 PrefixFromMask(const uint8* mask, int bytes)
{
    int bits = 0;
    for (int i = 0; i < bytes; ++i) {
        uint8 b = mask[i];
        while (b & 0x80) {
            ++bits;
            b = uint8(b << 1);
        }
        if (mask[i] != 0xFF) {
            break;
        }
    }
    return uint8(bits);
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// 32 hex digits in network order, as /proc/net/igmp6 and ipv6_route write them.
bool ParseHex128(const std::string& text, uint8 out[16])
{
    if (text.size() != 32)
        return false;
    for (int i = 0; i < 16; ++i) {
        const int hi = HexDigit(text[2 * i]);
        const int lo = HexDigit(text[2 * i + 1]);
        if (hi < 0 || lo < 0)
            return false;
        out[i] = uint8(hi * 16 + lo);
    }
    return true;
}

// 8 hex digits of a 32-bit word in host order holding a network-order
// address, as /proc/net/route and igmp write IPv4 addresses.
bool ParseHex32(const std::string& text, uint8 out[4])
{
    if (text.size() != 8)
        return false;
    char* end = nullptr;
    const unsigned long v = std::strtoul(text.c_str(), &end, 16);
    if (!end || *end)
        return false;
    const uint32 word = uint32(v);
    std::memcpy(out, &word, 4);
    return true;
}

uint32 InterfaceIndex(const std::string& name)
{
    return if_nametoindex(name.c_str());
}

void FillDeviceInfo(NetInterface& nif)
{
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd >= 0) {
        ifreq req{};
        std::strncpy(req.ifr_name, nif.name.c_str(), IFNAMSIZ - 1);
        if (ioctl(fd, SIOCGIFINDEX, &req) == 0) {
            nif.index = uint32(req.ifr_ifindex);
        }
        std::memset(&req, 0, sizeof req);
        std::strncpy(req.ifr_name, nif.name.c_str(), IFNAMSIZ - 1);
        if (ioctl(fd, SIOCGIFHWADDR, &req) == 0) {
            nif.hwType = req.ifr_hwaddr.sa_family;
            // Only link types with a 6-byte address carry one in this form.
            if (nif.hwType == ARPHRD_ETHER || nif.hwType == ARPHRD_IEEE802 || nif.hwType == ARPHRD_LOOPBACK) {
                const uint8* hw = reinterpret_cast<const uint8*>(req.ifr_hwaddr.sa_data);
                nif.hwAddress.assign(hw, hw + 6);
            }
        }
        std::memset(&req, 0, sizeof req);
        std::strncpy(req.ifr_name, nif.name.c_str(), IFNAMSIZ - 1);
        if (ioctl(fd, SIOCGIFMTU, &req) == 0) {
            nif.mtu = uint32(req.ifr_mtu);
        }
        std::memset(&req, 0, sizeof req);
        std::strncpy(req.ifr_name, nif.name.c_str(), IFNAMSIZ - 1);
        if (ioctl(fd, SIOCGIFFLAGS, &req) == 0) {
            const unsigned flags = unsigned(uint16(req.ifr_flags));
            nif.up = (flags & IFF_UP) != 0;
            nif.running = (flags & IFF_RUNNING) != 0;
            nif.loopback = (flags & IFF_LOOPBACK) != 0;
            nif.multicast = (flags & IFF_MULTICAST) != 0;
            nif.pointToPoint = (flags & IFF_POINTOPOINT) != 0;
        }
        close(fd);
    }
    if (nif.index == 0) {
        nif.index = InterfaceIndex(nif.name);
    }
    nif.operState = ReadSysfs(nif.name, "operstate");
    const std::string speed = ReadSysfs(nif.name, "speed");
    if (!speed.empty()) {
        const long long v = std::atoll(speed.c_str());
        nif.speedMbps = v > 0 ? uint64(v) : 0;
    }
    nif.wireless = SysfsExists(nif.name, "wireless") || SysfsExists(nif.name, "phy80211");
}

// One netlink request/dump on a fresh socket; calls onMessage for each message.
template <typename F>
uint32 NetlinkDump(void* request, size_t length, F onMessage)
{
    const int fd = socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE);
    if (fd < 0) {
        return Win32ErrorFromErrno(errno);
    }
    // Bounded receive: a kernel that stops answering cannot hang the caller.
    timeval tv{};
    tv.tv_sec = 2;
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    sockaddr_nl kernel{};
    kernel.nl_family = AF_NETLINK;
    if (sendto(fd, request, length, 0, reinterpret_cast<sockaddr*>(&kernel), sizeof kernel) < 0) {
        const uint32 code = Win32ErrorFromErrno(errno);
        close(fd);
        return code;
    }
    std::vector<char> buf(32768);
    uint32 result = 0;
    bool done = false;
    while (!done) {
        const ssize_t n = recv(fd, buf.data(), buf.size(), 0);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            result = Win32ErrorFromErrno(errno);
            break;
        }
        if (n == 0)
            break;
        int remaining = int(n);
        for (nlmsghdr* h = reinterpret_cast<nlmsghdr*>(buf.data()); NLMSG_OK(h, remaining);
             h = NLMSG_NEXT(h, remaining)) {
            if (h->nlmsg_type == NLMSG_DONE) {
                done = true;
                break;
            }
            if (h->nlmsg_type == NLMSG_ERROR) {
                const nlmsgerr* err = static_cast<const nlmsgerr*>(NLMSG_DATA(h));
                if (err->error != 0) {
                    result = Win32ErrorFromErrno(-err->error);
                }
                done = true;
                break;
            }
            onMessage(h);
        }
    }
    close(fd);
    return result;
}

}  // namespace

int NativeAddressFamily(int family)
{
    return family == 23 ? AF_INET6 : family;
}

bool ListNetInterfaces(std::vector<NetInterface>& out)
{
    out.clear();
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) {
        SetLastErrorFromErrno(errno);
        return false;
    }
    for (ifaddrs* ifa = list; ifa; ifa = ifa->ifa_next) {
        if (!ifa->ifa_name) {
            continue;
        }
        auto it = std::find_if(out.begin(), out.end(), [&](const NetInterface& n) { return n.name == ifa->ifa_name; });
        if (it == out.end()) {
            NetInterface nif;
            nif.name = ifa->ifa_name;
            FillDeviceInfo(nif);
            out.push_back(std::move(nif));
            it = out.end() - 1;
        }
        if (!ifa->ifa_addr) {
            continue;
        }
        const int family = ifa->ifa_addr->sa_family;
        if (family == AF_INET) {
            NetIfAddress a;
            a.family = AF_INET;
            std::memcpy(a.address, &reinterpret_cast<const sockaddr_in*>(ifa->ifa_addr)->sin_addr, 4);
            if (ifa->ifa_netmask) {
                std::memcpy(a.netmask, &reinterpret_cast<const sockaddr_in*>(ifa->ifa_netmask)->sin_addr, 4);
                a.prefixLength = PrefixFromMask(a.netmask, 4);
            }
            if ((ifa->ifa_flags & IFF_BROADCAST) && ifa->ifa_broadaddr) {
                a.hasBroadcast = true;
                std::memcpy(a.broadcast, &reinterpret_cast<const sockaddr_in*>(ifa->ifa_broadaddr)->sin_addr, 4);
            }
            it->addresses.push_back(a);
        } else if (family == AF_INET6) {
            NetIfAddress a;
            a.family = AF_INET6;
            const sockaddr_in6* s6 = reinterpret_cast<const sockaddr_in6*>(ifa->ifa_addr);
            std::memcpy(a.address, &s6->sin6_addr, 16);
            a.scopeId = s6->sin6_scope_id;
            if (ifa->ifa_netmask) {
                std::memcpy(a.netmask, &reinterpret_cast<const sockaddr_in6*>(ifa->ifa_netmask)->sin6_addr, 16);
                a.prefixLength = PrefixFromMask(a.netmask, 16);
            }
            it->addresses.push_back(a);
        }
    }
    freeifaddrs(list);
    std::stable_sort(out.begin(), out.end(),
                     [](const NetInterface& a, const NetInterface& b) { return a.index < b.index; });
    return true;
}

void ListDefaultGateways(std::vector<NetRoute>& out)
{
    out.clear();
    std::ifstream v4("/proc/net/route");
    std::string line;
    std::getline(v4, line);  // header
    while (std::getline(v4, line)) {
        std::istringstream fields(line);
        std::string iface, dest, gateway, flags;
        if (!(fields >> iface >> dest >> gateway >> flags)) {
            continue;
        }
        const unsigned long f = std::strtoul(flags.c_str(), nullptr, 16);
        if (dest != "00000000" || !(f & 0x2 /* RTF_GATEWAY */)) {
            continue;
        }
        NetRoute r;
        r.family = AF_INET;
        r.ifIndex = InterfaceIndex(iface);
        if (ParseHex32(gateway, r.gateway)) {
            out.push_back(r);
        }
    }
    std::ifstream v6("/proc/net/ipv6_route");
    while (std::getline(v6, line)) {
        std::istringstream fields(line);
        std::string dest, destLen, src, srcLen, nextHop, metric, ref, use, flags, iface;
        if (!(fields >> dest >> destLen >> src >> srcLen >> nextHop >> metric >> ref >> use >> flags >> iface)) {
            continue;
        }
        if (dest != std::string(32, '0') || destLen != "00" || nextHop == std::string(32, '0')) {
            continue;
        }
        NetRoute r;
        r.family = AF_INET6;
        r.ifIndex = InterfaceIndex(iface);
        if (ParseHex128(nextHop, r.gateway)) {
            out.push_back(r);
        }
    }
}

void ListDnsServers(std::vector<std::string>& out)
{
    out.clear();
    std::ifstream in("/etc/resolv.conf");
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string key, value;
        if ((fields >> key >> value) && key == "nameserver") {
            out.push_back(value);
        }
    }
}

void ListMulticastGroups(std::vector<NetGroup>& out)
{
    out.clear();
    // /proc/net/igmp: an interface line "idx name : count querier" followed by
    // tab-indented group lines "group users timer reporter".
    std::ifstream v4("/proc/net/igmp");
    std::string line;
    std::getline(v4, line);
    uint32 index = 0;
    while (std::getline(v4, line)) {
        std::istringstream fields(line);
        if (!line.empty() && line[0] != '\t' && line[0] != ' ') {
            fields >> index;
            continue;
        }
        std::string group;
        NetGroup g;
        if ((fields >> group) && ParseHex32(group, g.address)) {
            g.family = AF_INET;
            g.ifIndex = index;
            out.push_back(g);
        }
    }
    std::ifstream v6("/proc/net/igmp6");
    while (std::getline(v6, line)) {
        std::istringstream fields(line);
        std::string name, group;
        NetGroup g;
        if ((fields >> g.ifIndex >> name >> group) && ParseHex128(group, g.address)) {
            g.family = AF_INET6;
            out.push_back(g);
        }
    }
}

void ListAnycastAddresses(std::vector<NetGroup>& out)
{
    out.clear();
    std::ifstream in("/proc/net/anycast6");
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string name, address;
        NetGroup g;
        if ((fields >> g.ifIndex >> name >> address) && ParseHex128(address, g.address)) {
            g.family = AF_INET6;
            out.push_back(g);
        }
    }
}

NetNeighbor LookupArpEntry(const uint8 address[4], uint32 ifIndex)
{
    NetNeighbor result;
    char wanted[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, address, wanted, sizeof wanted);
    std::ifstream in("/proc/net/arp");
    std::string line;
    std::getline(in, line);
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string ip, hwType, flags, mac, mask, device;
        if (!(fields >> ip >> hwType >> flags >> mac >> mask >> device) || ip != wanted) {
            continue;
        }
        const uint32 index = InterfaceIndex(device);
        if (ifIndex != 0 && index != ifIndex) {
            continue;
        }
        result.found = true;
        result.ifIndex = index;
        const unsigned long f = std::strtoul(flags.c_str(), nullptr, 16);
        unsigned bytes[6];
        if ((f & ATF_COM) && std::sscanf(mac.c_str(), "%x:%x:%x:%x:%x:%x", &bytes[0], &bytes[1], &bytes[2], &bytes[3],
                                         &bytes[4], &bytes[5]) == 6) {
            result.complete = true;
            result.mac.clear();
            for (unsigned b : bytes) {
                result.mac.push_back(uint8(b));
            }
        }
        break;
    }
    return result;
}

uint32 LookupNeighbor(int family, const uint8* address, uint32 ifIndex, NetNeighbor& out)
{
    out = NetNeighbor();
    family = NativeAddressFamily(family);
    if (!address || (family != AF_INET && family != AF_INET6)) {
        return kErrorInvalidParameter;
    }
    const int addrLen = family == AF_INET ? 4 : 16;
    struct {
        nlmsghdr header;
        ndmsg body;
    } request{};
    request.header.nlmsg_len = NLMSG_LENGTH(sizeof(ndmsg));
    request.header.nlmsg_type = RTM_GETNEIGH;
    request.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
    request.header.nlmsg_seq = 1;
    request.body.ndm_family = uint8(family);
    const uint32 rc = NetlinkDump(&request, request.header.nlmsg_len, [&](nlmsghdr* h) {
        if (h->nlmsg_type != RTM_NEWNEIGH || out.complete) {
            return;
        }
        const ndmsg* nd = static_cast<const ndmsg*>(NLMSG_DATA(h));
        if (nd->ndm_family != family || (ifIndex != 0 && uint32(nd->ndm_ifindex) != ifIndex)) {
            return;
        }
        int length = int(h->nlmsg_len) - int(NLMSG_LENGTH(sizeof(ndmsg)));
        const uint8* dst = nullptr;
        const uint8* lladdr = nullptr;
        int llLength = 0;
        for (const rtattr* a =
                 reinterpret_cast<const rtattr*>(reinterpret_cast<const char*>(nd) + NLMSG_ALIGN(sizeof(ndmsg)));
             RTA_OK(a, length); a = RTA_NEXT(a, length)) {
            if (a->rta_type == NDA_DST && int(RTA_PAYLOAD(a)) == addrLen) {
                dst = static_cast<const uint8*>(RTA_DATA(a));
            } else if (a->rta_type == NDA_LLADDR) {
                lladdr = static_cast<const uint8*>(RTA_DATA(a));
                llLength = int(RTA_PAYLOAD(a));
            }
        }
        if (!dst || std::memcmp(dst, address, size_t(addrLen)) != 0) {
            return;
        }
        out.found = true;
        out.ifIndex = uint32(nd->ndm_ifindex);
        const bool valid =
            (nd->ndm_state & (NUD_REACHABLE | NUD_STALE | NUD_DELAY | NUD_PROBE | NUD_PERMANENT | NUD_NOARP)) != 0;
        if (lladdr && llLength > 0 && valid) {
            out.complete = true;
            out.mac.assign(lladdr, lladdr + llLength);
        }
    });
    return rc;
}

uint32 ProvokeNeighborResolution(int family, const uint8* address, uint32 scopeId, const uint8* source)
{
    family = NativeAddressFamily(family);
    if (!address || (family != AF_INET && family != AF_INET6)) {
        return kErrorInvalidParameter;
    }
    const int fd = socket(family, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        return Win32ErrorFromErrno(errno);
    }
    sockaddr_storage dst{};
    socklen_t dstLen = 0;
    if (family == AF_INET) {
        sockaddr_in* s = reinterpret_cast<sockaddr_in*>(&dst);
        s->sin_family = AF_INET;
        s->sin_port = htons(9);
        std::memcpy(&s->sin_addr, address, 4);
        dstLen = sizeof(sockaddr_in);
        if (source) {
            sockaddr_in local{};
            local.sin_family = AF_INET;
            std::memcpy(&local.sin_addr, source, 4);
            bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local);
        }
    } else {
        sockaddr_in6* s = reinterpret_cast<sockaddr_in6*>(&dst);
        s->sin6_family = AF_INET6;
        s->sin6_port = htons(9);
        s->sin6_scope_id = scopeId;
        std::memcpy(&s->sin6_addr, address, 16);
        dstLen = sizeof(sockaddr_in6);
    }
    uint32 rc = 0;
    if (sendto(fd, "", 0, MSG_NOSIGNAL, reinterpret_cast<sockaddr*>(&dst), dstLen) < 0 && errno != EAGAIN) {
        rc = Win32ErrorFromErrno(errno);
    }
    close(fd);
    return rc;
}

bool ParseIPv4(const char* text, uint32& networkOrder)
{
    networkOrder = 0;
    if (!text) {
        return false;
    }
    in_addr a{};
    if (inet_aton(text, &a) == 0) {
        return false;
    }
    networkOrder = a.s_addr;
    return true;
}

uint32 InetAddrText(const char* text)
{
    return text ? uint32(inet_addr(text)) : uint32(INADDR_NONE);
}

std::string IPv4ToText(uint32 networkOrder)
{
    char buf[INET_ADDRSTRLEN] = {};
    in_addr a{};
    a.s_addr = networkOrder;
    inet_ntop(AF_INET, &a, buf, sizeof buf);
    return buf;
}

bool ParseIPv6(const char* text, uint8 out[16])
{
    if (!text) {
        return false;
    }
    in6_addr a{};
    if (inet_pton(AF_INET6, text, &a) != 1) {
        return false;
    }
    std::memcpy(out, &a, 16);
    return true;
}

std::string AddressToText(int family, const uint8* address, uint32 scopeId, uint16 port)
{
    family = NativeAddressFamily(family);
    char buf[INET6_ADDRSTRLEN + 32] = {};
    if (family == AF_INET) {
        if (!inet_ntop(AF_INET, address, buf, INET6_ADDRSTRLEN)) {
            return std::string();
        }
        std::string text = buf;
        if (port != 0) {
            text += ":" + std::to_string(port);
        }
        return text;
    }
    if (family == AF_INET6) {
        if (!inet_ntop(AF_INET6, address, buf, INET6_ADDRSTRLEN)) {
            return std::string();
        }
        std::string text = buf;
        if (scopeId != 0) {
            text += "%" + std::to_string(scopeId);
        }
        if (port != 0) {
            text = "[" + text + "]:" + std::to_string(port);
        }
        return text;
    }
    return std::string();
}

int ResolveFirstAddress(void* out16, const char* host, const char* service, int family)
{
    family = NativeAddressFamily(family);
    addrinfo* list = nullptr;
    const int rc = getaddrinfo(host, service, nullptr, &list);
    if (rc != 0) {
        return rc;
    }
    int result = -1;
    for (addrinfo* ai = list; ai; ai = ai->ai_next) {
        if (family != 0 && ai->ai_family != family) {
            continue;
        }
        std::memset(out16, 0, 16);
        std::memcpy(out16, ai->ai_addr, std::min<size_t>(16, ai->ai_addrlen));
        result = 0;
        break;
    }
    freeaddrinfo(list);
    return result;
}

}  // namespace Platform
