// The JSON firmware file.
#include "Src/Firmware/UpdateFirmware.h"

ERR_CODE UpdateFirmware::SplitJSONFirmware(ParamExchange&, const ParamExchange&, bool)
{
    m_FirmwareParts.clear();
    return m_UpdateFirmwareErrorMsg.SetError(ERR_FUNCTION_NOT_SUPPORTED, "UpdateFirmware::SplitJSONFirmware",
                                             "JSON firmware files cannot be read yet");
}
