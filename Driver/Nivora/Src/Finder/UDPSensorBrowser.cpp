#include "Src/Finder/UDPSensorBrowser.h"

#include "Base/XJAutoLock.h"
#include "Base/XJExactTime.h"
#include "Base/XJNetAdapter.h"
#include "Base/XJNetAdapterAddress.h"
#include "Platform/PlatformSocket.h"
#include "Src/Core/ZKSensor.h"

#include <algorithm>
#include <cstdarg>

namespace {

// The browser's lines are middle-type lines of its owner's logs.
constexpr unsigned kBrowserLogType = XJLOGTYPE_MIDDLE;

constexpr int32 kEtherNetIPPort = 44818;
constexpr int32 kSenderTextLength = 255;

constexpr double kWriteAnswerTimeoutMs = 5000.0;
constexpr double kForceIPAnswerTimeoutMs = 2000.0;
constexpr int kAnswerPollMs = 10;
constexpr int kMaxAnswersPerRound = 256;

const char* const kProcessAnswerLocation = "UDPSensorBrowser::ProcessAnswer";

// Dotted text of an address whose top byte is the first octet.
XJStringA DottedText(uint32 hostOrder)
{
    return XJStringA::FormatS("%u.%u.%u.%u", unsigned(hostOrder >> 24), unsigned((hostOrder >> 16) & 0xFF),
                              unsigned((hostOrder >> 8) & 0xFF), unsigned(hostOrder & 0xFF));
}

const char* Text(const XJStringA& text)
{
    return text.c_str();
}

// Exactly six hexadecimal bytes separated by "-".
bool ParseMACAddress(const XJStringA& text, uint8 (&mac)[6])
{
    unsigned length = sizeof mac;
    return HexStringToBytes(mac, &length, text.c_str(), "-") && length == sizeof mac;
}

}  // namespace

const UDPSensorBrowser::AnswerHandler UDPSensorBrowser::kAnswerHandlers[] = {
    {1900, &UDPSensorBrowser::m_SSDPExpected, &UDPSensorBrowser::ProcessUPnPAnswer,
     "Ignore packet, ProcessUPnPAnswer returned false"},
    {kEtherNetIPPort, &UDPSensorBrowser::m_ENETIPExpected, &UDPSensorBrowser::ProcessENETIPAnswer,
     "Ignore packet, ProcessENETIPAnswer returned false"},
    {-1, &UDPSensorBrowser::m_DCPExpected, &UDPSensorBrowser::ProcessProfinetAnswer,
     "Ignore packet, ProcessProfinetAnswer returned false"},
    {30718, &UDPSensorBrowser::m_XPortExpected, &UDPSensorBrowser::ProcessXPortAnswer,
     "Ignore packet, ProcessXPortAnswer returned false"},
    {GVCP::kPort, &UDPSensorBrowser::m_GVCPExpected, &UDPSensorBrowser::ProcessGVCPAnswer,
     "Ignore packet, ProcessGVCPAnswer returned false"},
};

// ---------------------------------------------------------------------------
// Life cycle.

// The browser's view of a sensor object.
class UDPSensorBrowser::ObjectClient : public SensorBrowserClient {
public:
    explicit ObjectClient(ZKSensor& sensor) : m_Sensor(sensor) {}
    virtual ~ObjectClient() = default;
    const char* SensorBrowserName() override { return m_Sensor.SensorBrowserName(); }
    bool CheckSensorName(const char* deviceName) override { return m_Sensor.CheckSensorName(deviceName); }
    ERR_CODE CheckBrowsedDevice(ParamExchange& result, const XJStringA& deviceName, bool findSimilarSensors,
                                bool found) override
    {
        return m_Sensor.CheckBrowsedDevice(result, deviceName, findSimilarSensors, found);
    }

private:
    ZKSensor& m_Sensor;
};

UDPSensorBrowser::UDPSensorBrowser(XJLogFileList& creatorLogFiles)
    : m_LogFiles(new XJLogFileList(creatorLogFiles)), m_BrowserErrorMsg(&creatorLogFiles), m_Socket(creatorLogFiles)
{
    m_BrowserErrorMsg.m_pOwnerLock = &m_ErrorLock;
    Log(XJLOG_TRACE, "UDPSensorBrowser::UDPSensorBrowser", "Enter, this= %lpPtr", static_cast<void*>(this));
}

UDPSensorBrowser::~UDPSensorBrowser()
{
    Log(XJLOG_TRACE, "UDPSensorBrowser::~UDPSensorBrowser", "Enter, this= %lpPtr", static_cast<void*>(this));
    m_DCPCapture.reset();
    m_DCPFrame.reset();
    m_LogFiles->RemoveAll();
    m_LogFiles.reset();
    m_Socket.Close();
    m_BrowserErrorMsg.m_pOwnerLock = nullptr;
}

void UDPSensorBrowser::AddBrowserLogFile(XJLogFileList& logList)
{
    m_LogFiles->AddLogFiles(logList);
    m_Socket.AddSocketLogFile(logList);
    m_BrowserErrorMsg.AddErrLogFile(&logList);
}

void UDPSensorBrowser::RemoveBrowserLogFile(XJLogFileList& logList)
{
    m_BrowserErrorMsg.RemoveErrLogFile(&logList);
    m_Socket.RemoveSocketLogFile(logList);
    m_LogFiles->RemoveLogFiles(logList);
}

void UDPSensorBrowser::SetSensor(ZKSensor* sensor)
{
    std::unique_ptr<ObjectClient> client(sensor ? new ObjectClient(*sensor) : nullptr);
    SetSensor(client.get());
    m_OwnClient = std::move(client);
}

void UDPSensorBrowser::SetSensor(SensorBrowserClient* sensor)
{
    Log(XJLOG_TRACE, "UDPSensorBrowser::SetSensor", "Enter, this= %lpPtr, sensor= %lpPtr", static_cast<void*>(this),
        static_cast<void*>(sensor));
    m_Sensor = sensor;
}

ERR_CODE UDPSensorBrowser::Init(ParamExchange& paramIn)
{
    static const char* const kLocation = "UDPSensorBrowser::Init";
    Log(XJLOG_TRACE, kLocation, "Enter, this= %lpPtr", static_cast<void*>(this));
    bool findSimilarSensors = false;
    CHECK_BROWSER_ERROR(
        paramIn.ExtractParameter("IP_FindSimilarSensors", findSimilarSensors, m_BrowserErrorMsg, false));
    m_FindSimilarSensors = findSimilarSensors;
    CopyLocalAdapterInfo(paramIn);
    int32 addressFamily = 0;
    CHECK_BROWSER_ERROR(addressFamily = AddressFamily());
    XJStringA localIPAddress;
    CHECK_BROWSER_ERROR(localIPAddress = LocalIPAddress());
    CHECK_BROWSER_ERROR(InitSocket(m_Socket, addressFamily, localIPAddress.c_str()));
    Log(XJLOG_TRACE, kLocation, "Leave, addressFamily= %d, localIPAddress= %s, returned VerifyNoBrowserError()",
        int(addressFamily), Text(localIPAddress));
    return VerifyNoBrowserError();
}

void UDPSensorBrowser::CopyLocalAdapterInfo(ParamExchange& paramIn)
{
    struct Pair {
        const char* from;
        const char* to;
        ParamExchange::ParamDT type;
    };
    static const Pair kPairs[] = {
        {"IP_AddressFamily", "SA_AddressFamily", ParamExchange::INT32},
        {"IP_LocalIPAddress", "SA_LocalIPAddress", ParamExchange::STRING},
        {"IP_LocalSubnetMask", "SA_LocalSubnetMask", ParamExchange::STRING},
        {"IP_NetworkBits", "SA_NetworkBits", ParamExchange::INT32},
        {"IP_LocalDefaultGateway", "SA_LocalDefaultGateway", ParamExchange::STRING},
        {"IP_LocalPhysicalAddress", "SA_LocalPhysicalAddress", ParamExchange::STRING},
        {"IP_LocalDHCPEnabled", "SA_LocalDHCPEnabled", ParamExchange::INT32},
        {"IP_DHCPServer", "SA_DHCPServer", ParamExchange::STRING},
        {"IP_LocalAdapterDescription", "SA_LocalAdapterDescription", ParamExchange::STRING},
        // Here the LUID text carries the interface index (see XJNetAdapter).
        {"IP_LocalAdapterLuid", "SA_LocalAdapterLuid", ParamExchange::STRING},
    };
    for (const Pair& pair : kPairs) {
        const ParamExchange::Entry* entry = paramIn.FindParameter(pair.from, pair.type);
        if (!entry) {
            continue;
        }
        if (pair.type == ParamExchange::INT32) {
            m_LocalAdapterParams.SetParameter(pair.to, int32_t(entry->GetInt()), true);
        } else {
            m_LocalAdapterParams.SetParameter(pair.to, entry->m_StringValue, true);
        }
        paramIn.MarkParameterUsed(pair.from);
    }
}

int32 UDPSensorBrowser::AddressFamily()
{
    return m_LocalAdapterParams.ExtractParameterInt("SA_AddressFamily", 2, 2, 23, m_BrowserErrorMsg);
}

XJStringA UDPSensorBrowser::LocalIPAddress()
{
    return m_LocalAdapterParams.ExtractParameter("SA_LocalIPAddress", m_BrowserErrorMsg);
}

ERR_CODE UDPSensorBrowser::InitSocket(XJSocket& socket, int32 addressFamily, const char* bindAddress)
{
    static const char* const kLocation = "UDPSensorBrowser::InitSocket";
    Log(XJLOG_TRACE, kLocation, "Enter, this= %lpPtr, addressFamily= %d, bindAddress= %s", static_cast<void*>(this),
        int(addressFamily), bindAddress ? bindAddress : "");
    if (!socket.CreateSocket(addressFamily, Platform::kSockDgram, Platform::kIpProtoUdp)) {
        return m_BrowserErrorMsg.SetError(ERR_CANNOT_CREATE_INTERFACE, kLocation, socket.GetErrorText());
    }
    if (!socket.AllowBroadcast(true) || !socket.Bind(0, bindAddress)) {
        return m_BrowserErrorMsg.SetError(ERR_APPLYING_PARAMS, kLocation, socket.GetErrorText());
    }
    if (!socket.SetErrorOnICMPPortUnreachable(false)) {
        // A kept socket error would refuse every later send and read.
        Log(XJLOG_WARNING, kLocation, "SetErrorOnICMPPortUnreachable failed: %s", socket.GetErrorText().c_str());
    }
    Log(XJLOG_TRACE, kLocation, "Leave, returned VerifyNoBrowserError()");
    return VerifyNoBrowserError();
}

uint16 UDPSensorBrowser::NextGVCPRequestId()
{
    ++m_GVCPRequestCounter;
    if (m_GVCPRequestCounter == 0) {
        m_GVCPRequestCounter = 1;
    }
    return m_GVCPRequestCounter;
}

// ---------------------------------------------------------------------------
// Discovery.

ERR_CODE UDPSensorBrowser::SendGVCPRequest()
{
    static const char* const kLocation = "UDPSensorBrowser::SendGVCPRequest";
    Log(XJLOG_TRACE, kLocation, "Enter, this= %lpPtr", static_cast<void*>(this));
    uint8 command[GVCP::kDiscoveryCmdSize];
    GVCP::BuildDiscoveryCommand(command, NextGVCPRequestId());
    const XJStringA destination = GetIPv4BroadcastAddress();
    if (!m_Socket.SetRemoteAddress(destination.c_str(), GVCP::kPort)) {
        return m_BrowserErrorMsg.SetError(ERR_APPLYING_PARAMS, kLocation, m_Socket.GetErrorText());
    }
    if (!m_Socket.SendDataTo(command, GVCP::kDiscoveryCmdSize, nullptr, 0)) {
        return m_BrowserErrorMsg.SetError(ERR_HW_COMMUNICATION, kLocation, m_Socket.GetErrorText());
    }
    m_GVCPExpected = true;
    Log(XJLOG_TRACE, kLocation, "Leave, discovery request %u sent to %s:%u, returned VerifyNoBrowserError()",
        unsigned(m_GVCPRequestCounter), Text(destination), unsigned(GVCP::kPort));
    return VerifyNoBrowserError();
}

ERR_CODE UDPSensorBrowser::ProcessAnswer(std::vector<ParamExchange>& results, double timeout)
{
    Log(XJLOG_TRACE, kProcessAnswerLocation, "Enter, this= %lpPtr, results.size()= %zu, timeout= %.3f",
        static_cast<void*>(this), results.size(), timeout);
    XJExactTimeDiff timer(timeout);
    std::vector<uint8> data;
    int32 length = 0;
    XJStringA from;
    int32 port = 0;
    bool failed = false;
    auto pause = [&]() {
        const double remaining = timer.GetRemainingTime();
        return remaining > 0.0 && SleepMsOrAbort(std::min(double(kAnswerPollMs), remaining), m_AbortEvent);
    };
    while (!failed && pause()) {
        // Every answer waiting now, not one per round: on a busy network
        // the queue would otherwise outgrow the browse steps and answers
        // would be lost when the browser goes.
        for (int n = 0; n < kMaxAnswersPerRound; ++n) {
            if (!ReadSensorAnswer(m_Socket, data, length, from, port)) {
                break;
            }
            if (HandleAnswer(results, data.data(), length, from, port) != ERR_NOERROR) {
                failed = true;
                break;
            }
        }
    }
    Log(XJLOG_TRACE, kProcessAnswerLocation, "Leave, results.size()= %zu, returned VerifyNoBrowserError()",
        results.size());
    return VerifyNoBrowserError();
}

bool UDPSensorBrowser::ReadSensorAnswer(XJSocket& socket, std::vector<uint8>& data, int32& length, XJStringA& from,
                                        int32& port)
{
    static const char* const kLocation = "UDPSensorBrowser::ReadSensorAnswer";
    length = 0;
    port = 0;
    const int32 size = socket.GetInternalDataSize(false);
    if (size <= 0) {
        // Empty datagrams would block the queue's head; they carry nothing.
        uint8 none = 0;
        int32 room = 0;
        socket.GetInternalData(&none, &room);
        if (&socket != &m_Socket || !m_DCPCapture) {
            return false;
        }
        std::string adapter;
        if (!m_DCPCapture->NextFrame(data, adapter)) {
            return false;
        }
        length = int32(data.size());
        data.push_back(0);
        from = adapter.c_str();
        port = -1;
        if (Logs(XJLOG_DATA)) {
            Log(XJLOG_DATA, kLocation, "Profinet answer received at %s", adapter.c_str());
        }
        return true;
    }
    char senderIP[kSenderTextLength + 1] = {};
    int32 senderPort = 0;
    const bool senderRead = socket.GetInternalDataInfo(nullptr, 0, senderIP, sizeof senderIP, &senderPort);
    data.assign(size_t(size) + 1, 0);
    int32 room = size;
    length = socket.GetInternalData(data.data(), &room);
    data[size_t(length)] = 0;
    if (!senderRead) {
        Log(XJLOG_TRACE, kLocation, "XJSocket::GetInternalDataInfo failed");
        // Cleared here, else the kept error would refuse every later answer.
        Log(XJLOG_TRACE, kLocation, "Socket error: %s", socket.GetErrorText().c_str());
        return false;
    }
    from = senderIP;
    port = senderPort;
    Log(XJLOG_TRACE, kLocation, "answer from %s:%d received", senderIP, int(senderPort));
    LogData(kLocation, "answer received <s>", length, data.data());
    return true;
}

ERR_CODE UDPSensorBrowser::HandleAnswer(std::vector<ParamExchange>& results, const uint8* packet, int32 length,
                                        const XJStringA& from, int32 port)
{
    ParamExchange result(m_LocalAdapterParams);
    result.SetParameter("SA_IPAddress", from, true);
    result.SetParameter("IP_RemoteAddr", from, true);
    for (const AnswerHandler& handler : kAnswerHandlers) {
        if (!(this->*handler.expected) || port != handler.remotePort) {
            continue;
        }
        const bool accepted = (this->*handler.process)(result, packet, length);
        if (m_BrowserErrorMsg.HasError()) {
            return ShowBrowserError(__FILE__, __LINE__, "(this->*handler.process) (result, packet, length)");
        }
        if (!accepted) {
            Log(XJLOG_TRACE, kProcessAnswerLocation, "%s", handler.rejectedText);
            return ERR_NOERROR;
        }
        return AcceptAnswer(results, result, port);
    }
    Log(XJLOG_TRACE, kProcessAnswerLocation, "Ignore packet, data from remote port %d unexpected", int(port));
    return ERR_NOERROR;
}

ERR_CODE UDPSensorBrowser::AcceptAnswer(std::vector<ParamExchange>& results, ParamExchange& result, int32 port)
{
    // An XPort device answers every request with a datagram of its own:
    // later answers go into the entry of its first.
    std::vector<ParamExchange>::iterator duplicate = results.end();
    if (port == 30718) {
        duplicate = FindDuplicatePacket(results, result);
        if (duplicate != results.end()) {
            CHECK_BROWSER_ERROR(MergePacket(*duplicate, result));
        }
    }
    if (!result.FindParameter("SA_MacAddress", ParamExchange::STRING)) {
        XJStringA luid;
        CHECK_BROWSER_ERROR(luid = result.ExtractParameter("SA_LocalAdapterLuid", m_BrowserErrorMsg));
        XJStringA remote;
        CHECK_BROWSER_ERROR(remote = result.ExtractParameter("IP_RemoteAddr", m_BrowserErrorMsg));
        int32 addressFamily = 0;
        CHECK_BROWSER_ERROR(addressFamily = AddressFamily());
        // The LUID text ("Value= %I64u") selects the interface by the index it
        // carries; the neighbour table is the kernel's (/proc/net/arp, netlink).
        XJStringA mac;
        const auto cached = m_NeighborCache.find(remote.c_str());
        if (cached != m_NeighborCache.end()) {
            mac = cached->second;
        } else {
            if (!GetMacAddressFromNeighborTable(mac, remote.c_str(), addressFamily, luid.c_str())) {
                mac.Empty();
            }
            m_NeighborCache[remote.c_str()] = mac;
        }
        if (!mac.IsEmpty()) {
            result.SetParameter("SA_MacAddress", mac, false);
            if (duplicate != results.end()) {
                duplicate->SetParameter("SA_MacAddress", mac, false);
            }
        }
    }
    ParamExchange& subject = duplicate != results.end() ? *duplicate : result;
    bool searchCompleted = false;
    CHECK_BROWSER_ERROR(subject.ExtractParameter("SA_SearchCompleted", searchCompleted, m_BrowserErrorMsg, false));
    if (searchCompleted) {
        if (port == kEtherNetIPPort) {
            subject.SetParameter("SA_SensorAccessible", int32_t(0), true);
        } else {
            CHECK_BROWSER_ERROR(CheckSensorAccessibleOnTCPIP(subject));
        }
    }
    bool keep = false;
    CHECK_BROWSER_ERROR(keep = CheckSimilarSensor(subject));
    if (duplicate != results.end()) {
        if (!keep) {
            Log(XJLOG_TRACE, kProcessAnswerLocation,
                "Sensor already in result array but CheckSimilarSensor returned false, so remove it from result "
                "array");
            results.erase(duplicate);
        }
    } else if (keep) {
        Log(XJLOG_TRACE, kProcessAnswerLocation,
            "Sensor not in result array but CheckSimilarSensor returned true, so add it result array");
        results.push_back(result);
    } else {
        Log(XJLOG_TRACE, kProcessAnswerLocation,
            "Sensor not in result array and CheckSimilarSensor returned false, so drop it");
    }
    return VerifyNoBrowserError();
}

ERR_CODE UDPSensorBrowser::CheckSensorAccessibleOnTCPIP(ParamExchange& result)
{
    static const char* const kLocation = "UDPSensorBrowser::CheckSensorAccessibleOnTCPIP";
    int32 addressFamily = 0;
    CHECK_BROWSER_ERROR(result.ExtractParameter("SA_AddressFamily", addressFamily, m_BrowserErrorMsg, true));
    XJStringA remote;
    CHECK_BROWSER_ERROR(remote = result.ExtractParameter("IP_RemoteAddr", m_BrowserErrorMsg));
    XJStringA deviceMask;
    CHECK_BROWSER_ERROR(deviceMask = result.ExtractParameter("SA_SubnetMask", m_BrowserErrorMsg));
    XJStringA local;
    CHECK_BROWSER_ERROR(local = result.ExtractParameter("SA_LocalIPAddress", m_BrowserErrorMsg));
    Log(XJLOG_TRACE, kLocation,
        "Enter, this= %lpPtr, addressFamily= %d, remoteAddr= %s, subnetMask= %s, localIPAddress= %s",
        static_cast<void*>(this), int(addressFamily), Text(remote), Text(deviceMask), Text(local));
    bool accessible = false;
    if (addressFamily == 2) {
        XJStringA localMask;
        CHECK_BROWSER_ERROR(localMask = result.ExtractParameter("SA_LocalSubnetMask", m_BrowserErrorMsg));
        accessible = IsSameSubnet(remote.c_str(), deviceMask.c_str(), local.c_str(), localMask.c_str());
    } else if (addressFamily == 23) {
        // A zone index ("%eth0", "%3") is no part of the address.
        const int remoteZone = remote.Find('%');
        if (remoteZone >= 0) {
            remote = remote.Left(remoteZone);
        }
        const int localZone = local.Find('%');
        if (localZone >= 0) {
            local = local.Left(localZone);
        }
        int32 networkBits = 0;
        CHECK_BROWSER_ERROR(result.ExtractParameter("SA_NetworkBits", networkBits, 0, 128, m_BrowserErrorMsg, true));
        accessible = IsSameSubnetIPv6(remote.c_str(), deviceMask.c_str(), local.c_str(), networkBits);
    }
    result.SetParameter("SA_SensorAccessible", int32_t(accessible ? 1 : 0), true);
    Log(XJLOG_TRACE, kLocation, "Leave, sensorAccessible= %s, returned VerifyNoBrowserError()", BoolToText(accessible));
    return VerifyNoBrowserError();
}

bool UDPSensorBrowser::CheckSimilarSensor(ParamExchange& result)
{
    static const char* const kLocation = "UDPSensorBrowser::CheckSimilarSensor";
    bool searchCompleted = false;
    CHECK_BROWSER_ERROR_RETURN(result.ExtractParameter("SA_SearchCompleted", searchCompleted, m_BrowserErrorMsg, false),
                               false);
    Log(XJLOG_TRACE, kLocation, "Enter, this= %lpPtr, searchCompleted= %s", static_cast<void*>(this),
        BoolToText(searchCompleted));
    if (!m_Sensor || !m_Sensor->SensorBrowserName() || !searchCompleted) {
        Log(XJLOG_TRACE, kLocation,
            "Leave, m_Sensor or m_SensorBrowserNames is null or searchCompleted is false, so returned true");
        return true;
    }
    XJStringA name;
    if (result.FindParameter("SA_ControllerName", ParamExchange::STRING)) {
        CHECK_BROWSER_ERROR_RETURN(name = result.ExtractParameter("SA_ControllerName", m_BrowserErrorMsg), false);
    } else {
        CHECK_BROWSER_ERROR_RETURN(name = result.ExtractParameter("SA_Sensor", m_BrowserErrorMsg), false);
    }
    const bool found = m_Sensor->CheckSensorName(name.c_str());
    const ERR_CODE detected = m_Sensor->CheckBrowsedDevice(result, name, m_FindSimilarSensors, found);
    Log(XJLOG_TRACE, kLocation, "Leave, sensorName= %s, found= %s, returned %s", Text(name), BoolToText(found),
        BoolToText(detected == ERR_NOERROR));
    return detected == ERR_NOERROR;
}

bool UDPSensorBrowser::RetrieveMACAddress(const char* ipAddress, const std::vector<XJStringA>& localIPAddresses)
{
    static const char* const kLocation = "UDPSensorBrowser::RetrieveMACAddress";
    bool answered = false;
    for (const XJStringA& local : localIPAddresses) {
        XJStringA mac;
        int result = 0;
        const bool ok = GetMacAddressByArp(mac, ipAddress, local.c_str(), &result);
        Log(XJLOG_TRACE, kLocation, "XJGetPhysicalAddress (%s at %s) returned %s, macAddr= %s, retCode= %u",
            ipAddress ? ipAddress : "", Text(local), BoolToText(ok), Text(mac), unsigned(result));
        answered = answered || ok;
    }
    return answered;
}

// ---------------------------------------------------------------------------
// GVCP answers.

bool UDPSensorBrowser::CheckGVCPHeader(const uint8* packet, int32 length, uint16 status, uint16 answerCode,
                                       uint16 payloadLength)
{
    static const char* const kLocation = "UDPSensorBrowser::CheckGVCPHeader";
    GVCP::AckHeader header;
    if (!GVCP::ReadAckHeader(packet, length, header)) {
        Log(XJLOG_TRACE, kLocation, "Leave, Answer len (%d) is too short", int(length));
        return false;
    }
    switch (GVCP::CheckAckHeader(header, length, status, answerCode, payloadLength, m_GVCPRequestCounter)) {
    case GVCP::HeaderCheck::Ok:
        return true;
    case GVCP::HeaderCheck::LengthMismatch:
        Log(XJLOG_TRACE, kLocation,
            "Leave, Answer len (%d) does not match sizeof header + Payload bytes (%d + %d), return false", int(length),
            int(GVCP::kHeaderSize), int(header.payloadLength));
        break;
    case GVCP::HeaderCheck::Status:
        Log(XJLOG_TRACE, kLocation, "Leave, Type (0x%04x) does not match expected value (0x%04x), return false",
            unsigned(header.status), unsigned(status));
        break;
    case GVCP::HeaderCheck::AnswerCode:
        Log(XJLOG_TRACE, kLocation, "Leave, Opcode (0x%04x) does not match expected value (0x%04x), return false",
            unsigned(header.answerCode), unsigned(answerCode));
        break;
    case GVCP::HeaderCheck::PayloadLength:
        Log(XJLOG_TRACE, kLocation, "Leave, Payload bytes (%d) does not match expected value (%d), return false",
            int(header.payloadLength), int(payloadLength));
        break;
    case GVCP::HeaderCheck::AckId:
        Log(XJLOG_TRACE, kLocation, "Leave, GVCP sequence number (%d) does not match expected value (%d), return false",
            int(header.ackId), int(m_GVCPRequestCounter));
        break;
    }
    return false;
}

bool UDPSensorBrowser::ProcessGVCPAnswer(ParamExchange& result, const uint8* packet, int32 length)
{
    static const char* const kLocation = "UDPSensorBrowser::ProcessGVCPAnswer";
    Log(XJLOG_TRACE, kLocation, "Enter, this= %lpPtr, len= %d", static_cast<void*>(this), int(length));
    if (length < GVCP::kHeaderSize) {
        Log(XJLOG_TRACE, kLocation, "Leave, Answer len (%d) is too short", int(length));
        return false;
    }
    if (!CheckGVCPHeader(packet, length, 0, GVCP::kDiscoveryAck, uint16(GVCP::kDiscoveryAckPayload))) {
        return false;
    }
    if (length != GVCP::kDiscoveryAckSize) {
        Log(XJLOG_TRACE, kLocation, "Leave, Answer len (%d) does not match expected length (%d)", int(length),
            int(GVCP::kDiscoveryAckSize));
        return false;
    }
    GVCP::DiscoveryInfo info;
    GVCP::ParseDiscoveryAck(packet, info);
    XJStringA mac;
    BytesToHexString(mac, info.mac, sizeof info.mac, "-");
    const int32 staticIP = (info.ipConfigOptions & 1) ? int32(info.ipConfigCurrent & 1) : -1;
    const int32 dhcpEnabled = (info.ipConfigOptions & 2) ? int32((info.ipConfigCurrent >> 1) & 1) : -1;
    // A device that leaves its MAC address zero (Aravis' fake camera does)
    // gets it from the neighbour table like an answer without one.
    bool zeroMac = true;
    for (uint8 b : info.mac) {
        zeroMac = zeroMac && b == 0;
    }
    if (!zeroMac) {
        result.SetParameter("SA_MacAddress", mac, true);
    }
    result.SetParameter("SA_Address", DottedText(info.address), true);
    result.SetParameter("SA_SubnetMask", DottedText(info.subnetMask), true);
    result.SetParameter("SA_Gateway", DottedText(info.gateway), true);
    result.SetParameter("SA_Manufacturer", XJStringA(info.manufacturer.c_str()), true);
    result.SetParameter("SA_Sensor", XJStringA(info.model.c_str()), true);
    result.SetParameter("SA_Softwareversion", XJStringA(info.deviceVersion.c_str()), true);
    result.SetParameter("SA_SerialNumber", XJStringA(info.serialNumber.c_str()), true);
    result.SetParameter("SA_StaticIP", staticIP, true);
    result.SetParameter("SA_DHCPEnabled", dhcpEnabled, true);
    result.SetParameter("SA_AutoIPEnabled", int32_t(1), true);
    result.SetParameter("SA_SearchCompleted", int32_t(1), true);
    result.SetParameter("IP_SearchProtocol", XJStringA("GVCP"), true);
    Log(XJLOG_TRACE, kLocation, "Leave, SA_Sensor= %s, SA_MacAddress= %s, SA_Address= %s, returned true",
        info.model.c_str(), Text(mac), Text(DottedText(info.address)));
    return true;
}

// ---------------------------------------------------------------------------
// IP configuration over GVCP.

ERR_CODE UDPSensorBrowser::SendGVCPIPConfig(const std::vector<XJStringA>& localIPAddresses, ParamExchange& params)
{
    static const char* const kLocation = "UDPSensorBrowser::SendGVCPIPConfig";
    XJStringA oldIPAddress;
    CHECK_BROWSER_ERROR(oldIPAddress = params.ExtractParameter("IP_OldIPAddress", m_BrowserErrorMsg));
    XJStringA newIPAddress;
    CHECK_BROWSER_ERROR(newIPAddress = params.ExtractParameter("IP_NewIPAddress", m_BrowserErrorMsg));
    Log(XJLOG_TRACE, kLocation, "Enter, this= %lpPtr, oldIPAddress= %s, newIPAddress= %s", static_cast<void*>(this),
        Text(oldIPAddress), Text(newIPAddress));
    params.SetParameter("IA_Success", int32_t(0), true);
    // The closing FORCEIP needs the MAC address; a call refused for it must
    // not have changed the device's registers first.
    XJStringA macAddress;
    CHECK_BROWSER_ERROR(macAddress = params.ExtractParameter("IP_MACAddress", m_BrowserErrorMsg));
    uint8 mac[6];
    if (!ParseMACAddress(macAddress, mac)) {
        return m_BrowserErrorMsg.SetError(ERR_WRONG_PARAMETER, kLocation, "Parameter IP_MACAddress is not valid!");
    }

    bool written = false;
    ERR_CODE result = WriteStaticIPConfig(oldIPAddress.c_str(), params, written);
    if (result != ERR_NOERROR) {
        Log(XJLOG_TRACE, kLocation, "First WriteStaticIPConfig returned %s", Text(m_BrowserErrorMsg.GetText()));
        // Bad or missing settings would fail again at the new address; stop
        // before a FORCEIP goes out.
        if (result == ERR_WRONG_PARAMETER || result == ERR_NOT_FOUND) {
            Log(XJLOG_TRACE, kLocation, "Leave, invalid IPv4 configuration, IA_Success= false");
            return result;
        }
        m_BrowserErrorMsg.Clear();
        written = false;
    }
    if (written) {
        params.SetParameter("IA_Success", int32_t(1), true);
        Log(XJLOG_TRACE, kLocation, "Leave, SetIPConfig succeeded, IA_Success= true");
        return IPConfig_Renew(localIPAddresses, params);
    }

    bool acknowledged = false;
    result = ForceIP(localIPAddresses, params, acknowledged);
    if (result != ERR_NOERROR) {
        Log(XJLOG_TRACE, kLocation, "ForceIP returned %s, IA_Success= false", Text(m_BrowserErrorMsg.GetText()));
        return result;
    }
    if (!acknowledged) {
        Log(XJLOG_TRACE, kLocation, "Leave, ForceIP failed, IA_Success= false");
        return m_BrowserErrorMsg.SetError(
            ERR_HW_COMMUNICATION, kLocation,
            "No answer received at ForceIP (sensor not accessible?), set IPv4 configuration failed");
    }
    RetrieveMACAddress(newIPAddress.c_str(), localIPAddresses);

    result = WriteStaticIPConfig(newIPAddress.c_str(), params, written);
    if (result != ERR_NOERROR) {
        Log(XJLOG_TRACE, kLocation, "Leave, Second WriteStaticIPConfig returned %s, IA_Success= false",
            GetErrorCodeName(result));
        return result;
    }
    if (!written) {
        Log(XJLOG_TRACE, kLocation, "Leave, Second WriteStaticIPConfig timed out, IA_Success= false");
        return m_BrowserErrorMsg.SetError(
            ERR_HW_COMMUNICATION, kLocation,
            "Second WriteStaticIPConfig timed out (IPv4 configuration set temporary, not permanent)");
    }
    result = IPConfig_Renew(localIPAddresses, params);
    if (result != ERR_NOERROR) {
        Log(XJLOG_TRACE, kLocation, "Leave, IPConfig_Renew returned %s, IA_Success= false", GetErrorCodeName(result));
        return result;
    }
    params.SetParameter("IA_Success", int32_t(1), true);
    Log(XJLOG_TRACE, kLocation, "Leave, SetIPConfig succeeded, IA_Success= true");
    return VerifyNoBrowserError();
}

ERR_CODE UDPSensorBrowser::WriteStaticIPConfig(const char* deviceAddress, ParamExchange& params, bool& written)
{
    static const char* const kLocation = "UDPSensorBrowser::WriteStaticIPConfig";
    written = false;
    XJStringA newIPAddress;
    CHECK_BROWSER_ERROR(newIPAddress = params.ExtractParameter("IP_NewIPAddress", m_BrowserErrorMsg));
    XJStringA subnetMask;
    CHECK_BROWSER_ERROR(subnetMask = params.ExtractParameter("IP_SubnetMask", m_BrowserErrorMsg));
    XJStringA gateway;
    CHECK_BROWSER_ERROR(gateway = params.ExtractParameter("IP_Gateway", m_BrowserErrorMsg));
    bool staticIP = false;
    CHECK_BROWSER_ERROR(params.ExtractParameter("IP_StaticIP", staticIP, m_BrowserErrorMsg, true));
    bool dhcpEnabled = false;
    CHECK_BROWSER_ERROR(params.ExtractParameter("IP_DHCPEnabled", dhcpEnabled, m_BrowserErrorMsg, true));
    bool allowReserved = false;
    CHECK_BROWSER_ERROR(params.ExtractParameter("IP_AllowReserved", allowReserved, m_BrowserErrorMsg, false));
    Log(XJLOG_TRACE, kLocation,
        "Enter, this= %lpPtr, sensorIPAddress= %s, Static IPv4= %s, DHCP enabled= %s, AutoIP enabled= %s, "
        "newIPAddress= %s, gateway= %s, subnetMask= %s, allowReserved= %s",
        static_cast<void*>(this), deviceAddress ? deviceAddress : "", BoolToText(staticIP), BoolToText(dhcpEnabled),
        BoolToText(true), Text(newIPAddress), Text(gateway), Text(subnetMask), BoolToText(allowReserved));
    if (!IsValidIPv4Address(newIPAddress.c_str(), allowReserved, false)) {
        return m_BrowserErrorMsg.SetError(ERR_WRONG_PARAMETER, kLocation, "Parameter IP_NewIPAddress is not valid!");
    }
    if (!IsValidSubnetMask(subnetMask.c_str())) {
        return m_BrowserErrorMsg.SetError(ERR_WRONG_PARAMETER, kLocation, "Parameter IP_SubnetMask is not valid!");
    }
    if (!IsValidIPv4Address(gateway.c_str(), allowReserved, true)) {
        return m_BrowserErrorMsg.SetError(ERR_WRONG_PARAMETER, kLocation, "Parameter IP_Gateway is not valid!");
    }

    XJSocket socket(*m_LogFiles);
    if (!socket.CreateSocket(Platform::kAfInet, Platform::kSockDgram, Platform::kIpProtoUdp)) {
        return m_BrowserErrorMsg.SetError(ERR_CANNOT_CREATE_INTERFACE, kLocation, socket.GetErrorText());
    }
    struct RegisterWrite {
        uint32 registerAddress;
        uint32 value;
    };
    // Link-local addressing stays on; persistent IP and DHCP as asked.
    const uint32 interfaceConfig = 4u | (staticIP ? 1u : 0u) | (dhcpEnabled ? 2u : 0u);
    const RegisterWrite writes[] = {
        {GVCP::kRegControlChannelPrivilege, 3},  // exclusive control
        {GVCP::kRegHeartbeatTimeout, 3000},
        {0xF0F00624, 0x10000000},  // device-specific
        {GVCP::kRegPersistentIPAddress, InetAddrHostOrder(newIPAddress.c_str())},
        {GVCP::kRegPersistentSubnetMask, InetAddrHostOrder(subnetMask.c_str())},
        {GVCP::kRegPersistentGateway, InetAddrHostOrder(gateway.c_str())},
        {GVCP::kRegNetworkInterfaceConfig, interfaceConfig},
        {0xF0F00620, 0x10000000},                // device-specific
        {0xF0F00618, 0x80000000},                // device-specific
        {GVCP::kRegControlChannelPrivilege, 0},  // release control
    };
    const size_t writeCount = sizeof(writes) / sizeof(writes[0]);
    for (size_t step = 0; step < writeCount; ++step) {
        const RegisterWrite& write = writes[step];
        bool timedOut = true;
        WriteRegister(socket, deviceAddress, write.registerAddress, write.value, timedOut);
        const bool failed = m_BrowserErrorMsg.HasError();
        if (failed || timedOut) {
            // Once control is taken, leaving without giving it back locks other
            // hosts out until the heartbeat expires; the first error is kept.
            if (step > 0 && step + 1 < writeCount) {
                bool releaseTimedOut = true;
                WriteRegister(socket, deviceAddress, GVCP::kRegControlChannelPrivilege, 0, releaseTimedOut);
            }
            if (failed) {
                return ShowBrowserError(__FILE__, __LINE__, "WriteRegister");
            }
            Log(XJLOG_TRACE, kLocation, "Leave, register 0x%04x not written (timeout), returned VerifyNoBrowserError()",
                unsigned(write.registerAddress));
            return VerifyNoBrowserError();
        }
    }
    written = true;
    Log(XJLOG_TRACE, kLocation, "Leave, IPConfig successfully written");
    return VerifyNoBrowserError();
}

void UDPSensorBrowser::BuildWriteRegisterPacket(uint8 (&packet)[GVCP::kWriteRegCmdSize], uint32 registerAddress,
                                                uint32 registerValue) const
{
    GVCP::BuildWriteRegisterCommand(packet, m_GVCPRequestCounter, registerAddress, registerValue);
}

ERR_CODE UDPSensorBrowser::WriteRegister(XJSocket& socket, const char* deviceAddress, uint32 registerAddress,
                                         uint32 registerValue, bool& timedOut)
{
    static const char* const kLocation = "UDPSensorBrowser::WriteRegister";
    Log(XJLOG_TRACE, kLocation,
        "Enter, this= %lpPtr, sensorIPAddress= %s, registerAddress= 0x%04x, registerValue= 0x%04x",
        static_cast<void*>(this), deviceAddress ? deviceAddress : "", unsigned(registerAddress),
        unsigned(registerValue));
    timedOut = true;
    NextGVCPRequestId();
    uint8 packet[GVCP::kWriteRegCmdSize];
    BuildWriteRegisterPacket(packet, registerAddress, registerValue);
    Log(XJLOG_TRACE, kLocation, "Send WriteRegister packet to %s:%d", deviceAddress ? deviceAddress : "",
        int(GVCP::kPort));
    if (!socket.SendDataTo(packet, GVCP::kWriteRegCmdSize, deviceAddress, GVCP::kPort)) {
        return m_BrowserErrorMsg.SetError(ERR_HW_COMMUNICATION, kLocation, socket.GetErrorText());
    }
    return CheckWriteAnswer(socket, deviceAddress, timedOut);
}

ERR_CODE UDPSensorBrowser::CheckWriteAnswer(XJSocket& socket, const char* deviceAddress, bool& timedOut)
{
    static const char* const kLocation = "UDPSensorBrowser::CheckWriteAnswer";
    const XJStringA expectedAddress(deviceAddress ? deviceAddress : "");
    timedOut = true;
    XJExactTimeDiff timer(kWriteAnswerTimeoutMs);
    SleepMs(1);
    std::vector<uint8> data;
    int32 length = 0;
    XJStringA from;
    int32 port = 0;
    while (timer.GetRemainingTime() > 0.0) {
        if (ReadSensorAnswer(socket, data, length, from, port)) {
            if (length != GVCP::kWriteRegAckSize) {
                Log(XJLOG_TRACE, kLocation,
                    "Write answer packet length (%d) does not match expected length (%d), discard packet", int(length),
                    int(GVCP::kWriteRegAckSize));
            } else if (from != expectedAddress || port != GVCP::kPort) {
                Log(XJLOG_TRACE, kLocation,
                    "IPv4 address of packet (%s:%d) does not match expected IPv4 address (%s:%d), discard packet",
                    Text(from), int(port), Text(expectedAddress), int(GVCP::kPort));
            } else if (!CheckGVCPHeader(data.data(), length, 0, GVCP::kWriteRegAck,
                                        uint16(GVCP::kWriteRegAckPayload))) {
                Log(XJLOG_TRACE, kLocation, "GVCP header does not match, discard packet");
            } else {
                const uint32 registersWritten = GVCP::ReadBE32(data.data() + GVCP::kHeaderSize);
                if (registersWritten != 1) {
                    Log(XJLOG_TRACE, kLocation, "WriteRegisterAnswer.RegistersWritten (%d) is not 1",
                        int(registersWritten));
                } else {
                    timedOut = false;
                    Log(XJLOG_TRACE, kLocation, "Leave, Write answer successfully read, set timeout= false");
                    return VerifyNoBrowserError();
                }
            }
        }
        timer.Sleep(kAnswerPollMs);
    }
    Log(XJLOG_TRACE, kLocation, "Leave, No valid answer received, set timeout= true");
    return VerifyNoBrowserError();
}

ERR_CODE UDPSensorBrowser::BuildForceIPPacket(uint8 (&packet)[GVCP::kForceIPCmdSize], ParamExchange& params,
                                              bool& renew)
{
    static const char* const kLocation = "UDPSensorBrowser::BuildForceIPPacket";
    XJStringA macAddress;
    CHECK_BROWSER_ERROR(macAddress = params.ExtractParameter("IP_MACAddress", m_BrowserErrorMsg));
    XJStringA newIPAddress;
    CHECK_BROWSER_ERROR(newIPAddress = params.ExtractParameter("IP_NewIPAddress", m_BrowserErrorMsg));
    XJStringA subnetMask;
    CHECK_BROWSER_ERROR(subnetMask = params.ExtractParameter("IP_SubnetMask", m_BrowserErrorMsg));
    XJStringA gateway;
    CHECK_BROWSER_ERROR(gateway = params.ExtractParameter("IP_Gateway", m_BrowserErrorMsg));
    bool allowReserved = false;
    CHECK_BROWSER_ERROR(params.ExtractParameter("IP_AllowReserved", allowReserved, m_BrowserErrorMsg, false));
    uint8 mac[6] = {};
    if (!ParseMACAddress(macAddress, mac)) {
        return m_BrowserErrorMsg.SetError(ERR_WRONG_PARAMETER, kLocation, "Parameter IP_MACAddress is not valid!");
    }
    if (!IsValidIPv4Address(newIPAddress.c_str(), allowReserved, true)) {
        return m_BrowserErrorMsg.SetError(ERR_WRONG_PARAMETER, kLocation, "Parameter IP_NewIPAddress is not valid!");
    }
    if (!IsValidSubnetMask(subnetMask.c_str())) {
        return m_BrowserErrorMsg.SetError(ERR_WRONG_PARAMETER, kLocation, "Parameter IP_SubnetMask is not valid!");
    }
    if (!IsValidIPv4Address(gateway.c_str(), allowReserved, true)) {
        return m_BrowserErrorMsg.SetError(ERR_WRONG_PARAMETER, kLocation, "Parameter IP_Gateway is not valid!");
    }
    const uint32 address = InetAddrHostOrder(newIPAddress.c_str());
    GVCP::BuildForceIPCommand(packet, NextGVCPRequestId(), mac, address, InetAddrHostOrder(subnetMask.c_str()),
                              InetAddrHostOrder(gateway.c_str()));
    renew = address == 0;
    return VerifyNoBrowserError();
}

ERR_CODE UDPSensorBrowser::ForceIP(const std::vector<XJStringA>& localIPAddresses, ParamExchange& params, bool& success)
{
    static const char* const kLocation = "UDPSensorBrowser::ForceIP";
    Log(XJLOG_TRACE, kLocation, "Enter, this= %lpPtr, localIPAddresses= %zu", static_cast<void*>(this),
        localIPAddresses.size());
    success = false;
    uint8 packet[GVCP::kForceIPCmdSize];
    bool renew = false;
    CHECK_BROWSER_ERROR(BuildForceIPPacket(packet, params, renew));
    const XJStringA destination = GetIPv4BroadcastAddress();
    std::vector<std::unique_ptr<XJSocket>> sockets;
    for (const XJStringA& local : localIPAddresses) {
        sockets.push_back(std::unique_ptr<XJSocket>(new XJSocket(*m_LogFiles)));
        XJSocket& socket = *sockets.back();
        CHECK_BROWSER_ERROR(InitSocket(socket, 2, local.c_str()));
        Log(XJLOG_TRACE, kLocation, "Send ForceIP broadcast to %s:%d over %s", Text(destination), int(GVCP::kPort),
            Text(local));
        if (!socket.SendDataTo(packet, GVCP::kForceIPCmdSize, destination.c_str(), GVCP::kPort)) {
            m_BrowserErrorMsg.SetError(ERR_HW_COMMUNICATION, kLocation, socket.GetErrorText());
            break;
        }
    }
    XJStringA note;
    if (!m_BrowserErrorMsg.HasError()) {
        if (renew) {
            success = true;
            note = "No answer expected (success= true),";
        } else {
            success = CheckForceIPAnswer(sockets);
            note.Format("success= %s,", BoolToText(success));
        }
    }
    sockets.clear();
    Log(XJLOG_TRACE, kLocation, "Leave, %s return %s", Text(note), Text(m_BrowserErrorMsg.GetText()));
    return m_BrowserErrorMsg.GetErrorCode();
}

bool UDPSensorBrowser::CheckForceIPAnswer(std::vector<std::unique_ptr<XJSocket>>& sockets)
{
    static const char* const kLocation = "UDPSensorBrowser::CheckForceIPAnswer";
    XJExactTimeDiff timer(kForceIPAnswerTimeoutMs);
    SleepMs(1);
    std::vector<uint8> data;
    int32 length = 0;
    XJStringA from;
    int32 port = 0;
    while (timer.GetRemainingTime() > 0.0) {
        for (std::unique_ptr<XJSocket>& socket : sockets) {
            if (!ReadSensorAnswer(*socket, data, length, from, port)) {
                continue;
            }
            if (length != GVCP::kForceIPAckSize) {
                Log(XJLOG_TRACE, kLocation,
                    "ForceIP answer packet length (%d) does not match expected length (%d), discard packet",
                    int(length), int(GVCP::kForceIPAckSize));
            } else if (port != GVCP::kPort) {
                Log(XJLOG_TRACE, kLocation, "Packet was received from port %d, not GVCP port (%d), discard packet",
                    int(port), int(GVCP::kPort));
            } else if (!CheckGVCPHeader(data.data(), length, 0, GVCP::kForceIPAck, 0)) {
                Log(XJLOG_TRACE, kLocation, "GVCP header does not match, discard packet");
            } else {
                Log(XJLOG_TRACE, kLocation, "Leave, Answer successfully read, return true");
                return true;
            }
        }
        timer.Sleep(kAnswerPollMs);
    }
    Log(XJLOG_TRACE, kLocation, "Leave, No valid answer received, return false");
    return false;
}

ERR_CODE UDPSensorBrowser::IPConfig_Renew(const std::vector<XJStringA>& localIPAddresses, ParamExchange& params)
{
    static const char* const kLocation = "UDPSensorBrowser::IPConfig_Renew";
    XJStringA macAddress;
    CHECK_BROWSER_ERROR(macAddress = params.ExtractParameter("IP_MACAddress", m_BrowserErrorMsg));
    XJStringA newIPAddress;
    CHECK_BROWSER_ERROR(newIPAddress = params.ExtractParameter("IP_NewIPAddress", m_BrowserErrorMsg));
    XJStringA subnetMask;
    CHECK_BROWSER_ERROR(subnetMask = params.ExtractParameter("IP_SubnetMask", m_BrowserErrorMsg));
    XJStringA gateway;
    CHECK_BROWSER_ERROR(gateway = params.ExtractParameter("IP_Gateway", m_BrowserErrorMsg));
    Log(XJLOG_TRACE, kLocation, "Enter, this= %lpPtr, macAddress= %s, subnetMask= %s, gateway= %s",
        static_cast<void*>(this), Text(macAddress), Text(subnetMask), Text(gateway));
    // FORCEIP to 0.0.0.0: the device restarts its IP configuration with the
    // settings just written.
    ParamExchange renew;
    renew.SetParameter("IP_MACAddress", macAddress, true);
    renew.SetParameter("IP_NewIPAddress", XJStringA("0.0.0.0"), true);
    renew.SetParameter("IP_SubnetMask", subnetMask, true);
    renew.SetParameter("IP_Gateway", gateway, true);
    bool success = false;
    const ERR_CODE result = ForceIP(localIPAddresses, renew, success);
    if (result == ERR_NOERROR && success) {
        RetrieveMACAddress(newIPAddress.c_str(), localIPAddresses);
    }
    Log(XJLOG_TRACE, kLocation, "Leave, returned %s", GetErrorCodeName(result));
    return result;
}

// ---------------------------------------------------------------------------
// Errors, logging and helpers.

ERR_CODE UDPSensorBrowser::VerifyNoBrowserError()
{
    if (!m_BrowserErrorMsg.HasError()) {
        return ERR_NOERROR;
    }
    Log(XJLOG_CRITICAL, "UDPSensorBrowser::VerifyNoBrowserError", "Unexpected error occured: %s",
        Text(m_BrowserErrorMsg.GetText()));
    return m_BrowserErrorMsg.GetErrorCode();
}

ERR_CODE UDPSensorBrowser::ShowBrowserError(const char* file, int line, const char* statement)
{
    XJAutoLock lock(m_ErrorLock);
    Log(XJLOG_ERROR, "CHECK_BROWSER_ERROR macro", "Error in file '%s' line %d at '%s', error text: %s",
        file ? file : "", line, statement ? statement : "", m_BrowserErrorMsg.m_ErrorText.c_str());
    return m_BrowserErrorMsg.GetErrorCode();
}

void UDPSensorBrowser::CollectLocalIPv4Addresses(std::vector<XJStringA>& addresses, std::vector<XJStringA>* masks)
{
    addresses.clear();
    if (masks) {
        masks->clear();
    }
    std::vector<AdapterInfo> adapters;
    EnumAdaptersInfo(adapters);
    for (const AdapterInfo& adapter : adapters) {
        if (adapter.ipAddresses.empty()) {
            continue;
        }
        const AdapterAddressEntry& first = adapter.ipAddresses.front();
        if (!IsValidIPv4Address(first.address.c_str(), false, false)) {
            continue;
        }
        addresses.push_back(first.address);
        if (masks) {
            masks->push_back(first.mask);
        }
    }
}

bool UDPSensorBrowser::Logs(unsigned level) const
{
    return m_LogFiles && m_LogFiles->IsLogging(kBrowserLogType, level);
}

void UDPSensorBrowser::Log(unsigned level, const char* location, const char* format, ...)
{
    if (!Logs(level)) {
        return;
    }
    va_list args;
    va_start(args, format);
    m_LogFiles->LogV(kBrowserLogType, level, location, format, args);
    va_end(args);
}

void UDPSensorBrowser::LogData(const char* location, const char* tag, int32 count, const void* data)
{
    if (Logs(XJLOG_DATA)) {
        m_LogFiles->LogData(kBrowserLogType, XJLOG_DATA, location, tag, count, data);
    }
}
