#include "DAQ/daqworkersensor.h"

#include "General/SignalManager.h"
#include "NivoraQt/SensorInstance.h"

#include <QSettings>
#include <QThread>

#include <algorithm>
#include <cmath>

Q_LOGGING_CATEGORY(lcDAQWorkerSensor, "Sorvex.DAQWorkerSensor")

namespace {

// Divisors of the estimates: a span below 1e-6 ms would make a rate of
// infinity (two reads within the clock's resolution).
double dwsSpan(double ms)
{
    if (std::fabs(ms) >= 1e-6)
        return ms;
    return ms < 0.0 ? -1e-6 : 1e-6;
}

constexpr double kMinimumPeriodMs = 1e-6;
// How late a read of a sensor with a fixed period may come before the grid
// follows it: a bus poll's answer is some milliseconds late now and then.
constexpr double kLateReadMs = 20.0;
// A bus sensor polled late answers with the blocks it holds, up to about
// 100 ms old: a poller that fell behind reads frames that still lie on the
// grid. The frames it drops beyond that are told by the packet counter.
constexpr double kHeldBackBusMs = 150.0;
// A driver that states its rate once the first frames came does so within
// a few seconds; one that still states none is not asked for ever.
constexpr double kRateQueryIntervalMs = 500.0;
constexpr int kRateQueries = 40;

}  // namespace

DAQWorkerSensor::DAQWorkerSensor(NivoraQt::SensorInstance* sensorInstance, const XJDataBuffer& buffer,
                                 const ChannelInfos& channelInfos, double nominalPeriodMs, int referenceTimestampIndex,
                                 QObject* parent)
    : DAQWorkerBase(sensorInstance, buffer, channelInfos, nominalPeriodMs, parent),
      m_localBuffer(std::max(channelInfos.valueChannelCount(), 0), 0),
      m_referenceTimestampIndex(referenceTimestampIndex)
{
    m_channelCount = m_channelInfos.valueChannelCount() - m_channelInfos.intermediateChannelCount();
    m_period = m_nominalPeriod;
    m_rate = 1000.0 / dwsSpan(m_nominalPeriod);
    readSettings();
    QSettings settings;
    settings.beginGroup(QStringLiteral("DAQWorker"));
    settings.setValue(QStringLiteral("TCP_gap_size_ms"), m_tcpGapSize);
    settings.setValue(QStringLiteral("serial_gap_size_ms"), m_serialGapSize);
    settings.setValue(QStringLiteral("ZKBUS_gap_size_ms"), m_busGapSize);
    settings.setValue(QStringLiteral("RecalcDataRateAfterGap"), m_recalcDataRateAfterGap);
}

DAQWorkerSensor::~DAQWorkerSensor() = default;

void DAQWorkerSensor::readSettings()
{
    QSettings settings;
    settings.beginGroup(QStringLiteral("DAQWorker"));
    m_tcpGapSize = settings.value(QStringLiteral("TCP_gap_size_ms"), 200).toInt();
    m_serialGapSize = settings.value(QStringLiteral("serial_gap_size_ms"), 200).toInt();
    m_busGapSize = settings.value(QStringLiteral("ZKBUS_gap_size_ms"), 0).toInt();
    m_recalcDataRateAfterGap = settings.value(QStringLiteral("RecalcDataRateAfterGap"), true).toBool();
}

void DAQWorkerSensor::setChannelInfos(const ChannelInfos& channelInfos, double nominalPeriodMs,
                                      int referenceTimestampIndex)
{
    DAQWorkerBase::setChannelInfos(channelInfos, nominalPeriodMs);
    m_referenceTimestampIndex = referenceTimestampIndex;
    m_channelCount = m_channelInfos.valueChannelCount() - m_channelInfos.intermediateChannelCount();
}

void DAQWorkerSensor::addCommandGenericToPipeline(QString CommandGeneric)
{
    std::lock_guard<std::mutex> lock(m_pipelineLock);
    m_genericCommands.append(CommandGeneric);
}

void DAQWorkerSensor::addNivoraCommandToCmdPipeline(QVariantMap sendParams, QString command, QString userName)
{
    std::lock_guard<std::mutex> lock(m_pipelineLock);
    // Only the last queued command takes a repeat over: one that another
    // command follows would run before it, so a read after a write would
    // return what the write replaced.
    if (!m_driverCommands.isEmpty() && m_driverCommands.last().command == command) {
        QueuedDriverCommand& queued = m_driverCommands.last();
        for (auto it = sendParams.cbegin(); it != sendParams.cend(); ++it)
            queued.parameters.insert(it.key(), it.value());
        if (!userName.isEmpty())
            queued.userName = userName;
        return;
    }
    m_driverCommands.append({command, sendParams, userName});
}

void DAQWorkerSensor::prepareWork()
{
    readSettings();
    m_localBuffer = XJDataBuffer(std::max(m_channelInfos.valueChannelCount(), 0), 0);
    // The shared buffer's layout, so that the two can change places.
    m_localBuffer.setChannelInfos(m_channelInfos);
    m_localBuffer.reserve(1000);
    m_data.reserve(10000);
    {
        std::lock_guard<std::mutex> lock(m_bufferLock);
        m_sharedBuffer.reserve(10000);
    }
    m_anomalies = 0;
    m_duplicateTimestamps = 0;
    m_failingSince = 0.0;
    m_lossReported = false;
    m_seenCommands = m_sensorInstance ? m_sensorInstance->settingCommandCount() : 0;
    // Losses told before the run are no gaps of its grid.
    if (m_sensorInstance)
        m_sensorInstance->forgetDataLoss();
    m_readLoss = NivoraQt::SensorInstance::DataLoss();
    m_pendingLoss = NivoraQt::SensorInstance::DataLoss();
    m_toldLostFrames = 0;
    m_lastReadTime = 0.0;
    m_lateReadHeld = false;
    m_lastRateQuery = 0.0;
    m_lastEmptyRunQuery = 0.0;
    m_rateQueries = 0;
    m_startTime = std::floor(now());
    m_lastTimestamp = m_startTime;
    m_grid.anchor(m_lastTimestamp, m_period);
    m_gridLast = 0;
}

void DAQWorkerSensor::waitAfterWork()
{
    if (!m_sensorInstance || !m_sensorInstance->hasSubSensors())
        QThread::msleep(5);
}

void DAQWorkerSensor::finishWork()
{
    moveLocalToSharedWaiting();
    if (m_duplicateTimestamps > 1) {
        qCWarning(lcDAQWorkerSensor).noquote()
            << QStringLiteral("Detected %1 duplicate timestamps in this run").arg(m_duplicateTimestamps);
    }
    m_period = m_nominalPeriod;
    m_rate = 1000.0 / dwsSpan(m_nominalPeriod);
    m_accumulatedMs = 0.0;
    m_accumulatedSamples = 0;
    m_accumulatedReads = 0;
    m_samplesRead = 0;
    m_readRate = 0.0;
    m_gapSize = 0;
}

int DAQWorkerSensor::readSensorData(double* timeStamp, QString* errorText)
{
    m_data.resize(0);
    if (!m_sensorInstance)
        return NivoraQt::kInstanceNotExist;
    return m_sensorInstance->transferData(&m_data, timeStamp, errorText, &m_readLoss);
}

int DAQWorkerSensor::calcSampleCount()
{
    if (m_channelCount < 1)
        return 0;
    const int size = m_data.size();
    if (size % m_channelCount != 0) {
        qCCritical(lcDAQWorkerSensor).noquote()
            << QStringLiteral("Incomplete sample detected! m_data.size(): %1 channel count: %2")
                   .arg(size)
                   .arg(m_channelCount);
    }
    return size / m_channelCount;
}

void DAQWorkerSensor::fillSignalSample(SignalSample& sample, int i, int, double& timeStamp)
{
    sample.valueCount = m_channelInfos.valueChannelCount();
    sample.arrayCount = m_channelInfos.arrayChannelCount();
    if (sample.values.size() < sample.valueCount)
        sample.values.resize(sample.valueCount);
    if (i >= 1)
        timeStamp = m_grid.at(m_gridFirst + i);
    // Logged once per run and counted: at high rates every poll can repeat
    // a stamp, and a line per poll floods the log. The run's end gives the count.
    if (timeStamp == m_lastTimestamp && m_duplicateTimestamps++ == 0)
        qCWarning(lcDAQWorkerSensor) << "Detected 1 duplicate timestamp";
    const int first = i * m_channelCount;
    if (!m_data.isEmpty() && m_data.size() >= first + m_channelCount) {
        const int count = std::min(m_channelCount, int(sample.values.size()));
        std::copy(m_data.constData() + first, m_data.constData() + first + count, sample.values.data());
    }
    sample.timestamp = timeStamp;
}

void DAQWorkerSensor::doWork()
{
    sendNivoraCommandToController(m_sensorInstance);
    sendCommandGenericToController(m_sensorInstance);
    // A command of this or another page (a Get_Info that brought the
    // measuring range) may have changed the values' scaling.
    if (m_sensorInstance && m_sensorInstance->settingCommandCount() != m_seenCommands && endsForNewDescription())
        return;

    double timeStamp = 0.0;
    QString errorText;
    const int result = readSensorData(&timeStamp, &errorText);
    // A loss is told once, whatever the read's result: it waits for the
    // next batch, in front of which it lies.
    m_pendingLoss += m_readLoss;
    m_readLoss = NivoraQt::SensorInstance::DataLoss();
    // What the driver's report means, as the access layer knows it.
    using Condition = NivoraQt::SensorInstance::DriverCondition;
    const Condition condition = NivoraQt::SensorInstance::lastDriverCondition();
    // Only the codes of a closed or failed link count towards a loss; every
    // other result (no data yet, a warning, an overflow) came from a link
    // that is there.
    if (!isLinkFailure(result))
        m_failingSince = 0.0;
    if (result != 0) {
        const int base = m_sensorInstance ? m_sensorInstance->baseSensorType() : 0;
        if (result == NivoraQt::kWarning) {
            if (base == NivoraQt::kMultiSensor) {
                if (!m_videoWarningShown && condition == Condition::VideoSignalNotRead) {
                    emit SignalManager::instance()->requestShowInfoWarningActionOverlay(
                        QStringLiteral("DAQWorkerSensor"), nullptr, false,
                        QStringLiteral("Multisensor data acquisition with active video signals is not possible.<br>"
                                       "Please connect to those sensors separately and disable all video signals."),
                        QString(), OverlayKombi::CriticalPriority, QString(), QStringLiteral("Ok"));
                    m_videoWarningShown = true;
                }
                return;
            }
            // The driver's report of a changed output: values read with it
            // may already be of the new layout.
            if (condition == Condition::OutputChanged && endsForNewDescription())
                return;
        } else if (result == -19) {
            m_running.store(false);
            return;
        } else if (result == NivoraQt::kOverflow) {
            // A group out of step hands out no values; Sync_Start realigns it.
            if (condition == Condition::GroupOutOfSync) {
                emit sendWorkerErrorMessage(QStringLiteral("DAQ async detected: calling: Sync_Start (see Nivora.pdf)"),
                                            LogWarning, false, 5000);
                m_sensorInstance->sensorCommand(QStringLiteral("Sync_Start"));
                return;
            }
            // A card's or adapter's overflow: the values that came with it
            // are the sensor's, and the loss it names is told in front of
            // the next batch.
        } else if (isLinkFailure(result)) {
            noteReadFailure(errorText);
            return;
        } else {
            return;
        }
    }
    // Values for a run without channels: the driver described its frames
    // only after the run began, and whoever was told so may not have been
    // this run.
    if (m_channelCount < 1 && !m_data.isEmpty()) {
        const double time = now();
        if (m_lastEmptyRunQuery == 0.0 || time - m_lastEmptyRunQuery >= kRateQueryIntervalMs) {
            m_lastEmptyRunQuery = time;
            if (endsForNewDescription())
                return;
        }
    }
    const int n = calcSampleCount();
    collectBatch(n);
    if (n > 0)
        learnStatedRate();
}

void DAQWorkerSensor::learnStatedRate()
{
    if (!m_sensorInstance || m_channelInfos.sensorDataRate() > 0.0 || m_rateQueries >= kRateQueries)
        return;
    const double time = now();
    if (m_lastRateQuery != 0.0 && time - m_lastRateQuery < kRateQueryIntervalMs)
        return;
    m_lastRateQuery = time;
    ++m_rateQueries;
    // The query's own commands are no change of the sensor's settings; one
    // another page sent meanwhile still is.
    const bool unchanged = m_sensorInstance->settingCommandCount() == m_seenCommands;
    NivoraQt::TransmittedDataInfo info;
    const int result = m_sensorInstance->transmittedDataInfo(&info, nullptr, false);
    if (unchanged)
        m_seenCommands = m_sensorInstance->settingCommandCount();
    if (result != 0 || !(info.dataRate > 0.0))
        return;
    // The grid's rate as the handler takes it: the values' own, else the
    // stream's where none was known.
    const QVector<NivoraQt::SignalDescription>& described =
        info.signalDescriptions.isEmpty() ? info.driverDescriptions : info.signalDescriptions;
    double rate = 0.0;
    if (!described.isEmpty() && described.first().scaledDatarate > 1e-10)
        rate = described.first().scaledDatarate;
    else if (!(m_channelInfos.dataRate() > 0.0))
        rate = info.dataRate;
    m_channelInfos.setSensorDataRate(info.dataRate);
    if (rate > 0.0 && rate != m_channelInfos.dataRate()) {
        m_channelInfos.setDataRate(rate);
        m_nominalPeriod = 1000.0 / rate;
    }
    qCInfo(lcDAQWorkerSensor).noquote()
        << QStringLiteral("The driver states %1 Hz since the run began").arg(info.dataRate, 0, 'g', 15);
    emit dataRateStated(info.dataRate, m_channelInfos.dataRate());
}

bool DAQWorkerSensor::isLinkFailure(int result)
{
    // -3 not open, -7 hardware communication (the driver's report of a
    // closed port or socket), -24 instance gone.
    return result == NivoraQt::kNotOpen || result == NivoraQt::kHWCommunication ||
           result == NivoraQt::kInstanceNotExist;
}

void DAQWorkerSensor::noteReadFailure(const QString& errorText)
{
    // A single failed read is a disturbance; reads that fail for a second
    // without one good read in between are a link that is gone. Reading on
    // would only repeat the driver's error at every pass.
    const double time = now();
    if (m_failingSince == 0.0) {
        m_failingSince = time;
        return;
    }
    if (m_lossReported || time - m_failingSince < kConnectionLostAfterMs)
        return;
    m_lossReported = true;
    m_running.store(false);
    qCWarning(lcDAQWorkerSensor).noquote() << QStringLiteral("Reads failed for %1 ms, acquisition ends: %2")
                                                  .arg(qRound(time - m_failingSince))
                                                  .arg(errorText);
    emit connectionLost(errorText);
}

bool DAQWorkerSensor::sameMeaning(const QVector<NivoraQt::SignalDescription>& a,
                                  const QVector<NivoraQt::SignalDescription>& b)
{
    if (a.size() != b.size())
        return false;
    for (int i = 0; i < a.size(); ++i) {
        const NivoraQt::SignalDescription& x = a.at(i);
        const NivoraQt::SignalDescription& y = b.at(i);
        if (x.scaledName != y.scaledName || x.scaledUnit != y.scaledUnit || x.rawUnit != y.rawUnit ||
            x.rawRangeMin != y.rawRangeMin || x.rawRangeMax != y.rawRangeMax || x.scaledRangeMin != y.scaledRangeMin ||
            x.scaledRangeMax != y.scaledRangeMax)
            return false;
    }
    return true;
}

bool DAQWorkerSensor::endsForNewDescription()
{
    // Only a run that was told its description can tell a change. It holds
    // the driver's own description, state words unsplit, as the query.
    if (!m_sensorInstance)
        return false;
    m_seenCommands = m_sensorInstance->settingCommandCount();
    // A run without channels was described as having no values: any it now
    // describes are a change.
    if (m_signalDescriptions.isEmpty() && m_channelCount > 0)
        return false;
    NivoraQt::TransmittedDataInfo now;
    const int result = m_sensorInstance->transmittedDataInfo(&now, nullptr, false);
    // The query's own commands (the active video signals) are no change.
    m_seenCommands = m_sensorInstance->settingCommandCount();
    if (result != 0 || sameMeaning(m_signalDescriptions, now.driverDescriptions))
        return false;
    qCWarning(lcDAQWorkerSensor).noquote()
        << QStringLiteral("The driver describes %1 values otherwise than at the start: acquisition ends")
               .arg(now.driverDescriptions.size());
    m_running.store(false);
    emit descriptionChanged();
    return true;
}

void DAQWorkerSensor::collectBatch(int n)
{
    if (n <= 0)
        return;
    const double readTime = now();
    double elapsed = readTime - m_lastReadTime;
    m_batchFirstOfRun = m_lastReadTime == 0.0;
    if (m_batchFirstOfRun)
        elapsed = n * m_nominalPeriod;
    m_lastReadTime = readTime;

    // The frames told lost in front of this batch: the grid steps past them
    // and the estimate counts them, so neither bends.
    const NivoraQt::SensorInstance::DataLoss loss = m_pendingLoss;
    m_pendingLoss = NivoraQt::SensorInstance::DataLoss();
    m_batchLostFrames = loss.frames;
    if (loss.values > 0 && m_channelCount > 0)
        m_batchLostFrames += (loss.values + m_channelCount / 2) / m_channelCount;
    // A run's first read at an unknown rate has no time of its own (n times
    // the placeholder period): taken into the estimate it held the grid at
    // the placeholder's pace for seconds, hundreds of milliseconds behind
    // the clock. It stays out of the estimate and ends at its read, as a
    // read after a loss of unknown size.
    m_batchOutOfEstimate = loss.uncounted || (m_batchFirstOfRun && !(m_channelInfos.dataRate() > 0.0));
    m_toldLostFrames += m_batchLostFrames;

    if (m_channelInfos.valueChannelCount() >= 1)
        m_samplesRead += n + m_batchLostFrames;
    else
        m_samplesRead = 0;
    double timeStamp = 0.0;
    const bool gap = detectGap(n, elapsed, readTime);
    calcBatchTimestamp(n, timeStamp, gap, readTime, elapsed);

    // One allocation for the batch instead of doubling while appending.
    m_localBuffer.reserveAdditional(quint64(n));
    SignalSample sample(m_channelInfos.valueChannelCount(), 0);
    for (int i = 0; i < n; ++i) {
        fillSignalSample(sample, i, n, timeStamp);
        m_localBuffer.appendSample(sample);
    }
    if (m_lastTimestamp > timeStamp)
        qCWarning(lcDAQWorkerSensor).noquote() << "previousStoredTS > timestamp)" << (m_lastTimestamp - timeStamp);
    m_lastTimestamp = timeStamp;
    m_gridLast = m_gridFirst + n - 1;
    moveLocalToShared();
}

void DAQWorkerSensor::moveLocalToShared()
{
    if (m_localBuffer.isEmpty())
        return;
    std::unique_lock<std::mutex> lock(m_bufferLock, std::try_to_lock);
    if (!lock.owns_lock())
        return;
    handOverLocked();
}

void DAQWorkerSensor::handOverLocked()
{
    // An empty shared buffer (the usual case after a poll) takes the local
    // one whole; both have the same layout, so nothing is copied.
    if (m_sharedBuffer.storedCount() == 0) {
        m_sharedBuffer.swap(m_localBuffer);
        return;
    }
    m_sharedBuffer.append(m_localBuffer);
    m_localBuffer.clear();
}

void DAQWorkerSensor::moveLocalToSharedWaiting()
{
    if (m_localBuffer.isEmpty())
        return;
    std::lock_guard<std::mutex> lock(m_bufferLock);
    handOverLocked();
}

bool DAQWorkerSensor::hasFixedPeriod() const
{
    return (m_sensorInstance && m_sensorInstance->baseSensorType() == 43) || !m_recalcDataRateAfterGap;
}

int DAQWorkerSensor::gapSize() const
{
    if (!m_sensorInstance)
        return m_serialGapSize;
    const QString interface = m_sensorInstance->openParameters().value(QStringLiteral("IP_Interface")).toString();
    if (interface.contains(QLatin1String("TCP")))
        return m_tcpGapSize;
    if (m_sensorInstance->baseSensorType() == 43)
        return m_busGapSize;
    return m_serialGapSize;
}

bool DAQWorkerSensor::nominalRateAgrees() const
{
    // F is off by as much as the age of the last frame at a read varies,
    // which is up to a read's interval and a period, over A: a few seconds
    // of reads 5 ms apart cannot tell 8000 Hz from 8001 Hz, 100 Hz not
    // from 100.1 Hz. While F lies within that of the rate the sensor
    // states, the stated rate is the better one; once the reads tell it
    // apart, F. A rate 1 % off is never the stated one (a pause, a wrong
    // nominal rate): the estimate's own steps see to that.
    if (m_accumulatedReads < 2 || m_accumulatedMs <= 0.0 || m_nominalPeriod <= 0.0)
        return false;
    const double uncertainty = 2.0 * (m_accumulatedMs / double(m_accumulatedReads) + m_nominalPeriod) / m_accumulatedMs;
    return std::fabs(m_rate * m_nominalPeriod / 1000.0 - 1.0) <= std::min(uncertainty, 0.01);
}

bool DAQWorkerSensor::detectGap(int n, double elapsed, double readTime)
{
    m_gapSize = gapSize();
    const double g = m_gapSize;
    const bool gap = elapsed >= g;
    // Frames told lost were made in this time too; a loss of unknown size
    // leaves the read out of the estimates.
    const qint64 made = qint64(n) + m_batchLostFrames;
    const bool leftOut = m_batchOutOfEstimate;
    const double r = double(made) * 1000.0 / dwsSpan(elapsed);
    if (!leftOut) {
        if (m_readRate <= 0.0)
            m_readRate = r;
        m_readRate = (m_readRate * 7.0 + r) * 0.125;
    }

    bool deviates = false;
    if (!gap && !leftOut) {
        if (m_channelInfos.valueChannelCount() >= 1) {
            m_accumulatedMs += elapsed;
            m_accumulatedSamples += made;
            ++m_accumulatedReads;
            if (m_accumulatedSamples > made)
                m_rate = double(m_accumulatedSamples) * 1000.0 / dwsSpan(m_accumulatedMs);
        }
        const double ratio = m_rate / dwsSpan(m_readRate);
        deviates = ratio < 0.5 || ratio > 2.0;
    }
    const double sinceLast = std::fabs(readTime - m_lastTimestamp);
    const bool jumps = sinceLast - g > 100.0;
    const int base = m_sensorInstance ? m_sensorInstance->baseSensorType() : 0;
    const bool normal = !deviates && !jumps && (!gap || (base == 43 && !m_recalcDataRateAfterGap));
    if (normal) {
        m_anomalies = 0;
        return gap;
    }
    ++m_anomalies;
    if (m_anomalies > 3) {
        m_anomalies = 0;
        m_readRate = 0.0;
        m_accumulatedMs = leftOut ? 0.0 : elapsed;
        m_accumulatedSamples = leftOut ? 0 : made;
        m_accumulatedReads = leftOut ? 0 : 1;
        if (deviates)
            m_rate = r;
    }
    if (m_accumulatedSamples > 0 && base != 43 && sinceLast > g + 500.0) {
        const double d = readTime - m_lastTimestamp;
        m_rate = ((g + 1000.0) / dwsSpan((g + 1000.0) - d) * 1000.0 * double(m_accumulatedSamples) /
                      dwsSpan(m_accumulatedMs) +
                  m_rate) *
                 0.5;
    }
    return gap;
}

void DAQWorkerSensor::calcBatchTimestamp(int n, double& timeStamp, bool gap, double readTime, double elapsed)
{
    const bool fixed = hasFixedPeriod();
    const double g = m_gapSize;
    const qint64 lost = m_batchLostFrames;
    const qint64 made = qint64(n) + lost;
    if (m_rate > 1e-10 && !gap)
        m_period = nominalRateAgrees() ? m_nominalPeriod : 1000.0 / m_rate;
    if (fixed)
        m_period = m_nominalPeriod;
    // L on the grid, unless it was set otherwise (a new run, a subclass's
    // own stamps): then the grid starts there.
    if (m_grid.at(m_gridLast) != m_lastTimestamp) {
        m_grid.anchor(m_lastTimestamp, m_period);
        m_gridLast = 0;
    }
    // The frames told lost lie on the grid between L and the batch.
    const double span = double(made - 1) * m_period;
    const double beyond = span - (readTime - m_lastTimestamp);
    const double tolerance = 2.0 * m_period + g;
    // A fixed period of a known rate keeps pace by itself: a read that came
    // late (a bus poll's answer some milliseconds behind, every read a gap)
    // is no reason to leave it. A grid that lags further has the wrong
    // period and follows the reads; so does the placeholder of an unknown
    // rate at once.
    const bool rateKnown = m_channelInfos.dataRate() > 0.0;
    const bool bus = m_sensorInstance && m_sensorInstance->baseSensorType() == 43;
    const double lagTolerance =
        fixed && rateKnown ? std::max(tolerance, bus ? kHeldBackBusMs : kLateReadMs) : tolerance;
    const bool consistent = lagTolerance > std::fabs((m_lastTimestamp - m_startTime) - m_samplesRead * m_period) &&
                            tolerance > beyond && lagTolerance > -beyond;
    const SampleGrid lastGrid = m_grid;
    const qint64 lastPoint = m_gridLast;
    // Spaces the batch (and the frames lost in front of it) evenly between
    // L and the read: the grid ran ahead of the clock.
    const auto fitBeforeRead = [&]() {
        const double spacing = std::max((readTime - m_lastTimestamp) / double(made), kMinimumPeriodMs);
        m_grid = lastGrid;
        m_grid.moveAnchor(lastPoint, spacing);
        m_gridFirst = 1 + lost;
    };
    if (m_batchOutOfEstimate) {
        // As after a gap: the batch's last sample gets the time of the read;
        // the read stays out of the estimate (see detectGap).
        if (readTime - double(n - 1) * m_period > m_lastTimestamp) {
            m_grid.anchor(readTime, m_period);
            m_gridFirst = -(n - 1);
        } else {
            fitBeforeRead();
        }
        timeStamp = m_grid.at(m_gridFirst);
        return;
    }
    // A bus block read late after a stall of this program was measured on
    // the grid; if frames went meanwhile, the packet counter tells them with
    // the next read and the grid steps past them. Only a lag that the next
    // read keeps (no counter, or a wrong rate) moves the grid.
    const bool lagging = gap && beyond <= -tolerance && !consistent;
    const bool holdLate = lagging && bus && rateKnown && fixed && !m_lateReadHeld && lost == 0;
    m_lateReadHeld = holdLate;
    if (lagging && !holdLate) {
        // The batch's last sample gets the time of the read; the grid's
        // start moves with it.
        m_startTime += readTime - (m_lastTimestamp + double(made) * m_period);
        m_grid.anchor(readTime, m_period);
        m_gridFirst = -(n - 1);
        if (n >= 2) {
            m_accumulatedMs = elapsed;
            m_accumulatedSamples = made;
            m_accumulatedReads = 1;
        }
    } else {
        // A fixed period stays the grid's spacing whatever the reads show.
        if (beyond > g + 500.0 + m_period && !fixed) {
            m_period = std::max(elapsed * 0.9 / double(made), kMinimumPeriodMs);
            m_accumulatedMs = elapsed;
            m_accumulatedSamples = made;
            m_accumulatedReads = 1;
            m_anomalies = 0;
        }
        // A new period goes on from L; the grid is never a sum of periods.
        if (m_grid.period() != m_period) {
            m_grid.moveAnchor(m_gridLast, m_period);
            m_gridLast = 0;
        }
        m_gridFirst = m_gridLast + 1 + lost;
    }
    timeStamp = m_grid.at(m_gridFirst);
    if (m_lastTimestamp >= timeStamp) {
        if (!fixed)
            m_period = std::max(elapsed / double(made), kMinimumPeriodMs);
        if (!gap)
            m_rate = 1000.0 / m_period;
        m_grid = lastGrid;
        m_grid.moveAnchor(lastPoint, m_period, 0.9 * m_period);
        m_gridFirst = lost;
        timeStamp = m_grid.at(m_gridFirst);
    }
    // No sample is stamped after the read that brought it, whatever the
    // period says: a grid ahead of the clock comes back at once.
    const double ahead = m_grid.at(m_gridFirst + n - 1) - readTime;
    if (ahead <= 0.0)
        return;
    if (m_batchFirstOfRun) {
        // Values that waited in the driver before the run began: the batch
        // ends at the read, on the period, and the run's grid starts there.
        m_grid.anchor(readTime, m_period);
        m_gridFirst = -(n - 1);
        m_startTime = m_grid.at(m_gridFirst) - m_period;
    } else {
        // The grid's start comes back with it: it kept pace, only nearer
        // to the clock now.
        m_startTime -= ahead;
        // The batch keeps its spacing and ends at the read: one step after
        // L is shorter. Only a batch that no longer fits after L so (more
        // frames came than the period allows) closes up between L and the
        // read.
        if (m_grid.at(m_gridFirst) - ahead > m_lastTimestamp) {
            m_grid.moveAnchor(m_gridFirst, m_grid.period(), -ahead);
            m_gridFirst = 0;
        } else {
            fitBeforeRead();
        }
    }
    timeStamp = m_grid.at(m_gridFirst);
}

double DAQWorkerSensor::genericAnswerTimeout(NivoraQt::SensorInstance* sensorInstance)
{
    double timeout = 8000.0;
    if (!sensorInstance)
        return timeout;
    const int base = sensorInstance->baseSensorType();
    if (base == 61) {
        timeout = 30000.0;
    } else if (base == 20 || base == 21) {
        bool ok = false;
        const int rate = sensorInstance->sensorInformationValue(1, QStringLiteral("SA_SensorBaudrate")).toInt(&ok);
        if (ok && rate > 0)
            timeout = rate < 57600 ? 57600.0 / rate * 400.0 : 400.0;
    }
    return timeout;
}

QString DAQWorkerSensor::maskedCommandText(const QString& command)
{
    int end = 0;
    while (end < command.size() && !command.at(end).isSpace() && command.at(end) != QLatin1Char('=') &&
           command.at(end) != QLatin1Char(','))
        ++end;
    const QString word = command.left(end).toUpper();
    const bool secret = word.contains(QLatin1String("LOGIN")) || word.contains(QLatin1String("PASSW")) ||
                        word.contains(QLatin1String("PASSWORD"));
    if (!secret || command.mid(end).trimmed().isEmpty())
        return command;
    return command.left(end + 1) + QStringLiteral("***");
}

void DAQWorkerSensor::sendCommandGenericToController(NivoraQt::SensorInstance* sensorInstance)
{
    QString text;
    {
        std::lock_guard<std::mutex> lock(m_pipelineLock);
        if (!m_genericCommands.isEmpty())
            text = m_genericCommands.takeFirst();
    }
    if (text.isEmpty() || !sensorInstance)
        return;
    QString answer = QStringLiteral("no answer");
    const double timeout = genericAnswerTimeout(sensorInstance);
    qCInfo(lcDAQWorkerSensor).noquote() << "Generic command (from Terminal): " + maskedCommandText(text);
    // Warnings about this command, also later ones of the data calls, name
    // what the user sent.
    sensorInstance->nameCommandForUser(QStringLiteral("Cmd_Generic"), maskedCommandText(text.trimmed()));
    QVariantMap parameters;
    parameters.insert(QStringLiteral("CP_SensorAnswerTimeout"), timeout);
    parameters.insert(QStringLiteral("CP_InitAfterSensorCommand"), 0);
    parameters.insert(QStringLiteral("SP_CmdStr"), text);
    QString received;
    QVariantMap answers;
    answers.insert(QStringLiteral("SA_CompleteAnswer"), QVariant::fromValue<QString*>(&received));
    sensorInstance->sendCommandWithParameters(QStringLiteral("Cmd_Generic"), parameters, answers, nullptr,
                                              NivoraQt::AnswerAlways);
    if (!received.isEmpty())
        answer = received;
    emit sendCommandGenericAnswer(text, answer);
}

void DAQWorkerSensor::sendNivoraCommandToController(NivoraQt::SensorInstance* sensorInstance)
{
    QueuedDriverCommand command;
    {
        std::lock_guard<std::mutex> lock(m_pipelineLock);
        if (!m_driverCommands.isEmpty())
            command = m_driverCommands.takeFirst();
    }
    if (command.command.isEmpty() || !sensorInstance)
        return;
    sensorInstance->nameCommandForUser(command.command, command.userName);
    QVariantMap answers;
    sensorInstance->sendCommandGetParameters(command.command, command.parameters, &answers, nullptr,
                                             NivoraQt::AnswerOnSuccessOrWarning);
    emit sendNivoraAnswer(command.command, answers);
}
