// The ASCII command set's dialect: keyword echo, bodies, state the set
// commands leave, the PRINT list built from it, and the faults.
#include "AsciiSensorSim.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using NivoraSim::AsciiScript;
using NivoraSim::AsciiSensorSim;

TEST(PromptDialect, EchoBodyStateAndFaults)
{
    AsciiSensorSim sim;
    std::string error;
    ASSERT_TRUE(sim.LoadModel("PRX4886", &error)) << error;
    EXPECT_EQ(sim.Name(), "PRX4886");

    AsciiScript script;
    script.dialect = "prompt";
    script.entries["answer"]["ECHO"] = "ON";
    script.entries["set"]["ECHO"] = "ECHO";
    script.entries["answer"]["TERMINATION"] = "OFF";
    script.entries["print"]["PRINT"] = "ECHO TERMINATION";
    script.entries["error"]["MEASRATE"] = "E123 bad value";
    script.entries["answer"]["KEYLOCK"] = "W7 x";
    script.entries["prompt2"]["UNIT"] = "-";
    script.entries["noise"]["GETINFO"] = "\x81\xF0";
    script.entries["answer"]["GETINFO"] = "Name: X";
    script.entries["silent"]["RESET"] = "-";
    script.entries["answer"]["MEASSETTINGS LIST"] = "\"A\"";
    script.entries["answer"]["MEASSETTINGS INITIAL"] = "AUTO";
    script.entries["set"]["MEASSETTINGS INITIAL"] = "\"MEASSETTINGS INITIAL\"";
    const auto dialect = NivoraSim::MakeAsciiDialect("prompt");
    ASSERT_NE(dialect, nullptr);
    struct Case {
        const char* line;
        const char* answer;
    };
    const Case cases[] = {
        {"ECHO\r\n", "ECHO ON\r\n->"},
        {"PRINT\r\n", "PRINT ECHO ON\r\nTERMINATION OFF\r\n->"},
        {"ECHO OFF\r\n", "ECHO\r\n->"},
        {"echo\r\n", "ECHO OFF\r\n->"},
        {"PRINT\r\n", "PRINT ECHO OFF\r\nTERMINATION OFF\r\n->"},
        {"MEASRATE 5\r\n", "MEASRATE E123 bad value\r\n->"},
        {"KEYLOCK\r\n", "KEYLOCK W7 x\r\n->"},
        {"UNIT\r\n", "UNIT\r\n->\r\n->"},
        {"GETINFO\r\n", "\x81\xF0GETINFO Name: X\r\n->"},
        {"MEASSETTINGS LIST\r\n", "MEASSETTINGS LIST \"A\"\r\n->"},
        // A set target of two words, written in quotes.
        {"MEASSETTINGS INITIAL \"A\"\r\n", "MEASSETTINGS INITIAL\r\n->"},
        {"MEASSETTINGS INITIAL\r\n", "MEASSETTINGS INITIAL \"A\"\r\n->"},
        {"ECHOX\r\n", "ECHOX E100 Unknown command\r\n->"},
        {"\r\n", "\r\n->"},
    };
    for (const Case& c : cases) {
        std::string answer;
        EXPECT_TRUE(dialect->Answer(script, c.line, answer)) << c.line;
        EXPECT_EQ(answer, c.answer) << c.line;
    }
    std::string answer;
    EXPECT_FALSE(dialect->Answer(script, "RESET\r\n", answer));
}

// Per-channel rows keep what a setting line writes; a joined answer and a
// listing follow the keys they name.
TEST(PromptDialect, RowsAndJoinsAnswerTheStateTheCommandsSet)
{
    AsciiScript script;
    script.dialect = "prompt";
    script.entries["answer"]["GAIN"] = "\r\nGAIN CH01 1\r\nGAIN CH02 2";
    script.entries["rows"]["GAIN"] = "1";
    script.entries["answer"]["STATUS"] = "\r\nSTATUS CH01 MEASURE\r\nSTATUS CH02 AUTOGAIN";
    script.entries["rows"]["STATUS"] = "0";
    script.entries["answer"]["DISTOUT"] = "DIST1";
    script.entries["answer"]["OUTADD_RS422"] = "TIMESTAMP TEMPERATURE";
    script.entries["set"]["OUTADD_RS422"] = "OUTADD_RS422";
    script.entries["join"]["GETOUTINFO_RS422"] = "DISTOUT OUTADD_RS422";
    script.entries["print"]["PRINT"] = "OUTADD_RS422 GETOUTINFO_RS422";
    const auto dialect = NivoraSim::MakeAsciiDialect("prompt");
    ASSERT_NE(dialect, nullptr);
    struct Case {
        const char* line;
        const char* answer;
    };
    const Case cases[] = {
        {"GAIN CH02\r\n", "GAIN\r\nGAIN CH02 2\r\n->"},
        {"GAIN CH02 5\r\n", "GAIN\r\n->"},
        {"GAIN CH02\r\n", "GAIN\r\nGAIN CH02 5\r\n->"},
        {"GAIN ALL\r\n", "GAIN\r\nGAIN CH01 1\r\nGAIN CH02 5\r\n->"},
        {"GAIN ALL 3\r\n", "GAIN\r\n->"},
        {"GAIN\r\n", "GAIN\r\nGAIN CH01 3\r\nGAIN CH02 3\r\n->"},
        {"GAIN CH09 3\r\n", "GAIN E102 Wrong parameter\r\n->"},
        {"GAIN CH09\r\n", "GAIN E102 Wrong parameter\r\n->"},
        {"STATUS CH02 MEASURE\r\n", "STATUS\r\nSTATUS CH02 AUTOGAIN\r\n->"},
        {"STATUS CH02\r\n", "STATUS\r\nSTATUS CH02 AUTOGAIN\r\n->"},
        {"GETOUTINFO_RS422\r\n", "GETOUTINFO_RS422 DIST1 TIMESTAMP TEMPERATURE\r\n->"},
        {"OUTADD_RS422 NONE\r\n", "OUTADD_RS422\r\n->"},
        {"GETOUTINFO_RS422\r\n", "GETOUTINFO_RS422 DIST1\r\n->"},
        {"PRINT ALL\r\n", "PRINT OUTADD_RS422 NONE\r\nGETOUTINFO_RS422 DIST1\r\n->"},
    };
    for (const Case& c : cases) {
        std::string answer;
        EXPECT_TRUE(dialect->Answer(script, c.line, answer)) << c.line;
        EXPECT_EQ(answer, c.answer) << c.line;
    }
    script.entries["answer"]["DISTOUT"] = "NONE";
    std::string answer;
    EXPECT_TRUE(dialect->Answer(script, "GETOUTINFO_RS422\r\n", answer));
    EXPECT_EQ(answer, "GETOUTINFO_RS422 NONE\r\n->") << "nothing selected";
}

// A table of entries keyed by their first word (statistic signals): a new
// entry joins, the free word takes one out, an empty table answers it.
TEST(PromptDialect, RowsOfATableJoinAndLeave)
{
    AsciiScript script;
    script.dialect = "prompt";
    script.entries["answer"]["STAT"] = "\r\nSTAT A 10";
    script.entries["rows"]["STAT"] = "1";
    script.entries["rowsfree"]["STAT"] = "NONE";
    const auto dialect = NivoraSim::MakeAsciiDialect("prompt");
    ASSERT_NE(dialect, nullptr);
    struct Case {
        const char* line;
        const char* answer;
    };
    const Case cases[] = {
        {"STAT B INFINITE\r\n", "STAT\r\n->"},
        {"STAT\r\n", "STAT\r\nSTAT A 10\r\nSTAT B INFINITE\r\n->"},
        {"STAT A 20\r\n", "STAT\r\n->"},
        {"STAT A\r\n", "STAT\r\nSTAT A 20\r\n->"},
        {"STAT A NONE\r\n", "STAT\r\n->"},
        {"STAT C NONE\r\n", "STAT\r\n->"},
        {"STAT\r\n", "STAT\r\nSTAT B INFINITE\r\n->"},
        {"STAT B NONE\r\n", "STAT\r\n->"},
        {"STAT\r\n", "STAT\r\nSTAT NONE\r\n->"},
        {"STAT A\r\n", "STAT\r\nSTAT NONE\r\n->"},
        {"STAT D 5\r\n", "STAT\r\n->"},
        {"STAT\r\n", "STAT\r\nSTAT D 5\r\n->"},
    };
    for (const Case& c : cases) {
        std::string answer;
        EXPECT_TRUE(dialect->Answer(script, c.line, answer)) << c.line;
        EXPECT_EQ(answer, c.answer) << c.line;
    }
}

// The tables a setup record writes: it empties a list by numbered slots
// ("1" to n, in quotes) and sets entries by name; a computation row is
// named by its queue and number. Every step reads back.
TEST(PromptDialect, TablesKeepWhatTheirLinesSet)
{
    AsciiScript script;
    script.dialect = "prompt";
    script.entries["answer"]["STAT"] = "\r\nSTAT A 10\r\nSTAT B 20\r\nSTAT C 30";
    script.entries["rows"]["STAT"] = "1";
    script.entries["rowsfree"]["STAT"] = "NONE";
    script.entries["answer"]["COMP"] = "\r\nCOMP CH01 1 COPY A X\r\nCOMP CH01 2 NONE\r\nCOMP CH02 1 NONE";
    script.entries["rows"]["COMP"] = "1";
    script.entries["rowkey"]["COMP"] = "2";
    const auto dialect = NivoraSim::MakeAsciiDialect("prompt");
    ASSERT_NE(dialect, nullptr);
    struct Case {
        const char* line;
        const char* answer;
    };
    const Case cases[] = {
        // An entry removed between others keeps the later ones in their
        // slots; a new one takes the free slot.
        {"STAT \"B\" NONE\r\n", "STAT\r\n->"},
        {"STAT\r\n", "STAT\r\nSTAT A 10\r\nSTAT C 30\r\n->"},
        {"STAT D 40\r\n", "STAT\r\n->"},
        {"STAT\r\n", "STAT\r\nSTAT A 10\r\nSTAT D 40\r\nSTAT C 30\r\n->"},
        // Slots 1 to 3 freed one after the other empty the list.
        {"STAT \"1\" NONE\r\n", "STAT\r\n->"},
        {"STAT \"2\" NONE\r\n", "STAT\r\n->"},
        {"STAT\r\n", "STAT\r\nSTAT C 30\r\n->"},
        {"STAT \"3\" NONE\r\n", "STAT\r\n->"},
        {"STAT\r\n", "STAT\r\nSTAT NONE\r\n->"},
        {"STAT \"A\" 5\r\n", "STAT\r\n->"},
        {"STAT\r\n", "STAT\r\nSTAT A 5\r\n->"},
        // Rows of two words: the queue alone reads its rows.
        {"COMP CH01 2 MEDIAN B 5\r\n", "COMP\r\n->"},
        {"COMP CH01 1 NONE\r\n", "COMP\r\n->"},
        {"COMP CH01\r\n", "COMP\r\nCOMP CH01 1 NONE\r\nCOMP CH01 2 MEDIAN B 5\r\n->"},
        {"COMP CH02 1\r\n", "COMP\r\nCOMP CH02 1 NONE\r\n->"},
        {"COMP CH03 1 NONE\r\n", "COMP E102 Wrong parameter\r\n->"},
    };
    for (const Case& c : cases) {
        std::string answer;
        EXPECT_TRUE(dialect->Answer(script, c.line, answer)) << c.line;
        EXPECT_EQ(answer, c.answer) << c.line;
    }
}

// A keyed entry keeps what a setting line writes under its name, quoted or
// one word: the name alone reads that entry back, a name never set reads
// the answer entry.
TEST(PromptDialect, KeyedEntriesKeepTheirValuesByName)
{
    AsciiScript script;
    script.dialect = "prompt";
    script.entries["answer"]["THRESHOLDS"] = "\"Red\" 2.0 1.5 1.0";
    script.entries["keyed"]["THRESHOLDS"] = "3";
    script.entries["answer"]["COLORDESCR"] = "\"Taught\"";
    script.entries["keyed"]["COLORDESCR"] = "1 values";
    const auto dialect = NivoraSim::MakeAsciiDialect("prompt");
    ASSERT_NE(dialect, nullptr);
    struct Case {
        const char* line;
        const char* answer;
    };
    const Case cases[] = {
        {"THRESHOLDS \"Sky blue\"\r\n", "THRESHOLDS \"Red\" 2.0 1.5 1.0\r\n->"},
        {"THRESHOLDS \"Sky blue\" 3.5 0.5 0.25\r\n", "THRESHOLDS\r\n->"},
        {"THRESHOLDS \"Sky blue\"\r\n", "THRESHOLDS \"Sky blue\" 3.5 0.5 0.25\r\n->"},
        {"THRESHOLDS \"sky BLUE\"\r\n", "THRESHOLDS \"sky BLUE\" 3.5 0.5 0.25\r\n->"},
        {"THRESHOLDS Green 1 2 3\r\n", "THRESHOLDS\r\n->"},
        {"THRESHOLDS Green\r\n", "THRESHOLDS Green 1 2 3\r\n->"},
        // Too few values: not a setting, the entry is read.
        {"THRESHOLDS Green 9 9\r\n", "THRESHOLDS Green 1 2 3\r\n->"},
        {"THRESHOLDS \"Red\"\r\n", "THRESHOLDS \"Red\" 2.0 1.5 1.0\r\n->"},
        // Answered with the values alone.
        {"COLORDESCR \"Sky blue\"\r\n", "COLORDESCR \"Taught\"\r\n->"},
        {"COLORDESCR \"Sky blue\" \"Deep sky\"\r\n", "COLORDESCR\r\n->"},
        {"COLORDESCR \"Sky blue\"\r\n", "COLORDESCR \"Deep sky\"\r\n->"},
    };
    for (const Case& c : cases) {
        std::string answer;
        EXPECT_TRUE(dialect->Answer(script, c.line, answer)) << c.line;
        EXPECT_EQ(answer, c.answer) << c.line;
    }
}

TEST(PromptDialect, OutputInfoListsWhatTheOutputCommandSelected)
{
    AsciiScript script;
    script.dialect = "prompt";
    script.entries["answer"]["OUT_RS422"] = "01PEAK01 01AMOUNT 01SHUTTER TIMESTAMP";
    script.entries["set"]["OUT_RS422"] = "OUT_RS422";
    script.entries["join"]["GETOUTINFO_RS422"] = "OUT_RS422";
    script.entries["spread"]["GETOUTINFO_RS422"] = "01AMOUNT 01PEAK## AMOUNT";
    const auto dialect = NivoraSim::MakeAsciiDialect("prompt");
    ASSERT_NE(dialect, nullptr);
    struct Case {
        const char* line;
        const char* answer;
    };
    // The amount word becomes the amount of each selected peak where it
    // stood; statistic names of a peak are no peak.
    const Case cases[] = {
        {"GETOUTINFO_RS422\r\n", "GETOUTINFO_RS422 01PEAK01 01PEAK01AMOUNT 01SHUTTER TIMESTAMP\r\n->"},
        {"OUT_RS422 01ABS 01PEAK02 01PEAK05 01AMOUNT 01PEAK01_MIN THICK1\r\n", "OUT_RS422\r\n->"},
        {"GETOUTINFO_RS422\r\n",
         "GETOUTINFO_RS422 01ABS 01PEAK02 01PEAK05 01PEAK02AMOUNT 01PEAK05AMOUNT 01PEAK01_MIN THICK1\r\n->"},
        {"OUT_RS422 01AMOUNT\r\n", "OUT_RS422\r\n->"},
        {"GETOUTINFO_RS422\r\n", "GETOUTINFO_RS422 NONE\r\n->"},
        {"OUT_RS422 NONE\r\n", "OUT_RS422\r\n->"},
        {"GETOUTINFO_RS422\r\n", "GETOUTINFO_RS422 NONE\r\n->"},
    };
    for (const Case& c : cases) {
        std::string answer;
        EXPECT_TRUE(dialect->Answer(script, c.line, answer)) << c.line;
        EXPECT_EQ(answer, c.answer) << c.line;
    }
    // A fixed answer a test sets wins over the listing.
    script.entries["answer"]["GETOUTINFO_RS422"] = "01PEAK01 01ABS";
    std::string answer;
    EXPECT_TRUE(dialect->Answer(script, "GETOUTINFO_RS422\r\n", answer));
    EXPECT_EQ(answer, "GETOUTINFO_RS422 01PEAK01 01ABS\r\n->");
}

}  // namespace
