// The firmware update commands of the sensor; the updater itself is reached
// through FirmwareUpdaterHooks.
#include "Src/Core/SensorCommandTable.h"
#include "Src/Core/ZKSensor.h"

namespace {

const char* const kFirmwareUpdateRunning =
    "Firmware update is running, wait until Get_UpdateFirmwareProgress reports its end";

}  // namespace

ERR_CODE ZKSensor::PrepareUpdateFirmware(ParamExchange& params, double* specialTimeout)
{
    static const char* const kLocation = "ZKSensor::PrepareUpdateFirmware";
    LogSensorMessage(SENSORLOG_HIGH, XJLOG_TRACE, kLocation, "Enter, this= %lpPtr", static_cast<void*>(this));
    // The running thread walks the parts: they must not change under it.
    if (m_FirmwareUpdater && m_FirmwareUpdater->IsUpdateRunning()) {
        return m_SensorErrorMsg.SetError(ERR_FUNCTION_NOT_SUPPORTED, kLocation, kFirmwareUpdateRunning);
    }
    if (!m_FirmwareUpdater) {
        m_FirmwareUpdater = NewFirmwareUpdater(*this, *m_SensorLogs);
    }
    const ERR_CODE r = m_FirmwareUpdater->Init(params, specialTimeout);
    if (r != ERR_NOERROR) {
        m_FirmwareUpdater->MoveErrorTo(m_SensorErrorMsg);
        DeleteFirmwareUpdater();
        LogSensorMessage(SENSORLOG_HIGH, XJLOG_ERROR, kLocation, "Leave, returned %d", int(r));
        return r;
    }
    return VerifyNoSensorError();
}

ERR_CODE ZKSensor::StartUpdateFirmware()
{
    static const char* const kLocation = "ZKSensor::StartUpdateFirmware";
    LogSensorMessage(SENSORLOG_HIGH, XJLOG_TRACE, kLocation, "Enter, this= %lpPtr", static_cast<void*>(this));
    if (!m_FirmwareUpdater) {
        return m_SensorErrorMsg.SetError(ERR_FUNCTION_NOT_SUPPORTED, kLocation,
                                         "Firmware update is not prepared, call Prepare_UpdateFirmware first");
    }
    // A second start would run the parts twice at once.
    if (m_FirmwareUpdater->IsUpdateRunning()) {
        return m_SensorErrorMsg.SetError(ERR_FUNCTION_NOT_SUPPORTED, kLocation, kFirmwareUpdateRunning);
    }
    const ERR_CODE r = m_FirmwareUpdater->Start();
    if (r != ERR_NOERROR) {
        m_FirmwareUpdater->MoveErrorTo(m_SensorErrorMsg);
        DeleteFirmwareUpdater();
        return r;
    }
    return VerifyNoSensorError();
}

ERR_CODE ZKSensor::GetUpdateFirmwareProgress(ParamExchange& params)
{
    static const char* const kLocation = "ZKSensor::GetUpdateFirmwareProgress";
    LogSensorMessage(SENSORLOG_HIGH, XJLOG_TRACE, kLocation, "Enter, this= %lpPtr", static_cast<void*>(this));
    if (!m_FirmwareUpdater) {
        FillIdleUpdateProgress(params);
        LogSensorMessage(SENSORLOG_HIGH, XJLOG_TRACE, kLocation, "Leave, returned VerifyNoSensorError()");
        return VerifyNoSensorError();
    }
    const bool finished = m_FirmwareUpdater->IsUpdateFinished();
    const bool running = m_FirmwareUpdater->IsUpdateRunning();
    XJStringA errorText;
    const ERR_CODE r = m_FirmwareUpdater->GetProgress(params, errorText);
    if (r != ERR_NOERROR || finished) {
        DeleteFirmwareUpdater();
        const ERR_CODE result = errorText.IsEmpty() ? ERR_NOERROR : m_SensorErrorMsg.Error_SetText(errorText);
        LogSensorMessage(SENSORLOG_HIGH, XJLOG_TRACE, kLocation, "Leave, returned %d", int(result));
        return result;
    }
    // While the update thread runs, its command's error may wait in the
    // sensor's record to be moved: a poll leaves it alone.
    if (running) {
        return ERR_NOERROR;
    }
    return VerifyNoSensorError();
}

void ZKSensor::FillIdleUpdateProgress(ParamExchange& params)
{
    params.SetParameter("CA_Progress", 1.0, true);
    params.SetParameter("CA_Description", XJStringA(), true);
    params.SetParameter("CA_Result", int32_t(0), true);
    params.SetParameter("CA_Finished", int32_t(-1), true);
    params.SetParameter("CA_CompleteSensorAnswerTimeout", 300.0, true);
    params.SetParameter("CA_RestSensorAnswerTimeout", 300.0, true);
}

bool ZKSensor::IsUpdatePollDuringUpdate(const ParamExchange& params)
{
    if (!m_FirmwareUpdater || !m_FirmwareUpdater->IsUpdateRunning()) {
        return false;
    }
    const ParamExchange::Entry* command = params.FindParameter("S_Command", ParamExchange::STRING);
    return command && command->m_StringValue == "Get_UpdateFirmwareProgress";
}

XJCriticalSection* ZKSensor::UpdateCommandTurn()
{
    return m_FirmwareUpdater && !m_FirmwareUpdater->IsOnUpdateThread() ? &m_UpdateCommandLock : nullptr;
}

void ZKSensor::DeleteFirmwareUpdater()
{
    // Its destructor stops and joins the update threads first.
    delete m_FirmwareUpdater;
    m_FirmwareUpdater = nullptr;
}
