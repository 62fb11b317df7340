#include "NivoraQt/DriverText.h"

#include <cstring>

namespace {

// 0x80..0x9F of Windows-1252; the five undefined bytes keep their own value.
const char16_t kDriverTextCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// One well-formed UTF-8 sequence at s (no overlongs, no surrogates, at most
// U+10FFFF): its length, or 0.
int driverTextUtf8Sequence(const unsigned char* s, int left, char32_t* codePoint)
{
    const unsigned char b = s[0];
    int length;
    char32_t cp;
    char32_t minimum;
    if (b >= 0xC2 && b <= 0xDF) {
        length = 2;
        cp = b & 0x1F;
        minimum = 0x80;
    } else if (b >= 0xE0 && b <= 0xEF) {
        length = 3;
        cp = b & 0x0F;
        minimum = 0x800;
    } else if (b >= 0xF0 && b <= 0xF4) {
        length = 4;
        cp = b & 0x07;
        minimum = 0x10000;
    } else {
        return 0;
    }
    if (left < length)
        return 0;
    for (int i = 1; i < length; ++i) {
        if ((s[i] & 0xC0) != 0x80)
            return 0;
        cp = (cp << 6) | (s[i] & 0x3F);
    }
    if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    *codePoint = cp;
    return length;
}

}  // namespace

namespace NivoraQt {

QByteArray toDriverText(const QString& text)
{
    return text.toUtf8();
}

QString fromDriverText(const char* bytes, int length)
{
    if (!bytes)
        return QString();
    const int n = length < 0 ? int(std::strlen(bytes)) : length;
    const unsigned char* s = reinterpret_cast<const unsigned char*>(bytes);
    QString out;
    out.reserve(n);
    int i = 0;
    while (i < n) {
        const unsigned char b = s[i];
        if (b < 0x80) {
            out.append(QChar(b));
            ++i;
            continue;
        }
        char32_t cp = 0;
        const int used = driverTextUtf8Sequence(s + i, n - i, &cp);
        if (used > 0) {
            if (cp >= 0x10000) {
                out.append(QChar(QChar::highSurrogate(uint(cp))));
                out.append(QChar(QChar::lowSurrogate(uint(cp))));
            } else {
                out.append(QChar(ushort(cp)));
            }
            i += used;
        } else {
            out.append(QChar(b < 0xA0 ? kDriverTextCp1252High[b - 0x80] : char16_t(b)));
            ++i;
        }
    }
    return out;
}

}  // namespace NivoraQt
