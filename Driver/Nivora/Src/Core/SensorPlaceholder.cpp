#include "Src/Core/SensorPlaceholder.h"

SensorPlaceholder::SensorPlaceholder(XJLogFileList& parentLogs, const SensorTypeInfo& info)
    : ZKSensor(parentLogs), m_Info(info)
{
}

SensorPlaceholder::~SensorPlaceholder() = default;

bool SensorPlaceholder::IsInterfaceSupported(int32 interfaceType)
{
    return SensorTypeSupportsInterface(m_Info.code, interfaceType == 0 ? m_InterfaceType : interfaceType);
}

int32 SensorPlaceholder::SensorType()
{
    return m_Info.code;
}

const char* SensorPlaceholder::SensorTypeName()
{
    return m_Info.typeName;
}

ERR_CODE SensorPlaceholder::DetectSensor(ParamExchange&, bool, double*)
{
    return RefuseMissingClass("SensorPlaceholder::DetectSensor");
}

int32 SensorPlaceholder::BytesPerFrameFromSensor()
{
    return 0;
}

const char* SensorPlaceholder::SensorBrowserName()
{
    return SensorBrowserNamesOf(m_Info);
}

ERR_CODE SensorPlaceholder::Open(ParamExchange&)
{
    static const char* const kLocation = "SensorPlaceholder::Open";
    LogSensorMessage(SENSORLOG_HIGH, XJLOG_TRACE, kLocation, "Enter, this= %lpPtr", static_cast<void*>(this));
    ERR_CODE result = RefuseMissingClass(kLocation);
    LogSensorMessage(SENSORLOG_HIGH, XJLOG_ERROR, kLocation, "Leave, returned %s", GetErrorCodeName(result));
    return result;
}

ERR_CODE SensorPlaceholder::RefuseMissingClass(const char* location)
{
    XJStringA text;
    text.Format("Sensor type '%s' (%d) cannot be opened: its class %s is not part of this driver.", m_Info.typeName,
                m_Info.code, m_Info.className);
    return m_SensorErrorMsg.SetError(ERR_CANNOT_OPEN, location, text);
}

ZKSensor* CreateSensorPlaceholder(int32 code, XJLogFileList& logs)
{
    const SensorTypeInfo* info = FindSensorTypeInfo(code);
    return info ? new SensorPlaceholder(logs, *info) : nullptr;
}
