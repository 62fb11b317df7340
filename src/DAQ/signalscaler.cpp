/*
 * Applies a factor and an offset to each value channel on the way through the chain. A single
 * sample is copied, corrected and forwarded; a block goes on whole while both activity flags are
 * off and otherwise leaves as single samples. The setters derive the flags from the lists, and a
 * new description rebuilds the lists by channel name before it is stored and passed on.
 */
#include "DAQ/signalscaler.h"

#include <algorithm>
#include <cmath>

namespace SignalScalerDetail {

constexpr double kErrorValueLimit = -1e10;
// For factors this amounts to exact equality, since the doubles next to 1.0 are already at least
// 1.1e-16 away.
constexpr double kNeutralTolerance = 1e-16;

void fill(SignalScaler::ValueList& list, double value, int count)
{
    list.resize(count);
    std::fill(list.begin(), list.end(), value);
}

}  // namespace SignalScalerDetail

namespace SSD = SignalScalerDetail;

SignalScaler::SignalScaler(int channelCount)
{
    const int n = qMax(channelCount, 0);
    SSD::fill(m_factors, 1.0, n);
    SSD::fill(m_offsets, 0.0, n);
}

SignalScaler::~SignalScaler() = default;

bool SignalScaler::anyDiffers(const ValueList& list, double neutral)
{
    for (double value : list) {
        if (std::fabs(value - neutral) > SSD::kNeutralTolerance)
            return true;
    }
    return false;
}

void SignalScaler::setFactors(const ValueList& factors)
{
    m_factors = factors;
    m_scalingActive = anyDiffers(m_factors, 1.0);
}

void SignalScaler::setOffsets(const ValueList& offsets)
{
    m_offsets = offsets;
    m_offsetActive = anyDiffers(m_offsets, 0.0);
}

SignalSample SignalScaler::scaleSample(const SignalSample& sample) const
{
    SignalSample scaled(sample);
    const int count = qMin(qMin(int(scaled.valueCount), scaled.values.size()), m_offsets.size());
    const int factors = m_factors.size();
    double* values = scaled.values.data();
    for (int i = 0; i < count; ++i) {
        // With factor 25.4 and offset 1.0 a value of 2.0 becomes 51.8; an error value fails the
        // test and stays recognisable to later sinks.
        if (values[i] > SSD::kErrorValueLimit)
            values[i] = values[i] * (i < factors ? m_factors[i] : 1.0) + m_offsets[i];
    }
    return scaled;
}

void SignalScaler::writeSample(const SignalSample& sample)
{
    forwardSample(scaleSample(sample));
}

void SignalScaler::writeBuffer(const XJDataBuffer& buffer)
{
    if (!m_scalingActive && !m_offsetActive) {
        forwardBuffer(buffer);
        return;
    }
    for (auto it = buffer.begin(), end = buffer.end(); it != end; ++it)
        forwardSample(scaleSample(*it));
}

void SignalScaler::setChannelInfos(const ChannelInfos& channelInfos)
{
    if (!(channelInfos != m_channelInfos)) {
        SignalSampleSource::setChannelInfos(channelInfos);
        return;
    }
    const int newCount = qMax(channelInfos.valueChannelCount(), 0);
    const int oldCount = qMax(m_channelInfos.valueChannelCount(), 0);
    ValueList factors;
    ValueList offsets;
    SSD::fill(factors, 1.0, newCount);
    SSD::fill(offsets, 0.0, newCount);
    for (int i = 0; i < newCount; ++i) {
        const QString& name = channelInfos.channelName(i);
        // Among old channels of the same name the first one wins.
        for (int j = 0; j < oldCount; ++j) {
            if (m_channelInfos.channelName(j) != name)
                continue;
            // Only what the lists hold is carried over.
            if (j < m_factors.size())
                factors[i] = m_factors[j];
            if (j < m_offsets.size())
                offsets[i] = m_offsets[j];
            break;
        }
    }
    // The flags need no update: neutral lists stay neutral here, and a flag left on merely sends
    // blocks sample by sample.
    m_factors = factors;
    m_offsets = offsets;
    // Stored last, because the matching above still reads the old names.
    SignalSampleSource::setChannelInfos(channelInfos);
}
