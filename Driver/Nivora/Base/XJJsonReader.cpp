#include "Base/XJJsonReader.h"

#include <charconv>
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
            plainInString[c] = c != '"' && c != '\\' && c != '\n';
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

// The whole input in memory, with the position of the next byte.
class Reader::InputStream {
public:
    InputStream(const char* begin, size_t length)
        : m_pBegin(begin), m_pNext(begin), m_pEnd(begin + length), m_pLineStart(begin)
    {
    }

    bool EOS() const { return m_pNext == m_pEnd; }
    unsigned char Peek() const { return static_cast<unsigned char>(*m_pNext); }

    unsigned char Get()
    {
        unsigned char c = static_cast<unsigned char>(*m_pNext++);
        if (c == '\n') {
            ++m_nLine;
            m_pLineStart = m_pNext;
        }
        return c;
    }

    // Takes bytes up to the first that is not plain (none of them a newline).
    void TakePlain(const bool* plain, std::string& text)
    {
        const char* start = m_pNext;
        while (m_pNext != m_pEnd && plain[static_cast<unsigned char>(*m_pNext)]) {
            ++m_pNext;
        }
        text.append(start, m_pNext);
    }

    const char* Current() const { return m_pNext; }
    const char* End() const { return m_pEnd; }
    void Advance(const char* to) { m_pNext = to; }  // never across a newline

    Position GetLocation() const
    {
        Position position;
        position.m_nLine = static_cast<int>(m_nLine);
        position.m_nColumn = static_cast<int>(m_pNext - m_pLineStart);
        position.m_nOffset = static_cast<int>(m_pNext - m_pBegin);
        return position;
    }

private:
    const char* m_pBegin;
    const char* m_pNext;
    const char* m_pEnd;
    const char* m_pLineStart;
    unsigned long m_nLine = 0;
};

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
    istr.setstate(std::ios_base::eofbit);
    Read(element, text.data(), text.size());
}

void Reader::Read(UnknownElement& element, const char* text, size_t length)
{
    Reader reader;
    InputStream inputStream(text, length);
    reader.Tokenize(inputStream);
    reader.ParseValue(element, 0);
    if (!reader.AtEnd()) {
        const Token& token = reader.m_Tokens[reader.m_nNextToken];
        throw ParseException("Expected End of token stream; found " + token.text, token.begin, token.end);
    }
}

void Reader::Tokenize(InputStream& inputStream)
{
    const CharTable& table = Table();
    for (;;) {
        while (!inputStream.EOS() && table.cls[inputStream.Peek()] == kSpace) {
            inputStream.Get();
        }
        if (inputStream.EOS()) {
            break;
        }

        m_Tokens.emplace_back();
        Token& token = m_Tokens.back();
        token.begin = inputStream.GetLocation();
        const unsigned char c = inputStream.Peek();
        switch (c) {
        case '"':
            token.kind = Token::kString;
            ReadQuotedString(inputStream, token.text);
            break;
        case '{':
            token.kind = Token::kObjectBegin;
            token.text = "{";
            inputStream.Get();
            break;
        case '}':
            token.kind = Token::kObjectEnd;
            token.text = "}";
            inputStream.Get();
            break;
        case '[':
            token.kind = Token::kArrayBegin;
            token.text = "[";
            inputStream.Get();
            break;
        case ']':
            token.kind = Token::kArrayEnd;
            token.text = "]";
            inputStream.Get();
            break;
        case ',':
            token.kind = Token::kNextElement;
            token.text = ",";
            inputStream.Get();
            break;
        case ':':
            token.kind = Token::kMemberAssign;
            token.text = ":";
            inputStream.Get();
            break;
        case 't':
            token.kind = Token::kBoolean;
            ExpectText(inputStream, "true");
            token.text = "true";
            break;
        case 'f':
            token.kind = Token::kBoolean;
            ExpectText(inputStream, "false");
            token.text = "false";
            break;
        case 'n':
            token.kind = Token::kNull;
            ExpectText(inputStream, "null");
            token.text = "null";
            break;
        default:
            if (c == '-' || (c >= '0' && c <= '9')) {
                token.kind = Token::kNumber;
                ReadNumberChars(inputStream, token.text);
                break;
            }
            m_Tokens.pop_back();
            throw ScanException(std::string("Unexpected character in stream: ") + static_cast<char>(c),
                                inputStream.GetLocation());
        }
        token.end = inputStream.GetLocation();
    }
    m_EndOfInput = inputStream.GetLocation();
}

void Reader::ExpectText(InputStream& inputStream, const char* text)
{
    for (const char* p = text; *p; ++p) {
        if (inputStream.EOS() || inputStream.Peek() != static_cast<unsigned char>(*p)) {
            throw ScanException(std::string("Expected string: ") + text, inputStream.GetLocation());
        }
        inputStream.Get();
    }
}

void Reader::ReadNumberChars(InputStream& inputStream, std::string& text)
{
    const CharTable& table = Table();
    const char* start = inputStream.Current();
    const char* p = start;
    while (p != inputStream.End() && table.cls[static_cast<unsigned char>(*p)] == kNumberChar) {
        ++p;
    }
    text.assign(start, p);
    inputStream.Advance(p);
}

void Reader::ReadQuotedString(InputStream& inputStream, std::string& text)
{
    ExpectText(inputStream, "\"");

    const bool* plain = Table().plainInString;
    unsigned long pendingHigh = 0;  // high surrogate waiting for its low half
    auto missingLow = [&inputStream](unsigned char c) {
        return ScanException(std::string("Missing unicode low surrogate in string: ") + static_cast<char>(c),
                             inputStream.GetLocation());
    };

    while (!inputStream.EOS() && inputStream.Peek() != '"') {
        if (pendingHigh == 0) {
            inputStream.TakePlain(plain, text);
            if (inputStream.EOS() || inputStream.Peek() == '"') {
                break;
            }
        }

        const unsigned char c = inputStream.Get();
        if (c != '\\') {
            if (pendingHigh != 0) {
                throw missingLow(c);
            }
            text += static_cast<char>(c);
            continue;
        }
        if (inputStream.EOS()) {
            // A backslash as the last input byte is kept as it is; the
            // missing closing quote is reported next.
            if (pendingHigh != 0) {
                throw missingLow(c);
            }
            text += '\\';
            break;
        }

        const unsigned char escape = inputStream.Get();
        if (escape != 'u') {
            if (pendingHigh != 0) {
                throw missingLow(escape);
            }
            switch (escape) {
            case '"':
            case '/':
            case '\\':
                text += static_cast<char>(escape);
                break;
            case 'b':
                text += '\b';
                break;
            case 'f':
                text += '\f';
                break;
            case 'n':
                text += '\n';
                break;
            case 'r':
                text += '\r';
                break;
            case 't':
                text += '\t';
                break;
            default:
                throw ScanException(std::string("Unrecognized escape sequence found in string: \\") +
                                        static_cast<char>(escape),
                                    inputStream.GetLocation());
            }
            continue;
        }

        unsigned long v = 0;
        unsigned char digit = 0;
        for (int i = 0; i < 4; ++i) {
            if (inputStream.EOS()) {
                // Cut off inside the escape: reported as the unclosed string.
                ExpectText(inputStream, "\"");
            }
            digit = inputStream.Get();
            const int value = HexValue(digit);
            if (value < 0) {
                throw ScanException(std::string("Unrecognized hexadecimal character found in string: ") +
                                        static_cast<char>(digit),
                                    inputStream.GetLocation());
            }
            v = (v << 4) | static_cast<unsigned long>(value);
        }

        const bool isHigh = v >= 0xD800 && v <= 0xDBFF;
        const bool isLow = v >= 0xDC00 && v <= 0xDFFF;
        if (pendingHigh != 0) {
            if (!isLow) {
                throw missingLow(digit);
            }
            AppendUtf8(text, 0x10000 + ((pendingHigh & 0x3FF) << 10) + (v & 0x3FF));
            pendingHigh = 0;
        } else if (isHigh) {
            pendingHigh = v;
        } else if (isLow) {
            throw ScanException(std::string("Unexpected unicode low surrogate found in string: ") +
                                    static_cast<char>(digit),
                                inputStream.GetLocation());
        } else {
            AppendUtf8(text, v);
        }
    }

    // A high surrogate right before the closing quote would otherwise vanish.
    if (pendingHigh != 0 && !inputStream.EOS()) {
        throw missingLow(inputStream.Peek());
    }
    ExpectText(inputStream, "\"");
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

Reader::Token& Reader::NextToken()
{
    if (AtEnd()) {
        if (m_Tokens.empty()) {
            throw ParseException("Unexpected end of token stream", m_EndOfInput, m_EndOfInput);
        }
        const Token& last = m_Tokens.back();
        throw ParseException("Unexpected end of token stream", last.begin, last.end);
    }
    return m_Tokens[m_nNextToken];
}

Reader::Token& Reader::ExpectToken(Token::Kind kind)
{
    Token& token = NextToken();
    if (token.kind != kind) {
        throw ParseException("Unexpected token: " + token.text, token.begin, token.end);
    }
    ++m_nNextToken;
    return token;
}

void Reader::ParseValue(UnknownElement& element, int depth)
{
    const Token& token = NextToken();
    switch (token.kind) {
    case Token::kObjectBegin:
    case Token::kArrayBegin:
        if (depth >= kMaxNestingDepth) {
            throw ParseException("Maximum nesting depth exceeded: " + token.text, token.begin, token.end);
        }
        if (token.kind == Token::kObjectBegin) {
            ParseObject(element, depth + 1);
        } else {
            ParseArray(element, depth + 1);
        }
        break;
    case Token::kString:
        ParseString(element);
        break;
    case Token::kNumber:
        ParseNumber(element);
        break;
    case Token::kBoolean:
        ParseBoolean(element);
        break;
    case Token::kNull: {
        Null& null = element;
        (void)null;
        ExpectToken(Token::kNull);
        break;
    }
    default:
        throw ParseException("Unexpected token: " + token.text, token.begin, token.end);
    }
}

void Reader::ParseObject(Object& object, int depth)
{
    // Small objects are checked for a repeated name by the linear lookup;
    // large ones through a set of the names, to stay linear in time.
    constexpr size_t kIndexedFrom = 16;
    std::unordered_set<std::string_view> names;

    ExpectToken(Token::kObjectBegin);
    if (!AtEnd() && NextToken().kind != Token::kObjectEnd) {
        for (;;) {
            Token& name = NextToken();
            if (name.kind != Token::kString) {
                throw ParseException("Unexpected token: " + name.text, name.begin, name.end);
            }
            ++m_nNextToken;
            ExpectToken(Token::kMemberAssign);

            UnknownElement element;
            ParseValue(element, depth);

            bool duplicate;
            if (object.m_Members.size() < kIndexedFrom) {
                duplicate = object.FindMember(name.text) != object.End();
            } else {
                if (names.empty()) {
                    names.reserve(object.m_Members.size() * 2);
                    for (const Object::Member& member : object.m_Members) {
                        names.insert(member.name);
                    }
                }
                duplicate = names.count(name.text) != 0;
            }
            if (duplicate) {
                throw ParseException("Duplicate object member token: " + name.text, name.begin, name.end);
            }
            object.m_Members.emplace_back(std::move(name.text), std::move(element));
            if (!names.empty()) {
                names.insert(object.m_Members.back().name);
            }

            if (!AtEnd() && NextToken().kind == Token::kNextElement) {
                ++m_nNextToken;
                continue;
            }
            break;
        }
    }
    ExpectToken(Token::kObjectEnd);
}

void Reader::ParseArray(Array& array, int depth)
{
    ExpectToken(Token::kArrayBegin);
    if (!AtEnd() && NextToken().kind != Token::kArrayEnd) {
        for (;;) {
            UnknownElement& element = *array.Insert(UnknownElement());
            ParseValue(element, depth);
            if (!AtEnd() && NextToken().kind == Token::kNextElement) {
                ++m_nNextToken;
                continue;
            }
            break;
        }
    }
    ExpectToken(Token::kArrayEnd);
}

void Reader::ParseString(String& string)
{
    string.Value() = std::move(ExpectToken(Token::kString).text);
}

void Reader::ParseNumber(Number& number)
{
    const Token& token = ExpectToken(Token::kNumber);
    const NumberExtraction extraction = ExtractNumber(token.text.data(), token.text.size());
    if (extraction.used < token.text.size() || (!extraction.valid && !extraction.overflow)) {
        size_t at = extraction.used < token.text.size() ? extraction.used : extraction.validLength;
        if (at >= token.text.size()) {
            at = 0;
        }
        throw ParseException(std::string("Unexpected character in NUMBER token: ") + token.text[at], token.begin,
                             token.end);
    }
    if (extraction.overflow) {
        throw ParseException("Number out of range in NUMBER token: " + token.text, token.begin, token.end);
    }
    number.Value() = extraction.value;
}

void Reader::ParseBoolean(Boolean& boolean)
{
    boolean.Value() = ExpectToken(Token::kBoolean).text == "true";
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
