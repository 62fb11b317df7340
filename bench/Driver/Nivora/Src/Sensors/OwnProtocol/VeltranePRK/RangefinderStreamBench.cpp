// A simulated PRK4454 streams 2-byte binary distance frames on a pty, at
// the module's 40000 frames/s and unpaced. Once into libNivora.so and out
// through TransferDataTS, and once, in the same run, into a plain read()
// loop on a second pty that decodes the same frames as the module's manual
// gives them (14-bit two's complement mm, handed out in metres as a float).
// Frame n carries the distance n mod 8192 mm, so both sides check that no
// frame is lost or out of order, and both fold every value into one sum:
// the run fails when they differ. Counters: frames per second of both and their ratio, frames
// lost, CPU per million values.
#include "Nivora.h"

#include "AsciiSensorSim.h"
#include "BenchSupport/BenchMeasure.h"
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

using NivoraSim::AsciiSensorSim;

constexpr int32_t kPRK4454 = 69;
constexpr int kLineRate = 2000000;

struct Run {
    bool paced;
    uint64_t frames;
};

// Binary frames, distance only, at the line's top rate, not yet tracking.
bool StartSim(AsciiSensorSim& sim, const Run& run)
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
    return sim.StartPty();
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
Result DrainPlain(const Run& run)
{
    Result result;
    AsciiSensorSim sim;
    if (!StartSim(sim, run)) {
        return result;
    }
    const int fd = open(sim.PortPath().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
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
    sim.Stop();
    Judge(result, run, check, read.Rate(result.frames));
    return result;
}

// The driver: open with the automatic set-up at the line rate, start
// tracking, then TransferDataTS until every frame is in.
Result DrainDriver(const Run& run, std::string& error)
{
    Result result;
    AsciiSensorSim sim;
    if (!StartSim(sim, run)) {
        error = "no simulator";
        return result;
    }
    const int32_t handle = CreateSensorInstance(kPRK4454);
    SetParameterInt(handle, "IP_Baudrate", kLineRate);
    if (!run.paced) {
        // The unpaced module outruns any consumer for a while: the ring holds
        // the whole run (6-byte records), so the figure is the driver's pace.
        SetParameterInt(handle, "IP_RingBufferSize", int32_t(run.frames * 6 * 2));
    }
    char text[2048] = {};
    if (OpenSensorRS232(handle, sim.PortPath().c_str()) != 0) {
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
    sim.Stop();
    result.frames = loop.frames;
    result.callerCpuMs = loop.callerCpuMs;
    result.processCpuMs = loop.processCpuMs;
    Judge(result, run, check, loop.framesPerSecond);
    return result;
}

void BM_PRK4454Stream(benchmark::State& state)
{
    // Unpaced: 1000000 frames; paced: two seconds at the module's 40000 frames/s.
    const Run run = state.range(0) != 0 ? Run{true, 80000} : Run{false, 1000000};
    for (auto _ : state) {
        Result plain;
        Result driver;
        std::string error;
        BenchStream::BestOfRounds(
            run.paced ? 1 : 3, error, plain, driver, [&] { return DrainPlain(run); },
            [&] { return DrainDriver(run, error); });
        if (!BenchStream::ReportBesideDrain(state, driver, plain, run.frames, 1.0, plain.processCpuMs, error) ||
            !BenchValues::SameValues(state, driver.values, plain.values)) {
            return;
        }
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
