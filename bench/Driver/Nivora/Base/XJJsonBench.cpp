// Parsing and writing a document of about 1 MB, beside nlohmann::json;
// and the parses and writes of both timed in turn, the side that goes first
// changing with every pair, so that a burst of load, a warm cache or a heap
// laid out otherwise in one benchmark than in the next does not decide the
// ratio (vs_nlohmann: the median of the pairs' nlohmann time / ours). Every
// benchmark first checks that both sides hold the same document: ours written
// out and read back by nlohmann equals nlohmann's own parse, and so do both
// written texts.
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

std::string NivoraText(const json::UnknownElement& element, bool indent)
{
    std::ostringstream out;
    json::Writer::Write(element, out, indent);
    return out.str();
}

// Whether our parse of the document holds what nlohmann's does, and whether our
// text of it (compact or indented) reads back as the same document.
bool SameDocument(const json::UnknownElement& ours, const nlohmann::json& peer)
{
    for (bool indent : {false, true}) {
        const nlohmann::json back = nlohmann::json::parse(NivoraText(ours, indent), nullptr, false);
        if (back.is_discarded() || back != peer) {
            return false;
        }
    }
    return true;
}

// Checked once per run: the parse benchmarks and the write benchmarks all use it.
bool DocumentsAgree()
{
    static const bool agree = [] {
        const std::string& text = Document();
        const nlohmann::json peer = nlohmann::json::parse(text);
        return SameDocument(ParseJsonText(text.data(), static_cast<int>(text.size())), peer) &&
               nlohmann::json::parse(peer.dump()) == peer && nlohmann::json::parse(peer.dump(1, '\t')) == peer;
    }();
    return agree;
}

bool CheckDocuments(benchmark::State& state)
{
    if (!DocumentsAgree()) {
        state.SkipWithError("our document differs from nlohmann's");
        return false;
    }
    return true;
}

void BM_JsonParse_Nivora(benchmark::State& state)
{
    if (!CheckDocuments(state)) {
        return;
    }
    const std::string& text = Document();
    for (auto _ : state) {
        json::UnknownElement element = ParseJsonText(text.data(), static_cast<int>(text.size()));
        benchmark::DoNotOptimize(element);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}

void BM_JsonParse_Nlohmann(benchmark::State& state)
{
    if (!CheckDocuments(state)) {
        return;
    }
    const std::string& text = Document();
    for (auto _ : state) {
        nlohmann::json element = nlohmann::json::parse(text);
        benchmark::DoNotOptimize(element);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}

void NivoraWrite(benchmark::State& state, bool indent)
{
    if (!CheckDocuments(state)) {
        return;
    }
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
    if (!CheckDocuments(state)) {
        return;
    }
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

using Clock = std::chrono::steady_clock;

double Ms(Clock::time_point a, Clock::time_point b)
{
    return std::chrono::duration<double, std::milli>(b - a).count();
}

// Both sides' work timed in pairs, ours first in even pairs and second in odd
// ones; the figures are the medians.
template <typename Ours, typename Peer>
void RunPairs(benchmark::State& state, Ours ours, Peer peer)
{
    constexpr int kPairs = 21;
    std::vector<double> ratios;
    std::vector<double> oursMs;
    std::vector<double> peerMs;
    for (auto _ : state) {
        for (int pair = 0; pair < kPairs; ++pair) {
            double mine = 0.0;
            double theirs = 0.0;
            for (int turn = 0; turn < 2; ++turn) {
                const bool oursNow = (turn == 0) == (pair % 2 == 0);
                const Clock::time_point t0 = Clock::now();
                if (oursNow) {
                    ours();
                } else {
                    peer();
                }
                (oursNow ? mine : theirs) = Ms(t0, Clock::now());
            }
            oursMs.push_back(mine);
            peerMs.push_back(theirs);
            ratios.push_back(theirs / mine);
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
    state.counters["meets_floor_vs_nlohmann"] = median(ratios) >= 1.0 ? 1.0 : 0.0;
}

void BM_JsonParsePairs(benchmark::State& state)
{
    if (!CheckDocuments(state)) {
        return;
    }
    const std::string& text = Document();
    RunPairs(
        state,
        [&text] {
            json::UnknownElement element = ParseJsonText(text.data(), static_cast<int>(text.size()));
            benchmark::DoNotOptimize(element);
        },
        [&text] {
            nlohmann::json element = nlohmann::json::parse(text);
            benchmark::DoNotOptimize(element);
        });
}

void BM_JsonWritePairs(benchmark::State& state)
{
    if (!CheckDocuments(state)) {
        return;
    }
    const bool indent = state.range(0) != 0;
    const std::string& text = Document();
    const json::UnknownElement ours = ParseJsonText(text.data(), static_cast<int>(text.size()));
    const nlohmann::json peer = nlohmann::json::parse(text);
    size_t oursBytes = 0;
    size_t peerBytes = 0;
    RunPairs(
        state,
        [&] {
            std::ostringstream out;
            json::Writer::Write(ours, out, indent);
            oursBytes = static_cast<size_t>(out.tellp());
            benchmark::DoNotOptimize(oursBytes);
        },
        [&] {
            const std::string dumped = indent ? peer.dump(1, '\t') : peer.dump();
            peerBytes = dumped.size();
            benchmark::DoNotOptimize(peerBytes);
        });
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
BENCHMARK(BM_JsonParsePairs)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JsonWritePairs)
    ->ArgName("indented")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
