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
    switch (index) {
    case ZKCmd::SetSRIndex:
        APPLY_INT_PARAM(parameters, "SP_SRIndex", m_SRIndex, 0, 10, "m_SRIndex= %d (from ", ApplyParam::NoOutput)
        ENDIF
        SetSensorDataChanged(parameters);
        break;
    case ZKCmd::GetSRIndex:
        APPLY_INT_PARAM(parameters, "SA_SRIndex", m_SRIndex, 0, 10, "m_SRIndex= %d (from ", ApplyParam::NoOutput)
        ENDIF
        break;
    case ZKCmd::SetAvrNbr:
        APPLY_INT_PARAM(parameters, "SP_AvrNbr", m_AvrNbr, 0, INT_MAX, "m_AvrNbr= %d (from ", ApplyParam::NoOutput)
        ENDIF
        break;
    case ZKCmd::GetAvrNbr:
        APPLY_INT_PARAM(parameters, "SA_AvrNbr", m_AvrNbr, 0, INT_MAX, "m_AvrNbr= %d (from ", ApplyParam::NoOutput)
        ENDIF
        break;
    case ZKCmd::FactoryDefaults:
    case ZKCmd::GetStatus:
        if (index == ZKCmd::FactoryDefaults) {
            SetSensorDataChanged(parameters);
        }
        APPLY_INT_PARAM(parameters, "SA_SRIndex", m_SRIndex, 0, 10, "m_SRIndex= %d (from ", ApplyParam::NoOutput)
        ENDIF
        APPLY_INT_PARAM(parameters, "SA_AvrType", m_AvrType, 0, 3, "m_AvrType= %d (from ", ApplyParam::NoOutput)
        ENDIF
        APPLY_INT_PARAM(parameters, "SA_AvrNbr", m_AvrNbr, 0, INT_MAX, "m_AvrNbr= %d (from ", ApplyParam::NoOutput)
        ENDIF
        break;
    default:
        break;
    }
    return ControllerZK::ApplySensorParams(parameters);
}
