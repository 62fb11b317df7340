/*
 * Brings selected channels to their set points through offsets that the scaler base applies to the
 * stream. writeSample and writeBuffer keep the latest input as it was before scaling;
 * applyMastering takes the difference between set point and that input and hands the offsets to
 * the base. The state of each channel lives in a record that is sized on demand and follows the
 * channel description.
 */
#include "DAQ/signalmasteringfilter.h"

namespace SignalMasteringFilterDetail {

// Serves both as the mark of a missing set point and as the limit at or below which an input is an
// error.
constexpr double kUnset = -1e10;

}  // namespace SignalMasteringFilterDetail

namespace SMD = SignalMasteringFilterDetail;

SignalMasteringFilter::SignalMasteringFilter() : SignalScaler(0) {}

SignalMasteringFilter::~SignalMasteringFilter() = default;

bool SignalMasteringFilter::sizeSettingsFor(int channel)
{
    const int count = m_channelInfos.valueChannelCount();
    if (channel < 0 || channel >= count)
        return false;
    m_settings.resize(count);
    return true;
}

// The first set point of a channel whose offset was restored counts as the applied one. After
// that, with 5.0 applied, setting 6.0 adds SetPointChanged and going back to 5.0 clears it.
void SignalMasteringFilter::setSetPoint(int channel, double value)
{
    if (!sizeSettingsFor(channel))
        return;
    MasteringSettings& record = m_settings[channel];
    if (record.setPoint <= SMD::kUnset) {
        record.setPoint = value;
        if (record.state & Applied)
            record.appliedSetPoint = value;
    } else if (record.state == (Selected | Applied) && value != record.setPoint) {
        record.state |= SetPointChanged;
        record.setPoint = value;
    } else {
        if ((record.state & SetPointChanged) && value == record.appliedSetPoint)
            record.state &= ~SetPointChanged;
        record.setPoint = value;
    }
}

void SignalMasteringFilter::toggleMastering(int channel)
{
    if (!sizeSettingsFor(channel))
        return;
    // Flips the selection only; an offset in force stays until it is reset or replaced.
    m_settings[channel].state ^= Selected;
}

void SignalMasteringFilter::applyMastering()
{
    if (!m_latestInput)
        return;
    const int n = qMax(m_channelInfos.valueChannelCount(), 0);
    // Starts from the offsets in force, so channels skipped below keep theirs.
    ValueList offsets(m_offsets);
    const int known = offsets.size();
    offsets.resize(n);
    for (int i = known; i < n; ++i)
        offsets[i] = 0.0;
    const int values = qMin(int(m_latestInput->valueCount), m_latestInput->values.size());
    for (int i = 0; i < qMin(n, m_settings.size()); ++i) {
        MasteringSettings& record = m_settings[i];
        // Without a set point the offset would turn every value into an
        // error code.
        if (!(record.state & Selected) || record.setPoint <= SMD::kUnset || i >= values)
            continue;
        const double v = m_latestInput->values[i];
        if (!(v > SMD::kUnset))
            continue;
        // The stored input is unscaled, so mastering again replaces the offset instead of adding
        // to it: set point 10 and input 12 give -2, a later input of 12.5 gives -2.5.
        offsets[i] = record.setPoint - v;
        record.state = Selected | Applied;
        record.appliedSetPoint = record.setPoint;
        record.appliedOffset = offsets[i];
    }
    // Calls the base directly, because the override would mark a deselected channel with a
    // non-zero offset as selected again.
    SignalScaler::setOffsets(offsets);
}

void SignalMasteringFilter::resetMastering()
{
    const int n = qMax(m_channelInfos.valueChannelCount(), 0);
    m_settings.resize(n);
    for (MasteringSettings& record : m_settings) {
        record.state = 0;
        record.appliedSetPoint = SMD::kUnset;
    }
    ValueList zeros;
    zeros.resize(n);
    std::fill(zeros.begin(), zeros.end(), 0.0);
    setOffsets(zeros);
}

// A zero offset leaves the state bits alone, which is why resetMastering clears them itself.
void SignalMasteringFilter::setOffsets(const ValueList& offsets)
{
    SignalScaler::setOffsets(offsets);
    m_settings.resize(offsets.size());
    for (int i = 0; i < offsets.size(); ++i) {
        m_settings[i].appliedOffset = offsets[i];
        if (anyDiffers(ValueList{offsets[i]}, 0.0))
            m_settings[i].state = Selected | Applied;
    }
}

// The reference must not be held across a call that resizes the records.
SignalMasteringFilter::MasteringSettings& SignalMasteringFilter::masteringSettingsAt(int channel)
{
    MasteringSettings& record = m_settings[channel];
    record.state &= ~SetPointChanged;
    return record;
}

void SignalMasteringFilter::writeSample(const SignalSample& sample)
{
    if (m_latestInput)
        *m_latestInput = sample;
    else
        m_latestInput = std::make_unique<SignalSample>(sample);
    forwardSample(scaleSample(sample));
}

void SignalMasteringFilter::writeBuffer(const XJDataBuffer& buffer)
{
    // An empty buffer leaves the earlier input in place for mastering.
    if (!buffer.isEmpty()) {
        if (!m_latestInput)
            m_latestInput = std::make_unique<SignalSample>();
        buffer.getLatestSample(*m_latestInput);
    }
    SignalScaler::writeBuffer(buffer);
}

void SignalMasteringFilter::setChannelInfos(const ChannelInfos& channelInfos)
{
    // Done ahead of the base call, while m_channelInfos still has the old names. A channel with a
    // new name gets a default record.
    if (channelInfos != m_channelInfos) {
        const int count = qMax(channelInfos.valueChannelCount(), 0);
        const int oldCount = qMin(qMax(m_channelInfos.valueChannelCount(), 0), m_settings.size());
        QVector<MasteringSettings> settings(count);
        for (int i = 0; i < count; ++i) {
            const QString& name = channelInfos.channelName(i);
            for (int j = 0; j < oldCount; ++j) {
                if (m_channelInfos.channelName(j) == name) {
                    settings[i] = m_settings[j];
                    break;
                }
            }
        }
        m_settings = settings;
    }
    SignalScaler::setChannelInfos(channelInfos);
}
