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
// Counters: frames/s of both and their ratio, frames lost. The run fails on
// a lost frame, on a frame that is not 101 values long, and below 125 000
// frames/s (five times the controller's 25 kHz) unless the plain drain is
// held below that by the sender. Three runs; medians are reported and judged.
#include "Api/InstanceRegistry.h"
#include "Api/Nivora.h"
#include "Api/SensorRecord.h"
#include "Src/Sensors/Ascii/QNV894x/SensorQNV894x.h"

#include "AsciiSensorSim.h"
#include "BenchSupport/BenchMeasure.h"

#include <benchmark/benchmark.h>

#include <algorithm>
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

// A simulator in a child process: its ports, and a pipe whose byte starts the stream.
struct Q894SimChild {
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
            // The start pipes of the simulators forked before: only the
            // parent may hold them, or closing one would not end its child.
            for (int fd : StartEnds()) {
                close(fd);
            }
            NivoraSim::AsciiSensorSim sim;
            if (!sim.LoadModel("QNV8940")) {
                _exit(2);
            }
            const Q894Slots slots;
            sim.SetEntry("answer", "OUTPUT", "ETHERNET");
            sim.SetEntry("answer", "ALLSLOTS", slots.names);
            sim.SetEntry("stream", "order", slots.order);
            sim.SetEntry("stream", "enable", "OUTPUT ETHERNET");
            sim.SetEntry("stream", "outputs", "ALLSLOTS");
            sim.SetEntry("stream", "perpacket", std::to_string(kQ894PerPacket));
            sim.SetEntry("stream", "counter", "0");
            sim.SetPaced(false);
            sim.SetStreamLimit(kQ894Frames);
            if (!sim.StartTcp()) {
                _exit(3);
            }
            sim.SetEntry("answer", "MEASTRANSFER", "SERVER/TCP " + std::to_string(sim.DataTcpPort()));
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
        StartEnds().push_back(startFd);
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
    static std::vector<int>& StartEnds()
    {
        static std::vector<int> ends;
        return ends;
    }
    void Stop()
    {
        if (startFd >= 0) {
            std::vector<int>& ends = StartEnds();
            ends.erase(std::remove(ends.begin(), ends.end(), startFd), ends.end());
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

struct Q894CounterCheck {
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

struct Q894Result {
    double framesPerSecond = 0.0;
    uint64_t frames = 0;
    int64_t gaps = 0;
    // The driver's process (its reader thread and the caller), the simulator
    // being a child process.
    double cpuMs = 0.0;
};

void Q894Finish(Q894Result& r, const Q894CounterCheck& check, Clock::time_point start, Clock::time_point last)
{
    const double seconds = std::chrono::duration<double>(last - start).count();
    r.framesPerSecond = seconds > 0.0 ? double(r.frames) / seconds : 0.0;
    r.gaps = check.gaps;
}

uint32_t Q894LE32(const uint8_t* p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

// "DATA", 8 bytes, a word, frame length, frame count, counter: 28 bytes.
constexpr size_t kQ894Header = 28;

Q894Result Q894DrainPlain(Q894SimChild& sim, std::string& error)
{
    Q894Result result;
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
    Q894CounterCheck check;
    const Clock::time_point start = Clock::now();
    Clock::time_point last = start;
    sim.Go();
    const Clock::time_point deadline = start + std::chrono::seconds(60);
    size_t head = 0;
    while (result.frames < kQ894Frames && Clock::now() < deadline) {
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
        while (pending.size() - head >= kQ894Header) {
            const uint8_t* h = pending.data() + head;
            const uint32_t frameLen = Q894LE32(h + 16);
            const uint32_t frames = Q894LE32(h + 20);
            if (frameLen != uint32_t(kQ894Values) * 4) {
                error = "plain drain: frame length " + std::to_string(frameLen);
                close(fd);
                return result;
            }
            const size_t packet = kQ894Header + size_t(frameLen) * frames;
            if (pending.size() - head < packet) {
                break;
            }
            for (uint32_t f = 0; f < frames; ++f) {
                check.Take(Q894LE32(h + kQ894Header + size_t(f) * frameLen + size_t(kQ894CounterAt) * 4));
                ++result.frames;
            }
            head += packet;
        }
        last = Clock::now();
    }
    close(fd);
    Q894Finish(result, check, start, last);
    return result;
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

Q894Result Q894DrainDriver(Q894SimChild& sim, std::string& error)
{
    Q894Result result;
    const int32_t h = CreateSensorInstance(67);
    if (h <= 0) {
        error = "no instance";
        return result;
    }
    SetParameterDouble(h, "CP_BaseLevelTimeout", 2000.0);
    SetParameterInt(h, "IP_RemotePort", sim.port);
    SetParameterInt(h, "IP_DataPort", sim.dataPort);
    SetParameterInt(h, "IP_RemoteDataProtocol", 0);
    // The unpaced sender outruns any converter, and the driver reads the
    // socket dry whatever the consumer does: the ring holds the whole run
    // (1 000 000 frames of 404 bytes), so what is measured is how fast the
    // frames come out, and a frame lost is one the driver broke or dropped.
    SetParameterInt(h, "IP_RingBufferSize", int32_t(512 << 20));
    if (OpenSensorTCPIP(h, "127.0.0.1") != 0) {
        char text[1024] = {};
        GetError(h, text, int32_t(sizeof text));
        error = std::string("Open: ") + text;
        ReleaseSensorInstance(h);
        return result;
    }
    if (!Q894SelectEverything(h)) {
        error = "no QNV894x object behind the handle";
        CloseSensor(h);
        ReleaseSensorInstance(h);
        return result;
    }
    int32_t perFrame = 0;
    ExecSCmd(h, "Get_TransmittedDataInfo");
    GetParameterInt(h, "IA_ValuesPerFrame", &perFrame);
    if (perFrame != kQ894Values) {
        error = "values per frame " + std::to_string(perFrame);
        CloseSensor(h);
        ReleaseSensorInstance(h);
        return result;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    std::vector<int32_t> raw(size_t(kQ894Values) * 2048);
    std::vector<double> scaled(raw.size());
    Q894CounterCheck check;
    const double cpu0 = BenchMeasure::CpuMs(CLOCK_PROCESS_CPUTIME_ID);
    const Clock::time_point start = Clock::now();
    Clock::time_point last = start;
    sim.Go();
    const Clock::time_point deadline = start + std::chrono::seconds(60);
    bool first = true;
    while (error.empty() && result.frames < kQ894Frames && Clock::now() < deadline) {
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
        if (read % kQ894Values != 0) {
            error = "a part of a frame read";
            break;
        }
        for (int32_t i = 0; i + kQ894Values <= read; i += kQ894Values) {
            check.Take(uint32_t(raw[size_t(i + kQ894CounterAt)]));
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
    Q894Finish(result, check, start, last);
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
    std::vector<Q894SimChild> sims(size_t(state.max_iterations) * 2);
    for (Q894SimChild& sim : sims) {
        if (!sim.Start()) {
            for (Q894SimChild& started : sims) {
                started.Stop();
            }
            state.SkipWithError("no simulator");
            return;
        }
    }
    size_t next = 0;
    for (auto _ : state) {
        Q894SimChild& driverSim = sims[next++];
        Q894SimChild& plainSim = sims[next++];
        std::string error;
        const Q894Result driver = Q894DrainDriver(driverSim, error);
        driverSim.Stop();
        std::string plainError;
        const Q894Result plain = Q894DrainPlain(plainSim, plainError);
        plainSim.Stop();
        state.SetIterationTime(driver.framesPerSecond > 0.0 ? double(driver.frames) / driver.framesPerSecond : 1.0);
        const double runLost = double(int64_t(kQ894Frames) - int64_t(driver.frames) + driver.gaps);
        if (!error.empty() || !plainError.empty()) {
            for (Q894SimChild& sim : sims) {
                sim.Stop();
            }
            const std::string text = error.empty() ? plainError : error;
            BenchMeasure::FailOnLoss(state, runLost > 0.0 ? runLost : 1.0, text.c_str());
            return;
        }
        lost += runLost;
        plainLost += double(int64_t(kQ894Frames) - int64_t(plain.frames) + plain.gaps);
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
    // 125 000 frames/s, or the pace of the plain drain when the simulator
    // cannot send that fast on this machine.
    const double floor = plainRate > 0.0 && plainRate < kQ894Floor ? 0.9 * plainRate : kQ894Floor;
    if (rate < floor) {
        state.SkipWithError("below 125000 frames/s and below the plain drain");
    }
}

}  // namespace

BENCHMARK(BM_QNV8940AllValues)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
