/*
 * Serves a bus sensor whose model is not fixed in advance. Detection asks for the station's
 * status, adopts the address it reports and then reads the controller information with it; the
 * rest of the behaviour comes from ZKbus.
 */
#include "Src/Sensors/Bus/SensorOnZKbus.h"

#include "Src/Core/SensorFactory.h"
#include "Src/Sensors/Bus/ZKbusSteps.h"

// The same number stands in kType and in ZKbus::kTypeSensorOnZKbus, which IsTriggerModeActive
// compares with; all three must agree.
NIVORA_REGISTER_SENSOR_CLASS(43, SensorOnZKbus);

SensorOnZKbus::SensorOnZKbus(XJLogFileList& parentLogs) : ZKbus(parentLogs) {}

SensorOnZKbus::~SensorOnZKbus() = default;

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
    // No name is compared: the empty name and the fixed true let every station that got through
    // both exchanges count as a match.
    return HandleDetectedDevice(params, XJStringA(), findSimilarSensors, true);
}

ERR_CODE SensorOnZKbus::GetSensorProperties(ParamExchange& params)
{
    params.SetParameter("CA_SupportedBaudrates", SupportedBaudratesText(), false);
    return ZKbus::GetSensorProperties(params);
}
