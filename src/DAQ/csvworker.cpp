#include "DAQ/csvworker.h"

#include "DAQ/sensordaqhandler.h"
#include "DAQ/xjdatabuffer.h"

#include <QCoreApplication>
#include <QTimerEvent>

#include <chrono>
#include <cmath>
#include <vector>

namespace {

constexpr int kWriteIntervalMs = 200;
// Samples copied out of the buffer per hold of its mutex.
constexpr quint64 kSnapshotRunSamples = 4096;

using CsvWorkerClock = std::chrono::steady_clock;

double csvWorkerElapsedMs(CsvWorkerClock::time_point since)
{
    return std::chrono::duration<double, std::milli>(CsvWorkerClock::now() - since).count();
}

// First unread sample whose time stamp is not below t.
quint64 csvWorkerFirstNotBelow(const XJDataBuffer& buffer, double t)
{
    quint64 low = 0;
    quint64 high = buffer.sampleCount();
    while (low < high) {
        const quint64 mid = low + (high - low) / 2;
        if (buffer.timestampAt(mid) < t)
            low = mid + 1;
        else
            high = mid;
    }
    return low;
}

// First unread sample whose time stamp is above t.
quint64 csvWorkerFirstAbove(const XJDataBuffer& buffer, double t)
{
    quint64 low = 0;
    quint64 high = buffer.sampleCount();
    while (low < high) {
        const quint64 mid = low + (high - low) / 2;
        if (buffer.timestampAt(mid) <= t)
            low = mid + 1;
        else
            high = mid;
    }
    return low;
}

}  // namespace

CSVWorker::CSVWorker(const QString& baseName, XJDataBuffer* buffer, QMutex* bufferMutex, Range range)
    : m_buffer(buffer),
      m_bufferMutex(bufferMutex),
      m_rangeStart(range.first),
      m_rangeEnd(range.second),
      m_baseName(baseName),
      m_writer(new CSVWriter(baseName, this)),
      m_snapshotMode(buffer != nullptr)
{
    // The messages cross to the GUI thread.
    qRegisterMetaType<LogMessageType>("LogMessageType");
    connect(m_writer.data(), &CSVWriter::showStatusMessage, this, &CSVWorker::showStatusMessage);
}

CSVWorker::CSVWorker(const QString& baseName, SignalOutputStream* stream)
    : CSVWorker(baseName, nullptr, nullptr, Range(0.0, 0.0))
{
    if (stream)
        // Direct: the start must sit between the samples forwarded before and after it.
        connect(stream, &SignalOutputStream::daqStarted, m_writer.data(), &CSVWriter::onDaqStarted,
                Qt::DirectConnection);
}

CSVWorker::~CSVWorker()
{
    // Closes the open part.
    delete m_writer.data();
}

void CSVWorker::startCSVWorker()
{
    emit workerStarted();
    if (m_snapshotMode) {
        writeSnapshot();
        return;
    }
    m_timerId = startTimer(kWriteIntervalMs, Qt::PreciseTimer);
}

void CSVWorker::requestCSVWorkerInterrupt()
{
    m_interrupt.exchange(true);
    // The last pass runs now rather than at the next tick.
    if (!m_snapshotMode && m_timerId > 0)
        protocolTick();
}

void CSVWorker::timerEvent(QTimerEvent* event)
{
    if (event->timerId() == m_timerId && m_timerId > 0)
        protocolTick();
    else
        QObject::timerEvent(event);
}

void CSVWorker::protocolTick()
{
    if (m_finished || !m_writer)
        return;
    if (!m_failed && !m_writer->writePending())
        m_failed = true;
    if (m_failed || m_interrupt.load())
        finishProtocol();
}

void CSVWorker::finishProtocol()
{
    if (m_timerId > 0)
        killTimer(m_timerId);
    m_timerId = 0;
    m_finished = true;
    emit workerFinished();
}

void CSVWorker::writeSnapshot()
{
    if (!m_writer || !m_bufferMutex) {
        emit workerFinished();
        return;
    }
    auto heldSince = CsvWorkerClock::now();
    const auto lock = [&]() {
        m_bufferMutex->lock();
        heldSince = CsvWorkerClock::now();
    };
    const auto unlock = [&]() {
        const double ms = csvWorkerElapsedMs(heldSince);
        if (ms > m_longestHoldMs.load())
            m_longestHoldMs.store(ms);
        m_bufferMutex->unlock();
    };

    lock();
    // Lines and column line leave out the same hidden array channels.
    m_writer->setChannelInfos(m_buffer->channelInfos());
    m_writer->beginDirectLines();
    quint64 position = csvWorkerFirstNotBelow(*m_buffer, m_rangeStart);
    quint64 last = csvWorkerFirstAbove(*m_buffer, m_rangeEnd);
    const quint64 count = last > position ? last - position : 0;
    if (count == 0) {
        unlock();
        m_writer->openPart();
        m_writer->closePart();
        emit workerFinished();
        return;
    }

    // Runs of samples are copied out under the mutex and written without
    // it, so the page's buffer sink never waits for the file.
    XJDataBuffer run(m_buffer->channelCount(), m_buffer->arrayChannelCount());
    std::vector<char> line;
    CSVWriter::prepareLineBuffer(m_buffer->sampleAt(position), line);
    const QByteArray separator = m_writer->separator().toUtf8();
    quint64 written = 0;
    // Lines written with the time stamp of the range start: after a re-lock
    // the place is found by time stamp, and samples that share it are
    // skipped by number.
    quint64 atRangeStart = 0;
    bool failed = false;
    bool done = false;
    while (!done && position < last) {
        run.clear();
        const quint64 offset = m_buffer->storedCount() - m_buffer->sampleCount();
        run.appendRange(*m_buffer, std::min<quint64>(kSnapshotRunSamples, last - position), offset + position);
        unlock();

        for (quint64 i = 0; i < run.sampleCount(); ++i) {
            const SignalSample sample = run.sampleAt(i);
            if (!m_writer->writeLine(sample, separator, line)) {
                failed = true;
                break;
            }
            ++written;
            if (sample.timestamp == m_rangeStart) {
                ++atRangeStart;
            } else {
                m_rangeStart = sample.timestamp;
                atRangeStart = 1;
            }
            const int percent = int(std::min<quint64>(100, written * 100 / count));
            if (percent > m_progress) {
                m_progress = percent;
                emit progressPercentChanged(percent);
            }
        }
        m_writtenLines.store(written);
        // A queued interrupt request arrives here.
        QCoreApplication::processEvents();
        if (failed || m_interrupt.load() || m_progress > 99) {
            done = true;
            break;
        }
        lock();
        position = csvWorkerFirstNotBelow(*m_buffer, m_rangeStart);
        quint64 skipped = 0;
        while (skipped < atRangeStart && position < m_buffer->sampleCount() &&
               m_buffer->timestampAt(position) == m_rangeStart) {
            ++position;
            ++skipped;
        }
        last = csvWorkerFirstAbove(*m_buffer, m_rangeEnd);
        if (position >= last)
            unlock();
    }
    if (!failed && !m_writer->flushPart())
        failed = true;
    if (failed) {
        emit showStatusMessage(QStringLiteral("Error! File write status: WriteFailed"), LogError, false);
        if (written < count)
            emit showStatusMessage(QStringLiteral("Error! %1 samples were not written").arg(count - written), LogError,
                                   false);
    }
    m_writer->closePart();
    emit workerFinished();
}
