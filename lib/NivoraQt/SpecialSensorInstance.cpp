#include "NivoraQt/SpecialSensorInstance.h"

namespace NivoraQt {

SpecialSensorInstance::SpecialSensorInstance(int sensorType, int handle, QObject* parent)
    : SensorInstance(sensorType, handle, parent)
{
    addCommandsWithoutPreparation({"Get_SensorProperties", "Get_DrvSetting", "Enable_Logging",
                                   "Get_TransmittedDataInfo", "Clear_Buffers", "Get_OpenState",
                                   "Get_SensorErrorValueText", "Is_TriggerModeActive", "Is_SyncModeActive",
                                   "Enable_ReferenceTimestamp"});
}

void SpecialSensorInstance::setCommandsWithoutPreparation(const QStringList& commands)
{
    m_commandsWithoutPreparation.clear();
    addCommandsWithoutPreparation(commands);
}

void SpecialSensorInstance::addCommandsWithoutPreparation(const QStringList& commands)
{
    for (const QString& command : commands)
        m_commandsWithoutPreparation.insert(command);
}

bool SpecialSensorInstance::needsStop(const QString& command, int flags)
{
    return !isExempt(command) && (flags & (StopOnly | StopAndRestart)) != 0 && !isBusy();
}

bool SpecialSensorInstance::needsRestart(const QString& command, int flags)
{
    return !isExempt(command) && (flags & (RestartOnly | StopAndRestart)) != 0 && !isBusy();
}

ErrorCode SpecialSensorInstance::stopStreaming(const QString&, QString*)
{
    return kNoError;
}

ErrorCode SpecialSensorInstance::startStreaming(const QString&, QString*)
{
    return kNoError;
}

namespace {

// A stop that warns (the driver cleared the values of the old data rate
// while the stream ended) has stopped the stream: the command and the
// restart must follow, or the sensor is left silent.
bool stopFailed(ErrorCode stopped)
{
    return stopped != kNoError && stopped != kWarning;
}

}  // namespace

template <typename Step>
ErrorCode SpecialSensorInstance::prepared(const QString& command, int flags, QString* errorText, Step&& step)
{
    if (needsStop(command, flags)) {
        const ErrorCode stopped = stopStreaming(command, errorText);
        if (stopFailed(stopped))
            return stopped;
    }
    ErrorCode result;
    ++m_busy;
    {
        std::lock_guard<std::recursive_mutex> lock(mutex());
        result = step();
    }
    --m_busy;
    if (needsRestart(command, flags)) {
        // The command's own failure is what the caller must see; the
        // restart's result only replaces a success.
        const ErrorCode restarted = startStreaming(command, errorText);
        if (result == kNoError)
            result = restarted;
    }
    return result;
}

ErrorCode SpecialSensorInstance::sendCommandWithParameters(const QString& command, const QVariantMap& parameters,
                                                           const QVariantMap& answers, int flags, QString* errorText,
                                                           int answerMode)
{
    return prepared(command, flags, errorText, [&] {
        return SensorInstance::sendCommandWithParameters(command, parameters, answers, errorText, answerMode);
    });
}

ErrorCode SpecialSensorInstance::sendCommandSetParameters(const QString& command, const QVariantMap& parameters,
                                                          int flags, QString* errorText)
{
    return prepared(command, flags, errorText,
                    [&] { return SensorInstance::sendCommandSetParameters(command, parameters, errorText); });
}

ErrorCode SpecialSensorInstance::sensorCommand(const QString& command, int flags, QString* errorText)
{
    if (needsStop(command, flags)) {
        const ErrorCode stopped = stopStreaming(command, errorText);
        if (stopFailed(stopped))
            return stopped;
    }
    const ErrorCode result = SensorInstance::sensorCommand(command, errorText);
    if (result != kNoError)
        return result;
    if (needsRestart(command, flags))
        return startStreaming(command, errorText);
    return kNoError;
}

ErrorCode SpecialSensorInstance::sendCommandGetParameters(const QString& command, const QVariantMap& parameters,
                                                          QVariantMap* answerMap, int flags, QString* errorText,
                                                          int answerMode)
{
    return prepared(command, flags, errorText, [&] {
        return SensorInstance::sendCommandGetParameters(command, parameters, answerMap, errorText, answerMode);
    });
}

ErrorCode SpecialSensorInstance::sendCommandGetInt(const QString& command, const QString& parameterName, int* value,
                                                   int flags, QString* errorText)
{
    return prepared(command, flags, errorText,
                    [&] { return SensorInstance::sendCommandGetInt(command, parameterName, value, errorText); });
}

ErrorCode SpecialSensorInstance::sendCommandGetDouble(const QString& command, const QString& parameterName,
                                                      double* value, int flags, QString* errorText)
{
    return prepared(command, flags, errorText,
                    [&] { return SensorInstance::sendCommandGetDouble(command, parameterName, value, errorText); });
}

ErrorCode SpecialSensorInstance::sendCommandGetString(const QString& command, const QString& parameterName,
                                                      QString* value, int flags, QString* errorText)
{
    return prepared(command, flags, errorText,
                    [&] { return SensorInstance::sendCommandGetString(command, parameterName, value, errorText); });
}

ErrorCode SpecialSensorInstance::sendCommandWithParameters(const QString& command, const QVariantMap& parameters,
                                                           const QVariantMap& answers, QString* errorText,
                                                           int answerMode)
{
    return sendCommandWithParameters(command, parameters, answers, StopAndRestart, errorText, answerMode);
}

ErrorCode SpecialSensorInstance::sendCommandSetParameters(const QString& command, const QVariantMap& parameters,
                                                          QString* errorText)
{
    return sendCommandSetParameters(command, parameters, StopAndRestart, errorText);
}

ErrorCode SpecialSensorInstance::sensorCommand(const QString& command, QString* errorText)
{
    return sensorCommand(command, StopAndRestart, errorText);
}

ErrorCode SpecialSensorInstance::sendCommandGetParameters(const QString& command, const QVariantMap& parameters,
                                                          QVariantMap* answerMap, QString* errorText, int answerMode)
{
    return sendCommandGetParameters(command, parameters, answerMap, StopAndRestart, errorText, answerMode);
}

ErrorCode SpecialSensorInstance::sendCommandGetInt(const QString& command, const QString& parameterName, int* value,
                                                   QString* errorText)
{
    return sendCommandGetInt(command, parameterName, value, StopAndRestart, errorText);
}

ErrorCode SpecialSensorInstance::sendCommandGetDouble(const QString& command, const QString& parameterName,
                                                      double* value, QString* errorText)
{
    return sendCommandGetDouble(command, parameterName, value, StopAndRestart, errorText);
}

ErrorCode SpecialSensorInstance::sendCommandGetString(const QString& command, const QString& parameterName,
                                                      QString* value, QString* errorText)
{
    return sendCommandGetString(command, parameterName, value, StopAndRestart, errorText);
}

// LPA --------------------------------------------------------------------

SpecialSensorInstanceLPA::SpecialSensorInstanceLPA(int sensorType, int handle, QObject* parent)
    : SpecialSensorInstance(sensorType, handle, parent)
{
    addCommandsWithoutPreparation({"Start_SensorSampleStream", "Automatic_Setup", "Get_PossibleVideoSignals"});
}

bool SpecialSensorInstanceLPA::needsStop(const QString& command, int flags)
{
    return SpecialSensorInstance::needsStop(command, flags) && sampleStreamActive();
}

bool SpecialSensorInstanceLPA::needsRestart(const QString& command, int flags)
{
    return SpecialSensorInstance::needsRestart(command, flags) && sampleStreamActive();
}

ErrorCode SpecialSensorInstanceLPA::startStreaming(const QString&, QString* errorText)
{
    return sensorCommand(QStringLiteral("Start_SensorSampleStream"), NoPreparation, errorText);
}

ErrorCode SpecialSensorInstanceLPA::prepareMeasurement(QString* errorText)
{
    int binaryMode = 0;
    if (sensorType() == 30053) {
        int value = 0;
        if (sendCommandGetInt(QStringLiteral("Get_DrvSetting"), QStringLiteral("IA_BinaryMode"), &value, nullptr) ==
            kNoError)
            binaryMode = value;
    }
    // Over a serial link in text mode the sensor streams samples by itself.
    if (openParameters().value(QStringLiteral("IP_Interface")).toString() == QLatin1String("RS232") && binaryMode == 0)
        m_sampleStreamActive = 1;
    if (sampleStreamActive())
        return startStreaming(QString(), errorText);
    return kNoError;
}

ErrorCode SpecialSensorInstanceLPA::setupAfterOpen(bool)
{
    return prepareMeasurement(nullptr);
}

// PRK447x, PRK4454 ----------------------------------------------------------

SpecialSensorInstancePRK445x7x::SpecialSensorInstancePRK445x7x(int sensorType, int handle, QObject* parent)
    : SpecialSensorInstance(sensorType, handle, parent), m_autostartMode(sensorType == 69 ? 2 : -1)
{
    addCommandsWithoutPreparation({"Automatic_Setup", "StopTracking", "SpeedTracking", "DistanceTracking",
                                   "Set_Baudrate", "Get_PossibleVideoSignals"});
}

QString SpecialSensorInstancePRK445x7x::trackingCommand(int mode)
{
    return mode == 5 ? QStringLiteral("SpeedTracking") : QStringLiteral("DistanceTracking");
}

ErrorCode SpecialSensorInstancePRK445x7x::stopStreaming(const QString&, QString* errorText)
{
    return sensorCommand(QStringLiteral("StopTracking"), NoPreparation, errorText);
}

ErrorCode SpecialSensorInstancePRK445x7x::startStreaming(const QString&, QString* errorText)
{
    if (m_autostartMode == -1) {
        int answer = -1;
        const ErrorCode asked =
            sendCommandWithParameters(QStringLiteral("Get_Autostart"), QVariantMap(),
                                      {{QStringLiteral("SA_AutostartCommand"), QVariant::fromValue(&answer)}},
                                      NoPreparation, errorText, AnswerOnSuccess);
        if (asked != kNoError)
            return asked;
        if (answer >= 0 && answer <= 28)
            m_autostartMode = answer == 5 ? 5 : 2;
    }
    return sensorCommand(trackingCommand(m_autostartMode), NoPreparation, errorText);
}

ErrorCode SpecialSensorInstancePRK445x7x::prepareMeasurement(QString* errorText)
{
    const ErrorCode stopped = stopStreaming(QString(), errorText);
    if (stopFailed(stopped))
        return stopped;
    return startStreaming(QString(), errorText);
}

// PRK442x -----------------------------------------------------------------

SpecialSensorInstancePRK442x::SpecialSensorInstancePRK442x(int handle, QObject* parent)
    : SpecialSensorInstance(20, handle, parent)
{
    addCommandsWithoutPreparation({"Automatic_Setup", "StopTracking", "DistanceTracking", "DistanceTracking7m",
                                   "DistanceTracking10Hz", "DistanceTracking50Hz", "DistanceTriggered", "Set_Baudrate",
                                   "Get_PossibleVideoSignals"});
}

QString SpecialSensorInstancePRK442x::trackingCommand(int mode)
{
    switch (mode) {
    case 0:
        return QStringLiteral("DistanceTracking");
    case 1:
        return QStringLiteral("DistanceTracking7m");
    case 2:
    case 5:
    case 6:
    case 7:
    case 8:
        return QStringLiteral("DistanceTracking10Hz");
    case 3:
        return QStringLiteral("DistanceTracking50Hz");
    case 4:
        return QStringLiteral("DistanceTriggered");
    default:
        return QString();
    }
}

ErrorCode SpecialSensorInstancePRK442x::startStreaming(const QString&, QString* errorText)
{
    if (m_autostartMode == -1) {
        int answer = -1;
        const ErrorCode asked =
            sendCommandWithParameters(QStringLiteral("Get_Autostart"), QVariantMap(),
                                      {{QStringLiteral("SA_AutostartCommand"), QVariant::fromValue(&answer)}},
                                      NoPreparation, errorText, AnswerOnSuccess);
        if (asked != kNoError)
            return asked;
        m_autostartMode = (answer >= 0 && answer <= 4) ? answer : 2;
    }
    // The driver leaves tracking by itself before the next command; whether
    // tracking started again is seen in the data.
    sensorCommand(trackingCommand(m_autostartMode), NoPreparation, errorText);
    return kNoError;
}

ErrorCode SpecialSensorInstancePRK442x::prepareMeasurement(QString* errorText)
{
    return startStreaming(QString(), errorText);
}

// TBV4868 -----------------------------------------------------------------

SpecialSensorInstanceTBV4868::SpecialSensorInstanceTBV4868(int handle, QObject* parent)
    : SpecialSensorInstance(25, handle, parent)
{
}

ErrorCode SpecialSensorInstanceTBV4868::prepareMeasurement(QString* errorText)
{
    return sendCommandSetParameters(QStringLiteral("Update_ParamSet2"),
                                    {{QStringLiteral("SP_Location"), 0}, {QStringLiteral("SP_RS232Mode"), 3}},
                                    errorText);
}

SensorInstance* createSensorInstanceForType(int sensorType, int handle)
{
    switch (sensorType) {
    case 20:
        return new SpecialSensorInstancePRK442x(handle);
    case 21:
    case 69:
        return new SpecialSensorInstancePRK445x7x(sensorType, handle);
    case 25:
        return new SpecialSensorInstanceTBV4868(handle);
    case 53:
    case 10053:
    case 20053:
    case 30053:
        return new SpecialSensorInstanceLPA(sensorType, handle);
    default:
        return new SensorInstance(sensorType, handle);
    }
}

}  // namespace NivoraQt
