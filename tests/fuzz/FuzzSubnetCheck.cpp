// The finder's check whether a found device can be reached over TCP/IP:
// the device's address and subnet-mask texts (as its answer gave them)
// against the local adapter's. Byte 0: bit 0 IPv6 (else IPv4), bits 1-7
// the IPv6 network bits (% 129); the rest: the texts, cut at each LF, in
// the order device address, device mask, local address, local mask.
// Missing texts are the device's own (so that a device beside itself is
// asked too). The verdict must be the one worked out here bit by bit from
// the texts as inet_pton reads them: IPv4 the same network under the
// device's mask and under the adapter's (an empty one: the device's), IPv6
// under the mask text and under the prefix, no verdict for an IPv6 text
// that is no address.
#include "Base/XJNetAdapterAddress.h"
#include "Finder/UDPSensorBrowser.h"
#include "Platform/PlatformNetAdapters.h"

#include <arpa/inet.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

UDPSensorBrowser& Browser()
{
    static XJLogFileList logs;
    static UDPSensorBrowser* browser = new UDPSensorBrowser(logs);
    return *browser;
}

int32 Accessible(bool ipv6, const std::string& remote, const std::string& mask, const std::string& local,
                 const std::string& localMask, int bits)
{
    ParamExchange p;
    p.SetParameter("SA_AddressFamily", int32_t(ipv6 ? 23 : 2), true);
    p.SetParameter("IP_RemoteAddr", XJStringA(remote.c_str()), true);
    p.SetParameter("SA_SubnetMask", XJStringA(mask.c_str()), true);
    p.SetParameter("SA_LocalIPAddress", XJStringA(local.c_str()), true);
    p.SetParameter("SA_LocalSubnetMask", XJStringA(localMask.c_str()), true);
    p.SetParameter("SA_NetworkBits", int32_t(bits), true);
    if (Browser().CheckSensorAccessibleOnTCPIP(p) != 0) {
        std::fprintf(stderr, "the check refused a complete answer\n");
        std::abort();
    }
    const ParamExchange::Entry* e = p.FindParameter("SA_SensorAccessible", ParamExchange::INT32);
    if (!e || (e->GetInt() != 0 && e->GetInt() != 1)) {
        std::fprintf(stderr, "no verdict\n");
        std::abort();
    }
    return e->GetInt();
}

// The IPv4 text's 32 bits, first octet on top; an empty text is 0. False
// for a text that is no dotted address (inet_addr reads more forms: those
// get no expected verdict).
bool Bits4(const std::string& text, uint32_t& bits)
{
    if (text.empty()) {
        bits = 0;
        return true;
    }
    uint8_t b[4];
    if (inet_pton(AF_INET, text.c_str(), b) != 1) {
        return false;
    }
    bits = uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3];
    return true;
}

// -1: no verdict is known for these texts.
int Expected4(const std::string& remote, const std::string& mask, const std::string& local,
              const std::string& localMask)
{
    uint32_t a1 = 0, m1 = 0, a2 = 0, m2 = 0;
    if (!Bits4(remote, a1) || !Bits4(mask, m1) || !Bits4(local, a2) || !Bits4(localMask, m2)) {
        return -1;
    }
    if (localMask.empty()) {
        m2 = m1;
    }
    for (int bit = 0; bit < 32; ++bit) {
        const uint32_t one = uint32_t(1) << bit;
        if (((m1 | m2) & one) && (a1 & one) != (a2 & one)) {
            return 0;
        }
    }
    return 1;
}

int Expected6(const std::string& remote, const std::string& mask, const std::string& local, int bits)
{
    uint8_t a1[16], m[16], a2[16];
    const std::string r = remote.substr(0, remote.find('%'));
    const std::string l = local.substr(0, local.find('%'));
    if (inet_pton(AF_INET6, r.c_str(), a1) != 1 || inet_pton(AF_INET6, mask.c_str(), m) != 1 ||
        inet_pton(AF_INET6, l.c_str(), a2) != 1) {
        return 0;
    }
    for (int bit = 0; bit < 128; ++bit) {
        const int at = bit / 8;
        const uint8_t one = uint8_t(0x80 >> (bit % 8));
        const bool masked = (m[at] & one) != 0 || bit < bits;
        if (masked && (a1[at] & one) != (a2[at] & one)) {
            return 0;
        }
    }
    return 1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) {
        return 0;
    }
    const bool ipv6 = (data[0] & 1) != 0;
    const int bits = (data[0] >> 1) % 129;
    std::vector<std::string> texts;
    std::string text;
    for (size_t i = 1; i < size && texts.size() < 4; ++i) {
        if (data[i] == '\n') {
            texts.push_back(text);
            text.clear();
        } else if (data[i] != 0) {
            text += char(data[i]);
        }
    }
    if (texts.size() < 4 && !text.empty()) {
        texts.push_back(text);
    }
    if (texts.empty()) {
        return 0;
    }
    const std::string remote = texts[0];
    const std::string mask = texts.size() > 1 ? texts[1] : std::string();
    const std::string local = texts.size() > 2 ? texts[2] : remote;
    const std::string localMask = texts.size() > 3 ? texts[3] : mask;
    const int32 verdict = Accessible(ipv6, remote, mask, local, localMask, bits);
    const int expected = ipv6 ? Expected6(remote, mask, local, bits) : Expected4(remote, mask, local, localMask);
    if (expected >= 0 && verdict != expected) {
        std::fprintf(stderr, "the verdict is %d, the addresses and masks say %d\n", int(verdict), expected);
        std::abort();
    }
    // Either side's view: the two addresses swapped give the same verdict
    // when both use one mask.
    if (Accessible(ipv6, local, mask, remote, mask, bits) != Accessible(ipv6, remote, mask, local, mask, bits)) {
        std::fprintf(stderr, "the verdict depends on which side is the device\n");
        std::abort();
    }
    // A device at an address of the adapter's own is in its subnet,
    // whatever valid mask it gives (a zone index is no part of the address).
    const std::string bare = remote.substr(0, remote.find('%'));
    uint8 parsed[16];
    const bool valid = ipv6 ? Platform::ParseIPv6(bare.c_str(), parsed) && Platform::ParseIPv6(mask.c_str(), parsed)
                            : IsValidIPv4Address(bare.c_str(), true, true) && IsValidSubnetMask(mask.c_str()) &&
                                  IsValidSubnetMask(localMask.c_str());
    if (valid && Accessible(ipv6, remote, mask, remote, localMask, bits) != 1) {
        std::fprintf(stderr, "a device at the adapter's own address is not reachable\n");
        std::abort();
    }
    return 0;
}
