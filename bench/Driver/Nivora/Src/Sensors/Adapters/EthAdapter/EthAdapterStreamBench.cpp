// The simulated Ethernet adapter sends its word stream paced at 3 M words/s
// (twice the adapter's 1.5 M): eight channels in ENCODER mode, one tick a
// frame of four tagged words on each, the count of channel c starting at
// c * 10 000 000 and rising by one a tick, in packets of 1024 words. The
// simulator runs in a child process. Once through the adapter driver
// (QJ8662_EthDrv::OpenDevice, which opens the link object over TCP/IP, then
// ReadData and GetReceivedData per channel, as the driver manager's read
// thread runs them), and once, in the same run, into a plain recv() loop
// that parses the same packets. Both sides check every channel's count, so
// a lost word shows. Counters: words/s of both and their ratio, words lost,
// and whether the driver kept half the plain drain's pace. The run fails on
// a lost word.
#include "BenchSupport/BenchMeasure.h"
#include "BenchSupport/ForkedSim.h"
#include "BenchSupport/Loopback.h"
#include "EthAdapterSim.h"

#include "Base/ParamExchange.h"
#include "Base/XJLogFile.h"
#include "Src/Drivers/QJ8662_EthDrv.h"

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <chrono>
#include <csignal>
#include <cstdio>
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

constexpr int kEthChannels = 8;
constexpr double kEthWordsPerSecond = 3000000.0;
constexpr int kEthWordsPerTick = 4 * kEthChannels;
constexpr uint64_t kEthTicks = 281250;  // 3 s of the stream
constexpr uint64_t kEthWords = kEthTicks * kEthWordsPerTick;
constexpr uint32_t kEthCountStep = 10000000;

bool EthStart(ForkedSim& child)
{
    return child.Start([](ForkedSim& parent) {
        NivoraSim::EthAdapterSim sim;
        if (!sim.LoadModel("QJ8662ETH")) {
            return 2;
        }
        for (int ch = 0; ch < kEthChannels; ++ch) {
            sim.SetSetting("CHANNELMODE" + std::to_string(ch + 1), "ENCODER");
            sim.SetEncoder(ch, uint32_t(ch) * kEthCountStep, 1);
        }
        sim.SetRate(kEthWordsPerSecond / kEthWordsPerTick);
        sim.SetFramesPerPacket(1024);
        sim.SetTickLimit(kEthTicks);
        sim.SetHold(true);
        if (!sim.Start()) {
            return 3;
        }
        if (!parent.ReportPorts(sim.CommandPort(), sim.DataPort())) {
            return 4;
        }
        if (parent.WaitGo()) {
            sim.SetHold(false);
            parent.WaitEnd();
        }
        sim.Stop();
        return 0;
    });
}

// The words of one channel: frames of tags 0..3, the counts in a row.
struct EthChannelCheck {
    uint32_t expected = 0;
    uint32_t value = 0;
    int tag = 0;
    int64_t errors = 0;
    void Take(uint16_t word)
    {
        const int t = (word >> 8) & 7;
        if (t != tag) {
            ++errors;
            tag = 0;
            if (t != 0) {
                return;
            }
        }
        value |= uint32_t(word & 0xFF) << (8 * t);
        if (++tag == 4) {
            if (value != expected) {
                ++errors;
            }
            expected = value + 1;
            value = 0;
            tag = 0;
        }
    }
};

struct EthResult {
    double wordsPerSecond = 0.0;
    uint64_t words = 0;
    int64_t errors = 0;
};

void EthFinish(EthResult& r, const EthChannelCheck* checks, Clock::time_point start, Clock::time_point last)
{
    const double seconds = std::chrono::duration<double>(last - start).count();
    r.wordsPerSecond = seconds > 0.0 ? double(r.words) / seconds : 0.0;
    for (int ch = 0; ch < kEthChannels; ++ch) {
        r.errors += checks[ch].errors;
    }
}

void EthInitChecks(EthChannelCheck* checks)
{
    for (int ch = 0; ch < kEthChannels; ++ch) {
        checks[ch].expected = uint32_t(ch) * kEthCountStep;
    }
}

EthResult EthDrainPlain(ForkedSim& sim)
{
    EthResult result;
    const int fd = BenchStream::ConnectLoopback(sim.dataPort);
    if (fd < 0) {
        return result;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EthChannelCheck checks[kEthChannels];
    EthInitChecks(checks);
    std::vector<uint8_t> pending;
    std::vector<uint8_t> chunk(1 << 16);
    size_t head = 0;
    const Clock::time_point start = Clock::now();
    Clock::time_point last = start;
    sim.Go();
    const Clock::time_point deadline = start + std::chrono::seconds(60);
    while (result.words < kEthWords && Clock::now() < deadline) {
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
            const size_t words = size_t(h[22] | h[23] << 8);
            if (pending.size() - head < 28 + 2 * words) {
                break;
            }
            for (size_t w = 0; w < words; ++w) {
                const uint16_t word = uint16_t(h[28 + 2 * w] | h[29 + 2 * w] << 8);
                checks[(word >> 11) & 7].Take(word);
            }
            result.words += words;
            head += 28 + 2 * words;
        }
        last = Clock::now();
    }
    close(fd);
    EthFinish(result, checks, start, last);
    return result;
}

EthResult EthDrainDriver(ForkedSim& sim, std::string& error)
{
    EthResult result;
    XJLogFileList logs;
    QJ8662_EthDrv driver(logs);
    ParamExchange open;
    open.SetParameter("CP_RemoteAddr", XJStringA("127.0.0.1"), true);
    open.SetParameter("CP_RemotePort", int32_t(sim.port), true);
    if (!driver.OpenDevice(open)) {
        error = std::string("OpenDevice: ") + driver.m_ErrorMsg.GetText().c_str();
        return result;
    }
    for (int ch = 0; ch < kEthChannels; ++ch) {
        driver.SetupChannel(ch, QJ8662_EthDrv::kModeEncoder);
        driver.CtrlDAQ(ch);
    }
    EthChannelCheck checks[kEthChannels];
    EthInitChecks(checks);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const Clock::time_point start = Clock::now();
    Clock::time_point last = start;
    sim.Go();
    const Clock::time_point deadline = start + std::chrono::seconds(60);
    while (result.words < kEthWords && Clock::now() < deadline) {
        driver.ReadData();
        bool any = false;
        for (int ch = 0; ch < kEthChannels; ++ch) {
            size_t length = 0;
            double stamp = 0.0;
            const uint8* bytes = driver.GetReceivedData(ch, length, stamp);
            for (size_t i = 0; bytes && i + 1 < length; i += 2) {
                checks[ch].Take(uint16_t(bytes[i] | bytes[i + 1] << 8));
            }
            result.words += length / 2;
            any = any || length > 0;
        }
        driver.ReadDataDone();
        if (any) {
            last = Clock::now();
        }
    }
    for (int ch = 0; ch < kEthChannels; ++ch) {
        int32 lost = 0;
        int32 sync = 0;
        driver.GetAsyncError(ch, lost, sync);
        result.errors += lost + sync;
    }
    driver.CloseDevice();
    EthFinish(result, checks, start, last);
    return result;
}

void BM_EthAdapterWordStream(benchmark::State& state)
{
    for (auto _ : state) {
        // Both simulators are forked before the driver starts a thread.
        ForkedSim driverSim;
        ForkedSim plainSim;
        if (!EthStart(driverSim) || !EthStart(plainSim)) {
            driverSim.Stop(300);
            plainSim.Stop(300);
            state.SkipWithError("no simulator");
            return;
        }
        std::string error;
        const EthResult driver = EthDrainDriver(driverSim, error);
        driverSim.Stop(300);
        const EthResult plain = EthDrainPlain(plainSim);
        plainSim.Stop(300);
        state.SetIterationTime(driver.wordsPerSecond > 0.0 ? double(driver.words) / driver.wordsPerSecond : 1.0);
        const double lost = double(int64_t(kEthWords) - int64_t(driver.words) + driver.errors);
        if (!error.empty()) {
            BenchMeasure::FailOnLoss(state, lost > 0.0 ? lost : 1.0, error.c_str());
            return;
        }
        state.counters["words_per_s"] = driver.wordsPerSecond;
        state.counters["drain_words_per_s"] = plain.wordsPerSecond;
        state.counters["vs_drain"] = plain.wordsPerSecond > 0.0 ? driver.wordsPerSecond / plain.wordsPerSecond : 0.0;
        state.counters["lost_words"] = lost;
        state.counters["drain_lost_words"] = double(int64_t(kEthWords) - int64_t(plain.words) + plain.errors);
        std::fprintf(stderr, "driver %.0f words/s (%llu words, %lld errors), plain recv %.0f words/s (%llu)\n",
                     driver.wordsPerSecond, static_cast<unsigned long long>(driver.words),
                     static_cast<long long>(driver.errors), plain.wordsPerSecond,
                     static_cast<unsigned long long>(plain.words));
        if (BenchMeasure::FailOnLoss(state, lost, "words")) {
            return;
        }
        // Goal, not a failure: at least half the plain drain.
        BenchMeasure::ReportFloor(state, "half_drain_words_per_s", driver.wordsPerSecond, 0.5 * plain.wordsPerSecond);
    }
}

}  // namespace

BENCHMARK(BM_EthAdapterWordStream)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
