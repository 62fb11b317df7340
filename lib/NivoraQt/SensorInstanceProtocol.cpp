// A recorded protocol file opened as if it were a sensor: its header names
// the recorded sensor (or group), its interface parameters and the date.
#include "NivoraQt/SensorInstance.h"

#include "NivoraQt/DriverText.h"
#include "NivoraQt/SensorCatalogue.h"
#include "NivoraQt/ShellRules.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

namespace NivoraQt {

namespace {

// The two excluded lines also begin with "# ", but they end the header: readProtocolFile stops at
// the first line refused here and leaves everything after it unread.
bool isProtocolHeaderLine(const QString& line)
{
    return line.startsWith(QLatin1String("# ")) && !line.startsWith(QLatin1String("# SignalName")) &&
           !line.startsWith(QLatin1String("# Data acquisition time"));
}

}  // namespace

// Only a file that cannot be opened counts as an error. A file whose header yields no sensor still
// gets one entry, made from its name, and kNoError.
ErrorCode SensorInstance::readProtocolFile(const QVariantMap& parameters, QString* errorText)
{
    m_sensorInformations.clear();
    const QString path = parameters.value(QStringLiteral("IP_FilePaths")).toString();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        const QString text = QCoreApplication::translate("NivoraQt::SensorInstance", "Loading the protocol failed!");
        emit errorMessage(m_lastCommand, kProtocolFileError, text);
        if (errorText)
            *errorText = text;
        return kProtocolFileError;
    }

    QString separator;
    // Kept outside the loop, so a type named once also applies to the lines after it. That is how
    // the member lines of a group are recognised.
    QString typeName;
    QString recordingDate;
    int sensors = 0;
    while (!file.atEnd()) {
        QByteArray raw = file.readLine();
        while (raw.endsWith('\n') || raw.endsWith('\r'))
            raw.chop(1);
        const QString line = fromDriverText(raw);
        if (line.isEmpty())
            continue;
        if (!isProtocolHeaderLine(line))
            break;
        const QString body = line.mid(2);
        // Header lines before the first SensorTypeName are skipped, and that line also fixes the
        // separator for the lines after it. If no separator is found in it, the line is taken as
        // one field and the next line is tested afresh.
        if (separator.isEmpty()) {
            if (!body.contains(QLatin1String("SensorTypeName")))
                continue;
            separator = detectCsvSeparator(body);
        }
        const QStringList parts = separator.isEmpty() ? QStringList{body} : body.split(separator, Qt::SkipEmptyParts);
        QVariantMap information;
        QVariantMap interface;
        for (const QString& part : parts) {
            const int colon = part.indexOf(QLatin1Char(':'));
            if (colon < 0)
                continue;
            // Everything after the first colon: addresses and times hold colons too.
            const QString key = part.left(colon).trimmed();
            const QString value = part.mid(colon + 1).trimmed();
            if (key.startsWith(QLatin1String("SensorTypeName"))) {
                typeName = value;
                information.insert(QStringLiteral("IP_SensorTypeName"), value);
            } else if (key.startsWith(QLatin1String("RecordingDate"))) {
                // Keeps the text before the first underscore, or the whole value if there is none.
                recordingDate = value.section(QLatin1Char('_'), 0, 0);
            } else if (key.startsWith(QLatin1String("IP_"))) {
                information.insert(key, value);
                interface.insert(key, value);
            } else {
                information.insert(key, value);
            }
        }
        const int type = sensorTypeFromName(typeName);
        if (type == kMultiSensor) {
            // A line with SensorCount describes the group itself and gets no number. The other
            // lines of the group are numbered from 1.
            if (information.contains(QStringLiteral("SensorCount")))
                continue;
            ++sensors;
            // The number keeps equal keys of different members apart: an interface key K on the
            // second member line is stored as K#2.
            const QString suffix = QStringLiteral("#%1").arg(sensors);
            information.insert(QStringLiteral("IP_SensorType") + suffix,
                               getSensorType(information, QVariantMap(), QString()));
            storeSensorInformation(information, sensors);
            std::lock_guard<std::mutex> lock(m_openParametersLock);
            for (auto it = interface.constBegin(); it != interface.constEnd(); ++it)
                m_openParameters.insert(it.key() + suffix, it.value());
        } else if (type != 0) {
            ++sensors;
            information.insert(QStringLiteral("IP_SensorType"), type);
            storeSensorInformation(information, sensors);
            std::lock_guard<std::mutex> lock(m_openParametersLock);
            // A single sensor replaces the whole map and its keys stay without a suffix, while
            // group members are merged into it.
            m_openParameters = interface;
        }
    }
    file.close();

    if (sensors > 0) {
        storeSensorInformation({{QStringLiteral("IP_ProtocolRecordingDate"), recordingDate}}, 1);
    } else {
        // The recorder names its files after the type and the time.
        const QStringList pieces = QFileInfo(path).fileName().split(QLatin1Char('_'));
        QString date;
        // With "a_b_c_d.csv" the type becomes "b" and the date "c d", since everything from the
        // first dot is cut. With fewer than four pieces the date stays empty and the type is
        // whatever the header gave.
        if (pieces.size() >= 4) {
            typeName = pieces.at(1);
            date = (pieces.at(2) + QLatin1Char(' ') + pieces.at(3)).section(QLatin1Char('.'), 0, 0);
        }
        m_sensorInformations.append(
            {{QStringLiteral("IP_SensorTypeName"), typeName}, {QStringLiteral("IP_ProtocolRecordingDate"), date}});
    }
    readErrorValueTexts();
    readStateDescriptions();
    return kNoError;
}

}  // namespace NivoraQt
