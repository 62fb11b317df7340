/*
 * Lets the sensor finder discover the adapters and change their IP settings, while opening them
 * and the command path end in an error. StartBrowseSensor sends two discovery requests and returns
 * how many browse steps follow; BrowseSensor gathers answers in each step, and DetectSensor then
 * accepts the device. SetIPConfig stands apart from that sequence and works with a browser object
 * of its own. BrowseSensor and SetIPConfig move a browser's error into m_SensorErrorMsg, so the
 * caller finds it at the sensor.
 */
#include "Src/Sensors/FinderOnly/IEAdapterQJ861x.h"

#include "Src/Core/SensorFactory.h"
#include "Src/Finder/UDPSensorBrowser.h"
#include "Src/Interfaces/HWInterface.h"

// The number repeats kTypeCode of the header and the type in the command table below; the three
// have to stay equal.
NIVORA_REGISTER_SENSOR_CLASS(74, IEAdapterQJ861x);

namespace {

const SensorCmdEntry kQJ861xCommands[] = {
    {"Exec_PNET_Control_Signal", "___", 1062, 0, {74}},
};

const char* const kQJ861xNotSupported = "This function is not supported for this sensor";

}  // namespace

IEAdapterQJ861x::IEAdapterQJ861x(XJLogFileList& parentLogs) : ZKSensor(parentLogs)
{
    // Only a pointer to the table is kept, so the table needs static storage. The size is set by
    // hand and must grow with the rows.
    m_CmdTable = kQJ861xCommands;
    m_CmdTableSize = 1;
}

IEAdapterQJ861x::~IEAdapterQJ861x() = default;

ERR_CODE IEAdapterQJ861x::Open(ParamExchange&)
{
    return m_SensorErrorMsg.SetError(ERR_CANNOT_OPEN, "IEAdapterQJ861x::Open",
                                     "IE_QJ861x cannot be opened, only SensorFinder functionality is supported.");
}

ERR_CODE IEAdapterQJ861x::BuildCommand(ParamExchange&, XJBinaryBuffer&)
{
    return m_SensorErrorMsg.SetError(ERR_FUNCTION_NOT_SUPPORTED, "IEAdapterQJ861x::BuildCommand", kQJ861xNotSupported);
}

ERR_CODE IEAdapterQJ861x::ReadAnswer(ParamExchange&)
{
    return m_SensorErrorMsg.SetError(ERR_FUNCTION_NOT_SUPPORTED, "IEAdapterQJ861x::ReadAnswer", kQJ861xNotSupported);
}

ERR_CODE IEAdapterQJ861x::InterpretAnswer(ParamExchange&)
{
    return m_SensorErrorMsg.SetError(ERR_FUNCTION_NOT_SUPPORTED, "IEAdapterQJ861x::InterpretAnswer",
                                     kQJ861xNotSupported);
}

ERR_CODE IEAdapterQJ861x::DetectSensor(ParamExchange& params, bool findSimilarSensors, double*)
{
    // Every adapter that answered the discovery is one.
    return HandleDetectedDevice(params, XJStringA(), findSimilarSensors, true);
}

double IEAdapterQJ861x::RawToScaled(int32 rawValue, int32)
{
    return double(rawValue);
}

ERR_CODE IEAdapterQJ861x::GetSensorProperties(ParamExchange& params)
{
    params.SetParameter("CA_SupportedInterfaces", XJStringA("TCPIP"), false);
    params.SetParameter("CA_SupportedInterfaceTCPIP", int32_t(1), false);
    return ZKSensor::GetSensorProperties(params);
}

int32 IEAdapterQJ861x::StartBrowseSensor(ParamExchange&, UDPSensorBrowser* browser)
{
    LogSensorMessage(SENSORLOG_HIGH, XJLOG_TRACE, "IEAdapterQJ861x::StartBrowseSensor", "Enter, this= %lpPtr",
                     static_cast<void*>(this));
    // 0 steps is also the result when both requests fail, so a missing browser looks like a
    // discovery that sent nothing.
    if (!browser) {
        return 0;
    }
    bool sent = false;
    if (browser->SendENETIPListIdentityRequest() == ERR_NOERROR) {
        sent = true;
    } else {
        // A failed request does not end the discovery. Its error is cleared, or BrowseSensor could
        // later move a stale message to the sensor.
        browser->m_BrowserErrorMsg.Clear();
    }
    // Without raw Ethernet the DCP request fails; the List Identity one may
    // still have gone out.
    if (browser->SendProfinetDCPIndentityRequest() == ERR_NOERROR) {
        sent = true;
    } else {
        browser->m_BrowserErrorMsg.Clear();
    }
    // One request that went out is enough to listen for the full time: 40 steps of 50 ms, about 2
    // seconds.
    return sent ? kBrowseSteps : 0;
}

ERR_CODE IEAdapterQJ861x::BrowseSensor(UDPSensorBrowser* browser, std::vector<ParamExchange>& results, int32)
{
    if (!browser) {
        return m_SensorErrorMsg.SetError(ERR_WRONG_PARAMETER, "IEAdapterQJ861x::BrowseSensor",
                                         "No network browser given");
    }
    if (browser->ProcessAnswer(results, 50.0) != ERR_NOERROR) {
        return m_SensorErrorMsg.Move(browser->m_BrowserErrorMsg);
    }
    return VerifyNoSensorError();
}

ERR_CODE IEAdapterQJ861x::SetIPConfig(ParamExchange& params)
{
    static const char* const kLocation = "IEAdapterQJ861x::SetIPConfig";
    // Without the parameter the protocol is SSDP, so a device to be set by DCP needs "PNET/DCP"
    // given explicitly.
    const XJStringA protocol = params.ExtractParameterStr("IP_SearchProtocol", XJStringA("SSDP"), m_SensorErrorMsg);
    SHOW_SENSOR_ERROR_TEXT("params.ExtractParameterStr (IP_SearchProtocol)");
    UDPSensorBrowser browser(*m_SensorLogs);
    ERR_CODE r = ERR_NOERROR;
    if (protocol == "PNET/DCP") {
        r = browser.SendProfinetDCPIPConfig(params);
    } else if (protocol == "SSDP") {
        std::vector<XJStringA> addresses;
        // UPnP gets the computer's own IPv4 addresses to send from; the DCP call above takes only
        // the parameters.
        UDPSensorBrowser::CollectLocalIPv4Addresses(addresses, nullptr);
        r = browser.SendUPnPIPConfig(addresses, params);
    } else {
        return m_SensorErrorMsg.SetError(
            ERR_WRONG_PARAMETER, kLocation,
            XJStringA::FormatS("Invalid protocol specified at IP_SearchProtocol: %s", protocol.c_str()));
    }
    // One check serves both protocols, as either call leaves its message in the same local
    // browser, which is gone after the return.
    if (r != ERR_NOERROR) {
        return m_SensorErrorMsg.Move(browser.m_BrowserErrorMsg);
    }
    return VerifyNoSensorError();
}
