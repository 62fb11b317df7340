/*
 * Turns the text of a settings file into a header, a list of parameter entries or single setup
 * lines, and checks the header against the opened sensor. The two device readers each build their
 * own text stream, starting at the device's current position. Such a stream reads ahead into a
 * buffer, so after readImportHeader the device has to be rewound before readImportEntries is
 * called on it.
 */
#include "Dialogs/Info/infodialogimport.h"

#include "NivoraQt/SensorCatalogue.h"

#include <QIODevice>
#include <QRegularExpression>
#include <QStringList>
#include <QTextStream>

namespace SettingsImport {

Header readImportHeader(QIODevice& device)
{
    QTextStream stream(&device);
    stream.setCodec("UTF-8");
    Header header;
    while (!stream.atEnd()) {
        const QString line = stream.readLine();
        if (!line.startsWith(QLatin1String("###")))
            break;
        const QStringList parts = line.split(QLatin1Char(':'));
        if (parts.size() != 2)
            continue;
        const QString value = parts.at(1).trimmed();
        // The keyword is looked for in the whole line, and the type name is tested first.
        if (line.contains(QLatin1String("SensorTypeName"))) {
            header.hasTypeName = true;
            header.typeName = value;
        } else if (line.contains(QLatin1String("SoftwareVersion"))) {
            header.hasSoftwareVersion = true;
            header.softwareVersion = value;
        }
    }
    return header;
}

bool importHeaderMatches(const Header& header, bool inductiveBusSensor, int sensorType, const QString& currentVersion)
{
    // Stays false for a header without a type name, so such a file is refused whatever its
    // version.
    bool typeMatches = false;
    if (header.hasTypeName) {
        if (inductiveBusSensor)
            typeMatches = header.typeName.contains(QRegularExpression(QStringLiteral("RYK|GJP")));
        else
            typeMatches = NivoraQt::sensorTypeFromName(header.typeName) == sensorType;
    }
    // The versions are compared as text, so "1.0" and "1.00" differ. An unknown current version
    // matches nothing.
    const bool versionMatches =
        header.hasSoftwareVersion && !currentVersion.isEmpty() && currentVersion == header.softwareVersion;
    return typeMatches && versionMatches;
}

QVector<Entry> readImportEntries(QIODevice& device)
{
    QTextStream stream(&device);
    stream.setCodec("UTF-8");
    QString collected;
    while (!stream.atEnd()) {
        const QString line = stream.readLine();
        if (!line.startsWith(QLatin1Char('#')))
            collected += line + QStringLiteral("\r\n");
    }
    QVector<Entry> entries;
    for (const QString& line : collected.split(QRegularExpression(QStringLiteral("[\r\n]")), Qt::SkipEmptyParts)) {
        // Empty fields are dropped before counting: "12;;5" has two fields and is skipped, while
        // "12;name;5;" has three and is accepted. The value is taken over untrimmed.
        const QStringList fields = line.split(QLatin1Char(';'), Qt::SkipEmptyParts);
        if (fields.size() != 3)
            continue;
        bool ok = false;
        const int id = fields.at(0).trimmed().toInt(&ok);
        // A line whose ID is no whole number names no parameter.
        if (!ok)
            continue;
        entries.append({id, fields.at(2)});
    }
    return entries;
}

bool recordHoldsSettings(const QString& record)
{
    for (const QString& line : record.split(QRegularExpression(QStringLiteral("[\r\n]")), Qt::SkipEmptyParts)) {
        // Trimmed first, so an indented "#" line also counts as a comment here.
        const QString trimmed = line.trimmed();
        if (!trimmed.startsWith(QLatin1Char('#')) && trimmed.contains(QLatin1String("S_Command")))
            return true;
    }
    return false;
}

bool nextSetupLine(QTextStream& stream, QString& line)
{
    // When false is returned, line may still hold the last skipped header line, so it is to be
    // used only after true.
    while (!stream.atEnd()) {
        line = stream.readLine();
        if (!line.startsWith(QLatin1String("###")))
            return true;
    }
    return false;
}

bool splitSpecialWord(const QString& value, SpecialWords& words)
{
    bool ok = false;
    const qlonglong read = value.trimmed().toLongLong(&ok);
    if (!ok)
        return false;
    // Bits 2 to 7 cleared, bits 0 and 1 set.
    const quint32 w = (quint32(read) & ~quint32(0xFC)) | 0x3u;
    // Bit 13 decides whether the two stages differ. "24576" (bits 13 and 14) gives the final word
    // 0x6003 and the first stage 0xC003; "8192" (bit 13 alone) gives 0x2003 and 0x0003. Without
    // bit 13 both words are equal: "0" gives 0x3 twice.
    quint32 s = w;
    if (w & (1u << 13)) {
        if (w & (1u << 14))
            s = (s & ~((1u << 8) | (1u << 9) | (1u << 10) | (1u << 13))) | (1u << 15);
        else
            s &= ~((1u << 11) | (1u << 12) | (1u << 13) | (1u << 15));
    }
    words.firstStage = s;
    words.final = w;
    return true;
}

}  // namespace SettingsImport
