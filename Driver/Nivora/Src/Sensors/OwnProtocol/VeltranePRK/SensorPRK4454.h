// The PRK4454 laser rangefinder on the Veltrane LDM71 module (type code 69):
// decimal or binary measurement frames with distance, signal quality and
// temperature, trigger input and output, binary unit, measure window and
// gain. While the module tracks, every other command is preceded by the
// escape that stops the stream.
#pragma once

#include "Src/Sensors/OwnProtocol/VeltranePRK/SensorVeltranePRK.h"

class SensorPRK4454 : public SensorVeltranePRK {
public:
    static constexpr int32 kType = 69;

    explicit SensorPRK4454(XJLogFileList& parentLogs);

    double CalcDatarate() override;
    int32 ValueOutputIndex(int32 valueIndex) override;
    int32 BytesPerFrameFromSensor() override;
    ERR_CODE GetTransmittedDataInfo(ParamExchange& params) override;
    ERR_CODE IsTriggerModeActive(ParamExchange& params, double* specialTimeout) override;
    ERR_CODE DisableTriggerMode(ParamExchange& params, double* specialTimeout) override;
    ERR_CODE BuildCommand(ParamExchange& params, XJBinaryBuffer& command) override;
    ERR_CODE PrepareSending(ParamExchange& params, SCmd_t cmdIdx) override;
    ERR_CODE ReadOwnAnswer(ParamExchange& params, SCmd_t idx, AnswerWait& wait, const char* location) override;
    ERR_CODE ApplySensorParams(ParamExchange& params) override;

    void InitModel() override;

    int32 m_TriggerInDelay = -1;
};
