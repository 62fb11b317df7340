// The buffers of a group's members: consuming, counting up to a time, and
// the frames put side by side, by position or by the nearest time stamp.
#include "Src/Sensors/Hosts/MultiSensor/MultiSensor.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

MemberBuffer Buffer(const std::vector<double>& values)
{
    MemberBuffer b;
    for (double v : values) {
        b.raw.push_back(int32(v));
        b.scaled.push_back(v);
    }
    return b;
}

}  // namespace

TEST(MemberBuffer, NearestFramesPairWithTheMasterAndKeepTheLastMatch)
{
    // Master: two values and its time stamp; member 2: one value and its time stamp.
    const MemberBuffer master = Buffer({1, 2, 10, 3, 4, 20, 5, 6, 30});
    MemberBuffer member = Buffer({100, 9, 101, 14, 102, 21, 103, 29, 104, 33});
    std::vector<int32> raw(12, -1);
    std::vector<double> scaled(12, -1.0);
    EXPECT_EQ(master.CopyNearestFrames(raw.data(), scaled.data(), 0, 4, 0, master, 3, 3, 3), 0);
    EXPECT_EQ(member.CopyNearestFrames(raw.data(), scaled.data(), 0, 4, 2, master, 3, 2, 3), 3);
    EXPECT_EQ(scaled, (std::vector<double>{1, 2, 100, 10, 3, 4, 102, 20, 5, 6, 103, 30}));
    EXPECT_EQ(raw, (std::vector<int32>{1, 2, 100, 10, 3, 4, 102, 20, 5, 6, 103, 30}));

    // The group hands out three frames: member 2 keeps its frames 3 and 4.
    member.firstTimestamp = 5.0;
    member.Consume(2 * 3, 3.0);
    EXPECT_EQ(member.scaled, (std::vector<double>{103, 29, 104, 33}));
    EXPECT_DOUBLE_EQ(member.firstTimestamp, 8.0);
    member.Consume(4, 2.0);
    EXPECT_DOUBLE_EQ(member.firstTimestamp, 0.0);
}

TEST(MemberBuffer, EqualDistancesTakeTheLaterFrameAndAFrameServesTwice)
{
    const MemberBuffer master = Buffer({7, 20, 8, 21});
    const MemberBuffer member = Buffer({50, 15, 51, 25, 52, 40});
    std::vector<double> scaled(4, -1.0);
    // No raw output: only the scaled values are written.
    EXPECT_EQ(member.CopyNearestFrames(nullptr, scaled.data(), 0, 2, 0, master, 2, 2, 2), 1);
    EXPECT_EQ(scaled, (std::vector<double>{51, -1, 51, -1}));
    // Keys of the master frames from pos on: only the second frame.
    std::vector<double> later(2, -1.0);
    EXPECT_EQ(member.CopyNearestFrames(nullptr, later.data(), 2, 2, 0, master, 2, 2, 1), 1);
    EXPECT_EQ(later[0], 51);
    // An empty member writes nothing.
    const MemberBuffer empty;
    std::vector<double> none(4, -1.0);
    EXPECT_EQ(empty.CopyNearestFrames(nullptr, none.data(), 0, 2, 0, master, 2, 2, 2), 0);
    EXPECT_EQ(none, (std::vector<double>(4, -1.0)));
}

TEST(MemberBuffer, CountUpToTakesWholeFramesNotLaterThanTheLimit)
{
    const MemberBuffer b = Buffer({1, 10, 2, 20, 3, 30});
    struct Case {
        double limit;
        int32 count;
    };
    for (const Case& c : {Case{30, 6}, Case{29.9, 4}, Case{20, 4}, Case{10, 2}, Case{9, 0}}) {
        EXPECT_EQ(b.CountUpTo(c.limit, 2), c.count) << c.limit;
    }
    EXPECT_DOUBLE_EQ(b.LastScaled(), 30.0);
    EXPECT_DOUBLE_EQ(MemberBuffer().LastScaled(), 0.0);
    EXPECT_EQ(MemberBuffer().CountUpTo(100.0, 2), 0);
}
