/*
 * Finds the field separator of a text line, works out a sensor type number from two maps, and
 * passes sensor instances to registered logger hooks. The hooks are one process-wide object behind
 * a mutex. They are copied under the lock and called after its release, so a hook may register new
 * hooks without a deadlock. Until hooks are registered, the calls do nothing.
 */
#include "NivoraQt/ShellRules.h"

#include "NivoraQt/SensorCatalogue.h"

#include <QStringList>

#include <initializer_list>
#include <mutex>

namespace NivoraQt {

namespace {

std::mutex& programLoggerLock()
{
    static std::mutex lock;
    return lock;
}

ProgramLoggerHooks& programLoggerHooks()
{
    static ProgramLoggerHooks hooks;
    return hooks;
}

ProgramLoggerHooks currentProgramLoggerHooks()
{
    std::lock_guard<std::mutex> lock(programLoggerLock());
    return programLoggerHooks();
}

}  // namespace

QString detectCsvSeparator(const QString& line)
{
    static const QStringList candidates = {QStringLiteral("; "), QStringLiteral("\t ")};
    QString found;
    int foundAt = -1;
    for (const QString& candidate : candidates) {
        const int at = line.indexOf(candidate);
        // The separator that occurs first wins, not the first candidate: "a\t b; c" gives tab and
        // space.
        if (at >= 0 && (foundAt < 0 || at < foundAt)) {
            found = candidate;
            foundAt = at;
        }
    }
    if (foundAt >= 0)
        return found;
    // A comma counts only if neither candidate occurs, so "a, b; c" is split at the semicolon.
    if (line.contains(QLatin1String(", ")))
        return QStringLiteral(", ");
    return QString();
}

// The first source with a type other than 0 wins. The sensor's own information goes before the
// parameters, and there a suffixed key goes before the plain one, so a group member's entry beats
// a common one.
int getSensorType(const QVariantMap& information, const QVariantMap& parameters, const QString& keySuffix)
{
    if (information.isEmpty() && parameters.isEmpty())
        return 0;
    for (const char* key : {"SA_ControllerName", "SA_Sensor", "IP_SensorTypeName"}) {
        if (const int type = sensorTypeFromName(information.value(QLatin1String(key)).toString()))
            return type;
    }
    if (const int type = information.value(QStringLiteral("IP_SensorType")).toInt())
        return type;
    if (const int type = sensorTypeFromName(information.value(QStringLiteral("SA_Name")).toString()))
        return type;
    if (const int type = parameters.value(QStringLiteral("IP_SensorType") + keySuffix).toInt())
        return type;
    if (const int type = parameters.value(QStringLiteral("IP_SensorType")).toInt())
        return type;
    if (const int type =
            sensorTypeFromName(parameters.value(QStringLiteral("IP_SensorTypeName") + keySuffix).toString()))
        return type;
    return sensorTypeFromName(parameters.value(QStringLiteral("IP_SensorTypeName")).toString());
}

void registerProgramLogger(const ProgramLoggerHooks& hooks)
{
    std::lock_guard<std::mutex> lock(programLoggerLock());
    programLoggerHooks() = hooks;
}

void setProgramLoggerInstance(SensorInstance* instance)
{
    const ProgramLoggerHooks hooks = currentProgramLoggerHooks();
    if (hooks.setInstance)
        hooks.setInstance(instance);
}

void withdrawFromProgramLogger(SensorInstance* instance)
{
    const ProgramLoggerHooks hooks = currentProgramLoggerHooks();
    if (hooks.withdrawInstance)
        hooks.withdrawInstance(instance);
}

}  // namespace NivoraQt
