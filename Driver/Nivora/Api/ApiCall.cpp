/*
 * Turns an exception that escaped an export into an error stored on its instance, then hands the
 * same code back as the export's result.
 */
#include "Api/ApiCall.h"

#include "Base/XJString.h"

namespace NivoraApi {

int32 RecordException(int32 instanceHandle, const char* function, int32 code, const char* what) noexcept
{
    // Formatting the text may itself throw, and noexcept would then end the process.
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

}  // namespace NivoraApi
