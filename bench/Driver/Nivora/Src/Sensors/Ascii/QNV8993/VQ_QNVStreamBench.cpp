// The simulated multi-peak QNV8954 sends Ethernet packets of 16 frames of
// every output (39 values: shutter, measuring rate, three encoders,
// counter, time stamp, six peaks with their intensities, state, trigger
// time difference, fifteen thicknesses, three statistic values) unpaced on
// its data port. The simulator runs in a child process. Once into
// libNivora.so (OpenSensorTCPIP learns the selection from the controller's
// parameter list, then TransferDataTS), and once, in the same run, into a
// plain recv() loop that parses the same packets and, as the driver, hands
// out every value raw and scaled. The counter value of frame n is n modulo
// 2^18, so both sides see a lost frame; the driver must also report no
// loss (-26). Counters: frames/s of both and their ratio,
// frames lost, the driver's CPU time per million values. The run fails on a
// lost frame, on a frame that is not 39 values long, and below 350 000
// frames/s (five times the controller's 70 kHz) unless the plain drain is
// held below that by the sender. The simulator's packets are built before
// the run and sent as fast as each side reads (NIVORA_BENCH_LIVE_SIM=1:
// built while streaming, as the simulator does).
#include "Nivora.h"

#include "AsciiSensorSim.h"
#include "BenchSupport/BenchMeasure.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <arpa/inet.h>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kQnvValues = 39;
// The unpaced simulator sends faster than any consumer converts, so the
// run fits the driver's ring (kQnvRing): what is measured is the driver,
// not the ring's overflow.
constexpr uint64_t kQnvFrames = 600000;
constexpr int32_t kQnvRing = 128 << 20;
constexpr int kQnvPerPacket = 16;
// Frames the simulator's stream builds at a time (whole packets).
constexpr uint64_t kQnvPiece = 1024;
// The counter's position in a frame of every output: shutter, measuring
// rate, three encoders, counter.
constexpr int kQnvCounterAt = 5;
constexpr double kQnvFloor = 350000.0;

// The controller's selection of every output on Ethernet.
struct QnvEverything {
    std::string distances = "DIST1 DIST2 DIST3 DIST4 DIST5 DIST6";
    std::string thicknesses;
    std::string statistics = "MIN MAX PEAK2PEAK";
    std::string additional = "SHUTTER ENC1 ENC2 ENC3 COUNTER TIMESTAMP INTENSITY STATE TRIGTIMEDIFF MEASRATE";
    QnvEverything()
    {
        for (const char* t :
             {"12", "13", "14", "15", "16", "23", "24", "25", "26", "34", "35", "36", "45", "46", "56"}) {
            thicknesses += std::string(thicknesses.empty() ? "" : " ") + "THICK" + t;
        }
    }
};

// A simulator in a child process: its ports, and a pipe whose byte starts the stream.
struct QnvSimChild {
    pid_t pid = -1;
    uint16_t port = 0;
    uint16_t dataPort = 0;
    int startFd = -1;

    bool Start()
    {
        int ports[2];
        int start[2];
        if (pipe(ports) != 0 || pipe(start) != 0) {
            return false;
        }
        pid = fork();
        if (pid == 0) {
            close(ports[0]);
            close(start[1]);
            NivoraSim::AsciiSensorSim sim;
            if (!sim.LoadModel("QNV8954")) {
                _exit(2);
            }
            const QnvEverything everything;
            sim.SetEntry("answer", "OUTPUT", "ETHERNET");
            sim.SetEntry("answer", "OUTDIST_ETH", everything.distances);
            sim.SetEntry("answer", "OUTTHICK_ETH", everything.thicknesses);
            sim.SetEntry("answer", "OUTSTATISTIC_ETH", everything.statistics);
            sim.SetEntry("answer", "OUTADD_ETH", everything.additional);
            sim.SetEntry("stream", "perpacket", std::to_string(kQnvPerPacket));
            sim.SetEntry("stream", "counter", "0");
            sim.SetPaced(false);
            sim.SetStreamLimit(kQnvFrames);
            if (!sim.StartTcp()) {
                _exit(3);
            }
            // The stream's packets, built before the run in the pieces the
            // stream sends: the feeder then costs both sides the same
            // little, and the run measures the receivers, not the
            // simulator's packet building.
            const bool live = std::getenv("NIVORA_BENCH_LIVE_SIM") != nullptr;
            std::vector<std::string> pieces;
            for (uint64_t sent = 0; !live && sent < kQnvFrames; sent += kQnvPiece) {
                pieces.push_back(sim.StreamBytes(sent, int(std::min<uint64_t>(kQnvPiece, kQnvFrames - sent))));
            }
            const uint16_t p[2] = {sim.TcpPort(), sim.DataTcpPort()};
            if (write(ports[1], p, sizeof p) != ssize_t(sizeof p)) {
                _exit(4);
            }
            char c = 0;
            if (read(start[0], &c, 1) == 1) {
                if (live) {
                    sim.SetStreaming(true);
                } else {
                    const auto until = Clock::now() + std::chrono::seconds(10);
                    while (!sim.DataPeer() && Clock::now() < until) {
                        std::this_thread::sleep_for(std::chrono::milliseconds(1));
                    }
                    for (const std::string& piece : pieces) {
                        if (!sim.SendData(piece)) {
                            break;
                        }
                    }
                }
                // Until the parent closes the pipe.
                while (read(start[0], &c, 1) > 0) {
                }
            }
            sim.Stop();
            _exit(0);
        }
        close(ports[1]);
        close(start[0]);
        startFd = start[1];
        uint16_t p[2] = {0, 0};
        const bool ok = pid > 0 && read(ports[0], p, sizeof p) == ssize_t(sizeof p);
        close(ports[0]);
        port = p[0];
        dataPort = p[1];
        return ok && port != 0 && dataPort != 0;
    }
    void Go()
    {
        const char c = 1;
        if (write(startFd, &c, 1) != 1) {
            std::perror("start");
        }
    }
    void Stop()
    {
        if (startFd >= 0) {
            close(startFd);
            startFd = -1;
        }
        if (pid > 0) {
            int status = 0;
            for (int i = 0; i < 200 && waitpid(pid, &status, WNOHANG) == 0; ++i) {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            if (waitpid(pid, &status, WNOHANG) == 0) {
                kill(pid, SIGKILL);
                waitpid(pid, &status, 0);
            }
            pid = -1;
        }
    }
};

struct QnvCounterCheck {
    int64_t next = -1;
    int64_t gaps = 0;
    void Take(uint32_t counter)
    {
        if (next >= 0 && int64_t(counter) != next) {
            ++gaps;
        }
        next = int64_t((counter + 1) & 0x3FFFF);
    }
};

struct QnvResult {
    double framesPerSecond = 0.0;
    uint64_t frames = 0;
    int64_t gaps = 0;
    double cpuMs = 0.0;
};

void QnvFinish(QnvResult& r, const QnvCounterCheck& check, Clock::time_point start, Clock::time_point last)
{
    const double seconds = std::chrono::duration<double>(last - start).count();
    r.framesPerSecond = seconds > 0.0 ? double(r.frames) / seconds : 0.0;
    r.gaps = check.gaps;
}

uint32_t QnvLE32(const uint8_t* p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

uint32_t QnvLE16(const uint8_t* p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8);
}

// "SAEM", 8 bytes, the two output words, frame length and frame count
// (16 bits each), counter: 28 bytes.
constexpr size_t kQnvHeader = 28;

QnvResult QnvDrainPlain(QnvSimChild& sim, std::string& error)
{
    QnvResult result;
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(sim.dataPort);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd < 0 || connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
        if (fd >= 0) {
            close(fd);
        }
        error = "plain connect";
        return result;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    std::vector<uint8_t> pending;
    std::vector<uint8_t> chunk(1 << 16);
    // Every value decoded and scaled, as the driver hands them out: raw
    // words and doubles (a factor a position: peaks, thicknesses and
    // statistics in mm, the rest as they come).
    std::vector<int32_t> raw(size_t(kQnvValues) * 2048);
    std::vector<double> scaled(raw.size());
    double factor[kQnvValues];
    for (int v = 0; v < kQnvValues; ++v) {
        factor[v] = v >= 7 && v != 19 && v != 20 ? 1e-6 : 1.0;
    }
    size_t out = 0;
    QnvCounterCheck check;
    const Clock::time_point start = Clock::now();
    Clock::time_point last = start;
    sim.Go();
    const Clock::time_point deadline = start + std::chrono::seconds(60);
    size_t head = 0;
    while (result.frames < kQnvFrames && Clock::now() < deadline) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 100) <= 0) {
            continue;
        }
        const ssize_t n = recv(fd, chunk.data(), chunk.size(), 0);
        if (n <= 0) {
            break;
        }
        pending.erase(pending.begin(), pending.begin() + std::ptrdiff_t(head));
        head = 0;
        pending.insert(pending.end(), chunk.begin(), chunk.begin() + n);
        while (pending.size() - head >= kQnvHeader) {
            const uint8_t* h = pending.data() + head;
            const uint32_t frameLen = QnvLE16(h + 20);
            const uint32_t frames = QnvLE16(h + 22);
            if (frameLen != uint32_t(kQnvValues) * 4) {
                error = "plain drain: frame length " + std::to_string(frameLen);
                close(fd);
                return result;
            }
            const size_t packet = kQnvHeader + size_t(frameLen) * frames;
            if (pending.size() - head < packet) {
                break;
            }
            for (uint32_t f = 0; f < frames; ++f) {
                const uint8_t* frame = h + kQnvHeader + size_t(f) * frameLen;
                if (out + kQnvValues > raw.size()) {
                    out = 0;
                }
                for (int v = 0; v < kQnvValues; ++v) {
                    const int32_t word = int32_t(QnvLE32(frame + size_t(v) * 4));
                    raw[out + size_t(v)] = word;
                    scaled[out + size_t(v)] = double(word) * factor[v];
                }
                check.Take(uint32_t(raw[out + size_t(kQnvCounterAt)]));
                out += kQnvValues;
                ++result.frames;
            }
            head += packet;
        }
        last = Clock::now();
    }
    close(fd);
    benchmark::DoNotOptimize(scaled.data());
    QnvFinish(result, check, start, last);
    return result;
}

QnvResult QnvDrainDriver(QnvSimChild& sim, std::string& error)
{
    QnvResult result;
    const int32_t h = CreateSensorInstance(26);
    if (h <= 0) {
        error = "no instance";
        return result;
    }
    SetParameterDouble(h, "CP_BaseLevelTimeout", 2000.0);
    SetParameterInt(h, "IP_RemotePort", sim.port);
    SetParameterInt(h, "IP_DataPort", sim.dataPort);
    SetParameterInt(h, "IP_RemoteDataProtocol", 0);
    // 128 MB hold about 860 000 frames of 156 bytes.
    SetParameterInt(h, "IP_RingBufferSize", kQnvRing);
    if (OpenSensorTCPIP(h, "127.0.0.1") != 0) {
        char text[1024] = {};
        GetError(h, text, int32_t(sizeof text));
        error = std::string("Open: ") + text;
        ReleaseSensorInstance(h);
        return result;
    }
    int32_t perFrame = 0;
    ExecSCmd(h, "Get_TransmittedDataInfo");
    GetParameterInt(h, "IA_ValuesPerFrame", &perFrame);
    if (perFrame != kQnvValues) {
        error = "values per frame " + std::to_string(perFrame);
        CloseSensor(h);
        ReleaseSensorInstance(h);
        return result;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    std::vector<int32_t> raw(size_t(kQnvValues) * 2048);
    std::vector<double> scaled(raw.size());
    QnvCounterCheck check;
    const double cpu0 = BenchMeasure::CpuMs(CLOCK_PROCESS_CPUTIME_ID);
    const Clock::time_point start = Clock::now();
    Clock::time_point last = start;
    sim.Go();
    const Clock::time_point deadline = start + std::chrono::seconds(60);
    bool first = true;
    while (error.empty() && result.frames < kQnvFrames && Clock::now() < deadline) {
        int32_t read = 0;
        double stamp = 0.0;
        const int32_t r = TransferDataTS(h, raw.data(), scaled.data(), int32_t(raw.size()), &read, &stamp);
        // The output learnt from the first header is reported once.
        if (r != 0 && !(first && r == -26)) {
            char text[1024] = {};
            GetError(h, text, int32_t(sizeof text));
            error = std::string("TransferDataTS: ") + text;
            break;
        }
        if (read % kQnvValues != 0) {
            error = "a part of a frame read";
            break;
        }
        for (int32_t i = 0; i + kQnvValues <= read; i += kQnvValues) {
            check.Take(uint32_t(raw[size_t(i + kQnvCounterAt)]));
            ++result.frames;
        }
        if (read > 0) {
            first = false;
            last = Clock::now();
        } else {
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    }
    result.cpuMs = BenchMeasure::CpuMs(CLOCK_PROCESS_CPUTIME_ID) - cpu0;
    CloseSensor(h);
    ReleaseSensorInstance(h);
    QnvFinish(result, check, start, last);
    return result;
}

void BM_QNV8954AllOutputs(benchmark::State& state)
{
    for (auto _ : state) {
        // Both simulators are forked before the driver starts a thread.
        QnvSimChild driverSim;
        QnvSimChild plainSim;
        if (!driverSim.Start() || !plainSim.Start()) {
            driverSim.Stop();
            plainSim.Stop();
            state.SkipWithError("no simulator");
            return;
        }
        std::string error;
        const QnvResult driver = QnvDrainDriver(driverSim, error);
        driverSim.Stop();
        std::string plainError;
        const QnvResult plain = QnvDrainPlain(plainSim, plainError);
        plainSim.Stop();
        state.SetIterationTime(driver.framesPerSecond > 0.0 ? double(driver.frames) / driver.framesPerSecond : 1.0);
        const double lost = double(int64_t(kQnvFrames) - int64_t(driver.frames) + driver.gaps);
        if (!error.empty() || !plainError.empty()) {
            const std::string text = error.empty() ? plainError : error;
            BenchMeasure::FailOnLoss(state, lost > 0.0 ? lost : 1.0, text.c_str());
            return;
        }
        state.counters["frames_per_s"] = driver.framesPerSecond;
        state.counters["drain_frames_per_s"] = plain.framesPerSecond;
        state.counters["vs_drain"] = plain.framesPerSecond > 0.0 ? driver.framesPerSecond / plain.framesPerSecond : 0.0;
        state.counters["lost_frames"] = lost;
        state.counters["drain_lost_frames"] = double(int64_t(kQnvFrames) - int64_t(plain.frames) + plain.gaps);
        const double values = double(driver.frames) * kQnvValues;
        const double cpuPerMillion = values > 0.0 ? driver.cpuMs * 1e6 / values : 0.0;
        state.counters["driver_cpu_ms_per_million_values"] = cpuPerMillion;
        std::fprintf(stderr,
                     "driver %.0f frames/s (%llu frames, %.1f ms CPU per million values), plain recv %.0f frames/s "
                     "(%llu)\n",
                     driver.framesPerSecond, static_cast<unsigned long long>(driver.frames), cpuPerMillion,
                     plain.framesPerSecond, static_cast<unsigned long long>(plain.frames));
        if (BenchMeasure::FailOnLoss(state, lost, "frames")) {
            return;
        }
        // 350 000 frames/s, or the pace of the plain drain when the simulator
        // cannot send that fast on this machine.
        const double floor =
            plain.framesPerSecond > 0.0 && plain.framesPerSecond < kQnvFloor ? 0.9 * plain.framesPerSecond : kQnvFloor;
        if (driver.framesPerSecond < floor) {
            state.SkipWithError("below 350000 frames/s and below the plain drain");
            return;
        }
    }
}

}  // namespace

BENCHMARK(BM_QNV8954AllOutputs)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
