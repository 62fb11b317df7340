// The four models: QNV8984 (46) and QNV8988 (47, two channels) of the
// QNV898x series, QNV8903 (62) and QNV8900 (63, two channels) of the
// QNV890x series with the peak-symmetry output.
#pragma once

#include "Src/Sensors/Ascii/QNV898x/SensorQNV898x.h"

class SensorQNV8984 : public SensorQNV898x {
public:
    explicit SensorQNV8984(XJLogFileList& parentLogs) : SensorQNV898x(parentLogs) {}
    ~SensorQNV8984() override = default;
    ERR_CODE BuildCommand(ParamExchange& params, XJBinaryBuffer& command) override;
    ERR_CODE InterpretGenericAnswer(ParamExchange& params, const char** cursor, SCmd_t cmdIndex) override;
};

class SensorQNV8988 : public SensorQNV898x {
public:
    explicit SensorQNV8988(XJLogFileList& parentLogs) : SensorQNV898x(parentLogs) {}
    ~SensorQNV8988() override = default;
    ERR_CODE BuildCommand(ParamExchange& params, XJBinaryBuffer& command) override;
    ERR_CODE InterpretGenericAnswer(ParamExchange& params, const char** cursor, SCmd_t cmdIndex) override;
};

class SensorQNV8903 : public SensorQNV890x {
public:
    explicit SensorQNV8903(XJLogFileList& parentLogs) : SensorQNV890x(parentLogs) {}
    ~SensorQNV8903() override = default;
    ERR_CODE BuildCommand(ParamExchange& params, XJBinaryBuffer& command) override;
    ERR_CODE InterpretGenericAnswer(ParamExchange& params, const char** cursor, SCmd_t cmdIndex) override;
};

class SensorQNV8900 : public SensorQNV890x {
public:
    explicit SensorQNV8900(XJLogFileList& parentLogs) : SensorQNV890x(parentLogs) {}
    ~SensorQNV8900() override = default;
    ERR_CODE BuildCommand(ParamExchange& params, XJBinaryBuffer& command) override;
    ERR_CODE InterpretGenericAnswer(ParamExchange& params, const char** cursor, SCmd_t cmdIndex) override;
};
