// The foundation routines that the tick engine builds on, behind one small seam. The plot
// library compiles the driver foundation's own files into its copy; only this header
// knows their names.
#pragma once

#include "Base/XJFormat.h"
#include "Base/XJString.h"
#include "Base/XJTextUtil.h"
#include "Base/XJTimePattern.h"

#include <cmath>
#include <cstdint>
#include <vector>

namespace XJAxisFoundation {

// Narrow text of the engine (names and labels).
using Text = XJStringA;

// Lines of a text cut at "\r\n"; a separator at the very end gives no empty last line.
inline int SplitLines(const char* text, std::vector<Text>& lines)
{
    return SplitString(text, lines, "\r\n", false);
}

// floor(|value| x 10^decimals + 0.5) x sign / 10^decimals. Whole tens, hundreds, ... (negative
// decimals) are rounded through the exact power 10^-decimals: dividing by the inexact 10^-5
// would put a time tick on 22:14:59.9999 instead of 22:15.
inline double RoundDecimals(double value, int decimals)
{
    if (decimals >= 0 || decimals < -22)
        return ::RoundDecimals(value, decimals);
    const double p = ::ScaleUp10(1.0, -decimals); // exact up to 10^22
    const double magnitude = std::floor(std::fabs(value) / p + 0.5) * p;
    return value < 0 ? -magnitude : magnitude;
}
// value / 10^exponent and value x 10^exponent, in factors that neither over- nor underflow.
inline double ScaleDown10(double value, int exponent)
{
    return ::ScaleDown10(value, exponent);
}
inline double ScaleUp10(double value, int exponent)
{
    return ::ScaleUp10(value, exponent);
}

// Fixed notation, "." as decimal point, no suffix, no minimum width.
inline void FormatFixed(double value, int decimals, Text& out)
{
    // Fixed notation needs at most 311 + decimals characters; decimals stay below 20 here.
    char buffer[400];
    const int length = ::FormatDouble(value, buffer, 0, false, nullptr, 0, decimals < 0 ? 0 : decimals);
    buffer[length > 0 && length < int(sizeof buffer) ? length : 0] = 0;
    out = buffer;
}

// A parsed date/time pattern of %-tokens; times are ms since 1970 UTC, shown in local time.
class TimePattern
{
public:
    void SetPattern(const char* text) { m_pattern.SetPattern(text); }
    // Empty when the time cannot be broken down.
    void Format(double time, Text& out) const { m_pattern.Format(time, 0.0, out); }
    // Step-table rows of the pattern's tokens, finest unit first; -1 for a token without row.
    int Units(std::vector<int32_t>& rows) const { return m_pattern.Units(rows); }
    double TimeSinceUnitStart(double time) const { return m_pattern.TimeSinceUnitStart(time, 0.0); }

private:
    XJTimePattern m_pattern;
};

} // namespace XJAxisFoundation
