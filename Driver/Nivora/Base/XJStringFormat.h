// printf-style formatting with the Windows runtime's vocabulary, for the
// string classes and for anyone who formats the driver's format strings.
//
// Accepted beyond ISO C: the size prefixes I64, I32 and I (pointer size),
// "%S", "%C", "%ls", "%lc", "%ws", "%wc" for UTF-16 text and characters
// (char16_t; in a wide format "%s" is wide and "%S"/"%hs" narrow), and "%p"
// printed as 16 upper-case hex digits. "%n" is refused as an invalid format.
// Numbers are always formatted in the "C" locale.
#pragma once

#include "Platform/XJTypes.h"

#include <cstdarg>
#include <string>

namespace XJFormat {

// vsnprintf semantics: writes at most count - 1 elements and a terminator
// (nothing when count is 0), returns the length the whole output needs, or
// -1 with errno EINVAL for an invalid format (EOVERFLOW above 2^31 - 1).
int VFormat(char* buf, size_t count, const char* fmt, va_list args);
int VFormat(XJWChar* buf, size_t count, const XJWChar* fmt, va_list args);

// As VFormat, but when a text argument points into [guardBegin, guardEnd)
// nothing is written and -2 is returned (errno unchanged).
int VFormatGuarded(char* buf, size_t count, const char* fmt, va_list args, const void* guardBegin,
                   const void* guardEnd);
int VFormatGuarded(XJWChar* buf, size_t count, const XJWChar* fmt, va_list args, const void* guardBegin,
                   const void* guardEnd);

// True when a text argument ("%s", "%S", ...) of the format points into
// [begin, end); false also for an invalid format.
bool ArgsReferTo(const char* fmt, va_list args, const void* begin, const void* end);
bool ArgsReferTo(const XJWChar* fmt, va_list args, const void* begin, const void* end);

// vsscanf in the "C" locale; I64/I32/I size prefixes are translated. Wide
// conversions are refused (returns -1 without assigning anything).
int VScan(const char* text, const char* fmt, va_list args);

// Message text with inserts as FormatMessage(FORMAT_MESSAGE_FROM_STRING)
// reads it: %1..%99 with an optional !printf-spec! (default !s!), %0, %n,
// %%, "% ", "%.", "%!", %r, %t, %b. The arguments are read in insert order.
// Returns false (out unchanged) for an invalid message or an empty result.
bool FormatMessage(std::string& out, const char* msg, va_list args);
bool FormatMessage(std::u16string& out, const XJWChar* msg, va_list args);

// Number parsing in the "C" locale.
double StrToD(const char* text, char** end);
long long StrToLL(const char* text, char** end, int base);
unsigned long long StrToULL(const char* text, char** end, int base);

}  // namespace XJFormat
