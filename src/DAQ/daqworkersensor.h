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

#include "DAQ/xjdatabuffer.h"
#include "General/LogMessageType.h"

#include <QLoggingCategory>
#include <QObject>

#include <atomic>
#include <functional>
#include <mutex>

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

    void setClock(Clock clock) { m_clock = std::move(clock); }
    double now() const { return m_clock(); }

    NivoraQt::SensorInstance* sensorInstance() const { return m_sensorInstance; }

public slots:
    // Runs the loop; returns when it has ended (finished is its last act).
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
    Clock m_clock;
};
