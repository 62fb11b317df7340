#include "Base/XJTimePattern.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

namespace {

// Sets TZ for one test and restores the previous value afterwards.
class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const char* tz)
    {
        const char* old = std::getenv("TZ");
        m_HadOld = old != nullptr;
        if (old)
            m_Old = old;
        setenv("TZ", tz, 1);
        tzset();
    }
    ~ScopedTimeZone()
    {
        if (m_HadOld)
            setenv("TZ", m_Old.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    bool m_HadOld = false;
    std::string m_Old;
};

std::string Format(const char* pattern, double time, double reference = 0.0)
{
    XJStringA out;
    FormatDateTime(out, pattern, time, reference);
    return out.c_str();
}

// 2021-03-07 14:05:09.123456 UTC, a Sunday.
const double kSunday = 1615125909123.456;

class XJTimePatternUtc : public testing::Test {
protected:
    ScopedTimeZone m_Tz{"UTC"};
};

TEST_F(XJTimePatternUtc, LogFileNamePattern)
{
    EXPECT_EQ(Format("%yyyy-%MM-%dd_%hh-%mm-%ss.%Us", 1500.0), "1970-01-01_00-00-01.500000");
    EXPECT_EQ(Format("XJLogFile_%yyyy-%MM-%dd_%hh-%mm-%ss.%Us.txt", 1500.0),
              "XJLogFile_1970-01-01_00-00-01.500000.txt");
}

TEST_F(XJTimePatternUtc, EveryToken)
{
    const struct {
        const char* pattern;
        const char* expected;
    } cases[] = {
        {"%MonDe", "M\xC3\xA4rz"},
        {"%MonEn", "March"},
        {"%MonFr", "Mars"},
        {"%dayDe", "Sonntag"},
        {"%dayEn", "Sunday"},
        {"%dayFr", "Dimanche"},
        {"%yyyy", "2021"},
        {"%MDe", "M\xC3\xA4r"},
        {"%MEn", "Mar"},
        {"%MFr", "Mar"},
        {"%dDe", "Son"},
        {"%dEn", "Sun"},
        {"%dFr", "Dim"},
        {"%DoW", "0"},
        {"%DoY", "65"},
        {"%WoY", "10"},
        {"%HH", "02"},
        {"%hh", "14"},
        {"%mm", "05"},
        {"%ss", "09"},
        {"%Ms", "123"},
        {"%aMs", "1615125909123"},
        {"%Us", "123456"},
        {"%aUs", "1615125909123456"},
        {"%dd", "07"},
        {"%MM", "03"},
        {"%yy", "21"},
        {"%PP", "PM"},
        {"%H", "2"},
        {"%h", "14"},
        {"%ah", "448646"},
        {"%m", "5"},
        {"%am", "26918765"},
        {"%s", "9"},
        {"%as", "1615125909"},
        {"%d", "7"},
        {"%ad", "18693"},
        {"%M", "3"},
        {"%isoWoY", "09"},
        {"%%", "%"},
        // Literals and unknown %-sequences pass through.
        {"100%%", "100%"},
        {"%x", "%x"},
        {"%[", "%["},
        {"%", "%"},
        {"a%", "a%"},
        {"%%MM", "%MM"},
        {"%hhh", "14h"},
        {"%MMonEn", "03onEn"},
        {"[%dd.%MM.%yy %H:%mm %PP]", "[07.03.21 2:05 PM]"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Format(c.pattern, kSunday), c.expected) << c.pattern;
}

TEST_F(XJTimePatternUtc, NamesOfEveryMonthAndDay)
{
    // The 1st of each month of 2021, at noon.
    const double firsts[12] = {1609502400000.0, 1612180800000.0, 1614600000000.0, 1617278400000.0,
                               1619870400000.0, 1622548800000.0, 1625140800000.0, 1627819200000.0,
                               1630497600000.0, 1633089600000.0, 1635768000000.0, 1638360000000.0};
    const char* fr[12] = {"Jan",
                          "F\xC3\xA9v",
                          "Mar",
                          "Avr",
                          "Mai",
                          "Jun",
                          "Jui",
                          "Ao\xC3\xBB",
                          "Sep",
                          "Oct",
                          "Nov",
                          "D\xC3\xA9"
                          "c"};
    const char* de[12] = {"Januar", "Februar", "M\xC3\xA4rz", "April",   "Mai",      "Juni",
                          "Juli",   "August",  "September",   "Oktober", "November", "Dezember"};
    for (int m = 0; m < 12; ++m) {
        EXPECT_EQ(Format("%MFr", firsts[m]), fr[m]);
        EXPECT_EQ(Format("%MonDe", firsts[m]), de[m]);
        EXPECT_EQ(Format("%MM", firsts[m]), std::string(m < 9 ? "0" : "") + std::to_string(m + 1));
    }
    const char* days[7] = {"Mercredi", "Jeudi", "Vendredi", "Samedi", "Dimanche", "Lundi", "Mardi"};
    const char* abbr[7] = {"Mit", "Don", "Fre", "Sam", "Son", "Mon", "Die"};
    // 2021-12-01 was a Wednesday.
    for (int d = 0; d < 7; ++d) {
        EXPECT_EQ(Format("%dayFr", firsts[11] + d * 86400000.0), days[d]);
        EXPECT_EQ(Format("%dDe", firsts[11] + d * 86400000.0), abbr[d]);
    }
    EXPECT_EQ(Format("%HH %PP", firsts[0] - 12 * 3600000.0), "12 AM");
    EXPECT_EQ(Format("%HH %PP", firsts[0]), "12 PM");
}

TEST_F(XJTimePatternUtc, FractionNeverRoundsIntoTheNextSecond)
{
    EXPECT_EQ(Format("%ss.%Us", 1999.9996), "01.999999");
    EXPECT_EQ(Format("%ss.%Ms", 1999.9996), "01.999");
    EXPECT_EQ(Format("%Ms", 1000.0004), "000");
    // A negative fraction counts as 0.
    EXPECT_EQ(Format("%ss.%Ms", -400.0), "00.000");
}

TEST_F(XJTimePatternUtc, TimesThatCannotBeBrokenDown)
{
    const char* pattern = "%yyyy-%MM-%dd";
    EXPECT_EQ(Format(pattern, -1000.0), pattern);
    EXPECT_EQ(Format(pattern, std::nan("")), pattern);
    EXPECT_EQ(Format(pattern, 1e300), pattern);

    char buffer[32] = "untouched";
    EXPECT_EQ(FormatDateTimeToBuffer(buffer, sizeof buffer, pattern, -1000.0), 0);
    EXPECT_STREQ(buffer, "untouched");

    XJTimePattern p(pattern);
    EXPECT_EQ(p.Format(buffer, sizeof buffer, -1000.0, 0.0), 0);
    EXPECT_STREQ(buffer, "");
    XJStringA out("old");
    p.Format(out, -1000.0, 0.0);
    EXPECT_STREQ(out.c_str(), pattern);
    p.Format(-1000.0, 0.0, out);
    EXPECT_STREQ(out.c_str(), "");
}

TEST_F(XJTimePatternUtc, ElapsedTimeAgainstAReference)
{
    const double reference = 1615111200000.0;   // 2021-03-07 10:00 UTC
    const double time = reference + 3723500.0;  // 1 h 2 min 3.5 s later
    EXPECT_EQ(Format("%dd %hh:%mm:%ss.%Ms", time, reference), "07 01:02:03.500");
    EXPECT_EQ(Format("%aMs %aUs %as %am %ah %ad", time, reference), "3723500 3723500000 3723 62 1 0");
    // Before the reference the clock runs back into the previous day.
    EXPECT_EQ(Format("%dd %hh:%mm:%ss.%Ms %aMs %as", reference - 1500.0, reference), "06 23:59:58.500 -1500 -2");
    EXPECT_EQ(Format("%aMs", reference + 0.5, reference), "1");
    EXPECT_EQ(Format("%hh", time, std::nan("")), "%hh");
}

TEST_F(XJTimePatternUtc, BufferFormsCutAtTheEnd)
{
    char buffer[8];
    EXPECT_EQ(FormatDateTimeToBuffer(buffer, 5, "%yyyy-%MM", kSunday), 4);
    EXPECT_STREQ(buffer, "2021");
    EXPECT_EQ(FormatDateTimeToBuffer(buffer, 1, "%yyyy", kSunday), 0);
    EXPECT_STREQ(buffer, "");
    EXPECT_EQ(FormatDateTimeToBuffer(nullptr, 5, "%yyyy", kSunday), 0);
    EXPECT_EQ(FormatDateTimeToBuffer(buffer, sizeof buffer, "%dd.%MM.", kSunday), 6);
    EXPECT_STREQ(buffer, "07.03.");

    XJTimePattern p("%hh:%mm:%ss");
    EXPECT_EQ(p.Format(buffer, sizeof buffer, kSunday, 0.0), 7);
    EXPECT_STREQ(buffer, "14:05:0");
}

TEST_F(XJTimePatternUtc, LongExpansionsComeOutWhole)
{
    std::string pattern, expected;
    for (int i = 0; i < 100; ++i) {
        pattern += "%MonEn %dayEn|";
        expected += "March Sunday|";
    }
    EXPECT_EQ(Format(pattern.c_str(), kSunday), expected);
    XJTimePattern p(pattern.c_str());
    XJStringA out;
    p.Format(out, kSunday, 0.0);
    EXPECT_EQ(std::string(out.c_str()), expected);
    p.Format(kSunday, 0.0, out);
    EXPECT_EQ(std::string(out.c_str()), expected);
}

TEST(XJTimePattern, LocalMidnightInAnotherZone)
{
    ScopedTimeZone tz("CET-1CEST,M3.5.0,M10.5.0/3");
    std::tm midnight{};
    midnight.tm_year = 2021 - 1900;
    midnight.tm_mon = 6;
    midnight.tm_mday = 15;
    midnight.tm_isdst = -1;
    const double ms = static_cast<double>(std::mktime(&midnight)) * 1000.0;
    EXPECT_EQ(Format("%yyyy-%MM-%dd_%hh-%mm-%ss.%Us", ms + 1500.0), "2021-07-15_00-00-01.500000");
    // 22:00 UTC of the day before.
    EXPECT_EQ(Format("%hh", ms), "00");
    EXPECT_EQ(Format("%dd %hh", ms - 1.0), "14 23");
}

TEST(XJTimePattern, ParsesIntoLiteralsAndTokens)
{
    XJTimePattern p("a%yyyy-%x%%b");
    const std::vector<XJTimePattern::Token>& t = p.GetTokens();
    ASSERT_EQ(t.size(), 3u);
    EXPECT_STREQ(t[0].literal.c_str(), "a");
    EXPECT_EQ(t[0].kind, XJTime_yyyy);
    EXPECT_STREQ(t[1].literal.c_str(), "-%x");
    EXPECT_EQ(t[1].kind, XJTime_Percent);
    EXPECT_STREQ(t[2].literal.c_str(), "b");
    EXPECT_EQ(t[2].kind, XJTime_None);
    EXPECT_STREQ(p.GetPattern().c_str(), "a%yyyy-%x%%b");

    p.SetPattern("%MonDe%MDe%MM%M%dayDe%dDe%dd%d%HH%H");
    std::vector<int32> kinds;
    for (const auto& token : p.GetTokens()) {
        EXPECT_STREQ(token.literal.c_str(), "");
        kinds.push_back(token.kind);
    }
    EXPECT_EQ(kinds, (std::vector<int32>{XJTime_MonDe, XJTime_MDe, XJTime_MM, XJTime_M, XJTime_dayDe, XJTime_dDe,
                                         XJTime_dd, XJTime_d, XJTime_HH, XJTime_H}));

    p.SetPattern("");
    EXPECT_TRUE(p.GetTokens().empty());
    p.SetPattern(nullptr);
    EXPECT_TRUE(p.GetTokens().empty());

    XJTimePattern copy(p);
    copy.SetPattern("%ss");
    XJTimePattern moved(std::move(copy));
    ASSERT_EQ(moved.GetTokens().size(), 1u);
    EXPECT_EQ(moved.GetTokens()[0].kind, XJTime_ss);
}

TEST(XJTimePattern, UnitsFinestFirst)
{
    const struct {
        const char* pattern;
        std::vector<int32> units;
    } cases[] = {
        {"%yyyy-%MM-%dd %hh:%mm:%ss.%Ms", {6, 5, 4, 2, 8, 9, 0}},
        {"%hh %PP!", {2, -1, -1}},
        {"%aMs %Us %HH %isoWoY %DoY", {7, 1, 3, 10, 11}},
        {"%M/%d %dayEn %WoY", {8, 8, 11, 9}},
        {"text", {-1}},
        {"", {}},
    };
    for (const auto& c : cases) {
        XJTimePattern p(c.pattern);
        std::vector<int32> units{99};
        EXPECT_EQ(p.GetUnitKinds(units), static_cast<int>(c.units.size())) << c.pattern;
        EXPECT_EQ(units, c.units) << c.pattern;
        std::vector<int32> rows;
        p.Units(rows);
        EXPECT_EQ(rows, c.units) << c.pattern;
    }
}

TEST_F(XJTimePatternUtc, TimeIntoFinestUnit)
{
    const double ms = 123.456;
    const double inMinute = 9000.0 + ms;
    const double inHour = 5 * 60000.0 + inMinute;
    const double inDay = 14 * 3600000.0 + inHour;
    const struct {
        const char* pattern;
        double expected;
    } cases[] = {
        {"%ss", ms},
        {"%hh:%mm", inMinute},
        {"%h", inHour},
        {"%dd", inDay},
        {"%DoW", inDay},
        {"%MM", inDay + 6 * 86400000.0},
        {"%yyyy", inDay + 65 * 86400000.0},
        {"%WoY", inDay},
        {"%Ms", 0.0},
        {"%aUs", 0.0},
        {"%PP", kSunday},
        {"just text", kSunday},
        {"", kSunday},
    };
    for (const auto& c : cases) {
        XJTimePattern p(c.pattern);
        EXPECT_NEAR(p.GetTimeIntoUnit(kSunday, 0.0), c.expected, 1e-3) << c.pattern;
        EXPECT_NEAR(p.TimeSinceUnitStart(kSunday, 0.0), c.expected, 1e-3) << c.pattern;
    }
    XJTimePattern monday("%yyyy %WoY");
    EXPECT_NEAR(monday.GetTimeIntoUnit(kSunday + 86400000.0, 0.0), inDay + 86400000.0, 1e-3);
    EXPECT_EQ(XJTimePattern("%ss").GetTimeIntoUnit(-5000.0, 0.0), 0.0);
}

}  // namespace
