// SensorInstanceManager: owns every managed sensor instance, keyed by the
// sensor description, so that the same sensor found or entered twice is
// served by one instance. The key is the full type code and every interface
// parameter as name=value, names in ascending order, names and values
// percent-encoded, so no two different descriptions share a key.
// The finder page moves the manager into its search thread, where
// releaseUnusedInstances runs when a search starts; everything else is
// called from the GUI thread, so the instance list is locked.
#pragma once

#include <QMap>
#include <QMutex>
#include <QObject>
#include <QString>

class ManagedSensorInstance;

namespace NivoraQt {
class SensorInfo;
}

class SensorInstanceManager : public QObject {
    Q_OBJECT

public:
    explicit SensorInstanceManager(QObject* parent = nullptr);
    // Deletes every instance in key order.
    ~SensorInstanceManager() override;

    static QString instanceKey(const NivoraQt::SensorInfo& info);

    // Never null.
    ManagedSensorInstance* getOrCreateInstance(const NivoraQt::SensorInfo& info);
    ManagedSensorInstance* findInstance(const NivoraQt::SensorInfo& info) const;
    // Removes and deletes the instance (closed first when still open); while
    // a driver call is pending, deleted after it returned.
    void releaseInstance(ManagedSensorInstance* instance);
    // Closes and drops every instance that is not in the multi-sensor group.
    void releaseInstancesNotInMultiSensorDAQ();

    int instanceCount() const;

public slots:
    // The same from any thread: each dropped instance is closed and deleted
    // in its own thread (queued there when called from another one).
    void releaseUnusedInstances();

private:
    mutable QMutex m_mutex;
    QMap<QString, ManagedSensorInstance*> m_instances;
};
