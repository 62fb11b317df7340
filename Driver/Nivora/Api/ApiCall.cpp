#include "Api/ApiCall.h"

#include "Base/XJString.h"

namespace NivoraApi {

int32 RecordException(int32 instanceHandle, const char* function, int32 code, const char* what) noexcept
{
    try {
        SENSOR* record = Registry().LockInstance(instanceHandle);
        if (record) {
            InstanceGuard instanceLock(record);
            XJStringA text;
            text.Format("Unexpected exception: %s", what ? what : "");
            record->SetError(code, function, text.c_str());
        }
    } catch (...) {
        // Nothing more can be reported.
    }
    return code;
}

int32 NotSupportedYet(int32 instanceHandle, const char* function)
{
    SENSOR* record = Registry().LockInstance(instanceHandle);
    if (!record)
        return ERR_INSTANCE_NOT_EXIST;
    InstanceGuard instanceLock(record);
    return record->SetError(ERR_FUNCTION_NOT_SUPPORTED, function, "This function is not supported yet");
}

}  // namespace NivoraApi
