#include "General/SensorViaQJ4618.h"

#include "General/DriverCall.h"
#include "General/ManagedSensorInstance.h"

#include "NivoraQt/SensorCatalogue.h"
#include "NivoraQt/SensorInstance.h"

#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QMetaEnum>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QUrl>

Q_LOGGING_CATEGORY(lcSensorViaQJ4618, "Sorvex.SensorViaQJ4618")

namespace {

constexpr int kQJ4618TransferTimeoutMs = 5000;

const char* const kQJ4618Units[] = {"m",     "mm", "µm",  "V",     "digits", "mA",    "°C", "%",  "Hz",   "m/s",
                                    "m/s^2", "g",  "deg", "deg/s", "rad",    "rad/s", " ",  "°F", "inch", "mil",
                                    "s",     "ms", "µs",  "ns",    "min",    "h",     "W",  "mW", "Ohm",  "Siemens"};
const char* const kQJ4618DataTypes[] = {"uint8",  "int8",  "uint16", "int16",  "uint32", "int32",
                                        "uint64", "int64", "float",  "double", "char",   "bits"};

// A field's integer value: surrounding blanks ignored, 0 when not numeric.
int qjFieldInt(const QString& field)
{
    bool ok = false;
    const int value = field.trimmed().toInt(&ok);
    return ok ? value : 0;
}

// The channel number is every trailing digit of a name; -1 without any.
int qjTrailingNumber(const QString& name)
{
    int start = name.size();
    while (start > 0 && name.at(start - 1).isDigit())
        --start;
    if (start == name.size())
        return -1;
    bool ok = false;
    const int number = name.mid(start).toInt(&ok);
    return ok ? number : -1;
}

// One line of the description table: VALUE, NAME, UNIT, DATATYPE, MIN, MAX, ID.
QString qjDescriptionLine(const QStringList& fields)
{
    const QString& value = fields.at(0);
    const QString& name = fields.at(1);
    const QString unit = SensorViaQJ4618::unitText(qjFieldInt(fields.at(2)));
    const QString dataType = SensorViaQJ4618::dataTypeText(qjFieldInt(fields.at(3)));
    const QString& minimum = fields.at(4);
    const QString& maximum = fields.at(5);
    const QString& id = fields.at(6);
    return id.leftJustified(5) + QLatin1Char('\t') + name.leftJustified(14) + QLatin1Char('\t') +
           unit.leftJustified(6) + QLatin1Char('\t') + dataType.leftJustified(7) + QLatin1Char('\t') +
           minimum.rightJustified(15) + QLatin1Char('\t') + maximum.rightJustified(15) + QLatin1String("\t1\t") +
           value + QLatin1String("\r\n");
}

// 'g' with 6 digits, written out in full where that would need an exponent.
QString qjNumberField(double number)
{
    const QString text = QString::number(number, 'g', 6);
    if (text.contains(QLatin1Char('e')))
        return QString::number(number, 'f', 0);
    return text;
}

QStringList qjParameterFields(const QJsonArray& array)
{
    QStringList fields;
    for (int i = 0; i < array.size(); ++i) {
        const QJsonValue element = array.at(i);
        if (i == 0) {
            QString values;
            for (const QJsonValue& v : element.toArray()) {
                if (v.isDouble())
                    values += QLatin1Char(' ') + QString::number(v.toDouble(), 'g', 6);
            }
            fields.append(values);
        } else if (i == 1) {
            if (element.isString())
                fields.append(element.toString());
        } else if (element.isDouble()) {
            fields.append(qjNumberField(element.toDouble()));
        }
    }
    return fields;
}

QJsonValue qjFirstElement(const QJsonObject& object, const QString& key)
{
    return object.value(key).toArray().at(0);
}

}  // namespace

SensorViaQJ4618::SensorViaQJ4618(ManagedSensorInstance* managedSensor, QObject* parent)
    : QObject(parent), m_managedSensor(managedSensor)
{
    m_configDescription.reserve(1500);
    connect(&m_network, &QNetworkAccessManager::finished, this, &SensorViaQJ4618::onReplyReceived);
}

SensorViaQJ4618::~SensorViaQJ4618() = default;

QString SensorViaQJ4618::unitText(int code)
{
    if (code < 0 || code >= int(sizeof(kQJ4618Units) / sizeof(kQJ4618Units[0])))
        return QString();
    return QString::fromUtf8(kQJ4618Units[code]);
}

QString SensorViaQJ4618::dataTypeText(int code)
{
    if (code < 0 || code >= int(sizeof(kQJ4618DataTypes) / sizeof(kQJ4618DataTypes[0])))
        return QString();
    return QString::fromLatin1(kQJ4618DataTypes[code]);
}

QString SensorViaQJ4618::checkedAddress(const QString& address, int* port)
{
    QString host = address.trimmed();
    int portNumber = -1;
    // "[v6]:port", "v4:port" or "name:port"; a bare IPv6 address has no port.
    static const QRegularExpression bracketed(QStringLiteral("^\\[([0-9A-Fa-f:.]+)\\](?::(\\d{1,5}))?$"));
    static const QRegularExpression withPort(QStringLiteral("^([^:]+):(\\d{1,5})$"));
    if (const QRegularExpressionMatch m = bracketed.match(host); m.hasMatch()) {
        host = m.captured(1);
        if (!m.captured(2).isEmpty())
            portNumber = m.captured(2).toInt();
    } else if (const QRegularExpressionMatch m = withPort.match(host); m.hasMatch()) {
        host = m.captured(1);
        portNumber = m.captured(2).toInt();
    }
    if (portNumber == 0 || portNumber > 65535)
        return QString();
    QHostAddress ip;
    if (!ip.setAddress(host) || !ip.scopeId().isEmpty()) {
        static const QRegularExpression hostName(QStringLiteral(
            "^(?=.{1,253}$)([A-Za-z0-9]([A-Za-z0-9-]{0,61}[A-Za-z0-9])?)(\\.[A-Za-z0-9]([A-Za-z0-9-]{0,61}"
            "[A-Za-z0-9])?)*$"));
        if (!hostName.match(host).hasMatch())
            return QString();
    }
    if (port)
        *port = portNumber;
    return host;
}

void SensorViaQJ4618::updateAll()
{
    m_received = false;
    requestValues();
}

void SensorViaQJ4618::requestValues()
{
    const QString address =
        m_managedSensor ? m_managedSensor->sensorInfo().value(QStringLiteral("IP_RemoteAddr")).toString() : QString();
    int port = -1;
    const QString host = checkedAddress(address, &port);
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setHost(host, QUrl::StrictMode);
    if (port > 0)
        url.setPort(port);
    url.setPath(QStringLiteral("/data/") + (m_jsonMode ? QStringLiteral("config_json.js") : QStringLiteral("all.js")));
    if (host.isEmpty() || !url.isValid()) {
        reportNetworkError(QStringLiteral("InvalidAddress"));
        return;
    }
    QNetworkRequest request(url);
    request.setTransferTimeout(kQJ4618TransferTimeoutMs);
    m_network.get(request);
}

void SensorViaQJ4618::refreshBlocks()
{
    NivoraQt::SensorInstance* sensor = m_managedSensor ? m_managedSensor->sensorInstance() : nullptr;
    if (!sensor)
        return;
    DriverCall::run([sensor]() {
        if (sensor->isOpen())
            sensor->sensorCommand(QStringLiteral("Refresh_Blocks"));
    });
}

bool SensorViaQJ4618::getValues(QVariantMap& values) const
{
    if (!m_received)
        return false;
    values = m_controllerInformation;
    return true;
}

bool SensorViaQJ4618::getSensorValues(QVariantMap& values, int& channelCount) const
{
    if (!m_received)
        return false;
    channelCount = m_channelCount;
    values = m_channelInformation;
    return true;
}

bool SensorViaQJ4618::getConfigDescription(QString& description) const
{
    if (!m_received)
        return false;
    description = m_configDescription;
    return true;
}

void SensorViaQJ4618::reportNetworkError(const QString& reason)
{
    m_received = false;
    qCInfo(lcSensorViaQJ4618).noquote() << QStringLiteral("error network request: ") + reason;
    emit statusTextChanged(tr("$QJ4618NetworkError$"), LogError, false, 5000);
}

void SensorViaQJ4618::onReplyReceived(QNetworkReply* reply)
{
    if (reply->error() != QNetworkReply::NoError) {
        const QMetaEnum errors = QMetaEnum::fromType<QNetworkReply::NetworkError>();
        reportNetworkError(QString::fromLatin1(errors.valueToKey(reply->error())));
        if (reply->error() == QNetworkReply::ContentNotFoundError && m_firstReplyPending && m_jsonMode) {
            m_jsonMode = false;
            requestValues();
        }
    } else {
        const QByteArray data = reply->readAll();
        if (m_jsonMode)
            parseJson(QJsonDocument::fromJson(data).object());
        else
            parseScript(QString::fromUtf8(data));
        m_received = true;
        emit allUpdated();
    }
    reply->deleteLater();
    m_firstReplyPending = false;
}

QString SensorViaQJ4618::sensorTypeText() const
{
    if (!m_managedSensor)
        return QString();
    const QString sensor = m_managedSensor->sensorInfo().value(QStringLiteral("SA_Sensor")).toString();
    if (sensor.contains(QLatin1String("OAL3564")))
        return NivoraQt::sensorTypeName(30043, false);
    return sensor;
}

void SensorViaQJ4618::parseJson(const QJsonObject& object)
{
    const QStringList keys = object.keys();
    QStringList parameterKeys;
    for (const QString& key : keys) {
        if (key.contains(QLatin1String("PAR")))
            parameterKeys.append(key);
    }
    if (!parameterKeys.isEmpty()) {
        m_configDescription.clear();
        for (const QString& key : parameterKeys) {
            const QStringList fields = qjParameterFields(object.value(key).toArray());
            if (fields.size() >= 7)
                m_configDescription += qjDescriptionLine(fields);
        }
    }

    m_controllerInformation.clear();
    static const struct {
        const char* key;
        const char* item;
        bool number;
    } controllerRows[] = {
        {"SA_ControllerName", "NAME_EL", false},
        {"SA_SerialNumber", "SN_EL", true},
        {"SA_Option", "OPTION_EL", true},
        {"SA_Softwareversion", "VERSION_Firmware", false},
        {"SA_ArticleNumber", "ARTICLENUMBER_Firmware", true},
    };
    for (const auto& row : controllerRows) {
        const QJsonValue first = qjFirstElement(object, QLatin1String(row.item));
        if (!first.isString())
            continue;
        if (row.number) {
            bool ok = false;
            const double number = first.toString().toDouble(&ok);
            m_controllerInformation.insert(QLatin1String(row.key), ok ? number : 0.0);
        } else {
            m_controllerInformation.insert(QLatin1String(row.key), first.toString());
        }
    }

    m_channelInformation.clear();
    const QString typeText = sensorTypeText();
    int counted = 0;
    int lastChannel = -1;
    for (const QString& key : keys) {
        if (!key.contains(QLatin1String("NAME_CH")))
            continue;
        if (qjFirstElement(object, key).toString().isEmpty())
            continue;
        const int n = qjTrailingNumber(key);
        if (n < 1)
            continue;
        const QString number = QString::number(n);
        const QJsonValue name = qjFirstElement(object, QStringLiteral("NAME_CH") + number);
        if (name.isString())
            m_channelInformation.insert(QStringLiteral("SA_SensorName") + number, name.toString());
        const QJsonValue serial = qjFirstElement(object, QStringLiteral("SN_CH") + number);
        if (serial.isString())
            m_channelInformation.insert(QStringLiteral("SA_ArticleNumber") + number, serial.toString());
        const QJsonValue range = qjFirstElement(object, QStringLiteral("MB_CH") + number);
        if (range.isDouble())
            m_channelInformation.insert(QStringLiteral("SA_Range") + number, range.toDouble());
        const QJsonValue offset = qjFirstElement(object, QStringLiteral("MB_OFFSET_CH") + number);
        if (offset.isDouble())
            m_channelInformation.insert(QStringLiteral("SA_Offset") + number, offset.toDouble());
        const QJsonValue unit = qjFirstElement(object, QStringLiteral("MB_UNIT_CH") + number);
        if (unit.isDouble())
            m_channelInformation.insert(QStringLiteral("SA_Unit") + number,
                                        unitText(static_cast<int>(unit.toDouble())));
        if (!typeText.isEmpty())
            m_channelInformation.insert(QStringLiteral("IP_SensorType"), typeText);
        ++counted;
        lastChannel = n;
    }
    m_channelCount = counted;
    m_singleChannel = counted == 1 ? lastChannel : -1;
    stripSingleChannelSuffix();
}

void SensorViaQJ4618::parseScript(const QString& source)
{
    QString text = source;
    text.remove(QLatin1Char('"'));
    text.remove(QLatin1String("var "));
    const QStringList blocks = text.split(QStringLiteral("\r\n\r\n"), Qt::SkipEmptyParts);
    if (blocks.isEmpty()) {
        m_controllerInformation.clear();
        m_channelInformation.clear();
        m_channelCount = 0;
        m_singleChannel = -1;
        return;
    }
    const QString separator = QStringLiteral(";\r\n");
    const QString assign = QStringLiteral(" = ");
    // The split at the empty line leaves the last line of a block with its
    // ";" (the "\r\n" went with the block separator): taken off here, so the
    // last value of a block reads like the others.
    const auto lineOf = [](const QString& part) { return part.endsWith(QLatin1Char(';')) ? part.chopped(1) : part; };

    const QString& last = blocks.last();
    if (last.startsWith(QLatin1String("//DESX_Y_Z = [VALUE, NAME, UNIT, DATATYPE, MIN, MAX, ID];"))) {
        m_configDescription.clear();
        for (QString part : last.split(separator)) {
            if (part.startsWith(QLatin1String("//")))
                continue;
            part.remove(QLatin1Char(']'));
            part.remove(QLatin1Char('['));
            part.remove(QLatin1Char(';'));
            const QStringList pieces = part.split(assign);
            if (pieces.size() < 2)
                continue;
            const QStringList fields = pieces.at(1).split(QLatin1Char(','));
            if (fields.size() >= 7)
                m_configDescription += qjDescriptionLine(fields);
        }
    }

    const QString typeText = sensorTypeText();
    m_controllerInformation.clear();
    static const char* const controllerKeys[] = {"SA_ControllerName",  "SA_SerialNumber", "SA_Option",       nullptr,
                                                 "SA_Softwareversion", nullptr,           "SA_ArticleNumber"};
    const QStringList controllerLines = blocks.first().split(separator);
    for (int i = 0; i < controllerLines.size() && i < 7; ++i) {
        const QStringList pieces = lineOf(controllerLines.at(i)).split(assign);
        if (pieces.size() >= 2 && controllerKeys[i])
            m_controllerInformation.insert(QLatin1String(controllerKeys[i]), pieces.at(1).trimmed());
    }
    if (!typeText.isEmpty())
        m_controllerInformation.insert(QStringLiteral("IP_SensorType"), typeText);

    m_channelInformation.clear();
    int counted = 0;
    int lastChannel = -1;
    for (const QString& block : blocks) {
        if (!block.startsWith(QLatin1String("NAME_CH")))
            continue;
        const QStringList lines = block.split(separator);
        int n = -1;
        bool counts = true;
        for (int i = 0; i < lines.size(); ++i) {
            const QStringList pieces = lineOf(lines.at(i)).split(assign);
            if (pieces.size() < 2)
                continue;
            const QString value = pieces.at(1).trimmed();
            if (i == 0) {
                n = pieces.at(1).isEmpty() ? -1 : qjTrailingNumber(pieces.at(0));
                if (n < 0) {
                    counts = false;
                    break;
                }
                m_channelInformation.insert(QStringLiteral("SA_SensorName") + QString::number(n), value);
            } else if (n < 0) {
                continue;
            } else if (i == 1) {
                m_channelInformation.insert(QStringLiteral("SA_ArticleNumber") + QString::number(n), value);
            } else if (i == 2) {
                m_channelInformation.insert(QStringLiteral("SA_Range") + QString::number(n), value);
            } else if (i == 3) {
                m_channelInformation.insert(QStringLiteral("SA_Offset") + QString::number(n), value);
            } else if (i == 6) {
                m_channelInformation.insert(QStringLiteral("SA_Unit") + QString::number(n),
                                            unitText(qjFieldInt(value)));
            }
        }
        if (!counts || n < 0)
            continue;
        if (!typeText.isEmpty())
            m_channelInformation.insert(QStringLiteral("IP_SensorType"), typeText);
        ++counted;
        lastChannel = n;
    }
    m_channelCount = counted;
    m_singleChannel = counted == 1 ? lastChannel : -1;
    stripSingleChannelSuffix();
}

// A single channel 1 is shown under the plain keys ("SA_SensorName"). Only
// the channel number itself is taken off, so "SA_Range12" stays intact.
void SensorViaQJ4618::stripSingleChannelSuffix()
{
    if (m_channelCount != 1 || m_singleChannel != 1)
        return;
    QVariantMap stripped;
    for (auto it = m_channelInformation.constBegin(); it != m_channelInformation.constEnd(); ++it) {
        QString key = it.key();
        if (key.endsWith(QLatin1Char('1')) && key != QLatin1String("IP_SensorType"))
            key.chop(1);
        stripped.insert(key, it.value());
    }
    m_channelInformation = stripped;
}
