// The finder-only controller RVJ0916 as a program finds and configures it
// through libNivora.so: "Start_FindSensor" on an instance of type 75 in one
// network namespace, the simulated DCP device in a second one joined to it
// by a veth pair, then "Set_IPConfig" and "Exec_PNET_Control_Signal" with
// what the search reported. The parent tests make and remove the namespaces
// and re-run this binary in the first one with a filter on the child test.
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

const char* const kRVJFinderNsEnv = "NIVORA_RVJ0916_DEVICE_NS";
const char* const kRVJFinderIfEnv = "NIVORA_RVJ0916_DEVICE_IF";
const char* const kRVJFinderPathsEnv = "NIVORA_RVJ0916_HOST_ADDRESSES";
const char* const kRVJHostAddress = "10.215.9.1";
const char* const kRVJSecondHostAddress = "10.215.9.11";
const char* const kRVJDeviceAddress = "10.215.9.2";
const char* const kRVJDeviceMac = "00-0a-8e-40-09-16";

// The host's adapter carries hostAddresses (1 or 2) addresses on the
// device's subnet: with two, the search reaches the device on two paths.
void RunRVJFinderChild(int hostAddresses)
{
    if (std::getenv(kRVJFinderNsEnv)) {
        GTEST_SKIP() << "parent side only";
    }
    FinderNetnsPair pair("nvr",
                         hostAddresses > 1 ? std::vector<std::string>{kRVJHostAddress, kRVJSecondHostAddress}
                                           : std::vector<std::string>{kRVJHostAddress},
                         kRVJDeviceAddress);
    ASSERT_FINDER_NETNS_MADE(pair);
    const std::string& dev = pair.DeviceNamespace();
    const std::string& vd = pair.DeviceInterface();
    pair.ExpectChildPasses(
        {{kRVJFinderNsEnv, dev}, {kRVJFinderIfEnv, vd}, {kRVJFinderPathsEnv, std::to_string(hostAddresses)}},
        "RVJ0916FinderNetnsChild.*");
}

TEST(RVJ0916FinderNetns, FoundAndConfiguredOverTheApi)
{
    RunRVJFinderChild(1);
}

// The found entry then holds one line per path in its local adapter texts,
// and the set operations must still reach the device through the adapter.
TEST(RVJ0916FinderNetns, FoundOnTwoPathsAndConfiguredOverTheApi)
{
    RunRVJFinderChild(2);
}

// The data of the block (option, suboption) of the DCP Set requests the
// device was given, qualifier included; empty when there was none.
std::vector<uint8_t> DCPSetBlock(const NetDiscoverySim& device, uint8_t option, uint8_t suboption)
{
    for (const NetDiscoverySim::Received& r : device.Packets()) {
        const std::vector<uint8_t>& f = r.bytes;
        if (r.protocol != "dcp" || f.size() < 26 || f[14] != 0xFE || f[15] != 0xFD || f[16] != 4) {
            continue;
        }
        const size_t end = 26 + size_t((f[24] << 8) | f[25]);
        for (size_t at = 26; at + 4 <= end && at + 4 <= f.size();) {
            const size_t length = size_t((f[at + 2] << 8) | f[at + 3]);
            if (f[at] == option && f[at + 1] == suboption && at + 4 + length <= f.size()) {
                return std::vector<uint8_t>(f.begin() + long(at + 4), f.begin() + long(at + 4 + length));
            }
            at += 4 + length + (length & 1);
        }
    }
    return {};
}

TEST(RVJ0916FinderNetnsChild, TheSearchFindsTheDCPDeviceAndSetIPConfigReachesIt)
{
    const char* deviceNs = std::getenv(kRVJFinderNsEnv);
    const char* deviceIf = std::getenv(kRVJFinderIfEnv);
    const char* paths = std::getenv(kRVJFinderPathsEnv);
    if (!deviceNs || !deviceIf || !paths) {
        GTEST_SKIP() << "started by RVJ0916FinderNetns inside its namespaces";
    }
    NetDiscoverySim device;
    std::string error;
    ASSERT_TRUE(device.LoadScriptFile(NetDiscoverySim::ModelScriptPath("RVJ0916"), &error)) << error;
    ASSERT_TRUE(device.Start(deviceIf, deviceNs)) << device.StartError();

    const int32_t handle = CreateSensorInstance(75);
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
    EXPECT_EQ(ApiInt(handle, "IP_SensorType"), 75);
    EXPECT_EQ(ApiText(handle, "IP_Interface"), "TCP/IP");
    EXPECT_EQ(ApiText(handle, "IP_RemoteAddr"), kRVJDeviceAddress);
    EXPECT_EQ(ApiText(handle, "IP_SearchProtocol"), "PNET/DCP");
    EXPECT_EQ(ApiText(handle, "SA_MacAddress"), kRVJDeviceMac);
    EXPECT_EQ(ApiText(handle, "SA_NameOfStation"), "rvj0916-1");
    // One line per path, in the order the scan threads happened to finish.
    const std::string local = ApiText(handle, "SA_LocalIPAddress");
    if (std::string(paths) == "2") {
        const std::string both = std::string(kRVJHostAddress) + "\r\n" + kRVJSecondHostAddress;
        const std::string reversed = std::string(kRVJSecondHostAddress) + "\r\n" + kRVJHostAddress;
        EXPECT_TRUE(local == both || local == reversed) << local;
    } else {
        EXPECT_EQ(local, kRVJHostAddress);
    }
    // What the IP configuration dialog passes on from the found entry.
    const std::string protocol = ApiText(handle, "IP_SearchProtocol");
    const std::string adapter = ApiText(handle, "SA_LocalAdapterDescription");
    const std::string physical = ApiText(handle, "SA_LocalPhysicalAddress");
    const std::string mac = ApiText(handle, "SA_MacAddress");
    EXPECT_NE(adapter, "<missing>");
    EXPECT_NE(physical, "<missing>");

    ClearAllParameters(handle);
    SetParameterString(handle, "S_Command", "Set_IPConfig");
    SetParameterInt(handle, "IP_SensorType", 75);
    SetParameterString(handle, "IP_SearchProtocol", protocol.c_str());
    SetParameterString(handle, "IP_LocalAdapterDescription", adapter.c_str());
    SetParameterString(handle, "IP_LocalPhysicalAddress", physical.c_str());
    SetParameterString(handle, "IP_MACAddress", mac.c_str());
    SetParameterString(handle, "IP_OldIPAddress", kRVJDeviceAddress);
    SetParameterString(handle, "IP_NewIPAddress", "10.215.9.7");
    SetParameterString(handle, "IP_SubnetMask", "255.255.255.0");
    SetParameterString(handle, "IP_Gateway", "10.215.9.254");
    SetParameterInt(handle, "IP_DHCPEnabled", 0);
    SetParameterInt(handle, "IP_StaticIP", 1);
    SetParameterInt(handle, "IP_SavePermanent", 0);
    SetParameterInt(handle, "IP_AllowReserved", 1);
    SetParameterInt(handle, "IP_UseMACAddress", 1);
    SetParameterString(handle, "IP_NameOfStation", "rvj0916-2");
    ASSERT_EQ(SensorCommand(handle), 0) << ApiError(handle);
    EXPECT_EQ(ApiInt(handle, "IA_Success"), 1);
    const std::vector<uint8_t> address{0, 0, 10, 215, 9, 7, 255, 255, 255, 0, 10, 215, 9, 254};
    EXPECT_EQ(DCPSetBlock(device, 1, 2), address);
    const std::string name = "rvj0916-2";
    std::vector<uint8_t> nameBlock{0, 0};
    nameBlock.insert(nameBlock.end(), name.begin(), name.end());
    EXPECT_EQ(DCPSetBlock(device, 2, 2), nameBlock);

    // The identification signal, on the same instance.
    ClearAllParameters(handle);
    SetParameterString(handle, "S_Command", "Exec_PNET_Control_Signal");
    SetParameterString(handle, "IP_LocalAdapterDescription", adapter.c_str());
    SetParameterString(handle, "IP_LocalPhysicalAddress", physical.c_str());
    SetParameterString(handle, "IP_MACAddress", mac.c_str());
    ASSERT_EQ(SensorCommand(handle), 0) << ApiError(handle);
    const std::vector<uint8_t> flashOnce{0, 0, 1, 0};
    EXPECT_EQ(DCPSetBlock(device, 5, 3), flashOnce);
    ReleaseSensorInstance(handle);
    device.Stop();
}

}  // namespace
