// The PRX4766 laser-triangulation sensor (type 58). Found on a network by
// EtherNet/IP and PROFINET discovery, its IP settings changed over
// PROFINET; the driver neither measures nor sends commands over TCP/IP.
#pragma once

#include "Src/Sensors/Ascii/PRX4766/SensorPRX4766Twin.h"

class SensorPRX4766 : public SensorPRX4766Twin {
public:
    explicit SensorPRX4766(XJLogFileList& parentLogs) : SensorPRX4766Twin(parentLogs, kPRX4766Model) {}

    ERR_CODE SetIPConfig(ParamExchange& params) override;
    ERR_CODE Open(ParamExchange& params) override;
};
