// Sensor type codes: the number that selects a sensor class and that every
// sensor object answers for itself.
#pragma once

#include "Platform/XJTypes.h"

enum ZK_SENSOR : int32 {
    NO_SENSOR = 0,
    // The highest code in use; 11 is not assigned to any class.
    NUMBER_OF_SENSORS = 75,
};

// Codes the sensor core itself tests.
namespace SensorTypeCode {
constexpr int32 kUnassigned = 11;
// The interface card and adapter objects themselves: they get no serial
// defaults even on a serial-type interface.
constexpr int32 kPCICardQJ8669 = 10;
constexpr int32 kPCICardQJ8662 = 22;
constexpr int32 kUSBAdapterQJ8669 = 36;
constexpr int32 kEthAdapterQJ8662 = 52;
}  // namespace SensorTypeCode

// 1 to 10 and 12 to 75: a code that a class of the driver answers.
inline bool IsAssignedSensorType(int32 code)
{
    return code >= 1 && code <= NUMBER_OF_SENSORS && code != SensorTypeCode::kUnassigned;
}
