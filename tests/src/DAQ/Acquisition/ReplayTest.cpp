// Replaying the program's own recordings through the "File" pseudo sensor:
// values and times as written, the time columns, the recorded rate, a spoilt
// line and a missing file.
#include "AcquisitionTestSupport.h"

#include "DAQ/csvwriter.h"
#include "DAQ/daqworkersensor.h"
#include "DAQ/sensordaqhandler.h"
#include "General/ManagedSensorInstance.h"
#include "NivoraQt/SensorInstance.h"
#include "Support/ProgramTestSupport.h"

#include <QDateTime>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <cmath>
#include <memory>

namespace {

// Writes a recording with the program's CSVWriter, or a file by hand, and plays it back through
// the handler into a collecting sink. Since value() computes what a given sample of a channel
// holds, the tests can compare what the sink received with what was recorded. A test first makes
// the file, then calls replayHandler(), then startDAQ(), and waits for daqStopped, which comes by
// itself at the end of the file. The last part runs the replay worker directly on the test's
// thread, without a handler.
class ReplayTest : public AcquisitionTest {
protected:
    void SetUp() override
    {
        AcquisitionTest::SetUp();
        ASSERT_TRUE(m_dir.isValid());
        // The writer in record() is given the path without the ending; this is the name the
        // finished file has.
        m_path = m_dir.filePath("recording.csv");
        // Ten o'clock local time in the zone m_zone has set. The value is the time of sample 0 in
        // milliseconds and the base of the expected timestamps.
        m_start = double(QDateTime(QDate(2024, 3, 1), QTime(10, 0, 0), Qt::LocalTime).toMSecsSinceEpoch());
    }
    void TearDown() override
    {
        // The handler is null in a test that did not call replayHandler(). Otherwise the sink is
        // taken out while the handler still exists, that is before m_managed is reset.
        if (m_handler)
            m_handler->removeSink(&m_sink);
        m_managed.reset();
        AcquisitionTest::TearDown();
    }

    // Channel 1 as a bus float delivers it: recorded with the float's digits.
    static double value(int line, int channel)
    {
        // Channels 0 and 2 move in eighths, which six decimals hold exactly: sample 999 of channel
        // 2 is 124.875 + 2000 - 7.5 = 2117.375. Channel 1 is rounded to float first, so its digits
        // are those of the nearest float.
        return channel == 1 ? double(float(line * 0.01 + 3.3)) : line * 0.125 + channel * 1000.0 - 7.5;
    }

    // 1000 samples of three channels at 500 Hz, as the recorder writes them.
    void record(const QStringList& sensorItems = {"SensorTypeName:Model 40", "SerialNumber:1234"})
    {
        QObject owner;
        auto* writer = new CSVWriter(m_dir.filePath("recording"), &owner);
        writer->setSeparator(1);
        writer->setPrecisions({6, 6, 6});
        // Three header lines: sensor items, format, column titles. The titles hold three time
        // columns before the three values, and each value title carries its unit in brackets,
        // which the replay splits off again.
        writer->setHeader(
            {sensorItems,
             {"Separator:; ", "DecimalComma:0"},
             {"YYYY-MM-DD date", "DAQ-Time", "Epoch time (ms)", "Distance (mm)", "Intensity (%)", "Temperature (C)"}});
        writer->setChannelInfos(ChannelInfos(3, 500.0, "Model 40"));
        XJDataBuffer block(3, 0);
        for (int i = 0; i < 1000; ++i) {
            SignalSample s(3, 0);
            // Steps of 2 ms match the 500 Hz given to the channel description, so sample 999 lies
            // 1998 ms after the start.
            s.timestamp = m_start + 2.0 * i;
            for (int c = 0; c < 3; ++c)
                s.values[c] = value(i, c);
            block.appendSample(s);
        }
        writer->writeBuffer(block);
        ASSERT_TRUE(writer->writePending());
        writer->closePart();
        ASSERT_TRUE(QFile::exists(m_path));
    }

    // The path travels in the sensor's description and nothing is opened here, so this also works
    // when the file does not exist; the error then comes from startDAQ().
    SensorDAQHandler* replayHandler()
    {
        auto* wrapper = new NivoraQt::SensorInstance(NivoraQt::kProtocolFile);
        m_managed = std::make_unique<ManagedSensorInstance>(
            NivoraQt::SensorInfo({{"IP_FilePaths", m_path}, {"IP_Interface", "Protocol"}}, NivoraQt::kProtocolFile),
            wrapper, 0);
        m_handler = dynamic_cast<SensorDAQHandler*>(m_managed->getService<SignalOutputStream>());
        m_handler->addSink(&m_sink);
        return m_handler;
    }

    // Declared first, so the zone is set before the other members are built and stays until they
    // are gone.
    ScopedTimeZone m_zone{kBerlinTimeZone};
    QTemporaryDir m_dir;
    QString m_path;
    double m_start = 0.0;
    std::unique_ptr<ManagedSensorInstance> m_managed;
    // Not owned; it is fetched from m_managed and is valid as long as that is.
    SensorDAQHandler* m_handler = nullptr;
    CollectingSink m_sink;
};

TEST_F(ReplayTest, OwnRecordingReplaysAtItsRateWithEveryValue)
{
    record();
    SensorDAQHandler* handler = replayHandler();
    QSignalSpy stopped(handler, &SignalOutputStream::daqStopped);
    ASSERT_EQ(0, handler->startDAQ(0));
    // 1000 samples at 500 Hz last about two seconds, so the limit of 20 seconds leaves room for a
    // slow machine.
    ASSERT_TRUE(waitUntil([&] { return stopped.count() > 0; }, 20000));
    EXPECT_EQ(SensorService::Stopped, handler->state());

    EXPECT_EQ((QVector<int>{1, 2}), handler->timeColumns());
    const ChannelInfos infos = handler->channelInfos();
    EXPECT_DOUBLE_EQ(500.0, infos.dataRate());
    EXPECT_FALSE(infos.isLive());
    // 999 steps of 2 ms between the first and the last sample.
    EXPECT_NEAR(1998.0, infos.fixedTimeSpanMs(), 1e-3);
    ASSERT_EQ(3, infos.valueChannelCount());
    EXPECT_EQ(QStringLiteral("Distance"), infos.channelName(0));
    EXPECT_EQ(QStringLiteral("mm"), infos.channelUnitText(0));
    EXPECT_EQ(QStringLiteral("Model 40"), infos.name());

    ASSERT_EQ(1000u, m_sink.samples().size());
    for (int i = 0; i < 1000; ++i) {
        const SignalSample& s = m_sink.samples()[std::size_t(i)];
        ASSERT_NEAR(m_start + 2.0 * i, s.timestamp, 0.001) << i;
        ASSERT_EQ(3, s.valueCount) << i;
        for (int c = 0; c < 3; ++c)
            ASSERT_NEAR(value(i, c), s.values[c], 1e-6) << i << "/" << c;
        // Floats between 8 and 16 lie about 1e-6 apart, so the tolerance above could let a
        // neighbouring float pass. This comparison asks for the very same one.
        ASSERT_EQ(float(value(i, 1)), float(s.values[1])) << i << ": the float read back";
    }
}

TEST_F(ReplayTest, HeaderValuesWithLineBreaksTabsAndSeparatorsReplay)
{
    // A network sensor's command answer ends in CR LF inside its value.
    record({"SensorTypeName:QNW8940", "SA_CmdStr:OUTPUT RS422 ETHERNET\r\n", "SA_Text:a\tb; c\nd\re"});
    QFile file(m_path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    // A line break left raw inside a header value would begin a line with neither '#' nor the
    // date, and the replay would take it for data.
    for (const QByteArray& line : text.split('\n'))
        EXPECT_TRUE(line.isEmpty() || line.startsWith('#') || line.startsWith("2024-")) << line.toStdString();
    // Line breaks are written as backslash sequences, while the tab and the "; " inside a value
    // stay as they are.
    EXPECT_TRUE(text.contains("SA_CmdStr:OUTPUT RS422 ETHERNET\\r\\n; SA_Text:a\tb; c\\nd\\re\r\n"));

    SensorDAQHandler* handler = replayHandler();
    QSignalSpy stopped(handler, &SignalOutputStream::daqStopped);
    ASSERT_EQ(0, handler->startDAQ(0));
    ASSERT_TRUE(waitUntil([&] { return stopped.count() > 0; }, 20000));
    const ChannelInfos infos = handler->channelInfos();
    ASSERT_EQ(3, infos.valueChannelCount());
    EXPECT_EQ(QStringLiteral("Distance"), infos.channelName(0));
    EXPECT_EQ(QStringLiteral("Temperature"), infos.channelName(2));
    ASSERT_EQ(1000u, m_sink.samples().size());
    EXPECT_NEAR(value(999, 2), m_sink.samples().back().values[2], 1e-6);
}

TEST_F(ReplayTest, SpoiltLineIsReportedAndSkipped)
{
    record();
    SensorDAQHandler* handler = replayHandler();
    QSignalSpy stopped(handler, &SignalOutputStream::daqStopped);
    ASSERT_EQ(0, handler->startDAQ(0));
    ASSERT_TRUE(waitUntil([&] { return stopped.count() > 0; }, 20000));

    // The same worker replays the file again, now with line 20 spoilt.
    QFile file(m_path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Splitting at the line feed leaves a carriage return at the end of its line, so joining gives
    // back the same bytes except for the spoilt field.
    QList<QByteArray> lines = file.readAll().split('\n');
    file.close();
    const int spoilt = 20;  // file line number, from 1
    // Two characters behind the last semicolon the temperature begins. Its first three characters
    // are replaced, so 1993.250000 would become x?z3.250000: not a number, but still the same
    // count of columns.
    lines[spoilt - 1].replace(lines[spoilt - 1].lastIndexOf(';') + 2, 3, "x?z");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(lines.join('\n'));
    file.close();

    QSignalSpy messages(handler->worker(), &DAQWorkerBase::sendWorkerErrorMessage);
    // The sink still holds the samples of the first run, so the second is counted from here;
    // likewise the wait below asks for a second stop.
    const std::size_t before = m_sink.samples().size();
    ASSERT_EQ(0, handler->startDAQ(0));
    ASSERT_TRUE(waitUntil([&] { return stopped.count() > 1; }, 20000));
    ASSERT_EQ(1, messages.count());
    EXPECT_EQ(QStringLiteral("$ErrorConvert$ (Around line %1)").arg(spoilt), messages.at(0).at(0).toString());
    EXPECT_EQ(before + 999, m_sink.samples().size()) << "the replay goes on after the spoilt line";
}

// The replay worker run on this thread, noting the hand-overs made while it runs.
class HandOverProbe : public DAQWorkerProtocol {
public:
    using DAQWorkerProtocol::DAQWorkerProtocol;
    // Plain counters are enough, because the worker's start() is called directly and runs on the
    // thread that reads them.
    int handOvers = 0;
    std::size_t samples = 0;

protected:
    // Takes the buffer at the place where the worker would wait. Empty buffers are not counted, so
    // handOvers tells how often samples really came out during the run.
    void waitAfterWork() override
    {
        const XJDataBuffer taken = takeBuffer();
        if (taken.sampleCount() > 0) {
            ++handOvers;
            samples += taken.sampleCount();
        }
    }
};

TEST_F(ReplayTest, TimeStepsOfPicosecondsStillHandSamplesOverDuringTheRun)
{
    // A time column in ms with steps of 1e-12 ms, and the rate the handler
    // found in it: 40 ms hold more samples than an int counts, yet the
    // replay hands its samples over as it goes.
    const int lines = 150000;
    QFile file(m_path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // Fifteen decimals keep steps of 1e-12 apart; with fewer than twelve, neighbouring lines would
    // get equal times. At this spacing 40 ms span 4e13 samples, against an int's limit of
    // 2147483647.
    for (int i = 0; i < lines; ++i)
        file.write(QByteArray::number(i * 1e-12, 'f', 15) + "; " + QByteArray::number(i % 7) + "\n");
    file.close();

    HandOverProbe worker(nullptr, XJDataBuffer(1, 0), ChannelInfos(1, 1000.0, "Replay"), m_path, "; ", {}, 1e-9);
    worker.arm();
    // Returns after the whole file has been replayed, so the counters below are final.
    worker.start();
    // The first sample is handed over at once, the others in batches.
    EXPECT_GT(worker.handOvers, 1);
    // Samples of the last batch may still be in the buffer, so they are taken here and added;
    // together they must give the 150000 lines.
    EXPECT_EQ(std::size_t(lines), worker.samples + worker.takeBuffer().sampleCount());
}

TEST_F(ReplayTest, MissingFileIsRefused)
{
    SensorDAQHandler* handler = replayHandler();
    QSignalSpy started(handler, &SignalOutputStream::daqStarted);
    QSignalSpy stopped(handler, &SignalOutputStream::daqStopped);
    // record() was not called, so there is no file. The start fails with the file error, yet it
    // still signals a start and a stop once each, so a listener that switched on with the first is
    // switched off by the second.
    EXPECT_EQ(NivoraQt::kProtocolFileError, handler->startDAQ(0));
    EXPECT_EQ(1, started.count());
    EXPECT_EQ(1, stopped.count());
    EXPECT_EQ(nullptr, handler->worker());
    EXPECT_EQ(SensorService::Stopped, handler->state());
}

}  // namespace
