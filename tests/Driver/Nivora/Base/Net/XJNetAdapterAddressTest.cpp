#include "Base/XJNetAdapterAddress.h"

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>

#include <cstring>
#include <string>

TEST(XJNetAddress, InetAddrForms)
{
    EXPECT_EQ(InetAddr(nullptr), 0u);
    EXPECT_EQ(InetAddr(""), 0u);
    EXPECT_EQ(InetAddr("no address"), 0xFFFFFFFFu);
    EXPECT_EQ(InetAddrHostOrder("192.168.1.20"), 0xC0A80114u);
    const uint32 net = InetAddr("10.1.2.3");
    uint8 bytes[4];
    std::memcpy(bytes, &net, 4);
    EXPECT_EQ(bytes[0], 10);
    EXPECT_EQ(bytes[3], 3);
    EXPECT_EQ(std::string(InetAddrToString(net).c_str()), "10.1.2.3");
}

TEST(XJNetAddress, ValidIPv4Address)
{
    struct Case {
        const char* text;
        bool classDE;
        bool zero;
        bool valid;
    } cases[] = {
        {"192.168.0.1", false, false, true},
        {"127.0.0.1", false, false, false},
        {"127.0.0.1", true, true, false},
        {"0.0.0.0", false, true, true},
        {"", false, true, true},
        {nullptr, false, true, true},
        {"0.0.0.0", false, false, false},
        {"", false, false, false},
        {"0.1.2.3", false, false, false},
        {"224.0.0.1", false, false, false},
        {"224.0.0.1", true, false, true},
        {"255.255.255.255", true, false, false},
        {"not an address", true, true, false},
        {"1.2.3.4.5", true, true, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsValidIPv4Address(c.text, c.classDE, c.zero), c.valid)
            << (c.text ? c.text : "(null)") << " classDE=" << c.classDE << " zero=" << c.zero;
    }
}

TEST(XJNetAddress, SubnetMasks)
{
    struct Case {
        const char* mask;
        bool valid;
        int prefix;
        uint32 rest;
    } cases[] = {
        {"255.255.240.0", true, 20, 0},
        {"255.255.255.0", true, 24, 0},
        {"255.255.255.255", true, 32, 0},
        {"0.0.0.0", true, 0, 0},
        {"", true, 0, 0},
        {"128.0.0.0", true, 1, 0},
        {"255.0.255.0", false, 24, 0x00FF00},
        {"255.255.255.1", false, 32, 0xFE},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsValidSubnetMask(c.mask), c.valid) << c.mask;
        uint32 rest = 0xDEAD;
        EXPECT_EQ(int(SubnetMaskToPrefixLength(c.mask, &rest)), c.prefix) << c.mask;
        EXPECT_EQ(rest, c.rest) << c.mask;
    }
    EXPECT_EQ(int(SubnetMaskToPrefixLength("255.255.240.0", nullptr)), 20);
    EXPECT_FALSE(IsValidSubnetMask("garbage"));

    struct Length {
        unsigned length;
        const char* mask;
    } lengths[] = {{0, "0.0.0.0"},   {33, "0.0.0.0"},       {24, "255.255.255.0"},
                   {1, "128.0.0.0"}, {20, "255.255.240.0"}, {32, "255.255.255.255"}};
    for (const Length& l : lengths) {
        EXPECT_EQ(std::string(PrefixLengthToSubnetMask(l.length).c_str()), l.mask) << l.length;
    }
}

TEST(XJNetAddress, ClassfulMasksAndCounts)
{
    auto classful = [](const char* a) {
        const char* m = GetClassfulSubnetMask(a);
        return std::string(m ? m : "(null)");
    };
    EXPECT_EQ(classful("10.0.0.1"), "255.0.0.0");
    EXPECT_EQ(classful("127.0.0.1"), "255.0.0.0");
    EXPECT_EQ(classful("172.16.0.1"), "255.255.0.0");
    EXPECT_EQ(classful("191.255.0.1"), "255.255.0.0");
    EXPECT_EQ(classful("192.168.0.1"), "255.255.255.0");
    EXPECT_EQ(classful("223.1.1.1"), "255.255.255.0");
    EXPECT_EQ(classful("224.0.0.1"), "(null)");
    EXPECT_EQ(classful("0.0.0.0"), "(null)");
    EXPECT_EQ(classful(""), "(null)");

    EXPECT_EQ(GetHostCountOfMask("255.255.255.0"), 254);
    EXPECT_EQ(GetHostCountOfMask("255.255.240.0"), 4094);
    EXPECT_EQ(GetHostCountOfMask(""), -2);
    EXPECT_EQ(GetAddressRangeCount("192.168.0.10", "192.168.1.9"), 256);
    EXPECT_EQ(GetAddressRangeCount("10.0.0.5", "10.0.0.5"), 1);
}

TEST(XJNetAddress, NetworkAndBroadcastAddresses)
{
    EXPECT_EQ(std::string(GetNetworkAddress("192.168.17.200", "255.255.240.0").c_str()), "192.168.16.0");
    EXPECT_EQ(std::string(GetIPv4DirectedBroadcastAddress("192.168.17.200", "255.255.240.0").c_str()),
              "192.168.31.255");
    EXPECT_EQ(std::string(GetIPv4BroadcastAddress().c_str()), "255.255.255.255");
    EXPECT_EQ(std::string(GetSSDPMulticastAddress(2).c_str()), "239.255.255.250");
    EXPECT_EQ(std::string(GetSSDPMulticastAddress(23).c_str()), "FF02::C");
    EXPECT_EQ(std::string(GetSSDPMulticastAddress(AF_INET6).c_str()), "FF02::C");
    EXPECT_EQ(std::string(GetSSDPMulticastAddress(1).c_str()), "");
}

TEST(XJNetAddress, NextAddress)
{
    XJStringA next("unchanged");
    EXPECT_TRUE(GetNextIPAddress(next, "192.168.0.253", nullptr, "255.255.255.0"));
    EXPECT_EQ(std::string(next.c_str()), "192.168.0.254");
    next = "unchanged";
    EXPECT_FALSE(GetNextIPAddress(next, "192.168.0.254", nullptr, "255.255.255.0"));
    EXPECT_EQ(std::string(next.c_str()), "unchanged");
    // Without a mask the octet carries over.
    EXPECT_TRUE(GetNextIPAddress(next, "192.168.0.255", "", ""));
    EXPECT_EQ(std::string(next.c_str()), "192.168.1.0");
    EXPECT_TRUE(GetNextIPAddress(next, "10.0.0.9", "10.0.0.10", nullptr));
    EXPECT_EQ(std::string(next.c_str()), "10.0.0.10");
    EXPECT_FALSE(GetNextIPAddress(next, "10.0.0.10", "10.0.0.10", nullptr));
    EXPECT_FALSE(GetNextIPAddress(next, "no address", nullptr, nullptr));
}

TEST(XJNetAddress, SameSubnet)
{
    EXPECT_TRUE(IsSameSubnet("192.168.0.1", "255.255.255.0", "192.168.0.200", ""));
    EXPECT_FALSE(IsSameSubnet("192.168.0.1", "255.255.255.0", "192.168.1.1", nullptr));
    // Both masks must agree.
    EXPECT_TRUE(IsSameSubnet("10.1.0.1", "255.255.0.0", "10.1.200.1", "255.255.0.0"));
    EXPECT_FALSE(IsSameSubnet("10.1.0.1", "255.255.0.0", "10.1.200.1", "255.255.255.0"));

    EXPECT_TRUE(IsSameSubnetIPv6("fd00::1", "ffff:ffff:ffff:ffff::", "fd00::abcd", 64));
    EXPECT_FALSE(IsSameSubnetIPv6("fd00::1", "ffff:ffff:ffff:ffff::", "fd01::1", 64));
    EXPECT_FALSE(IsSameSubnetIPv6("fd00::1", "::", "fd00::2", 127));
    EXPECT_TRUE(IsSameSubnetIPv6("fd00::1", "::", "fd00::2", 126));
    EXPECT_FALSE(IsSameSubnetIPv6("fd00::1", "::", "fd00::1", 129));
    EXPECT_FALSE(IsSameSubnetIPv6("fd00::1", "bad", "fd00::1", 64));
}

TEST(XJNetAddress, ResolveAndGuid)
{
    uint8 out[16] = {};
    EXPECT_EQ(ResolveAddress(out, "127.0.0.1", "80", 2), 0);
    sa_family_t family;
    std::memcpy(&family, out, sizeof family);
    EXPECT_EQ(family, AF_INET);
    EXPECT_EQ(out[4], 127);
    EXPECT_EQ((out[2] << 8) | out[3], 80);
    EXPECT_EQ(ResolveAddress(out, "127.0.0.1", "80", 23), -1);
    EXPECT_EQ(ResolveAddress(out, "::1", nullptr, 23), 0);
    EXPECT_NE(ResolveAddress(out, "no-such-host.invalid", nullptr, 0), 0);

    GUID guid{};
    EXPECT_TRUE(StringToGuid(guid, "12345678-9abc-def0-1234-56789ABCDEF0"));
    EXPECT_EQ(guid.Data1, 0x12345678u);
    EXPECT_EQ(guid.Data4[7], 0xF0);
    EXPECT_FALSE(StringToGuid(guid, "{12345678-9abc-def0-1234-56789ABCDEF0}"));
}

TEST(XJNetAddress, BytesToHexString)
{
    XJStringA text("old");
    const uint8 bytes[] = {0x00, 0xAB, 0x5C};
    EXPECT_EQ(std::string(BytesToHexString(text, bytes, 2, "-").c_str()), "00-ab");
    EXPECT_EQ(std::string(BytesToHexString(text, bytes, 3, nullptr).c_str()), "00ab5c");
    EXPECT_EQ(std::string(BytesToHexString(text, bytes, 3, "::").c_str()), "00::ab::5c");
    EXPECT_EQ(std::string(BytesToHexString(text, nullptr, 3, "-").c_str()), "");
    EXPECT_EQ(std::string(BytesToHexString(text, bytes, 0, "-").c_str()), "");
}

TEST(XJNetAddress, HexStringToBytes)
{
    struct Case {
        const char* text;
        const char* separator;
        unsigned capacity;
        bool ok;
        std::string bytes;
    } cases[] = {
        {"00-0a-95-9d-68-16", "-", 6, true, std::string("\x00\x0a\x95\x9d\x68\x16", 6)},
        {"00-0a-95-9d-68-16", "-", 5, false, ""},
        {"00-0A-95-9D-68-16", "-", 8, true, std::string("\x00\x0a\x95\x9d\x68\x16", 6)},
        {"0:a", "-", 6, false, ""},
        {"00:0a:95", "", 6, true, std::string("\x00\x0a\x95", 3)},
        {"00:0a:95", nullptr, 6, true, std::string("\x00\x0a\x95", 3)},
        {"a-b", "-", 6, true, "\x0a\x0b"},
        {"abc-01", "-", 6, false, ""},
        {"00--01", "-", 6, false, ""},
        {"00-", "-", 6, false, ""},
        {"-00", "-", 6, false, ""},
        {"", "-", 6, true, ""},
        {"aa::bb", "::", 6, true, "\xaa\xbb"},
    };
    for (const Case& c : cases) {
        uint8 out[8] = {};
        unsigned length = c.capacity;
        EXPECT_EQ(HexStringToBytes(out, &length, c.text, c.separator), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(std::string(reinterpret_cast<char*>(out), length), c.bytes) << c.text;
        }
    }
    unsigned length = 6;
    EXPECT_FALSE(HexStringToBytes(nullptr, &length, "00", "-"));
}
