// An acquisition stream for tests of the recording: no sensor,
// no worker; while started it forwards a block of generated samples every
// 30 ms (as the acquisition handler does), and counts what it forwarded.
#pragma once

#include "DAQ/sensordaqhandler.h"

#include <QTimer>

#include <functional>

class GeneratingStream : public SignalOutputStream {
public:
    // A block of `perBlock` samples, `channels` value channels; sample n has
    // the time stamp start + n * stepMs and the values n + c / 10.
    explicit GeneratingStream(int channels = 2, int perBlock = 30, double stepMs = 1.0, double startMs = 1.7e12)
        : SignalOutputStream(nullptr), m_channels(channels), m_perBlock(perBlock), m_stepMs(stepMs), m_startMs(startMs)
    {
        ChannelInfos description(channels, 1000.0 / stepMs, QStringLiteral("test stream"));
        for (int c = 0; c < channels; ++c) {
            description.setChannelName(c, QStringLiteral("Distance %1").arg(c + 1));
            description.setOriginalUnitText(c, QStringLiteral("mm"));
            description.setChannelUnitText(c, QStringLiteral("mm"));
            description.setMajorSignal(c, true);
        }
        setChannelInfos(description);
        m_timer.setInterval(30);
        QObject::connect(&m_timer, &QTimer::timeout, [this]() { forwardOneBlock(); });
    }

    int startService() override { return 0; }
    void stopService() override { stopDAQ(); }
    int startDAQ(int) override
    {
        if (m_state == Running)
            return 0;
        ++starts;
        emit daqStarted();
        setState(Running);
        m_timer.start();
        return 0;
    }
    void stopDAQ() override
    {
        m_timer.stop();
        if (m_state == Running) {
            emit daqStopped();
            setState(Stopped);
        }
    }
    void setDisplayUnit(int, bool) override {}
    void setIntermediateChannelsMode(int, int) override {}

    void forwardOneBlock()
    {
        XJDataBuffer block(m_channels, 0);
        for (int i = 0; i < m_perBlock; ++i, ++forwarded) {
            SignalSample s(m_channels, 0);
            s.timestamp = m_startMs + double(forwarded) * m_stepMs;
            for (int c = 0; c < m_channels; ++c)
                s.values[c] = double(forwarded) + c / 10.0;
            block.appendSample(s);
        }
        forwardBuffer(block);
        emit samplesAvailable();
    }

    qint64 forwarded = 0;
    int starts = 0;

private:
    int m_channels;
    int m_perBlock;
    double m_stepMs;
    double m_startMs;
    QTimer m_timer;
};
