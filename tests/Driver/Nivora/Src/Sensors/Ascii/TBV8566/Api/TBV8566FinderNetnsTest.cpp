// A program finds a TBV8566 through libNivora.so: the search on an instance
// of type 70 in one network namespace, the simulated sensor in a second one
// joined to it by a veth pair. The parent test makes and removes the
// namespaces and re-runs this binary in the first one with a filter on the
// child test, once with all capabilities and once without CAP_NET_RAW (no
// PROFINET request can go out then; the search still runs its steps).
#include "Nivora.h"
#include "Support/ApiReads.h"

#include "Support/TestWait.h"

#include "NetDiscoverySim.h"
#include "Support/FinderNetnsPair.h"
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

}  // namespace

TEST(TBV8566FinderNetns, FoundWithAndWithoutRawSockets)
{
    if (std::getenv(kT66NsEnv)) {
        GTEST_SKIP() << "parent side only";
    }
    FinderNetnsPair pair("t66", {kT66HostAddress}, kT66DeviceAddress);
    ASSERT_FINDER_NETNS_MADE(pair);
    const std::string& host = pair.HostNamespace();
    const std::string& dev = pair.DeviceNamespace();
    const std::string& vd = pair.DeviceInterface();
    // The sensor in its namespace, started here: it needs raw sockets itself.
    NetDiscoverySim device;
    std::string error;
    ASSERT_TRUE(device.LoadScriptFile(NetDiscoverySim::ModelScriptPath("TBV8566"), &error)) << error;
    ASSERT_TRUE(device.Start(vd, dev)) << device.StartError();
    char self[4096] = {};
    ASSERT_GT(readlink("/proc/self/exe", self, sizeof self - 1), 0);
    int status = 0;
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
    double progress = 0.0;
    int32_t found = 0;
    ASSERT_NO_FATAL_FAILURE(SearchTheNetwork(handle, &progress, &found));
    ASSERT_GE(progress, 100.0);
    ASSERT_GE(found, 1) << ApiText(handle, "IA_ScanStatus");

    // Found, but not to be opened from the finder.
    for (int32_t index = 0; index < found; ++index) {
        ClearAllParameters(handle);
        SetParameterString(handle, "S_Command", "Get_FoundSensor");
        SetParameterInt(handle, "IP_Index", index);
        ASSERT_EQ(SensorCommand(handle), 0) << ApiError(handle);
        EXPECT_EQ(ApiInt(handle, "IP_SensorType"), 70) << index;
        EXPECT_EQ(ApiInt(handle, "SA_SensorAccessible"), 0) << index;
        EXPECT_EQ(ApiText(handle, "IP_RemoteAddr"), kT66DeviceAddress) << index;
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
