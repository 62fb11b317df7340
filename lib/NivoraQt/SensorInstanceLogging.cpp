// Driver logging of SensorInstance: switching the instance's log on and off,
// the program's identification at the top of a log, mirrored program lines.
#include "NivoraQt/SensorInstance.h"

#include "NivoraQt/DriverText.h"
#include "NivoraQt/SensorInfo.h"

#include "Nivora.h"

#include <QRegularExpression>

#include <climits>

namespace NivoraQt {

namespace {

// The driver's file counter in a log file name: %[digits].
bool hasLogFileCounter(const QString& path)
{
    static const QRegularExpression counter(QStringLiteral(R"(%\[\d+\])"));
    return counter.match(path).hasMatch();
}

void writeLogSource(int handle)
{
    const QString source = logSourceText();
    if (!source.isEmpty())
        LogToFile(handle, 32, "NivoraQt::SensorInstance::enableLogging", "%s", toDriverText(source).constData());
}

}  // namespace

ErrorCode SensorInstance::enableLogging(const QString& logFilePath, int splitSize, QString* errorText)
{
    m_loggingEnabled = true;
    // A split log with numbered files starts fresh; any other log is appended to.
    const bool append = !(splitSize > 0 && hasLogFileCounter(logFilePath));
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_lastCommand = QStringLiteral("Enable_Logging");
    const ErrorCode result = EnableLogging(m_handle, 1, INT_MAX, INT_MAX, toDriverText(logFilePath).constData(),
                                           append ? 1 : 0, 0, splitSize);
    writeLogSource(m_handle);
    recordResult(result, errorText);
    return result;
}

ErrorCode SensorInstance::enableLogging(const QString& logFilePath, int logLevels, int logTypes, bool append,
                                        bool flush, int splitSize, QString* errorText)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_loggingEnabled = true;
    m_lastCommand = QStringLiteral("Enable_Logging");
    const ErrorCode result = EnableLogging(m_handle, 1, logTypes, logLevels, toDriverText(logFilePath).constData(),
                                           append ? 1 : 0, flush ? 1 : 0, splitSize);
    writeLogSource(m_handle);
    recordResult(result, errorText);
    return result;
}

ErrorCode SensorInstance::disableLogging(QString* errorText)
{
    if (!m_loggingEnabled.exchange(false))
        return kNoError;
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    ErrorCode result = SetParameterInt(m_handle, "IP_EnableLogging", 0);
    recordResult(result, errorText);
    if (result == kNoError)
        result = sensorCommand(QStringLiteral("Enable_Logging"), errorText);
    return result;
}

void SensorInstance::logToDriver(int level, const QString& location, const QString& text)
{
    // The text goes as an argument of "%s": a "%" in it is written as it is.
    LogToFile(m_handle, level, toDriverText(location).constData(), "%s", toDriverText(text).constData());
}

}  // namespace NivoraQt
