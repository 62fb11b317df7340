// SensorSUW85xx (type code 31): the maker's laser line scanners. Only the
// sensor finder uses the class: it recognises the scanners on the network
// by GigE Vision discovery and changes their IP settings; the class can
// never be opened and sends no command.
#pragma once

#include "Src/Core/ZKSensor.h"

class SensorSUW85xx : public ZKSensor {
public:
    explicit SensorSUW85xx(XJLogFileList& parentLogs);
    ~SensorSUW85xx() override;

    ERR_CODE DetectSensor(ParamExchange& params, bool findSimilarSensors, double* specialTimeout) override;
    int32 StartBrowseSensor(ParamExchange& params, UDPSensorBrowser* browser) override;
    ERR_CODE BrowseSensor(UDPSensorBrowser* browser, std::vector<ParamExchange>& results, int32 step) override;
    // Sent from every local IPv4 address of the computer.
    ERR_CODE SetIPConfig(ParamExchange& params) override;
    int32 BytesPerFrameFromSensor() override;
    ERR_CODE GetSensorProperties(ParamExchange& params) override;
    ERR_CODE BuildCommand(ParamExchange& params, XJBinaryBuffer& command) override;
    ERR_CODE ReadAnswer(ParamExchange& params) override;
    ERR_CODE InterpretAnswer(ParamExchange& params) override;
    ERR_CODE Open(ParamExchange& params) override;

    static constexpr int32 kTypeCode = 31;
    // Listening steps after the discovery request.
    static constexpr int32 kBrowseSteps = 40;
    // ms each browse step collects answers.
    static constexpr double kBrowseStepMs = 50.0;
};
