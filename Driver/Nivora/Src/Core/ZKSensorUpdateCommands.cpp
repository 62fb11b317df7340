// Driver-level commands whose helper objects (firmware updater, sensor
// finder, PROFINET DCP browser) are not part of this driver yet. They are
// routed here so that the commands are refused with a clear text; the
// helpers' owners replace these bodies.
#include "Src/Core/SensorCommandTable.h"
#include "Src/Core/ZKSensor.h"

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

ERR_CODE ExecPNETControlSignal(ZKSensor& sensor, ParamExchange&, const XJStringA&, double*)
{
    return NotAvailable(sensor, "ZKSensor::CheckStaticCommand", "PROFINET DCP browser", "Exec_PNET_Control_Signal");
}

// With the finder, Start_FindSensor and Set_IPConfig first complete the
// sensor type (CheckSensorTypeExists); without it nothing is searched.
ERR_CODE FinderCommand(ZKSensor& sensor, ParamExchange&, const XJStringA& command, double*)
{
    return NotAvailable(sensor, "ZKSensor::CheckStaticCommand", "Sensor finder", command.c_str());
}

}  // namespace DriverCommands
