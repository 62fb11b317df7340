// The simulated HMQ8662 sends packets of 100 frames (L 56: the stamp and six
// measurements) unpaced on its data port. The simulator runs in a child
// process, so that only the driver's own heap allocations are counted. Once
// into libNivora.so (OpenSensorTCPIP, TransferDataTS), and once, in the same
// run, into a plain recv() loop that parses the same packets and hands out
// every value as the controller's manual gives it: the stamp, then per
// measurement its state word, error word and value, each checked and
// scaled. Both sides fold every raw and scaled value into one sum; the run
// fails when the sums differ. The stamp of
// frame n is n % 60000 + 1, so both sides see a lost frame; the driver must
// also report no loss (-26). Counters: frames/s of both and their ratio,
// frames lost, heap allocations per packet on the driver's side, and whether
// it kept 500 000 frames/s (or the plain drain's pace when the sender holds
// that below). The run fails on a lost frame and on more than one
// allocation per packet. Each simulator is a child on a core of its own,
// the driver and the drain share the others (BenchCores.h), and the
// driver, the drain and the drain again as a control run in rounds whose
// order turns round (Rounds.h).
#include "Nivora.h"

#include "AsciiSensorSim.h"
#include "BenchSupport/BenchCores.h"
#include "BenchSupport/BenchMeasure.h"
#include "BenchSupport/Rounds.h"
#include "BenchSupport/StreamDrain.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>

namespace {

std::atomic<bool> g_hmqCount{false};
std::atomic<long> g_hmqAllocations{0};

using BenchStream::ForkedSim;
using BenchStream::StreamResult;

constexpr int kHmqValues = 19;
constexpr uint64_t kHmqFrames = 3000000;
constexpr int kHmqPerPacket = 100;

bool HmqStart(ForkedSim& child)
{
    BenchStream::AsciiChild how;
    how.model = "HMQ8662";
    child.cores = BenchCores::SimulatorCores();
    how.configure = [](NivoraSim::AsciiSensorSim& sim) {
        sim.SetEntry("answer", "OUTSEL", "TIMESTAMP M1 M2 M3 M4 M5 M6");
        sim.SetEntry("stream", "perpacket", std::to_string(kHmqPerPacket));
        sim.SetEntry("stream", "counter", "1");
        sim.SetPaced(false);
        sim.SetStreamLimit(kHmqFrames);
    };
    return BenchStream::StartAscii(child, how);
}

// The stamp runs 1 .. 60000.
const BenchStream::CounterCheck kHmqStamp{60000, 1};

BenchValues::ValueSum g_HmqDriverSum;

// The stamp in µs; per measurement the state word (0, 1 or 2 valid), the
// error word and the value in nm.
void HmqScaleFrame(const int32_t* raw, double* scaled)
{
    scaled[0] = double(uint32_t(raw[0])) / 1000000.0;
    for (int k = 0; k < 6; ++k) {
        const int32_t state = raw[1 + 3 * k];
        const int32_t error = raw[2 + 3 * k];
        const int32_t value = raw[3 + 3 * k];
        scaled[1 + 3 * k] = BenchValues::ValidOrError((state & 3) <= 2 && (state & 0xFFFF) < 4, false, double(state));
        scaled[2 + 3 * k] = BenchValues::ValidOrError(uint32_t(error) <= 65535u, false, double(error));
        scaled[3 + 3 * k] = double(value) / 1000000.0;
    }
}

StreamResult HmqDrainPlain(ForkedSim& sim, BenchValues::ValueSum& sum, std::string& error)
{
    int32_t raw[kHmqValues];
    double scaled[kHmqValues];
    sum = BenchValues::ValueSum(kHmqValues);
    return BenchStream::DrainPlain(
        sim, kHmqFrames, 24, kHmqStamp, error,
        [](const uint8_t* h, uint32_t& frameLen, uint32_t& frames, std::string&) {
            frameLen = BenchStream::LE16(h + 16);
            frames = BenchStream::LE16(h + 18);
            return true;
        },
        [&](const uint8_t* f) {
            // Per measurement: error word, state word, value.
            raw[0] = int32_t(BenchStream::LE32(f + 4));
            for (int k = 0; k < 6; ++k) {
                const uint8_t* g = f + 8 + 8 * k;
                raw[1 + 3 * k] = int32_t(BenchStream::LE16(g + 2));
                raw[2 + 3 * k] = int32_t(BenchStream::LE16(g));
                raw[3 + 3 * k] = int32_t(BenchStream::LE32(g + 4));
            }
            HmqScaleFrame(raw, scaled);
            sum.Take(raw, scaled);
            return uint32_t(raw[0]);
        });
}

StreamResult HmqDrainDriver(ForkedSim& sim, long& allocations, std::string& error)
{
    // The unpaced sender outruns a consumer on a slow or loaded machine: the
    // ring holds the whole run (3 000 000 frames of 76 bytes), so a frame
    // lost is one the driver broke or dropped, never one it was too slow for.
    const int32_t h = BenchStream::OpenOnLoopback(32, sim, int32_t(256 << 20), -1, error);
    if (h == 0) {
        return StreamResult();
    }
    g_HmqDriverSum = BenchValues::ValueSum(kHmqValues);
    const StreamResult result = BenchStream::TransferFrames(
        h, kHmqValues, 8192, kHmqFrames, false, kHmqStamp, error,
        [&sim] {
            g_hmqAllocations.store(0);
            g_hmqCount.store(true);
            sim.Go();
        },
        [](const int32_t* frame) { return uint32_t(frame[0]); }, &g_HmqDriverSum);
    g_hmqCount.store(false);
    allocations = g_hmqAllocations.load();
    BenchStream::CloseInstance(h);
    return result;
}

void BM_HMQ8662Packets(benchmark::State& state)
{
    BenchCores::PinToMeasured();
    for (auto _ : state) {
        long allocations = 0;
        BenchStream::ForkedRounds rounds;
        // Each run forks its own simulator before the driver starts a thread.
        if (!BenchStream::RunForkedRounds(
                state, 3, kHmqFrames, g_HmqDriverSum, HmqStart,
                [&](ForkedSim& sim, std::string& error) { return HmqDrainDriver(sim, allocations, error); },
                HmqDrainPlain, rounds)) {
            return;
        }
        const StreamResult& driver = rounds.driver;
        const StreamResult& plain = rounds.plain;
        const double packets = double(kHmqFrames) / kHmqPerPacket;
        state.counters["allocations_per_packet"] = double(allocations) / packets;
        std::fprintf(stderr, "driver %.0f frames/s (%llu frames, %ld allocations), plain recv %.0f frames/s (%llu)\n",
                     driver.framesPerSecond, static_cast<unsigned long long>(driver.frames), allocations,
                     plain.framesPerSecond, static_cast<unsigned long long>(plain.frames));
        BenchStream::KeepsPace(state, driver, plain, 500000.0, "below 500000 frames/s and below the plain drain");
        if (double(allocations) > packets) {
            state.SkipWithError("more than one allocation per packet");
            return;
        }
    }
}

}  // namespace

BENCHMARK(BM_HMQ8662Packets)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// Every heap allocation of this process (the driver's side) while it counts.
void* operator new(std::size_t size)
{
    if (g_hmqCount.load(std::memory_order_relaxed)) {
        g_hmqAllocations.fetch_add(1, std::memory_order_relaxed);
    }
    if (void* p = std::malloc(size ? size : 1)) {
        return p;
    }
    throw std::bad_alloc();
}

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept
{
    std::free(p);
}

void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}
#pragma GCC diagnostic pop
