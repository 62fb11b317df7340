// The simulated OTR3966 sends "DATA" packets on its data port at its
// measuring rate of 6 kHz, every frame with all 80 values the sensor can
// select: shutter, three encoders, sixteen amounts, measuring rate, time
// stamp, counter, state, sixteen peaks, ten calculations and the three
// statistics of ten signals. The simulator runs in a child process, so the
// CPU clock of this process counts only the reader. Once into libNivora.so
// (OpenSensorTCPIP, TransferDataTS polled every 5 ms, as a program would),
// and once, in the same run, into a plain recv() loop that parses the same
// packets and checks and scales every value by its kind as the sensor's
// manual gives it. Both check the frame counter, so a lost frame shows on
// either side; the driver must also report no loss. Both fold every raw
// and scaled value into one sum: the run fails when they differ. Counters: CPU of one core per
// second of data (%) of both, frames lost, and whether the driver stayed
// under 10 % of a core. The run fails on a lost frame.
#include "Nivora.h"

#include "AsciiDataFrames.h"
#include "AsciiSensorSim.h"
#include "BenchSupport/BenchMeasure.h"
#include "BenchSupport/StreamDrain.h"
#include "BenchSupport/ValueSum.h"

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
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

using BenchStream::Clock;
using BenchStream::ForkedSim;

constexpr int kOtrValues = 80;
constexpr int kOtrCounterSlot = 22;  // after shutter, encoders, amounts, rate, time stamp
constexpr double kOtrRate = 6000.0;
constexpr uint64_t kOtrFrames = 36000;  // six seconds of data
constexpr int kOtrPerPacket = 10;

// The selection of all 80 values, in frame order, and the tables that
// name the calculations and statistic signals.
std::string OtrAllOutputs(bool amountsPerPeak)
{
    std::string out = "01SHUTTER 01ENCODER1 01ENCODER2 01ENCODER3";
    // The output information names the amount of every peak, the selection
    // one flag for all of them.
    for (int p = 1; p <= 16 && amountsPerPeak; ++p) {
        out += " 01PEAK" + std::string(p < 10 ? "0" : "") + std::to_string(p) + "AMOUNT";
    }
    out += amountsPerPeak ? "" : " 01AMOUNT";
    out += " MEASRATE TIMESTAMP COUNTER STATE";
    for (int p = 1; p <= 16; ++p) {
        out += " 01PEAK" + std::string(p < 10 ? "0" : "") + std::to_string(p);
    }
    for (int c = 1; c <= 10; ++c) {
        out += " CALC" + std::to_string(c);
    }
    for (int s = 1; s <= 10; ++s) {
        const std::string name = "01PEAK" + std::string(s < 10 ? "0" : "") + std::to_string(s);
        out += " " + name + "_MIN " + name + "_PEAK " + name + "_MAX";
    }
    return out;
}

std::string OtrComputations()
{
    std::string out;
    for (int c = 1; c <= 10; ++c) {
        out += "\r\nCOMP CH01 " + std::to_string(c) + " THICKNESS 01PEAK01 01PEAK02 CALC" + std::to_string(c);
    }
    return out;
}

std::string OtrStatistics()
{
    std::string out;
    for (int s = 1; s <= 10; ++s) {
        out += "\r\nSTATISTICSIGNAL 01PEAK" + std::string(s < 10 ? "0" : "") + std::to_string(s) + " 1000";
    }
    return out;
}

// As the sensor does with 10 frames a packet (MEASCNT_ETH 10): a full
// packet every 10 frames of the measuring rate, its counter the number of
// its first frame (from 1); the frame counter in the frames.
void OtrSendPackets(NivoraSim::AsciiSensorSim& sim)
{
    std::vector<int32_t> values(size_t(kOtrValues) * kOtrPerPacket);
    for (size_t i = 0; i < values.size(); ++i) {
        values[i] = int32_t(123456789 + i % kOtrValues);
    }
    const Clock::time_point origin = Clock::now();
    for (uint64_t first = 0; first < kOtrFrames; first += kOtrPerPacket) {
        for (int k = 0; k < kOtrPerPacket; ++k) {
            values[size_t(k * kOtrValues + kOtrCounterSlot)] = int32_t((first + uint64_t(k)) & 0x3FFFF);
        }
        std::this_thread::sleep_until(origin + std::chrono::duration_cast<Clock::duration>(
                                                   std::chrono::duration<double>(double(first) / kOtrRate)));
        if (!sim.SendData(NivoraSim::EthernetDataPacket(uint32_t(1 + first), values, kOtrValues, std::string()))) {
            return;
        }
    }
}

bool OtrStart(ForkedSim& child)
{
    BenchStream::AsciiChild how;
    how.model = "OTR3966";
    how.configure = [](NivoraSim::AsciiSensorSim& sim) {
        const std::string all = OtrAllOutputs(true);
        sim.SetEntry("answer", "GETOUTINFO_ETH", all);
        sim.SetEntry("answer", "OUT_ETH", OtrAllOutputs(false));
        sim.SetEntry("answer", "COMP", OtrComputations());
        sim.SetEntry("answer", "STATISTICSIGNAL", OtrStatistics());
        sim.SetEntry("answer", "MEASRATE", "6.000");
        sim.SetEntry("answer", "OUTPUT", "ETHERNET");
    };
    how.started = [](NivoraSim::AsciiSensorSim& sim) {
        sim.SetStreaming(false);
        sim.SetEntry("answer", "MEASTRANSFER", "SERVER/TCP " + std::to_string(sim.DataTcpPort()));
    };
    how.stream = OtrSendPackets;
    return BenchStream::StartAscii(child, how);
}

// The simulator's counter runs with the frame number in 18 bits.
const BenchStream::CounterCheck kOtrCounter{1u << 18};

// The kind of each value of a frame: shutter, encoders, the amounts, rate,
// time stamp, counter, state, the peaks, calculations, statistics.
int OtrKind(int position)
{
    if (position < 4) {
        return 32 + position;
    }
    if (position < 20) {
        return 16 + position - 4;
    }
    if (position < 24) {
        return 36 + position - 20;
    }
    return position < 40 ? position - 24 : position;
}

// One value of the OTR3966 by its kind: when it is valid, its error codes
// and its unit.
double OtrScale(int32_t r, int position)
{
    const int kind = OtrKind(position);
    if (kind <= 15 || kind >= 40) {
        return BenchValues::ValidOrError(r < 0x7FFFFF00, r >= 0x7FFFFF00, double(r) / 1e8);
    }
    if (kind <= 31) {
        return double(uint32_t(r) & 0xFFFFFu) * (1.0 / 2048.0) * 100.0;
    }
    switch (kind) {
    case 32:
        return BenchValues::ValidOrError(r >= 1 && r <= 100000, false, double(r) * 100.0 / 1000.0);
    case 36:
        return BenchValues::ValidOrError(r >= 1666 && r <= 100000, false, 10000.0 / double(r));
    case 37:
        return double(uint32_t(r)) / 1e6;
    default:
        // Encoders, counter, state.
        return double(uint32_t(r));
    }
}

struct OtrResult {
    BenchValues::ValueSum values{kOtrValues};
    uint64_t frames = 0;
    int64_t gaps = 0;
    double cpuMs = 0.0;
    double wallSeconds = 0.0;
    // CPU of one core per second of data, in %.
    double CpuPercent() const
    {
        const double dataSeconds = double(frames) / kOtrRate;
        return dataSeconds > 0.0 ? cpuMs / 10.0 / dataSeconds : 0.0;
    }
    double Lost() const { return double(int64_t(kOtrFrames) - int64_t(frames) + gaps); }
};

OtrResult OtrDrainPlain(ForkedSim& sim)
{
    OtrResult result;
    const int fd = BenchStream::ConnectLoopback(sim.dataPort);
    if (fd < 0) {
        return result;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // What has arrived is taken every 5 ms, as the driver's reader is asked:
    // every byte there is read at once into one buffer and its packets parsed.
    std::vector<uint8_t> pending(1 << 20);
    size_t head = 0;
    size_t tail = 0;
    int32_t values[kOtrValues];
    double scaled[kOtrValues];
    BenchStream::CounterCheck check = kOtrCounter;
    const double cpu0 = BenchMeasure::CpuMs(CLOCK_PROCESS_CPUTIME_ID);
    const Clock::time_point start = Clock::now();
    sim.Go();
    const Clock::time_point deadline = start + std::chrono::seconds(30);
    bool open = true;
    while (open && result.frames < kOtrFrames && Clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        for (;;) {
            if (pending.size() - tail < (1 << 16)) {
                std::memmove(pending.data(), pending.data() + head, tail - head);
                tail -= head;
                head = 0;
            }
            const ssize_t n = recv(fd, pending.data() + tail, pending.size() - tail, MSG_DONTWAIT);
            if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
                open = false;
                break;
            }
            if (n < 0) {
                break;
            }
            tail += size_t(n);
        }
        // "DATA", 8 bytes, video bytes, frame bytes, frames, packet counter.
        while (tail - head >= 28) {
            const uint8_t* h = pending.data() + head;
            const uint32_t video = BenchStream::LE32(h + 12);
            const uint32_t frameLen = BenchStream::LE32(h + 16);
            const uint32_t frames = BenchStream::LE32(h + 20);
            const size_t packet = 28 + size_t(video) + size_t(frameLen) * frames;
            if (tail - head < packet) {
                break;
            }
            if (frameLen != uint32_t(kOtrValues) * 4) {
                break;
            }
            const uint8_t* f = h + 28 + video;
            for (uint32_t k = 0; k < frames; ++k, f += frameLen) {
                BenchValues::TakeWords(result.values, f, kOtrValues, values, scaled, OtrScale);
                check.Take(uint32_t(values[kOtrCounterSlot]));
                ++result.frames;
            }
            head += packet;
        }
    }
    result.cpuMs = BenchMeasure::CpuMs(CLOCK_PROCESS_CPUTIME_ID) - cpu0;
    result.wallSeconds = std::chrono::duration<double>(Clock::now() - start).count();
    result.gaps = check.gaps;
    close(fd);
    return result;
}

OtrResult OtrDrainDriver(ForkedSim& sim, std::string& error)
{
    OtrResult result;
    const int32_t h = CreateSensorInstance(55);
    if (h <= 0) {
        error = "no instance";
        return result;
    }
    SetParameterDouble(h, "CP_BaseLevelTimeout", 2000.0);
    SetParameterInt(h, "IP_RemotePort", sim.port);
    if (OpenSensorTCPIP(h, "127.0.0.1") != 0) {
        error = "Open: " + BenchStream::ApiError(h);
        ReleaseSensorInstance(h);
        return result;
    }
    if (ExecSCmd(h, "Get_TransmittedDataInfo") != 0) {
        error = "Get_TransmittedDataInfo: " + BenchStream::ApiError(h);
    } else {
        int32_t perFrame = 0;
        GetParameterInt(h, "IA_ValuesPerFrame", &perFrame);
        int32_t counterKind = 0;
        GetParameterInt(h, ("IA_Index" + std::to_string(kOtrCounterSlot + 1)).c_str(), &counterKind);
        if (perFrame != kOtrValues || counterKind != 38) {
            error = "selection of " + std::to_string(perFrame) + " values, counter kind " + std::to_string(counterKind);
        }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    std::vector<int32_t> raw(size_t(kOtrValues) * 2048);
    std::vector<double> scaled(raw.size());
    BenchStream::CounterCheck check = kOtrCounter;
    const double cpu0 = BenchMeasure::CpuMs(CLOCK_PROCESS_CPUTIME_ID);
    const Clock::time_point start = Clock::now();
    sim.Go();
    const Clock::time_point deadline = start + std::chrono::seconds(30);
    while (error.empty() && result.frames < kOtrFrames && Clock::now() < deadline) {
        int32_t read = 0;
        double stamp = 0.0;
        if (TransferDataTS(h, raw.data(), scaled.data(), int32_t(raw.size()), &read, &stamp) != 0) {
            error = "TransferDataTS: " + BenchStream::ApiError(h);
            break;
        }
        for (int32_t i = 0; i + kOtrValues <= read; i += kOtrValues) {
            result.values.Take(raw.data() + i, scaled.data() + i);
            check.Take(uint32_t(raw[size_t(i + kOtrCounterSlot)]));
            ++result.frames;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    result.cpuMs = BenchMeasure::CpuMs(CLOCK_PROCESS_CPUTIME_ID) - cpu0;
    result.wallSeconds = std::chrono::duration<double>(Clock::now() - start).count();
    result.gaps = check.gaps;
    CloseSensor(h);
    ReleaseSensorInstance(h);
    return result;
}

void BM_OTRDataPackets6kHz(benchmark::State& state)
{
    for (auto _ : state) {
        // Both simulators are forked before the driver starts a thread.
        ForkedSim driverSim;
        ForkedSim plainSim;
        if (!OtrStart(driverSim) || !OtrStart(plainSim)) {
            driverSim.Stop();
            plainSim.Stop();
            state.SkipWithError("no simulator");
            return;
        }
        // The plain drain first: no thread of the library runs beside it.
        const OtrResult plain = OtrDrainPlain(plainSim);
        plainSim.Stop();
        std::string error;
        const OtrResult driver = OtrDrainDriver(driverSim, error);
        driverSim.Stop();
        state.SetIterationTime(driver.wallSeconds > 0.0 ? driver.wallSeconds : 1.0);
        if (!error.empty()) {
            BenchMeasure::FailOnLoss(state, driver.Lost() > 0.0 ? driver.Lost() : 1.0, error.c_str());
            return;
        }
        state.counters["cpu_pct_per_data_s"] = driver.CpuPercent();
        state.counters["drain_cpu_pct_per_data_s"] = plain.CpuPercent();
        state.counters["frames"] = double(driver.frames);
        state.counters["lost_frames"] = driver.Lost();
        state.counters["drain_lost_frames"] = plain.Lost();
        std::fprintf(stderr,
                     "driver: %llu frames in %.2f s, %.1f ms CPU (%.2f %% of a core per second of data); "
                     "plain recv: %llu frames in %.2f s, %.1f ms CPU (%.2f %%)\n",
                     static_cast<unsigned long long>(driver.frames), driver.wallSeconds, driver.cpuMs,
                     driver.CpuPercent(), static_cast<unsigned long long>(plain.frames), plain.wallSeconds, plain.cpuMs,
                     plain.CpuPercent());
        if (BenchMeasure::FailOnLoss(state, driver.Lost(), "frames") ||
            !BenchValues::SameValues(state, driver.values, plain.values)) {
            return;
        }
        // Goal, not a failure: under 10 % of a core per second of data.
        BenchMeasure::ReportCeiling(state, "ceiling_cpu_pct_per_data_s", driver.CpuPercent(), 10.0);
    }
}

}  // namespace

BENCHMARK(BM_OTRDataPackets6kHz)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
