// One record of a bus sensor's configuration-parameter list (built from its
// ConfDescr blocks or given by the caller) and of its measurement-value
// list: number, name, data type, unit, limits, size and where the value
// lies, with the value's bytes in the sensor's byte order.
#pragma once

#include "Base/XJString.h"
#include "Platform/XJTypes.h"

#include <vector>

struct ConfigParameter {
    // Datatype of a measurement value whose type is not known yet.
    static constexpr uint8 kNoType = 255;

    uint16 ParameterID = 0;
    XJStringA ParameterName;
    uint8 Datatype = 0;
    XJStringA Unit;
    XJStringA Min;
    XJStringA Max;
    // Number of values times the type size, at most 255.
    uint8 NoOfBytes = 0;
    uint8 NoOfPadByte = 0;
    uint8 BlockIdx = 0;
    uint8 PageNo = 0;
    // Byte offset of the value in its block's parameter data.
    uint8 Offset = 0;
    std::vector<uint8> Value;

    // Number of values: NoOfBytes / type size.
    int32 ValueCount() const;
    // The value as text: a char value up to its first zero byte; the others
    // value by value, one blank apart, each in its type's form.
    XJStringA FormatValue() const;
    // A value text into Value; false (Value unchanged) when it does not fit
    // the type or the number of values.
    bool ParseValue(const XJStringA& text);
    // Type, limits, and NoOfBytes = count x type size.
    void SetTypeAndLimits(uint8 datatype, const XJStringA& min, const XJStringA& max, int32 count);
    // "%5d\t%-*s\t%-6s\t%-7s\t%15s\t%15s\t%d": number, name (width), unit,
    // type name, limits, number of values.
    XJStringA DescriptionLine(int32 nameWidth) const;
};
