// The PRX4536 laser-triangulation sensor (type 51): the PRX4766's twin
// with nine outputs, without network discovery.
#pragma once

#include "Src/Sensors/Ascii/PRX4766/SensorPRX4766Twin.h"

class SensorPRX4536 : public SensorPRX4766Twin {
public:
    explicit SensorPRX4536(XJLogFileList& parentLogs) : SensorPRX4766Twin(parentLogs, kPRX4536Model) {}
};
