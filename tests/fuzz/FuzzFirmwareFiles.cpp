// A firmware file read while an update is prepared: the first byte picks the
// form (text file or JSON) and the device kind the parts are cut for (a
// controller box, a capacitive Ethernet controller, a sensor-bus sensor).
// The sensors are never opened: the readers only ask for their type.
#include "Core/ZKSensor.h"
#include "Firmware/UpdateFirmware.h"

#include <cstdint>

namespace {

// Kept to the end of the process: the driver's sensor list is gone before
// statics of this file would be destroyed.
struct Device {
    int32 type;
    ZKSensor* sensor;
};

Device g_Devices[] = {{38, nullptr}, {15, nullptr}, {40, nullptr}};

ZKSensor* SensorOf(size_t index)
{
    Device& d = g_Devices[index % (sizeof g_Devices / sizeof g_Devices[0])];
    if (!d.sensor) {
        d.sensor = ZKSensor::CreateSensor(d.type);
    }
    return d.sensor;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) {
        return 0;
    }
    ZKSensor* sensor = SensorOf(data[0] >> 1);
    if (!sensor) {
        return 0;
    }
    UpdateFirmware updater(*sensor, sensor->GetSensorLogs());
    ParamExchange params;
    const XJStringA file(reinterpret_cast<const char*>(data + 1), int(size - 1));
    if (data[0] & 1) {
        params.SetParameter("XP_JSONFirmware", file, true);
        ParamExchange info;
        info.SetParameter("SA_Sensor", XJStringA("ZK-77"), true);
        info.SetParameter("SA_Softwareversion", XJStringA("1.3"), true);
        info.SetParameter("SA_ArticleNumber", XJStringA("4711"), true);
        info.SetParameter("SA_SerialNumber", XJStringA("150"), true);
        updater.SplitJSONFirmware(params, info, (data[0] & 0x80) != 0);
    } else {
        params.SetParameter("XP_FirmwareFile", file, true);
        XJStringA article, serial, option;
        updater.SplitFirmwareFile(params, article, serial, option);
    }
    return 0;
}
