// PROFINET DCP of the network browser: Identify all, the Set of the IP
// configuration, the control signal and the answers, over raw Ethernet.
#include "Src/Finder/UDPSensorBrowser.h"

#include "Base/XJExactTime.h"
#include "Base/XJNetAdapter.h"
#include "Base/XJNetAdapterAddress.h"

#include <cstring>
#include <random>

namespace {

constexpr double kDCPAckTimeoutMs = 2000.0;
constexpr size_t kMaxNameOfStation = 240;
constexpr size_t kMaxClientIdentifier = 239;
const char* const kNoProfinet = "Profinet support cannot be opened!";

XJStringA OptionalText(ParamExchange& params, const char* name)
{
    const ParamExchange::Entry* entry = params.FindParameter(name, ParamExchange::STRING);
    if (!entry) {
        return XJStringA();
    }
    params.MarkParameterUsed(name);
    return entry->m_StringValue;
}

// The first path of a local adapter text: up to the first literal "\r\n"
// (backslash r backslash n) or line break. The finder lists a sensor found
// over several paths with one CR LF separated line per path; the set
// operations take the first, as the description and the physical address
// go together.
XJStringA FirstAdapterPath(const XJStringA& description)
{
    int at = description.Find("\\r\\n");
    const int line = description.FindOneOf("\r\n");
    if (line >= 0 && (at < 0 || line < at)) {
        at = line;
    }
    return at >= 0 ? description.Left(at) : description;
}

bool MacBytes(const XJStringA& text, uint8 (&mac)[6])
{
    unsigned length = sizeof mac;
    return HexStringToBytes(mac, &length, text.c_str(), "-") && length == sizeof mac;
}

void PutBE32(uint8* p, uint32 v)
{
    p[0] = uint8(v >> 24);
    p[1] = uint8(v >> 16);
    p[2] = uint8(v >> 8);
    p[3] = uint8(v);
}

}  // namespace

uint32 UDPSensorBrowser::NextDCPTransactionId()
{
    if (!m_DCPTransactionStarted) {
        std::random_device seed;
        m_DCPTransactionId = uint32(seed());
        m_DCPTransactionStarted = true;
    }
    return ++m_DCPTransactionId;
}

bool UDPSensorBrowser::OpenProfinet(const XJStringA& description, const XJStringA& physicalAddress)
{
    if (!m_DCPCapture) {
        m_DCPCapture.reset(new ProfinetCapture);
        if (!m_DCPCapture->Load()) {
            m_DCPCapture.reset();
            return false;
        }
    }
    if (!m_DCPCapture->OpenAdapters(description.c_str(), physicalAddress.c_str())) {
        return false;
    }
    if (!m_DCPFrame) {
        m_DCPFrame.reset(new DCPFrame);
    }
    return true;
}

ERR_CODE UDPSensorBrowser::DCPDestination(const char* location, ParamExchange& params, uint8 (&mac)[6])
{
    XJStringA text;
    CHECK_BROWSER_ERROR(text = params.ExtractParameter("IP_MACAddress", m_BrowserErrorMsg));
    // A set request goes to one device: a group address would change every
    // device that listens to it.
    if (!MacBytes(text, mac) || (mac[0] & 1)) {
        return m_BrowserErrorMsg.SetError(ERR_WRONG_PARAMETER, location, "Parameter IP_MACAddress is not valid!");
    }
    return ERR_NOERROR;
}

ERR_CODE UDPSensorBrowser::SendProfinetDCPIndentityRequest()
{
    static const char* const kLocation = "UDPSensorBrowser::SendProfinetDCPIndentityRequest";
    XJStringA description;
    CHECK_BROWSER_ERROR(description =
                            m_LocalAdapterParams.ExtractParameter("SA_LocalAdapterDescription", m_BrowserErrorMsg));
    XJStringA physical;
    CHECK_BROWSER_ERROR(physical = m_LocalAdapterParams.ExtractParameter("SA_LocalPhysicalAddress", m_BrowserErrorMsg));
    Log(XJLOG_TRACE, kLocation, "Enter, this= %lpPtr, LocalAdapterDescription= %s, LocalPhysicalAddress= %s",
        static_cast<void*>(this), description.c_str(), physical.c_str());
    if (OpenProfinet(description, physical)) {
        const uint32 xid = NextDCPTransactionId();
        DCPFrame& frame = *m_DCPFrame;
        m_DCPCapture->SendFrame([&frame, xid](const std::string& address, int32& length) -> const uint8* {
            uint8 source[6] = {};
            MacBytes(XJStringA(address.c_str()), source);
            frame.BuildIdentify(source, xid);
            length = kDCPMinFrame;
            return frame.frame;
        });
    } else {
        Log(XJLOG_TRACE, kLocation, "%s", kNoProfinet);
    }
    m_DCPExpected = true;
    Log(XJLOG_TRACE, kLocation, "Leave, returned VerifyNoBrowserError()");
    return VerifyNoBrowserError();
}

bool UDPSensorBrowser::ProcessProfinetAnswer(ParamExchange& result, const uint8* packet, int32 length)
{
    static const char* const kLocation = "UDPSensorBrowser::ProcessProfinetAnswer";
    if (!m_DCPFrame) {
        return false;
    }
    const ParamExchange::Entry* local = result.FindParameter("SA_IPAddress", ParamExchange::STRING);
    const XJStringA localMac = local ? local->m_StringValue : XJStringA();
    Log(XJLOG_TRACE, kLocation, "Enter, this= %lpPtr, localMACAddress= %s", static_cast<void*>(this), localMac.c_str());
    LogData(kLocation, "answer <s>", length, packet);
    if (!m_DCPFrame->ParseAnswer(result, packet, length, localMac.c_str())) {
        Log(XJLOG_TRACE, kLocation, "Leave, Answer does not match");
        return false;
    }
    result.SetParameter("SA_SearchCompleted", int32_t(1), true);
    result.SetParameter("IP_SearchProtocol", XJStringA("PNET/DCP"), true);
    Log(XJLOG_TRACE, kLocation, "Leave, Answer successfully parsed");
    return true;
}

ERR_CODE UDPSensorBrowser::CheckAcknowledge(ParamExchange& result)
{
    static const char* const kLocation = "UDPSensorBrowser::CheckAcknowledge";
    XJExactTimeDiff timer(kDCPAckTimeoutMs);
    std::vector<uint8> data;
    int32 length = 0;
    XJStringA from;
    int32 port = 0;
    while (timer.Sleep(10)) {
        if (!ReadSensorAnswer(m_Socket, data, length, from, port) || port != -1) {
            continue;
        }
        ParamExchange answer;
        answer.SetParameter("SA_IPAddress", from, true);
        if (ProcessProfinetAnswer(answer, data.data(), length)) {
            result.CopyParameters(answer, true);
            return VerifyNoBrowserError();
        }
        Log(XJLOG_TRACE, kLocation, "Ignore packet, ProcessProfinetAnswer returned false");
    }
    return VerifyNoBrowserError();
}

ERR_CODE UDPSensorBrowser::SendProfinetDCPIPConfig(ParamExchange& params)
{
    static const char* const kLocation = "UDPSensorBrowser::SendProfinetDCPIPConfig";
    params.SetParameter("IA_Success", int32_t(0), true);
    const XJStringA description = FirstAdapterPath(OptionalText(params, "IP_LocalAdapterDescription"));
    const XJStringA physical = FirstAdapterPath(OptionalText(params, "IP_LocalPhysicalAddress"));
    Log(XJLOG_TRACE, kLocation, "Enter, this= %lpPtr, LocalAdapterDescription= %s, LocalPhysicalAddress= %s",
        static_cast<void*>(this), description.c_str(), physical.c_str());
    // The parameters are checked before any frame can go out.
    uint8 destination[6] = {};
    CHECK_BROWSER_ERROR(DCPDestination(kLocation, params, destination));
    bool dhcp = false;
    bool permanent = false;
    CHECK_BROWSER_ERROR(params.ExtractParameter("IP_DHCPEnabled", dhcp, m_BrowserErrorMsg, true));
    CHECK_BROWSER_ERROR(params.ExtractParameter("IP_SavePermanent", permanent, m_BrowserErrorMsg, true));
    const uint16 qualifier = permanent ? 1 : 0;
    std::vector<std::vector<uint8>> blocks;  // option, suboption, data
    if (dhcp) {
        bool useMac = false;
        CHECK_BROWSER_ERROR(params.ExtractParameter("IP_UseMACAddress", useMac, m_BrowserErrorMsg, true));
        const XJStringA identifier = OptionalText(params, "IP_ArbitraryClientIdentifier");
        Log(XJLOG_TRACE, kLocation, "UseMACAddress= %s, ArbitraryClientIdentifier= %s", BoolToText(useMac),
            identifier.c_str());
        std::vector<uint8> block{3, 0x3D, uint8(qualifier >> 8), uint8(qualifier), 0x3D};
        if (useMac) {
            block.push_back(1);
            block.push_back(1);
        } else {
            size_t n = std::strlen(identifier.c_str());
            n = n > kMaxClientIdentifier ? kMaxClientIdentifier : n;
            block.push_back(uint8(n + 1));
            block.push_back(0);
            block.insert(block.end(), identifier.c_str(), identifier.c_str() + n);
        }
        blocks.push_back(block);
    } else {
        XJStringA newIP, gateway, mask;
        CHECK_BROWSER_ERROR(newIP = params.ExtractParameter("IP_NewIPAddress", m_BrowserErrorMsg));
        CHECK_BROWSER_ERROR(gateway = params.ExtractParameter("IP_Gateway", m_BrowserErrorMsg));
        CHECK_BROWSER_ERROR(mask = params.ExtractParameter("IP_SubnetMask", m_BrowserErrorMsg));
        bool allowReserved = false;
        CHECK_BROWSER_ERROR(params.ExtractParameter("IP_AllowReserved", allowReserved, m_BrowserErrorMsg, false));
        Log(XJLOG_TRACE, kLocation, "NewIPAddress= %s, Gateway= %s, SubnetMask= %s, AllowReserved= %s", newIP.c_str(),
            gateway.c_str(), mask.c_str(), BoolToText(allowReserved));
        if (!IsValidIPv4Address(newIP.c_str(), allowReserved, false)) {
            return m_BrowserErrorMsg.SetError(ERR_WRONG_PARAMETER, kLocation,
                                              "Parameter IP_NewIPAddress is not valid!");
        }
        std::vector<uint8> block{1, 2, uint8(qualifier >> 8), uint8(qualifier)};
        block.resize(4 + 12, 0);
        PutBE32(&block[4], InetAddrHostOrder(newIP.c_str()));
        PutBE32(&block[8], InetAddrHostOrder(mask.c_str()));
        PutBE32(&block[12], InetAddrHostOrder(gateway.c_str()));
        blocks.push_back(block);
    }
    const bool withName = params.FindParameter("IP_NameOfStation", ParamExchange::STRING) != nullptr;
    XJStringA name;
    if (withName) {
        name = OptionalText(params, "IP_NameOfStation");
        Log(XJLOG_TRACE, kLocation, "NameOfStation= %s", name.c_str());
    }
    if (!OpenProfinet(description, physical)) {
        return m_BrowserErrorMsg.SetError(ERR_FUNCTION_NOT_SUPPORTED, kLocation, kNoProfinet);
    }
    DCPFrame& frame = *m_DCPFrame;
    for (const std::vector<uint8>& block : blocks) {
        frame.AppendBlock(block[0], block[1], block.data() + 2, uint16(block.size() - 2));
    }
    if (withName) {
        size_t n = std::strlen(name.c_str());
        n = n > kMaxNameOfStation ? kMaxNameOfStation : n;
        if (frame.BlockSpaceLeft() >= n + 6) {
            std::vector<uint8> data{uint8(qualifier >> 8), uint8(qualifier)};
            data.insert(data.end(), name.c_str(), name.c_str() + n);
            frame.AppendBlock(2, 2, data.data(), uint16(data.size()));
            if (frame.BlockSpaceLeft() >= 6) {
                const uint8 end[2] = {0, 0};
                frame.AppendBlock(5, 2, end, 2);
            }
        }
    }
    const uint32 xid = NextDCPTransactionId();
    m_DCPCapture->SendFrame([&frame, &destination, xid](const std::string& address, int32& length) -> const uint8* {
        uint8 source[6] = {};
        MacBytes(XJStringA(address.c_str()), source);
        frame.SetAddresses(destination, source);
        frame.FinishSetRequest(xid);
        length = frame.Length();
        return frame.frame;
    });
    m_DCPExpected = true;
    ParamExchange answer;
    CHECK_BROWSER_ERROR(CheckAcknowledge(answer));
    bool success = false;
    CHECK_BROWSER_ERROR(answer.ExtractParameter("SA_Success", success, m_BrowserErrorMsg, true));
    if (!success) {
        const ParamExchange::Entry* answers = answer.FindParameter("SA_Answers", ParamExchange::STRING);
        return m_BrowserErrorMsg.SetError(ERR_SENSOR_ANSWER_ERROR, kLocation,
                                          answers ? answers->m_StringValue : XJStringA());
    }
    params.SetParameter("IA_Success", int32_t(1), true);
    Log(XJLOG_TRACE, kLocation, "Leave, SetIPConfig succeeded, IA_Success= true");
    return VerifyNoBrowserError();
}

ERR_CODE UDPSensorBrowser::ExecPNETControlSignal(ParamExchange& params)
{
    static const char* const kLocation = "UDPSensorBrowser::ExecPNETControlSignal";
    const XJStringA description = FirstAdapterPath(OptionalText(params, "IP_LocalAdapterDescription"));
    const XJStringA physical = FirstAdapterPath(OptionalText(params, "IP_LocalPhysicalAddress"));
    uint8 destination[6] = {};
    CHECK_BROWSER_ERROR(DCPDestination(kLocation, params, destination));
    Log(XJLOG_TRACE, kLocation,
        "Enter, this= %lpPtr, LocalAdapterDescription= %s, LocalPhysicalAddress= %s, MACAddress= %s",
        static_cast<void*>(this), description.c_str(), physical.c_str(), OptionalText(params, "IP_MACAddress").c_str());
    if (!OpenProfinet(description, physical)) {
        return m_BrowserErrorMsg.SetError(ERR_FUNCTION_NOT_SUPPORTED, kLocation, kNoProfinet);
    }
    DCPFrame& frame = *m_DCPFrame;
    if (frame.BlockSpaceLeft() >= 8) {
        const uint8 signal[4] = {0, 0, 0x01, 0x00};  // flash once
        frame.AppendBlock(5, 3, signal, 4);
    }
    const uint32 xid = NextDCPTransactionId();
    m_DCPCapture->SendFrame([&frame, &destination, xid](const std::string& address, int32& length) -> const uint8* {
        uint8 source[6] = {};
        MacBytes(XJStringA(address.c_str()), source);
        frame.SetAddresses(destination, source);
        frame.FinishSetRequest(xid);
        length = frame.Length();
        return frame.frame;
    });
    m_DCPExpected = true;
    ParamExchange answer;
    CHECK_BROWSER_ERROR(CheckAcknowledge(answer));
    bool success = false;
    CHECK_BROWSER_ERROR(answer.ExtractParameter("SA_Success", success, m_BrowserErrorMsg, true));
    if (!success) {
        const ParamExchange::Entry* answers = answer.FindParameter("SA_Answers", ParamExchange::STRING);
        return m_BrowserErrorMsg.SetError(ERR_SENSOR_ANSWER_ERROR, kLocation,
                                          answers ? answers->m_StringValue : XJStringA());
    }
    return VerifyNoBrowserError();
}
