// Mastering: a selected channel's current value is turned into its set point
// by an offset that is then added to every later value of the channel. The
// offsets are those of the scaler base; its factors stay 1.0. Runs in the
// chain's thread; no lock.
#pragma once

#include "DAQ/signalscaler.h"

#include <QMetaType>
#include <QVector>

#include <memory>

class SignalMasteringFilter : public SignalScaler {
public:
    // State bits: selected, offset applied, set point changed since.
    enum StateBit : qint32 {
        Selected = 0x1,
        Applied = 0x2,
        SetPointChanged = 0x4,
    };

    struct MasteringSettings {
        qint32 state = 0;
        qint32 reserved = 0;
        double setPoint = -1e10;
        double appliedSetPoint = -1e10;
        double appliedOffset = -1e10;
    };

    SignalMasteringFilter();
    ~SignalMasteringFilter() override;

    // Both ignore an index outside the value channels.
    void setSetPoint(int channel, double value);
    void toggleMastering(int channel);
    // Master now: selected channels with a set point and a valid latest value.
    void applyMastering();
    // Unmarks every channel and removes every offset; set points stay.
    void resetMastering();
    // Restores offsets: a non-zero one marks its channel mastered.
    void setOffsets(const ValueList& offsets) override;

    const QVector<MasteringSettings>& masteringSettings() const { return m_settings; }
    // Clears the set-point-changed bit first; index below the record count.
    MasteringSettings& masteringSettingsAt(int channel);
    bool hasLatestInput() const { return m_latestInput != nullptr; }

    void writeSample(const SignalSample& sample) override;
    void writeBuffer(const XJDataBuffer& buffer) override;
    // Records follow their channels by name.
    void setChannelInfos(const ChannelInfos& channelInfos) override;

private:
    bool sizeSettingsFor(int channel);

    std::unique_ptr<SignalSample> m_latestInput;
    QVector<MasteringSettings> m_settings;
};

// Carried by the sidebars' signals (a vector of records).
Q_DECLARE_METATYPE(SignalMasteringFilter::MasteringSettings)
