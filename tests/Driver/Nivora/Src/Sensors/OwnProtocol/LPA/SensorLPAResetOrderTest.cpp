// The LPA's WebSocket samples when the sensor resets the connection while
// the driver still reads what came before: the pong the client sends for a
// ping meets the reset inside the read of the samples, and every sample
// still reaches the ring buffer once, in the order it was sent.
#include "LPATestUtil.h"

#include "Support/LogCapture.h"
#include "Support/TestWait.h"

#include "Base/XJAutoLock.h"
#include "Src/Interfaces/HWTCPIP.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <linux/sockios.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

namespace {

using lpatest::SensorPtr;

// Position of the time stamp in a frame of seventeen values.
const size_t kValuesPerSample = 17;
const size_t kTimestampPosition = 11;

// Sample n is stamped n seconds.
std::string SampleFrame(int n)
{
    const std::string text =
        "{\"source\":\"samplings\",\"payload\":{\"data\":{\"detection\":{\"output_pattern\":{\"states\":[true]}},"
        "\"inputs\":{},\"timestamp\":" +
        std::to_string(static_cast<long long>(n) * 1000000) +
        ",\"transformed_color\":{\"values\":[50.5,-2.25,3.0]},\"representations\":{\"RGB\":[0.5,0.25,0.125]},"
        "\"corrected_color\":{\"values\":[40.0,42.0,44.0]}}}}";
    std::string frame(1, char(0x81));
    frame += char(126);
    frame += char((text.size() >> 8) & 0xFF);
    frame += char(text.size() & 0xFF);
    return frame + text;
}

std::string Samples(int first, int count)
{
    std::string bytes;
    for (int n = first; n < first + count; ++n) {
        bytes += SampleFrame(n);
    }
    return bytes;
}

// A text frame of the sensor's.
std::string TextFrame(const std::string& text)
{
    std::string frame(1, char(0x81));
    frame += char(126);
    frame += char((text.size() >> 8) & 0xFF);
    frame += char(text.size() & 0xFF);
    return frame + text;
}

std::string PingFrame()
{
    return std::string("\x89\x04ping", 6);
}

// The sensor's WebSocket end on the data port: answers the handshake of the
// first connection, then sends what the test gives it and resets. Further
// connections are refused, so that the driver's reconnection fails at once
// and leaves the ring buffer alone.
class WebSocketRelay {
public:
    ~WebSocketRelay()
    {
        if (m_Listener >= 0) {
            close(m_Listener);
        }
        if (m_Fd >= 0) {
            close(m_Fd);
        }
    }

    bool Listen(const std::string& address)
    {
        m_Listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in local{};
        local.sin_family = AF_INET;
        inet_pton(AF_INET, address.c_str(), &local.sin_addr);
        socklen_t length = sizeof local;
        return m_Listener >= 0 && bind(m_Listener, reinterpret_cast<sockaddr*>(&local), sizeof local) == 0 &&
               listen(m_Listener, 1) == 0 &&
               getsockname(m_Listener, reinterpret_cast<sockaddr*>(&local), &length) == 0 &&
               (m_Port = ntohs(local.sin_port)) != 0;
    }
    int Port() const { return m_Port; }

    // Accepts the driver's connection and answers its handshake.
    bool Serve()
    {
        pollfd p{m_Listener, POLLIN, 0};
        if (poll(&p, 1, kWaitLimitMs) != 1) {
            return false;
        }
        m_Fd = accept4(m_Listener, nullptr, nullptr, SOCK_CLOEXEC);
        close(m_Listener);
        m_Listener = -1;
        std::string request;
        while (m_Fd >= 0 && request.find("\r\n\r\n") == std::string::npos) {
            pollfd in{m_Fd, POLLIN, 0};
            char buffer[4096];
            const ssize_t n = poll(&in, 1, kWaitLimitMs) == 1 ? recv(m_Fd, buffer, sizeof buffer, 0) : -1;
            if (n <= 0) {
                return false;
            }
            request.append(buffer, size_t(n));
        }
        const std::string name = "Sec-WebSocket-Key: ";
        const size_t at = request.find(name);
        if (at == std::string::npos) {
            return false;
        }
        const size_t from = at + name.size();
        const std::string key = request.substr(from, request.find("\r\n", from) - from);
        return Send("HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                    "Sec-WebSocket-Accept: " +
                    NivoraSim::LPASensorSim::WebSocketAccept(key) + "\r\n\r\n");
    }

    // In one write; true once the driver's side has acknowledged every byte.
    bool Send(const std::string& bytes)
    {
        size_t sent = 0;
        while (sent < bytes.size()) {
            const ssize_t n = send(m_Fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) {
                return false;
            }
            sent += size_t(n);
        }
        return WaitUntil([&] {
            int queued = -1;
            return ioctl(m_Fd, SIOCOUTQ, &queued) == 0 && queued == 0;
        });
    }

    void Reset()
    {
        const linger abortive{1, 0};
        setsockopt(m_Fd, SOL_SOCKET, SO_LINGER, &abortive, sizeof abortive);
        close(m_Fd);
        m_Fd = -1;
    }

private:
    int m_Listener = -1;
    int m_Fd = -1;
    int m_Port = 0;
};

class LPAResetOrder : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(m_Sim.LoadState(lpatest::ModelState(), error)) << error;
        m_Address = lpatest::StartLoopback(m_Sim);
        if (m_Address.empty()) {
            GTEST_SKIP() << "no loopback address for port 80: " << m_Sim.StartError();
        }
    }

    NivoraSim::LPASensorSim m_Sim;
    std::string m_Address;
};

// From the first stamp of interest on, for the failure message.
std::string StampText(const std::vector<int>& stamps, int from)
{
    std::string text;
    for (size_t i = size_t(from); i < stamps.size(); ++i) {
        text += std::to_string(stamps[i]) + " ";
    }
    return text;
}

// The samples' time stamps taken from the ring buffer until count are there.
std::vector<int> TakeStamps(ZKSensor& sensor, size_t count, std::string& errors)
{
    std::vector<double> values;
    WaitUntil([&] {
        std::vector<double> more(4096);
        int32 read = 0;
        if (sensor.TransferData(nullptr, more.data(), int32(more.size()), &read, nullptr) != 0) {
            errors += lpatest::ErrorText(sensor) + "\n";
        }
        values.insert(values.end(), more.begin(), more.begin() + read);
        return values.size() >= count * kValuesPerSample;
    });
    std::vector<int> stamps;
    for (size_t i = kTimestampPosition; i < values.size(); i += kValuesPerSample) {
        stamps.push_back(int(values[i] + 0.5));
    }
    return stamps;
}

// The socket thread holds the ping and the sample behind it while the rest
// arrives and the sensor resets; the pong then fails on that thread, inside
// the read, with the rest still queued. The bytes after the ping were once
// read from inside the pong's send and stored first, and the outer read
// then reported the emptied link as a read error.
TEST_F(LPAResetOrder, SamplesBehindAPingStayInOrderWhenThePongMeetsTheReset)
{
    const int before = 50;
    const int behind = 80;
    for (int round = 0; round < 8; ++round) {
        SCOPED_TRACE(round);
        WebSocketRelay relay;
        ASSERT_TRUE(relay.Listen(m_Address));
        XJLogFileList logs;
        LogCapture capture(logs);
        SensorPtr sensor(ZKSensor::CreateSensor(53, &logs));
        ASSERT_NE(sensor, nullptr);
        ParamExchange params = lpatest::OpenParams(m_Address);
        params.SetParameter("IP_AutomaticMode", int32_t(0), true);
        params.SetParameter("IP_DataPort", int32_t(relay.Port()), true);
        bool served = false;
        std::thread server([&] { served = relay.Serve(); });
        const ERR_CODE opened = sensor->Open(params);
        server.join();
        ASSERT_EQ(opened, 0) << lpatest::ErrorText(*sensor);
        ASSERT_TRUE(served);
        HWTCPIP* data = dynamic_cast<HWTCPIP*>(lpatest::AsLPA(sensor)->DataHWDev());
        ASSERT_NE(data, nullptr);

        std::string errors;
        ASSERT_TRUE(relay.Send(Samples(0, before)));
        std::vector<int> stamps = TakeStamps(*sensor, before, errors);
        ASSERT_EQ(stamps.size(), size_t(before));
        {
            // The socket thread reads the ping and the sample behind it,
            // then waits here to store them.
            XJAutoLock hold(data->m_BufferWriteLock);
            ASSERT_TRUE(relay.Send(PingFrame() + SampleFrame(before)));
            ASSERT_TRUE(WaitUntil([&] { return data->GetSocket().ReadAvail() == 0; }));
            const std::string rest = Samples(before + 1, behind);
            ASSERT_TRUE(relay.Send(rest));
            ASSERT_EQ(data->GetSocket().ReadAvail(), int32(rest.size()));
            relay.Reset();
        }
        const std::vector<int> after = TakeStamps(*sensor, behind + 1, errors);
        stamps.insert(stamps.end(), after.begin(), after.end());
        std::vector<int> expected;
        for (int n = 0; n <= before + behind; ++n) {
            expected.push_back(n);
        }
        EXPECT_EQ(stamps, expected) << StampText(stamps, before);
        // The pong met the reset inside the read; the loss is told once,
        // after the read, and no read error comes beside it.
        ASSERT_TRUE(WaitUntil([&] { return capture.Contains("Websocket closed unexpected"); }));
        EXPECT_EQ(capture.Count("WSASend failed with error 10054"), 1) << capture.Text();
        EXPECT_EQ(capture.Count("HWInterface::InterfaceClosed, Enter"), 1) << capture.Text();
        EXPECT_EQ(capture.Count("-9 (ERR_READING_SENSOR_DATA)"), 0) << capture.Text();
        EXPECT_EQ(errors.find("ERR_READING_SENSOR_DATA"), std::string::npos) << errors;
    }
}

// The caller's clear of the buffers (Clear_Buffers, and the one after each
// command that changes the data) while a WebSocket frame is half in the
// socket: the clear once read and dropped what the socket held, and the
// rest of the frame read as a protocol error that ended the connection.
TEST_F(LPAResetOrder, AClearKeepsTheWebSocketFramesWhole)
{
    WebSocketRelay relay;
    ASSERT_TRUE(relay.Listen(m_Address));
    XJLogFileList logs;
    SensorPtr sensor(ZKSensor::CreateSensor(53, &logs));
    ASSERT_NE(sensor, nullptr);
    ParamExchange params = lpatest::OpenParams(m_Address);
    params.SetParameter("IP_AutomaticMode", int32_t(0), true);
    params.SetParameter("IP_DataPort", int32_t(relay.Port()), true);
    bool served = false;
    std::thread server([&] { served = relay.Serve(); });
    const ERR_CODE opened = sensor->Open(params);
    server.join();
    ASSERT_EQ(opened, 0) << lpatest::ErrorText(*sensor);
    ASSERT_TRUE(served);
    HWTCPIP* data = dynamic_cast<HWTCPIP*>(lpatest::AsLPA(sensor)->DataHWDev());
    ASSERT_NE(data, nullptr);

    const std::string cut = SampleFrame(2);
    {
        // The socket thread cannot read meanwhile: the clear finds the
        // bytes in the socket.
        XJAutoLock hold(data->GetReadLock());
        const std::string held = SampleFrame(1) + cut.substr(0, cut.size() / 2);
        ASSERT_TRUE(relay.Send(held));
        ASSERT_TRUE(WaitUntil([&] { return data->GetSocket().ReadAvail() == int32(held.size()); }));
        ParamExchange clear{XJStringA("Clear_Buffers")};
        ASSERT_EQ(sensor->SensorCommand(clear), 0) << lpatest::ErrorText(*sensor);
    }
    ASSERT_TRUE(relay.Send(cut.substr(cut.size() / 2) + SampleFrame(3)));
    std::string errors;
    const std::vector<int> stamps = TakeStamps(*sensor, 3, errors);
    EXPECT_EQ(stamps, (std::vector<int>{1, 2, 3})) << StampText(stamps, 0) << errors;
    EXPECT_EQ(errors, "");
    EXPECT_TRUE(lpatest::AsLPA(sensor)->m_WebSocket->IsConnected());
    EXPECT_EQ(lpatest::AsLPA(sensor)->m_SensorErrorMsgAsync.GetText().GetLength(), 0)
        << lpatest::AsLPA(sensor)->m_SensorErrorMsgAsync.GetText().c_str();
    EXPECT_EQ(data->m_HWErrorMsgAsync.GetText().GetLength(), 0) << data->m_HWErrorMsgAsync.GetText().c_str();
}

// Messages the driver cannot read among the samples of one block: once
// everything buffered behind such a message went with it, untold. Now only
// that message goes; a sample message that does not decode is named as one
// lost frame.
TEST_F(LPAResetOrder, AnUnreadableMessageTakesNothingElseWithIt)
{
    WebSocketRelay relay;
    ASSERT_TRUE(relay.Listen(m_Address));
    XJLogFileList logs;
    SensorPtr sensor(ZKSensor::CreateSensor(53, &logs));
    ASSERT_NE(sensor, nullptr);
    ParamExchange params = lpatest::OpenParams(m_Address);
    params.SetParameter("IP_AutomaticMode", int32_t(0), true);
    params.SetParameter("IP_DataPort", int32_t(relay.Port()), true);
    bool served = false;
    std::thread server([&] { served = relay.Serve(); });
    const ERR_CODE opened = sensor->Open(params);
    server.join();
    ASSERT_EQ(opened, 0) << lpatest::ErrorText(*sensor);
    ASSERT_TRUE(served);

    const std::string block = SampleFrame(1) + TextFrame("not json") + SampleFrame(2) +
                              TextFrame("{\"source\":\"samplings\",\"payload\":{\"data\":{}}}") + SampleFrame(3);
    ASSERT_TRUE(relay.Send(block));
    std::string errors;
    const std::vector<int> stamps = TakeStamps(*sensor, 3, errors);
    EXPECT_EQ(stamps, (std::vector<int>{1, 2, 3})) << StampText(stamps, 0) << errors;
    EXPECT_NE(errors.find("Lost (1 frames, 17 values)"), std::string::npos) << errors;
    EXPECT_TRUE(lpatest::AsLPA(sensor)->m_WebSocket->IsConnected());
}

}  // namespace
