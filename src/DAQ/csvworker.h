// One CSV recording, run in a thread of its own ("CSV Worker") so that
// formatting and file output never run in the GUI thread. The worker owns
// the recording's CSVWriter.
//
// Protocol: the writer is a sink of the recorded stream; a 200 ms timer
// drives the write passes. A stop request runs one last pass and flushes
// before workerFinished, so every sample the writer received is written
// (the sidebar takes the writer off the stream before it asks to stop).
// Snapshot: writes the samples of a time range of the page's buffer once.
// It holds the buffer's mutex only to copy out a run of samples, writes
// them without it and finds its place again by time stamp after every
// re-lock, so the GUI thread's buffer sink never waits for the file.
//
// Threads: constructed in the GUI thread, then moved to the worker thread;
// every slot and the timer run there. Only the interrupt flag is touched
// from elsewhere (atomically).
#pragma once

#include "DAQ/csvwriter.h"

#include <QMutex>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>

#include <atomic>

class SignalOutputStream;
class XJDataBuffer;

class CSVWorker : public QObject {
    Q_OBJECT

public:
    using Range = QPair<double, double>;

    // Snapshot of [range.first, range.second] (both ends included) of the
    // buffer; a null buffer makes a protocol worker.
    CSVWorker(const QString& baseName, XJDataBuffer* buffer, QMutex* bufferMutex, Range range);
    // Protocol of the stream; an acquisition start reaches the writer (a
    // split at every start).
    CSVWorker(const QString& baseName, SignalOutputStream* stream);
    ~CSVWorker() override;

    CSVWriter* writer() const { return m_writer.data(); }
    SignalSampleSink* sink() const { return m_writer.data(); }
    bool hasWriter() const { return !m_writer.isNull(); }
    bool isSnapshot() const { return m_snapshotMode; }

    // Longest time the snapshot held the buffer's mutex at once, in ms.
    double longestBufferHoldMs() const { return m_longestHoldMs.load(); }
    // Lines the snapshot wrote.
    quint64 writtenLines() const { return m_writtenLines.load(); }

signals:
    void progressPercentChanged(int progressPercent);
    void workerStarted();
    void workerFinished();
    void showStatusMessage(QString message, LogMessageType logType, bool overwrite);

public slots:
    void startCSVWorker();
    void requestCSVWorkerInterrupt();

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    // One pass; after a stop request or a failure the last flush and the end.
    void protocolTick();
    void finishProtocol();
    void writeSnapshot();

    XJDataBuffer* m_buffer = nullptr;
    QMutex* m_bufferMutex = nullptr;
    double m_rangeStart = 0.0;
    double m_rangeEnd = 0.0;
    int m_timerId = -1;
    QString m_baseName;
    QPointer<CSVWriter> m_writer;
    int m_progress = 0;
    std::atomic<bool> m_interrupt{false};
    bool m_failed = false;
    bool m_finished = false;
    bool m_snapshotMode = false;
    std::atomic<double> m_longestHoldMs{0.0};
    std::atomic<quint64> m_writtenLines{0};
};
