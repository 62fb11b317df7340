// The sensor description: type derivation, the interface and display
// parameters, labels, the label grid and the log source text.
#include "NivoraQt/SensorInfo.h"

#include "NivoraQt/InterfaceTable.h"
#include "NivoraQt/SensorCatalogue.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QHash>
#include <QLabel>

#include <mutex>

namespace NivoraQt {

namespace {

const QHash<QString, QString>& parameterLabels()
{
    static const QHash<QString, QString> labels = {
        {QStringLiteral("IP_SensorTypeName"), QStringLiteral("$SensorType$")},
        {QStringLiteral("IP_Interface"), QStringLiteral("$Interface$")},
        {QStringLiteral("IP_Port"), QStringLiteral("$PortNumber$")},
        {QStringLiteral("IP_Baudrate"), QStringLiteral("$Baudrate$")},
        {QStringLiteral("IP_Stopbits"), QStringLiteral("$Stopbits$")},
        {QStringLiteral("IP_Parity"), QStringLiteral("$Parity$")},
        {QStringLiteral("IP_ByteSize"), QStringLiteral("$Byte Size$")},
        {QStringLiteral("IP_CardInstance"), QStringLiteral("$Card Instance$")},
        {QStringLiteral("IP_ChannelNumber"), QStringLiteral("$Channel Number$")},
        {QStringLiteral("IP_DeviceInstance"), QStringLiteral("$Device Instance$")},
        {QStringLiteral("IP_SerialNumber"), QStringLiteral("$Serial Number (Interface)$")},
        {QStringLiteral("SA_ControllerSerialNumber"), QStringLiteral("$Serial Number (Controller)$")},
        {QStringLiteral("SA_SerialNumber"), QStringLiteral("$Serial Number (Controller)$")},
        {QStringLiteral("SA_MacAddress"), QStringLiteral("$MAC Address$")},
        {QStringLiteral("IP_RemoteAddr"), QStringLiteral("$IP Address$")},
        {QStringLiteral("SA_SubnetMask"), QStringLiteral("$Subnet Mask$")},
        {QStringLiteral("SA_DHCPName"), QStringLiteral("$Host Name$")},
        {QStringLiteral("SA_Softwareversion"), QStringLiteral("$Software Version$")},
        {QStringLiteral("IP_SensorAddress"), QStringLiteral("Sensor Address")},
        {QStringLiteral("SA_LocalAdapterDescription"), QStringLiteral("$Network Adapter$")},
        {QStringLiteral("IP_ProtocolRecordingDate"), QStringLiteral("Recording date")},
    };
    return labels;
}

QStringList displayKeys(int interface)
{
    static const QMap<int, QStringList> lists = {
        {InterfaceRS232,
         {"IP_Port", "IP_Baudrate", "SA_SerialNumber", "IP_SensorAddress", "SA_Softwareversion",
          "IP_ProtocolRecordingDate"}},
        {InterfaceQJ8669USB,
         {"IP_Interface", "IP_ChannelNumber", "IP_Baudrate", "IP_DeviceInstance", "IP_SerialNumber", "SA_SerialNumber",
          "SA_Softwareversion", "IP_ProtocolRecordingDate"}},
        {InterfaceEthernet,
         {"IP_RemoteAddr", "SA_MacAddress", "SA_SerialNumber", "IP_SerialNumber", "SA_Softwareversion",
          "IP_ProtocolRecordingDate"}},
        {InterfaceQJ8662PCI,
         {"IP_Interface", "IP_CardInstance", "IP_SerialNumber", "SA_SerialNumber", "IP_ChannelNumber", "IP_Baudrate",
          "SA_Softwareversion", "IP_ProtocolRecordingDate"}},
        {InterfaceWinUSB, {"IP_Interface", "IP_DeviceInstance", "SA_SerialNumber", "IP_ProtocolRecordingDate"}},
        {InterfaceQJ8669PCI,
         {"IP_Interface", "IP_CardInstance", "IP_Baudrate", "IP_SerialNumber", "SA_SerialNumber",
          "IP_ProtocolRecordingDate"}},
        {InterfaceQJ8662ETH,
         {"IP_Interface", "IP_SensorTypeName", "IP_RemoteAddr", "SA_MacAddress", "IP_CardInstance", "IP_ChannelNumber",
          "SA_Baudrate", "SA_Parity", "IP_SerialNumber", "SA_SerialNumber", "IP_ProtocolRecordingDate"}},
    };
    return lists.value(interface);
}

std::mutex& logSourceLock()
{
    static std::mutex lock;
    return lock;
}

QString& logSourceStore()
{
    static QString text;
    return text;
}

const SensorTypeEntry* catalogueEntry(int type)
{
    const QMap<int, SensorTypeEntry>& catalogue = sensorCatalogue();
    const auto it = catalogue.constFind(type);
    return it == catalogue.constEnd() ? nullptr : &it.value();
}

}  // namespace

SensorInfo::SensorInfo(const QVariantMap& parameters, int type)
    : m_parameters(parameters), m_sensorType(type == 0 ? sensorTypeFromParameters(parameters) : type)
{
}

void SensorInfo::setSensorType(int type)
{
    m_sensorType = type;
    m_parameters.insert(QStringLiteral("IP_SensorType"), type);
}

QVariantMap SensorInfo::parameters(const QStringList& keys) const
{
    if (keys.isEmpty())
        return m_parameters;
    QVariantMap out;
    for (const QString& key : keys) {
        const auto it = m_parameters.constFind(key);
        if (it != m_parameters.constEnd() && it->isValid())
            out.insert(key, it.value());
    }
    return out;
}

QVariantMap SensorInfo::displayParameters() const
{
    return parameters(displayKeys(sensorInterface()));
}

int SensorInfo::sensorInterface() const
{
    if (m_parameters.isEmpty())
        return InterfaceNone;
    const QMap<int, InterfaceEntry>& table = interfaceTable();
    const auto indexIt = m_parameters.constFind(QStringLiteral("IP_InterfaceIdx"));
    if (indexIt != m_parameters.constEnd()) {
        const int index = indexIt->toInt();
        for (auto it = table.constBegin(); it != table.constEnd(); ++it) {
            if (it->index == index)
                return it.key();
        }
    }
    const auto nameIt = m_parameters.constFind(QStringLiteral("IP_Interface"));
    if (nameIt != m_parameters.constEnd()) {
        const QString name = nameIt->toString();
        for (auto it = table.constBegin(); it != table.constEnd(); ++it) {
            if (it->driverName == name)
                return it.key();
        }
    }
    return InterfaceNone;
}

QVariantMap SensorInfo::interfaceParameters() const
{
    const QMap<int, InterfaceEntry>& table = interfaceTable();
    const auto entry = table.constFind(sensorInterface());
    QVariantMap out;
    if (entry == table.constEnd())
        return out;
    for (const QString& key : entry->parameters) {
        const auto it = m_parameters.constFind(key);
        if (it != m_parameters.constEnd())
            out.insert(key, it.value());
    }
    return out;
}

bool SensorInfo::supportsAdditionalParameterInfo() const
{
    const SensorTypeEntry* entry = catalogueEntry(m_sensorType);
    return entry && entry->additionalParameterInfo;
}

bool SensorInfo::hasParameterTableInTerminal() const
{
    const SensorTypeEntry* entry = catalogueEntry(m_sensorType);
    return entry && entry->parameterTable;
}

bool SensorInfo::supportsTerminal() const
{
    const SensorTypeEntry* entry = catalogueEntry(m_sensorType);
    return entry && entry->terminal;
}

int SensorInfo::webInterfaceSupport() const
{
    return NivoraQt::webInterfaceSupport(m_sensorType);
}

QDebug operator<<(QDebug debug, const SensorInfo& info)
{
    QDebugStateSaver saver(debug);
    debug.nospace() << "(";
    debug.noquote() << sensorTypeName(info.sensorType(), false);
    debug.quote() << ", " << info.interfaceParameters() << ")";
    return debug;
}

int sensorTypeParameter(const QVariantMap& parameters)
{
    return parameters.value(QStringLiteral("IP_SensorType"), 0).toInt();
}

int sensorTypeFromParameters(const QVariantMap& parameters)
{
    const int type = sensorTypeParameter(parameters);
    // Family types whose model tells the catalogue variant.
    switch (type) {
    case 0:
    case 34:
    case 43:
    case 53:
    case 55:
    case 58: {
        QString model = parameters.value(QStringLiteral("SA_Sensor")).toString();
        if (model.isEmpty())
            model = parameters.value(QStringLiteral("SA_ControllerName")).toString();
        const int refined = sensorTypeFromName(model);
        if (refined != 0)
            return refined;
        break;
    }
    default:
        break;
    }
    return type;
}

QString parameterLabel(const QString& key)
{
    return parameterLabels().value(key);
}

void fillParameterGrid(QGridLayout* layout, const QVariantMap& parameters, bool useLabels)
{
    if (!layout)
        return;
    for (auto it = parameters.constBegin(); it != parameters.constEnd(); ++it) {
        const QString label = useLabels ? parameterLabel(it.key()) : it.key();
        if (label.isEmpty())
            continue;
        auto* name = new QLabel;
        name->setTextFormat(Qt::PlainText);
        name->setText(QCoreApplication::translate("NivoraQt::SensorInfo", label.toUtf8().constData()));
        name->setObjectName(QStringLiteral("name"));
        name->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Maximum);

        auto* value = new QLabel;
        value->setTextFormat(Qt::PlainText);
        value->setText(it.value().toString());
        value->setObjectName(QStringLiteral("value"));
        value->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Maximum);
        value->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::LinksAccessibleByMouse |
                                       Qt::LinksAccessibleByKeyboard);
        value->setCursor(Qt::IBeamCursor);

        int row;
        if (it.key() == QLatin1String("IP_Interface"))
            row = 0;
        else if (it.key() == QLatin1String("IP_Port"))
            row = 1;
        else
            row = qMax(layout->rowCount(), 2);
        layout->addWidget(name, row, 0, 1, 1);
        layout->addWidget(value, row, 1, 1, 1);
    }
}

void setLogSourceText(const QString& text)
{
    std::lock_guard<std::mutex> lock(logSourceLock());
    logSourceStore() = text;
}

QString logSourceText()
{
    std::lock_guard<std::mutex> lock(logSourceLock());
    return logSourceStore();
}

}  // namespace NivoraQt
