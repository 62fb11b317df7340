// The registry's record of one instance: the sensor object, the parameter
// container through which every value crosses the C interface, and the
// instance lock that serialises the calls on it.
#pragma once

#include "Base/ErrorMsg.h"
#include "Base/ParamExchange.h"
#include "Platform/PlatformLock.h"
#include "Platform/XJTypes.h"

#include <atomic>
#include <cstdarg>

class ZKSensor;

struct SENSOR {
    SENSOR(ZKSensor* sensorObject, int32 parent);
    // Closes and deletes the sensor of a real instance that still holds one.
    ~SENSOR();
    SENSOR(const SENSOR&) = delete;
    SENSOR& operator=(const SENSOR&) = delete;

    // Null marks a free slot. Read by lookups under the instance lock, so
    // it is atomic: a child registration fills a free record without it.
    std::atomic<ZKSensor*> sensor;
    // Guarded by lock.
    ParamExchange parameters;
    // Recursive: the thread that holds it may take it again.
    XJCriticalSection lock;
    // 0 for a real instance (the record owns its sensor); else the handle of
    // the instance whose command created this virtual child. Written before
    // sensor, read after it.
    std::atomic<int32> parentHandle;

    bool IsVirtual() const { return parentHandle.load() != 0; }

    // Before a command: removes the answers of the previous one, unless the
    // caller switched that off for this call with CP_ClearReceiveParameters 0.
    void ClearReceiveParameters();
    // After a command or an open: removes what the caller sent, warning
    // about every entry that nobody read when warnUnused is set.
    void ClearSendParameters(bool warnUnused);

    // One line (or a data dump at level Data) in the instance's sensor log;
    // nothing without a sensor. %lpPtr prints a pointer.
    void Log(int32 logType, int32 logLevel, const char* location, const char* format, ...);
    void LogV(int32 logType, int32 logLevel, const char* location, const char* format, va_list args);
    void LogData(int32 logType, const char* location, const char* tag, int count, const void* data);

    // The API's own failures, recorded on the sensor for GetError; the code.
    ERR_CODE SetError(ERR_CODE code, const char* location, const char* text);
    // A complete error text ("<code> (<name>): <location>, <text>"); the code at its start.
    ERR_CODE SetErrorText(const XJStringA& text);
};
