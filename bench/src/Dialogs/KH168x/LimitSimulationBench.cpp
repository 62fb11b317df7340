// The limit-monitoring chain on 10 s of generated data at 80000 samples per
// second, and the protocol loader on 800001 recording lines, each beside a
// plain peer over the same data.
#include "Dialogs/KH168x/LimitSimulation.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>

using namespace LimitSimulation;

namespace {

struct Input {
    std::vector<double> times, values;
    Input() { generateTestData(8000.0, 2.0, 8.0, times, values); }
};

const Input& input()
{
    static const Input data;
    return data;
}

// Samples per pixel of a 1000-pixel plot over the whole signal.
constexpr double kStep = double(kMaxSamples) / 1000.0;

void StagesWithDecimation(benchmark::State& state)
{
    const Input& in = input();
    std::vector<double> detector, minima, maxima;
    std::vector<int> limits, timed, output;
    for (auto _ : state) {
        dynamicHighPass(in.times, in.values, 100.0, 80000.0, detector);
        evaluateLimits(3, detector, -1.0, 1.0, 0.1, limits);
        applyTimeConditions(in.times, limits, 50.0, 200.0, timed);
        applyOutputType(1, timed, output);
        std::size_t points = decimateMinMax(in.times, in.values, kStep).size();
        points += decimateMinMax(in.times, detector, kStep).size();
        points += decimateMinMax(in.times, timed, kStep).size();
        points += decimateMinMax(in.times, output, kStep).size();
        benchmark::DoNotOptimize(points);
        if (output.size() != in.times.size()) {
            state.SkipWithError("samples lost");
            break;
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(in.times.size()));
}
BENCHMARK(StagesWithDecimation)->Unit(benchmark::kMillisecond);

void MinMaxElementPeer(benchmark::State& state)
{
    const Input& in = input();
    for (auto _ : state) {
        auto range = std::minmax_element(in.values.begin(), in.values.end());
        benchmark::DoNotOptimize(range);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(in.times.size()));
}
BENCHMARK(MinMaxElementPeer)->Unit(benchmark::kMillisecond);

void GenerateTestData(benchmark::State& state)
{
    std::vector<double> times, values;
    for (auto _ : state) {
        generateTestData(8000.0, 2.0, 8.0, times, values);
        if (values.size() != std::size_t(kMaxSamples)) {
            state.SkipWithError("samples lost");
            break;
        }
    }
}
BENCHMARK(GenerateTestData)->Unit(benchmark::kMillisecond);

struct Recording {
    QTemporaryDir folder;
    QString path;
    Recording()
    {
        path = folder.filePath(QStringLiteral("recording.csv"));
        std::ofstream out(path.toStdString());
        out << "# Sorvex V1\r\n# Date; Time; Distance (mm)\r\n";
        char line[96];
        for (int i = 0; i < kMaxSamples; ++i) {
            const int ms = i / 80;
            std::snprintf(line, sizeof line, "2026-12-19; 15:%02d:%02d.%06d; %.4f\r\n", (ms / 60000) % 60,
                          (ms / 1000) % 60, (ms % 1000) * 1000 + (i % 80) * 12, 2.0 + (i % 1000) * 0.008);
            out << line;
        }
    }
};

const Recording& recording()
{
    static const Recording file;
    return file;
}

void LoadProtocol(benchmark::State& state)
{
    const Recording& file = recording();
    std::vector<double> times, values;
    for (auto _ : state) {
        QFile qfile(file.path);
        qfile.open(QIODevice::ReadOnly);
        const ProtocolResult result = loadProtocol(qfile, 80000.0, times, values);
        if (values.size() != std::size_t(kMaxSamples) || !result.unreadableLines.isEmpty()) {
            state.SkipWithError("lines lost");
            break;
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kMaxSamples);
}
BENCHMARK(LoadProtocol)->Unit(benchmark::kMillisecond);

void GetlineStrtodPeer(benchmark::State& state)
{
    const Recording& file = recording();
    std::vector<double> values;
    values.reserve(kMaxSamples);
    for (auto _ : state) {
        values.clear();
        std::ifstream in(file.path.toStdString());
        std::string line;
        while (std::getline(in, line)) {
            if (line.empty() || line[0] == '#')
                continue;
            const std::size_t at = line.rfind("; ");
            values.push_back(std::strtod(line.c_str() + at + 2, nullptr));
        }
        if (values.size() != std::size_t(kMaxSamples)) {
            state.SkipWithError("lines lost");
            break;
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kMaxSamples);
}
BENCHMARK(GetlineStrtodPeer)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
