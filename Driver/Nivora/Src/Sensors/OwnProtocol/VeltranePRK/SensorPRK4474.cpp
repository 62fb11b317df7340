#include "Src/Sensors/OwnProtocol/VeltranePRK/SensorPRK4474.h"

#include "Base/DriverUtil.h"
#include "Src/Core/SensorApplyParams.h"
#include "Src/Core/SensorFactory.h"
#include "Src/Interfaces/HWInterface.h"
#include "Src/Sensors/OwnProtocol/VeltranePRK/VeltraneStream.h"

#include <algorithm>
#include <cctype>
#include <cfloat>
#include <chrono>
#include <cstring>

NIVORA_REGISTER_SENSOR_CLASS(SensorPRK4474::kType, SensorPRK4474);

namespace {

const char* const kPRK4474Autostart[28] = {"ID", "DM", "DT", "DF", "VM", "VT", "TP", "HW", "PA", "MF",
                                           "TD", "SA", "SF", "MW", "OF", "SE", "Q1", "Q2", "QA", "BR",
                                           "SD", "TE", "BB", "AB", "SC", "PL", "AS", "ID?"};

bool SameLetters4474(const char* a, const char* b, size_t n)
{
    for (size_t i = 0; i < n; ++i) {
        if (!a[i] || std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}

VeltraneStream::Format4474 CurrentFormat(const SensorPRK4474& s)
{
    VeltraneStream::Format4474 f;
    f.format = s.m_OutputFormat.load();
    f.content = s.m_OutputContent.load();
    f.terminator = s.m_TerminationChar.load();
    f.speed = s.SpeedActive();
    return f;
}

}  // namespace

SensorPRK4474::SensorPRK4474(XJLogFileList& parentLogs) : SensorVeltranePRK(parentLogs) {}

const char* SensorPRK4474::AutostartKeyword(int32 value)
{
    return value >= 0 && value < 28 ? kPRK4474Autostart[value] : nullptr;
}

void SensorPRK4474::Init()
{
    m_DistanceTracking.store(true);
    m_SpeedMeasure.store(false);
    m_SpeedTracking.store(false);
    LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, "SensorPRK4474::Init",
                     "set m_DistanceTracking= true, m_SpeedMeasure= m_SpeedTracking= false");
    m_Average.store(0);
}

ERR_CODE SensorPRK4474::Open(ParamExchange& params)
{
    if (!m_SensorOpen.load()) {
        // A refused second open changes nothing.
        Init();
    }
    return SensorVeltranePRK::Open(params);
}

ERR_CODE SensorPRK4474::DetectSensor(ParamExchange& params, bool findSimilarSensors, double* specialTimeout)
{
    m_DistanceTracking.store(true);
    LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, "SensorPRK4474::DetectSensor", "set m_DistanceTracking= true");
    return SensorVeltranePRK::DetectSensor(params, findSimilarSensors, specialTimeout);
}

// ---------------------------------------------------------------------------
// Rates, frames and values.

double SensorPRK4474::CalcDatarate()
{
    static const char* const kLocation = "SensorPRK4474::CalcDatarate";
    const bool distance = m_DistanceTracking.load();
    const bool speed = m_SpeedTracking.load();
    const int32 average = m_Average.load();
    LogSensorMessage(SENSORLOG_LOW, XJLOG_TRACE, kLocation,
                     "Enter, this= %lpPtr, m_DistanceTracking= %s, m_SpeedTracking= %s, m_Average= %d",
                     static_cast<void*>(this), BoolToText(distance), BoolToText(speed), int(average));
    double rate = 0.0;
    if (distance || speed) {
        rate = average > 0 ? m_Samplerate.load() / double(average) : 0.0;
        if (speed) {
            rate /= 25.0;
        }
    }
    LogSensorMessage(SENSORLOG_LOW, XJLOG_TRACE, kLocation,
                     "Leave, newDatarate= %.3f, return SetDatarate (CalcDatarateOfBaudrate())", rate);
    return SetDatarate(CalcDatarateOfBaudrate(rate), false);
}

double SensorPRK4474::CalcDatarateOfBaudrate(double newDatarate)
{
    static const char* const kLocation = "SensorPRK4474::CalcDatarateOfBaudrate";
    HWInterface* dataIf = DataHWDev();
    const int32 baudrate = dataIf ? dataIf->GetBaudrate() : 0;
    const int32 bitsPerByte = dataIf ? dataIf->GetBitsPerCharacter() : 0;
    const int32 bytesPerFrame = BytesPerFrameFromSensor();
    LogSensorMessage(SENSORLOG_LOW, XJLOG_TRACE, kLocation,
                     "Enter, this= %lpPtr, baudrate= %d, bitsPerByte= %d, bytesPerFrameFromSensor= %d",
                     static_cast<void*>(this), int(baudrate), int(bitsPerByte), int(bytesPerFrame));
    double rate = newDatarate;
    if (baudrate > 0 && bitsPerByte > 0 && bytesPerFrame > 0) {
        const double limit = double(baudrate) / (double(bytesPerFrame) * double(bitsPerByte));
        if (limit < newDatarate) {
            rate = limit;
        }
    }
    LogSensorMessage(SENSORLOG_LOW, XJLOG_TRACE, kLocation, "Leave, return desiredDatarate (%.3f)", rate);
    return rate;
}

double SensorPRK4474::ErrorValue(int32 rawValue, int32, int32)
{
    switch (rawValue) {
    case 2:
        return -10000000004.0;
    case 4:
        return -10000000032.0;
    default:
        return -10000000000.0;
    }
}

ERR_CODE SensorPRK4474::ErrorValueText(ParamExchange& params)
{
    params.SetParameter("SA_SensorErrorValueText",
                        XJStringA("-4: DE02: No distance/target identified\r\n-32: DE04: Laser defective\r\n"), true);
    return ZKSensor::ErrorValueText(params);
}

int32 SensorPRK4474::MaxValuesPerFrame()
{
    return 4;
}

int32 SensorPRK4474::ValueOutputIndex(int32 valueIndex)
{
    return VeltraneStream::OutputIndex4474(valueIndex, m_OutputContent.load(), SpeedActive());
}

int32 SensorPRK4474::BytesPerFrameFromSensor()
{
    return VeltraneStream::BytesPerFrame4474(m_OutputFormat.load(), m_OutputContent.load(), SpeedActive());
}

int32 SensorPRK4474::ValsPerFrameFromSensor()
{
    return VeltraneStream::ValuesPerFrame4474(m_OutputContent.load(), SpeedActive());
}

XJStringA SensorPRK4474::DataConvHint()
{
    return SensorVeltranePRK::DataConvHint();
}

ERR_CODE SensorPRK4474::GetTransmittedDataInfo(ParamExchange& params)
{
    const int32 content = m_OutputContent.load();
    const int32 format = m_OutputFormat.load();
    const double factor = m_ScalingFactor.load();
    double low = -5000.0;
    double high = 5000.0;
    if (format == 2) {
        low = -524.288;
        high = 524.287;
    } else if (format == 1) {
        low = -1048.576;
        high = 5000.0;
    }
    const bool unitless = factor != 1.0;
    int32 n = 0;
    if (SpeedActive()) {
        AddTransmittedValueInfo(params, ++n, 0, 1, "Error values", "Speed (scaled)", "", unitless ? "" : "m/s", "", 0.0,
                                4.0, 2.0 * factor, low, high);
    }
    if (content >= 0 && content <= 3) {
        AddTransmittedValueInfo(params, ++n, 1, 1, "Error values", "Distance (scaled)", "", unitless ? "" : "m", "",
                                0.0, 4.0, 2.0 * factor, low, high);
        if (content == 1 || content == 3) {
            AddTransmittedValueInfo(params, ++n, 2, 0, "-", "Signal strength (scaled)", "", "", "", 0.0, 0.0, 0.0, 0.0,
                                    6000.0);
        }
        if (content == 2 || content == 3) {
            AddTransmittedValueInfo(params, ++n, 3, 0, "-", "Temperature (scaled)", "",
                                    "\xC2\xB0"
                                    "C",
                                    "", 0.0, 0.0, 5.0, -50.0, 150.0);
        }
    } else if (n > 0) {
        // Without a known content the frame carries no values at all.
        n = 0;
    }
    params.SetParameter("IA_ValuesPerFrame", int32_t(n), true);
    return ZKSensor::GetTransmittedDataInfo(params);
}

ERR_CODE SensorPRK4474::GetSensorProperties(ParamExchange& params)
{
    params.SetParameter("CA_MaximumDatarate", 2000.0, false);
    params.SetParameter("CA_SupportedBaudrates", SupportedBaudratesText(), false);
    return SensorVeltranePRK::GetSensorProperties(params);
}

// ---------------------------------------------------------------------------
// Commands.

ERR_CODE SensorPRK4474::BuildCommand(ParamExchange& params, XJBinaryBuffer& command)
{
    XJStringA keyword;
    const SCmd_t idx = FindSensorCmd(params, &keyword);
    SHOW_SENSOR_ERROR_TEXT("const SCmd_t cmdIdx= FindSensorCmd (paramExchange, &cmdStr)");
    XJStringA args;
    switch (idx) {
    case 20:  // Set_FormatSSI
        AddIntParameter(params, args, "SP_SSIFormat");
        break;
    case SetMeasureWindow:
        AddDoubleParameter(params, args, "SP_WindowMin", "%f", false);
        AddDoubleParameter(params, args, "SP_WindowMax", "%f", false);
        break;
    case SetAutostart: {
        const int32 value = params.ExtractParameter("SP_AutostartCommand", int32_t(0), int32_t(27), m_SensorErrorMsg);
        SHOW_SENSOR_ERROR_TEXT("SP_AutostartCommand");
        args = AutostartKeyword(value);
        break;
    }
    case 82:  // Set_PilotLaser
        AddIntParameter(params, args, "SP_PilotLaser");
        break;
    case 92:  // Set_HeaterThreshold
        AddIntParameter(params, args, "SP_HeaterThresholdValueX");
        AddIntParameter(params, args, "SP_HeaterThresholdValueY");
        break;
    default: {
        const ERR_CODE r = SensorVeltranePRK::BuildCommand(params, command);
        if (r != ERR_FUNCTION_NOT_SUPPORTED || m_SensorErrorMsg.HasError()) {
            return r;
        }
        break;
    }
    }
    if (m_SensorErrorMsg.HasError()) {
        return m_SensorErrorMsg.GetErrorCode();
    }
    command.Assign(keyword.c_str(), keyword.GetLength());
    command.Append(args.c_str(), args.GetLength());
    command += '\r';
    return VerifyNoSensorError();
}

ERR_CODE SensorPRK4474::PrepareSending(ParamExchange& params, SCmd_t cmdIdx)
{
    static const char* const kLocation = "SensorPRK4474::PrepareSending";
    if (cmdIdx == StopTracking && !params.FindParameter("IP_ClearRingBuffer")) {
        // What arrived before the stop stays for the data path.
        params.SetParameter("IP_ClearRingBuffer", int32_t(0), true);
    }
    if (m_SpeedTracking.load() && cmdIdx != StopTracking) {
        return m_SensorErrorMsg.SetError(ERR_UNKNOWN_SENSOR_COMMAND, kLocation,
                                         "Sensor is in mode SpeedTracking (VT), only command StopTracking is allowed");
    }
    if (m_SpeedMeasure.load()) {
        m_SpeedMeasure.store(false);
        LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation, "m_SpeedMeasure==true, set m_SpeedMeasure= false");
        ApplyParam::MarkOutputChanged(*this);
    }
    if (m_DistanceTracking.load() && cmdIdx != StopTracking) {
        LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation,
                         "m_DistanceTracking==true, send command StopTracking");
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
    if (cmdIdx == SpeedMeasure) {
        m_SpeedMeasure.store(true);
        LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation,
                         "command SpeedMeasure (VM), set m_SpeedMeasure= true");
        ApplyParam::MarkOutputChanged(*this);
        SetSensorDataChanged(params);
    } else if (cmdIdx == SpeedTracking) {
        m_SpeedTracking.store(true);
        LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation,
                         "command SpeedTracking (VT), set m_SpeedTracking= true");
        ApplyParam::MarkOutputChanged(*this);
        SetSensorDataChanged(params);
    }
    return SensorVeltranePRK::PrepareSending(params, cmdIdx);
}

ERR_CODE SensorPRK4474::StopWait(ParamExchange& params, AnswerWait& wait)
{
    static const char* const kLocation = "SensorPRK4474::ReadAnswer";
    double waitMs = wait.timeout;
    double rest = 0.0;
    if (waitMs > 50.0) {
        rest = waitMs - 50.0;
        waitMs = 50.0;
    }
    const double rate = m_TimestampHelper.ExpectedDatarate();
    if (m_TimestampHelper.GetDataArrivingMode() == TimestampHelper::Continuous && rate > 0.0) {
        // The middle one of the three: two frame periods, but 10 ms at least
        // and no more than the wait.
        const double periods = 2000.0 / rate + 0.5;
        const double lowest = std::min({waitMs, 10.0, periods});
        const double highest = std::max({waitMs, 10.0, periods});
        waitMs = waitMs + 10.0 + periods - lowest - highest;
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
    if ((m_SpeedTracking.load() || m_DistanceTracking.load()) &&
        !ProcessReadDataToRingBuffer(nullptr, 0, nullptr, 0.0)) {
        return ShowSensorError(__FILE__, __LINE__, "ProcessReadDataToRingBuffer (nullptr, 0, nullptr, 0.0)");
    }
    if (rest + remaining <= 0.0) {
        return OnReadAnswerError(params, ERR_TIMEOUT_READING_FROM_SENSOR, "Sleeping at", nullptr);
    }
    wait.timeout = rest + remaining;
    params.SetParameter("SA_CompleteAnswer", XJStringA(), true);
    return LogTimeoutAndLeave(params, kLocation, "(StopTracking)", wait.complete, wait.timeout);
}

ERR_CODE SensorPRK4474::ReadAnswer(ParamExchange& params)
{
    static const char* const kLocation = "SensorPRK4474::ReadAnswer";
    XJStringA keyword;
    const SCmd_t idx = FindSensorCmd(params, &keyword);
    SHOW_SENSOR_ERROR_TEXT("const SCmd_t cmdIdx= FindSensorCmd (paramExchange)");
    m_BaudrateStandIn = false;
    if (idx != DistanceTriggered && idx != SpeedTracking && idx != StopTracking && idx != SetBaudrate &&
        idx != GetInfo && idx != GetAllParameters && idx != ResetParameters && idx != TriggerColdStart) {
        return SensorVeltranePRK::ReadAnswer(params);
    }
    HWInterface* cmd = CmdHWDev();
    if (!cmd) {
        return m_SensorErrorMsg.SetError(ERR_NOT_OPEN, kLocation, "");
    }
    struct Taken {
        HWInterface* hw;
        bool armed;
        ~Taken()
        {
            if (armed) {
                hw->AnswerReceived();
            }
        }
    };
    AnswerWait wait;
    if (BeginAnswerWait(params, wait) != 0) {
        cmd->AnswerReceived();
        return m_SensorErrorMsg.GetErrorCode();
    }
    int offset = 0;
    if (idx == SetBaudrate) {
        const int r = WaitText(params, wait, "BR", true, false, &offset);
        if (r == 0) {
            return SensorVeltranePRK::ReadAnswer(params);
        }
        Taken taken{cmd, true};
        if (r != ERR_TIMEOUT_READING_FROM_SENSOR) {
            return OnReadAnswerError(params, r, "Waiting for 'BR'", nullptr);
        }
        // No echo: the command sent stands in for the answer.
        XJBinaryBuffer answer;
        SHOW_SENSOR_ERROR(params.ExtractParameter("SP_CmdStr", answer, m_SensorErrorMsg, true));
        answer += '\n';
        params.SetParameter("SA_CompleteAnswer", answer, true);
        cmd->ClearHWError();
        if (!ProcessReadDataToRingBuffer(nullptr, 0, nullptr, 0.0)) {
            return ShowSensorError(__FILE__, __LINE__, "ProcessReadDataToRingBuffer (nullptr, 0, nullptr, 0.0)");
        }
        m_BaudrateStandIn = true;
        return LogTimeoutAndLeave(params, kLocation, "(Set_Baudrate)", 1.5 * wait.complete,
                                  wait.timeout + 0.5 * wait.complete);
    }
    Taken taken{cmd, true};
    switch (idx) {
    case StopTracking:
        return StopWait(params, wait);
    case SpeedTracking: {
        params.SetParameter("SA_CompleteAnswer", XJStringA(), true);
        // Bytes already there started the stream; they are its first
        // frames and stay for the data path.
        const int r = cmd->m_RingBuffer.BufferFilled() > 0
                          ? 0
                          : cmd->WaitForData(XJBinaryBuffer("\r", 1), &wait.timeout, &offset, false, true, false);
        if (r == 0 || r == ERR_NO_ANSWER_RECEIVED) {
            cmd->ClearHWError();
            return LogTimeoutAndLeave(params, kLocation, "(VT)", wait.complete, wait.timeout);
        }
        m_SpeedTracking.store(false);
        LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation,
                         "command SpeedTracking (VT) failed, set m_SpeedTracking= false");
        ApplyParam::MarkOutputChanged(*this);
        SetSensorDataChanged(params);
        return OnReadAnswerError(params, r, "Waiting for any answer after (VT)", nullptr);
    }
    case DistanceTriggered: {
        const int r = WaitText(params, wait, "external trigger on ...\r\n", true, false, &offset);
        if (r != 0) {
            return OnReadAnswerError(params, r, "Waiting for 'external trigger on ...<CRLF>'", nullptr);
        }
        return FinishAnswer(params, wait, 25, kLocation);
    }
    case GetInfo: {
        static const char* const kTexts[] = {"PRK4474", "LDM301"};
        int r = cmd->WaitForAnyOf(kTexts, 2, &wait.timeout, &offset, nullptr, false);
        if (r != 0) {
            return OnReadAnswerError(params, r, "Waiting for 'PRK4474' or 'LDM301'", nullptr);
        }
        r = WaitText(params, wait, "\r\n", false, false, &offset);
        if (r != 0) {
            return OnReadAnswerError(params, r, "Waiting for '<CRLF>'", nullptr);
        }
        return FinishAnswer(params, wait, offset + 2, kLocation);
    }
    case GetAllParameters:
    case ResetParameters: {
        int r = WaitText(params, wait, "measure frequency", true, false, &offset);
        if (r != 0) {
            return OnReadAnswerError(params, r, "Waiting for 'measure frequency'", nullptr);
        }
        r = WaitText(params, wait, "heater threshold levels", false, false, &offset);
        if (r == ERR_TIMEOUT_READING_FROM_SENSOR) {
            // A module without heater ends its list with the autostart line.
            cmd->ClearHWError();
            offset = 0;
            double atOnce = wait.timeout > 0.0 ? wait.timeout : 0.0;
            r = cmd->WaitForData(XJBinaryBuffer("autostart command", -1), &atOnce, &offset, false, wait.checkNoAnswer,
                                 false);
            wait.timeout = atOnce;
            if (r != 0) {
                return OnReadAnswerError(params, r, "Waiting for 'autostart command'", nullptr);
            }
        } else if (r != 0) {
            return OnReadAnswerError(params, r, "Waiting for 'autostart command'", nullptr);
        }
        r = WaitText(params, wait, "\r\n", false, false, &offset);
        if (r != 0) {
            return OnReadAnswerError(params, r, "Waiting for <CRLF> after 'autostart command'", nullptr);
        }
        return FinishAnswer(params, wait, offset + 2, kLocation);
    }
    default: {  // Trigger_ColdStart
        int r = WaitText(params, wait, "reset device", true, false, &offset);
        if (r != 0) {
            return OnReadAnswerError(params, r, "Waiting for 'reset device'", nullptr);
        }
        r = WaitText(params, wait, "wait...\r\n", false, false, &offset);
        if (r != 0) {
            return OnReadAnswerError(params, r, "Waiting for 'wait...<CRLF>' after reset device", nullptr);
        }
        return FinishAnswer(params, wait, offset + 9, kLocation);
    }
    }
}

ERR_CODE SensorPRK4474::InterpretAnswer(ParamExchange& params)
{
    static const char* const kLocation = "SensorPRK4474::InterpretAnswer";
    XJStringA keyword;
    const SCmd_t idx = FindSensorCmd(params, &keyword);
    SHOW_SENSOR_ERROR_TEXT("const SCmd_t cmdIdx= FindSensorCmd (paramExchange)");
    if (idx == SetBaudrate) {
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
        params.SetParameter("SA_SensorBaudrate", int32_t(oldRate), true);
        XJStringA text;
        text.Format("No answer from sensor at %d Bd after Set_Baudrate, kept %d Bd", int(asked), int(oldRate));
        return m_SensorErrorMsg.SetError(ERR_TIMEOUT_READING_FROM_SENSOR, kLocation, text);
    }
    const bool own = idx == 20 || idx == 21 || idx == SetMeasureWindow || idx == GetMeasureWindow ||
                     idx == SetMeasFreq || idx == GetMeasFreq || idx == 82 || idx == 83 || idx == 92 || idx == 93;
    if (!own) {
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
    case 20:
    case 21:
        i("SA_SSIFormat");
        break;
    case SetMeasureWindow:
    case GetMeasureWindow:
        d("SA_WindowMin");
        d("SA_WindowMax");
        break;
    case SetMeasFreq:
    case GetMeasFreq:
        i("SA_MeasFrequency");
        break;
    case 82:
    case 83:
        i("SA_PilotLaser");
        break;
    default:
        i("SA_HeaterThresholdValueX");
        i("SA_HeaterThresholdValueY");
        break;
    }
    if (!ok) {
        return m_SensorErrorMsg.GetErrorCode();
    }
    return VerifyNoSensorError();
}

ERR_CODE SensorPRK4474::InterpretAutostart(const char*& cursor, ParamExchange& paramsOut)
{
    int32 found = -1;
    if (cursor && SameLetters4474(cursor, "ID?", 3)) {
        found = 27;
        cursor += 1;
    } else if (cursor) {
        for (int32 value = 0; value < 27; ++value) {
            if (SameLetters4474(cursor, kPRK4474Autostart[value], 2)) {
                found = value;
                break;
            }
        }
    }
    if (cursor) {
        const size_t left = std::strlen(cursor);
        cursor += left >= 2 ? 2 : left;
    }
    paramsOut.SetParameter("SA_AutostartCommand", int32_t(found), true);
    return VerifyNoSensorError();
}

ERR_CODE SensorPRK4474::InterpretGetAllParameters(const char*& cursor, int32 length, ParamExchange& paramsOut)
{
    static const char* const kLocation = "SensorPRK4474::InterpretGetAllParameters";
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
        bool ok = true;
        if (key.IsEmpty() || has("reset parameter")) {
            continue;
        } else if (has("[MF]")) {
            ok = readInt("SA_MeasFrequency");
        } else if (has("[TD]")) {
            ok = readDbl("SA_TriggerDelay");
            SkipToken(v, " ");
            ok = ok && readInt("SA_TriggerEdge") && readInt("SA_TriggerMode");
        } else if (has("[SA]")) {
            ok = readInt("SA_Average");
        } else if (has("[SF]")) {
            ok = readDbl("SA_ScaleFactor");
        } else if (has("[MW]")) {
            ok = readDbl("SA_WindowMin") && readDbl("SA_WindowMax");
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
        } else if (has("[SC]")) {
            SkipToken(v, "(");
            ok = readInt("SA_SSIFormat");
        } else if (has("[PL]")) {
            ok = readInt("SA_PilotLaser");
        } else if (has("[AS]")) {
            SHOW_SENSOR_ERROR(InterpretAutostart(v, paramsOut));
        } else if (has("[HE]")) {
            ok = readInt("SA_HeaterThresholdValueX") && readInt("SA_HeaterThresholdValueY");
        }
        if (!ok) {
            return m_SensorErrorMsg.GetErrorCode();
        }
    }
    cursor += length;
    return VerifyNoSensorError();
}

ERR_CODE SensorPRK4474::ApplySensorParams(ParamExchange& params)
{
    static const char* const kLocation = "SensorPRK4474::ApplySensorParams";
    XJStringA classFuncParam;
    const SCmd_t idx = FormatApplyParams(classFuncParam, params, "SensorPRK4474");
    SHOW_SENSOR_ERROR_TEXT("const SCmd_t cmdIndex= FormatApplyParams (classFuncParam, parameters, \"SensorPRK4474\")");

    const bool all = idx == GetAllParameters || idx == ResetParameters;
    if (idx == SetOutputFormat || idx == SetTerminatingChar || idx == SetAverageValue || idx == SetMeasFreq) {
        SetSensorDataChanged(params);
    }
    switch (idx) {
    case DistanceTracking:
        m_DistanceTracking.store(true);
        LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation,
                         "m_DistanceTracking= true (from command DistanceTracking (DT))");
        SetArrivingMode(TimestampHelper::Continuous, kLocation);
        break;
    case SpeedTracking:
        m_SpeedTracking.store(true);
        LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation,
                         "m_SpeedTracking= true (from command SpeedTracking (VT))");
        SetArrivingMode(TimestampHelper::Continuous, kLocation);
        break;
    case StopTracking:
        m_DistanceTracking.store(false);
        m_SpeedTracking.store(false);
        LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation,
                         "m_DistanceTracking= m_SpeedTracking= false (from command StopTracking <ESC>)");
        ApplyParam::MarkOutputChanged(*this);
        SetArrivingMode(TimestampHelper::Stopped, kLocation);
        break;
    default:
        break;
    }
    if (all || idx == SetOutputFormat || idx == GetOutputFormat) {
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
            if (!params.ExtractParameter("SA_MeasFrequency", frequency, 1, 10000, m_SensorErrorMsg, true)) {
                return ApplyParam::ShowError(*this, __FILE__, __LINE__, "APPLY_I2D_PARAM macro", "SA_MeasFrequency");
            }
            m_Samplerate.store(double(frequency));
            LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, classFuncParam.c_str(),
                             "m_Samplerate= %.3f (from SA_MeasFrequency)", double(frequency));
            m_SettingsChanged.store(true);
            ApplyParam::MarkOutputChanged(*this);
        }
    }
    if (all || idx == SetAverageValue || idx == GetAverageValue) {
        APPLY_INT_PARAM(params, "SA_Average", m_Average, 1, 30000, "m_Average= %d (from ", ApplyParam::Output)
        ENDIF
    }
    if (idx == SetScaleFactor) {
        APPLY_DBL_PARAM(params, "SP_ScaleFactor", m_ScalingFactor, -DBL_MAX, DBL_MAX, "m_ScalingFactor= %g (from ",
                        ApplyParam::Output)
        ENDIF
    }
    if (all || idx == GetScaleFactor || idx == SetScaleFactor) {
        APPLY_DBL_PARAM(params, "SA_ScaleFactor", m_ScalingFactor, -DBL_MAX, DBL_MAX, "m_ScalingFactor= %g (from ",
                        ApplyParam::Output)
        ENDIF
    }
    return ZKSensor::ApplySensorParams(params);
}

// ---------------------------------------------------------------------------
// Stream.

int SensorPRK4474::GetFrameType(const XJBinaryBuffer& line)
{
    return VeltraneStream::GetFrameType4474(m_OutputFormat.load(), line);
}

bool SensorPRK4474::ExtractBinaryFrame(XJBinaryBuffer& piece, const XJBinaryBuffer& pending, int32& position)
{
    const VeltraneStream::Format4474 f = CurrentFormat(*this);
    const int kind = VeltraneStream::ExtractBinaryFrame4474(piece, pending.c_buf(), pending.GetLength(), position,
                                                            VeltraneStream::BytesPerFrame4474(2, f.content, f.speed),
                                                            VeltraneStream::TerminationString(f.terminator), m_Dropped);
    return kind == VeltraneStream::PieceFrame || kind == VeltraneStream::PieceLine;
}

void SensorPRK4474::AppendBinaryValue(XJBinaryBuffer& out, const XJBinaryBuffer& piece, int32& position, uint8 tag)
{
    VeltraneStream::AppendBinaryValue4474(out, piece.c_buf(), position, tag);
}

XJBinaryBuffer& SensorPRK4474::ConvertASCII2Float(const uint8* srcBuf, int32 srcLen, XJBinaryBuffer& rest)
{
    static const char* const kLocation = "SensorPRK4474::ConvertASCII2Float";
    LogSensorMessage(SENSORLOG_LOW, XJLOG_TRACE, kLocation, "Enter, this= %lpPtr, srcBuf= %lpPtr, srcLen= %d",
                     static_cast<void*>(this), static_cast<const void*>(srcBuf), int(srcLen));
    LogSensorData(SENSORLOG_LOW, kLocation, "m_DriverData <h>", m_DriverData.GetLength(), m_DriverData.c_str());
    LogSensorData(SENSORLOG_LOW, kLocation, "srcBuf <h>", srcLen, srcBuf);
    XJBinaryBuffer pending(std::move(m_DriverData));
    pending.Append(reinterpret_cast<const char*>(srcBuf), srcLen);
    m_DriverData.Empty();
    m_DriverData.GetAppendBuffer(3 * pending.GetLength(), 0.5);
    const VeltraneStream::ConvertResult result =
        VeltraneStream::Convert4474(CurrentFormat(*this), pending.c_buf(), pending.GetLength(), m_DriverData);
    if (result.syncLost > 0) {
        XJStringA text;
        text.Format("Synchronization lost: %d bytes.", int(result.syncLost));
        m_SensorErrorMsgAsync.SetError(ERR_WARNING, kLocation, text);
    }
    rest.Assign(pending.c_str() + result.restStart, pending.GetLength() - result.restStart);
    LogSensorMessage(SENSORLOG_LOW, XJLOG_TRACE, kLocation, "Leave");
    return m_DriverData;
}
