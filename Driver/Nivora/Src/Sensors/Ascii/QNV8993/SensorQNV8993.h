// The four multi-peak controller models: QNV8993 (39, two peaks, reduced
// selection lists), QNV8934 (30), QNV8904 (44) and QNV8954 (26, 70 kHz,
// LIGHTCORR). They differ in identity, maximum data rate, the valid raw
// ranges of a few additional values and, for two of them, a few commands.
#pragma once

#include "Src/Sensors/Ascii/QNV8993/SensorVQ_QNV.h"

class SensorVQ_QNVModel : public SensorVQ_QNV {
public:
    SensorVQ_QNVModel(XJLogFileList& parentLogs, const VqqModelLimits& limits, double maximumDatarate)
        : SensorVQ_QNV(parentLogs), m_MaximumDatarate(maximumDatarate)
    {
        m_ModelLimits = &limits;
    }
    ERR_CODE GetSensorProperties(ParamExchange& params) override;

private:
    double m_MaximumDatarate;
};

class SensorQNV8993 : public SensorVQ_QNVModel {
public:
    explicit SensorQNV8993(XJLogFileList& parentLogs);
    ~SensorQNV8993() override = default;
    ERR_CODE BuildCommand(ParamExchange& params, XJBinaryBuffer& command) override;
    ERR_CODE InterpretGenericAnswer(ParamExchange& params, const char** cursor, SCmd_t cmdIndex) override;
};

class SensorQNV8934 : public SensorVQ_QNVModel {
public:
    explicit SensorQNV8934(XJLogFileList& parentLogs);
    ~SensorQNV8934() override = default;
};

class SensorQNV8904 : public SensorVQ_QNVModel {
public:
    explicit SensorQNV8904(XJLogFileList& parentLogs);
    ~SensorQNV8904() override = default;
};

class SensorQNV8954 : public SensorVQ_QNVModel {
public:
    explicit SensorQNV8954(XJLogFileList& parentLogs);
    ~SensorQNV8954() override = default;
    ERR_CODE BuildCommand(ParamExchange& params, XJBinaryBuffer& command) override;
};
