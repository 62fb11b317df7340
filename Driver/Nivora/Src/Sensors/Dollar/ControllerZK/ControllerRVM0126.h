// ControllerRVM0126: a 4-channel controller whose math function combines a
// capacitive and an eddy-current factor ("SMF"/"GMF" of its own form), with
// temperature coefficients ("STC"/"GTC"), the unlinearised eddy-current
// value ("GUE"), a rate table of its own and signed 4-byte value groups.
#pragma once

#include "Src/Sensors/Dollar/ControllerZK/ControllerZK.h"

class ControllerRVM0126 : public ControllerZK {
public:
    explicit ControllerRVM0126(XJLogFileList& parentLogs);

    double CalcSamplerate() override;
    bool AddSensorSpecificSetup(XJStringA& text, int32 setupIndex, double* specialTimeout) override;
    ERR_CODE GetSensorProperties(ParamExchange& params) override;
    ERR_CODE BuildCommand(ParamExchange& params, XJBinaryBuffer& command) override;
    ERR_CODE InterpretAnswer(ParamExchange& params) override;
    ERR_CODE ApplySensorParams(ParamExchange& params) override;
    int32 GetMaxChannelCnt() override { return 4; }
    int32 GetMaxMathChannelCnt() override { return 3; }
};
