// The measurement page's chain at 1 MHz, one channel, 30 ms blocks: the unit
// scaler in front of a DataBufferSink, active (each sample passes alone)
// beside neutral (the block passes whole). Each run checks the buffer.
#include "DAQ/signalsamplesource.h"
#include "DAQ/signalscaler.h"

#include <benchmark/benchmark.h>

namespace {

constexpr int kBlockSamples = 30000;  // 30 ms at 1 MHz
constexpr int kBlocksPerFill = 100;

XJDataBuffer makeBlock()
{
    XJDataBuffer block(1, 0);
    block.setChannelInfos(ChannelInfos(1, 1e6, "bench"));
    SignalSample sample(1, 0);
    for (int i = 0; i < kBlockSamples; ++i) {
        sample.timestamp = i * 0.001;
        sample.values[0] = i * 0.5;
        block.appendSample(sample);
    }
    return block;
}

void runChain(benchmark::State& state, bool active)
{
    const XJDataBuffer block = makeBlock();
    SignalSampleSource stream;
    SignalScaler scaler(1);
    XJDataBuffer buffer(1, 0);
    DataBufferSink sink(&buffer);
    stream.addSink(&scaler);
    scaler.addSink(&sink);
    stream.setChannelInfos(block.channelInfos());
    SignalScaler::ValueList factors;
    factors.append(active ? 25.4 : 1.0);
    scaler.setFactors(factors);
    // Room reserved and touched once, as a page's buffer is after its first
    // fill; both paths start alike.
    buffer.reserve(quint64(kBlocksPerFill) * kBlockSamples);
    for (int i = 0; i < kBlocksPerFill; ++i)
        buffer.append(block);
    buffer.clear();
    const double expected = active ? 1234 * 0.5 * 25.4 : 1234 * 0.5;
    int blocks = 0;
    bool ok = true;
    for (auto _ : state) {
        if (blocks == kBlocksPerFill) {
            state.PauseTiming();
            ok = ok && buffer.sampleCount() == quint64(kBlocksPerFill) * kBlockSamples &&
                 buffer[quint64(kBlockSamples) * 42 + 1234].values[0] == expected;
            buffer.clear();
            blocks = 0;
            state.ResumeTiming();
        }
        stream.forwardBuffer(block);
        ++blocks;
    }
    ok = ok && buffer.sampleCount() == quint64(blocks) * kBlockSamples &&
         (blocks == 0 || buffer[quint64(blocks - 1) * kBlockSamples + 1234].values[0] == expected);
    if (!ok)
        state.SkipWithError("samples lost or wrong");
    state.SetItemsProcessed(state.iterations() * kBlockSamples);
}

void BM_ChainActiveScaler(benchmark::State& state)
{
    runChain(state, true);
}

void BM_ChainNeutralBlock(benchmark::State& state)
{
    runChain(state, false);
}

BENCHMARK(BM_ChainActiveScaler)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChainNeutralBlock)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
