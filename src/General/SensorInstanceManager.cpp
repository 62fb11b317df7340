#include "General/SensorInstanceManager.h"

#include "General/DriverCall.h"
#include "General/ManagedSensorInstance.h"
#include "General/SignalManager.h"

#include "NivoraQt/SensorInfo.h"
#include "NivoraQt/SensorInstance.h"
#include "NivoraQt/SpecialSensorInstance.h"

#include <QMutexLocker>
#include <QThread>
#include <QUrl>

SensorInstanceManager::SensorInstanceManager(QObject* parent) : QObject(parent) {}

SensorInstanceManager::~SensorInstanceManager()
{
    QMap<QString, ManagedSensorInstance*> instances;
    {
        QMutexLocker lock(&m_mutex);
        instances.swap(m_instances);
    }
    for (ManagedSensorInstance* instance : instances)
        delete instance;
}

QString SensorInstanceManager::instanceKey(const NivoraQt::SensorInfo& info)
{
    QString key = QStringLiteral("%1:").arg(info.sensorType());
    const QVariantMap parameters = info.interfaceParameters();
    bool first = true;
    for (auto it = parameters.constBegin(); it != parameters.constEnd(); ++it) {
        if (!first)
            key += QLatin1Char('&');
        first = false;
        key += QString::fromLatin1(QUrl::toPercentEncoding(it.key())) + QLatin1Char('=') +
               QString::fromLatin1(QUrl::toPercentEncoding(it.value().toString()));
    }
    return key;
}

ManagedSensorInstance* SensorInstanceManager::getOrCreateInstance(const NivoraQt::SensorInfo& info)
{
    const QString key = instanceKey(info);
    QMutexLocker lock(&m_mutex);
    if (ManagedSensorInstance* existing = m_instances.value(key))
        return existing;
    const int type = info.sensorType();
    NivoraQt::SensorInstance* sensor = NivoraQt::createSensorInstanceForType(type, 0);
    // Driver errors reach the main window in the GUI thread, also when the
    // acquisition worker raised them.
    connect(sensor, &NivoraQt::SensorInstance::errorMessage, SignalManager::instance(),
            &SignalManager::notifySensorErrorOccurred,
            static_cast<Qt::ConnectionType>(Qt::QueuedConnection | Qt::UniqueConnection));
    sensor->setOpenParameters(type == 57 ? info.parameters() : info.interfaceParameters());
    const int replaySpeed = info.value(QStringLiteral("IP_ReplaySpeed")).toInt();
    auto* instance = new ManagedSensorInstance(info, sensor, replaySpeed, nullptr);
    m_instances.insert(key, instance);
    return instance;
}

ManagedSensorInstance* SensorInstanceManager::findInstance(const NivoraQt::SensorInfo& info) const
{
    QMutexLocker lock(&m_mutex);
    return m_instances.value(instanceKey(info));
}

void SensorInstanceManager::releaseInstance(ManagedSensorInstance* instance)
{
    if (!instance)
        return;
    QMutexLocker lock(&m_mutex);
    for (auto it = m_instances.begin(); it != m_instances.end();) {
        if (it.value() == instance)
            it = m_instances.erase(it);
        else
            ++it;
    }
    lock.unlock();
    // Released from a timer or queued signal inside a pending driver call:
    // the instance's handler may be in the middle of its start sequence, so
    // it goes once that call has returned (deleteLater would run inside the
    // wait's own event loop).
    if (DriverCall::deferWhilePending(instance, instance, [instance]() { delete instance; }))
        return;
    delete instance;
}

int SensorInstanceManager::instanceCount() const
{
    QMutexLocker lock(&m_mutex);
    return m_instances.size();
}

void SensorInstanceManager::releaseInstancesNotInMultiSensorDAQ()
{
    QList<ManagedSensorInstance*> dropped;
    {
        QMutexLocker lock(&m_mutex);
        for (auto it = m_instances.begin(); it != m_instances.end();) {
            if (it.value()->isInMultiSensorDAQ()) {
                ++it;
                continue;
            }
            dropped.append(it.value());
            it = m_instances.erase(it);
        }
    }
    // Closing waits in a local event loop: never under the lock.
    for (ManagedSensorInstance* instance : dropped) {
        instance->close();
        if (NivoraQt::SensorInstance* sensor = instance->sensorInstance())
            sensor->releaseInstance();
        if (!DriverCall::deferWhilePending(instance, instance, [instance]() { delete instance; }))
            instance->deleteLater();
    }
}

void SensorInstanceManager::releaseUnusedInstances()
{
    QList<ManagedSensorInstance*> dropped;
    {
        QMutexLocker lock(&m_mutex);
        for (auto it = m_instances.begin(); it != m_instances.end();) {
            if (it.value()->isInMultiSensorDAQ()) {
                ++it;
                continue;
            }
            dropped.append(it.value());
            it = m_instances.erase(it);
        }
    }
    for (ManagedSensorInstance* instance : dropped) {
        // The instance, its services and their timers belong to the thread
        // that made it (the GUI thread): closing there, never from here.
        auto release = [instance]() {
            instance->close();
            if (NivoraQt::SensorInstance* sensor = instance->sensorInstance())
                sensor->releaseInstance();
            instance->deleteLater();
        };
        if (instance->thread() == QThread::currentThread())
            release();
        else
            QMetaObject::invokeMethod(instance, release, Qt::QueuedConnection);
    }
}
