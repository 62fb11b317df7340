// Construction, identity and the command wrappers of SensorInstance.
#include "NivoraQt/SensorInstance.h"

#include "NivoraQt/DriverText.h"
#include "NivoraQt/NivoraQtLogging.h"
#include "NivoraQt/SensorInfo.h"
#include "NivoraQt/ShellRules.h"

#include "Nivora.h"

#include <QStringList>

Q_LOGGING_CATEGORY(lcNivoraQtSensorInstance, "NivoraQt.SensorInstance")

namespace NivoraQt {

SensorInstance::SensorInstance(int sensorType, int handle, QObject* parent)
    : QObject(parent), m_sensorType(sensorType), m_handle(handle)
{
    registerMetaTypes();
    if (m_sensorType != kNoSensor && !isProtocolFileType(m_sensorType) && m_handle == 0)
        m_handle = CreateSensorInstance(baseType(m_sensorType));
    if (m_handle == 0)
        return;
    // An adopted handle may be open already: then the object describes it
    // at once, as if it had opened the sensor itself.
    int state = 0;
    if (SensorInstance::sendCommandGetInt("Get_OpenState", "IA_SensorOpen", &state, nullptr) == kNoError &&
        state != 0) {
        readDriverSettings();
        readStateDescriptions();
        readVideoCapabilities();
    }
}

SensorInstance::~SensorInstance()
{
    withdrawFromProgramLogger(this);
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (m_handle != 0)
        ReleaseSensorInstance(m_handle);
    m_handle = 0;
}

void SensorInstance::takeHandle(SensorInstance& other)
{
    if (&other == this)
        return;
    std::scoped_lock lock(m_mutex, other.m_mutex);
    if (m_handle != 0)
        ReleaseSensorInstance(m_handle);
    m_handle = other.m_handle;
    m_sensorType = other.m_sensorType;
    other.m_handle = 0;
}

bool SensorInstance::operator==(const SensorInstance& other) const
{
    return m_handle == other.m_handle && m_sensorType == other.m_sensorType;
}

QVariantMap SensorInstance::openParameters() const
{
    std::lock_guard<std::mutex> lock(m_openParametersLock);
    return m_openParameters;
}

void SensorInstance::setOpenParameters(const QVariantMap& parameters)
{
    std::lock_guard<std::mutex> lock(m_openParametersLock);
    m_openParameters = parameters;
}

ErrorCode SensorInstance::setupAfterOpen(bool)
{
    return kNoError;
}

ErrorCode SensorInstance::prepareMeasurement(QString*)
{
    return kNoError;
}

ErrorCode SensorInstance::sensorCommand(const QString& command, QString* errorText)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_lastCommand = command;
    ErrorCode result = SetParameterString(m_handle, "S_Command", toDriverText(command).constData());
    recordResult(result, errorText);
    if (result != kNoError)
        return result;
    result = SensorCommand(m_handle);
    if (command != QLatin1String("Get_TransmittedDataInfo") && command != m_readSignalCommand)
        ++m_settingCommands;
    recordResult(result, errorText);
    return result;
}

ErrorCode SensorInstance::sendCommandSetParameters(const QString& command, const QVariantMap& parameters,
                                                   QString* errorText)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    const ErrorCode result = setParameters(parameters, errorText);
    if (result != kNoError)
        return result;
    return sensorCommand(command, errorText);
}

namespace {

bool answersWanted(ErrorCode result, int answerMode)
{
    return result == kNoError || answerMode == AnswerAlways ||
           (answerMode == AnswerOnSuccessOrWarning && (result == kWarning || result == kSensorAnswerWarning));
}

}  // namespace

ErrorCode SensorInstance::sendCommandWithParameters(const QString& command, const QVariantMap& parameters,
                                                    const QVariantMap& answers, QString* errorText, int answerMode)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    ErrorCode result = setParameters(parameters, errorText);
    if (result != kNoError)
        return result;
    result = sensorCommand(command, errorText);
    if (answersWanted(result, answerMode))
        result = readAnswerParameters(answers, errorText, false);
    return result;
}

ErrorCode SensorInstance::sendCommandGetParameters(const QString& command, const QVariantMap& parameters,
                                                   QVariantMap* answerMap, QString* errorText, int answerMode)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    ErrorCode result = setParameters(parameters, errorText);
    if (result != kNoError)
        return result;
    result = sensorCommand(command, errorText);
    if (answersWanted(result, answerMode))
        result = readAllAnswerParameters(answerMap, errorText, false);
    return result;
}

ErrorCode SensorInstance::sendCommandGetInt(const QString& command, const QString& parameterName, int* value,
                                            QString* errorText)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    ErrorCode result = sensorCommand(command, errorText);
    if (result != kNoError)
        return result;
    result = GetParameterInt(m_handle, toDriverText(parameterName).constData(), value);
    recordResult(result, errorText);
    return result;
}

ErrorCode SensorInstance::sendCommandGetDouble(const QString& command, const QString& parameterName, double* value,
                                               QString* errorText)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    ErrorCode result = sensorCommand(command, errorText);
    if (result != kNoError)
        return result;
    result = GetParameterDouble(m_handle, toDriverText(parameterName).constData(), value);
    recordResult(result, errorText);
    return result;
}

ErrorCode SensorInstance::sendCommandGetString(const QString& command, const QString& parameterName, QString* value,
                                               QString* errorText)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    const ErrorCode result = sensorCommand(command, errorText);
    if (result != kNoError)
        return result;
    return getParameterString(parameterName, value, errorText, false);
}

ErrorCode SensorInstance::sendCommandString(const QString& command, const QString& parameterName, const QString& value,
                                            QString* errorText)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    const ErrorCode result = setParameterString(parameterName, value, errorText);
    return result != kNoError ? result : sensorCommand(command, errorText);
}

ErrorCode SensorInstance::sendCommandInt(const QString& command, const QString& parameterName, int value,
                                         QString* errorText)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    const ErrorCode result = setParameterInt(parameterName, value, errorText);
    return result != kNoError ? result : sensorCommand(command, errorText);
}

ErrorCode SensorInstance::sendCommandBool(const QString& command, const QString& parameterName, bool value,
                                          QString* errorText)
{
    return sendCommandInt(command, parameterName, value ? 1 : 0, errorText);
}

ErrorCode SensorInstance::sendCommandDouble(const QString& command, const QString& parameterName, double value,
                                            QString* errorText)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    const ErrorCode result = setParameterDouble(parameterName, value, errorText);
    return result != kNoError ? result : sensorCommand(command, errorText);
}

ErrorCode SensorInstance::runSensorCommand(QString* errorText)
{
    const ErrorCode result = SensorCommand(m_handle);
    recordResult(result, errorText);
    return result;
}

ErrorCode SensorInstance::setParametersFromText(const QString& text, QString* errorText)
{
    static const QString kCommandKey = QStringLiteral("S_Command=");
    if (text.contains(kCommandKey)) {
        const QStringList parts = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        for (QString part : parts) {
            if (part.contains(kCommandKey))
                m_lastCommand = part.remove(kCommandKey);
        }
    }
    const ErrorCode result = SetParameters(m_handle, toDriverText(text).constData());
    recordResult(result, errorText);
    return result;
}

ErrorCode SensorInstance::clearParameters(QString* errorText)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    const ErrorCode result = ClearAllParameters(m_handle);
    recordResult(result, errorText);
    return result;
}

ErrorCode SensorInstance::releaseInstance()
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (m_handle != 0)
        ReleaseSensorInstance(m_handle);
    m_handle = 0;
    return kNoError;
}

bool SensorInstance::isOpen()
{
    if (m_handle == 0)
        return false;
    int state = 0;
    return sendCommandGetInt("Get_OpenState", "IA_SensorOpen", &state, nullptr) == kNoError && state != 0;
}

ErrorCode SensorInstance::close(QString* errorText)
{
    if (isProtocolFileType(m_sensorType))
        return kNoError;
    const ErrorCode result = CloseSensor(m_handle);
    recordResult(result, errorText);
    return result;
}

QString SensorInstance::dllVersion()
{
    char buffer[128] = {};
    if (GetDLLVersion(buffer, int(sizeof buffer)) != kNoError)
        return QString();
    return fromDriverText(buffer);
}

}  // namespace NivoraQt
