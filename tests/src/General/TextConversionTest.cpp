// Time stamps and numbers to text and back.
#include "General/TextConversion.h"

#include "Support/ProgramTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <limits>
#include <random>

namespace {

std::string formatted(double value, int precision, bool comma = false, int width = 0, bool exponent = false,
                      bool exactHalf = false)
{
    char buffer[64];
    const int length = formatDouble(buffer, value, precision, comma, width, exponent, exactHalf);
    EXPECT_EQ(std::strlen(buffer), static_cast<std::size_t>(length));
    return buffer;
}

struct FormatCase {
    const char* name;
    double value;
    int precision;
    bool comma;
    int width;
    bool exponent;
    bool exactHalf;
    const char* expected;
};

TEST(FormatDouble, WritesTheLayoutsOfTheRecordings)
{
    const double signedNan = -std::numeric_limits<double>::quiet_NaN();
    const FormatCase cases[] = {
        {"remainder just below a half rounds up", 1.005, 2, false, 0, false, false, "1.01"},
        {"exact half leaves it", 1.005, 2, false, 0, false, true, "1.00"},
        {"rounding carries into the integer", 9.996, 2, false, 0, false, false, "10.00"},
        {"minus zero keeps its sign", -0.0004, 3, false, 0, false, false, "-0.000"},
        {"blanks up to the width", 5.0, 1, false, 5, false, false, "  5.0"},
        {"large numbers go exponential", 1e19, 2, false, 0, false, false, "1.00e+19"},
        {"largest fixed number", 1e18, 0, false, 0, false, false, "1000000000000000000"},
        {"tiny numbers go exponential", 1.5e-16, 1, false, 0, false, false, "1.5e-16"},
        {"three-digit exponent", 2.5e-100, 0, false, 0, false, false, "3e-100"},
        {"smallest fixed exponent", 1.5e-15, 16, false, 0, false, false, "0.0000000000000015"},
        {"exponent on request", 1234.5, 2, false, 0, true, false, "1.23e+03"},
        {"mantissa carry raises the exponent", 9.999e20, 2, false, 0, false, false, "1.00e+21"},
        {"decimal comma", -12.345, 2, true, 8, false, false, "  -12,35"},
        {"zero", 0.0, 3, false, 0, false, false, "0.000"},
        {"negative precision means none", 2.5, -3, false, 0, false, false, "3"},
        {"precision is capped at 18", 0.5, 30, false, 0, false, false, "0.500000000000000000"},
        {"signed NaN", signedNan, 2, false, 12, false, false, "   -nan(ind)"},
        {"NaN", std::numeric_limits<double>::quiet_NaN(), 2, false, 0, false, false, "nan"},
        {"infinity", -std::numeric_limits<double>::infinity(), 2, false, 6, false, false, "  -inf"},
        {"error value without decimals", -1e10, 0, false, 0, false, false, "-10000000000"},
        {"subnormal", 4.9406564584124654e-324, 1, false, 0, false, false, "4.9e-324"},
        {"largest double", 1.7976931348623157e308, 3, false, 0, false, false, "1.798e+308"},
    };
    for (const FormatCase& c : cases)
        EXPECT_EQ(c.expected, formatted(c.value, c.precision, c.comma, c.width, c.exponent, c.exactHalf)) << c.name;
}

TEST(FormatDouble, AgreesWithPrintfAwayFromHalves)
{
    // Where no tie is near, rounding half up and printf's exact rounding agree.
    std::mt19937_64 random(7);
    std::uniform_real_distribution<double> magnitude(-8.0, 9.0);
    std::uniform_int_distribution<int> digits(0, 6);
    int compared = 0;
    for (int i = 0; i < 100000; ++i) {
        const double value = std::pow(10.0, magnitude(random)) * (i % 2 ? -1.0 : 1.0);
        const int precision = digits(random);
        const double scaled = std::fabs(value) * std::pow(10.0, precision);
        const double remainder = scaled - std::floor(scaled);
        // Beyond 2^52 the scaled value no longer shows whether a tie is near.
        if (scaled > 4e15 || std::fabs(remainder - 0.5) < 1e-3)
            continue;
        char expected[64];
        std::snprintf(expected, sizeof expected, "%.*f", precision, value);
        ASSERT_EQ(std::string(expected), formatted(value, precision)) << value << " precision " << precision;
        ++compared;
    }
    EXPECT_GT(compared, 80000);
}

TEST(FormatIntegers, FieldsAndFills)
{
    char buffer[64];
    const std::uint16_t pixels[] = {5, 1234, 65535};
    EXPECT_EQ(11, formatUInt16Values(buffer, pixels, 2, ";"));
    EXPECT_STREQ(";   5; 1234", buffer);
    EXPECT_EQ(21, formatUInt16Values(buffer, pixels, 3, ", "));
    EXPECT_STREQ(",    5,  1234,  65535", buffer);
    EXPECT_EQ(0, formatUInt16Values(buffer, pixels, 0, ";"));
    EXPECT_STREQ("", buffer);

    EXPECT_EQ(5, formatUInt16(buffer, 42, 4, '0', true));
    EXPECT_STREQ(" 0042", buffer);
    EXPECT_EQ(5, formatUInt16(buffer, 65535, 2, ' ', false));
    EXPECT_STREQ("65535", buffer);

    EXPECT_EQ(6, formatInt64(buffer, -42, 6, ' ', false));
    EXPECT_STREQ("   -42", buffer);
    EXPECT_EQ(5, formatInt64(buffer, -42, 5, '0', false));
    EXPECT_STREQ("-0042", buffer);
    EXPECT_EQ(20, formatInt64(buffer, std::numeric_limits<std::int64_t>::min(), 0, ' ', false));
    EXPECT_STREQ("-9223372036854775808", buffer);
    EXPECT_EQ(11, formatInt64(buffer, std::numeric_limits<std::int64_t>::min(), 11, ' ', true));
    EXPECT_STREQ("   overflow", buffer);
    EXPECT_EQ(19, formatInt64(buffer, std::numeric_limits<std::int64_t>::max(), 0, ' ', false));
    EXPECT_STREQ("9223372036854775807", buffer);
}

TEST(ParseNumbers, StopAtTheFirstCharacterThatDoesNotFit)
{
    struct DoubleCase {
        const char* text;
        double value;
        bool consumed;
    };
    const DoubleCase doubles[] = {
        {"  -12,5x", -12.5, true}, {"x12", 0.0, false},       {"1e3", 1.0, true}, {"3.25", 3.25, true},
        {"-", -0.0, true},         {"", 0.0, false},          {".5", 0.5, true},  {"+1", 0.0, false},
        {"1 000", 1.0, true},      {"  0,125;", 0.125, true},
    };
    for (const DoubleCase& c : doubles) {
        double value = 99.0;
        EXPECT_EQ(c.consumed, parseDoubleFast(c.text, value)) << c.text;
        EXPECT_DOUBLE_EQ(c.value, value) << c.text;
        EXPECT_EQ(std::signbit(c.value), std::signbit(value)) << c.text;
    }

    struct IntCase {
        const char* text;
        std::int32_t value;
        bool minus;
    };
    const IntCase ints[] = {
        {"65535", 65535, false},
        {"-7", 7, true},
        {"  123x", 123, false},
        {"2147483647", 2147483647, false},
        {"123456789012", 2147483647, false},
        {"2147483699", 2147483647, false},
        {"-2147483649", std::numeric_limits<std::int32_t>::min(), false},
        {"-21474836471", -2147483647, true},
        {"abc", 0, false},
    };
    for (const IntCase& c : ints) {
        std::int32_t value = 99;
        EXPECT_EQ(c.minus, parseInt32Fast(c.text, value)) << c.text;
        EXPECT_EQ(c.value, value) << c.text;
    }

    for (const char* text : {"  4294967295", "0", "17x", "123456"}) {
        std::uint32_t simple = 1;
        std::uint32_t fast = 2;
        EXPECT_TRUE(parseUIntSimple(text, simple));
        EXPECT_TRUE(parseUIntFast(text, fast));
        EXPECT_EQ(simple, fast) << text;
        EXPECT_EQ(std::strtoul(text, nullptr, 10), simple) << text;
    }
}

TEST(ByteStrings, SplitTrimReplaceAndSearch)
{
    struct SplitCase {
        const char* text;
        const char* delimiter;
        bool whole;
        bool skipEmpty;
        std::vector<std::string> parts;
    };
    const SplitCase cases[] = {
        {"a;;b", ";", false, true, {"a", "b"}},
        {"a;;b", ";", false, false, {"a", "", "b"}},
        {"x;", ";", false, false, {"x", ""}},
        {"", ";", false, false, {""}},
        {"", ";", false, true, {}},
        {"a;b,c", ";,", false, false, {"a", "b", "c"}},
        {"a\r\nb", "", true, false, {"a", "\nb"}},
        {"1; 2; 3", "; ", true, false, {"1", " 2", " 3"}},
    };
    for (const SplitCase& c : cases) {
        std::vector<std::string> parts;
        const int count = splitString(c.text, parts, c.delimiter, c.whole, c.skipEmpty);
        parts.resize(static_cast<std::size_t>(count));
        EXPECT_EQ(c.parts, parts) << '"' << c.text << "\" at \"" << c.delimiter << '"';
    }

    // The list is reused: longer lists keep their tail, nothing is cleared.
    std::vector<std::string> reused = {"old0", "old1", "old2", "old3"};
    EXPECT_EQ(2, splitString("a b", reused, " ", false, false));
    EXPECT_EQ((std::vector<std::string>{"a", "b", "old2", "old3"}), reused);

    EXPECT_EQ((std::vector<std::string>{"", "a", "", "b", ""}), splitByChar(",a,,b,", ','));

    std::string text = " \t\r\n value \v\f";
    trimLeft(text);
    EXPECT_EQ("value \v\f", text);
    trimRight(text);
    EXPECT_EQ("value", text);

    std::string replaced = "aaa";
    replaceAll(replaced, "a", "aa");
    EXPECT_EQ("aaaaaa", replaced);
    replaceAll(replaced, "", "x");
    EXPECT_EQ("aaaaaa", replaced);
    std::string separators = "1;;2;;;3";
    replaceAll(separators, ";;", ";");
    EXPECT_EQ("1;2;;3", separators);

    const std::vector<double> sorted = {1.0, 2.0, 3.0};
    EXPECT_EQ(1, findFirstNotLess(sorted, 3, 2.0));
    EXPECT_EQ(3, findFirstNotLess(sorted, 3, 5.0));
    EXPECT_EQ(0, findFirstNotLess(sorted, 3, 0.0));
    EXPECT_EQ(0, findFirstNotLess(sorted, 0, 2.0));
    EXPECT_EQ(-1, findFirstNotLess(sorted, 4, 2.0));
    EXPECT_EQ(1, findFirstNotLess(sorted, 2, 5.0 - 3.5));
}

std::string timestampText(double ms)
{
    char buffer[32];
    milliSecToTimestampText(ms, buffer, sizeof buffer);
    return buffer;
}

TEST(TimestampText, LocalTimeAndTheErrorText)
{
    ScopedTimeZone zone(kUtcPlusOneTimeZone);
    EXPECT_EQ("1970-01-01 01:00:00.000000", timestampText(0.0));
    EXPECT_EQ("Error: Negative timestamp!", timestampText(-1.0));
    EXPECT_EQ("1970-01-01 01:00:01.234567", timestampText(1234.567));
    EXPECT_EQ(0.5, timestampTextToMilliSec("1970-01-01 01:00:00.000500"));

    char small[8];
    milliSecToTimestampText(0.0, small, sizeof small);
    EXPECT_STREQ("1970-01", small) << "cut to the buffer";
}

TEST(TimestampText, TextsThatAreNoTimeGiveNaN)
{
    ScopedTimeZone zone(kUtcPlusOneTimeZone);
    for (const char* text : {"", "1970-01-01 01:00:00.00050", "1970-01-01 01:00:00", "1970-01-01 01:0x:00.000500",
                             "197O-01-01 01:00:00.000500", "1970-01-01 01:00:00.00050 "}) {
        EXPECT_TRUE(std::isnan(timestampTextToMilliSec(text))) << '"' << text << '"';
    }
    // Separators are not looked at.
    EXPECT_EQ(0.5, timestampTextToMilliSec("1970/01/01T01-00-00,000500"));
}

TEST(TimestampText, ANearlyFullSecondIsTheNextOneInEveryWriter)
{
    ScopedTimeZone zone(kUtcPlusOneTimeZone);
    const double almost = 59999.9996;  // 01:00:59.9999996 local
    EXPECT_EQ("1970-01-01 01:01:00.000000", timestampText(almost));

    double hourStart = 0.0;
    char date[11];
    char output[40];
    int hour = -1;
    formatDateCached(almost, output, hourStart, date, hour);
    EXPECT_STREQ("1970-01-01", output);
    appendTimeOfDay(almost, output, hourStart, false, hour);
    EXPECT_STREQ("1970-01-0101:01:00.000000", output);

    double minuteStart = 0.0;
    char cache[18] = {};
    formatTimestampCached(almost, output, minuteStart, cache, true);
    EXPECT_STREQ("1970-01-01 01:01:00,000000", output);
}

TEST(TimestampText, CachedWritersFollowTheHourAndTheDay)
{
    ScopedTimeZone zone(kBerlinTimeZone);
    // 2024-01-15 23:59:59.9999996 CET is the next day at midnight.
    std::tm calendar{};
    calendar.tm_year = 2024 - 1900;
    calendar.tm_mon = 0;
    calendar.tm_mday = 15;
    calendar.tm_hour = 23;
    calendar.tm_min = 59;
    calendar.tm_sec = 59;
    calendar.tm_isdst = -1;
    const double lastSecond = static_cast<double>(std::mktime(&calendar)) * 1000.0;
    double hourStart = 0.0;
    char date[11];
    int hour = -1;
    char output[40];
    formatDateCached(lastSecond + 500.0, output, hourStart, date, hour);
    EXPECT_STREQ("2024-01-15", output);
    EXPECT_EQ(23, hour);
    appendTimeOfDay(lastSecond + 500.0, output, hourStart, false, hour);
    EXPECT_STREQ("2024-01-1523:59:59.500000", output);

    const double cachedStart = hourStart;
    formatDateCached(lastSecond + 999.9996, output, hourStart, date, hour);
    EXPECT_STREQ("2024-01-16", output);
    EXPECT_EQ(0, hour);
    EXPECT_EQ(cachedStart + 3600000.0, hourStart);
    output[0] = '\0';
    appendTimeOfDay(lastSecond + 999.9996, output, hourStart, true, hour);
    EXPECT_STREQ("00:00:00,000000", output);

    // Across the spring change the hours run 01:59 -> 03:00 and the cached
    // hour start stays on whole local hours.
    calendar = std::tm{};
    calendar.tm_year = 2024 - 1900;
    calendar.tm_mon = 2;
    calendar.tm_mday = 31;
    calendar.tm_hour = 1;
    calendar.tm_min = 59;
    calendar.tm_sec = 30;
    calendar.tm_isdst = -1;
    const double beforeChange = static_cast<double>(std::mktime(&calendar)) * 1000.0;
    hourStart = 0.0;
    formatDateCached(beforeChange, output, hourStart, date, hour);
    output[0] = '\0';
    appendTimeOfDay(beforeChange, output, hourStart, false, hour);
    EXPECT_STREQ("01:59:30.000000", output);
    formatDateCached(beforeChange + 60000.0, output, hourStart, date, hour);
    EXPECT_EQ(3, hour);
    output[0] = '\0';
    appendTimeOfDay(beforeChange + 60000.0, output, hourStart, false, hour);
    EXPECT_STREQ("03:00:30.000000", output);
    output[0] = '\0';
    appendTimeOfDay(beforeChange + 60000.0, output, hourStart, false, -1);
    EXPECT_STREQ("03:00:30.000000", output) << "a negative hour takes the local one";

    double minuteStart = 0.0;
    char cache[18] = {};
    formatTimestampCached(beforeChange + 60000.0, output, minuteStart, cache, false);
    EXPECT_STREQ("2024-03-31 03:00:30.000000", output);
    formatTimestampCached(beforeChange + 89000.25, output, minuteStart, cache, false);
    EXPECT_STREQ("2024-03-31 03:00:59.000250", output);
}

TEST(TimestampText, RoundTripsToTheMicrosecond)
{
    ScopedTimeZone zone(kBerlinTimeZone);
    std::mt19937_64 random(11);
    // 2000 .. 2040, with a 100 ns fraction.
    std::uniform_int_distribution<long long> ticks(9466848000000000LL, 22089888000000000LL);
    int checked = 0;
    while (checked < 100000) {
        const double ms = static_cast<double>(ticks(random)) * 1e-4;
        // The hour that repeats when daylight-saving time ends has two times
        // for one text.
        const std::time_t seconds = static_cast<std::time_t>(ms / 1000.0);
        std::tm local{};
        localtime_r(&seconds, &local);
        std::tm hourLater{};
        const std::time_t later = seconds + 3600;
        localtime_r(&later, &hourLater);
        std::tm hourEarlier{};
        const std::time_t earlier = seconds - 3600;
        localtime_r(&earlier, &hourEarlier);
        if (local.tm_isdst != hourLater.tm_isdst || local.tm_isdst != hourEarlier.tm_isdst)
            continue;
        const std::string text = timestampText(ms);
        const double back = timestampTextToMilliSec(text);
        ASSERT_LE(std::fabs(back - ms), 0.001) << text << " from " << ms;
        ++checked;
    }
}

double fixedClock()
{
    return 1234.5;
}

TEST(Clock, SystemTimeAndTheTestHook)
{
    const double before = static_cast<double>(std::time(nullptr)) * 1000.0;
    const double now = currentTimeMilliSec();
    EXPECT_GE(now, before - 1000.0);
    // Wide enough for a thread that waits long for a CPU between the two reads.
    EXPECT_LE(now, before + 60000.0);
    EXPECT_EQ(std::floor(currentTimeSec()), currentTimeSec());

    setCurrentTimeSourceForTesting(&fixedClock);
    EXPECT_EQ(1234.5, currentTimeMilliSec());
    EXPECT_EQ(1.0, currentTimeSec());
    EXPECT_EQ(234.5, elapsedMilliSec(1000.0));
    setCurrentTimeSourceForTesting(nullptr);
    EXPECT_GT(currentTimeMilliSec(), 1.6e12);
}

}  // namespace
