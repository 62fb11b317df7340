/*
 * Moves setup records and configuration descriptions between a sensor and the program as text,
 * with the sensor instance's commands issued inside DriverCall::run. updateConfigDescription reads
 * the sensor's description, adds the page's lines when they are due and reads the result back;
 * whichever text it ends with goes through parseConfigDescription. A result code of 0 counts as
 * success there, while export and import hand the code to the caller.
 */
#include "General/InterfaceFirmwareReset.h"

#include "General/DriverCall.h"
#include "General/SensorViaQJ4618.h"

#include "NivoraQt/SensorInstance.h"

#include <QVariantMap>

const QString InterfaceFirmwareReset::generatorMarker = QStringLiteral("Sorvexgen");

int InterfaceFirmwareReset::exportSetup(NivoraQt::SensorInstance* instance, QTextStream& out)
{
    QString record;
    const int result = DriverCall::run([&]() {
        return int(instance->sendCommandGetString(QStringLiteral("Get_Setup"), QStringLiteral("SA_SetupRecord"),
                                                  &record, nullptr));
    });
    out << record;
    return result;
}

int InterfaceFirmwareReset::importSetup(NivoraQt::SensorInstance* instance, const QString& firstLine, QTextStream& in)
{
    // readLine strips the line end, so CR LF is put back after each line and the trim drops the
    // last one. With firstLine "A" and a stream holding "B" and "C", the record sent is
    // "A\r\nB\r\nC".
    QString record = firstLine + QStringLiteral("\r\n");
    while (!in.atEnd())
        record += in.readLine() + QStringLiteral("\r\n");
    record = record.trimmed();
    const QVariantMap parameters{{QStringLiteral("SP_SetupRecord"), record}};
    return DriverCall::run(
        [&]() { return int(instance->sendCommandSetParameters(QStringLiteral("Set_Setup"), parameters, nullptr)); });
}

ConfigDescription InterfaceFirmwareReset::updateConfigDescription(NivoraQt::SensorInstance* instance,
                                                                  SensorViaQJ4618* reader)
{
    QString text;
    if (!instance)
        return ConfigDescription();
    const int type = instance->baseSensorType();
    if (type != 34) {
        const int result = DriverCall::run([&]() {
            return int(instance->sendCommandGetString(QStringLiteral("Get_ConfigDescription"),
                                                      QStringLiteral("SA_ConfigDescription"), &text, nullptr));
        });
        // A failed read ends here, so a description that could not be read is not overwritten.
        if (result != 0)
            return parseConfigDescription(text);
    } else if (reader) {
        if (!reader->getConfigDescription(text))
            return parseConfigDescription(text);
    }
    // The marker shows that the lines were written before, which keeps this a one-time write. Type
    // 34 is only read here; without a reader its result is empty.
    if (text.contains(generatorMarker) || type == 34)
        return parseConfigDescription(text);
    QString description = parameterDescription();
    if (description.isEmpty())
        return parseConfigDescription(text);
    description += QStringLiteral("65535\t") + generatorMarker + QStringLiteral("\tuint8\t0\t1\t\t80\t1\t1\t1\r\n");
    const QVariantMap parameters{{QStringLiteral("IP_ConfigDescription"), description},
                                 {QStringLiteral("CP_Persistant"), true}};
    DriverCall::run([&]() {
        const int written =
            instance->sendCommandSetParameters(QStringLiteral("Set_ConfigDescription"), parameters, nullptr);
        // Read back only after a successful write; after a failed one, the text of the first read
        // is parsed.
        if (written == 0)
            instance->sendCommandGetString(QStringLiteral("Get_ConfigDescription"),
                                           QStringLiteral("SA_ConfigDescription"), &text, nullptr);
    });
    return parseConfigDescription(text);
}

ConfigDescription InterfaceFirmwareReset::parseConfigDescription(const QString& description)
{
    ConfigDescription entries;
    if (description.isEmpty())
        return entries;
    for (const QString& line : description.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)) {
        const QStringList fields = line.split(QLatin1Char('\t'));
        // split keeps empty fields, so "7\tA\tuint8\t0\t1\t\t80\t1" still counts eight.
        if (fields.size() != 8 || fields.at(1).contains(generatorMarker))
            continue;
        ConfigDescriptionEntry entry;
        for (int i = 0; i < 8; ++i)
            entry.fields[static_cast<size_t>(i)] = fields.at(i).trimmed();
        entries.append(entry);
    }
    return entries;
}
