// Sensors on the sensor bus that are shown under the name of the controller
// they hang on ("SA_ControllerName") instead of the catalogue's type name.
#pragma once

#include <cstdint>

// For a catalogue key (type code + variant x 10000).
bool isControllerNamedSensor(std::int32_t catalogueKey);
