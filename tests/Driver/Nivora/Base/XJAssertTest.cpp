/*
 * Captures standard error around the assertion report, the XJASSERT macro and the debug output,
 * and compares the text exactly. The fixture switches the output on through NIVORA_STDERR before
 * each test and removes the variable afterwards; the last test overrides it for itself.
 */
#include "Base/XJAssert.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// The debug output reaches standard error only when the environment asks.
class XJAssertTest : public ::testing::Test {
protected:
    void SetUp() override { setenv("NIVORA_STDERR", "1", 1); }
    void TearDown() override { unsetenv("NIVORA_STDERR"); }
};

}  // namespace

TEST_F(XJAssertTest, ReportWritesOneDebugLineAndReturnsTrue)
{
    testing::internal::CaptureStderr();
    const bool result = XJAssertReport("Sensor", 12, "x > 0");
    const std::string out = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(result);
    EXPECT_EQ(out, "File: Sensor, Line: 12, Expression 'x > 0' failed.\n");
}

TEST_F(XJAssertTest, MacroReportsOnlyFailedExpressions)
{
    // Counts evaluations: a macro that evaluated its expression twice would leave 2 here. Reaching
    // the checks below also shows that a failed XJASSERT does not end the program.
    int calls = 0;
    testing::internal::CaptureStderr();
    XJASSERT(++calls == 1);  // evaluated once, holds
    // The macro reports its own line, so it must stay directly below this one.
    const int line = __LINE__ + 1;
    XJASSERT(calls == 2);
    const std::string out = testing::internal::GetCapturedStderr();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(out, std::string("File: ") + __FILE__ + ", Line: " + std::to_string(line) +
                       ", Expression 'calls == 2' failed.\n");
}

TEST_F(XJAssertTest, NothingReachesStandardErrorUnlessAsked)
{
    // The null entry means that the variable is unset, and its cast gives the list a single
    // element type. "0" and "yes" show that being set is not enough.
    for (const char* value : {static_cast<const char*>(nullptr), "0", "yes"}) {
        if (value) {
            setenv("NIVORA_STDERR", value, 1);
        } else {
            unsetenv("NIVORA_STDERR");
        }
        testing::internal::CaptureStderr();
        EXPECT_TRUE(XJAssertReport("Sensor", 1, "quiet"));
        XJDebugOutput("a line");
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << (value ? value : "unset");
    }
}
