// ControllerRPak: the box's own cached settings (variant, scale range,
// output record) follow its commands' parameters and answers.
#include "Src/Sensors/Hosts/Boxes/ControllerRPak.h"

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

const char* const kRangeMin4 = "m_RPakRangeMin= %.4f (from ";
const char* const kRangeMax4 = "m_RPakRangeMax= %.4f (from ";

XJStringA FlagParam(const RPakFlag& f, const char* prefix, const char* suffix)
{
    return XJStringA::FormatS("%sOutput%s%s%s", prefix, f.source, f.quantity, suffix);
}

}  // namespace

ERR_CODE ControllerRPak::ApplyOutputFlags(ParamExchange& params, const XJStringA& location, int32 interfaceKind,
                                          bool setCommand, int32 flagOrder)
{
    const char* prefix = setCommand ? "SP_" : "SA_";
    const char* suffix = interfaceKind == 1 ? "_RS422" : (interfaceKind == 5 ? "_USB" : "_ETH");
    auto apply = [&](const int* rows, size_t count) -> bool {
        for (size_t i = 0; i < count; ++i) {
            const RPakFlag& f = kRPakFlags[rows[i]];
            if (ApplyOutputFlag(params, location, FlagParam(f, prefix, suffix), f.bit, f.member) < 0) {
                return false;
            }
        }
        return true;
    };
    auto clear = [&](const int* rows, size_t count) {
        for (size_t i = 0; i < count; ++i) {
            ClearOutputBit(rows[i], location);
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
        return ShowSensorError(__FILE__, __LINE__, "APPLY_BIT_PARAM macro");
    }
    return VerifyNoSensorError();
}

ERR_CODE ControllerRPak::ApplyBoxParams(ParamExchange& params, const XJStringA& name, const XJStringA& classFuncParam,
                                        bool& recompute, bool& mark)
{
    const int32 output = m_DataOutInterface.load();
    auto range = [&](const char* lo, const char* hi, const char* loFormat, const char* hiFormat) {
        return ApplyScaleRange(params, classFuncParam, lo, hi, m_RPakRangeMin, m_RPakRangeMax, loFormat, hiFormat);
    };
    if (name == "Get_Info") {
        ExtractRPakType(params);
    } else if (name == "Set_OutputScale_RS422" || name == "Get_OutputScale_RS422") {
        const bool set = name == "Set_OutputScale_RS422";
        if (const ERR_CODE r = range(set ? "SP_MinValue_RS422" : "SA_MinValue_RS422",
                                     set ? "SP_MaxValue_RS422" : "SA_MaxValue_RS422", kRangeMin4, kRangeMax4)) {
            return r;
        }
    } else if (name == "Set_OutputScale_RS422_USB") {
        if (const ERR_CODE r =
                ApplyTwoPointScale(params, classFuncParam, m_RPakRangeMin, m_RPakRangeMax, kRangeMin4, kRangeMax4)) {
            return r;
        }
    } else if (name == "Get_OutputScale_RS422_USB") {
        if (const ERR_CODE r = range("SA_OutputMinValue", "SA_OutputMaxValue", kRangeMin4, kRangeMax4)) {
            return r;
        }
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
        if (const ERR_CODE r = ApplyAllModes(params, classFuncParam)) {
            return r;
        }
        if (const ERR_CODE r = range("SA_MinValue_RS422", "SA_MaxValue_RS422", "m_RPakRangeMin= %.3f (from ",
                                     "m_RPakRangeMax= %.3f (from ")) {
            return r;
        }
        if (const ERR_CODE r = range("SA_OutputMinValue", "SA_OutputMaxValue", kRangeMin4, kRangeMax4)) {
            return r;
        }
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

    return ERR_NOERROR;
}
