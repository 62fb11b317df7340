// The simulated TBV8566 streams "DATA" packets on its data port, unpaced,
// with every value a frame can hold: the 68 output values, ten calculations
// and the three values of ten statistic signals (108 a frame). Once into
// libNivora.so (OpenSensorTCPIP, TransferDataTS), and once, in the same run,
// into a plain recv() loop that parses the packets and checks and scales
// every value by its output as the sensor's manual gives it. Both check the
// frame counter, so a lost frame shows on either side, and fold every raw
// and scaled value into one sum: the run fails when they differ. The driver must reach
// 25 000 frames a second (five times the sensor's 5000 Hz) and half the
// drain's bytes a second. The second benchmark selects the Raw, Light and
// Raw2D video signals, a packet of its own behind every frame, and reads
// both per frame (Get_VideoStreamSignal, then TransferDataTS); 700 frames a
// second or more, no record skipped.
#include "Nivora.h"

#include "AsciiPromptHttpVideo.h"
#include "AsciiSensorSim.h"
#include "BenchSupport/PacketDrain.h"

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <chrono>
#include <cstring>
#include <fstream>
#include <netinet/in.h>
#include <poll.h>
#include <sstream>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr uint64_t kT66Frames = 200000;
constexpr int kT66Values = 108;

// The model's stream order without the video signals: every value a frame
// can carry, in the sensor's output order.
std::vector<std::string> T66AllValues()
{
    std::vector<std::string> words;
    std::ifstream file(NivoraSim::AsciiSensorSim::ModelScriptPath("TBV8566"));
    for (std::string line; std::getline(file, line);) {
        std::istringstream in(line);
        std::string directive;
        std::string key;
        in >> directive >> key;
        if (directive == "stream" && key == "order") {
            for (std::string w; in >> w;) {
                words.push_back(w);
            }
        }
    }
    return words;
}

std::string T66Join(const std::vector<std::string>& words)
{
    std::string out;
    for (const std::string& w : words) {
        out += (out.empty() ? "" : " ") + w;
    }
    return out;
}

void T66Configure(NivoraSim::AsciiSensorSim& sim, bool video, int& counterSlot)
{
    sim.LoadModel("TBV8566");
    const std::vector<std::string> all = T66AllValues();
    counterSlot = -1;
    for (size_t i = 0; i < all.size(); ++i) {
        if (all[i] == "COUNTER") {
            counterSlot = int(i);
        }
    }
    std::string comp;
    for (int n = 1; n <= 10; ++n) {
        comp += "\r\nCOMP " + std::to_string(n) + " CALC 1.000 A 1.000 B 0.000 " +
                (n == 4 ? std::string("C4") : "CALC" + std::to_string(n));
    }
    sim.SetEntry("answer", "COMP", comp);
    std::string stats;
    for (const char* s : {"SEG1_A", "D", "A", "B", "C", "SEG1_B", "SEG1_D", "SEG1_C", "SEG2_A", "SEG2_B"}) {
        stats += std::string("\r\nSTATISTICSIGNAL ") + s + " INFINITE";
    }
    sim.SetEntry("answer", "STATISTICSIGNAL", stats);
    sim.SetEntry("answer", "OUT_ETH", video ? "RAW LIGHT RAW2D COUNTER" : T66Join(all));
    sim.SetEntry("video", "every", "1");
    sim.SetEntry("stream", "perpacket", video ? "1" : "10");
    // Above the rates asked (700 and 25 000 a second).
    sim.SetEntry("stream", "rate", video ? "3000" : "30000");
}

using T66Run = BenchDrain::Drained;

// One value by its output index (with every output on, its frame
// position): when it is valid, whether an invalid one is an error code, and
// its unit.
double T66Scale(int32_t r, int i)
{
    const uint32_t u = uint32_t(r);
    // Positions, diameters, centre axes, calculations and statistics.
    const auto position = [r] {
        return BenchValues::ValidOrError(r < 2147483392, r >= 2147483392, double(r) * 10.0 / 1000000.0);
    };
    if (i >= 2 && i <= 55) {
        const bool angle = i < 8 ? i <= 3 : (i - 8) % 6 < 2;
        if (angle) {
            return BenchValues::ValidOrError(r >= -63000 && r <= 63000, r >= 2147483392, double(r) * 0.01);
        }
        return position();
    }
    if (i >= 64 && i <= 103) {
        return position();
    }
    switch (i) {
    case 0:
        return BenchValues::ValidOrError(r == 85, false, double(r) * 100.0 / 1000.0);
    case 56:
    case 57:
    case 58:
        return BenchValues::ValidOrError(u <= 2047u, false, double(u));
    case 59:
        return BenchValues::ValidOrError(r >= 2000 && r <= 100000, false,
                                         1.0 / (double(r) * 100.0 / 1000000000.0) / 1000.0);
    case 60:
        return BenchValues::ValidOrError(u <= 100000u, false, double(r) * 100.0 / 1000.0);
    case 61:
        return double(u) / 1000000.0;
    case 63:
        return BenchValues::ValidOrError((u & 0x44u) == 0 && (u & 0xFE0000u) == 0, false, double(u));
    case 104:
        return BenchValues::ValidOrError(u <= 10000u, r >= 2147483392, double(r) / 100.0);
    case 105:
    case 106:
    case 107:
        return BenchValues::ValidOrError(r < 2147483392, r >= 2147483392, double(r) / 10000.0);
    default:
        // The encoder and the counter.
        return double(u);
    }
}

int32_t T66Open(NivoraSim::AsciiSensorSim& sim, std::string& error)
{
    const int32_t handle = BenchDrain::OpenOnSim(sim, 70, true, 0, error);
    if (handle < 0) {
        return -1;
    }
    // The stream starts once the driver's data connection is there.
    for (int i = 0; i < 400 && !sim.DataPeer(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (!sim.DataPeer()) {
        error = "no data connection";
        CloseSensor(handle);
        ReleaseSensorInstance(handle);
        return -1;
    }
    return handle;
}

T66Run T66Driver()
{
    T66Run run;
    NivoraSim::AsciiSensorSim sim;
    int counterSlot = -1;
    T66Configure(sim, false, counterSlot);
    if (!BenchDrain::StartStreamSim(sim, true, run.error)) {
        return run;
    }
    const int32_t handle = T66Open(sim, run.error);
    if (handle < 0) {
        return run;
    }
    int32_t perFrame = 0;
    ExecSCmd(handle, "Get_TransmittedDataInfo");
    GetParameterInt(handle, "IA_ValuesPerFrame", &perFrame);
    run.sumValues = true;
    BenchDrain::TransferStream(sim, handle, kT66Values, counterSlot, 4096, kT66Frames, {1u << 18}, false, run);
    if (run.error.empty() && perFrame != kT66Values) {
        run.error = "the driver lays out " + std::to_string(perFrame) + " values a frame";
    }
    if (run.frames + run.lost < kT66Frames && run.error.empty()) {
        run.error = "frames missing (" + std::to_string(run.frames) + " read)";
    }
    return run;
}

T66Run T66Drain()
{
    T66Run run;
    NivoraSim::AsciiSensorSim sim;
    int counterSlot = -1;
    T66Configure(sim, false, counterSlot);
    if (!BenchDrain::StartStreamSim(sim, true, run.error)) {
        return run;
    }
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(sim.DataTcpPort());
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd < 0 || connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        run.error = "no data port";
        return run;
    }
    for (int i = 0; i < 400 && !sim.DataPeer(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    sim.SetStreamLimit(kT66Frames);
    run.values = BenchValues::ValueSum(kT66Values);
    int32_t raw[kT66Values];
    double scaled[kT66Values];
    std::vector<uint8_t> buf(1 << 20);
    size_t have = 0;
    uint32_t expected = 0;
    bool first = true;
    const Clock::time_point start = Clock::now();
    sim.SetStreaming(true);
    Clock::time_point last = start;
    auto u32 = [](const uint8_t* p) {
        return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    };
    while (run.frames < kT66Frames && Clock::now() - last < std::chrono::seconds(3)) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 100) <= 0) {
            continue;
        }
        const ssize_t n = recv(fd, buf.data() + have, buf.size() - have, 0);
        if (n <= 0) {
            break;
        }
        last = Clock::now();
        have += size_t(n);
        run.bytes += uint64_t(n);
        size_t at = 0;
        // "DATA", 8 bytes, video length, frame length, frames, counter.
        while (have - at >= 28) {
            const uint8_t* h = buf.data() + at;
            const uint32_t videoLen = u32(h + 12);
            const uint32_t frameLen = u32(h + 16);
            const uint32_t frames = u32(h + 20);
            const size_t size = 28 + size_t(videoLen) + size_t(frameLen) * frames;
            if (have - at < size) {
                break;
            }
            if (frameLen != uint32_t(kT66Values) * 4) {
                run.error = "a packet of another layout";
                break;
            }
            for (uint32_t f = 0; f < frames; ++f) {
                BenchValues::TakeWords(run.values, h + 28 + videoLen + size_t(f) * frameLen, kT66Values, raw, scaled,
                                       T66Scale);
            }
            const uint32_t counter = u32(h + 28 + videoLen + size_t(counterSlot) * 4);
            if (!first && counter != expected) {
                run.lost += (counter - expected) & 0x3FFFF;
            }
            first = false;
            expected = (counter + frames) & 0x3FFFF;
            run.frames += frames;
            at += size;
        }
        std::memmove(buf.data(), buf.data() + at, have - at);
        have -= at;
    }
    run.seconds = std::chrono::duration<double>(last - start).count();
    close(fd);
    sim.Stop();
    if (run.frames + run.lost < kT66Frames && run.error.empty()) {
        run.error = "frames missing";
    }
    return run;
}

void BM_TBV8566Packets(benchmark::State& state)
{
    for (auto _ : state) {
        const T66Run driver = T66Driver();
        const T66Run drain = T66Drain();
        BenchDrain::ReportBytesBeside(state, driver, drain, 25000.0, "fewer than 25000 frames a second");
    }
}
BENCHMARK(BM_TBV8566Packets)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_TBV8566VideoPerFrame(benchmark::State& state)
{
    for (auto _ : state) {
        NivoraSim::AsciiSensorSim sim;
        int counterSlot = -1;
        T66Configure(sim, true, counterSlot);
        std::string error;
        if (!BenchDrain::StartStreamSim(sim, true, error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        const int32_t handle = T66Open(sim, error);
        if (handle < 0) {
            state.SkipWithError(error.c_str());
            return;
        }
        constexpr uint64_t kFrames = 5000;
        sim.SetStreamLimit(kFrames);
        const Clock::time_point start = Clock::now();
        sim.SetStreaming(true);
        uint64_t frames = 0;
        uint64_t skipped = 0;
        int warnings = 0;
        int64_t previous = -1;
        std::vector<char> pixels(8192);
        int32_t values[4];
        double scaled[4];
        const Clock::time_point deadline = start + std::chrono::seconds(30);
        while (frames < kFrames && error.empty()) {
            if (Clock::now() > deadline) {
                error = "30 s passed with " + std::to_string(frames) + " frames read";
                break;
            }
            // Each call waits a bounded time for a record (none yet: again,
            // until the deadline); warnings (the selection read at the
            // start) are passed.
            auto readVideo = [&]() {
                SetParameterString(handle, "S_Command", "Get_VideoStreamSignal");
                SetParameterDouble(handle, "SP_WaitVideoTimeout", 2000.0);
                return SensorCommand(handle);
            };
            int32_t r = readVideo();
            while ((r == -26 || r == -13) && Clock::now() < deadline) {
                warnings += r == -26 ? 1 : 0;
                r = readVideo();
            }
            if (r != 0) {
                error = BenchDrain::ApiError(handle);
                break;
            }
            uint32_t len = uint32_t(pixels.size());
            GetParameterBinary(handle, "SA_VideoRaw2D", pixels.data(), &len);
            // The frame number from the first pixel of Raw2D.
            const uint16_t p0 = uint16_t(uint8_t(pixels[0]) | uint8_t(pixels[1]) << 8);
            int64_t record = previous + 1;
            if (NivoraSim::SignalVideoPixel(uint64_t(record), 2, 0, true) != p0) {
                for (int64_t k = record + 1; k < record + 100000; ++k) {
                    if (NivoraSim::SignalVideoPixel(uint64_t(k), 2, 0, true) == p0) {
                        skipped += uint64_t(k - record);
                        record = k;
                        break;
                    }
                }
            }
            previous = record;
            int32_t read = 0;
            double stamp = 0.0;
            for (int i = 0; i < 4000 && read == 0; ++i) {
                const int32_t t = TransferDataTS(handle, values, scaled, 1, &read, &stamp);
                if (t != 0 && t != -26) {
                    error = BenchDrain::ApiError(handle);
                    break;
                }
            }
            ++frames;
        }
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        CloseSensor(handle);
        ReleaseSensorInstance(handle);
        sim.Stop();
        state.SetIterationTime(seconds);
        const double fps = seconds > 0 ? double(frames) / seconds : 0.0;
        state.counters["frames_per_s"] = fps;
        state.counters["skipped_records"] = double(skipped);
        state.counters["start_warnings"] = double(warnings);
        if (!error.empty()) {
            state.SkipWithError(error.c_str());
        } else if (skipped != 0) {
            state.SkipWithError("video records skipped");
        }
        // Goal, not a failure: 700 frames a second.
        BenchMeasure::ReportFloor(state, "floor_frames_per_s", fps, 700.0);
    }
}
BENCHMARK(BM_TBV8566VideoPerFrame)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
