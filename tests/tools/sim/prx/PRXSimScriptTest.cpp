// The byte-frame simulator's script lines, without a link.
#include "PRXSensorSim.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using NivoraSim::PRXSensorSim;

// Lines of nothing but white space are blank lines, in a script file and
// as a directive, whichever blanks they hold.
TEST(PRXSimScript, TakesLinesOfWhiteSpaceAsBlank)
{
    const char* const blanks[] = {"", "   ", "\t", "\n", "\f", "\v", " \n\t "};
    for (const char* blank : blanks) {
        PRXSensorSim sim;
        std::string error;
        EXPECT_TRUE(sim.LoadScriptText(std::string("frame tbv4868\n") + blank + "\nbaud 19200\n", &error))
            << "[" << blank << "] " << error;
        EXPECT_TRUE(sim.AddDirective(blank, &error)) << "[" << blank << "] " << error;
    }
    PRXSensorSim sim;
    std::string error;
    EXPECT_FALSE(sim.LoadScriptText("frame tbv4868\nsilent\n", &error));
    EXPECT_NE(error.find("needs a code"), std::string::npos) << error;
}

}  // namespace
