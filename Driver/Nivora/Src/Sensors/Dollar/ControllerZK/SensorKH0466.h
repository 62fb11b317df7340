// SensorKH0466: the capacitive displacement sensor on the dollar command
// set, with its linearisation commands (mode, points, coefficients), its
// status list and one signed 24-bit distance value per 4-byte frame, which
// scales to itself over the full 24-bit range.
#pragma once

#include "Src/Sensors/Dollar/SensorZK.h"

class SensorKH0466 : public SensorZK {
public:
    explicit SensorKH0466(XJLogFileList& parentLogs);

    ERR_CODE InitAtOpen(ParamExchange& params, double* specialTimeout) override;
    ERR_CODE LogSensorInformation(XJStringA& text) override;
    double RawToScaled(int32 rawValue, int32 outputIndex) override;
    double ScaleRawValue(int32 rawValue, int32 valueIndex, double companion) override;
    bool CheckFrameStart(const uint8* data, int32 count, int32& position) override;
    int32 ExtractRawValue(const uint8* data, int32& position, int32 valueIndex, double& companion) override;
    ERR_CODE AutomaticSetup(ParamExchange& params, int32 mode, XJStringA& answer, double* specialTimeout) override;
    ERR_CODE GetTransmittedDataInfo(ParamExchange& params) override;
    bool AddSetupHeaderParameters(XJStringA& text, double* specialTimeout) override;
    ERR_CODE GetSensorProperties(ParamExchange& params) override;
    ERR_CODE BuildCommand(ParamExchange& params, XJBinaryBuffer& command) override;
    ERR_CODE InterpretAnswer(ParamExchange& params) override;
    ERR_CODE ApplySensorParams(ParamExchange& params) override;
    ERR_CODE InterpretGetStatus(const char* cursor, int32 bytesLeft, ParamExchange& params) override;

    // The commands this class's setup writers put into a record besides the
    // Set_ lines of the Get_/Set_ pairs.
    static bool IsKH0466SetupLine(const XJStringA& command);

    // 2^24 - 1: a raw value scales to itself.
    static constexpr double kFullScale = 16777215.0;
};
