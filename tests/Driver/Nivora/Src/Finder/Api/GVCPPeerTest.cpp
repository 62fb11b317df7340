// A real GigE Vision peer (Aravis' fake camera) in a network namespace of
// its own, found by a network search of libNivora.so running in a second
// namespace joined to it by a veth pair.
#include "Nivora.h"

#include "Support/NetnsLinks.h"
#include "Support/TestShell.h"
#include "Support/TestWait.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int32_t kSensorSUW85xx = 31;
const char* const kCamera = "/usr/bin/arv-fake-gv-camera-0.8";

// Shell output ends in a newline, which would spoil the length check on the MAC address. empty()
// is tested first, so a text of nothing but blanks ends as "".
std::string Trimmed(std::string text)
{
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) {
        text.pop_back();
    }
    return text;
}

// A failed read gives "<missing>", so an expectation can tell an absent parameter from an empty
// one. length carries the buffer's size into the call.
std::string TextParam(int32_t handle, const char* name)
{
    char text[1024] = {};
    uint32_t length = sizeof text;
    if (GetParameterString(handle, name, text, &length) != 0) {
        return "<missing>";
    }
    return text;
}

int32_t IntParam(int32_t handle, const char* name)
{
    // The call's result is not looked at; if value is left untouched, -12345 shows up in the
    // failed comparison.
    int32_t value = -12345;
    GetParameterInt(handle, name, &value);
    return value;
}

// Runs in the host namespace (started by the parent test below); a child half, not a CTest entry.
TEST(GVCPPeerNetnsChild, SearchInHostNamespace)
{
    // The variable does two jobs: it marks the process as the child and carries the MAC address
    // the search has to report.
    const char* expectedMac = std::getenv("NIVORA_GVCP_PEER_MAC");
    if (!expectedMac) {
        GTEST_SKIP() << "run by GVCPPeer.FakeCameraIsFoundOverItsVeth";
    }
    const int32_t handle = CreateSensorInstance(kSensorSUW85xx);
    ASSERT_GT(handle, 0);
    SetParameterString(handle, "S_Command", "Start_FindSensor");
    // The other search paths are switched off, so the count of 1 below can only come from the
    // network search.
    for (const char* name : {"IP_ScanHWRS232", "IP_ScanHWQJ8669", "IP_ScanHWQJ8662", "IP_ScanHWQJ8662_ETH",
                             "IP_ScanHWWinUSB", "IP_ScanHWQJ8669_USB"}) {
        SetParameterInt(handle, name, 0);
    }
    SetParameterInt(handle, "IP_ScanHWTCPIP", 1);
    SetParameterInt(handle, "IP_FindSimilarSensors", 1);
    ASSERT_EQ(SensorCommand(handle), 0);
    double progress = 0.0;
    int32_t found = 0;
    // Each poll clears the parameters before setting the next command, so nothing from the
    // previous command is sent along. The loop ends at 100 percent or at the deadline, which is
    // why progress is asserted again afterwards.
    for (const WaitDeadline deadline; progress < 100.0 && !deadline.Passed();) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        ClearAllParameters(handle);
        SetParameterString(handle, "S_Command", "Get_FindSensorProgress");
        ASSERT_EQ(SensorCommand(handle), 0);
        GetParameterDouble(handle, "IA_Progress", &progress);
        GetParameterInt(handle, "IA_Found", &found);
    }
    ASSERT_GE(progress, 100.0);
    ASSERT_EQ(found, 1) << TextParam(handle, "IA_ScanStatus");
    ClearAllParameters(handle);
    SetParameterString(handle, "S_Command", "Get_FoundSensor");
    SetParameterInt(handle, "IP_Index", 0);
    ASSERT_EQ(SensorCommand(handle), 0);
    EXPECT_EQ(TextParam(handle, "IP_SearchProtocol"), "GVCP");
    EXPECT_EQ(TextParam(handle, "IP_RemoteAddr"), "10.214.7.2");
    EXPECT_EQ(TextParam(handle, "SA_MacAddress"), expectedMac);
    EXPECT_EQ(IntParam(handle, "SA_SensorAccessible"), 1);
    ReleaseSensorInstance(handle);
}

TEST(GVCPPeer, FakeCameraIsFoundOverItsVeth)
{
    if (std::getenv("NIVORA_GVCP_PEER_MAC")) {
        GTEST_SKIP() << "the child";
    }
    if (access(kCamera, X_OK) != 0) {
        GTEST_SKIP() << kCamera << " is not installed (aravis-tools)";
    }
    // Five digits at most keep the veth names within Linux's 15 characters: pid 1234567 gives
    // "ngh34567".
    const std::string id = std::to_string(getpid() % 100000);
    const std::string host = "nvgh" + id, dev = "nvgd" + id, vh = "ngh" + id, vd = "ngd" + id;
    int status = 0;
    // The first namespace doubles as the probe for permission: its failure skips the test, while a
    // failure of the second one is an error.
    AddTestNetns(host, &status);
    if (status != 0) {
        GTEST_SKIP() << "network namespaces are not permitted here";
    }
    struct Cleanup {
        std::string host, dev;
        int pid = 0;
        // Runs on every way out, failed ASSERTs included. The camera is killed first, because a
        // running process keeps its namespace alive after the name is deleted.
        ~Cleanup()
        {
            if (pid > 0) {
                RunShell("kill " + std::to_string(pid));
            }
            RunShell("ip netns del " + host);
            RunShell("ip netns del " + dev);
        }
    } cleanup{host, dev};
    const std::string devOut = AddTestNetns(dev, &status);
    ASSERT_EQ(status, 0) << devOut;
    const std::string setup[] = {
        "ip link add name " + vh + " netns " + host + " type veth peer name " + vd + " netns " + dev,
        "ip -n " + host + " link set lo up",
        "ip -n " + host + " addr add 10.214.7.1/24 dev " + vh,
        "ip -n " + host + " link set " + vh + " up",
        "ip -n " + dev + " link set lo up",
        "ip -n " + dev + " addr add 10.214.7.2/24 dev " + vd,
        "ip -n " + dev + " link set " + vd + " up",
    };
    for (const std::string& command : setup) {
        const std::string out = RunShell(command, &status, true);
        ASSERT_EQ(status, 0) << command << ": " << out;
    }
    std::string linkState;
    // An interface that is set up may still lack a carrier, and a search sent then would get no
    // answer.
    ASSERT_TRUE(WaitForNetnsLinksUp({{host, vh}, {dev, vd}}, &linkState)) << linkState;
    const std::string mac = Trimmed(
        RunShell("ip -n " + dev + " -o link show " + vd + " | sed -n 's/.*link\\/ether \\([0-9a-f:]*\\).*/\\1/p'"));
    // Six pairs of digits and five colons make 17 characters; an empty or doubled sed result stops
    // here.
    ASSERT_EQ(mac.size(), 17u) << mac;
    std::string dashed = mac;
    // ip prints colons, the library reports dashes: 0a:1b becomes 0a-1b.
    for (char& c : dashed) {
        c = c == ':' ? '-' : c;
    }
    // $! is the pid of the camera put in the background. Its output goes to /dev/null so that it
    // does not hold the shell's output open.
    const std::string pid =
        Trimmed(RunShell("ip netns exec " + dev + " sh -c '" + kCamera + " -i " + vd + " >/dev/null 2>&1 & echo $!'"));
    cleanup.pid = std::atoi(pid.c_str());
    ASSERT_GT(cleanup.pid, 0);
    // The camera answers once it listens on the GVCP port.
    ASSERT_TRUE(
        WaitUntil([&] { return RunShell("ip netns exec " + dev + " ss -Hlun").find(":3956 ") != std::string::npos; },
                  kWaitLimitMs, 20))
        << kCamera << " does not listen on UDP 3956";

    // readlink writes no terminator; the zeroed buffer and the size less one supply it.
    char self[4096] = {};
    ASSERT_GT(readlink("/proc/self/exe", self, sizeof self - 1), 0);
    const std::string out = RunShell("NIVORA_GVCP_PEER_MAC=" + dashed + " ip netns exec " + host + " " + self +
                                         " --gtest_filter=GVCPPeerNetnsChild.SearchInHostNamespace",
                                     &status, true);
    EXPECT_EQ(status, 0) << out;
    // Exit status 0 is not enough: gtest also returns it when the child test was skipped or the
    // filter matched nothing.
    EXPECT_NE(out.find("[  PASSED  ] 1 test"), std::string::npos) << out;
}

}  // namespace
