// The unit scaler and the mastering filter built on it.
#include "DAQ/signalscaler.h"
#include "DAQ/signalmasteringfilter.h"

#include "SampleChainSupport.h"

#include <gtest/gtest.h>

namespace {

using namespace SampleChainSupport;

// Feeds single samples and blocks to a scaler or mastering filter and checks what a recording sink
// behind it receives. The scaler tests set factor and offset lists directly, while the mastering
// tests let the filter work out its offsets from set points and the newest sample. Sinks are
// attached before data is written, because the expectations read what was forwarded. Error values,
// -1e10 and below, run through both groups: they must come out unscaled and must not become the
// base of an offset.
SignalScaler::ValueList list(std::initializer_list<double> values)
{
    SignalScaler::ValueList result;
    for (double v : values)
        result.append(v);
    return result;
}

// The position in the list becomes the channel index, so a test reorders channels just by listing
// the names in another order.
ChannelInfos named(std::initializer_list<const char*> names)
{
    ChannelInfos description(int(names.size()), 1000.0, "stream");
    int i = 0;
    for (const char* name : names)
        description.setChannelName(i++, name);
    return description;
}

TEST(SignalScaler, NeutralListsForwardTheBlockItselfAndEqualSingleSamples)
{
    SignalScaler scaler(2);
    RecordingSink sink;
    scaler.addSink(&sink);
    EXPECT_FALSE(scaler.isScalingActive());
    EXPECT_FALSE(scaler.isOffsetActive());
    // The block is a named object because the sink's record is compared with its address: with
    // both flags off the very same object must arrive, not an equal copy.
    const XJDataBuffer block = blockAt({1, 2, 3}, 2);
    scaler.writeBuffer(block);
    ASSERT_EQ(1u, sink.blockAddresses.size());
    EXPECT_EQ(&block, sink.blockAddresses[0]);
    scaler.writeSample(sample(5, {0.25, -3}));
    ASSERT_EQ(1u, sink.samples.size());
    EXPECT_EQ((std::vector<double>{0.25, -3}), valuesOf(sink.samples[0]));
}

TEST(SignalScaler, ScalesMeasurementsAndKeepsErrorValues)
{
    SignalScaler scaler(4);
    scaler.setFactors(list({1000.0, 1000.0, 1000.0, 2.0}));
    EXPECT_TRUE(scaler.isScalingActive());
    scaler.setOffsets(list({0, 0, 0, 1}));
    EXPECT_TRUE(scaler.isOffsetActive());
    // The factor is applied before the offset: 3 * 2 + 1 = 7, where the other order would give 8.
    // The second and third values are error codes and stay as they are despite their factor of
    // 1000.
    const SignalSample scaled = scaler.scaleSample(sample(7, {0.5, -1e10, -2e10, 3}, {QByteArray("px")}));
    EXPECT_EQ((std::vector<double>{500.0, -1e10, -2e10, 7.0}), valuesOf(scaled));
    EXPECT_EQ(7.0, scaled.timestamp);
    EXPECT_EQ("px", QByteArray(scaled.arrays[0].constData(), 2));

    // In double precision 1.0 + 1e-17 is exactly 1.0, since the next larger number is about
    // 2.2e-16 away, so this list is neutral.
    scaler.setFactors(list({1.0, 1.0 + 1e-17}));
    EXPECT_FALSE(scaler.isScalingActive()) << "set back to neutral clears the flag at once";
}

TEST(SignalScaler, ListsOfDifferentLengthsAreNeverReadBeyondTheirEnds)
{
    SignalScaler scaler(0);
    // Offsets longer than the factors: the missing factors are 1.0.
    scaler.setFactors(list({10.0}));
    scaler.setOffsets(list({1, 2, 3}));
    // Worked out: 1 * 10 + 1 = 11, 2 * 1 + 2 = 4 and 3 * 1 + 3 = 6; the fourth value has neither
    // factor nor offset and stays 4.
    EXPECT_EQ((std::vector<double>{11, 4, 6, 4}), valuesOf(scaler.scaleSample(sample(0, {1, 2, 3, 4}))));
    // Factors longer than the offsets: the transformation stops at the offsets.
    scaler.setFactors(list({2, 2, 2, 2, 2}));
    scaler.setOffsets(list({0.5}));
    // The offset list has one entry, so the first value alone changes, 1 * 2 + 0.5 = 2.5; the
    // factors of 2 for the others are not applied.
    EXPECT_EQ((std::vector<double>{2.5, 2, 3}), valuesOf(scaler.scaleSample(sample(0, {1, 2, 3}))));
}

TEST(SignalScaler, AnActiveScalerPassesABlockAsSingleSamplesOldestFirst)
{
    SignalScaler scaler(1);
    RecordingSink sink;
    scaler.addSink(&sink);
    scaler.setFactors(list({25.4}));
    scaler.writeBuffer(blockAt({1, 2, 3}));
    EXPECT_TRUE(sink.blocks.empty());
    EXPECT_EQ((std::vector<double>{1, 2, 3}), sink.sampleTimes());
    EXPECT_DOUBLE_EQ(20 * 25.4, sink.samples[1].values[0]);
}

TEST(SignalScaler, FactorsAndOffsetsFollowTheirChannelsByName)
{
    SignalScaler scaler(0);
    RecordingSink sink;
    scaler.addSink(&sink);
    scaler.setChannelInfos(named({"dist", "temp", "gap"}));
    scaler.setFactors(list({25.4, 2.0, 3.0}));
    scaler.setOffsets(list({0.1, 0.2, 0.3}));

    scaler.setChannelInfos(named({"dist", "temp", "gap"}));
    EXPECT_EQ(list({25.4, 2.0, 3.0}), scaler.factors()) << "an equal description changes nothing";

    scaler.setChannelInfos(named({"temp", "dist", "new"}));
    // The old temp entry moves from index 1 to 0 and dist from 0 to 1, each with its offset. A
    // name not seen before starts neutral with 1.0 and 0.0, and the entries of gap are gone.
    EXPECT_EQ(list({2.0, 25.4, 1.0}), scaler.factors());
    EXPECT_EQ(list({0.2, 0.1, 0.0}), scaler.offsets());
    EXPECT_EQ("temp", sink.description.channelName(0));

    // Dropping the only non-neutral channels keeps the flags until the next set.
    scaler.setChannelInfos(named({"new"}));
    EXPECT_EQ(list({1.0}), scaler.factors());
    EXPECT_TRUE(scaler.isScalingActive());
    scaler.writeBuffer(blockAt({1, 2}));
    EXPECT_EQ((std::vector<double>{1, 2}), sink.sampleTimes()) << "still sample by sample";
    EXPECT_EQ(10.0, sink.samples[0].values[0]);
}

class MasteringTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_filter.addSink(&m_sink);
        m_filter.setChannelInfos(named({"a", "b"}));
    }
    // Reads through masteringSettings(), which still shows the mark of a changed set point;
    // masteringSettingsAt() hands out the record with that mark already cleared.
    int state(int channel) const { return m_filter.masteringSettings().at(channel).state; }

    SignalMasteringFilter m_filter;
    RecordingSink m_sink;
};

TEST_F(MasteringTest, ANewFilterPassesValuesUnchanged)
{
    m_filter.writeSample(sample(1, {1.5, -2}));
    EXPECT_EQ((std::vector<double>{1.5, -2}), valuesOf(m_sink.samples.at(0)));
    m_filter.applyMastering();
    for (const auto& record : m_filter.masteringSettings()) {
        EXPECT_EQ(0, record.state);
        // -1e10 stands for no set point, the same value that begins the range of error codes.
        EXPECT_EQ(-1e10, record.setPoint);
    }
}

TEST_F(MasteringTest, MasterNowSetPointChangesAndReset)
{
    m_filter.applyMastering();
    EXPECT_FALSE(m_filter.isOffsetActive()) << "nothing before the first sample";
    m_filter.setSetPoint(0, 10.0);
    m_filter.toggleMastering(0);
    EXPECT_EQ(1, state(0));
    m_filter.writeBuffer(blockAt({1, 2}));
    XJDataBuffer latest(2, 0);
    // The offset must come from the last sample of the last block: 10.0 - 9.5 = 0.5. The block
    // written before it holds other values, so using an older sample would show.
    latest.appendSample(sample(3, {9.5, 4}));
    m_filter.writeBuffer(latest);
    m_filter.applyMastering();
    EXPECT_EQ(3, state(0));
    EXPECT_EQ(0.5, m_filter.masteringSettings()[0].appliedOffset);
    EXPECT_EQ(10.0, m_filter.masteringSettings()[0].appliedSetPoint);
    EXPECT_EQ(0, state(1)) << "not selected";
    EXPECT_TRUE(m_filter.isOffsetActive());
    m_filter.writeSample(sample(4, {9.75, 4}));
    EXPECT_EQ((std::vector<double>{10.25, 4}), valuesOf(m_sink.samples.back()));

    m_filter.setSetPoint(0, 12.0);
    // The state was 3 after mastering; a set point that differs from the applied 10.0 adds 4, and
    // going back to 10.0 takes it away again.
    EXPECT_EQ(7, state(0));
    EXPECT_EQ(0.5, m_filter.offsets()[0]) << "a new set point moves no offset";
    m_filter.setSetPoint(0, 10.0);
    EXPECT_EQ(3, state(0));
    m_filter.setSetPoint(0, 12.0);
    EXPECT_EQ(3, m_filter.masteringSettingsAt(0).state) << "reading a record clears its mark";

    m_filter.toggleMastering(0);
    EXPECT_EQ(2, state(0)) << "unselected keeps its offset";
    EXPECT_EQ(0.5, m_filter.offsets()[0]);
    m_filter.toggleMastering(0);

    m_filter.resetMastering();
    // Resetting also takes back the selection, so the state falls from 7 or 3 to 0 and not to 1.
    EXPECT_EQ(0, state(0));
    EXPECT_EQ(0.0, m_filter.masteringSettings()[0].appliedOffset);
    EXPECT_EQ(-1e10, m_filter.masteringSettings()[0].appliedSetPoint);
    EXPECT_EQ(12.0, m_filter.masteringSettings()[0].setPoint) << "set points stay";
    EXPECT_EQ(list({0.0, 0.0}), m_filter.offsets());
    EXPECT_FALSE(m_filter.isOffsetActive());
}

TEST_F(MasteringTest, ChannelsWithoutASetPointOrAValidValueAreLeftAsTheyWere)
{
    m_filter.toggleMastering(0);
    m_filter.toggleMastering(1);
    m_filter.setSetPoint(1, 5.0);
    // Channels 7 and -1 do not exist; both calls must leave the two real records untouched.
    m_filter.toggleMastering(7);
    m_filter.setSetPoint(-1, 3.0);
    m_filter.writeSample(sample(1, {2.0, -1e10 - 3}));
    m_filter.applyMastering();
    EXPECT_EQ(1, state(0)) << "no set point: no offset that would turn values into error codes";
    EXPECT_EQ(1, state(1)) << "an error value is no base for an offset";
    EXPECT_EQ(list({0.0, 0.0}), m_filter.offsets());
    m_filter.writeSample(sample(2, {2.0, 1.0}));
    EXPECT_EQ((std::vector<double>{2.0, 1.0}), valuesOf(m_sink.samples.back()));
}

TEST_F(MasteringTest, RestoredOffsetsAndNewDescriptions)
{
    m_filter.setOffsets(list({0.0, 0.25}));
    EXPECT_EQ(0, state(0));
    // A restored non-zero offset counts as selected and applied without a set point or a sample;
    // the zero offset of channel 0 leaves its state at 0.
    EXPECT_EQ(3, state(1));
    EXPECT_EQ(0.25, m_filter.masteringSettings()[1].appliedOffset);

    m_filter.setChannelInfos(named({"a", "b"}));
    EXPECT_EQ(3, state(1)) << "the same names keep every record";
    m_filter.setChannelInfos(named({"b", "renamed"}));
    EXPECT_EQ(3, state(0));
    EXPECT_EQ(0.25, m_filter.offsets()[0]);
    EXPECT_EQ(0, state(1));
    EXPECT_EQ(0.0, m_filter.offsets()[1]);
    // One value more than there are channels: the third has no offset and passes as it came, while
    // b, now first, gives 1.0 + 0.25.
    m_filter.writeSample(sample(1, {1.0, 1.0, 1.0}));
    EXPECT_EQ((std::vector<double>{1.25, 1.0, 1.0}), valuesOf(m_sink.samples.back()));
}

}  // namespace
