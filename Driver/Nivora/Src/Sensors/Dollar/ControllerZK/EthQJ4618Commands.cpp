// EthQJ4618: the commands of the interface, their answers, the channel
// information and raw ranges behind the scaling, automatic setup.
#include "Src/Sensors/Dollar/ControllerZK/EthQJ4618.h"

#include "Base/DriverUtil.h"
#include "Src/Core/AnswerErrors.h"
#include "Src/Core/SensorApplyParams.h"
#include "Src/Interfaces/HWInterface.h"
#include "Src/Sensors/Dollar/ControllerZK/ZKCommandIndex.h"
#include "Src/Sensors/Dollar/DollarCommandLine.h"
#include "Src/Sensors/Dollar/DollarFrames.h"

#include <cfloat>

namespace {

namespace EthCmd {
constexpr SCmd_t SetTrigger = 32;
constexpr SCmd_t GetTrigger = 33;
constexpr SCmd_t SetRange = 84;
constexpr SCmd_t SetAnalogMathFunction = 86;
constexpr SCmd_t GetAnalogMathFunction = 87;
constexpr SCmd_t GetStatus = 96;
constexpr SCmd_t GetRawDataRange = 108;
constexpr SCmd_t GetChannelInfo = 109;
constexpr SCmd_t SetSensorInterface = 178;
constexpr SCmd_t GetSensorInterface = 179;
constexpr SCmd_t SetSensorBaudrate = 180;
constexpr SCmd_t GetSensorBaudrate = 181;
constexpr SCmd_t SetSensorAddress = 182;
constexpr SCmd_t GetSensorAddress = 183;
constexpr SCmd_t SetAnalogRange = 184;
constexpr SCmd_t GetAnalogRange = 185;
constexpr SCmd_t SetAnalogOffset = 186;
constexpr SCmd_t GetAnalogOffset = 187;
constexpr SCmd_t SetAnalogUnit = 188;
constexpr SCmd_t GetAnalogUnit = 189;
constexpr SCmd_t SetConfigParameter = 196;
constexpr SCmd_t GetConfigParameter = 197;
constexpr SCmd_t RefreshBlocks = 198;
}  // namespace EthCmd

XJStringA ethNumbered(const char* stem, int32 n)
{
    return XJStringA::FormatS("%s%d", stem, int(n));
}

// A text field of a command line: a CR, LF, NUL or other control byte
// would end the command or start another one.
bool ethHasControlByte(const XJStringA& value)
{
    for (int i = 0; i < value.GetLength(); ++i) {
        const unsigned char c = static_cast<unsigned char>(value.GetAt(i));
        if (c < 0x20 || c == 0x7F) {
            return true;
        }
    }
    return false;
}

const char* const kEthBuildLocation = "EthQJ4618::BuildCommand";

}  // namespace

XJStringA EthQJ4618::TrimmedNumber(double value)
{
    XJStringA text;
    text.Format("%.9f", value);
    if (text.Find('.') >= 0) {
        int end = text.GetLength();
        while (end > 0 && text.GetAt(end - 1) == '0') {
            --end;
        }
        if (end > 0 && text.GetAt(end - 1) == '.') {
            --end;
        }
        text = text.Left(end);
    }
    return text;
}

void EthQJ4618::AppendNumber(XJStringA& text, int32 value)
{
    if (!text.IsEmpty() && text.GetAt(text.GetLength() - 1) != ' ') {
        text += " ";
    }
    text.FormatAppend("%d", int(value));
}

ERR_CODE EthQJ4618::BuildBaseCommand(ParamExchange& params, XJBinaryBuffer& command, bool& handled)
{
    XJStringA keyword;
    const SCmd_t index = FindSensorCmd(params, &keyword);
    SHOW_SENSOR_ERROR_TEXT("const SCmd_t cmdIdx= FindSensorCmd (paramExchange, &cmdStr)");
    handled = true;
    XJStringA text;
    auto channelAndNumber = [&](const char* channelName, const char* valueName) {
        const int32 channel = params.ExtractParameterInt(channelName, m_SensorErrorMsg);
        const double v = params.ExtractParameterDbl(valueName, m_SensorErrorMsg);
        text.Format("%d:", int(channel));
        text += TrimmedNumber(v);
    };
    auto safeValue = [&]() {
        const XJStringA value = params.ExtractParameterStr("SP_Value", m_SensorErrorMsg);
        if (!m_SensorErrorMsg.HasError() && ethHasControlByte(value)) {
            m_SensorErrorMsg.SetError(ERR_WRONG_PARAMETER, kEthBuildLocation,
                                      "Parameter 'SP_Value' must not contain control characters!");
        }
        return value;
    };
    switch (index) {
    case EthCmd::SetAnalogMathFunction:
        SetInternalAnswerTimeout(params, 350.0, 0);
        if (!params.ExtractParameterBool("SP_AnalogMathFunctionEnable", m_SensorErrorMsg)) {
            text = "0";
        } else {
            text = TrimmedNumber(params.ExtractParameterDbl("SP_AnalogOffset", m_SensorErrorMsg));
            for (const char* name : {"SP_AnalogFactor1", "SP_AnalogFactor2", "SP_AnalogFactor3"}) {
                text += ",";
                text += TrimmedNumber(params.ExtractParameterDbl(name, m_SensorErrorMsg));
            }
        }
        break;
    case EthCmd::GetAnalogMathFunction:
        SetInternalAnswerTimeout(params, 450.0, 0);
        break;
    case EthCmd::GetRawDataRange:
    case EthCmd::GetChannelInfo:
        AppendNumber(text, params.ExtractParameterInt("SP_Chan", m_SensorErrorMsg));
        break;
    case EthCmd::SetSensorInterface:
        AppendNumber(text, params.ExtractParameterInt("SP_SensorInterface", m_SensorErrorMsg));
        params.SetParameter("CP_SleepBeforeSensorAnswer", 1500.0, false);
        break;
    case EthCmd::SetSensorBaudrate:
        AppendNumber(text, params.ExtractParameterInt("SP_SensorBaudrate", m_SensorErrorMsg));
        params.SetParameter("CP_SleepBeforeSensorAnswer", 1500.0, false);
        break;
    case EthCmd::SetSensorAddress:
        text.Format("%d:%d", int(params.ExtractParameterInt("SP_DeviceInstance", m_SensorErrorMsg)),
                    int(params.ExtractParameterInt("SP_SensorAddress", m_SensorErrorMsg)));
        params.SetParameter("CP_SleepBeforeSensorAnswer", 1500.0, false);
        break;
    case EthCmd::GetSensorAddress:
        text.Format("%d?", int(params.ExtractParameterInt("SP_DeviceInstance", m_SensorErrorMsg)));
        break;
    case EthCmd::SetAnalogRange:
        channelAndNumber("SP_AnalogChannel", "SP_AnalogRange");
        SetInternalAnswerTimeout(params, 350.0, 0);
        break;
    case EthCmd::SetAnalogOffset:
        channelAndNumber("SP_AnalogChannel", "SP_AnalogOffset");
        SetInternalAnswerTimeout(params, 350.0, 0);
        break;
    case EthCmd::GetAnalogRange:
    case EthCmd::GetAnalogOffset:
    case EthCmd::GetAnalogUnit:
        text.Format("%d?", int(params.ExtractParameterInt("SP_AnalogChannel", m_SensorErrorMsg)));
        break;
    case EthCmd::SetAnalogUnit:
        text.Format("%d:%d", int(params.ExtractParameterInt("SP_AnalogChannel", m_SensorErrorMsg)),
                    int(params.ExtractParameterInt("SP_AnalogUnit", m_SensorErrorMsg)));
        SetInternalAnswerTimeout(params, 630.0, 0);
        break;
    case EthCmd::SetConfigParameter: {
        const int32 id = params.ExtractParameterInt("SP_ParameterID", m_SensorErrorMsg);
        const XJStringA value = safeValue();
        text.Format("%d:%s", int(id), value.c_str());
        SetInternalAnswerTimeout(params, 10000.0, 0);
        break;
    }
    case EthCmd::GetConfigParameter:
        text.Format("%d?", int(params.ExtractParameterInt("SP_ParameterID", m_SensorErrorMsg)));
        break;
    case EthCmd::RefreshBlocks:
        SetInternalAnswerTimeout(params, 10000.0, 0);
        break;
    case EthCmd::SetRange:
        channelAndNumber("SP_Chan", "SP_Range");
        SetInternalAnswerTimeout(params, 450.0, 0);
        break;
    default:
        handled = false;
        return VerifyNoSensorError();
    }
    return PutDollarCommand(*this, keyword, text, command);
}

ERR_CODE EthQJ4618::BuildCommand(ParamExchange& params, XJBinaryBuffer& command)
{
    bool handled = false;
    const ERR_CODE r = BuildBaseCommand(params, command, handled);
    if (handled || r != 0) {
        return r;
    }
    return ControllerZK::BuildCommand(params, command);
}

ERR_CODE EthQJ4618::InterpretAnswer(ParamExchange& params)
{
    static const char* const kLocation = "EthQJ4618::InterpretAnswer";
    SCmd_t index = 0;
    XJStringA values;
    if (const ERR_CODE r = CheckedAnswerValues(params, index, values)) {
        return r;
    }
    const char* p = values.c_str();
    auto missing = [&](const char* name) { return SetMissingAnswerParamError(m_SensorErrorMsg, kLocation, name); };
    auto readInt = [&](const char* name) {
        int32 v = 0;
        if (!ParseDecimalInt(p, v)) {
            missing(name);
            return false;
        }
        params.SetParameter(name, int32_t(v), true);
        return true;
    };
    auto readDbl = [&](const char* name) {
        double v = 0.0;
        if (!ParseDouble(p, v)) {
            missing(name);
            return false;
        }
        params.SetParameter(name, v, true);
        return true;
    };
    auto skipInt = [&](const char* name) {
        int32 v = 0;
        if (!ParseDecimalInt(p, v)) {
            missing(name);
            return false;
        }
        SkipOneChar(p);
        return true;
    };
    switch (index) {
    case EthCmd::GetAnalogMathFunction:
        if (!readDbl("SA_AnalogOffset")) {
            return m_SensorErrorMsg.GetErrorCode();
        }
        if (*p != ',') {
            params.RemoveParameter("SA_AnalogOffset");
            params.SetParameter("SA_AnalogMathFunctionEnable", int32_t(0), true);
            break;
        }
        params.SetParameter("SA_AnalogMathFunctionEnable", int32_t(1), true);
        for (const char* name : {"SA_AnalogFactor1", "SA_AnalogFactor2", "SA_AnalogFactor3"}) {
            SkipOneChar(p);
            if (!readDbl(name)) {
                return m_SensorErrorMsg.GetErrorCode();
            }
        }
        break;
    case EthCmd::GetRawDataRange:
        if (!readInt("SA_Chan")) {
            return m_SensorErrorMsg.GetErrorCode();
        }
        SkipOneChar(p);
        if (!readDbl("SA_RawRangeMin")) {
            return m_SensorErrorMsg.GetErrorCode();
        }
        SkipOneChar(p);
        if (!readDbl("SA_RawRangeMax")) {
            return m_SensorErrorMsg.GetErrorCode();
        }
        break;
    case EthCmd::GetChannelInfo:
        if (!readInt("SA_Chan")) {
            return m_SensorErrorMsg.GetErrorCode();
        }
        SkipOneChar(p);
        SHOW_SENSOR_ERROR(InterpretChannelInfo(p, params));
        break;
    case EthCmd::GetSensorInterface:
        readInt("SA_SensorInterface");
        break;
    case EthCmd::SetSensorBaudrate: {
        double ignored = 0.0;
        if (!ParseDouble(p, ignored)) {
            return missing("SA_SensorBaudrate");
        }
        SkipOneChar(p);
        readInt("SA_SensorBaudrate");
        break;
    }
    case EthCmd::GetSensorBaudrate:
        readInt("SA_SensorBaudrate");
        break;
    case EthCmd::GetSensorAddress:
        if (skipInt("SA_SensorAddress")) {
            readInt("SA_SensorAddress");
        }
        break;
    case EthCmd::GetAnalogRange:
        if (skipInt("SA_AnalogRange")) {
            readDbl("SA_AnalogRange");
        }
        break;
    case EthCmd::GetAnalogOffset:
        if (skipInt("SA_AnalogOffset")) {
            readDbl("SA_AnalogOffset");
        }
        break;
    case EthCmd::GetAnalogUnit:
        if (skipInt("SA_AnalogUnit")) {
            readInt("SA_AnalogUnit");
        }
        break;
    case EthCmd::GetConfigParameter:
        if (skipInt("SA_Value")) {
            params.SetParameter("SA_Value", XJStringA(p), true);
        }
        break;
    default:
        return ControllerZK::InterpretAnswer(params);
    }
    return VerifyNoSensorError();
}

ERR_CODE EthQJ4618::InterpretChannelInfo(const char*& cursor, ParamExchange& params)
{
    static const char* const kLocation = "EthQJ4618::InterpretChannelInfo";
    const char*& p = cursor;
    for (;;) {
        SkipWhitespace(p);
        if (*p == '\0') {
            break;
        }
        char tag[4] = {};
        for (int i = 0; i < 3 && *p; ++i) {
            tag[i] = *p++;
        }
        const XJStringA key(tag);
        auto textItem = [&](const char* name) {
            XJStringA value = ExtractToken(p, ",");
            params.SetParameter(name, value, true);
        };
        if (key == "ANO") {
            textItem("SA_ArticleNumber");
        } else if (key == "NAM") {
            textItem("SA_SensorName");
        } else if (key == "SNO") {
            textItem("SA_SerialNumber");
        } else if (key == "UNT") {
            textItem("SA_Unit");
        } else if (key == "OFS" || key == "RNG") {
            const char* name = key == "OFS" ? "SA_Offset" : "SA_Range";
            double v = 0.0;
            if (!ParseDouble(p, v)) {
                return SetMissingAnswerParamError(m_SensorErrorMsg, kLocation, name);
            }
            params.SetParameter(name, v, true);
        } else if (key == "DTY") {
            int32 v = 0;
            if (!ParseDecimalInt(p, v)) {
                return SetMissingAnswerParamError(m_SensorErrorMsg, kLocation, "SA_DataType");
            }
            params.SetParameter("SA_DataType", int32_t(v), true);
        } else {
            textItem(XJStringA::FormatS("SA_%s", tag).c_str());
        }
        // ExtractToken passes the separator itself.
        if (*p == ',') {
            ++p;
        }
    }
    return VerifyNoSensorError();
}

ERR_CODE EthQJ4618::ApplySensorParams(ParamExchange& parameters)
{
    XJStringA classFuncParam;
    const SCmd_t index = FormatApplyParams(classFuncParam, parameters, "EthQJ4618");
    SHOW_SENSOR_ERROR_TEXT("const SCmd_t cmdIndex= FormatApplyParams (classFuncParam, parameters, \"EthQJ4618\")");
    auto channelOf = [&](const char* name) {
        int32 chan = 1;
        parameters.ExtractParameter(name, chan, 1, kChannelCount, m_SensorErrorMsg, false);
        return chan - 1;
    };
    switch (index) {
    case EthCmd::SetTrigger:
    case EthCmd::GetTrigger: {
        const char* name = index == EthCmd::SetTrigger ? "SP_TrgMode" : "SA_TrgMode";
        APPLY_INT_PARAM(parameters, name, m_TriggerMode, 0, TriggerModeMax(), "m_TriggerMode= %d (from ",
                        ApplyParam::NoOutput)
        ENDIF
        ApplyTriggerMode(classFuncParam);
        if (index == EthCmd::SetTrigger) {
            SetSensorDataChanged(parameters);
        }
        return ZKSensor::ApplySensorParams(parameters);
    }
    case ZKCmd::SetAvrType:
    case ZKCmd::GetAvrType: {
        const char* name = index == ZKCmd::SetAvrType ? "SP_AvrType" : "SA_AvrType";
        APPLY_INT_PARAM(parameters, name, m_AvrType, 0, 6, "m_AvrType= %d (from ", ApplyParam::NoOutput)
        ENDIF
        if (index == ZKCmd::SetAvrType) {
            SetSensorDataChanged(parameters);
        }
        return ZKSensor::ApplySensorParams(parameters);
    }
    case ZKCmd::SetAvrNbr:
    case ZKCmd::GetAvrNbr: {
        const char* name = index == ZKCmd::SetAvrNbr ? "SP_AvrNbr" : "SA_AvrNbr";
        APPLY_INT_PARAM(parameters, name, m_AvrNbr, 0, 2147483647, "m_AvrNbr= %d (from ", ApplyParam::NoOutput)
        ENDIF
        if (index == ZKCmd::SetAvrNbr) {
            SetSensorDataChanged(parameters);
        }
        break;
    }
    case EthCmd::SetRange: {
        const int32 c = channelOf("SP_Chan");
        SHOW_SENSOR_ERROR_TEXT("APPLY_INT_PARAM macro");
        APPLY_DBL_PARAM(parameters, "SP_Range", m_Channels[c].m_Range, -DBL_MAX, DBL_MAX,
                        "m_Channels[].m_Range= %.9f (from ", ApplyParam::NoOutput)
        ENDIF
        SetSensorDataChanged(parameters);
        break;
    }
    case EthCmd::GetStatus:
        APPLY_INT_PARAM(parameters, "SA_AvrType", m_AvrType, 0, 6, "m_AvrType= %d (from ", ApplyParam::NoOutput)
        ENDIF
        APPLY_INT_PARAM(parameters, "SA_AvrNbr", m_AvrNbr, 0, 2147483647, "m_AvrNbr= %d (from ", ApplyParam::NoOutput)
        ENDIF
        break;
    case EthCmd::GetRawDataRange: {
        const int32 c = channelOf("SA_Chan");
        SHOW_SENSOR_ERROR_TEXT("APPLY_INT_PARAM macro");
        APPLY_DBL_PARAM(parameters, "SA_RawRangeMin", m_Channels[c].m_RawRangeMin, -DBL_MAX, DBL_MAX,
                        "m_Channels[].m_RawRangeMin= %.9f (from ", ApplyParam::NoOutput)
        ENDIF
        APPLY_DBL_PARAM(parameters, "SA_RawRangeMax", m_Channels[c].m_RawRangeMax, -DBL_MAX, DBL_MAX,
                        "m_Channels[].m_RawRangeMax= %.9f (from ", ApplyParam::NoOutput)
        ENDIF
        break;
    }
    case EthCmd::GetChannelInfo: {
        const int32 c = channelOf("SA_Chan");
        SHOW_SENSOR_ERROR_TEXT("APPLY_INT_PARAM macro");
        ControllerChannel& ch = m_Channels[c];
        APPLY_STR_PARAM(parameters, "SA_SensorName", ch.m_SensorName, "m_Channels[].m_SensorName= %s (from ",
                        ApplyParam::NoOutput)
        ENDIF
        APPLY_STR_PARAM(parameters, "SA_ArticleNumber", ch.m_ArticleNumber, "m_Channels[].m_ArticleNumber= %s (from ",
                        ApplyParam::NoOutput)
        ENDIF
        APPLY_STR_PARAM(parameters, "SA_SerialNumber", ch.m_SerialNumber, "m_Channels[].m_SerialNumber= %s (from ",
                        ApplyParam::NoOutput)
        ENDIF
        APPLY_DBL_PARAM(parameters, "SA_Offset", ch.m_Offset, -DBL_MAX, DBL_MAX, "m_Channels[].m_Offset= %.9f (from ",
                        ApplyParam::NoOutput)
        ENDIF
        APPLY_DBL_PARAM(parameters, "SA_Range", ch.m_Range, -DBL_MAX, DBL_MAX, "m_Channels[].m_Range= %.9f (from ",
                        ApplyParam::NoOutput)
        ENDIF
        APPLY_STR_PARAM(parameters, "SA_Unit", ch.m_Unit, "m_Channels[].m_Unit= %s (from ", ApplyParam::NoOutput)
        ENDIF
        APPLY_INT_PARAM(parameters, "SA_DataType", ch.m_DataType, 0, 3, "m_Channels[].m_DataType= %d (from ",
                        ApplyParam::Output)
        ENDIF
        break;
    }
    case EthCmd::SetAnalogMathFunction:
    case EthCmd::SetSensorInterface:
    case EthCmd::SetSensorAddress:
    case EthCmd::SetAnalogRange:
    case EthCmd::SetAnalogOffset:
    case EthCmd::SetAnalogUnit:
        SetSensorDataChanged(parameters);
        break;
    default:
        break;
    }
    return ControllerZK::ApplySensorParams(parameters);
}

ERR_CODE EthQJ4618::CheckInternalCommand(ParamExchange& params, const XJStringA& command, double* specialTimeout)
{
    static const char* const kLocation = "EthQJ4618::CheckInternalCommand";
    const bool firmwareCommand = command == "Prepare_UpdateFirmware" || command == "Start_UpdateFirmware" ||
                                 command == "Get_UpdateFirmwareProgress" || command == "Generate_Firmware" ||
                                 command == "Get_FirmwareVersion";
    if (!firmwareCommand) {
        const ERR_CODE active = IsUpdateFirmwareProcessActive(params);
        if (active != 0) {
            return active;
        }
    }
    if (command == "Update_Firmware") {
        return OldUpdateFirmware(params, specialTimeout);
    }
    if (command == "Open_DataSocket") {
        return OpenDataSocket(params);
    }
    if (command == "Get_RawDataRanges" || command == "Get_ChannelInfos") {
        bool complete = false;
        SHOW_SENSOR_ERROR(params.ExtractParameter("SP_Complete", complete, m_SensorErrorMsg, true));
        LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation, "%s (SP_Complete= %d)", command.c_str(),
                         int(complete));
        return command == "Get_RawDataRanges" ? GetRawDataRanges(params, complete, nullptr, specialTimeout)
                                              : GetChannelInfos(params, complete, nullptr, specialTimeout);
    }
    if (command == "Get_FirmwareVersion") {
        return GetFirmwareVersion(params, specialTimeout);
    }
    return ControllerZK::CheckInternalCommand(params, command, specialTimeout);
}

namespace {

// Runs one per-channel query for channels 1 .. count; the answers come
// back numbered. Channels a complete query asks for that the interface
// reports as "WRONG PARAMETER" are skipped.
template <class Sensor>
ERR_CODE ethChannelLoop(Sensor& s, const char* location, const char* command, const char* const* answers,
                        int answerCount, ParamExchange& paramOut, bool complete, XJStringA* allAnswers,
                        double* specialTimeout)
{
    ParamExchange collected;
    for (int32 channel = 1; channel <= s.GetMaxChannelCnt(); ++channel) {
        if (!complete && !s.IsChannelTransmitted(channel - 1)) {
            continue;
        }
        ParamExchange local{XJStringA(command)};
        local.SetParameter("SP_Chan", int32_t(channel), true);
        const ERR_CODE r = s.CallSensorCmdInPlace(location, local, specialTimeout);
        if (r != 0) {
            ErrorMsgNoError ignored;
            XJStringA errorText;
            local.ExtractParameter("SA_ErrorText", errorText, ignored, false);
            errorText.TrimRight(true);
            if (complete && r == ERR_SENSOR_ANSWER_ERROR && s.SensorType() == 34 && errorText == "WRONG PARAMETER") {
                s.ClearUnreadErrors(location, XJStringA::FormatS("Ignore error for channel %d", int(channel)).c_str(),
                                    false);
                continue;
            }
            paramOut.CopyParameters(local, true);
            return r;
        }
        for (int i = 0; i < answerCount; ++i) {
            if (const ParamExchange::Entry* e = local.FindParameter(answers[i])) {
                ParamExchange::Entry copy = *e;
                copy.m_Name = ethNumbered(answers[i], channel);
                paramOut.SetParameterEntry(copy, true);
                collected.SetParameterEntry(copy, true);
            }
        }
    }
    if (allAnswers) {
        XJStringA text;
        collected.GetParametersAsText(text, true, false, false, false, false, false, false, false, false, true);
        if (!text.IsEmpty()) {
            if (!allAnswers->IsEmpty()) {
                *allAnswers += "\r\n";
            }
            *allAnswers += text;
        }
    }
    return s.VerifyNoSensorError();
}

}  // namespace

ERR_CODE EthQJ4618::GetRawDataRanges(ParamExchange& paramOut, bool complete, XJStringA* allAnswers,
                                     double* specialTimeout)
{
    static const char* const kAnswers[] = {"SA_RawRangeMin", "SA_RawRangeMax"};
    return ethChannelLoop(*this, "EthQJ4618::GetRawDataRanges", "Get_RawDataRange", kAnswers, 2, paramOut, complete,
                          allAnswers, specialTimeout);
}

ERR_CODE EthQJ4618::GetChannelInfos(ParamExchange& paramOut, bool complete, XJStringA* allAnswers,
                                    double* specialTimeout)
{
    static const char* const kAnswers[] = {"SA_ArticleNumber", "SA_SensorName", "SA_SerialNumber", "SA_Offset",
                                           "SA_Range",         "SA_Unit",       "SA_DataType"};
    return ethChannelLoop(*this, "EthQJ4618::GetChannelInfos", "Get_ChannelInfo", kAnswers, 7, paramOut, complete,
                          allAnswers, specialTimeout);
}

ERR_CODE EthQJ4618::GetChannelInfo(ParamExchange& paramOut, int32 channel, XJStringA* allAnswers,
                                   double* specialTimeout)
{
    ParamExchange local{XJStringA("Get_ChannelInfo")};
    local.SetParameter("SP_Chan", int32_t(channel), true);
    XJStringA text;
    SHOW_SENSOR_ERROR(CallSensorCmdToText("EthQJ4618::GetChannelInfo", paramOut, local, text, specialTimeout));
    if (allAnswers) {
        if (!allAnswers->IsEmpty() && !text.IsEmpty()) {
            *allAnswers += "\r\n";
        }
        *allAnswers += text;
    }
    return VerifyNoSensorError();
}

ERR_CODE EthQJ4618::AutomaticSetup(ParamExchange& params, int32 mode, XJStringA& answer, double* specialTimeout)
{
    SHOW_SENSOR_ERROR(ControllerZK::AutomaticSetup(params, mode, answer, specialTimeout));
    if (mode & AUTO_SETUP_NIVORA) {
        SHOW_SENSOR_ERROR(GetRawDataRanges(params, false, &answer, specialTimeout));
        SHOW_SENSOR_ERROR(GetChannelInfos(params, false, &answer, specialTimeout));
    }
    return VerifyNoSensorError();
}

ERR_CODE EthQJ4618::InitAfterSensorCommand(ParamExchange& params, SCmd_t cmdIdx, ERR_CODE warning, bool genericInit,
                                           double* specialTimeout)
{
    static const char* const kLocation = "EthQJ4618::InitAfterSensorCommand";
    const bool refresh = cmdIdx == EthCmd::SetAnalogMathFunction || cmdIdx == EthCmd::SetSensorInterface ||
                         cmdIdx == EthCmd::SetSensorBaudrate || cmdIdx == EthCmd::SetSensorAddress ||
                         cmdIdx == EthCmd::SetAnalogRange || cmdIdx == EthCmd::SetAnalogOffset ||
                         cmdIdx == EthCmd::SetAnalogUnit;
    if (genericInit || ((m_AutomaticMode & AUTO_SETUP_NIVORA) && refresh)) {
        XJStringA text;
        SHOW_SENSOR_ERROR(CallSensorCmdGetAnswerText(kLocation, params, "Get_Status", text, specialTimeout));
        params.AppendParameter("SA_AutomaticSetupNivora", text, "\r\n");
        XJStringA ranges;
        SHOW_SENSOR_ERROR(GetRawDataRanges(params, false, &ranges, specialTimeout));
        params.AppendParameter("SA_AutomaticSetupNivora", ranges, "\r\n");
        XJStringA infos;
        SHOW_SENSOR_ERROR(GetChannelInfos(params, false, &infos, specialTimeout));
        params.AppendParameter("SA_AutomaticSetupNivora", infos, "\r\n");
    }
    return ControllerZK::InitAfterSensorCommand(params, cmdIdx, warning, genericInit, specialTimeout);
}

bool EthQJ4618::AddSensorSpecificSetup(XJStringA& text, int32, double* specialTimeout)
{
    // A model that inherits this list without the commands (KH1606) would
    // write an error comment for each: its record leaves them out.
    auto line = [&](const char* command, const ParamExchange* extra) {
        return GenSetupLineIfKnown(text, command, specialTimeout, extra);
    };
    bool added = false;
    added = line("Get_SensorInterface", nullptr) || added;
    added = line("Get_SensorBaudrate", nullptr) || added;
    ParamExchange instance;
    instance.SetParameter("SP_DeviceInstance", int32_t(1), true);
    added = line("Get_SensorAddress", &instance) || added;
    for (int32 channel = 1; channel <= 3; ++channel) {
        ParamExchange analog;
        analog.SetParameter("SP_AnalogChannel", int32_t(channel), true);
        added = line("Get_AnalogRange", &analog) || added;
        added = line("Get_AnalogOffset", &analog) || added;
        added = line("Get_AnalogUnit", &analog) || added;
    }
    return added;
}
