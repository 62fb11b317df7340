/*
 * Checks the exact text the writer produces, then that the reader takes it back. Elements are
 * built in memory, written to a string stream and compared with literals, with printf output for
 * numbers, or with the element parsed from the text. Number tests cover digits, notation and
 * independence from the stream's locale and flags; string tests cover escaping and the replacement
 * of broken UTF-8. Random inputs come from engines with fixed seeds, so each run draws the same
 * engine sequence.
 */
#include "Base/XJJsonWriter.h"
#include "Base/XJJsonReader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <locale>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Takes an element, but callers also pass bool, double or json::Array directly; the implicit
// conversion makes a temporary that lives until the call returns.
std::string Written(const json::UnknownElement& element, bool indent)
{
    std::ostringstream out;
    json::Writer::Write(element, out, indent);
    return out.str();
}

json::UnknownElement Example()
{
    json::UnknownElement element;
    // Subscripts on a fresh element create what they name: a string makes it an object, an index
    // an array. The cast below does the same for "b" without adding a member, which is why it is
    // written as {}.
    element["a"][0] = 1;
    element["a"][1] = "x";
    (void)static_cast<json::Object&>(element["b"]);
    return element;
}

// Counts the flushes that reach the stream buffer.
class SyncCounter : public std::stringbuf {
public:
    int syncs = 0;

protected:
    // Flushing an ostream ends up here through pubsync. The base result is passed on because a
    // return of -1 would set badbit on the stream.
    int sync() override
    {
        ++syncs;
        return std::stringbuf::sync();
    }
};

// A locale that writes numbers with a decimal comma.
class CommaPoint : public std::numpunct<char> {
protected:
    char do_decimal_point() const override { return ','; }
};

}  // namespace

TEST(XJJsonWriter, IndentedAndCompactLayout)
{
    const json::UnknownElement element = Example();
    EXPECT_EQ(Written(element, true), "{\n"
                                      "\t\"a\" : [\n"
                                      "\t\t1,\n"
                                      "\t\t\"x\"\n"
                                      "\t],\n"
                                      "\t\"b\" : {}\n"
                                      "}");
    EXPECT_EQ(Written(element, false), "{\"a\":[1,\"x\"],\"b\":{}}");

    EXPECT_EQ(Written(json::Array(), true), "[]");
    EXPECT_EQ(Written(json::Object(), true), "{}");
    EXPECT_EQ(Written(json::Null(), true), "null");
    EXPECT_EQ(Written(true, true), "true");
    EXPECT_EQ(Written(false, false), "false");

    json::UnknownElement nested;
    // Two indices on an empty element make an array within an array, which shows that indentation
    // grows by one tab per level.
    nested[0][0] = json::Null();
    EXPECT_EQ(Written(nested, true), "[\n\t[\n\t\tnull\n\t]\n]");

    // Containers can be written without wrapping them in an element.
    std::ostringstream out;
    // The inner cast to a const element selects the const conversion, so the object is only read
    // from the element.
    json::Writer::Write(static_cast<const json::Object&>(static_cast<const json::UnknownElement&>(element)), out,
                        false);
    EXPECT_EQ(out.str(), "{\"a\":[1,\"x\"],\"b\":{}}");
}

TEST(XJJsonWriter, EachIndentedLineIsFlushed)
{
    // Declared before the stream, which only borrows the buffer and doesn't own it.
    SyncCounter buffer;
    std::ostream out(&buffer);
    json::Writer::Write(Example(), out, true);
    // The flush count means little unless the whole document arrived, so the size is checked
    // first.
    EXPECT_EQ(buffer.str().size(), Written(Example(), true).size());
    EXPECT_EQ(buffer.syncs, 7);  // six line ends and the end of the document
}

TEST(XJJsonWriter, NumbersWithTwentySignificantDigits)
{
    // Twenty digits show the double that is really stored, so 0.1 gets its tail of 555. Trailing
    // zeros are dropped, which leaves 3 as "3". The exponent form starts at 1e20 and above, and
    // below 1e-4.
    struct Case {
        double value;
        const char* text;
    } cases[] = {
        {0.1, "0.10000000000000000555"},
        {3, "3"},
        {1e21, "1e+21"},
        {-0.0, "-0"},
        {-2.5, "-2.5"},
        {1e-7, "9.9999999999999995475e-08"},
        {123456789012.0, "123456789012"},
        {5e-324, "4.9406564584124654418e-324"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Written(c.value, false), c.text);
    }
}

// Whole numbers take a shorter path; every number must still read as %.20g.
TEST(XJJsonWriter, NumbersMatchPrintfWithTwentyDigits)
{
    // Whole numbers around the digit limits: 1e19 has 20 digits and is written out, while 1e20
    // needs 21 and becomes 1e+20. Some literals have no exact double, such as 9007199254740993,
    // which is stored as 9007199254740992; the expected text is made from the same double, so this
    // does no harm.
    std::vector<double> values = {0.0,
                                  -0.0,
                                  1.0,
                                  -1.0,
                                  9007199254740993.0,
                                  1e17,
                                  99999999999999999.0,
                                  999999999999999999.0,
                                  1e18,
                                  -1e18,
                                  1e19,
                                  1e20,
                                  123456789012345678.0,
                                  0.5,
                                  1e-5,
                                  1e-300,
                                  1.7976931348623157e308};
    std::mt19937_64 random(20240611);
    for (int i = 0; i < 20000; ++i) {
        uint64_t bits = random();
        double value;
        // Copies the bits unchanged, which reaches every exponent, very small numbers included.
        std::memcpy(&value, &bits, sizeof value);
        // NaN and infinity are left out because the writer gives null for them and printf does
        // not.
        if (std::isfinite(value)) {
            values.push_back(value);
        }
        // Shifting right by 0 to 63 bits spreads the whole numbers over all magnitudes, negative
        // ones included.
        values.push_back(static_cast<double>(static_cast<int64_t>(random()) >> (random() % 64)));
        // A whole number below 100000 divided by a power of two up to 2^29: fractions with few
        // significant bits, which a double holds exactly.
        values.push_back(std::ldexp(static_cast<double>(random() % 100000), -static_cast<int>(random() % 30)));
        // Fractions as instruments report them, and full mantissas from 1e-12 to 1e12.
        values.push_back(static_cast<double>(static_cast<int64_t>(random() % 2000000001) - 1000000000) / 1e6);
        // The top 52 random bits divided by 2^52 give a fraction from 0 up to 1; with 1 added they
        // fill the mantissa, and the exponent runs from -40 to 39.
        values.push_back(std::ldexp(1.0 + static_cast<double>(random() >> 12) / 4503599627370496.0,
                                    static_cast<int>(random() % 80) - 40));
    }
    // The 21st digit an exact 5 (rounds to even), the switch to the exponent
    // form below 1e-4, and neighbours of powers of ten.
    for (double value : {1.0 + std::ldexp(1.0, -20), 1.0 + 3 * std::ldexp(1.0, -20), 1e-4, 9.9999999999999991e-5, 1e-3,
                         0.01, 0.1, 10.5, 1e15 + 0.5}) {
        // 1 + 2^-20 is 1.00000095367431640625, 21 digits ending in 5. The digit before is an even
        // 2, so it rounds down to ...4062. With 3 * 2^-20 the number ends in 875, and the odd 7
        // rounds up to give ...88.
        values.push_back(value);
        // The closest doubles on either side. Next to a tie they must round by their own digits,
        // and next to a power of ten they may have another exponent.
        values.push_back(std::nextafter(value, 0.0));
        values.push_back(std::nextafter(value, 1e300));
        values.push_back(-value);
    }
    for (double value : values) {
        char expected[64];
        std::snprintf(expected, sizeof expected, "%.20g", value);
        // Stops at the first mismatch, as a fault could otherwise repeat for many of the roughly
        // 100000 values.
        ASSERT_EQ(Written(value, false), expected);
    }
}

TEST(XJJsonWriter, NumbersIgnoreTheLocaleAndLeaveTheStreamAsItWas)
{
    std::ostringstream out;
    // The locale takes over the facet and deletes it along with the last locale that uses it, so
    // the bare new needs no delete.
    out.imbue(std::locale(std::locale::classic(), new CommaPoint));
    out.precision(3);
    out << std::hex;
    json::UnknownElement element;
    element[0] = 0.5;
    element[1] = "\xC3\xA9";
    json::Writer::Write(element, out, false);
    EXPECT_EQ(out.str(), "[0.5,\"\\u00e9\"]");
    EXPECT_EQ(out.precision(), 3);
    // Only the number base bits are compared. Together with the precision this shows that the
    // writer put back what it changed for its own output.
    EXPECT_EQ(out.flags() & std::ios_base::basefield, std::ios_base::hex);

    // A caller's fixed notation is kept; the digits stay those of the C locale.
    std::ostringstream fixed;
    fixed.imbue(std::locale(std::locale::classic(), new CommaPoint));
    fixed << std::fixed;
    json::Writer::Write(json::UnknownElement(3.0), fixed, false);
    // With fixed notation the precision of 20 counts decimals and not significant digits, hence 20
    // zeros, and a point in spite of the comma locale.
    EXPECT_EQ(fixed.str(), "3.00000000000000000000");
}

TEST(XJJsonWriter, StringEscapes)
{
    struct Case {
        std::string bytes;
        std::string written;
    } cases[] = {
        {"plain / text", "\"plain / text\""},
        {"\"q\" \\b", "\"\\\"q\\\" \\\\b\""},
        {"\b\t\n\f\r", "\"\\b\\t\\n\\f\\r\""},
        // Other control bytes are not allowed raw in JSON text.
        {"\x01", "\"\\u0001\""},
        {std::string("a\0b", 3), "\"a\\u0000b\""},
        {"\x1F\x0B", "\"\\u001f\\u000b\""},
        {"\x7F", "\"\x7F\""},
        {"\xC3\xA9", "\"\\u00e9\""},
        {"\xDF\xBF", "\"\\u07ff\""},
        {"\xE2\x82\xAC", "\"\\u20ac\""},
        {"\xEF\xBF\xBF", "\"\\uffff\""},
        {"\xF0\x9F\x98\x80", "\"\xF0\x9F\x98\x80\""},
        {"\xF4\x8F\xBF\xBF", "\"\xF4\x8F\xBF\xBF\""},
        // Bytes that are no UTF-8 become U+FFFD, one per broken piece: never a
        // lone surrogate (ED BC BC) or the character an overlong form decodes to.
        {"\xC3", "\"\\ufffd\""},
        {"\xC3"
         "A",
         "\"\\ufffdA\""},
        {"\xE2\x82", "\"\\ufffd\""},
        {"\xE2\x82"
         "A",
         "\"\\ufffdA\""},
        {"\x80\xBF", "\"\\ufffd\\ufffd\""},
        {"\xED\xBC\xBC", "\"\\ufffd\\ufffd\\ufffd\""},
        {"\xED\xA0\x80\xED\xB0\x80", "\"\\ufffd\\ufffd\\ufffd\\ufffd\\ufffd\\ufffd\""},
        {"\xC0\xA8", "\"\\ufffd\\ufffd\""},
        {"\xC1\xBF", "\"\\ufffd\\ufffd\""},
        {"\xE0\x80\xAF", "\"\\ufffd\\ufffd\\ufffd\""},
        {"\xF0\x80\x80\xAF", "\"\\ufffd\\ufffd\\ufffd\\ufffd\""},
        {"\xF4\x90\x80\x80", "\"\\ufffd\\ufffd\\ufffd\\ufffd\""},
        {"\xF0\x9F\x98"
         "x",
         "\"\\ufffdx\""},
        {"\xF8\xFF", "\"\\ufffd\\ufffd\""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Written(json::UnknownElement(c.bytes), false), c.written) << c.written;
    }

    // Member names follow the same rules.
    json::UnknownElement element;
    element["t\tn\x02"] = 1;
    EXPECT_EQ(Written(element, true), "{\n\t\"t\\tn\\u0002\" : 1\n}");
}

TEST(XJJsonWriter, NonFiniteNumbersAreNull)
{
    json::UnknownElement element;
    element[0] = std::nan("");
    element[1] = HUGE_VAL;
    element[2] = -HUGE_VAL;
    element[3] = 1.5;
    EXPECT_EQ(Written(element, false), "[null,null,null,1.5]");

    // Also with the stream set to a notation of the caller's.
    std::ostringstream out;
    out << std::scientific;
    // The stream's scientific flag must not lead to printing "-inf", which is not JSON.
    json::Writer::Write(json::UnknownElement(json::Number(-HUGE_VAL)), out, false);
    EXPECT_EQ(out.str(), "null");
}

// Whatever bytes a string holds, the text written reads back (invalid
// sequences as U+FFFD, everything else unchanged).
TEST(XJJsonWriter, AnyBytesGiveTextTheReaderTakes)
{
    std::mt19937 random(43);
    for (int round = 0; round < 2000; ++round) {
        // Lengths from 0 to 11, filled below with bytes from 0x80 to 0xFF, so most strings are
        // broken UTF-8 with a valid sequence here and there.
        std::string bytes(random() % 12, '\0');
        for (char& b : bytes) {
            b = static_cast<char>(0x80 + random() % 0x80);
        }
        const std::string text = Written(json::UnknownElement(bytes), false);
        json::UnknownElement back;
        // Asks only that the reader accepts the text; the content may differ from the input
        // because of the replacements.
        ASSERT_NO_THROW(json::Reader::Read(back, text.data(), text.size())) << text;
    }
}

TEST(XJJsonWriter, WrittenDocumentsReadBackEqual)
{
    std::string allBytes;
    for (int c = 1; c < 0x80; ++c) {
        allBytes += static_cast<char>(c);
    }
    // The zero byte stands in the middle, so code that stopped at it would lose the multi-byte
    // characters behind it and fail the comparison.
    allBytes += std::string(1, '\0') + "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80";

    json::UnknownElement element;
    element["bytes"] = allBytes;
    // Numbers without a short exact decimal form, and one close to each end of the range. 17
    // significant digits are enough to identify a double, so the 20 written must bring back the
    // same value.
    element["numbers"][0] = 0.1;
    element["numbers"][1] = -1e300;
    element["numbers"][2] = 5e-324;
    element["numbers"][3] = 1.0 / 3.0;
    element["flags"][0] = true;
    element["flags"][1] = json::Null();
    element["deep"]["er"]["est"] = json::Array();
    element[""] = json::Object();

    for (bool indent : {true, false}) {
        const std::string text = Written(element, indent);
        // No raw control byte may appear, except the line ends of the layout.
        for (char c : text) {
            // The cast matters where char is signed: the bytes of the four-byte character are
            // written raw and would count as negative, so below 0x20.
            EXPECT_TRUE(static_cast<unsigned char>(c) >= 0x20 || (indent && (c == '\n' || c == '\t')))
                << static_cast<int>(c);
        }
        json::UnknownElement back;
        json::Reader::Read(back, text.data(), text.size());
        // Compares the trees and not the text, so the indented and the compact form must both lead
        // back to the same element.
        EXPECT_TRUE(back == element) << text;
    }
}
