// The updater's maker for the sensor core, and the firmware file generator.
#include "Src/Core/SensorCommandTable.h"
#include "Src/Core/ZKSensor.h"
#include "Src/Firmware/UpdateFirmware.h"

FirmwareUpdaterHooks* NewFirmwareUpdater(ZKSensor& sensor, XJLogFileList& sensorLogs)
{
    return new UpdateFirmware(sensor, sensorLogs);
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

}  // namespace DriverCommands
