// The video page's region and threshold traffic: command and parameter
// names per video channel, percent to sensor units and back, the check of
// edited regions, and the answers taken apart. Everything goes out through
// the command pipeline and comes back as its answers.
#include "Dialogs/VideoDAQ/DialogVideoDisplayPlugin.h"

#include "Dialogs/VideoDAQ/videodaqview.h"

#include "Flankpanes/VideoRoiControl/videoroicontrol.h"

#include "NivoraQt/SensorInstance.h"

// The suffix goes into command and parameter names alike, so both must be built through this
// method to match. Channel 1 of a sensor with two video channels gives "_Ch2", while a sensor with
// one channel gives an empty suffix.
QString DialogVideoDisplayPlugin::channelSuffix(int channel) const
{
    // Names carry the channel (from 1) only on sensors with several.
    return videoChannelCount() > 1 ? QStringLiteral("_Ch%1").arg(channel + 1) : QString();
}

// Rounds to the nearest unit of the sensor's range: with a roiMax of 1023, 50 percent is 511.5 and
// becomes 512. Without a sensor or a positive range the result is 0, which convertRegions reads as
// a switched-off region end.
int DialogVideoDisplayPlugin::toSensorUnits(double percent) const
{
    const int limit = sensor() ? sensor()->roiMax() : 0;
    return limit > 0 ? qRound(percent / 100.0 * limit) : 0;
}

// An empty result tells the caller to send nothing. With "ROI" as the sensor's command and channel
// 1 of several, the result is "Get_ROI_Ch2", the form onReceiveNivoraCommandAnswer takes apart
// again.
QString DialogVideoDisplayPlugin::roiReadCommand(int channel) const
{
    const QString command = sensor() ? sensor()->roiCommand() : QString();
    return command.isEmpty() ? QString() : QStringLiteral("Get_") + command + channelSuffix(channel);
}

QString DialogVideoDisplayPlugin::thresholdReadCommand(int channel) const
{
    const QString command = sensor() ? sensor()->thresholdCommand() : QString();
    return command.isEmpty() ? QString() : QStringLiteral("Get_") + command + channelSuffix(channel);
}

// Adds a start and an end parameter per region to the caller's map and returns the command to send
// with it. The values pass through toSensorUnits just as in convertRegions, so what is sent equals
// what was checked.
QString DialogVideoDisplayPlugin::roiWriteCommand(const QVector<QPair<double, double>>& values, int channel,
                                                  QVariantMap& parameters) const
{
    NivoraQt::SensorInstance* instance = sensor();
    const QString command = instance ? instance->roiCommand() : QString();
    const QVector<QPair<QString, QString>> names = instance ? instance->roiParameters() : decltype(names)();
    // Values and names are paired by position, so their counts must agree. On a mismatch the map
    // stays untouched and the empty command stops the write.
    if (command.isEmpty() || values.size() != names.size())
        return QString();
    const QString suffix = channelSuffix(channel);
    for (int r = 0; r < names.size(); ++r) {
        parameters.insert(QStringLiteral("SP_") + names[r].first + suffix, toSensorUnits(values[r].first));
        parameters.insert(QStringLiteral("SP_") + names[r].second + suffix, toSensorUnits(values[r].second));
    }
    return QStringLiteral("Set_") + command + suffix;
}

// Needs both a command and a parameter name from the sensor. parameterName is set only on success,
// so callers must test the returned command before using it.
QString DialogVideoDisplayPlugin::thresholdWriteCommand(int channel, QString& parameterName) const
{
    NivoraQt::SensorInstance* instance = sensor();
    if (!instance || instance->thresholdCommand().isEmpty() || instance->thresholdParameter().isEmpty())
        return QString();
    parameterName = QStringLiteral("SP_") + instance->thresholdParameter() + channelSuffix(channel);
    return QStringLiteral("Set_") + instance->thresholdCommand() + channelSuffix(channel);
}

QString DialogVideoDisplayPlugin::appliedSettingName(const QString& action, int channel) const
{
    return videoChannelCount() > 1 ? tr("%1, channel %2").arg(action).arg(channel + 1) : action;
}

// The values do not come back from this call: the answer arrives later in
// onReceiveNivoraCommandAnswer, which hands it to readRegionAnswer.
void DialogVideoDisplayPlugin::requestRoiValues(int channel, const QString& userName)
{
    const QString command = roiReadCommand(channel);
    if (!command.isEmpty())
        emit addNivoraCmdToPipeline(QVariantMap(), command, userName);
}

void DialogVideoDisplayPlugin::requestThresholdValue(int channel, const QString& userName)
{
    const QString command = thresholdReadCommand(channel);
    if (!command.isEmpty())
        emit addNivoraCmdToPipeline(QVariantMap(), command, userName);
}

// Walks through the video channels and asks for what the sensor supports, regions before the
// threshold. userName stays empty because no user action stands behind these reads.
void DialogVideoDisplayPlugin::requestAllVideoControlValues()
{
    NivoraQt::SensorInstance* instance = sensor();
    if (!instance)
        return;
    for (int c = 0; c < videoChannelCount(); ++c) {
        if (instance->supportsRoi())
            requestRoiValues(c);
        if (instance->supportsThreshold())
            requestThresholdValue(c);
    }
}

void DialogVideoDisplayPlugin::updateVideoControls(int channel)
{
    NivoraQt::SensorInstance* instance = sensor();
    if (instance && instance->supportsRoi())
        requestRoiValues(channel);
    if (instance && instance->supportsThreshold())
        requestThresholdValue(channel);
}

// The threshold goes out as given, without the percent conversion that regions get.
void DialogVideoDisplayPlugin::onChangeThreshold(double threshold, int channelIndex)
{
    QString parameter;
    const QString command = thresholdWriteCommand(channelIndex, parameter);
    if (command.isEmpty())
        return;
    // Warnings of the write and of its read-back name what the user did.
    const QString applied = appliedSettingName(tr("Apply threshold"), channelIndex);
    emit addNivoraCmdToPipeline(QVariantMap{{parameter, threshold}}, command, applied);
    // Sent after the write, so that the view and the sidebar take the value the sensor reports
    // instead of the one typed in.
    requestThresholdValue(channelIndex, applied);
}

// Pairs missing from values count as (0, 0), and pairs beyond n are ignored. In sensor units (100,
// 200), (201, 300) passes, whereas (100, 200), (200, 300) touches and (0, 0), (100, 200) starts
// after a switched-off region, so both are refused. After a refusal out holds just the pairs up to
// the refused one.
bool DialogVideoDisplayPlugin::convertRegions(const QVector<QPair<double, double>>& values, int n,
                                              QVector<QPair<int, int>>& out) const
{
    out.clear();
    for (int i = 0; i < n; ++i) {
        const QPair<double, double> pair = i < values.size() ? values.at(i) : qMakePair(0.0, 0.0);
        const int s = toSensorUnits(pair.first);
        const int e = toSensorUnits(pair.second);
        out.append(qMakePair(s, e));
        // Switched-on regions first, ascending, neither overlapping nor
        // touching; (0, 0) is switched off.
        const bool off = s == 0 && e == 0;
        // The previous end must be above 0 as well: without that test a region after a
        // switched-off one would pass, since its start is greater than 0.
        const bool apart = i == 0 || (out.at(i - 1).second != 0 && s > out.at(i - 1).second);
        if (!off && !(s < e && apart))
            return false;
    }
    return true;
}

// Decides whether the edit can be applied: it must be valid and differ from the values last read.
void DialogVideoDisplayPlugin::onRoiValuesChanged(QVector<QPair<double, double>> roiRelativeValues, int channelIndex)
{
    if (!m_roiControl || channelIndex < 0 || channelIndex >= m_roiValues.size())
        return;
    const QVector<QPair<int, int>>& stored = m_roiValues.at(channelIndex);
    QVector<QPair<int, int>> edited;
    if (!convertRegions(roiRelativeValues, stored.size(), edited)) {
        m_roiControl->setApplyButtonEnabled(false, channelIndex);
        return;
    }
    // Compared in sensor units, so an edit too small for the sensor to notice does not count. With
    // a range of 1023, 10.00 and 10.01 percent both become 102.
    m_roiControl->setApplyButtonEnabled(edited != stored, channelIndex);
}

// Writes the regions and then reads them back, so that the stored values and both displays follow
// the sensor's answer.
void DialogVideoDisplayPlugin::onRoiValuesApplied(QVector<QPair<double, double>> roiRelativeValues, int channelIndex)
{
    if (m_channelInfos.arrayChannelCount() < 1)
        return;
    // What the edit check refuses is not written either.
    QVector<QPair<int, int>> converted;
    if (!convertRegions(roiRelativeValues, roiRelativeValues.size(), converted))
        return;
    QVariantMap parameters;
    const QString command = roiWriteCommand(roiRelativeValues, channelIndex, parameters);
    if (command.isEmpty())
        return;
    const QString applied = appliedSettingName(tr("Apply ROI settings"), channelIndex);
    emit addNivoraCmdToPipeline(parameters, command, applied);
    requestRoiValues(channelIndex, applied);
}

// Sorts an answer by its command name: first the channel, then region or threshold. Answers for
// other commands fall through without effect.
void DialogVideoDisplayPlugin::onReceiveNivoraCommandAnswer(QString command, QVariantMap answerParams)
{
    NivoraQt::SensorInstance* instance = sensor();
    if (!m_roiControl || !instance)
        return;
    // The channel from 1 after the last "_Ch" of the command, in any case
    // ("get_roi_ch2" answers for the second channel as "Get_ROI_Ch2" does).
    const bool suffixed = command.contains(QLatin1String("_Ch"), Qt::CaseInsensitive);
    int channel = 0;
    if (suffixed) {
        const int at = command.lastIndexOf(QLatin1String("_Ch"), -1, Qt::CaseInsensitive);
        bool ok = false;
        // The 3 skips "_Ch" itself: "Get_ROI_Ch2" leaves "2", which is channel 1. If what follows
        // is no number, the channel stays 0.
        const int number = command.mid(at + 3).toInt(&ok, 10);
        if (ok)
            channel = number - 1;
    }
    // Also catches "_Ch0", which would give channel -1.
    if (channel < 0 || channel >= videoChannelCount())
        return;
    const QString roiCommand = instance->roiCommand();
    // Including "Get_" keeps the answer to a region write from being read as region values. The
    // threshold branch has no such test, but readThresholdAnswer ignores answers without its key.
    if (!roiCommand.isEmpty() && command.contains(QStringLiteral("Get_") + roiCommand, Qt::CaseInsensitive)) {
        readRegionAnswer(channel, suffixed, answerParams);
    } else if (!instance->thresholdCommand().isEmpty() &&
               command.contains(QLatin1String("Threshold"), Qt::CaseInsensitive)) {
        readThresholdAnswer(channel, answerParams);
    }
}

// Stores the regions in sensor units for later comparison and shows them in percent. The caller
// has already checked the sensor, the region sidebar and the channel's lower bound.
void DialogVideoDisplayPlugin::readRegionAnswer(int channel, bool suffixed, const QVariantMap& answer)
{
    NivoraQt::SensorInstance* instance = sensor();
    if (channel >= m_roiValues.size())
        return;
    const QVector<QPair<QString, QString>> names = instance->roiParameters();
    const int n = names.size();
    const int limit = instance->roiMax();
    // Follows the answered command, not the channel count, so the keys carry a suffix exactly when
    // the command did.
    const QString suffix = suffixed ? QStringLiteral("_Ch%1").arg(channel + 1) : QString();
    auto keysOf = [&](int r) {
        return qMakePair(QStringLiteral("SA_") + names[r].first + suffix,
                         QStringLiteral("SA_") + names[r].second + suffix);
    };
    // A read that failed answers with no values: the regions shown stay.
    bool anyRegion = false;
    for (int r = 0; r < n && !anyRegion; ++r)
        anyRegion = answer.contains(keysOf(r).first) && answer.contains(keysOf(r).second);
    if (!anyRegion)
        return;
    QVector<QPair<int, int>>& stored = m_roiValues[channel];
    // Regions added here start as (0, 0), which is switched off.
    stored.resize(n);
    QVector<QPair<double, double>> percent(n, qMakePair(0.0, 0.0));
    for (int r = 0; r < n; ++r) {
        const QPair<QString, QString> keys = keysOf(r);
        if (!answer.contains(keys.first) || !answer.contains(keys.second)) {
            // A region the answer left out keeps what was read before.
            if (limit > 0)
                percent[r] = qMakePair(double(stored[r].first) / double(limit) * 100.0,
                                       double(stored[r].second) / double(limit) * 100.0);
            continue;
        }
        const int s = answer.value(keys.first).toInt();
        const int e = answer.value(keys.second).toInt();
        stored[r] = qMakePair(s, e);
        // With a limit of 1023 a start of 256 becomes about 25.02 percent. Without a positive
        // limit the percentages stay 0, but the sensor values are stored all the same.
        if (limit > 0)
            percent[r] = qMakePair(double(s) / double(limit) * 100.0, double(e) / double(limit) * 100.0);
        // The first region is not switched here. A later one counts as on when its end is above 0,
        // so (0, 0) switches it off.
        if (r >= 1) {
            if (s >= 0 && e > 0)
                m_roiControl->onActivateRoi(r, channel);
            else
                m_roiControl->onDeactivateRoi(r, channel);
            m_roiControl->setApplyButtonEnabled(false, channel);
        }
    }
    if (m_channelInfos.arrayChannelCount() >= 1) {
        if (m_view)
            m_view->setRoiRanges(percent, channel);
        m_roiControl->setRoiValues(percent, channel);
    }
}

// Looks for a key that contains the expected name in any case; if several match, the last in key
// order wins. The caller has checked the sensor and the region sidebar.
void DialogVideoDisplayPlugin::readThresholdAnswer(int channel, const QVariantMap& answer)
{
    const QString name = QStringLiteral("SA_") + sensor()->thresholdCommand() + channelSuffix(channel);
    double value = -1.0;
    for (auto it = answer.constBegin(); it != answer.constEnd(); ++it) {
        if (it.key().contains(name, Qt::CaseInsensitive))
            value = it.value().toDouble();
    }
    // The start value -1 means that no key matched, so the threshold shown stays. Written this way
    // round, the test also drops a value that is not a number.
    if (!(value > -1.0))
        return;
    m_roiControl->setThresholdValue(value, channel);
    if (m_view)
        m_view->setThreshold(value, channel);
}
