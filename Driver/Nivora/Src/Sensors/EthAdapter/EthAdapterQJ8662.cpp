#include "Src/Sensors/EthAdapter/EthAdapterQJ8662.h"

#include "Src/Core/SensorTypeTable.h"

namespace {

constexpr int32 kTCPIP = 3;
constexpr int32 kQJ8662_ETH = 10;

}  // namespace

EthAdapterQJ8662::EthAdapterQJ8662(XJLogFileList& parentLogs) : ZKSensor(parentLogs)
{
    LogSensorMessage(SENSORLOG_HIGH, XJLOG_TRACE, "EthAdapterQJ8662::EthAdapterQJ8662", "Enter, this= %lpPtr",
                     static_cast<void*>(this));
}

EthAdapterQJ8662::~EthAdapterQJ8662()
{
    LogSensorMessage(SENSORLOG_HIGH, XJLOG_TRACE, "EthAdapterQJ8662::~EthAdapterQJ8662", "Enter, this= %lpPtr",
                     static_cast<void*>(this));
    // The base destructor deletes the nested search's scanner, which stops
    // and waits for its threads.
}

bool EthAdapterQJ8662::IsInterfaceSupported(int32 interfaceType)
{
    const int32 kind = interfaceType == 0 ? m_InterfaceType : interfaceType;
    return kind == (m_OpenSensorAsInterface ? kTCPIP : kQJ8662_ETH);
}

int32 EthAdapterQJ8662::SensorType()
{
    return kTypeCode;
}

const char* EthAdapterQJ8662::SensorTypeName()
{
    return "EthAdapter_QJ8662";
}

const char* EthAdapterQJ8662::SensorBrowserName()
{
    const SensorTypeInfo* info = FindSensorTypeInfo(kTypeCode);
    return info ? SensorBrowserNamesOf(*info) : nullptr;
}

ERR_CODE EthAdapterQJ8662::DetectSensor(ParamExchange& params, bool findSimilarSensors, double*)
{
    return HandleDetectedDevice(params, XJStringA(), findSimilarSensors, false);
}

int32 EthAdapterQJ8662::BytesPerFrameFromSensor()
{
    return 0;
}

ERR_CODE EthAdapterQJ8662::Open(ParamExchange&)
{
    return m_SensorErrorMsg.SetError(ERR_CANNOT_OPEN, "EthAdapterQJ8662::Open",
                                     "The adapter object of the sensor finder is not opened");
}
