// The PRX4168 laser-triangulation sensor (type code 24): long command
// frames for every command, at most 750 values per second, binary or ASCII
// values, analog or digital output. The computer's port follows the
// sensor's rate within "Set_Baudrate" and "Set_Default".
#pragma once

#include "Src/Sensors/ByteFrame/PRX/SensorPRXOutputMode.h"

class SensorPRX4168 : public SensorPRXOutputMode {
public:
    static constexpr int32 kType = 24;

    explicit SensorPRX4168(XJLogFileList& parentLogs);

    ERR_CODE LogSensorInformation(XJStringA& text) override;
    ERR_CODE InitAfterSensorCommand(ParamExchange& params, SCmd_t cmdIdx, ERR_CODE warning, bool genericInit,
                                    double* completeTimeout) override;
    bool CheckDataOn() override;
    double CalcSamplerate() override;
    double ErrorValue(int32 rawValue, int32 valueIndex, int32 mode) override;
    ERR_CODE ErrorValueText(ParamExchange& params) override;
    ERR_CODE AutomaticSetup(ParamExchange& params, int32 mode, XJStringA& answer, double* specialTimeout) override;

protected:
    ERR_CODE ApplySettingsValue(ParamExchange& parameters, const XJStringA& classFuncParam) override;
};
