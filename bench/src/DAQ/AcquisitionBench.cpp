// The acquisition path from the fake driver to a counting sink: the fake
// hands out frame-numbered samples (paced at 1 MHz, or as fast as they are
// taken), the sensor worker reads them with transferData in its thread, the
// handler's 30 ms poll forwards whole blocks in this (GUI) thread. Beside it,
// the peer: a plain copy loop of the same values into a vector.
//
// A run fails when a frame is lost, repeated or out of order. Reported per
// run: samples/s, latency from the fake taking the block (an upper bound of
// the hand-over by TransferDataTS) to the sink (p99), GUI-thread time per
// forwarded block (p99) and how late a 10 ms QTimer fires (p99).
//
// SORVEX_ACQ_BENCH_SECONDS sets the length of the paced run (default 60).
#include "FakeNivora.h"

#include "DAQ/sensordaqhandler.h"
#include "General/ManagedSensorInstance.h"
#include "NivoraQt/SensorInstance.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using SteadyClock = std::chrono::steady_clock;

double abP99(std::vector<double> values)
{
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, std::size_t(double(values.size()) * 0.99))];
}

double abMs(SteadyClock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

// Checks the frame numbers (value 0) and times each forwarded block.
class CountingSink : public SignalSampleSink {
public:
    void writeSample(const SignalSample& sample) override { check(sample.values[0]); }
    void writeBuffer(const XJDataBuffer& buffer) override
    {
        const auto begin = SteadyClock::now();
        if (lastForward != SteadyClock::time_point())
            forwardGapMs.push_back(abMs(begin - lastForward));
        lastForward = begin;
        const quint64 n = buffer.sampleCount();
        double first = 0.0, frame = 0.0;
        for (quint64 i = 0; i < n; ++i) {
            frame = buffer.valueAt(i, 0);
            if (i == 0)
                first = frame;
            check(frame);
        }
        if (n > 0)
            latencies(first, frame, begin);
        forwardMs.push_back(abMs(SteadyClock::now() - begin));
    }
    void setChannelInfos(const ChannelInfos&) override {}

    void check(double frame)
    {
        if (frame != double(received))
            ++faults;
        received = std::int64_t(frame) + 1;
        ++count;
    }
    // Every block the pusher made whose first frame came with this block.
    void latencies(double firstFrame, double lastFrame, SteadyClock::time_point at)
    {
        std::lock_guard<std::mutex> lock(pushLock);
        while (!pushes.empty() && double(pushes.front().first) <= lastFrame) {
            if (double(pushes.front().first) >= firstFrame)
                latencyMs.push_back(abMs(at - pushes.front().second));
            pushes.pop_front();
        }
    }

    std::int64_t received = 0;
    std::int64_t count = 0;
    std::int64_t faults = 0;
    std::vector<double> forwardMs;
    std::vector<double> forwardGapMs;
    SteadyClock::time_point lastForward;
    std::vector<double> latencyMs;
    std::mutex pushLock;
    std::deque<std::pair<std::int64_t, SteadyClock::time_point>> pushes;
};

struct AcquisitionRun {
    double seconds = 0.0;
    std::int64_t handedOver = 0;
    std::int64_t received = 0;
    std::int64_t faults = 0;
    double latencyP99 = 0.0;
    double latencyP50 = 0.0;
    double latencyMax = 0.0;
    double forwardP99 = 0.0;
    double timerLateP99 = 0.0;
    double forwardGapP99 = 0.0;
};

// paced: blocks of 1000 frames every ms; else the fake is kept filled.
AcquisitionRun runAcquisition(bool paced, double seconds)
{
    FakeNivora::reset();
    FakeNivora::onCommand("Get_TransmittedDataInfo", [](FakeNivora::Instance& in) {
        in.setInt("IA_ValuesPerFrame", 1);
        in.setInt("IA_MaxValuesPerFrame", 1);
        in.setText("IA_Scaled_Name1", "Frame (scaled)");
        in.setDouble("IA_Scaled_Datarate1", 1e6);
        return 0;
    });
    auto* wrapper = new NivoraQt::SensorInstance(49);
    wrapper->openSensor(QVariantMap{{"IP_Interface", "RS232"}});
    ManagedSensorInstance managed(NivoraQt::SensorInfo({{"IP_Interface", "RS232"}}, 49), wrapper, 0);
    auto* stream = managed.getService<SignalOutputStream>();
    CountingSink sink;
    stream->addSink(&sink);
    const int handle = wrapper->handle();

    std::vector<double> timerLate;
    QTimer probe;
    probe.setTimerType(Qt::PreciseTimer);
    probe.setInterval(10);
    auto last = SteadyClock::now();
    QObject::connect(&probe, &QTimer::timeout, [&] {
        const auto now = SteadyClock::now();
        timerLate.push_back(std::max(0.0, abMs(now - last) - 10.0));
        last = now;
    });

    stream->startDAQ(0);
    // Warm-up: the worker's thread is running and polling before the first
    // sample is handed out, so latencies are those of the steady state.
    {
        QEventLoop warmUp;
        QTimer::singleShot(1000, &warmUp, &QEventLoop::quit);
        warmUp.exec();
    }
    std::atomic<bool> pushing{true};
    std::atomic<std::int64_t> pushed{0};
    std::thread pusher([&] {
        std::vector<double> block;
        std::int64_t frame = 0;
        const auto start = SteadyClock::now();
        std::int64_t blocks = 0;
        while (pushing.load()) {
            if (paced) {
                std::this_thread::sleep_until(start + std::chrono::milliseconds(blocks));
            } else {
                auto in = FakeNivora::instance(handle);
                std::size_t waiting = 0;
                {
                    // The blocks are only read here; the fake's exports
                    // change them under its own lock, a stale count is fine.
                    for (const FakeNivora::Instance::Block& b : in->m_blocks)
                        waiting += b.values.size() - b.taken;
                }
                if (waiting > 2000000) {
                    std::this_thread::sleep_for(std::chrono::microseconds(200));
                    continue;
                }
            }
            const int n = paced ? 1000 : 100000;
            block.resize(std::size_t(n));
            for (int i = 0; i < n; ++i)
                block[std::size_t(i)] = double(frame + i);
            {
                std::lock_guard<std::mutex> lock(sink.pushLock);
                sink.pushes.emplace_back(frame, SteadyClock::now());
            }
            FakeNivora::instance(handle)->pushValues(block, 0.0);
            frame += n;
            pushed.store(frame);
            ++blocks;
        }
    });

    probe.start();
    last = SteadyClock::now();
    QElapsedTimer timer;
    timer.start();
    // The GUI thread waits in its event loop as the program's does.
    QEventLoop loop;
    QTimer::singleShot(int(seconds * 1000.0), &loop, &QEventLoop::quit);
    loop.exec();
    pushing.store(false);
    pusher.join();
    probe.stop();
    stream->stopDAQ();
    const double elapsed = timer.elapsed() / 1000.0;

    std::int64_t left = 0;
    for (const FakeNivora::Instance::Block& b : FakeNivora::instance(handle)->m_blocks)
        left += std::int64_t(b.values.size() - b.taken);
    AcquisitionRun run;
    run.seconds = elapsed;
    run.handedOver = pushed.load() - left;
    run.received = sink.count;
    run.faults = sink.faults;
    run.latencyP99 = abP99(sink.latencyMs);
    if (!sink.latencyMs.empty()) {
        std::vector<double> sorted = sink.latencyMs;
        std::sort(sorted.begin(), sorted.end());
        run.latencyP50 = sorted[sorted.size() / 2];
        run.latencyMax = sorted.back();
    }
    run.forwardP99 = abP99(sink.forwardMs);
    run.timerLateP99 = abP99(timerLate);
    run.forwardGapP99 = abP99(sink.forwardGapMs);
    stream->removeSink(&sink);
    managed.close();
    return run;
}

void reportRun(benchmark::State& state, const AcquisitionRun& run)
{
    if (run.faults != 0 || run.received != run.handedOver)
        state.SkipWithError("a frame was lost, repeated or out of order");
    state.counters["samples_per_s"] = double(run.received) / run.seconds;
    state.counters["lost"] = double(run.handedOver - run.received);
    state.counters["latency_p99_ms"] = run.latencyP99;
    state.counters["latency_p50_ms"] = run.latencyP50;
    state.counters["latency_max_ms"] = run.latencyMax;
    state.counters["gui_forward_p99_ms"] = run.forwardP99;
    state.counters["timer_late_p99_ms"] = run.timerLateP99;
    state.counters["poll_gap_p99_ms"] = run.forwardGapP99;
    state.SetItemsProcessed(run.received);
}

void BM_AcquisitionPaced1MHz(benchmark::State& state)
{
    const double seconds = qEnvironmentVariableIsSet("SORVEX_ACQ_BENCH_SECONDS")
                               ? qEnvironmentVariable("SORVEX_ACQ_BENCH_SECONDS").toDouble()
                               : 60.0;
    AcquisitionRun run;
    for (auto _ : state)
        run = runAcquisition(true, seconds);
    reportRun(state, run);
}
BENCHMARK(BM_AcquisitionPaced1MHz)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

void BM_AcquisitionUnpaced(benchmark::State& state)
{
    AcquisitionRun run;
    for (auto _ : state)
        run = runAcquisition(false, 5.0);
    reportRun(state, run);
}
BENCHMARK(BM_AcquisitionUnpaced)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// The 10 ms timer alone, without acquisition: how late the machine lets it
// fire anyway, beside the figure taken while acquiring.
void BM_TimerProbeIdle(benchmark::State& state)
{
    std::vector<double> late;
    for (auto _ : state) {
        QTimer probe;
        probe.setTimerType(Qt::PreciseTimer);
        probe.setInterval(10);
        auto last = SteadyClock::now();
        QObject::connect(&probe, &QTimer::timeout, [&] {
            const auto now = SteadyClock::now();
            late.push_back(std::max(0.0, abMs(now - last) - 10.0));
            last = now;
        });
        probe.start();
        last = SteadyClock::now();
        QEventLoop loop;
        QTimer::singleShot(20000, &loop, &QEventLoop::quit);
        loop.exec();
    }
    state.counters["timer_late_p99_ms"] = abP99(late);
    state.counters["timer_late_max_ms"] = late.empty() ? 0.0 : *std::max_element(late.begin(), late.end());
}
BENCHMARK(BM_TimerProbeIdle)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// The latency peer: the same cadence without any of our code. A thread
// hands out a numbered block every ms, a second thread takes what is there
// every 5 ms, the GUI thread takes that every 30 ms (QTimer) and measures
// how long each block took. What this shows beyond 35 ms is the machine's.
void BM_PlainThreadHandOverLatency(benchmark::State& state)
{
    const double seconds = qEnvironmentVariableIsSet("SORVEX_ACQ_BENCH_SECONDS")
                               ? qEnvironmentVariable("SORVEX_ACQ_BENCH_SECONDS").toDouble()
                               : 60.0;
    std::vector<double> latency;
    std::int64_t lost = 0;
    for (auto _ : state) {
        std::mutex sourceLock, takenLock;
        std::vector<std::pair<std::int64_t, SteadyClock::time_point>> source, taken;
        std::atomic<bool> running{true};
        std::int64_t made = 0, received = 0;
        std::thread producer([&] {
            const auto start = SteadyClock::now();
            for (std::int64_t k = 0; running.load(); ++k) {
                std::this_thread::sleep_until(start + std::chrono::milliseconds(k));
                std::lock_guard<std::mutex> lock(sourceLock);
                source.emplace_back(k, SteadyClock::now());
                made = k + 1;
            }
        });
        std::thread consumer([&] {
            std::vector<std::pair<std::int64_t, SteadyClock::time_point>> local;
            while (running.load()) {
                {
                    std::lock_guard<std::mutex> lock(sourceLock);
                    local.insert(local.end(), source.begin(), source.end());
                    source.clear();
                }
                {
                    std::unique_lock<std::mutex> lock(takenLock, std::try_to_lock);
                    if (lock.owns_lock()) {
                        taken.insert(taken.end(), local.begin(), local.end());
                        local.clear();
                    }
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        });
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            std::unique_lock<std::mutex> lock(takenLock, std::try_to_lock);
            if (!lock.owns_lock())
                return;
            const auto now = SteadyClock::now();
            for (const auto& block : taken) {
                if (block.first != received)
                    ++lost;
                received = block.first + 1;
                latency.push_back(abMs(now - block.second));
            }
            taken.clear();
        });
        poll.start(30);
        QEventLoop loop;
        QTimer::singleShot(int(seconds * 1000.0), &loop, &QEventLoop::quit);
        loop.exec();
        running.store(false);
        producer.join();
        consumer.join();
        (void)made;
    }
    if (lost)
        state.SkipWithError("a block was lost");
    state.counters["latency_p99_ms"] = abP99(latency);
    std::sort(latency.begin(), latency.end());
    state.counters["latency_p50_ms"] = latency.empty() ? 0.0 : latency[latency.size() / 2];
    state.counters["latency_max_ms"] = latency.empty() ? 0.0 : latency.back();
}
BENCHMARK(BM_PlainThreadHandOverLatency)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// The peer: the same frame numbers copied in blocks of 1000 into a vector
// that keeps its room, as a plain loop.
void BM_PlainCopyLoop(benchmark::State& state)
{
    std::vector<double> source(1000);
    std::vector<double> target;
    target.reserve(1000000);
    std::int64_t frame = 0;
    std::int64_t faults = 0;
    for (auto _ : state) {
        for (int i = 0; i < 1000; ++i)
            source[std::size_t(i)] = double(frame + i);
        if (target.size() + 1000 > target.capacity())
            target.clear();
        target.insert(target.end(), source.begin(), source.end());
        if (target.back() != double(frame + 999))
            ++faults;
        frame += 1000;
        benchmark::DoNotOptimize(target.data());
    }
    if (faults)
        state.SkipWithError("copy lost a value");
    state.SetItemsProcessed(frame);
    state.counters["samples_per_s"] = benchmark::Counter(double(frame), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PlainCopyLoop);

}  // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Veltrana"));
    QCoreApplication::setApplicationName(QStringLiteral("SorvexBench"));
    QTemporaryDir settings;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings.path());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
