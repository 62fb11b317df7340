// The network browser without broadcasts: its socket and answer queue on
// loopback, the answer checks, reachability, the sensor-type check and the
// register writes of an IP change against a simulated device on a loopback
// address. Nothing here sends to a broadcast address: every IP change is
// given an empty list of local addresses, so no FORCEIP can leave.
#include "FinderTestUtil.h"

#include "Support/LogCapture.h"
#include "Support/TestWait.h"

#include "Base/XJExactTime.h"
#include "Platform/PlatformSocket.h"
#include "Src/Finder/UDPSensorBrowser.h"
#include "Src/Sensors/FinderOnly/SensorSUW85xx.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <vector>

namespace {

using findertest::IntParam;
using findertest::IPChangeParams;
using findertest::SensorPtr;
using findertest::StartLoopbackSim;
using findertest::TextParam;
using NivoraSim::GVCPDeviceSim;

const std::vector<XJStringA> kNoLocalAddresses;

// A plain UDP socket bound to address:port (port 0: any).
class Udp {
public:
    Udp(const char* address, int port)
    {
        m_fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(uint16_t(port));
        inet_pton(AF_INET, address, &a.sin_addr);
        m_bound = bind(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    }
    ~Udp() { close(m_fd); }
    bool Bound() const { return m_bound; }
    bool SendTo(const std::string& data, const char* address, int port)
    {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(uint16_t(port));
        inet_pton(AF_INET, address, &a.sin_addr);
        return sendto(m_fd, data.data(), data.size(), 0, reinterpret_cast<sockaddr*>(&a), sizeof a) ==
               ssize_t(data.size());
    }
    int Port() const
    {
        sockaddr_in a{};
        socklen_t len = sizeof a;
        getsockname(m_fd, reinterpret_cast<sockaddr*>(&a), &len);
        return ntohs(a.sin_port);
    }

private:
    int m_fd = -1;
    bool m_bound = false;
};

// A socket on port 3956 of a loopback address of this process's own, as a
// device that answers whatever the test makes it send.
std::unique_ptr<Udp> FakeDevicePort(std::string& address)
{
    const int block = 20 + int(getpid() % 200);
    for (int host = 1; host < 255; ++host) {
        address = "127.78." + std::to_string(block) + "." + std::to_string(host);
        std::unique_ptr<Udp> udp(new Udp(address.c_str(), 3956));
        if (udp->Bound()) {
            return udp;
        }
    }
    return nullptr;
}

ParamExchange LoopbackAdapter()
{
    ParamExchange params;
    params.SetParameter("IP_AddressFamily", int32_t(2), true);
    params.SetParameter("IP_LocalIPAddress", XJStringA("127.0.0.1"), true);
    params.SetParameter("IP_LocalSubnetMask", XJStringA("255.0.0.0"), true);
    params.SetParameter("IP_NetworkBits", int32_t(8), true);
    return params;
}

int BrowserPort(UDPSensorBrowser& browser)
{
    char ip[64] = {};
    int32 port = 0;
    return browser.DiscoverySocket().GetLocalAddress(nullptr, 0, ip, sizeof ip, &port) ? int(port) : -1;
}

// A complete discovery acknowledge with the given id.
std::string DiscoveryAck(uint16 ackId, uint32 options, uint32 current)
{
    std::string ack(256, '\0');
    uint8* p = reinterpret_cast<uint8*>(&ack[0]);
    GVCP::WriteBE16(p + 2, 0x0003);
    GVCP::WriteBE16(p + 4, 248);
    GVCP::WriteBE16(p + 6, ackId);
    const uint8 mac[6] = {0x00, 0x0c, 0x12, 0x34, 0x56, 0x78};
    std::memcpy(p + 18, mac, 6);
    GVCP::WriteBE32(p + 24, options);
    GVCP::WriteBE32(p + 28, current);
    GVCP::WriteBE32(p + 44, 0x0AD50902);
    GVCP::WriteBE32(p + 60, 0xFFFFFF00);
    GVCP::WriteBE32(p + 76, 0x0AD509FE);
    std::memcpy(p + 80, "Maker", 5);
    std::memcpy(p + 112, "sweepCHECK 8500", 15);
    std::memcpy(p + 144, "1.2.3", 5);
    std::memcpy(p + 224, "SN42", 4);
    return ack;
}

// --- answer queue and dispatch ------------------------------------------

TEST(UDPSensorBrowser, ReadsOneDatagramAtATimeAndSkipsEmptyOnes)
{
    XJLogFileList logs;
    UDPSensorBrowser browser(logs);
    ParamExchange adapter = LoopbackAdapter();
    ASSERT_EQ(browser.Init(adapter), 0);
    const int port = BrowserPort(browser);
    ASSERT_GT(port, 0);
    Udp peer("127.0.0.1", 0);
    ASSERT_TRUE(peer.SendTo("", "127.0.0.1", port));
    ASSERT_TRUE(peer.SendTo("abc", "127.0.0.1", port));
    ASSERT_TRUE(peer.SendTo("defg", "127.0.0.1", port));
    ASSERT_TRUE(WaitUntil([&] { return browser.DiscoverySocket().GetInternalDataSize(true) == 7; }));

    std::vector<uint8> data;
    int32 length = -1;
    XJStringA from;
    int32 fromPort = 0;
    std::vector<std::string> taken;
    for (int i = 0; i < 5; ++i) {
        if (browser.ReadSensorAnswer(browser.DiscoverySocket(), data, length, from, fromPort)) {
            taken.emplace_back(reinterpret_cast<const char*>(data.data()), size_t(length));
            EXPECT_EQ(std::string(from.c_str()), "127.0.0.1");
            EXPECT_EQ(fromPort, peer.Port());
            EXPECT_EQ(data[size_t(length)], 0) << "zero byte after the datagram";
        }
    }
    EXPECT_EQ(taken, (std::vector<std::string>{"abc", "defg"}));
    EXPECT_EQ(browser.DiscoverySocket().GetInternalDataSize(true), 0);
}

TEST(UDPSensorBrowser, AnswersIgnoredBeforeAnyRequest)
{
    std::string deviceAddress;
    std::unique_ptr<Udp> device = FakeDevicePort(deviceAddress);
    ASSERT_NE(device, nullptr);
    XJLogFileList logs;
    LogCapture capture(logs);
    UDPSensorBrowser browser(logs);
    ParamExchange adapter = LoopbackAdapter();
    ASSERT_EQ(browser.Init(adapter), 0);
    EXPECT_EQ(browser.GVCPRequestCounter(), 0);
    EXPECT_FALSE(browser.IsGVCPExpected());
    Udp other("127.0.0.1", 0);
    // A well-formed acknowledge to the counter's value, but no request was sent.
    ASSERT_TRUE(device->SendTo(DiscoveryAck(0, 3, 1), "127.0.0.1", BrowserPort(browser)));
    ASSERT_TRUE(other.SendTo(DiscoveryAck(0, 3, 1), "127.0.0.1", BrowserPort(browser)));
    ASSERT_TRUE(WaitUntil([&] { return browser.DiscoverySocket().GetInternalDataSize(true) == 512; }));

    std::vector<ParamExchange> results(1);
    EXPECT_EQ(browser.ProcessAnswer(results, 0.0), 0);
    EXPECT_EQ(browser.DiscoverySocket().GetInternalDataSize(true), 512) << "a time-out of 0 reads nothing";
    EXPECT_EQ(browser.ProcessAnswer(results, 100.0), 0);
    EXPECT_EQ(results.size(), 1u);
    EXPECT_TRUE(capture.Contains("Ignore packet, data from remote port 3956 unexpected"));
    EXPECT_TRUE(
        capture.Contains("Ignore packet, data from remote port " + std::to_string(other.Port()) + " unexpected"));
}

TEST(UDPSensorBrowser, InitFailures)
{
    struct Case {
        const char* name;
        std::function<void(ParamExchange&)> change;
        ERR_CODE expected;
        const char* text;
    };
    const Case cases[] = {
        {"no local address", [](ParamExchange& p) { p.RemoveParameter("IP_LocalIPAddress"); }, ERR_NOT_FOUND,
         "SA_LocalIPAddress"},
        {"address family out of range", [](ParamExchange& p) { p.SetParameter("IP_AddressFamily", int32_t(30), true); },
         ERR_WRONG_PARAMETER, "SA_AddressFamily"},
        {"similar-sensor switch of another type",
         [](ParamExchange& p) { p.SetParameter("IP_FindSimilarSensors", XJStringA("yes"), true); }, ERR_WRONG_PARAMETER,
         "IP_FindSimilarSensors"},
        {"address not on this host",
         [](ParamExchange& p) { p.SetParameter("IP_LocalIPAddress", XJStringA("192.0.2.77"), true); },
         ERR_APPLYING_PARAMS, "UDPSensorBrowser::InitSocket"},
    };
    for (const Case& c : cases) {
        XJLogFileList logs;
        UDPSensorBrowser browser(logs);
        ParamExchange params = LoopbackAdapter();
        c.change(params);
        EXPECT_EQ(browser.Init(params), c.expected) << c.name;
        const std::string text = browser.m_BrowserErrorMsg.GetText().c_str();
        EXPECT_NE(text.find(c.text), std::string::npos) << c.name << ": " << text;
    }
}

TEST(UDPSensorBrowser, InitCopiesTheAdapterParametersIntoEveryResult)
{
    XJLogFileList logs;
    UDPSensorBrowser browser(logs);
    ParamExchange params = LoopbackAdapter();
    params.SetParameter("IP_LocalAdapterLuid", XJStringA("Value= 1688849860263936"), true);
    params.SetParameter("IP_LocalDHCPEnabled", int32_t(0), true);
    params.SetParameter("IP_LocalAdapterDescription", int32_t(5), true);  // wrong type: not copied
    ASSERT_EQ(browser.Init(params), 0);
    const ParamExchange& local = browser.LocalAdapterParams();
    EXPECT_EQ(IntParam(local, "SA_AddressFamily"), 2);
    EXPECT_EQ(TextParam(local, "SA_LocalIPAddress"), "127.0.0.1");
    EXPECT_EQ(TextParam(local, "SA_LocalSubnetMask"), "255.0.0.0");
    EXPECT_EQ(IntParam(local, "SA_NetworkBits"), 8);
    EXPECT_EQ(IntParam(local, "SA_LocalDHCPEnabled"), 0);
    EXPECT_EQ(TextParam(local, "SA_LocalAdapterLuid"), "Value= 1688849860263936");
    EXPECT_EQ(local.FindParameter("SA_LocalAdapterDescription"), nullptr);
    EXPECT_EQ(local.GetParameterCount(), 6);
}

// --- discovery acknowledges ---------------------------------------------

TEST(UDPSensorBrowser, DiscoveryAcknowledgeParsedOrDropped)
{
    struct Case {
        const char* name;
        std::string packet;
        bool accepted;
        int32 staticIP;
        int32 dhcp;
    };
    std::string shortAck = DiscoveryAck(0, 3, 1);
    shortAck.pop_back();
    std::string longAck = DiscoveryAck(0, 3, 1) + std::string(1, '\0');
    const Case cases[] = {
        {"persistent IP on, DHCP off", DiscoveryAck(0, 3, 1), true, 1, 0},
        {"DHCP on", DiscoveryAck(0, 3, 2), true, 0, 1},
        {"no option bits", DiscoveryAck(0, 0, 3), true, -1, -1},
        {"only DHCP supported", DiscoveryAck(0, 2, 3), true, -1, 1},
        {"255 bytes", shortAck, false, 0, 0},
        {"257 bytes", longAck, false, 0, 0},
        {"another request's id", DiscoveryAck(1, 3, 1), false, 0, 0},
        {"header only", DiscoveryAck(0, 3, 1).substr(0, 7), false, 0, 0},
    };
    for (const Case& c : cases) {
        XJLogFileList logs;
        UDPSensorBrowser browser(logs);  // request counter 0
        ParamExchange result;
        const bool accepted =
            browser.ProcessGVCPAnswer(result, reinterpret_cast<const uint8*>(c.packet.data()), int32(c.packet.size()));
        EXPECT_EQ(accepted, c.accepted) << c.name;
        if (!accepted) {
            EXPECT_EQ(result.GetParameterCount(), 0) << c.name;
            continue;
        }
        EXPECT_EQ(IntParam(result, "SA_StaticIP"), c.staticIP) << c.name;
        EXPECT_EQ(IntParam(result, "SA_DHCPEnabled"), c.dhcp) << c.name;
        EXPECT_EQ(TextParam(result, "SA_MacAddress"), "00-0c-12-34-56-78");
        EXPECT_EQ(TextParam(result, "SA_Address"), "10.213.9.2");
        EXPECT_EQ(TextParam(result, "SA_SubnetMask"), "255.255.255.0");
        EXPECT_EQ(TextParam(result, "SA_Gateway"), "10.213.9.254");
        EXPECT_EQ(TextParam(result, "SA_Manufacturer"), "Maker");
        EXPECT_EQ(TextParam(result, "SA_Sensor"), "sweepCHECK 8500");
        EXPECT_EQ(TextParam(result, "SA_Softwareversion"), "1.2.3");
        EXPECT_EQ(TextParam(result, "SA_SerialNumber"), "SN42");
        EXPECT_EQ(IntParam(result, "SA_AutoIPEnabled"), 1);
        EXPECT_EQ(IntParam(result, "SA_SearchCompleted"), 1);
        EXPECT_EQ(TextParam(result, "IP_SearchProtocol"), "GVCP");
    }
}

// --- reachability ----------------------------------------------------------

TEST(UDPSensorBrowser, SensorAccessibleBySubnet)
{
    struct Case {
        const char* name;
        int32 family;
        const char* remote;
        const char* deviceMask;
        const char* local;
        const char* localMask;  // IPv4; null: absent
        int32 networkBits;      // IPv6; -1: absent
        ERR_CODE expected;
        int32 accessible;
    };
    const Case cases[] = {
        {"same /24", 2, "10.213.9.2", "255.255.255.0", "10.213.9.1", "255.255.255.0", -1, 0, 1},
        {"other /24", 2, "10.213.8.2", "255.255.255.0", "10.213.9.1", "255.255.255.0", -1, 0, 0},
        {"device's /16 holds us, our /24 not the device", 2, "10.213.8.2", "255.255.0.0", "10.213.9.1", "255.255.255.0",
         -1, 0, 0},
        {"our /16 holds the device, its /24 not us", 2, "10.213.8.2", "255.255.255.0", "10.213.9.1", "255.255.0.0", -1,
         0, 0},
        {"both /16", 2, "10.213.8.2", "255.255.0.0", "10.213.9.1", "255.255.0.0", -1, 0, 1},
        {"empty local mask: the device's applies", 2, "10.213.9.2", "255.255.255.0", "10.213.9.1", "", -1, 0, 1},
        {"no local mask", 2, "10.213.9.2", "255.255.255.0", "10.213.9.1", nullptr, -1, ERR_NOT_FOUND, -12345},
        {"IPv6 same /64", 23, "fd00:213:9::2%3", "ffff:ffff:ffff:ffff::", "fd00:213:9::1%3", nullptr, 64, 0, 1},
        {"IPv6 other /64", 23, "fd00:213:8::2", "ffff:ffff:ffff:ffff::", "fd00:213:9::1", nullptr, 64, 0, 0},
        {"IPv6 prefix longer than the device mask", 23, "fd00:213:9::2", "ffff:ffff:ffff:ffff::", "fd00:213:9::1",
         nullptr, 127, 0, 0},
        {"IPv6 prefix longer, both inside it", 23, "fd00:213:9::2", "ffff:ffff:ffff:ffff::", "fd00:213:9::3", nullptr,
         127, 0, 1},
        {"IPv6 prefix too long", 23, "fd00:213:9::2", "ffff:ffff:ffff:ffff::", "fd00:213:9::1", nullptr, 129,
         ERR_WRONG_PARAMETER, -12345},
        {"IPv6 without prefix", 23, "fd00:213:9::2", "ffff:ffff:ffff:ffff::", "fd00:213:9::1", nullptr, -1,
         ERR_NOT_FOUND, -12345},
        {"another family", 17, "10.213.9.2", "255.255.255.0", "10.213.9.1", "255.255.255.0", -1, 0, 0},
    };
    for (const Case& c : cases) {
        XJLogFileList logs;
        UDPSensorBrowser browser(logs);
        ParamExchange result;
        result.SetParameter("SA_AddressFamily", c.family, true);
        result.SetParameter("IP_RemoteAddr", XJStringA(c.remote), true);
        result.SetParameter("SA_SubnetMask", XJStringA(c.deviceMask), true);
        result.SetParameter("SA_LocalIPAddress", XJStringA(c.local), true);
        if (c.localMask) {
            result.SetParameter("SA_LocalSubnetMask", XJStringA(c.localMask), true);
        }
        if (c.networkBits >= 0) {
            result.SetParameter("SA_NetworkBits", c.networkBits, true);
        }
        EXPECT_EQ(browser.CheckSensorAccessibleOnTCPIP(result), c.expected) << c.name;
        EXPECT_EQ(IntParam(result, "SA_SensorAccessible"), c.accessible) << c.name;
    }
    // A device answer without its mask cannot be judged.
    XJLogFileList logs;
    UDPSensorBrowser browser(logs);
    ParamExchange result;
    result.SetParameter("SA_AddressFamily", int32_t(2), true);
    result.SetParameter("IP_RemoteAddr", XJStringA("10.213.9.2"), true);
    result.SetParameter("SA_LocalIPAddress", XJStringA("10.213.9.1"), true);
    EXPECT_EQ(browser.CheckSensorAccessibleOnTCPIP(result), ERR_NOT_FOUND);
    EXPECT_NE(std::string(browser.m_BrowserErrorMsg.GetText().c_str()).find("SA_SubnetMask"), std::string::npos);
}

// --- sensor-type check -----------------------------------------------------

TEST(UDPSensorBrowser, KeepsOnlyDevicesOfTheSensorsClassUnlessSimilarOnesAreSearched)
{
    struct Case {
        const char* name;
        bool withSensor;
        bool findSimilar;
        const char* controllerName;  // null: absent
        const char* sensorName;      // null: absent
        int32 searchCompleted;       // -1: absent
        bool kept;
        bool error;
        int32 similar;  // IP_SimilarSensor, -12345 absent
        int32 type;     // IP_SensorType
    };
    const Case cases[] = {
        {"sweepCHECK model", true, false, nullptr, "sweepCHECK 8510", 1, true, false, -12345, -12345},
        {"slitCHECK model", true, false, nullptr, "slitCHECK 8560", 1, true, false, -12345, -12345},
        {"other device", true, false, nullptr, "OtherCam 200", 1, false, false, -12345, -12345},
        {"controller name decides", true, false, "slitCHECK 85", "OtherCam 200", 1, true, false, -12345, -12345},
        {"other device, similar searched", true, true, nullptr, "OtherCam 200", 1, true, false, 1, 0},
        {"incomplete answer kept", true, false, nullptr, "OtherCam 200", 0, true, false, -12345, -12345},
        {"no sensor attached", false, false, nullptr, "OtherCam 200", 1, true, false, -12345, -12345},
        {"complete answer without a name", true, false, nullptr, nullptr, 1, false, true, -12345, -12345},
    };
    for (const Case& c : cases) {
        XJLogFileList logs;
        SensorPtr sensor(ZKSensor::CreateSensor(SensorSUW85xx::kTypeCode, &logs));
        UDPSensorBrowser browser(logs);
        if (c.withSensor) {
            browser.SetSensor(sensor.get());
        }
        ParamExchange adapter = LoopbackAdapter();
        adapter.SetParameter("IP_FindSimilarSensors", int32_t(c.findSimilar ? 1 : 0), true);
        ASSERT_EQ(browser.Init(adapter), 0);
        ParamExchange result;
        if (c.controllerName) {
            result.SetParameter("SA_ControllerName", XJStringA(c.controllerName), true);
        }
        if (c.sensorName) {
            result.SetParameter("SA_Sensor", XJStringA(c.sensorName), true);
        }
        if (c.searchCompleted >= 0) {
            result.SetParameter("SA_SearchCompleted", c.searchCompleted, true);
        }
        EXPECT_EQ(browser.CheckSimilarSensor(result), c.kept) << c.name;
        EXPECT_EQ(browser.m_BrowserErrorMsg.HasError(), c.error) << c.name;
        EXPECT_EQ(IntParam(result, "IP_SimilarSensor"), c.similar) << c.name;
        EXPECT_EQ(IntParam(result, "IP_SensorType"), c.type) << c.name;
        XJStringA text;
        EXPECT_EQ(sensor->GetError(text), 0) << c.name << ": the refusal stays out of the sensor's error";
    }
}

// --- register writes of an IP change --------------------------------------

TEST(UDPSensorBrowser, WritesThePersistentIPConfigurationInTenRegisterWrites)
{
    GVCPDeviceSim device;
    const std::string address = StartLoopbackSim(device);
    ASSERT_FALSE(address.empty());
    XJLogFileList logs;
    UDPSensorBrowser browser(logs);
    ParamExchange params = IPChangeParams(address, "10.213.9.3");
    bool written = false;
    ASSERT_EQ(browser.WriteStaticIPConfig(address.c_str(), params, written), 0);
    EXPECT_TRUE(written);
    const std::vector<std::pair<uint32_t, uint32_t>> expected = {
        {0x0A00, 3},          {0x0938, 3000}, {0xF0F00624, 0x10000000}, {0x064C, 0x0AD50903},     {0x065C, 0xFFFFFF00},
        {0x066C, 0x0AD509FE}, {0x0014, 5},    {0xF0F00620, 0x10000000}, {0xF0F00618, 0x80000000}, {0x0A00, 0},
    };
    const auto writes = device.RegisterWrites();
    ASSERT_EQ(writes.size(), expected.size());
    for (size_t i = 0; i < writes.size(); ++i) {
        EXPECT_EQ(writes[i].registerAddress, expected[i].first) << i;
        EXPECT_EQ(writes[i].value, expected[i].second) << i;
        EXPECT_EQ(writes[i].destination, address) << i;
        EXPECT_EQ(writes[i].requestId, uint16_t(i + 1)) << "one request id per command";
    }
    EXPECT_EQ(browser.GVCPRequestCounter(), 10);
}

TEST(UDPSensorBrowser, ControlIsGivenBackWhenAWriteAfterTakingItTimesOut)
{
    GVCPDeviceSim device;
    device.SetWriteRegisterFault(GVCPDeviceSim::Fault::NoAnswer);
    device.SetWriteRegisterFaultAddress(0x064C);
    const std::string address = StartLoopbackSim(device);
    ASSERT_FALSE(address.empty());
    XJLogFileList logs;
    UDPSensorBrowser browser(logs);
    ParamExchange params = IPChangeParams(address, "10.213.9.3");
    bool written = true;
    EXPECT_EQ(browser.WriteStaticIPConfig(address.c_str(), params, written), 0);
    EXPECT_FALSE(written);
    const std::vector<std::pair<uint32_t, uint32_t>> expected = {
        {0x0A00, 3},
        {0x0938, 3000},
        {0xF0F00624, 0x10000000},
        {0x0A00, 0},
    };
    const auto writes = device.RegisterWrites();
    ASSERT_EQ(writes.size(), expected.size());
    for (size_t i = 0; i < writes.size(); ++i) {
        EXPECT_EQ(writes[i].registerAddress, expected[i].first) << i;
        EXPECT_EQ(writes[i].value, expected[i].second) << i;
    }
}

TEST(UDPSensorBrowser, NetworkInterfaceConfigurationFollowsStaticAndDHCPSwitches)
{
    GVCPDeviceSim device;
    const std::string address = StartLoopbackSim(device);
    ASSERT_FALSE(address.empty());
    struct Case {
        int32 staticIP;
        int32 dhcp;
        uint32_t value;
    };
    for (const Case& c : {Case{0, 0, 4}, Case{1, 0, 5}, Case{0, 1, 6}, Case{1, 1, 7}}) {
        XJLogFileList logs;
        UDPSensorBrowser browser(logs);
        ParamExchange params = IPChangeParams(address, "10.213.9.3");
        params.SetParameter("IP_StaticIP", c.staticIP, true);
        params.SetParameter("IP_DHCPEnabled", c.dhcp, true);
        bool written = false;
        ASSERT_EQ(browser.WriteStaticIPConfig(address.c_str(), params, written), 0);
        EXPECT_TRUE(written);
        EXPECT_EQ(device.Register(0x0014), c.value) << c.staticIP << " " << c.dhcp;
    }
}

TEST(UDPSensorBrowser, InvalidIPSettingsAreRefusedBeforeAnythingIsSent)
{
    GVCPDeviceSim device;
    const std::string address = StartLoopbackSim(device);
    ASSERT_FALSE(address.empty());
    struct Case {
        const char* name;
        std::function<void(ParamExchange&)> change;
        ERR_CODE expected;
        const char* text;
    };
    const Case cases[] = {
        {"empty new address", [](ParamExchange& p) { p.SetParameter("IP_NewIPAddress", XJStringA(""), true); },
         ERR_WRONG_PARAMETER, "Parameter IP_NewIPAddress is not valid!"},
        {"new address 0.0.0.0", [](ParamExchange& p) { p.SetParameter("IP_NewIPAddress", XJStringA("0.0.0.0"), true); },
         ERR_WRONG_PARAMETER, "Parameter IP_NewIPAddress is not valid!"},
        {"loopback new address",
         [](ParamExchange& p) { p.SetParameter("IP_NewIPAddress", XJStringA("127.0.0.5"), true); }, ERR_WRONG_PARAMETER,
         "Parameter IP_NewIPAddress is not valid!"},
        {"multicast new address",
         [](ParamExchange& p) { p.SetParameter("IP_NewIPAddress", XJStringA("239.1.2.3"), true); }, ERR_WRONG_PARAMETER,
         "Parameter IP_NewIPAddress is not valid!"},
        {"no address at all", [](ParamExchange& p) { p.SetParameter("IP_NewIPAddress", XJStringA("scanner"), true); },
         ERR_WRONG_PARAMETER, "Parameter IP_NewIPAddress is not valid!"},
        {"holes in the mask", [](ParamExchange& p) { p.SetParameter("IP_SubnetMask", XJStringA("255.0.255.0"), true); },
         ERR_WRONG_PARAMETER, "Parameter IP_SubnetMask is not valid!"},
        {"broadcast gateway",
         [](ParamExchange& p) { p.SetParameter("IP_Gateway", XJStringA("255.255.255.255"), true); },
         ERR_WRONG_PARAMETER, "Parameter IP_Gateway is not valid!"},
        {"no MAC address", [](ParamExchange& p) { p.RemoveParameter("IP_MACAddress"); }, ERR_NOT_FOUND,
         "IP_MACAddress"},
        {"MAC address of five bytes",
         [](ParamExchange& p) { p.SetParameter("IP_MACAddress", XJStringA("00-0c-12-34-56"), true); },
         ERR_WRONG_PARAMETER, "Parameter IP_MACAddress is not valid!"},
        {"MAC address with colons",
         [](ParamExchange& p) { p.SetParameter("IP_MACAddress", XJStringA("00:0c:12:34:56:78"), true); },
         ERR_WRONG_PARAMETER, "Parameter IP_MACAddress is not valid!"},
        {"no static switch", [](ParamExchange& p) { p.RemoveParameter("IP_StaticIP"); }, ERR_NOT_FOUND, "IP_StaticIP"},
        {"DHCP switch as text", [](ParamExchange& p) { p.SetParameter("IP_DHCPEnabled", XJStringA("1"), true); },
         ERR_WRONG_PARAMETER, "IP_DHCPEnabled"},
    };
    for (const Case& c : cases) {
        XJLogFileList logs;
        UDPSensorBrowser browser(logs);
        ParamExchange params = IPChangeParams(address, "10.213.9.3");
        c.change(params);
        EXPECT_EQ(browser.SendGVCPIPConfig(kNoLocalAddresses, params), c.expected) << c.name;
        const std::string text = browser.m_BrowserErrorMsg.GetText().c_str();
        EXPECT_NE(text.find(c.text), std::string::npos) << c.name << ": " << text;
        EXPECT_EQ(IntParam(params, "IA_Success"), 0) << c.name;
    }
    EXPECT_TRUE(device.RegisterWrites().empty());
    EXPECT_EQ(device.AnswerCount(), 0);

    // A reserved (class E) address passes when the caller allows it.
    XJLogFileList logs;
    UDPSensorBrowser browser(logs);
    ParamExchange params = IPChangeParams(address, "240.1.2.3");
    params.SetParameter("IP_AllowReserved", int32_t(1), true);
    bool written = false;
    EXPECT_EQ(browser.WriteStaticIPConfig(address.c_str(), params, written), 0);
    EXPECT_TRUE(written);
    EXPECT_EQ(device.Register(0x064C), 0xF0010203u);
}

TEST(UDPSensorBrowser, ChangeAtTheOldAddressSucceedsWithoutForceIP)
{
    GVCPDeviceSim device;
    const std::string address = StartLoopbackSim(device);
    ASSERT_FALSE(address.empty());
    XJLogFileList logs;
    LogCapture capture(logs);
    UDPSensorBrowser browser(logs);
    ParamExchange params = IPChangeParams(address, "10.213.9.3");
    EXPECT_EQ(browser.SendGVCPIPConfig(kNoLocalAddresses, params), 0);
    EXPECT_EQ(IntParam(params, "IA_Success"), 1);
    EXPECT_EQ(device.RegisterWrites().size(), 10u);
    EXPECT_TRUE(device.ForceIPCommands().empty()) << "no local address, so no broadcast";
    EXPECT_TRUE(capture.Contains("Leave, SetIPConfig succeeded, IA_Success= true"));
    EXPECT_TRUE(capture.Contains("No answer expected (success= true),"));
}

TEST(UDPSensorBrowser, WriteAcknowledgesThatDoNotConfirmTimeOut)
{
    // Each case waits out the full 5 s answer time, so they run side by side.
    struct Case {
        const char* name;
        GVCPDeviceSim::Fault fault;
        const char* logLine;
    };
    const Case cases[] = {
        {"old acknowledge id", GVCPDeviceSim::Fault::WrongAckId,
         "GVCP sequence number (0) does not match expected value (1)"},
        {"no register written", GVCPDeviceSim::Fault::WrongValue, "WriteRegisterAnswer.RegistersWritten (0) is not 1"},
        {"13 bytes", GVCPDeviceSim::Fault::WrongLength,
         "Write answer packet length (13) does not match expected length (12), discard packet"},
        {"silent", GVCPDeviceSim::Fault::NoAnswer, "Leave, No valid answer received, set timeout= true"},
    };
    std::vector<std::future<std::string>> runs;
    for (const Case& c : cases) {
        runs.push_back(std::async(std::launch::async, [c]() -> std::string {
            GVCPDeviceSim device;
            device.SetWriteRegisterFault(c.fault);
            const std::string address = StartLoopbackSim(device);
            if (address.empty()) {
                return "no loopback address";
            }
            XJLogFileList logs;
            LogCapture capture(logs);
            UDPSensorBrowser browser(logs);
            XJSocket socket(logs);
            if (!socket.CreateSocket(Platform::kAfInet, Platform::kSockDgram, Platform::kIpProtoUdp)) {
                return "no socket";
            }
            bool timedOut = false;
            XJExactTimeDiff watch;
            const ERR_CODE result = browser.WriteRegister(socket, address.c_str(), 0x0A00, 3, timedOut);
            const double elapsed = watch.GetTimeDiff();
            std::string problems;
            if (result != 0) {
                problems += " error " + std::to_string(result);
            }
            if (!timedOut) {
                problems += " not timed out";
            }
            if (elapsed < 4900.0) {
                problems += " gave up after " + std::to_string(elapsed) + " ms";
            }
            if (c.fault != GVCPDeviceSim::Fault::NoAnswer && device.AnswerCount() != 1) {
                problems += " device answered " + std::to_string(device.AnswerCount()) + " times";
            }
            if (!capture.Contains(c.logLine)) {
                problems += " log line missing";
            }
            return problems;
        }));
    }
    for (size_t i = 0; i < runs.size(); ++i) {
        EXPECT_EQ(runs[i].get(), "") << cases[i].name;
    }
}

}  // namespace
