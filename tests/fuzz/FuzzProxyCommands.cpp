// A command line a browser posts to the HTTP-to-sensor proxy, read as the
// proxy reads it: masked for its log, turned back into a sensor command by
// the sensor's Reverse_Cmd and, when that gives one, built again and
// compared with the posted line. The first byte is the sensor's type code;
// the sensors are never opened.
#include "Base/ProxyServer.h"
#include "Core/ZKSensor.h"

#include <cstdint>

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
    if (size < 1) {
        return 0;
    }
    const char* text = reinterpret_cast<const char*>(data + 1);
    const int32 length = int32(size - 1);
    const XJStringA line(text, length);
    ProxyServer::MaskCommandLine(line);
    ProxyServer::MaskReceivedData(text, length);
    ZKSensor* sensor = SensorOf(data[0]);
    if (!sensor) {
        return 0;
    }
    ParamExchange params;
    params.SetParameter("S_Command", XJStringA("Reverse_Cmd"), true);
    params.SetParameter("SP_CmdStr", line, true);
    if (sensor->Reverse_Command(params) == ERR_SEND_CMD_TO_SENSOR) {
        XJBinaryBuffer command;
        if (sensor->BuildCommand(params, command) == 0) {
            const XJStringA rebuilt(command.c_str(), command.GetLength());
            ProxyServer::CompareCommandLines(line.c_str(), rebuilt.c_str());
        }
    }
    sensor->m_SensorErrorMsg.Clear();
    return 0;
}
