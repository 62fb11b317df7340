#include "Base/XJJsonReader.h"

#include <charconv>
#include <cstring>
#include <limits>
#include <locale>
#include <sstream>
#include <string_view>
#include <system_error>
#include <unordered_set>

namespace json {

namespace {

enum CharClass : unsigned char {
    kOther = 0,
    kSpace = 1,
    kNumberChar = 2,
};

struct CharTable {
    unsigned char cls[256] = {};
    // Bytes that a quoted string copies without looking closer.
    bool plainInString[256] = {};

    CharTable()
    {
        for (unsigned char c : std::string_view(" \t\n\v\f\r")) {
            cls[c] = kSpace;
        }
        for (unsigned char c : std::string_view("0123456789.eE-+")) {
            cls[c] = kNumberChar;
        }
        for (int c = 0; c < 256; ++c) {
            plainInString[c] = c != '"' && c != '\\';
        }
    }
};

const CharTable& Table()
{
    static const CharTable table;
    return table;
}

int HexValue(unsigned char c)
{
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

void AppendUtf8(std::string& text, unsigned long v)
{
    if (v < 0x80) {
        text += static_cast<char>(v);
    } else if (v < 0x800) {
        text += static_cast<char>(0xC0 | (v >> 6));
        text += static_cast<char>(0x80 | (v & 0x3F));
    } else if (v < 0x10000) {
        text += static_cast<char>(0xE0 | (v >> 12));
        text += static_cast<char>(0x80 | ((v >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (v & 0x3F));
    } else {
        text += static_cast<char>(0xF0 | (v >> 18));
        text += static_cast<char>(0x80 | ((v >> 12) & 0x3F));
        text += static_cast<char>(0x80 | ((v >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (v & 0x3F));
    }
}

}  // namespace

void Reader::Read(UnknownElement& element, std::istream& istr)
{
    // The tokeniser runs over the whole input anyway: take it in one piece.
    std::string text;
    if (std::streambuf* buffer = istr.rdbuf()) {
        char chunk[65536];
        for (;;) {
            const std::streamsize n = buffer->sgetn(chunk, sizeof chunk);
            if (n <= 0) {
                break;
            }
            text.append(chunk, static_cast<size_t>(n));
        }
    }
    Read(element, text.data(), text.size());
}

void Reader::Read(UnknownElement& element, const char* text, size_t length)
{
    // Positions are ints: a longer text could not be located in errors.
    if (length > static_cast<size_t>(std::numeric_limits<int>::max())) {
        throw Exception("JSON text too long: " + std::to_string(length) + " bytes");
    }
    Reader reader(text, length);
    // Tokens are taken as the parser asks for them, but a fault of the text
    // itself still comes before any fault of its structure and leaves the
    // element untouched. An element that already holds a value is kept by
    // checking the whole text first; a Null one is reset instead.
    const bool wasNull = IsNull(element);
    if (!wasNull) {
        reader.ScanRest();
        reader = Reader(text, length);
    }
    try {
        reader.ParseValue(element, 0);
        if (!reader.AtEnd()) {
            const Token token = reader.NextToken();
            reader.ThrowParse("Expected End of token stream; found " + std::string(reader.TextOf(token)), token);
        }
    } catch (const ParseException&) {
        if (wasNull) {
            try {
                reader.ScanRest();
            } catch (const ScanException&) {
                element = UnknownElement();
                throw;
            }
        }
        throw;
    } catch (const ScanException&) {
        element = UnknownElement();
        throw;
    }
}

bool Reader::IsNull(const UnknownElement& element)
{
    struct NullVisitor : ConstVisitor {
        void Visit(const Null&) override { isNull = true; }
        void Visit(const Boolean&) override {}
        void Visit(const String&) override {}
        void Visit(const Number&) override {}
        void Visit(const Object&) override {}
        void Visit(const Array&) override {}
        bool isNull = false;
    } visitor;
    element.Accept(visitor);
    return visitor.isNull;
}

void Reader::ScanRest()
{
    if (m_bHasNext) {
        m_bHasNext = false;
    }
    Token token;
    while (ScanToken(token)) {
    }
}

Reader::Position Reader::Locate(size_t offset) const
{
    Position position;
    size_t lineStart = 0;
    for (size_t at = 0; at < offset;) {
        const void* newline = std::memchr(m_pText + at, '\n', offset - at);
        if (!newline) {
            break;
        }
        at = static_cast<size_t>(static_cast<const char*>(newline) - m_pText) + 1;
        lineStart = at;
        ++position.m_nLine;
    }
    position.m_nColumn = static_cast<int>(offset - lineStart);
    position.m_nOffset = static_cast<int>(offset);
    return position;
}

std::string_view Reader::TextOf(const Token& token) const
{
    switch (token.kind) {
    case kObjectBegin:
        return "{";
    case kObjectEnd:
        return "}";
    case kArrayBegin:
        return "[";
    case kArrayEnd:
        return "]";
    case kNextElement:
        return ",";
    case kMemberAssign:
        return ":";
    default:
        break;
    }
    const char* base = token.decoded ? m_Decoded.data() : m_pText;
    return std::string_view(base + token.textBegin, token.textLength);
}

void Reader::ThrowScan(const std::string& message, size_t at) const
{
    throw ScanException(message, Locate(at));
}

void Reader::ThrowParse(const std::string& message, const Token& token) const
{
    throw ParseException(message, Locate(token.begin), Locate(token.end));
}

bool Reader::ScanToken(Token& token)
{
    const CharTable& table = Table();
    const unsigned char* text = reinterpret_cast<const unsigned char*>(m_pText);
    size_t at = m_nAt;
    while (at < m_nLength && table.cls[text[at]] == kSpace) {
        ++at;
    }
    m_nAt = at;
    if (at == m_nLength) {
        return false;
    }

    token.decoded = false;
    token.begin = static_cast<uint32_t>(at);
    token.textBegin = static_cast<uint32_t>(at);
    token.textLength = 1;
    const unsigned char c = text[at];
    switch (c) {
    case '"':
        token.kind = kString;
        ReadQuotedString(at, token);
        break;
    case '{':
        token.kind = kObjectBegin;
        ++at;
        break;
    case '}':
        token.kind = kObjectEnd;
        ++at;
        break;
    case '[':
        token.kind = kArrayBegin;
        ++at;
        break;
    case ']':
        token.kind = kArrayEnd;
        ++at;
        break;
    case ',':
        token.kind = kNextElement;
        ++at;
        break;
    case ':':
        token.kind = kMemberAssign;
        ++at;
        break;
    case 't':
        token.kind = kBoolean;
        ExpectText(at, "true");
        break;
    case 'f':
        token.kind = kBoolean;
        ExpectText(at, "false");
        break;
    case 'n':
        token.kind = kNull;
        ExpectText(at, "null");
        break;
    default:
        if (c == '-' || (c >= '0' && c <= '9')) {
            // The longest run of number characters is one token.
            token.kind = kNumber;
            while (at < m_nLength && table.cls[text[at]] == kNumberChar) {
                ++at;
            }
            break;
        }
        ThrowScan(std::string("Unexpected character in stream: ") + static_cast<char>(c), at);
    }
    token.end = static_cast<uint32_t>(at);
    if (token.kind != kString) {
        token.textLength = token.end - token.begin;
    }
    m_nAt = at;
    m_LastToken = token;
    m_bAnyToken = true;
    return true;
}

void Reader::ExpectText(size_t& at, const char* text) const
{
    for (const char* p = text; *p; ++p) {
        if (at == m_nLength || m_pText[at] != *p) {
            ThrowScan(std::string("Expected string: ") + text, at);
        }
        ++at;
    }
}

void Reader::ReadQuotedString(size_t& at, Token& token)
{
    const unsigned char* text = reinterpret_cast<const unsigned char*>(m_pText);
    const size_t length = m_nLength;
    ExpectText(at, "\"");

    // Up to the first backslash the content is the input itself.
    const bool* plain = Table().plainInString;
    const size_t contentBegin = at;
    while (at < length && plain[text[at]]) {
        ++at;
    }
    if (at == length || text[at] != '\\') {
        token.textBegin = static_cast<uint32_t>(contentBegin);
        token.textLength = static_cast<uint32_t>(at - contentBegin);
        ExpectText(at, "\"");
        return;
    }

    std::string& out = m_Decoded;
    token.decoded = true;
    token.textBegin = static_cast<uint32_t>(out.size());
    out.append(m_pText + contentBegin, at - contentBegin);

    unsigned long pendingHigh = 0;  // high surrogate waiting for its low half
    auto missingLow = [this, &at](unsigned char c) {
        ThrowScan(std::string("Missing unicode low surrogate in string: ") + static_cast<char>(c), at);
    };

    while (at < length && text[at] != '"') {
        if (pendingHigh == 0) {
            const size_t runBegin = at;
            while (at < length && plain[text[at]]) {
                ++at;
            }
            out.append(m_pText + runBegin, at - runBegin);
            if (at == length || text[at] == '"') {
                break;
            }
        }

        const unsigned char c = text[at++];
        if (c != '\\') {
            if (pendingHigh != 0) {
                missingLow(c);
            }
            out += static_cast<char>(c);
            continue;
        }
        if (at == length) {
            // A backslash as the last input byte is kept as it is; the
            // missing closing quote is reported next.
            if (pendingHigh != 0) {
                missingLow(c);
            }
            out += '\\';
            break;
        }

        const unsigned char escape = text[at++];
        if (escape != 'u') {
            if (pendingHigh != 0) {
                missingLow(escape);
            }
            switch (escape) {
            case '"':
            case '/':
            case '\\':
                out += static_cast<char>(escape);
                break;
            case 'b':
                out += '\b';
                break;
            case 'f':
                out += '\f';
                break;
            case 'n':
                out += '\n';
                break;
            case 'r':
                out += '\r';
                break;
            case 't':
                out += '\t';
                break;
            default:
                ThrowScan(std::string("Unrecognized escape sequence found in string: \\") + static_cast<char>(escape),
                          at);
            }
            continue;
        }

        unsigned long v = 0;
        unsigned char digit = 0;
        for (int i = 0; i < 4; ++i) {
            if (at == length) {
                // Cut off inside the escape: reported as the unclosed string.
                ExpectText(at, "\"");
            }
            digit = text[at++];
            const int value = HexValue(digit);
            if (value < 0) {
                ThrowScan(
                    std::string("Unrecognized hexadecimal character found in string: ") + static_cast<char>(digit), at);
            }
            v = (v << 4) | static_cast<unsigned long>(value);
        }

        const bool isHigh = v >= 0xD800 && v <= 0xDBFF;
        const bool isLow = v >= 0xDC00 && v <= 0xDFFF;
        if (pendingHigh != 0) {
            if (!isLow) {
                missingLow(digit);
            }
            AppendUtf8(out, 0x10000 + ((pendingHigh & 0x3FF) << 10) + (v & 0x3FF));
            pendingHigh = 0;
        } else if (isHigh) {
            pendingHigh = v;
        } else if (isLow) {
            ThrowScan(std::string("Unexpected unicode low surrogate found in string: ") + static_cast<char>(digit), at);
        } else {
            AppendUtf8(out, v);
        }
    }

    // A high surrogate right before the closing quote would otherwise vanish.
    if (pendingHigh != 0 && at < length) {
        missingLow(text[at]);
    }
    token.textLength = static_cast<uint32_t>(out.size() - token.textBegin);
    ExpectText(at, "\"");
}

Reader::NumberExtraction Reader::ExtractNumber(const char* text, size_t length)
{
    NumberExtraction result;

    // The bytes that stream extraction of a double takes in the classic
    // locale: sign, digits with one point, then an exponent (only after a
    // digit) with its own sign.
    size_t i = 0;
    if (i < length && (text[i] == '+' || text[i] == '-')) {
        ++i;
    }
    bool mantissa = false;
    bool point = false;
    bool exponent = false;
    while (i < length) {
        const char c = text[i];
        if (c >= '0' && c <= '9') {
            mantissa = true;
            ++i;
        } else if (c == '.' && !point && !exponent) {
            point = true;
            ++i;
        } else if ((c == 'e' || c == 'E') && mantissa && !exponent) {
            exponent = true;
            ++i;
            if (i < length && (text[i] == '+' || text[i] == '-')) {
                ++i;
            }
        } else {
            break;
        }
    }
    result.used = i;

    // from_chars has no leading plus; otherwise it reads what strtod reads.
    const size_t skip = (i > 0 && text[0] == '+') ? 1 : 0;
    double value = 0.0;
    const std::from_chars_result r = std::from_chars(text + skip, text + i, value);
    if (r.ec == std::errc::invalid_argument) {
        result.validLength = 0;
        return result;
    }
    result.validLength = static_cast<size_t>(r.ptr - text);
    if (r.ptr != text + i) {
        return result;
    }
    if (r.ec == std::errc::result_out_of_range) {
        // Rare: let the stream decide, it rounds tiny values and fails on
        // values beyond the largest double.
        std::istringstream stream(std::string(text, i));
        stream.imbue(std::locale::classic());
        stream >> value;
        if (stream.fail()) {
            result.overflow = true;
            return result;
        }
    }
    result.valid = true;
    result.value = value;
    return result;
}

bool Reader::AtEnd()
{
    if (!m_bHasNext) {
        m_bHasNext = ScanToken(m_Next);
    }
    return !m_bHasNext;
}

const Reader::Token& Reader::NextToken()
{
    if (AtEnd()) {
        if (!m_bAnyToken) {
            const Position end = Locate(m_nLength);
            throw ParseException("Unexpected end of token stream", end, end);
        }
        ThrowParse("Unexpected end of token stream", m_LastToken);
    }
    return m_Next;
}

Reader::Token Reader::ExpectToken(TokenKind kind)
{
    const Token& token = NextToken();
    if (token.kind != kind) {
        ThrowParse("Unexpected token: " + std::string(TextOf(token)), token);
    }
    m_bHasNext = false;
    return token;
}

void Reader::ParseValue(UnknownElement& element, int depth)
{
    const Token& token = NextToken();
    switch (token.kind) {
    case kObjectBegin:
    case kArrayBegin:
        if (depth >= kMaxNestingDepth) {
            ThrowParse("Maximum nesting depth exceeded: " + std::string(TextOf(token)), token);
        }
        if (token.kind == kObjectBegin) {
            ParseObject(element, depth + 1);
        } else {
            ParseArray(element, depth + 1);
        }
        break;
    case kString:
        ParseString(element);
        break;
    case kNumber:
        ParseNumber(element);
        break;
    case kBoolean:
        ParseBoolean(element);
        break;
    case kNull: {
        Null& null = element;
        (void)null;
        ExpectToken(kNull);
        break;
    }
    default:
        ThrowParse("Unexpected token: " + std::string(TextOf(token)), token);
    }
}

void Reader::ParseObject(Object& object, int depth)
{
    // Small objects are checked for a repeated name by the linear lookup;
    // large ones through a set of the names, to stay linear in time.
    constexpr size_t kIndexedFrom = 16;
    std::unordered_set<std::string_view> names;

    ExpectToken(kObjectBegin);
    if (!AtEnd() && NextToken().kind != kObjectEnd) {
        for (;;) {
            const Token nameToken = NextToken();
            if (nameToken.kind != kString) {
                ThrowParse("Unexpected token: " + std::string(TextOf(nameToken)), nameToken);
            }
            m_bHasNext = false;
            ExpectToken(kMemberAssign);

            UnknownElement element;
            ParseValue(element, depth);

            const std::string_view nameText = TextOf(nameToken);
            bool duplicate = false;
            if (object.m_Members.size() < kIndexedFrom) {
                for (const Object::Member& member : object.m_Members) {
                    if (member.name == nameText) {
                        duplicate = true;
                        break;
                    }
                }
            } else {
                if (names.empty()) {
                    names.reserve(object.m_Members.size() * 2);
                    for (const Object::Member& member : object.m_Members) {
                        names.insert(member.name);
                    }
                }
                duplicate = names.count(nameText) != 0;
            }
            if (duplicate) {
                ThrowParse("Duplicate object member token: " + std::string(nameText), nameToken);
            }
            object.m_Members.emplace_back(std::string(nameText), std::move(element));
            if (!names.empty()) {
                names.insert(object.m_Members.back().name);
            }

            if (!AtEnd() && NextToken().kind == kNextElement) {
                m_bHasNext = false;
                continue;
            }
            break;
        }
    }
    ExpectToken(kObjectEnd);
}

void Reader::ParseArray(Array& array, int depth)
{
    ExpectToken(kArrayBegin);
    if (!AtEnd() && NextToken().kind != kArrayEnd) {
        for (;;) {
            UnknownElement& element = *array.Insert(UnknownElement());
            ParseValue(element, depth);
            if (!AtEnd() && NextToken().kind == kNextElement) {
                m_bHasNext = false;
                continue;
            }
            break;
        }
    }
    ExpectToken(kArrayEnd);
}

void Reader::ParseString(String& string)
{
    string.Value() = TextOf(ExpectToken(kString));
}

void Reader::ParseNumber(Number& number)
{
    const Token token = ExpectToken(kNumber);
    const std::string_view text = TextOf(token);
    const NumberExtraction extraction = ExtractNumber(text.data(), text.size());
    if (extraction.used < text.size() || (!extraction.valid && !extraction.overflow)) {
        size_t at = extraction.used < text.size() ? extraction.used : extraction.validLength;
        if (at >= text.size()) {
            at = 0;
        }
        ThrowParse(std::string("Unexpected character in NUMBER token: ") + text[at], token);
    }
    if (extraction.overflow) {
        ThrowParse("Number out of range in NUMBER token: " + std::string(text), token);
    }
    number.Value() = extraction.value;
}

void Reader::ParseBoolean(Boolean& boolean)
{
    boolean.Value() = TextOf(ExpectToken(kBoolean)) == "true";
}

}  // namespace json

json::UnknownElement ParseJsonText(const char* text, int length)
{
    json::UnknownElement element;
    if (length < 0) {
        throw json::Exception("Invalid JSON text length: " + std::to_string(length));
    }
    // Test the length first: the first byte may lie beyond an empty buffer.
    if (text == nullptr || length == 0 || text[0] == 0) {
        return element;
    }
    json::Reader::Read(element, text, static_cast<size_t>(length));
    return element;
}
