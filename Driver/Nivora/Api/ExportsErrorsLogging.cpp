// Error texts, the library version and the instance's log.
#include "Api/ApiBuffers.h"
#include "Api/ApiCall.h"
#include "Api/Nivora.h"
#include "Base/ParamExchange.h"
#include "Src/Core/ZKSensor.h"

#include <cstdarg>
#include <cstring>

using namespace NivoraApi;

namespace {

const char* const kNoInstance = "-24 (ERR_INSTANCE_NOT_EXIST): The instance specified by instanceHandle does not exist";

void CopyText(const XJStringA& text, void* buffer, int32 maxLen, bool unicode)
{
    if (unicode) {
        const XJStringW wide = ToWide(text);
        CopyTerminated(wide.c_str(), size_t(wide.GetLength()), static_cast<XJWChar*>(buffer), maxLen);
    } else {
        CopyTerminated(text.c_str(), size_t(text.GetLength()), static_cast<char*>(buffer), maxLen);
    }
}

int32 GetErrorText(int32 handle, void* errText, int32 maxLen, bool unicode)
{
    static const char* const function = "GetError";
    return Guarded(handle, function, [&]() -> int32 {
        SENSOR* record = Registry().LockInstance(handle);
        if (!record) {
            CopyText(XJStringA(kNoInstance), errText, maxLen, unicode);
            return ERR_INSTANCE_NOT_EXIST;
        }
        InstanceGuard instanceLock(record);
        XJStringA text;
        ERR_CODE code = record->sensor.load()->GetError(text);
        if (code != ERR_NOERROR)
            record->Log(kApiLogType, kApiLogLevel, function,
                        "instanceHandle= %u, errText= %lpPtr ('%s'), maxLen= %d, unicode= %s, returned %s",
                        unsigned(handle), errText, text.c_str(), int(maxLen), BoolToText(unicode), CodeName(code));
        if (maxLen > 0 && !errText)
            code = record->SetError(ERR_WRONG_PARAMETER, function, "Parameter errText must not be nullptr if maxLen>0");
        else
            CopyText(text, errText, maxLen, unicode);
        return code;
    });
}

const XJStringW& WideVersion()
{
    static const XJStringW text = ToWide(XJStringA(GetDriverVersionText()));
    return text;
}

int32 Logging(int32 handle, int32 enableLogging, int32 logTypes, int32 logLevels, const char* logFile, int32 logAppend,
              int32 logFlush, int32 logSplitSize)
{
    static const char* const function = "EnableLogging";
    return Guarded(handle, function, [&]() -> int32 {
        SENSOR* record = Registry().LockInstance(handle);
        if (!record)
            return ERR_INSTANCE_NOT_EXIST;
        InstanceGuard instanceLock(record);
        record->Log(kApiLogType, kApiLogLevel, function,
                    "Enter, instanceHandle= %u, enableLogging= %s, logTypes= %u, logLevels= %u, logFile= '%s', "
                    "logAppend= %s, logFlush= %s, logSplitSize= %u",
                    unsigned(handle), BoolToText(enableLogging != 0), unsigned(logTypes), unsigned(logLevels),
                    Safe(logFile), BoolToText(logAppend != 0), BoolToText(logFlush != 0), unsigned(logSplitSize));
        record->ClearReceiveParameters();
        ParamExchange& params = record->parameters;
        params.SetParameter("S_Command", XJStringA("Enable_Logging"), true);
        // Any flag value other than 0 is true; the command reads them as 0 or 1.
        params.SetParameter("IP_EnableLogging", int32_t(enableLogging != 0), true);
        params.SetParameter("IP_LogType", int32_t(logTypes), true);
        params.SetParameter("IP_LogLevel", int32_t(logLevels), true);
        params.SetParameter("IP_LogFile", XJStringA(logFile ? logFile : ""), true);
        params.SetParameter("IP_LogAppend", int32_t(logAppend != 0), true);
        params.SetParameter("IP_LogFlush", int32_t(logFlush != 0), true);
        params.SetParameter("IP_LogSplitSize", int32_t(logSplitSize), true);
        const ERR_CODE result = record->sensor.load()->SensorCommand(params);
        record->ClearSendParameters(result != ERR_WRONG_PARAMETER);
        record->Log(kApiLogType, kApiLogLevel, function, "Leave, returned %s", CodeName(result));
        return result;
    });
}

int32 LogLine(int32 handle, int32 logLevel, const char* location, const char* format, va_list args)
{
    static const char* const function = "LogToFile";
    SENSOR* record = Registry().LockInstance(handle);
    if (!record)
        return ERR_INSTANCE_NOT_EXIST;
    InstanceGuard instanceLock(record);
    if (!format)
        return record->SetError(ERR_WRONG_PARAMETER, function, "Parameter format must not be nullptr");
    record->LogV(SENSORLOG_APPLICATION, logLevel, location ? location : "", format, args);
    return ERR_NOERROR;
}

}  // namespace

extern "C" {

int32_t GetError(int32_t instanceHandle, char* errText, int32_t maxLen)
{
    return GetErrorText(instanceHandle, errText, maxLen, false);
}

int32_t GetErrorU(int32_t instanceHandle, NivoraWChar* errText, int32_t maxLen)
{
    return GetErrorText(instanceHandle, errText, maxLen, true);
}

int32_t GetDLLVersion(char* versionStr, int32_t maxLen)
{
    try {
        const char* text = GetDriverVersionText();
        CopyTerminated(text, std::strlen(text), versionStr, maxLen);
    } catch (...) {
        // The version stays unknown; the call does not fail.
    }
    return ERR_NOERROR;
}

int32_t GetDLLVersionU(NivoraWChar* versionStr, int32_t maxLen)
{
    try {
        const XJStringW& text = WideVersion();
        CopyTerminated(text.c_str(), size_t(text.GetLength()), versionStr, maxLen);
    } catch (...) {
        // As above.
    }
    return ERR_NOERROR;
}

int32_t EnableLogging(int32_t instanceHandle, int32_t enableLogging, int32_t logTypes, int32_t logLevels,
                      const char* logFile, int32_t logAppend, int32_t logFlush, int32_t logSplitSize)
{
    return Logging(instanceHandle, enableLogging, logTypes, logLevels, logFile, logAppend, logFlush, logSplitSize);
}

int32_t EnableLoggingU(int32_t instanceHandle, int32_t enableLogging, int32_t logTypes, int32_t logLevels,
                       const NivoraWChar* logFile, int32_t logAppend, int32_t logFlush, int32_t logSplitSize)
{
    return Guarded(instanceHandle, "EnableLogging", [&]() -> int32 {
        return Logging(instanceHandle, enableLogging, logTypes, logLevels, NarrowArg(logFile).Get(), logAppend,
                       logFlush, logSplitSize);
    });
}

int32_t LogToFile(int32_t instanceHandle, int32_t logLevel, const char* location, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    int32 result;
    try {
        result = LogLine(instanceHandle, logLevel, location, format, args);
    } catch (...) {
        result = RecordException(instanceHandle, "LogToFile", ERR_NOMEMORY, "out of memory");
    }
    va_end(args);
    return result;
}

int32_t LogToFileU(int32_t instanceHandle, int32_t logLevel, const NivoraWChar* location, const NivoraWChar* format,
                   ...)
{
    va_list args;
    va_start(args, format);
    int32 result;
    try {
        const NarrowArg narrowLocation(location);
        const NarrowArg narrowFormat(format);
        result = LogLine(instanceHandle, logLevel, narrowLocation.Get(), narrowFormat.Get(), args);
    } catch (...) {
        result = RecordException(instanceHandle, "LogToFile", ERR_NOMEMORY, "out of memory");
    }
    va_end(args);
    return result;
}

}  // extern "C"
