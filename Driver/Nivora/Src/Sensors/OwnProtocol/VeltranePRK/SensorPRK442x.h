// The PRK442x laser rangefinders (type code 20): four tracking modes at
// fixed or measure-time rates, a triggered measurement, decimal,
// hexadecimal and decimal-with-signal-strength lines, and the current
// distance taken as offset from the module's own measurement line.
#pragma once

#include "Src/Sensors/OwnProtocol/VeltranePRK/SensorVeltranePRK.h"

class SensorPRK442x : public SensorVeltranePRK {
public:
    static constexpr int32 kType = 20;

    explicit SensorPRK442x(XJLogFileList& parentLogs);

    double CalcSamplerate() override;
    int32 MaxValuesPerFrame() override;
    int32 ValueOutputIndex(int32 valueIndex) override;
    int32 BytesPerFrameFromSensor() override;
    ERR_CODE GetTransmittedDataInfo(ParamExchange& params) override;
    ERR_CODE BuildCommand(ParamExchange& params, XJBinaryBuffer& command) override;
    ERR_CODE PrepareSending(ParamExchange& params, SCmd_t cmdIdx) override;
    ERR_CODE ReadAnswer(ParamExchange& params) override;
    ERR_CODE ReadOwnAnswer(ParamExchange& params, SCmd_t idx, AnswerWait& wait, const char* location) override;
    ERR_CODE InterpretAnswer(ParamExchange& params) override;
    ERR_CODE ApplySensorParams(ParamExchange& params) override;
    void InitModel() override;
    // The lines that stayed text are frames of the stream too, one each.
    int32 RingBytesOfDropped(XJRingBuffer& ring, int32 offset, int32 length) override;

    // Written and read in the command cycle only.
    int32 m_MeasureMode = -1;
    int32 m_MeasureTime = -1;

private:
    // Takes what the ring buffer holds of the stream (records, and lines
    // that stayed text while a command ran) and counts its frames as lost
    // by the command of params.
    void TellStreamDropped(ParamExchange& params);
    // Applies the output format letter's value and the content it implies.
    ERR_CODE ApplyOutputFormat(ParamExchange& params, const XJStringA& classFuncParam);
};
