#include "General/ManagedSensorInstance.h"

#include "DAQ/sensordaqhandler.h"
#include "General/SensorService.h"
#include "General/SignalManager.h"
#include "NivoraQt/SensorInstance.h"

ManagedSensorInstance::ManagedSensorInstance(const NivoraQt::SensorInfo& sensorInfo,
                                             NivoraQt::SensorInstance* sensorInstance, int replaySpeed,
                                             QObject* parent)
    : QObject(parent), m_sensorInstance(sensorInstance), m_sensorInfo(sensorInfo)
{
    m_sensorInstance->storeSensorInformation(m_sensorInfo.parameters(), 1);
    registerService<SignalOutputStream>(
        new SensorDAQHandler(this, m_sensorInfo.value(QStringLiteral("IP_FilePaths")).toString(), replaySpeed));
}

ManagedSensorInstance::~ManagedSensorInstance()
{
    if (m_sensorInstance->isOpen())
        stopServicesAndClose();
    // The services use the wrapper until they are gone, so they go first
    // (not later as children of QObject).
    for (const std::type_index& type : m_serviceOrder) {
        SensorService* service = m_services[type];
        m_services[type] = nullptr;
        delete service;
    }
    m_services.clear();
}

void ManagedSensorInstance::close()
{
    stopServicesAndClose();
}

void ManagedSensorInstance::stopServicesAndClose()
{
    for (const std::type_index& type : m_serviceOrder) {
        if (SensorService* service = m_services[type])
            service->stopService();
    }
    m_sensorInstance->close(nullptr);
    emit SignalManager::instance()->notifySensorDisconnected();
}

void ManagedSensorInstance::setServiceEntry(std::type_index type, SensorService* service)
{
    auto it = m_services.find(type);
    if (it != m_services.end()) {
        delete it->second;
        it->second = service;
    } else {
        m_services.emplace(type, service);
        m_serviceOrder.push_back(type);
    }
    if (service)
        service->setParent(this);
}
