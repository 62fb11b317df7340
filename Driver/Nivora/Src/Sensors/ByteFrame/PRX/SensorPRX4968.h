// The PRX4968 laser-triangulation sensor (type code 23): long frames in its
// own command-interface mode (1), or the PRX4964's short frames at 38400 Bd
// in its compatibility mode (0). The class asks the sensor for the mode,
// detects it in either, switches it back to its own mode during the
// automatic set-up and then finds the sensor's new rate.
#pragma once

#include "Src/Sensors/ByteFrame/PRX/SensorPRXOutputMode.h"

class SensorPRX4968 : public SensorPRXOutputMode {
public:
    static constexpr int32 kType = 23;
    static constexpr const char* kCompatibilityName = "PRX 4968 (in compatibility mode PRX 4964)";

    explicit SensorPRX4968(XJLogFileList& parentLogs);

    ERR_CODE LogSensorInformation(XJStringA& text) override;
    ERR_CODE InitAfterSensorCommand(ParamExchange& params, SCmd_t cmdIdx, ERR_CODE warning, bool genericInit,
                                    double* completeTimeout) override;
    ERR_CODE DetectSensor(ParamExchange& params, bool findSimilarSensors, double* specialTimeout) override;
    bool CheckDataOn() override;
    double CalcSamplerate() override;
    double ErrorValue(int32 rawValue, int32 valueIndex, int32 mode) override;
    ERR_CODE ErrorValueText(ParamExchange& params) override;
    ERR_CODE AutomaticSetup(ParamExchange& params, int32 mode, XJStringA& answer, double* specialTimeout) override;
    ERR_CODE ReadAnswer(ParamExchange& params) override;
    ERR_CODE Open(ParamExchange& params) override;

    // 0 compatibility mode, 1 own mode, -1 when the sensor did not answer.
    int32 GetCIMode(ParamExchange& params, bool clearError, XJStringA& answer, double* specialTimeout);

    std::atomic<int32> m_Speed{-1};
    std::atomic<int32> m_OperationMode{1};

protected:
    ERR_CODE BuildModelCommand(ParamExchange& params, XJBinaryBuffer& command, SCmd_t code, bool& handled) override;
    ERR_CODE InterpretModelAnswer(ParamExchange& params, const CheckedAnswer& answer, bool& handled) override;
    ERR_CODE ApplySettingsValue(ParamExchange& parameters, const XJStringA& classFuncParam) override;
    ERR_CODE ApplyModelParams(ParamExchange& parameters, const XJStringA& classFuncParam, SCmd_t code) override;
};
