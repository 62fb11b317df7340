// Small operations of the ASCII command set that run one sensor command
// internally: for the opening sequence, the setup writer, the models'
// automatic set-up and the baud-rate handling.
#include "Src/Sensors/Ascii/SensorVQ.h"

#include "Base/DriverUtil.h"
#include "Src/Interfaces/HWInterface.h"

#include <vector>

namespace {

// Linear search for a sensor type in a literal list. The order of the list does not matter and an
// empty list gives false, so a type can be added at any position.
bool VqsTypeIn(int32 type, std::initializer_list<int32> types)
{
    for (int32 t : types) {
        if (t == type) {
            return true;
        }
    }
    return false;
}

// The error parameters of a failed internal command for the caller.
void VqsCopyErrorParams(ParamExchange& to, const ParamExchange& from)
{
    // Only entries that the failed command really set are copied. When one is missing, the
    // caller's exchange keeps what it already had under that name.
    for (const char* name : {"SA_ErrorNumber", "SA_ErrorText"}) {
        if (const ParamExchange::Entry* e = from.FindParameter(name)) {
            to.SetParameterEntry(*e, true);
        }
    }
}

}  // namespace

// Asks the sensor which data output is in use and compares it with outputInterface. The command
// runs on its own exchanges, so the caller's params only see the answer timeout and, on failure,
// the error parameters. activeOut is written only for the sensor types listed below; for other
// types it keeps the caller's value.
ERR_CODE SensorVQ::CheckDataOutInterface(ParamExchange& params, int32 outputInterface, bool* activeOut,
                                         XJStringA* allAnswers, double* specialTimeout)
{
    static const char* const kLocation = "SensorVQ::CheckDataOutInterface";
    LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation, "Enter, this= %lpPtr, interface= %d",
                     static_cast<void*>(this), int(outputInterface));
    ParamExchange outer;
    // A timeout given by the caller has to be carried over by hand, because the command sees only
    // the fresh outer exchange and not params.
    if (const ParamExchange::Entry* t = params.FindParameter("CP_SensorAnswerTimeout")) {
        outer.SetParameterEntry(*t, true);
    }
    ParamExchange local{XJStringA("Get_DataOutInterface")};
    local.SetParameter("CP_InsideFirmwareUpdate", int32_t(1), true);
    XJStringA answers;
    const ERR_CODE r = CallSensorCmdToText(kLocation, outer, local, answers, specialTimeout);
    // Handed back before the result is checked, so the caller gets the timeout entry after a
    // failed command too. It is never added for a caller that did not supply one.
    if (outer.FindParameter("CP_SensorAnswerTimeout") && params.FindParameter("CP_SensorAnswerTimeout")) {
        params.SetParameterEntry(*outer.FindParameter("CP_SensorAnswerTimeout"), true);
    }
    if (r != ERR_NOERROR) {
        VqsCopyErrorParams(params, outer);
        return r;
    }
    if (allAnswers) {
        AppendLine(*allAnswers, answers);
    }
    ErrorMsgNoError ignored;
    const int32 type = SensorType();
    // These types answer with a single interface number, so only one output can match: an answer
    // of 2 gives true for outputInterface 2 and false for 1.
    if (VqsTypeIn(type, {26, 29, 30, 35, 37, 38, 39, 41, 42, 44, 48, 56, 60, 61, 68, 72})) {
        int32 active = -1;
        local.ExtractParameter("SA_DataOutInterface", active, ignored, false);
        if (activeOut) {
            *activeOut = active == outputInterface;
        }
    } else if (VqsTypeIn(type, {46, 47, 51, 55, 58, 59, 62, 63, 64, 65, 66, 67, 70, 71, 73})) {
        // These types answer with one flag per output, so several can be active together.
        // Interface 2 reads SA_OutputEthernet, and any value but 0 counts as active. A number
        // other than 1, 2 or 6 has no flag, and activeOut is then left as it was.
        const char* flag = outputInterface == 1   ? "SA_OutputRS422"
                           : outputInterface == 2 ? "SA_OutputEthernet"
                           : outputInterface == 6 ? "SA_OutputAnalog"
                                                  : nullptr;
        int32 on = 0;
        if (flag && activeOut) {
            local.ExtractParameter(flag, on, ignored, false);
            *activeOut = on != 0;
        }
    }
    // The log reads *activeOut even when no branch above wrote it, so a caller that passes the
    // pointer must have initialised the bool.
    LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation, "Leave, active= %s, returned VerifyNoSensorError()",
                     activeOut ? BoolToText(*activeOut) : "-");
    return VerifyNoSensorError();
}

// Sends a bare line end through Cmd_Generic and then drops everything that came of it: driver
// errors, buffered bytes and a pending hardware error. This clean-up runs after success and
// failure alike.
bool SensorVQ::EmptyCommand(double* specialTimeout)
{
    static const char* const kLocation = "SensorVQ::EmptyCommand";
    LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation,
                     "Enter, this= %lpPtr, specialTimeout= %.3f ms, Send generic string '\\r\\n' to sensor",
                     static_cast<void*>(this), specialTimeout ? *specialTimeout : -1.0);
    ParamExchange outer;
    ParamExchange local{XJStringA("Cmd_Generic")};
    local.SetParameter("SP_CmdStr", XJStringA("\r\n"), true);
    local.SetParameter("CP_InsideFirmwareUpdate", int32_t(1), true);
    const ERR_CODE r = CallSensorCmd(kLocation, outer, local, specialTimeout);
    // The flag is only ever raised here. A later successful empty command does not take it back.
    if (r != ERR_NOERROR) {
        m_LatePromptPossible.store(true);
    }
    // An empty line only brings the sensor's line into step: whatever came
    // back is dropped.
    ClearUnreadErrors(kLocation, "(Cmd_Generic (\\r\\n))", false);
    // The command device can be missing, hence the check. The hardware error is taken into a local
    // object and dropped with it, so it is not left for the next command to find.
    if (HWInterface* cmd = CmdHWDev()) {
        cmd->ClearBuffers(false, false);
        ErrorMsgNoError ignored;
        cmd->TakeHWError(ignored);
    }
    LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation, "Leave, specialTimeout= %.3f ms, returned %d",
                     specialTimeout ? *specialTimeout : -1.0, int(r));
    // r was stored before the clean-up, so the result tells how the command itself went.
    return r == ERR_NOERROR;
}

// Common path of the small service commands. The answer parameters stay in local, where the
// calling method extracts them after a success. errorOut and allAnswers may both be null; the
// first is filled only on failure, the second only on success.
ERR_CODE SensorVQ::RunServiceCommand(const char* location, ParamExchange& local, ParamExchange* errorOut,
                                     XJStringA* allAnswers, double* specialTimeout)
{
    ParamExchange outer;
    XJStringA text;
    const ERR_CODE r = CallSensorCmdToText(location, outer, local, text, specialTimeout);
    if (r != ERR_NOERROR) {
        if (errorOut) {
            VqsCopyErrorParams(*errorOut, outer);
        }
        return r;
    }
    if (allAnswers) {
        AppendLine(*allAnswers, text);
    }
    return VerifyNoSensorError();
}

// Only the answer text leaves this method, through allAnswers; the parsed values end with local.
// ImportParameters uses it with additional 1 to record the settings after an import.
ERR_CODE SensorVQ::GetAllParameters(ParamExchange* errorOut, int32 additional, XJStringA* allAnswers,
                                    double* specialTimeout)
{
    ParamExchange local{XJStringA("Get_AllParameters")};
    local.SetParameter("SP_Additional", int32_t(additional), true);
    // Settings this driver cannot read are logged, not fatal.
    local.SetParameter("CP_IgnoreParsingErrors", int32_t(1), true);
    return RunServiceCommand("SensorVQ::GetAllParameters", local, errorOut, allAnswers, specialTimeout);
}

ERR_CODE SensorVQ::GetBootMode(ParamExchange* errorOut, int32* bootModeOut, XJStringA* allAnswers,
                               double* specialTimeout)
{
    static const char* const kLocation = "SensorVQ::GetBootMode";
    ParamExchange local{XJStringA("Get_BootMode")};
    const ERR_CODE r = RunServiceCommand(kLocation, local, errorOut, allAnswers, specialTimeout);
    if (r != ERR_NOERROR) {
        return r;
    }
    // The answer parameter was stored in local by RunServiceCommand, so it can be extracted only
    // after the error check above.
    int32 mode = 0;
    SHOW_SENSOR_ERROR(local.ExtractParameter("SA_BootMode", mode, m_SensorErrorMsg, true));
    if (bootModeOut) {
        *bootModeOut = mode;
    }
    return VerifyNoSensorError();
}

// Reports failure as a plain false instead of an error code, so a caller can try the command and
// carry on without it.
bool SensorVQ::GetLaserPower(int32* valueOut, XJStringA* allAnswers, double* specialTimeout, int32 channel)
{
    static const char* const kLocation = "SensorVQ::GetLaserPower";
    // The channel becomes part of the names: -1 gives Get_LaserPower and SA_LaserPower, 2 gives
    // Get_LaserPower2 and SA_LaserPower2. Command and answer must use the same suffix, or the
    // value is not found.
    const XJStringA suffix = channel == -1 ? XJStringA() : XJStringA::FormatS("%d", int(channel));
    ParamExchange command{XJStringA("Get_LaserPower") + suffix};
    XJStringA text;
    if (!TryCallSensorCmd(kLocation, command, text, specialTimeout)) {
        // Nothing was read: the output keeps its value, no error stays behind.
        return false;
    }
    int32 value = 0;
    if (!command.ExtractParameter((XJStringA("SA_LaserPower") + suffix).c_str(), value, m_SensorErrorMsg, true)) {
        ShowSensorError(__FILE__, __LINE__, "paramExchange.ExtractParameter (\"SA_LaserPower\")");
        // The error is shown first and then cleared, since this method reports failure only
        // through its return value.
        ClearUnreadErrors(kLocation, "(SA_LaserPower)", false);
        return false;
    }
    if (valueOut) {
        *valueOut = value;
    }
    // Reached only when the value was read as well, so allAnswers gets no text from a failed call.
    if (allAnswers) {
        AppendLine(*allAnswers, text);
    }
    return true;
}

ERR_CODE SensorVQ::SetLaserPower(ParamExchange* errorOut, int32 value, XJStringA* allAnswers, double* specialTimeout,
                                 int32 channel)
{
    // The suffix goes on both the command and its parameter: channel 1 sends Set_LaserPower1 with
    // SP_LaserPower1.
    const XJStringA suffix = channel == -1 ? XJStringA() : XJStringA::FormatS("%d", int(channel));
    ParamExchange local{XJStringA("Set_LaserPower") + suffix};
    local.SetParameter((XJStringA("SP_LaserPower") + suffix).c_str(), int32_t(value), true);
    return RunServiceCommand("SensorVQ::SetLaserPower", local, errorOut, allAnswers, specialTimeout);
}

// The sensor returns all names in one text, one per line, which is split here. If the command
// fails, the error goes into setupText and namesOut is not touched.
bool SensorVQ::GetMeasSettingsList(XJStringA& setupText, std::vector<XJStringA>& namesOut, double* specialTimeout)
{
    static const char* const kLocation = "SensorVQ::GetMeasSettingsList";
    ParamExchange local{XJStringA("Get_MeasureSettingsList")};
    if (RunServiceCommand(kLocation, local, nullptr, nullptr, specialTimeout) != ERR_NOERROR) {
        return AddSensorSetupError(setupText, "Get_MeasureSettingsList");
    }
    ErrorMsgNoError ignored;
    XJStringA names;
    local.ExtractParameter("SA_SettingNames", names, ignored, false);
    namesOut.clear();
    const char* p = names.c_str();
    // The loop relies on ExtractToken moving p forward past each name, until p stands on the
    // terminating zero.
    while (*p) {
        XJStringA name = ExtractToken(p, "\n");
        // Lines may end in CR LF, and splitting at LF leaves the CR behind: "Setup1\r" becomes
        // "Setup1". The length check keeps GetAt from index -1 on an empty name.
        if (name.GetLength() > 0 && name.GetAt(name.GetLength() - 1) == '\r') {
            name = name.Left(name.GetLength() - 1);
        }
        namesOut.push_back(name);
    }
    return true;
}

// Adds one setup line for each interface command the connected sensor knows. The result is false
// only when it knows none of them, so the caller can tell that there was nothing to write.
bool SensorVQ::BuildIfParams(XJStringA& text, int32, double* specialTimeout)
{
    static const char* const kCommands[] = {"Get_EthernetMode", "Get_IPDataTransferMode", "Get_IPConfiguration",
                                            "Get_Baudrate"};
    bool written = false;
    for (const char* command : kCommands) {
        if (!HasSensorCommand(command)) {
            continue;
        }
        GenSetupLine(text, command, specialTimeout);
        written = true;
    }
    return written;
}

ERR_CODE SensorVQ::LogSensorInformation(XJStringA& text)
{
    static const char* const kLocation = "SensorVQ::LogSensorInformation";
    // The Get_Info text is put into text before the base class gets the same string. A failed
    // Get_Info does not stop the method; the result comes from the base class alone.
    if (SensorType() != 32) {
        LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation, "Call sensor command Get_Info");
        TryCallSensorCmdByName(kLocation, "Get_Info", text, nullptr);
    }
    return ZKSensor::LogSensorInformation(text);
}
