// The trigger gate and the sub-sampler, sample by sample and block by block.
#include "DAQ/signalsubsampler.h"

#include "SampleChainSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

using namespace SampleChainSupport;

// Runs short streams through the gate and the sub-sampler and compares the timestamps that reach a
// recording sink with those expected. Key cases are fed both as single samples and as blocks,
// since the two paths must choose the same samples and carry their state across block borders. The
// gate passes data once armed with a time or a sample count; the sub-sampler thins by a factor or
// to a time grid. Disabled, both forward the block object itself, which the tests check by its
// address.
std::vector<double> range(double first, double last, double step = 1)
{
    std::vector<double> times;
    for (double t = first; t <= last; t += step)
        times.push_back(t);
    return times;
}

// Each value equals its own timestamp, so a value that ended up beside the wrong time can be
// recognised later.
XJDataBuffer blockOf(const std::vector<double>& times)
{
    XJDataBuffer buffer(1, 0);
    for (double t : times)
        buffer.appendSample(sample(t, {t}));
    return buffer;
}

TEST(PassFilter, DisabledIsTransparentAndClosedPassesNothing)
{
    PassFilter gate;
    RecordingSink sink;
    gate.addSink(&sink);
    const XJDataBuffer block = blockOf({1, 2});
    gate.writeBuffer(block);
    gate.writeSample(sample(3, {3}));
    EXPECT_EQ(&block, sink.blockAddresses.at(0));
    EXPECT_EQ(1u, sink.samples.size());

    // Enabling without arming leaves the gate closed: there is neither a time nor a count to pass.
    // The block and the sample recorded so far date from before this line.
    gate.setEnabled(true);
    gate.writeBuffer(blockOf({4, 5}));
    gate.writeSample(sample(6, {6}));
    gate.writeBuffer(XJDataBuffer(1, 0));
    EXPECT_EQ(1u, sink.blocks.size()) << "no block, not even an empty one";
    EXPECT_EQ(1u, sink.samples.size());
    EXPECT_EQ(6.0, gate.lastSeenTimestamp()) << "follows the stream while closed";
}

TEST(PassFilter, TimeShotsPassUpToTheFirstSampleAtTheEnd)
{
    // Armed after the 199 ms sample, 5 ms at one sample per ms.
    for (bool asBlock : {false, true}) {
        PassFilter gate;
        RecordingSink sink;
        gate.addSink(&sink);
        gate.setEnabled(true);
        // This sample is dropped but still sets the last seen time, and the span armed next counts
        // from it: 199 + 5 = 204. Samples 200 to 204 pass, and 204, the first at or after the end,
        // closes the gate.
        gate.writeSample(sample(199, {199}));
        gate.setTimeToPassMs(5.0);
        if (asBlock) {
            gate.writeBuffer(blockOf(range(200, 209)));
            EXPECT_EQ(range(200, 204), sink.blockTimes());
        } else {
            for (double t : range(200, 209))
                gate.writeSample(sample(t, {t}));
            EXPECT_EQ(range(200, 204), sink.sampleTimes());
        }
        EXPECT_EQ(0.0, gate.timeToPassMs());
    }

    // A span that ends before the next block: that block's first sample only.
    PassFilter gate;
    RecordingSink sink;
    gate.addSink(&sink);
    gate.setEnabled(true);
    gate.writeBuffer(blockOf({10, 11}));
    // The last seen time is 11, so the span ends at 14. 12 and 13 lie before it, 20 is the first
    // sample at or after it and still passes, 21 and 22 do not.
    gate.setTimeToPassMs(3.0);
    gate.writeBuffer(blockOf({12, 13}));
    gate.writeBuffer(blockOf({20, 21, 22}));
    EXPECT_EQ((std::vector<double>{12, 13, 20}), sink.blockTimes());

    // Without a sample seen yet the span starts at the block's first sample.
    PassFilter fresh;
    RecordingSink freshSink;
    fresh.addSink(&freshSink);
    fresh.setEnabled(true);
    fresh.setTimeToPassMs(2.0);
    // Counted from 50 the span ends at 52, which is included.
    fresh.writeBuffer(blockOf({50, 51, 52, 53}));
    EXPECT_EQ((std::vector<double>{50, 51, 52}), freshSink.blockTimes());
}

TEST(PassFilter, SampleShotsAcrossBlocksAndRearming)
{
    PassFilter gate;
    RecordingSink sink;
    gate.addSink(&sink);
    gate.setEnabled(true);
    gate.setSamplesToPass(5);
    const XJDataBuffer first = blockOf({1, 2, 3});
    gate.writeBuffer(first);
    EXPECT_EQ(&first, sink.blockAddresses.at(0)) << "a block that passes whole is not copied";
    EXPECT_EQ(2u, gate.samplesToPass());
    // Two of the five samples are left, so this block is cut to 4 and 5. The block after it passes
    // nothing and reaches the sink not even as an empty block, which is why two blocks are
    // expected.
    gate.writeBuffer(blockOf({4, 5, 6, 7}));
    gate.writeBuffer(blockOf({8}));
    ASSERT_EQ(2u, sink.blocks.size());
    EXPECT_EQ((std::vector<double>{4, 5}), timesOf(sink.blocks[1]));

    gate.setSamplesToPass(3);
    gate.writeSample(sample(9, {9}));
    // One sample of the three has passed, so two are still open. Setting 2 keeps it at two and 10
    // and 11 pass; adding would make four and let 12 through.
    gate.setSamplesToPass(2);
    for (double t : {10, 11, 12})
        gate.writeSample(sample(t, {t}));
    EXPECT_EQ((std::vector<double>{9, 10, 11}), sink.sampleTimes()) << "arming assigns, it does not add";

    gate.setSamplesToPass(PassFilter::kUnlimited);
    gate.writeBuffer(blockOf(range(20, 40)));
    EXPECT_EQ(range(20, 40), timesOf(sink.blocks.back()));
    gate.reset();
    // Resetting forgets the last seen time, -1 meaning none, but the count armed above is still
    // there afterwards, as the last check shows.
    EXPECT_EQ(-1.0, gate.lastSeenTimestamp());
    gate.setChannelInfos(ChannelInfos(1, 10.0, "new"));
    EXPECT_GT(gate.samplesToPass(), 1000u) << "a description leaves the counters alone";
}

TEST(SignalSubSampler, EveryNthSampleCountedFromTheLastReset)
{
    SignalSubSampler thin;
    RecordingSink sink;
    thin.addSink(&sink);
    thin.setFactor(1);
    EXPECT_FALSE(thin.isEnabled());
    const XJDataBuffer block = blockOf({1, 2});
    thin.writeBuffer(block);
    EXPECT_EQ(&block, sink.blockAddresses.at(0)) << "factor 1 is transparent";

    thin.setFactor(3);
    thin.writeBuffer(blockOf({1, 2, 3, 4, 5}));
    for (double t : {6, 7, 8, 9})
        thin.writeSample(sample(t, {t}));
    // With factor 3 the samples at counts 0, 3 and 6 pass, here 1, 4 and 7. The block ends at 5 in
    // the middle of a group, so starting the count anew for the single samples would pass 6
    // instead of 7.
    EXPECT_EQ((std::vector<double>{1, 4}), timesOf(sink.blocks.back()));
    EXPECT_EQ((std::vector<double>{7}), sink.sampleTimes()) << "the count carries over";

    thin.setChannelInfos(ChannelInfos(1, 100.0, "again"));
    thin.writeSample(sample(10, {10}));
    EXPECT_EQ((std::vector<double>{7, 10}), sink.sampleTimes()) << "a new description restarts the count";
    EXPECT_EQ(100.0, sink.description.dataRate()) << "the rate stays that of the stream";
}

TEST(SignalSubSampler, TheSampleNearestToEachGridPointPasses)
{
    // The grid starts at the first sample with a step of 10 ms. In the first case 109 is 1 ms from
    // the grid point 110 and 112 is 2 ms away, so 109 passes. In the gap case the points stay
    // multiples of 10: after 57 comes 60, which 61 meets; a grid begun anew at 57 would be due at
    // 67 and pick 69.
    const struct {
        const char* name;
        std::vector<double> times;
        std::vector<double> passed;
    } cases[] = {
        {"nearest wins", {100, 103, 106, 109, 112, 115, 118, 121}, {100, 109, 121}},
        {"ties go to the later sample", {0, 5, 15}, {0, 15}},
        {"after a gap the grid has moved in whole steps", {0, 9, 57, 61, 69, 71}, {0, 9, 57, 61, 71}},
        {"too early for the grid is dropped", {100, 111, 95, 121}, {100, 111, 121}},
    };
    for (const auto& c : cases) {
        for (bool asBlock : {false, true}) {
            SignalSubSampler thin;
            RecordingSink sink;
            thin.addSink(&sink);
            thin.setIntervalMs(10.0);
            EXPECT_TRUE(thin.isEnabled());
            if (asBlock) {
                // Split into two blocks: the state carries over.
                const std::size_t half = c.times.size() / 2;
                // For the first case the cut falls between 109 and 112, the two candidates for one
                // grid point, so the choice must work across the block border.
                thin.writeBuffer(blockOf(std::vector<double>(c.times.begin(), c.times.begin() + half)));
                thin.writeBuffer(blockOf(std::vector<double>(c.times.begin() + half, c.times.end())));
                EXPECT_EQ(c.passed, sink.blockTimes()) << c.name << " in blocks";
                for (const XJDataBuffer& b : sink.blocks) {
                    for (quint64 i = 0; i < b.sampleCount(); ++i)
                        EXPECT_EQ(b.timestampAt(i), b[i].values[0]) << "whole samples, values unchanged";
                }
            } else {
                for (double t : c.times)
                    thin.writeSample(sample(t, {t}));
                EXPECT_EQ(c.passed, sink.sampleTimes()) << c.name;
            }
        }
    }
}

// Due times are formed from the first passed sample; added up near 1.7e12
// ms, an interval such as 1.1 ms became 1.10010 ms and the grid drifted.
TEST(SignalSubSampler, AnHourOfDueTimesStaysOnTheGrid)
{
    // Doubles near 1.7e12 are about 0.000244 apart, so each addition of 1.1 would be rounded up by
    // nearly 0.0001 ms. Over the 3.27 million steps of an hour that adds up to some 320 ms, far
    // beyond the 0.5 ms allowed below.
    const double start = 1.7e12;
    for (double interval : {1.1, 2.7, 7.3, 2.5}) {
        SCOPED_TRACE(interval);
        SignalSubSampler thin;
        RecordingSink sink;
        thin.addSink(&sink);
        thin.setIntervalMs(interval);
        // A stream of 1 kHz, whose stamps are exact, in blocks of a second.
        double worst = 0.0;
        quint64 passed = 0;
        XJDataBuffer block(1, 0);
        SignalSample s(1, 0);
        for (int second = 0; second < 3600; ++second) {
            block.clear();
            for (int ms = 0; ms < 1000; ++ms) {
                s.timestamp = start + second * 1000.0 + ms;
                s.values[0] = s.timestamp;
                block.appendSample(s);
            }
            // Emptied every second so that index 0 below is the output of the current block and an
            // hour of data does not pile up.
            sink.blocks.clear();
            sink.blockAddresses.clear();
            thin.writeBuffer(block);
            ASSERT_EQ(1u, sink.blocks.size());
            // Passed sample j lies within half a stream period of due time j.
            for (double t : timesOf(sink.blocks[0]))
                worst = std::max(worst, std::fabs(t - (start + double(passed++) * interval)));
        }
        EXPECT_LE(worst, 0.5);
        // For 1.1 ms this is about 3,272,727 samples; the tolerance of one covers the first sample
        // and the cut at the end.
        EXPECT_NEAR(3.6e6 / interval, double(passed), 1.0);
    }
}

TEST(SignalSubSampler, AFullyDroppedBlockStillReachesTheSinks)
{
    SignalSubSampler thin;
    RecordingSink sink;
    thin.addSink(&sink);
    thin.setIntervalMs(100.0);
    thin.writeBuffer(blockOf({0}));
    // The next grid point is 100, so none of these samples passes. Unlike the closed gate, the
    // sub-sampler still forwards the emptied block.
    thin.writeBuffer(blockOf({10, 20, 30}));
    ASSERT_EQ(2u, sink.blocks.size());
    EXPECT_TRUE(sink.blocks[1].isEmpty());
}

}  // namespace
