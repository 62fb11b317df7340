// A simulated dollar device streams its value groups on loopback TCP, unpaced
// and at five times the device's own rate:
// the KH1466's 3-byte single values and the TEJ9748's 16-channel frames of
// 4-byte groups. Once into libNivora.so and out through TransferDataTS, and
// once, in the same run, into a plain recv() loop that decodes and scales
// the same frames. Every value carries its frame number and channel, so both sides
// check that no frame is lost or out of order. Counters: frames per second
// of both and their ratio, frames lost, CPU per million values. Both sides
// fold every raw and scaled value into one sum; the run fails when the
// sums differ. Each simulator is a child process on a core of its own, the
// driver and the drain share the others (BenchCores.h); unpaced, the
// driver, the drain and the drain again as a control run in rounds whose
// order turns round (Rounds.h).
#include "Nivora.h"

#include "AsciiSensorSim.h"
#include "BenchSupport/BenchCores.h"
#include "BenchSupport/BenchMeasure.h"
#include "BenchSupport/Rounds.h"
#include "BenchSupport/StreamDrain.h"
#include "BenchSupport/TransferLoop.h"
#include "BenchSupport/ValueSum.h"

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <chrono>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using BenchStream::ForkedSim;
using NivoraSim::AsciiSensorSim;

struct Model {
    const char* name;
    int32_t type;
    int valuesPerFrame;
    int bytesPerValue;
    uint64_t frames;
    // Paced runs: five times the device's own rate, two seconds, with the
    // driver's default ring buffer.
    double pacedRate;
    bool paced;
};

// Unpaced runs last half a second or more.
const Model kKH1466 = {"KH1466", 28, 1, 3, 40000000, 72000.0, false};
const Model kTEJ9748 = {"TEJ9748", 17, 16, 4, 4000000, 5200.0, false};

Model Paced(Model model)
{
    model.paced = true;
    model.frames = uint64_t(model.pacedRate * 2.0);
    return model;
}

// The simulator of a model in a child on the simulator's core, every
// channel sent, unpaced, limited; it streams once told to go.
bool StartSim(ForkedSim& child, const Model& model)
{
    BenchStream::AsciiChild how;
    how.model = model.name;
    how.configure = [&model](AsciiSensorSim& sim) {
        if (model.valuesPerFrame > 1) {
            sim.SetEntry("answer", "CHS", "1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1");
            sim.SetEntry("answer", "CHT?", "1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1");
        }
        sim.SetStreaming(false);
        sim.SetPaced(model.paced);
        if (model.paced) {
            sim.SetEntry("stream", "rate", std::to_string(model.pacedRate));
        }
        sim.SetStreamLimit(model.frames);
    };
    child.cores = BenchCores::SimulatorCores();
    child.dataPortNeeded = false;
    return BenchStream::StartAscii(child, how);
}

auto GoOn(ForkedSim& sim)
{
    return [&sim] {
        sim.Go();
        return true;
    };
}

// The frame number a frame's values carry; -1 when its channels are wrong.
int64_t FrameNumber(const Model& model, const int32_t* values)
{
    if (model.valuesPerFrame == 1) {
        return int64_t(values[0]);
    }
    for (int c = 0; c < model.valuesPerFrame; ++c) {
        if ((values[c] & 15) != c || (values[c] >> 4) != (values[0] >> 4)) {
            return -1;
        }
    }
    return int64_t(values[0] >> 4);
}

// Counts gaps in the frame numbers (which wrap at 2^18 or 2^16).
struct SequenceCheck {
    int64_t modulo;
    int64_t next = -1;
    int64_t gaps = 0;
    void Take(int64_t frame)
    {
        if (frame < 0 || (next >= 0 && frame != next)) {
            ++gaps;
        }
        next = frame < 0 ? -1 : (frame + 1) % modulo;
    }
};

int64_t ModuloOf(const Model& model)
{
    return model.valuesPerFrame == 1 ? (1 << 18) : (1 << 16);
}

struct Result {
    double framesPerSecond = 0.0;
    uint64_t frames = 0;
    int64_t gaps = 0;
    double callerCpuMs = 0.0;
    double processCpuMs = 0.0;
    bool ok = false;
    // Every raw and scaled value, the same way on both sides.
    BenchValues::ValueSum values;
};

int32_t DecodeValue(const Model& model, const uint8_t* p)
{
    if (model.bytesPerValue == 3) {
        return int32_t((p[0] & 0x3F) | ((p[1] & 0x3F) << 6) | ((p[2] & 0x3F) << 12));
    }
    return int32_t(((p[0] & 7) << 21) | ((p[1] & 0x7F) << 14) | ((p[2] & 0x7F) << 7) | (p[3] & 0x7F));
}

// The driver hands out every value raw and scaled: raw x range / 65535 for
// the KH1466 (its head's range, 2000 µm); a direct controller's channel
// maps its raw span linearly onto range and offset, which stand at the raw
// span itself (0 .. 16777215, offset 0) until set otherwise.
double ScaleValue(const Model& model, int32_t raw)
{
    if (model.valuesPerFrame == 1) {
        return double(raw) * 2000.0 / 65535.0;
    }
    constexpr double rawMin = 0.0;
    constexpr double rawMax = 16777215.0;
    constexpr double range = 16777215.0;
    constexpr double offset = 0.0;
    return (double(raw) - rawMin) * range / (rawMax - rawMin) + offset;
}

// The plain peer: recv() on the port, the same frames decoded, scaled and checked.
Result DrainPlain(const Model& model, ForkedSim& sim)
{
    Result result;
    const int fd = BenchStream::ConnectLoopback(sim.port);
    if (fd < 0) {
        return result;
    }
    const size_t frameBytes = size_t(model.valuesPerFrame * model.bytesPerValue);
    std::vector<uint8_t> inbox;
    std::vector<uint8_t> chunk(1 << 16);
    std::vector<int32_t> values(size_t(model.valuesPerFrame));
    std::vector<double> scaled(size_t(model.valuesPerFrame));
    SequenceCheck check{ModuloOf(model)};
    result.values = BenchValues::ValueSum(model.valuesPerFrame);
    const BenchStream::ReadResult read = BenchStream::ReadEach(
        fd, chunk, 60, false, GoOn(sim), [&] { return result.frames < model.frames; },
        [&](ssize_t n) {
            inbox.insert(inbox.end(), chunk.begin(), chunk.begin() + n);
            size_t at = 0;
            for (; inbox.size() - at >= frameBytes; at += frameBytes) {
                for (int c = 0; c < model.valuesPerFrame; ++c) {
                    values[size_t(c)] = DecodeValue(model, inbox.data() + at + size_t(c * model.bytesPerValue));
                    scaled[size_t(c)] = ScaleValue(model, values[size_t(c)]);
                }
                result.values.Take(values.data(), scaled.data());
                check.Take(FrameNumber(model, values.data()));
                ++result.frames;
            }
            inbox.erase(inbox.begin(), inbox.begin() + long(at));
        });
    result.callerCpuMs = read.callerCpuMs;
    result.processCpuMs = read.processCpuMs;
    close(fd);
    result.framesPerSecond = read.Rate(result.frames);
    result.gaps = check.gaps;
    result.ok = result.frames == model.frames && check.gaps == 0;
    return result;
}

// The driver: open with the automatic set-up, then TransferDataTS until every frame is in.
Result DrainDriver(const Model& model, ForkedSim& sim, std::string& error)
{
    Result result;
    const int32_t handle = CreateSensorInstance(model.type);
    SetParameterInt(handle, "IP_RemotePort", int32_t(sim.port));
    if (!model.paced) {
        // An unpaced simulator outruns any consumer for a while: the ring
        // holds the whole run, so the figure is the driver's own pace.
        SetParameterInt(handle, "IP_RingBufferSize",
                        int32_t(model.frames * uint64_t(model.valuesPerFrame) * uint64_t(model.bytesPerValue) * 2));
    }
    char text[2048] = {};
    if (OpenSensorTCPIP(handle, "127.0.0.1") != 0) {
        GetError(handle, text, int32_t(sizeof text));
        error = text;
        ReleaseSensorInstance(handle);
        return result;
    }
    // The values of a frame (and its time stamp, when one is on).
    int32_t frameValues = 0;
    if (ExecSCmd(handle, "Get_TransmittedDataInfo") != 0 ||
        GetParameterInt(handle, "IA_ValuesPerFrame", &frameValues) != 0 || frameValues < model.valuesPerFrame) {
        GetError(handle, text, int32_t(sizeof text));
        error = std::string("no frame description: ") + text;
        ReleaseSensorInstance(handle);
        return result;
    }
    SequenceCheck check{ModuloOf(model)};
    result.values = BenchValues::ValueSum(model.valuesPerFrame);
    BenchStream::LoopRules rules;
    rules.stride = frameValues;
    rules.errorPrefix = "";
    const BenchStream::LoopResult loop =
        BenchStream::TransferEach(handle, model.valuesPerFrame, 8192, model.frames, rules, error, GoOn(sim),
                                  [&](const int32_t* frame, const double* scaled) {
                                      check.Take(FrameNumber(model, frame));
                                      result.values.Take(frame, scaled);
                                  });
    CloseSensor(handle);
    ReleaseSensorInstance(handle);
    result.framesPerSecond = loop.framesPerSecond;
    result.frames = loop.frames;
    result.callerCpuMs = loop.callerCpuMs;
    result.processCpuMs = loop.processCpuMs;
    result.gaps = check.gaps;
    result.ok = result.frames == model.frames && check.gaps == 0;
    return result;
}

// Every simulator of a round is forked before its driver instance starts
// a thread, and each run has its own.
void BM_DollarStream(benchmark::State& state)
{
    const Model& base = state.range(0) == 0 ? kKH1466 : kTEJ9748;
    const Model model = state.range(1) != 0 ? Paced(base) : base;
    BenchCores::PinToMeasured();
    for (auto _ : state) {
        Result plain;
        Result control;
        Result driver;
        std::string error;
        BenchRounds::Ratios ratios;
        // A paced run shows the same either way: one round.
        const bool ok = BenchRounds::Alternate(
            model.paced ? 1 : 3,
            [&](BenchRounds::Side side) {
                ForkedSim sim;
                if (!StartSim(sim, model)) {
                    error = "no simulator";
                    return 0.0;
                }
                Result& r = side == BenchRounds::Side::Driver  ? driver
                            : side == BenchRounds::Side::Drain ? plain
                                                               : control;
                r = side == BenchRounds::Side::Driver ? DrainDriver(model, sim, error) : DrainPlain(model, sim);
                sim.Stop();
                if (side == BenchRounds::Side::Driver) {
                    return driver.ok && error.empty() ? driver.framesPerSecond : 0.0;
                }
                if (!r.ok && error.empty()) {
                    error = "the plain drain lost frames";
                }
                return r.ok ? r.framesPerSecond : 0.0;
            },
            [&] {
                return BenchValues::SameValues(state, driver.values, plain.values) &&
                       BenchValues::SameValues(state, control.values, plain.values);
            },
            ratios);
        const bool reported = BenchStream::ReportBesideDrain(state, driver, plain, model.frames,
                                                             double(model.valuesPerFrame), plain.callerCpuMs, error);
        if (!ok || !reported) {
            if (!BenchMeasure::LossSeen().load()) {
                BenchMeasure::FailRun(state, error.empty() ? std::string("a run failed") : error);
            }
            return;
        }
        BenchRounds::Report(state, ratios, "vs_drain");
    }
}

}  // namespace

// model 0: KH1466 single values, 1: TEJ9748 sixteen channels; paced 0:
// as fast as loopback takes it, 1: five times the device's rate.
BENCHMARK(BM_DollarStream)
    ->ArgNames({"model", "paced"})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({0, 1})
    ->Args({1, 1})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
