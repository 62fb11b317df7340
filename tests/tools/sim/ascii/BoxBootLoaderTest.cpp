// The controller box's boot loader in the box dialect, line by line: into
// it and out again, its flash that only loses bits, and its JTAG states.
#include "AsciiSensorSim.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using NivoraSim::AsciiSensorSim;

// Sends command lines to a simulated R-Pak and compares the complete answers, with this helper
// adding the CR LF and expecting each line to be answered. The box keeps its mode, flash contents
// and JTAG progress between lines, so the sequences can't be reordered. GETINFO tells which side
// is running, since firmware and boot loader report different names.
std::string Ask(AsciiSensorSim& sim, const std::string& line)
{
    std::string answer;
    EXPECT_TRUE(sim.AnswerLine(line + "\r\n", answer)) << line;
    return answer;
}

TEST(BoxBootLoader, FlashTakesOnlyErasedBitsAndTheJtagStatesFollowTheProgramming)
{
    AsciiSensorSim sim;
    std::string error;
    ASSERT_TRUE(sim.LoadModel("R-Pak", &error)) << error;
    // With this set to 1, the first JTAGS after a JTAGD shows 0404 and the next one 0004, as the
    // table below expects.
    sim.SetEntry("bootloader", "jtagbusy", "1");
    EXPECT_EQ(Ask(sim, "SMEF 0F"), "SMEF E100 Unknown command\r\n->") << "the firmware knows no flash lines";
    EXPECT_EQ(Ask(sim, "SJFP"), "SJFP\r\n->");
    EXPECT_EQ(Ask(sim, "GETINFO"), "GETINFO Name:            R-Pak-BL\r\nVersion:         2.0.1\r\n->");
    EXPECT_EQ(Ask(sim, "SYNC"), "CERR\r\n->");

    const struct {
        const char* line;
        const char* answer;
    } flash[] = {
        {"SMPF 00001000 F00F", "SMPF 00001000 0\r\n->"},
        // F0 -> 30 clears bits only; 0F -> FF would need them back.
        {"SMPF 00001000 30", "SMPF 00001000 0\r\n->"},
        {"SMPF 00001001 FF", "SMPF 00001001 5\r\n->"},
        {"SMPF 00001002 ABC", "SMPF 00001002 2\r\n->"},
        {"SMPD 00000010 1234", "SMPD 00000010 0\r\n->"},
    };
    for (const auto& c : flash)
        EXPECT_EQ(Ask(sim, c.line), c.answer) << c.line;
    // Reading starts one byte early. 0xFFF was never written, 0x1000 went from F0 to 30, 0x1001
    // kept 0F because its write was refused, and the odd digit count left 0x1002 erased.
    EXPECT_EQ(sim.BootLoaderMemory("F", 0xFFF, 4), std::string("\xFF\x30\x0F\xFF", 4));
    EXPECT_EQ(sim.BootLoaderMemory("D", 0x10, 2), std::string("\x12\x34", 2));
    EXPECT_EQ(Ask(sim, "SMEF 0f"), "SMEF 0f 0\r\n->");
    EXPECT_EQ(sim.BootLoaderMemory("F", 0x1000, 2), std::string("\xFF\xFF", 2)) << "erased";
    EXPECT_EQ(sim.BootLoaderMemory("D", 0x10, 1), std::string("\x12", 1)) << "the other flash stays";

    // JTAGP with a count opens an image and JTAGP with zero closes it. The first image announces 3
    // bytes and gets 2 + 1, so it ends in 1000; the second falls short and ends in 300C.
    const struct {
        const char* line;
        const char* answer;
    } jtag[] = {
        {"JTAGS", "JTAGS 0000 0000"},
        {"JTAGP 00000003", "JTAGP 00000003"},
        {"JTAGS", "JTAGS 0100 0000"},
        {"JTAGD 0102", "JTAGD 2\r\n->"},
        {"JTAGS", "JTAGS 0300 0404"},
        {"JTAGS", "JTAGS 0300 0004"},
        {"JTAGD 03", "JTAGD 1\r\n->"},
        {"JTAGS", "JTAGS 0300 0404"},
        {"JTAGS", "JTAGS 0300 0004"},
        {"JTAGP 00000000", "JTAGP 00000000"},
        {"JTAGS", "JTAGS 1000 0000"},
        // Told once; idle for the next image.
        {"JTAGS", "JTAGS 0000 0000"},
        // Fewer bytes than announced: a read failure.
        {"JTAGP 00000010", "JTAGP 00000010"},
        {"JTAGD 01", "JTAGD 1\r\n->"},
        {"JTAGP 00000000", "JTAGP 00000000"},
        {"JTAGS", "JTAGS 300C 0000"},
    };
    for (const auto& c : jtag)
        EXPECT_EQ(Ask(sim, c.line), c.answer) << c.line;

    EXPECT_EQ(Ask(sim, "RESET"), "RESET\r\n->");
    EXPECT_EQ(Ask(sim, "GETINFO").rfind("GETINFO Name:            R-Pak/2A\r\n", 0), 0u) << "back in the firmware";
}

TEST(BoxBootLoader, ABoxCanRefuseToEnterItsBootLoader)
{
    AsciiSensorSim sim;
    ASSERT_TRUE(sim.LoadModel("R-Pak"));
    // The answer to SJFP stays the same as on a box that obeys, so only the GETINFO after it shows
    // that the firmware is still running.
    sim.SetEntry("bootloader", "sjfp", "ignore");
    EXPECT_EQ(Ask(sim, "SJFP"), "SJFP\r\n->");
    EXPECT_EQ(Ask(sim, "GETINFO").rfind("GETINFO Name:            R-Pak/2A\r\n", 0), 0u);
}

}  // namespace
