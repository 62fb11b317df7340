/*
 * Decides sample by sample, or for a block at once, what goes on to the sinks. PassFilter spends
 * an allowance, first the sample count and then the time span, and keeps the last time stamp so
 * that the span is charged by the gaps between samples. SignalSubSampler counts when its factor is
 * above 1 and otherwise walks a time grid, holding back the latest sample before a due time until
 * the next one shows which lies nearer. Both carry this state from one call to the next, so single
 * samples and blocks can be mixed.
 */
#include "DAQ/signalsubsampler.h"

#include <algorithm>

PassFilter::PassFilter() = default;

PassFilter::~PassFilter() = default;

void PassFilter::reset()
{
    m_lastSeenTimestamp = -1.0;
}

void PassFilter::setChannelInfos(const ChannelInfos& channelInfos)
{
    SignalSampleSource::setChannelInfos(channelInfos);
}

void PassFilter::writeSample(const SignalSample& sample)
{
    const double t = sample.timestamp;
    if (!m_enabled) {
        forwardSample(sample);
    } else if (m_samplesToPass > 0) {
        --m_samplesToPass;
        forwardSample(sample);
    } else if (m_timeToPassMs > 0.0) {
        // With 10 ms left and 100 seen last, samples at 104, 108 and 112 leave 6, 2 and -2 ms: all
        // three pass and the next is dropped.
        if (m_lastSeenTimestamp != -1.0)
            m_timeToPassMs -= t - m_lastSeenTimestamp;
        // The sample whose interval uses up the rest still passes.
        forwardSample(sample);
    }
    // Kept up to date while samples are dropped too, so that a span armed later is not charged for
    // the time before it.
    m_lastSeenTimestamp = t;
}

void PassFilter::writeBuffer(const XJDataBuffer& buffer)
{
    if (!m_enabled) {
        forwardBuffer(buffer);
        return;
    }
    const quint64 n = buffer.sampleCount();
    if (n == 0)
        return;
    if (m_samplesToPass > 0) {
        if (m_samplesToPass < n) {
            forwardBuffer(buffer.mid(0, m_samplesToPass));
            m_samplesToPass = 0;
        } else {
            forwardBuffer(buffer);
            m_samplesToPass -= n;
        }
    } else if (m_timeToPassMs > 0.0) {
        // The span counts from the last sample of the previous block, so the gap between two
        // blocks is charged as well.
        const double from = m_lastSeenTimestamp != -1.0 ? m_lastSeenTimestamp : buffer.firstTimestamp();
        const double span = buffer.lastTimestamp() - from;
        if (m_timeToPassMs >= span) {
            forwardBuffer(buffer);
            m_timeToPassMs -= span;
        } else {
            const double end = from + m_timeToPassMs;
            quint64 low = 0;
            quint64 high = n;
            // Finds the first sample at or after the end. With 10 ms left after 100 and samples at
            // 104, 108, 112 and 116 the end is 110 and low becomes 2, so three samples pass, as
            // they would one by one.
            while (low < high) {
                const quint64 middle = low + (high - low) / 2;
                if (buffer.timestampAt(middle) < end)
                    low = middle + 1;
                else
                    high = middle;
            }
            forwardBuffer(buffer.mid(0, low + 1));
            m_timeToPassMs = 0.0;
        }
    }
    m_lastSeenTimestamp = buffer.lastTimestamp();
}

SignalSubSampler::SignalSubSampler() = default;

SignalSubSampler::~SignalSubSampler() = default;

void SignalSubSampler::updateEnabled()
{
    m_enabled = m_factor > 1 || m_intervalMs > 0.0;
}

void SignalSubSampler::setFactor(int factor)
{
    m_holding = false;
    m_factor = factor;
    updateEnabled();
    reset();
}

void SignalSubSampler::setIntervalMs(double intervalMs)
{
    m_holding = false;
    m_intervalMs = intervalMs;
    updateEnabled();
    reset();
}

// A held sample is discarded here, not forwarded. A due time of 0.0 means that the grid has no
// anchor yet, so the next sample sets one.
void SignalSubSampler::reset()
{
    m_holding = false;
    m_nextDueTime = 0.0;
    m_dueIndex = 0;
    // So that the first sample after any change passes.
    m_counter = m_factor;
    m_heldSample = SignalSample();
}

void SignalSubSampler::setChannelInfos(const ChannelInfos& channelInfos)
{
    SignalSampleSource::setChannelInfos(channelInfos);
    reset();
}

bool SignalSubSampler::countStep()
{
    // With a factor of 3 the counter starts at 3: the first sample passes and sets it to 1, two
    // are dropped while it climbs back, and the fourth passes.
    if (m_counter < m_factor) {
        ++m_counter;
        return false;
    }
    m_counter = 1;
    return true;
}

void SignalSubSampler::advanceDueTime()
{
    // From the anchor, not by adding the interval: near 1.8e12 ms each
    // addition would round a fraction of a millisecond in it.
    m_nextDueTime = m_dueGrid.at(++m_dueIndex);
}

template <typename Fetch, typename Emit>
void SignalSubSampler::timeStep(double t, Fetch fetch, Emit pass)
{
    const double interval = m_intervalMs;
    // A sample before the previous grid point belongs to a point that has already been served.
    if (t < m_nextDueTime - interval)
        return;
    if (m_nextDueTime == 0.0) {
        // The grid is anchored here and only moves in whole intervals.
        pass(fetch());
        m_dueGrid.anchor(t, interval);
        m_dueIndex = 0;
        advanceDueTime();
        m_holding = false;
        return;
    }
    // With an interval of 100 and 1100 due, a held 1090 followed by 1130 is nearer (10 against
    // 30): it passes, 1200 becomes due and 1130 is held in turn. Had 1105 followed, that sample
    // would pass and the held one be dropped.
    if (m_holding) {
        const double d = t - m_nextDueTime;
        const double g = m_nextDueTime - m_heldSample.timestamp;
        if (d > 0.0 && d > g && interval > g) {
            pass(m_heldSample);
            advanceDueTime();
            m_heldSample = fetch();
        }
    }
    // Grid points inside a gap are skipped without output: with 1100 due and a sample at 1350 the
    // due time moves to 1300, and the sample passes for that point.
    while (t - interval >= m_nextDueTime)
        advanceDueTime();
    if (t < m_nextDueTime) {
        m_heldSample = fetch();
        m_holding = true;
        return;
    }
    // Ties go to the later sample.
    pass(fetch());
    advanceDueTime();
    m_holding = false;
}

void SignalSubSampler::writeSample(const SignalSample& sample)
{
    if (!m_enabled) {
        forwardSample(sample);
        return;
    }
    if (m_factor > 1) {
        if (countStep())
            forwardSample(sample);
        return;
    }
    timeStep(
        sample.timestamp, [&sample]() -> const SignalSample& { return sample; },
        [this](const SignalSample& passed) { forwardSample(passed); });
}

void SignalSubSampler::writeBuffer(const XJDataBuffer& buffer)
{
    if (!m_enabled) {
        forwardBuffer(buffer);
        return;
    }
    XJDataBuffer output(0, 0);
    // Sizes the columns, so that a block from which nothing passed still has its channels.
    output.setChannelInfos(buffer.channelInfos());
    const quint64 n = buffer.sampleCount();
    if (m_factor > 1) {
        for (quint64 i = 0; i < n; ++i) {
            if (countStep())
                output.appendSample(buffer[i]);
        }
    } else {
        for (quint64 i = 0; i < n; ++i) {
            // A sample held from an earlier block may be the first one to enter this output.
            timeStep(
                buffer.timestampAt(i), [&buffer, i]() { return buffer[i]; },
                [&output](const SignalSample& passed) { output.appendSample(passed); });
        }
    }
    forwardBuffer(output);
}
