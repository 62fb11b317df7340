// A program finds and reconfigures a QNV8940, then a QNV8944, through
// libNivora.so: the search on an instance of type 67 (65) in one network
// namespace, the simulated controller in a second one joined to it by a
// veth pair, tshark on the host's veth. The parent test makes and removes
// the namespaces and re-runs this binary in the first one, once per model,
// with a filter on the child test.
#include "Nivora.h"
#include "Support/ApiReads.h"

#include "Support/NetnsCapture.h"

#include "NetDiscoverySim.h"
#include "Support/FinderNetnsPair.h"
#include "Support/TestShell.h"
#include "Support/TestWait.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using NivoraSim::NetDiscoverySim;

const char* const kQ8940NsEnv = "NIVORA_QNV8940_DEVICE_NS";
const char* const kQ8940IfEnv = "NIVORA_QNV8940_DEVICE_IF";
// The model the child searches for: its type code and network script.
const char* const kQ8940ModelEnv = "NIVORA_QNV894X_MODEL";
const char* const kQ8940HostAddress = "10.215.89.1";
const char* const kQ8940DeviceAddress = "10.215.89.2";

}  // namespace

TEST(QNV8940FinderNetns, FoundAndReconfiguredOverTheApi)
{
    if (std::getenv(kQ8940NsEnv)) {
        GTEST_SKIP() << "parent side only";
    }
    FinderNetnsPair pair("q89", {kQ8940HostAddress}, kQ8940DeviceAddress);
    ASSERT_FINDER_NETNS_MADE(pair);
    const std::string& dev = pair.DeviceNamespace();
    const std::string& vd = pair.DeviceInterface();

    // The capture on the host's side of the pair, when tshark is there.
    NetnsCapture tshark;
    bool capture = false;
    ASSERT_NO_FATAL_FAILURE(pair.StartCapture(tshark, "qnv8940", &capture));

    // The two models with an Ethernet interface, one after the other.
    for (const char* model : {"67:QNW8940", "65:QNW8944"}) {
        pair.ExpectChildPasses({{kQ8940NsEnv, dev}, {kQ8940IfEnv, vd}, {kQ8940ModelEnv, model}},
                               "QNV8940FinderNetnsChild.*", model);
    }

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
        "udp.dstport == 1900 && !(http.request.method == \"M-SEARCH\") && ip.src == " + std::string(kQ8940HostAddress),
    };
    tshark.WaitForPackets(requests);
    ASSERT_TRUE(tshark.Stop()) << "tshark did not end";
    for (const std::string& filter : requests) {
        EXPECT_GE(tshark.Count(filter), 1u) << filter << "\n" << tshark.Listing();
    }
}

TEST(QNV8940FinderNetnsChild, TheSearchFindsTheSensorAndSetIPConfigReachesIt)
{
    const char* deviceNs = std::getenv(kQ8940NsEnv);
    const char* deviceIf = std::getenv(kQ8940IfEnv);
    if (!deviceNs || !deviceIf) {
        GTEST_SKIP() << "started by QNV8940FinderNetns inside its namespaces";
    }
    const char* model = std::getenv(kQ8940ModelEnv);
    const std::string typeAndName = model ? model : "67:QNW8940";
    const int32_t type = std::atoi(typeAndName.c_str());
    const std::string script = typeAndName.substr(typeAndName.find(':') + 1);
    NetDiscoverySim device;
    std::string error;
    ASSERT_TRUE(device.LoadScriptFile(NetDiscoverySim::ModelScriptPath(script), &error)) << error;
    ASSERT_TRUE(device.Start(deviceIf, deviceNs)) << device.StartError();
    const NetDiscoverySim::Identity identity = device.CurrentIdentity();

    const int32_t handle = CreateSensorInstance(type);
    ASSERT_GT(handle, 0);
    // Everything the instance logs, to look for the password afterwards.
    const std::string log = "/tmp/nivora-qnv8940-child-" + std::to_string(getpid()) + ".log";
    ASSERT_EQ(EnableLogging(handle, 1, 0x7FFFFFFF, 0x7FFFFFFF, log.c_str(), 0, 1, 0), 0);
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

    // Found by each protocol, but not to be opened from the finder.
    std::string uuid;
    std::vector<std::string> protocols;
    for (int32_t index = 0; index < found; ++index) {
        ClearAllParameters(handle);
        SetParameterString(handle, "S_Command", "Get_FoundSensor");
        SetParameterInt(handle, "IP_Index", index);
        ASSERT_EQ(SensorCommand(handle), 0) << ApiError(handle);
        EXPECT_EQ(ApiInt(handle, "IP_SensorType"), type) << index;
        EXPECT_EQ(ApiInt(handle, "SA_SensorAccessible"), 0) << index;
        EXPECT_EQ(ApiText(handle, "IP_RemoteAddr"), kQ8940DeviceAddress) << index;
        protocols.push_back(ApiText(handle, "IP_SearchProtocol"));
        const std::string u = ApiText(handle, "SA_UUID");
        if (u != "<missing>") {
            uuid = u;
        }
    }
    EXPECT_NE(std::find(protocols.begin(), protocols.end(), "SSDP"), protocols.end());

    // The protocol of an EtherNet/IP answer, and a name in the wrong case:
    // refused before anything is sent.
    for (const char* protocol : {"ENET/IP", "ssdp"}) {
        const size_t before = device.Packets().size();
        ClearAllParameters(handle);
        SetParameterString(handle, "S_Command", "Set_IPConfig");
        SetParameterInt(handle, "IP_SensorType", type);
        SetParameterString(handle, "IP_SearchProtocol", protocol);
        EXPECT_EQ(SensorCommand(handle), -18) << protocol;
        EXPECT_NE(ApiError(handle).find(std::string("Invalid protocol specified at IP_SearchProtocol: ") + protocol),
                  std::string::npos)
            << ApiError(handle);
        EXPECT_EQ(device.Packets().size(), before) << protocol;
    }

    // The UPnP configuration datagram, acknowledged by the device: named for
    // the first model, the default for the second.
    ClearAllParameters(handle);
    SetParameterString(handle, "S_Command", "Set_IPConfig");
    SetParameterInt(handle, "IP_SensorType", type);
    if (type == 67) {
        SetParameterString(handle, "IP_SearchProtocol", "SSDP");
    }
    SetParameterString(handle, "IP_UUID", uuid.empty() ? identity.uuid.c_str() : uuid.c_str());
    SetParameterString(handle, "IP_Password", "Qnv8940-Secret");
    SetParameterString(handle, "IP_NewIPAddress", "10.215.89.7");
    SetParameterString(handle, "IP_SubnetMask", "255.255.255.0");
    SetParameterString(handle, "IP_Gateway", "10.215.89.254");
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

    // The password went to the device, never into the log.
    std::ifstream in(log, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find("SensorQNV894x::StartBrowseSensor"), std::string::npos) << "the log was written";
    // All three requests went out: forty browse steps.
    EXPECT_NE(text.str().find("m_MaxSteps= 40"), std::string::npos);
    EXPECT_NE(text.str().find("IP_Password"), std::string::npos) << "the parameter was logged, masked";
    EXPECT_EQ(text.str().find("Qnv8940-Secret"), std::string::npos);
    std::remove(log.c_str());
}
