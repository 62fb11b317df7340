#include "Base/XJJsonWriter.h"

#include <charconv>
#include <cmath>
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
