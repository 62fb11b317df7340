// Acquisition workers: QObjects that the acquisition handler moves into its
// worker thread and starts. A worker runs its whole loop inside start():
// every pass fetches what the source produced, stamps it and collects the
// samples; between passes it takes queued slot calls (stop, command
// pipelines) through event processing.
//
// Threads: the shared buffer is the only data shared with the GUI thread,
// under the buffer lock; the handler's takeBuffer only try-locks it, the
// sensor worker only try-locks it too, so neither side waits. stop() only
// clears an atomic flag and may be called from any thread.
#pragma once

#include "DAQ/samplegrid.h"
#include "DAQ/xjdatabuffer.h"
#include "General/LogMessageType.h"
#include "NivoraQt/SensorInstance.h"
#include "NivoraQt/StreamDescription.h"

#include <QFile>
#include <QList>
#include <QLoggingCategory>
#include <QObject>
#include <QPair>
#include <QStringList>
#include <QTextStream>
#include <QVariantMap>
#include <QVector>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

Q_DECLARE_LOGGING_CATEGORY(lcDAQWorkerSensor)

namespace NivoraQt {
class SensorInstance;
}

class DAQWorkerBase : public QObject {
    Q_OBJECT

public:
    // The computer clock in ms since the epoch; tests give their own.
    using Clock = std::function<double()>;

    DAQWorkerBase(NivoraQt::SensorInstance* sensorInstance, const XJDataBuffer& buffer,
                  const ChannelInfos& channelInfos, double nominalPeriodMs, QObject* parent = nullptr);
    ~DAQWorkerBase() override;

    // Replaces the description; the shared buffer adopts it and is emptied.
    void setChannelInfos(const ChannelInfos& channelInfos, double nominalPeriodMs);
    const ChannelInfos& channelInfos() const { return m_channelInfos; }
    double nominalPeriod() const { return m_nominalPeriod; }

    // The samples collected so far, moved out; an empty one-channel buffer
    // when the worker holds the lock at this moment.
    XJDataBuffer takeBuffer();
    // The same into target, whose storage the worker gets back (emptied) for
    // its next samples, so a steady run allocates nothing; false when the
    // worker holds the lock (target is then left as it was).
    bool takeBufferInto(XJDataBuffer& target);

    void setClock(Clock clock) { m_clock = std::move(clock); }
    double now() const { return m_clock(); }

    NivoraQt::SensorInstance* sensorInstance() const { return m_sensorInstance; }

    // Forgets a stop of an earlier run; the handler calls it before it
    // starts the worker's thread.
    void arm() { m_stopRequested.store(false); }

public slots:
    // Runs the loop; returns when it has ended (finished is its last act).
    // A stop that came after arm() but before the loop began ends it at once.
    void start();
    void stop();

signals:
    void finished();
    void sendWorkerErrorMessage(QString errorMessage, LogMessageType logType, bool forceOverride = false,
                                int displayTime = 5000);

protected:
    virtual void prepareWork() = 0;
    virtual void doWork() = 0;
    virtual bool isRunning();
    virtual void waitAfterWork();
    virtual void finishWork();

    NivoraQt::SensorInstance* m_sensorInstance = nullptr;
    ChannelInfos m_channelInfos;
    XJDataBuffer m_sharedBuffer;
    std::mutex m_bufferLock;
    double m_nominalPeriod = 0.1;
    std::atomic<bool> m_running{false};
    std::atomic<bool> m_stopRequested{false};
    Clock m_clock;
};

// The worker of a live sensor: polls the sensor instance, stamps every sample
// on a grid of the estimated sample period (see detectGap and
// calcBatchTimestamp), reacts to overflow and warning results and sends the
// commands other parts of the program queued for it between two reads.
class DAQWorkerSensor : public DAQWorkerBase {
    Q_OBJECT

public:
    DAQWorkerSensor(NivoraQt::SensorInstance* sensorInstance, const XJDataBuffer& buffer,
                    const ChannelInfos& channelInfos, double nominalPeriodMs, int referenceTimestampIndex,
                    QObject* parent = nullptr);
    ~DAQWorkerSensor() override;

    void setChannelInfos(const ChannelInfos& channelInfos, double nominalPeriodMs, int referenceTimestampIndex);
    // The driver's description the run's channels were built from: a run
    // ends when the driver describes its values otherwise.
    void setSignalDescriptions(const QVector<NivoraQt::SignalDescription>& signalDescriptions)
    {
        m_signalDescriptions = signalDescriptions;
    }
    // Whether two descriptions give every value the same meaning: names,
    // units and ranges (a data rate may differ).
    static bool sameMeaning(const QVector<NivoraQt::SignalDescription>& a,
                            const QVector<NivoraQt::SignalDescription>& b);

    int channelCount() const { return m_channelCount; }
    int referenceTimestampIndex() const { return m_referenceTimestampIndex; }
    // The time-stamp state: period and rate estimates, anomaly counter and
    // the last time stamp delivered.
    double periodEstimate() const { return m_period; }
    double rateEstimate() const { return m_rate; }
    int anomalyCount() const { return m_anomalies; }
    quint64 duplicateTimestampCount() const { return m_duplicateTimestamps; }
    double lastTimestamp() const { return m_lastTimestamp; }
    // Frames of this run the driver told lost and the grid stepped past.
    qint64 toldLostFrames() const { return m_toldLostFrames; }

    // Reads that failed without a break for this long mean the connection
    // is gone (a pulled cable, a closed port or socket).
    static constexpr double kConnectionLostAfterMs = 1000.0;
    bool connectionLostReported() const { return m_lossReported; }
    // Whether a read result means the link itself is closed or failed.
    static bool isLinkFailure(int result);

    // The answer time-out of a generic command for this sensor, in ms.
    static double genericAnswerTimeout(NivoraQt::SensorInstance* sensorInstance);
    // The command text as logged: arguments of log-in and password
    // commands are hidden.
    static QString maskedCommandText(const QString& command);

public slots:
    void addCommandGenericToPipeline(QString CommandGeneric);
    // userName: what the user did that sends the command; warnings about
    // it, also later ones of the data calls, name that instead of the
    // driver's command. Empty: the driver's name.
    void addNivoraCommandToCmdPipeline(QVariantMap sendParams, QString command, QString userName = QString());

signals:
    void sendCommandGenericAnswer(QString command, QString szAnswer);
    void sendNivoraAnswer(QString command, QVariantMap answerParams);
    void sendDAQWorkerFrqLabel(QString szMessage);
    // Emitted once when reads keep failing: the loop has ended; errorText
    // is the driver's last error.
    void connectionLost(QString errorText);
    // The driver describes the values otherwise than at the run's start (an
    // output or a measuring range changed): the loop has ended, so that no
    // value of the new meaning joins the run's channels.
    void descriptionChanged();
    // The driver stated the stream's rate (Hz) only after the run began (some
    // state it once the first frames came): the rate a recording's header
    // gives, and the rate of the grid's nominal period (0: none known).
    void dataRateStated(double sensorDataRate, double dataRate);

protected:
    void prepareWork() override;
    void doWork() override;
    void waitAfterWork() override;
    void finishWork() override;
    virtual int readSensorData(double* timeStamp, QString* errorText);
    // Sample i of the batch of n; from i = 1 on, timeStamp becomes its point
    // of the grid.
    virtual void fillSignalSample(SignalSample& sample, int i, int n, double& timeStamp);
    virtual int calcSampleCount();

    // Whether the time since the last read reached the interface's gap size;
    // updates the rate estimates.
    bool detectGap(int n, double elapsed, double now);
    // Whether F agrees with the nominal rate as closely as the reads in A
    // can tell: the grid then keeps the nominal period.
    bool nominalRateAgrees() const;
    // The time stamp of the first sample of a batch of n read at now.
    void calcBatchTimestamp(int n, double& timeStamp, bool gap, double now, double elapsed);
    void sendCommandGenericToController(NivoraQt::SensorInstance* sensorInstance);
    void sendNivoraCommandToController(NivoraQt::SensorInstance* sensorInstance);
    void readSettings();
    bool hasFixedPeriod() const;
    int gapSize() const;
    // One pass with the values already read: stamps and collects them.
    void collectBatch(int n);
    // A read result of a failed link: ends the run once reads have kept
    // failing so for kConnectionLostAfterMs.
    void noteReadFailure(const QString& errorText);
    // After a command or an output-change report: ends the run when the
    // driver's description is no longer the run's.
    bool endsForNewDescription();
    // The local buffer to the shared one: try-lock during the run, waiting
    // for the lock at its end so that nothing stays behind.
    void moveLocalToShared();
    void moveLocalToSharedWaiting();
    void handOverLocked();

    QVector<double> m_data;
    // Losses the driver told with the reads of this pass (readSensorData
    // adds them up), then those waiting for the next batch: they lie in
    // front of it.
    NivoraQt::SensorInstance::DataLoss m_readLoss;
    NivoraQt::SensorInstance::DataLoss m_pendingLoss;
    int m_channelCount = 0;
    XJDataBuffer m_localBuffer;
    int m_referenceTimestampIndex = -1;

    // Time-stamp state (ms).
    double m_period = 0.1;         // P
    double m_rate = 10000.0;       // F, samples per second
    double m_readRate = 0.0;       // E
    double m_accumulatedMs = 0.0;  // A
    // 64 bits: at 70 kHz a 32-bit count runs over after 8.5 hours.
    qint64 m_accumulatedSamples = 0;  // N
    qint64 m_accumulatedReads = 0;    // the reads in A and N
    qint64 m_samplesRead = 0;         // T
    int m_gapSize = 0;                // G
    int m_anomalies = 0;              // K
    double m_lastTimestamp = 0.0;     // L
    double m_startTime = 0.0;         // S
    double m_lastReadTime = 0.0;      // R, 0: none yet
    // The grid the stamps lie on: L is its point m_gridLast, the batch being
    // filled begins at m_gridFirst.
    SampleGrid m_grid;
    qint64 m_gridLast = 0;
    qint64 m_gridFirst = 0;
    // The batch being stamped: frames told lost in front of it, whether it
    // is the run's first, and whether its read stays out of the period
    // estimate (a loss of unknown size in front of it, or a first read at an
    // unknown rate).
    qint64 m_batchLostFrames = 0;
    bool m_batchFirstOfRun = false;
    bool m_batchOutOfEstimate = false;
    // A bus read that came later than the grid allows was kept on the grid:
    // the next read tells whether frames went with the delay.
    bool m_lateReadHeld = false;
    qint64 m_toldLostFrames = 0;

    int m_tcpGapSize = 200;
    int m_serialGapSize = 200;
    int m_busGapSize = 0;
    bool m_recalcDataRateAfterGap = true;

    QStringList m_genericCommands;
    struct QueuedDriverCommand {
        QString command;
        QVariantMap parameters;
        QString userName;
    };
    QList<QueuedDriverCommand> m_driverCommands;
    std::mutex m_pipelineLock;
    bool m_videoWarningShown = false;
    // Samples of this run whose stamp repeated the last stored one.
    quint64 m_duplicateTimestamps = 0;
    // Clock time of the first failed read since the last good one; 0: none.
    double m_failingSince = 0.0;
    bool m_lossReported = false;
    QVector<NivoraQt::SignalDescription> m_signalDescriptions;
    quint64 m_seenCommands = 0;
    // Asking the driver for a rate it had not stated at the run's start.
    void learnStatedRate();
    double m_lastRateQuery = 0.0;
    // A run started before the driver knew its frames (a layout learnt from
    // the first packet) asks again at most this often while values come.
    double m_lastEmptyRunQuery = 0.0;
    int m_rateQueries = 0;
};

// A sensor with video signals: fetches them with the sensor's read command
// before every value read and attaches them to every sample of the batch.
class DAQWorkerVideoSensor : public DAQWorkerSensor {
    Q_OBJECT

public:
    using DAQWorkerSensor::DAQWorkerSensor;

protected:
    void waitAfterWork() override;
    int readSensorData(double* timeStamp, QString* errorText) override;
    void fillSignalSample(SignalSample& sample, int i, int n, double& timeStamp) override;
    int calcSampleCount() override;

private:
    QList<QByteArray> m_videoByteArrays;
    QVector<QByteArray> m_videoSignals;
    bool m_getVideoMode = false;
    int m_skippedTotal = 0;
    std::chrono::steady_clock::time_point m_nextSkipReport =
        std::chrono::steady_clock::now() - std::chrono::seconds(10);
};

// The LPA colour sensor: its samples carry their own millisecond clock in a
// "Timestamp" channel (in s, wrapping every 262143 ms); the worker follows it.
class DAQWorkerLPA : public DAQWorkerSensor {
    Q_OBJECT

public:
    using DAQWorkerSensor::DAQWorkerSensor;

protected:
    void prepareWork() override;
    void finishWork() override;
    void fillSignalSample(SignalSample& sample, int i, int n, double& timeStamp) override;

private:
    double sensorSeconds(int i) const;
    void keepBatchBeforeRead(int n);

    int m_timestampChannel = -1;
    double m_clockOffset = -1.0;
    // What the offset was moved back by this run.
    double m_clockTakenBack = 0.0;
    double m_previousSensorTime = -1.0;
    quint32 m_wrapCount = 0;
    bool m_missingChannelReported = false;
    bool m_driftReported = false;
};

// The pyrometers on the ZK-bus: loop maintenance feeds the sensor, pass by
// pass, with temperatures recorded in a CSV file.
class DAQWorkerBIJ : public DAQWorkerSensor {
    Q_OBJECT

public:
    using DAQWorkerSensor::DAQWorkerSensor;
    ~DAQWorkerBIJ() override;

    bool parseCSVHeader(const QString& filePath);
    bool loopMaintenanceActive() const { return m_loopMaintenanceActive; }
    int columnIndex(int temperatureIndex) const;

public slots:
    void onStartLoopMaintenance(QString filePath, int temperatureIndex);
    void onStopLoopMaintenance();

signals:
    void loopMaintenanceStopped();

protected:
    void doWork() override;
    void finishWork() override;

private:
    void setConfigParameter(int id, const QString& value);
    void closeProtocol();
    void endLoopMaintenance();

    bool m_loopMaintenanceActive = false;
    int m_temperatureIndex = 0;
    int m_columns[3] = {-1, -1, -1};
    QFile m_file;
    std::unique_ptr<QTextStream> m_stream;
    QString m_currentLine;
    QString m_separator;
};

// Replays a recorded file as fast as it can be read and converted.
class DAQWorkerProtocol : public DAQWorkerBase {
    Q_OBJECT

public:
    DAQWorkerProtocol(NivoraQt::SensorInstance* sensorInstance, const XJDataBuffer& buffer,
                      const ChannelInfos& channelInfos, const QString& filePath, const QString& separator,
                      const QVector<int>& excludedColumns, double nominalPeriodMs, QObject* parent = nullptr);
    ~DAQWorkerProtocol() override;

    int timeFormat() const { return m_timeFormat; }
    int lineCount() const { return m_lineCount; }

protected:
    void prepareWork() override;
    void doWork() override;
    bool isRunning() override;
    void finishWork() override;

private:
    bool parseFirstLine(int sampleIndex, std::string& line, SignalSample& sample);
    bool parseLine(int sampleIndex, std::string& line, SignalSample& sample);
    bool parseValueFields(int valueCount, bool singleField, int fieldCount, SignalSample& sample,
                          std::vector<std::string>& previousTexts, SignalSample& previousSample);
    void parseArrayParts(int partCount, SignalSample& sample);
    bool lineTimestamp(int fieldCount, int sampleIndex, double& timeStamp) const;
    void processLine();
    bool isExcluded(int field) const;

    QString m_filePath;
    std::string m_separator;
    std::string m_doubleSeparator;
    QVector<int> m_excludedColumns;
    QFile m_file;
    std::unique_ptr<QTextStream> m_stream;
    QString m_currentLine;
    std::vector<std::string> m_fieldTexts;
    std::vector<std::string> m_previousFieldTexts;
    std::vector<std::string> m_parts;
    std::vector<std::string> m_arrayTokens;
    int m_firstLineParts = 0;
    SignalSample m_firstSample;
    SignalSample m_currentSample;
    XJDataBuffer m_localBuffer;
    int m_timeFormat = 0;
    int m_lineCount = 0;
    int m_sampleCount = 0;
    int m_flushInterval = 1000;
    double m_lastTime = 0.0;
};
