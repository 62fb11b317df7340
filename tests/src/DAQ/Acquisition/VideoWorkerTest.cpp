// The video worker on the fake driver: the video signal is fetched with the
// sensor's read command and travels with every sample of the batch; a stop
// while it waits for the values of a video signal ends the wait at once.
#include "AcquisitionTestSupport.h"

#include "DAQ/daqworkersensor.h"
#include "NivoraQt/SensorInstance.h"

#include <QSignalSpy>

#include <chrono>
#include <memory>
#include <thread>

namespace {

// Opens doWork and prepareWork to the tests, so they run single passes on their own thread and
// read the buffer straight afterwards.
class SteppedVideoWorker : public DAQWorkerVideoSensor {
public:
    using DAQWorkerVideoSensor::DAQWorkerVideoSensor;
    using DAQWorkerVideoSensor::doWork;
    using DAQWorkerVideoSensor::prepareWork;
    // Has to be called by hand before doWork, since the tests call the pass directly instead of
    // starting the worker.
    void setRunning() { m_running.store(true); }
};

class VideoWorkerTest : public AcquisitionTest {
protected:
    // The fake's answers are registered before the sensor is opened and queried. A failed ASSERT
    // in here also keeps the test body from running, so the tests can rely on m_sensor and
    // m_worker being set.
    void SetUp() override
    {
        AcquisitionTest::SetUp();
        // Describes one video signal of 4 pixels at 1 byte each, which is why the Get_Signal
        // answer below holds exactly four bytes.
        FakeNivora::onCommand("Get_PossibleVideoSignals", [](FakeNivora::Instance& in) {
            in.setInt("SA_PossibleVideoSignalsCnt", 1);
            in.setText("SA_ReadSignalCmd", "S_Command=Get_Signal");
            in.setText("SA_ActivateSignalCmd", "S_Command=Update_Signals");
            in.setText("SA_PossibleVideoSignalName#1", "Video");
            in.setText("SA_ActivateSignalParameter#1", "SP_Video1");
            in.setText("SA_ReadSignalParameter#1", "SA_Video1");
            in.setInt("SA_PixelCount#1", 4);
            in.setInt("SA_PixelByteSize#1", 1);
            return 0;
        });
        FakeNivora::onCommand("Get_Signals", [](FakeNivora::Instance& in) {
            in.setInt("SA_Video1", 1);
            return 0;
        });
        FakeNivora::onCommand("Get_TransmittedDataInfo", [](FakeNivora::Instance& in) {
            in.setInt("IA_ValuesPerFrame", 1);
            in.setInt("IA_MaxValuesPerFrame", 1);
            in.setText("IA_Scaled_Name1", "Distance (scaled)");
            in.setDouble("IA_Scaled_Datarate1", 100.0);
            return 0;
        });
        // Gives the same four bytes at each read, so the expected array doesn't depend on how
        // often the worker asks.
        FakeNivora::onCommand("Get_Signal", [this](FakeNivora::Instance& in) {
            ++m_videoReads;
            in.setInt("SA_SkippedVideo", 0);
            in.setBinary("SA_Video1", "abcd");
            in.setDouble("SA_VideoTimestamp", 1.0);
            return 0;
        });
        m_sensor = std::make_unique<NivoraQt::SensorInstance>(49);
        ASSERT_EQ(0, m_sensor->openSensor(QVariantMap{{"IP_Interface", "RS232"}}));
        ASSERT_EQ(0, m_sensor->readVideoCapabilities());
        NivoraQt::TransmittedDataInfo info;
        ASSERT_EQ(0, m_sensor->transmittedDataInfo(&info));
        // The worker below is built for one array channel; this stops the set-up if the sensor
        // reports a different number of video signals.
        ASSERT_EQ(1, info.videoSignals.size());
        ChannelInfos infos(1, 100.0, QStringLiteral("Video sensor"), 1);
        // The period of 10.0 ms belongs to the data rate of 100 Hz (1000 / 100); the two must be
        // changed together.
        m_worker = std::make_unique<SteppedVideoWorker>(m_sensor.get(), XJDataBuffer(1, 1), infos, 10.0, -1);
        // Time stands still unless a test moves m_now, so the result doesn't depend on the speed
        // of the machine.
        m_worker->setClock([this] { return m_now; });
        m_worker->prepareWork();
        m_worker->setRunning();
    }

    // Declared before m_worker, which keeps a plain pointer to it: members are destroyed in
    // reverse order, so the worker goes first.
    std::unique_ptr<NivoraQt::SensorInstance> m_sensor;
    std::unique_ptr<SteppedVideoWorker> m_worker;
    std::atomic<int> m_videoReads{0};
    double m_now = 1.7e12;
};

TEST_F(VideoWorkerTest, EverySampleOfTheBatchCarriesTheVideoSignal)
{
    FakeNivora::instance(m_sensor->handle())->pushValues({1.5, 2.5}, 0.0);
    // Two values at 10 ms each: the clock moves on by exactly the time the two samples cover.
    m_now += 20.0;
    m_worker->doWork();
    const XJDataBuffer taken = m_worker->takeBuffer();
    ASSERT_EQ(2u, taken.sampleCount());
    for (quint64 i = 0; i < 2; ++i) {
        const SignalSample s = taken.sampleAt(i);
        ASSERT_EQ(1, s.arrayCount);
        // The length is passed explicitly, so an array that is too short or too long fails as well
        // as one with wrong bytes.
        EXPECT_EQ(QByteArray("abcd"), QByteArray(s.arrays.at(0).constData(), int(s.arrays.at(0).size())));
    }
    EXPECT_EQ(2.5, taken.sampleAt(1).values[0]);
    const std::vector<FakeNivora::Command> sent = FakeNivora::commands(m_sensor->handle());
    auto read =
        std::find_if(sent.begin(), sent.end(), [](const FakeNivora::Command& c) { return c.name == "Get_Signal"; });
    ASSERT_NE(sent.end(), read);
    EXPECT_EQ(2, read->intOf("SP_ReadMode"));
    EXPECT_DOUBLE_EQ(1500.0, read->doubleOf("SP_WaitVideoTimeout"));
}

// At 3600 Hz a period is 1000 / 3600 = 0.2777... ms, which a double can't hold exactly, so a
// rounding error could add up. An hour gives 3600 * 3600 = 12,960,000 samples, and the worst one
// must still lie less than 1 ms, or 3.6 periods, off the grid.
TEST_F(VideoWorkerTest, AnHourOfSamplesWithTheirVideoSignalStaysOnTheGrid)
{
    const double rate = 3600.0;
    ChannelInfos infos(1, rate, QStringLiteral("Video sensor"), 1);
    SteppedVideoWorker worker(m_sensor.get(), XJDataBuffer(1, 1), infos, 1000.0 / rate, -1);
    worker.setClock([this] { return m_now; });
    worker.setRunning();
    const GridRun run = runAnHourOnTheGrid(worker, *FakeNivora::instance(m_sensor->handle()), m_now, rate);
    EXPECT_GE(run.samples, quint64(rate * 3600.0));
    EXPECT_EQ(0u, run.outOfOrder);
    EXPECT_LT(run.worstMs, 1.0) << "at the end " << run.lastMs << " ms";
}

TEST_F(VideoWorkerTest, StopEndsTheWaitForValuesWithoutTimeout)
{
    QSignalSpy messages(m_worker.get(), &DAQWorkerBase::sendWorkerErrorMessage);
    const auto begin = std::chrono::steady_clock::now();
    // Started after begin was taken, so a wait that lasts until the stop measures at least 150 ms.
    // Up to the join no ASSERT may leave the test, because destroying a thread that is still
    // joinable ends the whole program.
    std::thread stopper([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        m_worker->stop();
    });
    m_worker->doWork();  // a video signal, no values: waits
    const auto waited = std::chrono::steady_clock::now() - begin;
    stopper.join();
    // Well below the wait's own time-out of 5 s, with room for a loaded machine.
    EXPECT_LT(waited, std::chrono::milliseconds(4500));
    EXPECT_GE(waited, std::chrono::milliseconds(150));
    // A stop is no error: each message the worker sent during the wait is reported as a failure
    // with its text.
    for (const QList<QVariant>& m : messages)
        ADD_FAILURE() << m.at(0).toString().toStdString();
    EXPECT_EQ(0u, m_worker->takeBuffer().sampleCount());
}

}  // namespace
