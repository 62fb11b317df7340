#include "DataTestSensor.h"

#include "Base/XJRingBuffer.h"
#include "Src/Core/TimestampFrameClock.h"
#include "Support/LogCapture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

namespace {

ERR_CODE EnableStampKind(ZKSensor& sensor, int32 kind, int32* inForce = nullptr)
{
    ParamExchange params;
    params.SetParameter("IP_ReferenceTimestamp", int32_t(kind), true);
    sensor.ClearUnreadErrors("test", "", true);  // as every command begins
    const ERR_CODE code = sensor.EnableReferenceTimestamp(params);
    if (inForce) {
        const ParamExchange::Entry* e = params.FindParameter("IA_ReferenceTimestamp", ParamExchange::INT32);
        *inForce = e ? e->GetInt() : -99;
    }
    return code;
}

// The time stamps (every vals + 1-th scaled value) of one transfer.
std::vector<double> TransferStamps(DataPath& path, int32 vals, int32 frames, double* first = nullptr)
{
    const int32 capacity = frames * (vals + 1);
    std::vector<double> scaled(static_cast<size_t>(capacity));
    int32 read = 0;
    EXPECT_EQ(0, path.sensor->TransferData(nullptr, scaled.data(), capacity, &read, first));
    std::vector<double> stamps;
    for (int32 i = vals; i < read; i += vals + 1) {
        stamps.push_back(scaled[size_t(i)]);
    }
    return stamps;
}

// A data interface whose synchronisation imposes a data rate.
class SyncedInterface : public FakeHWInterface {
public:
    using FakeHWInterface::FakeHWInterface;
    static FakeHWInterface* Make(HWSensorHooks* owner, XJLogFileList& logs) { return new SyncedInterface(owner, logs); }
    double GetSynchronizedDatarate() const override { return synchronized.load(); }
    void SetDatarate(double rate) override { told.store(rate); }
    std::atomic<double> synchronized{-1.0};
    std::atomic<double> told{0.0};
};

}  // namespace

TEST(TimestampTest, ReferenceKindsThatCanBeHad)
{
    struct Case {
        int32 desired;
        bool continuous;
        double rate;
        bool ownStamps;
        ERR_CODE result;
        int32 inForce;
    };
    const Case cases[] = {
        {1, true, 100.0, false, 0, 3},
        {1, true, 100.0, true, 0, 2},
        {1, false, 100.0, false, 0, 4},
        {1, false, 0.0, false, 0, 5},
        {2, true, 100.0, false, ERR_FUNCTION_NOT_SUPPORTED, 0},
        {2, false, 0.0, true, 0, 2},
        {3, false, 100.0, false, ERR_FUNCTION_NOT_SUPPORTED, 0},
        {3, true, 100.0, false, 0, 3},
        {4, true, 0.0, false, ERR_FUNCTION_NOT_SUPPORTED, 0},
        {4, false, 10.0, false, 0, 4},
        {5, false, 0.0, false, 0, 5},
        {6, false, 0.0, false, 0, 6},
        {0, true, 100.0, false, 0, 0},
    };
    for (const Case& c : cases) {
        DataPath path;
        path.sensor->m_OwnTimestamps = c.ownStamps;
        path.sensor->SetDatarate(c.rate, false);
        if (c.continuous) {
            path.sensor->m_TimestampHelper.SetDataArrivingMode(ZKSensor::TimestampHelper::Continuous);
        }
        int32 inForce = -1;
        EXPECT_EQ(c.result, EnableStampKind(*path.sensor, c.desired, &inForce)) << c.desired;
        EXPECT_EQ(c.inForce, inForce) << c.desired;
        EXPECT_EQ(c.inForce, path.sensor->m_TimestampHelper.m_ReferenceTimestamp.load());
        if (c.result != 0) {
            XJStringA text;
            path.sensor->GetError(text);
            EXPECT_NE(-1, text.Find("Desired reference timestamp currently unavailable"));
        }
    }

    // -1 keeps the kind; a value outside -1..6 or none is refused.
    DataPath path;
    ASSERT_EQ(0, EnableStampKind(*path.sensor, 6));
    int32 inForce = 0;
    EXPECT_EQ(0, EnableStampKind(*path.sensor, -1, &inForce));
    EXPECT_EQ(6, inForce);
    EXPECT_EQ(ERR_WRONG_PARAMETER, EnableStampKind(*path.sensor, 7));
    ParamExchange none;
    path.sensor->ClearUnreadErrors("test", "", true);
    EXPECT_EQ(ERR_NOT_FOUND, path.sensor->EnableReferenceTimestamp(none));
    EXPECT_EQ(6, path.sensor->m_TimestampHelper.m_ReferenceTimestamp.load());
}

TEST(TimestampTest, EnablingAKindClearsTheBufferSoEveryByteHasItsTime)
{
    DataPath path;
    path.Inject(Frames(2, 3), 10.0);
    EXPECT_EQ(18, path.Filled());
    ASSERT_EQ(0, EnableStampKind(*path.sensor, 6));
    EXPECT_EQ(0, path.Filled());
    path.Inject(Frames(1, 3), 20.0);
    const std::vector<TimeMark> marks = path.dev->m_RingBuffer.GetTimeMarks();
    bool marked = false;
    for (const TimeMark& m : marks) {
        marked = marked || (m.GetLength() == 9 && m.GetTime() == 20.0);
    }
    EXPECT_TRUE(marked);

    ParamExchange hr;
    const double before = GetSystemTimeMs(true);
    ASSERT_EQ(0, path.sensor->GetHighResolutionTime(hr));
    const ParamExchange::Entry* now = hr.FindParameter("IA_HighResolutionTime", ParamExchange::DOUBLE);
    ASSERT_NE(nullptr, now);
    EXPECT_GE(now->GetDouble(), before);
}

TEST(TimestampTest, SmoothedReceiveTimesAreSpacedByTheRateAndReanchoredAfterAGap)
{
    DataPath path(1);
    path.Continuous(1000.0);
    ASSERT_EQ(0, EnableStampKind(*path.sensor, 4));
    // Blocks of 10 frames every 10 ms; each receive time is that of the
    // block's last byte, 10 ms after its first frame.
    const double t0 = 1.7e12;
    path.Inject(Frames(10, 1, 0), t0 + 10.0);
    path.Inject(Frames(10, 1, 10), t0 + 20.0);
    path.Inject(Frames(10, 1, 20), t0 + 30.0);
    path.Inject(Frames(10, 1, 30), t0 + 50.0);  // 10 ms late
    const std::vector<double> stamps = TransferStamps(path, 1, 40);
    ASSERT_EQ(40u, stamps.size());
    for (int f = 0; f < 30; ++f) {
        EXPECT_NEAR(t0 + f, stamps[size_t(f)], 1e-6) << f;
    }
    EXPECT_NEAR(t0 + 40.0, stamps[30], 1e-6);
    EXPECT_NEAR(t0 + 49.0, stamps[39], 1e-6);
}

TEST(TimestampTest, NoDivisionByARateThatDroppedToZero)
{
    DataPath path(1);
    path.Continuous(1000.0);
    ASSERT_EQ(0, EnableStampKind(*path.sensor, 4));
    path.sensor->m_Samplerate.store(0.0);
    path.sensor->SetDatarate(0.0, false);
    path.sensor->ClearData(false);
    path.Inject(Frames(5, 1), 5000.0);
    path.Inject(Frames(5, 1, 5), 5010.0);
    double first = -1.0;
    const std::vector<double> stamps = TransferStamps(path, 1, 10, &first);
    ASSERT_EQ(10u, stamps.size());
    for (size_t f = 0; f < stamps.size(); ++f) {
        EXPECT_TRUE(std::isfinite(stamps[f]));
        EXPECT_EQ(f < 5 ? 5000.0 : 5010.0, stamps[f]) << f;
    }
    EXPECT_EQ(0.0, first);
}

TEST(TimestampTest, InterpolatedReceiveTimesRiseAcrossBlocks)
{
    DataPath path(1);
    ASSERT_EQ(0, EnableStampKind(*path.sensor, 5));
    const double r = 2000.0;
    path.Inject(Frames(4, 1, 0), r);
    path.Inject(Frames(4, 1, 4), r + 8.0);
    path.Inject(Frames(4, 1, 8), r + 16.0);
    std::vector<double> stamps = TransferStamps(path, 1, 12);
    ASSERT_EQ(12u, stamps.size());
    // The first block has no earlier block to start from.
    for (int f = 0; f < 4; ++f) {
        EXPECT_EQ(r, stamps[size_t(f)]);
    }
    for (int f = 4; f < 12; ++f) {
        EXPECT_DOUBLE_EQ(r + 2.0 * (f - 4), stamps[size_t(f)]) << f;
    }
    // The next transfer starts from the last block of this one.
    path.Inject(Frames(4, 1, 12), r + 24.0);
    stamps = TransferStamps(path, 1, 4);
    ASSERT_EQ(4u, stamps.size());
    EXPECT_DOUBLE_EQ(r + 16.0, stamps[0]);
    EXPECT_DOUBLE_EQ(r + 22.0, stamps[3]);
}

TEST(TimestampTest, SensorCounterWrapsAddOnePeriodEach)
{
    DataPath path(2);
    path.sensor->m_OwnTimestamps = true;
    path.Continuous(500.0);
    ASSERT_EQ(0, EnableStampKind(*path.sensor, 2));
    const double r = 1.0e9;
    // The counter (ms, 18 bits) runs through its end twice.
    std::string frames;
    const int32 counter[] = {262140, 262142, 0, 2, 262140, 262142, 0};
    for (int32 c : counter) {
        frames += Frame({7, c});
    }
    path.Inject(frames.substr(0, 4 * 6), r);
    // The counter went round once meanwhile, and so did the receive clock.
    path.Inject(frames.substr(4 * 6), r + 262144.0);
    const std::vector<double> stamps = TransferStamps(path, 2, 7);
    ASSERT_EQ(7u, stamps.size());
    const double base = r - 8.0;  // the first block's 4 frames before its receive time
    const double expected[] = {base, base + 2, base + 4, base + 6, base + 262144, base + 262146, base + 262148};
    for (size_t f = 0; f < 7; ++f) {
        EXPECT_NEAR(expected[f], stamps[f], 1e-6) << f;
    }
}

TEST(TimestampTest, DriftCorrectionPullsTheRateClockTowardsTheReceiveClock)
{
    // The sensor says 1000 frames per second but really sends 10 frames
    // every 11 ms: the computed clock runs ahead of the receive clock.
    TimestampFrameClock clock;
    clock.kind = 3;
    clock.rate = 1000.0;
    clock.continuous = true;
    clock.transferTS = 1000.0;
    clock.firstReceiveTime = 1010.0;
    XJReadTimestamps stamps;
    const int32 bpf = 3;
    for (int32 b = 0; b < 200; ++b) {
        stamps.AddSegment(TimeMark(b * 10 * bpf, 10 * bpf, 1010.0 + 11.0 * b));
    }
    double last = 0.0;
    double previous = 0.0;
    for (int32 k = 0; k < 2000; ++k) {
        last = clock.FrameTime(stamps, k * bpf, k, bpf, 0.0);
        EXPECT_GT(last, previous);
        previous = last;
    }
    const double uncorrected = 1000.0 + 1999.0;
    const double received = 1010.0 + 11.0 * 199;
    EXPECT_LT(clock.driftFactor, 0.0);
    EXPECT_LT(std::fabs(last - received), std::fabs(uncorrected - received));
}

TEST(TimestampTest, AWrongRateNeverRunsTheStampsBackwardsOrAwayFromTheReceiveClock)
{
    // The caller's rate against what the sensor really sends for 8 s, in
    // blocks every 10 ms, transferred after every block.
    struct Case {
        const char* name;
        double given;
        double real;
    };
    const Case cases[] = {
        {"8x too low", 1000.0, 8000.0},
        {"2x too high", 2000.0, 1000.0},
        {"right", 1000.0, 1000.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DataPath path(1, 1 << 20);
        LogCapture log(path.sensor->GetSensorLogs());
        path.Continuous(c.given);
        ASSERT_EQ(0, EnableTimestamps(*path.sensor, 3));
        const double t0 = 1.7e12;
        const int32 perBlock = int32(c.real / 100.0);
        double previous = 0.0;
        int backwards = 0;
        int outside = 0;
        double last = 0.0;
        for (int32 b = 1; b <= 800; ++b) {
            const double received = t0 + 10.0 * b;
            ASSERT_TRUE(path.Inject(Frames(perBlock, 1, (b - 1) * perBlock), received));
            for (double stamp : TransferStamps(path, 1, perBlock)) {
                backwards += stamp < previous;
                outside += stamp > received || stamp < received - 1000.0;
                previous = stamp;
                last = stamp;
            }
        }
        EXPECT_EQ(0, backwards);
        EXPECT_EQ(0, outside);
        // Converged onto the receive clock: the last frame came with the last
        // block. What stays is the start's offset: the frames buffered at the
        // first block were put back in time by the given rate.
        EXPECT_NEAR(t0 + 8000.0, last, 100.0);
        const int warnings = log.Count("differs from the measured");
        EXPECT_EQ(c.given == c.real ? 0 : 1, warnings);
    }
}

TEST(TimestampTest, PollLeavesTheTimeBaseOfTransfers)
{
    // Two sensors fed alike; one is polled in between.
    DataPath polled(1);
    DataPath plain(1);
    for (DataPath* p : {&polled, &plain}) {
        p->Continuous(1000.0);
        ASSERT_EQ(0, EnableStampKind(*p->sensor, 4));
        p->Inject(Frames(10, 1), 3.0e6);
        p->Inject(Frames(10, 1, 10), 3.0e6 + 10.0);
    }
    std::vector<double> scaled(4);
    ASSERT_EQ(0, polled.sensor->Poll(nullptr, scaled.data(), 4));
    // The newest two frames are the last of the second block.
    EXPECT_NEAR(3.0e6 + 8.0, scaled[1], 1e-6);
    EXPECT_NEAR(3.0e6 + 9.0, scaled[3], 1e-6);
    const std::vector<double> a = TransferStamps(polled, 1, 20);
    const std::vector<double> b = TransferStamps(plain, 1, 20);
    EXPECT_EQ(a, b);

    // Constant rate: the polled frames have their own place in the stream.
    DataPath rate(1);
    rate.Continuous(1000.0);
    ASSERT_EQ(0, EnableStampKind(*rate.sensor, 3));
    rate.Inject(Frames(10, 1), 4.0e6);
    ASSERT_EQ(0, rate.sensor->Poll(nullptr, scaled.data(), 2));
    EXPECT_NEAR(4.0e6 - 1.0, scaled[1], 1e-6);
}

TEST(TimestampTest, SynchronizedRateOfTheInterfaceWins)
{
    DataPath path(1, 65536, &SyncedInterface::Make);
    SyncedInterface* dev = static_cast<SyncedInterface*>(path.dev);
    dev->synchronized.store(250.0);
    path.sensor->m_Samplerate.store(100.0);
    path.sensor->m_TimestampHelper.SetDataArrivingMode(ZKSensor::TimestampHelper::Continuous);
    EXPECT_EQ(250.0, path.sensor->SetDatarate(100.0, false));
    EXPECT_EQ(250.0, dev->told.load());
    // Later blocks keep that rate and keep their data.
    path.Inject(Frames(3, 1), 1.0);
    path.Inject(Frames(3, 1, 3), 2.0);
    EXPECT_EQ(250.0, path.sensor->m_TimestampHelper.ExpectedDatarate());
    EXPECT_EQ(18, path.Filled());
    EXPECT_EQ(250.0, path.sensor->SetDatarate(100.0, false));

    // Without synchronisation the given rate is taken; force re-applies it.
    dev->synchronized.store(-1.0);
    EXPECT_EQ(100.0, path.sensor->SetDatarate(100.0, false));
    dev->told.store(0.0);
    EXPECT_EQ(100.0, path.sensor->SetDatarate(100.0, false));
    EXPECT_EQ(0.0, dev->told.load());
    EXPECT_EQ(100.0, path.sensor->SetDatarate(100.0, true));
    EXPECT_EQ(100.0, dev->told.load());
}

TEST(TimestampTest, RateChangesOnTheReaderThreadWhileTransferring)
{
    // The reader resets the time base when the rate changes (the buffer is
    // cleared for the new frames); transfers running meanwhile stay sound.
    DataPath path(2, 1 << 16);
    path.Continuous(1000.0);
    ASSERT_EQ(0, EnableStampKind(*path.sensor, 3));
    std::atomic<bool> stop{false};
    std::thread reader([&] {
        double t = 1.0e9;
        for (int i = 0; i < 3000 && !stop.load(); ++i) {
            if (i % 100 == 50) {
                path.sensor->m_Samplerate.store(i % 200 == 50 ? 2000.0 : 1000.0);
            }
            path.Inject(Frames(8, 2, i * 16), t);
            t += 8.0;
        }
        stop.store(true);
    });
    std::vector<double> scaled(3 * 64);
    int32 transfers = 0;
    bool finite = true;
    // At least one transfer even when the reader is through before this
    // thread gets going (a loaded machine).
    do {
        int32 read = 0;
        double first = 0.0;
        const ERR_CODE code = path.sensor->TransferData(nullptr, scaled.data(), 3 * 64, &read, &first);
        EXPECT_TRUE(code == 0 || code == ERR_WARNING) << code;
        for (int32 i = 2; i < read; i += 3) {
            finite = finite && std::isfinite(scaled[size_t(i)]) && scaled[size_t(i)] >= 0.0;
        }
        ++transfers;
    } while (!stop.load());
    reader.join();
    EXPECT_TRUE(finite);
    EXPECT_GT(transfers, 0);
}
