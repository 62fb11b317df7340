// The simulated QNV8940 sends "DATA" packets of 16 frames of 101 values
// unpaced on its data port; the simulator runs in a child process. The
// driver is opened over TCP/IP as usual; then its output selection is set to
// every one of the 101 values the series can transmit (all flags, the 30
// computations and the 9 statistic values) and the layout rebuilt in the
// process, because the controller's own Ethernet selection of one channel
// reaches fewer. The frames go into TransferDataTS, and once, in the same
// run, into a plain recv() loop that parses the same packets. The counter
// (frame position 61 of that layout) of frame n is n modulo 2^18, so both
// sides see a lost frame; the driver must also report no loss (-26).
// Counters: frames/s of both and their ratio, frames lost, and whether the
// driver kept 125 000 frames/s (five times the controller's 25 kHz) or the
// plain drain's pace when the sender holds that below. The run fails on a
// lost frame and on a frame that is not 101 values long, and when the
// driver's raw values differ from the stream's (both sides fold them into
// one sum; the scaling of this series' values is not documented to the
// plain side, so only raw values are compared). Three runs; medians are
// reported.
#include "Api/InstanceRegistry.h"
#include "Api/Nivora.h"
#include "Api/SensorRecord.h"
#include "Src/Sensors/Ascii/QNV894x/SensorQNV894x.h"

#include "AsciiSensorSim.h"
#include "BenchSupport/BenchMeasure.h"
#include "BenchSupport/StreamDrain.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using BenchStream::ForkedSim;
using BenchStream::StreamResult;

constexpr int kQ894Values = 101;
constexpr uint64_t kQ894Frames = 1000000;
constexpr int kQ894PerPacket = 16;
// The counter's position in a frame of every value: both channel groups
// (28 values each), then measuring rate, trigger time difference, time
// stamp, its high and low words, counter.
constexpr int kQ894CounterAt = 61;
constexpr double kQ894Floor = 125000.0;

// The simulator's frame: 101 slots, all selected, the counter at its place.
struct Q894Slots {
    std::string order;
    std::string names;
    Q894Slots()
    {
        for (int i = 0; i < kQ894Values; ++i) {
            const std::string name = i == kQ894CounterAt ? std::string("COUNTER") : "V" + std::to_string(i);
            order += (i ? " " : "") + name;
        }
        names = order;
    }
};

bool Q894Start(ForkedSim& child)
{
    BenchStream::AsciiChild how;
    how.model = "QNV8940";
    how.configure = [](NivoraSim::AsciiSensorSim& sim) {
        const Q894Slots slots;
        sim.SetEntry("answer", "OUTPUT", "ETHERNET");
        sim.SetEntry("answer", "ALLSLOTS", slots.names);
        sim.SetEntry("stream", "order", slots.order);
        sim.SetEntry("stream", "enable", "OUTPUT ETHERNET");
        // On the data port the controller sends its Ethernet selection, not
        // the serial one: both must name every slot.
        sim.SetEntry("stream", "outputs", "ALLSLOTS");
        sim.SetEntry("stream", "netoutputs", "ALLSLOTS");
        sim.SetEntry("stream", "perpacket", std::to_string(kQ894PerPacket));
        sim.SetEntry("stream", "counter", "0");
        sim.SetPaced(false);
        sim.SetStreamLimit(kQ894Frames);
    };
    how.started = [](NivoraSim::AsciiSensorSim& sim) {
        sim.SetEntry("answer", "MEASTRANSFER", "SERVER/TCP " + std::to_string(sim.DataTcpPort()));
    };
    return BenchStream::StartAscii(child, how);
}

// The frame counter runs in 18 bits.
const BenchStream::CounterCheck kQ894Counter{1u << 18};

// "DATA", 8 bytes, a word, frame length, frame count, counter: 28 bytes.
constexpr size_t kQ894Header = 28;

BenchValues::ValueSum g_Q894DriverSum;
BenchValues::ValueSum g_Q894PlainSum;

StreamResult Q894DrainPlain(ForkedSim& sim, std::string& error)
{
    int32_t raw[kQ894Values];
    g_Q894PlainSum = BenchValues::ValueSum(kQ894Values);
    return BenchStream::DrainPlain(
        sim, kQ894Frames, kQ894Header, kQ894Counter, error,
        [](const uint8_t* h, uint32_t& frameLen, uint32_t& frames, std::string& e) {
            frameLen = BenchStream::LE32(h + 16);
            frames = BenchStream::LE32(h + 20);
            if (frameLen != uint32_t(kQ894Values) * 4) {
                e = "plain drain: frame length " + std::to_string(frameLen);
                return false;
            }
            return true;
        },
        [&](const uint8_t* f) {
            for (int v = 0; v < kQ894Values; ++v) {
                raw[v] = int32_t(BenchStream::LE32(f + size_t(v) * 4));
            }
            g_Q894PlainSum.TakeRaw(raw);
            return uint32_t(raw[kQ894CounterAt]);
        });
}

// Every flag, computation and statistic value selected, the layout rebuilt
// (under the instance's lock, before the stream starts).
bool Q894SelectEverything(int32_t handle)
{
    SENSOR* record = InstanceRegistry::Instance().LockInstance(handle);
    if (!record) {
        return false;
    }
    auto* sensor = dynamic_cast<SensorQNV894x*>(record->sensor.load());
    if (sensor) {
        sensor->m_Output.m_Flags.store(0xFFFFFFFFu);
        for (auto& queue : sensor->m_Output.oCalculation) {
            for (bool& b : queue) {
                b = true;
            }
        }
        for (auto& place : sensor->m_Output.oStatistic) {
            for (bool& b : place) {
                b = true;
            }
        }
        sensor->m_OutputChanged.store(true);
        sensor->CalcTransmittedData();
    }
    record->lock.Leave();
    return sensor != nullptr;
}

StreamResult Q894DrainDriver(ForkedSim& sim, std::string& error)
{
    // The unpaced sender outruns any converter, and the driver reads the
    // socket dry whatever the consumer does: the ring holds the whole run
    // (1 000 000 frames of 404 bytes), so what is measured is how fast the
    // frames come out, and a frame lost is one the driver broke or dropped.
    const int32_t h = BenchStream::OpenOnLoopback(67, sim, int32_t(512 << 20), 0, error);
    if (h == 0) {
        return StreamResult();
    }
    StreamResult result;
    if (!Q894SelectEverything(h)) {
        error = "no QNV894x object behind the handle";
    } else if (BenchStream::HasValuesPerFrame(h, kQ894Values, error)) {
        g_Q894DriverSum = BenchValues::ValueSum(kQ894Values);
        result = BenchStream::TransferFrames(
            h, kQ894Values, 2048, kQ894Frames, true, kQ894Counter, error, [&sim] { sim.Go(); },
            [](const int32_t* frame) { return uint32_t(frame[kQ894CounterAt]); }, &g_Q894DriverSum, true);
    }
    BenchStream::CloseInstance(h);
    return result;
}

// Each iteration runs both sides once; the rates reported and judged are
// the medians over the iterations (a busy machine slows single runs), a
// lost frame counts in every one.
void BM_QNV8940AllValues(benchmark::State& state)
{
    std::vector<double> driverRates, plainRates, ratios, cpu;
    double lost = 0.0;
    double plainLost = 0.0;
    // Every simulator is forked before the driver starts a thread, and
    // before any run: each begins with the heap of a fresh process (one
    // forked after a run inherits its freed blocks and sends several times
    // faster than the first).
    std::vector<ForkedSim> sims(size_t(state.max_iterations) * 2);
    for (ForkedSim& sim : sims) {
        if (!Q894Start(sim)) {
            for (ForkedSim& started : sims) {
                started.Stop();
            }
            state.SkipWithError("no simulator");
            return;
        }
    }
    size_t next = 0;
    for (auto _ : state) {
        ForkedSim& driverSim = sims[next++];
        ForkedSim& plainSim = sims[next++];
        std::string error;
        const StreamResult driver = Q894DrainDriver(driverSim, error);
        driverSim.Stop();
        std::string plainError;
        const StreamResult plain = Q894DrainPlain(plainSim, plainError);
        plainSim.Stop();
        state.SetIterationTime(driver.framesPerSecond > 0.0 ? double(driver.frames) / driver.framesPerSecond : 1.0);
        const double runLost = driver.Lost(kQ894Frames);
        if (!error.empty() || !plainError.empty()) {
            for (ForkedSim& sim : sims) {
                sim.Stop();
            }
            const std::string text = error.empty() ? plainError : error;
            BenchMeasure::FailOnLoss(state, runLost > 0.0 ? runLost : 1.0, text.c_str());
            return;
        }
        if (!BenchValues::SameValues(state, g_Q894DriverSum, g_Q894PlainSum)) {
            for (ForkedSim& sim : sims) {
                sim.Stop();
            }
            return;
        }
        lost += runLost;
        plainLost += plain.Lost(kQ894Frames);
        driverRates.push_back(driver.framesPerSecond);
        plainRates.push_back(plain.framesPerSecond);
        ratios.push_back(plain.framesPerSecond > 0.0 ? driver.framesPerSecond / plain.framesPerSecond : 0.0);
        cpu.push_back(driver.frames > 0 ? driver.cpuMs * 1000.0 / double(driver.frames) : 0.0);
        std::fprintf(stderr, "driver %.0f frames/s (%llu frames, %.2f us CPU each), plain recv %.0f frames/s (%llu)\n",
                     driver.framesPerSecond, static_cast<unsigned long long>(driver.frames), cpu.back(),
                     plain.framesPerSecond, static_cast<unsigned long long>(plain.frames));
    }
    const double rate = BenchMeasure::Percentile(driverRates, 0.5);
    const double plainRate = BenchMeasure::Percentile(plainRates, 0.5);
    state.counters["frames_per_s"] = rate;
    state.counters["drain_frames_per_s"] = plainRate;
    state.counters["vs_drain"] = BenchMeasure::Percentile(ratios, 0.5);
    state.counters["driver_cpu_us_per_frame"] = BenchMeasure::Percentile(cpu, 0.5);
    state.counters["lost_frames"] = lost;
    state.counters["drain_lost_frames"] = plainLost;
    if (BenchMeasure::FailOnLoss(state, lost, "frames")) {
        return;
    }
    // Goal, not a failure: 125 000 frames/s, or the pace of the plain drain
    // when the simulator cannot send that fast on this machine.
    const double floor = plainRate > 0.0 && plainRate < kQ894Floor ? 0.9 * plainRate : kQ894Floor;
    BenchMeasure::ReportFloor(state, "pace_floor_frames_per_s", rate, floor);
}

}  // namespace

BENCHMARK(BM_QNV8940AllValues)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
