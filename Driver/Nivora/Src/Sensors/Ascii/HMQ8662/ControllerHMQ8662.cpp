/*
 * Adapts the ASCII command handling of SensorVQ to a controller that can't be identified by query.
 * Commands are built as keyword text with at most one integer argument, answers are parsed back
 * into ParamExchange entries, and ApplySensorParams copies those entries into the atomic members.
 * Open has to run first, because it puts the value list, trigger flag, output flags and measuring
 * range into a known state. Nearly every method handles its own few cases and leaves the rest to
 * the base class, so the results usually combine both.
 */
#include "Src/Sensors/Ascii/HMQ8662/ControllerHMQ8662.h"

#include "Base/DriverUtil.h"
#include "Src/Core/SensorApplyParams.h"
#include "Src/Core/SensorFactory.h"
#include "Src/Interfaces/HWInterface.h"
#include "Src/Sensors/Ascii/VQCommandText.h"

#include <cfloat>
#include <cmath>
#include <cstdlib>

// The number is the sensor type under which the factory finds this class.
NIVORA_REGISTER_SENSOR_CLASS(32, ControllerHMQ8662);

namespace {

}  // namespace

ControllerHMQ8662::ControllerHMQ8662(XJLogFileList& parentLogs) : SensorVQ(parentLogs)
{
    for (std::atomic<int32>& k : m_SelectedData) {
        k.store(0);
    }
}

ERR_CODE ControllerHMQ8662::Open(ParamExchange& params)
{
    // -1 marks a slot without a value. Zero would not do here, since it is the kind of measurement
    // 1.
    for (std::atomic<int32>& k : m_SelectedData) {
        k.store(-1);
    }
    // These resets come before SensorVQ::Open, so whatever the base class stores while opening is
    // not overwritten by them.
    m_SoftwareTriggerEnable.store(false);
    m_Output.store(0);
    m_RangeMin.store(-1.0);
    m_RangeMax.store(-1.0);
    // The controller is not identified: it answers no query that would tell.
    params.SetParameter("CP_CheckMatchingSensor", int32_t(0), true);
    // Its data socket is not negotiated: plain TCP unless the caller says otherwise.
    ErrorMsgNoError ignored;
    XJStringA interfaceName;
    params.ExtractParameter("IP_Interface", interfaceName, ignored, false);
    // Only a missing entry is filled in. A protocol chosen by the caller stays as it is, and other
    // interfaces don't get the parameter at all.
    if (interfaceName == "TCP/IP" && !params.FindParameter("IP_RemoteDataProtocol")) {
        params.SetParameter("IP_RemoteDataProtocol", int32_t(0), true);
    }
    const ERR_CODE r = SensorVQ::Open(params);
    if (r != ERR_NOERROR) {
        // A recorded sensor error is reported with this call as context. Without one, the bare
        // code is all there is to pass on.
        if (m_SensorErrorMsg.HasError()) {
            return ShowSensorError(__FILE__, __LINE__, "SensorVQ::Open (paramExchange)");
        }
        return r;
    }
    return m_SensorErrorMsg.GetErrorCode();
}

ERR_CODE ControllerHMQ8662::DetectSensor(ParamExchange& params, bool findSimilarSensors, double*)
{
    // Nothing is asked: the controller answers no identification.
    const ERR_CODE r = HandleDetectedDevice(params, XJStringA(), findSimilarSensors, false);
    // Runs after HandleDetectedDevice so that these values are the final ones: no reply has
    // confirmed the model, so a search for similar sensors reports type 0 instead of a definite
    // match.
    if (r == ERR_NOERROR && findSimilarSensors) {
        params.SetParameter("IP_SensorType", int32_t(0), true);
        params.SetParameter("IP_SensorTypeName", XJStringA("Unknown"), true);
    }
    return r;
}

// Takes one of three paths: a command with one integer argument built here, a command built by
// SensorVQ, or the bare keyword when SensorVQ returns -1 for a command that is in the table.
ERR_CODE ControllerHMQ8662::BuildCommand(ParamExchange& params, XJBinaryBuffer& command)
{
    XJStringA keyword;
    const SCmd_t index = FindSensorCmd(params, &keyword);
    const char* parameter = nullptr;
    switch (index) {
    case kSetSoftwareTriggerEnable:
        parameter = "SP_SoftwareTriggerEnable";
        break;
    case kSetSoftwareTrigger:
        parameter = "SP_SoftwareTrigger";
        break;
    // Saving and loading share one argument, the number of the parameter set, and differ only in
    // the keyword.
    case kSaveParameters:
    case kLoadParametersHmq:
        parameter = "SP_ParameterSet";
        break;
    default:
        break;
    }
    if (!parameter) {
        const ERR_CODE r = SensorVQ::BuildCommand(params, command);
        // Only -1 together with a real command index and a usable keyword leads to the fallback
        // below. Success, other errors, index 0 and the placeholder keyword "___" are returned
        // unchanged.
        if (r != -1 || index == 0 || keyword == "___") {
            return r;
        }
        // The failed attempt of the base class may have left an error, which would otherwise be
        // returned although the bare command was built.
        m_SensorErrorMsg.Clear();
        XJStringA line;
        VQText::BuildAsciiCommand(line, keyword.c_str(), "");
        command = XJBinaryBuffer(line.c_str(), line.GetLength());
        return m_SensorErrorMsg.GetErrorCode();
    }
    int32 value = 0;
    // The argument is mandatory: if it can't be extracted, the method returns before the command
    // buffer is touched.
    if (!params.ExtractParameter(parameter, value, m_SensorErrorMsg, true)) {
        return m_SensorErrorMsg.GetErrorCode();
    }
    XJStringA line;
    // The argument is sent as decimal text, so SP_ParameterSet = 3 puts "3" after the keyword.
    VQText::BuildAsciiCommand(line, keyword.c_str(), XJStringA::FormatS("%d", int(value)).c_str());
    command = XJBinaryBuffer(line.c_str(), line.GetLength());
    return m_SensorErrorMsg.GetErrorCode();
}

// Reads one integer for the two trigger queries and moves the cursor past it, so that parsing can
// continue there. From " 1 5" it stores 1 and leaves the cursor at " 5".
ERR_CODE ControllerHMQ8662::InterpretGenericAnswer(ParamExchange& params, const char** cursor, SCmd_t cmdIndex)
{
    const char* name = cmdIndex == kGetSoftwareTriggerEnable ? "SA_SoftwareTriggerEnable"
                       : cmdIndex == kGetSoftwareTrigger     ? "SA_SoftwareTrigger"
                                                             : nullptr;
    if (!name) {
        return SensorVQ::InterpretGenericAnswer(params, cursor, cmdIndex);
    }
    const char* p = *cursor;
    while (*p == ' ') {
        ++p;
    }
    char* end = nullptr;
    const long value = std::strtol(p, &end, 10);
    // strtol sets end to its start when it finds no digits. That is the only sign of a missing
    // number, because the returned 0 is also a valid answer. The caller's cursor stays where it
    // was.
    if (end == p) {
        return m_SensorErrorMsg.SetError(ERR_UNKNOWN_SENSOR_ANSWER, "ControllerHMQ8662::InterpretGenericAnswer",
                                         XJStringA::FormatS("Missing parameter %s in sensor answer", name));
    }
    *cursor = end;
    params.SetParameter(name, int32_t(value), true);
    return VerifyNoSensorError();
}

// Shared by the set command and the query, which differ only in the parameter name. The outcome is
// returned through failed, so the caller can report the error with its own file and line.
void ControllerHMQ8662::ApplyTriggerEnable(ParamExchange& parameters, const XJStringA& classFuncParam, const char* name,
                                           bool& failed)
{
    failed = false;
    bool v = false;
    if (parameters.ExtractParameter(name, v, m_SensorErrorMsg, false) && !m_SensorErrorMsg.HasError()) {
        // Only a real change is logged and marks the settings as changed; repeating the current
        // value has no effect.
        if (v != m_SoftwareTriggerEnable.load()) {
            m_SoftwareTriggerEnable.store(v);
            LogParamApplied(
                GetSensorLogs(), classFuncParam,
                XJStringA::FormatS("m_SoftwareTriggerEnable= %s (from ", BoolToText(v)), name,
                XJStringA::FormatS("), set m_OutputChanged to %s", BoolToText(m_OutputChanged.load())).c_str());
            m_SettingsChanged.store(true);
        }
    }
    if (m_SensorErrorMsg.HasError()) {
        failed = true;
        return;
    }
    // Derived from the stored flag and not from the parameter, so the timestamp mode is brought
    // into line even when the parameter is absent or unchanged.
    const int32 mode =
        m_SoftwareTriggerEnable.load() ? int32(TimestampHelper::SingleTriggered) : int32(TimestampHelper::Continuous);
    if (m_TimestampHelper.GetDataArrivingMode() != mode) {
        m_TimestampHelper.SetDataArrivingMode(mode);
        LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, classFuncParam.c_str(), "m_DataArrivingMode= %s",
                         TimestampHelper::DataArrivingModeText(mode));
        m_SettingsChanged.store(true);
    }
}

// Updates the members from a finished command, then passes the same parameters to SensorVQ. An
// error in the controller's own part returns early, and the base class then doesn't see the
// command.
ERR_CODE ControllerHMQ8662::ApplySensorParams(ParamExchange& parameters)
{
    XJStringA classFuncParam;
    const SCmd_t cmdIndex = FormatApplyParams(classFuncParam, parameters, "ControllerHMQ8662");
    SHOW_SENSOR_ERROR_TEXT(
        "const SCmd_t cmdIndex= FormatApplyParams (classFuncParam, parameters, \"ControllerHMQ8662\")");
    bool failed = false;
    switch (cmdIndex) {
    case kSetSoftwareTriggerEnable:
        ApplyTriggerEnable(parameters, classFuncParam, "SP_SoftwareTriggerEnable", failed);
        if (failed) {
            return ApplyParam::ShowError(*this, __FILE__, __LINE__, "APPLY_BOOL_PARAM macro",
                                         "SP_SoftwareTriggerEnable");
        }
        // Done for the set command only; the query below just takes over the state the controller
        // reports.
        SetSensorDataChanged(parameters);
        break;
    case kGetSoftwareTriggerEnable:
        ApplyTriggerEnable(parameters, classFuncParam, "SA_SoftwareTriggerEnable", failed);
        if (failed) {
            return ApplyParam::ShowError(*this, __FILE__, __LINE__, "APPLY_BOOL_PARAM macro",
                                         "SA_SoftwareTriggerEnable");
        }
        break;
    // Answered from the stored limits. Both are -1.0 after Open until other values are applied.
    case kGetDrvSetting:
        parameters.SetParameter("IA_RangeMin", m_RangeMin.load(), true);
        parameters.SetParameter("IA_RangeMax", m_RangeMax.load(), true);
        LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, classFuncParam.c_str(), "m_RangeMin= %.3f, m_RangeMax= %.3f",
                         m_RangeMin.load(), m_RangeMax.load());
        break;
    // Both limits are handled before CalcTransmittedData, so it doesn't run with one new and one
    // old limit.
    case kUseDefaults:
        APPLY_DBL_PARAM(parameters, "IP_RangeMin", m_RangeMin, -DBL_MAX, DBL_MAX, "m_RangeMin= %.3f (from ",
                        ApplyParam::NoOutput)
        ENDIF
        APPLY_DBL_PARAM(parameters, "IP_RangeMax", m_RangeMax, -DBL_MAX, DBL_MAX, "m_RangeMax= %.3f (from ",
                        ApplyParam::NoOutput)
        ENDIF
        CalcTransmittedData();
        break;
    default:
        break;
    }
    return SensorVQ::ApplySensorParams(parameters);
}

ERR_CODE ControllerHMQ8662::GetSensorStateDescription(ParamExchange& params)
{
    params.SetParameter("SA_StateSignalName", XJStringA("State1\r\nState2\r\nState3\r\nState4\r\nState5\r\nState6\r\n"),
                        true);
    XJStringA text;
    // Builds one line for each bit of the 32-bit state word, from 0x00000001 for bit 0 to
    // 0x80000000 for bit 31.
    for (int bit = 0; bit < 32; ++bit) {
        const char* line = bit == 0   ? "Error in sensor:|active"
                           : bit == 1 ? "Calculation error at controller:|active"
                                      : "Reserved";
        // The mask is unsigned because bit 31 doesn't fit a signed int. The last line gets no line
        // break, so splitting the text yields no empty entry.
        text.FormatAppend(bit == 31 ? "0x%08X: %s" : "0x%08X: %s\r\n", 1u << bit, line);
    }
    params.SetParameter("SA_SensorStateDescription", text, false);
    return VerifyNoSensorError();
}

ERR_CODE ControllerHMQ8662::GetSensorProperties(ParamExchange& params)
{
    // The controller's own properties are entered before SensorVQ adds its part, so they are
    // already present when the base class runs.
    params.SetParameter("CA_SupportedInterfaces", XJStringA("RS422\r\nTCPIP"), false);
    params.SetParameter("CA_SupportedInterfaceRS422", int32_t(1), false);
    params.SetParameter("CA_SupportedInterfaceTCPIP", int32_t(1), false);
    params.SetParameter("CA_MaximumDatarate", 100000.0, false);
    params.SetParameter("CA_SupportedBaudrates", SupportedBaudratesText(), false);
    return SensorVQ::GetSensorProperties(params);
}

ERR_CODE ControllerHMQ8662::GetPossibleVideoSignals(ParamExchange& params, double* specialTimeout)
{
    // Empty texts and a maximum of 0 state that there is no region of interest to set.
    params.SetParameter("SA_ROICmd", XJStringA(), true);
    params.SetParameter("SA_ROIParameter", XJStringA(), true);
    params.SetParameter("SA_ROIMax", int32_t(0), true);
    return SensorVQ::GetPossibleVideoSignals(params, specialTimeout);
}
