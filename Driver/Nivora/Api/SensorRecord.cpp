#include "Api/SensorRecord.h"

#include "Base/XJLogFile.h"
#include "Src/Core/ZKSensor.h"

namespace {

bool HasPrefixNoCase(const XJStringA& name, const char* const* prefixes, int count)
{
    const XJStringA head = name.Left(3);
    for (int i = 0; i < count; ++i) {
        if (head.CompareNoCase(prefixes[i]) == 0)
            return true;
    }
    return false;
}

// Reads and consumes a one-call switch; default true.
bool TakeSwitch(ParamExchange& params, const char* name)
{
    ErrorMsgNoError ignored;
    const bool on = params.ExtractParameterBool(name, true, ignored);
    params.RemoveParameter(name, ParamExchange::INT32);
    return on;
}

}  // namespace

SENSOR::SENSOR(ZKSensor* sensorObject, int32 parent) : sensor(sensorObject), parentHandle(parent) {}

SENSOR::~SENSOR()
{
    ZKSensor* owned = sensor.exchange(nullptr);
    if (owned && parentHandle.load() == 0)
        CloseAndDeleteSensor(owned);
}

void SENSOR::ClearReceiveParameters()
{
    if (!TakeSwitch(parameters, "CP_ClearReceiveParameters"))
        return;
    static const char* const answers[] = {"SA_", "CA_", "IA_", "XA_", "IO_"};
    for (int i = parameters.GetParameterCount() - 1; i >= 0; --i) {
        if (HasPrefixNoCase(parameters.GetParameterAt(i).m_Name, answers, 5))
            parameters.RemoveParameterAt(i);
    }
}

void SENSOR::ClearSendParameters(bool warnUnused)
{
    if (!TakeSwitch(parameters, "CP_ClearSendParameters"))
        return;
    static const char* const sent[] = {"SP_", "CP_", "IP_", "XP_", "TP_"};
    for (int i = parameters.GetParameterCount() - 1; i >= 0; --i) {
        const XJStringA& name = parameters.GetParameterAt(i).m_Name;
        if (!HasPrefixNoCase(name, sent, 5) && name.CompareNoCase("S_Command") != 0)
            continue;
        if (warnUnused && !parameters.IsParameterUsedAt(i))
            Log(0, XJLOG_WARNING, "SENSOR::ClearSendParameters", "Never used parameter %s deleted", name.c_str());
        parameters.RemoveParameterAt(i);
    }
}

void SENSOR::Log(int32 logType, int32 logLevel, const char* location, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    LogV(logType, logLevel, location, format, args);
    va_end(args);
}

void SENSOR::LogV(int32 logType, int32 logLevel, const char* location, const char* format, va_list args)
{
    ZKSensor* s = sensor.load();
    if (s)
        s->GetSensorLogs().LogV(unsigned(logType), unsigned(logLevel), location, format, args);
}

void SENSOR::LogData(int32 logType, const char* location, const char* tag, int count, const void* data)
{
    ZKSensor* s = sensor.load();
    if (s)
        s->LogSensorData(unsigned(logType), location, tag, count, data);
}

ERR_CODE SENSOR::SetError(ERR_CODE code, const char* location, const char* text)
{
    ZKSensor* s = sensor.load();
    return s ? s->SetError(code, location, text) : code;
}

ERR_CODE SENSOR::SetErrorText(const XJStringA& text)
{
    ZKSensor* s = sensor.load();
    return s ? s->SetError(text.c_str()) : ERR_FUNCTION_NOT_SUPPORTED;
}
