// JSON text to documents: a recursive parser builds the element tree from
// the tokens a tokeniser hands it one at a time, with their positions.
//
// Errors are exceptions derived from json::Exception that name where they
// were found: ScanException (tokeniser, one input position) and
// ParseException (parser, the token's begin and end).
#pragma once

#include "Base/XJJsonElements.h"

#include <cstddef>
#include <cstdint>
#include <istream>
#include <string>
#include <string_view>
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
        ScanException(const std::string& message, const Position& position) : Exception(message), m_Position(position)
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

    // Token kinds, in the order of the token table.
    enum TokenKind {
        kObjectBegin = 0,   // {
        kObjectEnd = 1,     // }
        kArrayBegin = 2,    // [
        kArrayEnd = 3,      // ]
        kNextElement = 4,   // ,
        kMemberAssign = 5,  // :
        kString = 6,        // text: the decoded content without the quotes
        kNumber = 7,        // text: the raw characters
        kBoolean = 8,       // text: true or false
        kNull = 9,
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
    // A token as byte offsets: its extent in the input and its text, which
    // lies in the input or, for strings with escapes, in m_Decoded. Line and
    // column are worked out from the input only when an error names them.
    struct Token {
        TokenKind kind;
        bool decoded;
        uint32_t begin;
        uint32_t end;
        uint32_t textBegin;
        uint32_t textLength;
    };
    Reader(const char* text, size_t length) : m_pText(text), m_nLength(length) {}

    static bool IsNull(const UnknownElement& element);
    Position Locate(size_t offset) const;
    std::string_view TextOf(const Token& token) const;

    // The next token from the input; false at its end.
    bool ScanToken(Token& token);
    // Tokenises what is left, for its scan errors.
    void ScanRest();
    void ExpectText(size_t& at, const char* text) const;
    void ReadQuotedString(size_t& at, Token& token);
    [[noreturn]] void ThrowScan(const std::string& message, size_t at) const;
    [[noreturn]] void ThrowParse(const std::string& message, const Token& token) const;

    bool AtEnd();
    // The token ahead, which stays ahead until consumed.
    const Token& NextToken();
    Token ExpectToken(TokenKind kind);

    void ParseValue(UnknownElement& element, int depth);
    void ParseObject(Object& object, int depth);
    void ParseArray(Array& array, int depth);
    void ParseString(String& string);
    void ParseNumber(Number& number);
    void ParseBoolean(Boolean& boolean);

    const char* m_pText;
    size_t m_nLength;
    size_t m_nAt = 0;  // input offset of the next token to scan
    Token m_Next{};
    bool m_bHasNext = false;
    Token m_LastToken{};  // the last token scanned, for the end-of-stream error
    bool m_bAnyToken = false;
    std::string m_Decoded;  // decoded texts of strings with escapes
};

}  // namespace json

// Parses the first `length` bytes of the text. No text, a length of 0 or a
// text whose first byte is 0 gives Null; a negative length is refused.
// Scan and parse errors reach the caller as json::Exception.
json::UnknownElement ParseJsonText(const char* text, int length);
