// What every export shares: the registry lookup, a guard that keeps C++
// exceptions on this side of the C interface, and small texts for logs.
#pragma once

#include "Api/InstanceRegistry.h"
#include "Base/XJErrorCodes.h"
#include "Base/XJLogFile.h"
#include "Platform/XJTypes.h"

class ParamExchange;

namespace NivoraApi {

// Log type and level of the exports' Enter and Leave lines.
constexpr int32 kApiLogType = 1;
constexpr int32 kApiLogLevel = XJLOG_TRACE;

inline InstanceRegistry& Registry()
{
    return InstanceRegistry::Instance();
}

inline const char* CodeName(ERR_CODE code)
{
    return GetErrorCodeName(code);
}

// Refusals of null arguments (ERR_WRONG_PARAMETER).
inline const char* const kNullName = "Parameter paramName must not be nullptr";
inline const char* const kNullValue = "Parameter paramValue must not be nullptr";
inline const char* const kNullMaxLen = "Parameter maxLen must not be nullptr";

// For '%s' in log lines: a null text prints as "(null)".
inline const char* Safe(const char* text)
{
    return text ? text : "(null)";
}

// Runs body and returns its result. An exception becomes ERR_NOMEMORY (out
// of memory) or ERR_FUNCTION_NOT_SUPPORTED, recorded on the instance when it
// still exists.
template <typename Body>
int32 Guarded(int32 instanceHandle, const char* function, Body&& body) noexcept;

// The error an escaped exception leaves on the instance; its code.
int32 RecordException(int32 instanceHandle, const char* function, int32 code, const char* what) noexcept;

// The internal entry through which the HTTP proxy runs a command on an
// instance with a container of its own; not exported.
int32 ExecSCmdWithParam(int32 instanceHandle, ParamExchange& params);

}  // namespace NivoraApi

#include <exception>
#include <new>

template <typename Body>
int32 NivoraApi::Guarded(int32 instanceHandle, const char* function, Body&& body) noexcept
{
    try {
        return body();
    } catch (const std::bad_alloc&) {
        return RecordException(instanceHandle, function, ERR_NOMEMORY, "out of memory");
    } catch (const std::exception& e) {
        return RecordException(instanceHandle, function, ERR_FUNCTION_NOT_SUPPORTED, e.what());
    } catch (...) {
        return RecordException(instanceHandle, function, ERR_FUNCTION_NOT_SUPPORTED, "unknown exception");
    }
}
