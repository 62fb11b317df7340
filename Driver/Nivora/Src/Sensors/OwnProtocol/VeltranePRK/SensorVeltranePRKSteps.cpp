// Steps the rangefinder models share around their own commands: the stop
// in front of a command while the module streams, the wait at the stop,
// the baud-rate change the module may not echo, the reading of answers up
// to their texts, the stream members of a setting and the stream's
// conversion frame.
#include "Base/DriverUtil.h"
#include "Base/XJAutoLock.h"
#include "Src/Core/SensorApplyParams.h"
#include "Src/Interfaces/HWInterface.h"
#include "Src/Sensors/OwnProtocol/VeltranePRK/SensorVeltranePRK.h"

#include <algorithm>
#include <chrono>
#include <cstring>

// Assign replaces whatever the buffer held, so a half-built command from an earlier attempt does
// not survive. The arguments go directly behind the keyword, and a separator the module needs
// between them has to be part of args already.
ERR_CODE SensorVeltranePRK::AssembleCommand(XJBinaryBuffer& command, const XJStringA& keyword, const XJStringA& args)
{
    command.Assign(keyword.c_str(), keyword.GetLength());
    command.Append(args.c_str(), args.GetLength());
    command += '\r';
    return VerifyNoSensorError();
}

// With own true the model's keyword is assembled straight away. With own false the family's
// builder gets the first try, and keyword and args count only if it does not know the command.
ERR_CODE SensorVeltranePRK::FinishModelCommand(ParamExchange& params, XJBinaryBuffer& command, bool own,
                                               const XJStringA& keyword, const XJStringA& args)
{
    if (!own) {
        const ERR_CODE r = BuildFamilyCommand(params, command);
        // The return code alone does not decide. ERR_FUNCTION_NOT_SUPPORTED together with a
        // recorded sensor error is a real failure and is returned, so that the model's line does
        // not cover it up.
        if (r != ERR_FUNCTION_NOT_SUPPORTED || m_SensorErrorMsg.HasError()) {
            return r;
        }
    }
    return AssembleCommand(command, keyword, args);
}

// The limit is the line's bits per second divided by the bits of one frame. At 115200 Bd with 10
// bits per character and 8 bytes per frame it is 115200 / 80 = 1440 frames per second: a desired
// 2000 comes back as 1440, a desired 100 unchanged.
double SensorVeltranePRK::CalcDatarateOfBaudrate(double desiredDatarate)
{
    const XJStringA location = XJStringA::FormatS("%s::CalcDatarateOfBaudrate", m_Model.className);
    HWInterface* dataIf = DataHWDev();
    const int32 baudrate = dataIf ? dataIf->GetBaudrate() : 0;
    const int32 bitsPerByte = dataIf ? dataIf->GetBitsPerCharacter() : 0;
    const int32 bytesPerFrame = BytesPerFrameFromSensor();
    LogSensorMessage(SENSORLOG_LOW, XJLOG_TRACE, location.c_str(),
                     "Enter, this= %lpPtr, baudrate= %d, bitsPerByte= %d, bytesPerFrameFromSensor= %d",
                     static_cast<void*>(this), int(baudrate), int(bitsPerByte), int(bytesPerFrame));
    double rate = desiredDatarate;
    // Without a data interface, or with a frame size not known yet, there is no limit to work out.
    // The desired rate then passes through as it is, and the division never sees a zero.
    if (baudrate > 0 && bitsPerByte > 0 && bytesPerFrame > 0) {
        const double limit = double(baudrate) / (double(bytesPerFrame) * double(bitsPerByte));
        rate = limit < desiredDatarate ? limit : desiredDatarate;
    }
    LogSensorMessage(SENSORLOG_LOW, XJLOG_TRACE, location.c_str(), "Leave, return desiredDatarate (%.3f)", rate);
    return rate;
}

// The log line shows the rate before the limit is applied; the value returned is what SetDatarate
// makes of the limited one.
double SensorVeltranePRK::SetDesiredDatarate(double desired, const char* location)
{
    LogSensorMessage(SENSORLOG_LOW, XJLOG_TRACE, location,
                     "Leave, newDatarate= %.3f, return SetDatarate (CalcDatarateOfBaudrate())", desired);
    return SetDatarate(CalcDatarateOfBaudrate(desired), false);
}

// Matches the size of m_LastValid, which is indexed by value position 0..3; the two have to change
// together.
int32 SensorVeltranePRK::MaxValuesPerFrame()
{
    return 4;
}

// ---------------------------------------------------------------------------
// Sending.

ERR_CODE SensorVeltranePRK::StopTrackingFirst(ParamExchange& params, const char* location, const char* reason,
                                              bool copyClearSend)
{
    LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, location, reason);
    // Asked before the stop, which ends the arriving mode.
    const bool streaming = CheckDataOn();
    // The stop runs on a parameter set of its own, so its results do not mix with those of the
    // command still to be sent. IP_ClearSendBuffer is handed over only if the caller gave it.
    ParamExchange stop(XJStringA("StopTracking"));
    if (copyClearSend) {
        if (const ParamExchange::Entry* e = params.FindParameter("IP_ClearSendBuffer")) {
            stop.SetParameterEntry(*e, true);
        }
    } else if (params.FindParameter("IP_ClearSendBuffer")) {
        // Here the caller's value is reduced to 0 or 1 before it is passed on, whereas the branch
        // above hands over the entry unchanged.
        bool clearSend = false;
        SHOW_SENSOR_ERROR(params.ExtractParameter("IP_ClearSendBuffer", clearSend, m_SensorErrorMsg, true));
        stop.SetParameter("IP_ClearSendBuffer", int32_t(clearSend ? 1 : 0), true);
    }
    const ERR_CODE r = CallSensorCmdInPlace(location, stop, nullptr);
    if (r != 0) {
        // The stop's own command entry is removed first; otherwise the copy would put it into the
        // caller's set, which belongs to a different command.
        stop.RemoveParameter("S_Command");
        params.CopyParameters(stop, true);
        return r;
    }
    // The stop has already carried the caller's clear request, so the command that follows must
    // not clear the send buffer again.
    params.SetParameter("IP_ClearSendBuffer", int32_t(0), true);
    // The frames of the stream that the stop kept, and those it sent until it
    // ended, go with the command's clear and its answer wait.
    if (streaming) {
        m_StreamRanIntoCommand.store(true);
    }
    return 0;
}

// Adds IP_ClearRingBuffer= 0 only for StopTracking and only if the caller left it out. An explicit
// value from the caller wins.
void SensorVeltranePRK::KeepDataAtStop(ParamExchange& params, SCmd_t cmdIdx)
{
    if (cmdIdx == StopTracking && !params.FindParameter("IP_ClearRingBuffer")) {
        params.SetParameter("IP_ClearRingBuffer", int32_t(0), true);
    }
}

// ---------------------------------------------------------------------------
// Answers.

ERR_CODE SensorVeltranePRK::WaitSteps(ParamExchange& params, AnswerWait& wait, std::initializer_list<WaitStep> steps,
                                      int& offset)
{
    // The offset is carried from one step to the next, so each text is looked for behind the place
    // where the one before was found. The steps also draw on the same wait budget: a slow first
    // text leaves less time for the second.
    for (const WaitStep& step : steps) {
        const int r = WaitText(params, wait, step.text, step.deleteBefore, false, &offset);
        if (r != 0) {
            return OnReadAnswerError(params, r, step.error, nullptr);
        }
    }
    return 0;
}

// Expects the command interface to be there already. The offset of whichever text was found is
// where the search for the line's end begins, so a CR LF in front of the identification does not
// count as its end.
ERR_CODE SensorVeltranePRK::ReadIdentification(ParamExchange& params, AnswerWait& wait, const char* const (&texts)[2],
                                               const char* error, const char* location)
{
    HWInterface* cmd = CmdHWDev();
    int offset = 0;
    const int r = cmd->WaitForAnyOf(texts, 2, &wait.timeout, &offset, nullptr, false);
    if (r != 0) {
        return OnReadAnswerError(params, r, error, nullptr);
    }
    const ERR_CODE e = WaitSteps(params, wait, {{"\r\n", false, "Waiting for '<CRLF>'"}}, offset);
    // The offset points at the CR, and the 2 takes in CR and LF: with the line's end at offset 20,
    // 22 bytes are read.
    return e != 0 ? e : FinishAnswer(params, wait, offset + 2, location);
}

// The first step drops what came before "reset device"; the second keeps the bytes in front of its
// text, so the complete answer spans both. The length adds the last text itself: 5 characters
// found at offset 40 give 45 bytes.
ERR_CODE SensorVeltranePRK::ReadColdStart(ParamExchange& params, AnswerWait& wait, const char* last, const char* error,
                                          const char* location)
{
    int offset = 0;
    const ERR_CODE r =
        WaitSteps(params, wait, {{"reset device", true, "Waiting for 'reset device'"}, {last, false, error}}, offset);
    return r != 0 ? r : FinishAnswer(params, wait, offset + int(std::strlen(last)), location);
}

ERR_CODE SensorVeltranePRK::StopWait(ParamExchange& params, AnswerWait& wait, const char* location,
                                     double (*streamWait)(double waitMs, double rate), bool flushStream)
{
    // At most 50 ms of the budget go into this wait and the remainder is set aside. A time-out of
    // 200 ms splits into 50 and 150; one of 30 ms is used whole and leaves no rest.
    double waitMs = wait.timeout;
    double rest = 0.0;
    if (waitMs > 50.0) {
        rest = waitMs - 50.0;
        waitMs = 50.0;
    }
    const double rate = m_TimestampHelper.ExpectedDatarate();
    // The model's streamWait is asked only while data arrives continuously at a known rate, since
    // it works from that rate.
    if (m_TimestampHelper.GetDataArrivingMode() == TimestampHelper::Continuous && rate > 0.0) {
        waitMs = streamWait(waitMs, rate);
    }
    LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, location, "Wait= %.3f ms at StopTracking", waitMs);
    HWInterface* dataIf = DataHWDev();
    const auto start = std::chrono::steady_clock::now();
    if (dataIf && dataIf->m_RingBuffer.GetDataEvent().IsCreated()) {
        XJEvent& event = dataIf->m_RingBuffer.GetDataEvent();
        // Reset before waiting, so that a signal left from data that arrived earlier does not end
        // the wait at once. The clamp keeps a negative time out of the unsigned cast, which drops
        // fractions of a millisecond.
        event.Reset();
        event.Wait(uint32(waitMs > 0.0 ? waitMs : 0.0));
    } else if (waitMs > 0.0) {
        SleepMs(waitMs);
    }
    // Measured before the flush below, whose time is therefore not charged to the budget.
    const double elapsed = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    const double remaining = waitMs - elapsed;
    if (flushStream && !ProcessReadDataToRingBuffer(nullptr, 0, nullptr, 0.0)) {
        return ShowSensorError(__FILE__, __LINE__, "ProcessReadDataToRingBuffer (nullptr, 0, nullptr, 0.0)");
    }
    if (rest + remaining <= 0.0) {
        return OnReadAnswerError(params, ERR_TIMEOUT_READING_FROM_SENSOR, "Sleeping at", nullptr);
    }
    // Time not used goes back into the budget: with 50 and 150 ms, an event after 12 ms leaves 150
    // + 38 = 188 ms.
    wait.timeout = rest + remaining;
    // Nothing is read at a stop, so the answer is set empty and none from an earlier command
    // remains in the parameters.
    params.SetParameter("SA_CompleteAnswer", XJStringA(), true);
    return LogTimeoutAndLeave(params, location, "(StopTracking)", wait.complete, wait.timeout);
}

ERR_CODE SensorVeltranePRK::ReadBaudrateAnswer(ParamExchange& params, const char* location)
{
    HWInterface* cmd = CmdHWDev();
    if (!cmd) {
        return m_SensorErrorMsg.SetError(ERR_NOT_OPEN, location, "");
    }
    AnswerWait wait;
    if (BeginAnswerWait(params, wait) != 0) {
        // The AnswerTaken guard is created only further down, so this early exit has to tell the
        // interface itself.
        cmd->AnswerReceived();
        return m_SensorErrorMsg.GetErrorCode();
    }
    int offset = 0;
    const int r = WaitText(params, wait, "BR", true, false, &offset);
    if (r == 0) {
        return ReadFamilyAnswer(params);
    }
    AnswerTaken taken(cmd);
    if (r != ERR_TIMEOUT_READING_FROM_SENSOR) {
        return OnReadAnswerError(params, r, "Waiting for 'BR'", nullptr);
    }
    // No echo: the command sent stands in for the answer.
    XJBinaryBuffer answer;
    // The command sent ends in CR; the LF added below gives it the line end of a real echo, so the
    // normal answer check can work on it.
    SHOW_SENSOR_ERROR(params.ExtractParameter("SP_CmdStr", answer, m_SensorErrorMsg, true));
    answer += '\n';
    params.SetParameter("SA_CompleteAnswer", answer, true);
    // The time-out is expected here and must not stay behind as an error of the interface.
    cmd->ClearHWError();
    if (!ProcessReadDataToRingBuffer(nullptr, 0, nullptr, 0.0)) {
        return ShowSensorError(__FILE__, __LINE__, "ProcessReadDataToRingBuffer (nullptr, 0, nullptr, 0.0)");
    }
    m_BaudrateStandIn = true;
    // Both times grow by half the complete budget, which keeps the time used the same: with 1000
    // ms complete and 0 left, they become 1500 and 500, still 1000 ms used.
    return LogTimeoutAndLeave(params, location, "(Set_Baudrate)", 1.5 * wait.complete,
                              wait.timeout + 0.5 * wait.complete);
}

ERR_CODE SensorVeltranePRK::InterpretBaudrateAnswer(ParamExchange& params, const char* location, bool reportKeptRate)
{
    // Taken before the answer is interpreted, which may move the port to the new rate; this is the
    // rate to go back to.
    const int32 oldRate = CmdHWDev() ? CmdHWDev()->GetBaudrate() : 0;
    const bool standIn = m_BaudrateStandIn;
    // Cleared before anything can fail, so the flag holds for this one answer and cannot affect a
    // later change of rate.
    m_BaudrateStandIn = false;
    const ERR_CODE r = InterpretFamilyAnswer(params);
    if (r != 0 || !standIn) {
        return r;
    }
    // The module did not echo: the new rate counts only when it answers there.
    ParamExchange check(XJStringA("Get_Info"));
    if (CallSensorCmd(location, params, check, nullptr) == 0) {
        return VerifyNoSensorError();
    }
    // The error of the failed Get_Info is removed so that it does not mix with the result of
    // switching the port back. A time-out of the rate change itself is set at the end.
    m_SensorErrorMsg.Clear();
    params.SetParameter("IP_Baudrate", int32_t(oldRate), true);
    LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_ERROR, location, "No answer at the new rate, IP_Baudrate= %d",
                     int(oldRate));
    const ERR_CODE restored = CheckHWParameter(params, true);
    if (restored != 0) {
        return restored;
    }
    // Read before SA_SensorBaudrate may be overwritten with the old rate, because the error text
    // names both. A missing value is tolerated and shows as 0.
    int32 asked = 0;
    ErrorMsgNoError ignored;
    params.ExtractParameter("SA_SensorBaudrate", asked, ignored, false);
    if (reportKeptRate) {
        params.SetParameter("SA_SensorBaudrate", int32_t(oldRate), true);
    }
    XJStringA text;
    text.Format("No answer from sensor at %d Bd after Set_Baudrate, kept %d Bd", int(asked), int(oldRate));
    return m_SensorErrorMsg.SetError(ERR_TIMEOUT_READING_FROM_SENSOR, location, text);
}

// ---------------------------------------------------------------------------
// Settings and stream.

ERR_CODE SensorVeltranePRK::ApplyStreamMembers(ParamExchange& params, const XJStringA& classFuncParam, SCmd_t idx,
                                               int32 maxFrequency, const char* frequencyLog, int32 maxAverage)
{
    // Only the four settings mark the sensor data as changed here; queries and parameter lists
    // just bring the members up to date.
    if (idx == SetOutputFormat || idx == SetTerminatingChar || idx == SetAverageValue || idx == SetMeasFreq) {
        SetSensorDataChanged(params);
    }
    // A parameter list and the answer to a reset can carry all of these values, so they pass
    // through every block below.
    const bool all = idx == GetAllParameters || idx == ResetParameters;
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
    if ((all || idx == SetMeasFreq || idx == GetMeasFreq) && params.FindParameter("SA_MeasFrequency")) {
        // An answer without a frequency leaves the sample rate alone; one outside 1..maxFrequency
        // is an error. The log format must take a floating-point value, since the frequency is
        // passed to it as a double.
        int32 frequency = 0;
        if (!params.ExtractParameter("SA_MeasFrequency", frequency, 1, maxFrequency, m_SensorErrorMsg, true)) {
            return ApplyParam::ShowError(*this, __FILE__, __LINE__, "APPLY_I2D_PARAM macro", "SA_MeasFrequency");
        }
        m_Samplerate.store(double(frequency));
        LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, classFuncParam.c_str(), frequencyLog, double(frequency));
        m_SettingsChanged.store(true);
        ApplyParam::MarkOutputChanged(*this);
    }
    if (all || idx == SetAverageValue || idx == GetAverageValue) {
        APPLY_INT_PARAM(params, "SA_Average", m_Average, 1, maxAverage, "m_Average= %d (from ", ApplyParam::Output)
        ENDIF
    }
    return 0;
}

int SensorVeltranePRK::GetFrameType(const XJBinaryBuffer& line)
{
    return m_Model.frameType(*this, line);
}

XJBinaryBuffer& SensorVeltranePRK::ConvertASCII2Float(const uint8* srcBuf, int32 srcLen, XJBinaryBuffer& rest)
{
    return ConvertPending(srcBuf, srcLen, rest, m_Model.convertGrowth, m_ConvertLocation.c_str(), m_Model.convert);
}

// The caller has to hold the data buffer lock. On entry m_DriverData holds the unconverted bytes
// of the last call, on return the new records. The caller must take the records and put rest back
// into m_DriverData before the next call, or a frame split between two reads is lost.
XJBinaryBuffer& SensorVeltranePRK::ConvertPending(const uint8* srcBuf, int32 srcLen, XJBinaryBuffer& rest, int32 growth,
                                                  const char* location, StreamConverter convert)
{
    LogSensorMessage(SENSORLOG_LOW, XJLOG_TRACE, location, "Enter, this= %lpPtr, srcBuf= %lpPtr, srcLen= %d",
                     static_cast<void*>(this), static_cast<const void*>(srcBuf), int(srcLen));
    LogSensorData(SENSORLOG_LOW, location, "m_DriverData <h>", m_DriverData.GetLength(), m_DriverData.c_str());
    LogSensorData(SENSORLOG_LOW, location, "srcBuf <h>", srcLen, srcBuf);
    // The old bytes go in front of the new ones, so a frame cut at the end of the last read is
    // whole again. Empty() then gives the moved-from buffer a defined state before records are
    // appended.
    XJBinaryBuffer pending(std::move(m_DriverData));
    pending.Append(reinterpret_cast<const char*>(srcBuf), srcLen);
    m_DriverData.Empty();
    // Room for the records is requested up front: a growth of 4 and 100 pending bytes ask for 400.
    m_DriverData.GetAppendBuffer(growth * pending.GetLength(), 0.5);
    const VeltraneStream::ConvertResult result = convert(*this, pending.c_buf(), pending.GetLength(), m_DriverData);
    if (result.syncLost > 0) {
        // The bytes no data call has told yet join these: the same text
        // again would be held once, and these bytes go untold.
        const XJStringA mark = XJStringA::FormatS("%s, Synchronization lost: ", location);
        XJAutoLock lock(m_IfLock);
        // A line dropped here had not been reported yet, so its bytes are added to the new loss:
        // 12 untold and 5 new give 17. If none was pending, the count starts again at 5. The cap
        // at INT32_MAX keeps the sum within the int the text prints.
        const int64 before = DropAsyncLines(ERR_WARNING, mark.c_str()) ? m_SyncLostUntold : 0;
        m_SyncLostUntold = std::min<int64>(before + result.syncLost, INT32_MAX);
        XJStringA text;
        text.Format("Synchronization lost: %d bytes.", int(m_SyncLostUntold));
        m_SensorErrorMsgAsync.SetError(ERR_WARNING, location, text);
    }
    // Everything from restStart on is still unconverted: with 30 bytes pending and restStart 24,
    // the last 6 are handed back. If all was converted, rest becomes empty.
    rest.Assign(pending.c_str() + result.restStart, pending.GetLength() - result.restStart);
    LogSensorMessage(SENSORLOG_LOW, XJLOG_TRACE, location, "Leave");
    return m_DriverData;
}
