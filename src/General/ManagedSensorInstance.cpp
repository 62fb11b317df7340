/*
 * Builds one sensor connection from a description and a driver wrapper, and takes it down again in
 * a fixed order. The constructor fills the service table through setServiceEntry. Closing walks
 * m_serviceOrder to stop the services before the wrapper is closed, and the destructor deletes
 * them while the wrapper still exists. The logging setters share applyLogging, which sends the
 * whole logging state to the wrapper.
 */
#include "General/ManagedSensorInstance.h"

#include "General/DriverCall.h"
#include "General/SensorService.h"
#include "General/SignalManager.h"
#include "General/WebsiteProvider.h"
#include "NivoraQt/SensorCatalogue.h"
#include "NivoraQt/SensorInstance.h"

namespace {

struct StreamMakerEntry {
    std::type_index type = std::type_index(typeid(void));
    ManagedSensorInstance::StreamMaker maker;
};

StreamMakerEntry& streamMaker()
{
    // Built on first use, so a maker can be registered even during static initialisation of
    // another source file.
    static StreamMakerEntry entry;
    return entry;
}

}  // namespace

void ManagedSensorInstance::registerStreamMaker(std::type_index type, StreamMaker maker)
{
    streamMaker() = StreamMakerEntry{type, std::move(maker)};
}

ManagedSensorInstance::ManagedSensorInstance(const NivoraQt::SensorInfo& sensorInfo,
                                             NivoraQt::SensorInstance* sensorInstance, int replaySpeed, QObject* parent)
    : QObject(parent), m_sensorInstance(sensorInstance), m_sensorInfo(sensorInfo)
{
    m_sensorInstance->storeSensorInformation(m_sensorInfo.parameters(), 1);
    // An open rebuilds the information from the driver's texts; a sensor
    // that gives none keeps this.
    m_sensorInstance->setOwnInformation(m_sensorInfo.parameters());
    // Without a registered maker the connection gets no stream service, so registration has to
    // come before the first connection is made.
    const StreamMakerEntry& stream = streamMaker();
    if (stream.maker)
        setServiceEntry(stream.type,
                        stream.maker(this, m_sensorInfo.value(QStringLiteral("IP_FilePaths")).toString(), replaySpeed));

    // The tunnel test comes first: a sensor that offers both and is
    // connected over Ethernet gets the Ethernet provider.
    const int web = m_sensorInfo.webInterfaceSupport();
    // Off Ethernet, a sensor with both flags gets the tunnel provider. Type 52 needs no Ethernet
    // connection for the Ethernet provider, only that flag and no tunnel flag.
    const bool ethernet = m_sensorInfo.sensorInterface() == NivoraQt::InterfaceEthernet;
    SensorService* provider = nullptr;
    if ((web & NivoraQt::WebInterfaceSerialTunnel) && !ethernet)
        provider = new TunneledWebsiteProvider(this);
    else if ((web & NivoraQt::WebInterfaceEthernet) && (ethernet || m_sensorInfo.sensorType() == 52))
        provider = new EthernetWebsiteProvider(this);
    registerService<WebsiteProvider>(provider);
}

ManagedSensorInstance::~ManagedSensorInstance()
{
    NivoraQt::SensorInstance* sensor = m_sensorInstance.get();
    // A sensor that is already closed skips this, so the disconnect signal is not emitted again.
    if (DriverCall::run([sensor]() { return sensor->isOpen(); }))
        stopServicesAndClose();
    // The services use the wrapper until they are gone, so they go first
    // (not later as children of QObject).
    for (const std::type_index& type : m_serviceOrder) {
        // The entry is cleared before the delete, so a getService call made during the service's
        // destruction returns null instead of a half-destroyed object.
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
    // Services are told to stop in registration order and before the close, because they work on
    // the wrapper.
    for (const std::type_index& type : m_serviceOrder) {
        if (SensorService* service = m_services[type])
            service->stopService();
    }
    NivoraQt::SensorInstance* sensor = m_sensorInstance.get();
    DriverCall::run([sensor]() { sensor->close(nullptr); });
    emit SignalManager::instance()->notifySensorDisconnected();
}

void ManagedSensorInstance::enableLogging(bool enable)
{
    m_loggingEnabled = enable;
    applyLogging();
}

void ManagedSensorInstance::setLogFilePath(const QString& path)
{
    m_logFilePath = path;
    applyLogging();
}

void ManagedSensorInstance::setLogSplitSize(int size)
{
    m_logSplitSize = size;
    applyLogging();
}

void ManagedSensorInstance::applyLogging()
{
    NivoraQt::SensorInstance* sensor = m_sensorInstance.get();
    // Copied here and captured by value, so a setter called while run waits in its event loop
    // cannot change what this call applies.
    const bool enabled = m_loggingEnabled;
    const QString path = m_logFilePath;
    const int split = m_logSplitSize;
    DriverCall::run([sensor, enabled, path, split]() {
        if (enabled)
            sensor->enableLogging(path, split);
        else
            sensor->disableLogging();
    });
}

void ManagedSensorInstance::setServiceEntry(std::type_index type, SensorService* service)
{
    auto it = m_services.find(type);
    if (it != m_services.end()) {
        // A replacement keeps the type's place in m_serviceOrder, which therefore holds each type
        // once.
        delete it->second;
        it->second = service;
    } else {
        m_services.emplace(type, service);
        m_serviceOrder.push_back(type);
    }
    if (service)
        service->setParent(this);
}
