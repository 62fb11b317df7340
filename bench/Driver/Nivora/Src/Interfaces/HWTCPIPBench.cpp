// 100 MB over loopback into the TCP/IP interface's ring buffer, beside the
// same transfer into a plain recv loop that fills a ring buffer of the same
// size read by the same reader (and, for reference, one that drops what it
// receives); and the time from a paced sender's send to the bytes standing
// in the ring buffer.
//
// The sender, the receiving thread and the ring's reader each run on a CPU
// of their own: by default the first three the process may use (so
// "taskset -c 12-14" places them on 12, 13 and 14), or those given by
// --cpus=SENDER,RECEIVER,READER; --cpus=none leaves them to the scheduler.
// A loaded machine's scheduler must not decide which receiver wins.
#include "Src/Interfaces/HWTCPIP.h"

#include "Base/XJAutoLock.h"
#include "Base/XJExactTime.h"
#include "BenchSupport/BenchMeasure.h"
#include "BenchSupport/BenchSensorHooks.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <string>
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

// CPUs of the sender, the receiving thread and the reader; -1: unplaced.
struct Placement {
    int sender = -1;
    int receiver = -1;
    int reader = -1;
};
Placement g_Cpus;

void PinCurrentThread(int cpu)
{
    if (cpu < 0) {
        return;
    }
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(cpu, &set);
    pthread_setaffinity_np(pthread_self(), sizeof set, &set);
}

// Places the calling thread on cpu for its lifetime, then gives it back
// the CPUs it had.
class ScopedPin {
public:
    explicit ScopedPin(int cpu) : m_Active(cpu >= 0)
    {
        if (m_Active) {
            pthread_getaffinity_np(pthread_self(), sizeof m_Saved, &m_Saved);
            PinCurrentThread(cpu);
        }
    }
    ~ScopedPin()
    {
        if (m_Active) {
            pthread_setaffinity_np(pthread_self(), sizeof m_Saved, &m_Saved);
        }
    }
    ScopedPin(const ScopedPin&) = delete;
    ScopedPin& operator=(const ScopedPin&) = delete;

private:
    bool m_Active;
    cpu_set_t m_Saved{};
};

// The first three CPUs of the process's mask, when it has three.
Placement DefaultPlacement()
{
    Placement p;
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0) {
        return p;
    }
    int found[3];
    int n = 0;
    for (int cpu = 0; cpu < CPU_SETSIZE && n < 3; ++cpu) {
        if (CPU_ISSET(cpu, &set)) {
            found[n++] = cpu;
        }
    }
    if (n == 3) {
        p.sender = found[0];
        p.receiver = found[1];
        p.reader = found[2];
    }
    return p;
}

// "--cpus=S,R,C" or "--cpus=none"; false for anything else.
bool ParsePlacement(const std::string& value, Placement& out)
{
    if (value == "none") {
        out = Placement();
        return true;
    }
    Placement p;
    char tail = 0;
    if (std::sscanf(value.c_str(), "%d,%d,%d%c", &p.sender, &p.receiver, &p.reader, &tail) != 3 || p.sender < 0 ||
        p.receiver < 0 || p.reader < 0) {
        return false;
    }
    out = p;
    return true;
}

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
        if (!m_Placed) {
            // The socket thread that serves the interface: the receiver.
            PinCurrentThread(g_Cpus.receiver);
            m_Placed = true;
        }
        StoreInRing(*source, data, length, receiveTime);
        const double now = GetSystemTimeMs(true);
        m_RingLatencyMs.push_back(now - receiveTime);
        if (m_Stamped) {
            NoteStamps(static_cast<const uint8*>(data), length, now);
        }
        // Sequentially consistent with WaitStored's target and look: one
        // of the two sees the other, so the waiter is never left asleep.
        const int64 stored = m_Stored.fetch_add(length) + length;
        if (stored >= m_Target.load()) {
            std::lock_guard<std::mutex> lock(m_DoneLock);
            m_Done.notify_all();
        }
        return true;
    }

    // Sleeps until bytes are stored or the time is up: a waiter that polls
    // would take CPU from the threads measured.
    bool WaitStored(int64 bytes, double timeoutMs)
    {
        m_Target.store(bytes);
        std::unique_lock<std::mutex> lock(m_DoneLock);
        return m_Done.wait_for(lock, std::chrono::duration<double, std::milli>(timeoutMs),
                               [&] { return m_Stored.load() >= bytes; });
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
    std::atomic<int64> m_Target{INT64_MAX};
    std::mutex m_DoneLock;
    std::condition_variable m_Done;
    bool m_Placed = false;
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
    PinCurrentThread(g_Cpus.sender);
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

void PrefaultRing(XJRingBuffer& ring)
{
    // A sensor's ring buffer is allocated once and stays: touch every page
    // before timing, so that first-touch faults are not counted.
    std::vector<uint8> zeros(1 << 20);
    for (int32 done = 0; done < kRingSize; done += int32(zeros.size())) {
        ring.Write(zeros.data(), int32(zeros.size()), true);
    }
    ring.Clear();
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
        PrefaultRing(hw.m_RingBuffer);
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
        PinCurrentThread(g_Cpus.reader);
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
//
// pollFirst: the socket is non-blocking and waited for with poll, each
// recv stamped before it is made and the socket read until a short piece,
// as an event-driven receiver does; its figures say what the interface's
// time from receive to ring can be at best. Without it the stamp follows
// recv and the latency is the store's alone.

// One transfer of kTotalBytes: wall and process CPU time, bytes lost, the
// time from receive to ring of each store.
struct Transfer {
    double ms = 0.0;
    double cpuMs = 0.0;
    int64 lost = 0;
    std::vector<double> latencies;
};

bool PlainTransfer(bool pollFirst, Transfer& t)
{
    PlainPair pair;
    XJRingBuffer ring;
    if (!pair.Open() || ring.Create(kRingSize) != XJRingBuffer::kOk) {
        return false;
    }
    PrefaultRing(ring);
    t.latencies.reserve(1 << 16);
    RingReader reader(ring);
    ScopedPin asReceiver(g_Cpus.receiver);
    const double cpu0 = BenchMeasure::CpuMs(CLOCK_PROCESS_CPUTIME_ID);
    const double start = GetSystemTimeMs(true);
    std::thread sender([&pair] { SendAll(pair.tx, kTotalBytes); });
    std::vector<uint8> piece(size_t(HWTCPIP::kMaxStreamPiece));
    int64 received = 0;
    bool drained = true;
    while (received < kTotalBytes) {
        if (pollFirst && drained) {
            pollfd p{pair.rx, POLLIN, 0};
            if (::poll(&p, 1, 5000) <= 0) {
                break;
            }
        }
        const double stampBefore = GetSystemTimeMs(true);
        const ssize_t n = ::recv(pair.rx, piece.data(), piece.size(), pollFirst ? MSG_DONTWAIT : 0);
        if (n < 0 && pollFirst && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            drained = true;
            continue;
        }
        if (n <= 0) {
            break;
        }
        drained = size_t(n) < piece.size();
        const double receiveTime = pollFirst ? stampBefore : GetSystemTimeMs(true);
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
        }
        ring.Unlock(XJRingBuffer::kLockWrite);
        t.latencies.push_back(GetSystemTimeMs(true) - receiveTime);
        received += n;
        t.lost += remaining;
    }
    t.ms = GetSystemTimeMs(true) - start;
    sender.join();
    t.cpuMs = BenchMeasure::CpuMs(CLOCK_PROCESS_CPUTIME_ID) - cpu0;
    t.lost += kTotalBytes - received + ring.GetLostBytes();
    return true;
}

void RunPlainRecvLoop(benchmark::State& state, bool pollFirst)
{
    double seconds = 0.0;
    double cpuMs = 0.0;
    int64 lost = 0;
    std::vector<double> latencies;
    for (auto _ : state) {
        Transfer t;
        if (!PlainTransfer(pollFirst, t)) {
            state.SkipWithError("loopback connection failed");
            break;
        }
        state.SetIterationTime(t.ms / 1000.0);
        seconds += t.ms / 1000.0;
        cpuMs += t.cpuMs;
        lost += t.lost;
        latencies.insert(latencies.end(), t.latencies.begin(), t.latencies.end());
    }
    state.SetBytesProcessed(int64(state.iterations()) * kTotalBytes);
    state.counters["cpu_ms_per_100MB"] = CpuMsPer100MB(cpuMs, int64(state.iterations()));
    state.counters["stores"] = double(latencies.size());
    state.counters["recv_to_ring_p50_us"] = Percentile(latencies, 0.50) * 1000.0;
    state.counters["recv_to_ring_p99_us"] = Percentile(latencies, 0.99) * 1000.0;
    BenchMeasure::FailOnLoss(state, double(lost), "bytes");
}

void BM_PlainRecvLoop(benchmark::State& state)
{
    RunPlainRecvLoop(state, false);
}
BENCHMARK(BM_PlainRecvLoop)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_PlainPollRecvLoop(benchmark::State& state)
{
    RunPlainRecvLoop(state, true);
}
BENCHMARK(BM_PlainPollRecvLoop)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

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
        ScopedPin asReceiver(g_Cpus.receiver);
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

// The interface's transfer; false when it did not open. Bytes that did not
// arrive within 60 s count as lost, as do those the store overwrote before
// the reader took them.
bool InterfaceTransfer(Transfer& t)
{
    Connected rig;
    if (!rig.Open()) {
        return false;
    }
    RingReader reader(rig.hw.m_RingBuffer);
    const double cpu0 = BenchMeasure::CpuMs(CLOCK_PROCESS_CPUTIME_ID);
    const double start = GetSystemTimeMs(true);
    std::thread sender([&rig] { SendAll(rig.peer, kTotalBytes); });
    rig.sink.WaitStored(kTotalBytes, 60000.0);
    t.ms = GetSystemTimeMs(true) - start;
    sender.join();
    t.cpuMs = BenchMeasure::CpuMs(CLOCK_PROCESS_CPUTIME_ID) - cpu0;
    t.lost = std::max<int64>(kTotalBytes - rig.sink.Stored(), 0) + rig.hw.m_RingBuffer.GetLostBytes();
    t.latencies = std::move(rig.sink.RingLatencyMs());
    return true;
}

// Each iteration is a pair: the interface's transfer and the plain recv
// loop's, in turns first, so that both meet the same moment of a loaded
// machine. vs_plain_recv is the median of the pairs' ratios (one pair that
// a burst of load hit does not decide it), vs_plain_recv_sum compares the
// pairs' total times.
void BM_HWTCPIPReceive(benchmark::State& state)
{
    double seconds = 0.0;
    double pairedPlainSeconds = 0.0;
    double cpuMs = 0.0;
    double pairedPlainCpuMs = 0.0;
    std::vector<double> latencies;
    std::vector<double> pairRatios;
    int64 lost = 0;
    for (auto _ : state) {
        Transfer ours;
        Transfer plain;
        const bool plainFirst = pairRatios.size() % 2 == 1;
        if ((plainFirst && !PlainTransfer(false, plain)) || !InterfaceTransfer(ours) ||
            (!plainFirst && !PlainTransfer(false, plain))) {
            state.SkipWithError("interface did not open");
            break;
        }
        state.SetIterationTime(ours.ms / 1000.0);
        seconds += ours.ms / 1000.0;
        pairedPlainSeconds += plain.ms / 1000.0;
        cpuMs += ours.cpuMs;
        pairedPlainCpuMs += plain.cpuMs;
        pairRatios.push_back(ours.ms > 0.0 ? plain.ms / ours.ms : 0.0);
        lost += ours.lost + plain.lost;
        latencies.insert(latencies.end(), ours.latencies.begin(), ours.latencies.end());
    }
    state.SetBytesProcessed(int64(state.iterations()) * kTotalBytes);
    const double bytesPerSecond = seconds > 0.0 ? double(state.iterations()) * double(kTotalBytes) / seconds : 0.0;
    if (seconds > 0.0) {
        state.counters["vs_plain_recv"] = BenchMeasure::Percentile(pairRatios, 0.5);
        state.counters["vs_plain_recv_sum"] = pairedPlainSeconds / seconds;
        state.counters["vs_plain_recv_pair_min"] = *std::min_element(pairRatios.begin(), pairRatios.end());
        state.counters["vs_plain_recv_pair_max"] = *std::max_element(pairRatios.begin(), pairRatios.end());
    }
    if (g_DiscardBytesPerSecond > 0.0) {
        state.counters["vs_recv_discard"] = bytesPerSecond / g_DiscardBytesPerSecond;
    }
    const double cpuPer100MB = CpuMsPer100MB(cpuMs, int64(state.iterations()));
    state.counters["cpu_ms_per_100MB"] = cpuPer100MB;
    if (cpuMs > 0.0) {
        state.counters["cpu_vs_plain_recv"] = pairedPlainCpuMs / cpuMs;
    }
    state.counters["stores"] = double(latencies.size());
    state.counters["recv_to_ring_p50_us"] = Percentile(latencies, 0.50) * 1000.0;
    state.counters["recv_to_ring_p99_us"] = Percentile(latencies, 0.99) * 1000.0;
    state.counters["lost_bytes"] = double(lost);
    BenchMeasure::FailOnLoss(state, double(lost), "bytes");
}
BENCHMARK(BM_HWTCPIPReceive)->UseManualTime()->Iterations(7)->Unit(benchmark::kMillisecond);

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
        ScopedPin asSender(g_Cpus.sender);
        for (int i = 0; i < kFrames; ++i) {
            uint8 frame[16] = {};
            const double now = GetSystemTimeMs(true);
            std::memcpy(frame, &now, sizeof now);
            ::send(rig.peer, frame, sizeof frame, MSG_NOSIGNAL);
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
        rig.sink.WaitStored(int64(kFrames) * 16, 5000.0);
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

int main(int argc, char** argv)
{
    g_Cpus = DefaultPlacement();
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        static const std::string kFlag = "--cpus=";
        if (arg.compare(0, kFlag.size(), kFlag) == 0) {
            if (!ParsePlacement(arg.substr(kFlag.size()), g_Cpus)) {
                std::fprintf(stderr, "--cpus takes SENDER,RECEIVER,READER or none\n");
                return 2;
            }
            continue;
        }
        argv[kept++] = argv[i];
    }
    argc = kept;
    std::fprintf(stderr, "threads on CPUs: sender %d, receiver %d, reader %d (-1: unplaced)\n", g_Cpus.sender,
                 g_Cpus.receiver, g_Cpus.reader);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
