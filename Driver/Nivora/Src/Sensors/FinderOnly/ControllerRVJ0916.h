// ControllerRVJ0916 (type 75): a controller the driver knows only in the
// sensor finder. It is found by PROFINET DCP, takes a new IP configuration
// by DCP and shows its identification signal; it cannot be opened and has
// no command set of its own.
#pragma once

#include "Src/Core/ZKSensor.h"

class ControllerRVJ0916 : public ZKSensor {
public:
    explicit ControllerRVJ0916(XJLogFileList& parentLogs);
    ~ControllerRVJ0916() override;

    ERR_CODE DetectSensor(ParamExchange& params, bool findSimilarSensors, double* specialTimeout) override;
    int32 StartBrowseSensor(ParamExchange& params, UDPSensorBrowser* browser) override;
    ERR_CODE BrowseSensor(UDPSensorBrowser* browser, std::vector<ParamExchange>& results, int32 step) override;
    ERR_CODE SetIPConfig(ParamExchange& params) override;
    int32 BytesPerFrameFromSensor() override { return 0; }
    ERR_CODE GetSensorProperties(ParamExchange& params) override;
    ERR_CODE BuildCommand(ParamExchange& params, XJBinaryBuffer& command) override;
    ERR_CODE ReadAnswer(ParamExchange& params) override;
    ERR_CODE InterpretAnswer(ParamExchange& params) override;
    ERR_CODE Open(ParamExchange& params) override;
};
