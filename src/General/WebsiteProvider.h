// Website providers: the sensor service that gives the program the address
// of a sensor's web interface and keeps what is needed to reach it running.
// EthernetWebsiteProvider: the sensor's own address. TunneledWebsiteProvider:
// a loopback server whose requests travel over the serial link (the access
// layer's RS-232 tunnel). State 0 while a tunnel runs, 1 while stopped; the
// providers set it without stateChanged, observers use the tunnel signals.
#pragma once

#include "General/SensorService.h"

#include <QUrl>

class ManagedSensorInstance;

namespace NivoraQt {
class RS232Tunnel;
}

class WebsiteProvider : public SensorService {
    Q_OBJECT

public:
    using SensorService::SensorService;

    virtual QUrl url() = 0;
    virtual bool isReady() = 0;
    virtual void ensureReady() = 0;
};

class EthernetWebsiteProvider : public WebsiteProvider {
    Q_OBJECT

public:
    explicit EthernetWebsiteProvider(ManagedSensorInstance* owner);

    int startService() override { return 0; }
    void stopService() override;
    QUrl url() override { return m_url; }
    bool isReady() override { return true; }
    void ensureReady() override {}

    // 2 (IPv4) for fewer than two ":" in the text, else 23 (IPv6).
    static int addressFamilyOf(const QString& address);

private:
    QUrl m_url;
};

class TunneledWebsiteProvider : public WebsiteProvider {
    Q_OBJECT

public:
    explicit TunneledWebsiteProvider(ManagedSensorInstance* owner);

    int startService() override;
    void stopService() override;
    QUrl url() override { return m_url; }
    // At 9600 baud or more (no "IP_Baudrate": 9600).
    bool isReady() override;
    // Starts the tunnel server again when it is not running.
    void ensureReady() override;

    NivoraQt::RS232Tunnel* tunnel() const { return m_tunnel; }

signals:
    void forwardTunnelClosed();
    void forwardTunnelOpened();
    void enableLogging(bool enable);

public slots:
    void onEnableLogging(bool enable);
    void onTunnelOpened();
    void onTunnelClosed();

private:
    void startTunnelServer();

    NivoraQt::RS232Tunnel* m_tunnel = nullptr;
    QUrl m_url;
};
