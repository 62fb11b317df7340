// The three interferometric models: OTR3866 (type 73), OTR3966 (55, also
// answering as OTR3986) and OTR3066 (59). They share the family class; the
// type tables give their codes and names. The models differ in their
// key-function keywords; OTR3866 also in its scaling, its raw limits and
// its state word.
#pragma once

#include "Src/Sensors/Ascii/OTR/SensorOTR.h"

class SensorOTR3866 : public SensorOTR {
public:
    explicit SensorOTR3866(XJLogFileList& parentLogs) : SensorOTR(parentLogs) {}
    ERR_CODE BuildCommand(ParamExchange& params, XJBinaryBuffer& command) override;
    double RawToScaled(int32 rawValue, int32 kind) override;
    ERR_CODE GetSensorStateDescription(ParamExchange& params) override;

protected:
    int32 RawUpperBound() override { return 400000; }
};

class SensorOTR3966 : public SensorOTR {
public:
    explicit SensorOTR3966(XJLogFileList& parentLogs) : SensorOTR(parentLogs) {}
    // The finder takes both names for this model.
    ERR_CODE BuildCommand(ParamExchange& params, XJBinaryBuffer& command) override;
};

class SensorOTR3066 : public SensorOTR {
public:
    explicit SensorOTR3066(XJLogFileList& parentLogs) : SensorOTR(parentLogs) {}
    ERR_CODE BuildCommand(ParamExchange& params, XJBinaryBuffer& command) override;
};
