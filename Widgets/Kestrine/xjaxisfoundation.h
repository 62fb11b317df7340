// The foundation routines that the tick engine builds on, behind one seam: the plot library
// compiles the driver foundation's own files into its copy, and only this seam knows their names.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace XJAxisFoundation {

// Narrow text of the engine (names and labels).
class Text
{
public:
    Text();
    Text(const char* text);
    Text(const Text& other);
    Text& operator=(const Text& other);
    Text& operator=(const char* text);
    ~Text();

    const char* c_str() const;
    bool IsEmpty() const;
    int GetLength() const;
    void Empty();
    void Append(const char* text);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// Lines of a text cut at "\r\n"; a separator at the very end gives no empty last line.
int SplitLines(const char* text, std::vector<Text>& lines);

// floor(|value| x 10^decimals + 0.5) x sign / 10^decimals.
double RoundDecimals(double value, int decimals);
// value / 10^exponent and value x 10^exponent, in factors that neither over- nor underflow.
double ScaleDown10(double value, int exponent);
double ScaleUp10(double value, int exponent);
// Fixed notation, "." as decimal point, no suffix, no minimum width.
void FormatFixed(double value, int decimals, Text& out);

// A parsed date/time pattern of %-tokens.
class TimePattern
{
public:
    TimePattern();
    TimePattern(const TimePattern& other);
    TimePattern& operator=(const TimePattern& other);
    ~TimePattern();

    void SetPattern(const char* text);
    // The time (ms since 1970 UTC) in local time; empty when it cannot be broken down.
    void Format(double time, Text& out) const;
    // Step-table rows of the pattern's tokens, finest unit first; -1 for a token without row.
    int Units(std::vector<int32_t>& rows) const;
    // Milliseconds since the start of the pattern's finest unit.
    double TimeSinceUnitStart(double time) const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace XJAxisFoundation
