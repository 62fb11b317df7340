#include "Src/Drivers/SyncChannel.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Values are letters; an upper-case letter opens a frame ("Abc" is one frame).
// The output is a text of the handed-over values with the time of each.
template <typename T>
class TestChannel : public XJDrv::SyncChannel<T> {
public:
    explicit TestChannel(int places = 4, size_t capacity = 1000) : XJDrv::SyncChannel<T>(places), m_Capacity(capacity)
    {
    }

    bool AddValues(const T* values, size_t count) override
    {
        if (m_Out.size() + count > m_Capacity) {
            return false;
        }
        for (size_t i = 0; i < count; ++i) {
            m_Out += char(values[i]);
            m_Times.push_back(this->m_ReceiveTime);
        }
        return true;
    }
    bool IsFrameStart(T value) override { return value >= T('A') && value <= T('Z'); }

    std::string m_Out;
    std::vector<double> m_Times;
    size_t m_Capacity;
};

typedef TestChannel<uint16> Channel16;
typedef TestChannel<uint32> Channel32;

template <typename T>
void Feed(TestChannel<T>& channel, const std::string& values, double time)
{
    for (char c : values) {
        channel.AddValue(T(c), time);
    }
}

}  // namespace

TEST(SyncChannelTest, UnsynchronisedAndIndependentChannelsPassEveryValueAtOnce)
{
    Channel16 single;
    Feed(single, "bcDe", 5.0);
    EXPECT_EQ(single.m_Out, "bcDe");
    EXPECT_EQ(single.m_Times, std::vector<double>(4, 5.0));

    Channel16 master;
    Channel16 slave;
    ASSERT_TRUE(slave.SetMaster(&master, 1));
    slave.m_Independent = true;  // a command runs on it: it leaves the group
    Feed(slave, "xY", 1.0);
    EXPECT_EQ(slave.m_Out, "xY");
    Feed(master, "Ab", 2.0);  // master without an active slave is unsynchronised
    EXPECT_EQ(master.m_Out, "Ab");
}

// Steps of master (M) and slave (S) values; after each step the outputs.
TEST(SyncChannelTest, MasterAndSlaveHandOverTogetherWithTheSameTime)
{
    struct Step {
        char who;
        std::string values;
        double time;
        std::string masterOut;
        std::string slaveOut;
    };
    const Step steps[] = {
        {'S', "zz", 1.0, "", ""},      // values before the first frame start are dropped
        {'M', "xAb", 1.0, "", ""},     // the master's first frame is still open
        {'M', "C", 2.0, "", ""},       // complete, but the slave has none
        {'S', "Pq", 3.0, "", ""},      // slave frame open
        {'S', "R", 4.0, "Ab", "Pq"},   // both complete: handed over together
        {'M', "dE", 5.0, "Ab", "Pq"},  // the slave's R frame is still open
        {'S', "sT", 6.0, "AbCd", "PqRs"},
    };
    Channel16 master;
    Channel16 slave;
    ASSERT_TRUE(slave.SetMaster(&master, 2));
    EXPECT_TRUE(master.IsSynchronised());
    int i = 0;
    for (const Step& s : steps) {
        Feed(s.who == 'M' ? master : slave, s.values, s.time);
        EXPECT_EQ(master.m_Out, s.masterOut) << "step " << i;
        EXPECT_EQ(slave.m_Out, s.slaveOut) << "step " << i;
        ++i;
    }
    // Every hand-over gives master and slave the time of the value that completed it.
    ASSERT_EQ(master.m_Times.size(), 4u);
    EXPECT_EQ(master.m_Times[0], 4.0);
    EXPECT_EQ(slave.m_Times[0], 4.0);
    EXPECT_EQ(master.m_Times[2], 6.0);
    EXPECT_EQ(slave.m_Times[2], 6.0);
}

TEST(SyncChannelTest, SlaveTwoFramesAheadDropsItsOldest)
{
    Channel32 master;
    Channel32 slave;
    ASSERT_TRUE(slave.SetMaster(&master, 0));
    Feed(slave, "AaBbCcD", 1.0);  // three complete frames at the end
    EXPECT_EQ(slave.CompleteFrames(), 1);
    EXPECT_EQ(std::string(slave.m_LastFrame.begin(), slave.m_LastFrame.end()), "Bb");
    Feed(master, "Xx", 2.0);
    EXPECT_EQ(master.m_Out, "");
    Feed(master, "Y", 3.0);
    EXPECT_EQ(master.m_Out, "Xx");
    EXPECT_EQ(slave.m_Out, "Cc");
}

TEST(SyncChannelTest, MasterAheadMakesASlaveRepeatItsLastFrameOrDropsItsOwn)
{
    // A slave that never had a frame: the master drops its oldest.
    {
        Channel16 master;
        Channel16 slave;
        ASSERT_TRUE(slave.SetMaster(&master, 1));
        Feed(master, "AaBbC", 1.0);
        EXPECT_EQ(master.CompleteFrames(), 1);
        EXPECT_EQ(master.m_Out, "");
        EXPECT_EQ(std::string(master.m_LastFrame.begin(), master.m_LastFrame.end()), "Aa");
    }
    // A slave that missed a frame repeats its previous one.
    {
        Channel16 master;
        Channel16 slave;
        ASSERT_TRUE(slave.SetMaster(&master, 1));
        Feed(master, "Aa", 1.0);
        Feed(slave, "Pp", 1.0);
        Feed(master, "B", 2.0);
        Feed(slave, "Q", 3.0);
        EXPECT_EQ(master.m_Out, "Aa");
        EXPECT_EQ(slave.m_Out, "Pp");
        // The slave's frame Q stays open while the master runs two ahead.
        Feed(master, "bCc", 4.0);
        EXPECT_EQ(master.m_Out, "Aa");
        Feed(master, "D", 5.0);
        EXPECT_EQ(master.m_Out, "AaBb");
        EXPECT_EQ(slave.m_Out, "PpPp");
        Feed(master, "dE", 6.0);
        EXPECT_EQ(master.m_Out, "AaBbCc");
        EXPECT_EQ(slave.m_Out, "PpPpPp");
        EXPECT_EQ(slave.m_Times.back(), 6.0);
    }
}

TEST(SyncChannelTest, RefusedFrameIsStillRemovedAndStopsTheRemainingSlaves)
{
    Channel16 master(4, 1000);
    Channel16 slave1(4, 0);  // refuses everything
    Channel16 slave2(4, 1000);
    ASSERT_TRUE(slave1.SetMaster(&master, 1));
    ASSERT_TRUE(slave2.SetMaster(&master, 2));
    Feed(slave1, "Pp", 1.0);
    Feed(slave2, "Ss", 1.0);
    Feed(master, "Aa", 1.0);
    Feed(slave1, "Q", 2.0);
    Feed(slave2, "T", 2.0);
    EXPECT_TRUE(master.m_Out.empty());
    // Completing the master's frame hands over: slave1 refuses, slave2 is not reached.
    master.AddValue('B', 3.0);
    EXPECT_EQ(master.m_Out, "Aa");
    EXPECT_EQ(slave1.m_Out, "");
    EXPECT_EQ(slave2.m_Out, "");
    EXPECT_EQ(slave1.CompleteFrames(), 0);  // the refused frame is gone
    EXPECT_EQ(slave2.CompleteFrames(), 1);
}

TEST(SyncChannelTest, ResetWiringAndInvalidChannels)
{
    Channel16 master;
    Channel16 slave;
    EXPECT_FALSE(slave.SetMaster(&master, 4));  // no such place
    EXPECT_FALSE(slave.SetMaster(&slave, 0));
    ASSERT_TRUE(slave.SetMaster(&master, 3));
    EXPECT_EQ(master.m_SlaveList[3], &slave);
    Feed(slave, "Ab", 1.0);
    slave.Reset();
    EXPECT_TRUE(slave.m_SyncBuffer.empty());
    EXPECT_TRUE(slave.m_WaitForFrameStart);
    EXPECT_EQ(slave.m_ReceiveTime, 0.0);
    slave.ClearMaster();
    EXPECT_EQ(master.m_SlaveList[3], nullptr);
    EXPECT_FALSE(master.IsSynchronised());

    Channel16 invalid;
    invalid.m_Valid = false;
    EXPECT_FALSE(invalid.AddValue('A', 1.0));
    EXPECT_EQ(invalid.m_Out, "");

    // A destroyed slave leaves no pointer in its master.
    Channel16 m2;
    {
        Channel16 s2;
        ASSERT_TRUE(s2.SetMaster(&m2, 0));
    }
    EXPECT_EQ(m2.m_SlaveList[0], nullptr);
}
