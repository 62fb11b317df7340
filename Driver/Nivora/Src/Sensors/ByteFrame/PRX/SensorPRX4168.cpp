#include "Src/Sensors/ByteFrame/PRX/SensorPRX4168.h"

#include "Base/DriverUtil.h"
#include "Src/Core/SensorApplyParams.h"
#include "Src/Core/SensorFactory.h"
#include "Src/Core/SensorTypeTable.h"
#include "Src/Interfaces/HWInterface.h"

#include <iterator>

NIVORA_REGISTER_SENSOR_CLASS(24, SensorPRX4168);

namespace {

const int32 kPRX4168Baudrates[] = {115200, 57600, 38400, 19200, 9600};

// Beside the rows both output-mode models have (SensorPRX).
const PRXCommandRow kPRX4168Commands[] = {
    {0x049, {}, 0.0, 900.0, -1},
};

}  // namespace

SensorPRX4168::SensorPRX4168(XJLogFileList& parentLogs) : SensorPRX(parentLogs)
{
    m_RawMin.store(0);
    m_RawMax.store(4095);
    m_ErrorRawMin.store(16370);
    m_ErrorRawMax.store(16383);
    SetOutputModeModel("SensorPRX4168");
}

ERR_CODE SensorPRX4168::LogSensorInformation(XJStringA& text)
{
    return LogInfoAnswer("SensorPRX4168::LogSensorInformation", text);
}

ERR_CODE SensorPRX4168::InitAfterSensorCommand(ParamExchange& params, SCmd_t cmdIdx, ERR_CODE warning, bool genericInit,
                                               double* completeTimeout)
{
    static const char* const kLocation = "SensorPRX4168::InitAfterSensorCommand";
    LogInitEnter(kLocation, cmdIdx, warning, genericInit, completeTimeout);
    if (genericInit || ((m_AutomaticMode & AUTO_SETUP_NIVORA) && (cmdIdx == 0x0F0 || cmdIdx == 0x0F1))) {
        SHOW_SENSOR_ERROR(ReadSettingsInto(params, kLocation, completeTimeout));
    }
    return ZKSensor::InitAfterSensorCommand(params, cmdIdx, warning, genericInit, completeTimeout);
}

bool SensorPRX4168::CheckDataOn()
{
    return m_OutputType.load() == 1 && ZKSensor::CheckDataOn();
}

double SensorPRX4168::CalcSamplerateOfBaudrate(double desiredSamplerate)
{
    return LineSamplerate("SensorPRX4168::CalcSamplerateOfBaudrate", desiredSamplerate);
}

double SensorPRX4168::CalcSamplerate()
{
    const double rate = OutputModeSamplerate(CalcSamplerateOfBaudrate(750.0));
    m_Samplerate.store(rate);
    LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, "SensorPRX4168::CalcSamplerate",
                     "this= %lpPtr, m_OutputMode= %d, m_OutputTime= %d, return m_Samplerate (%.3f)",
                     static_cast<void*>(this), int(m_OutputMode.load()), int(m_OutputTime.load()), rate);
    return rate;
}

double SensorPRX4168::ErrorValue(int32 rawValue, int32 valueIndex, int32 mode)
{
    // This model has no laser-off code, nor an internal error.
    switch (rawValue - m_ErrorRawMin.load()) {
    case 8:
    case 13:
        return -1e10;
    default:
        return MovingTargetErrorValue(rawValue, valueIndex, mode);
    }
}

ERR_CODE SensorPRX4168::ErrorValueText(ParamExchange& params)
{
    return EditErrorValueText(params, "-10: Laser is off\r\n",
                              "-12: Target moves towards the sensor\r\n-13: Target moves away from sensor\r\n");
}

ERR_CODE SensorPRX4168::AutomaticSetup(ParamExchange& params, int32 mode, XJStringA& answer, double* specialTimeout)
{
    return OneCommandSetup("SensorPRX4168::AutomaticSetup", params, mode, answer, specialTimeout, "Get_Settings", 1);
}

ERR_CODE SensorPRX4168::GetSensorProperties(ParamExchange& params)
{
    params.SetParameter("CA_MaximumDatarate", 750.0, false);
    params.SetParameter("CA_SupportedBaudrates", SupportedBaudratesText(), false);
    return SensorPRX::GetSensorProperties(params);
}

ERR_CODE SensorPRX4168::BuildCommand(ParamExchange& params, XJBinaryBuffer& command)
{
    static const char* const kLocation = "SensorPRX4168::BuildCommand";
    SCmd_t code = 0;
    if (const ERR_CODE r = CodeToBuild(kLocation, params, code)) {
        return r;
    }
    return BuildRowCommand(params, command, code, kPRX4168Commands, std::size(kPRX4168Commands));
}

ERR_CODE SensorPRX4168::SetHWData(ParamExchange& params)
{
    return SetHWDataFromIndex(params, kPRX4168Baudrates, 5);
}

ERR_CODE SensorPRX4168::InterpretAnswer(ParamExchange& params)
{
    CheckedAnswer answer;
    if (const ERR_CODE r = TakeCheckedAnswer(params, answer)) {
        return r;
    }
    return InterpretLongFrameAnswer(params, answer, kPRX4168Baudrates, 5);
}

ERR_CODE SensorPRX4168::ApplySensorParams(ParamExchange& parameters)
{
    XJStringA classFuncParam;
    const SCmd_t code = FormatApplyParams(classFuncParam, parameters, "SensorPRX4168");
    SHOW_SENSOR_ERROR_TEXT("const SCmd_t cmdIndex= FormatApplyParams (classFuncParam, parameters, \"SensorPRX4168\")");
    switch (code) {
    case 0x049:
    case 0x04A:
        APPLY_DBL_PARAM(parameters, "SA_Samplerate", m_Samplerate, 0.0, DBL_MAX, "m_Samplerate= %.3f (from ",
                        ApplyParam::NoOutput)
        ENDIF
        if (const ERR_CODE r = ApplyOutputAnswer(parameters, classFuncParam, 1)) {
            return r;
        }
        break;
    case 0x088:
    case 0x090:
    case 0x0F4:
    case 0x0F5:
        if (const ERR_CODE r = ApplyOutputCommand(parameters, classFuncParam, code, 1)) {
            return r;
        }
        break;
    default:
        break;
    }
    return SensorPRX::ApplySensorParams(parameters);
}

ERR_CODE SensorPRX4168::Open(ParamExchange& params)
{
    if (!IsSensorOpen()) {
        m_OutputType.store(-1);
        m_OutputMode.store(-1);
        m_OutputTime.store(-1);
    }
    return SensorPRX::Open(params);
}
