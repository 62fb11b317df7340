#include "Src/Sensors/Ascii/PRX4766/SensorPRX4766.h"

#include "Src/Core/SensorFactory.h"
#include "Src/Finder/UDPSensorBrowser.h"

#include <cstring>

NIVORA_REGISTER_SENSOR_CLASS(58, SensorPRX4766);

ERR_CODE SensorPRX4766::Open(ParamExchange& params)
{
    if (!m_SensorOpen.load()) {
        XJStringA name;
        ErrorMsgNoError ignored;
        params.ExtractParameter("IP_Interface", name, ignored, false);
        // Found over the network, but measured only on its serial output.
        if (std::strcmp(name.c_str(), "TCP/IP") == 0) {
            return m_SensorErrorMsg.SetError(ERR_INTERFACE_NOT_SUPPORTED, "SensorPRX4766::Open",
                                             "Interface 'TCP/IP' is not supported for this sensor!");
        }
    }
    return SensorPRX4766Twin::Open(params);
}

ERR_CODE SensorPRX4766::SetIPConfig(ParamExchange& params)
{
    UDPSensorBrowser browser(*m_SensorLogs);
    const ERR_CODE r = browser.SendProfinetDCPIPConfig(params);
    if (r != ERR_NOERROR || browser.m_BrowserErrorMsg.HasError()) {
        return m_SensorErrorMsg.Move(browser.m_BrowserErrorMsg);
    }
    return VerifyNoSensorError();
}
