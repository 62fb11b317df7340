// The simulated QNV8900 sends "DATA" packets of 16 frames of every output
// (122 values: both channels' six peaks with intensity, unlinearised
// distance and symmetry, shutter, encoders, the common values, 30
// computations and 30 statistic values) unpaced on its data port. The
// simulator runs in a child process. Once into libNivora.so (OpenSensorTCPIP
// learns the selection from the controller's parameter list, then
// TransferDataTS), and once, in the same run, into a plain recv() loop that
// parses the same packets. The counter value of frame n is n modulo 2^18, so
// both sides see a lost frame; the driver must also report no loss (-26).
// Counters: frames/s of both and their ratio, frames lost. The run fails on
// a lost frame, on a frame that is not 122 values long, and below 150 000
// frames/s (five times the controller's 30 kHz) unless the plain drain is
// held below that by the sender.
#include "Nivora.h"

#include "AsciiSensorSim.h"
#include "BenchSupport/BenchMeasure.h"

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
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
            if (!sim.LoadModel("QNV8900")) {
                _exit(2);
            }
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
            if (!sim.StartTcp()) {
                _exit(3);
            }
            const uint16_t p[2] = {sim.TcpPort(), sim.DataTcpPort()};
            if (write(ports[1], p, sizeof p) != ssize_t(sizeof p)) {
                _exit(4);
            }
            char c = 0;
            if (read(start[0], &c, 1) == 1) {
                sim.SetStreaming(true);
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

// "DATA", 8 bytes, a word, frame length, frame count, counter: 28 bytes.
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
            const uint32_t frameLen = QnvLE32(h + 16);
            const uint32_t frames = QnvLE32(h + 20);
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
                check.Take(QnvLE32(h + kQnvHeader + size_t(f) * frameLen + size_t(kQnvCounterAt) * 4));
                ++result.frames;
            }
            head += packet;
        }
        last = Clock::now();
    }
    close(fd);
    QnvFinish(result, check, start, last);
    return result;
}

QnvResult QnvDrainDriver(QnvSimChild& sim, std::string& error)
{
    QnvResult result;
    const int32_t h = CreateSensorInstance(63);
    if (h <= 0) {
        error = "no instance";
        return result;
    }
    SetParameterDouble(h, "CP_BaseLevelTimeout", 2000.0);
    SetParameterInt(h, "IP_RemotePort", sim.port);
    SetParameterInt(h, "IP_DataPort", sim.dataPort);
    SetParameterInt(h, "IP_RemoteDataProtocol", 0);
    // 64 MB hold about 130 000 frames: a consumer the loaded machine holds
    // up for a moment loses nothing, one that cannot keep up does.
    SetParameterInt(h, "IP_RingBufferSize", int32_t(64 << 20));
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
    CloseSensor(h);
    ReleaseSensorInstance(h);
    QnvFinish(result, check, start, last);
    return result;
}

void BM_QNV8900AllOutputs(benchmark::State& state)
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
        std::fprintf(stderr, "driver %.0f frames/s (%llu frames), plain recv %.0f frames/s (%llu)\n",
                     driver.framesPerSecond, static_cast<unsigned long long>(driver.frames), plain.framesPerSecond,
                     static_cast<unsigned long long>(plain.frames));
        if (BenchMeasure::FailOnLoss(state, lost, "frames")) {
            return;
        }
        // 150 000 frames/s, or the pace of the plain drain when the simulator
        // cannot send that fast on this machine.
        const double floor =
            plain.framesPerSecond > 0.0 && plain.framesPerSecond < kQnvFloor ? 0.9 * plain.framesPerSecond : kQnvFloor;
        if (driver.framesPerSecond < floor) {
            state.SkipWithError("below 150000 frames/s and below the plain drain");
            return;
        }
    }
}

}  // namespace

BENCHMARK(BM_QNV8900AllOutputs)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
