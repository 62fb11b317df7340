// The limit-monitoring chain on 10 s of generated data at 80000 samples per
// second, the page's whole rebuild of that input (generated, run through
// the four stages and drawn), and the protocol loader on 800001 recording
// lines, each beside a plain peer over the same data.
#include "Dialogs/KH168x/DialogKH168x.h"
#include "Dialogs/KH168x/DialogKH168xState.h"
#include "Dialogs/KH168x/LimitSimulation.h"
#include "ui_DialogKH168x.h"

#include "Flankpane/flankpane.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDoubleSpinBox>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>

using namespace LimitSimulation;

namespace {

// The three numbers are the ones PageLoadTestData sets as dynamic maximum, range start and range
// span, so both benchmarks start from the same settings.
struct Input {
    std::vector<double> times, values;
    Input() { generateTestData(8000.0, 2.0, 8.0, times, values); }
};

// Built on the first call and kept until exit. Callers fetch it before their timed loop, so
// generating the signal stays out of their time.
const Input& input()
{
    static const Input data;
    return data;
}

// Samples per pixel of a 1000-pixel plot over the whole signal.
constexpr double kStep = double(kMaxSamples) / 1000.0;

// Each stage reads the result of the one before: values to detector, detector to limits, limits to
// timed, timed to output. The order of the calls is therefore fixed.
void StagesWithDecimation(benchmark::State& state)
{
    const Input& in = input();
    std::vector<double> detector, minima, maxima;
    std::vector<int> limits, timed, output;
    for (auto _ : state) {
        dynamicHighPass(in.times, in.values, 100.0, 80000.0, detector);
        // The limits are tested against the high-passed detector, not in.values. They differ from
        // the 4 to 8 with 0.5 hysteresis of PageLoadTestData, so the two need not switch at the
        // same samples.
        evaluateLimits(3, detector, -1.0, 1.0, 0.1, limits);
        // Delay and hold are in milliseconds here: 50 and 200 match the page's texts 0.05 and 0.2,
        // which are seconds.
        applyTimeConditions(in.times, limits, 50.0, 200.0, timed);
        applyOutputType(1, timed, output);
        // Four curves are thinned as for a plot; limits is only an intermediate. A step of 800.001
        // spreads 800001 samples over 1000 pixels. The summed sizes give DoNotOptimize a result
        // that depends on all four calls.
        std::size_t points = decimateMinMax(in.times, in.values, kStep).size();
        points += decimateMinMax(in.times, detector, kStep).size();
        points += decimateMinMax(in.times, timed, kStep).size();
        points += decimateMinMax(in.times, output, kStep).size();
        benchmark::DoNotOptimize(points);
        // The chain must yield one output per input sample. SkipWithError does not leave the loop
        // by itself, hence the break.
        if (output.size() != in.times.size()) {
            state.SkipWithError("samples lost");
            break;
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(in.times.size()));
}
BENCHMARK(StagesWithDecimation)->Unit(benchmark::kMillisecond);

// One scan of the raw values for their extremes, without stages or decimation, as a floor to read
// the chain's rate against.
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

// Fills vectors of its own, since those of input() are const and shared.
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

// The page on its limit-monitoring tab, shown, with the four sections open:
// dynamic detector at 100 Hz, window (exit) 4 to 8 mm with 0.5 mm
// hysteresis, 50 ms delay, 200 ms hold, NPN normally open.
void PageLoadTestData(benchmark::State& state)
{
    DialogKH168x page(nullptr, nullptr, nullptr);
    page.state().m_dynamicMax = 8000.0;
    page.state().m_dynamicValue = 100.0;
    page.state().m_measuringRangeStart = 2.0;
    page.state().m_measuringRangeSpan = 8.0;
    page.state().m_detectorType = 3;
    page.state().m_limitType = 3;
    page.state().m_delayTimeText = QStringLiteral("0.05");
    page.state().m_holdTimeText = QStringLiteral("0.2");
    page.state().m_outputType = 1;
    Ui_DialogKH168x* ui = page.form();
    ui->doubleSpinBoxThresholdA->setValue(4.0);
    ui->doubleSpinBoxThresholdB->setValue(8.0);
    ui->doubleSpinBoxHysteresis->setValue(0.5);
    for (Flankpane* section : {ui->flankpaneDetectorSettings, ui->flankpaneLimitTypeSettings,
                               ui->flankpaneTimeConditionSettings, ui->flankpaneOutputTypeSettings})
        section->setCollapsed(false, false);
    page.onShowSelectedTab(DialogKH168xMenuControl::LIMIT_MONITORING);
    page.resize(1400, 1400);
    page.show();
    // Handles pending show and resize events now, so that they do not fall into the timed loop.
    QApplication::processEvents();
    // One load runs untimed, so that first-use work is done before measuring starts.
    page.loadTestData(QString());
    QApplication::processEvents();
    for (auto _ : state) {
        page.loadTestData(QString());
        if (page.outputStates().size() != std::size_t(kMaxSamples)) {
            state.SkipWithError("samples lost");
            break;
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kMaxSamples);
}
BENCHMARK(PageLoadTestData)->Unit(benchmark::kMillisecond);

// The folder object owns the file: destroying it deletes the recording, so it has to live as long
// as path is used.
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
            // 80 samples share a millisecond at 80000 per second; the last index, 800000, gives
            // 10000 ms.
            const int ms = i / 80;
            // Samples within a millisecond are 12 whole microseconds apart, so the stamps keep
            // rising: the last sits at 948, before the next millisecond. For i = 100, ms is 1, the
            // fraction 1000 + 20 * 12 = 001240 and the value 2.8000.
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
        // A new QFile per iteration starts reading at the top again; opening it is part of the
        // measured time.
        QFile qfile(file.path);
        qfile.open(QIODevice::ReadOnly);
        const ProtocolResult result = loadProtocol(qfile, 80000.0, times, values);
        // The two header lines must count neither as values nor as unreadable. The exact size also
        // fails if a load appends to the previous iteration's values.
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
            // The value follows the last separator. getline leaves the carriage return in place,
            // and strtod stops there. Unlike loadProtocol, this peer produces no times.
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

int main(int argc, char** argv)
{
    // Must precede QApplication, which picks its platform when constructed. The final 0 keeps a
    // value already set in the environment.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // The offscreen platform's note on every shown window.
    setenv("QT_LOGGING_RULES", "qt.qpa.*=false", 0);
    QApplication app(argc, argv);
    // The page keeps its layout settings; they go to a folder of this run.
    QTemporaryDir settings;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings.path());
    QCoreApplication::setOrganizationName(QStringLiteral("Veltrana"));
    QCoreApplication::setApplicationName(QStringLiteral("SorvexBench"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
