// Parsing and writing a document of about 1 MB, beside nlohmann::json;
// and the writes of both timed in turn on documents parsed once, so that a
// burst of load or a heap laid out otherwise in one benchmark than in the
// next does not decide the ratio (vs_nlohmann: the median of the pairs'
// nlohmann time / ours).
#include "Base/XJJsonReader.h"
#include "Base/XJJsonWriter.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Records of the kind a sensor reports: numbers, short and long texts with
// escapes and non-ASCII letters, flags, nested objects and arrays.
const std::string& Document()
{
    static const std::string text = [] {
        std::string out = "[\n";
        for (int i = 0; out.size() < (1u << 20); ++i) {
            if (i > 0) {
                out += ",\n";
            }
            out += "  {\"id\": " + std::to_string(i) + ", \"name\": \"sensor-" + std::to_string(i) +
                   "\", \"value\": " + std::to_string(i * 0.123456789) + ", \"exp\": -1.25e-7" +
                   ", \"ok\": " + (i % 2 ? "true" : "false") +
                   ", \"tags\": [\"a\", \"bc\", \"def\", \"\\u00e9t\\u00e9\"]" +
                   ", \"pos\": {\"x\": 1.5, \"y\": -2.25, \"z\": " + std::to_string(i % 1000) + "}" +
                   ", \"note\": \"Gr\xC3\xBC\xC3\x9F"
                   "e \\\"quoted\\\"\\n\\tline \xE2\x9C\x93\"" +
                   ", \"none\": null, \"samples\": [" + std::to_string(i) + ", " + std::to_string(i * 2) + ", " +
                   std::to_string(i * 3) + ", 0.5, 1e3]}";
        }
        out += "\n]\n";
        return out;
    }();
    return text;
}

void BM_JsonParse_Nivora(benchmark::State& state)
{
    const std::string& text = Document();
    for (auto _ : state) {
        json::UnknownElement element = ParseJsonText(text.data(), static_cast<int>(text.size()));
        benchmark::DoNotOptimize(element);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}

void BM_JsonParse_Nlohmann(benchmark::State& state)
{
    const std::string& text = Document();
    for (auto _ : state) {
        nlohmann::json element = nlohmann::json::parse(text);
        benchmark::DoNotOptimize(element);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}

void NivoraWrite(benchmark::State& state, bool indent)
{
    const std::string& text = Document();
    const json::UnknownElement element = ParseJsonText(text.data(), static_cast<int>(text.size()));
    size_t bytes = 0;
    for (auto _ : state) {
        std::ostringstream out;
        json::Writer::Write(element, out, indent);
        bytes = static_cast<size_t>(out.tellp());
        benchmark::DoNotOptimize(bytes);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
    state.counters["output_bytes"] = double(bytes);
}

void NlohmannWrite(benchmark::State& state, bool indent)
{
    const nlohmann::json element = nlohmann::json::parse(Document());
    size_t bytes = 0;
    for (auto _ : state) {
        const std::string out = indent ? element.dump(1, '\t') : element.dump();
        bytes = out.size();
        benchmark::DoNotOptimize(bytes);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
    state.counters["output_bytes"] = double(bytes);
}

void BM_JsonWriteCompact_Nivora(benchmark::State& state)
{
    NivoraWrite(state, false);
}

void BM_JsonWriteCompact_Nlohmann(benchmark::State& state)
{
    NlohmannWrite(state, false);
}

void BM_JsonWriteIndented_Nivora(benchmark::State& state)
{
    NivoraWrite(state, true);
}

void BM_JsonWriteIndented_Nlohmann(benchmark::State& state)
{
    NlohmannWrite(state, true);
}

void BM_JsonWritePairs(benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    const bool indent = state.range(0) != 0;
    const std::string& text = Document();
    const json::UnknownElement ours = ParseJsonText(text.data(), static_cast<int>(text.size()));
    const nlohmann::json peer = nlohmann::json::parse(text);
    constexpr int kPairs = 21;
    std::vector<double> ratios;
    std::vector<double> oursMs;
    std::vector<double> peerMs;
    size_t oursBytes = 0;
    size_t peerBytes = 0;
    auto ms = [](Clock::time_point a, Clock::time_point b) {
        return std::chrono::duration<double, std::milli>(b - a).count();
    };
    for (auto _ : state) {
        for (int pair = 0; pair < kPairs; ++pair) {
            const Clock::time_point t0 = Clock::now();
            std::ostringstream out;
            json::Writer::Write(ours, out, indent);
            oursBytes = static_cast<size_t>(out.tellp());
            const Clock::time_point t1 = Clock::now();
            const std::string dumped = indent ? peer.dump(1, '\t') : peer.dump();
            peerBytes = dumped.size();
            const Clock::time_point t2 = Clock::now();
            benchmark::DoNotOptimize(oursBytes);
            benchmark::DoNotOptimize(peerBytes);
            oursMs.push_back(ms(t0, t1));
            peerMs.push_back(ms(t1, t2));
            ratios.push_back(ms(t1, t2) / ms(t0, t1));
        }
        double total = 0.0;
        for (double t : oursMs) {
            total += t;
        }
        state.SetIterationTime(total / 1000.0);
    }
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v.empty() ? 0.0 : v[v.size() / 2];
    };
    state.counters["ours_ms"] = median(oursMs);
    state.counters["nlohmann_ms"] = median(peerMs);
    state.counters["vs_nlohmann"] = median(ratios);
    state.counters["output_bytes"] = double(oursBytes);
    state.counters["nlohmann_output_bytes"] = double(peerBytes);
}

}  // namespace

BENCHMARK(BM_JsonParse_Nivora)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JsonParse_Nlohmann)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JsonWriteCompact_Nivora)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JsonWriteCompact_Nlohmann)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JsonWriteIndented_Nivora)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JsonWriteIndented_Nlohmann)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JsonWritePairs)
    ->ArgName("indented")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
