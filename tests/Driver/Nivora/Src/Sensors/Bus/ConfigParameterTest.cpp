// Configuration-parameter records: value texts in and out by data type, the
// description line.
#include "Src/Sensors/Bus/ConfigParameter.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Sets just the fields that conversion depends on, plus an ID and a name; unit, limits and value
// keep their defaults. The byte count covers the whole array, so type 2 (uint16) with 6 bytes
// means three elements.
ConfigParameter Record(uint8 type, uint8 bytes)
{
    ConfigParameter p;
    p.ParameterID = 7;
    p.ParameterName = "Gain";
    p.Datatype = type;
    p.NoOfBytes = bytes;
    return p;
}

std::string Str(const XJStringA& text)
{
    return std::string(text.c_str(), size_t(text.GetLength()));
}

TEST(ZKbusConfigValues, TextsConvertByTypeAndCount)
{
    struct Case {
        uint8 type;
        uint8 bytes;
        const char* text;
        bool accepted;
        // The text FormatValue gives back (accepted cases).
        const char* back;
    };
    // An array text must hold exactly as many numbers as the bytes allow, parted by single spaces:
    // 6 bytes of uint16 take "1 2 3", but neither two nor four numbers. Type 11 reads decimal or
    // hex and gives back lower-case hex, so "31" returns as "0x1f". 1e39 is beyond the float
    // range.
    const Case cases[] = {
        {2, 6, "1 2 3", true, "1 2 3"},
        {2, 6, "1 2", false, nullptr},
        {2, 6, "1 2 3 4", false, nullptr},
        {2, 6, "1 2 70000", false, nullptr},
        {2, 6, "1  2 3", false, nullptr},
        {3, 2, "-32768", true, "-32768"},
        {3, 2, "32768", false, nullptr},
        {0, 1, "255", true, "255"},
        {0, 1, "256", false, nullptr},
        {1, 1, "-128", true, "-128"},
        {4, 4, "4294967295", true, "4294967295"},
        {4, 4, "-1", false, nullptr},
        {5, 4, "-2147483648", true, "-2147483648"},
        {5, 4, "12a", false, nullptr},
        {6, 8, "18446744073709551615", true, "18446744073709551615"},
        {6, 8, "-1", false, nullptr},
        {7, 8, "-9223372036854775808", true, "-9223372036854775808"},
        {11, 1, "0x1F", true, "0x1f"},
        {11, 1, "31", true, "0x1f"},
        {11, 1, "0X1f", true, "0x1f"},
        {11, 1, "0x100", false, nullptr},
        {11, 1, "256", false, nullptr},
        {8, 4, "1e39", false, nullptr},
        {8, 4, "0.5", true, "0.5"},
        {9, 8, "0.1", true, "0.1"},
        {10, 8, "ABC", true, "ABC"},
        {10, 8, "ABCDEFGHI", false, nullptr},
        {12, 1, "1", false, nullptr},
    };
    for (const Case& c : cases) {
        ConfigParameter p = Record(c.type, c.bytes);
        // "1 2 70000" goes wrong only at its third number, so this copy would reveal a value left
        // half written.
        const std::vector<uint8> before = p.Value;
        EXPECT_EQ(c.accepted, p.ParseValue(XJStringA(c.text))) << int(c.type) << " '" << c.text << "'";
        if (c.accepted) {
            // Compared only for accepted cases, because back is null in the others and a
            // std::string must not be compared with a null pointer.
            EXPECT_EQ(c.back, Str(p.FormatValue())) << int(c.type) << " '" << c.text << "'";
        } else {
            EXPECT_EQ(before, p.Value) << "a refused text leaves the value";
        }
    }
}

TEST(ZKbusConfigValues, CharValuesArePaddedWithZeros)
{
    ConfigParameter p = Record(10, 8);
    ASSERT_TRUE(p.ParseValue(XJStringA("ABC")));
    // The extra parentheses keep the macro from splitting its arguments at the commas inside the
    // braces.
    EXPECT_EQ((std::vector<uint8>{'A', 'B', 'C', 0, 0, 0, 0, 0}), p.Value);

    // A description may announce no bytes: only the empty text fits.
    ConfigParameter none = Record(10, 0);
    EXPECT_TRUE(none.ParseValue(XJStringA("")));
    EXPECT_TRUE(none.Value.empty());
    EXPECT_FALSE(none.ParseValue(XJStringA("A")));
}

TEST(ZKbusConfigValues, DescriptionLineAndLimits)
{
    // The 14 passed below is the width of the name column; the closing 3 is the element count, 6
    // bytes over 2.
    ConfigParameter p = Record(2, 6);
    p.Unit = "\xC2\xB5m";
    p.Min = "0";
    p.Max = "1000";
    // The unit column counts characters, so "µm" takes two of six.
    EXPECT_EQ("    7\tGain          \t\xC2\xB5m    \tuint16 \t              0\t           1000\t3",
              Str(p.DescriptionLine(14)));
    ConfigParameter q;
    // Three elements of four bytes each give 12.
    q.SetTypeAndLimits(5, XJStringA("-5"), XJStringA("5"), 3);
    EXPECT_EQ(12, q.NoOfBytes);
    // Type 200 has no known size and counts as one byte an element, replacing the 12 from before.
    q.SetTypeAndLimits(200, XJStringA(""), XJStringA(""), 3);
    EXPECT_EQ(3, q.NoOfBytes);
}

}  // namespace
