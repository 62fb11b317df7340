#include "Src/Sensors/Ascii/SensorVQ.h"

#include <vector>

int32 SensorVQ::StoredSettingsCount(XJStringA& setupText, double* specialTimeout)
{
    std::vector<XJStringA> names;
    if (!GetMeasSettingsList(setupText, names, specialTimeout)) {
        return 0;
    }
    return int32(names.size());
}

bool SensorVQ::LoadStoredSettings(const char* location, XJStringA& text, int32 setupIndex, XJStringA& header,
                                  bool withInterface, double* specialTimeout)
{
    std::vector<XJStringA> names;
    if (!GetMeasSettingsList(text, names, specialTimeout) || setupIndex < 1 || setupIndex > int32(names.size())) {
        return false;
    }
    const XJStringA& name = names[size_t(setupIndex - 1)];
    header.Format("\r\n# Stored Setup %s\r\n", name.c_str());
    ParamExchange outer;
    if (withInterface) {
        ParamExchange local{XJStringA("Load_InterfaceParameters")};
        if (CallSensorCmd(location, outer, local, specialTimeout) != ERR_NOERROR) {
            return AddSensorSetupError(text, "Load_InterfaceParameters");
        }
    }
    ParamExchange local{XJStringA("Load_MeasureParameters")};
    local.SetParameter("SP_SettingName", name, true);
    if (CallSensorCmd(location, outer, local, specialTimeout) != ERR_NOERROR) {
        return AddSensorSetupError(text, "Load_MeasureParameters");
    }
    return true;
}

bool SensorVQ::AddStoredSettingsSaveLine(XJStringA& text, int32 setupIndex, double* specialTimeout)
{
    XJStringA ignoredText;
    std::vector<XJStringA> names;
    if (!GetMeasSettingsList(ignoredText, names, specialTimeout) || setupIndex < 1 ||
        setupIndex > int32(names.size())) {
        return false;
    }
    ParamExchange line;
    line.SetParameter("SP_SettingName", names[size_t(setupIndex - 1)], true);
    return AppendSetupCommandLine(text, "Save_MeasureParameters", &line, true);
}
