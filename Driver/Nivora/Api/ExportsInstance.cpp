// Creating and releasing instances.
#include "Api/ApiBuffers.h"
#include "Api/ApiCall.h"
#include "Api/Nivora.h"
#include "Src/Core/ZKSensor.h"

using namespace NivoraApi;

extern "C" {

int32_t CreateSensorInstance(int32_t sensorType)
{
    ZKSensor* sensor = nullptr;
    try {
        sensor = ZKSensor::CreateSensor(sensorType, nullptr);
        if (!sensor)
            return 0;
        return Registry().AddSensor(sensor, 0);
    } catch (...) {
        // No instance, so no text: the handle 0 is the report.
        delete sensor;
        return 0;
    }
}

int32_t CreateSensorInstByName(const char* sensorName)
{
    if (!sensorName)
        return 0;
    int32 code = 0;
    try {
        code = ZKSensor::SensorTypeFromName(sensorName);
    } catch (...) {
        return 0;
    }
    return code ? CreateSensorInstance(code) : 0;
}

int32_t CreateSensorInstByNameU(const NivoraWChar* sensorName)
{
    try {
        const NarrowArg name(sensorName);
        return CreateSensorInstByName(name.Get());
    } catch (...) {
        return 0;
    }
}

int32_t ReleaseSensorInstance(int32_t instanceHandle)
{
    return Guarded(instanceHandle, "ReleaseSensorInstance",
                   [&]() -> int32 { return Registry().ReleaseInstance(instanceHandle); });
}

}  // extern "C"
