#include "Base/XJJsonWriter.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <locale>
#include <sstream>

namespace json {

namespace {

const char kHexDigits[] = "0123456789abcdef";

// Bytes copied to the output unchanged in a string without looking closer:
// everything except control bytes, the quote, the backslash and the lead
// bytes of two- and three-byte UTF-8 sequences (written as \u escapes).
struct PlainTable {
    bool plain[256];
    PlainTable()
    {
        for (int c = 0; c < 256; ++c) {
            plain[c] = c >= 0x20 && c != '"' && c != '\\' && !(c >= 0xC0 && c <= 0xEF);
        }
    }
};

const PlainTable& Plain()
{
    static const PlainTable table;
    return table;
}

bool IsContinuation(unsigned char c)
{
    return c >= 0x80 && c <= 0xBF;
}

struct Escape {
    explicit Escape(unsigned long v)
        : text{'\\', 'u', kHexDigits[(v >> 12) & 0xF], kHexDigits[(v >> 8) & 0xF], kHexDigits[(v >> 4) & 0xF],
               kHexDigits[v & 0xF]}
    {
    }
    char text[6];
};

}  // namespace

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
        } else if (c <= 0xDF && end - p >= 2 && IsContinuation(p[1])) {
            Put(Escape(((c & 0x1Fu) << 6) | (p[1] & 0x3Fu)).text, 6);
            p += 2;
        } else if (c >= 0xE0 && end - p >= 3 && IsContinuation(p[1]) && IsContinuation(p[2])) {
            Put(Escape(((c & 0x0Fu) << 12) | ((p[1] & 0x3Fu) << 6) | (p[2] & 0x3Fu)).text, 6);
            p += 3;
        } else {
            // A lead byte without its continuation bytes goes out as it is.
            Put(static_cast<char>(c));
            ++p;
        }
    }
    Put('"');
}

void Writer::WriteNumber(double value)
{
    // 20 significant digits in the general notation (as %.20g), unless the
    // caller set the stream to fixed or scientific notation or to other
    // number flags; never in a locale's number format.
    constexpr std::ios_base::fmtflags kNumberFlags =
        std::ios_base::floatfield | std::ios_base::showpos | std::ios_base::showpoint | std::ios_base::uppercase;
    if ((m_ostr.flags() & kNumberFlags) == 0) {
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
            const std::to_chars_result r =
                std::to_chars(digits, digits + sizeof digits, static_cast<long long>(value));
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

void Writer::Put(const char* text, size_t length)
{
    if (length > kChunkSize - m_nUsed) {
        Emit();
        if (length > kChunkSize) {
            m_ostr.write(text, static_cast<std::streamsize>(length));
            return;
        }
    }
    std::memcpy(m_Chunk + m_nUsed, text, length);
    m_nUsed += length;
}

void Writer::NewLine()
{
    if (m_bIndent) {
        Put('\n');
        Emit();
        m_ostr.flush();
    }
}

void Writer::Indent()
{
    if (m_bIndent) {
        for (int i = 0; i < m_nDepth; ++i) {
            Put('\t');
        }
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
