// The time-series view against direct painting: a buffer of 10^6 samples of
// 4 channels grows by one 30 ms block (30 samples) per frame; the view runs
// its refresh tick in a shown 1920 x 1080 window; the peer gets
// the same points in four XJQtBufferedChannels on a plot of the same size.
// Each poll is timed with the repaint it triggers: the event loop runs until
// the posted updates are painted into the shown window, as on screen (paint
// events per poll are counted). Frames per second, CPU ms per frame and the
// median, p99 and worst wall ms per poll (and per refresh without painting)
// are reported; a frame whose newest sample is missing from the curves, or a
// poll that paints nothing, fails the run. A full reduction after a
// reset (300 s window) and a first reduction of the whole buffer are timed on
// their own.
#include "PageBenchSupport.h"

#include "Dialogs/DAQ/bufferedreducer.h"
#include "Dialogs/DAQ/daqview/daqview.h"

#include "DAQ/xjdatabuffer.h"

#include "General/ManagedSensorInstance.h"

#include "FakeNivora.h"

#include "Kestrine/xjqtbufferedchannel.h"
#include "Kestrine/xjqtplot.h"

#include "NivoraQt/SensorInfo.h"
#include "NivoraQt/SensorInstance.h"

#include <QApplication>
#include <QEvent>
#include <QPainter>
#include <QSettings>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kChannels = 4;
constexpr int kSamples = 1000000;
constexpr int kBlock = 30;
constexpr double kStart = 1.7e12;

double benchValue(int channel, qint64 i)
{
    return 10.0 * channel + 5.0 * std::sin(double(i) / (200.0 + 70.0 * channel)) + double(i % 7) * 0.01;
}

struct BenchData {
    XJDataBuffer buffer{kChannels, 0};
    qint64 next = 0;

    BenchData()
    {
        ChannelInfos infos(kChannels, 1000.0, QStringLiteral("bench"));
        for (int c = 0; c < kChannels; ++c)
            infos.setMajorSignal(c, true);
        buffer.setChannelInfos(infos);
        buffer.reserve(kSamples + 200000);
        append(kSamples);
    }
    void append(int count)
    {
        SignalSample sample(kChannels, 0);
        for (int i = 0; i < count; ++i, ++next) {
            sample.timestamp = kStart + double(next);
            for (int c = 0; c < kChannels; ++c)
                sample.values[c] = benchValue(c, next);
            buffer.appendSample(sample);
        }
    }
};

double cpuMs()
{
    return 1000.0 * double(std::clock()) / double(CLOCKS_PER_SEC);
}

// Paint events delivered anywhere in the application.
class PaintCounter : public QObject {
public:
    PaintCounter() { QCoreApplication::instance()->installEventFilter(this); }
    ~PaintCounter() override { QCoreApplication::instance()->removeEventFilter(this); }
    qint64 count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        count += event->type() == QEvent::Paint;
        return false;
    }
};

// Runs the event loop until the updates posted so far are painted.
void paintPending()
{
    QCoreApplication::sendPostedEvents();
    QApplication::processEvents();
}

// Median, p99 and worst of the wall times per poll.
void reportPolls(benchmark::State& state, std::vector<double> ms, const char* prefix)
{
    if (ms.empty())
        return;
    std::sort(ms.begin(), ms.end());
    const auto at = [&](double q) { return ms[std::min(ms.size() - 1, size_t(q * double(ms.size() - 1) + 0.5))]; };
    const std::string p = prefix;
    state.counters[p + "_p50_ms"] = at(0.5);
    state.counters[p + "_p99_ms"] = at(0.99);
    state.counters[p + "_max_ms"] = ms.back();
}

std::unique_ptr<ManagedSensorInstance> benchSensor()
{
    FakeNivora::reset();
    const NivoraQt::SensorInfo info({{"IP_Interface", "RS232"}, {"IP_Port", "/dev/ttyS1"}}, 49);
    auto managed = std::make_unique<ManagedSensorInstance>(info, new NivoraQt::SensorInstance(49, 0), 0);
    managed->sensorInstance()->openSensor(info.interfaceParameters());
    return managed;
}

void BM_DAQViewRefreshAndPaint(benchmark::State& state)
{
    QTemporaryDir settingsDir;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDir.path());
    auto sensor = benchSensor();
    BenchData data;
    DAQView view(&data.buffer, sensor.get());
    view.onChannelInfosChanged(data.buffer.channelInfos());
    view.stopRefreshTimer();
    view.resize(1920, 1080);
    view.show();
    QApplication::processEvents();
    qint64 now = qint64(kStart) + kSamples;
    // Settle: the first refreshes do the full reductions.
    for (int i = 0; i < 5; ++i) {
        data.append(kBlock);
        now += 40;
        view.refreshTick(now);
        paintPending();
    }
    double refreshCpu = 0.0;
    double frameCpu = 0.0;
    std::vector<double> pollMs, refreshMs;
    PaintCounter paints;
    const auto wallStart = std::chrono::steady_clock::now();
    for (auto _ : state) {
        data.append(kBlock);
        now += 40;
        const qint64 paintsBefore = paints.count;
        const double c0 = cpuMs();
        const auto w0 = std::chrono::steady_clock::now();
        view.refreshTick(now);
        const double c1 = cpuMs();
        const auto w1 = std::chrono::steady_clock::now();
        paintPending();
        const double c2 = cpuMs();
        const auto w2 = std::chrono::steady_clock::now();
        refreshCpu += c1 - c0;
        frameCpu += c2 - c0;
        refreshMs.push_back(std::chrono::duration<double, std::milli>(w1 - w0).count());
        pollMs.push_back(std::chrono::duration<double, std::milli>(w2 - w0).count());
        if (paints.count == paintsBefore) {
            state.SkipWithError("a poll with new data painted nothing");
            break;
        }
        // The bucket of the newest sample must be on the curve.
        const QVector<QPointF>& points = view.mainSet().records.at(kChannels - 1).points;
        const double step = view.mainSet().reducer->step();
        if (points.isEmpty() || !(points.last().x() > data.buffer.lastTimestamp() - step)) {
            state.SkipWithError("the newest sample is missing from the curve");
            break;
        }
    }
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    const double frames = double(state.iterations());
    state.counters["frames_per_s"] = frames / wall;
    state.counters["cpu_ms_per_frame"] = frameCpu / frames;
    state.counters["cpu_ms_per_refresh"] = refreshCpu / frames;
    state.counters["paints_per_poll"] = double(paints.count) / frames;
    reportPolls(state, pollMs, "poll");
    reportPolls(state, refreshMs, "refresh");
    state.counters["points_drawn"] = double(view.mainSet().records.at(0).points.size());
}

void BM_DirectChannelsPaint(benchmark::State& state)
{
    BenchData data;
    XJQtPlot plot;
    plot.resize(1920, 1080);
    QVector<XJQtBufferedChannel*> curves;
    QVector<QVector<QPointF>> points(kChannels);
    for (int c = 0; c < kChannels; ++c) {
        curves.append(new XJQtBufferedChannel(&plot));
        points[c].reserve(kSamples + 200000);
        for (quint64 i = 0; i < data.buffer.sampleCount(); ++i)
            points[c].append(QPointF(data.buffer.timestampAt(i), data.buffer.valueAt(i, c)));
    }
    plot.setScalingX(XJQtPlot::KeepAtHead, XJQtPlot::COSY_0, true);
    plot.setScalingY(XJQtPlot::AutoFit, XJQtPlot::COSY_0, true);
    plot.show();
    QApplication::processEvents();
    paintPending();
    double frameCpu = 0.0;
    std::vector<double> pollMs;
    PaintCounter paints;
    const auto wallStart = std::chrono::steady_clock::now();
    for (auto _ : state) {
        const quint64 first = data.buffer.sampleCount();
        data.append(kBlock);
        const double c0 = cpuMs();
        const auto w0 = std::chrono::steady_clock::now();
        for (int c = 0; c < kChannels; ++c) {
            for (quint64 i = first; i < data.buffer.sampleCount(); ++i)
                points[c].append(QPointF(data.buffer.timestampAt(i), data.buffer.valueAt(i, c)));
            curves[c]->setData(points[c]);
        }
        paintPending();
        frameCpu += cpuMs() - c0;
        pollMs.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - w0).count());
        if (curves.last()->data().size() != int(data.buffer.sampleCount())) {
            state.SkipWithError("a point is missing from the curve");
            break;
        }
    }
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    const double frames = double(state.iterations());
    state.counters["frames_per_s"] = frames / wall;
    state.counters["cpu_ms_per_frame"] = frameCpu / frames;
    state.counters["paints_per_poll"] = double(paints.count) / frames;
    reportPolls(state, pollMs, "poll");
}

void BM_FullReductionAfterReset(benchmark::State& state)
{
    BenchData data;
    BufferedReducer reducer(&data.buffer);
    // One pixel column of a 300 s window on a full-HD plot.
    reducer.setStep(300000.0 / 1920.0);
    const double right = data.buffer.lastTimestamp();
    for (auto _ : state) {
        reducer.reset();
        reducer.update(right - 300000.0, right);
        const QVector<QPointF>& points = reducer.result().at(0).points;
        if (points.isEmpty() || !(points.last().x() > right - reducer.step())) {
            state.SkipWithError("the newest sample is missing");
            break;
        }
    }
    state.counters["points"] = double(reducer.result().at(0).points.size());
}

// A reducer without a previous result converts the whole buffer up to the
// window's right end (the main plot's first reduction, 30 s window).
void BM_FirstReductionOfTheWholeBuffer(benchmark::State& state)
{
    BenchData data;
    const double right = data.buffer.lastTimestamp();
    const double step = 30000.0 / 1800.0;
    for (auto _ : state) {
        BufferedReducer reducer(&data.buffer);
        reducer.setStep(step);
        reducer.update(right - 30000.0, right);
        const QVector<QPointF>& points = reducer.result().at(kChannels - 1).points;
        if (points.isEmpty() || !(points.last().x() > right - step) || points.first().x() != kStart) {
            state.SkipWithError("a sample is missing");
            break;
        }
        benchmark::DoNotOptimize(points.size());
    }
}

}  // namespace

BENCHMARK(BM_DAQViewRefreshAndPaint)->Unit(benchmark::kMillisecond)->Iterations(600);
BENCHMARK(BM_DirectChannelsPaint)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_FullReductionAfterReset)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstReductionOfTheWholeBuffer)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    return pagebench::runBenchmarks(argc, argv);
}
