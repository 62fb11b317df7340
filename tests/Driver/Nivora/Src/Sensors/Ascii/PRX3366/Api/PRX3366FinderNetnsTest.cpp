// A program finds and reconfigures a PRX3366 through libNivora.so: the
// search on an instance of type 71 in one network namespace, the simulated
// device in a second one joined to it by a veth pair, tshark on the host's
// veth. The parent test makes and removes the namespaces and re-runs this
// binary in the first one with a filter on the child test.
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

const char* const kP3366NsEnv = "NIVORA_PRX3366_DEVICE_NS";
const char* const kP3366IfEnv = "NIVORA_PRX3366_DEVICE_IF";
const char* const kP3366HostAddress = "10.215.33.1";
const char* const kP3366DeviceAddress = "10.215.33.2";

}  // namespace

TEST(PRX3366FinderNetns, FoundAndReconfiguredOverTheApi)
{
    if (std::getenv(kP3366NsEnv)) {
        GTEST_SKIP() << "parent side only";
    }
    FinderNetnsPair pair("p33", {kP3366HostAddress}, kP3366DeviceAddress);
    ASSERT_FINDER_NETNS_MADE(pair);
    const std::string& dev = pair.DeviceNamespace();
    const std::string& vd = pair.DeviceInterface();

    // The capture on the host's side of the pair, when tshark is there.
    NetnsCapture tshark;
    bool capture = false;
    ASSERT_NO_FATAL_FAILURE(pair.StartCapture(tshark, "prx3366", &capture));

    pair.ExpectChildPasses({{kP3366NsEnv, dev}, {kP3366IfEnv, vd}}, "PRX3366FinderNetnsChild.*");

    if (!capture) {
        return;
    }
    // The search's three requests, and the UPnP configuration datagram;
    // the file shows them once the capture has written them.
    const std::vector<std::string> requests = {
        "ssdp && http.request.method == \"M-SEARCH\"",
        // By port and command, not by dissector: tshark names a datagram
        // after the lower of its ports, and the ephemeral source port can
        // belong to another protocol.
        "udp.dstport == 44818 && udp.payload[0:2] == 63:00",
        "pn_dcp.service_id == 5 && pn_dcp.service_type == 0",
        "udp.dstport == 1900 && !(http.request.method == \"M-SEARCH\") && ip.src == " + std::string(kP3366HostAddress),
    };
    tshark.WaitForPackets(requests);
    ASSERT_TRUE(tshark.Stop()) << "tshark did not end";
    for (const std::string& filter : requests) {
        EXPECT_GE(tshark.Count(filter), 1u) << filter << "\n" << tshark.Listing();
    }
}

TEST(PRX3366FinderNetnsChild, TheSearchFindsTheSensorAndSetIPConfigReachesIt)
{
    const char* deviceNs = std::getenv(kP3366NsEnv);
    const char* deviceIf = std::getenv(kP3366IfEnv);
    if (!deviceNs || !deviceIf) {
        GTEST_SKIP() << "started by PRX3366FinderNetns inside its namespaces";
    }
    NetDiscoverySim device;
    std::string error;
    ASSERT_TRUE(device.LoadScriptFile(NetDiscoverySim::ModelScriptPath("PRX3366"), &error)) << error;
    ASSERT_TRUE(device.Start(deviceIf, deviceNs)) << device.StartError();
    const NetDiscoverySim::Identity identity = device.CurrentIdentity();

    const int32_t handle = CreateSensorInstance(71);
    ASSERT_GT(handle, 0);
    double progress = 0.0;
    int32_t found = 0;
    ASSERT_NO_FATAL_FAILURE(SearchTheNetwork(handle, &progress, &found));
    ASSERT_GE(progress, 100.0);
    ASSERT_GE(found, 1) << ApiText(handle, "IA_ScanStatus");

    // Every protocol's request reached the device.
    bool ssdp = false, enip = false, dcp = false;
    for (const NetDiscoverySim::Received& r : device.Packets()) {
        ssdp = ssdp || r.protocol == "ssdp";
        enip = enip || r.protocol == "enip";
        dcp = dcp || r.protocol == "dcp";
    }
    EXPECT_TRUE(ssdp && enip && dcp) << ssdp << enip << dcp;

    // Found, but not to be opened from the finder.
    std::string uuid;
    for (int32_t index = 0; index < found; ++index) {
        ClearAllParameters(handle);
        SetParameterString(handle, "S_Command", "Get_FoundSensor");
        SetParameterInt(handle, "IP_Index", index);
        ASSERT_EQ(SensorCommand(handle), 0) << ApiError(handle);
        EXPECT_EQ(ApiInt(handle, "IP_SensorType"), 71) << index;
        EXPECT_EQ(ApiInt(handle, "SA_SensorAccessible"), 0) << index;
        EXPECT_EQ(ApiText(handle, "IP_RemoteAddr"), kP3366DeviceAddress) << index;
        const std::string u = ApiText(handle, "SA_UUID");
        if (u != "<missing>") {
            uuid = u;
        }
    }

    // A protocol name in the wrong case is refused before anything is sent.
    const size_t before = device.Packets().size();
    ClearAllParameters(handle);
    SetParameterString(handle, "S_Command", "Set_IPConfig");
    SetParameterInt(handle, "IP_SensorType", 71);
    SetParameterString(handle, "IP_SearchProtocol", "ssdp");
    EXPECT_EQ(SensorCommand(handle), -18);
    EXPECT_NE(ApiError(handle).find("Invalid protocol specified at IP_SearchProtocol: ssdp"), std::string::npos)
        << ApiError(handle);
    EXPECT_EQ(device.Packets().size(), before);

    // The UPnP configuration datagram, acknowledged by the device.
    ClearAllParameters(handle);
    SetParameterString(handle, "S_Command", "Set_IPConfig");
    SetParameterInt(handle, "IP_SensorType", 71);
    SetParameterString(handle, "IP_SearchProtocol", "SSDP");
    SetParameterString(handle, "IP_UUID", uuid.empty() ? identity.uuid.c_str() : uuid.c_str());
    SetParameterString(handle, "IP_Password", "");
    SetParameterString(handle, "IP_NewIPAddress", "10.215.33.7");
    SetParameterString(handle, "IP_SubnetMask", "255.255.255.0");
    SetParameterString(handle, "IP_Gateway", "10.215.33.254");
    SetParameterInt(handle, "IP_DHCPEnabled", 0);
    ASSERT_EQ(SensorCommand(handle), 0) << ApiError(handle);
    EXPECT_EQ(ApiInt(handle, "IA_Success"), 1);
    // One datagram for the device the search named: "ZKOC uuid:<uuid> ",
    // then the scrambled record.
    EXPECT_EQ(uuid, identity.uuid);
    int datagrams = 0;
    for (const NetDiscoverySim::Received& r : device.Packets()) {
        if (r.protocol != "upnp") {
            continue;
        }
        ++datagrams;
        const std::string text(r.bytes.begin(), r.bytes.end());
        EXPECT_EQ(text.compare(0, 11 + identity.uuid.size(), "ZKOC uuid:" + identity.uuid + " "), 0) << text;
        EXPECT_GE(r.bytes.size(), 10 + identity.uuid.size() + 5 + 60);
    }
    EXPECT_EQ(datagrams, 1);
    ReleaseSensorInstance(handle);
    device.Stop();
}
