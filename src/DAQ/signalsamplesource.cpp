/*
 * Fans samples, blocks, flushes and the stream description out to the registered sinks by direct
 * calls in the caller's thread. A sink is told the stored description as it is added, so it knows
 * the channels before the first sample. The set has no order: no sink may count on being served
 * before another.
 */
#include "DAQ/signalsamplesource.h"

SignalSampleSource::SignalSampleSource() : m_channelInfos(0, 0.0, QString(), 0) {}

SignalSampleSource::~SignalSampleSource() = default;

void SignalSampleSource::addSink(SignalSampleSink* sink)
{
    m_sinks.insert(sink);
    sink->setChannelInfos(m_channelInfos);
}

int SignalSampleSource::removeSink(SignalSampleSink* sink)
{
    return m_sinks.remove(sink) ? 1 : 0;
}

void SignalSampleSource::removeAllSinks()
{
    m_sinks.clear();
}

void SignalSampleSource::setChannelInfos(const ChannelInfos& channelInfos)
{
    if (&channelInfos != &m_channelInfos)
        m_channelInfos = channelInfos;
    // A sink must not add or remove sinks from inside this call, as the set is being walked.
    for (SignalSampleSink* sink : qAsConst(m_sinks))
        sink->setChannelInfos(channelInfos);
}

void SignalSampleSource::resetChannelInfos()
{
    m_channelInfos = ChannelInfos(0, 0.0, QString(), 0);
}

void SignalSampleSource::forwardSample(const SignalSample& sample)
{
    for (SignalSampleSink* sink : qAsConst(m_sinks))
        sink->writeSample(sample);
}

void SignalSampleSource::forwardBuffer(const XJDataBuffer& buffer)
{
    for (SignalSampleSink* sink : qAsConst(m_sinks))
        sink->writeBuffer(buffer);
}

void SignalSampleSource::forwardFlush()
{
    for (SignalSampleSink* sink : qAsConst(m_sinks))
        sink->flush();
}

SignalSampleFilter::~SignalSampleFilter() = default;

void SignalSampleFilter::reset() {}
