// The column store of samples: filling, reading, dropping and plot points.
#include "DAQ/xjdatabuffer.h"

#include "Support/ProgramTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace {

// Fills small column buffers with hand-made samples and reads them back by index, by iterator, as
// the newest sample and as plot points. Many tests first drop samples, because each column has its
// own read position and all of them must stay in step when the buffer is copied, moved, widened or
// given a new layout. Reads past the end must give zeros and not fail. The plot points are checked
// with small examples and then against a plain reduction of 20,000 random samples.
SignalSample makeSample(double time, std::initializer_list<double> values, QList<QByteArray> blocks = {})
{
    SignalSample sample(int(values.size()), blocks.size());
    sample.timestamp = time;
    int i = 0;
    for (double value : values)
        sample.values[i++] = value;
    for (int a = 0; a < blocks.size(); ++a) {
        // Cleared first, so the block ends up with exactly the given bytes whatever length it had
        // on construction.
        sample.arrays[a].clear();
        sample.arrays[a].append(blocks[a].constData(), blocks[a].size());
    }
    return sample;
}

// A block as a worker hands it over: fresh, with the stream's layout.
XJDataBuffer block(std::initializer_list<SignalSample> samples, int values, int arrays = 0)
{
    // The counts describe the columns and have to match the samples; they are not derived from
    // them, since the list may be empty.
    XJDataBuffer buffer(values, arrays);
    for (const SignalSample& sample : samples)
        buffer.appendSample(sample);
    return buffer;
}

std::vector<double> values(const SignalSample& sample)
{
    // Stops at valueCount, the number of values in use, and not at the end of the container.
    return std::vector<double>(sample.values.begin(), sample.values.begin() + sample.valueCount);
}

QByteArray bytes(const SampleBlock& block)
{
    // Copies the bytes with their length, so the result may outlive the sample and zero bytes do
    // not cut it short.
    return QByteArray(block.constData(), block.size());
}

XJDataBuffer threeSamples()
{
    XJDataBuffer buffer(2, 0);
    // Goes in as one block and not sample by sample, the way a worker delivers data.
    buffer.append(block({makeSample(10, {1, 2}), makeSample(20, {3, 4}), makeSample(30, {5, 6})}, 2));
    return buffer;
}

TEST(XJDataBuffer, AnEmptyBuffer)
{
    const XJDataBuffer buffer(2, 0);
    EXPECT_TRUE(buffer.isEmpty());
    EXPECT_EQ(0u, buffer.sampleCount());
    EXPECT_EQ(~quint64(0), buffer.maxSampleCount());
    EXPECT_EQ(0.0, buffer.firstTimestamp());
    EXPECT_EQ(0.0, buffer.lastTimestamp());
    EXPECT_EQ(0.0, buffer.timestampAt(0));
    SignalSample untouched(1, 0);
    // A marker to prove that a failed read leaves the caller's sample alone.
    untouched.timestamp = 99.0;
    EXPECT_FALSE(buffer.getLatestSample(untouched));
    EXPECT_EQ(99.0, untouched.timestamp);
    EXPECT_TRUE(buffer.begin() == buffer.end());
    EXPECT_EQ(2, buffer.channelCount());
    EXPECT_EQ(0, buffer.holdCount());
}

TEST(XJDataBuffer, ReadsByIndexNewestAndInOrder)
{
    const XJDataBuffer buffer = threeSamples();
    ASSERT_EQ(3u, buffer.sampleCount());
    const SignalSample second = buffer[1];
    EXPECT_EQ(20.0, second.timestamp);
    EXPECT_EQ((std::vector<double>{3, 4}), values(second));
    // Starts without any channels; the call has to give it the layout of the buffer before it
    // copies the values.
    SignalSample latest;
    ASSERT_TRUE(buffer.getLatestSample(latest));
    EXPECT_EQ(30.0, latest.timestamp);
    EXPECT_EQ((std::vector<double>{5, 6}), values(latest));
    EXPECT_EQ(10.0, buffer.firstTimestamp());
    EXPECT_EQ(30.0, buffer.lastTimestamp());
    EXPECT_EQ(20.0, buffer.timestampAt(1));
    // One past the last index gives 0.0, the same answer as for an empty buffer, so a caller can't
    // tell it from a real stamp of zero.
    EXPECT_EQ(0.0, buffer.timestampAt(3));

    std::vector<double> times;
    for (auto it = buffer.begin(); it != buffer.end(); ++it)
        times.push_back((*it).timestamp);
    EXPECT_EQ((std::vector<double>{10, 20, 30}), times);
    EXPECT_EQ(3, buffer.end() - buffer.begin());
    EXPECT_EQ(30.0, (*(buffer.begin() + 2)).timestamp);
    EXPECT_EQ(10.0, (*(buffer.end() - 3)).timestamp);
    EXPECT_TRUE(buffer.begin() < buffer.end());
    EXPECT_EQ(0.0, buffer.sampleAt(7).timestamp) << "beyond the stored samples: zeros";
}

TEST(XJDataBuffer, DroppedSamplesStayDroppedInCopiesAndMovedBuffers)
{
    XJDataBuffer buffer = threeSamples();
    // The tests below depend on this drop: a copy that took the columns but not the read positions
    // would begin at 10 again.
    buffer.advance(1);
    EXPECT_EQ(2u, buffer.sampleCount());
    EXPECT_EQ(20.0, buffer[0].timestamp);
    EXPECT_EQ((std::vector<double>{3, 4}), values(buffer[0]));

    const XJDataBuffer copy(buffer);
    EXPECT_EQ(20.0, copy[0].timestamp);
    EXPECT_EQ((std::vector<double>{3, 4}), values(copy[0]));

    XJDataBuffer moved(std::move(buffer));
    EXPECT_EQ(20.0, moved[0].timestamp);
    EXPECT_EQ((std::vector<double>{5, 6}), values(moved[1]));
    EXPECT_TRUE(buffer.isEmpty()) << "the source starts again empty";
    // The source had a read position of 1 before the move. If it had kept that, this first new
    // sample would be skipped.
    buffer.appendSample(makeSample(40, {7, 8}));
    EXPECT_EQ((std::vector<double>{7, 8}), values(buffer[0]));

    // Begins with one channel, so the assignment has to replace the layout along with the data.
    XJDataBuffer assigned(1, 0);
    assigned = moved;
    EXPECT_EQ(2u, assigned.sampleCount());
    EXPECT_EQ((std::vector<double>{3, 4}), values(assigned[0]));
    EXPECT_EQ(2, assigned.channelCount());
}

TEST(XJDataBuffer, AdvancingPastTheHeldSamplesKeepsLaterSamplesInPlace)
{
    XJDataBuffer buffer = threeSamples();
    // Ten is more than the three samples present, and the read position must stop at 3. At 10 the
    // two samples appended next would lie before it and be invisible.
    buffer.advance(10);
    EXPECT_TRUE(buffer.isEmpty());
    EXPECT_EQ(30.0, buffer.lastTimestamp()) << "the consumed sample is still stored";
    buffer.append(block({makeSample(40, {7, 8}), makeSample(50, {9, 10})}, 2));
    ASSERT_EQ(2u, buffer.sampleCount());
    EXPECT_EQ((std::vector<double>{7, 8}), values(buffer[0]));
    EXPECT_EQ((std::vector<double>{9, 10}), values(buffer[1]));
}

TEST(XJDataBuffer, ABlockWithMoreValueChannelsGrowsTheReadPositionsToo)
{
    XJDataBuffer buffer = threeSamples();
    buffer.advance(2);
    // The third column is new: it needs zeros for the three rows already stored and a read
    // position of 2 like the others. Left at 0, reading index 1 would hit one of those zeros and
    // not the 9.
    buffer.append(block({makeSample(40, {7, 8, 9})}, 3));
    ASSERT_EQ(2u, buffer.sampleCount());
    EXPECT_EQ((std::vector<double>{5, 6, 0}), values(buffer[0])) << "the new channel had no value for it";
    EXPECT_EQ((std::vector<double>{7, 8, 9}), values(buffer[1]));

    // A narrower block after a wider one: from here on samples are read with a single value.
    buffer.append(block({makeSample(50, {11})}, 1));
    EXPECT_EQ((std::vector<double>{11}), values(buffer[2]));
    SignalSample latest;
    ASSERT_TRUE(buffer.getLatestSample(latest));
    EXPECT_EQ(50.0, latest.timestamp);
    EXPECT_EQ(11.0, latest.values[0]);
}

// Reaches the read positions, as compaction working on one column per call
// leaves them, to show how a read beyond a column is handled.
class ReadPositionProbe : public XJDataBuffer {
public:
    using XJDataBuffer::XJDataBuffer;
    // Moves one column out of step with the rest. The channel is not checked, so it has to be one
    // the buffer has.
    void moveReadPosition(int channel, quint64 by) { m_channelReadOffsets[channel] += by; }
};

TEST(XJDataBuffer, AReadBeyondAColumnIsLoggedAndGivesZero)
{
    ReadPositionProbe buffer(2, 0);
    buffer.append(block({makeSample(10, {1, 2}), makeSample(20, {3, 4})}, 2));
    // Column 1 has two entries and now starts at 1, so index 1 asks for entry 1 + 1 = 2, one past
    // the end. The timestamps and column 0 are not affected and still give 20 and 3.
    buffer.moveReadPosition(1, 1);
    // Set up right before the read, so that the message counts below cover nothing but the reads
    // of this test.
    MessageCapture log;
    const SignalSample second = buffer[1];
    EXPECT_EQ(20.0, second.timestamp);
    EXPECT_EQ((std::vector<double>{3, 0}), values(second));
    EXPECT_TRUE(log.contains("Sorvex.XJDataBuffer: XJDataBuffer::operator[] failed! m_sampleVec[i].size(): 2 "
                             "offsetPos:  2"))
        << log.messages().join('\n').toStdString();
    const SignalSample first = buffer[0];
    // Index 0 is still inside the moved column and reads its second entry, 4, without a further
    // message.
    EXPECT_EQ((std::vector<double>{1, 4}), values(first));
    EXPECT_EQ(1, log.messages().size());
    EXPECT_EQ((std::vector<double>{3, 0}), values(*(buffer.begin() + 1))) << "iterators read the same, quietly";
    EXPECT_EQ(1, log.messages().size());
}

TEST(XJDataBuffer, ArrayChannelsAndClearing)
{
    XJDataBuffer buffer(1, 2);
    buffer.append(block({makeSample(10, {1}, {"ab", "xyz"}), makeSample(20, {2}, {"cd", "uvw"})}, 1, 2));
    ASSERT_EQ(2u, buffer.sampleCount());
    const SignalSample second = buffer[1];
    ASSERT_EQ(2, second.arrays.size());
    EXPECT_EQ("cd", bytes(second.arrays[0]));
    EXPECT_EQ("uvw", bytes(second.arrays[1]));
    // Made for one array while the buffer has two; the read has to extend the sample, or the
    // second block would have no place.
    SignalSample latest(1, 1);
    ASSERT_TRUE(buffer.getLatestSample(latest));
    EXPECT_EQ(2, latest.arrayCount);
    EXPECT_EQ("cd", bytes(latest.arrays[0]));
    EXPECT_EQ("uvw", bytes(latest.arrays[1]));

    const auto capacity = buffer.capacity();
    // Clearing drops the samples and the array lists but not the reserved room, so a buffer
    // refilled block after block need not allocate its columns anew.
    buffer.clear();
    EXPECT_TRUE(buffer.isEmpty());
    EXPECT_EQ(capacity, buffer.capacity()) << "clearing keeps the room";
    EXPECT_EQ(0.0, buffer[0].timestamp);
    EXPECT_EQ(0, buffer[0].arrays.size()) << "no array lists after clear";
    buffer.append(block({makeSample(30, {3}, {"ef", "rst"})}, 1, 2));
    EXPECT_EQ("rst", bytes(buffer[0].arrays[1])) << "the next block recreates the lists";
    EXPECT_EQ(2, (*buffer.begin()).arrays.size());
}

TEST(XJDataBuffer, AppendsARangeOfStoredSamples)
{
    XJDataBuffer source(1, 1);
    source.appendSample(makeSample(10, {1}, {"one"}));
    source.appendSample(makeSample(20, {2}, {"two"}));
    source.appendSample(makeSample(30, {3}, {"three"}));
    XJDataBuffer target(1, 1);
    // The arguments are the source, the number of samples and the start position; the return value
    // is the number really copied.
    EXPECT_EQ(3u, target.appendRange(source, 3, 0));
    EXPECT_EQ("three", bytes(target[2].arrays[0]));
    EXPECT_EQ(0u, target.appendRange(source, 5, 3)) << "nothing stored there";
    // Five are asked for, but from position 1 the source has just two, so the target grows from
    // three to five samples.
    EXPECT_EQ(2u, target.appendRange(source, 5, 1)) << "cut to the stored samples";
    ASSERT_EQ(5u, target.sampleCount());
    EXPECT_EQ(20.0, target[3].timestamp);
    EXPECT_EQ(3.0, target[4].values[0]);
    EXPECT_EQ("three", bytes(target[4].arrays[0]));
    EXPECT_EQ(0u, target.appendRange(XJDataBuffer(1, 1), 1, 0));

    // Positions count from the start of the storage, each column by its
    // own read rule.
    source.advance(1);
    XJDataBuffer fromDropped(1, 1);
    // Two samples are held after the drop, so a held index 2 would not exist. As a storage
    // position it is the third sample, with time 30 and value 3.
    EXPECT_EQ(1u, fromDropped.appendRange(source, 1, 2));
    EXPECT_EQ(30.0, fromDropped[0].timestamp);
    EXPECT_EQ(3.0, fromDropped[0].values[0]);
}

TEST(XJDataBuffer, TheMemoryBudget)
{
    // Without data each value and the timestamp count 8 bytes: 4 * 8 = 32, and 3,000,000,000 / 32
    // = 93,750,000.
    EXPECT_EQ(93750000u, XJDataBuffer(3, 0).memoryLimitedSampleCount());
    XJDataBuffer video(1, 2);
    SignalSample line(1, 2);
    line.arrays[0].resize(2048);
    line.arrays[1].resize(2048);
    video.appendSample(line);
    // One value and the timestamp take 16 bytes and the two blocks 4096, together 4112;
    // 3,000,000,000 / 4112 is rounded down to 729,571.
    EXPECT_EQ(729571u, video.memoryLimitedSampleCount());
    // With no channels the timestamp's 8 bytes remain, so the division has no zero to meet.
    EXPECT_EQ(375000000u, XJDataBuffer(0, 0).memoryLimitedSampleCount());
}

TEST(XJDataBuffer, ANewLayoutEmptiesTheBuffer)
{
    XJDataBuffer buffer = threeSamples();
    // The drop leaves a read position of 1, which the new layout has to set back; otherwise the
    // sample appended below would not be found at index 0.
    buffer.advance(1);
    ChannelInfos infos(4, 100.0, "new", 1);
    buffer.setChannelInfos(infos);
    EXPECT_TRUE(buffer.isEmpty());
    EXPECT_EQ(4, buffer.channelCount());
    EXPECT_EQ(1, buffer.arrayChannelCount());
    EXPECT_EQ("new", buffer.channelInfos().name());
    buffer.appendSample(makeSample(5, {1, 2, 3, 4}, {"z"}));
    EXPECT_EQ((std::vector<double>{1, 2, 3, 4}), values(buffer[0]));
    EXPECT_EQ("z", bytes(buffer[0].arrays[0]));
}

TEST(XJDataBuffer, HoldsCountDownNotBelowZero)
{
    XJDataBuffer buffer(1, 0);
    // Releasing without a hold must stay at 0. A count of -1 would swallow the next hold and let
    // compaction run while someone relies on the rows.
    buffer.unblockCompaction();
    EXPECT_EQ(0, buffer.holdCount());
    buffer.blockCompaction();
    buffer.blockCompaction();
    EXPECT_EQ(2, buffer.holdCount());
    buffer.unblockCompaction();
    EXPECT_EQ(1, buffer.holdCount());
    const XJDataBuffer copy(buffer);
    EXPECT_EQ(0, copy.holdCount()) << "a copy is not held";

    XJDataBuffer other = threeSamples();
    // The samples change places but the hold does not: it belongs to whoever blocked this buffer
    // object, not to the data.
    other.swap(buffer);
    EXPECT_EQ(1, buffer.holdCount()) << "holds stay with their buffer";
    EXPECT_EQ(3u, buffer.sampleCount());
    EXPECT_TRUE(other.isEmpty());
}

// Start and count are storage positions, so dropped samples count too. The points are copied into
// a standard vector so that they compare with the lists written in the tests.
std::vector<QPointF> minMax(const XJDataBuffer& buffer, double bin, quint64 start, quint64 count, int channel = 0)
{
    QVector<QPointF> points;
    buffer.appendMinMaxPoints(channel, points, bin, start, count);
    return std::vector<QPointF>(points.begin(), points.end());
}

TEST(XJDataBuffer, MinMaxPointsPerTimeBin)
{
    XJDataBuffer buffer(1, 0);
    buffer.append(block({makeSample(0, {5}), makeSample(1, {1}), makeSample(2, {9}), makeSample(3, {4})}, 1));
    // With a width of 2 a bin includes its upper edge: time 0 stands alone, then come 1 and 2,
    // then 3 and 4, which ends at 3 here. Each bin gives two points, and a bin with one sample
    // gives it twice.
    const std::vector<QPointF> expected = {{0, 5}, {0, 5}, {1, 1}, {2, 9}, {3, 4}, {3, 4}};
    EXPECT_EQ(expected, minMax(buffer, 2.0, 0, 4));
    EXPECT_TRUE(minMax(buffer, 2.0, 0, 0).empty());
    EXPECT_EQ((std::vector<QPointF>{{2, 9}, {2, 9}}), minMax(buffer, 2.0, 2, 1));

    // Error values never become a later bin's minimum; a bin of nothing but
    // error values takes its last value.
    XJDataBuffer errors(1, 0);
    errors.append(block({makeSample(0, {-1e10}), makeSample(1, {2}), makeSample(2, {-1e10 - 3}), makeSample(3, {-1e10}),
                         makeSample(4, {-1e10 - 5}), makeSample(5, {7})},
                        1));
    const std::vector<QPointF> withErrors = minMax(errors, 2.0, 0, 6);
    // The error value at 0 counts because it is the very first. At 1 and 2 the error is ignored as
    // a minimum, leaving 2 twice. At 3 and 4 there are just errors, so the minimum is the last
    // value, -1e10 - 5, placed at the time the bin began.
    const std::vector<QPointF> expectedErrors = {{0, -1e10}, {0, -1e10},     {1, 2}, {1, 2},
                                                 {3, -1e10}, {3, -1e10 - 5}, {5, 7}, {5, 7}};
    EXPECT_EQ(expectedErrors, withErrors);
    // The last bin too takes its own last value, not the one before it.
    EXPECT_EQ((std::vector<QPointF>{{0, -1e10}, {0, -1e10}, {1, 2}, {1, 2}, {3, -1e10}, {3, -1e10 - 5}}),
              minMax(errors, 2.0, 0, 5));

    // After dropping, positions stay storage positions and each column
    // reads by its own read position.
    buffer.advance(2);
    // Storage positions 2 and 3 give the same points as before the drop; adding the read position
    // to them would point past the data.
    EXPECT_EQ((std::vector<QPointF>{{2, 9}, {2, 9}, {3, 4}, {3, 4}}), minMax(buffer, 2.0, 2, 2));
    EXPECT_TRUE(minMax(buffer, 2.0, 0, 4, 3).empty()) << "no such channel";
}

TEST(XJDataBuffer, MinMaxPointsMatchAPlainReduction)
{
    // A fixed seed keeps the data the same in each run.
    std::mt19937 random(3);
    std::uniform_real_distribution<double> value(-100.0, 100.0);
    std::uniform_int_distribution<int> error(0, 9);
    XJDataBuffer buffer(1, 0);
    XJDataBuffer source(1, 0);
    std::vector<double> times;
    std::vector<double> data;
    double t = 1000.0;
    for (int i = 0; i < 20000; ++i) {
        // Steps vary from 0.25 to 0.85, so bins of 5 hold differing numbers of samples.
        t += 0.25 + (i % 7) * 0.1;
        // About one value in ten is an error code between -1e10 - 9 and -1e10, so errors land at
        // the start, middle and end of bins.
        const double v = error(random) == 0 ? -1e10 - error(random) : value(random);
        times.push_back(t);
        data.push_back(v);
        source.appendSample(makeSample(t, {v}));
    }
    buffer.append(source);
    const double bin = 5.0;
    const std::vector<QPointF> points = minMax(buffer, bin, 0, times.size());

    // Bins (k-1)·w < t <= k·w; min ignores error values, an all-error bin
    // takes its last value, the very first value counts whatever it is.
    std::vector<QPointF> expected;
    std::size_t i = 0;
    bool first = true;
    while (i < times.size()) {
        // The upper edge of the bin around the sample: 1000.25 / 5 = 200.05 is rounded up to 201,
        // which gives 1005.
        const double edge = std::ceil(times[i] / bin) * bin;
        std::size_t j = i;
        // 1.2e300 means that no valid minimum has been found yet. The first bin starts from its
        // first value instead, even if that is an error.
        double minimum = first ? data[i] : 1.2e300;
        double minimumTime = times[i];
        double maximum = data[i];
        double maximumTime = times[i];
        if (!first && data[i] > -1e10)
            minimum = data[i];
        // The test for j == i takes the first sample unconditionally, so i moves on even if
        // rounding put the edge just below it; otherwise the outer loop could stand still.
        for (; j < times.size() && (j == i || times[j] <= edge); ++j) {
            // Strict comparisons let the earliest of equal values keep its time, and the second
            // condition keeps error codes out.
            if (data[j] < minimum && data[j] > -1e10) {
                minimum = data[j];
                minimumTime = times[j];
            }
            if (data[j] > maximum) {
                maximum = data[j];
                maximumTime = times[j];
            }
        }
        // Still at the start value, so the bin held nothing but errors. The last value is taken,
        // while the time stays that of the bin's first sample.
        if (minimum > 1.1e300)
            minimum = data[j - 1];
        // The points go out in order of time; at equal times the maximum comes first, which also
        // covers a bin with a single sample.
        if (minimumTime >= maximumTime) {
            expected.push_back({maximumTime, maximum});
            expected.push_back({minimumTime, minimum});
        } else {
            expected.push_back({minimumTime, minimum});
            expected.push_back({maximumTime, maximum});
        }
        first = false;
        i = j;
    }
    // Sizes are compared first and stop the test if they differ, because the loop below indexes
    // both lists with the same counter.
    ASSERT_EQ(expected.size(), points.size());
    for (std::size_t k = 0; k < points.size(); ++k)
        ASSERT_EQ(expected[k], points[k]) << k;
}

}  // namespace
