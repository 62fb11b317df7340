// The client against a real WebSocket server (a thread of the test) on
// loopback, over a TCP interface that hands received blocks to the sensor
// the way the socket threads do.
#include "Src/Net/WebSocketClient.h"

#include "Base/XJExactTime.h"
#include "Src/Interfaces/HWInterface.h"
#include "Support/TestWait.h"
#include "WsLoopbackServer.h"
#include "WsTestSensor.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

// A TCP connection as a hardware interface: commands are written to the
// socket, a reader thread hands every received block to the owner.
class LoopbackTcpInterface : public HWInterface {
public:
    explicit LoopbackTcpInterface(FakeSensor& owner) : HWInterface(&owner, owner.Logs()) {}
    // Names its own Close because virtual dispatch is over here. The reader must be joined before
    // m_Reader is destroyed, as destroying a joinable std::thread ends the program.
    ~LoopbackTcpInterface() override { LoopbackTcpInterface::Close(); }

    const char* GetInterfaceName() const override { return "TCP/IP"; }

    bool Connect(int port)
    {
        m_Fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(uint16_t(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (m_Fd < 0 || connect(m_Fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
            return false;
        }
        // Cleared before the thread starts, or the loop could still see the stop of an earlier
        // Close and end at once.
        m_Stop.store(false);
        m_Reader = std::thread([this] { ReadLoop(); });
        return true;
    }

    int SendCmdToSensor(ParamExchange& params) override
    {
        XJBinaryBuffer bytes;
        CHECK_HARDWARE_ERROR(params.ExtractParameter("SP_CmdStr", bytes, m_HWErrorMsgMain, true));
        const char* p = bytes.c_str();
        size_t left = size_t(bytes.GetLength());
        // send may take only a part of the bytes, so the loop goes on from where it stopped.
        // MSG_NOSIGNAL makes a write to a closed peer return an error instead of raising SIGPIPE.
        while (left > 0) {
            const ssize_t n = send(m_Fd, p, left, MSG_NOSIGNAL);
            if (n <= 0) {
                return m_HWErrorMsgMain.SetError(ERR_SEND_CMD_TO_SENSOR, "LoopbackTcpInterface::SendCmdToSensor",
                                                 strerror(errno));
            }
            p += n;
            left -= size_t(n);
        }
        return VerifyNoHWError();
    }

    int Close() override
    {
        // The reader is stopped and joined before the descriptor is closed; otherwise it could
        // poll a closed number, or one the system has given out again. A second call finds nothing
        // to join or close.
        m_Stop.store(true);
        if (m_Reader.joinable()) {
            m_Reader.join();
        }
        if (m_Fd >= 0) {
            close(m_Fd);
            m_Fd = -1;
        }
        return HWInterface::Close();
    }

    bool PeerClosed() const { return m_PeerClosed.load(); }

private:
    void ReadLoop()
    {
        char buffer[16384];
        while (!m_Stop.load()) {
            // The wait is cut into 20 ms pieces so that a stop is noticed soon even when no data
            // comes.
            pollfd p{m_Fd, POLLIN, 0};
            if (poll(&p, 1, 20) <= 0) {
                continue;
            }
            const ssize_t n = recv(m_Fd, buffer, sizeof(buffer), 0);
            if (n <= 0) {
                m_PeerClosed.store(true);
                return;
            }
            // Runs on the reader thread, so the owner gets data while the test thread is still
            // waiting in client.Open. A block ends wherever recv stopped, not at a frame boundary.
            GetOwner()->ProcessReadDataToRingBuffer(buffer, int32(n), this, GetSystemTimeMs());
        }
    }

    int m_Fd = -1;
    std::thread m_Reader;
    std::atomic<bool> m_Stop{false};
    std::atomic<bool> m_PeerClosed{false};
};

// Each test gets its own server, sensor, interface and client. The path given to Open selects what
// the server does after reading the request.
class WebSocketLoopbackTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.Start());
        ParamExchange params;
        params.SetParameter("IP_RingBufferSize", int32(1 << 20), true);
        ASSERT_EQ(sensor.OpenHWInterface(params, &hw), 0);
        sensor.Attach(&client);
        ASSERT_TRUE(hw.Connect(server.Port()));
    }

    void TearDown() override
    {
        // The client side closes first: a connection thread waiting in RecvSome then sees the end
        // of the stream. It also stops the reader before the sensor and client it feeds are
        // destroyed.
        hw.Close();
        server.Stop();
    }

    int32 Open(const char* path)
    {
        const std::string target = "127.0.0.1:" + std::to_string(server.Port()) + path;
        double timeout = 10000;
        const int32 rc = client.Open(target.c_str(), &timeout);
        // A frame can arrive in the same block as the handshake answer, so messages that came that
        // early are fetched here, once the client is connected.
        if (rc == 0) {
            sensor.TakeEarlyMessages(hw);
        }
        return rc;
    }

    bool WaitForMessages(size_t count)
    {
        // Returns as soon as at least count messages are there, so the tests still compare the
        // whole list or its size.
        return WaitUntil([&] { return sensor.Messages().size() >= count; });
    }

    // Order matters: hw is built from sensor and client from hw, and destruction runs the other
    // way round, so none outlives what it refers to.
    WsLoopbackServer server;
    WsTestSensor sensor;
    LoopbackTcpInterface hw{sensor};
    WebSocketClient client{&hw};
};

// The server's own accept value: the RFC 6455 example (its SHA-1 padding
// spills into a second block) and an empty key (one block). A wrong one here
// would make the handshakes below fail for the server's fault.
TEST(WsLoopbackServerAccept, MatchesKnownValues)
{
    EXPECT_EQ(WsLoopbackServer::AcceptValue("dGhlIHNhbXBsZSBub25jZQ=="), "s3pPLMBiTxaQ9kYGzzhZRbK+xOo=");
    // sha1("258EAFA5-E914-47DA-95CA-C5AB0DC85B11") with an empty key.
    EXPECT_EQ(WsLoopbackServer::AcceptValue(""), "Kfh9QIsMVZcl6xEPYxPHzW8SZ8w=");
}

TEST_F(WebSocketLoopbackTest, TwoFramesInOneWriteAreTwoMessages)
{
    ASSERT_EQ(Open("/two"), 0);
    EXPECT_TRUE(client.IsConnected());
    // The server saw a 16-byte key.
    EXPECT_NE(server.ReadLineStartingWith("request /two key 16 ", 20000), "");
    ASSERT_TRUE(WaitForMessages(2));
    EXPECT_EQ(sensor.Messages(), (std::vector<std::string>{"first", "second"}));
}

TEST_F(WebSocketLoopbackTest, FrameOf70000BytesArrivesWhole)
{
    ASSERT_EQ(Open("/big"), 0);
    ASSERT_TRUE(WaitForMessages(1));
    const std::vector<std::string> messages = sensor.Messages();
    ASSERT_EQ(messages.size(), 1u);
    ASSERT_EQ(messages[0].size(), 70000u);
    for (size_t i = 0; i < messages[0].size(); ++i) {
        // The pattern repeats every 251 bytes, which does not divide the server's 8192-byte pieces
        // (8192 % 251 is 160), so a lost or swapped piece shows up. The casts keep values above
        // 127 equal where char is signed.
        ASSERT_EQ(uint8(messages[0][i]), uint8(i % 251)) << i;
    }
}

TEST_F(WebSocketLoopbackTest, NotFoundLeavesTheClientNotConnected)
{
    EXPECT_EQ(Open("/404"), ERR_CANNOT_OPEN);
    EXPECT_FALSE(client.IsConnected());
    ErrorMsg error;
    hw.TakeHWError(error);
    EXPECT_NE(std::string(error.GetText().c_str()).find("404"), std::string::npos);
}

TEST_F(WebSocketLoopbackTest, WrongAcceptValueIsRefused)
{
    // The server sends a well-formed Base64 value of the right length that does not belong to the
    // key, so only a comparison with the expected value can refuse it.
    EXPECT_EQ(Open("/badaccept"), ERR_CANNOT_OPEN);
    EXPECT_FALSE(client.IsConnected());
    ErrorMsg error;
    hw.TakeHWError(error);
    EXPECT_NE(std::string(error.GetText().c_str()).find("Sec-WebSocket-Accept"), std::string::npos);
    // The frame behind the refused answer is no message.
    EXPECT_FALSE(WaitUntil([&] { return !sensor.Messages().empty(); }, 200));
}

TEST_F(WebSocketLoopbackTest, PingIsAnsweredWithAPong)
{
    ASSERT_EQ(Open("/ping"), 0);
    // Opcode 10 is a pong. It must repeat the ping's payload and be masked, as RFC 6455 demands of
    // frames from a client.
    EXPECT_EQ(server.ReadLineStartingWith("pong ", 20000), "pong opcode 10 masked 1 payload hello-ping");
    ASSERT_TRUE(WaitForMessages(1));
    EXPECT_EQ(sensor.Messages(), (std::vector<std::string>{"pong ok"}));
}

TEST_F(WebSocketLoopbackTest, CloseFromTheServerIsAnswered)
{
    ASSERT_EQ(Open("/close"), 0);
    // The reply is awaited first, then the state: the client may still count as connected for a
    // moment, hence the wait before the close code is read.
    EXPECT_EQ(server.ReadLineStartingWith("close-reply ", 20000), "close-reply opcode 8 masked 1 code 1000");
    EXPECT_TRUE(WaitUntil([&] { return !client.IsConnected(); }));
    EXPECT_EQ(client.GetCloseCode(), 1000);
    EXPECT_TRUE(sensor.Messages().empty());
}

}  // namespace
