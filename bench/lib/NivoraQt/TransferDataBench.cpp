// transferData as the acquisition worker calls it: frames of three values and
// a state word whose eight one-bit fields become outputs of their own, taken
// from the fake driver 1000 frames a call. Beside it the raw TransferDataTS
// of the same frames into a buffer that is reused. Both count heap
// allocations per call once the buffers have their size; the expansion
// must not allocate, and every frame must come out whole.
#include "FakeNivora.h"

#include "NivoraQt/SensorInstance.h"

#include "Nivora.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace {

std::atomic<bool> g_countAllocations{false};
std::atomic<long> g_allocations{0};

constexpr int kFrames = 1000;
constexpr int kFrameValues = 4;  // three values and the state word
constexpr int kStateFields = 8;
constexpr int kOutputValues = kFrameValues + kStateFields;
const std::vector<double> kFrame = {1.5, -2.25, 3.0, double(0xA5)};

std::string stateDescription()
{
    std::string text;
    for (int bit = 0; bit < kStateFields; ++bit) {
        char line[64];
        std::snprintf(line, sizeof line, "0x%08x: Field %d:off|on\r\n", 1u << bit, bit);
        text += line;
    }
    return text;
}

// A sensor of the fake driver that always has kFrames frames waiting.
struct StreamingSensor {
    StreamingSensor()
    {
        FakeNivora::reset();
        FakeNivora::onCommand("Get_SensorStateDescription", [](FakeNivora::Instance& in) {
            in.setText("SA_StateSignalName", "State");
            in.setText("SA_SensorStateDescription", stateDescription());
            return 0;
        });
        FakeNivora::onCommand("Get_TransmittedDataInfo", [](FakeNivora::Instance& in) {
            in.setInt("IA_ValuesPerFrame", kFrameValues);
            for (int i = 1; i <= kFrameValues; ++i)
                in.setText("IA_Scaled_Name" + std::to_string(i), i == kFrameValues ? "State" : "Value");
            return 0;
        });
        instance = std::make_unique<NivoraQt::SensorInstance>(49, 0);
        instance->openSensor();
        NivoraQt::TransmittedDataInfo info;
        instance->transmittedDataInfo(&info);
        FakeNivora::instance(instance->handle())->setEndlessFrames(kFrame, kFrames);
    }
    NivoraQt::SensorInstance& sensor() { return *instance; }
    std::unique_ptr<NivoraQt::SensorInstance> instance;
};

void TransferDataExpanded(benchmark::State& state)
{
    StreamingSensor streaming;
    QVector<double> values;
    double stamp = 0.0;
    streaming.sensor().transferData(&values, &stamp);  // the buffers take their size
    long lost = 0;
    g_allocations = 0;
    g_countAllocations = true;
    for (auto _ : state) {
        streaming.sensor().transferData(&values, &stamp);
        if (values.size() != kFrames * kOutputValues || values[kOutputValues + 3] != kFrame[3] ||
            values[kOutputValues + 4] != 1.0 || values[kOutputValues + 5] != 0.0)
            ++lost;
        benchmark::DoNotOptimize(values.constData());
    }
    g_countAllocations = false;
    state.counters["ns_per_frame"] = benchmark::Counter(double(state.iterations()) * kFrames,
                                                        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["allocations_per_call"] = double(g_allocations.load()) / double(state.iterations());
    if (lost > 0)
        state.SkipWithError("frames came out incomplete");
    else if (g_allocations.load() > 0)
        state.SkipWithError("transferData allocates on the heap per call");
}
BENCHMARK(TransferDataExpanded)->Unit(benchmark::kMicrosecond);

void RawTransferDataTS(benchmark::State& state)
{
    StreamingSensor streaming;
    const int handle = streaming.sensor().handle();
    std::vector<double> buffer(size_t(kFrames * kFrameValues));
    long lost = 0;
    g_allocations = 0;
    g_countAllocations = true;
    for (auto _ : state) {
        int available = 0;
        DataAvail(handle, &available);
        int read = 0;
        double stamp = 0.0;
        TransferDataTS(handle, nullptr, buffer.data(), available, &read, &stamp);
        if (read != kFrames * kFrameValues)
            ++lost;
        benchmark::DoNotOptimize(buffer.data());
    }
    g_countAllocations = false;
    state.counters["ns_per_frame"] = benchmark::Counter(double(state.iterations()) * kFrames,
                                                        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["allocations_per_call"] = double(g_allocations.load()) / double(state.iterations());
    if (lost > 0)
        state.SkipWithError("frames lost");
}
BENCHMARK(RawTransferDataTS)->Unit(benchmark::kMicrosecond);

// Both in turn within one loop, so that the load of a shared machine weighs
// on both alike: the ratio of their times per frame.
void ExpandedOverRaw(benchmark::State& state)
{
    StreamingSensor expanded;
    StreamingSensor raw;  // a second instance of the same stream
    QVector<double> values;
    double stamp = 0.0;
    expanded.sensor().transferData(&values, &stamp);
    std::vector<double> buffer(size_t(kFrames * kFrameValues));
    const int handle = raw.sensor().handle();
    double expandedNs = 0.0;
    double rawNs = 0.0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        expanded.sensor().transferData(&values, &stamp);
        auto t1 = std::chrono::steady_clock::now();
        int available = 0;
        DataAvail(handle, &available);
        int read = 0;
        TransferDataTS(handle, nullptr, buffer.data(), available, &read, &stamp);
        auto t2 = std::chrono::steady_clock::now();
        expandedNs += std::chrono::duration<double, std::nano>(t1 - t0).count();
        rawNs += std::chrono::duration<double, std::nano>(t2 - t1).count();
        benchmark::DoNotOptimize(values.constData());
        benchmark::DoNotOptimize(buffer.data());
    }
    state.counters["ratio"] = rawNs > 0.0 ? expandedNs / rawNs : 0.0;
    state.counters["expanded_ns_per_frame"] = expandedNs / (double(state.iterations()) * kFrames);
    state.counters["raw_ns_per_frame"] = rawNs / (double(state.iterations()) * kFrames);
}
BENCHMARK(ExpandedOverRaw)->Unit(benchmark::kMicrosecond);

}  // namespace

// Every heap allocation of the process while a benchmark counts.
void* operator new(std::size_t size)
{
    if (g_countAllocations.load(std::memory_order_relaxed))
        g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}

void operator delete(void* p) noexcept
{
    std::free(p);
}

void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}
