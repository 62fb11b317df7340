// Generic-sensor frames (3-byte values, frame-numbered) written into a pty
// as fast as it takes them: once into libNivora.so (OpenSensorRS232 on the
// slave, drained with TransferDataTS) and once, in the same run, into a
// plain read() loop on the slave of a second pty that decodes every value
// as the generic sensor does (3-byte values, handed out unscaled).
// Each side sleeps until there is data: poll() on the slave for read(), on
// the data event's descriptor for the driver.
// The writing thread has a core of its own, both sides the others
// (BenchCores.h); the driver, read() and read() again as a control run in
// rounds whose order turns round (Rounds.h).
// Both sides check every frame's number and fold every raw and scaled value
// into one sum, so a lost, repeated, torn or changed frame fails the run.
// Counters: frames a second, the measured side's CPU per MB (the writer's
// own CPU left out) and the ratios of both to read()'s.
#include "Nivora.h"

#include "BenchSupport/BenchCores.h"
#include "BenchSupport/BenchMeasure.h"
#include "BenchSupport/Rounds.h"
#include "BenchSupport/ValueSum.h"
#include "GenericSensorSim.h"
#include "PtyPair.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <ctime>
#include <poll.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using NivoraSim::GenericSensorSim;

constexpr int32_t kGeneric = 49;
constexpr int32_t kValuesPerFrame = 4;
constexpr int32_t kFrameBytes = kValuesPerFrame * 3;
// Frame numbers repeat after 2^18 frames, and so do the bytes.
constexpr uint64_t kCycleFrames = uint64_t(GenericSensorSim::kValueMask) + 1;
// Long enough (over half a second) that a run's start and end weigh little.
constexpr uint64_t kFrames = 36 * kCycleFrames;
constexpr size_t kTotalBytes = size_t(kFrames) * kFrameBytes;
constexpr size_t kWritePiece = 64 * 1024;
// Room for the whole run: a caller the machine holds up loses nothing.
constexpr int32_t kRingSize = int32_t((kTotalBytes + (1 << 20)) & ~size_t((1 << 20) - 1));
// Single rounds spread by up to a third on a shared machine (the pty's
// kernel worker cannot be pinned and runs where the scheduler finds room):
// enough rounds that the median stands above that.
constexpr int kRounds = 7;
constexpr double kStallMs = 5000.0;
// Values the caller's buffer takes in one transfer; the level at which the
// data event wakes it is the benchmark's argument.
constexpr int32_t kTransferValues = 16384 / kValuesPerFrame * kValuesPerFrame;

const std::string& Cycle()
{
    static const std::string bytes = [] {
        std::string out;
        out.reserve(size_t(kCycleFrames) * kFrameBytes);
        for (uint64_t f = 0; f < kCycleFrames; ++f) {
            GenericSensorSim::AppendFrame(out, f, kValuesPerFrame);
        }
        return out;
    }();
    return bytes;
}

double MsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The device, on the simulator's core: the frames in pieces, as fast as
// the pty takes them; what the driver sends meanwhile is read and dropped.
// cpuMs: the thread's own CPU, which neither side is charged.
void WriteFrames(NivoraSim::PtyPair& pty, std::atomic<bool>& failed, double& cpuMs)
{
    BenchCores::PinToSimulator();
    const double cpu0 = BenchMeasure::CpuMs(CLOCK_THREAD_CPUTIME_ID);
    struct Charge {
        double cpu0;
        double& cpuMs;
        ~Charge() { cpuMs = BenchMeasure::CpuMs(CLOCK_THREAD_CPUTIME_ID) - cpu0; }
    } charge{cpu0, cpuMs};
    const std::string& cycle = Cycle();
    char drop[4096];
    for (size_t sent = 0; sent < kTotalBytes;) {
        const size_t at = sent % cycle.size();
        const size_t n = std::min({kWritePiece, kTotalBytes - sent, cycle.size() - at});
        if (!pty.WriteAll(cycle.data() + at, n, 20000)) {
            failed.store(true);
            return;
        }
        sent += n;
        while (read(pty.Master(), drop, sizeof drop) > 0) {
        }
    }
}

struct Result {
    uint64_t frames = 0;
    uint64_t wrong = 0;
    double seconds = 0.0;
    double cpuMs = 0.0;
    std::string error;
    BenchValues::ValueSum values{kValuesPerFrame};
};

double FramesPerSecond(const Result& r)
{
    return r.seconds > 0.0 ? double(r.frames) / r.seconds : 0.0;
}

double CpuMsPerMB(const Result& r)
{
    const double mb = double(r.frames) * kFrameBytes / 1e6;
    return mb > 0.0 ? r.cpuMs / mb : 0.0;
}

// The run's counters (prefix "" for the driver or the plain run alone,
// "plain_" for read() beside the driver); false with the benchmark failed
// on an error or a lost or wrong frame.
bool Report(benchmark::State& state, const Result& r, const std::string& prefix)
{
    const double mb = double(r.frames) * kFrameBytes / 1e6;
    state.counters[prefix + "frames_per_s"] = FramesPerSecond(r);
    state.counters[prefix + "MB_per_s"] = r.seconds > 0.0 ? mb / r.seconds : 0.0;
    state.counters[prefix + "cpu_ms_per_MB"] = CpuMsPerMB(r);
    state.counters[prefix + "wrong_frames"] = double(r.wrong);
    if (!r.error.empty()) {
        BenchMeasure::FailRun(state, r.error);
        return false;
    }
    return !BenchMeasure::FailOnLoss(state, double(kFrames - std::min(r.frames, kFrames)), "frames") &&
           !BenchMeasure::FailOnLoss(state, double(r.wrong), "frames (wrong or out of order)");
}

Result PlainRead()
{
    Result r;
    NivoraSim::PtyPair pty;
    if (!pty.Open()) {
        r.error = "openpty failed";
        return r;
    }
    std::atomic<bool> failed{false};
    double writerCpuMs = 0.0;
    // Room for a frame's tail left from the read before.
    std::vector<uint8_t> buf(65536 + kFrameBytes);
    size_t kept = 0;
    size_t received = 0;
    int32_t raw[kValuesPerFrame];
    double scaled[kValuesPerFrame];
    const double cpu0 = BenchMeasure::CpuMs(CLOCK_PROCESS_CPUTIME_ID);
    const Clock::time_point start = Clock::now();
    std::thread writer([&] { WriteFrames(pty, failed, writerCpuMs); });
    Clock::time_point last = start;
    while (received < kTotalBytes && MsSince(last) < kStallMs) {
        pollfd p{pty.Slave(), POLLIN, 0};
        if (poll(&p, 1, 100) <= 0) {
            continue;
        }
        const ssize_t n = read(pty.Slave(), buf.data() + kept, buf.size() - kept);
        if (n <= 0) {
            continue;
        }
        last = Clock::now();
        // Whole frames: each value from the six data bits of its bytes,
        // unscaled; the first carries the frame number.
        const size_t have = kept + size_t(n);
        size_t at = 0;
        for (; have - at >= size_t(kFrameBytes); at += kFrameBytes) {
            const uint8_t* f = buf.data() + at;
            for (int v = 0; v < kValuesPerFrame; ++v) {
                const uint8_t* b = f + 3 * v;
                raw[v] = int32_t((b[0] & 0x3F) | (b[1] & 0x3F) << 6 | (b[2] & 0x3F) << 12);
                scaled[v] = double(raw[v]);
            }
            if (uint32_t(raw[0]) != GenericSensorSim::ValueAt(r.frames, 0)) {
                ++r.wrong;
            }
            r.values.Take(raw, scaled);
            ++r.frames;
        }
        kept = have - at;
        std::memmove(buf.data(), buf.data() + at, kept);
        received += size_t(n);
    }
    r.seconds = std::chrono::duration<double>(last - start).count();
    writer.join();
    r.cpuMs = BenchMeasure::CpuMs(CLOCK_PROCESS_CPUTIME_ID) - cpu0 - writerCpuMs;
    if (failed.load()) {
        r.error = "the pty took no more bytes";
    }
    return r;
}

std::string ErrorText(int32_t handle)
{
    char text[1024] = {};
    GetError(handle, text, int32_t(sizeof text));
    return text;
}

Result ThroughTheApi(int32_t eventValues)
{
    Result r;
    NivoraSim::PtyPair pty;
    if (!pty.Open()) {
        r.error = "openpty failed";
        return r;
    }
    const int32_t handle = CreateSensorInstance(kGeneric);
    SetParameterInt(handle, "IP_ValuesPerFrame", kValuesPerFrame);
    SetParameterInt(handle, "IP_RingBufferSize", kRingSize);
    SetParameterInt(handle, "IP_Baudrate", 921600);
    if (OpenSensorRS232(handle, pty.SlavePath().c_str()) != 0) {
        r.error = "open: " + ErrorText(handle);
        ReleaseSensorInstance(handle);
        return r;
    }
    // A nominal rate, so that the transfer time stamps advance.
    SetParameterDouble(handle, "IP_Samplerate", 1e6);
    ExecSCmd(handle, "Use_Defaults");
    std::vector<int32_t> raw(kTransferValues);
    std::vector<double> scaled(raw.size());
    // The caller sleeps on the descriptor the C API gives for waiting, as a
    // C user would: readable once a buffer's worth of values is there.
    uintptr_t eventFd = 0;
    if (SetIntExecSCmd(handle, "DataAvail_Event", "IP_EventOnAvailableValues", eventValues) != 0 ||
        GetParameterDWORD_PTR(handle, "IA_DataAvailEvent", &eventFd) != 0 || eventFd == 0) {
        r.error = "DataAvail_Event: " + ErrorText(handle);
        CloseSensor(handle);
        ReleaseSensorInstance(handle);
        return r;
    }
    std::atomic<bool> failed{false};
    double writerCpuMs = 0.0;
    const double cpu0 = BenchMeasure::CpuMs(CLOCK_PROCESS_CPUTIME_ID);
    const Clock::time_point start = Clock::now();
    std::thread writer([&] { WriteFrames(pty, failed, writerCpuMs); });
    Clock::time_point last = start;
    while (r.frames < kFrames && MsSince(last) < kStallMs) {
        // A time-out still takes what is there: the last values of a run
        // may not fill the threshold.
        pollfd p{int(eventFd), POLLIN, 0};
        poll(&p, 1, 10);
        int32_t read = 0;
        double stamp = 0.0;
        if (TransferDataTS(handle, raw.data(), scaled.data(), int32_t(raw.size()), &read, &stamp) != 0) {
            r.error = "TransferDataTS: " + ErrorText(handle);
            break;
        }
        if (read == 0) {
            continue;
        }
        last = Clock::now();
        for (int32_t at = 0; at + kValuesPerFrame <= read; at += kValuesPerFrame) {
            if (uint32_t(raw[size_t(at)]) != GenericSensorSim::ValueAt(r.frames, 0)) {
                ++r.wrong;
            }
            r.values.Take(raw.data() + at, scaled.data() + at);
            ++r.frames;
        }
    }
    r.seconds = std::chrono::duration<double>(last - start).count();
    // The writer ends by itself once the pty has taken everything, or at
    // its time-out when the driver stopped reading.
    CloseSensor(handle);
    writer.join();
    r.cpuMs = BenchMeasure::CpuMs(CLOCK_PROCESS_CPUTIME_ID) - cpu0 - writerCpuMs;
    ReleaseSensorInstance(handle);
    if (failed.load() && r.error.empty()) {
        r.error = "the pty took no more bytes";
    }
    return r;
}

void BM_PlainPtyRead(benchmark::State& state)
{
    BenchCores::PinToMeasured();
    Cycle();
    for (auto _ : state) {
        const Result r = PlainRead();
        state.SetIterationTime(r.seconds);
        Report(state, r, "");
        state.SetLabel(BenchCores::Label());
    }
}

// The driver beside read() in rounds (Rounds.h): vs_plain_read is the
// median of the rounds' ratios, control that of read() beside read(), and
// every run of either side must deliver every frame with the same values.
void BM_ApiPtyStream(benchmark::State& state)
{
    // The driver's threads start on the measured cores with the caller.
    BenchCores::PinToMeasured();
    Cycle();
    for (auto _ : state) {
        Result api;
        Result plain;
        Result control;
        double seconds = 0.0;
        std::vector<double> cpuRatios;
        BenchRounds::Ratios ratios;
        const bool ok = BenchRounds::Alternate(
            kRounds,
            [&](BenchRounds::Side side) {
                Result& r = side == BenchRounds::Side::Driver  ? api
                            : side == BenchRounds::Side::Drain ? plain
                                                               : control;
                r = side == BenchRounds::Side::Driver ? ThroughTheApi(int32_t(state.range(0))) : PlainRead();
                const bool fine = Report(state, r, side == BenchRounds::Side::Driver ? "" : "plain_");
                return fine ? FramesPerSecond(r) : 0.0;
            },
            [&] {
                if (!BenchValues::SameValues(state, api.values, plain.values) ||
                    !BenchValues::SameValues(state, control.values, plain.values)) {
                    return false;
                }
                seconds += api.seconds;
                cpuRatios.push_back(CpuMsPerMB(api) > 0.0 ? CpuMsPerMB(plain) / CpuMsPerMB(api) : 0.0);
                return true;
            },
            ratios);
        state.SetIterationTime(seconds > 0.0 ? seconds : 1.0);
        if (!ok) {
            return;
        }
        BenchRounds::Report(state, ratios, "vs_plain_read");
        state.counters["cpu_vs_plain_read"] = BenchRounds::Median(cpuRatios);
    }
}

}  // namespace

BENCHMARK(BM_PlainPtyRead)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ApiPtyStream)
    ->ArgName("event_values")
    ->Arg(kTransferValues)
    ->Arg(kTransferValues / 4)
    ->Arg(kTransferValues / 16)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
