// IPv4/IPv6 address calculations, the discovery protocols' group addresses
// and hexadecimal texts of byte blocks (MAC addresses).
//
// IPv4 texts are read as inet_addr reads them; an empty or null text counts
// as 0.0.0.0. "Host order" puts the first octet in the top byte.
#pragma once

#include "Base/XJFormatGuid.h"
#include "Base/XJString.h"
#include "Platform/XJTypes.h"

// Network-order address; 0 for a null or empty text, 0xFFFFFFFF for text
// that is no address.
uint32 InetAddr(const char* text);
uint32 InetAddrHostOrder(const char* text);
XJStringA InetAddrToString(uint32 networkOrder);

bool IsValidIPv4Address(const char* text, bool allowClassDE, bool allowZero);
// One bits contiguous from the top (0.0.0.0, empty and 255.255.255.255 included).
bool IsValidSubnetMask(const char* text);
// 32 minus the trailing zero bits; rest (may be null) is 0 exactly for a
// contiguous mask.
uint8 SubnetMaskToPrefixLength(const char* mask, uint32* rest);
// "0.0.0.0" for lengths outside 1 ... 32.
XJStringA PrefixLengthToSubnetMask(unsigned length);
// Null above 223 and for 0.0.0.0 or an empty text.
const char* GetClassfulSubnetMask(const char* address);
int GetHostCountOfMask(const char* mask);
int GetAddressRangeCount(const char* first, const char* last);
XJStringA GetNetworkAddress(const char* address, const char* mask);
XJStringA GetIPv4DirectedBroadcastAddress(const char* address, const char* mask);
XJStringA GetIPv4BroadcastAddress();
// family AF_INET, AF_INET6 or 23; "" for any other.
XJStringA GetSSDPMulticastAddress(int family);
// The address after address; false when it would be the last of address's
// subnet (mask given) or lie beyond endAddress (given).
bool GetNextIPAddress(XJStringA& out, const char* address, const char* endAddress, const char* mask);
// mask2 empty: mask1 for both.
bool IsSameSubnet(const char* address1, const char* mask1, const char* address2, const char* mask2);
bool IsSameSubnetIPv6(const char* address1, const char* maskText, const char* address2, int prefixLength);
// getaddrinfo error, 0, or -1 when no entry has the family (0 = any).
int ResolveAddress(void* out16, const char* host, const char* service, int family);
bool StringToGuid(GUID& out, const char* text);

// Two lower-case digits per byte joined by separator (null = none).
XJStringA& BytesToHexString(XJStringA& out, const void* data, unsigned length, const char* separator);
// length: capacity of out on entry, bytes written on success.
bool HexStringToBytes(void* out, unsigned* length, const char* text, const char* separator);
