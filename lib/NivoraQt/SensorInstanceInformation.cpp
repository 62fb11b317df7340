// What SensorInstance knows after opening: the per-sensor information maps,
// the driver's interface settings and the bus sensors of a group.
#include "NivoraQt/SensorInstance.h"

#include "NivoraQt/SensorCatalogue.h"
#include "NivoraQt/SensorInfo.h"

#include <QDateTime>
#include <QStringList>

namespace NivoraQt {

// Merges one map into the information of sensor sensorNumber, counted from 1. A number past the
// end of the list appends the map at the next free place instead, so callers count their sensors
// up from 1: on an empty list number 1 lands at index 0, then number 2 at index 1.
void SensorInstance::storeSensorInformation(const QVariantMap& information, int sensorNumber)
{
    // An empty map adds neither an entry nor a time stamp. The list so stays empty while no text
    // yields a parameter, which openSensorLocked tests before it falls back to the program's own
    // description.
    if (information.isEmpty())
        return;
    if (sensorNumber <= m_sensorInformations.size()) {
        if (sensorNumber >= 1) {
            QVariantMap& map = m_sensorInformations[sensorNumber - 1];
            for (auto it = information.constBegin(); it != information.constEnd(); ++it)
                map.insert(it.key(), it.value());
        }
    } else {
        m_sensorInformations.append(information);
    }
    if (sensorNumber >= 1 && sensorNumber <= m_sensorInformations.size()) {
        m_sensorInformations[sensorNumber - 1].insert(
            QStringLiteral("StorageTime"),
            QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd_hh-mm-ss.zzz")));
    }
}

void SensorInstance::storeInformationText(const QString& text, int sensorNumber)
{
    const QStringList lines = text.split(QStringLiteral("\r\n"));
    for (QString line : lines) {
        // A setting command keeps its parameters as answers of the sensor.
        if (line.startsWith(QLatin1String("S_Command=\"Set_")))
            line.replace(QLatin1String("SP_"), QLatin1String("SA_"));
        // The first line with parameters may append the sensor's map, later ones merge into it and
        // win on equal keys. A line S_Command="Set_X" SP_Y=5 is stored with SA_Y = 5.
        storeSensorInformation(parameterMapFromText(line), sensorNumber);
    }
}

QVariant SensorInstance::sensorInformationValue(int sensorNumber, const QString& key) const
{
    if (sensorNumber < 1 || sensorNumber > m_sensorInformations.size())
        return QVariant();
    return m_sensorInformations.at(sensorNumber - 1).value(key);
}

// Renames the driver's IA_ answers to IP_, the prefix under which openSensorLocked looks up port,
// rate and address, and lets them replace kept open parameters of the same name.
void SensorInstance::readDriverSettings()
{
    QVariantMap answers;
    sendCommandGetParameters(QStringLiteral("Get_DrvSetting"), QVariantMap(), &answers, nullptr, AnswerOnSuccess);
    if (answers.isEmpty())
        return;
    QVariantMap settings;
    for (auto it = answers.constBegin(); it != answers.constEnd(); ++it) {
        QString key = it.key();
        key.replace(QLatin1String("IA_"), QLatin1String("IP_"));
        settings.insert(key, it.value());
    }
    const QVariantMap interfaceParameters = SensorInfo(settings, 0).interfaceParameters();
    // Locked only after the command has returned, so readers of the open parameters do not wait
    // for it.
    std::lock_guard<std::mutex> lock(m_openParametersLock);
    for (auto it = interfaceParameters.constBegin(); it != interfaceParameters.constEnd(); ++it)
        m_openParameters.insert(it.key(), it.value());
}

ErrorCode SensorInstance::readSubSensors()
{
    const int type = m_sensorType;
    if (isProtocolFileType(type))
        return kNoError;
    const int base = baseType(type);
    if (base == 43 || base == 40) {
        m_hasSubSensors = true;
        return kNoError;
    }
    if (base != kMultiSensor)
        return kNoError;

    // Cleared only for a group; the early returns above leave the list as it was.
    m_subSensors.clear();
    QVariantMap answers;
    const ErrorCode result =
        sendCommandGetParameters(QStringLiteral("Get_DrvSetting"), QVariantMap(), &answers, nullptr, AnswerOnSuccess);
    const int count = answers.value(QStringLiteral("IA_SensorCount"), 0).toInt();
    for (int n = 1; n <= count; ++n) {
        const QString typeKey = QStringLiteral("IA_SensorType#%1").arg(n);
        if (!answers.contains(typeKey))
            continue;
        int subType = answers.value(typeKey).toInt();
        if (subType != 43 && subType != 40)
            continue;
        SubSensor record;
        // The ports of all members are looked up in the first sensor's map, told apart by the
        // suffix #n, while the controller name below comes from member n's own map.
        if (!m_sensorInformations.isEmpty())
            record.port = m_sensorInformations.first().value(QStringLiteral("IP_Port#%1").arg(n)).toString();
        if (subType == 43) {
            const QString controller =
                n <= m_sensorInformations.size()
                    ? m_sensorInformations.at(n - 1).value(QStringLiteral("SA_ControllerName")).toString()
                    : QString();
            subType = sensorTypeFromName(controller);
        }
        record.sensorType = subType;
        // Keeps the driver's number, not the place in the list: with types 43, 7, 40 the records
        // carry the numbers 1 and 3.
        record.sensorNumber = n;
        m_subSensors.append(record);
        m_hasSubSensors = true;
    }
    // Needs the complete list, as a later record can share the port of an earlier one. A record
    // also counts itself, hence "more than one".
    for (SubSensor& record : m_subSensors) {
        int same = 0;
        for (const SubSensor& other : m_subSensors) {
            if (other.port == record.port)
                ++same;
        }
        record.sharedPort = same > 1;
    }
    return result;
}

}  // namespace NivoraQt
