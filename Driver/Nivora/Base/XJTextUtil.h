// Text utilities: splitting, number collection, key=value blocks, URL encoding and
// the exact hexadecimal text form of doubles.
//
// Depends only on the string class and the standard library, so that other
// libraries can compile this file into their own copy.
#pragma once

#include <vector>

#include "Base/XJFormatGuid.h"
#include "Base/XJString.h"
#include "Platform/XJTypes.h"

// Cuts text at every occurrence of separator. An empty text gives no part, a text
// ending in the separator no empty last part, two separators in a row an empty part;
// an empty (or null) separator gives the whole text as the one part. With
// keepSeparator each part keeps its separator. A null text gives no part.
// Returns the number of parts.
int SplitString(const XJStringA& text, std::vector<XJStringA>& parts, const char* separator,
                bool keepSeparator = false);
int SplitString(const char* text, std::vector<XJStringA>& parts, const char* separator, bool keepSeparator = false);

// Every integer of the text (a digit, "+" or "-" starts one); values beyond the
// int range are clamped. Returns the count.
int ExtractIntegers(const XJStringA& text, std::vector<int>& values);
int ExtractIntegers(const char* text, std::vector<int>& values);
// Every number of the text (a digit, "+", "-" or "." starts one). With decimalComma,
// "." are dropped and "," read as the decimal point (1.234,5 is 1234.5). Returns the count.
int ExtractDoubles(const XJStringA& text, std::vector<double>& values, bool decimalComma = false);
int ExtractDoubles(const char* text, std::vector<double>& values, bool decimalComma = false);

// Reads the value of key in a block of key=value lines. The key is compared over its
// length at the start of the text and of each later line (after leading white space),
// so it also matches longer names that begin with it. The value is the text behind the
// "=" of that line: with maxLength -1 to the line end, trimmed; otherwise its first
// maxLength characters, untrimmed. False when no line matches.
bool GetKeyValue(XJStringA& value, const char* text, const char* key, bool ignoreCase, int maxLength = -1);
bool GetKeyValueNoCase(const char* text, const char* key, XJStringA& value, int maxLength = -1);
bool GetKeyIntValue(const char* text, const char* key, int& value);
bool GetKeyDoubleValue(const char* text, const char* key, double& value);
// The first non-blank character after the next "\n"; null when the text ends first.
const char* NextNonBlankLine(const char* text);

// Base 0 takes the base from the text: "0x"/"0X" (skipped) is 16, a sign or digit 10,
// anything else gives 0 with the cursor unchanged. The cursor moves behind the number.
int32 ParseIntAuto(const char*& cursor, int base);
uint32 ParseUIntAuto(const char*& cursor, int base);

// Exact hexadecimal form "[-]0x1.hhhhhhhhhhhhhp+e" (leading 0 and p-1022 for subnormals,
// 0x0.0000000000000p+0 for zero). Infinities and NaN use the exponent p+1024, which
// HexTextToDouble reads back bit for bit. Null for a null buffer, "" when size <= 24.
const char* DoubleToHexText(char* buffer, int size, const double& value);
// Reads that form back; NaN for any other text. end (may be null) receives the first
// character not used (the text itself on failure).
double HexTextToDouble(const char* text, char** end);
// Skips white space; "0x" forms (after an optional sign) as HexTextToDouble, others strtod.
double TextToDouble(const char* text, char** end);

// min(count, 100) blanks.
const char* GetBlanks(int count);

// Letters, digits and "-._~" stay; every other byte becomes "%XX".
XJStringA& UrlEncode(XJStringA& out, const char* text);
// "%" and two hex digits become that byte; everything else ("+" too) is copied.
XJStringA& UrlDecode(XJStringA& out, const char* text);

// 65001 when the text holds an XML declaration whose encoding is "UTF-8", else 0.
uint32 GetXmlEncodingCodePage(const char* text);

// Turns a text into UTF-16 little-endian bytes held in out, by its byte-order mark:
// EF BB BF -> the rest read as UTF-8; FF FE -> the rest copied; FE FF -> the rest with
// the bytes of each pair swapped; no mark -> read in the code page of its XML
// declaration (GetXmlEncodingCodePage), else the ANSI code page. length is the byte
// count of text; -1 means up to the terminator (for UTF-16 texts a zero unit, which
// the text must then end in).
// Returns out's data.
const char* DecodeTextToUtf16(XJStringA& out, const char* text, int length = -1);

// The form "xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx" (hex digits of either case, no
// braces); a null text gives the nil GUID. False for any other text.
bool StringToGuid(const char* text, GUID& guid);
// The same form with lower-case digits.
bool GuidToString(const GUID& guid, XJStringA& text);
