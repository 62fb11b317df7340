// An LPA whose WebSocket data link goes, through libNivora.so as a C caller
// polls it: when the one reopen attempt fails the link is lost as in any
// family (-7 with the reason on every data call and command until
// CloseSensor, the values received before it first); when the attempt
// succeeds no call answers -7 (not even for a pong that met the reset), every
// sample comes once and in order, and the outage is told once. The parent
// test runs the child tests of this binary in a network namespace of its
// own, where the simulated sensor serves 127.0.0.1:80.
#include "LPANetnsRun.h"
#include "LPASensorSim.h"
#include "Nivora.h"

#include "Support/TestWait.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <linux/sockios.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace lpalinkloss {

constexpr int32_t kLPA = 53;
constexpr int32_t kLinkLost = -7;
constexpr int32_t kWarning = -26;
const char* const kChildMark = "NIVORA_LPA_LINKLOSS_CHILD";
const char* const kOutage = "until the WebSocket was reopened";

std::string ModelState()
{
    std::ifstream file(std::string(NIVORA_LPA_SIM_MODELS) + "/lpa866.txt");
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

std::string ErrorText(int32_t handle)
{
    char text[2048] = {};
    GetError(handle, text, sizeof text);
    return text;
}

// A "samplings" message whose corrected X and time stamp (in ms) carry its
// number.
std::string SampleMessage(int number)
{
    const std::string n = std::to_string(number);
    return "{\"source\":\"samplings\",\"payload\":{\"data\":{\"uuid\":\"s" + n +
           "\",\"detection\":{\"chosen_matcher_id\":null,\"output_pattern\":{\"states\":[false,false,false,false]}},"
           "\"inputs\":{},\"timestamp\":" +
           std::to_string(number * 1000) + ",\"transformed_color\":{\"values\":[1.0,2.0,3.0]}," +
           "\"representations\":{\"RGB\":[0.5,0.5,0.5]},\"corrected_color\":{\"values\":[" + n + ",0.0,0.0]}}}}";
}

// The message as the server's unmasked text frame.
std::string TextFrame(const std::string& text)
{
    std::string frame(1, char(0x81));
    frame += char(126);
    frame += char((text.size() >> 8) & 0xFF);
    frame += char(text.size() & 0xFF);
    return frame + text;
}

// The outages a -26 text tells: one, or "down <n> times" when a data call
// came only after several.
int Outages(const std::string& text)
{
    if (text.find(kOutage) == std::string::npos) {
        return 0;
    }
    const size_t at = text.find("down ");
    const size_t times = text.find(" times");
    return times != std::string::npos && at != std::string::npos ? std::atoi(text.c_str() + at + 5) : 1;
}

TEST(LPALinkLoss, InNamespace)
{
    lpanetns::RunChildren(kChildMark, "nvlpl", "'*LPALinkLossNetnsChild.*'");
}

class LPALinkLossNetnsChild : public ::testing::Test {
protected:
    struct Result {
        int32_t code;
        std::string text;
    };

    void SetUp() override
    {
        if (!std::getenv(kChildMark)) {
            GTEST_SKIP() << "run inside the namespace by LPALinkLoss";
        }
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

    void ReadFrameLayout()
    {
        ASSERT_EQ(ExecSCmd(m_Handle, "Get_TransmittedDataInfo"), 0) << ErrorText(m_Handle);
        ASSERT_EQ(GetParameterInt(m_Handle, "IA_ValuesPerFrame", &m_PerFrame), 0);
        ASSERT_GT(m_PerFrame, 11);
    }

    // One transfer as the program polls; the sample numbers go to numbers.
    Result Take(std::vector<int>& numbers)
    {
        std::vector<double> values(size_t(m_PerFrame) * 64);
        int32_t read = 0;
        const int32_t code = TransferData(m_Handle, nullptr, values.data(), int32_t(values.size()), &read);
        Result result{code, code != 0 ? ErrorText(m_Handle) : std::string()};
        EXPECT_EQ(read % m_PerFrame, 0);
        for (int32_t at = 0; at + m_PerFrame <= read; at += m_PerFrame) {
            const int number = int(std::lround(values[size_t(at)]));
            EXPECT_EQ(std::lround(values[size_t(at) + 11] * 1000.0), number);
            numbers.push_back(number);
        }
        return result;
    }

    NivoraSim::LPASensorSim m_Sim;
    int32_t m_Handle = 0;
    int32_t m_PerFrame = 0;
};

// The simulator goes while streaming and comes back only after the one
// reopen attempt met its refused connect. That call once answered -2
// "Connection refused" and every later one 0 with no sample, for ever.
TEST_F(LPALinkLossNetnsChild, ALinkTheReopenCannotReachIsLostUntilClose)
{
    ASSERT_EQ(OpenSensorTCPIP(m_Handle, "127.0.0.1"), 0) << ErrorText(m_Handle);
    ReadFrameLayout();
    constexpr int kBefore = 10;
    for (int n = 1; n <= kBefore; ++n) {
        ASSERT_EQ(m_Sim.SendWebSocketText(SampleMessage(n)), 1);
    }
    ASSERT_TRUE(WaitUntil([&] {
        int32_t avail = 0;
        return DataAvail(m_Handle, &avail) == 0 && avail >= kBefore * m_PerFrame;
    }));

    m_Sim.Stop();
    // The values received before the loss come first, then the loss alone.
    std::vector<int> numbers;
    std::vector<Result> before;
    ASSERT_TRUE(WaitUntil([&] {
        const Result r = Take(numbers);
        if (r.code != 0) {
            before.push_back(r);
        }
        return r.code == kLinkLost;
    })) << "no -7 after the failed reopen";
    ASSERT_EQ(before.size(), 1u) << before.front().code << " " << before.front().text;
    EXPECT_NE(before.back().text.find("could not be reopened"), std::string::npos) << before.back().text;
    std::vector<int> expected;
    for (int n = 1; n <= kBefore; ++n) {
        expected.push_back(n);
    }
    EXPECT_EQ(numbers, expected);

    // Back again: the link stays lost, for data calls and commands alike.
    ASSERT_TRUE(m_Sim.Start("127.0.0.1", 80)) << m_Sim.StartError();
    for (int call = 0; call < 20; ++call) {
        int32_t avail = 0;
        EXPECT_EQ(DataAvail(m_Handle, &avail), kLinkLost) << call;
        EXPECT_NE(ErrorText(m_Handle).find("could not be reopened"), std::string::npos);
        EXPECT_EQ(Take(numbers).code, kLinkLost) << call;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(ExecSCmd(m_Handle, "Get_Device"), kLinkLost) << ErrorText(m_Handle);
    EXPECT_EQ(m_Sim.WebSocketConnections(), 1) << "reopened after the attempt failed";

    // CloseSensor ends it; a new open works as before.
    EXPECT_EQ(CloseSensor(m_Handle), 0) << ErrorText(m_Handle);
    ASSERT_EQ(OpenSensorTCPIP(m_Handle, "127.0.0.1"), 0) << ErrorText(m_Handle);
    ASSERT_EQ(m_Sim.SendWebSocketText(SampleMessage(kBefore + 1)), 1);
    numbers.clear();
    EXPECT_TRUE(WaitUntil([&] {
        EXPECT_EQ(Take(numbers).code, 0);
        return !numbers.empty();
    }));
    EXPECT_EQ(numbers, std::vector<int>{kBefore + 1});
}

// The sensor's WebSocket end on a data port of its own: each connection
// gets the handshake answer and a few samples, then a ping and at once a
// reset; the reopened one is served the same way. The last one stays.
class ResettingRelay {
public:
    ~ResettingRelay()
    {
        Join();
        CloseKept();
        if (m_Listen >= 0) {
            close(m_Listen);
        }
    }

    bool Listen()
    {
        m_Listen = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in local{};
        local.sin_family = AF_INET;
        local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof local;
        return m_Listen >= 0 && bind(m_Listen, reinterpret_cast<sockaddr*>(&local), sizeof local) == 0 &&
               listen(m_Listen, 4) == 0 && getsockname(m_Listen, reinterpret_cast<sockaddr*>(&local), &length) == 0 &&
               (m_Port = ntohs(local.sin_port)) != 0;
    }
    int Port() const { return m_Port; }

    // resets connections, each with perConnection samples; then the last.
    void Run(int resets, int perConnection)
    {
        m_Thread = std::thread([this, resets, perConnection] {
            int next = 1;
            for (int connection = 0; connection <= resets && !m_Stop.load(); ++connection) {
                const int fd = AcceptWebSocket();
                if (fd < 0) {
                    m_Failure = "connection " + std::to_string(connection) + " not made";
                    break;
                }
                // The open clears what comes before it ends.
                while (!m_Go.load() && !m_Stop.load()) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                }
                std::string samples;
                for (int i = 0; i < perConnection; ++i) {
                    samples += TextFrame(SampleMessage(next++));
                }
                if (!SendAcknowledged(fd, samples)) {
                    m_Failure = "samples of connection " + std::to_string(connection) + " not sent";
                    close(fd);
                    break;
                }
                if (connection == resets) {
                    m_Last.store(next - 1);
                    m_Kept = fd;
                    break;
                }
                // The pong the driver answers meets the reset.
                SendAll(fd, std::string("\x89\x04ping", 6));
                const linger abortive{1, 0};
                setsockopt(fd, SOL_SOCKET, SO_LINGER, &abortive, sizeof abortive);
                close(fd);
            }
            m_Done.store(true);
        });
    }
    // The samples go out from now on.
    void Go() { m_Go.store(true); }
    bool Done() const { return m_Done.load(); }
    void Join()
    {
        m_Stop.store(true);
        if (m_Thread.joinable()) {
            m_Thread.join();
        }
    }
    int Last() const { return m_Last.load(); }
    const std::string& Failure() const { return m_Failure; }
    void CloseKept()
    {
        if (m_Kept >= 0) {
            close(m_Kept);
            m_Kept = -1;
        }
    }

private:
    int AcceptWebSocket()
    {
        pollfd p{m_Listen, POLLIN, 0};
        if (poll(&p, 1, kWaitLimitMs) != 1) {
            return -1;
        }
        const int fd = accept4(m_Listen, nullptr, nullptr, SOCK_CLOEXEC);
        std::string request;
        while (fd >= 0 && request.find("\r\n\r\n") == std::string::npos) {
            pollfd in{fd, POLLIN, 0};
            char buffer[4096];
            const ssize_t n = poll(&in, 1, kWaitLimitMs) == 1 ? recv(fd, buffer, sizeof buffer, 0) : -1;
            if (n <= 0) {
                close(fd);
                return -1;
            }
            request.append(buffer, size_t(n));
        }
        const std::string name = "Sec-WebSocket-Key: ";
        const size_t at = request.find(name);
        if (fd < 0 || at == std::string::npos) {
            return -1;
        }
        const size_t from = at + name.size();
        const std::string key = request.substr(from, request.find("\r\n", from) - from);
        SendAll(fd, "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                    "Sec-WebSocket-Accept: " +
                        NivoraSim::LPASensorSim::WebSocketAccept(key) + "\r\n\r\n");
        return fd;
    }

    static bool SendAll(int fd, const std::string& bytes)
    {
        for (size_t sent = 0; sent < bytes.size();) {
            const ssize_t n = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) {
                return false;
            }
            sent += size_t(n);
        }
        return true;
    }

    // Sent, and acknowledged by the driver's side: the bytes are there
    // before the reset.
    static bool SendAcknowledged(int fd, const std::string& bytes)
    {
        return SendAll(fd, bytes) && WaitUntil([&] {
                   int queued = -1;
                   return ioctl(fd, SIOCOUTQ, &queued) == 0 && queued == 0;
               });
    }

    int m_Listen = -1;
    int m_Port = 0;
    int m_Kept = -1;
    std::thread m_Thread;
    std::atomic<bool> m_Stop{false};
    std::atomic<bool> m_Done{false};
    std::atomic<bool> m_Go{false};
    std::atomic<int> m_Last{0};
    std::string m_Failure;
};

// Ten resets, each right after a ping, each reopened at once. The pong's
// failed send once made the next data call answer -7 while the samples
// went on, and the outage itself was never told.
TEST_F(LPALinkLossNetnsChild, AReopenedLinkAnswersNoLossAndTellsEachOutageOnce)
{
    constexpr int kResets = 10;
    constexpr int kPerConnection = 20;
    ResettingRelay relay;
    ASSERT_TRUE(relay.Listen());
    if (std::getenv("TMPLOG"))
        EnableLogging(m_Handle, 1, 2147483647, 2147483647, "/tmp/lpalinkloss.log", 0, 1, 0);
    SetParameterInt(m_Handle, "IP_DataPort", relay.Port());
    relay.Run(kResets, kPerConnection);
    ASSERT_EQ(OpenSensorTCPIP(m_Handle, "127.0.0.1"), 0) << ErrorText(m_Handle);
    ReadFrameLayout();
    relay.Go();

    std::vector<int> numbers;
    std::vector<Result> results;
    const int total = (kResets + 1) * kPerConnection;
    // The last outage is told by a data call after the reopen, which may
    // come after the last sample was taken.
    int toldSoFar = 0;
    const bool all = WaitUntil([&] {
        const Result r = Take(numbers);
        if (r.code != 0) {
            results.push_back(r);
            toldSoFar += Outages(r.text);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return relay.Done() && int(numbers.size()) >= total && toldSoFar >= kResets;
    });
    relay.Join();
    relay.CloseKept();
    ASSERT_EQ(relay.Failure(), "");
    std::string told;
    int outages = 0;
    for (const Result& r : results) {
        told += std::to_string(r.code) + " " + r.text + "\n";
        EXPECT_EQ(r.code, kWarning) << r.text;
        // Nor behind the warning, in the same call.
        EXPECT_EQ(r.text.find("-7 ("), std::string::npos) << r.text;
        outages += Outages(r.text);
    }
    EXPECT_TRUE(all) << numbers.size() << " of " << total << " samples\n" << told;
    EXPECT_EQ(relay.Last(), total);
    std::vector<int> expected;
    for (int n = 1; n <= total; ++n) {
        expected.push_back(n);
    }
    EXPECT_EQ(numbers, expected) << told;
    EXPECT_EQ(outages, kResets) << told;
}

}  // namespace lpalinkloss
