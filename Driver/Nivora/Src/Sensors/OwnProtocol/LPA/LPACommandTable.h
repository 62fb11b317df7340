#pragma once

#include "Src/Core/ZKSensor.h"

extern const SensorCmdEntry kLPACommandTable[];
extern const int32 kLPACommandTableSize;
