// A program searches for a PRX4766 through libNivora.so: the search on an
// instance of type 58 in one network namespace, the simulated device in a
// second one joined to it by a veth pair, tshark on the host's veth. The
// parent test makes and removes the namespaces and re-runs this binary in
// the first one with a filter on the child test.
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

const char* const kP4766NsEnv = "NIVORA_PRX4766_DEVICE_NS";
const char* const kP4766IfEnv = "NIVORA_PRX4766_DEVICE_IF";
const char* const kP4766HostAddress = "10.215.47.1";
const char* const kP4766DeviceAddress = "10.215.47.2";

std::string P4766NsError(int32_t handle)
{
    char text[4096] = {};
    GetError(handle, text, int32_t(sizeof text));
    return text;
}

std::string P4766NsText(int32_t handle, const char* name)
{
    std::vector<char> text(1 << 16);
    uint32_t length = uint32_t(text.size());
    if (GetParameterString(handle, name, text.data(), &length) != 0) {
        return "<missing>";
    }
    return text.data();
}

int32_t P4766NsInt(int32_t handle, const char* name)
{
    int32_t value = -12345;
    GetParameterInt(handle, name, &value);
    return value;
}

}  // namespace

TEST(PRX4766FinderNetns, SearchedWithListIdentityAndDcpOnly)
{
    if (std::getenv(kP4766NsEnv)) {
        GTEST_SKIP() << "parent side only";
    }
    const std::string id = std::to_string(getpid() % 100000);
    const std::string host = "p47h" + id, dev = "p47d" + id, vh = "p4h" + id, vd = "p4d" + id;
    int status = 0;
    AddTestNetns(host, &status);
    if (status != 0) {
        GTEST_SKIP() << "network namespaces cannot be made here";
    }
    const std::string file = "/tmp/nivora-prx4766-" + id + ".pcapng";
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
        "ip -n " + host + " addr add " + kP4766HostAddress + "/24 dev " + vh,
        "ip -n " + host + " link set " + vh + " up",
        "ip -n " + dev + " link set lo up",
        "ip -n " + dev + " addr add " + kP4766DeviceAddress + "/24 dev " + vd,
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
        RunShell(std::string(kP4766NsEnv) + "=" + dev + " " + kP4766IfEnv + "=" + vd + " ip netns exec " + host + " " +
                     self + " --gtest_filter='PRX4766FinderNetnsChild.*'",
                 &status, true);
    std::fprintf(stderr, "%s", out.c_str());
    EXPECT_EQ(status, 0);
    EXPECT_NE(out.find("[  PASSED  ] 1 test"), std::string::npos) << "the child test did not run";

    if (!capture) {
        std::fprintf(stderr, "tshark is not installed: the requests on the wire are not checked\n");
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
    SetParameterString(handle, "S_Command", "Start_FindSensor");
    for (const char* name : {"IP_ScanHWRS232", "IP_ScanHWQJ8669", "IP_ScanHWQJ8662", "IP_ScanHWQJ8662_ETH",
                             "IP_ScanHWWinUSB", "IP_ScanHWQJ8669_USB"}) {
        SetParameterInt(handle, name, 0);
    }
    SetParameterInt(handle, "IP_ScanHWTCPIP", 1);
    ASSERT_EQ(SensorCommand(handle), 0) << P4766NsError(handle);
    double progress = 0.0;
    int32_t found = 0;
    // The search takes what its scan times take; the limit only ends a hung one.
    for (const WaitDeadline deadline(60000); progress < 100.0 && !deadline.Passed();) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        ClearAllParameters(handle);
        SetParameterString(handle, "S_Command", "Get_FindSensorProgress");
        ASSERT_EQ(SensorCommand(handle), 0) << P4766NsError(handle);
        GetParameterDouble(handle, "IA_Progress", &progress);
        GetParameterInt(handle, "IA_Found", &found);
    }
    ASSERT_GE(progress, 100.0);
    ASSERT_GE(found, 1) << P4766NsText(handle, "IA_ScanStatus");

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
        ASSERT_EQ(SensorCommand(handle), 0) << P4766NsError(handle);
        EXPECT_EQ(P4766NsInt(handle, "IP_SensorType"), 58) << index;
        EXPECT_EQ(P4766NsInt(handle, "SA_SensorAccessible"), 0) << index;
        EXPECT_EQ(P4766NsText(handle, "IP_RemoteAddr"), kP4766DeviceAddress) << index;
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
    EXPECT_EQ(SensorCommand(handle), -25) << P4766NsError(handle);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(device.Packets().size(), before);
    ReleaseSensorInstance(handle);
    device.Stop();
}
