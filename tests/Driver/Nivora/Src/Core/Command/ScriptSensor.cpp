#include "ScriptSensor.h"

#include "Src/Core/SensorApplyParams.h"

#include "Base/DriverUtil.h"
#include "Base/XJParamParser.h"
#include "Src/Interfaces/HWInterface.h"

#include <cstring>

namespace {

constexpr int32 T = ScriptSensor::kType;

const SensorCmdEntry kScriptTable[] = {
    {"Get_AllParameters", "PRINT", ScriptCmd::GetAllParameters, 0, {T}},
    {"Login", "LOGIN", ScriptCmd::Login, 0, {T}},
    {"Get_Info", "GETINFO", ScriptCmd::GetInfo, 0, {T}},
    {"Set_Unit", "UNIT", ScriptCmd::SetUnit, -1, {T}},
    {"Get_Unit", "UNIT", ScriptCmd::GetUnit, 1, {T}},
    {"Set_Name", "NAME", ScriptCmd::SetName, -2, {T}},
    {"Get_Name", "NAME", ScriptCmd::GetName, 2, {T}},
    {"Set_Gain", "GAIN", ScriptCmd::SetGain, -3, {T}},
    {"Get_Gain", "GAIN", ScriptCmd::GetGain, 3, {T}},
    {"Set_Range", "RANGE", ScriptCmd::SetRange, 0, {T}},
    {"Get_Range", "RANGE", ScriptCmd::GetRange, 0, {T}},
    {"Update_Special", "SPECIAL", ScriptCmd::UpdateSpecial, 0, {T}},
    {"Start_HTTP2SensorProxy", "___", ScriptCmd::StartProxy, 0, {T}},
};

const char* const kLocation = "ScriptSensor";

// A quoted text with C escapes at the cursor; the cursor moves behind it.
bool ParseQuoted(const char*& cursor, XJStringA& value)
{
    if (*cursor != '"') {
        return false;
    }
    const char* end = cursor + 1;
    while (*end && *end != '"') {
        end += (end[0] == '\\' && end[1]) ? 2 : 1;
    }
    if (*end != '"') {
        return false;
    }
    UnescapeText(value, XJStringA(cursor + 1, int(end - cursor - 1)));
    cursor = end + 1;
    return true;
}

}  // namespace

ScriptSensor::ScriptSensor(XJLogFileList& parentLogs) : ZKSensor(parentLogs)
{
    m_CmdTable = kScriptTable;
    m_CmdTableSize = int32(sizeof(kScriptTable) / sizeof(kScriptTable[0]));
    m_CmdPairLimit = 10;
}

ScriptSensor::~ScriptSensor()
{
    ZKSensor::Close();
}

ERR_CODE ScriptSensor::BuildCommand(ParamExchange& params, XJBinaryBuffer& command)
{
    XJStringA keyword;
    const SCmd_t index = FindSensorCmd(params, &keyword);
    if (index == 0 || keyword == "___") {
        return m_SensorErrorMsg.SetError(ERR_UNKNOWN_SENSOR_COMMAND, "ScriptSensor::BuildCommand", "Unknown command");
    }
    XJStringA text(keyword);
    switch (index) {
    case ScriptCmd::SetUnit:
        AddIntParameter(params, text, "SP_Unit");
        break;
    case ScriptCmd::SetName:
        AddStringParameter(params, text, "SP_Name", true);
        break;
    case ScriptCmd::SetGain:
        AddDoubleParameter(params, text, "SP_Gain", "%.3f", true);
        break;
    case ScriptCmd::SetRange: {
        m_LastObligatory = params.ExtractParameterInt("CP_MultiParamObligatory", 1, 0, 1, m_SensorErrorMsg);
        for (const char* name : {"SP_RangeMin", "SP_RangeMax"}) {
            if (m_LastObligatory != 0 || params.FindParameter(name)) {
                AddIntParameter(params, text, name);
            }
        }
        break;
    }
    case ScriptCmd::Login:
        AddStringParameter(params, text, "SP_Password", false);
        break;
    case ScriptCmd::GetAllParameters: {
        const int32 additional = params.ExtractParameterInt("SP_Additional", 0, 0, 3, m_SensorErrorMsg);
        text += additional == 1 ? " ALL" : (additional == 3 ? " CHANGE" : "");
        break;
    }
    default:
        break;
    }
    text += "\r\n";
    command.Assign(text.c_str(), text.GetLength());
    return m_SensorErrorMsg.GetErrorCode();
}

ERR_CODE ScriptSensor::ReadAnswer(ParamExchange& params)
{
    static const char* const kReadLocation = "ScriptSensor::ReadAnswer";
    HWInterface* cmd = CmdHWDev();
    const double complete = ExtractTimeout(params, false);
    if (m_SensorErrorMsg.HasError()) {
        cmd->AnswerReceived();
        return ShowSensorError(__FILE__, __LINE__, "ExtractTimeout (params, false)");
    }
    double rest = complete;
    int offset = 0;
    const int waited = cmd->WaitForData(XJBinaryBuffer("\r\n", 2), &rest, &offset, false, false, false);
    if (waited != 0) {
        cmd->AnswerReceived();
        if (params.ExtractParameterBool("CP_CheckNoSensorAnswer", false, m_SensorErrorMsg)) {
            return m_SensorErrorMsg.SetError(ERR_NO_ANSWER_RECEIVED, kReadLocation, "No answer, as expected");
        }
        return OnReadAnswerError(params, ERR_TIMEOUT_READING_FROM_SENSOR, "Reading sensor answer", nullptr);
    }
    std::string line(size_t(offset + 2), '\0');
    int read = 0;
    cmd->ReadData(&line[0], offset + 2, &read, nullptr, false);
    cmd->AnswerReceived();
    params.SetParameter("SA_CompleteAnswer", XJStringA(line.data(), offset), true);
    return LogTimeoutAndLeave(params, kReadLocation, "", complete, rest);
}

ERR_CODE ScriptSensor::InterpretAnswer(ParamExchange& params)
{
    ++m_InterpretCalls;
    XJStringA answer;
    params.ExtractParameter("SA_CompleteAnswer", answer, m_SensorErrorMsg, true);
    XJStringA keyword;
    const SCmd_t index = FindSensorCmd(params, &keyword);
    const char* cursor = answer.c_str();
    const XJStringA token = ExtractToken(cursor, " ");
    if (token == "ERR" || token == "WARN") {
        int32 number = 0;
        ParseDecimalInt(cursor, number);
        SkipWhitespace(cursor);
        params.SetParameter("SA_ErrorNumber", number, true);
        params.SetParameter("SA_ErrorText", XJStringA(cursor), true);
        const bool error = token == "ERR";
        return m_SensorErrorMsg.SetError(error ? ERR_SENSOR_ANSWER_ERROR : ERR_SENSOR_ANSWER_WARNING,
                                         "ScriptSensor::InterpretAnswer",
                                         error ? "Sensor answered with an error" : "Sensor answered with a warning");
    }
    if (token != keyword) {
        return m_SensorErrorMsg.SetError(ERR_SENSOR_ANSWER_DOES_NOT_MATCH_COMMAND, "ScriptSensor::InterpretAnswer",
                                         XJStringA::FormatS("Answer '%s' belongs to another command", answer.c_str()));
    }
    SkipWhitespace(cursor);
    if (*cursor) {
        const ERR_CODE r = InterpretGenericAnswer(params, &cursor, index);
        if (r != 0) {
            return r;
        }
    }
    return VerifyNoSensorError();
}

ERR_CODE ScriptSensor::InterpretGenericAnswer(ParamExchange& params, const char** cursor, SCmd_t cmdIdx)
{
    const char*& c = *cursor;
    auto bad = [this]() {
        return m_SensorErrorMsg.SetError(ERR_UNKNOWN_SENSOR_ANSWER, "ScriptSensor::InterpretGenericAnswer",
                                         "Values cannot be read");
    };
    switch (cmdIdx) {
    case ScriptCmd::SetUnit:
    case ScriptCmd::GetUnit: {
        int32 unit = 0;
        if (!ParseDecimalInt(c, unit)) {
            return bad();
        }
        params.SetParameter("SA_Unit", unit, true);
        break;
    }
    case ScriptCmd::SetName:
    case ScriptCmd::GetName: {
        XJStringA name;
        if (!ParseQuoted(c, name)) {
            return bad();
        }
        params.SetParameter("SA_Name", name, true);
        break;
    }
    case ScriptCmd::SetGain:
    case ScriptCmd::GetGain: {
        double gain = 0.0;
        if (!ParseDouble(c, gain)) {
            return bad();
        }
        params.SetParameter("SA_Gain", gain, true);
        break;
    }
    case ScriptCmd::SetRange:
    case ScriptCmd::GetRange: {
        int32 low = 0;
        int32 high = 0;
        if (!ParseDecimalInt(c, low) || !ParseDecimalInt(c, high)) {
            return bad();
        }
        params.SetParameter("SA_RangeMin", low, true);
        params.SetParameter("SA_RangeMax", high, true);
        break;
    }
    case ScriptCmd::GetInfo:
    case ScriptCmd::GetAllParameters:
    case ScriptCmd::UpdateSpecial:
        params.SetParameter(cmdIdx == ScriptCmd::UpdateSpecial ? "SA_Special" : "SA_Info", XJStringA(c), true);
        c += std::strlen(c);
        break;
    default:
        return ZKSensor::InterpretGenericAnswer(params, cursor, cmdIdx);
    }
    SkipWhitespace(c);
    return VerifyNoSensorError();
}

ERR_CODE ScriptSensor::ApplySensorParams(ParamExchange& parameters)
{
    XJStringA classFuncParam;
    const SCmd_t cmdIndex = FormatApplyParams(classFuncParam, parameters, "ScriptSensor");
    SHOW_SENSOR_ERROR_TEXT("const SCmd_t cmdIndex= FormatApplyParams (classFuncParam, parameters, \"ScriptSensor\")");
    if (cmdIndex == ScriptCmd::GetUnit || cmdIndex == ScriptCmd::SetUnit) {
        APPLY_INT_PARAM(parameters, "SA_Unit", m_Averaging, 0, 9, "m_Averaging= %d (from ", ApplyParam::Output)
        SetSensorDataChanged(parameters);
        ENDIF
    }
    LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, "ScriptSensor::ApplySensorParams",
                     "Leave, returned ZKSensor::ApplySensorParams");
    return ZKSensor::ApplySensorParams(parameters);
}

ERR_CODE ScriptSensor::InitAfterSensorCommand(ParamExchange& params, SCmd_t cmdIdx, ERR_CODE warning, bool genericInit,
                                              double* completeTimeout)
{
    ++m_InitAfterCalls;
    m_LastGenericInit = genericInit;
    return ZKSensor::InitAfterSensorCommand(params, cmdIdx, warning, genericInit, completeTimeout);
}

// ---------------------------------------------------------------------------

ScriptSensorFixture::ScriptSensorFixture()
{
    FakeHWInterface::ResetScript();
    m_PreviousMaker = ZKSensor::SetHWInterfaceMaker(HWInterface::kTypeGeneric, FakeHWInterface::Make);
    m_Sensor.reset(new ScriptSensor(m_ParentLogs));
    m_Log.reset(new LogCapture(m_Sensor->GetSensorLogs()));
}

ScriptSensorFixture::~ScriptSensorFixture()
{
    // The interfaces and the finder's scanner hold the captured file too:
    // the interfaces go first, then the file leaves the scanner and the
    // sensor's list (as a sensor's own files do when logging stops), then
    // the sensor.
    m_Sensor->Close();
    XJLogFileList captured(&m_Log->File());
    m_Sensor->RemoveSensorLogFile(captured, false);
    m_Log.reset();
    m_Sensor.reset();
    ZKSensor::SetHWInterfaceMaker(HWInterface::kTypeGeneric, m_PreviousMaker);
    FakeHWInterface::ResetScript();
}

ERR_CODE ScriptSensorFixture::Open()
{
    ParamExchange params;
    params.SetParameter("IP_Interface", XJStringA("Generic"), true);
    params.SetParameter("IP_AutomaticMode", int32_t(0), true);
    params.SetParameter("CP_CheckMatchingSensor", int32_t(0), true);
    return m_Sensor->Open(params);
}

ERR_CODE ScriptSensorFixture::Run(ParamExchange& params)
{
    return m_Sensor->SensorCommand(params);
}

ERR_CODE ScriptSensorFixture::Run(const char* text, ParamExchange* out)
{
    ParamExchange local;
    ErrorMsg parseError;
    if (!local.SetParameters(text, parseError, true)) {
        return parseError.GetErrorCode();
    }
    const ERR_CODE r = m_Sensor->SensorCommand(local);
    if (out) {
        *out = local;
    }
    return r;
}

std::string StringParam(const ParamExchange& params, const char* name)
{
    const ParamExchange::Entry* e = params.FindParameter(name, ParamExchange::STRING);
    return e ? std::string(e->m_StringValue.c_str(), size_t(e->m_StringValue.GetLength())) : std::string();
}
