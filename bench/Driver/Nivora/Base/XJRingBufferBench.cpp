// Ring buffer throughput with one writer and one reader thread in 4 KB
// chunks, beside a bare ring of the same shape copying the same chunks the
// same way (the ring's own copy: one memcpy per contiguous piece) from and
// into the same buffers on the same two cores. The writer follows the
// sensor core's protocol (pointer into the storage, commit with a receive
// time). BM_RingBufferVsBareRing times ours and two bare rings in turn and
// gives the ratios: every chunk carries its number at both ends, readers
// check each arrives once and in order, and the run fails (exit 1) when one
// does not.
#include "Base/XJRingBuffer.h"
#include "BenchSupport/BenchMeasure.h"

#include <benchmark/benchmark.h>

#include <immintrin.h>
#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

namespace {

constexpr int32 kChunk = 4096;
constexpr int32 kCapacity = 64 * 1024;

// Spins briefly, then gives the core away: the other side may have been
// preempted on this shared machine.
inline void Backoff(int& spins)
{
    if (++spins < 200) {
        _mm_pause();
    } else {
        std::this_thread::yield();
    }
}

// Reader and writer each on a core of their own, the same two cores for
// every benchmark of the pair: where the scheduler happens to put the two
// threads (one core or two, which two) otherwise decides the figure by a
// factor of four from one run to the next.
class PinnedPair {
public:
    PinnedPair()
    {
        pthread_getaffinity_np(pthread_self(), sizeof m_Saved, &m_Saved);
        int found = 0;
        for (int cpu = 0; cpu < CPU_SETSIZE && found < 2; ++cpu) {
            if (CPU_ISSET(cpu, &m_Saved)) {
                m_Cpu[found++] = cpu;
            }
        }
        m_Pinned = found == 2;
        if (m_Pinned) {
            Pin(pthread_self(), m_Cpu[0]);
        }
    }
    ~PinnedPair() { pthread_setaffinity_np(pthread_self(), sizeof m_Saved, &m_Saved); }
    PinnedPair(const PinnedPair&) = delete;
    PinnedPair& operator=(const PinnedPair&) = delete;

    // The writer's core, for the thread that was just started.
    void PinWriter(std::thread& writer) const
    {
        if (m_Pinned) {
            Pin(writer.native_handle(), m_Cpu[1]);
        }
    }

private:
    static void Pin(pthread_t thread, int cpu)
    {
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(cpu, &one);
        pthread_setaffinity_np(thread, sizeof one, &one);
    }

    cpu_set_t m_Saved;
    int m_Cpu[2] = {0, 0};
    bool m_Pinned = false;
};

// A size the compiler cannot see through: the bare ring's pieces then have
// run-time sizes, as the ring's have, and are copied by the same code.
inline int32 RunTimeSize(int32 n)
{
    asm volatile("" : "+r"(n));
    return n;
}

// The peer: a single-producer, single-consumer byte ring of XJRingBuffer's
// shape: capacity + 1 bytes from the same allocator, zeroed the same way,
// one byte always left empty, so that its chunks land at the same storage
// offsets and split at the end the same way; each side keeps the other's
// index as last seen. No locks, no time marks, no event: only the two
// copies (XJRingBuffer::CopyBytes, the ring's own, with run-time sizes)
// and the index lines travel between the cores.
class BareRing {
public:
    explicit BareRing(int32 capacity) : m_Size(capacity + 1), m_Storage(new uint8[size_t(capacity) + 1])
    {
        std::memset(m_Storage.get(), 0, size_t(m_Size));
    }

    // False while fewer than n bytes are free.
    bool Write(const uint8* src, int32 n)
    {
        n = RunTimeSize(n);
        const int32 w = m_WriteIndex.load(std::memory_order_relaxed);
        if (Used(w, m_ReadSeen) + n > m_Size - 1) {
            m_ReadSeen = m_ReadIndex.load(std::memory_order_acquire);
            if (Used(w, m_ReadSeen) + n > m_Size - 1) {
                return false;
            }
        }
        const int32 first = std::min(n, m_Size - w);
        XJRingBuffer::CopyBytes(m_Storage.get() + w, src, first);
        if (n > first) {
            XJRingBuffer::CopyBytes(m_Storage.get(), src + first, n - first);
        }
        m_WriteIndex.store(Wrap(w + n), std::memory_order_release);
        return true;
    }

    // False while fewer than n bytes are unread.
    bool Read(uint8* dst, int32 n)
    {
        n = RunTimeSize(n);
        const int32 r = m_ReadIndex.load(std::memory_order_relaxed);
        if (Used(m_WriteSeen, r) < n) {
            m_WriteSeen = m_WriteIndex.load(std::memory_order_acquire);
            if (Used(m_WriteSeen, r) < n) {
                return false;
            }
        }
        const int32 first = std::min(n, m_Size - r);
        XJRingBuffer::CopyBytes(dst, m_Storage.get() + r, first);
        if (n > first) {
            XJRingBuffer::CopyBytes(dst + first, m_Storage.get(), n - first);
        }
        m_ReadIndex.store(Wrap(r + n), std::memory_order_release);
        return true;
    }

private:
    int32 Wrap(int32 v) const { return v >= m_Size ? v - m_Size : v; }
    int32 Used(int32 w, int32 r) const { return w >= r ? w - r : w - r + m_Size; }

    const int32 m_Size;
    const std::unique_ptr<uint8[]> m_Storage;
    alignas(64) std::atomic<int32> m_WriteIndex{0};
    alignas(64) std::atomic<int32> m_ReadIndex{0};
    alignas(64) int32 m_ReadSeen = 0;   // writer's
    alignas(64) int32 m_WriteSeen = 0;  // reader's
};

// The C library's memcpy with a run-time size, as the rings call it (a
// size the compiler knows would become an inline string move instead).
void BM_Memcpy4K(benchmark::State& state)
{
    std::vector<uint8> src(kCapacity, 0x5a);
    std::vector<uint8> dst(kCapacity);
    size_t at = 0;
    for (auto _ : state) {
        std::memcpy(dst.data() + at, src.data() + at, size_t(RunTimeSize(kChunk)));
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
        at = (at + kChunk) % kCapacity;
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kChunk);
}
BENCHMARK(BM_Memcpy4K);

// One chunk the way the sensor core's writer puts it in: a pointer into the
// storage, a commit per contiguous piece, with a receive time when timed.
void WriteChunk(XJRingBuffer& rb, const uint8* from, const double* time)
{
    rb.Lock(XJRingBuffer::kLockWrite);
    int32 left = kChunk;
    while (left > 0) {
        int32 count = 0;
        uint8* dest = rb.GetWritePointer(count, true);
        const int32 m = count < left ? count : left;
        XJRingBuffer::CopyBytes(dest, from, m);
        rb.CommitWrite(m, time);
        from += m;
        left -= m;
    }
    rb.Unlock(XJRingBuffer::kLockWrite);
}

// Waits for a chunk by spinning on the fill level or on the data event, then
// takes it (and its receive times when timed) the way the sensor core does.
int32 ReadChunk(XJRingBuffer& rb, uint8* dst, bool eventWait, bool timed, XJReadTimestamps& ts)
{
    int spins = 0;
    while (rb.BufferFilled() < kChunk) {
        if (eventWait) {
            rb.GetDataEvent().Wait(1);
        } else {
            Backoff(spins);
        }
    }
    rb.Lock(XJRingBuffer::kLockRead);
    if (timed) {
        rb.GetTimestamps(ts, 0, kChunk);
    }
    int32 got = 0;
    rb.Read(dst, kChunk, &got);
    rb.Unlock(XJRingBuffer::kLockRead);
    return got;
}

void WriterLoop(XJRingBuffer& rb, const std::atomic<bool>& stop, bool timed)
{
    std::vector<uint8> src(kChunk, 0xa5);
    double time = 1.6e12;
    int spins = 0;
    while (!stop.load(std::memory_order_relaxed)) {
        if (rb.FreeBytes() < kChunk) {
            Backoff(spins);
            continue;
        }
        spins = 0;
        time += 0.01;
        WriteChunk(rb, src.data(), timed ? &time : nullptr);
    }
}

// The bare ring alone: the floor of any two-thread ring of this shape on
// this machine.
void BM_BareSpscFloor4K(benchmark::State& state)
{
    BareRing ring(kCapacity);
    std::vector<uint8> src(kChunk, 0xa5);
    std::vector<uint8> dst(kChunk);
    std::atomic<bool> stop{false};
    const PinnedPair cores;
    std::thread writer([&] {
        int spins = 0;
        while (!stop.load(std::memory_order_relaxed)) {
            if (!ring.Write(src.data(), kChunk)) {
                Backoff(spins);
                continue;
            }
            spins = 0;
        }
    });
    cores.PinWriter(writer);
    for (auto _ : state) {
        int spins = 0;
        while (!ring.Read(dst.data(), kChunk)) {
            Backoff(spins);
        }
        benchmark::DoNotOptimize(dst.data());
    }
    stop = true;
    writer.join();
    state.SetBytesProcessed(int64_t(state.iterations()) * kChunk);
}
BENCHMARK(BM_BareSpscFloor4K)->UseRealTime();

// Reader waits by spinning on the fill level (first arg 0) or on the data
// event (1); second arg 1: with receive times and the reader taking them.
void BM_RingBufferWriteRead4K(benchmark::State& state)
{
    const bool eventWait = state.range(0) != 0;
    const bool timed = state.range(1) != 0;
    XJRingBuffer rb;
    rb.Create(kCapacity);
    std::atomic<bool> stop{false};
    const PinnedPair cores;
    std::thread writer(WriterLoop, std::ref(rb), std::cref(stop), timed);
    cores.PinWriter(writer);
    std::vector<uint8> dst(kChunk);
    XJReadTimestamps ts;
    for (auto _ : state) {
        ReadChunk(rb, dst.data(), eventWait, timed, ts);
        benchmark::DoNotOptimize(dst.data());
    }
    stop = true;
    writer.join();
    state.SetBytesProcessed(int64_t(state.iterations()) * kChunk);
}
BENCHMARK(BM_RingBufferWriteRead4K)->Args({0, 1})->Args({1, 1})->Args({0, 0})->UseRealTime();

using Clock = std::chrono::steady_clock;

// A pair run lasts this long at least, so that a scheduler tick or a burst
// of load on the shared machine is a small part of it; the chunk count is
// set from a first bare run.
constexpr double kPairSeconds = 0.6;
constexpr uint64_t kCalibrationChunks = 100000;

// The chunks every writer of a pair copies from and every reader copies
// into: the same two buffers, on their own cache lines, for all sides.
struct PairBuffers {
    alignas(64) uint8 src[kChunk];
    alignas(64) uint8 dst[kChunk];
};

PairBuffers& Buffers()
{
    static PairBuffers* const buffers = [] {
        auto* b = new PairBuffers;
        std::memset(b->src, 0xa5, sizeof b->src);
        std::memset(b->dst, 0, sizeof b->dst);
        return b;
    }();
    return *buffers;
}

// The chunk's number in its first and last bytes (both pieces of a chunk
// split at the end of the storage carry one), written by the writer of
// either ring; the reader checks both.
inline void Stamp(uint8* chunk, uint64_t n)
{
    std::memcpy(chunk, &n, sizeof n);
    std::memcpy(chunk + kChunk - sizeof n, &n, sizeof n);
}

inline bool Expect(const uint8* chunk, uint64_t n)
{
    uint64_t head = 0;
    uint64_t tail = 0;
    std::memcpy(&head, chunk, sizeof head);
    std::memcpy(&tail, chunk + kChunk - sizeof tail, sizeof tail);
    return head == n && tail == n;
}

// The last chunk of a run, byte by byte: the writer's pattern and the stamps.
bool WholeChunkIs(const uint8* chunk, uint64_t n)
{
    uint8 expected[kChunk];
    std::memset(expected, 0xa5, sizeof expected);
    Stamp(expected, n);
    return std::memcmp(chunk, expected, kChunk) == 0;
}

// Bytes with a receive time (a chunk split at the end of the storage has two).
int32 MarkedBytes(const XJReadTimestamps& ts)
{
    int32 bytes = 0;
    for (const TimeMark& m : ts.Segments()) {
        bytes += m.GetTime() > 0.0 ? m.GetLength() : 0;
    }
    return bytes;
}

// Seconds for chunks through one ring: the writer stamps each chunk and
// puts it in with writeChunk, the reader takes it with readChunk (true when
// what it got is whole) and checks its number. Both threads are started and
// pinned before the clock starts; ok turns false on any fault.
template <class WriteChunkFn, class ReadChunkFn>
double PairSeconds(uint64_t chunks, WriteChunkFn writeChunk, ReadChunkFn readChunk, bool& ok)
{
    PairBuffers& buf = Buffers();
    const PinnedPair cores;
    std::atomic<bool> go{false};
    std::thread writer([&] {
        while (!go.load(std::memory_order_acquire)) {
            _mm_pause();
        }
        for (uint64_t n = 0; n < chunks; ++n) {
            Stamp(buf.src, n);
            writeChunk(buf.src);
        }
    });
    cores.PinWriter(writer);
    const Clock::time_point t0 = Clock::now();
    go.store(true, std::memory_order_release);
    for (uint64_t n = 0; n < chunks; ++n) {
        const bool whole = readChunk(buf.dst);
        ok = ok && whole && Expect(buf.dst, n);
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    writer.join();
    ok = ok && chunks > 0 && WholeChunkIs(buf.dst, chunks - 1);
    return seconds;
}

double BareRingSeconds(uint64_t chunks, bool& ok)
{
    BareRing ring(kCapacity);
    return PairSeconds(
        chunks,
        [&](const uint8* src) {
            int spins = 0;
            while (!ring.Write(src, kChunk)) {
                Backoff(spins);
            }
        },
        [&](uint8* dst) {
            int spins = 0;
            while (!ring.Read(dst, kChunk)) {
                Backoff(spins);
            }
            return true;
        },
        ok);
}

// The same through XJRingBuffer, the writer and reader as the sensor core
// drives them.
double RingBufferSeconds(uint64_t chunks, bool eventWait, bool timed, bool& ok)
{
    XJRingBuffer rb;
    rb.Create(kCapacity);
    XJReadTimestamps ts;
    double time = 1.6e12;
    const double seconds = PairSeconds(
        chunks,
        [&](const uint8* src) {
            int spins = 0;
            while (rb.FreeBytes() < kChunk) {
                Backoff(spins);
            }
            time += 0.01;
            WriteChunk(rb, src, timed ? &time : nullptr);
        },
        [&](uint8* dst) {
            const int32 got = ReadChunk(rb, dst, eventWait, timed, ts);
            return got == kChunk && (!timed || MarkedBytes(ts) == kChunk);
        },
        ok);
    ok = ok && rb.GetLostBytes() == 0;
    return seconds;
}

struct Spread {
    double min = 0.0;
    double median = 0.0;
    double max = 0.0;
};

Spread SpreadOf(std::vector<double> v)
{
    if (v.empty()) {
        return {};
    }
    std::sort(v.begin(), v.end());
    return {v.front(), v[v.size() / 2], v.back()};
}

// Ours and two instances of the bare ring, every round in another of the
// six orders, each run kPairSeconds long at least. vs_bare_ring is the
// median of the rounds' bare time / ours; bare_vs_bare the same for the two
// bare rings, the noise floor of the figure on this machine.
void BM_RingBufferVsBareRing(benchmark::State& state)
{
    const bool eventWait = state.range(0) != 0;
    const bool timed = state.range(1) != 0;
    static const int kOrders[6][3] = {{0, 1, 2}, {1, 2, 0}, {2, 0, 1}, {0, 2, 1}, {2, 1, 0}, {1, 0, 2}};
    constexpr int kRounds = 6;
    std::vector<double> ratios;
    std::vector<double> controls;
    std::vector<double> oursRates;
    std::vector<double> bareRates;
    double shortestRun = 1e9;
    bool ok = true;
    for (auto _ : state) {
        // Warms the buffers and both cores, and sets the first run length;
        // every round sets the next one from its fastest side, as the speed
        // of this machine changes by a factor of four within seconds.
        double bestRate = double(kCalibrationChunks) / BareRingSeconds(kCalibrationChunks, ok);
        double total = 0.0;
        for (int round = 0; round < kRounds; ++round) {
            const uint64_t chunks = std::max<uint64_t>(kCalibrationChunks, uint64_t(bestRate * kPairSeconds));
            double seconds[3] = {0.0, 0.0, 0.0};
            for (int side : kOrders[round % 6]) {
                seconds[side] =
                    side == 0 ? RingBufferSeconds(chunks, eventWait, timed, ok) : BareRingSeconds(chunks, ok);
                shortestRun = std::min(shortestRun, seconds[side]);
            }
            const double mb = double(chunks) * kChunk / 1e6;
            oursRates.push_back(mb / seconds[0]);
            bareRates.push_back(mb / seconds[1]);
            ratios.push_back(seconds[1] / seconds[0]);
            controls.push_back(seconds[1] / seconds[2]);
            bestRate = double(chunks) / std::min({seconds[0], seconds[1], seconds[2]});
            total += seconds[0];
        }
        state.SetIterationTime(total);
    }
    if (!ok) {
        BenchMeasure::FailRun(state, "a chunk was lost, repeated, changed or out of order");
        return;
    }
    const Spread vs = SpreadOf(ratios);
    const Spread control = SpreadOf(controls);
    state.counters["ours_MB_per_s"] = SpreadOf(oursRates).median;
    // The bare ring's own speed shows the state of the machine.
    state.counters["bare_MB_per_s"] = SpreadOf(bareRates).median;
    state.counters["vs_bare_ring"] = vs.median;
    state.counters["vs_bare_min"] = vs.min;
    state.counters["vs_bare_max"] = vs.max;
    state.counters["bare_vs_bare"] = control.median;
    state.counters["bare_vs_bare_min"] = control.min;
    state.counters["bare_vs_bare_max"] = control.max;
    state.counters["shortest_run_s"] = shortestRun;
}
BENCHMARK(BM_RingBufferVsBareRing)
    ->ArgNames({"event", "timed"})
    ->Args({0, 1})
    ->Args({1, 1})
    ->Args({0, 0})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
