// Video signal capabilities of SensorInstance: what "Get_PossibleVideoSignals"
// describes, which signals are active, and the video commands.
#include "NivoraQt/SensorInstance.h"

#include "Nivora.h"

#include <QStringList>

namespace NivoraQt {

ErrorCode SensorInstance::readVideoCapabilities(QString* errorText)
{
    // Covers the command and all reads of its answer, because another command on the handle in
    // between could replace that answer. The mutex is recursive, so methods called here may lock
    // it again.
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    int count = 0;
    const ErrorCode result = sendCommandGetInt(QStringLiteral("Get_PossibleVideoSignals"),
                                               QStringLiteral("SA_PossibleVideoSignalsCnt"), &count, errorText);
    if (result != kNoError)
        return result;
    m_hasVideoSignals = count > 0;
    if (count < 1)
        return kNoError;

    // Each read below records its failure and leaves its field as it was.
    const auto readText = [this](const char* name, QString* field) {
        getParameterString(QLatin1String(name), field, nullptr, false);
    };
    readText("SA_PrepareVideosite", &m_prepareVideositeCommands);
    readText("SA_ActivateVideoModeCmd", &m_activateVideoModeCommand);
    readText("SA_DisableVideoModeCmd", &m_disableVideoModeCommand);
    readText("SA_ReadSignalCmd", &m_readSignalCommand);
    // Leaves the bare command name, which the comparison below needs.
    m_readSignalCommand.remove(QLatin1String("S_Command="));
    m_videoStreamSignal = m_readSignalCommand == QLatin1String("Get_VideoStreamSignal");
    getParameterInt(QStringLiteral("SA_ChannelCnt"), &m_videoChannelCount, nullptr, false);
    readText("SA_ActivateSignalCmd", &m_activateSignalCommand);
    // Only the stem is stored, so that "Get_" or "Update_" can be put in front later:
    // "S_Command=Update_X" is kept as "X" and sent as "Get_X" when the switches are read.
    m_activateSignalCommand.remove(QLatin1String("S_Command=Update_"));
    readText("SA_ThresholdCmd", &m_thresholdCommand);
    readText("SA_ThresholdParameter", &m_thresholdParameter);
    m_supportsThreshold = !m_thresholdCommand.isEmpty();
    readText("SA_ROICmd", &m_roiCommand);
    if (!m_roiCommand.isEmpty()) {
        getParameterInt(QStringLiteral("SA_ROIMin"), &m_roiMin, nullptr, false);
        getParameterInt(QStringLiteral("SA_ROIMax"), &m_roiMax, nullptr, false);
        QString parameters;
        readText("SA_ROIParameter", &parameters);
        const QStringList parts = parameters.split(QLatin1Char(' '));
        m_roiParameters.clear();
        // The text lists pairs separated by single spaces: "A B C D" gives (A, B) and (C, D). A
        // last piece without a partner is dropped, and an empty text gives no pair, which leaves
        // m_supportsRoi false.
        for (int p = 0; p + 1 < parts.size(); p += 2)
            m_roiParameters.append({parts.at(p), parts.at(p + 1)});
    }
    m_supportsRoi = !m_roiCommand.isEmpty() && !m_roiParameters.isEmpty();

    // The sensor numbers its signals from 1 and the vector starts at 0. The size is set before the
    // loop, so the reference taken in each round stays valid.
    m_videoSignals.resize(count);
    for (int i = 1; i <= count; ++i) {
        VideoSignal& signal = m_videoSignals[i - 1];
        const auto name = [i](const char* key) { return QString::fromLatin1(key).arg(i); };
        getParameterString(name("SA_PossibleVideoSignalName#%1"), &signal.name, nullptr, false);
        // The prefix is removed because the same name is later used with "SP_" to switch a signal
        // and with "SA_" to read its switch.
        if (getParameterString(name("SA_ActivateSignalParameter#%1"), &signal.activateParameter, nullptr, false) ==
            kNoError)
            signal.activateParameter.remove(QLatin1String("SP_"));
        getParameterString(name("SA_ReadSignalParameter#%1"), &signal.readParameter, nullptr, false);
        getParameterInt(name("SA_PixelCount#%1"), &signal.pixelCount, nullptr, false);
        getParameterInt(name("SA_PixelByteSize#%1"), &signal.pixelByteSize, nullptr, false);
        getParameterInt(name("SA_PixelValueMax#%1"), &signal.pixelValueMax, nullptr, false);
        // Decided by the parameter name alone, and the match is case-sensitive.
        signal.is2D = signal.activateParameter.contains(QLatin1String("2D"));
    }
    return kNoError;
}

// A protocol file has its own flag, since readVideoCapabilities gets its answer from a sensor
// command.
bool SensorInstance::hasVideoSignals() const
{
    return isProtocolFileType(m_sensorType) ? m_fileHasVideoSignals : m_hasVideoSignals;
}

// Returns kNoError even if the query fails; all signals then count as inactive. The failure does
// not reach the caller through the return value.
ErrorCode SensorInstance::refreshActiveVideoSignals()
{
    // Worked out aside and taken over at once: the sensor's answer may take
    // a while, and a reader meanwhile would see no signal active.
    QVector<bool> active(m_videoSignals.size(), false);
    if (!m_activateSignalCommand.isEmpty()) {
        // Released at the end of this block, before the flags lock is taken, so readers of the
        // flags do not wait for the sensor.
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        const ErrorCode result = sensorCommand(QStringLiteral("Get_") + m_activateSignalCommand, nullptr);
        // A warning still comes with a usable answer, so the switches are read after it as well.
        if (result == kNoError || result == kWarning) {
            // These laser sensors report their switches without them meaning a signal.
            const int type = m_sensorType;
            const bool reportsNone = type == 2 || type == 5 || type == 23 || type == 24;
            for (int i = 0; i < m_videoSignals.size(); ++i) {
                // A read that fails without writing a value leaves 0, so that signal counts as
                // inactive.
                int value = 0;
                const ErrorCode read = GetParameterInt(
                    m_handle, QByteArray("SA_" + m_videoSignals[i].activateParameter.toUtf8()).constData(), &value);
                recordResult(read, nullptr);
                if (!reportsNone)
                    active[i] = value != 0;
            }
        }
    }
    std::lock_guard<std::mutex> flags(m_videoFlagsLock);
    m_activeVideoSignalCount = 0;
    // Both sizes are checked because the device lock is free by now and readVideoCapabilities may
    // have resized the list in the meantime.
    for (int i = 0; i < m_videoSignals.size() && i < active.size(); ++i) {
        m_videoSignals[i].active = active[i];
        m_activeVideoSignalCount += active[i] ? 1 : 0;
    }
    return kNoError;
}

// Hands out copies in list order, so the caller can use them without the lock. The list is emptied
// first and therefore stays empty for a sensor with a video mode.
void SensorInstance::collectActiveVideoSignals(QVector<VideoSignal>& list) const
{
    list.clear();
    // Sensors with a video mode send their signals there, not in the stream.
    if (!m_activateVideoModeCommand.isEmpty())
        return;
    std::lock_guard<std::mutex> flags(m_videoFlagsLock);
    for (const VideoSignal& signal : m_videoSignals) {
        if (signal.active)
            list.append(signal);
    }
}

// Does not look at the active flag: the map gets the names of all known signals, keyed by index,
// and include2D filters only the map. With three signals, one of them 2D and excluded, two names
// are inserted and 3 is returned.
int SensorInstance::activeVideoSignals(QMap<int, QString>* names, bool include2D) const
{
    if (names) {
        for (int i = 0; i < m_videoSignals.size(); ++i) {
            if (include2D || !m_videoSignals[i].is2D)
                names->insert(i, m_videoSignals[i].name);
        }
    }
    return m_videoSignals.size();
}

// Unlike activeVideoSignals, this checks the active flag and returns the filtered count. The
// values are activation parameters, not display names, and the keys are positions in
// m_videoSignals: with signals 0 and 2 active the keys are 0 and 2.
int SensorInstance::activeVideoSignalNames(QMap<int, QString>* parameters, bool include2D) const
{
    std::lock_guard<std::mutex> flags(m_videoFlagsLock);
    int counted = 0;
    for (int i = 0; i < m_videoSignals.size(); ++i) {
        const VideoSignal& signal = m_videoSignals[i];
        if (!signal.active || (signal.is2D && !include2D))
            continue;
        if (parameters)
            parameters->insert(i, signal.activateParameter);
        ++counted;
    }
    return counted;
}

bool SensorInstance::activeVideoSignalReadParameter(QString* text, int n) const
{
    // The number refers to m_activeVideoSignals, not to m_videoSignals, so an index from the
    // methods above does not fit here. On false the text is left untouched.
    if (n < 0 || n >= m_activeVideoSignals.size())
        return false;
    if (text)
        *text = m_activeVideoSignals[n].readParameter;
    return true;
}

bool SensorInstance::activateSignalCommandName(QString* text, bool forReading) const
{
    if (m_activateSignalCommand.isEmpty())
        return false;
    if (text)
        *text = (forReading ? QStringLiteral("Get_") : QStringLiteral("Update_")) + m_activateSignalCommand;
    return true;
}

// The index counts within the list passed in. A stored parameter "X" becomes "SA_X" for an answer
// and "SP_X" for a setting.
bool SensorInstance::videoSignalParameterName(QString* text, int index, const QVector<VideoSignal>& list, bool answer)
{
    if (index < 0 || index >= list.size())
        return false;
    if (text)
        *text = (answer ? QStringLiteral("SA_") : QStringLiteral("SP_")) + list[index].activateParameter;
    return true;
}

// The text reported by the sensor is first set as parameters and then run, both under one lock so
// that no other thread changes the parameters in between. Without such a text there is nothing to
// do, which counts as success.
ErrorCode SensorInstance::activateVideoMode(QString* errorText)
{
    if (m_activateVideoModeCommand.isEmpty())
        return kNoError;
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    const ErrorCode result = setParametersFromText(m_activateVideoModeCommand, errorText);
    return result != kNoError ? result : runSensorCommand(errorText);
}

ErrorCode SensorInstance::disableVideoMode(QString* errorText)
{
    if (m_disableVideoModeCommand.isEmpty())
        return kNoError;
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    const ErrorCode result = setParametersFromText(m_disableVideoModeCommand, errorText);
    return result != kNoError ? result : runSensorCommand(errorText);
}

ErrorCode SensorInstance::prepareVideosite(QString* errorText)
{
    if (m_prepareVideositeCommands.isEmpty())
        return kNoError;
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    // Each line is a command of its own and they run in order. The first failure stops the
    // sequence, but the lines before it have already taken effect.
    const QStringList lines = m_prepareVideositeCommands.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    for (const QString& line : lines) {
        ErrorCode result = setParametersFromText(line, errorText);
        if (result == kNoError)
            result = runSensorCommand(errorText);
        if (result != kNoError)
            return result;
    }
    return kNoError;
}

// An unknown index is ignored and reported as success. Without an activation command the parameter
// is set but nothing is sent. The active flags do not change here; refreshActiveVideoSignals reads
// them back.
ErrorCode SensorInstance::activateVideoSignal(int index, int value, QString* errorText)
{
    if (index < 0 || index >= m_videoSignals.size())
        return kNoError;
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    ErrorCode result = setParameterInt(QStringLiteral("SP_") + m_videoSignals[index].activateParameter, value, nullptr);
    if (result == kNoError && !m_activateSignalCommand.isEmpty())
        result = sensorCommand(QStringLiteral("Update_") + m_activateSignalCommand, errorText);
    return result;
}

}  // namespace NivoraQt
