// A program finds and reconfigures a PRX3366 through libNivora.so: the
// search on an instance of type 71 in one network namespace, the simulated
// device in a second one joined to it by a veth pair, tshark on the host's
// veth. The parent test makes and removes the namespaces and re-runs this
// binary in the first one with a filter on the child test.
#include "Nivora.h"

#include "Support/NetnsCapture.h"

#include "NetDiscoverySim.h"
#include "Support/NetnsLinks.h"
#include "Support/TestShell.h"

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

std::string P3366NsError(int32_t handle)
{
    char text[4096] = {};
    GetError(handle, text, int32_t(sizeof text));
    return text;
}

std::string P3366NsText(int32_t handle, const char* name)
{
    std::vector<char> text(1 << 16);
    uint32_t length = uint32_t(text.size());
    if (GetParameterString(handle, name, text.data(), &length) != 0) {
        return "<missing>";
    }
    return text.data();
}

int32_t P3366NsInt(int32_t handle, const char* name)
{
    int32_t value = -12345;
    GetParameterInt(handle, name, &value);
    return value;
}

}  // namespace

TEST(PRX3366FinderNetns, FoundAndReconfiguredOverTheApi)
{
    if (std::getenv(kP3366NsEnv)) {
        GTEST_SKIP() << "parent side only";
    }
    const std::string id = std::to_string(getpid() % 100000);
    const std::string host = "p33h" + id, dev = "p33d" + id, vh = "p3h" + id, vd = "p3d" + id;
    int status = 0;
    AddTestNetns(host, &status);
    if (status != 0) {
        GTEST_SKIP() << "network namespaces cannot be made here";
    }
    const std::string file = "/tmp/nivora-prx3366-" + id + ".pcapng";
    struct Cleanup {
        std::string host, dev, file;
        ~Cleanup()
        {
            RunShell("ip netns del " + host);
            RunShell("ip netns del " + dev);
            std::remove(file.c_str());
        }
    } cleanup{host, dev, file};
    const std::string devOut = AddTestNetns(dev, &status);
    ASSERT_EQ(status, 0) << devOut;
    const std::string setup[] = {
        "ip link add name " + vh + " netns " + host + " type veth peer name " + vd + " netns " + dev,
        "ip -n " + host + " link set lo up",
        "ip -n " + host + " addr add " + kP3366HostAddress + "/24 dev " + vh,
        "ip -n " + host + " link set " + vh + " up",
        "ip -n " + dev + " link set lo up",
        "ip -n " + dev + " addr add " + kP3366DeviceAddress + "/24 dev " + vd,
        "ip -n " + dev + " link set " + vd + " up",
    };
    for (const std::string& command : setup) {
        const std::string out = RunShell(command, &status, true);
        ASSERT_EQ(status, 0) << command << ": " << out;
    }
    std::string linkState;
    ASSERT_TRUE(WaitForNetnsLinksUp({{host, vh}, {dev, vd}}, &linkState)) << linkState;

    // The capture on the host's side of the pair, when tshark is there.
    const bool capture = NetnsCapture::Available();
    NetnsCapture tshark;
    if (capture) {
        ASSERT_TRUE(tshark.Start(host, vh, file)) << "tshark did not start its capture";
    }

    char self[4096] = {};
    ASSERT_GT(readlink("/proc/self/exe", self, sizeof self - 1), 0);
    const std::string out =
        RunShell(std::string(kP3366NsEnv) + "=" + dev + " " + kP3366IfEnv + "=" + vd + " ip netns exec " + host + " " +
                     self + " --gtest_filter='PRX3366FinderNetnsChild.*'",
                 &status, true);
    std::fprintf(stderr, "%s", out.c_str());
    EXPECT_EQ(status, 0);
    EXPECT_NE(out.find("[  PASSED  ] 1 test"), std::string::npos) << "the child test did not run";

    if (!capture) {
        std::fprintf(stderr, "tshark is not installed: the requests on the wire are not checked\n");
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
    SetParameterString(handle, "S_Command", "Start_FindSensor");
    for (const char* name : {"IP_ScanHWRS232", "IP_ScanHWQJ8669", "IP_ScanHWQJ8662", "IP_ScanHWQJ8662_ETH",
                             "IP_ScanHWWinUSB", "IP_ScanHWQJ8669_USB"}) {
        SetParameterInt(handle, name, 0);
    }
    SetParameterInt(handle, "IP_ScanHWTCPIP", 1);
    ASSERT_EQ(SensorCommand(handle), 0) << P3366NsError(handle);
    double progress = 0.0;
    int32_t found = 0;
    // The search takes what its scan times take; the limit only ends a hung one.
    for (const WaitDeadline deadline(60000); progress < 100.0 && !deadline.Passed();) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        ClearAllParameters(handle);
        SetParameterString(handle, "S_Command", "Get_FindSensorProgress");
        ASSERT_EQ(SensorCommand(handle), 0) << P3366NsError(handle);
        GetParameterDouble(handle, "IA_Progress", &progress);
        GetParameterInt(handle, "IA_Found", &found);
    }
    ASSERT_GE(progress, 100.0);
    ASSERT_GE(found, 1) << P3366NsText(handle, "IA_ScanStatus");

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
        ASSERT_EQ(SensorCommand(handle), 0) << P3366NsError(handle);
        EXPECT_EQ(P3366NsInt(handle, "IP_SensorType"), 71) << index;
        EXPECT_EQ(P3366NsInt(handle, "SA_SensorAccessible"), 0) << index;
        EXPECT_EQ(P3366NsText(handle, "IP_RemoteAddr"), kP3366DeviceAddress) << index;
        const std::string u = P3366NsText(handle, "SA_UUID");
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
    EXPECT_NE(P3366NsError(handle).find("Invalid protocol specified at IP_SearchProtocol: ssdp"), std::string::npos)
        << P3366NsError(handle);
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
    ASSERT_EQ(SensorCommand(handle), 0) << P3366NsError(handle);
    EXPECT_EQ(P3366NsInt(handle, "IA_Success"), 1);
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
