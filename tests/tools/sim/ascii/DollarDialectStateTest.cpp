// The dollar dialect's state-following answers, indexed values, CR-only
// command lines and the value groups it streams, checked byte by byte.
#include "AsciiSensorSim.h"
#include "AsciiWebPages.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using NivoraSim::AsciiScript;
using NivoraSim::AsciiSensorSim;

// Runs the dollar dialect on scripts whose answers are templates over other entries, then on its
// binary value stream. A set command changes an entry, and later answers, web pages and templates
// that name the entry show the new value. The stream tests ask for frames by number, so the
// expected bytes can be worked out by hand.
TEST(DollarDialectState, AnswersFollowTheStateAndKeepIndexedValues)
{
    AsciiScript script;
    script.dialect = "dollar";
    script.entries["answer"]["SRA?"] = "2";
    script.entries["set"]["SRA"] = "SRA?";
    script.entries["answer"]["CHT?"] = "1,0";
    script.entries["set"]["CHT"] = "CHT?";
    // A key in braces is replaced by that entry's current value, and one without an entry by
    // nothing, hence the bare X. FDE below names STS, so templates also expand inside templates.
    script.entries["answer"]["STS"] = "SRA{SRA?};CHT{CHT?};X{NONE}";
    script.entries["answer"]["FDE"] = "{STS}";
    // Empty braces take the parameter of the line: $MUX2 gives 2,65535 after the echo.
    script.entries["answer"]["MUX"] = "{},65535";
    // Names the keyword that reads the value back and the character between index and value.
    // $SRG005,3F800000 stores 3F800000 for index 005 of GRG, while 006 still answers from the GRG
    // entry.
    script.entries["indexed"]["SRG"] = "GRG ,";
    script.entries["answer"]["GRG"] = "{},00000000";
    // With a colon as separator, the commas stay part of the stored value.
    script.entries["indexed"]["SMF"] = "GMF :";
    const auto dialect = NivoraSim::MakeAsciiDialect("dollar");
    ASSERT_NE(dialect, nullptr);
    struct Case {
        const char* line;
        const char* answer;
    };
    const Case cases[] = {
        {"$STS\r\n", "$STSSRA2;CHT1,0;XOK\r\n"},
        {"$SRA1\r\n", "$SRAOK\r\n"},
        {"$CHT1,1\r\n", "$CHTOK\r\n"},
        {"$FDE\r\n", "$FDESRA1;CHT1,1;XOK\r\n"},
        {"$MUX2\r", "$MUX2,65535OK\r\n"},
        // An index nothing was stored for answers from its entry.
        {"$GRG005\r\n", "$GRG005,00000000OK\r\n"},
        {"$SRG005,3F800000\r\n", "$SRGOK\r\n"},
        {"$GRG005\r\n", "$GRG005,3F800000OK\r\n"},
        {"$GRG006\r\n", "$GRG006,00000000OK\r\n"},
        {"$SMF2:+000010,+1.5,-0.5\r\n", "$SMFOK\r\n"},
        {"$GMF2\r\n", "$GMF2:+000010,+1.5,-0.5OK\r\n"},
        // A stray LF of the previous CR LF line does not belong to the keyword.
        {"\n$SRA?\r", "$SRA?1OK\r\n"},
    };
    for (const Case& c : cases) {
        std::string answer;
        EXPECT_TRUE(dialect->Answer(script, c.line, answer)) << c.line;
        EXPECT_EQ(answer, c.answer) << c.line;
    }
}

// A parameter set and queried under one keyword ("PID id:value", "PID id?"),
// seeded by the script, and the web page that names it.
TEST(DollarDialectState, ParametersByIdFollowTheirSetsIntoQueriesAndWebPages)
{
    AsciiSensorSim sim;
    std::string error;
    ASSERT_TRUE(
        sim.LoadScriptText("dialect dollar\n"
                           "indexed PID PID :\n"
                           "answer PID\n"
                           "answer PID:32776 2\n"
                           "web /data/config_json.js {\"PAR_32776\":[[{PID:32776}],\"Bandwidth\",8,2,0,7,32776]}\n",
                           &error))
        << error;
    NivoraSim::AsciiWebPages web(sim);
    // Requests the page anew at each call, so a value set in between shows up in it.
    const auto page = [&]() { return web.AnswerFor("GET /data/config_json.js HTTP/1.1\r\nHost: x\r\n\r\n"); };
    EXPECT_NE(page().find("\r\n\r\n{\"PAR_32776\":[[2],\"Bandwidth\",8,2,0,7,32776]}"), std::string::npos) << page();
    const auto answer = [&](const std::string& line) {
        std::string text;
        EXPECT_TRUE(sim.AnswerLine(line, text)) << line;
        return text;
    };
    EXPECT_EQ(answer("$PID32776?\r\n"), "$PID32776:2OK\r\n");
    EXPECT_EQ(answer("$PID32776:5\r\n"), "$PIDOK\r\n");
    EXPECT_EQ(answer("$PID32776?\r\n"), "$PID32776:5OK\r\n");
    EXPECT_NE(page().find("[[5],"), std::string::npos) << page();
    EXPECT_EQ(web.AnswerFor("GET /data/all.js HTTP/1.1\r\n\r\n").rfind("HTTP/1.1 404", 0), 0u);
}

TEST(DollarDialectState, StreamsTheTransmittedChannelsAsValueGroups)
{
    AsciiScript script;
    script.dialect = "dollar";
    script.entries["stream"]["kind"] = "group4";
    script.entries["stream"]["rate"] = "1000";
    script.entries["stream"]["channels"] = "CHT?";
    script.entries["stream"]["status"] = "CHS";
    script.entries["answer"]["CHT?"] = "1,1,0,0,1,1";
    // Channel 2 has nothing attached: it is not sent although flagged.
    script.entries["answer"]["CHS"] = "1,0,1,1,1,1";
    script.entries["value"]["5"] = "16777215";
    const auto dialect = NivoraSim::MakeAsciiDialect("dollar");
    EXPECT_DOUBLE_EQ(dialect->StreamRate(script), 1000.0);
    std::string bytes;
    dialect->StreamFrames(script, 7, 2, bytes);
    // Two frames of three channels, four bytes each. Counted from 0, channels 0, 1, 4 and 5 are
    // flagged, but the status of channel 1 is 0, which leaves 0, 4 and 5.
    ASSERT_EQ(bytes.size(), 2u * 3u * 4u);
    // Frame 7: channel 0 carries (7 << 4) | 0 = 112, channel 4 116, channel 5 fixed.
    const std::string frame7("\x80\x00\x00\x70"
                             "\xA0\x00\x00\x74"
                             "\xAF\x7F\x7F\x7F",
                             12);
    // The first byte has its top bit set, then the channel and the value's top three bits; the
    // others carry seven bits each. Channel 5 with 16777215, all 24 bits set, gives 0x80 | 5 << 3
    // | 7 = 0xAF and three times 0x7F.
    EXPECT_EQ(bytes.substr(0, 12), frame7);
    EXPECT_EQ(AsciiSensorSim::DollarStreamValue("group4", 8, 4), (8 << 4) | 4);

    AsciiScript signedScript;
    signedScript.entries["stream"]["kind"] = "group4signed";
    signedScript.entries["stream"]["rate"] = "10";
    signedScript.entries["value"]["0"] = "-1";
    std::string signedBytes;
    dialect->StreamFrames(signedScript, 0, 1, signedBytes);
    EXPECT_EQ(signedBytes, std::string("\x8F\x7F\x7F\x7F", 4));

    AsciiScript three;
    three.entries["stream"]["kind"] = "group3";
    three.entries["stream"]["rate"] = "14400";
    std::string threeBytes;
    dialect->StreamFrames(three, 0x3FFFF, 1, threeBytes);
    // 0x3FFFF is 18 one bits, six to a byte. The top two bits number the bytes 0, 1 and 2, which
    // makes 3F, 7F and BF.
    EXPECT_EQ(threeBytes, std::string("\x3F\x7F\xBF", 3));
}

TEST(DollarDialectState, EveryModelScriptLoads)
{
    for (const char* model : {"KH1767", "TEJ9748", "RVM0126", "KH1466", "KH0466"}) {
        AsciiSensorSim sim;
        std::string error;
        EXPECT_TRUE(sim.LoadModel(model, &error)) << model << ": " << error;
        // The name comes from the loaded script, so it must agree with the name the model was
        // loaded by.
        EXPECT_EQ(sim.Name(), model);
    }
}

}  // namespace
