// The program logger with four threads writing to its file, beside fprintf
// of the same lines (time, thread, type, category, function, text) to a file
// by four threads; both also write every line to standard error, which goes
// to /dev/null. Each run counts the lines in its file afterwards.
#include "General/AppLogger.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLoggingCategory>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <string>
#include <sys/time.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcBench, "Sorvex.Bench")

namespace {

constexpr int kMessagesPerIteration = 1000;

std::string benchPath(const char* name)
{
    return (QDir::tempPath() + "/" + name).toStdString();
}

long countLines(const std::string& path)
{
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return -1;
    long lines = 0;
    char buffer[65536];
    std::size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
        for (std::size_t i = 0; i < got; ++i)
            lines += buffer[i] == '\n';
    }
    std::fclose(file);
    return lines;
}

void BM_AppLogger(benchmark::State& state)
{
    const std::string path = benchPath("sorvex-logger-bench.log");
    if (state.thread_index() == 0) {
        AppLogger::instance().setFileName(QString::fromStdString(path));
        AppLogger::instance().setEnabled(true);
        AppLogger::install();
    }
    long written = 0;
    // Each thread's lines differ from the others': equal lines of two
    // threads in a row would be written once with a repetition count.
    const int thread = state.thread_index();
    for (auto _ : state) {
        for (int i = 0; i < kMessagesPerIteration; ++i)
            qCInfo(lcBench).noquote() << "acquisition block" << i << "of" << thread << "forwarded to 3 sinks";
        written += kMessagesPerIteration;
    }
    state.SetItemsProcessed(written);
    // Every thread runs the same iterations; the others have left their
    // loops when thread 0 gets here.
    if (state.thread_index() == 0) {
        AppLogger::restore();
        AppLogger::instance().setEnabled(false);
        if (countLines(path) != long(state.iterations()) * kMessagesPerIteration * state.threads())
            state.SkipWithError("lines lost");
        std::remove(path.c_str());
    }
}

FILE* g_peerFile = nullptr;

void BM_Fprintf(benchmark::State& state)
{
    const std::string path = benchPath("sorvex-fprintf-bench.log");
    if (state.thread_index() == 0)
        g_peerFile = std::fopen(path.c_str(), "wb");
    const long tid = static_cast<long>(gettid());
    const int thread = state.thread_index();
    long written = 0;
    for (auto _ : state) {
        for (int i = 0; i < kMessagesPerIteration; ++i) {
            timeval now{};
            gettimeofday(&now, nullptr);
            std::tm local{};
            const std::time_t seconds = now.tv_sec;
            localtime_r(&seconds, &local);
            char stamp[32];
            std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local);
            // The same two copies as the logger: the file and standard error.
            std::fprintf(g_peerFile, "%s.%03d, %-5ld, %-8s, %s, %s: %s %d of %d %s\n", stamp, int(now.tv_usec / 1000),
                         tid, "info", "Sorvex.Bench", "BM_Fprintf", "acquisition block", i, thread,
                         "forwarded to 3 sinks");
            std::fprintf(stderr, "%s.%03d, %-5ld, %-8s, %s, %s: %s %d of %d %s\n", stamp, int(now.tv_usec / 1000), tid,
                         "info", "Sorvex.Bench", "BM_Fprintf", "acquisition block", i, thread, "forwarded to 3 sinks");
        }
        written += kMessagesPerIteration;
    }
    state.SetItemsProcessed(written);
    if (state.thread_index() == 0) {
        std::fclose(g_peerFile);
        g_peerFile = nullptr;
        if (countLines(path) != long(state.iterations()) * kMessagesPerIteration * state.threads())
            state.SkipWithError("lines lost");
        std::remove(path.c_str());
    }
}

BENCHMARK(BM_AppLogger)->Threads(4)->UseRealTime()->MinTime(0.5);
BENCHMARK(BM_Fprintf)->Threads(4)->UseRealTime()->MinTime(0.5);

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // The logger's second copy of every line goes nowhere.
    const int null = open("/dev/null", O_WRONLY);
    const int savedStderr = dup(STDERR_FILENO);
    dup2(null, STDERR_FILENO);
    close(null);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    dup2(savedStderr, STDERR_FILENO);
    return 0;
}
