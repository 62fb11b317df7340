// ControllerZK's share of the command cycle: the parameter texts of the
// channel, math-function and linearisation commands, their answers, how the
// answers change the channel table, the automatic set-up and the re-read of
// the channel states after commands that change them.
#include "Src/Sensors/Dollar/ControllerZK/ControllerZK.h"

#include "Base/DriverUtil.h"
#include "Src/Core/AnswerErrors.h"
#include "Src/Core/SensorApplyParams.h"
#include "Src/Sensors/Dollar/ControllerZK/ControllerFrames.h"
#include "Src/Sensors/Dollar/ControllerZK/ZKCommandIndex.h"
#include "Src/Sensors/Dollar/ControllerZK/ZKNumberParams.h"
#include "Src/Sensors/Dollar/DollarCommandLine.h"
#include "Src/Sensors/Dollar/DollarFrames.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace {

const char* const kControllerBuildLocation = "ControllerZK::BuildCommand";

// Channel numbers in parameter names start at 1: "SP_FactorCh" and 2 give "SP_FactorCh2".
XJStringA ControllerNumbered(const char* stem, int32 number)
{
    return XJStringA::FormatS("%s%d", stem, int(number));
}

// "v1,v2,...": one item per channel, the trailing commas removed.
void DropTrailingCommas(XJStringA& text)
{
    // The loops that build lists put a comma behind every item, so "1,0,1," becomes "1,0,1". A
    // text of nothing but commas becomes empty.
    int end = text.GetLength();
    while (end > 0 && text.GetAt(end - 1) == ',') {
        --end;
    }
    text = text.Left(end);
}

}  // namespace

// Each case only puts together the parameter text. The keyword found with the command index and
// that text are joined in one place at the end by PutDollarCommand. Commands without a case here
// are built entirely by SensorZK.
ERR_CODE ControllerZK::BuildCommand(ParamExchange& params, XJBinaryBuffer& command)
{
    XJStringA keyword;
    const SCmd_t index = FindSensorCmd(params, &keyword);
    SHOW_SENSOR_ERROR_TEXT("const SCmd_t cmdIdx= FindSensorCmd (paramExchange, &cmdStr)");
    // A number that has no signed hexadecimal form must not leave an empty
    // field on the wire.
    auto signedHex = [&](const char* name) {
        double v = 0.0;
        // The limits are plus and minus 2^32 - 1, so the magnitude fits into 32 bits and the sign
        // is carried separately. A missing or out-of-range number is recorded in m_SensorErrorMsg.
        if (!ZKNumberParams::Extract(params, name, v, -4294967295.0, 4294967295.0, m_SensorErrorMsg, true)) {
            return XJStringA();
        }
        return FormatSignedHex(v);
    };
    XJStringA text;
    switch (index) {
    case ZKCmd::SetChannel:
        // Sends one flag for each channel of the model, not for all 32 table entries: a 4-channel
        // controller gets a text such as "1,0,1,1".
        for (int32 n = 1; n <= GetMaxChannelCnt(); ++n) {
            text.FormatAppend("%d,", int(params.ExtractParameterInt(ControllerNumbered("SP_ChTransmit", n).c_str(),
                                                                    m_SensorErrorMsg)));
        }
        DropTrailingCommas(text);
        break;
    case ZKCmd::SetMathFunction: {
        const int32 chan = params.ExtractParameterInt("SP_Chan", m_SensorErrorMsg);
        const XJStringA offset = signedHex("SP_Offset");
        text.Format("%d:%s,", int(chan), offset.c_str());
        for (int32 n = 1; n <= GetMaxChannelCnt(); ++n) {
            double factor = 0.0;
            ZKNumberParams::Extract(params, ControllerNumbered("SP_FactorCh", n).c_str(), factor, m_SensorErrorMsg,
                                    true);
            // Factors go out with a sign and one decimal, so finer steps are lost: 1.26 is sent as
            // +1.3. Channel 2 with factors 1 and -0.5 gives "2:", the offset in hexadecimal, then
            // ",+1.0,-0.5".
            text.FormatAppend("%+.1f,", factor);
        }
        DropTrailingCommas(text);
        break;
    }
    case ZKCmd::GetMathFunction:
    case ZKCmd::ClrMathFunction:
        text.Format("%d", int(params.ExtractParameterInt("SP_Chan", m_SensorErrorMsg)));
        break;
    case ZKCmd::SetLinMode: {
        const int32 chan = params.ExtractParameterInt("SP_Chan", m_SensorErrorMsg);
        const int32 mode = params.ExtractParameterInt("SP_LinMode", m_SensorErrorMsg);
        text.Format("%d:%d", int(chan), int(mode));
        break;
    }
    // Both commands name just the channel and the position of the point, for example "3:1". The
    // point's value is part of the text in the offline variant alone.
    case ZKCmd::SetLinPoint:
    case ZKCmd::GetLinPoint: {
        const int32 chan = params.ExtractParameterInt("SP_Chan", m_SensorErrorMsg);
        const int32 position = params.ExtractParameterInt("SP_LinPos", m_SensorErrorMsg);
        text.Format("%d:%d", int(chan), int(position));
        break;
    }
    case ZKCmd::SetLinPointOffline: {
        const int32 chan = params.ExtractParameterInt("SP_Chan", m_SensorErrorMsg);
        const int32 position = params.ExtractParameterInt("SP_LinPos", m_SensorErrorMsg);
        const XJStringA point = signedHex("SP_LinPoint");
        text.Format("%d:%d,%s", int(chan), int(position), point.c_str());
        // This command and SaveSetup set an answer timeout of their own; the other cases here
        // leave the timeout alone.
        SetInternalAnswerTimeout(params, 600.0, 0);
        break;
    }
    case ZKCmd::SaveSetup:
        SetInternalAnswerTimeout(params, 500.0, 0);
        break;
    default:
        return SensorZK::BuildCommand(params, command);
    }
    return PutDollarCommand(*this, keyword, text, command);
}

// Turns the value part of an answer into SA_ parameters and leaves the channel table untouched;
// ApplySensorParams does that from these parameters. The cursor p points into the local text, so
// it is valid only within this call.
ERR_CODE ControllerZK::InterpretAnswer(ParamExchange& params)
{
    static const char* const kLocation = "ControllerZK::InterpretAnswer";
    SCmd_t index = 0;
    XJStringA values;
    if (const ERR_CODE r = CheckedAnswerValues(params, index, values)) {
        return r;
    }
    const char* p = values.c_str();
    auto missing = [&](const char* name) { return SetMissingAnswerParamError(m_SensorErrorMsg, kLocation, name); };
    switch (index) {
    case ZKCmd::ChannelStatus: {
        // The list length becomes the channel count, just as for the CHS item of Get_Status.
        int32 count = 0;
        SHOW_SENSOR_ERROR(InterpretIntList(p, params, "SA_ChExist", &count));
        params.SetParameter("SA_MaxChannelCnt", int32_t(count), true);
        break;
    }
    case ZKCmd::GetChannel:
        SHOW_SENSOR_ERROR(InterpretIntList(p, params, "SA_ChTransmit", nullptr));
        break;
    case ZKCmd::GetLinMode:
        SHOW_SENSOR_ERROR(InterpretIntList(p, params, "SA_LinMode", nullptr));
        break;
    // The answer has the layout Set_MathFunction sends: channel, one separator, signed hexadecimal
    // offset, one separator, then the factors. SkipOneChar accepts whatever the separator is, so
    // the order of the fields is what counts.
    case ZKCmd::GetMathFunction: {
        int32 chan = 0;
        double offset = 0.0;
        if (!ParseDecimalInt(p, chan)) {
            return missing("SA_Chan");
        }
        params.SetParameter("SA_Chan", int32_t(chan), true);
        SkipOneChar(p);
        if (!ControllerFrames::ParseSignedHexNumber(p, offset)) {
            return missing("SA_Offset");
        }
        params.SetParameter("SA_Offset", offset, true);
        SkipOneChar(p);
        SHOW_SENSOR_ERROR(InterpretDblList(p, params, "SA_FactorCh"));
        break;
    }
    case ZKCmd::GetLinPoint: {
        int32 chan = 0;
        int32 position = 0;
        double point = 0.0;
        if (!ParseDecimalInt(p, chan)) {
            return missing("SA_Chan");
        }
        SkipOneChar(p);
        if (!ParseDecimalInt(p, position)) {
            return missing("SA_LinPos");
        }
        SkipOneChar(p);
        if (!ControllerFrames::ParseSignedHexNumber(p, point)) {
            return missing("SA_LinPoint");
        }
        // Written once all three fields have been read, so an incomplete answer leaves none of
        // them behind.
        params.SetParameter("SA_Chan", int32_t(chan), true);
        params.SetParameter("SA_LinPos", int32_t(position), true);
        params.SetParameter("SA_LinPoint", point, true);
        break;
    }
    default:
        return SensorZK::InterpretAnswer(params);
    }
    return VerifyNoSensorError();
}

// Works from the channel number that was sent (SP_Chan), not from an answer parameter. A missing
// number changes nothing and is no error, while one outside 1 .. GetMaxMathChannelCnt() is.
ERR_CODE ControllerZK::ApplyMathFunction(ParamExchange& params, const XJStringA& location, bool set)
{
    int32 chan = 0;
    if (!params.ExtractParameter("SP_Chan", chan, 1, GetMaxMathChannelCnt(), m_SensorErrorMsg, false)) {
        if (m_SensorErrorMsg.HasError()) {
            return ApplyParam::ShowError(*this, __FILE__, __LINE__, "APPLY_INT_PARAM macro", "SP_Chan");
        }
        return VerifyNoSensorError();
    }
    LogParamApplied(GetSensorLogs(), location, XJStringA::FormatS("chan= %d (from ", int(chan)), "SP_Chan", ")");
    m_SettingsChanged.store(true);
    ControllerChannel& c = m_Channels[chan - 1];
    if (set) {
        c.m_MathematicChannel = true;
        // Math results are entered as signed raw values, so GetTransmittedDataInfo can describe
        // them without a reported encoding.
        c.m_DataType = 1;
        // Models with a separate channel choice keep their transmit flag, because a new math
        // function there is not sent until the channel is selected. On the others it is sent at
        // once.
        if (!CmdCHTAvailable()) {
            c.m_Transmitted = true;
        }
    } else {
        c.m_MathematicChannel = false;
        // A channel that also has a sensor goes on sending, now with the sensor's value. Without a
        // sensor nothing is left to send and the channel leaves the value list.
        if (!CmdCHTAvailable() && !c.m_Avail) {
            c.m_Transmitted = false;
            c.m_DataType = -1;
        }
    }
    LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, location.c_str(),
                     "set m_Channels[%d].m_MathematicChannel= %s, set m_OutputChanged= true", int(chan - 1),
                     set ? "true" : "false");
    // CalcTransmittedData does nothing unless the output is marked as changed, so the mark has to
    // precede the call.
    ApplyParam::MarkOutputChanged(*this);
    CalcTransmittedData();
    SetSensorDataChanged(params);
    return VerifyNoSensorError();
}

// Takes IP_Range1 .. IP_Range32 into the table. Ranges that are not given keep their value, and an
// equal one is neither logged nor marked as a changed setting. The new range takes part in
// RawToScaled from the next value on.
ERR_CODE ControllerZK::ApplyRanges(ParamExchange& params, const XJStringA& location)
{
    for (int32 n = 1; n <= kChannelCount; ++n) {
        const XJStringA name = ControllerNumbered("IP_Range", n);
        double range = 0.0;
        if (!ZKNumberParams::Extract(params, name.c_str(), range, -DBL_MAX, DBL_MAX, m_SensorErrorMsg, false)) {
            if (m_SensorErrorMsg.HasError()) {
                return ApplyParam::ShowError(*this, __FILE__, __LINE__, "APPLY_DBL_PARAM macro", name.c_str());
            }
            continue;
        }
        ControllerChannel& c = m_Channels[n - 1];
        if (c.m_Range != range) {
            c.m_Range = range;
            LogParamApplied(GetSensorLogs(), location,
                            XJStringA::FormatS("m_Channels[%d].m_Range= %f (from ", int(n - 1), range), name.c_str(),
                            ")");
            m_SettingsChanged.store(true);
        }
    }
    SetSensorDataChanged(params);
    return VerifyNoSensorError();
}

// Brings the channel table in line with a finished command, then passes the same parameters to
// SensorZK for the settings common to all models. If a channel step fails, the base step is not
// reached.
ERR_CODE ControllerZK::ApplySensorParams(ParamExchange& params)
{
    static const char* const kLocation = "ControllerZK::ApplySensorParams";
    LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation, "Enter, this= %lpPtr", static_cast<void*>(this));
    XJStringA classFuncParam;
    SCmd_t index = FormatApplyParams(classFuncParam, params, "ControllerZK");
    SHOW_SENSOR_ERROR_TEXT("const SCmd_t cmdIndex= FormatApplyParams (classFuncParam, parameters, \"ControllerZK\")");
    switch (index) {
    case ZKCmd::ChannelStatus:
        // false because this answer carries status codes alone; Get_Status and Factory_Defaults
        // pass true, as their answers may hold the transmit flags too.
        SHOW_SENSOR_ERROR(ApplyChannelStates(params, classFuncParam, false));
        break;
    case ZKCmd::FactoryDefaults:
        SetSensorDataChanged(params);
        SHOW_SENSOR_ERROR(ApplyChannelStates(params, classFuncParam, true));
        break;
    case ZKCmd::GetStatus:
        SHOW_SENSOR_ERROR(ApplyChannelStates(params, classFuncParam, true));
        break;
    case ZKCmd::SetChannel:
        // After a Set_ command the flags come from what was sent (SP_), after Get_Channel from
        // what the device reported (SA_).
        SHOW_SENSOR_ERROR(ApplyTransmitFlags(params, classFuncParam, "SP_ChTransmit", GetMaxChannelCnt()));
        SetSensorDataChanged(params);
        break;
    case ZKCmd::GetChannel:
        SHOW_SENSOR_ERROR(ApplyTransmitFlags(params, classFuncParam, "SA_ChTransmit", GetMaxChannelCnt()));
        break;
    case ZKCmd::SetMathFunction:
        SHOW_SENSOR_ERROR(ApplyMathFunction(params, classFuncParam, true));
        break;
    case ZKCmd::ClrMathFunction:
        SHOW_SENSOR_ERROR(ApplyMathFunction(params, classFuncParam, false));
        break;
    case ZKCmd::GetDrvSetting:
        // Reports the ranges held by the driver without asking the device. The second limit keeps
        // the index inside the table whatever channel count a model returns.
        for (int32 n = 1; n <= GetMaxChannelCnt() && n <= kChannelCount; ++n) {
            params.SetParameter(ControllerNumbered("IA_Range", n).c_str(), m_Channels[n - 1].m_Range, true);
        }
        break;
    case ZKCmd::UseDefaults:
        SHOW_SENSOR_ERROR(ApplyRanges(params, classFuncParam));
        break;
    default:
        break;
    }
    LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation, "Leave, returned SensorZK::ApplySensorParams");
    return SensorZK::ApplySensorParams(params);
}

// Has Get_Status run as the one reading of the set-up, since that answer can fill in both the
// existing and the transmitted channels.
ERR_CODE ControllerZK::AutomaticSetup(ParamExchange& params, int32 mode, XJStringA& answer, double* specialTimeout)
{
    return SetupWithReadings("ControllerZK::AutomaticSetup", params, mode, answer, specialTimeout, {"Get_Status"},
                             "Call sensor command Get_Status");
}

ERR_CODE ControllerZK::InitAfterSensorCommand(ParamExchange& params, SCmd_t cmdIdx, ERR_CODE warning, bool genericInit,
                                              double* specialTimeout)
{
    static const char* const kLocation = "ControllerZK::InitAfterSensorCommand";
    LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation,
                     "Enter, this= %lpPtr, cmdIdx= 0x%04x, errNumber= %d, genericInit= %s, specialTimeout= "
                     "%lpPtr[%.3f ms], m_AutomaticMode= %d",
                     static_cast<void*>(this), unsigned(cmdIdx), int(warning), BoolToText(genericInit),
                     static_cast<void*>(specialTimeout), specialTimeout ? *specialTimeout : 0.0, int(m_AutomaticMode));
    // Clearing a math function tells the driver nothing about a sensor beneath it: after a
    // Get_Status with code 2, m_Avail is false even if one is connected. ChannelStatus is
    // therefore asked again, in automatic mode after that command and at every generic
    // initialisation. ChannelStatus does not itself meet the second condition, so it does not
    // trigger another re-read that way.
    if (genericInit || ((m_AutomaticMode & AUTO_SETUP_NIVORA) && cmdIdx == ZKCmd::ClrMathFunction)) {
        LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation, "Call sensor command ChannelStatus");
        XJStringA text;
        SHOW_SENSOR_ERROR(GetChannelStatus(params, nullptr, text, specialTimeout));
        // Appended rather than set, so texts of earlier set-up steps under the same name are kept,
        // parted by a line break.
        params.AppendParameter("SA_AutomaticSetupNivora", text, "\r\n");
    }
    return SensorZK::InitAfterSensorCommand(params, cmdIdx, warning, genericInit, specialTimeout);
}

ERR_CODE ControllerZK::LogSensorInformation(XJStringA& text)
{
    static const char* const kLocation = "ControllerZK::LogSensorInformation";
    LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation, "Call sensor command Get_Version");
    // The result is not looked at: a controller that fails to answer Get_Version still gets the
    // rest of its information logged by the base.
    TryCallSensorCmdByName(kLocation, "Get_Version", text, nullptr);
    return SensorZK::LogSensorInformation(text);
}

ERR_CODE ControllerZK::EnableMajorSignal(ParamExchange& params, XJStringA& answer, double* specialTimeout)
{
    static const char* const kLocation = "ControllerZK::EnableMajorSignal";
    LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation, "Enter, this= %lpPtr, CmdCHTAvailable()= %d",
                     static_cast<void*>(this), int(CmdCHTAvailable()));
    // Where the transmit state follows the status code there is no channel to switch on, so the
    // call succeeds without sending anything.
    if (!CmdCHTAvailable()) {
        return VerifyNoSensorError();
    }
    LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation, "Call sensor command Update_Channel");
    ParamExchange local{XJStringA("Update_Channel")};
    // Asks for channel 1 only, and leaves the flags of the other channels out of the request.
    local.SetParameter("SP_ChTransmit1", int32_t(1), true);
    return CallSensorCmdToText(kLocation, params, local, answer, specialTimeout);
}
