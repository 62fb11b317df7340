// The three interferometric models: OTR3866 (type 73), OTR3966 (55, also
// answering as OTR3986) and OTR3066 (59). They share the family class; the
// type tables give their codes and names.
#pragma once

#include "Src/Sensors/OTR/SensorOTR.h"

class SensorOTR3866 : public SensorOTR {
public:
    explicit SensorOTR3866(XJLogFileList& parentLogs) : SensorOTR(parentLogs) {}
    int32 SensorType() override { return 73; }
    const char* SensorTypeName() override { return "OTR3866"; }
};

class SensorOTR3966 : public SensorOTR {
public:
    explicit SensorOTR3966(XJLogFileList& parentLogs) : SensorOTR(parentLogs) {}
    int32 SensorType() override { return 55; }
    const char* SensorTypeName() override { return "OTR3966"; }
    // The finder takes both names for this model.
    const char* SensorBrowserName() override { return "OTR3966\r\nOTR3986"; }
};

class SensorOTR3066 : public SensorOTR {
public:
    explicit SensorOTR3066(XJLogFileList& parentLogs) : SensorOTR(parentLogs) {}
    int32 SensorType() override { return 59; }
    const char* SensorTypeName() override { return "OTR3066"; }
};
