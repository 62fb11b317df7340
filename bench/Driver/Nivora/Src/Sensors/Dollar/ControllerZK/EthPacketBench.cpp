// A simulated KH1606 sends 50-frame packets of its 3 channels on its data
// socket, unpaced on loopback TCP. Once into libNivora.so and out through
// TransferDataTS, and once, in the same run, into a plain recv() loop that
// parses the same packets and scales every value as the driver does, from
// the raw and scaled ranges the driver publishes for each channel. Every
// value carries its frame number and channel, so both sides check that no
// frame is lost or out of order; a counter warning of the driver fails the
// run, and so do raw or scaled values that differ between the sides. Counters: frames per second
// of both and their ratio (target: 250 000 frames/s, five times 50 kHz),
// frames lost, CPU per million values.
#include "Nivora.h"

#include "AsciiSensorSim.h"
#include "BenchSupport/BenchMeasure.h"
#include "BenchSupport/PacketDrain.h"
#include "BenchSupport/TransferLoop.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <arpa/inet.h>
#include <chrono>
#include <cmath>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using NivoraSim::AsciiSensorSim;

constexpr int kEthChannels = 3;
constexpr int kEthFramesPerPacket = 50;
constexpr uint64_t kEthFrames = 4000000;

bool StartEthSim(AsciiSensorSim& sim)
{
    if (!sim.LoadModel("KH1606")) {
        return false;
    }
    sim.SetEntry("packet", "frames", std::to_string(kEthFramesPerPacket));
    sim.SetStreaming(false);
    sim.SetPaced(false);
    // A stream unit is one packet.
    sim.SetStreamLimit(kEthFrames / kEthFramesPerPacket);
    return sim.StartTcp();
}

// The frame number the values of a frame carry; -1 when a channel is wrong.
int64_t EthFrameNumber(const int32_t* values)
{
    for (int c = 0; c < kEthChannels; ++c) {
        if ((values[c] & 31) != c || (values[c] >> 5) != (values[0] >> 5)) {
            return -1;
        }
    }
    return int64_t(values[0] >> 5);
}

struct EthSequence {
    int64_t next = -1;
    int64_t gaps = 0;
    void Take(int64_t frame)
    {
        if (frame < 0 || (next >= 0 && frame != next)) {
            ++gaps;
        }
        next = frame < 0 ? -1 : (frame + 1) % (int64_t(1) << 24);
    }
};

// The channels' scaling as the driver describes it.
std::vector<BenchDrain::ValueScale> g_EthScaling;

// What a side decoded: the raw values folded into a hash, the scaled summed.
struct EthValues {
    uint64_t raw = 1469598103934665603ull;
    double scaled = 0.0;
    void Add(const int32_t* rawValues, const double* scaledValues)
    {
        for (int c = 0; c < kEthChannels; ++c) {
            raw = (raw ^ uint32_t(rawValues[c])) * 1099511628211ull;
            scaled += scaledValues[c];
        }
    }
    bool SameAs(const EthValues& o) const
    {
        return raw == o.raw && std::abs(scaled - o.scaled) <= 1e-9 * std::max(1.0, std::abs(o.scaled));
    }
};

struct EthResult {
    double framesPerSecond = 0.0;
    uint64_t frames = 0;
    int64_t gaps = 0;
    EthValues values;
    double callerCpuMs = 0.0;
    double processCpuMs = 0.0;
    bool ok = false;
};

uint32_t EthLE32(const uint8_t* p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

// The plain peer: recv() on the data port, the packets parsed and checked.
EthResult DrainEthPlain()
{
    EthResult result;
    AsciiSensorSim sim;
    if (!StartEthSim(sim)) {
        return result;
    }
    const int fd = BenchStream::ConnectLoopback(sim.DataTcpPort());
    if (fd < 0) {
        return result;
    }
    std::vector<uint8_t> inbox;
    size_t head = 0;
    std::vector<uint8_t> chunk(1 << 16);
    EthSequence check;
    int32_t values[kEthChannels];
    double scaled[kEthChannels];
    const BenchStream::ReadResult read = BenchStream::ReadEach(
        fd, chunk, 60, false, BenchStream::StreamOn(sim), [&] { return result.frames < kEthFrames; },
        [&](ssize_t n) {
            inbox.insert(inbox.end(), chunk.begin(), chunk.begin() + n);
            while (inbox.size() - head >= 32) {
                const uint8_t* h = inbox.data() + head;
                const size_t bytes = size_t(h[24] | (h[25] << 8)) * size_t(h[26] | (h[27] << 8));
                if (std::memcmp(h, "SAEM", 4) != 0 || inbox.size() - head < 32 + bytes) {
                    break;
                }
                const size_t frameBytes = size_t(h[24] | (h[25] << 8));
                for (size_t at = 32; at + frameBytes <= 32 + bytes; at += frameBytes) {
                    for (int c = 0; c < kEthChannels; ++c) {
                        values[c] = int32_t(EthLE32(h + at + 4 * size_t(c)));
                        scaled[c] = g_EthScaling[size_t(c)].Scale(values[c]);
                    }
                    result.values.Add(values, scaled);
                    check.Take(EthFrameNumber(values));
                    ++result.frames;
                }
                head += 32 + bytes;
            }
            if (head > (1u << 20)) {
                inbox.erase(inbox.begin(), inbox.begin() + long(head));
                head = 0;
            }
        });
    result.callerCpuMs = read.callerCpuMs;
    result.processCpuMs = read.processCpuMs;
    close(fd);
    sim.Stop();
    result.framesPerSecond = read.Rate(result.frames);
    result.gaps = check.gaps;
    result.ok = result.frames == kEthFrames && check.gaps == 0;
    return result;
}

int32_t OpenEthDriver(AsciiSensorSim& sim)
{
    const int32_t handle = CreateSensorInstance(50);
    SetParameterInt(handle, "IP_RemotePort", int32_t(sim.TcpPort()));
    // The ring holds the whole run: the figure is the driver's own pace.
    SetParameterInt(handle, "IP_RingBufferSize", int32_t(kEthFrames * 20 * 2));
    return handle;
}

// Opens the driver and asks for its frame description; frameValues > 0 on success.
bool DescribeEth(int32_t handle, int32_t& frameValues, std::string& error)
{
    char text[2048] = {};
    if (OpenSensorTCPIP(handle, "127.0.0.1") != 0) {
        GetError(handle, text, int32_t(sizeof text));
        error = text;
        return false;
    }
    if (ExecSCmd(handle, "Get_TransmittedDataInfo") != 0 ||
        GetParameterInt(handle, "IA_ValuesPerFrame", &frameValues) != 0 || frameValues < kEthChannels) {
        GetError(handle, text, int32_t(sizeof text));
        error = std::string("no frame description: ") + text;
        return false;
    }
    return true;
}

// The channels' ranges as the driver publishes them, for the plain side's scaling.
bool LearnEthScaling(std::string& error)
{
    AsciiSensorSim sim;
    if (!StartEthSim(sim)) {
        error = "no simulator";
        return false;
    }
    const int32_t handle = OpenEthDriver(sim);
    int32_t frameValues = 0;
    bool ok = DescribeEth(handle, frameValues, error);
    if (ok) {
        g_EthScaling = BenchDrain::PublishedScales(handle, kEthChannels);
        ok = g_EthScaling.size() == size_t(kEthChannels);
        if (!ok) {
            error = "no ranges of the channels";
        }
    }
    CloseSensor(handle);
    ReleaseSensorInstance(handle);
    sim.Stop();
    return ok;
}

EthResult DrainEthDriver(std::string& error)
{
    EthResult result;
    AsciiSensorSim sim;
    if (!StartEthSim(sim)) {
        error = "no simulator";
        return result;
    }
    const int32_t handle = OpenEthDriver(sim);
    int32_t frameValues = 0;
    if (!DescribeEth(handle, frameValues, error)) {
        ReleaseSensorInstance(handle);
        return result;
    }
    EthSequence check;
    // A counter warning is a lost frame too.
    BenchStream::LoopRules rules;
    rules.stride = frameValues;
    rules.errorPrefix = "";
    const BenchStream::LoopResult loop =
        BenchStream::TransferEach(handle, kEthChannels, 8192, kEthFrames, rules, error, BenchStream::StreamOn(sim),
                                  [&check, &result](const int32_t* frame, const double* scaled) {
                                      result.values.Add(frame, scaled);
                                      check.Take(EthFrameNumber(frame));
                                  });
    CloseSensor(handle);
    ReleaseSensorInstance(handle);
    sim.Stop();
    result.framesPerSecond = loop.framesPerSecond;
    result.frames = loop.frames;
    result.callerCpuMs = loop.callerCpuMs;
    result.processCpuMs = loop.processCpuMs;
    result.gaps = check.gaps;
    result.ok = result.frames == kEthFrames && check.gaps == 0;
    return result;
}

void BM_EthPackets(benchmark::State& state)
{
    for (auto _ : state) {
        EthResult plain;
        EthResult driver;
        std::string error;
        if (!LearnEthScaling(error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        // Three alternating rounds, the best of each side.
        BenchStream::BestOfRounds(
            3, error, plain, driver, [] { return DrainEthPlain(); }, [&] { return DrainEthDriver(error); });
        if (!BenchStream::ReportBesideDrain(state, driver, plain, kEthFrames, kEthChannels, plain.callerCpuMs, error)) {
            return;
        }
        if (driver.ok && plain.ok && !driver.values.SameAs(plain.values)) {
            state.SkipWithError("the driver's values differ from the plain side's");
            return;
        }
    }
}

}  // namespace

BENCHMARK(BM_EthPackets)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
