// A simulated PRK4454 streams 2-byte binary distance frames on a pty, at
// the module's 40000 frames/s and unpaced. Once into libNivora.so and out
// through TransferDataTS, and once into a plain read() loop on a pty of its
// own that decodes the same frames as the module's manual gives them (14-bit
// two's complement mm, handed out in metres as a float). Frame n carries the
// distance n mod 8192 mm, so both sides check that no frame is lost or out
// of order, and both fold every value into one sum: the run fails when they
// differ. Each simulator is a child process on a core of its own, the driver
// and the drain share the others (BenchCores.h); the driver, the drain and
// the drain again as a control run in rounds whose order turns round
// (Rounds.h). Counters: frames per second of both and their ratio (the
// median of the rounds, with its least and greatest and the control's),
// frames lost, CPU per million values.
#include "Nivora.h"

#include "AsciiSensorSim.h"
#include "BenchSupport/BenchCores.h"
#include "BenchSupport/BenchMeasure.h"
#include "BenchSupport/ForkedSim.h"
#include "BenchSupport/Rounds.h"
#include "BenchSupport/TransferLoop.h"
#include "BenchSupport/ValueSum.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using BenchStream::ForkedSim;
using NivoraSim::AsciiSensorSim;

constexpr int32_t kPRK4454 = 69;
constexpr int kLineRate = 2000000;

struct Run {
    bool paced;
    uint64_t frames;
};

// Binary frames, distance only, at the line's top rate, not yet tracking.
bool ConfigureSim(AsciiSensorSim& sim, const Run& run)
{
    if (!sim.LoadModel("PRK4454")) {
        return false;
    }
    sim.SetEntry("answer", "SD", "2 0");
    sim.SetEntry("answer", "MF", "40000");
    sim.SetEntry("answer", "SA", "1");
    sim.SetEntry("answer", "BR", std::to_string(kLineRate));
    sim.SetPaced(run.paced);
    sim.SetStreamLimit(run.frames);
    return true;
}

// The simulator in a child on the simulator's core, its pty's path sent
// back on a pipe of its own; it streams once told "DT" and ends when the
// parent stops it.
bool StartSim(ForkedSim& child, const Run& run, std::string& path)
{
    int paths[2];
    if (pipe2(paths, O_CLOEXEC) != 0) {
        return false;
    }
    child.cores = BenchCores::SimulatorCores();
    child.dataPortNeeded = false;
    const bool started = child.Start([&](ForkedSim& parent) {
        close(paths[0]);
        AsciiSensorSim sim;
        if (!ConfigureSim(sim, run) || !sim.StartPty()) {
            return 2;
        }
        const std::string& port = sim.PortPath();
        const bool told = write(paths[1], port.data(), port.size()) == ssize_t(port.size());
        close(paths[1]);
        if (!told || !parent.ReportPorts(1, 0)) {
            return 4;
        }
        parent.WaitEnd();
        sim.Stop();
        return 0;
    });
    close(paths[1]);
    path.clear();
    char text[256];
    for (ssize_t n; started && (n = read(paths[0], text, sizeof text)) > 0;) {
        path.append(text, size_t(n));
    }
    close(paths[0]);
    return started && !path.empty();
}

struct SequenceCheck {
    int64_t next = -1;
    int64_t gaps = 0;
    void Take(int64_t mm)
    {
        if (next >= 0 && mm != next) {
            ++gaps;
        }
        next = (mm + 1) % 8192;
    }
};

struct Result {
    double framesPerSecond = 0.0;
    uint64_t frames = 0;
    int64_t gaps = 0;
    double callerCpuMs = 0.0;
    double processCpuMs = 0.0;
    bool ok = false;
    BenchValues::ValueSum values{1};
};

// The binary unit the module answers (UB 1.000000).
constexpr double kUnitBinary = 1.0;

// The 14-bit distance of a frame in metres, as the driver stores it: a
// float; the raw value of a measurement is 0.
double DistanceMetres(int bits)
{
    const int mm = (bits & 0x2000) != 0 ? bits - 0x4000 : bits;
    return double(float(double(mm) / 1000.0 * kUnitBinary));
}

void Judge(Result& result, const Run& run, const SequenceCheck& check, double framesPerSecond)
{
    result.framesPerSecond = framesPerSecond;
    result.gaps = check.gaps;
    result.ok = result.frames == run.frames && check.gaps == 0;
}

// The plain peer: the pty opened raw at the line rate, "DT" written, the
// frames read and decoded.
Result DrainPlain(const Run& run, const std::string& port)
{
    Result result;
    const int fd = open(port.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    termios tio{};
    if (fd < 0 || tcgetattr(fd, &tio) != 0) {
        if (fd >= 0) {
            close(fd);
        }
        return result;
    }
    cfmakeraw(&tio);
    cfsetispeed(&tio, B2000000);
    cfsetospeed(&tio, B2000000);
    tcsetattr(fd, TCSANOW, &tio);
    std::vector<uint8_t> chunk(1 << 16);
    SequenceCheck check;
    int pendingHigh = -1;
    const int32_t raw = 0;
    bool started = false;
    const BenchStream::ReadResult read = BenchStream::ReadEach(
        fd, chunk, 60, false,
        [&] {
            started = write(fd, "DT\r", 3) == 3;
            return started;
        },
        [&] { return result.frames < run.frames; },
        [&](ssize_t n) {
            for (ssize_t i = 0; i < n; ++i) {
                const uint8_t b = chunk[size_t(i)];
                if (b & 0x80) {
                    pendingHigh = b & 0x7F;
                } else if (pendingHigh >= 0) {
                    const double metres = DistanceMetres((pendingHigh << 7) | b);
                    result.values.Take(&raw, &metres);
                    check.Take(int64_t((pendingHigh << 7) | b));
                    ++result.frames;
                    pendingHigh = -1;
                }
            }
        });
    close(fd);
    if (!started) {
        return Result();
    }
    result.callerCpuMs = read.callerCpuMs;
    result.processCpuMs = read.processCpuMs;
    Judge(result, run, check, read.Rate(result.frames));
    return result;
}

// The driver: open with the automatic set-up at the line rate, start
// tracking, then TransferDataTS until every frame is in.
Result DrainDriver(const Run& run, const std::string& port, std::string& error)
{
    Result result;
    const int32_t handle = CreateSensorInstance(kPRK4454);
    SetParameterInt(handle, "IP_Baudrate", kLineRate);
    if (!run.paced) {
        // The unpaced module outruns any consumer for a while: the ring holds
        // the whole run (6-byte records) and room to spare, so the figure is
        // the driver's pace.
        SetParameterInt(handle, "IP_RingBufferSize", int32_t(run.frames * 6 + (16 << 20)));
    }
    char text[2048] = {};
    if (OpenSensorRS232(handle, port.c_str()) != 0) {
        GetError(handle, text, int32_t(sizeof text));
        error = text;
        ReleaseSensorInstance(handle);
        return result;
    }
    SequenceCheck check;
    BenchStream::LoopRules rules;
    rules.errorPrefix = "";
    const BenchStream::LoopResult loop = BenchStream::TransferEach(
        handle, 1, 8192, run.frames, rules, error,
        [&] {
            if (ExecSCmd(handle, "DistanceTracking") != 0) {
                GetError(handle, text, int32_t(sizeof text));
                error = std::string("DistanceTracking: ") + text;
            }
        },
        [&](const int32_t* frame, const double* scaled) {
            check.Take(std::lround(scaled[0] * 1000.0));
            result.values.Take(frame, scaled);
        });
    CloseSensor(handle);
    ReleaseSensorInstance(handle);
    result.frames = loop.frames;
    result.callerCpuMs = loop.callerCpuMs;
    result.processCpuMs = loop.processCpuMs;
    Judge(result, run, check, loop.framesPerSecond);
    return result;
}

// Every simulator is forked before its driver instance starts a thread,
// and each run has its own.
void BM_PRK4454Stream(benchmark::State& state)
{
    // Unpaced: as many frames as keep each side at it for half a second or
    // more; paced: two seconds at the module's 40000 frames/s.
    const Run run = state.range(0) != 0 ? Run{true, 80000} : Run{false, 24000000};
    BenchCores::PinToMeasured();
    for (auto _ : state) {
        Result plain;
        Result control;
        Result driver;
        std::string error;
        BenchRounds::Ratios ratios;
        // A paced run shows the same either way: one round.
        const bool ok = BenchRounds::Alternate(
            run.paced ? 1 : 3,
            [&](BenchRounds::Side side) {
                ForkedSim sim;
                std::string port;
                if (!StartSim(sim, run, port)) {
                    sim.Stop();
                    error = "no simulator";
                    return 0.0;
                }
                Result& r = side == BenchRounds::Side::Driver  ? driver
                            : side == BenchRounds::Side::Drain ? plain
                                                               : control;
                r = side == BenchRounds::Side::Driver ? DrainDriver(run, port, error) : DrainPlain(run, port);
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
        const bool reported =
            BenchStream::ReportBesideDrain(state, driver, plain, run.frames, 1.0, plain.processCpuMs, error);
        if (!ok || !reported) {
            if (!BenchMeasure::LossSeen().load()) {
                BenchMeasure::FailRun(state, error.empty() ? std::string("a run failed") : error);
            }
            return;
        }
        BenchRounds::Report(state, ratios, "vs_drain");
        if (!run.paced) {
            // Goal, not a failure: 100000 frames/s unpaced, what a 2000000 Bd
            // line carries.
            BenchMeasure::ReportFloor(state, "floor_frames_per_s", driver.framesPerSecond, 100000.0);
        }
    }
}

}  // namespace

// paced 0: as fast as the pty takes it, 1: the module's 40000 frames/s.
BENCHMARK(BM_PRK4454Stream)
    ->ArgNames({"paced"})
    ->Args({0})
    ->Args({1})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
