// libNivora.so from outside: a KH0366 streaming through a relay on loopback
// that holds seconds of the stream, writes them at once and resets the
// link while they are still on the driver's receive side, with a command
// sent at that moment. The command's send meets the reset before the
// socket thread has read what the link holds: every value still reaches
// the caller before the loss is told, in order, and only values a -26
// names are missing. Only the public header is used.
#include "Nivora.h"
#include "Support/ApiReads.h"

#include "AsciiSensorSim.h"
#include "Support/TestWait.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <linux/sockios.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <regex>
#include <string>
#include <thread>
#include <vector>

// Named: the folder's sources are compiled together.
namespace RelayLoss {

using NivoraSim::AsciiSensorSim;

constexpr int32_t kKH0366 = 15;
// Four seconds of two channels at 50 000 frames a second.
constexpr size_t kFrameBytes = 8;
constexpr size_t kHeldBytes = 4 * 50000 * kFrameBytes;

bool WriteAll(int fd, const char* data, size_t length)
{
    while (length > 0) {
        const ssize_t n = send(fd, data, length, MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        data += n;
        length -= size_t(n);
    }
    return true;
}

// Between the driver (which connects to Port()) and the device: the
// driver's bytes go through at once, the device's too until Hold; then they
// are kept (up to a limit, the rest dropped) until ReleaseAndReset writes
// them to the driver, waits until the driver's side has acknowledged every
// byte and resets the connection (SO_LINGER 0).
class HoldingRelay {
public:
    ~HoldingRelay()
    {
        m_Stop.store(true);
        if (m_Thread.joinable()) {
            m_Thread.join();
        }
        for (int fd : {m_Listen, m_Driver, m_Device}) {
            if (fd >= 0) {
                close(fd);
            }
        }
    }

    bool Start(uint16_t devicePort)
    {
        m_DevicePort = devicePort;
        m_Listen = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (m_Listen < 0 || bind(m_Listen, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            listen(m_Listen, 1) != 0 || getsockname(m_Listen, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            return false;
        }
        m_Port = ntohs(address.sin_port);
        m_Thread = std::thread([this] { Run(); });
        return true;
    }

    uint16_t Port() const { return m_Port; }

    void Hold(size_t limit)
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        m_Limit = limit;
        m_Holding = true;
    }

    size_t Held()
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        return m_Held.size();
    }

    // The bytes written; false when the relay did not get there.
    bool ReleaseAndReset(size_t& written)
    {
        std::unique_lock<std::mutex> lock(m_Lock);
        m_Release = true;
        const bool done =
            m_Done.wait_for(lock, std::chrono::milliseconds(kWaitLimitMs), [this] { return m_Released || m_Failed; });
        written = m_Written;
        return done && m_Released;
    }

private:
    void Run()
    {
        pollfd accepting{m_Listen, POLLIN, 0};
        while (!m_Stop.load() && poll(&accepting, 1, 10) <= 0) {
        }
        if (m_Stop.load()) {
            return;
        }
        m_Driver = accept(m_Listen, nullptr, nullptr);
        m_Device = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in device{};
        device.sin_family = AF_INET;
        device.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        device.sin_port = htons(m_DevicePort);
        if (m_Driver < 0 || m_Device < 0 ||
            connect(m_Device, reinterpret_cast<sockaddr*>(&device), sizeof device) != 0) {
            Fail();
            return;
        }
        std::vector<char> buffer(1 << 16);
        while (!m_Stop.load()) {
            if (ReleaseDue()) {
                Release();
                return;
            }
            pollfd fds[2] = {{m_Driver, POLLIN, 0}, {m_Device, POLLIN, 0}};
            if (poll(fds, 2, 5) <= 0) {
                continue;
            }
            if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
                const ssize_t n = recv(m_Driver, buffer.data(), buffer.size(), 0);
                if (n <= 0 || !WriteAll(m_Device, buffer.data(), size_t(n))) {
                    Fail();
                    return;
                }
            }
            if (fds[1].revents & (POLLIN | POLLHUP | POLLERR)) {
                const ssize_t n = recv(m_Device, buffer.data(), buffer.size(), 0);
                if (n <= 0) {
                    Fail();
                    return;
                }
                std::unique_lock<std::mutex> lock(m_Lock);
                if (!m_Holding) {
                    lock.unlock();
                    if (!WriteAll(m_Driver, buffer.data(), size_t(n))) {
                        Fail();
                        return;
                    }
                } else if (m_Held.size() < m_Limit) {
                    m_Held.append(buffer.data(), std::min(size_t(n), m_Limit - m_Held.size()));
                }
            }
        }
    }

    bool ReleaseDue()
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        return m_Release;
    }

    void Release()
    {
        std::string held;
        {
            std::lock_guard<std::mutex> lock(m_Lock);
            held.swap(m_Held);
        }
        if (!WriteAll(m_Driver, held.data(), held.size())) {
            Fail();
            return;
        }
        // Off the wire: the driver's side has acknowledged every byte.
        int queued = 1;
        for (const WaitDeadline deadline; !deadline.Passed();) {
            if (ioctl(m_Driver, SIOCOUTQ, &queued) != 0 || queued == 0) {
                break;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
        const linger reset{1, 0};
        setsockopt(m_Driver, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
        close(m_Driver);
        m_Driver = -1;
        std::lock_guard<std::mutex> lock(m_Lock);
        m_Written = held.size();
        m_Released = queued == 0;
        m_Failed = !m_Released;
        m_Done.notify_all();
    }

    void Fail()
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        m_Failed = true;
        m_Done.notify_all();
    }

    uint16_t m_DevicePort = 0;
    uint16_t m_Port = 0;
    int m_Listen = -1;
    int m_Driver = -1;
    int m_Device = -1;
    std::atomic<bool> m_Stop{false};
    std::thread m_Thread;
    std::mutex m_Lock;
    std::condition_variable m_Done;
    bool m_Holding = false;
    size_t m_Limit = 0;
    std::string m_Held;
    bool m_Release = false;
    bool m_Released = false;
    bool m_Failed = false;
    size_t m_Written = 0;
};

// The values the texts of -26 name as lost ("complete: N values",
// "complete: at least N values").
long long NamedLostValues(const std::string& text)
{
    static const std::regex kComplete("complete: (at least )?([0-9]+) values");
    long long sum = 0;
    for (std::sregex_iterator it(text.begin(), text.end(), kComplete), end; it != end; ++it) {
        sum += std::atoll((*it)[2].str().c_str());
    }
    return sum;
}

int Rounds()
{
    const char* rounds = std::getenv("NIVORA_RELAY_ROUNDS");
    return rounds && std::atoi(rounds) > 0 ? std::atoi(rounds) : 4;
}

// One round: the stream held, released and reset, Get_Version sent at that
// moment, then DataAvail and TransferData until the loss with nothing left.
void RunRound(int round)
{
    AsciiSensorSim sim;
    std::string error;
    ASSERT_TRUE(sim.LoadModel("KH0366", &error)) << error;
    sim.SetStreaming(false);
    sim.SetPaced(false);
    ASSERT_TRUE(sim.StartTcp());
    HoldingRelay relay;
    ASSERT_TRUE(relay.Start(sim.TcpPort()));

    const int32_t handle = CreateSensorInstance(kKH0366);
    ASSERT_GT(handle, 0);
    struct Release {
        int32_t handle;
        ~Release()
        {
            CloseSensor(handle);
            ReleaseSensorInstance(handle);
        }
    } release{handle};
    SetParameterInt(handle, "IP_RemotePort", int32_t(relay.Port()));
    SetParameterInt(handle, "IP_PortDetection", 0);
    SetParameterInt(handle, "IP_DataPort", int32_t(relay.Port()));
    SetParameterDouble(handle, "CP_BaseLevelTimeout", 3000.0);
    // Odd rounds keep the whole burst; even ones overflow the default ring.
    if (round % 2 == 1) {
        SetParameterInt(handle, "IP_RingBufferSize", int32_t(4 * kHeldBytes));
    }
    ASSERT_EQ(0, OpenSensorTCPIP(handle, "127.0.0.1")) << ApiError(handle);

    // Every stream byte from now on is held.
    relay.Hold(kHeldBytes);
    sim.SetStreaming(true);
    ASSERT_TRUE(WaitUntil([&] { return relay.Held() >= kHeldBytes; }));
    sim.SetStreaming(false);
    size_t written = 0;
    ASSERT_TRUE(relay.ReleaseAndReset(written));
    ASSERT_EQ(kHeldBytes, written);
    const int32_t command = ExecSCmd(handle, "Get_Version");
    const std::string commandText = ApiError(handle);
    EXPECT_EQ(-7, command) << commandText;
    EXPECT_NE(std::string::npos, commandText.find("Hardware interface was closed unexpected!")) << commandText;

    const long long sent = static_cast<long long>(written / kFrameBytes) * 2;
    std::vector<int32_t> raw;
    std::vector<int32_t> block(3000);
    long long named = 0;
    // Every warning's text, shown when the count falls short.
    std::string told;
    auto takeNamed = [&] {
        const std::string text = ApiError(handle);
        told += text + "\n";
        return NamedLostValues(text);
    };
    bool lossTold = false;
    long long countWithLoss = -1;
    long long deliveredAfterLoss = 0;
    bool ended = false;
    for (const WaitDeadline deadline; !deadline.Passed() && !ended;) {
        int32_t avail = 0;
        const int32_t a = DataAvail(handle, &avail);
        if (a == -26) {
            EXPECT_FALSE(lossTold) << "a warning after the loss: " << ApiError(handle);
            named += takeNamed();
        } else if (a == -7) {
            if (!lossTold) {
                lossTold = true;
                countWithLoss = avail;
            }
        } else {
            ASSERT_EQ(0, a) << ApiError(handle);
        }
        for (;;) {
            int32_t read = 0;
            const int32_t t = TransferData(handle, block.data(), nullptr, int32_t(block.size()), &read);
            raw.insert(raw.end(), block.begin(), block.begin() + read);
            if (lossTold) {
                deliveredAfterLoss += read;
            }
            if (t == -26) {
                EXPECT_FALSE(lossTold) << "a warning after the loss: " << ApiError(handle);
                named += takeNamed();
            } else if (t == -7 && read == 0) {
                ended = lossTold;
                break;
            } else if (t != 0 && t != -7) {
                ADD_FAILURE() << t << ": " << ApiError(handle);
                return;
            }
            if (read == 0) {
                break;
            }
        }
    }
    ASSERT_TRUE(ended) << raw.size() << " of " << sent;
    EXPECT_EQ(countWithLoss, deliveredAfterLoss);
    // Nothing after the loss with nothing left.
    for (int call = 0; call < 20; ++call) {
        int32_t read = 0;
        int32_t avail = 0;
        EXPECT_EQ(-7, DataAvail(handle, &avail));
        EXPECT_EQ(0, avail);
        EXPECT_EQ(-7, TransferData(handle, block.data(), nullptr, int32_t(block.size()), &read));
        EXPECT_EQ(0, read);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

    // Whole frames of the two channels; the last one sent is the last one
    // delivered; what is missing a -26 named.
    ASSERT_EQ(0u, raw.size() % 2);
    for (size_t i = 0; i < raw.size(); i += 2) {
        ASSERT_EQ(0, raw[i] & 7) << i;
        ASSERT_EQ(raw[i] | 1, raw[i + 1]) << i;
    }
    // (All of it may have been read before the command, which cleared it.)
    if (!raw.empty()) {
        EXPECT_EQ(int32_t(((sent / 2 - 1) & 0xFFFF) << 3), raw[raw.size() - 2]);
    }
    EXPECT_LE((long long)raw.size(), sent);
    EXPECT_GE((long long)raw.size() + named, sent)
        << "unnamed loss: " << raw.size() << " delivered, " << named << " named, " << sent << " sent\n"
        << told;
}

TEST(KH0366RelayLoss, AResetMetByACommandLeavesEveryValueBeforeTheLoss)
{
    for (int round = 0; round < Rounds(); ++round) {
        SCOPED_TRACE(round);
        RunRound(round);
        if (HasFatalFailure()) {
            return;
        }
    }
}

}  // namespace RelayLoss
