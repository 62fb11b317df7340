// The capacitive sensor KH0486 on the RS-485 sensor bus (type 40): the bus
// telegrams of ZKbus with the model's serial settings and addresses, its
// detection by bus status and controller name, and its information and
// range always on sensor index 0, page 1.
#pragma once

#include "Src/Sensors/Bus/ZKbus.h"

class SensorKH0486 : public ZKbus {
public:
    static constexpr int32 kType = 40;

    explicit SensorKH0486(XJLogFileList& parentLogs);
    ~SensorKH0486() override;

    ERR_CODE DetectSensor(ParamExchange& params, bool findSimilarSensors, double* specialTimeout) override;
    ERR_CODE GetSensorProperties(ParamExchange& params) override;
    ERR_CODE GetSensorInfo(ParamExchange& params, double* specialTimeout) override;
    ERR_CODE SetRangeCommand(ParamExchange& params, double* specialTimeout) override;
};
