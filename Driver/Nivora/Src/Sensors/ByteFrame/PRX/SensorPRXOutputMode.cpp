#include "Src/Sensors/ByteFrame/PRX/SensorPRXOutputMode.h"

#include "Src/Core/SensorApplyParams.h"

#include <iterator>

const int32 SensorPRXOutputMode::kBaudrates[5] = {115200, 57600, 38400, 19200, 9600};

SensorPRXOutputMode::SensorPRXOutputMode(XJLogFileList& parentLogs, const PRXOutputModeModel& model)
    : SensorPRX(parentLogs), m_Model(model)
{
    m_RawMin.store(0);
    m_RawMax.store(model.rawMax);
    m_ErrorRawMin.store(16370);
    m_ErrorRawMax.store(16383);
    SetOutputModeModel(model.className);
}

ERR_CODE SensorPRXOutputMode::Open(ParamExchange& params)
{
    if (!IsSensorOpen()) {
        m_OutputType.store(-1);
        m_OutputMode.store(-1);
        m_OutputTime.store(-1);
    }
    return SensorPRX::Open(params);
}

double SensorPRXOutputMode::CalcSamplerateOfBaudrate(double desiredSamplerate)
{
    const XJStringA location = XJStringA::FormatS("%s::CalcSamplerateOfBaudrate", m_Model.className);
    return LineSamplerate(location.c_str(), desiredSamplerate);
}

ERR_CODE SensorPRXOutputMode::GetSensorProperties(ParamExchange& params)
{
    params.SetParameter("CA_MaximumDatarate", m_Model.maximumDatarate, false);
    params.SetParameter("CA_SupportedBaudrates", SupportedBaudratesText(), false);
    return SensorPRX::GetSensorProperties(params);
}

ERR_CODE SensorPRXOutputMode::BuildModelCommand(ParamExchange&, XJBinaryBuffer&, SCmd_t, bool& handled)
{
    handled = false;
    return ERR_NOERROR;
}

ERR_CODE SensorPRXOutputMode::BuildCommand(ParamExchange& params, XJBinaryBuffer& command)
{
    const XJStringA location = XJStringA::FormatS("%s::BuildCommand", m_Model.className);
    SCmd_t code = 0;
    if (const ERR_CODE r = CodeToBuild(location.c_str(), params, code)) {
        return r;
    }
    bool handled = false;
    const ERR_CODE r = BuildModelCommand(params, command, code, handled);
    if (handled) {
        return r;
    }
    return BuildRowCommand(params, command, code, m_Model.rows, m_Model.rowCount);
}

ERR_CODE SensorPRXOutputMode::SetHWData(ParamExchange& params)
{
    return SetHWDataFromIndex(params, kBaudrates, int32(std::size(kBaudrates)));
}

ERR_CODE SensorPRXOutputMode::InterpretModelAnswer(ParamExchange&, const CheckedAnswer&, bool& handled)
{
    handled = false;
    return ERR_NOERROR;
}

ERR_CODE SensorPRXOutputMode::InterpretAnswer(ParamExchange& params)
{
    CheckedAnswer answer;
    if (const ERR_CODE r = TakeCheckedAnswer(params, answer)) {
        return r;
    }
    bool handled = false;
    const ERR_CODE r = InterpretModelAnswer(params, answer, handled);
    if (handled) {
        return r;
    }
    return InterpretLongFrameAnswer(params, answer, kBaudrates, int32(std::size(kBaudrates)));
}

ERR_CODE SensorPRXOutputMode::ApplyModelParams(ParamExchange&, const XJStringA&, SCmd_t)
{
    return ERR_NOERROR;
}

ERR_CODE SensorPRXOutputMode::ApplySensorParams(ParamExchange& parameters)
{
    XJStringA classFuncParam;
    const SCmd_t code = FormatApplyParams(classFuncParam, parameters, m_Model.className);
    if (m_SensorErrorMsg.HasError()) {
        const XJStringA statement = XJStringA::FormatS(
            "const SCmd_t cmdIndex= FormatApplyParams (classFuncParam, parameters, \"%s\")", m_Model.className);
        return ShowSensorError(__FILE__, __LINE__, statement.c_str());
    }
    ERR_CODE r = ERR_NOERROR;
    switch (code) {
    case 0x049:
    case 0x04A:
        if ((r = ApplySettingsValue(parameters, classFuncParam)) != ERR_NOERROR) {
            return r;
        }
        r = ApplyOutputAnswer(parameters, classFuncParam, 1);
        break;
    case 0x088:
    case 0x090:
    case 0x0F4:
    case 0x0F5:
        r = ApplyOutputCommand(parameters, classFuncParam, code, 1);
        break;
    default:
        r = ApplyModelParams(parameters, classFuncParam, code);
        break;
    }
    if (r != ERR_NOERROR) {
        return r;
    }
    return SensorPRX::ApplySensorParams(parameters);
}
