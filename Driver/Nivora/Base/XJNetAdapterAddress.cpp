#include "Base/XJNetAdapterAddress.h"

#include "Base/XJTextUtil.h"
#include "Platform/PlatformNetAdapters.h"

#include <cstring>

namespace {

// The memory bytes of a network-order word, first octet on top.
uint32 NetworkToHost(uint32 networkOrder)
{
    uint8 b[4];
    std::memcpy(b, &networkOrder, 4);
    return (uint32(b[0]) << 24) | (uint32(b[1]) << 16) | (uint32(b[2]) << 8) | uint32(b[3]);
}

uint32 HostToNetwork(uint32 hostOrder)
{
    const uint8 b[4] = {uint8(hostOrder >> 24), uint8(hostOrder >> 16), uint8(hostOrder >> 8), uint8(hostOrder)};
    uint32 networkOrder;
    std::memcpy(&networkOrder, b, 4);
    return networkOrder;
}

bool IsEmptyText(const char* text)
{
    return !text || !*text;
}

// Host-order value of an address text; an empty text is 0.0.0.0. False for
// text that is no address (inet_addr would give 255.255.255.255 for it).
bool ParseHostOrder(const char* text, uint32& hostOrder)
{
    hostOrder = 0;
    if (IsEmptyText(text)) {
        return true;
    }
    uint32 networkOrder = 0;
    if (!Platform::ParseIPv4(text, networkOrder)) {
        return false;
    }
    hostOrder = NetworkToHost(networkOrder);
    return true;
}

XJStringA HostOrderToText(uint32 hostOrder)
{
    return XJStringA(Platform::IPv4ToText(HostToNetwork(hostOrder)).c_str());
}

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

}  // namespace

uint32 InetAddr(const char* text)
{
    if (IsEmptyText(text)) {
        return 0;
    }
    return Platform::InetAddrText(text);
}

uint32 InetAddrHostOrder(const char* text)
{
    return NetworkToHost(InetAddr(text));
}

XJStringA InetAddrToString(uint32 networkOrder)
{
    return XJStringA(Platform::IPv4ToText(networkOrder).c_str());
}

bool IsValidIPv4Address(const char* text, bool allowClassDE, bool allowZero)
{
    uint32 a = 0;
    if (!ParseHostOrder(text, a)) {
        return false;
    }
    if (allowZero && a == 0) {
        return true;
    }
    const uint32 first = a >> 24;
    if (first == 0 || first == 127) {
        return false;
    }
    if (!allowClassDE && first >= 224) {
        return false;
    }
    return a != 0xFFFFFFFFu;
}

bool IsValidSubnetMask(const char* text)
{
    uint32 m = 0;
    if (!ParseHostOrder(text, m)) {
        return false;
    }
    const uint32 inverted = ~m;
    return (inverted & (inverted + 1)) == 0;
}

uint8 SubnetMaskToPrefixLength(const char* mask, uint32* rest)
{
    const uint32 m = InetAddrHostOrder(mask);
    int trailing = 0;
    while (trailing < 32 && !(m & (1u << trailing))) {
        ++trailing;
    }
    if (rest) {
        *rest = trailing >= 32 ? 0 : (~m) >> trailing;
    }
    return uint8(32 - trailing);
}

XJStringA PrefixLengthToSubnetMask(unsigned length)
{
    if (length < 1 || length > 32) {
        return XJStringA("0.0.0.0");
    }
    const uint32 m = length == 32 ? 0xFFFFFFFFu : ~(0xFFFFFFFFu >> length);
    return HostOrderToText(m);
}

const char* GetClassfulSubnetMask(const char* address)
{
    const uint32 a = InetAddrHostOrder(address);
    if (a == 0) {
        return nullptr;
    }
    const uint32 first = a >> 24;
    if (first <= 127)
        return "255.0.0.0";
    if (first <= 191)
        return "255.255.0.0";
    if (first <= 223)
        return "255.255.255.0";
    return nullptr;
}

int GetHostCountOfMask(const char* mask)
{
    const uint32 inverted = ~InetAddrHostOrder(mask);
    return int(inverted - 1u);
}

int GetAddressRangeCount(const char* first, const char* last)
{
    return int(InetAddrHostOrder(last) - InetAddrHostOrder(first) + 1u);
}

XJStringA GetNetworkAddress(const char* address, const char* mask)
{
    return InetAddrToString(InetAddr(address) & InetAddr(mask));
}

XJStringA GetIPv4DirectedBroadcastAddress(const char* address, const char* mask)
{
    return InetAddrToString(InetAddr(address) | ~InetAddr(mask));
}

XJStringA GetIPv4BroadcastAddress()
{
    return XJStringA("255.255.255.255");
}

XJStringA GetSSDPMulticastAddress(int family)
{
    if (family == 2) {
        return XJStringA("239.255.255.250");
    }
    if (Platform::NativeAddressFamily(family) == Platform::NativeAddressFamily(23)) {
        return XJStringA("FF02::C");
    }
    return XJStringA("");
}

bool GetNextIPAddress(XJStringA& out, const char* address, const char* endAddress, const char* mask)
{
    uint32 a = 0;
    if (!ParseHostOrder(address, a)) {
        return false;
    }
    const uint32 next = a + 1;
    if (!IsEmptyText(mask)) {
        uint32 m = 0;
        if (!ParseHostOrder(mask, m)) {
            return false;
        }
        // The subnet's last address is its broadcast address.
        if (((a + 2) & m) != (a & m)) {
            return false;
        }
    }
    if (!IsEmptyText(endAddress)) {
        uint32 end = 0;
        if (!ParseHostOrder(endAddress, end) || next > end) {
            return false;
        }
    }
    out = HostOrderToText(next);
    return true;
}

bool IsSameSubnet(const char* address1, const char* mask1, const char* address2, const char* mask2)
{
    const uint32 a1 = InetAddr(address1);
    const uint32 a2 = InetAddr(address2);
    const uint32 m1 = InetAddr(mask1);
    const uint32 m2 = IsEmptyText(mask2) ? m1 : InetAddr(mask2);
    return (a1 & m1) == (a2 & m1) && (a1 & m2) == (a2 & m2);
}

bool IsSameSubnetIPv6(const char* address1, const char* maskText, const char* address2, int prefixLength)
{
    uint8 a1[16], m[16], a2[16];
    if (!Platform::ParseIPv6(address1, a1) || !Platform::ParseIPv6(maskText, m) || !Platform::ParseIPv6(address2, a2) ||
        prefixLength > 128) {
        return false;
    }
    for (int i = 0; i < 16; ++i) {
        const int bits = prefixLength - 8 * i;
        const uint8 p = bits >= 8 ? 0xFF : bits <= 0 ? 0x00 : uint8(0xFF << (8 - bits));
        if ((a1[i] & m[i]) != (a2[i] & m[i]) || (a1[i] & p) != (a2[i] & p)) {
            return false;
        }
    }
    return true;
}

int ResolveAddress(void* out16, const char* host, const char* service, int family)
{
    if (!out16) {
        return -1;
    }
    return Platform::ResolveFirstAddress(out16, host, service, family);
}

bool StringToGuid(GUID& out, const char* text)
{
    return StringToGuid(text, out);
}

XJStringA& BytesToHexString(XJStringA& out, const void* data, unsigned length, const char* separator)
{
    out.Empty();
    if (!data || length == 0) {
        return out;
    }
    static const char kDigits[] = "0123456789abcdef";
    const char* sep = separator ? separator : "";
    const int sepLength = int(std::strlen(sep));
    const uint8* bytes = static_cast<const uint8*>(data);
    for (unsigned i = 0; i < length; ++i) {
        if (i > 0) {
            out.Append(sep, sepLength);
        }
        const char pair[2] = {kDigits[bytes[i] >> 4], kDigits[bytes[i] & 0x0F]};
        out.Append(pair, 2);
    }
    return out;
}

bool HexStringToBytes(void* out, unsigned* length, const char* text, const char* separator)
{
    if (!out || !length) {
        return false;
    }
    const unsigned capacity = *length;
    const char* p = text ? text : "";
    const char* sep = separator ? separator : "";
    const size_t sepLength = std::strlen(sep);
    uint8* bytes = static_cast<uint8*>(out);
    unsigned count = 0;
    bool first = true;
    for (;;) {
        if (sepLength == 0) {
            while (*p && HexValue(*p) < 0) {
                ++p;
            }
            if (!*p) {
                break;
            }
        } else if (!first) {
            if (!*p) {
                break;
            }
            if (std::strncmp(p, sep, sepLength) != 0) {
                return false;
            }
            p += sepLength;
        } else if (!*p) {
            break;
        }
        first = false;
        const int hi = HexValue(*p);
        if (hi < 0) {
            return false;
        }
        ++p;
        int value = hi;
        const int lo = HexValue(*p);
        if (lo >= 0) {
            value = hi * 16 + lo;
            ++p;
        }
        if (count >= capacity) {
            return false;
        }
        bytes[count++] = uint8(value);
    }
    *length = count;
    return true;
}
