// ControllerWYE::ApplySensorParams: the unit's cached settings (sync and
// trigger mode, data output, the calculation's scale range, channel modes,
// the hosted sensors' identity, the output record) follow every command's
// parameters and answers.
#include "Src/Sensors/Hosts/Boxes/ControllerWYE.h"

#include "Base/XJLogFile.h"
#include "Src/Sensors/Hosts/Boxes/WYETables.h"

#include <cfloat>

namespace {

const char* const kRangeMinPrefix = "dynamic_cast<WYECalc *>(m_SensorInst[ChWYE])->RangeMin()= %.4f (from ";
const char* const kRangeMaxPrefix = "dynamic_cast<WYECalc *>(m_SensorInst[ChWYE])->RangeMax()= %.4f (from ";

}  // namespace

ERR_CODE ControllerWYE::ApplyOutputFlags(ParamExchange& params, const XJStringA& location, const char* prefix,
                                         const char* suffix)
{
    for (int32 k = 0; k < kKindCount; ++k) {
        const XJStringA name = XJStringA::FormatS("%sOutput%s%s", prefix, WYETables::kKinds[k].flag, suffix);
        int32 value = 0;
        if (!params.ExtractParameter(name.c_str(), value, 0, 1, m_SensorErrorMsg, false)) {
            if (m_SensorErrorMsg.HasError()) {
                return ShowSensorError(__FILE__, __LINE__, "APPLY_BIT_PARAM macro");
            }
            continue;
        }
        const uint32 bit = 1u << k;
        const uint32 old = m_Output.load();
        if (((old & bit) != 0) == (value != 0)) {
            continue;
        }
        m_Output.store(value ? (old | bit) : (old & ~bit));
        LogParamApplied(GetSensorLogs(), location,
                        XJStringA::FormatS("m_Output.%s= %d (from ", WYETables::kKinds[k].member, int(value)),
                        name.c_str(), "), set m_OutputChanged to true");
        m_SettingsChanged.store(true);
        ApplyParam::MarkOutputChanged(*this);
    }
    return VerifyNoSensorError();
}

void ControllerWYE::UpdateDataArrivingMode(const XJStringA& location)
{
    const int32 mode = m_TriggerMode.load() != 0 ? TimestampHelper::SingleTriggered : TimestampHelper::Continuous;
    if (m_TimestampHelper.GetDataArrivingMode() != mode) {
        m_TimestampHelper.SetDataArrivingMode(mode);
        LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, location.c_str(), "m_DataArrivingMode= %s",
                         TimestampHelper::DataArrivingModeText(mode));
        m_SettingsChanged.store(true);
    }
}

ERR_CODE ControllerWYE::ApplyHostedInfo(ParamExchange& params, const XJStringA& classFuncParam, int32 channel)
{
    static const char* const kNames[2][3] = {{"SA_Sensor1", "SA_SerialNumber1", "SA_ArticleNumber1"},
                                             {"SA_Sensor2", "SA_SerialNumber2", "SA_ArticleNumber2"}};
    static const char* const kPrefixes[2][3] = {
        {"m_SensorInfo[ChIdx1].m_SensorName= %s (from ", "m_SensorInfo[ChIdx1].m_SerialNumber= %s (from ",
         "m_SensorInfo[ChIdx1].m_ArticleNumber= %s (from "},
        {"m_SensorInfo[ChIdx2].m_SensorName= %s (from ", "m_SensorInfo[ChIdx2].m_SerialNumber= %s (from ",
         "m_SensorInfo[ChIdx2].m_ArticleNumber= %s (from "}};
    SensorInfo& info = m_SensorInfo[channel];
    XJStringA* members[3] = {&info.m_SensorName, &info.m_SerialNumber, &info.m_ArticleNumber};
    for (int32 i = 0; i < 3; ++i) {
        APPLY_STR_PARAM(params, kNames[channel][i], *members[i], kPrefixes[channel][i], ApplyParam::NoOutput)
        ENDIF
    }
    RetriveSensorParameters(channel);
    if (m_SensorErrorMsg.HasError()) {
        return ShowSensorError(__FILE__, __LINE__,
                               channel == 0 ? "RetriveSensorParameters (WYEChannel::Channel1)"
                                            : "RetriveSensorParameters (WYEChannel::Channel2)");
    }
    return VerifyNoSensorError();
}

ERR_CODE ControllerWYE::ApplySensorParams(ParamExchange& params)
{
    static const char* const kLocation = "ControllerWYE::ApplySensorParams";
    LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation, "Enter, this= %lpPtr", static_cast<void*>(this));
    XJStringA classFuncParam;
    const SCmd_t cmdIndex = FormatApplyParams(classFuncParam, params, "ControllerWYE");
    SHOW_SENSOR_ERROR_TEXT("const SCmd_t cmdIndex= FormatApplyParams (classFuncParam, parameters, \"ControllerWYE\")");
    XJStringA name;
    CommandNameFromIndex(cmdIndex, name);
    WYECalc* calc = Calc();
    // The calculation object is there from opening on; a stand-in keeps
    // the steps harmless before that.
    std::atomic<double> noMin{0.0};
    std::atomic<double> noMax{0.0};
    std::atomic<double>& rangeMin = calc ? calc->m_RangeMin : noMin;
    std::atomic<double>& rangeMax = calc ? calc->m_RangeMax : noMax;
    auto copyInterface = [&]() {
        if (calc) {
            calc->m_DataOutInterface.store(m_DataOutInterface.load());
        }
    };
    bool recompute = false;
    bool mark = false;

    if (name == "Set_SyncMode" || name == "Get_SyncMode") {
        APPLY_INT_PARAM(params, name == "Set_SyncMode" ? "SP_SyncMode" : "SA_SyncMode", m_SyncMode, 0, 5,
                        "m_SyncMode= %d (from ", ApplyParam::NoOutput)
        ENDIF
    } else if (name == "Set_TriggerMode" || name == "Get_TriggerMode") {
        APPLY_INT_PARAM(params, name == "Set_TriggerMode" ? "SP_TriggerMode" : "SA_TriggerMode", m_TriggerMode, 0, 3,
                        "m_TriggerMode= %d (from ", ApplyParam::NoOutput)
        ENDIF
        UpdateDataArrivingMode(classFuncParam);
        mark = name == "Set_TriggerMode";
    } else if (name == "Set_DataOutInterface") {
        APPLY_INT_PARAM(params, "SP_DataOutInterface", m_DataOutInterface, 0, 5, "m_DataOutInterface= %d (from ",
                        ApplyParam::NoOutput)
        ENDIF
        copyInterface();
        SHOW_SENSOR_ERROR(RetriveSensorParameters(ChIdx1));
        SHOW_SENSOR_ERROR(RetriveSensorParameters(ChIdx2));
        mark = true;
    } else if (name == "Get_DataOutInterface") {
        APPLY_INT_PARAM(params, "SA_DataOutInterface", m_DataOutInterface, 0, 5, "m_DataOutInterface= %d (from ",
                        ApplyParam::NoOutput)
        ENDIF
        copyInterface();
    } else if (name == "Scan_Sensor1" || name == "Get_Info1") {
        SHOW_SENSOR_ERROR(ApplyHostedInfo(params, classFuncParam, ChIdx1));
    } else if (name == "Scan_Sensor2" || name == "Get_Info2") {
        SHOW_SENSOR_ERROR(ApplyHostedInfo(params, classFuncParam, ChIdx2));
    } else if (name == "Set_Output_USB" || name == "Get_Output_USB" || name == "Get_OutputInfo_USB") {
        if (m_DataOutInterface.load() == 5) {
            const bool set = name == "Set_Output_USB";
            SHOW_SENSOR_ERROR(ApplyOutputFlags(params, classFuncParam, set ? "SP_" : "SA_", "_USB"));
            recompute = true;
            mark = set;
        }
    } else if (name == "Set_Output_ETH" || name == "Get_Output_ETH" || name == "Get_OutputInfo_ETH") {
        if (m_DataOutInterface.load() == 2) {
            const bool set = name == "Set_Output_ETH";
            SHOW_SENSOR_ERROR(ApplyOutputFlags(params, classFuncParam, set ? "SP_" : "SA_", "_ETH"));
            recompute = true;
            mark = set;
        }
    } else if (name == "Set_ChannelMode1" || name == "Get_ChannelMode1") {
        APPLY_INT_PARAM(params, name == "Set_ChannelMode1" ? "SP_ChannelMode1" : "SA_ChannelMode1", m_ChannelMode[0], 0,
                        2, "m_ChannelMode[ChIdx1]= %d (from ", ApplyParam::NoOutput)
        ENDIF
    } else if (name == "Set_ChannelMode2" || name == "Get_ChannelMode2") {
        APPLY_INT_PARAM(params, name == "Set_ChannelMode2" ? "SP_ChannelMode2" : "SA_ChannelMode2", m_ChannelMode[1], 0,
                        2, "m_ChannelMode[ChIdx2]= %d (from ", ApplyParam::NoOutput)
        ENDIF
    } else if (name == "Set_OutputScale_USB") {
        const int32 mode = params.ExtractParameterInt("SP_OutputScaleMode", m_SensorErrorMsg);
        if (!m_SensorErrorMsg.HasError() && mode == 1) {
            APPLY_DBL_PARAM(params, "SP_OutputMinValue", rangeMin, -DBL_MAX, DBL_MAX, kRangeMinPrefix,
                            ApplyParam::NoOutput)
            ENDIF
            APPLY_DBL_PARAM(params, "SP_OutputMaxValue", rangeMax, -DBL_MAX, DBL_MAX, kRangeMaxPrefix,
                            ApplyParam::NoOutput)
            ENDIF
        }
        // A missing or mistyped mode stays pending: the base reports it.
    } else if (name == "Get_OutputScale_USB") {
        APPLY_DBL_PARAM(params, "SA_OutputMinValue", rangeMin, -DBL_MAX, DBL_MAX, kRangeMinPrefix, ApplyParam::NoOutput)
        ENDIF
        APPLY_DBL_PARAM(params, "SA_OutputMaxValue", rangeMax, -DBL_MAX, DBL_MAX, kRangeMaxPrefix, ApplyParam::NoOutput)
        ENDIF
    } else if (name == "Get_AllParameters") {
        APPLY_INT_PARAM(params, "SA_SyncMode", m_SyncMode, 0, 5, "m_SyncMode= %d (from ", ApplyParam::NoOutput)
        ENDIF
        APPLY_INT_PARAM(params, "SA_TriggerMode", m_TriggerMode, 0, 3, "m_TriggerMode= %d (from ", ApplyParam::NoOutput)
        ENDIF
        UpdateDataArrivingMode(classFuncParam);
        APPLY_INT_PARAM(params, "SA_DataOutInterface", m_DataOutInterface, 0, 5, "m_DataOutInterface= %d (from ",
                        ApplyParam::NoOutput)
        ENDIF
        copyInterface();
        APPLY_DBL_PARAM(params, "SA_OutputMinValue", rangeMin, -DBL_MAX, DBL_MAX, kRangeMinPrefix, ApplyParam::NoOutput)
        ENDIF
        APPLY_DBL_PARAM(params, "SA_OutputMaxValue", rangeMax, -DBL_MAX, DBL_MAX, kRangeMaxPrefix, ApplyParam::NoOutput)
        ENDIF
        SHOW_SENSOR_ERROR(ApplyHostedInfo(params, classFuncParam, ChIdx1));
        APPLY_INT_PARAM(params, "SA_ChannelMode1", m_ChannelMode[0], 0, 2, "m_ChannelMode[ChIdx1]= %d (from ",
                        ApplyParam::NoOutput)
        ENDIF
        SHOW_SENSOR_ERROR(ApplyHostedInfo(params, classFuncParam, ChIdx2));
        APPLY_INT_PARAM(params, "SA_ChannelMode2", m_ChannelMode[1], 0, 2, "m_ChannelMode[ChIdx2]= %d (from ",
                        ApplyParam::NoOutput)
        ENDIF
        const int32 now = m_DataOutInterface.load();
        if (now == 5 || now == 2) {
            SHOW_SENSOR_ERROR(ApplyOutputFlags(params, classFuncParam, "SA_", now == 5 ? "_USB" : "_ETH"));
            recompute = true;
        } else {
            ClearOutputInfo();
        }
    }

    if (recompute) {
        CalcTransmittedData();
    }
    if (mark) {
        SetSensorDataChanged(params);
    }
    LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation, "Leave, returned SensorVQ::ApplySensorParams");
    return SensorVQ::ApplySensorParams(params);
}
