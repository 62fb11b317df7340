// What a recording costs: CSVWriter takes 200 ms of 100 kHz data, 8 channels
// at precision 6, as the stream hands it over (writeBuffer) and writes it
// in one pass, beside fprintf writing the same lines with "%10.6f" from the
// same buffer to the same kind of file. A recording keeps every digit a
// value carries, so the inputs are exact: multiples of 1/64, which have at
// most six decimals in binary as in text. Channels 0-3 are floats (a bus
// sensor's values: the writer's float path), channels 4-7 doubles that are
// no float (its double path). Both runs count the lines of their file
// afterwards; a setup step compares both texts row by row and value by
// value and fails at the first difference.
#include "DAQ/csvwriter.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <string>

namespace {

constexpr int kChannels = 8;
constexpr int kPassSamples = 20000;  // 200 ms at 100 kHz
constexpr double kStart = 1705316400000.0;

QString benchBase(const char* name)
{
    return QDir::tempPath() + "/" + name;
}

// Exact in binary and in six decimals; no rounding on either side. Below 16
// a float's shortest digits are all six decimals; above 2^18 an odd count of
// 64ths needs 25 bits, no float.
double valueAt(int i, int c)
{
    const int n = (i * 7 + c * 13) % 100000;
    return c < 4 ? double(n % 2048) / 64.0 - 16.0 : 262144.0 * (c - 2) + double(2 * n + 1) / 64.0;
}

XJDataBuffer passBlock(int pass)
{
    XJDataBuffer block(kChannels, 0);
    block.setChannelInfos(ChannelInfos(kChannels, 100000.0, "bench"));
    block.reserve(kPassSamples);
    SignalSample sample(kChannels, 0);
    for (int i = 0; i < kPassSamples; ++i) {
        const int n = pass * kPassSamples + i;
        sample.timestamp = kStart + n * 0.01;
        for (int c = 0; c < kChannels; ++c)
            sample.values[c] = valueAt(n, c);
        block.appendSample(sample);
    }
    return block;
}

long countDataLines(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    long lines = 0;
    while (!file.atEnd()) {
        const QByteArray line = file.readLine();
        if (!line.startsWith('#'))
            ++lines;
    }
    return lines;
}

// The peer: the date text cached per second, the rest by fprintf.
struct PeerWriter {
    FILE* file = nullptr;
    long long second = -1;
    char date[16] = {};
    int hour = 0;

    void line(double ms, const double* values)
    {
        const double rounded = std::floor((ms + 0.0005) * 1000.0) / 1000.0;
        const long long s = static_cast<long long>(std::floor(rounded / 1000.0));
        if (s != second) {
            const std::time_t t = static_cast<std::time_t>(s);
            std::tm local{};
            localtime_r(&t, &local);
            std::strftime(date, sizeof date, "%Y-%m-%d", &local);
            hour = local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec;
            second = s;
        }
        const long long micro = static_cast<long long>(std::llround((rounded - double(s) * 1000.0) * 1000.0));
        std::fprintf(file,
                     "%s; %02d:%02d:%02d.%06lld; %.3f; %10.6f; %10.6f; %10.6f; %10.6f; %10.6f; %10.6f; %10.6f; "
                     "%10.6f\r\n",
                     date, hour / 3600, hour / 60 % 60, hour % 60, micro, ms, values[0], values[1], values[2],
                     values[3], values[4], values[5], values[6], values[7]);
    }
    // One pass over the buffer the writer is handed.
    void pass(const XJDataBuffer& block)
    {
        double values[kChannels];
        for (quint64 i = 0; i < block.sampleCount(); ++i) {
            for (int c = 0; c < kChannels; ++c)
                values[c] = block.valueAt(i, c);
            line(block.timestampAt(i), values);
        }
    }
};

CSVWriter* makeWriter(const QString& base)
{
    auto* writer = new CSVWriter(base);
    writer->setSeparator(1);
    writer->setPrecisions(QVector<int>(kChannels, 6));
    writer->setHeader(
        {{QStringLiteral("YYYY-MM-DD date"), QStringLiteral("DAQ-Time"), QStringLiteral("Epoch time (ms)")}});
    return writer;
}

void BM_CSVWriterPass(benchmark::State& state)
{
    const QString base = benchBase("sorvex-csv-bench");
    QFile::remove(base + ".csv");
    CSVWriter* writer = makeWriter(base);
    writer->setChannelInfos(ChannelInfos(kChannels, 100000.0, "bench"));
    const XJDataBuffer block = passBlock(0);
    long passes = 0;
    bool ok = true;
    for (auto _ : state) {
        writer->writeBuffer(block);
        ok = writer->writePending() && ok;
        ++passes;
    }
    delete writer;
    if (!ok || countDataLines(base + ".csv") != passes * kPassSamples)
        state.SkipWithError("lines lost");
    state.SetItemsProcessed(passes * kPassSamples);
    state.counters["ms_per_pass"] =
        benchmark::Counter(double(passes), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    QFile::remove(base + ".csv");
}

void BM_FprintfLines(benchmark::State& state)
{
    const QString path = benchBase("sorvex-fprintf-csv-bench.csv");
    PeerWriter peer;
    peer.file = std::fopen(path.toLocal8Bit().constData(), "ab");
    // A buffer as large as the writer's text stream flushes (16 KiB) and more.
    static char buffer[1 << 16];
    std::setvbuf(peer.file, buffer, _IOFBF, sizeof buffer);
    std::fputs("# Sorvex V0.0.0.0\r\n# YYYY-MM-DD date; DAQ-Time; Epoch time (ms)\r\n", peer.file);
    const XJDataBuffer block = passBlock(0);
    long passes = 0;
    for (auto _ : state) {
        peer.pass(block);
        std::fflush(peer.file);
        ++passes;
    }
    std::fclose(peer.file);
    if (countDataLines(path) != passes * kPassSamples)
        state.SkipWithError("lines lost");
    state.SetItemsProcessed(passes * kPassSamples);
    state.counters["ms_per_pass"] =
        benchmark::Counter(double(passes), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    QFile::remove(path);
}

// Both sides must write the same data lines: the first row or value that
// differs ends the run.
bool sameText(int pass)
{
    const QString base = benchBase("sorvex-csv-compare");
    const QString peerPath = benchBase("sorvex-csv-compare-peer.csv");
    QFile::remove(base + ".csv");
    QFile::remove(peerPath);
    const XJDataBuffer block = passBlock(pass);
    {
        CSVWriter* writer = makeWriter(base);
        writer->setChannelInfos(block.channelInfos());
        writer->writeBuffer(block);
        writer->writePending();
        delete writer;
    }
    PeerWriter peer;
    peer.file = std::fopen(peerPath.toLocal8Bit().constData(), "wb");
    peer.pass(block);
    std::fclose(peer.file);
    QFile ours(base + ".csv");
    QFile theirs(peerPath);
    ours.open(QIODevice::ReadOnly);
    theirs.open(QIODevice::ReadOnly);
    QByteArray a = ours.readAll();
    a = a.mid(a.indexOf("\r\n20") + 2);
    const QByteArray b = theirs.readAll();
    QFile::remove(base + ".csv");
    QFile::remove(peerPath);
    const QList<QByteArray> rowsA = a.split('\n');
    const QList<QByteArray> rowsB = b.split('\n');
    if (rowsA.size() != rowsB.size() || rowsA.size() != int(block.sampleCount()) + 1) {
        std::fprintf(stderr, "rows differ: %d written, %d by fprintf, %llu samples\n", rowsA.size() - 1,
                     rowsB.size() - 1, static_cast<unsigned long long>(block.sampleCount()));
        return false;
    }
    for (int row = 0; row < rowsA.size(); ++row) {
        if (rowsA[row] == rowsB[row])
            continue;
        const QList<QByteArray> fieldsA = rowsA[row].split(';');
        const QList<QByteArray> fieldsB = rowsB[row].split(';');
        int field = 0;
        while (field < std::min(fieldsA.size(), fieldsB.size()) && fieldsA[field] == fieldsB[field])
            ++field;
        std::fprintf(stderr, "row %d, field %d differs:\n%s\n%s\n", row, field, rowsA[row].constData(),
                     rowsB[row].constData());
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationVersion(QStringLiteral("0.0.0.0"));
    setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
    tzset();
    for (int pass : {0, 3, 17}) {
        if (!sameText(pass))
            return 1;
    }
    benchmark::RegisterBenchmark("BM_CSVWriterPass", BM_CSVWriterPass)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_FprintfLines", BM_FprintfLines)->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
