#include "Src/Sensors/Ascii/PRX4766/SensorPRX4536.h"

#include "Src/Core/SensorFactory.h"

NIVORA_REGISTER_SENSOR_CLASS(51, SensorPRX4536);
