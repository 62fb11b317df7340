// Two gates of the chain that pass or drop whole samples and never change
// values. PassFilter is the user's trigger: enabled, it passes nothing until
// armed with a number of samples or a span of time. SignalSubSampler thins
// the stream to every N-th sample, or to the sample nearest to each point of
// a regular time grid. Runs in the chain's thread; no lock.
#pragma once

#include "DAQ/samplegrid.h"
#include "DAQ/signalsamplesource.h"

#include <limits>

class PassFilter : public SignalSampleFilter {
public:
    static constexpr quint64 kUnlimited = std::numeric_limits<quint64>::max();

    PassFilter();
    ~PassFilter() override;

    void setEnabled(bool enabled) { m_enabled = enabled; }
    bool isEnabled() const { return m_enabled; }
    // Assigned, not added: arming again restarts the shot.
    void setSamplesToPass(quint64 count) { m_samplesToPass = count; }
    quint64 samplesToPass() const { return m_samplesToPass; }
    void setTimeToPassMs(double ms) { m_timeToPassMs = ms; }
    double timeToPassMs() const { return m_timeToPassMs; }
    double lastSeenTimestamp() const { return m_lastSeenTimestamp; }

    // Forgets the last time stamp seen; the counters stay.
    void reset() override;
    void writeSample(const SignalSample& sample) override;
    void writeBuffer(const XJDataBuffer& buffer) override;
    void setChannelInfos(const ChannelInfos& channelInfos) override;

private:
    bool m_enabled = false;
    quint64 m_samplesToPass = 0;
    double m_timeToPassMs = 0.0;
    double m_lastSeenTimestamp = -1.0;
};

class SignalSubSampler : public SignalSampleFilter {
public:
    SignalSubSampler();
    ~SignalSubSampler() override;

    // Above 1: one sample of every factor passes.
    void setFactor(int factor);
    // With a factor of 1 or less: one sample per interval.
    void setIntervalMs(double intervalMs);
    int factor() const { return m_factor; }
    double intervalMs() const { return m_intervalMs; }
    bool isEnabled() const { return m_enabled; }

    // Restarts the counting and the time grid.
    void reset() override;
    void writeSample(const SignalSample& sample) override;
    // Forwards a block also when nothing of it passed.
    void writeBuffer(const XJDataBuffer& buffer) override;
    void setChannelInfos(const ChannelInfos& channelInfos) override;

private:
    void updateEnabled();
    bool countStep();
    // One time-grid step for a sample at t; fetch() builds the sample only
    // when it passes or is held, pass() takes what passes.
    template <typename Fetch, typename Emit>
    void timeStep(double t, Fetch fetch, Emit pass);
    // The next point of the time grid becomes due.
    void advanceDueTime();

    bool m_enabled = false;
    int m_factor = 0;
    double m_intervalMs = 0.0;
    int m_counter = 0;
    double m_nextDueTime = 0.0;
    // The due times: point k of this grid, anchored at the first passed
    // sample; m_nextDueTime is its point m_dueIndex.
    SampleGrid m_dueGrid;
    qint64 m_dueIndex = 0;
    SignalSample m_heldSample;
    bool m_holding = false;
};
