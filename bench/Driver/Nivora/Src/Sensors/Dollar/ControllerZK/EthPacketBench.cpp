// A simulated KH1606 sends 50-frame packets of its 3 channels on its data
// socket, unpaced on loopback TCP. Once into libNivora.so and out through
// TransferDataTS, and once into a plain recv() loop that parses the same
// packets and scales every value as the controller's channel answers give
// it. Every value carries its frame number and channel, so both sides
// check that no frame is lost or out of order; a counter warning of the
// driver fails the run, and so do raw or scaled values that differ between
// the sides. Each simulator is a child process on a core of its own, the
// driver and the drain share the others (BenchCores.h), and the driver, the
// drain and the drain again as a control run in rounds whose order turns
// round (Rounds.h); the figure is the median of the rounds' driver / drain.
// Counters besides: frames per second of both (target: 250 000 frames/s,
// five times 50 kHz), frames lost, CPU per million values.
#include "Nivora.h"

#include "AsciiSensorSim.h"
#include "BenchSupport/BenchCores.h"
#include "BenchSupport/BenchMeasure.h"
#include "BenchSupport/Rounds.h"
#include "BenchSupport/StreamDrain.h"
#include "BenchSupport/ValueSum.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

namespace {

using BenchStream::ForkedSim;
using BenchStream::StreamResult;

constexpr int kEthChannels = 3;
constexpr int kEthFramesPerPacket = 50;
// Half a second or more of the drain; below 2^24, where the frame numbers
// start over.
constexpr uint64_t kEthFrames = 16000000;
// "SAEM", then ending in the frame length and frame count (16 bits each)
// at bytes 24 and 26: 32 bytes.
constexpr size_t kEthHeader = 32;

// The controller in a child on the simulator's core, unpaced.
bool StartEthSim(ForkedSim& child)
{
    BenchStream::AsciiChild how;
    how.model = "KH1606";
    child.cores = BenchCores::SimulatorCores();
    how.configure = [](NivoraSim::AsciiSensorSim& sim) {
        sim.SetEntry("packet", "frames", std::to_string(kEthFramesPerPacket));
        sim.SetStreaming(false);
        sim.SetPaced(false);
        // A stream unit is one packet.
        sim.SetStreamLimit(kEthFrames / kEthFramesPerPacket);
    };
    return BenchStream::StartAscii(child, how);
}

// The frame number the values of a frame carry (24 bits); one that cannot
// follow any frame when a channel is wrong, so that it counts as a gap.
uint32_t EthFrameNumber(const int32_t* values)
{
    for (int c = 0; c < kEthChannels; ++c) {
        if ((values[c] & 31) != c || (values[c] >> 5) != (values[0] >> 5)) {
            return 0xFFFFFFFFu;
        }
    }
    return uint32_t(values[0] >> 5);
}

const BenchStream::CounterCheck kEthSequence{1u << 24};

// A channel's value as the controller gives it: a signed 32-bit word (data
// type 1) over its raw range mapped onto offset .. offset + range. The
// KH1606 answers raw range 0 .. 2000000, range 2 mm, offset 0 for every
// channel.
double EthScale(int32_t raw, int)
{
    constexpr double rawMin = 0.0;
    constexpr double rawMax = 2000000.0;
    constexpr double range = 2.0;
    constexpr double offset = 0.0;
    return (double(raw) - rawMin) * range / (rawMax - rawMin) + offset;
}

// The plain peer: recv() on the data port, the packets parsed and checked,
// every value decoded and scaled.
StreamResult DrainEthPlain(ForkedSim& sim, BenchValues::ValueSum& sum, std::string& error)
{
    int32_t raw[kEthChannels];
    double scaled[kEthChannels];
    sum = BenchValues::ValueSum(kEthChannels);
    return BenchStream::DrainPlain(
        sim, kEthFrames, kEthHeader, kEthSequence, error,
        [](const uint8_t* h, uint32_t& frameLen, uint32_t& frames, std::string& why) {
            frameLen = BenchStream::LE16(h + 24);
            frames = BenchStream::LE16(h + 26);
            if (std::memcmp(h, "SAEM", 4) != 0 || frameLen < 4u * kEthChannels) {
                why = "plain drain: a packet of another layout";
                return false;
            }
            return true;
        },
        [&](const uint8_t* frame) {
            BenchValues::TakeWords(sum, frame, kEthChannels, raw, scaled, EthScale);
            return EthFrameNumber(raw);
        });
}

BenchValues::ValueSum g_EthDriverSum;

// Opens the driver on the child's command port (it learns the data port
// from the controller) and asks for its frame description; frameValues > 0
// on success.
int32_t OpenEthDriver(const ForkedSim& sim, int32_t& frameValues, std::string& error)
{
    const int32_t handle = CreateSensorInstance(50);
    SetParameterInt(handle, "IP_RemotePort", int32_t(sim.port));
    // The ring holds the whole run (16 bytes a frame there): the figure is
    // the driver's own pace.
    SetParameterInt(handle, "IP_RingBufferSize", int32_t(kEthFrames * 20));
    if (OpenSensorTCPIP(handle, "127.0.0.1") != 0) {
        error = BenchStream::ApiError(handle);
        BenchStream::CloseInstance(handle);
        return 0;
    }
    if (ExecSCmd(handle, "Get_TransmittedDataInfo") != 0 ||
        GetParameterInt(handle, "IA_ValuesPerFrame", &frameValues) != 0 || frameValues < kEthChannels) {
        error = "no frame description: " + BenchStream::ApiError(handle);
        BenchStream::CloseInstance(handle);
        return 0;
    }
    return handle;
}

StreamResult DrainEthDriver(ForkedSim& sim, std::string& error)
{
    int32_t frameValues = 0;
    const int32_t handle = OpenEthDriver(sim, frameValues, error);
    if (handle == 0) {
        return StreamResult();
    }
    g_EthDriverSum = BenchValues::ValueSum(kEthChannels);
    BenchStream::CounterCheck check = kEthSequence;
    // A counter warning is a lost frame too.
    BenchStream::LoopRules rules;
    rules.stride = frameValues;
    rules.errorPrefix = "";
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const BenchStream::LoopResult loop = BenchStream::TransferEach(
        handle, kEthChannels, 8192, kEthFrames, rules, error, [&sim] { sim.Go(); },
        [&check](const int32_t* frame, const double* scaled) {
            g_EthDriverSum.Take(frame, scaled);
            check.Take(EthFrameNumber(frame));
        });
    BenchStream::CloseInstance(handle);
    StreamResult result;
    result.framesPerSecond = loop.framesPerSecond;
    result.frames = loop.frames;
    result.gaps = check.gaps;
    result.cpuMs = loop.processCpuMs;
    return result;
}

void BM_EthPackets(benchmark::State& state)
{
    BenchCores::PinToMeasured();
    for (auto _ : state) {
        BenchStream::ForkedRounds rounds;
        // Each run forks its own simulator before the driver starts a thread.
        if (!BenchStream::RunForkedRounds(state, 3, kEthFrames, g_EthDriverSum, StartEthSim, DrainEthDriver,
                                          DrainEthPlain, rounds)) {
            return;
        }
        const StreamResult& driver = rounds.driver;
        const StreamResult& plain = rounds.plain;
        const double values = double(driver.frames) * kEthChannels;
        state.counters["process_cpu_ms_per_Mvalue"] = values > 0.0 ? driver.cpuMs / (values / 1e6) : 0.0;
        state.counters["drain_cpu_ms_per_Mvalue"] =
            plain.frames > 0 ? plain.cpuMs / (double(plain.frames) * kEthChannels / 1e6) : 0.0;
        std::fprintf(stderr,
                     "driver %.0f frames/s (%llu frames, %.0f ms CPU), plain recv %.0f frames/s (%llu, %.0f ms "
                     "CPU); driver / drain of the rounds %.2f, control %.2f\n",
                     driver.framesPerSecond, static_cast<unsigned long long>(driver.frames), driver.cpuMs,
                     plain.framesPerSecond, static_cast<unsigned long long>(plain.frames), plain.cpuMs,
                     BenchRounds::Median(rounds.ratios.vsDrain), BenchRounds::Median(rounds.ratios.control));
        // A goal, not a failure.
        BenchMeasure::ReportFloor(state, "floor_vs_drain", BenchRounds::Median(rounds.ratios.vsDrain), 0.9);
    }
}

}  // namespace

BENCHMARK(BM_EthPackets)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
