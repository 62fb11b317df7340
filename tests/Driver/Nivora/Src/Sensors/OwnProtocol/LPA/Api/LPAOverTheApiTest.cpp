// The LPA colour sensor through libNivora.so: the parent test makes a network
// namespace with its loopback up and runs the child tests of this binary in
// it, where the simulated sensor serves 127.0.0.1:80.
#include "LPANetnsRun.h"
#include "LPASensorSim.h"
#include "Nivora.h"

#include "Support/NetnsLinks.h"
#include "Support/TestShell.h"
#include "Support/TestWait.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int32_t kLPA = 53;
const char* const kChildMark = "NIVORA_LPA_E2E_CHILD";

std::string ModelState()
{
    std::ifstream file(std::string(NIVORA_LPA_SIM_MODELS) + "/lpa866.txt");
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

int32_t IntParam(int32_t handle, const char* name)
{
    int32_t value = -12345;
    GetParameterInt(handle, name, &value);
    return value;
}

std::string ErrorText(int32_t handle)
{
    char text[2048] = {};
    GetError(handle, text, sizeof text);
    return text;
}

void RunChild(const char* filter)
{
    lpanetns::RunChildren(kChildMark, "nvlpa", filter);
}

#define CHILD_ONLY()                                                                                                   \
    do {                                                                                                               \
        if (!std::getenv(kChildMark)) {                                                                                \
            GTEST_SKIP() << "run inside the namespace by LPAApi";                                                      \
        }                                                                                                              \
    } while (0)

TEST(LPAApi, InNamespace)
{
    RunChild("LPAApiNetnsChild.*");
}

class LPAApiNetnsChild : public ::testing::Test {
protected:
    void SetUp() override
    {
        CHILD_ONLY();
        std::string error;
        ASSERT_TRUE(m_Sim.LoadState(ModelState(), error)) << error;
        ASSERT_TRUE(m_Sim.Start("127.0.0.1", 80)) << m_Sim.StartError();
        m_Handle = CreateSensorInstance(kLPA);
        ASSERT_GT(m_Handle, 0);
    }
    void TearDown() override
    {
        if (m_Handle > 0) {
            CloseSensor(m_Handle);
            ReleaseSensorInstance(m_Handle);
        }
        m_Sim.Stop();
    }

    int32_t DrvSetting(const char* name)
    {
        int32_t value = -12345;
        EXPECT_EQ(ExecSCmdGetInt(m_Handle, "Get_DrvSetting", name, &value), 0) << ErrorText(m_Handle);
        return value;
    }

    void AimEmitterAtThisHost()
    {
        m_Sim.SetResource("GET", "/api/device/connection", "{\"peer_address\":\"127.0.0.1\"}");
        m_Sim.SetResource("GET", "/api/peripherals/binary-emitter",
                          "{\"transport\":\"udp\",\"transport_details\":{\"port\":5000,\"host\":\"127.0.0.1\"},"
                          "\"period\":0.01,\"while_trigger_levels_high\":0,\"while_trigger_levels_low\":0,"
                          "\"on_trigger_edges_rising\":0,\"on_trigger_edges_falling\":0,"
                          "\"wanted_edge_based_emission_count\":1}");
    }

    NivoraSim::LPASensorSim m_Sim;
    int32_t m_Handle = 0;
};

TEST_F(LPAApiNetnsChild, OpenSequenceAndDriverSettings)
{
    SetParameterInt(m_Handle, "IP_RemotePort", 8080);
    ASSERT_EQ(OpenSensorTCPIP(m_Handle, "127.0.0.1"), 0) << ErrorText(m_Handle);
    const std::vector<std::string> expected = {
        "GET /api/peripherals/binary-emitter",
        "GET /api/device",
        "GET /websocket/notifications/websocket",
        "GET /api/sensor/capabilities",
        "GET /api/sensor/detection-profiles",
        "GET /api/firmware",
        "GET /api/sensor/matchers",
    };
    EXPECT_EQ(m_Sim.RequestLines(), expected);
    EXPECT_EQ(DrvSetting("IA_BinaryMode"), 0);
    EXPECT_EQ(DrvSetting("IA_RemoteDataProtocol"), 0);
    EXPECT_EQ(DrvSetting("IA_TriggerActive"), 0);
}

TEST_F(LPAApiNetnsChild, ClosingAfterEveryAnswerCostsNoCommand)
{
    m_Sim.SetCloseAfterAnswer(true);
    ASSERT_EQ(OpenSensorTCPIP(m_Handle, "127.0.0.1"), 0) << ErrorText(m_Handle);
    for (int i = 0; i < 10; ++i) {
        char host[256] = {};
        uint32_t length = sizeof host;
        ASSERT_EQ(ExecSCmdGetString(m_Handle, "Get_System", "SA_Hostname", host, &length), 0)
            << i << ": " << ErrorText(m_Handle);
        EXPECT_STREQ(host, "lpa866");
    }
}

TEST_F(LPAApiNetnsChild, WrongModel)
{
    m_Sim.SetResource("GET", "/api/device", "{\"id\":\"1\",\"model_name\":\"XYZ1\",\"model_key\":\"x\"}");
    EXPECT_EQ(OpenSensorTCPIP(m_Handle, "127.0.0.1"), -25);
    EXPECT_NE(ErrorText(m_Handle).find("Error detecting 'LPA': Wrong sensor answer 'XYZ1'"), std::string::npos)
        << ErrorText(m_Handle);
}

TEST_F(LPAApiNetnsChild, EmitterAimedAtThisHost)
{
    AimEmitterAtThisHost();
    ASSERT_EQ(OpenSensorTCPIP(m_Handle, "127.0.0.1"), 0) << ErrorText(m_Handle);
    EXPECT_EQ(DrvSetting("IA_BinaryMode"), 1);
    EXPECT_EQ(DrvSetting("IA_RemoteDataProtocol"), 2);
    EXPECT_EQ(m_Sim.WebSocketConnections(), 0);
    const std::string sockets = RunShell("ss -uln");
    EXPECT_NE(sockets.find(":5000 "), std::string::npos) << sockets;
}

TEST_F(LPAApiNetnsChild, CallerDataProtocol)
{
    AimEmitterAtThisHost();
    SetParameterInt(m_Handle, "IP_RemoteDataProtocol", 1);
    EXPECT_EQ(OpenSensorTCPIP(m_Handle, "127.0.0.1"), -18);
    EXPECT_NE(ErrorText(m_Handle).find("Parameter 'IP_RemoteDataProtocol' (1) is out of range (-1, 0, 2)!"),
              std::string::npos);
    SetParameterInt(m_Handle, "IP_RemoteDataProtocol", 0);
    ASSERT_EQ(OpenSensorTCPIP(m_Handle, "127.0.0.1"), 0) << ErrorText(m_Handle);
    EXPECT_EQ(m_Sim.WebSocketConnections(), 1);
}

// Values the API can take now, up to the wait limit.
std::vector<double> TakeValues(int32_t handle, size_t wanted)
{
    std::vector<double> values;
    for (const WaitDeadline deadline; values.size() < wanted && !deadline.Passed();) {
        std::vector<double> more(256);
        int32_t read = 0;
        const int32_t r = TransferData(handle, nullptr, more.data(), int32_t(more.size()), &read);
        if (r < 0 && r != -26) {
            break;
        }
        values.insert(values.end(), more.begin(), more.begin() + read);
        if (values.size() < wanted) {
            usleep(10000);
        }
    }
    return values;
}

TEST_F(LPAApiNetnsChild, UdpFramesBecomeValues)
{
    AimEmitterAtThisHost();
    const std::string log = "/tmp/nivora-lpa-udp-" + std::to_string(getpid()) + ".log";
    ASSERT_EQ(EnableLogging(m_Handle, 1, 0x7FFFFFFF, 0x7FFFFFFF, log.c_str(), 0, 1, 0), 0) << ErrorText(m_Handle);
    ASSERT_EQ(OpenSensorTCPIP(m_Handle, "127.0.0.1"), 0) << ErrorText(m_Handle);
    ASSERT_EQ(ExecSCmd(m_Handle, "Get_TransmittedDataInfo"), 0) << ErrorText(m_Handle);
    EXPECT_EQ(IntParam(m_Handle, "IA_ValuesPerFrame"), 11);
    char name[64] = {};
    uint32_t length = sizeof name;
    ASSERT_EQ(GetParameterString(m_Handle, "IA_Scaled_Name9", name, &length), 0);
    EXPECT_STREQ(name, "Timestamp");
    double top = 0.0;
    ASSERT_EQ(GetParameterDouble(m_Handle, "IA_Scaled_RangeMax9", &top), 0);
    EXPECT_DOUBLE_EQ(top, 262.144);

    const std::vector<uint32_t> frame = {131000, 131238, 131000, 1500, 5 + (63u << 12), 1310, 2620, 0, 2, 250};
    ASSERT_TRUE(NivoraSim::LPASensorSim::SendUdp("127.0.0.1", 5000, NivoraSim::LPASensorSim::EncodeFrame(frame)));
    const std::vector<double> values = TakeValues(m_Handle, 11);
    const std::vector<double> expected = {1.0, 2.0, 0.0, 84.0, 1.0, 0.0, 2.5, 2.0, 1.5, 5.0, 1.0};
    ASSERT_EQ(values.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_DOUBLE_EQ(values[i], expected[i]) << "value " << i;
    }

    // A datagram that starts 6 bytes into a frame.
    std::vector<uint32_t> later = frame;
    later[3] = 1600;
    const std::string bytes = NivoraSim::LPASensorSim::EncodeFrame(later);
    later[3] = 1700;
    ASSERT_TRUE(NivoraSim::LPASensorSim::SendUdp("127.0.0.1", 5000,
                                                 bytes.substr(6) + NivoraSim::LPASensorSim::EncodeFrame(later)));
    int32_t avail = 0;
    int32_t result = 0;
    for (const WaitDeadline deadline; !deadline.Passed();) {
        result = DataAvail(m_Handle, &avail);
        if (result != 0 || avail > 0) {
            break;
        }
        usleep(10000);
    }
    EXPECT_EQ(result, -26);
    EXPECT_NE(ErrorText(m_Handle).find("Synchronization lost: 24 bytes."), std::string::npos);
    const std::vector<double> after = TakeValues(m_Handle, 11);
    ASSERT_EQ(after.size(), 11u);
    EXPECT_DOUBLE_EQ(after[8], 1.7);
    CloseSensor(m_Handle);
    EnableLogging(m_Handle, 0, 0, 0, "", 0, 0, 0);
    std::ifstream file(log);
    std::stringstream text;
    text << file.rdbuf();
    EXPECT_NE(text.str().find("Sync lost from 0 to 24"), std::string::npos);
    std::remove(log.c_str());
}

TEST_F(LPAApiNetnsChild, DataSocketReopensAsUdpReceiver)
{
    ASSERT_EQ(OpenSensorTCPIP(m_Handle, "127.0.0.1"), 0) << ErrorText(m_Handle);
    ASSERT_EQ(m_Sim.WebSocketConnections(), 1);
    m_Sim.ClearRequests();
    SetParameterInt(m_Handle, "IP_RemoteDataProtocol", 2);
    SetParameterInt(m_Handle, "IP_DataPort", 5001);
    ASSERT_EQ(ExecSCmd(m_Handle, "Open_DataSocket"), 0) << ErrorText(m_Handle);
    EXPECT_EQ(IntParam(m_Handle, "IA_RemoteDataProtocol"), 2);
    const std::string sockets = RunShell("ss -uln");
    EXPECT_NE(sockets.find(":5001 "), std::string::npos) << sockets;
    // No handshake went out.
    EXPECT_TRUE(m_Sim.RequestLines().empty());
    EXPECT_EQ(m_Sim.WebSocketConnections(), 1);
    const std::vector<uint32_t> frame = {131000, 131238, 131000, 1500, 5 + (63u << 12), 1310, 2620, 0, 2, 250};
    ASSERT_TRUE(NivoraSim::LPASensorSim::SendUdp("127.0.0.1", 5001, NivoraSim::LPASensorSim::EncodeFrame(frame)));
    EXPECT_EQ(TakeValues(m_Handle, 11).size(), 11u);
}

}  // namespace
