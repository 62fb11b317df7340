// The KH0366's port detection through libNivora.so in a network namespace
// the test makes and removes (ports 23 and 10001 on its loopback belong to
// the test alone): a controller on port 23 is opened with a data socket on
// the port it reports, one on 10001 only with data and commands on one
// connection.
#include "Nivora.h"
#include "Support/ApiReads.h"

#include "AsciiSensorSim.h"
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

using NivoraSim::AsciiSensorSim;

const char* const kKH0366ChildEnv = "NIVORA_KH0366_NETNS_CHILD";
// What a test waits for comes at once on an idle machine; the bound is for
// a loaded one.
constexpr std::chrono::seconds kGenerous(20);

TEST(KH0366PortDetectionNetns, RunsTheChildTestsInANamespace)
{
    if (std::getenv(kKH0366ChildEnv)) {
        GTEST_SKIP() << "parent side only";
    }
    const std::string ns = "nvkh0366-" + std::to_string(getpid());
    int status = 0;
    AddTestNetns(ns, &status);
    if (status != 0) {
        GTEST_SKIP() << "network namespaces cannot be made here";
    }
    RunShell("ip netns exec " + ns + " ip link set lo up", &status);
    char self[4096] = {};
    ASSERT_GT(readlink("/proc/self/exe", self, sizeof self - 1), 0);
    const std::string out = RunShell(std::string(kKH0366ChildEnv) + "=1 ip netns exec " + ns + " " + self +
                                         " --gtest_filter='KH0366PortDetectionNetnsChild.*'",
                                     &status, true);
    std::fprintf(stderr, "%s", out.c_str());
    RunShell("ip netns del " + ns);
    EXPECT_EQ(0, status);
    EXPECT_NE(out.find("[  PASSED  ] 2 tests"), std::string::npos) << "the child tests did not run";
}

// The KH0366 script with a status of two sensor channels, value groups on
// the data port when there is one.
bool StartKH0366(AsciiSensorSim& sim, uint16_t port, bool dataPort)
{
    if (!sim.LoadModel("KH0366")) {
        return false;
    }
    sim.SetEntry("answer", "STS", "SRA3;CHS1,1,0,0,0,0,0,0;CHT1,1,0,0,0,0,0,0;TRG0");
    sim.SetEntry("answer", "CHS", "1,1,0,0,0,0,0,0");
    sim.SetEntry("answer", "CHT?", "1,1,0,0,0,0,0,0");
    sim.SetEntry("answer", "GDP", "{DATAPORT}");
    sim.SetEntry("answer", "MDF", "{},0,16777215");
    sim.SetEntry("answer", "CHI", "{}:NAMHead,UNTmm,RNG16777215,OFS0,DTY1");
    sim.SetEntry("answer", "STI?", "1000");
    sim.SetEntry("stream", "kind", "group4signed");
    sim.SetEntry("stream", "rate", "500");
    sim.SetEntry("stream", "channels", "CHT?");
    sim.SetEntry("stream", "status", "CHS");
    if (dataPort) {
        sim.SetEntry("stream", "connection", "data");
    }
    return sim.StartTcp(port);
}

int32_t OpenWithDetection(AsciiSensorSim& sim)
{
    (void)sim;
    const int32_t handle = CreateSensorInstance(15);
    SetParameterDouble(handle, "CP_BaseLevelTimeout", 3000.0);
    const int32_t r = OpenSensorTCPIP(handle, "127.0.0.1");
    EXPECT_EQ(0, r) << ApiError(handle);
    return handle;
}

std::vector<int32_t> CollectValues(int32_t handle, size_t count)
{
    std::vector<int32_t> raw;
    std::vector<int32_t> buffer(1024);
    std::vector<double> scaled(buffer.size());
    const auto deadline = std::chrono::steady_clock::now() + kGenerous;
    while (raw.size() < count && std::chrono::steady_clock::now() < deadline) {
        int32_t read = 0;
        double stamp = 0.0;
        TransferDataTS(handle, buffer.data(), scaled.data(), int32_t(buffer.size()), &read, &stamp);
        raw.insert(raw.end(), buffer.begin(), buffer.begin() + read);
        if (read == 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    return raw;
}

TEST(KH0366PortDetectionNetnsChild, OnPort23TheDataComeOnTheReportedPort)
{
    if (!std::getenv(kKH0366ChildEnv)) {
        GTEST_SKIP() << "started by KH0366PortDetectionNetns inside its namespace";
    }
    AsciiSensorSim sim;
    ASSERT_TRUE(StartKH0366(sim, 23, true));
    const int32_t handle = OpenWithDetection(sim);
    const std::vector<std::string> lines = sim.Commands();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ("$GDP\r\n", lines[0]);
    const auto deadline = std::chrono::steady_clock::now() + kGenerous;
    while (!sim.DataPeer() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(1, sim.DataConnectionCount());
    const std::vector<int32_t> raw = CollectValues(handle, 20);
    ASSERT_GE(raw.size(), 20u);
    for (size_t i = 0; i + 2 <= raw.size(); i += 2) {
        EXPECT_EQ(0, raw[i] & 7);
        EXPECT_EQ(1, raw[i + 1] & 7);
    }
    // The data socket can be opened again, on the port given with the command.
    EXPECT_EQ(0, SetIntExecSCmd(handle, "Open_DataSocket", "IP_DataPort", int32_t(sim.DataTcpPort())))
        << ApiError(handle);
    // The connect returns once the system took it; the device accepts it a little later.
    const auto accepted = std::chrono::steady_clock::now() + kGenerous;
    while (sim.DataConnectionCount() < 2 && std::chrono::steady_clock::now() < accepted) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(2, sim.DataConnectionCount());
    // And the data go on over the new connection.
    EXPECT_GE(CollectValues(handle, 20).size(), 20u);
    ReleaseSensorInstance(handle);
    sim.Stop();
}

TEST(KH0366PortDetectionNetnsChild, OnlyOn10001DataAndCommandsShareTheConnection)
{
    if (!std::getenv(kKH0366ChildEnv)) {
        GTEST_SKIP() << "started by KH0366PortDetectionNetns inside its namespace";
    }
    AsciiSensorSim sim;
    ASSERT_TRUE(StartKH0366(sim, 10001, false));
    const int32_t handle = OpenWithDetection(sim);
    EXPECT_EQ(-10, ExecSCmd(handle, "Open_DataSocket"));
    EXPECT_NE(ApiError(handle).find("Open_DataSocket only allowed at controller with different data and "
                                    "command port"),
              std::string::npos)
        << ApiError(handle);
    const std::vector<int32_t> raw = CollectValues(handle, 20);
    EXPECT_GE(raw.size(), 20u);
    ReleaseSensorInstance(handle);
    sim.Stop();
}

}  // namespace
