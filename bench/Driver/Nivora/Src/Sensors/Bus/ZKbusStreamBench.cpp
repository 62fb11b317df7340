// A simulated bus sensor streams 230-byte measure blocks (7 frames of 8
// int32 values, 2 state bytes, a 4-byte counter) through a pty, paced at
// 921600 Bd 8E1 or as fast as the pty takes them, with and without an E5h
// acknowledgement per telegram. Once into libNivora.so and out through
// TransferDataTS, and once into a plain read() loop on a pty of its own
// that answers the E5h itself. The plain loop decodes what the driver does:
// it checks each telegram's frame (start bytes, length, checksum, end byte)
// and turns the value-major block into frames of raw values and scaled ones
// (fixed point, 10^-3); both sides' values are folded into a sum that must
// be equal. Both clocks start when the stream is asked for, before the
// simulator sends its first telegram (on the driver's side the clock
// includes Set_ContinuousMode's round trip). Each run has its own simulator,
// whose device thread runs on a core of its own while the driver and the
// drain share the others (BenchCores.h); the driver, the drain and the drain
// again as a control run in rounds whose order turns round (Rounds.h).
// Counters: telegrams per second of both, the rounds' median ratio with its
// minimum and maximum and the control's, telegrams lost (counter gaps), E5h
// latency on both sides.
#include "Nivora.h"

#include "BenchSupport/BenchCores.h"
#include "BenchSupport/BenchMeasure.h"
#include "BenchSupport/Rounds.h"
#include "BenchSupport/ValueSum.h"
#include "ZKbusBlockImages.h"
#include "ZKbusSensorSim.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

namespace img = NivoraSim::ZKbusImages;
using Sim = NivoraSim::ZKbusSensorSim;
using Clock = std::chrono::steady_clock;

constexpr int kBaudrate = 921600;
constexpr int kFramesPerBlock = 7;
constexpr int kValuesPerFrame = 8;
// Values of a transferred frame: the 8 values, state, counter.
constexpr int kTransferredPerFrame = kValuesPerFrame + 2;
// A measure block's telegram on the line.
constexpr uint64_t kTelegramBytes = 230;
// The values are fixed point with three decimals: the driver scales each.
constexpr uint8_t kFixedPointDigits = 3;
const double kValueFactor = std::pow(10.0, -double(kFixedPointDigits));

double Seconds(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double>(to - from).count();
}

// The streaming sensor: 8 int32 channels of one sensor block.
void LoadStreamingSensor(Sim& sim, bool acknowledge)
{
    img::Manage manage;
    manage.blocks = {0x10, 0x20, 0x60, 0x70, 0x80, 0xB0};
    img::Sensor sensor;
    sensor.name = "Channel";
    img::ElecLive live;
    live.baudrate = kBaudrate;
    img::ValueConf vc;
    vc.stateBytes = 2;
    vc.counterType = 4;
    vc.valuesPerArray = kFramesPerBlock;
    vc.entries = std::vector<img::ValueEntry>(kValuesPerFrame, img::ValueEntry{0x20, 5, 1, kFixedPointDigits, 0, 0});
    img::Function function;
    function.possibleFunctions = acknowledge ? 0x0F : 0x07;
    sim.SetBlock(0x10, 1, img::ManageImage(manage));
    sim.SetBlock(0x20, 1, img::SensorImage(sensor));
    sim.SetBlock(0x60, 1, img::ElecLiveImage(live));
    sim.SetBlock(0x70, 1, img::ValueConfImage(vc));
    sim.SetBlock(0xB0, 1, img::FunctionImage(function));
    sim.SetLineRate(kBaudrate);
    sim.SetStreamPeriod(0.0);
}

// The simulator's device thread starts on the simulator's core; the caller
// goes back to the measured ones.
bool StartPinned(Sim& sim)
{
    BenchCores::PinToSimulator();
    const bool started = sim.Start();
    BenchCores::PinToMeasured();
    return started;
}

struct StreamResult {
    double telegramsPerSecond = 0.0;
    int64_t telegrams = 0;
    int64_t gaps = 0;
    // Telegrams whose frame did not check.
    int64_t badFrames = 0;
    // Every raw and scaled value of every frame.
    BenchValues::ValueSum values{kTransferredPerFrame};
    // ms from each telegram's end to its E5h, as the simulator saw them.
    std::vector<double> ackLatencies;
    // The driver's Set_ContinuousMode, in the clock: ms.
    double startMs = 0.0;
    bool ok = false;
};

uint32_t Le32(const uint8_t* p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

// The plain peer: read() on the port, whole telegrams found and checked by
// their frame, values decoded and scaled as the driver does, the counter
// checked, E5h answered when asked.
StreamResult DrainPlain(bool paced, bool acknowledge, uint64_t telegrams)
{
    StreamResult result;
    Sim sim;
    LoadStreamingSensor(sim, acknowledge);
    sim.SetPaced(paced);
    sim.SetStreamLimit(telegrams);
    if (!StartPinned(sim)) {
        return result;
    }
    const int fd = open(sim.PortPath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        return result;
    }
    termios raw{};
    tcgetattr(fd, &raw);
    cfmakeraw(&raw);
    cfsetspeed(&raw, B921600);
    tcsetattr(fd, TCSANOW, &raw);
    const Clock::time_point start = Clock::now();
    sim.StartStreaming(1);

    std::vector<uint8_t> inbox;
    uint8_t chunk[8192];
    int64_t next = -1;
    // One telegram's frames as the driver hands them over: values, state, counter.
    int32_t frameRaw[kFramesPerBlock][kTransferredPerFrame];
    double frameScaled[kFramesPerBlock][kTransferredPerFrame];
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(60);
    Clock::time_point last = Clock::now();
    while (uint64_t(result.telegrams) < telegrams && Clock::now() < deadline) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 100) <= 0) {
            continue;
        }
        const ssize_t n = read(fd, chunk, sizeof chunk);
        if (n <= 0) {
            continue;
        }
        inbox.insert(inbox.end(), chunk, chunk + n);
        size_t at = 0;
        while (inbox.size() - at >= 4) {
            if (inbox[at] != 0x68) {
                ++at;
                continue;
            }
            const uint8_t* t = inbox.data() + at;
            const size_t le = t[1];
            if (t[2] != le || t[3] != 0x68 || le < 3) {
                ++at;
                continue;
            }
            const size_t length = le + 6;
            if (inbox.size() - at < length) {
                break;
            }
            uint8_t sum = 0;
            for (size_t i = 4; i < 4 + le; ++i) {
                sum = uint8_t(sum + t[i]);
            }
            const size_t valueBytes = size_t(kFramesPerBlock) * kValuesPerFrame * 4;
            if (sum != t[4 + le] || t[5 + le] != 0x16 || le < 3 + 6 + valueBytes) {
                ++result.badFrames;
                ++at;
                continue;
            }
            // Data from byte 7: state (2), counter (4), the values value by value.
            const uint8_t* d = t + 7;
            const uint32_t state = uint32_t(d[0] | (d[1] << 8));
            const uint32_t counter = Le32(d + 2);
            const uint8_t* values = d + 6;
            for (int k = 0; k < kFramesPerBlock; ++k) {
                for (int v = 0; v < kValuesPerFrame; ++v) {
                    const int32_t r = int32_t(Le32(values + (size_t(v) * kFramesPerBlock + size_t(k)) * 4));
                    frameRaw[k][v] = r;
                    frameScaled[k][v] = double(r) * kValueFactor;
                }
                frameRaw[k][kValuesPerFrame] = int32_t(state);
                frameScaled[k][kValuesPerFrame] = double(state);
                frameRaw[k][kValuesPerFrame + 1] = int32_t(counter + uint32_t(k));
                frameScaled[k][kValuesPerFrame + 1] = double(counter + uint32_t(k));
            }
            for (int k = 0; k < kFramesPerBlock; ++k) {
                result.values.Take(frameRaw[k], frameScaled[k]);
            }
            if (next >= 0 && int64_t(counter) != next) {
                ++result.gaps;
            }
            next = int64_t(counter) + kFramesPerBlock;
            ++result.telegrams;
            last = Clock::now();
            if (acknowledge) {
                const uint8_t e5 = 0xE5;
                ssize_t ignored = write(fd, &e5, 1);
                (void)ignored;
            }
            at += length;
        }
        inbox.erase(inbox.begin(), inbox.begin() + long(at));
    }
    close(fd);
    result.ackLatencies = sim.AcknowledgeLatencies();
    sim.Kill();
    const double seconds = Seconds(start, last);
    result.telegramsPerSecond = seconds > 0.0 ? double(result.telegrams) / seconds : 0.0;
    result.ok = uint64_t(result.telegrams) == telegrams && result.badFrames == 0;
    return result;
}

// The driver: open, continuous sending, TransferDataTS until every frame is in.
StreamResult DrainDriver(bool paced, bool acknowledge, uint64_t telegrams, std::string& error)
{
    StreamResult result;
    Sim sim;
    LoadStreamingSensor(sim, acknowledge);
    sim.SetPaced(paced);
    sim.SetStreamLimit(telegrams);
    if (!StartPinned(sim)) {
        error = "no pty";
        return result;
    }
    const int32_t handle = CreateSensorInstance(43);
    SetParameterInt(handle, "IP_Baudrate", kBaudrate);
    if (!paced) {
        // An unpaced simulator without acknowledgement outruns any consumer
        // for a while (no flow control on the line): the rings hold the whole
        // run, so the figure is the driver's own pace, as a reader with a
        // buffer of that size would see it.
        SetParameterInt(handle, "IP_RingBufferSize", int32_t(telegrams * kTelegramBytes * 2));
    }
    char text[1024] = {};
    if (OpenSensorRS232(handle, sim.PortPath().c_str()) != 0) {
        GetError(handle, text, int32_t(sizeof text));
        error = text;
        ReleaseSensorInstance(handle);
        return result;
    }
    // The clock starts before the stream is asked for: the simulator sends
    // hundreds of telegrams before the command returns.
    const Clock::time_point start = Clock::now();
    if (ExecSCmd(handle, "Set_ContinuousMode") != 0) {
        GetError(handle, text, int32_t(sizeof text));
        error = text;
        CloseSensor(handle);
        ReleaseSensorInstance(handle);
        return result;
    }
    result.startMs = Seconds(start, Clock::now()) * 1000.0;
    std::vector<int32_t> raw(70000);
    std::vector<double> scaled(raw.size());
    const uint64_t frames = telegrams * kFramesPerBlock;
    uint64_t got = 0;
    int64_t next = -1;
    Clock::time_point last = Clock::now();
    const Clock::time_point deadline = last + std::chrono::seconds(60);
    while (got < frames && Clock::now() < deadline) {
        int32_t read = 0;
        double stamp = 0.0;
        const int32_t r = TransferDataTS(handle, raw.data(), scaled.data(), int32_t(raw.size()), &read, &stamp);
        if (r != 0) {
            GetError(handle, text, int32_t(sizeof text));
            error = text;
            break;
        }
        for (int32_t at = 0; at + kTransferredPerFrame <= read; at += kTransferredPerFrame) {
            result.values.Take(raw.data() + at, scaled.data() + at);
            const int64_t counter = int64_t(uint32_t(raw[size_t(at + kTransferredPerFrame - 1)]));
            if (next >= 0 && counter != next) {
                ++result.gaps;
            }
            next = counter + 1;
            ++got;
        }
        if (read > 0) {
            last = Clock::now();
        }
        // An application polls: it takes what has arrived every half
        // millisecond instead of spinning on the call.
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    result.ackLatencies = sim.AcknowledgeLatencies();
    CloseSensor(handle);
    ReleaseSensorInstance(handle);
    sim.Kill();
    result.telegrams = int64_t(got / kFramesPerBlock);
    const double seconds = Seconds(start, last);
    result.telegramsPerSecond = seconds > 0.0 ? double(result.telegrams) / seconds : 0.0;
    result.ok = got == frames;
    return result;
}

void BM_ZKbusStream(benchmark::State& state)
{
    const bool paced = state.range(0) != 0;
    const bool acknowledge = state.range(1) != 0;
    // Paced: about two seconds of the line (2.85 ms a telegram), one round.
    // Unpaced: a second or more per side, so that the driver's start (two
    // command round trips, in its clock) weighs little; three rounds.
    const uint64_t telegrams = paced ? 700 : acknowledge ? 30000 : 100000;
    const int rounds = paced ? 1 : 3;
    BenchCores::PinToMeasured();
    for (auto _ : state) {
        StreamResult plain;
        StreamResult control;
        StreamResult driver;
        std::string error;
        BenchRounds::Ratios ratios;
        double seconds = 0.0;
        const bool ok = BenchRounds::Alternate(
            rounds,
            [&](BenchRounds::Side side) {
                if (side == BenchRounds::Side::Driver) {
                    driver = DrainDriver(paced, acknowledge, telegrams, error);
                    seconds +=
                        driver.telegramsPerSecond > 0.0 ? double(driver.telegrams) / driver.telegramsPerSecond : 0.0;
                    if (error.empty() && (!driver.ok || driver.gaps != 0)) {
                        error = "telegrams lost on the driver's way";
                    }
                    return error.empty() ? driver.telegramsPerSecond : 0.0;
                }
                StreamResult& r = side == BenchRounds::Side::Drain ? plain : control;
                r = DrainPlain(paced, acknowledge, telegrams);
                if (error.empty() && (!r.ok || r.gaps != 0)) {
                    error = "telegrams lost or malformed on the plain loop's way";
                }
                return error.empty() ? r.telegramsPerSecond : 0.0;
            },
            [&] {
                // The same telegrams decoded to the same values on every side.
                return BenchValues::SameValues(state, driver.values, plain.values) &&
                       BenchValues::SameValues(state, control.values, plain.values);
            },
            ratios);
        state.SetIterationTime(seconds > 0.0 ? seconds : 1.0);
        state.counters["telegrams_per_s"] = driver.telegramsPerSecond;
        state.counters["drain_telegrams_per_s"] = plain.telegramsPerSecond;
        state.counters["start_ms"] = driver.startMs;
        state.counters["lost_telegrams"] = double(int64_t(telegrams) - driver.telegrams + driver.gaps);
        state.counters["drain_lost_telegrams"] = double(int64_t(telegrams) - plain.telegrams + plain.gaps);
        if (acknowledge) {
            state.counters["e5_p50_ms"] = BenchMeasure::Percentile(driver.ackLatencies, 0.50);
            state.counters["e5_p99_ms"] = BenchMeasure::Percentile(driver.ackLatencies, 0.99);
            state.counters["drain_e5_p50_ms"] = BenchMeasure::Percentile(plain.ackLatencies, 0.50);
            state.counters["drain_e5_p99_ms"] = BenchMeasure::Percentile(plain.ackLatencies, 0.99);
        }
        if (!ok) {
            // A run that loses a telegram or hands out other values fails.
            if (!BenchMeasure::LossSeen().load()) {
                BenchMeasure::FailRun(state, error.empty() ? std::string("a run failed") : error);
            }
            return;
        }
        BenchRounds::Report(state, ratios, "vs_drain");
    }
}

}  // namespace

BENCHMARK(BM_ZKbusStream)
    ->ArgNames({"paced", "ack"})
    ->Args({1, 0})
    ->Args({1, 1})
    ->Args({0, 0})
    ->Args({0, 1})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
