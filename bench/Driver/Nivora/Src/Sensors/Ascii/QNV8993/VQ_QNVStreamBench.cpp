// The simulated multi-peak QNV8954 sends Ethernet packets of 16 frames of
// every output (39 values: shutter, measuring rate, three encoders,
// counter, time stamp, six peaks with their intensities, state, trigger
// time difference, fifteen thicknesses, three statistic values) unpaced on
// its data port. Once into libNivora.so (OpenSensorTCPIP learns the
// selection from the controller's parameter list, then TransferDataTS),
// and once into a plain recv() loop that parses the same packets and, as
// the driver, hands out every value raw and scaled. Both sides fold every
// raw and scaled value into one sum; the run fails when the sums differ.
// The counter value of frame n is n modulo 2^18, so both sides see a lost
// frame; the driver must also report no loss (-26). Each simulator is a
// child process on a core of its own, the driver and the drain share the
// others (BenchCores.h), and the driver, the drain and the drain again as a
// control run in rounds whose order turns round (Rounds.h); the figure is
// the median of the rounds' driver / drain. Counters besides: frames/s of
// both, frames lost, the driver's CPU time per million values (all of it,
// its reader thread's and the converting caller's), and whether it kept
// 350 000 frames/s (five times the controller's 70 kHz) or the plain
// drain's pace when the sender holds that below. The run fails on a lost
// frame and on a frame that is not 39 values long. The simulator's packets
// are built before the run and sent as fast as each side reads
// (NIVORA_BENCH_LIVE_SIM=1: built while streaming, as the simulator does).
#include "Nivora.h"

#include "AsciiSensorSim.h"
#include "BenchSupport/BenchCores.h"
#include "BenchSupport/BenchMeasure.h"
#include "BenchSupport/Rounds.h"
#include "BenchSupport/StreamDrain.h"
#include "BenchSupport/ValueSum.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cfloat>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

using BenchStream::Clock;
using BenchStream::ForkedSim;
using BenchStream::StreamResult;

constexpr int kQnvValues = 39;
// The unpaced simulator sends faster than any consumer converts, so the
// run fits the driver's ring (kQnvRing): what is measured is the driver,
// not the ring's overflow. Half a second or more of the drain.
constexpr uint64_t kQnvFrames = 2000000;
constexpr int32_t kQnvRing = 384 << 20;
constexpr int kQnvPerPacket = 16;
// Frames the simulator's stream builds at a time (whole packets).
constexpr uint64_t kQnvPiece = 1024;
// The counter's position in a frame of every output: shutter, measuring
// rate, three encoders, counter.
constexpr int kQnvCounterAt = 5;
constexpr double kQnvFloor = 350000.0;

// The controller's selection of every output on Ethernet.
struct QnvEverything {
    std::string distances = "DIST1 DIST2 DIST3 DIST4 DIST5 DIST6";
    std::string thicknesses;
    std::string statistics = "MIN MAX PEAK2PEAK";
    std::string additional = "SHUTTER ENC1 ENC2 ENC3 COUNTER TIMESTAMP INTENSITY STATE TRIGTIMEDIFF MEASRATE";
    QnvEverything()
    {
        for (const char* t :
             {"12", "13", "14", "15", "16", "23", "24", "25", "26", "34", "35", "36", "45", "46", "56"}) {
            thicknesses += std::string(thicknesses.empty() ? "" : " ") + "THICK" + t;
        }
    }
};

bool QnvStart(ForkedSim& child)
{
    // The stream's packets, built before the run in the pieces the stream
    // sends: the feeder then costs both sides the same little, and the run
    // measures the receivers, not the simulator's packet building. Filled
    // in the child only.
    const bool live = std::getenv("NIVORA_BENCH_LIVE_SIM") != nullptr;
    std::vector<std::string> pieces;
    BenchStream::AsciiChild how;
    how.model = "QNV8954";
    child.cores = BenchCores::SimulatorCores();
    how.configure = [](NivoraSim::AsciiSensorSim& sim) {
        const QnvEverything everything;
        sim.SetEntry("answer", "OUTPUT", "ETHERNET");
        sim.SetEntry("answer", "OUTDIST_ETH", everything.distances);
        sim.SetEntry("answer", "OUTTHICK_ETH", everything.thicknesses);
        sim.SetEntry("answer", "OUTSTATISTIC_ETH", everything.statistics);
        sim.SetEntry("answer", "OUTADD_ETH", everything.additional);
        sim.SetEntry("stream", "perpacket", std::to_string(kQnvPerPacket));
        sim.SetEntry("stream", "counter", "0");
        sim.SetPaced(false);
        sim.SetStreamLimit(kQnvFrames);
    };
    how.started = [&](NivoraSim::AsciiSensorSim& sim) {
        for (uint64_t sent = 0; !live && sent < kQnvFrames; sent += kQnvPiece) {
            pieces.push_back(sim.StreamBytes(sent, int(std::min<uint64_t>(kQnvPiece, kQnvFrames - sent))));
        }
    };
    how.stream = [&](NivoraSim::AsciiSensorSim& sim) {
        if (live) {
            sim.SetStreaming(true);
            return;
        }
        const auto until = Clock::now() + std::chrono::seconds(10);
        while (!sim.DataPeer() && Clock::now() < until) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        for (const std::string& piece : pieces) {
            if (!sim.SendData(piece)) {
                break;
            }
        }
    };
    return BenchStream::StartAscii(child, how);
}

// The frame counter runs in 18 bits.
const BenchStream::CounterCheck kQnvCounter{1u << 18};

// The driver run's values; the drain's go into the sum it is given.
BenchValues::ValueSum g_QnvDriverSum;

// "SAEM", 8 bytes, the two output words, frame length and frame count
// (16 bits each), counter: 28 bytes.
constexpr size_t kQnvHeader = 28;

// One value of a frame as the controller's manual gives it on Ethernet:
// the bits that carry it, when it is valid, and its unit.
struct QnvRule {
    enum Kind { Distance, Intensity, Shutter, Whole, Stamp, State, TrigDiff, Rate } kind = Distance;
    double Scale(int32_t word) const
    {
        const uint32_t u = uint32_t(word);
        switch (kind) {
        case Distance:
            // Error codes and other marks at the top of the range.
            return word <= 0x7FFFFEFF ? double(word) * 1.0 / 1000000.0 : -DBL_MAX;
        case Intensity: {
            const uint32_t level = u & 0x7FFu;
            return level <= 1024u && (u & 0xC000F800u) == 0 ? double(level) * 1.0 / 1024.0 * 100.0 : -1e10;
        }
        case Shutter: {
            // Top nibble 0 .. 7, 14 or 15; bits 20-23 and 26-27 clear.
            const uint32_t nibble = u >> 28;
            const bool valid = (u & 0x0CF00000u) == 0 && (nibble <= 7u || nibble >= 14u);
            return valid ? double(u & 0xFFFFFu) * 25.0 / 1000.0 : -1e10;
        }
        case Whole:
            return double(u);
        case Stamp:
            return double(u) * 1.0 / 1000000.0;
        case State:
            return (u & (0x380u | 0x4000u | 0xC00000u | 0x12000000u | 0x80000000u)) == 0 ? double(u) : -1e10;
        case TrigDiff:
            return word >= 0 && word <= 33333 ? double(word) * 100.0 / 1000.0 : -1e10;
        case Rate:
            // The period in 25 ns steps, 571 .. 133333.
            return word >= 571 && word <= 133333 ? 40000.0 / double(word) : -1e10;
        }
        return 0.0;
    }
};

// The frame's order: shutter, rate, three encoders, counter, time stamp,
// six intensities each before its peak, state, trigger time difference,
// fifteen thicknesses, three statistic values.
void QnvRules(QnvRule* rules)
{
    rules[0].kind = QnvRule::Shutter;
    rules[1].kind = QnvRule::Rate;
    for (int v = 2; v <= 5; ++v) {
        rules[v].kind = QnvRule::Whole;
    }
    rules[6].kind = QnvRule::Stamp;
    for (int v = 7; v <= 18; v += 2) {
        rules[v].kind = QnvRule::Intensity;
    }
    rules[19].kind = QnvRule::State;
    rules[20].kind = QnvRule::TrigDiff;
}

StreamResult QnvDrainPlain(ForkedSim& sim, BenchValues::ValueSum& sum, std::string& error)
{
    // Every value decoded, checked and scaled as the QNV8954's manual gives
    // it for Ethernet, as the driver hands them out: raw words and doubles.
    std::vector<int32_t> raw(size_t(kQnvValues) * 2048);
    std::vector<double> scaled(raw.size());
    QnvRule rules[kQnvValues];
    QnvRules(rules);
    size_t out = 0;
    sum = BenchValues::ValueSum(kQnvValues);
    const StreamResult result = BenchStream::DrainPlain(
        sim, kQnvFrames, kQnvHeader, kQnvCounter, error,
        [](const uint8_t* h, uint32_t& frameLen, uint32_t& frames, std::string& e) {
            frameLen = BenchStream::LE16(h + 20);
            frames = BenchStream::LE16(h + 22);
            if (frameLen != uint32_t(kQnvValues) * 4) {
                e = "plain drain: frame length " + std::to_string(frameLen);
                return false;
            }
            return true;
        },
        [&](const uint8_t* frame) {
            if (out + kQnvValues > raw.size()) {
                out = 0;
            }
            for (int v = 0; v < kQnvValues; ++v) {
                const int32_t word = int32_t(BenchStream::LE32(frame + size_t(v) * 4));
                raw[out + size_t(v)] = word;
                scaled[out + size_t(v)] = rules[v].Scale(word);
            }
            sum.Take(raw.data() + out, scaled.data() + out);
            const uint32_t counter = uint32_t(raw[out + size_t(kQnvCounterAt)]);
            out += kQnvValues;
            return counter;
        });
    benchmark::DoNotOptimize(scaled.data());
    return result;
}

// The caller's CPU in the driver's last run: the conversion. The rest of
// the process's is the driver's reader thread.
double g_QnvCallerMs = 0.0;

StreamResult QnvDrainDriver(ForkedSim& sim, std::string& error)
{
    // 384 MB hold about 2 580 000 frames of 156 bytes.
    const int32_t h = BenchStream::OpenOnLoopback(26, sim, kQnvRing, 0, error);
    if (h == 0) {
        return StreamResult();
    }
    StreamResult result;
    if (BenchStream::HasValuesPerFrame(h, kQnvValues, error)) {
        const double caller0 = BenchMeasure::CpuMs(CLOCK_THREAD_CPUTIME_ID);
        g_QnvDriverSum = BenchValues::ValueSum(kQnvValues);
        BenchStream::CounterCheck check = kQnvCounter;
        BenchStream::LoopRules rules;
        rules.learntFirst = true;
        rules.wholeFrames = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        const BenchStream::LoopResult loop = BenchStream::TransferEach(
            h, kQnvValues, 2048, kQnvFrames, rules, error, [&sim] { sim.Go(); },
            [&check](const int32_t* raw, const double* scaled) {
                check.Take(uint32_t(raw[kQnvCounterAt]));
                g_QnvDriverSum.Take(raw, scaled);
            });
        result.framesPerSecond = loop.framesPerSecond;
        result.frames = loop.frames;
        result.gaps = check.gaps;
        result.cpuMs = loop.processCpuMs;
        g_QnvCallerMs = BenchMeasure::CpuMs(CLOCK_THREAD_CPUTIME_ID) - caller0;
    }
    BenchStream::CloseInstance(h);
    return result;
}

void BM_QNV8954AllOutputs(benchmark::State& state)
{
    BenchCores::PinToMeasured();
    for (auto _ : state) {
        BenchStream::ForkedRounds rounds;
        // Each run forks its own simulator before the driver starts a thread.
        if (!BenchStream::RunForkedRounds(state, 3, kQnvFrames, g_QnvDriverSum, QnvStart, QnvDrainDriver, QnvDrainPlain,
                                          rounds)) {
            return;
        }
        const StreamResult& driver = rounds.driver;
        const StreamResult& plain = rounds.plain;
        const double values = double(driver.frames) * kQnvValues;
        const double perMillion = values > 0.0 ? 1e6 / values : 0.0;
        const double cpuPerMillion = driver.cpuMs * perMillion;
        const double readerMs = std::max(driver.cpuMs - g_QnvCallerMs, 0.0);
        state.counters["driver_cpu_ms_per_million_values"] = cpuPerMillion;
        state.counters["reader_cpu_ms_per_million_values"] = readerMs * perMillion;
        state.counters["caller_cpu_ms_per_million_values"] = g_QnvCallerMs * perMillion;
        // The drain's CPU beside the caller's: the caller converts alone, so
        // its CPU bounds the driver's pace however little it waits.
        const double plainValues = double(plain.frames) * kQnvValues;
        const double drainPerMillion = plainValues > 0.0 ? plain.cpuMs * 1e6 / plainValues : 0.0;
        state.counters["drain_cpu_ms_per_million_values"] = drainPerMillion;
        std::fprintf(stderr,
                     "driver %.0f frames/s (%llu frames, %.1f ms CPU per million values: reader %.1f, caller %.1f), "
                     "plain recv %.0f frames/s (%llu, %.1f ms CPU per million values); driver / drain of the "
                     "rounds %.2f, control %.2f\n",
                     driver.framesPerSecond, static_cast<unsigned long long>(driver.frames), cpuPerMillion,
                     readerMs * perMillion, g_QnvCallerMs * perMillion, plain.framesPerSecond,
                     static_cast<unsigned long long>(plain.frames), drainPerMillion,
                     BenchRounds::Median(rounds.ratios.vsDrain), BenchRounds::Median(rounds.ratios.control));
        BenchStream::KeepsPace(state, driver, plain, kQnvFloor, "below 350000 frames/s and below the plain drain");
        // A goal, not a failure.
        BenchMeasure::ReportFloor(state, "floor_vs_drain", BenchRounds::Median(rounds.ratios.vsDrain), 0.9);
    }
}

}  // namespace

BENCHMARK(BM_QNV8954AllOutputs)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
