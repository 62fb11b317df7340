// The TCP/IP interface's ring buffer fed over loopback, beside a plain recv
// loop that fills a ring buffer of the same size read by the same reader
// (and, for reference, one that drops what it receives), in segments that
// take turns on connections that stay open; and the time from a paced
// sender's send to the bytes standing in the ring buffer.
//
// The sender, the receiving thread and the ring's reader each run on a CPU
// of their own: by default the first three the process may use (so
// "taskset -c 12-14" places them on 12, 13 and 14), or those given by
// --cpus=SENDER,RECEIVER,READER; --cpus=none leaves them to the scheduler.
// A loaded machine's scheduler must not decide which receiver wins.
// --pairs prints each pair's times, CPU, sleeps and preemptions.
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
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <string>
#include <sys/resource.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// Each side keeps one connection, warmed once by kWarmUpBytes, for all its
// segments; the two sides take turns segment by segment, so that both meet
// the same moments of a loaded machine, in the same state of their
// connections. A segment sends kWarmBytes untimed, so that the receiver
// runs in its steady state, then kTimedBytes, timed on the receiving
// thread from the store that completes the warm bytes to the last store.
constexpr int64 kWarmUpBytes = 64LL * 1024 * 1024;
constexpr int64 kWarmBytes = 8LL * 1024 * 1024;
constexpr int64 kTimedBytes = 64LL * 1024 * 1024;
constexpr int64 kSegmentBytes = kWarmBytes + kTimedBytes;
// Large sends keep the sender ahead of either receiver, so that a segment
// stays bound by its receiver: with 64 KiB sends most segments settled
// with a receiver woken for each packet, timing the sender instead.
constexpr int kSendChunk = 1024 * 1024;
// Room for a whole segment: a reader that the loaded machine holds up
// costs time, never bytes, so a loss shows a fault of the read path. Each
// segment begins with the ring read empty.
constexpr int32 kRingSize = 128 * 1024 * 1024;
static_assert(kSegmentBytes < kRingSize && kWarmUpBytes < kRingSize, "a segment fits in the ring");

// CPUs of the sender, the receiving thread and the reader; -1: unplaced.
struct Placement {
    int sender = -1;
    int receiver = -1;
    int reader = -1;
};
Placement g_Cpus;
// Read size of the plain loops: the best of 16 KiB to 1 MiB here (256 KiB
// and 512 KiB alike, 32 KiB at half their rate); --plain_piece sets another.
int g_PlainPiece = 256 * 1024;
// --pairs: each pair's times on stderr.
bool g_PrintPairs = false;

// What the calling thread has used: CPU time and the times it slept
// (voluntary switches) or was put aside (involuntary ones).
struct ThreadUse {
    double cpuMs = 0.0;
    long slept = 0;
    long preempted = 0;

    static ThreadUse Now()
    {
        rusage r{};
        getrusage(RUSAGE_THREAD, &r);
        ThreadUse u;
        u.cpuMs = double(r.ru_utime.tv_sec + r.ru_stime.tv_sec) * 1000.0 +
                  double(r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1000.0;
        u.slept = r.ru_nvcsw;
        u.preempted = r.ru_nivcsw;
        return u;
    }
    ThreadUse operator-(const ThreadUse& o) const
    {
        ThreadUse d;
        d.cpuMs = cpuMs - o.cpuMs;
        d.slept = slept - o.slept;
        d.preempted = preempted - o.preempted;
        return d;
    }
};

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
// A segment is timed on the receiving thread, as the plain loop times its
// own, from the store that completes its warm-up to its last store, so that
// no waiter's wake-up is counted.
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
        // Only this thread writes the count; the times are noted before it
        // is published, so that a waiter that sees it sees them. Sequentially
        // consistent with WaitStored's target and look: one of the two sees
        // the other, so the waiter is never left asleep.
        const int64 target = m_Target.load();
        const int64 stored = m_Stored.load() + length;
        if (!m_Warm.load() && stored >= m_WarmEnd.load()) {
            m_Warm.store(true);
            m_WarmEndMs = now;
            m_WarmEndUse = ThreadUse::Now();
        }
        const bool done = stored >= target;
        if (done) {
            m_DoneMs = now;
            m_TimedUse = ThreadUse::Now() - m_WarmEndUse;
        }
        m_Stored.store(stored);
        if (done) {
            std::lock_guard<std::mutex> lock(m_DoneLock);
            m_Done.notify_all();
        }
        return true;
    }

    // The next warmBytes + timedBytes, before their sender starts (the
    // target last: a store that sees it sees the rest).
    void ExpectSegment(int64 warmBytes, int64 timedBytes)
    {
        const int64 stored = m_Stored.load();
        m_WarmEnd.store(stored + warmBytes);
        m_Warm.store(false);
        m_Target.store(stored + warmBytes + timedBytes);
    }

    // Sleeps until the expected bytes are stored or the time is up: a waiter
    // that polls would take CPU from the threads measured.
    bool WaitStored(double timeoutMs)
    {
        const int64 bytes = m_Target.load();
        std::unique_lock<std::mutex> lock(m_DoneLock);
        return m_Done.wait_for(lock, std::chrono::duration<double, std::milli>(timeoutMs),
                               [&] { return m_Stored.load() >= bytes; });
    }
    // The timed part of the segment; valid after WaitStored returned true.
    double TimedMs() const { return m_DoneMs - m_WarmEndMs; }
    const ThreadUse& TimedUse() const { return m_TimedUse; }

    // Frames of 16 bytes that begin with the sender's send time (double, ms).
    void ExpectStampedFrames() { m_Stamped = true; }
    int64 Stored() const { return m_Stored.load(std::memory_order_acquire); }
    // Written by the socket thread; taken between segments only, when all
    // the bytes sent have been stored.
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
    std::atomic<int64> m_WarmEnd{0};
    std::atomic<bool> m_Warm{false};
    // Written by the receiving thread before it notifies m_Done.
    double m_WarmEndMs = 0.0;
    double m_DoneMs = 0.0;
    ThreadUse m_WarmEndUse;
    ThreadUse m_TimedUse;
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

// Sends total bytes, counting them in sent; the sender's use of its thread
// goes to use.
void SendAll(int fd, int64 total, std::atomic<int64>* sent = nullptr, ThreadUse* use = nullptr)
{
    PinCurrentThread(g_Cpus.sender);
    const ThreadUse start = ThreadUse::Now();
    std::vector<char> chunk(kSendChunk, 'x');
    for (int64 done = 0; done < total;) {
        const ssize_t n = ::send(fd, chunk.data(), size_t(std::min<int64>(kSendChunk, total - done)), MSG_NOSIGNAL);
        if (n <= 0) {
            break;
        }
        done += n;
        if (sent) {
            sent->store(done);
        }
    }
    if (use) {
        *use = ThreadUse::Now() - start;
    }
}

// A segment begins with the receiver behind: the sender fills the
// connection's buffers while nobody reads, so that both receivers start by
// draining a backlog, bound by their own speed. (Started with the receiver
// asleep, a loopback transfer often settles with a receiver woken for each
// packet and a sender that does the whole network stack's work, where the
// sender's speed decides the time; either state holds once it is reached.)
// Returns once the sender made no progress for 5 ms, or after a second.
void AwaitSenderBlocked(const std::atomic<int64>& sent, int64 total)
{
    XJExactTimeDiff watch;
    int64 last = -1;
    XJExactTimeDiff still;
    while (watch.GetTimeDiff() < 1000.0) {
        const int64 now = sent.load();
        if (now >= total) {
            return;
        }
        if (now != last) {
            last = now;
            still = XJExactTimeDiff();
        } else if (now > 0 && still.GetTimeDiff() > 5.0) {
            return;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
}

// Slowest over fastest; 0 without samples.
double Spread(const std::vector<double>& v)
{
    if (v.empty()) {
        return 0.0;
    }
    const auto range = std::minmax_element(v.begin(), v.end());
    return *range.first > 0.0 ? *range.second / *range.first : 0.0;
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

    // Between segments: true once bytes have been read in all.
    bool WaitRead(int64 bytes, double timeoutMs) const
    {
        XJExactTimeDiff watch;
        while (m_Read.load() < bytes) {
            if (watch.GetTimeDiff() > timeoutMs) {
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

private:
    // Consumes in place, as the plain loop drops what it received: the
    // measure is the interface and the ring store, not a reader's copy.
    // Woken by each store; the long time-out only ends an idle reader,
    // which would otherwise take turns with the other side's on its CPU.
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
                m_Ring.GetDataEvent().Wait(20);
            }
        }
    }

    XJRingBuffer& m_Ring;
    std::atomic<bool> m_Stop{false};
    std::atomic<int64> m_Read{0};
    std::thread m_Thread;
};

// CPU time of the whole process (sender, receiver, reader) over segments of
// kSegmentBytes, in ms per 100 MB: steadier than the wall time on a loaded
// machine.
double CpuMsPer100MB(double cpuMs, int64 segments)
{
    return segments > 0 ? cpuMs * double(100LL * 1024 * 1024) / (double(segments) * double(kSegmentBytes)) : 0.0;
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

// One segment: the timed part's wall time, bytes lost, the time from
// receive to ring of each store, the process's CPU time over the whole
// segment, the receiving thread's use over the timed part and the sender's
// over all.
struct Segment {
    double ms = 0.0;
    double cpuMs = 0.0;
    int64 lost = 0;
    std::vector<double> latencies;
    ThreadUse receiver;
    ThreadUse sender;
};

// A receiver of segments.
class Receiver {
public:
    virtual ~Receiver() = default;
    // Receives warmBytes untimed, then timedBytes.
    virtual void Run(int64 warmBytes, int64 timedBytes, Segment& s) = 0;
};

// How the plain loop receives.
enum class PlainMode {
    // Blocking recv, each read copied into the ring.
    Recv,
    // Non-blocking recv after poll, as an event-driven receiver does.
    PollRecv,
    // Blocking recv into one reused buffer, the bytes dropped.
    Discard,
};

// A plain recv loop that keeps what it receives where a reader can take it,
// doing the interface's work without its machinery: reads of at most one
// interface piece into a buffer of that size, each copied into a ring of
// the interface's size with its time, as the interface's owner stores it,
// and consumed by the same reader. (Receiving straight into the ring's free
// space measured slower here: the kernel's copy into memory the cache does
// not hold costs more than a copy out of a warm buffer.)
//
// PollRecv: each recv stamped before it is made and the socket read until a
// short piece, as an event-driven receiver does; its figures say what the
// interface's time from receive to ring can be at best. Otherwise the stamp
// follows recv and the latency is the store's alone.
class PlainSide : public Receiver {
public:
    explicit PlainSide(PlainMode mode = PlainMode::Recv) : m_Mode(mode) {}

    bool Open()
    {
        if (!m_Pair.Open() || m_Ring.Create(kRingSize) != XJRingBuffer::kOk) {
            return false;
        }
        PrefaultRing(m_Ring);
        m_Storage.resize(size_t(g_PlainPiece) + kPage);
        m_PieceSize = size_t(g_PlainPiece);
        m_Reader = std::make_unique<RingReader>(m_Ring);
        return true;
    }

    // Receives one segment on the calling thread, placed on the receiver's CPU.
    void Run(int64 warmBytes, int64 timedBytes, Segment& s) override
    {
        const int64 total = warmBytes + timedBytes;
        const bool poll = m_Mode == PlainMode::PollRecv;
        const bool keep = m_Mode != PlainMode::Discard;
        const int64 lost0 = m_Ring.GetLostBytes();
        ScopedPin asReceiver(g_Cpus.receiver);
        const double cpu0 = BenchMeasure::CpuMs(CLOCK_PROCESS_CPUTIME_ID);
        std::atomic<int64> sent{0};
        std::thread sender([this, total, &sent, &s] { SendAll(m_Pair.tx, total, &sent, &s.sender); });
        AwaitSenderBlocked(sent, total);
        int64 received = 0;
        bool drained = true;
        bool warm = false;
        double warmEnd = 0.0;
        double done = 0.0;
        ThreadUse warmUse;
        while (received < total) {
            if (poll && drained) {
                pollfd p{m_Pair.rx, POLLIN, 0};
                if (::poll(&p, 1, 5000) <= 0) {
                    break;
                }
            }
            const double stampBefore = GetSystemTimeMs(true);
            PlacePiece();
            const ssize_t n = ::recv(m_Pair.rx, m_Piece, m_PieceSize, poll ? MSG_DONTWAIT : 0);
            if (n < 0 && poll && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                drained = true;
                continue;
            }
            if (n <= 0) {
                break;
            }
            drained = size_t(n) < m_PieceSize;
            const double receiveTime = poll ? stampBefore : GetSystemTimeMs(true);
            if (keep) {
                s.lost += Store(int32(n), receiveTime);
            }
            const double now = GetSystemTimeMs(true);
            if (keep) {
                s.latencies.push_back(now - receiveTime);
            }
            received += n;
            if (!warm && received >= warmBytes) {
                warm = true;
                warmEnd = now;
                warmUse = ThreadUse::Now();
            }
            done = now;
        }
        s.ms = done - warmEnd;
        s.receiver = ThreadUse::Now() - warmUse;
        sender.join();
        s.cpuMs = BenchMeasure::CpuMs(CLOCK_PROCESS_CPUTIME_ID) - cpu0;
        s.lost += total - received;
        if (keep) {
            m_Kept += received;
            // The next segment begins with the ring read empty.
            if (!m_Reader->WaitRead(m_Kept, 60000.0)) {
                s.lost += m_Kept - m_Reader->Read();
            }
            s.lost += m_Ring.GetLostBytes() - lost0;
        }
    }

private:
    static constexpr uintptr_t kPage = 4096;

    // Half a page from where the store into the ring begins, as the
    // interface places its pieces: a buffer that begins at about the same
    // offset in a page copies at a third of the speed, and a busy stream
    // keeps the offset from read to read.
    void PlacePiece()
    {
        int32 room = 0;
        const uintptr_t dest = reinterpret_cast<uintptr_t>(m_Ring.GetWritePointer(room, true));
        const uintptr_t base = reinterpret_cast<uintptr_t>(m_Storage.data());
        m_Piece = m_Storage.data() + ((dest + kPage / 2 - base) & (kPage - 1));
    }

    // Bytes that did not fit.
    int32 Store(int32 n, double receiveTime)
    {
        m_Ring.Lock(XJRingBuffer::kLockWrite);
        const uint8* from = m_Piece;
        int32 remaining = n;
        while (remaining > 0) {
            int32 room = 0;
            uint8* dest = m_Ring.GetWritePointer(room, false);
            if (!dest || room <= 0) {
                break;
            }
            const int32 part = std::min(room, remaining);
            std::memcpy(dest, from, size_t(part));
            m_Ring.CommitWrite(part, &receiveTime);
            from += part;
            remaining -= part;
        }
        m_Ring.Unlock(XJRingBuffer::kLockWrite);
        return remaining;
    }

    const PlainMode m_Mode;
    PlainPair m_Pair;
    XJRingBuffer m_Ring;
    std::vector<uint8> m_Storage;
    uint8* m_Piece = nullptr;
    size_t m_PieceSize = 0;
    int64 m_Kept = 0;
    // Declared after the ring, so that it stops before the ring goes.
    std::unique_ptr<RingReader> m_Reader;
};

// The interface as TCP client of a loopback listener, with its ring's reader.
class InterfaceSide : public Receiver {
public:
    bool Open()
    {
        if (!m_Rig.Open()) {
            return false;
        }
        m_Reader = std::make_unique<RingReader>(m_Rig.hw.m_RingBuffer);
        return true;
    }

    // Sends one segment to the interface and waits until it is stored and
    // read; bytes that did not arrive within 60 s count as lost, as do those
    // the store overwrote before the reader took them.
    void Run(int64 warmBytes, int64 timedBytes, Segment& s) override
    {
        const int64 total = warmBytes + timedBytes;
        const int64 stored0 = m_Rig.sink.Stored();
        const int64 lost0 = m_Rig.hw.m_RingBuffer.GetLostBytes();
        const double cpu0 = BenchMeasure::CpuMs(CLOCK_PROCESS_CPUTIME_ID);
        m_Rig.sink.ExpectSegment(warmBytes, timedBytes);
        std::atomic<int64> sent{0};
        std::thread sender;
        {
            // Holding the read lock keeps the socket thread from reading.
            XJAutoLock noReads(m_Rig.hw.GetReadLock());
            sender = std::thread([this, total, &sent, &s] { SendAll(m_Rig.peer, total, &sent, &s.sender); });
            AwaitSenderBlocked(sent, total);
        }
        const bool complete = m_Rig.sink.WaitStored(60000.0);
        sender.join();
        s.cpuMs = BenchMeasure::CpuMs(CLOCK_PROCESS_CPUTIME_ID) - cpu0;
        s.ms = complete ? m_Rig.sink.TimedMs() : 60000.0;
        s.receiver = m_Rig.sink.TimedUse();
        const int64 stored = m_Rig.sink.Stored();
        s.lost += std::max<int64>(total - (stored - stored0), 0);
        if (complete) {
            // Every byte sent is stored: the socket thread appends no more.
            s.latencies.swap(m_Rig.sink.RingLatencyMs());
            m_Rig.sink.RingLatencyMs().clear();
        }
        if (!m_Reader->WaitRead(stored, 60000.0)) {
            s.lost += stored - m_Reader->Read();
        }
        s.lost += m_Rig.hw.m_RingBuffer.GetLostBytes() - lost0;
    }

private:
    Connected m_Rig;
    std::unique_ptr<RingReader> m_Reader;
};

// The figures of a run of segments of one receiver.
struct Totals {
    double seconds = 0.0;
    double cpuMs = 0.0;
    int64 lost = 0;
    std::vector<double> ms;
    std::vector<double> latencies;

    void Add(Segment& s)
    {
        seconds += s.ms / 1000.0;
        cpuMs += s.cpuMs;
        lost += s.lost;
        ms.push_back(s.ms);
        latencies.insert(latencies.end(), s.latencies.begin(), s.latencies.end());
    }
    double BytesPerSecond() const { return seconds > 0.0 ? double(ms.size()) * double(kTimedBytes) / seconds : 0.0; }
};

void ReportLatencies(benchmark::State& state, Totals& t)
{
    state.counters["stores"] = double(t.latencies.size());
    state.counters["recv_to_ring_p50_us"] = Percentile(t.latencies, 0.50) * 1000.0;
    state.counters["recv_to_ring_p99_us"] = Percentile(t.latencies, 0.99) * 1000.0;
}

double g_DiscardBytesPerSecond = 0.0;

void RunPlainLoop(benchmark::State& state, PlainMode mode)
{
    PlainSide side(mode);
    if (!side.Open()) {
        state.SkipWithError("loopback connection failed");
        return;
    }
    Segment warmUp;
    side.Run(kWarmUpBytes, 0, warmUp);
    Totals t;
    t.lost += warmUp.lost;
    for (auto _ : state) {
        Segment s;
        side.Run(kWarmBytes, kTimedBytes, s);
        state.SetIterationTime(s.ms / 1000.0);
        t.Add(s);
    }
    state.SetBytesProcessed(int64(state.iterations()) * kTimedBytes);
    state.counters["cpu_ms_per_100MB"] = CpuMsPer100MB(t.cpuMs, int64(state.iterations()));
    if (mode == PlainMode::Discard) {
        g_DiscardBytesPerSecond = t.BytesPerSecond();
    } else {
        ReportLatencies(state, t);
    }
    BenchMeasure::FailOnLoss(state, double(t.lost), "bytes");
}

void BM_PlainRecvLoop(benchmark::State& state)
{
    RunPlainLoop(state, PlainMode::Recv);
}
BENCHMARK(BM_PlainRecvLoop)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

void BM_PlainPollRecvLoop(benchmark::State& state)
{
    RunPlainLoop(state, PlainMode::PollRecv);
}
BENCHMARK(BM_PlainPollRecvLoop)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

// The floor: the same recv calls into one reused buffer, the bytes dropped.
// Does less than any receiver that keeps its data; shown for reference.
void BM_PlainRecvDiscard(benchmark::State& state)
{
    RunPlainLoop(state, PlainMode::Discard);
}
BENCHMARK(BM_PlainRecvDiscard)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

// One line per pair: times, the receiving thread's CPU ms, sleeps and
// preemptions over the timed bytes, the sender's over its segment.
void PrintPair(size_t index, bool secondFirst, const char* names[2], const Segment& a, const Segment& b)
{
    auto side = [](const Segment& s) {
        char text[160];
        std::snprintf(text, sizeof text, "%6.1f ms, %4zu stores, rx %5.1f ms %4ld/%ld, tx %5.1f ms %4ld/%ld", s.ms,
                      s.latencies.size(), s.receiver.cpuMs, s.receiver.slept, s.receiver.preempted, s.sender.cpuMs,
                      s.sender.slept, s.sender.preempted);
        return std::string(text);
    };
    std::fprintf(stderr, "pair %zu (%s first): %s %s | %s %s | %.3f\n", index, names[secondFirst ? 1 : 0], names[0],
                 side(a).c_str(), names[1], side(b).c_str(), a.ms > 0.0 ? b.ms / a.ms : 0.0);
}

// The pairs of a run: segment times of each side and b's time over a's.
struct Pairs {
    Totals a;
    Totals b;
    std::vector<double> ratios;
};

// Each iteration is a pair: a segment of a and one of b, in turns first,
// both on connections that stay open and warm.
Pairs RunPairs(benchmark::State& state, Receiver& a, Receiver& b, const char* names[2])
{
    Pairs p;
    {
        Segment wa;
        Segment wb;
        a.Run(kWarmUpBytes, 0, wa);
        b.Run(kWarmUpBytes, 0, wb);
        p.a.lost += wa.lost;
        p.b.lost += wb.lost;
    }
    for (auto _ : state) {
        Segment sa;
        Segment sb;
        const bool secondFirst = p.ratios.size() % 2 == 1;
        if (secondFirst) {
            b.Run(kWarmBytes, kTimedBytes, sb);
        }
        a.Run(kWarmBytes, kTimedBytes, sa);
        if (!secondFirst) {
            b.Run(kWarmBytes, kTimedBytes, sb);
        }
        state.SetIterationTime(sa.ms / 1000.0);
        p.ratios.push_back(sa.ms > 0.0 ? sb.ms / sa.ms : 0.0);
        if (g_PrintPairs) {
            PrintPair(p.ratios.size(), secondFirst, names, sa, sb);
        }
        p.a.Add(sa);
        p.b.Add(sb);
    }
    state.SetBytesProcessed(int64(state.iterations()) * kTimedBytes);
    return p;
}

// The median of the pairs' ratios as name (one pair that a burst of load
// hit does not decide it), the pairs' extremes, the ratio of the summed
// times, and spread_* with each side's slowest segment over its fastest: a
// pair's ratio cannot be steadier than the two times it divides.
double ReportPairs(benchmark::State& state, Pairs& p, const std::string& name, const char* names[2])
{
    const double ratio = BenchMeasure::Percentile(p.ratios, 0.5);
    if (p.a.seconds > 0.0) {
        state.counters[name] = ratio;
        state.counters[name + "_sum"] = p.b.seconds / p.a.seconds;
        state.counters[name + "_pair_min"] = *std::min_element(p.ratios.begin(), p.ratios.end());
        state.counters[name + "_pair_max"] = *std::max_element(p.ratios.begin(), p.ratios.end());
        state.counters[std::string("spread_") + names[0]] = Spread(p.a.ms);
        state.counters[std::string("spread_") + names[1]] = Spread(p.b.ms);
    }
    return ratio;
}

void BM_HWTCPIPReceive(benchmark::State& state)
{
    InterfaceSide interface;
    PlainSide plain;
    if (!interface.Open() || !plain.Open()) {
        state.SkipWithError("interface did not open");
        return;
    }
    const char* names[2] = {"interface", "plain"};
    Pairs p = RunPairs(state, interface, plain, names);
    const double ratio = ReportPairs(state, p, "vs_plain_recv", names);
    if (g_DiscardBytesPerSecond > 0.0) {
        state.counters["vs_recv_discard"] = p.a.BytesPerSecond() / g_DiscardBytesPerSecond;
    }
    state.counters["cpu_ms_per_100MB"] = CpuMsPer100MB(p.a.cpuMs, int64(state.iterations()));
    if (p.a.cpuMs > 0.0) {
        state.counters["cpu_vs_plain_recv"] = p.b.cpuMs / p.a.cpuMs;
    }
    ReportLatencies(state, p.a);
    BenchMeasure::ReportFloor(state, "floor_vs_plain_recv", ratio, 0.95);
    BenchMeasure::ReportCeiling(state, "ceiling_recv_to_ring_p99_us", state.counters["recv_to_ring_p99_us"], 300.0);
    const int64 lost = p.a.lost + p.b.lost;
    state.counters["lost_bytes"] = double(lost);
    BenchMeasure::FailOnLoss(state, double(lost), "bytes");
}
BENCHMARK(BM_HWTCPIPReceive)->UseManualTime()->Iterations(61)->Unit(benchmark::kMillisecond);

// The plain loop paired with itself, as the interface is with it: how far
// from 1 the median and the pairs of two equal receivers stray on this
// machine, for reading the interface's figures.
void BM_PlainRecvSelfPairs(benchmark::State& state)
{
    PlainSide first;
    PlainSide second;
    if (!first.Open() || !second.Open()) {
        state.SkipWithError("loopback connection failed");
        return;
    }
    const char* names[2] = {"plain_a", "plain_b"};
    Pairs p = RunPairs(state, first, second, names);
    ReportPairs(state, p, "b_vs_a", names);
    BenchMeasure::FailOnLoss(state, double(p.a.lost + p.b.lost), "bytes");
}
BENCHMARK(BM_PlainRecvSelfPairs)->UseManualTime()->Iterations(61)->Unit(benchmark::kMillisecond);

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
        rig.sink.ExpectSegment(0, int64(kFrames) * 16);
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
        rig.sink.WaitStored(5000.0);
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
        if (arg == "--pairs") {
            g_PrintPairs = true;
            continue;
        }
        static const std::string kPieceFlag = "--plain_piece=";
        if (arg.compare(0, kPieceFlag.size(), kPieceFlag) == 0) {
            g_PlainPiece = std::atoi(arg.c_str() + kPieceFlag.size());
            if (g_PlainPiece <= 0) {
                std::fprintf(stderr, "--plain_piece takes a read size in bytes\n");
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
