// SensorServiceOwner: what a service needs of the sensor connection that owns
// it. The connection (ManagedSensorInstance) sits above the services and the
// acquisition, so they know it only through this interface.
#pragma once

class QObject;

namespace NivoraQt {
class SensorInfo;
class SensorInstance;
}  // namespace NivoraQt

class SensorServiceOwner {
public:
    // The object the services are children of.
    virtual QObject* serviceParent() = 0;
    // The driver wrapper the services work on (not theirs).
    virtual NivoraQt::SensorInstance* sensorInstance() const = 0;
    // The description the connection was made from.
    virtual const NivoraQt::SensorInfo& sensorInfo() const = 0;

protected:
    ~SensorServiceOwner() = default;
};
