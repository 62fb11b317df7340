// The plot data reducer against a brute-force pass over the buffer: whole
// buckets inside the window hold their minimum and maximum in time order,
// after any sequence of appends, scrolls and zooms; error values never
// become a minimum; the value ranges and the reuse rules.
#include "Dialogs/DAQ/bufferedreducer.h"

#include "DAQ/xjdatabuffer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {

constexpr double kStart = 1.7e12;

// Sample k at about kStart + k ms (jittered, strictly rising); channel 0 a
// random walk, channel 1 the same with runs of error values mixed in.
class ReducerSignal {
public:
    explicit ReducerSignal(unsigned seed) : m_random(seed) {}

    void appendTo(XJDataBuffer& buffer, int count)
    {
        std::uniform_real_distribution<double> jitter(0.05, 0.95);
        std::normal_distribution<double> walk(0.0, 1.0);
        std::uniform_int_distribution<int> errorChance(0, 99);
        SignalSample sample(2, 0);
        for (int i = 0; i < count; ++i, ++m_index) {
            sample.timestamp = kStart + double(m_index) + jitter(m_random);
            m_level += walk(m_random);
            sample.values[0] = m_level;
            if (m_errorRun > 0) {
                --m_errorRun;
                sample.values[1] = -1e10 - double(1 + m_index % 5);
            } else if (errorChance(m_random) < 2) {
                m_errorRun = errorChance(m_random) % 40;
                sample.values[1] = -1e10;
            } else {
                sample.values[1] = m_level * 0.5;
            }
            buffer.appendSample(sample);
        }
    }

private:
    std::mt19937 m_random;
    qint64 m_index = 0;
    double m_level = 0.0;
    int m_errorRun = 0;
};

struct BucketPoints {
    QPointF first;
    QPointF second;
};

// The bucket (edge - step, edge] as the buffer's own rule builds it, walked
// sample by sample.
BucketPoints bruteForceBucket(const XJDataBuffer& buffer, int channel, quint64 begin, quint64 end)
{
    const double firstValue = buffer.valueAt(begin, channel);
    const double firstTime = buffer.timestampAt(begin);
    double minimum = firstValue > -1e10 ? firstValue : 1.2e300;
    double minimumTime = firstTime;
    double maximum = firstValue;
    double maximumTime = firstTime;
    for (quint64 i = begin; i < end; ++i) {
        const double v = buffer.valueAt(i, channel);
        const double t = buffer.timestampAt(i);
        if (v < minimum && v > -1e10) {
            minimum = v;
            minimumTime = t;
        }
        if (v > maximum) {
            maximum = v;
            maximumTime = t;
        }
    }
    if (minimum > 1.1e300)
        minimum = buffer.valueAt(end - 1, channel);
    if (minimumTime >= maximumTime)
        return {QPointF(maximumTime, maximum), QPointF(minimumTime, minimum)};
    return {QPointF(minimumTime, minimum), QPointF(maximumTime, maximum)};
}

// Every whole bucket inside [xMin, xMax] that is closed by a later sample
// and does not hold the buffer's first sample.
void expectBucketsMatch(const XJDataBuffer& buffer, BufferedReducer& reducer, double step, double xMin, double xMax)
{
    const double reciprocal = 1.0 / step;
    const quint64 n = buffer.sampleCount();
    for (int channel = 0; channel < 2; ++channel) {
        SCOPED_TRACE(channel);
        const QVector<QPointF>& points = reducer.result().at(channel).points;
        for (int i = 1; i < points.size(); ++i)
            ASSERT_LE(points.at(i - 1).x(), points.at(i).x()) << "point " << i << " out of time order";

        int p = 0;
        quint64 i = 0;
        while (i < n && buffer.timestampAt(i) < xMin)
            ++i;
        int checked = 0;
        while (i < n) {
            const double edge = std::ceil(buffer.timestampAt(i) * reciprocal) * step;
            // The first sample opens its bucket even where rounding puts it
            // past the edge, as the buffer's own walk does.
            quint64 end = i + 1;
            while (end < n && buffer.timestampAt(end) <= edge)
                ++end;
            const bool whole =
                edge - step >= xMin && edge <= xMax && i > 0 && end < n && buffer.timestampAt(i - 1) <= edge - step;
            if (edge > xMax)
                break;
            if (whole) {
                const BucketPoints expected = bruteForceBucket(buffer, channel, i, end);
                while (p < points.size() && points.at(p).x() <= edge - step)
                    ++p;
                ASSERT_LT(p + 1, points.size()) << "bucket ending " << qint64(edge) << " missing";
                ASSERT_EQ(expected.first, points.at(p)) << "bucket ending " << qint64(edge);
                ASSERT_EQ(expected.second, points.at(p + 1)) << "bucket ending " << qint64(edge);
                if (p + 2 < points.size()) {
                    ASSERT_GT(points.at(p + 2).x(), edge) << "a third point in bucket ending " << qint64(edge);
                }
                ++checked;
            }
            i = end;
        }
        EXPECT_GT(checked, 0);
    }
}

struct ReducerStepCase {
    const char* name;
    double step;
};

// Test names carry the case's name, not the bytes of its fields.
void PrintTo(const ReducerStepCase& c, std::ostream* os)
{
    *os << c.name;
}

class BufferedReducerSteps : public ::testing::TestWithParam<ReducerStepCase> {};

TEST_P(BufferedReducerSteps, WholeBucketsMatchABruteForcePassAfterAppendsScrollsAndZooms)
{
    const double step = GetParam().step;
    XJDataBuffer buffer(2, 0);
    buffer.setChannelInfos(ChannelInfos(2, 1000.0, QStringLiteral("walk")));
    ReducerSignal signal(1234);
    signal.appendTo(buffer, 1000000);

    BufferedReducer reducer(&buffer);
    reducer.setStep(step);
    std::mt19937 random(99);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    double width = 30000.0;
    double right = buffer.lastTimestamp();
    for (int round = 0; round < 24; ++round) {
        SCOPED_TRACE(round);
        const double action = unit(random);
        if (action < 0.3) {
            signal.appendTo(buffer, 30);
            right = buffer.lastTimestamp();
        } else if (action < 0.5) {
            right += step * unit(random) * 0.9;  // less than one bucket
        } else if (action < 0.7) {
            right -= width * unit(random);
        } else if (action < 0.85) {
            width = std::max(50.0 * step, std::min(300000.0, width * (0.3 + 2.0 * unit(random))));
        } else {
            reducer.reset();
        }
        const double xMin = right - width;
        reducer.update(xMin, right);
        ASSERT_FALSE(reducer.isResetPending());
        ASSERT_NO_FATAL_FAILURE(expectBucketsMatch(buffer, reducer, step, xMin, right));
    }
}

INSTANTIATE_TEST_SUITE_P(Steps, BufferedReducerSteps,
                         ::testing::Values(ReducerStepCase{"OneMs", 1.0}, ReducerStepCase{"SevenPointThree", 7.3},
                                           ReducerStepCase{"ThreeHundred", 300.0}),
                         [](const ::testing::TestParamInfo<ReducerStepCase>& info) { return info.param.name; });

void fillReducerBuffer(XJDataBuffer& buffer, int count, double (*value)(int channel, int i))
{
    buffer.setChannelInfos(ChannelInfos(2, 1000.0, QStringLiteral("t")));
    SignalSample sample(2, 0);
    for (int i = 0; i < count; ++i) {
        sample.timestamp = 1000.0 + i;
        sample.values[0] = value(0, i);
        sample.values[1] = value(1, i);
        buffer.appendSample(sample);
    }
}

TEST(BufferedReducer, ScrollingRightByLessThanABucketRecomputesOnlyTheLastTwoPoints)
{
    // A live window at the head of the buffer moves right by 4 ms with the
    // new samples; the last bucket (2990, 3000] was still open.
    XJDataBuffer buffer(2, 0);
    fillReducerBuffer(buffer, 1996, [](int c, int i) { return std::sin(i * 0.37 + c) * 100.0; });
    BufferedReducer reducer(&buffer);
    reducer.setStep(10.0);
    reducer.update(1995.0, 2995.0);
    const QVector<QPointF> before = reducer.result().at(0).points;
    ASSERT_GT(before.size(), 10);
    SignalSample sample(2, 0);
    for (int i = 1996; i < 2000; ++i) {
        sample.timestamp = 1000.0 + i;
        sample.values[0] = i == 1998 ? 500.0 : 0.0;
        sample.values[1] = 0.0;
        buffer.appendSample(sample);
    }
    reducer.update(1999.0, 2999.0);
    const QVector<QPointF> after = reducer.result().at(0).points;
    // The left margin is converted afresh; from the first kept point on the
    // old points stay, up to the two of the open bucket.
    int from = 0;
    while (from < before.size() && before.at(from).x() < 2040.0)
        ++from;
    int at = 0;
    while (at < after.size() && after.at(at) != before.at(from))
        ++at;
    ASSERT_LT(at, after.size());
    const int kept = before.size() - 2 - from;
    ASSERT_GT(kept, 50);
    ASSERT_EQ(after.size(), at + kept + 2);
    for (int i = 0; i < kept; ++i)
        ASSERT_EQ(before.at(from + i), after.at(at + i)) << i;
    EXPECT_EQ(QPointF(2998.0, 500.0), after.last()) << "the open bucket took the new maximum";
}

TEST(BufferedReducer, ValueRangesOfFlatErrorAndEmptyChannels)
{
    XJDataBuffer buffer(2, 0);
    fillReducerBuffer(buffer, 200, [](int c, int i) { return c == 0 ? 4.5 : -1e10 - double(i % 3 + 1); });
    BufferedReducer reducer(&buffer);
    reducer.setStep(5.0);
    reducer.update(1000.0, 1199.0);
    const PlotChannelData& flat = reducer.result().at(0);
    EXPECT_EQ(4.5, flat.minimum);
    EXPECT_EQ(4.5, flat.maximum);
    EXPECT_NEAR(1e-6, flat.boundingRect.height(), 1e-12);
    EXPECT_EQ(4.5, flat.boundingRect.top());

    const PlotChannelData& errors = reducer.result().at(1);
    ASSERT_FALSE(errors.points.isEmpty());
    EXPECT_EQ(errors.points.first().y(), errors.minimum) << "no valid value: the first one";
    EXPECT_EQ(-1e10 - 1.0, errors.maximum);

    // An empty buffer, an empty window and a busy reducer leave the result.
    XJDataBuffer empty(2, 0);
    BufferedReducer idle(&empty);
    idle.update(0.0, 100.0);
    EXPECT_TRUE(idle.result().at(0).points.isEmpty());
    EXPECT_TRUE(idle.isResetPending());
    reducer.update(1500.0, 1500.0);
    EXPECT_EQ(4.5, reducer.result().at(0).minimum);
}

TEST(BufferedReducer, StepChangesAndAppendOnlyResets)
{
    XJDataBuffer buffer(2, 0);
    fillReducerBuffer(buffer, 3000, [](int, int i) { return double(i % 17); });
    BufferedReducer reducer(&buffer);
    EXPECT_EQ(10.0, reducer.step());
    reducer.update(1500.0, 2500.0);
    EXPECT_FALSE(reducer.isResetPending());
    reducer.setStep(10.0);
    EXPECT_FALSE(reducer.isResetPending()) << "an equal step changes nothing";
    reducer.setStep(20.0);
    EXPECT_TRUE(reducer.isResetPending());

    BufferedReducer overview(&buffer);
    overview.setAppendOnly(true);
    overview.setStep(50.0);
    overview.update(3000.0, 3999.0);
    ASSERT_FALSE(overview.result().at(0).points.isEmpty());
    EXPECT_EQ(1000.0, overview.result().at(0).points.first().x()) << "everything from time 0";
    overview.update(900.0, 3999.0);
    overview.update(900.0, 4100.0);
    EXPECT_EQ(1000.0, overview.result().at(0).points.first().x()) << "appending keeps the converted start";
    overview.reset();
    overview.update(3800.0, 3999.0);
    EXPECT_EQ(1000.0, overview.result().at(0).points.first().x());
}

TEST(BufferedReducer, ChannelCountsFollowTheBuffer)
{
    XJDataBuffer buffer(2, 0);
    fillReducerBuffer(buffer, 1000, [](int c, int i) { return double(c * 100 + i % 7); });
    BufferedReducer reducer(&buffer);
    reducer.result().resize(5);  // an owner with more records than the buffer has channels
    reducer.update(1100.0, 1900.0);
    ASSERT_EQ(2, reducer.result().size());
    EXPECT_EQ(100.0, reducer.result().at(1).minimum);

    // A description with more channels: the new channel is converted, not
    // read past its points.
    buffer.setChannelInfos(ChannelInfos(3, 1000.0, QStringLiteral("t3")));
    SignalSample sample(3, 0);
    for (int i = 0; i < 500; ++i) {
        sample.timestamp = 5000.0 + i;
        sample.values[0] = 1.0;
        sample.values[1] = 2.0;
        sample.values[2] = 3.0 + i % 2;
        buffer.appendSample(sample);
    }
    reducer.update(5100.0, 5400.0);
    ASSERT_EQ(3, reducer.result().size());
    EXPECT_EQ(3.0, reducer.result().at(2).minimum);
    EXPECT_EQ(4.0, reducer.result().at(2).maximum);
}

TEST(BufferedReducer, PointIndexBisection)
{
    const QVector<QPointF> points = {{0, 0}, {10, 0}, {20, 0}, {30, 0}};
    const struct {
        double x;
        int index;
    } cases[] = {{-5, 0}, {0, 0}, {10, 1}, {15, 1}, {29, 2}, {30, 3}, {99, 3}};
    for (const auto& c : cases)
        EXPECT_EQ(c.index, BufferedReducer::pointIndex(points, c.x)) << c.x;
    EXPECT_EQ(-1, BufferedReducer::pointIndex({}, 1.0));
}

}  // namespace
