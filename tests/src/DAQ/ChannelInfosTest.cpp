// Channel descriptions and samples.
#include "DAQ/xjdatabuffer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// The constructor takes the number of value channels, the data rate, the name and the number of
// array channels. Indices run through both kinds, while names and numbers start again at 0 for the
// arrays: index 3 is array channel 0.
TEST(ChannelInfos, BuildsValueChannelsBeforeArrayChannels)
{
    const ChannelInfos infos(3, 1000.0, "", 2);
    ASSERT_EQ(5, infos.channelCount());
    EXPECT_EQ(3, infos.valueChannelCount());
    EXPECT_EQ(2, infos.arrayChannelCount());
    const QStringList names = {"Channel 0", "Channel 1", "Channel 2", "Channel 0", "Channel 1"};
    const int numbers[] = {0, 1, 2, 0, 1};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(names[i], infos.channelName(i));
        EXPECT_EQ(numbers[i], infos.channelNumber(i));
        EXPECT_EQ("unknown", infos.channelUnitText(i));
        EXPECT_EQ("unknown", infos.originalUnitText(i));
        EXPECT_EQ(ChannelInfos::NoUnit, infos.channelUnit(i));
        EXPECT_EQ(512, infos.pixelCount(i));
        EXPECT_EQ(2, infos.bytesPerPixel(i));
        // The resolution is in bytes: 512 pixels of 2 bytes each.
        EXPECT_EQ(1024, infos.videoResolution(i));
        EXPECT_EQ(1.0, infos.rangeMax(i));
    }
    EXPECT_EQ(1000.0, infos.dataRate());
    // A sensor rate that was not set reads as -1, while an absent data rate reads as 0.
    EXPECT_EQ(-1.0, infos.sensorDataRate());
    EXPECT_TRUE(infos.isLive());
    EXPECT_EQ(0.0, infos.fixedTimeSpanMs());

    const ChannelInfos empty;
    EXPECT_EQ(0, empty.channelCount());
    EXPECT_EQ(0.0, empty.dataRate());
    // Negative counts are taken as no channels.
    EXPECT_EQ(0, ChannelInfos(-3, 5.0, "x", -1).channelCount());

    ChannelInfos built(1, 10.0, "built", 1);
    // The new value channel is inserted at index 1 and pushes the array channel 0 to index 2; the
    // appended array channel then gets index 3.
    built.appendChannel(7);
    built.appendArrayChannel(3);
    EXPECT_EQ(2, built.valueChannelCount());
    EXPECT_EQ("Channel 7", built.channelName(1)) << "value channels stay in front of the array channels";
    EXPECT_EQ("Channel 3", built.channelName(3));
}

TEST(ChannelInfos, UnitTexts)
{
    // The match is exact and case-sensitive: "Inch", "MM" and "um" give NoUnit. Two spellings lead
    // to Inch, but unitToString() gives back just "in", so text does not always survive the round
    // trip.
    const struct {
        const char* text;
        ChannelInfos::Unit unit;
    } cases[] = {
        {"m", ChannelInfos::Meter},     {"mm", ChannelInfos::Millimeter}, {"\xC2\xB5m", ChannelInfos::Micrometer},
        {"in", ChannelInfos::Inch},     {"inch", ChannelInfos::Inch},     {"mil", ChannelInfos::Mil},
        {"Inch", ChannelInfos::NoUnit}, {"MM", ChannelInfos::NoUnit},     {"", ChannelInfos::NoUnit},
        {"um", ChannelInfos::NoUnit},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.unit, ChannelInfos::unitFromString(QString::fromUtf8(c.text))) << c.text;
    EXPECT_EQ("in", ChannelInfos::unitToString(3));
    EXPECT_EQ(QString::fromUtf8("\xC2\xB5m"), ChannelInfos::unitToString(2));
    // Numbers without a unit, above or below the range, give an empty text.
    EXPECT_EQ("", ChannelInfos::unitToString(7));
    EXPECT_EQ("", ChannelInfos::unitToString(-2));

    ChannelInfos infos(2, 1.0, "");
    infos.setChannelUnitText(0, "mm");
    // The text is stored as given next to the unit found for it, so "inch" stays "inch" here.
    infos.setOriginalUnitText(1, "inch");
    EXPECT_EQ(ChannelInfos::Millimeter, infos.channelUnit(0));
    EXPECT_TRUE(infos.isDistanceChannel(0));
    EXPECT_EQ(ChannelInfos::Inch, infos.originalUnit(1));
    EXPECT_EQ("inch", infos.originalUnitText(1));
    EXPECT_TRUE(infos.hasDistanceChannel());
    // An unknown text is accepted and kept, but the channel stops being a distance channel.
    infos.setChannelUnitText(0, "V");
    EXPECT_FALSE(infos.isDistanceChannel(0));
    EXPECT_EQ(ChannelInfos::NoUnit, infos.channelUnit(0));
    EXPECT_EQ("V", infos.channelUnitText(0));
}

TEST(ChannelInfos, ComparesWhatDescribesTheStream)
{
    const ChannelInfos base(2, 100.0, "a", 1);
    ChannelInfos other = base;
    other.name() = "b";
    other.setSensorDataRate(50.0);
    other.setFixedTimeSpanMs(2000.0);
    other.setLive(false);
    EXPECT_FALSE(base != other) << "name, sensor rate, span and live flag do not count";

    // Applies one change to a fresh copy of base, so that no difference can hide behind another.
    // The parameter is a plain function pointer, so the lambdas passed in must not capture
    // anything.
    auto differs = [&base](void (*change)(ChannelInfos&)) {
        ChannelInfos changed = base;
        change(changed);
        return base != changed;
    };
    EXPECT_TRUE(differs([](ChannelInfos& c) { c.setDataRate(200.0); }));
    EXPECT_TRUE(differs([](ChannelInfos& c) { c.setChannelName(1, "x"); }));
    EXPECT_TRUE(differs([](ChannelInfos& c) { c.setSignalCode(0, 65535); }));
    EXPECT_TRUE(differs([](ChannelInfos& c) { c.setHiddenChannel(2, true); }));
    EXPECT_TRUE(differs([](ChannelInfos& c) { c.setViewRange(0, 3.0); }));
    EXPECT_TRUE(differs([](ChannelInfos& c) { c.setAdditionalInfo(0, "k=v"); }));
    EXPECT_TRUE(differs([](ChannelInfos& c) { c.appendChannel(5); }));
    // An empty channel list adds no entries, yet the descriptions differ: the comparison covers
    // more than the channel entries.
    EXPECT_TRUE(differs([](ChannelInfos& c) { c.addIntermediateChannels({}, 2, "x"); }));

    // NaN is unequal to itself, so even a copy of such a description counts as changed.
    ChannelInfos nanA = base;
    ChannelInfos nanB = base;
    nanA.setRangeMin(0, std::numeric_limits<double>::quiet_NaN());
    nanB.setRangeMin(0, std::numeric_limits<double>::quiet_NaN());
    EXPECT_TRUE(nanA != nanB) << "a NaN is always a difference";

    ChannelInfos rate = base;
    // Rates of zero or below are ignored, and the earlier 100 stays.
    rate.setDataRate(0.0);
    rate.setDataRate(-5.0);
    EXPECT_EQ(100.0, rate.dataRate());
}

TEST(ChannelInfos, AMovedFromDescriptionIsEmptyButKeepsItsName)
{
    ChannelInfos source(3, 500.0, "stream", 1);
    source.setSensorDataRate(250.0);
    source.setFixedTimeSpanMs(1000.0);
    source.setLive(false);
    source.addIntermediateChannels({0}, 1, "Result: Averaging");

    const ChannelInfos expected = source;
    ChannelInfos target(std::move(source));
    EXPECT_FALSE(target != expected);
    // The comparison leaves out the sensor rate and the live flag, so these need checks of their
    // own.
    EXPECT_EQ(250.0, target.sensorDataRate());
    EXPECT_FALSE(target.isLive());
    // The source stays usable after the move: its members go back to the values of an empty
    // description, and only the name remains, in source and target alike.
    EXPECT_EQ(0, source.channelCount());
    EXPECT_EQ(0, source.arrayChannelCount());
    EXPECT_EQ(0, source.intermediateChannelCount());
    EXPECT_EQ(0.0, source.dataRate());
    EXPECT_EQ(-1.0, source.sensorDataRate());
    EXPECT_EQ(0.0, source.fixedTimeSpanMs());
    EXPECT_TRUE(source.isLive());
    EXPECT_EQ("stream", source.name());

    ChannelInfos assigned;
    assigned = std::move(target);
    EXPECT_FALSE(assigned != expected);
    EXPECT_EQ("stream", assigned.name());
    EXPECT_EQ(0, target.channelCount());
    // Through the reference, both sides are the same object. A move that cleared its source
    // without noticing this would lose the channels.
    ChannelInfos& self = assigned;
    assigned = std::move(self);
    EXPECT_FALSE(assigned != expected) << "moving into itself changes nothing";
}

TEST(ChannelInfos, IntermediateChannelsFollowTheValueChannels)
{
    ChannelInfos infos(3, 10.0, "", 1);
    infos.setMajorSignal(0, true);
    infos.setMajorSignal(2, true);
    infos.setChannelUnitText(2, "mm");
    // Two channels times two stages make four copies, placed between the value channels and the
    // array channel: 3 + 4 + 1 = 8. They are ordered by stage first and then by channel.
    infos.addIntermediateChannels({0, 2}, 2, "Result: Averaging");
    ASSERT_EQ(8, infos.channelCount());
    EXPECT_EQ(7, infos.valueChannelCount());
    EXPECT_EQ(4, infos.intermediateChannelCount());
    EXPECT_EQ(2, infos.intermediateStageCount());
    const QStringList names = {"Channel 0",
                               "Channel 1",
                               "Channel 2",
                               "Channel 0 (Result: Averaging 1)",
                               "Channel 2 (Result: Averaging 1)",
                               "Channel 0 (Result: Averaging 2)",
                               "Channel 2 (Result: Averaging 2)",
                               "Channel 0"};
    for (int i = 0; i < names.size(); ++i)
        EXPECT_EQ(names[i], infos.channelName(i)) << i;
    // A copy is numbered by its position, although its name still carries the number of the
    // channel it came from.
    EXPECT_EQ(3, infos.channelNumber(3));
    EXPECT_EQ(6, infos.channelNumber(6));
    EXPECT_EQ("mm", infos.channelUnitText(4)) << "copies keep the entry's other members";
    EXPECT_TRUE(infos.isMajorSignal(4));

    ChannelInfos single(2, 10.0, "");
    // With a single stage the name gets no stage number; with zero stages nothing is added.
    single.addIntermediateChannels({1}, 1, "Result: Averaging");
    EXPECT_EQ("Channel 1 (Result: Averaging)", single.channelName(2));
    ChannelInfos none(2, 10.0, "");
    none.addIntermediateChannels({0, 1}, 0, "Result: Averaging");
    EXPECT_EQ(2, none.channelCount());
    EXPECT_EQ(0, none.intermediateStageCount());
}

TEST(ChannelInfos, CheckedGettersStayInsideTheEntries)
{
    ChannelInfos infos(1, 10.0, "");
    infos.setMajorSignal(0, true);
    infos.setAdditionalInfo(0, "Key=Value\r\nOther=1");
    EXPECT_TRUE(infos.isMajorSignal(0));
    // Indices outside the entries, negative ones included, give false or an empty text.
    EXPECT_FALSE(infos.isMajorSignal(1));
    EXPECT_FALSE(infos.isMajorSignal(-1));
    EXPECT_EQ("Key=Value\r\nOther=1", infos.additionalInfo(0));
    EXPECT_EQ("", infos.additionalInfo(5));
}

TEST(SignalSample, ValuesInlineOrOnTheHeapAndSharedBlocks)
{
    const SignalSample small(3, 0);
    EXPECT_EQ(3, small.values.size());
    // Up to 256 values fit into the sample itself; 300 exceed that and move to the heap.
    EXPECT_EQ(256, small.values.capacity());
    EXPECT_TRUE(small.arrays.isEmpty());

    SignalSample large(300, 1);
    EXPECT_EQ(300, large.valueCount);
    ASSERT_EQ(300, large.values.size());
    EXPECT_EQ(300, large.values.capacity()) << "heap storage for exactly 300";
    for (double value : large.values)
        EXPECT_EQ(0.0, value);
    ASSERT_EQ(1, large.arrays.size());
    // One block has the default size of a described array channel, 512 pixels of 2 bytes.
    EXPECT_EQ(1024, large.arrays[0].size());

    large.timestamp = 12.5;
    large.values[299] = 7.0;
    const SignalSample copy(large);
    EXPECT_EQ(12.5, copy.timestamp);
    EXPECT_EQ(7.0, copy.values[299]);
    // The values are copied deeply, so the pointers differ. constData() and at() are used because
    // non-const access to a shared block would detach it and spoil the comparison below.
    EXPECT_NE(copy.values.constData(), large.values.constData());
    EXPECT_EQ(copy.arrays.at(0).constData(), large.arrays.at(0).constData()) << "blocks are shared until written";

    SignalSample& self = large;
    large = self;
    EXPECT_EQ(300, large.values.size());
    EXPECT_EQ(7.0, large.values[299]);

    SignalSample assigned(1, 0);
    // Assigning to a smaller sample takes over the counts and grows the storage from one inline
    // value to 300.
    assigned = copy;
    EXPECT_EQ(300, assigned.valueCount);
    EXPECT_EQ(7.0, assigned.values[299]);
    EXPECT_EQ(1, assigned.arrayCount);
}

}  // namespace
