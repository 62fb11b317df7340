// A simulated PRX4986 sends 3-byte frames of all nine outputs at 16000
// frames/s (twice its top rate) on a pty. Once into libNivora.so and out
// through TransferDataTS, and once, in the same run, into a plain read()
// loop on a second pty that decodes the same frames and checks and scales
// every value by its kind as the sensor's manual gives it. The counter
// output numbers the frames, so both sides check that none is lost or
// damaged, and both fold every raw and scaled value into one sum: the run
// fails when they differ.
// Counters: frames per second of both, frames lost, CPU per million values.
#include "Nivora.h"

#include "AsciiSensorSim.h"
#include "BenchSupport/BenchMeasure.h"
#include "BenchSupport/TransferLoop.h"
#include "BenchSupport/ValueSum.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using NivoraSim::AsciiSensorSim;

constexpr int32_t kPRX4986 = 42;
constexpr int kValues = 9;
// The counter's place in the frame (shutter, counter, ...).
constexpr int kCounterSlot = 1;
constexpr uint64_t kFrames = 48000;

bool StartSim(AsciiSensorSim& sim)
{
    if (!sim.LoadModel("PRX4986")) {
        return false;
    }
    sim.SetEntry("answer", "OUT_RS422", "DIST1 SHUTTER COUNTER TIMESTAMP INTENSITY STATE TEMPERATURE DIST_RAW");
    sim.SetEntry("print", "PRINT", "ECHO TRIGGER MEASRATE OUTPUT OUT_RS422");
    sim.SetEntry("answer", "MEASRATE", "16.000");
    sim.SetStreaming(false);
    sim.SetStreamLimit(kFrames);
    return sim.StartPty();
}

using BenchStream::CounterCheck;
// The counter runs in 18 bits.
const CounterCheck kCounter{1u << 18};

struct Result {
    double framesPerSecond = 0.0;
    uint64_t frames = 0;
    int64_t gaps = 0;
    double callerCpuMs = 0.0;
    double processCpuMs = 0.0;
    BenchValues::ValueSum values{kValues};
};

// The head's measuring range (its Get_Info answer), in mm.
constexpr double kRange = 10.0;

// One value of the frame at position j: shutter, counter, time stamp low
// and high, temperature, intensity, raw distance, distance, state; when it
// is valid and its unit. A distance at the top of the range is an error code.
double ScaleValue(int32_t raw, int j)
{
    switch (j) {
    case 0:
        return BenchValues::ValidOrError(raw >= 1 && raw <= 262143, false, double(raw) / 10.0);
    case 2:
        return BenchValues::ValidOrError(raw < 65536, false, double(raw) / 100000.0);
    case 3:
        return BenchValues::ValidOrError(raw < 65536, false, (double(raw) * 65536.0) / 100000.0);
    case 4:
        return BenchValues::ValidOrError(raw < 262144, false, double(raw) * 176.0 / 4369.0 - 279.0);
    case 5:
        return BenchValues::ValidOrError(raw < 65473, false, double(raw) * 25.0 / 16368.0);
    case 6:
        return BenchValues::ValidOrError(raw < 262001, false, double(raw) / 262143.0 * 100.0);
    case 7:
        return BenchValues::ValidOrError(raw < 262073, raw >= 262073 && raw <= 262143,
                                         (double(raw) * 1.02 / 65520.0 - 0.01) * kRange);
    default:
        // The counter and the state.
        return BenchValues::ValidOrError(raw < 262144, false, double(raw));
    }
}

Result DrainPlain()
{
    Result result;
    AsciiSensorSim sim;
    if (!StartSim(sim)) {
        return result;
    }
    const int fd = open(sim.PortPath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        return result;
    }
    termios raw{};
    tcgetattr(fd, &raw);
    cfmakeraw(&raw);
    tcsetattr(fd, TCSANOW, &raw);
    std::vector<uint8_t> chunk(1 << 16);
    std::vector<uint8_t> group;
    std::vector<int32_t> frame;
    double scaled[kValues];
    CounterCheck check = kCounter;
    const BenchStream::ReadResult read = BenchStream::ReadEach(
        fd, chunk, 30, true, BenchStream::StreamOn(sim), [&] { return result.frames < kFrames; },
        [&](ssize_t n) {
            for (ssize_t i = 0; i < n; ++i) {
                group.push_back(chunk[size_t(i)]);
                if (group.size() < 3) {
                    continue;
                }
                const bool first = (group[2] & 0xC0) == 0x80;
                const int32_t v =
                    int32_t(group[0] & 0x3F) | int32_t(group[1] & 0x3F) << 6 | int32_t(group[2] & 0x3F) << 12;
                group.clear();
                if (first && !frame.empty()) {
                    ++check.gaps;
                    frame.clear();
                }
                frame.push_back(v);
                if (frame.size() == size_t(kValues)) {
                    for (int j = 0; j < kValues; ++j) {
                        scaled[j] = ScaleValue(frame[size_t(j)], j);
                    }
                    result.values.Take(frame.data(), scaled);
                    check.Take(frame[kCounterSlot]);
                    ++result.frames;
                    frame.clear();
                }
            }
        });
    result.callerCpuMs = read.callerCpuMs;
    result.processCpuMs = read.processCpuMs;
    close(fd);
    sim.Stop();
    result.framesPerSecond = read.Rate(result.frames);
    result.gaps = check.gaps;
    return result;
}

Result DrainDriver(std::string& error)
{
    Result result;
    AsciiSensorSim sim;
    if (!StartSim(sim)) {
        error = "no simulator";
        return result;
    }
    const int32_t handle = CreateSensorInstance(kPRX4986);
    SetParameterDouble(handle, "CP_BaseLevelTimeout", 2000.0);
    char text[2048] = {};
    auto fail = [&](const char* step) {
        GetError(handle, text, int32_t(sizeof text));
        error = std::string(step) + ": " + text;
    };
    if (OpenSensorRS232(handle, sim.PortPath().c_str()) != 0) {
        fail("OpenSensorRS232");
        ReleaseSensorInstance(handle);
        return result;
    }
    CounterCheck check = kCounter;
    BenchStream::LoopRules rules;
    rules.seconds = 30;
    rules.idle = std::chrono::milliseconds(1);
    const BenchStream::LoopResult loop =
        BenchStream::TransferEach(handle, kValues, 4096, kFrames, rules, error, BenchStream::StreamOn(sim),
                                  [&](const int32_t* frame, const double* scaled) {
                                      check.Take(uint32_t(frame[kCounterSlot]));
                                      result.values.Take(frame, scaled);
                                  });
    CloseSensor(handle);
    ReleaseSensorInstance(handle);
    sim.Stop();
    result.framesPerSecond = loop.framesPerSecond;
    result.frames = loop.frames;
    result.gaps = check.gaps;
    result.callerCpuMs = loop.callerCpuMs;
    result.processCpuMs = loop.processCpuMs;
    return result;
}

void BM_PRX4986Pty(benchmark::State& state)
{
    for (auto _ : state) {
        std::string error;
        const Result driver = DrainDriver(error);
        const Result plain = DrainPlain();
        state.SetIterationTime(driver.framesPerSecond > 0.0 ? double(driver.frames) / driver.framesPerSecond : 1.0);
        if (!error.empty()) {
            BenchMeasure::FailRun(state, error);
            return;
        }
        const double values = double(driver.frames) * kValues;
        state.counters["frames_per_s"] = driver.framesPerSecond;
        state.counters["drain_frames_per_s"] = plain.framesPerSecond;
        const double lost = double(int64_t(kFrames) - int64_t(driver.frames) + driver.gaps);
        state.counters["lost_frames"] = lost;
        state.counters["drain_lost_frames"] = double(int64_t(kFrames) - int64_t(plain.frames) + plain.gaps);
        state.counters["caller_cpu_ms_per_Mvalue"] = values > 0.0 ? driver.callerCpuMs / (values / 1e6) : 0.0;
        state.counters["process_cpu_ms_per_Mvalue"] = values > 0.0 ? driver.processCpuMs / (values / 1e6) : 0.0;
        state.counters["drain_cpu_ms_per_Mvalue"] =
            plain.frames > 0 ? plain.processCpuMs / (double(plain.frames) * kValues / 1e6) : 0.0;
        if (BenchMeasure::FailOnLoss(state, lost, "frames") ||
            !BenchValues::SameValues(state, driver.values, plain.values)) {
            return;
        }
        // Goal, not a failure: 8000 frames/s.
        BenchMeasure::ReportFloor(state, "floor_frames_per_s", driver.framesPerSecond, 8000.0);
    }
}

}  // namespace

BENCHMARK(BM_PRX4986Pty)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
