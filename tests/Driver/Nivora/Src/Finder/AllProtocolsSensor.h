// A sensor class of the tests whose network search sends the requests of
// every discovery protocol (GVCP, SSDP, List Identity, XPort, DCP) and keeps
// every device that answers; it stands in for a type code while registered.
#pragma once

#include "Src/Core/SensorFactory.h"
#include "Src/Core/ZKSensor.h"
#include "Src/Finder/UDPSensorBrowser.h"

namespace findertest {

class AllProtocolsSensor : public ZKSensor {
public:
    static constexpr int32 kBrowseSteps = 40;

    explicit AllProtocolsSensor(XJLogFileList& logs) : ZKSensor(logs) {}

    bool IsInterfaceSupported(int32 interfaceType) override { return interfaceType == 3; }
    int32 SensorType() override { return s_Type; }
    const char* SensorTypeName() override { return "AllProtocols"; }
    ERR_CODE DetectSensor(ParamExchange& params, bool findSimilar, double*) override
    {
        return HandleDetectedDevice(params, XJStringA(), findSimilar, true);
    }
    int32 BytesPerFrameFromSensor() override { return 0; }
    const char* SensorBrowserName() override { return nullptr; }

    int32 StartBrowseSensor(ParamExchange& params, UDPSensorBrowser* browser) override
    {
        int sent = 0;
        const auto one = [&](ERR_CODE result) {
            sent += result == ERR_NOERROR ? 1 : 0;
            browser->m_BrowserErrorMsg.Clear();
        };
        one(browser->SendGVCPRequest());
        one(browser->SendUPnPRequest());
        one(browser->SendENETIPListIdentityRequest());
        one(browser->SendXPortRequest(params));
        one(browser->SendProfinetDCPIndentityRequest());
        return sent > 0 ? kBrowseSteps : 0;
    }
    ERR_CODE BrowseSensor(UDPSensorBrowser* browser, std::vector<ParamExchange>& results, int32) override
    {
        if (browser->ProcessAnswer(results, 50.0) != ERR_NOERROR) {
            return m_SensorErrorMsg.Move(browser->m_BrowserErrorMsg);
        }
        return VerifyNoSensorError();
    }

    static ZKSensor* Create(XJLogFileList& logs) { return new AllProtocolsSensor(logs); }

    // Registers the class for a type code until destroyed.
    class Registration {
    public:
        explicit Registration(int32 type) : m_Type(type)
        {
            s_Type = type;
            RegisterSensorClass(type, &AllProtocolsSensor::Create, &m_Previous);
        }
        ~Registration() { RegisterSensorClass(m_Type, m_Previous); }

    private:
        int32 m_Type;
        SensorCreateFunction m_Previous = nullptr;
    };

private:
    static inline int32 s_Type = 26;
};

}  // namespace findertest
