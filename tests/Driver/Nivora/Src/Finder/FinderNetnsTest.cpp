// Discovery and IP changes end to end: the browser's host in one network
// namespace, simulated GigE Vision devices in a second one, joined by a
// veth pair, so the limited broadcasts of discovery and FORCEIP stay between
// them. Each SUWNetns test makes its namespaces and re-runs this binary in
// the first one with a filter on the SUWNetnsChild tests, which start the
// devices inside the second namespace.
#include "FinderTestUtil.h"

#include "Support/LogCapture.h"
#include "Support/TestWait.h"

#include "Base/XJNetAdapter.h"
#include "Src/Finder/UDPSensorBrowser.h"
#include "Src/Sensors/FinderOnly/SensorSUW85xx.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using findertest::ChildDeviceNamespace;
using findertest::IntParam;
using findertest::IPChangeParams;
using findertest::kAbsentAddress;
using findertest::kDeviceAddress;
using findertest::kHostAddress;
using findertest::kSecondDeviceAddress;
using findertest::kSpareAddress;
using findertest::NetnsPair;
using findertest::SensorPtr;
using findertest::TextParam;
using NivoraSim::GVCPDeviceSim;

// Runs in the parent process only. The filter is a gtest filter passed on to the second run of
// this binary, so the detailed failures show up in the child's output, while the parent test
// reports one pass or fail for the whole run.
void RunFinderInNamespaces(const std::string& filter)
{
    // The child run is the same binary, so the parent tests exist there too. Without this guard, a
    // filter that also matched them would make namespaces inside namespaces.
    if (ChildDeviceNamespace()) {
        GTEST_SKIP() << "parent side only";
    }
    NetnsPair pair;
    std::string error;
    // A machine that cannot make namespaces gives a skipped test, not a failed one. GTEST_SKIP
    // returns from this helper, so RunChild is not reached.
    if (!pair.Create(error)) {
        GTEST_SKIP() << "network namespaces cannot be made here " << error;
    }
    EXPECT_TRUE(pair.RunChild(filter)) << "child tests failed or did not run, see their output above";
}

TEST(SUWNetns, Browse)
{
    // The wildcard picks up the five child tests whose names start with Browse, and would pick up
    // a new one as well. A child test with another name needs its own parent test, or it is
    // skipped in a normal run.
    RunFinderInNamespaces("SUWNetnsChild.Browse*");
}

TEST(SUWNetns, IPConfigAtTheOldAddress)
{
    // Exact name of the child test. Renaming the child means changing this string too, since
    // nothing but the text links them.
    RunFinderInNamespaces("SUWNetnsChild.IPConfigAtTheOldAddress");
}

TEST(SUWNetns, IPConfigThroughForceIP)
{
    RunFinderInNamespaces("SUWNetnsChild.IPConfigThroughForceIP");
}

TEST(SUWNetns, IPConfigForceIPUnanswered)
{
    RunFinderInNamespaces("SUWNetnsChild.IPConfigForceIPUnanswered");
}

// --- inside the namespaces --------------------------------------------------

#define SKIP_OUTSIDE_NAMESPACES()                                                                                      \
    do {                                                                                                               \
        if (!ChildDeviceNamespace()) {                                                                                 \
            GTEST_SKIP() << "started by the SUWNetns tests inside their namespaces";                                   \
        }                                                                                                              \
    } while (0)

// The host's adapter as a scan thread describes it.
ParamExchange FinderAdapterParams()
{
    ParamExchange params;
    std::vector<AdapterAddresses> adapters;
    EnumAdaptersAddresses(0, XJ_GAA_FLAG_INCLUDE_GATEWAYS | XJ_GAA_FLAG_SKIP_MULTICAST | XJ_GAA_FLAG_SKIP_ANYCAST,
                          adapters);
    // The adapter is found by its address, because its name, MAC and LUID differ from run to run.
    // Only these three values come from the system; the ones set after the loop are fixed by the
    // test network.
    for (const AdapterAddresses& adapter : adapters) {
        for (const UnicastAddressEntry& entry : adapter.unicastAddresses) {
            if (entry.address != kHostAddress) {
                continue;
            }
            params.SetParameter("IP_LocalPhysicalAddress", adapter.macAddress, true);
            params.SetParameter("IP_LocalAdapterDescription", adapter.description, true);
            params.SetParameter("IP_LocalAdapterLuid", adapter.luidText, true);
        }
    }
    // EXPECT and not ASSERT, because ASSERT needs a function that returns void. If the adapter is
    // missing, the failure is recorded and the parameters are still returned, without the three
    // adapter values.
    EXPECT_NE(params.FindParameter("IP_LocalAdapterLuid"), nullptr) << "no adapter with " << kHostAddress;
    params.SetParameter("IP_AddressFamily", int32_t(2), true);
    params.SetParameter("IP_LocalIPAddress", XJStringA(kHostAddress), true);
    params.SetParameter("IP_LocalSubnetMask", XJStringA("255.255.255.0"), true);
    params.SetParameter("IP_NetworkBits", int32_t(24), true);
    params.SetParameter("IP_LocalDefaultGateway", XJStringA(""), true);
    params.SetParameter("IP_LocalDHCPEnabled", int32_t(0), true);
    params.SetParameter("IP_DHCPServer", XJStringA(""), true);
    return params;
}

GVCPDeviceSim::Identity Scanner()
{
    // The MAC is left at the default of Identity. The tests expect it as 00-0c-12-34-56-78, so a
    // new default there breaks the browse and FORCEIP checks here.
    GVCPDeviceSim::Identity identity;
    identity.manufacturer = "Nivora Test";
    identity.model = "sweepCHECK 8510";
    identity.deviceVersion = "2.4.1";
    identity.serialNumber = "SN1001";
    identity.address = kDeviceAddress;
    identity.subnetMask = "255.255.255.0";
    // Checked in two forms: as text in the browse result and in ExpectForceIP, and as 0x0AD509FE
    // in ExpectWritesTo, where FE is the 254.
    identity.gateway = "10.213.9.254";
    // The browse test expects these two values to come back as SA_StaticIP 1, SA_DHCPEnabled 0 and
    // SA_AutoIPEnabled 1.
    identity.ipConfigOptions = 3;
    identity.ipConfigCurrent = 1;
    return identity;
}

// Copies the scanner and changes only model, serial number, address and the last MAC byte, which
// gives 00-0c-12-34-56-99. The manufacturer stays the same, so a browse that tells the two devices
// apart cannot do so by manufacturer.
GVCPDeviceSim::Identity OtherDevice()
{
    GVCPDeviceSim::Identity identity = Scanner();
    identity.model = "OtherCam 200";
    identity.serialNumber = "OC77";
    identity.address = kSecondDeviceAddress;
    identity.mac[5] = 0x99;
    return identity;
}

// Starts one simulated device in the second namespace. Set share for each device when two run at
// once, because both bind the same wildcard address and port. Callers wrap the result in
// ASSERT_TRUE, which ends the test when a device did not start.
bool StartDevice(GVCPDeviceSim& device, const GVCPDeviceSim::Identity& identity, bool share = false)
{
    device.SetIdentity(identity);
    device.SetShareAddress(share);
    // The wildcard address lets the device receive limited broadcasts, and keeps it reachable
    // after a test has changed its IP address. 3956 is the GVCP port.
    const bool started = device.Start("0.0.0.0", 3956, ChildDeviceNamespace());
    EXPECT_TRUE(started) << device.StartError();
    return started;
}

// What a scan thread does with one adapter: Init, StartBrowseSensor, then
// BrowseSensor steps, here only until done() held for two steps (or the
// steps ran out, or a step failed).
struct Browse {
    // Number of steps StartBrowseSensor announced. It stays 0 when Init failed.
    int32 steps = 0;
    // Steps really called, counting the one that failed. A value below steps means the loop ended
    // early.
    int32 stepsRun = 0;
    // Error of Init, or else of the last BrowseSensor call; 0 when neither failed.
    ERR_CODE result = 0;
    std::vector<ParamExchange> results;
};

Browse RunBrowse(ZKSensor& sensor, UDPSensorBrowser& browser, ParamExchange& adapter, const std::function<bool()>& done)
{
    Browse run;
    // The browser gets its sensor before Init, and Init must succeed before the request is sent.
    // On a failed Init no step runs and steps stays 0.
    browser.SetSensor(&sensor);
    run.result = browser.Init(adapter);
    if (run.result != 0) {
        return run;
    }
    run.steps = sensor.StartBrowseSensor(adapter, &browser);
    int32 doneAt = -1;
    // Example: if done() first holds after step 4, doneAt is 4, steps 5 and 6 still run, and the
    // loop ends with stepsRun 7. If StartBrowseSensor returned 0, the loop does not run and result
    // stays 0, so a test that cares must check steps too.
    for (int32 step = 0; step < run.steps; ++step) {
        run.result = sensor.BrowseSensor(&browser, run.results, step);
        run.stepsRun = step + 1;
        if (run.result != 0) {
            break;
        }
        // Once done() has held it is not asked again, so a condition that turns false later does
        // not stop the countdown.
        if (doneAt < 0 && done()) {
            doneAt = step;
        }
        // The conditions look at the simulator's counters, which can rise before the browser has
        // read the answer from its socket. The two extra steps give it the chance to do so.
        if (doneAt >= 0 && step >= doneAt + 2) {
            break;
        }
    }
    return run;
}

TEST(SUWNetnsChild, BrowseFindsTheScannerAndDropsAnotherDevice)
{
    // A macro and not a function, because GTEST_SKIP returns from the function it stands in.
    // Inside a helper it would leave only the helper, and the test would carry on outside the
    // namespaces.
    SKIP_OUTSIDE_NAMESPACES();
    GVCPDeviceSim scanner;
    GVCPDeviceSim other;
    ASSERT_TRUE(StartDevice(scanner, Scanner(), true));
    ASSERT_TRUE(StartDevice(other, OtherDevice(), true));
    // Declared before the sensor and the browser, which are given a pointer or reference to it.
    // Locals are destroyed in reverse order, so the log list outlives both.
    XJLogFileList logs;
    SensorPtr sensor(ZKSensor::CreateSensor(31, &logs));
    UDPSensorBrowser browser(logs);
    ParamExchange adapter = FinderAdapterParams();
    const Browse run =
        RunBrowse(*sensor, browser, adapter, [&] { return scanner.AnswerCount() > 0 && other.AnswerCount() > 0; });
    EXPECT_EQ(run.steps, SensorSUW85xx::kBrowseSteps);
    EXPECT_EQ(run.result, 0);
    // As result is 0, no step failed, so only the done() countdown can have ended the loop early.
    EXPECT_LT(run.stepsRun, run.steps) << "both devices should have answered";
    // One request reaches both devices because it is a broadcast: each device counts 1 and so does
    // the browser.
    EXPECT_EQ(scanner.DiscoveryCount(), 1);
    EXPECT_EQ(other.DiscoveryCount(), 1);
    EXPECT_EQ(browser.GVCPRequestCounter(), 1);
    // ASSERT, because the next line reads element 0 and would run past the end of an empty vector.
    ASSERT_EQ(run.results.size(), 1u);
    const ParamExchange& found = run.results[0];
    EXPECT_EQ(TextParam(found, "IP_RemoteAddr"), kDeviceAddress);
    EXPECT_EQ(TextParam(found, "SA_IPAddress"), kDeviceAddress);
    EXPECT_EQ(TextParam(found, "SA_Address"), kDeviceAddress);
    EXPECT_EQ(TextParam(found, "SA_SubnetMask"), "255.255.255.0");
    EXPECT_EQ(TextParam(found, "SA_Gateway"), "10.213.9.254");
    EXPECT_EQ(TextParam(found, "SA_MacAddress"), "00-0c-12-34-56-78");
    EXPECT_EQ(TextParam(found, "SA_Sensor"), "sweepCHECK 8510");
    EXPECT_EQ(TextParam(found, "SA_Manufacturer"), "Nivora Test");
    EXPECT_EQ(TextParam(found, "SA_Softwareversion"), "2.4.1");
    EXPECT_EQ(TextParam(found, "SA_SerialNumber"), "SN1001");
    EXPECT_EQ(IntParam(found, "SA_StaticIP"), 1);
    EXPECT_EQ(IntParam(found, "SA_DHCPEnabled"), 0);
    EXPECT_EQ(IntParam(found, "SA_AutoIPEnabled"), 1);
    EXPECT_EQ(IntParam(found, "SA_SearchCompleted"), 1);
    EXPECT_EQ(TextParam(found, "IP_SearchProtocol"), "GVCP");
    EXPECT_EQ(IntParam(found, "SA_SensorAccessible"), 1);
    EXPECT_EQ(IntParam(found, "SA_AddressFamily"), 2);
    EXPECT_EQ(TextParam(found, "SA_LocalIPAddress"), kHostAddress);
    EXPECT_EQ(TextParam(found, "SA_LocalSubnetMask"), "255.255.255.0");
    EXPECT_EQ(TextParam(found, "SA_LocalAdapterLuid"), TextParam(adapter, "IP_LocalAdapterLuid"));
    // Absent and not 0 for a real match. The next test expects the value 1 on the device that is
    // merely similar.
    EXPECT_EQ(found.FindParameter("IP_SimilarSensor"), nullptr);
}

TEST(SUWNetnsChild, BrowseForSimilarSensorsKeepsTheOtherDevice)
{
    SKIP_OUTSIDE_NAMESPACES();
    GVCPDeviceSim scanner;
    GVCPDeviceSim other;
    ASSERT_TRUE(StartDevice(scanner, Scanner(), true));
    ASSERT_TRUE(StartDevice(other, OtherDevice(), true));
    XJLogFileList logs;
    SensorPtr sensor(ZKSensor::CreateSensor(31, &logs));
    UDPSensorBrowser browser(logs);
    ParamExchange adapter = FinderAdapterParams();
    // The one input that differs from the test above. It turns the dropped second device into a
    // second result.
    adapter.SetParameter("IP_FindSimilarSensors", int32_t(1), true);
    const Browse run =
        RunBrowse(*sensor, browser, adapter, [&] { return scanner.AnswerCount() > 0 && other.AnswerCount() > 0; });
    EXPECT_EQ(run.result, 0);
    ASSERT_EQ(run.results.size(), 2u);
    // The two devices answer independently, so the order of the results is not fixed. Each result
    // is recognised by its model name.
    for (const ParamExchange& found : run.results) {
        if (TextParam(found, "SA_Sensor") == "OtherCam 200") {
            EXPECT_EQ(TextParam(found, "IP_RemoteAddr"), kSecondDeviceAddress);
            EXPECT_EQ(TextParam(found, "SA_MacAddress"), "00-0c-12-34-56-99");
            EXPECT_EQ(IntParam(found, "IP_SimilarSensor"), 1);
            EXPECT_EQ(IntParam(found, "IP_SensorType"), 0);
            EXPECT_EQ(TextParam(found, "IP_SensorTypeName"), "Unknown");
        } else {
            EXPECT_EQ(TextParam(found, "SA_Sensor"), "sweepCHECK 8510");
            EXPECT_EQ(found.FindParameter("IP_SimilarSensor"), nullptr);
        }
    }
    XJStringA text;
    // Keeping a device of unknown type must not leave an error in the sensor.
    EXPECT_EQ(sensor->GetError(text), 0) << text.c_str();
}

TEST(SUWNetnsChild, BrowseDropsFaultyAcknowledges)
{
    SKIP_OUTSIDE_NAMESPACES();
    struct Case {
        const char* name;
        GVCPDeviceSim::Fault fault;
        const char* logLine;  // null: nothing to drop
    };
    // The expected id in the first log line is 1 because each case makes a new browser and sends
    // one request. In the second, header and payload make 8 + 248 = 256 bytes, so 257 is one too
    // many.
    const Case cases[] = {
        {"acknowledge id of an earlier request", GVCPDeviceSim::Fault::WrongAckId,
         "Leave, GVCP sequence number (0) does not match expected value (1), return false"},
        {"257 bytes", GVCPDeviceSim::Fault::WrongLength,
         "Leave, Answer len (257) does not match sizeof header + Payload bytes (8 + 248), return false"},
        {"no answer", GVCPDeviceSim::Fault::NoAnswer, nullptr},
    };
    for (const Case& c : cases) {
        GVCPDeviceSim scanner;
        // Set before the device starts, so that no request can get a faultless answer.
        scanner.SetDiscoveryFault(c.fault);
        ASSERT_TRUE(StartDevice(scanner, Scanner()));
        XJLogFileList logs;
        LogCapture capture(logs);
        SensorPtr sensor(ZKSensor::CreateSensor(31, &logs));
        UDPSensorBrowser browser(logs);
        ParamExchange adapter = FinderAdapterParams();
        // Waits for the request and not for an answer, since the NoAnswer case would never satisfy
        // a condition on AnswerCount.
        const Browse run = RunBrowse(*sensor, browser, adapter, [&] { return scanner.DiscoveryCount() > 0; });
        // A bad or absent answer is not an error of the browse: the packet is ignored, the result
        // stays 0 and the list stays empty.
        EXPECT_EQ(run.result, 0) << c.name;
        EXPECT_EQ(scanner.DiscoveryCount(), 1) << c.name;
        EXPECT_TRUE(run.results.empty()) << c.name;
        if (c.logLine) {
            // The simulator counts its faulty answers too. This shows that the answer was sent and
            // then dropped by the browser, not lost on the way.
            EXPECT_EQ(scanner.AnswerCount(), 1) << c.name;
            EXPECT_TRUE(capture.Contains(c.logLine)) << c.name;
            EXPECT_TRUE(capture.Contains("Ignore packet, ProcessGVCPAnswer returned false")) << c.name;
        }
    }
}

TEST(SUWNetnsChild, BrowseErrorMovesIntoTheSensor)
{
    SKIP_OUTSIDE_NAMESPACES();
    GVCPDeviceSim scanner;
    ASSERT_TRUE(StartDevice(scanner, Scanner()));
    XJLogFileList logs;
    SensorPtr sensor(ZKSensor::CreateSensor(31, &logs));
    UDPSensorBrowser browser(logs);
    // Without the address family the reachability of an answer cannot be judged.
    ParamExchange adapter = FinderAdapterParams();
    adapter.RemoveParameter("IP_AddressFamily");
    // done() never holds, so only a failing step can end the loop before the announced number of
    // steps.
    const Browse run = RunBrowse(*sensor, browser, adapter, [] { return false; });
    EXPECT_EQ(run.steps, SensorSUW85xx::kBrowseSteps);
    EXPECT_EQ(run.result, ERR_NOT_FOUND);
    EXPECT_LT(run.stepsRun, run.steps);
    EXPECT_TRUE(run.results.empty());
    EXPECT_FALSE(browser.m_BrowserErrorMsg.HasError()) << "moved, not copied";
    XJStringA text;
    EXPECT_EQ(sensor->GetError(text), ERR_NOT_FOUND);
    // The message names the SA_ result field, not the IP_ adapter parameter removed above.
    EXPECT_NE(std::string(text.c_str()).find("SA_AddressFamily"), std::string::npos) << text.c_str();
}

TEST(SUWNetnsChild, BrowseRequestNeedsAnInitialisedBrowser)
{
    SKIP_OUTSIDE_NAMESPACES();
    GVCPDeviceSim scanner;
    ASSERT_TRUE(StartDevice(scanner, Scanner()));
    XJLogFileList logs;
    SensorPtr sensor(ZKSensor::CreateSensor(31, &logs));
    UDPSensorBrowser browser(logs);
    // The sensor is set but Init is left out on purpose, which is the state under test.
    // StartBrowseSensor then announces 0 steps, so a scan loop like the one in RunBrowse would do
    // nothing.
    browser.SetSensor(sensor.get());
    ParamExchange params;
    // No socket: nothing leaves, and the error stays for the scan thread's status line.
    EXPECT_EQ(sensor->StartBrowseSensor(params, &browser), 0);
    EXPECT_FALSE(browser.IsGVCPExpected());
    EXPECT_TRUE(browser.m_BrowserErrorMsg.HasError());
    EXPECT_EQ(scanner.DiscoveryCount(), 0);
}

// Checks a complete register configuration of the spare address. The destination tells which way
// it went: the old address when the device was reachable there, the new one after a FORCEIP.
void ExpectWritesTo(const GVCPDeviceSim& device, const std::string& destination)
{
    const auto writes = device.RegisterWrites();
    // On a wrong count this leaves only the helper, and the calling test goes on. It also protects
    // the calls to back() below from an empty list.
    ASSERT_EQ(writes.size(), 10u);
    for (const auto& write : writes) {
        EXPECT_EQ(write.destination, destination);
    }
    EXPECT_EQ(device.Register(0x064C), 0x0AD50903u);  // 10.213.9.3
    EXPECT_EQ(device.Register(0x065C), 0xFFFFFF00u);
    EXPECT_EQ(device.Register(0x066C), 0x0AD509FEu);
    EXPECT_EQ(device.Register(0x0014), 5u);
    // The order counts here: in GigE Vision, writing 0 to this register gives up control of the
    // device, so it has to follow all the other writes.
    EXPECT_EQ(writes.back().registerAddress, 0x0A00u);
    EXPECT_EQ(writes.back().value, 0u);
}

// Only the address differs between the commands. The MAC, mask and gateway are expected even in
// the closing command to 0.0.0.0.
void ExpectForceIP(const GVCPDeviceSim::ForceIPCommand& command, const std::string& address)
{
    EXPECT_EQ(command.mac, "00-0c-12-34-56-78");
    EXPECT_EQ(command.address, address);
    EXPECT_EQ(command.subnetMask, "255.255.255.0");
    EXPECT_EQ(command.gateway, "10.213.9.254");
    EXPECT_TRUE(command.forThisDevice);
}

TEST(SUWNetnsChild, IPConfigAtTheOldAddress)
{
    SKIP_OUTSIDE_NAMESPACES();
    GVCPDeviceSim device;
    ASSERT_TRUE(StartDevice(device, Scanner()));
    XJLogFileList logs;
    LogCapture capture(logs);
    SensorPtr sensor(ZKSensor::CreateSensor(31, &logs));
    ParamExchange params = IPChangeParams(kDeviceAddress, kSpareAddress);
    EXPECT_EQ(sensor->SetIPConfig(params), 0);
    EXPECT_EQ(IntParam(params, "IA_Success"), 1);
    ExpectWritesTo(device, kDeviceAddress);
    // Only the closing FORCEIP to 0.0.0.0: no new address had to be forced.
    // Nothing answers that one, so it may reach the device after the call.
    EXPECT_TRUE(WaitUntil([&] { return !device.ForceIPCommands().empty(); }));
    const auto forced = device.ForceIPCommands();
    ASSERT_EQ(forced.size(), 1u);
    ExpectForceIP(forced[0], "0.0.0.0");
    // The device ends at the address written to its registers, although the last FORCEIP carried
    // 0.0.0.0.
    EXPECT_EQ(device.CurrentIdentity().address, kSpareAddress);
    EXPECT_TRUE(capture.Contains("Send ForceIP broadcast to 255.255.255.255:3956 over 10.213.9.1"));
    EXPECT_TRUE(capture.Contains("XJGetPhysicalAddress (10.213.9.3 at 10.213.9.1) returned true, macAddr= "));

    // The next search finds the scanner at its new address.
    UDPSensorBrowser browser(logs);
    ParamExchange adapter = FinderAdapterParams();
    // The device may count the request before the browser has its answer; the two further steps of
    // RunBrowse cover that gap.
    const Browse run = RunBrowse(*sensor, browser, adapter, [&] { return device.DiscoveryCount() > 0; });
    ASSERT_EQ(run.results.size(), 1u);
    EXPECT_EQ(TextParam(run.results[0], "IP_RemoteAddr"), kSpareAddress);
    EXPECT_EQ(TextParam(run.results[0], "SA_Address"), kSpareAddress);
}

TEST(SUWNetnsChild, IPConfigThroughForceIP)
{
    SKIP_OUTSIDE_NAMESPACES();
    GVCPDeviceSim device;
    // The device really sits at kDeviceAddress, while the parameters below name an address nobody
    // has. Only a broadcast can reach it.
    ASSERT_TRUE(StartDevice(device, Scanner()));
    XJLogFileList logs;
    LogCapture capture(logs);
    SensorPtr sensor(ZKSensor::CreateSensor(31, &logs));
    // Nobody has the old address: the first register write times out.
    ParamExchange params = IPChangeParams(kAbsentAddress, kSpareAddress);
    EXPECT_EQ(sensor->SetIPConfig(params), 0);
    EXPECT_EQ(IntParam(params, "IA_Success"), 1);
    // The closing FORCEIP is not answered and may arrive after the call.
    EXPECT_TRUE(WaitUntil([&] { return device.ForceIPCommands().size() >= 2; }));
    const auto forced = device.ForceIPCommands();
    // The order is part of the check: first the command that forces the new address, then the
    // closing one.
    ASSERT_EQ(forced.size(), 2u);
    ExpectForceIP(forced[0], kSpareAddress);
    ExpectForceIP(forced[1], "0.0.0.0");
    // All ten recorded writes went to the new address. The write that timed out was sent to the
    // absent address, so the device has no record of it.
    ExpectWritesTo(device, kSpareAddress);
    EXPECT_TRUE(capture.Contains("Leave, No valid answer received, set timeout= true"));
    EXPECT_TRUE(capture.Contains("Leave, Answer successfully read, return true"));
}

TEST(SUWNetnsChild, IPConfigForceIPUnanswered)
{
    SKIP_OUTSIDE_NAMESPACES();
    GVCPDeviceSim device;
    // The device receives the command but answers with 9 bytes where 8 are expected. The answer is
    // discarded, which SetIPConfig reports just like no answer at all.
    device.SetForceIPFault(GVCPDeviceSim::Fault::WrongLength);
    ASSERT_TRUE(StartDevice(device, Scanner()));
    XJLogFileList logs;
    LogCapture capture(logs);
    SensorPtr sensor(ZKSensor::CreateSensor(31, &logs));
    ParamExchange params = IPChangeParams(kAbsentAddress, kSpareAddress);
    EXPECT_EQ(sensor->SetIPConfig(params), ERR_HW_COMMUNICATION);
    EXPECT_EQ(IntParam(params, "IA_Success"), 0);
    XJStringA text;
    EXPECT_EQ(sensor->GetError(text), ERR_HW_COMMUNICATION);
    EXPECT_NE(std::string(text.c_str())
                  .find("UDPSensorBrowser::SendGVCPIPConfig, No answer received at ForceIP (sensor not accessible?), "
                        "set IPv4 configuration failed"),
              std::string::npos)
        << text.c_str();
    EXPECT_TRUE(
        capture.Contains("ForceIP answer packet length (9) does not match expected length (8), discard packet"));
    // A single command means neither a repeat nor the closing FORCEIP followed. With no register
    // writes either, the change stops at the first unanswered command.
    EXPECT_EQ(device.ForceIPCommands().size(), 1u);
    EXPECT_TRUE(device.RegisterWrites().empty());
}

}  // namespace
