// The acquisition stream of one sensor connection.
//
// SignalOutputStream is what pages see of it: a service with a source side of
// the signal chain, started and stopped with startDAQ/stopDAQ. The handler,
// SensorDAQHandler, prepares the sensor after opening, starts the worker in
// its own thread ("DAQWorkerSensorThread", "DAQWorkerProtocolThread" for a
// replay), describes the stream and every 30 ms hands the samples the worker
// collected, as one block, to every sink.
//
// Threads: everything here runs in the GUI thread; only the worker runs in
// the worker thread. The poll only try-locks the worker's buffer.
#pragma once

#include "DAQ/signalsamplesource.h"
#include "DAQ/xjdatabuffer.h"
#include "General/SensorService.h"
#include "NivoraQt/NivoraQtTypes.h"
#include "NivoraQt/StreamDescription.h"

#include <QLoggingCategory>
#include <QObject>
#include <QThread>
#include <QTimer>
#include <QVector>

#include <memory>

Q_DECLARE_LOGGING_CATEGORY(lcSensorDAQHandler)

class DAQWorkerBase;
class ManagedSensorInstance;

namespace NivoraQt {
class SensorInfo;
}

class SignalOutputStream : public SensorService, public SignalSampleSource {
    Q_OBJECT

public:
    explicit SignalOutputStream(ManagedSensorInstance* owner);
    ~SignalOutputStream() override;

    // 0: no automatic setup, 1: by the driver library, 2: by the sensor.
    // A sensor's start answers 0 also when it stopped early; a replay its code.
    virtual int startDAQ(int automaticMode) = 0;
    virtual void stopDAQ() = 0;
    // unit: ChannelInfos::Unit of the value channels, negative: their own.
    virtual void setDisplayUnit(int unit, bool notify) = 0;

    int displayUnit() const { return m_displayUnit; }
    bool skipAutomaticSetupOnce() const { return m_skipAutomaticSetupOnce; }
    // The next start of a sensor or group runs without automatic setup.
    void setSkipAutomaticSetupOnce(bool skip) { m_skipAutomaticSetupOnce = skip; }

public slots:
    virtual void setIntermediateChannelsMode(int mode, int intermediateResultCount = 0) = 0;

signals:
    void channelInfosChanged(ChannelInfos channelInfos);
    void samplesAvailable();
    void daqStarted();
    void daqStopped();

protected:
    int m_displayUnit = -1;
    bool m_skipAutomaticSetupOnce = false;
};

// A member of a synchronised group, as the group description lists it.
struct MultiSensorMember {
    int sensorNumber = 0;  // 1-based
    NivoraQt::SensorType sensorType = 0;
    QString sensorName;
    QString interfaceName;
    QString port;
    int cardNumber = -1;
    int channelNumber = -1;
    double dataRate = 0.0;  // Hz
    bool triggerActive = false;
    bool syncActive = false;
};

class SensorDAQHandler : public SignalOutputStream {
    Q_OBJECT

public:
    SensorDAQHandler(ManagedSensorInstance* managed, const QString& filePath, int replaySpeed);
    ~SensorDAQHandler() override;

    int startService() override;
    void stopService() override;
    int startDAQ(int automaticMode) override;
    void stopDAQ() override;
    void setIntermediateChannelsMode(int mode, int intermediateResultCount = 0) override;
    void setDisplayUnit(int unit, bool notify) override;

    QString syncCommandName() const { return m_syncCommand.command; }
    double dataRate() const { return m_dataRate; }
    int transmittedValueCount() const { return m_dataInfo.signalDescriptions.size(); }

    int referenceTimestampIndex() const { return m_referenceTimestampIndex; }
    const QVector<int>& timeColumns() const { return m_timeColumns; }
    const QList<MultiSensorMember>& members() const { return m_members; }
    DAQWorkerBase* worker() const { return m_worker.get(); }
    bool isWorkerThreadRunning() const { return m_workerThread.isRunning(); }

signals:
    void startLoopMaintenanceFromProtocol(QString filePath, int temperatureIndex);
    void stopLoopMaintenanceFromProtocol();
    void loopMaintenanceStopped();

private slots:
    void pollWorkerBuffer();
    void onLoadingProtocolFinished();

private:
    void loadSettings();
    void saveSettings();
    int startSensorAcquisition(int mode);
    void takeAndForward();

    double m_dataRate = 0.0;
    bool m_syncCommandGiven = false;
    bool m_maxTimeDiffGiven = false;
    NivoraQt::commandSet m_syncCommand;
    NivoraQt::commandSet m_maxTimeDiffCommand;
    int m_intermediateMode = 0;
    int m_intermediateResultCount = 0;
    int m_referenceTimestampIndex = -1;
    NivoraQt::TransmittedDataInfo m_dataInfo;
    XJDataBuffer m_buffer{1, 0};
    std::unique_ptr<DAQWorkerBase> m_worker;
    QThread m_workerThread;
    QTimer* m_pollTimer = nullptr;
    QList<MultiSensorMember> m_members;
    QVariantMap m_groupInfo;
    double m_multiSensorSleepMs = 1.0;
    double m_singleSensorSleepMs = 0.0;
    int m_replaySpeed = 0;
    QString m_separator;
    QString m_filePath;
    QVector<int> m_timeColumns;
    const NivoraQt::SensorInfo* m_sensorInfo = nullptr;
    // stopDAQ asked from a sink while a block is forwarded: done after it.
    bool m_forwarding = false;
    bool m_stopAfterForward = false;
};
