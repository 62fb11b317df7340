// Conversions between narrow text in a code page and UTF-16.
//
// The "ANSI code page" of this platform is UTF-8. Decoding ANSI text reads
// bytes that are not valid UTF-8 as Windows-1252, so nothing is lost; encoding
// to ANSI writes UTF-8. CP_UTF8 is strict: invalid input becomes U+FFFD.
#pragma once

#include "Platform/XJTypes.h"

#include <string>

// Code page numbers keep their Windows values.
constexpr unsigned int CP_ACP = 0;
constexpr unsigned int CP_OEMCP = 1;
constexpr unsigned int CP_THREAD_ACP = 3;
constexpr unsigned int CP_LATIN1 = 28591;
constexpr unsigned int CP_WINDOWS1252 = 1252;
constexpr unsigned int CP_UTF8 = 65001;

namespace XJCodePage {

// True for the code pages the conversions below know.
bool IsSupported(unsigned int codePage);

// Narrow text in codePage -> UTF-16. srcLen -1 means up to the terminator
// (which is not converted). With dst null or dstLen 0 only the number of
// UTF-16 units is measured. Returns the units written (or needed); 0 when the
// code page is unknown, the source is empty or dst is too small.
int ToUtf16(unsigned int codePage, const char* src, int srcLen, XJWChar* dst, int dstLen);

// UTF-16 -> narrow text in codePage; same conventions, counted in bytes.
// Characters the code page lacks become '?'; lone surrogates become U+FFFD
// in UTF-8.
int FromUtf16(unsigned int codePage, const XJWChar* src, int srcLen, char* dst, int dstLen);

// Convenience forms.
std::u16string ToUtf16(const char* src, int srcLen = -1, unsigned int codePage = CP_ACP);
std::string FromUtf16(const XJWChar* src, int srcLen = -1, unsigned int codePage = CP_ACP);
std::string Utf16ToUtf8(const std::u16string& text);
std::u16string Utf8ToUtf16(const std::string& text);  // strict: invalid bytes -> U+FFFD

// True when the bytes are well-formed UTF-8 (no overlongs, no surrogates).
bool IsValidUtf8(const char* src, int len);

// One Windows-1252 byte -> its Unicode code point (undefined bytes map to the
// C1 control of the same value, as Windows does).
char16_t Cp1252ToUnicode(unsigned char byte);
// A code point -> its Windows-1252 byte; -1 when 1252 has no such character.
int UnicodeToCp1252(char32_t codePoint);

// Appends the UTF-8 form of one code point (U+FFFD for invalid values).
void AppendUtf8(std::string& out, char32_t codePoint);

// Length of a zero-terminated UTF-16 text; 0 for null.
size_t StrLen16(const XJWChar* text);

}  // namespace XJCodePage
