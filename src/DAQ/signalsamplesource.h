// The signal chain: a source hands samples, blocks of samples and the stream
// description to every sink registered with it; a filter is a source and a
// sink at once and sits between two of them.
//
// Threads: none of its own. Everything that changes or drives a chain runs in
// the thread that forwards the acquisition's blocks (the GUI thread); a sink
// that hands data to another thread guards that hand-over itself.
// Ownership: sinks are not owned; whoever registers a sink removes it before
// destroying it.
#pragma once

#include "DAQ/xjdatabuffer.h"

#include <QByteArray>
#include <QSet>

class SignalSampleSource {
public:
    SignalSampleSource();
    virtual ~SignalSampleSource();

    // A present sink stays once but is told the description again.
    void addSink(SignalSampleSink* sink);
    int removeSink(SignalSampleSink* sink);
    void removeAllSinks();

    // Stores the description and passes it to every sink.
    void setChannelInfos(const ChannelInfos& channelInfos);
    // An empty description; the sinks keep theirs.
    void resetChannelInfos();
    ChannelInfos channelInfos() const { return m_channelInfos; }

    void forwardSample(const SignalSample& sample);
    // Empty blocks too: each sink decides.
    void forwardBuffer(const XJDataBuffer& buffer);
    void forwardFlush();

    QByteArray name() const { return m_name; }
    void setName(const QByteArray& name) { m_name = name; }

    int sinkCount() const { return m_sinks.size(); }

protected:
    ChannelInfos m_channelInfos;

private:
    QSet<SignalSampleSink*> m_sinks;
    QByteArray m_name;
};

class SignalSampleFilter : public SignalSampleSource, public SignalSampleSink {
public:
    ~SignalSampleFilter() override;
    // Drops accumulated state (windows, counters), keeps the configuration.
    virtual void reset();
};
