#include "Base/XJJsonWriter.h"

#include <charconv>
#include <locale>
#include <sstream>

namespace json {

namespace {

constexpr size_t kEmitAbove = 16384;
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

void AppendEscape(std::string& out, unsigned long v)
{
    const char escape[6] = {'\\', 'u', kHexDigits[(v >> 12) & 0xF], kHexDigits[(v >> 8) & 0xF],
                            kHexDigits[(v >> 4) & 0xF], kHexDigits[v & 0xF]};
    out.append(escape, sizeof escape);
}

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
    m_Buffer += "null";
}

void Writer::Visit(const Boolean& boolean)
{
    m_Buffer += boolean.Value() ? "true" : "false";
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

    m_Buffer += '"';
    while (p != end) {
        const unsigned char* start = p;
        while (p != end && plain[*p]) {
            ++p;
        }
        m_Buffer.append(reinterpret_cast<const char*>(start), static_cast<size_t>(p - start));
        if (p == end) {
            break;
        }

        const unsigned char c = *p;
        switch (c) {
        case '"':
            m_Buffer += "\\\"";
            ++p;
            continue;
        case '\\':
            m_Buffer += "\\\\";
            ++p;
            continue;
        case '\b':
            m_Buffer += "\\b";
            ++p;
            continue;
        case '\t':
            m_Buffer += "\\t";
            ++p;
            continue;
        case '\n':
            m_Buffer += "\\n";
            ++p;
            continue;
        case '\f':
            m_Buffer += "\\f";
            ++p;
            continue;
        case '\r':
            m_Buffer += "\\r";
            ++p;
            continue;
        default:
            break;
        }

        if (c < 0x20) {
            // Raw control bytes are not allowed inside a JSON string.
            AppendEscape(m_Buffer, c);
            ++p;
        } else if (c <= 0xDF && end - p >= 2 && IsContinuation(p[1])) {
            AppendEscape(m_Buffer, ((c & 0x1Fu) << 6) | (p[1] & 0x3Fu));
            p += 2;
        } else if (c >= 0xE0 && end - p >= 3 && IsContinuation(p[1]) && IsContinuation(p[2])) {
            AppendEscape(m_Buffer, ((c & 0x0Fu) << 12) | ((p[1] & 0x3Fu) << 6) | (p[2] & 0x3Fu));
            p += 3;
        } else {
            // A lead byte without its continuation bytes goes out as it is.
            m_Buffer += static_cast<char>(c);
            ++p;
        }
    }
    m_Buffer += '"';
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
        const std::to_chars_result r =
            std::to_chars(digits, digits + sizeof digits, value, std::chars_format::general, 20);
        m_Buffer.append(digits, r.ptr);
        return;
    }
    std::ostringstream stream;
    stream.imbue(std::locale::classic());
    stream.flags(m_ostr.flags() & kNumberFlags);
    stream.precision(20);
    stream << value;
    m_Buffer += stream.str();
}

void Writer::WriteObject(const Object& object)
{
    if (object.Empty()) {
        m_Buffer += "{}";
        return;
    }
    m_Buffer += '{';
    NewLine();
    ++m_nDepth;
    Object::const_iterator last = object.End() - 1;
    for (Object::const_iterator it = object.Begin(); it != object.End(); ++it) {
        Indent();
        WriteString(it->name);
        m_Buffer += m_bIndent ? " : " : ":";
        it->element.Accept(*this);
        if (it != last) {
            m_Buffer += ',';
        }
        NewLine();
    }
    --m_nDepth;
    Indent();
    m_Buffer += '}';
}

void Writer::WriteArray(const Array& array)
{
    if (array.Empty()) {
        m_Buffer += "[]";
        return;
    }
    m_Buffer += '[';
    NewLine();
    ++m_nDepth;
    Array::const_iterator last = array.End() - 1;
    for (Array::const_iterator it = array.Begin(); it != array.End(); ++it) {
        Indent();
        it->Accept(*this);
        if (it != last) {
            m_Buffer += ',';
        }
        NewLine();
    }
    --m_nDepth;
    Indent();
    m_Buffer += ']';
}

void Writer::NewLine()
{
    if (m_bIndent) {
        m_Buffer += '\n';
        Emit();
        m_ostr.flush();
    } else if (m_Buffer.size() > kEmitAbove) {
        Emit();
    }
}

void Writer::Indent()
{
    if (m_bIndent) {
        m_Buffer.append(static_cast<size_t>(m_nDepth), '\t');
    }
}

void Writer::Emit()
{
    m_ostr.write(m_Buffer.data(), static_cast<std::streamsize>(m_Buffer.size()));
    m_Buffer.clear();
}

void Writer::Finish()
{
    Emit();
    m_ostr.flush();
}

}  // namespace json
