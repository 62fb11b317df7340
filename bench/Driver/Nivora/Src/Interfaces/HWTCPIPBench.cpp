// 100 MB over loopback into the TCP/IP interface's ring buffer, beside the
// same transfer into a plain recv loop that fills a ring buffer of the same
// size read by the same reader (and, for reference, one that drops what it
// receives); and the time from a paced sender's send to the bytes standing
// in the ring buffer.
#include "Src/Interfaces/HWTCPIP.h"

#include "Base/XJAutoLock.h"
#include "Base/XJExactTime.h"
#include "BenchSupport/BenchMeasure.h"
#include "BenchSupport/BenchSensorHooks.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr int64 kTotalBytes = 100LL * 1024 * 1024;
constexpr int kSendChunk = 64 * 1024;
// Room for a whole transfer: a reader that the loaded machine holds up
// costs time, never bytes, so a loss shows a fault of the read path.
constexpr int32 kRingSize = 128 * 1024 * 1024;

// The sensor side: stores into the ring buffer as the sensor core does and
// notes, per store, the time from the receive time stamp to the stored bytes.
class RingSink : public BenchSensorHooks {
public:
    RingSink() : BenchSensorHooks(1) { m_RingLatencyMs.reserve(1 << 20); }

    bool ProcessReadDataToRingBuffer(const void* data, int32 length, HWInterface* source, double receiveTime) override
    {
        if (!data || length <= 0) {
            return true;
        }
        StoreInRing(*source, data, length, receiveTime);
        const double now = GetSystemTimeMs(true);
        m_RingLatencyMs.push_back(now - receiveTime);
        if (m_Stamped) {
            NoteStamps(static_cast<const uint8*>(data), length, now);
        }
        m_Stored.fetch_add(length, std::memory_order_release);
        return true;
    }

    // Frames of 16 bytes that begin with the sender's send time (double, ms).
    void ExpectStampedFrames() { m_Stamped = true; }
    int64 Stored() const { return m_Stored.load(std::memory_order_acquire); }
    std::vector<double>& RingLatencyMs() { return m_RingLatencyMs; }
    std::vector<double>& SendLatencyMs() { return m_SendLatencyMs; }

private:
    void NoteStamps(const uint8* data, int32 length, double now)
    {
        for (int32 i = 0; i < length; ++i) {
            m_Frame[m_FrameFill++] = data[i];
            if (m_FrameFill == sizeof m_Frame) {
                double sent;
                std::memcpy(&sent, m_Frame, sizeof sent);
                m_SendLatencyMs.push_back(now - sent);
                m_FrameFill = 0;
            }
        }
    }

    std::atomic<int64> m_Stored{0};
    std::vector<double> m_RingLatencyMs;
    std::vector<double> m_SendLatencyMs;
    bool m_Stamped = false;
    uint8 m_Frame[16] = {};
    size_t m_FrameFill = 0;
};

int ListenLoopback(int& port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&a), len) != 0 || ::listen(fd, 4) != 0) {
        return -1;
    }
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    port = ntohs(a.sin_port);
    return fd;
}

int AcceptWithin(int listener, int timeoutMs)
{
    pollfd p{listener, POLLIN, 0};
    if (::poll(&p, 1, timeoutMs) <= 0) {
        return -1;
    }
    return ::accept(listener, nullptr, nullptr);
}

void SendAll(int fd, int64 total)
{
    std::vector<char> chunk(kSendChunk, 'x');
    int64 sent = 0;
    while (sent < total) {
        const ssize_t n = ::send(fd, chunk.data(), size_t(std::min<int64>(kSendChunk, total - sent)), MSG_NOSIGNAL);
        if (n <= 0) {
            return;
        }
        sent += n;
    }
}

double Percentile(std::vector<double>& v, double p)
{
    if (v.empty()) {
        return 0.0;
    }
    const size_t k = std::min(v.size() - 1, size_t(p * double(v.size() - 1) + 0.5));
    std::nth_element(v.begin(), v.begin() + std::ptrdiff_t(k), v.end());
    return v[k];
}

// The interface connected as TCP client to a loopback listener of the bench.
struct Connected {
    RingSink sink;
    XJLogFileList logs;
    HWTCPIP hw{&sink, logs};
    int listener = -1;
    int peer = -1;

    bool Open()
    {
        int port = 0;
        listener = ListenLoopback(port);
        if (listener < 0) {
            return false;
        }
        ParamExchange p;
        p.SetParameter("IP_RingBufferSize", kRingSize, true);
        p.SetParameter("IP_RemoteAddr", XJStringA("127.0.0.1"), true);
        p.SetParameter("IP_RemoteProtocol", int32_t(0), true);
        p.SetParameter("IP_RemotePort", int32_t(port), true);
        if (hw.InitBuffer(p) != 0 || hw.OpenInterface(p) != 0) {
            return false;
        }
        // A sensor's ring buffer is allocated once and stays: touch every
        // page before timing, so that first-touch faults are not counted.
        std::vector<uint8> zeros(1 << 20);
        for (int32 done = 0; done < kRingSize; done += int32(zeros.size())) {
            hw.m_RingBuffer.Write(zeros.data(), int32(zeros.size()), true);
        }
        hw.m_RingBuffer.Clear();
        peer = AcceptWithin(listener, 5000);
        return peer >= 0;
    }
    ~Connected()
    {
        hw.Close();
        if (peer >= 0) {
            ::close(peer);
        }
        if (listener >= 0) {
            ::close(listener);
        }
    }
};

// Reads the ring buffer as the sensor core would, so that it never overflows.
class RingReader {
public:
    explicit RingReader(XJRingBuffer& ring) : m_Ring(ring), m_Thread([this] { Run(); }) {}
    ~RingReader()
    {
        m_Stop.store(true);
        m_Thread.join();
    }
    int64 Read() const { return m_Read.load(); }

private:
    // Consumes in place, as the plain loop drops what it received: the
    // measure is the interface and the ring store, not a reader's copy.
    void Run()
    {
        while (!m_Stop.load()) {
            int32 got = 0;
            m_Ring.Lock(XJRingBuffer::kLockRead);
            if (m_Ring.GetReadPointer(got) && got > 0) {
                m_Ring.CommitRead(got);
            }
            m_Ring.Unlock(XJRingBuffer::kLockRead);
            if (got > 0) {
                m_Read.fetch_add(got);
            } else {
                m_Ring.GetDataEvent().Wait(1);
            }
        }
    }

    XJRingBuffer& m_Ring;
    std::atomic<bool> m_Stop{false};
    std::atomic<int64> m_Read{0};
    std::thread m_Thread;
};

double g_PlainBytesPerSecond = 0.0;
double g_PlainCpuMsPer100MB = 0.0;
double g_DiscardBytesPerSecond = 0.0;

// CPU time of the whole process (sender, receiver, reader), in ms per 100 MB
// received: steadier than the wall time on a loaded machine.
double CpuMsPer100MB(double cpuMs, int64 iterations)
{
    return iterations > 0 ? cpuMs * double(100LL * 1024 * 1024) / (double(iterations) * double(kTotalBytes)) : 0.0;
}

// A connected loopback pair for the plain loops: rx is a blocking socket
// with the system's default options, as the interface's own.
struct PlainPair {
    int listener = -1;
    int rx = -1;
    int tx = -1;

    bool Open()
    {
        int port = 0;
        listener = ListenLoopback(port);
        rx = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(uint16_t(port));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (listener < 0 || rx < 0 || ::connect(rx, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
            return false;
        }
        tx = AcceptWithin(listener, 5000);
        return tx >= 0;
    }
    ~PlainPair()
    {
        for (int fd : {tx, rx, listener}) {
            if (fd >= 0) {
                ::close(fd);
            }
        }
    }
};

// A plain blocking recv loop that keeps what it receives where a reader can
// take it, doing the interface's work without its machinery: reads of at
// most one interface piece into a buffer of that size, each copied into a
// ring of the interface's size with its time, as the interface's owner
// stores it, and consumed by the same reader. (Receiving straight into the
// ring's free space measured slower here: the kernel's copy into memory
// the cache does not hold costs more than a copy out of a warm buffer.)
void BM_PlainRecvLoop(benchmark::State& state)
{
    double seconds = 0.0;
    double cpuMs = 0.0;
    int64 lost = 0;
    int64 stores = 0;
    for (auto _ : state) {
        PlainPair pair;
        XJRingBuffer ring;
        if (!pair.Open() || ring.Create(kRingSize) != XJRingBuffer::kOk) {
            state.SkipWithError("loopback connection failed");
            break;
        }
        std::vector<uint8> zeros(1 << 20);
        for (int32 done = 0; done < kRingSize; done += int32(zeros.size())) {
            ring.Write(zeros.data(), int32(zeros.size()), true);
        }
        ring.Clear();
        RingReader reader(ring);
        const double cpu0 = BenchMeasure::CpuMs(CLOCK_PROCESS_CPUTIME_ID);
        const double start = GetSystemTimeMs(true);
        std::thread sender([&pair] { SendAll(pair.tx, kTotalBytes); });
        std::vector<uint8> piece(size_t(HWTCPIP::kMaxStreamPiece));
        int64 received = 0;
        while (received < kTotalBytes) {
            const ssize_t n = ::recv(pair.rx, piece.data(), piece.size(), 0);
            if (n <= 0) {
                break;
            }
            const double receiveTime = GetSystemTimeMs(true);
            ring.Lock(XJRingBuffer::kLockWrite);
            const uint8* from = piece.data();
            int32 remaining = int32(n);
            while (remaining > 0) {
                int32 room = 0;
                uint8* dest = ring.GetWritePointer(room, false);
                if (!dest || room <= 0) {
                    break;
                }
                const int32 part = std::min(room, remaining);
                std::memcpy(dest, from, size_t(part));
                ring.CommitWrite(part, &receiveTime);
                from += part;
                remaining -= part;
                ++stores;
            }
            ring.Unlock(XJRingBuffer::kLockWrite);
            received += n;
            lost += remaining;
        }
        const double elapsed = GetSystemTimeMs(true) - start;
        sender.join();
        cpuMs += BenchMeasure::CpuMs(CLOCK_PROCESS_CPUTIME_ID) - cpu0;
        lost += kTotalBytes - received + ring.GetLostBytes();
        state.SetIterationTime(elapsed / 1000.0);
        seconds += elapsed / 1000.0;
    }
    state.SetBytesProcessed(int64(state.iterations()) * kTotalBytes);
    g_PlainBytesPerSecond = seconds > 0.0 ? double(state.iterations()) * double(kTotalBytes) / seconds : 0.0;
    g_PlainCpuMsPer100MB = CpuMsPer100MB(cpuMs, int64(state.iterations()));
    state.counters["cpu_ms_per_100MB"] = g_PlainCpuMsPer100MB;
    state.counters["stores"] = double(stores);
    BenchMeasure::FailOnLoss(state, double(lost), "bytes");
}
BENCHMARK(BM_PlainRecvLoop)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

// The floor: the same recv calls into one reused buffer, the bytes dropped.
// Does less than any receiver that keeps its data; shown for reference.
void BM_PlainRecvDiscard(benchmark::State& state)
{
    double seconds = 0.0;
    double cpuMs = 0.0;
    for (auto _ : state) {
        PlainPair pair;
        if (!pair.Open()) {
            state.SkipWithError("loopback connection failed");
            break;
        }
        const double cpu0 = BenchMeasure::CpuMs(CLOCK_PROCESS_CPUTIME_ID);
        const double start = GetSystemTimeMs(true);
        std::thread sender([&pair] { SendAll(pair.tx, kTotalBytes); });
        std::vector<char> buffer(static_cast<size_t>(HWTCPIP::kMaxStreamPiece));
        int64 received = 0;
        while (received < kTotalBytes) {
            const ssize_t n = ::recv(pair.rx, buffer.data(), buffer.size(), 0);
            if (n <= 0) {
                break;
            }
            received += n;
        }
        const double elapsed = GetSystemTimeMs(true) - start;
        sender.join();
        cpuMs += BenchMeasure::CpuMs(CLOCK_PROCESS_CPUTIME_ID) - cpu0;
        state.SetIterationTime(elapsed / 1000.0);
        seconds += elapsed / 1000.0;
        BenchMeasure::FailOnLoss(state, double(kTotalBytes - received), "bytes");
    }
    state.SetBytesProcessed(int64(state.iterations()) * kTotalBytes);
    g_DiscardBytesPerSecond = seconds > 0.0 ? double(state.iterations()) * double(kTotalBytes) / seconds : 0.0;
    state.counters["cpu_ms_per_100MB"] = CpuMsPer100MB(cpuMs, int64(state.iterations()));
}
BENCHMARK(BM_PlainRecvDiscard)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_HWTCPIPReceive(benchmark::State& state)
{
    double seconds = 0.0;
    double cpuMs = 0.0;
    std::vector<double> latencies;
    int64 overwritten = 0;
    for (auto _ : state) {
        Connected rig;
        if (!rig.Open()) {
            state.SkipWithError("interface did not open");
            break;
        }
        RingReader reader(rig.hw.m_RingBuffer);
        const double cpu0 = BenchMeasure::CpuMs(CLOCK_PROCESS_CPUTIME_ID);
        const double start = GetSystemTimeMs(true);
        std::thread sender([&rig] { SendAll(rig.peer, kTotalBytes); });
        const double deadline = start + 60000.0;
        while (rig.sink.Stored() < kTotalBytes && GetSystemTimeMs(true) < deadline) {
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        const double elapsed = GetSystemTimeMs(true) - start;
        sender.join();
        cpuMs += BenchMeasure::CpuMs(CLOCK_PROCESS_CPUTIME_ID) - cpu0;
        if (rig.sink.Stored() < kTotalBytes) {
            state.SkipWithError("not all bytes arrived within 60 s");
            break;
        }
        state.SetIterationTime(elapsed / 1000.0);
        seconds += elapsed / 1000.0;
        latencies.insert(latencies.end(), rig.sink.RingLatencyMs().begin(), rig.sink.RingLatencyMs().end());
        // Bytes the store overwrote before the reader took them are lost too.
        overwritten += rig.hw.m_RingBuffer.GetLostBytes();
    }
    state.SetBytesProcessed(int64(state.iterations()) * kTotalBytes);
    const double bytesPerSecond = seconds > 0.0 ? double(state.iterations()) * double(kTotalBytes) / seconds : 0.0;
    if (g_PlainBytesPerSecond > 0.0) {
        state.counters["vs_plain_recv"] = bytesPerSecond / g_PlainBytesPerSecond;
    }
    if (g_DiscardBytesPerSecond > 0.0) {
        state.counters["vs_recv_discard"] = bytesPerSecond / g_DiscardBytesPerSecond;
    }
    const double cpuPer100MB = CpuMsPer100MB(cpuMs, int64(state.iterations()));
    state.counters["cpu_ms_per_100MB"] = cpuPer100MB;
    if (cpuPer100MB > 0.0 && g_PlainCpuMsPer100MB > 0.0) {
        state.counters["cpu_vs_plain_recv"] = g_PlainCpuMsPer100MB / cpuPer100MB;
    }
    state.counters["stores"] = double(latencies.size());
    state.counters["recv_to_ring_p50_us"] = Percentile(latencies, 0.50) * 1000.0;
    state.counters["recv_to_ring_p99_us"] = Percentile(latencies, 0.99) * 1000.0;
    state.counters["ring_overwritten_bytes"] = double(overwritten);
    BenchMeasure::FailOnLoss(state, double(overwritten), "ring buffer bytes (overwritten)");
}
BENCHMARK(BM_HWTCPIPReceive)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

// 16-byte frames at about 2 kHz: what a sensor's data stream looks like.
void BM_HWTCPIPPacedLatency(benchmark::State& state)
{
    constexpr int kFrames = 2000;
    std::vector<double> sendToRing;
    std::vector<double> recvToRing;
    int64 lost = 0;
    for (auto _ : state) {
        Connected rig;
        rig.sink.ExpectStampedFrames();
        if (!rig.Open()) {
            state.SkipWithError("interface did not open");
            break;
        }
        RingReader reader(rig.hw.m_RingBuffer);
        for (int i = 0; i < kFrames; ++i) {
            uint8 frame[16] = {};
            const double now = GetSystemTimeMs(true);
            std::memcpy(frame, &now, sizeof now);
            ::send(rig.peer, frame, sizeof frame, MSG_NOSIGNAL);
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
        const double deadline = GetSystemTimeMs(true) + 5000.0;
        while (rig.sink.Stored() < kFrames * 16 && GetSystemTimeMs(true) < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        lost += int64(kFrames) * 16 - int64(rig.sink.Stored()) + rig.hw.m_RingBuffer.GetLostBytes();
        sendToRing.insert(sendToRing.end(), rig.sink.SendLatencyMs().begin(), rig.sink.SendLatencyMs().end());
        recvToRing.insert(recvToRing.end(), rig.sink.RingLatencyMs().begin(), rig.sink.RingLatencyMs().end());
    }
    state.counters["frames"] = double(sendToRing.size());
    state.counters["send_to_ring_p50_us"] = Percentile(sendToRing, 0.50) * 1000.0;
    state.counters["send_to_ring_p99_us"] = Percentile(sendToRing, 0.99) * 1000.0;
    state.counters["recv_to_ring_p99_us"] = Percentile(recvToRing, 0.99) * 1000.0;
    state.counters["lost_bytes"] = double(lost);
    BenchMeasure::FailOnLoss(state, double(lost), "bytes");
}
BENCHMARK(BM_HWTCPIPPacedLatency)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
