// The acquisition path on the real driver: the simulated generic sensor on a
// pseudo-terminal streams frame-numbered frames of four values at 100 kHz
// through libNivora.so, SensorInstance, the handler's worker and its 30 ms
// poll into a counting sink in this (GUI) thread. Beside it, in the same
// run, a plain read() loop drains a second simulator at the same rate and
// decodes its frames. Both check every frame number, so a lost, repeated or
// reordered frame fails the run.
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
#include <poll.h>
#include <unistd.h>
#include <vector>

namespace {

using SteadyClock = std::chrono::steady_clock;
using NivoraSim::GenericSensorSim;

constexpr int kValuesPerFrame = 4;
constexpr double kFrameRate = 100000.0;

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

// Frame numbers (value 0, modulo 2^18) must follow each other.
struct FrameCheck {
    std::int64_t frames = 0;
    std::int64_t faults = 0;

    void take(std::uint32_t frame)
    {
        if (frame != GenericSensorSim::ValueAt(std::uint64_t(frames), 0))
            ++faults;
        ++frames;
    }
};

class CheckingSink : public SignalSampleSink {
public:
    void writeSample(const SignalSample& sample) override { check.take(std::uint32_t(sample.values[0])); }
    void writeBuffer(const XJDataBuffer& buffer) override
    {
        const auto begin = SteadyClock::now();
        const quint64 n = buffer.sampleCount();
        for (quint64 i = 0; i < n; ++i)
            check.take(std::uint32_t(buffer.valueAt(i, 0)));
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
bool startDevice(GenericSensorSim& device, Run& run)
{
    device.SetValuesPerFrame(kValuesPerFrame);
    device.SetFrameRate(kFrameRate);
    if (!device.Start()) {
        run.error = QStringLiteral("no pty");
        return false;
    }
    return true;
}

Run throughTheEngine(double seconds)
{
    Run run;
    GenericSensorSim device;
    if (!startDevice(device, run))
        return run;
    auto* wrapper = NivoraQt::createSensorInstanceForType(49, 0);
    const QVariantMap parameters{{"IP_Interface", "RS232"},
                                 {"IP_Port", QString::fromStdString(device.PortPath())},
                                 {"IP_Baudrate", 921600},
                                 {"IP_ValuesPerFrame", kValuesPerFrame},
                                 {"IP_RingBufferSize", 4 << 20}};
    if (wrapper->openSensor(parameters, &run.error) != 0) {
        delete wrapper;
        return run;
    }
    ManagedSensorInstance managed(NivoraQt::SensorInfo(parameters, 49), wrapper, 0);
    auto* stream = managed.getService<SignalOutputStream>();
    CheckingSink sink;
    stream->addSink(&sink);
    stream->startDAQ(0);
    const double cpu0 = cpuMs();
    const auto start = SteadyClock::now();
    device.StartStreaming();
    // The GUI thread waits in its event loop as the program's does.
    waitInEventLoop(int(seconds * 1000.0));
    device.StopStreaming();
    run.sent = std::int64_t(device.FramesSent());
    // What was sent arrives within the poll's next passes (bounded).
    waitInEventLoopFor([&] { return sink.check.frames >= std::int64_t(device.FramesSent()); }, 10000);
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
Run plainDrain(double seconds)
{
    Run run;
    GenericSensorSim device;
    if (!startDevice(device, run))
        return run;
    const int fd = ::open(device.PortPath().c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        run.error = QStringLiteral("port does not open");
        return run;
    }
    FrameCheck check;
    std::vector<unsigned char> buf(65536);
    std::uint32_t value = 0;
    int byteInValue = 0;
    int valueInFrame = 0;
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
                if ((b & 0xC0) == 0x80)
                    valueInFrame = 0;
                if (valueInFrame == 0)
                    check.take(value);
                valueInFrame = (valueInFrame + 1) % kValuesPerFrame;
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
    const auto deadline = SteadyClock::now() + std::chrono::seconds(10);
    while (check.frames < std::int64_t(device.FramesSent()) && SteadyClock::now() < deadline)
        drain(100);
    run.seconds = std::chrono::duration<double>(SteadyClock::now() - start).count();
    run.cpuMs = cpuMs() - cpu0;
    ::close(fd);
    run.sent = std::int64_t(device.FramesSent());
    run.received = check.frames;
    run.faults = check.faults;
    return run;
}

double g_PlainFramesPerSecond = 0.0;
double g_PlainCpuPerKFrame = 0.0;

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
    if (plain) {
        g_PlainFramesPerSecond = fps;
        g_PlainCpuPerKFrame = cpuPerKFrame;
    } else {
        state.counters["gui_forward_p99_ms"] = run.forwardP99;
        if (g_PlainFramesPerSecond > 0.0)
            state.counters["vs_plain_drain"] = fps / g_PlainFramesPerSecond;
        if (cpuPerKFrame > 0.0 && g_PlainCpuPerKFrame > 0.0)
            state.counters["cpu_vs_plain_drain"] = g_PlainCpuPerKFrame / cpuPerKFrame;
    }
    state.SetItemsProcessed(run.received);
    if (run.faults != 0 || run.received != run.sent)
        state.SkipWithError("a frame was lost, repeated or out of order");
}

// One run of body, timed by its own clock, reported as plain or not.
void runOnce(benchmark::State& state, Run (*body)(double), bool plain)
{
    Run run;
    for (auto _ : state) {
        run = body(runSeconds());
        state.SetIterationTime(run.seconds);
    }
    report(state, run, plain);
}

void BM_PlainPtyDrain100kHz(benchmark::State& state)
{
    runOnce(state, &plainDrain, true);
}
BENCHMARK(BM_PlainPtyDrain100kHz)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

void BM_AcquisitionOnDriver100kHz(benchmark::State& state)
{
    runOnce(state, &throughTheEngine, false);
}
BENCHMARK(BM_AcquisitionOnDriver100kHz)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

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
