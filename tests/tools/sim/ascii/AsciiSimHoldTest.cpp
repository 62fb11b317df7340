// A script can hold the answer to a slow command back: which lines a hold
// covers, and the delay seen on the pseudo-terminal.
#include "AsciiSensorSim.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <termios.h>
#include <unistd.h>

namespace {

using NivoraSim::AsciiScript;
using Clock = std::chrono::steady_clock;

// Checks the hold delay twice: first as a plain lookup from command line to milliseconds, then as
// time measured by a client on the simulator's pseudo-terminal. The second test times a command
// without a hold through the same path, so a slow link can't pass for a held answer.
TEST(AsciiSimHold, CoversTheWholeKeywordOnly)
{
    AsciiScript script;
    script.entries["hold"]["SLOW"] = "250";
    script.entries["hold"]["RATE"] = "40";
    const struct {
        const char* line;
        int ms;
    } cases[] = {
        {"SLOW\r\n", 250}, {"SLOW 1\r\n", 250}, {"$SLOW\r\n", 250}, {"\nSLOW\r\n", 250},
        {"SLOWER\r\n", 0}, {"XSLOW\r\n", 0},    {"RATE 5\r\n", 40}, {"", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(script.HoldMs(c.line), c.ms) << c.line;
    EXPECT_EQ(AsciiScript{}.HoldMs("SLOW\r\n"), 0);
}

// Milliseconds from writing a line until the first byte of its answer.
long AnswerDelayMs(int fd, const std::string& line)
{
    // Drops what is left of an earlier answer; otherwise poll would return at once and the delay
    // measured would be that of old bytes.
    tcflush(fd, TCIOFLUSH);
    const Clock::time_point start = Clock::now();
    if (write(fd, line.data(), line.size()) != ssize_t(line.size()))
        return -1;
    pollfd wait{fd, POLLIN, 0};
    if (poll(&wait, 1, 3000) != 1)
        return -1;
    char byte[64];
    if (read(fd, byte, sizeof byte) <= 0)
        return -1;
    return long(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

TEST(AsciiSimHold, AnswerArrivesLateOnThePty)
{
    NivoraSim::AsciiSensorSim sim;
    std::string error;
    ASSERT_TRUE(sim.LoadScriptText("dialect prompt\nanswer SLOW done\nanswer FAST done\nhold SLOW 400\n", &error))
        << error;
    ASSERT_TRUE(sim.StartPty());
    const int fd = open(sim.PortPath().c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(fd, 0);
    termios raw{};
    ASSERT_EQ(0, tcgetattr(fd, &raw));
    // Raw mode turns off echo, line buffering and CR/LF translation, so the command leaves
    // unchanged and the answer's first byte is readable at once.
    cfmakeraw(&raw);
    ASSERT_EQ(0, tcsetattr(fd, TCSANOW, &raw));

    const long fast = AnswerDelayMs(fd, "FAST\r\n");
    const long slow = AnswerDelayMs(fd, "SLOW\r\n");
    close(fd);
    sim.Stop();
    // A failed measurement is -1, which would pass the upper bound below, so it is ruled out
    // first.
    ASSERT_GE(fast, 0);
    EXPECT_LT(fast, 300);
    EXPECT_GE(slow, 390);
}

}  // namespace
