#include "Base/XJAssert.h"

#include <gtest/gtest.h>

TEST(XJAssertTest, ReportWritesOneDebugLineAndReturnsTrue)
{
    testing::internal::CaptureStderr();
    const bool result = XJAssertReport("Sensor", 12, "x > 0");
    const std::string out = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(result);
    EXPECT_EQ(out, "File: Sensor, Line: 12, Expression 'x > 0' failed.\n");
}

TEST(XJAssertTest, MacroReportsOnlyFailedExpressions)
{
    int calls = 0;
    testing::internal::CaptureStderr();
    XJASSERT(++calls == 1);  // evaluated once, holds
    const int line = __LINE__ + 1;
    XJASSERT(calls == 2);
    const std::string out = testing::internal::GetCapturedStderr();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(out, std::string("File: ") + __FILE__ + ", Line: " + std::to_string(line) +
                       ", Expression 'calls == 2' failed.\n");
}
