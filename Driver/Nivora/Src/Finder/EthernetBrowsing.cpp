#include "Src/Finder/EthernetBrowsing.h"

#include "Src/Finder/UDPSensorBrowser.h"

#include <vector>

bool SendEthernetIdentityRequests(UDPSensorBrowser& browser)
{
    bool sent = false;
    auto take = [&](ERR_CODE r) {
        if (r == ERR_NOERROR) {
            sent = true;
        } else {
            browser.m_BrowserErrorMsg.Clear();
        }
    };
    take(browser.SendUPnPRequest());
    take(browser.SendENETIPListIdentityRequest());
    take(browser.SendProfinetDCPIndentityRequest());
    return sent;
}

void MarkFoundNotAccessible(std::vector<ParamExchange>& results)
{
    for (ParamExchange& entry : results) {
        entry.SetParameter("SA_SensorAccessible", int32_t(0), true);
    }
}

ERR_CODE SendIPConfigByProtocol(const XJStringA& protocol, ParamExchange& params, XJLogFileList& logs, ErrorMsg& error,
                                const char* location)
{
    UDPSensorBrowser browser(logs);
    ERR_CODE r = ERR_NOERROR;
    if (protocol == "PNET/DCP") {
        r = browser.SendProfinetDCPIPConfig(params);
    } else if (protocol == "SSDP") {
        std::vector<XJStringA> localIPAddresses;
        UDPSensorBrowser::CollectLocalIPv4Addresses(localIPAddresses, nullptr);
        r = browser.SendUPnPIPConfig(localIPAddresses, params);
    } else {
        return error.SetError(
            ERR_WRONG_PARAMETER, location,
            XJStringA::FormatS("Invalid protocol specified at IP_SearchProtocol: %s", protocol.c_str()));
    }
    if (r != ERR_NOERROR) {
        return error.Move(browser.m_BrowserErrorMsg);
    }
    return ERR_NOERROR;
}
