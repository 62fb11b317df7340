// Sources, sinks and the filter base: who receives what, and how often.
#include "DAQ/signalsamplesource.h"

#include "SampleChainSupport.h"

#include <gtest/gtest.h>

namespace {

using namespace SampleChainSupport;

// Relies on the interface's default block handling.
class NewestOnlySink : public SignalSampleSink {
public:
    // Stores times only, so a test can tell which samples of a block were handed on one by one.
    void writeSample(const SignalSample& s) override { times.push_back(s.timestamp); }
    void setChannelInfos(const ChannelInfos&) override {}
    std::vector<double> times;
};

// Registration is keyed on the sink's address: a second addSink repeats the description but adds
// no second entry, so one removeSink is enough to end the deliveries.
TEST(SignalSampleSource, ASinkRegisteredTwiceGetsEverySampleOnceAndTheDescriptionTwice)
{
    SignalSampleSource source;
    source.setChannelInfos(ChannelInfos(2, 500.0, "stream"));
    RecordingSink sink;
    source.addSink(&sink);
    EXPECT_EQ(1, sink.descriptions) << "told at once, before any sample";
    EXPECT_EQ(2, sink.description.valueChannelCount());
    source.addSink(&sink);
    EXPECT_EQ(2, sink.descriptions);
    EXPECT_EQ(1, source.sinkCount());

    source.forwardSample(sample(1.0, {1, 2}));
    const XJDataBuffer block = blockAt({2, 3}, 2);
    source.forwardBuffer(block);
    source.forwardFlush();
    EXPECT_EQ(1u, sink.samples.size());
    ASSERT_EQ(1u, sink.blocks.size());
    // Comparing addresses proves that the source passes a reference through; the copy in
    // sink.blocks is made by the sink itself.
    EXPECT_EQ(&block, sink.blockAddresses[0]) << "the block itself, no copy";
    EXPECT_EQ(1, sink.flushes);

    RecordingSink stranger;
    // removeSink returns how many entries it removed, so an unknown or already removed sink gives
    // 0 and is no error.
    EXPECT_EQ(0, source.removeSink(&stranger));
    EXPECT_EQ(1, source.removeSink(&sink));
    EXPECT_EQ(0, source.removeSink(&sink));
    source.forwardSample(sample(4.0, {1, 2}));
    EXPECT_EQ(1u, sink.samples.size()) << "a removed sink is not told";
}

TEST(SignalSampleSource, EverySinkGetsTheSameDeliveries)
{
    SignalSampleSource source;
    // Sized once and not resized afterwards, because the source keeps pointers to the elements and
    // a reallocation would invalidate them.
    std::vector<RecordingSink> sinks(5);
    for (RecordingSink& sink : sinks)
        source.addSink(&sink);
    source.setChannelInfos(ChannelInfos(1, 10.0, "s"));
    source.forwardSample(sample(1.0, {7}));
    source.forwardBuffer(XJDataBuffer(1, 0));
    for (const RecordingSink& sink : sinks) {
        // The first description came with addSink, while the source's own was still empty, and the
        // second with setChannelInfos.
        EXPECT_EQ(2, sink.descriptions);
        EXPECT_EQ(1u, sink.samples.size());
        EXPECT_EQ(1u, sink.blocks.size()) << "an empty block is forwarded too";
    }
    source.removeAllSinks();
    EXPECT_EQ(0, source.sinkCount());
}

TEST(SignalSampleSource, ADefaultSinkSeesOnlyTheNewestSampleOfABlock)
{
    SignalSampleSource source;
    NewestOnlySink sink;
    source.addSink(&sink);
    // An empty block has no newest sample, so the default handling must not call writeSample at
    // all.
    source.forwardBuffer(XJDataBuffer(1, 0));
    EXPECT_TRUE(sink.times.empty());
    source.forwardBuffer(blockAt({1, 2, 3}));
    source.forwardBuffer(blockAt({4, 5}));
    EXPECT_EQ((std::vector<double>{3, 5}), sink.times);
}

TEST(SignalSampleSource, ResetEmptiesTheSourcesDescriptionButNotTheSinks)
{
    SignalSampleSource source;
    RecordingSink sink;
    source.addSink(&sink);
    // The count of 4 expected below is made up of three value channels and the one channel given
    // by the last argument.
    ChannelInfos description(3, 1000.0, "live", 1);
    description.setSensorDataRate(250.0);
    description.setFixedTimeSpanMs(20.0);
    description.setLive(false);
    source.setChannelInfos(description);
    const ChannelInfos stored = source.channelInfos();
    EXPECT_EQ(4, stored.channelCount());
    EXPECT_EQ("live", stored.name());
    EXPECT_EQ(250.0, stored.sensorDataRate());
    EXPECT_EQ(20.0, stored.fixedTimeSpanMs());
    EXPECT_FALSE(stored.isLive());
    // Its own description passed back is harmless.
    source.setChannelInfos(source.channelInfos());
    EXPECT_EQ(4, source.channelInfos().channelCount());

    // Reset clears the stored description without telling the sinks. Had it been forwarded, the
    // sink's channel count would be 0 at the end instead of 4.
    source.resetChannelInfos();
    EXPECT_EQ(0, source.channelInfos().channelCount());
    EXPECT_EQ(0.0, source.channelInfos().dataRate());
    EXPECT_TRUE(source.channelInfos().name().isEmpty());
    EXPECT_EQ(4, sink.description.channelCount());
}

TEST(SignalSampleFilter, IsASourceAndASinkWithAQuietReset)
{
    struct PassThrough : SignalSampleFilter {
        void writeSample(const SignalSample& s) override { forwardSample(s); }
        // Both bases have a setChannelInfos, and the override has to name the source's version:
        // that one stores the description and passes it on, whereas an unqualified call would
        // recurse without end.
        void setChannelInfos(const ChannelInfos& c) override { SignalSampleSource::setChannelInfos(c); }
    } filter;
    filter.setName("x_Averaging");
    EXPECT_EQ("x_Averaging", filter.name());
    SignalSampleSource head;
    RecordingSink tail;
    // The chain is linked before the description is set, so a single call on the head has to
    // travel through the filter to reach the tail.
    head.addSink(&filter);
    filter.addSink(&tail);
    head.setChannelInfos(ChannelInfos(1, 1.0, "chain"));
    EXPECT_EQ("chain", tail.description.name());
    // PassThrough does not override writeBuffer, so the block shrinks to its newest sample, time
    // 2, before it is forwarded. The reset comes before the check so that a sample sent by it
    // would show up in the tail.
    head.forwardBuffer(blockAt({1, 2}));
    filter.reset();
    EXPECT_EQ((std::vector<double>{2}), tail.sampleTimes()) << "the base keeps the default block handling";
}

}  // namespace
