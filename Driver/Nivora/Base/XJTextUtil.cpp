#include "Base/XJTextUtil.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include "Base/XJStringFormat.h"

namespace {

bool IsTextSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

char FoldCase(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

int TextHexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

int32 ClampToInt32(long v)
{
    if (v > std::numeric_limits<int32>::max())
        return std::numeric_limits<int32>::max();
    if (v < std::numeric_limits<int32>::min())
        return std::numeric_limits<int32>::min();
    return static_cast<int32>(v);
}

// strtol with the 32-bit saturation of a 32-bit long.
int32 StrToInt32(const char* p, char** end, int base)
{
    return ClampToInt32(std::strtol(p, end, base));
}

int SplitBytes(const char* text, size_t length, std::vector<XJStringA>& parts, const char* separator,
               bool keepSeparator)
{
    // The caller's elements are reused so that their blocks need no new allocation.
    size_t used = 0;
    auto add = [&](const char* p, size_t n) {
        if (used < parts.size())
            parts[used].Assign(p, static_cast<int>(n));
        else
            parts.emplace_back(p, static_cast<int>(n));
        ++used;
    };
    const size_t sepLen = separator ? std::strlen(separator) : 0;
    if (sepLen == 0) {
        add(text, length);
    } else {
        size_t pos = 0;
        while (pos < length) {
            const void* hit = memmem(text + pos, length - pos, separator, sepLen);
            if (!hit) {
                add(text + pos, length - pos);
                break;
            }
            const size_t n = static_cast<size_t>(static_cast<const char*>(hit) - (text + pos));
            add(text + pos, n + (keepSeparator ? sepLen : 0));
            pos += n + sepLen;
        }
    }
    parts.resize(used);
    return static_cast<int>(used);
}

// Compares the key over its length at line, optionally without regard to case.
bool KeyMatches(const char* line, const char* key, size_t keyLen, bool ignoreCase)
{
    for (size_t i = 0; i < keyLen; ++i) {
        const char c = line[i];
        if (c == 0)
            return false;
        if (ignoreCase ? FoldCase(c) != FoldCase(key[i]) : c != key[i])
            return false;
    }
    return true;
}

}  // namespace

int SplitString(const XJStringA& text, std::vector<XJStringA>& parts, const char* separator, bool keepSeparator)
{
    return SplitBytes(text.c_str(), static_cast<size_t>(text.GetLength()), parts, separator, keepSeparator);
}

int SplitString(const char* text, std::vector<XJStringA>& parts, const char* separator, bool keepSeparator)
{
    if (!text) {
        parts.clear();
        return 0;
    }
    return SplitBytes(text, std::strlen(text), parts, separator, keepSeparator);
}

int ExtractIntegers(const XJStringA& text, std::vector<int>& values)
{
    return ExtractIntegers(text.c_str(), values);
}

int ExtractIntegers(const char* text, std::vector<int>& values)
{
    values.clear();
    if (!text)
        return 0;
    const char* p = text;
    while (*p) {
        if (IsDigit(*p) || *p == '+' || *p == '-') {
            char* end = nullptr;
            const int32 v = StrToInt32(p, &end, 10);
            if (end != p)
                values.push_back(v);
            // Only the digits behind the first character are skipped: 1-2 gives 1 and -2.
            ++p;
            while (IsDigit(*p))
                ++p;
        } else {
            ++p;
        }
    }
    return static_cast<int>(values.size());
}

int ExtractDoubles(const XJStringA& text, std::vector<double>& values, bool decimalComma)
{
    return ExtractDoubles(text.c_str(), values, decimalComma);
}

int ExtractDoubles(const char* text, std::vector<double>& values, bool decimalComma)
{
    values.clear();
    if (!text)
        return 0;
    std::string copy;
    copy.reserve(std::strlen(text));
    for (const char* q = text; *q; ++q) {
        if (decimalComma && *q == '.')
            continue;
        copy.push_back(decimalComma && *q == ',' ? '.' : *q);
    }
    const char* p = copy.c_str();
    while (*p) {
        if (IsDigit(*p) || *p == '+' || *p == '-' || *p == '.') {
            char* end = nullptr;
            const double v = XJFormat::StrToD(p, &end);
            if (end != p)
                values.push_back(v);
            // The whole run of number characters is skipped: 1-2 gives only 1.
            while (IsDigit(*p) || *p == '+' || *p == '-' || *p == '.' || *p == 'E' || *p == 'e')
                ++p;
        } else {
            ++p;
        }
    }
    return static_cast<int>(values.size());
}

const char* NextNonBlankLine(const char* text)
{
    if (!text)
        return nullptr;
    const char* p = std::strchr(text, '\n');
    if (!p)
        return nullptr;
    ++p;
    while (IsTextSpace(*p))
        ++p;
    return *p ? p : nullptr;
}

bool GetKeyValue(XJStringA& value, const char* text, const char* key, bool ignoreCase, int maxLength)
{
    if (!text || !key)
        return false;
    while (IsTextSpace(*key))
        ++key;
    size_t keyLen = std::strlen(key);
    while (keyLen > 0 && IsTextSpace(key[keyLen - 1]))
        --keyLen;

    for (const char* line = text; line; line = NextNonBlankLine(line)) {
        if (!KeyMatches(line, key, keyLen, ignoreCase))
            continue;
        const char* lineEnd = std::strchr(line, '\n');
        if (!lineEnd)
            lineEnd = line + std::strlen(line);
        // The "=" must be on the key's own line, never taken from a later line.
        const char* eq = static_cast<const char*>(std::memchr(line, '=', static_cast<size_t>(lineEnd - line)));
        if (!eq)
            continue;
        const char* v = eq + 1;
        if (maxLength < 0) {
            const char* ve = lineEnd;
            while (v < ve && IsTextSpace(*v))
                ++v;
            while (ve > v && IsTextSpace(ve[-1]))
                --ve;
            value.Assign(v, static_cast<int>(ve - v));
        } else {
            value.Assign(v, static_cast<int>(strnlen(v, static_cast<size_t>(maxLength))));
        }
        return true;
    }
    return false;
}

bool GetKeyValueNoCase(const char* text, const char* key, XJStringA& value, int maxLength)
{
    return GetKeyValue(value, text, key, true, maxLength);
}

bool GetKeyIntValue(const char* text, const char* key, int& value)
{
    XJStringA v;
    if (!GetKeyValue(v, text, key, true, -1))
        return false;
    value = StrToInt32(v.c_str(), nullptr, 10);
    return true;
}

bool GetKeyDoubleValue(const char* text, const char* key, double& value)
{
    XJStringA v;
    if (!GetKeyValue(v, text, key, true, -1))
        return false;
    value = XJFormat::StrToD(v.c_str(), nullptr);
    return true;
}

int32 ParseIntAuto(const char*& cursor, int base)
{
    if (!cursor)
        return 0;
    const char* p = cursor;
    if (base == 0) {
        if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
            p += 2;
            base = 16;
        } else if (*p == '+' || *p == '-' || IsDigit(*p)) {
            base = 10;
        } else {
            return 0;
        }
    }
    char* end = nullptr;
    const int32 v = StrToInt32(p, &end, base);
    if (end == p)
        return 0;
    cursor = end;
    return v;
}

uint32 ParseUIntAuto(const char*& cursor, int base)
{
    if (!cursor)
        return 0;
    const char* p = cursor;
    if (base == 0) {
        if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
            p += 2;
            base = 16;
        } else if (*p == '+' || *p == '-' || IsDigit(*p)) {
            base = 10;
        } else {
            return 0;
        }
    }
    char* end = nullptr;
    errno = 0;
    const unsigned long long v = std::strtoull(p, &end, base);
    const bool overflow = errno == ERANGE;
    if (end == p)
        return 0;
    cursor = end;
    // As a 32-bit strtoul: saturate on overflow, negate a negative text modulo 2^32.
    const char* s = p;
    while (IsTextSpace(*s))
        ++s;
    const bool negative = *s == '-';
    const unsigned long long magnitude = negative ? 0ULL - v : v;
    if (overflow || magnitude > 0xFFFFFFFFULL)
        return 0xFFFFFFFFu;
    return negative ? 0u - static_cast<uint32>(magnitude) : static_cast<uint32>(magnitude);
}

const char* DoubleToHexText(char* buffer, int size, const double& value)
{
    if (!buffer)
        return nullptr;
    if (size <= 24) {
        if (size > 0)
            buffer[0] = 0;
        return buffer;
    }
    uint64 bits;
    std::memcpy(&bits, &value, sizeof bits);
    const bool negative = (bits >> 63) != 0;
    const int biased = static_cast<int>((bits >> 52) & 0x7FF);
    const uint64 fraction = bits & 0xFFFFFFFFFFFFFULL;
    int lead = 1;
    int exponent = biased - 1023;
    if (biased == 0) {
        lead = 0;
        exponent = fraction ? -1022 : 0;
    }
    // Infinities and NaN keep their bits: the exponent 1024 is the all-ones field.
    static const char hex[] = "0123456789abcdef";
    char* p = buffer;
    if (negative)
        *p++ = '-';
    *p++ = '0';
    *p++ = 'x';
    *p++ = static_cast<char>('0' + lead);
    *p++ = '.';
    for (int shift = 48; shift >= 0; shift -= 4)
        *p++ = hex[(fraction >> shift) & 0xF];
    *p++ = 'p';
    *p++ = exponent < 0 ? '-' : '+';
    unsigned magnitude = static_cast<unsigned>(exponent < 0 ? -exponent : exponent);
    char digits[8];
    int n = 0;
    do {
        digits[n++] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude);
    while (n > 0)
        *p++ = digits[--n];
    *p = 0;
    return buffer;
}

double HexTextToDouble(const char* text, char** end)
{
    const uint64 quietNaN = 0x7FF8000000000000ULL;
    double nan;
    std::memcpy(&nan, &quietNaN, sizeof nan);
    if (end)
        *end = const_cast<char*>(text);
    if (!text)
        return nan;

    const char* p = text;
    bool negative = false;
    if (*p == '-') {
        negative = true;
        ++p;
    } else if (*p == '+') {
        ++p;
    }
    if (p[0] != '0' || (p[1] != 'x' && p[1] != 'X'))
        return nan;
    p += 2;
    const char lead = *p;
    if (lead != '0' && lead != '1')
        return nan;
    ++p;
    if (*p != '.')
        return nan;
    ++p;

    // Positions count from the most significant nibble; other characters hold a position.
    uint64 upper = 0;
    uint64 lower = 0;
    bool exponentMark = false;
    for (int i = 0; i < 5 && !exponentMark; ++i, ++p) {
        if (*p == 0)
            return nan;
        if (*p == 'p' || *p == 'P') {
            exponentMark = true;
            break;
        }
        const int h = TextHexValue(*p);
        if (h >= 0)
            upper |= static_cast<uint64>(h) << (4 * (4 - i));
    }
    for (int i = 0; i < 8 && !exponentMark; ++i, ++p) {
        if (*p == 0)
            return nan;
        if (*p == 'p' || *p == 'P') {
            exponentMark = true;
            break;
        }
        const int h = TextHexValue(*p);
        if (h >= 0)
            lower |= static_cast<uint64>(h) << (4 * (7 - i));
    }
    if (!exponentMark) {
        if (*p != 'p' && *p != 'P')
            return nan;
    }
    ++p;

    char* e = nullptr;
    const long exponent = std::strtol(p, &e, 10);
    long biased;
    if (lead == '1')
        biased = exponent + 1023;
    else if (exponent == 0 || exponent == -1022)
        biased = 0;
    else
        biased = exponent + 1022 + (exponent == -1023 ? 1 : 0);
    // An exponent outside the field would spill into the sign bit.
    if (biased < 0 || biased > 2047)
        return nan;

    const uint64 bits = (negative ? 1ULL << 63 : 0) | (static_cast<uint64>(biased) << 52) | (upper << 32) | lower;
    double result;
    std::memcpy(&result, &bits, sizeof result);
    if (end)
        *end = e;
    return result;
}

double TextToDouble(const char* text, char** end)
{
    if (!text) {
        if (end)
            *end = nullptr;
        return 0.0;
    }
    const char* p = text;
    while (IsTextSpace(*p))
        ++p;
    const char* q = p;
    if (*q == '+' || *q == '-')
        ++q;
    if (q[0] == '0' && (q[1] == 'x' || q[1] == 'X'))
        return HexTextToDouble(p, end);
    return XJFormat::StrToD(p, end);
}

const char* GetBlanks(int count)
{
    static const char blanks[] = "                                                  "
                                 "                                                  ";
    const int total = static_cast<int>(sizeof blanks) - 1;
    if (count < 0)
        count = 0;
    if (count > total)
        count = total;
    return blanks + (total - count);
}

XJStringA& UrlEncode(XJStringA& out, const char* text)
{
    std::string s;
    if (text) {
        static const char hex[] = "0123456789ABCDEF";
        for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
            const unsigned char c = *p;
            if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
                c == '_' || c == '~') {
                s.push_back(static_cast<char>(c));
            } else {
                s.push_back('%');
                s.push_back(hex[c >> 4]);
                s.push_back(hex[c & 0xF]);
            }
        }
    }
    out.Assign(s.data(), static_cast<int>(s.size()));
    return out;
}

XJStringA& UrlDecode(XJStringA& out, const char* text)
{
    std::string s;
    if (text) {
        for (const char* p = text; *p; ++p) {
            int hi, lo;
            if (*p == '%' && (hi = TextHexValue(p[1])) >= 0 && (lo = TextHexValue(p[2])) >= 0) {
                s.push_back(static_cast<char>(hi * 16 + lo));
                p += 2;
            } else {
                s.push_back(*p);
            }
        }
    }
    out.Assign(s.data(), static_cast<int>(s.size()));
    return out;
}

uint32 GetXmlEncodingCodePage(const char* text)
{
    if (!text)
        return 0;
    const char* open = std::strstr(text, "<?");
    if (!open)
        return 0;
    const char* close = std::strstr(open + 2, "?>");
    if (!close)
        return 0;
    const std::string declaration(open + 2, close);
    const size_t at = declaration.find("encoding");
    if (at == std::string::npos)
        return 0;
    const size_t q1 = declaration.find('"', at + 8);
    if (q1 == std::string::npos)
        return 0;
    const size_t q2 = declaration.find('"', q1 + 1);
    if (q2 == std::string::npos)
        return 0;
    size_t b = q1 + 1, e = q2;
    while (b < e && IsTextSpace(declaration[b]))
        ++b;
    while (e > b && IsTextSpace(declaration[e - 1]))
        --e;
    const std::string value = declaration.substr(b, e - b);
    if (value.size() != 5)
        return 0;
    for (size_t i = 0; i < 5; ++i) {
        if (FoldCase(value[i]) != "utf-8"[i])
            return 0;
    }
    return 65001;
}

const char* DecodeTextToUtf16(XJStringA& out, const char* text, int length)
{
    if (!text || length == 0) {
        out.Empty(true);
        return out.c_str();
    }
    const unsigned char* b = reinterpret_cast<const unsigned char*>(text);
    const size_t n = length < 0 ? std::strlen(text) : static_cast<size_t>(length);
    if (n >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF)
        return out.StoreConverted(text + 3, static_cast<int>(n - 3), 65001);
    if (n >= 2 && ((b[0] == 0xFF && b[1] == 0xFE) || (b[0] == 0xFE && b[1] == 0xFF))) {
        const bool swap = b[0] == 0xFE;
        // Without a byte count the text ends at its first zero unit.
        size_t bytes;
        if (length < 0) {
            bytes = 0;
            while (b[2 + bytes] != 0 || b[3 + bytes] != 0)
                bytes += 2;
        } else {
            bytes = (n - 2) & ~static_cast<size_t>(1);
        }
        out.Assign(text + 2, static_cast<int>(bytes));
        if (swap) {
            for (size_t i = 0; i + 1 < bytes; i += 2) {
                const char lo = out.GetAt(static_cast<int>(i));
                out.SetAt(static_cast<int>(i), out.GetAt(static_cast<int>(i + 1)));
                out.SetAt(static_cast<int>(i + 1), lo);
            }
        }
        return out.c_str();
    }
    // The declaration search needs a terminated text.
    const std::string bounded(text, n);
    return out.StoreConverted(text, static_cast<int>(n), GetXmlEncodingCodePage(bounded.c_str()));
}

bool StringToGuid(const char* text, GUID& guid)
{
    if (!text) {
        std::memset(&guid, 0, sizeof guid);
        return true;
    }
    if (std::strlen(text) != 36)
        return false;
    uint8 bytes[16];
    int k = 0;
    for (int i = 0; i < 36;) {
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (text[i] != '-')
                return false;
            ++i;
            continue;
        }
        const int hi = TextHexValue(text[i]);
        const int lo = TextHexValue(text[i + 1]);
        if (hi < 0 || lo < 0)
            return false;
        bytes[k++] = static_cast<uint8>(hi * 16 + lo);
        i += 2;
    }
    GUID g;
    g.Data1 = (uint32(bytes[0]) << 24) | (uint32(bytes[1]) << 16) | (uint32(bytes[2]) << 8) | bytes[3];
    g.Data2 = static_cast<uint16>((bytes[4] << 8) | bytes[5]);
    g.Data3 = static_cast<uint16>((bytes[6] << 8) | bytes[7]);
    std::memcpy(g.Data4, bytes + 8, 8);
    guid = g;
    return true;
}

bool GuidToString(const GUID& guid, XJStringA& text)
{
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%08x-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x",
                  static_cast<unsigned>(guid.Data1), guid.Data2, guid.Data3, guid.Data4[0], guid.Data4[1],
                  guid.Data4[2], guid.Data4[3], guid.Data4[4], guid.Data4[5], guid.Data4[6], guid.Data4[7]);
    text = buffer;
    return true;
}
