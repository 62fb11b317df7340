// What the network sensor browser needs of the sensor it searches for: its
// identification texts and the check of a detected device. The sensor base
// class implements it, so the browser builds without the sensor core.
#pragma once

#include "Platform/XJTypes.h"

class ParamExchange;
class XJStringA;

class SensorBrowserClient {
public:
    // One identification text per line; a line beginning "!" excludes.
    // Null: every device is accepted.
    virtual const char* SensorBrowserName() = 0;
    // Whether deviceName is one of the sensor's identification texts.
    virtual bool CheckSensorName(const char* deviceName) = 0;
    // Checks a detected device and enters its type into result. A refused
    // device leaves no error on the sensor: the refusal is the answer.
    virtual ERR_CODE CheckBrowsedDevice(ParamExchange& result, const XJStringA& deviceName, bool findSimilarSensors,
                                        bool found) = 0;

protected:
    ~SensorBrowserClient() = default;
};
