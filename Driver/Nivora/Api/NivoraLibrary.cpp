// Process-wide start-up of the driver library.
//
// Objects the whole library shares (driver managers, the timer service,
// socket lists, the instance registry) are created on first use. At load
// the library gives the HTTP proxy its two API calls.
#include "Api/ApiCall.h"
#include "Api/Nivora.h"
#include "Base/ProxyApi.h"

namespace {

int32 ProxyGetError(int32 instanceHandle, char* errText, int32 maxLen)
{
    return GetError(instanceHandle, errText, maxLen);
}

const ProxySensorApi kProxyApi = {NivoraApi::ExecSCmdWithParam, ProxyGetError};

struct LibraryInit {
    LibraryInit() { SetProxySensorApi(&kProxyApi); }
};
const LibraryInit g_libraryInit;

}  // namespace
