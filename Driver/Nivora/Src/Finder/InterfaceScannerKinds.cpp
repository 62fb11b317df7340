// The kind-by-kind work of a search: which connections of an interface kind
// are probed, the parameter set and thread name of each, and the nested
// search for Ethernet interface adapters.
#include "Src/Finder/InterfaceScanner.h"

#include "Base/DriverUtil.h"
#include "Base/XJExactTime.h"
#include "Base/XJNetAdapter.h"
#include "Base/XJNetAdapterAddress.h"
#include "Base/XJTextUtil.h"
#include "Platform/PlatformDevices.h"
#include "Src/Core/SensorTypes.h"
#include "Src/Core/ZKSensor.h"
#include "Src/Drivers/QJ8662Registers.h"
#include "Src/Drivers/QJ8669Frames.h"
#include "Src/Drivers/QJ8669_USBDrv.h"

#include <cstring>
#include <memory>

namespace {

constexpr int32 kSensorOnZKbus = 43;
constexpr int32 kSensorKH0466 = 16;
constexpr int32 kPCICardQJ8669 = 10;
constexpr int32 kUSBAdapterQJ8669 = 36;
constexpr int32 kPCICardQJ8662 = 22;
constexpr int32 kEthAdapterQJ8662 = 52;
constexpr int32 kAfInet6 = 23;
// The Windows adapter flag for DHCPv4.
constexpr uint32 kAdapterDhcpEnabled = 0x0004;
constexpr int kNestedPollMs = 20;

// Device descriptions of serial ports that are never scanned.
const char* const kSkippedDescriptions[] = {"Active Management Technology", "Wireless", "XDS2xx User CDC Serial Port",
                                            "com0com", "Bluetooth"};

std::vector<int32> DefaultChannels(int32 kind, int32 type)
{
    switch (kind) {
    case InterfaceScanner::kQJ8669:
        return type == kPCICardQJ8669 ? std::vector<int32>{-1, 3} : std::vector<int32>{0, 1, 2, 3};
    case InterfaceScanner::kQJ8669_USB:
        return type == kUSBAdapterQJ8669 ? std::vector<int32>{-1, 4} : std::vector<int32>{0, 1, 2, 3};
    case InterfaceScanner::kQJ8662:
        return type == kPCICardQJ8662 ? std::vector<int32>{-1, 6, 7, 8, 9, 10, 11}
                                      : std::vector<int32>{0, 1, 2, 3, 4, 5};
    case InterfaceScanner::kQJ8662_ETH:
        return type == kEthAdapterQJ8662 ? std::vector<int32>{-1, 0, 1, 2, 3, 4, 5, 6, 7, 8}
                                         : std::vector<int32>{0, 1, 2, 3, 4, 5, 6, 7};
    default:
        return {};
    }
}

XJStringA Joined(const std::vector<XJStringA>& names)
{
    XJStringA out;
    for (const XJStringA& name : names) {
        if (!out.IsEmpty()) {
            out += ", ";
        }
        out += name;
    }
    return out;
}

// No sensor class of this driver is searched over IPv6.
bool SupportsIPv6(ZKSensor*)
{
    return false;
}

}  // namespace

void InterfaceScanner::ProcessScanHints(ParamExchange& local, ParamExchange& paramIn, bool scanBaudrate,
                                        bool scanByteSize, bool scanParity, bool scanStopbits, bool scanSensorAddresses,
                                        std::vector<int32>* channels)
{
    struct Hint {
        bool on;
        const char* flag;
        const char* from;
        const char* to;
    };
    const Hint hints[] = {
        {scanBaudrate, "CP_ScanBaudrate", "IP_Baudrates", "CP_Baudrates"},
        {scanByteSize, "CP_ScanByteSize", "IP_ByteSizes", "CP_ByteSizes"},
        {scanParity, "CP_ScanParity", "IP_Parities", "CP_Parities"},
        {scanStopbits, "CP_ScanStopbits", "IP_Stopbits", "CP_Stopbits"},
        {scanSensorAddresses, "CP_ScanSensorAddresses", "IP_SensorAddresses", "CP_SensorAddresses"},
    };
    for (const Hint& hint : hints) {
        local.SetParameter(hint.flag, int32_t(hint.on ? 1 : 0), true);
        if (!hint.on) {
            continue;
        }
        if (const ParamExchange::Entry* list = paramIn.FindParameter(hint.from, ParamExchange::STRING)) {
            local.SetParameter(hint.to, list->m_StringValue, true);
            paramIn.MarkParameterUsed(hint.from);
        }
    }
    if (channels) {
        if (const ParamExchange::Entry* list = paramIn.FindParameter("IP_ChannelNumbers", ParamExchange::STRING)) {
            std::vector<int> numbers;
            if (ExtractIntegers(list->m_StringValue, numbers) > 0) {
                channels->assign(numbers.begin(), numbers.end());
            }
            paramIn.MarkParameterUsed("IP_ChannelNumbers");
        }
    }
    if (const ParamExchange::Entry* factor = paramIn.FindParameter("CP_ForceBrFactor", ParamExchange::INT32)) {
        local.SetParameter("CP_ForceBrFactor", int32_t(factor->GetInt()), true);
    }
}

void InterfaceScanner::RemoveInvalidDevicesFromList(std::vector<XJStringA>& ports, std::vector<XJStringA>& descriptions,
                                                    const std::vector<XJStringA>& adapterPorts, bool scanQJ8662)
{
    static const char* const kLocation = "InterfaceScanner::RemoveInvalidDevicesFromList";
    std::vector<XJStringA> invalid;
    std::vector<XJStringA> adapters;
    for (size_t i = ports.size(); i-- > 0;) {
        const XJStringA& description = i < descriptions.size() ? descriptions[i] : XJStringA();
        bool skip = false;
        for (const char* text : kSkippedDescriptions) {
            skip = skip || description.Find(text) >= 0;
        }
        skip = skip || (scanQJ8662 && description.Find("QJ8662") >= 0);
        bool adapter = false;
        for (const XJStringA& port : adapterPorts) {
            adapter = adapter || port == ports[i];
        }
        if (skip) {
            Log(XJLOG_TRACE, kLocation, "Skip scanning port %s (%s) as it not seems to be a valid COM port",
                ports[i].c_str(), description.c_str());
            invalid.insert(invalid.begin(), ports[i]);
        } else if (adapter) {
            Log(XJLOG_TRACE, kLocation, "Skip scanning port %s (%s) as it seems to be a QJ8669_USB device",
                ports[i].c_str(), description.c_str());
            adapters.insert(adapters.begin(), ports[i]);
        } else {
            continue;
        }
        ports.erase(ports.begin() + long(i));
        if (i < descriptions.size()) {
            descriptions.erase(descriptions.begin() + long(i));
        }
    }
    if (!invalid.empty()) {
        m_ScanStatus.FormatAppend("\r\n\tRemove invalid serial devices (%s)", Joined(invalid).c_str());
    }
    if (!adapters.empty()) {
        m_ScanStatus.FormatAppend("\r\n\tRemove QJ8669_USB devices (%s)", Joined(adapters).c_str());
    }
}

void InterfaceScanner::EnumerateUsbAdapters()
{
    if (m_AdaptersEnumerated) {
        return;
    }
    m_AdaptersEnumerated = true;
    Log(XJLOG_TRACE, "InterfaceScanner::StartScan", "Call QJ8669_USBDrv::EnumDevices");
    const uint32 count =
        QJ8669_USBDrv::EnumDevices(&m_AdapterNumbers, &m_AdapterSerials, &m_AdapterPorts, m_LogFiles.get());
    Log(XJLOG_TRACE, "InterfaceScanner::StartScan", "QJ8669_USBDrv::EnumDevices found %d QJ8669_USB devices",
        int(count));
}

ERR_CODE InterfaceScanner::ScanKind(int32 kind, int32 type, ParamExchange& local, ParamExchange& paramIn,
                                    ZKSensor*& spare, ErrorMsg& firstError)
{
    switch (kind) {
    case kRS232:
        return ScanRS232(type, local, paramIn, spare, firstError);
    case kQJ8669:
    case kQJ8662:
        return ScanCards(kind, type, local, paramIn, spare, firstError);
    case kTCPIP:
        return ScanTCPIP(type, local, spare, firstError);
    case kWinUSB:
        return ScanWinUSB(type, local, spare, firstError);
    case kQJ8669_USB:
        return ScanQJ8669_USB(type, local, paramIn, spare, firstError);
    case kQJ8662_ETH:
        return ScanQJ8662_ETH(type, local, paramIn, spare, firstError);
    default:
        return ERR_NOERROR;
    }
}

namespace {

// A failure inside a loop of connections ends only that loop: its error is
// kept as the search's first error and the scanner's record is freed for
// the next kind.
void KeepLoopError(ErrorMsg& scannerError, ErrorMsg& firstError)
{
    if (!firstError.HasError()) {
        firstError.Move(scannerError);
    } else {
        scannerError.Clear();
    }
}

}  // namespace

ERR_CODE InterfaceScanner::ScanRS232(int32 type, ParamExchange& local, ParamExchange& paramIn, ZKSensor*& spare,
                                     ErrorMsg& firstError)
{
    static const char* const kLocation = "InterfaceScanner::StartScan";
    ProcessScanHints(local, paramIn, true, true, true, true, true, nullptr);
    if (paramIn.FindParameter("IP_SourceAddress")) {
        int32 source = 0;
        CHECK_SCANNER_ERROR(source = paramIn.ExtractParameterInt("IP_SourceAddress", m_ScannerErrorMsg));
        local.SetParameter("IP_SourceAddress", source, true);
    }
    if (paramIn.FindParameter("IP_QuickScanRS485")) {
        bool quick = false;
        CHECK_SCANNER_ERROR(quick = paramIn.ExtractParameterBool("IP_QuickScanRS485", m_ScannerErrorMsg));
        local.SetParameter("CP_QuickScanRS485", int32_t(quick ? 1 : 0), true);
    }
    if (type != kSensorOnZKbus && type != kSensorKH0466) {
        local.SetParameter("IP_EventChar", XJStringA(">"), false);
    }
    std::vector<XJStringA> ports;
    std::vector<XJStringA> descriptions;
    if (paramIn.FindParameter("IP_RS232Ports")) {
        XJStringA list;
        CHECK_SCANNER_ERROR(list = paramIn.ExtractParameter("IP_RS232Ports", m_ScannerErrorMsg));
        std::vector<XJStringA> parts;
        SplitString(list, parts, ",");
        for (XJStringA& part : parts) {
            part.TrimLeft();
            part.TrimRight();
            if (part.IsEmpty()) {
                continue;
            }
            ports.push_back(part);
            descriptions.push_back(XJStringA());
        }
    } else {
        Log(XJLOG_TRACE, kLocation, "Call EnumComPorts");
        for (const Platform::SerialPortInfo& port : Platform::ListSerialPorts()) {
            ports.push_back(XJStringA(port.devicePath.c_str()));
            descriptions.push_back(XJStringA(port.description.c_str()));
        }
        Log(XJLOG_TRACE, kLocation, "EnumComPorts found %d port ", int(ports.size()));
        m_ScanStatus.FormatAppend("Found %d serial ports:", int(ports.size()));
        for (size_t i = 0; i < ports.size(); ++i) {
            m_ScanStatus.FormatAppend("%s %s (%s)", i ? "," : "", ports[i].c_str(), descriptions[i].c_str());
        }
        EnumerateUsbAdapters();
        bool scanQJ8662 = true;
        if (const ParamExchange::Entry* entry = paramIn.FindParameter("IP_ScanHWQJ8662", ParamExchange::INT32)) {
            scanQJ8662 = entry->GetInt() != 0;
        }
        RemoveInvalidDevicesFromList(ports, descriptions, m_AdapterPorts, scanQJ8662);
        m_ScanStatus += "\n";
    }
    for (const XJStringA& port : ports) {
        if (AllocSensorInstance(type, spare, false) != ERR_NOERROR) {
            KeepLoopError(m_ScannerErrorMsg, firstError);
            break;
        }
        local.SetParameter("IP_Port", port, true);
        local.SetParameter("CP_ScanStatus", XJStringA::FormatS("%s (%s)", "RS232", port.c_str()), true);
        Log(XJLOG_TRACE, kLocation, "Start serial scan thread at RS232 port %s (%s)", port.c_str(), port.c_str());
        if (AddNewScanner(spare, local, &Scanner::ScanSerialThread, XJStringA::FormatS("NVLScan%s", port.c_str())) !=
            ERR_NOERROR) {
            KeepLoopError(m_ScannerErrorMsg, firstError);
            break;
        }
    }
    return ERR_NOERROR;
}

ERR_CODE InterfaceScanner::ScanCards(int32 kind, int32 type, ParamExchange& local, ParamExchange& paramIn,
                                     ZKSensor*& spare, ErrorMsg& firstError)
{
    static const char* const kLocation = "InterfaceScanner::StartScan";
    const bool qj8669 = kind == kQJ8669;
    const char* const name = qj8669 ? "QJ8669" : "QJ8662";
    std::vector<int32> channels = DefaultChannels(kind, type);
    ProcessScanHints(local, paramIn, true, false, !qj8669, false, false, &channels);
    Log(XJLOG_TRACE, kLocation,
        qj8669 ? "Call EnumDevices (GUID_DEVINTERFACE_QJ8669)" : "Call EnumDevices (GUID_QJ8662_INTERFACE)");
    const int cards = GetDeviceInterfacePaths(nullptr, qj8669 ? &QJ8669::kDeviceClass : &QJ8662::kDeviceClass);
    Log(XJLOG_TRACE, kLocation, "EnumDevices found %d %s cards", cards, name);
    m_ScanStatus.FormatAppend("Found %d %s cards\n", cards, name);
    for (int card = 0; card < cards; ++card) {
        local.SetParameter("IP_CardInstance", int32_t(card), true);
        for (int32 channel : channels) {
            if (AllocSensorInstance(type, spare, false) != ERR_NOERROR) {
                KeepLoopError(m_ScannerErrorMsg, firstError);
                break;
            }
            local.SetParameter("IP_ChannelNumber", channel, true);
            local.SetParameter("CP_ScanStatus", XJStringA::FormatS("%s (%d:%d)", name, card, int(channel)), true);
            Log(XJLOG_TRACE, kLocation, "Start serial scan thread at %s, CardInstance %d, ChannelNumber %d", name, card,
                int(channel));
            if (AddNewScanner(spare, local, &Scanner::ScanSerialThread,
                              XJStringA::FormatS("NVLScan%s:%d:%d", name, card, int(channel))) != ERR_NOERROR) {
                KeepLoopError(m_ScannerErrorMsg, firstError);
                break;
            }
        }
    }
    return ERR_NOERROR;
}

ERR_CODE InterfaceScanner::ScanTCPIP(int32 type, ParamExchange& local, ZKSensor*& spare, ErrorMsg& firstError)
{
    static const char* const kLocation = "InterfaceScanner::StartScan";
    Log(XJLOG_TRACE, kLocation, "Start TCP/IP scan thread");
    std::vector<AdapterAddresses> adapters;
    EnumAdaptersAddresses(0, XJ_GAA_FLAG_INCLUDE_GATEWAYS | XJ_GAA_FLAG_SKIP_MULTICAST | XJ_GAA_FLAG_SKIP_ANYCAST,
                          adapters);
    Log(XJLOG_TRACE, kLocation, "XJGetNetworkAdapters found %d network cards", int(adapters.size()));
    for (const AdapterAddresses& adapter : adapters) {
        const XJStringA found =
            XJStringA::FormatS("Found network interface, AdapterName= %s, Description= %s, FriendlyName= %s",
                               adapter.adapterName.c_str(), adapter.description.c_str(), adapter.friendlyName.c_str());
        Log(XJLOG_TRACE, kLocation, "%s", found.c_str());
        m_ScanStatus += found;
        if (adapter.operStatus == XJ_IF_OPER_STATUS_DOWN) {
            Log(XJLOG_TRACE, kLocation,
                "Skip scanning network interface: %s (%s) because OperationalStatus is IfOperStatusDown",
                adapter.description.c_str(), adapter.friendlyName.c_str());
            m_ScanStatus += "\n";
            continue;
        }
        if (adapter.ifType == XJ_IF_TYPE_LOOPBACK) {
            Log(XJLOG_TRACE, kLocation,
                "Skip scanning network interface: %s (%s) because IfType is IF_TYPE_SOFTWARE_LOOPBACK",
                adapter.description.c_str(), adapter.friendlyName.c_str());
            m_ScanStatus += "\n";
            continue;
        }
        XJStringA gateways;
        for (const XJStringA& gateway : adapter.gateways) {
            if (!gateways.IsEmpty()) {
                gateways += ",";
            }
            gateways += gateway;
        }
        for (const UnicastAddressEntry& address : adapter.unicastAddresses) {
            if (AllocSensorInstance(type, spare, false) != ERR_NOERROR) {
                KeepLoopError(m_ScannerErrorMsg, firstError);
                break;
            }
            const bool ipv6 = address.family != 2;
            const int32 family = ipv6 ? kAfInet6 : 2;
            const int prefix = int(address.onLinkPrefixLength);
            if (ipv6 && !SupportsIPv6(spare)) {
                Log(XJLOG_TRACE, kLocation, "Skip scanning address %s/%d because IPv6 is not supported by sensor",
                    address.address.c_str(), prefix);
                continue;
            }
            local.SetParameter("IP_AddressFamily", family, true);
            local.SetParameter("IP_LocalIPAddress", address.address, true);
            local.SetParameter("IP_NetworkBits", int32_t(prefix), true);
            if (!ipv6) {
                local.SetParameter("IP_LocalSubnetMask", PrefixLengthToSubnetMask(unsigned(prefix)), true);
            } else {
                local.RemoveParameter("IP_LocalSubnetMask");
            }
            local.SetParameter("IP_LocalDefaultGateway", gateways, true);
            local.SetParameter("IP_LocalPhysicalAddress", adapter.macAddress, true);
            local.SetParameter("IP_DHCPServer", ipv6 ? adapter.dhcpv6Server : adapter.dhcpv4Server, true);
            local.SetParameter("IP_LocalDHCPEnabled", int32_t((adapter.flags & kAdapterDhcpEnabled) ? 1 : 0), true);
            local.SetParameter("IP_LocalAdapterDescription", adapter.description, true);
            local.SetParameter("IP_LocalAdapterLuid", adapter.luidText, true);
            local.SetParameter("CP_ScanStatus",
                               XJStringA::FormatS("%s (%s/%d)", "TCP/IP", address.address.c_str(), prefix), true);
            Log(XJLOG_TRACE, kLocation,
                "Start ethernet scan thread, LocalIPAddress= %s, NetworkBits= %u, AdapterName= %s, Description= %s, "
                "FriendlyName= %s, PhysicalAddress= %s, ",
                address.address.c_str(), unsigned(prefix), adapter.adapterName.c_str(), adapter.description.c_str(),
                adapter.friendlyName.c_str(), adapter.macAddress.c_str());
            m_ScanStatus.FormatAppend(", scan %s/%d", address.address.c_str(), prefix);
            if (AddNewScanner(spare, local, &Scanner::ScanEthernetThread,
                              XJStringA::FormatS("NVLScanEth_%s", address.address.c_str())) != ERR_NOERROR) {
                KeepLoopError(m_ScannerErrorMsg, firstError);
                break;
            }
        }
        m_ScanStatus += "\n";
    }
    return ERR_NOERROR;
}

ERR_CODE InterfaceScanner::ScanWinUSB(int32 type, ParamExchange& local, ZKSensor*& spare, ErrorMsg& firstError)
{
    local.SetParameter("CP_ScanStatus", XJStringA("WinUSB"), true);
    Log(XJLOG_TRACE, "InterfaceScanner::StartScan", "Start scan thread for WinUSB");
    if (AllocSensorInstance(type, spare, false) != ERR_NOERROR ||
        AddNewScanner(spare, local, &Scanner::ScanUSBThread, XJStringA("NVLScanWinUSB")) != ERR_NOERROR) {
        KeepLoopError(m_ScannerErrorMsg, firstError);
    }
    return ERR_NOERROR;
}

ERR_CODE InterfaceScanner::ScanQJ8669_USB(int32 type, ParamExchange& local, ParamExchange& paramIn, ZKSensor*& spare,
                                          ErrorMsg& firstError)
{
    static const char* const kLocation = "InterfaceScanner::StartScan";
    std::vector<int32> channels = DefaultChannels(kQJ8669_USB, type);
    ProcessScanHints(local, paramIn, true, false, true, false, false, &channels);
    EnumerateUsbAdapters();
    m_ScanStatus.FormatAppend("Found %zu QJ8669_USB cards\n", m_AdapterPorts.size());
    for (size_t i = 0; i < m_AdapterPorts.size(); ++i) {
        const XJStringA& port = m_AdapterPorts[i];
        const XJStringA serial = i < m_AdapterSerials.size() ? m_AdapterSerials[i] : XJStringA();
        Log(XJLOG_TRACE, kLocation, "Scan at QJ8669_USB:%zu (%s, SN %s)", i, port.c_str(), serial.c_str());
        local.SetParameter("IP_Port", port, true);
        local.SetParameter("IP_DeviceInstance", int32_t(i), true);
        local.SetParameter("IP_SerialNumber", serial, true);
        local.SetParameter("CP_FTDIDeviceNumber", int32_t(i < m_AdapterNumbers.size() ? m_AdapterNumbers[i] : 0), true);
        for (int32 channel : channels) {
            if (AllocSensorInstance(type, spare, false) != ERR_NOERROR) {
                KeepLoopError(m_ScannerErrorMsg, firstError);
                break;
            }
            local.SetParameter("IP_ChannelNumber", channel, true);
            local.SetParameter("CP_ScanStatus",
                               XJStringA::FormatS("%s (%s:%d)", "QJ8669_USB", serial.c_str(), int(channel)), true);
            Log(XJLOG_TRACE, kLocation, "Start serial scan thread at QJ8669_USB device %s (%s), ChannelNumber %d",
                serial.c_str(), port.c_str(), int(channel));
            if (AddNewScanner(spare, local, &Scanner::ScanSerialThread,
                              XJStringA::FormatS("NVLScanQJ8669_USB:%s:%d", serial.c_str(), int(channel))) !=
                ERR_NOERROR) {
                KeepLoopError(m_ScannerErrorMsg, firstError);
                break;
            }
        }
    }
    return ERR_NOERROR;
}

ERR_CODE InterfaceScanner::ScanQJ8662_ETH(int32 type, ParamExchange& local, ParamExchange& paramIn, ZKSensor*& spare,
                                          ErrorMsg& firstError)
{
    static const char* const kLocation = "InterfaceScanner::StartScan";
    std::vector<int32> channels = DefaultChannels(kQJ8662_ETH, type);
    ProcessScanHints(local, paramIn, true, false, false, false, false, &channels);
    Log(XJLOG_TRACE, kLocation, "Scanning QJ8662_ETH devices");
    bool forceUsed = false;
    CHECK_SCANNER_ERROR(forceUsed = paramIn.ExtractParameterBool("IP_ForceScanUsedChannel", false, m_ScannerErrorMsg));
    bool keepMode = false;
    CHECK_SCANNER_ERROR(keepMode = paramIn.ExtractParameterBool("IP_KeepChannelMode", false, m_ScannerErrorMsg));

    // A local object: whatever way this work is left, it and the threads of
    // its nested search are gone then.
    std::unique_ptr<ZKSensor> adapter(ZKSensor::CreateSensor(kEthAdapterQJ8662, m_LogFiles.get()));
    if (!adapter) {
        return m_ScannerErrorMsg.SetError(ERR_CANNOT_OPEN, kLocation, "QJ8662_ETH adapter cannot be allocated");
    }
    ParamExchange start(XJStringA("Start_FindSensor"));
    start.SetParameter("IP_SensorType", int32_t(kEthAdapterQJ8662), true);
    start.SetParameter("IP_ScanHWQJ8662_ETH", int32_t(0), true);
    start.SetParameter("CP_OpenSensorAsInterface", int32_t(1), true);
    const auto commandFailed = [this, &adapter](const char* statement) {
        m_ScannerErrorMsg.Move(adapter->m_SensorErrorMsg);
        return ShowScannerError(__FILE__, __LINE__, statement);
    };
    if (adapter->SensorCommand(start) != ERR_NOERROR) {
        return commandFailed("adapter->SensorCommand (Start_FindSensor)");
    }

    XJStringA summary;
    XJStringA nestedStatus;
    int32 handled = 0;
    for (;;) {
        SleepMs(kNestedPollMs);
        ParamExchange progress(XJStringA("Get_FindSensorProgress"));
        if (adapter->SensorCommand(progress) != ERR_NOERROR) {
            return commandFailed("adapter->SensorCommand (Get_FindSensorProgress)");
        }
        double nestedProgress = 0.0;
        CHECK_SCANNER_ERROR(nestedProgress = progress.ExtractParameterDbl("IA_Progress", m_ScannerErrorMsg));
        int32 found = 0;
        CHECK_SCANNER_ERROR(found = progress.ExtractParameterInt("IA_Found", m_ScannerErrorMsg));
        nestedStatus = progress.ExtractParameterStr("IA_ScanStatus", XJStringA(), m_ScannerErrorMsg);
        m_ScannerErrorMsg.Clear();
        nestedStatus.Replace("Found network interface: ", "");
        IndentLines(nestedStatus, XJStringA("\t"));

        for (; handled < found; ++handled) {
            ParamExchange answer(XJStringA("Get_FoundSensor"));
            answer.SetParameter("IP_Index", handled, true);
            if (adapter->SensorCommand(answer) != ERR_NOERROR) {
                return commandFailed("adapter->SensorCommand (Get_FoundSensor)");
            }
            XJStringA remote;
            CHECK_SCANNER_ERROR(remote = answer.ExtractParameter("IP_RemoteAddr", m_ScannerErrorMsg));
            local.SetParameter("IP_RemoteAddr", remote, true);
            if (type == kEthAdapterQJ8662) {
                static const char* const kCopied[] = {"IP_AddressFamily",
                                                      "IP_LocalIPAddress",
                                                      "IP_LocalSubnetMask",
                                                      "IP_NetworkBits",
                                                      "IP_LocalDefaultGateway",
                                                      "IP_LocalDHCPEnabled",
                                                      "IP_DHCPServer",
                                                      "IP_LocalAdapterDescription",
                                                      "IP_LocalAdapterLuid",
                                                      "SA_Gateway",
                                                      "SA_UUID",
                                                      "SA_Manufacturer",
                                                      "SA_Address",
                                                      "SA_SubnetMask",
                                                      "SA_DHCPEnabled",
                                                      "SA_MacAddress",
                                                      "SA_SensorAccessible",
                                                      "SA_AddressFamily",
                                                      "SA_LocalIPAddress",
                                                      "SA_LocalSubnetMask",
                                                      "SA_NetworkBits",
                                                      "SA_LocalDefaultGateway",
                                                      "SA_LocalDHCPEnabled",
                                                      "SA_DHCPServer",
                                                      "SA_LocalAdapterDescription"};
                for (const char* name : kCopied) {
                    if (const ParamExchange::Entry* entry = answer.FindParameter(name)) {
                        local.SetParameterEntry(*entry, true);
                    }
                }
            }
            const ParamExchange::Entry* accessible = answer.FindParameter("SA_SensorAccessible", ParamExchange::INT32);
            if (accessible && accessible->GetInt() != 0) {
                summary.FormatAppend("%s (", remote.c_str());
                for (int32 v : channels) {
                    const bool inRange = uint32(v) <= 7u;
                    int32 mode = 0;
                    if (inRange) {
                        const ParamExchange::Entry* entry = answer.FindParameter(
                            XJStringA::FormatS("IA_ChannelMode%d", int(v + 1)).c_str(), ParamExchange::INT32);
                        mode = entry ? int32(entry->GetInt()) : 0;
                    }
                    // A channel in sensor mode (2) is the one to scan; any other mode
                    // but 0 means the channel is in use.
                    if (inRange && mode != 0 && mode != 2 && !forceUsed) {
                        Log(XJLOG_TRACE, kLocation,
                            "QJ8662_ETH, RemoteAddr %s, ChannelNumber %d is in use and IP_ForceScanUsedChannel is "
                            "not set",
                            remote.c_str(), int(v));
                        summary.FormatAppend("%d,", int(v));
                        continue;
                    }
                    if (!(inRange && mode == 2) && keepMode) {
                        Log(XJLOG_TRACE, kLocation,
                            "QJ8662_ETH, RemoteAddr %s, ChannelNumber %d is not 2 (SENSOR) and IP_KeepChannelMode "
                            "is set",
                            remote.c_str(), int(v));
                        summary.FormatAppend("%d,", int(v));
                        continue;
                    }
                    if (AllocSensorInstance(type, spare, false) != ERR_NOERROR) {
                        KeepLoopError(m_ScannerErrorMsg, firstError);
                        break;
                    }
                    local.SetParameter("CP_ScanStatus",
                                       XJStringA::FormatS("%s (%s:%d)", "QJ8662_ETH", remote.c_str(), int(v)), true);
                    local.SetParameter("IP_ChannelNumber", v, true);
                    local.SetParameter("IP_KeepChannelMode", int32_t(keepMode ? 1 : 0), true);
                    Log(XJLOG_TRACE, kLocation,
                        "Start serial scan thread at QJ8662_ETH, RemoteAddr %s, ChannelNumber %d", remote.c_str(),
                        int(v));
                    if (AddNewScanner(spare, local, &Scanner::ScanSerialThread,
                                      XJStringA::FormatS("NVLScanQJ8662_ETH:%s:%d", remote.c_str(), int(v))) !=
                        ERR_NOERROR) {
                        KeepLoopError(m_ScannerErrorMsg, firstError);
                        break;
                    }
                }
                summary.TrimRight(",");
                const size_t length = std::strlen(summary.c_str());
                if (length > 0 && summary.c_str()[length - 1] != '(') {
                    summary += " are skipped, because in use (!IP_ForceScanUsedChannel) or not sensor "
                               "(IP_KeepChannelMode), ";
                } else {
                    summary += "all channels scanned), ";
                }
            } else if (type == kEthAdapterQJ8662) {
                Log(XJLOG_TRACE, kLocation, "QJ8662_ETH found, RemoteAddr %s", remote.c_str());
                m_AllResults.push_back(local);
            } else {
                Log(XJLOG_TRACE, kLocation,
                    "Skip scanning QJ8662_ETH, RemoteAddr %s, because SA_SensorAccessible is false", remote.c_str());
                summary.FormatAppend("%s (skipped, because not accessible!), ", remote.c_str());
            }
        }
        if (nestedProgress >= 100.0) {
            break;
        }
    }
    summary.TrimRight(", ");
    m_ScanStatus.FormatAppend("Found %d QJ8662_ETH adapters: %s via\n", int(handled), summary.c_str());
    m_ScanStatus += nestedStatus;
    return ERR_NOERROR;
}
