// Linear correction per value channel: v * factor(i) + offset(i). The
// measurement page converts lengths to the display unit with it; the
// mastering filter manages its offsets. Error values (at or below -1e10)
// pass unchanged. Runs in the chain's thread; no lock.
#pragma once

#include "DAQ/signalsamplesource.h"

#include <QVarLengthArray>

class SignalScaler : public SignalSampleFilter {
public:
    // Up to 256 channels need no heap.
    using ValueList = QVarLengthArray<double, 256>;

    explicit SignalScaler(int channelCount);
    ~SignalScaler() override;

    void setFactors(const ValueList& factors);
    virtual void setOffsets(const ValueList& offsets);
    const ValueList& factors() const { return m_factors; }
    const ValueList& offsets() const { return m_offsets; }
    bool isScalingActive() const { return m_scalingActive; }
    bool isOffsetActive() const { return m_offsetActive; }

    // Over the offsets' length; a channel beyond the factors takes 1.0.
    SignalSample scaleSample(const SignalSample& sample) const;

    void writeSample(const SignalSample& sample) override;
    // Neutral lists pass the block itself; else its samples leave one by one.
    void writeBuffer(const XJDataBuffer& buffer) override;
    // Factors and offsets follow their channels by name; new ones are neutral.
    void setChannelInfos(const ChannelInfos& channelInfos) override;

protected:
    static bool anyDiffers(const ValueList& list, double neutral);

    ValueList m_factors;
    ValueList m_offsets;
    bool m_scalingActive = false;
    bool m_offsetActive = false;
};
