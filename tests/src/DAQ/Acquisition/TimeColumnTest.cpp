// The sensor worker's time column against a sensor on the test's clock:
// losses the driver tells, a nominal rate that is not the stream's, values
// that waited before the run began. Every sample is checked against the time
// its frame was made and the time of the read that brought it.
#include "AcquisitionTestSupport.h"

#include "DAQ/daqworkersensor.h"
#include "NivoraQt/SensorInstance.h"

#include <cmath>
#include <memory>
#include <string>

namespace {

template <class Worker>
class ClockStepped : public Worker {
public:
    using Worker::doWork;
    using Worker::prepareWork;
    using Worker::Worker;
};

// How a run's samples lay against their frames and their reads.
struct TimeColumn {
    quint64 samples = 0;
    // Samples whose value was not a later frame than the one before.
    quint64 outOfOrder = 0;
    // Frames missing between two samples.
    qint64 missing = 0;
    // The largest distance of a stamp from the first stamp + frame / rate,
    // over the samples after the settling time.
    double worstMs = 0.0;
    // The latest a sample was stamped after the read that brought it.
    double worstLateMs = -1e300;
    // (last stamp - first stamp) / (last frame - first frame) after settling.
    double stepMs = 0.0;
    // The least a read's newest sample lay before the read, after settling.
    double leastLagMs = 1e300;
};

// A sensor making frame k (every value k) k / rate s after the run's
// preparation; the worker reads every 5 ms or so and each read takes what
// was made since the one before. dropAt(read) names the frames the driver
// drops in front of that read (with the text it tells it by, the delay the
// command took) or none.
struct ReadDrop {
    qint64 frames = 0;
    double delayMs = 0.0;
    std::string text;
    bool toldOnEmptyRead = false;
    // The read brings only the frames made this much before it (a poll
    // answered late).
    double staleMs = 0.0;
    int code = -26;
    // Told by the transfer that brings the values after the loss.
    bool byTransfer = false;
};

class TimeColumnTest : public AcquisitionTest {
protected:
    void open(int type, const char* interface)
    {
        m_sensor = std::make_unique<NivoraQt::SensorInstance>(type);
        ASSERT_EQ(0, m_sensor->openSensor(QVariantMap{{"IP_Interface", interface}}));
    }

    template <class Worker = DAQWorkerSensor>
    std::unique_ptr<ClockStepped<Worker>> makeWorker(int channels, double nominalPeriodMs, bool rateStated = true)
    {
        ChannelInfos infos(channels, rateStated ? 1000.0 / nominalPeriodMs : 0.0, QStringLiteral("Generic"));
        auto worker = std::make_unique<ClockStepped<Worker>>(m_sensor.get(), XJDataBuffer(channels, 0), infos,
                                                             nominalPeriodMs, -1);
        worker->setClock([this] { return m_now; });
        return worker;
    }

    template <class Worker>
    TimeColumn run(Worker& worker, double rateHz, double seconds, double settleSeconds, int channels,
                   const std::function<ReadDrop(int)>& dropAt, qint64 waitingAtStart = 0)
    {
        TimeColumn column;
        FakeNivora::Instance& fake = *FakeNivora::instance(m_sensor->handle());
        const double period = 1000.0 / rateHz;
        // The run starts after the frames that waited were made.
        const double start = m_now + double(waitingAtStart) * period;
        m_now = start;
        worker.prepareWork();
        qint64 made = -waitingAtStart;
        double sinceStart = 0.0;
        double firstStamp = 0.0;
        double firstFrame = -1.0;
        double lastStamp = 0.0;
        double lastFrame = -1.0;
        double previousFrame = -1e300;
        std::vector<double> values;
        XJDataBuffer taken;
        for (int read = 0; sinceStart < seconds * 1000.0; ++read) {
            const ReadDrop drop = dropAt ? dropAt(read) : ReadDrop();
            sinceStart += 5.0 + double((quint32(read) * 2654435761u) >> 22) / 700.0 + drop.delayMs;
            m_now = start + sinceStart;
            // Frames made up to now: frame k at k periods after the start.
            const qint64 due = std::max(made, qint64(std::floor((sinceStart - drop.staleMs) / period)) + 1);
            made += std::min(drop.frames, due - made);
            values.clear();
            for (; made < due; ++made)
                values.insert(values.end(), std::size_t(channels), double(made));
            if (!drop.text.empty() && drop.toldOnEmptyRead) {
                fake.failNextDataAvail(drop.code, drop.text);
                worker.doWork();
            } else if (!drop.text.empty() && drop.byTransfer) {
                fake.failNextTransfer(drop.code, drop.text);
            } else if (!drop.text.empty()) {
                fake.failNextDataAvail(drop.code, drop.text);
            }
            if (!values.empty())
                fake.pushValues(values, 0.0);
            worker.doWork();
            if (!worker.takeBufferInto(taken))
                continue;
            if (taken.sampleCount() > 0 && sinceStart >= settleSeconds * 1000.0)
                column.leastLagMs = std::min(column.leastLagMs, m_now - taken.timestampAt(taken.sampleCount() - 1));
            for (quint64 i = 0; i < taken.sampleCount(); ++i) {
                const double frame = taken.valueAt(i, 0);
                const double stamp = taken.timestampAt(i);
                if (frame <= previousFrame)
                    ++column.outOfOrder;
                else if (previousFrame > -1e300)
                    column.missing += qint64(frame - previousFrame) - 1;
                previousFrame = frame;
                // Only what this read brought: the worker hands a batch over at once.
                column.worstLateMs = std::max(column.worstLateMs, stamp - m_now);
                ++column.samples;
                if (sinceStart < settleSeconds * 1000.0)
                    continue;
                if (firstFrame < 0.0) {
                    firstFrame = frame;
                    firstStamp = stamp;
                }
                column.worstMs =
                    std::max(column.worstMs, std::fabs(stamp - (firstStamp + (frame - firstFrame) * period)));
                lastStamp = stamp;
                lastFrame = frame;
            }
        }
        if (lastFrame > firstFrame)
            column.stepMs = (lastStamp - firstStamp) / (lastFrame - firstFrame);
        return column;
    }

    std::unique_ptr<NivoraQt::SensorInstance> m_sensor;
    double m_now = 1.7e12;
};

struct LossCase {
    const char* name;
    int channels;
    // The driver's text for the 577 frames it dropped.
    const char* text;
    bool toldOnEmptyRead;
    int code = -26;
    bool byTransfer = false;
};

void PrintTo(const LossCase& c, std::ostream* os)
{
    *os << c.name;
}

class ToldLossTest : public TimeColumnTest, public ::testing::WithParamInterface<LossCase> {};

// A command that clears the unread frames (a settings page's reads, a
// parameter list update) holds the link for 75 ms and drops 577 frames at
// 8 kHz; the driver tells the count. The grid steps past them, the estimate
// counts them as made: the column stays on the sensor's clock.
TEST_P(ToldLossTest, TheGridStepsPastTheFramesTheDriverCounted)
{
    open(49, "RS232");
    const LossCase& c = GetParam();
    auto worker = makeWorker(c.channels, 0.125);
    qint64 dropped = 0;
    const TimeColumn column = run(*worker, 8000.0, 8.0, 0.0, c.channels, [&](int read) {
        ReadDrop drop;
        if (read % 150 == 100) {
            dropped += 577;
            drop.frames = 577;
            drop.delayMs = 75.0;
            drop.text = c.text;
            drop.toldOnEmptyRead = c.toldOnEmptyRead;
            drop.code = c.code;
            drop.byTransfer = c.byTransfer;
        }
        return drop;
    });
    EXPECT_EQ(0u, column.outOfOrder);
    ASSERT_GE(dropped, 5 * 577);
    EXPECT_EQ(dropped, column.missing);
    EXPECT_EQ(dropped, worker->toldLostFrames());
    // Within a period: the grid's first point lies a period after the
    // first frame, and comes back before the reads once.
    EXPECT_LT(column.worstMs, 0.2) << "stamps off the frames' times";
    EXPECT_NEAR(0.125, column.stepMs, 0.125 * 1e-5);
    EXPECT_NEAR(8000.0, worker->rateEstimate(), 8000.0 * 1e-5);
    EXPECT_LE(column.worstLateMs, 0.0) << "a sample stamped after its read";
}

INSTANTIATE_TEST_SUITE_P(
    Texts, ToldLossTest,
    ::testing::Values(
        LossCase{"CommandClear", 1,
                 "-26 (ERR_WARNING): ZKSensor::CollectErrors, Unread data cleared before command 'Get_Info': "
                 "1731 bytes, complete: 577 values.",
                 false},
        LossCase{"PacketCounter", 1,
                 "-26 (ERR_WARNING): EthQJ4618::CheckPacketHeader, Packet counter does not match. "
                 "Lost (577 frames, 577 values)",
                 false},
        // Two frames' worth of values a frame; the fake describes no frame
        // width, so the worker's channels divide.
        LossCase{"TwoChannelsOverflowAndClear", 2,
                 "-26 (ERR_WARNING): ZKSensor::CollectErrors, Ringbuffer overflow: 2400 bytes, complete: 600 "
                 "values. Unread data cleared before command 'Get_Info': 2216 bytes, complete: 554 values.",
                 false},
        LossCase{"TwoLines", 1,
                 "-26 (ERR_WARNING): ZKSensor::CollectErrors, Synchronization lost: 903 bytes, complete: at least "
                 "301 values.\r\n-26 (ERR_WARNING): ControllerHMQ8662::CheckHeader, Packet counter does not match. "
                 "Lost (276 frames, 276 values)",
                 false},
        LossCase{"ToldBeforeTheValuesCame", 1,
                 "-26 (ERR_WARNING): ZKSensor::CollectErrors, Unread data cleared before command 'Get_Info': "
                 "1731 bytes, complete: 577 values.",
                 true},
        // An Ethernet adapter's count comes with -23, before the values or
        // with them.
        LossCase{"AdapterFramesLost", 1,
                 "-23 (ERR_OVERFLOW): HWQJ8662_Eth::CheckHWErrorAsync, QJ8662_ETH packet counter mismatch! 577 "
                 "frames lost.",
                 false, -23, false},
        LossCase{"AdapterFramesLostWithTheValues", 1,
                 "-23 (ERR_OVERFLOW): HWQJ8662_Eth::CheckHWErrorAsync, QJ8662_ETH packet counter mismatch! 577 "
                 "frames lost.",
                 false, -23, true}),
    [](const ::testing::TestParamInfo<LossCase>& info) { return std::string(info.param.name); });

// A loss whose size the driver does not know (a link that was down for a
// while, a card's FIFO that overflowed): the read after it starts the grid
// anew at its time, as after a gap, and leaves the estimate alone.
TEST_F(TimeColumnTest, ALossWithoutCountReanchorsAtTheRead)
{
    const struct {
        int code;
        const char* text;
        bool byTransfer;
    } kLosses[] = {
        {-26, "-26 (ERR_WARNING): SensorLPA::DataAvail, the data link was down for 125 ms: samples lost", false},
        {-23, "-23 (ERR_OVERFLOW): HWQJ8662::CheckHWErrorAsync, FIFO on QJ8662 card had an overflow!", false},
        {-23, "-23 (ERR_OVERFLOW): HWQJ8669::CheckHWErrorAsync, FIFO on QJ8669 card had an overflow!", true},
    };
    for (const auto& loss : kLosses) {
        open(49, "RS232");
        auto worker = makeWorker(1, 0.125);
        int lossRead = -1;
        const TimeColumn column = run(*worker, 8000.0, 2.0, 0.0, 1, [&](int read) {
            ReadDrop drop;
            if (read == 200) {
                drop.frames = 1000;
                drop.delayMs = 120.0;
                drop.text = loss.text;
                drop.code = loss.code;
                drop.byTransfer = loss.byTransfer;
                lossRead = read;
            }
            return drop;
        });
        ASSERT_EQ(200, lossRead);
        EXPECT_EQ(0u, column.outOfOrder) << loss.text;
        EXPECT_EQ(1000, column.missing) << loss.text;
        EXPECT_EQ(0, worker->toldLostFrames()) << "no count was told: " << loss.text;
        EXPECT_LE(column.worstLateMs, 0.0) << loss.text;
        // The grid restarted at a read: the frames after it lie within a
        // read's latency (5 ms and a bit) of their true times, the rate
        // untouched.
        EXPECT_LT(column.worstMs, 8.0) << loss.text;
        EXPECT_NEAR(8000.0, worker->rateEstimate(), 8000.0 * 1e-4) << loss.text;
        worker.reset();
        m_sensor.reset();
    }
}

// The driver states 1000 Hz, the sensor streams 50000 frames a second: the
// first batches would lie far after their reads. None is stamped after its
// read, and the estimate settles on the stream's rate.
TEST_F(TimeColumnTest, ANominalRateBelowTheStreamsNeverStampsAfterTheRead)
{
    open(54, "TCP/IP");
    auto worker = makeWorker(1, 1.0);
    const TimeColumn column = run(*worker, 50000.0, 15.0, 12.0, 1, nullptr);
    EXPECT_EQ(0u, column.outOfOrder);
    EXPECT_EQ(0, column.missing);
    EXPECT_LE(column.worstLateMs, 0.0) << "a sample stamped after its read";
    EXPECT_NEAR(0.02, column.stepMs, 0.02 * 1e-4) << "the column's rate after settling";
    EXPECT_NEAR(50000.0, worker->rateEstimate(), 50000.0 * 1e-4);
}

// A few seconds of reads 5 ms apart tell a 100 Hz sensor's rate to no better
// than a frame's age at a read, 0 to 10 ms, over the time read: the grid
// keeps the stated period while the estimate agrees with it that closely,
// and takes the estimate once the reads tell the two apart.
TEST_F(TimeColumnTest, TheStatedRateHoldsUntilTheReadsTellItApart)
{
    open(49, "RS232");
    const struct {
        double rateHz;
        double tolerance;
    } cases[] = {{100.0, 1e-6}, {100.5, 1e-3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rateHz);
        auto worker = makeWorker(1, 10.0);
        const TimeColumn column = run(*worker, c.rateHz, 30.0, 15.0, 1, nullptr);
        EXPECT_EQ(0, column.missing);
        EXPECT_LE(column.worstLateMs, 0.0) << "a sample stamped after its read";
        const double period = 1000.0 / c.rateHz;
        EXPECT_NEAR(period, column.stepMs, period * c.tolerance) << "the column's rate " << 1000.0 / column.stepMs;
    }
}

// A sensor with a fixed period whose every read counts as a gap, as a bus
// sensor's (gap size 0): a poll answered late (its newest frame 4 ms old)
// is no reason to set the grid anew at that read, only to be taken back at
// the next.
TEST_F(TimeColumnTest, AFixedPeriodKeepsItsCourseThroughLateReads)
{
    setWorkerSetting("RecalcDataRateAfterGap", false);
    setWorkerSetting("serial_gap_size_ms", 0);
    open(49, "RS232");
    auto worker = makeWorker(1, 1.0);
    const TimeColumn column = run(*worker, 1000.0, 6.0, 1.0, 1, [](int read) {
        ReadDrop drop;
        if (read % 5 == 3)
            drop.staleMs = 4.0;
        return drop;
    });
    EXPECT_EQ(0, column.missing);
    EXPECT_LE(column.worstLateMs, 0.0) << "a sample stamped after its read";
    EXPECT_GT(column.samples, 5000u);
    EXPECT_LT(column.worstMs, 0.5) << "the grid left its course";
    EXPECT_NEAR(1.0, column.stepMs, 1e-5);
}

// A bus poller that falls behind the sensor (a loaded machine) reads blocks
// that grow older, up to the 100 ms the sensor holds; then the sensor sends
// its newest block and the packet counter tells the frames between. The
// frames read late were measured on the grid and stay there; the grid steps
// past the told ones.
TEST_F(TimeColumnTest, ABusPollerThatFellBehindKeepsTheSensorsClock)
{
    // Each poll brings the block's state byte.
    FakeNivora::onCommand("Get_Measure", [](FakeNivora::Instance& in) {
        in.setBinary("SA_BinaryState", "\x07");
        return 0;
    });
    open(20043, "RS232");
    auto worker = makeWorker(1, 2.0);
    qint64 told = 0;
    const TimeColumn column = run(*worker, 500.0, 8.0, 0.5, 1, [&](int read) {
        ReadDrop drop;
        const int inRound = read % 500;
        if (inRound < 400) {
            drop.staleMs = std::min(0.25 * double(inRound), 95.0);
        } else if (inRound == 400) {
            drop.frames = 47;
            told += drop.frames;
            drop.text = "-26 (ERR_WARNING): ZKbus::CheckPacketCounter, Packet counter does not match. "
                        "Lost (47 frames, 47 values)";
        }
        return drop;
    });
    EXPECT_EQ(0u, column.outOfOrder);
    ASSERT_GT(column.samples, 3000u);
    ASSERT_GT(told, 0);
    EXPECT_EQ(told, column.missing);
    EXPECT_LE(column.worstLateMs, 0.0) << "a sample stamped after its read";
    EXPECT_LT(column.worstMs, 1.0) << "the grid followed reads that came late";
    EXPECT_NEAR(2.0, column.stepMs, 2.0 * 1e-3);
}

// This program stalled (300 ms, 1.5 s) right after a bus poll went out:
// the block read after the stall was measured before it, and the sensor,
// polled late, sends its newest block next, the packet counter telling the
// frames between. The late block stays on the grid and the grid steps past
// the told frames; a bus sensor without a counter, whose lag stays, gets
// the grid moved by the read after.
TEST_F(TimeColumnTest, ABusBlockReadLateAfterAStallStaysOnTheSensorsClock)
{
    FakeNivora::onCommand("Get_Measure", [](FakeNivora::Instance& in) {
        in.setBinary("SA_BinaryState", "\x07");
        return 0;
    });
    struct Case {
        double stallMs;
        bool told;
    };
    for (const Case c : {Case{300.0, true}, Case{1500.0, true}, Case{300.0, false}}) {
        SCOPED_TRACE(testing::Message() << c.stallMs << " ms, told " << c.told);
        open(20043, "RS232");
        auto worker = makeWorker(1, 2.0);
        qint64 dropped = 0;
        const TimeColumn column = run(*worker, 500.0, 6.0, 0.5, 1, [&](int read) {
            ReadDrop drop;
            if (read % 400 == 200) {
                drop.delayMs = c.stallMs;
                drop.staleMs = c.stallMs - 4.0;
            } else if (read % 400 == 201) {
                drop.frames = qint64(c.stallMs / 2.0) - 4;
                dropped += drop.frames;
                if (c.told)
                    drop.text = "-26 (ERR_WARNING): ZKbus::CheckPacketCounter, Packet counter does not match. Lost (" +
                                std::to_string(drop.frames) + " frames, " + std::to_string(drop.frames) + " values)";
            }
            return drop;
        });
        EXPECT_EQ(0u, column.outOfOrder);
        ASSERT_GT(dropped, 0);
        EXPECT_EQ(dropped, column.missing);
        EXPECT_LE(column.worstLateMs, 0.0) << "a sample stamped after its read";
        if (c.told) {
            EXPECT_LT(column.worstMs, 1.0) << "the late block or the told frames left the sensor's clock";
        } else {
            // Frames lost untold: the grid follows the reads once the lag stays.
            EXPECT_LT(column.worstMs, c.stallMs + 10.0);
        }
    }
}

// Frames that waited in the driver when the run began were made before it:
// the first batch ends at its read, on the rate, and the next go on from it.
TEST_F(TimeColumnTest, ValuesWaitingAtTheStartEndAtTheFirstRead)
{
    open(49, "RS232");
    auto worker = makeWorker(1, 0.125);
    const TimeColumn column = run(*worker, 8000.0, 2.0, 0.0, 1, nullptr, 800);
    EXPECT_EQ(0u, column.outOfOrder);
    EXPECT_LE(column.worstLateMs, 0.0) << "a sample stamped after its read";
    // The first batch ends at its read, a little after its last frame was
    // made; later reads, sooner after theirs, take that back.
    EXPECT_LT(column.worstMs, 2.0) << "the waiting frames keep the rate's spacing";
}

// The LPA stamps by its own clock. A first read that came late sets the
// clock's offset late; the next reads, sooner after their samples, pull it
// back so that no sample is stamped after its read.
TEST_F(TimeColumnTest, LpaSensorTimesAheadOfTheReadsComeBack)
{
    open(53, "RS232");
    ChannelInfos infos(2, 20.0, QStringLiteral("LPA"));
    infos.setChannelName(0, "L");
    infos.setChannelName(1, "Timestamp");
    ClockStepped<DAQWorkerLPA> worker(m_sensor.get(), XJDataBuffer(2, 0), infos, 50.0, -1);
    worker.setClock([this] { return m_now; });
    worker.prepareWork();
    FakeNivora::Instance& fake = *FakeNivora::instance(m_sensor->handle());
    const double made0 = m_now;
    // Sample k made at made0 + 50 k ms, sensor time 100 s + 50 k ms; read
    // 40 ms late the first time, then 3 ms late.
    std::vector<double> stamps;
    double worstLateMs = -1e300;
    for (int k = 0; k < 20; ++k) {
        fake.pushValues({double(k), 100.0 + 0.05 * k}, 0.0);
        m_now = made0 + 50.0 * k + (k == 0 ? 40.0 : 3.0);
        worker.doWork();
        const XJDataBuffer taken = worker.takeBuffer();
        ASSERT_EQ(1u, taken.sampleCount()) << k;
        worstLateMs = std::max(worstLateMs, taken.timestampAt(0) - m_now);
        stamps.push_back(taken.timestampAt(0));
    }
    EXPECT_LE(worstLateMs, 0.0) << "a sample stamped after its read";
    for (std::size_t k = 2; k < stamps.size(); ++k)
        EXPECT_NEAR(50.0, stamps[k] - stamps[k - 1], 1e-3) << "the sensor's clock from then on, " << k;
}

// A sensor whose rate nobody states (the grid's placeholder period 0.1 ms)
// read for the first time late, the frames of that wait in one batch: the
// placeholder's pace once held the grid hundreds of milliseconds behind the
// clock for seconds. The first batch ends at its read and the estimate
// starts from the reads after it.
TEST_F(TimeColumnTest, AFirstReadAtAnUnknownRateEndsAtTheClock)
{
    for (const double delayMs : {0.0, 150.0, 400.0}) {
        SCOPED_TRACE(delayMs);
        open(32, "TCP/IP");
        auto worker = makeWorker(1, 0.1, false);
        const TimeColumn column = run(*worker, 1000.0, 10.0, 5.0, 1, [delayMs](int read) {
            ReadDrop drop;
            if (read == 0)
                drop.delayMs = delayMs;
            return drop;
        });
        EXPECT_EQ(0u, column.outOfOrder);
        EXPECT_EQ(0, column.missing);
        EXPECT_LE(column.worstLateMs, 0.0) << "a sample stamped after its read";
        EXPECT_LT(column.leastLagMs, 5.0) << "the grid behind the clock";
        EXPECT_NEAR(1.0, column.stepMs, 1.0 * 2e-3) << "the column's rate " << 1000.0 / column.stepMs;
    }
}

}  // namespace
