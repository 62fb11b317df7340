#include "Src/Sensors/OwnProtocol/VeltranePRK/SensorPRK4454.h"

#include "Base/DriverUtil.h"
#include "Src/Core/SensorApplyParams.h"
#include "Src/Core/SensorFactory.h"
#include "Src/Interfaces/HWInterface.h"
#include "Src/Sensors/OwnProtocol/VeltranePRK/VeltraneStream.h"

#include <cctype>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstring>

NIVORA_REGISTER_SENSOR_CLASS(SensorPRK4454::kType, SensorPRK4454);

namespace {

// Autostart keywords by index; null: no keyword.
const char* const kPRK4454Autostart[29] = {
    "ID", "DM", "DT", nullptr, nullptr, nullptr, "TP", "HW",    "PA",    "MF",    nullptr, "SA",    nullptr, "MW", "OF",
    "SE", "Q1", "Q2", "QA",    "BR",    "SD",    "TE", nullptr, nullptr, nullptr, nullptr, nullptr, "ID?",   "PR"};
// The order in which an answer's two-letter keyword is looked up.
const int32 kAutostartLookup[] = {0, 1, 2, 6, 7, 8, 9, 11, 13, 14, 15, 16, 17, 18, 19, 20, 21, 28};

bool SameLetters(const char* a, const char* b, size_t n)
{
    for (size_t i = 0; i < n; ++i) {
        if (!a[i] || std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}

}  // namespace

SensorPRK4454::SensorPRK4454(XJLogFileList& parentLogs) : SensorVeltranePRK(parentLogs) {}

const char* SensorPRK4454::AutostartKeyword(int32 index)
{
    return index >= 0 && index < 29 ? kPRK4454Autostart[index] : nullptr;
}

void SensorPRK4454::Init4454()
{
    LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, "SensorPRK4454::Init", "set m_DistanceTracking= true");
    m_DistanceTracking.store(true);
    m_Average.store(0);
    m_TriggerInDelay = -1;
}

ERR_CODE SensorPRK4454::Open(ParamExchange& params)
{
    if (!m_SensorOpen.load()) {
        Init4454();
    }
    return SensorVeltranePRK::Open(params);
}

ERR_CODE SensorPRK4454::DetectSensor(ParamExchange& params, bool findSimilarSensors, double* specialTimeout)
{
    LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, "SensorPRK4454::DetectSensor", "set m_DistanceTracking= true");
    m_DistanceTracking.store(true);
    return SensorVeltranePRK::DetectSensor(params, findSimilarSensors, specialTimeout);
}

// ---------------------------------------------------------------------------
// Rates, frames and values.

double SensorPRK4454::CalcDatarate()
{
    static const char* const kLocation = "SensorPRK4454::CalcDatarate";
    const bool tracking = m_DistanceTracking.load();
    const int32 average = m_Average.load();
    LogSensorMessage(SENSORLOG_LOW, XJLOG_TRACE, kLocation,
                     "Enter, this= %lpPtr, m_DistanceTracking= %s, m_Average= %d", static_cast<void*>(this),
                     BoolToText(tracking), int(average));
    const double desired = tracking && average > 0 ? m_Samplerate.load() / double(average) : 0.0;
    LogSensorMessage(SENSORLOG_LOW, XJLOG_TRACE, kLocation,
                     "Leave, newDatarate= %.3f, return SetDatarate (CalcDatarateOfBaudrate())", desired);
    return SetDatarate(CalcDatarateOfBaudrate(desired), false);
}

double SensorPRK4454::CalcDatarateOfBaudrate(double desiredDatarate)
{
    static const char* const kLocation = "SensorPRK4454::CalcDatarateOfBaudrate";
    HWInterface* dataIf = DataHWDev();
    const int32 baudrate = dataIf ? dataIf->GetBaudrate() : 0;
    const int32 bitsPerByte = dataIf ? dataIf->GetBitsPerCharacter() : 0;
    const int32 bytesPerFrame = BytesPerFrameFromSensor();
    LogSensorMessage(SENSORLOG_LOW, XJLOG_TRACE, kLocation,
                     "Enter, this= %lpPtr, baudrate= %d, bitsPerByte= %d, bytesPerFrameFromSensor= %d",
                     static_cast<void*>(this), int(baudrate), int(bitsPerByte), int(bytesPerFrame));
    double rate = desiredDatarate;
    if (baudrate > 0 && bitsPerByte > 0 && bytesPerFrame > 0) {
        const double limit = double(baudrate) / (double(bytesPerFrame) * double(bitsPerByte));
        rate = limit < desiredDatarate ? limit : desiredDatarate;
    }
    LogSensorMessage(SENSORLOG_LOW, XJLOG_TRACE, kLocation, "Leave, return desiredDatarate (%.3f)", rate);
    return rate;
}

double SensorPRK4454::ErrorValue(int32 rawValue, int32, int32)
{
    switch (rawValue) {
    case 2:
        return -10000000004.0;
    case 4:
        return -10000000032.0;
    case 6:
        return -10000000033.0;
    case 10:
        return -10000000034.0;
    default:
        return -10000000000.0;
    }
}

ERR_CODE SensorPRK4454::ErrorValueText(ParamExchange& params)
{
    params.SetParameter("SA_SensorErrorValueText",
                        XJStringA("-4: DE02: No distance/target identified\r\n"
                                  "-32: DE04: Device error (hardware)\r\n"
                                  "-33: DE06: Temperature out of range\r\n"
                                  "-34: DE10: Internal laser voltage lower than the defined minimum voltage\r\n"),
                        true);
    return ZKSensor::ErrorValueText(params);
}

int32 SensorPRK4454::MaxValuesPerFrame()
{
    return 4;
}

int32 SensorPRK4454::ValueOutputIndex(int32 valueIndex)
{
    const int32 content = m_OutputContent.load();
    if (valueIndex < 0 || valueIndex >= ValsPerFrameFromSensor()) {
        return 0;
    }
    switch (valueIndex) {
    case 0:
        return 1;
    case 1:
        return content == 1 || content == 3 ? 2 : (content == 2 ? 3 : 0);
    case 2:
        return content == 3 ? 3 : 0;
    default:
        return 0;
    }
}

int32 SensorPRK4454::BytesPerFrameFromSensor()
{
    return VeltraneStream::BytesPerFrame4454(m_OutputFormat.load(), m_OutputContent.load());
}

ERR_CODE SensorPRK4454::GetTransmittedDataInfo(ParamExchange& params)
{
    const int32 content = m_OutputContent.load();
    const bool binary = m_OutputFormat.load() == 2;
    const double factor = m_ScalingFactor.load();
    int32 n = 0;
    if (content >= 0 && content <= 3) {
        AddTransmittedValueInfo(params, ++n, 1, 1, "Error values", "Distance (scaled)", "", "m", "", 0.0, 4.0, 2.0,
                                binary ? -8.192 * factor : -290.0, binary ? 8.191 * factor : 290.0);
        if (content == 1 || content == 3) {
            AddTransmittedValueInfo(params, ++n, 2, 0, "-", "Signal quality (scaled)", "", "", "", 0.0, 0.0, 0.0, 0.0,
                                    127.0);
        }
        if (content == 2 || content == 3) {
            AddTransmittedValueInfo(params, ++n, 3, 0, "-", "Temperature (scaled)", "",
                                    "\xC2\xB0"
                                    "C",
                                    "", 0.0, 0.0, 5.0, binary ? 40.0 : -50.0, binary ? 167.0 : 150.0);
        }
    }
    params.SetParameter("IA_ValuesPerFrame", int32_t(n), true);
    return ZKSensor::GetTransmittedDataInfo(params);
}

ERR_CODE SensorPRK4454::GetSensorProperties(ParamExchange& params)
{
    params.SetParameter("CA_MaximumDatarate", 40000.0, false);
    params.SetParameter("CA_SupportedBaudrates", SupportedBaudratesText(), false);
    return SensorVeltranePRK::GetSensorProperties(params);
}

ERR_CODE SensorPRK4454::IsTriggerModeActive(ParamExchange& params, double* specialTimeout)
{
    if (m_TriggerInDelay == -1) {
        ParamExchange local(XJStringA("Get_TriggerInput"));
        const ERR_CODE r = CallSensorCmd("SensorPRK4454::IsTriggerModeActive", params, local, specialTimeout);
        if (r != 0) {
            return r;
        }
    }
    params.SetParameter("CA_TriggerModeActive", int32_t(m_TriggerInDelay != 0 ? 1 : 0), true);
    return VerifyNoSensorError();
}

ERR_CODE SensorPRK4454::DisableTriggerMode(ParamExchange& params, double* specialTimeout)
{
    if (m_TriggerInDelay == 0) {
        return VerifyNoSensorError();
    }
    params.SetParameter("SP_TriggerInDelay", int32_t(0), true);
    const ERR_CODE r = UpdateMetaCmd(params, XJStringA("Update_TriggerInput"), specialTimeout);
    if (r != 0) {
        return r;
    }
    return VerifyNoSensorError();
}

// ---------------------------------------------------------------------------
// Commands.

ERR_CODE SensorPRK4454::BuildCommand(ParamExchange& params, XJBinaryBuffer& command)
{
    static const char* const kLocation = "SensorPRK4454::BuildCommand";
    XJStringA keyword;
    const SCmd_t idx = FindSensorCmd(params, &keyword);
    SHOW_SENSOR_ERROR_TEXT("const SCmd_t cmdIdx= FindSensorCmd (paramExchange, &cmdStr)");
    XJStringA args;
    switch (idx) {
    case DistanceTracking:
        if (m_TriggerInDelay <= 0) {
            SetInternalAnswerTimeout(params, 5000.0, 0);
        } else {
            SetInternalAnswerTimeout(params, 100.0, 2);
        }
        break;
    case SetTriggerInput:
        AddIntParameter(params, args, "SP_TriggerInEdge");
        AddIntParameter(params, args, "SP_TriggerInDelay");
        break;
    case SetTriggerOutput:
        AddIntParameter(params, args, "SP_TriggerOutEdge");
        break;
    case SetUnitBinary:
        AddDoubleParameter(params, args, "SP_UnitBinary", "%f", false);
        break;
    case SetMeasureWindow:
        AddDoubleParameter(params, args, "SP_WindowMin", "%f", false);
        AddDoubleParameter(params, args, "SP_WindowMax", "%f", false);
        AddIntParameter(params, args, "SP_OutputBehaviour");
        SetInternalAnswerTimeout(params, 500.0, 0);
        break;
    case SetGain:
        AddIntParameter(params, args, "SP_Gain");
        break;
    case SetAutostart: {
        const int32 index = params.ExtractParameter("SP_AutostartCommand", int32_t(0), int32_t(28), m_SensorErrorMsg);
        SHOW_SENSOR_ERROR_TEXT("SP_AutostartCommand");
        const char* word = AutostartKeyword(index);
        if (!word) {
            XJStringA text;
            text.Format("Parameter 'SP_AutostartCommand' (%d) is invalid!", int(index));
            return m_SensorErrorMsg.SetError(ERR_WRONG_PARAMETER, kLocation, text);
        }
        args = word;
        break;
    }
    case SetTimeCalibration:
        AddIntParameter(params, args, "SP_TimeCalibration");
        break;
    case SetSelectedTarget:
        AddIntParameter(params, args, "SP_SelectedTarget");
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

ERR_CODE SensorPRK4454::PrepareSending(ParamExchange& params, SCmd_t cmdIdx)
{
    static const char* const kLocation = "SensorPRK4454::PrepareSending";
    if (m_DistanceTracking.load() && cmdIdx != StopTracking) {
        LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation,
                         "m_DistanceTracking==true, send command StopTracking");
        ParamExchange stop(XJStringA("StopTracking"));
        if (const ParamExchange::Entry* e = params.FindParameter("IP_ClearSendBuffer")) {
            stop.SetParameterEntry(*e, true);
        }
        const ERR_CODE r = CallSensorCmdInPlace(kLocation, stop, nullptr);
        if (r != 0) {
            stop.RemoveParameter("S_Command");
            params.CopyParameters(stop, true);
            return r;
        }
        params.SetParameter("IP_ClearSendBuffer", int32_t(0), true);
    }
    return ZKSensor::PrepareSending(params, cmdIdx);
}

ERR_CODE SensorPRK4454::ReadAnswer(ParamExchange& params)
{
    static const char* const kLocation = "SensorPRK4454::ReadAnswer";
    XJStringA keyword;
    const SCmd_t idx = FindSensorCmd(params, &keyword);
    SHOW_SENSOR_ERROR_TEXT("const SCmd_t cmdIdx= FindSensorCmd (paramExchange)");
    m_BaudrateStandIn = false;
    if (idx != StopTracking && idx != SetBaudrate && idx != GetInfo && idx != GetAllParameters &&
        idx != ResetParameters && idx != TriggerColdStart) {
        return SensorVeltranePRK::ReadAnswer(params);
    }
    HWInterface* cmd = CmdHWDev();
    if (!cmd) {
        return m_SensorErrorMsg.SetError(ERR_NOT_OPEN, kLocation, "");
    }
    struct Taken {
        HWInterface* hw;
        ~Taken() { hw->AnswerReceived(); }
    };
    AnswerWait wait;
    if (BeginAnswerWait(params, wait) != 0) {
        return m_SensorErrorMsg.GetErrorCode();
    }
    if (idx == SetBaudrate) {
        int offset = 0;
        const int r = WaitText(params, wait, "BR", true, false, &offset);
        if (r == 0) {
            return SensorVeltranePRK::ReadAnswer(params);
        }
        Taken taken{cmd};
        if (r != ERR_TIMEOUT_READING_FROM_SENSOR) {
            return OnReadAnswerError(params, r, "Waiting for 'BR'", nullptr);
        }
        // No echo: the command sent stands in for the answer.
        XJBinaryBuffer answer;
        SHOW_SENSOR_ERROR(params.ExtractParameter("SP_CmdStr", answer, m_SensorErrorMsg, true));
        answer += '\n';
        params.SetParameter("SA_CompleteAnswer", answer, true);
        cmd->ClearHWError();
        ProcessReadDataToRingBuffer(nullptr, 0, nullptr, 0.0);
        m_BaudrateStandIn = true;
        return LogTimeoutAndLeave(params, kLocation, "(Set_Baudrate)", 1.5 * wait.complete,
                                  wait.timeout + 0.5 * wait.complete);
    }
    Taken taken{cmd};
    if (idx == StopTracking) {
        if (m_DistanceTracking.load() && !ProcessReadDataToRingBuffer(nullptr, 0, nullptr, 0.0)) {
            return m_SensorErrorMsg.GetErrorCode();
        }
        params.SetParameter("SA_CompleteAnswer", XJStringA(), true);
        return LogTimeoutAndLeave(params, kLocation, "", wait.complete, wait.timeout);
    }
    int offset = 0;
    if (idx == GetInfo) {
        static const char* const kTexts[] = {"ID", "LDM71"};
        int r = cmd->WaitForAnyOf(kTexts, 2, &wait.timeout, &offset, nullptr, false);
        if (r != 0) {
            return OnReadAnswerError(params, r, "Waiting for 'ID' or 'LDM71'", nullptr);
        }
        r = WaitText(params, wait, "\r\n", false, false, &offset);
        if (r != 0) {
            return OnReadAnswerError(params, r, "Waiting for '<CRLF>'", nullptr);
        }
        return FinishAnswer(params, wait, offset + 2, kLocation);
    }
    if (idx == GetAllParameters || idx == ResetParameters) {
        int r = WaitText(params, wait, "measure frequency", true, false, &offset);
        if (r != 0) {
            return OnReadAnswerError(params, r, "Waiting for 'measure frequency'", nullptr);
        }
        r = WaitText(params, wait, "recalibration timing", false, false, &offset);
        if (r != 0) {
            return OnReadAnswerError(params, r, "Waiting for 'recalibration timing'", nullptr);
        }
        r = WaitText(params, wait, "\r\n", false, false, &offset);
        if (r != 0) {
            return OnReadAnswerError(params, r, "Waiting for <CRLF> after 'recalibration timing'", nullptr);
        }
        return FinishAnswer(params, wait, offset + 2, kLocation);
    }
    // Trigger_ColdStart
    int r = WaitText(params, wait, "reset device", true, false, &offset);
    if (r != 0) {
        return OnReadAnswerError(params, r, "Waiting for 'reset device'", nullptr);
    }
    r = WaitText(params, wait, "wait...", false, false, &offset);
    if (r != 0) {
        return OnReadAnswerError(params, r, "Waiting for 'wait...' after reset device", nullptr);
    }
    return FinishAnswer(params, wait, offset + 7, kLocation);
}

ERR_CODE SensorPRK4454::InterpretAnswer(ParamExchange& params)
{
    static const char* const kLocation = "SensorPRK4454::InterpretAnswer";
    XJStringA keyword;
    const SCmd_t idx = FindSensorCmd(params, &keyword);
    SHOW_SENSOR_ERROR_TEXT("const SCmd_t cmdIdx= FindSensorCmd (paramExchange)");
    switch (idx) {
    case SetTriggerInput:
    case GetTriggerInput:
    case SetTriggerOutput:
    case GetTriggerOutput:
    case SetUnitBinary:
    case GetUnitBinary:
    case SetMeasureWindow:
    case GetMeasureWindow:
    case SetGain:
    case GetGain:
    case SetMeasFreq:
    case GetMeasFreq:
    case SetTimeCalibration:
    case GetTimeCalibration:
    case SetSelectedTarget:
    case GetSelectedTarget:
    case SetMeasureTime:
    case GetMeasureTime:
    case GetHelp:
        break;
    case SetBaudrate: {
        const int32 oldRate = CmdHWDev() ? CmdHWDev()->GetBaudrate() : 0;
        const bool standIn = m_BaudrateStandIn;
        m_BaudrateStandIn = false;
        const ERR_CODE r = SensorVeltranePRK::InterpretAnswer(params);
        if (r != 0 || !standIn) {
            return r;
        }
        // The module did not echo: the new rate counts only when it answers there.
        ParamExchange check(XJStringA("Get_Info"));
        if (CallSensorCmd(kLocation, params, check, nullptr) == 0) {
            return VerifyNoSensorError();
        }
        m_SensorErrorMsg.Clear();
        params.SetParameter("IP_Baudrate", int32_t(oldRate), true);
        LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_ERROR, kLocation, "No answer at the new rate, IP_Baudrate= %d",
                         int(oldRate));
        const ERR_CODE restored = CheckHWParameter(params, true);
        if (restored != 0) {
            return restored;
        }
        int32 asked = 0;
        ErrorMsgNoError ignored;
        params.ExtractParameter("SA_SensorBaudrate", asked, ignored, false);
        XJStringA text;
        text.Format("No answer from sensor at %d Bd after Set_Baudrate, kept %d Bd", int(asked), int(oldRate));
        return m_SensorErrorMsg.SetError(ERR_TIMEOUT_READING_FROM_SENSOR, kLocation, text);
    }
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
    case SetTriggerInput:
    case GetTriggerInput:
        i("SA_TriggerInEdge");
        i("SA_TriggerInDelay");
        break;
    case SetTriggerOutput:
    case GetTriggerOutput:
        i("SA_TriggerOutEdge");
        break;
    case SetUnitBinary:
    case GetUnitBinary:
        d("SA_UnitBinary");
        break;
    case SetMeasureWindow:
    case GetMeasureWindow:
        d("SA_WindowMin");
        d("SA_WindowMax");
        i("SA_OutputBehaviour");
        break;
    case SetGain:
    case GetGain:
        i("SA_Gain");
        break;
    case SetMeasFreq:
    case GetMeasFreq:
        if (i("SA_MeasFrequency") && std::strncmp(cursor, " Hz", 3) == 0) {
            cursor += 3;
        }
        break;
    case SetTimeCalibration:
    case GetTimeCalibration:
        i("SA_TimeCalibration");
        break;
    case SetSelectedTarget:
    case GetSelectedTarget:
        i("SA_SelectedTarget");
        break;
    default:
        break;
    }
    if (!ok) {
        return m_SensorErrorMsg.GetErrorCode();
    }
    return VerifyNoSensorError();
}

ERR_CODE SensorPRK4454::InterpretAutostart(const char*& cursor, ParamExchange& paramsOut)
{
    int32 found = -1;
    if (cursor && SameLetters(cursor, "ID?", 3)) {
        found = 27;
        cursor += 3;
    } else if (cursor) {
        for (int32 index : kAutostartLookup) {
            if (SameLetters(cursor, kPRK4454Autostart[index], 2)) {
                found = index;
                break;
            }
        }
        cursor += std::strlen(cursor) >= 2 ? 2 : std::strlen(cursor);
    }
    paramsOut.SetParameter("SA_AutostartCommand", int32_t(found), true);
    return VerifyNoSensorError();
}

ERR_CODE SensorPRK4454::InterpretGetAllParameters(const char*& cursor, int32 length, ParamExchange& paramsOut)
{
    static const char* const kLocation = "SensorPRK4454::InterpretGetAllParameters";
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
        auto has = [&](const char* mnemonic) { return key.Find(mnemonic) >= 0; };
        auto readInt = [&](const char* name) {
            int32 n = 0;
            if (!ParseDecimalInt(v, n)) {
                return MissingParameter(name, kLocation) == 0;
            }
            paramsOut.SetParameter(name, int32_t(n), true);
            return true;
        };
        auto readDbl = [&](const char* name) {
            double n = 0.0;
            if (!ParseDouble(v, n)) {
                return MissingParameter(name, kLocation) == 0;
            }
            paramsOut.SetParameter(name, n, true);
            return true;
        };
        bool ok = true;
        if (has("reset parameter")) {
            continue;
        } else if (has("[MF]")) {
            ok = readInt("SA_MeasFrequency");
        } else if (has("[SA]")) {
            ok = readInt("SA_Average");
        } else if (has("[SF]")) {
            ok = readDbl("SA_ScaleFactor");
        } else if (has("[MW]")) {
            ok = readDbl("SA_WindowMin") && readDbl("SA_WindowMax") && readInt("SA_OutputBehaviour");
        } else if (has("[OF]")) {
            ok = readDbl("SA_Offset");
        } else if (has("[SE]")) {
            ok = readInt("SA_ErrorMode");
        } else if (has("[Q1]")) {
            ok = readDbl("SA_Q1Start") && readDbl("SA_Q1Width") && readDbl("SA_Q1Hysteresis") &&
                 readInt("SA_Q1Negation");
        } else if (has("[Q2]")) {
            ok = readDbl("SA_Q2Start") && readDbl("SA_Q2Width") && readDbl("SA_Q2Hysteresis") &&
                 readInt("SA_Q2Negation");
        } else if (has("[QA]")) {
            ok = readDbl("SA_RangeBegin") && readDbl("SA_RangeEnd");
        } else if (has("[BR]")) {
            ok = readInt("SA_SensorBaudrate");
        } else if (has("[SD]")) {
            SkipToken(v, "(");
            ok = readInt("SA_OutputFormat");
            SkipToken(v, "(");
            ok = ok && readInt("SA_OutputContent");
        } else if (has("[TE]")) {
            SkipToken(v, "(");
            ok = readInt("SA_TerminationChar");
        } else if (has("[AS]")) {
            SHOW_SENSOR_ERROR(InterpretAutostart(v, paramsOut));
        } else if (has("[TI]")) {
            if (part.Find("internal trigger") >= 0) {
                paramsOut.SetParameter("SA_TriggerInEdge", int32_t(0), true);
                paramsOut.SetParameter("SA_TriggerInDelay", int32_t(0), true);
            } else {
                static const char* const kEdges[] = {"rising edge", "falling edge", "measure on high level",
                                                     "measure on low level"};
                for (int32 e = 0; e < 4; ++e) {
                    if (part.Find(kEdges[e]) >= 0) {
                        paramsOut.SetParameter("SA_TriggerInEdge", int32_t(e), true);
                        break;
                    }
                }
                SkipToken(v, "delay");
                ok = readInt("SA_TriggerInDelay");
            }
        } else if (has("[TO]")) {
            if (part.Find("rising edge") >= 0) {
                paramsOut.SetParameter("SA_TriggerOutEdge", int32_t(0), true);
            } else if (part.Find("falling edge") >= 0) {
                paramsOut.SetParameter("SA_TriggerOutEdge", int32_t(1), true);
            }
        } else if (has("[GN]")) {
            ok = readInt("SA_Gain");
        } else if (has("[UB]")) {
            ok = readDbl("SA_UnitBinary");
        } else if (has("[ST]")) {
            ok = readInt("SA_SelectedTarget");
        } else if (has("[TC]")) {
            ok = readInt("SA_TimeCalibration");
        }
        if (!ok) {
            return m_SensorErrorMsg.GetErrorCode();
        }
    }
    cursor += length;
    return VerifyNoSensorError();
}

ERR_CODE SensorPRK4454::ApplySensorParams(ParamExchange& params)
{
    static const char* const kLocation = "SensorPRK4454::ApplySensorParams";
    XJStringA classFuncParam;
    const SCmd_t idx = FormatApplyParams(classFuncParam, params, "SensorPRK4454");
    SHOW_SENSOR_ERROR_TEXT("const SCmd_t cmdIndex= FormatApplyParams (classFuncParam, parameters, \"SensorPRK4454\")");

    const bool format =
        idx == SetOutputFormat || idx == GetOutputFormat || idx == GetAllParameters || idx == ResetParameters;
    const bool all = idx == GetAllParameters || idx == ResetParameters;
    if (idx == SetOutputFormat || idx == SetTerminatingChar || idx == SetUnitBinary || idx == SetAverageValue ||
        idx == SetMeasFreq) {
        SetSensorDataChanged(params);
    }
    switch (idx) {
    case DistanceTracking:
        m_DistanceTracking.store(true);
        LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation,
                         "m_DistanceTracking= true (from command DistanceTracking (DT))");
        m_SettingsChanged.store(true);
        SetArrivingMode(TimestampHelper::Continuous, kLocation);
        break;
    case StopTracking:
        m_DistanceTracking.store(false);
        LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation,
                         "m_DistanceTracking= false (from command StopTracking <ESC>)");
        m_SettingsChanged.store(true);
        SetArrivingMode(TimestampHelper::Stopped, kLocation);
        break;
    default:
        break;
    }
    if (format) {
        APPLY_INT_PARAM(params, "SA_OutputFormat", m_OutputFormat, 0, 2, "m_OutputFormat= %d (from ",
                        ApplyParam::Output)
        ENDIF
        APPLY_INT_PARAM(params, "SA_OutputContent", m_OutputContent, 0, 3, "m_OutputContent= %d (from ",
                        ApplyParam::Output)
        ENDIF
    }
    if (all || idx == SetTerminatingChar || idx == GetTerminatingChar) {
        APPLY_INT_PARAM(params, "SA_TerminationChar", m_TerminationChar, 0, 9, "m_TerminationChar= %d (from ",
                        ApplyParam::Output)
        ENDIF
    }
    if (all || idx == SetMeasFreq || idx == GetMeasFreq) {
        if (params.FindParameter("SA_MeasFrequency")) {
            int32 frequency = 0;
            if (!params.ExtractParameter("SA_MeasFrequency", frequency, 1, 40000, m_SensorErrorMsg, true)) {
                return ApplyParam::ShowError(*this, __FILE__, __LINE__, "APPLY_I2D_PARAM macro", "SA_MeasFrequency");
            }
            m_Samplerate.store(double(frequency));
            LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, classFuncParam.c_str(),
                             "m_Samplerate= %.0f (from SA_MeasFrequency)", double(frequency));
            m_SettingsChanged.store(true);
            ApplyParam::MarkOutputChanged(*this);
        }
    }
    if (all || idx == SetAverageValue || idx == GetAverageValue) {
        APPLY_INT_PARAM(params, "SA_Average", m_Average, 1, INT_MAX, "m_Average= %d (from ", ApplyParam::Output)
        ENDIF
    }
    if (all || idx == SetUnitBinary || idx == GetUnitBinary) {
        APPLY_DBL_PARAM(params, "SA_UnitBinary", m_ScalingFactor, -DBL_MAX, DBL_MAX, "m_ScalingFactor= %g (from ",
                        ApplyParam::Output)
        ENDIF
    }
    if (all || idx == SetTriggerInput || idx == GetTriggerInput) {
        APPLY_INT_PARAM(params, "SA_TriggerInDelay", m_TriggerInDelay, 0, 600000, "m_TriggerInDelay= %d (from ",
                        ApplyParam::Output)
        ENDIF
    }
    return ZKSensor::ApplySensorParams(params);
}

// ---------------------------------------------------------------------------
// Stream.

int SensorPRK4454::GetFrameType(const XJBinaryBuffer& line)
{
    return VeltraneStream::GetFrameType4454(m_OutputFormat.load(), line);
}

XJBinaryBuffer& SensorPRK4454::ConvertASCII2Float(const uint8* srcBuf, int32 srcLen, XJBinaryBuffer& rest)
{
    static const char* const kLocation = "SensorPRK4454::ConvertASCII2Float";
    LogSensorMessage(SENSORLOG_LOW, XJLOG_TRACE, kLocation, "Enter, this= %lpPtr, srcBuf= %lpPtr, srcLen= %d",
                     static_cast<void*>(this), static_cast<const void*>(srcBuf), int(srcLen));
    LogSensorData(SENSORLOG_LOW, kLocation, "m_DriverData <h>", m_DriverData.GetLength(), m_DriverData.c_str());
    LogSensorData(SENSORLOG_LOW, kLocation, "srcBuf <h>", srcLen, srcBuf);
    XJBinaryBuffer pending(std::move(m_DriverData));
    pending.Append(reinterpret_cast<const char*>(srcBuf), srcLen);
    m_DriverData.Empty();
    m_DriverData.GetAppendBuffer(4 * pending.GetLength(), 0.5);
    VeltraneStream::Format4454 format;
    format.format = m_OutputFormat.load();
    format.content = m_OutputContent.load();
    format.terminator = m_TerminationChar.load();
    format.scaling = m_ScalingFactor.load();
    const VeltraneStream::ConvertResult result =
        VeltraneStream::Convert4454(format, pending.c_buf(), pending.GetLength(), m_DriverData);
    if (result.syncLost > 0) {
        XJStringA text;
        text.Format("Synchronization lost: %d bytes.", int(result.syncLost));
        m_SensorErrorMsgAsync.SetError(ERR_WARNING, kLocation, text);
    }
    rest.Assign(pending.c_str() + result.restStart, pending.GetLength() - result.restStart);
    LogSensorMessage(SENSORLOG_LOW, XJLOG_TRACE, kLocation, "Leave");
    return m_DriverData;
}
