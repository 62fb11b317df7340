#include "NivoraQt/InterfaceTable.h"

#include <initializer_list>

namespace NivoraQt {

namespace {

QMap<int, InterfaceEntry> buildInterfaceTable()
{
    const auto list = [](std::initializer_list<const char*> keys) {
        QStringList out;
        for (const char* key : keys)
            out << QLatin1String(key);
        return out;
    };
    QMap<int, InterfaceEntry> table;
    table.insert(InterfaceNone, {0, QStringLiteral("No Interface"), QString(), QStringList()});
    table.insert(InterfaceRS232, {1, QStringLiteral("RS232"), QStringLiteral("RS232"),
                                  list({"IP_Interface", "IP_Port", "IP_Baudrate", "IP_Stopbits", "IP_ByteSize",
                                        "IP_Parity", "IP_SensorAddress"})});
    table.insert(InterfaceQJ8669USB, {8, QStringLiteral("QJ8669/USB"), QStringLiteral("QJ8669_USB"),
                                      list({"IP_Interface", "IP_DeviceInstance", "IP_SerialNumber", "IP_ChannelNumber",
                                            "IP_Port", "IP_Baudrate", "IP_Parity"})});
    table.insert(InterfaceEthernet, {3, QStringLiteral("Ethernet"), QStringLiteral("TCP/IP"),
                                     list({"IP_SensorTypeName", "IP_Interface", "IP_RemoteAddr", "IP_RemotePort",
                                           "IP_DataPort", "IP_AddressFamily"})});
    table.insert(InterfaceQJ8662PCI,
                 {6, QStringLiteral("QJ8662/PCI"), QStringLiteral("QJ8662"),
                  list({"IP_Interface", "IP_CardInstance", "IP_ChannelNumber", "IP_Baudrate", "IP_Parity"})});
    table.insert(InterfaceWinUSB, {7, QStringLiteral("USB"), QStringLiteral("WinUSB"),
                                   list({"IP_SensorTypeName", "IP_Interface", "IP_DeviceInstance"})});
    table.insert(InterfaceQJ8669PCI, {2, QStringLiteral("QJ8669/PCI"), QStringLiteral("QJ8669"),
                                      list({"IP_Interface", "IP_CardInstance", "IP_ChannelNumber", "IP_Baudrate"})});
    table.insert(InterfaceQJ8662ETH,
                 {10, QStringLiteral("QJ8662/ETH"), QStringLiteral("QJ8662_ETH"),
                  list({"IP_SensorTypeName", "IP_Interface", "IP_RemoteAddr", "IP_RemotePort", "IP_CardInstance",
                        "IP_DeviceInstance", "IP_ChannelNumber", "IP_Baudrate", "IP_Parity", "IP_AddressFamily"})});
    // The replay's list names IP_Interface twice; readers collect each key once.
    table.insert(InterfaceProtocol, {-1, QStringLiteral("Protocol"), QStringLiteral("Protocol"),
                                     list({"IP_Interface", "IP_SensorTypeName", "IP_Interface", "IP_FilePaths"})});
    return table;
}

}  // namespace

const QMap<int, InterfaceEntry>& interfaceTable()
{
    static const QMap<int, InterfaceEntry> table = buildInterfaceTable();
    return table;
}

int interfaceIndex(int interface)
{
    const QMap<int, InterfaceEntry>& table = interfaceTable();
    const auto it = table.constFind(interface);
    return it == table.constEnd() ? 0 : it->index;
}

QString interfaceName(int interface, bool driverSpelling)
{
    const QMap<int, InterfaceEntry>& table = interfaceTable();
    const auto it = table.constFind(interface);
    if (it == table.constEnd())
        return QString();
    return driverSpelling ? it->driverName : it->name;
}

}  // namespace NivoraQt
