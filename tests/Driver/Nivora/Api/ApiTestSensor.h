// A sensor object for the registry and export tests: no device behind it,
// counts its closes and tells when it is destroyed.
#pragma once

#include "Src/Core/ZKSensor.h"

#include <atomic>

class ApiTestSensor : public ZKSensor {
public:
    explicit ApiTestSensor(std::atomic<bool>* destroyed = nullptr);
    ~ApiTestSensor() override;

    bool IsInterfaceSupported(int32 interfaceType) override;
    int32 SensorType() override;
    const char* SensorTypeName() override;
    ERR_CODE DetectSensor(ParamExchange& params, bool findSimilarSensors, double* specialTimeout) override;
    int32 BytesPerFrameFromSensor() override;
    ERR_CODE Close() override;

    std::atomic<int> m_Closes{0};

private:
    std::atomic<bool>* m_Destroyed;
};
