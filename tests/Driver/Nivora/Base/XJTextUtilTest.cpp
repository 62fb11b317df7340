#include "Base/XJTextUtil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

std::vector<std::string> Strings(const std::vector<XJStringA>& parts)
{
    std::vector<std::string> out;
    for (const XJStringA& p : parts)
        out.emplace_back(p.c_str(), static_cast<size_t>(p.GetLength()));
    return out;
}

typedef std::vector<std::string> Parts;

TEST(XJTextUtilSplit, Cases)
{
    const struct {
        const char* text;
        const char* separator;
        bool keep;
        Parts expected;
    } cases[] = {
        {"a,,b,", ",", false, {"a", "", "b"}},
        {"a,,b,", ",", true, {"a,", ",", "b,"}},
        {",a", ",", false, {"", "a"}},
        {"abc", ",", false, {"abc"}},
        {"", ",", false, {}},
        {"", "", false, {""}},
        {"a,b", "", false, {"a,b"}},
        {"a,b", nullptr, false, {"a,b"}},
        {"l1\r\nl2\r\n\r\nl4", "\r\n", false, {"l1", "l2", "", "l4"}},
        {"x--y---z", "--", false, {"x", "y", "-z"}},
        {"M\xC3\xA4rz M\xC3\xA4r", " ", false, {"M\xC3\xA4rz", "M\xC3\xA4r"}},
    };
    for (const auto& c : cases) {
        std::vector<XJStringA> parts{XJStringA("stale")};
        EXPECT_EQ(SplitString(c.text, parts, c.separator, c.keep), static_cast<int>(c.expected.size())) << c.text;
        EXPECT_EQ(Strings(parts), c.expected) << c.text;
        XJStringA text(c.text);
        EXPECT_EQ(SplitString(text, parts, c.separator, c.keep), static_cast<int>(c.expected.size())) << c.text;
        EXPECT_EQ(Strings(parts), c.expected) << c.text;
    }
    std::vector<XJStringA> parts{XJStringA("stale")};
    EXPECT_EQ(SplitString(static_cast<const char*>(nullptr), parts, ",", false), 0);
    EXPECT_TRUE(parts.empty());
}

TEST(XJTextUtilSplit, StringObjectKeepsBytesBehindAZero)
{
    const char bytes[] = {'a', ',', 0, 'b', ',', 'c'};
    XJStringA text(bytes, sizeof bytes);
    std::vector<XJStringA> parts;
    ASSERT_EQ(SplitString(text, parts, ",", false), 3);
    EXPECT_EQ(parts[1].GetLength(), 2);
    EXPECT_EQ(std::memcmp(parts[1].c_str(), "\0b", 2), 0);
}

TEST(XJTextUtilNumbers, ExtractIntegers)
{
    const struct {
        const char* text;
        std::vector<int> expected;
    } cases[] = {
        {"1-2", {1, -2}}, {"a+b", {}},     {"x=12, y=-7;z=+3", {12, -7, 3}},
        {"--5", {-5}},    {"1.5", {1, 5}}, {"99999999999 -99999999999", {2147483647, -2147483647 - 1}},
        {"", {}},
    };
    for (const auto& c : cases) {
        std::vector<int> values{42};
        EXPECT_EQ(ExtractIntegers(c.text, values), static_cast<int>(c.expected.size())) << c.text;
        EXPECT_EQ(values, c.expected) << c.text;
        EXPECT_EQ(ExtractIntegers(XJStringA(c.text), values), static_cast<int>(c.expected.size()));
    }
    std::vector<int> values{42};
    EXPECT_EQ(ExtractIntegers(static_cast<const char*>(nullptr), values), 0);
    EXPECT_TRUE(values.empty());
}

TEST(XJTextUtilNumbers, ExtractDoubles)
{
    const struct {
        const char* text;
        bool comma;
        std::vector<double> expected;
    } cases[] = {
        {"x=1,5;y=-2", true, {1.5, -2.0}},    {"x=1,5;y=-2", false, {1.0, 5.0, -2.0}},
        {"1.234,5", true, {1234.5}},          {"1-2", false, {1.0}},
        {"1.5e3 .25", false, {1500.0, 0.25}}, {"a+b", false, {}},
        {"T=-3.5E-2K", false, {-0.035}},
    };
    for (const auto& c : cases) {
        std::vector<double> values{42.0};
        EXPECT_EQ(ExtractDoubles(XJStringA(c.text), values, c.comma), static_cast<int>(c.expected.size())) << c.text;
        EXPECT_EQ(values, c.expected) << c.text;
    }
}

TEST(XJTextUtilNumbers, ParseIntAuto)
{
    const struct {
        const char* text;
        int base;
        int32 expected;
        int consumed;
    } cases[] = {
        {"0x1F,", 0, 31, 4},
        {"0X1f", 0, 31, 4},
        {"-12 ", 0, -12, 3},
        {"+7", 0, 7, 2},
        {"abc", 0, 0, 0},
        {" 5", 0, 0, 0},
        {"ff", 16, 255, 2},
        {"-", 0, 0, 0},
        {"99999999999", 0, 2147483647, 11},
        {"-99999999999", 10, -2147483647 - 1, 12},
    };
    for (const auto& c : cases) {
        const char* cursor = c.text;
        EXPECT_EQ(ParseIntAuto(cursor, c.base), c.expected) << c.text;
        EXPECT_EQ(cursor - c.text, c.consumed) << c.text;
    }
    const char* null = nullptr;
    EXPECT_EQ(ParseIntAuto(null, 0), 0);

    const struct {
        const char* text;
        uint32 expected;
        int consumed;
    } ucases[] = {
        {"0xFFFFFFFF", 0xFFFFFFFFu, 10},
        {"4294967296", 0xFFFFFFFFu, 10},
        {"-1", 0xFFFFFFFFu, 2},
        {"-5", 4294967291u, 2},
        {"123x", 123u, 3},
        {"x", 0u, 0},
    };
    for (const auto& c : ucases) {
        const char* cursor = c.text;
        EXPECT_EQ(ParseUIntAuto(cursor, 0), c.expected) << c.text;
        EXPECT_EQ(cursor - c.text, c.consumed) << c.text;
    }
}

const char kBlock[] = "Name=Sensor A\r\n"
                      "  Version = 12 \r\n"
                      "\r\n"
                      "VersionX=13\n"
                      "Serial\n"
                      "Rate=2.5e3\n"
                      "Last=tail";

TEST(XJTextUtilKeys, GetKeyValue)
{
    XJStringA v;
    EXPECT_TRUE(GetKeyValue(v, kBlock, "Version", false));
    EXPECT_STREQ(v.c_str(), "12");
    EXPECT_TRUE(GetKeyValue(v, kBlock, " Name ", false));
    EXPECT_STREQ(v.c_str(), "Sensor A");
    EXPECT_FALSE(GetKeyValue(v, kBlock, "name", false));
    EXPECT_TRUE(GetKeyValue(v, kBlock, "name", true));
    EXPECT_STREQ(v.c_str(), "Sensor A");
    EXPECT_TRUE(GetKeyValue(v, kBlock, "Last", false));
    EXPECT_STREQ(v.c_str(), "tail");
    // A longer name that begins with the key matches too.
    EXPECT_TRUE(GetKeyValue(v, kBlock, "VersionX", false));
    EXPECT_STREQ(v.c_str(), "13");
    // Fixed length: untrimmed, may be shorter at the end of the text.
    EXPECT_TRUE(GetKeyValue(v, kBlock, "Version", false, 3));
    EXPECT_STREQ(v.c_str(), " 12");
    EXPECT_TRUE(GetKeyValue(v, kBlock, "Last", false, 50));
    EXPECT_STREQ(v.c_str(), "tail");
    // A key line without "=" never takes the value of a later line.
    v = "kept";
    EXPECT_FALSE(GetKeyValue(v, "Serial\nRate=1", "Serial", false));
    EXPECT_STREQ(v.c_str(), "kept");
    EXPECT_TRUE(GetKeyValue(v, kBlock, "Rate", false));
    EXPECT_STREQ(v.c_str(), "2.5e3");
    EXPECT_FALSE(GetKeyValue(v, kBlock, "Missing", false));
    EXPECT_FALSE(GetKeyValue(v, nullptr, "Name", false));
    EXPECT_FALSE(GetKeyValue(v, kBlock, nullptr, false));

    EXPECT_TRUE(GetKeyValueNoCase(kBlock, "RATE", v));
    EXPECT_STREQ(v.c_str(), "2.5e3");
    int i = 0;
    EXPECT_TRUE(GetKeyIntValue(kBlock, "version", i));
    EXPECT_EQ(i, 12);
    double d = 0;
    EXPECT_TRUE(GetKeyDoubleValue(kBlock, "rate", d));
    EXPECT_EQ(d, 2500.0);
    i = 5;
    EXPECT_FALSE(GetKeyIntValue(kBlock, "nothing", i));
    EXPECT_EQ(i, 5);
}

TEST(XJTextUtilKeys, NextNonBlankLine)
{
    const char text[] = "a\n \r\n\tb\nc";
    const char* p = NextNonBlankLine(text);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(*p, 'b');
    p = NextNonBlankLine(p);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(*p, 'c');
    EXPECT_EQ(NextNonBlankLine(p), nullptr);
    EXPECT_EQ(NextNonBlankLine("a\n  \n"), nullptr);
    EXPECT_EQ(NextNonBlankLine(nullptr), nullptr);
}

std::string HexText(double v)
{
    char buffer[32];
    return DoubleToHexText(buffer, sizeof buffer, v);
}

uint64 Bits(double v)
{
    uint64 b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

double FromBits(uint64 b)
{
    double v;
    std::memcpy(&v, &b, sizeof v);
    return v;
}

TEST(XJTextUtilHex, TextForms)
{
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {3.0, "0x1.8000000000000p+1"},
        {-0.5, "-0x1.0000000000000p-1"},
        {0.0, "0x0.0000000000000p+0"},
        {-0.0, "-0x0.0000000000000p+0"},
        {1.0, "0x1.0000000000000p+0"},
        {5e-324, "0x0.0000000000001p-1022"},
        {std::numeric_limits<double>::max(), "0x1.fffffffffffffp+1023"},
        {std::numeric_limits<double>::infinity(), "0x1.0000000000000p+1024"},
        {-std::numeric_limits<double>::infinity(), "-0x1.0000000000000p+1024"},
        {std::numeric_limits<double>::quiet_NaN(), "0x1.8000000000000p+1024"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(HexText(c.value), c.text);
        char* end = nullptr;
        const double back = HexTextToDouble(c.text, &end);
        EXPECT_EQ(Bits(back), Bits(c.value)) << c.text;
        EXPECT_EQ(*end, 0) << c.text;
    }

    char small[25];
    EXPECT_STREQ(DoubleToHexText(small, 24, 1.0), "");
    EXPECT_STREQ(DoubleToHexText(small, 25, -std::numeric_limits<double>::min()), "-0x1.0000000000000p-1022");
    EXPECT_EQ(DoubleToHexText(nullptr, 32, 1.0), nullptr);
}

TEST(XJTextUtilHex, RoundTripsEveryBitPattern)
{
    std::mt19937_64 rng(20240501);
    char buffer[32];
    int failures = 0;
    for (int i = 0; i < 1000000; ++i) {
        uint64 bits = rng();
        // Every fifth value subnormal (or zero), to cover the leading-0 form.
        if (i % 5 == 0)
            bits &= 0x800FFFFFFFFFFFFFULL;
        const double v = FromBits(bits);
        DoubleToHexText(buffer, sizeof buffer, v);
        char* end = nullptr;
        if (Bits(HexTextToDouble(buffer, &end)) != bits || *end != 0) {
            if (++failures < 5)
                ADD_FAILURE() << buffer << " from bits " << std::hex << bits;
        }
    }
    EXPECT_EQ(failures, 0);
}

TEST(XJTextUtilHex, ReadsShortAndRefusesOtherForms)
{
    char* end = nullptr;
    EXPECT_EQ(HexTextToDouble("0x1.8p+1", &end), 3.0);
    EXPECT_EQ(*end, 0);
    EXPECT_EQ(HexTextToDouble("+0X1.8P1 rest", &end), 3.0);
    EXPECT_STREQ(end, " rest");
    // Characters other than hex digits keep their nibble position.
    EXPECT_EQ(HexTextToDouble("0x1._8p+0", nullptr), 1.0 + 8.0 / 256.0);

    const char* bad[] = {"1.5",         "0x2.0p+0", "0x1,0p+0", "0x1.00000000000000p+0",
                         "-1.#IND",     "0x1.0",    "0x1.0000", "0x1.8p+2000",
                         "0x0.8p-1100", "",         "0x1",      "0x1.0000000000000"};
    for (const char* text : bad) {
        const double v = HexTextToDouble(text, &end);
        EXPECT_TRUE(std::isnan(v)) << text;
        EXPECT_EQ(Bits(v), 0x7FF8000000000000ULL) << text;
        EXPECT_EQ(end, text) << text;
    }
    EXPECT_TRUE(std::isnan(HexTextToDouble(nullptr, nullptr)));

    EXPECT_EQ(TextToDouble("  -0x1.8000000000000p+1", &end), -3.0);
    EXPECT_EQ(*end, 0);
    EXPECT_EQ(TextToDouble(" 2.5e2x", &end), 250.0);
    EXPECT_EQ(*end, 'x');
    EXPECT_EQ(TextToDouble("-inf", nullptr), -std::numeric_limits<double>::infinity());
    EXPECT_EQ(TextToDouble(nullptr, nullptr), 0.0);
}

TEST(XJTextUtil, Blanks)
{
    EXPECT_STREQ(GetBlanks(3), "   ");
    EXPECT_STREQ(GetBlanks(0), "");
    EXPECT_STREQ(GetBlanks(-4), "");
    EXPECT_EQ(std::strlen(GetBlanks(250)), 100u);
}

TEST(XJTextUtil, UrlEncoding)
{
    XJStringA out("stale");
    EXPECT_STREQ(UrlEncode(out, "a b&c-._~/\xC3\xA4").c_str(), "a%20b%26c-._~%2F%C3%A4");
    XJStringA back;
    EXPECT_STREQ(UrlDecode(back, out.c_str()).c_str(), "a b&c-._~/\xC3\xA4");
    EXPECT_STREQ(UrlDecode(back, "%zz%4%41+%2f%").c_str(), "%zz%4A+/%");
    EXPECT_STREQ(UrlEncode(out, nullptr).c_str(), "");
    EXPECT_STREQ(UrlEncode(out, "").c_str(), "");
    EXPECT_STREQ(UrlDecode(back, nullptr).c_str(), "");
    // An encoded zero byte stays inside the length.
    UrlDecode(back, "a%00b");
    EXPECT_EQ(back.GetLength(), 3);
}

TEST(XJTextUtil, XmlEncoding)
{
    const struct {
        const char* text;
        uint32 codePage;
    } cases[] = {
        {"<?xml version=\"1.0\" encoding=\"utf-8\"?><a/>", 65001},
        {"<?xml version=\"1.0\" encoding=\" UTF-8 \" ?>", 65001},
        {"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>", 0},
        {"<?xml version=\"1.0\"?><a encoding=\"UTF-8\"/>", 0},
        {"<root/>", 0},
        {"<?xml encoding=\"UTF-8\"", 0},
        {"", 0},
        {nullptr, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetXmlEncodingCodePage(c.text), c.codePage) << (c.text ? c.text : "(null)");
}

std::u16string Units(const XJStringA& bytes)
{
    std::u16string out;
    for (int i = 0; i + 1 < bytes.GetLength(); i += 2)
        out.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes.GetAt(i)) |
                                            static_cast<unsigned char>(bytes.GetAt(i + 1)) << 8));
    return out;
}

TEST(XJTextUtil, DecodeTextToUtf16ByMark)
{
    XJStringA out;
    DecodeTextToUtf16(out, "\xEF\xBB\xBFh\xC3\xA9");
    EXPECT_EQ(out.GetLength(), 4);
    EXPECT_EQ(Units(out), u"h\u00e9");

    const char le[] = "\xFF\xFE"
                      "A\0B\0\0";  // with the literal's zero: a zero unit
    DecodeTextToUtf16(out, le, 6);
    EXPECT_EQ(Units(out), u"AB");
    DecodeTextToUtf16(out, le);  // up to the zero unit
    EXPECT_EQ(Units(out), u"AB");

    const char be[] = "\xFE\xFF"
                      "\0A\0B\x20\xAC";
    DecodeTextToUtf16(out, be, sizeof be - 1);
    EXPECT_EQ(Units(out), u"AB\u20ac");
    // An odd last byte forms no unit.
    DecodeTextToUtf16(out, be, sizeof be - 2);
    EXPECT_EQ(Units(out), u"AB");

    // No mark: the ANSI code page, whose undecodable bytes read as Windows-1252...
    DecodeTextToUtf16(out, "caf\xE9");
    EXPECT_EQ(Units(out), u"caf\u00e9");
    // ...unless the XML declaration names UTF-8, which is strict.
    DecodeTextToUtf16(out, "<?xml encoding=\"UTF-8\"?>\xE9");
    EXPECT_EQ(Units(out).back(), u'\ufffd');
    // A given length bounds the declaration search too.
    const char unterminated[4] = {'a', 'b', 'c', 'd'};
    DecodeTextToUtf16(out, unterminated, 3);
    EXPECT_EQ(Units(out), u"abc");

    DecodeTextToUtf16(out, nullptr);
    EXPECT_TRUE(out.IsEmpty());
    EXPECT_STREQ(DecodeTextToUtf16(out, ""), "");
}

TEST(XJTextUtil, GuidText)
{
    GUID g;
    ASSERT_TRUE(StringToGuid("C1A543EE-0d7a-41e0-84e6-c2c1aef67479", g));
    EXPECT_EQ(g.Data1, 0xc1a543eeu);
    EXPECT_EQ(g.Data2, 0x0d7a);
    EXPECT_EQ(g.Data3, 0x41e0);
    const uint8 tail[8] = {0x84, 0xe6, 0xc2, 0xc1, 0xae, 0xf6, 0x74, 0x79};
    EXPECT_EQ(std::memcmp(g.Data4, tail, 8), 0);
    XJStringA text;
    ASSERT_TRUE(GuidToString(g, text));
    EXPECT_STREQ(text.c_str(), "c1a543ee-0d7a-41e0-84e6-c2c1aef67479");

    const GUID before = g;
    const char* bad[] = {"{c1a543ee-0d7a-41e0-84e6-c2c1aef67479}", "c1a543ee-0d7a-41e0-84e6-c2c1aef6747",
                         "c1a543ee-0d7a-41e0-84e6-c2c1aef6747g", "c1a543ee0-d7a-41e0-84e6-c2c1aef67479", ""};
    for (const char* t : bad) {
        EXPECT_FALSE(StringToGuid(t, g)) << t;
        EXPECT_TRUE(g == before) << t;
    }
    ASSERT_TRUE(StringToGuid(nullptr, g));
    GuidToString(g, text);
    EXPECT_STREQ(text.c_str(), "00000000-0000-0000-0000-000000000000");
}

}  // namespace
