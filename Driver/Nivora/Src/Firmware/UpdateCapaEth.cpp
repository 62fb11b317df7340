// The flash of the capacitive controllers on the Ethernet interface: one
// erase command, then write blocks prepared when the file was read, each
// answered as a whole.
#include "Src/Firmware/UpdateFirmware.h"

#include "Src/Core/ZKSensor.h"

namespace {

const char* const kCeAnswerExpression =
    "XJStringA completeAnswer= localParams.ExtractParameter (\"SA_CompleteAnswer\", m_UpdateFirmwareErrorMsg)";

}  // namespace

ERR_CODE UpdateFirmware::EraseCapaEth(FirmwarePart&)
{
    static const char* const kLocation = "UpdateFirmware::EraseCapaEth";
    Log(SENSORLOG_HIGH, XJLOG_TRACE, kLocation, "Enter, this= %lpPtr", static_cast<void*>(this));
    ParamExchange localParams = MakeUpdateCommand("Cmd_Generic");
    localParams.SetParameter("SP_CmdStr", XJStringA("%EFL"), true);
    localParams.SetParameter("CP_SensorAnswerTimeout", 60000.0, true);
    if (const ERR_CODE r = UPDATE_COMMAND(localParams)) {
        return r;
    }
    const XJStringA completeAnswer = localParams.ExtractParameter("SA_CompleteAnswer", m_UpdateFirmwareErrorMsg);
    if (m_UpdateFirmwareErrorMsg.HasError()) {
        return ShowUpdateError(__FILE__, __LINE__, kCeAnswerExpression);
    }
    Log(SENSORLOG_HIGH, XJLOG_TRACE, kLocation, "SA_CompleteAnswer= %s", completeAnswer.c_str());
    if (completeAnswer.CompareBinary(XJStringA("ERRAOK\r\n")) != 0) {
        return m_UpdateFirmwareErrorMsg.SetError(ERR_SENSOR_ANSWER_ERROR, kLocation,
                                                 "Waiting for 'ERRAOK<CRLF> after %EFL'");
    }
    IncProgress(0.0, "Finish erasing flash");
    Log(SENSORLOG_HIGH, XJLOG_TRACE, kLocation, "Leave, returned VerifyNoUpdateError()");
    return VerifyNoUpdateError();
}

ERR_CODE UpdateFirmware::UpdateCapaEth(FirmwarePart& part)
{
    static const char* const kLocation = "UpdateFirmware::UpdateCapaEth";
    Log(SENSORLOG_HIGH, XJLOG_TRACE, kLocation, "Enter, this= %lpPtr", static_cast<void*>(this));
    const double blockDuration = part.GetBlockDuration();
    for (const FirmwarePart::Block& block : part.Blocks()) {
        if (IsStopRequested()) {
            return m_UpdateFirmwareErrorMsg.SetError(ERR_FUNCTION_NOT_SUPPORTED, kLocation,
                                                     "Firmware update was stopped");
        }
        ParamExchange localParams = MakeUpdateCommand("Cmd_Generic");
        localParams.SetParameter("SP_CmdStr", XJStringA(block.data.data(), int(block.data.size())), true);
        localParams.SetParameter("CP_SensorAnswerTimeout", 2000.0, true);
        if (const ERR_CODE r = UPDATE_COMMAND(localParams)) {
            return r;
        }
        const XJStringA completeAnswer = localParams.ExtractParameter("SA_CompleteAnswer", m_UpdateFirmwareErrorMsg);
        if (m_UpdateFirmwareErrorMsg.HasError()) {
            return ShowUpdateError(__FILE__, __LINE__, kCeAnswerExpression);
        }
        Log(SENSORLOG_HIGH, XJLOG_TRACE, kLocation, "SA_CompleteAnswer= %s", completeAnswer.c_str());
        if (completeAnswer.CompareBinary(XJStringA("FLASHOK")) != 0) {
            return m_UpdateFirmwareErrorMsg.SetError(
                ERR_SENSOR_ANSWER_ERROR, kLocation,
                XJStringA::FormatS("Sensor command %%WFL or %%WME failed at sensor: %s", completeAnswer.c_str()));
        }
        IncProgress(blockDuration);
    }
    IncProgress(0.0, "Finish uploading part");
    Log(SENSORLOG_HIGH, XJLOG_TRACE, kLocation, "Leave, returned VerifyNoUpdateError()");
    return VerifyNoUpdateError();
}
