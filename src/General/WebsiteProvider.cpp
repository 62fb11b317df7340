#include "General/WebsiteProvider.h"

#include "General/DriverCall.h"
#include "General/ManagedSensorInstance.h"
#include "General/UtilityHelper.h"

#include "NivoraQt/RS232Tunnel.h"
#include "NivoraQt/SensorInstance.h"

EthernetWebsiteProvider::EthernetWebsiteProvider(ManagedSensorInstance* owner) : WebsiteProvider(owner)
{
    const QVariantMap parameters = m_sensorInstance ? m_sensorInstance->openParameters() : QVariantMap();
    const QString address = parameters.value(QStringLiteral("IP_RemoteAddr")).toString();
    int family = parameters.value(QStringLiteral("IP_AddressFamily")).toInt();
    if (family == 0)
        family = addressFamilyOf(address);
    if (family == 2)
        m_url = QUrl(QStringLiteral("http://") + address);
    else if (family == 23)
        m_url = QUrl(UtilityHelper::getIPv6Url(address.trimmed()));
}

int EthernetWebsiteProvider::addressFamilyOf(const QString& address)
{
    return address.count(QLatin1Char(':')) < 2 ? 2 : 23;
}

void EthernetWebsiteProvider::stopService()
{
    m_state = Stopped;
}

TunneledWebsiteProvider::TunneledWebsiteProvider(ManagedSensorInstance* owner) : WebsiteProvider(owner)
{
    m_tunnel = new NivoraQt::RS232Tunnel(m_sensorInstance, this);
    connect(m_tunnel, &NivoraQt::RS232Tunnel::forwardTunnelOpened, this, &TunneledWebsiteProvider::onTunnelOpened);
    connect(m_tunnel, &NivoraQt::RS232Tunnel::forwardTunnelClosed, this, &TunneledWebsiteProvider::onTunnelClosed);
    connect(this, &TunneledWebsiteProvider::enableLogging, m_tunnel, &NivoraQt::RS232Tunnel::enableLogging);
}

void TunneledWebsiteProvider::startTunnelServer()
{
    QUrl url = m_url;
    NivoraQt::RS232Tunnel* tunnel = m_tunnel;
    // Opening the serial link can take seconds: the window keeps running.
    DriverCall::run([tunnel, &url]() { tunnel->startTunnelServer(url); });
    m_url = url;
}

int TunneledWebsiteProvider::startService()
{
    startTunnelServer();
    m_state = Running;
    return 0;
}

void TunneledWebsiteProvider::stopService()
{
    if (m_state == Stopped)
        return;
    NivoraQt::RS232Tunnel* tunnel = m_tunnel;
    DriverCall::run([tunnel]() { tunnel->closeTunnel(); });
    m_state = Stopped;
}

bool TunneledWebsiteProvider::isReady()
{
    const QVariantMap parameters = m_sensorInstance ? m_sensorInstance->openParameters() : QVariantMap();
    return parameters.value(QStringLiteral("IP_Baudrate"), 9600).toInt() >= 9600;
}

void TunneledWebsiteProvider::ensureReady()
{
    NivoraQt::RS232Tunnel* tunnel = m_tunnel;
    const bool running = DriverCall::run([tunnel]() { return tunnel->isTunnelServerRunning(); });
    if (!running)
        startTunnelServer();
}

void TunneledWebsiteProvider::onEnableLogging(bool enable)
{
    emit enableLogging(enable);
}

void TunneledWebsiteProvider::onTunnelOpened()
{
    m_state = Running;
    emit forwardTunnelOpened();
}

void TunneledWebsiteProvider::onTunnelClosed()
{
    m_state = Stopped;
    emit forwardTunnelClosed();
}
