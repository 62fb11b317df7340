// The video, LPA and pyrometer variants of the sensor worker.
#include "DAQ/daqworkersensor.h"

#include "General/UtilityHelper.h"
#include "NivoraQt/SensorInstance.h"

#include <QCoreApplication>
#include <QThread>

#include <cmath>

Q_LOGGING_CATEGORY(lcDAQWorkerBIJ, "Sorvex.DAQWorkerBIJ")

namespace {

constexpr double kLpaWrapMs = 262143.0;
// More than two wraps between a sample's time and its read: no pause
// explains that, the sensor's clock stepped back.
constexpr double kLpaDriftLimitMs = 600000.0;
// Stamps that must rise when a sensor clock ran fast within a batch: a step
// a time near 1.8e12 ms still resolves.
constexpr double kLpaMinimumStepMs = 0.001;

}  // namespace

// --- DAQWorkerVideoSensor ----------------------------------------------------

int DAQWorkerVideoSensor::readSensorData(double* timeStamp, QString* errorText)
{
    const int n = m_channelInfos.arrayChannelCount();
    m_videoSignals.resize(n);
    m_videoByteArrays.reserve(n);
    bool received = false;
    if (n > 0 && m_sensorInstance && !m_sensorInstance->supportsVideoMode()) {
        const QString command = m_sensorInstance->readSignalCommand();
        m_getVideoMode = command == QLatin1String("Get_Video");
        QVariantMap parameters;
        if (!m_getVideoMode) {
            parameters.insert(QStringLiteral("SP_ReadMode"), 2);
            parameters.insert(QStringLiteral("SP_WaitVideoTimeout"), 1500.0);
        }
        int skipped = 0;
        QVariantMap answers;
        if (!m_getVideoMode)
            answers.insert(QStringLiteral("SA_SkippedVideo"), QVariant::fromValue<int*>(&skipped));
        while (m_videoByteArrays.size() < n)
            m_videoByteArrays.append(QByteArray());
        for (int i = 0; i < n; ++i) {
            m_videoByteArrays[i].clear();
            QString name;
            m_sensorInstance->activeVideoSignalReadParameter(&name, i);
            answers.insert(name, QVariant::fromValue<QByteArray*>(&m_videoByteArrays[i]));
        }
        if (!m_getVideoMode)
            answers.insert(QStringLiteral("SA_VideoTimestamp"), QVariant::fromValue<double*>(timeStamp));
        if (!command.isEmpty()) {
            const int result = m_sensorInstance->sendCommandWithParameters(command, parameters, answers, errorText,
                                                                           NivoraQt::AnswerOnSuccess);
            if (result != 0 && result != NivoraQt::kWarning)
                return result;
        }
        if (!m_getVideoMode)
            m_skippedTotal += skipped;
        for (int i = 0; i < n; ++i) {
            m_videoSignals[i] = m_videoByteArrays[i];
            received = received || !m_videoByteArrays[i].isEmpty();
        }
        const auto steadyNow = std::chrono::steady_clock::now();
        if (skipped != 0 && steadyNow > m_nextSkipReport) {
            m_nextSkipReport = steadyNow + std::chrono::seconds(1);
            emit sendWorkerErrorMessage(QCoreApplication::translate("QObject", "$Skipped$")
                                            .arg(skipped, 4, 10, QLatin1Char('0'))
                                            .arg(m_skippedTotal, 7, 10, QLatin1Char('0')),
                                        LogWarning, false, 5000);
        }
    }

    int result = DAQWorkerSensor::readSensorData(timeStamp, errorText);
    if (m_channelCount < 1 || !m_data.isEmpty() || !received)
        return result;
    // The values that belong to the video signal follow it; wait for them,
    // but give way to a stop at once.
    const auto waitStart = std::chrono::steady_clock::now();
    while (result == 0 || result == NivoraQt::kWarning) {
        if (!m_running.load())
            return result;
        QThread::msleep(1);
        result = DAQWorkerSensor::readSensorData(timeStamp, errorText);
        if (!m_data.isEmpty())
            return result;
        if (std::chrono::steady_clock::now() - waitStart >= std::chrono::milliseconds(5001)) {
            emit sendWorkerErrorMessage(
                QStringLiteral("Timeout waiting for measurement data after video signal, discarding 1 sample."),
                LogError, false, 5000);
            return -8;
        }
    }
    return result;
}

void DAQWorkerVideoSensor::fillSignalSample(SignalSample& sample, int i, int n, double& timeStamp)
{
    DAQWorkerSensor::fillSignalSample(sample, i, n, timeStamp);
    if ((m_sensorInstance && m_sensorInstance->supportsVideoMode()) || m_channelInfos.arrayChannelCount() == 0)
        return;
    for (int k = 0; k < m_videoSignals.size(); ++k) {
        const QByteArray& bytes = m_videoSignals.at(k);
        SampleBlock block;
        block.append(bytes.constData(), bytes.size());
        if (k < sample.arrays.size())
            sample.arrays[k] = block;
        else
            sample.arrays.append(block);
    }
}

int DAQWorkerVideoSensor::calcSampleCount()
{
    if (m_sensorInstance && !m_sensorInstance->supportsVideoMode() && m_channelInfos.arrayChannelCount() > 0 &&
        m_channelInfos.valueChannelCount() == 0)
        return 1;
    return DAQWorkerSensor::calcSampleCount();
}

void DAQWorkerVideoSensor::waitAfterWork()
{
    if (m_getVideoMode) {
        QThread::msleep(100);
        return;
    }
    if (m_sensorInstance && !m_sensorInstance->supportsVideoMode() && m_channelInfos.arrayChannelCount() > 0)
        return;
    QThread::msleep(5);
}

// --- DAQWorkerLPA ------------------------------------------------------------

void DAQWorkerLPA::prepareWork()
{
    DAQWorkerSensor::prepareWork();
    m_timestampChannel = -1;
    const int limit = m_channelInfos.valueChannelCount() - m_channelInfos.intermediateChannelCount();
    for (int c = 0; c < limit; ++c) {
        if (m_channelInfos.channelName(c) == QLatin1String("Timestamp")) {
            m_timestampChannel = c;
            break;
        }
    }
    // Without the sensor's clock the grid goes on from the current time.
    if (m_timestampChannel >= 0)
        m_lastTimestamp = -1.0;
    m_missingChannelReported = false;
}

void DAQWorkerLPA::finishWork()
{
    moveLocalToSharedWaiting();
    m_timestampChannel = -1;
    m_clockOffset = -1.0;
    m_clockTakenBack = 0.0;
    m_wrapCount = 0;
    m_driftReported = false;
}

double DAQWorkerLPA::sensorSeconds(int i) const
{
    const int index = i * m_channelCount + m_timestampChannel;
    return index >= 0 && index < m_data.size() ? m_data.at(index) : 0.0;
}

void DAQWorkerLPA::fillSignalSample(SignalSample& sample, int i, int n, double& timeStamp)
{
    if (m_timestampChannel < 0 || m_timestampChannel >= m_channelCount) {
        // Without the sensor's clock the samples keep the computer's grid.
        if (!m_missingChannelReported) {
            m_missingChannelReported = true;
            emit sendWorkerErrorMessage(
                QStringLiteral("Invalid data for tintPROBE LPA: no Timestamp channel available."), LogError, false,
                5000);
        }
        DAQWorkerSensor::fillSignalSample(sample, i, n, timeStamp);
        return;
    }
    if (m_clockOffset < 0.0) {
        int wraps = 0;
        for (int k = 1; k < n; ++k) {
            if (sensorSeconds(k - 1) > sensorSeconds(k))
                ++wraps;
        }
        m_clockOffset = m_lastReadTime - 1000.0 * sensorSeconds(n - 1) - kLpaWrapMs * wraps;
        m_previousSensorTime = 1000.0 * sensorSeconds(0);
    }
    DAQWorkerSensor::fillSignalSample(sample, i, n, timeStamp);
    if (m_lastTimestamp != -1.0 && i == 0) {
        const double lag = m_lastReadTime - m_lastTimestamp;
        if (lag > kLpaWrapMs)
            m_wrapCount += quint32(lag / kLpaWrapMs);
    }
    if (i == 0)
        keepBatchBeforeRead(n);
    const double s = 1000.0 * sensorSeconds(i);
    if (m_previousSensorTime > s)
        ++m_wrapCount;
    m_previousSensorTime = s;
    timeStamp = m_clockOffset + kLpaWrapMs * m_wrapCount + s;
    sample.timestamp = timeStamp;
    // Sensor times behind the reads, or the sum of what was taken back
    // from sensor times ahead of them.
    const double away = std::max(std::fabs(timeStamp - m_lastReadTime), m_clockTakenBack);
    if (!m_driftReported && away > kLpaDriftLimitMs) {
        m_driftReported = true;
        const QString text =
            QStringLiteral("LPA sensor times are %1 s away from the computer's clock: the sensor's clock stepped back.")
                .arg(qRound64(away / 1000.0));
        qCWarning(lcDAQWorkerSensor).noquote() << text;
        emit sendWorkerErrorMessage(text, LogWarning, false, 5000);
    }
}

void DAQWorkerLPA::keepBatchBeforeRead(int n)
{
    // The batch's first and last sensor times, with the wraps the samples
    // will count.
    quint32 wraps = m_wrapCount;
    double previous = m_previousSensorTime;
    double first = 0.0;
    double last = 0.0;
    for (int k = 0; k < n; ++k) {
        const double s = 1000.0 * sensorSeconds(k);
        if (previous > s)
            ++wraps;
        previous = s;
        last = kLpaWrapMs * wraps + s;
        if (k == 0)
            first = last;
    }
    // A sample is never stamped after the read that brought it: sensor times
    // ahead of the clock (a first read that came late, a clock that ran fast
    // or stepped back) move the offset back, never before the last stamp.
    const double ahead = m_clockOffset + last - m_lastReadTime;
    if (ahead <= 0.0)
        return;
    double offset = m_clockOffset - ahead;
    if (m_lastTimestamp != -1.0 && offset + first <= m_lastTimestamp)
        offset = std::min(m_clockOffset, m_lastTimestamp - first + kLpaMinimumStepMs);
    m_clockTakenBack += m_clockOffset - offset;
    m_clockOffset = offset;
}

// --- DAQWorkerBIJ ------------------------------------------------------------

DAQWorkerBIJ::~DAQWorkerBIJ() = default;

int DAQWorkerBIJ::columnIndex(int temperatureIndex) const
{
    return temperatureIndex >= 0 && temperatureIndex < 3 ? m_columns[temperatureIndex] : -1;
}

bool DAQWorkerBIJ::parseCSVHeader(const QString& filePath)
{
    m_stream.reset();
    if (m_file.isOpen())
        m_file.close();
    m_file.setFileName(filePath);
    if (!m_file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        qCWarning(lcDAQWorkerBIJ).noquote() << "Error opening file: " + m_file.errorString();
        return false;
    }
    m_stream = std::make_unique<QTextStream>(&m_file);
    QString header;
    bool haveHeader = false;
    while (!m_stream->atEnd()) {
        m_currentLine = m_stream->readLine();
        if (!m_currentLine.startsWith(QLatin1Char('#')))
            break;
        header = m_currentLine;
        haveHeader = true;
    }
    if (!haveHeader || !header.startsWith(QLatin1Char('#')))
        return false;
    m_separator = UtilityHelper::detectCsvSeparator(header);
    const QStringList fields = m_separator.isEmpty() ? QStringList{header} : header.split(m_separator);
    static const char* const names[3][2] = {{"Current Temperature (°C)", "TAct"},
                                            {"Electronic Temperature (°C)", "TBox"},
                                            {"Sensorhead Temperature (°C)", "THead"}};
    for (int t = 0; t < 3; ++t) {
        m_columns[t] = -1;
        for (int f = 0; f < fields.size(); ++f) {
            const QString field = fields.at(f).trimmed();
            if (field == QString::fromUtf8(names[t][0]) || field == QLatin1String(names[t][1])) {
                m_columns[t] = f;
                break;
            }
        }
    }
    return true;
}

void DAQWorkerBIJ::setConfigParameter(int id, const QString& value)
{
    if (!m_sensorInstance)
        return;
    QVariantMap parameters;
    parameters.insert(QStringLiteral("SP_ParameterID"), id);
    parameters.insert(QStringLiteral("SP_Value"), value);
    m_sensorInstance->sendCommandSetParameters(QStringLiteral("Set_ConfigParameter"), parameters, nullptr);
}

void DAQWorkerBIJ::onStartLoopMaintenance(QString filePath, int temperatureIndex)
{
    m_temperatureIndex = temperatureIndex;
    const bool ready = !filePath.isEmpty() && parseCSVHeader(filePath);
    if (ready)
        setConfigParameter(50039, QString::number(temperatureIndex));
    m_loopMaintenanceActive = ready && columnIndex(temperatureIndex) >= 0;
    // A feed that cannot start is reported as stopped: the sidebar waits
    // for that and would otherwise stay locked.
    if (!m_loopMaintenanceActive) {
        if (!ready)
            qCWarning(lcDAQWorkerBIJ).noquote() << "No loop maintenance from protocol " + filePath;
        // The columns found stay readable; only the file goes.
        m_stream.reset();
        m_file.close();
        emit loopMaintenanceStopped();
    }
}

void DAQWorkerBIJ::closeProtocol()
{
    m_stream.reset();
    m_file.close();
    m_columns[0] = m_columns[1] = m_columns[2] = -1;
    m_loopMaintenanceActive = false;
}

void DAQWorkerBIJ::endLoopMaintenance()
{
    closeProtocol();
    emit loopMaintenanceStopped();
}

void DAQWorkerBIJ::finishWork()
{
    DAQWorkerSensor::finishWork();
    // A stopped acquisition ends the feed; the next run starts without it.
    closeProtocol();
}

void DAQWorkerBIJ::onStopLoopMaintenance()
{
    endLoopMaintenance();
}

void DAQWorkerBIJ::doWork()
{
    DAQWorkerSensor::doWork();
    if (!m_loopMaintenanceActive || m_data.isEmpty())
        return;
    const QStringList fields = m_separator.isEmpty() ? QStringList{m_currentLine} : m_currentLine.split(m_separator);
    const int column = columnIndex(m_temperatureIndex);
    QString value = column >= 0 && column < fields.size() ? fields.at(column).trimmed() : QString();
    value.replace(QLatin1Char(','), QLatin1Char('.'));
    setConfigParameter(50040, value);
    if (!m_stream || m_stream->atEnd())
        endLoopMaintenance();
    else
        m_currentLine = m_stream->readLine();
}
