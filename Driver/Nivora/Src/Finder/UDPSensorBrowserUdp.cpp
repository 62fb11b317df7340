// The SSDP, EtherNet/IP and XPort discovery of the network browser, and the
// IP configuration over UPnP and XPort.
#include "Src/Finder/UDPSensorBrowser.h"

#include "Base/XJDigest.h"
#include "Base/XJExactTime.h"
#include "Base/XJNetAdapter.h"
#include "Base/XJNetAdapterAddress.h"
#include "Platform/PlatformSocket.h"
#include "Src/Finder/DiscoveryFrames.h"

#include <cstring>

namespace {

constexpr int kXPortSendGapMs = 20;
constexpr double kUPnPAckTimeoutMs = 2000.0;
constexpr double kXPortFirstTimeoutMs = 2000.0;
constexpr double kXPortSecondTimeoutMs = 8000.0;
const char* const kSSDPMulticast = "239.255.255.250";

XJStringA Text(const std::string& text)
{
    return XJStringA(text.c_str());
}

// Exactly six hexadecimal bytes separated by "-".
bool ParseMac(const XJStringA& text, uint8 (&mac)[6])
{
    unsigned length = sizeof mac;
    return HexStringToBytes(mac, &length, text.c_str(), "-") && length == sizeof mac;
}

void UdpPutBE32(uint8* p, uint32 v)
{
    p[0] = uint8(v >> 24);
    p[1] = uint8(v >> 16);
    p[2] = uint8(v >> 8);
    p[3] = uint8(v);
}

// The flags of the switched-off methods: bit 0 AutoIP, bit 1 DHCP, bit 2 BootP.
uint8 OffFlags(bool autoIP, bool dhcp, bool bootP)
{
    return uint8((autoIP ? 0 : 1) | (dhcp ? 0 : 2) | (bootP ? 0 : 4));
}

}  // namespace

XJStringA UDPSensorBrowser::GetXPIPv4DirectedBroadcastAddress(const char*, const char*)
{
    return GetIPv4BroadcastAddress();
}

ERR_CODE UDPSensorBrowser::SendRequest(const char* location, const XJStringA& host, int32 port, const void* data,
                                       int32 length)
{
    if (!m_Socket.SetRemoteAddress(host.c_str(), uint16(port))) {
        return m_BrowserErrorMsg.SetError(ERR_APPLYING_PARAMS, location, m_Socket.GetErrorText());
    }
    if (!m_Socket.SendDataTo(data, length, nullptr, 0)) {
        return m_BrowserErrorMsg.SetError(ERR_HW_COMMUNICATION, location, m_Socket.GetErrorText());
    }
    return ERR_NOERROR;
}

// ---------------------------------------------------------------------------
// Discovery requests.

ERR_CODE UDPSensorBrowser::SendUPnPRequest()
{
    static const char* const kLocation = "UDPSensorBrowser::SendUPnPRequest";
    Log(XJLOG_TRACE, kLocation, "Enter, this= %lpPtr", static_cast<void*>(this));
    int32 family = 0;
    CHECK_BROWSER_ERROR(family = AddressFamily());
    const XJStringA address = GetSSDPMulticastAddress(family);
    std::string host = address.c_str();
    if (family == 23) {
        host = "[" + host + "]";
    }
    const std::string request = Discovery::BuildSSDPSearch(host, Discovery::kSSDPPort);
    LogData(kLocation, "send UPnP request to %s:%d <s>", int32(request.size()), request.data());
    CHECK_BROWSER_ERROR(SendRequest(kLocation, address, Discovery::kSSDPPort, request.data(), int32(request.size())));
    m_SSDPExpected = true;
    Log(XJLOG_TRACE, kLocation, "Leave, returned VerifyNoBrowserError()");
    return VerifyNoBrowserError();
}

ERR_CODE UDPSensorBrowser::SendENETIPListIdentityRequest()
{
    static const char* const kLocation = "UDPSensorBrowser::SendENETIPListIdentityRequest";
    Log(XJLOG_TRACE, kLocation, "Enter, this= %lpPtr", static_cast<void*>(this));
    const std::vector<uint8> request = Discovery::BuildListIdentityRequest();
    LogData(kLocation, "send List Identity request to %s:%d <s>", int32(request.size()), request.data());
    CHECK_BROWSER_ERROR(SendRequest(kLocation, GetIPv4BroadcastAddress(), Discovery::kEtherNetIPPort, request.data(),
                                    int32(request.size())));
    m_ENETIPExpected = true;
    Log(XJLOG_TRACE, kLocation, "Leave, returned VerifyNoBrowserError()");
    return VerifyNoBrowserError();
}

ERR_CODE UDPSensorBrowser::SendXPortRequest(ParamExchange& paramIn)
{
    static const char* const kLocation = "UDPSensorBrowser::SendXPortRequest";
    XJStringA mask;
    CHECK_BROWSER_ERROR(mask = paramIn.ExtractParameter("IP_LocalSubnetMask", m_BrowserErrorMsg));
    XJStringA local;
    CHECK_BROWSER_ERROR(local = LocalIPAddress());
    const XJStringA destination = GetXPIPv4DirectedBroadcastAddress(local.c_str(), mask.c_str());
    Log(XJLOG_TRACE, kLocation, "Enter, this= %lpPtr, localSubnetMask= %s, directedBroadcastAddress= %s",
        static_cast<void*>(this), mask.c_str(), destination.c_str());
    static const uint8 kQueries[] = {0xF6, 0xE2, 0xE0, 0xE3};
    for (size_t i = 0; i < sizeof kQueries; ++i) {
        if (i > 0) {
            SleepMs(kXPortSendGapMs);
        }
        const std::vector<uint8> query = Discovery::BuildXPortQuery(kQueries[i]);
        CHECK_BROWSER_ERROR(
            SendRequest(kLocation, destination, Discovery::kXPortPort, query.data(), int32(query.size())));
    }
    m_XPortExpected = true;
    Log(XJLOG_TRACE, kLocation, "Leave, returned VerifyNoBrowserError()");
    return VerifyNoBrowserError();
}

// ---------------------------------------------------------------------------
// Answers.

bool UDPSensorBrowser::ProcessUPnPAnswer(ParamExchange& result, const uint8* packet, int32 length)
{
    static const char* const kLocation = "UDPSensorBrowser::ProcessUPnPAnswer";
    const Discovery::SSDPAnswer answer =
        Discovery::ParseSSDPAnswer(reinterpret_cast<const char*>(packet), size_t(length > 0 ? length : 0));
    if (!result.FindParameter("SA_Gateway")) {
        result.SetParameter("SA_Gateway", XJStringA(), true);
    }
    for (const auto& value : answer.values) {
        if (value.first == "SA_Gateway" && value.second.empty()) {
            continue;
        }
        if (value.first == "SA_DHCPEnabled") {
            result.SetParameter("SA_DHCPEnabled", int32_t(value.second == "1" ? 1 : 0), true);
        } else {
            result.SetParameter(value.first.c_str(), Text(value.second), true);
        }
    }
    result.SetParameter("SA_SearchCompleted", int32_t(1), true);
    result.SetParameter("IP_SearchProtocol", XJStringA("SSDP"), true);
    const bool taken = answer.HasAll();
    Log(XJLOG_TRACE, kLocation, "Leave, returned %s", BoolToText(taken));
    return taken;
}

bool UDPSensorBrowser::CheckEncapsulationHeader(const uint8* packet, int32 length, uint16 command)
{
    static const char* const kLocation = "UDPSensorBrowser::CheckEncapsulationHeader";
    switch (Discovery::CheckEncapsulationHeader(packet, length, command)) {
    case Discovery::EncapsulationCheck::Ok:
        return true;
    case Discovery::EncapsulationCheck::LengthMismatch:
        Log(XJLOG_TRACE, kLocation,
            "Leave, Answer len (%d) does not match sizeof header + Payload bytes (%d + %d), return false", int(length),
            int(Discovery::kEncapsulationHeaderSize), int(packet[2] | (packet[3] << 8)));
        return false;
    case Discovery::EncapsulationCheck::Command:
        Log(XJLOG_TRACE, kLocation, "Leave, Command Type (0x%04x) does not match expected value (0x%04x), return false",
            unsigned(packet[0] | (packet[1] << 8)), unsigned(command));
        return false;
    }
    return false;
}

bool UDPSensorBrowser::ProcessENETIPAnswer(ParamExchange& result, const uint8* packet, int32 length)
{
    static const char* const kLocation = "UDPSensorBrowser::ProcessENETIPAnswer";
    if (length < Discovery::kEncapsulationHeaderSize) {
        Log(XJLOG_TRACE, kLocation, "Leave, Answer len (%d) is too short", int(length));
        return false;
    }
    if (!CheckEncapsulationHeader(packet, length, Discovery::kListIdentityCommand)) {
        return false;
    }
    Discovery::ListIdentityItem item;
    if (!Discovery::ParseListIdentity(packet, length, item)) {
        Log(XJLOG_TRACE, kLocation, "Leave, List Identity items are not valid, return false");
        return false;
    }
    const uint8 address[4] = {uint8(item.address >> 24), uint8(item.address >> 16), uint8(item.address >> 8),
                              uint8(item.address)};
    result.SetParameter("SA_Address", Text(Discovery::DottedBytes(address)), true);
    result.SetParameter("SA_Sensor", Text(item.productName), true);
    // The serial number is an unsigned 32-bit number.
    result.SetParameter("SA_SerialNumber", XJStringA::FormatS("%u", unsigned(item.serialNumber)), true);
    result.SetParameter("SA_SearchCompleted", int32_t(1), true);
    result.SetParameter("IP_SearchProtocol", XJStringA("ENET/IP"), true);
    return true;
}

bool UDPSensorBrowser::ProcessXPortAnswer(ParamExchange& result, const uint8* packet, int32 length)
{
    static const char* const kLocation = "UDPSensorBrowser::ProcessXPortAnswer";
    if (length < Discovery::kXPortHeaderSize) {
        Log(XJLOG_TRACE, kLocation, "Leave, Answer len (%d) is too short", int(length));
        return false;
    }
    const int32 type = Discovery::XPortAnswerType(packet, length);
    const int32 expected = Discovery::XPortContentLength(type);
    const int32 contentLength = length - Discovery::kXPortHeaderSize;
    const uint8* content = packet + Discovery::kXPortHeaderSize;
    if (expected < 0) {
        Log(XJLOG_TRACE, kLocation, "Unknown answer received");
        return false;
    }
    if (contentLength != expected) {
        static const char* const kInvalid[] = {
            "Invalid answer received on F6 request", "Invalid answer received on E2 request",
            "Invalid answer received on E0 request", "Invalid answer received on E3 request"};
        const char* text = type == 0xF7   ? kInvalid[0]
                           : type == 0xD2 ? kInvalid[1]
                           : type == 0xD0 ? kInvalid[2]
                           : type == 0xD3 ? kInvalid[3]
                                          : nullptr;
        if (text) {
            Log(XJLOG_TRACE, kLocation, "%s", text);
        } else {
            Log(XJLOG_TRACE, kLocation, "Answer content len (%d) does not match expected length (0)",
                int(contentLength));
        }
        return false;
    }
    switch (type) {
    case 0xF7: {
        XJStringA mac;
        BytesToHexString(mac, content + 20, 6, "-");
        result.SetParameter("SA_MacAddress", mac, true);
        Log(XJLOG_TRACE, kLocation, "MAC address '%s' received", mac.c_str());
        break;
    }
    case 0xD2: {
        const Discovery::XPortController controller = Discovery::ParseXPortController(content);
        result.SetParameter("SA_ControllerName", Text(controller.name), true);
        result.SetParameter("SA_ControllerSerialNumber", Text(controller.serialNumber), true);
        Log(XJLOG_TRACE, kLocation, "Controller name/serial number '%s' received",
            Discovery::FieldText(content + 93, 33).c_str());
        break;
    }
    case 0xD0: {
        uint8 record[Discovery::kXPortConfigSize];
        std::memcpy(record, content, sizeof record);
        const Discovery::XPortIPConfig config = Discovery::ParseXPortConfig(record);
        if (config.staticAddress) {
            result.SetParameter("SA_Address", Text(config.address), true);
            result.SetParameter("SA_AutoIPEnabled", int32_t(0), true);
            result.SetParameter("SA_DHCPEnabled", int32_t(0), true);
            result.SetParameter("SA_BootPEnabled", int32_t(0), true);
            Log(XJLOG_TRACE, kLocation, "IPv4 address '%s' received", config.address.c_str());
        } else {
            result.SetParameter("SA_AutoIPEnabled", int32_t(config.autoIP ? 1 : 0), true);
            result.SetParameter("SA_DHCPEnabled", int32_t(config.dhcp ? 1 : 0), true);
            result.SetParameter("SA_BootPEnabled", int32_t(config.bootP ? 1 : 0), true);
            Log(XJLOG_TRACE, kLocation, "IPv4 configuration (AutoIP= %s, DHCP= %s, BootP= %s) received",
                BoolToText(config.autoIP), BoolToText(config.dhcp), BoolToText(config.bootP));
        }
        XJStringA classAddress;
        if (const ParamExchange::Entry* entry = result.FindParameter("SA_Address", ParamExchange::STRING)) {
            classAddress = entry->m_StringValue;
        }
        if (classAddress.IsEmpty()) {
            if (const ParamExchange::Entry* entry = result.FindParameter("IP_RemoteAddr", ParamExchange::STRING)) {
                classAddress = entry->m_StringValue;
            }
        }
        const std::string mask = Discovery::XPortSubnetMask(config.prefixLength, classAddress.c_str());
        if (!mask.empty()) {
            result.SetParameter("SA_SubnetMask", Text(mask), true);
        }
        Log(XJLOG_TRACE, kLocation, "Subnet bits %d received, mask= '%s'", int(config.prefixLength), mask.c_str());
        result.SetParameter("SA_Gateway", Text(config.gateway), true);
        Log(XJLOG_TRACE, kLocation, "Gateway '%s' received", config.gateway.c_str());
        result.SetParameter("SA_DHCPName1", Text(config.dhcpName1), true);
        Log(XJLOG_TRACE, kLocation, "DHCP name (first part) '%s' received", config.dhcpName1.c_str());
        break;
    }
    case 0xD3: {
        const std::string dns = Discovery::DottedBytes(content + 88);
        const std::string name2 = Discovery::FieldText(content + 102, 8);
        result.SetParameter("SA_DNSServer", Text(dns), true);
        result.SetParameter("SA_DHCPName2", Text(name2), true);
        Log(XJLOG_TRACE, kLocation, "DNS server '%s' received", dns.c_str());
        Log(XJLOG_TRACE, kLocation, "DHCP name (second part) '%s' received", name2.c_str());
        break;
    }
    default:  // B0: an empty acknowledge
        break;
    }
    return true;
}

std::vector<ParamExchange>::iterator UDPSensorBrowser::FindDuplicatePacket(std::vector<ParamExchange>& results,
                                                                           const ParamExchange& result)
{
    const ParamExchange::Entry* remote = result.FindParameter("IP_RemoteAddr", ParamExchange::STRING);
    for (auto it = results.begin(); it != results.end(); ++it) {
        const ParamExchange::Entry* other = it->FindParameter("IP_RemoteAddr", ParamExchange::STRING);
        if (remote && other && remote->m_StringValue == other->m_StringValue) {
            return it;
        }
    }
    return results.end();
}

ERR_CODE UDPSensorBrowser::MergePacket(ParamExchange& entry, ParamExchange& result)
{
    static const char* const kLocation = "UDPSensorBrowser::MergePacket";
    entry.CopyParameters(result, true);
    const auto text = [](const ParamExchange& params, const char* name) {
        const ParamExchange::Entry* e = params.FindParameter(name, ParamExchange::STRING);
        return e ? e->m_StringValue : XJStringA();
    };
    XJStringA name = text(entry, "SA_DHCPName1");
    name += text(entry, "SA_DHCPName2");
    if (text(entry, "SA_DHCPName") != name) {
        entry.SetParameter("SA_DHCPName", name, true);
    }
    const ParamExchange::Entry* done = entry.FindParameter("SA_SearchCompleted", ParamExchange::INT32);
    const bool wasComplete = done && done->GetInt() != 0 && !result.FindParameter("SA_SearchCompleted");
    if (!wasComplete && !(done && done->GetInt() != 0) && entry.FindParameter("SA_MacAddress", ParamExchange::STRING) &&
        entry.FindParameter("SA_ControllerName", ParamExchange::STRING) &&
        entry.FindParameter("SA_DHCPName1", ParamExchange::STRING) &&
        entry.FindParameter("SA_DHCPName2", ParamExchange::STRING)) {
        entry.SetParameter("SA_SearchCompleted", int32_t(1), true);
        result.SetParameter("SA_SearchCompleted", int32_t(1), true);
        entry.SetParameter("IP_SearchProtocol", XJStringA("XPort"), true);
        Log(XJLOG_TRACE, kLocation,
            "Leave, SA_MacAddress= '%s', SA_ControllerName= '%s', SA_DHCPName1= '%s', SA_DHCPName2= '%s', "
            "SA_DHCPName= '%s', SA_SearchCompleted= true, returned VerifyNoBrowserError()",
            text(entry, "SA_MacAddress").c_str(), text(entry, "SA_ControllerName").c_str(),
            text(entry, "SA_DHCPName1").c_str(), text(entry, "SA_DHCPName2").c_str(),
            text(entry, "SA_DHCPName").c_str());
    } else if (done && done->GetInt() != 0) {
        Log(XJLOG_TRACE, kLocation, "Leave, SA_SearchCompleted= true, returned VerifyNoBrowserError()");
    } else {
        Log(XJLOG_TRACE, kLocation,
            "Leave, Answer to XPort request not yet completed, returned VerifyNoBrowserError()");
    }
    return VerifyNoBrowserError();
}

// ---------------------------------------------------------------------------
// IP configuration over UPnP.

ERR_CODE UDPSensorBrowser::BuildUPnPIPConfig(std::vector<uint8>& datagram, ParamExchange& params)
{
    static const char* const kLocation = "UDPSensorBrowser::BuildUPnPIPConfig";
    XJStringA uuid, password, newIP, gateway, mask;
    CHECK_BROWSER_ERROR(uuid = params.ExtractParameter("IP_UUID", m_BrowserErrorMsg));
    CHECK_BROWSER_ERROR(password = params.ExtractParameter("IP_Password", m_BrowserErrorMsg));
    CHECK_BROWSER_ERROR(newIP = params.ExtractParameter("IP_NewIPAddress", m_BrowserErrorMsg));
    CHECK_BROWSER_ERROR(gateway = params.ExtractParameter("IP_Gateway", m_BrowserErrorMsg));
    CHECK_BROWSER_ERROR(mask = params.ExtractParameter("IP_SubnetMask", m_BrowserErrorMsg));
    bool dhcp = false;
    CHECK_BROWSER_ERROR(params.ExtractParameter("IP_DHCPEnabled", dhcp, m_BrowserErrorMsg, true));
    bool allowReserved = false;
    CHECK_BROWSER_ERROR(params.ExtractParameter("IP_AllowReserved", allowReserved, m_BrowserErrorMsg, false));
    Log(XJLOG_TRACE, kLocation,
        "Enter, this= %lpPtr, UUID= %s, password= %s, DHCP enabled= %s, newIPAddress= %s, gateway= %s, subnetMask= "
        "%s, allowReserved= %s",
        static_cast<void*>(this), uuid.c_str(), std::string(std::strlen(password.c_str()), '*').c_str(),
        BoolToText(dhcp), newIP.c_str(), gateway.c_str(), mask.c_str(), BoolToText(allowReserved));
    Discovery::UPnPIPConfig config;
    config.uuidText = uuid.c_str();
    if (!Discovery::UuidFromText(config.uuidText, config.uuid)) {
        return m_BrowserErrorMsg.SetError(ERR_WRONG_PARAMETER, kLocation, "Parameter IP_UUID is not valid!");
    }
    if (!dhcp) {
        if (!IsValidIPv4Address(newIP.c_str(), allowReserved, false)) {
            return m_BrowserErrorMsg.SetError(ERR_WRONG_PARAMETER, kLocation,
                                              "Parameter IP_NewIPAddress is not valid!");
        }
        if (!IsValidSubnetMask(mask.c_str())) {
            return m_BrowserErrorMsg.SetError(ERR_WRONG_PARAMETER, kLocation, "Parameter IP_SubnetMask is not valid!");
        }
        if (!IsValidIPv4Address(gateway.c_str(), allowReserved, true)) {
            return m_BrowserErrorMsg.SetError(ERR_WRONG_PARAMETER, kLocation, "Parameter IP_Gateway is not valid!");
        }
        config.address = InetAddrHostOrder(newIP.c_str());
        config.gateway = InetAddrHostOrder(gateway.c_str());
        config.mask = InetAddrHostOrder(mask.c_str());
    }
    config.dhcp = dhcp;
    MD5Context md5;
    MD5Init(&md5);
    MD5Update(&md5, reinterpret_cast<const uint8*>(password.c_str()), unsigned(std::strlen(password.c_str())));
    MD5Final(&md5);
    std::memcpy(config.passwordDigest, md5.digest, 16);
    datagram = Discovery::BuildUPnPDatagram(config);
    return VerifyNoBrowserError();
}

ERR_CODE UDPSensorBrowser::SendUPnPIPConfig(const std::vector<XJStringA>& localIPAddresses, ParamExchange& params)
{
    static const char* const kLocation = "UDPSensorBrowser::SendUPnPIPConfig";
    Log(XJLOG_TRACE, kLocation, "Enter, this= %lpPtr", static_cast<void*>(this));
    params.SetParameter("IA_Success", int32_t(0), true);
    std::vector<uint8> datagram;
    CHECK_BROWSER_ERROR(BuildUPnPIPConfig(datagram, params));
    std::vector<std::unique_ptr<XJSocket>> sockets;
    for (const XJStringA& local : localIPAddresses) {
        sockets.push_back(std::unique_ptr<XJSocket>(new XJSocket(*m_LogFiles)));
        CHECK_BROWSER_ERROR(InitSocket(*sockets.back(), 2, local.c_str()));
        Log(XJLOG_TRACE, kLocation, "Sending UPnPIPConfig over %s to %s:%d ", local.c_str(), kSSDPMulticast,
            int(Discovery::kSSDPPort));
        if (!sockets.back()->SendDataTo(datagram.data(), int32(datagram.size()), kSSDPMulticast,
                                        uint16(Discovery::kSSDPPort))) {
            m_BrowserErrorMsg.SetError(ERR_HW_COMMUNICATION, kLocation, sockets.back()->GetErrorText());
            break;
        }
    }
    if (!m_BrowserErrorMsg.HasError()) {
        const ParamExchange::Entry* newIP = params.FindParameter("IP_NewIPAddress", ParamExchange::STRING);
        RetrieveMACAddress(newIP ? newIP->m_StringValue.c_str() : "", localIPAddresses);
        CheckAcknowledge(sockets, params);
    }
    sockets.clear();
    Log(XJLOG_TRACE, kLocation, "Leave, return %s", m_BrowserErrorMsg.GetText().c_str());
    return m_BrowserErrorMsg.GetErrorCode();
}

ERR_CODE UDPSensorBrowser::CheckAcknowledge(std::vector<std::unique_ptr<XJSocket>>& sockets, ParamExchange& params)
{
    static const char* const kLocation = "UDPSensorBrowser::CheckAcknowledge";
    const ParamExchange::Entry* uuid = params.FindParameter("IP_UUID", ParamExchange::STRING);
    const std::string prefix = std::string("ZKOC uuid:") + (uuid ? uuid->m_StringValue.c_str() : "");
    Log(XJLOG_TRACE, kLocation, "Enter, this= %lpPtr, expectedAnswer starts with '%s'", static_cast<void*>(this),
        prefix.c_str());
    XJExactTimeDiff timer(kUPnPAckTimeoutMs);
    std::vector<uint8> data;
    int32 length = 0;
    XJStringA from;
    int32 port = 0;
    while (timer.Sleep(10)) {
        for (std::unique_ptr<XJSocket>& socket : sockets) {
            if (!ReadSensorAnswer(*socket, data, length, from, port)) {
                continue;
            }
            if (port != Discovery::kSSDPPort) {
                Log(XJLOG_TRACE, kLocation, "Packet was received from port %d, not SSDP port (%d), discard packet",
                    int(port), int(Discovery::kSSDPPort));
                continue;
            }
            const std::string answer(reinterpret_cast<const char*>(data.data()), size_t(length));
            if (answer.compare(0, prefix.size(), prefix) != 0) {
                Log(XJLOG_TRACE, kLocation, "Received acknowledge (%s) does not start with expected acknowledge (%s)",
                    answer.c_str(), prefix.c_str());
                continue;
            }
            std::string rest = answer.size() > prefix.size() + 4 ? answer.substr(prefix.size() + 4) : std::string();
            if (rest.compare(0, 2, "OK") == 0) {
                params.SetParameter("IA_Success", int32_t(1), true);
                Log(XJLOG_TRACE, kLocation, "Leave, Acknowledge received, returned VerifyNoBrowserError()");
                return VerifyNoBrowserError();
            }
            while (!rest.empty() && std::isspace(static_cast<unsigned char>(rest.back()))) {
                rest.pop_back();
            }
            params.SetParameter("SA_ErrorNumber", int32_t(0), true);
            params.SetParameter("SA_ErrorText", Text(rest), true);
            return m_BrowserErrorMsg.SetError(ERR_SENSOR_ANSWER_ERROR, kLocation, rest.c_str());
        }
    }
    Log(XJLOG_TRACE, kLocation, "Leave, No acknowledge received (old firmware?), set IA_Success= true");
    params.SetParameter("IA_Success", int32_t(1), true);
    return VerifyNoBrowserError();
}

// ---------------------------------------------------------------------------
// IP configuration over XPort.

ERR_CODE UDPSensorBrowser::SendXPortIPConfig(const std::vector<XJStringA>& localIPAddresses,
                                             const std::vector<XJStringA>& localSubnetMasks, ParamExchange& params)
{
    static const char* const kLocation = "UDPSensorBrowser::SendXPortIPConfig";
    params.SetParameter("IA_Success", int32_t(0), true);
    XJStringA oldIP, newIP;
    CHECK_BROWSER_ERROR(oldIP = params.ExtractParameter("IP_OldIPAddress", m_BrowserErrorMsg));
    CHECK_BROWSER_ERROR(newIP = params.ExtractParameter("IP_NewIPAddress", m_BrowserErrorMsg));
    Log(XJLOG_TRACE, kLocation, "Enter, this= %lpPtr, oldIPAddress= %s, newIPAddress= %s", static_cast<void*>(this),
        oldIP.c_str(), newIP.c_str());
    bool success = false;
    if (UpdateIPConfig1(oldIP.c_str(), kXPortFirstTimeoutMs, params, success) != ERR_NOERROR) {
        Log(XJLOG_TRACE, kLocation, "Leave, First UpdateIPConfig1 returned %s, IA_Success= false",
            m_BrowserErrorMsg.GetText().c_str());
        return m_BrowserErrorMsg.GetErrorCode();
    }
    if (success) {
        params.SetParameter("IA_Success", int32_t(1), true);
        Log(XJLOG_TRACE, kLocation, "Leave, First UpdateIPConfig1 succeeded, IA_Success= true");
        return VerifyNoBrowserError();
    }
    Log(XJLOG_TRACE, kLocation, "First UpdateIPConfig1 was not successful");
    bool staticAddress = false;
    if (SetIPAddress(localIPAddresses, localSubnetMasks, params, staticAddress) != ERR_NOERROR) {
        Log(XJLOG_TRACE, kLocation, "Leave, SetIPAddress returned %s, IA_Success= false",
            m_BrowserErrorMsg.GetText().c_str());
        return m_BrowserErrorMsg.GetErrorCode();
    }
    if (!staticAddress) {
        params.SetParameter("IA_Success", int32_t(1), true);
        Log(XJLOG_WARNING, kLocation,
            "Leave, SetIPAddress called with dynamic IPv4 address. All other IPv4 settings was not changed, "
            "IA_Success= true");
        return m_BrowserErrorMsg.SetError(
            ERR_WARNING, kLocation,
            "Updating IPv4 configuration was not possible. Only IPv4 address may has changed to dynamic assignment, "
            "because sensor was not accessible before changing and new IPv4 is not known for verification.");
    }
    RetrieveMACAddress(newIP.c_str(), localIPAddresses);
    if (UpdateIPConfig1(newIP.c_str(), kXPortSecondTimeoutMs, params, success) != ERR_NOERROR) {
        Log(XJLOG_TRACE, kLocation, "Leave, Second UpdateIPConfig1 returned %s, IA_Success= false",
            m_BrowserErrorMsg.GetText().c_str());
        return m_BrowserErrorMsg.GetErrorCode();
    }
    if (!success) {
        Log(XJLOG_WARNING, kLocation, "Leave, Second UpdateIPConfig1 was not successful, IA_Success= false");
        return m_BrowserErrorMsg.SetError(
            ERR_WARNING, kLocation,
            "Updating IPv4 configuration after setting new IPv4 address was not possible. Only IPv4 address may has "
            "changed to static IPv4 because sensor was neither before nor after changing accessible.");
    }
    params.SetParameter("IA_Success", int32_t(1), true);
    Log(XJLOG_TRACE, kLocation, "Leave, Second UpdateIPConfig1 succeeded, IA_Success= true");
    return VerifyNoBrowserError();
}

ERR_CODE UDPSensorBrowser::UpdateIPConfig1(const char* deviceAddress, double timeout, ParamExchange& params,
                                           bool& success)
{
    static const char* const kLocation = "UDPSensorBrowser::UpdateIPConfig1";
    Log(XJLOG_TRACE, kLocation, "Enter, this= %lpPtr, timeout= %.3f", static_cast<void*>(this), timeout);
    success = false;
    XJSocket socket(*m_LogFiles);
    if (!socket.CreateSocket(Platform::kAfInet, Platform::kSockDgram, Platform::kIpProtoUdp)) {
        return m_BrowserErrorMsg.SetError(ERR_CANNOT_CREATE_INTERFACE, kLocation, socket.GetErrorText());
    }
    std::vector<uint8> record;
    double remaining = timeout;
    CHECK_BROWSER_ERROR(ReadIPConfig1(socket, deviceAddress, remaining, record));
    if (record.empty()) {
        return VerifyNoBrowserError();
    }
    CHECK_BROWSER_ERROR(ChangeIPConfig1(record, params));
    CHECK_BROWSER_ERROR(WriteIPConfig1(socket, deviceAddress, record));
    CHECK_BROWSER_ERROR(CheckAcknowledge(socket, deviceAddress, timeout));
    success = true;
    Log(XJLOG_TRACE, kLocation, "Leave, success= true");
    return VerifyNoBrowserError();
}

ERR_CODE UDPSensorBrowser::ReadIPConfig1(XJSocket& socket, const char* deviceAddress, double& timeout,
                                         std::vector<uint8>& record)
{
    static const char* const kLocation = "UDPSensorBrowser::ReadIPConfig1";
    Log(XJLOG_TRACE, kLocation, "Enter, this= %lpPtr, sensorIPAddress= %s, timeout= %.3f", static_cast<void*>(this),
        deviceAddress, timeout);
    XJExactTimeDiff timer(timeout);
    const std::vector<uint8> query = Discovery::BuildXPortQuery(0xE0);
    std::vector<uint8> data;
    int32 length = 0;
    XJStringA from;
    int32 port = 0;
    while (timer.GetRemainingTime() > 0.0) {
        Log(XJLOG_TRACE, kLocation, "Send E0 request (retrieve IPv4 configuration part one) to %s:%d", deviceAddress,
            int(Discovery::kXPortPort));
        if (!socket.SendDataTo(query.data(), int32(query.size()), deviceAddress, uint16(Discovery::kXPortPort))) {
            socket.ClearError();
        }
        timer.Sleep(50);
        record.clear();
        if (ReadSensorAnswer(socket, data, length, from, port)) {
            if (from != XJStringA(deviceAddress) || port != Discovery::kXPortPort) {
                Log(XJLOG_TRACE, kLocation,
                    "IPv4 address of packet (%s:%d) does not match expected IPv4 address (%s:%d), discard packet",
                    from.c_str(), int(port), deviceAddress, int(Discovery::kXPortPort));
            } else {
                ParamExchange answer;
                const bool taken = ProcessXPortAnswer(answer, data.data(), length);
                if (m_BrowserErrorMsg.HasError()) {
                    return ShowBrowserError(__FILE__, __LINE__,
                                            XJStringA::FormatS("%s (at ProcessXPortAnswer)", kLocation).c_str());
                }
                if (taken && Discovery::XPortAnswerType(data.data(), length) == 0xD0) {
                    record.assign(data.begin() + Discovery::kXPortHeaderSize,
                                  data.begin() + Discovery::kXPortHeaderSize + Discovery::kXPortConfigSize);
                    timeout = timer.GetRemainingTime();
                    Log(XJLOG_TRACE, kLocation, "Leave, IPv4 configuration successful read");
                    return VerifyNoBrowserError();
                }
                Log(XJLOG_TRACE, kLocation, "Invalid acknowledge received, discard packet");
            }
        }
        timer.Sleep(100);
    }
    timeout = 0.0;
    record.clear();
    Log(XJLOG_TRACE, kLocation, "Leave, No valid answer received");
    return VerifyNoBrowserError();
}

ERR_CODE UDPSensorBrowser::ChangeIPConfig1(std::vector<uint8>& record, ParamExchange& params)
{
    static const char* const kLocation = "UDPSensorBrowser::ChangeIPConfig1";
    XJStringA newIP, gateway, mask;
    CHECK_BROWSER_ERROR(newIP = params.ExtractParameter("IP_NewIPAddress", m_BrowserErrorMsg));
    CHECK_BROWSER_ERROR(gateway = params.ExtractParameter("IP_Gateway", m_BrowserErrorMsg));
    CHECK_BROWSER_ERROR(mask = params.ExtractParameter("IP_SubnetMask", m_BrowserErrorMsg));
    bool autoIP = false, dhcp = false, bootP = false, allowReserved = false;
    CHECK_BROWSER_ERROR(params.ExtractParameter("IP_AutoIPEnabled", autoIP, m_BrowserErrorMsg, true));
    CHECK_BROWSER_ERROR(params.ExtractParameter("IP_DHCPEnabled", dhcp, m_BrowserErrorMsg, true));
    CHECK_BROWSER_ERROR(params.ExtractParameter("IP_BootPEnabled", bootP, m_BrowserErrorMsg, true));
    CHECK_BROWSER_ERROR(params.ExtractParameter("IP_AllowReserved", allowReserved, m_BrowserErrorMsg, false));
    Log(XJLOG_TRACE, kLocation,
        "Enter, this= %lpPtr, newIPAddress= %s, gateway= %s, subnetMask= %s, AutoIP enabled= %s, DHCP enabled= %s, "
        "BootP enabled= %s, allowReserved= %s",
        static_cast<void*>(this), newIP.c_str(), gateway.c_str(), mask.c_str(), BoolToText(autoIP), BoolToText(dhcp),
        BoolToText(bootP), BoolToText(allowReserved));
    if (record.size() < size_t(Discovery::kXPortConfigSize)) {
        record.resize(Discovery::kXPortConfigSize, 0);
    }
    if (!autoIP && !dhcp && !bootP) {
        if (!IsValidIPv4Address(newIP.c_str(), allowReserved, false)) {
            return m_BrowserErrorMsg.SetError(ERR_WRONG_PARAMETER, kLocation,
                                              "Parameter IP_NewIPAddress is not valid!");
        }
        UdpPutBE32(record.data(), InetAddrHostOrder(newIP.c_str()));
    } else {
        record[0] = 0;
        record[1] = 0;
        record[3] = 0;
        record[2] = OffFlags(autoIP, dhcp, bootP);
    }
    if (!IsValidIPv4Address(gateway.c_str(), allowReserved, true)) {
        return m_BrowserErrorMsg.SetError(ERR_WRONG_PARAMETER, kLocation, "Parameter IP_Gateway is not valid!");
    }
    UdpPutBE32(record.data() + 12, InetAddrHostOrder(gateway.c_str()));
    if (!IsValidSubnetMask(mask.c_str())) {
        return m_BrowserErrorMsg.SetError(ERR_WRONG_PARAMETER, kLocation, "Parameter IP_SubnetMask is not valid!");
    }
    const uint32 bits = InetAddrHostOrder(mask.c_str());
    int prefix = 0;
    while (prefix < 32 && (bits & (0x80000000u >> prefix))) {
        ++prefix;
    }
    record[6] = uint8(prefix);
    Log(XJLOG_TRACE, kLocation, "Leave, return VerifyNoBrowserError()");
    return VerifyNoBrowserError();
}

ERR_CODE UDPSensorBrowser::WriteIPConfig1(XJSocket& socket, const char* deviceAddress, const std::vector<uint8>& record)
{
    static const char* const kLocation = "UDPSensorBrowser::WriteIPConfig1";
    uint8 fixed[Discovery::kXPortConfigSize] = {};
    std::memcpy(fixed, record.data(), std::min(record.size(), sizeof fixed));
    const std::vector<uint8> packet = Discovery::BuildXPortSetConfig(fixed);
    Log(XJLOG_TRACE, kLocation, "Send C0 packet (set IPv4 configuration part one) to %s:%d", deviceAddress,
        int(Discovery::kXPortPort));
    if (!socket.SendDataTo(packet.data(), int32(packet.size()), deviceAddress, uint16(Discovery::kXPortPort))) {
        return m_BrowserErrorMsg.SetError(ERR_HW_COMMUNICATION, kLocation, socket.GetErrorText());
    }
    return VerifyNoBrowserError();
}

ERR_CODE UDPSensorBrowser::CheckAcknowledge(XJSocket& socket, const char* deviceAddress, double timeout)
{
    static const char* const kLocation = "UDPSensorBrowser::CheckAcknowledge";
    Log(XJLOG_TRACE, kLocation, "Enter, this= %lpPtr, timeout= %.3f", static_cast<void*>(this), timeout);
    XJExactTimeDiff timer(timeout);
    std::vector<uint8> data;
    int32 length = 0;
    XJStringA from;
    int32 port = 0;
    while (timer.Sleep(100)) {
        if (!ReadSensorAnswer(socket, data, length, from, port)) {
            continue;
        }
        if (from != XJStringA(deviceAddress) || port != Discovery::kXPortPort) {
            Log(XJLOG_TRACE, kLocation,
                "IPv4 address of packet (%s:%d) does not match expected IPv4 address (%s:%d), discard packet",
                from.c_str(), int(port), deviceAddress, int(Discovery::kXPortPort));
            continue;
        }
        ParamExchange answer;
        if (ProcessXPortAnswer(answer, data.data(), length)) {
            return VerifyNoBrowserError();
        }
        Log(XJLOG_TRACE, kLocation, "Invalid acknowledge received, discard packet");
    }
    return m_BrowserErrorMsg.SetError(ERR_TIMEOUT_READING_FROM_SENSOR, kLocation,
                                      "Timeout while waiting for successful acknowledge");
}

ERR_CODE UDPSensorBrowser::BuildIPAddressPacket(std::vector<uint8>& record, ParamExchange& params, bool& staticAddress)
{
    static const char* const kLocation = "UDPSensorBrowser::BuildIPAddressPacket";
    XJStringA macText, newIP;
    CHECK_BROWSER_ERROR(macText = params.ExtractParameter("IP_MACAddress", m_BrowserErrorMsg));
    CHECK_BROWSER_ERROR(newIP = params.ExtractParameter("IP_NewIPAddress", m_BrowserErrorMsg));
    bool autoIP = false, dhcp = false, bootP = false, allowReserved = false;
    CHECK_BROWSER_ERROR(params.ExtractParameter("IP_AutoIPEnabled", autoIP, m_BrowserErrorMsg, true));
    CHECK_BROWSER_ERROR(params.ExtractParameter("IP_DHCPEnabled", dhcp, m_BrowserErrorMsg, true));
    CHECK_BROWSER_ERROR(params.ExtractParameter("IP_BootPEnabled", bootP, m_BrowserErrorMsg, true));
    CHECK_BROWSER_ERROR(params.ExtractParameter("IP_AllowReserved", allowReserved, m_BrowserErrorMsg, false));
    uint8 mac[6] = {};
    if (!ParseMac(macText, mac)) {
        return m_BrowserErrorMsg.SetError(ERR_WRONG_PARAMETER, kLocation, "Parameter IP_MACAddress is not valid!");
    }
    // The broadcast reaches every XPort on the link: only a device address
    // may stand there.
    if (mac[0] & 1) {
        return m_BrowserErrorMsg.SetError(ERR_WRONG_PARAMETER, kLocation, "Parameter IP_MACAddress is not valid!");
    }
    record.assign(Discovery::kXPortAddressRecordSize, 0);
    std::memcpy(record.data(), "IP-SETUP", 8);
    record[10] = mac[4];
    record[11] = mac[5];
    staticAddress = !autoIP && !dhcp && !bootP;
    if (staticAddress) {
        if (!IsValidIPv4Address(newIP.c_str(), allowReserved, false)) {
            return m_BrowserErrorMsg.SetError(ERR_WRONG_PARAMETER, kLocation,
                                              "Parameter IP_NewIPAddress is not valid!");
        }
        UdpPutBE32(record.data() + 12, InetAddrHostOrder(newIP.c_str()));
    } else {
        record[14] = OffFlags(autoIP, dhcp, bootP);
    }
    Log(XJLOG_TRACE, kLocation, "Leave, returned VerifyNoBrowserError()");
    return VerifyNoBrowserError();
}

ERR_CODE UDPSensorBrowser::SetIPAddress(const std::vector<XJStringA>& localIPAddresses,
                                        const std::vector<XJStringA>& localSubnetMasks, ParamExchange& params,
                                        bool& staticAddress)
{
    static const char* const kLocation = "UDPSensorBrowser::SetIPAddress";
    Log(XJLOG_TRACE, kLocation, "Enter, this= %lpPtr", static_cast<void*>(this));
    std::vector<uint8> record;
    CHECK_BROWSER_ERROR(BuildIPAddressPacket(record, params, staticAddress));
    uint8 fixed[Discovery::kXPortAddressRecordSize] = {};
    std::memcpy(fixed, record.data(), sizeof fixed);
    const std::vector<uint8> packet = Discovery::BuildXPortSetAddress(fixed);
    for (size_t i = 0; i < localIPAddresses.size(); ++i) {
        XJSocket socket(*m_LogFiles);
        CHECK_BROWSER_ERROR(InitSocket(socket, 2, localIPAddresses[i].c_str()));
        const XJStringA destination = GetXPIPv4DirectedBroadcastAddress(
            localIPAddresses[i].c_str(), i < localSubnetMasks.size() ? localSubnetMasks[i].c_str() : "");
        Log(XJLOG_TRACE, kLocation, "Send FC command broadcast (set IPv4 address) to %s:%d over %s",
            destination.c_str(), int(Discovery::kXPortPort), localIPAddresses[i].c_str());
        if (!socket.SendDataTo(packet.data(), int32(packet.size()), destination.c_str(),
                               uint16(Discovery::kXPortPort))) {
            m_BrowserErrorMsg.SetError(ERR_HW_COMMUNICATION, kLocation, socket.GetErrorText());
            break;
        }
    }
    return VerifyNoBrowserError();
}
