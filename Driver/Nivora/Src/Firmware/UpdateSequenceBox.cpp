#include "Src/Firmware/UpdateFirmware.h"

void UpdateFirmware::RunBoxSequence()
{
    FailUnavailableSequence();
}
