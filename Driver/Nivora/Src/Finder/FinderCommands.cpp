// The finder's driver-level commands: the sensor search of an instance and
// the PROFINET DCP signal.
#include "Src/Core/SensorCommandTable.h"
#include "Src/Core/ZKSensor.h"
#include "Src/Finder/InterfaceScanner.h"
#include "Src/Finder/UDPSensorBrowser.h"

namespace DriverCommands {

// Lets a PROFINET device flash its signal lamp once.
ERR_CODE ExecPNETControlSignal(ZKSensor& sensor, ParamExchange& params, const XJStringA&, double*)
{
    UDPSensorBrowser browser(sensor.GetSensorLogs());
    if (browser.ExecPNETControlSignal(params) != ERR_NOERROR) {
        return sensor.m_SensorErrorMsg.Move(browser.m_BrowserErrorMsg);
    }
    return sensor.VerifyNoSensorError();
}

// The five finder commands go to the instance's scanner, created on first
// use; Start_FindSensor and Set_IPConfig first complete the sensor type.
ERR_CODE FinderCommand(ZKSensor& sensor, ParamExchange& params, const XJStringA& command, double*)
{
    static const char* const kLocation = "ZKSensor::CheckStaticCommand";
    // The finder is the only one to create the sensor's scanner.
    if (!sensor.m_Scanner) {
        sensor.m_Scanner = new InterfaceScanner(sensor.GetSensorLogs());
    }
    InterfaceScanner& scanner = static_cast<InterfaceScanner&>(*sensor.m_Scanner);
    const bool start = command == XJStringA("Start_FindSensor");
    const bool ipConfig = command == XJStringA("Set_IPConfig");
    if (start || ipConfig) {
        sensor.CheckSensorTypeExists(params);
        if (sensor.m_SensorErrorMsg.HasError()) {
            return sensor.ShowSensorError(__FILE__, __LINE__, "CheckSensorTypeExists (params)");
        }
    }
    ERR_CODE result = ERR_NOERROR;
    if (start) {
        result = scanner.StartScan(params);
    } else if (ipConfig) {
        result = scanner.SetIPConfig(params);
    } else if (command == XJStringA("Get_FindSensorProgress")) {
        result = scanner.GetProgress(params);
    } else if (command == XJStringA("Get_FoundSensor")) {
        result = scanner.GetResult(params);
    } else {
        result = scanner.Abort();
    }
    if (result != ERR_NOERROR) {
        if (scanner.m_ScannerErrorMsg.HasError()) {
            return sensor.m_SensorErrorMsg.Move(scanner.m_ScannerErrorMsg);
        }
        return sensor.m_SensorErrorMsg.SetError(result, kLocation, command);
    }
    scanner.m_ScannerErrorMsg.Clear();
    return sensor.VerifyNoSensorError();
}

}  // namespace DriverCommands
