// The simulated QNV8900 sends "DATA" packets of 16 frames of every output
// (122 values: both channels' six peaks with intensity, unlinearised
// distance and symmetry, shutter, encoders, the common values, 30
// computations and 30 statistic values) unpaced on its data port. The
// simulator runs in a child process. Once into libNivora.so (OpenSensorTCPIP
// learns the selection from the controller's parameter list, then
// TransferDataTS), and once, in the same run, into a plain recv() loop that
// parses the same packets. The counter value of frame n is n modulo 2^18, so
// both sides see a lost frame; the driver must also report no loss (-26).
// Counters: frames/s of both and their ratio, frames lost, and whether the
// driver kept 150 000 frames/s (five times the controller's 30 kHz) or the
// plain drain's pace when the sender holds that below. The run fails on a
// lost frame and on a frame that is not 122 values long.
#include "Nivora.h"

#include "AsciiSensorSim.h"
#include "BenchSupport/BenchMeasure.h"
#include "BenchSupport/StreamDrain.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <string>

namespace {

using BenchStream::ForkedSim;
using BenchStream::StreamResult;

constexpr int kQnvValues = 122;
constexpr uint64_t kQnvFrames = 1000000;
constexpr int kQnvPerPacket = 16;
// The counter's position in a frame of every output: both channels' blocks
// (28 values each), then measuring rate, trigger time difference, time
// stamp, its high and low words, counter.
constexpr int kQnvCounterAt = 61;
constexpr double kQnvFloor = 150000.0;

// The controller's tables and selection for every output.
struct QnvEverything {
    std::string computations = "\r\n";
    std::string statistics = "\r\n";
    std::string selection;
    QnvEverything()
    {
        for (const char* ch : {"01", "02"}) {
            const std::string c(ch);
            for (const char* signal : {"SHUTTER", "ENCODER1", "ENCODER2", "ENCODER3", "UNLIN", "INTENSITY", "SYMM"}) {
                selection += c + signal + " ";
            }
            for (int k = 1; k <= 6; ++k) {
                selection += c + "DIST" + std::to_string(k) + " ";
            }
        }
        selection += "MEASRATE TRIGTIMEDIFF TIMESTAMP TIMESTAMP_LOW TIMESTAMP_HIGH COUNTER";
        for (const char* queue : {"CH01", "CH02", "SYS"}) {
            for (int id = 1; id <= 10; ++id) {
                const std::string name = std::string(queue) + "_C" + std::to_string(id);
                computations +=
                    "COMP " + std::string(queue) + " " + std::to_string(id) + " COPY 01DIST1 " + name + "\r\n";
                selection += " " + name;
            }
        }
        for (int k = 1; k <= 10; ++k) {
            const std::string signal = k <= 6 ? "01DIST" + std::to_string(k) : "02DIST" + std::to_string(k - 6);
            statistics += "STATISTICSIGNAL " + signal + " INFINITE\r\n";
            for (const char* type : {"_MIN", "_PEAK", "_MAX"}) {
                selection += " " + signal + type;
            }
        }
    }
};

bool QnvStart(ForkedSim& child)
{
    BenchStream::AsciiChild how;
    how.model = "QNV8900";
    how.configure = [](NivoraSim::AsciiSensorSim& sim) {
        const QnvEverything everything;
        sim.SetEntry("answer", "OUTPUT", "ETHERNET");
        sim.SetEntry("answer", "OUT_ETH", everything.selection);
        sim.SetEntry("answer", "COMP", everything.computations);
        sim.SetEntry("answer", "STATISTICSIGNAL", everything.statistics);
        sim.SetEntry("stream", "enable", "OUTPUT ETHERNET");
        sim.SetEntry("stream", "outputs", "OUT_ETH");
        sim.SetEntry("stream", "perpacket", std::to_string(kQnvPerPacket));
        sim.SetEntry("stream", "counter", "0");
        sim.SetPaced(false);
        sim.SetStreamLimit(kQnvFrames);
    };
    return BenchStream::StartAscii(child, how);
}

// The frame counter runs in 18 bits.
const BenchStream::CounterCheck kQnvCounter{1u << 18};

// "DATA", 8 bytes, a word, frame length, frame count, counter: 28 bytes.
constexpr size_t kQnvHeader = 28;

StreamResult QnvDrainPlain(ForkedSim& sim, std::string& error)
{
    return BenchStream::DrainPlain(
        sim, kQnvFrames, kQnvHeader, kQnvCounter, error,
        [](const uint8_t* h, uint32_t& frameLen, uint32_t& frames, std::string& e) {
            frameLen = BenchStream::LE32(h + 16);
            frames = BenchStream::LE32(h + 20);
            if (frameLen != uint32_t(kQnvValues) * 4) {
                e = "plain drain: frame length " + std::to_string(frameLen);
                return false;
            }
            return true;
        },
        [](const uint8_t* f) { return BenchStream::LE32(f + size_t(kQnvCounterAt) * 4); });
}

StreamResult QnvDrainDriver(ForkedSim& sim, std::string& error)
{
    // The unpaced sender outruns a consumer on a slow or loaded machine: the
    // ring holds the whole run (1 000 000 frames of 488 bytes), so a frame
    // lost is one the driver broke or dropped, never one it was too slow for.
    const int32_t h = BenchStream::OpenOnLoopback(63, sim, int32_t(512 << 20), 0, error);
    if (h == 0) {
        return StreamResult();
    }
    StreamResult result;
    if (BenchStream::HasValuesPerFrame(h, kQnvValues, error)) {
        result = BenchStream::TransferFrames(
            h, kQnvValues, 2048, kQnvFrames, true, kQnvCounter, error, [&sim] { sim.Go(); },
            [](const int32_t* frame) { return uint32_t(frame[kQnvCounterAt]); });
    }
    BenchStream::CloseInstance(h);
    return result;
}

void BM_QNV8900AllOutputs(benchmark::State& state)
{
    for (auto _ : state) {
        StreamResult driver;
        StreamResult plain;
        if (!BenchStream::RunPair(state, kQnvFrames, QnvStart, QnvDrainDriver, QnvDrainPlain, driver, plain)) {
            return;
        }
        std::fprintf(stderr, "driver %.0f frames/s (%llu frames), plain recv %.0f frames/s (%llu)\n",
                     driver.framesPerSecond, static_cast<unsigned long long>(driver.frames), plain.framesPerSecond,
                     static_cast<unsigned long long>(plain.frames));
        if (BenchMeasure::FailOnLoss(state, driver.Lost(kQnvFrames), "frames")) {
            return;
        }
        BenchStream::KeepsPace(state, driver, plain, kQnvFloor, "below 150000 frames/s and below the plain drain");
    }
}

}  // namespace

BENCHMARK(BM_QNV8900AllOutputs)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
