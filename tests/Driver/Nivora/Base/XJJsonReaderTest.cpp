/*
 * Feeds JSON text to the reader and checks the resulting tree, the exception type and the position
 * the exception carries. Small helpers parse a string, then either read one value out of the
 * element or write the element back as compact text, so a single string comparison covers kinds,
 * nesting and member order. Most tests loop over a table of inputs. Failures come in two kinds:
 * scan errors, where characters form no token, and parse errors, where tokens are in the wrong
 * place; the two differ in what they leave in the target element.
 */
#include "Base/XJJsonReader.h"
#include "Base/XJJsonWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <locale>
#include <sstream>
#include <string>

namespace {

// Passes pointer and size, so zero bytes inside the text would count as input. Nothing is caught
// here: reader exceptions go straight to the test that expects them.
json::UnknownElement Parse(const std::string& text)
{
    json::UnknownElement element;
    json::Reader::Read(element, text.data(), text.size());
    return element;
}

// Goes through the writer without indentation, so layout in the input can't affect a comparison. A
// writer fault would show up in these reader tests too.
std::string Compact(const json::UnknownElement& element)
{
    std::ostringstream out;
    json::Writer::Write(element, out, false);
    return out.str();
}

// Hands out a reference, so the element must outlive its use. Calling it on a temporary is fine
// within one full expression, as in TextOf(Parse(x)) inside an EXPECT_EQ.
const std::string& TextOf(const json::UnknownElement& element)
{
    return static_cast<const json::String&>(element).Value();
}

double NumberOf(const json::UnknownElement& element)
{
    return static_cast<const json::Number&>(element).Value();
}

// Nested(2) gives "[[]]": the innermost array is empty, so depth is exactly the number of arrays
// open at once.
std::string Nested(int depth)
{
    return std::string(static_cast<size_t>(depth), '[') + std::string(static_cast<size_t>(depth), ']');
}

}  // namespace

TEST(XJJsonReader, ScanErrorsNameTheInputPosition)
{
    struct Case {
        std::string input;
        std::string message;
        int line, column, offset;
    } cases[] = {
        {"tru", "Expected string: true", 0, 3, 3},
        {"[fals]", "Expected string: false", 0, 5, 5},
        {"nul", "Expected string: null", 0, 3, 3},
        {"trueX", "Unexpected character in stream: X", 0, 4, 4},
        {"+1", "Unexpected character in stream: +", 0, 0, 0},
        {".5", "Unexpected character in stream: .", 0, 0, 0},
        {"[1,\n 'a']", "Unexpected character in stream: '", 1, 1, 5},
        {"\"abc", "Expected string: \"", 0, 4, 4},
        {"\"ab\\", "Expected string: \"", 0, 4, 4},
        {"\"\\u12", "Expected string: \"", 0, 5, 5},
        {"\"\\x\"", "Unrecognized escape sequence found in string: \\x", 0, 3, 3},
        {"\"\\u12g4\"", "Unrecognized hexadecimal character found in string: g", 0, 6, 6},
        {"\"\\ude00\"", "Unexpected unicode low surrogate found in string: 0", 0, 7, 7},
        {"\"\\ud83dx\"", "Missing unicode low surrogate in string: x", 0, 8, 8},
        {"\"\\ud83d\\n\"", "Missing unicode low surrogate in string: n", 0, 9, 9},
        {"\"\\ud83d\\ud83d\"", "Missing unicode low surrogate in string: d", 0, 13, 13},
        {"\"\\ud83d\\u0041\"", "Missing unicode low surrogate in string: 1", 0, 13, 13},
        // A high surrogate right before the closing quote is not dropped silently.
        {"\"\\ud83d\"", "Missing unicode low surrogate in string: \"", 0, 7, 7},
        // A raw newline in a string counts as a line.
        {"\"a\nb\" x", "Unexpected character in stream: x", 1, 3, 6},
        // A scan error wins over a parse error earlier in the text.
        {"] \"\\q\"", "Unrecognized escape sequence found in string: \\q", 0, 5, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        try {
            Parse(c.input);
            // Records the failure without leaving the test, so the remaining rows still run. An
            // exception of another type isn't caught here and would end the loop.
            ADD_FAILURE() << "accepted";
        } catch (const json::Reader::ScanException& e) {
            // One side is a std::string, so this compares the characters and not two pointers.
            EXPECT_EQ(e.what(), c.message);
            EXPECT_EQ(e.m_Position.m_nLine, c.line);
            EXPECT_EQ(e.m_Position.m_nColumn, c.column);
            EXPECT_EQ(e.m_Position.m_nOffset, c.offset);
        }
    }
}

TEST(XJJsonReader, ParseErrorsNameTheToken)
{
    // The offsets form a half-open range around the whole token, quotes included: the second "a"
    // in {"a":1,"a":2} covers 7 to 10. When the text ends too early the range is that of the last
    // token, 1 to 2 for "[1", and with no token at all both offsets equal the text length.
    struct Case {
        std::string input;
        std::string message;
        int beginOffset, endOffset;
    } cases[] = {
        {"1.2.3", "Unexpected character in NUMBER token: .", 0, 5},
        {"[1-2]", "Unexpected character in NUMBER token: -", 1, 4},
        {"-", "Unexpected character in NUMBER token: -", 0, 1},
        {"[1e]", "Unexpected character in NUMBER token: e", 1, 3},
        {"[2E+]", "Unexpected character in NUMBER token: E", 1, 4},
        {"1e400", "Number out of range in NUMBER token: 1e400", 0, 5},
        {"[-1e400]", "Number out of range in NUMBER token: -1e400", 1, 7},
        {"[1,]", "Unexpected token: ]", 3, 4},
        {"[1 2]", "Unexpected token: 2", 3, 4},
        {"{\"a\":1,}", "Unexpected token: }", 7, 8},
        {"{\"a\"}", "Unexpected token: }", 4, 5},
        {"{1:2}", "Unexpected token: 1", 1, 2},
        {"]", "Unexpected token: ]", 0, 1},
        {"{\"a\":1,\"a\":2}", "Duplicate object member token: a", 7, 10},
        {"[1] 2", "Expected End of token stream; found 2", 4, 5},
        {"[1", "Unexpected end of token stream", 1, 2},
        {"{\"a\":", "Unexpected end of token stream", 4, 5},
        {"", "Unexpected end of token stream", 0, 0},
        {" \n ", "Unexpected end of token stream", 3, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        try {
            Parse(c.input);
            ADD_FAILURE() << "accepted";
        } catch (const json::Reader::ParseException& e) {
            EXPECT_EQ(e.what(), c.message);
            EXPECT_EQ(e.m_TokenBegin.m_nOffset, c.beginOffset);
            EXPECT_EQ(e.m_TokenEnd.m_nOffset, c.endOffset);
        }
    }
}

TEST(XJJsonReader, DuplicateNamesAreFoundInLargeObjectsToo)
{
    // The text is left open after a trailing comma, so each variant below only has to add one more
    // member and the closing brace.
    std::string text = "{";
    for (int i = 0; i < 200; ++i) {
        text += "\"m" + std::to_string(i) + "\":" + std::to_string(i) + ",";
    }
    const std::string unique = text + "\"last\":0}";
    const std::string repeated = text + "\"m3\":0}";

    const json::UnknownElement element = Parse(unique);
    // Refers to the object held by the element, which is why the parsed result needs a named
    // variable.
    const json::Object& object = element;
    ASSERT_EQ(object.Size(), 201u);
    int i = 0;
    for (const json::Object::Member& member : object) {
        // Members must come back in source order. Index 200 is the extra member "last", which
        // doesn't follow the numbered pattern.
        if (i < 200) {
            EXPECT_EQ(member.name, "m" + std::to_string(i));
            EXPECT_EQ(NumberOf(member.element), i);
        }
        ++i;
    }

    try {
        Parse(repeated);
        FAIL() << "accepted";
    } catch (const json::Reader::ParseException& e) {
        EXPECT_STREQ(e.what(), "Duplicate object member token: m3");
        // The repeated name starts right behind the shared text, so its opening quote sits at
        // offset text.size().
        EXPECT_EQ(e.m_TokenBegin.m_nOffset, static_cast<int>(text.size()));
    }
}

TEST(XJJsonReader, StringEscapesDecodeToUtf8)
{
    // Expected bytes are a std::string so that a zero byte can be held; built from a plain
    // literal, the string would end before it. Surrogate pairs join into one code point: d83d and
    // de00 give 0x10000 + 0x3d * 0x400 + 0x200 = 0x1f600, four bytes in UTF-8. The pair 07ff and
    // 0800 is the edge between two and three bytes.
    struct Case {
        std::string input;
        std::string bytes;
    } cases[] = {
        {"\"\\u00e9\"", "\xC3\xA9"},
        {"\"\\u00E9\"", "\xC3\xA9"},
        {"\"\\ud83d\\ude00\"", "\xF0\x9F\x98\x80"},
        {"\"\\uD834\\uDD1E\"", "\xF0\x9D\x84\x9E"},
        {"\"\\udbff\\udfff\"", "\xF4\x8F\xBF\xBF"},
        {"\"\\u20ac\"", "\xE2\x82\xAC"},
        {"\"\\u07ff\\u0800\"", "\xDF\xBF\xE0\xA0\x80"},
        {"\"\\u0041\\u007f\"", "A\x7F"},
        {"\"\\u0000\"", std::string(1, '\0')},
        {"\"\\\"\\\\\\/\\b\\f\\n\\r\\t\"", "\"\\/\b\f\n\r\t"},
        {"\"raw\ttab\nnewline\x01\"", "raw\ttab\nnewline\x01"},
        {"\"\xF0\x9F\x98\x80\xFF\"", "\xF0\x9F\x98\x80\xFF"},  // bytes pass unchanged
        {"\"\"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(TextOf(Parse(c.input)), c.bytes);
    }
}

TEST(XJJsonReader, NumbersAreReadAsStreamExtractionReadsThem)
{
    struct Case {
        std::string input;
        double value;
    } cases[] = {
        {"0", 0.0},
        {"-12", -12.0},
        {"1.5e3", 1500.0},
        {"1E+2", 100.0},
        {"2.5e-1", 0.25},
        {"0.1", 0.1},
        {"012", 12.0},  // leading zeros and a bare point are taken by the extraction
        {"1.", 1.0},
        {"-.5", -0.5},
        {"123456789012345678901234567890", 123456789012345678901234567890.0},
        {"1e-400", 0.0},  // below the smallest double: rounds to zero
        {"4.9406564584124654e-324", 4.9406564584124654e-324},
        {"1.7976931348623157e308", 1.7976931348623157e308},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        // Compares exactly, with no tolerance, so a result that is off in the last bit fails.
        EXPECT_EQ(NumberOf(Parse(c.input)), c.value);
    }
    // -0.0 == 0.0 holds, so an equality check could not notice a lost sign.
    EXPECT_TRUE(std::signbit(NumberOf(Parse("-0"))));
}

// The fast number path must take exactly the bytes that stream extraction
// takes and produce the same value; compared over every short text.
TEST(XJJsonReader, NumberExtractionMatchesTheStream)
{
    const char alphabet[] = "019.eE-+";
    // Leaves out the terminating zero of the array, which gives 8 symbols.
    const size_t symbols = sizeof alphabet - 1;
    std::istringstream stream;
    // Keeps the reference independent of the global locale, whose decimal point or digit grouping
    // could change what is extracted.
    stream.imbue(std::locale::classic());
    size_t compared = 0;
    for (size_t length = 1; length <= 5; ++length) {
        size_t total = 1;
        for (size_t i = 0; i < length; ++i) {
            total *= symbols;
        }
        std::string text(length, ' ');
        // Each n stands for one text, its base-8 digits picking the symbols, lowest digit first.
        // For length 2, n = 10 gives digits 2 and 1 and so the text "91". Lengths 1 to 5 make 8 +
        // 64 + 512 + 4096 + 32768 = 37448 texts.
        for (size_t n = 0; n < total; ++n) {
            size_t k = n;
            for (size_t i = 0; i < length; ++i) {
                text[i] = alphabet[k % symbols];
                k /= symbols;
            }
            // Setting a new string doesn't reset the state bits; an end-of-file or fail bit from
            // the previous text would make the next extraction fail at once.
            stream.clear();
            stream.str(text);
            double streamValue = 0.0;
            stream >> streamValue;
            // Has to be saved before the next clear, which is needed because tellg returns -1 on a
            // stream that has failed or reached its end.
            const bool streamFailed = stream.fail();
            stream.clear();
            const std::streamoff taken = stream.tellg();

            const json::Reader::NumberExtraction mine = json::Reader::ExtractNumber(text.data(), text.size());
            ASSERT_EQ(static_cast<std::streamoff>(mine.used), taken) << text;
            ASSERT_EQ(mine.valid, !streamFailed) << text;
            if (mine.valid) {
                // Compares the bytes and not the values, so that 0.0 and -0.0 count as different.
                ASSERT_EQ(std::memcmp(&mine.value, &streamValue, sizeof(double)), 0) << text;
            }
            ++compared;
        }
    }
    EXPECT_GT(compared, 0u);

    // Values at the edges of the double range. Half of the smallest double is about 2.47e-324, so
    // 2.4e-324 rounds to zero and 2.5e-324 up to the smallest double.
    for (const char* text : {"1e400", "-1e309", "123123e100000", "1e-400", "2.4e-324", "2.5e-324"}) {
        stream.clear();
        stream.str(text);
        double streamValue = 0.0;
        stream >> streamValue;
        const json::Reader::NumberExtraction mine = json::Reader::ExtractNumber(text, std::strlen(text));
        EXPECT_EQ(mine.valid, !stream.fail()) << text;
        // All of these texts are well-formed numbers, so an overflow is the one reason left for
        // the stream to fail.
        EXPECT_EQ(mine.overflow, stream.fail()) << text;
        if (mine.valid) {
            EXPECT_EQ(mine.value, streamValue) << text;
        }
    }
}

TEST(XJJsonReader, DocumentsKeepOrderKindsAndPositionsOfLaterLines)
{
    // Mixes every white space byte the reader skips, vertical tab and form feed included, between
    // tokens of all kinds.
    const json::UnknownElement element =
        Parse(" {\r\n \"name\" : \"x\",\t\"list\": [1, true, false, null, {}, [], \"\"],\n"
              "\"nested\":{\"a\":{\"b\":[[-1.25]]}}\v\f}\n");
    EXPECT_EQ(Compact(element),
              "{\"name\":\"x\",\"list\":[1,true,false,null,{},[],\"\"],\"nested\":{\"a\":{\"b\":[[-1.25]]}}}");

    // A document may be a bare scalar; it need not be an object or array.
    for (const char* scalar : {"true", "false", "null", "\"s\"", "-3"}) {
        EXPECT_EQ(Compact(Parse(scalar)), scalar);
    }
}

TEST(XJJsonReader, NestingIsBoundedWithoutExhaustingTheStack)
{
    EXPECT_NO_THROW(Parse(Nested(json::Reader::kMaxNestingDepth)));
    std::string objects;
    for (int i = 0; i < json::Reader::kMaxNestingDepth; ++i) {
        objects += "{\"a\":";
    }
    // The innermost value is a number and opens no level, so the text is exactly as deep as the
    // limit allows.
    objects += "1" + std::string(static_cast<size_t>(json::Reader::kMaxNestingDepth), '}');
    EXPECT_NO_THROW(Parse(objects));

    // Each text goes over the limit: one array too many, a long run of brackets that never close,
    // and the accepted object text wrapped once more. The second must stop at the limit and not at
    // the missing end.
    for (const std::string& deep :
         {Nested(json::Reader::kMaxNestingDepth + 1), std::string(1000000, '['), "{\"a\":" + objects + "}"}) {
        try {
            Parse(deep);
            ADD_FAILURE() << "accepted " << deep.size() << " bytes";
        } catch (const json::Reader::ParseException& e) {
            // Searching backwards from position 0 can match only at the start, so this checks the
            // prefix and leaves the rest of the message open.
            EXPECT_EQ(std::string(e.what()).rfind("Maximum nesting depth exceeded: ", 0), 0u) << e.what();
            // The error points at the first bracket beyond the limit. Arrays use one character per
            // level, objects the five characters {"a": per level, hence the factor.
            EXPECT_EQ(e.m_TokenBegin.m_nOffset,
                      deep[0] == '[' ? json::Reader::kMaxNestingDepth : 5 * json::Reader::kMaxNestingDepth);
        }
    }
}

TEST(XJJsonReader, ElementKeepsWhatWasParsedBeforeTheError)
{
    json::UnknownElement element;
    const std::string text = "{\"a\":1,\"b\":[2,}";
    EXPECT_THROW(json::Reader::Read(element, text.data(), text.size()), json::Reader::ParseException);
    // "b" failed inside its value, so only "a" became a member.
    EXPECT_EQ(Compact(element), "{\"a\":1}");

    json::UnknownElement array;
    const std::string arrayText = "[1,\"x\",]";
    EXPECT_THROW(json::Reader::Read(array, arrayText.data(), arrayText.size()), json::Reader::ParseException);
    // An array differs from an object here: the slot for the third value already exists when the
    // error is found, and stays null.
    EXPECT_EQ(Compact(array), "[1,\"x\",null]");
}

TEST(XJJsonReader, AScanErrorLeavesTheElementAsItWas)
{
    // The fault lies behind values that are already well formed: a fresh
    // element stays Null, one that held a document keeps it.
    const std::string text = "{\"a\":[1,\"x\",true],\"b\":{\"c\":2}, \"d\": @}";
    json::UnknownElement fresh;
    EXPECT_THROW(json::Reader::Read(fresh, text.data(), text.size()), json::Reader::ScanException);
    EXPECT_EQ(Compact(fresh), "null");

    json::UnknownElement held = Parse("{\"kept\":[1,2]}");
    EXPECT_THROW(json::Reader::Read(held, text.data(), text.size()), json::Reader::ScanException);
    EXPECT_EQ(Compact(held), "{\"kept\":[1,2]}");

    // Also when the structure failed first, before the scan error.
    const std::string both = "[1,2 3, \"\\q\"]";
    // Both elements have already been through one failed read, so this also shows that repeated
    // failures leave no trace. The fault at 3 alone would be a ParseException and could leave a
    // partial array.
    EXPECT_THROW(json::Reader::Read(fresh, both.data(), both.size()), json::Reader::ScanException);
    EXPECT_EQ(Compact(fresh), "null");
    EXPECT_THROW(json::Reader::Read(held, both.data(), both.size()), json::Reader::ScanException);
    EXPECT_EQ(Compact(held), "{\"kept\":[1,2]}");
}

TEST(XJJsonReader, ReadsFromAStream)
{
    std::istringstream stream("[\n  {\"k\": \"v\"},\n  2\n]\n");
    json::UnknownElement element;
    json::Reader::Read(element, stream);
    EXPECT_EQ(Compact(element), "[{\"k\":\"v\"},2]");

    std::istringstream bad("[\n1,\n?]");
    try {
        json::Reader::Read(element, bad);
        FAIL() << "accepted";
    } catch (const json::Reader::ScanException& e) {
        EXPECT_EQ(e.m_Position.m_nLine, 2);
        EXPECT_EQ(e.m_Position.m_nColumn, 0);
        EXPECT_EQ(e.m_Position.m_nOffset, 5);
    }
}

TEST(XJJsonReader, ParseJsonTextTakesExactlyTheGivenBytes)
{
    EXPECT_EQ(Compact(ParseJsonText(nullptr, 10)), "null");
    // The one byte given is the literal's terminating zero. A text whose first byte is zero yields
    // Null, even with an array behind it as in the next check.
    EXPECT_EQ(Compact(ParseJsonText("", 1)), "null");
    EXPECT_EQ(Compact(ParseJsonText("\0[1]", 4)), "null");
    // No byte is read from an empty buffer.
    EXPECT_EQ(Compact(ParseJsonText("[1]", 0)), "null");
    // Bytes behind the given length are ignored, although they would be an error if they were
    // read.
    EXPECT_EQ(Compact(ParseJsonText("[1]xyz", 3)), "[1]");
    EXPECT_EQ(Compact(ParseJsonText("{\"a\":\"b\"}", 9)), "{\"a\":\"b\"}");

    // Errors reach the caller as json::Exception.
    EXPECT_THROW(ParseJsonText("[1] [2]", 7), json::Exception);
    // The length cuts off the closing bracket. Blank text in the next check is also an error,
    // unlike a length of 0, which gives Null.
    EXPECT_THROW(ParseJsonText("[1]", 2), json::Reader::ParseException);
    EXPECT_THROW(ParseJsonText("   ", 3), json::Reader::ParseException);
    // A negative length must end in an exception and not be taken as a huge unsigned size.
    EXPECT_THROW(ParseJsonText("[1]", -1), json::Exception);
    try {
        ParseJsonText("[1] [2]", 7);
    } catch (const json::Exception& e) {
        // The message ends with the first surplus token, here the bracket that opens the second
        // array.
        EXPECT_STREQ(e.what(), "Expected End of token stream; found [");
    }
}
