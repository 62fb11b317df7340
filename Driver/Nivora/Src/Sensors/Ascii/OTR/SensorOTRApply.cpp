// Keeping the family's cached settings in step with every command's
// parameters and answers; the common ASCII settings follow in SensorVQ.
#include "Src/Sensors/Ascii/OTR/SensorOTR.h"

#include <cfloat>
#include <cstdlib>

// Derives the arrival mode from m_TriggerMode, so it must be called after that member has been
// updated. An unchanged mode returns early, which keeps m_SettingsChanged from being raised by
// every repeated query.
void SensorOTR::ApplyDataArrivingMode(const XJStringA& classFuncParam)
{
    // Trigger source 0 (NONE) means continuous data; each source from 1 to 6 counts as single
    // triggered.
    const int32 mode =
        m_TriggerMode.load() != 0 ? int32(TimestampHelper::SingleTriggered) : int32(TimestampHelper::Continuous);
    if (m_TimestampHelper.GetDataArrivingMode() == mode) {
        return;
    }
    m_TimestampHelper.SetDataArrivingMode(static_cast<TimestampHelper::DataArrivingMode>(mode));
    LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, classFuncParam.c_str(), "m_DataArrivingMode= %s",
                     TimestampHelper::DataArrivingModeText(mode));
    m_SettingsChanged.store(true);
}

// Shared by the set and the get command, which differ only in the parameter name. The arrival mode
// is brought up to date afterwards, as it depends on the value just taken over.
ERR_CODE SensorOTR::ApplyTriggerSteps(ParamExchange& parameters, const XJStringA& classFuncParam, const char* name)
{
    APPLY_INT_PARAM(parameters, name, m_TriggerMode, 0, 6, "m_TriggerMode= %d (from ", ApplyParam::NoOutput)
    ENDIF
    ApplyDataArrivingMode(classFuncParam);
    return ERR_NOERROR;
}

ERR_CODE SensorOTR::ApplySensorInfoSteps(ParamExchange& parameters, const XJStringA& classFuncParam)
{
    SensorInfo& info = m_SensorInfo[Ch1];
    // Only the upper end of the range is taken from the answer. DBL_MAX leaves it without a
    // practical limit, while negative values are outside the accepted range.
    APPLY_DBL_PARAM(parameters, "SA_Range", info.m_Range[UPPER], 0.0, DBL_MAX,
                    "m_SensorInfo[Ch1].m_Range[UPPER]= %.3f (from ", ApplyParam::NoOutput)
    ENDIF
    APPLY_STR_PARAM(parameters, "SA_Name", info.m_SensorName, "m_SensorInfo[Ch1].m_SensorName= %s (from ",
                    ApplyParam::NoOutput)
    ENDIF
    APPLY_STR_PARAM(parameters, "SA_Serial", info.m_SerialNumber, "m_SensorInfo[Ch1].m_SerialNumber= %s (from ",
                    ApplyParam::NoOutput)
    ENDIF
    APPLY_STR_PARAM(parameters, "SA_SensorType", info.m_SensorType, "m_SensorInfo[Ch1].m_SensorType= %s (from ",
                    ApplyParam::NoOutput)
    ENDIF
    return ERR_NOERROR;
}

void SensorOTR::ApplyModelAndVersion(ParamExchange& parameters)
{
    // The position is the value of m_SensorModel: OTR3866 is 0 and OTR3066 is 3. A name that is
    // not listed leaves the member as it was.
    static const char* const kModels[] = {"OTR3866", "OTR3966", "OTR3986", "OTR3066"};
    // Both parameters are optional here, so their absence goes to this throwaway object and not to
    // the sensor's error state.
    ErrorMsgNoError ignored;
    XJStringA model;
    parameters.ExtractParameter("SA_Sensor", model, ignored, false);
    for (int32 i = 0; i < 4; ++i) {
        if (model == kModels[i]) {
            m_SensorModel = i;
            break;
        }
    }
    XJStringA version;
    parameters.ExtractParameter("SA_Softwareversion", version, ignored, false);
    if (!version.IsEmpty()) {
        // atoi stops at the first character that is not a digit, so "12.3" is kept as 12. An empty
        // version text does not overwrite a known number.
        m_SoftwareVersion = std::atoi(version.c_str());
    }
}

// Called with the parameters of set commands (SP_) and with answers (SA_). Each case updates the
// family's members, then the command set applies its own; an error in a case returns before that.
ERR_CODE SensorOTR::ApplySensorParams(ParamExchange& parameters)
{
    XJStringA classFuncParam;
    const SCmd_t cmdIndex = FormatApplyParams(classFuncParam, parameters, "SensorOTR");
    SHOW_SENSOR_ERROR_TEXT("const SCmd_t cmdIndex= FormatApplyParams (classFuncParam, parameters, \"SensorOTR\")");

    switch (cmdIndex) {
    case kGetInfo:
        ApplyModelAndVersion(parameters);
        break;
    case kSetSyncMode:
        APPLY_INT_PARAM(parameters, "SP_SyncMode", m_SyncMode, 0, 3, "m_SyncMode= %d (from ", ApplyParam::NoOutput)
        ENDIF
        break;
    case kGetSyncMode:
        APPLY_INT_PARAM(parameters, "SA_SyncMode", m_SyncMode, 0, 3, "m_SyncMode= %d (from ", ApplyParam::NoOutput)
        ENDIF
        break;
    // The full answer refreshes everything, and the order matters: the interface must be known
    // before the output selection is chosen, and the trigger source before the arrival mode is
    // derived.
    case kGetAllParameters: {
        APPLY_INT_PARAM(parameters, "SA_SyncMode", m_SyncMode, 0, 3, "m_SyncMode= %d (from ", ApplyParam::NoOutput)
        ENDIF
        ApplyDataOutInterface(parameters, classFuncParam.c_str(), "SA_OutputRS422", "SA_OutputEthernet");
        APPLY_INT_PARAM(parameters, "SA_TriggerSource", m_TriggerMode, 0, 6, "m_TriggerMode= %d (from ",
                        ApplyParam::NoOutput)
        ENDIF
        APPLY_INT_PARAM(parameters, "SA_ShutterMode", m_ShutterMode, 1, 2, "m_ShutterMode= %d (from ",
                        ApplyParam::NoOutput)
        ENDIF
        ApplyDataArrivingMode(classFuncParam);
        ERR_CODE r = ApplySensorInfoSteps(parameters, classFuncParam);
        if (r != ERR_NOERROR) {
            return r;
        }
        ApplyComputationTable(parameters, 0);
        ApplyStatisticSignalTable(parameters, 0);
        ApplyModelAndVersion(parameters);
        // Assigned in both directions: an answer with one region clears the flag that an earlier
        // one with two regions had set.
        m_HasROI2 = parameters.FindParameter("SA_ROI2Start") != nullptr;
        const int32 output = m_DataOutInterface.load();
        // 1 is RS422 and 2 is Ethernet. With any other value no selection is active, and the
        // mirrored one is cleared so that it does not outlive the interface it belonged to.
        if (output == 1 || output == 2) {
            r = ApplyOutputSelection(parameters, classFuncParam, "SA", output == 1 ? "RS422" : "ETH", true, true);
            if (r != ERR_NOERROR) {
                return r;
            }
        } else {
            ClearOutputInfo();
        }
        break;
    }
    case 35: {
        const ERR_CODE r = ApplySensorInfoSteps(parameters, classFuncParam);
        if (r != ERR_NOERROR) {
            return r;
        }
        break;
    }
    case 129:
        m_HasROI2 = parameters.FindParameter("SA_ROI2Start") != nullptr;
        break;
    case kGetStatisticSignal:
        ApplyStatisticSignalTable(parameters, 1);
        break;
    case kSetDataOutInterface:
        ApplyDataOutInterface(parameters, classFuncParam.c_str(), "SP_OutputRS422", "SP_OutputEthernet");
        break;
    case kGetDataOutInterface:
        ApplyDataOutInterface(parameters, classFuncParam.c_str(), "SA_OutputRS422", "SA_OutputEthernet");
        break;
    case 314:
    case 315:
    case 456:
    case 457:
    case 458:
    case 459: {
        // Relies on the numbering of these six commands: the even ones (314, 456, 458) concern
        // RS422, the odd ones (315, 457, 459) Ethernet. A command added to this group has to keep
        // to that.
        const bool rs422 = cmdIndex % 2 == 0;
        const bool info = cmdIndex == 314 || cmdIndex == 315;
        const bool set = cmdIndex == 456 || cmdIndex == 457;
        // The sensor keeps a selection per interface; only the active one is mirrored.
        if (m_DataOutInterface.load() == (rs422 ? 1 : 2)) {
            const ERR_CODE r = ApplyOutputSelection(parameters, classFuncParam, set ? "SP" : "SA",
                                                    rs422 ? "RS422" : "ETH", !info, info);
            if (r != ERR_NOERROR) {
                return r;
            }
            // Only a set command changes what the sensor sends. The call comes after the selection
            // has been applied, so the members are already up to date.
            if (set) {
                SetSensorDataChanged(parameters);
            }
        }
        break;
    }
    case 512:
        ApplyComputationTable(parameters, 1);
        break;
    case 513:
        ApplyComputationTable(parameters, 2);
        break;
    case 564: {
        const ERR_CODE r = ApplyTriggerSteps(parameters, classFuncParam, "SP_TriggerSource");
        if (r != ERR_NOERROR) {
            return r;
        }
        // Follows the new trigger source only on the set command; the query in the next case just
        // mirrors the value.
        SetSensorDataChanged(parameters);
        break;
    }
    case 565: {
        const ERR_CODE r = ApplyTriggerSteps(parameters, classFuncParam, "SA_TriggerSource");
        if (r != ERR_NOERROR) {
            return r;
        }
        break;
    }
    default:
        break;
    }
    return SensorVQ::ApplySensorParams(parameters);
}
