#include "Base/ProxyApi.h"

#include "Base/XJErrorCodes.h"

#include <atomic>
#include <cstring>

namespace {

const char* const kNoInstance = "-24 (ERR_INSTANCE_NOT_EXIST): The instance specified by instanceHandle does not exist";

int32 NoInstanceExec(int32, ParamExchange&)
{
    return ERR_INSTANCE_NOT_EXIST;
}

int32 NoInstanceError(int32, char* errText, int32 maxLen)
{
    if (errText && maxLen > 0) {
        std::memset(errText, 0, size_t(maxLen));
        std::strncpy(errText, kNoInstance, size_t(maxLen - 1));
    }
    return ERR_INSTANCE_NOT_EXIST;
}

const ProxySensorApi kStandIn = {NoInstanceExec, NoInstanceError};

std::atomic<const ProxySensorApi*> g_Api{&kStandIn};

}  // namespace

void SetProxySensorApi(const ProxySensorApi* api)
{
    g_Api.store(api ? api : &kStandIn);
}

const ProxySensorApi& GetProxySensorApi()
{
    return *g_Api.load();
}
