// Setting and reading the parameters of an instance.
#include "Api/ApiBuffers.h"
#include "Api/ApiCall.h"
#include "Api/ApiLogMask.h"
#include "Api/Nivora.h"
#include "Base/ErrorMsg.h"
#include "Base/ParamExchange.h"

#include <cstring>

using namespace NivoraApi;

namespace {

// The lines every set function writes around its work; work returns the result.
template <typename Work, typename Enter>
int32 SetCall(int32 handle, const char* function, const char* name, Enter&& enter, Work&& work)
{
    return Guarded(handle, function, [&]() -> int32 {
        SENSOR* record = Registry().LockInstance(handle);
        if (!record)
            return ERR_INSTANCE_NOT_EXIST;
        InstanceGuard instanceLock(record);
        if (HidesSetValue(name))
            record->Log(kApiLogType, kApiLogLevel, function, "Enter, instanceHandle= %u, paramName= '%s' (hidden)",
                        unsigned(handle), name);
        else
            enter(*record);
        const ERR_CODE result = name ? work(*record) : record->SetError(ERR_WRONG_PARAMETER, function, kNullName);
        record->Log(kApiLogType, kApiLogLevel, function, "Leave");
        return result;
    });
}

// A typed read of a required entry; the container's text goes on the sensor.
template <typename T>
ERR_CODE ReadEntry(SENSOR& record, const char* name, T& value)
{
    ErrorMsg err;
    if (record.parameters.ExtractParameter(name, value, err, true))
        return ERR_NOERROR;
    return record.SetErrorText(err.GetText());
}

// The get functions of one value: Enter line, checks, read, Leave line.
// leave writes the Leave line for a given, unhidden value.
template <typename T, typename Leave>
int32 GetCall(int32 handle, const char* function, const char* name, T* paramValue, Leave&& leave)
{
    return Guarded(handle, function, [&]() -> int32 {
        SENSOR* record = Registry().LockInstance(handle);
        if (!record)
            return ERR_INSTANCE_NOT_EXIST;
        InstanceGuard instanceLock(record);
        record->Log(kApiLogType, kApiLogLevel, function,
                    "Enter, instanceHandle= %u, paramName= '%s', paramValue= %lpPtr", unsigned(handle), Safe(name),
                    static_cast<const void*>(paramValue));
        ERR_CODE result;
        if (!paramValue) {
            result = record->SetError(ERR_WRONG_PARAMETER, function, kNullValue);
        } else if (!name) {
            result = record->SetError(ERR_WRONG_PARAMETER, function, kNullName);
        } else {
            T value{};
            result = ReadEntry(*record, name, value);
            if (result == ERR_NOERROR)
                *paramValue = value;
        }
        if (!paramValue)
            record->Log(kApiLogType, kApiLogLevel, function, "Leave, returned %s", CodeName(result));
        else if (HidesAnswerValue(name))
            record->Log(kApiLogType, kApiLogLevel, function, "Leave, *paramValue (hidden), returned %s",
                        CodeName(result));
        else
            leave(*record, *paramValue, result);
        return result;
    });
}

// GetParameterString, GetParameterBinary, GetParameters and their U forms.
// Lines go under "GetParameterString", errors under the function's name.
int32 GetText(int32 handle, const char* function, const char* name, void* buffer, uint32* maxLen, bool unicode,
              bool binary)
{
    static const char* const location = "GetParameterString";
    return Guarded(handle, function, [&]() -> int32 {
        SENSOR* record = Registry().LockInstance(handle);
        if (!record)
            return ERR_INSTANCE_NOT_EXIST;
        InstanceGuard instanceLock(record);
        if (maxLen)
            record->Log(kApiLogType, kApiLogLevel, location,
                        "Enter, instanceHandle= %u, paramName= '%s', paramValue= %lpPtr, maxLen= %lpPtr (%d), "
                        "unicode= %s",
                        unsigned(handle), Safe(name), buffer, static_cast<const void*>(maxLen), int(*maxLen),
                        BoolToText(unicode));
        else
            record->Log(kApiLogType, kApiLogLevel, location,
                        "Enter, instanceHandle= %u, paramName= '%s', paramValue= %lpPtr, maxLen= %lpPtr (n.a.), "
                        "unicode= %s",
                        unsigned(handle), Safe(name), buffer, static_cast<const void*>(maxLen), BoolToText(unicode));

        ERR_CODE result = ERR_NOERROR;
        if (!maxLen) {
            result = record->SetError(ERR_WRONG_PARAMETER, function, kNullMaxLen);
        } else if (!name) {
            result = record->SetError(ERR_WRONG_PARAMETER, function, kNullName);
        } else {
            const bool all = std::strcmp(name, "CP_AnyParameters") == 0;
            XJStringA value;
            if (all) {
                // Every group but the driver's own CP_ and CA_ entries.
                record->parameters.GetParametersAsText(value, true, true, true, true, false, true, true, false, true,
                                                       true);
            } else {
                result = ReadEntry(*record, name, value);
                if (result != ERR_NOERROR)
                    value.Empty();
            }
            XJStringW wide;
            const void* bytes = value.c_str();
            size_t byteCount = size_t(value.GetLength());
            size_t unit = 1;
            if (unicode && !binary) {
                wide = ToWide(value);
                bytes = wide.c_str();
                byteCount = size_t(wide.GetLength()) * sizeof(XJWChar);
                unit = sizeof(XJWChar);
            }
            size_t copied = 0;
            if (CopyToLengthBuffer(bytes, byteCount, buffer, maxLen, unit, &copied) != ERR_NOERROR &&
                result == ERR_NOERROR)
                result = record->SetError(ERR_NOMEMORY, function, kMaxLenTooShort);
            if (buffer) {
                if (all ? HidesParameterList(value.c_str()) : HidesAnswerValue(name))
                    record->Log(kApiLogType, kApiLogLevel, location, "paramValue (hidden)");
                else
                    record->LogData(kApiLogType, location, "paramValue <h>", int(copied), buffer);
            }
        }
        if (maxLen)
            record->Log(kApiLogType, kApiLogLevel, location, "Leave, *maxLen= %u, returned %s", unsigned(*maxLen),
                        CodeName(result));
        else
            record->Log(kApiLogType, kApiLogLevel, location, "Leave, returned %s", CodeName(result));
        return result;
    });
}

int32 SetBinary(int32 handle, const char* function, const char* name, const char* value, int32 len)
{
    return SetCall(
        handle, function, name,
        [&](SENSOR& r) {
            r.Log(kApiLogType, kApiLogLevel, function, "Enter, instanceHandle= %u, paramName= '%s', len= %d",
                  unsigned(handle), Safe(name), int(len));
            if (value && len > 0)
                r.LogData(kApiLogType, function, "paramValue <h>", int(len), value);
        },
        [&](SENSOR& r) -> ERR_CODE {
            if (len < 0)
                return r.SetError(ERR_WRONG_PARAMETER, function, "Parameter len must not be negative");
            if (!value && len > 0)
                return r.SetError(ERR_WRONG_PARAMETER, function, kNullValue);
            r.parameters.SetParameter(name, XJBinaryBuffer(value ? value : "", int(len)), true);
            return ERR_NOERROR;
        });
}

int32 SetList(int32 handle, const char* parameterList)
{
    static const char* const function = "SetParameters";
    return Guarded(handle, function, [&]() -> int32 {
        SENSOR* record = Registry().LockInstance(handle);
        if (!record)
            return ERR_INSTANCE_NOT_EXIST;
        InstanceGuard instanceLock(record);
        if (HidesParameterList(parameterList))
            record->Log(kApiLogType, kApiLogLevel, function, "Enter, instanceHandle= %u, parameterList (hidden)",
                        unsigned(handle));
        else
            record->Log(kApiLogType, kApiLogLevel, function, "Enter, instanceHandle= %u, parameterList= '%s'",
                        unsigned(handle), Safe(parameterList));
        ERR_CODE result = ERR_NOERROR;
        if (!parameterList) {
            result = record->SetError(ERR_WRONG_PARAMETER, function, "Parameter parameterList must not be nullptr");
        } else {
            // Every failing item gets its own line in the error text.
            ErrorMsg err;
            err.m_DuplicateMode = ERRMSG_APPEND;
            if (!record->parameters.SetParameters(parameterList, err, true))
                result = record->SetErrorText(err.GetText());
        }
        record->Log(kApiLogType, kApiLogLevel, function, "Leave");
        return result;
    });
}

const char* const kDwordSet = "This function is not supported at 64 Bit. Use SetParameterDWORD_PTR instead.";
const char* const kDwordGet = "This function is not supported at 64 Bit. Use GetParameterDWORD_PTR instead.";

}  // namespace

extern "C" {

int32_t SetParameterInt(int32_t instanceHandle, const char* paramName, int32_t paramValue)
{
    static const char* const function = "SetParameterInt";
    return SetCall(
        instanceHandle, function, paramName,
        [&](SENSOR& r) {
            r.Log(kApiLogType, kApiLogLevel, function, "Enter, instanceHandle= %u, paramName= '%s', paramValue= %d",
                  unsigned(instanceHandle), Safe(paramName), int(paramValue));
        },
        [&](SENSOR& r) -> ERR_CODE {
            r.parameters.SetParameter(paramName, paramValue, true);
            return ERR_NOERROR;
        });
}

int32_t SetParameterDouble(int32_t instanceHandle, const char* paramName, double paramValue)
{
    static const char* const function = "SetParameterDouble";
    return SetCall(
        instanceHandle, function, paramName,
        [&](SENSOR& r) {
            r.Log(kApiLogType, kApiLogLevel, function, "Enter, instanceHandle= %u, paramName= '%s', paramValue= %f",
                  unsigned(instanceHandle), Safe(paramName), paramValue);
        },
        [&](SENSOR& r) -> ERR_CODE {
            r.parameters.SetParameter(paramName, paramValue, true);
            return ERR_NOERROR;
        });
}

int32_t SetParameterString(int32_t instanceHandle, const char* paramName, const char* paramValue)
{
    static const char* const function = "SetParameterString";
    return SetCall(
        instanceHandle, function, paramName,
        [&](SENSOR& r) {
            r.Log(kApiLogType, kApiLogLevel, function, "Enter, instanceHandle= %u, paramName= '%s', paramValue= '%s'",
                  unsigned(instanceHandle), Safe(paramName), Safe(paramValue));
        },
        [&](SENSOR& r) -> ERR_CODE {
            if (!paramValue)
                return r.SetError(ERR_WRONG_PARAMETER, function, kNullValue);
            r.parameters.SetParameter(paramName, XJStringA(paramValue), true);
            return ERR_NOERROR;
        });
}

int32_t SetParameterBinary(int32_t instanceHandle, const char* paramName, const char* paramValue, int32_t len)
{
    return SetBinary(instanceHandle, "SetParameterBinary", paramName, paramValue, len);
}

int32_t SetParameterStringL(int32_t instanceHandle, const char* paramName, const char* paramValue, int32_t len)
{
    return SetBinary(instanceHandle, "SetParameterBinary", paramName, paramValue, len);
}

int32_t SetParameterDWORD_PTR(int32_t instanceHandle, const char* paramName, uintptr_t paramValue)
{
    static const char* const function = "SetParameterDWORD_PTR";
    return SetCall(
        instanceHandle, function, paramName,
        [&](SENSOR& r) {
            r.Log(kApiLogType, kApiLogLevel, function, "Enter, instanceHandle= %u, paramName= '%s', paramValue= %lpPtr",
                  unsigned(instanceHandle), Safe(paramName), reinterpret_cast<const void*>(paramValue));
        },
        [&](SENSOR& r) -> ERR_CODE {
            r.parameters.SetParameter(paramName, ptr_t(paramValue), true);
            return ERR_NOERROR;
        });
}

int32_t SetParameterDWORD(int32_t instanceHandle, const char* paramName, uint32_t paramValue)
{
    static const char* const function = "SetParameterDWORD";
    return Guarded(instanceHandle, function, [&]() -> int32 {
        SENSOR* record = Registry().LockInstance(instanceHandle);
        if (!record)
            return ERR_INSTANCE_NOT_EXIST;
        InstanceGuard instanceLock(record);
        if (HidesSetValue(paramName))
            record->Log(kApiLogType, kApiLogLevel, function, "Enter, instanceHandle= %u, paramName= '%s' (hidden)",
                        unsigned(instanceHandle), paramName);
        else
            record->Log(kApiLogType, kApiLogLevel, function,
                        "Enter, instanceHandle= %u, paramName= '%s', paramValue= %u", unsigned(instanceHandle),
                        Safe(paramName), unsigned(paramValue));
        const ERR_CODE result = record->SetError(ERR_FUNCTION_NOT_SUPPORTED, function, kDwordSet);
        record->Log(kApiLogType, kApiLogLevel, function, "Leave");
        return result;
    });
}

int32_t SetParameters(int32_t instanceHandle, const char* parameterList)
{
    return SetList(instanceHandle, parameterList);
}

int32_t GetParameterInt(int32_t instanceHandle, const char* paramName, int32_t* paramValue)
{
    static const char* const function = "GetParameterInt";
    return GetCall(instanceHandle, function, paramName, paramValue, [&](SENSOR& r, int32 value, ERR_CODE result) {
        r.Log(kApiLogType, kApiLogLevel, function, "Leave, *paramValue= %d, returned %s", int(value), CodeName(result));
    });
}

int32_t GetParameterDouble(int32_t instanceHandle, const char* paramName, double* paramValue)
{
    static const char* const function = "GetParameterDouble";
    return GetCall(instanceHandle, function, paramName, paramValue, [&](SENSOR& r, double value, ERR_CODE result) {
        r.Log(kApiLogType, kApiLogLevel, function, "Leave, *paramValue= %f, returned %s", value, CodeName(result));
    });
}

int32_t GetParameterDWORD_PTR(int32_t instanceHandle, const char* paramName, uintptr_t* paramValue)
{
    static const char* const function = "GetParameterDWORD_PTR";
    static_assert(sizeof(uintptr_t) == sizeof(ptr_t), "pointer entries are pointer-sized");
    ptr_t* value = reinterpret_cast<ptr_t*>(paramValue);
    return GetCall(instanceHandle, function, paramName, value, [&](SENSOR& r, ptr_t v, ERR_CODE result) {
        r.Log(kApiLogType, kApiLogLevel, function, "Leave, *paramValue= %lpPtr, returned %s",
              reinterpret_cast<const void*>(v), CodeName(result));
    });
}

int32_t GetParameterDWORD(int32_t instanceHandle, const char* paramName, uint32_t* paramValue)
{
    static const char* const function = "GetParameterDWORD";
    return Guarded(instanceHandle, function, [&]() -> int32 {
        SENSOR* record = Registry().LockInstance(instanceHandle);
        if (!record)
            return ERR_INSTANCE_NOT_EXIST;
        InstanceGuard instanceLock(record);
        record->Log(kApiLogType, kApiLogLevel, function,
                    "Enter, instanceHandle= %u, paramName= '%s', paramValue= %lpPtr", unsigned(instanceHandle),
                    Safe(paramName), static_cast<const void*>(paramValue));
        const ERR_CODE result = record->SetError(ERR_FUNCTION_NOT_SUPPORTED, function, kDwordGet);
        if (!paramValue)
            record->Log(kApiLogType, kApiLogLevel, function, "Leave, returned %s", CodeName(result));
        else if (HidesAnswerValue(paramName))
            record->Log(kApiLogType, kApiLogLevel, function, "Leave, *paramValue (hidden), returned %d", int(result));
        else
            record->Log(kApiLogType, kApiLogLevel, function, "Leave, *paramValue= %u, returned %d",
                        unsigned(*paramValue), int(result));
        return result;
    });
}

int32_t GetParameterString(int32_t instanceHandle, const char* paramName, char* paramValue, uint32_t* maxLen)
{
    return GetText(instanceHandle, "GetParameterString", paramName, paramValue, maxLen, false, false);
}

int32_t GetParameterBinary(int32_t instanceHandle, const char* paramName, char* paramValue, uint32_t* maxLen)
{
    return GetText(instanceHandle, "GetParameterBinary", paramName, paramValue, maxLen, false, true);
}

int32_t GetParameters(int32_t instanceHandle, char* parameterList, uint32_t* maxLen)
{
    return GetText(instanceHandle, "GetParameters", "CP_AnyParameters", parameterList, maxLen, false, false);
}

int32_t ClearAllParameters(int32_t instanceHandle)
{
    static const char* const function = "ClearAllParameters";
    return Guarded(instanceHandle, function, [&]() -> int32 {
        SENSOR* record = Registry().LockInstance(instanceHandle);
        if (!record)
            return ERR_INSTANCE_NOT_EXIST;
        InstanceGuard instanceLock(record);
        record->Log(kApiLogType, kApiLogLevel, function, "Enter, instanceHandle= %u", unsigned(instanceHandle));
        record->parameters.RemoveAll();
        record->Log(kApiLogType, kApiLogLevel, function, "Leave");
        return ERR_NOERROR;
    });
}

// The U forms: names and texts converted from UTF-16, then the narrow function.

int32_t SetParameterIntU(int32_t instanceHandle, const NivoraWChar* paramName, int32_t paramValue)
{
    return Guarded(instanceHandle, "SetParameterInt",
                   [&]() -> int32 { return SetParameterInt(instanceHandle, NarrowArg(paramName).Get(), paramValue); });
}

int32_t SetParameterDoubleU(int32_t instanceHandle, const NivoraWChar* paramName, double paramValue)
{
    return Guarded(instanceHandle, "SetParameterDouble", [&]() -> int32 {
        return SetParameterDouble(instanceHandle, NarrowArg(paramName).Get(), paramValue);
    });
}

int32_t SetParameterStringU(int32_t instanceHandle, const NivoraWChar* paramName, const NivoraWChar* paramValue)
{
    return Guarded(instanceHandle, "SetParameterString", [&]() -> int32 {
        return SetParameterString(instanceHandle, NarrowArg(paramName).Get(), NarrowArg(paramValue).Get());
    });
}

int32_t SetParameterBinaryU(int32_t instanceHandle, const NivoraWChar* paramName, const char* paramValue, int32_t len)
{
    return Guarded(instanceHandle, "SetParameterBinary", [&]() -> int32 {
        return SetBinary(instanceHandle, "SetParameterBinary", NarrowArg(paramName).Get(), paramValue, len);
    });
}

int32_t SetParameterDWORDU(int32_t instanceHandle, const NivoraWChar* paramName, uint32_t paramValue)
{
    return Guarded(instanceHandle, "SetParameterDWORD", [&]() -> int32 {
        return SetParameterDWORD(instanceHandle, NarrowArg(paramName).Get(), paramValue);
    });
}

int32_t SetParameterDWORD_PTRU(int32_t instanceHandle, const NivoraWChar* paramName, uintptr_t paramValue)
{
    return Guarded(instanceHandle, "SetParameterDWORD_PTR", [&]() -> int32 {
        return SetParameterDWORD_PTR(instanceHandle, NarrowArg(paramName).Get(), paramValue);
    });
}

int32_t SetParametersU(int32_t instanceHandle, const NivoraWChar* parameterList)
{
    return Guarded(instanceHandle, "SetParameters",
                   [&]() -> int32 { return SetList(instanceHandle, NarrowArg(parameterList).Get()); });
}

int32_t GetParameterIntU(int32_t instanceHandle, const NivoraWChar* paramName, int32_t* paramValue)
{
    return Guarded(instanceHandle, "GetParameterInt",
                   [&]() -> int32 { return GetParameterInt(instanceHandle, NarrowArg(paramName).Get(), paramValue); });
}

int32_t GetParameterDoubleU(int32_t instanceHandle, const NivoraWChar* paramName, double* paramValue)
{
    return Guarded(instanceHandle, "GetParameterDouble", [&]() -> int32 {
        return GetParameterDouble(instanceHandle, NarrowArg(paramName).Get(), paramValue);
    });
}

int32_t GetParameterDWORDU(int32_t instanceHandle, const NivoraWChar* paramName, uint32_t* paramValue)
{
    return Guarded(instanceHandle, "GetParameterDWORD", [&]() -> int32 {
        return GetParameterDWORD(instanceHandle, NarrowArg(paramName).Get(), paramValue);
    });
}

int32_t GetParameterDWORD_PTRU(int32_t instanceHandle, const NivoraWChar* paramName, uintptr_t* paramValue)
{
    return Guarded(instanceHandle, "GetParameterDWORD_PTR", [&]() -> int32 {
        return GetParameterDWORD_PTR(instanceHandle, NarrowArg(paramName).Get(), paramValue);
    });
}

int32_t GetParameterStringU(int32_t instanceHandle, const NivoraWChar* paramName, NivoraWChar* paramValue,
                            uint32_t* maxLen)
{
    return Guarded(instanceHandle, "GetParameterString", [&]() -> int32 {
        return GetText(instanceHandle, "GetParameterString", NarrowArg(paramName).Get(), paramValue, maxLen, true,
                       false);
    });
}

int32_t GetParameterBinaryU(int32_t instanceHandle, const NivoraWChar* paramName, char* paramValue, uint32_t* maxLen)
{
    return Guarded(instanceHandle, "GetParameterBinary", [&]() -> int32 {
        return GetText(instanceHandle, "GetParameterBinary", NarrowArg(paramName).Get(), paramValue, maxLen, true,
                       true);
    });
}

int32_t GetParametersU(int32_t instanceHandle, NivoraWChar* parameterList, uint32_t* maxLen)
{
    return GetText(instanceHandle, "GetParameters", "CP_AnyParameters", parameterList, maxLen, true, false);
}

}  // extern "C"
