// The sensor worker on the fake driver: time stamps on given read times,
// the results that end or repair a run, incomplete samples, queued commands
// and their answer time-outs.
#include "AcquisitionTestSupport.h"

#include "DAQ/daqworkersensor.h"
#include "NivoraQt/SensorInstance.h"
#include "Support/ProgramTestSupport.h"

#include <QSignalSpy>
#include <QTimer>

#include <cmath>
#include <memory>

namespace {

// The worker's steps, driven by the test one pass at a time.
class SteppedWorker : public DAQWorkerSensor {
public:
    using DAQWorkerSensor::DAQWorkerSensor;
    using DAQWorkerSensor::doWork;
    using DAQWorkerSensor::finishWork;
    using DAQWorkerSensor::prepareWork;
    // Hands out the worker's own mutex by reference, so a test can hold the very lock that doWork
    // and takeBuffer contend for.
    std::mutex& bufferLock() { return m_bufferLock; }
};

// Each test owns a fake sensor and a clock that it moves by hand. The usual cycle is to push
// values into the driver, advance m_now, call doWork and take the buffer, so every stamp can be
// worked out beforehand.
class SensorWorkerTest : public AcquisitionTest {
protected:
    // The base fixture is set up before the sensor is created and opened. A failed ASSERT here is
    // fatal, so GoogleTest skips the test body instead of running it on an unopened sensor.
    void SetUp() override
    {
        AcquisitionTest::SetUp();
        m_sensor = std::make_unique<NivoraQt::SensorInstance>(49);
        ASSERT_EQ(0, m_sensor->openSensor(QVariantMap{{"IP_Interface", "RS232"}}));
    }

    // The nominal rate follows from the period: 0.125 ms gives 1000 / 0.125 = 8000 Hz. The worker
    // holds a plain pointer to m_sensor and must not outlive it; a local in a test body is
    // destroyed before the fixture's members.
    std::unique_ptr<SteppedWorker> makeWorker(int channels, double periodMs)
    {
        ChannelInfos infos(channels, 1000.0 / periodMs, QStringLiteral("Generic"));
        auto worker = std::make_unique<SteppedWorker>(m_sensor.get(), XJDataBuffer(channels, 0), infos, periodMs, -1);
        // The clock reads m_now at each call rather than a copy, so time stands still until a test
        // changes it. The captured fixture has to outlive the worker.
        worker->setClock([this] { return m_now; });
        return worker;
    }

    // Counts single values, not samples. On three channels push(7, 1.0) queues 1 to 7, which is
    // two whole samples and one value left over.
    void push(int count, double first = 0.0)
    {
        std::vector<double> values;
        for (int i = 0; i < count; ++i)
            values.push_back(first + i);
        FakeNivora::instance(m_sensor->handle())->pushValues(values, 0.0);
    }

    // One read of n one-channel samples at the current time plus step.
    std::vector<double> readBatch(SteppedWorker& worker, int n, double step)
    {
        // The values wait in the driver before the clock moves, so m_now after the step is the
        // read time of the whole batch.
        push(n);
        m_now += step;
        worker.doWork();
        // Taking the buffer on each read leaves only this batch's stamps in it; otherwise the next
        // call would return these again.
        const XJDataBuffer taken = worker.takeBuffer();
        std::vector<double> stamps;
        for (quint64 i = 0; i < taken.sampleCount(); ++i)
            stamps.push_back(taken.timestampAt(i));
        return stamps;
    }

    std::unique_ptr<NivoraQt::SensorInstance> m_sensor;
    // Milliseconds of the size of a present-day Unix time. The size matters: a small start value
    // would leave doubles fine enough to hide the rounding that several tests look for.
    double m_now = 1.7e12;
};

TEST_F(SensorWorkerTest, SteadyBatchesLieOnOneGrid)
{
    // Periods a time near 1.7e12 ms holds exactly give exact stamps.
    for (double period : {1.0, 0.125}) {
        SCOPED_TRACE(period);
        auto worker = makeWorker(1, period);
        worker->prepareWork();
        const double start = m_now;
        // As many samples as fit the 10 ms step: 10 at 1 ms, 80 at 0.125 ms. Samples and clock
        // agree exactly, so no batch may count as an anomaly.
        const int n = int(10.0 / period);
        std::vector<double> stamps;
        for (int b = 0; b < 30; ++b) {
            const std::vector<double> batch = readBatch(*worker, n, 10.0);
            ASSERT_EQ(std::size_t(n), batch.size());
            stamps.insert(stamps.end(), batch.begin(), batch.end());
            EXPECT_EQ(0, worker->anomalyCount()) << "batch " << b;
        }
        // The first sample lies one period after the start, hence k + 1. At 1 ms the tenth sample
        // (k = 9) gets start + 10, the time of the first read. The comparison is exact because
        // both periods are whole multiples of the stamps' resolution.
        for (std::size_t k = 0; k < stamps.size(); ++k)
            ASSERT_EQ(start + period * double(k + 1), stamps[k]) << k;
    }
}

// Near 1.7e12 ms a time resolves 2^-12 ms; a grid that added the period to
// the last stamp sample by sample rounded it every time (1/14400 s to
// 0.0693 ms, 70 kHz by 0.8 %) and ran ahead or fell behind the samples.
TEST_F(SensorWorkerTest, AnHourOfSamplesStaysOnTheGridOfTheSensorsRate)
{
    for (double rate : {3600.0, 14400.0, 30000.0, 70000.0}) {
        SCOPED_TRACE(rate);
        // None of these periods is a whole multiple of the stamps' resolution; 70 kHz gives about
        // 0.0142857 ms, or 58.5 steps of 2^-12 ms.
        auto worker = makeWorker(1, 1000.0 / rate);
        const GridRun run = runAnHourOnTheGrid(*worker, *FakeNivora::instance(m_sensor->handle()), m_now, rate);
        // Guards the checks below: a run cut short would meet the error bound without proving
        // anything. At 3600 Hz an hour is 12,960,000 samples.
        EXPECT_GE(run.samples, quint64(rate * 3600.0));
        EXPECT_EQ(0u, run.outOfOrder);
        // One millisecond in an hour is about 0.28 millionths, so even a tiny systematic error per
        // sample would add up past this bound.
        EXPECT_LT(run.worstMs, 1.0) << "at the end " << run.lastMs << " ms";
        EXPECT_EQ(0, worker->anomalyCount());
    }
}

TEST_F(SensorWorkerTest, PauseOnSerialLinkReanchorsThenRecovers)
{
    // Twenty regular batches give the worker a settled grid, so the pause that follows is a clear
    // break from it.
    auto worker = makeWorker(1, 1.0);
    worker->prepareWork();
    for (int b = 0; b < 20; ++b)
        readBatch(*worker, 10, 10.0);

    // Only ten samples arrive for 3000 ms. Continuing the old grid would end this batch 10 ms
    // after the last stamp, 2990 ms behind the clock.
    const std::vector<double> afterPause = readBatch(*worker, 10, 3000.0);
    ASSERT_EQ(10u, afterPause.size());
    EXPECT_NEAR(m_now, afterPause.back(), 1e-6) << "the batch ends at its read time";
    // The re-anchored batch keeps the nominal spacing; the pause is not spread over its samples,
    // which would make them 300 ms apart.
    EXPECT_NEAR(1.0, afterPause[1] - afterPause[0], 1e-3);

    const std::vector<double> next = readBatch(*worker, 10, 10.0);
    // The first estimate after the pause is slightly short. Ten samples at 0.9 ms cover 9 ms of
    // the 10 ms step, so this batch ends 1 ms before its read time.
    EXPECT_NEAR(0.9, worker->periodEstimate(), 1e-9);
    // Stamps near 1.7e12 ms resolve to about 2.4e-4 ms.
    EXPECT_NEAR(afterPause.back() + 0.9, next.front(), 1e-3);
    EXPECT_NEAR(0.9, next[1] - next[0], 1e-3);

    // One more regular batch is enough to bring the estimate and the spacing back to 1 ms.
    const std::vector<double> then = readBatch(*worker, 10, 10.0);
    EXPECT_NEAR(1.0, then[1] - then[0], 1e-6);
    EXPECT_NEAR(1.0, worker->periodEstimate(), 1e-6);
}

TEST_F(SensorWorkerTest, WithoutRecalculationThePeriodStaysNominal)
{
    // Set before the worker is built, so the setting is in place whether the constructor or
    // prepareWork reads it.
    setWorkerSetting("RecalcDataRateAfterGap", false);
    auto worker = makeWorker(1, 1.0);
    worker->prepareWork();
    for (int b = 0; b < 5; ++b)
        readBatch(*worker, 10, 10.0);
    readBatch(*worker, 10, 3000.0);
    for (int b = 0; b < 5; ++b) {
        // Ten samples come alternately after 17 ms and 4 ms, which would suggest periods of 1.7
        // and 0.4 ms. Neither may move the period once recalculation is off.
        const std::vector<double> batch = readBatch(*worker, 10, b % 2 ? 4.0 : 17.0);
        EXPECT_DOUBLE_EQ(1.0, worker->periodEstimate());
        // The estimate is compared as a double, but a difference of two large stamps carries their
        // rounding and needs the wider tolerance.
        EXPECT_NEAR(1.0, batch[1] - batch[0], 1e-3);
    }
}

TEST_F(SensorWorkerTest, ReadsWithinTheClockResolutionKeepFiniteStamps)
{
    auto worker = makeWorker(1, 1.0);
    worker->prepareWork();
    readBatch(*worker, 10, 10.0);
    // Two reads at the same clock value: no division by a zero span.
    const std::vector<double> same = readBatch(*worker, 10, 0.0);
    // A read after the zero span is checked as well, because a value spoiled there could stay in
    // the worker's state and show only in the next batch.
    const std::vector<double> later = readBatch(*worker, 10, 10.0);
    ASSERT_EQ(10u, same.size());
    for (double s : same)
        EXPECT_TRUE(std::isfinite(s));
    for (double s : later)
        EXPECT_TRUE(std::isfinite(s));
    // A rate is samples over time, so a span of zero would show here as infinity.
    EXPECT_TRUE(std::isfinite(worker->rateEstimate()));
    // The second batch got ten stamps although the clock stood still. The next one has to start
    // after the last of them, or the time axis would step back or repeat.
    EXPECT_GT(later.front(), same.back()) << "stamps keep rising";
}

TEST_F(SensorWorkerTest, DuplicateStampsAreLoggedOncePerRunWithTheirCount)
{
    // 100 MHz: a period far below the stamps' resolution near 1.7e12 ms (2.4e-4
    // ms), so that the first samples of a poll repeat the last stored stamp.
    auto worker = makeWorker(1, 1e-5);
    // The same worker runs twice, so prepareWork has to reset both the duplicate count and the
    // state that limits the message to once per run.
    for (int run = 0; run < 2; ++run) {
        // A fresh capture for each pass keeps the first run's messages out of the second run's
        // counts.
        MessageCapture capture;
        worker->prepareWork();
        // A poll of 1000 samples spans 0.01 ms, only about 41 steps of the stamps' resolution.
        // Some 24 neighbouring samples therefore fall on each representable time.
        for (int b = 0; b < 20; ++b)
            readBatch(*worker, 1000, 0.01);
        // Looked up before finishWork, while the capture holds only what the polls logged. Twenty
        // polls with duplicates may give just one such line.
        EXPECT_EQ(1, capture.messages().filter(QStringLiteral("Detected 1 duplicate timestamp")).size())
            << "run " << run;
        // Read before finishWork, so the total in the summary is compared with the count as the
        // run left it.
        const quint64 duplicates = worker->duplicateTimestampCount();
        EXPECT_GE(duplicates, 20u) << "every poll had some";
        worker->finishWork();
        const QStringList summary = capture.messages().filter(QStringLiteral("duplicate timestamps in this run"));
        ASSERT_EQ(1, summary.size());
        EXPECT_EQ(
            QStringLiteral("Sorvex.DAQWorkerSensor: Detected %1 duplicate timestamps in this run").arg(duplicates),
            summary.front());
    }
}

TEST_F(SensorWorkerTest, OutOfMemoryEndsTheLoopOnce)
{
    auto worker = makeWorker(1, 1.0);
    QSignalSpy finished(worker.get(), &DAQWorkerBase::finished);
    // Fails a single call only. If the loop survived it, later reads would succeed and the loop
    // would run until the guard stops it.
    FakeNivora::instance(m_sensor->handle())->failNextDataAvail(-19, "-19 (ERR_NOMEMORY): DataAvail");
    // Should the result not end the loop, the guard stops it.
    bool guardFired = false;
    // The worker is the timer's context object, so Qt drops the call if the worker is destroyed
    // first. That matters because the lambda refers to the worker and to a local flag.
    QTimer::singleShot(30000, worker.get(), [&guardFired, &worker]() {
        guardFired = true;
        worker->stop();
    });
    // The checks below depend on start returning only after the loop has ended.
    worker->start();
    EXPECT_FALSE(guardFired) << "the loop went on after the result";
    EXPECT_EQ(1, finished.count());
}

// A link that is gone makes every read fail; the worker ends its run after
// a second of failures (not after one), once, and a good read in between
// starts the count again. Warnings are no failures.
TEST_F(SensorWorkerTest, ReadsFailingForASecondEndTheRunOnce)
{
    auto worker = makeWorker(1, 1.0);
    worker->prepareWork();
    QSignalSpy lost(worker.get(), &DAQWorkerSensor::connectionLost);
    FakeNivora::Instance& fake = *FakeNivora::instance(m_sensor->handle());
    const std::string closed =
        "-7 (ERR_HW_COMMUNICATION): ZKSensor::InterfaceClosed, Hardware interface was closed unexpected!";
    // Reads first, then steps by 100 ms. failFor(900.0) makes nine reads, the last one 800 ms
    // after the first, and leaves the clock 900 ms after it.
    auto failFor = [&](double ms) {
        const double end = m_now + ms;
        while (m_now < end) {
            worker->doWork();
            m_now += 100.0;
        }
    };

    // Unlike failNextDataAvail, this result stays in force until another call replaces it; code 0
    // with an empty text restores good reads.
    fake.failEveryDataAvail(-7, closed);
    failFor(900.0);
    fake.failEveryDataAvail(-27, "-27 (ERR_SENSOR_ANSWER_WARNING): W05 limit");
    // Warnings alone last longer than the one-second limit, so they would end the run if they
    // counted. They also separate two stretches of failures that would exceed it together.
    failFor(1500.0);
    fake.failEveryDataAvail(-7, closed);
    failFor(900.0);
    EXPECT_EQ(0, lost.count()) << "a warning is an answer: the link is there";
    fake.failEveryDataAvail(0, "");
    EXPECT_EQ(5u, readBatch(*worker, 5, 10.0).size());
    fake.failEveryDataAvail(-7, closed);
    failFor(900.0);
    EXPECT_EQ(0, lost.count()) << "the good read started the count again";
    EXPECT_FALSE(worker->connectionLostReported());

    // Continues the last stretch with reads at 900, 1000 and 1100 ms after its first failure,
    // which takes it past the second.
    failFor(300.0);
    ASSERT_EQ(1, lost.count());
    // Only the start is compared, so the worker may add words after the driver's text.
    EXPECT_TRUE(lost.at(0).at(0).toString().startsWith(QString::fromStdString(closed)))
        << lost.at(0).at(0).toString().toStdString();
    EXPECT_TRUE(worker->connectionLostReported());
    // Thirty more failing reads would pass the limit again and again if the report did not latch.
    failFor(3000.0);
    EXPECT_EQ(1, lost.count()) << "reported once per run";

    // The next run may lose it again.
    worker->prepareWork();
    EXPECT_FALSE(worker->connectionLostReported());
}

// Only a closed or failed link is a loss: a sensor that has no data yet (a
// video signal not ready), times out or answers with an error keeps its run,
// however long that lasts.
TEST_F(SensorWorkerTest, ResultsOfALiveLinkNeverEndTheRun)
{
    const struct {
        // The driver's result code; the text beside it also names the case when a check fails.
        int code;
        const char* text;
    } kLive[] = {
        {-13, "-13 (ERR_NO_SENSORDATA_AVAILABLE): SensorVQ::GetVideoSignal"},
        {-8, "-8 (ERR_TIMEOUT_READING_FROM_SENSOR): no answer within 1500 ms"},
        {-20, "-20 (ERR_NO_ANSWER_RECEIVED): ZKSensor::DataAvail"},
        {-16, "-16 (ERR_SENSOR_ANSWER_ERROR): E21"},
        {-23, "-23 (ERR_OVERFLOW): ZKSensor::TransferData"},
    };
    for (const auto& live : kLive) {
        // A new worker for each result starts with no failures counted, while the fake driver is
        // shared by all cases.
        auto worker = makeWorker(1, 1.0);
        worker->prepareWork();
        QSignalSpy lost(worker.get(), &DAQWorkerSensor::connectionLost);
        FakeNivora::Instance& fake = *FakeNivora::instance(m_sensor->handle());
        fake.failEveryDataAvail(-7, "-7 (ERR_HW_COMMUNICATION): gone");
        // Nine link failures at 100 ms span 800 ms, just short of a loss. The live result that
        // follows therefore meets a count that is nearly full.
        for (int i = 0; i < 9; ++i, m_now += 100.0)
            worker->doWork();
        fake.failEveryDataAvail(live.code, live.text);
        // Fifty reads last 5 s, five times the limit for link failures.
        for (int i = 0; i < 50; ++i, m_now += 100.0)
            worker->doWork();
        EXPECT_EQ(0, lost.count()) << live.text;
        EXPECT_FALSE(worker->connectionLostReported()) << live.text;
        // ...and it broke the count of the link's failures.
        fake.failEveryDataAvail(-7, "-7 (ERR_HW_COMMUNICATION): gone");
        // Had the earlier nine failures still counted, these would take the run well past a second
        // and report a loss.
        for (int i = 0; i < 9; ++i, m_now += 100.0)
            worker->doWork();
        EXPECT_EQ(0, lost.count()) << live.text;
        // The fake keeps its result between cases, so it is cleared before the next worker is
        // prepared.
        fake.failEveryDataAvail(0, "");
    }
    // Asks the classification directly, which covers -3 and -24 as well; the reads above use only
    // -7 as a link failure.
    for (int code : {-3, -7, -24})
        EXPECT_TRUE(DAQWorkerSensor::isLinkFailure(code)) << code;
}

// Run in its loop, the worker stops reading by itself.
TEST_F(SensorWorkerTest, ALostLinkEndsTheLoop)
{
    auto worker = makeWorker(1, 1.0);
    // Replaces the fixture's clock by one that moves 10 ms whenever it is asked. The loop thus
    // reaches a second of failures without real waiting, long before the 30 s guard.
    worker->setClock([this] { return m_now += 10.0; });
    QSignalSpy finished(worker.get(), &DAQWorkerBase::finished);
    QSignalSpy lost(worker.get(), &DAQWorkerSensor::connectionLost);
    FakeNivora::instance(m_sensor->handle())->failEveryDataAvail(-7, "-7 (ERR_HW_COMMUNICATION): gone");
    bool guardFired = false;
    QTimer::singleShot(30000, worker.get(), [&guardFired, &worker]() {
        guardFired = true;
        worker->stop();
    });
    worker->start();
    EXPECT_FALSE(guardFired) << "the loop went on reading a lost link";
    EXPECT_EQ(1, finished.count());
    EXPECT_EQ(1, lost.count());
}

// The driver tells a lost link with the count of the values that came
// before it: the run records them, and only then counts the loss.
TEST_F(SensorWorkerTest, ValuesWaitingAtALossAreRecordedBeforeItIsTold)
{
    auto worker = makeWorker(1, 1.0);
    worker->prepareWork();
    QSignalSpy lost(worker.get(), &DAQWorkerSensor::connectionLost);
    FakeNivora::Instance& fake = *FakeNivora::instance(m_sensor->handle());
    // The values are queued before the failure is set, so the first failing call finds all seven
    // waiting.
    push(7, 100.0);
    fake.failEveryDataAvail(-7, "-7 (ERR_HW_COMMUNICATION): ZKSensor::InterfaceClosed, gone");
    m_now += 10.0;
    worker->doWork();
    const XJDataBuffer taken = worker->takeBuffer();
    ASSERT_EQ(7u, taken.sampleCount());
    // The read that delivered values also carried the failure, but a single failure does not yet
    // make a loss.
    EXPECT_EQ(0, lost.count());
    // Fifteen failing reads span 1400 ms, enough for one report.
    for (int i = 0; i < 15; ++i, m_now += 100.0)
        worker->doWork();
    EXPECT_EQ(1, lost.count());
    // The seven values were taken above, so anything here would be a sample recorded twice or made
    // up.
    EXPECT_EQ(0u, worker->takeBuffer().sampleCount());
}

// One overflow result of the driver and the reaction expected to it. The name becomes part of the
// test's name, so it must be unique and made of letters, digits or underscores.
struct OverflowCase {
    const char* name;
    // All cases share code -23, and Group and CardFifo also arrive by the same call. Only the text
    // tells them apart.
    const char* text;
    // Told with the values the transfer delivered, not before them.
    bool byTransfer;
    // True if the worker should send Sync_Start, warn the user and deliver the values one pass
    // later.
    bool restarts;
};

// Test names carry the case's name, not the bytes of its fields.
void PrintTo(const OverflowCase& c, std::ostream* os)
{
    *os << c.name;
}

// Adds the case parameter to the sensor fixture, so makeWorker, push and the clock work as in the
// plain tests.
class OverflowTest : public SensorWorkerTest, public ::testing::WithParamInterface<OverflowCase> {};

// Only the group's drift restarts synchronisation, and holds its values
// back until then; a card's or adapter's overflow hands over the values
// that came with it at once. None is lost in the program.
TEST_P(OverflowTest, OnlyTheGroupOverflowRestartsSynchronisation)
{
    auto worker = makeWorker(1, 1.0);
    worker->prepareWork();
    QSignalSpy messages(worker.get(), &DAQWorkerBase::sendWorkerErrorMessage);
    FakeNivora::Instance& fake = *FakeNivora::instance(m_sensor->handle());
    push(10);
    if (GetParam().byTransfer)
        fake.failNextTransfer(-23, GetParam().text);
    else
        fake.failNextDataAvail(-23, GetParam().text);
    m_now += 10.0;
    worker->doWork();
    // Taken between the two passes, to tell values handed over with the overflow from those held
    // back.
    const quint64 atOnce = worker->takeBuffer().sampleCount();
    m_now += 10.0;
    worker->doWork();
    const quint64 later = worker->takeBuffer().sampleCount();
    EXPECT_EQ(GetParam().restarts ? 0u : 10u, atOnce);
    // Group gives 0 + 10 and the others 10 + 0. The sum shows that no value was lost or delivered
    // twice.
    EXPECT_EQ(10u, atOnce + later);
    const std::vector<std::string> names = FakeNivora::commandNames(m_sensor->handle());
    const bool sent = std::find(names.begin(), names.end(), "Sync_Start") != names.end();
    EXPECT_EQ(GetParam().restarts, sent);
    // Fatal on a mismatch, because the checks below index the first message.
    ASSERT_EQ(GetParam().restarts ? 1 : 0, messages.count());
    if (GetParam().restarts) {
        EXPECT_EQ(QStringLiteral("DAQ async detected: calling: Sync_Start (see Nivora.pdf)"),
                  messages.at(0).at(0).toString());
        EXPECT_EQ(LogWarning, messages.at(0).at(1).value<LogMessageType>());
        EXPECT_EQ(5000, messages.at(0).at(3).toInt());
    }
}

// The last argument builds the test names from the case names, so a failing case reads as
// OnlyTheGroupOverflowRestartsSynchronisation/Group.
INSTANTIATE_TEST_SUITE_P(
    Results, OverflowTest,
    ::testing::Values(
        OverflowCase{"Group", "-23 (ERR_OVERFLOW): MultiSensor::CheckSynchronizedData, sensor 2", false, true},
        OverflowCase{"CardFifo",
                     "-23 (ERR_OVERFLOW): HWQJ8662::CheckHWErrorAsync, FIFO on QJ8662 card had an overflow!", false,
                     false},
        OverflowCase{"CardFifoWithTheValues",
                     "-23 (ERR_OVERFLOW): HWQJ8669::CheckHWErrorAsync, FIFO on QJ8669 card had an overflow!", true,
                     false},
        OverflowCase{"FramesLostWithTheValues",
                     "-23 (ERR_OVERFLOW): HWQJ8662_Eth::CheckHWErrorAsync, QJ8662_ETH packet counter mismatch! 3 "
                     "frames lost.",
                     true, false}),
    [](const ::testing::TestParamInfo<OverflowCase>& info) { return std::string(info.param.name); });

TEST_F(SensorWorkerTest, IncompleteSampleIsDroppedAndLogged)
{
    auto worker = makeWorker(3, 1.0);
    worker->prepareWork();
    MessageCapture capture;
    // Values 1 to 7 on three channels make the samples (1, 2, 3) and (4, 5, 6); the 7 has no
    // partners and is dropped.
    push(7, 1.0);
    m_now += 10.0;
    worker->doWork();
    const XJDataBuffer taken = worker->takeBuffer();
    ASSERT_EQ(2u, taken.sampleCount());
    const SignalSample second = taken.sampleAt(1);
    EXPECT_EQ(4.0, second.values[0]);
    EXPECT_EQ(6.0, second.values[2]);
    // The logged size counts all values of the read, including the one left over.
    EXPECT_TRUE(capture.contains("Incomplete sample detected! m_data.size(): 7"));
}

TEST_F(SensorWorkerTest, BusyBufferLockKeepsSamplesForLater)
{
    auto worker = makeWorker(1, 1.0);
    worker->prepareWork();
    {
        // The test holds the lock in the same thread that calls doWork and takeBuffer. Both must
        // give up at once when it is taken; waiting for it would hang the test.
        std::lock_guard<std::mutex> held(worker->bufferLock());
        push(5);
        m_now += 5.0;
        worker->doWork();
        const XJDataBuffer empty = worker->takeBuffer();
        EXPECT_EQ(0u, empty.sampleCount());
        // Even an empty result keeps its channel count, so a caller can still rely on the layout.
        EXPECT_EQ(1, empty.channelCount());
    }
    // With the lock free again, one pass delivers the five samples kept back and these five.
    push(5);
    m_now += 5.0;
    worker->doWork();
    EXPECT_EQ(10u, worker->takeBuffer().sampleCount());
}

TEST_F(SensorWorkerTest, QueuedDriverCommandsMergeTheirParameters)
{
    auto worker = makeWorker(1, 1.0);
    QSignalSpy answers(worker.get(), &DAQWorkerSensor::sendNivoraAnswer);
    worker->addNivoraCommandToCmdPipeline({{"SP_A", 1}, {"SP_B", 2}}, "Set_Video");
    // Same command name, so the two entries become one: SP_A stays 1, the later SP_B = 3 replaces
    // 2, and SP_C = 4 is added.
    worker->addNivoraCommandToCmdPipeline({{"SP_B", 3}, {"SP_C", 4}}, "Set_Video");
    worker->prepareWork();
    worker->doWork();
    // A second pass gives a command that was wrongly left unmerged its chance to be sent and
    // counted.
    worker->doWork();
    std::vector<FakeNivora::Command> sent;
    // The fake records every command sent to this sensor, so the list is narrowed to the one under
    // test.
    for (const FakeNivora::Command& c : FakeNivora::commands(m_sensor->handle())) {
        if (c.name == "Set_Video")
            sent.push_back(c);
    }
    ASSERT_EQ(1u, sent.size());
    EXPECT_EQ(1, sent[0].intOf("SP_A"));
    EXPECT_EQ(3, sent[0].intOf("SP_B"));
    EXPECT_EQ(4, sent[0].intOf("SP_C"));
    // Two queued calls merged into one command bring one answer, not two.
    EXPECT_EQ(1, answers.count());
}

TEST_F(SensorWorkerTest, ReadQueuedAfterAWriteIsNotMergedIntoAnEarlierRead)
{
    auto worker = makeWorker(1, 1.0);
    worker->addNivoraCommandToCmdPipeline({}, "Get_ROI");
    worker->addNivoraCommandToCmdPipeline({{"SP_ROIStart", 5}}, "Set_ROI");
    // Merging this into the first Get_ROI would leave only a read from before the write, and its
    // answer would show the old range.
    worker->addNivoraCommandToCmdPipeline({}, "Get_ROI");
    worker->prepareWork();
    // One pass more than there are commands, so an extra command would show up in the list.
    for (int i = 0; i < 4; ++i)
        worker->doWork();
    std::vector<std::string> sent;
    for (const FakeNivora::Command& c : FakeNivora::commands(m_sensor->handle())) {
        if (c.name == "Get_ROI" || c.name == "Set_ROI")
            sent.push_back(c.name);
    }
    EXPECT_EQ((std::vector<std::string>{"Get_ROI", "Set_ROI", "Get_ROI"}), sent)
        << "the read after the write shows what the write set";
}

TEST_F(SensorWorkerTest, AQueuedCommandsWarningNamesTheUsersAction)
{
    FakeNivora::onCommand("Get_ROI",
                          [](FakeNivora::Instance& in) { return in.fail(-2, "No answer to command 'Get_ROI'"); });
    auto worker = makeWorker(1, 1.0);
    // The spy sits on the sensor instance, since that is where the warning is emitted, not on the
    // worker.
    QSignalSpy reported(m_sensor.get(), &NivoraQt::SensorInstance::errorMessage);
    worker->prepareWork();
    struct Case {
        const char* userName;
        const char* named;
    };
    // The page's own read after the user's: the driver's name again.
    const Case cases[] = {{"Apply ROI settings", "Apply ROI settings"}, {"", "Get_ROI"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.named);
        // Drops the previous case's reports, so last() can only find one caused by this command.
        reported.clear();
        worker->addNivoraCommandToCmdPipeline({}, "Get_ROI", c.userName);
        worker->doWork();
        ASSERT_GE(reported.count(), 1);
        EXPECT_EQ(QString(c.named), reported.last().at(0).toString());
        const QString text = reported.last().at(2).toString();
        // The fake's own text quotes 'Get_ROI', so in the first case the quoted name must have
        // been replaced by the user's.
        EXPECT_TRUE(text.contains(QStringLiteral("'%1'").arg(c.named))) << text.toStdString();
    }
}

TEST_F(SensorWorkerTest, GenericCommandHidesSecretsInTheLogOnly)
{
    auto worker = makeWorker(1, 1.0);
    QSignalSpy answers(worker.get(), &DAQWorkerSensor::sendCommandGenericAnswer);
    worker->addCommandGenericToPipeline("LOGIN admin s3cret");
    worker->prepareWork();
    // Capturing starts before the pass that sends the command, so each line logged while sending
    // is searched for the password.
    MessageCapture capture;
    worker->doWork();
    EXPECT_TRUE(capture.contains("Generic command (from Terminal): LOGIN ***"));
    for (const QString& line : capture.messages())
        EXPECT_FALSE(line.contains("s3cret")) << line.toStdString();
    const std::vector<FakeNivora::Command> sent = FakeNivora::commands(m_sensor->handle());
    auto it =
        std::find_if(sent.begin(), sent.end(), [](const FakeNivora::Command& c) { return c.name == "Cmd_Generic"; });
    ASSERT_NE(sent.end(), it);
    EXPECT_EQ("LOGIN admin s3cret", it->textOf("SP_CmdStr")) << "the sensor gets the command unchanged";
    EXPECT_EQ(0, it->intOf("CP_InitAfterSensorCommand"));
    ASSERT_EQ(1, answers.count());
    // The fake supplies no reply here, and the signal still comes, with this text in place of one.
    EXPECT_EQ(QStringLiteral("no answer"), answers.at(0).at(1).toString());
}

TEST(SensorWorkerText, SecretArgumentsAreMasked)
{
    // Everything after the first blank or equals sign is masked, while the command word keeps its
    // case and any leading $. A login without arguments and commands without secrets stay as they
    // are.
    const struct {
        const char* command;
        const char* logged;
    } cases[] = {
        {"LOGIN admin secret", "LOGIN ***"},
        {"login user pw", "login ***"},
        {"PASSWORD=abc", "PASSWORD=***"},
        {"$PASSWD old new", "$PASSWD ***"},
        {"SETPASSWORD 1234", "SETPASSWORD ***"},
        {"LOGIN", "LOGIN"},
        {"GETINFO", "GETINFO"},
        {"MEASRATE 1000", "MEASRATE 1000"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(QString(c.logged), DAQWorkerSensor::maskedCommandText(c.command)) << c.command;
}

TEST_F(SensorWorkerTest, GenericAnswerTimeoutFollowsTheSensor)
{
    // For type 20 the time-out shrinks as the baud rate grows: 9600 gives 2400 ms, four times the
    // rate gives 600 ms. Without a stored rate it is 8000 ms. Type 49 gets 8000 ms even with a
    // rate stored.
    const struct {
        int type;
        int baud;  // 0: none stored
        double timeout;
    } cases[] = {
        {61, 0, 30000.0},    {20, 9600, 2400.0}, {20, 38400, 600.0},
        {21, 115200, 400.0}, {20, 0, 8000.0},    {49, 9600, 8000.0},
    };
    for (const auto& c : cases) {
        // A new sensor for each row, so a baud rate stored for one case cannot reach the next.
        NivoraQt::SensorInstance sensor(c.type);
        if (c.baud > 0)
            sensor.storeSensorInformation({{"SA_SensorBaudrate", c.baud}}, 1);
        EXPECT_DOUBLE_EQ(c.timeout, DAQWorkerSensor::genericAnswerTimeout(&sensor)) << c.type << " " << c.baud;
    }
}

}  // namespace
