// The video page against a plain loop: each iteration hands the page one
// sample of 4 video lines of 2048 16-bit pixels (writeSample) and runs one
// refresh tick of its view (both channel sets to their curves); the peer
// turns the same bytes into one QVector<QPointF> per line. After the first
// sample no heap allocation may happen (malloc, calloc, realloc are counted
// while the page works), and the curves must hold the newest line: either
// failure fails the run. Target: at most 3 times the peer.
#include "Dialogs/VideoDAQ/DialogVideoDisplayPlugin.h"
#include "Dialogs/VideoDAQ/videodaqview.h"

#include "PageBenchSupport.h"

#include "Kestrine/xjqtbufferedchannel.h"

#include <QtEndian>

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

constexpr int kVideoLines = 4;
constexpr int kVideoPixels = 2048;
constexpr int kVideoFullScale = 4095;
// Distinct samples, cycled: every iteration's lines differ from the last.
constexpr int kVideoSamples = 16;

ChannelInfos videoBenchInfos()
{
    ChannelInfos infos(1, 1000.0, QStringLiteral("VideoBench"), kVideoLines);
    for (int i = 0; i < kVideoLines; ++i) {
        infos.setChannelName(1 + i, QStringLiteral("Video%1_Ch1").arg(i + 1));
        infos.setBytesPerPixel(1 + i, 2);
        infos.setVideoResolution(1 + i, kVideoFullScale);
        infos.setPixelCount(1 + i, kVideoPixels);
    }
    return infos;
}

quint16 videoBenchPixel(int sample, int line, int pixel)
{
    return quint16((pixel * 2 + line * 97 + sample * 31) % kVideoFullScale);
}

std::vector<SignalSample> videoBenchSamples()
{
    std::vector<SignalSample> samples;
    for (int s = 0; s < kVideoSamples; ++s) {
        SignalSample sample(1, kVideoLines);
        for (int line = 0; line < kVideoLines; ++line) {
            SampleBlock block(kVideoPixels * 2);
            for (int p = 0; p < kVideoPixels; ++p)
                qToLittleEndian<quint16>(videoBenchPixel(s, line, p), block.data() + 2 * p);
            sample.arrays[line] = block;
        }
        samples.push_back(sample);
    }
    return samples;
}

void BM_VideoPageSampleAndTick(benchmark::State& state)
{
    pagebench::BenchSensor bench;
    ManagedSensorInstance* sensor = bench.open(55, videoBenchInfos());
    auto page = std::make_unique<DialogVideoDisplayPlugin>(sensor, nullptr);
    VideoDAQView* view = page->view();
    const std::vector<SignalSample> samples = videoBenchSamples();
    // The first samples size the records and their spare buffers.
    for (int s = 0; s < 2; ++s) {
        page->writeSample(samples[std::size_t(s)]);
        view->refresh();
    }
    long allocations = 0;
    std::size_t next = 2;
    for (auto _ : state) {
        const SignalSample& sample = samples[next % samples.size()];
        ++next;
        pagebench::startCountingAllocations();
        page->writeSample(sample);
        view->refresh();
        allocations += pagebench::stopCountingAllocations();
    }
    // Every curve holds the newest line, pixel for pixel.
    const int newest = int((next - 1) % samples.size());
    bool intact = view->mainSet().records.size() == kVideoLines;
    for (int line = 0; intact && line < kVideoLines; ++line) {
        for (PlotSet<VideoChannelData>* set : {&view->mainSet(), &view->overviewSet()}) {
            const QVector<QPointF>& drawn = set->records.at(line).channel->data();
            intact = intact && drawn.size() == kVideoPixels;
            for (int p = 0; intact && p < kVideoPixels; ++p)
                intact = drawn.at(p).y() == double(videoBenchPixel(newest, line, p)) * (100.0 / kVideoFullScale);
        }
    }
    if (!intact)
        state.SkipWithError("a curve lost a pixel of the newest line");
#ifndef PAGE_BENCH_NO_COUNT
    if (allocations != 0)
        state.SkipWithError("allocations after the first sample");
    state.counters["allocations"] = double(allocations);
#endif
    state.counters["samples/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    page.reset();
}

void BM_VideoPeerPointLoop(benchmark::State& state)
{
    // The same bytes into one vector of points per line, nothing else.
    const std::vector<SignalSample> samples = videoBenchSamples();
    std::vector<QVector<QPointF>> lines(kVideoLines, QVector<QPointF>(kVideoPixels));
    std::size_t next = 0;
    for (auto _ : state) {
        const SignalSample& sample = samples[next % samples.size()];
        ++next;
        for (int line = 0; line < kVideoLines; ++line) {
            const auto* bytes = reinterpret_cast<const uchar*>(sample.arrays.at(line).constData());
            QPointF* out = lines[std::size_t(line)].data();
            for (int p = 0; p < kVideoPixels; ++p)
                out[p] = QPointF(p * (100.0 / (kVideoPixels - 1)),
                                 qFromLittleEndian<quint16>(bytes + 2 * p) * (100.0 / kVideoFullScale));
        }
        benchmark::DoNotOptimize(lines.data());
        benchmark::ClobberMemory();
    }
    state.counters["samples/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

}  // namespace

BENCHMARK(BM_VideoPageSampleAndTick)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_VideoPeerPointLoop)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    return pagebench::runBenchmarks(argc, argv);
}
