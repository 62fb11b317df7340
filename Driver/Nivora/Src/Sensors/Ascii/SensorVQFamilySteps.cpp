#include "Src/Sensors/Ascii/SensorVQ.h"

#include "Src/Core/SensorApplyParams.h"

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

void SensorVQ::UpdateTriggerArrivingMode(const XJStringA& location)
{
    const int32 mode = m_TriggerMode.load() != 0 ? TimestampHelper::SingleTriggered : TimestampHelper::Continuous;
    if (m_TimestampHelper.GetDataArrivingMode() != mode) {
        m_TimestampHelper.SetDataArrivingMode(mode);
        LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, location.c_str(), "m_DataArrivingMode= %s",
                         TimestampHelper::DataArrivingModeText(mode));
        m_SettingsChanged.store(true);
    }
}

bool SensorVQ::ApplySyncAndTrigger(ParamExchange& parameters, const XJStringA& classFuncParam, SCmd_t cmdIndex,
                                   XJStringA& command, ERR_CODE& result)
{
    if (cmdIndex != 0) {
        ErrorMsgNoError ignored;
        parameters.ExtractParameter("S_Command", command, ignored, false);
    }
    const bool set = command.Left(4) == "Set_";
    bool handled = true;
    // The apply steps leave the lambda on an error.
    const auto step = [&]() -> ERR_CODE {
        if (command == "Set_SyncMode" || command == "Get_SyncMode") {
            APPLY_INT_PARAM(parameters, set ? "SP_SyncMode" : "SA_SyncMode", m_SyncMode, 0, 5, "m_SyncMode= %d (from ",
                            ApplyParam::NoOutput)
            ENDIF
        } else if (command == "Set_TriggerSource" || command == "Get_TriggerSource") {
            APPLY_INT_PARAM(parameters, set ? "SP_TriggerSource" : "SA_TriggerSource", m_TriggerMode, 0, 3,
                            "m_TriggerMode= %d (from ", ApplyParam::NoOutput)
            ENDIF
            UpdateTriggerArrivingMode(classFuncParam);
            if (set) {
                SetSensorDataChanged(parameters);
            }
        } else {
            handled = false;
        }
        return ERR_NOERROR;
    };
    result = step();
    if (result != ERR_NOERROR) {
        return true;
    }
    if (!handled) {
        return false;
    }
    result = SensorVQ::ApplySensorParams(parameters);
    return true;
}
