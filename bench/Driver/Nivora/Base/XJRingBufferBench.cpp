// Ring buffer throughput with one writer and one reader thread in 4 KB
// chunks, beside a plain memcpy of the same chunks through a buffer of the
// same size. The writer follows the sensor core's protocol (pointer into the
// storage, commit with a receive time).
#include "Base/XJRingBuffer.h"

#include <benchmark/benchmark.h>

#include <immintrin.h>

#include <atomic>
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
        rb.Lock(XJRingBuffer::kLockWrite);
        int32 left = kChunk;
        const uint8* from = src.data();
        while (left > 0) {
            int32 count = 0;
            uint8* dest = rb.GetWritePointer(count, true);
            const int32 m = count < left ? count : left;
            std::memcpy(dest, from, size_t(m));
            rb.CommitWrite(m, timed ? &time : nullptr);
            from += m;
            left -= m;
        }
        rb.Unlock(XJRingBuffer::kLockWrite);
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
    std::thread writer(WriterLoop, std::ref(rb), std::cref(stop), timed);
    std::vector<uint8> dst(kChunk);
    XJReadTimestamps ts;
    for (auto _ : state) {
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
        rb.Read(dst.data(), kChunk, &got);
        rb.Unlock(XJRingBuffer::kLockRead);
        benchmark::DoNotOptimize(dst.data());
    }
    stop = true;
    writer.join();
    state.SetBytesProcessed(int64_t(state.iterations()) * kChunk);
}
BENCHMARK(BM_RingBufferWriteRead4K)->Args({0, 1})->Args({1, 1})->Args({0, 0})->UseRealTime();

}  // namespace
