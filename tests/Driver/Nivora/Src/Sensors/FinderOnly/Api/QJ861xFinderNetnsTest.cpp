// The finder-only industrial-Ethernet adapter QJ8616 as a program finds it
// through libNivora.so: "Start_FindSensor" on an instance of type 74 in one
// network namespace, the simulated EtherNet/IP device in a second one joined
// to it by a veth pair, then the IP changes it refuses. The parent test
// makes and removes the namespaces and re-runs this binary in the first one
// with a filter on the child test.
#include "Nivora.h"

#include "NetDiscoverySim.h"
#include "Support/NetnsLinks.h"
#include "Support/TestShell.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

using NivoraSim::NetDiscoverySim;

const char* const kQJ861xNsEnv = "NIVORA_QJ861X_DEVICE_NS";
const char* const kQJ861xIfEnv = "NIVORA_QJ861X_DEVICE_IF";
const char* const kQJ861xHostAddress = "10.216.9.1";
const char* const kQJ861xDeviceAddress = "10.216.9.2";

std::string QJ861xError(int32_t handle)
{
    char text[4096] = {};
    GetError(handle, text, int32_t(sizeof text));
    return text;
}

std::string QJ861xText(int32_t handle, const char* name)
{
    std::vector<char> text(1 << 16);
    uint32_t length = uint32_t(text.size());
    if (GetParameterString(handle, name, text.data(), &length) != 0) {
        return "<missing>";
    }
    return text.data();
}

int32_t QJ861xInt(int32_t handle, const char* name)
{
    int32_t value = -12345;
    GetParameterInt(handle, name, &value);
    return value;
}

TEST(QJ861xOverTheApi, NeverOpensAndSendsNothing)
{
    const int32_t handle = CreateSensorInstance(74);
    ASSERT_GT(handle, 0);
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(OpenSensorTCPIP(handle, "127.0.0.1"), -2);
        EXPECT_NE(QJ861xError(handle).find("IE_QJ861x cannot be opened, only SensorFinder functionality is supported."),
                  std::string::npos)
            << QJ861xError(handle);
    }
    EXPECT_NE(ExecSCmd(handle, "Get_Info"), 0);
    ReleaseSensorInstance(handle);
}

TEST(QJ861xFinderNetns, FoundByListIdentityOverTheApi)
{
    if (std::getenv(kQJ861xNsEnv)) {
        GTEST_SKIP() << "parent side only";
    }
    const std::string id = std::to_string(getpid() % 100000);
    const std::string host = "nqh" + id, dev = "nqd" + id, vh = "nqvh" + id, vd = "nqvd" + id;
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
        "ip -n " + host + " addr add " + kQJ861xHostAddress + "/24 dev " + vh,
        "ip -n " + host + " link set " + vh + " up",
        "ip -n " + dev + " link set lo up",
        "ip -n " + dev + " addr add " + kQJ861xDeviceAddress + "/24 dev " + vd,
        "ip -n " + dev + " link set " + vd + " up",
    };
    for (const std::string& command : setup) {
        const std::string out = RunShell(command, &status, true);
        ASSERT_EQ(status, 0) << command << ": " << out;
    }
    std::string linkState;
    ASSERT_TRUE(WaitForNetnsLinksUp({{host, vh}, {dev, vd}}, &linkState)) << linkState;
    char self[4096] = {};
    ASSERT_GT(readlink("/proc/self/exe", self, sizeof self - 1), 0);
    const std::string out =
        RunShell(std::string(kQJ861xNsEnv) + "=" + dev + " " + kQJ861xIfEnv + "=" + vd + " ip netns exec " + host +
                     " " + self + " --gtest_filter='QJ861xFinderNetnsChild.*'",
                 &status, true);
    std::fprintf(stderr, "%s", out.c_str());
    EXPECT_EQ(status, 0);
    EXPECT_NE(out.find("[  PASSED  ] 1 test"), std::string::npos) << "the child test did not run";
}

TEST(QJ861xFinderNetnsChild, TheSearchFindsTheAdapterAndRefusesItsProtocolForIPChanges)
{
    const char* deviceNs = std::getenv(kQJ861xNsEnv);
    const char* deviceIf = std::getenv(kQJ861xIfEnv);
    if (!deviceNs || !deviceIf) {
        GTEST_SKIP() << "started by QJ861xFinderNetns inside its namespaces";
    }
    NetDiscoverySim device;
    std::string error;
    ASSERT_TRUE(device.LoadScriptFile(NetDiscoverySim::ModelScriptPath("QJ8616"), &error)) << error;
    ASSERT_TRUE(device.Start(deviceIf, deviceNs)) << device.StartError();

    const int32_t handle = CreateSensorInstance(74);
    ASSERT_GT(handle, 0);
    SetParameterString(handle, "S_Command", "Start_FindSensor");
    for (const char* name : {"IP_ScanHWRS232", "IP_ScanHWQJ8669", "IP_ScanHWQJ8662", "IP_ScanHWQJ8662_ETH",
                             "IP_ScanHWWinUSB", "IP_ScanHWQJ8669_USB"}) {
        SetParameterInt(handle, name, 0);
    }
    SetParameterInt(handle, "IP_ScanHWTCPIP", 1);
    ASSERT_EQ(SensorCommand(handle), 0) << QJ861xError(handle);
    double progress = 0.0;
    int32_t found = 0;
    for (int i = 0; i < 300 && progress < 100.0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        ClearAllParameters(handle);
        SetParameterString(handle, "S_Command", "Get_FindSensorProgress");
        ASSERT_EQ(SensorCommand(handle), 0) << QJ861xError(handle);
        GetParameterDouble(handle, "IA_Progress", &progress);
        GetParameterInt(handle, "IA_Found", &found);
    }
    ASSERT_GE(progress, 100.0);
    ASSERT_EQ(found, 1) << QJ861xText(handle, "IA_ScanStatus");

    ClearAllParameters(handle);
    SetParameterString(handle, "S_Command", "Get_FoundSensor");
    SetParameterInt(handle, "IP_Index", 0);
    ASSERT_EQ(SensorCommand(handle), 0) << QJ861xError(handle);
    EXPECT_EQ(QJ861xInt(handle, "IP_SensorType"), 74);
    EXPECT_EQ(QJ861xText(handle, "IP_RemoteAddr"), kQJ861xDeviceAddress);
    EXPECT_EQ(QJ861xText(handle, "IP_SearchProtocol"), "ENET/IP");
    const std::string protocol = QJ861xText(handle, "IP_SearchProtocol");

    // EtherNet/IP finds it, but changes its settings only by DCP or UPnP;
    // the protocol names are compared exactly.
    for (const std::string& refused : {protocol, std::string("pnet/dcp")}) {
        ClearAllParameters(handle);
        SetParameterString(handle, "S_Command", "Set_IPConfig");
        SetParameterInt(handle, "IP_SensorType", 74);
        SetParameterString(handle, "IP_SearchProtocol", refused.c_str());
        SetParameterString(handle, "IP_OldIPAddress", kQJ861xDeviceAddress);
        SetParameterString(handle, "IP_NewIPAddress", "10.216.9.7");
        EXPECT_EQ(SensorCommand(handle), -18) << refused;
        EXPECT_NE(QJ861xError(handle).find("Invalid protocol specified at IP_SearchProtocol: " + refused),
                  std::string::npos)
            << QJ861xError(handle);
    }
    ReleaseSensorInstance(handle);
    device.Stop();
}

}  // namespace
