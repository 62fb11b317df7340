// Group frames through libNivora.so: the members are simulated HMQ8662
// controllers on ptys that send every value as its emission time in µs
// since one shared start (18 bits of it on RS-422), so a group frame shows
// which member frames it put together.
#include "GroupTestSupport.h"
#include "Support/SanitizerSkip.h"
#include "Support/TestWait.h"

#include <algorithm>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

// The 18 bits an RS-422 value carries.
constexpr int32_t kWrap = 1 << 18;

int32_t WrapDiff(int32_t later, int32_t earlier)
{
    int32_t d = (later - earlier) % kWrap;
    if (d < 0) {
        d += kWrap;
    }
    return d >= kWrap / 2 ? d - kWrap : d;
}

// How many periods of periodUs lie between two emission times (1..50), 0
// when the difference is no whole number of periods. For 100 ms periods
// these steps lie 32 µs apart at least within the 18 bits, so a reader held
// up under load for several periods still shows how many.
int32_t PeriodsBetween(int32_t later, int32_t earlier, int32_t periodUs)
{
    const int32_t d = ((later - earlier) % kWrap + kWrap) % kWrap;
    for (int32_t n = 1; n <= 50; ++n) {
        if (std::abs(d - (n * periodUs) % kWrap) <= 2) {
            return n;
        }
    }
    return 0;
}

// How many whole periods of periodUs a frame lies after an earlier one
// (0: the same frame), up to maxPeriods; -1 for any other difference, a
// step back included. Unlike WrapDiff it reads past the 18 bits' half.
int32_t WholePeriodsAfter(int32_t later, int32_t earlier, int32_t periodUs, int32_t maxPeriods)
{
    const int64_t d = ((later - earlier) % kWrap + kWrap) % kWrap;
    for (int32_t n = 0; n <= maxPeriods; ++n) {
        if (int64_t(n) * periodUs % kWrap == d) {
            return n;
        }
    }
    return -1;
}

class GroupFrames : public GroupOnPtys {
protected:
    void StartStreaming(const std::vector<double>& rates)
    {
        StartSims(int(rates.size()));
        m_Epoch = Clock::now();
        for (size_t i = 0; i < rates.size(); ++i) {
            m_Sims[i]->SetEntry("stream", "rate", std::to_string(rates[i]));
            m_Sims[i]->SetEpoch(m_Epoch);
        }
        ASSERT_EQ(OpenGroup(int(rates.size())), 0) << GroupError(G());
        for (auto& sim : m_Sims) {
            sim->SetStreaming(true);
        }
        WaitUntilEveryMemberKnowsItsOutput(int32_t(rates.size()));
        // On a loaded machine one member's reader may fall a second behind
        // the other's, which the group rightly reports as drift; only the
        // drift test wants that report.
        ASSERT_EQ(SetParameterDouble(G(), "IP_MaximumTimeDiff", -1.0), 0);
        ASSERT_EQ(SetParameterInt(G(), "IP_MaximumFrameDiff", -1), 0);
        ASSERT_EQ(ExecSCmd(G(), "Set_MaximumTimeDiff"), 0) << GroupError(G());
    }

    // The members learn their output from their first frames, each reporting
    // the change once (-26): a group user sets the group up once the group's
    // description counts every member's values, and every report has come.
    void WaitUntilEveryMemberKnowsItsOutput(int32_t valuesPerFrame)
    {
        bool known = false;
        for (const WaitDeadline deadline; !deadline.Passed();) {
            int32_t avail = 0;
            const int32_t r = DataAvail(G(), &avail);
            ASSERT_TRUE(r == 0 || r == -26) << GroupError(G());
            if (r == 0 && known) {
                return;
            }
            if (r == 0 && ExecSCmd(G(), "Get_TransmittedDataInfo") == 0) {
                known = GroupInt(G(), "IA_ValuesPerFrame") == valuesPerFrame;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        FAIL() << "the members did not learn their output: " << GroupError(G());
    }

    // When a transfer began and when it had ended.
    struct Transfer {
        Clock::time_point begun;
        Clock::time_point ended;
    };

    // The emission time in µs of a value handed out by the transfer: the
    // latest one with these 18 bits not after the transfer's end (right for
    // values less than 262 ms old).
    int64_t EmittedUs(int32_t value, const Transfer& transfer) const
    {
        const int64_t endUs = std::chrono::duration_cast<std::chrono::microseconds>(transfer.ended - m_Epoch).count();
        return endUs - (((endUs - value) % kWrap) + kWrap) % kWrap;
    }

    Clock::time_point m_Epoch;

    // Group frames of perFrame values for the given time, and on until
    // there are atLeast of them (up to the wait limit more: a loaded machine
    // holds up the simulators and the readers); the transfer of each frame
    // into transfers if given.
    std::vector<std::vector<int32_t>> Read(int32_t perFrame, std::chrono::milliseconds duration, size_t atLeast = 0,
                                           std::vector<Transfer>* transfers = nullptr)
    {
        std::vector<std::vector<int32_t>> frames;
        std::vector<int32_t> raw(size_t(perFrame) * 4096);
        std::vector<double> scaled(raw.size());
        const Clock::time_point end = Clock::now() + duration;
        const Clock::time_point limit = end + std::chrono::milliseconds(kWaitLimitMs);
        while (Clock::now() < end || (frames.size() < atLeast && Clock::now() < limit)) {
            int32_t avail = 0;
            const int32_t r = DataAvail(G(), &avail);
            EXPECT_EQ(r, 0) << GroupError(G());
            if (r != 0) {
                break;
            }
            if (avail < perFrame) {
                // A transfer, even of nothing, starts the cycle of latest synchronisation anew.
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
                continue;
            }
            int32_t read = 0;
            Transfer transfer;
            transfer.begun = Clock::now();
            EXPECT_EQ(
                TransferData(G(), raw.data(), scaled.data(), std::min<int32_t>(avail, int32_t(raw.size())), &read), 0)
                << GroupError(G());
            transfer.ended = Clock::now();
            EXPECT_EQ(read % perFrame, 0);
            for (int32_t f = 0; f + perFrame <= read; f += perFrame) {
                frames.emplace_back(raw.begin() + f, raw.begin() + f + perFrame);
                if (transfers) {
                    transfers->push_back(transfer);
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return frames;
    }

    // Sync_Start, then at least atLeast pairs of 1 kHz members, each as far
    // apart as the first (no slip by a period).
    void ExpectPairedAfterSyncStart(std::chrono::milliseconds duration, size_t atLeast)
    {
        ASSERT_EQ(ExecSCmd(G(), "Sync_Start"), 0) << GroupError(G());
        const std::vector<std::vector<int32_t>> frames = Read(2, duration, atLeast);
        ASSERT_GE(frames.size(), atLeast);
        const int32_t offset = WrapDiff(frames[0][1], frames[0][0]);
        for (const std::vector<int32_t>& f : frames) {
            ASSERT_LE(std::abs(WrapDiff(f[1], f[0]) - offset), 500);
        }
    }
};

TEST_F(GroupFrames, FrameOrderPairsFramesWithoutSlipOrLoss)
{
    StartStreaming({1000.0, 1000.0});
    std::vector<int32_t> raw(64);
    std::vector<double> scaled(64);
    int32_t read = 7;
    // Without a mode a group frame has no values yet: nothing to poll.
    EXPECT_EQ(Poll(G(), raw.data(), scaled.data(), 0), 0) << GroupError(G());
    EXPECT_EQ(TransferData(G(), raw.data(), scaled.data(), 64, &read), -1);
    EXPECT_EQ(read, 0);
    EXPECT_NE(GroupError(G()).find("MultiSensor::TransferData, Syncronisation mode must be set before data can be "
                                   "read using TransferData"),
              std::string::npos);

    ASSERT_EQ(ExecSCmd(G(), "Set_ManualSync"), 0) << GroupError(G());
    ASSERT_EQ(ExecSCmd(G(), "Get_TransmittedDataInfo"), 0) << GroupError(G());
    EXPECT_EQ(GroupInt(G(), "IA_ValuesPerFrame"), 2);
    EXPECT_EQ(GroupInt(G(), "IA_MaxValuesPerFrame"), 38);
    EXPECT_EQ(GroupText(G(), "IA_Raw_Name1"), "#1_Measurement1 (raw)");
    EXPECT_EQ(GroupText(G(), "IA_Raw_Name2"), "#2_Measurement1 (raw)");
    EXPECT_EQ(GroupText(G(), "IA_Scaled_Name2"), "#2_Measurement1 (scaled)");
    EXPECT_EQ(GroupInt(G(), "IA_Index2"), GroupInt(G(), "IA_Index1") + 19);

    const std::vector<std::vector<int32_t>> frames = Read(2, std::chrono::seconds(10), 5001);
    ASSERT_GT(frames.size(), 5000u);
    const int32_t offset = WrapDiff(frames[0][1], frames[0][0]);
    size_t slips = 0;
    size_t gaps = 0;
    for (size_t k = 0; k < frames.size(); ++k) {
        slips += std::abs(WrapDiff(frames[k][1], frames[k][0]) - offset) > 500 ? 1 : 0;
        if (k > 0) {
            gaps += std::abs(WrapDiff(frames[k][0], frames[k - 1][0]) - 1000) > 2 ? 1 : 0;
        }
    }
    EXPECT_EQ(slips, 0u) << "members paired one period apart";
    EXPECT_EQ(gaps, 0u) << "member 1 frames lost or repeated";

    // Poll: each member's newest frames side by side, and nothing removed.
    int32_t avail = 0;
    for (const WaitDeadline deadline; avail < 4 && !deadline.Passed();) {
        ASSERT_EQ(DataAvail(G(), &avail), 0) << GroupError(G());
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_GE(avail, 4);
    ASSERT_EQ(Poll(G(), raw.data(), scaled.data(), 4), 0) << GroupError(G());
    EXPECT_EQ(WrapDiff(raw[2], raw[0]), 1000);
    EXPECT_EQ(WrapDiff(raw[3], raw[1]), 1000);
    // Nothing removed and nothing gathered (enough was there): the same again.
    std::vector<int32_t> again(4);
    std::vector<double> againScaled(4);
    ASSERT_EQ(Poll(G(), again.data(), againScaled.data(), 4), 0) << GroupError(G());
    EXPECT_EQ(again, std::vector<int32_t>(raw.begin(), raw.begin() + 4));
    // All buffered group frames, in frame order: the member with fewer
    // frames ends with the frame Poll showed of it, the other one with one
    // as old or older, a whole number of periods before (under load one
    // member's reader may lag by seconds; 18-bit values tell periods apart
    // up to 32767 of them).
    std::vector<int32_t> all(static_cast<size_t>(avail));
    std::vector<double> allScaled(all.size());
    ASSERT_EQ(TransferData(G(), all.data(), allScaled.data(), avail, &read), 0) << GroupError(G());
    ASSERT_EQ(read, avail);
    const int32_t ahead0 = WholePeriodsAfter(raw[2], all[size_t(avail - 2)], 1000, 32767);
    const int32_t ahead1 = WholePeriodsAfter(raw[3], all[size_t(avail - 1)], 1000, 32767);
    EXPECT_TRUE(ahead0 == 0 || ahead1 == 0) << ahead0 << " " << ahead1;
    EXPECT_GE(ahead0, 0) << WrapDiff(raw[2], all[size_t(avail - 2)]);
    EXPECT_GE(ahead1, 0) << WrapDiff(raw[3], all[size_t(avail - 1)]);
    // A count that is no whole number of frames, with enough buffered.
    avail = 0;
    for (const WaitDeadline deadline; avail < 4 && !deadline.Passed();) {
        ASSERT_EQ(DataAvail(G(), &avail), 0) << GroupError(G());
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_GE(avail, 4);
    EXPECT_EQ(Poll(G(), raw.data(), scaled.data(), 3), -18);
    EXPECT_NE(GroupError(G()).find("Parameter maxValues must be multiple of values per frame"), std::string::npos);
    EXPECT_EQ(Poll(G(), raw.data(), scaled.data(), 2000000), -13);
    EXPECT_NE(GroupError(G()).find("MultiSensor::Poll, At function Poll (2000000), available: "), std::string::npos);
}

TEST_F(GroupFrames, DriftIsReportedAndSyncStartPairsAgain)
{
    StartStreaming({1000.0, 1000.0});
    ASSERT_EQ(ExecSCmd(G(), "Set_ManualSync"), 0) << GroupError(G());
    ASSERT_EQ(SetParameterDouble(G(), "IP_MaximumTimeDiff", -1.0), 0);
    // The default limit: right after a start one member's reader may run a
    // hundred frames behind the other's on a loaded machine.
    constexpr int32_t kFrameLimit = 1000;
    ASSERT_EQ(SetParameterInt(G(), "IP_MaximumFrameDiff", kFrameLimit), 0);
    ASSERT_EQ(ExecSCmd(G(), "Set_MaximumTimeDiff"), 0) << GroupError(G());
    ASSERT_FALSE(Read(2, std::chrono::milliseconds(0), 1).empty());

    m_Sims[1]->SetStreaming(false);
    int32_t r = 0;
    std::string error;
    const WaitDeadline deadline;
    while (r == 0 && !deadline.Passed()) {
        int32_t avail = 0;
        r = DataAvail(G(), &avail);
        error = GroupError(G());
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_EQ(r, -23) << error;
    const std::string head = "MultiSensor::CheckSynchronizedData, Amount of buffered data in ring buffer differs "
                             "between sensor HMQ8662 at index 2 and sensor HMQ8662 at index 1 by ";
    const size_t at = error.find(head);
    ASSERT_NE(at, std::string::npos) << error;
    EXPECT_GT(std::atoi(error.c_str() + at + head.size()), kFrameLimit) << error;
    EXPECT_NE(error.find(" frames", at + head.size()), std::string::npos) << error;
    // The check removes nothing: the difference stays and grows.
    int32_t avail = 0;
    EXPECT_EQ(DataAvail(G(), &avail), -23);

    m_Sims[1]->SetStreaming(true);
    ExpectPairedAfterSyncStart(std::chrono::seconds(1), 301);
}

TEST_F(GroupFrames, MemberThatLearnsItsOutputAfterTheSetUpJoinsTheFrames)
{
    // Member 1 sends its first frames only after the group was set up, so
    // the set-up counted no values of it.
    StartSims(2);
    const Clock::time_point epoch = Clock::now();
    for (auto& sim : m_Sims) {
        sim->SetEntry("stream", "rate", "1000");
        sim->SetEpoch(epoch);
    }
    ASSERT_EQ(OpenGroup(2), 0) << GroupError(G());
    m_Sims[1]->SetStreaming(true);
    ASSERT_NO_FATAL_FAILURE(WaitUntilEveryMemberKnowsItsOutput(1));
    ASSERT_EQ(ExecSCmd(G(), "Set_ManualSync"), 0) << GroupError(G());
    // Member 2 buffers alone meanwhile.
    ASSERT_EQ(SetParameterDouble(G(), "IP_MaximumTimeDiff", -1.0), 0);
    ASSERT_EQ(SetParameterInt(G(), "IP_MaximumFrameDiff", -1), 0);
    ASSERT_EQ(ExecSCmd(G(), "Set_MaximumTimeDiff"), 0) << GroupError(G());
    m_Sims[0]->SetStreaming(true);

    // Its output change is reported as its own; then frames of both members.
    int32_t avail = 0;
    for (const WaitDeadline deadline; avail < 200 && !deadline.Passed();) {
        const int32_t r = DataAvail(G(), &avail);
        if (r != 0) {
            const std::string error = GroupError(G());
            ASSERT_EQ(r, -26) << error;
            EXPECT_NE(error.find("DataOutInterface has changed"), std::string::npos) << error;
            EXPECT_NE(error.find("(for sensor HMQ8662 at index 1)"), std::string::npos) << error;
            avail = 0;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_GE(avail, 200);
    ASSERT_EQ(avail % 2, 0);
    // Exactly what was announced is written, in frames of both members.
    constexpr int32_t kGuard = 0x5A5A5A5A;
    std::vector<int32_t> raw(size_t(avail) * 2 + 16, kGuard);
    std::vector<double> scaled(raw.size());
    int32_t read = 0;
    ASSERT_EQ(TransferData(G(), raw.data(), scaled.data(), avail, &read), 0) << GroupError(G());
    ASSERT_EQ(read, avail);
    EXPECT_EQ(std::count(raw.begin() + avail, raw.end(), kGuard), std::ptrdiff_t(raw.size()) - avail)
        << "values written past the announced ones";
    size_t gaps = 0;
    for (int32_t f = 2; f + 2 <= read; f += 2) {
        gaps += std::abs(WrapDiff(raw[size_t(f)], raw[size_t(f - 2)]) - 1000) > 2 ? 1 : 0;
        gaps += std::abs(WrapDiff(raw[size_t(f + 1)], raw[size_t(f - 1)]) - 1000) > 2 ? 1 : 0;
    }
    EXPECT_EQ(gaps, 0u) << "a member's values out of their column";
    ASSERT_EQ(ExecSCmd(G(), "Get_TransmittedDataInfo"), 0) << GroupError(G());
    EXPECT_EQ(GroupInt(G(), "IA_ValuesPerFrame"), 2);
    EXPECT_EQ(GroupText(G(), "IA_Raw_Name1"), "#1_Measurement1 (raw)");

    // Started again, the pairs are as close as for members that sent from the start.
    ExpectPairedAfterSyncStart(std::chrono::milliseconds(0), 300);
}

TEST_F(GroupFrames, LatestFrameComesWithEachNewMasterFrameAndAgainAfterTheCycle)
{
    StartStreaming({10.0, 100.0});
    ASSERT_EQ(SetParameterDouble(G(), "IP_CycleTime", 500.0), 0);
    ASSERT_EQ(SetParameterInt(G(), "IP_LatestSyncMasterChannel", 1), 0);
    ASSERT_EQ(ExecSCmd(G(), "Set_LatestSync"), 0) << GroupError(G());

    // About 20 member-1 frames: each group frame carries a new one.
    std::vector<Transfer> transfers;
    std::vector<std::vector<int32_t>> frames = Read(2, std::chrono::milliseconds(1500), 20, &transfers);
    ASSERT_GE(frames.size(), 20u);
    size_t single = 0;
    size_t stale = 0;
    for (size_t k = 1; k < frames.size(); ++k) {
        // Never the same member-1 frame twice while it sends, and normally
        // the next one; readers held up under load skip one now and then.
        // The same one again only once the cycle time has passed since the
        // last transfer (a member-1 reader held up that long).
        const int32_t step = PeriodsBetween(frames[k][0], frames[k - 1][0], 100000);
        const bool cycleOver = transfers[k].ended - transfers[k - 1].begun >= std::chrono::milliseconds(450);
        EXPECT_TRUE(step > 0 || (cycleOver && frames[k][0] == frames[k - 1][0])) << k << ": " << step;
        single += step == 1 ? 1 : 0;
        // Member 2's newest frame: sent no longer than its period before member
        // 1's (an older one would lie up to 100 ms before it); how long after
        // depends on when member 1's next bytes are read.
        // Readers that lag under load can hold it back now and then: counted.
        const int32_t behind = ((frames[k][0] - frames[k][1]) % kWrap + kWrap) % kWrap;
        stale += behind > 15000 && behind < 120000 ? 1 : 0;
        // And never an older one than the frame before. The values wrap
        // after 262 ms, and a member-2 frame read late (200 ms under load)
        // followed by one on time steps forward by most of that: the
        // emission times are taken back from when each transfer ended.
        if (step == 1) {
            const int64_t earlier = EmittedUs(frames[k - 1][1], transfers[k - 1]);
            const int64_t later = EmittedUs(frames[k][1], transfers[k]);
            EXPECT_GE(later, earlier) << k << ": " << later - earlier;
        }
    }
    // Most steps are single and most member-2 frames fresh: a group frame
    // released every other master frame or only by the cycle has no single
    // step, and one with the oldest member-2 frame instead of the newest is
    // stale nearly always.
    EXPECT_GE(single * 2, frames.size() - 1) << single;
    EXPECT_LE(stale * 2, frames.size() - 1) << stale;

    for (auto& sim : m_Sims) {
        sim->SetStreaming(false);
        ASSERT_TRUE(sim->SettleStream());
    }
    // The frames on their way come first, each a new one; then the last
    // one again, once the cycle time has passed without a new master frame.
    std::vector<int32_t> raw(8);
    std::vector<double> scaled(8);
    std::vector<int32_t> previous;
    Clock::time_point previousBegun;
    bool repeated = false;
    for (const WaitDeadline deadline; !repeated && !deadline.Passed();) {
        int32_t avail = 0;
        ASSERT_EQ(DataAvail(G(), &avail), 0) << GroupError(G());
        if (avail < 2) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            continue;
        }
        int32_t read = 0;
        const Clock::time_point begun = Clock::now();
        ASSERT_EQ(TransferData(G(), raw.data(), scaled.data(), 2, &read), 0) << GroupError(G());
        const Clock::time_point ended = Clock::now();
        if (read == 2) {
            const std::vector<int32_t> frame{raw[0], raw[1]};
            if (frame == previous) {
                repeated = true;
                EXPECT_GE(ended - previousBegun, std::chrono::milliseconds(450));
            }
            previous = frame;
            previousBegun = begun;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(repeated) << "the last group frame did not come again";
}

}  // namespace

namespace {

TEST_F(GroupFrames, ReferenceTimeMatchesEveryMemberToTheMasterFrames)
{
    StartStreaming({1000.0, 800.0});
    ASSERT_EQ(SetParameterInt(G(), "IP_SyncMasterChannel", 1), 0);
    ASSERT_EQ(ExecSCmd(G(), "Set_RefTimeSync"), 0) << GroupError(G());
    ASSERT_EQ(ExecSCmd(G(), "Get_TransmittedDataInfo"), 0) << GroupError(G());
    EXPECT_EQ(GroupInt(G(), "IA_ValuesPerFrame"), 3);
    EXPECT_EQ(GroupInt(G(), "IA_Index3"), -1);
    EXPECT_EQ(GroupText(G(), "IA_Raw_Name1"), "#1_Measurement1 (raw)");
    EXPECT_EQ(GroupText(G(), "IA_Raw_Name2"), "#2_Measurement1 (raw)");
    // The master's own time-stamp names, not numbered.
    EXPECT_EQ(GroupText(G(), "IA_Scaled_Name3").rfind("#", 0), std::string::npos) << GroupText(G(), "IA_Scaled_Name3");

    // Only the master may output its time stamp now.
    ASSERT_EQ(SetParameterInt(G(), "IP_RefTSChannel", 1), 0);
    EXPECT_EQ(ExecSCmd(G(), "Enable_ReferenceTimestamp"), 0) << GroupError(G());
    ASSERT_EQ(SetParameterInt(G(), "IP_RefTSChannel", 2), 0);
    EXPECT_EQ(ExecSCmd(G(), "Enable_ReferenceTimestamp"), -18);
    EXPECT_NE(GroupError(G()).find("At synchronisation mode RefTimeSync only the reference timestamp of the "
                                   "IP_SyncMasterChannel can be output!"),
              std::string::npos);

    const std::vector<std::vector<int32_t>> frames = Read(3, std::chrono::seconds(4), 2001);
    ASSERT_GT(frames.size(), 2000u);
    // The members' time stamps are their receive times (an HMQ8662 on
    // RS-422 sends none and announces no rate), so how near a pair lies is
    // the readers' timing, which a loaded machine stretches to several
    // milliseconds; which frame is the nearest is checked on given times
    // beside the member buffer. Here the pairs must follow the master: a
    // pairing by count or by a wrong time drifts 250 µs a frame (1000 Hz
    // against 800 Hz), seconds within the run. The first master frames,
    // older than any of member 2, pair with its first one.
    const size_t settled = 100;
    std::vector<int32_t> distances;
    size_t steps = 0;
    size_t falls = 0;
    for (size_t k = 0; k < frames.size(); ++k) {
        if (k >= settled) {
            distances.push_back(std::abs(WrapDiff(frames[k][1], frames[k][0])));
        }
        if (k > 0) {
            steps += WrapDiff(frames[k][0], frames[k - 1][0]) != 1000 ? 1 : 0;
            falls += WrapDiff(frames[k][1], frames[k - 1][1]) < 0 ? 1 : 0;
        }
    }
    std::nth_element(distances.begin(), distances.begin() + distances.size() / 2, distances.end());
#ifndef NIVORA_UNDER_SANITIZER
    // An instrumented build delays the readers by tens of milliseconds.
    EXPECT_LE(distances[distances.size() / 2], 20000) << "member 2 frames do not follow the master's";
#endif
    EXPECT_EQ(steps, 0u) << "master frames lost or repeated";
    EXPECT_EQ(falls, 0u) << "member 2 went back in time";
}

TEST_F(GroupOnPtys, DriverSyncNeedsOneCardAndSyncStopEndsTheMode)
{
    StartSims(2);
    ASSERT_EQ(OpenGroup(2), 0) << GroupError(G());
    ASSERT_EQ(SetParameterInt(G(), "IP_SyncMasterChannel", 0), 0);
    EXPECT_EQ(ExecSCmd(G(), "Set_DriverSync"), -1);
    EXPECT_NE(GroupError(G()).find("MultiSensor::CheckSingleHWInterface, Driver/Hardware synchronization is only "
                                   "supported if all sensors are connected to same hardware interface at computer"),
              std::string::npos)
        << GroupError(G());
    std::vector<int32_t> raw(8);
    std::vector<double> scaled(8);
    int32_t read = 0;
    EXPECT_EQ(TransferData(G(), raw.data(), scaled.data(), 8, &read), -1);

    ASSERT_EQ(ExecSCmd(G(), "Set_ManualSync"), 0) << GroupError(G());
    EXPECT_EQ(TransferData(G(), raw.data(), scaled.data(), 8, &read), 0) << GroupError(G());
    int32_t active = -1;
    ASSERT_EQ(ExecSCmdGetInt(G(), "Is_SyncModeActive", "CA_SyncModeActive", &active), 0) << GroupError(G());
    EXPECT_EQ(active, 0);
    ASSERT_EQ(ExecSCmd(G(), "Sync_Stop"), 0) << GroupError(G());
    EXPECT_EQ(TransferData(G(), raw.data(), scaled.data(), 8, &read), -1);
}

}  // namespace
