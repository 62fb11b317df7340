// ControllerRPak::ApplySensorParams: the box's cached settings follow every
// command's parameters and answers.
#include "Src/Sensors/Boxes/ControllerRPak.h"

ERR_CODE ControllerRPak::ApplySensorParams(ParamExchange& params)
{
    static const char* const kLocation = "ControllerRPak::ApplySensorParams";
    LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation, "Enter, this= %lpPtr", static_cast<void*>(this));
    XJStringA classFuncParam;
    const SCmd_t cmdIndex = FormatApplyParams(classFuncParam, params, "ControllerRPak");
    SHOW_SENSOR_ERROR_TEXT("const SCmd_t cmdIndex= FormatApplyParams (classFuncParam, parameters, \"ControllerRPak\")");
    XJStringA name;
    CommandNameFromIndex(cmdIndex, name);
    if (name == "Get_Info") {
        ExtractRPakType(params);
    } else if (name == "Scan_Sensor1" || name == "Get_Info1" || name == "Scan_Sensor2" || name == "Get_Info2") {
        const int32 channel = (name == "Scan_Sensor1" || name == "Get_Info1") ? 0 : 1;
        SHOW_SENSOR_ERROR(ApplyHostedInfo(params, classFuncParam, channel));
    }
    LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation, "Leave, returned SensorVQ::ApplySensorParams");
    return SensorVQ::ApplySensorParams(params);
}

ERR_CODE ControllerRPak::ApplyHostedInfo(ParamExchange& params, const XJStringA& location, int32 channel)
{
    static const char* const kNames[2][3] = {{"SA_Sensor1", "SA_SerialNumber1", "SA_ArticleNumber1"},
                                            {"SA_Sensor2", "SA_SerialNumber2", "SA_ArticleNumber2"}};
    static const char* const kPrefixes[2][3] = {
        {"m_SensorInfo[Sensor1].m_SensorName= %s (from ", "m_SensorInfo[Sensor1].m_SerialNumber= %s (from ",
         "m_SensorInfo[Sensor1].m_ArticleNumber= %s (from "},
        {"m_SensorInfo[Sensor2].m_SensorName= %s (from ", "m_SensorInfo[Sensor2].m_SerialNumber= %s (from ",
         "m_SensorInfo[Sensor2].m_ArticleNumber= %s (from "}};
    SensorInfo& info = m_SensorInfo[channel];
    XJStringA* members[3] = {&info.m_SensorName, &info.m_SerialNumber, &info.m_ArticleNumber};
    for (int32 i = 0; i < 3; ++i) {
        XJStringA value;
        if (params.ExtractParameter(kNames[channel][i], value, m_SensorErrorMsg, false)) {
            if (!(value == *members[i])) {
                *members[i] = value;
                ApplyParam::NoteChange(*this, location, XJStringA::FormatS(kPrefixes[channel][i], value.c_str()),
                                       kNames[channel][i], ApplyParam::NoOutput);
            }
        } else if (m_SensorErrorMsg.HasError()) {
            return ShowSensorError(__FILE__, __LINE__, "APPLY_STR_PARAM macro");
        }
    }
    RetriveSensorParameters(channel == 0 ? Sensor1 : Sensor2);
    if (m_SensorErrorMsg.HasError()) {
        return ShowSensorError(__FILE__, __LINE__,
                               channel == 0 ? "RetriveSensorParameters (Sensor1)" : "RetriveSensorParameters (Sensor2)");
    }
    return VerifyNoSensorError();
}
