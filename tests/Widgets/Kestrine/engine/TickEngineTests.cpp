// Tick and label engine on its own: steps, ticks, sub-ticks, labels and time axes.
#include "xjmakeaxis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

namespace {

// Passed to the engine as a plain int, so the numbers must agree with those the engine uses for
// its label formats.
enum Format { FloatingPoint = 0, Exponential = 1, Compact = 2, DateTime = 3 };

// These are the tests' own defaults, not the engine's: at most 10 ticks and 4 sub-ticks, where a
// new engine has 11 and 9. Expected steps therefore differ between an engine with apply() and one
// without.
struct Params
{
    bool logarithmic = false;
    int maxTicks = 10;
    int maxSubTicks = 4;
    int precision = 1;
    bool equalSpaced = false;
    int format = FloatingPoint;
    bool scientific = false;
    bool equalExponent = false;
    bool bounds = true;
};

void apply(XJMakeAxis& e, const Params& p)
{
    // All nine settings go in one call, so nothing set by an earlier apply() on the same engine is
    // left over.
    e.SetTickParameters(p.logarithmic, p.maxTicks, p.maxSubTicks, p.precision, p.equalSpaced, p.format, p.scientific,
                        p.equalExponent, p.bounds);
}

// Collects the ticks in axis units. GetTickPositions(), in contrast, gives fractions of the range
// from 0 to 1.
std::vector<double> values(const XJMakeAxis& e)
{
    std::vector<double> v;
    for (int i = 0; i < e.GetTickCount(); ++i)
        v.push_back(e.GetTickValue(i));
    return v;
}

// Copies the text of each tick and keeps empty labels, so an index here is also the tick's index.
// The copies stay valid when the engine calculates again.
std::vector<std::string> labels(XJMakeAxis& e)
{
    std::vector<std::string> l;
    for (int i = 0; i < e.GetTickCount(); ++i)
        l.push_back(e.GetLabel(i));
    return l;
}

std::vector<double> subTicks(const XJMakeAxis& e)
{
    // The engine hands out a pointer and a separate count. The values are fractions of the axis,
    // not axis units.
    return std::vector<double>(e.GetSubTickPositions(), e.GetSubTickPositions() + e.GetSubTickCount());
}

// Switches the process's local time zone for the lifetime of the object.
class LocalZone
{
public:
    // TZ belongs to the whole process, so nested objects must end in reverse order and no other
    // thread should work with local time meanwhile.
    explicit LocalZone(const char* zone)
    {
        const char* old = std::getenv("TZ");
        m_hadOld = old != nullptr;
        // The text is copied before setenv, which may invalidate the pointer that getenv returned.
        if (old)
            m_old = old;
        setenv("TZ", zone, 1);
        // Makes the C library read TZ again; localtime_r in particular is not required to do so by
        // itself.
        tzset();
    }
    ~LocalZone()
    {
        // An unset TZ and an empty one mean different things, so the flag decides between setting
        // the old text and removing the variable.
        if (m_hadOld)
            setenv("TZ", m_old.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    bool m_hadOld = false;
    std::string m_old;
};

// ms since 1970 of a local wall-clock time.
double localMs(int year, int month, int day, int hour = 0, int minute = 0)
{
    struct tm t = {};
    // struct tm counts years from 1900 and months from 0, hence the two subtractions. The day may
    // run past the end of the month: mktime turns 34 March into 3 April.
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    // Lets mktime find out whether summer time applies on that date. A fixed 0 would shift summer
    // dates by an hour.
    t.tm_isdst = -1;
    return double(mktime(&t)) * 1000.0;
}

struct tm localParts(double ms)
{
    // Rounds down also before 1970: -500 ms belongs to second -1, whereas a plain cast would give
    // 0.
    const time_t s = time_t(std::floor(ms / 1000));
    struct tm t;
    localtime_r(&s, &t);
    return t;
}

} // namespace

TEST(TickEngine, DefaultsOfANewEngine)
{
    XJMakeAxis e(nullptr);
    EXPECT_STREQ(e.GetName(), "XJMakeAxis");
    EXPECT_STREQ(XJMakeAxis("").GetName(), "XJMakeAxis");
    EXPECT_STREQ(XJMakeAxis("Y").GetName(), "Y");
    EXPECT_FALSE(e.IsLogarithmic());
    EXPECT_FALSE(e.IsEqualSpaced());
    EXPECT_TRUE(e.IsShowBoundLabels());
    EXPECT_EQ(e.GetLabelFormat(), FloatingPoint);
    EXPECT_EQ(e.GetMaxTicks(), 11);
    EXPECT_EQ(e.GetMaxSubTicks(), 9);
    EXPECT_EQ(e.GetPrecision(), 1);
    EXPECT_EQ(e.GetAxisLength(), 0);
    // -1 stands for no selected entry; the indexes of the time format table start at 0.
    EXPECT_EQ(e.GetSelectedTimeFormat(), -1);

    // With its own defaults, 0 ... 1 gets the mantissa 0.1: eleven ticks, nine sub-ticks each.
    ASSERT_TRUE(e.Calculate(0, 1));
    EXPECT_EQ(e.GetTickCount(), 11);
    EXPECT_EQ(e.GetSubTicksPerInterval(), 9);
    EXPECT_EQ(e.GetSubTickCount(), 10 * 9);
}

TEST(TickEngine, LinearRangesChooseTheirSteps)
{
    struct Case
    {
        const char* name;
        Params params;
        double min, max;
        std::vector<double> ticks;
        std::vector<std::string> labels;
        int subPerInterval;
        int subTotal;
    };
    Params fp;
    Params compact;
    compact.format = Compact;
    Params eleven;
    eleven.maxTicks = 11;
    // With at most 10 ticks the range 0 ... 1 cannot use a step of 0.1, which needs 11, and gets
    // 0.2. Three sub-ticks cut each step into four parts of 0.05, which makes 5 * 3 = 15. In the
    // third case the sub-ticks are 0.02 apart, so the end intervals hold 0.06 and 0.08, and 0.92
    // and 0.94.
    const Case cases[] = {
        {"0..1 floating", fp, 0, 1, {0, 0.2, 0.4, 0.6, 0.8, 1}, {"0.0", "0.2", "0.4", "0.6", "0.8", "1.0"}, 3, 15},
        {"0..1 compact", compact, 0, 1, {0, 0.2, 0.4, 0.6, 0.8, 1}, {"0.0", "0.2", "0.4", "0.6", "0.8", "1.0"}, 3, 15},
        // The partial end intervals keep only the sub-ticks inside the range.
        {"ends need two decimals",
         eleven,
         0.05,
         0.95,
         {0.05, 0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 0.9, 0.95},
         {"0.05", "0.1", "0.2", "0.3", "0.4", "0.5", "0.6", "0.7", "0.8", "0.9", "0.95"},
         4,
         8 * 4 + 2 + 2},
        {"negative to positive",
         fp,
         -3,
         3,
         {-3, -2, -1, 0, 1, 2, 3},
         {"-3.0", "-2.0", "-1.0", "0.0", "1.0", "2.0", "3.0"},
         4,
         24},
    };
    for (const Case& k : cases) {
        XJMakeAxis e("test");
        apply(e, k.params);
        ASSERT_TRUE(e.Calculate(k.min, k.max)) << k.name;
        const std::vector<double> v = values(e);
        // Stops the case before the loop, which would otherwise read past the shorter of the two
        // lists.
        ASSERT_EQ(v.size(), k.ticks.size()) << k.name;
        for (size_t i = 0; i < v.size(); ++i)
            EXPECT_NEAR(v[i], k.ticks[i], 1e-12) << k.name << " tick " << i;
        EXPECT_EQ(labels(e), k.labels) << k.name;
        EXPECT_EQ(e.GetSubTicksPerInterval(), k.subPerInterval) << k.name;
        EXPECT_EQ(e.GetSubTickCount(), k.subTotal) << k.name;
        EXPECT_DOUBLE_EQ(e.GetTickPositions()[0], 0) << k.name;
        EXPECT_DOUBLE_EQ(e.GetTickPositions()[e.GetTickCount() - 1], 1) << k.name;
    }
}

TEST(TickEngine, PixelDistancesThinTicksAndSubTicks)
{
    struct Case
    {
        // A length of 0 means that no pixel size is known, and the distances are then ignored: the
        // last case gives the same ticks as the plain 0 ... 1 range.
        double length;
        std::vector<double> ticks;
        int sub;
    };
    // Axis widget defaults: tick distance 60, sub-tick distance 20.
    const Case cases[] = {
        {250, {0, 0.5, 1}, 4}, {300, {0, 0.2, 0.4, 0.6, 0.8, 1}, 1}, {0, {0, 0.2, 0.4, 0.6, 0.8, 1}, 3}};
    // On 250 pixels a step of 0.2 would be 50 pixels, less than 60, so 0.5 is taken; its 125
    // pixels divided by five leave 25 per sub-tick. On 300 pixels 0.2 is exactly 60 and fits, but
    // three sub-ticks would be 15 apart, so one remains, at 30.
    for (const Case& k : cases) {
        XJMakeAxis e("test");
        apply(e, Params());
        e.SetPixelDistances(k.length, 60, 20);
        ASSERT_TRUE(e.Calculate(0, 1)) << k.length;
        const std::vector<double> v = values(e);
        ASSERT_EQ(v.size(), k.ticks.size()) << k.length;
        for (size_t i = 0; i < v.size(); ++i)
            EXPECT_NEAR(v[i], k.ticks[i], 1e-12) << k.length;
        EXPECT_EQ(e.GetSubTicksPerInterval(), k.sub) << k.length;
    }
}

TEST(TickEngine, LabelBesideARangeEndIsLeftEmptyWhenTooClose)
{
    XJMakeAxis e("test");
    Params p;
    p.maxTicks = 11;
    apply(e, p);
    // The range of 0.9 covers 300 pixels, so a step of 0.1 takes 33 and passes the limit of 30.
    // The 0.05 between an end and its neighbour is just 17 pixels, too close for two labels.
    e.SetPixelDistances(300, 30, 0);
    ASSERT_TRUE(e.Calculate(0.05, 0.95));
    // The ticks beside the ends are still there; it is their text alone that is dropped.
    ASSERT_EQ(e.GetTickCount(), 11);
    const std::vector<std::string> l = labels(e);
    EXPECT_EQ(l[0], "0.05");
    EXPECT_EQ(l[1], "");
    EXPECT_EQ(l[9], "");
    EXPECT_EQ(l[10], "0.95");
    EXPECT_EQ(l[5], "0.5");
}

TEST(TickEngine, LogarithmicAxesTickOnDecades)
{
    XJMakeAxis e("log");
    Params p;
    p.logarithmic = true;
    p.maxSubTicks = 9;
    apply(e, p);
    // A decade has eight whole multiples between its ends, 2 to 9, so the 9 asked for becomes 8.
    EXPECT_EQ(e.GetMaxSubTicks(), 8);
    ASSERT_TRUE(e.Calculate(1, 1000));
    const std::vector<double> v = values(e);
    ASSERT_EQ(v.size(), 4u);
    EXPECT_DOUBLE_EQ(v[0], 1);
    EXPECT_DOUBLE_EQ(v[1], 10);
    EXPECT_DOUBLE_EQ(v[2], 100);
    EXPECT_DOUBLE_EQ(v[3], 1000);
    const std::vector<double> s = subTicks(e);
    ASSERT_EQ(s.size(), 24u);
    // Each decade takes a third of the axis and eight entries of the list. The value 20 has index
    // 8 and position (1 + 0.301) / 3, about 0.434.
    for (int decade = 0; decade < 3; ++decade)
        for (int m = 2; m <= 9; ++m)
            EXPECT_NEAR(s[decade * 8 + (m - 2)], (decade + std::log10(double(m))) / 3.0, 1e-12) << decade << " " << m;

    // Less than one decade: no sub-ticks.
    ASSERT_TRUE(e.Calculate(2, 5));
    EXPECT_EQ(e.GetSubTickCount(), 0);

    // The reduced sub-tick counts of a logarithmic axis.
    struct Reduce
    {
        int asked, kept;
    };
    // The kept counts are 0, 1, 2 and 8: a request of 7 falls back to 2, and one of 20 is cut to
    // 8.
    for (const Reduce r : {Reduce{0, 0}, Reduce{1, 1}, Reduce{2, 2}, Reduce{7, 2}, Reduce{8, 8}, Reduce{20, 8}}) {
        p.maxSubTicks = r.asked;
        apply(e, p);
        EXPECT_EQ(e.GetMaxSubTicks(), r.kept) << r.asked;
    }
}

TEST(TickEngine, RangesWithoutTicks)
{
    XJMakeAxis e("bad");
    Params log;
    log.logarithmic = true;
    apply(e, log);
    // A successful run comes first, so that the loop shows that a failed one clears the old ticks
    // and labels and does not leave them standing.
    ASSERT_TRUE(e.Calculate(1, 100));
    // Zero and negative numbers have no logarithm, 5 ... 5 has no width, and the last two ranges
    // have an end that is not a finite number.
    for (auto range : {std::pair<double, double>{0, 10}, {-1, 10}, {5, 5}, {std::nan(""), 10}, {1, HUGE_VAL}}) {
        EXPECT_FALSE(e.Calculate(range.first, range.second)) << range.first << " " << range.second;
        EXPECT_EQ(e.GetTickCount(), 0);
        EXPECT_EQ(e.GetSubTickCount(), 0);
        EXPECT_STREQ(e.GetLabel(0), "");
    }
    apply(e, Params());
    // A reversed range is refused on a linear axis too; the ends are not swapped.
    EXPECT_FALSE(e.Calculate(3, 2));
}

TEST(TickEngine, LabelFormats)
{
    struct Case
    {
        const char* name;
        int format;
        bool scientific, equalExponent;
        double min, max;
        std::string last;
    };
    // The scientific flag keeps the exponent at a multiple of three, so 25 million reads 25.0e+06
    // and not 2.5e+07. Compact labels stay plain for 12345 and take an exponent at 2500000.
    // Floating point ignores both flags.
    const Case cases[] = {
        {"compact millions", Compact, false, false, 0, 2500000, "2.5e+06"},
        {"compact scientific", Compact, true, false, 0, 25000000, "25.0e+06"},
        {"compact below a million", Compact, false, false, 0, 12345, "12345.0"},
        {"exponential", Exponential, false, false, 0, 5000, "5.0e+03"},
        {"floating point stays plain", FloatingPoint, true, true, 0, 2500000, "2500000.0"},
    };
    for (const Case& k : cases) {
        XJMakeAxis e("labels");
        Params p;
        p.format = k.format;
        p.scientific = k.scientific;
        p.equalExponent = k.equalExponent;
        apply(e, p);
        ASSERT_TRUE(e.Calculate(k.min, k.max)) << k.name;
        EXPECT_EQ(labels(e).back(), k.last) << k.name;
    }

    // One shared exponent: the values themselves are divided by 1000.
    XJMakeAxis e("shared");
    Params p;
    p.format = Exponential;
    p.equalExponent = true;
    p.maxTicks = 11;
    apply(e, p);
    ASSERT_TRUE(e.Calculate(0, 5000));
    // The exponent is given once for the whole axis. With a step of 500, the second label is 500 /
    // 1000 = 0.5.
    EXPECT_EQ(e.GetCommonExponent(), 3);
    const std::vector<std::string> l = labels(e);
    ASSERT_EQ(l.size(), 11u);
    EXPECT_EQ(l.front(), "0.0");
    EXPECT_EQ(l[1], "0.5");
    EXPECT_EQ(l.back(), "5.0");
}

TEST(TickEngine, NegativePrecisionStillLabelsTheTicks)
{
    XJMakeAxis e("coarse");
    Params p;
    // A negative precision must not lead to empty text: the step of 20 is labelled with whole
    // numbers.
    p.precision = -1;
    apply(e, p);
    ASSERT_TRUE(e.Calculate(0, 100));
    for (const std::string& l : labels(e))
        EXPECT_FALSE(l.empty());
    EXPECT_EQ(labels(e)[1], "20");
}

TEST(TickEngine, WithoutBoundLabelsTheEndsAreNoTicks)
{
    XJMakeAxis e("inner");
    Params p;
    p.bounds = false;
    apply(e, p);
    ASSERT_TRUE(e.Calculate(0.05, 0.95));
    const std::vector<double> v = values(e);
    ASSERT_FALSE(v.empty());
    // The outermost ticks are the multiples of 0.2 inside the range; 0.05 and 0.95 themselves get
    // none.
    EXPECT_NEAR(v.front(), 0.2, 1e-12);
    EXPECT_NEAR(v.back(), 0.8, 1e-12);
    EXPECT_EQ(labels(e).front(), "0.2");
}

TEST(TickEngine, SettingChangesInvalidateTheCachedResult)
{
    XJMakeAxis e("cache");
    apply(e, Params());
    ASSERT_TRUE(e.Calculate(0, 1));
    EXPECT_EQ(e.GetTickCount(), 6);
    Params p;
    p.maxTicks = 3;
    apply(e, p);
    ASSERT_TRUE(e.Calculate(0, 1)); // same range, new settings
    // Had the engine looked at the range alone, it would have returned the six ticks from before.
    EXPECT_EQ(e.GetTickCount(), 3);
}

TEST(TickEngine, DecimalsOfSteps)
{
    // The result counts the decimals a step needs; for whole numbers it is the negated count of
    // trailing zeros, so 250 gives -1. Zero has no leading digit to measure and is defined as 0.
    EXPECT_EQ(XJMakeAxis::DecimalsOf(0), 0);
    EXPECT_EQ(XJMakeAxis::DecimalsOf(0.001), 3);
    EXPECT_EQ(XJMakeAxis::DecimalsOf(1), 0);
    EXPECT_EQ(XJMakeAxis::DecimalsOf(1000), -3);
    EXPECT_EQ(XJMakeAxis::DecimalsOf(250), -1);
    EXPECT_EQ(XJMakeAxis::DecimalsOf(0.25), 2);
}

TEST(TickEngine, TimeFormatTableChoosesByVisibleSpan)
{
    // Time labels are written in local time, so the zone is fixed before anything is calculated;
    // the expected texts hold for UTC.
    LocalZone zone("UTC");
    XJMakeAxis e("time");
    Params p;
    p.format = DateTime;
    apply(e, p);
    // Each line is the largest span in milliseconds, a tab and a pattern; a line without a number
    // has no limit. The line break at the end does not add a third entry.
    e.SetTimeFormats("3600000\t%hh:%mm\r\n%dd.%MM.\r\n");
    ASSERT_EQ(e.GetTimeFormatCount(), 2);
    EXPECT_EQ(e.GetTimeFormatMaxSpan(0), 3600000);

    const double t0 = 1700000000000.0; // 2023-11-14 22:13:20 UTC
    auto has = [&e](const char* text) {
        for (const std::string& l : labels(e))
            if (l == text)
                return true;
        return false;
    };
    ASSERT_TRUE(e.Calculate(t0, t0 + 30 * 60000.0));
    // Thirty minutes are 1800000 ms, within the limit of 3600000. The five days further down
    // exceed it and go to the entry without a limit.
    EXPECT_EQ(e.GetSelectedTimeFormat(), 0);
    EXPECT_TRUE(has("22:15"));
    EXPECT_TRUE(has("22:40"));
    // The range ends carry a label only when they lie near the start of a minute.
    EXPECT_STREQ(e.GetLabel(0), "22:13");
    EXPECT_FALSE(has("22:43"));

    ASSERT_TRUE(e.Calculate(t0, t0 + 5 * 86400000.0));
    EXPECT_EQ(e.GetSelectedTimeFormat(), 1);
    // The first tick is the midnight after the start, since the range begins late on the 14th.
    EXPECT_STREQ(e.GetLabel(0), "15.11.");
    EXPECT_TRUE(has("19.11."));
    EXPECT_FALSE(has("14.11."));

    // Only limited entries: a wider range has no format, so no ticks.
    e.SetTimeFormats("60000\t%ss\r\n3600000\t%mm");
    // Two hours are 7200000 ms, twice the largest limit in the table.
    EXPECT_FALSE(e.Calculate(t0, t0 + 2 * 3600000.0));
    EXPECT_EQ(e.GetTickCount(), 0);

    // Two lines of the same span: the later one comes first.
    e.SetTimeFormats("1000\t%ss\r\n1000\t%Ms");
    ASSERT_EQ(e.GetTimeFormatCount(), 2);
    ASSERT_TRUE(e.Calculate(t0, t0 + 500));
    // t0 is a whole second, so the second tick of the half-second range is 100 ms after it.
    EXPECT_STREQ(e.GetLabel(1), "100");
}

namespace {

// One-day ticks over a week that holds a change of summer time.
void expectDayTicksOnLocalMidnight(const char* zoneName, int year, int month, int day)
{
    LocalZone zone(zoneName);
    XJMakeAxis e("days");
    Params p;
    p.format = DateTime;
    apply(e, p);
    e.SetTimeFormats("%dd.%MM.");
    // The range runs from noon to noon, which keeps its ends half a day away from the midnights
    // and puts exactly six of them inside. The zone must already be set, because localMs uses it.
    const double from = localMs(year, month, day, 12);
    const double to = localMs(year, month, day + 6, 12);
    ASSERT_TRUE(e.Calculate(from, to)) << zoneName;
    std::vector<double> expected;
    // Each midnight is built from its calendar date. Adding 86400000 ms per day would be wrong by
    // an hour after the change, because that day has 23 or 25 hours.
    for (int k = 1; k <= 6; ++k)
        expected.push_back(localMs(year, month, day + k));
    std::vector<double> midnights;
    for (int i = 0; i < e.GetTickCount(); ++i) {
        const struct tm t = localParts(e.GetTickValue(i));
        if (t.tm_hour == 0 && t.tm_min == 0 && t.tm_sec == 0)
            midnights.push_back(e.GetTickValue(i));
    }
    // The comparison is exact, which works because the times are whole milliseconds that a double
    // holds without rounding.
    EXPECT_EQ(midnights, expected) << zoneName;
    // Every tick that is not a range end is one of them.
    EXPECT_EQ(e.GetTickCount(), 6) << zoneName;
}

} // namespace

TEST(TickEngineTimeZones, DayTicksFallOnLocalMidnightInBerlin)
{
    expectDayTicksOnLocalMidnight("Europe/Berlin", 2024, 3, 28);  // summer time from 31 March
    expectDayTicksOnLocalMidnight("Europe/Berlin", 2024, 10, 24); // winter time from 27 October
    // A week without a change, as a check of the ordinary case.
    expectDayTicksOnLocalMidnight("Europe/Berlin", 2024, 7, 1);
}

TEST(TickEngineTimeZones, DayTicksFallOnLocalMidnightInNewYork)
{
    expectDayTicksOnLocalMidnight("America/New_York", 2024, 3, 7);   // summer time from 10 March
    expectDayTicksOnLocalMidnight("America/New_York", 2024, 10, 31); // winter time from 3 November
    expectDayTicksOnLocalMidnight("America/New_York", 2024, 1, 10);
}

TEST(TickEngineTimeZones, HourTicksFollowAZoneWithAQuarterHourOffset)
{
    // Full UTC hours fall on minute 45 here, so ticks placed on multiples of 3600000 ms since 1970
    // would miss the local hours.
    LocalZone zone("Asia/Kathmandu"); // UTC + 5:45
    XJMakeAxis e("hours");
    Params p;
    p.format = DateTime;
    apply(e, p);
    e.SetTimeFormats("%hh:%mm");
    const double from = localMs(2024, 5, 1, 1, 20);
    ASSERT_TRUE(e.Calculate(from, from + 8 * 3600000.0));
    ASSERT_GE(e.GetTickCount(), 4);
    // The first and last ticks are left out because they may be the range ends, 1:20 and 9:20. At
    // least four ticks are required above, so the loop checks two or more.
    for (int i = 1; i + 1 < e.GetTickCount(); ++i) {
        const struct tm t = localParts(e.GetTickValue(i));
        EXPECT_EQ(t.tm_min, 0) << i;
        std::string label = e.GetLabel(i);
        // Drops the two digits of the hour. substr throws when the label is shorter than two
        // characters, so an empty label would fail here as well.
        EXPECT_EQ(label.substr(2), ":00") << i;
    }
}
