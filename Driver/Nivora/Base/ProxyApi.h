// The two driver-API calls through which the HTTP proxy runs sensor
// commands on the instance it serves. The API library installs its own
// functions when it loads; until then (and in tests that bring their own
// sensor) the table below stands in.
#pragma once

#include "Platform/XJTypes.h"

class ParamExchange;

struct ProxySensorApi {
    // Runs the container's S_Command on the instance and adds the answer
    // parameters; 0 or a negative ERR_ code.
    int32 (*ExecSCmdWithParam)(int32 instanceHandle, ParamExchange& params);
    // The instance's current error code and text, which are then cleared.
    // A given buffer is zero-filled over maxLen bytes and receives at most
    // maxLen - 1 characters.
    int32 (*GetError)(int32 instanceHandle, char* errText, int32 maxLen);
};

// Installs the process-wide table; null restores the stand-in, which knows
// no instance (-24 for every handle).
void SetProxySensorApi(const ProxySensorApi* api);
const ProxySensorApi& GetProxySensorApi();
