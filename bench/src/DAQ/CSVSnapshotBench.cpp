// A snapshot of 10^7 samples (4 channels, precision 3) by the CSV worker in
// its thread while the GUI thread appends a block every 50 ms under the
// buffer's mutex, beside CSVWriter writing the same samples in one pass
// with no mutex and no thread. Both write into a FIFO whose reader counts
// the lines, so nothing goes to disk and a lost line fails the run.
// Reported: lines/s, the longest hold of the buffer's mutex and the worst
// gap between two ticks of the GUI thread's 50 ms timer (also without a
// snapshot, for the machine's own delays).
#include "DAQ/csvworker.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QThread>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <memory>
#include <thread>

namespace {

constexpr int kChannels = 4;
constexpr quint64 kSamples = 10000000;
constexpr double kStart = 1705316400000.0;
constexpr double kStepMs = 0.01;  // 100 kHz
// First line and one header line.
constexpr long kCommentLines = 2;

XJDataBuffer& snapshotBuffer()
{
    static XJDataBuffer buffer = [] {
        XJDataBuffer b(kChannels, 0);
        b.setChannelInfos(ChannelInfos(kChannels, 100000.0, "bench"));
        b.reserve(kSamples + 200000);
        SignalSample sample(kChannels, 0);
        for (quint64 i = 0; i < kSamples; ++i) {
            sample.timestamp = kStart + double(i) * kStepMs;
            for (int c = 0; c < kChannels; ++c)
                sample.values[c] = double((i * 7 + quint64(c) * 13) % 200000) * 0.001 - 100.0;
            b.appendSample(sample);
        }
        return b;
    }();
    return buffer;
}

// Counts the lines that arrive through a FIFO at path.
class FifoLineCounter {
public:
    explicit FifoLineCounter(const QString& path) : m_path(path.toLocal8Bit())
    {
        ::unlink(m_path.constData());
        m_ok = ::mkfifo(m_path.constData(), 0600) == 0;
        if (m_ok)
            m_reader = std::thread([this] { run(); });
    }
    ~FifoLineCounter()
    {
        if (m_reader.joinable())
            m_reader.join();
        ::unlink(m_path.constData());
    }
    // Waits for the writer to close the FIFO.
    long dataLines()
    {
        if (m_reader.joinable())
            m_reader.join();
        return m_ok ? m_newlines.load() - kCommentLines : -1;
    }

private:
    void run()
    {
        const int fd = ::open(m_path.constData(), O_RDONLY);
        if (fd < 0)
            return;
        std::unique_ptr<char[]> chunk(new char[1 << 20]);
        long count = 0;
        ssize_t n;
        while ((n = ::read(fd, chunk.get(), 1 << 20)) > 0)
            count += long(std::count(chunk.get(), chunk.get() + n, '\n'));
        ::close(fd);
        m_newlines.store(count);
    }

    QByteArray m_path;
    bool m_ok = false;
    std::thread m_reader;
    std::atomic<long> m_newlines{0};
};

void configure(CSVWriter* writer)
{
    writer->setSeparator(1);
    writer->setPrecisions(QVector<int>(kChannels, 3));
    writer->setHeader(
        {{QStringLiteral("YYYY-MM-DD date"), QStringLiteral("DAQ-Time"), QStringLiteral("Epoch time (ms)"),
          QStringLiteral("a (mm)"), QStringLiteral("b (mm)"), QStringLiteral("c (mm)"), QStringLiteral("d (mm)")}});
}

const CSVWorker::Range kWholeRange(kStart, kStart + double(kSamples - 1) * kStepMs);

void BM_SnapshotWorker(benchmark::State& state)
{
    XJDataBuffer& buffer = snapshotBuffer();
    DataBufferSink sink(&buffer);
    const QString base = QDir::tempPath() + "/sorvex-snapshot-bench";
    double longestHold = 0.0;
    double worstGap = 0.0;
    long lines = 0;
    bool lost = false;
    double next = kStart + double(kSamples) * kStepMs;
    for (auto _ : state) {
        FifoLineCounter counter(base + ".csv");
        auto* worker = new CSVWorker(base, &buffer, sink.mutex(), kWholeRange);
        configure(worker->writer());
        auto* thread = new QThread;
        worker->moveToThread(thread);
        QObject::connect(thread, &QThread::started, worker, &CSVWorker::startCSVWorker);
        QObject::connect(worker, &CSVWorker::workerFinished, thread, &QThread::quit);
        std::atomic<double> hold{0.0};
        QObject::connect(
            worker, &CSVWorker::workerFinished, worker, [worker, &hold] { hold.store(worker->longestBufferHoldMs()); },
            Qt::DirectConnection);
        QObject::connect(thread, &QThread::finished, worker, &QObject::deleteLater);

        // The GUI thread: blocks of newer samples (outside the range) every
        // 50 ms through the page's buffer sink.
        QEventLoop loop;
        QObject::connect(thread, &QThread::finished, &loop, &QEventLoop::quit);
        QElapsedTimer sinceTick;
        QTimer gui;
        gui.setTimerType(Qt::PreciseTimer);
        QObject::connect(&gui, &QTimer::timeout, [&] {
            worstGap = std::max(worstGap, double(sinceTick.nsecsElapsed()) / 1e6);
            sinceTick.restart();
            XJDataBuffer block(kChannels, 0);
            SignalSample s(kChannels, 0);
            for (int k = 0; k < 50; ++k, next += kStepMs) {
                s.timestamp = next;
                block.appendSample(s);
            }
            sink.writeBuffer(block);
        });
        sinceTick.start();
        gui.start(50);
        thread->start();
        loop.exec();
        gui.stop();
        thread->wait();
        delete thread;
        longestHold = std::max(longestHold, hold.load());
        const long counted = counter.dataLines();
        lost = lost || counted != long(kSamples);
        lines += counted;
    }
    if (lost)
        state.SkipWithError("lines lost");
    state.SetItemsProcessed(lines);
    state.counters["longest_hold_ms"] = longestHold;
    state.counters["worst_gui_gap_ms"] = worstGap;
}

// The same GUI timer with no snapshot running, for the machine's own
// scheduling delays.
void BM_GuiTimerAlone(benchmark::State& state)
{
    XJDataBuffer& buffer = snapshotBuffer();
    DataBufferSink sink(&buffer);
    double worstGap = 0.0;
    double next = kStart + double(kSamples) * kStepMs + 1e6;
    for (auto _ : state) {
        QEventLoop loop;
        QElapsedTimer sinceTick;
        QTimer gui;
        gui.setTimerType(Qt::PreciseTimer);
        QObject::connect(&gui, &QTimer::timeout, [&] {
            worstGap = std::max(worstGap, double(sinceTick.nsecsElapsed()) / 1e6);
            sinceTick.restart();
            XJDataBuffer block(kChannels, 0);
            SignalSample s(kChannels, 0);
            for (int k = 0; k < 50; ++k, next += kStepMs) {
                s.timestamp = next;
                block.appendSample(s);
            }
            sink.writeBuffer(block);
        });
        QTimer::singleShot(3000, &loop, &QEventLoop::quit);
        sinceTick.start();
        gui.start(50);
        loop.exec();
    }
    state.counters["worst_gui_gap_ms"] = worstGap;
}

void BM_WriterOnePass(benchmark::State& state)
{
    XJDataBuffer& buffer = snapshotBuffer();
    const QString base = QDir::tempPath() + "/sorvex-snapshot-peer-bench";
    long lines = 0;
    bool lost = false;
    for (auto _ : state) {
        FifoLineCounter counter(base + ".csv");
        {
            CSVWriter writer(base);
            configure(&writer);
            std::vector<char> line;
            CSVWriter::prepareLineBuffer(buffer.sampleAt(0), line);
            const QByteArray separator = writer.separator().toUtf8();
            for (quint64 i = 0; i < kSamples; ++i) {
                if (!writer.writeLine(buffer.sampleAt(i), separator, line))
                    break;
            }
            writer.closePart();
        }
        const long counted = counter.dataLines();
        lost = lost || counted != long(kSamples);
        lines += counted;
    }
    if (lost)
        state.SkipWithError("lines lost");
    state.SetItemsProcessed(lines);
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationVersion(QStringLiteral("0.0.0.0"));
    setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
    tzset();
    snapshotBuffer();
    // Wall time: the worker writes in its own thread.
    for (auto* b : {benchmark::RegisterBenchmark("BM_WriterOnePass", BM_WriterOnePass),
                    benchmark::RegisterBenchmark("BM_SnapshotWorker", BM_SnapshotWorker),
                    benchmark::RegisterBenchmark("BM_GuiTimerAlone", BM_GuiTimerAlone)})
        b->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
