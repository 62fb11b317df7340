// Reopening a device that restarts during its update: the sensor object
// remembers how it is connected and closes (begin), then opens the same way
// again (finish). The waits between the halves are the sequences'.
#include "Src/Firmware/UpdateFirmware.h"

#include "Src/Core/ZKSensor.h"

ERR_CODE UpdateFirmware::BeginUSBReconnect(int32& instanceNumber)
{
    static const char* const kLocation = "UpdateFirmware::BeginUSBReconnect";
    Log(SENSORLOG_HIGH, XJLOG_TRACE, kLocation, "Enter, this= %lpPtr", static_cast<void*>(this));
    ParamExchange localParams = MakeUpdateCommand("Begin_USBReconnect");
    if (const ERR_CODE r = UPDATE_COMMAND(localParams)) {
        return r;
    }
    CHECK_UPDATE_ERROR(
        localParams.ExtractParameter("CA_InstanceNumber", instanceNumber, m_UpdateFirmwareErrorMsg, true));
    Log(SENSORLOG_HIGH, XJLOG_TRACE, kLocation, "Leave, instanceNumber= %d, returned VerifyNoUpdateError()",
        int(instanceNumber));
    return VerifyNoUpdateError();
}

ERR_CODE UpdateFirmware::FinishUSBReconnect(int32 instanceNumber)
{
    static const char* const kLocation = "UpdateFirmware::FinishUSBReconnect";
    Log(SENSORLOG_HIGH, XJLOG_TRACE, kLocation, "Enter, this= %lpPtr, instanceNumber= %d", static_cast<void*>(this),
        int(instanceNumber));
    ParamExchange localParams = MakeUpdateCommand("Finish_USBReconnect");
    localParams.SetParameter("CP_InstanceNumber", instanceNumber, true);
    // Reopening does not log the sensor's information a second time.
    localParams.SetParameter("CP_IgnoreLoggingSensorInformation", int32_t(1), true);
    if (const ERR_CODE r = UPDATE_COMMAND(localParams)) {
        return r;
    }
    Log(SENSORLOG_HIGH, XJLOG_TRACE, kLocation, "Leave, returned VerifyNoUpdateError()");
    return VerifyNoUpdateError();
}

ERR_CODE UpdateFirmware::BeginEthReconnect(ParamExchange& kept)
{
    static const char* const kLocation = "UpdateFirmware::BeginEthReconnect";
    Log(SENSORLOG_HIGH, XJLOG_TRACE, kLocation, "Enter, this= %lpPtr", static_cast<void*>(this));
    ParamExchange localParams = MakeUpdateCommand("Begin_EthReconnect");
    if (const ERR_CODE r = UPDATE_COMMAND(localParams)) {
        return r;
    }
    // What the adapter answered as its current settings opens it again.
    localParams.RenameParameters("IO_", "IP_");
    kept.CopyParameters(localParams, true);
    kept.RemoveParameter("SA_CompleteAnswer");
    Log(SENSORLOG_HIGH, XJLOG_TRACE, kLocation, "Leave, returned VerifyNoUpdateError()");
    return VerifyNoUpdateError();
}

ERR_CODE UpdateFirmware::FinishEthReconnect(const ParamExchange& kept)
{
    static const char* const kLocation = "UpdateFirmware::FinishEthReconnect";
    Log(SENSORLOG_HIGH, XJLOG_TRACE, kLocation, "Enter, this= %lpPtr", static_cast<void*>(this));
    ParamExchange localParams{XJStringA("Finish_EthReconnect")};
    // The kept S_Command of the begin step does not replace this one.
    localParams.CopyParameters(kept, false);
    localParams.SetParameter("CP_InsideFirmwareUpdate", int32_t(1), true);
    localParams.SetParameter("CP_CheckAsyncError", int32_t(0), true);
    if (const ERR_CODE r = UPDATE_COMMAND(localParams)) {
        return r;
    }
    Log(SENSORLOG_HIGH, XJLOG_TRACE, kLocation, "Leave, returned VerifyNoUpdateError()");
    return VerifyNoUpdateError();
}
