#include "DAQ/sensordaqhandler.h"

#include "General/ManagedSensorInstance.h"
#include "General/SignalManager.h"
#include "NivoraQt/SensorInfo.h"
#include "NivoraQt/SensorInstance.h"

#include <QSettings>

Q_LOGGING_CATEGORY(lcSensorDAQHandler, "Sorvex.SensorDAQHandler")

SignalOutputStream::SignalOutputStream(ManagedSensorInstance* owner) : SensorService(owner) {}

SignalOutputStream::~SignalOutputStream() = default;

SensorDAQHandler::SensorDAQHandler(ManagedSensorInstance* managed, const QString& filePath, int replaySpeed)
    : SignalOutputStream(managed),
      m_replaySpeed(replaySpeed),
      m_filePath(filePath),
      m_sensorInfo(managed ? &managed->sensorInfo() : nullptr)
{
    m_dataInfo.dataRate = -1.0;
    m_pollTimer = new QTimer(this);
    connect(m_pollTimer, &QTimer::timeout, this, &SensorDAQHandler::pollWorkerBuffer);
    loadSettings();
    saveSettings();
}

SensorDAQHandler::~SensorDAQHandler()
{
    stopDAQ();
    if (m_workerThread.isRunning()) {
        m_workerThread.quit();
        m_workerThread.wait();
    }
}

void SensorDAQHandler::loadSettings()
{
    QSettings settings;
    settings.beginGroup(QStringLiteral("SensorDAQHandler"));
    m_multiSensorSleepMs =
        settings.value(QStringLiteral("MULTI_SENSOR_sleep_time_get_measure_ms"), 1.0).toDouble();
    m_singleSensorSleepMs =
        settings.value(QStringLiteral("SINGLE_SENSOR_sleep_time_get_measure_ms"), 0.0).toDouble();
    const bool split = settings.value(QStringLiteral("SPLIT_STATES_INTO_BITS"), true).toBool();
    if (m_sensorInstance) {
        m_sensorInstance->setMultiSensorSleepTime(m_multiSensorSleepMs);
        m_sensorInstance->setSingleSensorSleepTime(m_singleSensorSleepMs);
        m_sensorInstance->setSplitStatesIntoBits(split);
    }
}

void SensorDAQHandler::saveSettings()
{
    QSettings settings;
    settings.beginGroup(QStringLiteral("SensorDAQHandler"));
    settings.setValue(QStringLiteral("MULTI_SENSOR_sleep_time_get_measure_ms"), m_multiSensorSleepMs);
    settings.setValue(QStringLiteral("SINGLE_SENSOR_sleep_time_get_measure_ms"), m_singleSensorSleepMs);
    settings.setValue(QStringLiteral("SPLIT_STATES_INTO_BITS"),
                      m_sensorInstance ? m_sensorInstance->includesAdditionalInfo() : true);
}

int SensorDAQHandler::startService()
{
    return 0;
}

void SensorDAQHandler::stopService()
{
    stopDAQ();
}

int SensorDAQHandler::startDAQ(int automaticMode)
{
    loadSettings();
    if (m_state == Stopped) {
        emit daqStarted();
        emit SignalManager::instance()->notifyDaqStarted();
    }
    return startSensorAcquisition(automaticMode);
}

int SensorDAQHandler::startSensorAcquisition(int)
{
    return 0;
}

void SensorDAQHandler::stopDAQ()
{
    emit daqStopped();
    emit SignalManager::instance()->notifyDaqStopped();
    m_pollTimer->stop();
    setState(Stopped);
}

void SensorDAQHandler::setIntermediateChannelsMode(int mode, int intermediateResultCount)
{
    const int oldMode = m_intermediateMode;
    m_intermediateMode = mode;
    m_intermediateResultCount = intermediateResultCount;
    if (m_state == Running && mode != oldMode) {
        stopDAQ();
        startDAQ(1);
    }
}

void SensorDAQHandler::setDisplayUnit(int unit, bool)
{
    m_displayUnit = unit;
}

void SensorDAQHandler::pollWorkerBuffer() {}

void SensorDAQHandler::onLoadingProtocolFinished() {}

void SensorDAQHandler::takeAndForward() {}
