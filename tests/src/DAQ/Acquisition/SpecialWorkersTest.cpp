// The LPA colour sensor's own clock and the pyrometers' loop maintenance.
#include "AcquisitionTestSupport.h"

#include "DAQ/daqworkersensor.h"
#include "NivoraQt/SensorInstance.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <memory>

namespace {

// Drives the LPA and pyrometer workers by hand against a fake driver, with no worker thread and no
// real time passing. A test opens a sensor, gives the worker a clock that reads m_now, calls
// prepareWork, then repeats: push values, advance m_now, call doWork, take the buffer. m_now must
// move before doWork, since the stamps are judged against the time of that read. The wrapper makes
// the three work steps callable from the tests. The loop maintenance tests reuse the fixture, but
// judge the commands the fake driver recorded instead of stamps.
template <class Worker>
class Stepped : public Worker {
public:
    using Worker::doWork;
    using Worker::finishWork;
    using Worker::prepareWork;
    using Worker::Worker;
};

class SpecialWorkersTest : public AcquisitionTest {
protected:
    // ASSERT_EQ returns from this helper only, so the test body goes on after a failed open.
    // Opening again replaces the former sensor; a worker built on that one holds a raw pointer to
    // it and has to be gone by then.
    void open(int type)
    {
        m_sensor = std::make_unique<NivoraQt::SensorInstance>(type);
        ASSERT_EQ(0, m_sensor->openSensor(QVariantMap{{"IP_Interface", "RS232"}}));
    }
    // Values are interleaved by channel: with two channels, six values make three samples. Needs
    // an open sensor, because the fake is looked up by its handle.
    void push(const std::vector<double>& values) { FakeNivora::instance(m_sensor->handle())->pushValues(values, 0.0); }
    // Takes the samples out of the worker, so each call sees only what came since the last one.
    std::vector<double> stamps(DAQWorkerBase& worker)
    {
        const XJDataBuffer taken = worker.takeBuffer();
        std::vector<double> out;
        for (quint64 i = 0; i < taken.sampleCount(); ++i)
            out.push_back(taken.timestampAt(i));
        return out;
    }

    // Outlives the workers, which are locals of the test bodies and are destroyed before the
    // fixture.
    std::unique_ptr<NivoraQt::SensorInstance> m_sensor;
    // Milliseconds. At this size neighbouring doubles lie 2^-12 ms (about 0.00024) apart, so a
    // tolerance of 1e-6 on stamps means exact equality.
    double m_now = 1.7e12;
};

TEST_F(SpecialWorkersTest, LpaFollowsTheSensorClockAcrossWraps)
{
    open(53);
    ChannelInfos infos(2, 500.0, QStringLiteral("LPA"));
    infos.setChannelName(0, "L");
    infos.setChannelName(1, "Timestamp");
    Stepped<DAQWorkerLPA> worker(m_sensor.get(), XJDataBuffer(2, 0), infos, 2.0, -1);
    worker.setClock([this] { return m_now; });
    worker.prepareWork();

    // The second value of each pair is the sensor's time in seconds, which wraps at 262.143. From
    // 262.142 to 0.001 is therefore 0.001 + 262.143 - 262.142 = 0.002 s, the same 2 ms step as
    // before the wrap.
    push({10, 262.140, 11, 262.142, 12, 0.001});
    m_now += 6.0;
    worker.doWork();
    const double t = m_now;
    const std::vector<double> first = stamps(worker);
    ASSERT_EQ(3u, first.size());
    EXPECT_NEAR(t - 4.0, first[0], 1e-6);
    EXPECT_NEAR(t - 2.0, first[1], 1e-6);
    EXPECT_NEAR(t, first[2], 1e-6);

    // 600 s later: two wraps of the sensor clock went by unseen.
    push({13, 0.003});
    m_now += 600000.0;
    worker.doWork();
    const std::vector<double> later = stamps(worker);
    ASSERT_EQ(1u, later.size());
    // The sensor time alone moved 2 ms, from 0.001 to 0.003. The 600000 ms between the reads hold
    // two whole wraps of 262143 ms, and the remaining 75714 ms are too short for a third.
    EXPECT_NEAR(t + 2.0 + 2 * 262143.0, later[0], 1e-6);
}

// A sensor clock that steps back at every second sample (stamps replayed
// over and over) counts a wrap each time, as the rule has it; the samples
// still keep the reads' times, never later, and once the sensor's times
// have run more than ten minutes away from the reads the run says so, once.
TEST_F(SpecialWorkersTest, LpaTimesRunningAwayFromTheClockAreReportedOnce)
{
    open(53);
    ChannelInfos infos(2, 10.0, QStringLiteral("LPA"));
    infos.setChannelName(0, "L");
    infos.setChannelName(1, "Timestamp");
    Stepped<DAQWorkerLPA> worker(m_sensor.get(), XJDataBuffer(2, 0), infos, 100.0, -1);
    worker.setClock([this] { return m_now; });
    QSignalSpy messages(&worker, &DAQWorkerBase::sendWorkerErrorMessage);
    worker.prepareWork();
    for (int b = 0; b < 6; ++b) {
        // Inside a batch the clock gains 100 ms; from the second batch on, its first stamp lies
        // 100 ms before the last one of the batch before, which reads as a wrap.
        push({1, 2.5, 2, 2.6});
        m_now += 200.0;
        worker.doWork();
        const std::vector<double> batch = stamps(worker);
        ASSERT_EQ(2u, batch.size()) << b;
        EXPECT_NEAR(m_now, batch[1], 1e-3) << "the wrap's 262 s ahead of the read taken back";
        EXPECT_NEAR(100.0, batch[1] - batch[0], 1e-3);
        // The steps back come at b = 1, 2 and 3; the message is due with the third and is not
        // repeated at b = 4 and 5.
        EXPECT_EQ(b < 3 ? 0 : 1, messages.count()) << b;
    }
    ASSERT_EQ(1, messages.count());
    EXPECT_TRUE(messages.at(0).at(0).toString().contains(QStringLiteral("away from the computer's clock")))
        << messages.at(0).at(0).toString().toStdString();
    worker.finishWork();
}

TEST_F(SpecialWorkersTest, LpaWithoutTimestampChannelKeepsTheGridAndSaysSoOnce)
{
    open(53);
    // No channel is named Timestamp here, so both columns are plain values and the stamps come
    // from the stated 1 ms period.
    ChannelInfos infos(2, 1000.0, QStringLiteral("LPA"));
    Stepped<DAQWorkerLPA> worker(m_sensor.get(), XJDataBuffer(2, 0), infos, 1.0, -1);
    worker.setClock([this] { return m_now; });
    QSignalSpy messages(&worker, &DAQWorkerBase::sendWorkerErrorMessage);
    worker.prepareWork();
    std::vector<double> all;
    for (int b = 0; b < 3; ++b) {
        push({1, 2, 3, 4, 5, 6});
        m_now += 3.0;
        worker.doWork();
        const std::vector<double> batch = stamps(worker);
        all.insert(all.end(), batch.begin(), batch.end());
    }
    ASSERT_EQ(9u, all.size());
    // Starting at 1 across all three batches also checks the joins between reads, not just the
    // spacing within one batch.
    for (std::size_t k = 1; k < all.size(); ++k)
        EXPECT_NEAR(1.0, all[k] - all[k - 1], 1e-6) << k;
    ASSERT_EQ(1, messages.count());
    EXPECT_EQ(QStringLiteral("Invalid data for tintPROBE LPA: no Timestamp channel available."),
              messages.at(0).at(0).toString());
    worker.finishWork();
    worker.prepareWork();
    push({1, 2});
    m_now += 1.0;
    worker.doWork();
    // The spy still holds the first run's message, so 2 means one more after the new prepareWork.
    EXPECT_EQ(2, messages.count()) << "once per run";
}

// The workers that take the sensor worker's grid as it is: the pyrometers'
// and the LPA's without its own clock.
TEST_F(SpecialWorkersTest, AnHourOfSamplesStaysOnTheGrid)
{
    // An hour makes 51,840,000 samples 0.069 ms apart. A tiny error in the period would add up
    // over that many steps, and the 1 ms limit is only about 14 samples wide.
    const double rate = 14400.0;
    {
        SCOPED_TRACE("pyrometer");
        open(49);
        Stepped<DAQWorkerBIJ> worker(m_sensor.get(), XJDataBuffer(1, 0), ChannelInfos(1, rate, "P"), 1000.0 / rate, -1);
        worker.setClock([this] { return m_now; });
        const GridRun run = runAnHourOnTheGrid(worker, *FakeNivora::instance(m_sensor->handle()), m_now, rate);
        EXPECT_GE(run.samples, quint64(rate * 3600.0));
        EXPECT_EQ(0u, run.outOfOrder);
        EXPECT_LT(run.worstMs, 1.0) << "at the end " << run.lastMs << " ms";
    }
    {
        SCOPED_TRACE("LPA without Timestamp channel");
        open(53);
        Stepped<DAQWorkerLPA> worker(m_sensor.get(), XJDataBuffer(2, 0), ChannelInfos(2, rate, "LPA"), 1000.0 / rate,
                                     -1);
        worker.setClock([this] { return m_now; });
        const GridRun run = runAnHourOnTheGrid(worker, *FakeNivora::instance(m_sensor->handle()), m_now, rate, 2);
        EXPECT_GE(run.samples, quint64(rate * 3600.0));
        EXPECT_EQ(0u, run.outOfOrder);
        EXPECT_LT(run.worstMs, 1.0) << "at the end " << run.lastMs << " ms";
    }
}

class LoopMaintenanceTest : public SpecialWorkersTest {
protected:
    // EXPECT_TRUE is used because ASSERT_TRUE cannot stand in a function that returns a value. The
    // file is closed when QFile goes out of scope, so the text is on disk before a worker opens
    // it. A second call overwrites the first file.
    QString writeFile(const QByteArray& text)
    {
        const QString path = m_dir.filePath("temperatures.csv");
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
        return path;
    }
    // Keeps the order in which the commands were sent and skips all other commands, so the tests
    // can compare the whole sequence.
    std::vector<std::pair<int, std::string>> configParameters()
    {
        std::vector<std::pair<int, std::string>> out;
        for (const FakeNivora::Command& c : FakeNivora::commands(m_sensor->handle())) {
            if (c.name == "Set_ConfigParameter")
                out.emplace_back(c.intOf("SP_ParameterID"), c.textOf("SP_Value"));
        }
        return out;
    }
    QTemporaryDir m_dir;
};

TEST_F(LoopMaintenanceTest, MissingColumnSelectsButStaysInactive)
{
    open(49);
    const QString path = writeFile("# Sorvex\n# Time; TAct; THead\n1; 800,0; 30,0\n");
    Stepped<DAQWorkerBIJ> worker(m_sensor.get(), XJDataBuffer(1, 0), ChannelInfos(1, 10.0, "P"), 100.0, -1);
    QSignalSpy stopped(&worker, &DAQWorkerBIJ::loopMaintenanceStopped);
    worker.onStartLoopMaintenance(path, 1);
    EXPECT_FALSE(worker.loopMaintenanceActive());
    EXPECT_EQ(1, stopped.count()) << "a feed that cannot start is reported as stopped";
    EXPECT_EQ(1, worker.columnIndex(0));
    EXPECT_EQ(-1, worker.columnIndex(1));
    EXPECT_EQ(2, worker.columnIndex(2));
    // Type 1 has no column in this header, yet its selection was already sent; only the feeding of
    // temperatures is held back.
    EXPECT_EQ((std::vector<std::pair<int, std::string>>{{50039, "1"}}), configParameters());
}

TEST_F(LoopMaintenanceTest, AStartWithoutProtocolIsReportedAsStopped)
{
    open(49);
    Stepped<DAQWorkerBIJ> worker(m_sensor.get(), XJDataBuffer(1, 0), ChannelInfos(1, 10.0, "P"), 100.0, -1);
    QSignalSpy stopped(&worker, &DAQWorkerBIJ::loopMaintenanceStopped);
    const QString noHeader = writeFile("1; 800\n");
    // Three ways to fail: no path, a file that does not exist, and a file whose first line is
    // data. Each start reports its own stop, hence the count of 3.
    for (const QString& path : {QString(), m_dir.filePath("missing.csv"), noHeader}) {
        worker.onStartLoopMaintenance(path, 0);
        EXPECT_FALSE(worker.loopMaintenanceActive()) << path.toStdString();
    }
    EXPECT_EQ(3, stopped.count());
    EXPECT_TRUE(configParameters().empty()) << "no type is selected without a header";
}

TEST_F(LoopMaintenanceTest, FeedsOneTemperaturePerPassWithValuesUntilTheEnd)
{
    open(49);
    const QString path = writeFile("# Sorvex\n# Time; Current Temperature (°C); TBox\n1; 812,5; 30\n2; 813; 31\n");
    Stepped<DAQWorkerBIJ> worker(m_sensor.get(), XJDataBuffer(1, 0), ChannelInfos(1, 10.0, "P"), 100.0, -1);
    worker.setClock([this] { return m_now; });
    QSignalSpy stopped(&worker, &DAQWorkerBIJ::loopMaintenanceStopped);
    // Started before prepareWork, so the feed has to survive the preparation of the run.
    worker.onStartLoopMaintenance(path, 0);
    ASSERT_TRUE(worker.loopMaintenanceActive());
    worker.prepareWork();
    worker.doWork();  // no values: nothing fed
    for (int pass = 0; pass < 3; ++pass) {
        push({1.0});
        m_now += 100.0;
        worker.doWork();
    }
    // The selection comes first, then one row per command, with the decimal comma of 812,5 turned
    // into a point. Three passes meet only two rows, so the feed has ended by the last one.
    EXPECT_EQ((std::vector<std::pair<int, std::string>>{{50039, "0"}, {50040, "812.5"}, {50040, "813"}}),
              configParameters());
    EXPECT_EQ(1, stopped.count());
    EXPECT_FALSE(worker.loopMaintenanceActive());
}

}  // namespace
