// Direct-connection requests: "/SENSOR=" fields, "/Nivora=" driver
// parameters and commands, and control files, turned into a sensor type,
// interface parameters and the commands to run after opening.
#include "General/UtilityHelper.h"

#include "NivoraQt/SensorCatalogue.h"
#include "NivoraQt/SensorInstance.h"
#include "NivoraQt/SpecialSensorInstance.h"

#include <QFile>
#include <QRegularExpression>
#include <QTextStream>

#include <memory>

#ifndef SORVEX_DEFAULT_SENSOR_ADDRESS
#define SORVEX_DEFAULT_SENSOR_ADDRESS "169.254.168.150"
#endif

namespace {

const QString kSensorOption = QStringLiteral("/Sensor=");
const QString kControlOption = QStringLiteral("/Control=");
const QString kNivoraOption = QStringLiteral("/Nivora=");
const QString kCommandWord = QStringLiteral("S_Command=");

// name=value, the value a quoted text (backslash escapes the next
// character) or a run without blanks and quotes.
const QRegularExpression& nameValuePattern()
{
    static const QRegularExpression pattern(QStringLiteral("%1=%2").arg(
        QStringLiteral("([^\\s\"]+)"), QStringLiteral("(\"(?:[^\"\\\\]++|\\\\.)*+\"|[^\"\\s]+)")));
    return pattern;
}

struct ControlFile {
    QString sensorName;
    QString interfaceText;
    QStringList commandTexts;
};

// Words at single blanks; "#" ends a line, "S_Command=" opens a command that
// takes the rest of its line, "IP_" words are interface parameters and any
// other word belongs to the sensor name.
void readControlLine(const QString& line, ControlFile& file)
{
    if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
        return;
    bool commandOpen = false;
    for (const QString& word : line.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (word.startsWith(QLatin1Char('#')))
            return;
        if (word.startsWith(kCommandWord)) {
            QString command = word;
            command.remove(kCommandWord, Qt::CaseInsensitive);
            file.commandTexts.append(command);
            commandOpen = true;
        } else if (commandOpen) {
            file.commandTexts.last() += QLatin1Char(' ') + word;
        } else if (word.startsWith(QLatin1String("IP_"))) {
            file.interfaceText += word + QLatin1Char(' ');
        } else {
            file.sensorName += word;
        }
    }
}

int fieldInteger(const QString& text)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok, 10);
    return ok ? value : 0;
}

}  // namespace

QString UtilityHelper::defaultSensorAddress()
{
    return QStringLiteral(SORVEX_DEFAULT_SENSOR_ADDRESS);
}

int UtilityHelper::interfaceIndexFromName(const QString& name)
{
    static const struct {
        const char* name;
        int index;
    } kInterfaces[] = {
        {"RS232", 1},     {"RS422", 1},      {"RS485", 1},  {"TCPIP", 3}, {"Ethernet", 3},  {"QJ8662", 6},
        {"QJ8662PCI", 6}, {"QJ8662PCIe", 6}, {"WinUSB", 7}, {"USB", 8},   {"QJ8669USB", 8}, {"QJ8662ETH", 10},
    };
    QString bare = name.trimmed();
    bare.remove(QRegularExpression(QStringLiteral("[/\\\\_ ]")));
    for (const auto& row : kInterfaces) {
        if (bare.compare(QLatin1String(row.name), Qt::CaseInsensitive) == 0)
            return row.index;
    }
    return -1;
}

bool UtilityHelper::parseSensorArgument(const QStringList& fields, QVariantMap& parameters)
{
    if (fields.isEmpty())
        return false;
    QString interface;
    if (fields.size() >= 2) {
        interface = fields.at(1).trimmed();
    } else {
        // The sensor's first supported interface.
        std::unique_ptr<NivoraQt::SensorInstance> probe(
            NivoraQt::createSensorInstanceForType(NivoraQt::sensorTypeFromName(fields.at(0)), 0));
        QString supported;
        if (probe && probe->sendCommandGetString(QStringLiteral("Get_SensorProperties"),
                                                 QStringLiteral("CA_SupportedInterfaces"), &supported) == 0)
            interface = supported.left(supported.indexOf(QLatin1String("\r\n")));
    }
    const int index = interfaceIndexFromName(interface);
    parameters.insert(QStringLiteral("IP_InterfaceIdx"), index);

    // Field n counts from 1; an empty field counts as missing.
    auto field = [&fields](int n) -> QString { return n <= fields.size() ? fields.at(n - 1).trimmed() : QString(); };
    auto textField = [&](const char* key, int n, const QString& fallback) {
        const QString value = field(n);
        parameters.insert(QLatin1String(key), value.isEmpty() ? fallback : value);
    };
    auto intField = [&](const char* key, int n, bool withDefault) {
        const QString value = field(n);
        if (!value.isEmpty())
            parameters.insert(QLatin1String(key), fieldInteger(value));
        else if (withDefault)
            parameters.insert(QLatin1String(key), 0);
    };

    switch (index) {
    case 1:
        parameters.insert(QStringLiteral("IP_Interface"), QStringLiteral("RS232"));
        textField("IP_Port", 3, QStringLiteral("ttyS0"));
        intField("IP_Baudrate", 4, false);
        intField("IP_SensorAddress", 5, false);
        return true;
    case 3:
        parameters.insert(QStringLiteral("IP_Interface"), QStringLiteral("TCP/IP"));
        textField("IP_RemoteAddr", 3, defaultSensorAddress());
        return true;
    case 6:
        parameters.insert(QStringLiteral("IP_Interface"), QStringLiteral("QJ8662"));
        intField("IP_ChannelNumber", 3, true);
        intField("IP_CardInstance", 4, true);
        intField("IP_Baudrate", 5, false);
        return true;
    case 7:
        parameters.insert(QStringLiteral("IP_Interface"), QStringLiteral("WinUSB"));
        intField("IP_DeviceInstance", 3, true);
        return true;
    case 8:
        parameters.insert(QStringLiteral("IP_Interface"), QStringLiteral("QJ8669_USB"));
        intField("IP_ChannelNumber", 3, true);
        intField("IP_DeviceInstance", 4, true);
        intField("IP_Baudrate", 5, false);
        return true;
    case 10:
        parameters.insert(QStringLiteral("IP_Interface"), QStringLiteral("QJ8662_ETH"));
        textField("IP_RemoteAddr", 3, defaultSensorAddress());
        intField("IP_ChannelNumber", 4, true);
        intField("IP_Baudrate", 5, false);
        return true;
    default:
        return false;
    }
}

void UtilityHelper::parseInterfaceParameters(const QString& text, QVariantMap& parameters)
{
    QRegularExpressionMatchIterator it = nameValuePattern().globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        const QString name = match.captured(1);
        const QString value = match.captured(2);
        if (name.startsWith(QLatin1Char('/')) || value.isEmpty())
            continue;
        QVariant typed;
        if (value.startsWith(QLatin1Char('"'))) {
            QString unquoted = value;
            unquoted.replace(QLatin1String("\\\""), QLatin1String("'"));
            unquoted.remove(QLatin1Char('"'));
            typed = unquoted;
        } else if (!value.contains(QLatin1Char('.'))) {
            bool ok = false;
            const int number = value.toInt(&ok, 10);
            typed = ok ? QVariant(number) : QVariant(value);
        } else {
            bool ok = false;
            const double number = value.toDouble(&ok);
            typed = ok ? QVariant(number) : QVariant(value);
        }
        parameters.insert(name, typed);
        if (name.startsWith(QLatin1String("IP_Interface"), Qt::CaseInsensitive)) {
            const int hash = name.indexOf(QLatin1Char('#'));
            const QString suffix = hash >= 0 ? name.mid(hash) : QString();
            const QString indexKey = QStringLiteral("IP_InterfaceIdx") + suffix;
            if (!parameters.contains(indexKey))
                parameters.insert(indexKey, interfaceIndexFromName(typed.toString()));
        }
    }
}

void UtilityHelper::parseCommandList(const QStringList& texts, QList<NivoraQt::commandSet>& commands)
{
    commands.clear();
    for (const QString& text : texts) {
        QString line = kCommandWord + text;
        line.replace(QStringLiteral("Cmd_Generic"), QStringLiteral("Cmd_Generic"), Qt::CaseInsensitive);
        NivoraQt::commandSet command;
        QRegularExpressionMatchIterator it = nameValuePattern().globalMatch(line);
        while (it.hasNext()) {
            const QRegularExpressionMatch match = it.next();
            const QString name = match.captured(1);
            const QString value = match.captured(2);
            if (name.startsWith(QLatin1String("S_Command"), Qt::CaseInsensitive)) {
                command.command = value.trimmed();
                continue;
            }
            if (value.startsWith(QLatin1Char('"'))) {
                QString unquoted = value;
                unquoted.remove(QLatin1Char('"'));
                unquoted.replace(QLatin1String("\\r"), QLatin1String("\r"));
                unquoted.replace(QLatin1String("\\n"), QLatin1String("\n"));
                if (command.command == QLatin1String("Cmd_Generic"))
                    unquoted += QLatin1String("\r\n");
                command.parameters.insert(name, unquoted);
            } else if (value.contains(QLatin1Char('.'))) {
                command.parameters.insert(name, value.toDouble());
            } else if (value.contains(QLatin1String("0x"))) {
                command.parameters.insert(name, value);
            } else {
                bool ok = false;
                const int number = value.toInt(&ok, 10);
                command.parameters.insert(name, ok ? QVariant(number) : QVariant(value.toDouble()));
            }
        }
        if (!command.command.isEmpty())
            commands.append(command);
    }
}

int UtilityHelper::parseConnectionArguments(const QStringList& arguments, QVariantMap& parameters,
                                            QList<NivoraQt::commandSet>& commands, QString* givenName)
{
    if (arguments.size() < 2)
        return 0;
    QString option = kControlOption;
    QStringList extraWords;
    for (int i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments.at(i);
        if (argument.startsWith(kSensorOption, Qt::CaseInsensitive) ||
            argument.startsWith(kControlOption, Qt::CaseInsensitive) ||
            argument.startsWith(kNivoraOption, Qt::CaseInsensitive)) {
            option = argument;
            option.remove(QLatin1Char('"'));
            option.remove(QLatin1Char('\''));
        } else if (option.startsWith(kNivoraOption, Qt::CaseInsensitive)) {
            if (argument.startsWith(QLatin1Char('/')))
                break;
            extraWords.append(argument);
        }
    }

    QString sensorName;
    if (option.startsWith(kSensorOption, Qt::CaseInsensitive)) {
        sensorName = option.mid(kSensorOption.size()).section(QLatin1Char(','), 0, 0);
        parseSensorArgument(option.split(QLatin1Char(',')), parameters);
    } else if (option.startsWith(kControlOption, Qt::CaseInsensitive)) {
        const QFileInfo found = findFileArgument(arguments, QStringLiteral(".txt"), kControlOption);
        if (!found.exists())
            return 0;
        QFile file(found.absoluteFilePath());
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
            return 0;
        ControlFile control;
        QTextStream stream(&file);
        stream.setCodec("UTF-8");
        while (!stream.atEnd())
            readControlLine(stream.readLine(), control);
        file.close();
        sensorName = control.sensorName;
        parseInterfaceParameters(control.interfaceText, parameters);
        parseCommandList(control.commandTexts, commands);
    } else if (option.startsWith(kNivoraOption, Qt::CaseInsensitive)) {
        sensorName = option;
        sensorName.remove(0, kNivoraOption.size());
        sensorName = sensorName.trimmed();
        // The whole line given as one quoted argument: its words after the
        // sensor name are the words the shell would have split off.
        const int blank = sensorName.indexOf(QRegularExpression(QStringLiteral("\\s")));
        if (blank > 0) {
            extraWords.prepend(sensorName.mid(blank + 1).trimmed());
            sensorName.truncate(blank);
        }
        QStringList pieces = extraWords.join(QLatin1Char(' ')).split(kCommandWord, Qt::KeepEmptyParts);
        const QString interfaceText = pieces.takeFirst();
        parseInterfaceParameters(interfaceText, parameters);
        parseCommandList(pieces, commands);
    } else {
        return 0;
    }

    if (givenName)
        *givenName = sensorName;
    // A synchronised group under any of its spellings.
    sensorName.replace(QStringLiteral("multi_sensor"), QStringLiteral("MULTI_SENSOR"), Qt::CaseInsensitive);
    sensorName.replace(QStringLiteral("multisensor"), QStringLiteral("MULTI_SENSOR"), Qt::CaseInsensitive);
    // Sensors behind the QJ4618 Ethernet interface have catalogue names of their own.
    if (!sensorName.isEmpty() && NivoraQt::isBusInterfaceSensorName(sensorName) &&
        parameters.value(QStringLiteral("IP_Interface")).toString() == QLatin1String("TCP/IP"))
        sensorName += QStringLiteral("_QJ4618ETH");
    return NivoraQt::sensorTypeFromName(sensorName);
}
