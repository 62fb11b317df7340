// A sensor group on the channels of the simulated Ethernet adapter
// QJ8662/ETH: driver synchronisation on one master channel, the adapter's
// gate commands, group frames whose members carry the same tick of the
// adapter, and the synchronisation a member's own command breaks until
// Sync_Start.
#include "GroupTestSupport.h"

#include "EthAdapterSim.h"
#include "Support/TestWait.h"

#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

// Runs a group of three members against one simulated adapter. SetUp leaves the group open with
// all three channels streaming, and Read then collects its frames as rows of three values, one per
// member.
class GroupOnEthAdapter : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(m_Sim.LoadModel("QJ8662ETH", &error)) << error;
        // CountTicks compares the three values of a frame for equality, which needs a tick common
        // to all channels.
        m_Sim.SetCommonTick(true);
        for (int ch = 0; ch < 3; ++ch) {
            ASSERT_TRUE(m_Sim.HostSensor(ch, "HMQ8662", &error)) << error;
            m_Sim.HostedSensor(ch)->SetStreaming(true);
        }
        ASSERT_TRUE(m_Sim.Start());
        m_Group.reset(new Instance(57));
        const int32_t g = m_Group->handle;
        ASSERT_EQ(SetParameterInt(g, "IP_SensorCount", 3), 0);
        ASSERT_EQ(SetParameterInt(g, "IP_SensorType", 32), 0);
        ASSERT_EQ(SetParameterString(g, "IP_Interface", "QJ8662_ETH"), 0);
        ASSERT_EQ(SetParameterString(g, "IP_RemoteAddr", "127.0.0.1"), 0);
        ASSERT_EQ(SetParameterInt(g, "IP_RemotePort", m_Sim.CommandPort()), 0);
        ASSERT_EQ(SetParameterDouble(g, "CP_BaseLevelTimeout", 1000.0), 0);
        // Members count from 1 and adapter channels from 0, so member 3 reads channel 2.
        for (int k = 1; k <= 3; ++k) {
            ASSERT_EQ(SetParameterInt(g, ("IP_ChannelNumber#" + std::to_string(k)).c_str(), k - 1), 0);
        }
        ASSERT_EQ(OpenSensor(g), 0) << GroupError(g);
    }
    void TearDown() override
    {
        // The group is closed first, while the adapter can still answer it.
        m_Group.reset();
        m_Sim.Stop();
    }
    int32_t G() const { return m_Group->handle; }

    // Group frames of three values for the given time, and on until there
    // are atLeast of them (up to the wait limit more: a loaded machine holds
    // up the simulator and the readers); -26 reports end it.
    std::vector<std::vector<int32_t>> Read(std::chrono::milliseconds duration, size_t atLeast = 0)
    {
        std::vector<std::vector<int32_t>> frames;
        // A multiple of three, so a request capped at the buffer size still asks for whole frames:
        // with 12300 values available, 12288 are requested, which is 4096 frames.
        std::vector<int32_t> raw(3 * 4096);
        std::vector<double> scaled(raw.size());
        const Clock::time_point end = Clock::now() + duration;
        const Clock::time_point limit = end + std::chrono::milliseconds(kWaitLimitMs);
        // The duration is a minimum. Past it the loop goes on only while frames are short of
        // atLeast, so with atLeast 0 it ends on time.
        while (Clock::now() < end || (frames.size() < atLeast && Clock::now() < limit)) {
            int32_t avail = 0;
            const int32_t r = DataAvail(G(), &avail);
            EXPECT_EQ(r, 0) << GroupError(G());
            // EXPECT records the failure without leaving, so the break ends the loop and the
            // frames gathered so far are returned.
            if (r != 0) {
                break;
            }
            if (avail >= 3) {
                int32_t read = 0;
                EXPECT_EQ(
                    TransferData(G(), raw.data(), scaled.data(), std::min<int32_t>(avail, int32_t(raw.size())), &read),
                    0)
                    << GroupError(G());
                for (int32_t f = 0; f + 3 <= read; f += 3) {
                    frames.emplace_back(raw.begin() + f, raw.begin() + f + 3);
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return frames;
    }

    NivoraSim::EthAdapterSim m_Sim;
    std::unique_ptr<Instance> m_Group;
};

// Frames whose members carry different ticks, and master ticks skipped.
void CountTicks(const std::vector<std::vector<int32_t>>& frames, size_t& apart, size_t& lost)
{
    // Both counts start afresh, so a caller can pass the same variables for a second run.
    apart = 0;
    lost = 0;
    for (size_t k = 0; k < frames.size(); ++k) {
        // Counts a frame once, however many members differ: ticks 5000, 6000, 7000 add 1.
        apart += frames[k][0] != frames[k][1] || frames[k][0] != frames[k][2] ? 1 : 0;
        if (k > 0) {
            // The mask takes the difference modulo 18 bits, so a wrap is no loss: from 262000 to
            // 856 the difference is -261144, which masks to 1000. A repeated tick gives 0 and a
            // skipped one 2000, and each adds 1.
            lost += ((frames[k][0] - frames[k - 1][0]) & 0x3FFFF) != 1000 ? 1 : 0;
        }
    }
}

TEST_F(GroupOnEthAdapter, DriverSyncPairsOneTickAndAMemberCommandBreaksIt)
{
    // The members learn their output from their first frames.
    const Clock::time_point end = Clock::now() + std::chrono::seconds(10);
    // Five good answers in a row are wanted; a -26 report sets the count back to 0, since another
    // member may still have its report to make.
    int good = 0;
    while (good < 5 && Clock::now() < end) {
        int32_t avail = 0;
        const int32_t r = DataAvail(G(), &avail);
        ASSERT_TRUE(r == 0 || r == -26) << GroupError(G());
        good = r == 0 ? good + 1 : 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // Commands sent while the group was opened lie before this mark and stay out of the count
    // below.
    const size_t before = m_Sim.Commands().size();
    ASSERT_EQ(SetParameterInt(G(), "IP_SyncMasterChannel", 0), 0);
    ASSERT_EQ(ExecSCmd(G(), "Set_DriverSync"), 0) << GroupError(G());
    const std::vector<std::string> commands = m_Sim.Commands();
    size_t gates = 0;
    for (size_t i = before; i < commands.size(); ++i) {
        // The recorded command includes its line end, so the comparison is with the full text. The
        // three expected matches equal the number of members.
        gates += commands[i] == "EXTINPUTMODE2 NONE\r\n" ? 1 : 0;
        EXPECT_EQ(commands[i].find("LATCHSRC"), std::string::npos) << commands[i];
    }
    EXPECT_EQ(gates, 3u);

    const std::vector<std::vector<int32_t>> frames = Read(std::chrono::seconds(10), 5001);
    ASSERT_GT(frames.size(), 5000u);
    size_t apart = 0;
    size_t lost = 0;
    CountTicks(frames, apart, lost);
    EXPECT_EQ(apart, 0u) << "members of a group frame from different ticks";
    EXPECT_EQ(lost, 0u) << "ticks lost or repeated";

    // Picks the member that the next command goes to; the error text must name the same index.
    ASSERT_EQ(SetParameterInt(G(), "IP_SensorIndex", 2), 0);
    EXPECT_EQ(ExecSCmd(G(), "Get_SoftwareTriggerEnable"), -26);
    const std::string error = GroupError(G());
    EXPECT_NE(error.find("Driver synchronization was lost because of sensor command. Call Clear_Buffer "
                         "(SP_AllDevices= 1) for new synchronization."),
              std::string::npos)
        << error;
    EXPECT_NE(error.find(" (for sensor HMQ8662 at index 2)"), std::string::npos) << error;

    // Pairing is checked anew on frames read after the restart. CountTicks compares only
    // neighbours within one run, so the ticks that passed between the two runs do not count as
    // lost.
    ASSERT_EQ(ExecSCmd(G(), "Sync_Start"), 0) << GroupError(G());
    const std::vector<std::vector<int32_t>> again = Read(std::chrono::seconds(1), 301);
    ASSERT_GT(again.size(), 300u);
    CountTicks(again, apart, lost);
    EXPECT_EQ(apart, 0u);
    EXPECT_EQ(lost, 0u);
}

}  // namespace
