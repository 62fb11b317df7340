// The colour table answer of the EZH5666, read as the sensor lays it out.
#include "Src/Sensors/Ascii/EZH5666/EZH5666ColorTable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

// Feeds table texts to EZH5666Table::Parse and checks the numbered parameters it leaves behind,
// its result code and its error text. ParseText runs one parse on fresh objects, and Int reads a
// number back in such a way that a missing parameter can be told from a stored one. The cases join
// a header, which fixes the colour space, a border and entry lines, and go from a full table to
// single broken fields and lines to be skipped.
const char kHeaderLab[] = " Pos | Name     | Observer | Light | L*     | a*     | b*     | Spectrum  |\r\n";
// Differs from the other header just in the three coordinate names, which are what the colour
// space is read from.
const char kHeaderXyz[] = " Pos | Name     | Observer | Light | X      | Y      | Z      | Spectrum  |\r\n";
const char kBorder[] = " +---+----------+----------+-------+--------+--------+--------+-----------+\r\n";

struct Parsed {
    ERR_CODE result;
    ParamExchange params;
    std::string error;
};

Parsed ParseText(const std::string& text)
{
    Parsed p;
    ErrorMsg err;
    // The length is passed along with the text, so the parser has an end to keep to besides the
    // closing zero.
    p.result = EZH5666Table::Parse(text.c_str(), int32(text.size()), p.params, err);
    p.error = err.GetText().c_str();
    return p;
}

// The default -999 means that no such parameter was stored. It differs from -1, which the parser
// stores for a text it does not know.
int32 Int(const ParamExchange& p, const char* name, int32 absent = -999)
{
    const ParamExchange::Entry* e = p.FindParameter(name, ParamExchange::INT32);
    return e ? e->GetInt() : absent;
}

}  // namespace

TEST(EZH5666ColorTable, EntriesOfAnLabTable)
{
    // The name fields are wider than the header's name column, so fields must be found by their
    // bars and not by fixed positions. The second entry also has a number right behind its bar and
    // the text inf.
    const std::string text =
        std::string(kHeaderLab) + kBorder +
        " |  1|Signal red   | 2 deg    | D50   |  45.120|  61.850|  38.400|available  |\r\n" + kBorder +
        " |  7|Sky blue     | 10 deg   | F11   | 62.000 |-10.500 | inf    |           |\r\n" + kBorder;
    const Parsed p = ParseText(text);
    ASSERT_EQ(p.result, 0) << p.error;
    EXPECT_EQ(Int(p.params, "SA_ColorSpace"), 1);
    EXPECT_EQ(Int(p.params, "SA_ColorTableCount"), 2);
    EXPECT_EQ(Int(p.params, "SA_Pos1"), 1);
    const ParamExchange::Entry* name = p.params.FindParameter("SA_ColorName1", ParamExchange::STRING);
    ASSERT_NE(name, nullptr);
    EXPECT_STREQ(name->m_StringValue.c_str(), "Signal red");
    EXPECT_EQ(Int(p.params, "SA_Observer1"), 0);
    EXPECT_EQ(Int(p.params, "SA_LightSource1"), 1);
    EXPECT_EQ(Int(p.params, "SA_Spectrum1"), 1);
    // The suffix 2 is the row, the value 7 the position the sensor gives: positions may have gaps.
    EXPECT_EQ(Int(p.params, "SA_Pos2"), 7);
    EXPECT_EQ(Int(p.params, "SA_Observer2"), 1);
    EXPECT_EQ(Int(p.params, "SA_LightSource2"), 8);
    // An empty field means no spectrum and is stored as 0; other unknown texts store nothing, as a
    // later test shows.
    EXPECT_EQ(Int(p.params, "SA_Spectrum2"), 0);
    const ParamExchange::Entry* l = p.params.FindParameter("SA_L*1", ParamExchange::DOUBLE);
    ASSERT_NE(l, nullptr);
    EXPECT_DOUBLE_EQ(l->GetDouble(), 45.12);
    const ParamExchange::Entry* b = p.params.FindParameter("SA_b*2", ParamExchange::DOUBLE);
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(std::isinf(b->GetDouble()));
    // The table is also stored as a whole, beside its single values.
    EXPECT_NE(p.params.FindParameter("SA_ColorTable"), nullptr);
}

TEST(EZH5666ColorTable, HeaderDecidesTheColourSpace)
{
    struct Case {
        std::string header;
        ERR_CODE result;
        int32 space;
    };
    // Without X or L* in the header the parse ends with -15 and stores neither a colour space nor
    // a count.
    const Case cases[] = {
        {kHeaderXyz, 0, 0},
        {kHeaderLab, 0, 1},
        // Both names: L*a*b*.
        {" Pos | X | L* | a* |\r\n", 0, 1},
        {" Pos | Name | Observer |\r\n", -15, -999},
    };
    for (const Case& c : cases) {
        const Parsed p = ParseText(c.header + kBorder);
        EXPECT_EQ(p.result, c.result) << c.header;
        EXPECT_EQ(Int(p.params, "SA_ColorSpace"), c.space) << c.header;
        // A header and a border only: no entry.
        EXPECT_EQ(Int(p.params, "SA_ColorTableCount"), c.result == 0 ? 0 : -999) << c.header;
    }
}

TEST(EZH5666ColorTable, FieldsThatAreReadOrLeftAlone)
{
    struct Case {
        const char* line;
        ERR_CODE result;
        int32 spectrum;
        int32 observer;
        int32 light;
        // Text the message must contain. An empty string is found in any message, so it checks
        // nothing for the good lines.
        const char* errorPart;
    };
    // Fields are read from left to right and the first bad one ends the entry. With 5 deg the
    // observer is -1 and the light source is not reached; with D99 the observer is already stored
    // as 0. An odd spectrum text is no error, it just leaves its parameter out.
    const Case cases[] = {
        // Only trailing blanks go: a leading blank is another text.
        {" |  1|A | 2 deg | D65 | 1.0| 2.0| 3.0| available|\r\n", 0, -999, 0, 0, ""},
        {" |  1|A | 2 deg | D65 | 1.0| 2.0| 3.0|unknown  |\r\n", 0, -999, 0, 0, ""},
        {" |  1|A | 5 deg | D65 | 1.0| 2.0| 3.0|         |\r\n", -15, -999, -1, -999,
         "Value '5' for parameter SA_Observer1 is unknown"},
        {" |  1|A | 2 deg | D99 | 1.0| 2.0| 3.0|         |\r\n", -15, -999, 0, -1, "D99"},
        {" |  1|A | 2 deg | D65 | 1.0| --| 3.0|         |\r\n", -15, -999, 0, 0,
         "Missing parameter SA_Y1 in sensor answer"},
        {" |   |A | 2 deg | D65 | 1.0| 2.0| 3.0|         |\r\n", -15, -999, -999, -999,
         "Missing parameter SA_Pos1 in sensor answer"},
    };
    for (const Case& c : cases) {
        const Parsed p = ParseText(std::string(kHeaderXyz) + kBorder + c.line);
        EXPECT_EQ(p.result, c.result) << c.line;
        EXPECT_EQ(Int(p.params, "SA_Spectrum1"), c.spectrum) << c.line;
        EXPECT_EQ(Int(p.params, "SA_Observer1"), c.observer) << c.line;
        EXPECT_EQ(Int(p.params, "SA_LightSource1"), c.light) << c.line;
        EXPECT_NE(p.error.find(c.errorPart), std::string::npos) << c.line << ": " << p.error;
        if (c.result != 0) {
            // A failed read reports no count.
            EXPECT_EQ(Int(p.params, "SA_ColorTableCount"), -999) << c.line;
        }
    }
}

TEST(EZH5666ColorTable, LinesThatAreNoEntriesArePassedOver)
{
    // A name with a bar in it, lines of other forms, no final line end: the
    // parse reaches the end of the text and never reads past it.
    const std::string text = std::string(kHeaderXyz) + kBorder + "x|  9|no entry\r\n" + "  |  8|two blanks\r\n" +
                             " |  2|Red|blue  | 2 deg | C | 0.5| 0.25| 0.125|available";
    const Parsed p = ParseText(text);
    ASSERT_EQ(p.result, 0) << p.error;
    EXPECT_EQ(Int(p.params, "SA_ColorTableCount"), 1);
    // The skipped lines take no number: the entry at position 2 is row 1.
    EXPECT_EQ(Int(p.params, "SA_Pos1"), 2);
    EXPECT_EQ(Int(p.params, "SA_LightSource1"), 4);
    // The last field is read although neither a bar nor a line end closes it.
    EXPECT_EQ(Int(p.params, "SA_Spectrum1"), 1);
}
