// The parameter-applying steps of every ApplySensorParams: extract an
// optional parameter with a range test, and when it differs from the cached
// member store it, log the change, raise m_SettingsChanged (and for data
// output settings m_OutputChanged). Each APPLY_..._PARAM opens a block that
// runs only on a change and is closed by ENDIF:
//
//     APPLY_INT_PARAM (parameters, "SP_Averaging", m_Averaging, 1, 99999, "m_Averaging= %d (from ",
//                      ApplyParam::Output)
//         SetSensorDataChanged (parameters);
//     ENDIF
//
// The macros expect classFuncParam (the location made by FormatApplyParams)
// in scope and return the pending error code from the enclosing function.
#pragma once

#include "Src/Core/ZKSensor.h"

#include <atomic>
#include <type_traits>

// A keyword of a multi-parameter answer and the int32 parameter it sets to 1
// (null: recognised, but sets nothing).
struct MultiParamKeyword {
    const char* keyword;
    const char* paramName;
};

namespace ApplyParam {

// Whether a step's parameter belongs to the data output. OutputUnsaid
// raises m_OutputChanged too, but its change line ends with the name and
// ")" only.
enum OutputKind : int { NoOutput = 0, Output = 1, OutputUnsaid = 2 };

// The data output changed: recount the transferred values, check the
// description afresh.
void MarkOutputChanged(ZKSensor& sensor);
// Logs "<prefix><name><suffix>" and raises the flags of a change.
void NoteChange(ZKSensor& sensor, const XJStringA& location, const XJStringA& prefix, const char* name, int output);
// The error line of a failed step; returns the pending code.
ERR_CODE ShowError(ZKSensor& sensor, const char* file, int line, const char* macro, const char* name);

template <typename T>
T Load(const T& value)
{
    return value;
}
template <typename T>
T Load(const std::atomic<T>& value)
{
    return value.load();
}
template <typename T, typename V>
void Store(T& member, V value)
{
    member = static_cast<T>(value);
}
template <typename T, typename V>
void Store(std::atomic<T>& member, V value)
{
    member.store(static_cast<T>(value));
}

// Each step: -1 the extraction failed (error pending), 0 absent or
// unchanged, 1 changed and stored.
inline int Failed(ZKSensor& sensor)
{
    return sensor.m_SensorErrorMsg.HasError() ? -1 : 0;
}

template <typename M>
int Int(ZKSensor& s, const XJStringA& location, ParamExchange& p, const char* name, M& member, int32 min, int32 max,
        const char* prefixFormat, int output)
{
    int32 v = 0;
    if (!p.ExtractParameter(name, v, min, max, s.m_SensorErrorMsg, false)) {
        return Failed(s);
    }
    if (static_cast<int64>(Load(member)) == static_cast<int64>(v)) {
        return 0;
    }
    Store(member, v);
    NoteChange(s, location, XJStringA::FormatS(prefixFormat, int(v)), name, output);
    return 1;
}

template <typename M>
int Dbl(ZKSensor& s, const XJStringA& location, ParamExchange& p, const char* name, M& member, double min, double max,
        const char* prefixFormat, int output)
{
    double v = 0.0;
    if (!p.ExtractParameter(name, v, min, max, s.m_SensorErrorMsg, false)) {
        return Failed(s);
    }
    if (static_cast<double>(Load(member)) == v) {
        return 0;
    }
    Store(member, v);
    NoteChange(s, location, XJStringA::FormatS(prefixFormat, v), name, output);
    return 1;
}

template <typename M>
int Bool(ZKSensor& s, const XJStringA& location, ParamExchange& p, const char* name, M& member,
         const char* prefixFormat, int output)
{
    bool v = false;
    if (!p.ExtractParameter(name, v, s.m_SensorErrorMsg, false) || s.m_SensorErrorMsg.HasError()) {
        return Failed(s);
    }
    if (static_cast<bool>(Load(member)) == v) {
        return 0;
    }
    Store(member, v);
    NoteChange(s, location, XJStringA::FormatS(prefixFormat, BoolToText(v)), name, output);
    return 1;
}

int Str(ZKSensor& s, const XJStringA& location, ParamExchange& p, const char* name, XJStringA& member,
        const char* prefixFormat, int output);

// An enumeration: 0 to count - 1.
template <typename M>
int Enum(ZKSensor& s, const XJStringA& location, ParamExchange& p, const char* name, M& member, int32 count,
         const char* prefixFormat, int output)
{
    return Int(s, location, p, name, member, 0, count - 1, prefixFormat, output);
}

// A bool parameter for the bits of mask inside an output word.
template <typename W>
int Bit(ZKSensor& s, const XJStringA& location, ParamExchange& p, const char* name, W& word, uint32 mask,
        const char* prefixFormat, int output)
{
    bool v = false;
    if (!p.ExtractParameter(name, v, s.m_SensorErrorMsg, false) || s.m_SensorErrorMsg.HasError()) {
        return Failed(s);
    }
    const uint32 old = static_cast<uint32>(Load(word));
    if (((old & mask) != 0) == v) {
        return 0;
    }
    Store(word, v ? (old | mask) : (old & ~mask));
    NoteChange(s, location, XJStringA::FormatS(prefixFormat, BoolToText(v)), name, output);
    return 1;
}

// An int32 parameter for the field of mask (shifted by shift) inside an output word.
template <typename W>
int BitField(ZKSensor& s, const XJStringA& location, ParamExchange& p, const char* name, W& word, uint32 mask,
             int shift, const char* prefixFormat, int output)
{
    const int32 maxValue = static_cast<int32>(mask >> shift);
    int32 v = 0;
    if (!p.ExtractParameter(name, v, 0, maxValue, s.m_SensorErrorMsg, false)) {
        return Failed(s);
    }
    const uint32 old = static_cast<uint32>(Load(word));
    const uint32 field = static_cast<uint32>(v) << shift;
    if ((old & mask) == field) {
        return 0;
    }
    Store(word, (old & ~mask) | field);
    NoteChange(s, location, XJStringA::FormatS(prefixFormat, int(v)), name, output);
    return 1;
}

// An int32 parameter kept as a double member (value times factor).
template <typename M>
int IntToDbl(ZKSensor& s, const XJStringA& location, ParamExchange& p, const char* name, M& member, int32 min,
             int32 max, double factor, const char* prefixFormat, int output)
{
    int32 v = 0;
    if (!p.ExtractParameter(name, v, min, max, s.m_SensorErrorMsg, false)) {
        return Failed(s);
    }
    const double d = double(v) * factor;
    if (static_cast<double>(Load(member)) == d) {
        return 0;
    }
    Store(member, d);
    NoteChange(s, location, XJStringA::FormatS(prefixFormat, d), name, output);
    return 1;
}

}  // namespace ApplyParam

#define NIVORA_APPLY_STEP_(macroName, name, call)                                                                      \
    {                                                                                                                  \
        const int applyStep_ = (call);                                                                                 \
        if (applyStep_ < 0) {                                                                                          \
            return ApplyParam::ShowError(*this, __FILE__, __LINE__, macroName, name);                                  \
        }                                                                                                              \
        if (applyStep_ > 0) {
#define APPLY_INT_PARAM(params, name, member, minValue, maxValue, prefixFormat, output)                                \
    NIVORA_APPLY_STEP_(                                                                                                \
        "APPLY_INT_PARAM macro", name,                                                                                 \
        ApplyParam::Int(*this, classFuncParam, params, name, member, minValue, maxValue, prefixFormat, output))

#define APPLY_DBL_PARAM(params, name, member, minValue, maxValue, prefixFormat, output)                                \
    NIVORA_APPLY_STEP_(                                                                                                \
        "APPLY_DBL_PARAM macro", name,                                                                                 \
        ApplyParam::Dbl(*this, classFuncParam, params, name, member, minValue, maxValue, prefixFormat, output))

#define APPLY_BOOL_PARAM(params, name, member, prefixFormat, output)                                                   \
    NIVORA_APPLY_STEP_("APPLY_BOOL_PARAM macro", name,                                                                 \
                       ApplyParam::Bool(*this, classFuncParam, params, name, member, prefixFormat, output))

#define APPLY_STR_PARAM(params, name, member, prefixFormat, output)                                                    \
    NIVORA_APPLY_STEP_("APPLY_STR_PARAM macro", name,                                                                  \
                       ApplyParam::Str(*this, classFuncParam, params, name, member, prefixFormat, output))

#define APPLY_ENUM_PARAM(params, name, member, count, prefixFormat, output)                                            \
    NIVORA_APPLY_STEP_("APPLY_ENUM_PARAM macro", name,                                                                 \
                       ApplyParam::Enum(*this, classFuncParam, params, name, member, count, prefixFormat, output))

#define APPLY_BIT_PARAM(params, name, word, mask, prefixFormat, output)                                                \
    NIVORA_APPLY_STEP_("APPLY_BIT_PARAM macro", name,                                                                  \
                       ApplyParam::Bit(*this, classFuncParam, params, name, word, mask, prefixFormat, output))

#define APPLY_BITFIELD_PARAM(params, name, word, mask, shift, prefixFormat, output)                                    \
    NIVORA_APPLY_STEP_(                                                                                                \
        "APPLY_BITFIELD_PARAM macro", name,                                                                            \
        ApplyParam::BitField(*this, classFuncParam, params, name, word, mask, shift, prefixFormat, output))

#define APPLY_I2D_PARAM(params, name, member, minValue, maxValue, factor, prefixFormat, output)                        \
    NIVORA_APPLY_STEP_("APPLY_I2D_PARAM macro", name,                                                                  \
                       ApplyParam::IntToDbl(*this, classFuncParam, params, name, member, minValue, maxValue, factor,   \
                                            prefixFormat, output))

// Closes an APPLY_..._PARAM block; an error left by the block's own code ends the function.
#define ENDIF                                                                                                          \
    }                                                                                                                  \
    if (m_SensorErrorMsg.HasError()) {                                                                                 \
        return ApplyParam::ShowError(*this, __FILE__, __LINE__, "ENDIF macro", "ENDIF");                               \
    }                                                                                                                  \
    }
