// A search for a type without a network browser of its own, over a silent
// serial port and a network adapter: PRX4986 (reached on the network only
// through Ethernet interface adapters, a nested search) and QNV8916 (TCP/IP
// itself). Their network threads fail to start browsing at once; the search
// must still end, and an abort must end it quickly. The parent test makes a
// namespace with a veth pair and re-runs this binary inside it.
#include "Nivora.h"
#include "Support/ApiReads.h"

#include "PtyPair.h"
#include "Support/NetnsLinks.h"
#include "Support/TestShell.h"
#include "Support/TestWait.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

const char* const kBrowserlessNsEnv = "NIVORA_BROWSERLESS_FINDER_NS";

void BrowserlessStart(int32_t handle, const std::string& port)
{
    ClearAllParameters(handle);
    SetParameterString(handle, "S_Command", "Start_FindSensor");
    for (const char* name : {"IP_ScanHWQJ8669", "IP_ScanHWQJ8662", "IP_ScanHWWinUSB", "IP_ScanHWQJ8669_USB"}) {
        SetParameterInt(handle, name, 0);
    }
    SetParameterString(handle, "IP_RS232Ports", port.c_str());
}

double BrowserlessProgress(int32_t handle, std::string* status = nullptr)
{
    ClearAllParameters(handle);
    SetParameterString(handle, "S_Command", "Get_FindSensorProgress");
    EXPECT_EQ(SensorCommand(handle), 0) << ApiError(handle);
    double progress = -1.0;
    GetParameterDouble(handle, "IA_Progress", &progress);
    if (status) {
        std::vector<char> text(1 << 16);
        uint32_t length = uint32_t(text.size());
        GetParameterString(handle, "IA_ScanStatus", text.data(), &length);
        *status = text.data();
    }
    return progress;
}

// A call that hangs cannot be asserted on from its own thread: it runs on a
// thread of its own, and a hang ends the child process with a message.
int32_t CommandOrDie(int32_t handle, const char* what)
{
    std::atomic<bool> done{false};
    std::atomic<int32_t> result{0};
    std::thread call([&]() {
        result = SensorCommand(handle);
        done = true;
    });
    if (!WaitUntil([&]() { return done.load(); }, kWaitLimitMs, 5)) {
        std::fprintf(stderr, "%s did not return: the search hangs\n", what);
        std::fflush(stderr);
        _exit(3);
    }
    call.join();
    return result;
}

}  // namespace

TEST(BrowserlessFinderNetns, SearchesWithoutABrowserEndAndAbort)
{
    if (std::getenv(kBrowserlessNsEnv)) {
        GTEST_SKIP() << "parent side only";
    }
    const std::string id = std::to_string(getpid() % 100000);
    const std::string ns = "blf" + id, a = "bla" + id, b = "blb" + id;
    int status = 0;
    AddTestNetns(ns, &status);
    if (status != 0) {
        GTEST_SKIP() << "network namespaces cannot be made here";
    }
    struct Cleanup {
        std::string ns;
        ~Cleanup() { RunShell("ip netns del " + ns); }
    } cleanup{ns};
    const std::string setup[] = {
        "ip -n " + ns + " link set lo up",
        "ip -n " + ns + " link add name " + a + " type veth peer name " + b,
        "ip -n " + ns + " addr add 10.216.41.1/24 dev " + a,
        "ip -n " + ns + " addr add 10.216.41.2/24 dev " + b,
        "ip -n " + ns + " link set " + a + " up",
        "ip -n " + ns + " link set " + b + " up",
    };
    for (const std::string& command : setup) {
        const std::string out = RunShell(command, &status, true);
        ASSERT_EQ(status, 0) << command << ": " << out;
    }
    std::string linkState;
    ASSERT_TRUE(WaitForNetnsLinksUp({{ns, a}, {ns, b}}, &linkState)) << linkState;
    char self[4096] = {};
    ASSERT_GT(readlink("/proc/self/exe", self, sizeof self - 1), 0);
    const std::string out = RunShell(std::string(kBrowserlessNsEnv) + "=1 ip netns exec " + ns + " " + self +
                                         " --gtest_filter='BrowserlessFinderNetnsChild.*'",
                                     &status, true);
    std::fprintf(stderr, "%s", out.c_str());
    EXPECT_EQ(status, 0);
    EXPECT_NE(out.find("[  PASSED  ] 1 test"), std::string::npos) << "the child test did not run";
}

TEST(BrowserlessFinderNetnsChild, EndsByItselfAndAbortsWithinASecond)
{
    if (!std::getenv(kBrowserlessNsEnv)) {
        GTEST_SKIP() << "started by BrowserlessFinderNetns inside its namespace";
    }
    NivoraSim::PtyPair silent;
    ASSERT_TRUE(silent.Open());
    for (const int32_t type : {42, 7}) {
        SCOPED_TRACE("sensor type " + std::to_string(type));
        const int32_t handle = CreateSensorInstance(type);
        ASSERT_GT(handle, 0);

        BrowserlessStart(handle, silent.SlavePath());
        ASSERT_EQ(CommandOrDie(handle, "Start_FindSensor"), 0) << ApiError(handle);
        double progress = 0.0;
        std::string text;
        for (const WaitDeadline end(60000); progress < 100.0 && !end.Passed();) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            progress = BrowserlessProgress(handle, &text);
        }
        EXPECT_GE(progress, 100.0) << text;
        EXPECT_NE(text.find("Start browsing sensors failed"), std::string::npos) << text;

        // Many rates on the silent port keep the second search going.
        BrowserlessStart(handle, silent.SlavePath());
        std::string rates;
        for (int i = 0; i < 20; ++i) {
            rates += (i > 0 ? "," : "") + std::string("115200,57600,38400,19200,9600");
        }
        SetParameterString(handle, "IP_Baudrates", rates.c_str());
        ASSERT_EQ(CommandOrDie(handle, "Start_FindSensor"), 0) << ApiError(handle);
        ASSERT_LT(BrowserlessProgress(handle), 100.0);
        ClearAllParameters(handle);
        SetParameterString(handle, "S_Command", "Abort_FindSensor");
        const auto before = std::chrono::steady_clock::now();
        EXPECT_EQ(CommandOrDie(handle, "Abort_FindSensor"), 0) << ApiError(handle);
        EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(1));
        EXPECT_GE(BrowserlessProgress(handle), 100.0);
        EXPECT_EQ(ReleaseSensorInstance(handle), 0);
    }
}
