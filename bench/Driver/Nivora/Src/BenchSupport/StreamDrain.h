// What the stream benchmarks that fork a simulator and drain it twice share:
// the simulator child and its start pipe, the frame-counter check, the
// plain recv() drain of length-prefixed packets and the TransferDataTS loop
// of the driver side. A benchmark gives its model's set-up, its packet
// header and where a frame keeps its counter.
#pragma once

#include "Nivora.h"

#include "AsciiSensorSim.h"
#include "BenchSupport/BenchMeasure.h"
#include "BenchSupport/ForkedSim.h"
#include "BenchSupport/Rounds.h"
#include "BenchSupport/TransferLoop.h"
#include "BenchSupport/ValueSum.h"

#include <arpa/inet.h>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <functional>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace BenchStream {

inline uint32_t LE16(const uint8_t* p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8);
}

inline uint32_t LE32(const uint8_t* p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

// One side of a run.
struct StreamResult {
    double framesPerSecond = 0.0;
    uint64_t frames = 0;
    int64_t gaps = 0;
    // The process's CPU (the driver's reader thread and the caller), the
    // simulator being a child process.
    double cpuMs = 0.0;
    // Frames missing of wanted, and counter gaps.
    double Lost(uint64_t wanted) const { return double(int64_t(wanted) - int64_t(frames) + gaps); }
};

// The ASCII simulator in a child: the model loaded, configure before
// StartTcp, started after it, stream once the parent says go (without it
// the simulator's own stream is switched on).
struct AsciiChild {
    std::string model;
    std::function<void(NivoraSim::AsciiSensorSim&)> configure;
    std::function<void(NivoraSim::AsciiSensorSim&)> started;
    std::function<void(NivoraSim::AsciiSensorSim&)> stream;
};

inline bool StartAscii(ForkedSim& child, const AsciiChild& how)
{
    return child.Start([&how](ForkedSim& parent) {
        NivoraSim::AsciiSensorSim sim;
        if (!sim.LoadModel(how.model)) {
            return 2;
        }
        if (how.configure) {
            how.configure(sim);
        }
        if (!sim.StartTcp()) {
            return 3;
        }
        if (how.started) {
            how.started(sim);
        }
        if (!parent.ReportPorts(sim.TcpPort(), sim.DataTcpPort())) {
            return 4;
        }
        if (parent.WaitGo()) {
            if (how.stream) {
                how.stream(sim);
            } else {
                sim.SetStreaming(true);
            }
            parent.WaitEnd();
        }
        sim.Stop();
        return 0;
    });
}

// The plain side: connects to the child's data port, starts it and reads
// for up to 60 s until wanted frames came. head(h, frameLen, frames, error)
// reads a packet header of headerBytes (false with error set stops the
// drain); frame(f) gives the counter of the frame at f.
template <class Head, class Frame>
StreamResult DrainPlain(ForkedSim& sim, uint64_t wanted, size_t headerBytes, CounterCheck check, std::string& error,
                        Head&& head, Frame&& frame)
{
    StreamResult result;
    const int fd = BenchStream::ConnectLoopback(sim.dataPort);
    if (fd < 0) {
        error = "plain connect";
        return result;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    std::vector<uint8_t> pending;
    std::vector<uint8_t> chunk(1 << 16);
    size_t at = 0;
    const ReadResult read = ReadEach(
        fd, chunk, 60, false,
        [&sim] {
            sim.Go();
            return true;
        },
        [&] { return error.empty() && result.frames < wanted; },
        [&](ssize_t n) {
            pending.erase(pending.begin(), pending.begin() + std::ptrdiff_t(at));
            at = 0;
            pending.insert(pending.end(), chunk.begin(), chunk.begin() + n);
            while (pending.size() - at >= headerBytes) {
                const uint8_t* h = pending.data() + at;
                uint32_t frameLen = 0;
                uint32_t frames = 0;
                if (!head(h, frameLen, frames, error)) {
                    return;
                }
                const size_t packet = headerBytes + size_t(frameLen) * frames;
                if (pending.size() - at < packet) {
                    break;
                }
                for (uint32_t f = 0; f < frames; ++f) {
                    check.Take(frame(h + headerBytes + size_t(f) * frameLen));
                    ++result.frames;
                }
                at += packet;
            }
        });
    close(fd);
    if (!error.empty()) {
        return result;
    }
    result.cpuMs = read.processCpuMs;
    result.framesPerSecond = read.Rate(result.frames);
    result.gaps = check.gaps;
    return result;
}

// An instance of type opened on the child's ports on loopback with a ring
// of ringBytes (dataProtocol -1: the driver's default); 0 with error set.
inline int32_t OpenOnLoopback(int32_t type, const ForkedSim& sim, int32_t ringBytes, int32_t dataProtocol,
                              std::string& error)
{
    const int32_t h = CreateSensorInstance(type);
    if (h <= 0) {
        error = "no instance";
        return 0;
    }
    SetParameterDouble(h, "CP_BaseLevelTimeout", 2000.0);
    SetParameterInt(h, "IP_RemotePort", sim.port);
    SetParameterInt(h, "IP_DataPort", sim.dataPort);
    if (dataProtocol >= 0) {
        SetParameterInt(h, "IP_RemoteDataProtocol", dataProtocol);
    }
    SetParameterInt(h, "IP_RingBufferSize", ringBytes);
    if (OpenSensorTCPIP(h, "127.0.0.1") != 0) {
        error = "Open: " + ApiError(h);
        ReleaseSensorInstance(h);
        return 0;
    }
    return h;
}

inline void CloseInstance(int32_t h)
{
    CloseSensor(h);
    ReleaseSensorInstance(h);
}

// false with error set when the instance's frames are not values long.
inline bool HasValuesPerFrame(int32_t h, int32_t values, std::string& error)
{
    int32_t perFrame = 0;
    ExecSCmd(h, "Get_TransmittedDataInfo");
    GetParameterInt(h, "IA_ValuesPerFrame", &perFrame);
    if (perFrame != values) {
        error = "values per frame " + std::to_string(perFrame);
        return false;
    }
    return true;
}

// The driver side: go() starts the stream, then TransferDataTS for up to
// 60 s into room for framesPerCall frames until wanted frames came;
// counterOf(raw) gives the counter of each whole frame. The first call may
// report the output learnt from the first header (-26); wholeFrames: a
// read that ends inside a frame is an error. With sum, every frame's raw and
// scaled values go into it (rawOnly: its raw values alone).
template <class Go, class CounterOf>
StreamResult TransferFrames(int32_t h, int32_t values, size_t framesPerCall, uint64_t wanted, bool wholeFrames,
                            CounterCheck check, std::string& error, Go&& go, CounterOf&& counterOf,
                            BenchValues::ValueSum* sum = nullptr, bool rawOnly = false)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    LoopRules rules;
    rules.learntFirst = true;
    rules.wholeFrames = wholeFrames;
    const LoopResult loop =
        TransferEach(h, values, framesPerCall, wanted, rules, error, go, [&](const int32_t* raw, const double* scaled) {
            check.Take(counterOf(raw));
            if (sum && rawOnly) {
                sum->TakeRaw(raw);
            } else if (sum) {
                sum->Take(raw, scaled);
            }
        });
    StreamResult result;
    result.framesPerSecond = loop.framesPerSecond;
    result.frames = loop.frames;
    result.gaps = check.gaps;
    result.cpuMs = loop.processCpuMs;
    return result;
}

// The counters both sides report: frames/s, their ratio, frames lost.
inline void ReportPair(benchmark::State& state, const StreamResult& driver, const StreamResult& plain, uint64_t wanted)
{
    state.counters["frames_per_s"] = driver.framesPerSecond;
    state.counters["drain_frames_per_s"] = plain.framesPerSecond;
    state.counters["vs_drain"] = plain.framesPerSecond > 0.0 ? driver.framesPerSecond / plain.framesPerSecond : 0.0;
    state.counters["lost_frames"] = driver.Lost(wanted);
    state.counters["drain_lost_frames"] = plain.Lost(wanted);
}

// One run of both sides on children forked before the driver starts a
// thread: the driver's run, then the plain drain's, and their counters.
// false with the run failed: no simulator, or an error of either side
// (counted as a loss).
template <class Start, class Driver, class Plain>
bool RunPair(benchmark::State& state, uint64_t wanted, Start&& start, Driver&& runDriver, Plain&& runPlain,
             StreamResult& driver, StreamResult& plain)
{
    ForkedSim driverSim;
    ForkedSim plainSim;
    if (!start(driverSim) || !start(plainSim)) {
        driverSim.Stop();
        plainSim.Stop();
        state.SkipWithError("no simulator");
        return false;
    }
    // Both children live through both runs, so that each side shares its
    // cores with the same idle simulator.
    std::string error;
    driver = runDriver(driverSim, error);
    std::string plainError;
    plain = runPlain(plainSim, plainError);
    driverSim.Stop();
    plainSim.Stop();
    state.SetIterationTime(driver.framesPerSecond > 0.0 ? double(driver.frames) / driver.framesPerSecond : 1.0);
    if (!error.empty() || !plainError.empty()) {
        const double lost = driver.Lost(wanted);
        const std::string text = error.empty() ? plainError : error;
        BenchMeasure::FailOnLoss(state, lost > 0.0 ? lost : 1.0, text.c_str());
        return false;
    }
    ReportPair(state, driver, plain, wanted);
    return true;
}

// The driver's pace: floor frames/s, or 0.9 of the plain drain's when the
// simulator cannot send that fast on this machine. A goal, not a failure:
// reported as "pace_floor_frames_per_s" and "meets_pace_floor_frames_per_s",
// with goal (what was missed) on stderr; true when it held.
inline bool KeepsPace(benchmark::State& state, const StreamResult& driver, const StreamResult& plain, double floor,
                      const char* goal)
{
    const double least =
        plain.framesPerSecond > 0.0 && plain.framesPerSecond < floor ? 0.9 * plain.framesPerSecond : floor;
    if (!BenchMeasure::ReportFloor(state, "pace_floor_frames_per_s", driver.framesPerSecond, least)) {
        std::fprintf(stderr, "goal missed: %s\n", goal);
        return false;
    }
    return true;
}

// The three sides of a round's runs for a stream whose simulator is forked
// afresh for each run (start(sim) sets it up): the driver's, the drain's
// and the drain's again as the control.
struct ForkedRounds {
    StreamResult driver;
    StreamResult plain;
    StreamResult control;
    BenchRounds::Ratios ratios;
    // The driver's runs together, for the iteration time.
    double seconds = 0.0;
};

// Runs the rounds: driverRun(sim, error) and drainRun(sim, sum, error) give
// a side's frames; each round checks that no side lost a frame and that
// driverSum (the driver run's values) and the control's equal the drain's.
// Reports the pair and vs_drain; false, the run failed, when a side did.
template <class Start, class DriverRun, class DrainRun>
bool RunForkedRounds(benchmark::State& state, int rounds, uint64_t frames, const BenchValues::ValueSum& driverSum,
                     Start&& start, DriverRun&& driverRun, DrainRun&& drainRun, ForkedRounds& out)
{
    BenchValues::ValueSum plainSum;
    BenchValues::ValueSum controlSum;
    std::string error;
    const bool ok = BenchRounds::Alternate(
        rounds,
        [&](BenchRounds::Side side) {
            ForkedSim sim;
            if (!start(sim)) {
                error = "no simulator";
                return 0.0;
            }
            StreamResult r;
            if (side == BenchRounds::Side::Driver) {
                out.driver = r = driverRun(sim, error);
                out.seconds += r.framesPerSecond > 0.0 ? double(r.frames) / r.framesPerSecond : 0.0;
            } else if (side == BenchRounds::Side::Drain) {
                out.plain = r = drainRun(sim, plainSum, error);
            } else {
                out.control = r = drainRun(sim, controlSum, error);
            }
            sim.Stop();
            if (error.empty() && r.Lost(frames) != 0.0) {
                error = side == BenchRounds::Side::Driver ? "frames lost on the driver's way"
                                                          : "the plain drain lost frames";
            }
            return error.empty() ? r.framesPerSecond : 0.0;
        },
        [&] {
            return BenchValues::SameValues(state, driverSum, plainSum) &&
                   BenchValues::SameValues(state, controlSum, plainSum);
        },
        out.ratios);
    state.SetIterationTime(out.seconds > 0.0 ? out.seconds : 1.0);
    ReportPair(state, out.driver, out.plain, frames);
    if (!ok) {
        if (!BenchMeasure::LossSeen().load()) {
            BenchMeasure::FailRun(state, error.empty() ? std::string("a run failed") : error);
        }
        return false;
    }
    BenchRounds::Report(state, out.ratios, "vs_drain");
    return true;
}

}  // namespace BenchStream
