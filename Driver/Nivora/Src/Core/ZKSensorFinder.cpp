// What the sensor finder needs of every sensor class: recognising a device
// by the name it reports, the common end of a detection with its search for
// a similar class, and the type entries of the finder commands.
#include "Src/Core/ZKSensor.h"

#include "Base/XJLogFile.h"

#include <climits>
#include <cstring>
#include <string>

namespace {

// Calls visit(line) for each line of text (CR LF or LF separated, a
// trailing CR dropped) until it returns true; true when one did.
template <typename Visit>
bool ForEachLine(const char* text, Visit visit)
{
    const char* p = text;
    while (*p) {
        const char* end = std::strchr(p, '\n');
        size_t len = end ? static_cast<size_t>(end - p) : std::strlen(p);
        std::string line(p, len);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (visit(line))
            return true;
        p += len;
        if (*p == '\n')
            ++p;
    }
    return false;
}

}  // namespace

bool ZKSensor::CheckSensorName(const char* deviceName)
{
    const char* names = SensorBrowserName();
    if (!names || !deviceName)
        return false;
    bool accepted = false;
    ForEachLine(names, [&](const std::string& line) {
        // An empty text would occur in every name; such a line decides nothing.
        if (line.empty() || line == "!")
            return false;
        if (line[0] == '!')
            return std::strstr(deviceName, line.c_str() + 1) != nullptr;
        if (std::strstr(deviceName, line.c_str()) == nullptr)
            return false;
        accepted = true;
        return true;
    });
    if (accepted) {
        LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, "ZKSensor::CheckSensorName",
                         "Leave, sensorName found in SensorBrowserName(), so returned true");
    }
    return accepted;
}

ERR_CODE ZKSensor::HandleDetectedDevice(ParamExchange& params, const XJStringA& deviceName, bool findSimilarSensors,
                                        bool found)
{
    static const char* const kLocation = "ZKSensor::HandleDetectedDevice";
    LogSensorMessage(SENSORLOG_HIGH, XJLOG_TRACE, kLocation,
                     "Enter, this= %lpPtr, sensorName= %s, findSimilarSensors= %s, found= %s", static_cast<void*>(this),
                     deviceName.c_str(), BoolToText(findSimilarSensors), BoolToText(found));
    if (found)
        return ERR_NOERROR;

    if (!findSimilarSensors) {
        // A serial scan stops trying further baud rates on this port.
        params.SetParameter("CA_AbortSerialSearch", int32_t(1), true);
        LogSensorMessage(SENSORLOG_HIGH, XJLOG_TRACE, kLocation,
                         "Leave, other sensor as expected found, set CA_AbortSerialSearch to true, returned "
                         "ERR_NOT_FOUND");
        XJStringA text;
        text.Format("Error detecting '%s': Wrong sensor answer '%s'", SensorTypeName(), deviceName.c_str());
        return m_SensorErrorMsg.SetError(ERR_NOT_FOUND, kLocation, text);
    }

    params.SetParameter("IP_SimilarSensor", int32_t(1), true);
    if (!deviceName.IsEmpty()) {
        for (int32 code = 1; code <= NUMBER_OF_SENSORS; ++code) {
            ZKSensor* candidate = CreateSensor(code, m_SensorLogs);
            if (!candidate)
                continue;
            bool accepted = candidate->CheckSensorName(deviceName.c_str());
            XJStringA typeName(candidate->SensorTypeName());
            CloseAndDeleteSensor(candidate);
            if (accepted) {
                params.SetParameter("IP_SensorType", int32_t(code), true);
                params.SetParameter("IP_SensorTypeName", typeName, true);
                LogSensorMessage(SENSORLOG_HIGH, XJLOG_TRACE, kLocation,
                                 "Leave, similar sensor found, returned ERR_NOERROR");
                return ERR_NOERROR;
            }
        }
    }
    params.SetParameter("IP_SensorType", int32_t(NO_SENSOR), true);
    params.SetParameter("IP_SensorTypeName", XJStringA("Unknown"), true);
    LogSensorMessage(SENSORLOG_HIGH, XJLOG_TRACE, kLocation,
                     "Leave, findSimilarSensor= true, IP_SensorType= NO_SENSOR, IP_SensorTypeName= Unknown, "
                     "returned ERR_NOERROR");
    return ERR_NOERROR;
}

ERR_CODE ZKSensor::CheckBrowsedDevice(ParamExchange& result, const XJStringA& deviceName, bool findSimilarSensors,
                                      bool found)
{
    const ERR_CODE detected = HandleDetectedDevice(result, deviceName, findSimilarSensors, found);
    if (detected != ERR_NOERROR) {
        // The other model's refusal is the answer here, not the sensor's error.
        m_SensorErrorMsg.Clear();
    }
    return detected;
}

void ZKSensor::CheckSensorTypeExists(ParamExchange& params)
{
    if (params.FindParameter("IP_SensorType")) {
        int32_t type = 0;
        if (!params.ExtractParameter("IP_SensorType", type, 0, INT_MAX, m_SensorErrorMsg, true))
            return;
        if (type != SensorType()) {
            // Another type: only its name is filled in, and only when it exists.
            ZKSensor* other = CreateSensor(type, m_SensorLogs);
            if (!other)
                return;
            params.SetParameter("IP_SensorTypeName", XJStringA(other->SensorTypeName()), true);
            CloseAndDeleteSensor(other);
            return;
        }
    } else {
        params.SetParameter("IP_SensorType", SensorType(), true);
    }
    params.SetParameter("IP_SensorTypeName", XJStringA(SensorTypeName()), true);
}
