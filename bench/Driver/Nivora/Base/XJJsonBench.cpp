// Parsing and writing a document of about 1 MB, beside nlohmann::json.
#include "Base/XJJsonReader.h"
#include "Base/XJJsonWriter.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <sstream>
#include <string>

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

}  // namespace

BENCHMARK(BM_JsonParse_Nivora)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JsonParse_Nlohmann)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JsonWriteCompact_Nivora)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JsonWriteCompact_Nlohmann)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JsonWriteIndented_Nivora)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JsonWriteIndented_Nlohmann)->Unit(benchmark::kMillisecond);
