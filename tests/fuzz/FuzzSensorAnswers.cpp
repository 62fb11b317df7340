// A sensor's answer to one of its commands, read as the command cycle reads
// it after ReadAnswer: the first byte is the sensor's type code,
// the text up to the first LF names the command (S_Command), the rest is the
// complete answer. The command line is built first where the command takes
// no parameters, so that answers are checked against what was sent. The
// sensors are never opened.
#include "Core/ZKSensor.h"

#include <cstdint>
#include <cstring>

namespace {

// Made on first use, one per type code, and kept to the end of the process
// (the driver's sensor list is gone before statics here would be destroyed).
ZKSensor* SensorOf(uint8 type)
{
    static ZKSensor* sensors[256] = {};
    static bool tried[256] = {};
    if (!tried[type]) {
        tried[type] = true;
        sensors[type] = ZKSensor::CreateSensor(type);
    }
    return sensors[type];
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ZKSensor* found = size >= 2 ? SensorOf(data[0]) : nullptr;
    if (!found) {
        return 0;
    }
    ZKSensor& sensor = *found;
    const char* text = reinterpret_cast<const char*>(data + 1);
    const size_t length = size - 1;
    const void* lf = std::memchr(text, '\n', length);
    if (!lf) {
        return 0;
    }
    const size_t nameLength = size_t(static_cast<const char*>(lf) - text);
    ParamExchange params;
    params.SetParameter("S_Command", XJStringA(text, int(nameLength)), true);
    XJBinaryBuffer command;
    if (sensor.BuildCommand(params, command) == 0) {
        params.SetParameter("SP_CmdStr", command, true);
    }
    sensor.m_SensorErrorMsg.Clear();
    params.SetParameter("SA_CompleteAnswer", XJStringA(text + nameLength + 1, int(length - nameLength - 1)), true);
    sensor.InterpretAnswer(params);
    sensor.m_SensorErrorMsg.Clear();
    return 0;
}
