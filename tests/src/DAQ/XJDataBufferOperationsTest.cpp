// The data buffer's limits, compaction, cuts, time lookups and plot series.
#include "DAQ/xjdatabuffer.h"

#include "SampleChainSupport.h"

#include <gtest/gtest.h>

#include <deque>
#include <random>

namespace {

using namespace SampleChainSupport;

// Checks how the buffer separates the samples it holds from those it still stores: dropping moves
// the read start, while compaction removes the dropped rows from the columns. Limits, time windows
// and holds decide when each of the two happens. Expected contents are worked out by hand or, in
// the random test, taken from a plain queue that follows the same steps. The remaining tests look
// up times, cut ranges, make plot points and exchange storage, often after a drop, so that a
// mix-up of held and stored positions shows.
XJDataBuffer samplesEverySecond(int count, int channels = 1)
{
    XJDataBuffer buffer(channels, 0);
    for (int i = 0; i < count; ++i) {
        SignalSample s(channels, 0);
        s.timestamp = 1000.0 * i;
        for (int c = 0; c < channels; ++c)
            s.values[c] = i * 10 + c;
        buffer.appendSample(s);
    }
    return buffer;
}

TEST(XJDataBufferCompaction, TheTimeWindowTrimsFromTenSamplesOn)
{
    XJDataBuffer nine = samplesEverySecond(9);
    // Two seconds back from 8000 ms would remove everything before 6000 ms, yet with nine samples
    // compaction leaves the buffer alone.
    nine.setTimeWindowSecs(2);
    nine.compact();
    EXPECT_EQ(9u, nine.sampleCount());
    EXPECT_EQ(9u, nine.storedCount());

    XJDataBuffer ten = samplesEverySecond(10, 2);
    ten.setTimeWindowSecs(5);
    ten.compact();
    // Older than 9000 - 5000 ms goes.
    EXPECT_EQ((std::vector<double>{4000, 5000, 6000, 7000, 8000, 9000}), timesOf(ten));
    EXPECT_EQ(6u, ten.storedCount());
    // Rows were filled with i * 10 + c, so after four were removed row i must read (i + 4) * 10 in
    // the first channel and one more in the second. A column shifted by another amount than the
    // rest would show here.
    for (quint64 i = 0; i < ten.sampleCount(); ++i)
        EXPECT_EQ((std::vector<double>{double(i + 4) * 10, double(i + 4) * 10 + 1}), valuesOf(ten[i]));
}

TEST(XJDataBufferCompaction, TheTimeWindowNeverKeepsMoreThanTheMemoryBudget)
{
    // The first stored block sets the bytes per sample: 3,000,000 + 16,
    // so 999 samples fit.
    XJDataBuffer buffer(1, 1);
    for (int i = 0; i < 1200; ++i)
        buffer.appendSample(sample(i, {double(i)}, {QByteArray(i == 0 ? 3000000 : 2, 'v')}));
    EXPECT_EQ(999u, buffer.memoryLimitedSampleCount());
    buffer.compact();
    EXPECT_EQ(999u, buffer.sampleCount());
    // Of the times 0 to 1199 the newest 999 stay, so the first one is 1200 - 999 = 201.
    EXPECT_EQ(201.0, buffer.firstTimestamp());
    EXPECT_EQ(201.0, buffer[0].values[0]);
    EXPECT_EQ(2, buffer[0].arrays[0].size());
    EXPECT_EQ(999u, buffer.maxSampleCount()) << "the limit follows the budget";
}

TEST(XJDataBufferCompaction, AHoldKeepsEverythingStoredButTheLimitsStillDrop)
{
    XJDataBuffer buffer = samplesEverySecond(10, 3);
    buffer.setTimeWindowMode(false);
    buffer.blockCompaction();
    // Lowering the limit moves the read start at once, hold or not; just the removal from storage
    // has to wait for the hold to end.
    buffer.setMaxSampleCount(4);
    EXPECT_EQ(4u, buffer.sampleCount()) << "outside the time window the excess goes at once";
    buffer.appendSample(sample(10000, {100, 101, 102}));
    buffer.compact();
    EXPECT_EQ(4u, buffer.sampleCount());
    // Ten samples from the start and one appended: the seven dropped ones still occupy their rows,
    // so whoever holds the buffer finds the stored rows where they were.
    EXPECT_EQ(11u, buffer.storedCount()) << "held: nothing is removed";
    buffer.unblockCompaction();
    buffer.compact();
    EXPECT_EQ(4u, buffer.storedCount());
    EXPECT_EQ((std::vector<double>{7000, 8000, 9000, 10000}), timesOf(buffer));
    EXPECT_EQ((std::vector<double>{100, 101, 102}), valuesOf(buffer[3]));
    // The first held sample is the one made with i = 7, hence 70, 71 and 72.
    EXPECT_EQ((std::vector<double>{70, 71, 72}), valuesOf(buffer[0]));
}

TEST(XJDataBufferCompaction, AdvancingPastTheHeldCountLeavesNoneAndCompactionEmptiesTheColumns)
{
    XJDataBuffer buffer = samplesEverySecond(5, 2);
    buffer.setTimeWindowMode(false);
    // More than the five samples held: the drop stops at the end of the data. Were the surplus of
    // three remembered, the sample appended below would be skipped.
    buffer.advance(8);
    EXPECT_EQ(0u, buffer.sampleCount());
    EXPECT_TRUE(buffer.isEmpty());
    buffer.compact();
    EXPECT_EQ(0u, buffer.storedCount());
    buffer.appendSample(sample(7, {1, 2}));
    EXPECT_EQ((std::vector<double>{1, 2}), valuesOf(buffer[0]));
}

// Appends, drops, limits and compactions in random order against a plain
// queue of what must be held.
TEST(XJDataBufferCompaction, EveryMixOfDroppingAndCompactingReadsTheHeldSamples)
{
    for (bool timeWindow : {false, true}) {
        // Fixed seeds make each run repeat the same steps, so a reported step number can be
        // reached again.
        std::mt19937 random(timeWindow ? 5 : 6);
        XJDataBuffer buffer(3, 1);
        buffer.setTimeWindowMode(timeWindow);
        buffer.setTimeWindowSecs(2);
        std::deque<double> model;
        double t = 0;
        for (int step = 0; step < 4000; ++step) {
            switch (random() % 6) {
            case 0:
            case 1:
            case 2: {
                t += 1 + random() % 300;
                // Every column is derived from the time, with the array as its text, so one number
                // in the model is enough to check the whole row.
                buffer.appendSample(sample(t, {t, t + 0.5, -t}, {QByteArray::number(t)}));
                model.push_back(t);
                break;
            }
            case 3: {
                // The number may exceed what is held; the model then simply runs empty, as the
                // buffer must.
                const quint64 n = random() % 7;
                buffer.advance(n);
                for (quint64 k = 0; k < n && !model.empty(); ++k)
                    model.pop_front();
                break;
            }
            case 4:
                // The limit is tried just outside the time window, where setting it drops the
                // excess immediately. Appending does not enforce it, so both the buffer and the
                // model may grow past it until the next compaction or limit.
                if (!timeWindow) {
                    const quint64 limit = 5 + random() % 40;
                    buffer.setMaxSampleCount(limit);
                    while (model.size() > limit)
                        model.pop_front();
                }
                break;
            default: {
                // Taken before compacting, because the threshold of ten counts stored rows,
                // dropped ones included, and compaction changes that number.
                const quint64 stored = buffer.storedCount();
                buffer.compact();
                // The window applies from 10 stored samples on.
                if (timeWindow && stored >= 10 && !model.empty()) {
                    // A sample exactly 2000 ms older than the newest stays; the comparison is
                    // strict, as in the fixed example further up.
                    const double limit = model.back() - 2000.0;
                    while (!model.empty() && model.front() < limit)
                        model.pop_front();
                }
                if (timeWindow) {
                    ASSERT_LE(buffer.storedCount(), stored);
                } else {
                    while (model.size() > buffer.maxSampleCount())
                        model.pop_front();
                    ASSERT_EQ(buffer.sampleCount(), buffer.storedCount()) << "nothing dropped is left stored";
                }
                break;
            }
            }
            ASSERT_EQ(model.size(), buffer.sampleCount()) << "step " << step;
            // The whole content is compared after each step, not just its size, so a read position
            // that is wrong in one column shows at the step that caused it.
            for (std::size_t i = 0; i < model.size(); ++i) {
                const SignalSample s = buffer[i];
                ASSERT_EQ(model[i], s.timestamp);
                ASSERT_EQ((std::vector<double>{model[i], model[i] + 0.5, -model[i]}), valuesOf(s)) << "step " << step;
                ASSERT_EQ(QByteArray::number(model[i]), QByteArray(s.arrays[0].constData(), s.arrays[0].size()));
            }
        }
    }
}

TEST(XJDataBufferLimits, MaximumCountAndTimeSpan)
{
    XJDataBuffer buffer(1, 0);
    // The setter cuts to one billion, and zero is accepted as a limit of its own.
    buffer.setMaxSampleCount(~quint64(0));
    EXPECT_EQ(1000000000u, buffer.maxSampleCount());
    buffer.setMaxSampleCount(0);
    EXPECT_EQ(0u, buffer.maxSampleCount());

    XJDataBuffer spans = samplesEverySecond(6);
    // A span of zero or less drops nothing; without that rule a span of 0 would take the first
    // sample, which lies exactly at first + 0.
    spans.dropTimeSpan(0.0);
    spans.dropTimeSpan(-5.0);
    EXPECT_EQ(6u, spans.sampleCount());
    spans.dropTimeSpan(2000.0);
    EXPECT_EQ((std::vector<double>{3000, 4000, 5000}), timesOf(spans)) << "not later than first + span";
    spans.dropTimeSpan(1e9);
    EXPECT_TRUE(spans.isEmpty());
    // The buffer is empty by now and has no first timestamp to count from; the call must simply
    // return.
    spans.dropTimeSpan(1.0);
}

TEST(XJDataBufferReading, NearestTimestampsAndAcceptance)
{
    const XJDataBuffer empty(1, 0);
    EXPECT_EQ(-1.0, empty.timestampBefore(5));
    EXPECT_EQ(-1.0, empty.timestampAfter(5));
    EXPECT_TRUE(empty.acceptsTimestamp(1.0));
    // An empty buffer has no newest sample to compare with, but the time must still be above zero.
    EXPECT_FALSE(empty.acceptsTimestamp(0.0));

    XJDataBuffer buffer = samplesEverySecond(5);
    // Drops the sample at 0 ms, so the held times are 1000 to 4000 and no lookup may return the
    // dropped one.
    buffer.advance(1);
    const struct {
        double t;
        double before;
        double after;
    } cases[] = {
        {2000, 1000, 3000}, {2500, 2000, 3000}, {1000, 1000, 2000},
        {0, 1000, 1000},    {4000, 3000, 4000}, {9000, 4000, 4000},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.before, buffer.timestampBefore(c.t)) << c.t;
        EXPECT_EQ(c.after, buffer.timestampAfter(c.t)) << c.t;
    }
    // A time equal to the newest is still accepted, so equal stamps may follow each other; an
    // earlier one is refused.
    EXPECT_TRUE(buffer.acceptsTimestamp(4000));
    EXPECT_FALSE(buffer.acceptsTimestamp(3999));
    EXPECT_FALSE(buffer.acceptsTimestamp(-1));
}

TEST(XJDataBufferReading, MidCutsARangeOfTheHeldSamples)
{
    XJDataBuffer buffer(2, 1);
    ChannelInfos description(2, 100.0, "cut", 1);
    // Set before the samples go in, because a new layout empties the buffer.
    buffer.setChannelInfos(description);
    buffer.setMaxSampleCount(50);
    buffer.setTimeWindowSecs(7);
    for (int i = 0; i < 6; ++i)
        buffer.appendSample(sample(i, {double(i), double(-i)}, {QByteArray(1, char('a' + i))}));
    buffer.advance(1);

    // Positions count from the first held sample, which is 1 after the drop, so position 1 is the
    // sample at time 2. Counting from the storage would give 1 and 2 instead.
    const XJDataBuffer middle = buffer.mid(1, 2);
    EXPECT_EQ((std::vector<double>{2, 3}), timesOf(middle));
    EXPECT_EQ((std::vector<double>{3, -3}), valuesOf(middle[1]));
    EXPECT_EQ('d', middle[1].arrays[0][0]);
    EXPECT_EQ("cut", middle.channelInfos().name());
    EXPECT_EQ(50u, middle.maxSampleCount());
    EXPECT_EQ(7, middle.timeWindowSecs());
    EXPECT_EQ(2u, middle.storedCount()) << "nothing dropped in the cut";

    EXPECT_EQ((std::vector<double>{4, 5}), timesOf(buffer.mid(3, 100))) << "the count is clipped";
    const XJDataBuffer whole = buffer.mid(0, 5);
    EXPECT_EQ((std::vector<double>{1, 2, 3, 4, 5}), timesOf(whole));
    const XJDataBuffer beyond = buffer.mid(9, 3);
    EXPECT_TRUE(beyond.isEmpty());
    // Even an empty cut keeps the layout, two value channels and one array channel, so it can take
    // samples of the same stream.
    EXPECT_EQ(3, beyond.channelInfos().channelCount());
    EXPECT_EQ("cut", beyond.channelInfos().name());
    EXPECT_EQ(5u, buffer.sampleCount()) << "the source stays";
}

TEST(XJDataBufferReading, PointsInATimeRangeAlwaysIncludeTheFirstChannel)
{
    XJDataBuffer buffer(3, 0);
    for (int i = 0; i < 10; ++i)
        buffer.appendSample(sample(i, {double(i), double(10 - i), 5}));
    QVector<QVector<QPointF>> points(2);
    // The first channel is switched off in the list and still gets its points. Each series holds a
    // minimum and a maximum in order of time, so for the falling second channel the maximum at 2
    // comes first.
    buffer.pointsInTimeRange(points, 2, 5, 10, {false, true, true});
    ASSERT_EQ(2, points[0].size()) << "one bin";
    EXPECT_EQ(QPointF(2, 2), points[0][0]);
    EXPECT_EQ(QPointF(5, 5), points[0][1]);
    ASSERT_EQ(2, points[1].size());
    EXPECT_EQ(QPointF(2, 8), points[1][0]);
    EXPECT_EQ(QPointF(5, 5), points[1][1]);

    QVector<QVector<QPointF>> none(3);
    buffer.pointsInTimeRange(none, 20, 30, 10, {true, true, true});
    // The range lies between the samples at 5 and 6 and contains neither, so no points are made
    // although data exists on both sides.
    buffer.pointsInTimeRange(none, 5.5, 5.9, 10, {true, true, true});
    for (const auto& series : none)
        EXPECT_TRUE(series.isEmpty());
}

TEST(XJDataBufferStorage, ReplaceResizeResetAndSwap)
{
    XJDataBuffer buffer(2, 1);
    for (int i = 0; i < 3; ++i)
        buffer.appendSample(sample(i, {double(i), 0}, {QByteArray("old")}));
    buffer.advance(1);
    EXPECT_TRUE(buffer.replaceSample(1, sample(42, {4, 2}, {QByteArray("new")})));
    // After the drop two samples are held, at indices 0 and 1; index 2 is refused and the buffer
    // is not extended.
    EXPECT_FALSE(buffer.replaceSample(2, sample(43, {4, 3})));
    EXPECT_EQ(42.0, buffer.timestampAt(1));
    EXPECT_EQ((std::vector<double>{4, 2}), valuesOf(buffer[1]));
    EXPECT_EQ("new", QByteArray(buffer[1].arrays[0].constData(), 3));
    EXPECT_EQ((std::vector<double>{1, 0}), valuesOf(buffer[0]));

    buffer.reserve(100);
    EXPECT_GE(buffer.capacity(), 100u);
    buffer.reserveAdditional(50);
    EXPECT_GE(buffer.capacity(), 53u);

    XJDataBuffer sized(2, 0);
    sized.resize(4);
    EXPECT_EQ(4u, sized.sampleCount());
    EXPECT_EQ((std::vector<double>{0, 0}), valuesOf(sized[3]));

    XJDataBuffer other(1, 0);
    other.setMaxSampleCount(9);
    other.setTimeWindowSecs(11);
    other.appendSample(sample(99, {9}));
    buffer.setTimeWindowSecs(22);
    // Samples, layout and maximum count change sides, while the time window remains: buffer gets
    // the limit of 9 but keeps 22 seconds.
    buffer.swap(other);
    EXPECT_EQ((std::vector<double>{99}), timesOf(buffer));
    EXPECT_EQ(9u, buffer.maxSampleCount());
    EXPECT_EQ(22, buffer.timeWindowSecs()) << "the time window stays with each buffer";
    EXPECT_EQ((std::vector<double>{1, 42}), timesOf(other));
    EXPECT_EQ(3, other.channelInfos().channelCount());

    // Leaves four value channels and no samples, with default names counted from 0 and a sensor
    // rate of -1.
    other.resetChannels(4);
    EXPECT_TRUE(other.isEmpty());
    EXPECT_EQ(4, other.channelInfos().valueChannelCount());
    EXPECT_EQ(-1.0, other.channelInfos().sensorDataRate());
    EXPECT_EQ("Channel 3", other.channelInfos().channelName(3));
}

}  // namespace
