// The sensor class of the QJ8662 Ethernet interface adapter, as far as the
// sensor finder needs it: the local object of the nested adapter search,
// which answers the finder commands through its own scanner. Opening the
// adapter is the adapter driver's (QJ8662_EthDrv) and not part of it.
#pragma once

#include "Platform/PlatformLock.h"
#include "Src/Core/ZKSensor.h"

class QJ8662_EthDrv;

class EthAdapterQJ8662 : public ZKSensor {
public:
    static constexpr int32 kTypeCode = 52;
    static constexpr int32 NoChannel = -1;

    explicit EthAdapterQJ8662(XJLogFileList& parentLogs);
    ~EthAdapterQJ8662() override;

    // TCP/IP when opened as an interface, else the adapter kind.
    bool IsInterfaceSupported(int32 interfaceType) override;
    int32 SensorType() override;
    const char* SensorTypeName() override;
    const char* SensorBrowserName() override;
    ERR_CODE DetectSensor(ParamExchange& params, bool findSimilarSensors, double* specialTimeout) override;
    int32 BytesPerFrameFromSensor() override;
    ERR_CODE Open(ParamExchange& params) override;

    struct Timer {
        double m_Frequency = 0.0;
        double m_Ratio = 0.0;
    };

    // Members, in this order.
    double m_EncoderCountFactor = 1.0;
    bool m_OpenSensorAsInterface = false;
    QJ8662_EthDrv* m_QJ8662EthDrv = nullptr;
    int32 m_ChannelNumber = NoChannel;
    // Guards the firmware-update progress and the reconnection after an update.
    XJCriticalSection m_AdapterLock;
    Timer m_Timer[3];
    int32 m_ChannelMode[8] = {};
    int32 m_EncoderSrc[8] = {};
    int32 m_SensorBaudrate[8] = {};
    int32 m_DigInSrc = 0;
};
