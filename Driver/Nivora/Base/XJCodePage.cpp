#include "Base/XJCodePage.h"

#include <cstring>

namespace XJCodePage {

namespace {

// 0x80..0x9F of Windows-1252; the five undefined bytes keep their own value.
const char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

enum class Kind { Unknown, Ansi, Utf8, Cp1252, Latin1 };

Kind KindOf(unsigned int codePage)
{
    switch (codePage) {
    case CP_ACP:
    case CP_OEMCP:
    case CP_THREAD_ACP:
        return Kind::Ansi;
    case CP_UTF8:
        return Kind::Utf8;
    case CP_WINDOWS1252:
        return Kind::Cp1252;
    case CP_LATIN1:
        return Kind::Latin1;
    default:
        return Kind::Unknown;
    }
}

// Decodes one UTF-8 sequence at s (n bytes available). Returns the number of
// bytes used and stores the code point; returns 0 when the sequence is
// invalid, with *bad set to the length of its maximal valid prefix (>= 1).
int DecodeUtf8(const unsigned char* s, int n, char32_t* cp, int* bad)
{
    unsigned char b0 = s[0];
    if (b0 < 0x80) {
        *cp = b0;
        return 1;
    }
    int need;
    char32_t v;
    unsigned char lo = 0x80, hi = 0xBF;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        need = 1;
        v = b0 & 0x1F;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        need = 2;
        v = b0 & 0x0F;
        if (b0 == 0xE0)
            lo = 0xA0;
        else if (b0 == 0xED)
            hi = 0x9F;  // no surrogates
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        need = 3;
        v = b0 & 0x07;
        if (b0 == 0xF0)
            lo = 0x90;
        else if (b0 == 0xF4)
            hi = 0x8F;
    } else {
        *bad = 1;
        return 0;
    }
    for (int i = 1; i <= need; ++i) {
        if (i >= n) {
            *bad = i;
            return 0;
        }
        unsigned char b = s[i];
        unsigned char l = (i == 1) ? lo : 0x80;
        unsigned char h = (i == 1) ? hi : 0xBF;
        if (b < l || b > h) {
            *bad = i;
            return 0;
        }
        v = (v << 6) | (b & 0x3F);
    }
    *cp = v;
    return need + 1;
}

// Counts or writes UTF-16 units; stops counting writes when dst is full.
struct Utf16Out {
    XJWChar* dst;
    int cap;
    long long count = 0;
    bool overflow = false;

    void Put(char32_t cp)
    {
        if (cp >= 0x10000) {
            cp -= 0x10000;
            Unit(static_cast<XJWChar>(0xD800 + (cp >> 10)));
            Unit(static_cast<XJWChar>(0xDC00 + (cp & 0x3FF)));
        } else {
            Unit(static_cast<XJWChar>(cp));
        }
    }
    void Unit(XJWChar u)
    {
        if (dst) {
            if (count < cap)
                dst[count] = u;
            else
                overflow = true;
        }
        ++count;
    }
};

struct ByteOut {
    char* dst;
    int cap;
    long long count = 0;
    bool overflow = false;

    void Put(unsigned char b)
    {
        if (dst) {
            if (count < cap)
                dst[count] = static_cast<char>(b);
            else
                overflow = true;
        }
        ++count;
    }
};

}  // namespace

bool IsSupported(unsigned int codePage)
{
    return KindOf(codePage) != Kind::Unknown;
}

size_t StrLen16(const XJWChar* text)
{
    if (!text)
        return 0;
    const XJWChar* p = text;
    while (*p)
        ++p;
    return static_cast<size_t>(p - text);
}

char16_t Cp1252ToUnicode(unsigned char byte)
{
    if (byte >= 0x80 && byte <= 0x9F)
        return kCp1252High[byte - 0x80];
    return byte;
}

int UnicodeToCp1252(char32_t codePoint)
{
    if (codePoint < 0x80 || (codePoint >= 0xA0 && codePoint <= 0xFF))
        return static_cast<int>(codePoint);
    for (int i = 0; i < 32; ++i) {
        if (kCp1252High[i] == codePoint)
            return 0x80 + i;
    }
    return -1;
}

bool IsValidUtf8(const char* src, int len)
{
    if (!src)
        return len <= 0;
    const unsigned char* s = reinterpret_cast<const unsigned char*>(src);
    int i = 0;
    while (i < len) {
        char32_t cp;
        int bad;
        int used = DecodeUtf8(s + i, len - i, &cp, &bad);
        if (!used)
            return false;
        i += used;
    }
    return true;
}

void AppendUtf8(std::string& out, char32_t cp)
{
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        cp = 0xFFFD;
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

int ToUtf16(unsigned int codePage, const char* src, int srcLen, XJWChar* dst, int dstLen)
{
    Kind kind = KindOf(codePage);
    if (kind == Kind::Unknown || !src)
        return 0;
    size_t n = srcLen < 0 ? std::strlen(src) : static_cast<size_t>(srcLen);
    if (n == 0 || n > 0x7FFFFFFF)
        return 0;
    Utf16Out out{dstLen > 0 ? dst : nullptr, dstLen};
    const unsigned char* s = reinterpret_cast<const unsigned char*>(src);
    size_t i = 0;
    while (i < n) {
        unsigned char b = s[i];
        if (kind == Kind::Latin1) {
            out.Put(b);
            ++i;
        } else if (kind == Kind::Cp1252) {
            out.Put(Cp1252ToUnicode(b));
            ++i;
        } else if (b < 0x80) {
            out.Put(b);
            ++i;
        } else {
            char32_t cp;
            int bad = 1;
            int used = DecodeUtf8(s + i, static_cast<int>(n - i), &cp, &bad);
            if (used) {
                out.Put(cp);
                i += used;
            } else if (kind == Kind::Ansi) {
                out.Put(Cp1252ToUnicode(b));
                ++i;
            } else {
                out.Put(0xFFFD);
                i += bad;
            }
        }
        if (out.overflow)
            return 0;
    }
    if (out.count > 0x7FFFFFFF)
        return 0;
    return static_cast<int>(out.count);
}

int FromUtf16(unsigned int codePage, const XJWChar* src, int srcLen, char* dst, int dstLen)
{
    Kind kind = KindOf(codePage);
    if (kind == Kind::Unknown || !src)
        return 0;
    size_t n = srcLen < 0 ? StrLen16(src) : static_cast<size_t>(srcLen);
    if (n == 0 || n > 0x7FFFFFFF)
        return 0;
    ByteOut out{dstLen > 0 ? dst : nullptr, dstLen};
    std::string tmp;
    for (size_t i = 0; i < n; ++i) {
        char32_t cp = src[i];
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < n && src[i + 1] >= 0xDC00 && src[i + 1] <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (src[i + 1] - 0xDC00);
            ++i;
        }
        if (kind == Kind::Ansi || kind == Kind::Utf8) {
            tmp.clear();
            AppendUtf8(tmp, cp);
            for (char c : tmp)
                out.Put(static_cast<unsigned char>(c));
        } else if (kind == Kind::Cp1252) {
            int b = UnicodeToCp1252(cp);
            out.Put(static_cast<unsigned char>(b < 0 ? '?' : b));
        } else {
            out.Put(static_cast<unsigned char>(cp <= 0xFF ? cp : '?'));
        }
        if (out.overflow)
            return 0;
    }
    if (out.count > 0x7FFFFFFF)
        return 0;
    return static_cast<int>(out.count);
}

std::u16string ToUtf16(const char* src, int srcLen, unsigned int codePage)
{
    std::u16string out;
    int n = ToUtf16(codePage, src, srcLen, nullptr, 0);
    if (n > 0) {
        out.resize(static_cast<size_t>(n));
        ToUtf16(codePage, src, srcLen, &out[0], n);
    }
    return out;
}

std::string FromUtf16(const XJWChar* src, int srcLen, unsigned int codePage)
{
    std::string out;
    int n = FromUtf16(codePage, src, srcLen, nullptr, 0);
    if (n > 0) {
        out.resize(static_cast<size_t>(n));
        FromUtf16(codePage, src, srcLen, &out[0], n);
    }
    return out;
}

std::string Utf16ToUtf8(const std::u16string& text)
{
    if (text.empty() || text.size() > 0x7FFFFFFF)
        return std::string();
    return FromUtf16(text.data(), static_cast<int>(text.size()), CP_UTF8);
}

std::u16string Utf8ToUtf16(const std::string& text)
{
    if (text.empty() || text.size() > 0x7FFFFFFF)
        return std::u16string();
    return ToUtf16(text.data(), static_cast<int>(text.size()), CP_UTF8);
}

}  // namespace XJCodePage
