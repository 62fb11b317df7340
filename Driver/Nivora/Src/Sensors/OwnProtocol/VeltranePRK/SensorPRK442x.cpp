#include "Src/Sensors/OwnProtocol/VeltranePRK/SensorPRK442x.h"

#include "Base/DriverUtil.h"
#include "Src/Core/SensorApplyParams.h"
#include "Src/Core/SensorFactory.h"
#include "Src/Interfaces/HWInterface.h"
#include "Src/Sensors/OwnProtocol/VeltranePRK/VeltraneStream.h"

#include <cctype>
#include <cfloat>
#include <chrono>
#include <climits>
#include <cstring>

NIVORA_REGISTER_SENSOR_CLASS(SensorPRK442x::kType, SensorPRK442x);

namespace {

const char* const kPRK442xAutostart[] = {"DT", "DS", "DW", "DX", "DF", "DM", "TP", "ID", "LO"};
const char kFormatLetters[] = {'d', 'h', 'b', 's'};

int32 FormatOfLetter(char c)
{
    switch (c) {
    case 'd':
    case 'D':
        return 0;
    case 'h':
    case 'H':
        return 1;
    case 's':
    case 'S':
        return 3;
    default:
        return -1;
    }
}

struct PRK442xAnswerTaken {
    HWInterface* hw;
    ~PRK442xAnswerTaken() { hw->AnswerReceived(); }
};

}  // namespace

SensorPRK442x::SensorPRK442x(XJLogFileList& parentLogs) : SensorVeltranePRK(parentLogs) {}

ERR_CODE SensorPRK442x::Open(ParamExchange& params)
{
    if (!m_SensorOpen.load()) {
        m_MeasureMode = -1;
        m_MeasureTime = -1;
    }
    return SensorVeltranePRK::Open(params);
}

double SensorPRK442x::CalcSamplerate()
{
    double rate = 0.0;
    switch (m_MeasureMode) {
    case 1:
        rate = m_MeasureTime > 0 ? 1000.0 / (double(m_MeasureTime) * 240.0) : 0.0;
        break;
    case 2:
        rate = m_MeasureTime > 0 ? 1000.0 / (double(m_MeasureTime) * 150.0) : 0.0;
        break;
    case 3:
        rate = 10.0;
        break;
    case 4:
        rate = 50.0;
        break;
    default:
        break;
    }
    m_Samplerate.store(rate);
    LogSensorMessage(SENSORLOG_LOW, XJLOG_TRACE, "SensorPRK442x::CalcSamplerate",
                     "this= %lpPtr, m_MeasureMode= %d, m_MeasureTime= %d, return m_Samplerate (%.3f)",
                     static_cast<void*>(this), int(m_MeasureMode), int(m_MeasureTime), rate);
    return rate;
}

int32 SensorPRK442x::MaxValuesPerFrame()
{
    return 2;
}

int32 SensorPRK442x::ValueOutputIndex(int32 valueIndex)
{
    return valueIndex == 1 && m_OutputContent.load() == 1 ? 1 : 0;
}

int32 SensorPRK442x::BytesPerFrameFromSensor()
{
    return 0;
}

ERR_CODE SensorPRK442x::GetTransmittedDataInfo(ParamExchange& params)
{
    const double factor = m_ScalingFactor.load();
    AddTransmittedValueInfo(params, 1, 1, 1, "Error values", "Distance (scaled)", "", factor == 1.0 ? "m" : "", "", 0.0,
                            64.0, 0.2 * factor, -VeltraneStream::kFloatMax, VeltraneStream::kFloatMax);
    int32 n = 1;
    if (m_OutputContent.load() == 1) {
        AddTransmittedValueInfo(params, ++n, 2, 0, "-", "Signal strength (scaled)", "", "", "", 0.0, 0.0, 0.0, 0.0,
                                6000.0);
    }
    params.SetParameter("IA_ValuesPerFrame", int32_t(n), true);
    return ZKSensor::GetTransmittedDataInfo(params);
}

ERR_CODE SensorPRK442x::GetSensorProperties(ParamExchange& params)
{
    params.SetParameter("CA_MaximumDatarate", 50.0, false);
    params.SetParameter("CA_SupportedBaudrates", SupportedBaudratesText(), false);
    return SensorVeltranePRK::GetSensorProperties(params);
}

// ---------------------------------------------------------------------------
// Commands.

ERR_CODE SensorPRK442x::BuildCommand(ParamExchange& params, XJBinaryBuffer& command)
{
    static const char* const kLocation = "SensorPRK442x::BuildCommand";
    XJStringA keyword;
    const SCmd_t idx = FindSensorCmd(params, &keyword);
    SHOW_SENSOR_ERROR_TEXT("const SCmd_t cmdIdx= FindSensorCmd (paramExchange, &cmdStr)");
    XJStringA args;
    switch (idx) {
    case SetOutputFormat: {
        const ParamExchange::Entry* given = params.FindParameter("SP_OutputFormat", ParamExchange::INT32);
        if (given && given->GetInt() == 2) {
            return m_SensorErrorMsg.SetError(ERR_WRONG_PARAMETER, kLocation,
                                             "Parameter 'SP_OutputFormat' (2) is not supported!");
        }
        const int32 format = params.ExtractParameter("SP_OutputFormat", int32_t(0), int32_t(3), m_SensorErrorMsg);
        args = kFormatLetters[format];
        break;
    }
    case CurrentDistAsOffset:
        SetInternalAnswerTimeout(params, 60000.0, 0);
        break;
    case SetRemovalMeasVal:
        AddIntParameter(params, args, "SP_PrecedingValues");
        AddDoubleParameter(params, args, "SP_ValidRange", "%g", false);
        AddIntParameter(params, args, "SP_InvalidValues");
        break;
    case SetAlarmStart:
        AddDoubleParameter(params, args, "SP_AlarmStart", "%g", false);
        break;
    case SetAlarmHysteresis:
        AddDoubleParameter(params, args, "SP_AlarmHysteresis", "%g", false);
        break;
    case SetAlarmWidth:
        AddDoubleParameter(params, args, "SP_AlarmWidth", "%g", false);
        break;
    case SetRangeBegin4mA:
        AddDoubleParameter(params, args, "SP_RangeBegin", "%g", false);
        break;
    case SetRangeEnd20mA:
        AddDoubleParameter(params, args, "SP_RangeEnd", "%g", false);
        break;
    case SetMeasureTime:
        AddIntParameter(params, args, "SP_MeasureTime");
        break;
    case SetTriggerDelay: {
        const int32 delay = params.ExtractParameter("SP_TriggerDelay", int32_t(0), int32_t(9999), m_SensorErrorMsg);
        const int32 edge = params.ExtractParameter("SP_TriggerEdge", int32_t(0), int32_t(1), m_SensorErrorMsg);
        args.Format("%d %d", int(delay), int(edge));
        break;
    }
    case SetTriggerMode:
        AddIntParameter(params, args, "SP_AutostartTrigger");
        AddIntParameter(params, args, "SP_AutostartEdge");
        break;
    case SetAutostart: {
        const int32 index = params.ExtractParameter("SP_AutostartCommand", int32_t(0), int32_t(8), m_SensorErrorMsg);
        args = kPRK442xAutostart[index];
        break;
    }
    case GetInfo: {
        HWInterface* cmd = CmdHWDev();
        const int32 baudrate = cmd ? cmd->GetBaudrate() : 0;
        SetInternalAnswerTimeout(params, baudrate > 0 ? 3.12e7 / double(baudrate) : 13000.0, 0);
        break;
    }
    case GetAllParameters:
    case ResetParameters:
        SetInternalAnswerTimeout(params, 6000.0, 0);
        break;
    default: {
        const ERR_CODE r = SensorVeltranePRK::BuildCommand(params, command);
        if (r != ERR_FUNCTION_NOT_SUPPORTED || m_SensorErrorMsg.HasError()) {
            return r;
        }
        break;
    }
    }
    command.Assign(keyword.c_str(), keyword.GetLength());
    command.Append(args.c_str(), args.GetLength());
    command += '\r';
    return VerifyNoSensorError();
}

ERR_CODE SensorPRK442x::PrepareSending(ParamExchange& params, SCmd_t cmdIdx)
{
    static const char* const kLocation = "SensorPRK442x::PrepareSending";
    if (cmdIdx == StopTracking && !params.FindParameter("IP_ClearRingBuffer")) {
        // What arrived before the stop stays for the data path.
        params.SetParameter("IP_ClearRingBuffer", int32_t(0), true);
    }
    if (m_MeasureMode > 0 && cmdIdx != StopTracking) {
        LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation, "m_MeasureMode>0, send command StopTracking");
        ParamExchange stop(XJStringA("StopTracking"));
        if (params.FindParameter("IP_ClearSendBuffer")) {
            bool clearSend = false;
            SHOW_SENSOR_ERROR(params.ExtractParameter("IP_ClearSendBuffer", clearSend, m_SensorErrorMsg, true));
            stop.SetParameter("IP_ClearSendBuffer", int32_t(clearSend ? 1 : 0), true);
        }
        const ERR_CODE r = CallSensorCmdInPlace(kLocation, stop, nullptr);
        if (r != 0) {
            stop.RemoveParameter("S_Command");
            params.CopyParameters(stop, true);
            return r;
        }
        params.SetParameter("IP_ClearSendBuffer", int32_t(0), true);
    }
    return SensorVeltranePRK::PrepareSending(params, cmdIdx);
}

ERR_CODE SensorPRK442x::StopWait(ParamExchange& params, AnswerWait& wait)
{
    static const char* const kLocation = "SensorPRK442x::ReadAnswer";
    double waitMs = wait.timeout;
    double rest = 0.0;
    if (waitMs > 50.0) {
        rest = waitMs - 50.0;
        waitMs = 50.0;
    }
    const double rate = m_TimestampHelper.ExpectedDatarate();
    if (m_TimestampHelper.GetDataArrivingMode() == TimestampHelper::Continuous && rate > 0.0) {
        const double periods = 2000.0 / rate;
        waitMs = periods > waitMs ? periods : waitMs;
    }
    LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation, "Wait= %.3f ms at StopTracking", waitMs);
    HWInterface* dataIf = DataHWDev();
    const auto start = std::chrono::steady_clock::now();
    if (dataIf && dataIf->m_RingBuffer.GetDataEvent().IsCreated()) {
        XJEvent& event = dataIf->m_RingBuffer.GetDataEvent();
        event.Reset();
        event.Wait(uint32(waitMs > 0.0 ? waitMs : 0.0));
    } else if (waitMs > 0.0) {
        SleepMs(waitMs);
    }
    const double elapsed = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    const double remaining = waitMs - elapsed;
    if (rest + remaining <= 0.0) {
        return OnReadAnswerError(params, ERR_TIMEOUT_READING_FROM_SENSOR, "Sleeping at", nullptr);
    }
    wait.timeout = rest + remaining;
    params.SetParameter("SA_CompleteAnswer", XJStringA(), true);
    return LogTimeoutAndLeave(params, kLocation, "(StopTracking)", wait.complete, wait.timeout);
}

ERR_CODE SensorPRK442x::ReadAnswer(ParamExchange& params)
{
    static const char* const kLocation = "SensorPRK442x::ReadAnswer";
    XJStringA keyword;
    const SCmd_t idx = FindSensorCmd(params, &keyword);
    SHOW_SENSOR_ERROR_TEXT("const SCmd_t cmdIdx= FindSensorCmd (paramExchange)");
    if ((idx >= DistanceTracking && idx <= DistanceTracking50Hz) || idx == DistanceMeasure) {
        const ERR_CODE r = SensorVeltranePRK::ReadAnswer(params);
        HWInterface* cmd = CmdHWDev();
        if (r == 0 && cmd) {
            // Lines that came during the command stayed text: they would only
            // cost the frame search its synchronisation.
            const int filled = cmd->m_RingBuffer.BufferFilled();
            int dropped = 0;
            cmd->ReadData(nullptr, filled, &dropped, nullptr, false);
        }
        return r;
    }
    if (idx != DistanceTriggered && idx != StopTracking && idx != CurrentDistAsOffset && idx != GetInfo &&
        idx != GetAllParameters && idx != ResetParameters && idx != GetTemperature) {
        return SensorVeltranePRK::ReadAnswer(params);
    }
    HWInterface* cmd = CmdHWDev();
    if (!cmd) {
        return m_SensorErrorMsg.SetError(ERR_NOT_OPEN, kLocation, "");
    }
    PRK442xAnswerTaken taken{cmd};
    AnswerWait wait;
    if (BeginAnswerWait(params, wait) != 0) {
        return m_SensorErrorMsg.GetErrorCode();
    }
    int offset = 0;
    switch (idx) {
    case DistanceTriggered:
        params.SetParameter("SA_CompleteAnswer", XJStringA(), true);
        return LogTimeoutAndLeave(params, kLocation, "(DF)", wait.complete, wait.timeout);
    case StopTracking:
        return StopWait(params, wait);
    case CurrentDistAsOffset: {
        // The data path converts the module's distance line meanwhile.
        ExchangeSensorCommand(false);
        const int r = WaitText(params, wait, "\xF0", false, false, &offset);
        ExchangeSensorCommand(true);
        if (r != 0) {
            return OnReadAnswerError(params, r, "Waiting for <CR>", nullptr);
        }
        return FinishAnswer(params, wait, offset + 1, kLocation);
    }
    case GetInfo: {
        int r = WaitText(params, wait, "PRK442", true, false, &offset);
        if (r != 0) {
            return OnReadAnswerError(params, r, "Waiting for 'PRK442'", nullptr);
        }
        r = WaitText(params, wait, "reset settings\r\n", false, false, &offset);
        if (r != 0) {
            return OnReadAnswerError(params, r, "Waiting for 'reset settings<CRLF>'", nullptr);
        }
        return FinishAnswer(params, wait, offset + 16, kLocation);
    }
    case GetTemperature: {
        const int r = WaitText(params, wait, "\r\n", false, false, &offset);
        if (r != 0) {
            return OnReadAnswerError(params, r, "Waiting for <CRLF>", nullptr);
        }
        return FinishAnswer(params, wait, offset + 2, kLocation);
    }
    default: {
        int r = WaitText(params, wait, "average value", true, false, &offset);
        if (r == 0) {
            r = WaitText(params, wait, "distance offset", false, false, &offset);
            if (r != 0) {
                return OnReadAnswerError(params, r, "Waiting for 'distance offset'", nullptr);
            }
        } else if (RecoverErrorAnswer(r)) {
            offset = 0;
        } else {
            return OnReadAnswerError(params, r, "Waiting for 'average value'", nullptr);
        }
        r = WaitText(params, wait, "\r\n", false, false, &offset);
        if (r != 0) {
            return OnReadAnswerError(params, r, "Waiting for <CRLF> after 'distance offset'", nullptr);
        }
        return FinishAnswer(params, wait, offset + 2, kLocation);
    }
    }
}

ERR_CODE SensorPRK442x::InterpretAnswer(ParamExchange& params)
{
    static const char* const kLocation = "SensorPRK442x::InterpretAnswer";
    XJStringA keyword;
    const SCmd_t idx = FindSensorCmd(params, &keyword);
    SHOW_SENSOR_ERROR_TEXT("const SCmd_t cmdIdx= FindSensorCmd (paramExchange)");
    switch (idx) {
    case SetOutputFormat:
    case GetOutputFormat:
    case CurrentDistAsOffset:
    case SetRemovalMeasVal:
    case GetRemovalMeasVal:
    case SetAlarmStart:
    case SetAlarmStart + 1:
    case SetAlarmHysteresis:
    case SetAlarmHysteresis + 1:
    case SetAlarmWidth:
    case SetAlarmWidth + 1:
    case SetRangeBegin4mA:
    case SetRangeBegin4mA + 1:
    case SetRangeEnd20mA:
    case SetRangeEnd20mA + 1:
    case SetMeasureTime:
    case GetMeasureTime:
    case SetTriggerDelay:
    case GetTriggerDelay:
    case SetTriggerMode:
    case GetTriggerMode:
        break;
    default:
        return SensorVeltranePRK::InterpretAnswer(params);
    }
    XJBinaryBuffer answer;
    SHOW_SENSOR_ERROR(params.ExtractParameter("SA_CompleteAnswer", answer, m_SensorErrorMsg, true));
    const char* cursor = nullptr;
    SCmd_t checkedIdx = 0;
    const ERR_CODE checked = CheckValidAnswer(answer, params, &checkedIdx, &cursor);
    if (checked != 0) {
        return checked;
    }
    bool ok = true;
    auto i = [&](const char* name) { return ok && (ok = ReadIntValue(cursor, params, name, kLocation)); };
    auto d = [&](const char* name) { return ok && (ok = ReadDoubleValue(cursor, params, name, kLocation)); };
    switch (idx) {
    case SetOutputFormat:
    case GetOutputFormat:
        if (!cursor || !*cursor) {
            return MissingParameter("SA_OutputFormat", kLocation);
        }
        params.SetParameter("SA_OutputFormat", int32_t(FormatOfLetter(*cursor)), true);
        ++cursor;
        break;
    case CurrentDistAsOffset: {
        float distance = 0.0f;
        std::memcpy(&distance, cursor, 4);
        params.SetParameter("SA_Offset", -double(distance), true);
        break;
    }
    case SetRemovalMeasVal:
    case GetRemovalMeasVal:
        i("SA_PrecedingValues");
        d("SA_ValidRange");
        i("SA_InvalidValues");
        break;
    case SetAlarmStart:
    case SetAlarmStart + 1:
        d("SA_AlarmStart");
        break;
    case SetAlarmHysteresis:
    case SetAlarmHysteresis + 1:
        d("SA_AlarmHysteresis");
        break;
    case SetAlarmWidth:
    case SetAlarmWidth + 1:
        d("SA_AlarmWidth");
        break;
    case SetRangeBegin4mA:
    case SetRangeBegin4mA + 1:
        d("SA_RangeBegin");
        break;
    case SetRangeEnd20mA:
    case SetRangeEnd20mA + 1:
        d("SA_RangeEnd");
        break;
    case SetMeasureTime:
    case GetMeasureTime:
        i("SA_MeasureTime");
        break;
    case SetTriggerDelay:
    case GetTriggerDelay:
        i("SA_TriggerDelay");
        i("SA_TriggerEdge");
        break;
    default:
        i("SA_AutostartTrigger");
        i("SA_AutostartEdge");
        break;
    }
    if (!ok) {
        return m_SensorErrorMsg.GetErrorCode();
    }
    return VerifyNoSensorError();
}

ERR_CODE SensorPRK442x::InterpretAutostart(const char*& cursor, ParamExchange& paramsOut)
{
    int32 found = -1;
    if (cursor) {
        for (int32 k = 0; k < 9; ++k) {
            if (cursor[0] && cursor[1] &&
                std::toupper(static_cast<unsigned char>(cursor[0])) == kPRK442xAutostart[k][0] &&
                std::toupper(static_cast<unsigned char>(cursor[1])) == kPRK442xAutostart[k][1]) {
                found = k;
                break;
            }
        }
        cursor += std::strlen(cursor) >= 2 ? 2 : std::strlen(cursor);
    }
    paramsOut.SetParameter("SA_AutostartCommand", int32_t(found), true);
    return VerifyNoSensorError();
}

ERR_CODE SensorPRK442x::InterpretGetAllParameters(const char*& cursor, int32 length, ParamExchange& paramsOut)
{
    static const char* const kLocation = "SensorPRK442x::InterpretGetAllParameters";
    const XJBinaryBuffer text(cursor, length > 0 ? length : 0);
    const char* line = nullptr;
    XJStringA key;
    XJStringA value;
    while (GetNextLine(text, line)) {
        if (!SplitKeyValue(line, key, value, "..")) {
            continue;
        }
        int skip = 0;
        while (skip < value.GetLength() && value.GetAt(skip) == '.') {
            ++skip;
        }
        const XJStringA part = value.Mid(skip);
        const char* v = part.c_str();
        auto readInt = [&](const char* name) {
            int32 n = 0;
            if (!ParseDecimalInt(v, n)) {
                MissingParameter(name, kLocation);
                return false;
            }
            paramsOut.SetParameter(name, int32_t(n), true);
            return true;
        };
        auto readDbl = [&](const char* name) {
            double n = 0.0;
            if (!ParseDouble(v, n)) {
                MissingParameter(name, kLocation);
                return false;
            }
            paramsOut.SetParameter(name, n, true);
            return true;
        };
        auto has = [&](const char* mnemonic) { return key.Find(mnemonic) >= 0; };
        bool ok = true;
        if (has("[SA]")) {
            ok = readInt("SA_Average");
        } else if (has("[SD]")) {
            paramsOut.SetParameter("SA_OutputFormat", int32_t(FormatOfLetter(part.GetAt(0))), true);
        } else if (has("[ST]")) {
            ok = readInt("SA_MeasureTime");
        } else if (has("[SF]")) {
            ok = readDbl("SA_ScaleFactor");
        } else if (has("[SE]")) {
            ok = readInt("SA_ErrorMode");
        } else if (has("[AC]")) {
            ok = readDbl("SA_AlarmStart");
        } else if (has("[AH]")) {
            ok = readDbl("SA_AlarmHysteresis");
        } else if (has("[AW]")) {
            ok = readDbl("SA_AlarmWidth");
        } else if (has("[RB]")) {
            ok = readDbl("SA_RangeBegin");
        } else if (has("[RE]")) {
            ok = readDbl("SA_RangeEnd");
        } else if (has("[RM]")) {
            ok = readInt("SA_PrecedingValues") && readDbl("SA_ValidRange") && readInt("SA_InvalidValues");
        } else if (has("[TD]")) {
            ok = readInt("SA_TriggerDelay") && readInt("SA_TriggerEdge");
        } else if (has("[TM]")) {
            ok = readInt("SA_AutostartTrigger") && readInt("SA_AutostartEdge");
        } else if (has("[BR]")) {
            ok = readInt("SA_SensorBaudrate");
        } else if (has("[AS]")) {
            SHOW_SENSOR_ERROR(InterpretAutostart(v, paramsOut));
        } else if (has("[OF]")) {
            ok = readDbl("SA_Offset");
        }
        if (!ok) {
            return m_SensorErrorMsg.GetErrorCode();
        }
    }
    cursor += length;
    return VerifyNoSensorError();
}

ERR_CODE SensorPRK442x::ApplyOutputFormat(ParamExchange& params, const XJStringA& classFuncParam)
{
    APPLY_INT_PARAM(params, "SA_OutputFormat", m_OutputFormat, 0, 3, "m_OutputFormat= %d (from ",
                    ApplyParam::OutputUnsaid)
    ENDIF
    m_OutputContent.store(m_OutputFormat.load() == 3 ? 1 : 0);
    ApplyParam::MarkOutputChanged(*this);
    return 0;
}

ERR_CODE SensorPRK442x::ApplySensorParams(ParamExchange& params)
{
    static const char* const kLocation = "SensorPRK442x::ApplySensorParams";
    XJStringA classFuncParam;
    const SCmd_t idx = FormatApplyParams(classFuncParam, params, "SensorPRK442x");
    SHOW_SENSOR_ERROR_TEXT("const SCmd_t cmdIndex= FormatApplyParams (classFuncParam, parameters, \"SensorPRK442x\")");
    switch (idx) {
    case DistanceTracking:
    case DistanceTracking7m:
    case DistanceTracking10Hz:
    case DistanceTracking50Hz:
        m_MeasureMode = idx;
        m_SettingsChanged.store(true);
        SetArrivingMode(TimestampHelper::Continuous, kLocation);
        break;
    case StopTracking:
        m_MeasureMode = 0;
        m_SettingsChanged.store(true);
        SetArrivingMode(TimestampHelper::Stopped, kLocation);
        break;
    case SetOutputFormat:
    case GetOutputFormat:
        SetSensorDataChanged(params);
        if (ApplyOutputFormat(params, classFuncParam) != 0) {
            return m_SensorErrorMsg.GetErrorCode();
        }
        break;
    case SetScaleFactor:
        APPLY_DBL_PARAM(params, "SP_ScaleFactor", m_ScalingFactor, -DBL_MAX, DBL_MAX, "m_ScalingFactor= %g (from ",
                        ApplyParam::OutputUnsaid)
        ENDIF
        break;
    case GetScaleFactor:
        APPLY_DBL_PARAM(params, "SA_ScaleFactor", m_ScalingFactor, -DBL_MAX, DBL_MAX, "m_ScalingFactor= %g (from ",
                        ApplyParam::OutputUnsaid)
        ENDIF
        break;
    case SetMeasureTime:
    case GetMeasureTime:
        SetSensorDataChanged(params);
        APPLY_INT_PARAM(params, "SA_MeasureTime", m_MeasureTime, 0, INT_MAX, "m_MeasureTime= %d (from ",
                        ApplyParam::OutputUnsaid)
        ENDIF
        break;
    case GetAllParameters:
    case ResetParameters:
        APPLY_INT_PARAM(params, "SA_MeasureTime", m_MeasureTime, 0, INT_MAX, "m_MeasureTime= %d (from ",
                        ApplyParam::OutputUnsaid)
        ENDIF
        if (ApplyOutputFormat(params, classFuncParam) != 0) {
            return m_SensorErrorMsg.GetErrorCode();
        }
        APPLY_DBL_PARAM(params, "SA_ScaleFactor", m_ScalingFactor, -DBL_MAX, DBL_MAX, "m_ScalingFactor= %g (from ",
                        ApplyParam::OutputUnsaid)
        ENDIF
        break;
    default:
        break;
    }
    return ZKSensor::ApplySensorParams(params);
}

// ---------------------------------------------------------------------------
// Stream.

int SensorPRK442x::GetFrameType(const XJBinaryBuffer& line)
{
    return VeltraneStream::GetFrameType442x(line, m_SensorCommandDepth.load() > 0);
}

XJBinaryBuffer& SensorPRK442x::ConvertASCII2Float(const uint8* srcBuf, int32 srcLen, XJBinaryBuffer& rest)
{
    static const char* const kLocation = "SensorPRK442x::ConvertASCII2Float";
    LogSensorMessage(SENSORLOG_LOW, XJLOG_TRACE, kLocation, "Enter, this= %lpPtr, srcBuf= %lpPtr, srcLen= %d",
                     static_cast<void*>(this), static_cast<const void*>(srcBuf), int(srcLen));
    LogSensorData(SENSORLOG_LOW, kLocation, "m_DriverData <h>", m_DriverData.GetLength(), m_DriverData.c_str());
    LogSensorData(SENSORLOG_LOW, kLocation, "srcBuf <h>", srcLen, srcBuf);
    XJBinaryBuffer pending(std::move(m_DriverData));
    pending.Append(reinterpret_cast<const char*>(srcBuf), srcLen);
    m_DriverData.Empty();
    m_DriverData.GetAppendBuffer(2 * pending.GetLength(), 0.5);
    const VeltraneStream::ConvertResult result = VeltraneStream::Convert442x(
        m_OutputContent.load(), m_SensorCommandDepth.load() > 0, pending.c_buf(), pending.GetLength(), m_DriverData);
    rest.Assign(pending.c_str() + result.restStart, pending.GetLength() - result.restStart);
    LogSensorMessage(SENSORLOG_LOW, XJLOG_TRACE, kLocation, "Leave");
    return m_DriverData;
}
