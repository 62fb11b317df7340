// The spectrum page's work per block: 8 shown acceleration channels at
// 1000 samples per second, "WindowSize" 2048, maxima marked (3), one block
// of 30 samples (30 ms) per iteration handed to the page as the stream does.
// The peer does the same analysis with FFTW 3 (fftw_plan_dft_1d,
// FFTW_ESTIMATE, plan made outside the timed loop) on plain arrays: window
// copy, transform, amplitudes, extremes and a sort of the bins. Every
// allocation after the first block is counted (malloc, calloc, realloc);
// the run fails on any, on a window that lost or reordered a sample, or on
// a spectrum whose strongest bin is not the channel's tone.
#include "Dialogs/FFTDAQ/DialogEVT3561FFT.h"
#include "Dialogs/FFTDAQ/fftdaqview.h"

#include "PageBenchSupport.h"

#include <QSettings>

#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numeric>
#include <vector>

namespace {

constexpr int kFftChannels = 8;
constexpr int kFftWindow = 2048;
constexpr int kFftBlock = 30;
constexpr double kFftRate = 1000.0;
constexpr double kFftPi = 3.141592653589793;
// Fixed, so that the prepared blocks never run out.
constexpr int kFftIterations = 3000;

// Channel c carries a tone on bin 40 + 50 c of the 2048 window.
double fftToneHz(int c)
{
    return (40.0 + 50.0 * c) * kFftRate / kFftWindow;
}

double fftBenchValue(int c, qint64 i)
{
    const double t = double(i) / kFftRate;
    return (1.0 + 0.1 * c) * std::sin(2.0 * kFftPi * fftToneHz(c) * t) + 0.3 * std::sin(2.0 * kFftPi * 411.0 * t) +
           0.01 * double(i % 13);
}

ChannelInfos fftBenchInfos()
{
    ChannelInfos infos(0, kFftRate, QStringLiteral("Acceleration"));
    for (int c = 0; c < kFftChannels; ++c)
        infos.appendChannel(c + 1);
    for (int c = 0; c < kFftChannels; ++c) {
        infos.setChannelName(c, QStringLiteral("Acc%1").arg(c + 1));
        infos.setOriginalUnitText(c, QStringLiteral("g"));
        infos.setChannelUnitText(c, QStringLiteral("g"));
        infos.setMajorSignal(c, true);
    }
    return infos;
}

// Blocks of continuous samples, made before timing; the run cycles them
// and the time stamps keep rising.
struct FftBlocks {
    std::vector<XJDataBuffer> blocks;
    qint64 next = 0;
    explicit FftBlocks(int count)
    {
        const ChannelInfos infos = fftBenchInfos();
        for (int b = 0; b < count; ++b) {
            XJDataBuffer block(kFftChannels, 0);
            block.setChannelInfos(infos);
            SignalSample sample(kFftChannels, 0);
            for (int i = 0; i < kFftBlock; ++i, ++next) {
                sample.timestamp = double(next);
                for (int c = 0; c < kFftChannels; ++c)
                    sample.values[c] = fftBenchValue(c, next);
                block.appendSample(sample);
            }
            blocks.push_back(block);
        }
    }
};

void BM_SpectrumPageBlock(benchmark::State& state)
{
    pagebench::BenchSensor bench;
    QSettings().setValue("DialogFFT/WindowSize", kFftWindow);
    QSettings().setValue("DialogFFT/MarkMaximas", true);
    QSettings().setValue("DialogFFT/MaximaCount", 3);
    ManagedSensorInstance* sensor = bench.open(20034, fftBenchInfos());
    SignalOutputStream* stream = bench.stream();
    auto page = std::make_unique<DialogEVT3561FFT>(sensor, nullptr);
    page->view()->start();

    // Blocks for the whole run: filling the window, then one per iteration.
    const int fill = kFftWindow / kFftBlock + 1;
    FftBlocks data(fill + kFftIterations + 1);
    std::size_t b = 0;
    for (; b < std::size_t(fill); ++b)
        stream->forwardBuffer(data.blocks[b]);
    if (page->dataBuffer().sampleCount() != quint64(kFftWindow)) {
        state.SkipWithError("window not full");
        return;
    }
    long allocations = 0;
    for (auto _ : state) {
        const XJDataBuffer& block = data.blocks[b % data.blocks.size()];
        ++b;
        pagebench::startCountingAllocations();
        page->writeBuffer(block);
        allocations += pagebench::stopCountingAllocations();
    }
    --b;
    // The window holds the newest samples in order; each spectrum peaks on
    // its tone.
    const XJDataBuffer& window = page->dataBuffer();
    const XJDataBuffer& last = data.blocks[b % data.blocks.size()];
    const quint64 n = window.sampleCount();
    bool intact = n == quint64(kFftWindow) && window.lastTimestamp() == last.lastTimestamp();
    for (quint64 i = 1; intact && i < n; ++i)
        intact = window.timestampAt(i) > window.timestampAt(i - 1);
    const double newest = last.lastTimestamp();
    for (int c = 0; intact && c < kFftChannels; ++c)
        intact = window.valueAt(n - 1, c) == fftBenchValue(c, qint64(newest));
    if (!intact)
        state.SkipWithError("the window lost or reordered samples");
    for (int c = 0; c < kFftChannels; ++c) {
        const FFTChannelData& record = page->view()->mainSet().records.at(c);
        if (record.points.size() != kFftWindow / 2 || std::abs(record.maxFrequency - fftToneHz(c)) > 1e-9 ||
            record.maximaRects.size() != 3) {
            state.SkipWithError("a spectrum misses its tone");
            break;
        }
    }
#ifndef PAGE_BENCH_NO_COUNT
    if (allocations != 0)
        state.SkipWithError("allocations after the first block");
    state.counters["allocations"] = double(allocations);
#endif
    state.counters["blocks/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    page.reset();
}

void BM_SpectrumPeerFFTW(benchmark::State& state)
{
    // The same analysis on plain arrays: a ring of the newest samples per
    // channel, FFTW's transform, amplitudes, extremes and a sort of bins.
    const int n = kFftWindow;
    const int bins = n / 2;
    std::vector<std::vector<double>> ring(kFftChannels, std::vector<double>(n));
    fftw_complex* in = fftw_alloc_complex(n);
    fftw_complex* out = fftw_alloc_complex(n);
    fftw_plan plan = fftw_plan_dft_1d(n, in, out, FFTW_FORWARD, FFTW_ESTIMATE);
    std::vector<double> amplitudes(bins);
    std::vector<int> order(bins);
    std::vector<double> maxFrequency(kFftChannels);
    qint64 next = 0;
    std::size_t head = 0;
    const auto append = [&](int count) {
        for (int i = 0; i < count; ++i, ++next) {
            for (int c = 0; c < kFftChannels; ++c)
                ring[c][head] = fftBenchValue(c, next);
            head = (head + 1) % std::size_t(n);
        }
    };
    append(n);
    for (auto _ : state) {
        append(kFftBlock);
        for (int c = 0; c < kFftChannels; ++c) {
            for (int i = 0; i < n; ++i) {
                in[i][0] = ring[c][(head + std::size_t(i)) % std::size_t(n)];
                in[i][1] = 0.0;
            }
            fftw_execute(plan);
            double lo = 1.7976931348623157e308, hi = -1.7976931348623157e308;
            for (int k = 0; k < bins; ++k) {
                const double a = (k == 0 ? 1.0 : 2.0) * std::hypot(out[k][0], out[k][1]) / n;
                amplitudes[k] = k == 0 ? 0.002 : a;
                if (amplitudes[k] < lo)
                    lo = amplitudes[k];
                if (amplitudes[k] > hi) {
                    hi = amplitudes[k];
                    maxFrequency[c] = k * kFftRate / n;
                }
            }
            std::iota(order.begin(), order.end(), 0);
            std::partial_sort(order.begin(), order.end(), order.end(),
                              [&](int a, int b) { return amplitudes[a] > amplitudes[b]; });
            benchmark::DoNotOptimize(lo);
        }
        benchmark::ClobberMemory();
    }
    for (int c = 0; c < kFftChannels; ++c) {
        if (std::abs(maxFrequency[c] - fftToneHz(c)) > 1e-9) {
            state.SkipWithError("a spectrum misses its tone");
            break;
        }
    }
    state.counters["blocks/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    fftw_destroy_plan(plan);
    fftw_free(in);
    fftw_free(out);
}

}  // namespace

BENCHMARK(BM_SpectrumPageBlock)->Unit(benchmark::kMillisecond)->Iterations(kFftIterations);
BENCHMARK(BM_SpectrumPeerFFTW)->Unit(benchmark::kMillisecond)->Iterations(kFftIterations);

int main(int argc, char** argv)
{
    return pagebench::runBenchmarks(argc, argv);
}
