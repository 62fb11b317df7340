/*
 * Fits the general bus sensor to one model by fixing what ZKbus leaves open. Detection first asks
 * the station for its address, then reads the controller information through that address and lets
 * the controller name decide whether the device is this model. Information and range calls are
 * passed to the ZKbus workers with a fixed sensor index and page.
 */
#include "Src/Sensors/Bus/SensorKH0486.h"

#include "Src/Core/SensorFactory.h"
#include "Src/Sensors/Bus/ZKbusSteps.h"

#include <cfloat>

// The number must stay equal to kType in the class.
NIVORA_REGISTER_SENSOR_CLASS(40, SensorKH0486);

SensorKH0486::SensorKH0486(XJLogFileList& parentLogs) : ZKbus(parentLogs) {}

SensorKH0486::~SensorKH0486() = default;

ERR_CODE SensorKH0486::DetectSensor(ParamExchange& params, bool findSimilarSensors, double* specialTimeout)
{
    static const char* const kLocation = "SensorKH0486::DetectSensor";
    ParamExchange status{XJStringA("FDL_Status")};
    status.SetParameter("SP_SensorAddress", int32_t(m_SensorAddress), true);
    ZKBUS_STEP(CallSensorCmd(kLocation, params, status, specialTimeout),
               "CallSensorCmd (__CLASS_FUNC__, paramExchange, localParamExchange, specialTimeout)");
    // The address that answered replaces the one asked for, so the commands that follow go to this
    // station.
    m_SensorAddress = uint8(status.ExtractParameterInt("SA_SensorAddress", m_SensorErrorMsg) & 0xFF);
    ZKBUS_STEP(0, "localParamExchange.ExtractParameterInt (\"SA_SensorAddress\", m_SensorErrorMsg)");
    ZKBUS_STEP(CallSensorCmdWithParams(kLocation, params, "Get_ControllerInfo", specialTimeout),
               "CallSensorCmd (__CLASS_FUNC__, paramExchange, \"Get_ControllerInfo\", specialTimeout)");
    XJStringA name;
    params.ExtractParameter("SA_ControllerName", name, m_SensorErrorMsg, true);
    ZKBUS_STEP(0, "paramExchange.ExtractParameter (\"SA_ControllerName\", ...)");
    params.SetParameter("IP_SensorAddress", int32_t(m_SensorAddress), true);
    // The result of the name check goes along with the name, so a foreign controller is left to
    // HandleDetectedDevice and not refused here.
    return HandleDetectedDevice(params, name, findSimilarSensors, CheckSensorName(name.c_str()));
}

ERR_CODE SensorKH0486::GetSensorProperties(ParamExchange& params)
{
    params.SetParameter("CA_MaximumDatarate", 2000.0, false);
    params.SetParameter("CA_SupportedBaudrates", SupportedBaudratesText(), false);
    return ZKbus::GetSensorProperties(params);
}

ERR_CODE SensorKH0486::GetSensorInfo(ParamExchange& params, double* specialTimeout)
{
    // One head on page 1: SP_Chan and SP_PageNo are not the model's to choose.
    params.MarkParameterUsed("SP_Chan");
    params.MarkParameterUsed("SP_PageNo");
    params.MarkParameterUsed("CP_UseCachedParameter");
    // The five-argument overload is the worker, not this virtual method, so the call does not
    // recurse. The read mode is fixed, whatever CP_UseCachedParameter says.
    return ZKbus::GetSensorInfo(params, 0, 1, ReadMode::IfNotAvailable, specialTimeout);
}

ERR_CODE SensorKH0486::SetRangeCommand(ParamExchange& params, double* specialTimeout)
{
    // The limits are the largest finite float values, positive and negative.
    const double range =
        params.ExtractParameter("SP_Range", -3.4028234663852886e38, 3.4028234663852886e38, m_SensorErrorMsg);
    SHOW_SENSOR_ERROR_TEXT("paramExchange.ExtractParameter (\"SP_Range\", -FLT_MAX, FLT_MAX, m_SensorErrorMsg)");
    params.MarkParameterUsed("SP_Chan");
    params.MarkParameterUsed("SP_PageNo");
    return SetRange(params, 0, 1, range, specialTimeout);
}
