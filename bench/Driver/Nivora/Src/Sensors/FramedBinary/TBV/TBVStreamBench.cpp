// A simulated TBV8366 sends 2-value frames (3-byte groups) on a pty as fast
// as the pty takes them. Once into libNivora.so and out through
// TransferDataTS, and once, in the same run, into a plain read() loop on a
// second pty that decodes and scales the same frames as the micrometer's
// manual gives it (both sides fold every raw and scaled value into one sum;
// the run fails when they differ). The first value of frame n is
// n mod 65520 (the valid raw range), the second stays 0, so both sides see
// a lost, doubled or reordered frame. Counters: frames per second of both
// and their ratio, frames lost, heap allocations per frame on the driver's
// side (the whole process counts while it reads), CPU per million frames.
#include "Nivora.h"

#include "BenchSupport/BenchMeasure.h"
#include "BenchSupport/TransferLoop.h"
#include "BenchSupport/ValueSum.h"
#include "PRXSensorSim.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <new>
#include <poll.h>
#include <string>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using NivoraSim::PRXSensorSim;

std::atomic<bool> g_countAllocations{false};
std::atomic<long> g_allocations{0};

constexpr int32_t kTBV8366 = 8;
constexpr uint32_t kCountModulus = 65520;
constexpr uint64_t kFrames = 200000;

bool StartSim(PRXSensorSim& sim)
{
    return sim.LoadModel("TBV8366") && sim.AddDirective("stream tbv unpaced") &&
           sim.AddDirective("count 0 " + std::to_string(kCountModulus)) &&
           sim.AddDirective("limit " + std::to_string(kFrames)) && sim.Start();
}

struct SequenceCheck {
    int64_t next = -1;
    int64_t gaps = 0;
    void Take(int64_t counted, int64_t fixed)
    {
        if ((next >= 0 && counted != next) || fixed != 0) {
            ++gaps;
        }
        next = (counted + 1) % kCountModulus;
    }
};

struct Result {
    double framesPerSecond = 0.0;
    uint64_t frames = 0;
    int64_t gaps = 0;
    long allocations = 0;
    double processCpuMs = 0.0;
    bool ok = false;
    BenchValues::ValueSum values{2};
};

// A value of the 34 mm micrometer: the low 16 bits, 0 .. 65519 over the
// range; above, error codes (the run asks for their negative numbers).
double ScaleValue(int32_t raw)
{
    const int32_t raw16 = raw & 0xFFFF;
    if (raw16 <= 65519) {
        return double(raw16) * 34.4386 / 65519.0 - 0.2221;
    }
    return raw16 >= 65521 ? -1e10 + double(65486 - raw16) : -1e10;
}

void Judge(Result& result, const SequenceCheck& check, double framesPerSecond)
{
    result.framesPerSecond = framesPerSecond;
    result.gaps = check.gaps;
    result.ok = result.frames == kFrames && check.gaps == 0;
}

// The plain peer: the pty opened raw at the sensor's 115200 Bd, the
// stream switched on, the groups read and decoded.
Result DrainPlain()
{
    Result result;
    PRXSensorSim sim;
    if (!StartSim(sim)) {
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
    cfsetispeed(&tio, B115200);
    cfsetospeed(&tio, B115200);
    tio.c_cflag |= CSTOPB;
    tcsetattr(fd, TCSANOW, &tio);
    std::vector<uint8_t> chunk(1 << 16);
    SequenceCheck check;
    uint32_t group = 0;
    int inGroup = 0;
    int64_t first = -1;
    int32_t raw[2];
    double scaled[2];
    const BenchStream::ReadResult read = BenchStream::ReadEach(
        fd, chunk, 60, false, BenchStream::StreamOn(sim), [&] { return result.frames < kFrames; },
        [&](ssize_t n) {
            for (ssize_t i = 0; i < n; ++i) {
                const uint8_t b = chunk[size_t(i)];
                const int marker = b >> 6;
                if (marker == 0) {
                    group = b & 0x3F;
                    inGroup = 1;
                } else if (marker == 1 && inGroup == 1) {
                    group |= uint32_t(b & 0x3F) << 6;
                    inGroup = 2;
                } else if (inGroup == 2) {
                    group |= uint32_t(b & 0x3F) << 12;
                    if (marker == 2) {
                        first = int64_t(group);
                    } else if (first >= 0) {
                        raw[0] = int32_t(first);
                        raw[1] = int32_t(group);
                        scaled[0] = ScaleValue(raw[0]);
                        scaled[1] = ScaleValue(raw[1]);
                        result.values.Take(raw, scaled);
                        check.Take(first, int64_t(group));
                        ++result.frames;
                        first = -1;
                    }
                    inGroup = 0;
                } else {
                    inGroup = 0;
                }
            }
        });
    result.processCpuMs = read.processCpuMs;
    close(fd);
    sim.Stop();
    Judge(result, check, read.Rate(result.frames));
    return result;
}

// The driver: opened with the automatic setup, "Dat_Out_On", then
// TransferDataTS into reused buffers until every frame is in.
Result DrainDriver(std::string& error)
{
    Result result;
    PRXSensorSim sim;
    if (!StartSim(sim)) {
        error = "no simulator";
        return result;
    }
    const int32_t handle = CreateSensorInstance(kTBV8366);
    // The setup reads the option data and the program (two segments);
    // "Dat_Out_On" comes once the clock runs, as in the plain drain.
    SetParameterInt(handle, "IP_AutomaticMode", 1);
    SetParameterInt(handle, "IP_ScaleErrorValues", 3);
    // The unpaced sensor outruns any consumer for a while: the ring holds
    // the whole run, so the figure is the driver's pace, not its buffer's.
    SetParameterInt(handle, "IP_RingBufferSize", int32_t(kFrames * 6 * 2));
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
    // Allocations count from "Dat_Out_On" on: the transfers and their
    // conversion, not the setup.
    const BenchStream::LoopResult loop = BenchStream::TransferEach(
        handle, 2, 4096, kFrames, rules, error,
        [&] {
            if (ExecSCmd(handle, "Dat_Out_On") != 0) {
                GetError(handle, text, int32_t(sizeof text));
                error = std::string("Dat_Out_On: ") + text;
            }
            g_allocations.store(0);
            g_countAllocations.store(true);
        },
        [&](const int32_t* frame, const double* scaled) {
            check.Take(frame[0], frame[1]);
            result.values.Take(frame, scaled);
        });
    g_countAllocations.store(false);
    result.allocations = g_allocations.load();
    result.frames = loop.frames;
    result.processCpuMs = loop.processCpuMs;
    CloseSensor(handle);
    ReleaseSensorInstance(handle);
    sim.Stop();
    Judge(result, check, loop.framesPerSecond);
    return result;
}

void BM_TBV8366Stream(benchmark::State& state)
{
    for (auto _ : state) {
        Result plain;
        Result driver;
        std::string error;
        for (int round = 0; round < 3 && error.empty(); ++round) {
            const Result p = DrainPlain();
            const Result d = DrainDriver(error);
            if (p.framesPerSecond > plain.framesPerSecond || !p.ok) {
                plain = p;
            }
            if (d.framesPerSecond > driver.framesPerSecond || !d.ok) {
                driver = d;
            }
            if (!d.ok || !p.ok) {
                break;
            }
        }
        state.SetIterationTime(driver.framesPerSecond > 0.0 ? double(driver.frames) / driver.framesPerSecond : 1.0);
        if (!error.empty()) {
            state.SkipWithError(error.c_str());
            return;
        }
        const double frames = double(driver.frames);
        state.counters["frames_per_s"] = driver.framesPerSecond;
        state.counters["drain_frames_per_s"] = plain.framesPerSecond;
        state.counters["vs_drain"] = plain.framesPerSecond > 0.0 ? driver.framesPerSecond / plain.framesPerSecond : 0.0;
        state.counters["lost_frames"] = double(int64_t(kFrames) - int64_t(driver.frames) + driver.gaps);
        state.counters["drain_lost_frames"] = double(int64_t(kFrames) - int64_t(plain.frames) + plain.gaps);
        state.counters["allocations_per_frame"] = frames > 0.0 ? double(driver.allocations) / frames : 0.0;
        state.counters["process_cpu_ms_per_Mframe"] = frames > 0.0 ? driver.processCpuMs / (frames / 1e6) : 0.0;
        state.counters["drain_cpu_ms_per_Mframe"] =
            plain.frames > 0 ? plain.processCpuMs / (double(plain.frames) / 1e6) : 0.0;
        if (BenchMeasure::FailOnLoss(state, double(int64_t(kFrames) - int64_t(driver.frames) + driver.gaps),
                                     "frames on the driver's way") ||
            BenchMeasure::FailOnLoss(state, double(int64_t(kFrames) - int64_t(plain.frames) + plain.gaps),
                                     "frames on the plain drain's way") ||
            !BenchValues::SameValues(state, driver.values, plain.values)) {
            return;
        }
        // Goals, not failures: ten times what the sensor sends at its 2300 Hz,
        // and half the plain drain's frames/s.
        BenchMeasure::ReportFloor(state, "floor_frames_per_s", driver.framesPerSecond, 23000.0);
        BenchMeasure::ReportFloor(state, "half_drain_frames_per_s", driver.framesPerSecond,
                                  0.5 * plain.framesPerSecond);
        // A frame costs no heap allocation: a few for the whole run at most.
        if (double(driver.allocations) > frames / 10000.0) {
            state.SkipWithError("the driver allocates per frame");
            return;
        }
    }
}

}  // namespace

BENCHMARK(BM_TBV8366Stream)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// Every heap allocation of the process while the driver's side counts.
void* operator new(std::size_t size)
{
    if (g_countAllocations.load(std::memory_order_relaxed)) {
        g_allocations.fetch_add(1, std::memory_order_relaxed);
    }
    if (void* p = std::malloc(size ? size : 1)) {
        return p;
    }
    throw std::bad_alloc();
}

// The replacements pair malloc with free; the compiler cannot see that.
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
