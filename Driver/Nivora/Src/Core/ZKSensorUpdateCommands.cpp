// Driver-level commands of the helper objects: the sensor finder and the
// PROFINET DCP browser work; the firmware updater is not part of this driver
// yet, so its commands are refused with a clear text.
#include "Src/Core/SensorCommandTable.h"
#include "Src/Core/ZKSensor.h"
#include "Src/Finder/InterfaceScanner.h"
#include "Src/Finder/UDPSensorBrowser.h"

namespace {

ERR_CODE NotAvailable(ZKSensor& sensor, const char* location, const char* helper, const char* command)
{
    XJStringA text;
    text.Format("%s not available, %s cannot be executed", helper, command);
    sensor.LogSensorMessage(SENSORLOG_HIGH, XJLOG_ERROR, location, "Leave, %s, returned ERR_FUNCTION_NOT_SUPPORTED",
                            text.c_str());
    return sensor.m_SensorErrorMsg.SetError(ERR_FUNCTION_NOT_SUPPORTED, location, text);
}

}  // namespace

ERR_CODE ZKSensor::PrepareUpdateFirmware(ParamExchange&, double*)
{
    static const char* const kLocation = "ZKSensor::PrepareUpdateFirmware";
    LogSensorMessage(SENSORLOG_HIGH, XJLOG_TRACE, kLocation, "Enter, this= %lpPtr", static_cast<void*>(this));
    return NotAvailable(*this, kLocation, "Firmware updater", "Prepare_UpdateFirmware");
}

ERR_CODE ZKSensor::StartUpdateFirmware()
{
    static const char* const kLocation = "ZKSensor::StartUpdateFirmware";
    LogSensorMessage(SENSORLOG_HIGH, XJLOG_TRACE, kLocation, "Enter, this= %lpPtr", static_cast<void*>(this));
    // Without an updater no update can have been prepared.
    return m_SensorErrorMsg.SetError(ERR_FUNCTION_NOT_SUPPORTED, kLocation,
                                     "Firmware update is not prepared, call Prepare_UpdateFirmware first");
}

ERR_CODE ZKSensor::GetUpdateFirmwareProgress(ParamExchange& params)
{
    static const char* const kLocation = "ZKSensor::GetUpdateFirmwareProgress";
    LogSensorMessage(SENSORLOG_HIGH, XJLOG_TRACE, kLocation, "Enter, this= %lpPtr", static_cast<void*>(this));
    // No update prepared: the idle state.
    params.SetParameter("CA_Progress", 1.0, true);
    params.SetParameter("CA_Description", XJStringA(), true);
    params.SetParameter("CA_Result", int32_t(0), true);
    params.SetParameter("CA_Finished", int32_t(-1), true);
    params.SetParameter("CA_CompleteSensorAnswerTimeout", 300.0, true);
    params.SetParameter("CA_RestSensorAnswerTimeout", 300.0, true);
    LogSensorMessage(SENSORLOG_HIGH, XJLOG_TRACE, kLocation, "Leave, returned VerifyNoSensorError()");
    return VerifyNoSensorError();
}

namespace DriverCommands {

ERR_CODE GenerateFirmware(ZKSensor& sensor, ParamExchange&, const XJStringA&, double*)
{
    return NotAvailable(sensor, "ZKSensor::CheckStaticCommand", "Firmware updater", "Generate_Firmware");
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
