/*
 * Builds command lines and finds where the sensor's answer begins in a buffer that may have binary
 * measurement data in front. AnswerStart first marks the ends of the non-text bytes, then searches
 * through FindEchoOrCode, which wraps FindAnswerStart and tests each position with
 * IsAnswerCodeStart. The remaining helpers look up names and parameters and check text for control
 * bytes. No state is kept between calls.
 */
#include "Src/Sensors/Ascii/VQCommandText.h"

#include <cstring>
#include <string>

namespace VQText {

// Replaces the former content of out. A null keyword counts as empty, and null or empty parameters
// add no trailing space.
XJStringA& BuildAsciiCommand(XJStringA& out, const char* keyword, const char* parameters)
{
    out = keyword ? keyword : "";
    if (parameters && *parameters) {
        out += ' ';
        out += parameters;
    }
    out += "\r\n";
    return out;
}

bool IsAnswerCodeStart(const char* text, int32 length, int32 pos, char letter)
{
    // The shortest code, such as "E1 ", takes three bytes, so fewer left from pos cannot match.
    if (!text || pos < 0 || pos + 2 >= length || text[pos] != letter) {
        return false;
    }
    int32 i = pos + 1;
    if (text[i] < '0' || text[i] > '9') {
        return false;
    }
    while (i < length && text[i] >= '0' && text[i] <= '9') {
        ++i;
    }
    // Digits that run to the end of the buffer do not count: "E12" is rejected until its space has
    // arrived.
    return i < length && text[i] == ' ';
}

bool IsErrorAnswerStart(const char* text, int32 length, int32 pos)
{
    return IsAnswerCodeStart(text, length, pos, 'E');
}

int32 FindAnswerStart(const char* text, int32 length, int32 start, const char* echo)
{
    const size_t echoLength = echo ? std::strlen(echo) : 0;
    const bool searchEcho = echoLength > 0 && std::strcmp(echo, "HELP") != 0;
    // The earliest position wins, whether it holds a code or the echo.
    for (int32 pos = start < 0 ? 0 : start; text && pos < length; ++pos) {
        if (IsAnswerCodeStart(text, length, pos, 'E') || IsAnswerCodeStart(text, length, pos, 'W')) {
            return pos;
        }
        if (searchEcho && size_t(length - pos) >= echoLength && std::memcmp(text + pos, echo, echoLength) == 0) {
            return pos;
        }
    }
    return start;
}

namespace {

bool IsTextByte(unsigned char c)
{
    return (c >= 0x20 && c < 0x7F) || c == '\r' || c == '\n' || c == '\t' || c == '\v' || c == '\f';
}

// FindAnswerStart that tells whether it found anything.
int32 FindEchoOrCode(const char* text, int32 length, int32 start, const char* echo)
{
    // A result equal to start is ambiguous, since FindAnswerStart returns it for a hit there and
    // for no hit. The tests are therefore repeated at start itself, and -1 stands for nothing
    // found.
    const int32 at = FindAnswerStart(text, length, start, echo);
    if (at != start) {
        return at;
    }
    const size_t echoLength = echo ? std::strlen(echo) : 0;
    const bool echoHere = echoLength > 0 && std::strcmp(echo, "HELP") != 0 && size_t(length - start) >= echoLength &&
                          std::memcmp(text + start, echo, echoLength) == 0;
    const bool codeHere = IsAnswerCodeStart(text, length, start, 'E') || IsAnswerCodeStart(text, length, start, 'W');
    return start < length && (echoHere || codeHere) ? start : -1;
}

}  // namespace

int32 AnswerStart(const char* text, int32 length, const char* keyword, bool setBaudrate)
{
    if (!text || length <= 0) {
        return 0;
    }
    // behindControl never exceeds behindNonText, as each control byte moves both while a byte with
    // bit 7 set moves only the second.
    int32 behindControl = 0;
    int32 behindNonText = 0;
    for (int32 i = 0; i < length; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (!IsTextByte(c)) {
            behindNonText = i + 1;
            if (c < 0x80) {
                behindControl = i + 1;
            }
        }
    }
    std::string first(keyword ? keyword : "");
    const size_t blank = first.find(' ');
    // The whole keyword with its arguments is tried first; only if neither it nor a code turns up
    // is it cut at the first blank.
    int32 at = FindEchoOrCode(text, length, behindControl, first.c_str());
    if (at < 0 && blank != std::string::npos) {
        first.resize(blank);
        at = FindEchoOrCode(text, length, behindControl, first.c_str());
    }
    // A hit behind plain text is not taken here. For "abc E1 x" both marks are 0 and the code is
    // at 4, so the result is 0, or 4 with setBaudrate.
    if (at >= 0 && at <= behindNonText) {
        return at;
    }
    if (setBaudrate) {
        const int32 later = FindEchoOrCode(text, length, behindNonText, keyword);
        if (later >= 0) {
            return later;
        }
    }
    // With nothing found and a non-text byte at the end this equals length, so there may be no
    // byte to read at the result.
    return at >= 0 && at < behindNonText ? at : behindNonText;
}

int32 FindNameIndex(const char* const* names, int32 count, const char* text)
{
    for (int32 i = 0; names && text && i < count; ++i) {
        // Null entries are skipped; the comparison is case-sensitive and the first of equal names
        // wins.
        if (names[i] && std::strcmp(names[i], text) == 0) {
            return i;
        }
    }
    return -1;
}

void CopyDoubleParameter(ParamExchange& params, const char* fromName, const char* toName)
{
    ErrorMsg ignored;
    double value = 0.0;
    if (params.ExtractParameter(fromName, value, ignored, true)) {
        params.SetParameter(toName, value, true);
    }
}

double ExtractDoubleAltName(ParamExchange& params, const char* name, const char* altName, ErrorMsg& err)
{
    const char* use = name;
    // The first name wins when both hold a double, and it is also the one used when neither does.
    if (!params.FindParameter(name, ParamExchange::DOUBLE) && altName &&
        params.FindParameter(altName, ParamExchange::DOUBLE)) {
        use = altName;
    }
    return params.ExtractParameterDbl(use, err);
}

bool HasControlBytes(const XJStringA& text)
{
    for (int i = 0; i < text.GetLength(); ++i) {
        // Without the unsigned cast, a byte such as 0xB5 would be negative where char is signed
        // and count as a control byte. Tab counts as one here, unlike in IsTextByte.
        const unsigned char c = static_cast<unsigned char>(text.GetAt(i));
        if (c < 0x20 || c == 0x7F) {
            return true;
        }
    }
    return false;
}

}  // namespace VQText
