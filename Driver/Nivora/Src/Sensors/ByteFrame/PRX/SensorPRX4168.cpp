#include "Src/Sensors/ByteFrame/PRX/SensorPRX4168.h"

#include "Base/DriverUtil.h"
#include "Src/Core/SensorApplyParams.h"
#include "Src/Core/SensorFactory.h"
#include "Src/Core/SensorTypeTable.h"
#include "Src/Interfaces/HWInterface.h"

#include <algorithm>
#include <cstring>

NIVORA_REGISTER_SENSOR_CLASS(24, SensorPRX4168);

namespace {

const int32 kPRX4168Baudrates[] = {115200, 57600, 38400, 19200, 9600};

const PRXCommandRow kPRX4168Commands[] = {
    {0x049, {}, 0.0, 900.0, -1},
    {0x103, {}, 0.0, 500.0, -1},
    {0x060, {"SP_Keylock"}, 0.0, 0.0, -1},
    {0x080, {"SP_SensorBaudrate"}, 2400.0, 0.0, 4},
    {0x081, {"SP_ErrorHandler"}, 0.0, 0.0, -1},
    {0x088, {"SP_ASCII"}, 0.0, 0.0, -1},
    {0x090, {"SP_OutputType"}, 0.0, 0.0, -1},
    {0x0F0, {}, 2400.0, 0.0, -1},
    {0x0F1, {}, 2400.0, 0.0, -1},
    {0x0F4, {"SP_OutputMode"}, 0.0, 0.0, -1},
    {0x0F5, {"SP_OutputTime"}, 0.0, 0.0, -1},
    {0x0F7, {"SP_SaveSettingsMode"}, 0.0, 0.0, -1},
    {0x0F8, {"SP_ExtInputMode"}, 0.0, 0.0, -1},
    {0x0FB, {"SP_PeakSearching"}, 0.0, 0.0, -1},
    {0x0FC, {"SP_Threshold"}, 0.0, 0.0, -1},
};

}  // namespace

SensorPRX4168::SensorPRX4168(XJLogFileList& parentLogs) : SensorPRX(parentLogs)
{
    m_RawMin.store(0);
    m_RawMax.store(4095);
    m_ErrorRawMin.store(16370);
    m_ErrorRawMax.store(16383);
}

ERR_CODE SensorPRX4168::LogSensorInformation(XJStringA& text)
{
    static const char* const kLocation = "SensorPRX4168::LogSensorInformation";
    LogSensorMessage(SENSORLOG_HIGH, XJLOG_TRACE, kLocation, "Call sensor command Get_Info");
    TryCallSensorCmdByName(kLocation, "Get_Info", text, nullptr);
    return ZKSensor::LogSensorInformation(text);
}

ERR_CODE SensorPRX4168::InitAfterSensorCommand(ParamExchange& params, SCmd_t cmdIdx, ERR_CODE warning, bool genericInit,
                                               double* completeTimeout)
{
    static const char* const kLocation = "SensorPRX4168::InitAfterSensorCommand";
    LogSensorMessage(SENSORLOG_HIGH, XJLOG_TRACE, kLocation,
                     "Enter, this= %lpPtr, cmdIdx= 0x%04x, errNumber= %d, genericInit= %s, specialTimeout= "
                     "%lpPtr[%.3f ms], m_AutomaticMode= %d",
                     static_cast<void*>(this), unsigned(cmdIdx), int(warning), BoolToText(genericInit),
                     static_cast<void*>(completeTimeout), completeTimeout ? *completeTimeout : 0.0,
                     int(m_AutomaticMode));
    if (genericInit || ((m_AutomaticMode & AUTO_SETUP_NIVORA) && (cmdIdx == 0x0F0 || cmdIdx == 0x0F1))) {
        LogSensorMessage(SENSORLOG_HIGH, XJLOG_TRACE, kLocation, "Call sensor command Get_Settings");
        XJStringA text;
        SHOW_SENSOR_ERROR(CallSensorCmdGetAnswerText(kLocation, params, "Get_Settings", text, completeTimeout));
        params.AppendParameter("SA_AutomaticSetupNivora", text, "\r\n");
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
    const double line = CalcSamplerateOfBaudrate(750.0);
    const int32 mode = m_OutputMode.load();
    const int32 time = m_OutputTime.load();
    double rate = 0.0;
    if (mode == 0) {
        rate = line;
    } else if (mode == 1 && time > 0) {
        rate = std::min(line, 1000.0 / double(time));
    }
    m_Samplerate.store(rate);
    LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, "SensorPRX4168::CalcSamplerate",
                     "this= %lpPtr, m_OutputMode= %d, m_OutputTime= %d, return m_Samplerate (%.3f)",
                     static_cast<void*>(this), int(mode), int(time), rate);
    return rate;
}

double SensorPRX4168::ErrorValue(int32 rawValue, int32 valueIndex, int32 mode)
{
    switch (rawValue - m_ErrorRawMin.load()) {
    case 10:
        return -10000000012.0;
    case 12:
        return -10000000013.0;
    // This model has no laser-off code.
    case 8:
        return -1e10;
    default:
        return SensorPRX::ErrorValue(rawValue, valueIndex, mode);
    }
}

ERR_CODE SensorPRX4168::ErrorValueText(ParamExchange& params)
{
    SHOW_SENSOR_ERROR(SensorPRX::ErrorValueText(params));
    XJStringA text;
    SHOW_SENSOR_ERROR(params.ExtractParameter("SA_SensorErrorValueText", text, m_SensorErrorMsg, true));
    text.Replace("-10: Laser is off\r\n",
                 "-12: Target moves towards the sensor\r\n-13: Target moves away from sensor\r\n");
    params.SetParameter("SA_SensorErrorValueText", text, true);
    return VerifyNoSensorError();
}

int32 SensorPRX4168::FrameTrailerBytes()
{
    return m_Ascii.load() ? 1 : 0;
}

ERR_CODE SensorPRX4168::AutomaticSetup(ParamExchange& params, int32 mode, XJStringA& answer, double* specialTimeout)
{
    static const char* const kLocation = "SensorPRX4168::AutomaticSetup";
    LogSensorMessage(SENSORLOG_HIGH, XJLOG_TRACE, kLocation,
                     "Enter, this= %lpPtr, automaticMode= %d, specialTimeout= %lpPtr[%.3f ms]",
                     static_cast<void*>(this), int(mode), static_cast<void*>(specialTimeout),
                     specialTimeout ? *specialTimeout : 0.0);
    SHOW_SENSOR_ERROR(ZKSensor::AutomaticSetup(params, mode, answer, specialTimeout));
    if (mode & AUTO_SETUP_NIVORA) {
        LogSensorMessage(SENSORLOG_HIGH, XJLOG_TRACE, kLocation, "Call sensor command Get_Settings");
        SHOW_SENSOR_ERROR(CallSensorCmdGetAnswerText(kLocation, params, "Get_Settings", answer, specialTimeout));
    }
    if (mode & AUTO_SETUP_SENSOR) {
        SHOW_SENSOR_ERROR(StartOutputOfSetup(kLocation, params, answer, specialTimeout));
    }
    LogSensorMessage(SENSORLOG_HIGH, XJLOG_TRACE, kLocation, "Leave, returned VerifyNoSensorError()");
    return VerifyNoSensorError();
}

ERR_CODE SensorPRX4168::IsTriggerModeActive(ParamExchange& params, double* specialTimeout)
{
    return ReportTriggerMode("SensorPRX4168::IsTriggerModeActive", params, specialTimeout);
}

ERR_CODE SensorPRX4168::DisableTriggerMode(ParamExchange& params, double* specialTimeout)
{
    return LeaveTriggerMode("SensorPRX4168::DisableTriggerMode", params, specialTimeout);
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
    std::vector<int32> words;
    if (!AveragingOrTeachWords(code, params, words)) {
        if (const PRXCommandRow* row =
                FindCommandRow(kPRX4168Commands, sizeof(kPRX4168Commands) / sizeof(kPRX4168Commands[0]), code)) {
            ReadCommandRow(params, *row, words);
        } else {
            ZKSensor::BuildCommand(params, command);
        }
    }
    FinishLongFrame(command, code, words);
    return m_SensorErrorMsg.GetErrorCode();
}

ERR_CODE SensorPRX4168::SetHWData(ParamExchange& params)
{
    return SetHWDataFromIndex(params, kPRX4168Baudrates, 5,
                              "const int32_t index= parameters.ExtractParameter (\"SP_SensorBaudrate\", 0, 4, "
                              "m_SensorErrorMsg)");
}

ERR_CODE SensorPRX4168::InterpretAnswer(ParamExchange& params)
{
    XJBinaryBuffer answer;
    SHOW_SENSOR_ERROR(params.ExtractParameter("SA_CompleteAnswer", answer, m_SensorErrorMsg, true));
    int32 code = 0;
    int32 count = 0;
    const uint8* data = nullptr;
    SHOW_SENSOR_ERROR(CheckValidAnswer(answer, params, &code, &count, &data));
    switch (code) {
    case 0x049:
        ParseInfoAnswer(reinterpret_cast<const char*>(data), 4 * count, params);
        break;
    case 0x04A:
        ParseSettingsAnswer(data, count, params);
        break;
    case 0x080:
        SHOW_SENSOR_ERROR(SetHWData(params));
        SHOW_SENSOR_ERROR(CheckHWParameter(params, true));
        break;
    case 0x0F0:
        SHOW_SENSOR_ERROR(ClearData(false));
        break;
    case 0x0F1:
        params.SetParameter("IP_Baudrate", int32_t(115200), true);
        SHOW_SENSOR_ERROR(CheckHWParameter(params, true));
        SHOW_SENSOR_ERROR(ClearData(false));
        break;
    case 0x103:
        params.SetParameter("SA_VideoSignal", XJBinaryBuffer(reinterpret_cast<const char*>(data), 4 * count), true);
        break;
    default:
        break;
    }
    return VerifyNoSensorError();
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
        APPLY_BOOL_PARAM(parameters, "SA_ASCII", m_Ascii, "m_Ascii= %s (from ", ApplyParam::NoOutput)
        ENDIF
        APPLY_DBL_PARAM(parameters, "SA_Range", m_Range, 0.0, DBL_MAX, "m_Range= %.3f (from ", ApplyParam::NoOutput)
        ENDIF
        APPLY_INT_PARAM(parameters, "SA_OutputType", m_OutputType, 0, 1, "m_OutputType= %d (from ",
                        ApplyParam::NoOutput)
        ENDIF
        APPLY_INT_PARAM(parameters, "SA_OutputMode", m_OutputMode, 0, 2, "m_OutputMode= %d (from ",
                        ApplyParam::NoOutput)
        ENDIF
        APPLY_INT_PARAM(parameters, "SA_OutputTime", m_OutputTime, 1, 65535, "m_OutputTime= %d (from ",
                        ApplyParam::NoOutput)
        ENDIF
        break;
    case 0x088:
        APPLY_BOOL_PARAM(parameters, "SP_ASCII", m_Ascii, "m_Ascii= %s (from ", ApplyParam::NoOutput)
        ENDIF
        SetSensorDataChanged(parameters);
        break;
    case 0x090:
        APPLY_INT_PARAM(parameters, "SP_OutputType", m_OutputType, 0, 1, "m_OutputType= %d (from ",
                        ApplyParam::NoOutput)
        ENDIF
        SetSensorDataChanged(parameters);
        break;
    case 0x0F4:
        APPLY_INT_PARAM(parameters, "SP_OutputMode", m_OutputMode, 0, 2, "m_OutputMode= %d (from ",
                        ApplyParam::NoOutput)
        ENDIF
        SetSensorDataChanged(parameters);
        break;
    case 0x0F5:
        APPLY_INT_PARAM(parameters, "SP_OutputTime", m_OutputTime, 1, 65535, "m_OutputTime= %d (from ",
                        ApplyParam::NoOutput)
        ENDIF
        SetSensorDataChanged(parameters);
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
