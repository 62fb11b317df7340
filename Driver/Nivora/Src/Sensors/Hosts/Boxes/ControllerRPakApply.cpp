// ControllerRPak::ApplySensorParams: the box's cached settings (sync and
// trigger mode, data output, scale range, hosted identification, output
// record) follow every command's parameters and answers.
#include "Src/Sensors/Hosts/Boxes/ControllerRPak.h"

#include "Base/XJLogFile.h"

#include <cfloat>

namespace {

// One output flag, its parameter's quantity part and its member's name.
struct RPakFlag {
    uint32 bit;
    const char* source;    // "Sensor1", "Sensor2", "R-Pak"
    const char* quantity;  // "Value", "Additional", ...
    const char* member;    // "oSen1Value", ...
};

// The table order, in which the commands apply them.
const RPakFlag kRPakFlags[ControllerRPak::kValueCount] = {
    {ControllerRPak::oSen1Value, "Sensor1", "Value", "oSen1Value"},
    {ControllerRPak::oSen1Additional, "Sensor1", "Additional", "oSen1Additional"},
    {ControllerRPak::oSen1Intensity, "Sensor1", "Intensity", "oSen1Intensity"},
    {ControllerRPak::oSen1Shutter, "Sensor1", "Shutter", "oSen1Shutter"},
    {ControllerRPak::oSen1Reflectivity, "Sensor1", "Reflectivity", "oSen1Reflectivity"},
    {ControllerRPak::oSen2Value, "Sensor2", "Value", "oSen2Value"},
    {ControllerRPak::oSen2Additional, "Sensor2", "Additional", "oSen2Additional"},
    {ControllerRPak::oSen2Intensity, "Sensor2", "Intensity", "oSen2Intensity"},
    {ControllerRPak::oSen2Shutter, "Sensor2", "Shutter", "oSen2Shutter"},
    {ControllerRPak::oSen2Reflectivity, "Sensor2", "Reflectivity", "oSen2Reflectivity"},
    {ControllerRPak::oRPakValue, "R-Pak", "Value", "oRPakValue"},
    {ControllerRPak::oRPakAdditional, "R-Pak", "Additional", "oRPakAdditional"},
    {ControllerRPak::oRPakCounter, "R-Pak", "Counter", "oRPakCounter"},
    {ControllerRPak::oRPakTimestamp, "R-Pak", "Timestamp", "oRPakTimestamp"},
    {ControllerRPak::oRPakDigital, "R-Pak", "Digital", "oRPakDigital"},
};

// Positions in kRPakFlags.
enum RPakFlagRow : int {
    kS1Value,
    kS1Additional,
    kS1Intensity,
    kS1Shutter,
    kS1Reflectivity,
    kS2Value,
    kS2Additional,
    kS2Intensity,
    kS2Shutter,
    kS2Reflectivity,
    kRValue,
    kRAdditional,
    kRCounter,
    kRTimestamp,
    kRDigital,
};

const int kRPakRS422Rows[] = {kS1Value, kS1Additional, kS2Value, kS2Additional, kRValue, kRAdditional};
const int kRPakAllRows[] = {kS1Value, kS1Additional, kS1Intensity, kS1Shutter,  kS1Reflectivity,
                            kS2Value, kS2Additional, kS2Intensity, kS2Shutter,  kS2Reflectivity,
                            kRValue,  kRAdditional,  kRCounter,    kRTimestamp, kRDigital};
// Get_Output_USB / Get_Output_ETH take sensor 2's additional flag last of sensor 2's.
const int kRPakGetRows[] = {kS1Value, kS1Additional, kS1Intensity, kS1Shutter,      kS1Reflectivity,
                            kS2Value, kS2Intensity,  kS2Shutter,   kS2Reflectivity, kS2Additional,
                            kRValue,  kRAdditional,  kRCounter,    kRTimestamp,     kRDigital};
const int kRPakValueRows[] = {kS1Value, kS2Value, kRValue};
const int kRPakAdditionalRows[] = {kS1Additional, kS2Additional, kRAdditional};
const int kRPak2ARows[] = {kS1Intensity,    kS1Shutter, kS1Reflectivity, kS2Intensity, kS2Shutter,
                           kS2Reflectivity, kRCounter,  kRTimestamp,     kRDigital};

XJStringA FlagParam(const RPakFlag& f, const char* prefix, const char* suffix)
{
    return XJStringA::FormatS("%sOutput%s%s%s", prefix, f.source, f.quantity, suffix);
}

const char* const kDataArrivingText = "m_DataArrivingMode= %s";

}  // namespace

ERR_CODE ControllerRPak::ShowRPakError(int line, const char* context)
{
    return ShowSensorError(__FILE__, line, context);
}

// One output flag: -1 failed (error pending), 0 absent or equal, 1 changed.
static int ApplyRPakFlag(ControllerRPak& box, ParamExchange& params, const XJStringA& location, const RPakFlag& f,
                         const char* prefix, const char* suffix)
{
    const XJStringA name = FlagParam(f, prefix, suffix);
    int32 value = 0;
    if (!params.ExtractParameter(name.c_str(), value, 0, 1, box.m_SensorErrorMsg, false)) {
        return box.m_SensorErrorMsg.HasError() ? -1 : 0;
    }
    const uint32 old = box.m_Output.load();
    if (((old & f.bit) != 0) == (value != 0)) {
        return 0;
    }
    box.m_Output.store(value ? (old | f.bit) : (old & ~f.bit));
    LogParamApplied(box.GetSensorLogs(), location, XJStringA::FormatS("m_Output.%s= %d (from ", f.member, int(value)),
                    name.c_str(), "), set m_OutputChanged to true");
    box.m_SettingsChanged.store(true);
    ApplyParam::MarkOutputChanged(box);
    return 1;
}

ERR_CODE ControllerRPak::ApplyOutputFlags(ParamExchange& params, const XJStringA& location, int32 interfaceKind,
                                          bool setCommand, int32 flagOrder)
{
    const char* prefix = setCommand ? "SP_" : "SA_";
    const char* suffix = interfaceKind == 1 ? "_RS422" : (interfaceKind == 5 ? "_USB" : "_ETH");
    auto apply = [&](const int* rows, size_t count) -> bool {
        for (size_t i = 0; i < count; ++i) {
            if (ApplyRPakFlag(*this, params, location, kRPakFlags[rows[i]], prefix, suffix) < 0) {
                return false;
            }
        }
        return true;
    };
    auto clear = [&](const int* rows, size_t count) {
        for (size_t i = 0; i < count; ++i) {
            ClearOutputBit(kRPakFlags[rows[i]].bit, location);
        }
    };
#define RPAK_ROWS(a) a, sizeof(a) / sizeof(a[0])
    bool ok = true;
    if (interfaceKind == 1) {
        ok = apply(RPAK_ROWS(kRPakRS422Rows));
    } else if (!setCommand) {
        ok = flagOrder == 1 ? apply(RPAK_ROWS(kRPakGetRows)) : apply(RPAK_ROWS(kRPakAllRows));
    } else {
        // Set_Output_USB / Set_Output_ETH: what the variant lacks is cleared.
        ok = apply(RPAK_ROWS(kRPakValueRows));
        if (ok && m_RPakType.load() == RPak_Analog) {
            ok = apply(RPAK_ROWS(kRPakAdditionalRows));
            if (ok) {
                clear(RPAK_ROWS(kRPak2ARows));
            }
        } else if (ok && m_RPakType.load() == RPak_2A) {
            ok = apply(RPAK_ROWS(kRPak2ARows));
            if (ok) {
                clear(RPAK_ROWS(kRPakAdditionalRows));
            }
        }
    }
#undef RPAK_ROWS
    if (!ok) {
        return ShowRPakError(__LINE__, "APPLY_BIT_PARAM macro");
    }
    return VerifyNoSensorError();
}

ERR_CODE ControllerRPak::UpdateDataArrivingMode(const XJStringA& location)
{
    const int32 mode = m_TriggerMode.load() != 0 ? TimestampHelper::SingleTriggered : TimestampHelper::Continuous;
    if (m_TimestampHelper.GetDataArrivingMode() != mode) {
        m_TimestampHelper.SetDataArrivingMode(mode);
        LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, location.c_str(), kDataArrivingText,
                         TimestampHelper::DataArrivingModeText(mode));
        m_SettingsChanged.store(true);
    }
    return ERR_NOERROR;
}

ERR_CODE ControllerRPak::ApplyHostedInfo(ParamExchange& params, const XJStringA& classFuncParam, int32 channel)
{
    static const char* const kNames[2][3] = {{"SA_Sensor1", "SA_SerialNumber1", "SA_ArticleNumber1"},
                                             {"SA_Sensor2", "SA_SerialNumber2", "SA_ArticleNumber2"}};
    static const char* const kPrefixes[2][3] = {
        {"m_SensorInfo[Sensor1].m_SensorName= %s (from ", "m_SensorInfo[Sensor1].m_SerialNumber= %s (from ",
         "m_SensorInfo[Sensor1].m_ArticleNumber= %s (from "},
        {"m_SensorInfo[Sensor2].m_SensorName= %s (from ", "m_SensorInfo[Sensor2].m_SerialNumber= %s (from ",
         "m_SensorInfo[Sensor2].m_ArticleNumber= %s (from "}};
    SensorInfo& info = m_SensorInfo[channel];
    XJStringA* members[3] = {&info.m_SensorName, &info.m_SerialNumber, &info.m_ArticleNumber};
    for (int32 i = 0; i < 3; ++i) {
        APPLY_STR_PARAM(params, kNames[channel][i], *members[i], kPrefixes[channel][i], ApplyParam::NoOutput)
        ENDIF
    }
    RetriveSensorParameters(channel == 0 ? Sensor1 : Sensor2);
    if (m_SensorErrorMsg.HasError()) {
        return ShowRPakError(__LINE__,
                             channel == 0 ? "RetriveSensorParameters (Sensor1)" : "RetriveSensorParameters (Sensor2)");
    }
    return VerifyNoSensorError();
}

ERR_CODE ControllerRPak::ApplySensorParams(ParamExchange& params)
{
    static const char* const kLocation = "ControllerRPak::ApplySensorParams";
    LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation, "Enter, this= %lpPtr", static_cast<void*>(this));
    XJStringA classFuncParam;
    const SCmd_t cmdIndex = FormatApplyParams(classFuncParam, params, "ControllerRPak");
    SHOW_SENSOR_ERROR_TEXT("const SCmd_t cmdIndex= FormatApplyParams (classFuncParam, parameters, \"ControllerRPak\")");
    XJStringA name;
    CommandNameFromIndex(cmdIndex, name);
    const int32 output = m_DataOutInterface.load();
    bool recompute = false;
    bool mark = false;

    if (name == "Get_Info") {
        ExtractRPakType(params);
    } else if (name == "Set_SyncMode" || name == "Get_SyncMode") {
        APPLY_INT_PARAM(params, name == "Set_SyncMode" ? "SP_SyncMode" : "SA_SyncMode", m_SyncMode, 0, 2,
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
        RetriveSensorParameters(Sensor1);
        if (m_SensorErrorMsg.HasError()) {
            return ShowRPakError(__LINE__, "RetriveSensorParameters (Sensor1)");
        }
        RetriveSensorParameters(Sensor2);
        if (m_SensorErrorMsg.HasError()) {
            return ShowRPakError(__LINE__, "RetriveSensorParameters (Sensor2)");
        }
        mark = true;
    } else if (name == "Get_DataOutInterface") {
        APPLY_INT_PARAM(params, "SA_DataOutInterface", m_DataOutInterface, 0, 5, "m_DataOutInterface= %d (from ",
                        ApplyParam::NoOutput)
        ENDIF
    } else if (name == "Scan_Sensor1" || name == "Get_Info1") {
        SHOW_SENSOR_ERROR(ApplyHostedInfo(params, classFuncParam, 0));
    } else if (name == "Scan_Sensor2" || name == "Get_Info2") {
        SHOW_SENSOR_ERROR(ApplyHostedInfo(params, classFuncParam, 1));
    } else if (name == "Set_OutputScale_RS422" || name == "Get_OutputScale_RS422") {
        const bool set = name == "Set_OutputScale_RS422";
        APPLY_DBL_PARAM(params, set ? "SP_MinValue_RS422" : "SA_MinValue_RS422", m_RPakRangeMin, -DBL_MAX, DBL_MAX,
                        "m_RPakRangeMin= %.4f (from ", ApplyParam::NoOutput)
        ENDIF
        APPLY_DBL_PARAM(params, set ? "SP_MaxValue_RS422" : "SA_MaxValue_RS422", m_RPakRangeMax, -DBL_MAX, DBL_MAX,
                        "m_RPakRangeMax= %.4f (from ", ApplyParam::NoOutput)
        ENDIF
    } else if (name == "Set_OutputScale_RS422_USB") {
        const int32 mode = params.ExtractParameterInt("SP_OutputScaleMode", m_SensorErrorMsg);
        if (!m_SensorErrorMsg.HasError() && mode == 1) {
            APPLY_DBL_PARAM(params, "SP_OutputMinValue", m_RPakRangeMin, -DBL_MAX, DBL_MAX,
                            "m_RPakRangeMin= %.4f (from ", ApplyParam::NoOutput)
            ENDIF
            APPLY_DBL_PARAM(params, "SP_OutputMaxValue", m_RPakRangeMax, -DBL_MAX, DBL_MAX,
                            "m_RPakRangeMax= %.4f (from ", ApplyParam::NoOutput)
            ENDIF
        }
        // A missing or mistyped mode stays pending: the base reports it.
    } else if (name == "Get_OutputScale_RS422_USB") {
        APPLY_DBL_PARAM(params, "SA_OutputMinValue", m_RPakRangeMin, -DBL_MAX, DBL_MAX, "m_RPakRangeMin= %.4f (from ",
                        ApplyParam::NoOutput)
        ENDIF
        APPLY_DBL_PARAM(params, "SA_OutputMaxValue", m_RPakRangeMax, -DBL_MAX, DBL_MAX, "m_RPakRangeMax= %.4f (from ",
                        ApplyParam::NoOutput)
        ENDIF
    } else if (name == "Set_Output_RS422" || name == "Get_Output_RS422") {
        if (output == 1) {
            SHOW_SENSOR_ERROR(ApplyOutputFlags(params, classFuncParam, 1, name == "Set_Output_RS422", 0));
            recompute = true;
            mark = name == "Set_Output_RS422";
        }
    } else if (name == "Set_Output_USB" || name == "Get_Output_USB" || name == "Set_Output_ETH" ||
               name == "Get_Output_ETH") {
        const bool usb = name == "Set_Output_USB" || name == "Get_Output_USB";
        const bool set = name == "Set_Output_USB" || name == "Set_Output_ETH";
        if (output == (usb ? 5 : 2)) {
            SHOW_SENSOR_ERROR(ApplyOutputFlags(params, classFuncParam, usb ? 5 : 2, set, 1));
            recompute = true;
            mark = set;
        }
    } else if (name == "Set_OutputAdditional" || name == "Get_OutputAdditional") {
        const bool set = name == "Set_OutputAdditional";
        APPLY_BITFIELD_PARAM(params, set ? "SP_OutputAdditional" : "SA_OutputAdditional", m_Output, kAddTypeMask,
                             kAddTypeShift, "m_Output.oRPakAddType= %d (from ", ApplyParam::Output)
        ENDIF
        recompute = true;
        mark = set;
    } else if (name == "Get_AllParameters") {
        ExtractRPakType(params);
        APPLY_INT_PARAM(params, "SA_SyncMode", m_SyncMode, 0, 2, "m_SyncMode= %d (from ", ApplyParam::NoOutput)
        ENDIF
        APPLY_INT_PARAM(params, "SA_TriggerMode", m_TriggerMode, 0, 3, "m_TriggerMode= %d (from ", ApplyParam::NoOutput)
        ENDIF
        UpdateDataArrivingMode(classFuncParam);
        APPLY_INT_PARAM(params, "SA_DataOutInterface", m_DataOutInterface, 0, 5, "m_DataOutInterface= %d (from ",
                        ApplyParam::NoOutput)
        ENDIF
        APPLY_DBL_PARAM(params, "SA_MinValue_RS422", m_RPakRangeMin, -DBL_MAX, DBL_MAX, "m_RPakRangeMin= %.3f (from ",
                        ApplyParam::NoOutput)
        ENDIF
        APPLY_DBL_PARAM(params, "SA_MaxValue_RS422", m_RPakRangeMax, -DBL_MAX, DBL_MAX, "m_RPakRangeMax= %.3f (from ",
                        ApplyParam::NoOutput)
        ENDIF
        APPLY_DBL_PARAM(params, "SA_OutputMinValue", m_RPakRangeMin, -DBL_MAX, DBL_MAX, "m_RPakRangeMin= %.4f (from ",
                        ApplyParam::NoOutput)
        ENDIF
        APPLY_DBL_PARAM(params, "SA_OutputMaxValue", m_RPakRangeMax, -DBL_MAX, DBL_MAX, "m_RPakRangeMax= %.4f (from ",
                        ApplyParam::NoOutput)
        ENDIF
        APPLY_BITFIELD_PARAM(params, "SA_OutputAdditional", m_Output, kAddTypeMask, kAddTypeShift,
                             "m_Output.oRPakAddType= %d (from ", ApplyParam::Output)
        ENDIF
        SHOW_SENSOR_ERROR(ApplyHostedInfo(params, classFuncParam, 0));
        SHOW_SENSOR_ERROR(ApplyHostedInfo(params, classFuncParam, 1));
        const int32 now = m_DataOutInterface.load();
        if (now == 1 || now == 2 || now == 5) {
            SHOW_SENSOR_ERROR(ApplyOutputFlags(params, classFuncParam, now, false, 0));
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
