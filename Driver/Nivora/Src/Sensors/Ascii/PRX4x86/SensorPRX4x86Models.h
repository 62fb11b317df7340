// The three models of the ASCII laser-triangulation family: PRX4886 (type
// 56), PRX4186 (41) and PRX4986 (42, with the raw video signal). They differ
// in the outputs they send, their top data rate and their trigger modes.
#pragma once

#include "Src/Sensors/Ascii/PRX4x86/SensorPRX4x86.h"

class SensorPRX4886 : public SensorPRX4x86 {
public:
    explicit SensorPRX4886(XJLogFileList& parentLogs);
    int32 MaxValuesPerFrame() override { return 2; }
    int32 MaxOutputIndex() override { return 3; }
    bool CanSwitchDataOutInterface() override;
    ERR_CODE BuildCommand(ParamExchange& params, XJBinaryBuffer& command) override;
    ERR_CODE InterpretGenericAnswer(ParamExchange& params, const char** cursor, SCmd_t cmdIndex) override;
};

class SensorPRX4186 : public SensorPRX4x86 {
public:
    explicit SensorPRX4186(XJLogFileList& parentLogs);
};

class SensorPRX4986 : public SensorPRX4x86 {
public:
    explicit SensorPRX4986(XJLogFileList& parentLogs);
    ERR_CODE GetPossibleVideoSignals(ParamExchange& params, double* specialTimeout) override;
    ERR_CODE DisableVideoSignalForActiveInterface(ParamExchange& params, double* specialTimeout) override;
};
