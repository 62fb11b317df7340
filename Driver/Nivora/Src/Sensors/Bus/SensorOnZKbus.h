// A single sensor reached over the RS-485 sensor bus (type 43): the serial
// settings tried when it is opened or searched for, and the proof that a
// bus station answers.
#pragma once

#include "Src/Sensors/Bus/ZKbus.h"

class SensorOnZKbus : public ZKbus {
public:
    static constexpr int32 kType = 43;

    explicit SensorOnZKbus(XJLogFileList& parentLogs);
    ~SensorOnZKbus() override;

    ERR_CODE DetectSensor(ParamExchange& params, bool findSimilarSensors, double* specialTimeout) override;
    ERR_CODE GetSensorProperties(ParamExchange& params) override;
};
