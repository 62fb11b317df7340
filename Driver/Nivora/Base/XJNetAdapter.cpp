#include "Base/XJNetAdapter.h"

#include "Base/XJNetAdapterAddress.h"
#include "Platform/PlatformNetAdapters.h"
#include "Platform/PlatformTime.h"

#include <cstring>

namespace {

constexpr int kAfInet = 2;
const int kAfInet6 = Platform::NativeAddressFamily(23);

constexpr uint32 kErrorBadNetName = 67;
constexpr uint32 kErrorInvalidParameter = 87;

// Lifetime of an address that does not expire.
constexpr uint32 kInfiniteLifetime = 0xFFFFFFFFu;
// NL_PREFIX_ORIGIN / NL_SUFFIX_ORIGIN / NL_DAD_STATE values.
constexpr uint32 kOriginManual = 1;
constexpr uint32 kOriginWellKnown = 2;
constexpr uint32 kSuffixLinkLayerAddress = 4;
constexpr uint32 kDadPreferred = 4;
constexpr uint32 kAddressDnsEligible = 0x01;

// How long a neighbour resolution may take before nobody is said to answer.
constexpr int kResolveTimeoutMs = 1000;
constexpr int kResolvePollMs = 20;

XJStringA MacText(const std::vector<uint8>& mac)
{
    XJStringA text;
    BytesToHexString(text, mac.data(), unsigned(mac.size()), "-");
    return text;
}

XJStringA AddressText(const Platform::NetIfAddress& a)
{
    return XJStringA(Platform::AddressToText(a.family, a.address, a.scopeId, 0).c_str());
}

XJStringA MaskText(const Platform::NetIfAddress& a)
{
    uint32 m = 0;
    std::memcpy(&m, a.netmask, 4);
    return InetAddrToString(m);
}

uint32 AdapterType(const Platform::NetInterface& nif)
{
    if (nif.loopback || nif.hwType == Platform::kHwTypeLoopback) {
        return XJ_IF_TYPE_LOOPBACK;
    }
    if (nif.hwType == Platform::kHwTypeEther) {
        return nif.wireless ? XJ_IF_TYPE_IEEE80211 : XJ_IF_TYPE_ETHERNET;
    }
    if (nif.hwType == Platform::kHwTypePpp) {
        return XJ_IF_TYPE_PPP;
    }
    if (nif.pointToPoint) {
        return XJ_IF_TYPE_TUNNEL;
    }
    return XJ_IF_TYPE_OTHER;
}

uint32 OperStatus(const Platform::NetInterface& nif)
{
    const std::string& s = nif.operState;
    if (s == "up")
        return XJ_IF_OPER_STATUS_UP;
    if (s == "down")
        return XJ_IF_OPER_STATUS_DOWN;
    if (s == "testing")
        return XJ_IF_OPER_STATUS_TESTING;
    if (s == "dormant")
        return XJ_IF_OPER_STATUS_DORMANT;
    if (s == "notpresent")
        return XJ_IF_OPER_STATUS_NOT_PRESENT;
    if (s == "lowerlayerdown")
        return XJ_IF_OPER_STATUS_LOWER_LAYER_DOWN;
    // Loopback and many virtual links never report "up" in sysfs.
    if (nif.up && nif.running)
        return XJ_IF_OPER_STATUS_UP;
    if (!nif.up)
        return XJ_IF_OPER_STATUS_DOWN;
    return XJ_IF_OPER_STATUS_UNKNOWN;
}

bool FamilyWanted(uint32 filter, int family)
{
    if (filter == 0) {
        return true;
    }
    return Platform::NativeAddressFamily(int(filter)) == family;
}

bool IsLinkLocal6(const uint8* a)
{
    return a[0] == 0xFE && (a[1] & 0xC0) == 0x80;
}

uint64 MakeLuid(uint32 ifType, uint32 index)
{
    return (uint64(ifType & 0xFFFF) << 48) | (uint64(index & 0xFFFFFF) << 24);
}

// Network prefix of an address: the address under its prefix length.
XJStringA PrefixText(const Platform::NetIfAddress& a)
{
    Platform::NetIfAddress p = a;
    const int bytes = a.family == kAfInet ? 4 : 16;
    for (int i = 0; i < bytes; ++i) {
        const int bits = int(a.prefixLength) - 8 * i;
        const uint8 m = bits >= 8 ? 0xFF : bits <= 0 ? 0x00 : uint8(0xFF << (8 - bits));
        p.address[i] = uint8(a.address[i] & m);
    }
    p.scopeId = 0;
    return AddressText(p);
}

// The interface index a LUID text names (its NetLuidIndex field); 0 for none.
uint32 IndexFromLuidText(const char* luidText)
{
    if (!luidText || !*luidText) {
        return 0;
    }
    unsigned long long value = 0;
    if (std::sscanf(luidText, "Value= %llu", &value) != 1) {
        return 0;
    }
    return uint32((value >> 24) & 0xFFFFFF);
}

bool WaitForNeighbor(int family, const uint8* address, uint32 ifIndex, Platform::NetNeighbor& n)
{
    const uint64 start = Platform::TickCountMs();
    for (;;) {
        if (family == kAfInet) {
            n = Platform::LookupArpEntry(address, ifIndex);
        } else if (Platform::LookupNeighbor(family, address, ifIndex, n) != 0) {
            return false;
        }
        if (n.complete) {
            return true;
        }
        if (Platform::TickCountMs() - start >= uint64(kResolveTimeoutMs)) {
            return false;
        }
        Platform::SleepMs(kResolvePollMs);
    }
}

// The MAC of one of this machine's own addresses, when address is one.
bool LocalMac(const std::vector<Platform::NetInterface>& list, int family, const uint8* address,
              std::vector<uint8>& mac)
{
    const int bytes = family == kAfInet ? 4 : 16;
    for (const Platform::NetInterface& nif : list) {
        for (const Platform::NetIfAddress& a : nif.addresses) {
            if (a.family == family && std::memcmp(a.address, address, size_t(bytes)) == 0) {
                mac = nif.hwAddress;
                if (mac.empty()) {
                    mac.assign(6, 0);
                }
                return true;
            }
        }
    }
    return false;
}

bool OnLinkIPv4(const std::vector<Platform::NetInterface>& list, uint32 destination)
{
    for (const Platform::NetInterface& nif : list) {
        for (const Platform::NetIfAddress& a : nif.addresses) {
            if (a.family != kAfInet) {
                continue;
            }
            uint32 own = 0, mask = 0;
            std::memcpy(&own, a.address, 4);
            std::memcpy(&mask, a.netmask, 4);
            if (mask != 0 && (own & mask) == (destination & mask)) {
                return true;
            }
        }
    }
    return false;
}

}  // namespace

int EnumAdaptersInfo(std::vector<AdapterInfo>& adapters)
{
    adapters.clear();
    std::vector<Platform::NetInterface> list;
    if (!Platform::ListNetInterfaces(list)) {
        return 0;
    }
    std::vector<Platform::NetRoute> routes;
    Platform::ListDefaultGateways(routes);
    for (const Platform::NetInterface& nif : list) {
        AdapterInfo info;
        info.adapterName = nif.name.c_str();
        info.description = nif.name.c_str();
        info.macAddress = MacText(nif.hwAddress);
        info.index = nif.index;
        info.type = AdapterType(nif);
        for (const Platform::NetIfAddress& a : nif.addresses) {
            if (a.family == kAfInet) {
                AdapterAddressEntry e;
                e.address = AddressText(a);
                e.mask = MaskText(a);
                e.context = nif.index;
                info.ipAddresses.push_back(e);
            }
        }
        for (const Platform::NetRoute& r : routes) {
            if (r.family == kAfInet && r.ifIndex == nif.index) {
                AdapterAddressEntry e;
                uint32 g = 0;
                std::memcpy(&g, r.gateway, 4);
                e.address = InetAddrToString(g);
                e.mask = "255.255.255.255";
                info.gateways.push_back(e);
            }
        }
        // The system lists keep one empty entry when there is nothing to list.
        if (info.ipAddresses.empty()) {
            AdapterAddressEntry e;
            e.address = "0.0.0.0";
            e.mask = "0.0.0.0";
            info.ipAddresses.push_back(e);
        }
        if (info.gateways.empty()) {
            AdapterAddressEntry e;
            e.address = "0.0.0.0";
            e.mask = "0.0.0.0";
            info.gateways.push_back(e);
        }
        adapters.push_back(std::move(info));
    }
    return int(adapters.size());
}

int EnumAdaptersAddresses(uint32 family, uint32 flags, std::vector<AdapterAddresses>& adapters)
{
    adapters.clear();
    if (family != 0 && family != uint32(kAfInet) && !FamilyWanted(family, kAfInet6)) {
        return 0;
    }
    std::vector<Platform::NetInterface> list;
    if (!Platform::ListNetInterfaces(list)) {
        return 0;
    }
    std::vector<Platform::NetRoute> routes;
    std::vector<std::string> dns;
    std::vector<Platform::NetGroup> multicast;
    std::vector<Platform::NetGroup> anycast;
    if (flags & XJ_GAA_FLAG_INCLUDE_GATEWAYS) {
        Platform::ListDefaultGateways(routes);
    }
    if (!(flags & XJ_GAA_FLAG_SKIP_DNS_SERVER)) {
        Platform::ListDnsServers(dns);
    }
    if (!(flags & XJ_GAA_FLAG_SKIP_MULTICAST)) {
        Platform::ListMulticastGroups(multicast);
    }
    if (!(flags & XJ_GAA_FLAG_SKIP_ANYCAST)) {
        Platform::ListAnycastAddresses(anycast);
    }

    for (const Platform::NetInterface& nif : list) {
        AdapterAddresses rec;
        rec.adapterName = nif.name.c_str();
        rec.description = nif.name.c_str();
        if (!(flags & XJ_GAA_FLAG_SKIP_FRIENDLY_NAME)) {
            rec.friendlyName = nif.name.c_str();
        }
        rec.macAddress = MacText(nif.hwAddress);
        rec.ifType = AdapterType(nif);
        const uint64 luid = MakeLuid(rec.ifType, nif.index);
        rec.luidText.Format("Value= %I64u, Info.Reserved= %u, Info.NetLuidIndex= %u, Info.IfType= %u", luid,
                            unsigned(luid & 0xFFFFFF), unsigned((luid >> 24) & 0xFFFFFF), unsigned(luid >> 48));
        rec.mtu = nif.mtu;
        rec.operStatus = OperStatus(nif);
        rec.zoneIndices[1] = nif.index;  // interface scope
        rec.zoneIndices[2] = nif.index;  // link scope
        rec.transmitLinkSpeed = nif.speedMbps * 1000000ull;
        rec.receiveLinkSpeed = rec.transmitLinkSpeed;
        rec.compartmentId = 1;
        rec.connectionType = 1;  // dedicated
        if (!nif.multicast) {
            rec.flags |= XJ_IP_ADAPTER_NO_MULTICAST;
        }
        bool hasV4 = false;
        bool hasV6 = false;
        for (const Platform::NetIfAddress& a : nif.addresses) {
            if (a.family == kAfInet) {
                hasV4 = true;
            } else {
                hasV6 = true;
            }
            if (!FamilyWanted(family, a.family)) {
                continue;
            }
            if (!(flags & XJ_GAA_FLAG_SKIP_UNICAST)) {
                UnicastAddressEntry u;
                u.flags = nif.loopback ? 0 : kAddressDnsEligible;
                u.family = uint16(a.family);
                u.address = AddressText(a);
                u.validLifetime = kInfiniteLifetime;
                u.preferredLifetime = kInfiniteLifetime;
                u.leaseLifetime = kInfiniteLifetime;
                if (nif.loopback) {
                    u.prefixOrigin = kOriginWellKnown;
                    u.suffixOrigin = kOriginWellKnown;
                } else if (a.family == kAfInet6 && IsLinkLocal6(a.address)) {
                    u.prefixOrigin = kOriginWellKnown;
                    u.suffixOrigin = kSuffixLinkLayerAddress;
                } else {
                    u.prefixOrigin = kOriginManual;
                    u.suffixOrigin = kOriginManual;
                }
                u.dadState = kDadPreferred;
                u.onLinkPrefixLength = a.prefixLength;
                rec.unicastAddresses.push_back(u);
            }
            if (flags & XJ_GAA_FLAG_INCLUDE_PREFIX) {
                AdapterPrefix p;
                p.address = PrefixText(a);
                p.prefixLength = a.prefixLength;
                rec.prefixes.push_back(p);
            }
        }
        if (hasV4) {
            rec.flags |= XJ_IP_ADAPTER_IPV4_ENABLED;
        }
        if (hasV6) {
            rec.flags |= XJ_IP_ADAPTER_IPV6_ENABLED;
            rec.ipv6IfIndex = nif.index;
        }
        for (const Platform::NetGroup& g : multicast) {
            if (g.ifIndex == nif.index && FamilyWanted(family, g.family)) {
                AdapterFlaggedAddress m;
                m.address = Platform::AddressToText(g.family, g.address, 0, 0).c_str();
                rec.multicastAddresses.push_back(m);
            }
        }
        for (const Platform::NetGroup& g : anycast) {
            if (g.ifIndex == nif.index && FamilyWanted(family, g.family)) {
                AdapterFlaggedAddress m;
                m.address = Platform::AddressToText(g.family, g.address, 0, 0).c_str();
                rec.anycastAddresses.push_back(m);
            }
        }
        // The resolver's servers serve every adapter but loopback.
        if (!nif.loopback) {
            for (const std::string& server : dns) {
                rec.dnsServers.push_back(XJStringA(server.c_str()));
            }
        }
        for (const Platform::NetRoute& r : routes) {
            if (r.ifIndex == nif.index && FamilyWanted(family, r.family)) {
                rec.gateways.push_back(XJStringA(Platform::AddressToText(r.family, r.gateway, 0, 0).c_str()));
            }
        }
        adapters.push_back(std::move(rec));
    }
    return int(adapters.size());
}

int EnumIpAddrTable(std::vector<IpAddrRow>& rows)
{
    rows.clear();
    std::vector<Platform::NetInterface> list;
    if (!Platform::ListNetInterfaces(list)) {
        return 0;
    }
    for (const Platform::NetInterface& nif : list) {
        bool first = true;
        for (const Platform::NetIfAddress& a : nif.addresses) {
            if (a.family != kAfInet) {
                continue;
            }
            IpAddrRow row;
            row.address = AddressText(a);
            row.mask = MaskText(a);
            row.index = nif.index;
            if (a.hasBroadcast) {
                std::memcpy(&row.broadcastAddress, a.broadcast, 4);
            }
            row.reassemblySize = 65535;
            if (first) {
                row.type |= XJ_MIB_IPADDR_PRIMARY;
            }
            if (!nif.running) {
                row.type |= XJ_MIB_IPADDR_DISCONNECTED;
            }
            first = false;
            rows.push_back(row);
        }
    }
    return int(rows.size());
}

bool GetMacAddressByArp(XJStringA& out, const char* destIp, const char* srcIp, int* result)
{
    auto finish = [&](uint32 code) {
        if (result) {
            *result = int(code);
        }
        return code == 0;
    };
    uint32 dest = 0;
    if (!destIp || !Platform::ParseIPv4(destIp, dest) || dest == 0 || dest == 0xFFFFFFFFu) {
        return finish(kErrorInvalidParameter);
    }
    uint32 src = 0;
    const bool haveSource = srcIp && *srcIp && Platform::ParseIPv4(srcIp, src) && src != 0;
    std::vector<Platform::NetInterface> list;
    Platform::ListNetInterfaces(list);
    uint8 destBytes[4];
    std::memcpy(destBytes, &dest, 4);
    std::vector<uint8> mac;
    if (LocalMac(list, kAfInet, destBytes, mac)) {
        out = MacText(mac);
        return finish(0);
    }
    if (!OnLinkIPv4(list, dest)) {
        return finish(kErrorBadNetName);
    }
    Platform::NetNeighbor n = Platform::LookupArpEntry(destBytes, 0);
    if (!n.complete) {
        uint8 srcBytes[4];
        std::memcpy(srcBytes, &src, 4);
        Platform::ProvokeNeighborResolution(kAfInet, destBytes, 0, haveSource ? srcBytes : nullptr);
        if (!WaitForNeighbor(kAfInet, destBytes, 0, n)) {
            return finish(kErrorBadNetName);
        }
    }
    out = MacText(n.mac);
    return finish(0);
}

bool GetMacAddressFromNeighborTable(XJStringA& out, const char* address, int family, const char* luidText)
{
    family = Platform::NativeAddressFamily(family);
    uint8 bytes[16] = {};
    uint32 scope = 0;
    if (family == kAfInet) {
        uint32 a = 0;
        if (!address || !Platform::ParseIPv4(address, a)) {
            return false;
        }
        std::memcpy(bytes, &a, 4);
    } else if (family == kAfInet6) {
        std::string text = address ? address : "";
        const size_t percent = text.find('%');
        if (percent != std::string::npos) {
            scope = uint32(std::strtoul(text.c_str() + percent + 1, nullptr, 10));
            text.resize(percent);
        }
        if (!Platform::ParseIPv6(text.c_str(), bytes)) {
            return false;
        }
    } else {
        return false;
    }
    const uint32 index = luidText ? IndexFromLuidText(luidText) : scope;
    Platform::NetNeighbor n;
    if (family == kAfInet) {
        n = Platform::LookupArpEntry(bytes, index);
    } else if (Platform::LookupNeighbor(family, bytes, index, n) != 0) {
        return false;
    }
    out = MacText(n.mac);
    for (uint8 b : n.mac) {
        if (b != 0) {
            return true;
        }
    }
    // No usable entry yet: resolve it now.
    if (Platform::ProvokeNeighborResolution(family, bytes, index, nullptr) != 0) {
        return false;
    }
    if (!WaitForNeighbor(family, bytes, index, n)) {
        return false;
    }
    out = MacText(n.mac);
    return true;
}
