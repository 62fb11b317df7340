// The CSV recording: a first line, the header lines the CSV sidebar builds,
// then one line per sample (date, time of day, epoch time, the values and
// the data of the visible array channels), optionally split into numbered
// parts by lines, megabytes, minutes, whole hours, a time of day or each
// acquisition start. UTF-8 without byte-order mark; every line ends in
// CR LF.
//
// Threads: the sink operations run in the source's thread and only queue
// samples under m_mutex; everything else (write passes, the file, the text
// stream, the split state, the date cache) belongs to the worker's thread.
#pragma once

#include "DAQ/xjdatabuffer.h"
#include "General/LogMessageType.h"

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QStringList>
#include <QTextStream>
#include <QTime>
#include <QVector>

#include <functional>
#include <vector>

class CSVWriter : public QObject, public SignalSampleSink {
    Q_OBJECT

public:
    enum SplitUnit {
        SplitNone = -1,
        SplitLines = 0,
        SplitMegabytes = 1,
        SplitMinutes = 2,
        SplitHours = 3,
        SplitTimeOfDay = 4,
        SplitAcquisitionStart = 5,
    };

    CSVWriter(const QString& baseName, QObject* parent = nullptr);
    ~CSVWriter() override;

    // Configuration, before the worker's thread starts.
    // 0 ", ", 1 "; ", 2 tab and blank, any other "; ".
    void setSeparator(int index);
    void setUseDecimalComma(bool on) { m_decimalComma = on; }
    void setPrecisions(const QVector<int>& precisions) { m_precisions = precisions; }
    void setHeader(const QList<QStringList>& header) { m_header = header; }
    void setSplitUnit(int unit);
    void setSplitSize(int size);
    void setSplitTime(const QTime& time);
    // The header of a part for a new description, built in the source's
    // thread: a description that gives the values another meaning (other
    // channels, units or ranges) closes the part and opens a numbered one
    // with this header, so no file mixes two meanings of a column. Unset
    // (or empty), the recording goes on in the same part.
    void setHeaderSource(std::function<QList<QStringList>()> source) { m_headerSource = std::move(source); }
    // Whether the value channels of a and b mean the same: names, units, ranges.
    static bool sameValueMeaning(const ChannelInfos& a, const ChannelInfos& b);

    QString separator() const { return m_separator; }
    QString baseName() const { return m_baseName; }
    QString currentFileName() const { return m_file->fileName(); }
    bool isPartOpen() const { return m_open; }
    int nextPartNumber() const { return m_partNumber; }
    int splitUnit() const { return m_splitUnit; }
    qint64 partBytes() const { return m_partBytes; }

    // Sink side, in the source's thread.
    void writeSample(const SignalSample& sample) override;
    void writeBuffer(const XJDataBuffer& buffer) override;
    void setChannelInfos(const ChannelInfos& channelInfos) override;
    // In the worker's thread only.
    void flush() override;

    // Worker side.
    // One pass over the queued samples; false when the recording cannot go on.
    bool writePending();
    // Sizes a line buffer for the samples of a pass, as writePending does.
    static void prepareLineBuffer(const SignalSample& first, std::vector<char>& line);
    // One data line with the split check; true when written and the stream
    // is healthy.
    bool writeLine(const SignalSample& sample, const QByteArray& separator, std::vector<char>& line);
    bool openPart();
    void closePart();
    // For lines written directly (a snapshot) instead of by passes: takes
    // the hidden arrays list of the last description, as a pass does.
    void beginDirectLines();
    // Flushes the open part; false when that failed or no part is open.
    bool flushPart();

signals:
    void showStatusMessage(QString message, LogMessageType logType, bool overwrite = false);

public slots:
    // Safe from any thread: the start is marked between the samples queued
    // before and after it, so the split falls exactly there.
    void onDaqStarted();

private:
    bool startNextPart();
    // One run of queued samples under one description.
    bool writeSamples(const XJDataBuffer& local, const std::vector<quint64>& starts);
    // The part after a description change; false when the old one lost data.
    bool startDescriptionPart(const QList<QStringList>& header);
    void writeHeader();
    // Date, time of day, epoch time and values; returns the length.
    int writeTimeAndValues(const SignalSample& sample, const QByteArray& separator, char* out);
    int writeArrays(const SignalSample& sample, const QByteArray& separator, char* out) const;
    void writeText(const char* text, int length);
    bool streamOk() const { return m_stream && m_stream->status() == QTextStream::Ok; }
    double firstBoundary(double t) const;
    double nextBoundary(double boundary) const;
    void reportStatus(bool hasStream, QTextStream::Status status);
    // A split inside writeLine; false when closing the old part lost data.
    bool splitPart();
    // A new part at an acquisition start, once the open one holds data.
    bool splitAtStart();

    QString m_baseName;
    QFile* m_file;
    QTextStream* m_stream = nullptr;
    bool m_open = false;
    int m_partNumber = 1;
    QString m_separator = QStringLiteral(", ");
    bool m_decimalComma = false;
    QVector<int> m_precisions;
    QList<QStringList> m_header;
    int m_splitUnit = SplitNone;
    qint64 m_splitSize = 0;
    QTime m_splitTime;
    double m_splitThreshold = -1.0;
    double m_partProgress = 0.0;
    qint64 m_partBytes = 0;

    QMutex m_mutex;
    // Guarded by m_mutex.
    XJDataBuffer m_pending;
    QVector<int> m_hiddenArrays;
    // Positions in m_pending at which an acquisition started.
    std::vector<quint64> m_startMarks;
    // Samples queued under earlier descriptions, oldest first; a header
    // opens a new part after them.
    struct Segment {
        XJDataBuffer samples{1, 0};
        std::vector<quint64> starts;
        QVector<int> hiddenArrays;
        QList<QStringList> nextHeader;
    };
    std::vector<Segment> m_segments;

    // Source's thread: the last description and the header builder.
    std::function<QList<QStringList>()> m_headerSource;
    ChannelInfos m_lastDescription;
    bool m_described = false;
    // Parts are numbered from a description change on, also without splitting.
    bool m_numbered = false;

    // The worker's copy for the pass under way.
    QVector<int> m_passHiddenArrays;
    char m_dateCache[100] = {};
    double m_hourStart = -1.0;
    int m_hour = -1;
    // Characters handed to the stream since its last flush.
    qint64 m_unflushed = 0;
    // Parts opened so far, and whether the last close flushed cleanly: a
    // split inside a pass puts everything before it safely into a file.
    int m_openedParts = 0;
    bool m_lastCloseClean = false;
    QTextStream::Status m_lastCloseStatus = QTextStream::Ok;
    bool m_closeFailed = false;
};
