// Driver-level commands of the helper objects: the firmware updater, the
// sensor finder and the PROFINET DCP browser.
#include "Src/Core/SensorCommandTable.h"
#include "Src/Core/ZKSensor.h"
#include "Src/Finder/InterfaceScanner.h"
#include "Src/Finder/UDPSensorBrowser.h"
#include "Src/Firmware/UpdateFirmware.h"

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
        m_FirmwareUpdater = new UpdateFirmware(*this, *m_SensorLogs);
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

namespace DriverCommands {

// A temporary updater builds the text firmware file; no device is involved.
ERR_CODE GenerateFirmware(ZKSensor& sensor, ParamExchange& params, const XJStringA&, double*)
{
    UpdateFirmware generator(sensor, sensor.GetSensorLogs());
    if (generator.GenerateFirmwareFile(params) != ERR_NOERROR) {
        return generator.MoveErrorTo(sensor.m_SensorErrorMsg);
    }
    return sensor.VerifyNoSensorError();
}

// Lets a PROFINET device flash its signal lamp once.
ERR_CODE ExecPNETControlSignal(ZKSensor& sensor, ParamExchange& params, const XJStringA&, double*)
{
    UDPSensorBrowser browser(sensor.GetSensorLogs());
    if (browser.ExecPNETControlSignal(params) != ERR_NOERROR) {
        return sensor.m_SensorErrorMsg.Move(browser.m_BrowserErrorMsg);
    }
    return sensor.VerifyNoSensorError();
}

// The five finder commands go to the instance's scanner, created on first
// use; Start_FindSensor and Set_IPConfig first complete the sensor type.
ERR_CODE FinderCommand(ZKSensor& sensor, ParamExchange& params, const XJStringA& command, double*)
{
    static const char* const kLocation = "ZKSensor::CheckStaticCommand";
    if (!sensor.m_Scanner) {
        sensor.m_Scanner = new InterfaceScanner(sensor.GetSensorLogs());
    }
    InterfaceScanner& scanner = *sensor.m_Scanner;
    const bool start = command == XJStringA("Start_FindSensor");
    const bool ipConfig = command == XJStringA("Set_IPConfig");
    if (start || ipConfig) {
        sensor.CheckSensorTypeExists(params);
        if (sensor.m_SensorErrorMsg.HasError()) {
            return sensor.ShowSensorError(__FILE__, __LINE__, "CheckSensorTypeExists (params)");
        }
    }
    ERR_CODE result = ERR_NOERROR;
    if (start) {
        result = scanner.StartScan(params);
    } else if (ipConfig) {
        result = scanner.SetIPConfig(params);
    } else if (command == XJStringA("Get_FindSensorProgress")) {
        result = scanner.GetProgress(params);
    } else if (command == XJStringA("Get_FoundSensor")) {
        result = scanner.GetResult(params);
    } else {
        result = scanner.Abort();
    }
    if (result != ERR_NOERROR) {
        if (scanner.m_ScannerErrorMsg.HasError()) {
            return sensor.m_SensorErrorMsg.Move(scanner.m_ScannerErrorMsg);
        }
        return sensor.m_SensorErrorMsg.SetError(result, kLocation, command);
    }
    scanner.m_ScannerErrorMsg.Clear();
    return sensor.VerifyNoSensorError();
}

}  // namespace DriverCommands
