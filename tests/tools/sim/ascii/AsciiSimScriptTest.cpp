// The ASCII-sensor simulator's scripts and its dollar dialect, without a
// link: what a script may say, and the bytes a command line gets back.
#include "AsciiSensorSim.h"
#include "Support/TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace {

using NivoraSim::AsciiScript;
using NivoraSim::AsciiSensorSim;

// Loads scripts from text, from a model name and from files, and checks either the exact error or
// the answers the loaded script gives. The last test skips loading: it fills an AsciiScript by
// hand and passes it to the dollar dialect directly. Set commands write into the script they run
// on, so the order of the lines in a test is part of what it checks.
TEST(AsciiSimScript, RefusesWhatNoDialectReads)
{
    struct Case {
        const char* name;
        const char* script;
        const char* reason;
    };
    const Case cases[] = {
        {"no dialect", "answer VER x\n", "1: 'dialect' must come first"},
        {"unknown dialect", "dialect klingon\n", "1: unknown dialect 'klingon'"},
        {"unknown directive", "dialect dollar\n# comment\nprompt VER\n",
         "3: directive 'prompt' unknown to dialect dollar"},
        {"entry without key", "dialect dollar\nanswer\n", "2: directive 'answer' without a key"},
        {"empty", "# nothing\n", "1: no dialect"},
    };
    for (const Case& c : cases) {
        // A new simulator for each case keeps one script's leftovers from deciding the next
        // result.
        AsciiSensorSim sim;
        std::string error;
        EXPECT_FALSE(sim.LoadScriptText(c.script, &error)) << c.name;
        EXPECT_EQ(error, c.reason) << c.name;
    }
    AsciiSensorSim sim;
    std::string error;
    EXPECT_TRUE(sim.LoadModel("KH0366", &error)) << error;
    EXPECT_EQ(sim.Name(), "KH0366");
}

TEST(AsciiSimScript, IncludedLinesCountAsTheScriptsOwnAndAMissingFileFails)
{
    nivoratest::TempFolder folder("nivora-sim-include");
    ASSERT_TRUE(folder.Ok());
    // The temporary stream closes at the end of the statement, so the file is complete on disk
    // before a script is loaded. The CR LF ending of one line must not end up in its value.
    std::ofstream(folder.File("shared.txt")) << "answer ENC 1\r\nset ENC ENC\n";
    std::ofstream(folder.File("model.txt")) << "dialect prompt\nname M\ninclude shared.txt\nanswer LANG EN\n";
    std::ofstream(folder.File("broken.txt")) << "dialect prompt\ninclude absent.txt\n";
    std::ofstream(folder.File("loop.txt")) << "dialect prompt\ninclude loop.txt\n";

    AsciiSensorSim sim;
    std::string error;
    ASSERT_TRUE(sim.LoadScriptFile(folder.File("model.txt"), &error)) << error;
    std::string answer;
    // This works only if the included set line was taken over: it turns the stored 1 into 3, which
    // the bare ENC then reads back.
    sim.AnswerLine("ENC 3\r\n", answer);
    answer.clear();
    sim.AnswerLine("ENC\r\n", answer);
    EXPECT_NE(answer.find("ENC 3"), std::string::npos) << answer;
    answer.clear();
    sim.AnswerLine("LANG\r\n", answer);
    EXPECT_NE(answer.find("LANG EN"), std::string::npos) << answer;

    AsciiSensorSim broken;
    EXPECT_FALSE(broken.LoadScriptFile(folder.File("broken.txt"), &error));
    // The error names the included file that failed, with its folder, not the script that asked
    // for it.
    EXPECT_EQ(error, folder.File("absent.txt") + ": cannot be read");
    AsciiSensorSim loop;
    // A file that includes itself would never end; a limit on the nesting depth turns it into an
    // error.
    EXPECT_FALSE(loop.LoadScriptFile(folder.File("loop.txt"), &error));
    EXPECT_NE(error.find("includes nest too deep"), std::string::npos) << error;
}

TEST(AsciiSimScript, DollarAnswersEchoValuesAndTerminators)
{
    AsciiScript script;
    script.dialect = "dollar";
    script.entries["answer"]["SRA?"] = "3";
    // Maps the set keyword to the entry it writes: $SRA7 stores 7 under SRA?, so the next $SRA?
    // answers 7 instead of 3.
    script.entries["set"]["SRA"] = "SRA?";
    script.entries["error"]["STI"] = "ERROR DATARATE TO HIGH";
    script.entries["block"]["RDS"] = std::string("\x01\x02", 2);
    script.entries["answer"]["RDS"] = "x";
    script.entries["noise"]["*"] = "\xFF";
    script.entries["silent"]["GMD"] = "";
    script.entries["raw"]["%EFL"] = "12345678";
    const auto dialect = NivoraSim::MakeAsciiDialect("dollar");
    ASSERT_NE(dialect, nullptr);
    struct Case {
        const char* line;
        bool answered;
        std::string answer;
    };
    // Run in this order on one script. Known keywords get the noise byte, the echo and OK; an
    // error text takes the place of OK; a raw entry goes out with neither echo nor OK.
    const Case cases[] = {
        {"$SRA?\r\n", true, "\xFF$SRA?3OK\r\n"},
        // The parameter of the set keyword becomes the get keyword's body.
        {"$SRA7\r\n", true, "\xFF$SRAOK\r\n"},
        {"$SRA?\r\n", true, "\xFF$SRA?7OK\r\n"},
        {"$STI100\r\n", true, "\xFF$STI$ERROR DATARATE TO HIGH\r\n"},
        {"$RDS\r\n", true, std::string("\xFF$RDS\x01\x02xOK\r\n", 12)},
        {"$GMD\r\n", false, ""},
        {"$XYZ1\r\n", true, "$XYZ$UNKNOWN COMMAND\r\n"},
        {"$XYZ?\r\n", true, "$XYZ?$UNKNOWN COMMAND\r\n"},
        {"%EFL\r\n", true, "12345678"},
        {":1000\r\n", false, ""},
    };
    for (const Case& c : cases) {
        std::string answer;
        EXPECT_EQ(dialect->Answer(script, c.line, answer), c.answered) << c.line;
        EXPECT_EQ(answer, c.answer) << c.line;
    }
}

}  // namespace
