// The simulator's test model sends kind-2 packets (100 frames of three
// 32-bit values each) on its data port, paced at 2 million frames/s
// (24 MB/s of values). Once into the driver (the
// test model over TCP/IP, its receive path and TransferData), and once, in
// the same run, into a plain recv() loop that parses the same packets. The
// first value counts the frames, so both sides check that none is lost;
// the driver must also report no loss (-26). Both sides fold every raw
// value into one sum (the test model has no scaling of its own to
// repeat): the run fails when they differ. The stream is paced: an
// unpaced one outruns any reader for as long as the run lasts. Counters:
// payload MB/s of both and their ratio, frames lost, CPU per million values.
#include "VQEthTestSensor.h"

#include "AsciiSensorSim.h"
#include "BenchSupport/BenchMeasure.h"
#include "BenchSupport/Loopback.h"
#include "BenchSupport/ValueSum.h"

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <chrono>
#include <cstdio>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using NivoraSim::AsciiSensorSim;
using Clock = std::chrono::steady_clock;

constexpr int kValues = 3;
constexpr uint64_t kFrames = 4000000;
constexpr double kFrameBytes = 4.0 * kValues;

bool StartSim(AsciiSensorSim& sim)
{
    if (!sim.LoadScriptText(VQEthTestScript())) {
        return false;
    }
    sim.SetEntry("stream", "order", "COUNTER V2 V3");
    sim.SetEntry("answer", "OUTSEL", "COUNTER V2 V3");
    sim.SetEntry("stream", "perpacket", "100");
    sim.SetEntry("stream", "rate", "2000000");
    sim.SetStreamLimit(kFrames);
    if (!sim.StartTcp()) {
        return false;
    }
    sim.SetStreaming(false);
    return true;
}

struct CounterCheck {
    int64_t next = -1;
    int64_t gaps = 0;
    void Take(int32_t counter)
    {
        if (next >= 0 && counter != next) {
            ++gaps;
        }
        next = (counter + 1) & 0x3FFFF;
    }
};

struct Result {
    double mbPerSecond = 0.0;
    uint64_t frames = 0;
    int64_t gaps = 0;
    double processCpuMs = 0.0;
    BenchValues::ValueSum values{kValues};
};

void Finish(Result& r, const CounterCheck& check, Clock::time_point start, Clock::time_point last)
{
    const double seconds = std::chrono::duration<double>(last - start).count();
    r.mbPerSecond = seconds > 0.0 ? double(r.frames) * kFrameBytes / seconds / 1e6 : 0.0;
    r.gaps = check.gaps;
}

uint32_t BenchLE(const uint8_t* p, int n)
{
    uint32_t v = 0;
    for (int i = 0; i < n; ++i) {
        v |= uint32_t(p[i]) << (8 * i);
    }
    return v;
}

Result DrainPlain()
{
    Result result;
    AsciiSensorSim sim;
    if (!StartSim(sim)) {
        return result;
    }
    const int fd = BenchStream::ConnectLoopback(sim.DataTcpPort());
    if (fd < 0) {
        return result;
    }
    for (int i = 0; i < 400 && !sim.DataPeer(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    std::vector<uint8_t> pending;
    std::vector<uint8_t> chunk(1 << 16);
    CounterCheck check;
    int32_t raw[kValues];
    const double cpuBefore = BenchMeasure::CpuMs(CLOCK_PROCESS_CPUTIME_ID);
    const Clock::time_point start = Clock::now();
    Clock::time_point last = start;
    sim.SetStreaming(true);
    const Clock::time_point deadline = start + std::chrono::seconds(60);
    size_t head = 0;
    while (result.frames < kFrames && Clock::now() < deadline) {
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
        while (pending.size() - head >= 28) {
            const uint8_t* h = pending.data() + head;
            const uint32_t frameLen = BenchLE(h + 20, 2);
            const uint32_t frames = BenchLE(h + 22, 2);
            const size_t packet = 28 + size_t(frameLen) * frames;
            if (pending.size() - head < packet) {
                break;
            }
            if (frameLen != uint32_t(kFrameBytes)) {
                break;
            }
            for (uint32_t f = 0; f < frames; ++f) {
                BenchValues::TakeRawWords(result.values, h + 28 + size_t(f) * frameLen, kValues, raw);
                check.Take(raw[0]);
                ++result.frames;
            }
            head += packet;
        }
        last = Clock::now();
    }
    result.processCpuMs = BenchMeasure::CpuMs(CLOCK_PROCESS_CPUTIME_ID) - cpuBefore;
    close(fd);
    sim.Stop();
    Finish(result, check, start, last);
    return result;
}

Result DrainDriver(std::string& error)
{
    Result result;
    AsciiSensorSim sim;
    if (!StartSim(sim)) {
        error = "no simulator";
        return result;
    }
    XJLogFileList logs;
    VQEthTestSensor sensor(logs);
    ParamExchange p;
    p.SetParameter("CP_BaseLevelTimeout", 2000.0, true);
    p.SetParameter("IP_Interface", XJStringA("TCP/IP"), true);
    p.SetParameter("IP_RemoteAddr", XJStringA("127.0.0.1"), true);
    p.SetParameter("IP_RemotePort", int32_t(sim.TcpPort()), true);
    p.SetParameter("IP_AutomaticMode", int32_t(0), true);
    p.SetParameter("IP_RemoteDataProtocol", int32_t(0), true);
    p.SetParameter("IP_DataPort", int32_t(sim.DataTcpPort()), true);
    // 64 MB hold two seconds of the stream: a consumer the loaded machine
    // holds up for a moment loses nothing, one that cannot keep up does.
    p.SetParameter("IP_RingBufferSize", int32_t(64 << 20), true);
    if (sensor.Open(p) != ERR_NOERROR) {
        error = std::string("Open: ") + sensor.m_SensorErrorMsg.GetText().c_str();
        return result;
    }
    for (int i = 0; i < 400 && !sim.DataPeer(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    std::vector<int32> raw(kValues * 65536);
    std::vector<double> scaled(raw.size());
    CounterCheck check;
    const double cpuBefore = BenchMeasure::CpuMs(CLOCK_PROCESS_CPUTIME_ID);
    const Clock::time_point start = Clock::now();
    Clock::time_point last = start;
    sim.SetStreaming(true);
    const Clock::time_point deadline = start + std::chrono::seconds(60);
    while (error.empty() && result.frames < kFrames && Clock::now() < deadline) {
        int32 read = 0;
        double stamp = 0.0;
        sensor.ClearUnreadErrors("bench", "", false);
        if (sensor.TransferData(raw.data(), scaled.data(), int32(raw.size()), &read, &stamp) != ERR_NOERROR) {
            error = std::string("TransferData: ") + sensor.m_SensorErrorMsg.GetText().c_str();
            break;
        }
        for (int32 i = 0; i + kValues <= read; i += kValues) {
            result.values.TakeRaw(raw.data() + i);
            check.Take(raw[size_t(i)]);
            ++result.frames;
        }
        if (read > 0) {
            last = Clock::now();
        } else {
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    }
    result.processCpuMs = BenchMeasure::CpuMs(CLOCK_PROCESS_CPUTIME_ID) - cpuBefore;
    sensor.Close();
    sim.Stop();
    Finish(result, check, start, last);
    return result;
}

void BM_VQEthernetKind2(benchmark::State& state)
{
    for (auto _ : state) {
        std::string error;
        const Result driver = DrainDriver(error);
        const Result plain = DrainPlain();
        state.SetIterationTime(driver.mbPerSecond > 0.0 ? double(driver.frames) * kFrameBytes / 1e6 / driver.mbPerSecond
                                                        : 1.0);
        const double lost = double(int64_t(kFrames) - int64_t(driver.frames) + driver.gaps);
        if (!error.empty()) {
            // A "Lost" warning or any other data error fails the run.
            BenchMeasure::FailOnLoss(state, lost > 0.0 ? lost : 1.0, error.c_str());
            return;
        }
        const double values = double(driver.frames) * kValues;
        state.counters["MB_per_s"] = driver.mbPerSecond;
        state.counters["drain_MB_per_s"] = plain.mbPerSecond;
        state.counters["vs_drain"] = plain.mbPerSecond > 0.0 ? driver.mbPerSecond / plain.mbPerSecond : 0.0;
        state.counters["lost_frames"] = lost;
        state.counters["drain_lost_frames"] = double(int64_t(kFrames) - int64_t(plain.frames) + plain.gaps);
        state.counters["process_cpu_ms_per_Mvalue"] = values > 0.0 ? driver.processCpuMs / (values / 1e6) : 0.0;
        std::fprintf(stderr, "driver %.1f MB/s (%llu frames), plain recv %.1f MB/s (%llu frames)\n", driver.mbPerSecond,
                     static_cast<unsigned long long>(driver.frames), plain.mbPerSecond,
                     static_cast<unsigned long long>(plain.frames));
        if (BenchMeasure::FailOnLoss(state, lost, "frames") ||
            !BenchValues::SameValues(state, driver.values, plain.values)) {
            return;
        }
        // Goals, not failures: 20 MB/s, and half the plain drain.
        BenchMeasure::ReportFloor(state, "floor_MB_per_s", driver.mbPerSecond, 20.0);
        BenchMeasure::ReportFloor(state, "half_drain_MB_per_s", driver.mbPerSecond, 0.5 * plain.mbPerSecond);
    }
}

}  // namespace

BENCHMARK(BM_VQEthernetKind2)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
