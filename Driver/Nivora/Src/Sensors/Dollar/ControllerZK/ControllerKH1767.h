// ControllerKH1767: a 16-channel controller on the dollar command set with
// the common channel commands and its own register access ("SRG"/"GRG":
// single-precision values as their bit patterns). Rate index 10 runs at
// 1000 Hz, not at the table's 1041.67 Hz, and the data rate is the sample
// rate whatever the averaging.
#pragma once

#include "Src/Sensors/Dollar/ControllerZK/ControllerZK.h"

class ControllerKH1767 : public ControllerZK {
public:
    explicit ControllerKH1767(XJLogFileList& parentLogs);

    double CalcSamplerate() override;
    double CalcDatarate() override;
    ERR_CODE GetSensorProperties(ParamExchange& params) override;
    ERR_CODE BuildCommand(ParamExchange& params, XJBinaryBuffer& command) override;
    ERR_CODE InterpretAnswer(ParamExchange& params) override;
    ERR_CODE ApplySensorParams(ParamExchange& params) override;
    int32 GetMaxChannelCnt() override { return 16; }
};
