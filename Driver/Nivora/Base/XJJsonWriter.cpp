#include "Base/XJJsonWriter.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <locale>
#include <sstream>
#include <typeinfo>

namespace json {

namespace {

const char kHexDigits[] = "0123456789abcdef";

// Bytes copied to the output unchanged in a string without looking closer:
// everything except control bytes, the quote, the backslash and the bytes
// from 0x80 up, whose sequences are checked first.
struct PlainTable {
    bool plain[256];
    PlainTable()
    {
        for (int c = 0; c < 256; ++c) {
            plain[c] = c >= 0x20 && c != '"' && c != '\\' && c < 0x80;
        }
    }
};

const PlainTable& Plain()
{
    static const PlainTable table;
    return table;
}

// Length of the well-formed UTF-8 sequence at p (2 to 4), with its code point;
// 0 when the bytes are no such sequence, with bad set to the length of the
// longest start that could have been one (at least 1), so that each broken
// piece is replaced once.
size_t Utf8Sequence(const unsigned char* p, const unsigned char* end, unsigned long& code, size_t& bad)
{
    const unsigned char c = p[0];
    size_t length;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) {
        length = 2;
        code = c & 0x1Fu;
    } else if (c >= 0xE0 && c <= 0xEF) {
        length = 3;
        code = c & 0x0Fu;
        if (c == 0xE0) {
            low = 0xA0;  // overlong below
        } else if (c == 0xED) {
            high = 0x9F;  // surrogates above
        }
    } else if (c >= 0xF0 && c <= 0xF4) {
        length = 4;
        code = c & 0x07u;
        if (c == 0xF0) {
            low = 0x90;
        } else if (c == 0xF4) {
            high = 0x8F;  // above U+10FFFF
        }
    } else {
        bad = 1;
        return 0;
    }
    for (size_t i = 1; i < length; ++i) {
        if (p + i == end || p[i] < low || p[i] > high) {
            bad = i;
            return 0;
        }
        code = (code << 6) | (p[i] & 0x3Fu);
        low = 0x80;
        high = 0xBF;
    }
    return length;
}

struct Escape {
    explicit Escape(unsigned long v)
        : text{'\\',
               'u',
               kHexDigits[(v >> 12) & 0xF],
               kHexDigits[(v >> 8) & 0xF],
               kHexDigits[(v >> 4) & 0xF],
               kHexDigits[v & 0xF]}
    {
    }
    char text[6];
};

// Powers of ten up to 10^38 in 128 bits, with their bit lengths.
struct Pow10Table {
    unsigned __int128 value[39];
    int bits[39];
    Pow10Table()
    {
        unsigned __int128 p = 1;
        for (int i = 0; i < 39; ++i) {
            value[i] = p;
            int b = 0;
            for (unsigned __int128 v = p; v != 0; v >>= 1) {
                ++b;
            }
            bits[i] = b;
            p *= 10;
        }
    }
};

const Pow10Table& Pow10()
{
    static const Pow10Table table;
    return table;
}

// %.20g of a finite number that is not whole, from its exact binary value in
// 128-bit integers: the general routine works through arbitrary precision
// for 20 digits, at ten times the cost. False, with nothing written, for the
// numbers whose scaled value does not fit (far below 1e-3 with many
// mantissa bits): they take the general routine.
bool FormatTwentyDigits(double value, char* out, size_t& length)
{
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    const bool negative = (bits >> 63) != 0;
    const int biased = int((bits >> 52) & 0x7FF);
    uint64_t mantissa = bits & ((uint64_t(1) << 52) - 1);
    int exponent;
    if (biased == 0) {
        exponent = -1074;
    } else {
        mantissa |= uint64_t(1) << 52;
        exponent = biased - 1075;
    }
    if (mantissa == 0) {
        return false;
    }
    const int zeros = __builtin_ctzll(mantissa);
    mantissa >>= zeros;
    exponent += zeros;
    if (exponent >= 0) {
        return false;  // whole
    }
    const int shift = -exponent;
    if (shift >= 127) {
        return false;
    }
    const int mantissaBits = 64 - __builtin_clzll(mantissa);
    // Decimal exponent X of the value, this estimate or one more.
    const int binary = mantissaBits - 1 - shift;  // floor(log2 value)
    int decimal = (binary * 78913) >> 18;         // floor(binary * log10 2)
    const Pow10Table& pow10 = Pow10();
    const unsigned __int128 low = pow10.value[19];
    const unsigned __int128 high = pow10.value[20];
    unsigned __int128 digits = 0;
    unsigned __int128 rest = 0;
    for (int attempt = 0;; ++attempt) {
        const int scale = 19 - decimal;
        if (scale < 0 || scale > 38 || mantissaBits + pow10.bits[scale] > 128 || attempt == 2) {
            return false;
        }
        const unsigned __int128 scaled = static_cast<unsigned __int128>(mantissa) * pow10.value[scale];
        digits = scaled >> shift;
        rest = scaled & ((static_cast<unsigned __int128>(1) << shift) - 1);
        if (digits >= high) {
            ++decimal;
            continue;
        }
        if (digits < low) {
            --decimal;
            continue;
        }
        break;
    }
    // Round half to even on the exact rest.
    const unsigned __int128 half = static_cast<unsigned __int128>(1) << (shift - 1);
    if (rest > half || (rest == half && (digits & 1) != 0)) {
        ++digits;
        if (digits == high) {
            digits = low;
            ++decimal;
        }
    }
    // The leading digit apart, the other 19 fit in 64 bits.
    char text[20];
    int lead = 1;
    while (digits >= pow10.value[19] * unsigned(lead + 1)) {
        ++lead;
    }
    text[0] = char('0' + lead);
    // %g drops the trailing zeros: they are cut off before the digits are made.
    uint64_t others = uint64_t(digits - pow10.value[19] * unsigned(lead));
    int kept = 19;
    if (others == 0) {
        kept = 0;
    } else {
        while (others % 10000 == 0) {
            others /= 10000;
            kept -= 4;
        }
        while (others % 10 == 0) {
            others /= 10;
            --kept;
        }
    }
    static const char kPairs[] = "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
                                 "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
                                 "8081828384858687888990919293949596979899";
    int i = kept;
    for (; i >= 2; i -= 2) {
        std::memcpy(text + i - 1, kPairs + 2 * (others % 100), 2);
        others /= 100;
    }
    if (i == 1) {
        text[1] = char('0' + others);
    }
    const int used = 1 + kept;
    char* p = out;
    if (negative) {
        *p++ = '-';
    }
    if (decimal < -4 || decimal >= 20) {
        *p++ = text[0];
        if (used > 1) {
            *p++ = '.';
            std::memcpy(p, text + 1, size_t(used - 1));
            p += used - 1;
        }
        *p++ = 'e';
        *p++ = decimal < 0 ? '-' : '+';
        const int magnitude = decimal < 0 ? -decimal : decimal;
        if (magnitude >= 100) {
            *p++ = char('0' + magnitude / 100);
        }
        *p++ = char('0' + magnitude / 10 % 10);
        *p++ = char('0' + magnitude % 10);
    } else if (decimal >= 0) {
        const int whole = decimal + 1;
        std::memcpy(p, text, size_t(whole));
        p += whole;
        if (used > whole) {
            *p++ = '.';
            std::memcpy(p, text + whole, size_t(used - whole));
            p += used - whole;
        }
    } else {
        *p++ = '0';
        *p++ = '.';
        for (int i = -1; i > decimal; --i) {
            *p++ = '0';
        }
        std::memcpy(p, text, size_t(used));
        p += used;
    }
    length = size_t(p - out);
    return true;
}

}  // namespace

namespace {

// A std::stringbuf itself (not a class of its own over one) does nothing when
// flushed.
bool IsPlainStringBuffer(std::streambuf* buffer)
{
    return buffer && typeid(*buffer) == typeid(std::stringbuf);
}

}  // namespace

constexpr std::ios_base::fmtflags kNumberFlags =
    std::ios_base::floatfield | std::ios_base::showpos | std::ios_base::showpoint | std::ios_base::uppercase;

Writer::Writer(std::ostream& ostr, bool bIndent)
    : m_ostr(ostr),
      m_bIndent(bIndent),
      m_bFlushLines(bIndent && !IsPlainStringBuffer(ostr.rdbuf())),
      m_bPlainNumbers((ostr.flags() & kNumberFlags) == 0)
{
}

void Writer::Write(const UnknownElement& element, std::ostream& ostr, bool bIndent)
{
    Writer writer(ostr, bIndent);
    element.Accept(writer);
    writer.Finish();
}

void Writer::Write(const Object& object, std::ostream& ostr, bool bIndent)
{
    Writer writer(ostr, bIndent);
    writer.WriteObject(object);
    writer.Finish();
}

void Writer::Write(const Array& array, std::ostream& ostr, bool bIndent)
{
    Writer writer(ostr, bIndent);
    writer.WriteArray(array);
    writer.Finish();
}

void Writer::Visit(const Null&)
{
    Put("null", 4);
}

void Writer::Visit(const Boolean& boolean)
{
    if (boolean.Value()) {
        Put("true", 4);
    } else {
        Put("false", 5);
    }
}

void Writer::Visit(const String& string)
{
    WriteString(string.Value());
}

void Writer::Visit(const Number& number)
{
    WriteNumber(number.Value());
}

void Writer::Visit(const Object& object)
{
    WriteObject(object);
}

void Writer::Visit(const Array& array)
{
    WriteArray(array);
}

void Writer::WriteString(const std::string& text)
{
    const bool* plain = Plain().plain;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text.data());
    const unsigned char* end = p + text.size();

    Put('"');
    while (p != end) {
        const unsigned char* start = p;
        while (p != end && plain[*p]) {
            ++p;
        }
        Put(reinterpret_cast<const char*>(start), static_cast<size_t>(p - start));
        if (p == end) {
            break;
        }

        const unsigned char c = *p;
        switch (c) {
        case '"':
            Put("\\\"", 2);
            ++p;
            continue;
        case '\\':
            Put("\\\\", 2);
            ++p;
            continue;
        case '\b':
            Put("\\b", 2);
            ++p;
            continue;
        case '\t':
            Put("\\t", 2);
            ++p;
            continue;
        case '\n':
            Put("\\n", 2);
            ++p;
            continue;
        case '\f':
            Put("\\f", 2);
            ++p;
            continue;
        case '\r':
            Put("\\r", 2);
            ++p;
            continue;
        default:
            break;
        }

        if (c < 0x20) {
            // Raw control bytes are not allowed inside a JSON string.
            Put(Escape(c).text, 6);
            ++p;
            continue;
        }
        unsigned long code = 0;
        size_t bad = 0;
        const size_t length = Utf8Sequence(p, end, code, bad);
        if (length == 0) {
            // Bytes that are no UTF-8 become the replacement character: never a
            // lone surrogate or a decoded overlong form, which readers refuse or
            // take for another character.
            Put(Escape(0xFFFD).text, 6);
            p += bad;
        } else if (length == 4) {
            Put(reinterpret_cast<const char*>(p), 4);
            p += 4;
        } else {
            Put(Escape(code).text, 6);
            p += length;
        }
    }
    Put('"');
}

void Writer::WriteNumber(double value)
{
    // 20 significant digits in the general notation (as %.20g), unless the
    // caller set the stream to fixed or scientific notation or to other
    // number flags; never in a locale's number format.
    if (!std::isfinite(value)) {
        // JSON has no infinity or NaN; JSON.stringify writes null for them.
        Put("null", 4);
        return;
    }
    if (m_bPlainNumbers) {
        char digits[64];
        // Whole numbers of up to 18 digits print exactly as %.20g does.
        if (value == std::trunc(value) && std::fabs(value) < 1e18) {
            if (value == 0.0) {
                if (std::signbit(value)) {
                    Put("-0", 2);
                } else {
                    Put('0');
                }
                return;
            }
            const std::to_chars_result r = std::to_chars(digits, digits + sizeof digits, static_cast<long long>(value));
            Put(digits, static_cast<size_t>(r.ptr - digits));
            return;
        }
        size_t length = 0;
        if (FormatTwentyDigits(value, digits, length)) {
            Put(digits, length);
            return;
        }
        const std::to_chars_result r =
            std::to_chars(digits, digits + sizeof digits, value, std::chars_format::general, 20);
        Put(digits, static_cast<size_t>(r.ptr - digits));
        return;
    }
    std::ostringstream stream;
    stream.imbue(std::locale::classic());
    stream.flags(m_ostr.flags() & kNumberFlags);
    stream.precision(20);
    stream << value;
    const std::string text = stream.str();
    Put(text.data(), text.size());
}

void Writer::WriteObject(const Object& object)
{
    if (object.Empty()) {
        Put("{}", 2);
        return;
    }
    Put('{');
    NewLine();
    ++m_nDepth;
    Object::const_iterator last = object.End() - 1;
    for (Object::const_iterator it = object.Begin(); it != object.End(); ++it) {
        Indent();
        WriteString(it->name);
        if (m_bIndent) {
            Put(" : ", 3);
        } else {
            Put(':');
        }
        it->element.Accept(*this);
        if (it != last) {
            Put(',');
        }
        NewLine();
    }
    --m_nDepth;
    Indent();
    Put('}');
}

void Writer::WriteArray(const Array& array)
{
    if (array.Empty()) {
        Put("[]", 2);
        return;
    }
    Put('[');
    NewLine();
    ++m_nDepth;
    Array::const_iterator last = array.End() - 1;
    for (Array::const_iterator it = array.Begin(); it != array.End(); ++it) {
        Indent();
        it->Accept(*this);
        if (it != last) {
            Put(',');
        }
        NewLine();
    }
    --m_nDepth;
    Indent();
    Put(']');
}

void Writer::PutLong(const char* text, size_t length)
{
    Emit();
    if (length > kChunkSize) {
        m_ostr.write(text, static_cast<std::streamsize>(length));
        return;
    }
    std::memcpy(m_Chunk, text, length);
    m_nUsed = length;
}

void Writer::NewLine()
{
    if (m_bIndent) {
        Put('\n');
        if (m_bFlushLines) {
            Emit();
            m_ostr.flush();
        }
    }
}

void Writer::Indent()
{
    if (!m_bIndent) {
        return;
    }
    // One copy per line rather than one call per level.
    static const char kTabs[] = "\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t";
    constexpr size_t kTabRun = sizeof kTabs - 1;
    size_t depth = static_cast<size_t>(m_nDepth);
    while (depth > 0) {
        const size_t run = depth < kTabRun ? depth : kTabRun;
        Put(kTabs, run);
        depth -= run;
    }
}

void Writer::Emit()
{
    m_ostr.write(m_Chunk, static_cast<std::streamsize>(m_nUsed));
    m_nUsed = 0;
}

void Writer::Finish()
{
    Emit();
    m_ostr.flush();
}

}  // namespace json
