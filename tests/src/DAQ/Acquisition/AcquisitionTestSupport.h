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
