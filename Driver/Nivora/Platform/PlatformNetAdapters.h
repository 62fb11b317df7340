// Network interfaces of the machine and IPv4/IPv6 address texts, over
// getifaddrs, the interface ioctls, sysfs, /proc/net and rtnetlink.
//
// Families are the native AF_INET / AF_INET6 values; 23 (the Windows value
// of AF_INET6) is accepted wherever a family goes in.
#pragma once

#include "Platform/XJTypes.h"

#include <string>
#include <vector>

namespace Platform {

// ARP hardware types of the interfaces the callers tell apart.
constexpr int kHwTypeEther = 1;
constexpr int kHwTypeLoopback = 772;
constexpr int kHwTypePpp = 512;

// 23 -> AF_INET6; any other value unchanged.
int NativeAddressFamily(int family);

struct NetIfAddress {
    int family = 0;
    uint8 address[16] = {};  // network order; 4 bytes used for IPv4
    uint32 scopeId = 0;      // IPv6 link-local scope
    uint8 prefixLength = 0;
    uint8 netmask[16] = {};
    bool hasBroadcast = false;
    uint8 broadcast[4] = {};
};

struct NetInterface {
    std::string name;
    uint32 index = 0;
    bool up = false;
    bool running = false;
    bool loopback = false;
    bool multicast = false;
    bool pointToPoint = false;
    uint32 mtu = 0;
    int hwType = 0;                // ARPHRD_*, 0 when unknown
    std::vector<uint8> hwAddress;  // empty for interfaces without one
    std::string operState;         // sysfs operstate ("up", "down", "unknown", ...)
    uint64 speedMbps = 0;          // 0 when the driver does not tell
    bool wireless = false;
    std::vector<NetIfAddress> addresses;  // IPv4 and IPv6, in getifaddrs order
};

// Every interface of the machine in index order; false (list empty) when
// getifaddrs fails.
bool ListNetInterfaces(std::vector<NetInterface>& out);

struct NetRoute {
    uint32 ifIndex = 0;
    int family = 0;
    uint8 gateway[16] = {};
};
// Default routes with a next hop (/proc/net/route, /proc/net/ipv6_route).
void ListDefaultGateways(std::vector<NetRoute>& out);

// "nameserver" lines of /etc/resolv.conf, in file order.
void ListDnsServers(std::vector<std::string>& out);

struct NetGroup {
    uint32 ifIndex = 0;
    int family = 0;
    uint8 address[16] = {};
};
// Joined multicast groups (/proc/net/igmp, /proc/net/igmp6).
void ListMulticastGroups(std::vector<NetGroup>& out);
// IPv6 anycast addresses (/proc/net/anycast6).
void ListAnycastAddresses(std::vector<NetGroup>& out);

// Neighbour-table entry for an address. found: the table has a row;
// complete: it holds a resolved hardware address (copied to mac).
struct NetNeighbor {
    bool found = false;
    bool complete = false;
    uint32 ifIndex = 0;
    std::vector<uint8> mac;
};
// IPv4 from /proc/net/arp. ifIndex 0 matches any interface.
NetNeighbor LookupArpEntry(const uint8 address[4], uint32 ifIndex);
// IPv4 or IPv6 from the kernel's neighbour table (rtnetlink). Returns 0 or
// a Win32 error code.
uint32 LookupNeighbor(int family, const uint8* address, uint32 ifIndex, NetNeighbor& out);
// Makes the kernel resolve a neighbour by sending one empty UDP datagram to
// the discard port (9) of the address, from source when given.
uint32 ProvokeNeighborResolution(int family, const uint8* address, uint32 scopeId, const uint8* source);

// inet_aton: false for text that is no IPv4 address.
bool ParseIPv4(const char* text, uint32& networkOrder);
// inet_addr: INADDR_NONE (0xFFFFFFFF) for text that is no address.
uint32 InetAddrText(const char* text);
// inet_ntoa form of a network-order address.
std::string IPv4ToText(uint32 networkOrder);
// inet_pton (AF_INET6).
bool ParseIPv6(const char* text, uint8 out[16]);
// The WSAAddressToString form: "a.b.c.d[:port]", "addr[%scope]" or
// "[addr%scope]:port" (port 0 leaves the port out).
std::string AddressToText(int family, const uint8* address, uint32 scopeId, uint16 port);

// getaddrinfo without hints; the first entry whose family is family (any
// when 0) has the first 16 bytes of its socket address copied to out16.
// Returns 0, the getaddrinfo error, or -1 when no entry fits.
int ResolveFirstAddress(void* out16, const char* host, const char* service, int family);

}  // namespace Platform
