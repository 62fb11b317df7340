// HostedSensorBox::ApplySensorParams: the settings every box caches alike
// (sync and trigger mode, data output, the hosted sensors' identification,
// the output flags) follow the commands' parameters and answers; the
// model applies the rest.
#include "Src/Sensors/Hosts/Boxes/HostedSensorBox.h"

#include "Base/XJLogFile.h"

#include <cfloat>

// Picks the branch by command name, then hands every command that did not fail on the way to
// SensorVQ::ApplySensorParams. A Set_ command is applied from its own SP_ parameter, a Get_
// command from the SA_ value of the answer, so both end in the same cached member. An early return
// skips the base class as well as the two deferred steps at the end.
ERR_CODE HostedSensorBox::ApplySensorParams(ParamExchange& params)
{
    const XJStringA location = ModelLocation("ApplySensorParams");
    LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, location.c_str(), "Enter, this= %lpPtr", static_cast<void*>(this));
    XJStringA classFuncParam;
    const SCmd_t cmdIndex = FormatApplyParams(classFuncParam, params, m_Model.className);
    SHOW_SENSOR_ERROR_TEXT("const SCmd_t cmdIndex= FormatApplyParams (classFuncParam, parameters, className)");
    XJStringA name;
    CommandNameFromIndex(cmdIndex, name);
    // Both flags only collect work: ApplyBoxParams gets them too, and they are acted on after the
    // branches, once the new values are in place.
    bool recompute = false;
    bool mark = false;

    if (name == "Set_SyncMode" || name == "Get_SyncMode") {
        // The upper limit comes from the model's row, since the boxes differ in the sync modes
        // they offer; the trigger mode below has the fixed range 0 to 3.
        APPLY_INT_PARAM(params, name == "Set_SyncMode" ? "SP_SyncMode" : "SA_SyncMode", m_SyncMode, 0,
                        m_Model.maxSyncMode, "m_SyncMode= %d (from ", ApplyParam::NoOutput)
        ENDIF
    } else if (name == "Set_TriggerMode" || name == "Get_TriggerMode") {
        APPLY_INT_PARAM(params, name == "Set_TriggerMode" ? "SP_TriggerMode" : "SA_TriggerMode", m_TriggerMode, 0, 3,
                        "m_TriggerMode= %d (from ", ApplyParam::NoOutput)
        ENDIF
        UpdateDataArrivingMode(classFuncParam);
        // Reading the mode back refreshes the cache but does not count as a change of the sensor
        // data; setting it does.
        mark = name == "Set_TriggerMode";
    } else if (name == "Set_DataOutInterface" || name == "Get_DataOutInterface") {
        const bool set = name == "Set_DataOutInterface";
        APPLY_INT_PARAM(params, set ? "SP_DataOutInterface" : "SA_DataOutInterface", m_DataOutInterface, 0, 5,
                        "m_DataOutInterface= %d (from ", ApplyParam::NoOutput)
        ENDIF
        DataOutputApplied();
        if (set) {
            // After a new output interface has been set, the parameters of both channels are
            // fetched again. An error on either one returns at once, so the change is then not
            // marked and the base class not called.
            for (int32 channel = 0; channel < 2; ++channel) {
                RetriveSensorParameters(channel);
                if (m_SensorErrorMsg.HasError()) {
                    return ShowSensorError(__FILE__, __LINE__, m_Model.locateContext[channel]);
                }
            }
            mark = true;
        }
    } else if (name == "Scan_Sensor1" || name == "Get_Info1") {
        // Command names count the sensors from 1, the channel index from 0: Scan_Sensor2 and
        // Get_Info2 go to channel 1.
        SHOW_SENSOR_ERROR(ApplyHostedInfo(params, classFuncParam, 0));
    } else if (name == "Scan_Sensor2" || name == "Get_Info2") {
        SHOW_SENSOR_ERROR(ApplyHostedInfo(params, classFuncParam, 1));
    } else if (const ERR_CODE r = ApplyBoxParams(params, name, classFuncParam, recompute, mark)) {
        // A non-zero code ends here; 0 falls through, so that the flags the model may have raised
        // are still handled.
        return r;
    }

    // Recalculation comes before marking, so the transmitted data are up to date when the change
    // is reported.
    if (recompute) {
        CalcTransmittedData();
    }
    if (mark) {
        SetSensorDataChanged(params);
    }
    LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, location.c_str(), "Leave, returned SensorVQ::ApplySensorParams");
    return SensorVQ::ApplySensorParams(params);
}

// Applies sync mode, trigger mode and output interface from one answer that carries all three,
// hence the SA_ names alone. The ranges repeat those in ApplySensorParams and have to be changed
// together with them. Unlike a Set_ command there, it neither marks the data as changed nor
// fetches the channels' parameters again.
ERR_CODE HostedSensorBox::ApplyAllModes(ParamExchange& params, const XJStringA& classFuncParam)
{
    APPLY_INT_PARAM(params, "SA_SyncMode", m_SyncMode, 0, m_Model.maxSyncMode, "m_SyncMode= %d (from ",
                    ApplyParam::NoOutput)
    ENDIF
    APPLY_INT_PARAM(params, "SA_TriggerMode", m_TriggerMode, 0, 3, "m_TriggerMode= %d (from ", ApplyParam::NoOutput)
    ENDIF
    UpdateDataArrivingMode(classFuncParam);
    APPLY_INT_PARAM(params, "SA_DataOutInterface", m_DataOutInterface, 0, 5, "m_DataOutInterface= %d (from ",
                    ApplyParam::NoOutput)
    ENDIF
    DataOutputApplied();
    return ERR_NOERROR;
}

// Derives the arriving mode from m_TriggerMode, so the trigger mode has to be applied first.
// Trigger mode 0 gives Continuous, any other value, say 2, gives SingleTriggered.
void HostedSensorBox::UpdateDataArrivingMode(const XJStringA& location)
{
    const int32 mode = m_TriggerMode.load() != 0 ? TimestampHelper::SingleTriggered : TimestampHelper::Continuous;
    // Comparing first keeps m_SettingsChanged from being raised when an answer merely confirms the
    // mode in use.
    if (m_TimestampHelper.GetDataArrivingMode() != mode) {
        m_TimestampHelper.SetDataArrivingMode(mode);
        LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, location.c_str(), "m_DataArrivingMode= %s",
                         TimestampHelper::DataArrivingModeText(mode));
        m_SettingsChanged.store(true);
    }
}

// Stores name, serial number and article number of one hosted sensor, then fetches its parameters.
// The channel must be 0 or 1, as it indexes the arrays unchecked.
ERR_CODE HostedSensorBox::ApplyHostedInfo(ParamExchange& params, const XJStringA& classFuncParam, int32 channel)
{
    static const char* const kNames[2][3] = {{"SA_Sensor1", "SA_SerialNumber1", "SA_ArticleNumber1"},
                                             {"SA_Sensor2", "SA_SerialNumber2", "SA_ArticleNumber2"}};
    SensorInfo& info = m_SensorInfo[channel];
    // The order has to match the columns of kNames and hostedInfoLog: channel 1 with i = 2 puts
    // SA_ArticleNumber2 into m_SensorInfo[1].m_ArticleNumber.
    XJStringA* members[3] = {&info.m_SensorName, &info.m_SerialNumber, &info.m_ArticleNumber};
    for (int32 i = 0; i < 3; ++i) {
        APPLY_STR_PARAM(params, kNames[channel][i], *members[i], m_Model.hostedInfoLog[channel][i],
                        ApplyParam::NoOutput)
        ENDIF
    }
    // Called after the loop, when m_SensorInfo[channel] already holds the new identification.
    RetriveSensorParameters(channel);
    if (m_SensorErrorMsg.HasError()) {
        return ShowSensorError(__FILE__, __LINE__, m_Model.locateContext[channel]);
    }
    return VerifyNoSensorError();
}

ERR_CODE HostedSensorBox::ApplyScaleRange(ParamExchange& params, const XJStringA& classFuncParam, const char* loName,
                                          const char* hiName, std::atomic<double>& lo, std::atomic<double>& hi,
                                          const char* loFormat, const char* hiFormat)
{
    // The limits -DBL_MAX and DBL_MAX let every finite value pass; the model's scale sets no
    // narrower range here.
    APPLY_DBL_PARAM(params, loName, lo, -DBL_MAX, DBL_MAX, loFormat, ApplyParam::NoOutput)
    ENDIF
    APPLY_DBL_PARAM(params, hiName, hi, -DBL_MAX, DBL_MAX, hiFormat, ApplyParam::NoOutput)
    ENDIF
    return ERR_NOERROR;
}

ERR_CODE HostedSensorBox::ApplyTwoPointScale(ParamExchange& params, const XJStringA& classFuncParam,
                                             std::atomic<double>& lo, std::atomic<double>& hi, const char* loFormat,
                                             const char* hiFormat)
{
    // Mode 1 is the one whose two end values are taken over; with any other mode lo and hi keep
    // their values.
    const int32 mode = params.ExtractParameterInt("SP_OutputScaleMode", m_SensorErrorMsg);
    if (m_SensorErrorMsg.HasError() || mode != 1) {
        return ERR_NOERROR;
    }
    return ApplyScaleRange(params, classFuncParam, "SP_OutputMinValue", "SP_OutputMaxValue", lo, hi, loFormat,
                           hiFormat);
}

// Returns 1 when the flag changed, 0 when the parameter is absent or equals the cached state, and
// -1 on an error. The argument bit is a mask, not a bit number.
int HostedSensorBox::ApplyOutputFlag(ParamExchange& params, const XJStringA& location, const XJStringA& name,
                                     uint32 bit, const char* member)
{
    int32 value = 0;
    if (!params.ExtractParameter(name.c_str(), value, 0, 1, m_SensorErrorMsg, false)) {
        return m_SensorErrorMsg.HasError() ? -1 : 0;
    }
    const uint32 old = m_Output.load();
    if (((old & bit) != 0) == (value != 0)) {
        return 0;
    }
    // Touches the one flag and keeps the others: with old = 5 and bit = 2, value 1 stores 7; with
    // old = 7 and bit = 2, value 0 stores 5.
    m_Output.store(value ? (old | bit) : (old & ~bit));
    LogParamApplied(GetSensorLogs(), location, XJStringA::FormatS("m_Output.%s= %d (from ", member, int(value)),
                    name.c_str(), "), set m_OutputChanged to true");
    m_SettingsChanged.store(true);
    ApplyParam::MarkOutputChanged(*this);
    return 1;
}
