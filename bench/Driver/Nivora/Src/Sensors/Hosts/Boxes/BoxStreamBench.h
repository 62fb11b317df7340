// A controller box with a PRX8166 in each channel streams packets unpaced on
// its data port, ten frames a packet: once into libNivora.so
// (OpenSensorTCPIP, TransferDataTS), once, in the same run, the same frames
// from the box without sensors (no hosted scaling), and a plain recv() loop
// that parses the packets, decodes every value and checks and scales it as
// the box's manual gives it (the hosted sensors' values as the sensor's own
// on its serial output). Both sides fold every raw and scaled value into
// one sum; the run fails when they differ. The driver side checks the box's running
// counter slot and the drain the packet counter, so a lost frame shows on
// either side. The driver must reach 400 000 frames a second (five times the box's
// 80 kHz) and half the rate without hosted sensors.
#pragma once

#include "Nivora.h"

#include "AsciiSensorSim.h"
#include "BenchSupport/PacketDrain.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <string>

namespace BoxBench {

constexpr uint64_t kFrames = 400000;

// What differs between the boxes: the model, its type code, the Ethernet
// output selection, where in a frame the box's running counter is and how
// the value at a frame position is handed out.
struct BoxStream {
    const char* model;
    int32_t typeCode;
    const char* outputs;
    int values;
    int counterAt;
    double (*scale)(int32_t raw, int position);
};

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

// hosted: a PRX8166 in both channels, else none (the same frames, the
// sensors' values unscaled).
inline void Configure(NivoraSim::AsciiSensorSim& sim, const BoxStream& box, bool hosted = true)
{
    sim.LoadModel(box.model);
    sim.SetEntry("hosted", "1", hosted ? "PRX8166" : "");
    sim.SetEntry("hosted", "2", hosted ? "PRX8166" : "");
    sim.SetEntry("answer", "OUTPUT", "ETHERNET");
    sim.SetEntry("answer", "OUT_ETH", box.outputs);
    sim.SetEntry("stream", "connection", "data");
    sim.SetEntry("stream", "perpacket", "10");
    sim.SetEntry("stream", "rate", "80000");
}

using Run = BenchDrain::Drained;

inline Run Driver(const BoxStream& box, bool hosted)
{
    Run run;
    NivoraSim::AsciiSensorSim sim;
    Configure(sim, box, hosted);
    if (!BenchDrain::StartStreamSim(sim, false, run.error)) {
        return run;
    }
    // The whole run fits: a reader this machine starves is no driver loss.
    const int32_t handle = BenchDrain::OpenOnSim(sim, box.typeCode, true, 1 << 25, run.error);
    if (handle < 0) {
        return run;
    }
    // Both channels' objects: their scaling is what the frames go through.
    ExecSCmd(handle, "Get_Info1");
    ExecSCmd(handle, "Get_Info2");
    ExecSCmd(handle, "Get_TransmittedDataInfo");
    GetParameterInt(handle, "IA_ValuesPerFrame", &run.perFrame);
    run.sumValues = true;
    // The slot counts 1..60000 and starts over.
    BenchDrain::TransferStream(sim, handle, box.values, box.counterAt, 8192, kFrames, {60000, 1}, false, run);
    if (run.frames < kFrames && run.error.empty()) {
        run.error = "frames missing";
    }
    return run;
}

inline Run Drain(const BoxStream& box)
{
    NivoraSim::AsciiSensorSim sim;
    Configure(sim, box);
    return BenchDrain::DrainStream(sim, false, kFrames, 28, box.values, box.scale);
}

// The box with hosted sensors, the same without, and the plain drain; fails
// on a lost frame, a wrong layout or a missed target.
inline void RunHostedFrames(benchmark::State& state, const BoxStream& box)
{
    for (auto _ : state) {
        const Run driver = Driver(box, true);
        const Run plain = Driver(box, false);
        const Run drain = Drain(box);
        state.SetIterationTime(driver.seconds);
        const double driverFps = driver.seconds > 0 ? double(driver.frames) / driver.seconds : 0.0;
        const double drainFps = drain.seconds > 0 ? double(drain.frames) / drain.seconds : 0.0;
        const double plainFps = plain.seconds > 0 ? double(plain.frames) / plain.seconds : 0.0;
        const double values = double(driver.frames) * box.values;
        state.counters["values_per_frame"] = double(driver.perFrame);
        state.counters["frames_per_s"] = driverFps;
        state.counters["drain_frames_per_s"] = drainFps;
        state.counters["ratio_to_drain"] = drainFps > 0 ? driverFps / drainFps : 0.0;
        state.counters["plain_frames_per_s"] = plainFps;
        state.counters["ratio_to_plain"] = plainFps > 0 ? driverFps / plainFps : 0.0;
        state.counters["cpu_s_per_million_values"] = values > 0 ? driver.cpu / values * 1e6 : 0.0;
        state.counters["caller_cpu_ns_per_value"] = values > 0 ? driver.callerCpu / values * 1e9 : 0.0;
        state.counters["plain_caller_cpu_ns_per_value"] =
            plain.frames > 0 ? plain.callerCpu / (double(plain.frames) * box.values) * 1e9 : 0.0;
        state.counters["lost_frames"] = double(driver.lost);
        state.counters["drain_lost_frames"] = double(drain.lost);
        // Also when the run is marked failed (the counters are not shown then).
        std::fprintf(stderr,
                     "hosted %.0f frames/s (%llu frames, %llu lost, caller %.1f ns CPU a value), without hosted "
                     "sensors %.0f frames/s (ratio %.2f), drain %.0f frames/s (ratio %.2f)\n",
                     driverFps, static_cast<unsigned long long>(driver.frames),
                     static_cast<unsigned long long>(driver.lost), values > 0 ? driver.callerCpu / values * 1e9 : 0.0,
                     plainFps, plainFps > 0 ? driverFps / plainFps : 0.0, drainFps,
                     drainFps > 0 ? driverFps / drainFps : 0.0);
        if (!driver.error.empty() || !plain.error.empty() || !drain.error.empty()) {
            state.SkipWithError((driver.error + " / " + plain.error + " / " + drain.error).c_str());
        } else if (driver.perFrame != box.values) {
            state.SkipWithError("the driver describes another frame");
        } else if (driver.lost != 0 || plain.lost != 0 || drain.lost != 0) {
            state.SkipWithError("frames lost");
        } else {
            BenchValues::SameValues(state, driver.values, drain.values);
        }
        // Goals, not failures: 400000 frames a second, and at least half the
        // rate without hosted sensors.
        BenchMeasure::ReportFloor(state, "floor_frames_per_s", driverFps, 400000.0);
        BenchMeasure::ReportFloor(state, "half_plain_frames_per_s", driverFps, 0.5 * plainFps);
    }
}
}  // namespace BoxBench
