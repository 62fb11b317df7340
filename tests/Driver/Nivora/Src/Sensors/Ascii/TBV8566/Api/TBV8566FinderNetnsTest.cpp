// A program finds a TBV8566 through libNivora.so: the search on an instance
// of type 70 in one network namespace, the simulated sensor in a second one
// joined to it by a veth pair. The parent test makes and removes the
// namespaces and re-runs this binary in the first one with a filter on the
// child test, once with all capabilities and once without CAP_NET_RAW (no
// PROFINET request can go out then; the search still runs its steps).
#include "Nivora.h"

#include "Support/TestWait.h"

#include "NetDiscoverySim.h"
#include "Support/NetnsLinks.h"
#include "Support/TestShell.h"

#include <gtest/gtest.h>

#include <unistd.h>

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

const char* const kT66NsEnv = "NIVORA_TBV8566_DEVICE_NS";
const char* const kT66IfEnv = "NIVORA_TBV8566_DEVICE_IF";
const char* const kT66RawEnv = "NIVORA_TBV8566_NO_RAW";
const char* const kT66HostAddress = "10.215.85.1";
const char* const kT66DeviceAddress = "10.215.85.2";

std::string T66NsError(int32_t handle)
{
    char text[4096] = {};
    GetError(handle, text, int32_t(sizeof text));
    return text;
}

std::string T66NsText(int32_t handle, const char* name)
{
    std::vector<char> text(1 << 16);
    uint32_t length = uint32_t(text.size());
    if (GetParameterString(handle, name, text.data(), &length) != 0) {
        return "<missing>";
    }
    return text.data();
}

int32_t T66NsInt(int32_t handle, const char* name)
{
    int32_t value = -12345;
    GetParameterInt(handle, name, &value);
    return value;
}

}  // namespace

TEST(TBV8566FinderNetns, FoundWithAndWithoutRawSockets)
{
    if (std::getenv(kT66NsEnv)) {
        GTEST_SKIP() << "parent side only";
    }
    const std::string id = std::to_string(getpid() % 100000);
    const std::string host = "t66h" + id, dev = "t66d" + id, vh = "t6h" + id, vd = "t6d" + id;
    int status = 0;
    AddTestNetns(host, &status);
    if (status != 0) {
        GTEST_SKIP() << "network namespaces cannot be made here";
    }
    struct Cleanup {
        std::string host, dev;
        ~Cleanup()
        {
            RunShell("ip netns del " + host);
            RunShell("ip netns del " + dev);
        }
    } cleanup{host, dev};
    const std::string devOut = AddTestNetns(dev, &status);
    ASSERT_EQ(status, 0) << devOut;
    const std::string setup[] = {
        "ip link add name " + vh + " netns " + host + " type veth peer name " + vd + " netns " + dev,
        "ip -n " + host + " link set lo up",
        "ip -n " + host + " addr add " + kT66HostAddress + "/24 dev " + vh,
        "ip -n " + host + " link set " + vh + " up",
        "ip -n " + dev + " link set lo up",
        "ip -n " + dev + " addr add " + kT66DeviceAddress + "/24 dev " + vd,
        "ip -n " + dev + " link set " + vd + " up",
    };
    for (const std::string& command : setup) {
        const std::string out = RunShell(command, &status, true);
        ASSERT_EQ(status, 0) << command << ": " << out;
    }
    std::string linkState;
    ASSERT_TRUE(WaitForNetnsLinksUp({{host, vh}, {dev, vd}}, &linkState)) << linkState;
    // The sensor in its namespace, started here: it needs raw sockets itself.
    NetDiscoverySim device;
    std::string error;
    ASSERT_TRUE(device.LoadScriptFile(NetDiscoverySim::ModelScriptPath("TBV8566"), &error)) << error;
    ASSERT_TRUE(device.Start(vd, dev)) << device.StartError();
    char self[4096] = {};
    ASSERT_GT(readlink("/proc/self/exe", self, sizeof self - 1), 0);
    for (const bool raw : {true, false}) {
        const size_t before = device.Packets().size();
        SCOPED_TRACE(raw ? "with CAP_NET_RAW" : "without CAP_NET_RAW");
        const std::string run = std::string(self) + " --gtest_filter='TBV8566FinderNetnsChild.*'";
        const std::string command = std::string(kT66NsEnv) + "=" + dev + " " + kT66IfEnv + "=" + vd +
                                    (raw ? "" : std::string(" ") + kT66RawEnv + "=1") + " ip netns exec " + host + " " +
                                    (raw ? run : "capsh --drop=cap_net_raw -- -c \"" + run + "\"");
        const std::string out = RunShell(command, &status, true);
        std::fprintf(stderr, "%s", out.c_str());
        EXPECT_EQ(status, 0);
        EXPECT_NE(out.find("[  PASSED  ] 1 test"), std::string::npos) << "the child test did not run";
        // Every request that could go out reached the sensor.
        bool ssdp = false, enip = false, dcp = false;
        const std::vector<NetDiscoverySim::Received> packets = device.Packets();
        for (size_t i = before; i < packets.size(); ++i) {
            ssdp = ssdp || packets[i].protocol == "ssdp";
            enip = enip || packets[i].protocol == "enip";
            dcp = dcp || packets[i].protocol == "dcp";
        }
        EXPECT_TRUE(ssdp && enip) << ssdp << enip;
        EXPECT_EQ(dcp, raw);
    }
    device.Stop();
}

TEST(TBV8566FinderNetnsChild, TheSearchFindsTheSensor)
{
    if (!std::getenv(kT66NsEnv) || !std::getenv(kT66IfEnv)) {
        GTEST_SKIP() << "started by TBV8566FinderNetns inside its namespaces";
    }
    const int32_t handle = CreateSensorInstance(70);
    ASSERT_GT(handle, 0);
    const std::string log = "/tmp/nivora-tbv8566-child-" + std::to_string(getpid()) + ".log";
    ASSERT_EQ(EnableLogging(handle, 1, 0x7FFFFFFF, 0x7FFFFFFF, log.c_str(), 0, 1, 0), 0);
    SetParameterString(handle, "S_Command", "Start_FindSensor");
    for (const char* name : {"IP_ScanHWRS232", "IP_ScanHWQJ8669", "IP_ScanHWQJ8662", "IP_ScanHWQJ8662_ETH",
                             "IP_ScanHWWinUSB", "IP_ScanHWQJ8669_USB"}) {
        SetParameterInt(handle, name, 0);
    }
    SetParameterInt(handle, "IP_ScanHWTCPIP", 1);
    ASSERT_EQ(SensorCommand(handle), 0) << T66NsError(handle);
    double progress = 0.0;
    int32_t found = 0;
    // The search takes what its scan times take; the limit only ends a hung one.
    for (const WaitDeadline deadline(60000); progress < 100.0 && !deadline.Passed();) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        ClearAllParameters(handle);
        SetParameterString(handle, "S_Command", "Get_FindSensorProgress");
        ASSERT_EQ(SensorCommand(handle), 0) << T66NsError(handle);
        GetParameterDouble(handle, "IA_Progress", &progress);
        GetParameterInt(handle, "IA_Found", &found);
    }
    ASSERT_GE(progress, 100.0);
    ASSERT_GE(found, 1) << T66NsText(handle, "IA_ScanStatus");

    // Found, but not to be opened from the finder.
    for (int32_t index = 0; index < found; ++index) {
        ClearAllParameters(handle);
        SetParameterString(handle, "S_Command", "Get_FoundSensor");
        SetParameterInt(handle, "IP_Index", index);
        ASSERT_EQ(SensorCommand(handle), 0) << T66NsError(handle);
        EXPECT_EQ(T66NsInt(handle, "IP_SensorType"), 70) << index;
        EXPECT_EQ(T66NsInt(handle, "SA_SensorAccessible"), 0) << index;
        EXPECT_EQ(T66NsText(handle, "IP_RemoteAddr"), kT66DeviceAddress) << index;
    }
    ReleaseSensorInstance(handle);

    std::ifstream in(log, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find("SensorTBV8566::StartBrowseSensor"), std::string::npos) << "the log was written";
    // Forty browse steps, whichever requests could go out.
    EXPECT_NE(text.str().find("m_MaxSteps= 40"), std::string::npos);
    std::remove(log.c_str());
}
