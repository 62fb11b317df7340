// SSDP/UPnP, List Identity, XPort and PROFINET DCP end to end: the browser's
// host in one network namespace, the simulated devices (tools/sim/netdisc)
// in a second one, joined by veth pairs. Each DiscoveryNetns test makes its
// namespaces and re-runs this binary in the first one with a filter on the
// DiscoveryNetnsChild tests.
#include "AllProtocolsSensor.h"
#include "FinderTestUtil.h"
#include "NetDiscoverySim.h"

#include "Base/XJNetAdapter.h"
#include "Platform/PlatformPcap.h"
#include "Src/Core/SensorFactory.h"
#include "Src/Finder/DiscoveryFrames.h"
#include "Src/Finder/InterfaceScanner.h"
#include "Src/Finder/UDPSensorBrowser.h"
#include "Support/NetnsCapture.h"
#include "Support/TestShell.h"
#include "Support/TestWait.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using findertest::AllProtocolsSensor;
using findertest::ChildDeviceInterface;
using findertest::ChildDeviceNamespace;
using findertest::ChildSecondDeviceInterface;
using findertest::IntParam;
using findertest::kAbsentAddress;
using findertest::kDeviceAddress;
using findertest::kHostAddress;
using findertest::NetnsPair;
using findertest::Shell;
using findertest::TextParam;
using NivoraSim::NetDiscoverySim;

// The parent half of a test: it makes the namespaces, then runs the child tests matching the
// filter inside them. Missing permission skips the test, whereas a child that fails, or a filter
// that matches nothing, fails it.
void RunInNamespaces(const std::string& filter, bool secondPair = false)
{
    // Set only inside the namespaces. Without this check a child run with a wide filter would
    // start namespaces of its own.
    if (ChildDeviceNamespace()) {
        GTEST_SKIP() << "parent side only";
    }
    NetnsPair pair;
    std::string error;
    if (!pair.Create(error, secondPair)) {
        GTEST_SKIP() << "network namespaces cannot be made here " << error;
    }
    EXPECT_TRUE(pair.RunChild(filter)) << "child tests failed or did not run, see their output above";
}

TEST(DiscoveryNetns, Browse)
{
    // The pattern takes in every child test whose name starts with Browse, so a new one runs here
    // without being listed.
    RunInNamespaces("DiscoveryNetnsChild.Browse*");
}

TEST(DiscoveryNetns, IPConfig)
{
    RunInNamespaces("DiscoveryNetnsChild.IPConfig*");
}

TEST(DiscoveryNetns, EthernetAdapterChannels)
{
    RunInNamespaces("DiscoveryNetnsChild.ScanEthernetAdapterChannels");
}

TEST(DiscoveryNetns, OneSSDPDeviceOverTwoPaths)
{
    // The second veth pair gives the device side another interface, which ScanTwoPaths asserts
    // before anything else.
    RunInNamespaces("DiscoveryNetnsChild.ScanTwoPaths", true);
}

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        // Empty lines are dropped, so a filter that matched no packet gives an empty vector and
        // the size checks below count packets.
        if (!line.empty()) {
            out.push_back(line);
        }
    }
    return out;
}

// Lower case without separators, the way tshark prints udp.payload: 00 01 00 f6 becomes
// "000100f6".
std::string Hex(const std::vector<uint8>& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (uint8 b : bytes) {
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

// tshark on the host's veth sees one round of requests and decodes them.
TEST(DiscoveryNetns, RequestsOnTheWire)
{
    if (ChildDeviceNamespace()) {
        GTEST_SKIP() << "parent side only";
    }
    if (access("/usr/bin/tshark", X_OK) != 0) {
        GTEST_SKIP() << "tshark is not installed";
    }
    NetnsPair pair;
    std::string error;
    if (!pair.Create(error)) {
        GTEST_SKIP() << "network namespaces cannot be made here " << error;
    }
    // The pid keeps runs at the same time apart, and removing the file first keeps an old capture
    // from being read.
    const std::string file = "/tmp/nivora-finder-" + std::to_string(getpid()) + ".pcapng";
    std::remove(file.c_str());
    NetnsCapture tshark;
    // The capture has to run before the child starts, since the child sends each request a single
    // time.
    ASSERT_TRUE(tshark.Start(pair.HostNamespace(), pair.HostInterface(), file));
    EXPECT_TRUE(pair.RunChild("DiscoveryNetnsChild.SendEveryRequestOnce"));
    // By port, not by dissector: tshark names a datagram after the lower of
    // its two ports, and the ephemeral source port can be one of another
    // protocol's (41170 decodes as MANOLITO).
    EXPECT_TRUE(tshark.WaitForPackets({"udp.dstport == 44818", "udp.dstport == 1900", "pn_dcp"})) << tshark.Listing();
    // The wait above is content with one packet per filter, but an XPort round has four, so these
    // are counted.
    EXPECT_TRUE(WaitUntil([&] { return tshark.Count("udp.dstport == 30718") >= 4; }, kWaitLimitMs, 100))
        << tshark.Listing();
    // Stopped before the file is read, so that the capture is complete on disk.
    ASSERT_TRUE(tshark.Stop());
    // Gives one line per matching packet, its fields joined by commas in the order of the -e
    // options.
    const auto fields = [&](const std::string& filter, const std::string& names) {
        return Lines(RunShell("tshark -r " + file + " -Y '" + filter + "' -T fields -E separator=, " + names));
    };

    const std::vector<std::string> enip = fields("udp.dstport == 44818", "-e ip.dst -e udp.dstport -e udp.payload");
    ASSERT_EQ(enip.size(), 1u) << RunShell("tshark -r " + file);
    // The payload is compared with the builder's own output, whose bytes the DiscoveryFrames tests
    // pin down. What is new here is the broadcast address, the port and the count of one.
    EXPECT_EQ(enip[0], "255.255.255.255,44818," + Hex(Discovery::BuildListIdentityRequest()));

    const std::string search = Discovery::BuildSSDPSearch("239.255.255.250", 1900);
    const std::vector<std::string> ssdp = fields("udp.dstport == 1900", "-e ip.dst -e udp.dstport -e udp.payload");
    ASSERT_EQ(ssdp.size(), 1u) << RunShell("tshark -r " + file);
    EXPECT_EQ(ssdp[0], "239.255.255.250,1900," + Hex(std::vector<uint8>(search.begin(), search.end())));

    const std::vector<std::string> xport = fields("udp.dstport == 30718", "-e frame.time_relative -e udp.payload");
    ASSERT_EQ(xport.size(), 4u);
    // The order of the four queries is part of the expectation, as each line is compared by its
    // index.
    const char* const queries[] = {"000100f6", "000100e2", "000100e0", "000100e3"};
    double previous = -1.0;
    for (size_t i = 0; i < 4; ++i) {
        const size_t comma = xport[i].find(',');
        EXPECT_EQ(xport[i].substr(comma + 1), queries[i]);
        // atof stops at the comma, so it reads the time alone; the payload was cut off behind the
        // same comma.
        const double t = std::atof(xport[i].c_str());
        // The first query has nothing to be measured against; -1 stands for that.
        if (previous >= 0.0) {
            // 15 ms leaves room for timing jitter below the intended 20. A longer gap is not
            // checked, since a busy machine may cause one.
            EXPECT_GE(t - previous, 0.015) << "about 20 ms between two queries";
        }
        previous = t;
    }

    const std::vector<std::string> dcp =
        fields("pn_dcp", "-e frame.len -e eth.dst -e eth.type -e pn_rt.frame_id -e pn_dcp.service_id "
                         "-e pn_dcp.response_delay -e pn_dcp.data_length -e pn_dcp.option");
    ASSERT_EQ(dcp.size(), 1u);
    // Frame id 0xFEFE (65278), service Identify, response delay 0x0060, data
    // length 4, the all selector.
    EXPECT_EQ(dcp[0], "60,01:0e:cf:00:00:00,0x8892,65278,5,96,4,255");
    // The selector block is looked for in the hex dump. It can be matched in one line because
    // bytes 24 to 29 of the frame fall within the dump's second row of 16, bytes 16 to 31.
    const std::vector<std::string> blocks = Lines(RunShell("tshark -r " + file + " -Y pn_dcp -x"));
    bool allSelector = false;
    for (const std::string& line : blocks) {
        allSelector = allSelector || line.find("00 04 ff ff 00 00") != std::string::npos;
    }
    EXPECT_TRUE(allSelector) << "data length 4, then the block FF FF 00 00";
    std::remove(file.c_str());
}

// --- inside the namespaces --------------------------------------------------

#define SKIP_OUTSIDE_NAMESPACES()                                                                                      \
    do {                                                                                                               \
        if (!ChildDeviceNamespace()) {                                                                                 \
            GTEST_SKIP() << "started by the DiscoveryNetns tests inside their namespaces";                             \
        }                                                                                                              \
    } while (0)

// The host's adapter with that address as a scan thread describes it.
ParamExchange AdapterParams(const char* address = kHostAddress)
{
    ParamExchange params;
    std::vector<AdapterAddresses> adapters;
    // MAC address, description and LUID come from the live adapter that has the address; if none
    // has it, these three stay unset. The remaining values are fixed to suit the /24 network of
    // the veth pair.
    EnumAdaptersAddresses(0, XJ_GAA_FLAG_INCLUDE_GATEWAYS | XJ_GAA_FLAG_SKIP_MULTICAST | XJ_GAA_FLAG_SKIP_ANYCAST,
                          adapters);
    for (const AdapterAddresses& adapter : adapters) {
        for (const UnicastAddressEntry& entry : adapter.unicastAddresses) {
            if (entry.address != address) {
                continue;
            }
            params.SetParameter("IP_LocalPhysicalAddress", adapter.macAddress, true);
            params.SetParameter("IP_LocalAdapterDescription", adapter.description, true);
            params.SetParameter("IP_LocalAdapterLuid", adapter.luidText, true);
        }
    }
    params.SetParameter("IP_AddressFamily", int32_t(2), true);
    params.SetParameter("IP_LocalIPAddress", XJStringA(address), true);
    params.SetParameter("IP_LocalSubnetMask", XJStringA("255.255.255.0"), true);
    params.SetParameter("IP_NetworkBits", int32_t(24), true);
    params.SetParameter("IP_LocalDefaultGateway", XJStringA(""), true);
    params.SetParameter("IP_LocalDHCPEnabled", int32_t(0), true);
    params.SetParameter("IP_DHCPServer", XJStringA(""), true);
    return params;
}

// Loads the model's script and starts the simulated device in the device namespace, on the first
// pair's interface unless another one is named. Failures are recorded here with their text; the
// return value lets the caller stop the test.
bool StartDevice(NetDiscoverySim& device, const std::string& model, const char* interfaceName = nullptr)
{
    std::string error;
    EXPECT_TRUE(device.LoadScriptFile(NetDiscoverySim::ModelScriptPath(model), &error)) << error;
    const bool started = device.Start(interfaceName ? interfaceName : ChildDeviceInterface(), ChildDeviceNamespace());
    EXPECT_TRUE(started) << device.StartError();
    return started;
}

// Returns the first entry of that protocol, or null. The pointer leads into the vector, so it must
// be fetched again after each browse step, which may add entries.
const ParamExchange* ByProtocol(const std::vector<ParamExchange>& results, const char* protocol)
{
    for (const ParamExchange& result : results) {
        if (TextParam(result, "IP_SearchProtocol") == protocol) {
            return &result;
        }
    }
    return nullptr;
}

// Browse steps: at least `steps`, then more (up to maxSteps) until done()
// or 20 s passed, for a device that a loaded machine holds back.
template <class Step, class Done>
void BrowseUntil(int steps, const Step& step, const Done& done, int maxSteps = 100000)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // The first `steps` rounds run whatever done() or the clock says, because a browser sends and
    // reads on a schedule of steps. Only beyond them do done(), maxSteps and the deadline count:
    // with 20 and 40, steps 0 to 19 run in any case and 20 to 39 only while the result is
    // incomplete.
    for (int n = 0; n < steps || (n < maxSteps && !done() && std::chrono::steady_clock::now() < deadline); ++n) {
        step(n);
        // An ASSERT inside the step lambda returns from the lambda only, so the loop has to look
        // for it. For the same reason the tests check again after the call.
        if (::testing::Test::HasFatalFailure()) {
            return;
        }
    }
}

TEST(DiscoveryNetnsChild, SendEveryRequestOnce)
{
    // A macro and not a function, because GTEST_SKIP returns from the function it stands in, which
    // has to be the test itself.
    SKIP_OUTSIDE_NAMESPACES();
    XJLogFileList logs;
    UDPSensorBrowser browser(logs);
    ParamExchange adapter = AdapterParams();
    ASSERT_EQ(browser.Init(adapter), 0) << browser.m_BrowserErrorMsg.GetText().c_str();
    // Exactly one round: RequestsOnTheWire counts these packets in the parent, so a second send
    // here would break its expectations. No simulated device is started, as only the requests
    // matter.
    EXPECT_EQ(browser.SendENETIPListIdentityRequest(), 0);
    EXPECT_EQ(browser.SendUPnPRequest(), 0);
    EXPECT_EQ(browser.SendXPortRequest(adapter), 0);
    EXPECT_EQ(browser.SendProfinetDCPIndentityRequest(), 0);
    // The return value alone does not show that the DCP request was built; the frame does.
    ASSERT_NE(browser.Frame(), nullptr) << "packet capture could not be opened";
}

TEST(DiscoveryNetnsChild, BrowseEveryProtocol)
{
    SKIP_OUTSIDE_NAMESPACES();
    NetDiscoverySim device;
    ASSERT_TRUE(StartDevice(device, "AllProtocols"));
    XJLogFileList logs;
    UDPSensorBrowser browser(logs);
    AllProtocolsSensor sensor(logs);
    browser.SetSensor(&sensor);
    ParamExchange adapter = AdapterParams();
    ASSERT_EQ(browser.Init(adapter), 0) << browser.m_BrowserErrorMsg.GetText().c_str();
    // The return value is the number of steps the search wants, and each BrowseSensor call below
    // is given its step number.
    ASSERT_EQ(sensor.StartBrowseSensor(adapter, &browser), AllProtocolsSensor::kBrowseSteps);
    std::vector<ParamExchange> results;
    BrowseUntil(
        30,
        [&](int step) {
            ASSERT_EQ(sensor.BrowseSensor(&browser, results, step), 0) << sensor.m_SensorErrorMsg.GetText().c_str();
        },
        [&] {
            const ParamExchange* ssdp = ByProtocol(results, "SSDP");
            // An SSDP entry alone is not the end: the controller name comes from an XPort answer
            // that is merged into it, possibly some steps later.
            return ssdp && TextParam(*ssdp, "SA_ControllerName") != "<missing>" && ByProtocol(results, "ENET/IP") &&
                   ByProtocol(results, "PNET/DCP");
        });
    ASSERT_FALSE(::testing::Test::HasFatalFailure());

    const ParamExchange* ssdp = ByProtocol(results, "SSDP");
    ASSERT_NE(ssdp, nullptr);
    EXPECT_EQ(TextParam(*ssdp, "SA_Address"), kDeviceAddress);
    EXPECT_EQ(IntParam(*ssdp, "SA_SensorAccessible"), 1);

    const ParamExchange* enip = ByProtocol(results, "ENET/IP");
    ASSERT_NE(enip, nullptr);
    // 4000000001 is more than an int32 holds; printed as signed it would read -294967295.
    EXPECT_EQ(TextParam(*enip, "SA_SerialNumber"), "4000000001") << "printed unsigned";
    EXPECT_EQ(IntParam(*enip, "SA_SensorAccessible"), 0);

    // The XPort answers merge into the first entry of the sender's address,
    // whatever protocol made it: here the SSDP one.
    size_t withController = 0;
    for (const ParamExchange& result : results) {
        // The comparison adds 1 for each entry that has a controller name, so a second entry made
        // by XPort would show up as 2.
        withController += TextParam(result, "SA_ControllerName") != "<missing>";
    }
    EXPECT_EQ(withController, 1u) << "the four XPort answers make no entry of their own";
    EXPECT_EQ(TextParam(*ssdp, "SA_ControllerName"), "KH0366");

    const ParamExchange* dcp = ByProtocol(results, "PNET/DCP");
    ASSERT_NE(dcp, nullptr) << "no DCP answer through packet capture";
    EXPECT_EQ(TextParam(*dcp, "IP_RemoteAddr"), kDeviceAddress);
    EXPECT_EQ(TextParam(*dcp, "SA_NameOfStation"), "sensor-1");
    EXPECT_EQ(TextParam(*dcp, "SA_Sensor"), "Nivora");
    EXPECT_EQ(TextParam(*dcp, "SA_MacAddress"), "00-80-a3-11-22-33");
    EXPECT_EQ(IntParam(*dcp, "SA_VendorID"), 0x012A);
    EXPECT_EQ(IntParam(*dcp, "SA_SensorAccessible"), 1);
}

// No sensor is set and only XPort is asked, so no other protocol has made an entry for the address
// and the answers must build one themselves.
TEST(DiscoveryNetnsChild, BrowseXPortAnswersMakeOneCompleteEntry)
{
    SKIP_OUTSIDE_NAMESPACES();
    NetDiscoverySim device;
    ASSERT_TRUE(StartDevice(device, "KH0366"));
    XJLogFileList logs;
    UDPSensorBrowser browser(logs);
    ParamExchange adapter = AdapterParams();
    ASSERT_EQ(browser.Init(adapter), 0);
    ASSERT_EQ(browser.SendXPortRequest(adapter), 0);
    std::vector<ParamExchange> results;
    BrowseUntil(
        20, [&](int) { ASSERT_EQ(browser.ProcessAnswer(results, 50.0), 0); },
        [&] { return results.size() == 1 && IntParam(results[0], "SA_SearchCompleted") == 1; });
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(TextParam(results[0], "IP_SearchProtocol"), "XPort");
    EXPECT_EQ(IntParam(results[0], "SA_SearchCompleted"), 1);
    EXPECT_EQ(TextParam(results[0], "SA_MacAddress"), "00-80-a3-11-22-33");
    EXPECT_EQ(TextParam(results[0], "SA_ControllerName"), "KH0366");
    EXPECT_EQ(TextParam(results[0], "SA_ControllerSerialNumber"), "1234");
    EXPECT_EQ(TextParam(results[0], "SA_DHCPName"), "KH0366");
    EXPECT_EQ(TextParam(results[0], "SA_Address"), kDeviceAddress);
    EXPECT_EQ(TextParam(results[0], "SA_SubnetMask"), "255.255.255.0");
    EXPECT_EQ(IntParam(results[0], "SA_SensorAccessible"), 1);
}

// A dollar controller searches over XPort and tries to open what it found.
TEST(DiscoveryNetnsChild, BrowseDollarControllerOverXPort)
{
    SKIP_OUTSIDE_NAMESPACES();
    NetDiscoverySim device;
    ASSERT_TRUE(StartDevice(device, "KH0366"));
    // Loaded after the start, this replaces the controller name of the model script while the
    // device is running.
    ASSERT_TRUE(device.LoadScriptText("controller KH1767_SN55"));
    XJLogFileList logs;
    // Declared before the browser, which is handed the bare pointer, so the browser is destroyed
    // first.
    findertest::SensorPtr sensor(ZKSensor::CreateSensor(27, &logs));
    ASSERT_NE(sensor, nullptr);
    UDPSensorBrowser browser(logs);
    browser.SetSensor(sensor.get());
    ParamExchange adapter = AdapterParams();
    ASSERT_EQ(browser.Init(adapter), 0);
    ASSERT_EQ(sensor->StartBrowseSensor(adapter, &browser), 40);
    std::vector<ParamExchange> results;
    // Not beyond the search's 40 steps.
    BrowseUntil(
        20,
        [&](int step) {
            ASSERT_EQ(sensor->BrowseSensor(&browser, results, step), 0) << sensor->m_SensorErrorMsg.GetText().c_str();
        },
        [&] { return (results.size() == 1 && IntParam(results[0], "CA_AlreadyOpenend") == 1) || results.size() > 1; },
        40);
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(TextParam(results[0], "IP_SearchProtocol"), "XPort");
    // The sensor is browsed many times after the entry exists, but the flag keeps the open from
    // being tried again at each step.
    EXPECT_EQ(IntParam(results[0], "CA_AlreadyOpenend"), 1) << "opened once (nothing answers on its port)";
    EXPECT_FALSE(sensor->m_SensorErrorMsg.HasError()) << "the failed open is no error of the search";

    // Without IP_LocalSubnetMask nothing is sent and browsing cannot start.
    UDPSensorBrowser second(logs);
    ParamExchange noMask = AdapterParams();
    // Init still gets the mask. It is removed only afterwards, so the 0 steps come from
    // StartBrowseSensor itself.
    ASSERT_EQ(second.Init(noMask), 0);
    noMask.RemoveParameter("IP_LocalSubnetMask");
    EXPECT_EQ(sensor->StartBrowseSensor(noMask, &second), 0);
}

TEST(DiscoveryNetnsChild, BrowseWithoutPacketCaptureGoesOnWithTheOtherProtocols)
{
    SKIP_OUTSIDE_NAMESPACES();
    NetDiscoverySim device;
    ASSERT_TRUE(StartDevice(device, "AllProtocols"));
    // The list of library names holds for the whole process, so it is kept here and put back on
    // both ways out of the test.
    const std::vector<std::string> names = Platform::PcapLibraryNames();
    // With no names to try, the capture library cannot be loaded and DCP cannot be opened.
    Platform::SetPcapLibraryNames({});
    XJLogFileList logs;
    {
        // A browser of its own, so that its error message does not reach the search below. An
        // explicit DCP change reports the lack of packet capture, whereas a search that includes
        // DCP carries on.
        UDPSensorBrowser set(logs);
        ParamExchange params;
        params.SetParameter("IP_MACAddress", XJStringA("00-80-a3-11-22-33"), true);
        params.SetParameter("IP_DHCPEnabled", int32_t(1), true);
        params.SetParameter("IP_SavePermanent", int32_t(0), true);
        params.SetParameter("IP_UseMACAddress", int32_t(1), true);
        EXPECT_EQ(set.SendProfinetDCPIPConfig(params), ERR_FUNCTION_NOT_SUPPORTED);
        EXPECT_NE(set.m_BrowserErrorMsg.GetText().Find("Profinet support cannot be opened!"), -1);
    }
    UDPSensorBrowser browser(logs);
    AllProtocolsSensor sensor(logs);
    browser.SetSensor(&sensor);
    ParamExchange adapter = AdapterParams();
    ASSERT_EQ(browser.Init(adapter), 0);
    // The step count is the same as with packet capture; the missing DCP does not stop the start.
    EXPECT_EQ(sensor.StartBrowseSensor(adapter, &browser), AllProtocolsSensor::kBrowseSteps);
    std::vector<ParamExchange> results;
    BrowseUntil(
        20, [&](int step) { ASSERT_EQ(sensor.BrowseSensor(&browser, results, step), 0); },
        [&] { return ByProtocol(results, "SSDP") && ByProtocol(results, "ENET/IP"); });
    // ASSERT_FALSE would return with the library list still empty, so the names are restored by
    // hand first.
    if (::testing::Test::HasFatalFailure()) {
        Platform::SetPcapLibraryNames(names);
        return;
    }
    Platform::SetPcapLibraryNames(names);
    EXPECT_NE(ByProtocol(results, "SSDP"), nullptr);
    EXPECT_NE(ByProtocol(results, "ENET/IP"), nullptr);
    EXPECT_EQ(ByProtocol(results, "PNET/DCP"), nullptr);
}

// The parameters of one XPort address change. dhcpOnly sets the DHCP flag and nothing else; the
// new address stays in place either way. The old address decides whether the device can be reached
// directly.
ParamExchange XPortChange(const char* oldAddress, bool dhcpOnly)
{
    ParamExchange params;
    params.SetParameter("IP_OldIPAddress", XJStringA(oldAddress), true);
    params.SetParameter("IP_NewIPAddress", XJStringA("10.213.9.3"), true);
    params.SetParameter("IP_Gateway", XJStringA(""), true);
    params.SetParameter("IP_SubnetMask", XJStringA("255.255.255.0"), true);
    params.SetParameter("IP_MACAddress", XJStringA("00-80-a3-11-22-33"), true);
    params.SetParameter("IP_AutoIPEnabled", int32_t(0), true);
    params.SetParameter("IP_DHCPEnabled", int32_t(dhcpOnly ? 1 : 0), true);
    params.SetParameter("IP_BootPEnabled", int32_t(0), true);
    return params;
}

size_t CountXPort(const NetDiscoverySim& device, uint8 type)
{
    size_t n = 0;
    for (const NetDiscoverySim::Received& packet : device.Packets()) {
        // The type is the fourth byte, and the length is tested before it is read. Each match adds
        // 1.
        n += packet.protocol == "xport" && packet.bytes.size() >= 4 && packet.bytes[3] == type;
    }
    return n;
}

TEST(DiscoveryNetnsChild, IPConfigXPortAtTheOldAddress)
{
    SKIP_OUTSIDE_NAMESPACES();
    NetDiscoverySim device;
    ASSERT_TRUE(StartDevice(device, "KH0366"));
    XJLogFileList logs;
    UDPSensorBrowser browser(logs);
    ParamExchange params = XPortChange(kDeviceAddress, false);
    // The local addresses and the masks are two lists that belong together by index, here with one
    // adapter each.
    ASSERT_EQ(browser.SendXPortIPConfig({XJStringA(kHostAddress)}, {XJStringA("255.255.255.0")}, params), 0)
        << browser.m_BrowserErrorMsg.GetText().c_str();
    EXPECT_EQ(IntParam(params, "IA_Success"), 1);
    // The device answers at its old address, so one C0 packet does the job and the FC broadcast is
    // not needed.
    EXPECT_EQ(CountXPort(device, 0xC0), 1u);
    EXPECT_EQ(CountXPort(device, 0xFC), 0u);
}

TEST(DiscoveryNetnsChild, IPConfigXPortUnreachableDHCPOnly)
{
    SKIP_OUTSIDE_NAMESPACES();
    NetDiscoverySim device;
    ASSERT_TRUE(StartDevice(device, "KH0366"));
    XJLogFileList logs;
    UDPSensorBrowser browser(logs);
    ParamExchange params = XPortChange(kAbsentAddress, true);
    // Nobody has the old address, which leaves only the broadcast. It counts as a success, but
    // with a warning, as no answer confirms it.
    EXPECT_EQ(browser.SendXPortIPConfig({XJStringA(kHostAddress)}, {XJStringA("255.255.255.0")}, params), ERR_WARNING);
    EXPECT_EQ(IntParam(params, "IA_Success"), 1);
    // The broadcast has no answer: the device may not have taken it yet.
    const auto broadcast = [&device] {
        for (const NetDiscoverySim::Received& packet : device.Packets()) {
            // 4 header bytes and 16 of content.
            if (packet.protocol == "xport" && packet.bytes.size() == 20 && packet.bytes[3] == 0xFC) {
                return true;
            }
        }
        return false;
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!broadcast() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    bool flags = false;
    for (const NetDiscoverySim::Received& packet : device.Packets()) {
        if (packet.protocol == "xport" && packet.bytes.size() == 20 && packet.bytes[3] == 0xFC) {
            // Content byte 14 holds the mode bits, the same byte BuildIPAddressPacket sets to 0x05
            // when DHCP alone is on.
            flags = packet.bytes[4 + 14] == 0x05;
        }
    }
    EXPECT_TRUE(flags) << "the FC broadcast with AutoIP and BootP switched off";
}

TEST(DiscoveryNetnsChild, IPConfigUPnP)
{
    SKIP_OUTSIDE_NAMESPACES();
    NetDiscoverySim device;
    ASSERT_TRUE(StartDevice(device, "QNW8954"));
    XJLogFileList logs;
    ParamExchange params;
    params.SetParameter("IP_UUID", XJStringA("2fac1234-31f8-11b4-a222-08002b34c003"), true);
    params.SetParameter("IP_Password", XJStringA("secret"), true);
    params.SetParameter("IP_NewIPAddress", XJStringA("10.213.9.3"), true);
    params.SetParameter("IP_Gateway", XJStringA(""), true);
    params.SetParameter("IP_SubnetMask", XJStringA("255.255.255.0"), true);
    params.SetParameter("IP_DHCPEnabled", int32_t(0), true);
    {
        UDPSensorBrowser browser(logs);
        ASSERT_EQ(browser.SendUPnPIPConfig({XJStringA(kHostAddress)}, params), 0)
            << browser.m_BrowserErrorMsg.GetText().c_str();
        EXPECT_EQ(IntParam(params, "IA_Success"), 1);
    }
    bool seen = false;
    for (const NetDiscoverySim::Received& packet : device.Packets()) {
        // The size is checked inside the loop, which would pass unnoticed if no packet came; seen
        // closes that gap.
        if (packet.protocol == "upnp") {
            EXPECT_EQ(packet.bytes.size(), 135u);
            seen = true;
        }
    }
    EXPECT_TRUE(seen);

    // The identity is copied, changed in its answer alone and put back, so the refusal is the only
    // difference from the first attempt.
    NetDiscoverySim::Identity refusing = device.CurrentIdentity();
    refusing.upnpAnswer = "WRONG PASSWORD";
    device.SetIdentity(refusing);
    UDPSensorBrowser browser(logs);
    EXPECT_EQ(browser.SendUPnPIPConfig({XJStringA(kHostAddress)}, params), ERR_SENSOR_ANSWER_ERROR);
    // The parameters are those of the successful call and still hold a 1, so the failed call has
    // to overwrite it.
    EXPECT_EQ(IntParam(params, "IA_Success"), 0);
    EXPECT_EQ(TextParam(params, "SA_ErrorText"), "WRONG PASSWORD");
}

TEST(DiscoveryNetnsChild, IPConfigDCPStaticAddress)
{
    SKIP_OUTSIDE_NAMESPACES();
    NetDiscoverySim device;
    ASSERT_TRUE(StartDevice(device, "AllProtocols"));
    XJLogFileList logs;
    ParamExchange params;
    // The change names its adapter by description, so the text is taken from the live adapter.
    params.SetParameter("IP_LocalAdapterDescription",
                        XJStringA(TextParam(AdapterParams(), "IP_LocalAdapterDescription").c_str()), true);
    params.SetParameter("IP_DHCPEnabled", int32_t(0), true);
    params.SetParameter("IP_SavePermanent", int32_t(0), true);
    params.SetParameter("IP_NewIPAddress", XJStringA("10.213.9.3"), true);
    params.SetParameter("IP_Gateway", XJStringA("0.0.0.0"), true);
    params.SetParameter("IP_SubnetMask", XJStringA("255.255.255.0"), true);

    // Nobody has this address: no answer within 2000 ms.
    {
        // A copy, so that the MAC address of this case does not get into the next one.
        ParamExchange silent(params);
        silent.SetParameter("IP_MACAddress", XJStringA("00-80-a3-99-99-99"), true);
        UDPSensorBrowser browser(logs);
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(browser.SendProfinetDCPIPConfig(silent), ERR_NOT_FOUND);
        // 1900 leaves some slack below the 2000 ms, yet shows that the call waited and did not
        // give up at once.
        EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1900));
        ASSERT_NE(browser.Frame(), nullptr);
        // 4 bytes of block header and 14 of content; the frame is padded to the 60 bytes of the
        // next check.
        EXPECT_EQ(browser.Frame()->DataLength(), 18) << "the IP block alone";
        EXPECT_EQ(browser.Frame()->Length(), 60);
    }
    // A group address is refused before anything is sent.
    {
        ParamExchange group(params);
        group.SetParameter("IP_MACAddress", XJStringA("ff-ff-ff-ff-ff-ff"), true);
        UDPSensorBrowser browser(logs);
        EXPECT_EQ(browser.SendProfinetDCPIPConfig(group), ERR_WRONG_PARAMETER);
        // No frame exists, so the address was refused before the request was put together.
        EXPECT_EQ(browser.Frame(), nullptr);
    }
    params.SetParameter("IP_MACAddress", XJStringA("00-80-a3-11-22-33"), true);
    UDPSensorBrowser browser(logs);
    ASSERT_EQ(browser.SendProfinetDCPIPConfig(params), 0) << browser.m_BrowserErrorMsg.GetText().c_str();
    EXPECT_EQ(IntParam(params, "IA_Success"), 1);
}

TEST(DiscoveryNetnsChild, ScanTwoPaths)
{
    SKIP_OUTSIDE_NAMESPACES();
    ASSERT_NE(ChildSecondDeviceInterface(), nullptr);
    // Two simulators with the same script, one per interface, play a single device that can be
    // reached over two paths.
    NetDiscoverySim first;
    NetDiscoverySim second;
    ASSERT_TRUE(StartDevice(first, "QNW8954"));
    ASSERT_TRUE(StartDevice(second, "QNW8954", ChildSecondDeviceInterface()));
    // A second answer over a path already known changes nothing.
    first.SetSSDPRepeat(2);
    // The number must be the one given as IP_SensorType below.
    AllProtocolsSensor::Registration registration(26);
    XJLogFileList logs;
    InterfaceScanner scanner(logs);
    ParamExchange start;
    start.SetParameter("IP_SensorType", int32_t(26), true);
    start.SetParameter("IP_SensorTypeName", XJStringA("AllProtocols"), true);
    // IP_ScanHWTCPIP is left out of this list, so the network search stays on.
    for (const char* name : {"IP_ScanHWRS232", "IP_ScanHWQJ8669", "IP_ScanHWQJ8662", "IP_ScanHWQJ8662_ETH",
                             "IP_ScanHWWinUSB", "IP_ScanHWQJ8669_USB"}) {
        start.SetParameter(name, int32_t(0), true);
    }
    ASSERT_EQ(scanner.StartScan(start), 0) << scanner.m_ScannerErrorMsg.GetText().c_str();
    EXPECT_EQ(scanner.ThreadCount(), 2u) << "one thread per host address, loopback skipped";
    ParamExchange progress;
    double percent = 0.0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (percent < 100.0 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        ASSERT_EQ(scanner.GetProgress(progress), 0);
        // The progress is looked up as a double; while there is no such entry the last value is
        // kept, and the deadline ends the loop if it never comes.
        const ParamExchange::Entry* entry = progress.FindParameter("IA_Progress", ParamExchange::DOUBLE);
        percent = entry ? entry->GetDouble() : percent;
    }
    ASSERT_GE(percent, 100.0) << "the scan did not end";
    std::vector<ParamExchange> ssdp;
    for (const ParamExchange& entry : scanner.Results()) {
        if (TextParam(entry, "IP_SearchProtocol") == "SSDP") {
            ssdp.push_back(entry);
        }
    }
    // Both paths lead to one entry, as the two answers carry the same identity.
    ASSERT_EQ(ssdp.size(), 1u);
    XJStringA all;
    ssdp[0].FormatParametersForLog(all);
    // Paths are counted and not answers: the first device repeats its answer, yet the count is 2.
    EXPECT_EQ(IntParam(ssdp[0], "CP_FoundCount"), 2) << all.c_str();
    // The first and the last line break are at the same place, so there is no more than one; the
    // two addresses looked for next make up the two lines.
    EXPECT_EQ(TextParam(ssdp[0], "SA_LocalIPAddress").find("\r\n"),
              TextParam(ssdp[0], "SA_LocalIPAddress").rfind("\r\n"))
        << "two lines";
    EXPECT_NE(TextParam(ssdp[0], "SA_LocalIPAddress").find("10.213.10.1"), std::string::npos);
    EXPECT_NE(TextParam(ssdp[0], "SA_LocalIPAddress").find(kHostAddress), std::string::npos);
    EXPECT_EQ(IntParam(ssdp[0], "SA_SensorAccessible"), 3);
}

// Stands in for the Ethernet interface adapter's own class in the nested
// search: every local address finds one adapter at the device address with
// channel 1 in use and channel 2 in sensor mode.
class AdapterStandIn : public ZKSensor {
public:
    explicit AdapterStandIn(XJLogFileList& logs) : ZKSensor(logs) {}
    bool IsInterfaceSupported(int32 kind) override { return kind == 3; }
    // Has to be the number the class is registered under in the test below.
    int32 SensorType() override { return 52; }
    const char* SensorTypeName() override { return "EthAdapter_QJ8662"; }
    ERR_CODE DetectSensor(ParamExchange&, bool, double*) override { return ERR_NOERROR; }
    int32 BytesPerFrameFromSensor() override { return 0; }
    int32 StartBrowseSensor(ParamExchange&, UDPSensorBrowser*) override { return 2; }
    ERR_CODE BrowseSensor(UDPSensorBrowser*, std::vector<ParamExchange>& results, int32 step) override
    {
        // The adapter is added in the first of the two steps only; a second push would make two
        // entries of it.
        if (step == 0) {
            ParamExchange adapter;
            adapter.SetParameter("IP_RemoteAddr", XJStringA(kDeviceAddress), true);
            adapter.SetParameter("SA_SensorAccessible", int32_t(1), true);
            adapter.SetParameter("SA_SearchCompleted", int32_t(1), true);
            // These names count channels from 1, the scan status counts from 0: the mode 1 set
            // here appears there as channel 0 in use.
            adapter.SetParameter("IA_ChannelMode1", int32_t(1), true);
            adapter.SetParameter("IA_ChannelMode2", int32_t(2), true);
            results.push_back(adapter);
        }
        return ERR_NOERROR;
    }
    // Has the form RegisterSensorClass expects. The object is made with new, so whoever calls the
    // function takes over its ownership.
    static ZKSensor* Create(XJLogFileList& logs) { return new AdapterStandIn(logs); }
};

TEST(DiscoveryNetnsChild, ScanEthernetAdapterChannels)
{
    SKIP_OUTSIDE_NAMESPACES();
    SensorCreateFunction previous = nullptr;
    // The registration holds for the whole process, so the class it replaces is kept and put back
    // at the end.
    ASSERT_TRUE(RegisterSensorClass(52, &AdapterStandIn::Create, &previous));
    struct Case {
        int32 force, keep;
        size_t threads;
        const char* summary;
    };
    // An adapter has the channels 0 to 7. By default only channel 0, which is in use, is skipped,
    // leaving 7 threads. With force all 8 are scanned. With keep the channels not in sensor mode
    // drop out as well, 2 to 7, so channel 1 alone is left. The summaries without a closing
    // bracket match the start of a longer text.
    const Case cases[] = {
        {0, 0, 7, "10.213.9.2 (0 are skipped, because in use"},
        {1, 0, 8, "10.213.9.2 (all channels scanned)"},
        {0, 1, 1, "10.213.9.2 (0,2,3,4,5,6,7 are skipped"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.force) + "/" + std::to_string(c.keep));
        XJLogFileList logs;
        InterfaceScanner scanner(logs);
        ParamExchange start;
        start.SetParameter("IP_SensorType", int32_t(24), true);
        start.SetParameter("IP_SensorTypeName", XJStringA("PRX4168"), true);
        // Every path but IP_ScanHWQJ8662_ETH is switched off, so each thread counted below belongs
        // to a channel of the adapter.
        for (const char* name : {"IP_ScanHWRS232", "IP_ScanHWQJ8669", "IP_ScanHWTCPIP", "IP_ScanHWQJ8662",
                                 "IP_ScanHWWinUSB", "IP_ScanHWQJ8669_USB"}) {
            start.SetParameter(name, int32_t(0), true);
        }
        start.SetParameter("IP_ForceScanUsedChannel", c.force, true);
        start.SetParameter("IP_KeepChannelMode", c.keep, true);
        ASSERT_EQ(scanner.StartScan(start), 0) << scanner.m_ScannerErrorMsg.GetText().c_str();
        // Count and status are read without waiting, so the nested search for adapters has to be
        // finished when StartScan returns.
        EXPECT_EQ(scanner.ThreadCount(), c.threads);
        const std::string status = scanner.ScanStatus().c_str();
        EXPECT_NE(status.find("Found 1 QJ8662_ETH adapters: "), std::string::npos) << status;
        EXPECT_NE(status.find(c.summary), std::string::npos) << status;
        // The channels that were chosen are all that is tested, so the scans themselves are not
        // waited for.
        scanner.Abort();
    }
    RegisterSensorClass(52, previous);
}

}  // namespace
