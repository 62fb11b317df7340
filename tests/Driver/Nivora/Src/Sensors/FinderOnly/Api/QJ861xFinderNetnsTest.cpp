// The finder-only industrial-Ethernet adapter QJ8616 as a program finds it
// through libNivora.so: "Start_FindSensor" on an instance of type 74 in one
// network namespace, the simulated EtherNet/IP device in a second one joined
// to it by a veth pair, then the IP changes it refuses. The parent test
// makes and removes the namespaces and re-runs this binary in the first one
// with a filter on the child test.
#include "Nivora.h"
#include "Support/ApiReads.h"

#include "NetDiscoverySim.h"
#include "Support/FinderNetnsPair.h"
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

TEST(QJ861xOverTheApi, NeverOpensAndSendsNothing)
{
    const int32_t handle = CreateSensorInstance(74);
    ASSERT_GT(handle, 0);
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(OpenSensorTCPIP(handle, "127.0.0.1"), -2);
        EXPECT_NE(ApiError(handle).find("IE_QJ861x cannot be opened, only SensorFinder functionality is supported."),
                  std::string::npos)
            << ApiError(handle);
    }
    EXPECT_NE(ExecSCmd(handle, "Get_Info"), 0);
    ReleaseSensorInstance(handle);
}

TEST(QJ861xFinderNetns, FoundByListIdentityOverTheApi)
{
    if (std::getenv(kQJ861xNsEnv)) {
        GTEST_SKIP() << "parent side only";
    }
    FinderNetnsPair pair("nq", {kQJ861xHostAddress}, kQJ861xDeviceAddress);
    ASSERT_FINDER_NETNS_MADE(pair);
    const std::string& dev = pair.DeviceNamespace();
    const std::string& vd = pair.DeviceInterface();
    pair.ExpectChildPasses({{kQJ861xNsEnv, dev}, {kQJ861xIfEnv, vd}}, "QJ861xFinderNetnsChild.*");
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
    double progress = 0.0;
    int32_t found = 0;
    ASSERT_NO_FATAL_FAILURE(SearchTheNetwork(handle, &progress, &found));
    ASSERT_GE(progress, 100.0);
    ASSERT_EQ(found, 1) << ApiText(handle, "IA_ScanStatus");

    ClearAllParameters(handle);
    SetParameterString(handle, "S_Command", "Get_FoundSensor");
    SetParameterInt(handle, "IP_Index", 0);
    ASSERT_EQ(SensorCommand(handle), 0) << ApiError(handle);
    EXPECT_EQ(ApiInt(handle, "IP_SensorType"), 74);
    EXPECT_EQ(ApiText(handle, "IP_RemoteAddr"), kQJ861xDeviceAddress);
    EXPECT_EQ(ApiText(handle, "IP_SearchProtocol"), "ENET/IP");
    const std::string protocol = ApiText(handle, "IP_SearchProtocol");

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
        EXPECT_NE(ApiError(handle).find("Invalid protocol specified at IP_SearchProtocol: " + refused),
                  std::string::npos)
            << ApiError(handle);
    }
    ReleaseSensorInstance(handle);
    device.Stop();
}

}  // namespace
