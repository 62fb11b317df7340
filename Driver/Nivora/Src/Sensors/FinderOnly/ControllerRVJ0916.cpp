#include "Src/Sensors/FinderOnly/ControllerRVJ0916.h"

#include "Src/Core/SensorFactory.h"
#include "Src/Finder/UDPSensorBrowser.h"
#include "Src/Interfaces/HWInterface.h"

NIVORA_REGISTER_SENSOR_CLASS(75, ControllerRVJ0916);

namespace {

const SensorCmdEntry kRVJ0916Commands[] = {
    {"Exec_PNET_Control_Signal", "___", 1062, 0, {75}},
};

constexpr int32 kRVJ0916BrowseSteps = 40;
const char* const kRVJ0916NotSupported = "This function is not supported for this sensor";

}  // namespace

ControllerRVJ0916::ControllerRVJ0916(XJLogFileList& parentLogs) : ZKSensor(parentLogs)
{
    m_CmdTable = kRVJ0916Commands;
    m_CmdTableSize = 1;
}

ControllerRVJ0916::~ControllerRVJ0916()
{
    ZKSensor::Close();
}

ERR_CODE ControllerRVJ0916::Open(ParamExchange&)
{
    return m_SensorErrorMsg.SetError(
        ERR_CANNOT_OPEN, "ControllerRVJ0916::Open",
        "CONTROLLER_RVJ0916 cannot be opened, only SensorFinder functionality is supported.");
}

ERR_CODE ControllerRVJ0916::BuildCommand(ParamExchange&, XJBinaryBuffer&)
{
    return m_SensorErrorMsg.SetError(ERR_FUNCTION_NOT_SUPPORTED, "ControllerRVJ0916::BuildCommand",
                                     kRVJ0916NotSupported);
}

ERR_CODE ControllerRVJ0916::ReadAnswer(ParamExchange&)
{
    return m_SensorErrorMsg.SetError(ERR_FUNCTION_NOT_SUPPORTED, "ControllerRVJ0916::ReadAnswer", kRVJ0916NotSupported);
}

ERR_CODE ControllerRVJ0916::InterpretAnswer(ParamExchange&)
{
    return m_SensorErrorMsg.SetError(ERR_FUNCTION_NOT_SUPPORTED, "ControllerRVJ0916::InterpretAnswer",
                                     kRVJ0916NotSupported);
}

ERR_CODE ControllerRVJ0916::DetectSensor(ParamExchange& params, bool findSimilarSensors, double*)
{
    // Every device that answered the DCP request is one.
    return HandleDetectedDevice(params, XJStringA(), findSimilarSensors, true);
}

ERR_CODE ControllerRVJ0916::GetSensorProperties(ParamExchange& params)
{
    params.SetParameter("CA_SupportedInterfaces", XJStringA("TCPIP"), false);
    params.SetParameter("CA_SupportedInterfaceTCPIP", int32_t(1), false);
    return ZKSensor::GetSensorProperties(params);
}

int32 ControllerRVJ0916::StartBrowseSensor(ParamExchange&, UDPSensorBrowser* browser)
{
    LogSensorMessage(SENSORLOG_HIGH, XJLOG_TRACE, "ControllerRVJ0916::StartBrowseSensor", "Enter, this= %lpPtr",
                     static_cast<void*>(this));
    if (!browser) {
        return 0;
    }
    if (browser->SendProfinetDCPIndentityRequest() != ERR_NOERROR) {
        browser->m_BrowserErrorMsg.Clear();
        return 0;
    }
    return kRVJ0916BrowseSteps;
}

ERR_CODE ControllerRVJ0916::BrowseSensor(UDPSensorBrowser* browser, std::vector<ParamExchange>& results, int32)
{
    if (!browser) {
        return m_SensorErrorMsg.SetError(ERR_WRONG_PARAMETER, "ControllerRVJ0916::BrowseSensor",
                                         "No network browser given");
    }
    if (browser->ProcessAnswer(results, 50.0) != ERR_NOERROR) {
        return m_SensorErrorMsg.Move(browser->m_BrowserErrorMsg);
    }
    return VerifyNoSensorError();
}

ERR_CODE ControllerRVJ0916::SetIPConfig(ParamExchange& params)
{
    static const char* const kLocation = "ControllerRVJ0916::SetIPConfig";
    const XJStringA protocol = params.ExtractParameterStr("IP_SearchProtocol", XJStringA("SSDP"), m_SensorErrorMsg);
    SHOW_SENSOR_ERROR_TEXT("params.ExtractParameterStr (IP_SearchProtocol)");
    UDPSensorBrowser browser(*m_SensorLogs);
    if (protocol != "PNET/DCP") {
        return m_SensorErrorMsg.SetError(
            ERR_WRONG_PARAMETER, kLocation,
            XJStringA::FormatS("Invalid protocol specified at IP_SearchProtocol: %s", protocol.c_str()));
    }
    if (browser.SendProfinetDCPIPConfig(params) != ERR_NOERROR) {
        return m_SensorErrorMsg.Move(browser.m_BrowserErrorMsg);
    }
    return VerifyNoSensorError();
}
