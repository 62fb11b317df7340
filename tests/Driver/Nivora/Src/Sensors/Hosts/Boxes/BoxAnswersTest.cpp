// The text rules of the sensor-hosting boxes: tunnel answers, fixed-length
// JTAG answers, the boot loader's CERR, the end of a scan answer and the
// firmware version texts.
#include "Src/Sensors/Hosts/Boxes/BoxAnswers.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Copies by the stored length instead of up to the first zero character, so the comparison covers
// the whole text.
std::string S(const XJStringA& text)
{
    return std::string(text.c_str(), size_t(text.GetLength()));
}

struct TunnelCase {
    const char* name;
    const char* afterKeyword;
    const char* delivered;
};

// The separators around the answer, quotes or spaces, are dropped, and \r\n-> is added even to an
// empty answer. A leading OUTPUT line always comes out naming RS422: NONE is replaced, while
// ETHERNET stays behind it.
const TunnelCase kTunnelCases[] = {
    {"plain answer between separators", "\"GETINFO Name: PRX8166\"", "GETINFO Name: PRX8166\r\n->"},
    {"output none becomes rs422", "\"OUTPUT NONE\r\n\"", "OUTPUT RS422\r\n\r\n->"},
    {"ethernet keeps its word", " OUTPUT ETHERNET\r\nMEASRATE 10 ", "OUTPUT RS422 ETHERNET\r\nMEASRATE 10\r\n->"},
    {"rs422 stays", "\"OUTPUT RS422 ETHERNET\"", "OUTPUT RS422 ETHERNET\r\n->"},
    {"only the first output line", "\"PRINT\r\nOUTPUT NONE\r\nOUTPUT NONE\"",
     "PRINT\r\nOUTPUT RS422\r\nOUTPUT NONE\r\n->"},
    {"a word that only starts with output", "\"OUTPUTX NONE\"", "OUTPUTX NONE\r\n->"},
    {"empty answer", "\"\"", "\r\n->"},
    {"nothing at all", "", "\r\n->"},
};

}  // namespace

TEST(BoxAnswers, TunnelAnswerCutsTheSeparatorsAndNamesRS422)
{
    for (const TunnelCase& c : kTunnelCases) {
        EXPECT_EQ(S(BoxAnswers::TunnelAnswer(c.afterKeyword)), c.delivered) << c.name;
    }
}

TEST(BoxAnswers, FixedLengthAnswersOfJtagCommands)
{
    EXPECT_EQ(BoxAnswers::FixedAnswerLength("JTAGS\r\n"), 15);
    EXPECT_EQ(BoxAnswers::FixedAnswerLength("JTAGP 0A0B0C\r\n"), 12);
    // An argument after JTAGS takes away the fixed length, and 0 stands for a command that has
    // none.
    EXPECT_EQ(BoxAnswers::FixedAnswerLength("JTAGS 1\r\n"), 0) << "only the bare JTAGS";
    EXPECT_EQ(BoxAnswers::FixedAnswerLength("GETINFO\r\n"), 0);
}

TEST(BoxAnswers, OnlyABareCerrIsTheBootLoader)
{
    EXPECT_TRUE(BoxAnswers::IsBootloaderCERR("CERR\r\n->", 8));
    EXPECT_FALSE(BoxAnswers::IsBootloaderCERR("CERR\r\nmore\r\n->", 14));
    // The prompt must be complete: "CERR\r\n->" has 8 characters, and with 7 the > has not arrived
    // yet.
    EXPECT_FALSE(BoxAnswers::IsBootloaderCERR("CERR\r\n-", 7));
}

TEST(BoxAnswers, ScanAnswerEndsAtTheBlankLine)
{
    const char* scan = "Name: PRX8166\r\nSerial: 1\r\n \r\nREADY";
    // The first line takes 13 + 2 characters and the second 9 + 2, together 26. The line holding a
    // single space counts as blank, and neither it nor READY is included.
    EXPECT_EQ(BoxAnswers::ScanAnswerLength(scan, int32(std::strlen(scan))), 26);
    const char* whole = "Name: PRX8166\r\n";
    EXPECT_EQ(BoxAnswers::ScanAnswerLength(whole, 15), 15);
}

TEST(BoxAnswers, FirmwareVersionTexts)
{
    // The dots are dropped and the digits padded to four, so 1.2.3 gives 0123.
    EXPECT_EQ(S(BoxAnswers::FirmwareVersionText(5, "1.2.3", 12)), "0005-0123-00012");
    EXPECT_EQ(S(BoxAnswers::FirmwareVersionText(17, "12.34.5", 3)), "0017-2345-00003") << "the last four digits";
    EXPECT_EQ(S(BoxAnswers::SoftwareVersionDigits("")), "0000");
    EXPECT_EQ(S(BoxAnswers::WithoutLeadingZeros("0005")), "5");
    // No last zero is kept, so a text of zeros becomes empty.
    EXPECT_EQ(S(BoxAnswers::WithoutLeadingZeros("0000")), "");
}
