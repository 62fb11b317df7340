// What the sensor core does with its two helper objects, the sensor finder
// and the firmware updater. They implement these classes; the core holds
// them only through these, as the interfaces hold their owner through
// HWSensorHooks, so the core includes neither of them.
#pragma once

#include "Platform/XJTypes.h"

class ErrorMsg;
class ParamExchange;
class XJLogFileList;
class XJStringA;
class ZKSensor;

class SensorFinderHooks {
public:
    virtual ~SensorFinderHooks() = default;

    // Stops a running search and joins its threads.
    virtual ERR_CODE Abort() = 0;
    virtual void ClearScannerError() = 0;
    virtual void AddScannerLogFile(XJLogFileList& logList, bool alreadyOwn) = 0;
    virtual void RemoveScannerLogFile(XJLogFileList& logList) = 0;
};

class FirmwareUpdaterHooks {
public:
    // Stops and joins the update threads first.
    virtual ~FirmwareUpdaterHooks() = default;

    virtual ERR_CODE Init(ParamExchange& params, const double* answerTimeout) = 0;
    virtual ERR_CODE Start() = 0;
    virtual ERR_CODE GetProgress(ParamExchange& params, XJStringA& errorText) = 0;
    virtual bool IsUpdateFinished() = 0;
    // The update thread exists (starting, running or stopping).
    virtual bool IsUpdateRunning() = 0;
    // The caller is the update thread itself.
    virtual bool IsOnUpdateThread() const = 0;
    virtual void AddFirmwareLogFile(XJLogFileList& logList) = 0;
    virtual void RemoveFirmwareLogFile(XJLogFileList& logList) = 0;
    // Hands the update's error to target and empties it.
    virtual ERR_CODE MoveErrorTo(ErrorMsg& target) = 0;
};

// Defined beside the updater; the caller owns the result.
FirmwareUpdaterHooks* NewFirmwareUpdater(ZKSensor& sensor, XJLogFileList& sensorLogs);
