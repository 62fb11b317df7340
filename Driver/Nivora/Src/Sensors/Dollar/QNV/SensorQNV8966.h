// SensorQNV8966 (type code 6): the RS-232 confocal controller with a 2048-
// pixel line, summation frequency and duty cycle, spectral averaging, two
// analog outputs, a memory read used for detection, and the calibration
// table uploaded as one "$DLT" packet written byte by byte.
#pragma once

#include "Src/Sensors/Dollar/QNV/SensorQNV.h"

class SensorQNV8966 : public SensorQNV {
public:
    explicit SensorQNV8966(XJLogFileList& parentLogs);

    ERR_CODE DetectSensor(ParamExchange& params, bool findSimilarSensors, double* specialTimeout) override;
    double CalcSamplerate() override;
    int32 MaxValuesPerFrame() override { return 8; }
    ERR_CODE AutomaticSetup(ParamExchange& params, int32 mode, XJStringA& answer, double* specialTimeout) override;
    ERR_CODE GetSensorProperties(ParamExchange& params) override;
    ERR_CODE BuildCommand(ParamExchange& params, XJBinaryBuffer& command) override;
    ERR_CODE InterpretAnswer(ParamExchange& params) override;
    ERR_CODE ApplySensorParams(ParamExchange& params) override;
    int32 PixelCount() override { return 2048; }
    int32 CCDFrameBytes() override { return 2 * 2048 + 4; }
    ERR_CODE UploadCalibTable(ParamExchange& params, double* specialTimeout) override;

    // The entries of a status answer from cursor on, over at most length characters.
    ERR_CODE InterpretGetStatus(const char*& cursor, int32 length, ParamExchange& params);
    // The six values of the analog outputs.
    ERR_CODE InterpretAnalogOut(const char*& cursor, ParamExchange& params);
    ERR_CODE InterpretStatusKey(const char* location, const char* key, const char*& cursor, ParamExchange& params,
                                bool& known) override;
    ERR_CODE FinishStatus(const char* location, ParamExchange& params) override;

private:
    // The averaging factors of the status answer being read.
    int32 m_StatusAvd = 0;
    int32 m_StatusAvs = 0;
    ERR_CODE UploadDltPacket(ParamExchange& params, double* specialTimeout);
};
