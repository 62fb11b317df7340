/*
 * Registers the controller under type code 17, one of the codes ControllerZK treats as a direct
 * model, and adds whole-frame reception, a data rate limit and the averaging rate parameters to
 * that base. Both overrides do their own part first and then hand the same parameters on to
 * ControllerZK.
 */
#include "Src/Sensors/Dollar/ControllerZK/ControllerTEJ9748.h"

#include "Src/Core/SensorApplyParams.h"
#include "Src/Core/SensorFactory.h"
#include "Src/Sensors/Dollar/ControllerZK/ZKCommandIndex.h"

#include <climits>

NIVORA_REGISTER_SENSOR_CLASS(17, ControllerTEJ9748);

ControllerTEJ9748::ControllerTEJ9748(XJLogFileList& parentLogs) : ControllerZK(parentLogs)
{
    // The value groups come between the answers on the command connection.
    m_WholeFramesOnly = true;
}

ERR_CODE ControllerTEJ9748::GetSensorProperties(ParamExchange& params)
{
    params.SetParameter("CA_MaximumDatarate", 1041.7, false);
    return ControllerZK::GetSensorProperties(params);
}

ERR_CODE ControllerTEJ9748::ApplySensorParams(ParamExchange& parameters)
{
    XJStringA classFuncParam;
    const SCmd_t index = FormatApplyParams(classFuncParam, parameters, "ControllerTEJ9748");
    SHOW_SENSOR_ERROR_TEXT(
        "const SCmd_t cmdIndex= FormatApplyParams (classFuncParam, parameters, \"ControllerTEJ9748\")");
    static const RateLimits kRates{10, INT_MAX, RateLimits::OwnAvrNbr, RateLimits::StatusAll, 3, false};
    // A non-zero code ends the apply here, before the base has touched the channel table.
    if (const ERR_CODE r = ApplyRateParams(parameters, classFuncParam, index, kRates)) {
        return r;
    }
    return ControllerZK::ApplySensorParams(parameters);
}
