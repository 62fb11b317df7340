// Commands the base class answers itself: time, sleeping, open state and
// parameters, driver settings, changed settings and automatic set-up.
#include "Src/Core/SensorCommandTable.h"
#include "Src/Core/ZKSensor.h"

#include "Base/XJAutoLock.h"
#include "Src/Interfaces/HWInterface.h"

#include <climits>
#include <limits>

ERR_CODE ZKSensor::IsUpdateFirmwareProcessActive(ParamExchange& params)
{
    const bool insideFirmwareUpdate = params.ExtractParameterBool("CP_InsideFirmwareUpdate", false, m_SensorErrorMsg);
    SHOW_SENSOR_ERROR_TEXT("const bool insideFirmwareUpdate= paramExchange.ExtractParameterBool "
                           "(\"CP_InsideFirmwareUpdate\", false, m_SensorErrorMsg)");
    if (m_FirmwareUpdater && !insideFirmwareUpdate) {
        return m_SensorErrorMsg.SetError(ERR_FUNCTION_NOT_SUPPORTED, "ZKSensor::IsUpdateFirmwareProcessActive",
                                         "Firmware update is prepared, only another Prepare_UpdateFirmware or "
                                         "Start_UpdateFirmware or Get_UpdateFirmwareProgress is allowed");
    }
    return VerifyNoSensorError();
}

ERR_CODE ZKSensor::SleepTime(ParamExchange& params)
{
    static const char* const kLocation = "ZKSensor::SleepTime";
    double sleepTime = 0.0;
    if (params.FindParameter("IP_SleepTime", ParamExchange::INT32)) {
        sleepTime = params.ExtractParameter("IP_SleepTime", int32_t(0), int32_t(INT_MAX), m_SensorErrorMsg);
        SHOW_SENSOR_ERROR_TEXT("const int32_t sleepTime= paramExchange.ExtractParameter (\"IP_SleepTime\", 0, "
                               "std::numeric_limits<int32_t>::max(), m_SensorErrorMsg)");
    } else {
        sleepTime = params.ExtractParameter("IP_SleepTime", 0.0, 2147483647.0, m_SensorErrorMsg);
        SHOW_SENSOR_ERROR_TEXT("const double sleepTime= paramExchange.ExtractParameter (\"IP_SleepTime\", 0.0, "
                               "2147483647.0, m_SensorErrorMsg)");
    }
    LogSensorMessage(SENSORLOG_HIGH, XJLOG_TRACE, kLocation, "Enter, this= %lpPtr, IP_SleepTime= %.3f",
                     static_cast<void*>(this), sleepTime);
    SleepMs(sleepTime);
    LogSensorMessage(SENSORLOG_HIGH, XJLOG_TRACE, kLocation, "Leave, returned VerifyNoSensorError()");
    return VerifyNoSensorError();
}

namespace DriverCommands {

ERR_CODE GetHighResolutionTime(ZKSensor& sensor, ParamExchange& params, const XJStringA&, double*)
{
    static const char* const kLocation = "ZKSensor::GetHighResolutionTime";
    sensor.LogSensorMessage(SENSORLOG_HIGH, XJLOG_TRACE, kLocation, "Enter, this= %lpPtr", static_cast<void*>(&sensor));
    const ERR_CODE r = sensor.GetHighResolutionTime(params);
    if (r != 0) {
        return r;
    }
    double now = 0.0;
    ErrorMsgNoError ignored;
    params.ExtractParameter("IA_HighResolutionTime", now, ignored, false);
    sensor.LogSensorMessage(SENSORLOG_HIGH, XJLOG_TRACE, kLocation,
                            "Leave, IA_HighResolutionTime= %.3f, returned VerifyNoSensorError()", now);
    return sensor.VerifyNoSensorError();
}

ERR_CODE GetOpenState(ZKSensor& sensor, ParamExchange& params, const XJStringA&, double*)
{
    static const char* const kLocation = "ZKSensor::GetOpenState";
    sensor.LogSensorMessage(SENSORLOG_HIGH, XJLOG_TRACE, kLocation, "Enter, this= %lpPtr", static_cast<void*>(&sensor));
    const ERR_CODE r = sensor.GetOpenState(params);
    if (r != 0) {
        return r;
    }
    sensor.LogSensorMessage(SENSORLOG_HIGH, XJLOG_TRACE, kLocation,
                            "Leave, IA_SensorOpen= %s, returned VerifyNoSensorError()",
                            BoolToText(sensor.IsSensorOpen()));
    return sensor.VerifyNoSensorError();
}

ERR_CODE GetOpenParameters(ZKSensor& sensor, ParamExchange& params, const XJStringA&, double*)
{
    params.CopyParameters(sensor.m_IfParams, true);
    return sensor.VerifyNoSensorError();
}

ERR_CODE DriverSettings(ZKSensor& sensor, ParamExchange& params, const XJStringA&, double*)
{
    if (sensor.m_ShowSensorAnswerTimeouts) {
        const double timeout = sensor.DefaultSensorAnswerTimeout();
        params.SetParameter("CA_CompleteSensorAnswerTimeout", timeout, true);
        params.SetParameter("CA_RestSensorAnswerTimeout", timeout, true);
    }
    HWInterface* dataIf = sensor.DataHWDev();
    XJAutoLock lock(dataIf ? &dataIf->m_BufferWriteLock : nullptr);
    return sensor.ApplySensorParams(params);
}

ERR_CODE SettingsChanged(ZKSensor& sensor, ParamExchange& params, const XJStringA&, double*)
{
    params.SetParameter("IA_SettingsChanged", int32_t(sensor.m_SettingsChanged.load() ? 1 : 0), true);
    const bool reset = params.ExtractParameterBool("IP_ResetFlag", false, sensor.m_SensorErrorMsg);
    SHOW_SENSOR_ERROR_ON(sensor, "const bool resetFlag= paramExchange.ExtractParameterBool (\"IP_ResetFlag\", false, "
                                 "m_SensorErrorMsg)");
    if (reset) {
        sensor.LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, "ZKSensor::CheckInternalCommand",
                                "SettingsChanged, Reset m_SettingsChanged");
        sensor.m_SettingsChanged.store(false);
    }
    return sensor.VerifyNoSensorError();
}

ERR_CODE AutomaticSetupCommand(ZKSensor& sensor, ParamExchange& params, const XJStringA&, double* specialTimeout)
{
    struct Step {
        int32 bit;
        const char* answerName;
        const char* stepText;
    };
    static const Step kSteps[] = {
        {AUTO_SETUP_NIVORA, "SA_AutomaticSetupNivora",
         "AutomaticSetup (paramExchange, AUTO_SETUP_NIVORA, automaticSetupNivoraAnswer, specialTimeout)"},
        {AUTO_SETUP_SENSOR, "SA_AutomaticSetupSensor",
         "AutomaticSetup (paramExchange, AUTO_SETUP_SENSOR, automaticSetupSensorAnswer, specialTimeout)"},
        {AUTO_SETUP_VIDEO, "SA_AutomaticSetupVideo",
         "AutomaticSetup (paramExchange, AUTO_SETUP_VIDEO, automaticSetupVideoAnswer, specialTimeout)"},
        {AUTO_SETUP_WEBSITE, "SA_AutomaticSetupWebsite",
         "AutomaticSetup (paramExchange, AUTO_SETUP_WEBSITE, automaticSetupWebsiteAnswer, specialTimeout)"},
    };
    const int32 mode = params.ExtractParameterInt("CP_AutomaticMode", AUTO_SETUP_NIVORA, 0,
                                                  std::numeric_limits<int32_t>::max(), sensor.m_SensorErrorMsg);
    SHOW_SENSOR_ERROR_ON(sensor, "const int32_t newAutomaticMode= paramExchange.ExtractParameterInt "
                                 "(\"CP_AutomaticMode\", AUTO_SETUP_NIVORA, 0, std::numeric_limits<int32_t>::max(), "
                                 "m_SensorErrorMsg)");
    const int32 previous = sensor.m_AutomaticMode;
    sensor.m_AutomaticMode = mode != 0 ? (mode | previous) : 0;
    sensor.LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, "ZKSensor::CheckInternalCommand",
                            "(Automatic_Setup), this= %lpPtr, CP_AutomaticMode= %d, m_AutomaticMode (%d->%d)",
                            static_cast<void*>(&sensor), int(mode), int(previous), int(sensor.m_AutomaticMode));
    for (const Step& step : kSteps) {
        if ((mode & step.bit) == 0) {
            continue;
        }
        XJStringA answer;
        ERR_CODE r = sensor.AutomaticSetup(params, step.bit, answer, specialTimeout);
        SHOW_SENSOR_ERROR_ON(sensor, step.stepText);
        if (r != 0) {
            return r;
        }
        if (step.bit == AUTO_SETUP_SENSOR && sensor.ValsPerFrameFromSensor() == 0 &&
            sensor.CanSwitchDataOutInterface()) {
            r = sensor.EnableMajorSignal(params, answer, specialTimeout);
            SHOW_SENSOR_ERROR_ON(sensor,
                                 "EnableMajorSignal (paramExchange, automaticSetupSensorAnswer, specialTimeout)");
            if (r != 0) {
                return r;
            }
        }
        params.SetParameter(step.answerName, answer, true);
    }
    return sensor.VerifyNoSensorError();
}

ERR_CODE GetTransmittedDataInfo(ZKSensor& sensor, ParamExchange& params, const XJStringA&, double*)
{
    HWInterface* dataIf = sensor.DataHWDev();
    XJAutoLock lock(dataIf ? &dataIf->m_BufferWriteLock : nullptr);
    sensor.m_FirstDataPacket.store(false);
    return sensor.GetTransmittedDataInfo(params);
}

}  // namespace DriverCommands
