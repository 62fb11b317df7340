// Shared pieces of the acquisition tests: a fresh fake driver, status bar and
// a private settings folder per test, a sink that keeps every sample it is handed, and
// waiting on a condition with a deadline.
#pragma once

#include "FakeNivora.h"

#include "DAQ/xjdatabuffer.h"
#include "General/StatusBar.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

class AcquisitionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        FakeNivora::reset();
        // The status bar is the process's one: a message an earlier test
        // left on display would hold off this test's for 301 ms.
        StatusBar::destroyInstance();
        // Each test process reads and writes settings of its own.
        ASSERT_TRUE(m_settingsDir.isValid());
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_settingsDir.path());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_settingsDir.path());
    }
    void TearDown() override { FakeNivora::reset(); }

    static void setWorkerSetting(const QString& key, const QVariant& value)
    {
        QSettings settings;
        settings.beginGroup(QStringLiteral("DAQWorker"));
        settings.setValue(key, value);
    }

private:
    QTemporaryDir m_settingsDir;
};

// Processes events until the condition holds or the time is up.
inline bool waitUntil(const std::function<bool()>& condition, int timeoutMs = 20000)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
    return true;
}

// Keeps every sample of every block, in order.
class CollectingSink : public SignalSampleSink {
public:
    void writeSample(const SignalSample& sample) override { m_samples.push_back(sample); }
    void writeBuffer(const XJDataBuffer& buffer) override
    {
        ++m_blocks;
        for (quint64 i = 0; i < buffer.sampleCount(); ++i)
            m_samples.push_back(buffer.sampleAt(i));
        if (onBlock)
            onBlock();
    }
    void setChannelInfos(const ChannelInfos& channelInfos) override
    {
        m_channelInfos = channelInfos;
        ++m_descriptions;
    }

    const std::vector<SignalSample>& samples() const { return m_samples; }
    int blocks() const { return m_blocks; }
    int descriptions() const { return m_descriptions; }
    const ChannelInfos& channelInfos() const { return m_channelInfos; }
    std::function<void()> onBlock;

private:
    std::vector<SignalSample> m_samples;
    ChannelInfos m_channelInfos;
    int m_blocks = 0;
    int m_descriptions = 0;
};

// How an hour of samples lay on a worker's time grid.
struct GridRun {
    quint64 samples = 0;
    // Samples whose value was not the next frame number.
    quint64 outOfOrder = 0;
    // The largest distance of a stamp from the first stamp + k / rate.
    double worstMs = 0.0;
    double lastMs = 0.0;
};

// A sensor on the test's clock makes frame k (every value k) k / rate s after
// the worker's preparation; the worker reads about every 5 ms, now and then
// later, and each read takes what the sensor made since the one before, as
// the driver hands it over. worker steps with doWork and prepareWork.
template <class Worker>
GridRun runAnHourOnTheGrid(Worker& worker, FakeNivora::Instance& fake, double& now, double rateHz, int channels = 1)
{
    GridRun run;
    const double start = now;
    worker.prepareWork();
    const double period = 1000.0 / rateHz;
    double sinceStart = 0.0;
    qint64 made = 0;
    double firstStamp = 0.0;
    XJDataBuffer taken;
    std::vector<double> values;
    for (quint32 read = 0; sinceStart < 3600000.0; ++read) {
        // 5 ms and what a pass takes; every 500th read a busy moment.
        sinceStart += 5.0 + double((read * 2654435761u) >> 22) / 700.0 + (read % 500 == 499 ? 40.0 : 0.0);
        now = start + sinceStart;
        const qint64 due = std::llround(sinceStart / period);
        values.clear();
        for (; made < due; ++made)
            values.insert(values.end(), std::size_t(channels), double(made));
        if (!values.empty())
            fake.pushValues(values, 0.0);
        worker.doWork();
        if (!worker.takeBufferInto(taken))
            continue;
        for (quint64 i = 0; i < taken.sampleCount(); ++i) {
            const double frame = taken.valueAt(i, 0);
            if (frame != double(run.samples))
                ++run.outOfOrder;
            const double stamp = taken.timestampAt(i);
            if (run.samples == 0)
                firstStamp = stamp;
            run.lastMs = stamp - (firstStamp + frame * period);
            run.worstMs = std::max(run.worstMs, std::fabs(run.lastMs));
            ++run.samples;
        }
    }
    return run;
}
