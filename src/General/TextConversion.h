// Time stamps and numbers to text and back, without streams or the general
// formatting machinery: these run per sample in the acquisition, the replay
// and the CSV recording. Writers fill caller buffers and allocate nothing;
// the cached variants keep their date text in buffers the caller owns.
//
// Time stamps are doubles holding milliseconds since 1970-01-01 00:00:00 UTC
// (down to 100 ns); texts show local time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// --- Clock -----------------------------------------------------------------

// The system clock in ms since 1970-01-01 UTC, from 100 ns ticks.
double currentTimeMilliSec();
// The system clock in whole seconds since 1970-01-01 UTC.
double currentTimeSec();
double elapsedMilliSec(double startMilliSec);
// Tests replace the system clock by their own; nullptr restores it.
void setCurrentTimeSourceForTesting(double (*source)());

// --- Time stamp text -------------------------------------------------------

// "YYYY-MM-DD hh:mm:ss.uuuuuu" in local time (26 characters and a 0; pass 32
// bytes), or "Error: Negative timestamp!" for a negative time. Cut to size.
void milliSecToTimestampText(double milliSec, char* buffer, std::size_t size);
// The inverse, as local time. A text shorter than 26 characters or with
// anything but digits at the digit positions gives NaN.
double timestampTextToMilliSec(std::string text);

// Writes "YYYY-MM-DD" of the local date; recomputed only when the time leaves
// the cached local hour (hourStart in ms, dateCache of at least 11 bytes,
// hour the local hour of the cached one).
void formatDateCached(double milliSec, char* output, double& hourStart, char* dateCache, int& hour);
// Appends "hh:mm:ss.uuuuuu" (a comma before the microseconds with
// decimalComma) counted from hourStart; a negative hour takes the local hour.
void appendTimeOfDay(double milliSec, char* buffer, double hourStart, bool decimalComma, int hour);
// "YYYY-MM-DD hh:mm:ss.uuuuuu", the date and minute recomputed only when the
// time leaves the cached minute (cache of 18 bytes).
void formatTimestampCached(double milliSec, char* output, double& minuteStart, char* cache, bool decimalComma);

// --- Numbers to text (each returns the characters written, 0 not counted) ---

// Fixed or exponential notation (exponential with the flag, or for a decimal
// exponent above 18 or below -15), rounded half up, where a remainder within
// 0.00001 of a step below one half counts as a half unless exactHalf is set;
// blanks on the left up to minWidth.
int formatDouble(char* buffer, double value, int precision, bool decimalComma = false, int minWidth = 0,
                 bool exponent = false, bool exactHalf = false);
// For each value: the separator, a blank and the value right-aligned in 3.
int formatUInt16Values(char* buffer, const std::uint16_t* values, int count, const char* separator);
// An optional blank, then the value filled on the left to minWidth.
int formatUInt16(char* buffer, std::uint16_t value, int minWidth, char fill, bool leadingBlank);
// The value with its sign, filled to minWidth (the sign counts; a fill of
// '0' goes between the sign and the digits); the smallest value is written
// whole, or as " overflow" with shortOverflow.
int formatInt64(char* buffer, std::int64_t value, int minWidth, char fill, bool shortOverflow);

// --- Text to numbers ---------------------------------------------------------

// Blanks, an optional "-", digits, optionally "." or "," and digits. Stores
// the value (0.0 when nothing was read); returns whether anything after the
// blanks was consumed.
bool parseDoubleFast(const char* text, double& out);
// Stores the magnitude and returns whether a minus sign was read (the caller
// applies the sign). On overflow: 2147483647 and false, or with a minus sign
// -2147483647 and true when the magnitude read was exactly 2147483647, else
// -2147483648 and false.
bool parseInt32Fast(const char* text, std::int32_t& out);
// Blanks, then decimal digits (no overflow check); always true.
bool parseUIntSimple(const char* text, std::uint32_t& out);
// The same, two digits per step.
bool parseUIntFast(const char* text, std::uint32_t& out);

// --- Byte strings -----------------------------------------------------------

// Splits at the delimiter's characters, or at the whole delimiter with
// wholeDelimiter ("\r\n" when empty); the search resumes one character
// behind the start of a match. Parts are written into the list's existing
// elements first; the list is never shortened. Returns the number of parts.
int splitString(const std::string& text, std::vector<std::string>& parts, const std::string& delimiter,
                bool wholeDelimiter, bool skipEmpty);
// Every occurrence splits; empty parts stay, the last part is always added.
std::vector<std::string> splitByChar(std::string text, char delimiter);
void trimLeft(std::string& text);
void trimRight(std::string& text);
// Replaces from left to right, resuming behind each replacement.
void replaceAll(std::string& text, const std::string& search, const std::string& replacement);
// Index of the first of the first n entries not below x (n when none);
// 0 for n 0, -1 when the list holds fewer than n entries.
std::int32_t findFirstNotLess(const std::vector<double>& sorted, std::int32_t n, double x);
