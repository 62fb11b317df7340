// The LPA class in network namespaces: the finder's SSDP search answered by
// an "LPA866" whose REST resources sit on port 80 of the device's address,
// and an open over IPv6.
#include "FinderTestUtil.h"
#include "LPATestUtil.h"
#include "NetDiscoverySim.h"

#include "Src/Finder/InterfaceScanner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {

using findertest::ChildDeviceInterface;
using findertest::ChildDeviceNamespace;
using findertest::kDeviceAddress;
using findertest::kHostAddress;
using findertest::NetnsPair;

// GTEST_SKIP returns from this helper only, so a caller must have nothing after the call that
// relies on the child having run. The first check keeps a process already inside the namespaces
// from making a second pair. A host where namespaces cannot be made gives a skip, not a failure.
void RunInNamespaces(const std::string& filter)
{
    if (ChildDeviceNamespace()) {
        GTEST_SKIP() << "parent side only";
    }
    NetnsPair pair;
    std::string error;
    if (!pair.Create(error)) {
        GTEST_SKIP() << "network namespaces cannot be made here " << error;
    }
    EXPECT_TRUE(pair.RunChild(filter)) << "child tests failed or did not run, see their output above";
}

TEST(LPANetns, FinderFindsTheSensor)
{
    RunInNamespaces("LPANetnsChild.FinderFindsTheSensor");
}

TEST(LPANetns, OpenOverIPv6)
{
    RunInNamespaces("LPANetnsChild.OpenOverIPv6");
}

// This has to be a macro. GTEST_SKIP returns from the function it stands in, so inside a helper
// function it would end the helper and the test body would carry on without its namespaces.
#define SKIP_OUTSIDE_NAMESPACES()                                                                                      \
    do {                                                                                                               \
        if (!ChildDeviceNamespace()) {                                                                                 \
            GTEST_SKIP() << "started by the LPANetns tests inside their namespaces";                                   \
        }                                                                                                              \
    } while (0)

TEST(LPANetnsChild, FinderFindsTheSensor)
{
    SKIP_OUTSIDE_NAMESPACES();
    // Two simulators play one device: this one answers the discovery search, and the LPASensorSim
    // below serves the REST resources on the device's address. Both are started in the device's
    // namespace, so the scanner reaches them only over the link between the two.
    NivoraSim::NetDiscoverySim device;
    std::string error;
    ASSERT_TRUE(device.LoadScriptFile(NivoraSim::NetDiscoverySim::ModelScriptPath("LPA866"), &error)) << error;
    ASSERT_TRUE(device.Start(ChildDeviceInterface(), ChildDeviceNamespace())) << device.StartError();
    NivoraSim::LPASensorSim sim;
    ASSERT_TRUE(sim.LoadState(lpatest::ModelState(), error)) << error;
    sim.SetResource("GET", "/api/device/connection", std::string("{\"peer_address\":\"") + kHostAddress + "\"}");
    ASSERT_TRUE(sim.Start(kDeviceAddress, 80, ChildDeviceNamespace())) << sim.StartError();

    XJLogFileList logs;
    InterfaceScanner scanner(logs);
    ParamExchange start;
    start.SetParameter("IP_SensorType", int32_t(53), true);
    start.SetParameter("IP_SensorTypeName", XJStringA("LPA"), true);
    // With the other hardware scans at 0 and only TCP/IP at 1, the entries found below can come
    // from the network scan alone.
    for (const char* name : {"IP_ScanHWRS232", "IP_ScanHWQJ8669", "IP_ScanHWQJ8662", "IP_ScanHWQJ8662_ETH",
                             "IP_ScanHWWinUSB", "IP_ScanHWQJ8669_USB"}) {
        start.SetParameter(name, int32_t(0), true);
    }
    start.SetParameter("IP_ScanHWTCPIP", int32_t(1), true);
    ASSERT_EQ(scanner.StartScan(start), 0) << scanner.m_ScannerErrorMsg.GetText().c_str();
    ParamExchange progress;
    // Polls for at most 300 times 50 ms, about 15 seconds. Running out of rounds is no failure in
    // itself; the checks on the results then decide. A round without IA_Progress counts as not
    // finished.
    for (int i = 0; i < 300; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        ASSERT_EQ(scanner.GetProgress(progress), 0);
        const ParamExchange::Entry* percent = progress.FindParameter("IA_Progress", ParamExchange::DOUBLE);
        if (percent && percent->GetDouble() >= 100.0) {
            break;
        }
    }
    std::vector<ParamExchange> found;
    // Only entries with the device's address are kept, so another find does not disturb the count.
    // Exactly one must remain, which also catches the same sensor being listed twice.
    for (const ParamExchange& entry : scanner.Results()) {
        if (lpatest::TextParam(entry, "IP_RemoteAddr") == kDeviceAddress) {
            found.push_back(entry);
        }
    }
    ASSERT_EQ(found.size(), 1u);
    XJStringA all;
    found[0].FormatParametersForLog(all);
    EXPECT_EQ(lpatest::IntParam(found[0], "IA_BinaryMode"), 0) << all.c_str();
    EXPECT_EQ(lpatest::TextParam(found[0], "SA_DeviceModelName"), "LPA866") << all.c_str();
    // The browse open's own parameters stay out of the entry (IP_AutomaticMode is the scanner's).
    for (const char* name :
         {"IP_RemoteDataProtocol", "IP_DataPort", "IP_RemotePort", "CP_LogSensorInformation", "SA_CompleteAnswer"}) {
        EXPECT_EQ(found[0].FindParameter(name), nullptr) << name << ": " << all.c_str();
    }
    // std::find compares whole lines, so "GET /api/device/connection" would not pass for "GET
    // /api/device".
    const std::vector<std::string> lines = sim.RequestLines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "GET /api/device"), lines.end());
    // Opened with IP_AutomaticMode 0: no set-up queries.
    EXPECT_EQ(std::find(lines.begin(), lines.end(), "GET /api/sensor/capabilities"), lines.end());
    device.Stop();
    sim.Stop();
}

TEST(LPANetnsChild, OpenOverIPv6)
{
    SKIP_OUTSIDE_NAMESPACES();
    NivoraSim::LPASensorSim sim;
    std::string error;
    ASSERT_TRUE(sim.LoadState(lpatest::ModelState(), error)) << error;
    // The simulator listens on the loopback of the namespace the test itself runs in, so no device
    // side is needed here. A system without IPv6 skips the test.
    if (!sim.Start("::1", 80)) {
        GTEST_SKIP() << "no IPv6 loopback here: " << sim.StartError();
    }
    lpatest::SensorPtr sensor(ZKSensor::CreateSensor(53));
    // The same object is passed to Open and read again afterwards, because the open writes the
    // address family it used back into it.
    ParamExchange params = lpatest::OpenParams("::1");
    ASSERT_EQ(sensor->Open(params), 0) << lpatest::ErrorText(*sensor);
    // 23 is the Winsock number of AF_INET6, which the driver reports here too, although Linux
    // itself uses 10.
    EXPECT_EQ(lpatest::IntParam(params, "IP_AddressFamily"), 23);
    EXPECT_EQ(lpatest::AsLPA(sensor)->m_AddressFamily, 23);
    EXPECT_EQ(sim.WebSocketConnections(), 1);
    const std::vector<std::string> requests = sim.Requests();
    // The fatal check comes first because requests[0] on an empty vector would be undefined
    // behaviour.
    ASSERT_FALSE(requests.empty());
    EXPECT_NE(requests[0].find("\r\nHost: ::1\r\n"), std::string::npos) << requests[0];
}

}  // namespace
