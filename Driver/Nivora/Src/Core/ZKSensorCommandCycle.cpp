// One exchange with the device, answer time-outs, and the sub-commands the
// driver runs inside a command, each with a share of a common time budget.
#include "Src/Core/ZKSensor.h"

#include "Base/DriverUtil.h"
#include "Src/Interfaces/HWInterface.h"

#include <cfloat>

namespace {

const double kMaxTimeout = 2147483647.0;

// Parameters of an answer as text: everything but the driver's control
// parameters and answers.
XJStringA AnswerText(const ParamExchange& params)
{
    XJStringA text;
    params.GetParametersAsText(text, true, true, true, true, false, true, true, false, true, true);
    return text;
}

XJStringA CommandOf(const ParamExchange& params)
{
    const ParamExchange::Entry* e = params.FindParameter("S_Command", ParamExchange::STRING);
    return e ? e->m_StringValue : XJStringA();
}

// The error-macro line of a failed sub-command; its code also when it left no text.
ERR_CODE EndFailedCall(ZKSensor& sensor, int line, ERR_CODE r)
{
    if (sensor.m_SensorErrorMsg.HasError()) {
        return sensor.ShowSensorError(__FILE__, line,
                                      "CallSensorCmd (__CLASS_FUNC__, outerParamExchange, localParamExchange, "
                                      "specialTimeout)");
    }
    return r;
}

}  // namespace

ERR_CODE ZKSensor::ExchangeSensorCommand(bool increase)
{
    static const char* const kLocation = "ZKSensor::ExchangeSensorCommand";
    HWInterface* cmdIf = CmdHWDev();
    if (increase) {
        const int32 depth = ++m_SensorCommandDepth;
        LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation, "Increase m_SensorCommandDepth to %d", int(depth));
        // A carrier's lock before the channel's: a box's own commands and
        // its hosted sensors' relayed ones take them in the same order.
        LockCommandExchange(true);
        if (cmdIf) {
            cmdIf->LockCommandChannel(true);
        }
        return ERR_NOERROR;
    }
    int32 depth = m_SensorCommandDepth.load();
    if (depth > 0) {
        depth = --m_SensorCommandDepth;
        LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation, "Decrease m_SensorCommandDepth to %d", int(depth));
    } else {
        LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_CRITICAL, kLocation,
                         "Error decreasing m_SensorCommandDepth, already %d", int(depth));
    }
    if (cmdIf) {
        cmdIf->LockCommandChannel(false);
    }
    LockCommandExchange(false);
    return ERR_NOERROR;
}

double ZKSensor::ExtractTimeout(ParamExchange& params, bool noDefault)
{
    static const char* const kLocation = "ZKSensor::ExtractTimeout";
    const bool hasCaller = params.FindParameter("CP_SensorAnswerTimeout") != nullptr;
    const bool hasInternal = params.FindParameter("CP_InternalSensorAnswerTimeout") != nullptr;
    double t;
    if (hasCaller) {
        t = params.ExtractParameter("CP_SensorAnswerTimeout", 0.0, kMaxTimeout, m_SensorErrorMsg);
    } else if (hasInternal) {
        t = params.ExtractParameter("CP_InternalSensorAnswerTimeout", 0.0, kMaxTimeout, m_SensorErrorMsg);
    } else {
        t = noDefault ? -1.0 : DefaultSensorAnswerTimeout();
    }
    const double frameTime = FrameTransferTime();
    if (m_SensorLogs && m_SensorLogs->IsLogging(SENSORLOG_MIDDLE, XJLOG_TRACE)) {
        XJStringA suffix;
        if (hasCaller && hasInternal) {
            suffix.Format(", CP_(Internal)SensorAnswerTimeout= %.3f (both exists!!)", t);
        } else if (hasCaller) {
            suffix.Format(", CP_SensorAnswerTimeout= %.3f", t);
        } else if (hasInternal) {
            suffix.Format(", CP_InternalSensorAnswerTimeout= %.3f", t);
        } else if (noDefault) {
            suffix.Format(", no timeout set (%.3f)", t);
        } else {
            suffix.Format(", DefaultSensorAnswerTimeout()= %.3f", t);
        }
        LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation,
                         "m_BaseLevelTimeout= %.3f, FrameTransferTime()= %.3f%s", m_BaseLevelTimeout, frameTime,
                         suffix.c_str());
    }
    if (t == -1.0) {
        return -1.0;
    }
    return t + m_BaseLevelTimeout + frameTime;
}

void ZKSensor::SetInternalAnswerTimeout(ParamExchange& params, double value, int32 mode)
{
    if (params.FindParameter("CP_SensorAnswerTimeout")) {
        return;
    }
    const double defaultTimeout = DefaultSensorAnswerTimeout();
    switch (mode) {
    case 0:
        params.SetParameter("CP_InternalSensorAnswerTimeout", value > defaultTimeout ? value : defaultTimeout, true);
        break;
    case 1:
        if (value > defaultTimeout) {
            params.SetParameter("CP_InternalSensorAnswerTimeout", value, true);
        }
        break;
    case 2:
        params.SetParameter("CP_InternalSensorAnswerTimeout", value, true);
        break;
    default:
        break;
    }
}

bool ZKSensor::CalcTimeoutForSubCommand(ParamExchange& outer, ParamExchange& local, double* specialTimeout)
{
    ErrorMsgNoError ignored;
    const bool hasOuter = outer.FindParameter("CP_SensorAnswerTimeout") != nullptr;
    const bool hasLocal = local.FindParameter("CP_SensorAnswerTimeout") != nullptr;
    double b = 0.0;
    double c = 0.0;
    if (hasOuter && !outer.ExtractParameter("CP_SensorAnswerTimeout", b, 0.0, kMaxTimeout, ignored, false)) {
        b = 0.0;
    }
    if (hasLocal && !local.ExtractParameter("CP_SensorAnswerTimeout", c, 0.0, kMaxTimeout, ignored, false)) {
        c = 0.0;
    }
    double e;
    if (specialTimeout) {
        e = *specialTimeout;
    } else if (hasLocal) {
        e = c;
    } else if (hasOuter) {
        e = b;
    } else {
        return false;
    }
    if (e == -DBL_MAX) {
        return false;
    }
    if (e <= 0.0) {
        XJStringA text;
        text.Format("Before command '%s' completeTimeout <= 0.000 ms (%.3f ms)!", CommandOf(local).c_str(), e);
        m_SensorErrorMsg.SetError(ERR_TIMEOUT_READING_FROM_SENSOR, "ZKSensor::CalcTimeoutForSubCommand", text);
        outer.SetParameter("SA_CompleteAnswer", XJStringA(), true);
        return false;
    }
    local.SetParameter("CP_SensorAnswerTimeout", e, true);
    return !hasLocal;
}

ERR_CODE ZKSensor::CallSensorCmd(const char* location, ParamExchange& outer, ParamExchange& local,
                                 double* specialTimeout)
{
    local.SetParameter("CP_CheckAsyncError", int32_t(0), true);
    const bool remove = CalcTimeoutForSubCommand(outer, local, specialTimeout);
    SHOW_SENSOR_ERROR_TEXT("const bool removeTimeout= CalcTimeoutForSubCommand (outerParamExchange, "
                           "localParamExchange, specialTimeout)");

    const ERR_CODE r = SensorCommand(local);

    ErrorMsgNoError ignored;
    double rest = 0.0;
    if (local.ExtractParameter("CP_SensorAnswerTimeout", rest, ignored, false)) {
        if (r == ERR_TIMEOUT_READING_FROM_SENSOR && rest > 0.0) {
            rest = 0.0;
        }
        if (specialTimeout) {
            *specialTimeout = rest;
        }
        if (outer.FindParameter("CP_SensorAnswerTimeout")) {
            outer.SetParameter("CP_SensorAnswerTimeout", rest, true);
        }
        if (remove) {
            local.RemoveParameter("CP_SensorAnswerTimeout");
        }
    }

    if (r != 0) {
        outer.CopyParameters(local, true);
        if (!m_SensorErrorMsg.HasError()) {
            // A hook may fail without a text; its code still stands.
            return r;
        }
        const ERR_CODE code = m_SensorErrorMsg.GetErrorCode();
        XJStringA text = m_SensorErrorMsg.GetText();
        m_SensorErrorMsg.Clear();
        XJStringA sensorText;
        if (code == ERR_SENSOR_ANSWER_ERROR || code == ERR_SENSOR_ANSWER_WARNING) {
            int32 number = 0;
            XJStringA errorText;
            outer.ExtractParameter("SA_ErrorText", errorText, ignored, false);
            if (outer.ExtractParameter("SA_ErrorNumber", number, ignored, false)) {
                sensorText.Format("sensor returned: %d %s", int(number), errorText.c_str());
            } else if (!errorText.IsEmpty()) {
                sensorText.Format("sensor returned: %s", errorText.c_str());
            }
            sensorText.TrimRight();
        }
        const XJStringA where = XJStringA::FormatS("%s (%s)", location ? location : "", CommandOf(local).c_str());
        if (sensorText.IsEmpty()) {
            text.FormatAppend(" (at %s)", where.c_str());
        } else {
            text.FormatAppend(" (at %s, %s)", where.c_str(), sensorText.c_str());
        }
        m_SensorErrorMsg.Error_SetText(text);
        return code;
    }

    double complete = 0.0;
    double left = 0.0;
    if (local.ExtractParameter("CA_CompleteSensorAnswerTimeout", complete, ignored, false) &&
        local.ExtractParameter("CA_RestSensorAnswerTimeout", left, ignored, false)) {
        return LogTimeoutAndLeave(outer, location, CommandOf(local).c_str(), complete, left);
    }
    return VerifyNoSensorError();
}

ERR_CODE ZKSensor::CallSensorCmdByName(const char* location, const char* command, double* specialTimeout)
{
    ParamExchange outer;
    ParamExchange local{XJStringA(command)};
    const ERR_CODE r = CallSensorCmd(location, outer, local, specialTimeout);
    if (r != 0) {
        return EndFailedCall(*this, __LINE__, r);
    }
    return VerifyNoSensorError();
}

ERR_CODE ZKSensor::CallSensorCmdGetAnswerText(const char* location, ParamExchange& outer, const char* command,
                                              XJStringA& text, double* specialTimeout)
{
    ParamExchange local{XJStringA(command)};
    const ERR_CODE r = CallSensorCmd(location, outer, local, specialTimeout);
    if (r != 0) {
        return EndFailedCall(*this, __LINE__, r);
    }
    AppendLine(text, AnswerText(local));
    return VerifyNoSensorError();
}

ERR_CODE ZKSensor::CallSensorCmdWithParams(const char* location, ParamExchange& outer, const char* command,
                                           double* specialTimeout)
{
    ParamExchange local{XJStringA(command)};
    local.CopyParameters(outer, false);
    local.RemoveParameter("CP_SensorAnswerTimeout");
    const ERR_CODE r = CallSensorCmd(location, outer, local, specialTimeout);
    if (r != 0) {
        return EndFailedCall(*this, __LINE__, r);
    }
    outer.CopyParameters(local, true);
    return VerifyNoSensorError();
}

ERR_CODE ZKSensor::CallSensorCmdToText(const char* location, ParamExchange& outer, ParamExchange& local,
                                       XJStringA& text, double* specialTimeout)
{
    const ERR_CODE r = CallSensorCmd(location, outer, local, specialTimeout);
    if (r != 0) {
        return EndFailedCall(*this, __LINE__, r);
    }
    AppendLine(text, AnswerText(local));
    return VerifyNoSensorError();
}

ERR_CODE ZKSensor::CallSensorCmdInPlace(const char* location, ParamExchange& outer, double* specialTimeout)
{
    ParamExchange local(outer);
    local.RemoveParameter("CP_SensorAnswerTimeout");
    const ERR_CODE r = CallSensorCmd(location, outer, local, specialTimeout);
    if (r != 0) {
        return EndFailedCall(*this, __LINE__, r);
    }
    outer.CopyParameters(local, true);
    return VerifyNoSensorError();
}

bool ZKSensor::TryCallSensorCmdByName(const char* location, const char* command, XJStringA& text,
                                      double* specialTimeout)
{
    ParamExchange outer;
    ParamExchange local{XJStringA(command)};
    const ERR_CODE r = CallSensorCmd(location, outer, local, specialTimeout);
    if (r != 0) {
        ClearUnreadErrors(location, XJStringA::FormatS("(%s)", command ? command : "").c_str(), false);
        return false;
    }
    AppendLine(text, AnswerText(local));
    return true;
}

bool ZKSensor::TryCallSensorCmd(const char* location, ParamExchange& outer, XJStringA& text, double* specialTimeout)
{
    ParamExchange local;
    local.CopyParameters(outer, true);
    local.RemoveParameter("CP_SensorAnswerTimeout");
    const ERR_CODE r = CallSensorCmd(location, outer, local, specialTimeout);
    outer.CopyParameters(local, true);
    AppendLine(text, AnswerText(outer));
    if (r != 0) {
        ClearUnreadErrors(location, XJStringA::FormatS("(%s)", CommandOf(outer).c_str()).c_str(), false);
        return false;
    }
    return true;
}
