// A program searches for a PRX4766 through libNivora.so: the search on an
// instance of type 58 in one network namespace, the simulated device in a
// second one joined to it by a veth pair, tshark on the host's veth. The
// parent test makes and removes the namespaces and re-runs this binary in
// the first one with a filter on the child test.
#include "Nivora.h"
#include "Support/ApiReads.h"

#include "Support/NetnsCapture.h"

#include "NetDiscoverySim.h"
#include "Support/FinderNetnsPair.h"
#include "Support/TestShell.h"
#include "Support/TestWait.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using NivoraSim::NetDiscoverySim;

const char* const kP4766NsEnv = "NIVORA_PRX4766_DEVICE_NS";
const char* const kP4766IfEnv = "NIVORA_PRX4766_DEVICE_IF";
const char* const kP4766HostAddress = "10.215.47.1";
const char* const kP4766DeviceAddress = "10.215.47.2";

}  // namespace

TEST(PRX4766FinderNetns, SearchedWithListIdentityAndDcpOnly)
{
    if (std::getenv(kP4766NsEnv)) {
        GTEST_SKIP() << "parent side only";
    }
    FinderNetnsPair pair("p47", {kP4766HostAddress}, kP4766DeviceAddress);
    ASSERT_FINDER_NETNS_MADE(pair);
    const std::string& dev = pair.DeviceNamespace();
    const std::string& vd = pair.DeviceInterface();

    // The capture on the host's side of the pair, when tshark is there.
    NetnsCapture tshark;
    bool capture = false;
    ASSERT_NO_FATAL_FAILURE(pair.StartCapture(tshark, "prx4766", &capture));

    pair.ExpectChildPasses({{kP4766NsEnv, dev}, {kP4766IfEnv, vd}}, "PRX4766FinderNetnsChild.*");

    if (!capture) {
        return;
    }
    // List Identity and DCP Identify went out, and no SSDP search; the
    // refused IP configuration sent no DCP Set. The file shows the
    // requests once the capture has written them.
    const std::vector<std::string> requests = {
        // By port and command, not by dissector: tshark names a datagram
        // after the lower of its ports, and the ephemeral source port can
        // belong to another protocol.
        "udp.dstport == 44818 && udp.payload[0:2] == 63:00",
        "pn_dcp.service_id == 5 && pn_dcp.service_type == 0",
    };
    tshark.WaitForPackets(requests);
    ASSERT_TRUE(tshark.Stop()) << "tshark did not end";
    for (const std::string& filter : requests) {
        EXPECT_GE(tshark.Count(filter), 1u) << filter << "\n" << tshark.Listing();
    }
    EXPECT_EQ(tshark.Count("ssdp"), 0u) << tshark.Listing();
    EXPECT_EQ(tshark.Count("pn_dcp.service_id == 4"), 0u) << tshark.Listing();
}

TEST(PRX4766FinderNetnsChild, TheSearchFindsTheSensorNotAccessible)
{
    const char* deviceNs = std::getenv(kP4766NsEnv);
    const char* deviceIf = std::getenv(kP4766IfEnv);
    if (!deviceNs || !deviceIf) {
        GTEST_SKIP() << "started by PRX4766FinderNetns inside its namespaces";
    }
    NetDiscoverySim device;
    std::string error;
    ASSERT_TRUE(device.LoadScriptFile(NetDiscoverySim::ModelScriptPath("PRX4766"), &error)) << error;
    ASSERT_TRUE(device.Start(deviceIf, deviceNs)) << device.StartError();

    const int32_t handle = CreateSensorInstance(58);
    ASSERT_GT(handle, 0);
    double progress = 0.0;
    int32_t found = 0;
    ASSERT_NO_FATAL_FAILURE(SearchTheNetwork(handle, &progress, &found));
    ASSERT_GE(progress, 100.0);
    ASSERT_GE(found, 1) << ApiText(handle, "IA_ScanStatus");

    // List Identity and DCP reached the device, no SSDP search.
    bool ssdp = false, enip = false, dcp = false;
    for (const NetDiscoverySim::Received& r : device.Packets()) {
        ssdp = ssdp || r.protocol == "ssdp";
        enip = enip || r.protocol == "enip";
        dcp = dcp || r.protocol == "dcp";
    }
    EXPECT_FALSE(ssdp);
    EXPECT_TRUE(enip && dcp) << enip << dcp;

    // Found, but not to be opened over the network.
    for (int32_t index = 0; index < found; ++index) {
        ClearAllParameters(handle);
        SetParameterString(handle, "S_Command", "Get_FoundSensor");
        SetParameterInt(handle, "IP_Index", index);
        ASSERT_EQ(SensorCommand(handle), 0) << ApiError(handle);
        EXPECT_EQ(ApiInt(handle, "IP_SensorType"), 58) << index;
        EXPECT_EQ(ApiInt(handle, "SA_SensorAccessible"), 0) << index;
        EXPECT_EQ(ApiText(handle, "IP_RemoteAddr"), kP4766DeviceAddress) << index;
    }

    // The IP configuration goes by DCP to a MAC address: without one it is refused unsent.
    const size_t before = device.Packets().size();
    ClearAllParameters(handle);
    SetParameterString(handle, "S_Command", "Set_IPConfig");
    SetParameterInt(handle, "IP_SensorType", 58);
    SetParameterString(handle, "IP_NewIPAddress", "10.215.47.7");
    SetParameterString(handle, "IP_SubnetMask", "255.255.255.0");
    SetParameterString(handle, "IP_Gateway", "10.215.47.254");
    SetParameterInt(handle, "IP_DHCPEnabled", 0);
    EXPECT_EQ(SensorCommand(handle), -25) << ApiError(handle);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(device.Packets().size(), before);
    ReleaseSensorInstance(handle);
    device.Stop();
}
