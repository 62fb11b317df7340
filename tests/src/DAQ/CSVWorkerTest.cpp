// The recording thread: a protocol loses nothing at its stop, snapshots take
// exactly their range while the buffer keeps growing, and failures end with
// a message.
#include "DAQ/csvworker.h"

#include "GeneratingStream.h"
#include "SampleChainSupport.h"
#include "Support/ProgramTestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <unistd.h>

#include <functional>
#include <memory>

namespace {

using namespace SampleChainSupport;

// Splits a recorded file into data lines and, if asked for, the '#' lines. A file that can't be
// opened gives an empty list and no failure, so a test can poll for a file the worker has yet to
// create.
QList<QByteArray> csvWorkerDataLines(const QString& path, QList<QByteArray>* comments = nullptr)
{
    QFile file(path);
    QList<QByteArray> lines;
    if (!file.open(QIODevice::ReadOnly))
        return lines;
    for (const QByteArray& line : file.readAll().split('\n')) {
        // The split leaves an empty piece after the last line break; it would otherwise count as a
        // line.
        if (line.isEmpty())
            continue;
        const QByteArray text = line.endsWith('\r') ? line.left(line.size() - 1) : line;
        if (text.startsWith('#')) {
            if (comments)
                comments->append(text);
        } else {
            lines.append(text);
        }
    }
    return lines;
}

// Lets events arrive until cond holds or timeoutMs passed.
bool csvWorkerWait(const std::function<bool()>& cond, int timeoutMs = 10000)
{
    // The condition is checked before the first pass, so one that already holds costs no time. It
    // may be called many times and must not have side effects.
    QElapsedTimer clock;
    clock.start();
    while (!cond() && clock.elapsed() < timeoutMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        // Leaves the CPU to the worker thread on a busy machine.
        QThread::msleep(1);
    }
    // Asked once more, so a condition that came true during the last pass still counts after the
    // time-out.
    return cond();
}

// The epoch-time field of a data line ("; "-separated).
double epochOf(const QByteArray& line)
{
    // Takes the third field. A line with fewer fields gives 0 here, since value() returns an empty
    // entry for an index out of range, and the comparison with the expected time then fails.
    return line.split(';').value(2).trimmed().toDouble();
}

// Runs a worker the way the sidebar does: in its own thread, deleted when
// the thread has finished.
class WorkerRun {
public:
    // Takes a worker that has no parent and lives in the calling thread, as moveToThread demands.
    // The connections are made before the thread starts, so no early signal is lost. The worker is
    // later deleted by its own thread, so its pointer must not be used once waitForEnd has
    // returned true.
    explicit WorkerRun(CSVWorker* worker) : m_worker(worker)
    {
        // Queued into this (the GUI) thread, as the sidebar gets them.
        QObject::connect(worker, &CSVWorker::progressPercentChanged, &m_context, [this](int p) { progress.append(p); });
        QObject::connect(worker, &CSVWorker::showStatusMessage, &m_context,
                         [this](const QString& text, LogMessageType type, bool) {
                             // Kept as the type's number, a space and the text, such as "3 Error!
                             // ...", so the tests can compare type and text in one string.
                             messages.append(QStringLiteral("%1 %2").arg(int(type)).arg(text));
                         });
        QObject::connect(worker, &CSVWorker::workerFinished, &m_context, [this]() { finished = true; });
        m_thread = new QThread;
        worker->moveToThread(m_thread);
        QObject::connect(m_thread, &QThread::started, worker, &CSVWorker::startCSVWorker);
        // The QThread object belongs to the creating thread, so this quit is delivered by that
        // thread's event loop. The thread therefore ends only while someone processes events, as
        // waitForEnd does.
        QObject::connect(worker, &CSVWorker::workerFinished, m_thread, &QThread::quit);
        // Qt still carries out deferred deletions when a thread's event loop has ended, so the
        // worker is deleted in the thread it lives in.
        QObject::connect(m_thread, &QThread::finished, worker, &QObject::deleteLater);
        m_thread->setObjectName(QStringLiteral("CSV Worker"));
    }
    ~WorkerRun()
    {
        if (m_thread->isRunning()) {
            QMetaObject::invokeMethod(m_worker, "requestCSVWorkerInterrupt", Qt::QueuedConnection);
            m_thread->wait(5000);
        }
        delete m_thread;
    }
    void start() { m_thread->start(); }
    // Only posts the request: it returns at once, can be called from either thread, and takes
    // effect when the worker's thread handles its events.
    void interrupt() { QMetaObject::invokeMethod(m_worker, "requestCSVWorkerInterrupt", Qt::QueuedConnection); }
    // Lets queued signals of the worker arrive until it has ended.
    bool waitForEnd(int timeoutMs = 20000)
    {
        QElapsedTimer clock;
        clock.start();
        // Both are needed: the flag is set by a queued signal in this thread, while isFinished
        // tells that the worker's thread itself has ended.
        while (!(finished && m_thread->isFinished()) && clock.elapsed() < timeoutMs) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            QThread::msleep(1);
        }
        // Delivers what was still queued when the loop ended, so progress and messages are
        // complete before a test looks at them.
        QCoreApplication::processEvents();
        return finished && m_thread->isFinished();
    }

    // These three are written by slots that run in the creating thread and read by the tests
    // there, so they need no lock.
    QList<int> progress;
    QStringList messages;
    bool finished = false;

private:
    // Receiver of the worker's signals; it lives in the creating thread and so makes their
    // delivery queued. Declared after the lists, it is destroyed before them, and no slot can
    // reach a list that is gone.
    QObject m_context;
    CSVWorker* m_worker;
    QThread* m_thread;
};

class CSVWorkerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // The version appears in the first comment line of a recording, so it is fixed here for
        // the comparisons. It applies to the whole process, hence the reset in TearDown.
        QCoreApplication::setApplicationVersion(QStringLiteral("2.2.0.3918"));
    }
    void TearDown() override { QCoreApplication::setApplicationVersion(QString()); }
    QString path(const QString& name) const { return m_dir.filePath(name); }

    QTemporaryDir m_dir;
};

TEST_F(CSVWorkerTest, AProtocolStoppedAtAnyMomentHoldsEverySampleForwardedBefore)
{
    // The sidebar's stop: the writer leaves the stream, then the worker is
    // asked to stop; blocks keep coming right up to that moment.
    for (int stopAfterMs : {0, 90, 450}) {
        SCOPED_TRACE(stopAfterMs);
        GeneratingStream stream(2, 30, 1.0);
        const QString base = path(QStringLiteral("protocol_%1").arg(stopAfterMs));
        auto* worker = new CSVWorker(base, &stream);
        ASSERT_TRUE(worker->hasWriter());
        worker->writer()->setSeparator(1);
        worker->writer()->setPrecisions({1, 1});
        worker->writer()->setHeader({{"Columns"}});
        WorkerRun run(worker);
        // Joined before the thread and the acquisition start, so the first sample is already
        // recorded and line i can be compared with sample i.
        stream.addSink(worker->sink());
        run.start();
        stream.startDAQ(1);
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < stopAfterMs) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            QThread::msleep(1);
        }
        stream.forwardOneBlock();  // the last block, just before the click
        stream.removeSink(worker->sink());
        // Read directly after the sink was removed, with no events processed in between, so it is
        // the number of samples the file must hold. The block forwarded after the interrupt must
        // not enter it.
        const qint64 forwarded = stream.forwarded;
        run.interrupt();
        stream.forwardOneBlock();  // after the click: not recorded
        ASSERT_TRUE(run.waitForEnd());
        stream.stopDAQ();
        QList<QByteArray> comments;
        const QList<QByteArray> lines = csvWorkerDataLines(base + ".csv", &comments);
        ASSERT_EQ(forwarded, lines.size());
        // Checks number and order at once: sample 7 must end its line with ";   7.0;   7.1", both
        // values padded to five characters. A lost or doubled sample shifts all lines behind it.
        for (int i = 0; i < lines.size(); ++i)
            ASSERT_TRUE(lines[i].endsWith("; " + (QByteArray::number(i) + ".0").rightJustified(5) + "; " +
                                          (QByteArray::number(i) + ".1").rightJustified(5)))
                << lines[i].toStdString();
        ASSERT_EQ(2, comments.size());
        EXPECT_EQ("# Sorvex V2.2.0.3918", comments[0]);
        EXPECT_TRUE(run.messages.isEmpty() || run.messages.first().startsWith("1 Writing to:"));
    }
}

TEST_F(CSVWorkerTest, EveryAcquisitionStartOpensANewPartOnceDataWasWritten)
{
    GeneratingStream stream(1, 10, 1.0);
    const QString base = path("starts");
    auto* worker = new CSVWorker(base, &stream);
    worker->writer()->setSplitUnit(CSVWriter::SplitAcquisitionStart);
    WorkerRun run(worker);
    stream.addSink(worker->sink());
    run.start();
    stream.startDAQ(1);
    stream.forwardOneBlock();
    // The first part must hold data before the next start; a start with nothing written would not
    // open a second part.
    ASSERT_TRUE(csvWorkerWait([&]() { return csvWorkerDataLines(base + "_0001.csv").size() >= 10; }));
    stream.stopDAQ();
    stream.startDAQ(1);
    // The start reaches the writer queued; a pass may come first.
    ASSERT_TRUE(csvWorkerWait([&]() { return QFile::exists(base + "_0002.csv"); }));
    stream.forwardOneBlock();
    stream.removeSink(worker->sink());
    // The stream's timer goes on forwarding while the worker ends.
    const qint64 forwarded = stream.forwarded;
    run.interrupt();
    ASSERT_TRUE(run.waitForEnd());
    stream.stopDAQ();
    EXPECT_GE(csvWorkerDataLines(base + "_0001.csv").size(), 10);
    // Only the sum is exact. Where the samples around the second start land depends on when it
    // reaches the writer, but none may be lost or written twice.
    EXPECT_EQ(forwarded, csvWorkerDataLines(base + "_0001.csv").size() + csvWorkerDataLines(base + "_0002.csv").size());
    EXPECT_FALSE(csvWorkerDataLines(base + "_0002.csv").isEmpty());
}

TEST_F(CSVWorkerTest, ProtocolFailures)
{
    // A folder that cannot hold files (a plain file by that name, which
    // stops root too): the failure is reported at every pass until the user
    // stops; with samples queued the failed pass ends the recording.
    const QString folder = path("notafolder");
    {
        QFile plain(folder);
        ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    }
    {
        // Without a stream no sample can be queued, so this worker meets the failure with nothing
        // to write and goes on until it is interrupted.
        auto* worker = new CSVWorker(folder + "/protocol", static_cast<SignalOutputStream*>(nullptr));
        WorkerRun run(worker);
        run.start();
        // One message would also fit a worker that gave up; the second shows that it tries again.
        ASSERT_TRUE(csvWorkerWait([&]() { return run.messages.size() >= 2; }));
        EXPECT_FALSE(run.finished);
        EXPECT_EQ("4 File write failed: " + folder + "/protocol.csv", run.messages.first());
        run.interrupt();
        ASSERT_TRUE(run.waitForEnd());
    }
    {
        GeneratingStream stream(1, 10);
        auto* worker = new CSVWorker(folder + "/queued", &stream);
        WorkerRun run(worker);
        // The worker deletes itself when it ends: keep its sink's address to
        // take it off the stream (no call reaches it after the end).
        SignalSampleSink* sink = worker->sink();
        stream.addSink(sink);
        // The block is queued before the thread starts, so samples are already waiting when the
        // worker begins. No interrupt follows: the worker has to end by itself.
        stream.forwardOneBlock();
        run.start();
        ASSERT_TRUE(run.waitForEnd()) << "the failed pass ends the recording";
        stream.removeSink(sink);
        EXPECT_TRUE(run.messages.contains("3 Error! File write status: WriteFailed"))
            << run.messages.join("\n").toStdString();
    }
}

// A buffer of `count` samples at 1 ms steps from t0, two value channels and,
// optionally, two array channels of which the first is hidden.
struct SnapshotBuffer {
    // Sample i holds the values i and -i at t0 + i ms, so a line in the file shows which sample it
    // came from.
    explicit SnapshotBuffer(quint64 count, bool arrays = false, double t0 = 1.7e12) : buffer(2, arrays ? 2 : 0)
    {
        ChannelInfos description(2, 1000.0, "snap", arrays ? 2 : 0);
        // Channel numbers count the value channels first: 0 and 1 are values, so 2 is the first
        // array channel.
        if (arrays)
            description.setHiddenChannel(2, true);
        buffer.setChannelInfos(description);
        for (quint64 i = 0; i < count; ++i) {
            SignalSample s(2, arrays ? 2 : 0);
            s.timestamp = t0 + double(i);
            s.values[0] = double(i);
            s.values[1] = -double(i);
            if (arrays) {
                const char hidden[] = {9, 0, 9, 0};
                const char shown[] = {5, 0, 12, 0, 44, 1};
                s.arrays[0].clear();
                s.arrays[0].append(hidden, 4);
                s.arrays[1].clear();
                s.arrays[1].append(shown, 6);
            }
            buffer.appendSample(s);
        }
    }
    XJDataBuffer buffer;
    // Guards buffer while a worker reads it. The worker gets both by address, so a SnapshotBuffer
    // must be declared before the WorkerRun that uses it.
    QMutex mutex;
};

TEST_F(CSVWorkerTest, SnapshotRanges)
{
    const double t0 = 1.7e12;
    struct Case {
        const char* name;
        quint64 samples;
        double from;
        double to;
        int lines;
        double firstTime;
        // An empty list means that the exact steps are not compared; the general checks on
        // progress still apply.
        QList<int> progress;
    };
    // Both ends belong to the range: t0 + 10 to t0 + 19 gives 19 - 10 + 1 = 10 lines. From t0 +
    // 9.5 to t0 + 19.5 the first sample inside is again t0 + 10 and the last t0 + 19. The empty
    // range starts at t0 + 200, behind the last sample at t0 + 99.
    const Case cases[] = {
        {"ends on sample times", 100, t0 + 10, t0 + 19, 10, t0 + 10, {}},
        {"ends between samples", 100, t0 + 9.5, t0 + 19.5, 10, t0 + 10, {}},
        {"empty range", 100, t0 + 200, t0 + 300, 0, 0, {}},
        {"empty buffer", 0, t0, t0 + 10, 0, 0, {}},
        {"a single sample", 100, t0 + 42, t0 + 42, 1, t0 + 42, {100}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SnapshotBuffer data(c.samples);
        // The difference of the addresses is the index of the case, which gives each case its own
        // file.
        const QString base = path(QString("snap_%1").arg(&c - cases));
        auto* worker = new CSVWorker(base, &data.buffer, &data.mutex, {c.from, c.to});
        ASSERT_TRUE(worker->isSnapshot());
        worker->writer()->setSeparator(1);
        worker->writer()->setPrecisions({0, 0});
        // The empty middle row must leave no line: the file then holds the version, A and E, even
        // when no sample lies in the range.
        worker->writer()->setHeader({{"A"}, {}, {"E"}});
        WorkerRun run(worker);
        run.start();
        ASSERT_TRUE(run.waitForEnd());
        QList<QByteArray> comments;
        const QList<QByteArray> lines = csvWorkerDataLines(base + ".csv", &comments);
        EXPECT_EQ((QList<QByteArray>{"# Sorvex V2.2.0.3918", "# A", "# E"}), comments);
        ASSERT_EQ(c.lines, lines.size());
        if (c.lines > 0) {
            EXPECT_DOUBLE_EQ(c.firstTime, epochOf(lines.first()));
            // Samples are 1 ms apart, so ten lines from t0 + 10 must end at t0 + 10 + 10 - 1 = t0
            // + 19.
            EXPECT_DOUBLE_EQ(c.firstTime + c.lines - 1, epochOf(lines.last()));
            EXPECT_EQ(100, run.progress.last());
        } else {
            EXPECT_TRUE(run.progress.isEmpty());
        }
        if (!c.progress.isEmpty()) {
            EXPECT_EQ(c.progress, run.progress);
        }
        // Fails if the worker ended while still holding the lock. On success the test holds it
        // itself and has to release it before the mutex is destroyed.
        ASSERT_TRUE(data.mutex.tryLock()) << "the mutex is given back";
        data.mutex.unlock();
    }
}

TEST_F(CSVWorkerTest, ASnapshotLeavesOutTheHiddenArrayChannelsOfTheBuffer)
{
    SnapshotBuffer data(3, true);
    const QString base = path("arrays");
    // A range wide enough for all time stamps of the buffer, so only the hidden channel can make a
    // difference.
    auto* worker = new CSVWorker(base, &data.buffer, &data.mutex, {0.0, 2e12});
    worker->writer()->setSeparator(0);
    worker->writer()->setPrecisions({0, 0});
    WorkerRun run(worker);
    run.start();
    ASSERT_TRUE(run.waitForEnd());
    const QList<QByteArray> lines = csvWorkerDataLines(base + ".csv");
    ASSERT_EQ(3, lines.size());
    EXPECT_TRUE(lines[1].endsWith(",    1,   -1, , ,    5,   12,  300")) << lines[1].toStdString();
}

TEST_F(CSVWorkerTest, ASnapshotLetsTheBufferGoWhileBlocksArrive)
{
    // 400,000 samples, each time stamp twice (so the place found again after
    // a re-lock must skip by number too); the GUI thread appends blocks of
    // newer samples under the same mutex while the snapshot runs.
    const double t0 = 1.7e12;
    constexpr quint64 kSamples = 400000;
    XJDataBuffer buffer(1, 0);
    buffer.setChannelInfos(ChannelInfos(1, 1000.0, "dup"));
    // Leaves room for the blocks added meanwhile: one of 30 samples every 30 ms gives at most
    // about 120,000 in the 120 s the test waits.
    buffer.reserve(kSamples + 200000);
    DataBufferSink sink(&buffer);
    for (quint64 i = 0; i < kSamples; ++i)
        buffer.appendSample(sample(t0 + double(i / 2), {double(i)}));
    const QString base = path("busy");
    // Sample i is stamped t0 + i / 2 in whole numbers, so the last one, 399,999, lies at t0 +
    // 199,999. That is the range's end, and both samples of that time stamp belong to it.
    auto* worker = new CSVWorker(base, &buffer, sink.mutex(), {t0, t0 + double(kSamples / 2 - 1)});
    worker->writer()->setSeparator(1);
    worker->writer()->setPrecisions({0});
    WorkerRun run(worker);
    int blocks = 0;
    // The first added sample lies 1 ms behind the range. If one of them got into the file, the
    // line count would no longer match.
    double next = t0 + double(kSamples / 2);
    QTimer gui;
    // Runs in the GUI thread, and only while waitForEnd processes events. The sink locks the mutex
    // the worker was given, so a block can be added only when the snapshot lets it go.
    QObject::connect(&gui, &QTimer::timeout, [&]() {
        XJDataBuffer block(1, 0);
        for (int k = 0; k < 30; ++k, next += 1.0)
            block.appendSample(sample(next, {-1.0}));
        sink.writeBuffer(block);
        ++blocks;
    });
    gui.start(30);
    run.start();
    ASSERT_TRUE(run.waitForEnd(120000));
    gui.stop();
    const QList<QByteArray> lines = csvWorkerDataLines(base + ".csv");
    ASSERT_EQ(int(kSamples), lines.size());
    for (quint64 i = 0; i < kSamples; ++i)
        ASSERT_TRUE(lines[int(i)].endsWith("; " + QByteArray::number(i).rightJustified(4))) << i;
    EXPECT_GT(blocks, 0) << "the GUI thread got the mutex during the snapshot";
}

TEST_F(CSVWorkerTest, ASnapshotOnAFullDeviceEndsWithAMessage)
{
    if (!QFileInfo::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full";
    // The worker appends ".csv" to its base name, so the link carries that name and leads the
    // writes to a device that reports no space left.
    ASSERT_EQ(0, symlink("/dev/full", path("full.csv").toLocal8Bit().constData()));
    SnapshotBuffer data(20000);
    auto* worker = new CSVWorker(path("full"), &data.buffer, &data.mutex, {0.0, 2e12});
    WorkerRun run(worker);
    run.start();
    ASSERT_TRUE(run.waitForEnd());
    EXPECT_TRUE(run.messages.contains("3 Error! File write status: WriteFailed"))
        << run.messages.join("\n").toStdString();
    // How many samples were lost depends on when the write fails, so only the text around the
    // number is compared.
    bool counted = false;
    for (const QString& m : run.messages)
        counted = counted || (m.startsWith("3 Error! ") && m.endsWith(" samples were not written"));
    EXPECT_TRUE(counted);
}

TEST_F(CSVWorkerTest, ASnapshotCanBeCancelled)
{
    SnapshotBuffer data(300000);
    const QString base = path("cancel");
    auto* worker = new CSVWorker(base, &data.buffer, &data.mutex, {0.0, 2e12});
    WorkerRun run(worker);
    // Connected without a receiver, so it runs in the worker's thread at the moment 1 percent is
    // reported and doesn't wait for the GUI thread. It is connected before the start so that this
    // step can't be missed.
    QObject::connect(worker, &CSVWorker::progressPercentChanged, [&](int p) {
        if (p == 1)
            run.interrupt();
    });
    run.start();
    ASSERT_TRUE(run.waitForEnd());
    const int lines = csvWorkerDataLines(base + ".csv").size();
    // The request comes at 1 percent of 300,000 samples, so at least 3000 lines must be in the
    // file: a cancelled snapshot keeps what it has written. The upper limit shows that it did stop
    // early.
    EXPECT_GE(lines, 3000);
    EXPECT_LT(lines, 300000);
    EXPECT_LT(run.progress.last(), 100);
}

}  // namespace
