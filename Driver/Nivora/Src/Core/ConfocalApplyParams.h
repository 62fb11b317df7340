// The parameter-applying steps of the confocal sensor classes. They differ
// from the general steps (SensorApplyParams.h) in three ways the confocal
// logs and callers rely on: an int kept in a double member is stored,
// logged and counted as a change even when equal; a bool step is told the
// value m_OutputChanged takes (and says so in its log line); a bit step
// logs the value as a number. Int, double and text steps are the general
// ones. Each macro is one statement that returns the held error code from
// the enclosing function when its step fails:
//
//     CONFOCAL_APPLY_INT_PARAM (parameters, "SP_MeasureMode", m_MeasureMode, 0, 1, "m_MeasureMode= %d (from ");
//
// A step's result (1 changed, 0 absent or unchanged) is kept in the local
// the macro CONFOCAL_APPLY_CHANGED names when the caller needs it. The
// macros expect classFuncParam (the location made by FormatApplyParams)
// in scope.
#pragma once

#include "Src/Core/SensorApplyParams.h"

namespace ConfocalApply {

// An int32 parameter kept in a double member: assigned, logged and marked
// whenever present.
template <typename M>
int IntToDbl(ZKSensor& s, const XJStringA& location, ParamExchange& p, const char* name, M& member, int32 min,
             int32 max, const char* prefixFormat)
{
    int32 v = 0;
    if (!p.ExtractParameter(name, v, min, max, s.m_SensorErrorMsg, false)) {
        return ApplyParam::Failed(s);
    }
    ApplyParam::Store(member, double(v));
    LogParamApplied(s.GetSensorLogs(), location, XJStringA::FormatS(prefixFormat, double(v)), name, ")");
    s.m_SettingsChanged.store(true);
    return 1;
}

// m_OutputChanged takes outputChanged on a change. A value of 2 or more is
// applied as true and leaves -18 held without failing this step: the next
// step that finds nothing to apply, or the base's early exit, reports it.
template <typename M>
int Bool(ZKSensor& s, const XJStringA& location, ParamExchange& p, const char* name, M& member, bool outputChanged,
         const char* prefixFormat)
{
    bool v = false;
    if (!p.ExtractParameter(name, v, s.m_SensorErrorMsg, false)) {
        return ApplyParam::Failed(s);
    }
    if (static_cast<bool>(ApplyParam::Load(member)) == v) {
        return 0;
    }
    ApplyParam::Store(member, v);
    LogParamApplied(s.GetSensorLogs(), location, XJStringA::FormatS(prefixFormat, BoolToText(v)), name,
                    outputChanged ? "), set m_OutputChanged to true" : "), set m_OutputChanged to false");
    s.m_SettingsChanged.store(true);
    if (outputChanged) {
        ApplyParam::MarkOutputChanged(s);
    } else {
        s.m_OutputChanged.store(false);
    }
    return 1;
}

// One bit (mask) of an output word from an int32 0 or 1; logged as a number.
template <typename W>
int Bit(ZKSensor& s, const XJStringA& location, ParamExchange& p, const char* name, W& word, uint32 mask,
        const char* prefixFormat)
{
    int32 v = 0;
    if (!p.ExtractParameter(name, v, 0, 1, s.m_SensorErrorMsg, false)) {
        return ApplyParam::Failed(s);
    }
    const uint32 old = static_cast<uint32>(ApplyParam::Load(word));
    if (((old & mask) != 0) == (v != 0)) {
        return 0;
    }
    ApplyParam::Store(word, v != 0 ? (old | mask) : (old & ~mask));
    LogParamApplied(s.GetSensorLogs(), location, XJStringA::FormatS(prefixFormat, int(v)), name,
                    "), set m_OutputChanged to true");
    s.m_SettingsChanged.store(true);
    ApplyParam::MarkOutputChanged(s);
    return 1;
}

}  // namespace ConfocalApply

// The result of the last confocal step of the enclosing function.
#define CONFOCAL_APPLY_CHANGED confocalApplyChanged_

#define CONFOCAL_APPLY_STEP_(stepText, call)                                                                           \
    do {                                                                                                               \
        CONFOCAL_APPLY_CHANGED = (call);                                                                               \
        if (CONFOCAL_APPLY_CHANGED < 0) {                                                                              \
            return ShowSensorError(__FILE__, __LINE__, stepText);                                                      \
        }                                                                                                              \
    } while (0)

// Declares the step result; once per function before the first step.
#define CONFOCAL_APPLY_BEGIN                                                                                           \
    int CONFOCAL_APPLY_CHANGED = 0;                                                                                    \
    (void)CONFOCAL_APPLY_CHANGED

#define CONFOCAL_APPLY_INT_PARAM(params, name, member, minValue, maxValue, prefixFormat)                               \
    CONFOCAL_APPLY_STEP_("APPLY_INT_PARAM macro",                                                                      \
                         ApplyParam::Int(*this, classFuncParam, params, name, member, minValue, maxValue,              \
                                         prefixFormat, ApplyParam::NoOutput))

#define CONFOCAL_APPLY_DBL_PARAM(params, name, member, minValue, maxValue, prefixFormat)                               \
    CONFOCAL_APPLY_STEP_("APPLY_DBL_PARAM macro",                                                                      \
                         ApplyParam::Dbl(*this, classFuncParam, params, name, member, minValue, maxValue,              \
                                         prefixFormat, ApplyParam::NoOutput))

#define CONFOCAL_APPLY_I2D_PARAM(params, name, member, minValue, maxValue, prefixFormat)                               \
    CONFOCAL_APPLY_STEP_("APPLY_I2D_PARAM macro", ConfocalApply::IntToDbl(*this, classFuncParam, params, name, member, \
                                                                          minValue, maxValue, prefixFormat))

#define CONFOCAL_APPLY_BOOL_PARAM(params, name, member, outputChanged, prefixFormat)                                   \
    CONFOCAL_APPLY_STEP_("APPLY_BOOL_PARAM macro", ConfocalApply::Bool(*this, classFuncParam, params, name, member,    \
                                                                       outputChanged, prefixFormat))

#define CONFOCAL_APPLY_STR_PARAM(params, name, member, prefixFormat)                                                   \
    CONFOCAL_APPLY_STEP_("APPLY_STR_PARAM macro", ApplyParam::Str(*this, classFuncParam, params, name, member,         \
                                                                  prefixFormat, ApplyParam::NoOutput))

#define CONFOCAL_APPLY_BIT_PARAM(params, name, word, mask, prefixFormat)                                               \
    CONFOCAL_APPLY_STEP_("APPLY_BIT_PARAM macro",                                                                      \
                         ConfocalApply::Bit(*this, classFuncParam, params, name, word, mask, prefixFormat))
