// The simulated QNV8900 sends "DATA" packets of 16 frames of every output
// (122 values: both channels' six peaks with intensity, unlinearised
// distance and symmetry, shutter, encoders, the common values, 30
// computations and 30 statistic values) unpaced on its data port. The
// simulator runs in a child process. Once into libNivora.so (OpenSensorTCPIP
// learns the selection from the controller's parameter list, then
// TransferDataTS), and once, in the same run, into a plain recv() loop that
// parses the same packets and checks and scales every value by its output
// as the controller's manual gives it for Ethernet, as the driver hands
// them out. Both sides fold every raw and scaled value into one sum; the
// run fails when the sums differ. The counter value of frame n is n modulo 2^18, so
// both sides see a lost frame; the driver must also report no loss (-26).
// Counters: frames/s of both and their ratio, frames lost, and whether the
// driver kept 150 000 frames/s (five times the controller's 30 kHz) or the
// plain drain's pace when the sender holds that below. The run fails on a
// lost frame and on a frame that is not 122 values long. Each simulator is
// a child on a core of its own, the driver and the drain share the others
// (BenchCores.h), and the driver, the drain and the drain again as a
// control run in rounds whose order turns round (Rounds.h).
#include "Nivora.h"

#include "AsciiSensorSim.h"
#include "BenchSupport/BenchCores.h"
#include "BenchSupport/BenchMeasure.h"
#include "BenchSupport/Rounds.h"
#include "BenchSupport/StreamDrain.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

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
    child.cores = BenchCores::SimulatorCores();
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

// The output index at each frame position with every output on: per
// channel shutter, encoders 1-3, then per peak unlinearised distance,
// intensity, distance and symmetry; the common values (time stamp high word
// before the low one); the computations; the statistic values.
std::vector<int> QnvLayout()
{
    std::vector<int> layout;
    for (int ch = 0; ch < 2; ++ch) {
        layout.insert(layout.end(), {36 + 3 * ch, 37 + 3 * ch, 38 + 3 * ch, 120 + ch});
        for (int k = 1; k <= 6; ++k) {
            layout.insert(layout.end(), {23 + 6 * ch + k, 11 + 6 * ch + k, k - 1 + 6 * ch, 107 + 6 * ch + k});
        }
    }
    layout.insert(layout.end(), {42, 43, 44, 46, 45, 47});
    for (int i = 48; i <= 107; ++i) {
        layout.push_back(i);
    }
    return layout;
}

// One value on Ethernet by its output index: when it is valid, its error
// codes and its unit. The QNV8900 counts its shutter in 1/36 µs.
double QnvScale(int32_t word, int output)
{
    const uint32_t u = uint32_t(word);
    if (output <= 11 || (output >= 48 && output <= 107)) {
        return BenchValues::ValidOrError(word < 2147483392, word >= 2147483392, double(word) / 1000000.0);
    }
    if (output <= 23) {
        const uint32_t level = u & 0x7FFu;
        const bool valid = level <= 1024u && (u & 0xF800u) == 0 && (u & 0xC0000000u) == 0;
        return BenchValues::ValidOrError(valid, false, double(level) * (1.0 / 1024.0) * 100.0);
    }
    if (output <= 35) {
        return BenchValues::ValidOrError(u <= 262143u, false, double(word) * (1.0 / 512.0));
    }
    switch (output) {
    case 36:
    case 39:
        return BenchValues::ValidOrError(u >= 10u && u <= 100000u, false, double(word) / 36.0);
    case 42:
        return BenchValues::ValidOrError(u >= 1000u && u <= 100000u, false, 10000.0 / double(word));
    case 43:
        return BenchValues::ValidOrError(u <= 100000u, false, double(word) * 100.0 / 1000.0);
    case 44:
        return double(u) / 1000000.0;
    case 45:
        return BenchValues::ValidOrError(u <= 65535u, false, double(u) / 1000000.0);
    case 46:
        return BenchValues::ValidOrError(u <= 65535u, false, double(uint64_t(int64_t(word)) << 16) / 1000000.0);
    default:
        break;
    }
    if (output >= 108 && output <= 119) {
        return double(word) * (1.0 / 262144.0);
    }
    // Encoders and the counter: unsigned.
    return double(u);
}

BenchValues::ValueSum g_QnvDriverSum;

StreamResult QnvDrainPlain(ForkedSim& sim, BenchValues::ValueSum& sum, std::string& error)
{
    const std::vector<int> layout = QnvLayout();
    int32_t raw[kQnvValues];
    double scaled[kQnvValues];
    sum = BenchValues::ValueSum(kQnvValues);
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
        [&](const uint8_t* f) {
            BenchValues::TakeWords(sum, f, kQnvValues, raw, scaled,
                                   [&layout](int32_t word, int v) { return QnvScale(word, layout[size_t(v)]); });
            return uint32_t(raw[kQnvCounterAt]);
        });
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
    g_QnvDriverSum = BenchValues::ValueSum(kQnvValues);
    if (BenchStream::HasValuesPerFrame(h, kQnvValues, error)) {
        result = BenchStream::TransferFrames(
            h, kQnvValues, 2048, kQnvFrames, true, kQnvCounter, error, [&sim] { sim.Go(); },
            [](const int32_t* frame) { return uint32_t(frame[kQnvCounterAt]); }, &g_QnvDriverSum);
    }
    BenchStream::CloseInstance(h);
    return result;
}

void BM_QNV8900AllOutputs(benchmark::State& state)
{
    BenchCores::PinToMeasured();
    for (auto _ : state) {
        BenchStream::ForkedRounds rounds;
        // Each run forks its own simulator before the driver starts a thread.
        if (!BenchStream::RunForkedRounds(
                state, 3, kQnvFrames, g_QnvDriverSum, QnvStart,
                [](ForkedSim& sim, std::string& error) { return QnvDrainDriver(sim, error); }, QnvDrainPlain, rounds)) {
            return;
        }
        const StreamResult& driver = rounds.driver;
        const StreamResult& plain = rounds.plain;
        // The process's CPU of the last runs: the driver's reader and caller,
        // the drain's one thread.
        std::fprintf(stderr,
                     "driver %.0f frames/s (%llu frames, %.0f ms CPU), plain recv %.0f frames/s (%llu, %.0f ms CPU)\n",
                     driver.framesPerSecond, static_cast<unsigned long long>(driver.frames), driver.cpuMs,
                     plain.framesPerSecond, static_cast<unsigned long long>(plain.frames), plain.cpuMs);
        BenchStream::KeepsPace(state, driver, plain, kQnvFloor, "below 150000 frames/s and below the plain drain");
    }
}

}  // namespace

BENCHMARK(BM_QNV8900AllOutputs)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
