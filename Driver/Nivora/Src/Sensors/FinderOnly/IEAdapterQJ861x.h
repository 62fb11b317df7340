// IEAdapterQJ861x (type 74): the industrial-Ethernet interface adapters
// QJ8616 and QJ8613, known to the driver only in the sensor finder. They are
// found by EtherNet/IP List Identity and PROFINET DCP, take a new IP
// configuration by DCP or UPnP and show their identification signal
// (Exec_PNET_Control_Signal, answered by the sensor core); they cannot be
// opened and have no command set of their own.
#pragma once

#include "Src/Core/ZKSensor.h"

class IEAdapterQJ861x : public ZKSensor {
public:
    static constexpr int32 kTypeCode = 74;
    // Browse steps of one discovery.
    static constexpr int32 kBrowseSteps = 40;

    explicit IEAdapterQJ861x(XJLogFileList& parentLogs);
    ~IEAdapterQJ861x() override;

    ERR_CODE DetectSensor(ParamExchange& params, bool findSimilarSensors, double* specialTimeout) override;
    int32 StartBrowseSensor(ParamExchange& params, UDPSensorBrowser* browser) override;
    ERR_CODE BrowseSensor(UDPSensorBrowser* browser, std::vector<ParamExchange>& results, int32 step) override;
    ERR_CODE SetIPConfig(ParamExchange& params) override;
    double RawToScaled(int32 rawValue, int32 outputIndex) override;
    int32 BytesPerFrameFromSensor() override { return 0; }
    ERR_CODE GetSensorProperties(ParamExchange& params) override;
    ERR_CODE BuildCommand(ParamExchange& params, XJBinaryBuffer& command) override;
    ERR_CODE ReadAnswer(ParamExchange& params) override;
    ERR_CODE InterpretAnswer(ParamExchange& params) override;
    ERR_CODE Open(ParamExchange& params) override;
};
