// Opening and closing, commands and data. Not built yet: every function
// answers -24 for an unknown handle and -1 otherwise.
#include "Api/ApiCall.h"
#include "Api/Nivora.h"

using namespace NivoraApi;

namespace NivoraApi {

int32 ExecSCmdWithParam(int32 instanceHandle, ParamExchange&)
{
    return Guarded(instanceHandle, "ExecSCmdWithParam",
                   [&]() -> int32 { return NotSupportedYet(instanceHandle, "ExecSCmdWithParam"); });
}

}  // namespace NivoraApi

namespace {

int32 NotYet(int32 instanceHandle, const char* function)
{
    return Guarded(instanceHandle, function, [&]() -> int32 { return NotSupportedYet(instanceHandle, function); });
}

}  // namespace

extern "C" {

int32_t OpenSensor(int32_t instanceHandle) { return NotYet(instanceHandle, "OpenSensor"); }
int32_t OpenSensorRS232(int32_t instanceHandle, const char*) { return NotYet(instanceHandle, "OpenSensorRS232"); }
int32_t OpenSensorRS232U(int32_t instanceHandle, const NivoraWChar*)
{
    return NotYet(instanceHandle, "OpenSensorRS232");
}
int32_t OpenSensorTCPIP(int32_t instanceHandle, const char*) { return NotYet(instanceHandle, "OpenSensorTCPIP"); }
int32_t OpenSensorTCPIPU(int32_t instanceHandle, const NivoraWChar*)
{
    return NotYet(instanceHandle, "OpenSensorTCPIP");
}
int32_t OpenSensorWinUSB(int32_t instanceHandle, int32_t) { return NotYet(instanceHandle, "OpenSensorWinUSB"); }
int32_t OpenSensorQJ8669(int32_t instanceHandle, int32_t, int32_t)
{
    return NotYet(instanceHandle, "OpenSensorQJ8669");
}
int32_t OpenSensorQJ8662(int32_t instanceHandle, int32_t, int32_t)
{
    return NotYet(instanceHandle, "OpenSensorQJ8662");
}
int32_t OpenSensorQJ8669_USB(int32_t instanceHandle, int32_t, const char*, const char*, int32_t)
{
    return NotYet(instanceHandle, "OpenSensorQJ8669_USB");
}
int32_t OpenSensorQJ8669_USBU(int32_t instanceHandle, int32_t, const NivoraWChar*, const NivoraWChar*, int32_t)
{
    return NotYet(instanceHandle, "OpenSensorQJ8669_USB");
}
int32_t OpenSensorQJ8662_ETH(int32_t instanceHandle, const char*, int32_t)
{
    return NotYet(instanceHandle, "OpenSensorQJ8662_ETH");
}
int32_t OpenSensorQJ8662_ETHU(int32_t instanceHandle, const NivoraWChar*, int32_t)
{
    return NotYet(instanceHandle, "OpenSensorQJ8662_ETH");
}
int32_t CloseSensor(int32_t instanceHandle) { return NotYet(instanceHandle, "CloseSensor"); }

int32_t SensorCommand(int32_t instanceHandle) { return NotYet(instanceHandle, "SensorCommand"); }
int32_t ExecSCmd(int32_t instanceHandle, const char*) { return NotYet(instanceHandle, "ExecSCmd"); }
int32_t ExecSCmdU(int32_t instanceHandle, const NivoraWChar*) { return NotYet(instanceHandle, "ExecSCmd"); }
int32_t SetIntExecSCmd(int32_t instanceHandle, const char*, const char*, int32_t)
{
    return NotYet(instanceHandle, "SetIntExecSCmd");
}
int32_t SetIntExecSCmdU(int32_t instanceHandle, const NivoraWChar*, const NivoraWChar*, int32_t)
{
    return NotYet(instanceHandle, "SetIntExecSCmd");
}
int32_t SetDoubleExecSCmd(int32_t instanceHandle, const char*, const char*, double)
{
    return NotYet(instanceHandle, "SetDoubleExecSCmd");
}
int32_t SetDoubleExecSCmdU(int32_t instanceHandle, const NivoraWChar*, const NivoraWChar*, double)
{
    return NotYet(instanceHandle, "SetDoubleExecSCmd");
}
int32_t SetStringExecSCmd(int32_t instanceHandle, const char*, const char*, const char*)
{
    return NotYet(instanceHandle, "SetStringExecSCmd");
}
int32_t SetStringExecSCmdU(int32_t instanceHandle, const NivoraWChar*, const NivoraWChar*, const NivoraWChar*)
{
    return NotYet(instanceHandle, "SetStringExecSCmd");
}
int32_t ExecSCmdGetInt(int32_t instanceHandle, const char*, const char*, int32_t*)
{
    return NotYet(instanceHandle, "ExecSCmdGetInt");
}
int32_t ExecSCmdGetIntU(int32_t instanceHandle, const NivoraWChar*, const NivoraWChar*, int32_t*)
{
    return NotYet(instanceHandle, "ExecSCmdGetInt");
}
int32_t ExecSCmdGetDouble(int32_t instanceHandle, const char*, const char*, double*)
{
    return NotYet(instanceHandle, "ExecSCmdGetDouble");
}
int32_t ExecSCmdGetDoubleU(int32_t instanceHandle, const NivoraWChar*, const NivoraWChar*, double*)
{
    return NotYet(instanceHandle, "ExecSCmdGetDouble");
}
int32_t ExecSCmdGetString(int32_t instanceHandle, const char*, const char*, char*, uint32_t*)
{
    return NotYet(instanceHandle, "ExecSCmdGetString");
}
int32_t ExecSCmdGetStringU(int32_t instanceHandle, const NivoraWChar*, const NivoraWChar*, NivoraWChar*, uint32_t*)
{
    return NotYet(instanceHandle, "ExecSCmdGetString");
}

int32_t DataAvail(int32_t instanceHandle, int32_t*) { return NotYet(instanceHandle, "DataAvail"); }
int32_t TransferData(int32_t instanceHandle, int32_t*, double*, int32_t, int32_t*)
{
    return NotYet(instanceHandle, "TransferDataTS");
}
int32_t TransferDataTS(int32_t instanceHandle, int32_t*, double*, int32_t, int32_t*, double*)
{
    return NotYet(instanceHandle, "TransferDataTS");
}
int32_t Poll(int32_t instanceHandle, int32_t*, double*, int32_t) { return NotYet(instanceHandle, "Poll"); }

}  // extern "C"
