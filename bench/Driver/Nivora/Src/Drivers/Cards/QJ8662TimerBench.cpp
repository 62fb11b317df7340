// Six sensors on one simulated QJ8662 card, each channel delivering 125000
// words per second (a 1.25 Mbaud line), read by the process's NVLTimer.
// A probe callback registered before the interfaces and one registered after
// them bracket every tick: the start probes give the tick period and its
// jitter, the pair gives the wall and CPU time the six interfaces need per
// tick. A producer thread plays the card's DMA, so the kernel side's word
// generation is not charged to the tick; copying the words out of the
// simulated kernel ring buffer is.
#include "QJ8662Sim.h"

#include "Base/NVLTimer.h"
#include "Base/ParamExchange.h"
#include "Base/XJAutoLock.h"
#include "BenchSupport/BenchSensorHooks.h"
#include "Src/Interfaces/HWQJ8662.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <ctime>
#include <memory>
#include <thread>
#include <vector>

namespace {

constexpr int kChannels = 6;
constexpr double kWordsPerSecond = 125000.0;
constexpr int kRunSeconds = 6;

int64 MonotonicNs()
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    // Widening tv_sec before the multiplication keeps the product in 64 bits whatever the width of
    // time_t.
    return int64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

// Reads the clock of the calling thread, so two readings may be subtracted only if the same thread
// took both.
int64 ThreadCpuNs()
{
    struct timespec ts;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return int64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

// Stores what the interface delivers the way the sensor core does; a drain
// thread plays the acquisition worker.
class BenchSensor : public BenchSensorHooks {
public:
    BenchSensor() : BenchSensorHooks(5) {}

    bool ProcessReadDataToRingBuffer(const void* data, int32 length, HWInterface* source, double time) override
    {
        // An empty delivery counts as success and touches neither the ring nor the byte count.
        if (!data || length <= 0) {
            return true;
        }
        StoreInRing(*source, data, length, time);
        // Atomic because the benchmark thread sums the counts while deliveries still come in.
        m_Bytes.fetch_add(uint64(length));
        return true;
    }

    XJLogFileList m_Logs;
    std::atomic<uint64> m_Bytes{0};
};

// Samples are written by the callbacks and read by the benchmark thread. The vectors get their
// full size up front, so a callback never allocates; 4096 ticks of 20 ms last about 82 s, and
// later ticks are dropped. Each counter is raised after its samples are stored, so whoever reads a
// count may read all entries below it.
struct TickProbe {
    static constexpr size_t kMaxTicks = 4096;
    std::vector<int64> startNs = std::vector<int64>(kMaxTicks);
    std::vector<int64> startCpu = std::vector<int64>(kMaxTicks);
    std::vector<int64> endNs = std::vector<int64>(kMaxTicks);
    std::vector<int64> endCpu = std::vector<int64>(kMaxTicks);
    std::atomic<size_t> starts{0};
    std::atomic<size_t> ends{0};

    static void Start(void* user)
    {
        TickProbe& p = *static_cast<TickProbe*>(user);
        const size_t i = p.starts.load();
        if (i < kMaxTicks) {
            // Wall clock first here and last in End, so the CPU interval lies inside the wall
            // interval and excludes the cost of reading the wall clock.
            p.startNs[i] = MonotonicNs();
            p.startCpu[i] = ThreadCpuNs();
            p.starts.store(i + 1);
        }
    }
    static void End(void* user)
    {
        TickProbe& p = *static_cast<TickProbe*>(user);
        const size_t i = p.ends.load();
        if (i < kMaxTicks && i + 1 == p.starts.load()) {
            p.endCpu[i] = ThreadCpuNs();
            p.endNs[i] = MonotonicNs();
            p.ends.store(i + 1);
        }
    }
};

// Takes a copy because it sorts: the caller's vector keeps its tick order and can be passed again
// for another quantile.
double Percentile(std::vector<double> v, double q)
{
    if (v.empty()) {
        return 0.0;
    }
    std::sort(v.begin(), v.end());
    // Nearest rank, rounded by the added 0.5: for 300 values and q = 0.99, 0.99 x 299 + 0.5 =
    // 296.51 gives index 296. With q = 1.0 it is the last value, the maximum.
    const size_t i = std::min(v.size() - 1, size_t(q * double(v.size() - 1) + 0.5));
    return v[i];
}

double Mean(const std::vector<double>& v)
{
    double sum = 0.0;
    for (double x : v) {
        sum += x;
    }
    return v.empty() ? 0.0 : sum / double(v.size());
}

void BM_NVLTimerTickSixQJ8662Channels(benchmark::State& state)
{
    QJ8662Sim sim(1);
    sim.card(0).SetHardware(10, 3, true, true, true);
    TickProbe probe;
    NVLTimer& timer = NVLTimer::Instance();
    timer.AddCallback(&TickProbe::Start, &probe);

    // Declared before the interfaces, which hold pointers into the sensors and so must be
    // destroyed first. The unique_ptr keeps a sensor at its address when the vector grows.
    std::vector<std::unique_ptr<BenchSensor>> sensors;
    std::vector<std::unique_ptr<HWQJ8662>> interfaces;
    for (int ch = 0; ch < kChannels; ++ch) {
        sensors.push_back(std::make_unique<BenchSensor>());
        interfaces.push_back(std::make_unique<HWQJ8662>(sensors.back().get(), sensors.back()->m_Logs));
        HWQJ8662& hw = *interfaces.back();
        ParamExchange params;
        params.SetParameter("IP_ChannelNumber", int32_t(ch), true);
        params.SetParameter("IP_RingBufferSize", int32_t(1 << 20), true);
        params.SetParameter("IP_Baudrate", int32_t(1250000), true);
        // The four steps run in this order, and the first non-zero result skips the rest.
        if (hw.InitBuffer(params) != 0 || hw.OpenInterface(params) != 0 || hw.StartDAQ(params) != 0 ||
            hw.ApplyHWParams(params) != 0) {
            state.SkipWithError("opening a channel failed");
            // The probe lives on this stack frame, so no registration may outlast the function, on
            // this early exit either.
            timer.RemoveCallback(&TickProbe::Start, &probe);
            return;
        }
    }
    timer.AddCallback(&TickProbe::End, &probe);

    std::atomic<bool> running{true};
    // The mask 0x3F has its low six bits set, one for each of the kChannels channels; a change of
    // kChannels has to change it too.
    sim.card(0).StartGenerator(0x3F, kWordsPerSecond, size_t(1) << 22);
    std::thread producer([&] {
        while (running.load()) {
            sim.card(0).Pump();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    std::thread drain([&] {
        while (running.load()) {
            for (auto& hw : interfaces) {
                // The fill level is asked under the same read lock as the read that uses it, so
                // both refer to one state of the ring.
                hw->m_RingBuffer.Lock(XJRingBuffer::kLockRead);
                hw->m_RingBuffer.Read(nullptr, hw->m_RingBuffer.BufferFilled(), nullptr);
                hw->m_RingBuffer.Unlock(XJRingBuffer::kLockRead);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });

    uint64 bytesBefore = 0;
    int64 runStart = 0;
    int64 runEnd = 0;
    size_t firstTick = 0;
    size_t lastTick = 0;
    // Relies on the single iteration set at registration: bytesBefore is added up, while the tick
    // and time marks are overwritten.
    for (auto _ : state) {
        // Let the first ticks (thread start, buffer growth) pass.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        firstTick = probe.ends.load();
        for (auto& s : sensors) {
            bytesBefore += s->m_Bytes.load();
        }
        runStart = MonotonicNs();
        std::this_thread::sleep_for(std::chrono::seconds(kRunSeconds));
        // Ticks below this count have all four samples stored, since End raises the count last.
        lastTick = probe.ends.load();
        runEnd = MonotonicNs();
    }
    uint64 bytesAfter = 0;
    for (auto& s : sensors) {
        bytesAfter += s->m_Bytes.load();
    }
    timer.RemoveCallback(&TickProbe::End, &probe);
    // Data loss anywhere (kernel ring, channel buffers) shows as an
    // asynchronous error of the interface.
    int asyncErrors = 0;
    // Asked while producer and drain still run, so an error found here does not come from stopping
    // them.
    for (auto& hw : interfaces) {
        ErrorMsg pending;
        if (hw->CheckHWErrorAsync(pending) != 0) {
            ++asyncErrors;
        }
    }
    // Both threads must be joined before the interfaces are cleared, as the drain thread walks
    // that vector and locks the ring buffers in it.
    running.store(false);
    producer.join();
    drain.join();
    interfaces.clear();
    timer.RemoveCallback(&TickProbe::Start, &probe);

    std::vector<double> jitterMs;
    std::vector<double> periodMs;
    std::vector<double> workUs;
    std::vector<double> cpuUs;
    // A period needs the start of the tick before, hence the first index is firstTick + 1. An
    // empty range leaves the vectors empty, and the counters read 0.
    for (size_t i = firstTick + 1; i < lastTick; ++i) {
        const double period = double(probe.startNs[i] - probe.startNs[i - 1]) / 1e6;
        periodMs.push_back(period);
        // Early and late ticks count alike: with a 20 ms period, 19.2 ms and 20.8 ms both give 0.8
        // ms.
        jitterMs.push_back(std::abs(period - double(NVLTimer::kPeriodMs)));
        workUs.push_back(double(probe.endNs[i] - probe.startNs[i]) / 1e3);
        cpuUs.push_back(double(probe.endCpu[i] - probe.startCpu[i]) / 1e3);
    }
    const double seconds = double(runEnd - runStart) / 1e9;
    state.counters["ticks"] = double(periodMs.size());
    state.counters["jitter_p50_ms"] = Percentile(jitterMs, 0.50);
    state.counters["jitter_p99_ms"] = Percentile(jitterMs, 0.99);
    state.counters["jitter_max_ms"] = Percentile(jitterMs, 1.0);
    state.counters["tick_work_mean_us"] = Mean(workUs);
    state.counters["tick_work_p99_us"] = Percentile(workUs, 0.99);
    state.counters["tick_cpu_mean_us"] = Mean(cpuUs);
    state.counters["tick_cpu_p99_us"] = Percentile(cpuUs, 0.99);
    // Counts one delivered byte as one word; six channels at full rate come to 6 x 125000 =
    // 750000.
    state.counters["delivered_words_per_s"] = seconds > 0.0 ? double(bytesAfter - bytesBefore) / seconds : 0.0;
    state.counters["channels_with_errors"] = double(asyncErrors);
}
// Real time, because the benchmark thread spends the run asleep and its CPU time would say
// nothing.
BENCHMARK(BM_NVLTimerTickSixQJ8662Channels)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// One tick's worth of words (20 ms of six channels) through the driver alone:
// the kernel read, the split into channels and the six channel takes.
void BM_QJ8662ReadAndSplitOneTick(benchmark::State& state)
{
    QJ8662Sim sim(1);
    XJLogFileList logs;
    QJ8662Drv drv(logs);
    ParamExchange params;
    params.SetParameter("CP_CardInstance", int32_t(0), true);
    if (!drv.OpenDevice(params)) {
        state.SkipWithError("open failed");
        return;
    }
    for (int ch = 0; ch < kChannels; ++ch) {
        drv.SetupChannel(ch, true);
    }
    // 125000 words/s x 20 ms / 1000 = 2500 words a channel, so the tick vector holds 15000.
    const int perChannel = int(kWordsPerSecond * NVLTimer::kPeriodMs / 1000.0);
    std::vector<uint16> tick;
    for (int i = 0; i < perChannel; ++i) {
        for (int ch = 0; ch < kChannels; ++ch) {
            // Channels are interleaved word by word, so the split has to switch channel at every
            // word. The data value wraps after 256 words through the cast.
            tick.push_back(QJ8662::SensorDataWord(ch, uint8(i), i % 3 == 0));
        }
    }
    std::vector<uint16> out;
    double time = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        // Refilling the simulated kernel side stays outside the measured time.
        sim.card(0).PushWords(tick);
        state.ResumeTiming();
        drv.ReadKernelDriver();
        // All six channels are taken in every iteration, so the timed work covers the whole split
        // and not a part of it.
        for (int ch = 0; ch < kChannels; ++ch) {
            drv.GetChannelData(ch, out, time);
            benchmark::DoNotOptimize(out.data());
        }
    }
    // Items are words, which makes the reported rate words per second over all channels.
    state.SetItemsProcessed(int64(state.iterations()) * int64(tick.size()));
}
BENCHMARK(BM_QJ8662ReadAndSplitOneTick)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
