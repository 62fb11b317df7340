// The network search and the IP change of the dollar command-set sensors:
// their Ethernet interface is an XPort device server.
#include "Src/Sensors/Dollar/SensorZK.h"

#include "Src/Finder/UDPSensorBrowser.h"

namespace {

constexpr int32 kBrowseSteps = 40;
constexpr double kBrowseStepMs = 50.0;

bool Flag(ParamExchange& params, const char* name, ErrorMsg& err)
{
    bool value = false;
    params.ExtractParameter(name, value, err, false);
    return value;
}

}  // namespace

int32 SensorZK::StartBrowseSensor(ParamExchange& params, UDPSensorBrowser* browser)
{
    static const char* const kLocation = "SensorZK::StartBrowseSensor";
    LogSensorMessage(SENSORLOG_HIGH, XJLOG_TRACE, kLocation, "Enter, this= %lpPtr", static_cast<void*>(this));
    if (!browser) {
        return 0;
    }
    if (browser->SendXPortRequest(params) != ERR_NOERROR) {
        LogSensorMessage(SENSORLOG_HIGH, XJLOG_ERROR, kLocation, "Leave, SendXPortRequest failed: %s",
                         browser->m_BrowserErrorMsg.GetText().c_str());
        browser->m_BrowserErrorMsg.Clear();
        return 0;
    }
    LogSensorMessage(SENSORLOG_HIGH, XJLOG_TRACE, kLocation, "Leave, returned %d", int(kBrowseSteps));
    return kBrowseSteps;
}

ERR_CODE SensorZK::BrowseSensor(UDPSensorBrowser* browser, std::vector<ParamExchange>& results, int32 step)
{
    static const char* const kLocation = "SensorZK::BrowseSensor";
    LogSensorMessage(SENSORLOG_HIGH, XJLOG_TRACE, kLocation, "Enter, this= %lpPtr, step= %d", static_cast<void*>(this),
                     int(step));
    if (!browser) {
        return m_SensorErrorMsg.SetError(ERR_WRONG_PARAMETER, kLocation, "No network browser given");
    }
    if (browser->ProcessAnswer(results, kBrowseStepMs) != ERR_NOERROR) {
        return m_SensorErrorMsg.Move(browser->m_BrowserErrorMsg);
    }
    for (ParamExchange& entry : results) {
        const bool completed = Flag(entry, "SA_SearchCompleted", m_SensorErrorMsg);
        const bool opened = Flag(entry, "CA_AlreadyOpenend", m_SensorErrorMsg);
        const bool similar = Flag(entry, "IP_SimilarSensor", m_SensorErrorMsg);
        if (m_SensorErrorMsg.HasError()) {
            return ShowSensorError(__FILE__, __LINE__, "entry.ExtractParameter (SA_SearchCompleted ...)");
        }
        if (!completed || opened || similar) {
            continue;
        }
        entry.SetParameter("CA_AlreadyOpenend", int32_t(1), true);
        ParamExchange open;
        open.SetParameter("IP_Interface", XJStringA("TCP/IP"), true);
        XJStringA remote;
        remote = entry.ExtractParameter("IP_RemoteAddr", m_SensorErrorMsg);
        if (m_SensorErrorMsg.HasError()) {
            return ShowSensorError(__FILE__, __LINE__, "entry.ExtractParameter (\"IP_RemoteAddr\")");
        }
        open.SetParameter("IP_RemoteAddr", remote, true);
        open.SetParameter("IP_PortDetection", int32_t(0), true);
        open.SetParameter("IP_DataPort", int32_t(0), true);
        open.SetParameter("IP_AutomaticMode", int32_t(0), true);
        if (SensorZK::Open(open) != ERR_NOERROR) {
            m_SensorErrorMsg.Clear();
            continue;
        }
        const ParamExchange::Entry* accessible = entry.FindParameter("SA_SensorAccessible", ParamExchange::INT32);
        if (!accessible || accessible->GetInt() == 0) {
            entry.SetParameter("SA_SensorAccessible", int32_t(1), true);
            LogSensorMessage(SENSORLOG_HIGH, XJLOG_TRACE, kLocation,
                             "Sensor successfully opened although SA_SensorAccessible is false, change it to true");
        }
        if (const ParamExchange::Entry* info = open.FindParameter("SA_SensorInformation", ParamExchange::STRING)) {
            ErrorMsg ignored;
            entry.SetParameters(info->m_StringValue.c_str(), ignored, false);
        }
        Close();
    }
    LogSensorMessage(SENSORLOG_HIGH, XJLOG_TRACE, kLocation, "Leave, results.size()= %zu", results.size());
    return VerifyNoSensorError();
}

ERR_CODE SensorZK::SetIPConfig(ParamExchange& params)
{
    static const char* const kLocation = "SensorZK::SetIPConfig";
    std::vector<XJStringA> addresses;
    std::vector<XJStringA> masks;
    UDPSensorBrowser::CollectLocalIPv4Addresses(addresses, &masks);
    LogSensorMessage(SENSORLOG_HIGH, XJLOG_TRACE, kLocation, "Enter, this= %lpPtr, localIPAddresses= %zu",
                     static_cast<void*>(this), addresses.size());
    UDPSensorBrowser browser(*m_SensorLogs);
    const ERR_CODE result = browser.SendXPortIPConfig(addresses, masks, params);
    if (result != ERR_NOERROR) {
        m_SensorErrorMsg.Move(browser.m_BrowserErrorMsg);
        LogSensorMessage(SENSORLOG_HIGH, XJLOG_ERROR, kLocation, "Leave, SendXPortIPConfig returned %s",
                         GetErrorCodeName(result));
        return result;
    }
    return VerifyNoSensorError();
}
