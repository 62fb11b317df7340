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

#include <functional>
#include <memory>
#include <vector>

Q_DECLARE_LOGGING_CATEGORY(lcSensorDAQHandler)

class DAQWorkerBase;
class SensorServiceOwner;

namespace NivoraQt {
class SensorInfo;
class SensorInstance;
}  // namespace NivoraQt

class SignalOutputStream : public SensorService, public SignalSampleSource {
    Q_OBJECT

public:
    explicit SignalOutputStream(SensorServiceOwner* owner);
    ~SignalOutputStream() override;

    // 0: no automatic setup, 1: by the driver library, 2: by the sensor.
    // Returns 0 when acquisition runs (or already ran), else why it did not
    // start; a start that stopped early is followed by daqStopped.
    virtual int startDAQ(int automaticMode) = 0;
    virtual void stopDAQ() = 0;
    // unit: ChannelInfos::Unit of the value channels, negative: their own.
    virtual void setDisplayUnit(int unit, bool notify) = 0;

    int displayUnit() const { return m_displayUnit; }
    bool skipAutomaticSetupOnce() const { return m_skipAutomaticSetupOnce; }
    // Acquisition ended because the sensor stopped answering; cleared when
    // samples arrive again and when the sensor is opened anew.
    bool isConnectionLost() const { return m_connectionLost; }
    // Value channels the driver names in a length unit but delivers
    // unscaled (the sensor's set-up, its measuring range, could not be
    // read): they are described without a unit.
    int unscaledChannelCount() const { return m_unscaledChannels; }
    // The next start of a sensor or group runs without automatic setup.
    void setSkipAutomaticSetupOnce(bool skip) { m_skipAutomaticSetupOnce = skip; }

public slots:
    virtual void setIntermediateChannelsMode(int mode, int intermediateResultCount = 0) = 0;

signals:
    void channelInfosChanged(ChannelInfos channelInfos);
    void samplesAvailable();
    void daqStarted();
    void daqStopped();
    // Reads kept failing: acquisition has stopped (daqStopped came first).
    void connectionLost(QString errorText);

protected:
    int m_displayUnit = -1;
    bool m_skipAutomaticSetupOnce = false;
    bool m_connectionLost = false;
    int m_unscaledChannels = 0;
};

// A member of a synchronised group, in the order of the group description.
struct MultiSensorMember {
    std::unique_ptr<NivoraQt::SensorInstance> instance;
    QString memberInterface;
    QString controllerName;
    NivoraQt::SensorType sensorType = 0;
    double dataRate = 0.0;  // Hz, of the first value signal
    bool triggerActive = false;
    bool syncModeSet = false;

    MultiSensorMember();
    MultiSensorMember(MultiSensorMember&&) noexcept;
    MultiSensorMember& operator=(MultiSensorMember&&) noexcept;
    ~MultiSensorMember();
};

class SensorDAQHandler : public SignalOutputStream {
    Q_OBJECT

public:
    SensorDAQHandler(SensorServiceOwner* managed, const QString& filePath, int replaySpeed);
    ~SensorDAQHandler() override;

    // After opening: builds a group's member list, runs the fix-ups, the
    // queued commands and the automatic setup; a replay starts here.
    int startService() override;
    void stopService() override;
    int startDAQ(int automaticMode) override;
    // Safe from a sink inside the forwarding of a block: the stop then
    // takes effect once the block has reached every sink.
    void stopDAQ() override;
    void setIntermediateChannelsMode(int mode, int intermediateResultCount = 0) override;
    void setDisplayUnit(int unit, bool notify) override;
    // Sends and removes every pending command, first to last.
    void executeNivoraCommandList();

    QString syncCommandName() const { return m_syncCommand.command; }
    double dataRate() const { return m_dataRate; }
    int transmittedValueCount() const { return m_dataInfo.signalDescriptions.size(); }

    int referenceTimestampIndex() const { return m_referenceTimestampIndex; }
    const QVector<int>& timeColumns() const { return m_timeColumns; }
    const std::vector<MultiSensorMember>& members() const { return m_members; }
    DAQWorkerBase* worker() const { return m_worker.get(); }
    bool isWorkerThreadRunning() const { return m_workerThread.isRunning(); }
    // How often the open state is asked while the stream is stopped.
    static constexpr int kOpenStatePollMs = 1000;
    // The clock handed to workers created from now on (tests).
    void setWorkerClock(std::function<double()> clock) { m_workerClock = std::move(clock); }

signals:
    void startLoopMaintenanceFromProtocol(QString filePath, int temperatureIndex);
    void stopLoopMaintenanceFromProtocol();
    void loopMaintenanceStopped();

protected:
    // The replay's header stage, on its own: it reads the user's recording.
    int buildReplayChannelInfos(const QStringList& commentLines, const QStringList& firstDataLines,
                                const QString& lastLine, int dataLineCount, double* interval);

private slots:
    void pollWorkerBuffer();
    // While no acquisition runs: whether the driver still has the link. The
    // query runs in the background in turn with the other driver calls; the
    // GUI thread never waits for it.
    void pollOpenState();
    void onOpenStateAnswered(quint64 service, int result, const QString& errorText);
    void onWorkerConnectionLost(QString errorText);
    void onWorkerDescriptionChanged();
    void onWorkerDataRateStated(double sensorDataRate, double dataRate);
    // The loss is over (values again, a new open, a close): its flag and
    // its lasting status message go.
    void endConnectionLoss();
    void onLoadingProtocolFinished();
    void startLoopMaintenanceOfWorker(QString filePath, int temperatureIndex);
    void stopLoopMaintenanceOfWorker();

private:
    void loadSettings();
    void saveSettings();
    int baseType() const;
    int startSensorAcquisition(int mode);
    int runStartSequence(int mode);
    int stopEarly(int code);
    // The link is gone: the status and the listeners hear it (again).
    void reportConnectionLoss(const QString& errorText);
    void waitForWorkerThread();
    void createWorker(double interval);
    void takeAndForward();

    int buildMultiSensorList();
    void queueSensorFixups(int* automaticMode);
    void runAutomaticSetup(int mode);
    QString automaticSetup(NivoraQt::SensorInstance* instance, int mode);
    void startMembers();
    void refreshMultiSensorStates();
    bool allOnOneInterfaceDevice(const QString& interfaceName) const;
    bool haveEqualDataRates() const;
    void chooseSyncCommand();

    int refreshChannelInfos();
    ChannelInfos buildChannelInfos();
    void reportUnscaledChannels(const QStringList& names);
    // The unit "auto" shows a length channel in: its own, or micrometres
    // for a channel finer than its own unit can show.
    QString automaticUnitText(const ChannelInfos& description, int channel) const;
    void applyDisplayUnit(ChannelInfos& description) const;
    void addIntermediateChannels(ChannelInfos& description) const;

    int startReplay();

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
    // What the last poll took; its storage goes back to the worker.
    XJDataBuffer m_pollBuffer{1, 0};
    std::unique_ptr<DAQWorkerBase> m_worker;
    QThread m_workerThread;
    QTimer* m_pollTimer = nullptr;
    // Asks the driver for its open state while the stream is stopped, so a
    // link lost meanwhile (a settings page shown) shows as lost at once.
    QTimer* m_openStatePoll = nullptr;
    // The service runs on a sensor the window opened: a failed link that
    // the open-state query reports is a loss.
    bool m_watchLink = false;
    // A query's answer is still to come (the close and the end wait for it).
    bool m_openStateAsked = false;
    // Counts the closes: a query's answer belongs to the run it was asked in.
    quint64 m_serviceRun = 0;
    std::vector<MultiSensorMember> m_members;
    QVariantMap m_groupInfo;
    double m_multiSensorSleepMs = 1.0;
    double m_singleSensorSleepMs = 0.0;
    int m_replaySpeed = 0;
    QString m_separator;
    QString m_filePath;
    QVector<int> m_timeColumns;
    const NivoraQt::SensorInfo* m_sensorInfo = nullptr;
    std::function<double()> m_workerClock;
    bool m_forwarding = false;
    bool m_stopAfterForward = false;
    bool m_stopping = false;
    bool m_unscaledReported = false;
    QString m_lossText;
    QString m_unscaledText;
    // A start sequence is waiting for a driver call: a start or stop that
    // arrives meanwhile (a timer, a queued signal) runs after it.
    bool m_startPending = false;
};
