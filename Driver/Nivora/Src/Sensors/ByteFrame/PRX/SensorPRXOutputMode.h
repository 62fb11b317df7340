// SensorPRXOutputMode: what the two output-mode models (PRX4168, PRX4968)
// do alike: their raw ranges and rates, their properties, their command
// rows, the long-frame answers and the output settings of their answers
// and commands. A model gives its values (PRXOutputModeModel) and adds its
// own codes through the three hooks below.
#pragma once

#include "Src/Sensors/ByteFrame/SensorPRX.h"

#include <cstddef>

struct PRXOutputModeModel {
    const char* className;
    int32 rawMax;
    double maximumDatarate;
    // Beside the rows both output-mode models have (SensorPRX).
    const PRXCommandRow* rows;
    size_t rowCount;
};

class SensorPRXOutputMode : public SensorPRX {
public:
    // The sensor's rate indexes, the same on both models.
    static const int32 kBaudrates[5];

    SensorPRXOutputMode(XJLogFileList& parentLogs, const PRXOutputModeModel& model);

    ERR_CODE GetSensorProperties(ParamExchange& params) override;
    ERR_CODE BuildCommand(ParamExchange& params, XJBinaryBuffer& command) override;
    ERR_CODE InterpretAnswer(ParamExchange& params) override;
    ERR_CODE ApplySensorParams(ParamExchange& params) override;
    ERR_CODE Open(ParamExchange& params) override;

    ERR_CODE SetHWData(ParamExchange& params);
    double CalcSamplerateOfBaudrate(double desiredSamplerate);

protected:
    // The model's own frame of code; handled false leaves the code to the rows.
    virtual ERR_CODE BuildModelCommand(ParamExchange& params, XJBinaryBuffer& command, SCmd_t code, bool& handled);
    // The model's own answer; handled false leaves it to the long-frame answers.
    virtual ERR_CODE InterpretModelAnswer(ParamExchange& params, const CheckedAnswer& answer, bool& handled);
    // What the model keeps of a settings answer (0x049, 0x04A) beside the
    // output settings, and its own codes' parameters.
    virtual ERR_CODE ApplySettingsValue(ParamExchange& parameters, const XJStringA& classFuncParam) = 0;
    virtual ERR_CODE ApplyModelParams(ParamExchange& parameters, const XJStringA& classFuncParam, SCmd_t code);

    const PRXOutputModeModel& m_Model;
};
