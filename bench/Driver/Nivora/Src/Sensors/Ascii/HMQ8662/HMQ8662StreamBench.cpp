// The simulated HMQ8662 sends packets of 100 frames (L 56: the stamp and six
// measurements) unpaced on its data port. The simulator runs in a child
// process, so that only the driver's own heap allocations are counted. Once
// into libNivora.so (OpenSensorTCPIP, TransferDataTS), and once, in the same
// run, into a plain recv() loop that parses the same packets. The stamp of
// frame n is n % 60000 + 1, so both sides see a lost frame; the driver must
// also report no loss (-26). Counters: frames/s of both and their ratio,
// frames lost, heap allocations per packet on the driver's side. The run
// fails on a lost frame, on more than one allocation per packet, and below
// 500 000 frames/s unless the plain drain is held below that by the sender.
#include "Nivora.h"

#include "AsciiSensorSim.h"
#include "BenchSupport/BenchMeasure.h"

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <netinet/in.h>
#include <new>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

std::atomic<bool> g_hmqCount{false};
std::atomic<long> g_hmqAllocations{0};

using Clock = std::chrono::steady_clock;

constexpr int kHmqValues = 19;
constexpr uint64_t kHmqFrames = 3000000;
constexpr int kHmqPerPacket = 100;

// A simulator in a child process: its ports, and a pipe whose byte starts the stream.
struct HmqSimChild {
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
            if (!sim.LoadModel("HMQ8662")) {
                _exit(2);
            }
            sim.SetEntry("answer", "OUTSEL", "TIMESTAMP M1 M2 M3 M4 M5 M6");
            sim.SetEntry("stream", "perpacket", std::to_string(kHmqPerPacket));
            sim.SetEntry("stream", "counter", "1");
            sim.SetPaced(false);
            sim.SetStreamLimit(kHmqFrames);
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

struct HmqStampCheck {
    int64_t next = -1;
    int64_t gaps = 0;
    void Take(uint32_t stamp)
    {
        if (next >= 0 && int64_t(stamp) != next) {
            ++gaps;
        }
        next = int64_t(stamp % 60000 + 1);
    }
};

struct HmqResult {
    double framesPerSecond = 0.0;
    uint64_t frames = 0;
    int64_t gaps = 0;
    long allocations = 0;
};

void HmqFinish(HmqResult& r, const HmqStampCheck& check, Clock::time_point start, Clock::time_point last)
{
    const double seconds = std::chrono::duration<double>(last - start).count();
    r.framesPerSecond = seconds > 0.0 ? double(r.frames) / seconds : 0.0;
    r.gaps = check.gaps;
}

uint32_t HmqLE(const uint8_t* p, int n)
{
    uint32_t v = 0;
    for (int i = 0; i < n; ++i) {
        v |= uint32_t(p[i]) << (8 * i);
    }
    return v;
}

HmqResult HmqDrainPlain(HmqSimChild& sim)
{
    HmqResult result;
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(sim.dataPort);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd < 0 || connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
        if (fd >= 0) {
            close(fd);
        }
        return result;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    std::vector<uint8_t> pending;
    std::vector<uint8_t> chunk(1 << 16);
    HmqStampCheck check;
    const Clock::time_point start = Clock::now();
    Clock::time_point last = start;
    sim.Go();
    const Clock::time_point deadline = start + std::chrono::seconds(60);
    size_t head = 0;
    while (result.frames < kHmqFrames && Clock::now() < deadline) {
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
        while (pending.size() - head >= 24) {
            const uint8_t* h = pending.data() + head;
            const uint32_t frameLen = HmqLE(h + 16, 2);
            const uint32_t frames = HmqLE(h + 18, 2);
            const size_t packet = 24 + size_t(frameLen) * frames;
            if (pending.size() - head < packet) {
                break;
            }
            for (uint32_t f = 0; f < frames; ++f) {
                check.Take(HmqLE(h + 24 + size_t(f) * frameLen + 4, 4));
                ++result.frames;
            }
            head += packet;
        }
        last = Clock::now();
    }
    close(fd);
    HmqFinish(result, check, start, last);
    return result;
}

HmqResult HmqDrainDriver(HmqSimChild& sim, std::string& error)
{
    HmqResult result;
    const int32_t h = CreateSensorInstance(32);
    if (h <= 0) {
        error = "no instance";
        return result;
    }
    SetParameterDouble(h, "CP_BaseLevelTimeout", 2000.0);
    SetParameterInt(h, "IP_RemotePort", sim.port);
    SetParameterInt(h, "IP_DataPort", sim.dataPort);
    // 64 MB hold about 800 000 frames: a consumer the loaded machine holds
    // up for a moment loses nothing, one that cannot keep up does.
    SetParameterInt(h, "IP_RingBufferSize", int32_t(64 << 20));
    if (OpenSensorTCPIP(h, "127.0.0.1") != 0) {
        char text[1024] = {};
        GetError(h, text, int32_t(sizeof text));
        error = std::string("Open: ") + text;
        ReleaseSensorInstance(h);
        return result;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    std::vector<int32_t> raw(size_t(kHmqValues) * 8192);
    std::vector<double> scaled(raw.size());
    HmqStampCheck check;
    const Clock::time_point start = Clock::now();
    Clock::time_point last = start;
    g_hmqAllocations.store(0);
    g_hmqCount.store(true);
    sim.Go();
    const Clock::time_point deadline = start + std::chrono::seconds(60);
    bool first = true;
    while (error.empty() && result.frames < kHmqFrames && Clock::now() < deadline) {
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
        for (int32_t i = 0; i + kHmqValues <= read; i += kHmqValues) {
            check.Take(uint32_t(raw[size_t(i)]));
            ++result.frames;
        }
        if (read > 0) {
            first = false;
            last = Clock::now();
        } else {
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    }
    g_hmqCount.store(false);
    result.allocations = g_hmqAllocations.load();
    CloseSensor(h);
    ReleaseSensorInstance(h);
    HmqFinish(result, check, start, last);
    return result;
}

void BM_HMQ8662Packets(benchmark::State& state)
{
    for (auto _ : state) {
        // Both simulators are forked before the driver starts a thread.
        HmqSimChild driverSim;
        HmqSimChild plainSim;
        if (!driverSim.Start() || !plainSim.Start()) {
            driverSim.Stop();
            plainSim.Stop();
            state.SkipWithError("no simulator");
            return;
        }
        std::string error;
        const HmqResult driver = HmqDrainDriver(driverSim, error);
        driverSim.Stop();
        const HmqResult plain = HmqDrainPlain(plainSim);
        plainSim.Stop();
        state.SetIterationTime(driver.framesPerSecond > 0.0 ? double(driver.frames) / driver.framesPerSecond : 1.0);
        const double lost = double(int64_t(kHmqFrames) - int64_t(driver.frames) + driver.gaps);
        if (!error.empty()) {
            BenchMeasure::FailOnLoss(state, lost > 0.0 ? lost : 1.0, error.c_str());
            return;
        }
        const double packets = double(kHmqFrames) / kHmqPerPacket;
        state.counters["frames_per_s"] = driver.framesPerSecond;
        state.counters["drain_frames_per_s"] = plain.framesPerSecond;
        state.counters["vs_drain"] = plain.framesPerSecond > 0.0 ? driver.framesPerSecond / plain.framesPerSecond : 0.0;
        state.counters["lost_frames"] = lost;
        state.counters["drain_lost_frames"] = double(int64_t(kHmqFrames) - int64_t(plain.frames) + plain.gaps);
        state.counters["allocations_per_packet"] = double(driver.allocations) / packets;
        std::fprintf(stderr, "driver %.0f frames/s (%llu frames, %ld allocations), plain recv %.0f frames/s (%llu)\n",
                     driver.framesPerSecond, static_cast<unsigned long long>(driver.frames), driver.allocations,
                     plain.framesPerSecond, static_cast<unsigned long long>(plain.frames));
        if (BenchMeasure::FailOnLoss(state, lost, "frames")) {
            return;
        }
        // 500 000 frames/s, or the pace of the plain drain when the simulator
        // cannot send that fast on this machine.
        const double floor =
            plain.framesPerSecond > 0.0 && plain.framesPerSecond < 500000.0 ? 0.9 * plain.framesPerSecond : 500000.0;
        if (driver.framesPerSecond < floor) {
            state.SkipWithError("below 500000 frames/s and below the plain drain");
            return;
        }
        if (double(driver.allocations) > packets) {
            state.SkipWithError("more than one allocation per packet");
            return;
        }
    }
}

}  // namespace

BENCHMARK(BM_HMQ8662Packets)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// Every heap allocation of this process (the driver's side) while it counts.
void* operator new(std::size_t size)
{
    if (g_hmqCount.load(std::memory_order_relaxed)) {
        g_hmqAllocations.fetch_add(1, std::memory_order_relaxed);
    }
    if (void* p = std::malloc(size ? size : 1)) {
        return p;
    }
    throw std::bad_alloc();
}

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept
{
    std::free(p);
}

void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}
#pragma GCC diagnostic pop
