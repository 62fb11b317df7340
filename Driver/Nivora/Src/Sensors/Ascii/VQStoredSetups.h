// The measure settings an ASCII controller stores, as the setup export
// counts and loads them: the names come from the sensor's settings list,
// number 1 being the first it lists.
#pragma once

#include "Base/ParamExchange.h"
#include "Base/XJString.h"

#include <vector>

namespace VqStoredSetups {

// The number of stored settings; 0 when the list cannot be read.
template <class Sensor>
int32 Count(Sensor& s, XJStringA& text, double* specialTimeout)
{
    std::vector<XJStringA> names;
    if (!s.GetMeasSettingsList(text, names, specialTimeout)) {
        return 0;
    }
    return int32(names.size());
}

// Loads setting setupIndex (with the interface parameters first when
// withInterface) and names it in header; a refused load is noted in text.
template <class Sensor>
bool Load(Sensor& s, const char* location, XJStringA& text, int32 setupIndex, XJStringA& header, bool withInterface,
          double* specialTimeout)
{
    std::vector<XJStringA> names;
    if (!s.GetMeasSettingsList(text, names, specialTimeout) || setupIndex < 1 || setupIndex > int32(names.size())) {
        return false;
    }
    const XJStringA& name = names[size_t(setupIndex - 1)];
    header.Format("\r\n# Stored Setup %s\r\n", name.c_str());
    ParamExchange outer;
    if (withInterface) {
        ParamExchange local{XJStringA("Load_InterfaceParameters")};
        if (s.CallSensorCmd(location, outer, local, specialTimeout) != ERR_NOERROR) {
            return s.AddSensorSetupError(text, "Load_InterfaceParameters");
        }
    }
    ParamExchange local{XJStringA("Load_MeasureParameters")};
    local.SetParameter("SP_SettingName", name, true);
    if (s.CallSensorCmd(location, outer, local, specialTimeout) != ERR_NOERROR) {
        return s.AddSensorSetupError(text, "Load_MeasureParameters");
    }
    return true;
}

}  // namespace VqStoredSetups
