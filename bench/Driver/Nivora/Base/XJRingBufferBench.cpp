// Ring buffer throughput with one writer and one reader thread in 4 KB
// chunks, beside a plain memcpy of the same chunks through a buffer of the
// same size. The writer follows the sensor core's protocol (pointer into the
// storage, commit with a receive time). BM_RingBufferVsBareRing times both
// in turn and gives the ratio: every chunk carries its number, and both
// readers check that each arrives once and in order.
#include "Base/XJRingBuffer.h"

#include <benchmark/benchmark.h>

#include <immintrin.h>
#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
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

void BM_Memcpy4K(benchmark::State& state)
{
    std::vector<uint8> src(kCapacity, 0x5a);
    std::vector<uint8> dst(kCapacity);
    size_t at = 0;
    for (auto _ : state) {
        std::memcpy(dst.data() + at, src.data() + at, kChunk);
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
        std::memcpy(dest, from, size_t(m));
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

// The floor of any two-thread ring on this machine: indexes in atomics, no
// locks, no time marks, no event; only the two copies and the cache lines
// that travel between the cores.
void BM_BareSpscFloor4K(benchmark::State& state)
{
    struct alignas(64) Index {
        std::atomic<size_t> value{0};
    };
    std::vector<uint8> ring(kCapacity);
    std::vector<uint8> src(kChunk, 0xa5);
    std::vector<uint8> dst(kChunk);
    Index written;
    Index read;
    std::atomic<bool> stop{false};
    const PinnedPair cores;
    std::thread writer([&] {
        int spins = 0;
        while (!stop.load(std::memory_order_relaxed)) {
            const size_t w = written.value.load(std::memory_order_relaxed);
            if (w - read.value.load(std::memory_order_acquire) + kChunk > size_t(kCapacity)) {
                Backoff(spins);
                continue;
            }
            spins = 0;
            std::memcpy(&ring[w % kCapacity], src.data(), kChunk);
            written.value.store(w + kChunk, std::memory_order_release);
        }
    });
    cores.PinWriter(writer);
    for (auto _ : state) {
        const size_t r = read.value.load(std::memory_order_relaxed);
        int spins = 0;
        while (written.value.load(std::memory_order_acquire) - r < size_t(kChunk)) {
            Backoff(spins);
        }
        std::memcpy(dst.data(), &ring[r % kCapacity], kChunk);
        benchmark::DoNotOptimize(dst.data());
        read.value.store(r + kChunk, std::memory_order_release);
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

constexpr uint64_t kPairChunks = 20000;

// The chunk's number in its first bytes, written by the writer of either
// ring; the reader checks it.
inline void Stamp(std::vector<uint8>& chunk, uint64_t n)
{
    std::memcpy(chunk.data(), &n, sizeof n);
}

inline bool Expect(const uint8* chunk, uint64_t n)
{
    uint64_t got = 0;
    std::memcpy(&got, chunk, sizeof got);
    return got == n;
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

// Seconds for kPairChunks through the bare ring; false in ok for a chunk
// out of order.
double BareRingSeconds(bool& ok)
{
    struct alignas(64) Index {
        std::atomic<size_t> value{0};
    };
    std::vector<uint8> ring(kCapacity);
    std::vector<uint8> dst(kChunk);
    Index written;
    Index read;
    const PinnedPair cores;
    const Clock::time_point t0 = Clock::now();
    std::thread writer([&] {
        std::vector<uint8> src(kChunk, 0xa5);
        int spins = 0;
        for (uint64_t n = 0; n < kPairChunks;) {
            const size_t w = written.value.load(std::memory_order_relaxed);
            if (w - read.value.load(std::memory_order_acquire) + kChunk > size_t(kCapacity)) {
                Backoff(spins);
                continue;
            }
            spins = 0;
            Stamp(src, n++);
            std::memcpy(&ring[w % kCapacity], src.data(), kChunk);
            written.value.store(w + kChunk, std::memory_order_release);
        }
    });
    cores.PinWriter(writer);
    for (uint64_t n = 0; n < kPairChunks; ++n) {
        const size_t r = read.value.load(std::memory_order_relaxed);
        int spins = 0;
        while (written.value.load(std::memory_order_acquire) - r < size_t(kChunk)) {
            Backoff(spins);
        }
        std::memcpy(dst.data(), &ring[r % kCapacity], kChunk);
        ok = ok && Expect(dst.data(), n);
        read.value.store(r + kChunk, std::memory_order_release);
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    writer.join();
    return seconds;
}

// The same through XJRingBuffer.
double RingBufferSeconds(bool eventWait, bool timed, bool& ok)
{
    XJRingBuffer rb;
    rb.Create(kCapacity);
    std::vector<uint8> dst(kChunk);
    XJReadTimestamps ts;
    const PinnedPair cores;
    const Clock::time_point t0 = Clock::now();
    std::thread writer([&] {
        std::vector<uint8> src(kChunk, 0xa5);
        double time = 1.6e12;
        int spins = 0;
        for (uint64_t n = 0; n < kPairChunks;) {
            if (rb.FreeBytes() < kChunk) {
                Backoff(spins);
                continue;
            }
            spins = 0;
            time += 0.01;
            Stamp(src, n++);
            WriteChunk(rb, src.data(), timed ? &time : nullptr);
        }
    });
    cores.PinWriter(writer);
    for (uint64_t n = 0; n < kPairChunks; ++n) {
        const int32 got = ReadChunk(rb, dst.data(), eventWait, timed, ts);
        ok = ok && got == kChunk && Expect(dst.data(), n) && (!timed || MarkedBytes(ts) == kChunk);
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    writer.join();
    ok = ok && rb.GetLostBytes() == 0;
    return seconds;
}

// Both rings in turn, ours first in even rounds and second in odd ones, so
// that a burst of load on the shared machine falls on both alike; the
// figure is the median of the rounds' bare time / ours.
void BM_RingBufferVsBareRing(benchmark::State& state)
{
    const bool eventWait = state.range(0) != 0;
    const bool timed = state.range(1) != 0;
    constexpr int kRounds = 15;
    std::vector<double> ratios;
    std::vector<double> oursSeconds;
    bool ok = true;
    for (auto _ : state) {
        for (int round = 0; round < kRounds; ++round) {
            double ours = 0.0;
            double bare = 0.0;
            for (int turn = 0; turn < 2; ++turn) {
                if ((turn == 0) == (round % 2 == 0)) {
                    ours = RingBufferSeconds(eventWait, timed, ok);
                } else {
                    bare = BareRingSeconds(ok);
                }
            }
            oursSeconds.push_back(ours);
            ratios.push_back(bare / ours);
        }
        double total = 0.0;
        for (double t : oursSeconds) {
            total += t;
        }
        state.SetIterationTime(total);
    }
    if (!ok) {
        state.SkipWithError("a chunk was lost, repeated or out of order");
        return;
    }
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v.empty() ? 0.0 : v[v.size() / 2];
    };
    const double mb = double(kPairChunks) * kChunk / 1e6;
    state.counters["ours_MB_per_s"] = mb / median(oursSeconds);
    state.counters["vs_bare_ring"] = median(ratios);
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
