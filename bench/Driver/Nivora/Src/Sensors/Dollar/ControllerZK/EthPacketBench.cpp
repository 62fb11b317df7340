// A simulated KH1606 sends 50-frame packets of its 3 channels on its data
// socket, unpaced on loopback TCP. Once into libNivora.so and out through
// TransferDataTS, and once, in the same run, into a plain recv() loop that
// parses the same packets and scales every value as the controller's
// channel answers give it. Every
// value carries its frame number and channel, so both sides check that no
// frame is lost or out of order; a counter warning of the driver fails the
// run, and so do raw or scaled values that differ between the sides. Counters: frames per second
// of both and their ratio (target: 250 000 frames/s, five times 50 kHz),
// frames lost, CPU per million values.
#include "Nivora.h"

#include "AsciiSensorSim.h"
#include "BenchSupport/BenchMeasure.h"
#include "BenchSupport/TransferLoop.h"
#include "BenchSupport/ValueSum.h"

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <chrono>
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

// A channel's value as the controller gives it: a signed 32-bit word (data
// type 1) over its raw range mapped onto offset .. offset + range. The
// KH1606 answers raw range 0 .. 2000000, range 2 mm, offset 0 for every
// channel.
double EthScale(int32_t raw)
{
    constexpr double rawMin = 0.0;
    constexpr double rawMax = 2000000.0;
    constexpr double range = 2.0;
    constexpr double offset = 0.0;
    return (double(raw) - rawMin) * range / (rawMax - rawMin) + offset;
}

struct EthResult {
    double framesPerSecond = 0.0;
    uint64_t frames = 0;
    int64_t gaps = 0;
    BenchValues::ValueSum values{kEthChannels};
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
                        scaled[c] = EthScale(values[c]);
                    }
                    result.values.Take(values, scaled);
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
                                      result.values.Take(frame, scaled);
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
        // Three alternating rounds, the best of each side.
        BenchStream::BestOfRounds(
            3, error, plain, driver, [] { return DrainEthPlain(); }, [&] { return DrainEthDriver(error); });
        if (!BenchStream::ReportBesideDrain(state, driver, plain, kEthFrames, kEthChannels, plain.callerCpuMs, error) ||
            !BenchValues::SameValues(state, driver.values, plain.values)) {
            return;
        }
    }
}

}  // namespace

BENCHMARK(BM_EthPackets)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
