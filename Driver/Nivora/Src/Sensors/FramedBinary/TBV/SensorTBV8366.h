// The 34 mm optical micrometer TBV8366 (type code 8): the family protocol of
// SensorTBV with this model's payloads (option data, measuring programs,
// edges, information and min/max answers) and its linear scale.
#pragma once

#include "Src/Sensors/FramedBinary/SensorTBV.h"

class SensorTBV8366 : public SensorTBV {
public:
    static constexpr int32 kType = 8;

    explicit SensorTBV8366(XJLogFileList& parentLogs);

    int32 MaxValuesPerFrame() override;
    double RawToScaled(int32 rawValue, int32 outputIndex) override;
    ERR_CODE BuildCommand(ParamExchange& params, XJBinaryBuffer& command) override;
    ERR_CODE InterpretAnswer(ParamExchange& params) override;

    static double Scale(int32 raw);
};
