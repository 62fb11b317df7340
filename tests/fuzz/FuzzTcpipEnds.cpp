// A sensor's network interface as TCP client of a sensor on loopback, and
// how the sensor's connection ends: its last bytes still queued when it
// closes or resets, a command sent into the reset, an owner that is slow
// (its store held until the end) or refuses a store. Byte 0:
//   bits 0-2: stores the owner refuses once the end has come
//   bits 3-4: the end: none, close, reset, shutdown of the sensor's sending
//   bit 5:    a command is sent after the end
//   bit 6:    the ring buffer is the smallest (512 bytes)
//   bit 7:    logging on
// then records, each a kind byte (low 3 bits):
//   0 n  the sensor sends (n + 1) * 256 bytes
//   1 n  the sensor sends (n + 1) * 64 KiB (a busy stream: the connection's
//        buffers grow)
//   2    the owner's next store waits until the end
//   3    until the owner has all the bytes sent
//   4    a command is sent; the sensor reads it
//   5    the owner's next store first sends a reply on the link (as a bus
//        sensor acknowledges a block), which meets the reset when the end
//        has come meanwhile
//   6 n  the sensor's last (n + 1) * 64 bytes and its reset come while the
//        socket thread is kept busy by another connection: a command's
//        failed send drains them, its store held until the socket thread
//        has taken the close (or 100 ms more)
//   7    as 4
// Every byte the sensor sent must reach the owner, stored or refused, in
// the order sent, however the connection ended; with no refusal none is
// stored after the owner was told of the end.
#include "FuzzCursor.h"
#include "FuzzLogSink.h"
#include "Src/Interfaces/HWTCPIP.h"
#include "Support/FakeSensor.h"

#include <arpa/inet.h>
#include <linux/sockios.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;
using fuzzsupport::Cursor;

constexpr int kMaxRecords = 16;
constexpr size_t kMaxBytes = 2u << 20;
// The sends and waits of an input's records together, so that the input
// stays well inside a second.
constexpr int kRecordsMs = 250;

void Fail(const char* what, const std::string& detail = std::string())
{
    std::fprintf(stderr, "%s %s\n", what, detail.c_str());
    std::abort();
}

// Records every store offered, taken or refused, in the order offered.
class Owner : public FakeSensor {
public:
    bool ProcessReadDataToRingBuffer(const void* data, int32 length, HWInterface* source, double receiveTime) override
    {
        if (data && length > 0) {
            std::unique_lock<std::mutex> lock(m_Lock);
            if (m_Hold) {
                m_Waiting = true;
                // Bounded: a harness that forgot the gate must not hang.
                m_Opened.wait_for(lock, std::chrono::milliseconds(500), [this] { return !m_Hold; });
                m_Waiting = false;
            }
            m_Offered.append(static_cast<const char*>(data), size_t(length));
            if (m_Refusals > 0) {
                --m_Refusals;
                return false;
            }
            if (m_Reply && m_Link) {
                m_Reply = false;
                lock.unlock();
                ParamExchange p;
                p.SetParameter("SP_CmdStr", XJBinaryBuffer("ack\r", 4), true);
                m_Link->SendCmdToSensor(p);
            }
        }
        return FakeSensor::ProcessReadDataToRingBuffer(data, length, source, receiveTime);
    }
    void Hold()
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        m_Hold = true;
    }
    // A store waits at the gate now.
    bool Waiting()
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        return m_Waiting;
    }
    void ReplyOnNextStore(HWTCPIP* link)
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        m_Link = link;
        m_Reply = true;
    }
    void Release(int refusals)
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        m_Refusals = refusals;
        m_Hold = false;
        m_Opened.notify_all();
    }
    std::string Offered()
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        return m_Offered;
    }
    size_t OfferedSize()
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        return m_Offered.size();
    }

private:
    std::mutex m_Lock;
    std::condition_variable m_Opened;
    bool m_Hold = false;
    bool m_Waiting = false;
    bool m_Reply = false;
    HWTCPIP* m_Link = nullptr;
    int m_Refusals = 0;
    std::string m_Offered;
};

sockaddr_in Loopback(int port)
{
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(uint16_t(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
}

// Sends all it can until end; the bytes the kernel took are added to sent.
void SendSome(int fd, std::string& sent, size_t count, Clock::time_point end)
{
    if (fd < 0) {
        return;
    }
    std::string bytes(count, '\0');
    for (size_t i = 0; i < count; ++i) {
        const size_t k = sent.size() + i;
        bytes[i] = char((k % 251) ^ (k / 251 % 7));
    }
    size_t at = 0;
    while (at < count && Clock::now() < end) {
        pollfd p{fd, POLLOUT, 0};
        if (::poll(&p, 1, 5) <= 0) {
            continue;
        }
        const ssize_t n = ::send(fd, bytes.data() + at, count - at, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n <= 0) {
            break;
        }
        at += size_t(n);
    }
    sent.append(bytes, 0, at);
}

// Until the sensor's kernel has handed every byte on, at most ms.
bool Drained(int fd, int ms)
{
    const auto end = Clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        int queued = 0;
        if (::ioctl(fd, SIOCOUTQ, &queued) != 0) {
            return false;
        }
        if (queued == 0) {
            return true;
        }
        if (Clock::now() > end) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
}

void Discard(int fd)
{
    char buffer[256];
    while (fd >= 0 && ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT) > 0) {
    }
}

void Command(HWTCPIP& hw)
{
    ParamExchange p;
    p.SetParameter("SP_CmdStr", XJBinaryBuffer("cmd\r", 4), true);
    hw.SendCmdToSensor(p);
}

// Connects hw to a listener of this process, the sensor's end; its socket,
// or -1 (hw closed again).
int Connect(Owner& owner, HWTCPIP& hw, int32 ring)
{
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = Loopback(0);
    socklen_t length = sizeof address;
    if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener, 1) != 0 || ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        if (listener >= 0) {
            ::close(listener);
        }
        return -1;
    }
    ParamExchange params;
    params.SetParameter("IP_RingBufferSize", ring, true);
    params.SetParameter("IP_AddressFamily", int32_t(HWTCPIP::kFamilyIPv4), true);
    params.SetParameter("IP_RemoteAddr", XJStringA("127.0.0.1"), true);
    params.SetParameter("IP_RemoteProtocol", int32_t(HWTCPIP::TCP_SERVER), true);
    params.SetParameter("IP_RemotePort", int32_t(ntohs(address.sin_port)), true);
    params.SetParameter("IP_ConnectTimeout", int32_t(500), true);
    int sensor = -1;
    if (owner.OpenHWInterface(params, &hw) == 0) {
        pollfd p{listener, POLLIN, 0};
        if (::poll(&p, 1, 500) > 0) {
            sensor = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        }
    }
    ::close(listener);
    if (sensor < 0) {
        hw.Close();
    }
    return sensor;
}

// Until done() or ms have passed; done()'s last answer.
template <typename Done>
bool WaitFor(Done done, int ms)
{
    const auto end = Clock::now() + std::chrono::milliseconds(ms);
    while (!done()) {
        if (Clock::now() > end) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
}

void Reset(int fd)
{
    const linger l{1, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &l, sizeof l);
    ::close(fd);
}

// A second connection of the process, whose held store keeps the socket
// thread they share busy.
struct Busy {
    Owner owner;
    HWTCPIP hw{&owner, owner.Logs()};
    int peer = -1;
    ~Busy()
    {
        owner.Release(0);
        if (peer >= 0) {
            ::close(peer);
        }
        hw.Close();
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) {
        return 0;
    }
    const int refusals = data[0] & 7;
    const int end = (data[0] >> 3) & 3;
    Owner owner;
    if (data[0] & 0x80) {
        owner.Logs().AddLogFile(fuzzsupport::LogSink());
    }
    HWTCPIP hw(&owner, owner.Logs());
    int sensor = Connect(owner, hw, int32_t((data[0] & 0x40) ? 512 : 1 << 16));
    if (sensor < 0) {
        return 0;
    }
    std::string sent;
    // Off when the sensor could not hand its bytes on before its reset.
    bool checked = true;
    // Every byte logged is slow: a logged input sends less.
    const size_t most = (data[0] & 0x80) ? kMaxBytes / 16 : kMaxBytes;
    const auto sendEnd = Clock::now() + std::chrono::milliseconds(kRecordsMs);
    bool held = false;
    Cursor in{data, size, 1};
    for (int records = 0; in.More() && records < kMaxRecords; ++records) {
        switch (in.Byte() & 7) {
        case 0:
            SendSome(sensor, sent, std::min(size_t(in.Byte() + 1) * 256, most - sent.size()), sendEnd);
            break;
        case 1:
            SendSome(sensor, sent, std::min(size_t(in.Byte() + 1) * 65536, most - sent.size()), sendEnd);
            break;
        case 2:
            owner.Hold();
            held = true;
            break;
        case 3: {
            while (owner.OfferedSize() < sent.size() && Clock::now() < sendEnd) {
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
            break;
        }
        case 5:
            owner.ReplyOnNextStore(&hw);
            break;
        case 6: {
            const size_t count = std::min(size_t(in.Byte() + 1) * 64, most - sent.size());
            if (sensor < 0) {
                break;
            }
            Busy busy;
            busy.peer = Connect(busy.owner, busy.hw, 1 << 16);
            busy.owner.Hold();
            if (busy.peer < 0 || ::send(busy.peer, "x", 1, MSG_NOSIGNAL) != 1 ||
                !WaitFor([&] { return busy.owner.Waiting(); }, 200)) {
                break;
            }
            // The socket thread stores the other connection's byte: what
            // comes now stays queued, the reset behind it.
            if (held) {
                owner.Release(0);
                held = false;
            }
            SendSome(sensor, sent, count, Clock::now() + std::chrono::milliseconds(100));
            if (!Drained(sensor, 150)) {
                checked = false;
            }
            Reset(sensor);
            sensor = -1;
            owner.Hold();
            std::thread command([&] { Command(hw); });
            // The send met the reset: its drain read the queue and waits at
            // the gate. The socket thread then finds the close with nothing
            // left to read, and no store may follow the owner's news of it.
            WaitFor([&] { return owner.Waiting(); }, 200);
            busy.owner.Release(0);
            WaitFor([&] { return hw.GetSocket().GetState() == XJSocket::State::Closed; }, 200);
            WaitFor([&] { return owner.InterfaceClosedCount() > 0; }, 100);
            owner.Release(0);
            command.join();
            break;
        }
        default:
            // A send that fails reads what the link holds, which a held
            // store would keep it from: the store goes on first.
            if (held) {
                owner.Release(0);
                held = false;
            }
            Command(hw);
            Discard(sensor);
            break;
        }
    }
    if (end != 0 && sensor >= 0) {
        // What the kernel still holds for sending is gone with a reset.
        if (!Drained(sensor, 150)) {
            checked = false;
        }
        if (end == 1) {
            ::close(sensor);
            sensor = -1;
        } else if (end == 2) {
            Reset(sensor);
            sensor = -1;
        } else {
            ::shutdown(sensor, SHUT_WR);
        }
    }
    owner.Release(refusals);
    if (data[0] & 0x20) {
        Command(hw);
    }
    // Every byte the sensor sent reaches the owner, whatever the end.
    const auto until = Clock::now() + std::chrono::milliseconds(300);
    while (checked && owner.OfferedSize() < sent.size() && Clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    if (checked) {
        const std::string offered = owner.Offered();
        if (offered.size() != sent.size()) {
            Fail("bytes lost on the way", std::to_string(sent.size() - std::min(sent.size(), offered.size())) + " of " +
                                              std::to_string(sent.size()));
        }
        if (offered != sent) {
            Fail("bytes changed or out of order");
        }
        if (refusals == 0 && owner.InterfaceClosedCount() > 0 && owner.StoredAtFirstClose() != owner.StoredBytes()) {
            Fail("bytes stored after the owner was told of the end", std::to_string(owner.StoredAtFirstClose().size()) +
                                                                         " of " +
                                                                         std::to_string(owner.StoredBytes().size()));
        }
    }
    if (sensor >= 0) {
        ::close(sensor);
    }
    hw.Close();
    return 0;
}
