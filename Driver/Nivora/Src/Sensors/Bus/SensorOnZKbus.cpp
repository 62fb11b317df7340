#include "Src/Sensors/Bus/SensorOnZKbus.h"

#include "Src/Core/SensorFactory.h"
#include "Src/Sensors/Bus/ZKbusSteps.h"

#include <array>

NIVORA_REGISTER_SENSOR_CLASS(43, SensorOnZKbus);

namespace {

// Serial candidates in the order tried; the first of each is the default.
const int32 kOnZKbusBaudrates[] = {115200, 921600, 460800, 256000, 230400, 9600};
const int32 kOnZKbusByteSizes[] = {8};
// Even parity, one stop bit.
const int32 kOnZKbusParities[] = {2};
const int32 kOnZKbusStopbits[] = {0};

// 126, 125, ... 1: the default address first.
constexpr std::array<int32, 126> OnZKbusAddressList()
{
    std::array<int32, 126> values{};
    for (size_t i = 0; i < values.size(); ++i) {
        values[i] = int32(126 - i);
    }
    return values;
}
constexpr std::array<int32, 126> kOnZKbusAddresses = OnZKbusAddressList();

}  // namespace

SensorOnZKbus::SensorOnZKbus(XJLogFileList& parentLogs) : ZKbus(parentLogs)
{
    SetSerialDefaults(SERIAL_BAUDRATES, kOnZKbusBaudrates, 6);
    SetSerialDefaults(SERIAL_BYTESIZES, kOnZKbusByteSizes, 1);
    SetSerialDefaults(SERIAL_PARITIES, kOnZKbusParities, 1);
    SetSerialDefaults(SERIAL_STOPBITS, kOnZKbusStopbits, 1);
    SetSerialDefaults(SERIAL_SENSORADDRESSES, kOnZKbusAddresses.data(), int32(kOnZKbusAddresses.size()));
}

SensorOnZKbus::~SensorOnZKbus() = default;

int32 SensorOnZKbus::SensorType()
{
    return kType;
}

ERR_CODE SensorOnZKbus::DetectSensor(ParamExchange& params, bool findSimilarSensors, double* specialTimeout)
{
    static const char* const kLocation = "SensorOnZKbus::DetectSensor";
    ParamExchange status{XJStringA("FDL_Status")};
    status.SetParameter("SP_SensorAddress", int32_t(m_SensorAddress), true);
    ZKBUS_STEP(CallSensorCmd(kLocation, params, status, specialTimeout),
               "CallSensorCmd (__CLASS_FUNC__, paramExchange, localParamExchange, specialTimeout)");
    // The station that answered names its own address.
    m_SensorAddress = uint8(status.ExtractParameterInt("SA_SensorAddress", m_SensorErrorMsg));
    ZKBUS_STEP(0, "localParamExchange.ExtractParameterInt (\"SA_SensorAddress\", m_SensorErrorMsg)");
    // A sensor in its bootloader answers from its bootloader block.
    ZKBUS_STEP(CallSensorCmdWithParams(kLocation, params, "Get_ControllerInfo", specialTimeout),
               "CallSensorCmd (__CLASS_FUNC__, paramExchange, \"Get_ControllerInfo\", specialTimeout)");
    params.SetParameter("IP_SensorAddress", int32_t(m_SensorAddress), true);
    return HandleDetectedDevice(params, XJStringA(), findSimilarSensors, true);
}

ERR_CODE SensorOnZKbus::GetSensorProperties(ParamExchange& params)
{
    params.SetParameter("CA_SupportedBaudrates", XJStringA("115200\r\n921600\r\n460800\r\n256000\r\n230400\r\n9600"),
                        false);
    return ZKbus::GetSensorProperties(params);
}
