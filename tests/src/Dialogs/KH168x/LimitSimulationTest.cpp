// The limit-monitoring simulation's pure functions: generated input, the
// four stages, decimation and the protocol loader on temporary files.
#include "Dialogs/KH168x/LimitSimulation.h"

#include "Support/ProgramTestSupport.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <cmath>

using namespace LimitSimulation;

namespace {

// Zero crossings of the ripple alone (the value minus the slow parts) per
// second, over a stretch away from the held and the single start sample.
double rippleFrequency(const std::vector<double>& times, const std::vector<double>& values, double s, double r)
{
    int crossings = 0;
    double previous = 0.0;
    double firstMs = -1.0, lastMs = 0.0;
    for (std::size_t i = 0; i < values.size(); ++i) {
        const double t = times[i] / 1000.0;
        if (t < 4.0 || t > 7.0)
            continue;
        const double count = double(values.size());
        const double slow = s + r / 2.0 + (r / 4.0) * (1.0 - 0.9 * double(i) / count) * std::sin(2.0 * M_PI * t);
        const double ripple = values[i] - slow;
        if (firstMs >= 0.0 && ((previous < 0.0 && ripple >= 0.0)))
            ++crossings;
        if (firstMs < 0.0)
            firstMs = times[i];
        lastMs = times[i];
        previous = ripple;
    }
    return crossings / ((lastMs - firstMs) / 1000.0);
}

}  // namespace

TEST(LimitSimulation, GeneratedInputAtTheHighestBound)
{
    std::vector<double> times, values;
    generateTestData(8000.0, 2.0, 8.0, times, values);
    ASSERT_EQ(times.size(), 800001u);
    ASSERT_EQ(values.size(), 800001u);
    EXPECT_DOUBLE_EQ(times.front(), 0.0);
    EXPECT_DOUBLE_EQ(times.back(), 10000.0);
    for (std::size_t i = 240000; i <= 280000; ++i)
        ASSERT_DOUBLE_EQ(values[i], 10.0) << i;
    EXPECT_NE(values[239999], 10.0);
    EXPECT_NE(values[280001], 10.0);
    EXPECT_DOUBLE_EQ(values[640000], 2.0);
    EXPECT_NE(values[640001], 2.0);
    EXPECT_NEAR(rippleFrequency(times, values, 2.0, 8.0), 10.0, 0.5);
}

TEST(LimitSimulation, GeneratedInputAtALowBoundAndWithoutRate)
{
    std::vector<double> times, values;
    generateTestData(5.0, 0.0, 12.0, times, values);
    ASSERT_EQ(times.size(), 501u);
    EXPECT_DOUBLE_EQ(times.back(), 10000.0);
    EXPECT_NEAR(rippleFrequency(times, values, 0.0, 12.0), 5.0, 0.5);

    // The bound of 50044 unread: no rate, no input.
    generateTestData(0.0, 0.0, 12.0, times, values);
    EXPECT_TRUE(times.empty());
    EXPECT_TRUE(values.empty());
}

TEST(LimitSimulation, EmptyAndOneSampleInputsPassEveryStage)
{
    for (const std::size_t n : {std::size_t(0), std::size_t(1)}) {
        const std::vector<double> times(n, 0.0), signal(n, 5.0);
        std::vector<double> detector, minima, maxima;
        peakToPeak(times, signal, 100.0, detector, minima, maxima);
        EXPECT_TRUE(detector.empty());
        dynamicHighPass(times, signal, 10.0, 1000.0, detector);
        ASSERT_EQ(detector.size(), n);
        std::vector<int> limits, timed, output;
        evaluateLimits(1, detector, 1.0, 2.0, 0.1, limits);
        EXPECT_EQ(limits.size(), n);
        applyTimeConditions(times, limits, 0.0, 0.0, timed);
        EXPECT_EQ(timed.size(), n);
        applyOutputType(1, timed, output);
        EXPECT_EQ(output.size(), n);
        EXPECT_EQ(decimateMinMax(times, output, 3.0).size(), n);
        EXPECT_TRUE(stateChangeTimes(decimateMinMax(times, output, 3.0)).empty());
    }
}

TEST(LimitSimulation, PeakToPeakCarriesThePreviousWindowAndDropsTheUnfinishedOne)
{
    // 10 ms steps, window 25 ms: windows [0..2] and [3..5] complete, 6..7 dropped.
    const std::vector<double> times{0, 10, 20, 30, 40, 50, 60, 70};
    const std::vector<double> signal{1, 3, 2, 5, 9, 6, 0, 0};
    std::vector<double> detector, minima, maxima;
    peakToPeak(times, signal, 25.0, detector, minima, maxima);
    EXPECT_EQ(detector, (std::vector<double>{0, 0, 0, 2, 2, 2}));
    EXPECT_EQ(minima, (std::vector<double>{1, 1, 1, 5, 5, 5}));
    EXPECT_EQ(maxima, (std::vector<double>{3, 3, 3, 9, 9, 9}));

    // A window longer than the signal empties the detector and what follows.
    peakToPeak(times, signal, 1000.0, detector, minima, maxima);
    EXPECT_TRUE(detector.empty());
    EXPECT_TRUE(minima.empty());
    EXPECT_TRUE(maxima.empty());
    std::vector<int> limits;
    evaluateLimits(1, detector, 1.0, 2.0, 0.0, limits);
    EXPECT_TRUE(limits.empty());
}

TEST(LimitSimulation, DynamicDetectorRemovesAConstantAndIgnoresAMissingRate)
{
    const std::vector<double> times{0, 1, 2, 3};
    const std::vector<double> signal{4, 4, 4, 6};
    std::vector<double> detector;
    dynamicHighPass(times, signal, 10.0, 1000.0, detector);
    ASSERT_EQ(detector.size(), 4u);
    EXPECT_DOUBLE_EQ(detector[0], 0.0);
    EXPECT_DOUBLE_EQ(detector[2], 0.0);
    EXPECT_GT(detector[3], 0.0);
    EXPECT_LT(detector[3], 2.0);
    dynamicHighPass(times, signal, 10.0, 0.0, detector);
    EXPECT_EQ(detector, (std::vector<double>(4, 0.0)));
}

TEST(LimitSimulation, HysteresisLinesPerLimitType)
{
    struct Case {
        int type;
        double a, b, lineA, lineB;
    };
    const double h = 0.5;
    const Case cases[] = {
        {1, 4, 6, 3.5, 6},   {2, 4, 6, 4.5, 6},   {3, 4, 6, 4.5, 5.5},
        {3, 6, 4, 5.5, 4.5}, {4, 4, 6, 3.5, 6.5}, {4, 6, 4, 6.5, 3.5},
    };
    for (const Case& c : cases) {
        const HysteresisLevels levels = hysteresisLevels(c.type, c.a, c.b, h);
        EXPECT_DOUBLE_EQ(levels.a, c.lineA) << c.type << " A " << c.a << " B " << c.b;
        EXPECT_DOUBLE_EQ(levels.b, c.lineB) << c.type << " A " << c.a << " B " << c.b;
    }
}

TEST(LimitSimulation, LimitStatesPerType)
{
    struct Case {
        int type;
        double a, b, h;
        std::vector<double> x;
        std::vector<int> states;
    };
    const Case cases[] = {
        // Above: on at A, off below A - H, kept in between.
        {1, 5, 0, 1, {3, 5, 4.5, 3.9, 4.5}, {0, 1, 1, 0, 0}},
        // Below: on at A, off above A + H.
        {2, 5, 0, 1, {7, 5, 5.5, 6.1, 5.5}, {0, 1, 1, 0, 0}},
        // Window exit: on outside, off well inside; B below A swaps the two.
        {3, 2, 8, 1, {5, 9, 7.5, 6.9, 2, 1}, {0, 1, 1, 0, 1, 1}},
        {3, 8, 2, 1, {5, 9, 7.5, 6.9, 2, 1}, {0, 1, 1, 0, 1, 1}},
        // Window enter: on inside, off well outside.
        {4, 2, 8, 1, {0, 5, 8.5, 9.1, 1.5, 2}, {0, 1, 1, 0, 0, 1}},
        // Hysteresis 0 switches at the thresholds themselves.
        {1, 5, 0, 0, {4.99, 5, 4.99}, {0, 1, 0}},
        // Off: nothing.
        {0, 5, 0, 1, {3, 5}, {}},
    };
    for (const Case& c : cases) {
        std::vector<int> states;
        evaluateLimits(c.type, c.x, c.a, c.b, c.h, states);
        EXPECT_EQ(states, c.states) << "type " << c.type << " A " << c.a << " B " << c.b << " H " << c.h;
    }
}

TEST(LimitSimulation, TimeConditionsDelayAndHold)
{
    // 10 ms steps over 4 s.
    std::vector<double> times;
    for (int i = 0; i <= 400; ++i)
        times.push_back(i * 10.0);
    const auto pulse = [&](double fromMs, double lengthMs) {
        std::vector<int> s(times.size(), 0);
        for (std::size_t i = 0; i < times.size(); ++i)
            s[i] = times[i] >= fromMs && times[i] < fromMs + lengthMs ? 1 : 0;
        return s;
    };
    std::vector<int> states;

    // Delay 0.5 s, limit state on for 0.3 s: never on.
    applyTimeConditions(times, pulse(1000, 300), 500.0, 0.0, states);
    EXPECT_EQ(std::count(states.begin(), states.end(), 1), 0);

    // Delay 0.5 s, on for 0.8 s: on from 0.5 s after the onset to the end.
    applyTimeConditions(times, pulse(1000, 800), 500.0, 0.0, states);
    for (std::size_t i = 0; i < times.size(); ++i)
        ASSERT_EQ(states[i], times[i] >= 1500 && times[i] < 1800 ? 1 : 0) << times[i];

    // Hold 2 s after a 0.1 s pulse, delay 0: on for 2 s from the pulse's first sample.
    applyTimeConditions(times, pulse(1000, 100), 0.0, 2000.0, states);
    for (std::size_t i = 0; i < times.size(); ++i)
        ASSERT_EQ(states[i], times[i] >= 1000 && times[i] < 3000 ? 1 : 0) << times[i];

    // Neither: a copy.
    const std::vector<int> plain = pulse(500, 200);
    applyTimeConditions(times, plain, 0.0, 0.0, states);
    EXPECT_EQ(states, plain);
}

TEST(LimitSimulation, OutputTypes)
{
    const std::vector<int> in{0, 1, 1, 0};
    const std::vector<int> inverted{1, 0, 0, 1};
    struct Case {
        int type;
        std::vector<int> out;
    };
    const Case cases[] = {{0, {}}, {1, inverted}, {2, in}, {3, in}, {4, inverted}, {5, in}, {6, inverted}, {-1, in}};
    for (const Case& c : cases) {
        std::vector<int> out{9};
        applyOutputType(c.type, in, out);
        EXPECT_EQ(out, c.out) << c.type;
    }
}

TEST(LimitSimulation, DecimationKeepsFirstMinimumAndMaximumInIndexOrder)
{
    const std::vector<double> times{0, 1, 2, 3, 4, 5, 6, 7};
    const std::vector<double> values{5, 9, 1, 9, 3, 3, 3, 7};
    // Blocks of 4: {5,9,1,9} max at 1 (first), min at 2; {3,3,3,7} min at 4, max at 7.
    const std::vector<QPointF> points = decimateMinMax(times, values, 4.7);
    const std::vector<QPointF> expected{{1, 9}, {2, 1}, {4, 3}, {7, 7}};
    EXPECT_EQ(points, expected);
    // A flat block gives one point; the short last block counts too.
    EXPECT_EQ(decimateMinMax(times, std::vector<double>{2, 2, 2, 2, 2}, 3.0), (std::vector<QPointF>{{0, 2}, {3, 2}}));
    // Step below 1 is 1; times shorter than values gives nothing.
    EXPECT_EQ(decimateMinMax(times, values, 0.2).size(), values.size());
    EXPECT_TRUE(decimateMinMax(std::vector<double>{0, 1}, values, 1.0).empty());
    // State changes from the decimated states.
    const std::vector<int> states{0, 0, 1, 1, 0, 0};
    EXPECT_EQ(stateChangeTimes(decimateMinMax(times, states, 1.0)), (std::vector<double>{2, 4}));
}

namespace {

class LimitSimulationProtocol : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_folder.isValid()); }
    QString write(const QByteArray& content)
    {
        const QString path = m_folder.filePath(QStringLiteral("protocol%1.csv").arg(++m_count));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        return path;
    }
    ProtocolResult load(const QByteArray& content, double fs = 1000.0)
    {
        QFile file(write(content));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return loadProtocol(file, fs, m_times, m_values);
    }
    QTemporaryDir m_folder;
    int m_count = 0;
    std::vector<double> m_times, m_values;
    ScopedTimeZone m_zone{"UTC0"};
};

}  // namespace

TEST_F(LimitSimulationProtocol, DistanceColumnAndUnit)
{
    ProtocolResult r = load("#Time (ms); Distance (mm)\n0; 1.5\n1; 2,5\n");
    EXPECT_EQ(r.status, ProtocolResult::Loaded);
    EXPECT_EQ(r.separator, QStringLiteral("; "));
    EXPECT_EQ(r.distanceColumn, 1);
    EXPECT_DOUBLE_EQ(r.unitFactor, 1.0);
    EXPECT_EQ(m_values, (std::vector<double>{1.5, 2.5}));
    // No time form: n x 1000 / fs.
    EXPECT_EQ(m_times, (std::vector<double>{0.0, 1.0}));

    r = load("# Sorvex V1\n#Index; Distance (inch)\n0; 1\n");
    EXPECT_EQ(r.unit, 3);
    EXPECT_DOUBLE_EQ(r.unitFactor, 1.0 / 25.4);

    r = load("#Time (ms); Level (V)\n0; 1\n");
    EXPECT_EQ(r.status, ProtocolResult::NoDistanceColumn);
    EXPECT_EQ(load("").status, ProtocolResult::NoHeader);
    EXPECT_EQ(load("0; 1\n").status, ProtocolResult::NoHeader);
    EXPECT_EQ(load("#Time (ms); Distance (mm)\n").status, ProtocolResult::NoHeader);
}

TEST_F(LimitSimulationProtocol, UnreadableLinesAreCountedFromTheFileStart)
{
    // Line 7 carries a bad value, line 8 has no distance field.
    const ProtocolResult r = load("# Sorvex V1\n#Index; Distance (mm)\n0; 1\n1; 2\n2; 3\n3; 4\n4; x\n5\n6; 7\n");
    EXPECT_EQ(r.unreadableLines, (QList<int>{7, 8}));
    EXPECT_EQ(m_values, (std::vector<double>{1, 2, 3, 4, 7}));
    // An unreadable line does not advance the time.
    EXPECT_DOUBLE_EQ(m_times.back(), 4.0);
}

TEST_F(LimitSimulationProtocol, TooManyLinesLoadTheMaximum)
{
    QByteArray content("#Index; Distance (mm)\n");
    content.reserve(12 * 800002);
    for (int i = 0; i < 800002; ++i)
        content += QByteArray::number(i % 1000) + "; 1.25\n";
    load(content, 80000.0);
    EXPECT_EQ(m_values.size(), 800001u);
    EXPECT_DOUBLE_EQ(m_times.back(), 10000.0);
}

TEST_F(LimitSimulationProtocol, LinesAcrossReadsAndLongerThanOneReadLoadWhole)
{
    // 3 MB in lines of uneven length, one of them longer than the loader's
    // reads; a decimal comma, CR LF ends and a last line without its end.
    QByteArray content("#Index; Distance (mm)\r\n");
    std::vector<double> expected;
    for (int i = 0; i < 60000; ++i) {
        const QByteArray digits = QByteArray::number(i % 9973);
        content += QByteArray(i % 7, ' ') + QByteArray::number(i) + "; " + digits + (i % 2 ? ",5" : ".25") + "\r\n";
        expected.push_back((i % 9973) + (i % 2 ? 0.5 : 0.25));
        if (i == 30000)
            content += QByteArray(2 << 20, 'x') + "\n";
    }
    content += "60000; 8";
    expected.push_back(8.0);
    const ProtocolResult r = load(content);
    EXPECT_EQ(r.unreadableLines, (QList<int>{2 + 30001})) << "the long line, after index 30000 on line 30002";
    ASSERT_EQ(m_values.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
        ASSERT_DOUBLE_EQ(m_values[i], expected[i]) << i;
}

TEST_F(LimitSimulationProtocol, RecorderTimesStartAtZero)
{
    // The CSV worker's form: date and time of day as two fields.
    ProtocolResult r = load("# Sorvex V1\n# Date; Time; Distance (mm)\n"
                            "2026-12-19; 15:19:33.100000; 1.0\n"
                            "2026-12-19; 15:19:33.350500; 2.0\n"
                            "2026-12-19; 15:19:34,100000; 3.0\n"
                            "2026-12-19; 15:19:3x.100000; 4.0\n"
                            "2026-12-19; 15:19:35.100000 extra; 5.0\n");
    EXPECT_EQ(r.distanceColumn, 2);
    EXPECT_EQ(m_times, (std::vector<double>{0.0, 250.5, 1000.0}));
    EXPECT_EQ(r.unreadableLines, (QList<int>{6, 7}));

    // One ISO time stamp per line.
    r = load("#Time; Distance (mm)\n2026-12-19 15:19:33.100000; 1.0\n2026-12-19 15:19:35.100000; 2.0\n"
             "2026-12-19T15:19:36.100000; 3.0\n");
    EXPECT_EQ(m_times, (std::vector<double>{0.0, 2000.0}));
    EXPECT_EQ(r.unreadableLines, (QList<int>{4}));
}

TEST(LimitSimulationProtocolTime, OnlyTheFixedFormIsRead)
{
    ScopedTimeZone zone("UTC0");
    EXPECT_DOUBLE_EQ(protocolTimeToMilliSec("1970-01-01 00:00:01.500000"), 1500.0);
    EXPECT_DOUBLE_EQ(protocolTimeToMilliSec("1970-01-01 00:00:01,500000"), 1500.0);
    for (const char* bad :
         {"1970-01-01 00:00:01.50000", "1970-01-01 00:00:01.5000001", "1970-01-0100:00:01.500000",
          "1970/01/01 00:00:01.500000", "1970-01-01T00:00:01.500000", "1970-01-01 00-00-01.500000", ""})
        EXPECT_TRUE(std::isnan(protocolTimeToMilliSec(bad))) << bad;
}
