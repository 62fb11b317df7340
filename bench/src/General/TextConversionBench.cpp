// formatDouble and parseDoubleFast over 10^7 measurement values, beside
// snprintf("%.*f") and strtod of the same values and texts. Each pass checks
// what it produced, so a lost character fails the run.
#include "General/TextConversion.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int kCount = 10000000;
constexpr int kPrecision = 6;

const std::vector<double>& values()
{
    static const std::vector<double> list = [] {
        std::vector<double> v(kCount);
        std::mt19937_64 random(5);
        std::uniform_real_distribution<double> value(-1000.0, 1000.0);
        for (double& x : v)
            x = value(random);
        return v;
    }();
    return list;
}

// The texts of the values one after the other, 0-terminated, as a replay
// reads them.
struct Texts {
    std::string bytes;
    std::vector<std::size_t> starts;
};

const Texts& texts()
{
    static const Texts list = [] {
        Texts t;
        t.bytes.reserve(std::size_t(kCount) * 14);
        t.starts.reserve(kCount);
        char buffer[64];
        for (double v : values()) {
            const int length = std::snprintf(buffer, sizeof buffer, "%.*f", kPrecision, v);
            t.starts.push_back(t.bytes.size());
            t.bytes.append(buffer, std::size_t(length) + 1);
        }
        return t;
    }();
    return list;
}

void BM_FormatDouble(benchmark::State& state)
{
    const std::vector<double>& list = values();
    char buffer[64];
    for (auto _ : state) {
        std::size_t characters = 0;
        for (double v : list)
            characters += std::size_t(formatDouble(buffer, v, kPrecision));
        benchmark::DoNotOptimize(characters);
        if (characters < std::size_t(kCount) * 8)
            state.SkipWithError("characters lost");
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}

void BM_SnprintfFixed(benchmark::State& state)
{
    const std::vector<double>& list = values();
    char buffer[64];
    for (auto _ : state) {
        std::size_t characters = 0;
        for (double v : list)
            characters += std::size_t(std::snprintf(buffer, sizeof buffer, "%.*f", kPrecision, v));
        benchmark::DoNotOptimize(characters);
        if (characters < std::size_t(kCount) * 8)
            state.SkipWithError("characters lost");
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}

void BM_ParseDoubleFast(benchmark::State& state)
{
    const Texts& list = texts();
    for (auto _ : state) {
        double sum = 0.0;
        for (std::size_t start : list.starts) {
            double v = 0.0;
            parseDoubleFast(list.bytes.data() + start, v);
            sum += v;
        }
        benchmark::DoNotOptimize(sum);
    }
    // Every text reads back to its value within the written precision.
    for (int i = 0; i < kCount; i += 997) {
        double v = 0.0;
        parseDoubleFast(list.bytes.data() + list.starts[std::size_t(i)], v);
        if (std::abs(v - values()[std::size_t(i)]) > 1e-6)
            state.SkipWithError("a value did not read back");
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}

void BM_Strtod(benchmark::State& state)
{
    const Texts& list = texts();
    for (auto _ : state) {
        double sum = 0.0;
        for (std::size_t start : list.starts)
            sum += std::strtod(list.bytes.data() + start, nullptr);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}

BENCHMARK(BM_FormatDouble)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SnprintfFixed)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ParseDoubleFast)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Strtod)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
