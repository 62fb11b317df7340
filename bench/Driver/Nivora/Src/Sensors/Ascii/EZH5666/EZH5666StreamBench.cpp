// The simulated EZH5666 streams "SAEM" packets (two output words) on its
// data port at 25 kHz (12.5 times its 2000 Hz; unpaced, the flood would
// overrun the driver's ring buffer before the conversion catches up), ten
// frames a packet, with every value at once (94 a frame): the status
// values, the seven colour spaces, the sixteen distances and the minimal
// distance with three components each (delta mode BOX), the colour numbers
// and the three statistics of X, Y and Z. Such a header names both kinds
// of output, so the measure and distance modes step one way and back in
// every packet: the header check must not take that for a change. Once
// into libNivora.so (OpenSensorTCPIP, TransferDataTS), and once, in the
// same run, into a plain recv() loop that parses the packets and checks and
// scales every value by its output as the sensor's manual gives it for
// Ethernet. Both check the frame counter, so a lost frame shows on either
// side, and fold every raw and scaled value into one sum: the run fails
// when they differ. The driver must
// reach 10 000 frames a second (five times the sensor's rate); the CPU time
// of the process per million values is reported (the simulator's thread
// runs in the same process and is in it, on both sides).
#include "Nivora.h"

#include "AsciiSensorSim.h"
#include "BenchSupport/PacketDrain.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace EZH5666Bench {

constexpr uint64_t kFrames = 100000;
constexpr int kValues = 94;
// The counter's place in a frame: behind the four status and four light values.
constexpr int kCounterAt = 8;

void Configure(NivoraSim::AsciiSensorSim& sim)
{
    sim.LoadModel("EZH5666");
    std::string distances;
    for (int n = 1; n <= 16; ++n) {
        char d[8];
        std::snprintf(d, sizeof d, "DIST%02d", n);
        distances += (distances.empty() ? "" : " ") + std::string(d);
    }
    sim.SetEntry("answer", "MEASMODE", "COLORDETECTION");
    sim.SetEntry("answer", "DISTANCEMODE", "SELECTION");
    sim.SetEntry("answer", "DELTAMODE", "BOX");
    sim.SetEntry("answer", "STATISTICSIGNAL", "XYZ");
    sim.SetEntry("answer", "OUTSTATUS_ETH",
                 "FRAMERATE SHUTTERTIME TEMP_VIDEO TEMP_LQ LM_RED LM_GREEN LM_BLUE LM_BRIGHT COUNTER TIMESTAMP ERROR");
    sim.SetEntry("answer", "OUTCOLOR_ETH", "XYZ RGB LAB LUV LCH LAB99 LCH99");
    sim.SetEntry("answer", "OUTDIST_ETH", distances + " MINDIST DETECTID MINDISTID");
    sim.SetEntry("answer", "OUTSTATISTIC_ETH", "MIN MAX PEAK2PEAK");
    sim.SetEntry("stream", "perpacket", "10");
    sim.SetEntry("stream", "rate", "25000");
}

using Run = BenchDrain::Drained;

// The output index at each frame position: status, light sensors, counter
// and time stamp, the seven colour spaces, the error word, sixteen
// distances and the minimal one with three components each, the colour
// numbers, then the statistics component by component (Min, Max, Peak2Peak).
std::vector<int> Layout()
{
    std::vector<int> layout = {21, 22, 23, 24, 28, 29, 30, 31, 25, 26};
    for (int x = 0; x <= 20; ++x) {
        layout.push_back(x);
    }
    layout.push_back(27);
    for (int x = 32; x <= 84; ++x) {
        layout.push_back(x);
    }
    for (int k = 0; k < 3; ++k) {
        layout.insert(layout.end(), {85 + k, 88 + k, 91 + k});
    }
    return layout;
}

// One value on Ethernet by its output index: when it is valid and its unit.
// The statistics of the XYZ signal check and scale as X, Y and Z.
double ScaleOutput(int32_t v, int x)
{
    const uint32_t a = uint32_t(v);
    if (x >= 85) {
        x = 0;
    }
    if (x <= 5) {
        return BenchValues::ValidOrError(a < 262144u, false, double(v) / 1024.0);
    }
    if (x == 14 || x == 20) {
        return BenchValues::ValidOrError(a < 368640u, false, double(v) / 1024.0);
    }
    if (x <= 19) {
        return BenchValues::ValidOrError(v >= -262144 && v <= 262143, false, double(v) / 1024.0);
    }
    switch (x) {
    case 21:
        return BenchValues::ValidOrError(a >= 40000u && a <= 4000000u, false, 1000000.0 / (double(v) * 12.5) * 1000.0);
    case 22: {
        const uint32_t period = a & 0x3FFFFFu;
        const bool valid = period >= 40000u && period <= 4000000u && (a & 0x0FC00000u) == 0 && a <= 0x3FFFFFFFu;
        return BenchValues::ValidOrError(valid, false, double(period) * 12.5 / 1000.0);
    }
    case 23:
    case 24:
        return BenchValues::ValidOrError(v >= -1024 && v <= 1023, false, double(v) * 0.25);
    case 25:
        return double(a);
    case 26:
        return double(a) / 1000000.0;
    case 27:
        return BenchValues::ValidOrError((a & 0x6220u) == 0, false, double(a));
    case 83:
        return BenchValues::ValidOrError(a <= 16u, false, double(v));
    case 84:
        return BenchValues::ValidOrError(a >= 1u && a <= 16u, false, double(v));
    default:
        break;
    }
    if (x <= 31) {
        return BenchValues::ValidOrError(a < 65536u, false, double(v) * 100.0 / 65535.0);
    }
    // Distances and the minimal distance.
    return BenchValues::ValidOrError(v >= -2097152 && v <= 2097151, false, double(v) / 1024.0);
}

Run Driver()
{
    Run run;
    NivoraSim::AsciiSensorSim sim;
    Configure(sim);
    if (!BenchDrain::StartStreamSim(sim, true, run.error)) {
        return run;
    }
    const int32_t handle = BenchDrain::OpenOnSim(sim, 35, false, 0, run.error);
    if (handle < 0) {
        return run;
    }
    ExecSCmd(handle, "Get_TransmittedDataInfo");
    GetParameterInt(handle, "IA_ValuesPerFrame", &run.perFrame);
    run.sumValues = true;
    BenchDrain::TransferStream(sim, handle, kValues, kCounterAt, 4096, kFrames, {1u << 18}, false, run);
    if (run.frames < kFrames && run.error.empty()) {
        run.error = "frames missing";
    }
    return run;
}

Run Drain()
{
    NivoraSim::AsciiSensorSim sim;
    Configure(sim);
    const std::vector<int> layout = Layout();
    return BenchDrain::DrainStream(sim, true, kFrames, 28, kValues, [&layout](int32_t v, int position) {
        return ScaleOutput(v, layout[size_t(position)]);
    });
}

void BM_EZH5666Packets(benchmark::State& state)
{
    for (auto _ : state) {
        const Run driver = Driver();
        const Run drain = Drain();
        state.SetIterationTime(driver.seconds);
        const double driverFps = driver.seconds > 0 ? double(driver.frames) / driver.seconds : 0.0;
        const double drainFps = drain.seconds > 0 ? double(drain.frames) / drain.seconds : 0.0;
        const double values = double(driver.frames) * kValues;
        state.counters["values_per_frame"] = double(driver.perFrame);
        state.counters["frames_per_s"] = driverFps;
        state.counters["drain_frames_per_s"] = drainFps;
        state.counters["ratio_to_drain"] = drainFps > 0 ? driverFps / drainFps : 0.0;
        state.counters["cpu_s_per_million_values"] = values > 0 ? driver.cpu / values * 1e6 : 0.0;
        state.counters["drain_cpu_s_per_million_values"] =
            drain.frames > 0 ? drain.cpu / (double(drain.frames) * kValues) * 1e6 : 0.0;
        state.counters["lost_frames"] = double(driver.lost);
        state.counters["drain_lost_frames"] = double(drain.lost);
        if (!driver.error.empty() || !drain.error.empty()) {
            state.SkipWithError((driver.error + " / " + drain.error).c_str());
        } else if (driver.perFrame != kValues) {
            state.SkipWithError("the driver describes another frame");
        } else if (driver.lost != 0 || drain.lost != 0) {
            BenchMeasure::FailRun(state, "frames lost");
        } else if (!BenchValues::SameValues(state, driver.values, drain.values)) {
            return;
        }
        // Goal, not a failure: 10000 frames a second.
        BenchMeasure::ReportFloor(state, "floor_frames_per_s", driverFps, 10000.0);
    }
}
BENCHMARK(BM_EZH5666Packets)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace EZH5666Bench
