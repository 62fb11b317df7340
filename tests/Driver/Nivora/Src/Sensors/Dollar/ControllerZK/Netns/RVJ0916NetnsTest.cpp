// The finder-only controller RVJ0916 in two network namespaces joined by a
// veth pair: the search finds the simulated DCP device, and its IP
// configuration goes out by PROFINET DCP. Each RVJ0916Netns test makes the
// namespaces and re-runs this binary inside with a filter on the child tests.
#include "FinderTestUtil.h"
#include "NetDiscoverySim.h"

#include "Base/XJNetAdapter.h"
#include "Src/Core/ZKSensor.h"
#include "Src/Finder/UDPSensorBrowser.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using findertest::ChildDeviceInterface;
using findertest::ChildDeviceNamespace;
using findertest::IntParam;
using findertest::kDeviceAddress;
using findertest::kHostAddress;
using findertest::NetnsPair;
using findertest::TextParam;
using NivoraSim::NetDiscoverySim;

// Parent side of the test: makes the namespaces and runs the child tests in them. Being unable to
// make namespaces skips the test, as that says nothing about the driver, while a child run that
// fails is a failure. The pair is a local object and so exists until the child run has returned.
void RunRVJ0916Child(const std::string& filter)
{
    // A device namespace is set only in the re-run binary. Stopping here keeps a child whose
    // filter matches the parent test from starting children of its own.
    if (ChildDeviceNamespace()) {
        GTEST_SKIP() << "parent side only";
    }
    NetnsPair pair;
    std::string error;
    if (!pair.Create(error)) {
        GTEST_SKIP() << "network namespaces cannot be made here " << error;
    }
    EXPECT_TRUE(pair.RunChild(filter)) << "child tests failed or did not run, see their output above";
}

TEST(RVJ0916Netns, BrowseAndIPConfig)
{
    RunRVJ0916Child("RVJ0916NetnsChild.*");
}

// Builds the adapter description that the browser and the search take as input. Hardware address,
// description and LUID are looked up at run time, because they belong to the veth interface made
// for this run; the rest is fixed to match the test network. If no adapter carries the host
// address, those three parameters are simply not set.
ParamExchange RVJ0916Adapter()
{
    ParamExchange params;
    std::vector<AdapterAddresses> adapters;
    EnumAdaptersAddresses(0, XJ_GAA_FLAG_INCLUDE_GATEWAYS | XJ_GAA_FLAG_SKIP_MULTICAST | XJ_GAA_FLAG_SKIP_ANYCAST,
                          adapters);
    for (const AdapterAddresses& adapter : adapters) {
        for (const UnicastAddressEntry& entry : adapter.unicastAddresses) {
            // The adapter is recognised by its address, the one property of it that the test knows
            // beforehand.
            if (entry.address != kHostAddress) {
                continue;
            }
            params.SetParameter("IP_LocalPhysicalAddress", adapter.macAddress, true);
            params.SetParameter("IP_LocalAdapterDescription", adapter.description, true);
            params.SetParameter("IP_LocalAdapterLuid", adapter.luidText, true);
        }
    }
    params.SetParameter("IP_AddressFamily", int32_t(2), true);
    params.SetParameter("IP_LocalIPAddress", XJStringA(kHostAddress), true);
    params.SetParameter("IP_LocalSubnetMask", XJStringA("255.255.255.0"), true);
    // Has to agree with the subnet mask above: three full bytes of 8 bits are 24.
    params.SetParameter("IP_NetworkBits", int32_t(24), true);
    params.SetParameter("IP_LocalDefaultGateway", XJStringA(""), true);
    params.SetParameter("IP_LocalDHCPEnabled", int32_t(0), true);
    params.SetParameter("IP_DHCPServer", XJStringA(""), true);
    return params;
}

// Runs in the child process only. The order matters: the simulated device must be listening before
// the search starts, the browser needs its sensor before Init, and the configuration is sent to
// the device that the search found.
TEST(RVJ0916NetnsChild, TheSearchFindsTheDeviceAndConfiguresItByDCP)
{
    if (!ChildDeviceNamespace()) {
        GTEST_SKIP() << "started by RVJ0916Netns inside its namespaces";
    }
    // Declared ahead of the sensor and the browser, so it is destroyed after them and the device
    // is there for as long as they are.
    NetDiscoverySim device;
    std::string error;
    ASSERT_TRUE(device.LoadScriptFile(NetDiscoverySim::ModelScriptPath("RVJ0916"), &error)) << error;
    ASSERT_TRUE(device.Start(ChildDeviceInterface(), ChildDeviceNamespace())) << device.StartError();

    XJLogFileList logs;
    std::unique_ptr<ZKSensor> sensor(ZKSensor::CreateSensor(75, &logs));
    ASSERT_NE(sensor, nullptr);
    UDPSensorBrowser browser(logs);
    // The browser gets a bare pointer while the unique_ptr keeps ownership. As the browser is
    // declared later, it is destroyed before the sensor.
    browser.SetSensor(sensor.get());
    ParamExchange adapter = RVJ0916Adapter();
    ASSERT_EQ(browser.Init(adapter), 0) << browser.m_BrowserErrorMsg.GetText().c_str();
    // The value returned is the number of steps of the search, and the loop below is bounded by
    // the same 40; the two have to be changed together.
    ASSERT_EQ(sensor->StartBrowseSensor(adapter, &browser), 40);
    std::vector<ParamExchange> results;
    // Stops after the first step that yields a result, so a quick answer does not cost all 40
    // steps. Each step made must return 0, whether or not it found something.
    for (int step = 0; step < 40 && results.empty(); ++step) {
        ASSERT_EQ(sensor->BrowseSensor(&browser, results, step), 0) << sensor->m_SensorErrorMsg.GetText().c_str();
    }
    // Fails both when the steps ran out without an answer and when the device was listed twice.
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(TextParam(results[0], "IP_SearchProtocol"), "PNET/DCP");
    EXPECT_EQ(TextParam(results[0], "IP_RemoteAddr"), kDeviceAddress);
    EXPECT_EQ(TextParam(results[0], "SA_NameOfStation"), "rvj0916-1");
    EXPECT_EQ(TextParam(results[0], "SA_MacAddress"), "00-0a-8e-40-09-16");

    // The hardware address names the device to configure and is the one the search reported; the
    // adapter description tells which adapter to send from.
    ParamExchange config;
    config.SetParameter("IP_LocalAdapterDescription",
                        XJStringA(TextParam(adapter, "IP_LocalAdapterDescription").c_str()), true);
    config.SetParameter("IP_DHCPEnabled", int32_t(0), true);
    config.SetParameter("IP_SavePermanent", int32_t(0), true);
    config.SetParameter("IP_NewIPAddress", XJStringA("10.213.9.3"), true);
    config.SetParameter("IP_Gateway", XJStringA("0.0.0.0"), true);
    config.SetParameter("IP_SubnetMask", XJStringA("255.255.255.0"), true);
    config.SetParameter("IP_MACAddress", XJStringA("00-0a-8e-40-09-16"), true);
    // Only DCP configures this controller; the default protocol is refused.
    ParamExchange ssdp(config);
    // This copy was taken before IP_SearchProtocol was set, so it asks for the default protocol.
    EXPECT_EQ(sensor->SetIPConfig(ssdp), ERR_WRONG_PARAMETER);
    // Removes the message of the expected refusal, so that a failure of the next call prints its
    // own text.
    sensor->m_SensorErrorMsg.Clear();
    config.SetParameter("IP_SearchProtocol", XJStringA("PNET/DCP"), true);
    EXPECT_EQ(sensor->SetIPConfig(config), 0) << sensor->m_SensorErrorMsg.GetText().c_str();
    // The parameters go both ways: SetIPConfig puts its answer into the same object that carried
    // the request.
    EXPECT_EQ(IntParam(config, "IA_Success"), 1);
    bool dcpSet = false;
    for (const NetDiscoverySim::Received& r : device.Packets()) {
        dcpSet = dcpSet || r.protocol == "dcp";
    }
    EXPECT_TRUE(dcpSet);
}

}  // namespace
