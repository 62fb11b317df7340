// The acquisition path on the real driver: the simulated generic sensor on a
// pseudo-terminal streams frame-numbered frames through libNivora.so,
// SensorInstance, the handler's worker and its 30 ms poll into a checking
// sink in this (GUI) thread: four values at 100 kHz (0.4 M samples a second)
// and five values at 1 MHz (5 M samples a second, the goal). Beside each, in
// the same run, a plain read() loop drains a second simulator at the same
// rate and decodes its frames. Both check every value of every frame against
// what the simulator sent, so a lost, repeated, reordered or wrong sample
// fails the run.
//
// Reported: frames a second, the ratio to the plain drain, the GUI-thread
// time per forwarded block (p99) and process CPU per 1000 frames.
// SORVEX_ACQ_BENCH_SECONDS sets the length of a run (default 5).
#include "GenericSensorSim.h"

#include "DAQ/sensordaqhandler.h"
#include "General/ManagedSensorInstance.h"
#include "NivoraQt/SensorInstance.h"
#include "NivoraQt/SpecialSensorInstance.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEventLoop>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <fcntl.h>
#include <map>
#include <poll.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using SteadyClock = std::chrono::steady_clock;
using NivoraSim::GenericSensorSim;

// What a run streams: frames a second and values a frame.
struct Rate {
    double frameRate;
    int valuesPerFrame;
};

Rate rateOf(const benchmark::State& state)
{
    return Rate{double(state.range(0)), int(state.range(1))};
}

double runSeconds()
{
    return qEnvironmentVariableIsSet("SORVEX_ACQ_BENCH_SECONDS")
               ? qEnvironmentVariable("SORVEX_ACQ_BENCH_SECONDS").toDouble()
               : 5.0;
}

double cpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

double p99(std::vector<double> values)
{
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, std::size_t(double(values.size()) * 0.99))];
}

// Every value of every frame must be the simulator's (value 0 the frame
// number modulo 2^18), frame after frame.
struct FrameCheck {
    explicit FrameCheck(int values) : valuesPerFrame(values) {}

    int valuesPerFrame;
    std::int64_t frames = 0;
    std::int64_t faults = 0;
    int valueInFrame = 0;

    void take(std::uint32_t value)
    {
        if (value != GenericSensorSim::ValueAt(std::uint64_t(frames), valueInFrame))
            ++faults;
        if (++valueInFrame == valuesPerFrame) {
            valueInFrame = 0;
            ++frames;
        }
    }
};

class CheckingSink : public SignalSampleSink {
public:
    explicit CheckingSink(int values) : check(values) {}
    void writeSample(const SignalSample& sample) override
    {
        for (int c = 0; c < check.valuesPerFrame; ++c)
            check.take(std::uint32_t(sample.values[c]));
    }
    void writeBuffer(const XJDataBuffer& buffer) override
    {
        const auto begin = SteadyClock::now();
        const quint64 n = buffer.sampleCount();
        for (quint64 i = 0; i < n; ++i)
            for (int c = 0; c < check.valuesPerFrame; ++c)
                check.take(std::uint32_t(buffer.valueAt(i, c)));
        forwardMs.push_back(std::chrono::duration<double, std::milli>(SteadyClock::now() - begin).count());
    }
    void setChannelInfos(const ChannelInfos&) override {}

    FrameCheck check;
    std::vector<double> forwardMs;
};

struct Run {
    double seconds = 0.0;
    std::int64_t sent = 0;
    std::int64_t received = 0;
    std::int64_t faults = 0;
    double cpuMs = 0.0;
    double forwardP99 = 0.0;
    QString error;
};

void waitInEventLoop(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Runs the event loop until done() holds or timeoutMs passed.
template <typename Done>
bool waitInEventLoopFor(Done done, int timeoutMs)
{
    const auto deadline = SteadyClock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done() && SteadyClock::now() < deadline)
        waitInEventLoop(10);
    return done();
}

// The simulator at the benchmark's rate, not streaming yet.
bool startDevice(GenericSensorSim& device, const Rate& rate, Run& run)
{
    device.SetValuesPerFrame(rate.valuesPerFrame);
    device.SetFrameRate(rate.frameRate);
    if (!device.Start()) {
        run.error = QStringLiteral("no pty");
        return false;
    }
    return true;
}

Run throughTheEngine(double seconds, const Rate& rate)
{
    Run run;
    GenericSensorSim device;
    if (!startDevice(device, rate, run))
        return run;
    auto* wrapper = NivoraQt::createSensorInstanceForType(49, 0);
    const QVariantMap parameters{{"IP_Interface", "RS232"},
                                 {"IP_Port", QString::fromStdString(device.PortPath())},
                                 {"IP_Baudrate", 921600},
                                 {"IP_ValuesPerFrame", rate.valuesPerFrame},
                                 // A quarter second or more of the stream.
                                 {"IP_RingBufferSize", rate.frameRate > 100000.0 ? 16 << 20 : 4 << 20}};
    if (wrapper->openSensor(parameters, &run.error) != 0) {
        delete wrapper;
        return run;
    }
    ManagedSensorInstance managed(NivoraQt::SensorInfo(parameters, 49), wrapper, 0);
    auto* stream = managed.getService<SignalOutputStream>();
    CheckingSink sink(rate.valuesPerFrame);
    stream->addSink(&sink);
    stream->startDAQ(0);
    const double cpu0 = cpuMs();
    const auto start = SteadyClock::now();
    device.StartStreaming();
    // The GUI thread waits in its event loop as the program's does.
    waitInEventLoop(int(seconds * 1000.0));
    device.StopStreaming();
    run.sent = std::int64_t(device.FramesSent());
    // What was sent arrives within the poll's next passes (bounded). The
    // simulator may still be writing out what it had queued: the count of
    // frames sent must hold still between two passes too.
    std::uint64_t seen = ~std::uint64_t(0);
    waitInEventLoopFor(
        [&] {
            const std::uint64_t sent = device.FramesSent();
            const bool done = sink.check.frames >= std::int64_t(sent) && sent == seen;
            seen = sent;
            return done;
        },
        10000);
    run.seconds = std::chrono::duration<double>(SteadyClock::now() - start).count();
    run.cpuMs = cpuMs() - cpu0;
    run.sent = std::int64_t(device.FramesSent());
    stream->stopDAQ();
    stream->removeSink(&sink);
    managed.close();
    run.received = sink.check.frames;
    run.faults = sink.check.faults;
    run.forwardP99 = p99(sink.forwardMs);
    return run;
}

// The peer: read() on the port and the frames decoded, nothing else.
Run plainDrain(double seconds, const Rate& rate)
{
    Run run;
    GenericSensorSim device;
    if (!startDevice(device, rate, run))
        return run;
    const int fd = ::open(device.PortPath().c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        run.error = QStringLiteral("port does not open");
        return run;
    }
    FrameCheck check(rate.valuesPerFrame);
    std::vector<unsigned char> buf(65536);
    std::uint32_t value = 0;
    int byteInValue = 0;
    const double cpu0 = cpuMs();
    const auto start = SteadyClock::now();
    device.StartStreaming();
    auto drain = [&](int timeoutMs) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, timeoutMs) <= 0)
            return false;
        const ssize_t n = ::read(fd, buf.data(), buf.size());
        for (ssize_t i = 0; i < n; ++i) {
            const unsigned char b = buf[std::size_t(i)];
            value |= std::uint32_t(b & 0x3F) << (6 * byteInValue);
            if (++byteInValue == 3) {
                // A frame's first value is marked: one out of step is a fault.
                if (((b & 0xC0) == 0x80) != (check.valueInFrame == 0))
                    ++check.faults;
                check.take(value);
                value = 0;
                byteInValue = 0;
            }
        }
        return n > 0;
    };
    const auto until = start + std::chrono::duration<double>(seconds);
    while (SteadyClock::now() < until)
        drain(100);
    device.StopStreaming();
    // Until the simulator has written out what it had queued and all of it is in.
    const auto deadline = SteadyClock::now() + std::chrono::seconds(10);
    std::uint64_t seen = ~std::uint64_t(0);
    while (SteadyClock::now() < deadline) {
        const bool got = drain(20);
        const std::uint64_t sent = device.FramesSent();
        if (!got && check.frames >= std::int64_t(sent) && sent == seen)
            break;
        seen = sent;
    }
    run.seconds = std::chrono::duration<double>(SteadyClock::now() - start).count();
    run.cpuMs = cpuMs() - cpu0;
    ::close(fd);
    run.sent = std::int64_t(device.FramesSent());
    run.received = check.frames;
    run.faults = check.faults;
    return run;
}

// The plain drain's figures of the same rate.
std::map<std::int64_t, double> g_PlainFramesPerSecond;
std::map<std::int64_t, double> g_PlainCpuPerKFrame;

void report(benchmark::State& state, const Run& run, bool plain)
{
    if (!run.error.isEmpty()) {
        state.SkipWithError(run.error.toStdString().c_str());
        return;
    }
    const double fps = run.seconds > 0.0 ? double(run.received) / run.seconds : 0.0;
    const double cpuPerKFrame = run.received > 0 ? run.cpuMs * 1000.0 / double(run.received) : 0.0;
    state.counters["frames_per_s"] = fps;
    state.counters["lost"] = double(run.sent - run.received);
    state.counters["faults"] = double(run.faults);
    state.counters["cpu_ms_per_kframe"] = cpuPerKFrame;
    state.counters["samples_per_s"] = fps * double(state.range(1));
    const std::int64_t key = state.range(0);
    if (plain) {
        g_PlainFramesPerSecond[key] = fps;
        g_PlainCpuPerKFrame[key] = cpuPerKFrame;
    } else {
        state.counters["gui_forward_p99_ms"] = run.forwardP99;
        if (g_PlainFramesPerSecond[key] > 0.0)
            state.counters["vs_plain_drain"] = fps / g_PlainFramesPerSecond[key];
        if (cpuPerKFrame > 0.0 && g_PlainCpuPerKFrame[key] > 0.0)
            state.counters["cpu_vs_plain_drain"] = g_PlainCpuPerKFrame[key] / cpuPerKFrame;
    }
    state.SetItemsProcessed(run.received);
    if (run.faults != 0 || run.received != run.sent) {
        // The counters are not shown for a failed run: the figures go in the message.
        const std::string why = "a frame was lost, repeated or out of order: " + std::to_string(run.sent) + " sent, " +
                                std::to_string(run.received) + " received, " + std::to_string(run.faults) +
                                " wrong values";
        state.SkipWithError(why.c_str());
    }
}

// One run of body, timed by its own clock, reported as plain or not.
void runOnce(benchmark::State& state, Run (*body)(double, const Rate&), bool plain)
{
    Run run;
    for (auto _ : state) {
        run = body(runSeconds(), rateOf(state));
        state.SetIterationTime(run.seconds);
    }
    report(state, run, plain);
}

void BM_PlainPtyDrain(benchmark::State& state)
{
    runOnce(state, &plainDrain, true);
}

void BM_AcquisitionOnDriver(benchmark::State& state)
{
    runOnce(state, &throughTheEngine, false);
}

// Each rate's drain before its driver run, which takes the ratio from it.
BENCHMARK(BM_PlainPtyDrain)
    ->ArgNames({"hz", "values"})
    ->Args({100000, 4})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);
BENCHMARK(BM_AcquisitionOnDriver)
    ->ArgNames({"hz", "values"})
    ->Args({100000, 4})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);
BENCHMARK(BM_PlainPtyDrain)
    ->ArgNames({"hz", "values"})
    ->Args({1000000, 5})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);
BENCHMARK(BM_AcquisitionOnDriver)
    ->ArgNames({"hz", "values"})
    ->Args({1000000, 5})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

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
