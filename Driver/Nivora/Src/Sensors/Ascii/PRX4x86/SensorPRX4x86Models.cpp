#include "Src/Sensors/Ascii/PRX4x86/SensorPRX4x86Models.h"

#include "Src/Core/SensorFactory.h"

NIVORA_REGISTER_SENSOR_CLASS(56, SensorPRX4886);
NIVORA_REGISTER_SENSOR_CLASS(41, SensorPRX4186);
NIVORA_REGISTER_SENSOR_CLASS(42, SensorPRX4986);

namespace {

// Output keywords the models send ("NONE" when no flag is set).
const MultiParamKeyword kPrx4886Additional[] = {{"COUNTER", "SP_OutputAdditionalCounter_RS422"}, {"NONE", ""}};
const MultiParamKeyword kPrx4886Output[] = {
    {"DIST1", "SP_OutputDistance1_RS422"}, {"COUNTER", "SP_OutputAdditionalCounter_RS422"}, {"NONE", ""}};
const MultiParamKeyword kPrx4186Additional[] = {{"SHUTTER", "SP_OutputAdditionalShutterTime_RS422"},
                                                {"COUNTER", "SP_OutputAdditionalCounter_RS422"},
                                                {"TIMESTAMP", "SP_OutputAdditionalTimestamp_RS422"},
                                                {"INTENSITY", "SP_OutputAdditionalIntensity_RS422"},
                                                {"STATE", "SP_OutputAdditionalState_RS422"},
                                                {"DIST_RAW", "SP_OutputAdditionalDistanceRaw_RS422"},
                                                {"NONE", ""}};
const MultiParamKeyword kPrx4186Output[] = {{"DIST1", "SP_OutputDistance1_RS422"},
                                            {"SHUTTER", "SP_OutputAdditionalShutterTime_RS422"},
                                            {"COUNTER", "SP_OutputAdditionalCounter_RS422"},
                                            {"TIMESTAMP", "SP_OutputAdditionalTimestamp_RS422"},
                                            {"INTENSITY", "SP_OutputAdditionalIntensity_RS422"},
                                            {"STATE", "SP_OutputAdditionalState_RS422"},
                                            {"DIST_RAW", "SP_OutputAdditionalDistanceRaw_RS422"},
                                            {"NONE", ""}};
const MultiParamKeyword kPrx4986Additional[] = {
    {"SHUTTER", "SP_OutputAdditionalShutterTime_RS422"},  {"COUNTER", "SP_OutputAdditionalCounter_RS422"},
    {"TIMESTAMP", "SP_OutputAdditionalTimestamp_RS422"},  {"INTENSITY", "SP_OutputAdditionalIntensity_RS422"},
    {"STATE", "SP_OutputAdditionalState_RS422"},          {"TEMPERATURE", "SP_OutputAdditionalTemperature_RS422"},
    {"DIST_RAW", "SP_OutputAdditionalDistanceRaw_RS422"}, {"NONE", ""}};
const MultiParamKeyword kPrx4986Output[] = {{"DIST1", "SP_OutputDistance1_RS422"},
                                            {"SHUTTER", "SP_OutputAdditionalShutterTime_RS422"},
                                            {"COUNTER", "SP_OutputAdditionalCounter_RS422"},
                                            {"TIMESTAMP", "SP_OutputAdditionalTimestamp_RS422"},
                                            {"INTENSITY", "SP_OutputAdditionalIntensity_RS422"},
                                            {"STATE", "SP_OutputAdditionalState_RS422"},
                                            {"TEMPERATURE", "SP_OutputAdditionalTemperature_RS422"},
                                            {"DIST_RAW", "SP_OutputAdditionalDistanceRaw_RS422"},
                                            {"VIDEO_RAW", "SP_OutputVideoRaw_RS422"},
                                            {"NONE", ""}};

// Answers: every flag of the list set to 0 first, "NONE" sets nothing.
const MultiParamKeyword kPrx4886AdditionalAnswer[] = {{"COUNTER", "SA_OutputAdditionalCounter_RS422"},
                                                      {"NONE", nullptr}};
const MultiParamKeyword kPrx4186AdditionalAnswer[] = {{"SHUTTER", "SA_OutputAdditionalShutterTime_RS422"},
                                                      {"COUNTER", "SA_OutputAdditionalCounter_RS422"},
                                                      {"TIMESTAMP", "SA_OutputAdditionalTimestamp_RS422"},
                                                      {"INTENSITY", "SA_OutputAdditionalIntensity_RS422"},
                                                      {"STATE", "SA_OutputAdditionalState_RS422"},
                                                      {"DIST_RAW", "SA_OutputAdditionalDistanceRaw_RS422"},
                                                      {"NONE", nullptr}};
const MultiParamKeyword kPrx4986AdditionalAnswer[] = {
    {"SHUTTER", "SA_OutputAdditionalShutterTime_RS422"},  {"COUNTER", "SA_OutputAdditionalCounter_RS422"},
    {"TIMESTAMP", "SA_OutputAdditionalTimestamp_RS422"},  {"INTENSITY", "SA_OutputAdditionalIntensity_RS422"},
    {"STATE", "SA_OutputAdditionalState_RS422"},          {"TEMPERATURE", "SA_OutputAdditionalTemperature_RS422"},
    {"DIST_RAW", "SA_OutputAdditionalDistanceRaw_RS422"}, {"NONE", nullptr}};
const MultiParamKeyword kPrx4186OutputAnswer[] = {{"DIST1", "SA_OutputDistance1_RS422"},
                                                  {"SHUTTER", "SA_OutputAdditionalShutterTime_RS422"},
                                                  {"COUNTER", "SA_OutputAdditionalCounter_RS422"},
                                                  {"TIMESTAMP", "SA_OutputAdditionalTimestamp_RS422"},
                                                  {"INTENSITY", "SA_OutputAdditionalIntensity_RS422"},
                                                  {"STATE", "SA_OutputAdditionalState_RS422"},
                                                  {"DIST_RAW", "SA_OutputAdditionalDistanceRaw_RS422"},
                                                  {"NONE", nullptr}};
const MultiParamKeyword kPrx4986OutputAnswer[] = {{"DIST1", "SA_OutputDistance1_RS422"},
                                                  {"SHUTTER", "SA_OutputAdditionalShutterTime_RS422"},
                                                  {"COUNTER", "SA_OutputAdditionalCounter_RS422"},
                                                  {"TIMESTAMP", "SA_OutputAdditionalTimestamp_RS422"},
                                                  {"INTENSITY", "SA_OutputAdditionalIntensity_RS422"},
                                                  {"STATE", "SA_OutputAdditionalState_RS422"},
                                                  {"TEMPERATURE", "SA_OutputAdditionalTemperature_RS422"},
                                                  {"DIST_RAW", "SA_OutputAdditionalDistanceRaw_RS422"},
                                                  {"VIDEO_RAW", "SA_OutputVideoRaw_RS422"},
                                                  {"NONE", nullptr}};
const MultiParamKeyword kPrxOutputInfoAnswer[] = {{"DIST1", "SA_OutputDistance1_RS422"},
                                                  {"SHUTTER", "SA_OutputAdditionalShutterTime_RS422"},
                                                  {"COUNTER", "SA_OutputAdditionalCounter_RS422"},
                                                  {"TIMESTAMPLO", "SA_OutputAdditionalTimestampLo_RS422"},
                                                  {"TIMESTAMP_LO", "SA_OutputAdditionalTimestampLo_RS422"},
                                                  {"TIMESTAMPHI", "SA_OutputAdditionalTimestampHi_RS422"},
                                                  {"TIMESTAMP_HI", "SA_OutputAdditionalTimestampHi_RS422"},
                                                  {"INTENSITY1", "SA_OutputAdditionalIntensity1_RS422"},
                                                  {"STATE", "SA_OutputAdditionalState_RS422"},
                                                  {"DIST_RAW1", "SA_OutputAdditionalDistanceRaw1_RS422"},
                                                  {"DIST_RAW", "SA_OutputAdditionalDistanceRaw1_RS422"},
                                                  {"NONE", nullptr}};
const MultiParamKeyword kPrx4986OutputInfoAnswer[] = {{"DIST1", "SA_OutputDistance1_RS422"},
                                                      {"SHUTTER", "SA_OutputAdditionalShutterTime_RS422"},
                                                      {"COUNTER", "SA_OutputAdditionalCounter_RS422"},
                                                      {"TIMESTAMPLO", "SA_OutputAdditionalTimestampLo_RS422"},
                                                      {"TIMESTAMP_LO", "SA_OutputAdditionalTimestampLo_RS422"},
                                                      {"TIMESTAMPHI", "SA_OutputAdditionalTimestampHi_RS422"},
                                                      {"TIMESTAMP_HI", "SA_OutputAdditionalTimestampHi_RS422"},
                                                      {"INTENSITY1", "SA_OutputAdditionalIntensity1_RS422"},
                                                      {"STATE", "SA_OutputAdditionalState_RS422"},
                                                      {"TEMPERATURE", "SA_OutputAdditionalTemperature_RS422"},
                                                      {"DIST_RAW1", "SA_OutputAdditionalDistanceRaw1_RS422"},
                                                      {"DIST_RAW", "SA_OutputAdditionalDistanceRaw1_RS422"},
                                                      {"VIDEO_RAW", "SA_OutputVideoRaw_RS422"},
                                                      {"NONE", nullptr}};
const char* const kPrx4886TriggerModes[] = {"NONE", "EDGE", "PULSE"};

bool PrxIsCommand(ParamExchange& params, const char* name)
{
    const ParamExchange::Entry* e = params.FindParameter("S_Command", ParamExchange::STRING);
    return e && e->m_StringValue == name;
}

XJStringA PrxCommandName(ZKSensor& s, SCmd_t index)
{
    XJStringA name;
    s.CommandNameFromIndex(index, name);
    return name;
}

template <size_t N>
constexpr SensorPRX4x86::KeywordList PrxList(const MultiParamKeyword (&entries)[N])
{
    return {entries, int32(N)};
}

const SensorPRX4x86::OutputLists kPrx4886Lists = {PrxList(kPrx4886Additional),       PrxList(kPrx4886Output),
                                                  PrxList(kPrx4886AdditionalAnswer), PrxList(kPrx4186OutputAnswer),
                                                  PrxList(kPrxOutputInfoAnswer),     nullptr};
const SensorPRX4x86::OutputLists kPrx4186Lists = {PrxList(kPrx4186Additional),       PrxList(kPrx4186Output),
                                                  PrxList(kPrx4186AdditionalAnswer), PrxList(kPrx4186OutputAnswer),
                                                  PrxList(kPrxOutputInfoAnswer),     nullptr};
const SensorPRX4x86::OutputLists kPrx4986Lists = {
    PrxList(kPrx4986Additional),   PrxList(kPrx4986Output),           PrxList(kPrx4986AdditionalAnswer),
    PrxList(kPrx4986OutputAnswer), PrxList(kPrx4986OutputInfoAnswer), "SP_OutputAdditionalTemperature_RS422"};

}  // namespace

// ---------------------------------------------------------------------------
// The family's output lists

ERR_CODE SensorPRX4x86::BuildOutputListCommand(ParamExchange& params, XJBinaryBuffer& command, const OutputLists& lists,
                                               bool& handled)
{
    handled = true;
    const bool additional = PrxIsCommand(params, "Set_OutputAdditional_RS422");
    if (!additional && !PrxIsCommand(params, "Set_Output_RS422")) {
        handled = false;
        return ERR_NOERROR;
    }
    if (additional) {
        SetInternalAnswerTimeout(params, 600.0, 0);
    }
    if (lists.optional) {
        params.SetParameter("CP_MultiParamOptional", XJStringA(lists.optional), true);
    }
    const KeywordList& list = additional ? lists.additional : lists.output;
    return BuildMultiKeywordCommand(params, command, list.entries, list.count);
}

bool SensorPRX4x86::InterpretOutputListAnswer(ParamExchange& params, const char** cursor, const XJStringA& name,
                                              const OutputLists& lists)
{
    const KeywordList* list = nullptr;
    if (name == "Get_OutputAdditional_RS422") {
        list = &lists.additionalAnswer;
    } else if (name == "Get_Output_RS422") {
        list = &lists.outputAnswer;
    } else if (name == "Get_OutputInfo_RS422") {
        list = &lists.infoAnswer;
    } else {
        return false;
    }
    InterpretMultiParamAnswer(params, cursor, list->entries, list->count, nullptr);
    return true;
}

// ---------------------------------------------------------------------------
// PRX4886

SensorPRX4886::SensorPRX4886(XJLogFileList& parentLogs) : SensorPRX4x86(parentLogs)
{
    m_OutputLists = &kPrx4886Lists;
    m_MaximumDatarate = 2000;
    m_NoResampling = true;
    m_VideoWithoutROI = true;
}

bool SensorPRX4886::CanSwitchDataOutInterface()
{
    return FirmwareVersionAtLeast(1.062);
}

ERR_CODE SensorPRX4886::BuildCommand(ParamExchange& params, XJBinaryBuffer& command)
{
    if (PrxIsCommand(params, "Set_TriggerMode")) {
        XJStringA name;
        XJStringA keyword;
        if (CommandOf(params, name, keyword) == 0) {
            return m_SensorErrorMsg.SetError(ERR_UNKNOWN_SENSOR_COMMAND, "SensorVQ::BuildCommand", name);
        }
        XJStringA text;
        ParameterToString(params, text, "SP_TriggerMode", kPrx4886TriggerModes, 3);
        if (m_SensorErrorMsg.HasError()) {
            return m_SensorErrorMsg.GetErrorCode();
        }
        XJStringA line;
        line = keyword;
        if (!text.IsEmpty()) {
            line += " ";
            line += text;
        }
        line += "\r\n";
        command = XJBinaryBuffer(line.c_str(), line.GetLength());
        return VerifyNoSensorError();
    }
    return SensorPRX4x86::BuildCommand(params, command);
}

ERR_CODE SensorPRX4886::InterpretGenericAnswer(ParamExchange& params, const char** cursor, SCmd_t cmdIndex)
{
    const XJStringA name = PrxCommandName(*this, cmdIndex);
    if (name == "Get_TriggerMode") {
        InterpretNormalAnswer(params, cursor, kPrx4886TriggerModes, 3, "SA_TriggerMode", true);
        return VerifyNoSensorError();
    }
    return SensorPRX4x86::InterpretGenericAnswer(params, cursor, cmdIndex);
}

// ---------------------------------------------------------------------------
// PRX4186

SensorPRX4186::SensorPRX4186(XJLogFileList& parentLogs) : SensorPRX4x86(parentLogs)
{
    m_OutputLists = &kPrx4186Lists;
    m_MaximumDatarate = 4000;
    m_NoResampling = true;
    m_VideoWithoutROI = true;
}

// ---------------------------------------------------------------------------
// PRX4986

SensorPRX4986::SensorPRX4986(XJLogFileList& parentLogs) : SensorPRX4x86(parentLogs)
{
    m_OutputLists = &kPrx4986Lists;
    m_MaximumDatarate = 8000;
}

ERR_CODE SensorPRX4986::GetPossibleVideoSignals(ParamExchange& params, double* specialTimeout)
{
    params.SetParameter("SA_PossibleVideoSignalsCnt", int32_t(1), true);
    params.SetParameter("SA_PossibleVideoSignalName#1", XJStringA("Raw"), true);
    params.SetParameter("SA_ActivateSignalParameter#1", XJStringA("SP_OutputVideoRaw_RS422"), true);
    params.SetParameter("SA_ReadSignalParameter#1", XJStringA("SA_VideoRaw"), true);
    params.SetParameter("SA_PixelValueMax#1", int32_t(65535), true);
    params.SetParameter("SA_ActivateSignalCmd", XJStringA("S_Command=Update_Output_RS422"), true);
    params.SetParameter("SA_ReadSignalCmd", XJStringA("S_Command=Get_VideoStreamSignal"), true);
    return SensorPRX4x86::GetPossibleVideoSignals(params, specialTimeout);
}

ERR_CODE SensorPRX4986::DisableVideoSignalForActiveInterface(ParamExchange& params, double* specialTimeout)
{
    static const char* const kLocation = "SensorPRX4986::DisableVideoSignalForActiveInterface";
    LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation, "Enter, this= %lpPtr, specialTimeout= %lpPtr[%.3f ms]",
                     static_cast<void*>(this), static_cast<void*>(specialTimeout),
                     specialTimeout ? *specialTimeout : -1.0);
    LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation,
                     "Call sensor command Update_Output_RS422 (SP_OutputVideoRaw_RS422=0)");
    ParamExchange local{XJStringA("Update_Output_RS422")};
    local.SetParameter("SP_OutputVideoRaw_RS422", int32_t(0), true);
    XJStringA text;
    const ERR_CODE r = CallSensorCmdToText(kLocation, params, local, text, specialTimeout);
    if (r != ERR_NOERROR) {
        return r;
    }
    LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation, "Leave, returned VerifyNoSensorError()");
    return VerifyNoSensorError();
}
