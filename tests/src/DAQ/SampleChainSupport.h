// Samples, blocks and a recording sink for the tests of the signal chain.
#pragma once

#include "DAQ/xjdatabuffer.h"

#include <QByteArray>

#include <initializer_list>
#include <vector>

namespace SampleChainSupport {

inline SignalSample sample(double time, std::initializer_list<double> values,
                           std::initializer_list<QByteArray> blocks = {})
{
    SignalSample s(int(values.size()), int(blocks.size()));
    s.timestamp = time;
    int i = 0;
    for (double value : values)
        s.values[i++] = value;
    int a = 0;
    for (const QByteArray& block : blocks) {
        s.arrays[a].clear();
        s.arrays[a].append(block.constData(), block.size());
        ++a;
    }
    return s;
}

inline std::vector<double> valuesOf(const SignalSample& s)
{
    return std::vector<double>(s.values.begin(), s.values.begin() + s.valueCount);
}

// Samples at the given times, one value channel holding time * 10.
inline XJDataBuffer blockAt(std::initializer_list<double> times, int channels = 1)
{
    XJDataBuffer buffer(channels, 0);
    for (double t : times) {
        SignalSample s(channels, 0);
        s.timestamp = t;
        for (int c = 0; c < channels; ++c)
            s.values[c] = t * 10 + c;
        buffer.appendSample(s);
    }
    return buffer;
}

inline std::vector<double> timesOf(const XJDataBuffer& buffer)
{
    std::vector<double> times;
    for (quint64 i = 0; i < buffer.sampleCount(); ++i)
        times.push_back(buffer.timestampAt(i));
    return times;
}

// Keeps everything that reaches it: single samples, blocks (which it
// records whole, so it overrides the default), descriptions.
class RecordingSink : public SignalSampleSink {
public:
    void writeSample(const SignalSample& s) override { samples.push_back(s); }
    void writeBuffer(const XJDataBuffer& buffer) override
    {
        blocks.push_back(buffer);
        blockAddresses.push_back(&buffer);
    }
    void setChannelInfos(const ChannelInfos& channelInfos) override
    {
        description = channelInfos;
        ++descriptions;
    }
    void flush() override { ++flushes; }

    std::vector<double> sampleTimes() const
    {
        std::vector<double> times;
        for (const SignalSample& s : samples)
            times.push_back(s.timestamp);
        return times;
    }
    // Times of single samples and of every sample of every block, in order
    // of arrival of each kind (tests use one kind at a time).
    std::vector<double> blockTimes() const
    {
        std::vector<double> times;
        for (const XJDataBuffer& b : blocks) {
            const std::vector<double> part = timesOf(b);
            times.insert(times.end(), part.begin(), part.end());
        }
        return times;
    }

    std::vector<SignalSample> samples;
    std::vector<XJDataBuffer> blocks;
    std::vector<const XJDataBuffer*> blockAddresses;
    ChannelInfos description;
    int descriptions = 0;
    int flushes = 0;
};

}  // namespace SampleChainSupport
