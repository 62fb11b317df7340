/*
 * Drives a sensor model with short command frames that carry at most one data byte. The answer to
 * command 0x0C brings range and option; ApplySensorParams stores them, and the option then selects
 * both the raw limits and the formula in RawToScaled. Detection uses "Get_Info" and the article
 * list to recognise a different sensor that runs in a compatibility mode. Open forgets the option
 * of a closed sensor, so values stay unscaled until it has been read again.
 */
#include "Src/Sensors/ByteFrame/PRX/SensorPRX4964.h"

#include "Base/DriverUtil.h"
#include "Src/Core/SensorApplyParams.h"
#include "Src/Core/SensorFactory.h"
#include "Src/Core/SensorTypeTable.h"
#include "Src/Interfaces/HWInterface.h"
#include "Src/Sensors/ByteFrame/PRX/PRX4968Articles.h"

#include <algorithm>
#include <cstdlib>

NIVORA_REGISTER_SENSOR_CLASS(1, SensorPRX4964);

namespace {

// The options whose sensors deliver 14-bit values with error codes.
bool PRX4964IsFourteenBitOption(int32 option)
{
    // Every other number, including -1 for unknown, counts as a standard option with raw values up
    // to 4095.
    return option == 15 || option == 51 || option == 201;
}

}  // namespace

SensorPRX4964::SensorPRX4964(XJLogFileList& parentLogs) : SensorPRX(parentLogs) {}

void SensorPRX4964::SetHWParam(ParamExchange& params, HWInterface* hwInterface)
{
    // The sensor takes its commands byte by byte.
    params.SetParameter("IP_MaxPacketSize", int32_t(1), false);
    params.SetParameter("IP_PacketDelay", int32_t(1), false);
    ZKSensor::SetHWParam(params, hwInterface);
}

ERR_CODE SensorPRX4964::LogSensorInformation(XJStringA& text)
{
    return LogInfoAnswer("SensorPRX4964::LogSensorInformation", text, "Get_Version");
}

ERR_CODE SensorPRX4964::DetectSensor(ParamExchange& params, bool, double* specialTimeout)
{
    const ERR_CODE r = CallSensorCmdWithParams("SensorPRX4964::DetectSensor", params, "Get_Info", specialTimeout);
    if (r != 0) {
        return r;
    }
    XJStringA article;
    SHOW_SENSOR_ERROR(params.ExtractParameter("SA_ArticleNumber", article, m_SensorErrorMsg, true));
    // An article text without leading digits becomes 0, which matches only if 0 is in the list. A
    // match replaces the sensor name before the device is handed on.
    if (IsPRX4968CompatibilityArticle(int32(std::strtol(article.c_str(), nullptr, 10)))) {
        params.SetParameter("SA_Sensor", XJStringA(kCompatibilityName), true);
    }
    // Whatever answered "Get_Info" is taken.
    return HandleDetectedDevice(params, XJStringA(), false, true);
}

double SensorPRX4964::CalcSamplerate()
{
    m_Samplerate.store(1000.0);
    return 1000.0;
}

double SensorPRX4964::ErrorValue(int32 rawValue, int32 valueIndex, int32 mode)
{
    return MovingTargetErrorValue(rawValue, valueIndex, mode);
}

ERR_CODE SensorPRX4964::ErrorValueText(ParamExchange& params)
{
    return EditErrorValueText(params, nullptr, kMovingTargetErrorLines);
}

double SensorPRX4964::RawToScaled(int32 rawValue, int32 outputIndex)
{
    const double range = m_Range.load();
    const int32 option = m_Option.load();
    // Without range and option no scale can be chosen, so the caller gets the raw number and not
    // millimetres.
    if (range == 0.0 || option == -1) {
        return double(rawValue);
    }
    // The 14-bit options use the family's formula, the others the linear one below: with a range
    // of 10 mm, raw 843 gives 803 * 10 / 4015 = 2 mm. Raw values under 40 come out negative.
    if (PRX4964IsFourteenBitOption(option)) {
        return SensorPRX::RawToScaled(rawValue, outputIndex);
    }
    // Standard sensors: raw 40 is 0 mm, raw 4055 the full range.
    return double(rawValue - 40) * range / 4015.0;
}

ERR_CODE SensorPRX4964::AutomaticSetup(ParamExchange& params, int32 mode, XJStringA& answer, double* specialTimeout)
{
    return OneCommandSetup("SensorPRX4964::AutomaticSetup", params, mode, answer, specialTimeout, "Get_Info", -1);
}

ERR_CODE SensorPRX4964::GetSensorProperties(ParamExchange& params)
{
    params.SetParameter("CA_MaximumDatarate", 1000.0, false);
    params.SetParameter("CA_SupportedBaudrates", SupportedBaudratesText(), false);
    return SensorPRX::GetSensorProperties(params);
}

ERR_CODE SensorPRX4964::BuildCommand(ParamExchange& params, XJBinaryBuffer& command)
{
    static const char* const kLocation = "SensorPRX4964::BuildCommand";
    SCmd_t code = 0;
    if (const ERR_CODE r = CodeToBuild(kLocation, params, code)) {
        return r;
    }
    const char* dataName = nullptr;
    switch (code) {
    case 0x01:
        params.SetParameter("CP_SleepBeforeSensorAnswer", 150.0, false);
        break;
    case 0x0E:
        dataName = "SP_OutputType";
        break;
    case 0x0F:
        dataName = "SP_ErrorHandler";
        break;
    case 0x10:
        dataName = "SP_Median_OnOff";
        break;
    default:
        // A code without a case here still gets its short frame below, with no data byte.
        ZKSensor::BuildCommand(params, command);
        break;
    }
    uint8 data = 0;
    if (dataName) {
        // Each of the named parameters is a switch, so only 0 and 1 are in range.
        data = uint8(params.ExtractParameter(dataName, 0, 1, m_SensorErrorMsg));
    }
    // The address of data is passed in either case; the length of 0 or 1 tells whether the byte
    // belongs to the frame.
    PRXFrames::BuildShortCommandFrame(command, uint8(code & 0xFF), dataName ? 1 : 0, &data);
    return m_SensorErrorMsg.GetErrorCode();
}

ERR_CODE SensorPRX4964::ReadAnswer(ParamExchange& params)
{
    // The object needs a name so that it lives until ReadShortAnswer has returned; an unnamed
    // temporary would be destroyed at the end of this line.
    const PRXAnswerTaken taken(CmdHWDev());
    return ReadShortAnswer(params, "SensorPRX4964::ReadAnswer", "");
}

ERR_CODE SensorPRX4964::InterpretAnswer(ParamExchange& params)
{
    CheckedAnswer answer;
    if (const ERR_CODE r = TakeCheckedAnswer(params, answer)) {
        return r;
    }
    switch (answer.code) {
    case 0x01: {
        // After its answer the sensor sends a count byte and that many bytes more.
        HWInterface* cmd = CmdHWDev();
        uint8 more = 0;
        int read = 0;
        // The port is tested before it is used, and a failed read or a count of 0 leaves nothing
        // to skip.
        if (cmd && cmd->ReadData(&more, 1, &read, nullptr, false) == 0 && read == 1 && more > 0) {
            double wait = 50.0;
            int skipped = 0;
            // The bytes are read only to remove them from the port; left there, they would be
            // taken for the start of the next answer.
            cmd->ReadData(nullptr, more, &skipped, &wait, false);
        }
        m_FirstData.store(-1);
        break;
    }
    case 0x09:
        // The version is a single byte, so an empty answer must be kept away from data[0].
        if (answer.count >= 1) {
            params.SetParameter("SA_Softwareversion", XJStringA::FormatS("%u", unsigned(answer.data[0])), true);
        }
        break;
    case 0x0C:
        m_FirstData.store(-1);
        // The length is answer.count as it stands, not four times it as with the long frames.
        ParseTabInfoAnswer(answer.text(), answer.count, params);
        break;
    default:
        break;
    }
    return VerifyNoSensorError();
}

void SensorPRX4964::SetRawRangesForOption(int32 option)
{
    // For a 14-bit option, raw 0 to 16367 are values and 16370 to 16383 error codes. A standard
    // option uses 0 to 4095 for values and has no error codes, so both error limits are 0.
    const bool fourteen = PRX4964IsFourteenBitOption(option);
    m_RawMin.store(0);
    m_RawMax.store(fourteen ? 16367 : 4095);
    m_ErrorRawMin.store(fourteen ? 16370 : 0);
    m_ErrorRawMax.store(fourteen ? 16383 : 0);
}

ERR_CODE SensorPRX4964::ApplySensorParams(ParamExchange& parameters)
{
    static const char* const kLocation = "SensorPRX4964::ApplySensorParams";
    XJStringA classFuncParam;
    const SCmd_t code = FormatApplyParams(classFuncParam, parameters, "SensorPRX4964");
    SHOW_SENSOR_ERROR_TEXT("const SCmd_t cmdIndex= FormatApplyParams (classFuncParam, parameters, \"SensorPRX4964\")");
    if (code == 0x0C) {
        APPLY_DBL_PARAM(parameters, "SA_Range", m_Range, 0.0, DBL_MAX, "m_Range= %.3f (from ", ApplyParam::NoOutput)
        ENDIF
        if (const ERR_CODE r = ApplyDataOutputStep(parameters, "SA_OutputType", classFuncParam)) {
            return r;
        }
        const ParamExchange::Entry* option = parameters.FindParameter("SA_Option");
        // An answer without an option is accepted and keeps the old one; an option that is present
        // but cannot be read ends the call with an error.
        if (option) {
            XJStringA text;
            if (!parameters.ExtractParameter("SA_Option", text, m_SensorErrorMsg, false)) {
                return ShowSensorError(__FILE__, __LINE__, kLocation);
            }
            const int32 number = int32(std::strtol(text.c_str(), nullptr, 10));
            m_Option.store(number);
            // The limits must follow m_Option at once, since RawToScaled picks its formula by the
            // option while error codes are told from values by these limits.
            SetRawRangesForOption(number);
            LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, classFuncParam.c_str(), "m_Option= %d", int(number));
            m_SettingsChanged.store(true);
        }
    } else if (code == 0x0E) {
        bool on = false;
        if (const ERR_CODE r = ApplyDataOutputStep(parameters, "SP_OutputType", classFuncParam, &on)) {
            return r;
        }
        // Only a command that turns the output on marks the settings and the sensor data as
        // changed.
        if (on) {
            m_SettingsChanged.store(true);
            SetSensorDataChanged(parameters);
        }
    }
    return SensorPRX::ApplySensorParams(parameters);
}

ERR_CODE SensorPRX4964::Open(ParamExchange& params)
{
    if (!IsSensorOpen()) {
        m_Option.store(-1);
        // The constructor sets no limits, so this call provides the standard ones before the base
        // class opens the sensor. On a sensor that is already open, option and limits stay as they
        // are.
        SetRawRangesForOption(-1);
    }
    return SensorPRX::Open(params);
}
