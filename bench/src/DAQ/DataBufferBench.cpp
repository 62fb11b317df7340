// XJDataBuffer::append of 30 ms acquisition blocks (1 MHz, 4 channels)
// beside memcpy of the same doubles, and appendMinMaxPoints of 10^7 samples
// into 2000 bins beside a plain min/max loop. Each run checks the samples
// and points it produced.
#include "DAQ/xjdatabuffer.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

constexpr int kBlockSamples = 30000;  // 30 ms at 1 MHz
constexpr int kChannels = 4;
// A full fill is 3,000,000 samples, or 120 MB counted as five doubles each. The append and memcpy
// benchmarks both wrap at this count, so they have to change together.
constexpr int kBlocksPerFill = 100;  // the target starts again after 3 s

XJDataBuffer makeBlock(double start)
{
    XJDataBuffer block(kChannels, 0);
    block.setChannelInfos(ChannelInfos(kChannels, 1e6, "bench"));
    SignalSample sample(kChannels, 0);
    for (int i = 0; i < kBlockSamples; ++i) {
        sample.timestamp = start + i * 0.001;
        // Quarters are exact in binary, so the sample check in BM_AppendBlocks can compare with !=
        // and needs no tolerance.
        for (int c = 0; c < kChannels; ++c)
            sample.values[c] = i + c * 0.25;
        block.appendSample(sample);
    }
    return block;
}

void BM_AppendBlocks(benchmark::State& state)
{
    const XJDataBuffer block = makeBlock(0.0);
    XJDataBuffer target(kChannels, 0);
    target.setChannelInfos(block.channelInfos());
    // As the memcpy target: room reserved and touched once before timing, as
    // an acquisition buffer has after its first fill.
    target.reserve(quint64(kBlocksPerFill) * kBlockSamples);
    for (int i = 0; i < kBlocksPerFill; ++i)
        target.append(block);
    target.clear();
    int appended = 0;
    for (auto _ : state) {
        if (appended == kBlocksPerFill) {
            // The check and the clear stay outside the measured time, which covers the appends
            // alone.
            state.PauseTiming();
            // Every block is the same, so the expected value follows from the position within a
            // block: sample 123 of block 57 holds 123 + 3 * 0.25 = 123.75 in channel 3.
            if (target.sampleCount() != quint64(kBlocksPerFill) * kBlockSamples ||
                target[quint64(kBlockSamples) * 57 + 123].values[3] != 123 + 0.75)
                state.SkipWithError("samples lost");
            target.clear();
            appended = 0;
            state.ResumeTiming();
        }
        target.append(block);
        ++appended;
    }
    state.SetItemsProcessed(state.iterations() * kBlockSamples);
    // The extra column is the timestamp: 30000 * 5 * 8 = 1,200,000 bytes per block, the amount
    // memcpy moves in BM_MemcpyBlocks.
    state.SetBytesProcessed(state.iterations() * kBlockSamples * (kChannels + 1) * 8);
}

void BM_MemcpyBlocks(benchmark::State& state)
{
    // Column 0 holds the times and column c + 1 holds channel c, with the same numbers as
    // makeBlock(0.0).
    std::vector<std::vector<double>> source(kChannels + 1, std::vector<double>(kBlockSamples));
    for (int i = 0; i < kBlockSamples; ++i) {
        source[0][i] = i * 0.001;
        for (int c = 0; c < kChannels; ++c)
            source[c + 1][i] = i + c * 0.25;
    }
    // The vectors fill themselves with zeros, so this memory too has been written once before
    // timing starts.
    std::vector<std::vector<double>> target(kChannels + 1,
                                            std::vector<double>(std::size_t(kBlocksPerFill) * kBlockSamples));
    int appended = 0;
    for (auto _ : state) {
        if (appended == kBlocksPerFill)
            appended = 0;
        for (int c = 0; c <= kChannels; ++c)
            std::memcpy(target[c].data() + std::size_t(appended) * kBlockSamples, source[c].data(),
                        kBlockSamples * sizeof(double));
        // Nothing reads target, so this stands in for a reader and keeps the copies from being
        // dropped as dead stores.
        benchmark::ClobberMemory();
        ++appended;
    }
    state.SetItemsProcessed(state.iterations() * kBlockSamples);
    state.SetBytesProcessed(state.iterations() * kBlockSamples * (kChannels + 1) * 8);
}

constexpr int kPlotSamples = 10000000;
constexpr int kBins = 2000;

// Built on the first call and then shared, so both reductions see identical data. They call it
// before their timed loops to keep the sine computation out of the result.
const XJDataBuffer& plotBuffer()
{
    static const XJDataBuffer buffer = [] {
        XJDataBuffer b(1, 0);
        SignalSample sample(1, 0);
        for (int i = 0; i < kPlotSamples; ++i) {
            sample.timestamp = i * 0.001;
            // Every 1000th sample, starting with sample 0, drops to about -2e10. That lies below
            // the -1e10 limit of the plain loop, which must keep it out of the minimum.
            sample.values[0] = std::sin(i * 0.0001) * 100.0 + (i % 97) * 0.01 - (i % 1000 == 0 ? 2e10 : 0.0);
            b.appendSample(sample);
        }
        return b;
    }();
    return buffer;
}

// 10^7 * 0.001 / 2000 = 5, in timestamp units, so a bin spans 5000 samples.
const double kBinWidth = kPlotSamples * 0.001 / kBins;

void BM_AppendMinMaxPoints(benchmark::State& state)
{
    const XJDataBuffer& buffer = plotBuffer();
    QVector<QPointF> points;
    for (auto _ : state) {
        points.clear();
        buffer.appendMinMaxPoints(0, points, kBinWidth, 0, kPlotSamples);
        benchmark::DoNotOptimize(points.data());
    }
    // A bin gives two points. Bin edges need not line up with the first and last sample, so up to
    // two extra bins pass: 4000 to 4004 points.
    if (points.size() < 2 * kBins || points.size() > 2 * (kBins + 2))
        state.SkipWithError("bins lost");
    state.SetItemsProcessed(state.iterations() * kPlotSamples);
}

// The same reduction written plainly: per bin, the minimum (without error
// values) and the maximum with their times.
void BM_PlainMinMaxLoop(benchmark::State& state)
{
    const XJDataBuffer& buffer = plotBuffer();
    std::vector<double> times(kPlotSamples);
    std::vector<double> values(kPlotSamples);
    for (int i = 0; i < kPlotSamples; ++i) {
        times[i] = i * 0.001;
        values[i] = buffer.sampleAt(quint64(i)).values[0];
    }
    QVector<QPointF> points;
    for (auto _ : state) {
        points.clear();
        int i = 0;
        while (i < kPlotSamples) {
            const double edge = std::ceil(times[i] / kBinWidth) * kBinWidth;
            double minimum = 1.2e300, maximum = -1.2e300, minimumTime = times[i], maximumTime = times[i];
            // A bin runs past its edge until it has a valid minimum, which also makes each pass
            // consume at least one sample. Sample 0 lies on edge 0 and is an error value, so the
            // first bin also takes sample 1; the next runs from sample 2 to 5000.
            for (; i < kPlotSamples && (times[i] <= edge || minimum > 1e300); ++i) {
                const double v = values[i];
                if (v < minimum && v > -1e10) {
                    minimum = v;
                    minimumTime = times[i];
                }
                // No error test is needed here, as any valid value in the bin exceeds -2e10.
                if (v > maximum) {
                    maximum = v;
                    maximumTime = times[i];
                }
            }
            // The minimum goes first even when the maximum came earlier, so x can step back within
            // a pair.
            points.append(QPointF(minimumTime, minimum));
            points.append(QPointF(maximumTime, maximum));
        }
        benchmark::DoNotOptimize(points.data());
    }
    state.SetItemsProcessed(state.iterations() * kPlotSamples);
}

BENCHMARK(BM_AppendBlocks)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MemcpyBlocks)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AppendMinMaxPoints)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainMinMaxLoop)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
