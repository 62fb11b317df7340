// Date/time patterns of %-tokens ("%yyyy-%MM-%dd %hh:%mm:%ss.%Ms") for times in
// milliseconds since 1970-01-01 UTC, shown in local time.
//
// Depends only on the string class, XJFormat and the standard library, so that
// other libraries can compile this file into their own copy.
#pragma once

#include <vector>

#include "Base/XJString.h"
#include "Platform/XJTypes.h"

// Token kinds: the index into the token table (-1 = literal text only).
enum XJTimeToken : int32 {
    XJTime_None = -1,
    XJTime_MonDe = 0,  // %MonDe  German month name
    XJTime_MonEn,      // %MonEn
    XJTime_MonFr,      // %MonFr
    XJTime_dayDe,      // %dayDe  German weekday name
    XJTime_dayEn,      // %dayEn
    XJTime_dayFr,      // %dayFr
    XJTime_yyyy,       // %yyyy
    XJTime_MDe,        // %MDe    month abbreviations (3 characters)
    XJTime_MEn,        // %MEn
    XJTime_MFr,        // %MFr
    XJTime_dDe,        // %dDe    weekday abbreviations (3 characters)
    XJTime_dEn,        // %dEn
    XJTime_dFr,        // %dFr
    XJTime_DoW,        // %DoW    weekday number, 0 = Sunday
    XJTime_DoY,        // %DoY    day of the year from 0
    XJTime_WoY,        // %WoY    week of the year, weeks start on Sunday
    XJTime_HH,         // %HH     hour 01..12
    XJTime_hh,         // %hh     hour 00..23
    XJTime_mm,         // %mm
    XJTime_ss,         // %ss
    XJTime_Ms,         // %Ms     millisecond of the second
    XJTime_aMs,        // %aMs    whole relative time in ms
    XJTime_Us,         // %Us     microsecond of the second
    XJTime_aUs,        // %aUs    whole relative time in us
    XJTime_dd,         // %dd
    XJTime_MM,         // %MM
    XJTime_yy,         // %yy
    XJTime_PP,         // %PP     AM / PM
    XJTime_H,          // %H
    XJTime_h,          // %h
    XJTime_ah,         // %ah     whole relative hours
    XJTime_m,          // %m
    XJTime_am,         // %am
    XJTime_s,          // %s
    XJTime_as,         // %as
    XJTime_d,          // %d
    XJTime_ad,         // %ad
    XJTime_M,          // %M
    XJTime_isoWoY,     // %isoWoY ISO 8601 week number
    XJTime_Percent,    // %%
    XJTime_TokenCount
};

// Units of the tokens (also the rows of the plot library's step table).
enum XJTimeUnit : int32 {
    XJTimeUnit_None = -1,
    XJTimeUnit_Year = 0,
    XJTimeUnit_Relative = 1,  // any %a token
    XJTimeUnit_Hour24 = 2,
    XJTimeUnit_Hour12 = 3,
    XJTimeUnit_Minute = 4,
    XJTimeUnit_Second = 5,
    XJTimeUnit_Millisecond = 6,
    XJTimeUnit_Microsecond = 7,
    XJTimeUnit_Day = 8,
    XJTimeUnit_Month = 9,
    XJTimeUnit_DayOfYear = 10,
    XJTimeUnit_Week = 11,
};

// Expands pattern for time. reference 0 formats time itself; any other reference
// formats time - reference as a clock started at the reference day's local midnight.
// When the time cannot be broken down (before 1970, not finite, out of range) or the
// expansion is empty, out holds the pattern text itself. Returns out.
XJStringA& FormatDateTime(XJStringA& out, const char* pattern, const double& time, const double& reference = 0.0);
// The same into buffer (text cut at size - 1). Returns the length written; 0 with the
// buffer untouched when the time cannot be broken down, 0 for a null buffer.
int FormatDateTimeToBuffer(char* buffer, int size, const char* pattern, const double& time,
                           const double& reference = 0.0);

// A parsed pattern: its text and the tokens, each the literal text in front of it and its kind.
class XJTimePattern {
public:
    struct Token {
        XJStringA literal;
        int32 kind;
    };

    XJTimePattern() = default;
    explicit XJTimePattern(const char* pattern);

    // Parses only when the text differs from the stored one.
    void SetPattern(const char* pattern);
    const XJStringA& GetPattern() const { return m_Pattern; }
    const std::vector<Token>& GetTokens() const { return m_Tokens; }

    // As FormatDateTime: the pattern text itself when the time cannot be broken down.
    XJStringA& Format(XJStringA& out, const double& time, const double& reference) const;
    // As FormatDateTimeToBuffer, but the buffer is emptied when the time cannot be broken down.
    int Format(char* buffer, int size, const double& time, const double& reference) const;
    // The plot library's form: out is empty when the time cannot be broken down.
    void Format(const double& time, const double& reference, XJStringA& out) const;

    // The tokens' units (XJTimeUnit), finest token first (equal ranks keep the pattern
    // order); tokens without unit give -1. Returns the number of tokens.
    int GetUnitKinds(std::vector<int32>& kinds) const;
    int Units(std::vector<int32>& rows) const { return GetUnitKinds(rows); }

    // Milliseconds from the start of the pattern's finest unit to the time.
    double GetTimeIntoUnit(const double& time, const double& reference) const;
    double TimeSinceUnitStart(const double& time, const double& reference) const
    {
        return GetTimeIntoUnit(time, reference);
    }

private:
    XJStringA m_Pattern;
    std::vector<Token> m_Tokens;
};

typedef XJTimePattern DateTimePattern;
