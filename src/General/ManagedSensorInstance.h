// ManagedSensorInstance: one sensor connection of the program (a sensor, a
// synchronised group or a replayed recording). It owns the driver wrapper,
// a copy of the description it was made from and the services bound to the
// wrapper, looked up by their class with getService<T>().
//
// Threads: GUI thread only; the acquisition worker uses the wrapper too,
// which serialises access with its own lock.
#pragma once

#include "General/SensorServiceOwner.h"
#include "NivoraQt/SensorInfo.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <typeindex>
#include <unordered_map>
#include <vector>

class SensorService;

namespace NivoraQt {
class SensorInstance;
}

class ManagedSensorInstance : public QObject, public SensorServiceOwner {
    Q_OBJECT

public:
    // Takes over sensorInstance (never null) and registers the acquisition
    // stream as the SignalOutputStream service and, by the description's
    // web-interface support, a website provider as the WebsiteProvider one.
    ManagedSensorInstance(const NivoraQt::SensorInfo& sensorInfo, NivoraQt::SensorInstance* sensorInstance,
                          int replaySpeed, QObject* parent = nullptr);
    // Closes a still open sensor, deletes the services, then the wrapper
    // (which releases the driver instance).
    ~ManagedSensorInstance() override;

    QObject* serviceParent() override { return this; }
    const NivoraQt::SensorInfo& sensorInfo() const override { return m_sensorInfo; }
    NivoraQt::SensorInstance* sensorInstance() const override { return m_sensorInstance.get(); }

    // Null when no entry exists for T, the entry is empty or is no T.
    template <class T>
    T* getService() const
    {
        auto it = m_services.find(std::type_index(typeid(T)));
        if (it == m_services.end() || !it->second)
            return nullptr;
        return dynamic_cast<T*>(it->second);
    }

    // Stops every service, closes the sensor (a replay: nothing to close)
    // and tells the program the sensor is disconnected.
    void close();

    // Driver logging: each setter stores its value and applies the whole
    // state to the wrapper (on: enableLogging with path and split size, so a
    // new path restarts the log; off: disableLogging).
    void setLogFilePath(const QString& path);
    void setLogSplitSize(int size);
    bool loggingEnabled() const { return m_loggingEnabled; }
    QString logFilePath() const { return m_logFilePath; }
    int logSplitSize() const { return m_logSplitSize; }

    // The acquisition stream of every connection, registered by the
    // acquisition (which sits above this class): its service type and its
    // maker (the sensor's recording paths, the replay speed).
    using StreamMaker =
        std::function<SensorService*(ManagedSensorInstance* instance, const QString& filePaths, int replaySpeed)>;
    static void registerStreamMaker(std::type_index type, StreamMaker maker);

    bool isInMultiSensorDAQ() const { return m_inMultiSensorDAQ; }
    void setInMultiSensorDAQ(bool member) { m_inMultiSensorDAQ = member; }

public slots:
    void enableLogging(bool enable);

protected:
    // Registers (or replaces) the entry for T; the instance owns service,
    // which may be null for "no such service".
    template <class T>
    void registerService(SensorService* service)
    {
        setServiceEntry(std::type_index(typeid(T)), service);
    }

private:
    void setServiceEntry(std::type_index type, SensorService* service);
    void stopServicesAndClose();
    void applyLogging();

    std::unique_ptr<NivoraQt::SensorInstance> m_sensorInstance;
    NivoraQt::SensorInfo m_sensorInfo;
    std::unordered_map<std::type_index, SensorService*> m_services;
    // Registration order, for stopping and deleting.
    std::vector<std::type_index> m_serviceOrder;
    bool m_loggingEnabled = false;
    QString m_logFilePath;
    int m_logSplitSize = 0;
    bool m_inMultiSensorDAQ = false;
};
