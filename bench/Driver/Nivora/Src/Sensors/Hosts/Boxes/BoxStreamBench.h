// A controller box with a PRX8166 in each channel streams packets unpaced on
// its data port, ten frames a packet: once into libNivora.so
// (OpenSensorTCPIP, TransferDataTS), and once into a plain recv() loop that
// parses the packets, decodes every value and checks and scales it as the
// box's manual gives it (the hosted sensors' values as the sensor's own on
// its serial output). Both sides fold every raw and scaled value into one
// sum; the run fails (exit 1) when they differ. Both check the box's running
// counter slot, so a lost frame shows on either side. Each simulator is a
// child process on a core of its own, the driver and the drain share the
// others (BenchCores.h), and the driver, the drain and the drain again as a
// control run in rounds whose order turns round (Rounds.h); the figure is
// the median of the rounds' driver ÷ drain. Besides, the same frames from
// the box without sensors (no hosted scaling) go through the driver: in
// rounds of their own beside a drain that hands the values out as such a
// box does, where the box gives that scaling, else once. Goals: the driver
// at 0.9 of the drain or more (with hosted sensors and without), 400 000
// frames a second (five times the box's 80 kHz), and half the rate without
// hosted sensors.
#pragma once

#include "Nivora.h"

#include "AsciiSensorSim.h"
#include "BenchSupport/BenchCores.h"
#include "BenchSupport/BenchMeasure.h"
#include "BenchSupport/Rounds.h"
#include "BenchSupport/StreamDrain.h"
#include "BenchSupport/ValueSum.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace BoxBench {

using BenchStream::ForkedSim;
using BenchStream::StreamResult;

// What differs between the boxes: the model, its type code, the Ethernet
// output selection, where in a frame the box's running counter is, how
// the value at a frame position is handed out, and how many frames a run
// takes (the drain half a second or more).
struct BoxStream {
    const char* model;
    int32_t typeCode;
    const char* outputs;
    int values;
    int counterAt;
    double (*scale)(int32_t raw, int position);
    uint64_t frames;
    // The same without hosted sensors (null: no drain of that stream).
    double (*unhostedScale)(int32_t raw, int position) = nullptr;
};

constexpr int kRounds = 3;
// The header of a box's data packet: "SAEM" (or "3AEM"), then ending in
// the frame length, the frame count (16 bits each) and the packet counter.
constexpr size_t kHeaderBytes = 28;
// The slot counts 1..60000 and starts over.
const BenchStream::CounterCheck kCounter{60000, 1};

// A hosted PRX8166's distance on its serial output, as the box relays it:
// 0 .. 65520 over -1 % .. 101 % of its 10 mm (its Get_Info answer), the top
// codes errors.
inline double HostedDistance(int32_t raw)
{
    constexpr double kRange = 10.0;
    const uint32_t u = uint32_t(raw);
    const double d = double(raw) * 1.02 / 65520.0;
    return BenchValues::ValidOrError(u < 262073u, u >= 262073u && u <= 262143u, (d - 0.01) * kRange);
}

// The box in a child on the simulator's core, unpaced, box.frames long.
// hosted: a PRX8166 in both channels, else none (the same frames, the
// sensors' values unscaled).
inline bool StartBox(ForkedSim& child, const BoxStream& box, bool hosted)
{
    BenchStream::AsciiChild how;
    how.model = box.model;
    how.configure = [&box, hosted](NivoraSim::AsciiSensorSim& sim) {
        sim.SetEntry("hosted", "1", hosted ? "PRX8166" : "");
        sim.SetEntry("hosted", "2", hosted ? "PRX8166" : "");
        sim.SetEntry("answer", "OUTPUT", "ETHERNET");
        sim.SetEntry("answer", "OUT_ETH", box.outputs);
        sim.SetEntry("stream", "connection", "data");
        sim.SetEntry("stream", "perpacket", "10");
        sim.SetEntry("stream", "rate", "80000");
        sim.SetStreaming(false);
        sim.SetPaced(false);
        sim.SetStreamLimit(box.frames);
    };
    child.cores = BenchCores::SimulatorCores();
    return BenchStream::StartAscii(child, how);
}

// The driver side: both channels' objects read (their scaling is what the
// frames go through), then TransferDataTS until every frame came.
inline StreamResult DriverRun(ForkedSim& sim, const BoxStream& box, BenchValues::ValueSum& sum, int32_t& perFrame,
                              std::string& error)
{
    // The ring holds the whole run: a reader this machine starves is no
    // driver loss, and the figure is the driver's own pace.
    const int32_t ring = int32_t(box.frames * uint64_t(box.values) * 4u * 5u / 4u);
    const int32_t h = BenchStream::OpenOnLoopback(box.typeCode, sim, ring, -1, error);
    if (h == 0) {
        return StreamResult();
    }
    ExecSCmd(h, "Get_Info1");
    ExecSCmd(h, "Get_Info2");
    ExecSCmd(h, "Get_TransmittedDataInfo");
    GetParameterInt(h, "IA_ValuesPerFrame", &perFrame);
    if (perFrame != box.values) {
        error = "the driver describes another frame (" + std::to_string(perFrame) + " values)";
        BenchStream::CloseInstance(h);
        return StreamResult();
    }
    sum = BenchValues::ValueSum(box.values);
    const int counterAt = box.counterAt;
    const StreamResult result = BenchStream::TransferFrames(
        h, box.values, 8192, box.frames, false, kCounter, error, [&sim] { sim.Go(); },
        [counterAt](const int32_t* raw) { return uint32_t(raw[counterAt]); }, &sum);
    BenchStream::CloseInstance(h);
    return result;
}

// The plain side: every packet's header checked, every value decoded,
// checked and scaled as the manual gives it.
inline StreamResult DrainRun(ForkedSim& sim, const BoxStream& box, bool hosted, BenchValues::ValueSum& sum,
                             std::string& error)
{
    double (*const scale)(int32_t, int) = hosted ? box.scale : box.unhostedScale;
    std::vector<int32_t> raw(size_t(box.values));
    std::vector<double> scaled(raw.size());
    sum = BenchValues::ValueSum(box.values);
    const uint32_t frameBytes = 4u * uint32_t(box.values);
    return BenchStream::DrainPlain(
        sim, box.frames, kHeaderBytes, kCounter, error,
        [frameBytes](const uint8_t* h, uint32_t& frameLen, uint32_t& frames, std::string& why) {
            frameLen = BenchStream::LE16(h + kHeaderBytes - 8);
            frames = BenchStream::LE16(h + kHeaderBytes - 6);
            if ((std::memcmp(h, "SAEM", 4) != 0 && std::memcmp(h, "3AEM", 4) != 0) || frameLen != frameBytes) {
                why = "a packet of another layout";
                return false;
            }
            return true;
        },
        [&](const uint8_t* frame) {
            BenchValues::TakeWords(sum, frame, box.values, raw.data(), scaled.data(), scale);
            return uint32_t(raw[size_t(box.counterAt)]);
        });
}

// One run of a side on a simulator of its own; 0 with error set when it
// failed or lost a frame. Plain: the driver on the box without sensors;
// PlainDrain: the drain of that stream.
enum class Kind { Driver, Plain, Drain, PlainDrain };

inline double RunSide(Kind kind, const BoxStream& box, BenchValues::ValueSum& sum, StreamResult& result,
                      int32_t& perFrame, std::string& error)
{
    ForkedSim sim;
    const bool hosted = kind == Kind::Driver || kind == Kind::Drain;
    const bool drain = kind == Kind::Drain || kind == Kind::PlainDrain;
    if (!StartBox(sim, box, hosted)) {
        error = "no simulator";
        return 0.0;
    }
    result = drain ? DrainRun(sim, box, hosted, sum, error) : DriverRun(sim, box, sum, perFrame, error);
    sim.Stop();
    if (error.empty() && result.Lost(box.frames) != 0.0) {
        error = drain ? "the plain drain lost frames" : "frames lost on the driver's way";
    }
    return error.empty() ? result.framesPerSecond : 0.0;
}

// The rounds, then the box without hosted sensors once; fails on a lost
// frame, a wrong layout or values that differ.
inline void RunHostedFrames(benchmark::State& state, const BoxStream& box)
{
    BenchCores::PinToMeasured();
    for (auto _ : state) {
        StreamResult driver;
        StreamResult drain;
        StreamResult control;
        BenchValues::ValueSum driverSum;
        BenchValues::ValueSum drainSum;
        BenchValues::ValueSum controlSum;
        int32_t perFrame = 0;
        std::string error;
        double seconds = 0.0;
        double driverCpuMs = 0.0;
        BenchRounds::Ratios ratios;
        const bool ok = BenchRounds::Alternate(
            kRounds,
            [&](BenchRounds::Side side) {
                if (side == BenchRounds::Side::Driver) {
                    const double r = RunSide(Kind::Driver, box, driverSum, driver, perFrame, error);
                    seconds += r > 0.0 ? double(driver.frames) / r : 0.0;
                    driverCpuMs = driver.cpuMs;
                    return r;
                }
                if (side == BenchRounds::Side::Drain) {
                    return RunSide(Kind::Drain, box, drainSum, drain, perFrame, error);
                }
                return RunSide(Kind::Drain, box, controlSum, control, perFrame, error);
            },
            [&] {
                return BenchValues::SameValues(state, driverSum, drainSum) &&
                       BenchValues::SameValues(state, controlSum, drainSum);
            },
            ratios);
        state.SetIterationTime(seconds > 0.0 ? seconds : 1.0);
        if (!ok) {
            if (!BenchMeasure::LossSeen().load()) {
                BenchMeasure::FailRun(state, error.empty() ? std::string("a run failed") : error);
            }
            return;
        }
        StreamResult plain;
        BenchValues::ValueSum plainSum;
        int32_t plainPerFrame = 0;
        BenchRounds::Ratios plainRatios;
        if (box.unhostedScale) {
            StreamResult plainDrain;
            BenchValues::ValueSum plainDrainSum;
            BenchValues::ValueSum plainControlSum;
            const bool plainOk = BenchRounds::Alternate(
                kRounds,
                [&](BenchRounds::Side side) {
                    if (side == BenchRounds::Side::Driver) {
                        return RunSide(Kind::Plain, box, plainSum, plain, plainPerFrame, error);
                    }
                    StreamResult r;
                    const double rate = RunSide(Kind::PlainDrain, box,
                                                side == BenchRounds::Side::Drain ? plainDrainSum : plainControlSum, r,
                                                plainPerFrame, error);
                    if (side == BenchRounds::Side::Drain) {
                        plainDrain = r;
                    }
                    return rate;
                },
                [&] {
                    return BenchValues::SameValues(state, plainSum, plainDrainSum) &&
                           BenchValues::SameValues(state, plainControlSum, plainDrainSum);
                },
                plainRatios);
            if (!plainOk) {
                if (!BenchMeasure::LossSeen().load()) {
                    BenchMeasure::FailRun(state, "without hosted sensors: " +
                                                     (error.empty() ? std::string("a run failed") : error));
                }
                return;
            }
            state.counters["plain_drain_frames_per_s"] = plainDrain.framesPerSecond;
            BenchRounds::ReportNamed(state, plainRatios, "plain_vs_drain", "plain_control");
        } else if (!(RunSide(Kind::Plain, box, plainSum, plain, plainPerFrame, error) > 0.0)) {
            BenchMeasure::FailRun(state, "without hosted sensors: " + error);
            return;
        }
        BenchStream::ReportPair(state, driver, drain, box.frames);
        BenchRounds::Report(state, ratios, "vs_drain");
        const double values = double(driver.frames) * box.values;
        state.counters["values_per_frame"] = double(perFrame);
        state.counters["plain_frames_per_s"] = plain.framesPerSecond;
        state.counters["ratio_to_plain"] =
            plain.framesPerSecond > 0.0 ? driver.framesPerSecond / plain.framesPerSecond : 0.0;
        state.counters["process_cpu_ns_per_value"] = values > 0.0 ? driverCpuMs / values * 1e6 : 0.0;
        std::fprintf(stderr,
                     "hosted %.0f frames/s (%llu frames), without hosted sensors %.0f frames/s, drain %.0f "
                     "frames/s; driver / drain of the rounds %.2f (%.2f .. %.2f), control %.2f (%.2f .. %.2f)\n",
                     driver.framesPerSecond, static_cast<unsigned long long>(driver.frames), plain.framesPerSecond,
                     drain.framesPerSecond, BenchRounds::Median(ratios.vsDrain),
                     *std::min_element(ratios.vsDrain.begin(), ratios.vsDrain.end()),
                     *std::max_element(ratios.vsDrain.begin(), ratios.vsDrain.end()),
                     BenchRounds::Median(ratios.control),
                     *std::min_element(ratios.control.begin(), ratios.control.end()),
                     *std::max_element(ratios.control.begin(), ratios.control.end()));
        // Goals, not failures.
        BenchMeasure::ReportFloor(state, "floor_vs_drain", BenchRounds::Median(ratios.vsDrain), 0.9);
        BenchMeasure::ReportFloor(state, "floor_frames_per_s", driver.framesPerSecond, 400000.0);
        BenchMeasure::ReportFloor(state, "half_plain_frames_per_s", driver.framesPerSecond,
                                  0.5 * plain.framesPerSecond);
        if (!plainRatios.vsDrain.empty()) {
            std::fprintf(stderr,
                         "without hosted sensors: driver / drain of the rounds %.2f (%.2f .. %.2f), control %.2f "
                         "(%.2f .. %.2f)\n",
                         BenchRounds::Median(plainRatios.vsDrain),
                         *std::min_element(plainRatios.vsDrain.begin(), plainRatios.vsDrain.end()),
                         *std::max_element(plainRatios.vsDrain.begin(), plainRatios.vsDrain.end()),
                         BenchRounds::Median(plainRatios.control),
                         *std::min_element(plainRatios.control.begin(), plainRatios.control.end()),
                         *std::max_element(plainRatios.control.begin(), plainRatios.control.end()));
            BenchMeasure::ReportFloor(state, "floor_plain_vs_drain", BenchRounds::Median(plainRatios.vsDrain), 0.9);
        }
    }
}

}  // namespace BoxBench
