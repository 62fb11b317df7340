// Local network adapters, their addresses and MAC-address lookups, for the
// sensor finder and the IP-configuration functions. The records keep the
// fields of the IP Helper records the callers were written against; an
// adapter name is the interface name ("eth0").
//
// Families in the records are the native AF_INET / AF_INET6 values; a family
// going in may also be 23 (IPv6 in the driver API's vocabulary).
#pragma once

#include "Base/XJString.h"
#include "Platform/XJTypes.h"

#include <vector>

// GetAdaptersAddresses flags the callers pass.
constexpr uint32 XJ_GAA_FLAG_SKIP_UNICAST = 0x0001;
constexpr uint32 XJ_GAA_FLAG_SKIP_ANYCAST = 0x0002;
constexpr uint32 XJ_GAA_FLAG_SKIP_MULTICAST = 0x0004;
constexpr uint32 XJ_GAA_FLAG_SKIP_DNS_SERVER = 0x0008;
constexpr uint32 XJ_GAA_FLAG_INCLUDE_PREFIX = 0x0010;
constexpr uint32 XJ_GAA_FLAG_SKIP_FRIENDLY_NAME = 0x0020;
constexpr uint32 XJ_GAA_FLAG_INCLUDE_WINS_INFO = 0x0040;
constexpr uint32 XJ_GAA_FLAG_INCLUDE_GATEWAYS = 0x0080;

// Adapter types (MIB_IF_TYPE_* / IANA ifType).
constexpr uint32 XJ_IF_TYPE_OTHER = 1;
constexpr uint32 XJ_IF_TYPE_ETHERNET = 6;
constexpr uint32 XJ_IF_TYPE_PPP = 23;
constexpr uint32 XJ_IF_TYPE_LOOPBACK = 24;
constexpr uint32 XJ_IF_TYPE_IEEE80211 = 71;
constexpr uint32 XJ_IF_TYPE_TUNNEL = 131;

// Operational status (IF_OPER_STATUS).
constexpr uint32 XJ_IF_OPER_STATUS_UP = 1;
constexpr uint32 XJ_IF_OPER_STATUS_DOWN = 2;
constexpr uint32 XJ_IF_OPER_STATUS_TESTING = 3;
constexpr uint32 XJ_IF_OPER_STATUS_UNKNOWN = 4;
constexpr uint32 XJ_IF_OPER_STATUS_DORMANT = 5;
constexpr uint32 XJ_IF_OPER_STATUS_NOT_PRESENT = 6;
constexpr uint32 XJ_IF_OPER_STATUS_LOWER_LAYER_DOWN = 7;

// Adapter flags of AdapterAddresses.
constexpr uint32 XJ_IP_ADAPTER_NO_MULTICAST = 0x0010;
constexpr uint32 XJ_IP_ADAPTER_IPV4_ENABLED = 0x0080;
constexpr uint32 XJ_IP_ADAPTER_IPV6_ENABLED = 0x0100;

struct AdapterAddressEntry {
    XJStringA address;
    XJStringA mask;
    uint32 context = 0;
};

struct AdapterInfo {
    XJStringA adapterName;
    XJStringA description;
    XJStringA macAddress;
    uint32 index = 0;
    uint32 type = 0;
    uint32 dhcpEnabled = 0;
    std::vector<AdapterAddressEntry> ipAddresses;
    std::vector<AdapterAddressEntry> gateways;
    std::vector<AdapterAddressEntry> dhcpServers;
    std::vector<AdapterAddressEntry> primaryWins;
    std::vector<AdapterAddressEntry> secondaryWins;
    uint32 haveWins = 0;
    int64 leaseObtained = 0;
    int64 leaseExpires = 0;
};

struct UnicastAddressEntry {
    uint32 flags = 0;
    uint16 family = 0;
    XJStringA address;
    uint32 validLifetime = 0;
    uint32 preferredLifetime = 0;
    uint32 leaseLifetime = 0;
    uint32 prefixOrigin = 0;
    uint32 suffixOrigin = 0;
    uint32 dadState = 0;
    uint8 onLinkPrefixLength = 0;
};

struct AdapterFlaggedAddress {
    uint32 flags = 0;
    XJStringA address;
};

struct AdapterPrefix {
    XJStringA address;
    uint32 prefixLength = 0;
};

struct AdapterAddresses {
    XJStringA adapterName;
    XJStringA dnsSuffix;
    XJStringA description;
    XJStringA friendlyName;
    XJStringA macAddress;
    XJStringA luidText;
    XJStringA dhcpv4Server;
    XJStringA networkGuid;
    XJStringA dhcpv6Server;
    XJStringA dhcpv6ClientDuid;
    uint32 flags = 0;
    uint32 mtu = 0;
    uint32 ifType = 0;
    uint32 ipv6IfIndex = 0;
    uint32 zoneIndices[16] = {};
    uint64 transmitLinkSpeed = 0;
    uint64 receiveLinkSpeed = 0;
    uint32 ipv4Metric = 0;
    uint32 ipv6Metric = 0;
    uint32 dhcpv6Iaid = 0;
    std::vector<UnicastAddressEntry> unicastAddresses;
    std::vector<AdapterFlaggedAddress> anycastAddresses;
    std::vector<AdapterFlaggedAddress> multicastAddresses;
    std::vector<XJStringA> dnsServers;
    std::vector<AdapterPrefix> prefixes;
    std::vector<XJStringA> winsServers;
    std::vector<XJStringA> gateways;
    std::vector<XJStringA> dnsSuffixes;
    uint32 operStatus = 0;
    uint32 compartmentId = 0;
    uint32 connectionType = 0;
    uint32 tunnelType = 0;
};

struct IpAddrRow {
    XJStringA address;
    XJStringA mask;
    uint32 index = 0;
    uint32 broadcastAddress = 0;  // network order
    uint32 reassemblySize = 0;
    uint16 type = 0;
};

// MIB_IPADDR_* bits of IpAddrRow::type.
constexpr uint16 XJ_MIB_IPADDR_PRIMARY = 0x0001;
constexpr uint16 XJ_MIB_IPADDR_DISCONNECTED = 0x0008;

// Each returns the number of records and replaces the vector's content; on
// failure the vector is emptied and 0 is returned.
// One record per interface with its IPv4 addresses (loopback included).
int EnumAdaptersInfo(std::vector<AdapterInfo>& adapters);
// family: 0 (AF_UNSPEC), AF_INET or AF_INET6 (or 23); flags: XJ_GAA_FLAG_*.
int EnumAdaptersAddresses(uint32 family, uint32 flags, std::vector<AdapterAddresses>& adapters);
// One row per IPv4 address.
int EnumIpAddrTable(std::vector<IpAddrRow>& rows);

// MAC address of an IPv4 neighbour as "xx-xx-xx-xx-xx-xx" (lower case);
// result receives 0 or a Win32 error code (67 when nobody answers).
bool GetMacAddressByArp(XJStringA& out, const char* destIp, const char* srcIp, int* result);
// MAC address from the neighbour table, resolving the address when the
// table has none; luidText is the LUID text of an AdapterAddresses record
// (selects the interface) or null.
bool GetMacAddressFromNeighborTable(XJStringA& out, const char* address, int family, const char* luidText);
