/*
 * Finds the scanners by a GVCP discovery request and changes their IP settings the same way,
 * without ever opening one. StartBrowseSensor sends the request and returns the number of
 * listening steps, BrowseSensor collects answers for one step at a time, and DetectSensor accepts
 * what was found. SetIPConfig needs no earlier browse, because it creates its own browser. Errors
 * of a browser are moved into m_SensorErrorMsg before they are logged and returned; the command
 * methods and Open report an error straight away.
 */
#include "Src/Sensors/FinderOnly/SensorSUW85xx.h"

#include "Src/Core/SensorFactory.h"
#include "Src/Finder/UDPSensorBrowser.h"

namespace {

const char* const kNotSupported = "This function is not supported for this sensor";

}  // namespace

// The literal has to match kTypeCode in the header, which the macro call does not use.
NIVORA_REGISTER_SENSOR_CLASS(31, SensorSUW85xx);

// The class adds no member of its own.
SensorSUW85xx::SensorSUW85xx(XJLogFileList& parentLogs) : ZKSensor(parentLogs) {}

SensorSUW85xx::~SensorSUW85xx() = default;

ERR_CODE SensorSUW85xx::DetectSensor(ParamExchange& params, bool findSimilarSensors, double*)
{
    // Nothing to ask: the scanner was recognised by its discovery answer.
    return HandleDetectedDevice(params, XJStringA(), findSimilarSensors, true);
}

int32 SensorSUW85xx::StartBrowseSensor(ParamExchange&, UDPSensorBrowser* browser)
{
    static const char* const kLocation = "SensorSUW85xx::StartBrowseSensor";
    LogSensorMessage(SENSORLOG_HIGH, XJLOG_TRACE, kLocation, "Enter, this= %lpPtr, browser= %lpPtr",
                     static_cast<void*>(this), static_cast<void*>(browser));
    // The null test comes first, so a missing browser gives 0 steps without a call. A request that
    // went out gives 40 steps, which at kBrowseStepMs = 50 makes about 2000 ms of listening.
    const int32 steps = browser && browser->SendGVCPRequest() == ERR_NOERROR ? kBrowseSteps : 0;
    LogSensorMessage(SENSORLOG_HIGH, XJLOG_TRACE, kLocation, "Leave, returned %d", int(steps));
    return steps;
}

ERR_CODE SensorSUW85xx::BrowseSensor(UDPSensorBrowser* browser, std::vector<ParamExchange>& results, int32 step)
{
    static const char* const kLocation = "SensorSUW85xx::BrowseSensor";
    LogSensorMessage(SENSORLOG_HIGH, XJLOG_TRACE, kLocation, "Enter, this= %lpPtr, step= %d", static_cast<void*>(this),
                     int(step));
    // StartBrowseSensor answers a missing browser with 0 steps, but here it is an error, since a
    // browse step without a browser cannot collect anything.
    if (!browser) {
        return m_SensorErrorMsg.SetError(ERR_WRONG_PARAMETER, kLocation, "No network browser given");
    }
    // Each call adds the answers of one time slice to the caller's results. The step number is
    // only logged and does not change what is collected.
    if (browser->ProcessAnswer(results, kBrowseStepMs) != ERR_NOERROR) {
        // The message is moved first, because the log line below prints the resulting code and the
        // browser should not keep the error for the next step.
        const ERR_CODE result = m_SensorErrorMsg.Move(browser->m_BrowserErrorMsg);
        LogSensorMessage(SENSORLOG_HIGH, XJLOG_ERROR, kLocation, "Leave, UDPSensorBrowser::ProcessAnswer returned %s",
                         GetErrorCodeName(result));
        return result;
    }
    LogSensorMessage(SENSORLOG_HIGH, XJLOG_TRACE, kLocation,
                     "Leave, results.size()= %zu, returned VerifyNoSensorError()", results.size());
    return VerifyNoSensorError();
}

ERR_CODE SensorSUW85xx::SetIPConfig(ParamExchange& params)
{
    static const char* const kLocation = "SensorSUW85xx::SetIPConfig";
    std::vector<XJStringA> localIPAddresses;
    // The addresses are collected anew on each call, so an adapter that was added or changed since
    // the discovery is taken into account.
    UDPSensorBrowser::CollectLocalIPv4Addresses(localIPAddresses, nullptr);
    LogSensorMessage(SENSORLOG_HIGH, XJLOG_TRACE, kLocation, "Enter, this= %lpPtr, localIPAddresses= %zu",
                     static_cast<void*>(this), localIPAddresses.size());
    // A local browser, independent of the one used for discovery. Its error text has to be moved
    // out before the method returns and the object is destroyed.
    UDPSensorBrowser browser(*m_SensorLogs);
    if (browser.SendGVCPIPConfig(localIPAddresses, params) != ERR_NOERROR) {
        const ERR_CODE result = m_SensorErrorMsg.Move(browser.m_BrowserErrorMsg);
        LogSensorMessage(SENSORLOG_HIGH, XJLOG_ERROR, kLocation,
                         "Leave, UDPSensorBrowser::SendGVCPIPConfig returned %s", GetErrorCodeName(result));
        return result;
    }
    LogSensorMessage(SENSORLOG_HIGH, XJLOG_TRACE, kLocation, "Leave, returned VerifyNoSensorError()");
    return VerifyNoSensorError();
}

int32 SensorSUW85xx::BytesPerFrameFromSensor()
{
    // Never opened, so no frame ever arrives.
    return 0;
}

ERR_CODE SensorSUW85xx::GetSensorProperties(ParamExchange& params)
{
    // Both entries say the same thing in two forms, a list text and a flag for the single
    // interface; a further interface would need both.
    params.SetParameter("CA_SupportedInterfaces", XJStringA("TCPIP"), false);
    params.SetParameter("CA_SupportedInterfaceTCPIP", int32_t(1), false);
    return ZKSensor::GetSensorProperties(params);
}

ERR_CODE SensorSUW85xx::BuildCommand(ParamExchange&, XJBinaryBuffer&)
{
    return m_SensorErrorMsg.SetError(ERR_FUNCTION_NOT_SUPPORTED, "SensorSUW85xx::BuildCommand", kNotSupported);
}

ERR_CODE SensorSUW85xx::ReadAnswer(ParamExchange&)
{
    return m_SensorErrorMsg.SetError(ERR_FUNCTION_NOT_SUPPORTED, "SensorSUW85xx::ReadAnswer", kNotSupported);
}

ERR_CODE SensorSUW85xx::InterpretAnswer(ParamExchange&)
{
    return m_SensorErrorMsg.SetError(ERR_FUNCTION_NOT_SUPPORTED, "SensorSUW85xx::InterpretAnswer", kNotSupported);
}

ERR_CODE SensorSUW85xx::Open(ParamExchange&)
{
    static const char* const kLocation = "SensorSUW85xx::Open";
    LogSensorMessage(SENSORLOG_HIGH, XJLOG_TRACE, kLocation, "Enter, this= %lpPtr", static_cast<void*>(this));
    // The code is kept in a variable so that the log line and the return value agree.
    const ERR_CODE result = m_SensorErrorMsg.SetError(
        ERR_CANNOT_OPEN, kLocation, "SENSOR_SUW85xx cannot be opened, only SensorFinder functionality is supported.");
    LogSensorMessage(SENSORLOG_HIGH, XJLOG_ERROR, kLocation, "Leave, returned %s", GetErrorCodeName(result));
    return result;
}
