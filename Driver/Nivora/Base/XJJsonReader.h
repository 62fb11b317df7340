// JSON text to documents: a tokeniser splits the whole input into tokens with
// their positions, then a recursive parser builds the element tree.
//
// Errors are exceptions derived from json::Exception that name where they
// were found: ScanException (tokeniser, one input position) and
// ParseException (parser, the token's begin and end).
#pragma once

#include "Base/XJJsonElements.h"

#include <cstddef>
#include <istream>
#include <string>
#include <vector>

namespace json {

class Reader {
public:
    // All counted from 0; a newline starts the next line at column 0.
    struct Position {
        int m_nLine = 0;
        int m_nColumn = 0;
        int m_nOffset = 0;
    };
    typedef Position InputLocation;

    class ScanException : public Exception {
    public:
        ScanException(const std::string& message, const Position& position)
            : Exception(message), m_Position(position)
        {
        }
        Position m_Position;
    };

    class ParseException : public Exception {
    public:
        ParseException(const std::string& message, const Position& tokenBegin, const Position& tokenEnd)
            : Exception(message), m_TokenBegin(tokenBegin), m_TokenEnd(tokenEnd)
        {
        }
        Position m_TokenBegin;
        Position m_TokenEnd;
    };

    struct Token {
        enum Kind {
            kObjectBegin = 0,
            kObjectEnd = 1,
            kArrayBegin = 2,
            kArrayEnd = 3,
            kNextElement = 4,
            kMemberAssign = 5,
            kString = 6,   // decoded content without the quotes
            kNumber = 7,   // the raw characters
            kBoolean = 8,
            kNull = 9,
        };
        Kind kind = kNull;
        std::string text;
        Position begin;
        Position end;
    };

    // Arrays and objects nested deeper than this are refused with a
    // ParseException, so that hostile input cannot exhaust the stack.
    static constexpr int kMaxNestingDepth = 512;

    // Parses the whole stream into the element. On an error the element keeps
    // what was parsed up to it.
    static void Read(UnknownElement& element, std::istream& istr);
    static void Read(UnknownElement& element, const char* text, size_t length);

    // Reads a number the way stream extraction into a double (classic locale)
    // does. `used`: bytes the extraction takes; `valid`: those bytes form a
    // complete number within the range of a double; `validLength`: bytes of
    // the longest complete number at the start (where a fault lies when not
    // valid); `overflow`: the number is beyond the range of a double.
    struct NumberExtraction {
        size_t used = 0;
        size_t validLength = 0;
        bool valid = false;
        bool overflow = false;
        double value = 0.0;
    };
    static NumberExtraction ExtractNumber(const char* text, size_t length);

private:
    class InputStream;
    typedef std::vector<Token> Tokens;

    Reader() = default;

    void Tokenize(InputStream& inputStream);
    static void ExpectText(InputStream& inputStream, const char* text);
    static void ReadQuotedString(InputStream& inputStream, std::string& text);
    static void ReadNumberChars(InputStream& inputStream, std::string& text);

    bool AtEnd() const { return m_nNextToken >= m_Tokens.size(); }
    Token& NextToken();
    Token& ExpectToken(Token::Kind kind);

    void ParseValue(UnknownElement& element, int depth);
    void ParseObject(Object& object, int depth);
    void ParseArray(Array& array, int depth);
    void ParseString(String& string);
    void ParseNumber(Number& number);
    void ParseBoolean(Boolean& boolean);

    Tokens m_Tokens;
    size_t m_nNextToken = 0;
    Position m_EndOfInput;
};

}  // namespace json

// Parses the first `length` bytes of the text. No text, a length of 0 or a
// text whose first byte is 0 gives Null; a negative length is refused.
// Scan and parse errors reach the caller as json::Exception.
json::UnknownElement ParseJsonText(const char* text, int length);
