/*
 * Answers the sensor questions with fixed values instead of asking a device, counts Close before
 * passing it on to ZKSensor, and reports its own lifetime through the caller's flag.
 */
#include "ApiTestSensor.h"

namespace {
XJLogFileList& NoParentLogs()
{
    // Built on first use, so it exists whenever a sensor's constructor needs it.
    static XJLogFileList logs;
    return logs;
}
}  // namespace

ApiTestSensor::ApiTestSensor(std::atomic<bool>* destroyed) : ZKSensor(NoParentLogs()), m_Destroyed(destroyed)
{
    if (m_Destroyed)
        m_Destroyed->store(false);
}

ApiTestSensor::~ApiTestSensor()
{
    if (m_Destroyed)
        m_Destroyed->store(true);
}

bool ApiTestSensor::IsInterfaceSupported(int32)
{
    return false;
}

// The generic sensor's code: the base operations accept it.
int32 ApiTestSensor::SensorType()
{
    return 49;
}

const char* ApiTestSensor::SensorTypeName()
{
    return "ApiTest";
}

ERR_CODE ApiTestSensor::DetectSensor(ParamExchange&, bool, double*)
{
    return ERR_NOERROR;
}

int32 ApiTestSensor::BytesPerFrameFromSensor()
{
    return 4;
}

ERR_CODE ApiTestSensor::Close()
{
    ++m_Closes;
    return ZKSensor::Close();
}
